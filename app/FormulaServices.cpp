#include "app/FormulaServices.h"

#include "engine/index/query/QueryByFormula.h"
#include "engine/index/sort/FieldKey.h"
#include "engine/index/sort/SortSelection.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/LangValue.h"
#include "language/core/Statements.h"
#include "language/core/TokenizedCode.h"
#include "platform/MacTypes.h"
#include "shell/ErrorReporting.h"

namespace app {
namespace {

Handle FormulaCode(const void* tokens) { return static_cast<Handle>(const_cast<void*>(tokens)); }

// True when the formula's tokens hold an assignment.
bool FormulaAssigns(Handle code) {
  SInt16 pos = 0;
  language::CodeToken tok;
  for (;;) {
    const SInt16 before = pos;
    language::NextToken(code, &tok, &pos);
    if (tok.bytes[0] == language::kTokEndOfLine || pos <= before) return false;
    if (tok.bytes[0] == language::kTokAssign) return true;
  }
}

// Runs the formula for the table's current record; the value is the
// caller's. Answers the language error the formula left: one left over from
// code run before must not stop a walk over a formula that ran well.
OSErr RunFormula(Handle code, SInt16 table, bool asStatements, LangValue* value) {
  TableStructure* structure = OpenTableStructures().Structure(table);
  shell::LanguageErrorCode() = 0;
  language::ExecuteCode(structure, nullptr, code, asStatements, value, table, 0, nullptr, 0,
                        nullptr, nullptr);
  return shell::LanguageErrorCode();
}

OSErr QueryFormula(const void* tokens, SInt16 table, bool* result) {
  Handle code = FormulaCode(tokens);
  if (code == nullptr) return paramErr;
  const bool assigns = FormulaAssigns(code);
  LangValue value;
  const OSErr err = RunFormula(code, table, assigns, &value);
  if (result != nullptr) *result = value.type == kBooleanType && value.boolean != 0;
  DisposeValue(&value);
  return err;
}

// The value as a sort key of the type it carries; a value of no key type
// sorts as an empty text.
void ValueToKey(const LangValue& value, FieldKey* key) {
  *key = FieldKey{};
  switch (value.type) {
    case kRealType:
      key->type = kFieldReal;
      key->real = value.real;
      break;
    case kLongintType:
    case kTimeType:
      key->type = value.type == kTimeType ? kFieldTime : kFieldLongint;
      key->number = value.longint;
      break;
    case kIntegerType:
      key->type = kFieldInteger;
      key->number = value.integer;
      break;
    case kBooleanType:
      key->type = kFieldBoolean;
      key->number = value.boolean;
      break;
    case kInt64Type:
      key->type = kFieldInteger64;
      key->number = Int64Value(value.int64);
      break;
    case kDateType:
      key->type = kFieldDate;
      key->number = (SInt64(value.date.year) << 32) | (SInt64(UInt16(value.date.month)) << 16) |
                    SInt64(UInt16(value.date.day));
      break;
    default:
      key->type = kFieldText;
      ValueToAlpha(&value, key->text);  // empty for a value without characters
      break;
  }
}

OSErr SortFormula(const void* formula, SInt16 table, FieldKey* key) {
  Handle code = FormulaCode(formula);
  if (code == nullptr) return paramErr;
  LangValue value;
  const OSErr err = RunFormula(code, table, false, &value);
  ValueToKey(value, key);
  DisposeValue(&value);
  return err;
}

}  // namespace

void InstallFormulaServices() {
  SetFormulaHook(QueryFormula);
  SetSortFormulaHook(SortFormula);
}

void RemoveFormulaServices() {
  SetFormulaHook(nullptr);
  SetSortFormulaHook(nullptr);
}

}  // namespace app
