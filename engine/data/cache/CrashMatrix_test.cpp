// The crash matrix: a child process runs a scripted workload of committed
// steps, acknowledgements and checkpoints, and is killed at its n-th file
// write (every n), or stopped in the middle of a write (a torn journal
// tail). The parent then recovers the data file as the opening does and
// checks that it holds exactly the state after some step L, where L is at
// least the last step the child acknowledged.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "platform/Endian.h"

namespace {

constexpr int kBlocks = 6;
constexpr int kSteps = 24;
constexpr int kFlushEvery = 7;
constexpr int kAckEvery = 3;
constexpr SInt32 kChanged = 64;  // bytes a step writes at the start of a block

enum MessageKind : SInt32 { kAddress = 1, kAck = 2, kTotalWrites = 3 };
struct Message {
  SInt32 kind;
  SInt32 value;
};

// The blocks step s touches: the ledger (block 0) and two others.
std::vector<int> Touched(int s) {
  return {0, 1 + s % (kBlocks - 1), 1 + (s * 7 + 3) % (kBlocks - 1)};
}

void Stamp(UInt8* block, int s) {
  platform::WriteBE32(block, UInt32(s));
  std::memset(block + 4, s & 0xFF, kChanged - 4);
}

// What every block holds after steps 1..last.
std::vector<std::vector<UInt8>> Expected(int last) {
  std::vector<std::vector<UInt8>> blocks(kBlocks, std::vector<UInt8>(kChanged, 0));
  for (int s = 1; s <= last; ++s)
    for (int b : Touched(s)) Stamp(blocks[std::size_t(b)].data(), s);
  return blocks;
}

class CrashMatrixTest : public CacheFileTest, public ::testing::WithParamInterface<CrashMode> {
 protected:
  void Send(int fd, SInt32 kind, SInt32 value) { SendToParent(fd, Message{kind, value}); }

  // The child's whole life: never returns.
  [[noreturn]] void RunChild(int fd, SInt32 crashAfterWrites, SInt64 stopAfterBytes) {
    if (FormatOne() != noErr || OpenCacheJournal(Ref("Base.Q7D")) != noErr) _exit(4);
    std::vector<Handle> blocks;
    for (int i = 0; i < kBlocks; ++i) {
      blocks.push_back(NewPlacedBlock());
      Send(fd, kAddress, GetCacheHandleAddress(blocks.back()));
    }
    if (WaitForDurableCommit(CommitEngineStep()) != noErr) _exit(5);
    Send(fd, kAck, 0);
    platform::sim::ResetFileHooks();
    EndChildAfterWrites(crashAfterWrites, mode_);
    if (stopAfterBytes >= 0) platform::sim::StopWritingAfterBytes(stopAfterBytes);
    for (int s = 1; s <= kSteps; ++s) {
      for (int b : Touched(s)) {
        Stamp(reinterpret_cast<UInt8*>(*blocks[std::size_t(b)]), s);
        NoteCacheChange(blocks[std::size_t(b)], 0, kChanged);
      }
      const UInt64 sequence = CommitEngineStep();
      if (s % kAckEvery == 0) {
        if (WaitForDurableCommit(sequence) != noErr) _exit(6);
        Send(fd, kAck, s);
      }
      if (s % kFlushEvery == 0 && FlushCache() != noErr) _exit(7);
    }
    if (RequestCacheFlush(1) != noErr) _exit(8);
    Send(fd, kTotalWrites, SInt32(platform::sim::FileWriteCalls()));
    _exit(0);
  }

  struct Outcome {
    int lastAck = -1;
    SInt32 totalWrites = -1;
    std::vector<SInt32> addresses;
    bool exitedNormally = false;
  };

  Outcome RunCase(SInt32 crashAfterWrites, SInt64 stopAfterBytes) {
    EXPECT_EQ(CloseCacheJournal(false), noErr);
    EXPECT_EQ(CloseDataSegments(), noErr);
    const ChildRun<Message> run =
        RunCrashChild<Message>([&](int fd) { RunChild(fd, crashAfterWrites, stopAfterBytes); });
    Outcome out;
    for (const Message& m : run.messages) {
      if (m.kind == kAddress) out.addresses.push_back(m.value);
      if (m.kind == kAck) out.lastAck = m.value;
      if (m.kind == kTotalWrites) out.totalWrites = m.value;
    }
    out.exitedNormally = run.exitedNormally;
    return out;
  }

  // Recovers and checks the file; answers the step it holds.
  int Verify(const Outcome& out, bool* hadState5) {
    *hadState5 = FileBytes("Base.Q7D").size() > 4 && FileBytes("Base.Q7D")[4] == 5;
    EXPECT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
    EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    if (!DataFile().open) return -1;
    EXPECT_EQ(DataFile().header[4], 0) << "state word left set";
    std::vector<std::vector<UInt8>> disk;
    for (SInt32 address : out.addresses) {
      std::vector<UInt8> bytes(kChanged);
      EXPECT_EQ(ReadDataAt(address, bytes.data(), kChanged), noErr);
      disk.push_back(bytes);
    }
    const int last = int(platform::ReadBE32(disk[0].data()));
    EXPECT_GE(last, out.lastAck) << "an acknowledged step was lost";
    EXPECT_LE(last, kSteps);
    EXPECT_EQ(disk, Expected(last)) << "not the state after step " << last;
    // The blocks are still allocated: new space never overlaps them.
    for (int i = 0; i < 4; ++i) {
      const SInt32 fresh = AllocateDataFileSpace(kBlockBytes);
      for (SInt32 address : out.addresses)
        EXPECT_TRUE(fresh != address) << "block handed out twice";
    }
    EXPECT_EQ(CloseDataSegments(), noErr);
    return last;
  }

  CrashMode mode_ = CrashMode::kProcessDeath;
};

TEST_P(CrashMatrixTest, EveryCrashPointReopensWithEveryAcknowledgedStep) {
  mode_ = GetParam();
  const Outcome full = RunCase(0, -1);
  ASSERT_TRUE(full.exitedNormally);
  ASSERT_EQ(full.lastAck, kSteps - kSteps % kAckEvery);
  ASSERT_GT(full.totalWrites, 10);
  bool state5 = false;
  EXPECT_EQ(Verify(full, &state5), kSteps);

  int casesWithState5 = 0;
  const int distinctSteps =
      CrashAtEveryWrite("of the cache", mode_, full.totalWrites, [&](SInt32 n) {
        const Outcome out = RunCase(n, -1);
        EXPECT_EQ(out.addresses.size(), std::size_t(kBlocks));
        if (out.addresses.size() != std::size_t(kBlocks)) return -1;
        const int last = Verify(out, &state5);
        casesWithState5 += state5;
        return last;
      });
  if (HasFailure()) return;
  // Every point run: the matrix did reach crashes inside checkpoints and
  // many steps.
  if (!CrashMatrixRunsEveryPoint()) return;
  EXPECT_GT(casesWithState5, 0);
  EXPECT_GT(distinctSteps, 3);
}

INSTANTIATE_TEST_SUITE_P(BothModes, CrashMatrixTest, ::testing::ValuesIn(kCrashModes),
                         [](const auto& info) { return CrashModeName(info.param); });

TEST_F(CrashMatrixTest, TornJournalTailIsDroppedAndNothingAcknowledgedIsLost) {
  for (SInt64 bytes : {SInt64(0), SInt64(17), SInt64(95), SInt64(260), SInt64(700), SInt64(1500),
                       SInt64(2900), SInt64(5000)}) {
    SCOPED_TRACE("writes stop after " + std::to_string(bytes) + " bytes");
    const Outcome out = RunCase(0, bytes);
    ASSERT_EQ(out.addresses.size(), std::size_t(kBlocks));
    bool state5 = false;
    Verify(out, &state5);
  }
}

}  // namespace
