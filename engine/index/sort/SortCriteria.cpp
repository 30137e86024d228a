/*
 * Builds and empties the list of sort levels in a table's state, which SortSelection later copies
 * and sorts by. A level is checked before it is appended, so a refused one leaves the list
 * unchanged. A formula handle passes to the list on success and is disposed on refusal, so the
 * caller must not use it after a failed call.
 */
#include "engine/index/sort/SortCriteria.h"

#include "engine/data/records/TableState.h"
#include "engine/index/sort/SortSelection.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Memory.h"

namespace {

// Field types no sort compares.
bool IsUnsortableType(UInt8 type) {
  return type == kFieldText || type == kFieldPicture || type == kFieldSubtable ||
         type == kFieldBlob;
}

}  // namespace

void ClearSortCriteria(SInt16 table) {
  TableState* state = GetTableState(table);
  if (state == nullptr) return;
  for (SortLevel& level : state->sortLevels) {
    // A level may point at a formula it does not own; that one is left to its owner.
    if (level.ownsFormula && level.formula != nullptr)
      DisposeHandle(static_cast<Handle>(const_cast<void*>(level.formula)));
  }
  state->sortLevels.clear();
  state->sortLevelsKept = 0;
}

bool AddSortCriterion(SInt16 table, bool isField, bool ascending, SInt16 field, SInt16 relatedTable,
                      Handle formula) {
  TableState* state = GetTableState(table);
  // A missing state counts as full, so both branches return before state is dereferenced.
  const bool full = state == nullptr || state->sortLevels.size() >= size_t(kMaxSortLevels);
  SortLevel level;
  level.descending = ascending ? 0 : 1;
  if (!isField) {
    if (full || formula == nullptr) {
      if (formula != nullptr) DisposeHandle(formula);
      return false;
    }
    level.formula = formula;
    level.ownsFormula = 1;
    state->sortLevels.push_back(level);
    return true;
  }
  if (full) return false;
  const SInt16 fieldTable = relatedTable != 0 ? relatedTable : table;
  const TableStructure* structure = OpenTableStructures().Structure(fieldTable);
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) return false;
  if (IsUnsortableType(structure->Field(field).Type())) return false;
  // Zero stands for the sorted table itself.
  level.table = relatedTable == table ? 0 : relatedTable;
  level.field = field;
  state->sortLevels.push_back(level);
  return true;
}
