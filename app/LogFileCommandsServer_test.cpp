// The log file commands in methods a person writes, served by the real
// q7server and run with the real q7cli: a method starts a new log, reads the
// name the database keeps for it and leaves a note in it; the server is
// killed; the log it switched to is the one it opens again; and a backup
// taken before the switch, restored by `q7server -d`, is brought up to the
// live database by integrating the log before the switch and then the new
// one, the note walked past.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/AdministratorServerForTests.h"
#include "app/Q7cliRunForTests.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/LogNotes.h"
#include "platform/Files.h"

namespace {

namespace fs = std::filesystem;
using apptest::CliOutcome;

// Stored blocks, one set of backups in "Backups" beside the structure; the
// log integrated at opening without asking.
constexpr const char* kLogCommandsSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<PreferencesQ7 xmlns=\"urn:q7server:backup-settings:1\"><Backup><Settings>"
    "<General><DestinationFolder>/Backups/</DestinationFolder></General>"
    "<Advanced><CompressionRate>None</CompressionRate><Redundancy>Low</Redundancy>"
    "<AutomaticLogIntegration>True</AutomaticLogIntegration></Advanced>"
    "</Settings></Backup></PreferencesQ7>\n";

class LogFileCommandsServer : public apptest::AdministratorServerFixture {
 protected:
  void SetUp() override {
    StartOn("log-file-methods", "q7logcmds.", apptest::WithBackupSettings(kLogCommandsSettings));
  }
  void Run(std::vector<std::string> call) {
    call.insert(call.begin(), "run");
    const CliOutcome got = Cli(call);
    ASSERT_EQ(got.exit, 0) << got.out << got.err << harness_->server().output();
    ASSERT_NE(got.out.find("\nended: yes\nerror: 0\n"), std::string::npos)
        << got.out << harness_->server().output();
  }
  std::string Value(const std::string& name) {
    const CliOutcome got = Cli({"getvar", "1", name});
    EXPECT_EQ(got.exit, 0) << got.err;
    const size_t at = got.out.find("value: ");
    return at == std::string::npos ? got.out
                                   : got.out.substr(at + 7, got.out.find('\n', at) - at - 7);
  }
  static std::vector<std::string> Notes(const std::string& path) {
    std::vector<LogNote> notes;
    EXPECT_EQ(ReadLogNotes(FSRef{path}, &notes), 0) << path;
    std::vector<std::string> texts;
    for (const LogNote& n : notes) texts.push_back(n.text);
    return texts;
  }
};

TEST_F(LogFileCommandsServer, ANewLogStartedByAMethodSurvivesAKillAndBothLogsBringABackupUpToDate) {
  ASSERT_EQ(Cli({"logfile", "Journal"}).exit, 0) << harness_->server().output();
  for (int id : {1, 2, 3}) Run({"Store", std::to_string(id)});
  const CliOutcome backup = Cli({"backup"});
  ASSERT_EQ(backup.exit, 0) << backup.out << backup.err << harness_->server().output();
  // After the backup, in the log it started again; then the switch, and
  // more in the new log.
  for (int id : {4, 5}) Run({"Store", std::to_string(id)});
  Run({"NewLog", "\"price list of May loaded\""});
  EXPECT_EQ(Value("<>vNewLogOK"), "1");
  EXPECT_EQ(Value("<>vNoteOK"), "1");
  const std::string logName = Value("<>vLogName");
  ASSERT_EQ(logName, "Journal 1") << "the next numbered name beside the log in use";
  for (int id : {6, 7}) Run({"Store", std::to_string(id)});

  // Killed: nothing but what reached the disk counts from here on.
  harness_->server().Signal(SIGKILL);
  (void)harness_->server().Exit();
  const std::string live = harness_->folder();
  const std::string oldLog = live + "/Journal";
  const std::string newLog = live + "/" + logName;
  EXPECT_EQ(Notes(newLog), std::vector<std::string>{"price list of May loaded"});
  EXPECT_TRUE(Notes(oldLog).empty());

  // Started again, the server goes on with the new log and every record.
  ASSERT_TRUE(harness_->StartAgain()) << harness_->server().output();
  ASSERT_TRUE(harness_->server().WaitFor("serving")) << harness_->server().output();
  const CliOutcome inUse = Cli({"logfile"});
  EXPECT_NE(inUse.out.find(logName), std::string::npos) << inUse.out << inUse.err;
  Run({"CountCustomers"});
  const std::string customers = Value("<>vCustomers");
  const auto liveRecords = apptest::AllRecordsThroughQ7cli(AdministratorOn(harness_->port()));
  ASSERT_TRUE(harness_->StopWithInterrupt()) << harness_->server().output();
  EXPECT_EQ(Notes(newLog), std::vector<std::string>{"price list of May loaded"});

  // The backup restored into a folder of its own.
  std::string archive = live + "/Backups/Sample[0001].QBK";
  if (!fs::exists(archive)) archive = live + "/Backups/Sample[0001-0001].QBK";
  ASSERT_TRUE(fs::exists(archive));
  {
    apptest::ServerChild restore({"-d", archive, harness_->structure()});
    EXPECT_EQ(restore.Exit(), 0) << restore.output();
    EXPECT_NE(restore.output().find("was restored into"), std::string::npos) << restore.output();
  }
  const std::string restored = archive + "-Restore";
  std::string data, structure;
  for (const auto& entry : fs::directory_iterator(restored)) {
    if (entry.path().extension() == ".Q7D") data = entry.path().string();
    if (entry.path().extension() == ".Q7B") structure = entry.path().string();
  }
  ASSERT_FALSE(data.empty());
  ASSERT_FALSE(structure.empty());

  // Each log in its turn under the name the restored data file gives its
  // log (the one of the backup's time): the old one first, then the new one.
  for (const std::string& log : {oldLog, newLog}) {
    SCOPED_TRACE(log);
    fs::copy_file(log, restored + "/Journal", fs::copy_options::overwrite_existing);
    apptest::ServedDatabase copy(restored, structure, data);
    ASSERT_TRUE(copy.Serving()) << copy.server().output();
    if (log == newLog) {
      const auto restoredRecords = apptest::AllRecordsThroughQ7cli(AdministratorOn(copy.port()));
      EXPECT_EQ(restoredRecords, liveRecords);
      EXPECT_EQ(restoredRecords.at("Customers").size(), liveRecords.at("Customers").size());
    }
    EXPECT_NE(copy.server().output().find("integrated 2 action(s) of the log file"),
              std::string::npos)
        << copy.server().output();
    copy.server().Signal(SIGINT);
    EXPECT_EQ(copy.server().Exit(), 0) << copy.server().output();
  }
  EXPECT_FALSE(customers.empty());
}

// SELECT LOG FILE as a method writes it. The log in use is left as it is
// while a transaction is open (the transaction would be cut across two
// logs) and when the choice of a file is cancelled (the daemon cancels
// every file question). A name goes on in a new log that takes over from
// the old one, which keeps every action under its name: killed, the server
// comes back with the new log and every record.
TEST_F(LogFileCommandsServer, SelectingALogFileKeepsTheLogInUseUntilItsSuccessorTakesOver) {
  ASSERT_EQ(Cli({"logfile", "Journal"}).exit, 0) << harness_->server().output();
  for (int id : {1, 2}) Run({"Store", std::to_string(id)});
  const std::string live = harness_->folder();
  struct Case {
    const char* name;
    std::vector<std::string> call;
    int error;       // the method's language error
    const char* ok;  // OK after the command, when the method went on
    const char* logName;
  };
  const Case cases[] = {
      {"in a transaction", {"run", "SelectLogInTransaction", "\"Other\""}, 1405, "", "Journal"},
      {"the choice cancelled", {"run", "SelectLog", "\"\""}, 0, "0", "Journal"},
      {"a new file", {"run", "SelectLog", "\"Journal B\""}, 0, "1", "Journal B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliOutcome got = Cli(c.call);
    EXPECT_EQ(got.exit, c.error ? 1 : 0) << got.out << got.err << harness_->server().output();
    EXPECT_NE(got.out.find("\nended: yes\nerror: " + std::to_string(c.error) + "\n"),
              std::string::npos)
        << got.out;
    if (c.error == 0) {
      EXPECT_EQ(Value("<>vSelectOK"), c.ok);
      EXPECT_EQ(Value("<>vLogName"), c.logName);
    }
    const CliOutcome inUse = Cli({"logfile"});
    EXPECT_EQ(inUse.out, std::string("log-file: ") + c.logName + "\n") << inUse.err;
  }
  EXPECT_FALSE(fs::exists(live + "/Other"));
  Run({"Store", "3"});

  harness_->server().Signal(SIGKILL);
  (void)harness_->server().Exit();
  ASSERT_TRUE(harness_->StartAgain()) << harness_->server().output();
  ASSERT_TRUE(harness_->server().WaitFor("serving")) << harness_->server().output();
  const CliOutcome inUse = Cli({"logfile"});
  EXPECT_EQ(inUse.out, "log-file: Journal B\n") << inUse.err << harness_->server().output();
  Run({"CountCustomers"});
  EXPECT_EQ(Value("<>vCustomers"), "3");
  ASSERT_TRUE(harness_->StopWithInterrupt()) << harness_->server().output();
  // The old log was never renamed: it is whole under its name, holding the
  // two saves before the change.
  LogFileReader old(FSRef{live + "/Journal"});
  ASSERT_EQ(old.Open(), 0);
  ASSERT_EQ(old.Parse(false), 0);
  EXPECT_GE(old.GetActionsParsed(), 2u);
  LogFileReader next(FSRef{live + "/Journal B"});
  ASSERT_EQ(next.Open(), 0);
  EXPECT_EQ(next.GetFileHeader().FirstAction(), old.GetFileHeader().EndAction());
}

}  // namespace
