// Editing one cell of a grid view in place, as the view sees it: which
// columns take an editor, opening it over the cell with the element's value,
// writing the value back only when it changed, and closing it.
//
// A method may resize or clear the array while the editor is open: the value
// is written only into a row the array still holds.
#include <algorithm>
#include <memory>

#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridInputControl.h"
#include "forms/listbox/ui/VGridTextEditor.h"
#include "forms/listbox/ui/VGridView.h"
#include "framework/core/VValue.h"
#include "language/core/ArrayStorage.h"
#include "language/core/ArrayVariables.h"

namespace {

// The elements the bound array holds now; 0 for data that is no array.
SInt32 HeldRows(VGridData* data) {
  if (data == nullptr || !data->IsVariableData()) return 0;
  const auto* bound = static_cast<VGridVarData*>(data);
  const SInt32 scope = bound->GetArrayScope();
  const ArrayVariable array = ReadArrayVariable(
      scope >= 0 && scope <= 2 ? UInt8(scope) : UInt8(0xFF), bound->GetArrayRef());
  if (!array.found || !IsArrayType(array.type) || array.head.storage == nullptr) return 0;
  LangValue value;
  value.type = array.type;
  value.array = array.head;
  return std::max<SInt32>(std::min<SInt32>(array.head.count, StoredElementLimit(&value)), 0);
}

}  // namespace

bool VGridView::IsEditableColumn(SInt32 column) const { return IsColumnEditable(column); }

bool VGridView::IsTextEditedColumn(SInt32 column) const {
  VGridColumn* record = GetGridColumn(column);
  if (record == nullptr || record->GetData() == nullptr) return false;
  const SInt16 kind = record->GetData()->GetValueKind();
  return kind != kValueKindBoolean && kind != kValueKindPicture && !record->HasRequiredList() &&
         record->GetNumberDisplay() != 2;
}

void VGridView::StartCellEdit(SInt32 column, SInt32 row) {
  VGridColumn* record = GetGridColumn(column);
  // One cell at a time: an edit without an editor (an in-cell control's)
  // blocks a second one too.
  if (!IsEditableColumn(column) || record->IsEditing() || IsEditing() || fEditColumn != 0 ||
      !IsValidRow(row))
    return;
  if (IsTextEditedColumn(column)) OpenCellEditor(column, row, false);
  record->SetEditing(true);
  fEditColumn = column;
  fEditRow = row;
  Invalidate(kInvalPending);
  RequestMenuRefresh();
}

void VGridView::StartCellEditWithEvent(SInt32 column, SInt32 row) {
  StartCellEdit(column, row);
  if (IsEditCell(column, row)) RaiseColumnEvent(column, 15);
}

void VGridView::OpenCellEditor(SInt32 column, SInt32 row, bool onlyIfEnterable) {
  VGridColumn* record = GetGridColumn(column);
  if (fActiveEditor != nullptr || record == nullptr || record->GetData() == nullptr) return;
  if (onlyIfEnterable && !record->IsEnterable()) return;
  VGridData* data = record->GetData();
  if (row < 0) row = data->GetCurrentRow();
  if (row == 0) row = 1;
  if (!IsValidRow(row)) return;
  VGridInputControl* editor = record->NewCellEditor(this, row);
  if (editor == nullptr) return;
  fActiveEditor = editor;
  editor->SetDrawLines(fShowHorizontalLines,
                       fShowVerticalLines && column != GetLastVisibleColumn());
  std::unique_ptr<VValue> value(data->GetValue(row));
  const VGridFormat format = record->GetEffectiveFormat();
  editor->SetValue(value.get(), &format);
  SetCellFrame(column, row, editor, true, false);
  VGridTextEditor* text = editor->GetTextEditor();
  if (text != nullptr && record->GetEffectiveFont().GetAlignment() == 2)
    text->SetJustification(2, false);
  editor->BecomeTarget();
  Invalidate(kInvalPending);
}

bool VGridView::CommitCellEditor() {
  if (!IsEditing() || !fActiveEditor->IsModified()) return false;
  VGridColumn* record = GetGridColumn(fEditColumn);
  if (record == nullptr || !IsTextEditedColumn(fEditColumn)) return false;
  std::unique_ptr<VValue> value(fActiveEditor->GetValue());
  if (value == nullptr) return false;
  const VValue* old = fActiveEditor->GetOriginalValue();
  const bool changed = old == nullptr || old->CompareTo(*value, true) != 0;
  if (!changed) return false;
  VGridData* data = record->GetData();
  // The row may have gone while the editor was open.
  if (fEditRow < 1 || fEditRow > HeldRows(data)) return false;
  if (!data->SetValue(fEditRow, value.get())) return false;
  (void)data->SetValue(0, old);
  data->SetCurrentRow(fEditRow, true);
  fActiveEditor->SetModified(false);
  return true;
}

bool VGridView::StopCellEdit(SInt32 column, bool commit) {
  VGridColumn* record = GetGridColumn(column);
  if (!IsEditableColumn(column) || !record->IsEditing() || !GetEditCell(nullptr, nullptr))
    return false;
  bool written = false;
  if (fActiveEditor != nullptr) {
    if (commit) written = CommitCellEditor();
    fActiveEditor->ResignTarget(this);
    VGridInputControl* editor = fActiveEditor;
    fActiveEditor = nullptr;
    RemoveFrame(editor);
    delete editor;
  }
  record->SetEditing(false);
  fEditColumn = 0;
  fEditRow = 0;
  Invalidate(kInvalPending);
  RequestMenuRefresh();
  return written;
}

void VGridView::EndCellEdit(SInt32 column, bool commit) {
  VGridColumn* record = GetGridColumn(column);
  if (!IsEditableColumn(column) || !record->IsEditing() || !GetEditCell(nullptr, nullptr)) return;
  if (StopCellEdit(column, commit)) RaiseColumnEvent(column, 20);
  RaiseColumnEvent(column, 14);
}
