// The q7cli program against the real q7server, both as child processes: the
// server serves a copy of the sample database on 127.0.0.1, and each case
// runs the built q7cli with a command line and reads its exit code and
// output, as a person at a terminal would see them.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "client/DataRequests.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/TestLoopbackPort.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;
using apptest::RunQ7cli;

class CliEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7cli.");
    const std::string samples = std::string(std::getenv("Q7_SOURCE_DIR")) + "/samples/";
    for (const char* name : {"Sample.Q7B", "Sample.RSR"}) {
      std::ofstream(dir_ + "/" + name, std::ios::binary)
          << platform::test::ReadWholeFile(samples + name);
      removexattr((dir_ + "/" + name).c_str(), "user.q7.FinderInfo");
    }
    // On 127.0.0.1, on a port the system chooses, which the log names.
    const std::string settings = dir_ + "/q7server.conf";
    std::ofstream(settings) << "create-data-file = yes\nclient-server-address = 127.0.0.1\n"
                               "client-server-port = 0\n";
    chmod(settings.c_str(), 0600);
    server_ = std::make_unique<apptest::ServerChild>(
        std::vector<std::string>{dir_ + "/Sample.Q7B"},
        apptest::ServerChild::Environment{{"Q7SERVER_CONF", settings}});
    std::string rest;
    ASSERT_TRUE(server_->WaitForLine(apptest::kListeningLogText, &rest));
    port_ = int(std::strtol(rest.c_str(), nullptr, 10));
    ASSERT_GT(port_, 0) << rest;
    ASSERT_TRUE(server_->WaitFor("serving " + dir_ + "/Sample.Q7B"));
  }
  void TearDown() override {
    if (server_ != nullptr) {
      EXPECT_EQ(server_->Stop(), 0);
    }
    server_.reset();
    platform::test::RemoveTempFolder(dir_);
  }

  std::string PasswordFile(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    chmod(path.c_str(), 0600);
    return path;
  }
  // A user of the sample with its published password.
  std::vector<std::string> SampleUser(const std::string& user, const std::string& password) {
    return {"--user", user, "--password-file", PasswordFile("password-" + user, password)};
  }
  // The port, the user's options, then the rest.
  std::vector<std::string> As(const std::vector<std::string>& user,
                              std::vector<std::string> rest) const {
    std::vector<std::string> args = user;
    args.insert(args.end(), rest.begin(), rest.end());
    return Args(args);
  }
  std::vector<std::string> Args(std::vector<std::string> rest) const {
    std::vector<std::string> args = {"--port", std::to_string(port_)};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
  }

  std::string dir_;
  int port_ = 0;
  std::unique_ptr<apptest::ServerChild> server_;
};

TEST_F(CliEndToEndTest, LoginShowsTheServerAndExitsZero) {
  const std::string design = PasswordFile("design", "design\n");
  const CliOutcome text =
      RunQ7cli(Args({"--user", "Designer", "--password-file", design, "login"}));
  EXPECT_EQ(text.exit, 0) << text.err << server_->output();
  EXPECT_EQ(text.err, "");
  // The version word and the mask of a plain connection; the start-up
  // values are absent from the application, so 0.
  for (const char* line : {"version: 4026599429\n", "startup: 0 0 0\n", "masked: yes\n",
                           "user: Designer\n", "api: no\n"})
    EXPECT_NE(text.out.find(line), std::string::npos) << line << " in\n" << text.out;
  EXPECT_EQ(text.out.rfind("server: ", 0), 0u) << text.out;

  const CliOutcome json =
      RunQ7cli(Args({"--json", "--user", "Designer", "--password-file", design, "login"}));
  EXPECT_EQ(json.exit, 0) << json.err;
  EXPECT_NE(json.out.find("\"version\":4026599429,\"startup\":[0,0,0]"), std::string::npos)
      << json.out;
  EXPECT_EQ(json.out.back(), '\n');
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1) << json.out;
}

TEST_F(CliEndToEndTest, ExitCodesTellTheServersAnswerFromAUsageOrConnectionFault) {
  const std::string wrong = PasswordFile("wrong", "not-design\n");
  const std::string empty = PasswordFile("empty", "");
  struct {
    const char* what;
    std::vector<std::string> args;
    int exit;
    const char* out;
    const char* errPart;
  } const kCases[] = {
      // A code without a handler: error 0, length -1, no data.
      {"raw 0", {"raw", "0"}, 0, "code: 0\nerror: 0\nlength: -1\ndata: \n", ""},
      {"raw 34 checks the protocol",
       {"raw", "34", "00000007"},
       0,
       "code: 34\nerror: 0\nlength: 2\ndata: 8300\n",
       ""},
      {"wrong password",
       {"--user", "Designer", "--password-file", wrong, "login"},
       1,
       "",
       "wrong user name or password (error -9978)"},
      {"user without a password",
       {"--user", "Guest", "--password-file", empty, "login"},
       0,
       nullptr,
       ""},
      {"no terminal to ask on", {"--user", "Clerk", "login"}, 2, "", "use --password-file"},
  };
  for (const auto& c : kCases) {
    const CliOutcome outcome = RunQ7cli(Args(c.args));
    EXPECT_EQ(outcome.exit, c.exit) << c.what << "\n" << outcome.err << server_->output();
    if (c.out != nullptr) {
      EXPECT_EQ(outcome.out, c.out) << c.what;
    }
    EXPECT_NE(outcome.err.find(c.errPart), std::string::npos) << c.what << ": " << outcome.err;
  }
}

// A follower's output is read as it comes: q7cli runs under the same
// launcher as the server, which reads a child's output with a time limit.
TEST_F(CliEndToEndTest, NoticesFollowPrintsTheShutdownCountdown) {
  apptest::ServerChild follower(Args({"notices", "--follow", "--every", "1"}), {}, Q7CLI_PATH);
  ASSERT_TRUE(follower.WaitFor("q7cli: following notices every 1 s; Ctrl-C ends\n"));
  server_->Signal(SIGINT);
  ASSERT_TRUE(follower.WaitFor("kind: 4\nseconds: ")) << follower.output();
  EXPECT_TRUE(follower.WaitFor("what: shut-down countdown\n")) << follower.output();
  // Interrupted, the follower closes and ends as done; with no client
  // left the server ends too.
  follower.Signal(SIGINT);
  EXPECT_EQ(follower.Exit(), 0) << follower.output();
  EXPECT_EQ(server_->Exit(), 0);
}

TEST_F(CliEndToEndTest, AMessagePostedToARegisteredNameReachesItsFollower) {
  const std::string design = PasswordFile("design", "design\n");
  const std::vector<std::string> designer = {"--user", "Designer", "--password-file", design};
  auto with = [&](std::vector<std::string> rest) {
    std::vector<std::string> args = designer;
    args.insert(args.end(), rest.begin(), rest.end());
    return Args(args);
  };
  apptest::ServerChild desk(with({"msg", "register", "Desk", "--follow"}), {}, Q7CLI_PATH);
  ASSERT_TRUE(desk.WaitFor("q7cli: waiting for messages to Desk; Ctrl-C ends\n")) << desk.output();
  EXPECT_NE(desk.output().find("name: Desk\nregistered: yes\n"), std::string::npos)
      << desk.output();

  const CliOutcome list = RunQ7cli(with({"msg", "list"}));
  EXPECT_EQ(list.exit, 0) << list.err;
  EXPECT_EQ(list.out, "registrations:\n  name=Desk waiting=0\n");
  const CliOutcome post = RunQ7cli(with({"--json", "msg", "post", "Desk", "hello \"desk\""}));
  EXPECT_EQ(post.exit, 0) << post.err;
  EXPECT_EQ(post.out, "{\"posted\":\"Desk\"}\n");

  EXPECT_TRUE(desk.WaitFor("message:\n  from: q7cli\n  to: Desk\n  serial: ")) << desk.output();
  EXPECT_TRUE(desk.WaitFor("  text: hello \"desk\"\n")) << desk.output();
  desk.Signal(SIGINT);
  EXPECT_EQ(desk.Exit(), 0) << desk.output();
}

// The server's state as the read-only verbs show it.
TEST_F(CliEndToEndTest, InfoTablesFieldsAndUsersShowTheSample) {
  const std::vector<std::string> designer = SampleUser("Designer", "design\n");
  const CliOutcome info = RunQ7cli(As(designer, {"info"}));
  EXPECT_EQ(info.exit, 0) << info.err << server_->output();
  for (const char* line : {"tables: 3\n", "table-names: Customers Invoices Products\n",
                           "machines: ", "user-processes: ", "passwords: yes\n", "compiled: no\n",
                           "data-file: Sample.Q7D\n", "log-file: -\n", "startup: -\n"})
    EXPECT_NE(info.out.find(line), std::string::npos) << line << " in\n" << info.out;
  EXPECT_EQ(info.out.rfind("date: 2", 0), 0u) << info.out;

  struct {
    const char* what;
    std::vector<std::string> args;
    int exit;
    const char* out;
    const char* errPart;
  } const kCases[] = {
      {"tables",
       {"tables"},
       0,
       "tables:\n  number=1 name=Customers\n  number=2 name=Invoices\n  number=3 name=Products\n",
       ""},
      {"fields by name",
       {"fields", "products"},
       0,
       "table: 3\nname: Products\nfields:\n"
       "  number=1 name=Code type=alpha length=10 indexed=yes\n"
       "  number=2 name=Label type=alpha length=40 indexed=no\n"
       "  number=3 name=Price type=real indexed=no\n"
       "  number=4 name=Stock type=integer indexed=no\n",
       ""},
      {"fields of a table out of range", {"fields", "4"}, 1, "", "error -9972"},
      {"fields of no such name", {"fields", "Orders"}, 1, "", "no table named Orders"},
  };
  for (const auto& c : kCases) {
    const CliOutcome outcome = RunQ7cli(As(designer, c.args));
    EXPECT_EQ(outcome.exit, c.exit) << c.what << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.what;
    EXPECT_NE(outcome.err.find(c.errPart), std::string::npos) << c.what << ": " << outcome.err;
  }
  const CliOutcome json = RunQ7cli(As(designer, {"--json", "fields", "2"}));
  EXPECT_NE(json.out.find("{\"number\":4,\"name\":\"At\",\"type\":\"time\",\"indexed\":false}"),
            std::string::npos)
      << json.out;
  const CliOutcome users = RunQ7cli(As(designer, {"users"}));
  for (const char* line :
       {"users:\n  number=1 name=Designer state=live\n  number=2 name=Administrator state=live\n"
        "  number=3 name=Clerk state=live\n  number=4 name=Guest state=live\n",
        "groups:\n  number=15001 name=Sales members=3\n  number=15002 name=Staff "
        "members=15001,4\n"})
    EXPECT_NE(users.out.find(line), std::string::npos) << line << " in\n" << users.out;
  EXPECT_EQ(users.out.rfind("changes: ", 0), 0u) << users.out;
}

// Administration: the cache, a backup with the default settings, the log file
// that only an administrator changes, and the parameters.
TEST_F(CliEndToEndTest, AdministrationVerbsAnswerAndRefuseAsTheyShould) {
  const std::vector<std::string> admin = SampleUser("Administrator", "admin\n");
  const std::vector<std::string> clerk = SampleUser("Clerk", "clerk\n");
  struct {
    const char* what;
    std::vector<std::string> user;
    std::vector<std::string> args;
    int exit;
    const char* out;
    const char* errPart;
  } const kSteps[] = {
      {"flush", clerk, {"flush"}, 0, "flush: requested\n", ""},
      {"backup", admin, {"backup"}, 0, "backup: done\n", ""},
      {"a log file from a clerk", clerk, {"logfile", "Journal"}, 1, "", "error -9991"},
      {"a log file name with a path", admin, {"logfile", "../Journal"}, 1, "", "error -37"},
      {"no log file yet", clerk, {"logfile"}, 0, "log-file: -\n", ""},
      {"a new log file", admin, {"logfile", "Journal"}, 0, "log-file: Journal\n", ""},
      {"the log file closed", admin, {"logfile", "--off"}, 0, "log-file: -\n", ""},
      {"the debug log's level", clerk, {"param", "get", "34"}, 0, "selector: 34\nvalue: 0\n", ""},
      // A set of the debug log answers 0 whatever the log was: the value it
      // had is read first, and the set's own answer shown apart.
      {"the debug log on",
       clerk,
       {"debuglog", "1"},
       0,
       "selector: 34\nprevious: 0\nvalue: 1\nanswer: 0\n",
       ""},
      {"read back", clerk, {"param", "get", "34"}, 0, "selector: 34\nvalue: 1\n", ""},
      // Level 3 is taken as 1.
      {"level 3",
       clerk,
       {"debuglog", "3"},
       0,
       "selector: 34\nprevious: 1\nvalue: 3\nanswer: 0\n",
       ""},
      {"read back as 1",
       clerk,
       {"--json", "param", "get", "34"},
       0,
       "{\"selector\":34,\"value\":1}\n",
       ""},
      {"the debug log off",
       clerk,
       {"param", "set", "34", "0"},
       0,
       "selector: 34\nprevious: 1\nvalue: 0\nanswer: 0\n",
       ""},
      {"read back as off", clerk, {"param", "get", "34"}, 0, "selector: 34\nvalue: 0\n", ""},
      // The client value of the largest request answers what it stored (at
      // least 100000); the table's next sequence number answers 0.
      {"a set that answers the value stored",
       clerk,
       {"param", "set", "21", "5000"},
       0,
       "selector: 21\nprevious: 2147483647\nvalue: 5000\nanswer: 100000\n",
       ""},
      {"the sequence number of a table",
       clerk,
       {"param", "set", "31", "500", "--table", "1"},
       0,
       "selector: 31\ntable: 1\nprevious: 0\nvalue: 500\nanswer: 0\n",
       ""},
      {"the sequence number set again",
       clerk,
       {"param", "set", "31", "7", "--table", "1"},
       0,
       "selector: 31\ntable: 1\nprevious: 500\nvalue: 7\nanswer: 0\n",
       ""},
      // A set that answers the value before needs no read first.
      {"the cache purge option",
       clerk,
       {"param", "set", "4", "0"},
       0,
       "selector: 4\nprevious: 1\nvalue: 0\n",
       ""},
      {"no such parameter",
       clerk,
       {"param", "get", "9999"},
       1,
       "",
       "param: the server answered error"},
      {"a table's parameter of no table",
       clerk,
       {"param", "get", "1", "--table", "9"},
       1,
       "",
       "error -9972"},
  };
  for (const auto& c : kSteps) {
    const CliOutcome outcome = RunQ7cli(As(c.user, c.args));
    EXPECT_EQ(outcome.exit, c.exit) << c.what << "\n" << outcome.err << server_->output();
    EXPECT_EQ(outcome.out, c.out) << c.what;
    EXPECT_NE(outcome.err.find(c.errPart), std::string::npos) << c.what << ": " << outcome.err;
  }
}

// A method run in a server process, and the interprocess variables it
// leaves: the sample's start-up method counted the tables into
// <>vTableCount; a value set from here (by an administrator: interprocess
// variables are not every user's to write) is counted over again by the run.
TEST_F(CliEndToEndTest, RunStartsAMethodAndVariablesAreReadAndWritten) {
  const std::vector<std::string> clerk = SampleUser("Clerk", "clerk\n");
  const std::vector<std::string> admin = SampleUser("Administrator", "admin\n");
  const CliOutcome ps = RunQ7cli(As(clerk, {"ps"}));
  EXPECT_EQ(ps.exit, 0) << ps.err << server_->output();
  // The connection's own process, under its user; the core processes
  // show no names.
  EXPECT_NE(ps.out.find(" name=q7cli user=Clerk client=q7cli ticks="), std::string::npos) << ps.out;
  EXPECT_EQ(ps.out.rfind("processes:\n  number=1 name=\"\" user=\"\" client=\"\"", 0), 0u)
      << ps.out;

  struct {
    const char* what;
    std::vector<std::string> args;
    int exit;
    const char* out;  // nullptr: checked below
    const char* errPart;
  } const kSteps[] = {
      {"read",
       {"getvar", "1", "<>vTableCount"},
       0,
       "process: 1\nname: <>vTableCount\ntype: real\nvalue: 3\n",
       ""},
      {"write",
       {"setvar", "1", "<>vTableCount", "7"},
       0,
       "process: 1\nname: <>vTableCount\ntype: longint\nvalue: 7\n",
       ""},
      {"read what was written",
       {"--json", "getvar", "1", "<>vTableCount"},
       0,
       "{\"process\":1,\"name\":\"<>vTableCount\",\"type\":\"real\",\"value\":7}\n",
       ""},
      {"run", {"run", "CountTables", "12", "\"text\"", "!2026-12-15!", "true"}, 0, nullptr, ""},
      {"counted again",
       {"getvar", "1", "<>vTableCount"},
       0,
       "process: 1\nname: <>vTableCount\ntype: real\nvalue: 3\n",
       ""},
      {"a boolean",
       {"getvar", "1", "<>vSampleReady"},
       0,
       "process: 1\nname: <>vSampleReady\ntype: boolean\nvalue: true\n",
       ""},
      {"no such method", {"run", "NoSuchMethod"}, 1, "", "no method named NoSuchMethod"},
      {"no such process", {"getvar", "999", "<>vTableCount"}, 1, "", "no process 999"},
      {"setvar to no such process",
       {"setvar", "999", "<>vTableCount", "1"},
       1,
       "",
       "no process 999"},
  };
  for (const auto& c : kSteps) {
    const CliOutcome outcome =
        RunQ7cli(As(c.args[0] == std::string("setvar") ? admin : clerk, c.args));
    EXPECT_EQ(outcome.exit, c.exit) << c.what << "\n" << outcome.err << server_->output();
    if (c.out != nullptr) {
      EXPECT_EQ(outcome.out, c.out) << c.what;
    } else {
      // The new process's number, and the method's end with no error.
      EXPECT_EQ(outcome.out.rfind("process: ", 0), 0u) << outcome.out;
      EXPECT_NE(outcome.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << outcome.out;
    }
    EXPECT_NE(outcome.err.find(c.errPart), std::string::npos) << c.what << ": " << outcome.err;
  }
}

// What getvar prints is what setvar takes: each value set, read back in
// its printed form, set again from that form and read once more reads the
// same; --json keeps JSON's types. Each case has a variable of its own, as
// an interprocess variable keeps the type of its first value.
TEST_F(CliEndToEndTest, PrintedValuesReadBackAsTheirInput) {
  const std::vector<std::string> admin = SampleUser("Administrator", "admin\n");
  struct {
    const char* typed;
    const char* printed;  // with --quoted
    const char* json;
  } const kCases[] = {
      {"true", "true", "true"},
      {"false", "false", "false"},
      {"1e5", "100000", "100000"},
      {"0.1", "0.1", "0.1"},
      {"-2.5e-7", "-2.5e-07", "-2.5e-07"},
      {"123456789012", "123456789012", "123456789012"},
      {"!2026-12-19!", "!2026-12-19!", "\"2026-12-19\""},
      {"?13:45:00?", "?13:45:00?", "\"13:45:00\""},
      {"\"Zo\u00EB \\\"hi\\\" \\\\ \u20AC\"", "\"Zo\u00EB \\\"hi\\\" \\\\ \u20AC\"",
       "\"Zo\u00EB \\\"hi\\\" \\\\ \u20AC\""},
  };
  int n = 0;
  for (const auto& c : kCases) {
    const std::string name = "<>vRound" + std::to_string(++n);
    const auto valueLine = [&](const CliOutcome& got) {
      const size_t at = got.out.find("\nvalue: ");
      return at == std::string::npos ? "?" + got.out + got.err
                                     : got.out.substr(at + 8, got.out.find('\n', at + 1) - at - 8);
    };
    ASSERT_EQ(RunQ7cli(As(admin, {"setvar", "1", name, c.typed})).exit, 0) << c.typed;
    const std::string printed = valueLine(RunQ7cli(As(admin, {"--quoted", "getvar", "1", name})));
    EXPECT_EQ(printed, c.printed) << c.typed;
    const CliOutcome json = RunQ7cli(As(admin, {"--json", "getvar", "1", name}));
    EXPECT_NE(json.out.find(std::string("\"value\":") + c.json + "}"), std::string::npos)
        << c.typed << ": " << json.out;
    // Given back as printed, it prints the same.
    const std::string again = name + "b";
    const CliOutcome set = RunQ7cli(As(admin, {"setvar", "1", again, printed}));
    EXPECT_EQ(set.exit, 0) << c.typed << ": " << set.err;
    EXPECT_EQ(valueLine(RunQ7cli(As(admin, {"--quoted", "getvar", "1", again}))), c.printed)
        << c.typed;
  }
  // Without --quoted a text prints as it is, in UTF-8.
  const CliOutcome plain = RunQ7cli(As(admin, {"getvar", "1", "<>vRound9"}));
  EXPECT_NE(plain.out.find("\nvalue: Zo\u00EB \"hi\" \\ \u20AC\n"), std::string::npos) << plain.out;
}

TEST(CliNoServerTest, NoServerAnswersThree) {
  const int port = platform::test::FreeLoopbackPort();
  ASSERT_NE(port, 0);
  const CliOutcome outcome = RunQ7cli({"--port", std::to_string(port), "login"});
  EXPECT_EQ(outcome.exit, 3) << outcome.err;
  EXPECT_NE(
      outcome.err.find("no connection to the server (127.0.0.1 port " + std::to_string(port) + ")"),
      std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

// The record verbs' arguments are checked before the connection is made.
TEST(CliNoServerTest, RecordVerbsCheckTheirArgumentsBeforeConnecting) {
  const int port = platform::test::FreeLoopbackPort();
  ASSERT_NE(port, 0);
  struct {
    std::vector<std::string> args;
    const char* errPart;
  } const kCases[] = {
      {{"save", "Customers"}, "save: takes TABLE FIELD=VALUE...: no FIELD=VALUE"},
      {{"save", "Customers", "Name"}, "save: Name is no FIELD=VALUE"},
      {{"save", "Customers", "Credit=lots"}, "save: Credit: \"lots\" is not a value"},
      {{"save", "Customers", "[Invoices]Number=1"}, "takes its own fields only"},
      {{"update", "Customers", "x", "Name=\"a\""}, "RECORD a record number from 0 on, not x"},
      {{"update", "Customers", "1"}, "update: takes TABLE RECORD FIELD=VALUE...: no FIELD=VALUE"},
      {{"delete", "Customers"}, "delete: takes TABLE RECORD"},
      {{"count", "Customers", "+", "delete", "Customers", "-1"}, "RECORD a record number"},
      {{"save", "Customers", "Name=\"\u0391\"", "+", "count", "Customers"},
       "holds a character that the server's character set (Mac Roman) lacks"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {"--port", std::to_string(port)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliOutcome outcome = RunQ7cli(args);
    EXPECT_EQ(outcome.exit, 2) << c.args[0] << " " << outcome.err;
    EXPECT_NE(outcome.err.find(c.errPart), std::string::npos) << outcome.err;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The data verbs against the sample: a few customers and invoices stored
// through the test client, then counted, queried, sorted and read as rows
// by q7cli, on full and programming-interface connections.

// A body of 55: the table negated (the answer is the new record's number),
// then per field its number and its value item.
q7client::Bytes CliDataNewRecordBody(
    SInt16 table, const std::vector<std::pair<SInt16, q7client::FieldValue>>& values) {
  q7client::Bytes body = {UInt8(UInt16(-table) >> 8), UInt8(UInt16(-table))};
  for (const auto& [field, value] : values) {
    body.push_back(UInt8(UInt16(field) >> 8));
    body.push_back(UInt8(field));
    q7client::AppendFieldValueItem(&body, value);
  }
  return body;
}

// The output with every change counter's value replaced by '#': the
// counters move with each change of a selection or a current record, as the
// server counts them, which is not what these tests are about.
std::string CliDataWithoutCounters(const std::string& out) {
  static const std::regex kCounter("(changes: |changes=|\"changes\":)-?[0-9]+");
  return std::regex_replace(out, kCounter, "$1#");
}

class CliDataEndToEndTest : public ::testing::Test {
 protected:
  // Changes the copy of the sample before the server starts.
  virtual void PrepareDatabase() {}

  void SetUp() override {
    PrepareDatabase();
    ASSERT_TRUE(harness_.Start());
    auto session = harness_.ConnectAs("Designer");
    struct {
      SInt32 id;
      const char* name;
      q7client::FieldValue since;
      double credit;
      bool active;
    } const kCustomers[] = {
        {1, "Ann", q7client::DateFieldValue(1, 3, 2019), 250.5, true},
        {2, "Bob", q7client::DateFieldValue(15, 7, 2021), 0, false},
        {3, "Cy", q7client::DateFieldValue(10, 1, 2020), 1200, true},
        {4, "Anna", q7client::DateFieldValue(30, 11, 2018), 75.25, true},
    };
    for (const auto& c : kCustomers) {
      q7client::Reply reply;
      ASSERT_TRUE(session->Request(
          55,
          CliDataNewRecordBody(1, {{1, q7client::IntegerValue(q7client::kFieldLongint, c.id)},
                                   {2, q7client::AlphaValue(c.name)},
                                   {3, c.since},
                                   {4, q7client::RealValue(c.credit)},
                                   {5, q7client::IntegerValue(q7client::kFieldBoolean, c.active)},
                                   {6, q7client::BytesValue(q7client::kFieldText,
                                                            "notes of " + std::string(c.name))}}),
          &reply));
      ASSERT_EQ(reply.error, 0) << c.name << harness_.server().output();
    }
    struct {
      SInt32 number;
      SInt32 customer;
      SInt32 at;
      double amount;
      SInt16 lines;
    } const kInvoices[] = {
        {100, 1, 9 * 3600 + 30 * 60, 99.5, 3},
        {101, 3, 14 * 3600, 10, 1},
        {102, 1, 17 * 3600 + 5, 42, 2},
    };
    for (const auto& i : kInvoices) {
      q7client::Reply reply;
      ASSERT_TRUE(session->Request(
          55,
          CliDataNewRecordBody(2, {{1, q7client::IntegerValue(q7client::kFieldLongint, i.number)},
                                   {2, q7client::IntegerValue(q7client::kFieldLongint, i.customer)},
                                   {3, q7client::DateFieldValue(2, 12, 2026)},
                                   {4, q7client::IntegerValue(q7client::kFieldTime, i.at)},
                                   {5, q7client::RealValue(i.amount)},
                                   {6, q7client::IntegerValue(q7client::kFieldInteger, i.lines)},
                                   {8, q7client::BytesValue(q7client::kFieldBlob, "blob")}}),
          &reply));
      ASSERT_EQ(reply.error, 0) << i.number << harness_.server().output();
    }
    EXPECT_TRUE(session->Close());
    const std::string path = harness_.folder() + "/password-clerk";
    std::ofstream(path) << "clerk\n";
    chmod(path.c_str(), 0600);
    clerk_ = {"--port", std::to_string(harness_.port()), "--user", "Clerk", "--password-file",
              path};
  }
  void TearDown() override { EXPECT_TRUE(harness_.StopWithInterrupt()); }

  // q7cli as the Clerk, then the arguments.
  CliOutcome Clerk(const std::vector<std::string>& args) const {
    std::vector<std::string> all = clerk_;
    all.insert(all.end(), args.begin(), args.end());
    return RunQ7cli(all);
  }
  // q7cli as the Designer.
  CliOutcome Designer(const std::vector<std::string>& args) const {
    const std::string path = harness_.folder() + "/password-design";
    std::ofstream(path) << "design\n";
    chmod(path.c_str(), 0600);
    std::vector<std::string> all = {
        "--port", std::to_string(harness_.port()), "--user", "Designer", "--password-file", path};
    all.insert(all.end(), args.begin(), args.end());
    return RunQ7cli(all);
  }

  struct Step {
    const char* what;
    std::vector<std::string> args;
    int exit;
    const char* out;  // exactly
    const char* errPart;
  };
  void RunSteps(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      const CliOutcome outcome = Clerk(s.args);
      EXPECT_EQ(outcome.exit, s.exit) << s.what << "\n"
                                      << outcome.err << harness_.server().output();
      EXPECT_EQ(CliDataWithoutCounters(outcome.out), s.out) << s.what;
      EXPECT_NE(outcome.err.find(s.errPart), std::string::npos) << s.what << ": " << outcome.err;
    }
  }

  apptest::ServerHarness harness_{"", apptest::HarnessDatabase::kSample};
  std::vector<std::string> clerk_;
};

TEST_F(CliDataEndToEndTest, CountsSelectionsStatesAndQueries) {
  RunSteps({
      {"count by name", {"count", "customers"}, 0, "table: 1\nname: Customers\nrecords: 4\n", ""},
      {"count by number",
       {"--json", "count", "2"},
       0,
       "{\"table\":2,\"name\":\"Invoices\",\"records\":3}\n",
       ""},
      // Each run is a connection of its own, whose selection starts empty.
      {"a new connection's state",
       {"state", "Customers"},
       0,
       "table: 1\nname: Customers\nrecords: 4\nselected: 0\nposition: -\nrecord: -\nchanges: #\n",
       ""},
      {"every table's state",
       {"state"},
       0,
       "tables:\n  number=1 name=Customers records=4 selected=0 changes=#\n"
       "  number=2 name=Invoices records=3 selected=0 changes=#\n"
       "  number=3 name=Products records=0 selected=0 changes=#\n",
       ""},
      {"select-all, then the state on the same connection",
       {"--json", "select-all", "Customers", "+", "state", "Customers"},
       0,
       "{\"table\":1,\"name\":\"Customers\",\"selected\":4}\n"
       "{\"table\":1,\"name\":\"Customers\",\"records\":4,\"selected\":4,\"position\":0,"
       "\"record\":0,\"changes\":#}\n",
       ""},
  });
  // The query's counts: found, record numbers, selected, change counter.
  struct {
    const char* criteria;
    int found;
  } const kQueries[] = {
      {"Name = \"A@\"", 2},                          // Ann, Anna
      {"Name = \"ann\"", 1},                         // in any case
      {"Credit > 100 & Active = true", 2},           // Ann, Cy
      {"Since < !2020-01-01! | Credit >= 1000", 3},  // Ann, Anna; Cy
      {"Active = true # Name = \"Cy\"", 2},          // Ann, Anna
      {"Active # true", 1},                          // Bob
      {"ID <= 2 & Name # \"Bob\"", 1},               // Ann
      {"Credit = 75.25", 1},                         // Anna
      {"Notes = \"notes of B@\"", 1},                // Bob
      {"[Customers]ID = 3 | 1 = 4", 2},              // Cy, Anna
  };
  for (const auto& q : kQueries) {
    const CliOutcome outcome = Clerk({"query", "Customers", q.criteria});
    EXPECT_EQ(outcome.exit, 0) << q.criteria << "\n" << outcome.err;
    EXPECT_EQ(CliDataWithoutCounters(outcome.out),
              "table: 1\nname: Customers\nfound: " + std::to_string(q.found) +
                  "\nrecords: 4\nselected: " + std::to_string(q.found) + "\nchanges: #\n")
        << q.criteria;
  }
}

// Rows come through 189 on a full connection and 91 on a programming-
// interface one: the same rows print the same either way.
TEST_F(CliDataEndToEndTest, RowsOfTheSelectionReadTheSameOnBothKindsOfConnection) {
  struct {
    const char* what;
    std::vector<std::string> args;
    const char* out;
  } const kCases[] = {
      {"every kind of field",
       {"select-all", "Customers", "+", "rows", "Customers", "ID", "Name", "Since", "Credit",
        "Active", "Notes", "Photo"},
       "table: 1\nname: Customers\nselected: 4\n\n"
       "table: 1\nname: Customers\nfrom: 0\nrows:\n"
       "  record=0 ID=1 Name=Ann Since=!2019-03-01! Credit=250.5 Active=true "
       "Notes=\"notes of Ann\" Photo=\"(picture, 0 bytes)\"\n"
       "  record=1 ID=2 Name=Bob Since=!2021-07-15! Credit=0 Active=false "
       "Notes=\"notes of Bob\" Photo=\"(picture, 0 bytes)\"\n"
       "  record=2 ID=3 Name=Cy Since=!2020-01-10! Credit=1200 Active=true "
       "Notes=\"notes of Cy\" Photo=\"(picture, 0 bytes)\"\n"
       "  record=3 ID=4 Name=Anna Since=!2018-11-30! Credit=75.25 Active=true "
       "Notes=\"notes of Anna\" Photo=\"(picture, 0 bytes)\"\n"},
      {"a range",
       {"select-all", "Customers", "+", "rows", "Customers", "Name", "--from", "1", "--count", "2"},
       "table: 1\nname: Customers\nselected: 4\n\n"
       "table: 1\nname: Customers\nfrom: 1\nrows:\n  record=1 Name=Bob\n  record=2 Name=Cy\n"},
      {"a range past the selection's end",
       {"select-all", "Customers", "+", "rows", "Customers", "Name", "--from", "3", "--count", "9"},
       "table: 1\nname: Customers\nselected: 4\n\n"
       "table: 1\nname: Customers\nfrom: 3\nrows:\n  record=3 Name=Anna\n"},
      {"a range beyond the selection",
       {"select-all", "Customers", "+", "rows", "Customers", "Name", "--from", "4"},
       "table: 1\nname: Customers\nselected: 4\n\ntable: 1\nname: Customers\nfrom: 4\nrows:\n"},
      {"the empty selection of a new connection",
       {"rows", "Customers", "ID", "Name"},
       "table: 1\nname: Customers\nfrom: 0\nrows:\n"},
      // A field of another table reads from that table's current record,
      // which a column transfer loads through the relations that load
      // automatically only: the sample's relation from the invoices to
      // their customer is a manual one, so the customer's name reads empty.
      {"a query's selection, with a field of the related table",
       {"query", "Invoices", "Lines >= 2", "+", "rows", "Invoices", "Number", "At", "Lines",
        "[Customers]Name", "Scan"},
       "table: 2\nname: Invoices\nfound: 2\nrecords: 3\nselected: 2\nchanges: #\n\n"
       "table: 2\nname: Invoices\nfrom: 0\nrows:\n"
       "  record=0 Number=100 At=?09:30:00? Lines=3 [Customers]Name=\"\" Scan=\"(blob, 4 bytes)\"\n"
       "  record=2 Number=102 At=?17:00:05? Lines=2 [Customers]Name=\"\" Scan=\"(blob, 4 "
       "bytes)\"\n"},
  };
  for (const auto& c : kCases) {
    for (const bool api : {false, true}) {
      std::vector<std::string> args = c.args;
      if (api) args.insert(args.begin(), "--api");
      const CliOutcome outcome = Clerk(args);
      EXPECT_EQ(outcome.exit, 0) << c.what << (api ? " (API)" : "") << "\n"
                                 << outcome.err << harness_.server().output();
      EXPECT_EQ(CliDataWithoutCounters(outcome.out), c.out) << c.what << (api ? " (API)" : "");
    }
  }
  // One JSON document per step, the values typed.
  const CliOutcome json = Clerk({"--json", "query", "Customers", "ID = 3", "+", "rows", "Customers",
                                 "Credit", "Active", "Since"});
  EXPECT_EQ(json.exit, 0) << json.err;
  EXPECT_NE(
      json.out.find("\n{\"table\":1,\"name\":\"Customers\",\"from\":0,\"rows\":[{\"record\":2,"
                    "\"Credit\":1200,\"Active\":true,\"Since\":\"2020-01-10\"}]}\n"),
      std::string::npos)
      << json.out;
}

// A sort runs over a programming-interface connection, which answers every
// sort: its order then shows in the rows.
TEST_F(CliDataEndToEndTest, SortsOrderTheRowsThatFollow) {
  RunSteps({
      {"descending by name",
       {"query", "Customers", "Name = \"A@\"", "+", "sort", "Customers", "Name", "<", "+", "rows",
        "Customers", "ID", "Name"},
       0,
       "table: 1\nname: Customers\nfound: 2\nrecords: 4\nselected: 2\nchanges: #\n\n"
       "table: 1\nname: Customers\norder:\n  field=Name direction=descending\n\n"
       "table: 1\nname: Customers\nfrom: 0\nrows:\n  record=3 ID=4 Name=Anna\n"
       "  record=0 ID=1 Name=Ann\n",
       ""},
      {"two levels, the direction attached",
       {"select-all", "1", "+", "sort", "1", "Active<", "Credit", "+", "rows", "1", "Name",
        "--count", "3"},
       0,
       "table: 1\nname: Customers\nselected: 4\n\n"
       "table: 1\nname: Customers\norder:\n  field=Active direction=descending\n"
       "  field=Credit direction=ascending\n\n"
       "table: 1\nname: Customers\nfrom: 0\nrows:\n  record=3 Name=Anna\n  record=0 Name=Ann\n"
       "  record=2 Name=Cy\n",
       ""},
      {"invoices by their customer's name, then their number descending",
       {"select-all", "Invoices", "+", "sort", "Invoices", "[Customers]Name", ">", "Number", "<",
        "+", "rows", "Invoices", "Number"},
       0,
       "table: 2\nname: Invoices\nselected: 3\n\n"
       "table: 2\nname: Invoices\norder:\n  field=[Customers]Name direction=ascending\n"
       "  field=Number direction=descending\n\n"
       "table: 2\nname: Invoices\nfrom: 0\nrows:\n  record=2 Number=102\n  record=0 Number=100\n"
       "  record=1 Number=101\n",
       ""},
  });
}

TEST_F(CliDataEndToEndTest, WhatTheDatabaseLacksOrRefusesIsToldWithItsExitCode) {
  RunSteps({
      {"no table of that name", {"count", "Orders"}, 1, "", "count: no table named Orders"},
      {"no table of that number", {"select-all", "9"}, 1, "", "error -9972"},
      {"no field of that name",
       {"query", "Customers", "Phone = 1"},
       1,
       "",
       "query: no field named Phone in Customers"},
      {"no field of that number", {"rows", "Customers", "8"}, 1, "", "no field 8 in Customers"},
      {"a table out of range for rows", {"rows", "9", "1"}, 1, "", "error -9972"},
      {"a value the field cannot take",
       {"query", "Customers", "Name = 12"},
       2,
       "",
       "query: Name (alpha) takes a text in quotes"},
      {"a field a query does not compare",
       {"query", "Customers", "Photo = \"x\""},
       2,
       "",
       "Photo (picture) is a kind of field that a query does not compare"},
      // A refused sort is told by the sort, and what follows does not run.
      {"a sort by a picture",
       {"select-all", "Customers", "+", "sort", "Customers", "Photo", "+", "rows", "Customers",
        "ID"},
       1,
       "table: 1\nname: Customers\nselected: 4\n",
       "sort: the server answered error -9966 (a field of a type that cannot be compared or "
       "sorted)"},
      {"a query through another table the relations do not reach",
       {"query", "Products", "[Customers]Name = \"Ann\""},
       1,
       "",
       "query: the server answered error -9951"},
      // The steps before a failing one have run and printed.
      {"a chain that fails halfway",
       {"select-all", "Customers", "+", "sort", "Customers", "Nope", "+", "rows", "Customers",
        "ID"},
       1,
       "table: 1\nname: Customers\nselected: 4\n",
       "sort: no field named Nope in Customers"},
  });
}

// ---------------------------------------------------------------------------
// Structure resources, semaphores and discovery against the sample.

namespace {

q7client::Bytes CliSemaphoreBody(const std::string& name, SInt16 mode) {
  q7client::Bytes body(32, 0);
  body[0] = UInt8(name.size());
  std::copy(name.begin(), name.end(), body.begin() + 1);
  for (const UInt8 b : {0, 0, 0, 0}) body.push_back(b);
  body.push_back(UInt8(UInt16(mode) >> 8));
  body.push_back(UInt8(mode));
  return body;
}

}  // namespace

TEST(CliStructureEndToEndTest, ResourcesSemaphoresAndDiscoveryOfTheSample) {
  apptest::ServerHarness harness("", apptest::HarnessDatabase::kSample);
  ASSERT_TRUE(harness.Start());
  const std::string password = harness.folder() + "/password-design";
  std::ofstream(password) << "design\n";
  chmod(password.c_str(), 0600);
  const auto designer = [&](std::vector<std::string> rest) {
    std::vector<std::string> args = {"--port",          std::to_string(harness.port()),
                                     "--user",          "Designer",
                                     "--password-file", password};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
  };

  // The sample's three tables, each a 30-byte header and 66 bytes a field.
  CliOutcome outcome = RunQ7cli(designer({"--json", "resources", "FIQ7"}));
  EXPECT_EQ(outcome.exit, 0) << outcome.err << harness.server().output();
  static const std::regex kEntry(
      R"(\{"file":"Sample\.Q7B","id":(-?[0-9]+),"name":"[^"]*","size":([0-9]+)\})");
  size_t entries = 0;
  for (auto it = std::sregex_iterator(outcome.out.begin(), outcome.out.end(), kEntry);
       it != std::sregex_iterator(); ++it, ++entries) {
    const long size = std::stol((*it)[2]);
    EXPECT_EQ((size - 30) % 66, 0) << outcome.out;
    EXPECT_GT(size, 30) << outcome.out;
  }
  EXPECT_EQ(entries, 3u) << outcome.out;
  EXPECT_EQ(outcome.out.rfind("{\"type\":\"FIQ7\",\"resources\":[", 0), 0u) << outcome.out;

  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exit;
    std::string outStart;
  };
  auto holder = harness.ConnectAs("Designer");
  q7client::Reply reply;
  ASSERT_TRUE(holder->Request(14, CliSemaphoreBody("shared", 1), &reply));
  ASSERT_EQ(platform::ReadBE16(reply.data.data()), 0) << "the test's client holds it";
  const std::vector<Case> whileHeld = {
      {"a type no file has", designer({"resources", "ZZZZ"}), 0, "type: ZZZZ\nresources:\n"},
      {"a semaphore another holds", designer({"sem", "take", "shared"}), 0,
       "semaphore: shared\ntaken: no\nholder: "},
      {"a free semaphore", designer({"sem", "take", "free"}), 0, "semaphore: free\ntaken: yes\n"},
      // Request 15 answers alike whether it freed anything: q7cli tells
      // what it found instead.
      {"release of a semaphore another holds", designer({"sem", "release", "shared"}), 0,
       "semaphore: shared\nreleased: no\nholder: "},
      {"release of a semaphore nobody holds", designer({"sem", "release", "none"}), 0,
       "semaphore: none\nreleased: no\nholder: -\n"},
      {"a wrong password",
       {"--port", std::to_string(harness.port()), "--user", "Designer", "--password-file",
        password + "-none", "sem", "take", "x"},
       2,
       ""},
  };
  for (const Case& c : whileHeld) {
    outcome = RunQ7cli(c.args);
    EXPECT_EQ(outcome.exit, c.exit) << c.what << ": " << outcome.err;
    EXPECT_EQ(outcome.out.rfind(c.outStart, 0), 0u) << c.what << ": " << outcome.out;
  }
  // The sample is not published on the network: a probe aimed at it finds
  // no server (a published database answers it, DiscoveryServerTest).
  outcome = RunQ7cli({"--port", std::to_string(harness.port()), "discover", "127.0.0.1"});
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "servers:\n");
  // The release by q7cli's process changed nothing: the holder still has
  // it, and once it lets go q7cli takes it.
  ASSERT_TRUE(holder->Request(14, CliSemaphoreBody("shared", 0), &reply));
  EXPECT_NE(platform::ReadBE16(reply.data.data()), 0) << "still held";
  ASSERT_TRUE(holder->Request(15, CliSemaphoreBody("shared", 1), &reply));
  outcome = RunQ7cli(designer({"sem", "take", "shared"}));
  EXPECT_EQ(outcome.out, "semaphore: shared\ntaken: yes\n") << outcome.err;
  EXPECT_TRUE(holder->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// save, update and delete through the record requests, fields by name and
// by number, every kind of value q7cli writes; what they wrote reads back
// through the data verbs in the chain and in later runs.
TEST_F(CliDataEndToEndTest, RecordVerbsSaveUpdateAndDeleteRecords) {
  RunSteps({
      {"a new record, every kind of value, read back in the same chain",
       {"save",
        "Customers",
        "ID=5",
        "Name=\"Zo\u00EB \u00DCnal \u20AC\"",
        "Since=!2026-12-19!",
        "Credit=250",
        "Active=true",
        "Notes=\"caf\u00E9, \u00DF\"",
        "+",
        "query",
        "Customers",
        "ID = 5",
        "+",
        "rows",
        "Customers",
        "ID",
        "Name",
        "Since",
        "Credit",
        "Active",
        "Notes"},
       0,
       "table: 1\nname: Customers\nrecord: 4\n\n"
       "table: 1\nname: Customers\nfound: 1\nrecords: 5\nselected: 1\nchanges: #\n\n"
       "table: 1\nname: Customers\nfrom: 0\nrows:\n"
       "  record=4 ID=5 Name=\"Zo\u00EB \u00DCnal \u20AC\" Since=!2026-12-19! Credit=250 "
       "Active=true Notes=\"caf\u00E9, \u00DF\"\n",
       ""},
      {"fields by number, and a time and an integer",
       {"save", "2", "1=200", "2=4", "4=?8:05:00?", "6=7", "+", "query", "2", "Number = 200", "+",
        "rows", "2", "Number", "Customer", "At", "Lines"},
       0,
       "table: 2\nname: Invoices\nrecord: 3\n\n"
       "table: 2\nname: Invoices\nfound: 1\nrecords: 4\nselected: 1\nchanges: #\n\n"
       "table: 2\nname: Invoices\nfrom: 0\nrows:\n  record=3 Number=200 Customer=4 At=?08:05:00? "
       "Lines=7\n",
       ""},
      {"a record's values changed, the others kept",
       {"update", "Customers", "4", "Credit=1e5", "Active=false", "+", "rows", "Customers", "ID",
        "Name", "Credit", "Active"},
       0,
       "table: 1\nname: Customers\nrecord: 4\n\n"
       "table: 1\nname: Customers\nfrom: 0\nrows:\n"
       "  record=4 ID=5 Name=\"Zo\u00EB \u00DCnal \u20AC\" Credit=100000 Active=false\n",
       ""},
      {"the same record found by its name in UTF-8",
       {"--quoted", "query", "Customers", "Name = \"Zo\u00EB@\"", "+", "rows", "Customers", "ID",
        "Name"},
       0,
       "table: 1\nname: Customers\nfound: 1\nrecords: 5\nselected: 1\nchanges: #\n\n"
       "table: 1\nname: Customers\nfrom: 0\nrows:\n"
       "  record=4 ID=5 Name=\"Zo\u00EB \u00DCnal \u20AC\"\n",
       ""},
      {"deleted, the selection kept",
       {"select-all", "Customers", "+", "delete", "Customers", "4", "+", "count", "Customers"},
       0,
       "table: 1\nname: Customers\nselected: 5\n\n"
       "table: 1\nname: Customers\nrecord: 4\ndeleted: yes\n\n"
       "table: 1\nname: Customers\nrecords: 4\n",
       ""},
      {"deleted on a programming-interface connection",
       {"--api", "delete", "Invoices", "3", "+", "count", "Invoices"},
       0,
       "table: 2\nname: Invoices\nrecord: 3\ndeleted: yes\n\ntable: 2\nname: Invoices\nrecords: "
       "3\n",
       ""},
  });
}

// A text that another client stored in the server's own character set
// prints in UTF-8, and a query written in UTF-8 finds it.
TEST_F(CliDataEndToEndTest, TextsTravelInTheServersCharacterSetAndPrintInUtf8) {
  auto session = harness_.ConnectAs("Designer");
  q7client::Reply reply;
  ASSERT_TRUE(session->Request(
      55,
      CliDataNewRecordBody(1, {{1, q7client::IntegerValue(q7client::kFieldLongint, 9)},
                               {2, q7client::AlphaValue("Zo\x91 \x86nal \xDB")}}),
      &reply));
  ASSERT_EQ(reply.error, 0) << harness_.server().output();
  EXPECT_TRUE(session->Close());
  RunSteps({
      {"found by its UTF-8 name",
       {"query", "Customers", "Name = \"Zo\u00EB \u00DCnal \u20AC\"", "+", "rows", "Customers",
        "ID", "Name"},
       0,
       "table: 1\nname: Customers\nfound: 1\nrecords: 5\nselected: 1\nchanges: #\n\n"
       "table: 1\nname: Customers\nfrom: 0\nrows:\n  record=4 ID=9 Name=\"Zo\u00EB \u00DCnal "
       "\u20AC\"\n",
       ""},
  });
  const CliOutcome json =
      Clerk({"--json", "query", "Customers", "ID = 9", "+", "rows", "Customers", "Name"});
  EXPECT_NE(json.out.find("\"Name\":\"Zo\u00EB \u00DCnal \u20AC\""), std::string::npos) << json.out;
}

// What does not fit is told naming the field and the value, and nothing
// is written: the counts stay.
TEST_F(CliDataEndToEndTest, RecordVerbsNameTheFieldAndValueThatDidNotFit) {
  RunSteps({
      {"an unknown field",
       {"save", "Customers", "ID=9", "Nmae=\"Ann\""},
       1,
       "",
       "save: no field named Nmae in Customers (Nmae=\"Ann\")"},
      {"an unknown field number",
       {"update", "Customers", "0", "9=1"},
       1,
       "",
       "no field 9 in Customers"},
      {"an unknown table", {"save", "Orders", "ID=1"}, 1, "", "save: no table named Orders"},
      {"a text for a real",
       {"save", "Customers", "Credit=\"lots\""},
       2,
       "",
       "save: Credit (real) takes a number, not \"lots\""},
      {"a number for a boolean",
       {"update", "Customers", "0", "Active=1"},
       2,
       "",
       "update: Active (boolean) takes true or false, not 1"},
      {"a number for an alpha field",
       {"save", "Customers", "Name=12"},
       2,
       "",
       "save: Name (alpha) takes a text in quotes (\"...\"), not 12"},
      {"an integer out of range",
       {"save", "Invoices", "Lines=40000"},
       2,
       "",
       "Lines (integer) takes an integer from -32768 to 32767, not 40000"},
      {"longer than the field",
       {"save", "Customers", "Name=\"" + std::string(41, 'x') + "\""},
       2,
       "",
       "for Name is longer than 40 characters"},
      {"a picture",
       {"save", "Customers", "Photo=\"x\""},
       2,
       "",
       "Photo (picture) is a kind of field"},
      {"a field given twice",
       {"save", "Customers", "Name=\"a\"", "2=\"b\""},
       2,
       "",
       "save: Name is given twice"},
      {"an update of no record",
       {"update", "Customers", "99", "Name=\"x\""},
       1,
       "",
       "update: Customers has no record 99"},
      {"a delete of no record",
       {"delete", "Customers", "99"},
       1,
       "",
       "delete: Customers has no record 99"},
      {"a delete of a deleted record",
       {"delete", "Invoices", "2", "+", "delete", "Invoices", "2"},
       1,
       "table: 2\nname: Invoices\nrecord: 2\ndeleted: yes\n",
       "delete: Invoices has no record 2"},
      {"nothing else was written",
       {"count", "Customers", "+", "count", "Invoices"},
       0,
       "table: 1\nname: Customers\nrecords: 4\n\ntable: 2\nname: Invoices\nrecords: 2\n",
       ""},
  });
  // Ann unchanged by the refused update.
  RunSteps({{"Ann as she was",
             {"query", "Customers", "ID = 1", "+", "rows", "Customers", "Name", "Active"},
             0,
             "table: 1\nname: Customers\nfound: 1\nrecords: 4\nselected: 1\nchanges: #\n\n"
             "table: 1\nname: Customers\nfrom: 0\nrows:\n  record=0 Name=Ann Active=true\n",
             ""}});
}

// A record that another process holds is neither updated nor deleted, and
// q7cli says so instead of reporting it done.
TEST_F(CliDataEndToEndTest, ARecordAnotherProcessHoldsIsNeitherUpdatedNorDeleted) {
  auto holder = harness_.ConnectAs("Designer");
  q7client::Reply reply;
  ASSERT_TRUE(holder->Request(2, q7client::LoadRecordBody(1, 1), &reply));
  ASSERT_EQ(reply.error, 0);
  ASSERT_GE(reply.data.size(), 2u);
  ASSERT_EQ(reply.data[1], 0) << "the holder has the lock";
  RunSteps({
      {"update", {"update", "Customers", "1", "Credit=5"}, 1, "", "is locked by another process"},
      {"delete", {"delete", "Customers", "1"}, 1, "", "it was not deleted"},
      {"Bob as he was",
       {"count", "Customers", "+", "query", "Customers", "ID = 2", "+", "rows", "Customers",
        "Credit"},
       0,
       "table: 1\nname: Customers\nrecords: 4\n\n"
       "table: 1\nname: Customers\nfound: 1\nrecords: 4\nselected: 1\nchanges: #\n\n"
       "table: 1\nname: Customers\nfrom: 0\nrows:\n  record=1 Credit=0\n",
       ""},
  });
  EXPECT_TRUE(holder->Close());
  RunSteps({{"released, it updates",
             {"update", "Customers", "1", "Credit=5"},
             0,
             "table: 1\nname: Customers\nrecord: 1\n",
             ""}});
}

// The sample's customers may be deleted by the designers only: the Clerk's
// delete is refused by the server (-9991) and the record stays.
class CliRightsEndToEndTest : public CliDataEndToEndTest {
 protected:
  void PrepareDatabase() override {
    harness_.PrepareCopy([](const std::string& folder) {
      InitPseudoResources();
      const SInt16 ref =
          OpenPseudoResFile(platform::ColonPathFromPosix(folder + "/Sample.Q7B"), false);
      if (ref <= 0) return false;
      Handle prefs = Get1PseudoResource('PRQ7', 0);
      const SInt32 at = TableListEntryOffset(1) + kTleDeleteGroup;
      const bool fits = prefs != nullptr && GetHandleSize(prefs) >= at + 2;
      if (fits) {
        platform::WriteBE16(reinterpret_cast<UInt8*>(*prefs) + at, 15003);  // "Designers"
        ChangedPseudoResource(prefs);
      }
      ClosePseudoResFile(ref, true);
      return fits && PseudoResError() == noErr;
    });
  }
};

TEST_F(CliRightsEndToEndTest, ADeleteTheUsersGroupMayNotMakeIsRefused) {
  RunSteps({
      {"the Clerk's delete",
       {"delete", "Customers", "1"},
       1,
       "",
       "delete: the server answered error -9991 (not allowed for this user)"},
      {"the record stays",
       {"count", "Customers"},
       0,
       "table: 1\nname: Customers\nrecords: 4\n",
       ""},
      {"his save and update are not the delete group's",
       {"save", "Customers", "ID=7", "+", "update", "Customers", "1", "Credit=3"},
       0,
       "table: 1\nname: Customers\nrecord: 4\n\ntable: 1\nname: Customers\nrecord: 1\n",
       ""},
  });
  const CliOutcome designer = Designer({"delete", "Customers", "1", "+", "count", "Customers"});
  EXPECT_EQ(designer.exit, 0) << designer.err << harness_.server().output();
  EXPECT_EQ(designer.out,
            "table: 1\nname: Customers\nrecord: 1\ndeleted: yes\n\n"
            "table: 1\nname: Customers\nrecords: 4\n");
}
