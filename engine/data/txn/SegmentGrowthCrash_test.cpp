// A data file that grows by a new segment in the middle of a save, ended at
// every write around the growth: a child process saves records (each
// acknowledged once durable) into a data file whose first segment is
// limited, so that one save must add segment 2, and is killed or loses
// power at its n-th file write. The parent opens what is left as the
// opening does (journal recovery first) and checks that the file either
// lists the new segment, whose file is there, or does not, and that every
// acknowledged record reads back whole, with no space used twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/data/DataAllocation.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/ResetForTests.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

using namespace recordtest;

namespace {

// Segment 1's limit; the records are large, so a few dozen fill it.
constexpr SInt32 kGrowthSegmentLimit = 256 << 10;
constexpr SInt32 kGrowthMemoBytes = 6000;
// Saves after the one that added the segment.
constexpr SInt32 kGrowthSavesAfter = 3;

enum GrowthKind : SInt32 {
  kGrowthAcked = 1,    // a: record, b: id
  kGrowthGrew = 2,     // a: file writes before the save that grew, b: after it
  kGrowthFlushed = 3,  // a: file writes after the checkpoint that follows
  kGrowthTotal = 4,    // a: file writes of the whole run
};
struct GrowthMessage {
  SInt32 kind;
  SInt32 a;
  SInt32 b;
};

std::string GrowthMemo(SInt32 id) { return std::string(kGrowthMemoBytes, char('a' + id % 26)); }

class SegmentGrowthCrashTest : public RecordStoreTest,
                               public ::testing::WithParamInterface<CrashMode> {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    engine_structure::ResetForTests();
    // The child syncs often: a memory-backed folder keeps the matrix quick.
    ASSERT_EQ(CloseDataSegments(), noErr);
    char shm[] = "/dev/shm/q7growth.XXXXXX";
    if (mkdtemp(shm)) {
      platform::test::RemoveTempFolder(dir_);
      dir_ = shm;
    }
    ASSERT_EQ(FormatOne("Base.Q7D", kGrowthSegmentLimit), noErr);
    table_ = AddTable(SixFieldTable(0));
    CloseTables();
    ASSERT_EQ(CloseDataSegments(), noErr);
    base_ = FileBytes("Base.Q7D");
    OpeningHooks().growByNewSegment = [] { return true; };
    OpeningHooks().segmentBaseName = [] { return std::string("Base"); };
    InstallSegmentGrowth();
  }
  void TearDown() override {
    AllocationHooks().segmentGrowth = nullptr;
    engine_structure::ResetForTests();
    RecordStoreTest::TearDown();
  }

  const TableStructure& S() { return *OpenTableStructures().Structure(table_); }

  [[noreturn]] void RunChild(int fd, SInt32 crashAfterWrites) {
    auto send = [fd](GrowthMessage m) { SendToParent(fd, m); };
    if (AttachDataFile(Ref("Base.Q7D"), false) != noErr) _exit(4);
    OpenRecordLayer();
    if (OpenCacheJournal(Ref("Base.Q7D")) != noErr) _exit(5);
    platform::sim::ResetFileHooks();
    EndChildAfterWrites(crashAfterWrites, mode_);
    SInt32 after = -1;
    for (SInt32 id = 1; after < kGrowthSavesAfter && id < 1000; ++id) {
      const SInt32 before = SInt32(platform::sim::FileWriteCalls());
      const bool oneSegment = DataFile().segments.size() == 1;
      if (GotoRecord(kNewCurrentRecord, table_) != noErr) _exit(6);
      TableState* s = GetTableState(table_);
      FieldValue v;
      v.longValue = id;
      if (SetRecordFieldValue(S(), *s->record, 2, v) != noErr) _exit(7);
      const std::string memo = GrowthMemo(id);
      Handle text = NewHandle(Size(memo.size()));
      std::memcpy(*text, memo.data(), memo.size());
      v.handle = text;
      if (SetRecordFieldValue(S(), *s->record, 6, v) != noErr) _exit(8);
      DisposeHandle(text);
      if (SaveNewRecord(table_) != noErr) _exit(9);
      const SInt32 record = s->currentRecord;
      UnloadCurrentRecord(table_);
      if (WaitForDurableCommit(RunningProcessLastCommit()) != noErr) _exit(10);
      send({kGrowthAcked, record, id});
      if (oneSegment && DataFile().segments.size() == 2) {
        send({kGrowthGrew, before, SInt32(platform::sim::FileWriteCalls())});
        // The checkpoint puts the new table and header into the data file.
        if (FlushCache() != noErr) _exit(11);
        send({kGrowthFlushed, SInt32(platform::sim::FileWriteCalls()), 0});
        after = 0;
      } else if (after >= 0) {
        ++after;
      }
    }
    if (after < 0) _exit(12);  // never grew
    if (CheckpointAndCloseDataFile() != noErr) _exit(13);
    send({kGrowthTotal, SInt32(platform::sim::FileWriteCalls()), 0});
    _exit(0);
  }

  struct Outcome {
    std::map<SInt32, SInt32> acked;  // record -> id
    SInt32 grewFrom = -1, grewTo = -1, flushed = -1, total = -1;
    bool exitedNormally = false;
  };

  Outcome RunCase(SInt32 crashAfterWrites) {
    for (const char* name : {"Base.Q7W", "Base.Q7S", "Base.Q7D"})
      IgnoreError(FSDeleteObject(Ref(name)), "the file may well not be there");
    EXPECT_EQ(FSCreateFile(Ref("Base.Q7D"), 'Q706', 'dat5'), noErr);
    PutFileBytes("Base.Q7D", base_);
    const ChildRun<GrowthMessage> run =
        RunCrashChild<GrowthMessage>([&](int fd) { RunChild(fd, crashAfterWrites); });
    Outcome out;
    for (const GrowthMessage& m : run.messages) {
      if (m.kind == kGrowthAcked) out.acked[m.a] = m.b;
      if (m.kind == kGrowthGrew) {
        out.grewFrom = m.a;
        out.grewTo = m.b;
      }
      if (m.kind == kGrowthFlushed) out.flushed = m.a;
      if (m.kind == kGrowthTotal) out.total = m.a;
    }
    out.exitedNormally = run.exitedNormally;
    return out;
  }

  // Opens what the child left as the opening does; answers its segment
  // count (0 when it does not open).
  size_t Verify(const Outcome& out) {
    EXPECT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
    EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    if (!DataFile().open) return 0;
    const size_t segments = DataFile().segments.size();
    EXPECT_TRUE(segments == 1 || segments == 2) << segments;
    if (segments == 2) {
      EXPECT_EQ(FSRefExists(Ref("Base.Q7S")), noErr) << "the file names a segment that is gone";
    }
    OpenRecordLayer();
    // (segment, offset, end) of every live record and of the segment table.
    std::vector<std::tuple<SInt32, SInt64, SInt64>> used;
    const SInt32 table = SInt32(platform::ReadBE32(DataFile().header + kHdrSegmentTable));
    used.emplace_back(1, OffsetOfAddress(table), OffsetOfAddress(table) + GetSegmentTableSize());
    std::map<SInt32, SInt32> found;
    for (SInt32 n = 0; n < RecordSlotCount(table_); ++n) {
      RecordSlot slot;
      EXPECT_EQ(GetRecordSlot(table_, n, &slot), noErr);
      if (slot.address <= 0) continue;
      used.emplace_back(SegmentOfAddress(slot.address), OffsetOfAddress(slot.address),
                        OffsetOfAddress(slot.address) + slot.size);
      if (GotoRecord(n, table_) != noErr) {
        ADD_FAILURE() << "record " << n << " cannot be read: " << EngineErrorCode();
        continue;
      }
      FieldValue v;
      EXPECT_EQ(GetRecordFieldValue(S(), *GetTableState(table_)->record, 2, &v), noErr);
      found[n] = v.longValue;
      EXPECT_EQ(GetRecordFieldValue(S(), *GetTableState(table_)->record, 6, &v), noErr);
      EXPECT_EQ(std::string(*v.handle, std::size_t(GetHandleSize(v.handle))), GrowthMemo(found[n]))
          << "record " << n;
      UnloadCurrentRecord(table_);
    }
    for (const auto& [record, id] : out.acked) {
      auto it = found.find(record);
      EXPECT_TRUE(it != found.end() && it->second == id)
          << "acknowledged record " << record << " (id " << id << ") is missing";
    }
    // At most the save the crash interrupted beyond the acknowledged ones.
    EXPECT_LE(found.size(), out.acked.size() + 1);
    std::sort(used.begin(), used.end());
    for (size_t i = 1; i < used.size(); ++i)
      if (std::get<0>(used[i - 1]) == std::get<0>(used[i])) {
        EXPECT_LE(std::get<2>(used[i - 1]), std::get<1>(used[i])) << "two structures share space";
      }
    for (int i = 0; i < 8; ++i) {
      const SInt32 fresh = AllocateDataFileSpace(kGrowthMemoBytes);
      if (fresh == kNoDataAddress) break;
      for (const auto& [segment, from, to] : used)
        EXPECT_TRUE(segment != SegmentOfAddress(fresh) ||
                    OffsetOfAddress(fresh) + kGrowthMemoBytes <= from ||
                    OffsetOfAddress(fresh) >= to)
            << "space handed out twice";
    }
    CloseTables();
    EXPECT_EQ(CloseDataSegments(), noErr);
    return segments;
  }

  SInt16 table_ = 0;
  std::vector<UInt8> base_;
  CrashMode mode_ = CrashMode::kProcessDeath;
};

TEST_P(SegmentGrowthCrashTest, EveryWriteAroundTheGrowthLeavesEveryAcknowledgedRecord) {
  mode_ = GetParam();
  const Outcome full = RunCase(0);
  ASSERT_TRUE(full.exitedNormally);
  ASSERT_GT(full.grewFrom, 0) << "the data file never grew";
  ASSERT_GT(full.total, full.flushed);
  EXPECT_EQ(Verify(full), 2u);
  if (HasFailure()) return;

  // Every write of the save that grew the file, of the checkpoint that
  // follows, and of the saves and the close after it.
  std::map<size_t, int> seen;
  CrashAtPoints("of a segment's growth", mode_, full.grewFrom, full.total, [&](SInt32 n) {
    SCOPED_TRACE(CrashModeName(mode_));
    const size_t held = Verify(RunCase(n));
    ++seen[held];
    return int(held);
  });
  if (HasFailure() || !CrashMatrixRunsEveryPoint()) return;
  // Crashes fell before and after the new segment became part of the file.
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
}

INSTANTIATE_TEST_SUITE_P(BothModes, SegmentGrowthCrashTest, ::testing::ValuesIn(kCrashModes),
                         [](const auto& info) { return CrashModeName(info.param); });

}  // namespace
