// The whole way back from a backup with the real q7server and q7cli: a
// backup taken while clients store, the clients going on after it and then
// stopping, the server quitting; `q7server -d` restoring the archive into a
// fresh folder; the live log put beside the restored data file and
// integrated at its opening; and the restored database, served beside the
// live one, holding the same records on every table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AdministratorServerForTests.h"
#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "backup/archive/VFileFolderStream.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"

namespace {

namespace fs = std::filesystem;
using apptest::CliOutcome;
using apptest::RunQ7cli;

// Stored blocks with their digests, 1 MB parts, into "Backups" beside the
// structure; the log integrated at opening without asking.
constexpr const char* kRoundTripSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<PreferencesQ7 xmlns=\"urn:q7server:backup-settings:1\"><Backup><Settings>"
    "<General><DestinationFolder>/Backups/</DestinationFolder></General>"
    "<Advanced><CompressionRate>None</CompressionRate><Redundancy>Low</Redundancy>"
    "<AutomaticLogIntegration>True</AutomaticLogIntegration>"
    "<FileSegmentation><DefaultSize>1</DefaultSize></FileSegmentation></Advanced>"
    "</Settings></Backup></PreferencesQ7>\n";

std::string FolderListing(const std::string& folder) {
  std::string out;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
    out += entry.path().string() + "\n";
  return out;
}

class BackupRoundTripServer : public apptest::AdministratorServerFixture {
 protected:
  void SetUp() override {
    StartOn("backup-methods", "q7roundtrip.", apptest::WithBackupSettings(kRoundTripSettings));
  }

  // Every record of every table the server on `port` serves.
  std::map<std::string, std::vector<std::string>> AllRecords(UInt16 port) const {
    return apptest::AllRecordsThroughQ7cli(AdministratorOn(port));
  }
};

TEST_F(BackupRoundTripServer, TheRestoredBackupWithTheLiveLogEqualsTheLiveDatabase) {
  ASSERT_EQ(Cli({"logfile", "Journal"}).exit, 0) << harness_->server().output();
  ASSERT_EQ(Cli({"run", "Writer"}).exit, 0);

  // Three clients store their own numbered records, one per q7cli call;
  // the backup is asked once each has stored a few, and they go on for a
  // few more after it answered.
  constexpr int kClients = 3;
  constexpr int kBeforeBackup = 3;
  constexpr int kAfterBackup = 4;
  std::mutex lock;
  std::condition_variable changed;
  int acknowledged[kClients + 1] = {};
  int stopAt[kClients + 1] = {};
  bool failed[kClients + 1] = {};
  bool backupAnswered = false;
  std::string failures;
  const auto store = [&](int client) {
    for (int number = 1;; ++number) {
      const CliOutcome got = Cli({"run", "Store", std::to_string(client), std::to_string(number)});
      std::lock_guard<std::mutex> held(lock);
      if (got.exit != 0 && got.err.find("-9976") != std::string::npos) {
        --number;  // refused while the backup held the database: again
      } else if (got.exit != 0) {
        failed[client] = true;
        failures += got.out + got.err;
      } else {
        acknowledged[client] = number;
      }
      changed.notify_all();
      if (backupAnswered && stopAt[client] == 0) stopAt[client] = number + kAfterBackup;
      if (failed[client] || (stopAt[client] != 0 && number >= stopAt[client])) return;
    }
  };
  std::vector<std::thread> clients;
  for (int client = 1; client <= kClients; ++client) clients.emplace_back(store, client);
  {
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [&] {
      for (int client = 1; client <= kClients; ++client)
        if (!failed[client] && acknowledged[client] < kBeforeBackup) return false;
      return true;
    });
  }
  const CliOutcome backup = Cli({"backup"});
  {
    std::lock_guard<std::mutex> held(lock);
    backupAnswered = true;
  }
  for (std::thread& client : clients) client.join();
  ASSERT_EQ(backup.exit, 0) << backup.out << backup.err << harness_->server().output();
  for (int client = 1; client <= kClients; ++client)
    ASSERT_FALSE(failed[client]) << "client " << client << ": " << failures;
  ASSERT_TRUE(harness_->StopWithInterrupt()) << harness_->server().output();

  // The archive restored by `q7server -d` into a folder of its own.
  const std::string live = harness_->folder();
  std::string archive = live + "/Backups/Sample[0001].QBK";
  if (!fs::exists(archive)) archive = live + "/Backups/Sample[0001-0001].QBK";
  ASSERT_TRUE(fs::exists(archive)) << FolderListing(live);
  {
    apptest::ServerChild restore({"-d", archive, harness_->structure()});
    EXPECT_EQ(restore.Exit(), 0) << restore.output();
    EXPECT_NE(restore.output().find("was restored into"), std::string::npos) << restore.output();
    EXPECT_NE(
        restore.output().find("dialog (BackupRestoreP): b_Choose / b_ok / b_Cancel -> item 2"),
        std::string::npos)
        << "the restore dialog, answered by its default\n"
        << restore.output();
  }
  const std::string restored = archive + "-Restore";
  std::string restoredData, restoredStructure;
  for (const auto& entry : fs::directory_iterator(restored)) {
    if (entry.path().extension() == ".Q7D") restoredData = entry.path().string();
    if (entry.path().extension() == ".Q7B") restoredStructure = entry.path().string();
  }
  ASSERT_FALSE(restoredData.empty()) << FolderListing(restored);
  ASSERT_FALSE(restoredStructure.empty()) << FolderListing(restored);

  // The live log, which holds what the clients stored after the backup,
  // beside the restored data file under the name that data file gives it.
  std::string liveLog;
  for (const auto& entry : fs::directory_iterator(live))
    if (entry.path().filename().string().rfind("Journal", 0) == 0) liveLog = entry.path().string();
  ASSERT_FALSE(liveLog.empty()) << FolderListing(live);
  const std::string besideRestored = restored + "/" + fs::path(liveLog).filename().string();
  fs::copy_file(liveLog, besideRestored, fs::copy_options::overwrite_existing);

  apptest::ServedDatabase again(live, harness_->structure(), live + "/Sample.Q7D");
  ASSERT_TRUE(again.Serving()) << again.server().output();
  apptest::ServedDatabase copy(restored, restoredStructure, restoredData);
  ASSERT_TRUE(copy.Serving()) << copy.server().output();
  EXPECT_NE(platform::test::ReadWholeFile(restored + "/Backup Journal[001].txt")
                .find("*** Automatic log integration"),
            std::string::npos)
      << FolderListing(restored) << copy.server().output();

  const auto liveRecords = AllRecords(again.port());
  const auto restoredRecords = AllRecords(copy.port());
  ASSERT_EQ(liveRecords.size(), restoredRecords.size());
  for (const auto& [table, lines] : liveRecords) {
    SCOPED_TRACE(table);
    const auto other = restoredRecords.find(table);
    ASSERT_NE(other, restoredRecords.end());
    EXPECT_EQ(other->second, lines);
  }
  // Among them the twenty of the first run and every record a client
  // stored, those after the backup included: the log brought them back.
  int lastStored = 0;
  for (int client = 1; client <= kClients; ++client) lastStored += acknowledged[client];
  EXPECT_EQ(int(liveRecords.at("Customers").size()), 20 + lastStored);
}

// A backup restored by `q7server -d` opens by itself. With the log archive
// the backup wrote beside it, that log is put beside the restored data file
// under the name the data file gives it; without one, or with a log archive
// of that name that is not this backup's (the log as it went on after the
// backup, which ends after the restored data file), the restored data file starts a new log at
// its opening, which the restore says: the log it named held nothing the
// data file lacks (the backup started it empty). Either way the restore
// answers 0 with the restored folder alone on its last line, and the
// restored database serves every record of the backup.
TEST_F(BackupRoundTripServer, ARestoredBackupOpensByItselfWithOrWithoutItsLogArchive) {
  ASSERT_EQ(Cli({"logfile", "Journal"}).exit, 0) << harness_->server().output();
  ASSERT_EQ(Cli({"run", "Writer"}).exit, 0);
  const CliOutcome backup = Cli({"backup"});
  ASSERT_EQ(backup.exit, 0) << backup.out << backup.err << harness_->server().output();
  const auto backedUp = AllRecords(harness_->port());
  // After the backup the log goes on: packed as a log archive, it names the
  // same data file but ends after the backed-up one.
  ASSERT_EQ(Cli({"run", "Store", "1", "1"}).exit, 0);
  ASSERT_TRUE(harness_->StopWithInterrupt()) << harness_->server().output();

  const std::string live = harness_->folder();
  const auto find = [&](const std::string& stem, const std::string& extension) {
    for (const auto& entry : fs::directory_iterator(live + "/Backups")) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(stem, 0) == 0 && entry.path().extension() == extension)
        return entry.path().string();
    }
    return std::string();
  };
  std::string archive = live + "/Backups/Sample[0001].QBK";
  if (!fs::exists(archive)) archive = live + "/Backups/Sample[0001-0001].QBK";
  const std::string ownLog = find("Sample[0000", ".QBL");
  ASSERT_TRUE(fs::exists(archive) && !ownLog.empty()) << FolderListing(live);
  const std::string laterLog = live + "/Later.QBL";
  ASSERT_EQ(InitFramework(nullptr, 0), noErr);
  {
    VFileFolderStream pack;
    ASSERT_EQ(pack.SetArchiveFile(platform::ColonPathFromPosix(laterLog)), 0);
    ASSERT_EQ(pack.SetBasePath(platform::ColonPathFromPosix(live)), 0);
    ASSERT_EQ(pack.AddFile(platform::ColonPathFromPosix(live + "/Journal")), 0);
    ASSERT_EQ(pack.Write(), 0);
  }
  TermFramework();
  const std::string ownLogKept = ownLog + ".kept";
  fs::rename(ownLog, ownLogKept);
  const std::string restored = archive + "-Restore";

  enum LogArchive { kOwn, kNone, kLaterLog };
  for (const LogArchive beside : {kOwn, kNone, kLaterLog}) {
    SCOPED_TRACE(beside == kOwn    ? "its own log archive beside the archive"
                 : beside == kNone ? "no log archive"
                                   : "the later log's archive under its name");
    fs::remove_all(restored);
    fs::remove(ownLog);
    if (beside == kOwn) fs::copy_file(ownLogKept, ownLog);
    if (beside == kLaterLog) fs::copy_file(laterLog, ownLog);
    std::string output;
    {
      apptest::ServerChild restore({"-d", archive, harness_->structure()});
      EXPECT_EQ(restore.Exit(), 0) << restore.output();
      output = restore.output();
    }
    std::string lastLine = output;
    while (!lastLine.empty() && lastLine.back() == '\n') lastLine.pop_back();
    lastLine = lastLine.substr(lastLine.rfind('\n') + 1);
    EXPECT_EQ(lastLine, restored) << output;
    EXPECT_EQ(fs::exists(restored + "/Journal"), beside == kOwn) << FolderListing(restored);
    EXPECT_EQ(output.find("starts a new log file Journal") != std::string::npos, beside != kOwn)
        << output;
    EXPECT_EQ(output.find("it is not this backup's log") != std::string::npos, beside == kLaterLog)
        << output;

    std::string restoredData, restoredStructure;
    for (const auto& entry : fs::directory_iterator(restored)) {
      if (entry.path().extension() == ".Q7D") restoredData = entry.path().string();
      if (entry.path().extension() == ".Q7B") restoredStructure = entry.path().string();
    }
    ASSERT_FALSE(restoredData.empty()) << FolderListing(restored);
    apptest::ServedDatabase copy(restored, restoredStructure, restoredData);
    ASSERT_TRUE(copy.Serving()) << copy.server().output();
    EXPECT_EQ(AllRecords(copy.port()), backedUp);
    const CliOutcome inUse = CliOn(copy.port(), {"logfile"});
    EXPECT_NE(inUse.out.find("Journal"), std::string::npos) << inUse.out << inUse.err;
  }
}

// A backup taken after a transaction was given up starts its new log where
// the old one ended, though the data file noted no action since the last
// save: the archived log and the new one follow each other without a gap or
// an overlap. Restored by `q7server -d`, the backup's own log archive is
// placed beside the data file; its integration and then the live log's,
// after a kill, bring back every save acknowledged after the backup.
TEST_F(BackupRoundTripServer, SavesAfterABackupThatFollowsAGivenUpTransactionComeBack) {
  ASSERT_EQ(Cli({"logfile", "Journal"}).exit, 0) << harness_->server().output();
  ASSERT_EQ(Cli({"run", "Writer"}).exit, 0);
  ASSERT_EQ(Cli({"run", "GiveUp"}).exit, 0) << harness_->server().output();
  const CliOutcome backup = Cli({"backup"});
  ASSERT_EQ(backup.exit, 0) << backup.out << backup.err << harness_->server().output();
  constexpr int kAfterBackup = 5;
  for (int number = 1; number <= kAfterBackup; ++number)
    ASSERT_EQ(Cli({"run", "Store", "1", std::to_string(number)}).exit, 0);
  const auto acknowledged = AllRecords(harness_->port());
  ASSERT_EQ(acknowledged.at("Customers").size(), 20u + kAfterBackup);
  harness_->server().Signal(SIGKILL);
  harness_->server().Exit();

  const std::string live = harness_->folder();
  std::string archive = live + "/Backups/Sample[0001].QBK";
  if (!fs::exists(archive)) archive = live + "/Backups/Sample[0001-0001].QBK";
  ASSERT_TRUE(fs::exists(archive)) << FolderListing(live);
  const std::string restored = archive + "-Restore";
  {
    apptest::ServerChild restore({"-d", archive, harness_->structure()});
    EXPECT_EQ(restore.Exit(), 0) << restore.output();
    EXPECT_EQ(restore.output().find("it is not this backup's log"), std::string::npos)
        << restore.output();
  }
  ASSERT_TRUE(fs::exists(restored + "/Journal")) << "the backup's own log, placed\n"
                                                 << FolderListing(restored);
  std::string restoredData, restoredStructure;
  for (const auto& entry : fs::directory_iterator(restored)) {
    if (entry.path().extension() == ".Q7D") restoredData = entry.path().string();
    if (entry.path().extension() == ".Q7B") restoredStructure = entry.path().string();
  }
  ASSERT_FALSE(restoredData.empty()) << FolderListing(restored);

  enum Log { kArchived, kLive };
  for (const Log log : {kArchived, kLive}) {
    SCOPED_TRACE(log == kArchived ? "with the archived log" : "then with the live log");
    if (log == kLive)
      fs::copy_file(live + "/Journal", restored + "/Journal", fs::copy_options::overwrite_existing);
    apptest::ServedDatabase copy(restored, restoredStructure, restoredData);
    ASSERT_TRUE(copy.Serving()) << copy.server().output();
    const auto records = AllRecords(copy.port());
    if (log == kArchived)
      EXPECT_EQ(records.at("Customers").size(), 20u) << copy.server().output();
    else
      EXPECT_EQ(records, acknowledged) << copy.server().output();
    copy.server().Signal(SIGINT);
    EXPECT_EQ(copy.server().Exit(), 0) << copy.server().output();
  }
}

}  // namespace
