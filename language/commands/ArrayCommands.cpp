/*
 * Declares, measures, extends and copies the language's arrays. A command resolves its parameter
 * to a VariableRef, fetches the array into a local LangValue, works on that and stores it back
 * through the same reference. Declarations go through SizeArrayValue, which for two dimensions
 * runs once for the array of rows and then once for each row. An array of count n holds elements 0
 * to n, so sizes and loops take in one slot more than the count. Failures are raised as language
 * errors or reported as memory failures.
 */
#include "language/commands/ArrayCommands.h"

#include <algorithm>
#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "language/commands/ArrayParams.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/ArrayStorage.h"
#include "language/core/LangArrays.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/ValueNumbers.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

// The element type each declaration command makes.
UInt8 DeclaredType(SInt16 command) {
  // kUndefinedType for an unknown number makes Command218 return without touching its arguments.
  switch (command) {
    case 218: return kStringArrayType;
    case 219: return kRealArrayType;
    case 220: return kIntegerArrayType;
    case 221: return kLongintArrayType;
    case 222: return kTextArrayType;
    case 223: return kBooleanArrayType;
    case 224: return kDateArrayType;
    case 279: return kPictureArrayType;
    case 280: return kPointerArrayType;
    default: return kUndefinedType;
  }
}

// The bytes of elements 0..count, in 64 bits so that no count wraps.
SInt64 SizedBytes(UInt8 type, SInt32 slotSize, SInt32 count) {
  const SInt64 slots = SInt64(count) + 1;
  // Booleans take one bit each, rounded up to whole 16-bit words: count 15 means 16 slots and 2
  // bytes, count 16 means 17 slots and 4 bytes.
  if (type == kBooleanArrayType) return (slots + 15) / 16 * 2;
  const SInt64 bytes = slots * slotSize;
  // The 2 extra bytes of a string array hold its slot size in front of the elements: count 3 with
  // 12-byte slots takes 4 * 12 + 2 = 50.
  return type == kStringArrayType ? bytes + 2 : bytes;
}

// The value already is an array the size can keep: same type and, for a
// string array, the same slot.
bool KeepsStorage(const LangValue& value, UInt8 type, SInt32 slotSize) {
  if (value.type != type || value.array.storage == nullptr) return false;
  // Another slot size would shift the elements, so a string array declared with a new length gets
  // new storage.
  return type != kStringArrayType || StringElementSize(value.array.storage) == slotSize;
}

// A new array's storage, cleared: rows undefined, a string array's slot
// size in front. Nil when memory is short.
Handle NewClearedStorage(UInt8 type, SInt32 slotSize, SInt32 count, SInt64 bytes) {
  Handle storage = AllocHandleQuiet(Size(bytes));
  if (storage == nullptr) return nullptr;
  std::memset(*storage, 0, size_t(bytes));
  if (type == kStringArrayType) StoreArrayElement(storage, 0, SInt16(slotSize));
  if (type == kTwoDimArrayType) {
    // Row 0 exists as well, so the loop includes count.
    for (SInt32 i = 0; i <= count; ++i)
      StoreArrayElement(storage, SInt32(i * sizeof(ArrayRow)), ArrayRow{});
  }
  return storage;
}

// Appends an 8-byte integer, which the core's append does not serve.
bool AppendInt64(LangValue* array, const LangValue& item) {
  const SInt32 at = array->array.count + 1;
  // Grows first and reads the storage from the array again afterwards, since resizing may change
  // it. On failure nothing is written.
  if (!SetArrayElementCount(array, at)) return false;
  StoreArrayElement(array->array.storage, ArrayElementOffset(array->type, 8, at), item.int64);
  return true;
}

}  // namespace

SInt32 ArrayElementSize(UInt8 type, const LangValue* length) {
  if (type == kStringArrayType) {
    if (length == nullptr) return 0;
    // A slot has room for one byte more than the declared length, rounded up to an even size:
    // lengths 10 and 11 both give 12. Lengths out of range are clamped, so 0 counts as 1.
    const SInt32 declared = std::clamp<SInt32>(ValueToLongint(length), 1, kStringMaxLength);
    return (declared + 2) & ~1;
  }
  // Relies on the order of the type constants. Types outside this range have no whole-byte size
  // here and give 0; SizedBytes counts booleans in bits instead.
  if (type < kRealArrayType || type >= kBooleanArrayType) return 0;
  LangValue probe;
  probe.type = type;
  return ArrayElementSize(&probe);
}

OSErr SizeArrayValue(LangValue* value, SInt32 count, SInt32 slotSize, UInt8 type,
                     ArraySizing* context) {
  context->bytes = SizedBytes(type, slotSize, count);
  // Checked before the variable is fetched, so an impossible size leaves it alone. The 64-bit byte
  // count makes the comparison valid for the largest count too.
  if (count < 0 || context->bytes > kMaxHandleBytes) {
    ReportMemoryFailure(kArraySizeMessage);
    return memFullErr;
  }
  // With valueOnly the caller holds the value itself, as Command218 does with a row, so there is
  // no reference to fetch from or store to.
  if (!context->valueOnly) {
    const ArrayPlace place = FetchArrayValue(&context->ref, value);
    if (place != ArrayPlace::kVariable && (place != ArrayPlace::kRow || type == kTwoDimArrayType)) {
      // An element that is no row, or a row asked to hold rows itself.
      ResetValueForRef(&context->ref, value);
      // An error already raised while fetching is kept and not replaced by this one.
      if (shell::LanguageErrorCode() == 0) RaiseArgumentError(kErrNotAnArray);
      return kErrNotAnArray;
    }
  }
  bool released = false;
  if (KeepsStorage(*value, type, slotSize)) {
    if (!SetArrayElementCount(value, count)) {
      ReportMemoryFailure(kArraySizeMessage);
      return memFullErr;
    }
  } else {
    // The new storage is made before the old value goes, so that a failure
    // leaves the variable as it was.
    Handle storage = NewClearedStorage(type, slotSize, count, context->bytes);
    if (storage == nullptr) {
      ReportMemoryFailure(kArraySizeMessage);
      return memFullErr;
    }
    DisposeValue(value);
    // Tells StoreArrayValue that the variable's former storage is already gone and that the value
    // carries a new one.
    released = true;
    *value = LangValue{};
    value->type = type;
    value->array.storage = storage;
    value->array.count = count;
  }
  if (!context->valueOnly && !StoreArrayValue(&context->ref, value, released)) return memFullErr;
  return noErr;
}

void Command218(CommandArgs* args, const CommandConstants&) {
  const UInt8 type = DeclaredType(args->command);
  if (type == kUndefinedType) return;
  // The string array's length comes first and moves the others.
  const SInt16 first = type == kStringArrayType ? 2 : 1;
  // For types other than string, argument 1 is the array itself; ArrayElementSize reads the length
  // only for strings, so passing it does no harm.
  const SInt32 slotSize = ArrayElementSize(type, ArgumentValue(*args, 1));
  VariableRef ref;
  if (!ArrayParamRef(args, first, &ref)) return;
  const SInt32 rows = ParamLong(args, SInt16(first + 1));
  if (rows < 0) return;
  ArraySizing sizing;
  sizing.ref = ref;
  LangValue array;
  // Without a further argument the array has one dimension; with one, the first size counts the
  // rows and the second the columns.
  if (ArgumentSlot(*args, SInt16(first + 2)) == nullptr) {
    (void)SizeArrayValue(&array, rows, slotSize, type, &sizing);
    return;
  }
  const SInt32 columns = ParamLong(args, SInt16(first + 2));
  if (columns < 0) return;
  if (SizedBytes(type, slotSize, columns) > kMaxHandleBytes) {
    // Refused before the rows are made, so that nothing changes.
    ReportMemoryFailure(kArraySizeMessage);
    return;
  }
  if (SizeArrayValue(&array, rows, SInt32(sizeof(ArrayRow)), kTwoDimArrayType, &sizing) != noErr)
    return;
  // array shares the variable's storage: each row is sized in its slot.
  for (SInt32 r = 0; r <= rows && shell::LanguageErrorCode() == 0; ++r) {
    const SInt32 offset = SInt32(r * sizeof(ArrayRow));
    LangValue row;
    RowToValue(LoadArrayElement<ArrayRow>(array.array.storage, offset), &row);
    ArraySizing rowSizing;
    rowSizing.valueOnly = true;
    if (SizeArrayValue(&row, columns, slotSize, type, &rowSizing) != noErr) {
      // A half-made two-dimensional array is not kept.
      DisposeValue(&array);
      (void)StoreArrayValue(&sizing.ref, &array, true);
      LastFileError() = memFullErr;
      return;
    }
    // Sizing may have given the row new storage, so it must be written back into its slot or the
    // outer array would keep the old one.
    ArrayRow sized;
    ValueToRow(&row, &sized);
    StoreArrayElement(array.array.storage, offset, sized);
  }
}

void Command274(CommandArgs* args, const CommandConstants&) {
  VariableRef ref;
  LangValue array;
  // The result is the declared count, without element 0: an array sized to 3 holds four slots and
  // answers 3.
  if (FetchArrayParam(args, 1, kErrNotAnArray, &ref, &array)) SetNumber(args, array.array.count);
}

void Command911(CommandArgs* args, const CommandConstants&) {
  VariableRef ref;
  if (!ArrayParamRef(args, 1, &ref)) return;
  LangValue array;
  const ArrayPlace place = FetchArrayValue(&ref, &array);
  // A whole array or a row of a two-dimensional one can be extended; a single element cannot.
  if (shell::LanguageErrorCode() != 0 || place == ArrayPlace::kElement) {
    ResetValueForRef(&ref, &array);
    if (shell::LanguageErrorCode() == 0) RaiseArgumentError(kErrElementKindMismatch);
    return;
  }
  const LangValue* item = ArgumentValue(*args, 2);
  bool fresh = false;
  bool accepted = item != nullptr && AppendAccepts(array.type, item->type);
  // A variable with no type yet becomes an array of the item's kind, provided that kind has an
  // array type that accepts it.
  if (!accepted && item != nullptr && array.type == kUndefinedType &&
      AppendAccepts(ArrayTypeForValue(item->type), item->type)) {
    if (!PrepareArrayValue(&array, item->type, 0, true, 0, false)) {
      ReportMemoryFailure(kArraySizeMessage);
      return;
    }
    accepted = fresh = true;
  }
  if (accepted) {
    const bool appended = array.type == kInt64ArrayType ? AppendInt64(&array, *item)
                                                        : AppendValueToArray(&array, item);
    // A failed append or a refused item does not end the routine: the fetched value still goes
    // back to its variable below.
    if (!appended) ReportMemoryFailure(kArraySizeMessage);
  } else {
    RaiseArgumentError(kErrElementKindMismatch);
  }
  (void)StoreArrayValue(&ref, &array, fresh);
}

void Command226(CommandArgs* args, const CommandConstants&) {
  VariableRef sourceRef;
  VariableRef targetRef;
  LangValue source;
  if (!FetchArrayParam(args, 1, kErrNotAnArray, &sourceRef, &source) ||
      !ArrayParamRef(args, 2, &targetRef)) {
    ResetValueForRef(&sourceRef, &source);
    return;
  }
  LangValue copy;
  // The copy is complete before the target is fetched and its old contents are disposed of, so
  // copying an array onto itself works.
  CopyValue(&source, &copy);
  ResetValueForRef(&sourceRef, &source);
  LangValue old;
  const ArrayPlace place = FetchArrayValue(&targetRef, &old);
  if (shell::LanguageErrorCode() != 0 || place == ArrayPlace::kElement ||
      (place == ArrayPlace::kRow && copy.type == kTwoDimArrayType)) {
    // A row holds no rows, and an element of another array holds no array.
    ResetValueForRef(&targetRef, &old);
    DisposeValue(&copy);
    if (shell::LanguageErrorCode() == 0) RaiseArgumentError(kErrElementKindMismatch);
    return;
  }
  DisposeValue(&old);
  // The source was an array, so an undefined copy means the copying failed. The type is read
  // before the store, and the target then ends up undefined with its old contents gone.
  const bool copied = copy.type != kUndefinedType;
  if (StoreArrayValue(&targetRef, &copy, true) && !copied)
    ReportMemoryFailure(kArrayCopySortMessage);
}

void RegisterArrayCommands() {
  // Command218 takes the element type from args->command, so the one routine can serve each number
  // DeclaredType knows.
  RegisterCommandRoutine(218, Command218);
  RegisterCommandRoutine(226, Command226);
  RegisterCommandRoutine(227, Command227);
  RegisterCommandRoutine(229, Command229);
  RegisterCommandRoutine(230, Command230);
  RegisterCommandRoutine(274, Command274);
  RegisterCommandRoutine(718, Command718);
  RegisterCommandRoutine(911, Command911);
}

}  // namespace language::commands
