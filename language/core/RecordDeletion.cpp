#include "language/core/RecordDeletion.h"

#include <algorithm>
#include <exception>
#include <map>
#include <new>
#include <string_view>
#include <vector>

#include "debugger/ProcessDebugger.h"
#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgress.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/btree/FieldIndexes.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexKey.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/relations/Relations.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/Int64Words.h"
#include "language/core/InlineCommands.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodResources.h"
#include "language/core/ValueNumbers.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessControl.h"

namespace language {

namespace {

// A trigger method's code, loaded on the table's first trigger and kept.
struct CachedTriggerCode {
  const TableStructure* structure = nullptr;  // the table's structure it was loaded for
  SInt16 methodId = 0;
  Handle code = nullptr;
  SInt16 lineCount = 0;
};

struct RecordDeletionState {
  SInt16 triggerNesting = 0;
  std::map<SInt16, CachedTriggerCode> triggerCode;  // by table
};

RecordDeletionState& DeletionState() {
  static RecordDeletionState state;
  return state;
}

TableStructure* DeletionStructureOf(SInt16 table) { return OpenTableStructures().Structure(table); }

void ReportDeletionError(SInt16 code, SInt16 table, SInt32 record) {
  shell::ReportDataFileError(kDeletionOperation, code, table, record, false);
}

// The running process writes its transaction's records into the data file.
bool ValidatingTransaction() { return InTransaction() && !TransactionRecordsArePrivate(); }

// The structure's table list ('PRQ7' 0); null when the structure has none.
Handle StructureTableList() { return Get1PseudoResource('PRQ7', 0); }

bool RelationCheckingOn() {
  Handle prefs = StructureTableList();
  return prefs != nullptr && GetHandleSize(prefs) > kPrOptions3 &&
         (UInt8((*prefs)[kPrOptions3]) & kRelationCheckingOption) != 0;
}

bool AppliesRelationRules(SInt32 record) {
  return record < kFirstTransactionRecord && RelationCheckingOn() && !ValidatingTransaction();
}

// One of the table's access groups in the table list; 0 (everybody)
// without one.
SInt16 TableGroupAt(SInt16 table, SInt32 offset) {
  Handle prefs = StructureTableList();
  const SInt32 at = TableListEntryOffset(table) + offset;
  if (prefs == nullptr || table < 1 || GetHandleSize(prefs) < at + 2) return 0;
  return SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(*prefs) + at));
}

// Exclusive execution and the guarded section for a deletion's whole length,
// given back on every way out. An unwinding process gives them back without
// yielding.
class DeletionSection {
 public:
  DeletionSection() {
    shell::BeginExclusiveExecution();
    if (RecordDeletionHooks().beginGuardedSection) RecordDeletionHooks().beginGuardedSection();
  }
  ~DeletionSection() {
    if (RecordDeletionHooks().endGuardedSection) RecordDeletionHooks().endGuardedSection();
    if (std::uncaught_exceptions() == 0) {
      shell::EndExclusiveExecution();
      return;
    }
    shell::ExclusiveExecutionState& x = shell::ExclusiveExecution();
    if (x.depth > 0 && --x.depth == 0) x.holder = 0;
  }
  DeletionSection(const DeletionSection&) = delete;
  DeletionSection& operator=(const DeletionSection&) = delete;
};

// The relation rules of a record about to be deleted; false when they refuse.
bool RelationsAllow(SInt16 table, SInt32 record) {
  if (!AppliesRelationRules(record)) return true;
  DeletionRelationBlock block;
  block.record = record;
  block.table = table;
  ApplyDeletionRelations(&block);
  return block.goAhead != 0;
}

// The delete trigger of the current record; false when it refuses (its
// pending error then reported for the table).
bool DeleteTriggerAllows(SInt16 table, SInt32 record) {
  if (RunTableTrigger(table, kTriggerDeleting, record) == noErr) return true;
  if (shell::LanguageErrorCode() != 0)
    ReportDeletionError(shell::LanguageErrorCode(), table, record);
  return false;
}

// A trigger may have made another record current; the keys to remove are
// this record's, so it is loaded again (unlocked by others) when it is not
// current any more.
bool StillCurrent(SInt16 table, SInt32 record, TableState* state) {
  if (state->loaded && state->currentRecord == record && state->record != nullptr) return true;
  IgnoreError(GotoRecord(record, table, false, false), "a record that does not load is refused");
  return state->loaded && state->currentRecord == record && state->record != nullptr &&
         state->lockedElsewhere == 0;
}

// Step 7: inside a transaction. The transaction keeps the deletion private:
// its count, its index overlay, its address entry and its log.
bool DeleteInTransaction(SInt16 table, SInt32 record, TableState* state, bool* lockedByOther) {
  const RecordWhere where = LocateRecord(record, table).where;
  if (where != RecordWhere::kStored && where != RecordWhere::kTransactionCopy) return false;
  IgnoreError(GotoRecord(record, table), "a record that does not load is checked below");
  if (!state->loaded || state->currentRecord != record) return false;
  if (state->lockedElsewhere) {
    *lockedByOther = true;
    return false;
  }
  if (!RelationsAllow(table, record)) return false;
  if (state->currentRecord == record && !DeleteTriggerAllows(table, record)) return false;
  if (!StillCurrent(table, record, state)) return false;
  if (DeleteStoredRecord(table, record) != noErr) return false;
  if (shell::KeepsPendingTableChange()) shell::NoteTableChange();
  UnloadCurrentRecord(table);
  return true;
}

// Step 8: outside a transaction, from the data file itself.
bool DeleteFromDataFile(SInt16 table, SInt32 record, const TableStructure& structure,
                        TableState* state, bool* lockedByOther) {
  if (LocateRecord(record, table).where != RecordWhere::kStored) return false;
  const bool fullPath = structure.TriggerRunsOn(kTriggerDeleting) ||
                        (RelationCheckingOn() && !ValidatingTransaction()) ||
                        TableHasIndexedFields(structure);
  bool goAhead = false;
  bool lockedHere = false;
  if (!fullPath) {
    // Nothing needs the record's contents: its lock is enough.
    lockedHere = !state->readOnlyTable && LockRecordForProcess(table, record);
    if (lockedHere) {
      goAhead = true;
    } else {
      IgnoreError(GotoRecord(record, table), "a record that does not load is refused below");
      goAhead = state->loaded && state->currentRecord == record && !state->lockedElsewhere;
    }
    *lockedByOther = !goAhead;
  } else {
    IgnoreError(GotoRecord(record, table), "a record that does not load is checked below");
    const bool current = state->loaded && state->currentRecord == record;
    *lockedByOther = current && state->lockedElsewhere != 0;
    goAhead = current && !*lockedByOther && RelationsAllow(table, record) &&
              DeleteTriggerAllows(table, record) && StillCurrent(table, record, state);
  }
  bool deleted = false;
  if (goAhead) {
    // The keys and the stored record go together: a deletion the store
    // refuses puts the keys back.
    IndexChangeScope keys;
    OSErr err = noErr;
    if (fullPath) err = RemoveRecordFromIndexes(structure, *state->record, ~record);
    if (err == noErr) err = DeleteStoredRecord(table, record);
    if (err == noErr) {
      keys.Keep();
      deleted = true;
      if (shell::KeepsPendingTableChange()) shell::NoteTableChange();
    } else {
      keys.TakeBack();
      LastFileError() = err;
    }
  }
  if (!fullPath) {
    if (lockedHere && !deleted) UnlockRecordForProcess(record, table);
    if (!lockedHere) UnloadCurrentRecord(table);
  } else {
    UnloadCurrentRecord(table);
  }
  return deleted;
}

// Deletes one record; *lockedByOther tells whether another process held it.
bool DeleteOneRecord(SInt16 table, SInt32 record, bool reportLocked, bool checkRecursion,
                     bool* lockedByOther) {
  *lockedByOther = false;
  TableStructure* structure = DeletionStructureOf(table);
  TableState* state = GetTableState(table);
  if (structure == nullptr || state == nullptr) return false;
  // The wait comes before exclusive execution: held record writes, and
  // outside a transaction another process's write suspension.
  WaitWriteThrottle(table);
  const DeletionSection section;
  if (!CurrentUserBelongsToGroup(TableDeleteGroup(table))) {
    // The language error for the commands, the engine's for the client
    // requests, which answer with the engine's last error.
    ReportDeletionError(kErrNotInDeleteGroup, table, record);
    RaiseEngineError(kErrNotInDeleteGroup);
    return false;
  }
  // A recursive deletion is reported (which leaves its code as the language
  // error) and still goes on when no error was pending before it.
  const bool errorPending = shell::LanguageErrorCode() != 0;
  TableSet& deleting = GetEngineProcessGlobals().deletingFrom;
  if (checkRecursion && deleting.Has(table))
    ReportDeletionError(kErrDeleteRecursion, table, record);
  if (errorPending) return false;

  // Nested deletions from triggers see the tables of their callers.
  const TableSet saved = deleting;
  deleting.Add(table);
  UnloadCurrentRecord(table);
  const bool deleted = InTransaction()
                           ? DeleteInTransaction(table, record, state, lockedByOther)
                           : DeleteFromDataFile(table, record, *structure, state, lockedByOther);
  if (!deleted && reportLocked && *lockedByOther) {
    ReportDeletionError(kErrDeleteLocked, table, record);
    shell::LanguageErrorCode() = kErrDeleteLocked;
  }
  GetEngineProcessGlobals().deletingFrom = saved;
  return deleted;
}

bool DeleteRelatedRecord(SInt16 table, SInt32 record) {
  return DeleteRecord(table, record, false, false);
}

// The trigger method's code for the table, loaded on first use.
const CachedTriggerCode* TriggerCodeFor(SInt16 table, const TableStructure& structure,
                                        SInt16 methodId) {
  CachedTriggerCode& cached = DeletionState().triggerCode[table];
  if (cached.code != nullptr && cached.methodId == methodId && cached.structure == &structure)
    return &cached;
  if (cached.code != nullptr) DisposeMethodLines(cached.code);
  cached = CachedTriggerCode{};
  SInt16 lineCount = 0;
  Handle code = LoadMethodResource(methodId, &lineCount, nullptr);
  if (code == nullptr) return nullptr;
  cached = CachedTriggerCode{&structure, methodId, code, lineCount};
  return &cached;
}

// The words a trigger must not see from its caller, cleared for the call
// and put back afterwards, with the trigger stack and the nesting count,
// also when the process is unwound inside the trigger.
class TriggerScope {
 public:
  TriggerScope(SInt16 table, SInt16 event, TableState* state)
      : state_(state), globals_(GetEngineProcessGlobals()) {
    DeletionState().triggerNesting++;
    globals_.triggerStack.push_back(TriggerStackEntry{state->currentRecord, table, UInt8(event)});
    globals_.triggerStackHighWater =
        std::max<SInt16>(globals_.triggerStackHighWater, SInt16(globals_.triggerStack.size()));
    savedWorkWord_ = state->workWord;
    savedMarkers_[0] = globals_.saveMarkers[0];
    savedMarkers_[1] = globals_.saveMarkers[1];
    savedEvent_ = globals_.triggerEvent;
    savedDescriptor_ = globals_.triggerDescriptor;
    state->workWord = 0;
    globals_.saveMarkers[0] = -1;
    globals_.saveMarkers[1] = 0;
    globals_.triggerEvent = event;
    descriptor_.table = table;
    globals_.triggerDescriptor = &descriptor_;
  }
  ~TriggerScope() {
    state_->workWord = savedWorkWord_;
    globals_.saveMarkers[0] = savedMarkers_[0];
    globals_.saveMarkers[1] = savedMarkers_[1];
    globals_.triggerEvent = savedEvent_;
    globals_.triggerDescriptor = savedDescriptor_;
    if (!globals_.triggerStack.empty()) globals_.triggerStack.pop_back();
    DeletionState().triggerNesting--;
  }
  TriggerScope(const TriggerScope&) = delete;
  TriggerScope& operator=(const TriggerScope&) = delete;

  // The record current when the trigger started.
  SInt32 Record() const { return globals_.triggerStack.back().record; }

 private:
  // What the debugger shows for the trigger's code.
  struct TriggerDescriptor {
    UInt8 kind = 0;
    SInt16 reserved = 0;
    SInt16 table = 0;
    SInt16 spare = 0;
  };
  TableState* state_;
  EngineProcessGlobals& globals_;
  TriggerDescriptor descriptor_;
  SInt32 savedWorkWord_ = 0;
  SInt32 savedMarkers_[2] = {};
  SInt16 savedEvent_ = 0;
  const void* savedDescriptor_ = nullptr;
};

// The trigger's result value handed to the method as element 0 of its
// parameters, and disposed on every way out.

// The index key of a value of an index's key type; false for another type.
bool ValueAsIndexKey(const LangValue& value, IndexKey* key) {
  switch (value.type) {
    case kAlphaType:
      *key = IndexKey::Alpha(
          std::string_view(reinterpret_cast<const char*>(value.string + 1), value.string[0]));
      return true;
    case kRealType: *key = IndexKey::Real(value.real); return true;
    case kDateType:
      *key = IndexKey::Date(value.date.day, value.date.month, value.date.year);
      return true;
    case kBooleanType: *key = IndexKey::Boolean(value.boolean != 0); return true;
    case kIntegerType: *key = IndexKey::Integer(value.integer); return true;
    case kLongintType: *key = IndexKey::Longint(value.longint); return true;
    case kTimeType: *key = IndexKey::Time(value.longint); return true;
    case kInt64Type: *key = IndexKey::Integer64(Int64Value(value.int64)); return true;
    default: return false;
  }
}

// Clears the bits of the table's deleted chain; the chain ends at a number
// of 17,000,000 or more, at a slot that is not deleted (a cut chain) or
// after as many steps as the table has slots (a chain that loops).
void ClearDeletedChainBits(Handle bitmap, SInt16 table) {
  const SInt32 slots = RecordSlotCount(table);
  SInt32 n = GetDeletedRecordChainHead(table);
  for (SInt32 steps = 0; n >= 0 && n < kEndOfDeletedChain && steps <= slots; ++steps) {
    RecordSlot slot;
    if (GetRecordSlot(table, n, &slot) != noErr || !slot.IsDeleted()) break;
    ClearBitmapBit(bitmap, n);
    n = slot.NextDeleted();
  }
}

}  // namespace

SInt16 TableLoadGroup(SInt16 table) { return TableGroupAt(table, kTleLoadGroup); }

// The four groups are load, save, add and delete, two bytes each.
SInt16 TableAddGroup(SInt16 table) { return TableGroupAt(table, kTleLoadGroup + 4); }

SInt16 TableDeleteGroup(SInt16 table) { return TableGroupAt(table, kTleDeleteGroup); }

SInt16 TableSaveGroup(SInt16 table) { return TableGroupAt(table, kTleLoadGroup + 2); }

RecordDeletionHooksTable& RecordDeletionHooks() {
  static RecordDeletionHooksTable hooks;
  return hooks;
}

bool DeleteRecord(SInt16 table, SInt32 record, bool reportLocked, bool checkRecursion) {
  bool lockedByOther = false;
  return DeleteOneRecord(table, record, reportLocked, checkRecursion, &lockedByOther);
}

SInt32 DeleteSelection(SInt16 table, bool reportLocked) {
  std::vector<SInt32> locked;
  EngineProgressScope progress(kUnlabelledProgressKind);
  const SInt32 count = SelectionCount(table);
  SInt32 position = count - 1;
  for (; position >= 0; position--) {
    shell::YieldIfSliceExpired();
    progress.Update(count - position, count);
    if (progress.StopRequested()) break;
    const SInt32 record = GetSelectedRecordNumber(position, table);
    bool lockedByOther = false;
    DeleteOneRecord(table, record, reportLocked, false, &lockedByOther);
    if (lockedByOther) locked.push_back(record);
  }
  IgnoreError(SetLockedSet(table, locked), "the records stay; only their list is missing");
  UnloadCurrentRecord(table);
  if (TableState* state = GetTableState(table)) state->position = 0;
  if (position >= 0) {
    // Stopped: the positions not reached (the first ones: the walk goes
    // down) hold records that still exist, and stay selected.
    IgnoreError(TruncateSelection(table, position + 1),
                "keeping the first positions of a selection frees storage only");
    RaiseEngineError(kErrOperationStopped);
  } else {
    IgnoreError(ClearSelection(table, 0), "emptying a selection frees storage and cannot fail");
  }
  return SInt32(locked.size());
}

SInt16& TriggerNesting() { return DeletionState().triggerNesting; }

SInt16 CurrentTriggerEvent() { return GetEngineProcessGlobals().triggerEvent; }

SInt16 CurrentTriggerDepth() { return SInt16(GetEngineProcessGlobals().triggerStack.size()); }

void ForgetTriggerCode(SInt16 methodId) {
  for (auto& [table, cached] : DeletionState().triggerCode) {
    if (methodId != 0 && cached.methodId != methodId) continue;
    if (cached.code != nullptr) DisposeMethodLines(cached.code);
    cached = CachedTriggerCode{};
  }
}

bool RunLanguageTableTrigger(SInt16 event, SInt16 table) {
  if (ValidatingTransaction() || TableTriggersSuspended()) return true;
  if (shell::LanguageErrorCode() != 0) return false;
  TableStructure* structure = DeletionStructureOf(table);
  TableState* state = GetTableState(table);
  if (structure == nullptr || state == nullptr) return true;
  if (event < kTriggerSavingNew || event > kTriggerLoading || !structure->TriggerRunsOn(event))
    return true;
  const SInt16 methodId = structure->TriggerMethodId();
  if (methodId == 0) return true;

  SInt32 answer = 0;
  {
    TriggerScope scope(table, event, state);
    const SInt32 changesBefore = state->changeCounter;
    Handle code = nullptr;
    SInt16 lineCount = 0;
    if (!CodeRunnerActive()) {
      const CachedTriggerCode* cached = TriggerCodeFor(table, *structure, methodId);
      if (cached == nullptr) return true;  // no code: as without a trigger
      code = cached->code;
      lineCount = cached->lineCount;
    }
    MethodResult result;
    if (result.Parameters() == nullptr) {
      shell::LanguageErrorCode() = memFullErr;
      return false;
    }
    DebugLogBeginTrigger(table, event);
    // The call chain names the trigger by its table's structure.
    debugger::PushTriggerDesc(structure);
    CallMethodWithParams(code, lineCount, structure, nullptr, table, 0, nullptr, 0,
                         result.Parameters(), methodId);
    debugger::PopCodeDesc();
    DebugLogEndTrigger();
    answer = ValueToLongint(result.Value());
    shell::LanguageErrorCode() = SInt16(answer);
    if (answer == 0 && state->changeCounter != changesBefore)
      shell::ReportDataFileError(kTriggerOperation, kErrTriggerChangedRecords, table,
                                 scope.Record(), false);
  }
  return answer == 0;
}

OSErr TableTriggerForEngine(SInt16 table, SInt16 event, SInt32 record) {
  (void)record;
  if (RunLanguageTableTrigger(event, table)) return noErr;
  const SInt16 code = shell::LanguageErrorCode();
  return code != 0 ? code : OSErr(-1);
}

void SaveCurrentRecordIfLoaded(SInt16 table) {
  TableState* state = GetTableState(table);
  if (state == nullptr || !state->loaded) return;
  if (state->currentRecord == kNewCurrentRecord) {
    IgnoreError(SaveNewRecord(table, -1), "a failed save leaves the record new, handled below");
    if (state->currentRecord == kNewCurrentRecord) {
      IgnoreError(ClearSelection(table, 0), "emptying a selection cannot fail");
    } else {
      state->position = 0;
      IgnoreError(SelectOnlyRecord(table, state->currentRecord),
                  "a one-record selection is small enough to make");
    }
    return;
  }
  IgnoreError(SaveExistingRecord(table), "the engine reports a failed save itself");
}

void GotoRecordAndSelect(SInt32 record, SInt16 table, bool select) {
  TableState* state = GetTableState(table);
  if (state == nullptr) return;
  UnloadCurrentRecord(table);
  if (record == -1) {
    if (select) {
      state->position = 0;
      IgnoreError(ClearSelection(table, 0), "emptying a selection cannot fail");
    }
    IgnoreError(GotoRecord(-1, table), "no record to load");
    return;
  }
  IgnoreError(GotoRecord(record, table), "a record that does not load is checked below");
  if (!select) return;
  state->position = 0;
  if (state->loaded)
    IgnoreError(SelectOnlyRecord(table, record), "a one-record selection is small enough to make");
  else
    IgnoreError(ClearSelection(table, 0), "emptying a selection cannot fail");
}

SInt32 FindRecordByIndexedValue(const LangValue* value, SInt16 field, SInt16 table) {
  const TableStructure* structure = DeletionStructureOf(table);
  if (value == nullptr || structure == nullptr || field < 1 || field > structure->FieldCount())
    return -1;
  if (value->type != structure->Field(field).Type()) return -1;
  const SInt32 index = GetFieldIndexNumber(*structure, field);
  IndexKey key;
  if (index <= 0 || !ValueAsIndexKey(*value, &key)) return -1;
  if (!BeginIndexAccess(index)) return -1;
  const SInt32 record = FindIndexKey(&key, table, false);
  EndIndexAccess();
  return record;
}

void SelectAllRecords(SInt16 table) {
  TableState* state = GetTableState(table);
  if (state == nullptr) return;
  UnloadCurrentRecord(table);
  const SInt32 live = CountTableRecords(table);
  const SInt32 created = CountTransactionNewRecords(table);
  SInt32 covered = live + TransactionRecordDelta(table);
  Handle bitmap = covered >= 1 ? NewHandle(0) : nullptr;
  OSErr err = covered >= 1 && bitmap == nullptr ? OSErr(memFullErr) : OSErr(noErr);
  if (bitmap != nullptr) {
    err = SizeBitmapForTable(bitmap, table);
    if (err == noErr) {
      // Every number below the next one, less the deleted chain, less what
      // the running transaction deleted.
      SetAllBitmapBits(bitmap, table);
      ClearDeletedChainBits(bitmap, table);
      if (InTransaction()) {
        for (SInt32 n = FindNextSelectedBit(bitmap, 0, table); n >= 0;
             n = FindNextSelectedBit(bitmap, n + 1, table))
          if (LocateRecord(n, table).where == RecordWhere::kDeletedInTransaction)
            ClearBitmapBit(bitmap, n);
      }
      err = SelectionFromBitmap(bitmap, table);
    }
    DisposeHandle(bitmap);
  }
  // The transaction's own new records follow the stored ones.
  for (SInt32 k = 0; err == noErr && covered >= 1 && k < created; ++k) {
    const SInt32 record = kFirstTransactionRecord + k;
    if (LocateRecord(record, table).where == RecordWhere::kTransactionCopy)
      err = AddRecordToSelection(SelectionCount(table), table, record);
  }
  if (covered < 1 || err != noErr) {
    IgnoreError(ClearSelection(table, 0), "emptying a selection cannot fail");
    if (err != noErr) LastFileError() = err;
  }
  state->position = 0;
  if (SelectionCount(table) > 0)
    GotoRecordAndSelect(GetSelectedRecordNumber(0, table), table, false);
  else
    IgnoreError(GotoRecord(-1, table), "no record to load");
}

void InstallRecordDeletion() {
  RecordLayerHooks().tableTrigger = TableTriggerForEngine;
  SetRelatedDeletionHook(DeleteRelatedRecord);
}

void ResetRecordDeletionForTests() {
  ForgetTriggerCode(0);
  DeletionState() = RecordDeletionState{};
  RecordDeletionHooks() = RecordDeletionHooksTable{};
}

}  // namespace language
