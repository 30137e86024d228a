#include <gtest/gtest.h>

#include <vector>

#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TableState.h"
#include "engine/index/sort/SortCriteria.h"
#include "language/core/TokenizedCode.h"
#include "platform/Memory.h"
#include "reports/quickreport/QRDataRefs.h"

namespace quickreport {
namespace {

using namespace recordtest;

// A report's sort columns become the levels of the sorted table's list of
// sort criteria in the running process, as a sort command's would.
class QRSortCriteriaTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    table_ = AddTable(EveryTypeTable(0));
    other_ = AddTable(EveryTypeTable(0));
    ClearSortCriteria(table_);
  }
  void TearDown() override {
    ClearSortCriteria(table_);
    RecordStoreTest::TearDown();
  }
  std::vector<SortLevel>& Levels() { return GetTableState(table_)->sortLevels; }
  static Handle Formula() {
    Handle line = language::NewTokenizedLine();
    language::CodeToken tok;
    language::MakeRealConstantToken(&tok, 2.0);
    EXPECT_EQ(language::AppendToken(line, tok), noErr);
    return line;
  }

  SInt16 table_ = 0;
  SInt16 other_ = 0;
};

TEST_F(QRSortCriteriaTest, FieldColumnsSortOnTheirFieldWhenTheTypeSorts) {
  struct Case {
    SInt16 table, field, subfield;
    bool ascending;
    bool grows;
    SInt16 levelTable;
  } cases[] = {
      {1, kAlpha, 0, true, true, 0},  {1, kReal, 0, false, true, 0},
      {2, kDate, 0, true, true, 2},  // a related table's field keeps its table
      {1, kText, 0, true, false, 0},  {1, kPicture, 0, true, false, 0},
      {1, kLines, 0, true, false, 0}, {1, kLines, kLineCount, true, false, 0},
      {3, kAlpha, 0, true, false, 0}, {1, 40, 0, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.table) + "/" + std::to_string(c.field) + "/" +
                 std::to_string(c.subfield));
    ClearSortCriteria(table_);
    CQR_Data_Field_Ref ref(c.table, c.field, c.subfield);
    EXPECT_EQ(ref.AppendSortCriterion(table_, c.ascending), c.grows);
    ASSERT_EQ(Levels().size(), c.grows ? 1u : 0u);
    if (c.grows) {
      EXPECT_EQ(Levels()[0].table, c.levelTable);
      EXPECT_EQ(Levels()[0].field, c.field);
      EXPECT_EQ(Levels()[0].descending, c.ascending ? 0 : 1);
    }
  }
  EXPECT_FALSE(CQR_Data_Var_Ref().AppendSortCriterion(table_, true));
  EXPECT_TRUE(Levels().empty());
}

// A formula column sorts on a copy of its code, which the list owns; a text
// formula sorts too, a picture one does not.
TEST_F(QRSortCriteriaTest, FormulaColumnsSortOnACopyOfTheirCode) {
  const SInt32 before = platform::sim::LiveHandleCount();
  {
    CQR_Data_Formula_Ref formula(Formula());
    formula.valueType = 1;
    EXPECT_TRUE(formula.AppendSortCriterion(table_, false));
    formula.valueType = 2;
    EXPECT_TRUE(formula.AppendSortCriterion(table_, true));
    formula.valueType = 10;
    EXPECT_FALSE(formula.AppendSortCriterion(table_, true));
    ASSERT_EQ(Levels().size(), 2u);
    EXPECT_NE(Levels()[0].formula, formula.code);
    EXPECT_EQ(Levels()[0].ownsFormula, 1);
    EXPECT_EQ(Levels()[0].descending, 1);
    EXPECT_EQ(Levels()[1].descending, 0);
  }
  // The formula's own code went with it; the copies go with the list.
  EXPECT_EQ(platform::sim::LiveHandleCount(), before + 2);
  ClearSortCriteria(table_);
  EXPECT_EQ(platform::sim::LiveHandleCount(), before);
  CQR_Data_Formula_Ref empty;
  EXPECT_FALSE(empty.AppendSortCriterion(table_, true));
}

}  // namespace
}  // namespace quickreport
