/*
 * Holds the rules that commands share for taking parameters and giving results: record numbers
 * from reals, the table a command works on, texts cut to their limits, and lists stored as arrays.
 * The readers answer 0 or false when a parameter does not fit, and the caller decides what
 * follows. Text arrays are built in the shared WorkValue, so preparing, appending, checking for
 * errors and storing must follow one another with no other use of it between. A failed build
 * empties WorkValue and PreviousValue before the memory error is reported.
 */
#include "language/commands/CommandConventions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/selection/Selection.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "framework/system/TextSettings.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/RecordDeletion.h"
#include "language/core/RuntimeErrors.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ShellHelpers.h"
#include "shell/TaskUser.h"

namespace language::commands {

// The fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2. The bounds are tested
// before the cast, because converting a real outside the range is undefined; 2147483647.9 still
// passes, as it truncates to the largest SInt32. Infinities, NaN and anything beyond give 0.
SInt32 RecordNumberFromReal(double number) {
  if (!std::isfinite(number) || number >= 2147483648.0 || number <= -2147483649.0) return 0;
  return static_cast<SInt32>(std::trunc(number));
}

// The old value is disposed of while its type still says what it holds; only then are the type and
// number overwritten.
void SetRealResult(CommandArgs* args, double number) {
  if (args->result == nullptr) return;
  DisposeValue(args->result);
  args->result->type = kRealType;
  args->result->real = number;
}

// Stored records count from 0, so with 10 slots 0 to 9 pass. Numbers from kFirstTransactionRecord
// are accepted only inside a transaction, and that sum is made in 64 bits so that it cannot
// overflow.
bool RecordNumberInRange(SInt16 table, SInt32 record) {
  if (record >= 0 && record < RecordSlotCount(table)) return true;
  return InTransaction() && record >= kFirstTransactionRecord &&
         SInt64(record) <= SInt64(kFirstTransactionRecord) + CountTransactionNewRecords(table);
}

// The text is read in full and then cut by TruncatePString, so that the cut respects whole
// characters.
void ParamName(const CommandArgs* args, SInt16 i, Str255 name, SInt16 limit) {
  ParamText(args, i, name);
  if (name[0] > limit) TruncatePString(name, limit);
}

// A fixed string keeps its type and declared length; any other result is replaced by a new text,
// or by an empty value if that cannot be made. `bytes` must not point into the old result, which
// is released before the copy, and `limit` must not be negative.
void SetTextResult(CommandArgs* args, const void* bytes, SInt32 length, SInt32 limit) {
  LangValue* result = args->result;
  if (result == nullptr) return;
  length = std::clamp<SInt32>(length, 0, limit);
  if (result->type == kFixedStringType) {
    const SInt16 declared = std::clamp<SInt16>(result->declaredLength, 0, 255);
    // Cut first on bytes, then to whole characters of the declared length.
    const SInt32 kept = std::min<SInt32>(length, 255);
    // The length byte holds at most 255. For 300 bytes and a declared length of 20, 255 are copied
    // first and the string is then truncated to 20, so TruncatePString has the bytes around the
    // cut to judge by.
    result->string[0] = static_cast<UInt8>(kept);
    if (kept > 0) std::memcpy(result->string + 1, bytes, size_t(kept));
    if (result->string[0] > declared) TruncatePString(result->string, declared);
    return;
  }
  DisposeValue(result);
  if (!MakeTextValue(result, bytes, length)) *result = LangValue{};
}

// Steps back one byte when the cut would split a double-byte character: with a limit of 10 and a
// first byte at offset 9, the answer is 9. Text within the limit is not examined, and a negative
// length counts as 0.
SInt32 WholeCharacterLength(const void* bytes, SInt32 length, SInt32 limit) {
  if (length <= limit) return std::max<SInt32>(length, 0);
  if (limit <= 0) return 0;
  // The offset goes to the script call as an SInt16, so a limit above 32767 is cut on the plain
  // byte.
  if (TextSettings().doubleByteScriptActive && limit <= 32767 &&
      CharacterByteType(bytes, SInt16(limit - 1), smCurrentScript) == smFirstByte)
    return limit - 1;
  return limit;
}

void SetTextResult(CommandArgs* args, ConstStr255Param text) {
  SetTextResult(args, text + 1, text[0]);
}

SInt16 DefaultTable() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr ? process->defaultTable : 0;
}

// A table is passed as a field parameter with field number 0. `next` tells the caller where its
// other parameters begin: 2 after a table, 1 when the default table is used. A `missingError` of 0
// keeps a missing default silent; the answer is 0 either way, so callers must test it.
SInt16 LeadingTable(const CommandArgs* args, SInt16* next, SInt16 missingError) {
  const CommandParam* first = ArgumentParam(*args, 1);
  if (first != nullptr && first->kind == kParamField && first->field.field == 0 &&
      first->field.table != 0) {
    *next = 2;
    return first->field.table;
  }
  *next = 1;
  const SInt16 table = DefaultTable();
  if (table == 0 && missingError != 0) RaiseArgumentError(missingError);
  return table;
}

// 0 stands for no marker, whether the parameter is missing or of another kind.
UInt8 OperatorMarker(const CommandArgs* args, SInt16 i) {
  const CommandParam* param = ArgumentParam(*args, i);
  return param != nullptr && param->kind == kParamOperator ? param->operatorCode : 0;
}

void ShowFirstSelectedRecord(SInt16 table) {
  TableState* state = GetTableState(table);
  if (state == nullptr) return;
  // Positions count from 0, so this matches the record fetched below. With an empty selection the
  // current record is unloaded instead, or the old one would stay current.
  state->position = 0;
  if (SelectionCount(table) > 0)
    GotoRecordAndSelect(GetSelectedRecordNumber(0, table), table, false);
  else
    UnloadCurrentRecord(table);
}

void ReportMemoryFailure(SInt16 item) {
  shell::ReportCommandError(item, memFullErr);
  // Set after the report, whose reading of the texts records its own result.
  LastFileError() = memFullErr;
}

// True only when the array was stored; on false the variable has not been given the new list.
bool StoreTextListArgument(CommandArgs& args, SInt16 i, const std::vector<std::string>& texts,
                           SInt16 failureItem) {
  PrepareTextArrayArgument(args, i, 0);
  for (const std::string& text : texts) {
    Str255 element;
    element[0] = 0;
    // A text over 255 bytes becomes an empty element rather than a shortened one. It still takes
    // its place, so later elements keep their index.
    if (text.size() <= 255) {
      element[0] = UInt8(text.size());
      text.copy(reinterpret_cast<char*>(element + 1), text.size());
    }
    AppendTextArrayElement(element);
  }
  if (LastFileError() != noErr) {
    DisposeValue(&WorkValue());
    PreviousValue() = LangValue{};
    ReportMemoryFailure(failureItem);
    return false;
  }
  // Another error is already raised, so nothing is stored and no second one is reported.
  if (shell::LanguageErrorCode() != 0) return false;
  StoreArrayArgument(args, i, &WorkValue());
  return true;
}

void StoreTextInVariableArgument(CommandArgs& args, SInt16 i, ConstStr255Param text) {
  // The parameter layer's text write-back is this rule already.
  SetArgumentText(args, i, text);
}

// Takes three slots in a row: a handle, a position carried in the pointer's own value, and a null
// that marks the form. `i` counts from 1, so i = 2 reads params[1], params[2] and params[3] and
// needs a count of at least 4.
bool CodePositionParam(const CommandArgs* args, SInt16 i, Handle* code, SInt16* position) {
  if (i < 1 || i + 2 > args->count || args->params[i + 1] != nullptr) return false;
  *code = static_cast<Handle>(args->params[i - 1]);
  *position = SInt16(reinterpret_cast<std::intptr_t>(args->params[i]));
  return *code != nullptr;
}

void StoreNamesAndNumbers(CommandArgs* args, SInt16 namesAt,
                          const std::vector<std::pair<std::string, SInt32>>& entries) {
  // STR# 91: an array that cannot be filled.
  constexpr SInt16 kItemArrayFilling = 62;
  const SInt32 n = SInt32(entries.size());
  PrepareTextArrayArgument(*args, namesAt, 0);
  for (const auto& [name, number] : entries) {
    Str255 text;
    // Names over 255 bytes are shortened here, unlike in StoreTextListArgument, which empties
    // them.
    shell::CopyToPascalString(name.data(), SInt16(std::min<size_t>(name.size(), 255)), text);
    AppendTextArrayElement(text);
  }
  if (LastFileError() != noErr) {
    DisposeValue(&WorkValue());
    PreviousValue() = LangValue{};
    ReportMemoryFailure(kItemArrayFilling);
  } else if (shell::LanguageErrorCode() == 0) {
    StoreArrayArgument(*args, namesAt, &WorkValue());
  }
  LangValue numbers;
  // True means the array could not be prepared. It is made with all n elements at once, also when
  // the names failed; elements count from 1, so entries[0] fills element 1.
  if (!PrepareNumberArrayArgument(*args, SInt16(namesAt + 1), n, &numbers)) {
    for (SInt32 i = 0; i < n; ++i)
      SetArrayNumberElement(&numbers, i + 1, entries[size_t(i)].second);
    StoreArrayArgument(*args, SInt16(namesAt + 1), &numbers);
  } else if (LastFileError() != noErr && shell::LanguageErrorCode() == 0) {
    // An array the variable keeps may still share its storage: the variable
    // owns it, nothing is released.
    numbers = LangValue{};
    PreviousValue() = LangValue{};
    ReportMemoryFailure(kItemArrayFilling);
  }
  SetOK(1);
}

}  // namespace language::commands
