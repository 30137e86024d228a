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
    OpeningHooks().alert = [](SInt16 list, std::vector<SInt16> items, const std::string& text) {
      current_->alerts_.push_back({list, items.empty() ? SInt16(0) : items.back()});
      current_->lastAlertText_ = text;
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
  std::string lastAlertText_;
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

namespace {

// A read-only opening cannot bring the journal's changes into the segments:
// it is refused with the remedy named, and nothing is touched. Once opened
// writable (which recovers), the file opens read-only with the change.
TEST_F(DataFileRecoveryTest, ReadOnlyOpeningIsRefusedWhileTheJournalHoldsChanges) {
  const SInt32 address = CrashAfterACommittedChange(false);
  const std::vector<UInt8> data = FileBytes("Base.Q7D");
  const std::vector<UInt8> journal = FileBytes("Base.Q7W");
  platform::sim::RefuseWriteOpens(true);
  EXPECT_EQ(Open(), kOpenRefused);
  platform::sim::RefuseWriteOpens(false);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].first, 400);
  EXPECT_NE(lastAlertText_.find("write access"), std::string::npos) << lastAlertText_;
  EXPECT_FALSE(DataFile().open);
  EXPECT_EQ(FileBytes("Base.Q7D"), data) << "a refused opening wrote to the data file";
  EXPECT_EQ(FileBytes("Base.Q7W"), journal) << "a refused opening wrote to the journal";

  ASSERT_EQ(Open(), noErr);  // writable: the journal is replayed
  ASSERT_EQ(CloseDataSegments(), noErr);
  alerts_.clear();
  platform::sim::RefuseWriteOpens(true);
  const OSErr readOnly = Open();
  platform::sim::RefuseWriteOpens(false);
  ASSERT_EQ(readOnly, noErr);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_TRUE(DataFile().segments[0].readOnly);
  char bytes[9] = {};
  ASSERT_EQ(ReadDataAt(address, bytes, 9), noErr);
  EXPECT_EQ(std::string(bytes, 9), "committed");
  EXPECT_EQ(CloseDataSegments(), noErr);
}

}  // namespace
