// The printer output (kind 2500): a quick report laid out on pages and
// drawn through a CReportPrintSession and its CReportPainter. The page's
// printable area comes from the paper and the document's margins; each page
// gets a header band and a footer band (three texts and a picture each, "#p"
// the page number, "#d" the long date, "#h" the time), the title line, then
// the body lines cell by cell at their columns' positions with background
// and alternate colours, aligned and wrapped text, pictures and borders.
// Borders of vertically adjacent cells are drawn as runs (RectArray), so a
// run of detail cells is one box whose bottom is drawn when the run ends.
//
// The preview output is the same with the process's preview switch on for
// its lifetime: the pages go to the preview instead of the printer.
//
// Positions are points; the session's figures are thousandths of a
// centimetre, converted with ThousandthsCmToPoints.
#pragma once

#include <memory>
#include <vector>

#include "framework/system/VShape.h"
#include "platform/MacTypes.h"
#include "reports/quickreport/QRBorders.h"
#include "reports/quickreport/QROutput.h"

class VString;

namespace quickreport {

class CReportPainter;
class CReportPrintSession;

// One cell waiting for its line's end to be drawn.
class CQR_CellBuffer : public VObject {
 public:
  CQR_CellBuffer();
  ~CQR_CellBuffer() override;
  CQR_CellBuffer(const CQR_CellBuffer&) = delete;
  CQR_CellBuffer& operator=(const CQR_CellBuffer&) = delete;

  CGenValueArray* values = nullptr;  // owned; deleted with the buffer
  CQR_Column* column = nullptr;      // not owned
  SInt16 kind = 0;                   // PutCell's kind
  SInt32 left = 0;                   // relative to the printable area
  SInt32 width = 0;
  UInt8 repeated = 0;
  QRBorderSet borders;
};

// A vertical run of cells whose bottom border is still to be drawn: the
// run's rectangle (page coordinates, points) and the borders of its last
// cell.
struct BorderRun {
  SInt16 top = 0, left = 0, bottom = 0, right = 0;
  QRBorderSet borders;
};
static_assert(sizeof(BorderRun) == 32, "a run is stored as 32 bytes");

// The runs of a page in the order they were started.
class RectArray {
 public:
  SInt32 Count() const { return SInt32(runs_.size()); }
  BorderRun& At(SInt32 i) { return runs_[size_t(i)]; }
  const BorderRun& At(SInt32 i) const { return runs_[size_t(i)]; }
  void Add(const BorderRun& run) { runs_.push_back(run); }
  void RemoveAll() { runs_.clear(); }
  // The last run whose left edge is left; -1 when none.
  SInt32 FindLastWithLeft(SInt16 left) const;

 private:
  std::vector<BorderRun> runs_;
};

class CQR_Printer_Output : public CQR_Output {
 public:
  // printRecord is a copy of the job's current record. noPrintDialog skips
  // the print dialog (the language's "*" destination argument).
  CQR_Printer_Output(CQR_Document* document, bool noPrintDialog);
  ~CQR_Printer_Output() override;

  // ---- CQR_Output
  bool WouldOverflowPage(SInt32 height) override;
  // Opens the session, runs the print dialog unless noPrintDialog or the
  // document's showPrintDialog says not to (a cancel: OK 0, no job, false),
  // begins the job and computes printArea.
  bool BeginDocument() override;
  void EndDocument() override;
  // False at the end of the chosen page range (OK 0) or when a new page
  // cannot start.
  bool BeginPage() override;
  // Draws the bottoms of the page's border runs.
  void EndPage() override;
  void BeginTitleLine() override;
  void PutColumnTitle(VString* title, CQR_Column* column, SInt32 kind, bool first,
                      bool last) override;
  void MeasureColumnTitle(VString* title, CQR_Column* column, SInt32 kind, SInt32* width,
                          SInt32* height) override;
  void EndTitleLine() override;
  void BeginLine(SInt32 kind) override;
  void PutCell(CGenValueArray* values, CQR_Column* column, SInt32 kind, bool repeated) override;
  void MeasureCell(CGenValueArray* values, CQR_Column* column, SInt32 kind, bool repeated,
                   SInt32* width, SInt32* height) override;
  SInt32 GetLineHeight() override { return lineHeight; }
  void EndLine() override;
  void AddSpacing(SInt32 height) override { lineTop += height; }
  SInt32 GetKind() const override { return kQROutputPrinter; }
  bool HasOptionsDialog() override { return true; }
  bool HasHeadersFooters() override { return true; }
  // The page setup dialog on printRecord through a session of its own;
  // true when accepted.
  bool RunOptionsDialog() override;
  const QRTextMeasure* GetMeasureContext() override;
  PrintRecord GetPrintRecord() override { return printRecord; }
  void SetPrintRecord(PrintRecord record) override;
  bool IsCancelled() override;
  SInt32 GetPageWidth() override;

  // ---- Its own
  // Makes the session for printRecord when there is none, finishing first
  // a job the current process left open and claiming the printer. False
  // when the printer cannot be claimed.
  bool OpenPrintSession();
  // The paper (0, 0, width, height) and its printable rectangle (the first
  // margin set), in points, through a session of its own that is deleted
  // again. The header and footer dialog draws its page miniature from it.
  void GetPageGeometry(VRect& paper, VRect& printable);
  // The header (true) or footer band of the current page into printArea:
  // the band's picture, then its three texts (left, centre, right) with
  // "#h", "#p" and "#d" replaced. The header moves lineTop down by its
  // height; a height of 0 draws nothing.
  void DrawHeaderFooter(bool header);
  // The same band drawn by any painter into band (a preview of the band:
  // the header and footer dialog's), pageNumber standing for "#p".
  static void DrawHeaderFooter(CReportPainter& painter, const CQR_Document& document, bool header,
                               const VRect& band, SInt32 pageNumber);
  // Measures (draw false) or draws one buffered cell; index is its place in
  // the line. *width and *height receive the measure.
  void RenderCell(CQR_CellBuffer& buffer, SInt32 index, bool draw, SInt32* width, SInt32* height);

  CReportPrintSession* session = nullptr;                             // owned; nil outside a run
  PrintRecord printRecord = nullptr;                                  // owned
  CReportPainter* painter = nullptr;                                  // the session's
  std::vector<std::unique_ptr<CQR_CellBuffer>>* lineCells = nullptr;  // owned; nil: no line
  RectArray borderRuns;
  SInt32 lineTop = 0;
  SInt32 linesOnPage = 0;
  SInt32 spacingAfterLine = 0;  // negative: a percentage of the line's height
  SInt32 previousKind = 0;      // -1000 right after a title line
  VRect printArea;
  SInt16 pageNumber = 0;
  SInt16 lineHeight = 0;
  SInt16 titleHeight = 0;
  CQR_Column* previousColumn = nullptr;
  UInt8 sameKind = 0;
  UInt8 noPrintDialog = 0;

 private:
  void DeleteSession();
  void DropLine();
  void DrawCellBorders(const CQR_CellBuffer& buffer, SInt32 index, const VRect& cell,
                       bool drewValue);
  void DrawVerticalEdges(const CQR_CellBuffer& buffer, SInt32 index, const VRect& cell);
};

// The printer output with the process's preview switch on while it lives.
class CQR_PrinterPreviewOutput : public CQR_Printer_Output {
 public:
  // Prints with the settings of the document's current output (its print
  // record when it has one).
  explicit CQR_PrinterPreviewOutput(CQR_Document* document);
  ~CQR_PrinterPreviewOutput() override;

  UInt8 savedPreviewSwitch = 0;
};

}  // namespace quickreport
