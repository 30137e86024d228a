// The process rules of the runtime explorer, read from the process table.
#include "debugger/ui/explorer/ProcessCommands.h"

#include "debugger/breaks/BreakManager.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VResourceFile.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"

namespace explorer {
namespace {

// Decides what the explorer may show and do for a process, reading the shell's process table
// afresh on each call. IsProcessCommandEnabled gathers facts from the table and leaves the verdict
// to ProcessCommandAllowed, which reads nothing but its arguments and so can be tested without a
// table. The label function and the listing query the table directly. The one state kept here is
// this set of hooks, which callers change through the reference they are given.
RuntimeExplorerHooks gHooks;

void LoadText(VString& out, SInt16 list, SInt16 item) {
  out.Clear();
  if (VResourceFile* app = Framework().resFile) out.LoadIndString(app, list, item, nullptr);
}

bool ProcessEnded(SInt16 n) {
  const shell::taskuser* context = shell::GetProcessContext(n);
  return shell::GetProcessState(n) == shell::kProcessEnded || (context && context->ended);
}

SInt16 WebListener() { return shell::Scheduler().webListener.process; }
SInt16 ClientListener() {
  return gHooks.clientListenerProcess ? gHooks.clientListenerProcess() : 0;
}

}  // namespace

RuntimeExplorerHooks& CurrentRuntimeExplorerHooks() { return gHooks; }

void GetProcessStateLabel(VString& text, SInt16 state, SInt16 processNumber, SInt16* colour,
                          bool withText) {
  text.Clear();
  // Returning before any colour is written lets a caller tell "nothing to show" from a real colour
  // index.
  if (state == shell::kProcessNoSuch || processNumber > shell::GetProcessCount()) return;
  // Only the seven states have names: item 8 of the list names the
  // explorer's process, not a state.
  if (withText && state >= 0 && state <= 6) LoadText(text, kProcessStateNames, SInt16(state + 1));
  // Indexed by state, so the range check must come first; state 6 gives 18, not 17.
  static constexpr SInt16 kColours[] = {11, 12, 13, 14, 15, 16, 18};
  if (state >= 0 && state <= 6) {
    if (colour) *colour = kColours[state];
    return;
  }
  if (processNumber < 1) return;
  // The table decides between ended and not created, not the state passed in: -1 for a live
  // process gives "Not created yet".
  if (ProcessEnded(processNumber)) {
    LoadText(text, kEndedProcessTexts, kEndedProcessTextItem);
    if (colour) *colour = 0;
  } else {
    text.FromCString("Not created yet", kCharSetMacRoman);
    if (colour) *colour = 10;
  }
  if (!withText) text.Clear();
}

bool ProcessCommandAllowed(const ProcessCommandFacts& f, SInt32 command) {
  if (f.number < 1 || f.number == f.running || f.slotFree) return false;
  const bool reserved = f.reserved != 0 && f.number == f.reserved;
  // Pause, resume and abort share this rule, but abort may also go to the front process.
  const bool pausable = f.number != 1 && !reserved && f.controllable && !f.system;
  switch (command) {
    case kProcessCommandPause:
    case kProcessCommandResume: return pausable && f.number != f.front;
    case kProcessCommandTrace:
      return !reserved && f.number != f.front && !f.nativeCode && !f.system;
    case kProcessCommandHide: return f.number != 1 && !reserved;
    case kProcessCommandShow: return !reserved;
    case kProcessCommandBringToFront: return true;
    case kProcessCommandAbort: return pausable;
    default: return false;
  }
}

bool IsProcessCommandEnabled(SInt16 n, SInt32 command) {
  ProcessCommandFacts facts;
  facts.number = n;
  facts.running = shell::GetCurrentProcessNumber();
  facts.front = shell::GetFrontProcessNumber();
  facts.slotFree = !shell::IsProcessAlive(n);
  const shell::taskuser* context = shell::GetProcessContext(n);
  facts.controllable = context && context->startFlag != 0;
  // Without the test for 0, number 0 would match a web listener that is not running.
  facts.system = n == 2 || (n != 0 && n == WebListener()) ||
                 shell::GetProcessKind(n) == shell::kCacheManagerKind;
  facts.nativeCode = NativeCodeModuleRuns();
  return ProcessCommandAllowed(facts, command);
}

std::vector<SInt16> ListExplorerProcesses() {
  std::vector<SInt16> listed;
  const SInt16 running = shell::GetCurrentProcessNumber();
  const SInt16 client = ClientListener();
  // Compared with the index n - 1: normally 4 is the first number listed (3 > 2), and with a live
  // web listener it is 5 (4 > 3).
  const SInt16 lowest = WebListener() != 0 && shell::IsProcessAlive(WebListener()) ? 3 : 2;
  for (SInt16 n = 1; n <= shell::GetProcessCount(); ++n) {
    if (!shell::IsProcessAlive(n) || n == running) continue;
    if (n - 1 > lowest || (client != 0 && n == client)) listed.push_back(n);
  }
  return listed;
}

bool NativeCodeModuleRuns() { return debugger::NativeCodeRuns(); }

}  // namespace explorer
