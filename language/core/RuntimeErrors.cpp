#include "language/core/RuntimeErrors.h"

#include "debugger/AStack.h"
#include "debugger/ProcessDebugger.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/StringLists.h"
#include "language/core/LangValue.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/TokensToText.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language {
namespace {

constexpr size_t kMaxErrorMessage = 255;

void AppendMessageItem(std::string* text, SInt16 list, SInt16 item) {
  Str255 s = {0};
  GetIndStringText(s, list, item);
  text->append(reinterpret_cast<const char*>(s) + 1, s[0]);
}

// The line's text as the method's text reads, its field references named
// from the frame's default table; false when it cannot be made.
bool LineToText(const MethodFrame* frame, Handle line, SInt16 position, std::string* out,
                SInt32* start, SInt32* length) {
  Handle text = nullptr;
  if (line == nullptr || CodeLineToText(frame != nullptr ? frame->defaultTable : nullptr, line,
                                        &text, position, start, length) != noErr)
    return false;
  out->assign(*text, size_t(GetHandleSize(text)));
  DisposeHandle(text);
  return true;
}

}  // namespace

ErrorLineText ShownErrorLine(Handle line, SInt16 position) {
  ErrorLineText shown;
  SInt32 start = -1, length = -1;
  if (!LineToText(CurrentMethodFrame(), line, position, &shown.text, &start, &length)) return shown;
  if (start < 0) return shown;
  shown.start = start;
  shown.end = start + length;
  // An empty selection would show nothing: it takes the next character, or
  // near the end the one before.
  const SInt32 size = SInt32(shown.text.size());
  if (shown.start == shown.end) {
    if (shown.end < size - 2)
      ++shown.end;
    else if (shown.start > 0)
      --shown.start;
  }
  return shown;
}

namespace {

// Whether the dialog may show for this error in this process.
bool MayAskAboutError(shell::taskuser* process) {
  return process && shell::LanguageErrorCode() == 0 && !ErrorMethodArmed(*process) &&
         process->mayInteract && process->errorDialogSuppression == 0;
}

// Trace is offered only where the debugger could stop: interpreted code
// with at least one level on the process's chain.
bool TraceOffered(const shell::taskuser* process) {
  const debugger::AStack* chain = debugger::ProcessCallChain(process);
  return !CodeRunnerActive() && chain && chain->Count() > 0;
}

SInt16 AskWhatToDoWithError(shell::taskuser* process, SInt16 displayed, const std::string& message,
                            const ErrorLineText& line) {
  const bool trace = TraceOffered(process);
  platform::Question q;
  q.kind = platform::QuestionKind::kModalDialog;
  q.source = kRuntimeErrorForm;
  // The message from the application's texts and the method's line, both
  // in the structure's character set.
  q.textsFromStructure = true;
  q.texts = {message, line.text, trace ? "bTrace" : "bTrace (unavailable)", "bEdit (unavailable)",
             "bContinue"};
  // What the line's field would show selected.
  if (line.start >= 0)
    q.texts.push_back("selection " + std::to_string(line.start) + "," + std::to_string(line.end));
  q.defaultItem = kRuntimeErrorClosed;
  q.cancelItem = kRuntimeErrorClosed;
  for (;;) {
    const platform::Answer a = platform::Ask(q);
    const bool closed = platform::IsCancelAnswer(q, a);
    if (!closed && a.item == kRuntimeErrorTrace && trace) {
      debugger::RequestTrace(debugger::kTraceUserRequest, 0);
      return 0;
    }
    if (!closed && a.item == kRuntimeErrorContinue) return 0;
    if (!closed && a.item == kRuntimeErrorEdit) {
      MethodCalls().editRequest = 1;
      return displayed;
    }
    if (closed || process->abortRequested) return displayed;
  }
}

}  // namespace

SInt16 DisplayedErrorCode(SInt16 code) {
  // Computed wide: the magnitude of -32768 does not fit 16 bits. A code kept
  // in 16 bits wraps as the stored word always did.
  const SInt32 shown = code < 0 ? 1000 - SInt32(code) : SInt32(code);
  return SInt16(shown);
}

std::string RuntimeErrorMessage(SInt16 code, SInt16 index, const UInt8* items, SInt16 count) {
  std::string text;
  if (items) {
    AppendMessageItem(&text, kSyntaxMessageTexts, 3);
    for (SInt16 i = 0; i < count; ++i) {
      if (i > 0) AppendMessageItem(&text, kSyntaxMessageTexts, 5);
      if (items[i] != 0) AppendMessageItem(&text, kExpectedItemTexts, items[i]);
    }
    AppendMessageItem(&text, kSyntaxMessageTexts, 4);
  } else if (code <= 0) {
    AppendMessageItem(&text, kSystemErrorTexts, SInt16(-SInt32(code) > 0x7FFF ? 0 : -code));
    const size_t caret = text.find('^');
    if (index != 0 && caret != std::string::npos)
      text.replace(caret, 1, OpenTableStructures().Name(index));
  } else {
    AppendMessageItem(&text, kLanguageErrorTexts, code);
  }
  if (text.size() > kMaxErrorMessage) text.resize(kMaxErrorMessage);
  return text;
}

void ReportRuntimeError(SInt16 code, SInt16 index, Handle line, SInt16 position, const UInt8* items,
                        SInt16 count) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  SInt16& pending = shell::LanguageErrorCode();
  if (!MayAskAboutError(process)) {
    if (pending == 0) {
      pending = code;
      // A new error that nobody asked about.
      if (process != nullptr) process->errorAskedAbout = 0;
    }
    if (pending < 0) pending = DisplayedErrorCode(pending);
    return;
  }
  const UInt8 wasInModalDialog = process->inModalDialog;
  process->inModalDialog = 1;
  const SInt16 result = AskWhatToDoWithError(process, DisplayedErrorCode(code),
                                             RuntimeErrorMessage(code, index, items, count),
                                             ShownErrorLine(line, position));
  pending = result;
  process->errorAskedAbout = result;
  process->inModalDialog = wasInModalDialog;
}

bool ShowPendingError() {
  shell::taskuser* process = shell::CurrentProcessRecord();
  const SInt16 code = shell::LanguageErrorCode();
  if (process == nullptr || code == 0) return false;
  const bool asked = process->errorAskedAbout == code;
  process->errorAskedAbout = 0;
  if (asked || !process->mayInteract || process->errorDialogSuppression != 0 ||
      process->inModalDialog)
    return false;
  // The dialog must find stack enough to run after an overflow.
  const bool overflow =
      code == kStackOverflowCode || code == DisplayedErrorCode(kStackOverflowCode);
  if (overflow) StackReserve() = kStackOverflowReserve;
  process->inModalDialog = 1;
  // No method runs now for an Edit choice to stop.
  const UInt8 editRequest = MethodCalls().editRequest;
  (void)AskWhatToDoWithError(process, DisplayedErrorCode(code), LanguageErrorText(code),
                             ErrorLineText{});
  MethodCalls().editRequest = editRequest;
  process->inModalDialog = 0;
  if (overflow) StackReserve() = 0;
  return true;
}

namespace {

// The codes that end a method because someone asked: no error of the code's.
bool IsRequestedStop(SInt16 code) {
  return code == kStopDebuggerAbort || code == kStopEditRequest || code == kStopByCommand ||
         code == kStopQuiet;
}

}  // namespace

std::string LanguageErrorText(SInt16 kept) {
  if (kept == 0 || IsRequestedStop(kept)) return {};
  SInt32 code = kept;
  // A system code comes back from 1000 + its magnitude.
  if (kept >= 1000) code = 1000 - SInt32(kept);
  if (code == 0 || code < -0x7FFF) return {};
  std::string text = RuntimeErrorMessage(SInt16(code), 0, nullptr, 0);
  // No table is named with a code alone.
  if (const size_t caret = text.find('^'); caret != std::string::npos) text[caret] = '?';
  return text;
}

namespace {

// What kind of code a level of the call chain runs, in the log's words.
const char* CodeKindWord(SInt32 kind) {
  switch (kind) {
    case debugger::kProcDescKind: return "project method";
    case debugger::kScriptDynaDescKind: return "object method";
    case debugger::kLayoutDescKind: return "form method";
    case debugger::kFileFormulaDescKind: return "table method";
    case debugger::kDBProcDescKind: return "database method";
    case debugger::kExternalCallBackDescKind: return "plug-in callback";
    case debugger::kTriggerDescKind: return "trigger";
    case debugger::kExpressionDescKind: return "expression";
    default: return "method";
  }
}

}  // namespace

std::string MethodLineLocation(const MethodFrame* frame, SInt16 lineNumber, Handle line) {
  std::string where = "method";
  debugger::AStackEntry entry;
  debugger::AStack* chain = debugger::RunningCallChain();
  if (frame != nullptr && chain != nullptr && chain->FindEntryByFrame(frame, &entry) &&
      entry.descriptor != nullptr) {
    Str255 name = {0};
    entry.descriptor->GetDisplayName(name, sizeof name, true);
    where = CodeKindWord(entry.descriptor->Kind());
    where += " \"" + std::string(reinterpret_cast<const char*>(name) + 1, name[0]) + "\"";
  }
  where += ", line " + std::to_string(lineNumber);
  std::string text;
  SInt32 start = -1, length = -1;
  if (LineToText(frame, line, -1, &text, &start, &length)) where += ": " + text;
  return where;
}

void BeginMethodErrorLog() {
  if (shell::taskuser* process = shell::CurrentProcessRecord()) process->lineErrorLogged = 0;
}

void LogErrorOfLine(const MethodFrame* frame, SInt16 lineNumber, Handle line) {
  const SInt16 code = shell::LanguageErrorCode();
  if (code == 0 || IsRequestedStop(code)) return;
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process != nullptr) {
    if (process->lineErrorLogged) return;
    process->lineErrorLogged = 1;
  }
  // Names, the line and the application's texts are all in the structure's
  // character set: the log converts the whole line once.
  std::string text = "runtime error " + std::to_string(code);
  const std::string message = LanguageErrorText(code);
  if (!message.empty()) text += " (" + message + ")";
  text += " in " + MethodLineLocation(frame, lineNumber, line);
  platform::Log(platform::LogLevel::kError, platform::LogTextFromStructure(text));
}

SInt16 RaiseArgumentError(SInt16 code) {
  if (MethodFrame* frame = CurrentMethodFrame())
    ReportRuntimeError(code, 0, frame->currentLine, -1, nullptr, 0);
  return code;
}

}  // namespace language
