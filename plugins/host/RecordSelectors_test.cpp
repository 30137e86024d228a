#include "plugins/host/RecordSelectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/StructureHelpers.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/RecordDeletion.h"
#include "platform/Extended80.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/RecordSelectorsTestSupport.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessTable.h"

namespace plugins {
namespace {

using namespace recordtest;
using test::HostRecordFixture;

constexpr SInt32 kNone = kNoCurrentRecord;

// The table's state as the moves leave it: position, current record and
// the two selection tests.
struct Where {
  SInt32 position;
  SInt32 record;
  SInt32 before;
  SInt32 end;
};

class RecordSelectorsTest : public HostRecordFixture {
 protected:
  Where Now() {
    const TableState& s = People();
    HostParamBlock before, end;
    before.tableNumber = end.tableNumber = people_;
    EXPECT_EQ(Call(15, before), 0);
    EXPECT_EQ(Call(16, end), 0);
    return {s.position, s.loaded ? s.currentRecord : kNone, before.longs[0], end.longs[0]};
  }
  SInt16 Move(SInt32 selector, SInt32 position = 0) {
    HostParamBlock b;
    b.tableNumber = people_;
    b.position = position;
    return Call(selector, b);
  }
};

TEST_F(RecordSelectorsTest, MovesThroughSelectionsOfNoneOneAndThreeRecords) {
  struct Case {
    SInt32 selected;  // the first n of the five records
    std::vector<SInt32> moves;
    Where where;
  };
  const Case cases[] = {
      // An empty selection: first unloads and both tests answer 1.
      {0, {8}, {0, kNone, 1, 1}},
      {1, {8}, {0, 0, 0, 0}},
      {3, {8, 3, 3}, {2, 2, 0, 0}},
      // Next at the last: the position is the count, nothing current; again: no change.
      {3, {8, 3, 3, 3}, {3, kNone, 0, 1}},
      {3, {8, 3, 3, 3, 3}, {3, kNone, 0, 1}},
      {1, {8, 3}, {1, kNone, 0, 1}},
      // Previous at 0 goes before the selection, and next stays there.
      {3, {8, 4}, {kBeforeSelection, kNone, 1, 0}},
      {3, {8, 4, 4}, {kBeforeSelection, kNone, 1, 0}},
      {3, {8, 4, 3}, {kBeforeSelection, kNone, 1, 0}},
      {3, {8, 3, 3, 3, 4}, {2, 2, 0, 0}},
      {0, {4}, {kBeforeSelection, kNone, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selected << " selected, " << c.moves.size() << " moves");
    Select(c.selected);
    for (SInt32 m : c.moves) EXPECT_EQ(Move(m), 0);
    const Where w = Now();
    EXPECT_EQ(w.position, c.where.position);
    EXPECT_EQ(w.record, c.where.record);
    EXPECT_EQ(w.before, c.where.before);
    EXPECT_EQ(w.end, c.where.end);
    HostParamBlock b;
    b.tableNumber = people_;
    EXPECT_EQ(Call(51, b), 0);
    EXPECT_EQ(b.longs[0], c.where.position);
    EXPECT_EQ(Call(73, b), 0);
    EXPECT_EQ(SInt32(b.position), People().currentRecord);
  }
}

TEST_F(RecordSelectorsTest, PositionsAndRecordNumbersOutsideAnswer4002) {
  Select(3);
  ASSERT_EQ(Move(5, 1), 0);
  EXPECT_EQ(Now().record, 1);
  // The count itself is past the selection: the record stays.
  EXPECT_EQ(Move(5, 3), 4002);
  EXPECT_EQ(Now().record, 1);
  EXPECT_EQ(Move(5, -1), 4002);
  EXPECT_EQ(People().position, 1);

  // A number with no record slot keeps the selection; its first record is current.
  EXPECT_EQ(Move(96, 99), 4002);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{0, 1, 2}));
  EXPECT_EQ(Now().record, 0);
  // A deleted record cannot load either.
  ASSERT_TRUE(language::DeleteRecord(people_, 4, false, false));
  EXPECT_EQ(Move(96, 4), 0);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{0, 1, 2}));
  EXPECT_EQ(Now().record, 0);
  // A good number becomes the selection alone.
  EXPECT_EQ(Move(96, 3), 0);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{3}));
  EXPECT_EQ(Now().record, 3);
  EXPECT_EQ(People().position, 0);
}

TEST_F(RecordSelectorsTest, TableOutsideTheStructureAnswers4001AndChangesNothing) {
  Select(3);
  ASSERT_EQ(Move(8), 0);
  const SInt32 changes = People().changeCounter;
  for (SInt16 table : {SInt16(0), SInt16(-1), SInt16(people_ + 1)}) {
    for (SInt32 s : {1,  2,  3,  4,  5,  6,  7,  8,  13, 14, 15, 16, 28, 29, 40, 41,
                     42, 43, 44, 51, 73, 74, 75, 76, 96, 17, 18, 26, 27, 36, 559}) {
      SCOPED_TRACE(testing::Message() << "selector " << s << " table " << table);
      HostParamBlock b;
      b.tableNumber = table;
      b.longs[0] = 77;
      EXPECT_EQ(Call(s, b), 4001);
      EXPECT_EQ(b.longs[0], 77);
    }
  }
  EXPECT_EQ(People().changeCounter, changes);
  EXPECT_EQ(Now().record, 0);
  EXPECT_EQ(Selected().size(), 3u);

  HostParamBlock test;
  for (SInt16 table : {SInt16(-1), SInt16(people_)}) {
    test.tableNumber = table;
    EXPECT_EQ(Call(146, test), 0) << table;
  }
  for (SInt16 table : {SInt16(0), SInt16(-2), SInt16(people_ + 1)}) {
    test.tableNumber = table;
    EXPECT_EQ(Call(146, test), 4001) << table;
  }
}

TEST_F(RecordSelectorsTest, InsideAGuardedSectionProcessOneIsAnsweredAtOnce) {
  Select(3);
  SInt16 guard = 1;
  HostEntryHooks().guardedSection = &guard;
  shell::SetCurrentProcessNumber(1);
  for (SInt32 s : {8, 6, 146, 17, 26}) {
    HostParamBlock b;
    b.tableNumber = s == 146 ? SInt16(0) : people_;
    b.fieldNumber = kLongint;
    b.longs[0] = 77;
    EXPECT_EQ(Call(s, b), s == 17 ? 4004 : 0) << s;
    EXPECT_EQ(b.longs[0], 77) << s;
  }
  EXPECT_EQ(People().currentRecord, kNone);
  // Another process runs them.
  shell::SetCurrentProcessNumber(2);
  EXPECT_EQ(Move(8), 0);
  EXPECT_EQ(People().currentRecord, 0);
  HostEntryHooks().guardedSection = nullptr;
  EXPECT_EQ(guard, 1);
}

TEST_F(RecordSelectorsTest, NewAndSave) {
  Select(2);
  const SInt32 changes = People().changeCounter;
  // Save without a record still counts a change.
  EXPECT_EQ(Move(2), 0);
  EXPECT_EQ(People().changeCounter, changes + 1);

  EXPECT_EQ(Move(1), 0);
  EXPECT_EQ(People().currentRecord, kNewCurrentRecord);
  SetLongint(99);
  EXPECT_EQ(Move(2), 0);
  EXPECT_EQ(People().currentRecord, 5);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{5}));
  EXPECT_EQ(People().position, 0);
  EXPECT_EQ(CurrentLongint(people_, kLongint), 99);
}

TEST_F(RecordSelectorsTest, DeletingTheSelectionEmptiesItAndTheLockedSet) {
  Select(3);
  ASSERT_EQ(SetLockedSet(people_, {4}), 0);
  ASSERT_EQ(Move(8), 0);
  EXPECT_EQ(Move(7), 0);
  EXPECT_EQ(SelectionCount(people_), 0);
  EXPECT_EQ(People().position, 0);
  static const UInt8 kLocked[] = "\x09LockedSet";
  EXPECT_EQ(CountRecordsInSet(kLocked), 0);
  language::SelectAllRecords(people_);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{3, 4}));
}

TEST_F(RecordSelectorsTest, LockAndReadOnlyStates) {
  Select(3);
  HostParamBlock b;
  b.tableNumber = people_;
  b.longs[0] = 1;
  EXPECT_EQ(Call(41, b), 0);
  EXPECT_EQ(People().readOnlyTable, 1);
  b.longs[0] = 2;
  EXPECT_EQ(Call(41, b), 0);
  EXPECT_EQ(People().readOnlyTable, 0);
  ASSERT_EQ(Move(8), 0);
  EXPECT_EQ(Call(40, b), 0);
  EXPECT_EQ(b.longs[0], 0);
  // 42 loads the record at the position again.
  SetLongint(1234);
  EXPECT_EQ(Move(42), 0);
  EXPECT_EQ(CurrentLongint(people_, kLongint), 0);
  // With the position at the count nothing is loaded.
  ASSERT_EQ(Move(3), 0);
  ASSERT_EQ(Move(3), 0);
  ASSERT_EQ(Move(3), 0);
  EXPECT_EQ(Move(42), 0);
  EXPECT_EQ(People().loaded, 0);
}

TEST_F(RecordSelectorsTest, NamedSets) {
  static const UInt8 kSet[] = "\x04Pick";
  Select(3);
  ASSERT_EQ(Move(5, 2), 0);
  HostParamBlock b;
  b.tableNumber = people_;
  std::memcpy(b.text, kSet, sizeof kSet);
  EXPECT_EQ(Call(28, b), 0);
  Select(5);
  ASSERT_EQ(Move(8), 0);
  // The set's stored position comes back with its records.
  EXPECT_EQ(Call(29, b), 0);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{0, 1, 2}));
  EXPECT_EQ(People().position, 2);
  EXPECT_EQ(People().currentRecord, 2);

  // 74 adds only a stored current record.
  EXPECT_EQ(Move(96, 4), 0);
  EXPECT_EQ(Call(74, b), 0);
  EXPECT_EQ(CountRecordsInSet(kSet), 4);
  ASSERT_EQ(Move(1), 0);
  EXPECT_EQ(Call(74, b), 0);
  UnloadCurrentRecord(people_);
  EXPECT_EQ(Call(74, b), 0);
  EXPECT_EQ(CountRecordsInSet(kSet), 4);

  EXPECT_EQ(Call(76, b), 0);
  EXPECT_EQ(FindNamedSet(kSet), nullptr);
  // Using a missing set changes nothing and reports nothing.
  EXPECT_EQ(Call(29, b), 0);
  EXPECT_EQ(Call(75, b), 0);
  EXPECT_EQ(CountRecordsInSet(kSet), 0);
  EXPECT_NE(FindNamedSet(kSet), nullptr);
  EXPECT_EQ(Call(29, b), 0);
  EXPECT_EQ(SelectionCount(people_), 0);
  EXPECT_EQ(People().loaded, 0);
}

TEST_F(RecordSelectorsTest, SortsByTheBlocksLines) {
  Select(5);
  HostParamBlock b;
  b.tableNumber = people_;
  b.lineCount = 1;
  SetLineWord(b.lines[0], 2, kLongint);
  b.lines[0].bytes[6] = 5;  // descending
  EXPECT_EQ(Call(13, b), 0);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{4, 3, 2, 1, 0}));
  // Any other direction code sorts ascending; a table word of 0 is the block's.
  b.lines[0].bytes[6] = 1;
  SetLineWord(b.lines[0], 4, 0);
  EXPECT_EQ(Call(13, b), 0);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{0, 1, 2, 3, 4}));
  // No lines: the levels are emptied and the sort runs with none.
  b.lineCount = 0;
  EXPECT_EQ(Call(13, b), 0);
  EXPECT_TRUE(People().sortLevels.empty());
  // A negative count never reaches the sort.
  b.lineCount = 1;
  b.lines[0].bytes[6] = 5;
  ASSERT_EQ(Call(13, b), 0);
  ASSERT_EQ(People().sortLevels.size(), 1u);
  b.lineCount = -1;
  EXPECT_EQ(Call(13, b), -2);
  EXPECT_EQ(People().sortLevels.size(), 1u);
}

TEST_F(RecordSelectorsTest, QueriesByTheBlocksLinesInEveryValueType) {
  // Record n: longint 10n, integer n, real n + 0.5, boolean n odd, date 1.1.(2000 + n),
  // time 60n, 8-byte integer (n << 32) + n, name "P<n>".
  struct Case {
    SInt16 field;
    UInt8 op;
    std::vector<UInt8> value;
    std::vector<SInt32> found;
  };
  auto word = [](SInt16 v) { return Bytes(&v, sizeof v); };
  auto longWord = [](SInt32 v) { return Bytes(&v, sizeof v); };
  auto real = [](double v) { return Bytes(&v, sizeof v); };
  auto date = [](SInt16 d, SInt16 m, SInt16 y) {
    SInt16 v[3] = {d, m, y};
    return Bytes(v, sizeof v);
  };
  auto wide = [](SInt32 high, SInt32 low) {
    SInt32 v[2] = {high, low};
    return Bytes(v, sizeof v);
  };
  const Case cases[] = {
      {kLongint, 4, longWord(30), {3, 4}}, {kInteger, 5, word(2), {0, 1}},
      {kReal, 3, real(3.0), {3, 4}},       {kBoolean, 1, {1}, {1, 3}},
      {kDate, 1, date(1, 1, 2002), {2}},   {kTime, 6, longWord(60), {0, 1}},
      {kWide, 1, wide(4, 4), {4}},         {kAlpha, 1, {2, 'P', '3'}, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << c.field);
    Select(5);
    HostParamBlock b;
    b.tableNumber = people_;
    b.lineCount = 1;
    SetLineWord(b.lines[0], 2, c.field);
    b.lines[0].bytes[0] = 1;
    b.lines[0].bytes[6] = c.op;
    std::memcpy(b.lines[0].bytes + 8, c.value.data(), c.value.size());
    EXPECT_EQ(Call(14, b), 0);
    EXPECT_EQ(Selected(), c.found);
  }
  // Two lines joined by "or".
  Select(5);
  HostParamBlock b;
  b.tableNumber = people_;
  b.lineCount = 2;
  for (int n = 0; n < 2; ++n) {
    SetLineWord(b.lines[n], 2, kLongint);
    b.lines[n].bytes[0] = n == 0 ? 1 : 2;
    b.lines[n].bytes[6] = 1;
    const SInt32 v = n == 0 ? 0 : 40;
    std::memcpy(b.lines[n].bytes + 8, &v, sizeof v);
  }
  EXPECT_EQ(Call(14, b), 0);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{0, 4}));
}

TEST_F(RecordSelectorsTest, AnAlphaCriterionTakesOnlyWhatItsLineHolds) {
  Select(5);
  HostParamBlock b;
  b.tableNumber = people_;
  // The last line of the block, its length byte claiming 200 characters:
  // the line holds 41 ("P2" and wildcards); the bytes after it are not the
  // value's.
  b.lineCount = kHostMaxLines;
  for (int n = 0; n < kHostMaxLines; ++n) {
    HostLine& line = b.lines[n];
    SetLineWord(line, 2, kAlpha);
    line.bytes[0] = 1;
    line.bytes[6] = 1;
    line.bytes[8] = 200;
    line.bytes[9] = 'P';
    line.bytes[10] = '2';
    std::memset(line.bytes + 11, '@', kHostLineSize - 11);
  }
  b.reserved5 = 0x78787878;  // "xxxx" right after the last line
  EXPECT_EQ(Call(14, b), 0);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{2}));
}

}  // namespace
}  // namespace plugins
