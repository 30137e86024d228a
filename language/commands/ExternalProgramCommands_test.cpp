// External programs run from method lines with real children (/bin/sh,
// /bin/cat), and the splitting of their command lines.
#include "language/commands/ExternalProgramCommands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "language/commands/BlobTestSupport.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/TestTempFolder.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;
using language::test::MakeText;
using language::test::TextOf;

// Goes through the same two passes the launch makes: a count without an array, then the cut into
// an array of count + 1 entries. The stored starts point into the local text, so the arguments are
// copied into strings before it goes away.
std::vector<std::string> EpSplit(const std::string& line) {
  std::string counted = line;
  const SInt32 count = SplitCommandLine(counted.data(), nullptr);
  EXPECT_EQ(counted, line) << "counting leaves the text alone";
  std::string text = line;
  // Each slot begins as a non-null dummy pointer, so the null check on the last entry passes only
  // if the second pass really wrote the end mark.
  std::vector<char*> starts(size_t(count) + 1, reinterpret_cast<char*>(1));
  EXPECT_EQ(SplitCommandLine(text.data(), starts.data()), count);
  EXPECT_EQ(starts[size_t(count)], nullptr);
  return std::vector<std::string>(starts.begin(), starts.begin() + count);
}

TEST(SplitCommandLineTest, QuotesBackslashesAndSpaces) {
  using Args = std::vector<std::string>;
  const struct {
    const char* line;
    Args arguments;
  } cases[] = {
      {R"("a b" c)", {"a b", "c"}},
      {R"(a\ b)", {"a b"}},
      {R"(a\\b)", {R"(a\b)"}},
      {R"('x'y)", {"x", "y"}},
      {R"("it's" 'say "hi"')", {"it's", R"(say "hi")"}},
      {R"("unclosed quote runs on)", {"unclosed quote runs on"}},
      {R"(  /bin/echo   one  two  )", {"/bin/echo", "one", "two"}},
      {R"("a\"b" c\)", {R"(a"b)", "c"}},
      {"tab\tstays", {"tab\tstays"}},
      {"", {}},
      {"    ", {}},
      {R"("")", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(EpSplit(c.line), c.arguments);
  }
}

class ExternalProgramCommandsTest : public test::PackCommandFixture {
 protected:
  // The launcher converts paths and arguments through the framework's texts.
  void SetUp() override {
    PackCommandFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
  // Runs the line with OK at 7 beforehand; answers the language error.
  SInt16 Launch(const std::string& line) {
    // 7 is neither of the values a finished launch leaves (0 or 1), so a command that doesn't
    // touch OK can be told from one that sets it.
    ProcessOKValue() = 7;
    return Run(line);
  }
  std::string Var(const char* name) { return TextOf(Get(name)); }
  // The variable gets the value; what it held before is released.
  void Replace(const char* name, LangValue v) {
    LangValue old = Get(name);
    DisposeValue(&old);
    Put(name, v);
  }
  // Both outputs start as "old", so a later comparison with an empty text shows that the command
  // overwrote them. A failed ASSERT in here leaves only this helper; the calling test goes on.
  void ExpectRun(const std::string& command, SInt32 ok) {
    Replace("cmd", MakeText(command));
    Replace("out", MakeText("old"));
    Replace("err", MakeText("old"));
    SCOPED_TRACE(command);
    ASSERT_EQ(Launch("LAUNCH EXTERNAL PROCESS(cmd;\"\";out;err)"), 0);
    EXPECT_EQ(ProcessOKValue(), ok);
  }
};

TEST_F(ExternalProgramCommandsTest, OutputsStatusAndFailures) {
  Replace("out", MakeText(""));
  ASSERT_EQ(Launch("LAUNCH EXTERNAL PROCESS(\"/bin/cat\";\"hello\";out)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(Var("out"), "hello");

  // The double quotes keep the whole script one argument, so sh receives three: its path, -c and
  // the script. Exit status 2 makes OK 0, but both outputs are stored before OK is set.
  ExpectRun(R"(/bin/sh -c "echo out; echo err >&2; exit 2")", 0);
  EXPECT_EQ(Var("out"), "out\n") << "the output is returned although the status fails";
  EXPECT_EQ(Var("err"), "err\n");

  ExpectRun("/nonexistent/q7-none arg", 0);
  EXPECT_EQ(Var("out"), "");
  // The message comes back as error output, which is collected only after Launch has answered 0: a
  // program that cannot be executed fails in the child, not in the launch call.
  EXPECT_EQ(Var("err"), "Error: [/nonexistent/q7-none] execv failed (No such file or directory)\n");

  // Found through the server's search path.
  ExpectRun("sh -c 'printf %s found'", 1);
  EXPECT_EQ(Var("out"), "found");

  // No argument: nothing is launched, OK 0, the variables still emptied.
  for (const char* line : {"", "   "}) {
    ExpectRun(line, 0);
    EXPECT_EQ(Var("out"), "");
  }
}

TEST_F(ExternalProgramCommandsTest, OutputVariablesByType) {
  // A text keeps at most 32,000 bytes, a BLOB all, a number nothing.
  const std::string many(40000, 'z');
  // The input is a BLOB because its bytes are passed on whole, so a result cut to 32,000 bytes can
  // only come from storing the output.
  language::commands::test::PutBlob("input", many);
  Replace("t", MakeText(""));
  language::commands::test::PutBlob("b", "");
  Replace("n", MakeLongint(5));
  ASSERT_EQ(Launch("LAUNCH EXTERNAL PROCESS(\"/bin/cat\";input;t)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_TRUE(Var("t") == many.substr(0, 32000)) << Var("t").size();
  ASSERT_EQ(Launch("LAUNCH EXTERNAL PROCESS(\"/bin/cat\";input;b)"), 0);
  EXPECT_TRUE(language::commands::test::BlobOf("b") == many);
  ASSERT_EQ(Launch("LAUNCH EXTERNAL PROCESS(\"/bin/cat\";input;n)"), 0);
  EXPECT_EQ(Get("n").type, kLongintType);
  EXPECT_EQ(Get("n").longint, 5);
  // Variables that hold nothing yet become texts of what was written.
  ASSERT_EQ(Get("fresh").type, kUndefinedType);
  ASSERT_EQ(Get("fresher").type, kUndefinedType);
  ASSERT_EQ(Launch("LAUNCH EXTERNAL PROCESS(\"/bin/sh -c 'printf out; printf err >&2'\";\"\";"
                   "fresh;fresher)"),
            0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(Get("fresh").type, kTextType);
  EXPECT_EQ(Var("fresh"), "out");
  EXPECT_EQ(Get("fresher").type, kTextType);
  EXPECT_EQ(Var("fresher"), "err");
}

TEST_F(ExternalProgramCommandsTest, AMegabyteThroughCatComesBackWhole) {
  // More than both pipes hold: the input is fed while the output drains.
  std::string input(1 << 20, '\0');
  // The bytes run 1 to 251 and then start over: offset 250 holds 251, offset 251 holds 1 again. As
  // 251 divides no power of two, a piece of such a size that is lost or repeated shifts the
  // pattern and breaks the comparison.
  for (size_t i = 0; i < input.size(); ++i) input[i] = char(1 + i % 251);
  language::commands::test::PutBlob("input", input);
  language::commands::test::PutBlob("b", "");
  ASSERT_EQ(Launch("LAUNCH EXTERNAL PROCESS(\"/bin/cat\";input;b)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_TRUE(language::commands::test::BlobOf("b") == input);
}

TEST_F(ExternalProgramCommandsTest, EnvironmentAndOptions) {
  const std::string folder = platform::test::MakeTempFolder("q7ext.");
  // The temporary folder may be reached through a symbolic link, so the expected output uses the
  // path with its links resolved.
  const std::string resolved = std::filesystem::canonical(folder).string();
  struct Case {
    std::vector<std::pair<std::string, std::string>> set;
    const char* script;
    std::string output;
  } cases[] = {
      // Only what was set, yet the program is found through the server's
      // search path.
      {{{"FOO", "bar"}}, "echo $FOO; /usr/bin/env | /bin/grep -v ^PWD=", "bar\nFOO=bar\n"},
      {{{"A", ""}, {"B", "two words"}}, "echo \"[$A][$B]\"", "[][two words]\n"},
      {{{"_Q7_OPTION_CURRENT_DIRECTORY", folder}, {"X", "1"}}, "pwd; echo $X", resolved + "\n1\n"},
      // The hide-console option alone: its name is emptied, nothing is left to
      // set and the server's environment is inherited.
      {{{"_Q7_OPTION_HIDE_CONSOLE", "true"}}, "echo ${Q7_EP_MARK}", "inherited\n"},
  };
  // Set in the test's own process, which stands for the server here: a child prints it only when
  // it inherits that environment.
  setenv("Q7_EP_MARK", "inherited", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    for (const auto& [name, value] : c.set) {
      Replace("n", MakeText(name));
      Replace("v", MakeText(value));
      ASSERT_EQ(Launch("SET ENVIRONMENT VARIABLE(n;v)"), 0);
      EXPECT_EQ(ProcessOKValue(), 7) << "OK is left alone";
    }
    // Single quotes carry the script through the splitter as one argument, with its spaces, double
    // quotes and $ intact for sh to expand. A script in the table therefore can't contain a single
    // quote itself.
    Replace("cmd", MakeText(std::string("sh -c '") + c.script + "'"));
    Replace("out", MakeText(""));
    ASSERT_EQ(Launch("LAUNCH EXTERNAL PROCESS(cmd;\"\";out)"), 0);
    EXPECT_EQ(Var("out"), c.output);
    // The launch must empty both lists, or the variables of one case would reach the program of
    // the next.
    EXPECT_TRUE(process_.environmentNames.empty());
    EXPECT_TRUE(process_.environmentValues.empty());
  }

  // Lists out of step pass nothing; a failed run still deletes them.
  process_.environmentNames = {"Q7_EP_MARK", "OTHER"};
  // Two names against one value: had the first pair been passed on, the program would print "set"
  // instead of the inherited text.
  process_.environmentValues = {"set"};
  Replace("out", MakeText(""));
  ASSERT_EQ(Launch("LAUNCH EXTERNAL PROCESS(\"sh -c 'echo $Q7_EP_MARK'\";\"\";out)"), 0);
  EXPECT_EQ(Var("out"), "inherited\n");
  process_.environmentNames = {"X"};
  process_.environmentValues = {"1"};
  // An empty line ends the run before the environment is applied, yet the lists are cleared all
  // the same.
  ASSERT_EQ(Launch("LAUNCH EXTERNAL PROCESS(\"\")"), 0);
  EXPECT_TRUE(process_.environmentNames.empty());
  unsetenv("Q7_EP_MARK");
  std::filesystem::remove_all(folder);
}

TEST_F(ExternalProgramCommandsTest, WithoutOutputVariablesTheServerOutputGetsIt) {
  const std::string folder = platform::test::MakeTempFolder("q7ext.");
  const std::string file = folder + "/stdout";
  // Text still buffered for stdout would otherwise be written later, into the file that takes over
  // descriptor 1.
  fflush(stdout);
  const int saved = dup(1);
  const int into = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(into, 0);
  dup2(into, 1);
  close(into);
  // With one parameter the output isn't redirected, so the child writes to the descriptor 1 it
  // inherits. The result is checked only after descriptor 1 is restored, since an ASSERT failing
  // here would return with stdout still going to the file.
  const SInt16 error = Launch("LAUNCH EXTERNAL PROCESS(\"/bin/echo to the server\")");
  dup2(saved, 1);
  close(saved);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  std::ostringstream text;
  text << std::ifstream(file).rdbuf();
  EXPECT_EQ(text.str(), "to the server\n");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace language::commands
