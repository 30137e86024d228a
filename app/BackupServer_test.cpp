// Backups made by the real q7server, asked by the real q7cli: the request,
// the language command with its information, a backup while clients store,
// the settings requests, and the database method that refuses a backup. The structure comes from
// q7sample with the methods of app/backup-methods; the settings are written into the copy before
// the server starts.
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

class BackupServer : public apptest::AdministratorServerFixture {
 protected:
  void SetUp() override {
    StartOn("backup-methods", "q7backup.", apptest::WithBackupSettings(kBackupSettings));
  }
  // Unpacks set 1 (whole or in parts) and the log archive of set 0 from
  // "Backups" into `restored`, a database a second server can open.
  void UnpackFirstSet(const std::string& restored) const {
    const std::string backups = Folder() + "/Backups/";
    std::string destination = platform::ColonPathFromPosix(restored) + ":";
    std::string first = backups + "Sample[0001].QBK";
    if (!std::filesystem::exists(first)) first = backups + "Sample[0001-0001].QBK";
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
    {
      archive::test::ServerCodecs codecs;
      VFileFolderUnStream reader;
      reader.SetNamingCallback(MakeArchivePartName);
      EXPECT_EQ(reader.SetDestinationFolder(&destination), 0);
      EXPECT_EQ(reader.SetSourceFile(platform::ColonPathFromPosix(first)), 0);
      EXPECT_EQ(reader.Run(), 0);
      // The data file names the log it was backed up with: the log archive's.
      VFileFolderUnStream log;
      EXPECT_EQ(log.SetDestinationFolder(&destination), 0);
      EXPECT_EQ(log.SetSourceFile(platform::ColonPathFromPosix(backups + "Sample[0000].QBL")), 0);
      EXPECT_EQ(log.Run(), 0);
    }
    TermFramework();
  }
  // Serves a copy of the files a killed server left in its folder, with
  // `extra` (a file's path, the name it takes there) added, as a new server.
  void ServeWhatTheKillLeft(const std::vector<std::pair<std::string, std::string>>& extra) {
    const std::string crashed = sample_ + "/crashed";
    std::filesystem::create_directories(crashed);
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
      if (entry.is_regular_file())
        std::filesystem::copy_file(entry.path(), crashed + "/" + entry.path().filename().string());
    for (const auto& [from, name] : extra) std::filesystem::copy_file(from, crashed + "/" + name);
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
  }
  // The value line of `getvar 1 name`.
  std::string Variable(const std::string& name) const {
    const CliOutcome got = Cli({"getvar", "1", name});
    const size_t at = got.out.find("value: ");
    if (got.exit != 0 || at == std::string::npos) return "?" + got.err;
    return got.out.substr(at + 7, got.out.find('\n', at) - at - 7);
  }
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
  EXPECT_NE(Variable("<>vBackupDate"), "!0000-00-00!");
  const std::string time = Variable("<>vBackupTime");
  EXPECT_EQ(time.size(), 10u);
  EXPECT_EQ(time.substr(6), ":00?") << time;
  const struct {
    const char* name;
    const char* value;
  } kInformation[] = {{"<>vNextDate", "!0000-00-00!"},
                      {"<>vNextTime", "?00:00:00?"},
                      {"<>vRestoreDate", "!0000-00-00!"},
                      {"<>vRestoreTime", "?00:00:00?"},
                      {"<>vRestoreCode", "0"},
                      {"<>vRestoreText", ""}};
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
  ASSERT_NO_FATAL_FAILURE(UnpackFirstSet(restored));
  apptest::ServerHarness second("", apptest::HarnessDatabase::kSample);
  second.ServeFixtureFolder(restored);
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(second.server().WaitFor("serving " + second.structure())) << second.server().output();
  const auto onSecond = [&](std::vector<std::string> rest) { return CliOn(second.port(), rest); };
  ASSERT_EQ(onSecond({"run", "CountCustomers"}).exit, 0) << second.server().output();
  const CliOutcome count = onSecond({"getvar", "1", "<>vCustomers"});
  EXPECT_NE(count.out.find("value: 20\n"), std::string::npos) << count.out << count.err;
  const CliOutcome credit = onSecond({"getvar", "1", "<>vCredit"});
  EXPECT_NE(credit.out.find("value: 2100\n"), std::string::npos) << credit.out << credit.err;
}

// Three clients store their own numbered records, one per q7cli call,
// while a fourth asks for a backup. Every record acknowledged before the
// backup was asked is in the set, each client's records run unbroken from
// its first, and none is stored in part.
TEST_F(BackupServer, ABackupTakenWhileClientsStoreHoldsAnUnbrokenRunOfEachClientsRecords) {
  ASSERT_EQ(Cli({"logfile", "Journal"}).exit, 0) << harness_->server().output();
  constexpr int kClients = 3;
  // Each client's run starts from a few records, so the backup meets
  // them all at work.
  constexpr int kBeforeBackup = 3;
  std::mutex lock;
  std::condition_variable changed;
  // Indexed by client number, from 1.
  int acknowledged[kClients + 1] = {};
  bool failed[kClients + 1] = {};
  bool backupAnswered = false;
  std::string failures;
  const auto store = [&](int client) {
    for (int number = 1;; ++number) {
      const CliOutcome got = Cli({"run", "Store", std::to_string(client), std::to_string(number)});
      std::lock_guard<std::mutex> held(lock);
      if (got.exit != 0 && got.err.find("-9976") != std::string::npos) {
        // Refused while the backup holds the database: nothing stored, the
        // client asks again with the same number (a record stored anyway
        // would show twice below).
        --number;
      } else if (got.exit != 0) {
        failed[client] = true;
        failures += got.out + got.err;
      } else {
        acknowledged[client] = number;
      }
      changed.notify_all();
      // The call under way when the backup answered is the last.
      if (failed[client] || backupAnswered) return;
    }
  };
  std::vector<std::thread> clients;
  for (int client = 1; client <= kClients; ++client) clients.emplace_back(store, client);

  int before[kClients + 1] = {};
  {
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [&] {
      for (int client = 1; client <= kClients; ++client)
        if (!failed[client] && acknowledged[client] < kBeforeBackup) return false;
      return true;
    });
    std::copy(std::begin(acknowledged), std::end(acknowledged), std::begin(before));
  }
  const CliOutcome backup = Cli({"backup"});
  {
    std::lock_guard<std::mutex> held(lock);
    backupAnswered = true;
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(backup.exit, 0) << backup.out << backup.err << harness_->server().output();
  for (int client = 1; client <= kClients; ++client)
    ASSERT_FALSE(failed[client]) << "client " << client << ": " << failures;

  const std::string restored = sample_ + "/restored";
  ASSERT_NO_FATAL_FAILURE(UnpackFirstSet(restored));
  apptest::ServerHarness second("", apptest::HarnessDatabase::kSample);
  second.ServeFixtureFolder(restored);
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(second.server().WaitFor("serving " + second.structure())) << second.server().output();
  const CliOutcome rows =
      CliOn(second.port(), {"query", "Customers", "ID >= 1000", "+", "sort", "Customers", "ID", "+",
                            "rows", "Customers", "ID", "Credit"});
  ASSERT_EQ(rows.exit, 0) << rows.err << second.server().output();

  // Each row read back: its number, its credit; numbers ascending.
  std::map<int, std::vector<int>> numbers;
  std::istringstream lines(rows.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t id = line.find(" ID=");
    if (line.rfind("  record=", 0) != 0 || id == std::string::npos) continue;
    const size_t credit = line.find(" Credit=");
    ASSERT_NE(credit, std::string::npos) << line;
    const int value = std::stoi(line.substr(id + 4));
    const int client = value / 1000, number = value % 1000;
    EXPECT_EQ(line.substr(credit + 8), std::to_string(number * 10 + client)) << line;
    numbers[client].push_back(number);
  }
  for (int client = 1; client <= kClients; ++client) {
    const std::vector<int>& got = numbers[client];
    ASSERT_GE(int(got.size()), before[client]) << "client " << client << "\n" << rows.out;
    for (size_t at = 0; at < got.size(); ++at)
      ASSERT_EQ(got[at], int(at) + 1) << "client " << client << "\n" << rows.out;
    EXPECT_LE(int(got.size()), acknowledged[client]) << "client " << client;
  }
}

// The data line of `q7cli raw CODE`, its hex in lower case.
std::string RawData(const CliOutcome& got) {
  const size_t at = got.out.find("data: ");
  if (at == std::string::npos) return "?" + got.out + got.err;
  std::string hex = got.out.substr(at + 6, got.out.find('\n', at) - at - 6);
  std::transform(hex.begin(), hex.end(), hex.begin(), ::tolower);
  return hex;
}

// Replaces the text value whose length (int32, least significant byte
// first) starts at byte `offset` of `hex` by "<path>": a path changes with
// the temporary folder the test runs in. Gives the path back in `path`
// (its UTF-16 units read as ASCII).
bool MaskPath(std::string* hex, size_t offset, std::string* path) {
  if (hex->size() < 2 * offset + 16) return false;
  const auto byteAt = [&](size_t at) { return std::stoi(hex->substr(2 * at, 2), nullptr, 16); };
  const size_t length = size_t(byteAt(offset)) | size_t(byteAt(offset + 1)) << 8;
  if (length == 0 || hex->substr(2 * offset + 4, 4) != "0000") return false;
  const size_t end = offset + 8 + 2 * (length + 1);
  if (hex->size() < 2 * end || byteAt(offset + 4) != 2) return false;
  path->clear();
  for (size_t unit = 0; unit < length; ++unit) path->push_back(char(byteAt(offset + 8 + 2 * unit)));
  hex->replace(2 * offset, 2 * (end - offset), "<path>");
  return true;
}

// Before any backup, the settings record (197) and the settings and state
// objects (198) hold the file the test wrote over the defaults, written
// least significant byte first. Only the destination folder is masked.
TEST_F(BackupServer, TheSettingsRequestsAnswerTheSettingsFileByteForByte) {
  // The members before the destination folder, each empty or fixed while
  // no backup was made: the two last paths (int32 length 0 each), the last
  // date (int16 year, month, day), the last time (int32 seconds), the set
  // counter, the three include flags and the list of added files (count
  // 0). The destination's text therefore starts at byte 29: int32 length,
  // int32 character set 2, the UTF-16 units and a 0 unit. It is masked as
  // a whole, its length included, since the folder is a temporary one.
  const std::string head =
      "00000000"      // LastBackupPath: empty
      "00000000"      // LastBackupLogPath: empty
      "000000000000"  // LastBackupDate: none
      "00000000"      // LastBackupTime
      "00000000"      // CurrentBackupSet
      "010100"        // structure, data file, no alternate structure
      "00000000";     // IncludesFiles: none
  // One literal per member or group of members, its comment beside it.
  const std::string record = head +
                             "<path>"      // DestinationFolder
                             "0103000000"  // keep sets: on, 3
                             "0001"        // automatic restore off, log integration on
                             "00000000"    // CompressionRate "None"
                             "00b4000000"  // no wait for transactions, time-out 180 s
                             "003c000000"  // retry at once, after 60 s
                             "00000000"    // Frequency: never
                             // No schedule in the file: every schedule field
                             // keeps its zero (the scheduler counts an Every
                             // below 1 as 1), the month's day 1.
                             "0000000000000000"  // hourly: every, from 00:00
                             "0000000000000000"  // daily: every, at 00:00
                             "00000000"          // weekly: every
                             "00000000000000000000000000000000000000000000000000000000"  // hours
                             "00000000000000"             // no weekday saved
                             "000000000000000001000000";  // monthly: every, 00:00, day 1
  const std::string expected197 = record +
                                  "0000"       // last result: done
                                  "00"         // AbortIfBackupFail
                                  "05000000";  // RetryCountBeforeAbort
  const std::string expected198 = record +
                                  "0005000000"  // abort off, 5 retries
                                  "0100"        // restart on, not only on changes
                                  "08000000"    // Redundancy "High"
                                  "10000000"    // Interlacing "Low"
                                  "01000000"    // 1 MB parts
                                  "000101"      // erase after, check, verbose journal
                                  // The state object.
                                  "0000"                  // last result
                                  "000000000000"          // last date
                                  "00000000"              // last time
                                  "00000000"              // last path
                                  "00000000"              // last log path
                                  "00"                    // no schedule
                                  "00000000000000000000"  // no next backup: date, time
                                  "00"                    // none asked
                                  "00";                   // none running
  struct {
    const char* code;
    const std::string& expected;
  } const kCases[] = {{"197", expected197}, {"198", expected198}};
  for (const auto& c : kCases) {
    const CliOutcome got = Cli({"raw", c.code});
    ASSERT_EQ(got.exit, 0) << c.code << got.err;
    std::string hex = RawData(got);
    std::string path;
    ASSERT_TRUE(MaskPath(&hex, 29, &path)) << c.code << ": " << hex;
    EXPECT_EQ(hex, c.expected) << c.code;
    // "/Backups/" in the file names the folder beside the structure.
    EXPECT_EQ(path, platform::ColonPathFromPosix(Folder() + "/Backups") + ":") << c.code;
  }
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
  ASSERT_NO_FATAL_FAILURE(ServeWhatTheKillLeft({}));
  ASSERT_EQ(Cli({"run", "CountCustomers"}).exit, 0) << harness_->server().output();
  EXPECT_EQ(Variable("<>vCustomers"), "20");
  EXPECT_EQ(Variable("<>vCredit"), "2100");
  const CliOutcome log = Cli({"logfile"});
  EXPECT_EQ(log.out, "log-file: Journal\n") << log.err << harness_->server().output();
  const CliOutcome backup = Cli({"backup"});
  EXPECT_EQ(backup.exit, 0) << backup.err << harness_->server().output();
}

// A kill -9 after a backup's new log was made and before the log it set
// aside ("Journal.old") was deleted: the restarted server serves with the
// new log, and the next backup deletes the one left behind (it ends where
// the new log begins), saying so, instead of failing on its name.
TEST_F(BackupServer, ALogANewLogsStartLeftBehindIsDeletedByTheNextBackup) {
  ASSERT_EQ(Cli({"logfile", "Journal"}).exit, 0) << harness_->server().output();
  ASSERT_EQ(Cli({"run", "Writer"}).exit, 0);
  // The log as the backup will set it aside: nothing is saved in between.
  const std::string aside = sample_ + "/Journal.aside";
  std::filesystem::copy_file(Folder() + "/Journal", aside);
  const CliOutcome first = Cli({"backup"});
  ASSERT_EQ(first.exit, 0) << first.err << harness_->server().output();
  harness_->server().Signal(SIGKILL);
  harness_->server().Exit();

  ASSERT_NO_FATAL_FAILURE(ServeWhatTheKillLeft({{aside, "Journal.old"}}));
  ASSERT_EQ(Cli({"run", "CountCustomers"}).exit, 0) << harness_->server().output();
  EXPECT_EQ(Variable("<>vCustomers"), "20");
  const CliOutcome backup = Cli({"backup"});
  EXPECT_EQ(backup.exit, 0) << backup.err << harness_->server().output();
  EXPECT_TRUE(harness_->server().WaitFor("deleted " + Folder() +
                                         "/Journal.old, the log file an earlier start of a new "
                                         "log file had given up"))
      << harness_->server().output();
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/Journal.old"));
  const CliOutcome log = Cli({"logfile"});
  EXPECT_EQ(log.out, "log-file: Journal\n") << log.err << harness_->server().output();
}

}  // namespace
