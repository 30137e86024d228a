// Running an external program from a method: 811 starts it with its command
// line, feeds it the input and collects what it writes, waiting (yielding)
// until it ends; 812 sets the environment for the next program the process
// starts, where two reserved names set options of the launch instead.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// Reserved environment names 811 consumes: the program's current folder,
// and the hide-console flag (value "true").
inline constexpr char kCurrentDirectoryOption[] = "_Q7_OPTION_CURRENT_DIRECTORY";
inline constexpr char kHideConsoleOption[] = "_Q7_OPTION_HIDE_CONSOLE";

// Splits a zero-terminated command line into arguments: spaces separate
// them; an argument opened by '"' or '\'' runs to the next quote of that kind
// (or the end), and what follows the closing quote starts the next one; a
// backslash takes the next character as it is. Without `arguments` the text
// is only counted and left untouched; with an array of count + 1 entries the
// arguments are cut in place (backslashes removed, each terminated) and
// their starts stored, the last entry nil. Answers the number of arguments.
SInt32 SplitCommandLine(char* text, char** arguments);

// 811 LAUNCH EXTERNAL PROCESS, 812 SET ENVIRONMENT VARIABLE.
void Command811(CommandArgs* args, const CommandConstants& constants);
void Command812(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
