/*
 * Turns requests for graphs into numbered calls of the chart module, reached through an installed
 * function pointer. Opening a graph finds the chart routine, places and opens an external window,
 * and then uses that window's area reference as the first argument of the chart calls that follow.
 * A missing hook, a window that does not open and a module error all end in the answer 0. The
 * placement and the scaling of layout points are plain arithmetic that the opening path and other
 * callers share.
 */
#include "shell/ui/GraphWindows.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ui/AppWindowHelpers.h"
#include "shell/ui/ExternalWindows.h"

namespace shell {
namespace {

GraphWindowHooks gHooks;

// Each value goes by address, then the extra pointers as they are.
SInt32 CallChart(SInt32 selector, std::initializer_list<SInt32> values,
                 std::initializer_list<void*> extra = {}) {
  if (!gHooks.chartEntryPoint) return 0;
  // The module takes pointers it could write through, so the values are copied into cells of their
  // own. The vector must not grow once their addresses are taken, and the cells die with this
  // call.
  std::vector<SInt32> args(values);
  std::vector<void*> pointers;
  for (SInt32& v : args) pointers.push_back(&v);
  for (void* p : extra) pointers.push_back(p);
  // Starts at 0 so that a module that reports success without setting a result reads as no chart.
  SInt32 result = 0;
  // An error (unimpErr: nothing in the module serves the selector) means
  // the module did nothing, whatever the result cell holds.
  if (gHooks.chartEntryPoint(selector, pointers.data(), nullptr, &result) != noErr) return 0;
  return result;
}

struct GraphType {
  SInt32 chartType, option;
};
// Indexed by graph type minus 1. Types 1 to 3 share chart type 2 and differ only in the option: 0,
// 2 and 1.
constexpr GraphType kGraphTypes[8] = {{2, 0}, {2, 2}, {2, 1}, {4, 0},
                                      {1, 0}, {5, 0}, {6, 0}, {3, 0}};

// Cuts toward zero on both sides: 4.51 gives 4 and -4.51 gives -4.
SInt16 Truncate(double v) { return SInt16(std::trunc(v)); }

}  // namespace

GraphWindowHooks& GraphHooks() { return gHooks; }

void MapGraphType(SInt32* type, SInt32* option) {
  // The option is looked up first, because storing the chart type overwrites the index both
  // lookups use. Type 2 becomes chart type 2 with option 2; type 100 passes through unchanged.
  if (*type >= 1 && *type <= 8) {
    *option = kGraphTypes[*type - 1].option;
    *type = kGraphTypes[*type - 1].chartType;
  } else {
    *option = 0;
  }
}

void SetUpGraphArea(SInt32 area) {
  CallChart(4, {area});
  CallChart(25, {area, 0, 1});
  for (SInt32 n : {1, 2, 3, 6, 9}) CallChart(24, {area, n, 0});
  CallChart(105, {area, -1, -1, -1, 0});
}

Rect GraphWindowRect(const SInt16* size, SInt16 n) {
  const Rect screen = GetMainScreenBounds();
  const SInt16 top = SInt16(GetMBarHeight() + GetStartupWindowMetric());
  Rect r;
  if (size) {
    // The size holds width then height, while a Rect takes top, left, bottom, right, hence the
    // swapped indexes.
    r = Rect{0, 0, size[1], size[0]};
    // Each window already open moves the next one 10 to the right and 18 down, so that their title
    // bars stay visible.
    OffsetRect(&r, SInt16(10 + 10 * n), SInt16(top + 18 * n + 2));
  } else {
    r = screen;
    r.top = SInt16(r.top + top + 10);
    r.left = SInt16(r.left + 10);
    r.right = SInt16(r.right - 10);
    r.bottom = SInt16(r.bottom - 10);
  }
  // Shifts the window without changing its size: with a screen 1024 wide, a right edge at 1040
  // moves it 16 to the left.
  if (r.right > screen.right) OffsetRect(&r, SInt16(screen.right - r.right), 0);
  if (r.bottom > screen.bottom) OffsetRect(&r, 0, SInt16(screen.bottom - r.bottom));
  return r;
}

namespace {

// Opens the window and makes its chart; the chart's first three sources
// are either three numbers (arrays null) or three arrays by address.
SInt32 OpenGraphWindowWith(const SInt32 numbers[3], const void* const arrays[3], SInt32 kind) {
  Str255 name = {0};
  SInt16 resourceId = 0;
  if (!gHooks.findChartRoutine || !gHooks.findChartRoutine(name, &resourceId)) return 0;
  SInt16 size[2];
  bool sized = false;
  Handle h = GetResource(kGraphWindowSizeResType, resourceId);
  // The resource must hold two big-endian 16-bit numbers, width and height. If it is absent or
  // shorter than 4 bytes, the window takes the default place instead.
  if (h && *h && GetHandleSize(h) >= 4) {
    size[0] = SInt16(platform::ReadBE16(*h));
    size[1] = SInt16(platform::ReadBE16(*h + 2));
    sized = true;
  }
  // The count is taken before the opening, so the first window gets offset 0.
  const Rect r = GraphWindowRect(sized ? size : nullptr, CountExternalWindows());
  static const unsigned char kNoTitle[1] = {0};
  WindowRef window = OpenExternalWindow(name, &r, kNoTitle, 8, true);
  if (!window) return 0;
  // Counts windows, not charts: one whose chart then fails stays open and counted.
  ++GraphWindowsOpened;
  const ExternalWindowEntry* entry = GetExternalWindowEntry(FindExternalWindowIndex(window));
  const SInt32 area = entry ? entry->areaReference : 0;
  // The mapping works on a copy, because the test for kind 6 further down needs the original kind;
  // its chart type is 5.
  SInt32 chartType = kind, option = 0;
  MapGraphType(&chartType, &option);
  // The module reads the arrays and never changes them.
  const SInt32 chart = arrays == nullptr
                           ? CallChart(27, {area, chartType, 2, numbers[0], numbers[1], numbers[2]})
                           : CallChart(27, {area, chartType, 2},
                                       {const_cast<void*>(arrays[0]), const_cast<void*>(arrays[1]),
                                        const_cast<void*>(arrays[2])});
  if (chart == 0) return 0;
  CallChart(105, {area, -1, -1, -1, 0});
  if (option != 0) {
    // Goes to the module as one pointer to four numbers, after the area and the chart. Kind 2
    // sends 0, 2, 100, 50.
    SInt32 colors[4] = {0, option, 100, 50};
    CallChart(87, {area, chart}, {colors});
  }
  if (kind == 6) CallChart(109, {area, chart, 1, 2, 0, 0});
  return chart;
}

}  // namespace

void OpenGraphWindow(SInt32 first, SInt32 second, SInt32 third, SInt32 kind) {
  const SInt32 numbers[3] = {first, second, third};
  (void)OpenGraphWindowWith(numbers, nullptr, kind);
}

SInt32 OpenGraphWindowOfArrays(const void* first, const void* second, const void* third,
                               SInt32 kind) {
  // A non-null array pointer is what makes the shared routine pass addresses instead of numbers.
  const void* const arrays[3] = {first, second, third};
  return OpenGraphWindowWith(nullptr, arrays, kind);
}

void OpenGraphWindowKind1(SInt32 first, SInt32 second, SInt32 third) {
  OpenGraphWindow(first, second, third, 1);
}
void OpenGraphWindowKind100(SInt32 first, SInt32 second, SInt32 third) {
  OpenGraphWindow(first, second, third, 100);
}

void LayoutPointToWindow(Point* out, const LayoutViewGeometry& view, Point point) {
  if (!out) return;
  auto scale = [&](SInt16 c) {
    // The 0.01 away from zero makes up for products that fall just short of a whole number: 100 at
    // zoom 0.29 comes out slightly under 29 and would be cut to 28.
    const double v = c * view.zoom;
    return Truncate(c < 0 ? v - 0.01 : v + 0.01);
  };
  // Margin, origin and scroll are added after the scaling, so they count in window units and do
  // not change with the zoom.
  out->v = SInt16(scale(point.v) + view.margin + view.verticalOrigin + view.verticalScroll);
  out->h = SInt16(scale(point.h) + view.margin + view.horizontalOrigin + view.horizontalScroll);
}

}  // namespace shell
