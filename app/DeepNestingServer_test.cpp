// A method nesting 2,000 parentheses in one line, run by q7cli on the real
// q7server: the method stops with -9996, its end notice reaches the client,
// and the server goes on serving the next run the same way. The structure is
// made by the built q7sample from a scratch methods folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;
using apptest::RunQ7cli;

// Runs q7sample on the folder; answers its exit code.
int RunQ7sample(const std::string& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl(Q7SAMPLE_PATH, Q7SAMPLE_PATH, folder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DeepNestingServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7deep.");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(mkdir((dir_ + "/methods").c_str(), 0755), 0);
    // The sample's project method, nesting 2,000 parentheses; nothing runs
    // at start-up.
    std::ofstream(dir_ + "/methods/CountTables.txt")
        << "$x:=" << std::string(2000, '(') << "1" << std::string(2000, ')') << "\n";
    std::ofstream(dir_ + "/methods/OnServerStartup.txt") << "` Nothing at start-up.\n";
    ASSERT_EQ(RunQ7sample(dir_), 0);
    const std::string settings = dir_ + "/q7server.conf";
    std::ofstream(settings) << "create-data-file = yes\nclient-server-address = 127.0.0.1\n"
                               "client-server-port = 0\n";
    chmod(settings.c_str(), 0600);
    server_ = std::make_unique<apptest::ServerChild>(
        std::vector<std::string>{dir_ + "/Sample.Q7B"},
        apptest::ServerChild::Environment{{"Q7SERVER_CONF", settings}});
    std::string rest;
    ASSERT_TRUE(server_->WaitForLine(apptest::kListeningLogText, &rest));
    port_ = std::to_string(std::strtol(rest.c_str(), nullptr, 10));
    ASSERT_TRUE(server_->WaitFor("serving " + dir_ + "/Sample.Q7B"));
    password_ = dir_ + "/password";
    std::ofstream(password_) << "clerk\n";
    chmod(password_.c_str(), 0600);
  }
  void TearDown() override {
    if (server_ != nullptr) {
      EXPECT_EQ(server_->Stop(), 0);
    }
    server_.reset();
    platform::test::RemoveTempFolder(dir_);
  }

  std::string dir_, port_, password_;
  std::unique_ptr<apptest::ServerChild> server_;
};

TEST_F(DeepNestingServerTest, TheMethodStopsWithTheStackErrorAndTheServerGoesOn) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const CliOutcome outcome = RunQ7cli(
        {"--port", port_, "--user", "Clerk", "--password-file", password_, "run", "CountTables"});
    // The end notice came: the method ended, with the stack error.
    EXPECT_EQ(outcome.exit, 1) << outcome.err << server_->output();
    EXPECT_NE(outcome.out.find("\nended: yes\nerror: -9996\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find("the method ended with language error -9996"), std::string::npos)
        << outcome.err;
  }
  // The alert of the check, not the end of a process at its guard page.
  EXPECT_TRUE(server_->WaitFor("The stack is full. The method that was running has been stopped."));
  EXPECT_EQ(server_->output().find("stack overflowed"), std::string::npos) << server_->output();
}

}  // namespace
