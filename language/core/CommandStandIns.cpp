#include "language/core/CommandStandIns.h"

#include "language/core/MethodFrame.h"
#include "platform/ProcessGlobals.h"

namespace language {

SInt16& CurrentCommandNumber() { return platform::gProcessGlobals.currentCommandNumber; }

CommandCallHooksTable& CommandCallHooks() {
  static CommandCallHooksTable hooks;
  return hooks;
}

CommandStandInState& CommandStandIns() {
  static CommandStandInState state;
  return state;
}

void ResetCommandStandInsForTests() {
  CommandStandInState& state = CommandStandIns();
  for (auto& entry : state.commands) DisposeValue(&entry.second.result);
  for (auto& entry : state.routines) DisposeValue(&entry.second.result);
  state = CommandStandInState{};
  CommandCallHooks() = CommandCallHooksTable{};
}

void CallBuiltinCommand(LangValue* result, MethodFrame* frame, LineCursor* cursor) {
  if (CommandCallHooks().builtin != nullptr)
    return CommandCallHooks().builtin(result, frame, cursor);
  RecordBuiltinCommand(result, frame, cursor);
}

void CallPluginCommandAsStatement(const UInt8* token, LineCursor* cursor) {
  if (CommandCallHooks().pluginStatement != nullptr)
    return CommandCallHooks().pluginStatement(token, cursor);
  RecordPluginStatement(token, cursor);
}

void CallPluginCommandAsFunction(const UInt8* token, LangValue* operand, LineCursor* cursor) {
  if (CommandCallHooks().pluginFunction != nullptr)
    return CommandCallHooks().pluginFunction(token, operand, cursor);
  RecordPluginFunction(token, operand, cursor);
}

void RecordBuiltinCommand(LangValue*, MethodFrame* frame, LineCursor*) {
  CurrentMethodFrame() = frame;
}
void RecordPluginStatement(const UInt8*, LineCursor*) {}
void RecordPluginFunction(const UInt8*, LangValue*, LineCursor*) {}

}  // namespace language
