#include "language/core/EditorServices.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "debugger/AStack.h"
#include "debugger/ProcessDebugger.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "framework/system/VPointer.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/SafeTipCommands.h"
#include "language/core/Statements.h"
#include "language/core/TokensToText.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language {
namespace {

// Kinds a tip never evaluates: assignments, method and plug-in calls, the
// control keywords, and any kind past the last one known, whose effect
// cannot be judged.
bool IsUnsafeTipTokenKind(UInt8 kind) {
  switch (kind) {
    case kTokAssign:
    case kTokUndefined10:
    case kTokMethodName: return true;
    default: break;
  }
  if (kind >= kTokWhile && kind <= kTokPluginRoutine) return true;
  if (kind >= kTokFor && kind <= kTokUntil) return true;
  return kind > kTokLastKind;
}

// Calls fn(token) for each token of the line up to its end of line; stops
// early when fn answers false.
template <typename Fn>
void ForEachEditorToken(Handle code, Fn fn) {
  if (code == nullptr || GetHandleSize(code) < kLineHeaderSize) return;
  SInt16 pos = 0;
  for (;;) {
    CodeToken tok;
    const SInt16 before = pos;
    NextToken(code, &tok, &pos);
    if (TokenKind(tok.bytes) == kTokEndOfLine || pos == before) return;
    if (!fn(tok)) return;
  }
}

[[nodiscard]] OSErr NewEmptyEditorText(Handle* outText, SInt32* outLength) {
  *outLength = 0;
  *outText = NewHandle(0);
  return *outText != nullptr ? OSErr(noErr) : OSErr(memFullErr);
}

SInt32 gDebuggerEvaluationNesting = 0;

}  // namespace

bool IsSafeToEvaluate(Handle code) {
  bool safe = true;
  ForEachEditorToken(code, [&](const CodeToken& tok) {
    const UInt8 kind = TokenKind(tok.bytes);
    if (kind == kTokCommand)
      safe = IsSafeTipCommand(TokenWord(tok.bytes, 2));
    else
      safe = !IsUnsafeTipTokenKind(kind);
    return safe;
  });
  return safe;
}

bool CheckTokenizedCode(SInt32 /*reserved*/, Handle* /*code*/, SInt16 /*count*/, bool /*flag*/) {
  return false;
}

OSErr CodeToText(TableStructure* table, Handle code, Handle* outText, SInt32* outLength) {
  if (code == nullptr) return NewEmptyEditorText(outText, outLength);
  *outText = nullptr;
  *outLength = 0;
  SInt32 start = -1;
  SInt32 length = -1;
  const OSErr err = CodeLineToText(table, code, outText, -1, &start, &length);
  if (err != noErr) return err;
  *outLength = SInt32(GetHandleSize(*outText));
  return noErr;
}

OSErr CodeToUnicodeText(TableStructure* table, Handle code, Handle* outText, SInt32* outLength) {
  if (code == nullptr) return NewEmptyEditorText(outText, outLength);
  *outText = nullptr;
  *outLength = 0;
  CTokens2Text converter(code, table);
  const std::u16string text = GetTokensText(&converter);
  if (PtrToHand(text.data(), outText, Size(text.size() * sizeof(char16_t))) != noErr)
    return memFullErr;
  *outLength = SInt32(text.size());
  return noErr;
}

bool CodeContainsCommand(Handle code, SInt16 command, bool* onlyNonCommands) {
  bool found = false;
  bool sawCommand = false;
  ForEachEditorToken(code, [&](const CodeToken& tok) {
    if (TokenKind(tok.bytes) != kTokCommand) return true;
    sawCommand = true;
    found = TokenWord(tok.bytes, 2) == command;
    return !found;
  });
  if (onlyNonCommands) *onlyNonCommands = !sawCommand;
  return found;
}

SInt32& DebuggerEvaluationNesting() { return gDebuggerEvaluationNesting; }

namespace {

// What an evaluation for the debugger must leave as it found it.
class StDebuggerEvaluationState {
 public:
  StDebuggerEvaluationState()
      : process_(shell::CurrentProcessRecord()),
        frame_(CurrentMethodFrame()),
        locals_(platform::gProcessGlobals.variableTable),
        languageError_(shell::LanguageErrorCode()) {
    if (process_ != nullptr) {
      tracePending_ = process_->tracePending;
      mayInteract_ = process_->mayInteract;
      suppression_ = process_->errorDialogSuppression;
      methodError_ = process_->methodError;
      // The run neither stops in the debugger nor shows the error dialog:
      // its error is the answer.
      process_->tracePending = 0;
      process_->mayInteract = 0;
      process_->errorDialogSuppression = 1;
      process_->methodError = 0;
    }
    shell::LanguageErrorCode() = 0;
    ++gDebuggerEvaluationNesting;
  }
  ~StDebuggerEvaluationState() {
    --gDebuggerEvaluationNesting;
    if (process_ != nullptr) {
      process_->tracePending = tracePending_;
      process_->mayInteract = mayInteract_;
      process_->errorDialogSuppression = suppression_;
      process_->methodError = methodError_;
    }
    platform::gProcessGlobals.variableTable = locals_;
    CurrentMethodFrame() = frame_;
  }
  StDebuggerEvaluationState(const StDebuggerEvaluationState&) = delete;
  StDebuggerEvaluationState& operator=(const StDebuggerEvaluationState&) = delete;

  // The error the run left, cleared; the caller's own pending error (none
  // while it is stopped in the debugger) is put back.
  SInt16 TakeRunError() {
    const SInt16 error = shell::LanguageErrorCode();
    shell::LanguageErrorCode() = languageError_;
    return error;
  }
  MethodFrame* CallerFrame() const { return frame_; }

 private:
  shell::taskuser* process_;
  MethodFrame* frame_;
  void* locals_;
  SInt16 languageError_;
  UInt8 tracePending_ = 0;
  UInt8 mayInteract_ = 0;
  SInt16 suppression_ = 0;
  SInt16 methodError_ = 0;
};

}  // namespace

SInt16 RunCodeForDebugger(const debugger::AStackEntry* level, Handle code, LangValue* result) {
  DisposeValue(result);
  StDebuggerEvaluationState state;
  MethodFrame* frame = level != nullptr ? level->frame : nullptr;
  if (frame != nullptr) {
    // The level's locals are the ones to see, unless it is the level that
    // runs now, whose live table is the current one.
    if (frame != state.CallerFrame() && level->locals != nullptr)
      platform::gProcessGlobals.variableTable = level->locals;
    // ExecuteCode makes the evaluated code the frame's current line: the
    // debugged method's own line is put back.
    const Handle line = frame->currentLine;
    ExecuteCode(frame->defaultTable, frame->formContext, code, false, result, frame->tableNumber,
                frame->formEvent, frame->targetFormContext, frame->parameterCount,
                frame->parameters, frame);
    frame->currentLine = line;
  } else {
    debugger::PushExpressionDesc(0);
    ExecuteCode(nullptr, nullptr, code, false, result, 0, 0, nullptr, 0, nullptr, nullptr);
    debugger::PopCodeDesc();
  }
  return state.TakeRunError();
}

void GetContextDataSource(const void* context, FormDataSource* out) {
  *out = FormDataSource{};
  Str255 name;
  const auto identity = MethodCallSeams().formObjectIdentity;
  if (context == nullptr || identity == nullptr) return;
  if (!identity(context, name, &out->kind, &out->table, &out->field)) *out = FormDataSource{};
}

void CodeObjectName(TableStructure* table, const void* codeLocation, StringPtr buffer,
                    SInt16 size) {
  if (buffer == nullptr || size <= 0) return;
  buffer[0] = 0;
  const auto identity = MethodCallSeams().formObjectIdentity;
  if (codeLocation == nullptr || identity == nullptr) return;
  Str255 name;
  FormDataSource source;
  if (!identity(codeLocation, name, &source.kind, &source.table, &source.field)) return;
  // An object without a name of its own is named by the field it shows.
  if (name[0] == 0 && source.kind == kPointerToField && table != nullptr &&
      source.table == table->TableNumber() && source.field >= 1 &&
      source.field <= table->FieldCount()) {
    const std::string fieldName = table->Field(source.field).Name();
    name[0] = UInt8(std::min<size_t>(fieldName.size(), 255));
    std::memcpy(name + 1, fieldName.data(), name[0]);
  }
  const UInt8 n = UInt8(std::min<SInt32>(name[0], size - 1));
  buffer[0] = n;
  std::memcpy(buffer + 1, name + 1, n);
}

}  // namespace language
