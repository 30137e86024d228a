// The log rides on the data file's journal: one sync per durable commit
// covers both, and neither a power cut nor a failed sync ever leaves the
// data file holding a change the log lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/ResetForTests.h"
#include "platform/Endian.h"

namespace {

class LogJournalTest : public CacheFileTest {
 protected:
  void SetUp() override {
    CacheFileTest::SetUp();
    OpenFreshFile();
    ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
    ASSERT_EQ(CurrentLogFileHeader().ActionCount(), 0u);
    block_ = NewPlacedBlock();
    ASSERT_EQ(WaitForDurableCommit(CommitEngineStep()), noErr);
  }
  void TearDown() override {
    platform::sim::ResetFileHooks();
    IgnoreError(ShutLogFile(), "a test may have cut the power");
    engine_log::ResetForTests();
    CacheFileTest::TearDown();
  }

  // One saved change as the record layer makes it: the block's new bytes and
  // the log's action in one step. Answers its commit.
  // The log's action carries `logBytes` bytes (at least the text).
  UInt64 SaveAndCommit(std::size_t logBytes = 0) {
    {
      EngineStep step;
      const int n = ++saved_;
      const std::string text = "commit " + std::to_string(1000 + n);
      std::memcpy(*block_, text.data(), text.size());
      NoteCacheChange(block_, 0, SInt32(text.size()));
      std::string action = text;
      action.resize(std::max(logBytes, text.size()), '.');
      EXPECT_EQ(LogRecordOperation(1, action.data(), SInt32(action.size()), 1, n), noErr);
    }
    return RunningProcessLastCommit();
  }

  // The number of the last commit the block holds on disk (-1 none).
  int CommitOnDisk(SInt32 address) {
    const std::string text = Text(DiskBytes(address, 11), 0, 11);
    if (text.rfind("commit ", 0) != 0) return -1;
    return std::stoi(text.substr(7)) - 1000;
  }
  SInt64 ActionsInLog() {
    LogFileReader reader(Ref("Base.Q7L"));
    if (reader.Open() != 0 || reader.Parse(true) != 0) return -1;
    return SInt64(reader.GetActionsParsed());
  }
  // The record numbers of the log's actions (each save logs its number).
  std::set<SInt32> SavesInLog() {
    std::set<SInt32> saves;
    LogFileReader reader(Ref("Base.Q7L"));
    if (reader.Open() != 0 || reader.Parse(true) != 0) return saves;
    const LogFileHeader& h = reader.GetFileHeader();
    for (UInt64 n = h.FirstAction() + 1; n <= h.EndAction(); ++n)
      if (reader.GoToAction(n) == n - h.FirstAction())
        saves.insert(reader.GetCurrentActionHeader().record);
    return saves;
  }

  // Opens the recovered files again, the block at `address` read back.
  void Reopen(SInt32 address) {
    ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    ASSERT_EQ(OpenCacheJournal(Ref("Base.Q7D")), noErr);
    ASSERT_EQ(OpenNamedLogFile(Ref("Base.Q7L")), noErr);
    ReleaseCacheHandle(block_);
    block_ = NewCacheHandle(kBlockBytes, kCacheKindRecord);
    ASSERT_NE(block_, nullptr);
    ASSERT_EQ(ReadDataAt(address, *block_, kBlockBytes), noErr);
    SetCacheHandleAddress(block_, address);
  }

  Handle block_ = nullptr;
  int saved_ = 0;  // changes saved so far, numbered from 1
};

TEST_F(LogJournalTest, ADurableCommitWithALogTakesOneSync) {
  for (int n = 1; n <= 5; ++n) {
    const UInt64 commit = SaveAndCommit();
    const SInt64 before = platform::sim::SyncCalls();
    ASSERT_EQ(WaitForDurableCommit(commit), noErr);
    EXPECT_EQ(platform::sim::SyncCalls() - before, 1) << "commit " << n;
  }
  // The checkpoint lets the journal forget the log's writes only after the
  // log holds them itself.
  FSRef log;
  ASSERT_TRUE(GetLogFileRef(&log));
  platform::sim::FailSyncsOf(log);
  EXPECT_NE(FlushCache(), noErr);
  EXPECT_GT(JournalFileSize(), 200) << "the journal started afresh without the log synced";
  platform::sim::FailSyncsOf(FSRef{});
  // The failure the platform still reports for the log may take one more try.
  CacheFlushReport report;
  OSErr err = ioErr;
  for (int tries = 0; tries < 3 && err != noErr; ++tries) err = FlushCache(&report);
  ASSERT_EQ(err, noErr);
  EXPECT_TRUE(report.journalTruncated);
}

// The power goes after some acknowledged commits and, in some cases, after
// more actions and commits that were not synced yet. After recovery the data
// file holds every acknowledged commit and the log every action of the
// commits the data file holds.
TEST_F(LogJournalTest, APowerCutNeverLeavesTheDataFileAheadOfTheLog) {
  struct Case {
    const char* name;
    int acknowledged;
    int unsynced;  // commits written after the last acknowledged one
    bool checkpointFirst;
  };
  const Case cases[] = {
      {"cut right after an acknowledged commit", 3, 0, false},
      {"cut between the log's write and the journal's sync", 2, 1, false},
      {"cut with several commits written, none synced", 1, 3, false},
      {"cut after a checkpoint and more commits", 2, 2, true},
  };
  const SInt32 address = GetCacheHandleAddress(block_);
  for (const Case& c : cases) {
    for (UInt32 seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      platform::sim::TrackUnsyncedChanges(true);
      const int before = saved_;
      if (c.checkpointFirst) {
        ASSERT_EQ(WaitForDurableCommit(SaveAndCommit()), noErr);
        ASSERT_EQ(FlushCache(), noErr);
      }
      while (saved_ - before < c.acknowledged) {
        ASSERT_EQ(WaitForDurableCommit(SaveAndCommit()), noErr);
      }
      for (int k = 0; k < c.unsynced; ++k) SaveAndCommit();

      platform::sim::SimulatePowerLoss(seed);
      Crash();
      IgnoreError(ShutLogFile(), "the power is gone: nothing reaches the file");
      platform::sim::ResetFileHooks();
      ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
      const int onDisk = CommitOnDisk(address);
      EXPECT_GE(onDisk, before + c.acknowledged) << "an acknowledged commit was lost";
      // The log has the action of the change the data file holds, and of
      // every acknowledged one.
      const std::set<SInt32> saves = SavesInLog();
      EXPECT_TRUE(saves.count(onDisk)) << "the data file is ahead of the log: " << onDisk;
      for (int n = before + 1; n <= before + c.acknowledged; ++n)
        EXPECT_TRUE(saves.count(n)) << "acknowledged save " << n << " is not in the log";

      // The next round goes on from the recovered files.
      saved_ = std::max(saved_, onDisk);
      ASSERT_NO_FATAL_FAILURE(Reopen(address));
    }
  }
}

// A power cut can leave the log's last actions in the journal alone, as it
// leaves the data file's last commits there: the log on disk may end before
// the data file as the replay will leave it. Read as the same replay will
// leave it, the log holds every acknowledged action; that is how the
// opening judges a log before it writes anything.
TEST_F(LogJournalTest, TheLogAsTheJournalLeavesItHoldsEveryAcknowledgedAction) {
  const SInt32 address = GetCacheHandleAddress(block_);
  bool diskBehind = false;
  for (UInt32 seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    platform::sim::TrackUnsyncedChanges(true);
    for (int n = 0; n < 3; ++n) ASSERT_EQ(WaitForDurableCommit(SaveAndCommit()), noErr);
    const UInt64 acknowledged = CurrentLogFileHeader().EndAction();
    platform::sim::SimulatePowerLoss(seed);
    Crash();
    IgnoreError(ShutLogFile(), "the power is gone: nothing reaches the file");
    platform::sim::ResetFileHooks();

    std::vector<UInt8> header = FileBytes("Base.Q7L");
    header.resize(kLogHeaderSize);
    diskBehind |= DecodeLogFileHeader(header.data()).EndAction() < acknowledged;
    JournalReplayPlan plan;
    ASSERT_EQ(ReadDataFileJournal(Ref("Base.Q7D"), &plan), noErr);
    // A log the cut left whole has nothing laid over it.
    OverlayCarriedLogWrites(plan, Ref("Base.Q7L"), 0, header.data(), kLogHeaderSize);
    EXPECT_GE(DecodeLogFileHeader(header.data()).EndAction(), acknowledged);
    // And the replay leaves the log so.
    ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
    std::vector<UInt8> replayed = FileBytes("Base.Q7L");
    replayed.resize(kLogHeaderSize);
    EXPECT_EQ(replayed, header);
    saved_ = std::max(saved_, CommitOnDisk(address));
    ASSERT_NO_FATAL_FAILURE(Reopen(address));
  }
  EXPECT_TRUE(diskBehind) << "no cut left the log behind: the case shows nothing";
}

// The log's writes a commit depends on go into the journal ahead of that
// commit's record, never after it in the same buffer: a power cut that
// tears the journal's last write keeps a commit only with everything before
// it, so a commit kept is never without its log actions. Actions that
// waited in memory (another process's open transaction) go with them.
TEST_F(LogJournalTest, TheLogsWritesGoAheadOfTheCommitThatNeedsThem) {
  struct Case {
    const char* name;
    bool otherActionWaits;
  };
  const Case cases[] = {{"a save alone", false},
                        {"a save while a transaction's start waits", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.otherActionWaits) {
      ASSERT_EQ(LogTransactionAction(kLogTransactionStart, 7, EncodeTransactionPayload(7)), noErr);
    }
    ASSERT_EQ(WaitForDurableCommit(SaveAndCommit()), noErr);
    // The journal's records, in order: their types.
    const std::vector<UInt8> journal = FileBytes("Base.Q7W");
    std::vector<SInt16> types;
    for (std::size_t at = kJournalHeadSize; at + kJournalRecordOverhead <= journal.size();) {
      const std::size_t length = platform::ReadBE32(journal.data() + at);
      if (length < std::size_t(kJournalRecordOverhead) || length > journal.size() - at) break;
      types.push_back(SInt16(platform::ReadBE16(journal.data() + at + 4)));
      at += length;
    }
    const auto last = std::find(types.rbegin(), types.rend(), kJournalCommit);
    ASSERT_NE(last, types.rend());
    EXPECT_EQ(std::count(types.rbegin(), last, kJournalLogBytes), 0)
        << "log bytes follow the last commit";
    const auto before = std::find(last + 1, types.rend(), kJournalCommit);
    EXPECT_GT(std::count(last + 1, before, kJournalLogBytes), 0)
        << "the commit's log bytes are not ahead of it";
  }
  EXPECT_EQ(ActionsInLog(), 3);
}

// A failed sync of the log before a checkpoint is never followed by one
// that counts the log durable without its bytes: they are written again from
// the journal first, so a power cut after the checkpoint keeps them.
TEST_F(LogJournalTest, AFailedLogSyncIsWrittenAgainFromTheJournal) {
  FSRef log;
  ASSERT_TRUE(GetLogFileRef(&log));
  const SInt32 address = GetCacheHandleAddress(block_);
  platform::sim::TrackUnsyncedChanges(true);
  // Actions past the log's first sector, which the header's rewrite covers.
  for (int n = 1; n <= 3; ++n) ASSERT_EQ(WaitForDurableCommit(SaveAndCommit(1500)), noErr);
  platform::sim::FailSyncsOf(log);
  EXPECT_EQ(FlushCache(), ioErr);
  platform::sim::FailSyncsOf(FSRef{});
  // A failure the platform still reports may take one more try.
  CacheFlushReport report;
  OSErr err = ioErr;
  for (int tries = 0; tries < 3 && err != noErr; ++tries) err = FlushCache(&report);
  ASSERT_EQ(err, noErr);
  ASSERT_TRUE(report.journalTruncated);
  platform::sim::SimulatePowerLoss(4);
  Crash();
  IgnoreError(ShutLogFile(), "the power is gone: nothing reaches the file");
  platform::sim::ResetFileHooks();
  ASSERT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
  EXPECT_EQ(CommitOnDisk(address), 3);
  EXPECT_EQ(ActionsInLog(), 3);
}

}  // namespace
