#include <gtest/gtest.h>

#include <cstring>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFileTestSupport.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/ResetForTests.h"

namespace {

// The opening replays the journal a crash left before it reads the header.
class DataFileRecoveryTest : public DataFileTest {
 protected:
  void SetUp() override {
    current_ = this;
    DataFileTest::SetUp();
    engine_structure::ResetForTests();
    OpeningHooks().alert = [](SInt16 list, std::vector<SInt16> items, const std::string&) {
      current_->alerts_.push_back({list, items.empty() ? SInt16(0) : items.back()});
    };
    ASSERT_EQ(SetCachePoolLimits(1 << 18), noErr);
  }
  void TearDown() override {
    engine_structure::ResetForTests();
    EXPECT_EQ(SetCachePoolLimits(0), noErr);
    DataFileTest::TearDown();
  }
  OSErr Open() {
    bool rebuild = false;
    SInt16 index = 0;
    return OpenDataFile(Ref("Base.Q7D"), false, &rebuild, &index);
  }
  // A new file, opened as the server does, with one committed change that
  // only the journal holds; then the process "dies" (forks closed, nothing
  // written). Answers the changed block's address.
  SInt32 CrashAfterACommittedChange(bool duringCheckpoint) {
    EXPECT_EQ(FormatOne(), noErr);
    EXPECT_EQ(CloseDataSegments(), noErr);
    EXPECT_EQ(Open(), noErr);
    EXPECT_TRUE(CacheJournalIsOpen());
    Handle h = NewCacheHandle(128, kCacheKindRecord);
    std::memset(*h, 0, 128);
    SetCacheHandleAddress(h, AllocateDataFileSpace(128));
    std::memcpy(*h, "committed", 9);
    NoteCacheChange(h, 0, 128);
    EXPECT_EQ(WaitForDurableCommit(CommitEngineStep()), noErr);
    if (duringCheckpoint) {
      EXPECT_EQ(SetDataFileState(5, 0), noErr);
    }
    const SInt32 address = GetCacheHandleAddress(h);
    ReleaseCacheHandle(h);
    DiscardDataFileCache();
    for (DataSegmentDescriptor& d : engine_data::DataFileForTests().segments)
      if (d.openFile) {
        IgnoreError(FSCloseFork(d.openFile), "a simulated crash: nothing is written at close");
        d.openFile = 0;
      }
    engine_data::DataFileForTests().open = false;
    EXPECT_EQ(CloseDataSegments(), noErr);
    return address;
  }

  std::vector<std::pair<SInt16, SInt16>> alerts_;
  // The test running, for the hooks (plain functions).
  static inline DataFileRecoveryTest* current_ = nullptr;
};

TEST_F(DataFileRecoveryTest, OpeningBringsBackCommittedChanges) {
  struct Case {
    const char* name;
    bool duringCheckpoint;
    bool removeJournal;
    OSErr expected;
  } cases[] = {
      {"crash between checkpoints", false, false, noErr},
      {"crash inside a checkpoint", true, false, noErr},
      {"cut cache write without a journal", true, true, kOpenCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts_.clear();
    const SInt32 address = CrashAfterACommittedChange(c.duringCheckpoint);
    if (c.removeJournal) {
      ASSERT_EQ(FSDeleteObject(Ref("Base.Q7W")), noErr);
    }
    ASSERT_EQ(Open(), c.expected);
    if (c.expected != noErr) {
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_EQ(alerts_[0], std::make_pair(SInt16(171), SInt16(5)));
      continue;
    }
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(DataFile().header[4], 0);
    char bytes[9] = {};
    ASSERT_EQ(ReadDataAt(address, bytes, 9), noErr);
    EXPECT_EQ(std::string(bytes, 9), "committed");
    EXPECT_TRUE(CacheJournalIsOpen());
    EXPECT_EQ(CloseDataSegments(), noErr);
    EXPECT_FALSE(CacheJournalIsOpen());  // the journal closes with the segments
  }
}

}  // namespace
