// The language's hierarchical-list commands: making, filling, reading,
// selecting, sorting and disposing lists by reference, moving them to and
// from arrays, choice lists and BLOBs. The lists themselves are the forms'
// (HierarchicalListHooks.h); a reference that names no live list is refused
// before anything is read.
#pragma once

#include "language/core/CommandDispatcher.h"

namespace language::commands {

void Command287(CommandArgs* args, const CommandConstants& constants);
void Command288(CommandArgs* args, const CommandConstants& constants);
void Command376(CommandArgs* args, const CommandConstants& constants);
void Command377(CommandArgs* args, const CommandConstants& constants);
void Command378(CommandArgs* args, const CommandConstants& constants);
void Command379(CommandArgs* args, const CommandConstants& constants);
void Command380(CommandArgs* args, const CommandConstants& constants);
void Command381(CommandArgs* args, const CommandConstants& constants);
void Command382(CommandArgs* args, const CommandConstants& constants);
void Command383(CommandArgs* args, const CommandConstants& constants);
void Command384(CommandArgs* args, const CommandConstants& constants);
void Command385(CommandArgs* args, const CommandConstants& constants);
void Command386(CommandArgs* args, const CommandConstants& constants);
void Command387(CommandArgs* args, const CommandConstants& constants);
void Command391(CommandArgs* args, const CommandConstants& constants);
void Command556(CommandArgs* args, const CommandConstants& constants);
void Command557(CommandArgs* args, const CommandConstants& constants);
void Command624(CommandArgs* args, const CommandConstants& constants);
void Command625(CommandArgs* args, const CommandConstants& constants);
void Command626(CommandArgs* args, const CommandConstants& constants);
void Command629(CommandArgs* args, const CommandConstants& constants);
void Command630(CommandArgs* args, const CommandConstants& constants);
void Command631(CommandArgs* args, const CommandConstants& constants);
void Command632(CommandArgs* args, const CommandConstants& constants);
void Command633(CommandArgs* args, const CommandConstants& constants);

void RegisterHierarchicalListCommands();

}  // namespace language::commands
