/*
 * Two scope guards save the globals that describe the current process, install another's and
 * restore them on destruction. ATaskSwitcher moves the context and interpreter globals itself and
 * leaves the variable table to a ProcessVariableSwap it holds. Both rely on one nesting count,
 * which tells the swap whether the current context may belong to a switched-to process. Scopes
 * must end in reverse order, since each puts back the values it found.
 */
#include "debugger/ATaskSwitcher.h"

#include "platform/ProcessGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"

namespace debugger {
namespace {

int& SwitchNesting() {
  static int nesting = 0;
  return nesting;
}

}  // namespace

int TaskSwitchNesting() { return SwitchNesting(); }

ProcessVariableSwap::ProcessVariableSwap(shell::taskuser* target)
    : self_(shell::CurrentProcessRecord()),
      savedContext_(self_ != nullptr ? self_->variables : nullptr),
      savedGlobal_(platform::gProcessGlobals.processVariables) {
  // Lent to itself outside any switch: nothing to swap. (Inside a switch
  // the current context is the switched-to process, whose table is put in.)
  if (target == nullptr || (target == self_ && SwitchNesting() == 0)) return;
  swapped_ = true;
  if (self_ != nullptr) self_->variables = target->variables;
  platform::gProcessGlobals.processVariables = target->variables;
}

ProcessVariableSwap::~ProcessVariableSwap() {
  if (!swapped_) return;
  if (self_ != nullptr) self_->variables = savedContext_;
  platform::gProcessGlobals.processVariables = savedGlobal_;
}

ATaskSwitcher::ATaskSwitcher(SInt16 processNumber) {
  shell::taskuser* target = shell::GetContextAt(processNumber);
  if (target == nullptr || target->variables == nullptr) return;
  active_ = true;
  // Active but not switched, so the destructor has nothing to undo.
  if (target == shell::CurrentProcessRecord()) return;

  platform::ProcessGlobals& g = platform::gProcessGlobals;
  savedContext_ = g.processContext;
  savedTableContexts_ = g.tableContexts;
  savedLocals_ = g.variableTable;
  savedFrame_ = g.currentMethodFrame;
  // The target is parked: its interpreter globals are the ones its entry
  // saved when it last yielded.
  const shell::ProcessEntry* entry = shell::GetProcessEntry(target->processNumber);
  g.processContext = target;
  g.tableContexts = target->tableContexts;
  g.variableTable = entry != nullptr ? entry->savedGlobals.variableTable : nullptr;
  g.currentMethodFrame = entry != nullptr ? entry->savedGlobals.currentMethodFrame : nullptr;
  // Must come before the swap is built: the target is now the current record, and with a count of
  // 0 the swap would take it for a process lent to itself and leave the old table in the globals.
  ++SwitchNesting();
  variables_.emplace(target);

  savedNoSliceYield_ = shell::Scheduler().noSliceYield;
  // The old value is saved because an inner switch finds 1 here and must leave 1 behind.
  shell::Scheduler().noSliceYield = 1;
  switched_ = true;
}

ATaskSwitcher::~ATaskSwitcher() {
  if (!switched_) return;
  // Reset by hand to undo the swap first; as a member it would otherwise be destroyed only after
  // this body.
  variables_.reset();
  platform::ProcessGlobals& g = platform::gProcessGlobals;
  g.currentMethodFrame = savedFrame_;
  g.variableTable = savedLocals_;
  g.tableContexts = savedTableContexts_;
  g.processContext = savedContext_;
  shell::Scheduler().noSliceYield = savedNoSliceYield_;
  --SwitchNesting();
}

}  // namespace debugger
