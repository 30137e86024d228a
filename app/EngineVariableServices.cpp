#include "app/EngineVariableServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/data/base/EngineErrors.h"
#include "engine/index/aggregate/DistinctValues.h"
#include "engine/index/aggregate/ReportAccumulators.h"
#include "engine/index/query/ACVCritArray.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/structure/FieldDescriptor.h"
#include "framework/system/Int64Words.h"
#include "language/core/ArrayStorage.h"
#include "language/core/CommandParams.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"

namespace app {
namespace {

static_assert(language::kVariableRefBytes == kVariableReferenceSize,
              "the engine keeps the language's variable references whole");

// A numeric value's number; false for any other kind.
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

// An integral value's number exactly (an 8-byte integer keeps its 64 bits),
// a real rounded to the nearest; false for any other kind.
bool IntegralOfValue(const LangValue& value, SInt64* number) {
  if (value.type == kInt64Type) {
    *number = Int64Value(value.int64);
    return true;
  }
  double n = 0;
  if (!NumberOfValue(value, &n) || !std::isfinite(n)) return false;
  *number = std::llround(std::clamp(n, -9.2e18, 9.2e18));
  return true;
}

bool IsTextValue(UInt8 type) {
  return type == kTextType || type == kAlphaType || type == kFixedStringType;
}

double KeyAsReal(const FieldKey& key) {
  return key.type == kFieldReal ? key.real : double(key.number);
}

// The array kind that receives a field type's values, given the kind the
// value is (or is declared as) now.
UInt8 ArrayKindFor(UInt8 fieldType, UInt8 current) {
  switch (fieldType) {
    case kFieldAlpha:
    case kFieldText: return current == kStringArrayType ? kStringArrayType : kTextArrayType;
    case kFieldReal:
    case kFieldInteger64:
      return current == kIntegerArrayType || current == kLongintArrayType ? current
                                                                          : UInt8(kRealArrayType);
    case kFieldInteger:
      return current == kRealArrayType || current == kLongintArrayType ? current
                                                                       : UInt8(kIntegerArrayType);
    case kFieldLongint:
    case kFieldTime:
      return current == kRealArrayType || current == kIntegerArrayType ? current
                                                                       : UInt8(kLongintArrayType);
    case kFieldDate: return kDateArrayType;
    case kFieldBoolean: return kBooleanArrayType;
    default: return kUndefinedType;
  }
}

bool AppendKey(LangValue* array, const FieldKey& key) {
  switch (array->type) {
    case kTextArrayType:
    case kStringArrayType: return AppendArrayElement(array, key.text);
    case kRealArrayType: return AppendRealArrayElement(array, KeyAsReal(key));
    case kIntegerArrayType:
      return AppendIntegerArrayElement(array, SInt16(std::llround(KeyAsReal(key))));
    case kLongintArrayType: return AppendArrayNumber(array, SInt32(std::llround(KeyAsReal(key))));
    case kDateArrayType: {
      DateRecord date;
      date.year = SInt16(key.number >> 32);
      date.month = SInt16((key.number >> 16) & 0xFFFF);
      date.day = SInt16(key.number & 0xFFFF);
      return AppendDateArrayElement(array, date);
    }
    case kBooleanArrayType: return AppendBooleanArrayElement(array, key.number != 0);
    default: return false;
  }
}

}  // namespace

void QueryCountIntoVariable(void* variable, SInt32 count) {
  if (variable == nullptr) return;
  SetVariableRefNumber(static_cast<VariableRef*>(variable), count);
}

OSErr CriterionFromValue(const LangValue& value, UInt8 type, FieldKey* key) {
  *key = FieldKey{};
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
      key->number = SInt64(value.date.year) << 32 | SInt64(UInt16(value.date.month)) << 16 |
                    UInt16(value.date.day);
      return noErr;
    case kFieldBoolean: {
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
  VariableRef ref = language::VariableRefFromBytes(variable);
  LangValue value;
  GetVariableRefValue(&ref, &value);
  const OSErr err = CriterionFromValue(value, type, key);
  // An element read is a copy of ours; a whole variable is the table's.
  ResetValueForRef(&ref, &value);
  return err;
}

SInt16 DistinctValuesIntoArray(void* array, UInt8 fieldType, const std::vector<FieldKey>& values) {
  auto* value = static_cast<LangValue*>(array);
  // Under a code runner a variable keeps its declared kind, also before it
  // is made (an undefined value carrying its pending kind).
  UInt8 current = value->type;
  if (current == kUndefinedType && CodeRunnerActive()) current = value->pending.type;
  const UInt8 kind = ArrayKindFor(fieldType, current);
  if (kind == kUndefinedType) return kErrArrayTypeChange;
  if (CodeRunnerActive() && IsArrayType(current) && current != kind) return kErrArrayTypeChange;
  LangValue made;
  SInt16 elementSize = 0;
  if (kind == kStringArrayType)
    elementSize = value->type == kStringArrayType ? StringElementSize(value->array.storage)
                                                  : value->pending.elementSize;
  MakeArrayValue(&made, kind, elementSize);
  if (made.type != kind || made.array.storage == nullptr) {
    DisposeValue(&made);
    return kErrArrayMemory;
  }
  for (const FieldKey& key : values) {
    if (!AppendKey(&made, key)) {
      DisposeValue(&made);
      return kErrArrayMemory;
    }
  }
  DisposeValue(value);
  *value = made;
  return 0;
}

bool ReportVariableValue(const std::string& name, double* value) {
  Str255 pname;
  pname[0] = UInt8(std::min<size_t>(name.size(), sizeof(Str31) - 1));
  std::memcpy(pname + 1, name.data(), pname[0]);
  LangValue v;
  // A shallow copy: a number owns nothing to release.
  GetVariableByName(kProcessScope, pname, &v, 0);
  return NumberOfValue(v, value);
}

void InstallEngineVariableServices() {
  SetQueryCountHook(QueryCountIntoVariable);
  SetCriterionVariableHook(CriterionFromVariable);
  SetDistinctArrayHook(DistinctValuesIntoArray);
  SetReportVariableHook(ReportVariableValue);
}

void RemoveEngineVariableServices() {
  SetQueryCountHook(nullptr);
  SetCriterionVariableHook(nullptr);
  SetDistinctArrayHook(nullptr);
  SetReportVariableHook(nullptr);
}

}  // namespace app
