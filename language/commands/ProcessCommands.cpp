#include "language/commands/ProcessCommands.h"

#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "shell/Semaphores.h"

namespace language::commands {

void Command143(CommandArgs* args, const CommandConstants&) {
  Str255 name;
  ParamText(args, 1, name);
  const SInt32 ticks = args->count >= 2 ? ParamLong(args, 2) : 0;
  SetBoolean(args, shell::TakeNamedSemaphore(name, ticks));
}

void Command652(CommandArgs* args, const CommandConstants&) {
  Str255 name;
  ParamText(args, 1, name);
  SetBoolean(args, shell::TestNamedSemaphore(name));
}

void RegisterProcessCommands() {
  RegisterCommandRoutine(143, Command143);
  RegisterCommandRoutine(652, Command652);
}

}  // namespace language::commands
