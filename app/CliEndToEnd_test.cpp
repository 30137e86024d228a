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
#include <string>
#include <string_view>
#include <vector>

#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestTempFolder.h"

namespace {

struct CliOutcome {
  int exit = -1;
  std::string out;
  std::string err;
};

// Runs q7cli to its end with stdin closed; the poll limit only keeps a
// broken client from hanging the suite.
CliOutcome RunQ7cli(const std::vector<std::string>& args) {
  CliOutcome outcome;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return outcome;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(0);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv{const_cast<char*>(Q7CLI_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    setsid();  // no controlling terminal: a prompt would fail, never wait
    execv(Q7CLI_PATH, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open = 2;
  while (open > 0 && poll(fds, 2, 60000) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, size_t(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  if (open > 0) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A port of 127.0.0.1 that nothing listens on: bound, then let go.
int FreeLocalPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0;
  close(s);
  return ok ? ntohs(a.sin_port) : 0;
}

class CliEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7cli.");
    const std::string samples = std::string(std::getenv("Q7_SOURCE_DIR")) + "/samples/";
    for (const char* name : {"Sample.Q7B", "Sample.RSR"}) {
      std::ofstream(dir_ + "/" + name, std::ios::binary) << Slurp(samples + name);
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

// Administration: the cache, the backup that has no module, the log file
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
      // No backup module exists: an error, never a backup done.
      {"backup", admin, {"backup"}, 1, "", "backup: the server answered error"},
      {"a log file from a clerk", clerk, {"logfile", "Journal"}, 1, "", "error -9991"},
      {"a log file name with a path", admin, {"logfile", "../Journal"}, 1, "", "error -37"},
      {"no log file yet", clerk, {"logfile"}, 0, "log-file: -\n", ""},
      {"a new log file", admin, {"logfile", "Journal"}, 0, "log-file: Journal\n", ""},
      {"the log file closed", admin, {"logfile", "--off"}, 0, "log-file: -\n", ""},
      {"the debug log's level", clerk, {"param", "get", "34"}, 0, "selector: 34\nvalue: 0\n", ""},
      // A set shows what the server answers as the value before it: only the
      // value read back afterwards is pinned here.
      {"the debug log on", clerk, {"debuglog", "1"}, 0, "selector: 34\nprevious: ", ""},
      {"read back", clerk, {"param", "get", "34"}, 0, "selector: 34\nvalue: 1\n", ""},
      // Level 3 is taken as 1.
      {"level 3", clerk, {"debuglog", "3"}, 0, "selector: 34\nprevious: ", ""},
      {"read back as 1",
       clerk,
       {"--json", "param", "get", "34"},
       0,
       "{\"selector\":34,\"value\":1}\n",
       ""},
      {"the debug log off", clerk, {"param", "set", "34", "0"}, 0, "selector: 34\nprevious: ", ""},
      {"read back as off", clerk, {"param", "get", "34"}, 0, "selector: 34\nvalue: 0\n", ""},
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
    // A set's output goes on with the two values: its start is pinned.
    const bool prefix = std::string_view(c.out).ends_with("previous: ");
    const std::string out =
        prefix ? outcome.out.substr(0, std::string_view(c.out).size()) : outcome.out;
    EXPECT_EQ(out, c.out) << c.what << ": " << outcome.out;
    EXPECT_NE(outcome.err.find(c.errPart), std::string::npos) << c.what << ": " << outcome.err;
  }
}

// A method run in a server process, and the interprocess variables it
// leaves: the sample's start-up method counted the tables into
// <>vTableCount; a value set from here is counted over again by the run.
TEST_F(CliEndToEndTest, RunStartsAMethodAndVariablesAreReadAndWritten) {
  const std::vector<std::string> clerk = SampleUser("Clerk", "clerk\n");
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
       "process: 1\nname: <>vSampleReady\ntype: boolean\nvalue: yes\n",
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
    const CliOutcome outcome = RunQ7cli(As(clerk, c.args));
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

TEST(CliNoServerTest, NoServerAnswersThree) {
  const int port = FreeLocalPort();
  ASSERT_NE(port, 0);
  const CliOutcome outcome = RunQ7cli({"--port", std::to_string(port), "login"});
  EXPECT_EQ(outcome.exit, 3) << outcome.err;
  EXPECT_NE(
      outcome.err.find("no connection to the server (127.0.0.1 port " + std::to_string(port) + ")"),
      std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

}  // namespace
