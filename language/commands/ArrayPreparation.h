// Array parameters that a command fills from scratch (lists of users, of
// request fields, of cached pages): each is read, emptied and written back
// before the command fills it, so a command that stops early leaves an empty
// array rather than the old elements.
#pragma once

#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "language/core/VariableRef.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The kind of array a command fills: a text array (text or string elements)
// or a numeric one (real, integer or longint elements).
enum class FilledArrayKind : UInt8 { kText, kNumber };

// An array parameter read, emptied and written back; the command appends to
// `value` and stores it with StorePreparedArray.
struct PreparedArray {
  VariableRef ref;
  LangValue value;
  bool ready = false;
};

// Prepares parameter i: its value is emptied in place; an undefined value
// becomes an empty array of the kind (a text array, or a real array for
// numbers); any other value an empty array of its own type. Under compiled
// code a value that is not already an array of the kind raises 61 instead.
// False (nothing to fill, out->ready clear) when the parameter is absent or
// no variable, or an error was raised.
bool PrepareArrayParameter(const CommandArgs& args, SInt16 i, FilledArrayKind kind,
                           PreparedArray* out);
// Writes the filled array back to its variable; nothing when not ready.
void StorePreparedArray(PreparedArray* array);

// Appends when the array is ready and of a kind that takes the element.
void AppendPreparedText(PreparedArray* array, ConstStr255Param text);
void AppendPreparedNumber(PreparedArray* array, SInt32 number);

}  // namespace language::commands
