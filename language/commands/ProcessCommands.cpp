#include "language/commands/ProcessCommands.h"

#include <cstring>

#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/Semaphores.h"
#include "shell/TaskUser.h"

namespace language::commands {

void Command330(CommandArgs* args, const CommandConstants&) {
  SetNumber(args, shell::GetProcessState(ParamShort(args, 1)));
}

void Command323(CommandArgs* args, const CommandConstants&) {
  const SInt16 n = ParamShort(args, 1);
  // The application's own first processes are never delayed from a method.
  if (n < 3) return;
  shell::DelayProcess(n, ParamLong(args, 2));
  if (shell::GetCurrentProcessNumber() > 0) shell::YieldProcess();
}

void Command336(CommandArgs* args, const CommandConstants&) {
  const SInt16 n = ParamShort(args, 1);
  const bool known = n >= 1 && n <= shell::GetProcessCount();
  const shell::taskuser* context = known ? shell::GetProcessContext(n) : nullptr;
  Str255 name = {0};
  if (context) std::memcpy(name, context->name, size_t(context->name[0]) + 1);
  StoreTextInVariableArgument(*args, 2, name);
  SetArgumentLong(*args, 3, known ? shell::GetProcessState(n) : shell::kProcessNoSuch);
  if (known) {
    SInt32 leaveAlone = -1;
    SetArgumentLong(*args, 4, shell::GetProcessCPUTicks(n, &leaveAlone));
  }
  if (args->count >= 5) SetArgumentBoolean(*args, 5, known && shell::IsProcessHidden(n) == 0);
  if (args->count >= 6) SetArgumentLong(*args, 6, known ? SInt32(shell::GetProcessSerial(n)) : 0);
  // Nothing records where a process came from: the origin is always 0.
  if (args->count >= 7) SetArgumentLong(*args, 7, 0);
}

void Command372(CommandArgs* args, const CommandConstants&) {
  Str255 name;
  ParamText(args, 1, name, 80);
  SetNumber(args, shell::FindProcessByName(name));
}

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
  RegisterCommandRoutine(330, Command330);
  RegisterCommandRoutine(323, Command323);
  RegisterCommandRoutine(336, Command336);
  RegisterCommandRoutine(372, Command372);
  RegisterCommandRoutine(143, Command143);
  RegisterCommandRoutine(652, Command652);
}

}  // namespace language::commands
