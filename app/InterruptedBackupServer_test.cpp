// A backup and a restore of the real q7server killed (SIGKILL) in the
// middle of their files, at a pause point so that the kill lands there
// every run: the next start journals the interrupted backup, deletes its
// partial archive and says so, keeping the log archive that is the only
// copy of a log; a restore of the partial archive answers that it is
// incomplete; the partial copy a killed restore left goes at the next
// restore, logged.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AdministratorServerForTests.h"
#include "app/ServerFixturesForTests.h"
#include "platform/Files.h"
#include "platform/PausePoints.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;

// Uncompressed, in 1 MB parts, into "Backups" beside the structure.
constexpr const char* kInterruptedBackupSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<PreferencesQ7 xmlns=\"urn:q7server:backup-settings:1\"><Backup><Settings>"
    "<General><DestinationFolder>/Backups/</DestinationFolder></General>"
    "<Advanced><CompressionRate>None</CompressionRate><FileSegmentation><DefaultSize>1"
    "</DefaultSize></FileSegmentation></Advanced></Settings></Backup></PreferencesQ7>\n";

// Blocks until the child stopped itself at its pause point; false when it
// ended instead.
bool StoppedAtPausePoint(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
}

class InterruptedBackupServer : public apptest::AdministratorServerFixture {
 protected:
  void Serve(apptest::ServerChild::Environment environment) {
    StartOn("backup-methods", "q7bkkill.", apptest::WithBackupSettings(kInterruptedBackupSettings),
            std::move(environment));
  }
  // The names of the files of "Backups" whose names hold `part`.
  std::vector<std::string> BackupFiles(const std::string& part) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder() + "/Backups"))
      if (entry.path().filename().string().find(part) != std::string::npos)
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(InterruptedBackupServer, AKilledBackupIsJournaledAndItsPartialArchiveGoesAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(Serve({{platform::kPauseAtVariable, "backup-archive"}}));
  ASSERT_EQ(Cli({"logfile", "Journal"}).exit, 0) << harness_->server().output();
  ASSERT_EQ(Cli({"run", "Writer"}).exit, 0);

  std::thread asking([&] { (void)Cli({"backup"}); });
  ASSERT_TRUE(StoppedAtPausePoint(harness_->server().pid())) << harness_->server().output();
  // The archive has begun; the log was saved into its archive and started
  // again.
  const std::vector<std::string> partial = BackupFiles("Sample[0001");
  ASSERT_FALSE(partial.empty());
  ASSERT_EQ(BackupFiles("Sample[0000].QBL").size(), 1u);
  const std::string kept = sample_ + "/partial";
  std::filesystem::create_directories(kept);
  for (const std::string& name : partial)
    std::filesystem::copy_file(Folder() + "/Backups/" + name, kept + "/" + name);
  harness_->server().Signal(SIGKILL);
  harness_->server().Exit();
  asking.join();
  const std::string journal = Folder() + "/Backup Journal[001].txt";
  const size_t started =
      platform::test::ReadWholeFile(journal).rfind("*** Full Backup started\r\n");
  EXPECT_TRUE(started != std::string::npos &&
              started == platform::test::ReadWholeFile(journal).rfind("*** "))
      << "the start is journaled before the archive is written:\n"
      << platform::test::ReadWholeFile(journal);

  harness_->UseProgram(Q7SERVER_PATH);
  ASSERT_TRUE(harness_->StartAgain());
  ASSERT_TRUE(harness_->server().WaitFor("serving")) << harness_->server().output();
  const std::string& log = harness_->server().output();
  EXPECT_NE(log.find("was interrupted; its partial set is removed"), std::string::npos) << log;
  for (const std::string& name : partial)
    EXPECT_NE(log.find("deleted " + name + ", left by the interrupted backup"), std::string::npos)
        << log;
  EXPECT_NE(log.find("kept Sample[0000].QBL, the log archive of the interrupted backup"),
            std::string::npos)
      << log;
  EXPECT_TRUE(BackupFiles("Sample[0001").empty());
  EXPECT_EQ(BackupFiles("Sample[0000].QBL").size(), 1u)
      << "the saved log is the only copy of its actions";
  const std::string entries = platform::test::ReadWholeFile(journal);
  const size_t interrupted =
      entries.find("*** Full Backup interrupted\r\nDeleting partial archive");
  EXPECT_NE(interrupted, std::string::npos) << entries;
  EXPECT_NE(entries.find("Keeping log backup : Sample[0000].QBL\r\n", interrupted),
            std::string::npos)
      << entries;

  // The next backup is whole.
  const CliOutcome backup = Cli({"backup"});
  EXPECT_EQ(backup.exit, 0) << backup.err << harness_->server().output();
  EXPECT_FALSE(BackupFiles("Sample[0001").empty());

  // The partial archive, restored: it says it is incomplete.
  ASSERT_TRUE(harness_->StopWithInterrupt());
  apptest::ServerChild restore({"-d", kept + "/" + partial.front(), harness_->structure()});
  EXPECT_EQ(restore.Exit(), 1) << restore.output();
  EXPECT_NE(restore.output().find("is incomplete: the backup was interrupted (208)"),
            std::string::npos)
      << restore.output();
  // The restore's last word, for the script that ran it, says so too.
  EXPECT_NE(
      restore.output().find("was not restored: it is incomplete: the backup was interrupted (208)"),
      std::string::npos)
      << restore.output();
}

// The clients wait for the backup only while it copies the files: a record
// a client saves while the archive is being written is saved (no -9976, "a
// backup holds the database") and the client is answered before the backup
// ends (the backup's end method has not run yet), and the archive
// holds the data as it stood when the clients were held, not the record
// that client saved. The archive is made long by an attached file, so that
// the backup yields many times while it writes it.
TEST_F(InterruptedBackupServer, ClientsAreAnsweredWhileTheArchiveIsWritten) {
  constexpr const char* kAttachingSettings =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<PreferencesQ7 xmlns=\"urn:q7server:backup-settings:1\"><Backup><Settings>"
      "<General><DestinationFolder>/Backups/</DestinationFolder>"
      "<IncludesFiles><ItemsCount>1</ItemsCount><Item1>./Attached.bin</Item1></IncludesFiles>"
      "</General><Advanced><CompressionRate>None</CompressionRate></Advanced></Settings>"
      "</Backup></PreferencesQ7>\n";
  const auto prepare = [&](const std::string& folder) {
    std::ofstream attached(folder + "/Attached.bin", std::ios::binary);
    const std::string block(1 << 20, 'a');
    for (int i = 0; i < 96; ++i) attached << block;
    return apptest::WithBackupSettings(kAttachingSettings)(folder) && bool(attached.flush());
  };
  ASSERT_NO_FATAL_FAILURE(StartOn("backup-methods", "q7bkheld.", prepare,
                                  {{platform::kPauseAtVariable, "backup-archive"}}));
  ASSERT_EQ(Cli({"logfile", "Journal"}).exit, 0) << harness_->server().output();
  ASSERT_EQ(Cli({"run", "Writer"}).exit, 0);

  CliOutcome backup;
  std::thread asking([&] { backup = Cli({"backup"}); });
  ASSERT_TRUE(StoppedAtPausePoint(harness_->server().pid())) << harness_->server().output();
  // Asked while the server stands at the archive's first bytes: the request
  // waits in the socket until it goes on.
  CliOutcome stored, ended;
  std::thread client([&] {
    stored = Cli({"run", "Store", "7", "1"});
    ended = Cli({"getvar", "1", "<>vBackupEnded"});
  });
  harness_->server().Signal(SIGCONT);
  client.join();
  asking.join();
  EXPECT_EQ(stored.exit, 0) << stored.err << harness_->server().output();
  EXPECT_NE(ended.out.find("value: -5"), std::string::npos)
      << "the client was answered only once the backup had ended:\n"
      << ended.out << ended.err;
  EXPECT_EQ(backup.exit, 0) << backup.err << harness_->server().output();
  EXPECT_NE(Cli({"getvar", "1", "<>vBackupEnded"}).out.find("value: 0"), std::string::npos);

  // The archive restores the twenty customers of before, not the one saved
  // during the archive; the live data holds all of them.
  ASSERT_EQ(Cli({"run", "CountCustomers"}).exit, 0);
  EXPECT_NE(Cli({"getvar", "1", "<>vCustomers"}).out.find("value: 21"), std::string::npos);
  const std::vector<std::string> archive = BackupFiles("Sample[0001].QBK");
  ASSERT_EQ(archive.size(), 1u);
  EXPECT_TRUE(BackupFiles("snapshot").empty());
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/.Sample backup snapshot"))
      << "the copies the archive was packed from are gone";
  ASSERT_TRUE(harness_->StopWithInterrupt());
  apptest::ServerChild restore(
      {"-d", Folder() + "/Backups/" + archive.front(), harness_->structure()});
  ASSERT_EQ(restore.Exit(), 0) << restore.output();
}

// Killed once the files are copied, before the clients go on: the next
// start deletes the copies and says so, journals the interrupted backup and
// keeps the log archive; the next backup is whole.
TEST_F(InterruptedBackupServer, ACopyAKilledBackupLeftGoesAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(Serve({{platform::kPauseAtVariable, "backup-snapshot"}}));
  ASSERT_EQ(Cli({"logfile", "Journal"}).exit, 0) << harness_->server().output();
  ASSERT_EQ(Cli({"run", "Writer"}).exit, 0);
  std::thread asking([&] { (void)Cli({"backup"}); });
  ASSERT_TRUE(StoppedAtPausePoint(harness_->server().pid())) << harness_->server().output();
  const std::string snapshot = Folder() + "/.Sample backup snapshot";
  ASSERT_TRUE(std::filesystem::is_directory(snapshot));
  EXPECT_FALSE(std::filesystem::is_empty(snapshot));
  EXPECT_TRUE(BackupFiles("Sample[0001").empty()) << "no byte of the archive is written yet";
  harness_->server().Signal(SIGKILL);
  harness_->server().Exit();
  asking.join();

  harness_->UseProgram(Q7SERVER_PATH);
  ASSERT_TRUE(harness_->StartAgain());
  ASSERT_TRUE(harness_->server().WaitFor("serving")) << harness_->server().output();
  const std::string& log = harness_->server().output();
  EXPECT_NE(log.find("backup: deleted " + platform::ColonPathFromPosix(snapshot) +
                     ":, the partial copy of a backup that was interrupted"),
            std::string::npos)
      << log;
  EXPECT_FALSE(std::filesystem::exists(snapshot));
  EXPECT_NE(log.find("kept Sample[0000].QBL, the log archive of the interrupted backup"),
            std::string::npos)
      << log;
  EXPECT_NE(platform::test::ReadWholeFile(Folder() + "/Backup Journal[001].txt")
                .find("*** Full Backup interrupted\r\n"),
            std::string::npos);
  const CliOutcome backup = Cli({"backup"});
  EXPECT_EQ(backup.exit, 0) << backup.err << harness_->server().output();
  EXPECT_FALSE(BackupFiles("Sample[0001").empty());
  EXPECT_FALSE(std::filesystem::exists(snapshot));
}

TEST_F(InterruptedBackupServer, APartialCopyAKilledRestoreLeftGoesAtTheNextRestore) {
  ASSERT_NO_FATAL_FAILURE(Serve({}));
  ASSERT_EQ(Cli({"run", "Writer"}).exit, 0);
  const CliOutcome backup = Cli({"backup"});
  ASSERT_EQ(backup.exit, 0) << backup.err << harness_->server().output();
  const std::vector<std::string> parts = BackupFiles("Sample[0001");
  ASSERT_FALSE(parts.empty());
  const std::string archive = Folder() + "/Backups/" + parts.front();
  const std::string staging = archive + "-Restore/.unpacking-1";
  ASSERT_TRUE(harness_->StopWithInterrupt());

  {
    apptest::ServerChild killed({"-d", archive, harness_->structure()},
                                {{platform::kPauseAtVariable, "unpacking"}});
    ASSERT_TRUE(StoppedAtPausePoint(killed.pid())) << killed.output();
    ASSERT_TRUE(std::filesystem::is_directory(staging));
    killed.Signal(SIGKILL);
    killed.Exit();
  }
  ASSERT_TRUE(std::filesystem::is_directory(staging)) << "the kill left the partial copy";

  apptest::ServerChild again({"-d", archive, harness_->structure()});
  again.Exit();
  EXPECT_NE(again.output().find("restore: deleted " + platform::ColonPathFromPosix(staging) +
                                ":, the partial copy of an unpacking that was interrupted"),
            std::string::npos)
      << again.output();
  EXPECT_NE(again.output().find("was restored into"), std::string::npos) << again.output();
  EXPECT_FALSE(std::filesystem::exists(staging));
  EXPECT_FALSE(std::filesystem::exists(archive + "-Restore/.unpacking-2"));
}

}  // namespace
