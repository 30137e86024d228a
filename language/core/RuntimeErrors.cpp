#include "language/core/RuntimeErrors.h"

#include "debugger/AStack.h"
#include "debugger/ProcessDebugger.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/StringLists.h"
#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"
#include "language/core/TokensToText.h"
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

}  // namespace

ErrorLineText ShownErrorLine(Handle line, SInt16 position) {
  ErrorLineText shown;
  if (line == nullptr) return shown;
  MethodFrame* frame = CurrentMethodFrame();
  Handle text = nullptr;
  SInt32 start = -1, length = -1;
  if (CodeLineToText(frame != nullptr ? frame->defaultTable : nullptr, line, &text, position,
                     &start, &length) != noErr)
    return shown;
  shown.text.assign(*text, size_t(GetHandleSize(text)));
  DisposeHandle(text);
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
    if (pending == 0) pending = code;
    if (pending < 0) pending = DisplayedErrorCode(pending);
    return;
  }
  const UInt8 wasInModalDialog = process->inModalDialog;
  process->inModalDialog = 1;
  const SInt16 result = AskWhatToDoWithError(process, DisplayedErrorCode(code),
                                             RuntimeErrorMessage(code, index, items, count),
                                             ShownErrorLine(line, position));
  pending = result;
  process->inModalDialog = wasInModalDialog;
}

SInt16 RaiseArgumentError(SInt16 code) {
  if (MethodFrame* frame = CurrentMethodFrame())
    ReportRuntimeError(code, 0, frame->currentLine, -1, nullptr, 0);
  return code;
}

}  // namespace language
