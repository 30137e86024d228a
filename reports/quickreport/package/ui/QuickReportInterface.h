// The quick report's programmatic interface: what the language's quick
// report commands (language/commands/QuickReportCommands.cpp, through the
// hooks app/QuickReportServices.cpp fills) do to a report area once the
// area registry (QRAreaRegistry.h) has turned their area number into the
// area. Each operation is a thin, checked entry into the document's
// operations (reports/quickreport/QRDocument.h), its output and computation
// (reports/quickreport/ui), or the editor window's few settings that only
// the commands change. They hold no state of their own.
//
// Codes, as the commands pass them after converting the language's 1-based
// numbers:
// - column indexes are 0-based; an index out of range does nothing (getters
//   answer 0, false or an empty text);
// - break levels are 0-based, 0 to the break count - 1, the last being the
//   grand total;
// - line codes (QRLineCode of QRDocument.h, and the page bands below);
// - border bits (QRBorderBits below);
// - options (QRReportOption below).
// No operation reports an error: the command layer checks its arguments and
// sets OK.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/CUniString.h"
#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"
#include "platform/Memory.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/QRFontInfo.h"

namespace quickreport {

class CQR_BuilderPlugin;
class CQR_Output;

// The area every operation works on: the report editor window.
using QRArea = CQR_BuilderPlugin;

// The style operations' line codes beyond the document's (QRLineCode of
// QRDocument.h): the page header and footer.
enum : SInt16 {
  kQRLinePageHeader = -4,
  kQRLinePageFooter = -5,
};

// Border selection bits.
enum QRBorderBits : SInt32 {
  kQRBorderBitLeft = 1,
  kQRBorderBitTop = 2,
  kQRBorderBitRight = 4,
  kQRBorderBitBottom = 8,
  kQRBorderBitInnerVertical = 16,
  kQRBorderBitInnerHorizontal = 32,
};

// Options of Get/SetQuickReportOption.
enum QRReportOption : SInt32 {
  kQROptionShowPrintDialog = 1,
  kQROptionRulerUnit = 2,
};

// ---- Document structure (list reports unless said otherwise).

SInt16 GetQuickReportColumnCount(const QRArea& area);
// Nothing in a cross table. Otherwise the column is inserted (its
// reference text parsed as the document does); with a dock the list grid
// is rebuilt and, when position + 1 names a grid column and the grid has
// rows, that column becomes the selection; the area redraws.
void InsertQuickReportColumn(QRArea& area, SInt32 position, const VString& text);
void DeleteQuickReportColumn(QRArea& area, SInt32 index);
// The number of sort entries.
SInt16 GetQuickReportBreakCount(const QRArea& area);
// The document's sort list itself, for the command to read.
const std::vector<SInt16>& GetQuickReportSortList(const QRArea& area);
void SetQuickReportSortOrder(QRArea& area, const std::vector<SInt16>& list);
// The document's kind, set with its loading flag raised for the time of
// the call (the editor views draw nothing meanwhile), then restored.
void SetQuickReportKind(QRArea& area, SInt32 kind);
SInt32 GetQuickReportKind(const QRArea& area);
void SetQuickReportTable(QRArea& area, SInt16 table);
SInt16 GetQuickReportTable(const QRArea& area);

// ---- Columns.

// row < 0: the column's title; otherwise the break text of level row.
void SetQuickReportCellText(QRArea& area, SInt32 index, SInt32 row, const VString& text);
void SetQuickReportColumnTitle(QRArea& area, SInt32 index, const VString& text);
void GetQuickReportColumnTitle(const QRArea& area, SInt32 index, VString& out);
// A field reference, formula or variable text, as the document parses it.
void SetQuickReportColumnSource(QRArea& area, SInt32 index, const VString& text);
void SetQuickReportColumnSourceText(QRArea& area, SInt32 index, const CUniString& text);
// A field's reference text, a formula's source text or a variable's name.
void GetQuickReportColumnSource(const QRArea& area, SInt32 index, VString& out);
void SetQuickReportColumnHidden(QRArea& area, SInt32 index, bool flag);
bool IsQuickReportColumnHidden(const QRArea& area, SInt32 index);
// 0 or negative: automatic width.
void SetQuickReportColumnWidth(QRArea& area, SInt32 index, SInt16 width);
// The width in use, negated for an automatic-width column.
SInt16 GetQuickReportColumnWidth(const QRArea& area, SInt32 index);
void SetQuickReportRepeatValues(QRArea& area, SInt32 index, bool flag);
bool GetQuickReportRepeatValues(const QRArea& area, SInt32 index);
void SetQuickReportColumnFormat(QRArea& area, SInt32 index, const VString& text);
// The format as stored: a predefined format's code comes back as the one
// character of that code, not as its decimal digits.
void GetQuickReportColumnFormat(const QRArea& area, SInt32 index, VString& out);

// ---- Break lines and lines.

UInt8 GetQuickReportAggregates(const QRArea& area, SInt32 index, SInt16 level);
// Only the low byte of bits is kept.
void SetQuickReportAggregates(QRArea& area, SInt32 index, SInt16 level, SInt32 bits);
void SetQuickReportBreakText(QRArea& area, SInt32 index, SInt16 level, const VString& text);
void GetQuickReportBreakText(const QRArea& area, SInt32 index, SInt16 level, VString& out);
// Every column's line / the first column's.
void SetQuickReportLineHidden(QRArea& area, SInt16 lineCode, bool flag);
bool IsQuickReportLineHidden(const QRArea& area, SInt16 lineCode);
// Levels 1 to n; the grand total has none.
void SetQuickReportBreakSpacing(QRArea& area, SInt16 level, SInt16 value);
SInt16 GetQuickReportBreakSpacing(const QRArea& area, SInt16 level);

// ---- Styles and borders.

// Line codes -4 and -5 name the page header and footer (the index is not
// used); -1, -2, -3 and n >= 1 the title, detail, grand total and break n
// styles; codes below -5 name none (get answers false).
bool GetQuickReportCellStyle(const QRArea& area, SInt32 index, SInt16 lineCode, CQR_FontInfo& out);
void SetQuickReportCellStyle(QRArea& area, SInt32 index, SInt16 lineCode,
                             const CQR_FontInfo& style);
// Every border the bits select takes the line kind and, unless colour is
// -1, the colour (a packed value, red in the low byte).
void SetQuickReportBorders(QRArea& area, SInt32 index, SInt16 lineCode, SInt32 bits, UInt8 kind,
                           SInt32 colour);
// The border one bit selects: its kind and, when colour is asked, its
// packed colour (-1 for the default). A bit that selects no border answers
// kind 1 and colour 0.
void GetQuickReportBorders(const QRArea& area, SInt32 index, SInt16 lineCode, SInt32 bit,
                           UInt8* kind, SInt32* colour);

// ---- Page header and footer (header true: the page header).

// part 0 left, 1 centre, 2 right.
void SetQuickReportBandText(QRArea& area, bool header, SInt16 part, const VString& text);
void GetQuickReportBandText(const QRArea& area, bool header, SInt16 part, VString& out);
// A picture made from the handle's data (none without a handle); alignment
// 0 left, 1 centre, 2 right. The handle stays the caller's.
void SetQuickReportBandPicture(QRArea& area, bool header, SInt32 alignment, Handle picture);
// A new handle with a copy of the band's picture data (the caller owns it),
// or null when the band has none.
void GetQuickReportBandPicture(const QRArea& area, bool header, SInt32* alignment, Handle* out);
// The band's height, without change notice.
void SetQuickReportBandHeight(QRArea& area, bool header, SInt16 value);
SInt16 GetQuickReportBandHeight(const QRArea& area, bool header);

// ---- Output and computation.

// The document's output is deleted and replaced by `output` (which the
// document then owns); with a dock the cross view updates its commands.
void SetQuickReportOutput(QRArea& area, std::unique_ptr<CQR_Output> output);
// The output's kind; 0 without an output.
SInt32 GetQuickReportOutputKind(const QRArea& area);
void GetQuickReportDocumentPath(const QRArea& area, VString& out);
void SetQuickReportTemplate(QRArea& area, const CUniString& text);
CUniString GetQuickReportTemplate(const QRArea& area);
// Computes the report to its output.
void RunQuickReport(QRArea& area);
// (Whether destination 3 is usable is the outputs' own:
// IsSpreadsheetPlugInAvailable, reports/quickreport/ui/QROutput.h.)

// ---- Stored documents.

// The document read from the handle's bytes (CQR_Document::Load): its
// result code; a damaged document is left as far as it was read.
SInt32 LoadQuickReportFromHandle(QRArea& area, Handle handle);
// The document written into the handle (resized to fit): its result code.
SInt32 SaveQuickReportToHandle(QRArea& area, Handle handle);

// ---- Editor window.

// The area's callback method name (at most 63 characters); with no area
// the package-wide name.
void SetQuickReportCallback(QRArea* area, const VString& name);
// The selection as (left, top, right, bottom): the list grid's rectangle,
// or the cross view's smallest and largest selected column and row (1 to
// 3; -1 four times when none is selected).
void GetQuickReportSelection(const QRArea& area, SInt32* left, SInt32* top, SInt32* right,
                             SInt32* bottom);
// A list selection is stored when left, top >= -1, right >= left, bottom
// >= top, right below the grid's column count and bottom below its row
// count; a cross selection takes left and top (1 to 3) only. The area
// redraws.
void SetQuickReportSelection(QRArea& area, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom);
// (The window elements' shown flags, and showing the editor that fits a
// kind, are the window's own: CQR_BuilderPlugin::GetQuickReportElementShown,
// SetQuickReportElementShown and ShowQuickReportEditorForKind.)
// Option 1: the print dialog flag (0 or 1); 2: the ruler unit; others -1.
SInt32 GetQuickReportOption(const QRArea& area, SInt32 option);
// Option 1 stores 0 or 1; option 2 takes 0 to 2 only (a change redraws);
// other options do nothing.
void SetQuickReportOption(QRArea& area, SInt32 option, SInt32 value);
void EndQuickReportCellEditing(QRArea& area);
SInt32 GetQuickReportDropPosition(QRArea& area);
// Nothing without a dock.
void RedrawQuickReport(QRArea& area);

}  // namespace quickreport
