// What the label printing tests share: a table of people in a selection,
// an output form whose detail shows the name, the job printing into a PDF
// read back with poppler (pdftotext's word boxes, pdfinfo's page count),
// and the label method's calls recorded. Header only: linked into tests
// alone (reports/printing/ui's and tools/labels', whose writer makes the
// label files).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/system/PrintRecords.h"
#include "language/core/TableFormRefs.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "reports/printing/LabelDocuments.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/ui/PrintLabels.h"
#include "reports/printing/ui/PrintSelection.h"
#include "reports/printing/ui/PrintingTestSupport.h"
#include "reports/printing/ui/VPrintingFormContext.h"
#include "shell/TaskUser.h"

namespace reports::test {

inline constexpr SInt16 kLabelNameField = 1;  // People's alpha field
inline constexpr SInt16 kLabelTextFont = 3;   // the fixtures' test font

// The output form of form labels: a detail band [30, 50) showing the name.
inline bool LoadNameLabelForm(VPrintingFormContext* context, SInt16) {
  Handle form =
      forms::test::BuildForm({{}, {forms::test::Obj{"name", 32, 4, 48, 120, forms::kFieldObject}}});
  context->BuildFormObjects(form);
  context->form = form;
  context->SetCurrentPage(1);
  Str255 p = {4, 'n', 'a', 'm', 'e'};
  Handle r = forms::FindObjectByName(form, p);
  if (!r) return false;
  forms::FieldObjectRecord::fieldNumber::Set(r, kLabelNameField);
  forms::FieldObjectRecord::fontNumber::Set(r, kLabelTextFont);
  forms::FieldObjectRecord::fontSize::Set(r, 12);
  context->SetMarkerCounts(0, 0);
  context->SetMarker(kPrintHeaderSlot, 30);
  context->SetMarker(kPrintDetailSlot, 50);
  context->SetMarker(kPrintFooterSlot, 50);
  return true;
}

// A word of the PDF: its box's top-left corner and its page (from 1).
struct PrintedWord {
  double x = 0, y = 0;
  std::string text;
  int page = 0;
};

inline std::vector<UInt8> PascalBytes(const std::string& s) {
  std::vector<UInt8> p(s.size() + 1);
  p[0] = UInt8(std::min<size_t>(s.size(), 255));
  std::memcpy(p.data() + 1, s.data(), p[0]);
  return p;
}

class PrintLabelsFixture : public forms::test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    KeepFormsLoadedWhilePrinting();
    language::InstallTableFormRefs();
    ResetPrintJob();
    process_.slot = 2;
    process_.processNumber = 2;
    process_.noPrintDialog = 1;
    // A process's margins at its start: the printer's own edges.
    std::fill(std::begin(process_.printMargins), std::end(process_.printMargins), SInt16(-1));
    folder_ = platform::test::MakeTempFolder("q7labels.");
    ASSERT_FALSE(folder_.empty());
    pdf_ = folder_ + "/labels.pdf";
    ASSERT_TRUE(PrintJobIntoPdf(pdf_));
    language::TableOutputForm(*GetTableState(table_))->formId = 1;
    CurrentPrintSelectionSteps().loadOutputForm = &LoadNameLabelForm;
    CurrentPrintLabelsSteps().runLabelMethod = [](ConstStr255Param name) {
      MethodCalls().push_back(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    };
    MethodCalls().clear();
  }
  void TearDown() override {
    EXPECT_EQ(PrintJob().printingProcess, 0) << "the run released the printer";
    EXPECT_EQ(process_.printingLabels, 0);
    EXPECT_EQ(process_.printing, 0);
    CurrentPrintSelectionSteps() = PrintSelectionSteps{};
    CurrentPrintLabelsSteps() = PrintLabelsSteps{};
    DisposeLabelDocument();
    CurrentLabelSettingsInEffect() = LabelSettingsInEffect{};
    ReplaceJobPrintRecord(nullptr);
    ResetPrintJob();
    ResetPrintingSessionForTests();
    process_.cancelRequested = 0;
    platform::test::RemoveTempFolder(folder_);
    EngineFormWindowFixture::TearDown();
  }

  static std::vector<std::string>& MethodCalls() {
    static std::vector<std::string> calls;
    return calls;
  }

  // Saves one person a name and selects them all, in that order.
  void SelectPeople(const std::vector<std::string>& names) {
    std::vector<SInt32> numbers;
    for (const std::string& name : names) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      FieldValue v;
      v.alpha[0] = UInt8(name.size());
      std::memcpy(v.alpha + 1, name.data(), name.size());
      ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), kLabelNameField, v), noErr);
      ASSERT_EQ(SaveNewRecord(table_), noErr);
      numbers.push_back(GetTableState(table_)->currentRecord);
    }
    UnloadCurrentRecord(table_);
    ASSERT_EQ(SelectionFromList(table_, numbers.data(), SInt32(numbers.size())), noErr);
  }

  // The length-prefixed colon path of a file `name` of the test's folder.
  std::vector<UInt8> LabelFileName(const std::string& name) const {
    return PascalBytes(platform::ColonPathFromPosix(folder_ + "/" + name));
  }
  // Writes `bytes` as the file `name` of the test's folder (untyped, as a
  // file from elsewhere comes); its length-prefixed colon path.
  std::vector<UInt8> WriteUntypedFile(const std::string& name, const std::vector<UInt8>& bytes) {
    std::ofstream out(folder_ + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_TRUE(out.good());
    return LabelFileName(name);
  }

  std::vector<PrintedWord> Words() const {
    std::istringstream in(
        platform::test::CommandOutput("pdftotext -bbox '" + pdf_ + "' - 2>/dev/null"));
    std::vector<PrintedWord> words;
    int page = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.find("<page") != std::string::npos) ++page;
      PrintedWord w;
      const size_t text = line.find('>');
      const size_t end = line.rfind("</word>");
      if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\"", &w.x, &w.y) != 2 ||
          text == std::string::npos || end == std::string::npos || end <= text)
        continue;
      w.text = line.substr(text + 1, end - text - 1);
      w.page = page;
      words.push_back(w);
    }
    return words;
  }
  SInt32 PdfPages() const {
    const std::string out = platform::test::CommandOutput("pdfinfo '" + pdf_ + "' 2>/dev/null");
    const auto at = out.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 6);
  }
  bool PdfExists() const {
    FILE* f = std::fopen(pdf_.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
  }
  // Form 1's entry in the table's form list, with its label width.
  void SetOutputFormLabelWidth(SInt16 width) {
    std::vector<UInt8>& list = Structure()->formList;
    if (list.size() < size_t(kNewFormListSize)) list.assign(kNewFormListSize, 0);
    platform::WriteBE16(list.data(), 1);
    platform::WriteBE16(list.data() + kFormListHeadSize + kFormListEntryId, 1);
    platform::WriteBE16(list.data() + kFormListHeadSize + 48, UInt16(width));
  }

  std::string folder_;
  std::string pdf_;
};

}  // namespace reports::test
