// A stored record is read only inside the space its segment has handed
// out, up to a used end of 2 GB: a record moved to the last blocks below
// 2 GB (the file sparse up to there) either fits under the segment's used
// end or is refused as damaged before anything of it is taken as data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "platform/Memory.h"

using namespace recordtest;

namespace {

SInt16 SegmentEndRunning() { return 1; }

class RecordSegmentEndTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    YieldHooks().processNumber = SegmentEndRunning;
    people_ = AddTable(SixFieldTable(0));
  }
  void TearDown() override {
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
  }

  SInt32 SavePersonWithMemo(SInt32 id, const std::string& memo) {
    const TableStructure& s = *OpenTableStructures().Structure(people_);
    EXPECT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
    TableState* state = GetTableState(people_);
    FieldValue v;
    v.longValue = id;
    EXPECT_EQ(SetRecordFieldValue(s, *state->record, 2, v), noErr);
    Handle text = NewHandle(Size(memo.size()));
    std::memcpy(*text, memo.data(), memo.size());
    v.handle = text;
    EXPECT_EQ(SetRecordFieldValue(s, *state->record, 6, v), noErr);
    DisposeHandle(text);
    EXPECT_EQ(SaveNewRecord(people_), noErr);
    return state->currentRecord;
  }

  SInt16 people_ = 0;
};

TEST_F(RecordSegmentEndTest, ARecordNearTwoGigabytesIsReadOnlyInsideTheUsedEnd) {
  const SInt32 record = SavePersonWithMemo(7, std::string(300, 'm'));
  ASSERT_EQ(FlushCache(), noErr);
  RecordSlot slot;
  ASSERT_EQ(GetRecordSlot(people_, record, &slot), noErr);
  ASSERT_GT(slot.size, 300);
  std::vector<UInt8> stored(size_t(slot.size));
  ASSERT_EQ(ReadDataAt(slot.address, stored.data(), slot.size), noErr);
  const SInt64 kTwoGigabytes = SInt64(1) << 31;
  const SInt64 rounded = (slot.size + 63) & ~SInt64(63);

  struct Case {
    const char* what;
    SInt64 offset;   // where the record's bytes are put
    SInt64 usedEnd;  // segment 1's used end
    bool loads;
  } cases[] = {
      {"ends at the used end of 2 GB", kTwoGigabytes - rounded, kTwoGigabytes, true},
      {"reaches past the used end of 2 GB", kTwoGigabytes - 128, kTwoGigabytes, false},
      {"reaches past a used end below 2 GB", kTwoGigabytes - rounded - 128, kTwoGigabytes - rounded,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SInt32 address = MakeDataAddress(1, c.offset);
    ASSERT_EQ(WriteDataAt(address, stored.data(), slot.size), noErr);
    DataSegmentForUpdate(1)->logicalEnd = c.usedEnd;
    ASSERT_EQ(EnsureRecordAddressPage(record, people_, address, slot.size), noErr);
    CloseTables();
    std::vector<UInt8> image;
    const OSErr err = ReadStoredRecordImage(people_, record, image);
    if (c.loads) {
      EXPECT_EQ(err, noErr);
      EXPECT_EQ(SInt32(image.size()) + kRecordHeaderSize, slot.size);
    } else {
      EXPECT_EQ(err, kErrDamagedRecord);
      EXPECT_TRUE(image.empty());
    }
  }
  // Back where it was, so the file closes sound.
  ASSERT_EQ(EnsureRecordAddressPage(record, people_, slot.address, slot.size), noErr);
}

}  // namespace
