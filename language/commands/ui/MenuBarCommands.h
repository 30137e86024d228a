// The commands that ask for another of the database's menu bars for the
// running process (67) and replace the application menu's About item and
// the method it runs (316).
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The longest About item text, and method name, the commands keep.
inline constexpr SInt16 kAboutItemTextLength = 80;
inline constexpr SInt16 kAboutMethodNameLength = 30;

// The menu bar number a name designates: the 1-based place of the named
// 'BAQ7' resource's id in the application's list of menu bars (the count
// + 1 when the list lacks it); without such a resource the number that
// ends the name; 0 for an empty name.
SInt16 MenuBarNumberFromName(ConstStr255Param name);

// 67: parameter 1 a number (rounded) or a name (at most 31 characters);
// parameter 2, a number or an asterisk, is accepted and changes nothing.
// Records the number as the bar the process asks for when it shows a menu
// bar; ends menu highlighting in every case.
void Command67(CommandArgs* args, const CommandConstants& constants);
// 316: parameter 1 the item text (at most 80 characters; a trailing ";(-"
// dropped; empty becomes two spaces), parameter 2 the method name (cut to
// 30 characters). The menu bar is redrawn.
void Command316(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
