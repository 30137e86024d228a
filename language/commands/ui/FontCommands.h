// The font commands: the installed families as the font menu lists them
// (460), a family's number from its name (461) and its name from its
// number (462).
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"

namespace language::commands {

// The STR# 91 item a memory failure of the font list is reported with.
inline constexpr SInt16 kFontListFailureItem = 62;

void Command460(CommandArgs* args, const CommandConstants&);
void Command461(CommandArgs* args, const CommandConstants&);
void Command462(CommandArgs* args, const CommandConstants&);

}  // namespace language::commands
