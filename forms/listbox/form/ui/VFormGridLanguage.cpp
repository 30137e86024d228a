// The list box form object's language interface: the operations of the
// list box commands.
//
// A command hands every list box it matched the reference it built, and a
// list box matches through its columns and headers too; so each operation
// on the list box as a whole asks DesignatesListBox first and leaves a list
// box named only through a column or a header alone (marked for redraw
// where the operation redraws). The column width and best size operations
// instead walk the designated items (VGridItemIterator).
//
// Row numbers come from methods: each is checked against the rows the
// arrays hold, after the view caught up with arrays a method may have
// grown or cut since the last refresh, before any array is touched.
#include <algorithm>
#include <cstring>

#include "forms/listbox/form/ui/VFormGrid.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/listbox/form/ui/VGridItemIterator.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VUniString.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/ui/views/VScrollBar.h"
#include "framework/ui/views/VScrolledView.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"

namespace forms {

namespace {

// Column widths and row heights the cell view holds in 16 bits.
constexpr SInt32 kLargestCellSize = 32000;

// Clamps before narrowing, so that the cast to 16 bits cannot wrap: -5 becomes 0 and 40000 becomes
// 32000.
SInt16 CellSize(SInt32 size) { return SInt16(std::clamp<SInt32>(size, 0, kLargestCellSize)); }

// A name resolved for the view's references, then handed over.
template <typename Set>
void SetResolved(ConstStr255Param name, SInt32 scope, Set set) {
  // The conversion rewrites the name in place, so it works on a copy and the caller's string stays
  // as it was. The length handed on is taken after the conversion and counts the length byte too:
  // a converted name of 5 characters is passed with 6.
  Str255 resolved;
  std::memcpy(resolved, name, size_t(name[0]) + 1);
  VFormGrid::ConvertNameForCompiledCode(resolved, scope);
  set(resolved, SInt32(resolved[0]) + 1);
}

}  // namespace

void VFormGrid::InsertColumn(SInt32 position, ConstStr255Param columnName,
                             ConstStr255Param arrayName, SInt32 arrayScope,
                             ConstStr255Param headerName, ConstStr255Param headerVariableName,
                             SInt32 headerVariableScope,
                             const language::commands::VFormObjectRef* reference) {
  // The column is made first, since every later call addresses it by number. Then come names,
  // defaults and variables, and the arrays are synchronised last, when the new column knows its
  // own.
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  if (DesignatesListBox(reference)) {
    // A position out of range is moved to the nearest end. With 4 columns, 0 becomes 1 and 9
    // becomes 5, which is just after the last column.
    const SInt32 column = std::clamp<SInt32>(position, 1, view->GetColumnCount() + 1);
    view->InsertColumns(column, 1, true);
    VStr<63> text;
    text.FromPString(columnName);
    view->SetColumnName(column, text);
    text.FromPString(headerName);
    view->SetHeaderName(column, text);
    view->ApplyColumnDefaults(column);
    view->ApplyHeaderDefaults(column);
    // The names are given to SetColumnVariables as they came, with their scopes; the references
    // set below get the converted names instead.
    VStr<63> array, header;
    array.FromPString(arrayName);
    header.FromPString(headerVariableName);
    view->SetColumnVariables(column, array, arrayScope, header, headerVariableScope);
    // An empty name sets no reference, so a column can be inserted without an array. The header
    // variable is treated alike.
    if (arrayName[0] != 0)
      SetResolved(arrayName, arrayScope, [&](const UInt8* name, SInt32 length) {
        view->SetColumnArrayRef(column, name, length);
      });
    if (headerVariableName[0] != 0)
      SetResolved(headerVariableName, headerVariableScope, [&](const UInt8* name, SInt32 length) {
        view->SetHeaderVariableRef(column, name, length);
      });
    (void)view->SyncWithArrays();
  }
  MarkDirty(false);
}

void VFormGrid::DeleteColumns(SInt32 position, SInt32 count,
                              const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  if (DesignatesListBox(reference) && view->IsValidColumn(position) && count > 0) {
    // The count is cut to the columns that remain: with 5 columns, position 4 and count 10 delete
    // 5 - 4 + 1 = 2. The position was checked just before, so the remainder is at least 1.
    view->DeleteColumns(position, std::min(count, view->GetColumnCount() - position + 1), true,
                        true);
    (void)view->SyncWithArrays();
  }
  MarkDirty(false);
}

SInt32 VFormGrid::GetColumnCount(const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  // 0 is also the answer when there is no view or the reference names only a column or a header.
  return view != nullptr && DesignatesListBox(reference) ? view->GetColumnCount() : 0;
}

bool VFormGrid::GetArrays(LangValue* columnNames, LangValue* headerNames, LangValue* columnPointers,
                          LangValue* headerPointers, LangValue* columnVisible,
                          LangValue* rowArrayPointers,
                          const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr || !DesignatesListBox(reference)) return false;
  // The first array that cannot be made ends the call with false. Those made before it stay filled
  // in, so a caller has to look at the result before using any of them.
  if (!view->GetColumnArrays(columnNames, columnPointers) ||
      !view->GetHeaderArrays(headerNames, headerPointers) ||
      !view->GetRowArrayPointers(rowArrayPointers))
    return false;
  NewBooleanArrayValue(columnVisible);
  // The type shows whether the array was really created; nothing is appended otherwise.
  if (columnVisible->type != kBooleanArrayType) return false;
  // Hidden columns are entered as well, from column 1 upward, so the order of the elements is the
  // order of the columns.
  for (SInt32 c = 1; c <= view->GetColumnCount(); ++c)
    if (!AppendBooleanArrayElement(columnVisible, view->IsColumnVisible(c))) return false;
  return true;
}

void VFormGrid::SetColumnWidth(SInt32 width, const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  VGridItemIterator items(this, reference);
  UInt8 kind = kGridItemNone;
  SInt32 index = 0;
  while (items.Next(&kind, &index)) {
    // For the list box itself column 0 is passed, which sets every column. A header gives its own
    // index, and as headers share the numbers of their columns, the column under it is resized.
    view->SetGridColumnWidth(kind == kGridItemListBox ? 0 : index, CellSize(width));
    MarkDirty(false);
  }
}

SInt32 VFormGrid::GetColumnWidth(const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr) return 0;
  VGridItemIterator items(this, reference);
  items.includeSelf = false;
  UInt8 kind = kGridItemNone;
  SInt32 index = 0;
  // Reads the first column or header designated. Nothing designated gives 0, as no view does.
  return items.Next(&kind, &index) ? view->GetColumnWidth(index, false) : 0;
}

// The height is first held to what 16 bits can carry and then raised to at least 1: 0 and -4 both
// become 1, and 40000 becomes 32000.
void VFormGrid::SetRowsHeight(SInt32 height, const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  // A row is at least one pixel high: rows of no height would all lie at
  // one place.
  if (DesignatesListBox(reference))
    view->SetRowHeight(std::max<SInt16>(CellSize(height), 1), 0, true);
  MarkDirty(false);
}

SInt16 VFormGrid::GetRowsHeight(const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  return view != nullptr && DesignatesListBox(reference) ? view->GetRowHeight(0, false) : 0;
}

void VFormGrid::GetMovedPositions(SInt32 kind, SInt32* from, SInt32* to,
                                  const language::commands::VFormObjectRef* reference) {
  *from = *to = 0;
  VFormGridView* view = GetView();
  if (view == nullptr || !DesignatesListBox(reference)) return;
  // Kind 1 asks for the last column move and kind 2 for the last row move. Any other kind leaves
  // both positions at the 0 set above.
  if (kind == 1) view->GetMovedColumn(from, to);
  if (kind == 2) view->GetMovedRow(from, to);
}

void VFormGrid::SetGridLines(bool horizontal, bool vertical,
                             const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  if (DesignatesListBox(reference)) {
    view->SetHorizontalLines(horizontal);
    view->SetVerticalLines(vertical);
  }
  MarkDirty(false);
}

void VFormGrid::SetGridLineColor(SInt32 color, bool horizontal, bool vertical,
                                 const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr || !DesignatesListBox(reference)) return;
  // A negative colour goes to the view unchanged; 0 and above is first turned into a packed
  // colour.
  const SInt32 rgb = color < 0 ? color : SInt32(PackPaletteColor(color));
  // Each direction is coloured only when asked for, so the other keeps its colour.
  if (horizontal) view->SetHorizontalLineColor(rgb);
  if (vertical) view->SetVerticalLineColor(rgb);
}

void VFormGrid::SelectRow(SInt32 row, SInt32 mode,
                          const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  // Negative rows are refused here, before the arrays are synchronised. With 10 rows, 0 to 10 then
  // pass the check below and 11 does not; in an empty list box even row 0 is refused.
  if (DesignatesListBox(reference) && row >= 0) {
    (void)view->SyncWithArrays();
    // Row 0 is every row; any other must be one the arrays hold, so the
    // selection never grows past them.
    if (row <= view->GetRowCount() && (row > 0 || view->GetRowCount() > 0)) {
      view->SelectRows(row, 1, mode, nullptr, false);
      view->SetCurrentRowInArrays(row, false);
      // Column 0 says that a row was chosen and not a cell, so GetClickedCell then finds no column
      // to point at.
      view->SetClickedCell(0, row);
      // Only modes 0 and 1 make the row the current one; any other mode changes the selection and
      // leaves the current row where it was.
      if (mode == 0 || mode == 1) view->SetCurrentRowIfValid(row);
    }
  }
  MarkDirty(false);
}

bool VFormGrid::InsertRow(SInt32 row, const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr || !DesignatesListBox(reference) || row < 0) return false;
  (void)view->SyncWithArrays();
  // One past the last row is allowed, to add at the end: with 10 rows, 11 is accepted and 12
  // refused. The result false tells the caller that no row was inserted.
  if (row > view->GetRowCount() + 1) return false;
  view->InsertRow(row);
  MarkDirty(false);
  return true;
}

void VFormGrid::DeleteRow(SInt32 row, const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr || !DesignatesListBox(reference)) return;
  (void)view->SyncWithArrays();
  // Narrower than the check in InsertRow: the row must exist, so 0 and one past the end are
  // refused, and in an empty list box every row is.
  if (row < 1 || row > view->GetRowCount()) return;
  view->DeleteRow(row);
  MarkDirty(false);
}

SInt32 VFormGrid::GetRowCount(const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  return view != nullptr && DesignatesListBox(reference) ? view->GetSelectionSize() : 0;
}

void VFormGrid::SortByColumns(const SInt32* columns, const SInt32* directions, SInt32 count,
                              const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  // Without a sort key there is nothing to do, and the arrays below are never built with a size of
  // 0 or less.
  if (view == nullptr || count < 1) return;
  if (DesignatesListBox(reference)) {
    VArrayLong keys(count), orders(count);
    for (SInt32 i = 0; i < count; ++i) {
      // The view's arrays count from 1 and the caller's from 0, so columns[0] becomes element 1.
      // Keys and orders are filled in step: the direction in element 2 belongs to the column in
      // element 2.
      keys.FromLong(columns[i], i + 1);
      orders.FromLong(directions[i], i + 1);
    }
    view->SortByColumns(keys, orders);
  }
  MarkDirty(false);
}

SInt32 VFormGrid::GetProperty(SInt32 property,
                              const language::commands::VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr || !DesignatesListBox(reference)) return 0;
  const bool headers = view->IsHeaderRowShown();
  // There may be no current pane. Both bars are then null and count as hidden, and the offsets
  // stay 0.
  VSplittedPane* pane = view->GetCurrentPane();
  const VScrollBar* horizontal = pane != nullptr ? pane->GetHorizontalBar() : nullptr;
  const VScrollBar* vertical = pane != nullptr ? pane->GetVerticalBar() : nullptr;
  const bool showsHorizontal = horizontal != nullptr && horizontal->IsVisible();
  const bool showsVertical = vertical != nullptr && vertical->IsVisible();
  SInt32 h = 0, v = 0;
  if (pane != nullptr && pane->GetScrolledView() != nullptr)
    pane->GetScrolledView()->GetScrollOffsets(&h, &v);
  // The codes go in pairs: 0 and 1 for the header row, 2 and 3 for the horizontal bar, 4 and 5 for
  // the vertical bar, each with whether it is shown and then its thickness. 6 and 7 are the scroll
  // offsets.
  switch (property) {
    case 0: return headers ? 1 : 0;
    case 1: return headers ? view->GetHeaderHeight(false) : 0;
    case 2: return showsHorizontal ? 1 : 0;
    // The thickness of a horizontal bar is its height, that of a vertical bar its width. The test
    // for being shown also keeps a null bar from being used.
    case 3: return showsHorizontal ? horizontal->GetHeight() : 0;
    case 4: return showsVertical ? 1 : 0;
    case 5: return showsVertical ? vertical->GetWidth() : 0;
    case 6: return h;
    case 7: return v;
    default: return 0;
  }
}

bool VFormGrid::GetClickedCell(SInt32* column, SInt32* row, PointerRecord* array,
                               const language::commands::VFormObjectRef* reference) {
  *column = *row = 0;
  VFormGridView* view = GetView();
  if (view == nullptr || !DesignatesListBox(reference)) return false;
  *column = view->GetClickedColumn();
  *row = view->GetClickedRow();
  // A column deleted since the click has no array to point at.
  if (view->IsValidColumn(*column)) (void)view->GetColumnArrayPointer(*column, array);
  // True means only that the reference names this list box. The column can still be 0 or no longer
  // valid, and the array pointer is then left unwritten.
  return true;
}

void VFormGrid::GetBestSize(SInt32* width, SInt32* height,
                            const language::commands::VFormObjectRef* reference) {
  *width = *height = 0;
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  VGridItemIterator items(this, reference);
  UInt8 kind = kGridItemNone;
  SInt32 index = 0;
  while (items.Next(&kind, &index)) {
    if (kind == kGridItemColumn) {
      view->GetBestColumnSize(index, width, height);
    } else if (kind == kGridItemHeader) {
      view->GetBestHeaderSize(index, width, height);
    } else {
      // For the list box as a whole the widths of the visible columns are added up and the
      // greatest height is kept. Columns of 80 and 60 under headers of 100 and 40 give 100 + 60 =
      // 160; heights of 200 and 180 give 200.
      const bool headers = view->IsHeaderRowShown();
      for (SInt32 c = 1; c <= view->GetColumnCount(); ++c) {
        if (!view->IsColumnVisible(c)) continue;
        // Zeroed for every column, so that with the header row hidden a header width of 0 never
        // wins over the column's own.
        SInt32 w = 0, h = 0, headerWidth = 0, headerHeight = 0;
        view->GetBestColumnSize(c, &w, &h);
        if (headers) view->GetBestHeaderSize(c, &headerWidth, &headerHeight);
        *width += std::max(w, headerWidth);
        *height = std::max(*height, h);
      }
      // A visible vertical bar takes room beside the columns, so its width comes on top: 160 and a
      // bar of 15 make 175.
      VSplittedPane* pane = view->GetCurrentPane();
      const VScrollBar* bar = pane != nullptr ? pane->GetVerticalBar() : nullptr;
      if (bar != nullptr && bar->IsVisible()) *width += bar->GetWidth();
    }
  }
}

// The two halves come from different places: the row is asked of the view, and is -1 without one,
// while the column is the one TrackDropOver stored. StartRowDrag sets that column to -1 at the
// start of a drag, and again after rows were dropped within the list box.
void VFormGrid::GetDropPosition(SInt32* row, SInt32* column) const {
  VFormGridView* view = GetView();
  *row = view != nullptr ? view->GetDropRow() : -1;
  *column = dropColumn;
}

}  // namespace forms
