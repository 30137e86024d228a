/*
 * Answers command 327 with the process number of a front window, or 0 when there is none.
 */
#include "language/commands/ui/ProcessWindowCommands.h"

#include "language/commands/CommandConventions.h"
#include "language/commands/ui/UiCommandFamilies.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"

namespace language::commands {

void Command327(CommandArgs* args, const CommandConstants&) {
  // Only the presence of a parameter matters, not its value: it picks the front non-floating
  // window instead.
  WindowRef window = args->count >= 1 ? shell::GetFrontNonFloatingWindow()
                                      : shell::GetFrontVisibleNonToolbarWindow();
  SetNumber(args, window != nullptr ? shell::GetWindowProcess(window) : 0);
}

void RegisterProcessWindowCommands() { RegisterCommandRoutine(327, Command327); }

}  // namespace language::commands
