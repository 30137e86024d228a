// Commands that once gave a wrong result or no error, run as a person writes
// them: the methods of app/command-mends-methods, built into the sample by
// the real q7sample, served by the real q7server and run with the real q7cli.
// What a run leaves is read back with getvar, what it writes from the
// database folder.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;

// The cases share one server: each runs methods of its own, which set the
// variables they leave before they are read, and writes files of its own.
class CommandMendsServerTest : public apptest::MethodsServerFixture {
 protected:
  static void TearDownTestSuite() { StopSuiteServer(&suite_server_); }
  void SetUp() override {
    UseSuiteServer(&suite_server_, [this] {
      ASSERT_TRUE(apptest::GenerateFromTestMethods("command-mends-methods", "q7mends.", &dir_));
      ServeFolder();
    });
  }
  // Runs the method; its end and language error as q7cli prints them.
  std::string Ended(const char* method) {
    const CliOutcome run = Cli({"run", method});
    const size_t at = run.out.find("\nended: ");
    return at == std::string::npos ? run.out + run.err : run.out.substr(at + 1);
  }
  void ExpectValues(const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values) EXPECT_EQ(Value(name), value + "\n") << name;
  }
  std::string Database(const std::string& name) { return harness_->folder() + "/" + name; }

  static SuiteServer suite_server_;
};
CommandMendsServerTest::SuiteServer CommandMendsServerTest::suite_server_;

// The program's output reaches variables that held nothing yet, as texts,
// and a declared BLOB as its bytes.
TEST_F(CommandMendsServerTest, LaunchedProgramsWriteIntoVariablesThatHoldNothingYet) {
  EXPECT_EQ(Ended("LaunchIntoNewVariables"), "ended: yes\nerror: 0\n") << Log();
  ExpectValues({{"<>vLaunchOK", "1"},
                {"<>vOut", "out"},
                {"<>vErr", "err"},
                {"<>vShared", "shared"},
                {"<>vBlobSize", "5"}});
}

// A device, a FIFO or a socket named as a document is refused with -43
// before anything opens it: a device is not read, a FIFO is not replaced by
// a file, neither by a document command nor as the result of a
// transformation (which reports its own 9980). Files and folders are taken
// as before.
TEST_F(CommandMendsServerTest, DocumentCommandsRefuseWhatIsNeitherAFileNorAFolder) {
  ASSERT_EQ(mkfifo(Database("pipe").c_str(), 0600), 0);
  const int listener = platform::test::MakeSocketFile(Database("socket"));
  ASSERT_GE(listener, 0);

  EXPECT_EQ(Ended("DocumentsRefuseDevices"), "ended: yes\nerror: 0\n") << Log();
  ExpectValues({{"<>vErrors", "-43;-43;9980;-43;-43;"},
                {"<>vXsltOK", "0"},
                {"<>vZeroOK", "0"},
                {"<>vRandomOK", "0"},
                {"<>vPipeOK", "0"},
                {"<>vSocketOK", "0"},
                {"<>vNullTestOK", "0"},
                {"<>vPlainSize", "4"},
                {"<>vFolderType", "0"}});
  struct stat st = {};
  ASSERT_EQ(lstat(Database("pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
  close(listener);
}

// A record number past the table is the language's error 22: an error
// method sees it in ERROR, and a method without one ends with it.
TEST_F(CommandMendsServerTest, GoingToARecordNumberPastTheTableIsError22) {
  EXPECT_EQ(Ended("GoPastTheTable"), "ended: yes\nerror: 0\n") << Log();
  ExpectValues({{"<>vErrors", "22;"}, {"<>vAfterGoTo", "1"}});
  EXPECT_EQ(Ended("GoPastTheTableUncaught"),
            "ended: yes\nerror: 22\nmessage: The record number is outside the table.\n")
      << Log();
  // The error came through the engine's report, not the language's: the log
  // still names the method and the line it stopped.
  EXPECT_TRUE(harness_->server().WaitFor(
      "runtime error 22 (The record number is outside the table.) in project method "
      "\"GoPastTheTableUncaught\", line 1: GO TO RECORD NUMBER([Customers];1000000)"))
      << Log();
  const CliOutcome after = Cli({"getvar", "1", "<>vAfterUncaught"});
  EXPECT_EQ(after.out.find("value: 1\n"), std::string::npos) << "the method went on: " << after.out;
}

// Runs xmllint on the file with the arguments; its exit status and output.
std::pair<int, std::string> Xmllint(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return {-1, ""};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv = {const_cast<char*>("xmllint")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp("xmllint", argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Texts and attribute values holding markup characters are escaped, and a
// character the encoding lacks becomes a character reference: xmllint reads
// every document back with the values the method gave.
TEST_F(CommandMendsServerTest, SaxDocumentsParseWithTheValuesTheMethodGave) {
  EXPECT_EQ(Ended("SaxWritesEscapedValues"), "ended: yes\nerror: 0\n") << Log();
  for (const char* name : {"latin.xml", "utf8.xml"}) {
    const auto [status, text] = Xmllint({"--noout", Database(name)});
    EXPECT_EQ(status, 0) << name << ": " << text;
  }
  struct {
    const char* file;
    const char* xpath;
    const char* value;
  } const kValues[] = {
      {"latin.xml", "string(/root/@title)", "Tom & \"Jerry\" <'cat'>"},
      {"latin.xml", "string(/root/price/@currency)", "euro \u20AC"},
      {"latin.xml", "string(/root/price)", "1 < 2 && 3 > 2 ]]> \u20AC"},
      {"latin.xml", "string(/root/raw)", "<b>bold</b> & ]]> end"},
      {"latin.xml", "string(/root/pair/@note)", "a<b & \"c\" 'd'"},
      {"utf8.xml", "string(/root/@sign)", "\u20AC&\""},
      {"utf8.xml", "string(/root)", "<\u20AC>"},
  };
  for (const auto& v : kValues) {
    auto [status, text] = Xmllint({"--xpath", v.xpath, Database(v.file)});
    EXPECT_EQ(status, 0) << v.file << " " << v.xpath << ": " << text;
    // Some versions end the value with a line feed of their own.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    EXPECT_EQ(text, v.value) << v.file << " " << v.xpath;
  }
  // The euro sign has no byte in Latin-1: it is a character reference there.
  std::ifstream in(Database("latin.xml"), std::ios::binary);
  const std::string latin((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(latin.find("euro &#x20AC;\""), std::string::npos) << latin;
}

}  // namespace
