/*
 * Gives forms one row-based view of two kinds of record list: the selection of a table, and the
 * chain of subrecords held in a subtable field of a parent record. NewTableContext picks the
 * matching class, and the form then works with rows counted from 0, with -1 for no current row.
 * The table class keeps its position and loaded record in the engine's TableState, while the
 * subtable class keeps a pointer to the current subrecord in the parent's SubtableState. Because
 * that state lives outside the contexts, other engine code can change it between calls, so rows
 * and pointers are checked again on each use.
 */
#include "forms/runtime/VDBTableContext.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgress.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/index/relations/Relations.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/VUserSet.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/StringLists.h"
#include "language/core/RecordDeletion.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace {

// The text is a Pascal string, with its length in byte 0 and its characters from byte 1. Without
// an installed showAlert hook the alert goes to the log, so callers need not check for one.
void ShowListAlert(SInt16 list, SInt16 item) {
  Str255 message = {0};
  GetIndStringText(message, list, item);
  if (TableContextServices().showAlert) {
    TableContextServices().showAlert(message);
    return;
  }
  platform::Log(
      platform::LogLevel::kWarning,
      "alert (attention): " + std::string(reinterpret_cast<const char*>(message + 1), message[0]));
}

// Deletes one record of the selection for the contexts: the language error
// is cleared first, since a pending one stops a deletion before it starts.
bool DeleteSelectedRecord(SInt16 table, SInt32 record) {
  shell::LanguageErrorCode() = 0;
  return language::DeleteRecord(table, record, true, false);
}

}  // namespace

// The single shared table of hooks is built on the first call and returned by reference, so a hook
// installed here takes effect for every context.
TableContextServicesTable& TableContextServices() {
  static TableContextServicesTable services;
  return services;
}

// For a table's selection both numbers are the table's own. For a subtable, tableNumber is the
// parent table's and index is the field's number there, counted from 1.
VDBTableContext::VDBTableContext(TableStructure* table, SInt16 tableNumber, SInt16 index)
    : table_(table), tableNumber_(tableNumber), index_(index) {}

VDBTableContext::~VDBTableContext() = default;

// --- A table's selection.

VDBTableContext_Table::VDBTableContext_Table(TableStructure* table)
    : VDBTableContext(table, table->TableNumber(), table->TableNumber()) {}

TableState* VDBTableContext_Table::State() const { return GetTableState(tableNumber_); }

SInt32 VDBTableContext_Table::GetRowCount() { return SelectionCount(tableNumber_); }

SInt32 VDBTableContext_Table::GetChangeStamp() {
  TableState* s = State();
  return s ? s->selectionCounter : 0;
}

RecordBuffer* VDBTableContext_Table::GetCurrentRecord() {
  TableState* s = State();
  return s && s->loaded ? s->record : nullptr;
}

// The stored position can lie outside a selection that has since shrunk, so it is checked against
// the present count: position 7 in a selection of 5 rows answers -1.
SInt32 VDBTableContext_Table::GetCurrentRow() {
  TableState* s = State();
  if (!s || s->position < 0 || s->position >= GetRowCount()) return -1;
  return s->position;
}

SInt32 VDBTableContext_Table::SetCurrentRow(SInt32 row) {
  TableState* s = State();
  // Staying on the same row must not reach the unload below, which would drop a record the form is
  // still using.
  if (!s || row == GetCurrentRow()) return GetCurrentRow();
  UnloadCurrentRecord(tableNumber_);
  s->position = kNoMoreRecords;
  // The row is taken without loading its record: LoadRow does that when
  // the form needs it.
  if (s->currentRecord == kNoCurrentRecord && row >= 0 && row < GetRowCount()) s->position = row;
  return GetCurrentRow();
}

bool VDBTableContext_Table::LoadRow(SInt32 row, bool loadRelatedOne, bool loadRelatedMany) {
  TableState* s = State();
  if (!s || row < 0 || row >= GetRowCount()) return false;
  const SInt32 record = GetSelectedRecordNumber(row, tableNumber_);
  // The row alone does not prove that the right record is loaded, since the selection may have
  // changed under the same position. The record number is therefore compared too before the load
  // is skipped.
  if (row == s->position && s->loaded && s->record && s->currentRecord == record) return true;
  // A record that does not load answers false; the engine error stays
  // raised for whoever shows it.
  IgnoreError(GotoRecord(record, tableNumber_, loadRelatedOne, loadRelatedMany),
              "the answer below says whether the record loaded");
  // The position moves to the row even when its record did not load; only the return value tells
  // the two cases apart.
  s->position = row;
  return s->loaded && s->record != nullptr;
}

// With keepRow the record is unloaded but the position stays, so the same row can be loaded again
// later.
bool VDBTableContext_Table::ReleaseRow(bool keepRow) {
  UnloadCurrentRecord(tableNumber_);
  if (!keepRow)
    if (TableState* s = State()) s->position = kNoMoreRecords;
  return true;
}

bool VDBTableContext_Table::DeleteRow(SInt32 row, bool clearSelection) {
  if (row < 0 || row >= GetRowCount()) return false;
  const SInt32 record = GetSelectedRecordNumber(row, tableNumber_);
  bool deleted = DeleteSelectedRecord(tableNumber_, record);
  // The code must be read before it is reset below. The reset keeps this deletion's error from
  // remaining pending for later language code.
  if (shell::LanguageErrorCode() == language::kErrDeleteLocked)
    ShowListAlert(kTableContextDeleteAlertList, kRecordLockedItem);
  if (deleted) {
    // Deleting the record does not by itself take it out of the selection. Either the whole
    // selection is emptied or just this row is removed.
    const OSErr err = clearSelection ? ClearSelection(tableNumber_, 0)
                                     : RemoveSelectionPosition(tableNumber_, row);
    // The record is gone but the selection still shows it: the operation
    // failed, and the engine error says why.
    if (err != noErr) deleted = false;
  }
  shell::LanguageErrorCode() = 0;
  return deleted;
}

bool VDBTableContext_Table::AddRow() {
  TableState* s = State();
  if (!s) return false;
  if (!CurrentUserBelongsToGroup(language::TableAddGroup(tableNumber_))) {
    ShowListAlert(kTableContextAddAlertList, kNotInCreationGroupItem);
    return false;
  }
  OSErr err = GotoRecord(kNewCurrentRecord, tableNumber_);
  if (err == noErr) err = FillAutomaticRelations(tableNumber_, kNewCurrentRecord);
  if (err == noErr) err = SaveNewRecord(tableNumber_);
  // A save that reports no error must also have given the record a real number; the new-record
  // mark or another negative number cannot go into the selection.
  if (err != noErr || s->currentRecord == kNewCurrentRecord || s->currentRecord < 0) {
    UnloadCurrentRecord(tableNumber_);
    return false;
  }
  // A bitmap cannot hold a record the running transaction made: the engine
  // turns the selection into a list (the bitmap's order) and appends it.
  const SInt32 count = GetRowCount();
  if (AddRecordToSelection(count, tableNumber_, s->currentRecord) != noErr) return false;
  // The new record is the last row: a selection of 4 rows now has 5, and the position becomes 4.
  s->position = GetRowCount() - 1;
  return true;
}

bool VDBTableContext_Table::GetParent(TableState** state, SInt16* field) {
  if (state) *state = nullptr;
  if (field) *field = 0;
  return false;
}

bool VDBTableContext_Table::HasPreviousRow() { return GetCurrentRow() > 0; }

bool VDBTableContext_Table::HasNextRow() {
  const SInt32 row = GetCurrentRow();
  // The test for -1 is needed because -1 + 1 is 0, which would pass as a next row in any selection
  // that is not empty.
  return row != -1 && row + 1 < GetRowCount();
}

// Copies the selection's record numbers and searches them in order, so the cost grows with the
// selection. Failure to get the list answers -1, the same as a record that is not in it.
SInt32 VDBTableContext_Table::FindRowOfRecord(SInt32 record) {
  std::vector<SInt32> records;
  if (GetSelectionRecords(tableNumber_, &records) != noErr) return -1;
  const auto at = std::find(records.begin(), records.end(), record);
  return at == records.end() ? -1 : SInt32(at - records.begin());
}

// Deletes the records that are both in the selection and in the set, then empties the set. The
// result is false only when a deleted record could not be taken out of the selection; a refused or
// failed deletion is reported to the user and still answers true.
bool VDBTableContext_Table::DeleteRecordsOfSet(VUserSet* set) {
  TableState* s = State();
  if (!s || !set) return true;
  if (!CurrentUserBelongsToGroup(language::TableDeleteGroup(tableNumber_))) {
    shell::ReportDataFileError(language::kDeletionOperation, language::kErrNotInDeleteGroup,
                               tableNumber_, -1, false);
    ++s->changeCounter;
    return true;
  }
  const SInt32 members = set->Count();
  bool anyFailed = false;
  bool selectionFailed = false;
  shell::ErrorReportingState& reports = shell::ErrorReports();
  const UInt8 dialogsWereOn = reports.errorDialogsOn;
  {
    EngineProgressScope progress(kUnlabelledProgressKind);
    const SInt32 rows = GetRowCount();
    // Runs from the last row down because removing a row shifts only the rows after it, which were
    // already visited. With rows 0 to 4, removing row 3 moves old row 4 to 3, and the loop goes on
    // with row 2.
    for (SInt32 row = rows - 1; row >= 0; --row) {
      if (progress.StopRequested()) break;
      const SInt32 record = GetSelectedRecordNumber(row, tableNumber_);
      if (record >= 0 && record < kFirstTransactionRecord && set->Contains(record)) {
        if (DeleteSelectedRecord(tableNumber_, record)) {
          if (RemoveSelectionPosition(tableNumber_, row) != noErr) selectionFailed = true;
        } else {
          // One report is enough: the alert below sums up the rest.
          anyFailed = true;
          reports.errorDialogsOn = 0;
        }
      }
      // Uses the row count from before the loop, so the total stays fixed: with 5 rows the first
      // pass reports 1 of 5 and the last 5 of 5.
      progress.Update(rows - row, rows);
    }
  }
  // Restores the caller's setting, which may already have been off, before the summary alert. A
  // set of one member gets no summary, as its own report covers it.
  reports.errorDialogsOn = dialogsWereOn;
  if (anyFailed && members > 1) ShowListAlert(kTableContextDeleteAlertList, kSetDeletionFailedItem);
  shell::LanguageErrorCode() = 0;
  s->position = 0;
  set->ClearBits();
  ++s->changeCounter;
  return !selectionFailed;
}

// --- A subtable field's subrecords.

VDBTableContext_SubTable::VDBTableContext_SubTable(TableStructure* table, SInt16 parentTable,
                                                   SInt16 field)
    : VDBTableContext(table, parentTable, field) {}

RecordBuffer* VDBTableContext_SubTable::ParentRecord() const {
  TableState* s = GetTableState(tableNumber_);
  return s ? s->record : nullptr;
}

SubtableState* VDBTableContext_SubTable::FieldState() const {
  TableState* s = GetTableState(tableNumber_);
  if (!s || index_ < 1) return nullptr;
  // Entries are made on demand, and field numbers count from 1: field 3 on an empty list grows it
  // to 3 entries and uses the one at index 2.
  if (s->subtables.size() < size_t(index_)) s->subtables.resize(size_t(index_));
  return &s->subtables[size_t(index_ - 1)];
}

// Follows the parent's chain from its head, one step per row, and answers null when the chain ends
// first. Callers rely on this as their range check.
RecordBuffer* VDBTableContext_SubTable::SubrecordAt(SInt32 row) const {
  RecordBuffer* parent = ParentRecord();
  RecordBuffer* r = nullptr;
  if (!parent || row < 0 || GetSubrecordList(*parent, index_, &r) != noErr) return nullptr;
  for (; r && row > 0; --row) r = r->NextSubrecord();
  return r;
}

// The stored pointer may belong to a chain that is no longer loaded, so it is only compared with
// the subrecords of the present chain and never followed before a match.
RecordBuffer* VDBTableContext_SubTable::CurrentSubrecordInChain() const {
  SubtableState* f = FieldState();
  if (!f || !f->current) return nullptr;
  for (RecordBuffer* r = SubrecordAt(0); r; r = r->NextSubrecord())
    if (r == f->current) return r;
  return nullptr;
}

// Counts a change of current subrecord in changes, not in selectionChanges, so moving between rows
// leaves GetChangeStamp as it was.
void VDBTableContext_SubTable::MakeCurrent(RecordBuffer* subrecord) {
  if (SubtableState* f = FieldState()) {
    f->current = subrecord;
    ++f->changes;
  }
}

SInt32 VDBTableContext_SubTable::GetRowCount() { return CountSubrecords(SubrecordAt(0)); }

SInt32 VDBTableContext_SubTable::GetChangeStamp() {
  SubtableState* f = FieldState();
  return f ? f->selectionChanges : 0;
}

RecordBuffer* VDBTableContext_SubTable::GetCurrentRecord() { return CurrentSubrecordInChain(); }

SInt32 VDBTableContext_SubTable::GetCurrentRow() {
  const RecordBuffer* current = CurrentSubrecordInChain();
  if (!current) return -1;
  SInt32 row = 0;
  for (RecordBuffer* r = SubrecordAt(0); r != current; r = r->NextSubrecord()) ++row;
  return row;
}

// A row outside the chain makes no subrecord current, and the answer is then -1.
SInt32 VDBTableContext_SubTable::SetCurrentRow(SInt32 row) {
  if (row != GetCurrentRow()) MakeCurrent(SubrecordAt(row));
  return GetCurrentRow();
}

// Subrecords are already in memory with their parent, so loading a row only makes it current, and
// the related-record options have no effect.
bool VDBTableContext_SubTable::LoadRow(SInt32 row, bool, bool) {
  RecordBuffer* subrecord = SubrecordAt(row);
  if (!subrecord) return false;
  if (subrecord != CurrentSubrecordInChain()) MakeCurrent(subrecord);
  return true;
}

bool VDBTableContext_SubTable::ReleaseRow(bool keepRow) {
  if (!keepRow)
    if (SubtableState* f = FieldState(); f && f->current) MakeCurrent(nullptr);
  return true;
}

bool VDBTableContext_SubTable::DeleteRow(SInt32 row, bool) {
  RecordBuffer* subrecord = SubrecordAt(row);
  if (!subrecord) return false;
  // DeleteCurrentSubrecord takes no row and works on the current subrecord, so the row must be
  // made current first.
  MakeCurrent(subrecord);
  bool empty = false;
  if (DeleteCurrentSubrecord(tableNumber_, index_, &empty) != noErr) return false;
  // The parent's table state is marked because the subrecords are part of the parent record. It
  // cannot be null here, since SubrecordAt found a subrecord through it.
  GetTableState(tableNumber_)->modified = 1;
  return true;
}

bool VDBTableContext_SubTable::AddRow() {
  RecordBuffer* parent = ParentRecord();
  if (!parent || !table_) return false;
  RecordBuffer* subrecord = AddSubrecord(*parent, index_);
  if (!subrecord) return false;
  // Only the new-record mark: nothing was entered yet.
  ClearFieldChangeBits(*table_, *subrecord);
  subrecord->flags |= kRecordBufferNew;
  GetTableState(tableNumber_)->modified = 1;
  MakeCurrent(subrecord);
  // FieldState is not null here: the parent record came from the same table state, and
  // NewTableContext numbers fields from 1.
  ++FieldState()->selectionChanges;
  return true;
}

bool VDBTableContext_SubTable::GetParent(TableState** state, SInt16* field) {
  if (state) *state = GetTableState(tableNumber_);
  if (field) *field = index_;
  return true;
}

bool VDBTableContext_SubTable::HasPreviousRow() {
  const RecordBuffer* current = CurrentSubrecordInChain();
  return current && current != SubrecordAt(0);
}

bool VDBTableContext_SubTable::HasNextRow() {
  const RecordBuffer* current = CurrentSubrecordInChain();
  return current && current->NextSubrecord();
}

// --- Making one.

VDBTableContext* NewTableContext(TableStructure* table) {
  if (!table) return nullptr;
  TableStructureList& tables = OpenTableStructures();
  try {
    // A table number of 0 is handled as a subtable, which is found by searching the subtable
    // fields of every open table for this same structure. Other tables need only be in the open
    // list.
    if (table->TableNumber() != 0)
      return tables.Structure(table->TableNumber()) ? new VDBTableContext_Table(table) : nullptr;
    for (SInt16 t = 1; t <= tables.Count(); ++t) {
      const TableStructure* parent = tables.Structure(t);
      if (!parent) continue;
      for (SInt16 f = 1; f <= parent->FieldCount(); ++f)
        if (parent->Field(f).IsSubtable() && parent->Subtable(f) == table)
          return new VDBTableContext_SubTable(table, t, f);
    }
  } catch (const std::bad_alloc&) {
    // Only running out of memory sets the file error; a structure that is null or not found
    // answers null without one.
    LastFileError() = memFullErr;
  }
  return nullptr;
}
