#include "language/commands/AggregateCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/index/aggregate/AggregateSelection.h"
#include "engine/index/aggregate/ReportAccumulators.h"
#include "engine/index/sort/KeyTableTestSupport.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/KeyTableCommandTestSupport.h"
#include "language/commands/LanguageCommands.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodFrame.h"
#include "language/core/ResetForTests.h"
#include "language/core/VQ7Variables.h"
#include "platform/ProcessGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::TableParam;
using language::test::VariableParam;
using namespace keytest;

// Which of the engine's two ways answered, and whether triggers were off
// while it ran.
struct EngineCallLog {
  int viaIndex = 0;
  int selection = 0;
  bool triggersOn = false;
};
// A global, because AggregateEngineCalls holds plain function pointers, which cannot carry a
// counter of their own.
EngineCallLog gAggregateLog;

// Forwards to the engine after counting, so the commands still get a real result and the expected
// values stay meaningful.
OSErr CountingViaIndex(SInt16 index, SInt16 kind, UInt8 type, SInt16 table, SInt32 leaveOut,
                       double start, double* result) {
  ++gAggregateLog.viaIndex;
  // The state is sampled before the engine runs, so the command itself must have suspended the
  // triggers by then.
  gAggregateLog.triggersOn |= !TableTriggersSuspended();
  return AggregateViaIndex(index, kind, type, table, leaveOut, start, result);
}
OSErr CountingSelection(SInt16 kind, SInt16 table, SInt16 field, SInt32 leaveOut, double start,
                        double* result) {
  ++gAggregateLog.selection;
  gAggregateLog.triggersOn |= !TableTriggersSuspended();
  return AggregateSelection(kind, table, field, leaveOut, start, result);
}

// The aggregate tests count the engine's two ways.
class AggregateCommandsTest : public test::KeyTableCommandTest {
 protected:
  // The log outlives a test, so it is cleared here; counts from an earlier test would otherwise be
  // added to this one's.
  void SetUp() override {
    KeyTableCommandTest::SetUp();
    AggregateEngine().viaIndex = &CountingViaIndex;
    AggregateEngine().selection = &CountingSelection;
    gAggregateLog = {};
  }
  // The accumulators, break count and report table are globals that the printing test fills. They
  // are emptied before the base class takes its own state down.
  void TearDown() override {
    CurrentReportAccumulators() = ReportAccumulators{};
    gBreakRecordCount = 0;
    gReportTable = 0;
    KeyTableCommandTest::TearDown();
  }

  // The reference over the selection, from the record layer's values.
  double Expected(SInt16 command, SInt16 field, const std::vector<SInt32>& selection) {
    // The seeds lie far outside the test values, so the first record replaces both extremes.
    double sum = 0, hi = -1e200, lo = 1e200;
    for (SInt32 r : selection) {
      const FieldValue v = ValueOf(r, field);
      // Fields other than kPrice and kSmall are read as longValue, which serves both the longint
      // kCount and the time kAt.
      const double x = field == kPrice ? v.real : field == kSmall ? v.word : v.longValue;
      sum += x;
      hi = std::max(hi, x);
      lo = std::min(lo, x);
    }
    // ValueOf leaves its record loaded. A loaded record takes part with the value it holds, so it
    // is unloaded before the command under test runs.
    UnloadCurrentRecord(table_);
    // An empty selection reads 0 for all four commands: the average must not divide by zero and
    // the extremes must not show their seeds.
    if (selection.empty()) return 0;
    switch (command) {
      case 1: return sum;
      case 2: return sum / double(selection.size());
      case 3: return hi;
      default: return lo;
    }
  }
};

// More than 1% of the table's records selected walks the field's index, up
// to 1% reads the records; both answer alike, and neither runs a trigger.
TEST_F(AggregateCommandsTest, TheSelectionsShareOfTheTableChoosesTheIndexWalk) {
  IndexField(kCount);
  // With 1000 records the border lies at 10: 11 selected are 1.1% and walk the index, while 10 are
  // exactly 1% and still read the records.
  const std::vector<SInt32> records = Fill(1000);
  struct Case {
    const char* what;
    SInt16 field;
    size_t selected;
    int viaIndex, selection;
  } cases[] = {
      {"11 of 1000 on an indexed field", kCount, 11, 1, 0},
      {"10 of 1000 on an indexed field", kCount, 10, 0, 1},
      {"all on an indexed field", kCount, 1000, 1, 0},
      {"all on a field without index", kSmall, 1000, 0, 1},
      {"none", kCount, 0, 0, 1},
  };
  for (const Case& c : cases) {
    std::vector<SInt32> selection(records.begin(), records.begin() + long(c.selected));
    SelectAll(selection);
    for (SInt16 command = 1; command <= 4; ++command) {
      SCOPED_TRACE(testing::Message() << c.what << ", command " << command);
      const double expected = Expected(command, c.field, selection);
      // Cleared for each call, so the counts compared below are those of a single command: one way
      // has run once and the other not at all.
      gAggregateLog = {};
      ASSERT_EQ(Call(command, TableParam(table_, c.field)), 0);
      EXPECT_DOUBLE_EQ(Real(), expected);
      EXPECT_EQ(gAggregateLog.viaIndex, c.viaIndex);
      EXPECT_EQ(gAggregateLog.selection, c.selection);
      EXPECT_FALSE(gAggregateLog.triggersOn);
    }
  }
  // The suspension must end with the command; left on, it would silence triggers for whatever runs
  // next.
  EXPECT_FALSE(TableTriggersSuspended());
}

// The loaded record takes part with the value it holds, saved or not.
TEST_F(AggregateCommandsTest, TheLoadedRecordCountsWithItsEditedValue) {
  IndexField(kCount);
  const std::vector<SInt32> records = Fill(20);
  // Only kCount has an index, and all 20 records are selected, so the two passes take the two
  // different ways with the same expectations.
  for (SInt16 field : {kCount, kSmall}) {
    SCOPED_TRACE(field == kCount ? "by the index" : "by the records");
    gAggregateLog = {};
    SelectAll(records);
    const double before = Expected(1, field, records);
    FieldValue edited = ValueOf(records[4], field);
    const double old = field == kCount ? edited.longValue : edited.word;
    // Both members are raised because the field's type decides which one counts: longValue for
    // kCount, word for kSmall.
    edited.longValue += 1000;
    edited.word = SInt16(edited.word + 1000);
    // Changes only the loaded buffer; nothing is saved, so the stored record and the index still
    // hold the old value.
    ASSERT_EQ(SetRecordFieldValue(S(), *GetTableState(table_)->record, field, edited), noErr);
    ASSERT_EQ(Call(1, TableParam(table_, field)), 0);
    EXPECT_DOUBLE_EQ(Real(), before + 1000);
    // The raised value must become the maximum, which a walk reading only the index's stored keys
    // would miss.
    ASSERT_EQ(Call(3, TableParam(table_, field)), 0);
    EXPECT_DOUBLE_EQ(Real(), old + 1000);
    // The sum and the maximum are two calls since the log was cleared, hence 2 for the indexed
    // field.
    EXPECT_EQ(gAggregateLog.viaIndex, field == kCount ? 2 : 0);
    // Keeps the edited record from staying loaded into the next field's pass.
    UnloadCurrentRecord(table_);
  }
}

// The kind of result: a time field's sum into an undefined or time slot is
// a time; into a real slot a real; a non-numeric field leaves the slot.
TEST_F(AggregateCommandsTest, TheResultTakesTheFieldsKindOrLeavesTheSlot) {
  const std::vector<SInt32> records = Fill(30);
  SelectAll(records);
  const double sum = Expected(1, kAt, records);
  struct Case {
    const char* what;
    SInt16 field;
    LangValue slot;
    UInt8 type;
  } cases[] = {
      {"time into undefined", kAt, LangValue{}, kTimeType},
      {"time into a time", kAt, MakeLongint(5, kTimeType), kTimeType},
      {"time into a real", kAt, MakeReal(5), kRealType},
      {"longint into undefined", kCount, LangValue{}, kRealType},
      {"alpha field", kName, MakeReal(7), kRealType},
      {"date field", kDay, MakeReal(7), kRealType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The slot goes in with a type of its own, since the result's type depends on the field and on
    // what the slot already holds.
    ASSERT_EQ(Call(1, TableParam(table_, c.field), c.slot), 0);
    EXPECT_EQ(result_.type, c.type);
    if (c.field == kAt && c.type == kTimeType) {
      EXPECT_EQ(result_.longint, SInt32(sum));
    }
    if (c.field == kAt && c.type == kRealType) {
      EXPECT_DOUBLE_EQ(result_.real, sum);
    }
    // The 7 placed in the slot must survive. The command returns no error for these fields, so the
    // untouched slot is the only sign of the refusal.
    if (c.field == kName || c.field == kDay) {
      EXPECT_EQ(result_.real, 7);
    }
  }
  // Of the six cases, the three time cases and the longint one reach the engine; the alpha and the
  // date field are turned away before it.
  EXPECT_EQ(gAggregateLog.viaIndex + gAggregateLog.selection, 4);
}

// While printing, fields and variables read the break's accumulators; the
// variance of a variable is Q - S²/n, of a field the sample variance.
TEST_F(AggregateCommandsTest, WhilePrintingTheBreakValuesAnswer) {
  process_.printing = 1;
  gReportTable = table_;
  gBreakRecordCount = 3;
  AccumulatedValue field;
  field.table = table_;
  field.field = kCount;
  // The numbers a break over the values 1, 2 and 3 would leave: 1 + 2 + 3 = 6 and 1 + 4 + 9 = 14.
  field.sum = 6, field.sumOfSquares = 14, field.minimum = 1, field.maximum = 3, field.count = 3;
  AccumulatedValue variable = field;
  // A kept variable is told from a kept field by table and field 0 and by its name.
  variable.table = variable.field = 0;
  variable.variable = "vx";
  CurrentReportAccumulators().accumulatedValues = {field, variable};
  // The variable's own value, 3, equals none of the results expected for it, so a pass shows that
  // the kept values answered.
  language::test::PutVariable("vx", MakeReal(3));
  // Both variances start from 14 - 6²/3 = 2. The variable's stays 2, with deviation √2, while the
  // field's is divided by 3 - 1 and gives 1, with deviation 1.
  struct Case {
    const char* what;
    SInt16 command;
    CommandParam param;
    SInt16 error;
    double expected;
  } cases[] = {
      {"sum of a field", 1, TableParam(table_, kCount), 0, 6},
      {"average of a field of the report's table", 2, TableParam(0, kCount), 0, 2},
      {"maximum of a field", 3, TableParam(table_, kCount), 0, 3},
      {"minimum of a field", 4, TableParam(table_, kCount), 0, 1},
      {"sum of a variable", 1, VariableParam("vx"), 0, 6},
      {"average of a variable", 2, VariableParam("vx"), 0, 2},
      {"an unkept field reads 0", 1, TableParam(table_, kSmall), 0, 0},
      {"sum of squares of a field", 28, TableParam(table_, kCount), 0, 14},
      {"variance of a field", 27, TableParam(table_, kCount), 0, 1},
      {"deviation of a field", 26, TableParam(table_, kCount), 0, 1},
      {"sum of squares of a variable", 28, VariableParam("vx"), 0, 14},
      {"variance of a variable", 27, VariableParam("vx"), 0, 2},
      {"deviation of a variable", 26, VariableParam("vx"), 0, std::sqrt(2.0)},
      {"no field", 1, TableParam(table_, 99), 28, -1},
      {"no field, statistics", 27, TableParam(table_, 99), 28, -1},
      {"alpha field", 1, TableParam(table_, kName), 2, -1},
      {"time field, statistics", 27, TableParam(table_, kAt), 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The -1 in the slot separates the outcomes: an error must leave it there, while a field the
    // report does not keep must overwrite it with 0.
    ASSERT_EQ(Call(c.command, c.param, MakeReal(-1)), c.error);
    EXPECT_DOUBLE_EQ(Real(), c.expected);
  }
  // The accumulated value still says count 3, so the 0 below shows that a field's average goes by
  // the break's record count.
  gBreakRecordCount = 0;
  ASSERT_EQ(Call(2, TableParam(table_, kCount)), 0);
  EXPECT_EQ(Real(), 0) << "an average over no records";
  EXPECT_EQ(gAggregateLog.viaIndex + gAggregateLog.selection, 0);
}

// A table whose subtable holds a number, an alpha and a time per subrecord.
class SubrecordAggregateTest : public AggregateCommandsTest {
 protected:
  // kLines is the field's number in the parent; the other three number the fields of the subtable,
  // in the order SetUp adds them.
  enum : SInt16 { kLines = 1, kAmount = 1, kLabel = 2, kWhen = 3 };
  void SetUp() override {
    AggregateCommandsTest::SetUp();
    auto parent = std::make_unique<TableStructure>();
    parent->AddField("Lines", kFieldSubtable);
    auto sub = std::make_unique<TableStructure>();
    sub->AddField("Amount", kFieldReal);
    sub->AddField("Label", kFieldAlpha);
    sub->Field(kLabel).SetAlphaLength(10);
    sub->AddField("When", kFieldTime);
    // The parent takes ownership of the subtable's structure, so its fields must be added before
    // this move.
    parent->SetSubtable(kLines, std::move(sub));
    parent_ = AddTable(std::move(parent));
    // Subrecords hang on the current record, so a new one must be loaded before Lines can add any.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, parent_), noErr);
  }
  // Adds one subrecord per amount to the loaded parent record and sets only kAmount; the label and
  // the time keep their initial values.
  void Lines(const std::vector<double>& amounts) {
    RecordBuffer& record = *GetTableState(parent_)->record;
    const TableStructure& sub = *OpenTableStructures().Structure(parent_)->Subtable(kLines);
    for (double a : amounts) {
      RecordBuffer* line = AddSubrecord(record, kLines);
      // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
      ASSERT_NE(line, nullptr);
      FieldValue v;
      v.real = a;
      ASSERT_EQ(SetRecordFieldValue(sub, *line, kAmount, v), noErr);
    }
  }
  // The parameter names the subtable field of the parent, and a path of one step leads from there
  // to the subfield.
  CommandParam Subfield(SInt16 field) {
    CommandParam p = TableParam(parent_, kLines);
    p.field.pathCount = 1;
    p.field.path[0] = field;
    return p;
  }
  SInt16 parent_ = 0;
};

TEST_F(SubrecordAggregateTest, EverySubrecordOfTheCurrentRecordCounts) {
  struct Case {
    const char* what;
    std::vector<double> amounts;
    SInt16 command;
    double expected;  // NaN: not a number
  } cases[] = {
      {"maximum of -5 and -3", {-5, -3}, 3, -3},
      {"minimum of -5 and -3", {-5, -3}, 4, -5},
      {"sum", {1, 2, 3.5}, 1, 6.5},
      {"average", {1, 2, 3}, 2, 2},
      {"maximum over none", {}, 3, -1e50},
      {"minimum over none", {}, 4, 1e50},
      {"average over none", {}, 2, 0},
      {"sum of squares", {1, 2, 3}, 28, 14},
      {"variance", {1, 2, 3}, 27, 1},
      {"deviation", {1, 2, 3}, 26, 1},
      {"variance of one value", {4}, 27, NAN},
      {"deviation of none", {}, 26, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new record for each case, since the subrecords of the previous one would otherwise be
    // counted too.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, parent_), noErr);
    Lines(c.amounts);
    ASSERT_EQ(Call(c.command, Subfield(kAmount)), 0);
    // NaN compares unequal even to itself, so it needs its own check. It arises where the sample
    // variance has too few values: with one value, n - 1 is 0.
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(Real())) << Real();
    else
      EXPECT_DOUBLE_EQ(Real(), c.expected);
  }
  EXPECT_EQ(gAggregateLog.viaIndex + gAggregateLog.selection, 0);
}

TEST_F(SubrecordAggregateTest, ASubfieldOfAnotherTypeRaises3) {
  Lines({1, 2});
  struct Case {
    const char* what;
    SInt16 command;
    SInt16 subfield;
  } cases[] = {
      {"sum of an alpha", 1, kLabel},
      {"variance of an alpha", 27, kLabel},
      {"variance of a time", 27, kWhen},
      {"a subfield out of range", 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The 8 in the slot must survive the error. A subfield number beyond the last raises the same
    // error as one of the wrong type.
    EXPECT_EQ(Call(c.command, Subfield(c.subfield), MakeReal(8)), kErrAggregateSubfieldType);
    EXPECT_EQ(Real(), 8);
  }
  // Times are summed over subrecords like any number.
  EXPECT_EQ(Call(1, Subfield(kWhen)), 0);
  // Lines set no times, so both subrecords add 0; the check is that a time is accepted here
  // although the variance refuses it.
  EXPECT_EQ(Real(), 0);
}

// Method lines reach the routines with the variable as a reference: the
// report's values of that name answer.
using AggregateLinesTest = test::PackCommandFixture;
TEST_F(AggregateLinesTest, MethodLinesReadTheBreakValuesOfAVariable) {
  AccumulatedValue kept;
  kept.variable = "vx";
  // The break over 1, 2 and 3 again; the extremes are left out because no line below asks for
  // them.
  kept.sum = 6, kept.sumOfSquares = 14, kept.count = 3;
  CurrentReportAccumulators().accumulatedValues = {kept};
  gBreakRecordCount = 3;
  Put("vx", MakeReal(3));
  const struct {
    const char* line;
    double expected;
  } cases[] = {{"r:=SUM(vx)", 6},
               {"r:=AVERAGE(vx)", 2},
               {"r:=SUM OF SQUARES(vx)", 14},
               {"r:=VARIANCE(vx)", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_DOUBLE_EQ(Get("r").real, c.expected);
  }
  // This fixture does not share AggregateCommandsTest's TearDown, so the test empties the globals
  // itself.
  CurrentReportAccumulators() = ReportAccumulators{};
  gBreakRecordCount = 0;
}

}  // namespace
}  // namespace language::commands
