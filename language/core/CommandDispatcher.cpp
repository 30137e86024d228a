#include "language/core/CommandDispatcher.h"

namespace language {

LangValue*& CurrentCommandResult() {
  static LangValue* result = nullptr;
  return result;
}

UInt8& CommandOptionFlag() {
  static UInt8 flag = 0;
  return flag;
}

CommandFamily CommandFamilyOf(SInt16) { return CommandFamily::kNone; }
CommandConstants CommandConstantsOf(SInt16) { return {}; }
bool RegisterCommandRoutine(SInt16, CommandRoutine) { return false; }
CommandRoutine RegisteredCommandRoutine(SInt16) { return nullptr; }
void ExecuteCommandByNumber(void**, SInt16) {}

MethodFrame* EmptyStaticFrame() {
  static MethodFrame frame;
  return &frame;
}

CommandDispatchHooks& CommandDispatchSeams() {
  static CommandDispatchHooks hooks;
  return hooks;
}

void ResetCommandDispatcherForTests() { CommandDispatchSeams() = {}; }

}  // namespace language
