// The list box commands, and the list box operations through which they and
// the form object commands act on the list boxes of the running method's
// form.
//
// Each command takes the object argument (FormObjectRefs.h). A command that
// changes something calls its operation on every list box (object kind 22)
// of the form that the reference designates, through a column or a header
// too; a command that answers calls it on the first such list box only
// (FindFirstMatchingListBox) and answers 0 when there is none. Whether the
// reference names the list box itself, one of its columns or one of its
// headers is the list box's own question: the operations answer it.
//
// Row and column numbers a method gives are checked here against the list
// box before any operation sees them (RowInListBox): a row below 1, or one
// the arrays do not hold, selects, inserts or deletes nothing. Numbers are
// read as 32 bits and every count derived from them is held in range.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

struct LangValue;
struct PointerRecord;

namespace language::commands {

class VFormObjectRef;

// What command 829 gives the new column: its names, cut to 31 characters,
// and its two variables (an empty name and scope 10 when the argument is no
// variable; scopes 0 local, 1 process, 2 interprocess).
struct ListBoxNewColumn {
  SInt32 position = 1;
  Str31 columnName = {0};
  Str31 arrayName = {0};
  SInt32 arrayScope = 10;
  Str31 headerName = {0};
  Str31 headerVariableName = {0};
  SInt32 headerVariableScope = 10;
};

// The six arrays of command 832, each an empty value the operation makes of
// its type: column names, header names, column array pointers, header
// variable pointers, column visibility, the three row array pointers.
struct ListBoxArrays {
  LangValue* columnNames = nullptr;
  LangValue* headerNames = nullptr;
  LangValue* columnPointers = nullptr;
  LangValue* headerPointers = nullptr;
  LangValue* columnVisible = nullptr;
  LangValue* rowArrayPointers = nullptr;
};

// The list box operations. A list box is its run-time object as the walk
// hands it over (a VObject pointer); every operation takes the reference the
// command built, so the list box can tell whether it names the list box
// itself, a column or a header. forms/listbox/form/ui/ListBoxLanguage.cpp
// fills every member (forms::InstallListBoxLanguage, over VFormGrid's
// language interface in VFormGridLanguage.cpp), which
// app/FormsRuntimeServices.cpp calls when the server's forms start. Empty:
// listBoxOfRecord answers nil, so no object of a form is a list box, the
// setters change nothing and the getters answer 0; any other empty member
// makes its operation do nothing (a getter answers 0).
struct ListBoxCommandHooks {
  // The list box of a form object record, or of the object a method runs
  // for; nil for any other object.
  void* (*listBoxOfRecord)(void* objectRecord) = nullptr;
  void* (*listBoxOfObject)(void* object) = nullptr;

  // -- the list box commands --
  void (*insertColumn)(void* listBox, const VFormObjectRef* ref,
                       const ListBoxNewColumn& column) = nullptr;
  void (*deleteColumns)(void* listBox, const VFormObjectRef* ref, SInt32 position,
                        SInt32 count) = nullptr;
  SInt32 (*columnCount)(void* listBox, const VFormObjectRef* ref) = nullptr;
  // True when all six arrays were made.
  bool (*getArrays)(void* listBox, const VFormObjectRef* ref,
                    const ListBoxArrays& arrays) = nullptr;
  void (*setColumnWidth)(void* listBox, const VFormObjectRef* ref, SInt32 width) = nullptr;
  SInt32 (*columnWidth)(void* listBox, const VFormObjectRef* ref) = nullptr;
  void (*setRowsHeight)(void* listBox, const VFormObjectRef* ref, SInt32 height) = nullptr;
  SInt32 (*rowsHeight)(void* listBox, const VFormObjectRef* ref) = nullptr;
  // Kind 1 the column moved last, 2 the row moved last.
  void (*movedPositions)(void* listBox, const VFormObjectRef* ref, SInt32 kind, SInt32* from,
                         SInt32* to) = nullptr;
  void (*setGridLines)(void* listBox, const VFormObjectRef* ref, bool horizontal,
                       bool vertical) = nullptr;
  void (*setGridLineColor)(void* listBox, const VFormObjectRef* ref, SInt32 color, bool horizontal,
                           bool vertical) = nullptr;
  // The rows the list box shows (its arrays' rows): what a method's row
  // number is checked against.
  SInt32 (*rowCount)(void* listBox, const VFormObjectRef* ref) = nullptr;
  void (*selectRow)(void* listBox, const VFormObjectRef* ref, SInt32 row, SInt32 mode) = nullptr;
  bool (*insertRow)(void* listBox, const VFormObjectRef* ref, SInt32 row) = nullptr;
  void (*deleteRow)(void* listBox, const VFormObjectRef* ref, SInt32 row) = nullptr;
  // count keys; direction 1 ascending, 2 or 0 descending.
  void (*sortByColumns)(void* listBox, const VFormObjectRef* ref, const SInt32* columns,
                        const SInt32* directions, SInt32 count) = nullptr;
  SInt32 (*property)(void* listBox, const VFormObjectRef* ref, SInt32 number) = nullptr;
  // The last clicked cell and a pointer to its column's array (a nil
  // variable pointer when there is none); false when the reference does not
  // name the list box itself.
  bool (*clickedCell)(void* listBox, const VFormObjectRef* ref, SInt32* column, SInt32* row,
                      PointerRecord* array) = nullptr;
  // The row and column of the drop being handled on the list box.
  void (*dropPosition)(void* listBox, SInt32* row, SInt32* column) = nullptr;
  // The best width and height of what the reference designates.
  void (*bestSize)(void* listBox, const VFormObjectRef* ref, SInt32* width,
                   SInt32* height) = nullptr;

  // -- the form object commands' list box cases --
  void (*setFontNumber)(void* listBox, const VFormObjectRef* ref, SInt16 font) = nullptr;
  void (*setFontSize)(void* listBox, const VFormObjectRef* ref, SInt16 size) = nullptr;
  void (*setFontStyle)(void* listBox, const VFormObjectRef* ref, UInt8 style) = nullptr;
  // RGB values 0x00RRGGBB, negative for the look's default.
  void (*setColors)(void* listBox, const VFormObjectRef* ref, SInt32 foreground, SInt32 background,
                    SInt32 alternateBackground) = nullptr;
  // The language's colour numbers (a foreground and background each), the
  // second for the alternate rows.
  void (*setColorNumbers)(void* listBox, const VFormObjectRef* ref, SInt32 first,
                          SInt32 second) = nullptr;
  void (*setEntryFilter)(void* listBox, const VFormObjectRef* ref,
                         ConstStr255Param filter) = nullptr;
  void (*setDisplayFormat)(void* listBox, const VFormObjectRef* ref,
                           ConstStr255Param format) = nullptr;
  void (*displayFormat)(void* listBox, const VFormObjectRef* ref, Str255 out) = nullptr;
  // -1 for none.
  void (*setChoiceList)(void* listBox, const VFormObjectRef* ref, SInt16 listId) = nullptr;
  void (*setEnterable)(void* listBox, const VFormObjectRef* ref, bool enterable) = nullptr;
  void (*setHidden)(void* listBox, const VFormObjectRef* ref, bool hidden) = nullptr;
  // The object codes 0, 8, 11, 9.
  void (*setJustification)(void* listBox, const VFormObjectRef* ref, SInt16 code) = nullptr;
  SInt16 (*justification)(void* listBox, const VFormObjectRef* ref) = nullptr;
  void (*setLabel)(void* listBox, const VFormObjectRef* ref, ConstStr255Param text) = nullptr;
  // 1 shows, 0 or 2 hides, anything else leaves a bar as it is.
  void (*setScrollBars)(void* listBox, const VFormObjectRef* ref, SInt32 horizontal,
                        SInt32 vertical) = nullptr;

  // -- scrolling and going to a cell (906, 870) --
  // Queues a scroll to the row (shown at the top when toTop), run at the
  // list box's next refresh, when the reference names the list box or a
  // column. A row the view does not hold, -1 among them, queues nothing.
  void (*scrollToRow)(void* listBox, const VFormObjectRef* ref, SInt32 row, bool toTop) = nullptr;
  // Goes to the row in the column the reference names: edits the cell when
  // the column is enterable, else selects the row alone. A negative row is
  // the list box variable's current row; a row the view does not hold does
  // nothing.
  void (*gotoCell)(void* listBox, const VFormObjectRef* ref, SInt32 row) = nullptr;
};
ListBoxCommandHooks& ListBoxHooks();

// The list box of an object record the walk visited; nil for any other.
void* ListBoxOfRecord(void* objectRecord);
// The list box a run-time form object is; nil for any other.
void* ListBoxOfObject(void* object);

// 906's and 870's list box cases, for the form run time, which meets the
// list boxes in its own walks: the scroll request and the go-to-cell of one
// list box with the reference the command built.
void ScrollListBoxToRow(void* listBox, const VFormObjectRef* ref, SInt32 row, bool toTop);
void GoToListBoxCell(void* listBox, const VFormObjectRef* ref, SInt32 row);

void Command829(CommandArgs* args, const CommandConstants& constants);
void Command830(CommandArgs* args, const CommandConstants& constants);
void Command831(CommandArgs* args, const CommandConstants& constants);
void Command832(CommandArgs* args, const CommandConstants& constants);
void Command833(CommandArgs* args, const CommandConstants& constants);
void Command834(CommandArgs* args, const CommandConstants& constants);
void Command835(CommandArgs* args, const CommandConstants& constants);
void Command836(CommandArgs* args, const CommandConstants& constants);
void Command837(CommandArgs* args, const CommandConstants& constants);
void Command841(CommandArgs* args, const CommandConstants& constants);
void Command842(CommandArgs* args, const CommandConstants& constants);
void Command912(CommandArgs* args, const CommandConstants& constants);
void Command913(CommandArgs* args, const CommandConstants& constants);
void Command914(CommandArgs* args, const CommandConstants& constants);
void Command915(CommandArgs* args, const CommandConstants& constants);
void Command916(CommandArgs* args, const CommandConstants& constants);
void Command917(CommandArgs* args, const CommandConstants& constants);
void Command971(CommandArgs* args, const CommandConstants& constants);

// The form object commands' change (164 to 166, 271, 628, 235 to 238,
// 603, 706, 194, 843: args->command) on one list box the walk visited, with
// the parameters that follow the object argument.
void ApplyObjectCommandToListBox(void* listBox, CommandArgs* args, const VFormObjectRef* ref);

// 608's list box case: while a method handles a drop on a list box, the
// row dropped at, and its column into the optional variable. False when the
// method runs for no list box.
bool AnswerListBoxDropPosition(CommandArgs* args);

}  // namespace language::commands
