// Record entry through a table's input form (56 add, 57 modify) and the
// commands that act on the form window the running method belongs to: its
// pages, size rules, timer, the entry requests, drag and drop of the
// current event, the spell checker, and what a method learns of the current
// object and table.
//
// On this server records are entered only through forms sent to a browser
// by the web server, so 56 and 57 refuse (67) in every other process. No
// method runs for a form window until the forms run time exists, so the
// window commands take their no-window answers:
// - 247, 248, 249 (pages), 891, 892, 893 (size rules) and 645 (timer)
//   change nothing;
// - 900 (spell check) checks the focused object's text through
//   RecordEntryHooks, and changes nothing without them;
// - 276 (current page) and 897 (drawn row) answer 0;
// - 278 (focus object) answers the nil pointer;
// - 607 (drag source) writes the nil field pointer, -1 and 0; 608 (drop
//   position) answers -1 and writes nothing;
// - 38 (entry request) raises -4 outside a form event, and inside one
//   refuses the entry of the method's form window (RecordEntryHooks).
// 627 answers a pointer to the running method's table, or a variable
// pointer with an empty name and element -1 when the method has none.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// Raised by 38 outside a form event (kept as 1004).
inline constexpr SInt16 kErrNotInFormEvent = -4;

// The form window side of the entry commands, filled by app/ from the forms'
// input contexts (app/FormsRuntimeServices.cpp). Empty, no form window runs
// a method and the commands take their no-window answers.
struct RecordEntryCommandHooks {
  // 38: refuses the entry of the form window the running method belongs to,
  // the whole record (table and field 0) or one field; false when the
  // method runs for no form window.
  bool (*requestEntry)(SInt16 table, SInt16 field) = nullptr;

  // 900: runs the spell checker on the text frame of the object that has
  // the focus in the form window the running method belongs to; false when
  // there is none (no focus, or an object edited without a text frame).
  bool (*checkFocusSpelling)() = nullptr;
};
RecordEntryCommandHooks& RecordEntryHooks();

void Command56(CommandArgs* args, const CommandConstants& constants);
void Command57(CommandArgs* args, const CommandConstants& constants);
void Command38(CommandArgs* args, const CommandConstants& constants);
// 247, 248, 249, 891, 892 (and 893) and 645.
void Command247(CommandArgs* args, const CommandConstants& constants);
void Command900(CommandArgs* args, const CommandConstants& constants);
// 276 and 897.
void Command276(CommandArgs* args, const CommandConstants& constants);
void Command278(CommandArgs* args, const CommandConstants& constants);
void Command627(CommandArgs* args, const CommandConstants& constants);
void Command607(CommandArgs* args, const CommandConstants& constants);
void Command608(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
