// A data file in a scratch folder with a cache pool over it, and cached
// blocks placed in the file, for the journal, flush and recovery tests.
// Header only: it is linked into the test programs alone.
#pragma once

#include <cstring>
#include <vector>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFileTestSupport.h"
#include "engine/data/SegmentAllocation.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/ProcessGlobals.h"
#include "platform/TestTempFolder.h"

class CacheFileTest : public DataFileTest {
 protected:
  static constexpr SInt32 kBlockBytes = 256;

  void SetUp() override {
    DataFileTest::SetUp();
    // These tests sync often; a memory-backed folder keeps them quick where
    // the machine has one (the crash tests model a killed process, not a
    // lost disk cache, so the medium does not matter).
    char shm[] = "/dev/shm/q7cache.XXXXXX";
    if (mkdtemp(shm)) {
      platform::test::RemoveTempFolder(dir_);
      dir_ = shm;
    }
    platform::SetClock(&clock_);
    gClock = &clock_;
    // Waits advance the virtual clock instead of sleeping.
    YieldHooks().yieldIfSliceExpired = nullptr;
    YieldHooks().delayTicks = [](UInt32 ticks) { gClock->AdvanceTicks(ticks); };
    ASSERT_EQ(SetCachePoolLimits(1 << 20), noErr);
  }
  void TearDown() override {
    DiscardDataFileCache();
    EXPECT_EQ(SetCachePoolLimits(0), noErr);
    engine_base::ResetForTests();
    engine_cache::ResetForTests();
    platform::SetClock(nullptr);
    DataFileTest::TearDown();
  }

  // The process ends without writing anything more: only what reached the
  // files so far is there for the next opening.
  static void Crash() {
    DiscardDataFileCache();
    for (DataSegmentDescriptor& d : engine_data::DataFileForTests().segments)
      if (d.openFile) {
        IgnoreError(FSCloseFork(d.openFile), "a simulated crash: nothing is written at close");
        d.openFile = 0;
      }
    engine_data::DataFileForTests() = DataFileState{};
  }

  // A formatted data file with its journal open.
  void OpenFreshFile(const std::string& name = "Base.Q7D") {
    ASSERT_EQ(FormatOne(name), noErr);
    ASSERT_EQ(OpenCacheJournal(Ref(name)), noErr);
  }

  // A new cached block of the file: space allocated, bytes zero, dirty.
  Handle NewPlacedBlock(SInt16 kind = kCacheKindRecord, SInt32 bytes = kBlockBytes) {
    const SInt32 address = AllocateDataFileSpace(bytes);
    EXPECT_GE(address, 0);
    Handle h = NewCacheHandle(bytes, kind);
    EXPECT_NE(h, nullptr);
    std::memset(*h, 0, std::size_t(bytes));
    SetCacheHandleAddress(h, address);
    NoteCacheChange(h, 0, bytes);
    return h;
  }

  // Writes `text` at offset of the block as one step and commits it.
  UInt64 Change(Handle h, SInt32 offset, const std::string& text) {
    std::memcpy(*h + offset, text.data(), text.size());
    NoteCacheChange(h, offset, SInt32(text.size()));
    return CommitEngineStep();
  }

  // A checkpoint whose failAt-th sync fails while unsynced changes are kept
  // for a power cut, then checkpoints until one succeeds (a file whose sync
  // failed hears of it once more at its owner's next sync: the flush process
  // tries again at its next pass). The last one's result.
  static OSErr CheckpointWithSyncFailing(SInt32 failAt) {
    platform::sim::TrackUnsyncedChanges(true);
    platform::sim::FailSyncAfter(failAt);
    IgnoreError(FlushCache(), "any of its syncs may fail; the next checkpoint follows");
    platform::sim::FailSyncAfter(0);
    OSErr later = ioErr;
    for (int pass = 0; pass < 3 && later != noErr; ++pass) later = FlushCache();
    return later;
  }

  std::vector<UInt8> DiskBytes(SInt32 address, SInt32 count, const std::string& file = "Base.Q7D") {
    std::vector<UInt8> all = FileBytes(file);
    const SInt64 at = OffsetOfAddress(address);
    if (SInt64(all.size()) < at + count) return {};
    return std::vector<UInt8>(all.begin() + at, all.begin() + at + count);
  }

  static std::string Text(const std::vector<UInt8>& bytes, SInt32 offset, SInt32 count) {
    if (SInt32(bytes.size()) < offset + count) return "";
    return std::string(bytes.begin() + offset, bytes.begin() + offset + count);
  }

  static inline platform::ManualClock* gClock = nullptr;
  platform::ManualClock clock_;
};
