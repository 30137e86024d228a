// The selection run with the real bands and details on a form built in
// memory: the pages go to a PDF read back with poppler's pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/index/aggregate/ReportAccumulators.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sort/SortSelection.h"
#include "engine/structure/PseudoResources.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/system/PrintRecords.h"
#include "language/core/TableFormRefs.h"
#include "platform/CFString.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/ui/PrintSelection.h"
#include "reports/printing/ui/PrintingTestSupport.h"
#include "reports/printing/ui/VPrintingFormContext.h"
#include "shell/TaskUser.h"

namespace reports {
namespace selection_pages_test {

namespace FieldObjectRecord = forms::FieldObjectRecord;
using forms::test::Obj;

constexpr SInt16 kNameField = 1;   // People's alpha field
constexpr SInt16 kCountField = 8;  // People's longint field
constexpr SInt16 kTextFont = 3;    // the fixtures' test font

// The form: a header [0, 30) without objects, the detail [30, 50) showing
// the name at the left, break level 0 [50, 70) showing it further right
// (the group's last record is current there), a footer [70, 80).
bool LoadListing(VPrintingFormContext* context, SInt16) {
  Handle form = forms::test::BuildForm({{},
                                        {Obj{"detail", 32, 60, 48, 240, forms::kFieldObject},
                                         Obj{"closing", 52, 300, 68, 500, forms::kFieldObject}}});
  context->BuildFormObjects(form);
  context->form = form;
  context->SetCurrentPage(1);
  for (const char* name : {"detail", "closing"}) {
    Str255 p;
    p[0] = UInt8(std::strlen(name));
    std::memcpy(p + 1, name, p[0]);
    Handle r = forms::FindObjectByName(form, p);
    if (!r) return false;
    FieldObjectRecord::fieldNumber::Set(r, kNameField);
    FieldObjectRecord::fontNumber::Set(r, kTextFont);
    FieldObjectRecord::fontSize::Set(r, 12);
    FieldObjectRecord::fieldOption74::Set(r, 1);  // printed in place with its band
  }
  context->SetMarkerCounts(1, 0);
  context->SetMarker(kPrintHeaderSlot, 30);
  context->SetMarker(kPrintDetailSlot, 50);
  context->SetMarker(kPrintFirstBreakSlot, 70);
  context->SetMarker(kPrintFooterSlot, 80);
  return true;
}

class PrintSelectionPagesTest : public forms::test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    test::KeepFormsLoadedWhilePrinting();
    language::InstallTableFormRefs();
    ResetPrintJob();
    process_.slot = 2;
    process_.processNumber = 2;
    process_.noPrintDialog = 1;
    folder_ = platform::test::MakeTempFolder("q7selpages.");
    ASSERT_FALSE(folder_.empty());
    pdf_ = folder_ + "/listing.pdf";
    ASSERT_TRUE(test::PrintJobIntoPdf(pdf_));
    language::TableOutputForm(*GetTableState(table_))->formId = 1;
    CurrentPrintSelectionSteps().loadOutputForm = &LoadListing;
  }
  void TearDown() override {
    EXPECT_EQ(PrintJob().printingProcess, 0) << "the run released the printer";
    CurrentPrintSelectionSteps() = PrintSelectionSteps{};
    CurrentReportAccumulators() = ReportAccumulators{};
    ReplaceJobPrintRecord(nullptr);
    ResetPrintJob();
    ResetPrintingSessionForTests();
    process_.cancelRequested = 0;
    platform::test::RemoveTempFolder(folder_);
    EngineFormWindowFixture::TearDown();
  }

  std::vector<SInt32> AddPeople(const std::vector<std::string>& names) {
    std::vector<SInt32> numbers;
    for (const std::string& name : names) {
      EXPECT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      FieldValue v;
      v.alpha[0] = UInt8(name.size());
      std::memcpy(v.alpha + 1, name.data(), name.size());
      EXPECT_EQ(SetRecordFieldValue(*Structure(), *Current(), kNameField, v), noErr);
      v.longValue = SInt32(numbers.size() + 1);
      EXPECT_EQ(SetRecordFieldValue(*Structure(), *Current(), kCountField, v), noErr);
      EXPECT_EQ(SaveNewRecord(table_), noErr);
      numbers.push_back(GetTableState(table_)->currentRecord);
    }
    UnloadCurrentRecord(table_);
    return numbers;
  }

  // The PDF's words from top to bottom, each indented by two spaces when
  // it lies in the right half of the page (the break band's column).
  std::vector<std::string> Lines() {
    std::istringstream in(
        platform::test::CommandOutput("pdftotext -bbox '" + pdf_ + "' - | grep '<word'"));
    std::vector<std::pair<double, std::string>> words;
    for (std::string line; std::getline(in, line);) {
      double x = 0, y = 0;
      const size_t text = line.find('>');
      const size_t end = line.rfind("</word>");
      if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\"", &x, &y) != 2 ||
          text == std::string::npos || end == std::string::npos || end <= text)
        continue;
      words.push_back({y, (x > 150 ? "  " : "") + line.substr(text + 1, end - text - 1)});
    }
    std::stable_sort(words.begin(), words.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& w : words) out.push_back(w.second);
    return out;
  }

  std::string folder_;
  std::string pdf_;
};

TEST_F(PrintSelectionPagesTest, EachGroupClosesWithItsBreakAreaOnThePage) {
  ASSERT_EQ(SelectionFromList(table_, AddPeople({"Bob", "Ann", "Cy", "Ann", "Bob"}).data(), 5),
            noErr);
  SortLevel byName;
  byName.field = kNameField;
  GetTableState(table_)->sortLevels = {byName};
  ASSERT_EQ(SortSelection(table_), noErr);
  // BREAK LEVEL(1) and a subtotal: the groups of names are followed.
  process_.breakSetByLanguage = 1;
  process_.breakLevelCount = 1;
  ClearSortLevels(1);
  AddSubtotalField(table_, kCountField);

  ASSERT_EQ(GetTableState(table_)->selectionCount, 5);
  PrintSelectionWithForm(table_, true, true, false);

  EXPECT_EQ(ProcessOKValue(), 1);
  // The last group closes with break level 1 and then level 0 (the same
  // band on a form with one break marker).
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Ann", "Ann", "  Ann", "Bob", "Bob", "  Bob", "Cy",
                                               "  Cy", "  Cy"}));
  EXPECT_EQ(process_.printing, 0);
  EXPECT_EQ(process_.breakSetByLanguage, 0) << "break processing serves one run";
}

}  // namespace selection_pages_test
}  // namespace reports
