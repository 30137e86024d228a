#include "language/core/LineInterpreter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "debugger/LineBreaks.h"
#include "debugger/ProcessDebugger.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/Int64Words.h"
#include "framework/system/RealFunctions.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodResources.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/Statements.h"
#include "language/core/TokenizedCode.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language {
namespace {

// The loop test compares with this much room on the bound, so that a real
// loop stepping by 0.1 still reaches 1.0.
constexpr double kLoopBoundTolerance = 0.000001;

// --- The process's words. Code run outside any process (start-up, tests of
// the main fiber) has none: its flags all read clear.

shell::taskuser* RunningProcess() { return shell::CurrentProcessRecord(); }

bool AbortRequested() {
  const shell::taskuser* p = RunningProcess();
  return p && p->abortRequested;
}

bool StrictConditions() { return LenientLanguageFlag() == 0; }

// --- Lines.

Handle LineAt(const MethodRunState* run, SInt16 number) {
  return MethodLines(run->code)[number - 1];
}

UInt8 FirstTokenKind(Handle line) {
  SInt16 pos = 0;
  return TokenKind(ReadToken(line, &pos));
}

// Reads the first token of the current line into the run.
void ReadFirstToken(MethodRunState* run) {
  run->lineHandle = LineAt(run, run->currentLine);
  run->tokenPosition = 0;
  run->currentToken = ReadToken(run->lineHandle, &run->tokenPosition);
}

SInt16 LineWord(Handle line, Size offset) { return SInt16(platform::ReadBE16(*line + offset)); }

bool IsTrue(const LangValue& value) { return value.type == kBooleanType && value.boolean != 0; }

// --- Running code.

// ExecuteCode on one line (or a For part) with the frame of the run.
void RunCode(MethodRunState* run, Handle line, bool statement) {
  DisposeValue(&run->workValue);
  MethodFrame* frame = run->frame;
  ExecuteCode(frame->defaultTable, frame->formContext, line, statement, &run->workValue,
              frame->tableNumber, frame->formEvent, frame->targetFormContext, frame->parameterCount,
              frame->parameters, frame);
}

// What the debugger and the runtime error dialog asked for during the line.
void CheckRequests() {
  shell::taskuser* p = RunningProcess();
  if (p && p->debuggerAbortRequest) {
    // A request, answered once: the next method of the process runs.
    p->debuggerAbortRequest = 0;
    shell::LanguageErrorCode() = kStopDebuggerAbort;
  } else if (MethodCalls().editRequest) {
    debugger::DismissDebugWindow();
    shell::LanguageErrorCode() = kStopEditRequest;
    MethodCalls().editRequest = 0;
  }
}

// Evaluates a line as a condition into the run's work value.
void EvaluateLine(MethodRunState* run, Handle line) {
  RunCode(run, line, false);
  CheckRequests();
}

// Error 55 for a condition that is not boolean, when the option asks for it.
void CheckConditionType(MethodRunState* run, Handle line) {
  if (run->workValue.type != kBooleanType && StrictConditions())
    ReportRuntimeError(kErrConditionNotBoolean, 0, line, -1, nullptr, 0);
}

// The error-handling method's turn after a line that left an error.
bool IsStopCode(SInt16 code, bool linked) {
  return code == kStopQuiet || code == kStopEditRequest || code == kStopByCommand ||
         (!linked && code == kStopDebuggerAbort);
}

bool GiveErrorMethodItsTurn(bool linked) {
  shell::taskuser* p = RunningProcess();
  const SInt16 code = shell::LanguageErrorCode();
  if (!p || code == 0 || !ErrorMethodArmed(*p) || IsStopCode(code, linked) || p->abortRequested)
    return false;
  DebugLogBeginErrorHandler();
  // The handler of a stack overflow must still find room to be called.
  const bool overflow = code == kStackOverflowCode;
  if (overflow) StackReserve() = kStackOverflowReserve;
  CallErrorMethod(ErrorMethodName(*p), &ErrorMethodEntered(*p));
  if (overflow) StackReserve() = 0;
  DebugLogEndErrorHandler();
  return true;
}

// --- The loop stack of text code.

LoopStackEntry ReadEntry(const MethodRunState* run, SInt16 index) {
  LoopStackEntry entry;
  std::memcpy(&entry, *run->loopStack + Size(index) * Size(sizeof(LoopStackEntry)), sizeof entry);
  return entry;
}

void WriteEntry(MethodRunState* run, SInt16 index, const LoopStackEntry& entry) {
  std::memcpy(*run->loopStack + Size(index) * Size(sizeof(LoopStackEntry)), &entry, sizeof entry);
}

// Pushes an entry; without room for it the method ends with the memory
// error, and nothing is written.
bool PushLoop(MethodRunState* run, const LoopStackEntry& entry) {
  const SInt16 depth = SInt16(run->loopDepth + 1);
  SetHandleSize(run->loopStack, Size(depth) * Size(sizeof(LoopStackEntry)));
  if (const OSErr err = MemError(); err != noErr) {
    ReportRuntimeError(err, 0, run->lineHandle, -1, nullptr, 0);
    run->currentLine = 0;
    return false;
  }
  run->loopDepth = depth;
  WriteEntry(run, SInt16(depth - 1), entry);
  return true;
}

// --- Forward scans of text code.

// Sets the current line to 0, then offers the first token's kind of each
// following line to `rule` with the nesting depth (starting at 0) until the
// rule answers true, having set the current line.
template <typename Rule>
void ScanForward(MethodRunState* run, Rule rule) {
  const SInt16 from = run->currentLine;
  const SInt16 count = run->lineCount;
  run->currentLine = 0;
  SInt16 depth = 0;
  for (SInt16 n = SInt16(from + 1); n <= count && n > 0; ++n) {
    if (rule(FirstTokenKind(LineAt(run, n)), n, depth)) return;
  }
}

void ContinueAfter(MethodRunState* run, SInt16 line) { run->currentLine = SInt16(line + 1); }

// The false branch of an If: its Else or its End if.
void SkipIfBranch(MethodRunState* run) {
  ScanForward(run, [run](UInt8 kind, SInt16 n, SInt16& depth) {
    switch (kind) {
      case kTokIf:
      case kTokCaseOf: ++depth; break;
      case kTokElse:
        if (depth == 0) return ContinueAfter(run, n), true;
        break;
      case kTokEndIf:
        if (depth == 0) return ContinueAfter(run, n), true;
        --depth;
        break;
      case kTokEndCase:
        if (depth > 0) --depth;
        break;
    }
    return false;
  });
}

// An Else reached at the end of a true branch: past its End if.
void SkipElseBranch(MethodRunState* run) {
  ScanForward(run, [run](UInt8 kind, SInt16 n, SInt16& depth) {
    switch (kind) {
      case kTokIf:
      case kTokCaseOf: ++depth; break;
      case kTokEndIf:
      case kTokEndCase:
        if (depth == 0) return ContinueAfter(run, n), true;
        --depth;
        break;
    }
    return false;
  });
}

// A Case of: the first branch whose condition is true, else its Else, else
// past its End case.
void ChooseCaseBranch(MethodRunState* run) {
  ScanForward(run, [run](UInt8 kind, SInt16 n, SInt16& depth) {
    switch (kind) {
      case kTokIf:
      case kTokCaseOf: ++depth; break;
      case kTokEndIf:
        if (depth > 0) --depth;
        break;
      case kTokElse:
        if (depth == 0) return ContinueAfter(run, n), true;
        break;
      case kTokCaseBranch:
        if (depth == 0) {
          Handle branch = LineAt(run, n);
          EvaluateLine(run, branch);
          const bool chosen = IsTrue(run->workValue);
          if (!chosen) CheckConditionType(run, branch);
          DisposeValue(&run->workValue);
          if (chosen) return ContinueAfter(run, n), true;
        }
        break;
      case kTokEndCase:
        if (depth == 0) return ContinueAfter(run, n), true;
        --depth;
        break;
    }
    return false;
  });
}

// A branch reached at the end of the branch that ran: past its End case.
void LeaveCase(MethodRunState* run) {
  ScanForward(run, [run](UInt8 kind, SInt16 n, SInt16& depth) {
    if (kind == kTokCaseOf) {
      ++depth;
    } else if (kind == kTokEndCase) {
      if (depth == 0) return ContinueAfter(run, n), true;
      --depth;
    }
    return false;
  });
}

void SkipWhileLoop(MethodRunState* run) {
  ScanForward(run, [run](UInt8 kind, SInt16 n, SInt16& depth) {
    if (kind == kTokWhile) {
      ++depth;
    } else if (kind == kTokEndWhile) {
      if (depth == 0) return ContinueAfter(run, n), true;
      --depth;
    }
    return false;
  });
}

// The For line goes straight to its End for, which runs the first test.
void JumpToEndFor(MethodRunState* run) {
  ScanForward(run, [run](UInt8 kind, SInt16 n, SInt16& depth) {
    if (kind == kTokFor) {
      ++depth;
    } else if (kind == kTokEndFor) {
      if (depth == 0) return run->currentLine = n, true;
      --depth;
    }
    return false;
  });
}

// --- For loops.

// A bound or step as a real: real, longint, time and 8-byte integer values;
// any other type leaves `fallback`.
double LoopNumber(const LangValue& value, double fallback) {
  switch (value.type) {
    case kRealType: return value.real;
    case kLongintType:
    case kTimeType: return double(value.longint);
    case kInt64Type: return Int64ToReal(&value.int64);
    default: return fallback;
  }
}

UInt8 ScopeOfVariableToken(UInt8 kind) {
  switch (kind) {
    case kTokLocalVar: return kLocalScope;
    case kTokInterprocessVar: return kInterprocessScope;
    default: return kProcessScope;
  }
}

void ReportBadForVariable(MethodRunState* run) {
  ReportRuntimeError(kErrBadForVariable, 0, run->lineHandle, -1, nullptr, 0);
}

// Reads "(variable; start; end; step)" after the For token into the newest
// entry and gives the variable its start value.
void ParseForLine(MethodRunState* run, LoopStackEntry* entry) {
  Handle line = run->lineHandle;
  run->currentToken = ReadToken(line, &run->tokenPosition);
  if (TokenKind(run->currentToken) != kTokOpenParen) return;
  run->currentToken = ReadToken(line, &run->tokenPosition);
  const UInt8 kind = TokenKind(run->currentToken);
  if (kind != kTokLocalVar && kind != kTokProcessVar && kind != kTokInterprocessVar)
    return ReportBadForVariable(run);
  const UInt8 length = std::min<UInt8>(run->currentToken[2], kMaxVariableNameLength);
  entry->variable[0] = length;
  std::memcpy(entry->variable + 1, run->currentToken + 3, length);
  entry->scope = ScopeOfVariableToken(kind);

  run->currentToken = ReadToken(line, &run->tokenPosition);
  switch (TokenKind(run->currentToken)) {
    case kTokOpenBrace:
    case kTokDereference:
    case kTokCharRefOpen: return ReportBadForVariable(run);
    case kTokSeparator: break;
    default: return;
  }
  EvaluateForPart(&run->workValue, run);
  SetVariableConverted(nullptr, entry->scope, entry->variable, &run->workValue, false, true,
                       nullptr, nullptr);
  DisposeValue(&run->workValue);
  if (TokenKind(run->currentToken) != kTokSeparator) return;
  EvaluateForPart(&run->workValue, run);
  entry->end = LoopNumber(run->workValue, 0.0);
  DisposeValue(&run->workValue);
  if (TokenKind(run->currentToken) != kTokSeparator) return;
  EvaluateForPart(&run->workValue, run);
  entry->step = LoopNumber(run->workValue, 1.0);
  DisposeValue(&run->workValue);
}

void StartForLoop(MethodRunState* run) {
  LoopStackEntry entry;
  entry.line = SInt16(run->currentLine + 1);
  if (!PushLoop(run, entry)) return;
  ParseForLine(run, &entry);
  WriteEntry(run, SInt16(run->loopDepth - 1), entry);
  JumpToEndFor(run);
}

// Adds the step to a counting loop value (real, longint, time, 8-byte
// integer). Integer steps are the step rounded, halves to the even one.
void StepLoopValue(LangValue* value, double step) {
  switch (value->type) {
    case kRealType: value->real += step; break;
    case kLongintType:
    case kTimeType:
      value->longint = SInt32(UInt32(value->longint) + UInt32(RoundToLong(&step)));
      break;
    case kInt64Type: {
      Int64Words by;
      ConvertToInt64(&by, &step);
      value->int64 = Int64Add(value->int64, by);
      break;
    }
    default: break;
  }
}

// End for: the loop's test, after adding the step from the second test on.
void TestForLoop(MethodRunState* run) {
  const SInt16 top = SInt16(run->loopDepth - 1);
  LoopStackEntry entry = ReadEntry(run, top);
  LangValue value;
  GetVariableByName(entry.scope, entry.variable, &value, 0);
  // An integer variable counts as a longint; stored back, it keeps its type.
  if (value.type == kIntegerType) {
    const SInt16 number = value.integer;
    value = LangValue{};
    value.type = kLongintType;
    value.longint = number;
  }
  const bool counts = value.type == kRealType || value.type == kLongintType ||
                      value.type == kTimeType || value.type == kInt64Type;
  bool goOn = false;
  if (counts) {
    if (entry.started) {
      StepLoopValue(&value, entry.step);
      SetVariableConverted(nullptr, entry.scope, entry.variable, &value, false, true, nullptr,
                           nullptr);
    } else {
      entry.started = 1;
      WriteEntry(run, top, entry);
    }
    const double now = LoopNumber(value, 0.0);
    goOn = entry.step < 0 ? now >= entry.end - kLoopBoundTolerance
                          : now <= entry.end + kLoopBoundTolerance;
  }
  // The value is the variable's own (shared handles): never disposed here.
  if (goOn) {
    run->currentLine = entry.line;
  } else {
    run->loopDepth = top;
    ++run->currentLine;
  }
}

// --- The statements of text code.

void RunTextStatement(MethodRunState* run, UInt8 kind) {
  Handle line = run->lineHandle;
  const SInt16 here = run->currentLine;
  switch (kind) {
    case kTokEndOfLine:
      // A line prepared for native code reads as empty; the statement
      // interpreter refuses it with its error, as flow code's lines are.
      if (LineLength(line) == kLinePreparedForNative) RunCode(run, line, true);
      run->currentLine = SInt16(here + 1);
      return;
    case kTokEndCase:
    case kTokComment:
    case kTokEndIf: run->currentLine = SInt16(here + 1); return;
    case kTokIf: {
      EvaluateLine(run, line);
      if (IsTrue(run->workValue)) {
        run->currentLine = SInt16(here + 1);
      } else {
        CheckConditionType(run, line);
        SkipIfBranch(run);
      }
      DisposeValue(&run->workValue);
      return;
    }
    case kTokElse: return SkipElseBranch(run);
    case kTokCaseOf: return ChooseCaseBranch(run);
    case kTokCaseBranch: return LeaveCase(run);
    case kTokWhile: {
      EvaluateLine(run, line);
      if (IsTrue(run->workValue)) {
        LoopStackEntry entry;
        entry.line = here;
        if (PushLoop(run, entry)) run->currentLine = SInt16(here + 1);
      } else {
        CheckConditionType(run, line);
        SkipWhileLoop(run);
      }
      DisposeValue(&run->workValue);
      return;
    }
    case kTokEndWhile:
      if (run->loopDepth == 0) {
        run->currentLine = 0;
        return;
      }
      --run->loopDepth;
      run->currentLine = ReadEntry(run, run->loopDepth).line;
      return;
    case kTokRepeat: {
      LoopStackEntry entry;
      entry.line = here;
      if (PushLoop(run, entry)) run->currentLine = SInt16(here + 1);
      return;
    }
    case kTokUntil: {
      if (run->loopDepth == 0) {
        run->currentLine = 0;
        return;
      }
      EvaluateLine(run, line);
      const LangValue& value = run->workValue;
      if (value.type == kBooleanType && value.boolean == 0) {
        run->currentLine = SInt16(ReadEntry(run, SInt16(run->loopDepth - 1)).line + 1);
      } else {
        if (value.type != kBooleanType) CheckConditionType(run, line);
        --run->loopDepth;
        run->currentLine = SInt16(here + 1);
      }
      DisposeValue(&run->workValue);
      return;
    }
    case kTokFor: return StartForLoop(run);
    case kTokEndFor:
      if (run->loopDepth == 0) {
        run->currentLine = 0;
        return;
      }
      return TestForLoop(run);
    default:
      RunCode(run, line, true);
      CheckRequests();
      run->currentLine = SInt16(here + 1);
      DisposeValue(&run->workValue);
      return;
  }
}

bool InMethod(const MethodRunState& run) {
  return run.currentLine >= 1 && run.currentLine <= run.lineCount;
}

bool WalkGoesOn(const MethodRunState& run) {
  return InMethod(run) && shell::LanguageErrorCode() == 0 && !AbortRequested();
}

// The trace flag of the process is turned on by the debugger's request.
void TakeTraceRequest(MethodRunState* run) {
  if (!run->traceRequest) return;
  run->traceRequest = 0;
  if (shell::taskuser* p = RunningProcess()) p->tracePending = 1;
}

// Whether the process may stop in the debugger now (trace flag aside).
bool MayStopInDebugger() {
  const shell::taskuser* p = RunningProcess();
  return p && !p->inModalDialog && p->mayInteract && CurrentUserHasDesignAccess();
}

bool TraceFlag() {
  const shell::taskuser* p = RunningProcess();
  return p && p->tracePending;
}

void YieldBeforeLine() {
  if (auto yield = LangHooks().yieldIfSliceExpired) yield();
  MethodCalls().editRequest = 0;
}

// The walk of text code from the run's current line; false when the walk
// was left from a stop in the debugger.
void WalkTextLines(MethodRunState* run) {
  do {
    YieldBeforeLine();
    ReadFirstToken(run);
    UInt8 kind = TokenKind(run->currentToken);
    bool exempt = kind == kTokEndOfLine || kind == kTokComment;
    const bool tracedBefore = TraceFlag();
    Handle line = run->lineHandle;
    if (!debugger::CheckLineBreak(run, LineWord(line, kLineWordBreakOrNext)))
      platform::WriteBE16(*line + kLineWordBreakOrNext, 0);
    if (!tracedBefore && TraceFlag()) exempt = false;
    TakeTraceRequest(run);
    if (TraceFlag() && !exempt && !run->resumeTrace && MayStopInDebugger()) {
      debugger::StopInDebugger(run->currentLine, false, run);
      CheckRequests();
      if (run->currentLine > run->lineCount) {
        run->resumeTrace = 0;
        return;
      }
      ReadFirstToken(run);
      kind = TokenKind(run->currentToken);
    }
    run->resumeTrace = 0;
    const SInt16 here = run->currentLine;
    Handle ran = run->lineHandle;
    if (shell::LanguageErrorCode() == 0) RunTextStatement(run, kind);
    LogErrorOfLine(run->frame, here, ran);
    if (GiveErrorMethodItsTurn(false)) CheckRequests();
  } while (WalkGoesOn(*run));
}

void RunTextCode(MethodRunState* run) {
  run->loopStack = NewHandle(0);
  if (!run->loopStack) {
    ReportRuntimeError(MemError(), 0, nullptr, -1, nullptr, 0);
    return;
  }
  run->endBreak = debugger::FindMethodEndBreak(run, SInt16(run->lineCount + 1));
  run->currentLine = 1;
  for (;;) {
    WalkTextLines(run);
    if (run->currentLine != run->lineCount + 1) break;
    if (!debugger::CheckLineBreak(run, run->endBreak)) run->endBreak = 0;
    TakeTraceRequest(run);
    if (!TraceFlag() || !MayStopInDebugger()) break;
    debugger::StopInDebugger(run->currentLine, false, run);
    CheckRequests();
    if (!WalkGoesOn(*run)) break;
    // The debugger moved the walk back into the method: the line it goes on
    // at is not stopped at again.
    run->resumeTrace = 1;
  }
  debugger::ReleaseMethodEndBreak(run->endBreak);
  DisposeHandle(run->loopStack);
  run->loopStack = nullptr;
  run->loopDepth = 0;
}

void RunFlowCode(MethodRunState* run) {
  run->currentLine = 1;
  do {
    YieldBeforeLine();
    TakeTraceRequest(run);
    Handle line = LineAt(run, run->currentLine);
    run->lineHandle = line;
    const SInt16 next = LineWord(line, kLineWordBreakOrNext);
    const SInt16 onTrue = LineWord(line, kLineWordTrueBranch);
    const bool condition = (*line)[kLineByteIsTest] == 1;
    const SInt16 here = run->currentLine;
    RunCode(run, line, !condition);
    CheckRequests();
    LogErrorOfLine(run->frame, here, line);
    // A condition that is not boolean takes the false branch, silently.
    run->currentLine = condition && IsTrue(run->workValue) ? onTrue : next;
    DisposeValue(&run->workValue);
    GiveErrorMethodItsTurn(true);
  } while (WalkGoesOn(*run));
}

// Ends the run on every way out: the handler is armed again, the local table
// goes, the caller's comes back, the chain entry lets go of the frame.
class RunScope {
 public:
  RunScope(MethodRunState* run, bool errorMethod)
      : run_(run), errorMethod_(errorMethod), callerLocals_(LocalVariableTable()) {}
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  ~RunScope() {
    const SInt16 code = shell::LanguageErrorCode();
    shell::taskuser* p = RunningProcess();
    if (errorMethod_ && p && code != kStopDebuggerAbort && code != kStopEditRequest &&
        code != kStopByCommand)
      ErrorMethodArmed(*p) = 1;
    DisposeValue(&run_->workValue);
    if (run_->loopStack) DisposeHandle(run_->loopStack);
    run_->loopStack = nullptr;
    VQ7Variables* locals = LocalVariableTable();
    SetLocalVariableTable(callerLocals_);
    if (locals) locals->Release();
    debugger::DetachInterpreterFrame(run_->frame);
    DebugLogEndMethod(run_->methodId);
  }

 private:
  MethodRunState* run_;
  bool errorMethod_;
  VQ7Variables* callerLocals_;
};

}  // namespace

void EvaluateForPart(LangValue* workValue, MethodRunState* run) {
  Handle part = NewTokenizedLine();
  if (!part) {
    ReportRuntimeError(MemError(), 0, run->lineHandle, -1, nullptr, 0);
    return;
  }
  SInt16 depth = 0;
  for (;;) {
    SInt16 pos = run->tokenPosition;
    run->currentToken = ReadToken(run->lineHandle, &run->tokenPosition);
    const UInt8 kind = TokenKind(run->currentToken);
    if (kind == kTokEndOfLine) break;
    if (kind == kTokOpenParen) ++depth;
    if (kind == kTokCloseParen || kind == kTokSeparator) {
      if (depth == 0) break;
      if (kind == kTokCloseParen) --depth;
    }
    CodeToken token;
    NextToken(run->lineHandle, &token, &pos);
    if (const OSErr err = AppendToken(part, token); err != noErr) {
      ReportRuntimeError(err, 0, run->lineHandle, -1, nullptr, 0);
      DisposeHandle(part);
      return;
    }
  }
  DisposeValue(workValue);
  MethodFrame* frame = run->frame;
  ExecuteCode(frame->defaultTable, frame->formContext, part, false, workValue, frame->tableNumber,
              frame->formEvent, frame->targetFormContext, frame->parameterCount, frame->parameters,
              frame);
  DisposeHandle(part);
}

void RunInterpretedMethod(MethodFrame* frame, SInt16 methodId, Handle code, SInt16 lineCount) {
  DebugLogBeginMethod(methodId);
  MethodRunState run;
  run.code = code;
  run.frame = frame;
  run.methodId = methodId;
  if (frame) {
    run.defaultTable = frame->defaultTable;
    run.tableNumber = frame->tableNumber;
    run.formEvent = frame->formEvent;
    run.parameterCount = frame->parameterCount;
    run.parameters = frame->parameters;
  }
  shell::taskuser* p = RunningProcess();
  const bool errorMethod = p && ErrorMethodEntered(*p);
  RunScope scope(&run, errorMethod);
  VQ7Variables* locals = nullptr;
  try {
    locals = new VQ7Variables;
  } catch (const std::bad_alloc&) {
  }
  SetLocalVariableTable(locals);
  debugger::AttachInterpreterFrame(frame, methodId, &run);
  BeginMethodErrorLog();
  if (errorMethod) {
    ErrorMethodEntered(*p) = 0;
    ErrorMethodArmed(*p) = 0;
    SetErrorVariable(shell::LanguageErrorCode());
    shell::LanguageErrorCode() = 0;
  }
  if (lineCount == 0 || !code || !frame) return;
  if (!locals) {
    ReportRuntimeError(memFullErr, 0, nullptr, -1, nullptr, 0);
    return;
  }
  // The walk never reads past the lines the code holds.
  const SInt32 held = MethodLineCount(code);
  if (lineCount > 0) {
    run.lineCount = SInt16(std::min<SInt32>(lineCount, held));
    RunFlowCode(&run);
  } else {
    run.lineCount = SInt16(std::min<SInt32>(-SInt32(lineCount), held));
    RunTextCode(&run);
  }
}

}  // namespace language
