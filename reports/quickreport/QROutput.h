// Where a computed report goes. The computation (CQR_Document::Compute)
// walks the report's selection and calls the document's one output for
// every page, title line, body line and cell, in this order:
//   1. BeginDocument; false ends the run at once (only EndDocument follows).
//   2. When GetMeasureContext answers non-null, the measuring passes call
//      MeasureColumnTitle and MeasureCell for columns of automatic width or
//      height, and nothing else in between.
//   3. BeginPage (false ends the run), then the title line: BeginTitleLine,
//      one PutColumnTitle per visible column in column order, EndTitleLine.
//   4. Each body line: BeginLine(kind), one PutCell per visible column in
//      column order, then the page test: GetLineHeight plus the footer
//      height goes to WouldOverflowPage; on true, EndPage and step 3 again
//      before EndLine, so the line lands on the new page. A break level
//      whose line is hidden calls AddSpacing with its spacing instead.
//   5. IsCancelled is polled between records; true ends the loops.
//   6. At the end EndPage when IsPageOpen, then EndDocument. A run that
//      ends early (cancelled, interrupted, an error, a false BeginPage)
//      calls AbandonDocument first, so an output that replaces a document
//      keeps the previous one.
// Every values array handed to PutCell or MeasureCell becomes the output's:
// it deletes the array (and its values) once, whatever it does with it.
//
// The outputs themselves (file, spreadsheet, and the printer, preview,
// HTML and graph outputs) live in reports/quickreport/ui; the model knows
// only this interface and the kind codes, and makes outputs through
// QROutputHooks.
#pragma once

#include <memory>

#include "framework/core/CUniString.h"
#include "framework/core/VObject.h"
#include "framework/system/PrintRecords.h"
#include "platform/MacTypes.h"

class VString;

namespace forms {
class CIFF_File;
}

namespace quickreport {

class CQR_Document;
class CQR_Column;
class CGenValueArray;
class QRTextMeasure;

// Output kinds: what GetKind answers and the document file stores.
enum QROutputKind : SInt32 {
  kQROutputPrinter = 2500,  // printer and preview
  kQROutputFile = 2501,
  kQROutputGraph = 2502,
  kQROutputSpreadsheet = 2503,
  kQROutputHTML = 2504,
};

// The language's destination codes (the report commands that set and get
// the destination); QRDestinationOfKind and QRKindOfDestination translate.
enum QRDestinationCode : SInt32 {
  kQRDestinationPrinter = 1,
  kQRDestinationFile = 2,
  kQRDestinationSpreadsheet = 3,
  kQRDestinationGraph = 4,
  kQRDestinationHTML = 5,
};

// 0 for a code outside the table.
SInt32 QRDestinationOfKind(SInt32 kind);
SInt32 QRKindOfDestination(SInt32 destination);

// Line kinds of BeginLine and cell kinds of PutCell/MeasureCell.
enum : SInt32 {
  kQRLineKindCrossTotals = 0,  // BeginLine: the totals row of a cross table
  kQRLineKindDetail = 1,       // BeginLine: a detail line or a body row of a cross table
  kQRLineKindBreakFirst = 2,   // BeginLine and PutCell: 2 + n, break level n (from 0)
  kQRCellKindDetail = 1,
  kQRCellKindCrossBody = 3,
  kQRCellKindCrossTotals = 4,
  // PutColumnTitle's kind
  kQRTitleKindList = -1,
  kQRTitleKindCross = 2,
};

class CQR_Output : public VObject {
 public:
  // document owns the output; it is kept, never changed.
  explicit CQR_Output(CQR_Document* document) : document(document) {}
  ~CQR_Output() override;
  CQR_Output(const CQR_Output&) = delete;
  CQR_Output& operator=(const CQR_Output&) = delete;

  // In slot order. "Base" is what an output that does not override does.

  // True when a line of that height, started at the current position,
  // would end below the printable area. Base: false.
  virtual bool WouldOverflowPage(SInt32 height);
  // Starts a run; false: nothing is output and only EndDocument follows.
  virtual bool BeginDocument() = 0;
  // Ends the run (closes files, ends the print job, hands data on).
  virtual void EndDocument() = 0;
  // Base: sets pageOpen, true. False stops the run.
  virtual bool BeginPage();
  // Base: clears pageOpen.
  virtual void EndPage();
  virtual bool IsPageOpen();
  virtual void BeginTitleLine() = 0;
  // title may be null; kind kQRTitleKindList or kQRTitleKindCross; first
  // and last both true for every title of a list report; among the column
  // titles of a cross table they mark the first and last cross column
  // (the row-header title passes both false, the totals title both true).
  virtual void PutColumnTitle(VString* title, CQR_Column* column, SInt32 kind, bool first,
                              bool last) = 0;
  // Measures a title for automatic widths. Base: nothing.
  virtual void MeasureColumnTitle(VString* title, CQR_Column* column, SInt32 kind, SInt32* width,
                                  SInt32* height);
  virtual void EndTitleLine() = 0;
  // kQRLineKind*: 1 detail or cross body row, 2 + n break level n, 0 cross
  // totals row.
  virtual void BeginLine(SInt32 kind) = 0;
  // One cell of the current line; kind 1 detail, 2 + n break level n, 3
  // cross body, 4 cross totals. values (may be null; elements may be null)
  // becomes the output's. repeated: the column hides repeated values and
  // this one equals the previous line's.
  virtual void PutCell(CGenValueArray* values, CQR_Column* column, SInt32 kind, bool repeated) = 0;
  // Measures a cell; takes values over. Base: deletes values, nothing else.
  virtual void MeasureCell(CGenValueArray* values, CQR_Column* column, SInt32 kind, bool repeated,
                           SInt32* width, SInt32* height);
  // Height of the line being built. Base: 0.
  virtual SInt32 GetLineHeight();
  virtual void EndLine() = 0;
  // Moves the next line down (a hidden break line's spacing). Base: nothing.
  virtual void AddSpacing(SInt32 height);
  // The HTML template. Base: nothing, an empty string.
  virtual void SetTemplate(const CUniString& text);
  virtual CUniString GetTemplate();
  virtual SInt32 GetKind() const = 0;
  // The builder's "options" command and header and footer dialog apply.
  // Base: false.
  virtual bool HasOptionsDialog();
  virtual bool HasHeadersFooters();
  // True when the settings changed. Base: false.
  virtual bool RunOptionsDialog();
  // The destination document's path. Base: empties out.
  virtual void GetDocumentPath(VString& out);
  // The output's own data from the current 'Outp' chunk, after the kind
  // code; 0 or an IFF result code. Base: reads nothing, 0.
  virtual SInt32 ReadSettings(forms::CIFF_File& reader);
  // Non-null only for outputs that measure text: the computation then runs
  // its automatic width and height passes. Base: null.
  virtual const QRTextMeasure* GetMeasureContext();
  // The print record the document file stores, or null (not handed over).
  // Base: null.
  virtual PrintRecord GetPrintRecord();
  // A print record read from the document file; the output takes it over.
  // Base: disposes of it.
  virtual void SetPrintRecord(PrintRecord record);
  // True when the user interrupted the run. Base: false.
  virtual bool IsCancelled();
  // Printable width in points, 0 without pages. Base: 0.
  virtual SInt32 GetPageWidth();
  // The output's own data into the open 'Outp' chunk. Base: nothing, 0.
  virtual SInt32 WriteSettings(forms::CIFF_File& writer);

  // The run in progress ends without its whole report: EndDocument then
  // keeps what the destination held before (the file output's old file).
  // Cleared by the outputs' BeginDocument.
  void AbandonDocument() { abandoned = 1; }

  CQR_Document* const document;  // not owned
  UInt8 pageOpen = 0;
  UInt8 abandoned = 0;
};

// Makes outputs for the model: the document file reader's 'Outp' chunk, a
// new document's first output, the builder's destination items.
// Installed by app/QuickReportOutputServices.cpp with the outputs of
// reports/quickreport/ui (MakeQuickReportOutput); empty, no output can be
// made (NewQuickReportOutput gives null, a document file with 'Outp' reads
// as damaged).
struct QROutputHooks {
  // A fresh output of the kind with its defaults (a file output without a
  // path, a printer output with its print dialog), or null for an unknown
  // kind.
  std::unique_ptr<CQR_Output> (*makeOutput)(CQR_Document* document, SInt32 kind) = nullptr;
};
QROutputHooks& CurrentQROutputHooks();

// A fresh output of the kind through the hook; null for an unknown kind or
// without the hook.
std::unique_ptr<CQR_Output> MakeOutputOfKind(CQR_Document* document, SInt32 kind);

// Called by the document reader at an 'Outp' chunk: reads the 32-bit kind
// code, makes the output and lets it read its settings. Null for an unknown
// kind, a chunk too short for the code, or settings that fail (the output
// is deleted): the reader's -9.
CQR_Output* NewQuickReportOutput(CQR_Document* document, forms::CIFF_File& reader);

// What the document writer puts in the 'Outp' chunk it has pushed: the kind
// code, then the output's settings. 0 or an IFF result code.
SInt32 WriteQuickReportOutput(CQR_Output& output, forms::CIFF_File& writer);

}  // namespace quickreport
