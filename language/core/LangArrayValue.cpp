/*
 * Gives a language array the framework's typed element access. A setter tags a temporary LangValue
 * with its kind and hands it to Store, which adapts it to the element kind, stores it and releases
 * it; a getter takes a copy from Element, converts it and disposes the copy. Both paths settle the
 * index in ElementIndex, so an index that stands for no element changes nothing and reads as
 * empty. The view's own state is one borrowed pointer, while Store also sets the shared pending
 * element indexes for a moment and puts them back.
 */
#include "language/core/LangArrayValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/core/VString.h"
#include "framework/system/Int64Words.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"

namespace {

bool IsNumericType(UInt8 type) {
  return type == kRealType || type == kIntegerType || type == kLongintType || type == kTimeType ||
         type == kInt64Type || type == kBooleanType;
}

// Kinds without a number give 0, which is how GetReal answers 0 and GetBoolean false for a text or
// date element.
double NumberOf(const LangValue& v) {
  switch (v.type) {
    case kRealType: return v.real;
    case kIntegerType: return v.integer;
    case kLongintType:
    case kTimeType: return v.longint;
    case kInt64Type: return double(Int64Value(v.int64));
    case kBooleanType: return v.boolean != 0 ? 1 : 0;
    default: return 0;
  }
}

// Integral kinds keep every bit; a real is rounded to the nearest, held
// within the 64-bit range.
SInt64 IntegralOf(const LangValue& v) {
  switch (v.type) {
    // Taken straight from the 64 bits, because the detour through NumberOf's double would lose
    // digits past 53 bits.
    case kInt64Type: return Int64Value(v.int64);
    case kRealType:
      // NaN and the infinities have no nearest integer, so they read as 0 before llround sees
      // them.
      if (!std::isfinite(v.real)) return 0;
      // The limits sit just inside the 64-bit range (2^63 is about 9.22e18), so llround always has
      // a representable result. Halves go away from zero: -2.5 gives -3.
      return std::llround(std::clamp(v.real, -9.2e18, 9.2e18));
    default: return SInt64(NumberOf(v));
  }
}

// The bytes of a text element, Mac Roman.
std::vector<UInt8> TextBytesOf(const LangValue& v) {
  if (v.type == kTextType) {
    if (v.handle == nullptr || v.size <= 0) return {};
    // The smaller of the recorded size and the handle's real size, so a size that is too large
    // does not read past the block.
    const SInt32 n = std::min<SInt32>(v.size, SInt32(GetHandleSize(v.handle)));
    return std::vector<UInt8>(reinterpret_cast<const UInt8*>(*v.handle),
                              reinterpret_cast<const UInt8*>(*v.handle) + n);
  }
  // Pascal strings: byte 0 is the length and the characters start at byte 1.
  if (v.type == kFixedStringType || v.type == kAlphaType)
    return std::vector<UInt8>(v.string + 1, v.string + 1 + v.string[0]);
  return {};
}

// Whether a scalar of `type` goes into an element of an array of
// `arrayType` as it is (the element store converts the numbers).
bool ElementTakes(UInt8 arrayType, UInt8 type) {
  // Integer is missing from the wider kinds because Store has already turned it into a longint by
  // the time it asks. Numbers for a boolean array have likewise become booleans.
  switch (arrayType) {
    case kRealArrayType:
    case kLongintArrayType:
    case kTimeArrayType:
    case kInt64ArrayType:
      return type == kRealType || type == kLongintType || type == kTimeType || type == kInt64Type;
    case kIntegerArrayType:
      return type == kRealType || type == kIntegerType || type == kLongintType ||
             type == kInt64Type;
    case kDateArrayType: return type == kDateType;
    case kBooleanArrayType: return type == kBooleanType;
    case kTextArrayType:
    case kStringArrayType: return type == kTextType || type == kFixedStringType;
    default: return false;
  }
}

}  // namespace

// Only the pointer is kept, so type, count and current element are read afresh from the language
// value at each call.
LangArrayValue::LangArrayValue(LangValue* array) : VArrayValue(0), array_(array) {}

LangArrayValue::~LangArrayValue() = default;

VValue* LangArrayValue::Clone() const { return new LangArrayValue(array_); }

// Several array types share a kind: 8-byte integers answer as reals, string arrays as text arrays,
// BLOBs as pictures. The kind alone therefore does not identify the array type.
VValueKind LangArrayValue::GetValueKind() const {
  switch (array_->type) {
    case kBooleanArrayType: return kValueKindArrayBoolean;
    case kIntegerArrayType: return kValueKindArrayWord;
    case kLongintArrayType: return kValueKindArrayLong;
    case kRealArrayType:
    case kInt64ArrayType: return kValueKindArrayReal;
    case kTimeArrayType: return kValueKindArrayHour;
    case kDateArrayType: return kValueKindArrayDate;
    case kTextArrayType:
    case kStringArrayType: return kValueKindArrayString;
    case kPictureArrayType:
    case kBlobArrayType: return kValueKindArrayPicture;
    default: return kValueKindEmpty;
  }
}

SInt32 LangArrayValue::CompareTo(const VValue&, bool, SInt32) const {
  return kCompareNotComparable;
}

SInt32 LangArrayValue::GetCount() const {
  return IsArrayType(array_->type) ? array_->array.count : 0;
}

void LangArrayValue::SetCount(SInt32 count, bool) {
  if (!IsArrayType(array_->type)) return;
  if (!SetArrayElementCount(array_, std::max<SInt32>(count, 0))) return;
  // A current element cut off by shrinking becomes 0, "none": with current 2, SetCount(1) clears
  // it. A failed resize returns earlier and leaves it alone.
  if (array_->array.current > array_->array.count) array_->array.current = 0;
}

SInt32 LangArrayValue::ElementIndex(SInt32 index) const {
  // The elements of a two-dimensional array are rows, not scalars, so no index is accepted for
  // one.
  if (!IsArrayType(array_->type) || array_->type == kTwoDimArrayType) return 0;
  const SInt32 i = index == -1 ? array_->array.current : index;
  // Checked after -1 is replaced, so a current element of 0 also ends up as no element.
  return i >= 1 && i <= array_->array.count ? i : 0;
}

LangValue LangArrayValue::Element(SInt32 index) const {
  LangValue out;
  if (const SInt32 i = ElementIndex(index)) GetArrayElementValue(array_, i, -1, true, &out);
  return out;
}

void LangArrayValue::Store(SInt32 index, LangValue* value) {
  const SInt32 i = ElementIndex(index);
  const UInt8 arrayType = array_->type;
  if (i != 0) {
    LangValue& v = *value;
    // Bring the value to a kind the element takes.
    if (v.type == kIntegerType && arrayType != kIntegerArrayType) {
      v.longint = v.integer;
      v.type = kLongintType;
    }
    if (arrayType == kBooleanArrayType && IsNumericType(v.type)) {
      // The number is read before the type changes, since NumberOf goes by the type. Any nonzero
      // value becomes 1, so 5 is stored as true.
      v.boolean = NumberOf(v) != 0 ? 1 : 0;
      v.type = kBooleanType;
    }
    if (ElementTakes(arrayType, v.type)) {
      SInt32& pending = PendingElementIndex();
      SInt32& pending2 = PendingElementIndex2();
      // Copies of the values, not references. The element store finds its target through these
      // shared indexes, and an assignment already under way must get its own back afterwards.
      const SInt32 saved = pending, saved2 = pending2;
      pending = i;
      pending2 = -1;
      StoreArrayElementValue(array_, &v);
      pending = saved;
      pending2 = saved2;
    }
  }
  // Reached on every path, refused values included, so a setter must not dispose its value after
  // calling Store.
  DisposeValue(value);
}

bool LangArrayValue::GetBoolean(SInt32 index) const {
  LangValue e = Element(index);
  // Compared without rounding, so a real of 0.4 counts as true although GetLong gives 0 for it.
  const bool flag = NumberOf(e) != 0;
  DisposeValue(&e);
  return flag;
}

SInt16 LangArrayValue::GetWord(SInt32 index) const {
  // Keeps the low 16 bits through unsigned types: 70000 reads as 4464.
  return SInt16(UInt16(UInt64(GetLong8(index)) & 0xFFFF));
}

SInt32 LangArrayValue::GetLong(SInt32 index) const {
  return SInt32(UInt32(UInt64(GetLong8(index)) & 0xFFFFFFFF));
}

SInt64 LangArrayValue::GetLong8(SInt32 index) const {
  LangValue e = Element(index);
  const SInt64 n = IntegralOf(e);
  DisposeValue(&e);
  return n;
}

SInt32 LangArrayValue::GetHour(SInt32 index) const { return GetLong(index); }

double LangArrayValue::GetReal(SInt32 index) const {
  LangValue e = Element(index);
  const double n = NumberOf(e);
  DisposeValue(&e);
  return n;
}

void LangArrayValue::GetString(VString& out, SInt32 index) const {
  LangValue e = Element(index);
  const std::vector<UInt8> bytes = TextBytesOf(e);
  // The bytes are already a separate copy, so the element can go before the conversion.
  DisposeValue(&e);
  out.FromBlock(bytes.data(), 0, SInt32(bytes.size()), kCharSetMacRoman, nullptr);
}

void LangArrayValue::GetDate(DateRecord& date, SInt32 index) const {
  LangValue e = Element(index);
  date = e.type == kDateType ? e.date : DateRecord{};
  DisposeValue(&e);
}

void LangArrayValue::FromBoolean(bool value, SInt32 index) {
  LangValue v;
  v.type = kBooleanType;
  v.boolean = value ? 1 : 0;
  Store(index, &v);
}

void LangArrayValue::FromWord(SInt16 value, SInt32 index) {
  LangValue v;
  v.type = kIntegerType;
  v.integer = value;
  Store(index, &v);
}

void LangArrayValue::FromLong(SInt32 value, SInt32 index) {
  LangValue v;
  v.type = kLongintType;
  v.longint = value;
  Store(index, &v);
}

void LangArrayValue::FromLong8(SInt64 value, SInt32 index) {
  LangValue v;
  v.type = kInt64Type;
  v.int64 = Int64FromValue(value);
  Store(index, &v);
}

void LangArrayValue::FromHour(SInt32 seconds, SInt32 index) {
  LangValue v;
  v.type = kTimeType;
  v.longint = seconds;
  Store(index, &v);
}

void LangArrayValue::FromReal(double value, SInt32 index) {
  LangValue v;
  v.type = kRealType;
  v.real = value;
  Store(index, &v);
}

void LangArrayValue::FromDate(const DateRecord& date, SInt32 index) {
  LangValue v;
  v.type = kDateType;
  v.date = date;
  Store(index, &v);
}

void LangArrayValue::FromString(const VString& text, SInt32 index) {
  // Mac Roman takes a byte a character; the room past the length is what
  // the conversion keeps free for a line end.
  std::vector<UInt8> bytes(size_t(std::max<SInt32>(text.GetLength(), 0)) + 2);
  const SInt32 n = text.ToBlock(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman);
  LangValue v;
  // The clamp keeps a negative or oversized answer from ToBlock within the buffer. When the text
  // value cannot be made, the element keeps its old content.
  if (!MakeTextValue(&v, bytes.data(), std::clamp<SInt32>(n, 0, SInt32(bytes.size())))) {
    DisposeValue(&v);
    return;
  }
  Store(index, &v);
}

SInt32 LangArrayValue::Find(const VValue&, SInt32, bool, SInt32) { return -1; }

SInt32 LangArrayValue::GetElementKind() const {
  const VValueKind kind = GetValueKind();
  // Relies on each array kind lying 99 above the kind of its elements; a longint array answers
  // kValueKindLong.
  return kind == kValueKindEmpty ? kValueKindEmpty : kind - 99;
}

SInt32 LangArrayValue::CompareElements(const void*, const void*) const { return 0; }

SInt32 LangArrayValue::WriteElements(VStream*) const { return 0; }

SInt32 LangArrayValue::ReadElements(VStream*) { return 0; }
