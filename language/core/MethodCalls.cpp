/*
 * Runs a language method by building a frame for it and handing it either to the installed code
 * runner or to the interpreted runner. The calling functions first settle whether a run may start,
 * mostly by testing for something to run and for enough stack, and then meet in InvokeMethod. That
 * function publishes the frame as the current one, and a guard puts the caller's frame back. The
 * code runner gets its arguments through process globals, so these must be filled before it
 * starts. Error and database methods load their own code, tell the debugger about it and release
 * it after the run.
 */
#include "language/core/MethodCalls.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "debugger/ProcessDebugger.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/LangValue.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/Statements.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"

namespace language {
namespace {

MethodCallHooks gMethodCallHooks;
DebugLogHooks gDebugLogHooks;

// Puts the caller's frame and show-progress flag back however the run ends,
// also when a forced unwind of the process passes through.
class MethodRunGuard {
 public:
  // Takes its copy of the current frame on construction, so it must be created before
  // CurrentMethodFrame() is changed. The show-progress flag is cleared here, so a method starts
  // with it off whatever the caller had set.
  explicit MethodRunGuard(shell::taskuser* process)
      : process_(process), frame_(CurrentMethodFrame()) {
    if (process_) {
      progress_ = process_->showProgress;
      process_->showProgress = 0;
    }
  }
  ~MethodRunGuard() {
    // The frame being left is a local of InvokeMethod; without this the global would point into a
    // stack area that is no longer in use.
    CurrentMethodFrame() = frame_;
    if (process_) process_->showProgress = progress_;
  }
  // A copy would restore the same state a second time, possibly over a newer frame.
  MethodRunGuard(const MethodRunGuard&) = delete;
  MethodRunGuard& operator=(const MethodRunGuard&) = delete;

 private:
  shell::taskuser* process_;
  MethodFrame* frame_;
  UInt8 progress_ = 0;
};

// An installed alert hook takes over the reporting entirely: the log line and the two error codes
// are set only when there is no hook.
void ShowStackAlert() {
  if (gMethodCallHooks.stackOverflowAlert) {
    gMethodCallHooks.stackOverflowAlert();
    return;
  }
  platform::Logf(platform::LogLevel::kError, "a method call found too little stack left");
  LastFileError() = kStackOverflowCode;
  shell::LanguageErrorCode() = kStackOverflowCode;
}

// Tells RunMethodThroughHook which result codes leave the error method disarmed after its run.
bool StopsErrorMethod(SInt16 code) {
  return code == kDebuggerAbortCode || code == kEditRequestCode || code == kLeaveMethodCode;
}

void RunMethodBody(MethodFrame* frame, SInt16 methodId, Handle code, SInt16 lineCount) {
  gMethodCallHooks.interpretedRunner(frame, methodId, code, lineCount);
}

// A method that runs neither interpreted (no code) nor compiled is not run.
bool NothingToRun(Handle code, SInt16 methodId) {
  // The code runner finds a method by its number, so a null code handle is fine there and only
  // number 0 means nothing to run.
  if (CodeRunnerActive()) return methodId == 0;
  return code == nullptr;
}

}  // namespace

// The block is built on the first call and the same pointer is returned from then on. It holds
// addresses, so a runner sees whatever the globals contain at the time it reads them.
CompiledHostInterface* HostInterface() {
  // The words live in the one live set of process globals, so their
  // addresses hold for every process.
  static CompiledHostInterface host{
      1,
      &CompiledMethodNumber(),
      &CompiledSelector(),
      &CompiledLongArg(),
      &CompiledNameArg(),
      &CompiledResultCode(),
      &CompiledParamCount(),
      &CompiledParamList(),
  };
  return &host;
}

MethodCallHooks& MethodCallSeams() { return gMethodCallHooks; }

void ResetMethodCallsForTests() {
  gMethodCallHooks = MethodCallHooks{};
  gDebugLogHooks = DebugLogHooks{};
}
DebugLogHooks& DebugLog() { return gDebugLogHooks; }

// Like the other log functions below, this forwards to an optional hook and does nothing when none
// is set, so callers need no test of their own.
void DebugLogBeginMethod(SInt16 methodId) {
  if (gDebugLogHooks.beginMethod) gDebugLogHooks.beginMethod(methodId);
}
void DebugLogEndMethod(SInt16 methodId) {
  if (gDebugLogHooks.endMethod) gDebugLogHooks.endMethod(methodId);
}
void DebugLogBeginErrorHandler() {
  if (gDebugLogHooks.beginErrorHandler) gDebugLogHooks.beginErrorHandler();
}
void DebugLogEndErrorHandler() {
  if (gDebugLogHooks.endErrorHandler) gDebugLogHooks.endErrorHandler();
}
void DebugLogBeginCommand(SInt16 number) {
  if (gDebugLogHooks.beginCommand) gDebugLogHooks.beginCommand(number);
}
void DebugLogEndCall() {
  if (gDebugLogHooks.endCall) gDebugLogHooks.endCall();
}
void DebugLogBeginTrigger(SInt16 table, SInt16 event) {
  if (gDebugLogHooks.beginTrigger) gDebugLogHooks.beginTrigger(table, event);
}
void DebugLogEndTrigger() {
  if (gDebugLogHooks.endTrigger) gDebugLogHooks.endTrigger();
}
void DebugLogBeginFormEvent(void* formContext, SInt16 event) {
  if (gDebugLogHooks.beginFormEvent) gDebugLogHooks.beginFormEvent(formContext, event);
}
void DebugLogEndFormEvent() {
  if (gDebugLogHooks.endFormEvent) gDebugLogHooks.endFormEvent();
}
void DebugLogBeginObjectEvent(void* object, UInt8 event) {
  if (gDebugLogHooks.beginObjectEvent) gDebugLogHooks.beginObjectEvent(object, event);
}
void DebugLogEndObjectEvent() {
  if (gDebugLogHooks.endObjectEvent) gDebugLogHooks.endObjectEvent();
}

// Positions count from 1. An invalid position gives 0, the same value as a method without a group,
// so a caller that grants access on 0 must check the position itself, as CallErrorMethod does.
SInt16 ProjectMethodAccessGroup(SInt16 position) {
  const ProjectMethodListState& list = ProjectMethodList();
  if (!list.table || position < 1 || position > list.count) return 0;
  // The count alone does not prove that the entry is there. Position 3 needs a block of at least
  // three entries and is read at an offset of two entry sizes.
  if (GetHandleSize(list.table) < Size(position) * kMethodEntrySize) return 0;
  const UInt8* entry =
      reinterpret_cast<const UInt8*>(*list.table) + (position - 1) * kMethodEntrySize;
  return SInt16(platform::ReadBE16(entry + kMethodEntryAccessGroup));
}

// Uses the same bounds tests as the access group lookup; 0 stands both for a missing entry and for
// one with no attribute bits set.
UInt8 ProjectMethodAttributes(SInt16 position) {
  const ProjectMethodListState& list = ProjectMethodList();
  if (!list.table || position < 1 || position > list.count) return 0;
  if (GetHandleSize(list.table) < Size(position) * kMethodEntrySize) return 0;
  return reinterpret_cast<const UInt8*>(
      *list.table)[(position - 1) * kMethodEntrySize + kMethodEntryAttributes];
}

// Never negative: when the process has less stack than the uncounted part, the result is 0.
SInt32 CountedFreeStack() {
  return std::max<SInt32>(shell::GetProcessStackSpace() - kUncountedStack, 0);
}

// The reserve is taken off the threshold. With a threshold of 1000 and a reserve of 200, 800 free
// bytes pass and 799 raise the alert. The alert is raised here, so callers simply return on false.
bool CheckStackForMethodCall(SInt32 threshold) {
  const SInt32 free =
      gMethodCallHooks.freeStack ? gMethodCallHooks.freeStack() : CountedFreeStack();
  if (free >= threshold - StackReserve()) return true;
  ShowStackAlert();
  return false;
}

void CallMethodChecked(Handle code, SInt16 lineCount, SInt16 parameterCount, Handle parameters,
                       SInt16 methodId) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process) SelfReference(*process) = nullptr;
  if (lineCount == 0) {
    // No method could be loaded: the statement interpreter runs without
    // code, which runs nothing but still notes a stop request.
    LangValue result;
    ExecuteCode(nullptr, nullptr, nullptr, true, &result, 0, 0, nullptr, parameterCount, parameters,
                nullptr);
    DisposeValue(&result);
    return;
  }
  // A process with a positive client number is measured against its own stack threshold.
  const bool client = process && process->clientNumber > 0;
  if (!CheckStackForMethodCall(client ? kClientCheckedCallStack : kCheckedCallStack)) return;
  InvokeMethod(code, lineCount, nullptr, nullptr, nullptr, 0, 0, parameterCount, parameters,
               methodId);
}

void CallMethodWithParams(Handle code, SInt16 lineCount, TableStructure* defaultTable,
                          void* formContext, SInt16 tableNumber, UInt8 formEvent, void* object,
                          SInt16 parameterCount, Handle parameters, SInt16 methodId) {
  // Tested before the stack, so that a missing method does not raise a stack alert.
  if (NothingToRun(code, methodId)) return;
  if (!CheckStackForMethodCall(kCallWithParamsStack)) return;
  // The object is translated before the frame is built, so InvokeMethod stores the translated
  // pointer and also passes it to the targetFormContext hook.
  if (object && gMethodCallHooks.objectBase) object = gMethodCallHooks.objectBase(object);
  InvokeMethod(code, lineCount, defaultTable, object, formContext, tableNumber, formEvent,
               parameterCount, parameters, methodId);
}

// The value is constructed in place inside the cleared block. If the allocation fails the handle
// stays null, and the destructor then has nothing to release.
MethodResult::MethodResult() : parameters_(NewHandleClear(sizeof(LangValue))) {
  if (parameters_ != nullptr) new (*parameters_) LangValue;
}
MethodResult::~MethodResult() {
  if (parameters_ == nullptr) return;
  // The value must be disposed of first, because it lives inside the block that the next call
  // frees.
  DisposeValue(Value());
  DisposeHandle(parameters_);
}

void CallObjectMethod(Handle code, SInt16 lineCount, void* formObject, UInt8 formEvent,
                      SInt16 parameterCount, Handle parameters, SInt16 methodId) {
  if (NothingToRun(code, methodId)) return;
  if (!CheckStackForMethodCall(kObjectMethodStack)) return;
  // These defaults reach the frame when there is no form object or no hook to look up its context.
  TableStructure* table = nullptr;
  void* formContext = nullptr;
  SInt16 tableNumber = 1;
  if (formObject && gMethodCallHooks.formObjectContext)
    gMethodCallHooks.formObjectContext(formObject, &table, &formContext, &tableNumber);
  InvokeMethod(code, lineCount, table, formObject, formContext, tableNumber, formEvent,
               parameterCount, parameters, methodId);
}

// A pending abort returns before any state is touched. A negative table number is stored as its
// magnitude, so -5 becomes 5. Nested calls each have their own frame, linked by the guards that
// restore the previous one.
void InvokeMethod(Handle code, SInt16 lineCount, TableStructure* defaultTable, void* object,
                  void* formContext, SInt16 tableNumber, UInt8 formEvent, SInt16 parameterCount,
                  Handle parameters, SInt16 methodId) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process && process->abortRequested) return;
  MethodRunGuard guard(process);

  MethodFrame frame;
  frame.defaultTable = defaultTable;
  // -32768 has no positive 16-bit magnitude; the highest number stands in.
  frame.tableNumber = tableNumber >= 0        ? tableNumber
                      : tableNumber == -32768 ? SInt16(32767)
                                              : SInt16(-tableNumber);
  frame.object = object;
  frame.formContext = formContext;
  frame.formEvent = formEvent;
  frame.parameterCount = parameterCount;
  frame.parameters = parameters;
  frame.methodId = methodId;
  if (object && gMethodCallHooks.targetFormContext)
    frame.targetFormContext = gMethodCallHooks.targetFormContext(object);

  // Published after the fields are filled in, so that code reading the current frame does not meet
  // a half-built one.
  CurrentMethodFrame() = &frame;
  if (CodeRunnerActive())
    RunMethodThroughHook(&frame, methodId);
  else
    RunMethodBody(&frame, methodId, code, lineCount);
}

void RunMethodThroughHook(MethodFrame* frame, SInt16 methodId) {
  auto runner = LangHooks().codeRunner;
  if (!runner || !frame) return;
  DebugLogBeginMethod(methodId);
  shell::taskuser* process = shell::CurrentProcessRecord();
  // CallErrorMethod sets this mark just before its call, which is how this run knows that it is
  // the error method.
  const bool errorRun = process && ErrorMethodEntered(*process);
  if (errorRun) {
    // The mark is cleared before the runner starts, so a method called from inside the error
    // method is not taken for another error run. The pending code is copied to the error variable
    // before it is zeroed, or it would be lost.
    ErrorMethodEntered(*process) = 0;
    ErrorMethodArmed(*process) = 0;
    SetErrorVariable(shell::LanguageErrorCode());
    shell::LanguageErrorCode() = 0;
  }
  CompiledMethodNumber() = methodId;
  Handle parameters = frame->parameters;
  SInt8 state = 0;
  if (parameters) {
    // The compiled side receives a raw pointer into the block, so the handle must stay locked
    // during the run. The earlier state is put back afterwards rather than simply unlocked, since
    // the caller may have locked it already.
    state = HGetState(parameters);
    HLock(parameters);
    CompiledSelector() = kCompiledRunMethodWithParameters;
    CompiledParamCount() = frame->parameterCount;
    CompiledParamList() = *parameters;
  } else {
    // The parameter count and list keep their earlier contents here; the selector is what says
    // that they do not apply.
    CompiledSelector() = kCompiledRunMethod;
  }
  runner(HostInterface());
  if (parameters) HSetState(parameters, state);
  // The error method is armed again unless the run ended with one of the stopping codes.
  if (errorRun && !StopsErrorMethod(shell::LanguageErrorCode())) ErrorMethodArmed(*process) = 1;
  DebugLogEndMethod(methodId);
}

// Finds the method by name and runs it if it has no access group or the current user belongs to
// that group. Otherwise nothing runs, but the handler error code is still reset at the end.
void CallErrorMethod(ConstStr255Param name, UInt8* entered) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  const ProjectMethodListState& list = ProjectMethodList();
  const SInt16 position = FindMethodByName(list.table, list.count, name, true);
  const SInt16 group = ProjectMethodAccessGroup(position);
  if (position > 0 && (group == 0 || CurrentUserBelongsToGroup(group))) {
    if (entered) *entered = 1;
    const UInt8* entry =
        reinterpret_cast<const UInt8*>(*list.table) + (position - 1) * kMethodEntrySize;
    // The id is copied out before the load, because the entry pointer refers to a relocatable
    // block that a memory allocation may move.
    const SInt16 codeId = SInt16(platform::ReadBE16(entry + kMethodEntryCodeId));
    SInt16 lineCount = 0;
    Handle code = LoadMethodResource(codeId, &lineCount, nullptr);
    // The error method runs without a self reference, and the interrupted code gets its own back
    // afterwards.
    void* savedSelf = process ? SelfReference(*process) : nullptr;
    if (process) SelfReference(*process) = nullptr;
    debugger::PushProcDesc(position, false);
    CallMethodWithParams(code, lineCount, nullptr, nullptr, 0, 0, nullptr, -1, nullptr, codeId);
    // A run clears the mark as it starts; a method that did not run (its
    // code would not load, or the stack was short) must not leave it for
    // the next, unrelated method run to take the error as its own.
    if (entered) *entered = 0;
    debugger::PopCodeDesc();
    if (process) SelfReference(*process) = savedSelf;
    DisposeMethodLines(code);
  }
  if (process) HandlerErrorCode(*process) = 0;
}

// Without a current process no method is called, yet the begin and end log calls still come as a
// pair.
void RunErrorMethod(SInt32 eventCode) {
  (void)eventCode;  // names the event in the debug log's line, once it exists
  DebugLogBeginErrorHandler();
  if (shell::taskuser* process = shell::CurrentProcessRecord())
    CallErrorMethod(ErrorMethodName(*process), &ErrorMethodEntered(*process));
  DebugLogEndErrorHandler();
}

SInt32 DoNothingHook(SInt32 eventCode, void* pointer, SInt32 value) {
  (void)pointer;
  (void)value;
  return eventCode;
}

// Ids 0 and -1 mean that there is no method. The id selects the code to load, while the index is
// what the debugger is given. A line count still at 0 after loading is handled by
// CallMethodChecked.
void RunDatabaseMethod(SInt16 methodId, SInt16 index) {
  if (methodId == 0 || methodId == -1) return;
  SInt16 lineCount = 0;
  Handle code = LoadMethodResource(methodId, &lineCount, nullptr);
  debugger::PushDBProcDesc(index);
  CallMethodChecked(code, lineCount, 0, nullptr, methodId);
  debugger::PopCodeDesc();
  // Released only after the run, which still uses the code handle.
  DisposeMethodLines(code);
}

}  // namespace language
