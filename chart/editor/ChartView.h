// The view of an area: the part of its document shown through a zoomable,
// scrollable content rectangle, with an optional strip along the top (the
// chart button and the tool palette, ChartPalette.h), rulers along the top
// and the left with a corner box, scroll bars (Control Manager models)
// along the right and the bottom, and a zoom box at the left end of the
// horizontal bar. Everything the area invalidates or clips goes through
// here, and an update is drawn between BeginUpdate and EndUpdate.
//
// The view origin is the document point at the content's top-left corner
// (the area's docOriginX/Y, set with ChartSetOrigin's pixel origin at the
// content's corner); the zoom is Fixed, 0x10000 = 100 %. Scroll bar values
// count steps of 8 pixels.
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

struct ChartArea;

// The area's show flags (ChartArea::showFlags).
enum : UInt16 {
  kChartShowHScrollBar = 0x0001,
  kChartShowVScrollBar = 0x0002,
  kChartShowChartButton = 0x0004,
  kChartShowPalette = 0x0008,
  kChartShowVRuler = 0x0010,
  kChartShowHRuler = 0x0020,
  kChartShowDocBounds = 0x0040,  // the document bounds framed in grey
  kChartShowPageShadow = 0x0080,
  kChartShowZoomBox = 0x0100,
};

inline constexpr SInt16 kChartStripHeight = 27;
inline constexpr SInt16 kChartHRulerHeight = 16;
inline constexpr SInt16 kChartVRulerWidth = 24;
inline constexpr SInt16 kChartZoomBoxWidth = 32;
inline constexpr SInt16 kChartScrollStep = 8;  // pixels per scroll bar unit
inline constexpr SInt16 kChartMaxScrollPixels = 4096;
inline constexpr SInt16 kChartMaxZoomHistory = 2730;
// Control references of the two bars.
inline constexpr SInt32 kChartHScrollRef = 1;
inline constexpr SInt32 kChartVScrollRef = 2;
// --- refit: the scroll bars' places ---
// The places of the two scroll bars over the area rectangle, as they are
// made and as a resize puts them.
void AreaScrollBarRects(const ChartArea* area, const Rect& areaRect, Rect* horizontal,
                        Rect* vertical);
// --- end refit ---

// ---- Layout
// The rectangles derived from the area rectangle: strip, corner box, rulers
// and the content rectangle.
void LayoutAreaRulers(ChartArea* area);
// The content rectangle, and the pixel origin put at its top-left corner.
void LayoutContent(ChartArea* area);
// Two scroll bars of the window (vertical reference 2, horizontal 1), value
// 0 in 0..10 until SetScrollRanges; nil for a bar that could not be made.
void NewAreaScrollBars(ChartArea* area, WindowRef window, const Rect& areaRect, bool hVisible,
                       bool vVisible, SInt16 procID, ControlRef* horizontal, ControlRef* vertical);
void DocumentBounds(const ChartArea* area, ChartDocRect* out);

// ---- Scrolling
void SetScrollRanges(ChartArea* area);
// Scrolls so that the document point (h, v) is at the view's top-left, or
// at its centre; with redraw the content is invalidated instead of moved.
void ScrollTo(ChartArea* area, bool redraw, bool centre, SInt32 h, SInt32 v);
// By pixels through the scroll bars.
void ScrollBy(ChartArea* area, SInt32 dh, SInt32 dv);
// Moves the bar by pixels / 8 steps (the bar pins its value) and the
// content by the distance actually moved.
void ScrollByControl(ChartArea* area, bool vertical, SInt32 pixels, ControlRef control);
// Moves the content's pixels and the origin by (dh, dv) pixels; the pixels
// move at most 4096 either way, the origin the whole distance.
void ScrollContent(ChartArea* area, SInt32 dh, SInt32 dv);
// A click in a bar: the thumb (129), the arrows (20, 21: 32 pixels), the
// page parts (22, 23: the content's extent).
void TrackScrollBar(ChartArea* area, ControlRef control, ControlPartCode part, Point point);
// Whether a point outside the content asks for scrolling, and by how many
// pixels (4 steps each way, within the bar's range).
bool AutoScrollTest(ChartArea* area, Point point, SInt32* dh, SInt32* dv);

// ---- Zoom
// The zoom history: {int16 count; count x (zoom, origin left, origin top)}.
Handle NewZoomHistory(SInt16 count);
void ClearZoomHistory(ChartArea* area);
void RememberZoomPosition(ChartArea* area);
// A remembered zoom goes back to its origin; a new one centres (h, v).
void ZoomTo(ChartArea* area, SInt32 h, SInt32 v, Fixed zoom);
// The zoom at which the document (with its page and margins, 72 points
// more each way) fits the content; 100 % when it fits at 100 %.
Fixed FitZoom(ChartArea* area);

// ---- Drawing, in the current port (the area's window)
void DrawContent(ChartArea* area, const Rect& update);
void DrawPageFrame(ChartArea* area, const Rect& update);
// The ruler's labelled step (document units) and label step at the zoom:
// the area's own, doubled until the step is at least 24 pixels.
void RulerStepFor(const ChartArea* area, SInt32* step, SInt32* labelStep);
void DrawHorizontalRuler(ChartArea* area);
void DrawVerticalRuler(ChartArea* area);
// Erases (erase) the marks at their old place, draws (draw) them at the
// current one; extend continues the lines across the content.
void DrawRulerMarks(ChartArea* area, bool erase, bool draw, bool extend = false);
void MoveRulerMarks(ChartArea* area, Point point, bool extend = false);
void DrawZoomBox(ChartArea* area);
// The zoom box's rectangle (empty without the horizontal bar or the box).
void ZoomBoxRect(const ChartArea* area, Rect* out);
// "100", "33.3", "12.5": zoom x 100 with one decimal, trailing zeros and
// a bare decimal point dropped.
void ZoomText(ChartArea* area, Fixed zoom, Str255 text);

// ---- Updates
// The area's window (its own, its form's, or the private one of a hidden
// area); nil without one.
WindowRef AreaWindow(const ChartArea* area);
// Begins drawing the window's pending update: the port set to the window,
// the update region taken; *update receives its bounds within the area.
// Answers false (nothing begun) when the area has no window.
bool BeginUpdate(ChartArea* area, Rect* update);
// Ends it: the region emptied, the previous port and clip back.
void EndUpdate(ChartArea* area);

// ---- Invalidation and clipping
void InvalidateRect(ChartArea* area, const Rect& rect);
void InvalidateContentRect(ChartArea* area, const Rect& rect);
void InvalidateContent(ChartArea* area);
void InvalidateRulers(ChartArea* area);
void InvalidateZoomBox(ChartArea* area);
void InvalidateObject(ChartArea* area, Handle object);
void InvalidateObjects(ChartArea* area, Handle array);
void ClipToContent(ChartArea* area);
void ClipToArea(ChartArea* area);
void ClipToRect(ChartArea* area, const Rect& rect);
