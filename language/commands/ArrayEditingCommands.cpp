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

bool BitAt(Handle storage, SInt32 i) {
  return (LoadArrayElement<UInt8>(storage, i / 8) >> (i % 8)) & 1;
}

void PutBit(Handle storage, SInt32 i, bool on) {
  UInt8 byte = LoadArrayElement<UInt8>(storage, i / 8);
  const UInt8 bit = UInt8(1u << (i % 8));
  StoreArrayElement(storage, i / 8, on ? UInt8(byte | bit) : UInt8(byte & ~bit));
}

// A new row like `model` (its type, count and storage size), cleared; an
// undefined row when the model is none or memory is short (reported).
ArrayRow RowLike(const ArrayRow& model) {
  if (!IsDeclaredArray(model.type) || model.head.storage == nullptr) return ArrayRow{};
  const Size bytes = GetHandleSize(model.head.storage);
  Handle storage = AllocHandleQuiet(bytes);
  if (storage == nullptr) {
    ReportMemoryFailure(kArraySizeMessage);
    return ArrayRow{};
  }
  std::memset(*storage, 0, size_t(bytes));
  if (model.type == kStringArrayType)
    StoreArrayElement(storage, 0, StringElementSize(model.head.storage));
  ArrayRow row;
  row.type = model.type;
  row.head.count = model.head.count;
  row.head.storage = storage;
  return row;
}

// Opens `count` cleared slots before `position` (1..N + 1, or 0).
bool InsertElements(LangValue* array, SInt32 position, SInt32 count) {
  const SInt32 old = array->array.count;
  const SInt64 total = SInt64(old) + count;
  const SInt32 size = ArrayElementSize(array);
  const SInt64 bytes = array->type == kBooleanArrayType
                           ? (total + 8) / 8
                           : (array->type == kStringArrayType ? 2 : 0) + (total + 1) * size;
  if (total > 0x7FFFFFFF || bytes > kMaxHandleBytes) {
    ReportMemoryFailure(kArraySizeMessage);
    return false;
  }
  Handle storage = array->array.storage;
  const ArrayRow model =
      array->type == kTwoDimArrayType ? LoadArrayElement<ArrayRow>(storage, 0) : ArrayRow{};
  if (ResizeHandleFilled(storage, Size(bytes), 0) != noErr) {
    ReportMemoryFailure(kArraySizeMessage);
    return false;
  }
  if (array->type == kBooleanArrayType) {
    for (SInt32 i = old; i >= position; --i) PutBit(storage, i + count, BitAt(storage, i));
    for (SInt32 i = position; i < position + count; ++i) PutBit(storage, i, false);
  } else {
    const SInt32 from = ArrayElementOffset(array->type, size, position);
    const SInt32 to = ArrayElementOffset(array->type, size, position + count);
    BlockMove(*storage + from, *storage + to,
              ArrayElementOffset(array->type, size, old + 1) - from);
    std::memset(*storage + from, 0, size_t(to - from));
    if (array->type == kTwoDimArrayType) {
      for (SInt32 i = position; i < position + count; ++i)
        StoreArrayElement(storage, ArrayElementOffset(array->type, size, i), RowLike(model));
    }
  }
  array->array.count = SInt32(total);
  return true;
}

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
    default: return true;
  }
}

// Reads array parameter i into `heads`; raises `notArray` otherwise.
bool AddArrayParam(const CommandArgs* args, SInt16 i, SInt16 notArray,
                   std::vector<ArrayRow>* heads) {
  VariableRef ref;
  LangValue array;
  if (!FetchArrayParam(args, i, notArray, &ref, &array)) return false;
  ArrayRow head;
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
  if (keys.array.count != pointers.array.count) {
    RaiseArgumentError(kErrSortSizeMismatch);
    return;
  }
  for (SInt32 i = 1; i <= pointers.array.count; ++i) {
    const double key = GetArrayElementAsReal(&keys, i);
    if (key != 0 && key != 1 && key != -1) {
      RaiseArgumentError(kErrSortBadKey);
      return;
    }
    const PointerTarget target = ReadPointerRecord(LoadArrayElement<PointerRecord>(
        pointers.array.storage, ArrayElementOffset(kPointerArrayType, kPointerRecordSize, i)));
    LangValue array;
    VariableRef ref;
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
    if (key != 0) levels->push_back({SInt16(heads->size() - 1), UInt8(key > 0 ? 1 : 0), 0});
  }
}

// The parameter form of 718: arrays of one size, each followed by a marker
// when it is a key.
void CollectArrayParams(const CommandArgs* args, std::vector<ArrayRow>* heads,
                        std::vector<MultiArraySortLevel>* levels) {
  bool afterArray = false;
  for (SInt16 i = 1; i <= args->count && shell::LanguageErrorCode() == 0; ++i) {
    const CommandParam* param = ArgumentParam(*args, i);
    if (param != nullptr && param->kind == kParamOperator) {
      const UInt8 code = param->operatorCode;
      if (!afterArray || (code != kAscendingMarker && code != kDescendingMarker)) {
        RaiseArgumentError(kErrSortBadKey);
        return;
      }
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
  if (shell::LanguageErrorCode() == 0 && levels->empty()) RaiseArgumentError(kErrSortBadKey);
}

}  // namespace

SInt16 InsertOrDeleteArrayElements(bool insert, VariableRef* ref, LangValue* array, SInt32 position,
                                   SInt32 count) {
  if (position < 0 || count <= 0) return 0;
  const SInt32 n = array->array.count;
  if (insert) {
    if (!InsertElements(array, std::min(position, n + 1), count)) return 0;
  } else {
    // The core's deletion takes a position of 0 as 1: the range is checked here.
    if (position < 1 || position > n) return kErrElementOutOfRange;
    DeleteArrayElements(array, position, count);
  }
  // Same type, same place in the variable: this store needs no memory.
  (void)StoreArrayValue(ref, array);
  return 0;
}

void Command227(CommandArgs* args, const CommandConstants& constants) {
  const bool insert = constants.values[0] != 0;
  VariableRef ref;
  LangValue array;
  if (!FetchArrayParam(args, 1, kErrNotAnArray, &ref, &array)) return;
  const SInt32 position = ParamLong(args, 2);
  const SInt32 count = ArgumentSlot(*args, 3) != nullptr ? std::max(ParamLong(args, 3), 0) : 1;
  if (const SInt16 err = InsertOrDeleteArrayElements(insert, &ref, &array, position, count))
    RaiseArgumentError(err);
}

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
  const SInt32 found = FindValueInArray(&array, item, start, counting ? &matches : nullptr);
  SetNumber(args, counting ? matches : found);
}

void Command229(CommandArgs* args, const CommandConstants&) {
  std::vector<ArrayRow> heads;
  if (!AddArrayParam(args, 1, kErrNotAnArray, &heads)) return;
  MultiArraySortLevel key;
  for (SInt16 i = 2; i <= args->count && shell::LanguageErrorCode() == 0; ++i) {
    const CommandParam* param = ArgumentParam(*args, i);
    if (param != nullptr && param->kind == kParamOperator) {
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
  if ((param == nullptr || param->kind != kParamOperator) && ArrayParamRef(args, 1, &first))
    (void)FetchArrayValue(&first, &pointers);
  if (shell::LanguageErrorCode() != 0) return ResetValueForRef(&first, &pointers);
  if (pointers.type == kPointerArrayType) {
    CollectPointedArrays(args, pointers, &heads, &levels);
  } else {
    ResetValueForRef(&first, &pointers);
    CollectArrayParams(args, &heads, &levels);
  }
  if (shell::LanguageErrorCode() == 0) RunSort(heads, std::move(levels));
}

}  // namespace language::commands
