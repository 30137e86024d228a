/*
 * Carries values between the engine and the language's variables through four hooks: query counts
 * and distinct values go out to variables, criteria and report amounts come in from them. For
 * distinct values, the field's type and the variable's present kind choose an array kind, the keys
 * are appended to a new array, and the finished array then replaces the old value. Until the hooks
 * are installed the engine has no way to the variables.
 */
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
#include "language/core/CriterionKeys.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"

namespace app {
namespace {

using language::NumberOfValue;

static_assert(language::kVariableRefBytes == kVariableReferenceSize,
              "the engine keeps the language's variable references whole");

double KeyAsReal(const FieldKey& key) {
  return key.type == kFieldReal ? key.real : double(key.number);
}

// The array kind that receives a field type's values, given the kind the
// value is (or is declared as) now.
UInt8 ArrayKindFor(UInt8 fieldType, UInt8 current) {
  // A numeric field keeps a numeric array the variable already has: an integer field leaves a
  // longint array as it is, but turns a text array into an integer array. The undefined kind means
  // that no array can hold the field.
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
      // Rounds to the nearest whole number, halves away from zero, so 2.5 is stored as 3 and -2.5
      // as -3.
      return AppendIntegerArrayElement(array, SInt16(std::llround(KeyAsReal(key))));
    case kLongintArrayType: return AppendArrayNumber(array, SInt32(std::llround(KeyAsReal(key))));
    case kDateArrayType: {
      DateRecord date;
      // A date key packs the year above bit 32, the month in bits 16 to 31 and the day in the low
      // 16 bits.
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

SInt16 DistinctValuesIntoArray(void* array, UInt8 fieldType, const std::vector<FieldKey>& values) {
  auto* value = static_cast<LangValue*>(array);
  // Under a code runner a variable keeps its declared kind, also before it
  // is made (an undefined value carrying its pending kind).
  UInt8 current = value->type;
  if (current == kUndefinedType && CodeRunnerActive()) current = value->pending.type;
  const UInt8 kind = ArrayKindFor(fieldType, current);
  if (kind == kUndefinedType) return kErrArrayTypeChange;
  // ArrayKindFor hands back a kind it can keep, so a difference here means the declared array
  // cannot take the field. A longint array passes for reals, while a date array is refused.
  if (CodeRunnerActive() && IsArrayType(current) && current != kind) return kErrArrayTypeChange;
  LangValue made;
  SInt16 elementSize = 0;
  // An existing string array gives its own element size; one only declared so far has it in the
  // pending part.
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
  // The old value is released only now that the new array is complete, so the failures above leave
  // it untouched. The assignment hands over the storage, which is why made is not disposed.
  DisposeValue(value);
  *value = made;
  return 0;
}

bool ReportVariableValue(const std::string& name, double* value) {
  Str255 pname;
  // A Str31 holds 31 characters after its length byte, so a 40-character name is looked up by its
  // first 31.
  pname[0] = UInt8(std::min<size_t>(name.size(), sizeof(Str31) - 1));
  std::memcpy(pname + 1, name.data(), pname[0]);
  LangValue v;
  // A shallow copy: a number owns nothing to release.
  GetVariableByName(kProcessScope, pname, &v, 0);
  return NumberOfValue(v, value);
}

void InstallEngineVariableServices() {
  SetQueryCountHook(QueryCountIntoVariable);
  SetCriterionVariableHook(language::CriterionFromVariable);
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
