// A method nesting 2,000 parentheses in one line, run by q7cli on the real
// q7server: the method stops with -9996, its end notice reaches the client,
// and the server goes on serving the next run the same way. The structure is
// made by the built q7sample from a scratch methods folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;
using apptest::RunQ7cli;

class DeepNestingServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7deep.");
    ASSERT_FALSE(dir_.empty());
    // The sample's project method, nesting 2,000 parentheses; nothing runs
    // at start-up.
    ASSERT_TRUE(apptest::GenerateSampleWithMethods(
        dir_,
        {{"CountTables", "$x:=" + std::string(2000, '(') + "1" + std::string(2000, ')') + "\n"},
         {"OnServerStartup", "` Nothing at start-up.\n"}}));
    harness_.ServeFixtureFolder(dir_);
    ASSERT_TRUE(harness_.Start());
    ASSERT_TRUE(harness_.server().WaitFor("serving " + harness_.structure()));
    password_ = dir_ + "/password";
    std::ofstream(password_) << "clerk\n";
    chmod(password_.c_str(), 0600);
  }
  void TearDown() override {
    EXPECT_TRUE(harness_.StopWithInterrupt()) << harness_.server().output();
    platform::test::RemoveTempFolder(dir_);
  }

  apptest::ServerHarness harness_{"", apptest::HarnessDatabase::kSample};
  std::string dir_, password_;
};

TEST_F(DeepNestingServerTest, TheMethodStopsWithTheStackErrorAndTheServerGoesOn) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const CliOutcome outcome =
        RunQ7cli({"--port", std::to_string(harness_.port()), "--user", "Clerk", "--password-file",
                  password_, "run", "CountTables"});
    // The end notice came: the method ended, with the stack error.
    EXPECT_EQ(outcome.exit, 1) << outcome.err << harness_.server().output();
    EXPECT_NE(outcome.out.find("\nended: yes\nerror: -9996\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find("the method ended with language error -9996"), std::string::npos)
        << outcome.err;
  }
  // The alert of the check, not the end of a process at its guard page.
  EXPECT_TRUE(harness_.server().WaitFor(
      "The stack is full. The method that was running has been stopped."));
  EXPECT_EQ(harness_.server().output().find("stack overflowed"), std::string::npos)
      << harness_.server().output();
}

}  // namespace
