// The engine's formula walks (query, apply, sort) running formulas built as
// tokenized lines through the hooks the server installs.
#include "app/FormulaServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/index/query/QueryByFormula.h"
#include "engine/index/sort/KeyTableTestSupport.h"
#include "engine/index/sort/SortSelection.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/ResetForTests.h"
#include "language/core/Statements.h"
#include "language/core/ValueOperators.h"
#include "platform/ProcessGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

using keytest::kCount;
using keytest::kSmall;
using language::test::LineBuilder;

class FormulaServicesTest : public KeyTableTest {
 protected:
  void SetUp() override {
    KeyTableTest::SetUp();
    process_.mayInteract = 0;  // runtime errors are recorded, never asked about
    platform::gProcessGlobals.processContext = &process_;
    InstallFormulaServices();
    records_ = Fill(30);
  }
  void TearDown() override {
    RemoveFormulaServices();
    shell::LanguageErrorCode() = 0;
    platform::gProcessGlobals.processContext = nullptr;
    language::ResetForTests();
    KeyTableTest::TearDown();
  }
  SInt32 CountOf(SInt32 record) { return ValueOf(record, kCount).longValue; }

  shell::taskuser process_;
  std::vector<SInt32> records_;
};

TEST_F(FormulaServicesTest, QueryKeepsTheRecordsForWhichTheFormulaIsTrue) {
  LineBuilder formula;  // [T]Count > 0
  formula.Field(table_, kCount).Op(kOpGreater).Long(0);
  ASSERT_EQ(QueryByFormula(formula.Get(), nullptr, nullptr, table_), noErr);
  const std::vector<SInt32> selected = Selected(table_);
  std::set<SInt32> expected;
  for (SInt32 r : records_)
    if (CountOf(r) > 0) expected.insert(r);
  UnloadCurrentRecord(table_);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(std::set<SInt32>(selected.begin(), selected.end()), expected);
}

TEST_F(FormulaServicesTest, ApplyRunsAnAssignmentOnEveryRecord) {
  SelectAll(records_);
  LineBuilder formula;  // [T]Small := [T]Count
  formula.Field(table_, kSmall).Assign().Field(table_, kCount);
  ASSERT_EQ(ApplyFormulaToSelection(formula.Get(), table_, false), noErr);
  for (SInt32 r : records_) EXPECT_EQ(ValueOf(r, kSmall).word, CountOf(r)) << r;
  UnloadCurrentRecord(table_);
}

// An error left by code run before (another method of the process) is not
// the formula's: the walk runs and answers no error.
TEST_F(FormulaServicesTest, AnErrorLeftByEarlierCodeIsNotTheFormulas) {
  SelectAll(records_);
  LineBuilder formula;  // [T]Small := [T]Count
  formula.Field(table_, kSmall).Assign().Field(table_, kCount);
  shell::LanguageErrorCode() = 67;
  ASSERT_EQ(ApplyFormulaToSelection(formula.Get(), table_, false), noErr);
  for (SInt32 r : records_) EXPECT_EQ(ValueOf(r, kSmall).word, CountOf(r)) << r;
  UnloadCurrentRecord(table_);
}

// A formula that fails stops the walk with the language's error.
TEST_F(FormulaServicesTest, AFailingFormulaStopsTheWalkWithItsError) {
  SelectAll(records_);
  LineBuilder formula;  // [T]Count := !1/2/2003!
  formula.Field(table_, kCount).Assign().Date(1, 2, 2003);
  EXPECT_EQ(ApplyFormulaToSelection(formula.Get(), table_, false), language::kErrValueNotForField);
}

TEST_F(FormulaServicesTest, SortLevelByFormula) {
  SelectAll(records_);
  LineBuilder formula;  // [T]Count * -1: descending counts
  formula.Field(table_, kCount).Op(kOpMultiply).Long(-1);
  SortLevel level;
  level.formula = formula.Get();
  GetTableState(table_)->sortLevels = {level};
  ASSERT_EQ(SortSelection(table_), noErr);
  const std::vector<SInt32> sorted = Selected(table_);
  ASSERT_EQ(sorted.size(), records_.size());
  std::vector<SInt32> counts;
  for (SInt32 r : sorted) counts.push_back(CountOf(r));
  UnloadCurrentRecord(table_);
  EXPECT_TRUE(std::is_sorted(counts.rbegin(), counts.rend())) << "counts descend";
  EXPECT_NE(counts.front(), counts.back());
}

}  // namespace
}  // namespace app
