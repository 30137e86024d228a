// The running server with the views framework and the controls library in
// it: the sample served, a method run through q7cli, and an interrupt that
// ends the server cleanly. The server draws through no frame yet (the
// dialogs and forms answer headless, and no wire path reaches a component
// view), so what this shows is that the frameworks' start-up and end, the
// controls' steps and the dialog area hook among them, leave nothing
// behind: the sanitizer-built server exits 0, which it cannot do after an
// error or a leak report, and its end finds no form dialog left in the list
// of open dialogs that its start made. The menus' start and end, which the
// controls' steps run, say so in the log, the start before serving and the
// end after the interrupt. So do the styled text boxes' shared frames,
// made once by the start and released once by the end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/ServerHarnessForTests.h"

namespace {

TEST(ViewsFrameworkServerTest, TheSampleRunsAMethodAndTheServerEndsCleanlyOnInterrupt) {
  apptest::ServerHarness harness("", apptest::HarnessDatabase::kSample);
  ASSERT_TRUE(harness.Start());
  ASSERT_TRUE(harness.server().WaitFor("serving " + harness.structure()))
      << harness.server().output();
  const std::string started = harness.server().output();
  EXPECT_NE(started.find("menus started (menu item properties: yes)"), std::string::npos)
      << started;
  EXPECT_EQ(started.find("menus ended"), std::string::npos) << started;
  // The styled text boxes' shared frames.
  EXPECT_NE(started.find("shared text frames made"), std::string::npos) << started;
  EXPECT_EQ(started.find("shared text frames released"), std::string::npos) << started;

  const std::string password = harness.folder() + "/password";
  std::ofstream(password) << apptest::SampleUserPassword("Designer") << "\n";
  chmod(password.c_str(), 0600);
  const apptest::CliOutcome run =
      apptest::RunQ7cli({"--port", std::to_string(harness.port()), "--user", "Designer",
                         "--password-file", password, "run", "CountTables"});
  EXPECT_EQ(run.exit, 0) << run.err << harness.server().output();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out;

  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
  const std::string& log = harness.server().output();
  for (const char* report : {"Sanitizer", "runtime error:", "leak", "were still open"})
    EXPECT_EQ(log.find(report), std::string::npos) << report << " in\n" << log;
  const size_t startLine = log.find("menus started");
  EXPECT_NE(startLine, std::string::npos) << log;
  EXPECT_EQ(log.find("menus started", startLine + 1), std::string::npos) << "started once\n" << log;
  const size_t endLine = log.find("menus ended");
  EXPECT_NE(endLine, std::string::npos) << log;
  EXPECT_EQ(log.find("menus ended", endLine + 1), std::string::npos) << "ended once\n" << log;
  // The styled text boxes' shared frames: made once, released once.
  for (const char* line : {"shared text frames made", "shared text frames released"}) {
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << line << " in\n" << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << line << " once\n" << log;
  }
}

}  // namespace
