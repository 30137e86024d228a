/*
 * Draws a report through a print session, line by line. Starting a run opens the session, borrows
 * its painter and works out the print area; each page then resets the vertical position, lineTop,
 * and draws the header and footer. Cells of a body line are buffered and only measured as they
 * arrive, because the line's height is not known until the last one is in; ending the line draws
 * them all at that common height. Bottom borders wait in borderRuns until the line kind changes or
 * the page ends, so the page must be ended before the document. The preview variant prints the
 * same way with a per-process switch turned on.
 */
#include "reports/quickreport/ui/QRPrinterOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/core/VValue.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VPainter.h"
#include "language/core/CommandParams.h"
#include "platform/Clock.h"
#include "platform/DateTimeUtils.h"
#include "platform/draw/Printing.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/QRFontInfo.h"
#include "reports/quickreport/ui/CReportPainter.h"
#include "reports/quickreport/ui/CReportPrintSession.h"
#include "reports/quickreport/ui/QRFormatContext.h"
#include "reports/quickreport/ui/QRReportText.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace quickreport {

namespace {

// previousKind right after a title line: the next body line starts a run.
constexpr SInt32 kAfterTitleLine = -1000;
// Doubles as the mask that drops the top byte before a colour is compared with white.
constexpr SInt32 kWhite = 0x00FFFFFF;
// The last page when the print settings give none.
constexpr UInt32 kNoLastPage = 65535;

// Gives -1 for a column the document does not hold; RenderCell then asks the document for neither
// style nor justification.
SInt32 ColumnIndex(const CQR_Document& document, const CQR_Column* column) {
  for (SInt32 i = 0; i < document.Count(); ++i)
    if (document.Column(i) == column) return i;
  return -1;
}

// A negative computedWidth means none has been computed, while 0 is a valid computed width and
// wins over the set one.
SInt32 ColumnWidth(const CQR_Column& column) {
  return column.computedWidth >= 0 ? column.computedWidth : column.width;
}

// Every border a quarter point in black: what a cell has before its
// column's borders for the line are applied.
QRBorderSet DefaultBorders() {
  QRBorderSet set;
  for (QRBorder& border : set.borders) border = QRBorder{kQRBorderDotted, 0, 0, 0};
  return set;
}

// The line code of the borders of a cell kind: detail, or break level
// kind - 1 (1-based).
SInt16 BorderLineCode(SInt32 kind) {
  // Kind 2 gives 1 and kind 3 gives 2.
  return kind == kQRCellKindDetail ? SInt16(kQRLineDetail) : SInt16(kind - 1);
}

// The style code of a cell kind.
SInt16 StyleCode(SInt32 kind) {
  // Unlike the border code, the break part counts from zero: the first break kind gives
  // kQRStyleBreakFirst itself, the next one more.
  return kind == kQRCellKindDetail ? SInt16(kQRStyleDetail)
                                   : SInt16(kQRStyleBreakFirst + (kind - kQRLineKindBreakFirst));
}

// The painter's justification of a report alignment code.
SInt16 PainterJustification(SInt16 code) { return SInt16(JustificationToTextAlign(code)); }

// A picture value as a picture to draw; null for anything else.
std::unique_ptr<VPicture> PictureOfValue(const VValue& value) {
  // The kind has to be tested first, because the static_cast below does no checking of its own.
  if (value.GetValueKind() != kValueKindPicture || value.IsNull()) return nullptr;
  const auto& image = static_cast<const VImageData&>(value);
  if (!image.HasData()) return nullptr;
  // The picture gets a clone, so the value stays with the array that holds it.
  return std::make_unique<VPicture>(static_cast<VImageData*>(image.Clone()));
}

// Paints rect in a 0x00BBGGRR colour unless it is white.
void PaintBackground(CReportPainter& painter, const VRect& rect, SInt32 colour) {
  // A colour with its top bit set is negative as an SInt32 and paints nothing either.
  if ((colour & kWhite) == kWhite || colour < 0) return;
  VPainter& port = painter.GetPainter();
  port.SetFillColorRGB(colour);
  port.SetFillPattern(kPainterPatternSolid);
  port.FillRect(rect);
}

// Leaves 2 points free at the left, top and right and 1 at the bottom: a 100 by 20 cell at (10,
// 50) gives 96 by 17 at (12, 52). The measuring code adds the same 4 and 3 back, so these numbers
// must change together.
VRect Inner(const VRect& outer) {
  return VRect(outer.GetLeft() + 2, outer.GetTop() + 2, outer.GetWidth() - 4,
               outer.GetHeight() - 3);
}

// "#h" the time with seconds, "#p" the page number, "#d" the long date.
void ReplaceBandCodes(VString& text, SInt32 pageNumber) {
  // Text without a # is left as it is, and the clock is not read for it.
  if (text.FindUniChar(UniChar('#'), 1, false) <= 0) return;
  UInt32 now = 0;
  GetDateTime(&now);
  char buffer[32];
  VStr<255> code, by;
  // The remainder is the time of day: 45296 gives 12:34:56. The date below comes from the same
  // reading, so time and date cannot fall on different sides of midnight.
  const UInt32 seconds = now % 86400;
  std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  code.FromCString("#h", kCharSetMacRoman);
  by.FromCString(buffer, kCharSetMacRoman);
  // The passes run one after the other over the whole text. The digits and colons put in for the
  // time and the page hold no #, so they cannot form a new code for a later pass.
  text.ReplaceOccurrences(code, by, 1, -1);
  std::snprintf(buffer, sizeof buffer, "%d", int(pageNumber));
  code.FromCString("#p", kCharSetMacRoman);
  by.FromCString(buffer, kCharSetMacRoman);
  text.ReplaceOccurrences(code, by, 1, -1);
  Str255 date = {0};
  DateString(now, longDate, date, nullptr);
  code.FromCString("#d", kCharSetMacRoman);
  by.FromPStringInCharSet(date, kCharSetMacRoman);
  text.ReplaceOccurrences(code, by, 1, -1);
}

// A painter for measuring when no page is open: the measuring painter's.
class MeasuringPainter {
 public:
  // Borrows the page's painter when there is one, otherwise makes its own and frees it at the end
  // of the scope. Fonts set while measuring therefore land on the page's painter during a run,
  // which is why each drawing step sets its font again.
  explicit MeasuringPainter(CReportPainter* page)
      : own_(page == nullptr ? new CReportPainter(GetReportMeasurePainter()) : nullptr),
        painter_(page != nullptr ? page : own_.get()) {}
  CReportPainter& operator*() const { return *painter_; }

 private:
  // Must stay declared before painter_: members are initialised in this order, and painter_ takes
  // its pointer from here.
  std::unique_ptr<CReportPainter> own_;
  CReportPainter* painter_;
};

}  // namespace

// ---- RectArray

SInt32 RectArray::FindLastWithLeft(SInt16 left) const {
  // Searches from the newest run backwards and answers an index, or -1 when no run starts at this
  // left edge.
  for (SInt32 i = Count() - 1; i >= 0; --i)
    if (runs_[size_t(i)].left == left) return i;
  return -1;
}

// ---- CQR_CellBuffer

CQR_CellBuffer::CQR_CellBuffer() : borders(DefaultBorders()) {}

// The buffer owns the values array, so dropping a buffer on whatever path also frees its values;
// deleting null does nothing.
CQR_CellBuffer::~CQR_CellBuffer() { delete values; }

// ---- CQR_Printer_Output

CQR_Printer_Output::CQR_Printer_Output(CQR_Document* owner, bool noDialog)
    : CQR_Output(owner), noPrintDialog(noDialog ? 1 : 0) {
  // Works on a clone of the current job's record, so the destructor disposes of this output's own
  // copy.
  if (PrintRecord job = reports::JobPrintRecord()) printRecord = ClonePrintRecord(job);
}

CQR_Printer_Output::~CQR_Printer_Output() {
  DropLine();
  // The session was built on printRecord, so it goes before the record is disposed of.
  DeleteSession();
  if (printRecord != nullptr) DisposePrintHandle(&printRecord);
}

// The painter comes from the session's BeginJob and is not deleted here; it is cleared first so
// that nothing draws through it once the session is gone.
void CQR_Printer_Output::DeleteSession() {
  painter = nullptr;
  delete session;
  session = nullptr;
}

// Frees the buffered cells together with their values arrays. Nulling the pointer lets this be
// called repeatedly, and PutCell and EndLine read null as no line being open.
void CQR_Printer_Output::DropLine() {
  delete lineCells;
  lineCells = nullptr;
}

// Does nothing when a session is already there, so a dialog and a run can both call it. On failure
// no session is left behind.
bool CQR_Printer_Output::OpenPrintSession() {
  if (session != nullptr) return true;
  shell::taskuser* self = shell::CurrentProcessRecord();
  reports::PrintJobState& job = reports::PrintJob();
  // A job the process left open (a form printed without ending its
  // document) ends before the report claims the printer.
  if (self != nullptr && !job.pageClosed && job.printingProcess != 0 &&
      std::abs(SInt32(job.printingProcess)) == SInt32(self->processNumber)) {
    // Closed from the inside out: page, then document, then job.
    reports::FinishPrintPage();
    reports::EndPrintDocument();
    reports::EndPrintJob();
  }
  if (reports::BeginPrintJob() != noErr) return false;
  if (printRecord != nullptr) reports::RefreshPrintablePageRect(printRecord);
  session = new CReportPrintSession(printRecord);
  return true;
}

// Each refusal sets OK to 0, leaves no session and answers false. A run still open from before is
// ended first, so one output can be used again.
bool CQR_Printer_Output::BeginDocument() {
  if (session != nullptr) EndDocument();
  abandoned = 0;
  DropLine();
  borderRuns.RemoveAll();
  if (printRecord == nullptr || !OpenPrintSession()) {
    language::SetOK(0);
    return false;
  }
  // The dialog appears only when the document asks for it and the constructor did not suppress it;
  // refusing it ends the run before a job begins.
  if (document->showPrintDialog && !noPrintDialog && !session->RunPrintDialog(printRecord)) {
    language::SetOK(0);
    DeleteSession();
    return false;
  }
  painter = session->BeginJob(VStr<1>(), printRecord);
  if (painter == nullptr) {
    // A cancelled or failed job prints nothing: not a success.
    language::SetOK(0);
    DeleteSession();
    return false;
  }
  // The page's origin is the printable area's top left (the print job
  // places it there), so margins of 0 or more are measured in from the
  // printable area on every side. With a negative margin every margin is
  // measured from the paper's edge by its magnitude.
  SInt32 printableWidth = 0, printableHeight = 0, paperWidth = 0, paperHeight = 0;
  session->GetPrintableSize(&printableWidth, &printableHeight);
  session->GetPaperSize(&paperWidth, &paperHeight);
  SInt32 ml = 0, mt = 0, mr = 0, mb = 0;
  session->GetPageMargins(&ml, &mt, &mr, &mb);
  const SInt32 L = document->marginLeft, T = document->marginTop, R = document->marginRight,
               B = document->marginBottom;
  // With all margins 20 and a printable area of 559 by 783 points, the result is 519 by 743 at
  // (20, 20).
  if (L >= 0 && T >= 0 && R >= 0 && B >= 0) {
    printArea = VRect(L, T, ThousandthsCmToPoints(printableWidth) - L - R,
                      ThousandthsCmToPoints(printableHeight) - T - B);
  } else {
    // One negative margin switches all four to this rule. A left margin of -36 on a printer whose
    // own margin is 18 points starts at 18, since the origin already lies 18 points in from the
    // paper's edge; with 36 on the right too, paper 595 wide leaves 523.
    const SInt32 l = std::abs(L), t = std::abs(T), r = std::abs(R), b = std::abs(B);
    printArea = VRect(l - ThousandthsCmToPoints(ml), t - ThousandthsCmToPoints(mt),
                      ThousandthsCmToPoints(paperWidth) - l - r,
                      ThousandthsCmToPoints(paperHeight) - t - b);
  }
  // Zero tells BeginPage that the next page is the first, which is exempt from the range check and
  // needs no NewPage call.
  pageNumber = 0;
  return true;
}

// Buffered cells and pending bottom borders are thrown away undrawn here; EndPage has to run first
// for the borders to appear.
void CQR_Printer_Output::EndDocument() {
  DropLine();
  borderRuns.RemoveAll();
  if (session != nullptr) session->EndJob();
  DeleteSession();
  pageOpen = 0;
}

// Leaves a buffered line alone, so a page break can come between PutCell and EndLine and the line
// is then drawn on the new page.
bool CQR_Printer_Output::BeginPage() {
  UInt32 last = kNoLastPage;
  PMPrintSettings settings = printRecord != nullptr ? GetPrintRecordSettings(printRecord) : nullptr;
  if (settings == nullptr || PMGetLastPage(settings, &last) != noErr || last > kNoLastPage)
    last = kNoLastPage;
  // pageNumber still counts the pages already begun: with a last page of 3, the third call finds 2
  // and passes, the fourth finds 3 and is refused.
  if (pageNumber != 0 && UInt32(pageNumber) >= last) {
    // The chosen range is printed: the run ends here, and says that not
    // all of the report went out.
    language::SetOK(0);
    pageOpen = 0;
    return false;
  }
  if (session == nullptr || painter == nullptr) return false;
  pageOpen = 1;
  ++pageNumber;
  if (pageNumber > 1 && !session->NewPage()) {
    pageOpen = 0;
    return false;
  }
  // Runs hold coordinates of the page before and must not be closed on this one.
  borderRuns.RemoveAll();
  lineTop = printArea.GetTop();
  // The progress field has 16 bits, hence the clamp.
  reports::PrintJob().progressState = SInt16(std::clamp<SInt32>(lineTop, -32768, 32767));
  DrawHeaderFooter(true);
  DrawHeaderFooter(false);
  // Starting from 0 makes repeated values show again on this page and restarts the alternation of
  // background colours.
  linesOnPage = 0;
  return true;
}

// Runs still open at the foot of the page get their bottom edge here, since no later line will
// close them.
void CQR_Printer_Output::EndPage() {
  if (painter != nullptr) {
    painter->SetLineWidth(0.25);
    for (SInt32 i = 0; i < borderRuns.Count(); ++i) {
      const BorderRun& run = borderRuns.At(i);
      painter->DrawBorderSet(run.left, run.top, run.right - run.left, run.bottom - run.top,
                             run.borders, kQREdgeBottom);
    }
  }
  borderRuns.RemoveAll();
  pageOpen = 0;
}

void CQR_Printer_Output::DrawHeaderFooter(bool header) {
  if (painter == nullptr) return;
  const SInt32 height = header ? document->headerHeight : document->footerHeight;
  if (height <= 0) return;
  const VRect band(
      printArea.GetLeft(),
      header ? printArea.GetTop() : printArea.GetTop() + printArea.GetHeight() - height,
      printArea.GetWidth(), height);
  painter->PushClip();
  painter->ClipToRect(printArea, true);
  DrawHeaderFooter(*painter, *document, header, band, pageNumber);
  painter->PopClip();
  // Only the header moves the body down: a print area starting at 20 with a header of 40 puts the
  // first line at 60.
  if (header) lineTop += height;
}

// Uses nothing but its arguments, so it can draw a band without a run of this output.
void CQR_Printer_Output::DrawHeaderFooter(CReportPainter& painter, const CQR_Document& document,
                                          bool header, const VRect& band, SInt32 page) {
  const CQR_FontInfo& style = header ? document.headerStyle : document.footerStyle;
  ApplyReportFont(painter.GetPainter(), style);
  painter.textColor = style.textColor;
  SInt32 alignment = 0;
  VPicture* picture = nullptr;
  document.GetHeaderFooterPicture(header, &alignment, &picture);
  if (picture != nullptr) {
    painter.PushClip();
    painter.ClipToRect(band, true);
    DrawReportPictureForPrint(painter, picture, SInt16(std::clamp<SInt32>(alignment, 0, 2)), 1,
                              band);
    painter.PopClip();
  }
  const VText* texts = header ? document.headerTexts : document.footerTexts;
  // The three texts share the whole width of the band; the index of each is also passed as its
  // justification.
  for (SInt16 part = 0; part < 3; ++part) {
    if (texts[part].GetLength() == 0) continue;
    // Codes are replaced in a copy, so the document keeps them for the next page.
    VText text(texts[part]);
    ReplaceBandCodes(text, page);
    painter.DrawTextBox(text, band.GetLeft(), band.GetTop(), band.GetWidth(), band.GetHeight(),
                        part);
  }
}

// ---- The title line

void CQR_Printer_Output::BeginTitleLine() { titleHeight = 0; }

// Titles are drawn at once, unlike body cells, because each column carries its title height.
// lineTop stays put until EndTitleLine so that all titles share one top.
void CQR_Printer_Output::PutColumnTitle(VString* title, CQR_Column* column, SInt32 kind, bool first,
                                        bool last) {
  if (painter == nullptr || !pageOpen || title == nullptr || column == nullptr) return;
  // A hidden column still goes through the drawing steps, with no width.
  const SInt32 width = column->hidden ? 0 : ColumnWidth(*column);
  const VRect cell(column->left + printArea.GetLeft(), lineTop, width, column->titleHeight);
  CQR_FontInfo style = column->titleStyle;
  // A list title keeps the column's own style; other kinds ask the document for the style by
  // column index.
  if (kind != kQRTitleKindList) {
    const SInt32 index = ColumnIndex(*document, column);
    (void)document->GetFontInfo(index, kQRStyleTitle, style);
  }
  SInt16 justification = style.justification;
  if (justification == kQRJustifyAuto) justification = kQRJustifyLeft;
  PaintBackground(*painter, cell, style.backColor);
  ApplyReportFont(painter->GetPainter(), style);
  painter->textColor = style.textColor;
  DrawReportTextBox(*painter, *title, PainterJustification(justification), Inner(cell));
  // The tallest title decides how far EndTitleLine moves down.
  titleHeight = SInt16(std::max<SInt32>(titleHeight, cell.GetHeight()));
  QRBorderSet borders = DefaultBorders();
  (void)column->GetBorders(kQRLineTitle, borders);
  UInt16 edges = kQREdgeTop | kQREdgeBottom | kQREdgeLeft;
  // Neighbouring titles share one edge, drawn by the right-hand one as its inner vertical border;
  // only the last title closes the row on the right.
  if (!first) borders.borders[kQRBorderLeft] = borders.borders[kQRBorderInnerVertical];
  if (last) edges |= kQREdgeRight;
  painter->DrawBorderSet(cell.GetLeft(), cell.GetTop(), cell.GetWidth(), cell.GetHeight(), borders,
                         edges);
}

// Needs no open page. The 4 and 3 added at the end are the space Inner takes away when the title
// is drawn.
void CQR_Printer_Output::MeasureColumnTitle(VString* title, CQR_Column* column, SInt32,
                                            SInt32* width, SInt32* height) {
  *width = 0;
  *height = 0;
  if (title == nullptr || column == nullptr) return;
  const MeasuringPainter measuring(painter);
  ApplyReportFont((*measuring).GetPainter(), column->titleStyle);
  SInt32 w = 0, h = 0;
  MeasureReportTextForPrint(*measuring, *title, &w, &h);
  *width = w + 4;
  *height = h + 3;
}

void CQR_Printer_Output::EndTitleLine() {
  lineTop += titleHeight;
  previousKind = kAfterTitleLine;
}

// ---- Body lines

bool CQR_Printer_Output::WouldOverflowPage(SInt32 height) {
  // A line that ends exactly at the bottom still fits: with the area ending at 720 and lineTop at
  // 700, a height of 20 passes and 21 overflows. The 64-bit sums keep a very large height from
  // wrapping round.
  return SInt64(lineTop) + height > SInt64(printArea.GetTop()) + printArea.GetHeight();
}

// Cells of a line that was never ended are dropped. sameKind has to be worked out before
// previousKind is overwritten.
void CQR_Printer_Output::BeginLine(SInt32 kind) {
  DropLine();
  lineCells = new std::vector<std::unique_ptr<CQR_CellBuffer>>();
  lineHeight = 0;
  sameKind = kind == previousKind ? 1 : 0;
  previousKind = kind;
  spacingAfterLine = 0;
  const SInt32 level = kind - kQRLineKindBreakFirst;
  // Only break lines within the document's sort levels get extra space, taken from the first
  // column; cross tables get none.
  if (document->reportKind != kQRCrossTable && level >= 0 && level < document->GetSortCount()) {
    if (const CQR_Column* first = document->Column(0))
      spacingAfterLine = first->GetBreakSpacing(SInt16(level + 1));
  }
}

void CQR_Printer_Output::PutCell(CGenValueArray* values, CQR_Column* column, SInt32 kind,
                                 bool repeated) {
  auto buffer = std::make_unique<CQR_CellBuffer>();
  // The array is taken over before the checks, so the early return below frees it as well.
  buffer->values = values;
  if (lineCells == nullptr || column == nullptr) return;
  (void)column->GetBorders(BorderLineCode(kind), buffer->borders);
  buffer->column = column;
  buffer->kind = SInt16(kind);
  buffer->left = column->left;
  buffer->width = ColumnWidth(*column);
  buffer->repeated = repeated ? 1 : 0;
  // RenderCell reads the available width from here and overwrites it with the measured one; only
  // the height is used afterwards.
  SInt32 width = std::abs(buffer->width), height = 0;
  RenderCell(*buffer, SInt32(lineCells->size()), false, &width, &height);
  // The line grows to its tallest cell, which is why drawing waits for EndLine.
  lineHeight = SInt16(std::clamp<SInt32>(std::max<SInt32>(lineHeight, height), 0, 32767));
  lineCells->push_back(std::move(buffer));
}

void CQR_Printer_Output::MeasureCell(CGenValueArray* values, CQR_Column* column, SInt32 kind,
                                     bool repeated, SInt32* width, SInt32* height) {
  // A buffer on the stack takes the array over and frees it on every return.
  CQR_CellBuffer buffer;
  buffer.values = values;
  *width = 0;
  *height = 0;
  if (column == nullptr) return;
  buffer.column = column;
  buffer.kind = SInt16(kind);
  buffer.repeated = repeated ? 1 : 0;
  // For an automatic width RenderCell is given 0, meaning no limit: pictures then keep their
  // natural size.
  buffer.width = column->autoWidth ? 0 : column->width;
  *width = std::abs(buffer.width);
  RenderCell(buffer, 0, false, width, height);
}

void CQR_Printer_Output::EndLine() {
  // Without an open page the cells are freed and lineTop does not move.
  if (lineCells == nullptr || painter == nullptr || !pageOpen) {
    DropLine();
    return;
  }
  if (previousKind == kAfterTitleLine) {
    // A page break fell inside the line: it starts the new page's runs.
    sameKind = 0;
    // Restoring the kind lets the next line of the same kind continue the run instead of starting
    // another.
    previousKind = lineCells->empty() ? 0 : (*lineCells)[0]->kind;
  }
  // Cells must be drawn in the order they were put, because the vertical edges depend on the
  // column drawn just before.
  for (size_t i = 0; i < lineCells->size(); ++i) {
    SInt32 width = 0, height = 0;
    RenderCell(*(*lineCells)[i], SInt32(i), true, &width, &height);
  }
  DropLine();
  lineTop += lineHeight;
  // Counted only after drawing, so the first line of a page is drawn with 0: it shows repeated
  // values and takes the alternate colour.
  ++linesOnPage;
  if (spacingAfterLine < 0) spacingAfterLine = SInt32(-SInt64(spacingAfterLine) * lineHeight / 100);
  lineTop += spacingAfterLine;
  reports::PrintJob().progressState = SInt16(std::clamp<SInt32>(lineTop, -32768, 32767));
}

// Serves both passes: with draw false it only measures, with draw true it also paints at lineTop
// using the final lineHeight. width goes in as the available width, 0 for none, and comes out as
// the measured one.
void CQR_Printer_Output::RenderCell(CQR_CellBuffer& buffer, SInt32 index, bool draw, SInt32* width,
                                    SInt32* height) {
  const SInt32 givenWidth = *width;
  *width = 0;
  *height = 0;
  CQR_Column* column = buffer.column;
  if (column == nullptr) return;
  // 1. A repeated value shows on the first line of a page only.
  CGenValueArray* values = buffer.values;
  if (buffer.repeated && linesOnPage > 0) values = nullptr;
  const SInt32 n = values != nullptr ? values->Count() : 0;
  // An empty cell measures as 0 by 0, but the drawing pass goes on, since its background and
  // borders are still needed.
  if (n == 0 && !draw) return;
  // 3. The cell's style.
  const SInt32 columnIndex = ColumnIndex(*document, column);
  const SInt16 code = StyleCode(buffer.kind);
  CQR_FontInfo style = buffer.kind == kQRCellKindDetail ? column->dataStyle : CQR_FontInfo();
  if (columnIndex >= 0) (void)document->GetFontInfo(columnIndex, code, style);
  SInt16 justification = columnIndex >= 0 ? document->CellJustification(columnIndex, code) : 0;
  if (justification == kQRJustifyAuto)
    justification = ResolveJustification(
        kQRJustifyAuto, column->dataRef != nullptr ? column->dataRef->GetValueType() : UInt8(0));
  const SInt32 altColour =
      style.altBackColor == kQRNoAltColor ? style.backColor : style.altBackColor;
  // 4. Rectangles.
  const VRect outer(buffer.left + printArea.GetLeft(), lineTop, buffer.width, lineHeight);
  const VRect inner = Inner(outer);
  const MeasuringPainter measuring(painter);
  CReportPainter& print = *measuring;
  // 5. The background.
  if (draw) PaintBackground(print, outer, linesOnPage % 2 == 0 ? altColour : style.backColor);
  // 6. The values.
  ApplyReportFont(print.GetPainter(), style);
  print.textColor = style.textColor;
  VStr<255> format;
  // Kind 1 asks for the format of level -1, kind 2 for that of level 0.
  column->GetFormat(format, SInt16(buffer.kind - 2), true);
  const SInt32 band = n > 0 ? (lineHeight - 3) / n : 0;
  SInt32 widest = 0, total = 0;
  for (SInt32 i = 0; i < n; ++i) {
    const VValue* value = values->At(i);
    // A missing value adds no size but keeps its band, because the offsets are counted by i.
    if (value == nullptr) continue;
    SInt32 w = 0, h = 0;
    if (std::unique_ptr<VPicture> picture = PictureOfValue(*value)) {
      w = picture->GetWidth();
      h = picture->GetHeight();
      // For pictures a format of one character is read as a digit giving the drawing mode; other
      // lengths give mode 0.
      const SInt16 mode = format.GetLength() == 1 ? SInt16(format.GetUniChar(1) - '0') : 0;
      if ((mode == kQRPictureFitTopLeft || mode == kQRPictureFitCentred) && givenWidth > 0 &&
          givenWidth < w && w > 0) {
        // Pictures are only ever shrunk here: 200 by 100 in a width of 50 measures 50 by 25. The
        // product is taken in 64 bits so it cannot overflow.
        h = SInt32(SInt64(h) * givenWidth / w);
        w = givenWidth;
      }
      if (draw)
        DrawReportPictureInRect(
            print, picture.get(), mode,
            VRect(inner.GetLeft(), inner.GetTop() + i * band, inner.GetWidth(), band));
    } else {
      VText text;
      {
        // Text in a break line ignores the column's format, so a number format applies to a total
        // but not to a label beside it.
        const bool textInBreak =
            buffer.kind >= kQRLineKindBreakFirst && value->GetValueKind() == kValueKindString;
        const OwnContextForFormatting ownContext;
        value->GetFormattedString(text, format.GetLength() > 0 && !textInBreak ? &format : nullptr);
      }
      w = givenWidth > 4 ? givenWidth - 4 : 0;
      MeasureReportTextForPrint(print, text, &w, &h);
      if (draw)
        DrawReportTextBox(print, text, PainterJustification(justification), inner.GetLeft(),
                          inner.GetTop() + i * band, inner.GetWidth(), band);
    }
    // Values are stacked, so the widest gives the width and the heights add up.
    widest = std::max(widest, w);
    total += h;
  }
  // 7. The measure.
  *width = widest + 4;
  *height = n > 0 ? total + 3 : 0;
  // Borders come last, so the background and contents do not cover them.
  if (draw) DrawCellBorders(buffer, index, outer, n > 0);
}

// Cells of one kind stacked at the same left edge form a run. A change of kind draws the old run's
// bottom edge and the new one's top edge; within a run only separators are drawn, and a detail
// cell without a value gets none, so a repeated value's blank cells look joined to it.
void CQR_Printer_Output::DrawCellBorders(const CQR_CellBuffer& buffer, SInt32 index,
                                         const VRect& cell, bool drewValue) {
  const SInt16 left = SInt16(std::clamp<SInt32>(cell.GetLeft(), -32768, 32767));
  const SInt32 found = borderRuns.FindLastWithLeft(left);
  const SInt32 w = cell.GetWidth(), h = cell.GetHeight();
  if (!sameKind) {
    if (found >= 0) {
      const BorderRun& run = borderRuns.At(found);
      painter->DrawBorderSet(run.left, run.top, run.right - run.left, run.bottom - run.top,
                             run.borders, kQREdgeBottom);
    }
    painter->DrawBorderSet(cell.GetLeft(), cell.GetTop(), w, h, buffer.borders, kQREdgeTop);
  } else if (found >= 0 && (buffer.kind >= kQRLineKindBreakFirst || drewValue)) {
    // The separator inside a run is the cell's inner horizontal border, at
    // its top.
    QRBorderSet separator = buffer.borders;
    separator.borders[kQRBorderTop] = buffer.borders.borders[kQRBorderInnerHorizontal];
    painter->DrawBorderSet(cell.GetLeft(), cell.GetTop(), w, h, separator, kQREdgeTop);
  }
  DrawVerticalEdges(buffer, index, cell);
  // Set only after the vertical edges are drawn, since they need the column of the cell before.
  previousColumn = buffer.column;
  const auto pin = [](SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); };
  if (found < 0) {
    BorderRun run;
    run.top = pin(cell.GetTop());
    run.left = left;
    run.bottom = pin(cell.GetTop() + h);
    run.right = pin(cell.GetLeft() + w);
    run.borders = buffer.borders;
    borderRuns.Add(run);
  } else {
    BorderRun& run = borderRuns.At(found);
    // The entry is reused even when a new kind begins. Its old top does no harm, because only the
    // bottom edge is drawn from an entry.
    run.bottom = pin(cell.GetTop() + h);
    run.borders = buffer.borders;
  }
}

void CQR_Printer_Output::DrawVerticalEdges(const CQR_CellBuffer& buffer, SInt32 index,
                                           const VRect& cell) {
  const SInt32 l = cell.GetLeft(), t = cell.GetTop(), w = cell.GetWidth(), h = cell.GetHeight();
  // In a cross table the column at index 1 supplies the repeated cross cells and the one at index
  // 2 the totals.
  const CQR_Column* crossColumn = document->Column(1);
  const CQR_Column* totalsColumn = document->Column(2);
  if (document->reportKind != kQRCrossTable ||
      (buffer.column != crossColumn && buffer.column != totalsColumn)) {
    painter->DrawBorderSet(l, t, w, h, buffer.borders, kQREdgeLeft | kQREdgeRight);
    return;
  }
  if (buffer.column == crossColumn) {
    // The cross cells of a row are one band: the first opens it with its
    // outer left edge, the others are parted by their inner vertical entry,
    // the line's last cell closes it.
    const bool firstCross = previousColumn != crossColumn;
    QRBorderSet edges = buffer.borders;
    if (!firstCross) edges.borders[kQRBorderLeft] = buffer.borders.borders[kQRBorderInnerVertical];
    UInt16 flags = kQREdgeLeft;
    // When a totals cell follows, the band is left open here and the totals branch below draws its
    // closing edge.
    if (lineCells != nullptr && size_t(index) + 1 == lineCells->size()) flags |= kQREdgeRight;
    painter->DrawBorderSet(l, t, w, h, edges, flags);
    return;
  }
  // The totals column: first the edge the cross cells before it would close
  // with, in their column's borders for the line, then its own sides.
  QRBorderSet before = DefaultBorders();
  if (previousColumn != nullptr &&
      previousColumn->GetBorders(BorderLineCode(buffer.kind), before)) {
    QRBorderSet edge = before;
    // The right border of the column before is drawn as this cell's left edge, as both lie on the
    // same line.
    edge.borders[kQRBorderLeft] = before.borders[kQRBorderRight];
    painter->DrawBorderSet(l, t, w, h, edge, kQREdgeLeft);
  }
  painter->DrawBorderSet(l, t, w, h, buffer.borders, kQREdgeLeft | kQREdgeRight);
}

// ---- Settings and dialogs

bool CQR_Printer_Output::RunOptionsDialog() {
  if (!OpenPrintSession()) return false;
  // Without a print record there is nothing to set up, and the answer is false.
  const bool accepted = printRecord != nullptr && session->RunPageSetup(printRecord);
  DeleteSession();
  return accepted;
}

void CQR_Printer_Output::GetPageGeometry(VRect& paper, VRect& printable) {
  // While a run prints, its own session answers; otherwise one is opened
  // for the question and closed again.
  const bool own = session == nullptr;
  if (own && !OpenPrintSession()) {
    paper = VRect(0, 0, 0, 0);
    printable = VRect(0, 0, 0, 0);
    return;
  }
  SInt32 pw = 0, ph = 0, w = 0, h = 0, l = 0, t = 0, r = 0, b = 0;
  session->GetPaperSize(&pw, &ph);
  session->GetPrintableSize(&w, &h);
  session->GetMargins(&l, &t, &r, &b);
  paper = VRect(0, 0, ThousandthsCmToPoints(pw), ThousandthsCmToPoints(ph));
  // Given in paper coordinates with the origin at the paper's corner, whereas printArea counts
  // from the corner of the printable area.
  printable = VRect(ThousandthsCmToPoints(l), ThousandthsCmToPoints(t), ThousandthsCmToPoints(w),
                    ThousandthsCmToPoints(h));
  if (own) DeleteSession();
}

const QRTextMeasure* CQR_Printer_Output::GetMeasureContext() { return ReportPainterMeasure(); }

// Takes the record over and disposes of the one held before. With null the output has no record,
// and BeginDocument refuses to start.
void CQR_Printer_Output::SetPrintRecord(PrintRecord record) {
  if (printRecord != nullptr) DisposePrintHandle(&printRecord);
  printRecord = record;
}

bool CQR_Printer_Output::IsCancelled() { return reports::GetPrintError() != noErr; }

SInt32 CQR_Printer_Output::GetPageWidth() {
  if (printRecord == nullptr) return 0;
  Rect page{0, 0, 0, 0};
  GetPrintPageRect(printRecord, &page);
  return SInt32(page.right) - page.left;
}

// ---- The preview

namespace {

// Points into the current process's own record, one switch per printing interface, so a write
// through it takes effect directly. Gives null when there is no current process.
UInt8* PreviewSwitch() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr) return nullptr;
  const size_t which = shell::AppGlobals().printingInterface == shell::kPrintingInterfaceSession
                           ? shell::kPrintingInterfaceSession
                           : shell::kPrintingInterfaceClassic;
  return &self->printPreview[which];
}

}  // namespace

CQR_PrinterPreviewOutput::CQR_PrinterPreviewOutput(CQR_Document* owner)
    : CQR_Printer_Output(owner, false) {
  if (owner != nullptr && owner->output != nullptr) {
    if (PrintRecord settings = owner->output->GetPrintRecord()) {
      // The held record is replaced only when the clone succeeds; otherwise the one the base
      // constructor took from the job, if there was one, stays.
      if (PrintRecord copy = ClonePrintRecord(settings)) SetPrintRecord(copy);
    }
  }
  if (UInt8* preview = PreviewSwitch()) {
    // Remembered so that the destructor can put back what the process had, even if preview was
    // already on.
    savedPreviewSwitch = *preview;
    *preview = 1;
  }
}

CQR_PrinterPreviewOutput::~CQR_PrinterPreviewOutput() {
  // Runs before the base destructor, so the switch is back before a session still open is deleted.
  if (UInt8* preview = PreviewSwitch()) *preview = savedPreviewSwitch;
}

}  // namespace quickreport

// The document's own preview entry: computed here, where the printer
// output is known.
void quickreport::CQR_Document::ComputeToPreview() {
  // Has to be made while the document still holds its usual output, because the constructor copies
  // the print settings from it.
  auto preview = std::make_unique<CQR_PrinterPreviewOutput>(this);
  // The document's output comes back on every way out, a forced end of
  // the process included.
  struct Restore {
    CQR_Document& document;
    std::unique_ptr<CQR_Output> saved;
    // The assignment also destroys the preview output, and with it the preview switch returns to
    // its earlier value.
    ~Restore() { document.output = std::move(saved); }
  } restore{*this, std::move(output)};
  output = std::move(preview);
  Compute();
}
