// The client's query and its query by an indexed value against the process's
// query destination, in-process over a table of every key type: where the
// found records go, the count the answer carries, and the destination put
// back after a query that was made to fill the selection. The reference
// counts come from the records' values read through the record layer.
#include "server/clients/QueryRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/TableState.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sort/KeyTableTestSupport.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace server {
namespace {

// One 96-byte line comparing the longint field Count with `value`, written
// byte by byte: field, table 0, comparison, type byte 9, the int32, the
// conjunction.
std::vector<UInt8> DestinationLine(UInt8 comparison, SInt32 value, UInt8 conjunction = 1) {
  std::vector<UInt8> line(96, 0);
  platform::WriteBE16(line.data(), UInt16(keytest::kCount));
  line[4] = comparison;
  line[6] = 9;
  platform::WriteBE32(line.data() + 8, UInt32(value));
  line[92] = conjunction;
  return line;
}

class QueryDestinationTest : public KeyTableTest {
 protected:
  void SetUp() override {
    KeyTableTest::SetUp();
    IndexField(keytest::kCount);
    records_ = Fill(120);
    for (const SInt32 r : records_) counts_.push_back(ValueOf(r, keytest::kCount).longValue);
    UnloadCurrentRecord(table_);
    GetEngineProcessGlobals() = EngineProcessGlobals();
  }
  void TearDown() override {
    GetEngineProcessGlobals() = EngineProcessGlobals();
    KeyTableTest::TearDown();
  }

  // The records among `among` whose Count satisfies `keep`.
  template <class Keep>
  std::vector<SInt32> Matching(const std::vector<SInt32>& among, Keep keep) {
    std::vector<SInt32> out;
    for (size_t i = 0; i < records_.size(); ++i)
      if (keep(counts_[i]) && std::find(among.begin(), among.end(), records_[i]) != among.end())
        out.push_back(records_[i]);
    return out;
  }
  std::vector<SInt32> Selected() {
    std::vector<SInt32> out;
    EXPECT_EQ(GetSelectionRecords(table_, &out), noErr);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Runs 35 (or 97) with one line; answers the engine's error and the four
  // int32 of the answer.
  OSErr Query(bool intoSelection, bool inSelection, const std::vector<UInt8>& line,
              std::vector<SInt32>* answer) {
    Handle lines = NewHandle(96);
    Handle extras = NewHandleClear(12);
    std::memcpy(*lines, line.data(), 96);
    UInt8 counts[kQueryCountsBytes] = {};
    const OSErr err = RunClientQuery(table_, intoSelection, inSelection, lines, extras, 1, counts);
    DisposeHandle(lines);
    DisposeHandle(extras);
    answer->clear();
    for (int i = 0; i < 4; ++i) answer->push_back(SInt32(platform::ReadBE32(counts + 4 * i)));
    return err;
  }
  SInt32 ChangeCounter() { return GetTableState(table_)->changeCounter; }

  std::vector<SInt32> records_;
  std::vector<SInt32> counts_;
};

TEST_F(QueryDestinationTest, TheFoundCountFollowsTheDestination) {
  const std::vector<SInt32> some(records_.begin(), records_.begin() + 40);
  const std::vector<SInt32> positive = Matching(records_, [](SInt32 c) { return c > 0; });
  const std::vector<SInt32> positiveOfSome = Matching(some, [](SInt32 c) { return c > 0; });
  ASSERT_FALSE(positive.empty());
  ASSERT_LT(positiveOfSome.size(), positive.size());
  const struct {
    const char* what;
    SInt32 destination;
    bool intoSelection;
    bool inSelection;
    std::vector<SInt32> found;     // what the query finds
    std::vector<SInt32> selected;  // the selection afterwards
  } rows[] = {
      {"into the selection", kQueryIntoSelection, false, false, positive, positive},
      {"into the selection, searching it", kQueryIntoSelection, false, true, positiveOfSome,
       positiveOfSome},
      {"a count leaves the selection", kQueryIntoCount, false, false, positive, some},
      {"a count of the selection", kQueryIntoCount, false, true, positiveOfSome, some},
      {"a count, the table negated", kQueryIntoCount, true, false, positive, positive},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SelectAll(some);
    GetEngineProcessGlobals().queryDestination = row.destination;
    std::vector<SInt32> answer;
    ASSERT_EQ(Query(row.intoSelection, row.inSelection, DestinationLine(3, 0), &answer), noErr);
    EXPECT_EQ(Selected(), row.selected);
    ASSERT_EQ(answer.size(), 4u);
    EXPECT_EQ(answer[0], SInt32(row.found.size())) << "found";
    EXPECT_EQ(answer[1], CountTableRecords(table_)) << "record numbers";
    EXPECT_EQ(answer[2], SInt32(row.selected.size())) << "selected";
    EXPECT_EQ(answer[3], ChangeCounter()) << "change counter";
    EXPECT_EQ(GetEngineProcessGlobals().queryDestination, row.destination) << "put back";
    EXPECT_EQ(GetEngineProcessGlobals().queryFlags, 0) << "the client's flags are cleared";
    EXPECT_EQ(GetTableState(table_)->position, 0);
  }
  // A count of nothing is 0, and the selection stays.
  SelectAll(some);
  GetEngineProcessGlobals().queryDestination = kQueryIntoCount;
  std::vector<SInt32> answer;
  ASSERT_EQ(Query(false, false, DestinationLine(3, 1000), &answer), noErr);
  EXPECT_EQ(answer[0], 0);
  EXPECT_EQ(answer[2], SInt32(some.size()));
}

// A negated table fills the selection whatever the destination, a named set
// included, and the set's name comes back with the destination.
TEST_F(QueryDestinationTest, ANegatedTableKeepsTheNamedDestination) {
  EngineProcessGlobals& globals = GetEngineProcessGlobals();
  globals.queryDestination = kQueryIntoSet;
  std::memcpy(globals.queryDestinationName, "\x04Kept", 5);
  std::vector<SInt32> answer;
  ASSERT_EQ(Query(true, false, DestinationLine(1, 2), &answer), noErr);
  const std::vector<SInt32> twos = Matching(records_, [](SInt32 c) { return c == 2; });
  EXPECT_EQ(Selected(), twos);
  EXPECT_EQ(answer[0], SInt32(twos.size()));
  EXPECT_EQ(globals.queryDestination, kQueryIntoSet);
  EXPECT_EQ(std::memcmp(globals.queryDestinationName, "\x04Kept", 5), 0);
  EXPECT_TRUE(SetMembers("Kept").empty()) << "nothing went to the set";
}

TEST_F(QueryDestinationTest, AnIndexedValueAnswersItsCountOnlyForACountDestination) {
  const std::vector<SInt32> some(records_.begin(), records_.begin() + 10);
  const std::vector<SInt32> minusThree = Matching(records_, [](SInt32 c) { return c == -3; });
  ASSERT_FALSE(minusThree.empty());
  FieldKey key;
  key.type = kFieldLongint;
  key.number = -3;
  const struct {
    const char* what;
    SInt32 destination;
    SInt32 answer;
    std::vector<SInt32> selected;
  } rows[] = {
      {"into the selection", kQueryIntoSelection, -1, minusThree},
      {"a count", kQueryIntoCount, SInt32(minusThree.size()), some},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SelectAll(some);
    GetEngineProcessGlobals().queryDestination = row.destination;
    SInt32 found = 12345;
    ASSERT_EQ(RunIndexedValueQuery(table_, keytest::kCount, key, &found), noErr);
    EXPECT_EQ(found, row.answer);
    EXPECT_EQ(Selected(), row.selected);
    EXPECT_EQ(GetEngineProcessGlobals().queryFlags, 0);
  }
  // A field without an index: -9951, and a count destination left at -1.
  SInt32 found = 0;
  FieldKey text;
  text.type = kFieldAlpha;
  EXPECT_EQ(RunIndexedValueQuery(table_, keytest::kName, text, &found), kErrFieldWithoutIndex);
  EXPECT_EQ(found, -1);
}

}  // namespace
}  // namespace server
