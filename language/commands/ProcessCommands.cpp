#include "language/commands/ProcessCommands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/Statements.h"
#include "platform/Memory.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/Semaphores.h"
#include "shell/TaskUser.h"

namespace language::commands {

ClientRegistryHooks& ClientRegistryCalls() {
  static ClientRegistryHooks hooks;
  return hooks;
}

std::vector<UInt8> GetConnectedClientList() {
  return ClientRegistryCalls().connectedClients ? ClientRegistryCalls().connectedClients()
                                                : std::vector<UInt8>{};
}

void Command650(CommandArgs* args, const CommandConstants&) {
  constexpr size_t kEntryBytes = 36;
  constexpr UInt8 kLongestName = 31;
  const std::vector<UInt8> list = GetConnectedClientList();
  std::vector<std::pair<std::string, SInt32>> entries;
  if (list.size() >= 2) {
    const size_t count = size_t(UInt16(list[0] << 8 | list[1]));
    for (size_t i = 0; i < count && 2 + (i + 1) * kEntryBytes <= list.size(); ++i) {
      const UInt8* entry = list.data() + 2 + i * kEntryBytes;
      const UInt8 length = std::min(entry[0], kLongestName);
      entries.emplace_back(std::string(reinterpret_cast<const char*>(entry + 1), length),
                           SInt32(UInt32(entry[32]) << 24 | UInt32(entry[33]) << 16 |
                                  UInt32(entry[34]) << 8 | entry[35]));
    }
  }
  StoreNamesAndNumbers(args, 1, entries);
}

ExecuteTextState& ExecuteTextGlobals() {
  static ExecuteTextState state;
  return state;
}

void Command63(CommandArgs* args, const CommandConstants&) {
  Handle text = GetArgumentTextHandle(*args, 1);
  if (!text) return;
  MethodFrame* frame = args->frame;
  const Size length = std::min<Size>(GetHandleSize(text), 32767);
  Handle code = TokenizeText(frame ? frame->defaultTable : nullptr, *text, SInt16(length));
  DisposeHandle(text);
  // Out of memory: the tokenizer leaves -108 in LastFileError; nothing runs.
  if (!code) return;
  CommandFrameGuard guard(args);
  ExecuteTextState& state = ExecuteTextGlobals();
  ++state.nesting;
  state.running = true;
  LangValue result;
  if (frame) {
    // The text runs as a line of the running method: its variables are the
    // method's, and the method's own line is put back afterwards.
    const Handle line = frame->currentLine;
    ExecuteCode(frame->defaultTable, frame->formContext, code, true, &result, frame->tableNumber,
                frame->formEvent, frame->targetFormContext, frame->parameterCount,
                frame->parameters, frame);
    frame->currentLine = line;
  } else {
    ExecuteCode(nullptr, nullptr, code, true, &result, 0, 0, nullptr, 0, nullptr, nullptr);
  }
  --state.nesting;
  DisposeValue(&result);
  DisposeHandle(code);
}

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
  RegisterCommandRoutine(63, Command63);
  RegisterCommandRoutine(330, Command330);
  RegisterCommandRoutine(323, Command323);
  RegisterCommandRoutine(336, Command336);
  RegisterCommandRoutine(372, Command372);
  RegisterCommandRoutine(650, Command650);
  RegisterCommandRoutine(143, Command143);
  RegisterCommandRoutine(652, Command652);
}

}  // namespace language::commands
