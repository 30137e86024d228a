/*
 * Reads and writes list box cells straight from a language array, found anew by scope and resolved
 * name on each access. Cell access checks the row against the stored elements, then converts
 * between the element's layout and a VValue. Only the row count and the array's stamp are cached,
 * and Refresh alone compares them with the array. The display name and the resolved name are
 * separate: loading restores the first, and SetVariableRef must supply the second before cells can
 * be reached. Changes to the array head are made in a local copy and have to be written back.
 */
#include "forms/listbox/VGridVarData.h"

#include <algorithm>
#include <cstring>

#include "forms/layout/IFFFile.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VByteString.h"
#include "framework/core/VDate.h"
#include "framework/core/VEmpty.h"
#include "framework/core/VHour.h"
#include "framework/core/VReal.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/VImageData.h"
#include "framework/system/VStream.h"
#include "language/core/ArrayStorage.h"
#include "language/core/ArrayVariables.h"
#include "language/core/Expressions.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "shell/LanguageSymbols.h"

namespace {

// The most bytes a text element takes from a cell.
constexpr SInt32 kGridTextElementLimit = 31999;
// The lozenge that marks an interprocess name.
constexpr UniChar kInterprocessMark = 0x25CA;

// The scope as the language's variable access takes it; 10 and any other
// value outside 0..2 names no table.
UInt8 AccessScope(SInt32 scope) { return scope >= 0 && scope <= 2 ? UInt8(scope) : UInt8(0xFF); }

// Marked null so that a caller can tell a cell that does not exist from one that holds an empty
// text or a zero.
VValue* NewEmptyValue() {
  auto* empty = new VEmpty;
  empty->SetNull(true);
  return empty;
}

// The array as a value sharing the table's storage (never disposed here).
LangValue ArrayValue(const ArrayVariable& array) {
  LangValue value;
  value.type = array.type;
  value.array = array.head;
  return value;
}

// Booleans are packed eight to a byte, lowest bit first, with element 0 in bit 0. Element 9 is
// therefore in byte 9 / 8 = 1 at bit 9 % 8 = 1.
bool GetStorageBit(Handle storage, SInt32 i) {
  return (LoadArrayElement<UInt8>(storage, i / 8) >> (i % 8)) & 1;
}

// Rewrites the whole byte with one bit changed, so the seven neighbouring elements keep their
// values.
void SetStorageBit(Handle storage, SInt32 i, bool on) {
  UInt8 byte = LoadArrayElement<UInt8>(storage, i / 8);
  const UInt8 bit = UInt8(1u << (i % 8));
  StoreArrayElement(storage, i / 8, on ? UInt8(byte | bit) : UInt8(byte & ~bit));
}

// The value's text as Mac Roman bytes: a string as it stands, anything else
// through its own text first.
void ValueText(const VValue& value, VMacText* out) {
  // The cast relies on the string kind being reported by VString classes only.
  if (value.GetValueKind() == kValueKindString) {
    out->AssignString(static_cast<const VString&>(value));
  } else {
    value.GetString(*out);
  }
}

// The empty array a column of this declared type makes for itself.
void MakeArrayForColumn(UInt8 columnType, LangValue* value) {
  switch (columnType) {
    case kGridTextColumn:
    case kGridTextColumn2: NewTextArrayValue(value); break;
    case kGridStringColumn: NewStringArrayValue(value, kGridStringElementSize); break;
    case kGridNumberColumn: NewRealArrayValue(value); break;
    case kGridDateColumn: NewDateArrayValue(value); break;
    case kGridTimeColumn: NewLongintArrayValue(value); break;
    case kGridPictureColumn: NewPictureArrayValue(value); break;
    case kGridBooleanColumn: NewBooleanArrayValue(value); break;
    // Any other column type, such as kGridNoColumnType, leaves the value as it came in.
    // EnsureVariable recognises this by the type still being undefined.
    default: break;
  }
}

}  // namespace

VGridVarData::VGridVarData() = default;

// The members start from their defaults, and CopyFrom then replaces the binding and the count. The
// stamp is not copied, so the new object's first Refresh compares against -1 and counts the rows
// for itself.
VGridVarData::VGridVarData(const VGridData& other) { CopyFrom(other); }

VGridVarData::~VGridVarData() = default;

bool VGridVarData::IsVariableData() const { return true; }

void VGridVarData::SetArrayName(const VString& name) { fArrayName.AssignString(name); }

// The array's actual type chooses the value class; the declared column type matters only for
// longints. The caller owns the result, which is a new object on every path, also for an
// unreachable array or a row out of range.
VValue* VGridVarData::GetValue(SInt32 row) {
  const ArrayVariable array = ReadArrayVariable(AccessScope(fArrayScope), fArrayRef);
  if (!array.found || !IsArrayType(array.type) || array.head.storage == nullptr || row < 0)
    return NewEmptyValue();
  const LangValue value = ArrayValue(array);
  // The count as the storage really holds it: a head whose count runs past
  // its block reads as the shorter array.
  if (row > StoredElementLimit(&value)) return NewEmptyValue();
  Handle storage = array.head.storage;
  const SInt32 offset = ArrayElementOffset(array.type, ArrayElementSize(&value), row);
  switch (array.type) {
    case kRealArrayType: return new VReal(LoadArrayElement<double>(storage, offset));
    // Integers and longints are delivered as reals although GetValueKind reports word or long for
    // them, so a caller must not derive the object's class from that kind.
    case kIntegerArrayType: return new VReal(LoadArrayElement<SInt16>(storage, offset));
    case kLongintArrayType: {
      const SInt32 n = LoadArrayElement<SInt32>(storage, offset);
      // The same longint 3600 is the time 01:00:00 in a time column and the number 3600 in any
      // other.
      if (fArrayType == kGridTimeColumn) return new VHour(n);
      return new VReal(n);
    }
    case kDateArrayType: return new VDate(LoadArrayElement<DateRecord>(storage, offset));
    case kTextArrayType: {
      const TextArrayElement element = LoadArrayElement<TextArrayElement>(storage, offset);
      auto* text = new VMacText;
      if (element.handle != nullptr && element.length > 0) {
        // The recorded length is held to the size of the block, so a length larger than its handle
        // cannot make the copy run past the end.
        const SInt32 n = std::min<SInt32>(element.length, SInt32(GetHandleSize(element.handle)));
        text->FromBlock(*element.handle, 0, n, kCharSetMacRoman, nullptr);
      }
      return text;
    }
    case kPictureArrayType: {
      Handle picture = LoadArrayElement<Handle>(storage, offset);
      // An element without a picture is an existing cell, so it gives an empty picture and not the
      // null value of a missing row.
      if (picture == nullptr || GetHandleSize(picture) == 0) return new VPictData;
      return new VPictData(*picture, SInt32(GetHandleSize(picture)));
    }
    case kStringArrayType: {
      const SInt32 size = ArrayElementSize(&value);
      const UInt8* element = reinterpret_cast<const UInt8*>(*storage + offset);
      // The first byte is the length, which leaves size - 1 bytes for characters. With 80-byte
      // elements, a length byte of 200 is read as 79.
      const SInt32 n = std::clamp<SInt32>(element[0], 0, std::max<SInt32>(size - 1, 0));
      auto* text = new VMacText;
      text->FromBlock(element + 1, 0, n, kCharSetMacRoman, nullptr);
      return text;
    }
    // Takes the row itself, not the byte offset computed above, because several booleans share a
    // byte.
    case kBooleanArrayType: return new VBoolean(GetStorageBit(storage, row));
    default: return NewEmptyValue();
  }
}

// Converts the value to the array's element type and changes the storage in place; the array's
// type never changes to suit the value. Unreachable arrays and rows outside the stored elements
// are refused before anything is touched.
bool VGridVarData::SetValue(SInt32 row, const VValue* value) {
  const UInt8 scope = AccessScope(fArrayScope);
  ArrayVariable array = ReadArrayVariable(scope, fArrayRef);
  if (!array.found || !IsArrayType(array.type) || array.head.storage == nullptr || row < 0)
    return false;
  LangValue asValue = ArrayValue(array);
  if (row > StoredElementLimit(&asValue)) return false;
  const VEmpty emptyValue;
  // A null pointer is read as a VEmpty from here on, so each case can use the value's conversions
  // without testing for null.
  const VValue& v = value != nullptr ? *value : emptyValue;
  Handle storage = array.head.storage;
  const SInt32 size = ArrayElementSize(&asValue);
  const SInt32 offset = ArrayElementOffset(array.type, size, row);
  switch (array.type) {
    case kRealArrayType: StoreArrayElement(storage, offset, v.GetReal()); break;
    case kIntegerArrayType: StoreArrayElement(storage, offset, v.GetWord()); break;
    case kLongintArrayType: {
      // A time is stored as its GetHour number, the form GetValue hands back to VHour, so times
      // survive a round trip.
      const SInt32 n = v.GetValueKind() == kValueKindHour ? v.GetHour() : v.GetLong();
      StoreArrayElement(storage, offset, n);
      break;
    }
    case kDateArrayType: {
      DateRecord date;
      v.GetDate(date);
      StoreArrayElement(storage, offset, date);
      break;
    }
    case kTextArrayType: {
      VMacText text;
      ValueText(v, &text);
      // The limit also keeps the length within the element's 16-bit field, whose maximum is 32767.
      const SInt32 n = std::min<SInt32>(text.GetLength(), kGridTextElementLimit);
      Handle chars = nullptr;
      if (n > 0) {
        chars = AllocHandleQuiet(n);
        // The new block is allocated before the old one is freed, so running out of memory leaves
        // the cell's former text intact. An empty text needs no block and is stored as a null
        // handle with length 0.
        if (chars == nullptr) return false;
        text.ToBlock(*chars, n, kCharSetMacRoman);
      }
      TextArrayElement element = LoadArrayElement<TextArrayElement>(storage, offset);
      FreeHandle(element.handle);
      element.handle = chars;
      element.length = SInt16(n);
      StoreArrayElement(storage, offset, element);
      break;
    }
    case kPictureArrayType: {
      Handle picture = nullptr;
      // A value of another kind leaves the handle null, which empties the cell. The new handle is
      // obtained before the old one is freed, so the source is read while the element's old
      // picture still exists.
      if (v.GetValueKind() == kValueKindPicture) {
        VValue& source = const_cast<VValue&>(v);
        picture = PictureHandleFromValue(source, true);
      }
      FreeHandle(LoadArrayElement<Handle>(storage, offset));
      StoreArrayElement(storage, offset, picture);
      break;
    }
    case kStringArrayType: {
      VMacText text;
      ValueText(v, &text);
      // The element holds its length byte and at most size - 1 characters.
      const SInt32 room = std::clamp<SInt32>(size - 1, 0, 255);
      Str255 chars = {0};
      text.ToPString(chars, 255, kCharSetMacRoman);
      // A longer text is cut so that it cannot spill into the next element. With 80-byte elements,
      // a text of 100 characters is stored with length 79.
      const UInt8 n = UInt8(std::min<SInt32>(chars[0], room));
      UInt8* element = reinterpret_cast<UInt8*>(*storage + offset);
      element[0] = n;
      std::memcpy(element + 1, chars + 1, n);
      break;
    }
    case kBooleanArrayType: SetStorageBit(storage, row, v.GetBoolean()); break;
    default: return false;
  }
  return WriteArrayVariable(scope, fArrayRef, array);
}

// The cached count is not adjusted here, nor in DeleteRows: GetRowCount keeps giving the old
// number until the next Refresh.
bool VGridVarData::InsertRows(SInt32 position, SInt32 count) {
  return InsertArrayVariableElements(AccessScope(fArrayScope), fArrayRef, position, count);
}

bool VGridVarData::DeleteRows(SInt32 position, SInt32 count) {
  return DeleteArrayVariableElements(AccessScope(fArrayScope), fArrayRef, position, count);
}

void VGridVarData::CopyFrom(const VGridData& other) {
  fCachedCount = other.GetRowCount();
  // The downcast below depends on this answer, so a data class that returns true here must derive
  // from VGridVarData.
  if (other.IsVariableData()) {
    const auto& source = static_cast<const VGridVarData&>(other);
    fArrayName.AssignString(source.fArrayName);
    fArrayScope = source.fArrayScope;
    fArrayType = source.fArrayType;
    // Copies the resolved name as well, so the copy reaches the same array at once, without a call
    // to SetVariableRef.
    std::memcpy(fArrayRef, source.fArrayRef, sizeof fArrayRef);
  } else {
    fArrayName.SetEmpty(false);
    std::memset(fArrayRef, 0, sizeof fArrayRef);
    // This scope names no table and the type below matches no column, so a later EnsureVariable
    // makes no array from this state.
    fArrayScope = kGridNoScope;
    fArrayType = kGridNoColumnType;
  }
}

// Follows the array as it is now, not the type the column declares, so the answer can change
// between calls when a method redefines the variable. The declared type only decides whether a
// longint array holds times or numbers.
SInt16 VGridVarData::GetValueKind() {
  switch (ReadArrayVariable(AccessScope(fArrayScope), fArrayRef).type) {
    case kRealArrayType: return kValueKindReal;
    case kIntegerArrayType: return kValueKindWord;
    case kLongintArrayType: return fArrayType == kGridTimeColumn ? kValueKindHour : kValueKindLong;
    case kDateArrayType: return kValueKindDate;
    case kTextArrayType:
    case kStringArrayType: return kValueKindString;
    case kPictureArrayType: return kValueKindPicture;
    case kBooleanArrayType: return kValueKindBoolean;
    default: return kValueKindEmpty;
  }
}

// Makes the same choice as GetValueKind in the language's own type codes; a new array type has to
// be added to both switches.
UInt8 VGridVarData::GetLanguageType() {
  switch (ReadArrayVariable(AccessScope(fArrayScope), fArrayRef).type) {
    case kRealArrayType: return kRealType;
    case kIntegerArrayType: return kIntegerType;
    case kLongintArrayType: return fArrayType == kGridTimeColumn ? kTimeType : kLongintType;
    case kDateArrayType: return kDateType;
    case kTextArrayType: return kTextType;
    case kPictureArrayType: return kPictureType;
    case kStringArrayType: return kFixedStringType;
    case kBooleanArrayType: return kBooleanType;
    default: return kUndefinedType;
  }
}

bool VGridVarData::Refresh() {
  const ArrayVariable array = ReadArrayVariable(AccessScope(fArrayScope), fArrayRef);
  // A missing array counts as stamp -1, which is also the starting value. A new binding that
  // reaches nothing therefore reports no change and keeps its count of 0, while an array that
  // disappears later is reported once.
  const SInt32 stamp = array.found ? SInt32(array.stamp) : -1;
  if (stamp == fCachedStamp) return false;
  fCachedStamp = stamp;
  fCachedCount = 0;
  if (array.found && IsArrayType(array.type) && array.head.storage != nullptr) {
    const LangValue value = ArrayValue(array);
    // Uses the same limit as GetValue and SetValue, so the rows counted here are rows they accept.
    fCachedCount = std::max<SInt32>(StoredElementLimit(&value), 0);
  }
  return true;
}

// A row that does not fit is ignored without notice: with 3 elements, 0 to 3 are taken, while 4
// and -1 leave the selection as it was. Refresh still runs when asked for.
void VGridVarData::SetCurrentRow(SInt32 row, bool refresh) {
  const UInt8 scope = AccessScope(fArrayScope);
  ArrayVariable array = ReadArrayVariable(scope, fArrayRef);
  // The selected element is a 16-bit word: a row beyond it is not kept.
  if (array.found && IsArrayType(array.type) && row >= 0 && row <= array.head.count &&
      row <= 0x7FFF) {
    array.head.current = SInt16(row);
    // The head changed above is only a local copy; without this call the new selection would be
    // lost.
    WriteArrayVariable(scope, fArrayRef, array);
  }
  if (refresh) Refresh();
}

SInt32 VGridVarData::GetCurrentRow() {
  const ArrayVariable array = ReadArrayVariable(AccessScope(fArrayScope), fArrayRef);
  // -1 means that there is no array, whereas 0 is a valid answer for an array whose selected
  // element is 0.
  if (!array.found || !IsArrayType(array.type)) return -1;
  return array.head.current;
}

// The record is filled in even when the answer is false, so callers must go by the result and not
// by the record's content.
bool VGridVarData::GetVariablePointer(PointerRecord* pointer) const {
  language::PointerTarget target;
  target.kind = language::kVariablePointerKind;
  // A pointer names no table outside 0..2: it keeps the list box's own
  // "none" (10), as the language arrays of a list box's columns give it.
  target.scope = fArrayScope >= 0 && fArrayScope <= 2 ? UInt8(fArrayScope) : UInt8(kGridNoScope);
  std::memcpy(target.name, fArrayRef, sizeof target.name);
  target.elementIndex = -1;
  *pointer = language::MakePointerRecord(target);
  return fArrayRef[0] != 0;
}

// Creates the array only for an undefined variable. Any defined one is left alone, even if it is
// no array or an array of another type than the column declares.
void VGridVarData::EnsureVariable() {
  if (fArrayRef[0] == 0) return;
  const UInt8 scope = AccessScope(fArrayScope);
  LangValue value;
  // A failed lookup alone does not end the call: if the scope has a table, the variable may simply
  // not exist yet and is made below. Without a table there is nowhere to store it.
  if (!GetTypedVariable(nullptr, scope, fArrayRef, &value, nullptr, nullptr, nullptr) &&
      GetVariableTable(nullptr, scope) == nullptr)
    return;
  if (value.type != kUndefinedType) return;
  if (CodeRunnerActive()) {
    // Under a code runner the declared array waits in the undefined value.
    if (!InitArrayValue(&value)) return;
  } else {
    DisposeValue(&value);
    MakeArrayForColumn(fArrayType, &value);
    if (value.type == kUndefinedType) return;
    if (value.array.storage == nullptr) {
      // The empty array could not be had: the variable stays undefined.
      value = LangValue{};
      return;
    }
  }
  // The table takes over the value's storage when the call succeeds; only after a failure does it
  // still belong to this method and have to be disposed of.
  if (!SetTypedVariable(nullptr, scope, fArrayRef, &value, nullptr, nullptr)) DisposeValue(&value);
}

// Set the column type before calling this, because EnsureVariable picks the kind of a missing
// array from it and a later SetArrayType converts nothing. The display name is not touched.
void VGridVarData::SetVariableRef(ConstStr255Param name, SInt32 scope) {
  // The whole buffer is cleared because it is copied at full size elsewhere; a shorter name must
  // not leave the tail of the previous one behind.
  std::memset(fArrayRef, 0, sizeof fArrayRef);
  // A name of 40 characters is bound by its first 31, and a null name leaves the binding
  // unresolved.
  const UInt8 n = std::min<UInt8>(name != nullptr ? name[0] : 0, 31);
  fArrayRef[0] = n;
  if (n > 0) std::memcpy(fArrayRef + 1, name + 1, n);
  fArrayScope = scope;
  EnsureVariable();
}

// Discards the old elements and does not convert them. A variable that is no array is replaced as
// well, unlike in EnsureVariable.
void VGridVarData::ConvertArrayType(UInt8 type) {
  if (fArrayRef[0] == 0) return;
  const UInt8 scope = AccessScope(fArrayScope);
  LangValue value;
  if (!GetTypedVariable(nullptr, scope, fArrayRef, &value, nullptr, nullptr, nullptr) &&
      GetVariableTable(nullptr, scope) == nullptr)
    return;
  // While a code runner is active only an undefined variable is set up; a defined one stays as it
  // is, even when its type differs from the one asked for.
  if (CodeRunnerActive()) {
    if (value.type == kUndefinedType && InitArrayValue(&value))
      if (!SetTypedVariable(nullptr, scope, fArrayRef, &value, nullptr, nullptr))
        DisposeValue(&value);
    return;
  }
  // The range test confines this shortcut to real array types. Any other type goes on to
  // MakeArrayValue and ends at the check for an undefined result.
  if (value.type == type && type >= kRealArrayType && type <= kBooleanArrayType) return;
  LangValue fresh;
  MakeArrayValue(&fresh, type, kGridStringElementSize);
  if (fresh.type == kUndefinedType || fresh.array.storage == nullptr) return;
  // The old content goes only once its replacement is stored.
  LangValue old = value;
  if (!SetTypedVariable(nullptr, scope, fArrayRef, &fresh, nullptr, nullptr)) {
    // The variable still holds its old array here, so only the unused replacement is disposed of.
    DisposeValue(&fresh);
    return;
  }
  DisposeValue(&old);
}

void VGridVarData::GetDisplayName(VString& out) const {
  GridDisplayName(fArrayName, fArrayScope, out);
}

void GridDisplayName(const VString& name, SInt32 scope, VString& out) {
  out.AssignString(name);
  if (scope != kInterprocessScope) return;
  // The language pack's interprocess mark (its symbol 39), the lozenge
  // while the pack's symbols are not read.
  ConstStringPtr symbol = shell::LanguageSymbol(shell::kSymbolInterprocessMark);
  VStr<31> mark;
  // An empty symbol has length byte 0; the built-in mark then keeps interprocess names
  // distinguishable.
  if (symbol[0] != 0)
    mark.FromPStringInCharSet(symbol, kCharSetMacRoman);
  else
    mark.FromUniChar(kInterprocessMark);
  // Positions count from 1, so the mark goes before the first character: "cities" becomes 7
  // characters long.
  out.Insert(mark, 1);
}

// The resolved name is not stored. An object read back has its display name, scope and type, but
// reaches no array until SetVariableRef is called.
SInt32 VGridVarData::WriteToStream(VStream* stream, OSType) const {
  stream->PutLong(SInt32(kGridVarDataTag));
  fArrayName.WriteToStream(stream, 0);
  stream->PutByte(UInt8(fArrayScope));
  stream->PutByte(fArrayType);
  return stream->GetError();
}

SInt32 VGridVarData::ReadFromStream(VStream* stream, OSType) {
  // A stored empty name (-3) and one too long for the name (100, the stream
  // kept in step) leave the name empty; the bytes after it are read all the
  // same.
  fArrayName.ReadFromStream(stream, 0);
  // Only the stream's own error ends the reading; the name's result is ignored on purpose, for the
  // cases above.
  if (stream->GetError() != 0) return stream->GetError();
  UInt8 byte = 0;
  // The byte is kept as read, without a range check, because AccessScope later maps anything above
  // 2 to no table. If the byte cannot be read, the scope keeps its earlier value.
  if (stream->GetByte(&byte) == 0) fArrayScope = byte;
  if (stream->GetByte(&byte) == 0) fArrayType = byte;
  return stream->GetError();
}

namespace {
constexpr SInt32 kVarDataChunkId = SInt32(kGridVarDataTag);
}  // namespace

// Each step runs only if the one before it succeeded, so the result is the first error. The order
// of name, scope and type must match ReadChunk.
SInt32 VGridVarData::WriteChunk(forms::IFFGroupContext* context) const {
  SInt32 result = forms::IFFPushChunk(context, kVarDataChunkId, forms::kIFFPendingSize);
  if (result == forms::kIFFOk) result = forms::IFFWriteString(context, fArrayName);
  const UInt8 bytes[2] = {UInt8(fArrayScope), fArrayType};
  if (result == forms::kIFFOk) result = forms::IFFWriteChunkBytes(context, bytes, 2);
  if (result == forms::kIFFOk) result = forms::IFFPopChunk(context);
  return result;
}

SInt32 VGridVarData::ReadChunk(forms::IFFGroupContext* context) {
  SInt32 result = forms::IFFReadString(context, fArrayName);
  if (result != forms::kIFFOk) return result;
  UInt8 scope = 0;
  result = forms::IFFReadChunkBytes(context, &scope, 1);
  if (result != forms::kIFFOk) return result;
  // Stored list boxes bind process and interprocess arrays only.
  fArrayScope = scope == kInterprocessScope ? kInterprocessScope : kProcessScope;
  // The column type is optional: older chunks end before it.
  if (context->chunkSize - context->bytesSoFar > 0) {
    UInt8 type = 0;
    result = forms::IFFReadChunkBytes(context, &type, 1);
    if (result != forms::kIFFOk) return result;
    // A stored type above 7 is read as a text column, so 9 becomes 0 while 6 stays a picture
    // column.
    fArrayType = type > kGridBooleanColumn ? UInt8(kGridTextColumn) : type;
  }
  return forms::kIFFOk;
}
