// The backup settings pages and the log viewer against the real q7server:
// settings chosen on the pages (over the form's variables in memory) are
// those the server answers and backs up with; the viewer's rows are the
// actions q7cli clients made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AdministratorServerForTests.h"
#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "backup/archive/ArchiveTestSupport.h"
#include "backup/archive/VFileFolderUnStream.h"
#include "backup/dialogs/BackupLogReader.h"
#include "backup/dialogs/BackupSettingsPages.h"
#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupPrefsFile.h"
#include "framework/system/FormVariablesForTests.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/InitApplication.h"

namespace {

using apptest::CliOutcome;

// q7server_tests runs without the resource files named in its environment:
// they are found beside the server it was built with.
void NameBuiltResourceFilesForPagesServer() {
  const std::string server = Q7SERVER_PATH;
  const std::string resources = server.substr(0, server.rfind("/app/")) + "/resources/";
  setenv("Q7_RESOURCE_FILE", (resources + "Q7Server.rsrc").c_str(), 0);
  setenv("Q7_FRAMEWORK_RESOURCE_FILE", (resources + "Q7Framework.rsrc").c_str(), 0);
}

// The framework and the application's texts for work done in this process
// on the files of a stopped (or not yet started) server.
class InProcessFramework {
 public:
  InProcessFramework() {
    NameBuiltResourceFilesForPagesServer();
    EXPECT_EQ(InitFramework(nullptr, 0), noErr);
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    EXPECT_NE(resources, nullptr);
    if (resources) resFile_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    shell::AppGlobals().applicationResFile = resFile_;
  }
  ~InProcessFramework() {
    shell::AppGlobals().applicationResFile = 0;
    if (resFile_ > 0) CloseResFile(resFile_);
    TermFramework();
  }
  InProcessFramework(const InProcessFramework&) = delete;
  InProcessFramework& operator=(const InProcessFramework&) = delete;

 private:
  SInt16 resFile_ = 0;
};

// The data line of `q7cli raw CODE`, its hex in lower case.
std::string PagesRawHex(const CliOutcome& got) {
  const size_t at = got.out.find("data: ");
  if (at == std::string::npos) return "?" + got.out + got.err;
  std::string hex = got.out.substr(at + 6, got.out.find('\n', at) - at - 6);
  std::transform(hex.begin(), hex.end(), hex.begin(), ::tolower);
  return hex;
}

class BackupPagesServer : public apptest::AdministratorServerFixture {
 protected:
  void StartOn(const std::string& methods,
               std::function<bool(const std::string& folder)> prepare = nullptr) {
    AdministratorServerFixture::StartOn(methods, "q7pages.", std::move(prepare));
  }
};

// Backup.xml written by the pages' accept, from choices made on them over
// the defaults of a new database: medium redundancy, low interlacing, no
// compression, 10 MB parts into "Backups", five sets kept, a retry after 2
// minutes and 7 tries before giving up.
bool WriteSettingsThroughThePages(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder + "/Backups", ec);
  InProcessFramework framework;
  const std::string colon = platform::ColonPathFromPosix(folder) + ":";
  BackupModuleState& module = BackupModule();
  module.settings = std::make_unique<BackupSettings>();
  BackupPrefsPlace place;
  place.databaseFolder = colon;
  place.dataFilePath = colon + "Sample.Q7D";
  module.prefsFile = std::make_unique<BackupPrefsFile>(module.settings.get(), nullptr, place);
  module.prefsFile->SetBackupDefaults(false);
  SInt32 written = -1;
  {
    formtest::FormVariables form;
    int dialog = 0;
    SetUpBackupPages(&dialog);
    form["pop_Redundancy"].value = 3;       // medium: 16
    form["pop_Interlacing"].value = 2;      // low: 16
    form["pop_CompressionRate"].value = 1;  // none
    SelectFormDialogPopUpByText(&dialog, "pop_Segment", "10 MB");
    form["txt_DestFolder"].text = colon + "Backups";
    form["txt_SetNumber"].value = 5;
    form["chk_AbortAfter"].value = 1;
    bool accept = true;
    BackupPagesObjectEvent(&dialog, "chk_AbortAfter", &accept);
    form["txt_NumberAttempts"].value = 7;
    form["ard2_RetryToScheduled"].value = 0;
    form["ard2_RetryAfter"].value = 1;
    form["txt_BkRetry"].value = 2;
    form["pop_BkRetryUM"].value = 2;
    BackupPagesObjectEvent(&dialog, "Apply", &accept);
    if (accept) written = AcceptBackupPages(&dialog);
  }
  module.prefsFile.reset();
  module.settings.reset();
  return !ec && written == 0;
}

TEST_F(BackupPagesServer, TheSettingsChosenOnThePagesAreTheServersAndItsArchives) {
  StartOn("backup-methods", WriteSettingsThroughThePages);
  // 197 after the destination folder's text: every setting the pages wrote.
  const CliOutcome got = Cli({"raw", "197"});
  ASSERT_EQ(got.exit, 0) << got.err;
  const std::string hex = PagesRawHex(got);
  const std::string settings =
      "0105000000"        // keep sets: on, 5
      "0001"              // automatic restore off, log integration on
      "00000000"          // CompressionRate "None"
      "00b4000000"        // no wait for transactions, time-out 180 s
      "0078000000"        // retry after a delay, of 120 s
      "00000000"          // Frequency: never
      "0c00000000000000"  // hourly: every 12, from 00:00
      "0100000000000000"  // daily: every 1, at 00:00
      "01000000"          // weekly: every 1
      "00000000000000000000000000000000000000000000000000000000"  // hours
      "00000000000001"                                            // Sunday saved
      "010000000000000001000000"                                  // monthly: every 1, 00:00, day 1
      "0000"                                                      // last result: done
      "01"                                                        // AbortIfBackupFail
      "07000000";                                                 // RetryCountBeforeAbort
  ASSERT_GE(hex.size(), settings.size());
  EXPECT_EQ(hex.substr(hex.size() - settings.size()), settings) << hex;
  // The destination the pages chose, written relative to the structure.
  const std::string expectedFolder = platform::ColonPathFromPosix(Folder() + "/Backups") + ":";
  std::string wideFolder;
  for (char c : expectedFolder) {
    static const char digits[] = "0123456789abcdef";
    wideFolder += digits[(unsigned char)c >> 4];
    wideFolder += digits[c & 15];
    wideFolder += "00";
  }
  EXPECT_NE(hex.find(wideFolder), std::string::npos) << hex;

  // The archive a backup writes carries the filters chosen on the pages.
  const CliOutcome backup = Cli({"backup"});
  ASSERT_EQ(backup.exit, 0) << backup.out << backup.err << harness_->server().output();
  const std::string backups = Folder() + "/Backups/";
  // Smaller than one 10 MB part: the set is one file, named without a part.
  const std::string first = backups + "Sample[0001].QBK";
  ASSERT_TRUE(std::filesystem::exists(first)) << harness_->server().output();
  InProcessFramework framework;
  archive::test::ServerCodecs codecs;
  VFileFolderUnStream reader;
  ASSERT_EQ(reader.SetSourceFile(platform::ColonPathFromPosix(first)), 0);
  ASSERT_EQ(reader.Open(), 0);
  EXPECT_EQ(reader.GetRedundancy(), 16);
  EXPECT_EQ(reader.GetInterlacing(), 16);
}

std::vector<std::string> CustomerTableUsers() { return {"first user"}; }
SInt32 gPagesMenuChoice = 0;
std::string CustomersTableName(SInt16 table) { return table == 1 ? "Customers" : "?"; }

// The log a real server wrote while q7cli clients stored, changed and
// deleted customers inside a transaction and outside one: one row per
// action, each cell what the client did.
TEST_F(BackupPagesServer, TheLogViewerShowsTheActionsTheClientsMade) {
  StartOn("logviewer-methods");
  ASSERT_EQ(Cli({"logfile", "Journal"}).exit, 0) << harness_->server().output();
  // The server's clock, which std::time may read a coarser copy of.
  const std::time_t before = std::time_t(platform::SystemClock().UnixSeconds());
  for (const char* method : {"AddTwo", "ChangeOne", "InTransaction", "DeleteOne"}) {
    const CliOutcome ran = Cli({"run", method});
    ASSERT_EQ(ran.exit, 0) << method << ": " << ran.err << harness_->server().output();
  }
  const std::time_t after = std::time_t(platform::SystemClock().UnixSeconds());
  ASSERT_TRUE(harness_->StopWithInterrupt()) << harness_->server().output();

  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(Folder()))
    if (e.path().filename().string().rfind("Journal", 0) == 0) log = e.path().string();
  ASSERT_FALSE(log.empty());

  InProcessFramework framework;
  LogViewerHooks().tableName = CustomersTableName;
  LogViewerHooks().userNames = CustomerTableUsers;
  LogViewerHooks().popUpColumnMenu = [](const std::vector<std::string>&,
                                        const std::vector<std::string>&) {
    return gPagesMenuChoice;
  };
  {
    LogReaderListModel view;
    ASSERT_EQ(view.Open(FSRef{log}), 0);
    gPagesMenuChoice = SInt32(kLogColumnMenu) << 16 | 1;  // a field column
    view.ClickCell(1, 1);
    ASSERT_EQ(view.ColumnCount(), 6);
    gPagesMenuChoice = SInt32(kLogColumnKindMenu) << 16 | kLogColumnProcess;  // date -> process
    view.ClickCell(1, 4);
    ASSERT_EQ(view.Column(4).Kind(), kLogColumnProcess);
    {
      // The field [Customers]ID.
      platform::test::ScriptedResponder script;
      script.Expect(platform::QuestionKind::kPicker, "FieldChooser",
                    platform::Answer{noErr, (1 << 16) | 1, {}});
      view.ClickCell(1, 6);
    }
    struct Row {
      SInt16 kind;
      const char* id;
    };
    const std::vector<Row> rows = {
        {1, "1"}, {1, "2"},                     // AddTwo
        {3, "1"},                               // ChangeOne
        {4, ""},  {1, "3"}, {3, "2"}, {5, ""},  // InTransaction
        {2, ""},                                // DeleteOne
    };
    ASSERT_EQ(view.RowCount(), SInt32(rows.size()));
    std::vector<std::string> processes;
    for (SInt32 r = 1; r <= view.RowCount(); ++r) {
      SCOPED_TRACE(r);
      const Row& want = rows[size_t(r - 1)];
      EXPECT_EQ(view.CellText(r, 1), shell::ApplicationStringText(kLogActionKindList, want.kind));
      EXPECT_EQ(view.CellText(r, 2), "Customers");
      EXPECT_EQ(view.CellText(r, 3), "first user");
      // The time of day of the stamp lies within the run (the log keeps the
      // server's local time; the tests run in UTC).
      const std::string time = view.CellText(r, 5);
      ASSERT_EQ(time.size(), 8u) << time;
      const long seconds = std::stol(time.substr(0, 2)) * 3600 + std::stol(time.substr(3, 2)) * 60 +
                           std::stol(time.substr(6, 2));
      if (before / 86400 == after / 86400) {
        EXPECT_GE(seconds, long(before % 86400));
        EXPECT_LE(seconds, long(after % 86400));
      }
      EXPECT_EQ(view.CellText(r, 6), want.id);
      processes.push_back(view.CellText(r, 4));
    }
    // One client's run is one process: both saves, and the transaction's
    // marks with what it holds.
    EXPECT_EQ(processes[0], processes[1]);
    for (size_t i = 4; i <= 6; ++i) EXPECT_EQ(processes[i], processes[3]) << i;
    EXPECT_NE(processes[0], "0");
  }
  LogViewerHooks() = LogReaderHooks{};
}

}  // namespace
