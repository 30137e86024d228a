// The watch items whose value is a language value that may be an array:
// process and interprocess variables, locals, parameters, the frame's
// object and the named constants. What they share lives in
// AWatchIndexable: the index suffix of the label, the element rows an array,
// a BLOB or a pointer expands into, and the rules for what may be edited.
//
// An item reads its whole value as a copy it owns (GetRawValue); an edit
// changes a copy and stores it back whole (StoreRawValue), so a store that
// fails for memory leaves the variable as it was. Element reads never raise
// a language error in the process watched: an index out of range shows the
// undefined value.

#include <algorithm>
#include <cstring>
#include <new>

#include "debugger/AStack.h"
#include "debugger/ProcessDebugger.h"
#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "framework/system/StringLists.h"
#include "framework/system/VStreamVIT.h"
#include "language/core/DisplayTexts.h"
#include "language/core/Expressions.h"
#include "language/core/MethodFrame.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "language/core/WatchItems.h"
#include "language/core/WatchTexts.h"
#include "platform/Memory.h"
#include "shell/ApplicationConstants.h"

namespace language {

namespace {

// Caps the highest index shown, not the number of rows: elements 0 to 100 of an array, but bytes 0
// to 99 of a BLOB.
constexpr SInt32 kMostElementRows = 100;
// 'STR#' 856: the labels of the frame's object and the information items.
constexpr SInt16 kWatchInfoLabels = 856;
constexpr SInt16 kWatchSelfLabelItem = 5;

// The range test leans on the numeric order of the type constants; the Int64 and BLOB arrays are
// compared on their own beside it.
bool IsWatchArrayType(UInt8 type) {
  return (type >= kTwoDimArrayType && type <= kBooleanArrayType) || type == kInt64ArrayType ||
         type == kBlobArrayType;
}

// The type of one element of an array type; the type itself otherwise.
UInt8 WatchElementType(UInt8 type) {
  // A two-dimensional array comes back unchanged, because its element type is known only from one
  // of its rows. GetLabel therefore passes the row's type here, not the outer one.
  switch (type) {
    case kRealArrayType: return kRealType;
    case kIntegerArrayType:
    // Integer arrays answer longint like longint arrays, so their elements are labelled with the
    // longint type name.
    case kLongintArrayType: return kLongintType;
    case kDateArrayType: return kDateType;
    case kTextArrayType: return kTextType;
    case kPictureArrayType: return kPictureFieldType;
    case kPointerArrayType: return kPointerType;
    case kStringArrayType: return kAlphaType;
    case kBooleanArrayType: return kBooleanType;
    case kInt64ArrayType: return kInt64Type;
    case kBlobArrayType: return kBlobType;
    case kTimeArrayType: return kTimeType;
    default: return type;
  }
}

// Whether a value of `type` may take a typed text at `index` (the index
// that selects inside it: index 1, or index 2 inside a row).
bool WatchEditableAt(UInt8 type, SInt32 index) {
  // Index -1 stands for the whole value, -2 for the selected-element number and 0 or more for an
  // element. A text array thus takes text at 3 and at -2 but not at -1, while a pointer array
  // takes it at -2 alone.
  switch (type) {
    case kPictureFieldType:
    case kPictureType:
    case kBlobType: return index >= 0;
    case kTwoDimArrayType:
    case kPictureArrayType:
    case kPointerArrayType:
    case 29:
    case kBlobArrayType: return index == -2;
    case kRealArrayType:
    case kIntegerArrayType:
    case kLongintArrayType:
    case kDateArrayType:
    case kTextArrayType:
    case kStringArrayType:
    case kBooleanArrayType:
    case kInt64ArrayType: return index >= 0 || index == -2;
    case kAlphaType:
    case kRealType:
    case kTextType:
    case kDateType:
    case kBooleanType:
    case kIntegerType:
    case kLongintType:
    case kTimeType:
    // Plain scalars have nothing to select inside them, so the index is ignored.
    case kFixedStringType: return true;
    default: return false;
  }
}

// Row i of a two-dimensional array, sharing the array's storage (never
// disposed: it goes with the array); false outside the array.
bool WatchArrayRow(const LangValue* array, SInt32 i, LangValue* row) {
  *row = LangValue{};
  // Element 0 exists and count is itself a valid index, so a count of 3 admits rows 0 to 3.
  if (array->type != kTwoDimArrayType || i < 0 || i > array->array.count) return false;
  StQuietElementErrors quiet;
  // The second index of -1 asks for the whole row instead of one cell.
  GetArrayElementValue(array, i, -1, true, row);
  return IsArrayType(row->type);
}

// Drops a copy a row insertion was given, then the copy itself.
void InsertWatchRow(AWatchRows* view, SInt32 parent, SInt32* after, AWatch* item) {
  if (item == nullptr) return;
  // The item is deleted whether or not the insertion worked, so callers must not touch it
  // afterwards. A negative result leaves *after alone, and the next row then goes behind the last
  // one that was inserted.
  const SInt32 row = view->InsertRow(parent, *after, item);
  if (row >= 0) *after = row;
  delete item;
}

// The item a pointer names (its element index as index 1); null for a
// pointer to nothing.
AWatch* NewWatchOfPointer(const PointerRecord& record) {
  // The name or the field numbers in the record decide the class of item. Variables of a scope not
  // handled here, fields with a path and records without a table all give null, which
  // InsertWatchRow skips.
  const PointerTarget target = ReadPointerRecord(record);
  AWatchIndexable* item = nullptr;
  if (target.kind == kVariablePointerKind) {
    if (target.name[0] == 0) return nullptr;
    if (target.scope == kLocalScope) {
      // A nonzero key binds the item to one call-chain level by its stamp. Without a key the item
      // reads the locals of whatever frame it is shown for.
      item = target.localTableKey != 0
                 ? new AWatchLocalVariable(target.name, UInt32(target.localTableKey))
                 : new AWatchLocalVariable(target.name);
    } else if (target.scope == kProcessScope || target.scope == kInterprocessScope) {
      item = new AWatchVariable(
          target.scope == kProcessScope ? kWatchProcessVariable : kWatchInterprocessVariable,
          target.name);
    }
    if (item != nullptr) item->SetElementIndex(target.elementIndex);
    return item;
  }
  if (target.field.pathCount != 0 || target.field.table <= 0) return nullptr;
  // Field number 0 names the table itself.
  if (target.field.field == 0) return new AWatchFile(target.field.table);
  return new AWatchField(target.field.table, target.field.field);
}

VQ7Variables* WatchScopeTable(UInt8 scope) { return GetVariableTable(nullptr, scope); }

// Stores a whole value into a table: the old contents are released once
// the new ones are in; a failed store leaves the variable as it was.
bool StoreWatchVariable(VQ7Variables* table, ConstStr255Param name, LangValue* value) {
  if (table == nullptr) return false;
  LangValue old;
  // GetValue hands out the table's own contents, not a copy, so `old` has to be taken before
  // SetValue replaces them and may be disposed only once that has succeeded.
  const bool existed = table->GetValue(name, &old, nullptr, nullptr, nullptr);
  // On failure *value still owns its contents, and disposing of them stays with the caller.
  if (!table->SetValue(name, value, nullptr, nullptr)) return false;
  if (existed) DisposeValue(&old);
  *value = LangValue{};
  // The table owns the contents now; with *value emptied, the caller's DisposeValue cannot free
  // what was just stored.
  return true;
}

// The table's value is shared, so it is duplicated and the caller can dispose of `out` freely. A
// null table or an unknown name leaves `out` at its default value.
void CopyWatchVariable(VQ7Variables* table, ConstStr255Param name, LangValue* out) {
  *out = LangValue{};
  LangValue shared;
  if (table != nullptr && table->GetValue(name, &shared, nullptr, nullptr, nullptr))
    CopyValue(&shared, out);
}

// Reads in the order SaveToStreamVIT writes, index 1 first, and stops at the first error.
SInt32 ReadWatchIndexes(VStreamVIT* stream, SInt32* index1, SInt32* index2) {
  SInt32 err = stream->GetLong(index1);
  return err == 0 ? stream->GetLong(index2) : err;
}

}  // namespace

// ---- AWatchIndexable.

AWatch* AWatchIndexable::WithIndexes(AWatchIndexable* copy) const {
  // Each NewInstance passes its fresh copy through here, so a row's copy starts with the same
  // indexes and BuildElementRows changes just the one it steps over.
  if (copy != nullptr) {
    copy->index1_ = index1_;
    copy->index2_ = index2_;
  }
  return copy;
}

// Must follow the same cases as BuildElementRows, since it decides whether a row can be opened at
// all. It looks at types and indexes only, so a pointer to nothing still answers true although
// opening it adds no row.
bool AWatchIndexable::HasElementRows(MethodFrame* frame) {
  LangValue value;
  GetRawValue(&value, frame);
  bool rows = false;
  const UInt8 type = value.type;
  if (type == kPointerType)
    rows = true;
  else if (type == kPointerArrayType && index1_ != -2)
    rows = true;
  else if (IsWatchArrayType(type))
    rows = index1_ == -1 || (type == kTwoDimArrayType && index1_ >= 0 && index2_ == -1);
  else if (type == kBlobType)
    rows = index1_ == -1;
  DisposeValue(&value);
  return rows;
}

// Copies the value once, picks one way to expand it by type and index, and chains the new rows
// through `after`, which starts at -1 because no sibling has been inserted yet.
void AWatchIndexable::BuildElementRows(AWatchRows* view, SInt32 row) {
  MethodFrame* frame = view->Frame();
  LangValue value;
  GetRawValue(&value, frame);
  SInt32 after = -1;
  const UInt8 type = value.type;
  // A pointer expands into a single child, the item it points to.
  if (type == kPointerType) {
    InsertWatchRow(view, row, &after, NewWatchOfPointer(PointerValueRecord(&value)));
  } else if (type == kPointerArrayType && index1_ >= 0) {
    // The array may have shrunk since this item was made; an index past the end adds no child.
    if (index1_ <= value.array.count) {
      LangValue element;
      {
        StQuietElementErrors quiet;
        GetArrayElementValue(&value, index1_, -1, true, &element);
      }
      if (element.type == kPointerType)
        InsertWatchRow(view, row, &after, NewWatchOfPointer(PointerValueRecord(&element)));
      DisposeValue(&element);
    }
  } else if (IsWatchArrayType(type) && index1_ == -1) {
    // An array of 3 elements gives five rows: -2 for the selected-element number, then 0, 1, 2 and
    // 3. One of 250 elements stops after index 100.
    for (SInt32 i = -2; i <= std::min(value.array.count, kMostElementRows); ++i) {
      // Index -1 would be the whole array again, which is the row being expanded.
      if (i == -1) continue;
      AWatch* copy = NewInstance();
      if (copy != nullptr) copy->SetElementIndex(i);
      InsertWatchRow(view, row, &after, copy);
    }
  } else if (type == kTwoDimArrayType && index1_ >= 0 && index2_ == -1) {
    LangValue inner;
    // `inner` shares the storage of `value`, so it gets no DisposeValue of its own, and `value`
    // must live until the loop is done.
    if (WatchArrayRow(&value, index1_, &inner)) {
      // Inside a row the indexes start at 0; no selected-element row is added here.
      for (SInt32 j = 0; j <= std::min(inner.array.count, kMostElementRows); ++j) {
        AWatch* copy = NewInstance();
        if (copy != nullptr) copy->SetElementIndex2(j);
        InsertWatchRow(view, row, &after, copy);
      }
    }
  } else if (type == kBlobType && index1_ == -1) {
    const SInt32 bytes = std::min(value.size, kMostElementRows);
    // Unlike an array, a BLOB has no entry at its own size: 4 bytes give the indexes 0 to 3.
    for (SInt32 i = 0; i < bytes; ++i) {
      AWatch* copy = NewInstance();
      if (copy != nullptr) copy->SetElementIndex(i);
      InsertWatchRow(view, row, &after, copy);
    }
  }
  DisposeValue(&value);
}

void AWatchIndexable::GetLabel(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) {
  GetName(text, size, frame);
  // Negative indexes add no suffix. With index 1 at 2 and index 2 at 5 the name is followed by 2
  // and then 5, each between its own element symbols.
  if (index1_ >= 0) {
    AppendWatchSymbol(text, size, kWatchSymbolElementOpen);
    AppendWatchNumber(text, size, index1_);
    AppendWatchSymbol(text, size, kWatchSymbolElementClose);
    if (index2_ != -1) {
      AppendWatchSymbol(text, size, kWatchSymbolElementOpen);
      AppendWatchNumber(text, size, index2_);
      AppendWatchSymbol(text, size, kWatchSymbolElementClose);
    }
  }
  // Leaving here spares a label without types the copy of the whole value.
  if ((flags & kWatchShowTypes) == 0) return;
  LangValue value;
  GetRawValue(&value, frame);
  UInt8 type = value.type;
  SInt16 length = 0;
  TextValueLength(&value, &length);
  // Tested before the value's type, because the selected-element number is an integer whatever the
  // array holds.
  if (index1_ == -2) {
    type = kIntegerType;
  } else if (index1_ >= 0 && type == kBlobType) {
    type = kLongintType;
  } else if (index1_ >= 0 && type == kTwoDimArrayType) {
    LangValue inner;
    type = WatchArrayRow(&value, index1_, &inner) ? inner.type : UInt8(kUndefinedType);
    // The length must now describe the row, not the outer array. If the row does not exist,
    // WatchArrayRow has left `inner` at its default value.
    TextValueLength(&inner, &length);
    // With index 2 at -1 the item is the row itself and keeps the row's array type; otherwise it
    // is one cell and takes the element type.
    if (index2_ != -1) type = WatchElementType(type);
  } else if (index1_ >= 0 && IsWatchArrayType(type)) {
    type = WatchElementType(type);
  }
  DisposeValue(&value);
  Str255 name;
  ValueTypeName(type, length, name, 256);
  if (name[0] != 0) AppendWatchSeparated(text, size, name);
}

void AWatchIndexable::GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) {
  text[0] = 0;
  LangValue value;
  GetRawValue(&value, frame);
  // A cell of a two-dimensional array is read out here and formatted as a value of its own; with
  // one index the formatter gets the whole value and makes the selection itself.
  if (index1_ >= 0 && index2_ != -1) {
    LangValue element;
    LangValue inner;
    // When the row is missing or index 2 is outside it, `element` keeps its default value and that
    // is what gets formatted.
    if (WatchArrayRow(&value, index1_, &inner) && index2_ >= 0 && index2_ <= inner.array.count) {
      StQuietElementErrors quiet;
      GetArrayElementValue(&value, index1_, index2_, true, &element);
    }
    FormatWatchValue(&element, kDisplayWholeArray, text, size, flags, frame);
    DisposeValue(&element);
  } else {
    FormatWatchValue(&value, index1_, text, size, flags, frame);
  }
  DisposeValue(&value);
}

void AWatchIndexable::FillRow(WatchRow* row, MethodFrame* frame) {
  // Only ever sets the flag; Refresh is the one that clears it when the value no longer expands.
  if (HasElementRows(frame)) row->flags |= kWatchRowHasChildren;
}

void AWatchIndexable::OnExpand(AWatchRows* view, SInt32 row) { BuildElementRows(view, row); }

void AWatchIndexable::OnCollapse(AWatchRows* view, SInt32 row) { view->DeleteChildren(row); }

// Replaces the children of an open row, because the value may have changed type, length or target
// since they were built. Returns false in that case and true when there were no children to
// replace.
bool AWatchIndexable::Refresh(AWatchRows* view, SInt32 row, bool rebuild) {
  (void)rebuild;
  bool walked = true;
  if (view->IsExpanded(row)) {
    const SInt32 first = view->FirstChild(row);
    // Has to be read before DeleteChildren. Only the first child's open state survives, which
    // covers a pointer, whose target is its single child; other open children come back closed.
    const bool firstExpanded = first >= 0 && view->IsExpanded(first);
    view->DeleteChildren(row);
    BuildElementRows(view, row);
    const SInt32 renewed = view->FirstChild(row);
    if (firstExpanded && renewed >= 0) view->SetExpanded(renewed, true);
    walked = false;
  }
  // The flag is dropped and worked out again, since a variable that held an array may hold a plain
  // number now.
  const UInt32 flags = view->GetRowFlags(row) & ~kWatchRowHasChildren;
  view->SetRowFlags(row, HasElementRows(view->Frame()) ? flags | kWatchRowHasChildren : flags);
  return walked;
}

bool AWatchIndexable::IsValueEditable(MethodFrame* frame) {
  LangValue value;
  GetRawValue(&value, frame);
  bool editable = false;
  if (value.type == kTwoDimArrayType && index1_ >= 0) {
    LangValue inner;
    // Index 1 picks the row and index 2 is then judged by the row's type: in a text row, cell 4 is
    // editable but the row as a whole (-1) is not.
    editable = WatchArrayRow(&value, index1_, &inner) && WatchEditableAt(inner.type, index2_);
  } else {
    editable = WatchEditableAt(value.type, index1_);
  }
  DisposeValue(&value);
  return editable;
}

// Edits a private copy and hands it to StoreRawValue, so the variable itself is untouched until
// the new value is complete.
bool AWatchIndexable::SetValueFromText(ConstStr255Param text, MethodFrame* frame) {
  if (!IsValueEditable(frame)) return false;
  LangValue value;
  GetRawValue(&value, frame);
  {
    StQuietElementErrors quiet;
    AssignValueFromText(text, &value, index1_, index2_);
  }
  const bool stored = StoreRawValue(&value, frame);
  // Needed for a failed store. After a successful one StoreRawValue has emptied the value, and
  // this frees nothing of the variable's.
  DisposeValue(&value);
  return stored;
}

// The default refuses the edit and leaves the value with the caller. AWatchSelf and AWatchConstant
// rely on it, while variables, locals and parameters override it.
bool AWatchIndexable::StoreRawValue(LangValue* value, MethodFrame* frame) {
  (void)value, (void)frame;
  return false;
}

SInt32 AWatchIndexable::SaveToStreamVIT(VStreamVIT* stream) {
  // The indexes come first in the stream; subclasses append their name or number, and their load
  // methods must read in the same order.
  SInt32 err = stream->PutLong(&index1_);
  return err == 0 ? stream->PutLong(&index2_) : err;
}

SInt32 AWatchIndexable::LoadFromStreamVIT(VStreamVIT* stream, OSType) {
  return ReadWatchIndexes(stream, &index1_, &index2_);
}

// ---- Process and interprocess variables.

AWatchVariable::AWatchVariable(SInt32 type, ConstStr255Param name) : AWatchIndexable(type) {
  CopyPString(name, name_, sizeof name_);
}

UInt8 AWatchVariable::Scope() const {
  // The scope is derived from the item type and not stored, so the two cannot disagree.
  return Type() == kWatchInterprocessVariable ? UInt8(kInterprocessScope) : UInt8(kProcessScope);
}

// resolved_ records that the variable was seen at least once and is not cleared when it vanishes;
// the return value tells whether it exists now.
bool AWatchVariable::Resolve() {
  VQ7Variables* table = WatchScopeTable(Scope());
  const bool found = table != nullptr && table->GetEntry(name_) != nullptr;
  if (found) resolved_ = true;
  return found;
}

bool AWatchVariable::IsSameKind(const AWatch* other) const {
  const auto* v = dynamic_cast<const AWatchVariable*>(other);
  if (v == nullptr || v->Type() != Type() || v->resolved_ != resolved_) return false;
  if (CompareVariableNames(v->name_, name_) != kCompareEqual) return false;
  if (v->GetElementIndex() != GetElementIndex()) return false;
  // Index 2 counts only once the variable has been resolved; two unresolved items match on type,
  // name and index 1.
  return !resolved_ || v->GetElementIndex2() == GetElementIndex2();
}

AWatch* AWatchVariable::NewInstance() const {
  auto* copy = new AWatchVariable(Type(), name_);
  if (copy != nullptr) copy->resolved_ = resolved_;
  return WithIndexes(copy);
}

UInt32 AWatchVariable::MakeItemID() const {
  // Only the whole variable takes an id made from its scope and name. Element rows fall back to
  // the base class, or they would share the id of their parent.
  if (resolved_ && GetElementIndex() == -1 && GetElementIndex2() == -1) {
    const UInt32 id = WatchVariableId(Scope(), name_);
    if (id != 0) return id;
  }
  return AWatch::MakeItemID();
}

void AWatchVariable::GetRawValue(LangValue* out, MethodFrame*) {
  // Reading is what marks the item as resolved, which in turn affects IsSameKind and MakeItemID.
  Resolve();
  CopyWatchVariable(WatchScopeTable(Scope()), name_, out);
}

void AWatchVariable::GetName(StringPtr text, SInt16 size, MethodFrame*) {
  text[0] = 0;
  if (Type() == kWatchInterprocessVariable) AppendWatchSymbol(text, size, kWatchSymbolInterprocess);
  AppendWatchText(text, size, name_);
}

bool AWatchVariable::StoreRawValue(LangValue* value, MethodFrame*) {
  return StoreWatchVariable(WatchScopeTable(Scope()), name_, value);
}

bool AWatchVariable::SetValueFromText(ConstStr255Param text, MethodFrame* frame) {
  Resolve();
  return AWatchIndexable::SetValueFromText(text, frame);
}

void AWatchVariable::GetValue(LangValue* out) {
  *out = LangValue{};
  Resolve();
  VQ7Variables* table = WatchScopeTable(Scope());
  LangValue whole;
  // `whole` shares the table's contents and must not be disposed of on any path below.
  if (table == nullptr || !table->GetValue(name_, &whole, nullptr, nullptr, nullptr)) return;
  if (GetElementIndex() == -1) {
    CopyValue(&whole, out);
    return;
  }
  VariableRef ref;
  CopyPString(name_, ref.name, sizeof ref.name);
  ref.scope = Scope();
  ref.elementIndex = GetElementIndex();
  ref.elementIndex2 = GetElementIndex2();
  GetVariableRefValue(&ref, out);
}

bool AWatchVariable::SetValue(LangValue* value) {
  VQ7Variables* table = WatchScopeTable(Scope());
  if (table == nullptr) return false;
  // The three cases of SetValue are the selected-element number here and, through the reference
  // below, an element or the whole variable.
  if (GetElementIndex() == -2) {
    // The selected-element number: changed in place, the elements stay.
    LangValue whole;
    SInt32 number = 0;
    if (!table->GetValue(name_, &whole, nullptr, nullptr, nullptr) || !IsArrayType(whole.type))
      return false;
    // Longint, integer and real values are accepted, a real losing its fraction (2.9 selects 2);
    // other types are refused.
    if (value->type == kLongintType)
      number = value->longint;
    else if (value->type == kIntegerType)
      number = value->integer;
    else if (value->type == kRealType)
      number = SInt32(value->real);
    else
      return false;
    // Zero is allowed, and so is count itself, the last element.
    if (number < 0 || number > whole.array.count) return false;
    whole.array.current = SInt16(number);
    // `whole` still refers to the stored elements, so writing it back changes only the selected
    // number. Disposing of it or of the old value would free elements in use.
    return table->SetValue(name_, &whole, nullptr, nullptr);
  }
  VariableRef ref;
  CopyPString(name_, ref.name, sizeof ref.name);
  ref.scope = Scope();
  ref.elementIndex = GetElementIndex();
  ref.elementIndex2 = GetElementIndex2();
  const bool stored = SetVariableRefTyped(&ref, value, true);
  // A successful store proves that the variable exists, even if no read has resolved it yet.
  if (stored) resolved_ = true;
  return stored;
}

UInt8 AWatchVariable::GetValueKind(SInt32* length) {
  // Read without copying: a loop asks for the kind of a large array at
  // every turn.
  Resolve();
  VQ7Variables* table = WatchScopeTable(Scope());
  LangValue whole;
  *length = 0;
  // Items with an index, and variables that cannot be found, leave the answer to the base class,
  // which also sets the length.
  if (GetElementIndex() != -1 || table == nullptr ||
      !table->GetValue(name_, &whole, nullptr, nullptr, nullptr))
    return AWatch::GetValueKind(length);
  *length = IsArrayType(whole.type) ? whole.array.count : whole.size;
  return whole.type;
}

SInt32 AWatchVariable::SaveToStreamVIT(VStreamVIT* stream) {
  const SInt32 err = AWatchIndexable::SaveToStreamVIT(stream);
  return err == 0 ? WriteWatchText(stream, name_) : err;
}

SInt32 AWatchVariable::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  SInt32 err = AWatchIndexable::LoadFromStreamVIT(stream, tag);
  if (err == 0) err = ReadWatchText(stream, name_, 31);
  // A name cut at 31 never ends on the first byte of a two-byte character.
  if (err == 0) TruncatePString(name_, name_[0]);
  // The variable may not exist where the item is loaded, so it has to be found afresh by the next
  // Resolve.
  resolved_ = false;
  return err;
}

// ---- Local variables.

AWatchLocalVariable::AWatchLocalVariable(ConstStr255Param name)
    : AWatchIndexable(kWatchLocalVariable) {
  CopyPString(name, name_, sizeof name_);
}

AWatchLocalVariable::AWatchLocalVariable(ConstStr255Param name, UInt32 stamp)
    : AWatchLocalVariable(name) {
  // From here on the item keeps to this level, whichever frame it is displayed for.
  stamp_ = stamp;
  bound_ = true;
}

void* AWatchLocalVariable::LevelLocals(MethodFrame* frame) const {
  // A bound item ignores the frame. An unbound one without a frame has no table, which
  // CopyWatchVariable shows as the default value and StoreWatchVariable refuses.
  if (bound_) return debugger::FindLocalsByStamp(stamp_);
  return frame != nullptr ? debugger::FindLocalsForFrame(frame) : nullptr;
}

bool AWatchLocalVariable::IsSameKind(const AWatch* other) const {
  const auto* v = dynamic_cast<const AWatchLocalVariable*>(other);
  // Locals of the same name on two levels are different items, hence the comparison of stamp and
  // binding.
  return v != nullptr && CompareVariableNames(v->name_, name_) == kCompareEqual &&
         v->GetElementIndex() == GetElementIndex() && v->GetElementIndex2() == GetElementIndex2() &&
         v->bound_ == bound_ && v->stamp_ == stamp_;
}

AWatch* AWatchLocalVariable::NewInstance() const {
  // The binding has to be copied too, or the element rows of a bound array would read another
  // level's local.
  auto* copy = bound_ ? new AWatchLocalVariable(name_, stamp_) : new AWatchLocalVariable(name_);
  return WithIndexes(copy);
}

void AWatchLocalVariable::GetRawValue(LangValue* out, MethodFrame* frame) {
  CopyWatchVariable(static_cast<VQ7Variables*>(LevelLocals(frame)), name_, out);
}

void AWatchLocalVariable::GetName(StringPtr text, SInt16 size, MethodFrame* frame) {
  text[0] = 0;
  AppendWatchSymbol(text, size, kWatchSymbolLocal);
  AppendWatchText(text, size, name_);
  // Only a bound item can belong to a level other than the frame's, so only it gets the note.
  if (bound_) AppendWatchLevelNote(text, size, stamp_, frame);
}

bool AWatchLocalVariable::StoreRawValue(LangValue* value, MethodFrame* frame) {
  return StoreWatchVariable(static_cast<VQ7Variables*>(LevelLocals(frame)), name_, value);
}

void AWatchLocalVariable::GetValue(LangValue* out) {
  *out = LangValue{};
  VariableRef ref;
  CopyPString(name_, ref.name, sizeof ref.name);
  ref.scope = kLocalScope;
  ref.elementIndex = GetElementIndex();
  ref.elementIndex2 = GetElementIndex2();
  // Without a local variable table there is nothing to look up, and `out` keeps its default value.
  if (LocalVariableTable() == nullptr) return;
  StQuietElementErrors quiet;
  GetVariableRefValue(&ref, out);
}

bool AWatchLocalVariable::SetValue(LangValue* value) {
  if (LocalVariableTable() == nullptr) return false;
  VariableRef ref;
  CopyPString(name_, ref.name, sizeof ref.name);
  ref.scope = kLocalScope;
  ref.elementIndex = GetElementIndex();
  ref.elementIndex2 = GetElementIndex2();
  return SetVariableRefTyped(&ref, value, true);
}

SInt32 AWatchLocalVariable::SaveToStreamVIT(VStreamVIT* stream) {
  const SInt32 err = AWatchIndexable::SaveToStreamVIT(stream);
  // The stamp is not written, which matches the load method making the item unbound.
  return err == 0 ? WriteWatchText(stream, name_) : err;
}

SInt32 AWatchLocalVariable::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  SInt32 err = AWatchIndexable::LoadFromStreamVIT(stream, tag);
  if (err == 0) err = ReadWatchText(stream, name_, 31);
  if (err == 0) TruncatePString(name_, name_[0]);
  // The level it was bound to belongs to the run that saved it.
  bound_ = false;
  stamp_ = 0;
  return err;
}

// ---- Parameters.

LangValue* AWatchParameter::Slot(MethodFrame* frame) const {
  // Finds the parameter inside the frame's block, or null if any check fails. The pointer leads
  // into that block and is not the caller's to dispose of.
  if (frame == nullptr || frame->parameters == nullptr || number_ < 0) return nullptr;
  // Number 0 is always admitted: a negative count is taken as 0, and the count itself is a valid
  // number.
  if (number_ > std::max<SInt16>(frame->parameterCount, 0)) return nullptr;
  // Guards against a block shorter than the count claims: number 2 needs room for three values.
  if (Size(number_ + 1) * Size(sizeof(LangValue)) > GetHandleSize(frame->parameters))
    return nullptr;
  return reinterpret_cast<LangValue*>(*frame->parameters) + number_;
}

bool AWatchParameter::IsSameKind(const AWatch* other) const {
  const auto* p = dynamic_cast<const AWatchParameter*>(other);
  return p != nullptr && p->number_ == number_ && p->GetElementIndex() == GetElementIndex() &&
         p->GetElementIndex2() == GetElementIndex2();
}

AWatch* AWatchParameter::NewInstance() const { return WithIndexes(new AWatchParameter(number_)); }

UInt32 AWatchParameter::MakeItemID() const {
  // Whole parameters get fixed ids, number 3 being the first id plus 3. Elements and numbers
  // beyond the reserved range use the base class's id.
  if (GetElementIndex() == -1 && GetElementIndex2() == -1 && number_ >= 0 &&
      number_ <= SInt16(kWatchIdLastParameter - kWatchIdFirstParameter))
    return kWatchIdFirstParameter + UInt32(number_);
  return AWatch::MakeItemID();
}

void AWatchParameter::GetRawValue(LangValue* out, MethodFrame* frame) {
  *out = LangValue{};
  if (const LangValue* slot = Slot(frame)) CopyValue(slot, out);
}

void AWatchParameter::GetName(StringPtr text, SInt16 size, MethodFrame*) {
  text[0] = 0;
  AppendWatchSymbol(text, size, kWatchSymbolLocal);
  AppendWatchNumber(text, size, number_);
}

bool AWatchParameter::StoreRawValue(LangValue* value, MethodFrame* frame) {
  LangValue* slot = Slot(frame);
  if (slot == nullptr) return false;
  // The old contents are released only after the slot holds the new ones, and *value is emptied so
  // that the caller does not free them.
  LangValue old = *slot;
  *slot = *value;
  *value = LangValue{};
  DisposeValue(&old);
  return true;
}

SInt32 AWatchParameter::SaveToStreamVIT(VStreamVIT* stream) {
  const SInt32 err = AWatchIndexable::SaveToStreamVIT(stream);
  return err == 0 ? stream->PutWord(&number_) : err;
}

SInt32 AWatchParameter::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  const SInt32 err = AWatchIndexable::LoadFromStreamVIT(stream, tag);
  return err == 0 ? stream->GetWord(&number_) : err;
}

// ---- The frame's object.

AWatch* AWatchSelf::NewInstance() const { return WithIndexes(new AWatchSelf); }

// Yields a pointer value, so the shared pointer handling expands it into the item the object's
// record names. With no frame, no chain entry or no object the result is the default value, which
// has no children.
void AWatchSelf::GetRawValue(LangValue* out, MethodFrame* frame) {
  *out = LangValue{};
  debugger::AStack* chain = debugger::RunningCallChain();
  debugger::AStackEntry entry;
  if (frame == nullptr || chain == nullptr || !chain->FindEntryByFrame(frame, &entry) ||
      entry.self == nullptr)
    return;
  // The level keeps the language's pointer record of its object.
  if (!SetPointerValueRecord(out, *static_cast<const PointerRecord*>(entry.self)))
    *out = LangValue{};
}

void AWatchSelf::GetName(StringPtr text, SInt16 size, MethodFrame*) {
  text[0] = 0;
  AppendWatchListText(text, size, kWatchInfoLabels, kWatchSelfLabelItem);
}

SInt32 AWatchSelf::SaveToStreamVIT(VStreamVIT* stream) {
  // The indexes are all there is to save; the object is found again from the frame at each read.
  return AWatchIndexable::SaveToStreamVIT(stream);
}

SInt32 AWatchSelf::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  return AWatchIndexable::LoadFromStreamVIT(stream, tag);
}

// ---- Constants.

AWatchConstant::AWatchConstant(ConstStr255Param name) : AWatchIndexable(kWatchConstant) {
  CopyPString(name, name_, sizeof name_);
}

bool AWatchConstant::IsSameKind(const AWatch* other) const {
  const auto* c = dynamic_cast<const AWatchConstant*>(other);
  // Constant names must match byte for byte, whereas variable names go through
  // CompareVariableNames.
  return c != nullptr && ComparePStringsBinary(c->name_, name_) == 0;
}

AWatch* AWatchConstant::NewInstance() const { return WithIndexes(new AWatchConstant(name_)); }

void AWatchConstant::GetRawValue(LangValue* out, MethodFrame*) {
  *out = LangValue{};
  // Looked up by name at every read, so a constant that is not found shows the default value
  // instead of failing.
  const shell::ApplicationConstant* c = shell::FindConstantByVariableName(name_);
  if (c == nullptr) return;
  switch (c->kind) {
    case shell::ConstantKind::kLongint:
      out->type = kLongintType;
      out->longint = c->longint;
      break;
    case shell::ConstantKind::kReal:
      out->type = kRealType;
      out->real = c->real;
      break;
    case shell::ConstantKind::kFixedString:
      out->type = kFixedStringType;
      // The size includes one more than the characters it holds: 21 gives a declared length of 20.
      // The clamp keeps a size of 0 from giving a negative length, and the text is cut to fit.
      out->declaredLength = SInt16(std::clamp<SInt32>(c->stringSize - 1, 1, 255));
      MakePString(c->text.data(), out->string,
                  SInt16(std::min<size_t>(c->text.size(), size_t(out->declaredLength))));
      break;
    case shell::ConstantKind::kText:
      // A failed allocation may leave a partly filled value, so it is reset.
      if (!MakeTextValue(out, c->text.data(), SInt32(c->text.size()))) *out = LangValue{};
      break;
  }
}

void AWatchConstant::GetName(StringPtr text, SInt16 size, MethodFrame*) {
  CopyPString(name_, text, size);
}

SInt32 AWatchConstant::SaveToStreamVIT(VStreamVIT* stream) {
  const SInt32 err = AWatchIndexable::SaveToStreamVIT(stream);
  return err == 0 ? WriteWatchText(stream, name_) : err;
}

SInt32 AWatchConstant::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  SInt32 err = AWatchIndexable::LoadFromStreamVIT(stream, tag);
  // The name is all that identifies a constant; its value is never saved and comes from the
  // lookup.
  if (err == 0) err = ReadWatchText(stream, name_, 31);
  return err;
}

}  // namespace language
