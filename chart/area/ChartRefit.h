// Areas that follow their window's size: the grow box of an area's own
// window, the re-layout after the area's rectangle changed, and the charts
// that refit to the view (sizing mode 2) or to the page (mode 3). Also the
// screen a dialog of the current command opens on.
#pragma once

#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"
#include "platform/draw/Devices.h"
#include "platform/ui/Windows.h"

struct ChartArea;

// The charts' sizing modes that follow something.
inline constexpr UInt8 kChartFitToView = 2;
inline constexpr UInt8 kChartFitToPage = 3;
// Refitted charts keep this margin, in pixels, inside the view or page.
inline constexpr SInt16 kChartRefitInset = 10;

// Tracks the grow box of the area's window (the screens' bounds the largest
// size, the area's minimum editing size the smallest) and, when the size
// changed, sizes the window and lays the area out over its new port
// bounds. The caller's port is current again afterwards. Answers 0.
SInt16 GrowAreaWindow(ChartArea* area, WindowRef window, Point mousePoint);
// Lays the area out again after its rectangle changed: scroll bars,
// rulers, content, the view refreshed and the view-sized charts refitted,
// the whole area invalidated.
void AreaResized(ChartArea* area);
// Refits the charts of sizing mode `mode` (2 the view, 3 the page) to the
// visible view or to the page's document bounds, less 10 pixels on each
// side; a target that comes out empty refits nothing. True when a chart
// was refitted (the selection's bounds are recomputed then).
bool RefitChartsForMode(ChartArea* area, UInt8 mode);
// The screen a dialog of the current command opens on; nil for the
// default placement (no colour, no command, or a menu of window mode).
GDHandle DialogScreenDevice(ChartArea* area);

// The title and value tables of a chart made from a tab- and return-
// separated text (the clipboard's, for the creation dialog): the returns
// and line feeds ending the text are cut off its handle, then the rows are
// read as the text tables read them, the categories from `titleColumn` and
// each label's values from its column. 57 when the text is no rectangular
// table of 2 to 32,767 rows and cells; on any error both tables are nil.
[[nodiscard]] OSErr ChartTablesFromText(ChartArea* area, Handle text, SInt16 titleColumn,
                                        ChartLabelTableHandle labels,
                                        ChartValueTableHandle* categories,
                                        ChartValueTableHandle* seriesTitles);
