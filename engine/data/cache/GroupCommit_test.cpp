// Group commit with real processes of the scheduler: a commit that must be
// durable waits while the others run, one sync on the platform's thread
// covers every commit staged before it, and nobody hears of success before
// that sync did succeed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/data/cache/ScheduledCacheTestSupport.h"
#include "platform/Events.h"
#include "platform/SyncWorker.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"

namespace {

constexpr int kWriters = 8;

// What one writing process saw.
struct Writer {
  Handle block = nullptr;
  UInt64 sequence = 0;
  bool answered = false;
  OSErr result = 1;
};

class GroupCommitTest : public ScheduledCacheFileTest {
 protected:
  void SetUp() override {
    ScheduledCacheFileTest::SetUp();
    YieldHooks().waitForFlag = shell::WaitUntilFlagCleared;
    // The main loop's group commit, as the server installs it.
    shell::CurrentShellServices().endOfMainLoopPass = [] {
      gPollErrors.push_back(PollCacheJournalSync());
    };
    gPollErrors.clear();
    OpenFreshFile();
    writers_.resize(kWriters);
    for (Writer& w : writers_) w.block = NewPlacedBlock();
    ASSERT_EQ(WaitForDurableCommit(CommitEngineStep()), noErr);
  }
  void TearDown() override {
    platform::sim::HoldDescriptorSyncs(false);
    YieldHooks().waitForFlag = nullptr;
    ScheduledCacheFileTest::TearDown();
  }

  // A process that changes its own block, commits and waits for the commit
  // to be durable, as a client's save does before its reply.
  static SInt16 StartWriter(Writer* w) {
    return shell::NewProcessEntry(
        [me = w] {
          me->sequence = Change(me->block, 0, "saved by a writer");
          me->result = WaitForDurableCommit(me->sequence);
          me->answered = true;
          shell::YieldProcess();  // the test ends it
          for (;;) shell::YieldProcess();
        },
        1, 0, 0);
  }
  static UInt64 Change(Handle h, SInt32 offset, const std::string& text) {
    std::memcpy(*h + offset, text.data(), text.size());
    NoteCacheChange(h, offset, SInt32(text.size()));
    return CommitEngineStep();
  }
  int Answered() const {
    int n = 0;
    for (const Writer& w : writers_) n += w.answered;
    return n;
  }
  // Main-loop passes until every writer is answered (the sync thread ends
  // its sync meanwhile); false when that never comes.
  bool PassUntilAllAnswered() {
    for (int pass = 0; pass < 200000 && Answered() < kWriters; ++pass) shell::RunMainLoopPass(0);
    return Answered() == kWriters;
  }

  static inline std::vector<OSErr> gPollErrors;
  std::vector<Writer> writers_;
};

TEST_F(GroupCommitTest, WritersWaitWhileOthersRunAndOneSyncAnswersTheGroup) {
  // A sync is running (held on the thread): every writer commits behind it.
  const UInt64 primer = Change(writers_[0].block, 64, "before the group");
  platform::sim::HoldDescriptorSyncs(true);
  ASSERT_EQ(PollCacheJournalSync(), noErr);
  ASSERT_TRUE(CacheJournalSyncRunning());
  int readerRuns = 0;
  ASSERT_GT(shell::NewProcessEntry(
                [&readerRuns] {
                  for (;;) {
                    ++readerRuns;
                    shell::YieldProcess();
                  }
                },
                1, 0, 0),
            0);
  for (Writer& w : writers_) ASSERT_GT(StartWriter(&w), 0);
  const SInt64 syncsBefore = platform::sim::SyncCalls();
  const int readerBefore = readerRuns;
  for (int pass = 0; pass < 20; ++pass) shell::RunMainLoopPass(0);
  EXPECT_EQ(Answered(), 0) << "a commit was answered before any sync covered it";
  EXPECT_LT(DurableSequence(), primer);
  EXPECT_EQ(platform::sim::SyncCalls(), syncsBefore) << "a second sync started meanwhile";
  EXPECT_GE(readerRuns - readerBefore, 20) << "the others did not run while writers waited";

  platform::sim::HoldDescriptorSyncs(false);
  ASSERT_TRUE(PassUntilAllAnswered());
  for (const Writer& w : writers_) {
    EXPECT_EQ(w.result, noErr);
    EXPECT_LE(w.sequence, DurableSequence());
  }
  // The held sync, then one for the whole group.
  EXPECT_EQ(platform::sim::SyncCalls(), syncsBefore + 1);
  for (OSErr err : gPollErrors) EXPECT_EQ(err, noErr);
}

TEST_F(GroupCommitTest, AFailedGroupSyncAnswersEveryWriterItCoveredWithItsError) {
  Change(writers_[0].block, 64, "before the group");
  platform::sim::HoldDescriptorSyncs(true);
  ASSERT_EQ(PollCacheJournalSync(), noErr);
  for (Writer& w : writers_) ASSERT_GT(StartWriter(&w), 0);
  for (int pass = 0; pass < 5; ++pass) shell::RunMainLoopPass(0);
  ASSERT_EQ(Answered(), 0);
  // The held sync succeeds; the group's own sync, next, fails.
  platform::sim::FailSyncAfter(1);
  platform::sim::HoldDescriptorSyncs(false);
  ASSERT_TRUE(PassUntilAllAnswered());
  for (const Writer& w : writers_)
    EXPECT_EQ(w.result, ioErr) << "a commit was acknowledged on a failed sync";
  EXPECT_NE(std::find(gPollErrors.begin(), gPollErrors.end(), ioErr), gPollErrors.end());
  // The next sync writes the group's records again before it counts: what
  // the failed one covered is durable only then.
  Writer later;
  later.block = writers_[0].block;
  ASSERT_GT(StartWriter(&later), 0);
  for (int pass = 0; pass < 200000 && !later.answered; ++pass) shell::RunMainLoopPass(0);
  ASSERT_TRUE(later.answered);
  EXPECT_EQ(later.result, noErr);
  for (const Writer& w : writers_) EXPECT_LE(w.sequence, DurableSequence());
}

// The sync thread has ended every sync it was given (its result not taken).
bool UntilTheThreadIsDone() {
  for (long i = 0; i < 100000000 && platform::sim::DescriptorSyncsInFlight() > 0; ++i)
    std::this_thread::yield();
  return platform::sim::DescriptorSyncsInFlight() == 0;
}

TEST_F(GroupCommitTest, AWaitTakesASyncThatEndedWithoutWaitingForTheEndOfThePass) {
  // Only the waits take a sync's result here: the end of the pass does not.
  auto& endOfPass = shell::CurrentShellServices().endOfMainLoopPass;
  using EndOfPass = std::remove_reference_t<decltype(endOfPass)>;
  const EndOfPass savedEndOfPass = endOfPass;
  endOfPass = nullptr;
  struct Restore {
    EndOfPass& slot;
    EndOfPass saved;
    ~Restore() { slot = saved; }
  } restore{endOfPass, savedEndOfPass};
  const SInt64 syncsBefore = platform::sim::SyncCalls();
  platform::sim::HoldDescriptorSyncs(true);
  ASSERT_GT(StartWriter(&writers_[0]), 0);
  for (int pass = 0; pass < 5; ++pass) shell::RunMainLoopPass(0);
  ASSERT_TRUE(CacheJournalSyncRunning()) << "the first writer's wait starts its sync";
  platform::sim::HoldDescriptorSyncs(false);
  ASSERT_TRUE(UntilTheThreadIsDone());
  EXPECT_FALSE(writers_[0].answered);
  // The next writer's wait answers the first one in the same pass; its own
  // commit waits for the group the end of the pass starts.
  ASSERT_GT(StartWriter(&writers_[1]), 0);
  for (int pass = 0; pass < 2; ++pass) shell::RunMainLoopPass(0);
  EXPECT_TRUE(writers_[0].answered) << "the ended sync waited for the end of the pass";
  EXPECT_EQ(writers_[0].result, noErr);
  EXPECT_LE(writers_[0].sequence, DurableSequence());
  EXPECT_FALSE(writers_[1].answered);
  EXPECT_FALSE(CacheJournalSyncRunning()) << "a group started before the pass ended";
  endOfPass = savedEndOfPass;
  for (int pass = 0; pass < 200000 && !writers_[1].answered; ++pass) shell::RunMainLoopPass(0);
  ASSERT_TRUE(writers_[1].answered);
  EXPECT_EQ(writers_[1].result, noErr);
  EXPECT_LE(writers_[1].sequence, DurableSequence());
  EXPECT_EQ(platform::sim::SyncCalls(), syncsBefore + 2) << "one sync for each writer's group";
}

TEST_F(GroupCommitTest, AWaitThatTakesAFailedSyncWhichCoveredItIsAnsweredWithTheFailure) {
  // Committed before the sync started, waited for only after it ended: the
  // wait takes the failure itself.
  const UInt64 sequence = Change(writers_[0].block, 64, "covered by the failing sync");
  platform::sim::FailSyncAfter(1);
  ASSERT_EQ(PollCacheJournalSync(), noErr);
  ASSERT_TRUE(CacheJournalSyncRunning());
  ASSERT_TRUE(UntilTheThreadIsDone());
  EXPECT_EQ(WaitForDurableCommit(sequence), ioErr) << "acknowledged on a failed sync";
  EXPECT_LT(DurableSequence(), sequence);
  EXPECT_FALSE(CacheJournalSyncRunning());
  // Written again and synced by the next wait.
  EXPECT_EQ(WaitForDurableCommit(sequence), noErr);
  EXPECT_GE(DurableSequence(), sequence);
}

TEST_F(GroupCommitTest, ACommitThatLeftNoRecordIsAnsweredWithThoseBeforeIt) {
  // A block not placed in the file yet: its change leaves no range to log.
  Handle unplaced = NewCacheHandle(kBlockBytes, kCacheKindRecord);
  ASSERT_NE(unplaced, nullptr);
  std::memset(*unplaced, 0, kBlockBytes);
  Writer empty;
  empty.block = unplaced;
  Change(writers_[1].block, 0, "staged before it");
  ASSERT_GT(StartWriter(&empty), 0);
  for (int pass = 0; pass < 200000 && !empty.answered; ++pass) shell::RunMainLoopPass(0);
  ASSERT_TRUE(empty.answered) << "a commit with nothing in the journal waited for ever";
  EXPECT_EQ(empty.result, noErr);
  EXPECT_EQ(empty.sequence, LastCommittedSequence());
  EXPECT_EQ(DurableSequence(), LastCommittedSequence() - 1) << "what came before it is durable";
  ReleaseCacheHandle(unplaced);
}

TEST_F(GroupCommitTest, AWriterEndedWhileItWaitsLeavesNothingBehind) {
  Change(writers_[0].block, 64, "before the group");
  platform::sim::HoldDescriptorSyncs(true);
  ASSERT_EQ(PollCacheJournalSync(), noErr);
  const SInt16 killed = StartWriter(&writers_[0]);
  ASSERT_GT(StartWriter(&writers_[1]), 0);
  for (int pass = 0; pass < 5; ++pass) shell::RunMainLoopPass(0);
  // Its wait unwinds with its stack: the answer must not be written there.
  shell::DestroyOtherProcessEntry(killed);
  platform::sim::HoldDescriptorSyncs(false);
  for (int pass = 0; pass < 200000 && !writers_[1].answered; ++pass) shell::RunMainLoopPass(0);
  EXPECT_TRUE(writers_[1].answered);
  EXPECT_EQ(writers_[1].result, noErr);
  EXPECT_FALSE(writers_[0].answered);
}

}  // namespace
