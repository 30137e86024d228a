// Copying, moving and renaming documents and folders, making and resolving
// aliases, and showing an item on disk.
#pragma once

#include <string>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"

namespace language::commands {

// The piece a copy reads and writes at a time; the process may yield between
// pieces.
inline constexpr SInt32 kCopyPieceBytes = 16384;

// Copies a method's source document to its destination path through a new
// file beside the destination, flushed and put in place in one step, so a
// failure leaves the old document whole and no new file. Without `replace`
// the copy takes the old document's creation moment and a locked document
// is refused (fLckdErr); with it the old one is deleted first. *same: the
// two paths name one document, which is left alone.
[[nodiscard]] OSErr CopyDocument(const std::string& source, const std::string& destination,
                                 bool replace, bool* same);

void Command540(CommandArgs* args, const CommandConstants& constants);
void Command541(CommandArgs* args, const CommandConstants& constants);
void Command694(CommandArgs* args, const CommandConstants& constants);
void Command695(CommandArgs* args, const CommandConstants& constants);
void Command922(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
