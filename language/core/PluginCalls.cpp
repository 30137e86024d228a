#include "language/core/PluginCalls.h"

#include "language/core/CommandStandIns.h"

namespace language {

SInt8 NormalizePluginKind(SInt8 kind) {
  switch (kind) {
    case 18: return kPluginExtended;
    case 19: return kPluginVariable;
    case 20: return kPluginInt16;
    default: return kind;
  }
}

PluginCallHooksTable& PluginCallHooks() {
  static PluginCallHooksTable hooks;
  return hooks;
}

void RunPluginStatement(const UInt8* token, LineCursor* cursor) {
  RecordPluginStatement(token, cursor);
}

void RunPluginFunction(const UInt8* token, LangValue* operand, LineCursor* cursor) {
  RecordPluginFunction(token, operand, cursor);
}

void InstallPluginCalls() {
  CommandCallHooks().pluginStatement = RunPluginStatement;
  CommandCallHooks().pluginFunction = RunPluginFunction;
}

void ResetPluginCallsForTests() { PluginCallHooks() = PluginCallHooksTable{}; }

}  // namespace language
