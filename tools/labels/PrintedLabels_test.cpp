// Document labels from label files of the writer, printed by the label
// run into a PDF read back with poppler: the sheet's slots, copies, the
// label method and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "framework/system/PrintedPagesForTests.h"
#include "language/core/VariableAccess.h"
#include "platform/Files.h"
#include "reports/printing/ui/PrintLabels.h"
#include "reports/printing/ui/PrintLabelsTestSupport.h"
#include "tools/labels/LabelFileWriter.h"

namespace tools::labels {
namespace {

using reports::PrintLabels;
using reports::test::PrintedWord;

class PrintedLabelsTest : public reports::test::PrintLabelsFixture {
 protected:
  // A sheet of labels 250 x 100 points from the paper's top-left corner.
  static LabelFileLayout Sheet(SInt16 rows, SInt16 columns) {
    LabelFileLayout layout;
    layout.rows = rows;
    layout.columns = columns;
    layout.labelWidth = 250;
    layout.labelHeight = 100;
    layout.topMargin = layout.bottomMargin = layout.leftMargin = layout.rightMargin = 0;
    return layout;
  }
  // A field block showing the name.
  static LabelFileElement NameBlock(SInt16 table) {
    LabelFileElement e;
    e.kind = 7;
    e.bounds = Rect{10, 10, 30, 200};
    e.references = {{table, reports::test::kLabelNameField}};
    // No background: the words stay readable.
    std::fill(std::begin(e.fillPattern), std::end(e.fillPattern), UInt8(0));
    return e;
  }
  // Saves a label file into the test's folder; its length-prefixed colon path.
  std::vector<UInt8> SaveLabels(const std::string& name, const std::vector<UInt8>& bytes) {
    const std::vector<UInt8> path = LabelFileName(name);
    const std::string colon(reinterpret_cast<const char*>(path.data() + 1), path[0]);
    EXPECT_EQ(SaveLabelFile(colon, bytes), noErr);
    return path;
  }
};

// The writer's files are typed as label files.
TEST_F(PrintedLabelsTest, SavedLabelFilesAreTyped) {
  const std::vector<UInt8> path = SaveLabels("Typed.lbl", WriteLabelIffFile(Sheet(7, 2), {}));
  FSRef ref{};
  ASSERT_EQ(FSMakeRefFromColonPath(
                std::string_view(reinterpret_cast<const char*>(path.data() + 1), path[0]), &ref),
            noErr);
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(ref, &info), noErr);
  if (info.fileType == 0) GTEST_SKIP() << "the file system keeps no user attributes";
  EXPECT_EQ(info.fileType, kLabelFileType);
  // Saved again, the file is replaced, not appended to.
  const std::vector<UInt8> bytes = WriteLabelIffFile(Sheet(3, 3), {});
  SaveLabels("Typed.lbl", bytes);
  ASSERT_EQ(FSGetCatalogInfo(ref, &info), noErr);
  EXPECT_EQ(info.dataLogicalSize, SInt64(bytes.size()));
}

// Document labels: each name lands in its slot of the sheet, from the
// first label on, in the fill order; a sheet's slots past the first
// label's are the next sheet's.
TEST_F(PrintedLabelsTest, DocumentLabelsFillTheSheetFromTheFirstLabel) {
  struct Case {
    const char* what;
    bool columnsFirst;
    // Column and row of each name, Ann to Eve, counted from the leftmost
    // column and the topmost row that hold a name.
    std::vector<std::string> slots;
  } cases[] = {
      // Label 4 of 7 x 2 is column 2 of row 2: Ann there, Bob below at the left.
      {"along the rows", false, {"21", "12", "22", "13", "23"}},
      // Down the columns it is column 1 of row 4; Eve starts column 2 at row 1.
      {"down the columns", true, {"14", "15", "16", "17", "21"}},
  };
  ASSERT_NO_FATAL_FAILURE(SelectPeople({"Ann", "Bob", "Cy", "Dee", "Eve"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LabelFileLayout layout = Sheet(7, 2);
    layout.firstLabel = 4;
    layout.columnsFirst = c.columnsFirst;
    const std::vector<UInt8> name =
        SaveLabels("Sheet.lbl", WriteLabelIffFile(layout, {NameBlock(table_)}));
    PrintLabels(table_, true, true, name.data());
    EXPECT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(LastFileError(), noErr);
    const std::vector<PrintedWord> words = Words();
    ASSERT_EQ(words.size(), 5u);
    double left = words[0].x, top = words[0].y;
    for (const PrintedWord& w : words) {
      left = std::min(left, w.x);
      top = std::min(top, w.y);
      EXPECT_EQ(w.page, 1);
    }
    std::map<std::string, std::string> at;
    for (const PrintedWord& w : words)
      at[w.text] = std::to_string(std::lround((w.x - left) / 250.0) + 1) +
                   std::to_string(std::lround((w.y - top) / 100.0) + 1);
    std::vector<std::string> got;
    for (const char* n : {"Ann", "Bob", "Cy", "Dee", "Eve"}) got.push_back(at[n]);
    EXPECT_EQ(got, c.slots);
  }
}

// 3 records, 2 copies, 2 columns, 1 row: each record's two copies fill a
// sheet; the last full sheet ends the document inside the loop, and the end
// does not end it again (three pages, OK 1) in both fill orders.
TEST_F(PrintedLabelsTest, CopiesFillSheetsAndTheLastFullSheetEndsTheDocument) {
  ASSERT_NO_FATAL_FAILURE(SelectPeople({"Ann", "Bob", "Cy"}));
  for (const bool columnsFirst : {false, true}) {
    SCOPED_TRACE(columnsFirst ? "down the columns" : "along the rows");
    LabelFileLayout layout = Sheet(1, 2);
    layout.copies = 2;
    layout.columnsFirst = columnsFirst;
    const std::vector<UInt8> name =
        SaveLabels("Copies.lbl", WriteLabelIffFile(layout, {NameBlock(table_)}));
    PrintLabels(table_, true, true, name.data());
    EXPECT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(PdfPages(), 3);
    std::vector<std::string> pages;
    for (const PrintedWord& w : Words()) pages.push_back(std::to_string(w.page) + w.text);
    EXPECT_EQ(pages, (std::vector<std::string>{"1Ann", "1Ann", "2Bob", "2Bob", "3Cy", "3Cy"}));
  }
}

// The label method: once per record, or once per copy with methodPerLabel,
// and not per copy when the labels print a form.
TEST_F(PrintedLabelsTest, LabelMethodRunsPerRecordOrPerCopy) {
  ASSERT_NO_FATAL_FAILURE(SelectPeople({"Ann", "Bob", "Cy"}));
  struct Case {
    const char* what;
    bool perLabel;
    SInt16 labelForm;
    size_t calls;
  } cases[] = {
      {"per record", false, -1, 3},
      {"per copy", true, -1, 6},
      {"per record with a form", false, 1, 3},
      {"not per copy with a form", true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MethodCalls().clear();
    LabelFileLayout layout = Sheet(7, 2);
    layout.copies = 2;
    layout.methodPerLabel = c.perLabel;
    layout.labelForm = c.labelForm;
    layout.labelMethod = "Before label";
    const std::vector<UInt8> name =
        SaveLabels("Method.lbl", WriteLabelIffFile(layout, {NameBlock(table_)}));
    PrintLabels(table_, true, true, name.data());
    EXPECT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(MethodCalls().size(), c.calls);
    if (!MethodCalls().empty()) {
      EXPECT_EQ(MethodCalls()[0], "Before label");
    }
  }
}

// An element sticking out of its label turns clipping on: nothing is drawn
// past the label's edge, while a rectangle inside prints whole.
TEST_F(PrintedLabelsTest, AnElementStickingOutIsClippedToItsLabel) {
  ASSERT_NO_FATAL_FAILURE(SelectPeople({"Ann"}));
  LabelFileElement box;
  box.kind = 2;  // a black rectangle running 50 points past the label's right
  box.bounds = Rect{20, 200, 60, 300};
  const std::vector<UInt8> name = SaveLabels("Clip.lbl", WriteLabelIffFile(Sheet(7, 2), {box}));
  PrintLabels(table_, true, true, name.data());
  ASSERT_EQ(ProcessOKValue(), 1);
  platform::RGBImage page;
  ASSERT_NO_FATAL_FAILURE(::framework::test::ReadPdfPage(pdf_, &page));
  // Find the rectangle's top-left on the page, then look across its row.
  int left = -1, top = -1;
  for (int y = 0; y < page.height && top < 0; ++y)
    for (int x = 0; x < page.width; ++x)
      if (::framework::test::IsDarkOnPage(page, x, y)) {
        left = x;
        top = y;
        break;
      }
  ASSERT_GE(left, 0) << "the rectangle printed";
  const int y = top + 20;
  EXPECT_TRUE(::framework::test::IsDarkOnPage(page, left + 45, y)) << "inside the label";
  EXPECT_FALSE(::framework::test::IsDarkOnPage(page, left + 60, y)) << "past the label's edge";
}

}  // namespace
}  // namespace tools::labels
