// An area's view and window services that the event, document and command
// layers share: fitting the view to the document, refreshing it after the
// document's size changed, the zoom-dependent state of the text tool, the
// invisible private window that gives a hidden area a port, the content
// rectangle and minimum size of an area, and the prefix of its default
// document name.
#pragma once

#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

struct ChartArea;

inline constexpr OSErr kChartNoWindow = 60;
inline constexpr SInt16 kChartMinimumAreaWidth = 300;
inline constexpr SInt16 kChartMinimumAreaHeight = 150;

// Zooms to the fitting zoom about the view's centre; away from 100 % a text
// block being edited, or the text tool, gives way to the selection tool.
void ChartZoomToFit(ChartArea* area);
// After a change of the document's size or of the view: the zoom history
// cleared, then fitted again (fit-to-window) or scrolled to the document
// origin.
void ChartRefreshView(ChartArea* area);
// The text tool is enabled exactly at 100 %; the zoom box redrawn when the
// area shows one.
void ChartUpdateZoomState(ChartArea* area);
// Called after every zoom; nothing to do here.
void ChartAfterZoom(ChartArea* area);

// An invisible window far off the screen, registered with the calling
// process, the caller's port current again: 0, or 60 with *window nil.
[[nodiscard]] OSErr ChartNewPrivateWindow(ChartArea* area, WindowRef* window);
// Disposes the private window when the area gave it up and was not made by
// a language command; answers the window it found (nil when none).
WindowRef ChartDisposePrivateWindow(ChartArea* area);

// areaRect; unless the area is a button, inset by one pixel and below the
// area menu bar when one is shown.
void ChartContentBounds(ChartArea* area, Rect* rect);
void ChartMinimumAreaSize(ChartArea* area, SInt16* width, SInt16* height);
// The area's name (cut to 254 characters) and "_"; empty for an empty name.
void ChartNamePrefix(ChartArea* area, StringPtr prefix);
