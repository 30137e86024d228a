// Copying, moving and renaming documents and folders, making and resolving
// aliases, and showing an item on disk.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"

namespace language::commands {

// The piece a copy reads and writes at a time; the process may yield between
// pieces.
inline constexpr SInt32 kCopyPieceBytes = 16384;

void Command540(CommandArgs* args, const CommandConstants& constants);
void Command541(CommandArgs* args, const CommandConstants& constants);
void Command694(CommandArgs* args, const CommandConstants& constants);
void Command695(CommandArgs* args, const CommandConstants& constants);
void Command922(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
