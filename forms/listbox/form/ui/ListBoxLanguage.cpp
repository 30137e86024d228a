/*
 * Adapts the untyped calls of the language's list box commands to VFormGrid methods. A command
 * first gets a list box as an opaque pointer from one of the two lookup functions, then passes
 * that pointer back to an operation, which casts it to VFormGrid and forwards the arguments. The
 * hook table is the only state touched here, and it has to be filled before a command can reach a
 * grid. Most operations are plain forwarding; the exceptions convert colours or test a row before
 * forwarding.
 */
#include "forms/listbox/form/ui/ListBoxLanguage.h"

#include "forms/listbox/form/ui/VFormGrid.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "language/commands/ListBoxCommands.h"
#include "language/commands/ui/ColorNumbers.h"

namespace forms {

namespace {

using language::commands::ListBoxArrays;
using language::commands::ListBoxNewColumn;
using language::commands::VFormObjectRef;

// The commands hand list boxes over as the VObject the walk gave them.
VFormGrid* Grid(void* listBox) { return dynamic_cast<VFormGrid*>(static_cast<VObject*>(listBox)); }

// The language's colours are 0x00RRGGBB; the grid keeps 0x00BBGGRR. A
// negative colour (the look's default) stays as it is.
SInt32 GridColor(SInt32 rgb) {
  // The sign test has to come before the masks, which would turn -1 into 0x00FFFFFF, a real
  // colour. For other values the outer bytes change places and the middle one stays: 0x00FF8000
  // becomes 0x000080FF. The swap is its own inverse, so applying it twice gives the first colour
  // back.
  if (rgb < 0) return rgb;
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Answers null when the record's object is not a VFormGrid.
void* ListBoxOfRecord(void* objectRecord) {
  // The static cast checks nothing, so the caller must really pass a record handle.
  VFormGrid* grid =
      dynamic_cast<VFormGrid*>(VFormObject::OfRecord(static_cast<Handle>(objectRecord)));
  // The pointer is turned into a VObject before it becomes void, because Grid reads it back as a
  // VObject. A VFormGrid pointer stored directly could point elsewhere if the base does not sit at
  // the object's start.
  return grid != nullptr ? static_cast<VObject*>(grid) : nullptr;
}

// Takes a VObject as an untyped pointer and answers null for null or for an object of another
// class. The class test relies on the pointer having been a VObject pointer when it lost its type.
void* ListBoxOfObject(void* object) {
  VFormGrid* grid = object != nullptr ? Grid(object) : nullptr;
  return grid != nullptr ? static_cast<VObject*>(grid) : nullptr;
}

// The list box must be a non-null result of one of the lookups above, as Grid's result is used
// without a test here and in the operations below. The reference is handed on untested too, so a
// null one reaches the grid as null.
void InsertColumn(void* listBox, const VFormObjectRef* ref, const ListBoxNewColumn& column) {
  Grid(listBox)->InsertColumn(column.position, column.columnName, column.arrayName,
                              column.arrayScope, column.headerName, column.headerVariableName,
                              column.headerVariableScope, ref);
}

bool GetArrays(void* listBox, const VFormObjectRef* ref, const ListBoxArrays& arrays) {
  return Grid(listBox)->GetArrays(arrays.columnNames, arrays.headerNames, arrays.columnPointers,
                                  arrays.headerPointers, arrays.columnVisible,
                                  arrays.rowArrayPointers, ref);
}

void MovedPositions(void* listBox, const VFormObjectRef* ref, SInt32 kind, SInt32* from,
                    SInt32* to) {
  Grid(listBox)->GetMovedPositions(kind, from, to, ref);
}

void SortByColumns(void* listBox, const VFormObjectRef* ref, const SInt32* columns,
                   const SInt32* directions, SInt32 count) {
  Grid(listBox)->SortByColumns(columns, directions, count, ref);
}

// The two numbers give four colours, but the grid takes three: the second number's foreground is
// computed and dropped.
void SetColorNumbers(void* listBox, const VFormObjectRef* ref, SInt32 first, SInt32 second) {
  // The first number's foreground and background for the rows, the second's
  // background for the alternate rows.
  PackedColor foreground{}, background{}, alternateForeground{}, alternateBackground{};
  language::commands::ColorNumberToColors(first, &foreground, &background);
  language::commands::ColorNumberToColors(second, &alternateForeground, &alternateBackground);
  // The casts to SInt32 let GridColor apply its sign test, so a packed colour that comes out
  // negative passes unconverted.
  Grid(listBox)->SetColors(GridColor(SInt32(foreground)), GridColor(SInt32(background)),
                           GridColor(SInt32(alternateBackground)), ref);
}

void ScrollToRow(void* listBox, const VFormObjectRef* ref, SInt32 row, bool toTop) {
  VFormGrid* grid = Grid(listBox);
  // A grid built while the framework has no memory manager has no view, so this can be null.
  const VFormGridView* view = grid->GetView();
  // The row is checked against the view before anything is queued; -1
  // (the asterisk alone) stands for the first selected row, which the grid
  // view finds when the request runs (none: nothing moves).
  if (view == nullptr || (row != -1 && !view->IsValidRow(row))) return;
  grid->ScrollToRow(row, toTop, ref);
}

}  // namespace

void InstallListBoxLanguage(bool on) {
  // This must stay a reference: filling or clearing a copy would leave the commands' table as it
  // was.
  language::commands::ListBoxCommandHooks& hooks = language::commands::ListBoxHooks();
  if (!on) {
    // Assigning a fresh table resets every member at once, so a hook added later needs no line of
    // its own here.
    hooks = language::commands::ListBoxCommandHooks{};
    return;
  }
  hooks.listBoxOfRecord = ListBoxOfRecord;
  hooks.listBoxOfObject = ListBoxOfObject;
  hooks.insertColumn = InsertColumn;
  // The lambdas capture nothing and work on their arguments alone, so clearing the table leaves
  // nothing to release.
  hooks.deleteColumns = [](void* listBox, const VFormObjectRef* ref, SInt32 position,
                           SInt32 count) { Grid(listBox)->DeleteColumns(position, count, ref); };
  hooks.columnCount = [](void* listBox, const VFormObjectRef* ref) {
    return Grid(listBox)->GetColumnCount(ref);
  };
  hooks.getArrays = GetArrays;
  hooks.setColumnWidth = [](void* listBox, const VFormObjectRef* ref, SInt32 width) {
    Grid(listBox)->SetColumnWidth(width, ref);
  };
  hooks.columnWidth = [](void* listBox, const VFormObjectRef* ref) {
    return Grid(listBox)->GetColumnWidth(ref);
  };
  hooks.setRowsHeight = [](void* listBox, const VFormObjectRef* ref, SInt32 height) {
    Grid(listBox)->SetRowsHeight(height, ref);
  };
  hooks.rowsHeight = [](void* listBox, const VFormObjectRef* ref) {
    // The cast fixes the lambda's deduced return type as SInt32, whatever type the grid's method
    // returns.
    return SInt32(Grid(listBox)->GetRowsHeight(ref));
  };
  hooks.movedPositions = MovedPositions;
  hooks.setGridLines = [](void* listBox, const VFormObjectRef* ref, bool horizontal,
                          bool vertical) {
    Grid(listBox)->SetGridLines(horizontal, vertical, ref);
  };
  hooks.setGridLineColor = [](void* listBox, const VFormObjectRef* ref, SInt32 color,
                              bool horizontal, bool vertical) {
    Grid(listBox)->SetGridLineColor(color, horizontal, vertical, ref);
  };
  hooks.rowCount = [](void* listBox, const VFormObjectRef* ref) {
    return Grid(listBox)->GetRowCount(ref);
  };
  hooks.selectRow = [](void* listBox, const VFormObjectRef* ref, SInt32 row, SInt32 mode) {
    Grid(listBox)->SelectRow(row, mode, ref);
  };
  hooks.insertRow = [](void* listBox, const VFormObjectRef* ref, SInt32 row) {
    return Grid(listBox)->InsertRow(row, ref);
  };
  hooks.deleteRow = [](void* listBox, const VFormObjectRef* ref, SInt32 row) {
    Grid(listBox)->DeleteRow(row, ref);
  };
  hooks.sortByColumns = SortByColumns;
  hooks.property = [](void* listBox, const VFormObjectRef* ref, SInt32 number) {
    return Grid(listBox)->GetProperty(number, ref);
  };
  hooks.clickedCell = [](void* listBox, const VFormObjectRef* ref, SInt32* column, SInt32* row,
                         PointerRecord* array) {
    return Grid(listBox)->GetClickedCell(column, row, array, ref);
  };
  // No reference is passed here, and the row comes before the column, the reverse of clickedCell.
  // Both are SInt32 pointers, so the compiler would not notice a swap.
  hooks.dropPosition = [](void* listBox, SInt32* row, SInt32* column) {
    Grid(listBox)->GetDropPosition(row, column);
  };
  hooks.bestSize = [](void* listBox, const VFormObjectRef* ref, SInt32* width, SInt32* height) {
    Grid(listBox)->GetBestSize(width, height, ref);
  };

  // The form object interface with the reference.
  hooks.setFontNumber = [](void* listBox, const VFormObjectRef* ref, SInt16 font) {
    Grid(listBox)->SetFontNumber(font, ref);
  };
  hooks.setFontSize = [](void* listBox, const VFormObjectRef* ref, SInt16 size) {
    Grid(listBox)->SetFontSize(size, ref);
  };
  hooks.setFontStyle = [](void* listBox, const VFormObjectRef* ref, UInt8 style) {
    Grid(listBox)->SetFontStyle(style, ref);
  };
  hooks.setColors = [](void* listBox, const VFormObjectRef* ref, SInt32 foreground,
                       SInt32 background, SInt32 alternate) {
    // Each colour is converted separately, so a call can mix real colours with negative ones:
    // 0x000000FF becomes 0x00FF0000 while -1 stays -1.
    Grid(listBox)->SetColors(GridColor(foreground), GridColor(background), GridColor(alternate),
                             ref);
  };
  hooks.setColorNumbers = SetColorNumbers;
  hooks.setEntryFilter = [](void* listBox, const VFormObjectRef* ref, ConstStr255Param filter) {
    Grid(listBox)->SetEntryFilter(filter, ref);
  };
  hooks.setDisplayFormat = [](void* listBox, const VFormObjectRef* ref, ConstStr255Param format) {
    Grid(listBox)->SetDisplayFormat(format, ref);
  };
  // The text is written to the caller's buffer, which arrives as a bare pointer without a size, so
  // it must be a full Str255 of 256 bytes.
  hooks.displayFormat = [](void* listBox, const VFormObjectRef* ref, Str255 out) {
    Grid(listBox)->GetDisplayFormat(out, ref);
  };
  hooks.setChoiceList = [](void* listBox, const VFormObjectRef* ref, SInt16 listId) {
    Grid(listBox)->SetChoiceList(listId, ref);
  };
  hooks.setEnterable = [](void* listBox, const VFormObjectRef* ref, bool enterable) {
    Grid(listBox)->SetEnterable(enterable, ref);
  };
  hooks.setHidden = [](void* listBox, const VFormObjectRef* ref, bool hidden) {
    // The middle argument is fixed at false, so commands have no way to set it.
    Grid(listBox)->SetHidden(hidden, false, ref);
  };
  hooks.setJustification = [](void* listBox, const VFormObjectRef* ref, SInt16 code) {
    Grid(listBox)->SetJustification(code, ref);
  };
  hooks.justification = [](void* listBox, const VFormObjectRef* ref) {
    return Grid(listBox)->GetJustification(ref);
  };
  hooks.setLabel = [](void* listBox, const VFormObjectRef* ref, ConstStr255Param text) {
    Grid(listBox)->SetLabel(text, ref);
  };
  hooks.setScrollBars = [](void* listBox, const VFormObjectRef* ref, SInt32 horizontal,
                           SInt32 vertical) {
    Grid(listBox)->SetScrollBars(horizontal, vertical, ref);
  };

  // Scrolling and going to a cell.
  hooks.scrollToRow = ScrollToRow;
  // Unlike ScrollToRow, this does not check the row against the view; the number goes to the grid
  // as given.
  hooks.gotoCell = [](void* listBox, const VFormObjectRef* ref, SInt32 row) {
    Grid(listBox)->GotoCell(row, ref);
  };
}

}  // namespace forms
