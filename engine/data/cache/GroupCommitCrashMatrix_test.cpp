// The crash matrix of group commit: in a child, several processes of the
// scheduler commit in turn, each waiting for its own commit to be durable
// while the others stage theirs, so that one sync on the platform's thread
// covers many commits; checkpoints run between groups. The child is killed
// at its n-th write (or the power goes), the parent recovers the data file
// and checks that every process's block holds exactly one of its steps, no
// earlier than the last one that process was told was durable.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"

namespace {

constexpr int kGroupWriters = 6;
constexpr int kGroupSteps = 8;
constexpr int kGroupCheckpointEvery = 10;  // acknowledged commits
constexpr SInt32 kGroupStamp = 48;         // bytes a step writes

enum GroupMessageKind : SInt32 {
  kGroupAddress = 1,
  kGroupAck = 2,
  kGroupWrites = 3,
  kGroupSyncs = 4
};
struct GroupMessage {
  SInt32 kind;
  SInt32 value;  // kGroupAck: writer << 16 | step
};

// What writer w's block holds after its step s (0: as formatted).
std::vector<UInt8> GroupStamp(int w, int s) {
  std::vector<UInt8> bytes(kGroupStamp, 0);
  if (s == 0) return bytes;
  platform::WriteBE32(bytes.data(), UInt32(w << 16 | s));
  std::memset(bytes.data() + 4, (w * 31 + s) & 0xFF, kGroupStamp - 4);
  return bytes;
}

class GroupCommitCrashMatrixTest : public CacheFileTest,
                                   public ::testing::WithParamInterface<CrashMode> {
 protected:
  GroupCommitCrashMatrixTest() : source_(clock_) {}

  [[noreturn]] void RunChild(int fd, SInt32 crashAfterWrites) {
    gFd = fd;
    if (FormatOne() != noErr || OpenCacheJournal(Ref("Base.Q7D")) != noErr) _exit(4);
    platform::SetEventSource(&source_);
    shell::InitScheduler();
    YieldHooks().yieldIfSliceExpired = shell::YieldIfSliceExpired;
    YieldHooks().waitForFlag = shell::WaitUntilFlagCleared;
    std::vector<Handle> blocks;
    for (int w = 0; w < kGroupWriters; ++w) {
      blocks.push_back(NewPlacedBlock());
      SendToParent(fd, GroupMessage{kGroupAddress, GetCacheHandleAddress(blocks.back())});
    }
    if (WaitForDurableCommit(CommitEngineStep()) != noErr) _exit(5);
    platform::sim::ResetFileHooks();
    EndChildAfterWrites(crashAfterWrites, mode_);
    int ended = 0;
    int acks = 0;
    for (int w = 0; w < kGroupWriters; ++w) {
      Handle h = blocks[std::size_t(w)];
      const SInt16 n = shell::NewProcessEntry(
          [w, h, &ended, &acks] {
            for (int s = 1; s <= kGroupSteps; ++s) {
              const std::vector<UInt8> stamp = GroupStamp(w, s);
              std::memcpy(*h, stamp.data(), stamp.size());
              NoteCacheChange(h, 0, kGroupStamp);
              if (WaitForDurableCommit(CommitEngineStep()) != noErr) _exit(6);
              SendToParent(gFd, GroupMessage{kGroupAck, w << 16 | s});
              ++acks;
              shell::YieldProcess();
            }
            ++ended;
            for (;;) shell::YieldProcess();
          },
          1, 0, 0);
      if (n <= 0) _exit(7);
    }
    // The group commit of each pass, waited for here so that every run
    // writes in the same order: the sync that ended is taken, the next one
    // starts with what the pass staged, and the pass ends when it has too.
    shell::CurrentShellServices().endOfMainLoopPass = [] {
      for (;;) {
        IgnoreError(PollCacheJournalSync(), "a writer told of a failure ends the child");
        if (!CacheJournalSyncRunning()) break;
      }
    };
    int checkpointedAt = 0;
    while (ended < kGroupWriters) {
      shell::RunMainLoopPass(0);
      if (acks - checkpointedAt >= kGroupCheckpointEvery) {
        checkpointedAt = acks;
        if (FlushCache() != noErr) _exit(8);
      }
    }
    if (RequestCacheFlush(1) != noErr) _exit(9);
    SendToParent(fd, GroupMessage{kGroupSyncs, SInt32(JournalSyncCount())});
    SendToParent(fd, GroupMessage{kGroupWrites, SInt32(platform::sim::FileWriteCalls())});
    _exit(0);
  }

  struct Outcome {
    std::vector<SInt32> addresses;
    std::vector<int> lastAck = std::vector<int>(kGroupWriters, 0);
    int acks = 0;
    SInt32 writes = -1;
    SInt32 syncs = -1;
    bool exitedNormally = false;
  };

  Outcome RunCase(SInt32 crashAfterWrites) {
    EXPECT_EQ(CloseCacheJournal(false), noErr);
    EXPECT_EQ(CloseDataSegments(), noErr);
    const ChildRun<GroupMessage> run =
        RunCrashChild<GroupMessage>([&](int fd) { RunChild(fd, crashAfterWrites); });
    Outcome out;
    for (const GroupMessage& m : run.messages) {
      if (m.kind == kGroupAddress) out.addresses.push_back(m.value);
      if (m.kind == kGroupAck) {
        out.lastAck[std::size_t(m.value >> 16)] = m.value & 0xFFFF;
        ++out.acks;
      }
      if (m.kind == kGroupWrites) out.writes = m.value;
      if (m.kind == kGroupSyncs) out.syncs = m.value;
    }
    out.exitedNormally = run.exitedNormally;
    return out;
  }

  // Recovers the file and checks every writer's block; answers the sum of
  // the steps the blocks hold.
  int Verify(const Outcome& out) {
    EXPECT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
    EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    if (!DataFile().open || out.addresses.size() != std::size_t(kGroupWriters)) return -1;
    int sum = 0;
    for (int w = 0; w < kGroupWriters; ++w) {
      std::vector<UInt8> bytes(kGroupStamp);
      EXPECT_EQ(ReadDataAt(out.addresses[std::size_t(w)], bytes.data(), kGroupStamp), noErr);
      const UInt32 word = platform::ReadBE32(bytes.data());
      const int step = word == 0 ? 0 : int(word & 0xFFFF);
      EXPECT_TRUE(word == 0 || int(word >> 16) == w) << "writer " << w;
      EXPECT_GE(step, out.lastAck[std::size_t(w)])
          << "writer " << w << " lost an acknowledged commit";
      EXPECT_LE(step, kGroupSteps);
      EXPECT_EQ(bytes, GroupStamp(w, step)) << "writer " << w << ": not one whole step";
      sum += step;
    }
    EXPECT_EQ(CloseDataSegments(), noErr);
    return sum;
  }

  static inline int gFd = -1;
  CrashMode mode_ = CrashMode::kProcessDeath;
  platform::sim::ManualEventSource source_;
};

TEST_P(GroupCommitCrashMatrixTest, EveryCrashPointKeepsEveryAcknowledgedCommitOfEveryWriter) {
  mode_ = GetParam();
  const Outcome full = RunCase(0);
  ASSERT_TRUE(full.exitedNormally);
  ASSERT_EQ(full.acks, kGroupWriters * kGroupSteps);
  // Commits went in groups: fewer journal syncs than commits, checkpoints
  // included.
  EXPECT_GT(full.syncs, 0);
  EXPECT_LT(full.syncs, kGroupWriters * kGroupSteps);
  ASSERT_GT(full.writes, 10);
  EXPECT_EQ(Verify(full), kGroupWriters * kGroupSteps);
  CrashAtEveryWrite("of group commit", mode_, full.writes, [&](SInt32 n) {
    const Outcome out = RunCase(n);
    EXPECT_EQ(out.addresses.size(), std::size_t(kGroupWriters));
    return Verify(out);
  });
}

INSTANTIATE_TEST_SUITE_P(BothModes, GroupCommitCrashMatrixTest, ::testing::ValuesIn(kCrashModes),
                         [](const auto& info) { return CrashModeName(info.param); });

}  // namespace
