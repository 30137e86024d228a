#include "language/commands/InternalOperators.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/TableStructure.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/Int64Words.h"
#include "framework/system/RealFunctions.h"
#include "framework/system/SortOrder.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/CommandCalls.h"
#include "language/core/FieldOperands.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/ValueNumbers.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

// Operand i (from 1) of the list, as the value it points to; nil when the
// list is shorter.
LangValue* OperatorOperand(const CommandArgs* args, SInt16 i) {
  if (args == nullptr || args->params == nullptr || i < 1 || i > args->count) return nullptr;
  return static_cast<LangValue*>(args->params[i - 1]);
}

// The comparisons' answer: a 16-bit -1, 0 or 1 in the result.
void SetOrder(SInt16 order) {
  LangValue* result = CurrentCommandResult();
  if (result == nullptr) return;
  result->type = kIntegerType;
  result->integer = order;
}

// CompareTextSorted answers 0 (equal), 1 (the first sorts after) or 2 (it
// sorts before).
SInt16 OrderOfSortedComparison(UInt8 comparison) {
  return comparison == 0 ? 0 : (comparison == 1 ? 1 : -1);
}

// The characters of an alpha, fixed-length string or text operand. A text
// gives at most what its handle holds.
struct Characters {
  const void* bytes = nullptr;
  SInt32 length = 0;
};
Characters CharactersOf(const LangValue& value) {
  if (value.type == kTextType) {
    if (value.handle == nullptr || *value.handle == nullptr) return {};
    const SInt32 held = SInt32(std::min<Size>(GetHandleSize(value.handle), 0x7FFFFFFF));
    return {*value.handle, std::clamp<SInt32>(value.size, 0, held)};
  }
  if (value.type == kFixedStringType || value.type == kAlphaType)
    return {value.string + 1, value.string[0]};
  return {};
}

// The comparisons take lengths of 16 bits; texts never hold more.
SInt16 ComparedLength(SInt32 length) { return SInt16(std::min<SInt32>(length, 32767)); }

// 2054 and 2055: the alpha against the text, in the order the operator
// names them. An empty text (no handle) is decided by the alpha alone.
void CompareAlphaWithText(const LangValue* alpha, const LangValue* text, bool alphaFirst) {
  if (alpha == nullptr || text == nullptr) return;
  const Characters a = CharactersOf(*alpha);
  if (text->handle == nullptr) {
    const SInt16 alphaSide = a.length == 0 ? 0 : 1;
    SetOrder(alphaFirst ? alphaSide : SInt16(-alphaSide));
    return;
  }
  const Characters t = CharactersOf(*text);
  const Characters& first = alphaFirst ? a : t;
  const Characters& second = alphaFirst ? t : a;
  SetOrder(OrderOfSortedComparison(CompareTextSorted(
      first.bytes, second.bytes, ComparedLength(first.length), ComparedLength(second.length))));
}

bool IsOperatorNumber(const LangValue& value) {
  return value.type == kLongintType || value.type == kRealType || value.type == kInt64Type;
}

// 2064 and 2065: the field the first operand names, in this process's
// current record of its table; false when the table or the record is
// missing.
struct BlobField {
  TableStructure* table = nullptr;
  RecordBuffer* record = nullptr;
  SInt16 field = 0;
};
bool ResolveBlobField(const CommandArgs* args, BlobField* out) {
  if (args == nullptr || args->params == nullptr || args->count < 1 || args->params[0] == nullptr)
    return false;
  const auto& reference = *static_cast<const CodeToken*>(args->params[0]);
  ResolveFieldArgument(reference, &out->table, &out->record, &out->field, CurrentSubtableContext());
  return out->table != nullptr && out->record != nullptr && out->field != 0;
}

// The operand as the 32-bit index or value the BLOB operators read.
SInt32 OperandLong(const CommandArgs* args, SInt16 i) {
  const LangValue* value = OperatorOperand(args, i);
  return value == nullptr ? 0 : ValueToLongint(value);
}

// Where a byte at `index` of the field value lies; nil outside its data.
UInt8* BlobByte(const FieldValue& value, SInt32 index) {
  if (value.handle == nullptr || *value.handle == nullptr || index < 0) return nullptr;
  if (Size(index) >= GetHandleSize(value.handle)) return nullptr;
  return reinterpret_cast<UInt8*>(*value.handle) + index;
}

}  // namespace

// Years, then months, then days, each as a signed 16-bit number.
void Command2052(CommandArgs* args, const CommandConstants&) {
  const LangValue* first = OperatorOperand(args, 1);
  const LangValue* second = OperatorOperand(args, 2);
  if (first == nullptr || second == nullptr) return;
  const DateRecord& a = first->date;
  const DateRecord& b = second->date;
  SInt16 order = 0;
  for (const auto& [x, y] :
       {std::pair{a.year, b.year}, std::pair{a.month, b.month}, std::pair{a.day, b.day}}) {
    if (x != y) {
      order = x < y ? -1 : 1;
      break;
    }
  }
  SetOrder(order);
}

void Command2054(CommandArgs* args, const CommandConstants&) {
  CompareAlphaWithText(OperatorOperand(args, 1), OperatorOperand(args, 2), true);
}

void Command2055(CommandArgs* args, const CommandConstants&) {
  CompareAlphaWithText(OperatorOperand(args, 2), OperatorOperand(args, 1), false);
}

void Command2056(CommandArgs* args, const CommandConstants&) {
  const LangValue* string = OperatorOperand(args, 1);
  const LangValue* number = OperatorOperand(args, 2);
  LangValue* result = CurrentCommandResult();
  if (string == nullptr || number == nullptr || result == nullptr) return;
  if (IsOperatorNumber(*string)) std::swap(string, number);
  SInt32 count = ValueToLongint(number);
  // A copy: the result slot may be the string's own value.
  const Characters source = CharactersOf(*string);
  const std::string pattern(static_cast<const char*>(source.bytes),
                            source.bytes == nullptr ? 0 : size_t(source.length));
  const SInt64 n = SInt64(pattern.size());

  if (result->type == kFixedStringType) {
    // Whole copies only, as many as the slot's length holds.
    const SInt64 capacity = std::clamp<SInt16>(result->declaredLength, 0, kStringMaxLength);
    const SInt64 copies = count < 1 || n == 0 ? 0 : std::min<SInt64>(count, capacity / n);
    for (SInt64 i = 0; i < copies; ++i)
      std::memcpy(result->string + 1 + i * n, pattern.data(), size_t(n));
    result->string[0] = UInt8(copies * n);
    return;
  }

  DisposeValue(result);
  result->type = kTextType;
  result->size = 0;
  result->handle = NewHandle(0);
  if (count > 0 && n > 0 && SInt64(count) * n > kRepeatedTextLimit)
    count = SInt32(kRepeatedTextLimit / n);
  if (count <= 0 || n == 0 || result->handle == nullptr) return;
  const SInt64 total = SInt64(count) * n;
  // A memory failure leaves the empty text.
  if (ResizeHandleQuiet(result->handle, Size(total)) != noErr) return;
  for (SInt64 i = 0; i < count; ++i)
    std::memcpy(*result->handle + i * n, pattern.data(), size_t(n));
  result->size = SInt32(total);
}

// The days from operand 2 to operand 1, in the kind of the result slot.
void Command2057(CommandArgs* args, const CommandConstants&) {
  const LangValue* first = OperatorOperand(args, 1);
  const LangValue* second = OperatorOperand(args, 2);
  LangValue* result = CurrentCommandResult();
  if (first == nullptr || second == nullptr || result == nullptr) return;
  double a = 0;
  double b = 0;
  DateRecordToDays(first->date, &a);
  DateRecordToDays(second->date, &b);
  const double days = a - b;
  switch (result->type) {
    case kInt64Type: ConvertToInt64(&result->int64, &days); return;
    case kLongintType: result->longint = RoundToLong(&days); return;
    default:
      DisposeValue(result);
      result->type = kRealType;
      result->real = days;
      return;
  }
}

// Reports the error without leaving it pending: the compiled code that
// raises it decides itself what happens next.
void Command2061(CommandArgs* args, const CommandConstants&) {
  if (args == nullptr || args->params == nullptr || args->count < 1) return;
  const SInt16 saved = shell::LanguageErrorCode();
  const auto code = SInt16(reinterpret_cast<std::intptr_t>(args->params[0]));
  if (code <= 0) {
    shell::ReportCommandError(0, code);
  } else {
    shell::taskuser* process = shell::CurrentProcessRecord();
    // A process with an error method handles its positive codes itself.
    if (process == nullptr || ErrorMethodName(*process)[0] == 0) (void)RaiseArgumentError(code);
  }
  shell::LanguageErrorCode() = saved;
}

void Command2064(CommandArgs* args, const CommandConstants&) {
  LangValue* target = OperatorOperand(args, 2);
  if (target == nullptr) return;
  const SInt32 index = OperandLong(args, 3);
  BlobField blob;
  if (!ResolveBlobField(args, &blob)) {
    StoreLongintInValue(0, target);
    return;
  }
  FieldValue value;
  if (GetRecordFieldValue(*blob.table, *blob.record, blob.field, &value) != noErr) return;
  if (const UInt8* byte = BlobByte(value, index)) StoreLongintInValue(*byte, target);
}

void Command2065(CommandArgs* args, const CommandConstants&) {
  const SInt32 index = OperandLong(args, 3);
  const SInt32 byteValue = OperandLong(args, 2);
  BlobField blob;
  if (!ResolveBlobField(args, &blob)) return;
  FieldValue value;
  if (GetRecordFieldValue(*blob.table, *blob.record, blob.field, &value) != noErr) return;
  if (UInt8* byte = BlobByte(value, index)) *byte = UInt8(byteValue & 0xFF);
  // Stored back in every case, which marks the record modified. The field's
  // own value goes back into its own place: nothing is copied that could
  // fail.
  (void)SetRecordFieldValue(*blob.table, *blob.record, blob.field, value);
}

void RegisterInternalOperatorCommands() {
  RegisterCommandRoutine(2052, Command2052);
  RegisterCommandRoutine(2054, Command2054);
  RegisterCommandRoutine(2055, Command2055);
  RegisterCommandRoutine(2056, Command2056);
  RegisterCommandRoutine(2057, Command2057);
  RegisterCommandRoutine(2061, Command2061);
  RegisterCommandRoutine(2064, Command2064);
  RegisterCommandRoutine(2065, Command2065);
}

}  // namespace language::commands
