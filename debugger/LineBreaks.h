// The debugger's checks and stops around the lines of an interpreted method:
// the line interpreter asks them before every line and at the end of the
// method. The rules that do not depend on the break manager or the debugger
// window are kept here; the rest is asked of LineBreakHooks, which the break
// manager and the debugger window fill once they exist. With the hooks
// empty, no breakpoint exists (a positive mark in a line is stale and is
// cleared by its first run) and a stop shows nothing and returns at once:
// a server without a debugger window goes on with the method.
//
// The run state is the interpreter's (language/core/LineInterpreter.h),
// opaque here: the language core uses the debugger, never the reverse.
#pragma once

#include "platform/MacTypes.h"

namespace language {
struct MethodRunState;
}

namespace debugger {

// The line mark of a step-out stop placed by the debugger window.
inline constexpr SInt16 kStepOutMark = -3;

// The debugger's break manager and window as the line interpreter's marks reach them:
// debugger/breaks/BreakManager.cpp installs the breaks and catches, debugger/ui/ADebugWindow.cpp
// stopAtLine and dismissDebugWindow. Empty: no catch, no break, and nothing stops.
struct LineBreakHooks {
  // The catches of the break manager, tested before every line; a catch
  // that fires requests a trace on the running chain.
  void (*checkCatches)(language::MethodRunState* run) = nullptr;
  // The breakpoint `id` of the line: false only when no breakpoint has the
  // id (the line's mark is then cleared). Empty: false.
  bool (*checkBreak)(language::MethodRunState* run, SInt16 id) = nullptr;
  // The id of a breakpoint set on `line` of the run's method; 0 when none.
  SInt16 (*findBreakAt)(language::MethodRunState* run, SInt16 line) = nullptr;
  // Removes the breakpoint when it is a temporary one.
  void (*removeTemporaryBreak)(SInt16 id) = nullptr;
  // Shows the process's debugger window on the run's line and waits, in the
  // window's modal loop, until the user goes on; may change the run's
  // current line and set the process's debugger abort request.
  void (*stopAtLine)(SInt16 line, language::MethodRunState* run) = nullptr;
  // Hides the running process's debugger window.
  void (*dismissDebugWindow)() = nullptr;
};
LineBreakHooks& CurrentLineBreakHooks();

// Whether the line keeps its mark `word`: the catches first; then 0 keeps
// it, -3 (a step-out stop) sets the process's trace flag and drops it, a
// positive word is the breakpoint's answer, any other negative word keeps
// it.
bool CheckLineBreak(language::MethodRunState* run, SInt16 word);
// Stops the process before `line`; linked code never stops (nothing
// happens when `linked` is set).
void StopInDebugger(SInt16 line, bool linked, language::MethodRunState* run);
// The breakpoint registered for `line` of the run's method (the interpreter
// asks for the position after the last line); 0 when none.
SInt16 FindMethodEndBreak(language::MethodRunState* run, SInt16 line);
// After the run: a temporary breakpoint `id` goes. Nothing for 0.
void ReleaseMethodEndBreak(SInt16 id);
// Hides the running process's debugger window before something else is
// shown.
void DismissDebugWindow();

}  // namespace debugger
