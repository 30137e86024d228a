/*
 * Reads array arguments of commands in place and writes them back, hiding whether the array is a
 * whole variable or one row of a two-dimensional array. Fetching and storing make the same test
 * first: a row is read from and written to its slot in the parent's storage, and anything else
 * goes through the variable layer. Errors travel in the shared language error code, which callers
 * check after a fetch. The type tables at the end match array types with value types.
 */
#include "language/commands/ArrayParams.h"

#include "framework/system/HandleUtilities.h"
#include "language/core/ArrayStorage.h"
#include "language/core/LangArrays.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VariableAccess.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

// The two-dimensional array a row reference names, read whole (shared),
// when it holds that row.
bool FetchRowHolder(const VariableRef& ref, LangValue* whole) {
  // An index of -1 means none. A row needs the first index and no second one, since two indexes
  // name a single cell.
  if (ref.elementIndex == -1 || ref.elementIndex2 != -1) return false;
  VariableRef wholeRef = ref;
  wholeRef.elementIndex = -1;
  *whole = LangValue{};
  GetVariableRefValue(&wholeRef, whole);
  // Row 0 counts as a row. An index outside the stored range sends the callers to the variable
  // layer instead.
  return whole->type == kTwoDimArrayType && ref.elementIndex >= 0 &&
         ref.elementIndex <= StoredElementLimit(whole);
}

SInt32 RowOffset(const VariableRef& ref) { return SInt32(ref.elementIndex * sizeof(ArrayRow)); }

}  // namespace

ArrayPlace FetchArrayValue(VariableRef* ref, LangValue* out) {
  *out = LangValue{};
  LangValue whole;
  if (FetchRowHolder(*ref, &whole)) {
    RowToValue(LoadArrayElement<ArrayRow>(whole.array.storage, RowOffset(*ref)), out);
    return ArrayPlace::kRow;
  }
  GetVariableRefValue(ref, out);
  // A lenient language may have turned the element into a variable of its own.
  return ref->elementIndex == -1 ? ArrayPlace::kVariable : ArrayPlace::kElement;
}

bool StoreArrayValue(VariableRef* ref, LangValue* value, bool fresh) {
  LangValue whole;
  if (FetchRowHolder(*ref, &whole)) {
    ArrayRow row;
    ValueToRow(value, &row);
    StoreArrayElement(whole.array.storage, RowOffset(*ref), row);
    return true;
  }
  // An error already pending is set aside so that the test below sees only what this store raised.
  // It comes back on success; on failure the store's own error stays in its place.
  const SInt16 pending = shell::LanguageErrorCode();
  shell::LanguageErrorCode() = 0;
  VariableAccess().oldContentsReleased = fresh ? 1 : 0;
  SetVariableRefValue(ref, value);
  // The flag is shared state, so it is cleared at once and does not carry over to a later store.
  VariableAccess().oldContentsReleased = 0;
  const bool stored = shell::LanguageErrorCode() == 0;
  if (!stored) {
    // Only a fresh value is disposed; any other may still share its handles with the variable.
    if (fresh) DisposeValue(value);
    LastFileError() = memFullErr;
    return false;
  }
  shell::LanguageErrorCode() = pending;
  return true;
}

bool ArrayParamRef(const CommandArgs* args, SInt16 i, VariableRef* ref) {
  const CommandParam* param = ArgumentParam(*args, i);
  if (param == nullptr || param->kind == kParamField || param->kind == kParamMethodParameter ||
      param->kind == kParamOperator) {
    // An absent parameter gives false without an error, which lets a caller raise one of its own.
    if (ArgumentSlot(*args, i) != nullptr) RaiseArgumentError(kErrNotAnArray);
    return false;
  }
  *ref = MakeVariableRef(*param);
  return true;
}

bool FetchArrayParam(const CommandArgs* args, SInt16 i, SInt16 notArray, VariableRef* ref,
                     LangValue* array) {
  *array = LangValue{};
  if (!ArrayParamRef(args, i, ref)) return false;
  (void)FetchArrayValue(ref, array);
  if (shell::LanguageErrorCode() == 0 && IsDeclaredArray(array->type)) return true;
  ResetValueForRef(ref, array);
  if (shell::LanguageErrorCode() == 0) RaiseArgumentError(notArray);
  return false;
}

// Relies on the array type codes forming one run: a code outside it is treated as no array.
bool IsDeclaredArray(UInt8 type) { return type >= kTwoDimArrayType && type <= kBooleanArrayType; }

bool AppendAccepts(UInt8 arrayType, UInt8 valueType) {
  switch (arrayType) {
    case kRealArrayType:
    case kIntegerArrayType:
    case kLongintArrayType:
      return valueType == kRealType || valueType == kIntegerType || valueType == kLongintType ||
             valueType == kTimeType;
    case kDateArrayType: return valueType == kDateType;
    case kTextArrayType:
    case kStringArrayType:
      return valueType == kAlphaType || valueType == kTextType || valueType == kFixedStringType;
    case kPictureArrayType: return valueType == kPictureType;
    case kPointerArrayType: return valueType == kPointerType;
    case kBooleanArrayType: return valueType == kBooleanType;
    case kInt64ArrayType: return valueType == kInt64Type;
    default: return false;
  }
}

// Each type returned here passes AppendAccepts for the same value type, so a change to one table
// means checking the other.
UInt8 ArrayTypeForValue(UInt8 valueType) {
  switch (valueType) {
    case kRealType: return kRealArrayType;
    case kIntegerType: return kIntegerArrayType;
    case kLongintType:
    case kTimeType: return kLongintArrayType;
    case kDateType: return kDateArrayType;
    case kAlphaType:
    case kTextType:
    case kFixedStringType: return kTextArrayType;
    case kPictureType: return kPictureArrayType;
    case kPointerType: return kPointerArrayType;
    case kBooleanType: return kBooleanArrayType;
    case kInt64Type: return kInt64ArrayType;
    default: return 0;
  }
}

}  // namespace language::commands
