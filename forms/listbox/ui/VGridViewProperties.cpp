// The grid view's family of column and header settings. The view keeps none
// of them: each operation finds the column (or its header) by number and
// reads or writes one field of the VGridColumn, VGridHeader or VGridVarData
// that owns it. A missing column answers a fixed default, so the language
// and the form objects may ask about any column number without checking it
// first.
//
// Two families meet here: operations that take 0 as "every column" (the
// ones a form applies to a whole list box: fonts, formats, lists, colours,
// masks, entry) and those that act on one named column (names, bindings,
// method ids), for which 0 is simply a missing column.
#include <algorithm>
#include <cstring>

#include "debugger/TipsManager.h"
#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/ui/GridDefaults.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "forms/listbox/ui/VGridView.h"
#include "framework/core/VValue.h"
#include "framework/system/VEngine.h"
#include "framework/system/VPointer.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "language/core/ArrayStorage.h"
#include "language/core/Expressions.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"

namespace {

// The width and width limits a column reset to the list box's defaults
// takes (the language's column insertion resets every new column).
constexpr SInt16 kDefaultColumnWidth = 120;
constexpr SInt16 kDefaultMinimumWidth = 10;
constexpr SInt16 kDefaultMaximumWidth = 32000;
// The names the array operations give back: 32-byte elements, a length
// byte and 31 characters.
constexpr SInt16 kNameElementLength = 31;
// The language's string and pointer arrays.
constexpr UInt8 kNamesArrayType = kStringArrayType;
constexpr UInt8 kPointersArrayType = kPointerArrayType;

// Each column the operation designates: every one for 0 when everyColumn,
// else the one column when it exists.
template <typename Action>
void ForColumns(const VGridView* view, SInt32 column, bool everyColumn, Action act) {
  if (column == 0 && everyColumn) {
    for (SInt32 c = 1; c <= view->GetColumnCount(); ++c)
      if (VGridColumn* record = view->GetGridColumn(c)) act(c, record);
    return;
  }
  if (VGridColumn* record = view->GetGridColumn(column)) act(column, record);
}

// A name and scope as the list box stores them: with scope 10 the prefix of
// the name says the scope and is taken off; any other scope is kept and the
// name copied unchanged.
void ConvertBindingName(const VString& name, SInt32 scope, VString& outName, SInt32* outScope) {
  Str255 given, plain;
  name.ToPString(given, 255, kCharSetMacRoman);
  // The conversion's mode is a 16-bit word: a scope outside it is no
  // language scope at all, as 10 is not.
  const SInt16 mode = scope >= -0x8000 && scope <= 0x7FFF ? SInt16(scope) : SInt16(kGridNoScope);
  *outScope = ConvertInterprocessVarName(plain, given, mode);
  outName.FromPStringInCharSet(plain, kCharSetMacRoman);
}

// A language pointer to no variable: kind 1, scope 10, no name, no element.
PointerRecord NoVariablePointer() {
  language::PointerTarget target;
  target.kind = language::kVariablePointerKind;
  target.scope = UInt8(kGridNoScope);
  target.elementIndex = -1;
  return language::MakePointerRecord(target);
}

// A pointer to a variable by its resolved name.
PointerRecord VariablePointer(SInt32 scope, ConstStr255Param ref) {
  language::PointerTarget target;
  target.kind = language::kVariablePointerKind;
  target.scope = scope >= 0 && scope <= 2 ? UInt8(scope) : UInt8(kGridNoScope);
  std::memcpy(target.name, ref, std::min<size_t>(size_t(ref[0]) + 1, sizeof target.name));
  target.name[0] = std::min<UInt8>(ref[0], UInt8(sizeof target.name - 1));
  target.elementIndex = -1;
  return language::MakePointerRecord(target);
}

// The pointer of a column's array binding; the no-variable pointer for a
// column without one.
PointerRecord DataPointer(const VGridData* data) {
  const auto* binding = dynamic_cast<const VGridVarData*>(data);
  if (!binding) return NoVariablePointer();
  PointerRecord record;
  (void)binding->GetVariablePointer(&record);
  return record;
}

void StorePointer(LangValue* pointers, SInt32 i, const PointerRecord& record) {
  StoreArrayElement(pointers->array.storage,
                    ArrayElementOffset(kPointersArrayType, kPointerRecordSize, i), record);
}

void StoreName(LangValue* names, SInt32 i, const VString& name) {
  // The element cuts the name to its capacity (31), never inside a
  // double-byte character.
  Str255 text;
  name.ToPString(text, 255, kCharSetMacRoman);
  SetTextArrayElement(names, i, text);
}

VGridVarData* BindingOf(const VGridColumn* column) {
  return column ? dynamic_cast<VGridVarData*>(column->GetData()) : nullptr;
}

// The row arrays' element for a row (GetRowStyle and its kin).
SInt32 ReadRowArrayElement(const VGridView* view, VGridView::RowArray which, SInt32 row) {
  const VGridVarData* array = view->GetRowArray(which);
  if (!array) return VGridView::kNoRowValue;
  const SInt32 scope = array->GetArrayScope();
  if (scope < 0 || scope > 2) return 0;
  LangValue value;
  // A shallow copy: the variable keeps its storage.
  if (!GetTypedVariable(nullptr, UInt8(scope), array->GetArrayRef(), &value, nullptr, nullptr,
                        nullptr))
    return 0;
  if (value.type != kLongintArrayType || row < 0 || row > value.array.count ||
      row > StoredElementLimit(&value))
    return 0;
  return GetLongintArrayElement(&value, row);
}

}  // namespace

// ---- column settings ----

void VGridView::SetColumnName(SInt32 column, const VString& name) {
  if (VGridColumn* record = GetGridColumn(column)) record->SetName(name);
}

void VGridView::GetColumnName(SInt32 column, VString& out) const {
  if (const VGridColumn* record = GetGridColumn(column)) record->GetName(out);
}

void VGridView::SetColumnArray(SInt32 column, const VString& name, SInt32 scope) {
  VGridColumn* record = GetGridColumn(column);
  if (!record) return;
  VStr<255> converted;
  SInt32 convertedScope = kGridNoScope;
  ConvertBindingName(name, scope, converted, &convertedScope);
  if (VGridVarData* binding = BindingOf(record)) {
    binding->SetArrayName(converted);
    binding->SetArrayScope(convertedScope);
    return;
  }
  auto* binding = new VGridVarData;
  binding->SetArrayName(converted);
  binding->SetArrayScope(convertedScope);
  binding->SetArrayType(kGridStringColumn);
  record->AdoptData(binding);
}

void VGridView::SetColumnArrayType(SInt32 column, UInt8 type) {
  VGridColumn* record = GetGridColumn(column);
  if (!record) return;
  if (VGridVarData* binding = BindingOf(record)) {
    binding->SetArrayType(type);
    return;
  }
  auto* binding = new VGridVarData;
  binding->SetArrayType(type);
  record->AdoptData(binding);
}

void VGridView::GetColumnArrayName(SInt32 column, VString& out) const {
  out.SetEmpty(false);
  if (const VGridVarData* binding = BindingOf(GetGridColumn(column)))
    out.FromString(binding->GetArrayName());
}

SInt32 VGridView::GetColumnArrayScope(SInt32 column) const {
  const VGridVarData* binding = BindingOf(GetGridColumn(column));
  return binding ? binding->GetArrayScope() : kGridNoScope;
}

void VGridView::GetColumnArrayDisplayName(SInt32 column, VString& out) const {
  out.SetEmpty(false);
  if (const VGridVarData* binding = BindingOf(GetGridColumn(column))) binding->GetDisplayName(out);
}

void VGridView::SetColumnFont(SInt32 column, const VGridFont& font, UInt32 mask) {
  ForColumns(this, column, true, [&](SInt32, VGridColumn* c) { c->SetFont(font, mask); });
}

void VGridView::GetColumnFont(SInt32 column, VGridFont& out) const {
  if (const VGridColumn* record = GetGridColumn(column)) record->GetFont(out);
}

void VGridView::SetColumnFormat(SInt32 column, const VGridFormat& format, UInt32 mask) {
  ForColumns(this, column, true, [&](SInt32, VGridColumn* c) { c->SetFormat(format, mask); });
}

void VGridView::GetColumnFormat(SInt32 column, VGridFormat& out) const {
  if (const VGridColumn* record = GetGridColumn(column)) record->GetFormat(out);
}

void VGridView::SetColumnEnterable(SInt32 column, bool enterable) {
  ForColumns(this, column, true, [&](SInt32 c, VGridColumn* record) {
    if (record->IsEditing() && !enterable) {
      // The edit ends and what was typed is dropped: the array keeps its
      // value. An edit the view's stop does not own (its column no longer
      // editable) still ends here.
      (void)StopCellEdit(c, false);
      if (record->IsEditing()) {
        record->SetEditing(false);
        if (fEditColumn == c) SetEditCell(0, 0);
      }
    }
    record->SetEnterable(enterable);
    // The in-cell control's command follows, so a disabled column's check
    // boxes and drop-downs no longer act.
    record->SyncControlWithEntry();
    if (!IsValidColumn(c)) return;
    VCellScrolledView* body = GetBodyView(GetCurrentPane());
    if (!body) return;
    const SInt32 w = body->GetWidth(), h = body->GetHeight();
    SInt32 left = GetColumnPosition(c, false) - body->GetScrollH();
    SInt32 right = left + GetColumnWidth(c, false);
    SInt32 top = 0, bottom = h;
    left = std::max<SInt32>(left, 0);
    right = std::min(right, w);
    if (IsHeaderVisible()) {
      top += GetHeaderHeight(false);
      bottom += GetHeaderHeight(false);
    }
    if (right > left && bottom > top)
      InvalidateRect(left, top, right - left, bottom - top, kInvalPending);
  });
}

bool VGridView::IsColumnEditable(SInt32 column) const {
  const VGridColumn* record = GetGridColumn(column);
  if (!record || !IsColumnVisible(column) || !record->IsEnterable()) return false;
  VGridVarData* binding = BindingOf(record);
  if (!binding) return false;
  // Kind 0: the array cannot be read (no such variable, or no array), so
  // there is nothing an edit could write to.
  const SInt16 kind = binding->GetValueKind();
  return kind != kValueKindPicture && kind != kValueKindEmpty;
}

void VGridView::SetColumnEntryFilter(SInt32 column, const VString& filter) {
  ForColumns(this, column, true, [&](SInt32, VGridColumn* c) { c->SetEntryFilter(filter); });
}

void VGridView::GetColumnEntryFilter(SInt32 column, VString& out) const {
  out.SetEmpty(false);
  if (const VGridColumn* record = GetGridColumn(column)) record->GetEntryFilter(out);
}

void VGridView::SetColumnChoiceList(SInt32 column, SInt16 listId) {
  ForColumns(this, column, true, [&](SInt32, VGridColumn* c) { c->SetChoiceList(listId); });
}

void VGridView::SetColumnRequiredList(SInt32 column, SInt16 listId) {
  ForColumns(this, column, true, [&](SInt32, VGridColumn* c) { c->SetRequiredList(listId); });
}

void VGridView::SetColumnExcludedList(SInt32 column, SInt16 listId) {
  ForColumns(this, column, true, [&](SInt32, VGridColumn* c) { c->SetExcludedList(listId); });
}

SInt16 VGridView::GetColumnChoiceList(SInt32 column) const {
  const VGridColumn* record = GetGridColumn(column);
  return record ? record->GetChoiceList() : SInt16(0);
}

SInt16 VGridView::GetColumnRequiredList(SInt32 column) const {
  const VGridColumn* record = GetGridColumn(column);
  return record ? record->GetRequiredList() : SInt16(0);
}

SInt16 VGridView::GetColumnExcludedList(SInt32 column) const {
  const VGridColumn* record = GetGridColumn(column);
  return record ? record->GetExcludedList() : SInt16(0);
}

void VGridView::SetColumnColors(SInt32 column, const VGridColor& colors, SInt32 mask) {
  ForColumns(this, column, true, [&](SInt32, VGridColumn* c) {
    VGridColor& own = c->GetColors();
    own.SetColors((mask & 1) != 0 ? colors.GetEvenRowColor() : own.GetEvenRowColor(),
                  (mask & 2) != 0 ? colors.GetOddRowColor() : own.GetOddRowColor());
  });
}

void VGridView::GetColumnColors(SInt32 column, VGridColor& out) const {
  const VGridColumn* record = GetGridColumn(column);
  if (!record) {
    out.SetColors(kGridColorWhite, kGridColorWhite);
    return;
  }
  out.SetColors(record->GetColors().GetEvenRowColor(), record->GetColors().GetOddRowColor());
}

void VGridView::SetColumnMethodId(SInt32 column, SInt16 id) {
  if (VGridColumn* record = GetGridColumn(column)) record->SetMethodId(id);
}

SInt16 VGridView::GetColumnMethodId(SInt32 column) const {
  const VGridColumn* record = GetGridColumn(column);
  return record ? record->GetMethodId() : SInt16(0);
}

void VGridView::SetColumnEventMask(SInt32 column, UInt32 first, UInt32 second) {
  ForColumns(this, column, true, [&](SInt32, VGridColumn* c) { c->SetEventMask(first, second); });
}

void VGridView::GetColumnEventMask(SInt32 column, UInt32 out[2]) const {
  const VGridColumn* record = GetGridColumn(column);
  out[0] = record ? record->GetEventMaskWord(0) : 0;
  out[1] = record ? record->GetEventMaskWord(1) : 0;
}

SInt16 VGridView::GetColumnMinWidth(SInt32 column) const {
  const VGridColumn* record = GetGridColumn(column);
  return record ? record->GetMinimumWidth() : SInt16(0);
}

SInt16 VGridView::GetColumnMaxWidth(SInt32 column) const {
  const VGridColumn* record = GetGridColumn(column);
  return record ? record->GetMaximumWidth() : SInt16(0);
}

// ---- header settings ----

void VGridView::SetHeaderName(SInt32 column, const VString& name) {
  if (VGridHeader* header = GetGridHeader(column)) header->SetHeaderName(name);
}

void VGridView::GetHeaderName(SInt32 column, VString& out) const {
  out.SetEmpty(false);
  if (const VGridHeader* header = GetGridHeader(column)) header->GetHeaderName(out);
}

void VGridView::SetHeaderVariable(SInt32 column, const VString& name, SInt32 scope) {
  VGridHeader* header = GetGridHeader(column);
  if (!header) return;
  VStr<255> converted;
  SInt32 convertedScope = kGridNoScope;
  ConvertBindingName(name, scope, converted, &convertedScope);
  header->SetVariableName(converted);
  header->SetVariableScope(convertedScope);
}

void VGridView::GetHeaderVariableName(SInt32 column, VString& out) const {
  out.SetEmpty(false);
  if (const VGridHeader* header = GetGridHeader(column)) header->GetVariableName(out);
}

SInt32 VGridView::GetHeaderVariableScope(SInt32 column) const {
  const VGridHeader* header = GetGridHeader(column);
  return header ? header->GetVariableScope() : kGridNoScope;
}

void VGridView::GetHeaderVariableDisplayName(SInt32 column, VString& out) const {
  out.SetEmpty(false);
  const VGridHeader* header = GetGridHeader(column);
  if (!header) return;
  VStr<63> name;
  header->GetVariableName(name);
  GridDisplayName(name, header->GetVariableScope(), out);
}

void VGridView::SetHeaderTitle(SInt32 column, const VString& title) {
  if (VGridHeader* header = GetGridHeader(column)) header->SetTitle(title);
}

void VGridView::SetHeaderFont(SInt32 column, const VGridFont& font, UInt32 mask) {
  ForColumns(this, column, true, [&](SInt32, VGridColumn* c) {
    VGridHeader* header = c->GetHeader();
    if (!header) return;
    // A header without a font of its own starts from the font's
    // constructor values, not from the default header font.
    if (!header->GetFont()) header->SetFont(VGridFont(), kGridFontAll);
    header->SetFont(font, mask);
  });
}

void VGridView::GetHeaderFont(SInt32 column, VGridFont& out) const {
  const VGridHeader* header = GetGridHeader(column);
  out.CopyFrom(header && header->GetFont() ? *header->GetFont() : DefaultHeaderFont(),
               kGridFontAll);
}

UInt8 VGridView::GetHeaderPictureKind(SInt32 column) const {
  const VGridHeader* header = GetGridHeader(column);
  return header ? header->GetPictureKind() : UInt8(0);
}

SInt32 VGridView::GetHeaderPictureVariable(SInt32 column, VString& out) const {
  out.SetEmpty(false);
  const VGridHeader* header = GetGridHeader(column);
  if (!header || header->GetPictureKind() != kGridHeaderPictureVariable) return kGridNoScope;
  header->GetPictureRef(out);
  return header->GetPictureVariableScope();
}

void VGridView::SetHeaderTip(SInt32 column, SInt16 tipId) {
  VGridHeader* header = GetGridHeader(column);
  if (!header) return;
  SInt16 list = 0, item = 0;
  if (tipId != 0) {
    if (debugger::TipsManager* store = debugger::Tips().design) {
      if (!store->FindEntryRef(tipId, &list, &item)) list = item = 0;
    }
  }
  header->SetTip(tipId, list, item);
}

SInt16 VGridView::GetHeaderTip(SInt32 column) const {
  const VGridHeader* header = GetGridHeader(column);
  return header ? header->GetTipId() : SInt16(0);
}

// ---- view settings and row arrays ----

void VGridView::GetRowArrayName(UInt8 index, VString& out) const {
  out.SetEmpty(false);
  if (index > kRowBackColorArray) return;
  if (const VGridVarData* array = fRowArrays[index]) out.FromString(array->GetArrayName());
}

SInt32 VGridView::GetRowArrayScope(UInt8 index) const {
  if (index > kRowBackColorArray || !fRowArrays[index]) return kGridNoScope;
  return fRowArrays[index]->GetArrayScope();
}

SInt32 VGridView::GetRowStyle(SInt32 row) const {
  return ReadRowArrayElement(this, kRowStyleArray, row);
}

SInt32 VGridView::GetRowFontColor(SInt32 row) const {
  return ReadRowArrayElement(this, kRowFontColorArray, row);
}

SInt32 VGridView::GetRowBackColor(SInt32 row) const {
  return ReadRowArrayElement(this, kRowBackColorArray, row);
}

bool VGridView::GetColumnArrays(LangValue* names, LangValue* pointers) const {
  const SInt32 count = fColumnCount;
  if (!PrepareArrayValue(names, kNamesArrayType, count, true, kNameElementLength, true))
    return false;
  if (!PrepareArrayValue(pointers, kPointersArrayType, count, true, 0, true)) return false;
  for (SInt32 c = 1; c <= count; ++c) {
    const VGridColumn* record = GetGridColumn(c);
    VStr<63> name;
    if (record) record->GetName(name);
    StoreName(names, c, name);
    StorePointer(pointers, c, DataPointer(record ? record->GetData() : nullptr));
  }
  pointers->array.count = count;
  return true;
}

bool VGridView::GetHeaderArrays(LangValue* names, LangValue* pointers) const {
  const SInt32 count = fColumnCount;
  if (!PrepareArrayValue(names, kNamesArrayType, count, true, kNameElementLength, true))
    return false;
  if (!PrepareArrayValue(pointers, kPointersArrayType, count, true, 0, true)) return false;
  for (SInt32 c = 1; c <= count; ++c) {
    const VGridHeader* header = GetGridHeader(c);
    VStr<63> name;
    if (header) header->GetHeaderName(name);
    StoreName(names, c, name);
    StorePointer(pointers, c,
                 header ? VariablePointer(header->GetVariableScope(), header->GetVariableRef())
                        : NoVariablePointer());
  }
  pointers->array.count = count;
  return true;
}

bool VGridView::GetRowArrayPointers(LangValue* pointers) const {
  if (!PrepareArrayValue(pointers, kPointersArrayType, 3, true, 0, true)) return false;
  for (SInt32 i = 0; i < 3; ++i) {
    const VGridVarData* array = fRowArrays[i];
    StorePointer(pointers, i + 1, array ? DataPointer(array) : NoVariablePointer());
  }
  pointers->array.count = 3;
  return true;
}

void VGridView::ApplyColumnDefaults(SInt32 column) {
  SetGridColumnWidth(column, kDefaultColumnWidth);
  ForColumns(this, column, true, [&](SInt32, VGridColumn* c) {
    c->SetWidthLimits(kDefaultMinimumWidth, kDefaultMaximumWidth);
  });
  // One column only: with 0 no array type changes.
  SetColumnArrayType(column, kGridStringColumn);
  ForColumns(this, column, true, [&](SInt32, VGridColumn* c) {
    c->SetFormat(DefaultCellFormat(), kGridFormatAll);
    c->SetFont(fDefaultFont, kGridFontAll);
    c->GetColors().SetColors(fDefaultColors.GetEvenRowColor(), fDefaultColors.GetOddRowColor());
  });
}

void VGridView::ApplyHeaderDefaults(SInt32 column) {
  SetHeaderFont(column, fDefaultFont, kGridFontAll);
}
