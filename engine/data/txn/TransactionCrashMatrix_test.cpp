// The crash matrix of transactions: a child process runs transactions
// (three new records, now and then a change or a deletion of an older one)
// with the journal and a log, acknowledging every few validations and
// checkpointing now and then, and is killed at its n-th file write, for
// every n. The parent opens the file as the opening does (journal recovery
// first), integrates the log, and checks that the file holds exactly the
// records after some validated transaction L at or after the last
// acknowledged one: no transaction is ever half there, and none that was
// acknowledged is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/txn/LogOpening.h"
#include "engine/data/txn/LogReplay.h"
#include "engine/data/txn/TransactionTestSupport.h"
#include "platform/TestTempFolder.h"

using namespace txntest;

namespace {

constexpr int kTransactions = 10;
constexpr int kAckEvery = 2;
constexpr int kFlushEvery = 4;

enum Op : SInt32 { kSaveNew = 1, kRewrite = 2, kDelete = 3 };
struct Message {
  // 1: a record of a validated transaction, 2: acknowledged up to, 3: total
  // writes, 4: a record a transaction is about to validate (new ones -1)
  SInt32 kind;
  SInt32 transaction;
  SInt32 op;
  SInt32 record;
  SInt32 id;
};

std::vector<TransactionRenumbering> gFinal;
void KeepFinal(const std::vector<TransactionRenumbering>& map) { gFinal = map; }

class TransactionCrashMatrixTest : public TransactionTest,
                                   public ::testing::WithParamInterface<CrashMode> {
 protected:
  void SetUp() override {
    TransactionTest::SetUp();
    char shm[] = "/dev/shm/q7txn.XXXXXX";
    // A killed process, not a lost disk cache, is what is modelled: memory
    // backed files keep the many syncs quick.
    if (mkdtemp(shm)) {
      base_ = BaseBytes();
      platform::test::RemoveTempFolder(dir_);
      dir_ = shm;
    } else {
      base_ = BaseBytes();
    }
  }
  // The data file with its empty table, closed.
  std::vector<UInt8> BaseBytes() {
    CloseTables();
    EXPECT_EQ(CloseDataSegments(), noErr);
    return FileBytes("Base.Q7D");
  }

  static void Send(int fd, const Message& m) { SendToParent(fd, m); }

  // The child's start: the base file opened with its journal and a new log,
  // then the end armed at its n-th write from here on.
  void StartChild(SInt32 crashAfterWrites) {
    if (AttachDataFile(Ref("Base.Q7D"), false) != noErr) _exit(4);
    OpenRecordLayer();
    if (OpenCacheJournal(Ref("Base.Q7D")) != noErr) _exit(5);
    if (CreateLogFile(Ref("Base.Q7L")) != noErr) _exit(6);
    if (WaitForDurableCommit(RunningProcessLastCommit()) != noErr) _exit(6);
    TransactionLayerHooks().validated = KeepFinal;
    platform::sim::ResetFileHooks();
    EndChildAfterWrites(crashAfterWrites, mode_);
  }
  // The data file with its empty table in place, no journal and no log.
  void PutBaseFiles() {
    IgnoreError(FSDeleteObject(Ref("Base.Q7W")), "the file may well not be there");
    IgnoreError(FSDeleteObject(Ref("Base.Q7L")), "the file may well not be there");
    IgnoreError(FSDeleteObject(Ref("Base.Q7D")), "the file may well not be there");
    EXPECT_EQ(FSCreateFile(Ref("Base.Q7D"), 'Q706', 'dat5'), noErr);
    PutFileBytes("Base.Q7D", base_);
  }

  [[noreturn]] void RunChild(int fd, SInt32 crashAfterWrites) {
    StartChild(crashAfterWrites);
    std::map<SInt32, SInt32> live;
    for (int t = 1; t <= kTransactions; ++t) {
      std::vector<Message> done;
      if (StartTransaction() != noErr) _exit(7);
      std::map<SInt32, SInt32> made;  // transaction number to id
      for (int i = 0; i < 3; ++i) {
        const SInt32 id = t * 100 + i;
        made[SaveNew(id, std::string(size_t(20 + id % 200), 'x'))] = id;
      }
      if (t % 3 == 0 && !live.empty()) {
        const SInt32 victim = std::next(live.begin(), t % SInt32(live.size()))->first;
        const SInt32 id = t * 100 + 50;
        if (Change(victim, id, "changed") != noErr) _exit(8);
        done.push_back({1, t, kRewrite, victim, id});
      }
      if (t % 4 == 0 && live.size() > 1) {
        const SInt32 victim = live.begin()->first;
        UnloadCurrentRecord(people_);
        if (DeleteStoredRecord(people_, victim) != noErr) _exit(9);
        done.push_back({1, t, kDelete, victim, 0});
      }
      // Killed inside the validation, the transaction may be whole in the
      // file without its numbers reported: what it does is said first.
      for (const Message& m : done) Send(fd, Message{4, t, m.op, m.record, m.id});
      for (const auto& [number, id] : made) Send(fd, Message{4, t, kSaveNew, -1, id});
      gFinal.clear();
      if (ValidateTransaction() != noErr) _exit(10);
      UnloadCurrentRecord(people_);
      for (const TransactionRenumbering& m : gFinal)
        done.push_back({1, t, kSaveNew, m.finalNumber, made[m.transactionNumber]});
      for (const Message& m : done) {
        if (m.op == kDelete) {
          live.erase(m.record);
        } else {
          live[m.record] = m.id;
        }
        Send(fd, m);
      }
      if (t % kAckEvery == 0) {
        if (WaitForDurableCommit(RunningProcessLastCommit()) != noErr) _exit(11);
        Send(fd, Message{2, t, 0, 0, 0});
      }
      if (t % kFlushEvery == 0 && FlushCache() != noErr) _exit(12);
    }
    if (ShutLogFile() != noErr) _exit(13);
    if (CheckpointAndCloseDataFile() != noErr) _exit(14);
    Send(fd, Message{3, 0, 0, 0, SInt32(platform::sim::FileWriteCalls())});
    _exit(0);
  }

  struct Outcome {
    std::vector<Message> records;
    std::vector<Message> planned;
    int lastAck = 0;
    SInt32 totalWrites = -1;
    bool exitedNormally = false;
  };

  Outcome RunCase(SInt32 crashAfterWrites) {
    PutBaseFiles();
    const ChildRun<Message> run =
        RunCrashChild<Message>([&](int fd) { RunChild(fd, crashAfterWrites); });
    Outcome out;
    for (const Message& m : run.messages) {
      if (m.kind == 1) out.records.push_back(m);
      if (m.kind == 4) out.planned.push_back(m);
      if (m.kind == 2) out.lastAck = m.transaction;
      if (m.kind == 3) out.totalWrites = m.id;
    }
    out.exitedNormally = run.exitedNormally;
    return out;
  }

  static std::map<SInt32, SInt32> Expected(const Outcome& out, int last) {
    std::map<SInt32, SInt32> live;
    for (const Message& m : out.records) {
      if (m.transaction > last) break;
      if (m.op == kDelete)
        live.erase(m.record);
      else
        live[m.record] = m.id;
    }
    return live;
  }

  // Opens the file as the opening does, integrates the log and answers the
  // transaction whose state the file holds (-1 when none from lastAck on).
  int Verify(const Outcome& out) {
    EXPECT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
    EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    if (!DataFile().open) return -1;
    OpenRecordLayer();
    if (FSRefExists(Ref("Base.Q7L")) == noErr) {
      EXPECT_EQ(IntegrateLogFile(Ref("Base.Q7L")), noErr);
    }
    std::map<SInt32, SInt32> found;
    for (const auto& [n, person] : Stored()) found[n] = person.id;
    CloseTables();
    EXPECT_EQ(CloseDataSegments(), noErr);
    int reported = 0;
    for (const Message& m : out.records) reported = std::max<int>(reported, m.transaction);
    for (int last = reported; last >= out.lastAck; --last)
      if (Expected(out, last) == found) return last;
    // The transaction after the last reported one, whole, at numbers the
    // child never got to tell: its changes where said, its new records
    // (known by their ids) anywhere else.
    std::map<SInt32, SInt32> known = Expected(out, reported);
    std::multiset<SInt32> newIds;
    for (const Message& m : out.planned) {
      if (m.transaction != reported + 1) continue;
      if (m.op == kDelete) {
        known.erase(m.record);
      } else if (m.op == kRewrite) {
        known[m.record] = m.id;
      } else {
        newIds.insert(m.id);
      }
    }
    if (!newIds.empty() || known != Expected(out, reported)) {
      bool whole = true;
      for (const auto& [n, id] : found) {
        auto k = known.find(n);
        if (k != known.end() && k->second == id) {
          known.erase(k);
        } else if (auto it = newIds.find(id); it != newIds.end()) {
          newIds.erase(it);
        } else {
          whole = false;
        }
      }
      if (whole && known.empty() && newIds.empty()) return reported + 1;
    }
    std::string seen;
    for (const auto& [n, id] : found) seen += " " + std::to_string(n) + ":" + std::to_string(id);
    ADD_FAILURE() << "the file holds" << seen << "; " << out.records.size() << " records reported";
    return -1;
  }

  std::vector<UInt8> base_;
  CrashMode mode_ = CrashMode::kProcessDeath;
};

TEST_P(TransactionCrashMatrixTest, EveryCrashKeepsWholeAcknowledgedTransactions) {
  mode_ = GetParam();
  const Outcome full = RunCase(0);
  ASSERT_TRUE(full.exitedNormally);
  ASSERT_GT(full.totalWrites, 0);
  EXPECT_EQ(Verify(full), kTransactions);
  CrashAtEveryWrite("of transactions", mode_, full.totalWrites, [&](SInt32 n) {
    const Outcome out = RunCase(n);
    const int held = Verify(out);
    EXPECT_GE(held, out.lastAck) << "after transaction " << out.lastAck << " was acknowledged";
    return held;
  });
}

INSTANTIATE_TEST_SUITE_P(BothModes, TransactionCrashMatrixTest, ::testing::ValuesIn(kCrashModes),
                         [](const auto& info) { return CrashModeName(info.param); });

// The log's actions wait in memory and go to the file in batches, so a crash
// can fall anywhere in a batch that holds another process's open
// transaction besides the saves being committed. Whatever the point, the
// log holds every record the data file holds: the log replayed onto the
// empty file gives each of them, with the same contents, at the same
// number. Only new records are made, so nothing the log holds later can
// stand in for one it lacks.
struct LogOrderMessage {
  SInt32 kind;  // 1: a record saved or validated, 2: every one so far is durable
  SInt32 record;
  SInt32 id;
};

class LogOrderCrashMatrixTest : public TransactionCrashMatrixTest {
 protected:
  [[noreturn]] void RunLogOrderChild(int fd, SInt32 crashAfterWrites) {
    StartChild(crashAfterWrites);
    if (RecordLogFileInDataFile(Ref("Base.Q7L")) != noErr) _exit(15);
    auto saved = [&](SInt32 record, SInt32 id) {
      SendToParent(fd, LogOrderMessage{1, record, id});
    };
    for (int round = 1; round <= 4; ++round) {
      // Process 2 opens a transaction whose actions wait in the log...
      Become(2);
      if (StartTransaction() != noErr) _exit(7);
      std::map<SInt32, SInt32> made;
      for (int i = 0; i < 2; ++i) {
        const SInt32 id = round * 100 + i;
        made[SaveNew(id, std::string(size_t(30 + id % 90), 'q'))] = id;
      }
      UnloadCurrentRecord(people_);
      // ...while process 1's single saves commit and carry them out.
      Become(1);
      for (int i = 5; i < 5 + round % 3 + 1; ++i) {
        const SInt32 id = round * 100 + i;
        const SInt32 record = SaveNew(id, std::string(size_t(10 + id % 70), 's'));
        UnloadCurrentRecord(people_);
        saved(record, id);
        // Now and then each save is acknowledged: the journal's sync then
        // carries process 2's waiting actions too.
        if (round % 2 == 1) {
          if (WaitForDurableCommit(RunningProcessLastCommit()) != noErr) _exit(11);
          SendToParent(fd, LogOrderMessage{2, 0, 0});
        }
      }
      Become(2);
      gFinal.clear();
      if (ValidateTransaction() != noErr) _exit(10);
      UnloadCurrentRecord(people_);
      for (const TransactionRenumbering& m : gFinal)
        saved(m.finalNumber, made[m.transactionNumber]);
      Become(1);
      if (WaitForDurableCommit(RunningProcessLastCommit()) != noErr) _exit(11);
      SendToParent(fd, LogOrderMessage{2, 0, 0});
      if (round == 3 && FlushCache() != noErr) _exit(12);
    }
    if (ShutLogFile() != noErr) _exit(13);
    if (CheckpointAndCloseDataFile() != noErr) _exit(14);
    SendToParent(fd, LogOrderMessage{3, 0, SInt32(platform::sim::FileWriteCalls())});
    _exit(0);
  }

  // The opening's judgement of the log the data file names, made as the
  // opening makes it: on the data file as its journal's replay will leave
  // it, before anything is written.
  OSErr CheckLogAsTheOpeningDoes(LogOpeningReport* report) {
    JournalReplayPlan plan;
    if (OSErr err = ReadDataFileJournal(Ref("Base.Q7D"), &plan)) return err;
    SetPendingDataFileWrites(&plan.writes);
    HoldDataFileWrites(true);
    OSErr err = AttachDataFile(Ref("Base.Q7D"), false);
    if (err == noErr) {
      err = CheckLogBeforeOpening(report);
      ForgetDataFileUnchanged();
    }
    SetPendingDataFileWrites(nullptr);
    HoldDataFileWrites(false);
    return err;
  }

  // The stored records of the data file as it is now.
  std::map<SInt32, Person> OpenAndRead() {
    EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    if (!DataFile().open) return {};
    OpenRecordLayer();
    Dump d = Stored();
    CloseTables();
    EXPECT_EQ(CloseDataSegments(), noErr);
    return d;
  }
};

TEST_P(LogOrderCrashMatrixTest, TheLogHoldsEveryRecordTheDataFileHolds) {
  mode_ = GetParam();
  auto run = [&](SInt32 crashAfterWrites) {
    PutBaseFiles();
    return RunCrashChild<LogOrderMessage>([&](int fd) { RunLogOrderChild(fd, crashAfterWrites); });
  };
  // Checks one run's files; answers how many records the data file holds.
  auto verify = [&](const ChildRun<LogOrderMessage>& out) {
    std::map<SInt32, SInt32> durable, reported;
    for (const LogOrderMessage& m : out.messages) {
      if (m.kind == 1) reported[m.record] = m.id;
      if (m.kind == 2) durable = reported;
    }
    // Whatever the crash left, the log is the data file's own to the
    // opening: it lacks nothing the data file will hold.
    LogOpeningReport judged;
    EXPECT_EQ(CheckLogAsTheOpeningDoes(&judged), noErr)
        << "the log ends at action " << judged.logEndAction << ", the data file at "
        << judged.dataFileAction;
    EXPECT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
    const Dump held = OpenAndRead();
    // The next opening takes the log as the crash left it: what the data
    // file lacks is integrated, a batch a power cut kept from the log is cut
    // away, and the next action goes where a reader finds it, numbered as
    // the data file counts.
    Become(1);
    EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    if (DataFile().open) {
      OpenRecordLayer();
      EXPECT_EQ(OpenLogAtOpening(), noErr);
      const SInt32 next = SaveNew(999);
      UnloadCurrentRecord(people_);
      EXPECT_EQ(ShutLogFile(), noErr);
      const UInt64 action = GetDataFileLogFields().currentAction;
      CloseTables();
      EXPECT_EQ(CloseDataSegments(), noErr);
      LogFileReader reader(Ref("Base.Q7L"));
      EXPECT_EQ(reader.Open(), 0);
      reader.Parse(true);
      const LogFileHeader header = reader.GetFileHeader();
      EXPECT_EQ(header.EndAction(), action);
      EXPECT_EQ(reader.GoToAction(action), action - header.FirstAction());
      EXPECT_EQ(reader.GetCurrentActionHeader().record, next);
    }
    for (const auto& [record, id] : durable) {
      auto it = held.find(record);
      EXPECT_TRUE(it != held.end() && it->second.id == id)
          << "record " << record << " (id " << id << ") was durable and is not in the file";
    }
    // The log replayed onto the empty file.
    EXPECT_EQ(FSDeleteObject(Ref("Base.Q7D")), noErr);
    EXPECT_EQ(FSCreateFile(Ref("Base.Q7D"), 'Q706', 'dat5'), noErr);
    PutFileBytes("Base.Q7D", base_);
    EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    if (!DataFile().open) return -1;
    OpenRecordLayer();
    if (FSRefExists(Ref("Base.Q7L")) == noErr) {
      EXPECT_EQ(IntegrateLogFile(Ref("Base.Q7L")), noErr);
    }
    const Dump replayed = Stored();
    CloseTables();
    EXPECT_EQ(CloseDataSegments(), noErr);
    for (const auto& [record, person] : held) {
      auto it = replayed.find(record);
      EXPECT_TRUE(it != replayed.end() && it->second == person)
          << "the data file holds record " << record << " (id " << person.id
          << ") and the log does not";
    }
    return int(held.size());
  };
  const ChildRun<LogOrderMessage> full = run(0);
  ASSERT_TRUE(full.exitedNormally);
  SInt32 totalWrites = -1;
  for (const LogOrderMessage& m : full.messages)
    if (m.kind == 3) totalWrites = m.id;
  ASSERT_GT(totalWrites, 0);
  EXPECT_EQ(verify(full), 4 * 2 + 2 + 3 + 1 + 2);
  const int distinct = CrashAtEveryWrite("of the log's order", mode_, totalWrites,
                                         [&](SInt32 n) { return verify(run(n)); });
  if (CrashMatrixRunsEveryPoint()) {
    EXPECT_GT(distinct, 4) << "the crashes should fall between many different saves";
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, LogOrderCrashMatrixTest, ::testing::ValuesIn(kCrashModes),
                         [](const auto& info) { return CrashModeName(info.param); });

}  // namespace
