// Saves and validations on a disk that fills: a child process saves large
// records with the journal and a log until the disk has no room left, and
// says which ones it was told are durable and which one failed. Whether it
// is then killed, loses power or goes on to checkpoint and close, the next
// opening (journal recovery, the log integrated, on a disk with room again)
// finds every record it acknowledged, whole, and nothing of the one that
// failed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/txn/LogReplay.h"
#include "engine/data/txn/TransactionTestSupport.h"

using namespace txntest;

namespace {

constexpr SInt32 kFullDiskRecords = 48;
constexpr SInt32 kFullDiskMemoBytes = 20000;

// What the child tells the parent.
enum FullDiskKind : SInt32 {
  kFullDiskAcknowledged = 1,  // id: saved and durable
  kFullDiskFailed = 2,        // id (the first of a transaction), err, stage
  kFullDiskCheckpoint = 3,    // err of the checkpoint after the failure
  kFullDiskCloseResult = 4,   // err of the close
  kFullDiskRoomTaken = 5,     // stage: bytes of growth the saves took
};
enum FullDiskStage : SInt32 { kFullDiskAtSave = 1, kFullDiskAtValidation = 2, kFullDiskAtWait = 3 };
// How the child ends after the failure.
enum FullDiskEnding : SInt32 { kFullDiskKilled = 1, kFullDiskPowerCut = 2, kFullDiskClosed = 3 };
struct FullDiskMessage {
  SInt32 kind;
  SInt32 id;
  SInt32 err;
  SInt32 stage;
};

std::string FullDiskMemo(SInt32 id) {
  return std::to_string(id) + std::string(kFullDiskMemoBytes, char('a' + id % 26));
}

class FullDiskTest : public TransactionTest {
 protected:
  void SetUp() override {
    TransactionTest::SetUp();
    CloseTables();
    ASSERT_EQ(CloseDataSegments(), noErr);
    base_ = FileBytes("Base.Q7D");
  }

  [[nodiscard]] OSErr TrySave(SInt32 id) {
    if (OSErr err = GotoRecord(kNewCurrentRecord, people_)) return err;
    SetFields(id, FullDiskMemo(id));
    const OSErr err = SaveNewRecord(people_);
    UnloadCurrentRecord(people_);
    return err;
  }

  // The child: saves (one by one, or three to a transaction) until one
  // fails, each acknowledged once its commit is durable; then it is killed,
  // loses power, or checkpoints and closes. room < 0: no limit.
  [[noreturn]] void RunChild(int fd, SInt64 room, SInt32 perTransaction, FullDiskEnding ending) {
    auto send = [fd](FullDiskMessage m) { SendToParent(fd, m); };
    if (AttachDataFile(Ref("Base.Q7D"), false) != noErr) _exit(4);
    OpenRecordLayer();
    if (OpenCacheJournal(Ref("Base.Q7D")) != noErr) _exit(5);
    if (CreateLogFile(Ref("Base.Q7L")) != noErr) _exit(6);
    if (WaitForDurableCommit(RunningProcessLastCommit()) != noErr) _exit(7);
    gOtherProcesses = [] {};
    const SInt64 unlimited = SInt64(1) << 40;
    platform::sim::DiskFullAfterBytes(room < 0 ? unlimited : room);
    if (ending == kFullDiskPowerCut) platform::sim::TrackUnsyncedChanges(true);
    bool failed = false;
    for (SInt32 first = 1; first <= kFullDiskRecords && !failed; first += perTransaction) {
      FullDiskStage stage = kFullDiskAtSave;
      OSErr err = perTransaction > 1 ? StartTransaction() : OSErr(noErr);
      for (SInt32 id = first; err == noErr && id < first + perTransaction; ++id) err = TrySave(id);
      if (err == noErr && perTransaction > 1) {
        stage = kFullDiskAtValidation;
        err = ValidateTransaction();
      } else if (err != noErr && perTransaction > 1) {
        IgnoreError(CancelTransaction(), "the transaction failed already; that is reported");
      }
      if (err == noErr) {
        stage = kFullDiskAtWait;
        err = WaitForDurableCommit(RunningProcessLastCommit());
      }
      if (err != noErr) {
        send({kFullDiskFailed, first, err, stage});
        failed = true;
        break;
      }
      for (SInt32 id = first; id < first + perTransaction; ++id)
        send({kFullDiskAcknowledged, id, 0, 0});
    }
    if (failed && ending == kFullDiskPowerCut) platform::sim::SimulatePowerLoss(UInt32(room));
    if (failed && ending != kFullDiskClosed) _exit(0);
    if (room < 0)
      send({kFullDiskRoomTaken, 0, 0, SInt32(unlimited - platform::sim::DiskRoomLeft())});
    send({kFullDiskCheckpoint, 0, FlushCache(), 0});
    OSErr closed = ShutLogFile();
    if (OSErr err = CheckpointAndCloseDataFile(); closed == noErr) closed = err;
    send({kFullDiskCloseResult, 0, closed, 0});
    _exit(0);
  }

  ChildRun<FullDiskMessage> RunCase(SInt64 room, SInt32 perTransaction, FullDiskEnding ending) {
    for (const char* name : {"Base.Q7W", "Base.Q7L", "Base.Q7D"})
      IgnoreError(FSDeleteObject(Ref(name)), "the file may well not be there");
    EXPECT_EQ(FSCreateFile(Ref("Base.Q7D"), 'Q706', 'dat5'), noErr);
    PutFileBytes("Base.Q7D", base_);
    return RunCrashChild<FullDiskMessage>(
        [&](int fd) { RunChild(fd, room, perTransaction, ending); });
  }

  // Opens the files as the next opening does, on a disk with room: the
  // ids of the records found whole (a damaged one counts as -1).
  std::multiset<SInt32> Reopen() {
    std::multiset<SInt32> ids;
    EXPECT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
    EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    if (!DataFile().open) return ids;
    OpenRecordLayer();
    EXPECT_EQ(IntegrateLogFile(Ref("Base.Q7L")), noErr);
    for (const auto& [n, person] : Stored())
      ids.insert(person.memo == FullDiskMemo(person.id) ? person.id : -1);
    CloseTables();
    EXPECT_EQ(CloseDataSegments(), noErr);
    return ids;
  }

  std::vector<UInt8> base_;
};

TEST_F(FullDiskTest, AFullDiskLosesNoAcknowledgedRecordAndKeepsNoneThatFailed) {
  struct Mode {
    const char* name;
    SInt32 perTransaction;
  } modes[] = {{"saves", 1}, {"transactions of three", 3}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    // The room the whole workload takes, then rooms that end it at points
    // spread over it: in the data file's growth, the journal's, the log's.
    const ChildRun<FullDiskMessage> full = RunCase(-1, mode.perTransaction, kFullDiskClosed);
    ASSERT_TRUE(full.exitedNormally);
    SInt64 taken = 0;
    for (const FullDiskMessage& m : full.messages)
      if (m.kind == kFullDiskRoomTaken) taken = m.stage;
    ASSERT_GT(taken, 0);
    std::set<SInt32> failedAt;
    for (SInt32 step = 0; step < 12; ++step) {
      for (FullDiskEnding ending : {kFullDiskKilled, kFullDiskPowerCut, kFullDiskClosed}) {
        const SInt64 room = taken * step / 12;
        SCOPED_TRACE("room " + std::to_string(room) + ", ending " + std::to_string(ending));
        const ChildRun<FullDiskMessage> run = RunCase(room, mode.perTransaction, ending);
        ASSERT_TRUE(run.exitedNormally);
        std::multiset<SInt32> acknowledged;
        SInt32 failedFirst = 0;
        for (const FullDiskMessage& m : run.messages) {
          if (m.kind == kFullDiskAcknowledged) acknowledged.insert(m.id);
          if (m.kind == kFullDiskFailed) {
            failedFirst = m.id;
            failedAt.insert(m.id);
            EXPECT_EQ(m.err, dskFulErr) << "stage " << m.stage;
            // The change is refused, not its commit: a commit that cannot be
            // made durable cannot be taken back.
            EXPECT_NE(m.stage, kFullDiskAtWait);
          }
          // A checkpoint or close on the full disk says whether it worked;
          // whatever it says, the reopening below must find the same.
          if (m.kind == kFullDiskCheckpoint || m.kind == kFullDiskCloseResult) {
            EXPECT_TRUE(m.err == noErr || m.err == dskFulErr) << m.kind << ": " << m.err;
          }
        }
        ASSERT_NE(failedFirst, 0) << "the disk never filled";
        EXPECT_EQ(Reopen(), acknowledged);
        if (HasFailure()) return;
      }
    }
    // The rooms ended the workload at many points.
    EXPECT_GT(failedAt.size(), 3u);
  }
}

// The log integrated at an opening fills the disk midway: the integration
// answers dskFulErr with the actions it applied, the data file says no
// more than those were integrated, and the log keeps every byte. Whether
// the process is then killed or closes the files as a refused opening does,
// the next opening on a disk with room integrates the rest, and the data
// file ends with every record of the log.
TEST_F(FullDiskTest, AnIntegrationThatFillsTheDiskIsTakenUpByTheNextOpening) {
  // The run the log holds: the data file is put back as it was before it.
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  OpenRecordLayer();
  ASSERT_EQ(OpenCacheJournal(Ref("Base.Q7D")), noErr);
  ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  ASSERT_EQ(FlushCache(), noErr);
  const std::vector<UInt8> behind = FileBytes("Base.Q7D");
  std::multiset<SInt32> all;
  for (SInt32 id = 1; id <= kFullDiskRecords; ++id) {
    ASSERT_EQ(TrySave(id), noErr);
    all.insert(id);
  }
  ASSERT_EQ(WaitForDurableCommit(RunningProcessLastCommit()), noErr);
  ASSERT_EQ(ShutLogFile(), noErr);
  CloseTables();
  ASSERT_EQ(CheckpointAndCloseDataFile(), noErr);
  ASSERT_EQ(FSDeleteObject(Ref("Base.Q7W")), noErr);
  const std::vector<UInt8> log = FileBytes("Base.Q7L");

  // The child opens the data file behind its log and integrates it with
  // `room` left on the disk; it reports the result, the actions applied and
  // the position the data file then names, and ends.
  struct Report {
    SInt32 err = 0;
    SInt32 applied = 0;
    SInt32 named = 0;
  };
  auto integrate = [&](SInt64 room, bool killed) {
    for (const char* name : {"Base.Q7W", "Base.Q7D"})
      IgnoreError(FSDeleteObject(Ref(name)), "the file may well not be there");
    EXPECT_EQ(FSCreateFile(Ref("Base.Q7D"), 'Q706', 'dat5'), noErr);
    PutFileBytes("Base.Q7D", behind);
    const ChildRun<Report> run = RunCrashChild<Report>([&](int fd) {
      if (AttachDataFile(Ref("Base.Q7D"), false) != noErr) _exit(4);
      OpenRecordLayer();
      if (OpenCacheJournal(Ref("Base.Q7D")) != noErr) _exit(5);
      gOtherProcesses = [] {};
      platform::sim::DiskFullAfterBytes(room);
      LogIntegrationReport r;
      const OSErr err = IntegrateLogFile(Ref("Base.Q7L"), 0, false, &r);
      SendToParent(fd,
                   Report{err, r.actionsReplayed, SInt32(GetDataFileLogFields().currentAction)});
      if (killed) _exit(0);
      CloseTables();
      IgnoreError(CheckpointAndCloseDataFile(),
                  "a refused opening closes what it opened, whether or not the disk takes it");
      _exit(0);
    });
    EXPECT_TRUE(run.exitedNormally);
    return run.messages.empty() ? Report{1} : run.messages.front();
  };
  // The room a whole integration takes.
  const SInt64 unlimited = SInt64(1) << 40;
  ASSERT_EQ(integrate(unlimited, true).err, noErr);

  std::set<SInt32> stoppedAfter;
  for (SInt64 room : {SInt64(0), SInt64(200) << 10, SInt64(400) << 10, SInt64(700) << 10}) {
    for (bool killed : {true, false}) {
      SCOPED_TRACE("room " + std::to_string(room) + (killed ? ", killed" : ", closed"));
      const Report r = integrate(room, killed);
      EXPECT_EQ(r.err, dskFulErr);
      EXPECT_LT(r.applied, kFullDiskRecords);
      // The data file names the actions it holds, no more (the log began
      // at action 0 with the data file).
      EXPECT_EQ(r.named, r.applied);
      stoppedAfter.insert(r.applied);
      EXPECT_TRUE(FileBytes("Base.Q7L") == log) << "the log changed";
      // The next opening, with room again, goes on from there.
      EXPECT_EQ(Reopen(), all);
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(stoppedAfter.size(), 2u) << "the rooms stopped the integration at too few places";
}

}  // namespace
