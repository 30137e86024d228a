// The process commands that ask the window list: which process owns the
// front window.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"

namespace language::commands {

// 327 FRONTMOST PROCESS: the process owning the frontmost visible window
// that is not a tool bar or, with a parameter, the frontmost window of the
// document or modal layer; 0 when there is none.
void Command327(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
