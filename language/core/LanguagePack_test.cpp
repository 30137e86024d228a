// The language pack as the application's resource file holds it, read
// against the command dispatcher's table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/system/StringLists.h"
#include "language/core/CommandCalls.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/Expressions.h"
#include "language/core/InlineCommands.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodCalls.h"
#include "language/core/PluginCalls.h"
#include "language/core/ResetForTests.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/SafeTipCommands.h"
#include "language/core/Statements.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellTestSupport.h"

namespace language {
namespace {

std::string CommandName(SInt16 number) {
  Str255 s = {0};
  GetIndStringText(s, 8, number);
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

// The application's resources are open; a process runs on the main fiber.
class PackedLanguageTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
    const SInt16 slot = shell::StartProcess(nullptr, 1, 0, reinterpret_cast<const UInt8*>("\x01p"),
                                            0, shell::kDefaultProcessKind, true);
    ASSERT_GT(slot, 0);
    process_ = shell::GetContextAt(slot);
    process_->mayInteract = 0;
    CommandDispatchSeams().yieldIfSliceExpired = [] {};
    shell::LanguageErrorCode() = 0;
  }
  void TearDown() override {
    CurrentMethodFrame() = nullptr;
    if (process_) shell::ReleaseProcessContext(process_->slot);
    language::ResetForTests();
    SchedulerFixture::TearDown();
    platform::CloseAllResFiles();
  }

  // The number of syntax entries of a command, or -1 when its description
  // lies outside the resource.
  static int SyntaxEntryCount(SInt16 number) {
    Handle syntax = GetResource('SYNT', 0);
    if (!syntax) return -1;
    const UInt8* s = reinterpret_cast<const UInt8*>(*syntax);
    const size_t size = size_t(GetHandleSize(syntax));
    const size_t at = size_t(s[number * 4]) << 24 | size_t(s[number * 4 + 1]) << 16 |
                      size_t(s[number * 4 + 2]) << 8 | size_t(s[number * 4 + 3]);
    if (at + 4 > size) return -1;
    const int count = SInt16(UInt16(s[at] << 8 | s[at + 1]));
    if (at + 4 + size_t(std::max(count, 0)) * 12 > size) return -1;
    return count;
  }

  shell::taskuser* process_ = nullptr;
  MethodFrame frame_;
};

TEST_F(PackedLanguageTest, NumbersOutsideTheTableRaise67OrDoNothing) {
  const std::pair<SInt16, SInt16> cases[] = {{972, 67}, {1999, 67}, {2048, 0}, {3000, 0}};
  for (const auto& [number, error] : cases) {
    SCOPED_TRACE(number);
    shell::LanguageErrorCode() = 0;
    CurrentMethodFrame() = &frame_;
    CurrentCommandNumber() = number;
    CurrentCommandResult() = nullptr;
    ExecuteCommandByNumber(nullptr, 0);
    EXPECT_EQ(shell::LanguageErrorCode(), error);
  }
}

TEST_F(PackedLanguageTest, EveryNumberWithARoutineHasANameAndNoOtherHas) {
  for (SInt16 n = 1; n <= kLastCommandNumber; ++n) {
    const bool served = CommandFamilyOf(n) != CommandFamily::kNone || IsInlineCommand(n);
    EXPECT_EQ(!CommandName(n).empty(), served)
        << "command " << n << " \"" << CommandName(n) << "\"";
    EXPECT_GE(SyntaxEntryCount(n), 0) << "command " << n;
  }
  // The safe list keeps numbers without a routine: they have no name.
  for (SInt16 n : {152, 404, 405, 422, 424, 426, 428, 430}) {
    EXPECT_TRUE(IsSafeTipCommand(n));
    EXPECT_EQ(CommandFamilyOf(n), CommandFamily::kNone);
    EXPECT_EQ(CommandName(n), "");
  }
}

TEST_F(PackedLanguageTest, ArrayCommandsAreNamedAsTheirTypes) {
  const std::pair<SInt16, const char*> cases[] = {
      {218, "STRING ARRAY"},  {219, "REAL ARRAY"},    {220, "INTEGER ARRAY"},
      {221, "LONGINT ARRAY"}, {222, "TEXT ARRAY"},    {223, "BOOLEAN ARRAY"},
      {224, "DATE ARRAY"},    {279, "PICTURE ARRAY"}, {280, "POINTER ARRAY"}};
  for (const auto& [number, name] : cases) EXPECT_EQ(CommandName(number), name);
  // The boolean words are the names of the two commands that answer them.
  EXPECT_EQ(CommandName(214), "True");
  EXPECT_EQ(CommandName(215), "False");
}

TEST_F(PackedLanguageTest, InlineCommandsHaveNamesAndSyntaxes) {
  int inlineCount = 0;
  for (SInt16 n = 1; n <= kLastCommandNumber; ++n) {
    if (!IsInlineCommand(n)) continue;
    ++inlineCount;
    EXPECT_FALSE(CommandName(n).empty()) << n;
    EXPECT_GE(SyntaxEntryCount(n), 0) << n;
  }
  EXPECT_GT(inlineCount, 50);
  // Inline commands with arguments are parsed like any other: an optional
  // number behind the head entry, a number and an optional one, a boolean.
  EXPECT_EQ(SyntaxEntryCount(151), 2);
  EXPECT_EQ(SyntaxEntryCount(392), 2);
  EXPECT_EQ(SyntaxEntryCount(34), 1);
}

// Every code the language core reports as a runtime error is shown and
// logged with a text of the pack: its own number in the language errors, or
// a system or engine code's magnitude in the system error texts.
TEST_F(PackedLanguageTest, EveryErrorTheCoreReportsHasAText) {
  const SInt16 kCodes[] = {
      kErrOpeningParenExpected,
      kErrIndexNotNumber,
      kErrNotText,
      kOpErrBooleans,
      kOpErrNumbers,
      kOpErrTexts,
      kOpErrDates,
      kOpErrMismatch,
      kErrValueNotForField,
      kErrSeparatorExpected,
      kErrNotAVariable,
      kErrAssignmentIncomplete,
      kErrPluginResultUnused,
      kErrPluginNoResult,
      kErrMethodNotFound,
      kErrBadForVariable,
      kErrElementIndexNotNumber,
      kErrUnresolvedText,
      kErrAssignInExpression,
      kErrOperandExpected,
      kErrElementOfNonArray,
      kErrElementOutOfRange,
      kErrElementKindMismatch,
      kErrTypedConversion,
      kErrConditionNotBoolean,
      kErrBadPointerTarget,
      kErrClosingParenExpected,
      kErrArgumentMismatch,
      kErrLocalUnderCodeRunner,
      kErrArrayTypeChange,
      kErrArrayMemory,
      kErrMethodAccessDenied,
      kErrArgumentKindLocked,
      kUnknownCommandError,
      kOpErrPictures,
      kStackOverflowCode,
      memFullErr,
      fnfErr,
  };
  for (const SInt16 code : kCodes)
    EXPECT_NE(RuntimeErrorMessage(code, 0, nullptr, 0), "") << "error " << code;
  // The operator errors name what the operands were, each its own.
  EXPECT_NE(RuntimeErrorMessage(kOpErrTexts, 0, nullptr, 0),
            RuntimeErrorMessage(kOpErrPictures, 0, nullptr, 0));
}

}  // namespace
}  // namespace language
