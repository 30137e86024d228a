/*
 * Runs subrecord command lines through the interpreter and checks what they leave in the engine. A
 * test fills Lines of a new [Every] record with engine calls, runs command text, then reads back
 * three separate things: the chain of subrecords, the subselection and the current subrecord. Qty
 * identifies a subrecord in most expectations, and 0 stands both for none and for one just
 * created, so the cases give their own lines other quantities.
 */
#include "language/commands/SubrecordCommands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/structure/TableStructureList.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/LanguageCommands.h"
#include "language/commands/RecordCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ErrorReporting.h"

namespace language::commands {
namespace {

using recordtest::kLineCount;
using recordtest::kLineName;
using recordtest::kLines;

// The test class already derives from the language fixture, so the engine's fixture is held as a
// member instead. A gtest fixture cannot be instantiated while TestBody is pure; the empty body
// allows it, and Start and Stop let the owner run its set-up and tear-down.
class SubrecordEngineTables : public SelectionTest {
 public:
  void TestBody() override {}
  void Start() { SetUp(); }
  void Stop() { TearDown(); }
};

// A new [Every] record is current; its Lines hold the subrecords the case
// gives (Item, Qty), all selected, none current.
class SubrecordCommandsTest : public language::test::ProcessLanguageFixture {
 protected:
  struct Line {
    const char* item;
    SInt32 qty;
  };
  // The engine starts before the language fixture, and the table is appended once both are up. A
  // failed ASSERT here returns at once, leaving the later steps undone.
  void SetUp() override {
    engine_.Start();
    ProcessLanguageFixture::SetUp();
    // The environment must name the resource file, or every test of this fixture fails here.
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
    every_ = AppendTestTable(recordtest::EveryTypeTable(0), "Every");
    test::StartPackCommands();
  }
  // Command and record state is reset before the engine stops; the language fixture goes last.
  void TearDown() override {
    commands::ResetForTests();
    platform::CloseAllResFiles();
    engine_records::ResetForTests();
    engine_.Stop();
    ProcessLanguageFixture::TearDown();
  }

  // Resetting the subtable states first keeps the subselection and current subrecord of an earlier
  // case out of this one, since several tests call this repeatedly. A failed ASSERT leaves only
  // this helper, not the calling test.
  void NewRecordWith(const std::vector<Line>& lines) {
    ResetSubtableStates(every_);
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, every_), noErr);
    for (const Line& l : lines) {
      RecordBuffer* sub = AddSubrecord(Record(), kLines);
      ASSERT_NE(sub, nullptr);
      FieldValue item;
      // Alpha values carry their length in byte 0, so "B" is stored as 1, 'B'. The length must fit
      // in that byte.
      item.alpha[0] = UInt8(std::strlen(l.item));
      std::memcpy(item.alpha + 1, l.item, item.alpha[0]);
      FieldValue qty;
      qty.longValue = l.qty;
      ASSERT_EQ(SetRecordFieldValue(Lines(), *sub, kLineName, item), noErr);
      ASSERT_EQ(SetRecordFieldValue(Lines(), *sub, kLineCount, qty), noErr);
    }
  }
  RecordBuffer& Record() { return *GetTableState(every_)->record; }
  const TableStructure& Lines() {
    return *OpenTableStructures().Structure(every_)->Subtable(kLines);
  }
  // A null subrecord answers 0, which lets CurrentQty be compared without a separate check for
  // none.
  SInt32 QtyOf(const RecordBuffer* sub) {
    if (sub == nullptr) return 0;
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(Lines(), *sub, kLineCount, &v), noErr);
    return v.longValue;
  }
  // Subtables are numbered from 1, and the vector can still be shorter than kLines; growing it
  // first makes the index valid. The result refers into that vector, so the tests copy the values
  // they want to compare before running another command.
  const SubtableState& State() {
    TableState& state = *GetTableState(every_);
    if (state.subtables.size() < size_t(kLines)) state.subtables.resize(size_t(kLines));
    return state.subtables[kLines - 1];
  }
  // The Qty of the current subrecord, 0 for none.
  SInt32 CurrentQty() { return QtyOf(State().current); }
  std::vector<SInt32> Quantities(const std::vector<RecordBuffer*>& subrecords) {
    std::vector<SInt32> out;
    for (const RecordBuffer* r : subrecords) out.push_back(QtyOf(r));
    return out;
  }
  std::vector<SInt32> SelectedQuantities() { return Quantities(GetSubselection(Record(), kLines)); }
  // Follows the links from the field's first subrecord, so the answer does not depend on what is
  // selected or how it is sorted.
  std::vector<SInt32> ChainQuantities() {
    RecordBuffer* first = nullptr;
    EXPECT_EQ(GetSubrecordList(Record(), kLines, &first), noErr);
    std::vector<RecordBuffer*> chain;
    for (RecordBuffer* r = first; r != nullptr; r = r->NextSubrecord()) chain.push_back(r);
    return Quantities(chain);
  }
  SInt16 Run(const std::string& text) { return test::RunPackLine(text, &frame_); }
  // Goes through the process variable b, overwriting it on each call.
  bool AtAnEnd(const char* command) {
    EXPECT_EQ(Run(std::string("b:=") + command + "([Every]Lines)"), 0);
    return Get("b").boolean != 0;
  }

  SubrecordEngineTables engine_;
  SInt16 every_ = 0;
};

// The steps form one continuous walk, each starting where the one before ended. Once NEXT has run
// past 3, PREVIOUS does not come back to it: only FIRST or LAST makes a subrecord current again.
TEST_F(SubrecordCommandsTest, WalkingTheSubselectionStopsAtBothEnds) {
  NewRecordWith({{"B", 1}, {"A", 2}, {"B", 3}});
  const struct Step {
    const char* command;
    SInt32 current;  // Qty of the current subrecord, 0 none
  } steps[] = {
      {"NEXT SUBRECORD", 0},  // nothing current: nothing moves
      {"FIRST SUBRECORD", 1},    {"NEXT SUBRECORD", 2},     {"NEXT SUBRECORD", 3},
      {"NEXT SUBRECORD", 0},     {"NEXT SUBRECORD", 0},     {"PREVIOUS SUBRECORD", 0},
      {"LAST SUBRECORD", 3},     {"PREVIOUS SUBRECORD", 2}, {"PREVIOUS SUBRECORD", 1},
      {"PREVIOUS SUBRECORD", 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    ASSERT_EQ(Run(std::string(s.command) + "([Every]Lines)"), 0);
    EXPECT_EQ(CurrentQty(), s.current);
    // Both end tests ask only whether a subrecord is current, so they agree at either end and do
    // not tell which one was passed.
    EXPECT_EQ(AtAnEnd("END OF SUBSELECTION"), s.current == 0);
    EXPECT_EQ(AtAnEnd("BEFORE SUBSELECTION"), s.current == 0);
  }
  EXPECT_EQ(Run("FIRST SUBRECORD([Every]Name)"), kErrNotSubtableField);
}

// An insertion sort explains the orders. For B1, A2, B3 ascending: 2 goes before 1, then 3 passes
// 2 but not the equal 1, as alpha must be strictly greater, giving 2, 3, 1. Descending, 3 does
// pass the equal 1, giving 1, 3, 2. A refused level leaves 1, 2 as it was.
TEST_F(SubrecordCommandsTest, SortingPlacesEachSubrecordAfterThoseItComesAfter) {
  const struct Case {
    const char* what;
    std::vector<Line> lines;
    const char* levels;
    SInt16 error;
    std::vector<SInt32> order;  // Qty of the subselection after the sort
  } cases[] = {
      {"equal alpha values end in reverse order of arrival",
       {{"B", 1}, {"A", 2}, {"B", 3}},
       "[Every]Lines'Item;>",
       0,
       {2, 3, 1}},
      {"no direction is ascending",
       {{"B", 1}, {"A", 2}, {"B", 3}},
       "[Every]Lines'Item",
       0,
       {2, 3, 1}},
      {"descending keeps equal alpha values in order",
       {{"B", 1}, {"A", 2}, {"B", 3}},
       "[Every]Lines'Item;<",
       0,
       {1, 3, 2}},
      {"equal longints keep their order",
       {{"c", 5}, {"a", 5}, {"b", 4}},
       "[Every]Lines'Qty",
       0,
       {4, 5, 5}},
      {"a second level decides between equal first values",
       {{"B", 3}, {"A", 9}, {"B", 1}},
       "[Every]Lines'Item;>;[Every]Lines'Qty;>",
       0,
       {9, 1, 3}},
      {"a field outside the subtable",
       {{"B", 1}, {"A", 2}},
       "[Every]Name",
       kErrSubfieldOfAnotherSubtable,
       {1, 2}},
      {"a field of a deeper subtable",
       {{"B", 1}, {"A", 2}},
       "[Every]Lines'Sub'Remark",
       kErrSubfieldOfAnotherSubtable,
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewRecordWith(c.lines);
    // Starting from the last subrecord shows that the sort moves the current one to the new head:
    // in the first case from 3 to 2.
    ASSERT_EQ(Run("LAST SUBRECORD([Every]Lines)"), 0);
    EXPECT_EQ(Run(std::string("ORDER SUBRECORDS BY([Every]Lines;") + c.levels + ")"), c.error);
    EXPECT_EQ(SelectedQuantities(), c.order);
    if (c.error == 0) {
      EXPECT_EQ(CurrentQty(), c.order.front());
    }
  }
  // The chain itself keeps the order of creation.
  NewRecordWith({{"B", 1}, {"A", 2}});
  // Sorting puts 2 (A) ahead of 1 (B) in the subselection only; the chain still reads 1, 2.
  ASSERT_EQ(Run("ORDER SUBRECORDS BY([Every]Lines;[Every]Lines'Item)"), 0);
  EXPECT_EQ(ChainQuantities(), (std::vector<SInt32>{1, 2}));
}

TEST_F(SubrecordCommandsTest, CreatingDeletingAndSelectingAll) {
  // On an empty field the new subrecord is the field's value, the
  // subselection's head and current.
  NewRecordWith({});
  ASSERT_EQ(Run("CREATE SUBRECORD([Every]Lines)"), 0);
  RecordBuffer* first = nullptr;
  ASSERT_EQ(GetSubrecordList(Record(), kLines, &first), noErr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(State().current, first);
  EXPECT_EQ(GetSubselection(Record(), kLines), std::vector<RecordBuffer*>{first});
  EXPECT_TRUE(IsFieldChanged(Record(), kLines));

  // A sorted subselection: a new subrecord joins its end.
  NewRecordWith({{"B", 1}, {"A", 2}});
  ASSERT_EQ(Run("ORDER SUBRECORDS BY([Every]Lines;[Every]Lines'Item)"), 0);
  // Copied before the command, because the checks below want each counter raised by exactly one.
  const SInt32 changes = State().changes;
  const SInt32 selectionChanges = State().selectionChanges;
  ASSERT_EQ(Run("CREATE SUBRECORD([Every]Lines)"), 0);
  // The 0 is the new subrecord, whose Qty nobody has set. It stands last although its empty Item
  // was not sorted in.
  EXPECT_EQ(SelectedQuantities(), (std::vector<SInt32>{2, 1, 0}));
  EXPECT_EQ(ChainQuantities(), (std::vector<SInt32>{1, 2, 0}));
  EXPECT_EQ(State().changes, changes + 1);
  EXPECT_EQ(State().selectionChanges, selectionChanges + 1);

  // Deleting the current one empties the subselection; all brings the
  // rest back, the first current.
  ASSERT_EQ(Run("FIRST SUBRECORD([Every]Lines)"), 0);
  // The current subrecord is the sorted head, Qty 2, so the chain keeps 1 and 0.
  ASSERT_EQ(Run("DELETE SUBRECORD([Every]Lines)"), 0);
  EXPECT_EQ(ChainQuantities(), (std::vector<SInt32>{1, 0}));
  EXPECT_TRUE(SelectedQuantities().empty());
  ASSERT_EQ(Run("ALL SUBRECORDS([Every]Lines)"), 0);
  // The order is that of the chain again, not that of the earlier sort.
  EXPECT_EQ(SelectedQuantities(), (std::vector<SInt32>{1, 0}));
  EXPECT_EQ(CurrentQty(), 1);

  // Without a current subrecord delete does nothing.
  ASSERT_EQ(Run("LAST SUBRECORD([Every]Lines)"), 0);
  // Stepping past the last subrecord is how the test gets to a state with none current.
  ASSERT_EQ(Run("NEXT SUBRECORD([Every]Lines)"), 0);
  ASSERT_EQ(Run("DELETE SUBRECORD([Every]Lines)"), 0);
  EXPECT_EQ(ChainQuantities(), (std::vector<SInt32>{1, 0}));
}

// A subrecord that cannot be made reports the memory error and leaves the
// chain, the subselection and the current subrecord as they were.
TEST_F(SubrecordCommandsTest, ASubrecordThatCannotBeMadeChangesNothing) {
  NewRecordWith({{"B", 1}, {"A", 2}});
  // Gives the failing command a current subrecord that it could wrongly replace.
  ASSERT_EQ(Run("FIRST SUBRECORD([Every]Lines)"), 0);
  const RecordBuffer* current = State().current;
  const SInt32 changes = State().changes;
  shell::LanguageErrorCode() = 0;
  // Tokenized before the failure is armed, so that the allocations of tokenizing do not use up the
  // count and the failure falls while the line runs.
  Handle line = language::test::TokenizePackLine("CREATE SUBRECORD([Every]Lines)", nullptr);
  platform::sim::FailAllocationAfter(1);
  const SInt16 error = test::RunPackCode(line, &frame_);
  // The hooks are reset before the checks, which run engine calls of their own.
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(error, memFullErr);
  EXPECT_EQ(LastFileError(), memFullErr);
  EXPECT_EQ(ChainQuantities(), (std::vector<SInt32>{1, 2}));
  EXPECT_EQ(SelectedQuantities(), (std::vector<SInt32>{1, 2}));
  EXPECT_EQ(State().current, current);
  EXPECT_EQ(State().changes, changes);
}

// Every case starts with only Qty 3 selected. The last one still finds 1 and 2, which shows that a
// query searches the whole chain. A bare Qty selects nothing although all three are nonzero,
// because only a true boolean counts. In the POSITION case the inner semicolon and parenthesis lie
// at depth 1 and do not end the formula.
TEST_F(SubrecordCommandsTest, FormulasSelectAndRunOverTheSubselection) {
  const struct Case {
    const char* what;
    const char* line;
    std::vector<SInt32> selected;
  } cases[] = {
      {"a query keeps the subrecords it is true for",
       "QUERY SUBRECORDS([Every]Lines;[Every]Lines'Qty>1)",
       {2, 3}},
      {"true for none", "QUERY SUBRECORDS([Every]Lines;[Every]Lines'Qty>100)", {}},
      {"a number is not true", "QUERY SUBRECORDS([Every]Lines;[Every]Lines'Qty)", {}},
      // The formula runs to the closing parenthesis at its own depth.
      {"a call inside the formula",
       "QUERY SUBRECORDS([Every]Lines;POSITION(\"A\";[Every]Lines'Item)=1)",
       {2}},
      {"a query looks at every subrecord, selected or not",
       "QUERY SUBRECORDS([Every]Lines;[Every]Lines'Qty<3)",
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewRecordWith({{"B", 1}, {"A", 2}, {"B", 3}});
    ASSERT_EQ(Run("QUERY SUBRECORDS([Every]Lines;[Every]Lines'Qty>2)"), 0);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(SelectedQuantities(), c.selected);
    // A query makes the head of its result current, or nothing when the result is empty.
    EXPECT_EQ(CurrentQty(), c.selected.empty() ? 0 : c.selected.front());
    EXPECT_EQ(AtAnEnd("END OF SUBSELECTION"), c.selected.empty());
  }
  ASSERT_EQ(Run("ALL SUBRECORDS([Every]Lines)"), 0);
  EXPECT_EQ(SelectedQuantities(), (std::vector<SInt32>{1, 2, 3}));

  // Applying runs the statement for the subselection only, then makes its
  // head current.
  ASSERT_EQ(Run("QUERY SUBRECORDS([Every]Lines;[Every]Lines'Item=\"B\")"), 0);
  // Only the B subrecords are selected, so 1 and 3 become 10 and 30 while the A subrecord keeps 2.
  ASSERT_EQ(Run("APPLY TO SUBSELECTION([Every]Lines;[Every]Lines'Qty:=[Every]Lines'Qty*10)"), 0);
  EXPECT_EQ(ChainQuantities(), (std::vector<SInt32>{10, 2, 30}));
  EXPECT_EQ(CurrentQty(), 10);
}

}  // namespace
}  // namespace language::commands
