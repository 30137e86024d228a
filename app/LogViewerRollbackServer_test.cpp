// A rollback chosen in the log viewer of a running q7server: q7cli clients
// store, change and delete customers while the log is kept after a backup;
// the person at the server window opens the viewer from the backup menu,
// selects the middle action and confirms. After the restart the rollback
// asks for, the database holds what a second database brought to that same
// action holds, table for table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestTempFolder.h"

namespace {

namespace fs = std::filesystem;
using apptest::CliOutcome;
using Records = std::map<std::string, std::vector<std::string>>;

// Backups into "Backups" beside the structure, nothing compressed; the log
// integrated at the opening without a question.
constexpr const char* kRollbackBackupSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<PreferencesQ7 xmlns=\"urn:q7server:backup-settings:1\"><Backup><Settings>"
    "<General><DestinationFolder>/Backups/</DestinationFolder></General>"
    "<Advanced><CompressionRate>None</CompressionRate>"
    "<AutomaticLogIntegration>True</AutomaticLogIntegration></Advanced>"
    "</Settings></Backup></PreferencesQ7>\n";

// What the clients do, one logged action per call: the viewer's row k is
// the k-th call.
struct ClientAction {
  std::vector<std::string> run;
};
const std::vector<ClientAction> kClientActions = {
    {{"Store", "1", "10"}},  {{"Store", "2", "20"}}, {{"Store", "3", "30"}},
    {{"Change", "1", "15"}}, {{"Delete", "2"}},      {{"Change", "3", "35"}},
    {{"Store", "4", "40"}},  {{"Delete", "1"}},
};

class LogViewerRollbackServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(apptest::GenerateFromTestMethods("rollback-methods", "q7rollback.", &sample_));
    password_ = sample_ + "/password";
    std::ofstream(password_) << apptest::SampleUserPassword("Administrator") << "\n";
    chmod(password_.c_str(), 0600);
  }
  void TearDown() override {
    if (!sample_.empty()) platform::test::RemoveTempFolder(sample_);
  }

  // A server on a new copy of the sample with the backup settings above.
  std::unique_ptr<apptest::ServerHarness> Serve(const std::string& program,
                                                apptest::ServerChild::Environment environment) {
    auto harness = std::make_unique<apptest::ServerHarness>("", apptest::HarnessDatabase::kSample);
    harness->ServeFixtureFolder(sample_);
    harness->UseProgram(program, std::move(environment));
    harness->PrepareCopy([](const std::string& folder) {
      std::error_code ec;
      fs::create_directories(folder + "/Preferences/Backup", ec);
      fs::create_directories(folder + "/Backups", ec);
      std::ofstream out(folder + "/Preferences/Backup/Backup.xml", std::ios::trunc);
      out << kRollbackBackupSettings;
      return !ec && bool(out.flush());
    });
    EXPECT_TRUE(harness->Start());
    EXPECT_TRUE(harness->server().WaitFor("serving " + harness->structure()))
        << harness->server().output();
    return harness;
  }

  std::vector<std::string> Login(UInt16 port) const {
    return {"--port",        std::to_string(port), "--user",
            "Administrator", "--password-file",    password_};
  }
  CliOutcome Cli(UInt16 port, const std::vector<std::string>& rest) const {
    std::vector<std::string> args = Login(port);
    args.insert(args.end(), rest.begin(), rest.end());
    return apptest::RunQ7cli(args);
  }
  // The first `count` client actions, each acknowledged.
  void RunClientActions(UInt16 port, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      std::vector<std::string> rest = {"run"};
      rest.insert(rest.end(), kClientActions[i].run.begin(), kClientActions[i].run.end());
      const CliOutcome ran = Cli(port, rest);
      ASSERT_EQ(ran.exit, 0) << "action " << i + 1 << ": " << ran.out << ran.err;
    }
  }

  std::string sample_;
  std::string password_;
};

TEST_F(LogViewerRollbackServer, ARollbackAtTheMiddleActionEqualsADatabaseBroughtToThatAction) {
  const size_t middle = kClientActions.size() / 2;

  // The reference: another copy taken through the first half only.
  Records reference;
  {
    auto other = Serve(Q7SERVER_PATH, {});
    ASSERT_NO_FATAL_FAILURE(RunClientActions(other->port(), middle));
    reference = apptest::AllRecordsThroughQ7cli(Login(other->port()));
    ASSERT_TRUE(other->StopWithInterrupt()) << other->server().output();
  }
  ASSERT_EQ(reference["Customers"].size(), 3u) << "customers 1, 2 and 3 after four actions";

  const std::string fifo = sample_ + "/backup-menu";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto live = Serve(Q7SERVER_PERSON_PATH,
                    {{"Q7TEST_MENU_FIFO", fifo}, {"Q7TEST_VIEWER_ROW", std::to_string(middle)}});
  apptest::ServerChild& server = live->server();
  ASSERT_EQ(Cli(live->port(), {"logfile", "Journal"}).exit, 0) << server.output();
  const CliOutcome backup = Cli(live->port(), {"backup"});
  ASSERT_EQ(backup.exit, 0) << backup.out << backup.err << server.output();
  ASSERT_NO_FATAL_FAILURE(RunClientActions(live->port(), kClientActions.size()));
  const Records whole = apptest::AllRecordsThroughQ7cli(Login(live->port()));
  ASSERT_NE(whole, reference) << "the later actions changed nothing to roll back";

  // Backup menu item 2: the log viewer; the person selects the middle row.
  const size_t before = server.output().size();
  {
    std::ofstream menu(fifo, std::ios::binary);
    menu.put(2);
  }
  ASSERT_NE(server.WaitForFrom(before, "the log viewer shows " +
                                           std::to_string(kClientActions.size()) + " actions"),
            std::string::npos)
      << server.output();
  const size_t reopened = server.WaitForFrom(before, "serving " + live->structure());
  ASSERT_NE(reopened, std::string::npos) << "no restart after the rollback\n" << server.output();
  // The restart listens again, on a port of the system's choice.
  const size_t listening = server.WaitForFrom(reopened, apptest::kListeningLogText);
  ASSERT_NE(listening, std::string::npos) << server.output();
  const UInt16 port = UInt16(std::strtol(
      server.output().c_str() + listening + std::strlen(apptest::kListeningLogText), nullptr, 10));

  const Records rolledBack = apptest::AllRecordsThroughQ7cli(Login(port));
  ASSERT_EQ(rolledBack.size(), reference.size())
      << ::testing::PrintToString(rolledBack) << server.output();
  for (const auto& [table, lines] : reference) {
    SCOPED_TRACE(table);
    const auto got = rolledBack.find(table);
    ASSERT_NE(got, rolledBack.end());
    EXPECT_EQ(got->second, lines);
  }
  EXPECT_TRUE(live->StopWithInterrupt()) << server.output();
}

}  // namespace
