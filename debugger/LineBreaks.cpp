/*
 * Decides what a line's mark does and forwards the rest to one shared set of hooks, each tested
 * before its call so that any of them may be empty.
 */
#include "debugger/LineBreaks.h"

#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace debugger {
namespace {

LineBreakHooks gLineBreakHooks;

}  // namespace

LineBreakHooks& CurrentLineBreakHooks() { return gLineBreakHooks; }

bool CheckLineBreak(language::MethodRunState* run, SInt16 word) {
  const LineBreakHooks& hooks = gLineBreakHooks;
  // Catches run before the mark is examined, so a line with mark 0 is tested too.
  if (hooks.checkCatches) hooks.checkCatches(run);
  if (word == kStepOutMark) {
    // The mark is dropped even when there is no current process to receive the trace flag.
    if (shell::taskuser* process = shell::CurrentProcessRecord()) process->tracePending = 1;
    return false;
  }
  if (word > 0) return hooks.checkBreak ? hooks.checkBreak(run, word) : false;
  return true;
}

void StopInDebugger(SInt16 line, bool linked, language::MethodRunState* run) {
  if (linked) return;
  if (gLineBreakHooks.stopAtLine) gLineBreakHooks.stopAtLine(line, run);
}

SInt16 FindMethodEndBreak(language::MethodRunState* run, SInt16 line) {
  return gLineBreakHooks.findBreakAt ? gLineBreakHooks.findBreakAt(run, line) : 0;
}

void ReleaseMethodEndBreak(SInt16 id) {
  if (id != 0 && gLineBreakHooks.removeTemporaryBreak) gLineBreakHooks.removeTemporaryBreak(id);
}

void DismissDebugWindow() {
  if (gLineBreakHooks.dismissDebugWindow) gLineBreakHooks.dismissDebugWindow();
}

}  // namespace debugger
