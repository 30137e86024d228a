#include "language/core/ArrayVariables.h"

#include "language/core/ArrayStorage.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableAccess.h"
#include "shell/ErrorReporting.h"

namespace {

// The element kinds the insertion and deletion serve.
bool IsElementKind(UInt8 type) { return type >= kTwoDimArrayType && type <= kBooleanArrayType; }

// The variable as a value again: the head and type read, the rest clear.
LangValue AsValue(const ArrayVariable& array) {
  LangValue value;
  value.type = array.type;
  value.array = array.head;
  return value;
}

}  // namespace

ArrayVariable ReadArrayVariable(UInt8 scope, ConstStr255Param name) {
  ArrayVariable out;
  if (name == nullptr || name[0] == 0) return out;
  LangValue value;
  UInt32 stamp = 0;
  if (!GetTypedVariable(nullptr, scope, name, &value, nullptr, nullptr, &stamp)) return out;
  out.found = true;
  out.type = value.type;
  out.stamp = stamp;
  if (IsArrayType(value.type)) out.head = value.array;
  return out;
}

bool WriteArrayVariable(UInt8 scope, ConstStr255Param name, const ArrayVariable& array) {
  if (name == nullptr || name[0] == 0 || !array.found) return false;
  // The table holds these handles already: storing the head back over them
  // frees nothing and copies nothing; the variable's counter moves.
  const LangValue value = AsValue(array);
  return SetTypedVariable(nullptr, scope, name, &value, nullptr, nullptr);
}

bool InsertArrayVariableElements(UInt8 scope, ConstStr255Param name, SInt32 position,
                                 SInt32 count) {
  ArrayVariable array = ReadArrayVariable(scope, name);
  if (!array.found || !IsElementKind(array.type)) return false;
  if (shell::LanguageErrorCode() != 0 || position < 1 || array.head.storage == nullptr)
    return false;
  if (count <= 0) return true;
  LangValue value = AsValue(array);
  if (!InsertArrayElements(&value, position, count)) return false;
  array.head = value.array;
  return WriteArrayVariable(scope, name, array);
}

bool DeleteArrayVariableElements(UInt8 scope, ConstStr255Param name, SInt32 position,
                                 SInt32 count) {
  ArrayVariable array = ReadArrayVariable(scope, name);
  if (!array.found || !IsElementKind(array.type) || array.head.storage == nullptr) return false;
  if (shell::LanguageErrorCode() != 0) return false;
  LangValue value = AsValue(array);
  const SInt32 last = StoredElementLimit(&value);
  if (position < 1 || position > last || count <= 0) return false;
  // Frees what the removed elements own, moves the rest down and shrinks.
  DeleteArrayElements(&value, position, count);
  array.head = value.array;
  return WriteArrayVariable(scope, name, array);
}
