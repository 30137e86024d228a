#include "language/core/InlineCommands.h"

namespace language {

bool IsInlineCommand(SInt16) { return false; }
void RunInlineCommand(CommandArgs*) {}
SInt32 RegisterObjectId(void*) { return 0; }
void* ObjectForId(SInt32) { return nullptr; }
void ReleaseObjectId(SInt32) {}

InlineCommandHooks& InlineCommandSeams() {
  static InlineCommandHooks hooks;
  return hooks;
}

void ResetInlineCommandsForTests() { InlineCommandSeams() = {}; }

}  // namespace language
