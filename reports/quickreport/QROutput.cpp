/*
 * Supplies the neutral behaviour of a report output and the steps that create, load and store one.
 * An output that overrides little measures nothing, has no settings and never reports a full page
 * or a cancelled run. Concrete outputs come only from the installed hook, chosen by a kind code.
 * That code is stored ahead of the output's settings, so reading and writing must keep the same
 * order.
 */
#include "reports/quickreport/QROutput.h"

#include "forms/layout/CIFF_File.h"
#include "framework/core/VString.h"
#include "platform/Endian.h"
#include "reports/quickreport/QRDocument.h"

namespace quickreport {

namespace {

struct KindAndDestination {
  SInt32 kind;
  SInt32 destination;
};
// Searched in both directions, so each kind and each destination may appear only once. The two
// numberings do not run in parallel: graph is 2502 and 4, spreadsheet 2503 and 3, so an offset
// could not replace the table.
constexpr KindAndDestination kDestinations[] = {
    {kQROutputPrinter, kQRDestinationPrinter}, {kQROutputFile, kQRDestinationFile},
    {kQROutputGraph, kQRDestinationGraph},     {kQROutputSpreadsheet, kQRDestinationSpreadsheet},
    {kQROutputHTML, kQRDestinationHTML},
};

}  // namespace

SInt32 QRDestinationOfKind(SInt32 kind) {
  for (const KindAndDestination& entry : kDestinations)
    if (entry.kind == kind) return entry.destination;
  return 0;
}

SInt32 QRKindOfDestination(SInt32 destination) {
  for (const KindAndDestination& entry : kDestinations)
    if (entry.destination == destination) return entry.kind;
  return 0;
}

CQR_Output::~CQR_Output() = default;

bool CQR_Output::WouldOverflowPage(SInt32) { return false; }

// The flag set here is what IsPageOpen answers, and so decides whether the end of a run still
// calls EndPage. An override that skips the base has to keep the flag itself.
bool CQR_Output::BeginPage() {
  pageOpen = 1;
  return true;
}

void CQR_Output::EndPage() { pageOpen = 0; }

bool CQR_Output::IsPageOpen() { return pageOpen != 0; }

void CQR_Output::MeasureColumnTitle(VString*, CQR_Column*, SInt32, SInt32*, SInt32*) {}

void CQR_Output::MeasureCell(CGenValueArray* values, CQR_Column*, SInt32, bool, SInt32*, SInt32*) {
  // The array is the output's even when it measures nothing.
  delete values;
}

SInt32 CQR_Output::GetLineHeight() { return 0; }

void CQR_Output::AddSpacing(SInt32) {}

void CQR_Output::SetTemplate(const CUniString&) {}

CUniString CQR_Output::GetTemplate() { return CUniString(); }

bool CQR_Output::HasOptionsDialog() { return false; }

bool CQR_Output::HasHeadersFooters() { return false; }

bool CQR_Output::RunOptionsDialog() { return false; }

void CQR_Output::GetDocumentPath(VString& out) { out.SetEmpty(false); }

SInt32 CQR_Output::ReadSettings(forms::CIFF_File&) { return 0; }

const QRTextMeasure* CQR_Output::GetMeasureContext() { return nullptr; }

PrintRecord CQR_Output::GetPrintRecord() { return nullptr; }

// The record belongs to the output once passed in, so an output with no use for it must free it
// here or it would leak.
void CQR_Output::SetPrintRecord(PrintRecord record) {
  if (record != nullptr) DisposePrintHandle(&record);
}

bool CQR_Output::IsCancelled() { return false; }

SInt32 CQR_Output::GetPageWidth() { return 0; }

SInt32 CQR_Output::WriteSettings(forms::CIFF_File&) { return 0; }

QROutputHooks& CurrentQROutputHooks() {
  static QROutputHooks hooks;
  return hooks;
}

std::unique_ptr<CQR_Output> MakeOutputOfKind(CQR_Document* document, SInt32 kind) {
  const QROutputHooks& hooks = CurrentQROutputHooks();
  if (hooks.makeOutput == nullptr) return nullptr;
  return hooks.makeOutput(document, kind);
}

// The kind has to be read first because it decides which class reads the remaining bytes. Until
// the release at the end the output is held by a unique_ptr, so failing settings delete it; after
// that the caller owns it.
CQR_Output* NewQuickReportOutput(CQR_Document* document, forms::CIFF_File& reader) {
  UInt8 word[4];
  if (reader.ReadLongs(word, 4) != forms::kIFFOk) return nullptr;
  std::unique_ptr<CQR_Output> output = MakeOutputOfKind(document, SInt32(platform::ReadBE32(word)));
  if (output == nullptr) return nullptr;
  if (output->ReadSettings(reader) != 0) return nullptr;
  return output.release();
}

// Mirrors NewQuickReportOutput: the kind goes first, and when writing it fails the settings are
// not attempted and that result is returned.
SInt32 WriteQuickReportOutput(CQR_Output& output, forms::CIFF_File& writer) {
  const SInt32 result = writer.WriteLong(output.GetKind());
  if (result != forms::kIFFOk) return result;
  return output.WriteSettings(writer);
}

}  // namespace quickreport
