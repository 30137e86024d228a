// Record entry through a table's input form (56 add, 57 modify) and the
// commands that act on the form window the running method belongs to: its
// pages, size rules, timer, the entry requests, drag and drop of the
// current event, the spell checker, and what a method learns of the current
// object and table.
//
// On this server records are entered only through forms sent to a browser
// by the web server, so 56 and 57 refuse (67) in every other process; in a
// web process they run the entry (RecordEntryHooks' runRecordEntry), OK 1
// when it was accepted. The
// window commands act on the target form window (RecordEntryHooks, filled
// from the forms' input contexts); a method that runs for no form window
// gets their no-window answers:
// - 247, 248, 249 (pages), 891, 892, 893 (size rules) and 645 (timer)
//   change nothing, and 891 to 893 check no value;
// - 900 (spell check) checks the focused object's text through
//   RecordEntryHooks, and changes nothing without them;
// - 276 (current page) and 897 (drawn row) answer 0;
// - 278 (focus object) answers the nil pointer;
// - 607 (drag source) writes the nil field pointer, -1 and 0; 608 (drop
//   position) answers -1 and writes nothing (and so do they in a form
//   window that holds no pending drop);
// - 38 (entry request) raises -4 outside a form event, and inside one
//   refuses the entry of the method's form window (RecordEntryHooks).
// 627 answers a pointer to the running method's table, or a variable
// pointer with an empty name and element -1 when the method has none.
#pragma once

#include "framework/system/VPointer.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"
#include "shell/DropRecord.h"

namespace language::commands {

// Raised by 38 outside a form event (kept as 1004).
inline constexpr SInt16 kErrNotInFormEvent = -4;
// Raised by 891 to 893 for a size, margin or name out of range.
inline constexpr SInt16 kErrBadFormSize = 48;
// The sizes 891 to 893 accept.
inline constexpr SInt32 kMostFormSize = 32000;
inline constexpr UInt8 kMostSizeObjectName = 31;

// The target form window's pages as 247 to 249 and 276 read them.
struct TargetFormPages {
  SInt16 shown = 0;     // the page shown
  SInt16 pending = -1;  // the page asked for after the event; -1 none
  SInt16 count = 0;     // the form's page count
};

// The form window side of the entry commands, filled by app/ from the forms'
// input contexts (app/FormsRuntimeServices.cpp). Empty, no form window runs
// a method and the commands take their no-window answers.
struct RecordEntryCommandHooks {
  // 38: refuses the entry of the form window the running method belongs to,
  // the whole record (table and field 0) or one field; false when the
  // method runs for no form window.
  bool (*requestEntry)(SInt16 table, SInt16 field) = nullptr;

  // Pages, focus, timer and size rules of the target form window (247 to
  // 249, 276, 278, 645, 891 to 893). Each answers false, changing nothing,
  // when the running method has no target form window.
  bool (*targetFormPages)(TargetFormPages* pages) = nullptr;
  // The page to show after the event.
  bool (*setPendingPage)(SInt16 page) = nullptr;
  // The data source (a language pointer record) of the object that had the
  // focus when the current event began; the cleared record for an object
  // that shows neither a field nor a variable, or for no focus.
  bool (*eventStartFocusSource)(PointerRecord* source) = nullptr;
  // The timer period in ticks (0 none, -1 every idle pass), counted from now.
  bool (*setFormTimer)(SInt32 period) = nullptr;
  // The size rule, stored as given (negative: a margin around the objects,
  // or around the named object when the name is not empty), then applied
  // again.
  bool (*setFormSizeRule)(ConstStr255Param objectName, SInt16 width, SInt16 height) = nullptr;
  // One direction's resizing: fixed when not resizable, and its minimum and
  // maximum when given (null: kept); then the size rule is applied again.
  bool (*setFormResizing)(bool vertical, bool resizable, const SInt16* minimum,
                          const SInt16* maximum) = nullptr;
  // 900: runs the spell checker on the text frame of the object that has
  // the focus in the form window the running method belongs to; false when
  // there is none (no focus, or an object edited without a text frame).
  bool (*checkFocusSpelling)() = nullptr;

  // 56 (adding) and 57: the record entry through the table's input form in
  // a web process (the form loops of server/web/forms/ui/WebFormLoops.h,
  // installed by app/WebServerServices.cpp): 56 a new record, 57 the record
  // at the selection's current position (nothing when it lies outside the
  // selection); true when the entry was accepted. Empty: 67.
  bool (*runRecordEntry)(SInt16 table, bool adding) = nullptr;

  // 607 and 608: the drop that the form window the running method belongs
  // to holds: a copy of its data-entry context's drop record (the whole
  // record, shell/DropRecord.h) and the table of its form, while the
  // record's pending byte is set. False, writing nothing, without a form
  // window or without a pending drop: the commands then answer no drop.
  bool (*pendingDrop)(shell::DropRecord* drop, SInt16* formTable) = nullptr;

  // -- the list forms --
  // 897: the row (from 1) that the running method's list form is drawing
  // or has open; 0 when the method runs for no list form.
  SInt32 (*drawnRowNumber)() = nullptr;
};
RecordEntryCommandHooks& RecordEntryHooks();

void Command56(CommandArgs* args, const CommandConstants& constants);
void Command57(CommandArgs* args, const CommandConstants& constants);
void Command38(CommandArgs* args, const CommandConstants& constants);
void Command247(CommandArgs* args, const CommandConstants& constants);
void Command248(CommandArgs* args, const CommandConstants& constants);
void Command249(CommandArgs* args, const CommandConstants& constants);
void Command891(CommandArgs* args, const CommandConstants& constants);
// 892 and, with the constant 1, 893.
void Command892(CommandArgs* args, const CommandConstants& constants);
void Command645(CommandArgs* args, const CommandConstants& constants);
void Command900(CommandArgs* args, const CommandConstants& constants);
void Command276(CommandArgs* args, const CommandConstants& constants);
void Command897(CommandArgs* args, const CommandConstants& constants);
void Command278(CommandArgs* args, const CommandConstants& constants);
void Command627(CommandArgs* args, const CommandConstants& constants);
void Command607(CommandArgs* args, const CommandConstants& constants);
void Command608(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
