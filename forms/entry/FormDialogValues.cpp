/*
 * Reads and replaces variables by name, converting between the language's typed LangValue and
 * plain numbers, dates, texts and handles. Reads take a value whose handles stay the table's, so
 * the text readers hand out copies. Sets go through Replace, which reads and disposes the old
 * value before building and storing the new one; the long and real setters try SelectElement
 * first, so that an array stays an array. The operations on a given table follow the same
 * ownership rules but skip the lookup by scope.
 */
#include "forms/entry/FormDialogValues.h"

#include <cmath>
#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "framework/system/SortOrder.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"

namespace forms {

namespace {

// The scope and the table's name of a dialog variable's name.
UInt8 SplitName(ConstStr255Param name, Str255 bare) {
  // "<>Total" has length 7 and gives "Total" with length 5, copied from the byte after the two
  // marks; "<>" alone gives an empty name.
  if (name[0] >= 2 && name[1] == '<' && name[2] == '>') {
    bare[0] = UInt8(name[0] - 2);
    std::memcpy(bare + 1, name + 3, bare[0]);
    return kInterprocessScope;
  }
  std::memcpy(bare, name, size_t(name[0]) + 1);
  return kProcessScope;
}

void Read(ConstStr255Param name, LangValue* value) {
  Str255 bare;
  const UInt8 scope = SplitName(name, bare);
  *value = LangValue{};
  GetVariableByName(scope, bare, value, 0);
}

// Stores a value built in place of the one read: the table still refers to
// the disposed contents until the store overwrites them, so a store that
// fails must leave the variable undefined rather than pointing at them.
void Write(ConstStr255Param name, LangValue* value) {
  Str255 bare;
  const UInt8 scope = SplitName(name, bare);
  // The flag is shared with other stores, so its earlier value is put back rather than cleared.
  UInt8& released = VariableAccess().oldContentsReleased;
  const UInt8 saved = released;
  released = 1;
  SetVariableByName(scope, bare, value, 0);
  released = saved;
}

// Replaces the variable by a value of another type: the old one is
// disposed (its handles are the table's, which the store overwrites).
template <typename Build>
void Replace(ConstStr255Param name, Build build) {
  // The build step receives the value just disposed, not a fresh one, so it must set the type and
  // each field that type uses.
  LangValue value;
  Read(name, &value);
  DisposeValue(&value);
  build(&value);
  Write(name, &value);
}

// Changes only the selected element of an array variable; false for any
// other type.
bool SelectElement(ConstStr255Param name, SInt32 element) {
  LangValue value;
  Read(name, &value);
  if (!IsArrayType(value.type)) return false;
  // Only the low 16 bits are kept: 70000 selects 4464. Nothing is disposed, because the array's
  // own handles go back into the table.
  value.array.current = SInt16(element);
  Write(name, &value);
  return true;
}

// The characters GetDialogVariableText and GetDialogVariableTextHandle read
// from a value other than a text, cut as the type cuts them.
void ElementText(const LangValue& value, Str255 out) {
  out[0] = 0;
  switch (value.type) {
    case kTextArrayType: GetTextArrayElement(&value, value.array.current, out, 255); break;
    case kStringArrayType: {
      // An element size of 21 leaves room for 20 characters, 300 is held to 255, and 1 or less
      // gives 0.
      const SInt32 size = ArrayElementSize(&value);
      // The element size counts the length byte.
      const SInt16 room = SInt16(size > 1 ? (size - 1 > 255 ? 255 : size - 1) : 0);
      GetStringArrayElement(&value, value.array.current, out, room);
      break;
    }
    case kFixedStringType: std::memcpy(out, value.string, size_t(value.string[0]) + 1); break;
    default: break;
  }
}

}  // namespace

// ---- names handed in from outside

const char* CToPStringCopy(const char* source, size_t sourceSize, StringPtr target) {
  target[0] = 0;
  if (source == nullptr) return nullptr;
  // One byte beyond the longest name is examined so that the terminator of a 255-character name is
  // still found and stepped over. With no terminator in 300 bytes, n stops at 256, 255 characters
  // are kept and the answer is source + 256.
  const size_t limit = sourceSize < kDialogNameLimit + 1 ? sourceSize : kDialogNameLimit + 1;
  size_t n = 0;
  while (n < limit && source[n] != '\0') ++n;
  const size_t kept = n > kDialogNameLimit ? kDialogNameLimit : n;
  target[0] = UInt8(kept);
  std::memcpy(target + 1, source, kept);
  return n < limit ? source + n + 1 : source + n;
}

void PToCStringCopy(ConstStr255Param source, char* target, size_t targetSize) {
  if (target == nullptr || targetSize == 0) return;
  // A null source writes an empty string. The early return on a zero size keeps targetSize - 1
  // from wrapping around.
  size_t n = source != nullptr ? source[0] : 0;
  if (n > targetSize - 1) n = targetSize - 1;
  if (n > 0) std::memcpy(target, source + 1, n);
  target[n] = '\0';
}

bool PStringEqualsCString(ConstStr255Param name, const char* text) {
  Str255 other;
  // A null text becomes the empty name. The size passed is the limit and not the text's real
  // extent, so the text must be terminated or have 256 readable bytes.
  CToPStringCopy(text, kDialogNameLimit + 1, other);
  return CompareVariableNames(name, other) == kCompareEqual;
}

bool NameEqualsCString(ConstStr255Param name, const char* text) {
  return PStringEqualsCString(name, text);
}

// ---- values by name

SInt32 GetDialogVariableLong(ConstStr255Param name) {
  LangValue value;
  Read(name, &value);
  if (value.type == kLongintType) return value.longint;
  if (value.type == kRealType) {
    // Written as a negation so that NaN also answers 0. The bound keeps the conversion to 32 bits
    // defined; 2.9 gives 2 and -2.9 gives -2.
    if (!(std::fabs(value.real) < 2147483648.0)) return 0;
    return SInt32(std::trunc(value.real));
  }
  if (IsArrayType(value.type)) return value.array.current;
  return 0;
}

void SetDialogVariableLong(ConstStr255Param name, SInt32 number) {
  if (SelectElement(name, number)) return;
  Replace(name, [&](LangValue* v) {
    v->type = kLongintType;
    v->longint = number;
  });
}

double GetDialogVariableReal(ConstStr255Param name) {
  LangValue value;
  Read(name, &value);
  if (value.type == kLongintType) return double(value.longint);
  if (value.type == kRealType) return value.real;
  return 0.0;
}

void SetDialogVariableReal(ConstStr255Param name, double number) {
  // The element number is clamped while still a double, since converting an out-of-range double is
  // undefined: 40000.7 selects 32767, and NaN or an infinity selects 0. A variable that is not an
  // array gets the number unchanged.
  const double whole = std::isfinite(number) ? std::trunc(number) : 0.0;
  const SInt32 element = whole > 32767.0 ? 32767 : whole < -32768.0 ? -32768 : SInt32(whole);
  if (SelectElement(name, element)) return;
  Replace(name, [&](LangValue* v) {
    v->type = kRealType;
    v->real = number;
  });
}

void GetDialogVariableDate(ConstStr255Param name, SInt16* day, SInt16* month, SInt16* year) {
  LangValue value;
  Read(name, &value);
  const DateRecord date = value.type == kDateType ? value.date : DateRecord{};
  if (day != nullptr) *day = date.day;
  if (month != nullptr) *month = date.month;
  if (year != nullptr) *year = date.year;
}

void SetDialogVariableDate(ConstStr255Param name, SInt16 day, SInt16 month, SInt16 year) {
  Replace(name, [&](LangValue* v) {
    v->type = kDateType;
    v->date = DateRecord{day, month, year};
  });
}

SInt32 GetDialogVariableTime(ConstStr255Param name) {
  LangValue value;
  Read(name, &value);
  // A time shares the longint field with plain longints, so the type decides; a longint variable
  // reads as 0 here.
  return value.type == kTimeType ? value.longint : 0;
}

void SetDialogVariableTime(ConstStr255Param name, SInt32 seconds) {
  Replace(name, [&](LangValue* v) {
    v->type = kTimeType;
    v->longint = seconds;
  });
}

void GetDialogVariableText(ConstStr255Param name, Str255 out) {
  out[0] = 0;
  LangValue value;
  Read(name, &value);
  if (value.type != kTextType) {
    ElementText(value, out);
    return;
  }
  if (value.handle == nullptr || *value.handle == nullptr) return;
  // The smaller of the recorded size and the handle's real size bounds the copy, so a stale size
  // cannot read past the block. A size of 300 in a 280-byte handle gives 280, then 255.
  Size n = value.size < GetHandleSize(value.handle) ? value.size : GetHandleSize(value.handle);
  if (n < 0) n = 0;
  if (n > 255) n = 255;
  out[0] = UInt8(n);
  std::memcpy(out + 1, *value.handle, size_t(n));
}

void SetDialogVariableText(ConstStr255Param name, ConstStr255Param text) {
  // The old value is already disposed when the text is copied, so the text must not point into it.
  // If the allocation fails, the variable ends up as an empty text, not with its former value.
  Replace(name, [&](LangValue* v) {
    v->type = kTextType;
    v->size = text[0];
    v->handle = text[0] > 0 ? AllocHandleQuiet(text[0]) : nullptr;
    if (v->handle == nullptr)
      v->size = 0;
    else
      std::memcpy(*v->handle, text + 1, text[0]);
  });
}

Handle GetDialogVariableTextHandle(ConstStr255Param name) {
  LangValue value;
  Read(name, &value);
  if (value.type == kTextType) {
    if (value.handle == nullptr || *value.handle == nullptr) return nullptr;
    Size n = value.size < GetHandleSize(value.handle) ? value.size : GetHandleSize(value.handle);
    if (n <= 0) return nullptr;
    // The source handle is dereferenced only after the allocation, which may move blocks. The
    // caller owns the copy; no handle can mean an empty text or a failed allocation.
    Handle copy = AllocHandleQuiet(n);
    if (copy != nullptr) std::memcpy(*copy, *value.handle, size_t(n));
    return copy;
  }
  Str255 text;
  ElementText(value, text);
  if (text[0] == 0) return nullptr;
  Handle copy = AllocHandleQuiet(text[0]);
  if (copy != nullptr) std::memcpy(*copy, text + 1, text[0]);
  return copy;
}

void SetDialogVariableTextHandle(ConstStr255Param name, Handle text) {
  // The handle must not be the one the variable already holds, because Replace disposes that one
  // before storing this.
  Replace(name, [&](LangValue* v) {
    v->type = kTextType;
    v->handle = text;
    v->size = text != nullptr ? SInt32(GetHandleSize(text)) : 0;
  });
}

void SetDialogVariablePicture(ConstStr255Param name, Handle picture) {
  Replace(name, [&](LangValue* v) {
    v->type = kPictureType;
    v->handle = picture;
    v->size = picture != nullptr ? SInt32(GetHandleSize(picture)) : 0;
  });
}

SInt32 GetArraySize(const LangValue* value) {
  if (value == nullptr) return -1;
  const UInt8 t = value->type;
  // An array with no elements answers its count of 0, which keeps it apart from the -1 of other
  // types.
  if ((t >= kTwoDimArrayType && t <= kBooleanArrayType) || t == kInt64ArrayType || t == 29 ||
      t == kBlobArrayType)
    return value->array.count;
  return -1;
}

// ---- the dialog's own table

void GetDialogTableValue(VQ7Variables* table, ConstStr255Param name, LangValue* value) {
  *value = LangValue{};
  if (table != nullptr) (void)table->GetValue(name, value, nullptr, nullptr, nullptr);
}

bool SetDialogTableValue(VQ7Variables* table, ConstStr255Param name, LangValue* value,
                         bool disposeOld) {
  if (table == nullptr) return false;
  UInt8& released = VariableAccess().oldContentsReleased;
  const UInt8 saved = released;
  if (disposeOld) {
    // When the old value is disposed, the new one must not share handles with it. The flag is
    // raised only if an entry was found and disposed; otherwise the store runs with the flag as it
    // stood.
    LangValue old;
    if (table->GetValue(name, &old, nullptr, nullptr, nullptr)) {
      DisposeValue(&old);
      released = 1;
    }
  }
  const bool stored = table->SetValue(name, value, nullptr, nullptr);
  released = saved;
  return stored;
}

bool SetDialogTableVariableFlag(VQ7Variables* table, ConstStr255Param name, bool on) {
  if (table == nullptr) return false;
  Handle entry = table->GetEntry(name);
  if (entry == nullptr) return false;
  // The stored bit is inverted: turning the variable on writes 0. A second call with the same
  // state finds the bit equal and answers false, as do a missing entry and a failed store.
  const UInt8 off = on ? 0 : 1;
  UInt8 mark = 0;
  (void)table->GetValue(name, nullptr, nullptr, &mark, nullptr);
  if (mark == off) return false;
  if (!table->StoreEntry(entry, nullptr, false, &off, nullptr)) return false;
  // The header is reached through the handle after the store, so a block moved by StoreEntry is
  // still addressed correctly.
  reinterpret_cast<VariableEntryHeader*>(*entry)->flags |= kVariableMarkChanged;
  return true;
}

bool GetDialogTableVariableFlag(VQ7Variables* table, ConstStr255Param name) {
  if (table == nullptr) return false;
  UInt8 mark = 0;
  return table->GetValue(name, nullptr, nullptr, &mark, nullptr) && mark == 0;
}

}  // namespace forms
