// Running code in another process's place: the watch list, the web server's
// template tags and the client requests that read or write another process's
// variables make that process's context and variables the current ones for
// a scope, then put the running process's back.
#pragma once

#include <optional>

#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}

namespace debugger {

// The one place that swaps the process variable table the running code sees:
// while the object lives, the target's table stands in for the running
// process's (in its context and in the process globals), and both are put
// back however the work ends. Processes are cooperative, so nothing else runs
// meanwhile: the scope must not yield. The running process lent to itself,
// outside any switch, changes nothing: the table its code sees stays, also
// when it is not its context's (a form dialog's own variables while the
// dialog runs).
class ProcessVariableSwap {
 public:
  explicit ProcessVariableSwap(shell::taskuser* target);
  ~ProcessVariableSwap();
  ProcessVariableSwap(const ProcessVariableSwap&) = delete;
  ProcessVariableSwap& operator=(const ProcessVariableSwap&) = delete;

 private:
  shell::taskuser* self_;
  void* savedContext_;
  void* savedGlobal_;
  bool swapped_ = false;
};

// Makes the process of a number (its context slot) the current one for the
// scope: its context, table contexts, process variables and the interpreter's
// local table and method frame. A process that has ended, or has no variable
// table, leaves the switcher inactive and changes nothing; the running
// process itself makes it active with nothing switched. While any switch is
// in force the slice never yields (Scheduler().noSliceYield), since another
// process running now would find the globals pointing at the wrong process.
// Switches nest; each undoes exactly what it did.
class ATaskSwitcher {
 public:
  explicit ATaskSwitcher(SInt16 processNumber);
  ~ATaskSwitcher();
  ATaskSwitcher(const ATaskSwitcher&) = delete;
  ATaskSwitcher& operator=(const ATaskSwitcher&) = delete;

  bool IsActive() const { return active_; }
  // True when another process's globals were put in place.
  bool Switched() const { return switched_; }

 private:
  bool active_ = false;
  bool switched_ = false;
  void* savedContext_ = nullptr;
  void* savedTableContexts_ = nullptr;
  void* savedLocals_ = nullptr;
  void* savedFrame_ = nullptr;
  UInt8 savedNoSliceYield_ = 0;
  std::optional<ProcessVariableSwap> variables_;
};

// Switches in force now (0 outside any).
int TaskSwitchNesting();

}  // namespace debugger
