// Volume and folder commands: the volume list and sizes, a folder's files and
// subfolders, creating and deleting folders and what a path names. The
// document property and copy commands share the path handling below, so a
// path means the same item to every file command.
#pragma once

#include <string>
#include <vector>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/Files.h"

namespace language::commands {

// STR# 91 items the file commands report with the path.
enum : SInt16 {
  kItemDocumentAccess = 75,  // a document's properties or size
  kItemFolderCreation = 103,
  kItemFolderListing = 104,  // also a volume's sizes
  kItemMoving = 109,
  kItemCopying = 110,  // also deleting a folder
};

// Parameter i's path text as the method wrote it, for the reports, and the
// same text as a string for the resolver.
std::string ParamPathText(const CommandArgs* args, SInt16 i, Str255 written);

// The reference of a method's path (ResolveCommandPath): noErr when the item
// exists; fnfErr with *ref filled for an item to be made in an existing
// folder; fnfErr with *ref untouched when the folder is missing too.
[[nodiscard]] OSErr ResolveCommandRef(const std::string& text, FSRef* ref);

// A file error left in LastFileError and reported with the item and the
// path as the method wrote it.
void ReportPathError(SInt16 item, OSErr err, ConstStr255Param written);

// The end of a command that publishes OK: the error reported as above, or
// no error left and OK 1.
void FinishFileCommand(SInt16 item, OSErr err, ConstStr255Param written);

// A byte count written back into variable parameter i: a longint keeps 32
// bits (a count above 2,147,483,647 is stored as 2,147,483,647), anything
// else becomes a real.
void StoreByteCount(CommandArgs& args, SInt16 i, SInt64 count);

// The names of a folder's subfolders (folders) or documents, in name order.
[[nodiscard]] OSErr ListFolderNames(const FSRef& folder, bool folders,
                                    std::vector<std::string>* names);

void Command471(CommandArgs* args, const CommandConstants& constants);
void Command472(CommandArgs* args, const CommandConstants& constants);
void Command473(CommandArgs* args, const CommandConstants& constants);  // also 474
void Command475(CommandArgs* args, const CommandConstants& constants);
void Command476(CommandArgs* args, const CommandConstants& constants);
void Command693(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
