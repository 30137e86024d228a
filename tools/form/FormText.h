// Forms written as text (docs/formats/form-text.md) and the writer of the
// compact form format (docs/formats/compact-form.md) that turns one into the
// bytes of a 'FOQ7' resource. The writer writes exactly what the forms'
// compact reader reads; names a form gives (its table, a field's source, a
// method's file) are resolved by the caller, which fills the numbers in.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace toolsform {

// The longest variable name a compact form item holds, and a stream form's.
inline constexpr size_t kCompactVariableNameLimit = 11;
inline constexpr size_t kStreamVariableNameLimit = 31;

// The highest border style a form text gives (0 is none; the looks
// interpret the others, forms/looks/ui/VI_Handler.h).
inline constexpr SInt32 kLastBorderStyle = 7;

// Opcodes of the compact format's object items.
enum FormItemKind : UInt8 {
  kItemField = 1,
  kItemRectangle = 2,
  kItemRoundRectangle = 3,
  kItemOval = 4,
  kItemText = 5,
  kItemLine = 6,
  kItemVariable = 9,
  kItemPicture = 10,
  kItemSubform = 11,
  kItemGroup = 18,
  kItemMatrix = 19,
  kItemGroupBox = 20,
  // A list box: its record fields and the grid view's settings block (the
  // stream docs/formats/list-box-settings.md gives), an item of this
  // program's compact forms (docs/formats/compact-form.md).
  kItemListBox = 22,
};

// Variable scopes of list box bindings (list-box-settings.md).
inline constexpr UInt8 kListBoxProcessScope = 1;
inline constexpr UInt8 kListBoxInterprocessScope = 2;
inline constexpr UInt8 kListBoxNoScope = 10;

// One column of a list box, its header and the array it shows. Names
// written with "<>" in front are interprocess (the scope says so; the name
// is kept without it).
struct ListBoxColumnText {
  std::string name;  // the column's object name
  std::string array;
  UInt8 arrayScope = kListBoxProcessScope;
  // 0 text, 1 string, 3 number, 4 date, 5 time, 6 picture, 7 boolean.
  UInt8 type = 0;
  SInt16 width = -1;
  bool enterable = true, resizable = true, visible = true;
  std::string entryFilter;
  // A display format (the number format; a boolean column's "true;false").
  std::string format;
  // The column method as written and its 'CCQ7' id (filled by the caller);
  // the events its method receives (form event codes 0 to 63).
  std::string methodFile;
  SInt16 methodId = 0;
  UInt32 eventMask[2] = {0, 0};
  std::string headerName, title, headerVariable;
  UInt8 headerScope = kListBoxNoScope;
  SInt32 line = 0;
};

// A list box's own settings besides its columns.
struct ListBoxText {
  std::string variable;  // the list box variable (row selection), empty none
  UInt8 variableScope = kListBoxProcessScope;
  UInt32 eventMask[2] = {0, 0};
  // The default row height: the grid view's own without `rowheight`.
  SInt16 rowHeight = 20;
  bool headerShown = true, horizontalBar = true, verticalBar = true;
  bool sortable = true, movableRows = true;
  SInt16 selectionMode = 3;  // 1 one row, 3 several rows
  bool horizontalLines = true, verticalLines = true;
  // The three longint row arrays: style, font colour, background colour.
  std::string rowArrays[3];
  UInt8 rowArrayScopes[3] = {kListBoxProcessScope, kListBoxProcessScope, kListBoxProcessScope};
  std::vector<ListBoxColumnText> columns;
};

struct FormObjectText {
  UInt8 kind = kItemRectangle;
  SInt16 top = 0, left = 0, bottom = 0, right = 0;
  // A variable's name (variables and active objects only: the format keeps
  // no other object's name); at most 11 characters, 31 in a stream form.
  std::string name;
  // A field's source as written ("[Table]Field") and as numbers.
  std::string sourceText;
  SInt16 table = 0;
  SInt16 field = 0;
  // A subform's source as the record keeps it: above 0 a subtable field of
  // the form's table, below 0 minus the number of the table it lists.
  SInt16 source = 0;
  // -- a subform's list --
  // The list form's name (at most 11 characters), its subformFlags byte,
  // selection mode and the actions of a double click on a row and below
  // the rows.
  std::string listForm;
  UInt8 subformFlags = 0;
  UInt8 selectionMode = 0;
  UInt8 rowDoubleClickAction = 0;
  UInt8 emptyDoubleClickAction = 0;
  UInt8 displayKind = 0;
  UInt8 action = 0;
  std::string format;
  SInt16 fontNumber = 0, fontSize = 0;
  UInt8 fontStyle = 0;
  UInt8 justification = 0;
  // Palette indexes; 1000 is none.
  SInt16 foreground = 1000, background = 1000;
  UInt8 maskChoice = 0;
  // A field the entry may not leave empty (the mark of its extra
  // properties).
  bool mandatory = false;
  SInt16 penWidth = 1, penHeight = 1;
  // A matrix's rows and columns (0: its frame alone).
  SInt16 matrixRows = 0, matrixColumns = 0;
  // The border style (a line's or shape's line style), 0 none: only a
  // stream form stores it, in the object's look option, which becomes the
  // run-time record's border style.
  SInt16 borderStyle = 0;
  // A field's or variable's drag settings (may be dragged, takes drops) and
  // the form events its method receives, when given: only a stream form
  // stores them (its chunk's flags and event mask).
  bool draggable = false, droppable = false;
  bool hasEvents = false;
  UInt32 events[2] = {0, 0};
  // A static text's or group box's text; a subform's form name.
  std::string text;
  std::vector<UInt8> pictureData;
  // The method's file as written (beside the form's text) and its 'CCQ7' id.
  std::string methodFile;
  SInt16 methodId = 0;
  // A group's members.
  std::vector<FormObjectText> members;
  // Entry options of a field or variable, written as its extra-properties
  // part when any is given: choice lists by name (the caller fills their
  // ids; -1 none) and a real maximum and minimum.
  std::string choiceList, requiredList, excludedList;
  SInt16 choiceListId = -1, requiredListId = -1, excludedListId = -1;
  bool hasMaximum = false, hasMinimum = false;
  double maximum = 0, minimum = 0;
  // The entry filter text of a field or variable (empty: none).
  std::string entryFilter;
  // A list box's settings and columns (kind kItemListBox; `name` is then
  // the list box's object name).
  ListBoxText listBox;
  // The line of the text the object was written on.
  SInt32 line = 0;
};

struct FormText {
  // Empty for a project form, which belongs to no table.
  std::string table;
  std::string name;
  // The form method's file as written (beside the form's text) and its
  // 'CCQ7' id, which the table's form list entry holds.
  std::string methodFile;
  SInt16 methodId = 0;
  // A list form's band markers, header, detail, break and footer (the
  // table's form list entry holds them); all 0 when not given.
  SInt16 bands[4] = {0, 0, 0, 0};
  // Pages 1 to n; compact forms have no page 0.
  std::vector<std::vector<FormObjectText>> pages;
  // `format stream`: stored as a layout chunk stream (tools/form/stream)
  // instead of the compact format; with `order swapped` least significant
  // byte first ('MROF').
  bool stream = false;
  bool swapped = false;
};

// Reads a form's text. False with `*error` naming `fileName`, the line and
// what was expected. The application's own forms belong to no table
// (needsTable false: the table line may be left out).
bool ParseFormText(const std::string& text, const std::string& fileName, FormText* form,
                   std::string* error, bool needsTable = true);

// The compact bytes of a form whose numbers are filled in.
std::vector<UInt8> WriteCompactForm(const FormText& form);

// A list box's settings block: the stream the grid view reads
// (VGridView::ReadFromStream) and writes, big-endian, its strings in UTF-16
// as the grid view writes them.
std::vector<UInt8> WriteListBoxSettings(const FormObjectText& listBox);

// The word a kind is written with ("field", "variable", ...).
const char* FormItemKindName(UInt8 kind);

}  // namespace toolsform
