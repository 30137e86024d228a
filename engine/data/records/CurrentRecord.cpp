/*
 * Moves records between the data file and each table's TableState, which holds the decoded buffer,
 * its lock flags and its number. A load goes through GotoRecord, which unloads the old record, has
 * ReadRecordIntoBuffer fetch, decode and lock the new one, then loads its relations. A save
 * encodes the buffer and first offers it to the transaction hook; if the hook declines, slot,
 * index keys and log action change inside one EngineStep, with undo by hand on an error. The
 * record stack and the remembered subrecords depend on the same state, so the order in which
 * buffers, locks and flags change matters throughout.
 */
#include "engine/data/records/CurrentRecord.h"

#include <optional>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/rat/RecordCache.h"
#include "engine/data/records/LentBytes.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordStore.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/RecordMarking.h"

namespace {

// Checks the range before asking the structure list, so table 0, a negated table or one past the
// last gives null; GotoRecord and both saves turn that into kErrTableOutOfRange.
const TableStructure* StructureOf(SInt16 table) {
  return table >= 1 && table <= DataTableCount() ? OpenTableStructures().Structure(table) : nullptr;
}

}  // namespace

// Works on the slot's address: above 0 a record is stored there, 0 is empty, and anything else is
// a link in the deleted chain. With 10 slots and record 13 asked for, the table grows to 14 slots,
// 10, 11 and 12 join the deleted chain and 13 is left empty for the caller to fill. SaveNewRecord
// calls this inside its engine step.
OSErr TakeGivenRecordNumber(SInt16 table, SInt32 record) {
  if (record >= kMaxRecordNumbers) return kErrRecordNumberOutOfRange;
  SInt32 slots = RecordSlotCount(table);
  if (record >= slots) {
    if (OSErr err = SetRecordSlotCount(table, record + 1)) return err;
    // The skipped numbers are chained so that later saves can take them. The loop yields after
    // each number whose low 12 bits are all set (4095, 8191 and so on), so a big jump does not
    // hold up other processes.
    for (SInt32 n = slots; n < record; ++n) {
      if (OSErr err = ChainDeletedRecord(table, n)) return err;
      if ((n & 4095) == 4095) EngineYield();
    }
    return EnsureRecordAddressPage(record, table, 0, 0);
  }
  RecordSlot slot;
  if (OSErr err = GetRecordSlot(table, record, &slot)) return err;
  if (slot.address > 0) return kErrRecordLocked;
  if (slot.address == 0) return noErr;
  // Unlink from the deleted chain.
  SInt32 head = GetDeletedRecordChainHead(table);
  // The head has no predecessor to relink, so the chain simply starts at the next deleted number.
  if (head == record) return SetDeletedRecordChainHead(table, slot.NextDeleted());
  // The chain is singly linked, so the predecessor has to be searched for from the head. No sound
  // chain has more links than the table has slots; counting steps ends the walk on a damaged chain
  // that loops, which is then reported as kErrDamagedRecordAddress.
  for (SInt32 n = head, steps = 0; n >= 0 && n < slots && steps < slots; ++steps) {
    RecordSlot at;
    if (OSErr err = GetRecordSlot(table, n, &at)) return err;
    if (!at.IsDeleted()) break;
    if (at.NextDeleted() == record) {
      // The predecessor takes over the removed slot's link, stored as its complement: a next
      // number of 5 is written as -6. Only then is the slot itself emptied, since its link is
      // needed first.
      if (OSErr err = EnsureRecordAddressPage(n, table, ~slot.NextDeleted(), 0)) return err;
      return EnsureRecordAddressPage(record, table, 0, 0);
    }
    n = at.NextDeleted();
    if ((steps & 4095) == 4095) EngineYield();
  }
  return kErrDamagedRecordAddress;
}

namespace {

// The largest record image buffer a thread keeps between reads.
constexpr size_t kKeptImageBytes = 64 * 1024;

// Frees the buffers only. Locks, the record number and the loaded flags are the callers' to
// settle, because they differ on whether a lock goes too.
void ReleaseBuffers(TableState& s) {
  DisposeRecordBuffer(s.record);
  DisposeRecordBuffer(s.storedVersion);
  DisposeRecordBuffer(s.storedCopy);
  s.record = s.storedVersion = s.storedCopy = nullptr;
  s.storedSize = 0;
  // The remembered subrecords lived in those buffers; a later buffer at the
  // same address is another record's.
  for (SubtableState& sub : s.subtables) sub.current = nullptr;
}

}  // namespace

// The lock flags of the state are written only when lock is asked for. SaveExistingRecord relies
// on this when it reads the stored version beside a current record that is already locked.
OSErr ReadRecordIntoBuffer(const TableStructure& structure, RecordBuffer** slot, SInt32 record,
                           SInt16 table, bool lock, bool runTrigger) {
  // The old buffer goes before anything can fail, so a failed read never leaves the previous
  // record in the slot.
  DisposeRecordBuffer(*slot);
  *slot = nullptr;
  TableState* state = GetTableState(table);
  if (!state) return RaiseEngineError(kErrTableOutOfRange);
  // The image lives only until it is decoded: one buffer serves every read
  // of the thread, kept unless a large record made it large.
  thread_local std::vector<UInt8> image;
  OSErr err = ReadStoredRecordImage(table, record, image);
  RecordBuffer* buffer = nullptr;
  if (!err) err = DecodeRecordImage(structure, image.data(), SInt32(image.size()), &buffer);
  // Swapping with an empty vector gives the memory back, which clear() would not do. Capacity is
  // tested rather than size: after a 200 KB record the buffer is freed even if the next record is
  // small, while one grown to 10 KB is kept.
  if (image.capacity() > kKeptImageBytes) std::vector<UInt8>().swap(image);
  if (err) return RaiseEngineError(err);
  buffer->recordNumber = record;
  buffer->table = table;
  if (lock) {
    // A read-only table is not even asked for a lock. Failing to get one is no error: the record
    // stays loaded and lockedElsewhere makes SaveExistingRecord refuse it.
    bool lockedHere = !state->readOnlyTable && LockRecordForProcess(table, record);
    state->lockedElsewhere = !lockedHere;
    state->locked = lockedHere;
  }
  *slot = buffer;
  // The trigger runs last, when the buffer is in the slot and the lock flags are set, so it can
  // see the record being loaded.
  if (runTrigger) {
    if (OSErr refused = RunTableTrigger(table, 4, record)) return RaiseEngineError(refused);
  }
  return noErr;
}

void PrefetchRecordForRead(SInt32 record, SInt16 table, bool withData) {
  PrefetchCachedRecord(record, table, withData);
}

// The special numbers part ways early: the kept one returns before anything is unloaded, the
// others first release the current record. So asking for no record is simply an unload that also
// clears the failure flags.
OSErr GotoRecord(SInt32 record, SInt16 table, bool loadRelatedOne, bool loadRelatedMany) {
  ClearEngineError();
  const TableStructure* structure = StructureOf(table);
  TableState* state = GetTableState(table);
  if (!structure || !state) return RaiseEngineError(kErrTableOutOfRange);
  if (!MayAccessRecords(table, false)) return RaiseEngineError(kErrAccessRefused);
  if (record == kKeptCurrentRecord) {
    if (!state->record) return RaiseEngineError(kErrNoCurrentRecord);
    // The number is taken from the buffer, not from the state, so the two agree again after
    // PopRecord has put a buffer back. A new record has no stored number to load relations for,
    // hence the test below.
    state->currentRecord = state->record->IsNew() ? kNewCurrentRecord : state->record->recordNumber;
    ++state->changeCounter;
    if (state->currentRecord >= 0)
      LoadRelatedRecords(table, state->currentRecord, loadRelatedOne, loadRelatedMany);
    return noErr;
  }
  UnloadCurrentRecord(table);
  state->loadFailed = state->deleted = 0;
  if (record == kNoCurrentRecord) return noErr;
  if (record == kNewCurrentRecord) {
    // A reserved sequence number outlives the new record it was taken for and passes to the next
    // one, unless sequenceReset is set. Without a reservation sequenceTaken is cleared, so nothing
    // counts as taken for this record yet.
    if (state->sequenceReset) state->sequenceReset = state->sequenceReserved = 0;
    if (!state->sequenceReserved) state->sequenceTaken = 0;
    state->record = NewRecordBuffer(*structure, true);
    if (!state->record) return RaiseEngineError(memFullErr);
    state->record->table = table;
    state->currentRecord = kNewCurrentRecord;
    state->loaded = state->isNew = 1;
    state->modified = 0;
    return noErr;
  }
  OSErr err = ReadRecordIntoBuffer(*structure, &state->record, record, table, true, true);
  // A trigger can refuse after the buffer was filled and the record locked. The lock is released
  // here by hand because currentRecord is still kNoCurrentRecord, and UnloadCurrentRecord releases
  // a lock only for a number from 0 up.
  if (err) {
    if (state->locked) UnlockRecordForProcess(record, table);
    ReleaseBuffers(*state);
    state->locked = state->lockedElsewhere = 0;
    state->loadFailed = 1;
    state->deleted = err == kErrRecordDeleted || err == kErrNoSuchRecord;
    return err;
  }
  state->currentRecord = record;
  state->loaded = 1;
  state->isNew = state->modified = 0;
  LoadRelatedRecords(table, record, loadRelatedOne, loadRelatedMany);
  return noErr;
}

// The sign of the table number carries the choice: 5 unloads table 5 and releases its lock, -5
// unloads table 5 and leaves the lock held. The locked flag is cleared either way, so a caller
// that keeps the lock must record it again, as PopRecord does.
void UnloadCurrentRecord(SInt16 table) {
  bool keepLock = table < 0;
  if (keepLock) table = SInt16(-table);
  TableState* state = GetTableState(table);
  if (!state) return;
  if (state->currentRecord >= 0 && state->locked && !state->lockedElsewhere && !keepLock)
    UnlockRecordForProcess(state->currentRecord, table);
  ReleaseBuffers(*state);
  state->currentRecord = kNoCurrentRecord;
  state->loaded = state->lockedElsewhere = state->locked = 0;
  state->modified = state->isNew = 0;
  ++state->changeCounter;
}

// Passes positive table numbers, so the locks go with the records. Entries on the record stacks
// stay where they are.
void ReleaseProcessRecords() {
  TableContextBlock& block = CurrentTableContexts();
  for (SInt16 t = 1; t <= kMaxTableContexts; ++t)
    if (block.tables[size_t(t - 1)]) UnloadCurrentRecord(t);
}

// Works on the state it is given and leaves the lock table alone, even though it clears the locked
// flag. Unlike UnloadCurrentRecord it also frees the pushed copies, which the stack entries own
// through plain pointers.
void ReleaseTableStateRecords(TableState& state) {
  ReleaseBuffers(state);
  for (RecordStackEntry& e : state.recordStack) DisposeRecordBuffer(e.buffer);
  state.recordStack.clear();
  state.currentRecord = kNoCurrentRecord;
  state.loaded = state.lockedElsewhere = state.locked = state.modified = 0;
}

void FreeTableContexts(void* block) {
  if (!block) return;
  auto* b = static_cast<TableContextBlock*>(block);
  // The record layer reads the running block; point it at the one being freed.
  void* running = platform::gProcessGlobals.tableContexts;
  // Hooks and release code called below find their state through this global, so it must name the
  // block being freed until the loop is done.
  platform::gProcessGlobals.tableContexts = b;
  for (TableState*& state : b->tables) {
    if (!state) continue;
    // The hooks run while the state still holds its buffers and stack, before they are freed.
    RunTableStateReleaseHooks(*state);
    ReleaseTableStateRecords(*state);
    // What the language's query and sort commands left with the process:
    // criteria lines not run and the formulas its sort levels own.
    if (state->criteriaLines != nullptr) DisposeHandle(state->criteriaLines);
    if (state->criteriaExtras != nullptr) DisposeHandle(state->criteriaExtras);
    // A level may point to a formula it does not own; only those marked ownsFormula are disposed,
    // or a formula still in use elsewhere would be freed.
    for (const SortLevel& level : state->sortLevels)
      if (level.ownsFormula && level.formula != nullptr)
        DisposeHandle(static_cast<Handle>(const_cast<void*>(level.formula)));
    delete state;
    state = nullptr;
  }
  // If the running block was the one freed, the global becomes null instead of pointing to deleted
  // memory; otherwise the former block is running again.
  platform::gProcessGlobals.tableContexts = running == block ? nullptr : running;
  DisposeHandle(b->engine.imageCursor.handle);
  delete b;
}

namespace {
// The image a save builds, kept between saves (see LentBytes).
std::vector<UInt8> gSpareSaveImage;
}  // namespace

// The trigger runs before the image is built, so what it changes in the buffer is saved too. The
// state is updated only after storing has succeeded: on an error the buffer is still a new,
// unsaved record and the save can be tried again.
OSErr SaveNewRecord(SInt16 table, SInt32 record) {
  ClearEngineError();
  const TableStructure* structure = StructureOf(table);
  TableState* state = GetTableState(table);
  if (!structure || !state) return RaiseEngineError(kErrTableOutOfRange);
  if (!state->record) return RaiseEngineError(kErrNoCurrentRecord);
  if (!MayAccessRecords(table, true)) return RaiseEngineError(kErrAccessRefused);
  if (OSErr refused = RunTableTrigger(table, 1, -3)) return RaiseEngineError(refused);
  LentBytes lent(gSpareSaveImage);
  std::vector<UInt8>& image = *lent;
  OSErr err = noErr;
  // Inside a transaction the record is kept private under a transaction
  // number (a number asked for is the validation's to give).
  bool inTransaction = false;
  if (auto save = RecordLayerHooks().transaction.save) {
    if ((err = AppendRecordImage(*state->record, image))) return RaiseEngineError(err);
    // The hook gets -1 and gives back the private number, which replaces the caller's. When it
    // answers kRecordNotInTransaction the ordinary save below runs with the caller's number
    // untouched.
    SInt32 number = -1;
    err = save(table, &number, image);
    if (err != kRecordNotInTransaction) {
      if (err) return RaiseEngineError(err);
      inTransaction = true;
      record = number;
    }
    err = noErr;
  }
  // The number, the stored record, the indexes, the log and the counter
  // change in one step: one commit, even when the save fails half-way and is
  // undone. The record, its keys and its log action stay together or go
  // together: an error means none of them is there.
  std::optional<EngineStep> step;
  // The step is declared outside this block so that it stays open until the function returns and
  // covers the sequence counter too. For a record kept by the transaction it is never started.
  if (!inTransaction) {
    SInt32 live = CountTableRecords(table);
    step.emplace();
    // A negative number asks for the next free one; otherwise the given number must be empty or
    // deleted.
    err = record < 0 ? TakeRecordNumber(table, &record) : TakeGivenRecordNumber(table, record);
    if (err) return RaiseEngineError(err);
    IndexChangeScope keys;
    bool written = false, counted = false;
    // AppendRecordImage adds to the end, and the transaction attempt may already have filled the
    // buffer; without clearing, the record would be stored twice in a row.
    image.clear();
    err = AppendRecordImage(*state->record, image);
    // Each assignment both keeps the error and notes whether the step was done, so the undo
    // reverses only what happened. If KeepIndexes fails, for example, written and counted are true
    // and the log was not reached: keys are taken back, the slot is emptied, the count drops by 1
    // and the number is chained again.
    if (!err) written = !(err = WriteStoredRecord(table, record, image, RecordSlot{}));
    // A negative count is left as it is; adding 1 to it would make it look like a real one in
    // time.
    if (!err && live >= 0) counted = !(err = AdjustTableRecordCount(table, 1));
    if (!err) err = KeepIndexes(table, record, nullptr, state->record);
    if (!err) err = NoteRecordOperation(1, table, record, &image);
    if (err) {
      // The keys go, the slot is emptied and its number goes back to the
      // chain, so it is neither lost nor counted live; nothing is logged.
      keys.TakeBack();
      if (written) PutBackRecordSlot(table, record, RecordSlot{});
      if (counted)
        IgnoreError(AdjustTableRecordCount(table, -1),
                    "cleaning up after a failure the caller hears");
      IgnoreError(ChainDeletedRecord(table, record),
                  "cleaning up after a failure the caller hears");
      return RaiseEngineError(err);
    }
    keys.Keep();
  }
  // Reached only once the record is stored, so a failed save uses up no number. A number reserved
  // by TakeRecordSequenceNumber is already in the state, and the counter must not move a second
  // time for it.
  if (!state->sequenceReserved && !state->sequenceNoAdvance) {
    state->sequenceNumber = TakeNextSequenceNumber(table);
    state->sequenceTaken = 1;
  }
  state->sequenceReserved = 0;
  state->sequenceNoAdvance = 0;
  state->record->recordNumber = record;
  state->record->flags &= UInt8(~kRecordBufferNew);
  state->record->changes[0] &= 0xFE;
  state->record->changes2[0] &= 0xFE;
  ClearFieldChangeBits(*structure, *state->record);
  state->currentRecord = record;
  state->isNew = state->modified = 0;
  // The record is already stored, so a lock that cannot be had does not fail the save; the record
  // just becomes read-only for this process.
  state->locked = LockRecordForProcess(table, record);
  state->lockedElsewhere = !state->locked;
  ++state->changeCounter;
  return noErr;
}

// Follows the order of SaveNewRecord, but keeps the old slot so that an error can bring the former
// version back into force. The modified flag and the change bits are cleared only on success, so a
// refused save loses none of the edits.
OSErr SaveExistingRecord(SInt16 table) {
  ClearEngineError();
  const TableStructure* structure = StructureOf(table);
  TableState* state = GetTableState(table);
  if (!structure || !state) return RaiseEngineError(kErrTableOutOfRange);
  // A new record has a negative currentRecord and is turned away here; it belongs to
  // SaveNewRecord.
  if (!state->record || state->currentRecord < 0) return RaiseEngineError(kErrNoCurrentRecord);
  if (state->lockedElsewhere || state->readOnlyTable) return RaiseEngineError(kErrRecordLocked);
  if (!MayAccessRecords(table, true)) return RaiseEngineError(kErrAccessRefused);
  SInt32 record = state->currentRecord;
  if (OSErr refused = RunTableTrigger(table, 2, record)) return RaiseEngineError(refused);
  if (auto save = RecordLayerHooks().transaction.save) {
    std::vector<UInt8> image;
    OSErr err = AppendRecordImage(*state->record, image);
    if (!err) err = save(table, &record, image);
    // Any answer but kRecordNotInTransaction means the transaction has dealt with the record: the
    // stored version, its keys and the log are not touched here.
    if (err != kRecordNotInTransaction) {
      if (err) return RaiseEngineError(err);
      ClearFieldChangeBits(*structure, *state->record);
      state->modified = 0;
      ++state->changeCounter;
      return noErr;
    }
  }
  // This copy of the slot serves twice: the write is told which version it replaces, and the undo
  // puts exactly this slot back.
  RecordSlot old;
  OSErr err = GetRecordSlot(table, record, &old);
  if (!err && old.address <= 0) err = old.IsDeleted() ? kErrRecordDeleted : kErrNoSuchRecord;
  if (err) return RaiseEngineError(err);
  // The stored version, for the index upkeep to take the old keys from.
  if (HasIndexUpkeep() && !state->storedVersion) {
    // Read without lock and without trigger: the process already holds the record, and the
    // on-loading trigger must not run for a version nobody sees.
    err = ReadRecordIntoBuffer(*structure, &state->storedVersion, record, table, false, false);
    // A damaged stored image has no keys to take away. Anything else (memory
    // short, a read that failed) would leave the old keys beside the new
    // version's: the save is refused before anything is written.
    if (err == kErrDamagedRecord) {
      ClearEngineError();
      err = noErr;
    }
    // Returned as it is, because ReadRecordIntoBuffer has already raised it.
    if (err) return err;
  }
  LentBytes lent(gSpareSaveImage);
  std::vector<UInt8>& image = *lent;
  // An encoding error is not returned at once; it is carried into the step, where each write is
  // skipped while err is set, and so reaches the common cleanup.
  err = AppendRecordImage(*state->record, image);
  {
    // The new version, its index entries and its log action in one commit,
    // all or none: on an error (a unique key taken, a page or a log write
    // that failed) the version stored before is in force again, with its
    // keys, and the log holds nothing of the change.
    EngineStep step;
    // Declared after the step and therefore destroyed before it, so the index changes are settled
    // while the step is still open.
    IndexChangeScope keys;
    bool written = false;
    if (!err) written = !(err = WriteStoredRecord(table, record, image, old));
    if (!err) err = KeepIndexes(table, record, state->storedVersion, state->record);
    if (!err) err = NoteRecordOperation(3, table, record, &image);
    if (err) {
      keys.TakeBack();
      if (written) PutBackRecordSlot(table, record, old);
    } else {
      keys.Keep();
    }
  }
  // Freed on success and failure alike. After a save it no longer matches what is stored, and the
  // next save would take the wrong old keys from it.
  DisposeRecordBuffer(state->storedVersion);
  state->storedVersion = nullptr;
  if (err) return RaiseEngineError(err);
  ClearFieldChangeBits(*structure, *state->record);
  state->modified = 0;
  ++state->changeCounter;
  return noErr;
}

// A change can show in the state's flag or in the buffer's own field bits, so both are asked. A
// new record is saved even when untouched. The form's save event runs only when there is something
// to save, and a refusal from it stops the save.
OSErr SaveCurrentRecord(SInt16 table, void* formContext) {
  TableState* state = GetTableState(table);
  if (!state) return RaiseEngineError(kErrTableOutOfRange);
  if (!state->loaded || !state->record) return noErr;
  if (!state->modified && !HasModifiedFields(*state->record) && !state->record->IsNew())
    return noErr;
  if (OSErr refused = RunFormSave(table, formContext)) return RaiseEngineError(refused);
  return state->currentRecord == kNewCurrentRecord || state->record->IsNew()
             ? SaveNewRecord(table, -1)
             : SaveExistingRecord(table);
}

// The stack gets its own copy, so the current buffer can be edited or freed without affecting the
// entry. The current record stays current, but without its lock flag.
OSErr PushRecord(SInt16 table) {
  TableState* state = GetTableState(table);
  if (!state) return RaiseEngineError(kErrTableOutOfRange);
  if (!state->loaded || !state->record) return noErr;
  RecordStackEntry e;
  e.buffer = CopyRecordBuffer(*state->record);
  if (!e.buffer) return RaiseEngineError(memFullErr);
  e.record = state->currentRecord;
  e.selectionCount = state->selectionCount;
  e.position = state->position;
  e.loaded = state->loaded;
  e.readOnly = state->lockedElsewhere;
  e.modified = state->modified;
  e.locked = state->locked;
  e.kept = state->workWord;
  state->recordStack.push_back(e);
  // The entry holds the lock now: moving to another record must not release it.
  state->locked = 0;
  return noErr;
}

// Puts the entry's buffer itself back, not a copy, so ownership returns to the state along with
// any unsaved changes.
OSErr PopRecord(SInt16 table) {
  TableState* state = GetTableState(table);
  if (!state) return RaiseEngineError(kErrTableOutOfRange);
  if (state->recordStack.empty()) return noErr;
  RecordStackEntry e = state->recordStack.back();
  state->recordStack.pop_back();
  // The popped record keeps its lock when the entry held it: unload without
  // releasing it when it is the same record.
  bool same = e.locked && state->currentRecord == e.record;
  // If record 7 of table 3 was pushed with its lock and loaded again since, an ordinary unload
  // would release the lock the entry relies on; passing -3 keeps it.
  UnloadCurrentRecord(same ? SInt16(-table) : table);
  state->record = e.buffer;
  state->currentRecord = e.record;
  state->position = e.position;
  state->loaded = e.loaded;
  state->lockedElsewhere = e.readOnly;
  state->modified = e.modified;
  state->workWord = e.kept;
  state->locked = 0;
  if (e.record >= 0 && !e.readOnly) {
    // The lock is asked for again rather than assumed. If it is refused, the popped record comes
    // back read-only.
    state->locked = LockRecordForProcess(table, e.record);
    state->lockedElsewhere = !state->locked;
  }
  // Gives the vector's memory back once the last entry is gone.
  if (state->recordStack.empty()) state->recordStack.shrink_to_fit();
  return GotoRecord(kKeptCurrentRecord, table);
}

// A remembered subrecord counts only while it is still found in the record's chain. It is compared
// by address and not read, since the buffer may have been freed meanwhile.
RecordBuffer* CurrentSubrecord(SInt16 table, SInt16 subtable) {
  TableState* state = GetTableState(table);
  if (!state || !state->record || subtable < 1) return nullptr;
  RecordBuffer* first = nullptr;
  if (GetSubrecordList(*state->record, subtable, &first) != noErr || !first) return nullptr;
  // Subtables count from 1 and entries from 0, so subtable 3 needs three entries and uses the
  // last. The reference below is taken after the resize, which may move the entries.
  if (state->subtables.size() < size_t(subtable)) state->subtables.resize(size_t(subtable));
  SubtableState& sub = state->subtables[size_t(subtable - 1)];
  // The remembered one must still be in the chain.
  for (RecordBuffer* r = first; r && sub.current; r = r->NextSubrecord())
    if (r == sub.current) return r;
  sub.current = first;
  return first;
}

OSErr GetSubrecordFieldValue(SInt16 table, SInt16 subtable, SInt16 field, FieldValue* value) {
  RecordBuffer* sub = CurrentSubrecord(table, subtable);
  if (!sub || !sub->structure) return RaiseEngineError(kErrNoCurrentRecord);
  return GetRecordFieldValue(*sub->structure, *sub, field, value);
}

// Deleting B from A, B, C makes C current; deleting C then has no next, so the choice falls back
// to A. CurrentSubrecord has already made the state entry used here.
OSErr DeleteCurrentSubrecord(SInt16 table, SInt16 subtable, bool* empty) {
  *empty = true;
  RecordBuffer* sub = CurrentSubrecord(table, subtable);
  if (!sub) return RaiseEngineError(kErrNoCurrentRecord);
  TableState* state = GetTableState(table);
  // Read before the deletion, which takes the subrecord out of the chain and its link with it.
  RecordBuffer* next = sub->NextSubrecord();
  if (OSErr err = DeleteSubrecord(*state->record, subtable, sub)) return RaiseEngineError(err);
  SubtableState& s = state->subtables[size_t(subtable - 1)];
  s.current = next;
  ++s.changes;
  // Without this flag SaveCurrentRecord could find nothing changed and the deletion would never be
  // written.
  state->modified = 1;
  RecordBuffer* first = nullptr;
  IgnoreError(GetSubrecordList(*state->record, subtable, &first),
              "a subtable without records leaves first null, which *empty reports");
  if (!s.current) s.current = first;
  *empty = first == nullptr;
  return noErr;
}

UInt16 GetContextRecordStamp(const TableState& state) {
  return state.record ? state.record->stamp : 0;
}

// After this CurrentSubrecord starts again at the first subrecord of each subtable.
void ResetSubtableStates(SInt16 table) {
  if (TableState* state = GetTableState(table)) state->subtables.clear();
}

// If the counter gives 41, further calls answer 41 until the record is saved; SaveNewRecord then
// clears the reservation and the next new record gets a number of its own. Answers 0 when the
// table has no state.
SInt32 TakeRecordSequenceNumber(SInt16 table) {
  TableState* state = GetTableState(table);
  if (!state) return 0;
  if (state->sequenceTaken && state->sequenceReserved) return state->sequenceNumber;
  state->sequenceNumber = TakeNextSequenceNumber(table);
  state->sequenceTaken = 1;
  state->sequenceReserved = 1;
  return state->sequenceNumber;
}

bool UnusedSequenceNumber(const TableState& state, SInt32* number) {
  if (!state.sequenceTaken || !state.sequenceReserved) return false;
  *number = state.sequenceNumber;
  return true;
}

// Decodes into a separate buffer first, so a damaged image is refused before the current record is
// touched. Errors found here are returned without being raised.
OSErr ReplaceCurrentRecordWithImage(SInt16 table, std::vector<UInt8> image) {
  TableStructure* structure = OpenTableStructures().Structure(table);
  TableState* state = GetTableState(table);
  if (structure == nullptr || state == nullptr) return kErrDamagedRecord;
  RecordBuffer* record = nullptr;
  OSErr err = DecodeReceivedRecordImage(*structure, std::move(image), &record);
  if (err == noErr && (!state->loaded || state->record == nullptr)) {
    err = GotoRecord(kNewCurrentRecord, table);
    if (err == noErr && state->record == nullptr) err = memFullErr;
  }
  if (err != noErr) {
    DisposeRecordBuffer(record);
    return err;
  }
  // Number, table and flags are carried over before the old buffer is freed. The flags include the
  // new-record mark, by which SaveCurrentRecord later chooses between adding a record and
  // rewriting one.
  record->recordNumber = state->record->recordNumber;
  record->table = state->record->table;
  record->flags = state->record->flags;
  DisposeRecordBuffer(state->record);
  state->record = record;
  shell::MarkAllFieldsModified(reinterpret_cast<Handle>(structure), record);
  state->loaded = 1;
  state->modified = 1;
  return noErr;
}
