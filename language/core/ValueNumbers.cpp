/*
 * Moves 32-bit integers in and out of values by switching on the value's type; whatever type a
 * store leaves behind is one that ValueToLongint can read back.
 */
#include "language/core/ValueNumbers.h"

#include "framework/system/RealFunctions.h"

SInt32 ValueToLongint(const LangValue* value) {
  switch (value->type) {
    case kLongintType: return value->longint;
    case kRealType: return RoundToLong(&value->real);
    case kInt64Type: return Int64ToLongint(&value->int64);
    default: return 0;
  }
}

void StoreLongintInValue(SInt32 number, LangValue* value) {
  if (value->type == kLongintType) {
    value->longint = number;
  } else if (value->type == kInt64Type) {
    LongintToInt64(&value->int64, number);
  } else {
    value->type = kRealType;
    value->real = number;
  }
}
