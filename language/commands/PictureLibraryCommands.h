// The picture library commands: the index of the structure's named pictures
// (564) and one picture by number or name (565). The index and its lookup
// are the structure's (engine/structure/PictureLibrary.h), shared with forms
// and the web server.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// STR# 91 item of 564's memory failure.
inline constexpr SInt16 kPictureLibraryListItem = 62;
// A picture name is compared on its first 30 characters.
inline constexpr SInt16 kPictureLibraryNameCut = 30;

void Command564(CommandArgs* args, const CommandConstants&);
void Command565(CommandArgs* args, const CommandConstants&);

}  // namespace language::commands
