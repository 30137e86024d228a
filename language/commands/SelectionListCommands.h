// The commands that show a table's current selection in a list window built
// from its output form: 59 for display, 204 letting the records be changed
// (one routine; the dispatcher passes 7 and 18 and runs neither while the
// process is asked to end). The list itself belongs to the forms layer
// (SelectionListHooks); without it a call that passes every check raises
// runtime error 67.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

enum : SInt16 {
  kErrListParameters = 48,   // a selection mode outside 0..2, or a parameter left over
  kErrNoListDialogs = 79,    // the process may not run list windows
  kItemListStackSpace = 43,  // STR# 91 item: too little stack for the window
};

// Free stack bytes below which the list window is refused (-9996).
inline constexpr SInt32 kListWindowStack = 12000;

// The parameters, each optional, in this order: a table reference; a
// selection mode (a number 0, 1 or 2, 2 by default); a boolean option; an
// asterisk; a second asterisk. Without a table: the default table, else
// table 1 when the first asterisk is given, else runtime error 5.
void Command59(CommandArgs* args, const CommandConstants& constants);

// What a call that passed every check asks of the list.
struct SelectionListRequestRecord {
  SInt16 table = 0;
  bool modify = false;  // 204
  bool firstStar = false;
  // False only when the first asterisk came without the second.
  bool secondFlag = true;
  SInt32 mode = 2;
  bool option = false;
};

// The list of the selection: app/WebServerServices.cpp installs it (the form
// loops of web processes, the only processes whose interface flag is set).
// Empty: 67.
struct SelectionListHooks {
  // Runs the list (and the records opened from it) to its end; answers the
  // OK value, which it also sets.
  SInt16 (*openSelectionList)(const SelectionListRequestRecord& request) = nullptr;
};
SelectionListHooks& GetSelectionListHooks();

}  // namespace language::commands
