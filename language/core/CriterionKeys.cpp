/*
 * Turns a language value, or the value of a variable, into a typed key for a field. The requested
 * field type decides which member of the key is filled and which kinds of value are accepted;
 * other combinations return a type mismatch. The variable form reads the value, converts it the
 * same way and then releases what the read produced.
 */
#include "language/core/CriterionKeys.h"

#include <algorithm>
#include <cmath>

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/FieldDescriptor.h"
#include "framework/system/Int64Words.h"
#include "language/core/CommandParams.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"

namespace language {
namespace {

// An integral value's number exactly (an 8-byte integer keeps its 64 bits),
// a real rounded to the nearest; false for any other kind.
bool IntegralOfValue(const LangValue& value, SInt64* number) {
  // Handled apart from the other kinds because a double holds whole numbers exactly only up to
  // 2^53.
  if (value.type == kInt64Type) {
    *number = Int64Value(value.int64);
    return true;
  }
  double n = 0;
  // Infinities and NaN are refused. The clamp keeps the rounding within 64 bits, and halves round
  // away from zero, so 2.5 gives 3 and -2.5 gives -3.
  if (!NumberOfValue(value, &n) || !std::isfinite(n)) return false;
  *number = std::llround(std::clamp(n, -9.2e18, 9.2e18));
  return true;
}

bool IsTextValue(UInt8 type) {
  return type == kTextType || type == kAlphaType || type == kFixedStringType;
}

}  // namespace

// Leaves the output untouched when it returns false. A boolean or a text does not count as a
// number here.
bool NumberOfValue(const LangValue& value, double* number) {
  switch (value.type) {
    case kRealType: *number = value.real; return true;
    case kIntegerType: *number = value.integer; return true;
    case kLongintType:
    case kTimeType: *number = value.longint; return true;
    case kInt64Type: *number = double(Int64Value(value.int64)); return true;
    default: return false;
  }
}

OSErr CriterionFromValue(const LangValue& value, UInt8 type, FieldKey* key) {
  *key = FieldKey{};
  // Set after the key is cleared, so even a failed conversion leaves the requested type in it.
  key->type = type;
  switch (type) {
    case kFieldAlpha:
    case kFieldText:
      if (!IsTextValue(value.type)) return kErrFieldTypeMismatch;
      ValueToAlpha(&value, key->text);
      return noErr;
    case kFieldReal:
      return NumberOfValue(value, &key->real) ? OSErr(noErr) : OSErr(kErrFieldTypeMismatch);
    case kFieldInteger:
    case kFieldLongint:
    case kFieldTime:
    case kFieldInteger64:
      return IntegralOfValue(value, &key->number) ? OSErr(noErr) : OSErr(kErrFieldTypeMismatch);
    case kFieldDate:
      if (value.type != kDateType) return kErrFieldTypeMismatch;
      // The year sits above the month and the month above the day, so for ordinary dates comparing
      // the numbers compares the dates. March 15 gives 3 * 65536 + 15 = 196623 in the low 32 bits.
      // The unsigned casts keep a negative part from spreading into the bits above it.
      key->number = SInt64(value.date.year) << 32 | SInt64(UInt16(value.date.month)) << 16 |
                    UInt16(value.date.day);
      return noErr;
    case kFieldBoolean: {
      // The number is not rounded here, so 0.4 counts as true.
      double n = 0;
      if (value.type == kBooleanType)
        key->number = value.boolean != 0;
      else if (NumberOfValue(value, &n))
        key->number = n != 0;
      else
        return kErrFieldTypeMismatch;
      return noErr;
    }
    default: return kErrFieldTypeMismatch;
  }
}

OSErr CriterionFromVariable(const UInt8* variable, UInt8 type, FieldKey* key) {
  VariableRef ref = VariableRefFromBytes(variable);
  LangValue value;
  GetVariableRefValue(&ref, &value);
  // The error is kept in a local because the value must be converted before it is reset, and reset
  // on failure too.
  const OSErr err = CriterionFromValue(value, type, key);
  // An element read is a copy of ours; a whole variable is the table's.
  ResetValueForRef(&ref, &value);
  return err;
}

}  // namespace language
