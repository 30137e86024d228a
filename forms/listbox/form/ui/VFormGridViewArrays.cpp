// The run-time list box view's variables: the list box variable and the row
// arrays bound by name, kept the length of the column arrays; rows inserted
// and deleted in every array at once; the language pointers the events
// carry; and the in-cell controls' messages that write a cell.
#include <algorithm>
#include <cstring>
#include <memory>

#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/form/ui/FormGridViewSupport.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/listbox/form/ui/VFormGridViewOwner.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridControls.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "forms/listbox/ui/VGridInputControl.h"
#include "forms/listbox/ui/VGridTextEditor.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VLong.h"
#include "framework/core/VValue.h"
#include "framework/system/VEngine.h"
#include "framework/ui/views/VCommand.h"
#include "language/core/ArrayVariables.h"
#include "language/core/Expressions.h"
#include "language/core/LangValue.h"

namespace {

// The scope as the language's variable access takes it (none outside 0..2).
UInt8 AccessScope(SInt32 scope) { return scope >= 0 && scope <= 2 ? UInt8(scope) : UInt8(0xFF); }

// Null for a null column as well as for data of another class, so callers can pass GetGridColumn's
// result straight in and test once.
VGridVarData* VarDataOf(const VGridColumn* column) {
  return column ? dynamic_cast<VGridVarData*>(column->GetData()) : nullptr;
}

// A Pascal name of at most 31 characters from at most 32 bytes given (its
// length byte first); longer names are cut.
void CopyResolvedName(const UInt8* bytes, SInt32 length, Str31 out) {
  // The whole buffer is cleared first, so an empty or missing input leaves a valid empty name and
  // no stray bytes follow a short one.
  std::memset(out, 0, sizeof(Str31));
  if (!bytes || length < 1) return;
  // The length byte is trusted only as far as bytes were given: with length 5 and a length byte of
  // 9, room is 4 and four characters are copied; with length 32 and a length byte of 40, 31 are.
  const SInt32 room = std::min<SInt32>(length, 32) - 1;
  const UInt8 n = UInt8(std::clamp<SInt32>(bytes[0], 0, std::min<SInt32>(room, 31)));
  out[0] = n;
  std::memcpy(out + 1, bytes + 1, n);
}

// The array's length changed to rows: elements cut from the end or
// appended (cleared: false, 0, empty), appended ones set to fill when a
// fill is given.
void ResizeBoundArray(VGridVarData* data, SInt32 rows, const SInt32* fill) {
  // The length is read from the language variable itself. With 3 elements held and 5 wanted, two
  // go in at 4 and elements 4 and 5 take the fill; with 5 held and 2 wanted, three are deleted
  // from 3 on.
  const SInt32 held = formgrid::HeldRows(data);
  if (rows > held) {
    if (!data->InsertRows(held + 1, rows - held) || !fill) return;
    const VLong value(*fill);
    for (SInt32 r = held + 1; r <= rows; ++r) data->SetValue(r, &value);
  } else if (rows < held) {
    data->DeleteRows(rows + 1, held - rows);
  }
}

// Whether two cell values differ, texts compared as texts.
bool ValuesDiffer(const VValue& old, const VValue& now) {
  // One string side is enough to compare both as text; only when neither is a string does the
  // values' own comparison decide.
  if (old.GetValueKind() == kValueKindString || now.GetValueKind() == kValueKindString) {
    VStr<255> a, b;
    old.GetString(a);
    now.GetString(b);
    return a.CompareStringsNoWildcard(b, true) != 0;
  }
  return old.CompareTo(now, true) != 0;
}

}  // namespace

namespace formgrid {

// Tells an empty array from an undefined variable, which HeldRows cannot do since it answers 0 for
// both.
bool IsDefinedArray(VGridVarData* data) {
  if (!data) return false;
  const ArrayVariable array =
      ReadArrayVariable(AccessScope(data->GetArrayScope()), data->GetArrayRef());
  return array.found && IsArrayType(array.type);
}

// Looks the variable up again at each call, because methods can resize or clear it at any time.
// Null data, an undefined variable, a non-array, an array without storage and a negative count all
// give 0.
SInt32 HeldRows(VGridVarData* data) {
  if (!data) return 0;
  const ArrayVariable array =
      ReadArrayVariable(AccessScope(data->GetArrayScope()), data->GetArrayRef());
  if (!array.found || !IsArrayType(array.type) || array.head.storage == nullptr) return 0;
  return std::max<SInt32>(array.head.count, 0);
}

}  // namespace formgrid

using formgrid::HeldRows;
using formgrid::IsDefinedArray;

// ---- Naming the variables.

void VFormGridView::SetSelectionVariable(const VString& name, SInt32 scope) {
  // The old binding goes first, so an empty name leaves the list box with no list box variable.
  AdoptSelectionArray(nullptr);
  if (name.GetLength() == 0) return;
  Str255 given, plain;
  name.ToPString(given, 255, kCharSetMacRoman);
  // A scope that does not fit 16 bits becomes kGridNoScope; a bare cast would turn 0x10001 into
  // scope 1.
  const SInt16 mode = scope >= -0x8000 && scope <= 0x7FFF ? SInt16(scope) : SInt16(kGridNoScope);
  // The scope stored below is the one returned here, not the caller's, because a prefix in the
  // name can decide it.
  const SInt32 resolvedScope = ConvertInterprocessVarName(plain, given, mode);
  auto* data = new VGridVarData;
  VStr<255> plainName;
  plainName.FromPStringInCharSet(plain, kCharSetMacRoman);
  data->SetArrayName(plainName);
  data->SetArrayScope(resolvedScope);
  // An undefined list box variable is made a boolean array, never one of
  // texts that would have to be replaced.
  data->SetArrayType(kGridBooleanColumn);
  // Handed over only once name, scope and type are set; from here on the view holds the object and
  // nothing in this method deletes it.
  AdoptSelectionArray(data);
}

void VFormGridView::SetSelectionVariableRef(const UInt8* name, SInt32 length) {
  // Needs the binding SetSelectionVariable makes; without one the resolved name is dropped. The
  // scope found then is kept, only the name changes.
  VGridVarData* data = GetSelectionArray();
  if (!data) return;
  Str31 ref;
  CopyResolvedName(name, length, ref);
  data->SetArrayType(kGridBooleanColumn);
  data->SetVariableRef(ref, data->GetArrayScope());
}

void VFormGridView::SetColumnArrayRef(SInt32 column, const UInt8* name, SInt32 length) {
  VGridVarData* data = VarDataOf(GetGridColumn(column));
  if (!data) return;
  Str31 ref;
  CopyResolvedName(name, length, ref);
  data->SetVariableRef(ref, data->GetArrayScope());
}

void VFormGridView::SetHeaderVariableRef(SInt32 column, const UInt8* name, SInt32 length) {
  VGridHeader* header = GetGridHeader(column);
  if (!header) return;
  Str31 ref;
  CopyResolvedName(name, length, ref);
  header->SetVariableRef(ref, header->GetVariableScope());
}

void VFormGridView::SetHeaderPictureVariableRef(SInt32 column, const UInt8* name, SInt32 length) {
  VGridHeader* header = GetGridHeader(column);
  if (!header) return;
  Str31 ref;
  CopyResolvedName(name, length, ref);
  header->SetPictureVariableRef(ref, header->GetPictureVariableScope());
}

void VFormGridView::SetRowArrayRef(UInt8 which, const UInt8* name, SInt32 length) {
  // Checked before the cast below, so that no value outside the three row arrays becomes a
  // RowArray.
  if (which > 2) return;
  VGridVarData* data = GetRowArray(RowArray(which));
  if (!data) return;
  Str31 ref;
  CopyResolvedName(name, length, ref);
  data->SetVariableRef(ref, data->GetArrayScope());
  // The binding makes an undefined variable by its column type: a row
  // array holds longints.
  data->ConvertArrayType(kLongintArrayType);
}

void VFormGridView::SetColumnVariables(SInt32 column, const VString& arrayName, SInt32 arrayScope,
                                       const VString& headerName, SInt32 headerScope) {
  VGridColumn* record = GetGridColumn(column);
  if (!record) return;
  // Header and array are bound before the control is refreshed, since the control is rebuilt from
  // the column's data and would otherwise reflect the previous array.
  SetHeaderVariable(column, headerName, headerScope);
  SetColumnArray(column, arrayName, arrayScope);
  RefreshColumnControl(column);
}

void VFormGridView::RefreshColumnControl(SInt32 column) {
  VGridColumn* record = GetGridColumn(column);
  if (!record) return;
  // Rebuilt from the column's data and formats as they are now.
  record->SetControlsEnabled(false);
  record->SetControlsEnabled(true);
  // Its messages reach this view through the pane the control view is
  // laid into while it is operated.
  if (VGridControl* control = formgrid::ColumnControlOf(record)) control->SetColumn(record);
  // Comes last because it must act on the control just rebuilt, not on the one that was dropped.
  record->SyncControlWithEntry();
}

void VFormGridView::EnsureVariables() {
  // Types are settled before the columns are visited: booleans for the list box variable, longints
  // for the three row arrays.
  if (VGridVarData* selection = GetSelectionArray()) selection->ConvertArrayType(kBooleanArrayType);
  for (SInt32 which = 0; which < 3; ++which)
    if (VGridVarData* rows = GetRowArray(RowArray(which)))
      rows->ConvertArrayType(kLongintArrayType);
  for (SInt32 c = 1; c <= GetColumnCount(); ++c) {
    VGridColumn* record = GetGridColumn(c);
    if (!record) continue;
    // The qualified call runs VCellView's own version, past any override; the single UpdateLayout
    // after the loop then serves all columns.
    VCellView::SetColumnVisible(c, record->IsDesignVisible(), false);
    if (VGridHeader* header = record->GetHeader()) header->EnsureVariables();
    if (VGridVarData* data = VarDataOf(record)) {
      // The variable has to exist before Refresh reads it, and both come before the control is
      // rebuilt from the data.
      data->EnsureVariable();
      data->Refresh();
    }
    RefreshColumnControl(c);
  }
  UpdateLayout(false);
}

// ---- Rows in step with the arrays.

bool VFormGridView::SyncWithArrays() {
  bool changed = false;
  // -1 stands for no column array seen yet, so that a first array of length 0 is not mistaken for
  // the starting state.
  SInt32 rows = -1;
  for (SInt32 c = 1; c <= GetColumnCount(); ++c) {
    VGridColumn* record = GetGridColumn(c);
    if (!record) continue;
    if (VGridHeader* header = record->GetHeader()) {
      if (header->UpdateFromVariable()) {
        changed = true;
        const SInt32 sort = header->GetSortValue();
        // Only 1 and 2 mark the column as sorted; another value leaves the sorted column as it
        // was. When several headers changed, the last one in column order wins.
        if (sort == 1 || sort == 2) SetSortedColumn(c);
      }
    }
    VGridVarData* data = VarDataOf(record);
    if (!data) continue;
    if (data->Refresh()) {
      changed = true;
      // A method may have rewritten the array under an open edit, so the editor is given the
      // cell's new value in the column's current format.
      if (IsEditing() && GetEditColumn() == c) {
        std::unique_ptr<VValue> value(data->GetValue(GetEditRow()));
        const VGridFormat format = record->GetEffectiveFormat();
        GetActiveEditor()->SetValue(value.get(), &format);
      }
    }
    const SInt32 held = HeldRows(data);
    // The shortest array sets the row count, so each row has an element in every column: lengths
    // 5, 3 and 8 give 3 rows. An undefined array counts as 0 and empties the list.
    rows = rows < 0 ? held : std::min(rows, held);
  }
  rows = std::max<SInt32>(rows, 0);

  if (VGridVarData* selection = GetSelectionArray()) {
    // A boolean array of the right length is only refreshed. Otherwise it is converted and
    // resized, but an undefined variable is left alone while CodeRunnerActive answers true, and so
    // is a binding with an empty name.
    const ArrayVariable array =
        ReadArrayVariable(AccessScope(selection->GetArrayScope()), selection->GetArrayRef());
    if (array.found && array.type == kBooleanArrayType && HeldRows(selection) == rows) {
      if (selection->Refresh()) changed = true;
    } else if (selection->GetArrayRef()[0] != 0 &&
               (IsDefinedArray(selection) || !CodeRunnerActive())) {
      // Made a boolean array when it is undefined or of another type.
      selection->ConvertArrayType(kBooleanArrayType);
      // Tested again after the conversion, since only a defined array can be resized. No fill is
      // passed: added rows start as false, that is, unselected.
      if (IsDefinedArray(selection)) ResizeBoundArray(selection, rows, nullptr);
      selection->Refresh();
      changed = true;
    }
  }

  for (SInt32 which = 0; which < 3; ++which) {
    VGridVarData* data = GetRowArray(RowArray(which));
    if (!data) continue;
    const bool defined = IsDefinedArray(data);
    // An undefined row array counts as length 0 and is not created here: with 0 rows it is
    // refreshed, with more it is skipped.
    if ((defined ? HeldRows(data) : 0) == rows) {
      if (data->Refresh()) changed = true;
    } else if (defined) {
      // Added rows get kNoRowValue instead of the cleared 0, as InsertRow does for its new row.
      const SInt32 fill = kNoRowValue;
      ResizeBoundArray(data, rows, &fill);
      data->Refresh();
      changed = true;
    }
  }

  if (rows != GetRowCount()) {
    SInt32 editColumn = 0, editRow = 0;
    // An edit on a row about to vanish is stopped while the grid still has that row: editing row 9
    // when 6 remain ends the edit, editing row 4 leaves it open.
    if (GetEditCell(&editColumn, &editRow) && editRow > rows) StopCellEdit(editColumn, true);
    SetGridRowCount(rows);
    Invalidate(kInvalPending);
    changed = true;
  }
  return changed;
}

void VFormGridView::InsertRow(SInt32 row) {
  if (row < 0) return;
  if (row == 0) row = 1;
  // Taken before any insertion, because the arrays grow one after another below. With 5 rows, 0
  // becomes 1 and 9 becomes 6, the append position.
  const SInt32 size = GetSelectionSize();
  if (row > size + 1) row = size + 1;
  // Only the arrays change here; the grid's own row count follows when SyncWithArrays next
  // compares the lengths.
  for (SInt32 c = 1; c <= GetColumnCount(); ++c)
    if (VGridVarData* data = VarDataOf(GetGridColumn(c))) data->InsertRows(row, 1);
  if (VGridVarData* selection = GetSelectionArray()) selection->InsertRows(row, 1);
  const VLong none(kNoRowValue);
  for (SInt32 which = 0; which < 3; ++which) {
    VGridVarData* data = GetRowArray(RowArray(which));
    // A row array may have been shorter than the others, so the value goes to its last element
    // when row lies past its end.
    if (data && data->InsertRows(row, 1)) data->SetValue(std::min(row, HeldRows(data)), &none);
  }
}

void VFormGridView::DeleteRow(SInt32 row) {
  // Unlike InsertRow, a row out of range is refused rather than moved to the nearest valid one.
  if (row < 1 || row > GetSelectionSize()) return;
  for (SInt32 c = 1; c <= GetColumnCount(); ++c)
    if (VGridVarData* data = VarDataOf(GetGridColumn(c))) data->DeleteRows(row, 1);
  if (VGridVarData* selection = GetSelectionArray()) selection->DeleteRows(row, 1);
  for (SInt32 which = 0; which < 3; ++which)
    if (VGridVarData* data = GetRowArray(RowArray(which))) data->DeleteRows(row, 1);
}

void VFormGridView::SetCurrentRowIfValid(SInt32 row) {
  // Row 0 is refused too, so this cannot clear the current row; SetCurrentRow stores any value
  // unchecked.
  if (row >= 1 && row <= GetSelectionSize()) fCurrentRow = row;
}

// ---- Pointers and kinds.

bool VFormGridView::GetColumnArrayPointer(SInt32 column, PointerRecord* out) const {
  VGridVarData* data = VarDataOf(GetGridColumn(column));
  if (!data || !out) return false;
  (void)data->GetVariablePointer(out);
  // True means the column has variable data and out was given; it does not tell whether the array
  // is defined.
  return true;
}

bool VFormGridView::GetHeaderVariablePointer(SInt32 column, PointerRecord* out) const {
  VGridHeader* header = GetGridHeader(column);
  if (!header || !out) return false;
  language::PointerTarget target;
  target.kind = language::kVariablePointerKind;
  target.scope = UInt8(header->GetVariableScope() & 0xFF);
  ConstStr255Param ref = header->GetVariableRef();
  // Capped so that length byte and characters fit a 31-character name; the same n then bounds the
  // copy.
  const UInt8 n = std::min<UInt8>(ref[0], 31);
  target.name[0] = n;
  std::memcpy(target.name + 1, ref + 1, n);
  target.elementIndex = -1;
  *out = language::MakePointerRecord(target);
  return true;
}

bool VFormGridView::GetEditedColumnPointer(PointerRecord* out) const {
  SInt32 column = 0, row = 0;
  // Without an open edit the answer is false and out is left untouched.
  if (!GetEditCell(&column, &row)) return false;
  return GetColumnArrayPointer(column, out);
}

SInt32 VFormGridView::GetColumnValueKind(SInt32 column) const {
  VGridVarData* data = VarDataOf(GetGridColumn(column));
  return data ? data->GetValueKind() : 0;
}

// ---- Messages.

SInt32 VFormGridView::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  if (message == kGridMsgDropDownChoice || message == kGridMsgCheckBoxToggled)
    return HandleControlMessage(message, param);
  if (message == kGridMsgPaneScrollStarts && IsEditing()) {
    // Taken before the edit ends, since fLife is a member and cannot be read once the view is
    // deleted; the local weak pointer still can.
    const std::weak_ptr<int> life = fLife;
    EndCellEdit(GetEditColumn(), true);
    // A method of the edit's events closed the form: no pane scrolls.
    if (life.expired()) return 1;
    // The editor that had the keyboard is gone, so the view takes it back before the scroll
    // message goes on to the base class.
    BecomeTarget();
  }
  return VGridView::HandleMessage(sender, message, param);
}

SInt32 VFormGridView::HandleControlMessage(SInt32 message, intptr_t param) {
  SInt32 column = 0, row = 0;
  // Both start at 0, which is no valid cell, so a message arriving with no control laid into a
  // cell ends at the next test. Every path answers 1, whether or not it wrote.
  GetControlCell(&column, &row);
  if (!IsValidColumn(column) || !IsValidRow(row)) return 1;
  VGridColumn* record = GetGridColumn(column);
  VGridVarData* data = VarDataOf(record);
  // Only the column's own control writes its cells: a parameter that is
  // not that control is no choice of this list box.
  VGridControl* control = formgrid::ColumnControlOf(record);
  if (!data || !control || param != reinterpret_cast<intptr_t>(control)) return 1;
  VCommand* command = control->GetCommand();
  if (!command || !command->GetValue()) return 1;

  std::unique_ptr<VValue> value;
  if (message == kGridMsgDropDownChoice) {
    VStr<255> chosen;
    command->GetValueText(chosen);
    // A boolean column compares the choice with the format's text for true: if that is "Yes",
    // choosing "Yes" writes true and any other text false. The text is resolved first because it
    // may be an indirect reference.
    if (data->GetValueKind() == kValueKindBoolean) {
      VStr<255> trueText;
      record->GetEffectiveFormat().GetTrueText(trueText);
      ResolveIndirectText(trueText);
      value = std::make_unique<VBoolean>(chosen.CompareStringsNoWildcard(trueText, true) == 0);
    } else {
      value.reset(MakeValueFromText(chosen, data->GetLanguageType(), record->GetChoiceList(),
                                    record->GetRequiredList(), record->GetExcludedList()));
    }
  } else {
    // A copy, because value owns what it holds and the command keeps its own.
    value.reset(command->GetValue()->Clone());
  }
  // A text the column's lists refuse writes nothing.
  if (!value) return 1;

  // The array may have become shorter than the grid since the last sync. Then an equal-looking old
  // value is no proof the cell holds it, and the write must still be tried.
  const bool hasElement = row <= HeldRows(data);
  // Read before the write, as the old value is put into element 0 afterwards.
  std::unique_ptr<VValue> old(data->GetValue(row));
  // Choosing the value already there writes nothing and posts no event; a failed write below posts
  // none either.
  if (hasElement && old && !ValuesDiffer(*old, *value)) return 1;
  if (!data->SetValue(row, value.get())) return 1;
  (void)data->SetValue(0, old.get());
  data->SetCurrentRow(row, false);
  // Posted last, so that a method run for the event finds the new value, the old one in element 0
  // and the current row already set.
  fFormOwner->PostGridEvent(kGridEventValueChanged, column);
  return 1;
}
