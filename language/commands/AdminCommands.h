// The database administration commands: a field indexed or unindexed (344),
// the log file changed or stopped (345), a data segment added through the
// segments dialog (361), the server asked to quit (291), the database
// properties opened at a named page (903), the spell checker's language
// (904), a module's resource id (699), and two commands on the objects of
// the running form window: the pending focus object with an element index
// (870) and list objects scrolled to a row (906).
//
// 345 with "*" stops the log. With a name (or a file the choice gives) it
// goes on in that file: a new one takes over from the log in use as NEW
// LOG FILE's does, the old log kept whole under its name, and a log file
// that exists is continued. The log in use is left as it is when the
// choice is cancelled or the path is bad, and while a transaction is open
// (1405: the transaction would be cut across two logs).
//
// What needs a person (the segments dialog, the properties dialog, the
// choice of a log file) is a Responder question: the daemon's policy cancels
// it. What waits for a subsystem not built yet:
// - 870 reads its object argument and then does nothing: the pending focus
//   belongs to a displayed form's window;
// - 906 scrolls the lists of the method's form through AdminCommandHooks;
// - 904 answers OK 0: there is no spell checker.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace language::commands {

class VFormObjectRef;

// STR# 91 item reported with the log's error when the log file cannot be
// changed.
inline constexpr SInt16 kLogFileChangeItem = 91;
// The alert a user who may not open the database properties gets: STR# 90
// item 108.
inline constexpr SInt16 kPropertiesRefusedList = 90;
inline constexpr SInt16 kPropertiesRefusedItem = 108;
// The largest fill percentage an index build is given.
inline constexpr SInt32 kMaxIndexBuildFill = 100;
// The resources that name the pages of the database properties: a 16-bit
// page id, then the page's path as a length-prefixed string ("/Web/Options").
inline constexpr ResType kPropertiesPageType = 'PFPG';
// The page the properties open at when no page matches the name.
inline constexpr SInt16 kFirstPropertiesPage = 1;
// Ticks added to the flush interval when a new segment table makes the last
// flush look old, so that the next pass of the flush process flushes.
inline constexpr UInt32 kSegmentFlushExtraTicks = 5000;

// What the administration commands reach above the language: the server's quit
// and the spelling language. app/LanguageCommandServices.cpp installs the quit,
// app/SpellingServices.cpp the spelling language. Empty: no server runs, so
// nothing is asked and the quit does nothing; the spelling language answers OK 0.
struct AdminCommandHooks {
  // Asks the server to quit in that quit mode (-1 without a number, else the
  // minutes given to the clients) and wakes the server window process,
  // which carries it out. False, with nothing asked, while a quit is under
  // way already or when no server runs (null: never).
  bool (*requestServerQuit)(SInt16 mode) = nullptr;
  // Command 904: opens the spelling dictionaries of the language code; true
  // when the language was taken.
  bool (*setSpellLanguage)(SInt32 code) = nullptr;

  // -- the lists of the running method's form --
  // 906: the list form of `formContext` when the reference names its table,
  // else every matching object of it, scrolls to the row (from 1; -1 the
  // first selected row), showing it at the top when `always`. Installed by
  // app/FormsRuntimeServices.cpp; empty: nothing scrolls.
  void (*scrollListsToRow)(void* formContext, const VFormObjectRef& reference, SInt32 row,
                           bool always) = nullptr;
  // 870: the reference (retained by the form) becomes the pending focus
  // object of `formContext` with the element index (-1 none), which the
  // form run time applies after the method: the object takes the focus and
  // goes to that element (a list box to that row of the column named).
  // Installed by app/FormsRuntimeServices.cpp; empty: nothing is stored.
  void (*setPendingFocusElement)(void* formContext, VFormObjectRef* reference,
                                 SInt32 element) = nullptr;
};
AdminCommandHooks& AdminHooks();

// The id of the first 'PFPG' resource (in index order) whose path is the
// name: the whole path when the name starts with "/", else its last
// component (after the last "/"). kFirstPropertiesPage when none matches.
SInt16 FindPropertiesPageByName(ConstStr255Param name);

// The data segments dialog: asks the Responder for the path of a new
// segment (as a method writes a path); true with *file set when a path was
// given and accepted. The daemon's policy cancels.
bool EditDataSegmentsDialog(FSRef* file);

void Command344(CommandArgs* args, const CommandConstants& constants);
void Command345(CommandArgs* args, const CommandConstants& constants);
void Command361(CommandArgs* args, const CommandConstants& constants);
void Command291(CommandArgs* args, const CommandConstants& constants);
void Command903(CommandArgs* args, const CommandConstants& constants);
void Command904(CommandArgs* args, const CommandConstants& constants);
void Command699(CommandArgs* args, const CommandConstants& constants);
void Command870(CommandArgs* args, const CommandConstants& constants);
void Command906(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
