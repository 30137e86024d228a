// The document commands: open, append and create a document (one routine,
// 264, 265 and 266), delete a document (159), check a file type mapping
// (366) and choose a folder (670). Paths go through the document dialogs
// with the language flag, so nothing is ever shown: an empty path names no
// document and DOCUMENT receives the path. A document reference is a time
// value holding the reference number of the open data fork (0: none); 267
// closes it.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"

namespace language::commands {

// STR# 91 items of the file errors these commands report.
inline constexpr SInt16 kOpenDocumentFailedItem = 75;
inline constexpr SInt16 kCreateDocumentFailedItem = 76;
inline constexpr SInt16 kDeleteDocumentFailedItem = 110;
// Runtime errors of 366.
inline constexpr SInt16 kErrFileTypeLength = 65;
inline constexpr SInt16 kErrFileExtensionLength = 66;

// The file type a text names: its first four characters when it has four or
// more, three with a zero fourth byte, none (0) when shorter.
OSType FileTypeFromText(ConstStr255Param text);

void Command264(CommandArgs* args, const CommandConstants& constants);
void Command159(CommandArgs* args, const CommandConstants& constants);
void Command366(CommandArgs* args, const CommandConstants& constants);
void Command670(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
