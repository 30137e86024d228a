// Label printing in its two modes over a real selection, the sheets
// printed into a PDF read back with poppler. (The document labels read from
// files of the label writer are printed in tools/labels' tests.)
#include "reports/printing/ui/PrintLabels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/records/TestTableAppend.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "reports/printing/LabelDocuments.h"
#include "reports/printing/ui/PrintLabelsTestSupport.h"
#include "shell/ErrorReporting.h"

namespace reports {
namespace labels_test {

// ---- The sheet's slots ----

TEST(LabelSlots, FirstSlotAndFillOrder) {
  struct Case {
    const char* what;
    SInt16 firstLabel, rows, columns;
    bool columnsFirst;
    SInt16 column, row;
  } cases[] = {
      {"along the rows, label 4 of 7 x 2", 4, 7, 2, false, 2, 2},
      {"down the columns, label 4 of 7 x 2", 4, 7, 2, true, 1, 4},
      {"down the columns, label 9 of 7 x 2", 9, 7, 2, true, 2, 2},
      {"label 1", 1, 7, 2, false, 1, 1},
      {"label 0 and below start at the first", -3, 7, 2, true, 1, 1},
      {"the last label of the sheet", 14, 7, 2, false, 2, 7},
      {"a label beyond the sheet starts at the first", 15, 7, 2, false, 1, 1},
      {"rows and columns of 0 count as 1", 2, 0, 0, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LabelSlot slot = FirstLabelSlot(c.firstLabel, c.rows, c.columns, c.columnsFirst);
    EXPECT_EQ(slot.column, c.column);
    EXPECT_EQ(slot.row, c.row);
  }
  // A 2 x 3 sheet (rows x columns) walked in both orders, back to the first
  // slot when it is full.
  for (const bool columnsFirst : {false, true}) {
    SCOPED_TRACE(columnsFirst ? "down the columns" : "along the rows");
    LabelSlot slot;
    std::string walk;
    for (int i = 0; i < 7; ++i) {
      walk += std::to_string(slot.column) + std::to_string(slot.row);
      walk += AdvanceLabelSlot(&slot, 2, 3, columnsFirst) ? "| " : " ";
    }
    EXPECT_EQ(walk, columnsFirst ? "11 12 21 22 31 32| 11 " : "11 21 31 12 22 32| 11 ");
  }
}

// ---- Printing ----

class PrintLabelsTest : public test::PrintLabelsFixture {
 protected:
  // A 986-byte settings file of the defaults, from elsewhere (untyped);
  // with its page setup, its print record replaces the job's (and its PDF
  // destination).
  std::vector<UInt8> SettingsFile(const std::string& name, bool pageSetup = false) {
    LabelSettingsRecord record;
    InitLabelSettingsRecord(&record);
    record.bytes[kLsPageSetupFlag] = pageSetup ? 1 : 0;
    return WriteUntypedFile(name,
                            std::vector<UInt8>(record.bytes, record.bytes + sizeof record.bytes));
  }
};

// A field block's text for the current record: values joined by the
// separator on one line, a negative field number starting a new line; an
// empty value of a new-line reference passes its break on. References to
// tables or fields the structure lacks give nothing.
TEST_F(PrintLabelsTest, FieldBlockJoinsValuesLineByLine) {
  auto letters = std::make_unique<TableStructure>();
  for (const char* n : {"First", "Second", "Third"}) {
    const SInt16 f = letters->AddField(n, kFieldAlpha);
    letters->Field(f).SetAlphaLength(10);
  }
  const SInt16 t = AppendTestTable(std::move(letters), "Letters");
  ASSERT_GT(t, 0);
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, t), noErr);
  const TableStructure& s = *OpenTableStructures().Structure(t);
  for (auto [field, text] : {std::pair<SInt16, const char*>{1, "A"}, {2, ""}, {3, "C"}}) {
    FieldValue v;
    v.alpha[0] = UInt8(std::strlen(text));
    std::memcpy(v.alpha + 1, text, v.alpha[0]);
    ASSERT_EQ(SetRecordFieldValue(s, *GetTableState(t)->record, field, v), noErr);
  }
  struct Case {
    const char* what;
    std::vector<std::pair<SInt16, SInt16>> references;
    UInt8 result;
    std::string text;
  } cases[] = {
      {"an empty line between", {{t, 1}, {t, -2}, {t, 3}}, kFieldBlockText, "A\rC"},
      {"one line", {{t, 1}, {t, 2}, {t, 3}}, kFieldBlockText, "A  C"},
      {"new lines", {{t, 1}, {t, -3}}, kFieldBlockText, "A\rC"},
      {"a first field past the table's", {{t, 9}, {t, 1}}, kFieldBlockNothing, ""},
      {"a table that does not exist", {{40, 1}}, kFieldBlockNothing, ""},
      {"a further reference past the table's", {{t, 1}, {t, 12}, {t, 3}}, kFieldBlockText, "A C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(NewLabelDocument());
    SInt16 element = 0;
    for (auto [table, field] : c.references) {
      const SInt16 made =
          AddLabelFieldElement(nullptr, element, Point{10, 10}, table, field, kFieldAlpha);
      ASSERT_NE(made, 0);
      element = made;
    }
    Handle text = nullptr;
    EXPECT_EQ(GetFieldBlockText(element, &text), c.result);
    const std::string got =
        text ? std::string(reinterpret_cast<const char*>(*text), size_t(GetHandleSize(text))) : "";
    EXPECT_EQ(got, c.text);
    if (text) DisposeHandle(text);
  }
  UnloadCurrentRecord(t);
}

// Form labels: the output form's detail across the page as often as its
// label width allows, then down; a width of 0 prints one label a row.
TEST_F(PrintLabelsTest, FormLabelsAcrossAndDown) {
  ASSERT_NO_FATAL_FAILURE(SelectPeople({"Ann", "Bob", "Cy", "Dee"}));
  Rect page;
  GetPrintablePageRectAtOrigin(JobPrintRecord(), &page);
  const size_t across = size_t(page.right / 200);
  ASSERT_GE(across, 2u);
  struct Case {
    const char* what;
    SInt16 labelWidth;
    size_t columns;
    size_t rows;
  } cases[] = {
      {"as many across as fit", 200, across, (4 + across - 1) / across},
      {"a label width of 0", 0, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetOutputFormLabelWidth(c.labelWidth);
    PrintLabels(table_, true, false, reinterpret_cast<const unsigned char*>(""));
    EXPECT_EQ(ProcessOKValue(), 1);
    std::vector<double> xs, ys;
    std::vector<std::string> order;
    for (const test::PrintedWord& w : Words()) {
      order.push_back(w.text);
      if (std::find(xs.begin(), xs.end(), w.x) == xs.end()) xs.push_back(w.x);
      if (std::find(ys.begin(), ys.end(), w.y) == ys.end()) ys.push_back(w.y);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Ann", "Bob", "Cy", "Dee"}));
    EXPECT_EQ(xs.size(), c.columns);
    EXPECT_EQ(ys.size(), c.rows);
    EXPECT_EQ(PdfPages(), 1);
  }
}

// What prints nothing: the job ends (or never starts), OK is 0.
TEST_F(PrintLabelsTest, NothingPrintsAndOKIsZero) {
  ASSERT_NO_FATAL_FAILURE(SelectPeople({"Ann"}));
  const std::vector<UInt8> good = SettingsFile("Good.lbl");
  struct Case {
    const char* what;
    std::vector<UInt8> name;
    bool documentGiven;
    bool noOutputForm;
    bool emptySelection;
  } cases[] = {
      {"no output form", {0}, false, true, false},
      {"an empty selection", good, true, false, true},
      {"the name :::", test::PascalBytes(":::"), true, false, false},
      {"a file that is not there", LabelFileName("None.lbl"), true, false, false},
      {"an empty document name", {0}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(pdf_.c_str());
    language::TableOutputForm(*GetTableState(table_))->formId = c.noOutputForm ? 0 : 1;
    if (c.emptySelection) {
      const SInt32 none = 0;
      ASSERT_EQ(SelectionFromList(table_, &none, 0), noErr);
    }
    ProcessOKValue() = 1;
    PrintLabels(table_, true, c.documentGiven, c.name.data());
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_FALSE(PdfExists()) << "nothing printed";
    language::TableOutputForm(*GetTableState(table_))->formId = 1;
    if (c.emptySelection) {
      ASSERT_NO_FATAL_FAILURE(SelectPeople({"Ann"}));
    }
  }
}

// An empty document name asks for the label file: the chosen one prints.
TEST_F(PrintLabelsTest, AnEmptyDocumentNameAsksForTheFile) {
  ASSERT_NO_FATAL_FAILURE(SelectPeople({"Ann"}));
  const std::vector<UInt8> good = SettingsFile("Good.lbl");
  platform::test::ScriptedResponder script;
  script.Expect(
      platform::QuestionKind::kFileDialog, "CreateDocumentDialog",
      platform::Answer{noErr, 0,
                       std::string(reinterpret_cast<const char*>(good.data() + 1), good[0])});
  PrintLabels(table_, true, true, reinterpret_cast<const unsigned char*>(""));
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(PdfPages(), 1);
}

// A settings file whose page setup replaces the job's record takes the
// PDF destination with it: the document cannot be written, and the run
// says so (message 45, OK 0) instead of leaving OK 1.
TEST_F(PrintLabelsTest, ADocumentThatCannotBeWrittenLeavesOKZero) {
  ASSERT_NO_FATAL_FAILURE(SelectPeople({"Ann"}));
  static int shown = 0;
  shown = 0;
  shell::ErrorReports().errorDialogsOn = 1;
  shell::CurrentErrorReportingServices().runErrorDialog = [](const shell::ErrorDialogRequest&) {
    ++shown;
    return shell::ErrorDialogAnswer{};
  };
  PrintLabels(table_, true, true, SettingsFile("Setup.lbl", true).data());
  shell::CurrentErrorReportingServices().runErrorDialog = nullptr;
  shell::ErrorReports().errorDialogsOn = 0;
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(shown, 1);
}

// Memory running out while the label document is made: nothing prints and
// the run says so (OK 0, LastFileError -108) rather than leaving OK 1.
TEST_F(PrintLabelsTest, ALabelDocumentThatCannotBeMadeLeavesOKZero) {
  ASSERT_NO_FATAL_FAILURE(SelectPeople({"Ann"}));
  const std::vector<UInt8> good = SettingsFile("Good.lbl");
  DisposeLabelDocument();
  platform::sim::FailAllocationAfter(1);
  PrintLabels(table_, true, true, good.data());
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(LastFileError(), memFullErr);
  EXPECT_FALSE(PdfExists());
}

// A record of the selection that cannot be loaded is skipped; the others
// print, and the run is not failed for it.
TEST_F(PrintLabelsTest, ARecordThatCannotBeLoadedIsSkipped) {
  ASSERT_NO_FATAL_FAILURE(SelectPeople({"Ann", "Bob"}));
  const TableState* state = GetTableState(table_);
  const SInt32 numbers[] = {GetSelectedRecordNumber(0, table_), 99999,
                            GetSelectedRecordNumber(1, table_)};
  ASSERT_EQ(SelectionFromList(table_, numbers, 3), noErr);
  ASSERT_EQ(state->selectionCount, 3);
  SetOutputFormLabelWidth(0);
  PrintLabels(table_, true, false, reinterpret_cast<const unsigned char*>(""));
  EXPECT_EQ(ProcessOKValue(), 1);
  std::vector<std::string> printed;
  for (const test::PrintedWord& w : Words()) printed.push_back(w.text);
  EXPECT_EQ(printed, (std::vector<std::string>{"Ann", "Bob"}));
}

// A print error stops the labels and is reported once (runtime message 45),
// however many labels were still to come: OK 0, the printer released.
TEST_F(PrintLabelsTest, APrintErrorIsReportedOnceAndEndsTheRun) {
  ASSERT_NO_FATAL_FAILURE(SelectPeople({"Ann", "Bob", "Cy", "Dee", "Eve", "Flo"}));
  static std::vector<std::string> shown;
  shown.clear();
  shell::ErrorReports().errorDialogsOn = 1;
  shell::CurrentErrorReportingServices().runErrorDialog = [](const shell::ErrorDialogRequest& r) {
    shown.push_back(r.lines[0] + " / " + r.lines[2]);
    return shell::ErrorDialogAnswer{};
  };
  // The destination's folder does not exist: the document cannot be written.
  ASSERT_TRUE(test::PrintJobIntoPdf(folder_ + "/missing/labels.pdf"));
  PrintLabels(table_, true, false, reinterpret_cast<const unsigned char*>(""));
  shell::CurrentErrorReportingServices().runErrorDialog = nullptr;
  shell::ErrorReports().errorDialogsOn = 0;
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(shown.size(), 1u) << (shown.empty() ? "" : shown[0]);
}

}  // namespace labels_test
}  // namespace reports
