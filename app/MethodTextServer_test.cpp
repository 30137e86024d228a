// Method texts as a person writes them, built into a database by the real
// q7sample (with the test plug-in's folder given as --plugins) from
// app/method-text-methods, served by the real q7server and run with the
// real q7cli: arguments past a command's last parameter, a plug-in command
// called by its name, and a UTF-8 text reaching a variable and an SQLite
// source as written. Texts that q7sample must refuse are written by the
// tests into scratch folders, with what its message must name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "platform/CommandOutputForTests.h"
#include "platform/EnvironmentTestSupport.h"
#include "platform/TestTempFolder.h"
#include "server/services/odbc/OdbcTestSupport.h"

namespace {

using apptest::CliOutcome;

class MethodTextServerTest : public apptest::MethodsServerFixture {
 protected:
  void SetUp() override {
    MakeFolderWithTrustedPlugin("q7methodtext.",
                                std::string(Q7_TEST_PLUGIN_FOLDER) + "/SumPlugin.bundle");
  }

  // Generates app/method-text-methods with the plug-ins and serves it with
  // the same folder trusted.
  void ServeMethodTexts() {
    const std::string methods =
        std::string(std::getenv("Q7_SOURCE_DIR")) + "/app/method-text-methods";
    ASSERT_TRUE(apptest::RunQ7sample({"--methods", methods, "--plugins", trusted_, dir_ + "/db"}));
    ServeFolder("trusted-plugin-folder = " + trusted_ + "\n", dir_ + "/db");
  }

  // Runs q7sample on a scratch folder holding `texts` (file name, text);
  // answers its status line and everything it wrote.
  std::string Generate(const std::map<std::string, std::string>& texts,
                       const std::vector<std::string>& options = {}) {
    const std::string folder = dir_ + "/scratch" + std::to_string(++scratch_);
    std::filesystem::create_directories(folder);
    for (const auto& [name, text] : texts) std::ofstream(folder + "/" + name) << text;
    std::string command = std::string("'") + Q7SAMPLE_PATH + "' --methods '" + folder + "'";
    for (const std::string& option : options) command += " '" + option + "'";
    command += " '" + folder + ".db' 2>&1; echo \"status $?\"";
    return platform::test::CommandOutput(command);
  }

  void RunsWithoutError(const std::string& method) {
    const CliOutcome run = Cli({"run", method});
    EXPECT_EQ(run.exit, 0) << method << ": " << run.err << Log();
    EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  }
  bool Undefined(const std::string& name) {
    const CliOutcome got = Cli({"getvar", "1", name});
    return got.out.find("\ntype: undefined\n") != std::string::npos;
  }

  int scratch_ = 0;
};

// A line with an argument past a command's last parameter is refused when
// q7sample stores the method, naming the file, the line, the command and
// what it takes; so is a name followed by "(" that calls nothing. A
// variable that a method gives a value may still be followed by a
// parenthesised factor.
TEST_F(MethodTextServerTest, LinesThatWouldRunOtherThanTheyReadAreRefusedWhenStored) {
  struct Case {
    const char* what;
    const char* line;
    std::vector<std::string> options;
    const char* named;  // in the message; nullptr: the folder generates
  };
  const std::vector<Case> cases = {
      {"a text command's extra argument",
       "<>v:=SUBSTRING(\"abc\";1;2;3)",
       {},
       "Bad.txt, line 2 (method Bad): SUBSTRING takes at most 3 arguments, the line gives it 4"},
      {"one argument too many",
       "<>v:=UPPERCASE(\"ab\";\"cd\")",
       {},
       "Bad.txt, line 2 (method Bad): UPPERCASE takes at most 1 argument, the line gives it 2"},
      {"inside another call's argument",
       "<>v:=NUMBER OF CHARACTERS(SUBSTRING(\"abcdef\";2;2;3))",
       {},
       "SUBSTRING takes at most 3 arguments, the line gives it 4"},
      {"a command that takes none",
       "<>v:=CURRENT METHOD NAME(1)",
       {},
       "CURRENT METHOD NAME takes no arguments, the line gives it 1"},
      {"a misspelt call",
       "<>v:=Bogus(5)",
       {},
       "Bad.txt, line 2 (method Bad): \"Bogus(\" calls no command"},
      {"the misspelt call the docs show", "<>v:=NoSuchMethod (3;4)", {}, "\"NoSuchMethod(\""},
      {"a plug-in command without its plug-in", "Twice(vGiven)", {}, "\"Twice(\" calls no"},
      {"the plug-in command with its plug-in", "Twice(vGiven)", {"--plugins", trusted_}, nullptr},
      {"a variable given a value, then a factor", "<>v:=vGiven (3)", {}, nullptr},
      {"a repeated parameter", "DECLARE TEXT(vA;vB;vC;vD;vE;vF)", {}, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = c.options;
    const std::string out =
        Generate({{"Bad.txt", std::string("vGiven:=2\n") + c.line + "\n"}}, options);
    if (c.named == nullptr) {
      EXPECT_NE(out.find("status 0"), std::string::npos) << c.what << "\n" << out;
    } else {
      EXPECT_EQ(out.find("status 0"), std::string::npos) << c.what << "\n" << out;
      EXPECT_NE(out.find(c.named), std::string::npos) << c.what << "\n" << out;
    }
  }
  // A plug-in folder that fails the trust checks is refused as the server
  // refuses it, and so is the run.
  chmod(trusted_.c_str(), 0770);
  const std::string refused = Generate({{"Ok.txt", "<>v:=1\n"}}, {"--plugins", trusted_});
  EXPECT_EQ(refused.find("status 0"), std::string::npos) << refused;
  EXPECT_NE(refused.find(trusted_ + " may be written by group or others"), std::string::npos)
      << refused;
}

// Methods that pass what each syntax lists run as before; a line made at
// run time with an argument past the last parameter raises error 59, which
// an error method sees, and its assignment does not happen (SUBSTRING
// ("abc";1;2;3) used to give "ababab").
TEST_F(MethodTextServerTest, AnArgumentPastTheLastParameterRaises59WhenTheLineRuns) {
  ASSERT_NO_FATAL_FAILURE(ServeMethodTexts());
  RunsWithoutError("ArgumentsAsTheSyntaxTakes");
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"<>vTwo", "bc\n"},
                                                        {"<>vRest", "def\n"},
                                                        {"<>vUpper", "AB\n"},
                                                        {"<>vDeclared", "d\n"},
                                                        {"<>vName", "ArgumentsAsTheSyntaxTakes\n"}})
    EXPECT_EQ(Value(name), value) << name;

  RunsWithoutError("ArgumentsPastTheLast");
  EXPECT_EQ(Value("<>vErrors"), "59,59,59,\n");
  for (const char* name : {"<>vSub", "<>vUpper2", "<>vNoArguments"})
    EXPECT_TRUE(Undefined(name)) << name << " was assigned";
  EXPECT_EQ(Value("<>vAfter"), "1\n");
}

// A plug-in command written by its name calls the plug-in loaded by the
// server, since q7sample tokenized it with the same plug-in loaded; the
// reference form works as well when its marks are written in UTF-8.
TEST_F(MethodTextServerTest, APluginCommandWrittenByItsNameCallsThePlugin) {
  ASSERT_NO_FATAL_FAILURE(ServeMethodTexts());
  RunsWithoutError("PluginByName");
  EXPECT_EQ(Value("<>vTwice"), "42\n");
  EXPECT_EQ(Value("<>vByReference"), "42\n") << "the reference marks written in UTF-8";
}

// A "ü" written in UTF-8 is one character in the structure's set (Mac
// Roman 0x9F, as getvar gives the value's bytes) and reaches SQLite as the
// UTF-8 "ü" (it used to arrive as "√º"). A file that is not UTF-8 is read
// as Mac Roman, with a warning naming it.
TEST_F(MethodTextServerTest, AUtf8TextReachesTheVariableAndSqliteAsWritten) {
  const std::string odbcFolder = dir_ + "/odbc";
  std::filesystem::create_directories(odbcFolder);
  server::odbc::test::OdbcTestSources sources(odbcFolder);
  // The SQLite driver's configuration reader loses memory at each log-in.
  platform::test::ScopedEnv noLeakCheck("ASAN_OPTIONS", "detect_leaks=0");
  const auto sql = [&](const std::string& text) { return sources.Sqlite(text); };
  ASSERT_EQ(sql("CREATE TABLE words (word VARCHAR(40));"), "");
  ASSERT_NO_FATAL_FAILURE(ServeMethodTexts());
  RunsWithoutError("Umlaut");
  EXPECT_EQ(Value("<>vUmlaut"), "M\xC3\xBCller\n");
  EXPECT_EQ(Value("<>vUmlautLength"), "6\n");
  EXPECT_EQ(Value("<>vSqlOK"), "1\n");
  EXPECT_EQ(sql("SELECT word FROM words;"), "M\xC3\xBCller\n");

  const std::string macRoman = Generate({{"Old.txt", "<>v:=\"M\x9Fller\"\n"}});
  EXPECT_NE(macRoman.find("status 0"), std::string::npos) << macRoman;
  EXPECT_NE(macRoman.find("warning: " + dir_ + "/scratch1/Old.txt is not valid UTF-8"),
            std::string::npos)
      << macRoman;
  const std::string marked = Generate({{"Marked.txt", "\xEF\xBB\xBF<>v:=\"M\xC3\xBCller\"\n"}});
  EXPECT_NE(marked.find("status 0"), std::string::npos) << "a byte-order mark first\n" << marked;
  EXPECT_EQ(marked.find("warning"), std::string::npos) << marked;
  // The listing shows the tokens read back, in UTF-8: the mark is gone.
  std::ifstream listing(dir_ + "/scratch2.db/Sample.txt");
  const std::string listed((std::istreambuf_iterator<char>(listing)), {});
  EXPECT_NE(listed.find("\n  \u25CAv:=\"M\u00FCller\"\n"), std::string::npos) << listed;
  const std::string unheld = Generate(
      {{"Greek.txt", "<>v:=1\n<>w:=\"\xCE\xA9\xE2\x82\xAC\xE2\x88\x9E\xF0\x9F\x98\x80\"\n"}});
  EXPECT_EQ(unheld.find("status 0"), std::string::npos) << unheld;
  EXPECT_NE(unheld.find("Greek.txt, line 2: the character U+1F600 has no place"), std::string::npos)
      << unheld;
}

}  // namespace
