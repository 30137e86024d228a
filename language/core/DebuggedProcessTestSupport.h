// A process of the main fiber as the server starts one: the shell's slots
// make its variable tables and its call chain (the process debugger is
// installed for it). Null when the process could not be started.
#pragma once

#include "debugger/ProcessDebugger.h"
#include "language/core/VariableAccess.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellServices.h"

inline shell::taskuser* StartDebuggedProcessForTests() {
  auto& s = shell::CurrentShellServices();
  s.startProcessDebugger = debugger::InitProcessDebugger;
  s.releaseProcessDebugger = debugger::ReleaseProcessDebugger;
  s.newVariableTable = NewProcessVariableTable;
  s.releaseVariableTable = ReleaseProcessVariableTable;
  const SInt16 slot = shell::StartProcess(nullptr, 1, 0, reinterpret_cast<const UInt8*>("\x01p"), 0,
                                          shell::kDefaultProcessKind, true);
  return slot > 0 ? shell::GetContextAt(slot) : nullptr;
}
