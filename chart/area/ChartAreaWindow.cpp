// The area's view and window services.
#include "chart/area/ChartAreaWindow.h"

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartPalette.h"
#include "chart/editor/ChartView.h"
#include "platform/Endian.h"

namespace {

// Fixed is 16.16, so 0x10000 is 1.0, the 100 % zoom that the tests below compare with exactly.
constexpr Fixed kAreaWindowFullSize = 0x10000;
constexpr SInt16 kAreaWindowTextTool = 1;

// The area menu bar's height: the first word of 'MSTL' 14500.
SInt16 AreaWindowMenuBarHeight() {
  // Without the module's globals there is no menu style to read, so the bar takes no height.
  if (gChartGlobals == nullptr) return 0;
  return static_cast<SInt16>(platform::ReadBE16(gChartGlobals->menuStyle));
}

}  // namespace

void ChartAfterZoom(ChartArea*) {}

void ChartUpdateZoomState(ChartArea* area) {
  // The match is exact: a zoom one unit off 0x10000 already counts as not full size and turns the
  // text tool off.
  const bool full = area->coords.zoom == kAreaWindowFullSize;
  area->viewFlags[1] = full ? 1 : 0;
  // SetToolDisabled is called only when the tool's state really changes. Its last argument says
  // disabled, hence the negated flag.
  if ((area->toolEnabled[kAreaWindowTextTool] != 0) != full)
    SetToolDisabled(area, kAreaWindowTextTool, !full);
  if (area->active && (area->showFlags & kChartShowZoomBox) != 0 &&
      (area->mode == kChartAreaEditing || area->mode == kChartAreaWindowMode))
    DrawZoomBox(area);
}

void ChartZoomToFit(ChartArea* area) {
  const Fixed zoom = FitZoom(area);
  // Editing ends only when the fit is not 100 %; a document that fits at full size keeps its open
  // text block and its tool.
  if (zoom != kAreaWindowFullSize &&
      (area->textEdit != nullptr || area->currentTool == kAreaWindowTextTool)) {
    SelectTool(area, 0);
    ChartSetTool(area, 0);
    ChartEndTextEditing(area);
  }
  // The position is remembered before ZoomTo changes it, so the history holds the view as it was.
  RememberZoomPosition(area);
  SInt16 h = 0;
  SInt16 v = 0;
  ChartAreaCenter(area, &h, &v);
  SInt32 x = 0;
  SInt32 y = 0;
  ChartPixelToDoc(area, Point{v, h}, &x, &y);
  // The fit is worked out again here, after editing may have ended, and the setting becomes 1 only
  // if it still equals the zoom about to be applied.
  SetAreaSetting8(area, chartset::kFitToWindow, FitZoom(area) == zoom ? 1 : 0);
  ZoomTo(area, x, y, zoom);
  ChartAfterZoom(area);
  // This comes last because it reads the zoom that ZoomTo has just set.
  ChartUpdateZoomState(area);
}

void ChartRefreshView(ChartArea* area) {
  // The history is cleared first; with fit-to-window on, ChartZoomToFit then records the current
  // position in it anew.
  ClearZoomHistory(area);
  if (AreaSetting8(area, chartset::kFitToWindow) != 0) {
    ChartZoomToFit(area);
    return;
  }
  SInt32 x = 0;
  SInt32 y = 0;
  ChartGetDocOrigin(area, &x, &y);
  ScrollTo(area, true, false, x, y);
}

OSErr ChartNewPrivateWindow(ChartArea*, WindowRef* window) {
  *window = nullptr;
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  const Rect far{-32000, -32000, -31000, -31000};
  const UInt8 noTitle[1] = {0};
  WindowRef made = NewCWindow(nullptr, &far, noTitle, false, 0, nullptr, false, 0);
  if (made != nullptr) {
    SInt32 process = 0;
    // A failed process lookup is no error: the window is still returned, only without being
    // registered to a process.
    if (ChartCurrentProcess(&process) == 0) (void)ChartSetWindowProcess(made, process);
  }
  // The port goes back before the nil test, so failure too leaves the caller's port current.
  SetPort(savedPort);
  if (made == nullptr) return kChartNoWindow;
  *window = made;
  return noErr;
}

WindowRef ChartDisposePrivateWindow(ChartArea* area) {
  // The pointer is kept for the answer; after a disposal it names a window that is gone and serves
  // only for a nil test.
  WindowRef window = area->privateWindow;
  if (window != nullptr && area->privateWindowReleased && !area->commandArea) {
    DisposeWindow(window);
    area->privateWindow = nullptr;
    area->closeWindowOnUpdate = 0;
  }
  return window;
}

void ChartContentBounds(ChartArea* area, Rect* rect) {
  *rect = area->areaRect;
  if (area->mode == kChartAreaButton) return;
  InsetRect(rect, 1, 1);
  // The bar's height is added to the inset top: an area top of 10 with a bar of 20 gives 31.
  if (AreaSetting8(area, chartset::kMenuBar) != 0)
    rect->top = static_cast<SInt16>(rect->top + AreaWindowMenuBarHeight());
}

void ChartMinimumAreaSize(ChartArea*, SInt16* width, SInt16* height) {
  *width = kChartMinimumAreaWidth;
  *height = kChartMinimumAreaHeight;
}

void ChartNamePrefix(ChartArea* area, StringPtr prefix) {
  const UInt8 length = area->name[0];
  if (length == 0) {
    prefix[0] = 0;
    return;
  }
  // A length of 255 is cut to 254, so the underscore lands at index 255 and the length byte is
  // 255. Uncut, the length would wrap to 0 and the underscore would be written past a Str255.
  const UInt8 kept = length == 255 ? 254 : length;
  for (UInt8 i = 1; i <= kept; ++i) prefix[i] = area->name[i];
  prefix[kept + 1] = '_';
  prefix[0] = static_cast<UInt8>(kept + 1);
}
