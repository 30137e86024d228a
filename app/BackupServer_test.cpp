// Backups made by the real q7server, asked by the real q7cli: the request,
// the language command with its information, the settings requests, and the
// database method that refuses a backup. The structure comes from q7sample
// with the methods of app/backup-methods; the settings are written into the
// copy before the server starts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "backup/archive/ArchiveTestSupport.h"
#include "backup/archive/VFileFolderUnStream.h"
#include "backup/engine/BackupArchiveNames.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;
using apptest::RunQ7cli;

// Stored blocks with their digests, the smallest parity groups, some
// interlacing and 1 MB parts, into "Backups" beside the structure.
constexpr const char* kBackupSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<PreferencesQ7 xmlns=\"urn:q7server:backup-settings:1\"><Backup><Settings>"
    "<General><DestinationFolder>/Backups/</DestinationFolder></General>"
    "<Advanced><CompressionRate>None</CompressionRate><Redundancy>High</Redundancy>"
    "<Interlacing>Low</Interlacing><FileSegmentation><DefaultSize>1</DefaultSize>"
    "</FileSegmentation></Advanced></Settings></Backup></PreferencesQ7>\n";

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class BackupServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(apptest::GenerateFromTestMethods("backup-methods", "q7backup.", &sample_));
    harness_ = std::make_unique<apptest::ServerHarness>("", apptest::HarnessDatabase::kSample);
    harness_->ServeFixtureFolder(sample_);
    harness_->PrepareCopy([](const std::string& folder) {
      namespace fs = std::filesystem;
      std::error_code ec;
      fs::create_directories(folder + "/Preferences/Backup", ec);
      fs::create_directories(folder + "/Backups", ec);
      std::ofstream out(folder + "/Preferences/Backup/Backup.xml", std::ios::trunc);
      out << kBackupSettings;
      return !ec && bool(out.flush());
    });
    ASSERT_TRUE(harness_->Start());
    ASSERT_TRUE(harness_->server().WaitFor("serving " + harness_->structure()))
        << harness_->server().output();
    password_ = sample_ + "/password";
    std::ofstream(password_) << apptest::SampleUserPassword("Administrator") << "\n";
    chmod(password_.c_str(), 0600);
  }
  void TearDown() override {
    harness_.reset();
    if (!sample_.empty()) platform::test::RemoveTempFolder(sample_);
  }

  CliOutcome Cli(std::vector<std::string> rest) const {
    std::vector<std::string> args = {"--port",          std::to_string(harness_->port()),
                                     "--user",          "Administrator",
                                     "--password-file", password_};
    args.insert(args.end(), rest.begin(), rest.end());
    return RunQ7cli(args);
  }
  // The value line of `getvar 1 name`.
  std::string Variable(const std::string& name) const {
    const CliOutcome got = Cli({"getvar", "1", name});
    const size_t at = got.out.find("value: ");
    if (got.exit != 0 || at == std::string::npos) return "?" + got.err;
    return got.out.substr(at + 7, got.out.find('\n', at) - at - 7);
  }
  std::string Folder() const { return harness_->folder(); }

  std::string sample_;
  std::string password_;
  std::unique_ptr<apptest::ServerHarness> harness_;
};

TEST_F(BackupServer, ABackupAskedByTheClientWritesTheSetItsLogArchiveAndTheirRecord) {
  ASSERT_EQ(Cli({"logfile", "Journal"}).exit, 0) << harness_->server().output();
  const CliOutcome wrote = Cli({"run", "Writer"});
  ASSERT_EQ(wrote.exit, 0) << wrote.err;

  const CliOutcome backup = Cli({"backup"});
  EXPECT_EQ(backup.exit, 0) << backup.out << backup.err << harness_->server().output();
  EXPECT_EQ(backup.out, "backup: done\n");

  // The set's archive in parts, and the log archive of the log it closed.
  const std::string backups = Folder() + "/Backups/";
  EXPECT_TRUE(std::filesystem::exists(backups + "Sample[0001].QBK") ||
              std::filesystem::exists(backups + "Sample[0001-0001].QBK"))
      << harness_->server().output();
  EXPECT_TRUE(std::filesystem::exists(backups + "Sample[0000].QBL"));
  const std::string settings = ReadWhole(Folder() + "/Preferences/Backup/Backup.xml");
  EXPECT_NE(settings.find("Sample[0001"), std::string::npos) << settings;
  EXPECT_NE(settings.find("<CompressionRate>None</CompressionRate>"), std::string::npos);
  const std::string journal = ReadWhole(Folder() + "/Backup Journal[001].txt");
  EXPECT_NE(journal.find("*** Full Backup\r\nCreating archive : "), std::string::npos) << journal;
  EXPECT_NE(journal.find("Sample[0001"), std::string::npos) << journal;

  // The language command: OK, and the last result with its text.
  const CliOutcome run = Cli({"run", "DoBackup"});
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(Variable("<>vBackupOK"), "1") << harness_->server().output();
  EXPECT_EQ(Variable("<>vBackupCode"), "0");
  EXPECT_EQ(Variable("<>vBackupText"), "The backup is done.");
  // The last backup's moment (its seconds 0); with no schedule the next
  // one is empty, and no restore ran since the start.
  EXPECT_NE(Variable("<>vBackupDate"), "0000-00-00");
  const std::string time = Variable("<>vBackupTime");
  EXPECT_EQ(time.size(), 8u);
  EXPECT_EQ(time.substr(5), ":00") << time;
  const struct {
    const char* name;
    const char* value;
  } kInformation[] = {{"<>vNextDate", "0000-00-00"},    {"<>vNextTime", "00:00:00"},
                      {"<>vRestoreDate", "0000-00-00"}, {"<>vRestoreTime", "00:00:00"},
                      {"<>vRestoreCode", "0"},          {"<>vRestoreText", ""}};
  for (const auto& c : kInformation) EXPECT_EQ(Variable(c.name), c.value) << c.name;
  EXPECT_EQ(Variable("<>vBackupEnded"), "0");

  // The settings record and the settings and state objects.
  const CliOutcome record = Cli({"raw", "197"});
  EXPECT_EQ(record.exit, 0) << record.err;
  const CliOutcome objects = Cli({"raw", "198"});
  EXPECT_EQ(objects.exit, 0) << objects.err;
  EXPECT_NE(record.out, objects.out);

  // The set unpacked into a fresh folder is a database a second server
  // opens, holding every record stored before the backup, each whole.
  const std::string restored = sample_ + "/restored";
  std::string destination = platform::ColonPathFromPosix(restored) + ":";
  std::string first = backups + "Sample[0001].QBK";
  if (!std::filesystem::exists(first)) first = backups + "Sample[0001-0001].QBK";
  {
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
    archive::test::ServerCodecs codecs;
    VFileFolderUnStream reader;
    reader.SetNamingCallback(MakeArchivePartName);
    ASSERT_EQ(reader.SetDestinationFolder(&destination), 0);
    ASSERT_EQ(reader.SetSourceFile(platform::ColonPathFromPosix(first)), 0);
    EXPECT_EQ(reader.Run(), 0);
    // The data file names the log it was backed up with: the log archive's.
    VFileFolderUnStream log;
    ASSERT_EQ(log.SetDestinationFolder(&destination), 0);
    ASSERT_EQ(log.SetSourceFile(platform::ColonPathFromPosix(backups + "Sample[0000].QBL")), 0);
    EXPECT_EQ(log.Run(), 0);
  }
  TermFramework();
  apptest::ServerHarness second("", apptest::HarnessDatabase::kSample);
  second.ServeFixtureFolder(restored);
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(second.server().WaitFor("serving " + second.structure())) << second.server().output();
  const auto onSecond = [&](std::vector<std::string> rest) {
    std::vector<std::string> args = {"--port",          std::to_string(second.port()),
                                     "--user",          "Administrator",
                                     "--password-file", password_};
    args.insert(args.end(), rest.begin(), rest.end());
    return RunQ7cli(args);
  };
  ASSERT_EQ(onSecond({"run", "CountCustomers"}).exit, 0) << second.server().output();
  const CliOutcome count = onSecond({"getvar", "1", "<>vCustomers"});
  EXPECT_NE(count.out.find("value: 20\n"), std::string::npos) << count.out << count.err;
  const CliOutcome credit = onSecond({"getvar", "1", "<>vCredit"});
  EXPECT_NE(credit.out.find("value: 2100\n"), std::string::npos) << credit.out << credit.err;
}

TEST_F(BackupServer, TheStartMethodRefusesTheBackupAndTheEndMethodHearsIt) {
  ASSERT_EQ(Cli({"setvar", "1", "<>vRefuseBackup", "1"}).exit, 0);
  const CliOutcome backup = Cli({"backup"});
  EXPECT_NE(backup.exit, 0);
  EXPECT_NE(backup.err.find("-1406"), std::string::npos) << backup.err;
  EXPECT_EQ(Variable("<>vBackupEnded"), "1") << harness_->server().output();
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/Backups/Sample[0001].QBK"));
}

// A server killed while its archive grows: the restarted server serves
// every record stored before, its log opens, and the next backup is whole.
TEST_F(BackupServer, AServerKilledDuringABackupComesBackWithEveryRecordAndBacksUpAgain) {
  ASSERT_EQ(Cli({"logfile", "Journal"}).exit, 0) << harness_->server().output();
  ASSERT_EQ(Cli({"run", "Writer"}).exit, 0);

  const std::string part = Folder() + "/Backups/Sample[0001-0001].QBK";
  std::thread asking([&] { (void)Cli({"backup"}); });
  // Waits on the archive's size: the kill lands while it is written.
  std::error_code ec;
  for (;;) {
    const auto size = std::filesystem::file_size(part, ec);
    if (!ec && size > 0) break;
    std::this_thread::yield();
  }
  harness_->server().Signal(SIGKILL);
  harness_->server().Exit();
  asking.join();

  // The same files, served again.
  const std::string crashed = sample_ + "/crashed";
  std::filesystem::create_directories(crashed);
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    if (entry.is_regular_file())
      std::filesystem::copy_file(entry.path(), crashed + "/" + entry.path().filename().string());
  harness_ = std::make_unique<apptest::ServerHarness>("", apptest::HarnessDatabase::kSample);
  harness_->ServeFixtureFolder(crashed);
  harness_->PrepareCopy([](const std::string& folder) {
    std::error_code made;
    std::filesystem::create_directories(folder + "/Backups", made);
    return !made;
  });
  ASSERT_TRUE(harness_->Start());
  ASSERT_TRUE(harness_->server().WaitFor("serving " + harness_->structure()))
      << harness_->server().output();
  ASSERT_EQ(Cli({"run", "CountCustomers"}).exit, 0) << harness_->server().output();
  EXPECT_EQ(Variable("<>vCustomers"), "20");
  EXPECT_EQ(Variable("<>vCredit"), "2100");
  const CliOutcome log = Cli({"logfile"});
  EXPECT_EQ(log.out, "log-file: Journal\n") << log.err << harness_->server().output();
  const CliOutcome backup = Cli({"backup"});
  EXPECT_EQ(backup.exit, 0) << backup.err << harness_->server().output();
}

}  // namespace
