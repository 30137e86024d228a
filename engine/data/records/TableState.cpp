#include "engine/data/records/TableState.h"

#include <algorithm>

#include "engine/data/TableGlobals.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/structure/TableStructure.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"

namespace {

TableContextBlock& ProgramBlock() {
  static TableContextBlock block;
  return block;
}

UInt16 gStampCounter = 0;

std::vector<TableStateReleaseHook>& ReleaseHooks() {
  static std::vector<TableStateReleaseHook> hooks;
  return hooks;
}

TableState* NewState(SInt16 table) {
  auto* state = new TableState;
  state->table = table;
  return state;
}

}  // namespace

TableContextBlock& CurrentTableContexts() {
  void* block = platform::gProcessGlobals.tableContexts;
  return block ? *static_cast<TableContextBlock*>(block) : ProgramBlock();
}

TableState* GetTableState(SInt16 table) {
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
  for (SInt32 table = firstTable + 1; table <= count; ++table) {
    TableState*& slot = b->tables[size_t(table - 1)];
    if (!slot) slot = NewState(SInt16(table));
  }
  return b;
}

void FreeTableContexts(void* block) {
  if (!block) return;
  auto* b = static_cast<TableContextBlock*>(block);
  // The record layer reads the running block; point it at the one being freed.
  void* running = platform::gProcessGlobals.tableContexts;
  platform::gProcessGlobals.tableContexts = b;
  for (TableState*& state : b->tables) {
    if (!state) continue;
    for (TableStateReleaseHook hook : ReleaseHooks()) hook(*state);
    ReleaseTableStateRecords(*state);
    // What the language's query and sort commands left with the process:
    // criteria lines not run and the formulas its sort levels own.
    if (state->criteriaLines != nullptr) DisposeHandle(state->criteriaLines);
    if (state->criteriaExtras != nullptr) DisposeHandle(state->criteriaExtras);
    for (const SortLevel& level : state->sortLevels)
      if (level.ownsFormula && level.formula != nullptr)
        DisposeHandle(static_cast<Handle>(const_cast<void*>(level.formula)));
    delete state;
    state = nullptr;
  }
  platform::gProcessGlobals.tableContexts = running == block ? nullptr : running;
  DisposeHandle(b->engine.imageCursor.handle);
  delete b;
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
