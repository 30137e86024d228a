// Method calls: the three entries through which every run of a method
// starts, the frame each run gets, and the call of the process's
// error-handling method.
//
// Each entry first makes sure the running process has stack left for a whole
// method run (a method called from a method nests one more interpreter on
// the same fiber stack): below its threshold, lowered by StackReserve, the
// call is refused with the stack-overflow alert and -9996 left pending, and
// the method does not run. Then InvokeMethod builds the frame, makes it the
// current one for the run, and hands the method to the line interpreter, or
// to the native code module's entry when one is installed (never on this
// platform: the seam stays for the module host's request words).
//
// Whatever way a run ends, CurrentMethodFrame and the process's
// show-progress flag are as they were before the call: a nested run never
// leaves its frame behind for the caller's next line.
#pragma once

#include <cstdint>

#include "language/core/LangValue.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodFrame.h"
#include "platform/MacTypes.h"
#include "platform/ProcessGlobals.h"
#include "shell/ProcessControl.h"
#include "shell/TaskUser.h"

class TableStructure;
namespace language::commands {
class VFormObjectRef;
}

// The native code module's host block: its single argument on every call of
// the module's entry (LangHooks().codeRunner). A request is made by setting
// the host call words (below) and calling the entry with this block, through
// which the module reads them and answers in them. Only the words the host
// asks through are given; no module runs on this platform, so none of its
// own routines are listed.
struct CompiledHostInterface {
  SInt16 version = 1;
  SInt16* compiledMethodNumber = nullptr;
  SInt16* compiledSelector = nullptr;
  std::intptr_t* compiledLongArg = nullptr;
  void** compiledNameArg = nullptr;
  SInt16* compiledResultCode = nullptr;
  SInt16* compiledParamCount = nullptr;
  void** compiledParamList = nullptr;
};

// Selectors of the requests the method calls make.
enum : SInt16 {
  kCompiledRunMethod = 3,                // run CompiledMethodNumber without parameters
  kCompiledRunMethodWithParameters = 8,  // with CompiledParamList and CompiledParamCount
};

namespace language {

// The host call words of the running process (saved with its globals).
inline SInt16& CompiledSelector() { return platform::gProcessGlobals.compiledSelector; }
inline SInt16& CompiledMethodNumber() { return platform::gProcessGlobals.compiledMethodNumber; }
inline SInt16& CompiledParamCount() { return platform::gProcessGlobals.compiledParamCount; }
inline void*& CompiledParamList() { return platform::gProcessGlobals.compiledParamList; }
inline std::intptr_t& CompiledLongArg() { return platform::gProcessGlobals.compiledLongArg; }
inline void*& CompiledNameArg() { return platform::gProcessGlobals.compiledNameArg; }
inline SInt16& CompiledResultCode() { return platform::gProcessGlobals.compiledResultCode; }
// The one host block, pointing at the live words.
CompiledHostInterface* HostInterface();

// The pending code a refused call leaves: the stack overflowed.
inline constexpr SInt16 kStackOverflowCode = -9996;
// The interpreter's own stop codes: the method is left on the person's
// request (2000; 2001 after the runtime error dialog's Edit), or aborted in
// the debugger (-1000). The error-handling method is not armed again after
// a run that ends with one of them.
inline constexpr SInt16 kLeaveMethodCode = 2000;
inline constexpr SInt16 kEditRequestCode = 2001;
inline constexpr SInt16 kDebuggerAbortCode = -1000;

// Free stack, in bytes, below which an entry refuses to run a method.
inline constexpr SInt32 kCheckedCallStack = 12000;
inline constexpr SInt32 kClientCheckedCallStack = 6000;  // a process serving a client
inline constexpr SInt32 kCallWithParamsStack = 40000;
inline constexpr SInt32 kObjectMethodStack = 32000;
// StackReserve while the error-handling method runs for a stack overflow.
inline constexpr SInt32 kStackOverflowReserve = 4000;
// The thresholds above count free stack as the interpreter's own frames were
// once sized. On this platform a level of the evaluator takes several times
// those bytes, and two things run past a check without one of their own: the
// stack-overflow alert the failed check shows (its dialog, its answer and
// its log line, whose write to an unbuffered stream alone formats into 8 KB
// of stack), and what a level calls before the next check (an operator, a
// command used in an expression, the reading of an argument). So the free
// stack the checks compare is what lies above this much; the sanitizer
// build's frames carry their guard zones and need more of it.
#if defined(Q7_SANITIZE)
inline constexpr SInt32 kUncountedStack = 256 * 1024;
#else
inline constexpr SInt32 kUncountedStack = 64 * 1024;
#endif
// The running process's free stack as the checks count it: what lies above
// kUncountedStack, 0 when less is left.
SInt32 CountedFreeStack();

// What the form object walk gives for each object it visits (below).
using FormObjectWalkVisit = bool (*)(void* objectRecord, void* object, UInt8 kind,
                                     bool onDisplayedPage, void* data);

// What the method calls need from above the language core and from the forms subsystem.
// app/DatabaseMethodServices.cpp installs stackOverflowAlert and app/FormsRuntimeServices.cpp the
// form members (the forms pass their contexts and objects as VObject pointers); freeStack keeps its
// default (CountedFreeStack) and, like interpretedRunnerForTests, is a test seam. An empty member
// does the neutral thing its comment notes.
struct MethodCallHooks {
  // The running process's free stack as the checks count it. Tests inject
  // a probe; empty, CountedFreeStack.
  SInt32 (*freeStack)() = &CountedFreeStack;
  // The stack-overflow alert of the shell's window layer (it leaves -9996
  // in LastFileError and LanguageErrorCode). Empty: the log says it and the
  // codes are set the same way.
  void (*stackOverflowAlert)() = nullptr;
  // An object as the caller gives it, adjusted to its virtual base. Empty:
  // unchanged.
  void* (*objectBase)(void* object) = nullptr;
  // The form window context the object answers (its first own virtual
  // operation). Empty: none.
  void* (*targetFormContext)(void* object) = nullptr;
  // A form object's table structure, form context and table number (1 when
  // it has no table record). Empty: none, none, 1.
  void (*formObjectContext)(void* formObject, TableStructure** table, void** formContext,
                            SInt16* tableNumber) = nullptr;
  // The form object commands' walk over a form context's form: page 0, then
  // pages 1 to the count, each page's objects first to last, each record
  // once; every object whose run-time object the reference designates goes
  // to visit with its record, its run-time object, its kind and whether it
  // lies on page 0 or the page the context shows. A false from visit ends
  // the walk. Empty: no object is visited.
  void (*walkMatchingFormObjects)(void* formContext, const commands::VFormObjectRef* reference,
                                  FormObjectWalkVisit visit, void* data) = nullptr;
  // A form object's name and data source (its pointer kind, and the table
  // and field of a field source), which the editors and the debugger show.
  // False for what is no form object. Empty: false.
  bool (*formObjectIdentity)(const void* formObject, Str255 name, SInt16* sourceKind, SInt16* table,
                             SInt16* field) = nullptr;
  // Runs a method body: the line interpreter; tests run a stand-in.
  void (*interpretedRunner)(MethodFrame* frame, SInt16 methodId, Handle code,
                            SInt16 lineCount) = &RunInterpretedMethod;
};
MethodCallHooks& MethodCallSeams();

// The debug log's begin and end lines of methods, commands, triggers and error-handling runs.
// app/DebugLogServices.cpp installs them (the log lies in server/clients, above the language).
// Empty: nothing is written.
struct DebugLogHooks {
  void (*beginMethod)(SInt16 methodId) = nullptr;
  void (*endMethod)(SInt16 methodId) = nullptr;
  void (*beginErrorHandler)() = nullptr;
  void (*endErrorHandler)() = nullptr;
  // Built-in commands (the dispatcher, around each one but the operators)
  // and table triggers (the trigger runner, around the trigger's method).
  void (*beginCommand)(SInt16 number) = nullptr;
  void (*endCall)() = nullptr;
  void (*beginTrigger)(SInt16 table, SInt16 event) = nullptr;
  void (*endTrigger)() = nullptr;
  // Form events (the form context's dispatch, around its form method) and
  // object events (a form object, around its object method). The subjects
  // are the forms' own objects, passed as VObject pointers.
  void (*beginFormEvent)(void* formContext, SInt16 event) = nullptr;
  void (*endFormEvent)() = nullptr;
  void (*beginObjectEvent)(void* object, UInt8 event) = nullptr;
  void (*endObjectEvent)() = nullptr;
};
DebugLogHooks& DebugLog();
void DebugLogBeginMethod(SInt16 methodId);
void DebugLogEndMethod(SInt16 methodId);
void DebugLogBeginErrorHandler();
void DebugLogEndErrorHandler();
void DebugLogBeginCommand(SInt16 number);
void DebugLogEndCall();
void DebugLogBeginTrigger(SInt16 table, SInt16 event);
void DebugLogEndTrigger();
void DebugLogBeginFormEvent(void* formContext, SInt16 event);
void DebugLogEndFormEvent();
void DebugLogBeginObjectEvent(void* object, UInt8 event);
void DebugLogEndObjectEvent();

// Per-process words of the method calls (the process context's).
// The installed error-handling method's name (length-prefixed, at most 31).
inline unsigned char* ErrorMethodName(shell::taskuser& process) { return process.errorMethodName; }
// Set while the next method run is the error-handling method.
inline UInt8& ErrorMethodEntered(shell::taskuser& process) { return process.errorMethodEntered; }
// The pointer record the running object's self command answers; the
// language's, opaque here.
inline void*& SelfReference(shell::taskuser& process) { return process.selfReference; }

// The access group of a project method (1-based position in the structure's
// list; 0 = every user). Its place in the 44-byte entry.
inline constexpr SInt32 kMethodEntryAccessGroup = 36;
SInt16 ProjectMethodAccessGroup(SInt16 position);
// Its attribute byte (kMethodEntryAttributes); 0 outside the list.
UInt8 ProjectMethodAttributes(SInt16 position);

// True when the running process has `threshold` - StackReserve bytes of
// free stack. Otherwise the stack-overflow alert runs (-9996 pending) and
// the answer is false.
bool CheckStackForMethodCall(SInt32 threshold);

// Runs a project or database method (code: handle of line handles, with
// lineCount as the line interpreter reads it) with an otherwise empty frame.
// The self reference is cleared first. A line count of 0 (no method could be
// loaded) runs the statement interpreter without code and without a frame.
void CallMethodChecked(Handle code, SInt16 lineCount, SInt16 parameterCount, Handle parameters,
                       SInt16 methodId);
// Runs a method in an explicit context: the caller's default table, form
// context, table number, form event and object (not yet adjusted to its
// base). Nothing runs without code, or, under a code runner, for id 0.
// `parameters` holds parameterCount + 1 values, element 0 the result; the
// caller owns it before and after.
void CallMethodWithParams(Handle code, SInt16 lineCount, TableStructure* defaultTable,
                          void* formContext, SInt16 tableNumber, UInt8 formEvent, void* object,
                          SInt16 parameterCount, Handle parameters, SInt16 methodId);
// The parameter handle of a call that wants only the method's result: one
// undefined value, element 0. A null Parameters() means it could not be made.
class MethodResult {
 public:
  MethodResult();
  ~MethodResult();
  MethodResult(const MethodResult&) = delete;
  MethodResult& operator=(const MethodResult&) = delete;
  Handle Parameters() const { return parameters_; }
  LangValue* Value() const { return reinterpret_cast<LangValue*>(*parameters_); }

 private:
  Handle parameters_;
};
// Runs a form or object method with the form object's context.
void CallObjectMethod(Handle code, SInt16 lineCount, void* formObject, UInt8 formEvent,
                      SInt16 parameterCount, Handle parameters, SInt16 methodId);
// Builds the frame (a negative table number is stored as its magnitude),
// makes it current and runs the method; nothing at all while the process is
// asked to abort.
void InvokeMethod(Handle code, SInt16 lineCount, TableStructure* defaultTable, void* object,
                  void* formContext, SInt16 tableNumber, UInt8 formEvent, SInt16 parameterCount,
                  Handle parameters, SInt16 methodId);
// Runs the method through the code runner: selector 8 with the frame's
// parameters, else 3. No local table and no call chain entry are made.
void RunMethodThroughHook(MethodFrame* frame, SInt16 methodId);
// Runs the project method of that name as the error-handling method when it
// exists and the current user may run it; *entered marks the run for the
// interpreter. HandlerErrorCode ends 0 in every case.
void CallErrorMethod(ConstStr255Param name, UInt8* entered);
// The same for the running process's installed method, between the debug
// log's error-handler lines.
void RunErrorMethod(SInt32 eventCode);
// The notification hook that does nothing: answers its event code.
SInt32 DoNothingHook(SInt32 eventCode, void* pointer, SInt32 value);

// Loads the method of that code id from the structure and runs it through
// CallMethodChecked as database method `index` (1 to 10) of the call chain;
// an id of 0 or -1 runs nothing.
void RunDatabaseMethod(SInt16 methodId, SInt16 index);

// Empties the method calls' hooks and the debug log seam.
void ResetMethodCallsForTests();

}  // namespace language
