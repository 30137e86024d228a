/*
 * Fills the slots of a table-context block, either one on first request or a run of them up to the
 * data file's table count. Both ways leave a filled slot alone, so its state keeps its address and
 * contents. The release hooks and the stamp counter sit outside the blocks, shared by all of them.
 */
#include "engine/data/records/TableState.h"

#include <algorithm>

#include "engine/data/TableGlobals.h"
#include "engine/structure/TableStructure.h"
#include "platform/ProcessGlobals.h"

namespace {

// The first stamp is 1; after 65535 comes 0, so stamps repeat.
UInt16 gStampCounter = 0;

std::vector<TableStateReleaseHook>& ReleaseHooks() {
  // Built on the first call, so hooks can be registered even during static initialisation.
  static std::vector<TableStateReleaseHook> hooks;
  return hooks;
}

TableState* NewState(SInt16 table) {
  auto* state = new TableState;
  state->table = table;
  return state;
}

}  // namespace

TableState* MakeTableState(SInt16 table) {
  if (table < 1 || table > kMaxTableContexts) return nullptr;
  TableState*& slot = CurrentTableContexts().tables[size_t(table - 1)];
  if (!slot) slot = NewState(table);
  return slot;
}

TableState* GetTableContext(const TableStructure& structure) {
  return GetTableState(structure.TableNumber());
}

EngineProcessGlobals& GetEngineProcessGlobals() { return CurrentTableContexts().engine; }

void* MakeTableContexts(void* block, SInt16 firstTable) {
  auto* b = block ? static_cast<TableContextBlock*>(block) : new TableContextBlock;
  SInt32 count = DataTableCount();
  if (count > kMaxTableContexts) count = kMaxTableContexts;
  // With firstTable 3 and a count of 5, tables 4 and 5 get states.
  for (SInt32 table = firstTable + 1; table <= count; ++table) {
    TableState*& slot = b->tables[size_t(table - 1)];
    if (!slot) slot = NewState(SInt16(table));
  }
  return b;
}

void RunTableStateReleaseHooks(TableState& state) {
  // A hook must not add or remove hooks: that can invalidate this loop's iterators.
  for (TableStateReleaseHook hook : ReleaseHooks()) hook(state);
}

void AddTableStateReleaseHook(TableStateReleaseHook hook) {
  auto& hooks = ReleaseHooks();
  if (hook && std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void RemoveTableStateReleaseHook(TableStateReleaseHook hook) {
  auto& hooks = ReleaseHooks();
  hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
}

UInt16 NextRecordStamp() { return ++gStampCounter; }
