/*
 * Fills the shell's service slots, the debugger's hooks and the variable access hook with
 * functions of the language core and the debugger. Where a hook's signature differs from the
 * function behind it, a small adapter converts the types, or turns a structure into a table number
 * or a number into a Pascal name. Installing only stores pointers and registers steps; the
 * interprocess table, the code module's host block and the call chain owner are made when the
 * shell runs those steps. Removal empties the same slots, so the two functions must change
 * together.
 */
#include "app/LanguageServices.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/CodeModuleServices.h"
#include "app/DebuggerServices.h"
#include "app/ViewKitServices.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "debugger/TipsManager.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/SortOrder.h"
#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "language/core/StructureLookups.h"
#include "language/core/TokensToText.h"
#include "language/core/VariableAccess.h"
#include "language/module/CompiledCodeHost.h"
#include "shell/ApplicationSteps.h"
#include "shell/ShellServices.h"

namespace app {
namespace {

SInt16 CompareProcessNames(ConstStr255Param a, ConstStr255Param b) {
  return SInt16(CompareVariableNames(a, b));
}

// A run's call number is the stamp its level took on the call chain.
VQ7Variables* FindRunLocals(SInt32 callNumber) {
  return static_cast<VQ7Variables*>(debugger::FindLocalsByStamp(UInt32(callNumber)));
}

void* CurrentLocalTable() { return LocalVariableTable(); }

// The call chain's descriptors name tables by their structure.
SInt16 TableOfReference(const void* tableRef) {
  // The lookup also reports a depth, which the hook has no way to return, so it is dropped.
  SInt16 depth = 0;
  return language::GetTableOfStructure(static_cast<const TableStructure*>(tableRef), &depth);
}

void BracketedTableName(SInt16 table, StringPtr name) {
  // The length byte is cleared first, so a table number outside 1 to Count() leaves an empty name
  // instead of the buffer's old contents.
  name[0] = 0;
  TableStructureList& tables = OpenTableStructures();
  if (table < 1 || table > tables.Count()) return;
  std::string text;
  language::AppendFieldPathText(&text, tables.Structure(table), table, 0, nullptr, 0, false);
  // A Pascal length byte holds at most 255, so longer text is cut there and the caller's buffer
  // needs 256 bytes. The text [Tasks] gives length 7.
  name[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(name + 1, text.data(), name[0]);
}

bool FormNameById(SInt16 table, SInt16 formId, StringPtr name) {
  TableStructureList& tables = OpenTableStructures();
  const UInt8* entry = nullptr;
  // The range test short-circuits, so Structure() is not asked for a table that is not open. On
  // false the buffer keeps its old contents, unlike in BracketedTableName.
  if (table < 1 || table > tables.Count() ||
      language::FindFormById(tables.Structure(table), formId, &entry) < 1)
    return false;
  // At most 31 characters are copied, so a 32-byte buffer is enough.
  name[0] = std::min<UInt8>(entry[0], 31);
  std::memcpy(name + 1, entry + 1, name[0]);
  return true;
}

}  // namespace

void InstallLanguageServices() {
  shell::ShellServices& s = shell::CurrentShellServices();
  s.newVariableTable = NewProcessVariableTable;
  s.releaseVariableTable = ReleaseProcessVariableTable;
  s.setCurrentMethodFrame = language::SetCurrentMethodFrame;
  s.saveInterpreterState = language::SaveInterpreterState;
  s.restoreInterpreterState = language::RestoreInterpreterState;
  s.startProcessDebugger = debugger::InitProcessDebugger;
  s.releaseProcessDebugger = debugger::ReleaseProcessDebugger;
  s.compareNames = CompareProcessNames;

  debugger::CurrentDebuggerHooks().codeRunnerInstalled = CodeRunnerActive;
  debugger::CurrentDebuggerHooks().currentLocalTable = CurrentLocalTable;
  debugger::CurrentDebuggerHooks().projectMethod = language::ProjectMethodAt;
  debugger::CurrentDebuggerHooks().tableOfReference = TableOfReference;
  debugger::CurrentDebuggerHooks().bracketedTableName = BracketedTableName;
  debugger::CurrentDebuggerHooks().formNameById = FormNameById;
  VariableAccessHooks().findRunLocals = FindRunLocals;

  shell::SetStartupStep(shell::StartupStep::kCreateInterprocessVariables,
                        CreateInterprocessVariables);
  shell::SetQuitStep(shell::QuitStep::kReleaseInterprocessVariables,
                     [](bool) { ReleaseInterprocessVariables(); });

  // The native code module's host block starts ahead of the call chains in
  // this same step.
  shell::SetStartupStep(shell::StartupStep::kStartRemainingSubsystems, [] {
    InitCodeModuleHostBlock();
    debugger::InitCallChainOwner();
    StartBreakManager();
    StartDebuggerViews();
    debugger::CreateModuleTips();
  });
}

void RemoveLanguageServices() {
  shell::ShellServices& s = shell::CurrentShellServices();
  s.newVariableTable = nullptr;
  s.releaseVariableTable = nullptr;
  s.setCurrentMethodFrame = nullptr;
  s.saveInterpreterState = nullptr;
  s.restoreInterpreterState = nullptr;
  s.startProcessDebugger = nullptr;
  s.releaseProcessDebugger = nullptr;
  s.compareNames = nullptr;
  // Assigning a fresh struct resets the whole set of debugger hooks, not just the six filled
  // above.
  debugger::CurrentDebuggerHooks() = debugger::DebuggerHooks{};
  VariableAccessHooks().findRunLocals = nullptr;
  shell::SetStartupStep(shell::StartupStep::kCreateInterprocessVariables, nullptr);
  shell::SetStartupStep(shell::StartupStep::kStartRemainingSubsystems, nullptr);
  // The host block that step laid out.
  language::module::ResetCompiledHost();
  shell::SetQuitStep(shell::QuitStep::kReleaseInterprocessVariables, nullptr);
}

}  // namespace app
