// Test support of the command families: a process with the English pack's
// command syntax, the dispatcher and every family's routines, running lines
// tokenized from their text as the interpreter runs them. Header only:
// linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "language/commands/LanguageCommands.h"
#include "language/core/CommandCalls.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/Statements.h"
#include "language/core/VariableAccess.h"
#include "platform/Resources.h"
#include "shell/ErrorReporting.h"

namespace language::commands::test {

// The language started from the open resource file's pack, the dispatcher
// carrying out calls through the pack's syntax, every family registered.
inline void StartPackCommands() {
  language::test::StartLanguageFromPack(CurResFile());
  CommandCallHooks().builtin = &CallBuiltinCommandBySyntax;
  BuiltinCommandSteps().execute = &ExecuteCommandByNumber;
  CommandDispatchSeams().yieldIfSliceExpired = [] {};
  RegisterLanguageCommands();
}

// Runs a tokenized line as a statement and disposes of it; `frame` is
// current again afterwards. Answers the language error left (the caller
// clears it before tokenizing).
inline SInt16 RunPackCode(Handle code, MethodFrame* frame) {
  LangValue ignored;
  ExecuteCode(nullptr, nullptr, code, true, &ignored, 0, 0, nullptr, 0, nullptr, nullptr);
  DisposeValue(&ignored);
  DisposeHandle(code);
  CurrentMethodFrame() = frame;
  return shell::LanguageErrorCode();
}

// Parameter slots a case builds (values and references), alive as long as
// the case; the values' handles are released with them.
struct CaseSlots {
  std::vector<std::unique_ptr<LangValue>> values;
  std::vector<std::unique_ptr<CommandParam>> params;
  CaseSlots() = default;
  CaseSlots(const CaseSlots&) = delete;
  CaseSlots& operator=(const CaseSlots&) = delete;
  ~CaseSlots() {
    for (auto& v : values) DisposeValue(v.get());
  }
  CommandSlot operator()(LangValue v) {
    values.push_back(std::make_unique<LangValue>(v));
    return values.back().get();
  }
  CommandSlot operator()(CommandParam p) {
    params.push_back(std::make_unique<CommandParam>(p));
    return params.back().get();
  }
};

// Runs a routine over slots a case built, as the dispatcher calls it from
// `frame`; answers the language error it left (cleared before the call).
inline SInt16 CallRoutine(void (*routine)(CommandArgs*, const CommandConstants&), SInt16 command,
                          std::vector<CommandSlot> slots, MethodFrame* frame,
                          LangValue* result = nullptr) {
  shell::LanguageErrorCode() = 0;
  CommandArgs args;
  args.command = command;
  args.frame = frame;
  args.params = slots.data();
  args.count = SInt16(slots.size());
  args.result = result;
  routine(&args, CommandConstants{});
  CurrentMethodFrame() = frame;
  return shell::LanguageErrorCode();
}

// Tokenizes the line with the pack and runs it as a statement; answers the
// language error it left (cleared before the run).
inline SInt16 RunPackLine(const std::string& text, MethodFrame* frame) {
  shell::LanguageErrorCode() = 0;
  return RunPackCode(language::test::TokenizePackLine(text, nullptr), frame);
}

class PackCommandFixture : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
    StartPackCommands();
  }
  void TearDown() override {
    commands::ResetForTests();
    platform::CloseAllResFiles();
    ProcessLanguageFixture::TearDown();
  }

  // Tokenizes the line with the pack and runs it as a statement; answers
  // the language error it left (cleared before the run).
  SInt16 Run(const std::string& text) { return RunPackLine(text, &frame_); }
  // Runs a tokenized line as a statement and disposes of it; answers the
  // language error left (the caller clears it before tokenizing).
  SInt16 RunCode(Handle code) { return RunPackCode(code, &frame_); }

  // Runs each line, which must succeed, with OK and the variable OK set
  // beforehand: a command that leaves OK changes neither.
  void ExpectLinesLeaveOK(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      SCOPED_TRACE(line);
      ProcessOKValue() = 5;
      Put("OK", language::test::MakeLongint(6));
      ASSERT_EQ(Run(line), 0);
      EXPECT_EQ(ProcessOKValue(), 5);
      EXPECT_EQ(Get("OK").longint, 6);
    }
  }
};

}  // namespace language::commands::test
