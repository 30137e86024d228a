#include "language/commands/ArrayPreparation.h"

#include "language/commands/ArrayParams.h"
#include "language/core/LangArrays.h"
#include "language/core/RuntimeErrors.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

bool IsArrayOfKind(UInt8 type, FilledArrayKind kind) {
  if (kind == FilledArrayKind::kText) return type == kTextArrayType || type == kStringArrayType;
  return type == kRealArrayType || type == kIntegerArrayType || type == kLongintArrayType;
}

}  // namespace

bool PrepareArrayParameter(const CommandArgs& args, SInt16 i, FilledArrayKind kind,
                           PreparedArray* out) {
  *out = PreparedArray{};
  if (!ArrayParamRef(&args, i, &out->ref)) return false;
  LangValue& value = out->value;
  (void)FetchArrayValue(&out->ref, &value);
  if (shell::LanguageErrorCode() != 0) {
    ResetValueForRef(&out->ref, &value);
    return false;
  }
  // Compiled code relies on the declared type of the variable: it is never
  // converted behind its back.
  if (CodeRunnerActive() && value.type != kUndefinedType && !IsArrayOfKind(value.type, kind)) {
    ResetValueForRef(&out->ref, &value);
    RaiseArgumentError(kErrArrayTypeChange);
    return false;
  }
  const UInt8 made = value.type != kUndefinedType     ? kUndefinedType  // its own type
                     : kind == FilledArrayKind::kText ? kTextArrayType
                                                      : kRealArrayType;
  const Handle before = IsDeclaredArray(value.type) ? value.array.storage : nullptr;
  if (!PrepareArrayValue(&value, made, 0, false, 0, false)) {
    ResetValueForRef(&out->ref, &value);
    return false;
  }
  // A new storage means the old contents were released with the old value.
  const bool fresh = value.array.storage != before;
  if (!StoreArrayValue(&out->ref, &value, fresh)) return false;
  out->ready = true;
  return true;
}

void StorePreparedArray(PreparedArray* array) {
  if (!array->ready) return;
  array->ready = false;
  // A refused store is reported by the variable layer.
  (void)StoreArrayValue(&array->ref, &array->value, false);
}

void AppendPreparedText(PreparedArray* array, ConstStr255Param text) {
  if (array->ready) (void)AppendArrayElement(&array->value, text);
}

void AppendPreparedNumber(PreparedArray* array, SInt32 number) {
  if (array->ready) (void)AppendArrayNumber(&array->value, number);
}

}  // namespace language::commands
