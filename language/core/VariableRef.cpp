// Variable references, the pending element access, the typed setters and the
// element-level operations under them.
#include "language/core/VariableRef.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "framework/system/RealFunctions.h"
#include "framework/system/SortOrder.h"
#include "language/core/ArrayStorage.h"
#include "language/core/LangArrays.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/ValueNumbers.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"
#include "shell/ErrorReporting.h"

namespace {

void RaiseRefError(SInt16 code) {
  // Raising returns to the caller, so each caller still has to leave its own operation after this.
  // While quiet is on, or with no hook installed, the failed access simply has no effect or reads
  // undefined.
  if (ElementErrorsQuiet()) return;
  if (auto raise = VariableRefErrorHooks().raiseError) raise(code);
}

// The element access of FetchVariableValue and StoreVariableValue works on
// arrays of every kind; any other variable given an index is read by the
// renamed name.
bool IsIndexableVariable(UInt8 type) { return IsArrayType(type); }

// The capacity of a string array's elements.
SInt16 StringCapacity(const LangValue* array) {
  // The first byte of an element is its length, so an element of 21 bytes holds 20 characters.
  // Sizes above 256 give 255, the most a length byte can count, and a size of 0 gives 0 rather
  // than -1.
  const SInt16 size = StringElementSize(array->array.storage);
  return SInt16(size > 256 ? 255 : (size > 0 ? size - 1 : 0));
}

SInt32 ElementOffset(const LangValue* array, SInt32 index) {
  return ArrayElementOffset(array->type, ArrayElementSize(array), index);
}

// Booleans are packed eight to a byte, lowest bit first, so the element is found by index and not
// by a byte offset. Index 10 is byte 1, bit 2: the mask is 4, and the other seven bits of the byte
// are written back as they were.
void SetBooleanBit(Handle storage, SInt32 index, bool on) {
  UInt8 byte = LoadArrayElement<UInt8>(storage, index / 8);
  const UInt8 bit = UInt8(1u << (index % 8));
  byte = on ? UInt8(byte | bit) : UInt8(byte & ~bit);
  StoreArrayElement(storage, index / 8, byte);
}

// Reals to the element's integer widths, rounded to the nearest with halves
// to even; out-of-range reals go through the rounding functions, never a
// plain conversion.
SInt32 RealToLongint(double d) { return RoundToLong(&d); }

// The two-dimensional array's row i as a value sharing its storage.
LangValue RowValue(const LangValue* array, SInt32 i) {
  LangValue row;
  RowToValue(LoadArrayElement<ArrayRow>(array->array.storage, ElementOffset(array, i)), &row);
  return row;
}
// Writes the row's head back into the outer array. RowValue hands out a separate LangValue, so a
// change to the head, such as a new storage handle, is lost unless this follows.
void PutRow(LangValue* array, SInt32 i, const LangValue& row) {
  ArrayRow r;
  ValueToRow(&row, &r);
  StoreArrayElement(array->array.storage, ElementOffset(array, i), r);
}

// A copy of the handle, or nil for nil; a failed copy stores nil too.
Handle CopyOrNil(Handle h) {
  Handle copy = nullptr;
  if (h != nullptr) DuplicateHandleQuiet(h, &copy);
  return copy;
}

// Stores a scalar into element i of an array of a kind other than the
// two-dimensional one; false (54 raised) when the value does not fit.
bool StoreScalarElement(LangValue* array, SInt32 i, const LangValue* v) {
  // In the cases below, a break taken on a value type that does not fit leaves the switch for the
  // mismatch error at the bottom; only an unknown array kind returns false without raising.
  // Nothing has been freed or written when the mismatch is raised.
  Handle storage = array->array.storage;
  const SInt32 offset = ElementOffset(array, i);
  const UInt8 t = v->type;
  const bool integral = t == kLongintType || t == kTimeType;
  switch (array->type) {
    case kRealArrayType: {
      double d;
      if (t == kRealType)
        d = v->real;
      else if (integral)
        d = double(v->longint);
      else if (t == kInt64Type)
        d = Int64ToReal(&v->int64);
      else
        break;
      StoreArrayElement(storage, offset, d);
      return true;
    }
    case kIntegerArrayType: {
      SInt16 n;
      if (t == kRealType)
        n = RoundToShort(&v->real);
      else if (t == kIntegerType)
        n = v->integer;
      else if (t == kLongintType)
        n = SInt16(UInt16(UInt32(v->longint) & 0xFFFF));
      else if (t == kInt64Type)
        n = Int64ToInteger(&v->int64);
      else
        break;
      StoreArrayElement(storage, offset, n);
      return true;
    }
    case kLongintArrayType:
    case kTimeArrayType: {
      SInt32 n;
      if (t == kRealType)
        n = RealToLongint(v->real);
      else if (integral)
        n = v->longint;
      else if (t == kInt64Type)
        n = Int64ToLongint(&v->int64);
      else
        break;
      StoreArrayElement(storage, offset, n);
      return true;
    }
    case kInt64ArrayType: {
      Int64Words n{0, 0};
      if (t == kRealType)
        ConvertToInt64(&n, &v->real);
      else if (integral)
        LongintToInt64(&n, v->longint);
      else if (t == kInt64Type)
        n = v->int64;
      else
        break;
      StoreArrayElement(storage, offset, n);
      return true;
    }
    case kDateArrayType:
      if (t != kDateType) break;
      StoreArrayElement(storage, offset, v->date);
      return true;
    case kTextArrayType: {
      if (t != kTextType && t != kFixedStringType) break;
      TextArrayElement e = LoadArrayElement<TextArrayElement>(storage, offset);
      // The element owns its handle, so the old one goes first. Clearing the record at once means
      // that an empty value, or a copy that fails, leaves an empty element and not a reference to
      // the freed handle.
      FreeHandle(e.handle);
      e = TextArrayElement{};
      if (t == kTextType) {
        if (v->handle != nullptr && v->size > 0) {
          e.handle = CopyOrNil(v->handle);
          e.length = e.handle ? SInt16(GetHandleSize(e.handle)) : 0;
        }
      } else if (v->string[0] > 0) {
        LangValue text;
        MakeTextValue(&text, v->string + 1, v->string[0]);
        e.handle = text.handle;
        e.length = SInt16(text.size);
      }
      StoreArrayElement(array->array.storage, offset, e);
      return true;
    }
    case kPictureArrayType:
    case kBlobArrayType: {
      if (t != (array->type == kPictureArrayType ? kPictureType : kBlobType)) break;
      // The element gets its own duplicate, so the value stays the caller's to dispose. An empty
      // value, or a failed copy, stores nil.
      FreeHandle(LoadArrayElement<Handle>(storage, offset));
      StoreArrayElement(storage, offset, v->size > 0 ? CopyOrNil(v->handle) : Handle(nullptr));
      return true;
    }
    case kPointerArrayType: {
      if (t != kPointerType) break;
      StoreArrayElement(storage, offset, PointerValueRecord(v));
      return true;
    }
    case kStringArrayType: {
      Str255 chars;
      if ((t != kTextType && t != kFixedStringType) || !ValueToString(v, chars)) break;
      SetTextArrayElement(array, i, chars);
      return true;
    }
    case kBooleanArrayType:
      if (t != kBooleanType) break;
      SetBooleanBit(storage, i, v->boolean != 0);
      return true;
    default: return false;
  }
  RaiseRefError(kErrElementKindMismatch);
  return false;
}

// A string array asked to be an array of alpha, text or string elements
// stays one, with its element size.
bool KeepsStringElementSize(const LangValue* value, UInt8 kind) {
  // An undefined kind stands for the kind the value already has, here and in PreparedArrayType.
  if (kind == kUndefinedType) kind = value->type;
  return value->type == kStringArrayType &&
         (kind == kAlphaType || kind == kTextType || kind == kStringArrayType);
}

// The array type PrepareArrayValue makes for a kind, or 0 for none.
UInt8 PreparedArrayType(const LangValue* value, UInt8 kind, SInt16 length) {
  if (KeepsStringElementSize(value, kind)) return kStringArrayType;
  if (kind == kUndefinedType) kind = value->type;
  switch (kind) {
    case kAlphaType:
    case kStringArrayType:
    case kFixedStringType:
      // A positive length asks for fixed-size elements, but an array that is already a text array
      // stays one. Kind alpha with length 20 on an undefined value gives a string array; with
      // length 0 it gives a text array.
      return length > 0 && value->type != kTextArrayType ? kStringArrayType : kTextArrayType;
    case kTextType:
    case kTextArrayType: return kTextArrayType;
    case kRealType:
    case kRealArrayType: return kRealArrayType;
    case kPictureType:
    case kPictureFieldType:
    case kBlobType:
    case kPictureArrayType:
    case kBlobArrayType: return kPictureArrayType;
    case kDateType:
    case kDateArrayType: return kDateArrayType;
    case kBooleanType:
    case kBooleanArrayType: return kBooleanArrayType;
    case kIntegerType:
    case kIntegerArrayType: return kIntegerArrayType;
    case kLongintType:
    case kTimeType:
    case kLongintArrayType: return kLongintArrayType;
    case kPointerType:
    case kPointerArrayType: return kPointerArrayType;
    case kInt64Type:
    case kInt64ArrayType: return kInt64ArrayType;
    case kTimeArrayType: return kTimeArrayType;
    default: return 0;
  }
}

// The element read as a text for the comparison of the find.
bool ElementEqualsText(const LangValue* array, SInt32 i, const LangValue& text) {
  // The key has the form FindValueInArray built for this array type: a fixed string for a string
  // array, a text handle for a text array. Reading the wrong one of the two would compare against
  // an unset field.
  Str255 element;
  if (array->type == kStringArrayType) {
    GetStringArrayElement(array, i, element, 255);
    return CompareTextSorted(element + 1, text.string + 1, element[0], text.string[0]) ==
           kCompareEqual;
  }
  const TextArrayElement e =
      LoadArrayElement<TextArrayElement>(array->array.storage, ElementOffset(array, i));
  const SInt16 length = e.handle ? e.length : 0;
  // Empty texts are settled here, before the handles are used: empty equals only empty. An element
  // without a handle counts as empty whatever length its record holds.
  if (length == 0 || text.size == 0) return length == 0 && text.size == 0;
  return CompareTextValues(e.handle, length, text.handle, SInt16(text.size)) == kCompareEqual;
}

}  // namespace

void RaiseLineError(SInt16 code) {
  IgnoreError(language::RaiseArgumentError(code), "the code is recorded on the frame's line");
}

VariableRefHooks& VariableRefErrorHooks() {
  static VariableRefHooks hooks;
  return hooks;
}

// One flag for the whole program, reached by reference: code that turns it on has to put it back,
// or later element errors stay silent too. It governs RaiseRefError only; PrepareArrayValue has a
// quiet argument of its own.
bool& ElementErrorsQuiet() {
  static bool quiet = false;
  return quiet;
}

// Fetch and store take the scope and indexes from the pending access, and only the name from the
// reference. This therefore has to run before each of them, and again when the reference may have
// changed in between.
void SetPendingAccess(const VariableRef* ref) {
  PendingScope() = GetVariableRefScope(ref);
  PendingElementIndex() = ref->elementIndex;
  PendingElementIndex2() = ref->elementIndex2;
}

// A whole variable comes back as a shallow copy whose handles still belong to the variable. A
// scalar element comes back as a copy the caller must dispose. A whole row of a two-dimensional
// array shares its storage like a whole variable. ResetValueForRef follows the same split.
void GetVariableRefValue(VariableRef* ref, LangValue* out) {
  SetPendingAccess(ref);
  FetchVariableValue(ref, out, ref->callNumber);
}

// With a whole variable the table takes over the value's handles, or they are disposed if the
// store fails. With an element the contents are copied into the array, so the value remains the
// caller's.
void SetVariableRefValue(VariableRef* ref, LangValue* value) {
  SetPendingAccess(ref);
  StoreVariableValue(ref, value, ref->callNumber);
}

namespace {

// Step shared by the fetch and the store: with an element index, reads the
// whole variable into *whole. A variable that cannot be indexed raises 52
// unless lenient, and the reference then names the variable whose name ends
// in the index, as a whole variable, so that a second pass through the
// pending access cannot rename it again. True when an element is meant.
bool ResolveElement(VariableRef* ref, LangValue* whole, SInt32 callNumber) {
  // An index of -1 means the whole variable, and nothing is read.
  if (PendingElementIndex() == -1) return false;
  GetVariableByName(PendingScope(), ref->name, whole, callNumber);
  if (IsIndexableVariable(whole->type)) return true;
  if (!LenientLanguageFlag()) RaiseRefError(kErrElementOfNonArray);
  const std::string digits = std::to_string(PendingElementIndex());
  Str255 renamed;
  CopyPString(ref->name, renamed, sizeof renamed);
  // Variable T with index 3 becomes T3. The length is checked for each digit, so a name near the
  // limit loses its last digits instead of overrunning the buffer.
  for (char c : digits)
    if (renamed[0] < kMaxVariableNameLength) renamed[++renamed[0]] = UInt8(c);
  CopyPString(renamed, ref->name, sizeof ref->name);
  // Both the pending access and the reference drop the index. Callers look at ref->elementIndex
  // after a fetch to learn whether they hold an element's copy or the variable's own contents. The
  // value read is then cleared without disposal, because its handles belong to the variable.
  PendingElementIndex() = -1;
  ref->elementIndex = -1;
  *whole = LangValue{};
  return false;
}

}  // namespace

void FetchVariableValue(VariableRef* ref, LangValue* out, SInt32 callNumber) {
  LangValue whole;
  if (ResolveElement(ref, &whole, callNumber)) {
    // Copying is asked for because the caller may dispose an element's value; without it the
    // handle would still belong to the array.
    GetArrayElementValue(&whole, PendingElementIndex(), PendingElementIndex2(), true, out);
    return;
  }
  GetVariableByName(PendingScope(), ref->name, out, callNumber);
}

void StoreVariableValue(VariableRef* ref, LangValue* value, SInt32 callNumber) {
  LangValue whole;
  if (!ResolveElement(ref, &whole, callNumber)) {
    SetVariableByName(PendingScope(), ref->name, value, callNumber);
    return;
  }
  // The element goes into the shallow copy of the array, which shares the variable's storage, and
  // the array value is then stored back whole so that a changed head reaches the variable. A
  // refused element raises its error, and the array is still stored back.
  StoreArrayElementValue(&whole, value);
  SetVariableByName(PendingScope(), ref->name, &whole, callNumber);
}

void ResetValueForRef(const VariableRef* ref, LangValue* value) {
  // Only a scalar element was copied for the caller. A whole variable or a row shares its handles
  // with the variable, and disposing it here would free storage still in use.
  if (ref->elementIndex != -1 && !IsArrayType(value->type)) DisposeValue(value);
  *value = LangValue{};
}

void GetVariableRefName(ConstStr255Param name, StringPtr out) {
  // The out buffer must have room for kAlphaMaxLength characters and the length byte.
  CopyPString(name, out, kAlphaMaxLength + 1);
}

UInt8 GetVariableRefScope(const VariableRef* ref) { return ref->scope; }

void RelocateVariableRef(VariableRef* ref) {
  (void)ref;  // compiled references are never built on this platform
}

// Keeps the type of what is already there: the new value is converted to the type of the variable
// or element. Returns false when the conversion fails, and nothing is stored then.
bool SetVariableRefTyped(VariableRef* ref, const LangValue* value, bool allowBooleans) {
  if (ref->elementIndex == -1)
    return SetVariableConverted(nullptr, GetVariableRefScope(ref), ref->name, value, allowBooleans,
                                true, nullptr, nullptr);
  SetPendingAccess(ref);
  LangValue work;
  // The fetched value serves as the pattern, since its type tells ConvertValueToType what to make.
  FetchVariableValue(ref, &work, ref->callNumber);
  // The fetch may have turned the reference into a whole variable: the work
  // value then shares its handles and goes back whole, owned by the variable.
  const bool element = ref->elementIndex != -1;
  const bool converted = ConvertValueToType(value, &work, allowBooleans);
  if (converted) {
    SetPendingAccess(ref);
    StoreVariableValue(ref, &work, ref->callNumber);
  }
  // An element's work value is a copy that the store copied once more, so it is released here
  // whether or not the conversion succeeded. A row shares the array's storage and is left alone.
  if (element && !IsArrayType(work.type)) DisposeValue(&work);
  return converted;
}

namespace {

// The typed setters' pattern: fetch, release what the new value replaces,
// build the new value from what was fetched, store it.
template <typename Build>
void ReplaceRefValue(VariableRef* ref, Build&& build) {
  SetPendingAccess(ref);
  LangValue current;
  FetchVariableValue(ref, &current, ref->callNumber);
  // Read only after the fetch, which may have turned an indexed reference into a whole variable.
  // Taken earlier, it would apply the wrong ownership rules to everything below.
  const bool element = ref->elementIndex != -1;
  // A shallow copy for the builder. By the time build runs the handles in it may be freed, so a
  // builder may use only the type and inline fields such as declaredLength.
  const LangValue before = current;
  // For a whole variable this frees the variable's own old contents; for a scalar element it frees
  // the fetched copy. An element that is itself an array is a row still sharing the outer array's
  // storage, and is not disposed.
  if (!element || !IsArrayType(current.type)) DisposeValue(&current);
  LangValue made;
  build(before, &made);
  SetPendingAccess(ref);
  // The variable's old contents are gone: a store that fails must not leave
  // the variable referring to them.
  VariableAccess().oldContentsReleased = element ? 0 : 1;
  StoreVariableValue(ref, &made, ref->callNumber);
  VariableAccess().oldContentsReleased = 0;
  // An element store copied the value, so this one is still ours. A whole variable's store took
  // the handles over or disposed them.
  if (element) DisposeValue(&made);
}

}  // namespace

// A fixed string stays one and is cut to its declared length: with length 10, "Hello world!" is
// stored as "Hello worl". Any other whole variable becomes a text. An element of a string array is
// fetched as a text, and the array applies its own element size.
void SetVariableRefText(VariableRef* ref, ConstStr255Param text) {
  ReplaceRefValue(ref, [text](const LangValue& before, LangValue* made) {
    if (before.type == kFixedStringType) {
      made->type = kFixedStringType;
      made->declaredLength = before.declaredLength;
      CopyPString(text, made->string, sizeof made->string);
      TruncatePString(made->string, std::min<SInt16>(before.declaredLength, made->string[0]));
      return;
    }
    MakeTextValue(made, text + 1, text[0]);
  });
}

// The handle is only read and duplicated, so it stays the caller's. A fixed string takes at most
// the first 255 bytes before the cut to its declared length; a nil handle gives an empty text.
void SetVariableRefTextHandle(VariableRef* ref, Handle text) {
  ReplaceRefValue(ref, [text](const LangValue& before, LangValue* made) {
    const SInt32 size = text ? SInt32(GetHandleSize(text)) : 0;
    if (before.type == kFixedStringType) {
      made->type = kFixedStringType;
      made->declaredLength = before.declaredLength;
      Str255 chars;
      const SInt16 n = SInt16(std::min<SInt32>(size, 255));
      MakePString(n > 0 ? *text : nullptr, chars, n);
      TruncatePString(chars, std::min<SInt16>(before.declaredLength, chars[0]));
      CopyPString(chars, made->string, sizeof made->string);
      return;
    }
    made->type = kTextType;
    made->size = 0;
    // An empty text holds no handle: one of size 0 would be taken for none
    // and never released.
    if (text != nullptr && GetHandleSize(text) > 0 && DuplicateHandleChecked(text, &made->handle))
      made->size = SInt32(GetHandleSize(made->handle));
  });
}

// Elements of integer and longint arrays are both fetched as longints, so they take the longint
// path. Anything else gets a real, which an element store then converts to the array's kind or
// refuses with the mismatch error.
void SetVariableRefNumber(VariableRef* ref, SInt32 number) {
  ReplaceRefValue(ref, [number](const LangValue& before, LangValue* made) {
    if (before.type == kLongintType) {
      made->type = kLongintType;
      made->longint = number;
    } else {
      made->type = kRealType;
      made->real = double(number);
    }
  });
}

// A whole variable becomes a real whatever it held. An array keeps its kind, so a real stored into
// a longint element is rounded.
void SetVariableRefReal(VariableRef* ref, double number) {
  ReplaceRefValue(ref, [number](const LangValue&, LangValue* made) {
    made->type = kRealType;
    made->real = number;
  });
}

void SetVariableRefTime(VariableRef* ref, SInt32 seconds) {
  ReplaceRefValue(ref, [seconds](const LangValue&, LangValue* made) {
    made->type = kTimeType;
    made->longint = seconds;
  });
}

void SetVariableRefBoolean(VariableRef* ref, UInt8 flag) {
  ReplaceRefValue(ref, [flag](const LangValue&, LangValue* made) {
    made->type = kBooleanType;
    made->boolean = flag != 0 ? 1 : 0;
  });
}

void SetVariableRefDate(VariableRef* ref, SInt16 day, SInt16 month, SInt16 year) {
  ReplaceRefValue(ref, [=](const LangValue&, LangValue* made) {
    made->type = kDateType;
    made->date = DateRecord{day, month, year};
  });
}

void GetArrayElementCurrentVariable(const LangValue* array, LangValue* out) {
  GetArrayElementValue(array, PendingElementIndex(), PendingElementIndex2(), true, out);
}

// With copy, a scalar's handles are new and belong to out; without it they are the array's and
// must not be disposed. A row asked for with j of -1 shares its storage in both cases. The result
// is cleared first, so an index out of range leaves it undefined, as does a value that is not
// indexable, which raises nothing.
void GetArrayElementValue(const LangValue* array, SInt32 i, SInt32 j, bool copy, LangValue* out) {
  *out = LangValue{};
  if (array->type == kBlobType) {
    // Blob bytes count from 0: with size 4, indexes 0 to 3 are valid. Bytes read as longints from
    // 0 to 255.
    if (i < 0 || i >= array->size || array->handle == nullptr) {
      RaiseRefError(kErrElementOutOfRange);
      return;
    }
    out->type = kLongintType;
    out->longint = UInt8((*array->handle)[i]);
    return;
  }
  if (!IsArrayType(array->type)) return;
  // Array elements run from 0 to count inclusive, because element 0 exists beside the counted
  // ones. With a count of 3, indexes 0 to 3 pass and 4 raises the error.
  if (i < 0 || i > array->array.count || array->array.storage == nullptr) {
    RaiseRefError(kErrElementOutOfRange);
    return;
  }
  Handle storage = array->array.storage;
  const SInt32 offset = ElementOffset(array, i);
  switch (array->type) {
    case kTwoDimArrayType: {
      const LangValue row = RowValue(array, i);
      if (!IsArrayType(row.type)) {
        if (copy)
          CopyValue(&row, out);
        else
          CopyValueShallow(&row, out);
      } else if (j == -1) {
        CopyValueShallow(&row, out);
      } else {
        // The row is read as an ordinary array. The -1 passed as second index stops the descent
        // there.
        GetArrayElementValue(&row, j, -1, copy, out);
      }
      break;
    }
    case kRealArrayType:
      out->type = kRealType;
      out->real = LoadArrayElement<double>(storage, offset);
      break;
    case kIntegerArrayType:
      // Integers are widened to longint, so callers meet one whole-number type for both array
      // kinds.
      out->type = kLongintType;
      out->longint = LoadArrayElement<SInt16>(storage, offset);
      break;
    case kLongintArrayType:
    case kTimeArrayType:
      out->type = array->type == kTimeArrayType ? kTimeType : kLongintType;
      out->longint = LoadArrayElement<SInt32>(storage, offset);
      break;
    case kDateArrayType:
      out->type = kDateType;
      out->date = LoadArrayElement<DateRecord>(storage, offset);
      break;
    case kTextArrayType: {
      const TextArrayElement e = LoadArrayElement<TextArrayElement>(storage, offset);
      out->type = kTextType;
      out->size = e.handle ? e.length : 0;
      if (!copy)
        out->handle = e.handle;
      else if (e.handle)
        DuplicateHandleQuiet(e.handle, &out->handle);
      else
        out->handle = AllocHandleQuiet(0);
      break;
    }
    case kPictureArrayType:
    case kBlobArrayType: {
      const Handle h = LoadArrayElement<Handle>(storage, offset);
      out->type = array->type == kPictureArrayType ? kPictureType : kBlobType;
      out->handle = copy ? CopyOrNil(h) : h;
      // Measured on the handle handed out, so a copy that failed reads as size 0.
      out->size = out->handle ? SInt32(GetHandleSize(out->handle)) : 0;
      break;
    }
    case kPointerArrayType:
      if (copy)
        SetPointerValueRecord(out, LoadArrayElement<PointerRecord>(storage, offset));
      else
        out->type = kPointerType;
      break;
    case kStringArrayType: {
      Str255 chars;
      GetStringArrayElement(array, i, chars, 255);
      if (copy) {
        MakeTextValue(out, chars + 1, chars[0]);
      } else {
        // Never a pointer into the element storage, which the next append
        // may move: the characters come as a string of the element's capacity.
        out->type = kFixedStringType;
        out->declaredLength = StringCapacity(array);
        CopyPString(chars, out->string, sizeof out->string);
      }
      break;
    }
    case kBooleanArrayType:
      out->type = kBooleanType;
      out->boolean = GetBooleanArrayElement(array, i) ? 1 : 0;
      break;
    case kInt64ArrayType:
      out->type = kInt64Type;
      out->int64 = LoadArrayElement<Int64Words>(storage, offset);
      break;
    default: break;
  }
}

void StoreArrayElementValue(LangValue* array, const LangValue* value) {
  // The indexes come from the pending access and not from arguments, so the call for a row further
  // down has to change them. They are kept in locals to be put back afterwards.
  const SInt32 i = PendingElementIndex(), j = PendingElementIndex2();
  if (array->type == kBlobType) {
    if (i < 0 || i >= array->size || array->handle == nullptr) {
      RaiseRefError(kErrElementOutOfRange);
      return;
    }
    (*array->handle)[i] = char(UInt8(ValueToLongint(value) & 0xFF));
    return;
  }
  if (!IsArrayType(array->type)) return;
  if (i < 0 || i > array->array.count || array->array.storage == nullptr) {
    RaiseRefError(kErrElementOutOfRange);
    return;
  }
  if (array->type != kTwoDimArrayType) {
    StoreScalarElement(array, i, value);
    return;
  }
  LangValue row = RowValue(array, i);
  const bool rowIsArray = IsArrayType(row.type);
  if (rowIsArray && j != -1) {
    // Into the row's element j, with the pending indexes moved down a level.
    PendingElementIndex() = j;
    // For element 5 of row 2 the pending pair goes from (2, 5) to (5, -1) for the inner call, and
    // back to (2, 5) after it, so the pending access still names what the caller set. The row's
    // head is then written back into the outer array.
    PendingElementIndex2() = -1;
    StoreArrayElementValue(&row, value);
    PendingElementIndex() = i;
    PendingElementIndex2() = j;
    PutRow(array, i, row);
    return;
  }
  if (rowIsArray && !IsArrayType(value->type) && !LenientLanguageFlag()) {
    RaiseRefError(kErrElementOfNonArray);
    return;
  }
  // A row holds arrays only: a scalar replacing it leaves a row of its type
  // and no elements.
  LangValue copy;
  // Copied before the old row is disposed: a row that was read whole shares its storage, so the
  // value may refer to the very contents about to be freed.
  CopyValue(value, &copy);
  DisposeValue(&row);
  if (!IsArrayType(copy.type)) {
    row = LangValue{};
    row.type = copy.type;
    DisposeValue(&copy);
    PutRow(array, i, row);
    return;
  }
  // The outer array takes over the copy's storage, so the copy is not disposed here.
  PutRow(array, i, copy);
}

// Makes the value an array of n elements of the wanted kind. A value that already has the right
// type and element size is resized and keeps its elements; otherwise, or with forceNew, its
// contents are released and a zeroed array replaces them. A kind without an array type, or a
// negative n, returns false and reports nothing.
bool PrepareArrayValue(LangValue* value, UInt8 kind, SInt32 n, bool quiet, SInt16 stringLength,
                       bool forceNew) {
  const UInt8 type = PreparedArrayType(value, kind, stringLength);
  if (type == 0 || n < 0) return false;
  SInt16 size = 0;
  // Rounds up to an even size that includes the length byte: lengths 20 and 21 both give 22 bytes.
  // The size of an array that keeps its own is read here because the disposal below frees the
  // storage holding it.
  if (type == kStringArrayType)
    size = KeepsStringElementSize(value, kind) ? StringElementSize(value->array.storage)
                                               : SInt16((stringLength + 2) & ~1);
  // The order of these tests matters: the element size is read only once the value is known to be
  // a string array with storage.
  const bool renew = forceNew || value->type != type || value->array.storage == nullptr ||
                     (type == kStringArrayType && StringElementSize(value->array.storage) != size);
  OSErr err = noErr;
  if (renew) {
    // The old contents go before the new storage is requested, so a failed allocation does not
    // bring them back.
    DisposeValue(value);
    value->array = ArrayHead{};
    Handle storage = AllocHandleQuiet(ArrayStorageBytes(type, size, n));
    if (storage) {
      // Zeroed storage makes every element empty, with nil handles for texts and pictures, which
      // later stores load and free. A string array keeps its element size at the start of the
      // storage, so that is written after the clearing.
      std::memset(*storage, 0, size_t(GetHandleSize(storage)));
      if (type == kStringArrayType) StoreArrayElement(storage, 0, size);
      value->type = type;
      value->array.storage = storage;
      value->array.count = n;
      return true;
    }
    err = LastFileError();
  } else {
    if (SetArrayElementCount(value, n)) {
      // A current element beyond the new end would name nothing, so it falls back to 0.
      if (value->array.current > n) value->array.current = 0;
      return true;
    }
    err = LastFileError();
  }
  if (!quiet) shell::ReportCommandError(kErrArrayMemory, err != noErr ? err : OSErr(memFullErr));
  return false;
}

// Returns the index of a matching element, or -1. Without count the search stops at the first
// match. With count it runs to the end, counts every match, and returns the last one. Array kinds
// not listed below return -1 and leave count untouched.
SInt32 FindValueInArray(const LangValue* array, const LangValue* value, SInt32 start,
                        SInt32* count) {
  LangValue key;
  switch (array->type) {
    case kRealArrayType: key.type = kRealType; break;
    case kIntegerArrayType:
    case kLongintArrayType: key.type = kLongintType; break;
    case kDateArrayType: key.type = kDateType; break;
    case kTextArrayType: key.type = kTextType; break;
    case kPointerArrayType: key.type = kPointerType; break;
    case kStringArrayType:
      key.type = kFixedStringType;
      key.declaredLength = 255;
      break;
    case kBooleanArrayType: key.type = kBooleanType; break;
    default: return -1;
  }
  if (count) *count = 0;
  // The search value is converted once to the type the elements are compared in. A value that
  // cannot be converted matches nothing, and count is then already 0.
  if (!ConvertValueToType(value, &key, false)) {
    DisposeValue(&key);
    return -1;
  }
  SInt32 found = -1;
  const PointerRecord keyRecord = PointerValueRecord(&key);
  // Element 0 is never searched: a start below 1 begins at 1. A start past the count skips the
  // loop and gives -1.
  for (SInt32 i = std::max<SInt32>(start, 1); i <= array->array.count; ++i) {
    const SInt32 offset = ElementOffset(array, i);
    bool equal = false;
    switch (array->type) {
      case kRealArrayType: {
        const double e = LoadArrayElement<double>(array->array.storage, offset);
        equal = RealsAreEqual(&e, &key.real);
        break;
      }
      case kIntegerArrayType: equal = GetIntegerArrayElement(array, i) == key.longint; break;
      case kLongintArrayType:
        equal = LoadArrayElement<SInt32>(array->array.storage, offset) == key.longint;
        break;
      case kDateArrayType: {
        const DateRecord d = LoadArrayElement<DateRecord>(array->array.storage, offset);
        equal = d.day == key.date.day && d.month == key.date.month && d.year == key.date.year;
        break;
      }
      case kTextArrayType: equal = ElementEqualsText(array, i, key); break;
      case kStringArrayType: equal = ElementEqualsText(array, i, key); break;
      case kPointerArrayType:
        equal = PointerRecordsEqual(LoadArrayElement<PointerRecord>(array->array.storage, offset),
                                    keyRecord);
        break;
      case kBooleanArrayType:
        // Both sides are reduced to true or false first, so any nonzero value counts as true.
        equal = (GetBooleanArrayElement(array, i) != 0) == (key.boolean != 0);
        break;
      default: break;
    }
    if (!equal) continue;
    found = i;
    if (!count) break;
    ++*count;
  }
  DisposeValue(&key);
  return found;
}
