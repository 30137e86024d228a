// The crash matrix of the record layer: a child process saves, rewrites and
// deletes records through the engine (acknowledging every few steps,
// checkpointing now and then) and is killed at its n-th file write, for
// every n. The parent then opens the file as the opening does (recovery
// first) and checks that it holds exactly the records after some step L at
// or after the last acknowledged one, and that no space is used twice.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

using namespace recordtest;

namespace {

constexpr int kSteps = 36;
constexpr int kAckEvery = 3;
constexpr int kFlushEvery = 8;

enum Op : SInt32 { kSaveNew = 1, kRewrite = 2, kDelete = 3 };
struct Message {
  SInt32 kind;  // 1: a step done, 2: acknowledged up to step, 3: total writes
  SInt32 step;
  SInt32 op;
  SInt32 record;
  SInt32 id;
};

// What step s does, given the live records before it (by number).
Op OpOf(int s, const std::map<SInt32, SInt32>& live) {
  if (live.empty()) return kSaveNew;
  if (s % 5 == 0) return kDelete;
  if (s % 3 == 0) return kRewrite;
  return kSaveNew;
}
// The record a rewrite or deletion of step s takes: one of the live ones.
SInt32 VictimOf(int s, const std::map<SInt32, SInt32>& live) {
  auto it = live.begin();
  std::advance(it, (s * 7) % int(live.size()));
  return it->first;
}
// A memo whose length varies, so rewritten records move.
std::string MemoOf(SInt32 id) {
  return std::string(std::size_t(20 + (id * 37) % 300), char('a' + id % 26));
}

class RecordCrashMatrixTest : public RecordStoreTest,
                              public ::testing::WithParamInterface<CrashMode> {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    // The child syncs often: a memory-backed folder keeps the matrix quick
    // (a killed process, not a lost disk cache, is what is modelled).
    char shm[] = "/dev/shm/q7records.XXXXXX";
    if (mkdtemp(shm)) {
      ASSERT_EQ(CloseDataSegments(), noErr);
      platform::test::RemoveTempFolder(dir_);
      dir_ = shm;
      ASSERT_EQ(FormatOne(), noErr);
    }
    table_ = AddTable(SixFieldTable(0));
    CloseTables();
    ASSERT_EQ(CloseDataSegments(), noErr);
    base_ = FileBytes("Base.Q7D");
  }

  const TableStructure& S() { return *OpenTableStructures().Structure(table_); }

  void SetMemoAndId(SInt32 id) {
    TableState* s = GetTableState(table_);
    FieldValue v;
    v.longValue = id;
    EXPECT_EQ(SetRecordFieldValue(S(), *s->record, 2, v), noErr);
    const std::string memo = MemoOf(id);
    Handle text = NewHandle(Size(memo.size()));
    std::memcpy(*text, memo.data(), memo.size());
    v.handle = text;
    EXPECT_EQ(SetRecordFieldValue(S(), *s->record, 6, v), noErr);
    DisposeHandle(text);
  }

  static void Send(int fd, const Message& m) { SendToParent(fd, m); }

  [[noreturn]] void RunChild(int fd, SInt32 crashAfterWrites) {
    if (AttachDataFile(Ref("Base.Q7D"), false) != noErr) _exit(4);
    OpenRecordLayer();
    if (OpenCacheJournal(Ref("Base.Q7D")) != noErr) _exit(5);
    platform::sim::ResetFileHooks();
    EndChildAfterWrites(crashAfterWrites, mode_);
    std::map<SInt32, SInt32> live;
    for (int s = 1; s <= kSteps; ++s) {
      const Op op = OpOf(s, live);
      const SInt32 id = 1000 + s;
      SInt32 record = -1;
      if (op == kSaveNew) {
        if (GotoRecord(kNewCurrentRecord, table_) != noErr) _exit(6);
        SetMemoAndId(id);
        if (SaveNewRecord(table_) != noErr) _exit(7);
        record = GetTableState(table_)->currentRecord;
        live[record] = id;
      } else if (op == kRewrite) {
        record = VictimOf(s, live);
        if (GotoRecord(record, table_) != noErr) _exit(8);
        SetMemoAndId(id);
        if (SaveExistingRecord(table_) != noErr) _exit(9);
        live[record] = id;
      } else {
        record = VictimOf(s, live);
        UnloadCurrentRecord(table_);
        if (DeleteStoredRecord(table_, record) != noErr) _exit(10);
        live.erase(record);
      }
      UnloadCurrentRecord(table_);
      Send(fd, Message{1, s, op, record, id});
      if (s % kAckEvery == 0) {
        if (WaitForDurableCommit(RunningProcessLastCommit()) != noErr) _exit(11);
        Send(fd, Message{2, s, 0, 0, 0});
      }
      if (s % kFlushEvery == 0 && FlushCache() != noErr) _exit(12);
    }
    if (CheckpointAndCloseDataFile() != noErr) _exit(13);
    Send(fd, Message{3, 0, 0, 0, SInt32(platform::sim::FileWriteCalls())});
    _exit(0);
  }

  struct Outcome {
    std::vector<Message> steps;
    int lastAck = 0;
    SInt32 totalWrites = -1;
    bool exitedNormally = false;
  };

  Outcome RunCase(SInt32 crashAfterWrites) {
    // Every case starts from the same file, with no journal beside it.
    IgnoreError(FSDeleteObject(Ref("Base.Q7W")), "the file may well not be there");
    IgnoreError(FSDeleteObject(Ref("Base.Q7D")), "the file may well not be there");
    EXPECT_EQ(FSCreateFile(Ref("Base.Q7D"), 'Q706', 'dat5'), noErr);
    PutFileBytes("Base.Q7D", base_);
    const ChildRun<Message> run =
        RunCrashChild<Message>([&](int fd) { RunChild(fd, crashAfterWrites); });
    Outcome out;
    for (const Message& m : run.messages) {
      if (m.kind == 1) out.steps.push_back(m);
      if (m.kind == 2) out.lastAck = m.step;
      if (m.kind == 3) out.totalWrites = m.id;
    }
    out.exitedNormally = run.exitedNormally;
    return out;
  }

  // The live records (number to Id) after steps 1..last of the child's log.
  static std::map<SInt32, SInt32> Expected(const Outcome& out, int last) {
    std::map<SInt32, SInt32> live;
    for (const Message& m : out.steps) {
      if (m.step > last) break;
      if (m.op == kDelete)
        live.erase(m.record);
      else
        live[m.record] = m.id;
    }
    return live;
  }

  // Opens the file as the opening does and reads every record; answers the
  // step whose state it holds (-1 when it matches none from lastAck on).
  int Verify(const Outcome& out) {
    EXPECT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
    EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    if (!DataFile().open) return -1;
    EXPECT_EQ(DataFile().header[4], 0) << "state word left set";
    OpenRecordLayer();
    std::map<SInt32, SInt32> found;
    std::vector<std::pair<SInt64, SInt64>> used;  // (segment offset, end) of live records
    const SInt32 slots = RecordSlotCount(table_);
    for (SInt32 n = 0; n < slots; ++n) {
      RecordSlot slot;
      EXPECT_EQ(GetRecordSlot(table_, n, &slot), noErr);
      if (slot.address <= 0) continue;
      used.emplace_back(OffsetOfAddress(slot.address), OffsetOfAddress(slot.address) + slot.size);
      if (GotoRecord(n, table_) != noErr) {
        ADD_FAILURE() << "record " << n << " cannot be read: " << EngineErrorCode();
        continue;
      }
      FieldValue v;
      EXPECT_EQ(GetRecordFieldValue(S(), *GetTableState(table_)->record, 2, &v), noErr);
      found[n] = v.longValue;
      EXPECT_EQ(GetRecordFieldValue(S(), *GetTableState(table_)->record, 6, &v), noErr);
      EXPECT_EQ(std::string(*v.handle, std::size_t(GetHandleSize(v.handle))), MemoOf(found[n]))
          << "record " << n;
      UnloadCurrentRecord(table_);
    }
    int matched = -1;
    for (int last = out.lastAck; last <= int(out.steps.size()); ++last)
      if (Expected(out, last) == found) matched = last;
    EXPECT_GE(matched, out.lastAck) << "no state from the last acknowledged step on";
    if (matched >= 0) {
      EXPECT_EQ(CountTableRecords(table_), SInt32(found.size()));
    }
    // Live records never share space, and new space never overlaps them.
    std::sort(used.begin(), used.end());
    for (std::size_t i = 1; i < used.size(); ++i)
      EXPECT_LE(used[i - 1].second, used[i].first) << "two records share space";
    for (int i = 0; i < 24; ++i) {
      const SInt32 fresh = AllocateDataFileSpace(200);
      const SInt64 at = OffsetOfAddress(fresh);
      for (const auto& [from, to] : used)
        EXPECT_TRUE(at + 200 <= from || at >= to) << "space handed out twice";
    }
    CloseTables();
    EXPECT_EQ(CloseDataSegments(), noErr);
    return matched;
  }

  SInt16 table_ = 0;
  std::vector<UInt8> base_;
  CrashMode mode_ = CrashMode::kProcessDeath;
};

TEST_P(RecordCrashMatrixTest, EveryCrashPointReopensWithEveryAcknowledgedRecord) {
  mode_ = GetParam();
  const Outcome full = RunCase(0);
  ASSERT_TRUE(full.exitedNormally);
  ASSERT_EQ(int(full.steps.size()), kSteps);
  ASSERT_GT(full.totalWrites, 10);
  // After the closing checkpoint the journal holds nothing to replay.
  JournalRecoveryReport report;
  ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D"), &report), noErr);
  EXPECT_EQ(report.commitsReplayed, 0);
  EXPECT_EQ(Verify(full), kSteps);

  const int distinct = CrashAtEveryWrite("of records", mode_, full.totalWrites,
                                         [&](SInt32 n) { return Verify(RunCase(n)); });
  if (HasFailure()) return;
  // Every point run: the crashes fell between many different steps.
  if (CrashMatrixRunsEveryPoint()) {
    EXPECT_GT(distinct, 5);
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, RecordCrashMatrixTest, ::testing::ValuesIn(kCrashModes),
                         [](const auto& info) { return CrashModeName(info.param); });

}  // namespace
