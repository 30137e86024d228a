// Saving records one after another must not touch the heap for each record
// once the first ones have set up what the path keeps (its image buffers,
// the journal's buffers, the dirty-block list, the captured structures):
// heap traffic for every record is what made inserts slow. The program's operator new is
// replaced here by one that counts while a test asks it to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"

namespace {
bool gCountingNew = false;
long gNewCalls = 0;

void* CountedNew(std::size_t size) {
  if (gCountingNew) ++gNewCalls;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return CountedNew(size); }
void* operator new[](std::size_t size) { return CountedNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (gCountingNew) ++gNewCalls;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (gCountingNew) ++gNewCalls;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

class SaveAllocationsTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    YieldHooks().processNumber = [] { return SInt16(1); };
    table_ = AddTable(recordtest::SixFieldTable(0));
  }
  void TearDown() override {
    gCountingNew = false;
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
  }

  // Saves n new records with ids from `first` (the alpha and longint
  // fields: a text value is the caller's handle, copied by the buffer).
  void SaveRecords(SInt32 first, int n) {
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    for (SInt32 id = first; id < first + n; ++id) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      RecordBuffer& b = *GetTableState(table_)->record;
      FieldValue v;
      v.longValue = id;
      ASSERT_EQ(SetRecordFieldValue(s, b, 2, v), noErr);
      v.alpha[0] = 4;
      std::memcpy(v.alpha + 1, &id, 4);
      ASSERT_EQ(SetRecordFieldValue(s, b, 1, v), noErr);
      ASSERT_EQ(SaveNewRecord(table_), noErr);
    }
  }
  // What a batch of inserts ends with: its commits durable, then the
  // checkpoint that empties the dirty blocks.
  static void DurableAndCheckpointed() {
    ASSERT_EQ(WaitForDurableCommit(RunningProcessLastCommit()), noErr);
    ASSERT_EQ(FlushCache(), noErr);
  }

  SInt16 table_ = 0;
};

TEST_F(SaveAllocationsTest, SavesAfterAWarmUpAllocateNothing) {
  ASSERT_EQ(OpenCacheJournal(Ref("Base.Q7D")), noErr);
  // Two rounds as the counted one will run: the second meets everything a
  // checkpoint left behind (emptied lists keep their room).
  for (int round = 0; round < 2; ++round) {
    SaveRecords(1000 * round, 1000);
    DurableAndCheckpointed();
  }
  // A sanitizer build keeps no spare record buffers (so that a buffer used
  // after its disposal is caught): there each new record's buffer is made
  // afresh, and what that costs is allowed for.
  gNewCalls = 0;
  gCountingNew = true;
  DisposeRecordBuffer(NewRecordBuffer(*OpenTableStructures().Structure(table_), true));
  gCountingNew = false;
  const long perBuffer = gNewCalls;
  gNewCalls = 0;
  gCountingNew = true;
  SaveRecords(2000, 1000);
  gCountingNew = false;
  // What is left comes with growth, not with each save: a structure the
  // file's growth brings (an allocation page) joining the pending writes,
  // the lock table doubling. A handful per thousand saves.
  EXPECT_LE(gNewCalls - 1000 * perBuffer, 10) << "heap allocations over 1,000 saves";
  DurableAndCheckpointed();

  // And what was saved is there.
  for (SInt32 record : {0, 1999, 2999}) {
    ASSERT_EQ(GotoRecord(record, table_), noErr);
    FieldValue v;
    ASSERT_EQ(GetRecordFieldValue(*OpenTableStructures().Structure(table_),
                                  *GetTableState(table_)->record, 2, &v),
              noErr);
    EXPECT_EQ(v.longValue, record);
  }
  UnloadCurrentRecord(table_);
  ASSERT_EQ(CloseCacheJournal(true), noErr);
}

}  // namespace
