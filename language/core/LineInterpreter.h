// The line interpreter: runs one tokenized method line by line for the
// method calls (MethodCalls.h). It gives the run a fresh local variable
// table, resolves the control statements itself (If/Else/End if, Case of,
// While, Repeat/Until, For/End for), hands every other line and every
// condition to ExecuteCode (Statements.h), yields when the process's slice
// has run out, lets the debugger stop before a line (debugger/LineBreaks.h),
// and stops at the first pending language error after the process's
// error-handling method has had its turn.
//
// Two forms of method code. Text code (a negative line count) finds its
// control flow by scanning forward over the lines' first tokens, keeping a
// nesting depth, and keeps its open loops on a loop stack. Flow code (a
// positive count) has the flow in each line's header: the next line, the
// line that follows a true condition, and whether the line is a condition;
// it is never stopped in the debugger. Line 0, or a line number past the
// count, ends the method quietly in both forms, as does a closing keyword
// without its opening one or an opening keyword without its closing one.
//
// Loop variables: a real, longint, time or 8-byte integer runs as the Part
// of the language describes; an integer (type 8) variable is taken as a
// longint; a variable of any other type ends the loop at its first test.
#pragma once

#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"
#include "platform/MacTypes.h"

class TableStructure;

namespace language {

// One open While, Repeat or For of a run of text code.
struct LoopStackEntry {
  // While and Repeat: their own line; For: the first line of its body.
  SInt16 line = 0;
  Str31 variable = {0};  // the For's loop variable; empty otherwise
  UInt8 scope = 0;       // the loop variable's scope (VariableScope)
  UInt8 started = 0;     // 0 until the loop's first End for has run
  double step = 1.0;
  double end = 0.0;
};

// The state of one method run, on the interpreter's stack. The debugger
// reads it (and may move the current line or ask for a trace) while the
// method is stopped.
struct MethodRunState {
  SInt16 currentLine = 0;  // 1-based; 0 ends the run
  SInt16 tokenPosition = 0;
  Handle lineHandle = nullptr;
  LangValue workValue;                  // conditions and loop values
  const UInt8* currentToken = nullptr;  // the token last read
  UInt8 traceRequest = 0;               // set by the debugger: trace from the next line
  Handle code = nullptr;                // the handle of line handles
  SInt16 lineCount = 0;                 // made positive for text code
  // Copies of the frame's words.
  TableStructure* defaultTable = nullptr;
  SInt16 tableNumber = 0;
  UInt8 formEvent = 0;
  SInt16 parameterCount = 0;
  Handle parameters = nullptr;
  MethodFrame* frame = nullptr;
  SInt16 methodId = 0;
  SInt16 endBreak = 0;  // the breakpoint after the last line (text code)
  // Set when the debugger moved the walk back into the method after the
  // stop at its end: the line it resumes at is not stopped at again.
  UInt8 resumeTrace = 0;
  // The loop stack of text code, `loopDepth` entries in use: every push
  // sizes the handle to exactly the new depth; a pop only lowers the depth.
  Handle loopStack = nullptr;
  SInt16 loopDepth = 0;
};

// Runs the method: `lineCount` lines of `code` (negative: text code, the
// method has -lineCount lines; positive: flow code; 0: nothing but the
// run's start and end). `frame` is the current frame for the whole run; the
// result is left in element 0 of its parameters, failures in
// LanguageErrorCode.
void RunInterpretedMethod(MethodFrame* frame, SInt16 methodId, Handle code, SInt16 lineCount);

// Evaluates the next part of the run's For line, from the token after the
// run's current token up to the separator or closing parenthesis that ends
// it at depth 0 (or the end of the line), into *workValue. The ending token
// becomes the run's current token.
void EvaluateForPart(LangValue* workValue, MethodRunState* run);

// The loop variable of a For must be a whole variable.
inline constexpr SInt16 kErrBadForVariable = 45;
// A condition that is not boolean while the strict language option is set.
inline constexpr SInt16 kErrConditionNotBoolean = 55;
// The interpreter's own stop codes: the user aborted in the debugger, chose
// Edit in the runtime error dialog, or a command ended the method; after
// none of them does the error-handling method run.
inline constexpr SInt16 kStopDebuggerAbort = -1000;
inline constexpr SInt16 kStopEditRequest = 2001;
inline constexpr SInt16 kStopByCommand = 2000;
inline constexpr SInt16 kStopQuiet = 10001;

}  // namespace language
