// Inserting and deleting elements (227, 228), finding and counting a value
// (230, 907), sorting by one key (229) and by several (718).
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "language/commands/ArrayCommands.h"
#include "language/commands/ArrayParams.h"
#include "language/commands/CommandConventions.h"
#include "language/core/ArrayStorage.h"
#include "language/core/Expressions.h"
#include "language/core/LangArrays.h"
#include "language/core/MultiArraySort.h"
#include "language/core/RuntimeErrors.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

constexpr UInt8 kAscendingMarker = 5;   // ">"
constexpr UInt8 kDescendingMarker = 4;  // "<"

// The value types find and count take for an array type.
bool FindAccepts(UInt8 arrayType, UInt8 valueType) {
  switch (arrayType) {
    case kRealArrayType:
    case kIntegerArrayType:
    case kLongintArrayType: return valueType == kRealType || valueType == kLongintType;
    case kDateArrayType: return valueType == kDateType;
    case kTextArrayType:
    case kStringArrayType: return valueType == kTextType || valueType == kFixedStringType;
    case kPointerArrayType: return valueType == kPointerType;
    case kBooleanArrayType: return valueType == kBooleanType;
    // Array types without a case above, such as picture or two-dimensional arrays, pass with any
    // value type, and Command230 goes on to search them.
    default: return true;
  }
}

// Reads array parameter i into `heads`; raises `notArray` otherwise.
bool AddArrayParam(const CommandArgs* args, SInt16 i, SInt16 notArray,
                   std::vector<ArrayRow>* heads) {
  VariableRef ref;
  LangValue array;
  // On false FetchArrayParam has released the value and raised what there was to raise, so callers
  // only return.
  if (!FetchArrayParam(args, i, notArray, &ref, &array)) return false;
  ArrayRow head;
  // The head carries the variable's storage handle, not a copy of the elements, so the value is
  // not released here: the variable still owns that storage.
  ValueToRow(&array, &head);
  heads->push_back(head);
  return true;
}

// Sorts the arrays (they share the variables' storage, so the elements move
// in place); a failure is reported as message 68 with its code.
void RunSort(const std::vector<ArrayRow>& heads, std::vector<MultiArraySortLevel> levels) {
  MultiArraySortRequest request;
  request.arrayCount = SInt16(heads.size());
  request.heads = AllocHandleQuiet(Size(heads.size() * sizeof(ArrayRow)));
  if (request.heads == nullptr) {
    ReportMemoryFailure(kArrayCopySortMessage);
    return;
  }
  // Only the heads are copied, so freeing this handle after the sort leaves the elements alone,
  // and no head is stored back into its variable.
  std::memcpy(*request.heads, heads.data(), heads.size() * sizeof(ArrayRow));
  request.levels = std::move(levels);
  const OSErr err = QSortMultiArray::Sort(&request);
  FreeHandle(request.heads);
  if (err != noErr) shell::ReportCommandError(kArrayCopySortMessage, err);
}

// The pointer form of 718: the arrays the pointers name, keyed by the
// numbers (0 carried, 1 ascending, -1 descending).
void CollectPointedArrays(const CommandArgs* args, const LangValue& pointers,
                          std::vector<ArrayRow>* heads, std::vector<MultiArraySortLevel>* levels) {
  VariableRef keysRef;
  // ArrayParamRef raises its own error for a parameter that is no variable but is silent for an
  // absent one; only the silent case gets the numeric-keys error here.
  if (!ArrayParamRef(args, 2, &keysRef)) {
    if (shell::LanguageErrorCode() == 0) RaiseArgumentError(kErrSortKeysNotNumeric);
    return;
  }
  LangValue keys;
  (void)FetchArrayValue(&keysRef, &keys);
  if (shell::LanguageErrorCode() != 0) return ResetValueForRef(&keysRef, &keys);
  if (keys.type != kRealArrayType && keys.type != kIntegerArrayType &&
      keys.type != kLongintArrayType) {
    ResetValueForRef(&keysRef, &keys);
    RaiseArgumentError(kErrSortKeysNotNumeric);
    return;
  }
  // One key is needed per pointer, since the loop below reads both arrays with the same index.
  if (keys.array.count != pointers.array.count) {
    RaiseArgumentError(kErrSortSizeMismatch);
    return;
  }
  for (SInt32 i = 1; i <= pointers.array.count; ++i) {
    const double key = GetArrayElementAsReal(&keys, i);
    // Keys are compared as reals, so 0.5 in a real array is refused, not rounded to 0 or 1.
    if (key != 0 && key != 1 && key != -1) {
      RaiseArgumentError(kErrSortBadKey);
      return;
    }
    const PointerTarget target = ReadPointerRecord(LoadArrayElement<PointerRecord>(
        pointers.array.storage, ArrayElementOffset(kPointerArrayType, kPointerRecordSize, i)));
    LangValue array;
    VariableRef ref;
    // A pointer of another kind leaves the value undefined and the reference at its defaults, so
    // it ends in the not-an-array error below.
    if (target.kind == kVariablePointerKind) {
      std::memcpy(ref.name, target.name, sizeof ref.name);
      ref.scope = target.scope;
      ref.elementIndex = target.elementIndex;
      ref.callNumber = target.localTableKey;
      (void)FetchArrayValue(&ref, &array);
      if (shell::LanguageErrorCode() != 0) return ResetValueForRef(&ref, &array);
    }
    if (!IsDeclaredArray(array.type)) {
      const bool undefined = target.kind == kVariablePointerKind && array.type == kUndefinedType;
      ResetValueForRef(&ref, &array);
      RaiseArgumentError(undefined ? kErrSortPointedUndefined : kErrSortNotAnArray);
      return;
    }
    ArrayRow head;
    ValueToRow(&array, &head);
    heads->push_back(head);
    // Level indexes count from 0 while the pointers count from 1. Keys 1, 0, -1 give three heads
    // and two levels: index 0 ascending and index 2 descending, with the middle array only
    // carried.
    if (key != 0) levels->push_back({SInt16(heads->size() - 1), UInt8(key > 0 ? 1 : 0), 0});
  }
}

// The parameter form of 718: arrays of one size, each followed by a marker
// when it is a key.
void CollectArrayParams(const CommandArgs* args, std::vector<ArrayRow>* heads,
                        std::vector<MultiArraySortLevel>* levels) {
  // True only straight after an array, so a marker in first place or a second marker in a row
  // raises kErrSortBadKey.
  bool afterArray = false;
  for (SInt16 i = 1; i <= args->count && shell::LanguageErrorCode() == 0; ++i) {
    const CommandParam* param = ArgumentParam(*args, i);
    if (param != nullptr && param->kind == kParamOperator) {
      const UInt8 code = param->operatorCode;
      if (!afterArray || (code != kAscendingMarker && code != kDescendingMarker)) {
        RaiseArgumentError(kErrSortBadKey);
        return;
      }
      // The marker belongs to the array read last. For a; >; b; c; < the heads are a, b, c and the
      // levels are index 0 ascending and index 2 descending, with b carried.
      levels->push_back({SInt16(heads->size() - 1), UInt8(code == kAscendingMarker ? 1 : 0), 0});
      afterArray = false;
      continue;
    }
    if (!AddArrayParam(args, i, kErrSortNotAnArray, heads)) return;
    if (heads->back().head.count != heads->front().head.count) {
      RaiseArgumentError(kErrSortSizeMismatch);
      return;
    }
    afterArray = true;
  }
  // Without a single marker there is nothing to sort by. An error raised earlier is kept instead.
  if (shell::LanguageErrorCode() == 0 && levels->empty()) RaiseArgumentError(kErrSortBadKey);
}

}  // namespace

// Returns an error code for the caller to raise, or 0 both on success and when nothing was done.
// The change is made in *array first and reaches the variable only through the store at the end,
// which the early returns skip.
SInt16 InsertOrDeleteArrayElements(bool insert, VariableRef* ref, LangValue* array, SInt32 position,
                                   SInt32 count) {
  if (position < 0 || count <= 0) return 0;
  const SInt32 n = array->array.count;
  if (insert) {
    // A position past the end is pulled back to just after the last element: with 3 elements,
    // position 10 becomes 4 and the new ones are appended.
    if (!InsertArrayElements(array, std::min(position, n + 1), count)) {
      // The failure is reported here, so 0 goes back and the caller does not raise a second error.
      ReportMemoryFailure(kArraySizeMessage);
      return 0;
    }
  } else {
    // The core's deletion takes a position of 0 as 1: the range is checked here.
    if (position < 1 || position > n) return kErrElementOutOfRange;
    DeleteArrayElements(array, position, count);
  }
  // Same type, same place in the variable: this store needs no memory.
  (void)StoreArrayValue(ref, array);
  return 0;
}

// The first constant picks the direction: nonzero inserts, zero deletes.
void Command227(CommandArgs* args, const CommandConstants& constants) {
  const bool insert = constants.values[0] != 0;
  VariableRef ref;
  LangValue array;
  if (!FetchArrayParam(args, 1, kErrNotAnArray, &ref, &array)) return;
  const SInt32 position = ParamLong(args, 2);
  // An absent count means 1, while a negative one becomes 0, which InsertOrDeleteArrayElements
  // takes as nothing to do.
  const SInt32 count = ArgumentSlot(*args, 3) != nullptr ? std::max(ParamLong(args, 3), 0) : 1;
  if (const SInt16 err = InsertOrDeleteArrayElements(insert, &ref, &array, position, count))
    RaiseArgumentError(err);
}

// A nonzero first constant counts the matches, zero returns what the search found. Both failure
// paths set the result to -1, even when counting, so a failure differs from a count of 0.
void Command230(CommandArgs* args, const CommandConstants& constants) {
  const bool counting = constants.values[0] != 0;
  VariableRef ref;
  LangValue array;
  if (!FetchArrayParam(args, 1, kErrNotAnArray, &ref, &array)) {
    SetNumber(args, -1);
    return;
  }
  const LangValue* item = ArgumentValue(*args, 2);
  if (item == nullptr || !FindAccepts(array.type, item->type)) {
    SetNumber(args, -1);
    RaiseArgumentError(kErrElementKindMismatch);
    return;
  }
  const SInt32 start = ArgumentSlot(*args, 3) != nullptr ? ParamLong(args, 3) : 1;
  SInt32 matches = 0;
  // The search gets a counter only when counting, and its return value is then ignored.
  const SInt32 found = FindValueInArray(&array, item, start, counting ? &matches : nullptr);
  SetNumber(args, counting ? matches : found);
}

void Command229(CommandArgs* args, const CommandConstants&) {
  std::vector<ArrayRow> heads;
  if (!AddArrayParam(args, 1, kErrNotAnArray, &heads)) return;
  // One level serves the whole command; the loop sets only its direction, and the arrays after the
  // first are carried along.
  MultiArraySortLevel key;
  for (SInt16 i = 2; i <= args->count && shell::LanguageErrorCode() == 0; ++i) {
    const CommandParam* param = ArgumentParam(*args, i);
    if (param != nullptr && param->kind == kParamOperator) {
      // The marker need not follow a particular array. A later one overrides an earlier one, and
      // an operator other than ">" gives a descending sort.
      key.ascending = param->operatorCode == kAscendingMarker ? 1 : 0;
      continue;
    }
    if (!AddArrayParam(args, i, kErrNotAnArray, &heads)) return;
  }
  if (shell::LanguageErrorCode() == 0) RunSort(heads, {key});
}

void Command718(CommandArgs* args, const CommandConstants&) {
  if (args->count < 1) {
    RaiseArgumentError(kErrNotAnArray);
    return;
  }
  std::vector<ArrayRow> heads;
  std::vector<MultiArraySortLevel> levels;
  VariableRef first;
  LangValue pointers;
  const CommandParam* param = ArgumentParam(*args, 1);
  // An operator in first place is kept away from ArrayParamRef, which would raise the not-an-array
  // error; CollectArrayParams then refuses it as a bad key.
  if ((param == nullptr || param->kind != kParamOperator) && ArrayParamRef(args, 1, &first))
    (void)FetchArrayValue(&first, &pointers);
  if (shell::LanguageErrorCode() != 0) return ResetValueForRef(&first, &pointers);
  // The type of the first value alone picks the form: a pointer array is read as the list of
  // arrays to sort and is not sorted itself.
  if (pointers.type == kPointerArrayType) {
    CollectPointedArrays(args, pointers, &heads, &levels);
  } else {
    // CollectArrayParams reads parameter 1 again, so this first reading is released before it
    // starts.
    ResetValueForRef(&first, &pointers);
    CollectArrayParams(args, &heads, &levels);
  }
  // The collectors may have filled part of the lists before raising an error, so the sort runs
  // only when the error code is clear.
  if (shell::LanguageErrorCode() == 0) RunSort(heads, std::move(levels));
}

}  // namespace language::commands
