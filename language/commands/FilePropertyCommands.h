// Document properties, sizes and positions: the locked and invisible flags,
// the creation and modification moments (in local time), type and creator,
// the length of a document, and the end of file and position of a document
// a method holds open by its reference.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"

namespace language::commands {

void Command477(CommandArgs* args, const CommandConstants& constants);
void Command478(CommandArgs* args, const CommandConstants& constants);
void Command479(CommandArgs* args, const CommandConstants& constants);
void Command480(CommandArgs* args, const CommandConstants& constants);
void Command481(CommandArgs* args, const CommandConstants& constants);
void Command482(CommandArgs* args, const CommandConstants& constants);
void Command528(CommandArgs* args, const CommandConstants& constants);  // also 529
void Command530(CommandArgs* args, const CommandConstants& constants);  // also 531

}  // namespace language::commands
