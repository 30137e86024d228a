// The calls of built-in commands and plug-in routines from code, and the
// recording stand-ins that answer them until the command layer and the
// plug-in calls are built. The command layer installs its own entries in
// CommandCallHooks(); until then each call is recorded (command or routine
// number, the result's type on entry, the frame), leaves the result a test
// scripted for that number, and moves the cursor past a parenthesised
// argument list without evaluating it.
#pragma once

#include <map>
#include <vector>

#include "language/core/LangValue.h"
#include "language/core/PluginCalls.h"
#include "platform/MacTypes.h"

namespace language {

struct LineCursor;
struct MethodFrame;

// The command being called: set by the caller just before CallBuiltinCommand.
SInt16& CurrentCommandNumber();

// Runs the built-in command CurrentCommandNumber() with the tokens after the
// command token as its arguments. The caller sets the result's type first (8
// for a statement, 5 in an expression). On return the cursor stands after the
// arguments and CurrentMethodFrame is `frame`.
void CallBuiltinCommand(LangValue* result, MethodFrame* frame, LineCursor* cursor);
// Runs the plug-in routine of the token (kind 22, as read) with the tokens
// after it as its arguments; the result is not used.
void CallPluginCommandAsStatement(const UInt8* token, LineCursor* cursor);
// The same as a function: the routine's result goes into *operand.
void CallPluginCommandAsFunction(const UInt8* token, LangValue* operand, LineCursor* cursor);

// The real calls behind the stand-ins: app/CommandServices.cpp installs the
// built-in commands (the command layer sits above the language core). The
// plug-in calls of language/core/PluginCalls.h are the default here; tests
// that record plug-in calls put the recording stand-ins below in their place.
// An empty member falls back to the recording stand-in.
struct CommandCallHooksTable {
  void (*builtin)(LangValue* result, MethodFrame* frame, LineCursor* cursor) = nullptr;
  void (*pluginStatement)(const UInt8* token, LineCursor* cursor) = RunPluginStatement;
  void (*pluginFunction)(const UInt8* token, LangValue* operand,
                         LineCursor* cursor) = RunPluginFunction;
};
CommandCallHooksTable& CommandCallHooks();

// --- The recording stand-ins.
enum CommandCallKind : UInt8 {
  kBuiltinCommandCall = 0,
  kPluginStatementCall = 1,
  kPluginFunctionCall = 2,
};
struct CommandCallRecord {
  CommandCallKind kind = kBuiltinCommandCall;
  // The command number, or the plug-in routine's position (0 when the token
  // names no known routine).
  SInt16 number = 0;
  UInt8 resultTypeOnEntry = kUndefinedType;  // kUndefinedType for a statement's plug-in call
  MethodFrame* frame = nullptr;              // the frame given, or the cursor's
  SInt16 errorOnEntry = 0;                   // LanguageErrorCode when called
};
// What a stand-in leaves for a number: a copy of `result` (not used when its
// type is undefined and the call is a statement), an error raised on the
// cursor's line, and an action run before returning.
struct ScriptedCommand {
  LangValue result;
  SInt16 error = 0;
  void (*action)(const CommandCallRecord& call) = nullptr;
};
struct CommandStandInState {
  std::vector<CommandCallRecord> calls;
  std::map<SInt16, ScriptedCommand> commands;  // by command number
  std::map<SInt16, ScriptedCommand> routines;  // by plug-in routine position
};
CommandStandInState& CommandStandIns();
// Disposes the scripted results and clears the record.
void ResetCommandStandInsForTests();

void RecordBuiltinCommand(LangValue* result, MethodFrame* frame, LineCursor* cursor);
void RecordPluginStatement(const UInt8* token, LineCursor* cursor);
void RecordPluginFunction(const UInt8* token, LangValue* operand, LineCursor* cursor);

}  // namespace language
