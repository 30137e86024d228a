/*
 * Answers the commands that ask about or change a database's structure: they turn table and field
 * numbers into pointers or names and back, report field, relation and trigger properties, register
 * and list display names, and read or set parameters. Operands pass through shared helpers that
 * accept either a pointer or numbers and check them against the open structure, where tables and
 * fields count from 1. Answers go to the function result or into variables given as parameters.
 * The names registered by 601 and 602 are what 803 and 804 list afterwards. The last function
 * binds the command numbers, and a routine bound to several tells them apart by args->command.
 */
#include "language/commands/StructureCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/data/records/DisplayNames.h"
#include "engine/data/records/RelationModes.h"
#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/Int64Words.h"
#include "framework/system/PStrings.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/FormChoiceHooks.h"
#include "language/commands/PointerCommands.h"
#include "language/core/Expressions.h"
#include "language/core/FormulaTokenizer.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/StructureLookups.h"
#include "language/core/TokenizedCode.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ShellHelpers.h"

namespace language::commands {

namespace {

// The parameter layer's selector whose value is a text.
constexpr SInt32 kScTextSelector = 36;
// Counts as a text when 642 sets it; 643 answers only its number and stores no text.
constexpr SInt32 kScDiagnosticSelector = 666;
// The longest name a display name is read as before it is checked.
constexpr UInt8 kScTitleReadLength = 80;
// The numeric kinds 969's variable may hold beside the plain numbers.
constexpr UInt8 kScNumericKindA = 27;
constexpr UInt8 kScNumericKindB = 28;

// A Pascal string keeps its length in one byte, so anything past 255 characters is cut.
void ScToPString(const std::string& text, Str255 out) {
  shell::CopyToPascalString(text.data(), SInt16(std::min<size_t>(text.size(), 255)), out);
}

// The range is tested on the full 32-bit number, before the cast: 65537 is refused here, where a
// cast first would have turned it into table 1. Callers rely on nil as the sign of a table that
// does not exist.
TableStructure* ScTableAt(SInt32 table) {
  TableStructureList& tables = OpenTableStructures();
  if (table < 1 || table > tables.Count()) return nullptr;
  return tables.Structure(SInt16(table));
}

// Lets ResolveFieldOperands choose between a table and field number pair and a pointer.
bool ScIsNumberType(UInt8 type) {
  return type == kRealType || type == kLongintType || type == kInt64Type;
}

// A parameter that names a variable (a field or an operator does not).
CommandParam* ScVariableAt(const CommandArgs* args, SInt16 i) {
  CommandParam* param = ArgumentParam(*args, i);
  if (param == nullptr || param->kind == kParamOperator || param->kind == kParamField)
    return nullptr;
  return param;
}

// Output parameter i receives a number: an 8-byte integer variable through
// the 8-byte conversion, a longint as it is, anything else as a real.
void ScWriteNumber(CommandArgs* args, SInt16 i, SInt32 n) {
  CommandParam* param = ScVariableAt(args, i);
  // An output that is missing or is no variable is passed over without an error, so a caller may
  // give fewer outputs than the command has.
  if (param == nullptr) return;
  // A method parameter takes the plain path below, whatever its type.
  if (param->kind != kParamMethodParameter && GetArgumentType(*args, i) == kInt64Type) {
    VariableRef ref = MakeVariableRef(*param);
    LangValue value;
    value.type = kInt64Type;
    LongintToInt64(&value.int64, n);
    SetVariableRefValue(&ref, &value);
    return;
  }
  SetArgumentLong(*args, i, n);
}

// Passes over a missing output, a field, an operator or a method parameter, and raises nothing.
void ScWriteBoolean(CommandArgs* args, SInt16 i, bool flag) {
  CommandParam* param = ScVariableAt(args, i);
  if (param == nullptr || param->kind == kParamMethodParameter) return;
  VariableRef ref = MakeVariableRef(*param);
  SetVariableRefBoolean(&ref, flag ? 1 : 0);
}

// The table a pointer value names: -1 when the value is no pointer, 0 for a
// nil or variable pointer, else its table (and *field its field).
SInt32 ScPointedTable(const LangValue* value, SInt16* field) {
  // Callers use the sign: -1 means try the operand as a number, 0 means a pointer that names no
  // table. *field is written only for a field pointer, so callers set it to 0 beforehand.
  if (value == nullptr || value->type != kPointerType) return -1;
  const PointerRecord record = PointerValueRecord(value);
  if (IsNilPointer(record)) return 0;
  const PointerTarget target = ReadPointerRecord(record);
  if (target.kind != kFieldPointerKind) return 0;
  if (field != nullptr) *field = target.field.field;
  return target.field.table;
}

// Both types count as pictures; 685 reports no choice list for them and 686 no relation.
bool ScIsPictureType(UInt8 type) { return type == kFieldPicture || type == kFieldPictureLike; }

// 602 and 804: the table structure their first parameter names; a
// subtable field names its subtable. Raises 6 for any other field; nil
// then, and nil for a table that does not exist.
TableStructure* ScTitlesStructure(const CommandArgs* args) {
  const CommandParam* param = ArgumentParam(*args, 1);
  if (param == nullptr || param->kind != kParamField) return nullptr;
  FieldRefWords ref = param->field;
  // A reference with table 0 belongs to the default table, which must be filled in before the
  // reference becomes a token.
  if (ref.table == 0) ref.table = DefaultTable();
  CodeToken token;
  FieldRefToToken(ref, &token);
  TableStructure* owner = nullptr;
  SInt16 field = 0;
  ResolveFieldPointer(token, &owner, &field);
  if (owner == nullptr) return nullptr;
  // Field 0 means that the parameter named the whole table.
  if (field == 0) return owner;
  if (!owner->Field(field).IsSubtable()) {
    RaiseArgumentError(kErrNotASubtableField);
    return nullptr;
  }
  return owner->Subtable(field);
}

// The display-name lock for the life of a command: other processes wait,
// yielding, until it is given back.
class ScDisplayNamesHold {
 public:
  ScDisplayNamesHold() { LockDisplayNames(); }
  // Runs on every return from 601 and 602, those after a raised error included, so no early return
  // needs to unlock.
  ~ScDisplayNamesHold() { (void)UnlockDisplayNames(noErr); }
  ScDisplayNamesHold(const ScDisplayNamesHold&) = delete;
  ScDisplayNamesHold& operator=(const ScDisplayNamesHold&) = delete;
};

// The two arrays 601 and 602 register: names (text or string array) and
// numbers (real, integer or longint array), read as they stand.
struct ScTitleArrays {
  LangValue names;
  LangValue numbers;
  SInt32 count = 0;
};

// Answers false without raising when a variable is missing, and raises only when both are there
// but one is of the wrong kind.
bool ScReadTitleArrays(CommandArgs* args, SInt16 first, ScTitleArrays* arrays) {
  if (GetArgumentVariable(*args, first) == nullptr) return false;
  // GetArgumentVariable hands its value over in PreviousValue, which the second call uses again,
  // so the names must be copied out before the numbers are asked for.
  CopyValueShallow(&PreviousValue(), &arrays->names);
  if (GetArgumentVariable(*args, SInt16(first + 1)) == nullptr) return false;
  CopyValueShallow(&PreviousValue(), &arrays->numbers);
  PreviousValue() = LangValue{};
  const UInt8 names = arrays->names.type;
  const UInt8 numbers = arrays->numbers.type;
  if ((names != kTextArrayType && names != kStringArrayType) ||
      (numbers != kRealArrayType && numbers != kIntegerArrayType && numbers != kLongintArrayType)) {
    RaiseArgumentError(kErrTitleArrayKind);
    return false;
  }
  // The names alone set the count. With 3 names and 2 numbers, ScNumberAt answers 0 for the third,
  // and ScCheckTitles refuses it as out of range.
  arrays->count = std::max<SInt32>(arrays->names.array.count, 0);
  return true;
}

// Elements count from 1. A missing or unusable number becomes 0, which is below every valid table
// or field number and so fails the caller's range check.
SInt32 ScNumberAt(const ScTitleArrays& arrays, SInt32 i) {
  if (i > arrays.numbers.array.count) return 0;
  const double n = GetArrayElementAsReal(&arrays.numbers, i);
  // Written as a negated test so that a NaN, for which both comparisons are false, is refused too.
  // It comes before the rounding because a value outside 32 bits could not be converted.
  if (!(n > -2147483648.0 && n < 2147483648.0)) return 0;
  // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and 0.4 gives 0.
  return SInt32(std::lround(n));
}

void ScNameAt(const ScTitleArrays& arrays, SInt32 i, Str255 name) {
  GetTextArrayElement(&arrays.names, i, name, kScTitleReadLength);
}

// A display name given with the option must read back as one name in a
// formula: a plain name in which a space would split it in two.
bool ScIsValidFormulaName(ConstStr255Param name) {
  // The search starts after the length byte and covers just the name's own characters. "Last name"
  // is refused for its space.
  return IsPlainName(name) && std::memchr(name + 1, ' ', name[0]) == nullptr;
}

// Every element's number in 1..limit (53) and, with the option, every name
// a plain name (36); the first failure raises and answers false.
bool ScCheckTitles(const ScTitleArrays& arrays, SInt32 limit, bool option) {
  // Only checks and stores nothing, so callers run it over the whole array before they change a
  // registration.
  for (SInt32 i = 1; i <= arrays.count; ++i) {
    const SInt32 n = ScNumberAt(arrays, i);
    if (n < 1 || n > limit) {
      RaiseArgumentError(kErrStructureNumberRange);
      return false;
    }
    // Without the option a name may hold spaces or other characters, as it is not registered in
    // list 1.
    if (!option) continue;
    Str255 name;
    ScNameAt(arrays, i, name);
    if (!ScIsValidFormulaName(name)) {
      RaiseArgumentError(kErrBadTitleName);
      return false;
    }
  }
  return true;
}

std::string ScStoredTitle(const ScTitleArrays& arrays, SInt32 i) {
  Str255 name;
  ScNameAt(arrays, i, name);
  // The cut comes after ScCheckTitles has seen up to 80 characters, so the stored title can be
  // shorter than the name that was checked.
  if (name[0] > kObjectNameLength) TruncatePString(name, kObjectNameLength);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// The table of 642, 643 and 969: a leading table reference, else the
// default table, else table 1; *next is the first parameter after it.
SInt16 ScParameterTable(const CommandArgs* args, SInt16* next) {
  // A reference with field 0 stands for a whole table. One that names a field is not taken as the
  // table, and *next stays at 1.
  const CommandParam* first = ArgumentParam(*args, 1);
  if (first != nullptr && first->kind == kParamField && first->field.field == 0 &&
      first->field.table != 0) {
    *next = 2;
    return first->field.table;
  }
  *next = 1;
  const SInt16 table = DefaultTable();
  return table != 0 ? table : 1;
}

}  // namespace

// Answers how many parameters the operands took, 1 for a pointer and 2 for a number pair, so that
// the caller knows where its outputs begin. *structure is set only when both numbers are above 0
// and the table exists. The field's upper bound is left to the caller.
SInt16 ResolveFieldOperands(const CommandArgs* args, TableStructure** structure, SInt16* table,
                            SInt16* field) {
  *structure = nullptr;
  *table = 0;
  *field = 0;
  SInt16 used = 1;
  const LangValue* value = ArgumentValue(*args, 1);
  if (value != nullptr && ScIsNumberType(value->type)) {
    *table = SInt16(ParamLong(args, 1));
    *field = SInt16(ParamLong(args, 2));
    used = 2;
  } else {
    const SInt32 pointed = ScPointedTable(value, field);
    *table = SInt16(std::max<SInt32>(pointed, 0));
    if (*table == 0) *field = 0;
  }
  if (*table > 0 && *field > 0) *structure = ScTableAt(*table);
  return used;
}

// Serves 252, 255 and 256. 252 works both ways: a pointer gives its table's number, and a number
// gives a pointer to that table. 255 answers the field count, and what remains is 256, the table's
// name.
void Command252(CommandArgs* args, const CommandConstants&) {
  const LangValue* value = ArgumentValue(*args, 1);
  if (value == nullptr) return;
  const SInt16 command = args->command;
  SInt32 table = ScPointedTable(value, nullptr);
  if (table == 0) return;  // a variable pointer or nil: the result stays
  if (table > 0) {
    // A pointer to a table that does not exist raises its own error, apart from the range error
    // that a bad number raises below.
    if (ScTableAt(table) == nullptr) {
      RaiseArgumentError(kErrNoSuchPointedTable);
      return;
    }
    if (command == 252) {
      SetNumber(args, table);
      return;
    }
  } else {
    table = ParamLong(args, 1);
    if (ScTableAt(table) == nullptr) {
      RaiseArgumentError(kErrStructureNumberRange);
      return;
    }
    if (command == 252) {
      PointerTarget target;
      target.kind = kFieldPointerKind;
      target.field.table = SInt16(table);
      SetPointerResult(args, MakePointerRecord(target));
      return;
    }
  }
  // Both branches above have checked the table, so its structure is used here without another test
  // for nil.
  if (command == 255) {
    SetNumber(args, ScTableAt(table)->FieldCount());
    return;
  }
  Str255 name;
  ScToPString(OpenTableStructures().Name(SInt16(table)), name);
  SetTextResult(args, name);
}

// Serves 253 and 257. For a pointer, 253 answers the field number; for numbers, it builds the
// pointer. 257 answers the name in both forms.
void Command253(CommandArgs* args, const CommandConstants&) {
  const LangValue* value = ArgumentValue(*args, 1);
  if (value == nullptr) return;
  const bool wantsName = args->command == 257;
  Str255 name = {0};
  if (value->type == kPointerType) {
    SInt16 field = 0;
    const SInt32 table = ScPointedTable(value, &field);
    // A nil or variable pointer answers an empty text and raises nothing.
    if (table <= 0) {
      SetTextResult(args, name);
      return;
    }
    // The number stands in the pointer itself, so the structure is not consulted.
    if (!wantsName) {
      SetNumber(args, field);
      return;
    }
    const TableStructure* structure = ScTableAt(table);
    // A pointer to a field that is not there leaves the name empty, while the same field given by
    // numbers raises the range error.
    if (structure != nullptr && field >= 1 && field <= structure->FieldCount())
      ScToPString(structure->Field(field).Name(), name);
    SetTextResult(args, name);
    return;
  }
  const SInt32 table = ParamLong(args, 1);
  const SInt32 field = ParamLong(args, 2);
  const TableStructure* structure = ScTableAt(table);
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) {
    RaiseArgumentError(kErrStructureNumberRange);
    return;
  }
  SInt32 subfield = 0;
  const TableStructure* subtable = nullptr;
  // The third number picks a field inside a subtable. Without it subtable stays nil, and the code
  // below takes that as the sign of the two-number form.
  if (args->count >= 3) {
    subfield = ParamLong(args, 3);
    subtable =
        structure->Field(SInt16(field)).IsSubtable() ? structure->Subtable(SInt16(field)) : nullptr;
    // A third number given for a field that is no subtable is refused with the same error as one
    // out of range.
    if (subtable == nullptr || subfield < 1 || subfield > subtable->FieldCount()) {
      RaiseArgumentError(kErrStructureNumberRange);
      return;
    }
  }
  if (!wantsName) {
    PointerTarget target;
    target.kind = kFieldPointerKind;
    target.field.table = SInt16(table);
    target.field.field = SInt16(field);
    // The pointer keeps the parent field and carries the subfield in its path: numbers 2, 5 and 3
    // give table 2, field 5 and path {3}.
    if (subtable != nullptr) {
      target.field.pathCount = 1;
      target.field.path[0] = SInt16(subfield);
    }
    SetPointerResult(args, MakePointerRecord(target));
    return;
  }
  ScToPString(subtable != nullptr ? subtable->Field(SInt16(subfield)).Name()
                                  : structure->Field(SInt16(field)).Name(),
              name);
  SetTextResult(args, name);
}

namespace {

// The descriptor 258, 685 and 686 report on (a view over the structure's
// own bytes), and the first output's position; nil (nothing to write) on a
// pending error, a table or field out of range, or no output parameter.
UInt8* ScFieldPropertiesOf(CommandArgs* args, SInt16* first) {
  TableStructure* structure = nullptr;
  SInt16 table = 0;
  SInt16 field = 0;
  const SInt16 used = ResolveFieldOperands(args, &structure, &table, &field);
  // Reading the operands can itself leave a language error, in which case no output may be
  // written. Only the field's upper bound is tested, since a nil structure already covers a table
  // or field below 1.
  if (shell::LanguageErrorCode() != 0 || structure == nullptr || field > structure->FieldCount())
    return nullptr;
  *first = SInt16(used + 1);
  if (ArgumentSlot(*args, *first) == nullptr) return nullptr;
  return structure->Field(field).Bytes();
}

}  // namespace

// Fills five outputs from i on: type, length, two flags and invisibility. With a pointer i is 2,
// with a number pair it is 3.
void Command258(CommandArgs* args, const CommandConstants&) {
  SInt16 i = 0;
  UInt8* bytes = ScFieldPropertiesOf(args, &i);
  if (bytes == nullptr) return;
  const FieldDescriptor descriptor(bytes);
  const FieldDescriptor* d = &descriptor;
  const bool subtable = d->IsSubtable();
  // A subtable's flags are not looked at; with 0 in their place, both flag outputs become false.
  const UInt8 flags = subtable ? 0 : d->Flags();
  ScWriteNumber(args, i, d->Type());
  // Only an alpha field has a length to report; the other types answer 0.
  ScWriteNumber(args, SInt16(i + 1), d->Type() == kFieldAlpha ? d->AlphaLength() : 0);
  ScWriteBoolean(args, SInt16(i + 2), (flags & kFieldIndexed) != 0);
  ScWriteBoolean(args, SInt16(i + 3), (flags & kFieldTargetOptionA) != 0);
  // Inverted, because the structure tells whether the field is visible and the output whether it
  // is invisible.
  ScWriteBoolean(args, SInt16(i + 4), !d->IsVisibleEntry());
}

void Command685(CommandArgs* args, const CommandConstants&) {
  SInt16 i = 0;
  UInt8* bytes = ScFieldPropertiesOf(args, &i);
  if (bytes == nullptr) return;
  const FieldDescriptor descriptor(bytes);
  const FieldDescriptor* d = &descriptor;
  Str255 name = {0};
  const bool subtable = d->IsSubtable();
  if (!subtable && !ScIsPictureType(d->Type()) && (d->Flags() & kFieldChoiceList) != 0) {
    // A choice list that is not found gives a position of 0 or less, and the name stays empty.
    const SInt16 position = FindChoiceListIndexById(d->ChoiceListId());
    if (position > 0) GetChoiceListNameAt(name, position);
  }
  // Stored even when empty, so the variable does not keep the text it held before the call.
  StoreTextInVariableArgument(*args, i, name);
  // For a subtable only the name is written; the three flag variables keep their values.
  if (subtable) return;
  const UInt8 flags = d->Flags();
  ScWriteBoolean(args, SInt16(i + 1), (flags & kFieldFlagBit5) != 0);
  // This output and the next are true when their bit is clear, the opposite of the one above.
  ScWriteBoolean(args, SInt16(i + 2), (flags & kFieldFlagBit2) == 0);
  ScWriteBoolean(args, SInt16(i + 3), (flags & kFieldTargetOptionB) == 0);
}

void Command686(CommandArgs* args, const CommandConstants&) {
  SInt16 i = 0;
  UInt8* bytes = ScFieldPropertiesOf(args, &i);
  if (bytes == nullptr) return;
  const FieldDescriptor descriptor(bytes);
  const FieldDescriptor* d = &descriptor;
  const UInt8 type = d->Type();
  // These types report no relation: the numbers become 0 and the flag false. All four outputs are
  // still written, so no old values remain in the variables.
  const bool none = d->IsSubtable() || ScIsPictureType(type) || type == kFieldBlob;
  ScWriteNumber(args, i, none ? 0 : d->RelatedTable());
  ScWriteNumber(args, SInt16(i + 1), none ? 0 : d->RelatedField());
  ScWriteNumber(args, SInt16(i + 2), none ? 0 : d->RelationValue());
  ScWriteBoolean(args, SInt16(i + 3), !none && (d->Flags2() & kRelationManyToOneAutomatic) != 0);
}

void Command687(CommandArgs* args, const CommandConstants&) {
  const LangValue* value = ArgumentValue(*args, 1);
  SInt32 table = ScPointedTable(value, nullptr);
  // Only -1, no pointer at all, is read as a number. A nil or variable pointer stays 0, finds no
  // structure and ends the command without an error.
  if (table < 0) table = ParamLong(args, 1);
  const TableStructure* structure = ScTableAt(table);
  if (structure == nullptr) return;
  ScWriteBoolean(args, 2, !OpenTableStructures().IsTableVisibleEntry(SInt16(table)));
  // The event's own number places its output, event e going to parameter 2 + e, so renumbering the
  // trigger constants would move the answers to other variables.
  for (SInt16 event = kTriggerSavingNew; event <= kTriggerLoading; ++event)
    ScWriteBoolean(args, SInt16(2 + event), structure->TriggerRunsOn(event));
}

void Command601(CommandArgs* args, const CommandConstants&) {
  ScDisplayNamesHold hold;
  // The option is known by the presence of a third parameter; its value is not read.
  const bool option = args->count == 3;
  ScTitleArrays arrays;
  if (!ScReadTitleArrays(args, 1, &arrays)) return;
  // The whole array is checked before the first title is stored, so a bad last element leaves the
  // registrations as they were.
  if (!ScCheckTitles(arrays, OpenTableStructures().Count(), option)) return;
  // List 0 receives the titles in any case; the option registers the same ones in list 1 as well.
  std::vector<SInt16> lists = {0};
  if (option) lists.push_back(1);
  std::vector<SInt16> order;
  for (SInt32 i = 1; i <= arrays.count; ++i) {
    const SInt16 table = SInt16(ScNumberAt(arrays, i));
    // ScCheckTitles has kept the number within 1 to the table count, which is why the structure is
    // dereferenced below without a test.
    const TableStructure* structure = ScTableAt(table);
    // The order follows the array and not the table numbers, and 803 lists the tables in it. A
    // number given twice enters it twice.
    order.push_back(table);
    for (const SInt16 list : lists) {
      DisplayNameRegistration* r = FindOrAddDisplayNameRegistration(*structure, list);
      r->name = ScStoredTitle(arrays, i);
      r->marked = true;
    }
  }
  for (const SInt16 list : lists) {
    // Has to wait until the loop has marked every registration that this call names.
    CompactDisplayNameRegistrations(list);
    RegisteredTables(list) = order;
  }
}

void Command602(CommandArgs* args, const CommandConstants&) {
  ScDisplayNamesHold hold;
  // One parameter more than in 601, because the table comes first.
  const bool option = args->count == 4;
  TableStructure* structure = ScTitlesStructure(args);
  if (structure == nullptr) return;
  std::vector<DisplayNameRegistration*> registrations = {
      FindOrAddDisplayNameRegistration(*structure, 0)};
  if (option) registrations.push_back(FindOrAddDisplayNameRegistration(*structure, 1));
  ScTitleArrays arrays;
  if (!ScReadTitleArrays(args, 2, &arrays)) return;
  if (!ScCheckTitles(arrays, structure->FieldCount(), option)) return;
  try {
    // Built in full before a registration is touched: running out of memory while it grows leaves
    // the earlier titles in place, and the failure is reported instead of leaving the command as
    // an exception.
    std::vector<FieldDisplayName> fields;
    fields.reserve(size_t(arrays.count));
    for (SInt32 i = 1; i <= arrays.count; ++i)
      fields.push_back(FieldDisplayName{SInt16(ScNumberAt(arrays, i)), ScStoredTitle(arrays, i)});
    for (DisplayNameRegistration* r : registrations) {
      r->fields = fields;
      r->fieldCount = SInt16(fields.size());
    }
  } catch (const std::bad_alloc&) {
    ReportMemoryFailure(kItemFieldTitles);
  }
}

void Command803(CommandArgs* args, const CommandConstants&) {
  const SInt16 list = args->count == 3 ? 1 : 0;
  TableStructureList& tables = OpenTableStructures();
  std::vector<std::pair<std::string, SInt32>> entries;
  // With no table registered in the list, the structure's own names are listed in table order.
  if (const SInt32 registered = DisplayNameRegistrationCount(list); registered > 0) {
    const std::vector<SInt16>& order = RegisteredTables(list);
    // Stops at the shorter of the two: an order of 3 tables with 2 registrations gives 2 steps.
    const size_t walked = std::min(order.size(), size_t(registered));
    for (size_t k = 0; k < walked; ++k) {
      const SInt16 t = order[k];
      const TableStructure* structure = ScTableAt(t);
      // The order was stored by an earlier call, so each table is looked up again, and one that is
      // missing or invisible is left out.
      if (structure == nullptr || !tables.IsTableVisibleEntry(t)) continue;
      entries.emplace_back(GetTableDisplayName(*structure, list), t);
    }
  } else {
    for (SInt16 t = 1; t <= tables.Count(); ++t)
      if (tables.IsTableVisibleEntry(t)) entries.emplace_back(tables.Name(t), t);
  }
  StoreNamesAndNumbers(args, 1, entries);
}

void Command804(CommandArgs* args, const CommandConstants&) {
  const SInt16 list = args->count == 4 ? 1 : 0;
  const TableStructure* structure = ScTitlesStructure(args);
  if (structure == nullptr) {
    SetOK(0);
    return;
  }
  std::vector<std::pair<std::string, SInt32>> entries;
  const DisplayNameRegistration* r = FindTableRegistration(*structure, list);
  // A negative field count sends the command to the structure's own names. A count of 0, which 602
  // stores for empty arrays, stays in this branch and lists no field.
  if (r != nullptr && r->fieldCount >= 0) {
    for (const FieldDisplayName& f : r->fields) {
      // The registered number is compared with the structure as it stands now, before it is used
      // to reach a field.
      if (f.field < 1 || f.field > structure->FieldCount()) continue;
      if (structure->Field(f.field).IsVisibleEntry()) entries.emplace_back(f.name, f.field);
    }
  } else {
    for (SInt16 f = 1; f <= structure->FieldCount(); ++f)
      if (structure->Field(f).IsVisibleEntry()) entries.emplace_back(structure->Field(f).Name(), f);
  }
  StoreNamesAndNumbers(args, 2, entries);
}

// Serves 642, which sets a parameter, and 643, which reads it. Both go through the same call, told
// apart by its third argument.
void Command642(CommandArgs* args, const CommandConstants&) {
  const bool set = args->command == 642;
  SInt16 next = 1;
  const SInt16 table = ScParameterTable(args, &next);
  const SInt32 selector = ParamLong(args, next);
  // Chooses which one of text and value is read from the parameters when setting; the other stays
  // empty or 0.
  const bool textual = selector == kScTextSelector || selector == kScDiagnosticSelector;
  Str255 text = {0};
  SInt32 value = 0;
  if (set && textual) ParamText(args, SInt16(next + 1), text);
  if (set && !textual) value = ParamLong(args, SInt16(next + 1));
  UInt8 unsupported = 0;
  const SInt32 answer =
      GetSetDatabaseParameter(table, selector, set ? 1 : 0, value, &unsupported, text);
  // A refusal is reported through this flag and not through the answer. It is tested first, so
  // that no result or text is stored for it.
  if (unsupported != 0) {
    RaiseArgumentError(kErrParameterRefused);
    return;
  }
  if (set) return;
  SetNumber(args, answer);
  // For this selector the number is the function's result, and the text goes into the parameter
  // after the selector.
  if (selector == kScTextSelector) SetArgumentText(*args, SInt16(next + 1), text);
}

void Command969(CommandArgs* args, const CommandConstants&) {
  SInt16 next = 1;
  const SInt16 table = ScParameterTable(args, &next);
  Str255 form;
  ParamName(args, next, form, kFormNameLength);
  const TableStructure* structure = ScTableAt(table);
  // structure may be nil here. FindFormByName must answer less than 1 for that, as the form list
  // is read through the pointer right after.
  const SInt16 position = FindFormByName(structure, form);
  if (position < 1) return;
  // The form is loaded whatever the selector, as the question is asked.
  const std::vector<UInt8>& list = structure->formList;
  const UInt8* entry = FormListEntryAt(list.data(), SInt32(list.size()), position);
  bool usesRightToLeft = false;
  const auto loads = GetFormChoiceHooks().formLoads;
  // The order of the tests matters: the hook is called only when it is installed and the entry
  // exists, and the flag is read only after a successful load has had the chance to set it.
  const bool loadedAndChecked = loads != nullptr && entry != nullptr &&
                                loads(table, FormEntryId(entry), &usesRightToLeft) &&
                                usesRightToLeft;
  // Only selector 0 gets an answer; any other ends here with the variable unchanged.
  if (ParamLong(args, SInt16(next + 1)) != 0) return;
  const SInt16 variable = SInt16(next + 2);
  const UInt8 type = GetArgumentType(*args, variable);
  if (type != kRealType && type != kIntegerType && type != kLongintType && type != kInt64Type &&
      type != kScNumericKindA && type != kScNumericKindB) {
    RaiseArgumentError(kErrNotANumberVariable);
    return;
  }
  // Answers 0 only when the form loaded and set the flag. A missing hook, a missing entry and a
  // failed load all answer 1.
  SetArgumentLong(*args, variable, loadedAndChecked ? 0 : 1);
}

// A number added to a shared routine must also be told apart inside it: Command252 treats whatever
// is not 252 or 255 as a request for the table's name, and Command642 takes whatever is not 642 as
// a read.
void RegisterStructureCommands() {
  for (const SInt16 n : {252, 255, 256}) RegisterCommandRoutine(n, Command252);
  for (const SInt16 n : {253, 257}) RegisterCommandRoutine(n, Command253);
  RegisterCommandRoutine(258, Command258);
  RegisterCommandRoutine(685, Command685);
  RegisterCommandRoutine(686, Command686);
  RegisterCommandRoutine(687, Command687);
  RegisterCommandRoutine(601, Command601);
  RegisterCommandRoutine(602, Command602);
  RegisterCommandRoutine(803, Command803);
  RegisterCommandRoutine(804, Command804);
  RegisterCommandRoutine(642, Command642);
  RegisterCommandRoutine(643, Command642);
  RegisterCommandRoutine(969, Command969);
}

}  // namespace language::commands
