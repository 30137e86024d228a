#include "engine/data/txn/LogReplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/LogTruncation.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/txn/LogFileHandle.h"
#include "engine/data/txn/LogOpening.h"
#include "engine/data/txn/LogSelectors.h"
#include "engine/data/txn/TransactionTestSupport.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/ResponderTestSupport.h"

using namespace txntest;

namespace {

class LogReplayTest : public TransactionTest {
 protected:
  void SetUp() override {
    TransactionTest::SetUp();
    ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  }
  void TearDown() override {
    EXPECT_EQ(ShutLogFile(), noErr);
    TransactionTest::TearDown();
  }

  // The data file's bytes as a copy taken now would hold them.
  std::vector<UInt8> Snapshot() {
    EXPECT_EQ(FlushCache(), noErr);
    return FileBytes("Base.Q7D");
  }
  // CheckLogBeforeOpening with the alert `source` answered by item
  // `scripted` (0: nobody answers, the headless policy decides), then
  // then(its result) under the same script.
  template <typename Then>
  OSErr CheckAnswered(const char* source, SInt32 scripted, LogOpeningReport* checked, Then then) {
    platform::test::ScriptedResponder script;
    if (scripted)
      script.Expect(platform::QuestionKind::kAlert, source, platform::ItemAnswer(scripted));
    else
      platform::sim::EndResponderScript();
    const OSErr err = CheckLogBeforeOpening(checked);
    then(err);
    return err;
  }
  // Puts a copy in place of the data file and opens it.
  void OpenCopy(const std::vector<UInt8>& bytes) {
    Become(1);
    CloseTables();
    ASSERT_EQ(CloseDataSegments(), noErr);
    ASSERT_EQ(FSDeleteObject(Ref("Base.Q7D")), noErr);
    ASSERT_EQ(FSCreateFile(Ref("Base.Q7D"), 'Q706', 'Q7DT'), noErr);
    PutFileBytes("Base.Q7D", bytes);
    ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    OpenRecordLayer();
  }
};

// The log replayed onto a copy of the data file taken at any point of a run
// gives the records the run ended with. The run mixes plain saves, changes
// and deletions, a validated transaction that reuses deleted numbers, a
// cancelled one, and one of another process open across other changes.
TEST_F(LogReplayTest, ReplayOntoACopyTakenAtAnyActionGivesTheSameRecords) {
  std::vector<std::pair<std::string, std::vector<UInt8>>> copies;
  auto copy = [&](const std::string& when) { copies.push_back({when, Snapshot()}); };

  copy("empty file");
  for (SInt32 id : {1, 2, 3, 4}) SaveNew(id, "m" + std::to_string(id));
  copy("four saved");
  ASSERT_EQ(Change(1, 20, "changed"), noErr);
  ASSERT_EQ(DeleteStoredRecord(people_, 3), noErr);
  UnloadCurrentRecord(people_);
  copy("changed and deleted");

  ASSERT_EQ(StartTransaction(), noErr);
  ASSERT_EQ(DeleteStoredRecord(people_, 0), noErr);
  ASSERT_EQ(Change(2, 30, "in transaction"), noErr);
  SaveNew(40, "new one");
  SaveNew(41, "new two");
  SaveNew(42, "dropped again");
  ASSERT_EQ(DeleteStoredRecord(people_, kFirstTransactionRecord + 2), noErr);
  ASSERT_EQ(Change(kFirstTransactionRecord, 43, "new one changed"), noErr);
  copy("inside the transaction");
  ASSERT_EQ(ValidateTransaction(), noErr);
  UnloadCurrentRecord(people_);
  copy("validated");

  ASSERT_EQ(StartTransaction(), noErr);
  SaveNew(50);
  ASSERT_EQ(Change(1, 51), noErr);
  ASSERT_EQ(CancelTransaction(), noErr);
  copy("cancelled");

  Become(2);
  ASSERT_EQ(StartTransaction(), noErr);
  SaveNew(60, "other process");
  Become(1);
  SaveNew(61, "meanwhile");
  UnloadCurrentRecord(people_);
  copy("another transaction open");
  Become(2);
  // The moment a crash between the log write and the journal commit leaves
  // behind: the log holds the validation, the data file does not.
  copy("before the validation's commit");
  ASSERT_EQ(ValidateTransaction(), noErr);
  UnloadCurrentRecord(people_);
  Become(1);
  SaveNew(70, "last");
  UnloadCurrentRecord(people_);

  const Dump final = Stored();
  ASSERT_EQ(final.size(), 7u);
  EXPECT_EQ(final.at(0), (Person{43, "new one changed"}));  // the deleted numbers came back
  EXPECT_EQ(final.at(3), (Person{41, "new two"}));
  const UInt64 end = CurrentLogFileHeader().EndAction();
  ASSERT_EQ(ShutLogFile(), noErr);

  for (const auto& [when, bytes] : copies) {
    SCOPED_TRACE(when);
    OpenCopy(bytes);
    EXPECT_TRUE(LogHoldsActionsDataFileLacks(Ref("Base.Q7L")));
    LogIntegrationReport report;
    ASSERT_EQ(IntegrateLogFile(Ref("Base.Q7L"), 0, false, &report), noErr);
    EXPECT_EQ(report.lastPosition, end);
    EXPECT_EQ(Stored(), final);
    EXPECT_EQ(CountTableRecords(people_), 7);
    EXPECT_EQ(GetDataFileLogFields().currentAction, end);
    EXPECT_FALSE(LogHoldsActionsDataFileLacks(Ref("Base.Q7L")));
    // Integrating again finds nothing to do.
    ASSERT_EQ(IntegrateLogFile(Ref("Base.Q7L"), 0, false, &report), noErr);
    EXPECT_EQ(report.actionsReplayed, 0);
    EXPECT_EQ(Stored(), final);
  }
}

// The log holds records as they were stored: no trigger of the replaying
// process runs while they are written back.
TEST_F(LogReplayTest, TriggersAreSuspendedWhileTheLogIsReplayed) {
  const std::vector<UInt8> start = Snapshot();
  SaveNew(1);
  SaveNew(2);
  UnloadCurrentRecord(people_);
  OpenCopy(start);
  static std::vector<bool> suspended;
  suspended.clear();
  RecordLayerHooks().indexUpkeep = [](SInt16, SInt32, const RecordBuffer*, const RecordBuffer*) {
    suspended.push_back(TableTriggersSuspended());
    return OSErr(noErr);
  };
  LogIntegrationReport report;
  ASSERT_EQ(IntegrateLogFile(Ref("Base.Q7L"), 0, false, &report), noErr);
  RecordLayerHooks().indexUpkeep = nullptr;
  EXPECT_EQ(suspended, (std::vector<bool>{true, true}));
  EXPECT_FALSE(TableTriggersSuspended());
}

TEST_F(LogReplayTest, TransactionsLeftOpenGetACancellation) {
  SaveNew(1);
  const std::vector<UInt8> start = Snapshot();
  Become(2);
  ASSERT_EQ(StartTransaction(), noErr);
  SaveNew(2);
  ASSERT_EQ(ShutLogFile(), noErr);  // the run stops with the transaction open
  ASSERT_EQ(CancelTransaction(), noErr);
  Become(1);

  OpenCopy(start);
  LogIntegrationReport report;
  ASSERT_EQ(IntegrateLogFile(Ref("Base.Q7L"), 0, false, &report), noErr);
  EXPECT_EQ(report.cancellationsAppended, 1);
  EXPECT_EQ(Stored(), (Dump{{0, {1, ""}}}));
  LogFileReader reader(Ref("Base.Q7L"));
  ASSERT_EQ(reader.Open(), 0);
  EXPECT_EQ(reader.Parse(true), 0);  // the start now has its pair
  const UInt64 last = reader.GetFileHeader().EndAction();
  reader.GoToAction(reader.GetFileHeader().FirstAction());
  ASSERT_EQ(reader.GoToAction(last), last);
  EXPECT_EQ(reader.GetCurrentActionHeader().kind, kLogTransactionCancel);
  EXPECT_EQ(reader.GetCurrentActionHeader().process, 2);
  EXPECT_EQ(GetDataFileLogFields().currentAction, last);
}

// The handle reads the log by number, and replays one process's transaction
// without the actions another process logged meanwhile.
TEST_F(LogReplayTest, TheLogHandleReadsByNumberAndReplaysOneTransaction) {
  SaveNew(1);
  const std::vector<UInt8> start = Snapshot();
  const UInt64 before = GetDataFileLogFields().currentAction;
  Become(2);
  ASSERT_EQ(StartTransaction(), noErr);
  SaveNew(2, "in the transaction");
  Become(1);
  SaveNew(3, "beside it");
  Become(2);
  ASSERT_EQ(ValidateTransaction(), noErr);
  Become(1);
  ASSERT_EQ(ShutLogFile(), noErr);

  LogOperationResult missing;
  LogFileHandle none;
  none.OpenAndParse(&missing, Ref("None.Q7L"));
  EXPECT_EQ(missing.status, kLogStatusNoFile);
  EXPECT_EQ(missing.fileName, "None.Q7L");
  EXPECT_FALSE(none.IsOpen());
  EXPECT_EQ(none.GetActionHeaderAt(1), nullptr);

  OpenCopy(start);
  LogFileHandle handle;
  LogOperationResult result;
  handle.OpenAndParse(&result, Ref("Base.Q7L"));
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.fullPath, FSRefGetColonPath(Ref("Base.Q7L")));
  UInt32 now = 0;
  GetDateTime(&now);
  EXPECT_EQ(result.dateTime, now);
  // start, record of 2, record of 1, validation after the data file's own.
  const UInt64 first = handle.GetFirstActionNumber();
  ASSERT_EQ(handle.GetActionCount(), before - first + 4);
  const UInt64 startAt = before + 1;
  const LogActionHeader* h = handle.GetActionHeaderAt(startAt);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->kind, kLogTransactionStart);
  EXPECT_EQ(h->process, 2);
  EXPECT_EQ(handle.GetPayloadLengthAt(startAt), 2);
  ASSERT_NE(handle.GetPayloadAt(startAt + 2), nullptr);
  EXPECT_EQ(handle.GetActionHeaderAt(startAt + 2)->process, 1);
  EXPECT_EQ(handle.GetActionHeaderAt(handle.GetEndActionNumber() + 1), nullptr);

  std::vector<OpenTransactionMark> marks;
  handle.CollectOpenTransactionsAt(startAt + 2, &marks);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].process, 2);
  EXPECT_EQ(marks[0].startAction, startAt);
  handle.CollectOpenTransactionsAt(handle.GetEndActionNumber(), &marks);
  EXPECT_TRUE(marks.empty()) << "validated by the end";

  CurrentLogReplayStacks().Reset();
  ASSERT_EQ(ReplayTransaction(handle, {2, startAt}, handle.GetEndActionNumber()), noErr);
  std::vector<SInt32> ids;
  for (const auto& [number, person] : Stored()) ids.push_back(person.id);
  EXPECT_EQ(ids, (std::vector<SInt32>{1, 2})) << "process 1's record is not the transaction's";
}

TEST_F(LogReplayTest, RecordActionsReplayIdempotently) {
  SaveNew(1, "one");
  UnloadCurrentRecord(people_);
  std::vector<UInt8> image;
  ASSERT_EQ(ReadStoredRecordImage(people_, 0, image), noErr);
  LogActionHeader h;
  h.table = people_;
  struct Case {
    const char* what;
    SInt8 kind;
    SInt32 record;
    Dump after;
  };
  const Case cases[] = {
      {"new record over an existing one", kLogNewRecord, 0, {{0, {1, "one"}}}},
      {"changed record where none is", kLogChangedRecord, 2, {{0, {1, "one"}}, {2, {1, "one"}}}},
      {"deletion", kLogDeleteRecord, 2, {{0, {1, "one"}}}},
      {"deletion of a record already gone", kLogDeleteRecord, 2, {{0, {1, "one"}}}},
      {"a transaction number outside its transaction",
       kLogNewRecord,
       kFirstTransactionRecord,
       {{0, {1, "one"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.kind = c.kind;
    h.record = c.record;
    const bool data = c.kind != kLogDeleteRecord;
    ASSERT_EQ(ReplayLoggedRecordOperation(h, data ? image.data() : nullptr,
                                          data ? SInt32(image.size()) : 0),
              noErr);
    EXPECT_EQ(Stored(), c.after);
  }
}

// --- The log at the opening -------------------------------------------------

// The data file names its log; the log then gets two saves the data file
// lacks (a copy taken before them is put in place), and the opening is
// answered in each way a person could.
// What the backup module's hooks hear of an integration at opening.
std::vector<std::string> gIntegrationCalls;
bool gIntegrateWithoutAsking = false;

TEST_F(LogReplayTest, TheOpeningIntegratesWhatTheDataFileLacksAsAnswered) {
  struct Case {
    const char* name;
    SInt32 scripted;  // the dialog's answer, 0: the headless policy
    bool automatic;   // the backup settings integrate without asking
    bool recordsBack;
    bool logOpen;
    OSErr result;  // a cancelled question refuses the opening
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"headless: integrated", 0, false, true, true, noErr, {"starting", "ended 0 asked"}},
      {"integrate",
       kLogIntegrationIntegrate,
       false,
       true,
       true,
       noErr,
       {"starting", "ended 0 asked"}},
      {"without asking", -1, true, true, true, noErr, {"starting", "ended 0 automatic"}},
      {"a new log instead", kLogIntegrationNewLog, false, false, true, noErr, {"new log"}},
      {"cancelled", kLogIntegrationCancel, false, false, false, userCanceledErr, {}},
  };
  LogOpeningHooks& hooks = LogOpeningAnswers();
  hooks.integrateWithoutAsking = [](UInt64* last) {
    *last = 0;
    return gIntegrateWithoutAsking;
  };
  hooks.integrationStarting = [] { gIntegrationCalls.push_back("starting"); };
  hooks.integrationEnded = [](OSErr err, bool automatic, const FSRef&) {
    gIntegrationCalls.push_back("ended " + std::to_string(err) +
                                (automatic ? " automatic" : " asked"));
  };
  hooks.newLogInsteadOfIntegration = [] { gIntegrationCalls.push_back("new log"); };
  SInt32 id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gIntegrationCalls.clear();
    gIntegrateWithoutAsking = c.automatic;
    EXPECT_EQ(ShutLogFile(), noErr);
    IgnoreError(FSDeleteObject(Ref("Base.Q7L")), "the file may well not be there");
    ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
    ASSERT_EQ(RecordLogFileInDataFile(Ref("Base.Q7L")), noErr);
    const std::vector<UInt8> copy = Snapshot();
    const Dump before = Stored();
    SaveNew(++id, "lacking");
    SaveNew(++id);
    UnloadCurrentRecord(people_);
    const Dump after = Stored();
    ASSERT_EQ(ShutLogFile(), noErr);
    OpenCopy(copy);
    ASSERT_EQ(Stored(), before);

    LogOpeningReport report;
    OSErr err = noErr;
    if (c.scripted > 0) {
      platform::test::ScriptedResponder script;
      script.Expect(platform::QuestionKind::kModalDialog, "LogIntegrationDialog",
                    platform::ItemAnswer(c.scripted));
      err = OpenLogAtOpening(&report);
    } else if (c.scripted < 0) {
      platform::test::ScriptedResponder script;  // any question fails the test
      err = OpenLogAtOpening(&report);
    } else {
      err = OpenLogAtOpening(&report);
    }
    EXPECT_EQ(err, c.result);
    EXPECT_TRUE(report.named);
    EXPECT_TRUE(report.lacking);
    EXPECT_EQ(Stored(), c.recordsBack ? after : before);
    EXPECT_EQ(LogFileIsOpen(), c.logOpen);
    EXPECT_EQ(gIntegrationCalls, c.calls);
    if (c.recordsBack) {
      EXPECT_EQ(report.integration.actionsReplayed, 2);
      EXPECT_FALSE(LogHoldsActionsDataFileLacks(Ref("Base.Q7L")));
    }
    if (c.scripted == kLogIntegrationNewLog) {
      EXPECT_EQ(CurrentLogFileHeader().ActionCount(), 0u);
      EXPECT_FALSE(LogHoldsActionsDataFileLacks(Ref("Base.Q7L")));
    }
  }
  hooks = LogOpeningHooks{};
}

// A rollback's log, cut after one of its actions, is one the opening takes
// whole: it integrates the kept actions into a copy taken before them, goes
// on with that log, and the next action follows the kept ones.
TEST_F(LogReplayTest, TheOpeningIntegratesALogCutAfterAnActionAndGoesOnWithIt) {
  LogOpeningHooks& hooks = LogOpeningAnswers();
  hooks.integrateWithoutAsking = [](UInt64* last) {
    *last = 0;
    return true;
  };
  ASSERT_EQ(RecordLogFileInDataFile(Ref("Base.Q7L")), noErr);
  const UInt64 first = CurrentLogFileHeader().FirstAction();
  const std::vector<UInt8> copy = Snapshot();
  SaveNew(71, "kept");
  SaveNew(72, "kept too");
  const Dump kept = Stored();
  SaveNew(73, "cut away");
  UnloadCurrentRecord(people_);
  ASSERT_EQ(ShutLogFile(), noErr);
  ASSERT_EQ(TruncateLogFileAfterAction(Ref("Base.Q7L"), first + 2), 0);
  OpenCopy(copy);

  LogOpeningReport report;
  ASSERT_EQ(OpenLogAtOpening(&report), noErr);
  EXPECT_EQ(report.integration.actionsReplayed, 2);
  EXPECT_EQ(Stored(), kept);
  ASSERT_TRUE(LogFileIsOpen());
  SaveNew(74, "after the rollback");
  UnloadCurrentRecord(people_);
  ASSERT_EQ(ShutLogFile(), noErr);
  LogFileReader reader(Ref("Base.Q7L"));
  ASSERT_EQ(reader.Open(), 0);
  EXPECT_EQ(reader.Parse(true), 0);
  EXPECT_EQ(reader.GetFileHeader().EndAction(), first + 3);
  ASSERT_EQ(reader.GoToAction(first + 3), 3u);
  EXPECT_EQ(reader.GetCurrentActionHeader().kind, kLogNewRecord);
  hooks = LogOpeningHooks{};
}

// The opening ends with its log or not at all: a missing log is replaced
// only on a person's yes (the daemon's policy refuses), and a log whose
// actions cannot be read is refused before the opening writes, with the
// log left closed and as it was.
TEST_F(LogReplayTest, TheOpeningEndsWithItsLogOrNotAtAll) {
  struct Case {
    const char* name;
    bool missing;        // the log is deleted, else the data file lacks its last actions
    SInt32 scripted;     // the missing-log answer, 0: the headless policy
    bool damagedAction;  // the log's first action is damaged
    OSErr checked;       // CheckLogBeforeOpening
    OSErr opened;        // OpenLogAtOpening
    bool logOpen;
    bool logThere;
  };
  const Case cases[] = {
      {"missing, headless", true, 0, 0, fnfErr, fnfErr, false, false},
      {"missing, a new log accepted", true, kMissingLogNewLog, 0, noErr, noErr, true, true},
      {"missing, cancelled", true, kMissingLogCancel, 0, fnfErr, fnfErr, false, false},
      {"an action the integration cannot read", false, 0, true, kLogStatusBadData,
       kLogStatusBadData, false, true},
  };
  SInt32 id = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShutLogFile(), noErr);
    IgnoreError(FSDeleteObject(Ref("Base.Q7L")), "the file may well not be there");
    ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
    ASSERT_EQ(RecordLogFileInDataFile(Ref("Base.Q7L")), noErr);
    const std::vector<UInt8> copy = Snapshot();
    SaveNew(++id, "lacking");
    SaveNew(++id);
    UnloadCurrentRecord(people_);
    const Dump after = Stored();
    ASSERT_EQ(ShutLogFile(), noErr);
    if (c.missing) {
      ASSERT_EQ(FSDeleteObject(Ref("Base.Q7L")), noErr);
    } else {
      OpenCopy(copy);
    }
    if (c.damagedAction) {
      std::vector<UInt8> bytes = FileBytes("Base.Q7L");
      ASSERT_GT(bytes.size(), size_t(kLogHeaderSize + 4));
      for (SInt32 i = 0; i < 4; ++i) bytes[size_t(kLogHeaderSize + i)] ^= 0xA5;
      PutFileBytes("Base.Q7L", bytes);
    }
    const std::vector<UInt8> logBytes = c.missing ? std::vector<UInt8>{} : FileBytes("Base.Q7L");

    LogOpeningReport checked;
    LogOpeningReport report;
    OSErr err = noErr;
    const OSErr checkErr =
        CheckAnswered("MissingLogAlert", c.scripted, &checked, [&](OSErr checkedErr) {
          // The opening goes on only when the check let it.
          err = checkedErr == noErr ? OpenLogAtOpening(&report) : checkedErr;
        });
    EXPECT_EQ(checkErr, c.checked);
    EXPECT_EQ(checked.missing, c.missing);
    EXPECT_EQ(err, c.opened);
    EXPECT_EQ(LogFileIsOpen(), c.logOpen);
    EXPECT_EQ(FSRefExists(Ref("Base.Q7L")) == noErr, c.logThere);
    if (c.damagedAction) {
      EXPECT_EQ(FileBytes("Base.Q7L"), logBytes) << "the refused log changed";
      EXPECT_NE(Stored(), after) << "records came from a damaged log";
    }
  }
}

// Whose log it is: the log names the data file it was written for (header
// words 1 and 7) and ends no earlier than the data file's current action.
// Another data file's log and an older copy of the data file's own are
// refused before anything is written, the log left byte for byte; an older
// copy gives way to a new log only on a yes, kept under another name; a
// log that names no data file is taken and marked.
TEST_F(LogReplayTest, TheOpeningTakesOnlyTheDataFilesOwnLog) {
  constexpr UInt64 kOurs = 0x0123456789ABCDEFull;
  constexpr UInt64 kOther = 0x0F1E2D3C4B5A6978ull;
  enum Log { kCurrent, kOlderCopy, kAheadOfACopiedDataFile };
  struct Case {
    const char* name;
    UInt64 dataIdentity;  // the data file's (0: none yet)
    UInt64 mark;          // what the log names
    Log log;
    SInt32 scripted;   // the older-log answer, 0: none asked / the headless policy
    OSErr checked;     // CheckLogBeforeOpening, and OpenLogAtOpening after it
    UInt64 markAfter;  // the log's mark once it was opened and shut
  };
  const Case cases[] = {
      {"its own log", kOurs, kOurs, kCurrent, 0, noErr, kOurs},
      {"a log that names no data file", kOurs, 0, kCurrent, 0, noErr, kOurs},
      {"a data file without an identity cannot tell", 0, kOther, kCurrent, 0, noErr, kOther},
      {"another data file's log", kOurs, kOther, kCurrent, 0, kErrLogOfOtherDataFile, kOther},
      {"another data file's log holding actions the data file lacks", kOurs, kOther,
       kAheadOfACopiedDataFile, 0, kErrLogOfOtherDataFile, kOther},
      {"its own log holding actions the data file lacks", kOurs, kOurs, kAheadOfACopiedDataFile, 0,
       noErr, kOurs},
      {"an older copy, headless", kOurs, kOurs, kOlderCopy, 0, kErrLogBehindDataFile, kOurs},
      {"an older copy that names no data file", kOurs, 0, kOlderCopy, 0, kErrLogBehindDataFile, 0},
      {"an older copy, a new log refused", kOurs, kOurs, kOlderCopy, kOlderLogCancel,
       kErrLogBehindDataFile, kOurs},
      {"an older copy, a new log beside it", kOurs, kOurs, kOlderCopy, kOlderLogNewLog, noErr,
       kOurs},
  };
  SInt32 id = 900;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShutLogFile(), noErr);
    for (const char* name : {"Base.Q7L", "Base.older.Q7L"})
      IgnoreError(FSDeleteObject(Ref(name)), "the file may well not be there");
    UInt8 identity[8];
    platform::WriteBE64(identity, c.dataIdentity);
    SetDataFileHeaderBytes(kHdrIdentity, identity, 8);
    ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
    ASSERT_EQ(RecordLogFileInDataFile(Ref("Base.Q7L")), noErr);
    const std::vector<UInt8> copy = Snapshot();
    SaveNew(++id);
    ASSERT_EQ(ShutLogFile(), noErr);
    const std::vector<UInt8> older = FileBytes("Base.Q7L");
    ASSERT_EQ(OpenNamedLogFile(Ref("Base.Q7L")), noErr);
    SaveNew(++id);
    UnloadCurrentRecord(people_);
    const Dump stored = Stored();
    const UInt64 dataAction = GetDataFileLogFields().currentAction;
    ASSERT_EQ(ShutLogFile(), noErr);
    if (c.log == kOlderCopy) PutFileBytes("Base.Q7L", older);
    if (c.log == kAheadOfACopiedDataFile) {
      OpenCopy(copy);
      SetDataFileHeaderBytes(kHdrIdentity, identity, 8);
    }
    // The mark as the test wants it, whatever the writer put there.
    std::vector<UInt8> log = FileBytes("Base.Q7L");
    platform::WriteBE32(log.data() + 4, UInt32(c.mark >> 32));
    platform::WriteBE32(log.data() + 28, UInt32(c.mark));
    PutFileBytes("Base.Q7L", log);
    const Dump before = Stored();

    LogOpeningReport checked;
    LogOpeningReport opened;
    OSErr openErr = noErr;
    const OSErr checkErr =
        CheckAnswered("OlderLogAlert", c.scripted, &checked, [&](OSErr checkedErr) {
          // Nothing is written while the opening may still refuse.
          EXPECT_EQ(FileBytes("Base.Q7L"), log);
          // The opening goes on only when the check let it; a refused log is
          // refused by the log's own opening as well, which nothing appends to.
          openErr =
              checkedErr == noErr ? OpenLogAtOpening(&opened) : OpenNamedLogFile(Ref("Base.Q7L"));
        });
    EXPECT_EQ(checkErr, c.checked);
    EXPECT_EQ(openErr, c.checked);
    EXPECT_EQ(checked.foreign, c.checked == kErrLogOfOtherDataFile);
    EXPECT_EQ(checked.behind, c.log == kOlderCopy);
    EXPECT_EQ(LogFileIsOpen(), c.checked == noErr);
    if (c.log == kOlderCopy) {
      EXPECT_EQ(checked.logEndAction, dataAction - 1);
      EXPECT_EQ(checked.dataFileAction, dataAction);
    }
    if (c.checked == kErrLogOfOtherDataFile) {
      // Nor is it integrated when asked outright.
      EXPECT_EQ(IntegrateLogFile(Ref("Base.Q7L"), 0, true), kErrLogOfOtherDataFile);
    }
    if (c.checked != noErr) {
      EXPECT_EQ(FileBytes("Base.Q7L"), log) << "a refused log changed";
      EXPECT_EQ(Stored(), before) << "records came from a refused log";
      continue;
    }
    ASSERT_EQ(ShutLogFile(), noErr);
    if (c.log == kOlderCopy) {
      // The older log as it was, beside a new one from the data file's action.
      EXPECT_EQ(opened.keptAs, Ref("Base.older.Q7L").posixPath);
      EXPECT_EQ(FileBytes("Base.older.Q7L"), log);
      const LogFileHeader h = DecodeLogFileHeader(FileBytes("Base.Q7L").data());
      EXPECT_EQ(h.FirstAction(), dataAction);
      EXPECT_EQ(h.EndAction(), dataAction);
      EXPECT_EQ(h.DataFileMark(), c.markAfter);
      continue;
    }
    EXPECT_EQ(Stored(), stored);
    EXPECT_EQ(DecodeLogFileHeader(FileBytes("Base.Q7L").data()).DataFileMark(), c.markAfter);
  }
}

TEST_F(LogReplayTest, TheOpeningContinuesALogThatLacksNothingAndMakesAPendingOne) {
  platform::test::ScriptedResponder noQuestions;
  ASSERT_EQ(RecordLogFileInDataFile(Ref("Base.Q7L")), noErr);
  SaveNew(1);
  UnloadCurrentRecord(people_);
  ASSERT_EQ(ShutLogFile(), noErr);
  LogOpeningReport report;
  ASSERT_EQ(OpenLogAtOpening(&report), noErr);
  EXPECT_FALSE(report.lacking);
  EXPECT_TRUE(report.opened);
  EXPECT_EQ(CurrentLogFileHeader().ActionCount(), 1u);

  // No log named, a pending name kept: the log is made and named now.
  ASSERT_EQ(ShutLogFile(), noErr);
  ASSERT_EQ(ForgetLogFileInDataFile(), noErr);
  ASSERT_EQ(SetPendingLogFileName("Next.Q7L"), noErr);
  ASSERT_EQ(OpenLogAtOpening(&report), noErr);
  EXPECT_TRUE(report.opened);
  FSRef named;
  ASSERT_TRUE(LogFileNamedByDataFile(&named));
  EXPECT_EQ(named, Ref("Next.Q7L"));
  EXPECT_EQ(GetPendingLogFileName(), "");
}

TEST_F(LogReplayTest, ANewLogStartsWithTheTablesAndTheirFields) {
  EXPECT_EQ(ShutLogFile(), noErr);
  LogHooks().writeStructure = WriteOpenStructureToLog;
  ASSERT_EQ(CreateLogFile(Ref("Described.Q7L")), noErr);
  LogHooks().writeStructure = nullptr;
  SaveNew(1);
  UnloadCurrentRecord(people_);
  ASSERT_EQ(ShutLogFile(), noErr);
  LogFileReader reader(Ref("Described.Q7L"));
  ASSERT_EQ(reader.Open(), 0);
  // Walked without skipping, the description is kept.
  ASSERT_EQ(reader.GoToAction(reader.GetFileHeader().FirstAction() + 1), 1u);
  EXPECT_TRUE(reader.PassedStructureDescription());
  const LogStructureDescription& d = reader.GetStructureDescription();
  ASSERT_EQ(d.tables.size(), 1u);
  ASSERT_EQ(d.tables[0].fields.size(), 6u);
  EXPECT_EQ(d.tables[0].fields[1].name, "Id");
  EXPECT_EQ(d.tables[0].fields[5].type, kFieldText);
  EXPECT_EQ(reader.GetCurrentActionHeader().kind, kLogNewRecord);
}

TEST_F(LogReplayTest, TheLogSelectors) {
  // Starting logs: the name in the text area; the error word follows
  // LastFileError.
  struct Case {
    const char* name;
    SInt32 selector;
    std::string text;
    OSErr error;
    const char* logInUse;
  };
  const Case cases[] = {
      {"152: a name", kHostSelNewLogFile, "Other.Q7L", noErr, "Other.Q7L"},
      {"142: a name in the data folder", kHostSelNewLogFileInDataFolder, "Side.Q7L", noErr,
       "Side.Q7L"},
      {"142: a path is refused", kHostSelNewLogFileInDataFolder, "a:Side.Q7L", bdNamErr,
       "Side.Q7L"},
      {"152: refused in a transaction", kHostSelNewLogFile, "Third.Q7L", kErrFreezeRefused,
       "Side.Q7L"},
      {"142: refused in a transaction", kHostSelNewLogFileInDataFolder, "Other.Q7L",
       kErrFreezeRefused, "Side.Q7L"},
      {"152: a folder that does not exist keeps the old log", kHostSelNewLogFile,
       platform::ColonPathFromPosix(dir_ + "/Missing/Other.Q7L"), dirNFErr, "Side.Q7L"},
      {"124: a new log under a new name, the old one kept", kHostSelStartNewLogFile, "Next.Q7L",
       noErr, "Next.Q7L"},
      {"124: a new name that is taken", kHostSelStartNewLogFile, "Side.Q7L", dupFNErr, "Next.Q7L"},
      {"124: a new log under the same name", kHostSelStartNewLogFile, "", noErr, "Next.Q7L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostParamBlock block;
    block.text[0] = UInt8(c.text.size());
    std::memcpy(block.text + 1, c.text.data(), c.text.size());
    // A transaction's start and its end never lie in two logs.
    const bool inTransaction = c.error == kErrFreezeRefused;
    if (inTransaction) {
      ASSERT_EQ(StartTransaction(), noErr);
    }
    ASSERT_TRUE(ServeLogFileSelector(c.selector, &block));
    if (inTransaction) {
      ASSERT_EQ(CancelTransaction(), noErr);
    }
    EXPECT_EQ(block.error, c.error);
    FSRef named;
    ASSERT_TRUE(LogFileNamedByDataFile(&named));
    EXPECT_EQ(named, Ref(c.logInUse));
    EXPECT_TRUE(LogFileIsOpen());
  }
  EXPECT_EQ(CurrentLogFileHeader().LogNumber(), 1) << "124 without a name starts again at 1";

  // Replaying: the stored action header and its payload, the table from the
  // header (106) or from the block (151).
  SaveNew(7, "seven");
  UnloadCurrentRecord(people_);
  std::vector<UInt8> image;
  ASSERT_EQ(ReadStoredRecordImage(people_, 0, image), noErr);
  for (SInt32 selector : {kHostSelReplayLogAction, kHostSelApplyRecordImage}) {
    SCOPED_TRACE(selector);
    const SInt32 record = selector == kHostSelReplayLogAction ? 5 : 6;
    LogActionHeader h;
    h.tag = kLogActionTag;
    h.kind = kLogNewRecord;
    h.table = selector == kHostSelReplayLogAction ? people_ : 99;
    h.record = record;
    h.payloadLength = SInt32(image.size());
    UInt8 bytes[kLogActionHeaderSize];
    EncodeLogActionHeader(h, bytes);
    HostParamBlock block;
    block.tableNumber = people_;
    block.handleOrPtr = bytes;
    block.variable.handle = NewHandle(Size(image.size()));
    std::memcpy(*block.variable.handle, image.data(), image.size());
    block.variable.length = SInt32(image.size());
    ASSERT_TRUE(ServeLogFileSelector(selector, &block));
    DisposeHandle(block.variable.handle);
    EXPECT_EQ(block.error, noErr);
    EXPECT_EQ(Read(record), (Person{7, "seven"}));
  }
  HostParamBlock other;
  EXPECT_FALSE(ServeLogFileSelector(kHostSelYield, &other));
}

}  // namespace
