#include "language/core/RecordDeletion.h"

#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/relations/Relations.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/selection/VisibleRecords.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodResources.h"
#include "language/core/ValueNumbers.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessControl.h"

namespace language {

namespace {

constexpr SInt16 kErrNotInDeleteGroup = -9991;
constexpr SInt16 kErrAlreadyDeleting = -9985;

TableStructure* DeletionStructureOf(SInt16 table) { return OpenTableStructures().Structure(table); }

void ReportDeletionError(SInt16 code, SInt16 table, SInt32 record) {
  shell::ReportDataFileError(kDeletionOperation, code, table, record, false);
}

// Deletes one record; *lockedByOther tells whether another process held it.
bool DeleteOneRecord(SInt16 table, SInt32 record, bool reportLocked, bool checkRecursion,
                     bool* lockedByOther) {
  *lockedByOther = false;
  TableStructure* structure = DeletionStructureOf(table);
  TableState* state = GetTableState(table);
  if (structure == nullptr || state == nullptr) return false;
  if (RecordDeletionHooks().mayDelete != nullptr && !RecordDeletionHooks().mayDelete(table)) {
    ReportDeletionError(kErrNotInDeleteGroup, table, record);
    return false;
  }
  // A recursive deletion is reported (which leaves its code as the language
  // error) and still goes on when no error was pending before it.
  const bool errorPending = shell::LanguageErrorCode() != 0;
  TableSet& deleting = GetEngineProcessGlobals().deletingFrom;
  if (checkRecursion && deleting.Has(table))
    ReportDeletionError(kErrAlreadyDeleting, table, record);
  if (errorPending) return false;

  // Nested deletions from triggers see the tables of their callers.
  const TableSet saved = deleting;
  deleting.Add(table);
  UnloadCurrentRecord(table);

  bool deleted = false;
  const OSErr loadErr = GotoRecord(record, table);
  const bool current = loadErr == noErr && state->loaded && state->currentRecord == record;
  *lockedByOther = current && state->lockedElsewhere != 0;
  if (current && !*lockedByOther) {
    bool goAhead = true;
    if (record < kFirstTransactionRecord) {
      DeletionRelationBlock block;
      block.record = record;
      block.table = table;
      ApplyDeletionRelations(&block);
      goAhead = block.goAhead != 0;
    }
    if (goAhead && state->currentRecord == record) {
      if (RunTableTrigger(table, kTriggerDeleting, record) != noErr) {
        goAhead = false;
        if (shell::LanguageErrorCode() != 0)
          ReportDeletionError(shell::LanguageErrorCode(), table, record);
      }
    }
    if (goAhead && state->record != nullptr) {
      OSErr err = RemoveRecordFromIndexes(*structure, *state->record, ~record);
      if (err == noErr) err = DeleteStoredRecord(table, record);
      if (err == noErr && InTransaction()) state->transactionRecordDelta--;
      deleted = err == noErr;
    }
  }
  UnloadCurrentRecord(table);
  if (!deleted && reportLocked && *lockedByOther) {
    ReportDeletionError(kErrDeleteLocked, table, record);
    shell::LanguageErrorCode() = kErrDeleteLocked;
  }
  deleting = saved;
  return deleted;
}

bool DeleteRelatedRecord(SInt16 table, SInt32 record) {
  return DeleteRecord(table, record, false, false);
}

}  // namespace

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
  for (SInt32 position = SelectionCount(table) - 1; position >= 0; position--) {
    shell::YieldIfSliceExpired();
    const SInt32 record = GetSelectedRecordNumber(position, table);
    bool lockedByOther = false;
    DeleteOneRecord(table, record, reportLocked, false, &lockedByOther);
    if (lockedByOther) locked.push_back(record);
  }
  (void)SetLockedSet(table, locked);
  UnloadCurrentRecord(table);
  if (TableState* state = GetTableState(table)) state->position = 0;
  IgnoreError(ClearSelection(table, 0), "emptying a selection frees storage and cannot fail");
  return SInt32(locked.size());
}

SInt16& TriggerNesting() {
  static SInt16 nesting = 0;
  return nesting;
}

bool RunLanguageTableTrigger(SInt16 event, SInt16 table) {
  if (shell::LanguageErrorCode() != 0) return false;
  TableStructure* structure = DeletionStructureOf(table);
  TableState* state = GetTableState(table);
  if (structure == nullptr || state == nullptr) return true;
  if (event < kTriggerSavingNew || event > kTriggerLoading || !structure->TriggerRunsOn(event))
    return true;
  const SInt16 methodId = structure->TriggerMethodId();
  if (methodId == 0) return true;

  SInt16 lineCount = 0;
  Handle code = LoadMethodResource(methodId, &lineCount, nullptr);
  if (code == nullptr) return true;
  const SInt32 record = state->currentRecord;
  const SInt32 changesBefore = state->changeCounter;
  TriggerNesting()++;

  Handle parameters = NewHandleClear(sizeof(LangValue));
  LangValue result;
  if (parameters != nullptr) *reinterpret_cast<LangValue*>(*parameters) = result;
  CallMethodWithParams(code, lineCount, structure, nullptr, table, 0, nullptr, 0, parameters,
                       methodId);
  if (parameters != nullptr) {
    result = *reinterpret_cast<LangValue*>(*parameters);
    DisposeHandle(parameters);
  }
  DisposeMethodLines(code);
  const SInt32 answer = ValueToLongint(&result);
  DisposeValue(&result);
  shell::LanguageErrorCode() = SInt16(answer);
  if (answer == 0 && state->changeCounter != changesBefore)
    shell::ReportDataFileError(kTriggerOperation, kErrTriggerChangedRecords, table, record, false);
  TriggerNesting()--;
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

SInt32 FindRecordByIndexedValue(const LangValue*, SInt16, SInt16) { return -1; }

void SelectAllRecords(SInt16 table) {
  TableState* state = GetTableState(table);
  if (state == nullptr) return;
  // The selection's counter moves once, with the selection made below.
  // Every number the running process sees that holds a record: the stored
  // ones not deleted (by the chain or by the running transaction), then the
  // transaction's own new records.
  std::vector<SInt32> records;
  const VisibleRecordRange range = VisibleRecordsOf(table);
  for (SInt32 k = 0; k < range.Count(); k++) {
    const SInt32 record = range.At(k);
    const RecordWhere where = LocateRecord(record, table).where;
    if (where == RecordWhere::kStored || where == RecordWhere::kTransactionCopy)
      records.push_back(record);
  }
  UnloadCurrentRecord(table);
  if (records.empty() ||
      SelectionFromList(table, records.data(), SInt32(records.size())) != noErr) {
    IgnoreError(ClearSelection(table, 0), "emptying a selection cannot fail");
    records.clear();
  }
  state->position = 0;
  if (!records.empty())
    GotoRecordAndSelect(records.front(), table, false);
  else
    IgnoreError(GotoRecord(-1, table), "no record to load");
}

void InstallRecordDeletion() {
  RecordLayerHooks().tableTrigger = TableTriggerForEngine;
  SetRelatedDeletionHook(DeleteRelatedRecord);
}

void ResetRecordDeletionForTests() {
  TriggerNesting() = 0;
  RecordDeletionHooks() = RecordDeletionHooksTable{};
}

}  // namespace language
