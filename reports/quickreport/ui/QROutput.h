// The quick report's outputs that write no pages: the text file output
// (kind 2501) and the spreadsheet destination (kind 2503), and how outputs
// are made from a kind code or from the language's destination code. The
// interface and its calling order are reports/quickreport/QROutput.h; the
// HTML and graph outputs are QRHTMLOutput.h and QRGraphOutput.h, the
// printer and preview outputs QRPrinterOutput.h.
#pragma once

#include <memory>
#include <string>

#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"
#include "reports/quickreport/QROutput.h"

class VFile;
class VFileStream;
class VString;

namespace quickreport {

// Writes the report as delimited text: cells separated by the field
// delimiter, lines ended by the record delimiter, each cell's first value
// formatted with its column's format for the line. The run writes a
// temporary file beside the target that takes the target's place in one
// step at the EndDocument of a whole run: a run abandoned (AbandonDocument),
// one whose writing failed (OK 0, logged) and one whose process ended
// before EndDocument leave the previous file as it was.
class CQR_FileOutput : public CQR_Output {
 public:
  // path: null or empty asks the user at BeginDocument; a full path (a
  // colon outside two-byte characters) is kept; a bare name goes into the
  // database's folder. The delimiters are the process's text export ones
  // at construction (tab and carriage return by default).
  CQR_FileOutput(CQR_Document* document, const VString* path);
  ~CQR_FileOutput() override;

  bool BeginDocument() override;
  void EndDocument() override;
  void BeginTitleLine() override;
  void PutColumnTitle(VString* title, CQR_Column* column, SInt32 kind, bool first,
                      bool last) override;
  void EndTitleLine() override;
  void BeginLine(SInt32 kind) override;
  void PutCell(CGenValueArray* values, CQR_Column* column, SInt32 kind, bool repeated) override;
  void EndLine() override;
  SInt32 GetKind() const override { return kQROutputFile; }
  void GetDocumentPath(VString& out) override;
  // Record delimiter, then field delimiter, one byte each.
  SInt32 ReadSettings(forms::CIFF_File& reader) override;
  SInt32 WriteSettings(forms::CIFF_File& writer) override;

  UInt8 GetFieldDelimiter() const { return fieldDelimiter; }
  UInt8 GetRecordDelimiter() const { return recordDelimiter; }
  void SetDelimiters(UInt8 field, UInt8 record) {
    fieldDelimiter = field;
    recordDelimiter = record;
  }
  bool IsWriting() const { return stream != nullptr; }

  VText path;                     // full path; empty: the user is asked
  VFile* file = nullptr;          // owned; the temporary file during a run
  VFileStream* stream = nullptr;  // owned; nil outside a run
  SInt32 linesWritten = 0;        // body lines written in this run
  UInt8 fieldDelimiter = 9;
  UInt8 recordDelimiter = 13;
  UInt8 cellWritten = 0;

 private:
  void WriteText(const VString& text);
  void WriteBytes(const char* bytes, size_t count);
  void WriteDelimiter(UInt8 delimiter);
  // Hands the line gathered so far to the stream.
  void FlushLine();
  void DropFile(bool keepWritten);
  // A cell's first value as the bytes of its plain text, for the kinds whose
  // text needs no string (whole numbers and reals without a format); false
  // for every other value, which goes through its formatted string.
  bool PlainCellBytes(const VValue& value);

  std::string bytes_;  // a cell's bytes, kept between cells for its storage
  // The line being written: one stream call per line rather than one per
  // cell and delimiter.
  std::string line_;

  std::string temporaryPath_;  // where the run writes until EndDocument
  std::string replacedPath_;   // what it then replaces: the file a link leads to
  bool writeFailed_ = false;
};

// Kept so that documents naming it can be read, stored and switched to
// another destination: a report sent to it produces nothing.
class CQR_TesseraOutput : public CQR_Output {
 public:
  explicit CQR_TesseraOutput(CQR_Document* document) : CQR_Output(document) {}

  bool BeginDocument() override { return false; }
  void EndDocument() override {}
  void BeginTitleLine() override {}
  void PutColumnTitle(VString*, CQR_Column*, SInt32, bool, bool) override {}
  void EndTitleLine() override {}
  void BeginLine(SInt32) override {}
  void PutCell(CGenValueArray* values, CQR_Column* column, SInt32 kind, bool repeated) override;
  void EndLine() override {}
  SInt32 GetKind() const override { return kQROutputSpreadsheet; }

  SInt32 reserved1 = 0;
  SInt32 reserved2 = 0;
};

// Whether the spreadsheet plug-in can take a report: none is built, so
// false, and the language's destination code 3 makes no output.
bool IsSpreadsheetPlugInAvailable();

// A fresh output of the kind with its defaults (the file output without a
// path), or null for a kind not built or unknown. What app/ installs in
// QROutputHooks::makeOutput.
std::unique_ptr<CQR_Output> MakeQuickReportOutput(CQR_Document* document, SInt32 kind);

// The language's set-destination command: an output from the destination
// code and the command's third argument (null when not given): 2 a file
// output with it as path, 3 a spreadsheet output only when the plug-in is
// available, 5 an HTML output with it as document path; 1 a printer output
// without print dialog when it is "*", 4 a graph output. Null for an
// unknown code or an output not available (the command's error).
std::unique_ptr<CQR_Output> NewOutputForDestination(CQR_Document* document, SInt32 destination,
                                                    const VString* argument);

// The language's get-destination command: the destination code of the
// output (0 for none, or a kind outside the table) and, for the file and
// HTML outputs, their document path in *path (emptied for the others;
// path may be null).
SInt32 DestinationOfOutput(CQR_Output* output, VString* path);

}  // namespace quickreport
