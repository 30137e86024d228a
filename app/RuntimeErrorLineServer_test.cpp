// The running q7server shows the line that failed in the runtime error
// question: a server start-up method whose line raises an error is answered
// by the daemon's policy, and the log carries the line's text as the dialog's
// "mess1" would show it, with the failing token's selection. Every runtime
// error that stops a method is logged once, naming the method, the line and
// its text, and q7cli's run says what the error's number means; the methods
// are written as a person would, in app/error-report-methods.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "app/NewStructureForTests.h"
#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerFixturesForTests.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodResources.h"
#include "language/core/TokensToText.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/LanguageSymbols.h"

namespace {

using apptest::CliOutcome;
using apptest::ServerChild;

// 'CCQ7' bytes of a text method holding the one line.
std::vector<UInt8> OneLineMethod(Handle line) {
  std::vector<UInt8> bytes(size_t(language::kMethodHeaderSize), 0);
  bytes.push_back(0xFF);  // -1 line: a text method
  bytes.push_back(0xFF);
  const Size size = GetHandleSize(line);
  bytes.push_back(UInt8(size >> 8));
  bytes.push_back(UInt8(size));
  bytes.insert(bytes.end(), *line, *line + size);
  return bytes;
}

void AddErrorLineBytes(const std::vector<UInt8>& bytes, ResType type, SInt16 id) {
  Handle h = NewHandle(Size(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  AddPseudoResource(h, type, id);
}

TEST(RuntimeErrorLineServerTest, TheFailingLineIsShownInTheErrorQuestion) {
  const std::string dir = platform::test::MakeTempFolder("q7errline.");
  ASSERT_FALSE(dir.empty());
  chmod(dir.c_str(), 0755);
  // vA:=1+"a": adding a text to a number fails at the text.
  language::test::LineBuilder line;
  line.Var("vA").Assign().Real(1).Op(0).Text("a");

  // The line as the server shows it, with the application's symbols.
  const std::string resources =
      std::string(Q7SERVER_PATH).substr(0, std::string(Q7SERVER_PATH).rfind("/app/")) +
      "/resources/Q7Server.rsrc";
  ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0) << resources;
  shell::ReadLanguageSymbols();
  Handle text = nullptr;
  SInt32 start = 0, length = 0;
  ASSERT_EQ(language::CodeLineToText(nullptr, line.Get(), &text, -1, &start, &length), noErr);
  const std::string shown(*text, size_t(GetHandleSize(text)));
  DisposeHandle(text);
  platform::CloseAllResFiles();
  shell::ResetLanguageSymbols();

  const std::string structure = dir + "/Base.Q7B";
  const std::string colonPath = platform::ColonPathFromPosix(dir) + ":Base.Q7B";
  InitPseudoResources();
  ASSERT_TRUE(apptest::MakeNewStructure(colonPath));
  const SInt16 ref = OpenPseudoResFile(colonPath, false);
  ASSERT_GT(ref, 0);
  std::vector<UInt8> methods(20, 0xFF);  // the server start-up method only: code 300
  methods[2] = 0x01;
  methods[3] = 0x2C;
  AddErrorLineBytes(methods, 'DBPR', 0);
  AddErrorLineBytes(OneLineMethod(line.Get()), 'CCQ7', 300);
  ASSERT_EQ(PseudoResError(), noErr);
  ClosePseudoResFile(ref, true);
  chmod(structure.c_str(), 0666);

  ServerChild server({structure});
  ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
  EXPECT_TRUE(server.WaitFor("(s_mess)")) << server.output();
  EXPECT_EQ(server.Stop(), 0) << server.output();
  const std::string& out = server.output();
  EXPECT_NE(out.find(shown + " / bTrace"), std::string::npos) << out;
  EXPECT_NE(out.find(" / selection "), std::string::npos) << out;
  platform::test::RemoveTempFolder(dir);
}

class ErrorReportServerTest : public apptest::MethodsServerFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(apptest::GenerateFromTestMethods("error-report-methods", "q7errors.", &dir_));
    ServeFolder();
  }
  // The lines of the log that report a runtime error.
  std::vector<std::string> ErrorLines() {
    std::vector<std::string> lines;
    const std::string& log = Log();
    for (size_t at = log.find("runtime error "); at != std::string::npos;
         at = log.find("runtime error ", at + 1)) {
      const size_t end = log.find('\n', at);
      lines.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    return lines;
  }
};

// The error reaches the client as its number and its text; the log names
// where it happened: the method that ran the line (not the one that called
// it), the line's number and its text. An operand that is undefined because
// its variable was never given a value is said to be so, in parentheses
// too; two values that do not combine still say that.
TEST_F(ErrorReportServerTest, TheLogNamesTheMethodAndTheLineAndTheClientReadsTheText) {
  struct Case {
    const char* method;
    const char* code;
    const char* text;  // the language's own text of the code, as q7cli prints it
    const char* logged;
  } const kCases[] = {
      {"UndefinedOperand", "75", "A variable is undefined: it holds no value.",
       "runtime error 75 (A variable is undefined: it holds no value.) in project "
       "method \"UndefinedOperand\", line 2: $total:=$neverSet+1"},
      {"ParenthesisedUndefined", "75", "A variable is undefined: it holds no value.",
       "runtime error 75 (A variable is undefined: it holds no value.) in project "
       "method \"ParenthesisedUndefined\", line 1: $total:=($neverSet)+1"},
      {"MixedOperands", "15", "The operator cannot combine values of these two types.",
       "runtime error 15 (The operator cannot combine values of these two types.) in project "
       "method \"MixedOperands\", line 2: \u25CAvMixed:=\u25CAvMixed+\"a\""},
      {"CallsFailingMethod", "15", "The operator cannot combine values of these two types.",
       "runtime error 15 (The operator cannot combine values of these two types.) in project "
       "method \"FailsInside\", line 3: $label:=$count+\" items\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.method);
    const CliOutcome run = Cli({"run", c.method});
    EXPECT_NE(
        run.out.find(std::string("\nended: yes\nerror: ") + c.code + "\nmessage: " + c.text + "\n"),
        std::string::npos)
        << run.out << Log();
    EXPECT_NE(
        run.err.find(std::string("the method ended with language error ") + c.code + ": " + c.text),
        std::string::npos)
        << run.err;
    EXPECT_TRUE(harness_->server().WaitFor(c.logged)) << Log();
  }
  // The server's start-up method is a database method; its undefined
  // variable stands on the right of the operator.
  EXPECT_TRUE(harness_->server().WaitFor(
      "runtime error 75 (A variable is undefined: it holds no value.) in database "
      "method \"On Server Startup\", line 2: "
      "\u25CAvStarted:=\u25CAvStarted+\u25CAvNeverSetAtStartup"))
      << Log();
  // One line per error: the caller the error ended too is not logged again.
  for (const std::string& line : ErrorLines())
    EXPECT_EQ(line.find("CallsFailingMethod"), std::string::npos) << line;
  EXPECT_EQ(Value("<>vReached"), "1\n") << "the method stops at the failing line";
  EXPECT_EQ(Value("<>vCaller"), "1\n");
}

// An error method sees the undefined variable's own code in ERROR, and the
// error it handled is logged all the same.
TEST_F(ErrorReportServerTest, AnErrorMethodSeesTheUndefinedVariableError) {
  const CliOutcome run = Cli({"run", "HandledUndefined"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  EXPECT_EQ(Value("<>vHandledError"), "75\n");
  EXPECT_TRUE(
      harness_->server().WaitFor("in project method \"HandledUndefined\", line 3: $sum:=$notYet-2"))
      << Log();
}

}  // namespace
