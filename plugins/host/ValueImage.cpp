/*
 * Fixes at compile time that a language value and a host value image have the same layout, then
 * converts values where the two sides differ. The in-place pair changes only the form of a real
 * and is meant to bracket a service's use of the value. The other pair moves a value to or from
 * the framework's variable record, choosing the members by type. Handles are copied as pointers,
 * so both sides name the same storage afterwards and the caller must settle who disposes it.
 */
#include "plugins/host/ValueImage.h"

#include <cstddef>
#include <cstring>

#include "framework/system/Int64Words.h"
#include "platform/Extended80.h"

namespace plugins {

// The image is the language's value: a plug-in reads and writes the very
// bytes the interpreter holds.
static_assert(sizeof(LangValue) == sizeof(HostValueImage));
// Equal sizes alone would let two members swap places unnoticed, so the offsets are compared one
// by one.
static_assert(offsetof(LangValue, type) == offsetof(HostValueImage, type));
static_assert(offsetof(LangValue, flag) == offsetof(HostValueImage, flag));
static_assert(offsetof(LangValue, string) == offsetof(HostValueImage, string));
static_assert(offsetof(LangValue, declaredLength) == offsetof(HostValueImage, declaredLength));
static_assert(offsetof(LangValue, real) == offsetof(HostValueImage, real));
static_assert(offsetof(LangValue, integer) == offsetof(HostValueImage, integer));
static_assert(offsetof(LangValue, longint) == offsetof(HostValueImage, longint));
static_assert(offsetof(LangValue, boolean) == offsetof(HostValueImage, boolean));
static_assert(offsetof(LangValue, date) == offsetof(HostValueImage, date));
static_assert(offsetof(LangValue, int64) == offsetof(HostValueImage, int64));
static_assert(offsetof(LangValue, size) == offsetof(HostValueImage, size));
static_assert(offsetof(LangValue, handle) == offsetof(HostValueImage, handle));
static_assert(offsetof(LangValue, array) == offsetof(HostValueImage, array));
static_assert(offsetof(LangValue, array.storage) == offsetof(HostValueImage, array.storage));
static_assert(offsetof(LangValue, array.current) == offsetof(HostValueImage, array.current));
static_assert(offsetof(LangValue, pending) == offsetof(HostValueImage, pending));
// The extended form of an outside caller's real takes the real's 8 bytes
// and the integer's 2, which a real value does not use.
static_assert(offsetof(LangValue, real) + sizeof(extended80) <= offsetof(LangValue, longint));

// Must run once per crossing: a second run would read the double's bytes as an extended number.
void ImageRealToDouble(LangValue* value) {
  if (value == nullptr || value->type != kRealType) return;
  extended80 x;
  // The two forms overlap in the same bytes, so the extended one is taken out before the double is
  // written.
  std::memcpy(&x, &value->real, sizeof x);
  const double d = x80tod(&x);
  // Clears all 10 bytes, as the double covers only 8 and would leave two old ones behind.
  std::memset(&value->real, 0, sizeof x);
  value->real = d;
}

void ImageRealToExtended(LangValue* value) {
  if (value == nullptr || value->type != kRealType) return;
  extended80 x;
  // Converts into a local because the 10-byte result would overwrite its own 8-byte source.
  dtox80(&value->real, &x);
  std::memcpy(&value->real, &x, sizeof x);
}

void HostVariableToValue(const HostVariable& v, LangValue* value) {
  *value = LangValue{};
  value->type = UInt8(v.type);
  switch (v.type) {
    case kHostTypeAlpha:
    case kHostTypeFixedString:
      // The first byte is the length, so "abc" copies 4 bytes.
      std::memcpy(value->string, v.string, size_t(v.string[0]) + 1);
      // The record carries no declared length; 255 is the most a length byte can state.
      if (v.type == kHostTypeFixedString) value->declaredLength = 255;
      break;
    case kHostTypeReal: value->real = v.real; break;
    case kHostTypeDate: value->date = DateRecord{v.day, v.month, v.year}; break;
    case kHostTypeBoolean: value->boolean = v.boolean != 0 ? 1 : 0; break;
    // Keeps the low 16 bits: 70000 would arrive as 4464.
    case kHostTypeInteger: value->integer = SInt16(v.number); break;
    case kHostTypeLongint:
    case kHostTypeTime: value->longint = v.number; break;
    case kHostTypeText:
    case kHostTypeHostPicture:
    case kHostTypeBlob:
    case kHostTypePointer:
      value->handle = v.handle;
      // A null handle gets size 0, whatever length the record states.
      value->size = v.handle != nullptr ? v.length : 0;
      break;
    default:
      if (IsArrayType(UInt8(v.type)) && v.type != kTwoDimArrayType) {
        value->array.storage = v.handle;
        value->array.count = v.count;
        value->array.current = SInt16(v.current);
      } else {
        value->type = kUndefinedType;
      }
      break;
  }
}

void ValueToHostVariable(const LangValue& value, HostVariable* v) {
  *v = HostVariable{};
  v->type = value.type;
  switch (value.type) {
    case kAlphaType:
    case kFixedStringType: std::memcpy(v->string, value.string, size_t(value.string[0]) + 1); break;
    case kRealType: v->real = value.real; break;
    case kInt64Type:
      // The framework has no 8-byte integer: it reads the number as a real.
      v->type = kHostTypeReal;
      // A double is exact for whole numbers up to 2^53; 9007199254740993 becomes 9007199254740992.
      v->real = double(Int64Value(value.int64));
      break;
    case kDateType:
      v->day = value.date.day;
      v->month = value.date.month;
      v->year = value.date.year;
      break;
    case kBooleanType: v->boolean = value.boolean; break;
    case kIntegerType: v->number = value.integer; break;
    case kLongintType:
    case kTimeType: v->number = value.longint; break;
    case kTextType:
    case kPictureType:
    case kBlobType:
    case kPointerType:
      v->handle = value.handle;
      v->length = value.handle != nullptr ? value.size : 0;
      break;
    default:
      if (IsArrayType(value.type) && value.type != kTwoDimArrayType) {
        v->handle = value.array.storage;
        v->count = value.array.count;
        v->current = value.array.current;
      } else {
        // The type was copied before the switch, so it has to be replaced here for a value the
        // record cannot carry.
        v->type = kHostTypeUndefined;
      }
      break;
  }
}

}  // namespace plugins
