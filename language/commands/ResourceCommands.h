// The resource commands: list, read, write, delete, rename and flag the
// resources of the chain (the files methods opened, the structure's
// resource file, the application's). Each command with an optional file
// reference chooses its file by ResourceFileSelection and leaves the
// previous current file current when it ends. Types are the first four
// characters of a text: a shorter one makes a command do nothing.
//
// Counts stored inside resources ('STR#') are checked against the bytes
// that hold them: a list that claims more strings than it holds gives only
// the ones it holds.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// STR# 91 items the commands report.
inline constexpr SInt16 kResourceRemoveItem = 44;
inline constexpr SInt16 kResourceListItem = 62;
inline constexpr SInt16 kResourcePictureItem = 111;
inline constexpr SInt16 kResourceWriteItem = 112;
inline constexpr SInt16 kResourceBlobItem = 113;

// The largest 'STR#' list a method writes.
inline constexpr SInt32 kMaxStringListCount = 32000;

// Writes the bytes as the resource type/id of the current file: an existing
// one there is resized and overwritten, else a new one is added with no
// name. The first Resource or Memory Manager error.
OSErr WriteCurrentFileResource(ResType type, SInt16 id, const void* bytes, Size length);

// A picture of a colour icon ('cicn' data), recorded over its pixel map's
// bounds by DrawColorIcon, as forms record icons into pictures: the mask's
// area whitened, then the colour image in the icon's own colours (a one-bit
// icon's too) laid over it, so the picture plays as the icon plots. noErr
// and the PICT data (no trailer) in *picture, the caller's; paramErr for
// damaged data; memFullErr. The current port and its state are kept.
[[nodiscard]] OSErr ColorIconPicture(const UInt8* data, Size size, Handle* picture);

void Command499(CommandArgs* args, const CommandConstants& constants);
void Command500(CommandArgs* args, const CommandConstants& constants);
void Command501(CommandArgs* args, const CommandConstants& constants);
void Command502(CommandArgs* args, const CommandConstants& constants);
void Command503(CommandArgs* args, const CommandConstants& constants);
void Command504(CommandArgs* args, const CommandConstants& constants);
void Command505(CommandArgs* args, const CommandConstants& constants);
void Command506(CommandArgs* args, const CommandConstants& constants);
void Command507(CommandArgs* args, const CommandConstants& constants);
void Command508(CommandArgs* args, const CommandConstants& constants);
void Command509(CommandArgs* args, const CommandConstants& constants);
void Command510(CommandArgs* args, const CommandConstants& constants);
void Command511(CommandArgs* args, const CommandConstants& constants);
void Command512(CommandArgs* args, const CommandConstants& constants);
void Command513(CommandArgs* args, const CommandConstants& constants);
void Command517(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
