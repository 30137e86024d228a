// Helpers other subsystems call around charts and layouts: the mapping of
// the language's graph types onto the chart module's types, the set-up of a
// chart area, graph windows (a chart area in an external window placed by a
// 'WNDX' size resource), and the conversion of a layout point into window
// coordinates for a zoomed layout view.
#pragma once

#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace shell {

// The chart plug-in's entry point and area routine, both installed by
// app/ChartServices.cpp. Empty: the chart commands answer 0 and open
// nothing.
struct GraphWindowHooks {
  // The chart module's entry point: (selector, argument pointers, the global
  // record holder, out result) -> error. unimpErr, with the result left as
  // it was, says the module did nothing: a chart command made no chart.
  OSErr (*chartEntryPoint)(SInt32 selector, void** arguments, void* globals,
                           SInt32* result) = nullptr;
  // The chart plug-in's area routine: its name and resource id.
  bool (*findChartRoutine)(StringPtr name, SInt16* resourceId) = nullptr;
};
GraphWindowHooks& GraphHooks();

inline constexpr ResType kGraphWindowSizeResType = 0x574E4458;  // 'WNDX'
inline SInt16 GraphWindowsOpened = 0;

// Graph types 1 to 8 become a chart type and an option; any other type is
// left alone with option 0.
void MapGraphType(SInt32* type, SInt32* option);
void SetUpGraphArea(SInt32 areaReference);
// Opens the chart plug-in's area routine in a graph window and makes the
// chart of that kind from the three values; nothing when no window opens.
void OpenGraphWindow(SInt32 first, SInt32 second, SInt32 third, SInt32 kind);
void OpenGraphWindowKind1(SInt32 first, SInt32 second, SInt32 third);
void OpenGraphWindowKind100(SInt32 first, SInt32 second, SInt32 third);

// The quick report's graph output: three arrays of the language (opaque
// here; the chart module reads them) handed by address as the arguments 4
// to 6 of the chart module's message 27, in a graph window of the kind (1
// a list report's categories, 100 a cross table's rows). Answers the chart
// the module made (message 27's result): 0 when no window opened (no chart
// routine), when the module answered an error (unimpErr: it serves no chart
// command yet) or made no chart, which the caller reports as a failure,
// never as a chart drawn.
SInt32 OpenGraphWindowOfArrays(const void* first, const void* second, const void* third,
                               SInt32 kind);
inline SInt32 OpenGraphWindowKind1(const void* first, const void* second, const void* third) {
  return OpenGraphWindowOfArrays(first, second, third, 1);
}
inline SInt32 OpenGraphWindowKind100(const void* first, const void* second, const void* third) {
  return OpenGraphWindowOfArrays(first, second, third, 100);
}
// Where a graph window goes: by the 'WNDX' size (width, height; null when
// there is none) and the number of external windows open.
Rect GraphWindowRect(const SInt16* size, SInt16 externalWindows);

// What LayoutPointToWindow needs of a layout view.
struct LayoutViewGeometry {
  double zoom;
  SInt16 margin;
  SInt16 verticalOrigin, verticalScroll;
  SInt16 horizontalOrigin, horizontalScroll;
};
void LayoutPointToWindow(Point* out, const LayoutViewGeometry& view, Point point);

}  // namespace shell
