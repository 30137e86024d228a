// A stand-in output for the document file's tests and fuzz target: kind
// 2501, whose settings are one 32-bit word, holding a print record when it
// is given one. The real outputs live in reports/quickreport/ui.
#pragma once

#include <memory>

#include "forms/layout/CIFF_File.h"
#include "framework/system/PrintRecords.h"
#include "platform/Endian.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/QROutput.h"

namespace quickreport::test {

class WordOutput : public CQR_Output {
 public:
  explicit WordOutput(CQR_Document* d) : CQR_Output(d) {}
  ~WordOutput() override {
    if (record != nullptr) DisposePrintHandle(&record);
  }
  bool BeginDocument() override { return false; }
  void EndDocument() override {}
  void BeginTitleLine() override {}
  void PutColumnTitle(VString*, CQR_Column*, SInt32, bool, bool) override {}
  void EndTitleLine() override {}
  void BeginLine(SInt32) override {}
  void PutCell(CGenValueArray* values, CQR_Column*, SInt32, bool) override { delete values; }
  void EndLine() override {}
  SInt32 GetKind() const override { return kQROutputFile; }
  SInt32 ReadSettings(forms::CIFF_File& reader) override {
    UInt8 b[4];
    const SInt32 r = reader.ReadLongs(b, 4);
    if (r == 0) setting = SInt32(platform::ReadBE32(b));
    return r;
  }
  SInt32 WriteSettings(forms::CIFF_File& writer) override { return writer.WriteLong(setting); }
  PrintRecord GetPrintRecord() override { return record; }
  void SetPrintRecord(PrintRecord r) override {
    if (record != nullptr) DisposePrintHandle(&record);
    record = r;
  }

  SInt32 setting = 0;
  PrintRecord record = nullptr;
};

inline std::unique_ptr<CQR_Output> MakeWordOutput(CQR_Document* d, SInt32 kind) {
  if (kind != kQROutputFile) return nullptr;
  return std::make_unique<WordOutput>(d);
}

}  // namespace quickreport::test
