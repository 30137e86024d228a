#include "language/core/CommandCalls.h"

#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"

namespace language {

LangValue*& CurrentCommandResult() {
  return reinterpret_cast<LangValue*&>(platform::gProcessGlobals.commandParseState.result);
}
UInt8& CommandExtraFlag() { return platform::gProcessGlobals.commandParseState.extraFlag; }
SInt16& CurrentCommandCompanion() { return platform::gProcessGlobals.commandParseState.companion; }

Handle BuildCommandSyntax(const std::vector<std::pair<SInt16, std::vector<SyntaxEntrySpec>>>&) {
  return nullptr;
}
bool CommandSyntaxIsSound(Handle) { return false; }

CommandSyntaxState& CommandSyntax() {
  static CommandSyntaxState state;
  return state;
}
bool InstallCommandSyntax(Handle syntax) {
  if (syntax != nullptr) DisposeHandle(syntax);
  return false;
}
bool LoadCommandSyntax() { return false; }

BuiltinCommandHooks& BuiltinCommandSteps() {
  static BuiltinCommandHooks hooks;
  return hooks;
}

void CallBuiltinCommandBySyntax(LangValue*, MethodFrame*, LineCursor*) {}
bool ParseCommandArguments(UInt8, UInt8, ArgumentParseState*) { return false; }
void ReleaseCommandSlots(ArgumentParseState*) {}

void ResetCommandCallsForTests() {}

}  // namespace language
