/*
 * Finds the record buffer that currently stands for a table or subtable structure, and answers
 * window order questions for the running process. A subtable is resolved by searching the
 * structures downward for its owner, then resolving the owner the same way until a numbered table
 * ends the recursion; the subrecords are picked on the way back. The window tests walk front to
 * back through the installed hooks and stop at the first window that decides the answer.
 */
#include "language/core/RuntimeLookups.h"

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"

namespace language {

namespace {

// Searches the subtables of `structure`, which sits `depth` levels below a
// table (0: the table itself). Structures deeper than the loader accepts
// are not searched: the depth is what ends the walk over damaged links.
TableStructure* FindOwnerBelow(const TableStructure& structure, const TableStructure* sub,
                               SInt16* field, SInt32 depth) {
  // `depth` is that of `structure`, so its children sit at depth + 1. At kMaxSubtableDepth - 1 the
  // children are still compared, but the call made for each of them returns here.
  if (depth + 1 > kMaxSubtableDepth) return nullptr;
  for (SInt16 n = structure.FieldCount(); n >= 1; --n) {
    if (!structure.Field(n).IsSubtable()) continue;
    TableStructure* child = structure.Subtable(n);
    if (child == nullptr) continue;
    // Structures are matched by address, so two subtables with equal fields stay distinct.
    if (child == sub) {
      *field = n;
      return const_cast<TableStructure*>(&structure);
    }
    if (TableStructure* owner = FindOwnerBelow(*child, sub, field, depth + 1)) return owner;
  }
  return nullptr;
}

}  // namespace

RuntimeLookupHooks& GetRuntimeLookupHooks() {
  static RuntimeLookupHooks hooks;
  return hooks;
}

TableStructure* FindSubtableOwner(const TableStructure* sub, SInt16* field,
                                  const TableStructure* start) {
  *field = 0;
  // *field is already 0 here and FindOwnerBelow writes it only on a match, so a nil answer leaves
  // it 0.
  if (sub == nullptr) return nullptr;
  if (start != nullptr) return FindOwnerBelow(*start, sub, field, 0);
  TableStructureList& tables = OpenTableStructures();
  for (SInt16 t = 1; t <= tables.Count(); ++t) {
    const TableStructure* table = tables.Structure(t);
    if (table == nullptr) continue;
    if (TableStructure* owner = FindOwnerBelow(*table, sub, field, 0)) return owner;
  }
  return nullptr;
}

RecordBuffer* CurrentSubrecordOf(RecordBuffer* record, const TableStructure& structure,
                                 SInt16 field) {
  // The range test must come before Field(field), since field numbers start at 1.
  if (record == nullptr || field < 1 || field > structure.FieldCount() ||
      !structure.Field(field).IsSubtable())
    return nullptr;
  // Only a table's current record has its current subrecords remembered.
  const SInt16 table = structure.TableNumber();
  if (table != 0) {
    const TableState* state = GetTableState(table);
    // Another buffer of the same table fails this comparison and gets the first subrecord of its
    // own chain.
    if (state != nullptr && state->record == record) return CurrentSubrecord(table, field);
  }
  RecordBuffer* first = nullptr;
  if (GetSubrecordList(*record, field, &first) != noErr) return nullptr;
  return first;
}

RecordBuffer* GetCurrentRecordBufferOf(const TableStructure* structure) {
  if (structure == nullptr || OpenTableStructures().Count() == 0) return nullptr;
  const SInt16 table = structure->TableNumber();
  if (table != 0) {
    const TableState* state = GetTableState(table);
    // The state can still hold a buffer while `loaded` is 0, so both are tested.
    return state != nullptr && state->loaded ? state->record : nullptr;
  }
  SInt16 field = 0;
  // For a subtable B inside subtable A of table T, the owner is A, whose own owner is T. T's
  // record gives A's subrecord, which gives B's; a nil at one level passes through to the answer.
  TableStructure* owner = FindSubtableOwner(structure, &field, nullptr);
  if (owner == nullptr) return nullptr;
  // The owner is found at most kMaxSubtableDepth levels down, so this climbs
  // at most that many levels.
  return CurrentSubrecordOf(GetCurrentRecordBufferOf(owner), *owner, field);
}

namespace {

// Whether the window is registered for the running process. Outside any
// process (number 0) no window is.
bool IsRunningProcessWindow(const RuntimeLookupHooks& hooks, OpaqueWindowPtr* window) {
  // windowOwner answers 0 for an unregistered window, so without the test for 0 such windows would
  // match when no process runs.
  const SInt16 running = shell::GetCurrentProcessNumber();
  return running != 0 && hooks.windowOwner(window) == running;
}

}  // namespace

bool IsFrontProcessWindow(OpaqueWindowPtr* window) {
  const RuntimeLookupHooks& hooks = GetRuntimeLookupHooks();
  if (!hooks.firstWindow || !hooks.nextWindow || !hooks.windowOwner) return false;
  for (OpaqueWindowPtr* w = hooks.firstWindow(); w != nullptr; w = hooks.nextWindow(w)) {
    // Compared before ownership, so the process's own frontmost window answers true, as does a
    // foreign window in front of it.
    if (w == window) return true;
    if (IsRunningProcessWindow(hooks, w)) return false;
  }
  return false;
}

bool IsCurrentFormWindowBehind() {
  const RuntimeLookupHooks& hooks = GetRuntimeLookupHooks();
  const shell::taskuser* process = shell::CurrentProcessRecord();
  // Tested before the hooks, so a form dialog answers false even when no window list is installed.
  if (process != nullptr && process->inFormDialog != 0) return false;
  if (!hooks.firstWindow || !hooks.nextWindow || !hooks.windowOwner) return true;
  OpaqueWindowPtr* current = hooks.currentFormWindow ? hooks.currentFormWindow() : nullptr;
  OpaqueWindowPtr* standard = hooks.defaultFormWindow ? hooks.defaultFormWindow() : nullptr;
  for (OpaqueWindowPtr* w = hooks.firstWindow(); w != nullptr; w = hooks.nextWindow(w)) {
    // This must precede the ownership test: the current form window may be registered for the
    // process too and would then answer true.
    if (current != nullptr && w == current) return false;
    if ((standard != nullptr && w == standard) || IsRunningProcessWindow(hooks, w)) return true;
  }
  return true;
}

}  // namespace language
