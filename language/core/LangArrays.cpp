/*
 * Creates, reads, changes, searches and resizes language arrays. The elements lie packed in one
 * handle, with an element 0 ahead of elements 1..count; booleans take one bit each, and a string
 * array begins with its element size. Reads and writes are bounded by StoredElementLimit, which
 * trusts neither the count nor the block size alone. When an array grows, the storage is enlarged
 * first and the count raised after, so a failure leaves it as it was. Texts, pictures, BLOBs and
 * rows own handles of their own, which FreeElements releases before a slot is overwritten or
 * dropped.
 */
#include "language/core/LangArrays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "framework/system/RealFunctions.h"
#include "framework/system/SortOrder.h"
#include "language/core/ArrayStorage.h"
#include "platform/Memory.h"

namespace {

// Time and 8-byte integer arrays are not among these, so the number functions that test this
// refuse them.
bool IsNumericArray(UInt8 type) {
  return type == kRealArrayType || type == kIntegerArrayType || type == kLongintArrayType;
}

bool IsTextualArray(UInt8 type) { return type == kTextArrayType || type == kStringArrayType; }

// The kinds whose elements can be deleted and whose count can be set: all.
bool IsElementArray(UInt8 type) { return IsArrayType(type); }

bool InRange(const LangValue* value, SInt32 index) {
  // Index 0 passes, because element 0 is really stored. Without storage nothing passes.
  return value->array.storage != nullptr && index >= 0 && index <= StoredElementLimit(value);
}

SInt32 OffsetOf(const LangValue* value, SInt32 index) {
  return ArrayElementOffset(value->type, ArrayElementSize(value), index);
}

// Truncation toward zero that never leaves the 32-bit range undefined:
// beyond it the low 32 bits are kept, as the rounding functions do.
SInt32 TruncateToLong(double x) {
  // NaN and the infinities have no low bits to keep and give the smallest 32-bit value.
  if (std::isnan(x) || std::isinf(x)) return SInt32(0x80000000u);
  const double t = std::trunc(x);
  if (t >= -2147483648.0 && t <= 2147483647.0) return SInt32(t);
  // The remainder is small enough for the 64-bit cast, and its low 32 bits are those of the whole
  // number: 4294967301.7 gives 5, and 3000000000 gives -1294967296.
  const double wrapped = std::fmod(t, 4294967296.0);
  return SInt32(UInt32(SInt64(wrapped)));
}

SInt16 LowWord(SInt32 n) { return SInt16(UInt16(UInt32(n))); }

bool GetBit(Handle storage, SInt32 index) {
  // Bits count from the lowest one up, starting with element 0: element 9 is bit 1 of byte 1.
  return (LoadArrayElement<UInt8>(storage, index / 8) >> (index % 8)) & 1;
}

void SetBit(Handle storage, SInt32 index, bool on) {
  // The whole byte is read and written back so that the seven neighbouring elements keep their
  // values. The storage must already reach this byte.
  UInt8 byte = LoadArrayElement<UInt8>(storage, index / 8);
  const UInt8 bit = UInt8(1u << (index % 8));
  byte = on ? UInt8(byte | bit) : UInt8(byte & ~bit);
  StoreArrayElement(storage, index / 8, byte);
}

// A string cut to a string array's capacity without splitting a double-byte
// character.
void CutToCapacity(ConstStr255Param string, SInt32 elementSize, StringPtr out) {
  CopyPString(string, out, 256);
  // One byte of the element is the length, so a size of 6 holds 5 characters. The clamp keeps a
  // size of 0 from giving a negative capacity.
  const SInt16 capacity = SInt16(std::clamp<SInt32>(elementSize - 1, 0, 255));
  if (out[0] > capacity) TruncatePString(out, capacity);
}

void StoreStringElement(LangValue* value, SInt32 index, ConstStr255Param string) {
  const SInt32 size = ArrayElementSize(value);
  Str255 cut;
  CutToCapacity(string, size, cut);
  // Writes the length byte and the characters only. Older bytes may remain behind them in the
  // slot, but the new length hides them.
  std::memcpy(*value->array.storage + OffsetOf(value, index), cut, cut[0] + 1);
}

void HandleToPString(Handle handle, StringPtr out) {
  out[0] = 0;
  if (handle == nullptr) return;
  // A Pascal string holds at most 255 characters; the rest of a longer text is dropped.
  const Size n = std::min<Size>(GetHandleSize(handle), 255);
  MakePString(*handle, out, SInt16(n));
}

// The element takes over the handle, and a null one makes it empty. What the slot held before is
// not released here, so a caller that replaces an element runs FreeElements first.
void StoreTextElement(LangValue* value, SInt32 index, Handle handle) {
  TextArrayElement element;
  element.handle = handle;
  element.length = handle == nullptr ? 0 : SInt16(GetHandleSize(handle));
  StoreArrayElement(value->array.storage, OffsetOf(value, index), element);
}

// Frees what elements first..last own (texts, pictures, BLOBs, rows).
void FreeElements(LangValue* value, SInt32 first, SInt32 last) {
  Handle storage = value->array.storage;
  for (SInt32 i = first; i <= last; ++i) {
    const SInt32 offset = OffsetOf(value, i);
    switch (value->type) {
      case kTextArrayType:
        FreeHandle(LoadArrayElement<TextArrayElement>(storage, offset).handle);
        // The slot is emptied after its handle is freed, so a later pass over it cannot free the
        // same handle again.
        StoreArrayElement(storage, offset, TextArrayElement{});
        break;
      case kPictureArrayType:
      case kBlobArrayType:
        FreeHandle(LoadArrayElement<Handle>(storage, offset));
        StoreArrayElement(storage, offset, Handle(nullptr));
        break;
      case kTwoDimArrayType: {
        LangValue row;
        // The row is wrapped as a language value so that DisposeValue also frees whatever the
        // row's own elements hold.
        RowToValue(LoadArrayElement<ArrayRow>(storage, offset), &row);
        DisposeValue(&row);
        StoreArrayElement(storage, offset, ArrayRow{});
        break;
      }
      default: break;
    }
  }
}

// Resizes the storage for elements 0..count; bytes added are cleared.
bool ResizeStorage(LangValue* value, SInt32 count, bool shrinkBooleans) {
  if (value->array.storage == nullptr) return false;
  SInt32 bytes = ArrayStorageBytes(value->type, ArrayElementSize(value), count);
  // When shrinking, booleans are cut to the exact byte instead of an even number of bytes: for 3
  // elements, bits 0 to 3 need 1 byte where ArrayStorageBytes gives 2.
  if (value->type == kBooleanArrayType && shrinkBooleans) bytes = (count + 8) / 8;
  return ResizeHandleFilled(value->array.storage, bytes, 0) == noErr;
}

// Fresh cleared rows like row 0 of a two-dimensional array: same kind, same
// block size (a string row keeps its element size) and count. All or none:
// when one cannot be had, those made are freed and the answer is false.
bool MakeRowsLike(const ArrayRow& model, SInt32 count, std::vector<ArrayRow>* rows) {
  // Without a usable model the new rows are blank ones that own nothing, and the call still
  // succeeds.
  if (!IsArrayType(model.type) || model.head.storage == nullptr) {
    rows->assign(size_t(count), ArrayRow{});
    return true;
  }
  const Size bytes = GetHandleSize(model.head.storage);
  for (SInt32 i = 0; i < count; ++i) {
    Handle storage = AllocHandleQuiet(bytes);
    if (storage == nullptr) {
      for (ArrayRow& row : *rows) DisposeHandle(row.head.storage);
      rows->clear();
      return false;
    }
    std::memset(*storage, 0, size_t(bytes));
    // A string row keeps its element size at the start of its block, and the clearing just above
    // wiped it. Without it every offset in the row would be wrong.
    if (model.type == kStringArrayType)
      StoreArrayElement(storage, 0, StringElementSize(model.head.storage));
    ArrayRow row;
    row.type = model.type;
    row.head.count = model.head.count;
    row.head.storage = storage;
    rows->push_back(row);
  }
  return true;
}

// Grows the array by one element and answers its position, or 0 when the
// storage could not grow (count and elements unchanged).
SInt32 GrowByOne(LangValue* value) {
  const SInt32 position = value->array.count + 1;
  // The storage comes first: raising the count before a failed resize would announce an element
  // that has no room.
  if (!ResizeStorage(value, position, false)) return 0;
  value->array.count = position;
  return position;
}

void MakeEmptyArray(LangValue* value, UInt8 type, SInt16 elementSize) {
  value->type = type;
  // The old head is overwritten without being freed, so a value that owns storage must be disposed
  // before it gets here.
  value->array = ArrayHead{};
  // A count of 0 still asks for room for element 0.
  Size bytes = ArrayStorageBytes(type, elementSize, 0);
  if (type == kIntegerArrayType) bytes = 4;
  Handle storage = AllocHandle(bytes);
  // When the allocation fails, the value keeps its array type with null storage.
  // StoredElementLimit then answers -1 and growing fails, so it behaves as an array that cannot
  // hold anything.
  if (storage != nullptr) {
    std::memset(*storage, 0, bytes);
    if (type == kStringArrayType) StoreArrayElement(storage, 0, elementSize);
    // A row slot is given a default ArrayRow explicitly instead of relying on the cleared bytes;
    // growing does the same.
    if (type == kTwoDimArrayType) StoreArrayElement(storage, 0, ArrayRow{});
  }
  value->array.storage = storage;
}

// The characters of a text or string element.
void ElementText(const LangValue* value, SInt32 index, StringPtr out) {
  // Set first, so an index out of range or an array that is not textual gives an empty string.
  out[0] = 0;
  if (!InRange(value, index)) return;
  const SInt32 offset = OffsetOf(value, index);
  if (value->type == kTextArrayType) {
    const TextArrayElement element =
        LoadArrayElement<TextArrayElement>(value->array.storage, offset);
    if (element.handle != nullptr && element.length > 0) {
      // Bounded by the recorded length, by what the handle really holds and by the size of a
      // Pascal string.
      const SInt32 n =
          std::min<SInt32>({element.length, SInt32(GetHandleSize(element.handle)), 255});
      MakePString(*element.handle, out, SInt16(n));
    }
  } else if (value->type == kStringArrayType) {
    const UInt8* element = reinterpret_cast<const UInt8*>(*value->array.storage + offset);
    // The length byte is held to the element's capacity, so a wrong one does not read into the
    // next element.
    const SInt32 n = std::min<SInt32>(element[0], ArrayElementSize(value) - 1);
    MakePString(element + 1, out, SInt16(std::max<SInt32>(n, 0)));
  }
}

}  // namespace

// The last position that is both counted and really stored, or -1 when there is none. A longint
// array with count 10 in a block of 24 bytes holds 6 elements including element 0, so the answer
// is 5.
SInt32 StoredElementLimit(const LangValue* array) {
  if (array->array.storage == nullptr || array->array.count < 0) return -1;
  const SInt32 bytes = SInt32(GetHandleSize(array->array.storage));
  SInt32 held;
  if (array->type == kBooleanArrayType) {
    held = bytes * 8;
  } else {
    const SInt32 size = ArrayElementSize(array);
    // Guards the divisions below against an element size of 0.
    if (size <= 0) return -1;
    // The element size in front of a string array takes 2 bytes that belong to no element: 26
    // bytes at size 6 hold 4 elements, 0 to 3.
    held = array->type == kStringArrayType ? (bytes - 2) / size : bytes / size;
  }
  return std::min(array->array.count, held - 1);
}

SInt32 ArrayElementSize(const LangValue* array) {
  switch (array->type) {
    case kTwoDimArrayType: return sizeof(ArrayRow);
    case kRealArrayType:
    case kInt64ArrayType: return 8;
    case kIntegerArrayType: return 2;
    case kLongintArrayType:
    case kTimeArrayType: return 4;
    case kDateArrayType: return sizeof(DateRecord);
    case kTextArrayType: return sizeof(TextArrayElement);
    case kPictureArrayType:
    case kBlobArrayType: return sizeof(Handle);
    case kPointerArrayType: return kPointerRecordSize;
    // The one size that is not fixed by the type. It is read from the array's own block, so it is
    // known only once the storage exists.
    case kStringArrayType: return StringElementSize(array->array.storage);
    default: return 0;
  }
}

SInt32 ArrayStorageBytes(UInt8 type, SInt32 elementSize, SInt32 count) {
  // Room for bits 0..count, rounded up to 2 bytes: a count of 15 needs 2 bytes, a count of 16
  // needs 4.
  if (type == kBooleanArrayType) return 2 * ((count + 16) / 16);
  LangValue probe;
  probe.type = type;
  // The probe has no storage to read a string size from, so that size must come from the caller;
  // for the other types the argument is ignored.
  const SInt32 size = type == kStringArrayType ? elementSize : ArrayElementSize(&probe);
  // The offset of the element after the last is the size of elements 0..count, so 3 longints take
  // 16 bytes.
  return ArrayElementOffset(type, size, count + 1);
}

// Copies the head and not the storage, so row and value share one handle. Only one of them may
// dispose it, and a change to the head must be written back with ValueToRow.
void RowToValue(const ArrayRow& row, LangValue* value) {
  value->type = row.type;
  value->flag = row.flag;
  value->array = row.head;
}

void ValueToRow(const LangValue* value, ArrayRow* row) {
  row->type = value->type;
  row->flag = value->flag;
  row->head = value->array;
}

void NewRealArrayValue(LangValue* value) { MakeEmptyArray(value, kRealArrayType, 0); }
void NewIntegerArrayValue(LangValue* value) { MakeEmptyArray(value, kIntegerArrayType, 0); }
void NewLongintArrayValue(LangValue* value) { MakeEmptyArray(value, kLongintArrayType, 0); }
void NewDateArrayValue(LangValue* value) { MakeEmptyArray(value, kDateArrayType, 0); }
void NewTextArrayValue(LangValue* value) { MakeEmptyArray(value, kTextArrayType, 0); }
void NewPictureArrayValue(LangValue* value) { MakeEmptyArray(value, kPictureArrayType, 0); }
void NewPointerArrayValue(LangValue* value) { MakeEmptyArray(value, kPointerArrayType, 0); }
// The size counts the length byte as well as the characters.
void NewStringArrayValue(LangValue* value, SInt16 elementSize) {
  MakeEmptyArray(value, kStringArrayType, elementSize);
}
void NewBooleanArrayValue(LangValue* value) { MakeEmptyArray(value, kBooleanArrayType, 0); }

void MakeArrayValue(LangValue* value, UInt8 elementType, SInt16 elementSize) {
  // Goes by the numeric order of the type constants, so a type added or renumbered between these
  // two is accepted here too.
  if (elementType >= kRealArrayType && elementType <= kBooleanArrayType) {
    MakeEmptyArray(value, elementType, elementSize);
  } else {
    value->type = kUndefinedType;
  }
}

bool AppendRealArrayElement(LangValue* value, double number) {
  // An array of another kind gets the number rounded to a longint and then fitted by
  // AppendArrayNumber, which keeps the low 16 bits for integers.
  if (value->type != kRealArrayType) return AppendArrayNumber(value, RoundToLong(&number));
  const SInt32 at = GrowByOne(value);
  if (at == 0) return false;
  StoreArrayElement(value->array.storage, OffsetOf(value, at), number);
  return true;
}

bool AppendIntegerArrayElement(LangValue* value, SInt16 number) {
  if (value->type != kIntegerArrayType) return AppendArrayNumber(value, number);
  const SInt32 at = GrowByOne(value);
  if (at == 0) return false;
  StoreArrayElement(value->array.storage, OffsetOf(value, at), number);
  return true;
}

bool AppendArrayNumber(LangValue* value, SInt32 number) {
  const UInt8 type = value->type;
  // Refused before anything grows, so a refused number leaves the array unchanged.
  if (!IsNumericArray(type) && type != kBooleanArrayType) return false;
  const SInt32 at = GrowByOne(value);
  if (at == 0) return false;
  Handle storage = value->array.storage;
  const SInt32 offset = OffsetOf(value, at);
  if (type == kLongintArrayType) StoreArrayElement(storage, offset, number);
  if (type == kRealArrayType) StoreArrayElement(storage, offset, double(number));
  if (type == kIntegerArrayType) StoreArrayElement(storage, offset, LowWord(number));
  // Booleans are addressed by position; the byte offset computed above does not apply to them.
  if (type == kBooleanArrayType) SetBit(storage, at, number != 0);
  return true;
}

bool AppendDateArrayElement(LangValue* value, const DateRecord& date) {
  if (value->type != kDateArrayType) return false;
  const SInt32 at = GrowByOne(value);
  if (at == 0) return false;
  StoreArrayElement(value->array.storage, OffsetOf(value, at), date);
  return true;
}

bool AppendBooleanArrayElement(LangValue* value, bool flag) {
  // Numeric arrays receive the flag as 1 or 0.
  if (value->type != kBooleanArrayType) return AppendArrayNumber(value, flag ? 1 : 0);
  const SInt32 at = GrowByOne(value);
  if (at == 0) return false;
  SetBit(value->array.storage, at, flag);
  return true;
}

bool AppendArrayElement(LangValue* value, ConstStr255Param string) {
  if (!IsTextualArray(value->type)) return false;
  const SInt32 at = GrowByOne(value);
  if (at == 0) return false;
  if (value->type == kStringArrayType) {
    StoreStringElement(value, at, string);
  } else {
    // A handle that cannot be made leaves an empty element, still appended.
    LangValue text;
    MakeTextValue(&text, string + 1, string[0]);
    // The handle now belongs to the element, so the temporary value must not be disposed.
    StoreTextElement(value, at, text.handle);
  }
  return true;
}

bool AppendTextArrayHandle(LangValue* value, Handle handle) {
  if (!IsTextualArray(value->type)) return false;
  const SInt32 at = GrowByOne(value);
  if (at == 0) return false;
  if (value->type == kStringArrayType) {
    // Goes through a Pascal string, so the text is cut to 255 characters first and to the
    // element's capacity after that.
    Str255 chars;
    HandleToPString(handle, chars);
    StoreStringElement(value, at, chars);
  } else {
    Handle copy = nullptr;
    // The array stores its own duplicate and the caller keeps the original. If the copy cannot be
    // made, the element stays empty but is still appended.
    if (handle != nullptr) DuplicateHandleQuiet(handle, &copy);
    StoreTextElement(value, at, copy);
  }
  return true;
}

// The value's kind picks the append function, and that function decides whether the array takes
// it. False means that the value was refused or the storage could not grow; in both cases the
// array has no new element.
bool AppendValueToArray(LangValue* array, const LangValue* value) {
  switch (value->type) {
    case kAlphaType:
    case kFixedStringType: return AppendArrayElement(array, value->string);
    case kTextType: return AppendTextArrayHandle(array, value->handle);
    case kRealType: return AppendRealArrayElement(array, value->real);
    case kIntegerType: return AppendIntegerArrayElement(array, value->integer);
    case kLongintType:
    case kTimeType: return AppendArrayNumber(array, value->longint);
    case kBooleanType: return AppendBooleanArrayElement(array, value->boolean != 0);
    case kDateType: return AppendDateArrayElement(array, value->date);
    case kPictureType:
    case kBlobType: {
      if (array->type != kPictureArrayType) return false;
      const SInt32 at = GrowByOne(array);
      if (at == 0) return false;
      Handle copy = nullptr;
      // Duplicated, because the array frees its element on its own and the value still owns the
      // original handle.
      if (value->handle != nullptr) DuplicateHandleQuiet(value->handle, &copy);
      StoreArrayElement(array->array.storage, OffsetOf(array, at), copy);
      return true;
    }
    case kPointerType: {
      if (array->type != kPointerArrayType) return false;
      const SInt32 at = GrowByOne(array);
      if (at == 0) return false;
      StoreArrayElement(array->array.storage, OffsetOf(array, at), PointerValueRecord(value));
      return true;
    }
    default: return false;
  }
}

UInt8 GetBooleanArrayElement(const LangValue* value, SInt32 index) {
  if (value->type != kBooleanArrayType || !InRange(value, index)) return 0;
  return GetBit(value->array.storage, index) ? 1 : 0;
}

SInt16 GetIntegerArrayElement(const LangValue* value, SInt32 index) {
  if (value->type != kIntegerArrayType || !InRange(value, index)) return 0;
  return LoadArrayElement<SInt16>(value->array.storage, OffsetOf(value, index));
}

SInt32 GetLongintArrayElement(const LangValue* value, SInt32 index) {
  if (value->type == kLongintArrayType && InRange(value, index)) {
    return LoadArrayElement<SInt32>(value->array.storage, OffsetOf(value, index));
  }
  if (value->type == kRealArrayType && InRange(value, index)) {
    // Reals are cut toward zero here, not rounded: 2.9 reads as 2 and -2.9 as -2.
    return TruncateToLong(LoadArrayElement<double>(value->array.storage, OffsetOf(value, index)));
  }
  // Also the way out for the remaining cases: it answers 0 for an index out of range and for any
  // type but integer.
  return GetIntegerArrayElement(value, index);
}

double GetArrayElementAsReal(const LangValue* value, SInt32 index) {
  if (value->type == kRealArrayType && InRange(value, index)) {
    return LoadArrayElement<double>(value->array.storage, OffsetOf(value, index));
  }
  if (value->type == kLongintArrayType || value->type == kIntegerArrayType) {
    return GetLongintArrayElement(value, index);
  }
  return 0.0;
}

void GetDateArrayElement(const LangValue* value, SInt32 index, DateRecord* date) {
  // The caller's record is left as it was when there is no such element, so it should be set
  // beforehand.
  if (value->type != kDateArrayType || !InRange(value, index)) return;
  *date = LoadArrayElement<DateRecord>(value->array.storage, OffsetOf(value, index));
}

void GetTextArrayElement(const LangValue* value, SInt32 index, StringPtr out, SInt16 n) {
  ElementText(value, index, out);
  // The limit is held to 0..255, so a negative n gives an empty string.
  const SInt16 limit = std::clamp<SInt16>(n, 0, 255);
  if (out[0] > limit) TruncatePString(out, limit);
}

void GetStringArrayElement(const LangValue* value, SInt32 index, StringPtr out, SInt16 n) {
  out[0] = 0;
  if (value->type == kStringArrayType) GetTextArrayElement(value, index, out, n);
}

void GetTextArrayElementHandle(const LangValue* value, SInt32 index, Handle handle) {
  // Emptied first, so each early return leaves the caller's handle empty and not with its former
  // text.
  SetHandleSize(handle, 0);
  if (!InRange(value, index)) return;
  if (value->type == kTextArrayType) {
    const TextArrayElement element =
        LoadArrayElement<TextArrayElement>(value->array.storage, OffsetOf(value, index));
    if (element.handle == nullptr || element.length <= 0) return;
    const Size n = std::min<Size>(element.length, GetHandleSize(element.handle));
    SetHandleSize(handle, n);
    // Copied only when the resize worked; otherwise the destination would be too small for the
    // characters.
    if (MemError() == noErr) std::memcpy(*handle, *element.handle, n);
  } else if (value->type == kStringArrayType) {
    Str255 chars;
    ElementText(value, index, chars);
    SetHandleSize(handle, chars[0]);
    if (MemError() == noErr) std::memcpy(*handle, chars + 1, chars[0]);
  }
}

void SetArrayNumberElement(LangValue* value, SInt32 index, SInt32 number) {
  // Boolean arrays are not served here, although AppendArrayNumber accepts them.
  if (!IsNumericArray(value->type) || !InRange(value, index)) return;
  const SInt32 offset = OffsetOf(value, index);
  if (value->type == kRealArrayType)
    StoreArrayElement(value->array.storage, offset, double(number));
  if (value->type == kIntegerArrayType)
    StoreArrayElement(value->array.storage, offset, LowWord(number));
  if (value->type == kLongintArrayType) StoreArrayElement(value->array.storage, offset, number);
}

void SetTextArrayElement(LangValue* value, SInt32 index, ConstStr255Param string) {
  if (!IsTextualArray(value->type) || !InRange(value, index)) return;
  if (value->type == kStringArrayType) {
    StoreStringElement(value, index, string);
    return;
  }
  // The old text is released before the slot is overwritten, since its handle is recorded nowhere
  // else. String elements lie inside the block and own nothing, so they returned above.
  FreeElements(value, index, index);
  LangValue text;
  MakeTextValue(&text, string + 1, string[0]);
  StoreTextElement(value, index, text.handle);
}

void SetTextArrayElementFromHandle(LangValue* value, SInt32 index, Handle handle) {
  if (!IsTextualArray(value->type) || !InRange(value, index)) return;
  if (value->type == kStringArrayType) {
    Str255 chars;
    HandleToPString(handle, chars);
    StoreStringElement(value, index, chars);
    return;
  }
  // The old text goes before the new one is copied, so the handle passed in must not be the
  // element's own.
  FreeElements(value, index, index);
  Handle copy = nullptr;
  if (handle != nullptr) DuplicateHandleQuiet(handle, &copy);
  StoreTextElement(value, index, copy);
}

namespace {

// The first position from start whose element the predicate accepts, or -1.
template <typename Predicate>
SInt32 FindFrom(const LangValue* value, SInt32 start, Predicate accepts) {
  const SInt32 last = StoredElementLimit(value);
  // Element 0 is never searched: a start below 1 begins at 1. The predicate gets both the byte
  // offset, which the numeric searches use, and the position, which the text search needs.
  for (SInt32 i = std::max<SInt32>(start, 1); i <= last; ++i) {
    if (accepts(OffsetOf(value, i), i)) return i;
  }
  return -1;
}

}  // namespace

SInt32 FindArrayElement(const LangValue* value, SInt32 number, SInt32 start) {
  Handle storage = value->array.storage;
  switch (value->type) {
    case kLongintArrayType:
      return FindFrom(value, start, [&](SInt32 at, SInt32) {
        return LoadArrayElement<SInt32>(storage, at) == number;
      });
    case kRealArrayType:
      return FindFrom(value, start, [&](SInt32 at, SInt32) {
        // An exact comparison: searching for 3 finds 3.0 but not 3.5.
        return LoadArrayElement<double>(storage, at) == double(number);
      });
    case kIntegerArrayType:
      return FindFrom(value, start, [&](SInt32 at, SInt32) {
        // The number sought is reduced the way a stored one is, so 65537 finds an element holding
        // 1.
        return LoadArrayElement<SInt16>(storage, at) == LowWord(number);
      });
    default: return -1;
  }
}

SInt32 FindRealArrayElement(const LangValue* value, double number, SInt32 start) {
  if (value->type == kRealArrayType) {
    Handle storage = value->array.storage;
    return FindFrom(value, start, [&](SInt32 at, SInt32) {
      return LoadArrayElement<double>(storage, at) == number;
    });
  }
  // For the other kinds the fraction is dropped before the search, so 2.9 looks for 2.
  return FindArrayElement(value, TruncateToLong(number), start);
}

SInt32 FindIntegerArrayElement(const LangValue* value, SInt16 number, SInt32 start) {
  return FindArrayElement(value, number, start);
}

SInt32 FindTextArrayElement(const LangValue* value, ConstStr255Param string, SInt32 start) {
  if (!IsTextualArray(value->type)) return -1;
  return FindFrom(value, start, [&](SInt32, SInt32 i) {
    Str255 chars;
    ElementText(value, i, chars);
    // An empty string matches only an empty element, settled here without calling the comparison.
    if (chars[0] == 0 || string[0] == 0) return chars[0] == string[0];
    // Equality is that of the sort order and not a comparison of bytes.
    return CompareTextSorted(chars + 1, string + 1, chars[0], string[0]) == kCompareEqual;
  });
}

void DeleteArrayElements(LangValue* value, SInt32 first, SInt32 n) {
  if (!IsElementArray(value->type) || value->array.storage == nullptr) return;
  const SInt32 count = StoredElementLimit(value);
  if (first > count || n <= 0) return;
  // A first below 1 becomes 1 while n stays as given. Then n is cut to what remains: with 5
  // elements, first 4 and n 9 delete elements 4 and 5.
  first = std::max<SInt32>(first, 1);
  n = std::min<SInt32>(n, count - first + 1);
  // Must come before the move, which overwrites the slots and with them the only record of the
  // handles they own.
  FreeElements(value, first, first + n - 1);
  Handle storage = value->array.storage;
  if (value->type == kBooleanArrayType) {
    // Runs upward because each bit comes from a higher position; downward it would read bits
    // already replaced.
    for (SInt32 i = first; i <= count - n; ++i) SetBit(storage, i, GetBit(storage, i + n));
  } else {
    const SInt32 from = OffsetOf(value, first + n);
    // Moves the elements behind the gap: with 5 elements, first 2 and n 2, elements 4 and 5 go to
    // 2 and 3. Deleting up to the end moves 0 bytes.
    std::memmove(*storage + OffsetOf(value, first), *storage + from,
                 OffsetOf(value, count + 1) - from);
  }
  value->array.count = count - n;
  // Shrinking cannot fail for want of memory; storage left larger would only
  // hold elements beyond the count.
  ResizeStorage(value, value->array.count, true);
}

bool InsertArrayElements(LangValue* value, SInt32 position, SInt32 n) {
  if (!IsElementArray(value->type) || value->array.storage == nullptr || position < 0) return false;
  if (n <= 0) return true;
  const SInt32 old = std::max<SInt32>(StoredElementLimit(value), 0);
  // A position past the end appends, directly after the last stored element.
  position = std::min(position, old + 1);
  // Computed in 64 bits so that a huge n is caught by the range test below and does not overflow.
  const SInt64 total = SInt64(old) + n;
  const SInt32 size = ArrayElementSize(value);
  const SInt64 bytes = value->type == kBooleanArrayType
                           ? (total + 8) / 8
                           : (value->type == kStringArrayType ? 2 : 0) + (total + 1) * SInt64(size);
  if (total > 0x7FFFFFFF || bytes > 0x7FFFFFFF || (value->type != kBooleanArrayType && size <= 0))
    return false;
  Handle storage = value->array.storage;
  std::vector<ArrayRow> rows;
  // New rows are made before the array is touched, so running out of memory here leaves it
  // unchanged.
  if (value->type == kTwoDimArrayType &&
      !MakeRowsLike(LoadArrayElement<ArrayRow>(storage, 0), n, &rows))
    return false;
  if (ResizeHandleFilled(storage, Size(bytes), 0) != noErr) {
    // The rows made above are not in the array yet, so they are freed here or they would be lost.
    for (ArrayRow& row : rows) DisposeHandle(row.head.storage);
    return false;
  }
  if (value->type == kBooleanArrayType) {
    // Runs downward because each bit goes to a higher position; upward it would overwrite bits not
    // yet moved.
    for (SInt32 i = old; i >= position; --i) SetBit(storage, i + n, GetBit(storage, i));
    for (SInt32 i = position; i < position + n; ++i) SetBit(storage, i, false);
  } else {
    const SInt32 from = OffsetOf(value, position);
    const SInt32 to = SInt32(from + SInt64(n) * size);
    const SInt32 end = OffsetOf(value, old + 1);
    // With 3 longints, position 2 and n 2, from is 8 and both to and end are 16: the 8 bytes of
    // elements 2 and 3 move to become elements 4 and 5.
    std::memmove(*storage + to, *storage + from, size_t(end - from));
    // The gap still holds the bytes of the moved elements. Clearing it keeps two elements from
    // owning the same handle.
    std::memset(*storage + from, 0, size_t(to - from));
    for (SInt32 i = 0; i < SInt32(rows.size()); ++i)
      StoreArrayElement(storage, OffsetOf(value, position + i), rows[size_t(i)]);
  }
  value->array.count = SInt32(total);
  return true;
}

bool SetArrayElementCount(LangValue* value, SInt32 count) {
  if (!IsElementArray(value->type) || value->array.storage == nullptr || count < 0) return false;
  const SInt32 old = StoredElementLimit(value);
  if (count < old) {
    // The dropped elements are released while the old count and storage are still in place.
    FreeElements(value, count + 1, old);
    value->array.count = count;
    // A shrink that fails keeps the larger block, holding only spare room.
    ResizeStorage(value, count, true);
    return true;
  }
  // Also taken when the count stays the same. On failure neither the count nor the elements have
  // changed.
  if (!ResizeStorage(value, count, false)) return false;
  Handle storage = value->array.storage;
  for (SInt32 i = old + 1; i <= count; ++i) {
    // Cleared one by one, because the resize clears only added bytes: going from 3 to 6 elements
    // stays within byte 0, whose spare bits may hold old values.
    if (value->type == kBooleanArrayType) SetBit(storage, i, false);
    if (value->type == kTwoDimArrayType) StoreArrayElement(storage, OffsetOf(value, i), ArrayRow{});
  }
  value->array.count = count;
  return true;
}

void ResetToEmptyTextArray(LangValue* value) {
  if (IsTextualArray(value->type) && value->array.storage != nullptr) {
    // Keeps the existing array, so a string array stays one with its element size and is not
    // turned into a text array.
    SetArrayElementCount(value, 0);
    value->array.current = 0;
    return;
  }
  if (CodeRunnerActive()) {
    // While code is running, a value is made an array only if it is undefined and its pending
    // declaration names a textual kind. Otherwise it stays as it is, so the caller cannot count on
    // having an array afterwards.
    if (value->type != kUndefinedType) return;
    if (value->pending.type == kTextArrayType) NewTextArrayValue(value);
    if (value->pending.type == kStringArrayType)
      NewStringArrayValue(value, value->pending.elementSize);
    return;
  }
  // Released first, because building the new array overwrites the head without freeing it.
  DisposeValue(value);
  NewTextArrayValue(value);
}

void ResetToEmptyNumericArray(LangValue* value) {
  if (IsNumericArray(value->type) && value->array.storage != nullptr) {
    SetArrayElementCount(value, 0);
    value->array.current = 0;
    return;
  }
  if (CodeRunnerActive()) {
    // The pending declaration picks among real, integer and longint; any other pending kind leaves
    // the value undefined.
    if (value->type == kUndefinedType && IsNumericArray(value->pending.type)) {
      MakeEmptyArray(value, value->pending.type, 0);
    }
    return;
  }
  DisposeValue(value);
  // With no declared kind to follow, the new array is one of longints.
  NewLongintArrayValue(value);
}
