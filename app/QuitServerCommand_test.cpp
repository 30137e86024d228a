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

#include "app/LanguageCommandServices.h"
#include "app/Q7cliRunForTests.h"
#include "app/ResetForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "app/ServerShutdown.h"
#include "language/commands/AdminCommands.h"
#include "language/commands/LanguageCommands.h"
#include "platform/TestTempFolder.h"
#include "server/clients/ClientServerState.h"

namespace {

using apptest::CliOutcome;
using apptest::RunQ7cli;

TEST(QuitServerCommand, AMethodQuittingTheServerRunsTheShutDownMethodAndTheServerExitsWithZero) {
  std::string dir;
  ASSERT_TRUE(apptest::GenerateFromTestMethods("quit-server-methods", "q7quit.", &dir));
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
  const CliOutcome run = RunQ7cli({"--port", std::to_string(harness->port()), "--user", "Designer",
                                   "--password-file", password, "run", "QuitNow"});

  // No signal and no stop from the test: the method's request ends the run.
  EXPECT_EQ(harness->server().Exit(), 0) << run.out << run.err << harness->server().output();
  const std::string& log = harness->server().output();
  // A delay of 0 minutes: the clients are cut at once.
  EXPECT_NE(log.find("shutting down: clients are disconnected now"), std::string::npos) << log;
  const size_t mark = log.find("the shut-down method ran");
  ASSERT_NE(mark, std::string::npos) << log;
  EXPECT_EQ(log.find("the shut-down method ran", mark + 1), std::string::npos) << "once: " << log;
  harness.reset();
  platform::test::RemoveTempFolder(dir);
}

// The seam the command asks through: the mode and the request for the
// server window process, refused while no server runs or a quit is under
// way (requested and not yet taken, or a shut-down already decided).
TEST(QuitServerCommand, TheRequestIsRefusedWithoutAServerAndWhileAQuitIsUnderWay) {
  app::InstallLanguageCommands();
  const auto request = language::commands::AdminHooks().requestServerQuit;
  ASSERT_NE(request, nullptr);
  struct Case {
    const char* name;
    SInt16 window;
    UInt8 requested;
    UInt8 shuttingDown;
    bool accepted;
  };
  // 9: a number no process has, so waking it wakes nothing.
  const Case cases[] = {{"no server window process", 0, 0, 0, false},
                        {"a quit requested already", 9, 1, 0, false},
                        {"a shut-down decided", 9, 0, 1, false},
                        {"nothing under way", 9, 0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::ResetForTests();
    server::ServerWindowProcessNumber = c.window;
    app::ServerQuitRequested = c.requested;
    app::ServerShuttingDown = c.shuttingDown;
    EXPECT_EQ(request(4), c.accepted);
    EXPECT_EQ(app::ServerQuitMode, c.accepted ? 4 : -2);
    EXPECT_EQ(app::ServerQuitRequested, c.accepted || c.requested ? 1 : 0);
  }
  server::ResetClientServerState();
  app::ResetForTests();
  language::commands::ResetForTests();
}

}  // namespace
