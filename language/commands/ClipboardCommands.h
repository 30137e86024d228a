// The clipboard commands: the program's scrap (framework/system/ScrapFunctions.h) read and
// written by flavour type (400, 401, 403), as a picture (521, 522) and as
// text (523, 524). CLEAR CLIPBOARD (402) is an inline command.
//
// A picture goes on the clipboard without the language's trailer and comes
// back with a zero one.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

inline constexpr OSType kTextFlavor = 'TEXT';
inline constexpr OSType kPictureFlavor = 'PICT';
// The most text 524 reads.
inline constexpr SInt32 kClipboardTextLimit = 32000;

void Command400(CommandArgs* args, const CommandConstants&);
void Command401(CommandArgs* args, const CommandConstants&);
void Command403(CommandArgs* args, const CommandConstants&);
void Command521(CommandArgs* args, const CommandConstants&);
void Command522(CommandArgs* args, const CommandConstants&);
void Command523(CommandArgs* args, const CommandConstants&);
void Command524(CommandArgs* args, const CommandConstants&);

}  // namespace language::commands
