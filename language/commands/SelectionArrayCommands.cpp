/*
 * Converts between language arrays and the engine's selections, named selections and sets. The
 * command routines first settle the table, the array variable and the name from their parameters,
 * then pass the array to one of three builders or ask the engine for a set or record list. Towards
 * records, the builders only read the array. Towards an array, the result is completed in a fresh
 * value and enters the variable last through ReplaceArrayVariable, so running out of memory
 * earlier leaves the variable as it was.
 */
#include "language/commands/SelectionArrayCommands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/TableGlobals.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/index/sets/NamedSet.h"
#include "framework/system/HandleUtilities.h"
#include "language/commands/ArrayParams.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/ArrayStorage.h"
#include "language/core/LangArrays.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VariableRef.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

// A Pascal string: the first byte is the length 7, so copying setName[0] + 1 bytes moves the
// length and the whole name.
const UInt8 kUserSetName[] = "\x07UserSet";
constexpr UInt8 kNoNameMarker = 3;  // the asterisk given for a name

// The name of parameter i, cut to 80; empty when absent, empty or the
// asterisk.
void SetNameParam(const CommandArgs* args, SInt16 i, Str255 name) {
  // Emptied first, so both early returns below leave a valid empty name.
  name[0] = 0;
  if (ArgumentSlot(*args, i) == nullptr || OperatorMarker(args, i) == kNoNameMarker) return;
  ParamName(args, i, name, kSetNameLength);
  if (name[0] == 1 && name[1] == '*') name[0] = 0;
}

// Elements the array's storage holds: count + 1 (element 0 included), 0
// without storage.
SInt32 StoredElements(const LangValue& array) {
  // Element 0 counts because it stands for record 0: a count of 4 means five elements.
  return array.array.storage != nullptr ? array.array.count + 1 : 0;
}

// Reports a failure of the set and selection services with the item: their
// code, or -108 when they answer none.
void ReportRecordsFailure(SInt16 item, SInt16 code) {
  shell::ReportCommandError(item, code != 0 ? code : SInt16(memFullErr));
}

// Parameter i's variable becomes the array `fresh`, which it takes; the old
// value is freed. False (fresh freed) when i is no whole-array variable.
bool ReplaceArrayVariable(const CommandArgs* args, SInt16 i, LangValue* fresh) {
  VariableRef ref;
  LangValue old;
  if (!ArrayParamRef(args, i, &ref)) {
    DisposeValue(fresh);
    return false;
  }
  // The fetch also tells whether the reference names one element of an array; such a place cannot
  // take a whole array.
  const ArrayPlace place = FetchArrayValue(&ref, &old);
  if (shell::LanguageErrorCode() != 0 || place == ArrayPlace::kElement) {
    ResetValueForRef(&ref, &old);
    DisposeValue(fresh);
    // Raised only when no error is pending, so an error from the fetch is not overwritten.
    if (shell::LanguageErrorCode() == 0) RaiseArgumentError(kErrNotAnArray);
    return false;
  }
  DisposeValue(&old);
  return StoreArrayValue(&ref, fresh, true);
}

}  // namespace

void SelectionFromBooleanArray(SInt16 table, ConstStr255Param name, const LangValue& array) {
  // Element i stands for record i, so the smaller size bounds the loop: fourteen elements over ten
  // record slots give b = 10, and elements 10 to 13 are ignored.
  const SInt32 b = std::min<SInt32>(RecordSlotCount(table), StoredElements(array));
  std::vector<SInt32> records;
  for (SInt32 i = 0; i < b; ++i)
    if (GetBooleanArrayElement(&array, i) != 0) records.push_back(i);
  const SInt16 mode = name[0] == 0 ? kToSelection : kToNamedSelection;
  if (const SInt16 err =
          CreateSetFromRecordList(table, name, mode, SInt32(records.size()), records.data()))
    ReportRecordsFailure(kArrayToRecordsItem, err);
}

void SetFromBooleanArray(SInt16 table, ConstStr255Param name, const LangValue& array) {
  // The old set goes before the new one is allocated, so a memory failure below leaves no set
  // under this name.
  ConstStringPtr setName = name[0] == 0 ? kUserSetName : name;
  (void)ClearNamedSet(setName);  // 39: there was none to replace
  const SInt32 bits = std::min<SInt32>(StoredElements(array), RecordSlotCount(table));
  Handle set = NewHandleClear(kNamedSetEmptySize);
  if (set == nullptr || SizeNamedSet(set, bits) != noErr) {
    if (set != nullptr) DisposeHandle(set);
    ReportRecordsFailure(kArrayToRecordsItem, memFullErr);
    return;
  }
  // The pointer is taken only after sizing, which may move the block; nothing up to the link
  // allocates, so it stays valid.
  UInt8* head = reinterpret_cast<UInt8*>(*set);
  platform::WriteBE32(head + kNamedSetPosition, UInt32(-1));
  platform::WriteBE16(head + kNamedSetTable, UInt16(table));
  std::memcpy(head + kNamedSetName, setName, size_t(setName[0]) + 1);
  // Array and set keep their bits in the same order, so they move as bytes.
  const SInt32 bytes = std::min<SInt32>(
      {(bits + 7) / 8, SInt32(GetHandleSize(set)) - kNamedSetHeadSize,
       array.array.storage != nullptr ? SInt32(GetHandleSize(array.array.storage)) : 0});
  // The smallest of the three sizes keeps the copy inside both blocks. With bits = 10, (10 + 7) /
  // 8 = 2 bytes are copied and the mask (1 << 2) - 1 = 3 then keeps only records 8 and 9 in the
  // second byte.
  if (bytes > 0) std::memcpy(head + kNamedSetHeadSize, *array.array.storage, size_t(bytes));
  // Elements past the table's records share the last byte: they are no
  // records of the set.
  if (bits % 8 != 0 && bytes == (bits + 7) / 8)
    head[kNamedSetHeadSize + bytes - 1] &= UInt8((1 << (bits % 8)) - 1);
  // Linked last, when head and bits are complete.
  LinkNamedSet(set);
}

// The array must be of longints or reals: whatever is not real is read as four-byte longints.
// Every number is checked before the engine is called, which is why one bad number leaves the
// target unchanged.
void SetFromRecordNumberArray(SInt16 table, ConstStr255Param name, SInt16 mode,
                              const LangValue& array) {
  // A head whose count claims more than the storage holds reads no further.
  const SInt32 n = array.array.storage != nullptr ? StoredElementLimit(&array) : 0;
  std::vector<SInt32> records;
  // A negative n cast to size_t would become a huge reservation, hence the floor of 0.
  records.reserve(size_t(std::max<SInt32>(n, 0)));
  for (SInt32 i = 1; i <= n; ++i) {
    const SInt32 record =
        array.type == kRealArrayType
            ? RecordNumberFromReal(LoadArrayElement<double>(array.array.storage, i * 8))
            : LoadArrayElement<SInt32>(array.array.storage, i * 4);
    if (!RecordNumberInRange(table, record)) {
      // A number the method gave is no sign of damage in the data file.
      shell::ReportDataFileError(kArrayToRecordsItem, kRecordNumberNotInTable, table, record, true);
      return;
    }
    // Order and duplicates are passed on as given.
    records.push_back(record);
  }
  // Only a set falls back to UserSet; for the other modes an empty name stays empty.
  ConstStringPtr target = mode == kToNamedSet && name[0] == 0 ? kUserSetName : name;
  if (const SInt16 err =
          CreateSetFromRecordList(table, target, mode, SInt32(records.size()), records.data()))
    ReportRecordsFailure(kArrayToRecordsItem, err);
}

void Command640(CommandArgs* args, const CommandConstants& constants) {
  CommandFrameGuard frame(args);
  const bool toSet = constants.values[0] == 1;
  SInt16 next = 1;
  // Leaves `next` at the array parameter, whether or not a table came before it; the name follows
  // at next + 1.
  const SInt16 table = LeadingTable(args, &next);
  if (table == 0) return;
  VariableRef ref;
  LangValue array;
  if (!ArrayParamRef(args, next, &ref)) return;
  (void)FetchArrayValue(&ref, &array);
  if (shell::LanguageErrorCode() != 0) {
    ResetValueForRef(&ref, &array);
    return;
  }
  Str255 name;
  SetNameParam(args, SInt16(next + 1), name);
  switch (array.type) {
    case kBooleanArrayType:
      if (toSet)
        SetFromBooleanArray(table, name, array);
      else
        SelectionFromBooleanArray(table, name, array);
      break;
    case kLongintArrayType:
    case kRealArrayType:
      // Without a name 640 fills the current selection, while 641 makes a set in either case.
      SetFromRecordNumberArray(table, name,
                               toSet          ? kToNamedSet
                               : name[0] == 0 ? kToSelection
                                              : kToNamedSelection,
                               array);
      break;
    default: RaiseArgumentError(kErrRecordArrayKind); break;
  }
  ResetValueForRef(&ref, &array);
}

void Command646(CommandArgs* args, const CommandConstants&) {
  Str255 name;
  SetNameParam(args, 2, name);
  Handle set = FindNamedSet(name[0] == 0 ? kUserSetName : name);
  const SInt32 bits = set != nullptr ? NamedSetBitCount(set) : 0;
  LangValue fresh;
  // Record 0 sits in element 0, so a set of 5 bits gives a count of 4; the floor of 0 covers a
  // missing or empty set.
  if (!PrepareArrayValue(&fresh, kBooleanArrayType, std::max<SInt32>(bits - 1, 0), true, 0, true)) {
    ReportRecordsFailure(kRecordsToArrayItem, memFullErr);
    return;
  }
  if (bits > 0 && fresh.array.storage != nullptr) {
    const SInt32 bytes =
        std::min<SInt32>({SInt32(GetHandleSize(fresh.array.storage)), (bits + 7) / 8,
                          SInt32(GetHandleSize(set)) - kNamedSetHeadSize});
    if (bytes > 0) std::memcpy(*fresh.array.storage, *set + kNamedSetHeadSize, size_t(bytes));
  }
  if (!ReplaceArrayVariable(args, 1, &fresh)) return;
  // Raised after the variable has received its empty array, so a missing set both clears the array
  // and reports.
  if (set == nullptr) RaiseArgumentError(kErrNoSuchSet);
}

void Command647(CommandArgs* args, const CommandConstants&) {
  CommandFrameGuard frame(args);
  const CommandParam* first = ArgumentParam(*args, 1);
  // A table arrives as a field parameter with field number 0; anything else in first place is
  // taken as the array.
  const bool tableGiven = first != nullptr && first->kind == kParamField &&
                          first->field.field == 0 && first->field.table != 0;
  const SInt16 next = tableGiven ? 2 : 1;
  const SInt16 table = tableGiven ? first->field.table : DefaultTable();
  Str255 name;
  SetNameParam(args, SInt16(next + 1), name);
  if (table == 0 && name[0] == 0) {
    RaiseArgumentError(kErrNoDefaultTable);
    return;
  }
  // Cleared so that a null list is reported with its own cause and not with a code left by an
  // earlier call.
  LastFileError() = noErr;
  Handle list = GetNamedSelectionList(table, name);
  if (list == nullptr) {
    ReportRecordsFailure(kRecordsToArrayItem, LastFileError());
    return;
  }
  const SInt32 n = SInt32(GetHandleSize(list) / SInt32(sizeof(SInt32)));
  // Element 0 is no record: -1, the list one place up.
  SetHandleSize(list, Size(n + 1) * Size(sizeof(SInt32)));
  if (MemError() != noErr) {
    DisposeHandle(list);
    ReportRecordsFailure(kRecordsToArrayItem, memFullErr);
    return;
  }
  // The ranges overlap, so memmove is needed: {2, 5} grows to three places, moves up one and
  // becomes {-1, 2, 5}. The handle is dereferenced again because resizing may have moved it.
  std::memmove(*list + sizeof(SInt32), *list, size_t(n) * sizeof(SInt32));
  StoreArrayElement<SInt32>(list, 0, -1);
  LangValue fresh;
  fresh.type = kLongintArrayType;
  fresh.array.count = n;
  // The value now owns the list, and ReplaceArrayVariable stores or frees it, so it is not
  // disposed of here.
  fresh.array.storage = list;
  (void)ReplaceArrayVariable(args, next, &fresh);
}

void Command331(CommandArgs* args, const CommandConstants& constants) {
  SInt16 next = 1;
  // Passing kErrNoTable makes a missing table raise that error instead of the one 640 gets.
  const SInt16 table = LeadingTable(args, &next, kErrNoTable);
  if (table == 0) return;
  Str255 name;
  ParamName(args, next, name, kSetNameLength);
  // A failure stays in the engine error, where the engine leaves it.
  if (constants.values[0] == 1)
    (void)CopyNamedSelection(name, table);
  else
    (void)CutNamedSelection(name, table);
}

// 640 and 641 share one routine, as do 331 and 334; the first command constant tells each pair
// apart.
void RegisterSelectionArrayCommands() {
  RegisterCommandRoutine(640, Command640);
  RegisterCommandRoutine(641, Command640);
  RegisterCommandRoutine(646, Command646);
  RegisterCommandRoutine(647, Command647);
  RegisterCommandRoutine(331, Command331);
  RegisterCommandRoutine(334, Command331);
}

}  // namespace language::commands
