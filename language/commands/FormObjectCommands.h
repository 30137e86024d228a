// The form object commands that change or read how the objects of the
// running method's form look, where they lie, which has the focus and what
// text is selected in it. Each names its objects by the
// object argument (FormObjectRefs.h) and reaches them through
// ForEachMatchingFormObject, so a method that runs for no displayed form
// changes nothing: that is every method of this server until the forms run
// time exists.
//
// Numbers and what they do without a form:
// - 164, 165, 166, 271, 628 (font, size, style, colours; Command164) and
//   235, 236, 237, 238, 603, 706 (entry filter, format, choice list,
//   enterable, visible, alignment; Command235), 194 (button text): nothing,
//   OK unchanged;
// - 894 (an object's display format): the empty text;
// - 707 (an object's alignment): 0, OK 0;
// - 843 (scroll bars) and 93 (invert button states): nothing, as they act
//   only while the form has a window;
// - 192 and 193 (reset and set buttons, Command192): a variable reference
//   sets that variable to 0 or 1 whether or not an object shows it; a field
//   reference does nothing; a name pattern finds no object;
// - 664 (move objects): nothing; 663 (object rectangle): 0 in the four
//   variables; 717 (best size): 0 in the width and height variables
//   (with a form, the forms run time measures each object: FormObjectHooks);
// - 898 (the form's object list): nothing, OK 0;
// - 206 (go to an object) and 210 (set the text selection): nothing, as
//   they act on the form window's entry context;
// - 209 (the text selection): -1 and -2 in the start and end variables
//   (the object, a field or variable, is there only with three
//   parameters);
// - 655 (the text being edited): the empty text (with a form window: the
//   focus object's text while it is edited, through EditedTextHooks);
// - 174 (redraw objects): sets the process's redraw-requested flag, as it
//   does in every case;
// - the list box commands (ListBoxCommands.h): the setters nothing; the
//   getters 831, 834, 836, 915 and 917, which ask the first matching list
//   box (FindFirstMatchingListBox): 0; 832 (the list box's arrays): OK 0,
//   the arrays untouched; 837, 844 (recorded cell positions) and 971 (the
//   current cell): nothing written.
//
// With a form, the list boxes among the matching objects take every one of
// these commands that means something to a list box (fonts, colours,
// filter, format, choice list, enterable, visible, alignment, header
// titles, scroll bars, best size) through ListBoxHooks, for themselves,
// their columns or their headers as the reference designates them.
#pragma once

#include <string>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"

namespace language::commands {

// The best size of a form object (717), measured by the forms run time;
// app/FormsRuntimeServices.cpp installs it. Empty: every object measures
// 0 x 0.
struct FormObjectCommandHooks {
  // The width and height the object (its record) needs to show its content;
  // maxWidth 0 for no maximum.
  void (*bestObjectSize)(void* objectRecord, SInt32 maxWidth, SInt32* width,
                         SInt32* height) = nullptr;
  // -- redrawing after a change of what objects show --
  // Marks the object (its record) for redrawing at the window's next
  // refresh: the subrecord commands' subforms over the changed subtable.
  void (*markForRedraw)(void* objectRecord) = nullptr;
};
FormObjectCommandHooks& FormObjectHooks();

// ---- The text being edited (655). Installed by app/FormsRuntimeServices.cpp:
// the text of the running process's form window's focus object while it is
// edited, as 8-bit text; false when none is. Empty: EDITED TEXT answers "".
struct EditedTextHookTable {
  bool (*editedText)(std::string* out) = nullptr;
};
EditedTextHookTable& EditedTextHooks();

void Command164(CommandArgs* args, const CommandConstants& constants);
void Command235(CommandArgs* args, const CommandConstants& constants);
void Command194(CommandArgs* args, const CommandConstants& constants);
void Command894(CommandArgs* args, const CommandConstants& constants);
void Command707(CommandArgs* args, const CommandConstants& constants);
void Command843(CommandArgs* args, const CommandConstants& constants);
void Command192(CommandArgs* args, const CommandConstants& constants);
void Command93(CommandArgs* args, const CommandConstants& constants);
void Command664(CommandArgs* args, const CommandConstants& constants);
void Command663(CommandArgs* args, const CommandConstants& constants);
void Command717(CommandArgs* args, const CommandConstants& constants);
void Command898(CommandArgs* args, const CommandConstants& constants);
void Command206(CommandArgs* args, const CommandConstants& constants);
void Command209(CommandArgs* args, const CommandConstants& constants);
void Command210(CommandArgs* args, const CommandConstants& constants);
void Command655(CommandArgs* args, const CommandConstants& constants);
void Command174(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
