#include "app/DebuggerServices.h"

#include "app/DatabaseMethodServices.h"
#include "app/OpeningSteps.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/breaks/BreakManager.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "shell/ApplicationSteps.h"

namespace app {
namespace {

const void* TableReference(SInt16 table) {
  TableStructureList& tables = OpenTableStructures();
  return table >= 1 && table <= tables.Count() ? tables.Structure(table) : nullptr;
}

SInt16 TableMethodCodeId(const void* tableRef) {
  return static_cast<const TableStructure*>(tableRef)->TriggerMethodId();
}

// The database method table's entries are 0-based; the descriptors count
// from 1.
SInt16 DatabaseMethodCodeId(SInt16 index) {
  const SInt16 id = DatabaseMethodId(SInt16(index - 1));
  return id > 0 ? id : SInt16(0);
}

}  // namespace

void StartBreakManager() {
  debugger::CreateBreakManager();
  debugger::InstallBreakManager();
}

void InstallDebuggerServices() {
  debugger::DebuggerHooks& hooks = debugger::CurrentDebuggerHooks();
  hooks.tableReference = TableReference;
  hooks.tableMethodCodeId = TableMethodCodeId;
  hooks.databaseMethodCodeId = DatabaseMethodCodeId;
  SetOpeningStep(OpeningStep::kLoadBreakAndCatchLists, [] {
    debugger::LoadBreakAndCatchLists();
    return OSErr(noErr);
  });
  shell::SetQuitStep(shell::QuitStep::kCloseDebugger,
                     [](bool) { debugger::ClearBreakAndCatchLists(); });
}

void RemoveDebuggerServices() {
  debugger::DebuggerHooks& hooks = debugger::CurrentDebuggerHooks();
  hooks.tableReference = nullptr;
  hooks.tableMethodCodeId = nullptr;
  hooks.databaseMethodCodeId = nullptr;
  SetOpeningStep(OpeningStep::kLoadBreakAndCatchLists, nullptr);
  shell::SetQuitStep(shell::QuitStep::kCloseDebugger, nullptr);
  debugger::RemoveBreakManager();
}

}  // namespace app
