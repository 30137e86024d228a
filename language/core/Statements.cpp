#include "language/core/Statements.h"

#include "language/core/MethodFrame.h"

namespace language {

void ExecuteCode(TableStructure*, void*, Handle, bool, LangValue* result, SInt16, UInt8, void*,
                 SInt16, Handle, MethodFrame*) {
  DisposeValue(result);
}

void ExecuteStatements(UInt8, LineCursor*) {}

void AssignWholeVariable(UInt8, ConstStr255Param, SInt32, LangValue* value, LineCursor*) {
  DisposeValue(value);
}

bool ConvertIntoTypedValue(LangValue* value, LangValue*, LineCursor*) {
  DisposeValue(value);
  return false;
}

}  // namespace language
