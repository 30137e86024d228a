/*
 * Routes calls of built-in commands and plug-in routines to the functions in a hook table, and
 * falls back to a recorder where an entry is null. The recorder logs the call, moves the cursor
 * past the arguments and then plays back what a test scripted for that number. Hooks and recorded
 * state live in function-local statics shared by the whole process, so tests have to reset them.
 */
#include "language/core/CommandStandIns.h"

#include "language/core/Expressions.h"
#include "language/core/MethodFrame.h"
#include "language/core/PluginRoutines.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/TokenizedCode.h"
#include "platform/ProcessGlobals.h"
#include "shell/ErrorReporting.h"

namespace language {

// Returns a reference to the process global, so callers assign through it. The number must be set
// before CallBuiltinCommand, as the recorder reads it from here.
SInt16& CurrentCommandNumber() { return platform::gProcessGlobals.currentCommandNumber; }

CommandCallHooksTable& CommandCallHooks() {
  static CommandCallHooksTable hooks;
  return hooks;
}

CommandStandInState& CommandStandIns() {
  static CommandStandInState state;
  return state;
}

// The scripted results are disposed before the state is replaced, because the assignment drops the
// entries that hold them. The hook table goes back to its defaults too, so a test that records
// plug-in calls must install the recorders again.
void ResetCommandStandInsForTests() {
  CommandStandInState& state = CommandStandIns();
  for (auto& entry : state.commands) DisposeValue(&entry.second.result);
  for (auto& entry : state.routines) DisposeValue(&entry.second.result);
  state = CommandStandInState{};
  CommandCallHooks() = CommandCallHooksTable{};
}

// An installed hook takes over the whole call, and nothing is recorded then.
void CallBuiltinCommand(LangValue* result, MethodFrame* frame, LineCursor* cursor) {
  if (CommandCallHooks().builtin != nullptr)
    return CommandCallHooks().builtin(result, frame, cursor);
  RecordBuiltinCommand(result, frame, cursor);
}

void CallPluginCommandAsStatement(const UInt8* token, LineCursor* cursor) {
  if (CommandCallHooks().pluginStatement != nullptr)
    return CommandCallHooks().pluginStatement(token, cursor);
  RecordPluginStatement(token, cursor);
}

void CallPluginCommandAsFunction(const UInt8* token, LangValue* operand, LineCursor* cursor) {
  if (CommandCallHooks().pluginFunction != nullptr)
    return CommandCallHooks().pluginFunction(token, operand, cursor);
  RecordPluginFunction(token, operand, cursor);
}

namespace {

// Moves the cursor past a parenthesised argument list that follows, without
// evaluating it; nothing moves when no '(' follows.
void SkipArgumentList(LineCursor* cursor) {
  if (cursor == nullptr || cursor->code == nullptr) return;
  CodeToken tok;
  // Reads ahead with a local position, so the cursor is untouched when the next token is not an
  // opening parenthesis.
  SInt16 pos = cursor->position;
  NextToken(cursor->code, &tok, &pos);
  if (tok.bytes[0] != kTokOpenParen) return;
  // Counts nesting, so an inner closing parenthesis does not end the list: for (a;(b)) the depth
  // goes 1, 2, 1, 0.
  SInt32 depth = 1;
  while (depth > 0) {
    NextToken(cursor->code, &tok, &pos);
    // An unclosed list ends at the end of the line, which keeps the scan from running into the
    // next one.
    if (tok.bytes[0] == kTokEndOfLine) break;
    if (tok.bytes[0] == kTokOpenParen) depth++;
    if (tok.bytes[0] == kTokCloseParen) depth--;
  }
  cursor->position = pos;
  cursor->errorPosition = pos;
}

// Records the call and leaves what the test scripted for the number.
void RecordCall(CommandCallKind kind, SInt16 number, LangValue* result, MethodFrame* frame,
                LineCursor* cursor, std::map<SInt16, ScriptedCommand>& scripts) {
  CommandCallRecord call;
  call.kind = kind;
  call.number = number;
  call.resultTypeOnEntry = result != nullptr ? result->type : UInt8(kUndefinedType);
  call.frame = frame;
  call.errorOnEntry = shell::LanguageErrorCode();
  // Logged before anything scripted runs, so the entry shows the state on entry. The action below
  // gets the local record, which stays valid even if the action makes calls that grow this list.
  CommandStandIns().calls.push_back(call);
  SkipArgumentList(cursor);
  auto it = scripts.find(number);
  if (it == scripts.end()) return;
  const ScriptedCommand& script = it->second;
  // Copying leaves the script its own value, for repeated calls and for the reset to dispose. An
  // undefined scripted result leaves the caller's value alone.
  if (result != nullptr && script.result.type != kUndefinedType) CopyValue(&script.result, result);
  if (script.action != nullptr) script.action(call);
  // Raised after the action, at the position behind the skipped arguments. Without a cursor there
  // is no line to report on, so the error is dropped.
  if (script.error != 0 && cursor != nullptr)
    ReportRuntimeError(script.error, 0, cursor->code, cursor->errorPosition, nullptr, 0);
}

}  // namespace

void RecordBuiltinCommand(LangValue* result, MethodFrame* frame, LineCursor* cursor) {
  RecordCall(kBuiltinCommandCall, CurrentCommandNumber(), result, frame, cursor,
             CommandStandIns().commands);
  // Set last, because a scripted action may have changed the current frame.
  CurrentMethodFrame() = frame;
}

void RecordPluginStatement(const UInt8* token, LineCursor* cursor) {
  // With a null result the entry type is recorded as undefined, and a scripted result is ignored.
  RecordCall(kPluginStatementCall, FindPluginRoutineOfToken(token), nullptr,
             cursor != nullptr ? cursor->frame : nullptr, cursor, CommandStandIns().routines);
  if (cursor != nullptr) CurrentMethodFrame() = cursor->frame;
}

void RecordPluginFunction(const UInt8* token, LangValue* operand, LineCursor* cursor) {
  RecordCall(kPluginFunctionCall, FindPluginRoutineOfToken(token), operand,
             cursor != nullptr ? cursor->frame : nullptr, cursor, CommandStandIns().routines);
  if (cursor != nullptr) CurrentMethodFrame() = cursor->frame;
}

}  // namespace language
