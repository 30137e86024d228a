// Running one piece of tokenized code: a line of a method, a formula, or a
// code handle a caller builds. ExecuteCode is the single entry; it installs
// the frame, builds the cursor, and either evaluates the code as an
// expression or runs it as the statement of one line (ExecuteStatements): an
// assignment, a built-in command, a project method or a plug-in routine.
// Lines and control structures are walked by the line interpreter, which
// calls ExecuteCode once per line.
//
// LanguageErrorCode is the only error channel: an error does not stop
// ExecuteStatements, which still reads to the end of the line, but every
// evaluation it starts then ends after its first token, and nothing more is
// stored.
#pragma once

#include "language/core/Expressions.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

class TableStructure;

namespace language {

struct LineCursor;
struct MethodFrame;

// Errors raised by statements (ReportRuntimeError at the cursor's position),
// beside the evaluator's (Expressions.h) and the element checks'.
enum : SInt16 {
  kErrValueNotForField = 18,      // a value the field's type cannot take
  kErrAssignmentIncomplete = 37,  // a call after a target, or a target without :=
  kErrTypedConversion = 54,       // a value a typed variable or parameter cannot take
  kErrProcessStopping = 4448,     // the process was asked to stop
};

// Runs the code: as statements when `asStatements` is set (the result ends
// undefined), else as an expression whose value goes into *result. With a
// frame, that frame becomes current with its line replaced by `code`;
// without, a frame is made here from the other arguments (`context` is its
// form context, `flagByte` its form event and `descriptor` its object and
// target form context). CurrentMethodFrame is put back on every way out. A
// code handle whose length word is -1 is native code only: it raises 48 and
// runs nothing.
void ExecuteCode(TableStructure* defaultTable, void* context, Handle code, bool asStatements,
                 LangValue* result, SInt16 tableNumber, UInt8 flagByte, void* descriptor,
                 SInt16 parameterCount, Handle parameters, MethodFrame* frame);

// Runs the statement of the line at the cursor; a non-zero mode does nothing.
void ExecuteStatements(UInt8 mode, LineCursor* cursor);

// Assigns the value (consumed) to the whole variable of that scope and name:
// an undefined variable is created, an array takes a number as its selected
// element, a typed variable converts, anything else is replaced. A non-zero
// localTableKey names the run (its call number) whose local table holds a
// local variable reached through a pointer; when that run is gone the value
// is dropped.
void AssignWholeVariable(UInt8 scope, ConstStr255Param name, SInt32 localTableKey, LangValue* value,
                         LineCursor* cursor);

// Converts *value into the type of *typed and stores it there; false (after
// error 54, at the cursor's position when one is given) when the pair does
// not convert. *value is consumed either way.
bool ConvertIntoTypedValue(LangValue* value, LangValue* typed, LineCursor* cursor);

}  // namespace language
