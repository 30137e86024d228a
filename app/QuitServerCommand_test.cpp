// A method that asks the server to quit, served by the real q7server from a
// structure the real q7sample builds out of the method texts in
// app/quit-server-methods, and run with the real q7cli: the server shuts
// down as a quit signal would have it, running its shut-down method, and
// exits with 0.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;
using apptest::RunQ7cli;

TEST(QuitServerCommand, AMethodQuittingTheServerRunsTheShutDownMethodAndTheServerExitsWithZero) {
  const char* source = std::getenv("Q7_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "Q7_SOURCE_DIR is not set";
  const std::string dir = platform::test::MakeTempFolder("q7quit.");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(
      apptest::GenerateFromMethodsFolder(std::string(source) + "/app/quit-server-methods", dir));
  auto harness = std::make_unique<apptest::ServerHarness>("", apptest::HarnessDatabase::kSample);
  harness->ServeFixtureFolder(dir);
  ASSERT_TRUE(harness->Start());
  ASSERT_TRUE(harness->server().WaitFor("serving " + harness->structure()))
      << harness->server().output();
  EXPECT_EQ(harness->server().output().find("the shut-down method ran"), std::string::npos)
      << "not before the quit";

  const std::string password = dir + "/password";
  std::ofstream(password) << apptest::SampleUserPassword("Designer") << "\n";
  chmod(password.c_str(), 0600);
  const CliOutcome run =
      RunQ7cli({"--port", std::to_string(harness->port()), "--user", "Designer", "--password-file",
                password, "run", "QuitNow"});

  // No signal and no stop from the test: the method's request ends the run.
  EXPECT_EQ(harness->server().Exit(), 0) << run.out << run.err << harness->server().output();
  const std::string& log = harness->server().output();
  // A delay of 0 minutes: the clients are cut at once.
  EXPECT_NE(log.find("shutting down: clients are disconnected now"), std::string::npos) << log;
  // The client that ran the method is one of them.
  EXPECT_NE(run.err.find("the connection was closed"), std::string::npos) << run.out << run.err;
  const size_t mark = log.find("the shut-down method ran");
  ASSERT_NE(mark, std::string::npos) << log;
  EXPECT_EQ(log.find("the shut-down method ran", mark + 1), std::string::npos) << "once: " << log;
  harness.reset();
  platform::test::RemoveTempFolder(dir);
}

}  // namespace
