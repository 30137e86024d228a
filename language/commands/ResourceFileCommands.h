// Resource files that methods create, open and close (496, 497, 498), and
// the one program-wide stack that remembers them. The innermost file on the
// stack is where the resource commands look first and write to, and where
// forms and dialogs read their resources while it is open; without one the
// structure's resource file serves. Files that were open before a method
// asked for them, and the program's own (the application's, the
// structure's), are never closed by the language.
//
// The structure's resource file is the open database's: the commands learn
// it through ResourceFileHooks, which the application fills.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// STR# 91 items: the document cannot be opened / created.
inline constexpr SInt16 kResourceFileOpenItem = 75;
inline constexpr SInt16 kResourceFileCreateItem = 76;

// What the opened database gives the commands: the structure's resource file.
// app/LanguageCommandServices.cpp installs it. Empty: -1, none is open.
struct ResourceFileHooks {
  // The structure's resource file; -1 when none is open.
  SInt16 (*structureResFile)() = nullptr;
};
ResourceFileHooks& CurrentResourceFileHooks();

// One entry per file a method opened, in opening order.
struct ResourceFileEntry {
  SInt16 refNum = 0;
  bool alreadyOpen = false;  // open before the method asked: not ours to close
};

// The stack: nil until InitResourceFileStack (no database yet) and after
// CloseLanguageResourceFiles; every operation treats nil as empty.
Handle ResourceFileStack();
SInt32 ResourceFileStackCount();
ResourceFileEntry ResourceFileStackEntry(SInt32 index);  // from 0
// The position of the reference on the stack, -1 when absent.
SInt32 FindOnResourceFileStack(SInt16 refNum);

// Creates the empty stack unless it exists (the opening of a database):
// memFullErr when not even an empty handle can be had.
OSErr InitResourceFileStack();
// Makes the innermost language file current, or the structure's when the
// stack is empty. Nothing when no database is open or the running process
// works inside a form dialog, whose own file must stay current.
void UseCurrentResourceFile();
// Writes every file on the stack, closes those the language opened itself
// (never a protected one) and releases the stack (quit).
void CloseLanguageResourceFiles();
// True for the references the language never closes: 0, 2, the
// application's and the structure's resource files.
bool IsProtectedResourceFile(SInt16 refNum);

// The file-selection rule of the resource commands: with a reference on the
// stack that file becomes current and searches stay in it (oneFile);
// otherwise UseCurrentResourceFile and searches go down the chain. The
// previous current file comes back when the selection ends.
class ResourceFileSelection {
 public:
  // refParam: the parameter that may hold a reference (0: none).
  ResourceFileSelection(const CommandArgs* args, SInt16 refParam);
  ~ResourceFileSelection();
  ResourceFileSelection(const ResourceFileSelection&) = delete;
  ResourceFileSelection& operator=(const ResourceFileSelection&) = delete;
  bool OneFile() const { return oneFile_; }

 private:
  SInt16 saved_;
  bool oneFile_ = false;
};

// A reference parameter: longints and document references as they are,
// other numbers rounded; used as 16 bits.
SInt16 ResourceFileParam(const CommandArgs* args, SInt16 i);

void Command496(CommandArgs* args, const CommandConstants& constants);
void Command498(CommandArgs* args, const CommandConstants& constants);

void ResetResourceFileStackForTests();

}  // namespace language::commands
