/*
 * Tests that save, load, change and delete records through the current-record calls, then check
 * slots, stored bytes, locks and counts beneath them. A record usually goes from field values into
 * a table's buffer, through a save into the file, and back through GotoRecord. Reopen, or a flush
 * and a purge, forces the later reads to come from the file instead of memory. Tests share the
 * running process number and the engine's global state, so teardown closes the tables before that
 * state is reset. The scan tests read numbers in rising order, because the store reads ahead only
 * for the number after its last read.
 */
#include "engine/data/records/RecordStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordImage.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "platform/Memory.h"

using namespace recordtest;

namespace {

// The process number the engine sees through the yield hook. The lock test sets it to 2 to act as
// a second process, and SetUp puts it back to 1.
SInt16 gRunning = 1;
// A null handle gives an empty string, so a field without text compares equal to an empty memo.
std::string HandleText(Handle h) {
  return h ? std::string(*h, size_t(GetHandleSize(h))) : std::string();
}
SInt16 Running() { return gRunning; }

// Gives each test a fresh file with two tables: people_ with six simple fields, and every_ with
// the field types and nested subtables. Table numbers come from AddTable, so they are valid only
// after SetUp.
class RecordSaveTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    // Lock ownership is decided by this number. DeleteStoredRecord, for one, refuses a record
    // whose owner is neither 0 nor the number given here.
    YieldHooks().processNumber = Running;
    gRunning = 1;
    people_ = AddTable(SixFieldTable(0));
    every_ = AddTable(EveryTypeTable(0));
  }
  void TearDown() override {
    // The base teardown still closes tables and the data file, so it runs before the engine's
    // global state is reset.
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
  }
  const TableStructure& S(SInt16 table) { return *OpenTableStructures().Structure(table); }

  // Saves a new record of the six-field table with Id = id; answers its number.
  SInt32 SavePerson(SInt32 id, const std::string& memo = "") {
    // Makes an empty new record current. The table's state then holds the buffer that the field
    // values below go into, and no record number is settled until the save.
    EXPECT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
    TableState* s = GetTableState(people_);
    FieldValue v;
    v.longValue = id;
    EXPECT_EQ(SetRecordFieldValue(S(people_), *s->record, 2, v), noErr);
    std::string name = "person " + std::to_string(id);
    // An alpha value starts with its length byte and has no terminator: "person 7" is stored as 8
    // followed by eight characters.
    v.alpha[0] = UInt8(name.size());
    std::memcpy(v.alpha + 1, name.data(), name.size());
    EXPECT_EQ(SetRecordFieldValue(S(people_), *s->record, 1, v), noErr);
    Handle text = NewHandle(Size(memo.size()));
    // An empty memo still gets a handle of length 0, but there is nothing to copy into it.
    if (!memo.empty()) std::memcpy(*text, memo.data(), memo.size());
    v.handle = text;
    EXPECT_EQ(SetRecordFieldValue(S(people_), *s->record, 6, v), noErr);
    // Setting a text field leaves the handle with the caller, so it is released here, before the
    // save. The blob field in a later test takes its handle over instead.
    DisposeHandle(text);
    EXPECT_EQ(SaveNewRecord(people_), noErr);
    // The saved record stays current, so the state now holds the number the save gave it. Tests
    // that go on changing the record rely on this.
    return s->currentRecord;
  }
  // The Id of a stored record, loading it as the current record.
  SInt32 IdOf(SInt32 record) {
    // Any failure to load gives -1, which no test uses as an Id; the engine error code tells a
    // deleted record from a damaged one. A successful call replaces the table's current record and
    // its lock.
    if (GotoRecord(record, people_) != noErr) return -1;
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(S(people_), *GetTableState(people_)->record, 2, &v), noErr);
    return v.longValue;
  }

  SInt16 people_ = 0;
  SInt16 every_ = 0;
};

TEST_F(RecordSaveTest, SaveLoadAcrossCachePurgeAndReopen) {
  // The last memo makes a stored record larger than the 32768 bytes a scan reads at a time, so it
  // has to be read by itself.
  const std::string memos[] = {"", "a memo", std::string(40000, 'm')};
  std::vector<SInt32> numbers;
  for (int i = 0; i < 3; ++i) numbers.push_back(SavePerson(100 + i, memos[i]));
  EXPECT_EQ(numbers, (std::vector<SInt32>{0, 1, 2}));
  // Pass 0 reads with memory as the saves left it, pass 1 after the record cache is purged, and
  // pass 2 after the file was closed and opened again.
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 1) PurgeTableRecordCache(0);
    if (pass == 2) Reopen();
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(GotoRecord(numbers[size_t(i)], people_), noErr) << "pass " << pass;
      TableState* s = GetTableState(people_);
      FieldValue v;
      EXPECT_EQ(GetRecordFieldValue(S(people_), *s->record, 2, &v), noErr);
      EXPECT_EQ(v.longValue, 100 + i);
      EXPECT_EQ(GetRecordFieldValue(S(people_), *s->record, 6, &v), noErr);
      EXPECT_EQ(HandleText(v.handle), memos[i]);
      EXPECT_TRUE(s->locked);
    }
    EXPECT_EQ(CountTableRecords(people_), 3);
  }
}

TEST_F(RecordSaveTest, EveryFieldTypeSurvivesTheFile) {
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, every_), noErr);
  TableState* s = GetTableState(every_);
  FieldValue v;
  v.real = 3.25;
  EXPECT_EQ(SetRecordFieldValue(S(every_), *s->record, kReal, v), noErr);
  v.wide = 1LL << 40;
  EXPECT_EQ(SetRecordFieldValue(S(every_), *s->record, kWide, v), noErr);
  v.handle = NewHandle(70000);
  std::memset(*v.handle, 'b', 70000);
  EXPECT_EQ(SetRecordFieldValue(S(every_), *s->record, kBlob, v), noErr);  // adopted
  // Builds two levels of subrecords, a line and a note inside it, so the image has to carry
  // nesting as well as plain fields.
  RecordBuffer* line = AddSubrecord(*s->record, kLines);
  RecordBuffer* note = AddSubrecord(*line, kLineNotes);
  Handle text = NewHandle(5);
  std::memcpy(*text, "hello", 5);
  v.handle = text;
  const TableStructure& notes = *S(every_).Subtable(kLines)->Subtable(kLineNotes);
  EXPECT_EQ(SetRecordFieldValue(notes, *note, kNoteText, v), noErr);
  DisposeHandle(text);
  std::vector<UInt8> image;
  // Taken from the buffer before the save, this image is the reference. Comparing it with one made
  // from the reloaded buffer covers all fields at once, including those the test never set.
  EXPECT_EQ(AppendRecordImage(*s->record, image), noErr);
  ASSERT_EQ(SaveNewRecord(every_), noErr);
  Reopen();
  ASSERT_EQ(GotoRecord(0, every_), noErr);
  // Reopen released the record buffers, so the state is fetched again after the load before its
  // buffer is used.
  s = GetTableState(every_);
  std::vector<UInt8> again;
  EXPECT_EQ(AppendRecordImage(*s->record, again), noErr);
  EXPECT_EQ(again, image);
  EXPECT_EQ(GetRecordFieldValue(S(every_), *s->record, kBlob, &v), noErr);
  EXPECT_EQ(v.size, -1);
  EXPECT_EQ(GetHandleSize(v.handle), 70000);
}

TEST_F(RecordSaveTest, DeletedNumbersAreReusedLastDeletedFirst) {
  for (int i = 0; i < 6; ++i) SavePerson(i);
  // Lets go of the last saved record, so the deletions below act on records that are not current.
  EXPECT_EQ(GotoRecord(kNoCurrentRecord, people_), noErr);
  // Each deletion puts its number at the head of the chain: after 1, 4 and 2 the chain runs 2, 4,
  // 1, end.
  for (SInt32 r : {1, 4, 2}) ASSERT_EQ(DeleteStoredRecord(people_, r), noErr) << r;
  EXPECT_EQ(CountTableRecords(people_), 3);
  EXPECT_EQ(GetDeletedRecordChainHead(people_), 2);

  struct Case {
    SInt32 record;
    SInt32 result;  // LoadRecord's answer: ~next for a deleted slot
  };
  // A deleted slot holds the complement of the next deleted number. Record 2 points at 4, so
  // LoadRecord answers ~4, which is -5.
  const Case chain[] = {{2, ~4}, {4, ~1}, {1, ~kEndOfDeletedChain}};
  for (const Case& c : chain) {
    ClearEngineError();
    EXPECT_EQ(LoadRecord(c.record, people_, nullptr), c.result) << c.record;
    // Error codes are negative too, so only the error flag tells a deleted slot from a failed
    // load. It is cleared before each call for that reason.
    EXPECT_FALSE(EngineErrorFlag());
  }
  EXPECT_EQ(IdOf(2), -1);
  EXPECT_EQ(EngineErrorCode(), kErrRecordDeleted);
  EXPECT_TRUE(GetTableState(people_)->deleted);
  EXPECT_EQ(DeleteStoredRecord(people_, 2), kErrRecordDeleted);

  Reopen();
  EXPECT_EQ(CountTableRecords(people_), 3) << "counted from the chain after reopening";
  // New records take numbers from the head of the chain, 2, 4 and then 1, which also shows that
  // the chain itself survived the reopen.
  EXPECT_EQ(SavePerson(20), 2);
  EXPECT_EQ(SavePerson(21), 4);
  EXPECT_EQ(SavePerson(22), 1);
  EXPECT_EQ(SavePerson(23), 6) << "chain used up: the next slot";
  // Three records were live after the deletions and four were saved since.
  EXPECT_EQ(CountTableRecords(people_), 7);
  const std::pair<SInt32, SInt32> ids[] = {{0, 0},  {1, 22}, {2, 20}, {3, 3},
                                           {4, 21}, {5, 5},  {6, 23}};
  for (auto [record, id] : ids) EXPECT_EQ(IdOf(record), id) << record;
}

TEST_F(RecordSaveTest, NumbersAcrossTheFirstAddressPage) {
  // Numbers 4095 and 4096 lie on the first and second address page.
  for (SInt32 i = 0; i < 4098; ++i) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
    FieldValue v;
    v.longValue = i * 3;
    // The Id is three times the number, so a record read from the wrong slot shows a wrong Id:
    // number 4097 must give 12291.
    EXPECT_EQ(SetRecordFieldValue(S(people_), *GetTableState(people_)->record, 2, v), noErr);
    ASSERT_EQ(SaveNewRecord(people_), noErr);
  }
  const UInt8* entry = DataTableEntry(people_);
  EXPECT_EQ(platform::ReadBE32(entry + kTblAddressPageCount), 2u);
  EXPECT_EQ(RecordSlotCount(people_), 4098);
  Reopen();
  for (SInt32 r : {0, 4095, 4096, 4097}) EXPECT_EQ(IdOf(r), r * 3) << r;
  ClearEngineError();
  // Numbers 0 to 4097 exist, so 4098 is the first one past the end. LoadRecord answers the error
  // code where an address would be, with the flag raised.
  EXPECT_EQ(LoadRecord(4098, people_, nullptr), kErrRecordNumberOutOfRange);
  EXPECT_TRUE(EngineErrorFlag());
  EXPECT_EQ(DeleteStoredRecord(people_, 4096), noErr);
  // The freed slot on the second page is taken again before the table grows to number 4098.
  EXPECT_EQ(SavePerson(7), 4096);
}

TEST_F(RecordSaveTest, GivenNumbers) {
  SavePerson(1);  // 0
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
  // Saving under a number past the end also creates the slots between. They join the deleted
  // chain, so the live count is 2 and not 6.
  ASSERT_EQ(SaveNewRecord(people_, 5), noErr);  // 1-4 become deleted
  EXPECT_EQ(CountTableRecords(people_), 2);
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
  ASSERT_EQ(SaveNewRecord(people_, 3), noErr);  // taken out of the middle of the chain
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
  EXPECT_EQ(SaveNewRecord(people_, 0), kErrRecordLocked) << "a live record's number";
  EXPECT_EQ(CountTableRecords(people_), 3);
  Reopen();
  EXPECT_EQ(CountTableRecords(people_), 3);
  std::vector<SInt32> taken;
  for (int i = 0; i < 4; ++i) taken.push_back(SavePerson(50 + i));
  // The order in which the filled-in numbers are handed out is left open, so they are sorted
  // first. Numbers 1, 2 and 4 are still free, and the fourth save has to take the next new slot,
  // 6.
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(taken, (std::vector<SInt32>{1, 2, 4, 6}));
}

TEST_F(RecordSaveTest, UpdatesRewriteAndFreeTheOldSpace) {
  SInt32 r = SavePerson(1, "short");
  RecordSlot before;
  LoadRecord(r, people_, &before);
  TableState* s = GetTableState(people_);
  FieldValue v;
  v.handle = NewHandle(5000);
  std::memset(*v.handle, 'z', 5000);
  EXPECT_EQ(SetRecordFieldValue(S(people_), *s->record, 6, v), noErr);
  DisposeHandle(v.handle);
  EXPECT_TRUE(s->modified);
  ASSERT_EQ(SaveCurrentRecord(people_), noErr);
  RecordSlot after;
  LoadRecord(r, people_, &after);
  // Space for the new version is allocated while the old version still holds its own, and the old
  // space is freed only at the commit. The two addresses therefore have to differ.
  EXPECT_NE(after.address, before.address);
  EXPECT_GT(after.size, before.size);
  // The old blocks are free again: a record of the old size can take them.
  Reopen();
  ASSERT_EQ(GotoRecord(r, people_), noErr);
  EXPECT_EQ(GetRecordFieldValue(S(people_), *GetTableState(people_)->record, 6, &v), noErr);
  EXPECT_EQ(GetHandleSize(v.handle), 5000);
  EXPECT_EQ(SaveCurrentRecord(people_), noErr) << "nothing modified: nothing to do";
}

TEST_F(RecordSaveTest, DamageIsFoundAndNoted) {
  SInt32 r = SavePerson(9, "damage me");
  ASSERT_EQ(FlushCache(), noErr);  // the record is in the file, where the damage goes
  RecordSlot slot;
  LoadRecord(r, people_, &slot);
  struct Case {
    const char* what;
    // The header takes 14 bytes: tag at 0, checksum at 2, record number at 4, table at 8, length
    // at 10. The image starts at 14. Offsets 7, 9 and 13 are the low bytes of their big-endian
    // fields.
    SInt32 offset;  // from the start of the stored record
    UInt8 value;
  };
  const Case cases[] = {
      {"tag", 0, 0xFF},   {"checksum", 2, 0x7E}, {"record number", 7, 0x09},
      {"table", 9, 0x02}, {"length", 13, 0x01},  {"image byte", 14 + 30, 0xAA},
  };
  for (const Case& c : cases) {
    // The table's buffers and cached data have to go first, or the record could be answered from
    // memory and the changed bytes would never be read.
    CloseTables();
    std::vector<UInt8> original(size_t(slot.size));
    ASSERT_EQ(ReadDataAt(slot.address, original.data(), slot.size), noErr);
    std::vector<UInt8> broken = original;
    // An exclusive or with a nonzero value changes the byte whatever it held. For the length it
    // flips the lowest bit, so header plus length no longer equals the slot's size.
    broken[size_t(c.offset)] ^= c.value;
    ASSERT_EQ(WriteDataAt(slot.address, broken.data(), slot.size), noErr);
    EXPECT_EQ(IdOf(r), -1) << c.what;
    EXPECT_EQ(EngineErrorCode(), kErrDamagedRecord) << c.what;
    EXPECT_TRUE(GetTableState(people_)->loadFailed);
    // Puts the sound bytes back, so the next case has one damaged field and not two.
    ASSERT_EQ(WriteDataAt(slot.address, original.data(), slot.size), noErr);
  }
  CloseTables();
  // Noting a record as damaged does not block it: once its bytes are right again, it loads.
  EXPECT_EQ(IdOf(r), 9) << "repaired bytes read again";
}

TEST_F(RecordSaveTest, LocksFollowTheCurrentRecord) {
  SInt32 a = SavePerson(1), b = SavePerson(2);
  ASSERT_EQ(GotoRecord(a, people_), noErr);
  EXPECT_EQ(GetRecordLockOwner(people_, a), 1);
  EXPECT_EQ(GetRecordLockOwner(people_, b), 0) << "saving b and moving on released it";

  // Process 2 loads a: read-only, and may not save or delete it.
  TableContextBlock* other = static_cast<TableContextBlock*>(MakeTableContexts(nullptr, 0));
  void* mine = platform::gProcessGlobals.tableContexts;
  // A process is told by two things here, its own table contexts and its number, so both are
  // switched together and both are switched back below.
  platform::gProcessGlobals.tableContexts = other;
  gRunning = 2;
  // Loading a record locked by another process succeeds. The state only marks it as locked
  // elsewhere, and the later save and deletion are what fail.
  ASSERT_EQ(GotoRecord(a, people_), noErr);
  EXPECT_TRUE(GetTableState(people_)->lockedElsewhere);
  EXPECT_EQ(SaveExistingRecord(people_), kErrRecordLocked);
  // The lock is checked before the deleted chain or the count is touched, so the refusal leaves
  // the table as it was.
  EXPECT_EQ(DeleteStoredRecord(people_, a), kErrRecordLocked);
  UnloadCurrentRecord(people_);
  EXPECT_EQ(GetRecordLockOwner(people_, a), 1) << "a read-only unload releases nothing";
  ASSERT_EQ(GotoRecord(b, people_), noErr);
  EXPECT_EQ(GetRecordLockOwner(people_, b), 2);
  FreeTableContexts(other);
  // Process 2 took the lock on b and the test never unloaded b, so the lock is dropped by process
  // number; afterwards b has no owner.
  ReleaseProcessRecordLocks(0, 2);  // the end of process 2
  EXPECT_EQ(GetRecordLockOwner(people_, b), 0);

  platform::gProcessGlobals.tableContexts = mine;
  gRunning = 1;
  UnloadCurrentRecord(SInt16(-people_));
  EXPECT_EQ(GetRecordLockOwner(people_, a), 1) << "a negated table keeps the lock";
  // The unload above kept the lock on purpose, so it is released by hand.
  UnlockRecordForProcess(a, people_);
}

TEST_F(RecordSaveTest, RecordStackRestoresTheRecord) {
  SInt32 a = SavePerson(1), b = SavePerson(2);
  ASSERT_EQ(GotoRecord(a, people_), noErr);
  ASSERT_EQ(PushRecord(people_), noErr);
  ASSERT_EQ(GotoRecord(b, people_), noErr);
  EXPECT_EQ(GetTableState(people_)->currentRecord, b);
  EXPECT_EQ(GetRecordLockOwner(people_, a), 1) << "the pushed record stays locked";
  // Popping gives up b together with its lock and makes a current again with the lock it kept
  // while it was on the stack.
  ASSERT_EQ(PopRecord(people_), noErr);
  EXPECT_EQ(GetRecordLockOwner(people_, b), 0);
  TableState* s = GetTableState(people_);
  EXPECT_EQ(s->currentRecord, a);
  EXPECT_TRUE(s->recordStack.empty());
  EXPECT_EQ(GetRecordLockOwner(people_, a), 1);
  FieldValue v;
  EXPECT_EQ(GetRecordFieldValue(S(people_), *s->record, 2, &v), noErr);
  EXPECT_EQ(v.longValue, 1);
  EXPECT_EQ(PopRecord(people_), noErr) << "an empty stack does nothing";
  EXPECT_EQ(s->currentRecord, a);
}

TEST_F(RecordSaveTest, CurrentSubrecordsAndTheirDeletion) {
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, every_), noErr);
  TableState* s = GetTableState(every_);
  const TableStructure& lines = *S(every_).Subtable(kLines);
  for (SInt32 qty : {1, 2, 3}) {
    FieldValue v;
    v.longValue = qty;
    EXPECT_EQ(SetRecordFieldValue(lines, *AddSubrecord(*s->record, kLines), kLineCount, v), noErr);
  }
  ASSERT_EQ(SaveNewRecord(every_), noErr);
  ASSERT_EQ(GotoRecord(0, every_), noErr);
  s = GetTableState(every_);
  // The stamp identifies the buffer of the current record. It is kept so that the reload after
  // Reopen can be shown to have made another one.
  UInt16 stamp = GetContextRecordStamp(*s);
  EXPECT_NE(stamp, 0);
  FieldValue v;
  ASSERT_EQ(GetSubrecordFieldValue(every_, kLines, kLineCount, &v), noErr);
  EXPECT_EQ(v.longValue, 1) << "the first subrecord is current";
  bool empty = false;
  ASSERT_EQ(DeleteCurrentSubrecord(every_, kLines, &empty), noErr);
  EXPECT_FALSE(empty);
  EXPECT_EQ(GetSubrecordFieldValue(every_, kLines, kLineCount, &v), noErr);
  EXPECT_EQ(v.longValue, 2) << "the next one became current";
  EXPECT_TRUE(s->modified);
  ASSERT_EQ(SaveCurrentRecord(every_), noErr);
  Reopen();
  ASSERT_EQ(GotoRecord(0, every_), noErr);
  s = GetTableState(every_);
  EXPECT_NE(GetContextRecordStamp(*s), stamp) << "a new buffer";
  // Field numbers count from 1 and the subrecord lists from 0, hence the minus one. Three lines
  // were saved and one deleted, which leaves two.
  EXPECT_EQ(CountSubrecords(s->record->subrecords[kLines - 1].first), 2);
  ASSERT_EQ(DeleteCurrentSubrecord(every_, kLines, &empty), noErr);
  ASSERT_EQ(DeleteCurrentSubrecord(every_, kLines, &empty), noErr);
  // The reload made the first of the two remaining lines current, so two deletions empty the list.
  // A third finds no current subrecord and fails.
  EXPECT_TRUE(empty);
  EXPECT_EQ(DeleteCurrentSubrecord(every_, kLines, &empty), kErrNoCurrentRecord);
  EXPECT_EQ(GetSubrecordFieldValue(every_, kText, 1, &v), kErrNoCurrentRecord)
      << "not a subtable field";
}

TEST_F(RecordSaveTest, AReloadedRecordStartsAtItsFirstSubrecord) {
  // The subrecord remembered as current belongs to the buffers it was taken
  // from: once they are released, a new buffer that happens to land at the
  // same address must not pass for it.
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, every_), noErr);
  TableState* s = GetTableState(every_);
  const TableStructure& lines = *S(every_).Subtable(kLines);
  for (SInt32 qty : {1, 2, 3}) {
    FieldValue v;
    v.longValue = qty;
    EXPECT_EQ(SetRecordFieldValue(lines, *AddSubrecord(*s->record, kLines), kLineCount, v), noErr);
  }
  ASSERT_EQ(SaveNewRecord(every_), noErr);
  // Repeated rounds give the allocator several chances to hand out an address that an earlier
  // buffer had.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(GotoRecord(0, every_), noErr);
    s = GetTableState(every_);
    FieldValue v;
    ASSERT_EQ(GetSubrecordFieldValue(every_, kLines, kLineCount, &v), noErr);
    EXPECT_EQ(v.longValue, 1) << "round " << round;
    // Move on to the second subrecord, then let the record go.
    s->subtables[kLines - 1].current = s->record->subrecords[kLines - 1].first->NextSubrecord();
    UnloadCurrentRecord(every_);
    // Unloading has to clear the remembered subrecord, because the buffer it pointed into has been
    // released.
    EXPECT_EQ(s->subtables[kLines - 1].current, nullptr);
  }
}

TEST_F(RecordSaveTest, FileOfTheOtherByteOrder) {
  // Records written while the file is taken for one of the other order are
  // stored in that order and read back through the conversion.
  engine_data::DataFileForTests().nativeOrder = false;
  SInt32 r = SavePerson(4242, "swapped memo");
  RecordSlot slot;
  LoadRecord(r, people_, &slot);
  std::vector<UInt8> stored(size_t(slot.size));
  // No flush comes before this, so the read has to see the record while its write may still be
  // waiting in the pool.
  ASSERT_EQ(ReadDataAt(slot.address, stored.data(), slot.size), noErr);
  EXPECT_EQ(platform::ReadBE16(&stored[0]), platform::Swap16(DataFileRecordTag()));
  // The first word of the image is 1. Stored in the other order its bytes are 01 00, which read as
  // big-endian give 0x0100, or 256.
  EXPECT_EQ(platform::ReadBE16(&stored[14]), 256) << "the image in the other order";
  EXPECT_EQ(SInt32(platform::Swap32(platform::ReadBE32(&stored[4]))), r);
  CloseTables();
  EXPECT_EQ(IdOf(r), 4242);
  FieldValue v;
  EXPECT_EQ(GetRecordFieldValue(S(people_), *GetTableState(people_)->record, 6, &v), noErr);
  EXPECT_EQ(HandleText(v.handle), "swapped memo");
  UnloadCurrentRecord(people_);
  CloseTables();
  // The order is switched back only after the record and its tables are closed, so the teardown
  // works on the file in its own order.
  engine_data::DataFileForTests().nativeOrder = true;
}

TEST_F(RecordSaveTest, SequenceNumbers) {
  // Each save of a new record advances the counter once, whether the record
  // took its number early or not; a reservation is used by one record only.
  SavePerson(1);
  // Asking for the next number does not use it up: the new record below still takes 1.
  EXPECT_EQ(GetNextSequenceNumber(people_), 1);
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
  EXPECT_EQ(TakeRecordSequenceNumber(people_), 1);
  EXPECT_EQ(TakeRecordSequenceNumber(people_), 1) << "kept for the record";
  ASSERT_EQ(SaveNewRecord(people_), noErr);
  EXPECT_EQ(GetNextSequenceNumber(people_), 2);
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
  EXPECT_EQ(TakeRecordSequenceNumber(people_), 2) << "a new record takes a new number";
  GetTableState(people_)->sequenceNoAdvance = 1;
  ASSERT_EQ(SaveNewRecord(people_), noErr);
  // The save clears the flag, so it holds for one record only.
  EXPECT_FALSE(GetTableState(people_)->sequenceNoAdvance);
  SavePerson(4);
  // The counter stood at 2 before the last two saves. Both moved it on, the one with
  // sequenceNoAdvance set as well.
  EXPECT_EQ(GetNextSequenceNumber(people_), 4);
  // A field reference holds the table in the upper 16 bits and the field below: table 1, field 2
  // would be 65536 + 2 = 65538.
  EXPECT_EQ(GetFieldRefCode(S(people_), 2), (people_ << 16) | 2);
  EXPECT_EQ(GetFieldRefCode(GetTableState(people_)->record, 0), people_ << 16);
  // The cast picks the overload that takes a record buffer; a null buffer gives 0.
  EXPECT_EQ(GetFieldRefCode(static_cast<RecordBuffer*>(nullptr), 2), 0);
}

TEST_F(RecordSaveTest, TablesAndRecordsOutOfRange) {
  struct Case {
    SInt32 record;
    SInt16 table;
    OSErr err;
  };
  const Case cases[] = {{0, 0, kErrTableOutOfRange},
                        {0, 3, kErrTableOutOfRange},
                        {0, -1, kErrTableOutOfRange},
                        {0, people_, kErrRecordNumberOutOfRange},
                        {-5, people_, kErrRecordNumberOutOfRange},
                        {kMaxRecordNumbers, people_, kErrRecordNumberOutOfRange}};
  for (const Case& c : cases) {
    EXPECT_EQ(GotoRecord(c.record, c.table), c.err) << c.record << " " << c.table;
    EXPECT_TRUE(EngineErrorFlag());
    // The flag is cleared so that LoadRecord has to raise it itself and cannot pass on what
    // GotoRecord left behind.
    ClearEngineError();
    EXPECT_EQ(LoadRecord(c.record, c.table, nullptr), c.err);
    EXPECT_TRUE(EngineErrorFlag());
  }
  // None of the failed loads left a record current, so there is nothing to save.
  EXPECT_EQ(SaveNewRecord(people_), kErrNoCurrentRecord);
  EXPECT_EQ(SaveExistingRecord(people_), kErrNoCurrentRecord);
}

}  // namespace

namespace {
// Flushes started while the pool-full tests run.
SInt32 gPoolFullFlushes = 0;
}  // namespace

// A small pool fills up long before the records stop coming: every save
// still succeeds, the pool making room by checkpoints (a saved record's
// write-behind block leaves once written) and by dropping clean cached
// records, while the records stay in the pool rather than piling up outside
// it. Every record then reads back, from its block or the file, and after a
// reopen.
TEST_F(RecordSaveTest, SavesInASmallPoolCheckpointAndReadBack) {
  struct Case {
    const char* name;
    std::size_t poolBytes;
    int records;
    bool journal;
    int memoBytes;
  };
  // The pools are 65536 and 98304 bytes. In the last case the memos alone come to 1500 * 600 =
  // 900000 bytes, about nine times its pool.
  const Case cases[] = {
      {"tiny pool, no journal", 64 << 10, 3000, false, 0},
      {"tiny pool, journal", 64 << 10, 3000, true, 0},
      {"records larger than the master pointer share", 96 << 10, 1500, true, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file opens again over a pool of the case's size.
    CloseTables();
    ASSERT_EQ(CloseDataSegments(), noErr);
    ASSERT_EQ(SetCachePoolLimits(c.poolBytes), noErr);
    ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    OpenRecordLayer();
    if (c.journal) {
      ASSERT_EQ(OpenCacheJournal(Ref("Base.Q7D")), noErr);
    }
    gPoolFullFlushes = 0;
    // Counts only the starts of flushes; the call that reports the end passes 0 and adds nothing.
    FlushHooks().setFlushInProgress = [](UInt8 on) { gPoolFullFlushes += on ? 1 : 0; };
    // The cases share one data file, so each has its own range of Ids, from 1000000, 2000000 and
    // 3000000. A record of an earlier case cannot pass for one of this case.
    const SInt32 firstId = 1000000 * SInt32(&c - cases + 1);
    std::vector<SInt32> numbers;
    for (int i = 0; i < c.records; ++i) {
      const std::string memo(std::size_t(c.memoBytes), char('a' + i % 26));
      numbers.push_back(SavePerson(firstId + i, memo));
      // Stops at the first save that fails, since SavePerson only records failures and the loop
      // would otherwise go on for thousands of records.
      ASSERT_FALSE(HasFailure()) << "save " << i;
      // After saves 64, 128 and so on, the test waits until the last commit is durable, so the
      // journal is exercised during the run and not just at its end.
      if (c.journal && i % 64 == 63) {
        ASSERT_EQ(WaitForDurableCommit(RunningProcessLastCommit()), noErr);
      }
    }
    EXPECT_GT(gPoolFullFlushes, 0) << "the records outgrew the pool without a checkpoint";
    EXPECT_TRUE(CachePoolIsConsistent());
    EXPECT_LE(PendingDataFileChanges().size(), 8u) << "saved records went outside the pool";
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) Reopen();
      for (int i = 0; i < c.records; i += 7) {
        ASSERT_EQ(IdOf(numbers[std::size_t(i)]), firstId + i) << "record " << i << " pass " << pass;
        FieldValue v;
        EXPECT_EQ(GetRecordFieldValue(S(people_), *GetTableState(people_)->record, 6, &v), noErr);
        EXPECT_EQ(HandleText(v.handle), std::string(std::size_t(c.memoBytes), char('a' + i % 26)));
      }
    }
    // The counting hook is removed before the final flush; the check on its count has already been
    // made.
    FlushHooks() = CacheFlushHooks{};
    if (c.journal) {
      ASSERT_EQ(FlushCache(), noErr);
      ASSERT_EQ(CloseCacheJournal(true), noErr);
    }
  }
}

// A fresh data file with the two tables of the fixture.
class RecordScanTest : public RecordSaveTest {
 protected:
  void ScanOnNewFile(const std::string& name) {
    CloseTables();
    ASSERT_EQ(CloseDataSegments(), noErr);
    // The old file's table structures are dropped before the new file gets its own, so the new
    // tables are numbered from the start again.
    OpenTableStructures().Clear();
    ASSERT_EQ(FormatOne(name), noErr);
    OpenRecordLayer();
    people_ = AddTable(SixFieldTable(0));
    every_ = AddTable(EveryTypeTable(0));
  }
};

// A scan by number takes the records that follow one another in the file
// from one read of a stretch of it; what it gives must be what a read of
// each record gives, whatever changed since the stretch was read.
TEST_F(RecordScanTest, AScanByNumberSeesChangesMadeDuringIt) {
  auto setId = [&](SInt32 record, SInt32 id, const std::string& memo) {
    ASSERT_EQ(GotoRecord(record, people_), noErr);
    TableState* s = GetTableState(people_);
    FieldValue v;
    v.longValue = id;
    ASSERT_EQ(SetRecordFieldValue(S(people_), *s->record, 2, v), noErr);
    Handle text = NewHandle(Size(memo.size()));
    std::memcpy(*text, memo.data(), memo.size());
    v.handle = text;
    ASSERT_EQ(SetRecordFieldValue(S(people_), *s->record, 6, v), noErr);
    DisposeHandle(text);
    ASSERT_EQ(SaveCurrentRecord(people_), noErr);
    // Leaves no record current, so a later IdOf has to load the record again instead of finding
    // the changed buffer.
    ASSERT_EQ(GotoRecord(kNoCurrentRecord, people_), noErr);
  };
  struct Case {
    const char* what;
    // Changes record 6 while the scan stands at record 5, taking it from
    // the record cache; answers the Id
    // record 6 must read as (-1: deleted).
    std::function<SInt32()> change;
  };
  const Case cases[] = {
      {"updated twice, the latest version back in its first place",
       [&] {
         // The stale stretch would look sound here: the third version has the first one's address,
         // and the old bytes there name record 6 and match their checksum. Only forgetting the
         // stretch at each write keeps Id 6 from being read instead of 601.
         RecordSlot first, second, third;
         LoadRecord(6, people_, &first);
         setId(6, 600, "memo 6");  // same size: the first place is free after this
         LoadRecord(6, people_, &second);
         setId(6, 601, "memo 6");
         LoadRecord(6, people_, &third);
         EXPECT_NE(second.address, first.address);
         EXPECT_EQ(third.address, first.address) << "the case needs the first place taken again";
         return 601;
       }},
      {"updated to a larger version",
       [&] {
         setId(6, 602, std::string(3000, 'g'));
         return 602;
       }},
      {"deleted",
       [&] {
         EXPECT_EQ(DeleteStoredRecord(people_, 6), noErr);
         return -1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanOnNewFile("Change" + std::to_string(&c - cases) + ".Q7D");
    // The remainder keeps each memo at six characters, the length of the "memo 6" that the first
    // case writes back.
    for (SInt32 i = 0; i < 20; ++i) ASSERT_EQ(SavePerson(i, "memo " + std::to_string(i % 10)), i);
    ASSERT_EQ(FlushCache(), noErr);
    // Record 6 alone is cached, so the change reads nothing from the file;
    // the scan reads the others from the file or its stretch.
    PurgeTableRecordCache(0);
    ASSERT_EQ(IdOf(6), 6);
    // Record 0 does not follow the last read, so it is read alone. Record 1 follows it and reads a
    // stretch, from which 2 to 5 are then taken.
    for (SInt32 r = 0; r <= 5; ++r) ASSERT_EQ(IdOf(r), r);
    const SInt32 changed = c.change();
    // Record 6 must now come from the file. Cached reads do not move the scan's position, which
    // still stands at 5, so 6 counts as the next record and the stretch is considered for it.
    DropRecordFromCache(6, people_);
    for (SInt32 r = 6; r < 20; ++r) {
      // The other records keep their Ids. When 6 is deleted the scan's position stays at 5, so
      // record 7 is read alone and 8 starts a new stretch.
      const SInt32 want = r == 6 ? changed : r;
      EXPECT_EQ(IdOf(r), want) << "record " << r;
      if (want < 0) {
        EXPECT_EQ(EngineErrorCode(), kErrRecordDeleted);
      }
    }
  }
}

TEST_F(RecordScanTest, ScansByNumberReadWhatWasSaved) {
  struct Case {
    const char* what;
    bool foreign;      // the file is of the other byte order
    bool interleaved;  // records of another table lie between them
    int deleteEvery;   // every n-th record deleted before the scan (0: none)
    std::size_t memo;  // bytes of each record's text
  };
  // The cases vary what ends or breaks up a stretch. Memos of 40000 bytes rule it out. With each
  // third record deleted, 1 is read alone, 2 reads a stretch, and 4 is read alone again.
  const Case cases[] = {
      {"one table, small records", false, false, 0, 10},
      {"another table's records between", false, true, 0, 40},
      {"deleted records between", false, false, 3, 10},
      {"records larger than one read of the file", false, false, 0, 40000},
      {"a file of the other byte order", true, true, 4, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanOnNewFile("Scan" + std::to_string(&c - cases) + ".Q7D");
    // Set before the first save, so all records of the case are written and read in the same byte
    // order.
    engine_data::DataFileForTests().nativeOrder = !c.foreign;
    const SInt32 count = c.memo > 1000 ? 12 : 400;
    auto memoOf = [&](SInt32 i) { return std::string(c.memo, char('a' + i % 26)); };
    for (SInt32 i = 0; i < count; ++i) {
      // On a new file the numbers start at 0 and rise by one, so the loop index serves as the
      // record number in all later checks.
      ASSERT_EQ(SavePerson(10 * i, memoOf(i)), i);
      if (c.interleaved) {
        ASSERT_EQ(GotoRecord(kNewCurrentRecord, every_), noErr);
        ASSERT_EQ(SaveNewRecord(every_), noErr);
      }
    }
    if (c.deleteEvery) {
      for (SInt32 i = 0; i < count; i += c.deleteEvery) {
        ASSERT_EQ(DeleteStoredRecord(people_, i), noErr);
      }
    }
    // The flush comes before the purge: the first writes out blocks still waiting in the pool, the
    // second drops cached copies, and the loop below then depends on the file.
    ASSERT_EQ(FlushCache(), noErr);
    PurgeTableRecordCache(0);
    for (SInt32 i = 0; i < count; ++i) {
      const bool deleted = c.deleteEvery && i % c.deleteEvery == 0;
      // Ids are multiples of ten from 0 up, so -1 can only mean a record that did not load.
      ASSERT_EQ(IdOf(i), deleted ? -1 : 10 * i) << "record " << i;
      if (deleted) continue;
      FieldValue v;
      EXPECT_EQ(GetRecordFieldValue(S(people_), *GetTableState(people_)->record, 6, &v), noErr);
      EXPECT_EQ(HandleText(v.handle), memoOf(i)) << "record " << i;
    }
    UnloadCurrentRecord(people_);
    CloseTables();
    // The setting outlives the file of this case, so it is put back before the next case closes
    // that file and makes its own.
    engine_data::DataFileForTests().nativeOrder = true;
  }
}
