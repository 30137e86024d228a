// The execution frame of one running method, and the values around method
// runs that the process switch keeps apart per process.
//
// A frame lives on the stack of the call that runs the method (or of the
// code run without a method); CurrentMethodFrame names the innermost one of
// the running process and is saved and restored with the process's other
// globals, so a method that yields finds its frame again. Whoever installs a
// frame saves the previous pointer and puts it back when the run ends. Every
// process starts with a root frame of its own, made by StartProcess.
//
// The error-handling method's words are the process context's: the
// reporters of the shell record a command error in the same word while the
// same flag is set, so the reporters, the method calls and the form window
// handler read one pair.
#pragma once

#include "platform/MacTypes.h"
#include "platform/ProcessGlobals.h"
#include "shell/TaskUser.h"

class TableStructure;

namespace language {

struct MethodFrame {
  // The table that field references written without a table resolve to;
  // nil when none.
  TableStructure* defaultTable = nullptr;
  // The default table's number, never negative: a caller's negative number
  // is stored as its magnitude.
  SInt16 tableNumber = 0;
  // The object the method runs for (a form object or another framework
  // object), adjusted to its virtual base by the caller; nil for none.
  void* object = nullptr;
  // The form context object-name lookups start in; nil for none.
  void* formContext = nullptr;
  // The form window context the object answered when the frame was built;
  // nil without an object.
  void* targetFormContext = nullptr;
  UInt8 formEvent = 0;  // the form event the method runs for; 0 none
  // $1 to $n; -1 or 0 when the method has none.
  SInt16 parameterCount = 0;
  // n + 1 values back to back, element 0 the result $0; owned by the caller.
  // Nil without parameters and result.
  Handle parameters = nullptr;
  // The line of tokenized code running now; nil until the first line.
  Handle currentLine = nullptr;
  // The id of the method's tokenized code, for the call chain and the
  // debugger; 0 for code run without a method.
  SInt16 methodId = 0;
};

// The running process's innermost frame; null outside any method.
inline MethodFrame*& CurrentMethodFrame() {
  return reinterpret_cast<MethodFrame*&>(platform::gProcessGlobals.currentMethodFrame);
}

// Program-wide values of method runs, not switched with the process.
struct MethodCallGlobals {
  // Bytes by which every free-stack threshold is lowered: 4,000 while the
  // error-handling method runs for a stack overflow, else 0. It holds for
  // every process that runs meanwhile.
  SInt32 stackReserve = 0;
  // Set by the runtime error dialog's Edit choice; the interpreter turns it
  // into the stop code 2001 after the current line.
  UInt8 editRequest = 0;
};
MethodCallGlobals& MethodCalls();
inline SInt32& StackReserve() { return MethodCalls().stackReserve; }

// The code of the last command error reported while the error-handling
// method was armed, and the flag that arms it.
inline SInt16& HandlerErrorCode(shell::taskuser& process) { return process.methodError; }
inline UInt8& ErrorMethodArmed(shell::taskuser& process) { return process.methodRunning; }

// The interpreter's program-wide values saved around the creation of a
// process, which runs its first slice on them (the current frame, the local
// and process variable tables): an opaque record that
// RestoreInterpreterState consumes (null when there was no room to save).
// The tables are cleared for the new process.
void* SaveInterpreterState();
void RestoreInterpreterState(void* saved);

// The root frame a new process starts with: the process context's empty
// locked handle is given room for a frame, which becomes the current one.
void SetCurrentMethodFrame(Handle rootFrame);

}  // namespace language
