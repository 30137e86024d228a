// The list context of a subform object and its draw iterator.
#include "forms/entry/ui/SubformListContext.h"

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/index/relations/Relations.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Subform.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "language/core/RecordDeletion.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"

namespace forms {

namespace {

constexpr SInt32 kSubformRowEvent = 8;

// The open table whose state holds the rows: the subform's table, or for a
// subtable the parent's.
SInt16 RowsTable(const VFormContext& context) {
  // Answers 0 when the context has no table; DiscardSubrecordCopy tests for that before it resets
  // anything.
  return context.tableContext != nullptr ? context.tableContext->GetTableNumber() : 0;
}

// The position in the rows' form list of a form by id; 0 when it is not
// there, with its access group in *group (0 everybody).
SInt16 FormPosition(const TableStructure& rows, SInt16 formId, SInt16* group) {
  // Stays null when the id is not in the list, so a form that is not found reports group 0.
  const UInt8* entry = nullptr;
  const SInt16 position = language::FindFormById(&rows, formId, &entry);
  *group = entry != nullptr ? language::FormEntryAccessGroup(entry) : 0;
  return position > 0 ? position : 0;
}

}  // namespace

// VFormContext is a virtual base, so this constructor must initialise it itself. subformObject
// stays null when the record's object is missing or is not a subform.
sousrec::sousrec(VFormContext* parent, Handle givenRecord, TableStructure* givenTable)
    : VFormContext(givenTable, parent),
      VFormListContext(givenTable, parent),
      subformObject(dynamic_cast<VFormObject_Subform*>(VFormObject::OfRecord(givenRecord))),
      subformRecord(givenRecord) {}

sousrec::~sousrec() {
  // The copy of a subrecord whose edit neither ended nor was cancelled is
  // this context's own.
  DisposeRecordBuffer(savedSubrecord);
}

SInt16 sousrec::Source() const { return SubformObjectRecord::source::Get(subformRecord); }

VFormObject* sousrec::GetParentSubformObject() { return subformObject; }

VDrawListFormIterator* sousrec::NewDrawIterator(SInt32 firstRow, SInt32 rowCount,
                                                bool raiseRowEvents) {
  return new VDrawListFormIterator_Subform(this, firstRow, rowCount, raiseRowEvents);
}

// Adapts the loaded list form to a subform. The flag and the nested sources are changed in the
// form records themselves, so later readers of those records see the changed values.
void sousrec::ClampBounds(SInt16 givenMarkers[kFormMarkerCount]) {
  VFormListContext::ClampBounds(givenMarkers);
  // Only the users who may modify or add records of a table enter its rows
  // in place, whatever the subform says.
  if (Source() < 0) {
    // Source -7 lists table 7. Belonging to either the save or the add group is enough to keep the
    // flag.
    const SInt16 shown = SInt16(-Source());
    if (!CurrentUserBelongsToGroup(language::TableSaveGroup(shown)) &&
        !CurrentUserBelongsToGroup(language::TableAddGroup(shown)))
      SubformObjectRecord::subformFlags::Set(
          subformRecord, UInt8(SubformObjectRecord::subformFlags::Get(subformRecord) &
                               ~VFormObject_Subform::kEnterInPlace));
  }
  // The footer ends where the break band ends, so it has no height: {30, 0, 10, 20} gives a footer
  // marker of 20. This has to follow the base call, which works on the same markers.
  givenMarkers[kFooterMarker] = givenMarkers[kBreakMarker];
  // Subforms inside a subform's rows would each need a list per row: they
  // show nothing.
  if (form != nullptr)
    for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next())
      if (FormObjectRecord::kind::Get(it.Current()) == kSubformObject)
        SubformObjectRecord::source::Set(it.Current(), 0);
}

// Both load methods call this first, so the form is already selected when the record is loaded. An
// empty or unknown name leaves the table's input form as it was.
void sousrec::UseSecondFormForEntry() {
  Str255 name;
  SubformObjectRecord::secondFormName::Get(subformRecord, name);
  if (name[0] == 0 || table == nullptr) return;
  const SInt16 position = language::FindFormByName(table, name);
  if (position < 1) return;
  if (TableState* state = GetTableContext(*table))
    language::SelectTableFormByIndex(language::TableInputForm(*state), position, name);
}

// Loads a row for modification. Only a subtable list keeps a copy, and the previous copy is freed
// only once the new row has loaded.
bool sousrec::LoadRowRecord(SInt32 row, bool) {
  UseSecondFormForEntry();
  if (tableContext == nullptr || !tableContext->LoadRow(row, true, false)) return false;
  if (IsSubtableList()) {
    editedSubrecord = tableContext->GetCurrentRecord();
    DisposeRecordBuffer(savedSubrecord);
    savedSubrecord = editedSubrecord != nullptr ? CopyRecordBuffer(*editedSubrecord) : nullptr;
    // The copy was taken before the flag is cleared here, so both buffers need it cleared:
    // whichever one ends in the chain must count as an existing subrecord.
    if (editedSubrecord != nullptr) editedSubrecord->flags &= UInt8(~kRecordBufferNew);
    if (savedSubrecord != nullptr) savedSubrecord->flags &= UInt8(~kRecordBufferNew);
  }
  return true;
}

bool sousrec::LoadNewRecord() {
  UseSecondFormForEntry();
  if (tableContext == nullptr) return true;
  if (IsSubtableList()) {
    (void)tableContext->AddRow();
    editedSubrecord = tableContext->GetCurrentRecord();
    DisposeRecordBuffer(savedSubrecord);
    // With no copy kept, RestoreSubrecordCopy returns at once for a new subrecord.
    savedSubrecord = nullptr;
    return true;
  }
  const SInt16 shown = RowsTable(*this);
  if (GotoRecord(kNewCurrentRecord, shown) != noErr) return true;
  (void)FillAutomaticRelations(shown, kNewCurrentRecord);
  // The state is looked up after the relations are filled, and its record is then marked as new.
  if (TableState* state = GetTableState(shown))
    if (state->record != nullptr) state->record->flags |= kRecordBufferNew;
  return true;
}

void sousrec::DiscardSubrecordCopy() {
  DisposeRecordBuffer(savedSubrecord);
  savedSubrecord = nullptr;
  // Every subtable of the rows' table forgets its current subrecord: the
  // accepted edit may have replaced any of them.
  if (const SInt16 rows = RowsTable(*this); rows > 0) ResetSubtableStates(rows);
}

// Swaps the copy for the edited buffer in both chains of the parent record. The copy leaves
// savedSubrecord at the start, so each path below must either link it or free it.
void sousrec::RestoreSubrecordCopy(saisierec* input) {
  if (savedSubrecord == nullptr) return;
  RecordBuffer* copy = savedSubrecord;
  savedSubrecord = nullptr;
  RecordBuffer* edited = editedSubrecord;
  TableState* parentState = nullptr;
  SInt16 field = 0;
  VDBTableContext* rows = input != nullptr ? input->tableContext : nullptr;
  // The input context's table context is preferred; when it has no parent record, this list's own
  // is used.
  if (rows == nullptr || !rows->GetParent(&parentState, &field)) rows = tableContext;
  // Fields count from 1, so field 3 needs three entries and uses index 2. If the subtable's
  // current subrecord is no longer the edited one, the copy is freed and the chains stay
  // untouched.
  if (rows == nullptr || !rows->GetParent(&parentState, &field) || parentState == nullptr ||
      parentState->record == nullptr || field < 1 ||
      size_t(field) > parentState->record->subrecords.size() ||
      size_t(field) > parentState->subtables.size() ||
      parentState->subtables[size_t(field) - 1].current != edited || edited == nullptr) {
    DisposeRecordBuffer(copy);
    return;
  }
  SubrecordChain& chain = parentState->record->subrecords[size_t(field) - 1];
  // The full chain.
  if (chain.first == edited) {
    chain.first = copy;
  } else {
    // Looks for the predecessor: in a, b, c with b edited, a is linked to the copy, and the copy
    // then takes b's link to c.
    for (RecordBuffer* r = chain.first; r != nullptr; r = r->NextSubrecord())
      if (r->NextSubrecord() == edited) {
        r->SetNextSubrecord(copy);
        break;
      }
  }
  copy->SetNextSubrecord(edited->NextSubrecord());
  // The subselection.
  if (chain.selected == edited) {
    chain.selected = copy;
  } else {
    // The subselection has links of its own, so it needs its own walk; a subrecord outside it is
    // simply not found.
    for (RecordBuffer* r = chain.selected; r != nullptr; r = r->NextSelectedSubrecord())
      if (r->NextSelectedSubrecord() == edited) {
        r->SetNextSelectedSubrecord(copy);
        break;
      }
  }
  copy->SetNextSelectedSubrecord(edited->NextSelectedSubrecord());
  // The copy now holds these links, so the old buffer gives them up before it is freed.
  edited->SetNextSubrecord(nullptr);
  edited->SetNextSelectedSubrecord(nullptr);
  DisposeRecordBuffer(edited);
  // The old buffer is gone, so the list and the subtable state must both point to the copy. The
  // change count rises although the number of subrecords is the same.
  editedSubrecord = copy;
  SubtableState& state = parentState->subtables[size_t(field) - 1];
  state.current = copy;
  ++state.changes;
}

// Checks the source, the user's rights and the form before it builds anything. The caller owns the
// list returned.
sousrec* NewSubformListContext(VFormContext* parent, Handle record) {
  if (parent == nullptr || record == nullptr ||
      FormObjectRecord::kind::Get(record) != kSubformObject)
    return nullptr;
  const SInt16 source = SubformObjectRecord::source::Get(record);
  if (source == 0) return nullptr;
  TableStructure* rows = nullptr;
  if (source > 0) {
    rows = SubtableShownBy(parent->table, record);
    const saisierec* input = parent->GetEnclosingInputContext();
    if (rows == nullptr || (input != nullptr && input->queryMode != 0)) return nullptr;
  } else {
    const SInt16 shown = SInt16(-source);
    // Drawing a row makes its record the table's current one, which would disturb an entry under
    // way in that table.
    if (IsTableInEntry(shown) || !CurrentUserBelongsToGroup(language::TableLoadGroup(shown)))
      return nullptr;
    rows = OpenTableStructures().Structure(shown);
    if (rows == nullptr) return nullptr;
  }
  language::TableFormRef ref;
  if (!FindSubformForm(*rows, record, &ref)) return nullptr;
  // A form without an entry in the list keeps group 0 and is open to everybody.
  SInt16 group = 0;
  (void)FormPosition(*rows, ref.formId, &group);
  if (!CurrentUserBelongsToGroup(group)) return nullptr;
  auto* list = new sousrec(parent, record, rows);
  if (!list->LoadForm(&ref, true) || !list->HasForm()) {
    delete list;
    return nullptr;
  }
  return list;
}

VDrawListFormIterator_Subform::VDrawListFormIterator_Subform(sousrec* givenList, SInt32 givenFirst,
                                                             SInt32 givenCount, bool raise)
    : VDrawListFormIterator(givenList, givenFirst, givenCount, raise), list(givenList) {}

// Makes the row current for drawing. A subtable row only moves the current subrecord; a table row
// replaces the table's current record.
void VDrawListFormIterator_Subform::LoadRow(SInt32 row) {
  VDBTableContext* rows = list->tableContext;
  if (rows == nullptr) return;
  const SInt16 table = rows->GetTableNumber();
  const bool subtable = list->IsSubtableList();
  if (subtable) {
    (void)rows->LoadRow(row, false, false);
  } else {
    TableState* state = GetTableState(table);
    if (state == nullptr) return;
    // Rows count from 0: with three selected records, row 2 is the last and row 3 gives -1, which
    // never reaches GotoRecord.
    const SInt32 record = row < state->selectionCount ? GetSelectedRecordNumber(row, table) : -1;
    // Rows are read without their locks.
    const UInt8 savedReadOnly = state->readOnlyTable;
    state->readOnlyTable = 1;
    const bool loaded =
        record >= 0 && GotoRecord(record, table) == noErr && state->record != nullptr;
    // The flag is put back whether or not the record loaded, through a fresh lookup because
    // GotoRecord has run in between.
    if (TableState* after = GetTableState(table)) after->readOnlyTable = savedReadOnly;
    if (!loaded) {
      UnloadCurrentRecord(table);
      (void)GotoRecord(kKeptCurrentRecord, table);
    }
  }
  RecordBuffer* current = rows->GetCurrentRecord();
  if (current == nullptr) return;
  ClearFieldChangeBits(*rows->GetTable(), *current);
  ClearModifiedMarks(nullptr, nullptr, list->GetEnclosingInputContext());
  if (!subtable)
    if (TableState* state = GetTableState(table))
      if (row < state->selectionCount) state->position = row;
}

// Subrecords belong to the parent record and stay in memory. A table's record is unloaded, which
// leaves the table as a failed LoadRow does.
void VDrawListFormIterator_Subform::UnloadRow(SInt32) {
  if (list->IsSubtableList() || list->tableContext == nullptr) return;
  const SInt16 table = list->tableContext->GetTableNumber();
  UnloadCurrentRecord(table);
  (void)GotoRecord(kKeptCurrentRecord, table);
}

// The trigger runs before the form method, and its result does not stop the method. The focus is
// remembered before both, and the record position is checked after both.
void VDrawListFormIterator_Subform::RaiseRowEvent() {
  saisierec* input = list->GetEnclosingInputContext();
  if (input != nullptr) RememberEventStartFocus(input);
  (void)list->RunTableTrigger(kSubformRowEvent, -1, nullptr);
  // Passed by address, so the mask test can change which event the form method receives.
  UInt8 toRun = UInt8(kSubformRowEvent);
  if (list->form != nullptr && TestObjectEventMask(list->form, kSubformRowEvent, &toRun))
    (void)list->RunFormMethod(toRun, -1, nullptr);
  if (input != nullptr) CheckRecordPosition(input, false);
}

}  // namespace forms
