// Page setup and printing of a chart area.
//
// A chart document lies on a plane of document units (1024 a point, y
// growing upward) whose bounds are centred on the origin. Page setup ties
// that plane to the printer's page: the area keeps a classic 120-byte print
// record, and the printable page size and the four page margins are derived
// from it, the document bounds sized to it. Printing cuts the document
// bounds into a grid of pages of the printable size and prints every page
// that some object touches, in page order, for every copy and, in a print
// merge, once for every record of a table's current selection.
//
// Everything runs inside the host's printing session (ChartBeginPrintJob /
// ChartEndPrintJob): pages are begun and ended through the Printing Manager
// of platform/draw/Printing.h and the document's objects are drawn into each
// page's world through the object drawing dispatch, never through cairo.
// The page setup and print dialogs ask the Responder; the daemon cancels
// them, which every routine here answers as 20 (never shown as an alert).
// A method that wants no dialog prints through the print record's own
// destination: the virtual printer's PDF in "Printed".
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "platform/MacTypes.h"
#include "platform/draw/Printing.h"

struct ChartArea;

// The area's settings byte that numbers pages across first (row by row)
// when set, down first (column by column) when clear.
inline constexpr Size kChartPageOrderAcrossSetting = 90;
// What a cancelled dialog answers (and the Printing Manager's cancel, 128,
// becomes).
inline constexpr SInt16 kChartErrCancelled = 20;
// The area has no print record (commands 56 and 57).
inline constexpr SInt16 kChartErrNoPrintRecord = 59;
// The Printing Manager's "the user cancelled".
inline constexpr OSStatus kChartPrintCancelled = 128;
// A print document is ended and a new one begun after this many pages.
inline constexpr SInt32 kChartPagesPerPrintDocument = 128;

// The job fields of a classic print record as printing reads them.
struct ChartPrintJobFields {
  SInt16 firstPage = 0;
  SInt16 lastPage = 0;
  SInt16 copies = 1;  // 1 when the document-loop byte is 1 or outside 1 to 9999
};
// From the 120-byte record (big-endian at 62, 64, 66; the loop byte at 68);
// zeros and one copy for a record that is nil or too short.
ChartPrintJobFields ChartReadPrintJobFields(Handle printRecord);

// The printable page of the print record in document units (ChartPageSize
// divided by 64), and the pages across and down that cover `bounds` with
// pages of that size (each rounded up, at least 1 for a non-empty extent).
void ChartPrintablePage(Handle printRecord, SInt32* width, SInt32* height);
void ChartPageGrid(const ChartDocRect& bounds, SInt32 pageWidth, SInt32 pageHeight, SInt32* across,
                   SInt32* down);

// Takes the page of the area's print record: the four margins, the
// printable page size and, when that size changed, the document bounds
// (each dimension limited to MaxChartDocumentExtent).
void ChartTakePageSetup(ChartArea* area);

// Runs the page setup dialog on the area's print record inside a printing
// session. Accepted: the record takes the dialog's answer, the area is
// marked dirty, its margins and page size are recomputed and, when the page
// size changed, the document bounds follow it (limited to
// MaxChartDocumentExtent); its content is invalidated. Answers 0 when
// accepted, 20 when cancelled (nothing changes), or the session's error.
[[nodiscard]] SInt16 ChartPageSetup(ChartArea* area, Handle printRecord);

// Runs the print dialog on the area's print record inside a printing
// session, the page range set to every page. Accepted: the record takes
// the dialog's answer and *settings and *format receive new objects of it,
// which the caller hands to PrintChartArea (which disposes of them).
// Answers 0, the Printing Manager's error, or 20 when cancelled (both
// outputs nil then).
[[nodiscard]] SInt16 ChartPrintDialog(ChartArea* area, Handle printRecord,
                                      PMPrintSettings* settings, PMPageFormat* format);

// Prints `objects` (the area's object array, or a list of some of them):
// every page of the document bounds that an object touches, within the
// print record's page range, for every copy, and with mergeTable above 0
// once per record of that table's current selection (the table's current
// record made current again afterwards). The settings and page format of
// the print dialog are used when both are given (PrintChartArea disposes
// of them), else the area's print record is converted. With showProgress
// the progress dialog ('DLOG' 14514) shows the record being printed. The
// view scale, picture flag and output kind are restored on every path.
// Answers 0, the printing error, or 20 when the Printing Manager was
// cancelled (128).
[[nodiscard]] SInt16 PrintChartArea(ChartArea* area, bool showProgress, SInt16 mergeTable,
                                    Handle objects, PMPrintSettings settings, PMPageFormat format);

// What the File menu's Print item and commands 56 and 57 run: 59 when the
// area has no print record; with `dialog` the print dialog first (20 when
// cancelled); then PrintChartArea over the area's objects, with the
// dialog's settings when it ran, once per record of mergeTable's selection
// when mergeTable is above 0.
[[nodiscard]] SInt16 ChartPrintAreaDocument(ChartArea* area, bool showProgress, bool dialog,
                                            SInt16 mergeTable);

// The choice of the table a print merge runs over (the form
// "ct_MergeSelection"). That form is not built yet, so the answer is the
// one the daemon gives a cancelled dialog: 20, *table 0.
[[nodiscard]] SInt16 ChartMergeSelectionDialog(ChartArea* area, SInt16* table);

// Makes the document bounds width x height units, centred on the origin
// (left = -(width >> 1), top = height >> 1), moving every object with the
// bounds' top left so that each keeps its place on the page. Nothing
// happens when the bounds already have that size.
void SetChartDocumentSize(ChartArea* area, SInt32 width, SInt32 height);
// The largest width or height the document may have at the view's scale
// (taken as at least 1.0): the smaller of 3,584,000 units (3500 points)
// and (2,147,483,647 - 4.5 x scale) / scale.
SInt32 MaxChartDocumentExtent(ChartArea* area);

// Page n (from 1) of a grid of across x down pages of pageWidth x
// pageHeight over `bounds`, numbered by the area's page order setting:
// *pageRect its rectangle in document units, *offsetRect where a document
// narrower or lower than the page is centred on it (pixels; zero in a
// direction where the document spans pages).
void PrintPageRect(ChartArea* area, SInt32 page, SInt32 across, SInt32 down, SInt32 pageWidth,
                   SInt32 pageHeight, const ChartDocRect& bounds, ChartDocRect* pageRect,
                   Rect* offsetRect);
// Draws the objects that touch the page into the current port, the page's
// top left at the offset's, clipped to the offset rectangle when the
// document is centred both ways; groups are entered to any depth. Stops at
// the first printing error, which it answers.
[[nodiscard]] SInt16 DrawPrintPage(ChartArea* area, const Rect& offsetRect,
                                   const ChartDocRect& pageRect, Handle objects);
// Whether any object of the array, at any depth of grouping, touches the
// page rectangle.
bool PageHasObjects(ChartArea* area, const ChartDocRect& pageRect, Handle objects);
