/*
 * Manages typed language values through their whole life: disposing, copying deeply or shallowly,
 * assigning in place, converting between types and filling from text. The type byte picks the work
 * and also tells what is owned, so type and handle or array head have to change together. Text,
 * picture, BLOB and pointer values own one handle; arrays own their storage, and some also own
 * what each element holds. Rows of a two-dimensional array are turned into temporary values and
 * passed through the same functions. A failed allocation shows up as a false result or as an
 * undefined, empty or unchanged value.
 */
#include "language/core/LangValue.h"

#include <algorithm>
#include <cstring>

#include "framework/system/DateTimeText.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/NumberText.h"
#include "framework/system/PStrings.h"
#include "framework/system/RealFunctions.h"
#include "language/core/ArrayStorage.h"
#include "language/core/DisplayFormats.h"
#include "platform/Memory.h"

// One instance serves the whole program. It is built on the first call, so code that runs during
// static initialisation can use it too.
LanguageHooks& LangHooks() {
  static LanguageHooks hooks;
  return hooks;
}

// The span from two-dimensional to boolean does not cover every array, so three more types are
// tested one by one. Checks below that use only the span are narrower than this one.
bool IsArrayType(UInt8 type) {
  return (type >= kTwoDimArrayType && type <= kBooleanArrayType) || type == kInt64ArrayType ||
         type == kBlobArrayType || type == kTimeArrayType;
}

namespace {

// These arrays store a handle per element, so freeing or copying the storage alone is not enough:
// each element's handle has to be freed or duplicated as well.
bool HoldsHandleElements(UInt8 type) {
  return type == kTextArrayType || type == kPictureArrayType || type == kBlobArrayType;
}

// Offset of the handle inside one element of a text, picture or BLOB array.
SInt32 ElementHandleOffset(UInt8 type) {
  return type == kTextArrayType ? SInt32(offsetof(TextArrayElement, handle)) : 0;
}

// Valid only for the types HoldsHandleElements accepts. The result is still owned by the array,
// and it may be nil for an empty element.
Handle ElementHandle(const LangValue* array, SInt32 index) {
  const SInt32 size = ArrayElementSize(array);
  return LoadArrayElement<Handle>(array->array.storage,
                                  index * size + ElementHandleOffset(array->type));
}

// Elements go before the storage, since their handles can only be found through it. The limit is
// inclusive because element 0 is a real element, so an array with a limit of 3 has four elements
// to free.
void DisposeArrayContents(LangValue* value) {
  Handle storage = value->array.storage;
  if (storage != nullptr) {
    const SInt32 last = StoredElementLimit(value);
    if (value->type == kTwoDimArrayType) {
      for (SInt32 i = 0; i <= last; ++i) {
        // The row value borrows the handles recorded in the storage. Disposing it frees them, and
        // the stale row left behind does not matter because the storage goes next.
        LangValue row;
        RowToValue(LoadArrayElement<ArrayRow>(storage, i * SInt32(sizeof(ArrayRow))), &row);
        DisposeValue(&row);
      }
    } else if (HoldsHandleElements(value->type)) {
      for (SInt32 i = 0; i <= last; ++i) FreeHandle(ElementHandle(value, i));
    }
    FreeHandle(storage);
  }
  value->array.count = 0;
  value->array.storage = nullptr;
}

// Types for which DisposeValue frees nothing. CopyValue carries their fields over but clears the
// handles, and CopyValueShallow takes the source's flag for them.
bool IsOpaqueType(UInt8 type) {
  return type == kPictureFieldType || type == 7 || type == 12 || (type >= 27 && type <= 29);
}

// Frees what a partly made copy owns: elements 0..made-1 of an element-wise
// array and the new storage; the target ends undefined.
void AbandonArrayCopy(LangValue* target, SInt32 made) {
  Handle storage = target->array.storage;
  if (storage != nullptr) {
    // Only elements below made are visited. With made equal to 2, elements 0 and 1 are freed;
    // element 2 is the one that failed and has nothing to free.
    for (SInt32 i = 0; i < made; ++i) {
      if (target->type == kTwoDimArrayType) {
        LangValue row;
        RowToValue(LoadArrayElement<ArrayRow>(storage, i * SInt32(sizeof(ArrayRow))), &row);
        DisposeValue(&row);
      } else {
        FreeHandle(ElementHandle(target, i));
      }
    }
    FreeHandle(storage);
  }
  target->array = ArrayHead{};
  target->type = kUndefinedType;
}

// Elements 0..count of a text, picture, BLOB or two-dimensional array, each
// duplicated into new storage. False (target undefined) on a failure.
bool CopyElementWise(const LangValue* source, LangValue* target) {
  // The caller must have set the target's type already: ElementHandle and AbandonArrayCopy read it
  // to find the element size and the handle offset.
  target->array.count = source->array.count;
  target->array.current = source->array.current;
  target->array.storage = nullptr;
  Handle from = source->array.storage;
  if (from == nullptr) return true;
  Handle to = AllocHandleQuiet(GetHandleSize(from));
  if (to == nullptr) {
    target->type = kUndefinedType;
    target->array = ArrayHead{};
    return false;
  }
  // Zeroing gives each slot a nil handle until its duplicate is stored, so the new storage never
  // holds a handle that belongs to the source.
  std::memset(*to, 0, GetHandleSize(to));
  // Stored before the loop so that AbandonArrayCopy can reach the elements already made if a later
  // one fails.
  target->array.storage = to;
  const SInt32 last = StoredElementLimit(source);
  for (SInt32 i = 0; i <= last; ++i) {
    if (source->type == kTwoDimArrayType) {
      const SInt32 offset = i * SInt32(sizeof(ArrayRow));
      LangValue from;
      // This value only borrows the source row and must not be disposed here. The copy is the one
      // that owns new handles, and ValueToRow hands them over to the new storage.
      RowToValue(LoadArrayElement<ArrayRow>(source->array.storage, offset), &from);
      LangValue copy;
      CopyValue(&from, &copy);
      // CopyValue returns nothing, so a failure is recognised by an undefined copy of a defined
      // row. A row that was undefined to begin with is not a failure.
      if (copy.type == kUndefinedType && from.type != kUndefinedType) {
        AbandonArrayCopy(target, i);
        return false;
      }
      ArrayRow row;
      ValueToRow(&copy, &row);
      StoreArrayElement(to, offset, row);
    } else {
      const SInt32 size = ArrayElementSize(source);
      const SInt32 offset = i * size;
      Handle element = ElementHandle(source, i);
      Handle duplicate = nullptr;
      if (element != nullptr) {
        DuplicateHandleQuiet(element, &duplicate);
        if (duplicate == nullptr) {
          AbandonArrayCopy(target, i);
          return false;
        }
      }
      if (source->type == kTextArrayType) {
        // The whole element is loaded and only its handle replaced, which keeps the length that
        // goes with the text.
        TextArrayElement text = LoadArrayElement<TextArrayElement>(source->array.storage, offset);
        text.handle = duplicate;
        StoreArrayElement(to, offset, text);
      } else {
        StoreArrayElement(to, offset, duplicate);
      }
    }
  }
  return true;
}

// Duplicates *handle in place; false (handle nil) when the copy failed.
bool DuplicateOwnedHandle(Handle* handle) {
  if (*handle == nullptr) return true;
  Handle copy = nullptr;
  DuplicateHandleQuiet(*handle, &copy);
  *handle = copy;
  return copy != nullptr;
}

// A length-prefixed string cut to n characters without splitting a
// double-byte character.
void CutPString(StringPtr s, SInt16 n) { TruncatePString(s, std::min<SInt16>(n, s[0])); }

// Byte 0 is the length, so the prefix is looked for in bytes 1 and 2. The text 0x1F is read as
// hexadecimal and gives 31, while 31 goes through the decimal reading.
SInt32 ParsedNumber(ConstStr255Param text) {
  if (text[0] >= 2 && text[1] == '0' && (text[2] == 'x' || text[2] == 'X')) {
    return SInt32(HexTextToLong(text));
  }
  return PStringToLong(text);
}

// Copies text into a text value's handle, keeping the old contents when
// memory runs out.
void AssignTextHandle(ConstStr255Param text, Handle* handle, SInt32* length) {
  // Resizing may move the block, so the handle is dereferenced only after it. The length is
  // updated last and only on success, which keeps it in step with the bytes held. An empty text
  // leaves a handle of size zero here, unlike MakeTextValue, which leaves nil.
  if (*handle == nullptr) {
    *handle = NewHandle(text[0]);
  } else {
    SetHandleSize(*handle, text[0]);
  }
  if (*handle != nullptr && MemError() == noErr) {
    std::memcpy(**handle, text + 1, text[0]);
    *length = text[0];
  }
}

// The caller checks that index lies within the stored elements; here only missing storage is
// caught. The number is the text already parsed by the caller, used by the integer and longint
// cases, while the others read the text themselves.
void AssignElementFromText(ConstStr255Param text, LangValue* array, SInt32 index, SInt32 number) {
  Handle storage = array->array.storage;
  if (storage == nullptr) return;
  const SInt32 size = ArrayElementSize(array);
  const SInt32 offset = ArrayElementOffset(array->type, size, index);
  switch (array->type) {
    case kRealArrayType: {
      double real = 0.0;
      TextToReal(text, &real, false);
      StoreArrayElement(storage, offset, real);
      break;
    }
    case kIntegerArrayType:
      // Only the low 16 bits are kept, so 70000 is stored as 4464. Going through unsigned types
      // makes the narrowing wrap instead of clamping.
      StoreArrayElement(storage, offset, SInt16(UInt16(UInt32(number))));
      break;
    case kLongintArrayType: StoreArrayElement(storage, offset, number); break;
    case kDateArrayType: {
      DateRecord date;
      TextToDate(text, &date);
      StoreArrayElement(storage, offset, date);
      break;
    }
    case kTimeArrayType: {
      SInt32 seconds = 0;
      TextToTime(text, &seconds);
      StoreArrayElement(storage, offset, seconds);
      break;
    }
    case kInt64ArrayType: {
      Int64Words words{0, 0};
      TextToInt64(&words, text);
      StoreArrayElement(storage, offset, words);
      break;
    }
    case kTextArrayType: {
      TextArrayElement element = LoadArrayElement<TextArrayElement>(storage, offset);
      // Starts from the present length, so when the allocation fails the element is written back
      // with its old length.
      SInt32 length = element.length;
      AssignTextHandle(text, &element.handle, &length);
      element.length = SInt16(length);
      StoreArrayElement(storage, offset, element);
      break;
    }
    case kStringArrayType: {
      Str255 cut;
      CopyPString(text, cut, 256);
      // One byte of the slot is taken by the length, so a slot of 21 bytes holds at most 20
      // characters. Copying more would run into the next element.
      CutPString(cut, SInt16(std::min<SInt32>(size - 1, 255)));
      std::memcpy(*storage + offset, cut, cut[0] + 1);
      break;
    }
    case kBooleanArrayType: {
      SInt16 flag = 0;
      TextToBoolean(text, &flag);
      // Booleans are packed eight to a byte, lowest bit first: index 10 is in byte 1 under mask 4.
      // The byte is read, changed and written back so that its seven neighbours keep their values.
      UInt8 byte = LoadArrayElement<UInt8>(storage, index / 8);
      const UInt8 bit = UInt8(1u << (index % 8));
      byte = flag != 0 ? UInt8(byte | bit) : UInt8(byte & ~bit);
      StoreArrayElement(storage, index / 8, byte);
      break;
    }
    default:  // pictures and pointers are not assigned from text
      break;
  }
}

}  // namespace

// Works on an initialised value, since the type decides what is freed. The type ends undefined, so
// disposing the same value again finds nothing to free.
void DisposeValue(LangValue* value) {
  switch (value->type) {
    case kTextType:
    case kPictureType:
    case kBlobType:
    case kPointerType:
      FreeHandle(value->handle);
      value->handle = nullptr;
      value->size = 0;
      break;
    default:
      if (IsArrayType(value->type)) DisposeArrayContents(value);
      break;
  }
  value->type = kUndefinedType;
}

// Makes a deep copy that shares no handle with the source. The target is disposed first, so it
// must be initialised. There is no result: a failed copy can be told only by an undefined target
// where the source was defined.
void CopyValue(const LangValue* source, LangValue* target) {
  // Without this test, copying a value onto itself would free the contents before they were read.
  if (source == target) return;
  DisposeValue(target);
  target->type = source->type;
  bool copied = true;
  switch (source->type) {
    case kAlphaType: std::memcpy(target->string, source->string, sizeof(Str255)); break;
    case kRealType: target->real = source->real; break;
    case kDateType: target->date = source->date; break;
    case kBooleanType: target->boolean = source->boolean; break;
    case kIntegerType: target->integer = source->integer; break;
    case kLongintType:
    case kTimeType: target->longint = source->longint; break;
    case kInt64Type: target->int64 = source->int64; break;
    case kTextType:
    case kPictureType:
    case kBlobType:
    case kPointerType:
      target->size = source->size;
      // The handle is shared only for a moment: DuplicateOwnedHandle replaces it with a copy of
      // its own, or with nil on failure.
      target->handle = source->handle;
      copied = DuplicateOwnedHandle(&target->handle);
      break;
    case kFixedStringType:
      target->declaredLength = source->declaredLength;
      std::memcpy(target->string, source->string, sizeof(Str255));
      break;
    case kTwoDimArrayType:
    case kTextArrayType:
    case kPictureArrayType:
    case kBlobArrayType: copied = CopyElementWise(source, target); break;
    case kUndefinedType:
      // An undefined value may describe an array still to be created by InitArrayValue. That
      // description travels only while the code runner is active and when its type lies in the
      // span InitArrayValue accepts.
      if (CodeRunnerActive() && source->pending.type >= kTwoDimArrayType &&
          source->pending.type <= kBooleanArrayType) {
        target->flag = source->flag;
        target->pending = source->pending;
      }
      break;
    default:
      if (IsArrayType(source->type)) {
        // Elements of the remaining arrays hold no handles, so one duplicate of the storage block
        // copies them all.
        target->array = source->array;
        copied = DuplicateOwnedHandle(&target->array.storage);
      } else if (IsOpaqueType(source->type)) {
        // Nothing of these is owned: their fields travel as they stand.
        LangValue copy = *source;
        copy.handle = nullptr;
        copy.array.storage = nullptr;
        *target = copy;
      }
      break;
  }
  // Clears the handle, size and array head as well as the type, so nothing is left pointing to
  // contents that were never made.
  if (!copied) {
    target->type = kUndefinedType;
    target->handle = nullptr;
    target->size = 0;
    target->array = ArrayHead{};
  }
}

// Copies the fields without duplicating anything, so both values then hold the same handles and
// only one of them may be disposed. The target's former contents are not freed; the caller has to
// deal with them first.
void CopyValueShallow(const LangValue* source, LangValue* target) {
  if (source == target) return;
  const UInt8 flag = target->flag;
  *target = *source;
  const UInt8 type = source->type;
  // For these types the flag comes from the source; for the others the target keeps the flag it
  // had.
  if (!IsOpaqueType(type) && type != kInt64ArrayType && type != kBlobArrayType) target->flag = flag;
  // The declared length has just come from the source too. If it is 5 and the string's length byte
  // says 9, the length becomes 5.
  if (type == kFixedStringType && target->declaredLength >= 0 &&
      target->string[0] > target->declaredLength) {
    target->string[0] = UInt8(target->declaredLength);
  }
}

// Keeps the target's type and declared length and reuses its handles where it can. False means
// nothing was changed. True means the case was handled, yet a text, picture, BLOB or pointer may
// still hold its old contents if memory ran out.
bool AssignValueInPlace(const LangValue* source, LangValue* target) {
  if (source->type != target->type) return false;
  switch (source->type) {
    case kAlphaType: CopyPString(source->string, target->string, 82); return true;
    case kRealType: target->real = source->real; return true;
    case kDateType: target->date = source->date; return true;
    case kBooleanType: target->boolean = source->boolean; return true;
    case kLongintType:
    case kTimeType: target->longint = source->longint; return true;
    case kInt64Type: target->int64 = source->int64; return true;
    case kUndefinedType: return true;
    case kTextType:
    case kPictureType:
    case kBlobType:
      // The size changes only with the bytes, so a failed copy cannot leave a size that belongs to
      // other contents.
      if (CopyHandleInto(source->handle, &target->handle)) target->size = source->size;
      return true;
    case kPointerType:
      // A pointer keeps its old record when memory runs out.
      CopyHandleInto(source->handle, &target->handle);
      return true;
    case kFixedStringType:
      // Strings of unequal declared length are refused, because only the characters are copied
      // here and the target's limit must stay as it is.
      if (source->declaredLength != target->declaredLength) return false;
      CopyPString(source->string, target->string, SInt16(source->declaredLength + 1));
      return true;
    default:
      if ((source->type >= kTwoDimArrayType && source->type <= kBooleanArrayType) ||
          source->type == kTimeArrayType) {
        // Arrays are handled only when both values already share one storage. Then just the count
        // and current element can differ, and no element needs copying.
        if (source->array.storage != target->array.storage) return false;
        target->array.count = source->array.count;
        target->array.current = source->array.current;
        return true;
      }
      return false;
  }
}

// Gives the variable its own copy of the bytes, reusing its block when there is one. A nil or
// zero-length source frees the variable's handle and counts as success. False means that memory
// ran out.
bool CopyHandleInto(Handle source, Handle* variable) {
  // Covers both sides being nil, and avoids resizing a block and copying it onto itself.
  if (source == *variable) return true;
  if (source == nullptr || GetHandleSize(source) == 0) {
    FreeHandleVar(variable);
    return true;
  }
  const Size size = GetHandleSize(source);
  if (*variable == nullptr) {
    Handle fresh = AllocHandleQuiet(size);
    if (fresh == nullptr) return false;
    *variable = fresh;
  } else if (ResizeHandleQuiet(*variable, size) != noErr) {
    return false;
  }
  std::memcpy(**variable, *source, size);
  return true;
}

namespace {

// The numeric reading of a source for the number targets; false when the
// source's type gives no number (booleans only when allowed).
struct NumberSource {
  bool ok = false;
  bool isReal = false;
  double real = 0.0;
  SInt32 longint = 0;
  Int64Words int64{0, 0};
  bool isInt64 = false;
};

NumberSource ReadNumberSource(const LangValue* source, bool allowBooleans) {
  NumberSource n;
  switch (source->type) {
    case kRealType:
      n.ok = n.isReal = true;
      n.real = source->real;
      break;
    case kBooleanType:
      n.ok = allowBooleans;
      n.longint = source->boolean != 0 ? 1 : 0;
      break;
    case kIntegerType:
      n.ok = true;
      n.longint = source->integer;
      break;
    case kLongintType:
    case kTimeType:
      n.ok = true;
      n.longint = source->longint;
      break;
    case kInt64Type:
      n.ok = n.isInt64 = true;
      n.int64 = source->int64;
      break;
    default: break;
  }
  return n;
}

// The target's type selects the conversion. A refused pair returns false before anything is
// written.
bool ConvertToNumber(const LangValue* source, LangValue* target, bool allowBooleans) {
  // Boolean to boolean is no numeric conversion, so it is accepted even when allowBooleans is
  // false.
  if (source->type == kBooleanType && target->type == kBooleanType) {
    target->boolean = source->boolean;
    return true;
  }
  const NumberSource n = ReadNumberSource(source, allowBooleans);
  if (!n.ok) return false;
  switch (target->type) {
    case kRealType:
      target->real = n.isReal ? n.real : n.isInt64 ? Int64ToReal(&n.int64) : double(n.longint);
      return true;
    case kBooleanType:
      if (!allowBooleans) {
        return false;
      } else if (n.isReal) {
        // The real is rounded before the test, so a nonzero fraction that rounds to 0 becomes
        // false.
        target->boolean = RoundToLong(&n.real) != 0;
      } else if (n.isInt64) {
        target->boolean = n.int64.high != 0 || n.int64.low != 0;
      } else {
        target->boolean = n.longint != 0;
      }
      return true;
    case kIntegerType:
      // Longints wrap to their low 16 bits, so 40000 becomes -25536, while reals and 64-bit
      // numbers go through their own conversion functions.
      target->integer = n.isReal    ? RoundToShort(&n.real)
                        : n.isInt64 ? Int64ToInteger(&n.int64)
                                    : SInt16(UInt16(UInt32(n.longint)));
      return true;
    case kLongintType:
    case kTimeType:
      target->longint = n.isReal    ? RoundToLong(&n.real)
                        : n.isInt64 ? Int64ToLongint(&n.int64)
                                    : n.longint;
      return true;
    case kInt64Type:
      if (n.isReal) {
        ConvertToInt64(&target->int64, &n.real);
      } else if (n.isInt64) {
        target->int64 = n.int64;
      } else {
        LongintToInt64(&target->int64, n.longint);
      }
      return true;
    default: return false;
  }
}

}  // namespace

// The target's type is an input that names the wanted type, and a fixed string also needs its
// declared length set. False means that the pair has no conversion and the target is untouched.
// Converting between equal types outside the string and number cases is a deep copy.
bool ConvertValueToType(const LangValue* source, LangValue* target, bool allowBooleans) {
  const UInt8 from = source->type;
  switch (target->type) {
    case kAlphaType:
      if (from == kAlphaType) {
        CopyPString(source->string, target->string, 82);
      } else if (from == kTextType) {
        Str255 chars;
        // A nil handle counts as no characters whatever the size says, and longer texts are
        // limited to 80 bytes, so a text of 200 gives its first 80.
        const SInt32 n = std::min<SInt32>(source->handle == nullptr ? 0 : source->size, 80);
        MakePString(n > 0 ? *source->handle : nullptr, chars, SInt16(n));
        CutPString(chars, 80);
        CopyPString(chars, target->string, 256);
      } else if (from == kFixedStringType) {
        Str255 chars;
        CopyPString(source->string, chars, 256);
        CutPString(chars, 81);
        CopyPString(chars, target->string, 256);
      } else {
        return false;
      }
      return true;
    case kTextType: {
      if (from == kTextType) {
        CopyValue(source, target);
        return true;
      }
      if (from != kAlphaType && from != kFixedStringType) return false;
      Str255 chars;
      CopyPString(source->string, chars, 256);
      // The text's old handle is released first because MakeTextValue overwrites the field without
      // freeing it.
      DisposeValue(target);
      target->type = kTextType;
      // A text that cannot be allocated converts as an empty text.
      MakeTextValue(target, chars + 1, chars[0]);
      return true;
    }
    case kFixedStringType: {
      Str255 chars;
      if (from == kAlphaType || from == kFixedStringType) {
        CopyPString(source->string, chars, 256);
      } else if (from == kTextType) {
        if (!ValueToString(source, chars)) return false;
      } else {
        return false;
      }
      // A negative declared length is treated as 0 and gives an empty string; the upper limit is
      // the most a length byte can express.
      const SInt16 declared = std::clamp<SInt16>(target->declaredLength, 0, 255);
      CutPString(chars, declared);
      CopyPString(chars, target->string, 256);
      return true;
    }
    case kRealType:
    case kBooleanType:
    case kIntegerType:
    case kLongintType:
    case kTimeType:
    case kInt64Type: return ConvertToNumber(source, target, allowBooleans);
    default:
      if (from != target->type) return false;
      CopyValue(source, target);
      return true;
  }
}

// Overwrites type, size and handle without freeing, so the target must own nothing on entry. Even
// on failure it is left as a valid empty text.
bool MakeTextValue(LangValue* target, const void* bytes, SInt32 length) {
  target->type = kTextType;
  target->size = 0;
  target->handle = nullptr;
  if (length <= 0) {
    // An empty text holds no handle, as every reader of texts allows.
    return true;
  }
  Handle h = AllocHandleQuiet(length);
  if (h == nullptr) return false;
  std::memcpy(*h, bytes, length);
  target->handle = h;
  target->size = length;
  return true;
}

// A fixed string keeps its type and is cut to its declared length. Any other target is overwritten
// as a text without disposal, so it must own nothing on entry.
void StringToValue(ConstStr255Param string, LangValue* target) {
  if (target->type == kFixedStringType) {
    Str255 chars;
    CopyPString(string, chars, 256);
    CutPString(chars, std::clamp<SInt16>(target->declaredLength, 0, 255));
    CopyPString(chars, target->string, 256);
    return;
  }
  // The text stays empty when memory runs out.
  MakeTextValue(target, string + 1, string[0]);
}

// Has no failure result: a value that is not a string of some kind gives an empty buffer. Use
// ValueToString where the two cases must be told apart.
void ValueToAlpha(const LangValue* value, StringPtr buffer) {
  buffer[0] = 0;
  if (value->type == kTextType) {
    const SInt32 n = value->handle == nullptr ? 0 : std::min<SInt32>(value->size, kAlphaMaxLength);
    if (n > 0) MakePString(*value->handle, buffer, SInt16(n));
  } else if (value->type == kAlphaType || value->type == kFixedStringType) {
    CopyPString(value->string, buffer, kAlphaMaxLength + 1);
  }
  CutPString(buffer, kAlphaMaxLength);
}

// False means the value is not a string; the buffer is then empty, not left as it was. An empty
// text returns true with an empty buffer.
bool ValueToString(const LangValue* value, StringPtr buffer) {
  buffer[0] = 0;
  if (value->type == kTextType) {
    const SInt32 n = value->handle == nullptr ? 0 : std::min<SInt32>(value->size, kStringMaxLength);
    if (n > 0) MakePString(*value->handle, buffer, SInt16(n));
    CutPString(buffer, SInt16(n));
    return true;
  }
  if (value->type == kAlphaType || value->type == kFixedStringType) {
    CopyPString(value->string, buffer, 256);
    return true;
  }
  return false;
}

// The caller owns the returned handle, which is separate from the value's own. Nil stands for an
// empty string, an unsupported type and a failed allocation alike.
Handle ValueTextToHandle(const LangValue* value) {
  if (value->type == kFixedStringType && value->string[0] > 0) {
    Handle h = AllocHandleQuiet(value->string[0]);
    if (h != nullptr) std::memcpy(*h, value->string + 1, value->string[0]);
    return h;
  }
  if (value->type == kTextType && value->size > 0 && value->handle != nullptr) {
    Handle copy = nullptr;
    DuplicateHandleQuiet(value->handle, &copy);
    return copy;
  }
  return nullptr;
}

// Turns a pending array into a real one with a count of 0 and room for element 0 alone. False
// leaves the value unchanged, whether there was nothing pending or no memory.
bool InitArrayValue(LangValue* value) {
  if (value->type != kUndefinedType || !CodeRunnerActive() ||
      value->pending.type < kTwoDimArrayType || value->pending.type > kBooleanArrayType) {
    return false;
  }
  const UInt8 type = value->pending.type;
  Size bytes = 8;
  if (type == kTwoDimArrayType) bytes = sizeof(ArrayRow);
  if (type == kTextArrayType) bytes = sizeof(TextArrayElement);
  // A string array keeps its element size at the start of the storage, before the elements, so a
  // size of 21 takes 23 bytes.
  if (type == kStringArrayType) bytes = value->pending.elementSize + 2;
  Handle storage = AllocHandleQuiet(bytes);
  // A value left pointing at missing storage would be worse than none: the
  // pending array stays pending.
  if (storage == nullptr) return false;
  std::memset(*storage, 0, bytes);
  if (type == kTwoDimArrayType) StoreArrayElement(storage, 0, ArrayRow{});
  if (type == kStringArrayType) StoreArrayElement(storage, 0, value->pending.elementSize);
  // The type is set only once the storage exists, so the value never counts as an array without
  // storage because of a failed allocation.
  value->type = type;
  value->array.count = 0;
  value->array.storage = storage;
  return true;
}

// What element means depends on the type: a byte position for pictures and BLOBs, an index for
// arrays, a row for two-dimensional arrays, where second is the index in that row. Plain values
// ignore both. Indexes out of range change nothing.
void AssignValueFromText(ConstStr255Param text, LangValue* value, SInt32 element, SInt32 second) {
  if (value->type == kTwoDimArrayType && value->array.storage != nullptr && element >= 0 &&
      element <= StoredElementLimit(value)) {
    const SInt32 offset = element * SInt32(sizeof(ArrayRow));
    LangValue row;
    RowToValue(LoadArrayElement<ArrayRow>(value->array.storage, offset), &row);
    AssignValueFromText(text, &row, second, 0);
    ArrayRow stored;
    ValueToRow(&row, &stored);
    // The row value is a local copy, so its head has to be written back or a change to its current
    // element would be lost.
    StoreArrayElement(value->array.storage, offset, stored);
    return;
  }
  const SInt32 number = ParsedNumber(text);
  switch (value->type) {
    case kAlphaType: CopyPString(text, value->string, kAlphaMaxLength); break;
    case kRealType: TextToReal(text, &value->real, false); break;
    case kDateType: TextToDate(text, &value->date); break;
    case kTimeType: TextToTime(text, &value->longint); break;
    case kBooleanType: {
      SInt16 flag = 0;
      TextToBoolean(text, &flag);
      value->boolean = flag != 0 ? 1 : 0;
      break;
    }
    case kLongintType: value->longint = number; break;
    case kInt64Type: TextToInt64(&value->int64, text); break;
    case kTextType: AssignTextHandle(text, &value->handle, &value->size); break;
    case kPictureType:
    case kBlobType:
    case kPictureFieldType:
      // The position must lie inside both the recorded size and the real block, and the number
      // must fit one byte. Otherwise the contents stay as they are.
      if (element >= 0 && element < value->size && value->handle != nullptr && number >= 0 &&
          number <= 255 && element < GetHandleSize(value->handle)) {
        (*value->handle)[element] = char(number);
      }
      break;
    case kFixedStringType: {
      Str255 chars;
      CopyPString(text, chars, 256);
      CutPString(chars, std::clamp<SInt16>(value->declaredLength, 0, 255));
      CopyPString(chars, value->string, 256);
      break;
    }
    default:
      if ((value->type >= kRealArrayType && value->type <= kBooleanArrayType) ||
          value->type == kInt64ArrayType || value->type == kTimeArrayType) {
        // An element of -2 sets the array's current element number, cut to 16 bits, and stores
        // nothing in the elements.
        if (element == -2) {
          value->array.current = SInt16(UInt16(UInt32(number)));
        } else if (element >= 0 && element <= StoredElementLimit(value)) {
          AssignElementFromText(text, value, element, number);
        }
      }
      break;
  }
}

PointerRecord PointerValueRecord(const LangValue* value) {
  // Starts zeroed, so another type or a nil handle gives an all-zero record, and a block shorter
  // than a record leaves the remaining bytes zero.
  PointerRecord record{};
  if (value->type == kPointerType && value->handle != nullptr) {
    std::memcpy(record.bytes, *value->handle,
                std::min<Size>(kPointerRecordSize, GetHandleSize(value->handle)));
  }
  return record;
}

// Does not free what the target held, so it must own nothing on entry. On failure the target is a
// pointer with a nil handle, which PointerValueRecord reads as an all-zero record.
bool SetPointerValueRecord(LangValue* target, const PointerRecord& record) {
  target->type = kPointerType;
  target->size = 0;
  target->handle = AllocHandleQuiet(kPointerRecordSize);
  if (target->handle == nullptr) return false;
  std::memcpy(*target->handle, record.bytes, kPointerRecordSize);
  return true;
}
