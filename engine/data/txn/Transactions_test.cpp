/*
 * Runs whole transactions against a table of people and compares what the file, locks, counts and
 * hooks show before and after each outcome. Engine calls act for the running process, which Become
 * switches, so one test body plays several processes in turn; gOtherProcesses supplies what the
 * others do while a call waits. Hook functions leave what they were given in file-level variables,
 * which the fixture or the test clears before use. The parameterized part repeats one transaction
 * with a fault injected until its validation succeeds, so each failed attempt must leave the file
 * fit for the next.
 */
#include "engine/data/txn/Transactions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/txn/TransactionTempFile.h"
#include "engine/data/txn/TransactionTestSupport.h"
#include "platform/Files.h"

using namespace txntest;

namespace {

// The map of the latest validation; a later commit replaces it, even with an empty map.
std::vector<TransactionRenumbering> gRenumbered;
void NoteRenumbering(const std::vector<TransactionRenumbering>& map) { gRenumbered = map; }

SInt32 gIndexCalls = 0;
// Answers noErr so that the save being counted goes on; a non-zero answer would refuse it.
[[nodiscard]] OSErr CountIndexCall(SInt16, SInt32, const RecordBuffer*, const RecordBuffer*) {
  ++gIndexCalls;
  return noErr;
}

class TxnTest : public TransactionTest {
 protected:
  // The variables outlive a test, so each one starts by clearing them. Only the validated hook is
  // common to the tests; those that need others install them themselves.
  void SetUp() override {
    TransactionTest::SetUp();
    gRenumbered.clear();
    gIndexCalls = 0;
    TransactionLayerHooks().validated = NoteRenumbering;
  }
  // indexUpkeep belongs to the record layer's hooks, not the transaction layer's that
  // ResetForTests restores, so it is cleared by hand; left set, it would count or refuse the saves
  // of the next test.
  void TearDown() override {
    RecordLayerHooks().indexUpkeep = nullptr;
    engine_txn::ResetForTests();
    TransactionTest::TearDown();
  }
  bool TempFileExists(SInt16 process) {
    FSRef f;
    return TransactionTempFileRef(process, &f) == noErr && FSRefExists(f) == noErr;
  }
};

TEST_F(TxnTest, NewRecordsTakeFinalNumbersAndCurrentRecordsFollow) {
  // These take slots 0, 1 and 2, so deleting record 1 leaves a hole between two live records.
  for (SInt32 id : {100, 101, 102}) SaveNew(id);
  ASSERT_EQ(DeleteStoredRecord(people_, 1), noErr);  // the chain's head: the next number given

  ASSERT_EQ(StartTransaction(), noErr);
  EXPECT_TRUE(InTransaction());
  EXPECT_EQ(SaveNew(200, "first"), kFirstTransactionRecord);
  // Puts the first new record on the record stack, so the validation has a stacked number to
  // replace as well as the current one.
  ASSERT_EQ(PushRecord(people_), noErr);
  EXPECT_EQ(SaveNew(201), kFirstTransactionRecord + 1);
  EXPECT_EQ(CountTransactionNewRecords(people_), 2);
  EXPECT_EQ(TransactionRecordDelta(people_), 2);
  EXPECT_EQ(State()->transactionNewRecords, 2);
  EXPECT_EQ(Read(kFirstTransactionRecord), (Person{200, "first"}));
  RecordSlot slot;
  EXPECT_EQ(LoadRecord(kFirstTransactionRecord + 1, people_, &slot), 0);
  // The data file has none of them yet.
  EXPECT_EQ(CountTableRecords(people_), 2);
  // A deleted record keeps its slot: three slots, two live records, and the two private ones add
  // to neither figure.
  EXPECT_EQ(RecordSlotCount(people_), 3);

  ASSERT_EQ(ValidateTransaction(), noErr);
  EXPECT_FALSE(InTransaction());
  // The chain's head first, then a new slot.
  EXPECT_EQ(State()->currentRecord, 3);
  // The loaded record and its lock must move with the number: 18,000,001 has become 3, and a lock
  // left under the old number would protect nothing.
  EXPECT_EQ(State()->record->recordNumber, 3);
  EXPECT_EQ(GetRecordLockOwner(people_, 3), 1);
  // The pushed record was 18,000,000 and took the chain's head, 1.
  EXPECT_EQ(State()->recordStack.back().record, 1);
  EXPECT_EQ(Stored(), (Dump{{0, {100, ""}}, {1, {200, "first"}}, {2, {102, ""}}, {3, {201, ""}}}));
  EXPECT_EQ(CountTableRecords(people_), 4);
  ASSERT_EQ(gRenumbered.size(), 2u);
  EXPECT_EQ(gRenumbered[0].finalNumber, 1);
  EXPECT_EQ(gRenumbered[1].transactionNumber, kFirstTransactionRecord + 1);
  EXPECT_EQ(gRenumbered[1].finalNumber, 3);
  EXPECT_EQ(CountTransactionNewRecords(people_), 0);
  // Outside a transaction the numbers mean nothing.
  EXPECT_EQ(Read(kFirstTransactionRecord).id, -1);
}

// The live count of a table nobody counted since the opening: taking the
// final numbers must not count a slot twice.
TEST_F(TxnTest, TheLiveCountHoldsWhenTheTableWasNotCountedYet) {
  for (SInt32 id : {1, 2}) SaveNew(id);
  UnloadCurrentRecord(people_);
  // Closing and reopening discards the count kept in memory. Nothing may call CountTableRecords
  // before the validation, or the table would be counted and the case lost.
  CloseTables();
  Reopen();
  ASSERT_EQ(StartTransaction(), noErr);
  SaveNew(3);
  SaveNew(4);
  ASSERT_EQ(ValidateTransaction(), noErr);
  // Two stored and two new make 4; a count that scanned slots already filled and then added the
  // new records again would answer more.
  EXPECT_EQ(CountTableRecords(people_), 4);
  EXPECT_EQ(Stored().size(), 4u);
}

TEST_F(TxnTest, CancellationLeavesNoTraceInRecordsLocksOrIndexes) {
  for (SInt32 id : {100, 101, 102}) SaveNew(id);
  UnloadCurrentRecord(people_);
  // Installed after the first saves, so that only calls caused by the transaction are counted.
  RecordLayerHooks().indexUpkeep = CountIndexCall;
  const Dump before = Stored();
  // The slots are kept besides the contents: equal addresses and sizes show that the records were
  // not rewritten elsewhere, which equal contents alone would not.
  std::vector<RecordSlot> slots;
  for (SInt32 n = 0; n < RecordSlotCount(people_); ++n) {
    slots.emplace_back();
    EXPECT_EQ(GetRecordSlot(people_, n, &slots.back()), noErr);
  }

  ASSERT_EQ(StartTransaction(), noErr);
  ASSERT_EQ(Change(0, 500, "changed"), noErr);
  ASSERT_EQ(DeleteStoredRecord(people_, 2), noErr);
  SaveNew(600);
  EXPECT_EQ(Read(0), (Person{500, "changed"}));
  EXPECT_EQ(Read(2).id, -1);
  // Inside the transaction the record already reads as deleted, so a second deletion is refused
  // and cannot lower the count twice.
  EXPECT_EQ(DeleteStoredRecord(people_, 2), kErrRecordDeleted);
  // One record created and one deleted cancel out; the change of record 0 does not count.
  EXPECT_EQ(TransactionRecordDelta(people_), 0);
  UnloadCurrentRecord(people_);
  // What the transaction touched stays locked after the record is released.
  EXPECT_EQ(CountLockedRecords(people_, 1, 1), 2);

  ASSERT_EQ(CancelTransaction(), noErr);
  EXPECT_FALSE(InTransaction());
  EXPECT_EQ(Stored(), before);
  for (SInt32 n = 0; n < SInt32(slots.size()); ++n) {
    RecordSlot now;
    EXPECT_EQ(GetRecordSlot(people_, n, &now), noErr);
    EXPECT_EQ(now.address, slots[size_t(n)].address) << n;
    EXPECT_EQ(now.size, slots[size_t(n)].size) << n;
  }
  EXPECT_EQ(RecordSlotCount(people_), 3);
  EXPECT_EQ(CountLockedRecords(people_, 0, 0), 0);
  // Without an applyIndexes hook the upkeep runs for the records a validation writes. This
  // transaction wrote none, so the count stays 0 despite a change, a deletion and a new record.
  EXPECT_EQ(gIndexCalls, 0);
}

TEST_F(TxnTest, CancellingDropsTheCurrentRecordsItMade) {
  SaveNew(1);
  ASSERT_EQ(StartTransaction(), noErr);
  SaveNew(2);
  ASSERT_EQ(CancelTransaction(), noErr);
  // The current record had a transaction number, which names nothing once the transaction is gone,
  // so it must not stay loaded.
  EXPECT_EQ(State()->currentRecord, kNoCurrentRecord);
  EXPECT_EQ(State()->record, nullptr);
  EXPECT_EQ(Stored(), (Dump{{0, {1, ""}}}));
}

// The index layer's part: while records are private their key changes go
// to its overlay (under transaction numbers); the validation hands it the
// final numbers inside its step, a cancellation drops it, and a refused key
// leaves the transaction as it was.
struct IndexCall {
  SInt32 record;
  // Only the presence of the images is kept: a new record has no old one, a change has both.
  bool hadOld;
  bool hasNew;
  // Taken during the call, so upkeep run while the validation writes the records would show as
  // false.
  bool privateThen;
  bool operator==(const IndexCall&) const = default;
};
// The hooks are plain function pointers, so their lambdas cannot capture and record what they see
// in these variables.
std::vector<IndexCall> gIndexLog;
std::vector<TransactionRenumbering> gApplied;
SInt32 gDropped = 0;
bool gRefuseKeys = false;

TEST_F(TxnTest, IndexChangesGoToTheOverlayAndFollowTheOutcome) {
  SaveNew(1);
  UnloadCurrentRecord(people_);
  RecordLayerHooks().indexUpkeep = [](SInt16, SInt32 record, const RecordBuffer* old,
                                      const RecordBuffer* now) {
    // Leaves before the call is logged, so a refused key adds no entry to gIndexLog.
    if (gRefuseKeys) return OSErr(-9998);
    gIndexLog.push_back({record, old != nullptr, now != nullptr, TransactionRecordsArePrivate()});
    return OSErr(noErr);
  };
  TransactionLayerHooks().applyIndexes = [](SInt16 process,
                                            const std::vector<TransactionRenumbering>& map) {
    EXPECT_EQ(process, 1);
    gApplied = map;
    return OSErr(noErr);
  };
  TransactionLayerHooks().discarded = [](SInt16) { ++gDropped; };
  // The cancelled round comes first and leaves the file as it was, so in the second round the new
  // record again gets the first transaction number and then final number 1.
  for (bool validate : {false, true}) {
    SCOPED_TRACE(validate ? "validated" : "cancelled");
    gIndexLog.clear();
    gApplied.clear();
    gDropped = 0;
    ASSERT_EQ(StartTransaction(), noErr);
    const SInt32 made = SaveNew(2);
    ASSERT_EQ(Change(0, 10), noErr);
    ASSERT_EQ(Change(made, 3), noErr);
    UnloadCurrentRecord(people_);
    gRefuseKeys = true;
    // With no current record the save stops before it reaches the keys. Only after GotoRecord has
    // made a new current record does the next save get as far as the refusal.
    EXPECT_EQ(SaveNewRecord(people_), kErrNoCurrentRecord);
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
    EXPECT_EQ(SaveNewRecord(people_), -9998);
    // The refused record must not use up a number: only the one saved earlier counts.
    EXPECT_EQ(CountTransactionNewRecords(people_), 1);
    gRefuseKeys = false;
    UnloadCurrentRecord(people_);
    // One entry for each accepted save, in order: the new record without an old image, then the
    // changes of record 0 and of the new record, each with both images.
    const std::vector<IndexCall> during = {
        {made, false, true, true}, {0, true, true, true}, {made, true, true, true}};
    EXPECT_EQ(gIndexLog, during);
    if (validate) {
      ASSERT_EQ(ValidateTransaction(), noErr);
      ASSERT_EQ(gApplied.size(), 1u);
      EXPECT_EQ(gApplied[0].transactionNumber, made);
      EXPECT_EQ(gApplied[0].finalNumber, 1);
      EXPECT_EQ(gDropped, 0);
    } else {
      ASSERT_EQ(CancelTransaction(), noErr);
      EXPECT_TRUE(gApplied.empty());
      EXPECT_EQ(gDropped, 1);
    }
    // The validation wrote the records without running the upkeep again.
    EXPECT_EQ(gIndexLog, during);
  }
  EXPECT_EQ(Stored(), (Dump{{0, {10, ""}}, {1, {3, ""}}}));
}

TEST_F(TxnTest, AnotherProcessNeverSeesUncommittedData) {
  for (SInt32 id : {100, 101}) SaveNew(id);
  UnloadCurrentRecord(people_);
  ASSERT_EQ(StartTransaction(), noErr);
  ASSERT_EQ(Change(0, 500), noErr);
  ASSERT_EQ(DeleteStoredRecord(people_, 1), noErr);
  const SInt32 made = SaveNew(600);

  Become(2);
  EXPECT_FALSE(InTransaction());
  EXPECT_EQ(Stored(), (Dump{{0, {100, ""}}, {1, {101, ""}}}));
  // A transaction number means something only to the process that created it; for process 2 there
  // is no such record.
  EXPECT_EQ(Read(made).id, -1);
  EXPECT_EQ(CountTableRecords(people_), 2);
  // The records the transaction holds load read-only and cannot be deleted.
  ASSERT_EQ(GotoRecord(0, people_), noErr);
  EXPECT_EQ(State()->lockedElsewhere, 1);
  EXPECT_EQ(DeleteStoredRecord(people_, 1), kErrRecordLocked);
  // Its own transaction does not see the other one's either.
  ASSERT_EQ(StartTransaction(), noErr);
  EXPECT_EQ(Read(0).id, 100);
  // Being in a transaction itself gives process 2 no way round the lock: the change is refused at
  // once, not at validation.
  EXPECT_EQ(Change(1, 700), kErrRecordLocked);
  ASSERT_EQ(CancelTransaction(), noErr);
  UnloadCurrentRecord(people_);

  Become(1);
  ASSERT_EQ(ValidateTransaction(), noErr);
  Become(2);
  // Deleting record 1 puts its slot at the head of the deleted chain, so the new record, 600,
  // takes number 1 rather than 2.
  EXPECT_EQ(Stored(), (Dump{{1, {600, ""}}, {0, {500, ""}}}));
  // Succeeds only because the validation released process 1's lock on record 0.
  EXPECT_EQ(Change(0, 501), noErr);
}

// A gate held by someone else: starting or validating waits, yielding, until
// the holder lets go.
TEST_F(TxnTest, WaitsOnAnExclusiveTransactionAndTheWriteHold) {
  struct Case {
    const char* what;
    bool exclusiveHolder;  // else a backup's write hold
    bool waitInValidation;
  };
  const Case cases[] = {{"exclusive, start", true, false},
                        {"exclusive, validation", true, true},
                        {"write hold, start", false, false},
                        {"write hold, validation", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SInt32 waits = 0;
    // Process 2 must start before the gate closes; otherwise the wait would fall in
    // StartTransaction and not in the validation under test.
    if (c.waitInValidation) {
      Become(2);
      ASSERT_EQ(StartTransaction(), noErr);
      SaveNew(2);
    }
    if (c.exclusiveHolder) {
      Become(1);
      ASSERT_EQ(StartTransaction(true), noErr);
      EXPECT_EQ(TransactionGates().exclusiveProcess, 1);
      SaveNew(1);
      // Runs while process 2 waits and plays the holder finishing its work. It has to switch back
      // to process 2, because the waiting call resumes when it returns.
      gOtherProcesses = [&] {
        ++waits;
        Become(1);
        EXPECT_EQ(ValidateTransaction(), noErr);
        Become(2);
      };
    } else {
      TransactionGates().recordWritesHeld = 1;
      gOtherProcesses = [&] {
        ++waits;
        TransactionGates().recordWritesHeld = 0;
      };
    }
    Become(2);
    if (c.waitInValidation) {
      EXPECT_EQ(ValidateTransaction(), noErr);
    } else {
      ASSERT_EQ(StartTransaction(), noErr);
      EXPECT_TRUE(InTransaction());
      ASSERT_EQ(CancelTransaction(), noErr);
    }
    // Exactly one: the call did wait, and it went on as soon as the gate was open.
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(TransactionGates().exclusiveProcess, 0);
    EXPECT_EQ(TransactionGates().recordWritesHeld, 0);
    // The lambda refers to this round's waits, so it must not outlive the round.
    gOtherProcesses = nullptr;
    ReleaseProcessRecords();
    Become(1);
    ReleaseProcessRecords();
  }
  // Every transaction that was to be validated was: two of process 1, two of process 2.
  EXPECT_EQ(Stored().size(), 4u);
}

TEST_F(TxnTest, CopiesSpillToTheTemporaryFileAndItIsDeleted) {
  // 260 memos of 40,000 characters make 10,400,000, more than the 8,388,608 bytes of an 8 MB
  // cache, so some copies have to go to disk.
  const std::string memo(40000, 'm');
  // The validated round needs the empty table: there the 260 records take the final numbers 0 to
  // 259, which the reads below rely on.
  for (bool validate : {true, false}) {
    SCOPED_TRACE(validate ? "validated" : "cancelled");
    const SInt32 before = CountTableRecords(people_);
    ASSERT_EQ(StartTransaction(), noErr);
    // More private copies than the 8 MB cache holds.
    for (SInt32 i = 0; i < 260; ++i) SaveNew(i, memo + std::to_string(i));
    EXPECT_GT(GetTransactionCacheUse().spilled, 0);
    EXPECT_TRUE(TempFileExists(1));
    // A private copy must read back whole, whether it is still in memory or already in the
    // temporary file.
    EXPECT_EQ(Read(kFirstTransactionRecord + 3), (Person{3, memo + "3"}));
    if (validate) {
      ASSERT_EQ(ValidateTransaction(), noErr);
      EXPECT_EQ(CountTableRecords(people_), before + 260);
      EXPECT_EQ(Read(259), (Person{259, memo + "259"}));
      EXPECT_EQ(Read(0), (Person{0, memo + "0"}));
    } else {
      ASSERT_EQ(CancelTransaction(), noErr);
      EXPECT_EQ(CountTableRecords(people_), before);
    }
    EXPECT_FALSE(TempFileExists(1));
    EXPECT_EQ(GetTransactionCacheUse().spilled, 0);
  }
}

TEST_F(TxnTest, LeftoverTemporaryFilesGoAtOpening) {
  FSRef left;
  // Plays a file left behind by process 7, which has no transaction open.
  ASSERT_EQ(TransactionTempFileRef(7, &left), noErr);
  ASSERT_EQ(FSCreateFile(left, 'Q706', 'QTMP'), noErr);
  EXPECT_EQ(TransactionTempFileName(7), ".TempCache.7");
  EXPECT_EQ(DeleteLeftoverTransactionFiles(), 1);
  EXPECT_NE(FSRefExists(left), noErr);
  // The sweep must leave the data file alone.
  EXPECT_EQ(FSRefExists(Ref("Base.Q7D")), noErr);
}

TEST_F(TxnTest, AFailedTransactionIsCancelledAtValidation) {
  ASSERT_EQ(StartTransaction(), noErr);
  SaveNew(1);
  MarkTransactionFailed();
  EXPECT_EQ(ValidateTransaction(), kErrTransactionFailed);
  // The code has to arrive in three places: the call's answer, the engine's error and the language
  // error.
  EXPECT_EQ(EngineErrorCode(), kErrTransactionFailed);
  EXPECT_EQ(platform::gProcessGlobals.languageError, kErrTransactionFailed);
  EXPECT_FALSE(InTransaction());
  EXPECT_TRUE(Stored().empty());
}

TEST_F(TxnTest, ASecondStartKeepsTheOpenTransaction) {
  ASSERT_EQ(StartTransaction(), noErr);
  const SInt32 first = SaveNew(1);
  // Answers noErr but opens nothing nested, so the single validation below ends the transaction
  // and writes the record saved before this call.
  ASSERT_EQ(StartTransaction(), noErr);
  EXPECT_EQ(Read(first).id, 1);
  ASSERT_EQ(ValidateTransaction(), noErr);
  EXPECT_EQ(ValidateTransaction(), noErr);  // none open: nothing to do
  EXPECT_EQ(Stored(), (Dump{{0, {1, ""}}}));
}

TEST_F(TxnTest, LocateRecordAnswersCopyDeletedStoredOrNone) {
  SaveNew(1);
  SaveNew(2);
  ASSERT_EQ(StartTransaction(), noErr);
  ASSERT_EQ(Change(0, 10), noErr);
  // Marks record 1 deleted in the transaction directly, without going through DeleteStoredRecord.
  ASSERT_EQ(SetTransactionAddress(1, people_, -1), noErr);
  const SInt32 made = SaveNew(3);
  EXPECT_EQ(LocateRecord(0, people_).where, RecordWhere::kTransactionCopy);
  EXPECT_EQ(LocateRecord(1, people_).where, RecordWhere::kDeletedInTransaction);
  EXPECT_EQ(LocateRecord(made, people_).where, RecordWhere::kTransactionCopy);
  // One past the last number created: being in the transaction range is not enough to be found.
  EXPECT_EQ(LocateRecord(made + 1, people_).where, RecordWhere::kNone);
  EXPECT_EQ(LocateRecord(5, people_).where, RecordWhere::kNone);
  ASSERT_EQ(CancelTransaction(), noErr);
  // The deletion existed only in the transaction's own entry, so dropping that entry is enough to
  // bring the stored record back.
  EXPECT_EQ(LocateRecord(1, people_).where, RecordWhere::kStored);
}

// --- A validation is whole or not at all -----------------------------------

// The kinds of the log's actions, in order.
std::vector<SInt8> LogKinds(const FSRef& log) {
  std::vector<SInt8> kinds;
  LogFileReader reader(log);
  // An unreadable log gives an empty list. That would satisfy a check for no validations, but the
  // check of the cancellations beside it would fail.
  if (reader.Open() != 0) return kinds;
  EXPECT_EQ(reader.Parse(true), 0) << "transaction actions out of pairs";
  const LogFileHeader& h = reader.GetFileHeader();
  // FirstAction is the number before the first action, while EndAction is itself an action, hence
  // the + 1 and the <=.
  for (UInt64 n = h.FirstAction() + 1; n <= h.EndAction(); ++n)
    if (reader.GoToAction(n)) kinds.push_back(reader.GetCurrentActionHeader().kind);
  return kinds;
}

enum class Fault { kFileIO, kIndexRefusal };
struct ValidationFaultCase {
  const char* name;
  Fault fault;
  bool withLog;  // a journal and a log open, as in the server
};

class ValidationFaultTest : public TxnTest,
                            public ::testing::WithParamInterface<ValidationFaultCase> {};

// The same transaction is validated with the n-th allocation (or file call)
// failing, for n = 1, 2, ... until it succeeds. Every failed attempt must
// leave the records, the slots, the deleted chain, the counts, the sequence
// counter, the locks and the log as before it, so the next attempt starts
// from the same file and the last one gives the expected records.
TEST_P(ValidationFaultTest, AFailureAnywhereLeavesTheFileAsBefore) {
  const ValidationFaultCase& c = GetParam();
  // The index layer refuses the first validations (a duplicate key), after
  // the records and the log's validation were written.
  static SInt32 refusals = 0;
  // The static keeps its value between cases. After the first refusal case it stands at 3, so
  // without this reset the next one would see no refusal at all and fail for having tested
  // nothing.
  refusals = 0;
  if (c.fault == Fault::kIndexRefusal)
    TransactionLayerHooks().applyIndexes = [](SInt16, const std::vector<TransactionRenumbering>&) {
      return ++refusals <= 2 ? OSErr(kErrDuplicateKey) : OSErr(noErr);
    };
  if (c.withLog) {
    ASSERT_EQ(OpenCacheJournal(Ref("Base.Q7D")), noErr);
    ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  }
  for (SInt32 id : {100, 101, 102, 103, 104}) SaveNew(id, "memo of " + std::to_string(id));
  UnloadCurrentRecord(people_);
  ASSERT_EQ(DeleteStoredRecord(people_, 1), noErr);  // the chain's head
  const Dump before = Stored();
  const SInt32 slotsBefore = RecordSlotCount(people_);
  const SInt32 headBefore = GetDeletedRecordChainHead(people_);
  const SInt32 countBefore = CountTableRecords(people_);
  const SInt32 sequenceBefore = GetNextSequenceNumber(people_);

  bool validated = false;
  SInt32 failures = 0;
  // With file faults n moves the failing call one further each time, until it lies beyond the
  // validation's last call. With index refusals n only counts attempts, and the third succeeds.
  for (SInt32 n = 1; n < 400 && !validated; ++n) {
    ASSERT_EQ(StartTransaction(), noErr);
    SaveNew(200, std::string(300, 'a'));
    SaveNew(201);
    SaveNew(202, "third");
    ASSERT_EQ(Change(2, 502, "changed"), noErr);
    UnloadCurrentRecord(people_);
    ASSERT_EQ(DeleteStoredRecord(people_, 3), noErr);
    // Armed only once the transaction is built, so the fault falls in the validation, and reset
    // right after it, because the checks below read the file and the log themselves.
    if (c.fault == Fault::kFileIO) platform::sim::FailFileIOAfter(n);
    const OSErr err = ValidateTransaction();
    platform::sim::ResetFileHooks();
    EXPECT_FALSE(InTransaction());
    if (err == noErr) {
      validated = true;
      break;
    }
    ++failures;
    SCOPED_TRACE("failure at call " + std::to_string(n) + ": " + std::to_string(err));
    // Stops the test at the first difference, since every later attempt would start from a damaged
    // file.
    ASSERT_EQ(Stored(), before);
    EXPECT_EQ(RecordSlotCount(people_), slotsBefore);
    EXPECT_EQ(GetDeletedRecordChainHead(people_), headBefore);
    EXPECT_EQ(CountTableRecords(people_), countBefore);
    // The three numbers drawn by the new records must have been given back.
    EXPECT_EQ(GetNextSequenceNumber(people_), sequenceBefore);
    EXPECT_EQ(CountLockedRecords(people_, 0, 0), 0);
    EXPECT_EQ(platform::gProcessGlobals.languageError, err);
    if (c.withLog) {
      const std::vector<SInt8> kinds = LogKinds(Ref("Base.Q7L"));
      // The validation is logged before the commit, so a failure after that point has to take the
      // entry out again. Each failed attempt leaves one cancellation instead, and these add up
      // over the loop.
      EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kLogTransactionValidation), 0);
      EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kLogTransactionCancel), failures)
          << ::testing::PrintToString(std::vector<int>(kinds.begin(), kinds.end()));
    }
  }
  ASSERT_TRUE(validated);
  EXPECT_GT(failures, 0) << "no call failed: the case tests nothing";
  Dump expected = before;
  // Record 3's deletion comes first and makes it the chain's head: the new
  // records take 3, then 1, then the next slot.
  expected[3] = {200, std::string(300, 'a')};
  expected[1] = {201, ""};
  expected[2] = {502, "changed"};
  // Slots 0 to 4 were in use, so the third new record gets slot 5, the former slot count.
  expected[slotsBefore] = {202, "third"};
  EXPECT_EQ(Stored(), expected);
  // Three records created and one deleted: 4 live records become 6.
  EXPECT_EQ(CountTableRecords(people_), countBefore + 2);
  // Only the successful attempt advances the counter, by its three new records, however many
  // attempts failed before it.
  EXPECT_EQ(GetNextSequenceNumber(people_), sequenceBefore + 3);
  if (c.withLog) {
    const std::vector<SInt8> kinds = LogKinds(Ref("Base.Q7L"));
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kLogTransactionValidation), 1);
    EXPECT_EQ(ShutLogFile(), noErr);
    EXPECT_EQ(CloseCacheJournal(false), noErr);
  }
}

// Each name becomes part of a test name, where GoogleTest accepts no spaces and no duplicates.
INSTANTIATE_TEST_SUITE_P(
    Faults, ValidationFaultTest,
    ::testing::Values(ValidationFaultCase{"FileCallsWithLog", Fault::kFileIO, true},
                      ValidationFaultCase{"IndexRefusalWithLog", Fault::kIndexRefusal, true},
                      ValidationFaultCase{"IndexRefusalWithoutLog", Fault::kIndexRefusal, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Sequence numbers of a cancelled transaction ---------------------------

TEST_F(TxnTest, ACancelledTransactionGivesItsSequenceNumbersBackUnlessOneWasDrawnLater) {
  struct Case {
    const char* name;
    bool otherDrawsAfter;  // process 2 saves a record outside a transaction meanwhile
    bool validate;
    // How far the next sequence number ends up beyond its value at the start of the case.
    SInt32 expectedAdvance;
  };
  // In the second case the transaction draws start and start + 1 and process 2 draws start + 2.
  // Moving the counter back would hand out start + 2 a second time, so the cancelled numbers
  // remain a gap and the advance is 3.
  const Case cases[] = {
      {"cancelled", false, false, 0},
      {"cancelled after another draw", true, false, 3},
      {"validated", false, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read anew for each case, because the advances of the earlier cases remain.
    const SInt32 start = GetNextSequenceNumber(people_);
    ASSERT_EQ(StartTransaction(), noErr);
    SaveNew(1);
    SaveNew(2);
    UnloadCurrentRecord(people_);
    if (c.otherDrawsAfter) {
      Become(2);
      SaveNew(3);
      UnloadCurrentRecord(people_);
      Become(1);
    }
    // Numbers are drawn when a record is saved, not when it is validated, so the counter has
    // already moved while the records are still private.
    EXPECT_EQ(GetNextSequenceNumber(people_), start + (c.otherDrawsAfter ? 3 : 2));
    ASSERT_EQ(c.validate ? ValidateTransaction() : CancelTransaction(), noErr);
    EXPECT_EQ(GetNextSequenceNumber(people_), start + c.expectedAdvance);
  }
}

}  // namespace
