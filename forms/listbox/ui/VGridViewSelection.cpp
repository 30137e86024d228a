// The grid view's rows as the language sees them: the selection in the list
// box variable, the current element of every array, moving a row, sorting
// the arrays together, and finding the next cell to edit.
//
// Arrays of one list box may differ in length (a method can resize any of
// them): the rows a move or a sort touches are those every column array
// holds, so an element beyond the shortest array is never read or written
// by them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "forms/listbox/ui/VGridView.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VValue.h"
#include "framework/system/HandleUtilities.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "language/core/ArrayStorage.h"
#include "language/core/ArrayVariables.h"
#include "language/core/LangArrays.h"
#include "language/core/MultiArraySort.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace {

// The scope as the variable access takes it; 10 names no table.
UInt8 AccessScope(SInt32 scope) { return scope >= 0 && scope <= 2 ? UInt8(scope) : UInt8(0xFF); }

// The cast is made only after the data has said that it is variable data. Null and other kinds of
// data both give null, so callers need a single test.
VGridVarData* VarDataOf(VGridData* data) {
  return data != nullptr && data->IsVariableData() ? static_cast<VGridVarData*>(data) : nullptr;
}

// Looks the array up by its reference and not by its display name. The head is read afresh at each
// call because a method may have resized or replaced the array since. data must not be null.
ArrayVariable ReadBound(const VGridVarData* data) {
  return ReadArrayVariable(AccessScope(data->GetArrayScope()), data->GetArrayRef());
}

// The types are tested as a range, so this depends on the order of the type constants. An array
// that was found but has no storage is refused as well.
bool IsSortableArray(const ArrayVariable& array) {
  return array.found && array.type >= kTwoDimArrayType && array.type <= kBooleanArrayType &&
         array.head.storage != nullptr;
}

// Copies the head but not the elements: the value shares the variable's storage. Writing through
// it changes the variable, and it must not be disposed.
LangValue AsValue(const ArrayVariable& array) {
  LangValue value;
  value.type = array.type;
  value.array = array.head;
  return value;
}

// The elements the array really holds: its count, cut where its storage
// ends.
SInt32 HeldElements(const LangValue* array) {
  // A count of 10 over storage for 6 elements gives 6, and a negative count gives 0, so loops over
  // 1 .. result stay inside the storage.
  if (!IsArrayType(array->type) || array->array.storage == nullptr) return 0;
  return std::max<SInt32>(std::min<SInt32>(array->array.count, StoredElementLimit(array)), 0);
}

SInt32 HeldElements(const ArrayVariable& array) {
  const LangValue value = AsValue(array);
  return array.found ? HeldElements(&value) : 0;
}

// Booleans are packed eight to a byte, lowest bit first, and element 0 has a bit too. Element 10
// is bit 2 of byte 1.
bool GetBit(Handle storage, SInt32 i) {
  return (LoadArrayElement<UInt8>(storage, i >> 3) >> (i & 7)) & 1;
}

// Sets element i; true when it changed.
bool SetBit(Handle storage, SInt32 i, bool on) {
  // The whole byte is read and written back, so the seven neighbours keep their values. Clearing
  // element 10 masks byte 1 with the complement of 0x04.
  const UInt8 byte = LoadArrayElement<UInt8>(storage, i >> 3);
  const UInt8 bit = UInt8(1u << (i & 7));
  const UInt8 next = on ? UInt8(byte | bit) : UInt8(byte & ~bit);
  if (next == byte) return false;
  StoreArrayElement(storage, i >> 3, next);
  return true;
}

// The range first .. first + count - 1 held to 1 .. size, in 64 bits so a
// huge count cannot wrap; lo > hi when it is empty.
void ClampRange(SInt32 first, SInt32 count, SInt32 size, SInt32* lo, SInt32* hi) {
  *lo = first;
  // With first 3, count 4 and size 5 the last row would be 6, so hi becomes 5. A count of 0 gives
  // hi = first - 1, which is empty. lo is not raised, so callers pass a first of at least 1.
  const SInt64 last = SInt64(first) + SInt64(count) - 1;
  *hi = SInt32(std::min<SInt64>(last, size));
}

// One array of a sort request, with where it is written back.
struct SortedArray {
  // The name is borrowed from the column's or row array's binding, which must outlive the request.
  UInt8 scope = 0;
  const UInt8* name = nullptr;
  ArrayVariable array;
};

// Adds the array unless its storage is in the request already: an array
// listed twice would be moved twice by the one permutation. Answers its
// index in the request.
SInt16 AddSorted(std::vector<SortedArray>* arrays, UInt8 scope, const UInt8* name,
                 const ArrayVariable& array) {
  // Two columns bound to one array share its storage handle, so the second gets the index of the
  // first and the array is sorted once.
  for (size_t i = 0; i < arrays->size(); ++i) {
    if ((*arrays)[i].array.head.storage == array.head.storage) return SInt16(i);
  }
  arrays->push_back(SortedArray{scope, name, array});
  return SInt16(arrays->size() - 1);
}

}  // namespace

VGridEventRecorder::~VGridEventRecorder() = default;

// Tells whether a click can no longer become a double click. It is not settled while the button is
// down; after that it is settled once the double-click time has passed or the mouse has left the
// cell.
bool VGridEventRecorder::IsClickSettled() const {
  if (Button()) return false;
  if (TickCount() - fTick > GetDblTime()) return true;
  VRect cell;
  fView->GetCellRect(fColumn, fRow, &cell, false);
  SInt32 left = cell.GetLeft(), top = cell.GetTop();
  // The cell rectangle counts from the first row and ignores scrolling. The header's height moves
  // it down and the pane's offsets move it back, so that it can be compared with the mouse.
  // Without a pane no offset is applied.
  if (fView->IsHeaderRowShown()) top += fView->GetHeaderHeight(false);
  if (fPane != nullptr) {
    SInt32 dh = 0, dv = 0;
    fPane->GetScrollOffsets(&dh, &dv);
    left -= dh;
    top -= dv;
  }
  SInt32 h = 0, v = 0;
  fView->GetMouse(&h, &v);
  const bool inside =
      h >= left && h < left + cell.GetWidth() && v >= top && v < top + cell.GetHeight();
  return !inside;
}

// ---- Selection.

void VGridView::ApplyRowSelection(LangValue* array, SInt32 first, SInt32 count, SInt32 mode,
                                  bool* changed) const {
  // Cleared first, so that the early returns report no change.
  if (changed != nullptr) *changed = false;
  if (array == nullptr || array->type != kBooleanArrayType || array->array.storage == nullptr)
    return;
  const SInt32 size = HeldElements(array);
  const bool singleRow = GetSelectionMode() == 1;
  SInt32 lo = 1, hi = size;
  // A first row below 1 means all the rows, whatever count says. Adding in a single-row list is
  // the exception: it takes row 1 alone, or nothing when the array is empty.
  if (first < 1) {
    if (mode == 1 && singleRow) hi = std::min<SInt32>(1, size);
  } else {
    ClampRange(first, count, size, &lo, &hi);
  }
  Handle storage = array->array.storage;
  bool any = false;
  switch (mode) {
    case 0:
      // One pass sets the rows inside the range and clears those outside. The |= does not
      // short-circuit, so SetBit still runs for each row after the first change.
      for (SInt32 i = size; i >= 1; --i) any |= SetBit(storage, i, i >= lo && i <= hi);
      break;
    case 1:
      if (singleRow) {
        // A single-row list gives up its old selection before the new row is added.
        for (SInt32 i = 1; i <= size; ++i) any |= SetBit(storage, i, false);
      }
      for (SInt32 i = lo; i <= hi; ++i) any |= SetBit(storage, i, true);
      break;
    case 2:
      for (SInt32 i = lo; i <= hi; ++i) any |= SetBit(storage, i, false);
      break;
    default: break;
  }
  if (changed != nullptr) *changed = any;
}

void VGridView::SelectRows(SInt32 first, SInt32 count, SInt32 mode, bool* changed, bool grow) {
  if (changed != nullptr) *changed = false;
  if (fSelectionArray == nullptr) return;
  const UInt8 scope = AccessScope(fSelectionArray->GetArrayScope());
  ConstStr255Param name = fSelectionArray->GetArrayRef();
  ArrayVariable array = ReadArrayVariable(scope, name);
  if (grow) {
    // The last row that must exist: first 5 with count 3 needs 7 rows. The sum is taken in 64 bits
    // so that it cannot wrap before the limit below is tested.
    const SInt64 needed = first < 1 ? SInt64(count) : SInt64(first) + SInt64(count) - 1;
    // A boolean array of 2^31 bits is past what an element count holds.
    const bool tooShort = array.type != kBooleanArrayType || HeldElements(array) < needed;
    if (needed > 0 && needed <= 0x7FFFFFF0 && tooShort) {
      LangValue value;
      // Goes on when the variable exists, or when its scope has a table in which a new one can be
      // stored.
      if (GetTypedVariable(nullptr, scope, name, &value, nullptr, nullptr, nullptr) ||
          GetVariableTable(nullptr, scope) != nullptr) {
        if (value.type == kBooleanArrayType) {
          // The storage grows in place: the table keeps the same handle.
          if (PrepareArrayValue(&value, kBooleanArrayType, SInt32(needed), true, 0, false))
            (void)SetTypedVariable(nullptr, scope, name, &value, nullptr, nullptr);
        } else {
          // The variable is missing or holds another type, so it cannot be grown. A new boolean
          // array is built beside it.
          LangValue fresh;
          if (PrepareArrayValue(&fresh, kBooleanArrayType, SInt32(needed), true, 0, false)) {
            // The old contents go only once their replacement is stored.
            if (SetTypedVariable(nullptr, scope, name, &fresh, nullptr, nullptr)) {
              DisposeValue(&value);
            } else {
              // The variable did not take the new array, so it is still ours to free, and the old
              // contents stay in place.
              DisposeValue(&fresh);
            }
          }
        }
      }
      // The head read at the start is out of date after growing, since the count and the storage
      // may both be new.
      array = ReadArrayVariable(scope, name);
    }
  }
  // Without grow, or when growing failed, a variable that is not a boolean array is left alone.
  if (array.type != kBooleanArrayType || array.head.storage == nullptr) return;
  LangValue value = AsValue(array);
  bool any = false;
  ApplyRowSelection(&value, first, count, mode, &any);
  // The bits have already changed in the shared storage. The write announces that, and is left out
  // when no bit changed.
  if (any) (void)WriteArrayVariable(scope, name, array);
  if (changed != nullptr) *changed = any;
}

void VGridView::SetFlagRange(VArrayBoolean* flags, SInt32 first, SInt32 count, SInt32 mode,
                             bool* changed) {
  if (changed != nullptr) *changed = false;
  if (flags == nullptr) return;
  const SInt32 size = flags->GetCount();
  SInt32 lo = 1, hi = 0;
  // Here a first row below 1 is raised to 1 and count still applies: first 0 with count 3 covers
  // rows 1 .. 3, unlike ApplyRowSelection, which takes all rows.
  ClampRange(std::max<SInt32>(first, 1), count, size, &lo, &hi);
  bool any = false;
  // Writes a flag only when it differs, so any ends up true only if a flag was really changed.
  auto set = [&](SInt32 i, bool on) {
    if (flags->GetBoolean(i) != on) {
      flags->FromBoolean(on, i);
      any = true;
    }
  };
  switch (mode) {
    case 0:
      for (SInt32 i = size; i >= 1; --i) set(i, i >= lo && i <= hi);
      break;
    case 1:
      for (SInt32 i = lo; i <= hi; ++i) set(i, true);
      break;
    case 2:
      for (SInt32 i = lo; i <= hi; ++i) set(i, false);
      break;
    default: break;
  }
  if (changed != nullptr) *changed = any;
}

bool VGridView::IsRowSelected(SInt32 row) const {
  if (fSelectionArray == nullptr || row < 1) return false;
  const ArrayVariable array = ReadBound(fSelectionArray);
  // The row is compared with the elements held before its bit is read, so a row past the end
  // answers false.
  if (array.type != kBooleanArrayType || row > HeldElements(array)) return false;
  return GetBit(array.head.storage, row);
}

// The number of elements in the selection array, not the number of selected rows.
SInt32 VGridView::GetSelectionSize() const {
  if (fSelectionArray == nullptr) return 0;
  const ArrayVariable array = ReadBound(fSelectionArray);
  return array.type == kBooleanArrayType ? HeldElements(array) : 0;
}

SInt32 VGridView::GetSelectionCurrentRow() const {
  return fSelectionArray != nullptr ? fSelectionArray->GetCurrentRow() : -1;
}

void VGridView::SetCurrentRowInArrays(SInt32 row, bool notify) {
  // Row 0 is let through, while a negative row leaves the arrays as they are.
  if (row < 0) return;
  // Without notify each array takes its own write as seen, so the views'
  // next look reports no change.
  for (SInt32 c = 1; c <= GetColumnCount(); ++c) {
    VGridColumn* column = GetGridColumn(c);
    if (VGridVarData* data = column ? VarDataOf(column->GetData()) : nullptr)
      data->SetCurrentRow(row, !notify);
  }
  if (fSelectionArray != nullptr) fSelectionArray->SetCurrentRow(row, !notify);
  for (VGridVarData* data : fRowArrays)
    if (data != nullptr) data->SetCurrentRow(row, !notify);
}

// ---- Rows.

SInt32 VGridView::ShortestColumnArray() const {
  // -1 means that no array has been seen yet, which keeps it apart from an empty array's 0.
  // Lengths 5, 3 and 4 give 3; no usable array gives 0.
  SInt32 shortest = -1;
  for (SInt32 c = 1; c <= GetColumnCount(); ++c) {
    VGridColumn* column = GetGridColumn(c);
    VGridVarData* data = column ? VarDataOf(column->GetData()) : nullptr;
    if (data == nullptr) continue;
    const ArrayVariable array = ReadBound(data);
    if (!IsSortableArray(array)) continue;
    const SInt32 n = HeldElements(array);
    shortest = shortest < 0 ? n : std::min(shortest, n);
  }
  return std::max<SInt32>(shortest, 0);
}

void VGridView::MoveRow(SInt32 from, SInt32 to) {
  if (from == to) return;
  const SInt32 rows = ShortestColumnArray();
  if (from < 1 || to < 1 || from > rows || to > rows) return;
  auto move = [from, to](VGridVarData* data) {
    // A row array shorter than the rows keeps its elements where they are.
    if (HeldElements(ReadBound(data)) < std::max(from, to)) return;
    // The value is taken out before its element is deleted. No adjustment of to is needed: moving
    // 2 to 4 in A B C D gives A C D, then a gap at 4, then A C D B. GetValue hands over the
    // object, so it is deleted even when a step fails.
    VValue* value = data->GetValue(from);
    if (data->DeleteRows(from, 1) && data->InsertRows(to, 1)) (void)data->SetValue(to, value);
    delete value;
  };
  for (SInt32 c = 1; c <= GetColumnCount(); ++c) {
    VGridColumn* column = GetGridColumn(c);
    if (VGridVarData* data = column ? VarDataOf(column->GetData()) : nullptr) move(data);
  }
  for (VGridVarData* data : fRowArrays)
    if (data != nullptr) move(data);
  SetCurrentRowInArrays(to, false);
}

// ---- Sorting.

void VGridView::SortFromHeader(SInt32 column, SInt32 direction) {
  // An open edit belongs to a fixed row, so it has to end before the elements move; the view then
  // takes the focus back.
  if (fEditColumn != 0) {
    EndCellEdit(fEditColumn, true);
    BecomeTarget();
  }
  VGridColumn* record = GetGridColumn(column);
  VGridVarData* data = record ? VarDataOf(record->GetData()) : nullptr;
  if (data != nullptr && HeldElements(ReadBound(data)) >= 1) {
    SortByColumn(column, direction, true);
    fSortedColumn = column;
  } else if (VGridHeader* header = GetGridHeader(column)) {
    // With no array or an empty one there is nothing to sort, so only the header's sort mark is
    // reset.
    header->WriteSortValue(0, true);
  }
  Invalidate(kInvalPending);
}

void VGridView::SortByColumn(SInt32 column, SInt32 direction, bool withSelection) {
  VArrayLong columns(1), directions(1);
  columns.FromLong(column, 1);
  directions.FromLong(direction, 1);
  SortArrays(columns, directions, withSelection);
}

void VGridView::SortByColumns(const VArrayLong& columns, const VArrayLong& directions) {
  SortArrays(columns, directions, true);
  if (columns.GetCount() >= 1) fSortedColumn = columns.GetLong(1);
}

void VGridView::SortArrays(const VArrayLong& columns, const VArrayLong& directions,
                           bool withSelection) {
  // Holds positions in columns, not column numbers, because the direction is looked up at the same
  // position.
  std::vector<SInt32> keys;
  for (SInt32 i = 1; i <= columns.GetCount(); ++i) {
    const SInt32 c = columns.GetLong(i);
    if (IsValidColumn(c)) keys.push_back(i);
  }
  if (keys.empty()) return;

  std::vector<SortedArray> arrays;
  std::vector<MultiArraySortLevel> levels;
  // Indexed by column number, which starts at 1; slot 0 is not used.
  std::vector<bool> isKey(size_t(GetColumnCount()) + 1, false);
  for (SInt32 i : keys) {
    const SInt32 c = columns.GetLong(i);
    VGridColumn* record = GetGridColumn(c);
    VGridHeader* header = record->GetHeader();
    // A list of directions shorter than the columns is filled up with 1.
    SInt32 direction = i <= directions.GetCount() ? directions.GetLong(i) : 1;
    // -1 asks for a toggle: a header showing 1 turns to 2, and anything else turns to 1. The
    // header is first refreshed from its variable, which the language may have changed.
    if (direction == -1) {
      if (header != nullptr) (void)header->UpdateFromVariable();
      direction = header != nullptr && header->GetSortValue() == 1 ? 2 : 1;
    }
    VGridVarData* data = VarDataOf(record->GetData());
    if (data == nullptr) continue;
    const ArrayVariable array = ReadBound(data);
    if (!IsSortableArray(array)) continue;
    isKey[size_t(c)] = true;
    // The sort level refers to its array by this index, so the arrays must keep their order from
    // here on.
    const SInt16 index =
        AddSorted(&arrays, AccessScope(data->GetArrayScope()), data->GetArrayRef(), array);
    levels.push_back(MultiArraySortLevel{index, UInt8(direction == 1 ? 1 : 0), 0});
    if (header != nullptr) header->WriteSortValue(direction, true);
  }
  for (SInt32 c = 1; c <= GetColumnCount(); ++c) {
    // The remaining columns are not keys, but their elements must follow the same permutation or
    // the rows would fall apart. Their headers lose the sort mark.
    if (isKey[size_t(c)]) continue;
    VGridColumn* record = GetGridColumn(c);
    VGridVarData* data = VarDataOf(record->GetData());
    if (data == nullptr) continue;
    const ArrayVariable array = ReadBound(data);
    if (!IsSortableArray(array)) continue;
    (void)AddSorted(&arrays, AccessScope(data->GetArrayScope()), data->GetArrayRef(), array);
    if (VGridHeader* header = record->GetHeader()) header->WriteSortValue(0, true);
  }
  // None of the requested columns has a sortable array, so nothing is moved.
  if (levels.empty()) return;
  // The rows every column array holds; the selection and row arrays move
  // along when they hold them too.
  const SInt32 rows = ShortestColumnArray();
  auto addAlong = [&](VGridVarData* data) {
    if (data == nullptr) return;
    const ArrayVariable array = ReadBound(data);
    if (IsSortableArray(array) && HeldElements(array) >= rows)
      (void)AddSorted(&arrays, AccessScope(data->GetArrayScope()), data->GetArrayRef(), array);
  };
  if (withSelection) addAlong(fSelectionArray);
  for (VGridVarData* data : fRowArrays) addAlong(data);

  if (shell::LanguageErrorCode() != 0) return;
  MultiArraySortRequest request;
  request.arrayCount = SInt16(arrays.size());
  request.heads = AllocHandleQuiet(Size(arrays.size() * sizeof(ArrayRow)));
  if (request.heads == nullptr) return;
  for (size_t i = 0; i < arrays.size(); ++i) {
    ArrayRow row;
    row.type = arrays[i].array.type;
    // The head is a copy that shares the variable's storage, so the sort works directly on the
    // elements. The count is cut in this copy only; arrays keeps the full one for the write at the
    // end.
    row.head = arrays[i].array.head;
    // Cut to the shared rows: the sort moves elements 1 .. rows only.
    row.head.count = rows;
    StoreArrayElement(request.heads, SInt32(i * sizeof(ArrayRow)), row);
  }
  request.levels = std::move(levels);
  const OSErr err = QSortMultiArray::Sort(&request);
  // Freed before the result is tested, so that a failed sort releases it too.
  FreeHandle(request.heads);
  if (err != noErr) return;
  // The elements moved in the shared storage; the write makes the change
  // seen by whoever watches the variables.
  for (const SortedArray& sorted : arrays)
    (void)WriteArrayVariable(sorted.scope, sorted.name, sorted.array);
}

// ---- Cells.

bool VGridView::GetEditCell(SInt32* column, SInt32* row) const {
  // Both outputs are optional, and they are filled in even when no edit is open; the result tells
  // whether they name a cell.
  if (column != nullptr) *column = fEditColumn;
  if (row != nullptr) *row = fEditRow;
  return fEditColumn != 0 && fEditRow != 0;
}

bool VGridView::IsEditCell(SInt32 column, SInt32 row) const {
  return fEditColumn != 0 && fEditRow != 0 && column == fEditColumn && row == fEditRow;
}

bool VGridView::FindNextEditableCell(SInt32 column, SInt32 row, SInt32* outColumn, SInt32* outRow,
                                     bool backward, bool upward) const {
  *outColumn = -1;
  *outRow = -1;
  // The outputs are already -1 here, so a caller with an invalid start cell gets no usable cell.
  if (!IsValidColumn(column) || !IsValidRow(row)) return false;
  SInt32 r = row, c = column;
  const SInt32 last = GetColumnCount();
  do {
    // Leaving the last column goes to the first and moves the row by one, as upward says. With 3
    // columns, going forward from column 3 of row 2 gives column 1 of row 3. The loop stops at an
    // editable column, or at the start column after a full round.
    c += backward ? -1 : 1;
    if (c < 1 || c > last) {
      c = c < 1 ? last : 1;
      r += upward ? -1 : 1;
    }
  } while (c != column && !IsEditableColumn(c));
  // Passing the last row goes on at row 1, and passing the first one upward goes on at the last.
  if (r < 1 || r > GetRowCount()) r = upward ? GetRowCount() : 1;
  *outColumn = c;
  *outRow = r;
  return true;
}

void VGridView::RequestMenuRefresh() {}

void VGridView::RaiseColumnEvent(SInt32, SInt32) {}
