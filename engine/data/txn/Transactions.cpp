#include "engine/data/txn/Transactions.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/RecordChanges.h"
#include "engine/data/txn/TransactionAddressTable.h"
#include "engine/data/txn/TransactionTempFile.h"
#include "engine/data/txn/ValidationUndo.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"

namespace {

struct TableTransaction {
  TransactionAddressTable below{false};
  TransactionAddressTable created{true};
  SInt32 createdCount = 0;
  SInt32 delta = 0;
};

struct Workspace {
  explicit Workspace(SInt16 p) : process(p), temp(p) {}
  SInt16 process;
  void* contexts = nullptr;  // the process's table-context block
  bool exclusive = false;
  bool failed = false;
  std::map<SInt16, std::unique_ptr<TableTransaction>> tables;
  TransactionTempFile temp;
  SInt32 spilled = 0;
  // Sequence numbers drawn inside the transaction, in drawing order: a
  // cancellation gives them back, newest first.
  std::vector<std::pair<SInt16, SInt32>> drawnSequenceNumbers;
};

// The open transactions and the layer's own marks.
struct TransactionLayerState {
  // Each workspace belongs to its process (its engine process globals) and
  // goes with its transaction; the list is for the questions about all.
  std::vector<Workspace*> workspaces;
  // Set while a validation writes the records: the record layer then works
  // on the data file itself.
  bool applying = false;
  OSErr lastWaitResult = noErr;
};
TransactionLayerState gLayer;
TransactionGatesState gGates;
TransactionHooks gHooks;

Workspace* Current() { return static_cast<Workspace*>(GetEngineProcessGlobals().transaction); }

// The running process's workspace for the record layer: none while a
// validation applies its records.
Workspace* Active() { return gLayer.applying ? nullptr : Current(); }

TableTransaction* TableOf(Workspace& ws, SInt16 table, bool make) {
  auto it = ws.tables.find(table);
  if (it != ws.tables.end()) return it->second.get();
  if (!make) return nullptr;
  TableState* state = GetTableState(table);
  if (!state) return nullptr;
  auto made = std::make_unique<TableTransaction>();
  state->transactionAddresses = &made->below;
  state->transactionNewAddresses = &made->created;
  state->transactionRecordDelta = 0;
  state->transactionNewRecords = 0;
  return ws.tables.emplace(table, std::move(made)).first->second.get();
}

void SyncTableState(SInt16 table, const TableTransaction& t) {
  if (TableState* state = GetTableState(table)) {
    state->transactionRecordDelta = t.delta;
    state->transactionNewRecords = t.createdCount;
  }
}

// Holds image as the entry's private copy: in a cache block when the cache
// has room, else written out to the temporary file.
[[nodiscard]] OSErr Keep(Workspace& ws, const TransactionAddressTable& t, TransactionEntry& e,
                         const std::vector<UInt8>& image) {
  ReleaseTransactionEntry(e);
  const SInt32 length = SInt32(image.size());
  Handle h = NewCacheHandle(std::max<SInt32>(length, 1), t.CopyKind());
  if (h) {
    SetCacheHandleNotReleasable(h, true);
    if (length) std::memcpy(*h, image.data(), size_t(length));
    e.copy = h;
  } else {
    SInt64 at = 0;
    if (OSErr err = ws.temp.Append(image.data(), length, &at)) return err;
    e.spilled = at;
    ++ws.spilled;
  }
  e.length = length;
  e.state = TransactionEntryState::kHeld;
  return noErr;
}

[[nodiscard]] OSErr ReadCopy(Workspace& ws, const TransactionEntry& e, std::vector<UInt8>& image) {
  image.resize(size_t(e.length));
  if (e.copy) {
    if (e.length) std::memcpy(image.data(), *e.copy, size_t(e.length));
    return noErr;
  }
  return ws.temp.Read(e.spilled, image.data(), e.length);
}

[[nodiscard]] OSErr Fail(Workspace& ws, OSErr err) {
  // Errors a caller may simply retry leave the transaction sound.
  if (err != kErrRecordLocked && err != kErrRecordDeleted && err != kErrNoSuchRecord &&
      err != kErrTableOutOfRange && err != kErrRecordNumberOutOfRange)
    ws.failed = true;
  return err;
}

// An existing record the transaction is about to change or delete: it must
// be stored, and it becomes locked by the process for the transaction's
// length (-9985 when another process holds it).
[[nodiscard]] OSErr ClaimStoredRecord(SInt16 table, SInt32 record) {
  RecordSlot slot;
  if (OSErr err = GetRecordSlot(table, record, &slot)) return err;
  if (slot.address <= 0) return slot.IsDeleted() ? kErrRecordDeleted : kErrNoSuchRecord;
  if (!LockRecordForProcess(table, record)) return kErrRecordLocked;
  return noErr;
}

// While the index layer keeps overlays (its validation hook is installed),
// a transaction's key changes go to the running process's overlay as its
// records change, under their transaction numbers. A refusal (a duplicate
// key) fails the save before the copy changes.
[[nodiscard]] OSErr KeepTransactionIndexes(SInt16 table, SInt32 record,
                                           const std::vector<UInt8>* before,
                                           const std::vector<UInt8>* after) {
  if (!gHooks.applyIndexes || !HasIndexUpkeep()) return noErr;
  const TableStructure* s =
      table >= 1 && table <= DataTableCount() ? OpenTableStructures().Structure(table) : nullptr;
  if (!s) return kErrTableOutOfRange;
  RecordBuffer* old = nullptr;
  RecordBuffer* now = nullptr;
  OSErr err = noErr;
  if (before) err = DecodeRecordImage(*s, before->data(), SInt32(before->size()), &old);
  if (!err && after) err = DecodeRecordImage(*s, after->data(), SInt32(after->size()), &now);
  if (!err) err = KeepIndexes(table, record, old, now);
  DisposeRecordBuffer(old);
  DisposeRecordBuffer(now);
  return err;
}

// The version of a record the transaction sees now, into image; false when
// there is none (a new record).
bool CurrentVersion(Workspace& ws, SInt16 table, SInt32 record, const TransactionEntry* e,
                    std::vector<UInt8>& image) {
  if (e && e->state == TransactionEntryState::kHeld) return ReadCopy(ws, *e, image) == noErr;
  if (record >= kFirstTransactionRecord) return false;
  return ReadStoredRecordImage(table, record, image) == noErr;
}

// --- The record layer's hooks ----------------------------------------------

[[nodiscard]] OSErr HookRead(SInt16 table, SInt32 record, std::vector<UInt8>& image) {
  Workspace* ws = Active();
  if (!ws) return kRecordNotInTransaction;
  TableTransaction* t = TableOf(*ws, table, false);
  if (record >= kFirstTransactionRecord) {
    TransactionEntry* e = t ? t->created.Find(record - kFirstTransactionRecord) : nullptr;
    if (!e || e->state == TransactionEntryState::kAbsent) return kErrNoSuchRecord;
    if (e->state == TransactionEntryState::kDeleted) return kErrRecordDeleted;
    return ReadCopy(*ws, *e, image);
  }
  TransactionEntry* e = t ? t->below.Find(record) : nullptr;
  if (!e || e->state == TransactionEntryState::kAbsent) return kRecordNotInTransaction;
  if (e->state == TransactionEntryState::kDeleted) return kErrRecordDeleted;
  return ReadCopy(*ws, *e, image);
}

[[nodiscard]] OSErr HookSave(SInt16 table, SInt32* record, const std::vector<UInt8>& image) {
  Workspace* ws = Active();
  if (!ws) return kRecordNotInTransaction;
  TableTransaction* t = TableOf(*ws, table, true);
  if (!t) return kErrTableOutOfRange;
  OSErr err = noErr;
  SInt16 operation = kLogOperationChange;
  std::vector<UInt8> before;
  if (*record < 0) {
    TransactionEntry* e = t->created.Make(t->createdCount, &err);
    if (!e) return Fail(*ws, err == paramErr ? OSErr(kErrRecordNumberOutOfRange) : err);
    const SInt32 number = kFirstTransactionRecord + t->createdCount;
    if ((err = KeepTransactionIndexes(table, number, nullptr, &image))) return err;
    if ((err = Keep(*ws, t->created, *e, image))) return Fail(*ws, err);
    *record = kFirstTransactionRecord + t->createdCount++;
    ++t->delta;
    operation = kLogOperationNew;
  } else if (*record >= kFirstTransactionRecord) {
    TransactionEntry* e = t->created.Find(*record - kFirstTransactionRecord);
    if (!e || e->state == TransactionEntryState::kAbsent) return kErrNoSuchRecord;
    if (e->state == TransactionEntryState::kDeleted) return kErrRecordDeleted;
    const bool had = CurrentVersion(*ws, table, *record, e, before);
    if ((err = KeepTransactionIndexes(table, *record, had ? &before : nullptr, &image))) return err;
    if ((err = Keep(*ws, t->created, *e, image))) return Fail(*ws, err);
  } else {
    TransactionEntry* e = t->below.Find(*record);
    if (e && e->state == TransactionEntryState::kDeleted) return kErrRecordDeleted;
    if (!e || e->state == TransactionEntryState::kAbsent) {
      if ((err = ClaimStoredRecord(table, *record))) return Fail(*ws, err);
      e = t->below.Make(*record, &err);
      if (!e) return Fail(*ws, err);
    }
    const bool had = CurrentVersion(*ws, table, *record, e, before);
    if ((err = KeepTransactionIndexes(table, *record, had ? &before : nullptr, &image))) return err;
    if ((err = Keep(*ws, t->below, *e, image))) return Fail(*ws, err);
  }
  SyncTableState(table, *t);
  if ((err = LogTransactionRecordOperation(operation, image.data(), SInt32(image.size()), table,
                                           *record)))
    return Fail(*ws, err);
  return noErr;
}

[[nodiscard]] OSErr RemoveInTransaction(Workspace& ws, SInt16 table, SInt32 record) {
  TableTransaction* t = TableOf(ws, table, true);
  if (!t) return kErrTableOutOfRange;
  OSErr err = noErr;
  TransactionEntry* e = nullptr;
  if (record >= kFirstTransactionRecord) {
    e = t->created.Find(record - kFirstTransactionRecord);
    if (!e || e->state == TransactionEntryState::kAbsent) return kErrNoSuchRecord;
    if (e->state == TransactionEntryState::kDeleted) return kErrRecordDeleted;
  } else {
    e = t->below.Find(record);
    if (e && e->state == TransactionEntryState::kDeleted) return kErrRecordDeleted;
    if (!e || e->state == TransactionEntryState::kAbsent) {
      if ((err = ClaimStoredRecord(table, record))) return Fail(ws, err);
      e = t->below.Make(record, &err);
      if (!e) return Fail(ws, err);
    }
  }
  std::vector<UInt8> before;
  const bool had = CurrentVersion(ws, table, record, e, before);
  if ((err = KeepTransactionIndexes(table, record, had ? &before : nullptr, nullptr))) return err;
  ReleaseTransactionEntry(*e);
  e->state = TransactionEntryState::kDeleted;
  --t->delta;
  SyncTableState(table, *t);
  if ((err = LogTransactionRecordOperation(kLogOperationDelete, nullptr, 0, table, record)))
    return Fail(ws, err);
  return noErr;
}

[[nodiscard]] OSErr HookRemove(SInt16 table, SInt32 record) {
  Workspace* ws = Active();
  if (!ws) return kRecordNotInTransaction;
  return RemoveInTransaction(*ws, table, record);
}

// Records the running transaction changed stay locked until it ends.
bool HookKeepLock(SInt16 table, SInt32 record) {
  Workspace* ws = Current();
  if (!ws) return false;
  TableTransaction* t = TableOf(*ws, table, false);
  TransactionEntry* e =
      t && record >= 0 && record < kFirstTransactionRecord ? t->below.Find(record) : nullptr;
  return e && e->state != TransactionEntryState::kAbsent;
}

// Sequence numbers the running transaction draws.
void HookSequenceDrawn(SInt16 table, SInt32 number) {
  if (Workspace* ws = Active()) ws->drawnSequenceNumbers.emplace_back(table, number);
}

// Record operations outside transactions go to the log as they reach the file.
// The log takes an operation whole or not at all: when it fails after part of
// it was written, the log and the data file's log fields go back to where they
// were, and the caller takes its change back. When the log cannot be taken
// back it holds the operation, and so does the data file: the answer is noErr.
// The journal's room for the step's commit is taken here too, so a full disk
// refuses the operation rather than its commit, which a later opening would
// find in the log although the caller was told it failed.
[[nodiscard]] OSErr HookOperation(SInt16 operation, SInt16 table, SInt32 record,
                                  const std::vector<UInt8>* image) {
  if (gLayer.applying) return noErr;
  const LogFileMark mark = MarkLogFile();
  const DataFileLogFields fields = GetDataFileLogFields();
  OSErr err = LogRecordOperation(operation, image ? image->data() : nullptr,
                                 image ? SInt32(image->size()) : 0, table, record);
  if (err == noErr) err = ReserveJournalRoom(kJournalStepMargin);
  if (err == noErr) return noErr;
  if (OSErr rewound = RewindLogFile(mark); rewound && MarkLogFile().end > mark.end) {
    platform::Logf(platform::LogLevel::kError,
                   "the log keeps operation %d on record %d of table %d after a failure (%d, %d)",
                   operation, record, table, err, rewound);
    return noErr;
  }
  if (OSErr kept = SetDataFileLogFields(fields))
    platform::Logf(platform::LogLevel::kError,
                   "the data file keeps the log fields of a failed operation (%d)", kept);
  return err;
}

// --- Ending a transaction ----------------------------------------------------

void WaitForGates(SInt16 process) {
  while (gGates.recordWritesHeld ||
         (gGates.exclusiveProcess != 0 && gGates.exclusiveProcess != process))
    EngineDelayTicks(1);
}

struct ChangedRecord {
  SInt16 table;
  SInt32 record;
};

std::vector<ChangedRecord> ChangedStoredRecords(Workspace& ws) {
  std::vector<ChangedRecord> changed;
  for (auto& [table, t] : ws.tables)
    t->below.ForEach([&, table = table](SInt32 n, TransactionEntry&) {
      changed.push_back({table, n});
    });
  return changed;
}

// Frees the workspace, deletes the temporary file and releases the hold.
void EndWorkspace(Workspace* ws) {
  for (auto& [table, t] : ws->tables) {
    t->below.Clear();
    t->created.Clear();
    if (TableState* state = GetTableState(table)) {
      state->transactionAddresses = state->transactionNewAddresses = nullptr;
      state->transactionRecordDelta = state->transactionNewRecords = 0;
    }
  }
  IgnoreError(
      ws->temp.Delete(),
      "the temporary file goes with the transaction; one left behind only takes disk space");
  if (gGates.exclusiveProcess == ws->process) gGates.exclusiveProcess = 0;
  auto& workspaces = gLayer.workspaces;
  workspaces.erase(std::remove(workspaces.begin(), workspaces.end(), ws), workspaces.end());
  GetEngineProcessGlobals().transaction = nullptr;
  delete ws;
  if (gHooks.flagChanged) gHooks.flagChanged(false);
}

// Locks the transaction took for changed records go, except the current
// records' own (the process still has them loaded).
void ReleaseChangedLocks(const std::vector<ChangedRecord>& changed) {
  for (const ChangedRecord& c : changed) {
    TableState* state = GetTableState(c.table);
    if (state && state->currentRecord == c.record && state->locked) continue;
    UnlockRecordForProcess(c.record, c.table);
  }
}

[[nodiscard]] OSErr Cancel(Workspace* ws) {
  const SInt16 process = ws->process;
  OSErr logged =
      LogTransactionAction(kLogTransactionCancel, process, EncodeTransactionPayload(process));
  if (gHooks.discarded) gHooks.discarded(process);
  // Numbers no later draw passed go back, so a cancelled transaction leaves
  // no gap in the sequence.
  for (auto it = ws->drawnSequenceNumbers.rbegin(); it != ws->drawnSequenceNumbers.rend(); ++it)
    GiveBackSequenceNumber(it->first, it->second);
  std::vector<ChangedRecord> changed = ChangedStoredRecords(*ws);
  // Buffers that hold what the transaction saved describe nothing stored now.
  TableContextBlock& block = CurrentTableContexts();
  for (SInt16 t = 1; t <= kMaxTableContexts; ++t) {
    TableState* state = block.tables[size_t(t - 1)];
    if (!state) continue;
    bool drop = state->currentRecord >= kFirstTransactionRecord;
    for (const ChangedRecord& c : changed)
      drop = drop || (c.table == t && c.record == state->currentRecord);
    if (drop) UnloadCurrentRecord(t);
  }
  EndWorkspace(ws);
  ReleaseChangedLocks(changed);
  return logged;
}

// Writes the workspace's records into the data file: per table, the stored
// records it changed or deleted in number order, then its new records in
// creation order, each taking its final number. Log replay applies a
// validation in exactly this order, so it lands on the same numbers.
// Every slot and table is noted in undo before it changes.
OSErr Apply(Workspace& ws, std::vector<TransactionRenumbering>* map, ValidationUndo& undo) {
  const bool keepIndexes = gHooks.applyIndexes == nullptr;
  OSErr err = noErr;
  std::vector<UInt8> image;
  for (auto& [table, t] : ws.tables) {
    const SInt16 tableNumber = table;
    // Counted before any number is taken, so the count never includes a
    // slot taken but not yet written.
    CountTableRecords(tableNumber);
    undo.NoteTable(tableNumber);
    t->below.ForEach([&](SInt32 n, TransactionEntry& e) {
      if (err || (err = undo.NoteSlot(tableNumber, n))) return;
      if (e.state == TransactionEntryState::kDeleted) {
        err = RemoveRecordAt(tableNumber, n, keepIndexes);
      } else if (!(err = ReadCopy(ws, e, image))) {
        err = PutRecordImageAt(tableNumber, n, image, keepIndexes);
      }
    });
    t->created.ForEach([&](SInt32 k, TransactionEntry& e) {
      if (err || e.state != TransactionEntryState::kHeld) return;
      SInt32 n = -1;
      if ((err = ReadCopy(ws, e, image))) return;
      if ((err = undo.NoteNextNumber(tableNumber))) return;
      if ((err = TakeRecordNumber(tableNumber, &n))) return;
      if ((err = PutRecordImageAt(tableNumber, n, image, keepIndexes))) return;
      map->push_back({tableNumber, kFirstTransactionRecord + k, n});
    });
    if (err) return err;
  }
  return err;
}

// After the commit: current records and record stacks follow their final numbers.
void FollowFinalNumbers(const std::vector<TransactionRenumbering>& map) {
  TableContextBlock& block = CurrentTableContexts();
  for (const TransactionRenumbering& m : map) {
    TableState* state = block.tables[size_t(m.table - 1)];
    if (!state) continue;
    if (state->currentRecord == m.transactionNumber) {
      state->currentRecord = m.finalNumber;
      if (state->record) state->record->recordNumber = m.finalNumber;
      state->locked = LockRecordForProcess(m.table, m.finalNumber);
      state->lockedElsewhere = !state->locked;
      ++state->changeCounter;
    }
    for (RecordStackEntry& e : state->recordStack) {
      if (e.record != m.transactionNumber) continue;
      e.record = m.finalNumber;
      if (e.buffer) e.buffer->recordNumber = m.finalNumber;
      if (e.locked) LockRecordForProcess(m.table, m.finalNumber);
    }
  }
}

}  // namespace

void InstallTransactionLayer() {
  TransactionRecordHooks hooks;
  hooks.read = HookRead;
  hooks.save = HookSave;
  hooks.remove = HookRemove;
  RecordLayerHooks().transaction = hooks;
  SetTransactionLockHook(HookKeepLock);
  RecordLayerHooks().recordOperation = HookOperation;
  TableHooks().sequenceNumberDrawn = HookSequenceDrawn;
  RemoveCachePurgeClient(SpillTransactionCopies);
  AddCachePurgeClient(SpillTransactionCopies);
}

void RemoveTransactionLayer() {
  RecordLayerHooks().transaction = TransactionRecordHooks{};
  SetTransactionLockHook(nullptr);
  RecordLayerHooks().recordOperation = nullptr;
  TableHooks().sequenceNumberDrawn = nullptr;
  RemoveCachePurgeClient(SpillTransactionCopies);
}

TransactionGatesState& TransactionGates() { return gGates; }
TransactionHooks& TransactionLayerHooks() { return gHooks; }

bool InTransaction() { return Current() != nullptr; }
bool TransactionRecordsArePrivate() { return Active() != nullptr; }

void MarkTransactionFailed() {
  if (Workspace* ws = Current()) ws->failed = true;
}

OSErr StartTransaction(bool exclusive, bool) {
  if (Current()) return noErr;
  const SInt16 process = EngineProcessNumber();
  WaitForGates(process);
  while (gGates.startsHeld && gGates.exclusiveProcess != process) EngineDelayTicks(1);
  auto* ws = new Workspace(process);
  ws->contexts = &CurrentTableContexts();
  if (exclusive) {
    ws->exclusive = true;
    gGates.exclusiveProcess = process;
  }
  GetEngineProcessGlobals().transaction = ws;
  gLayer.workspaces.push_back(ws);
  if (gHooks.flagChanged) gHooks.flagChanged(true);
  // A start the log could not take would leave the transaction's actions
  // unpaired there: the transaction cannot be validated.
  if (LogTransactionAction(kLogTransactionStart, process, EncodeTransactionPayload(process)))
    ws->failed = true;
  return noErr;
}

OSErr ValidateTransaction(SInt16) {
  Workspace* ws = Current();
  if (!ws) return noErr;
  WaitForGates(ws->process);
  auto failWith = [&](OSErr err) {
    IgnoreError(Cancel(ws), "the failure being passed on is what the caller hears");
    platform::gProcessGlobals.languageError = SInt16(err);
    return RaiseEngineError(err);
  };
  if (ws->failed) return failWith(kErrTransactionFailed);
  const SInt16 process = ws->process;
  std::vector<TransactionRenumbering> map;
  OSErr err = noErr;
  {
    // One step, committed when the scope ends: the records, the data file's
    // log position and the index changes; the log's validation is written
    // inside it, so the journal carries it ahead of the commit and the
    // commit's one sync makes both durable (the log syncs itself here only
    // for writes no journal carried). Nothing yields in between. The index changes come before the
    // log's validation: the index layer refuses a duplicate key before it changes any tree and
    // takes back its own changes when it fails part way, and the keys scope
    // below takes them back when the log fails, so a failure anywhere leaves
    // nothing of the transaction, and the log never holds a validation that
    // did not happen, not even between its sync and a rewind.
    EngineStep step;
    gLayer.applying = true;
    ValidationUndo undo;
    // The keys go back with the records: those the index layer's hook
    // applied, or those the record layer's upkeep changed record by record
    // without it.
    IndexChangeScope keys;
    const LogFileMark mark = MarkLogFile();
    const DataFileLogFields fields = GetDataFileLogFields();
    err = Apply(*ws, &map, undo);
    if (!err && gHooks.applyIndexes) err = gHooks.applyIndexes(process, map);
    if (!err) {
      std::vector<LogNumberMapping> logMap;
      for (const TransactionRenumbering& m : map)
        logMap.push_back({m.table, m.transactionNumber, m.finalNumber});
      err = LogTransactionAction(kLogTransactionValidation, process,
                                 EncodeTransactionPayload(process, &logMap));
    }
    if (!err) err = NoteLogPositionInDataFile();
    // Room for the commit before the log's validation is made durable: a
    // full disk fails the validation here, with nothing of it kept.
    if (!err) err = ReserveJournalRoom(kJournalStepMargin);
    if (!err) err = SyncUncarriedLogWrites();
    if (err) {
      // Nothing of the transaction may stay: the records, their keys, the
      // tables' counts and chains, the log's validation and the data file's
      // log fields go back to where they were; the step then commits the
      // bytes as undone.
      keys.TakeBack();
      undo.Restore();
      if (OSErr rewound = RewindLogFile(mark))
        platform::Logf(platform::LogLevel::kError,
                       "the log keeps the validation of process %d that failed (%d)", process,
                       rewound);
      if (OSErr kept = SetDataFileLogFields(fields))
        platform::Logf(
            platform::LogLevel::kError,
            "the data file keeps the log fields of the validation of process %d that failed (%d)",
            process, kept);
      map.clear();
    } else {
      keys.Keep();
    }
    gLayer.applying = false;
  }
  if (err) return failWith(err);
  std::vector<ChangedRecord> changed = ChangedStoredRecords(*ws);
  EndWorkspace(ws);
  FollowFinalNumbers(map);
  ReleaseChangedLocks(changed);
  if (gHooks.validated) gHooks.validated(map);
  return noErr;
}

OSErr CancelTransaction(SInt16) {
  Workspace* ws = Current();
  if (!ws) return noErr;
  return Cancel(ws);
}

SInt32 CountTransactionNewRecords(SInt16 table) {
  Workspace* ws = Current();
  TableTransaction* t = ws ? TableOf(*ws, table, false) : nullptr;
  return t ? t->createdCount : 0;
}

SInt32 TransactionRecordDelta(SInt16 table) {
  Workspace* ws = Current();
  TableTransaction* t = ws ? TableOf(*ws, table, false) : nullptr;
  return t ? t->delta : 0;
}

OSErr SetTransactionAddress(SInt32 record, SInt16 table, SInt32 value) {
  Workspace* ws = Current();
  if (!ws) return noErr;
  if (value == -1) return RemoveInTransaction(*ws, table, record);
  std::vector<UInt8> image;
  if (HookRead(table, record, image) != kRecordNotInTransaction) return noErr;
  if (OSErr err = ReadStoredRecordImage(table, record, image)) return err;
  SInt32 n = record;
  return HookSave(table, &n, image);
}

RecordLocation LocateRecord(SInt32 record, SInt16 table) {
  RecordLocation where;
  if (Workspace* ws = Current()) {
    TableTransaction* t = TableOf(*ws, table, false);
    TransactionEntry* e = nullptr;
    if (t)
      e = record >= kFirstTransactionRecord ? t->created.Find(record - kFirstTransactionRecord)
                                            : t->below.Find(record);
    if (e && e->state == TransactionEntryState::kHeld) {
      where.where = RecordWhere::kTransactionCopy;
      where.size = e->length;
      return where;
    }
    if (e && e->state == TransactionEntryState::kDeleted) {
      where.where = RecordWhere::kDeletedInTransaction;
      return where;
    }
    if (record >= kFirstTransactionRecord) return where;
  }
  RecordSlot slot;
  if (record >= 0 && record < RecordSlotCount(table) &&
      GetRecordSlot(table, record, &slot) == noErr && slot.address > 0) {
    where.where = RecordWhere::kStored;
    where.address = slot.address;
    where.size = slot.size;
  }
  return where;
}

bool WaitForRunningTransactions(UInt32 ticks, bool (*cancelled)()) {
  const SInt16 me = EngineProcessNumber();
  auto others = [&] {
    for (Workspace* ws : gLayer.workspaces)
      if (ws->process != me) return true;
    return false;
  };
  gLayer.lastWaitResult = noErr;
  for (UInt32 waited = 0; others(); ++waited) {
    if (cancelled != nullptr && cancelled()) {
      gLayer.lastWaitResult = kErrFreezeCancelled;
      return false;
    }
    if (ticks != kWaitForEveryTransaction && waited >= ticks) {
      gLayer.lastWaitResult = kErrFreezeRefused;
      return false;
    }
    EngineDelayTicks(1);
  }
  return true;
}

OSErr LastTransactionWaitResult() { return gLayer.lastWaitResult; }

void WaitWriteThrottle(SInt16) {
  const SInt16 me = EngineProcessNumber();
  // A deletion inside a transaction stays private until the validation,
  // which waits for the gates itself.
  const bool suspensionApplies = Current() == nullptr;
  while (gGates.recordWritesHeld ||
         (suspensionApplies && gGates.writesSuspended && gGates.writesSuspendedProcess != me))
    EngineDelayTicks(1);
}

std::vector<SInt16> ProcessesInTransaction() {
  std::vector<SInt16> processes;
  for (Workspace* ws : gLayer.workspaces) processes.push_back(ws->process);
  return processes;
}

TransactionCacheUse GetTransactionCacheUse() {
  TransactionCacheUse use;
  for (Workspace* ws : gLayer.workspaces)
    for (auto& [table, t] : ws->tables) {
      use.pageBlocks += t->below.BlockCount() + t->created.BlockCount();
      for (TransactionAddressTable* at : {&t->below, &t->created})
        at->ForEach([&](SInt32, TransactionEntry& e) {
          if (e.state != TransactionEntryState::kHeld) return;
          if (e.copy)
            ++use.copies;
          else
            ++use.spilled;
        });
    }
  return use;
}

TransactionCacheFigures GetTransactionCacheFigures(SInt16 table) {
  TransactionCacheFigures figures;
  for (Workspace* ws : gLayer.workspaces)
    for (auto& [number, t] : ws->tables) {
      if (table != 0 && number != table) continue;
      t->below.AddCacheFigures(&figures.pages, &figures.data);
      t->created.AddCacheFigures(&figures.pages, &figures.data);
    }
  return figures;
}

SInt32 SpillTransactionCopies(SInt32 bytes) {
  SInt32 freed = 0;
  for (Workspace* ws : gLayer.workspaces)
    for (auto& [table, t] : ws->tables)
      for (TransactionAddressTable* at : {&t->below, &t->created})
        at->ForEach([&](SInt32, TransactionEntry& e) {
          if (freed >= bytes || !e.copy) return;
          SInt64 position = 0;
          if (ws->temp.Append(*e.copy, e.length, &position) != noErr) return;
          freed += SInt32(GetCacheBlockSize(e.copy));
          ReleaseCacheHandle(e.copy);
          e.copy = nullptr;
          e.spilled = position;
          ++ws->spilled;
        });
  return freed;
}

namespace engine_txn {
void ResetForTests() {
  TransactionGates() = TransactionGatesState{};
  TransactionLayerHooks() = TransactionHooks{};
  gLayer.applying = false;
  gLayer.lastWaitResult = noErr;
}
}  // namespace engine_txn
