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
#include "app/BackupDialogServices.h"
#include "app/BuiltResourcesForTests.h"
#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "app/ServerStartup.h"
#include "backup/archive/ArchiveTestSupport.h"
#include "backup/archive/VFileFolderUnStream.h"
#include "backup/dialogs/BackupLogReader.h"
#include "backup/dialogs/BackupSettingsPages.h"
#include "backup/dialogs/ui/LogReaderFrame.h"
#include "backup/dialogs/ui/LogReaderListView.h"
#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupPrefsFile.h"
#include "framework/system/FormVariablesForTests.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/commands/ComponentHostForTests.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/InitApplication.h"

namespace {

using apptest::CliOutcome;

// The framework and the application's texts for work done in this process
// on the files of a stopped (or not yet started) server.
class InProcessFramework {
 public:
  InProcessFramework() {
    apptest::NameBuiltResourceFiles();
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

// What a framework window needs in this process besides the framework: the
// virtual clock, the test font for every family and the framework's hooks
// (the looks draw the boxes). Made before the InProcessFramework, gone
// after it.
class InProcessScreen {
 public:
  InProcessScreen() {
    framework::ResetForTests();
    framework_ui_controls::ResetForTests();
    platform::SetClock(&clock_);
    clock_.AdvanceTicks(600);
    platform::sim::DrawEveryFamilyWithTestFont(true);
    app::InstallFrameworkHooks();
  }
  ~InProcessScreen() {
    framework_ui_controls::ResetForTests();
    framework::ResetForTests();
    platform::sim::ResetInputState();
    platform::SetClock(nullptr);
    platform::sim::ResetWindows();
    platform::sim::ResetFonts();
  }
  InProcessScreen(const InProcessScreen&) = delete;
  InProcessScreen& operator=(const InProcessScreen&) = delete;

 private:
  platform::ManualClock clock_;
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
  // The log of a real server on which q7cli clients stored, changed and
  // deleted customers outside a transaction and inside one, ended with
  // SIGINT (exit 0: no leak under the sanitizer). Its path, "" after a
  // failure; the server clock's seconds before and after the clients ran.
  std::string WriteTheClientsLog(std::time_t* before, std::time_t* after) {
    StartOn("logviewer-methods");
    EXPECT_EQ(Cli({"logfile", "Journal"}).exit, 0) << harness_->server().output();
    // The server's clock, which std::time may read a coarser copy of.
    *before = std::time_t(platform::SystemClock().UnixSeconds());
    for (const char* method : {"AddTwo", "ChangeOne", "InTransaction", "DeleteOne"}) {
      const CliOutcome ran = Cli({"run", method});
      EXPECT_EQ(ran.exit, 0) << method << ": " << ran.err << harness_->server().output();
      if (ran.exit != 0) return {};
    }
    *after = std::time_t(platform::SystemClock().UnixSeconds());
    const auto stopped = harness_->StopWithInterrupt();
    EXPECT_TRUE(stopped) << harness_->server().output();
    if (!stopped) return {};
    for (const auto& e : std::filesystem::directory_iterator(Folder()))
      if (e.path().filename().string().rfind("Journal", 0) == 0) return e.path().string();
    ADD_FAILURE() << "no log in " << Folder();
    return {};
  }
};

// The actions of WriteTheClientsLog's clients, one per row: the kind and
// the customer's ID an action's record carries ("" for none).
struct ClientAction {
  SInt16 kind;
  const char* id;
};
const std::vector<ClientAction> kTheClientsActions = {
    {1, "1"}, {1, "2"},                     // AddTwo
    {3, "1"},                               // ChangeOne
    {4, ""},  {1, "3"}, {3, "2"}, {5, ""},  // InTransaction
    {2, ""},                                // DeleteOne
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
  std::time_t before = 0, after = 0;
  const std::string log = WriteTheClientsLog(&before, &after);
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
    const std::vector<ClientAction>& rows = kTheClientsActions;
    ASSERT_EQ(view.RowCount(), SInt32(rows.size()));
    std::vector<std::string> processes;
    for (SInt32 r = 1; r <= view.RowCount(); ++r) {
      SCOPED_TRACE(r);
      const ClientAction& want = rows[size_t(r - 1)];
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

// A window point of a sheet point of one of the list's pane views.
Point InViewerWindow(VCellScrolledView* view, SInt32 x, SInt32 y) {
  const VRect r = view->GetWindowRect();
  return Point{SInt16(r.GetTop() + y - view->GetScrollV()),
               SInt16(r.GetLeft() + x - view->GetScrollH())};
}

// A press at a window point, as the window hands it on.
bool ClickViewerWindow(VWindow& window, Point at) {
  VClic clic;
  clic.Set(at.h, at.v);
  clic.released = false;
  clic.clickCount = 1;
  return window.DispatchClick(&clic);
}

// The same log drawn on the screen: the log viewer's component frame in a
// framework window, its list a cell view over the model. A person's clicks
// change its columns through the column menu and the field chooser (the
// Responder's questions), drag a column border along the mouse and select
// a row; the window then matches its golden, drawn with the test font, and
// every cell is what the client did.
TEST_F(BackupPagesServer, TheLogViewersCellViewShowsTheClientsActionsAndItsSizerSetsTheWidth) {
  std::time_t before = 0, after = 0;
  const std::string log = WriteTheClientsLog(&before, &after);
  ASSERT_FALSE(log.empty());

  InProcessScreen screen;
  InProcessFramework framework;
  LogViewerHooks().tableName = CustomersTableName;
  LogViewerHooks().userNames = CustomerTableUsers;
  LogViewerHooks().popUpColumnMenu = app::PopUpLogColumnMenu;
  {
    constexpr SInt16 kWindowH = 30, kWindowV = 50, kWidth = 700, kHeight = 200;
    VWindow window(nullptr, VWindow::kDocument, false, false, false);
    window.MoveTo(kWindowH, kWindowV, false);
    window.ResizeTo(kWidth, kHeight, false);
    window.SetVisible(true);
    controls::test::ComponentHost host(window.GetWindowRef(), Rect{0, 0, kHeight, kWidth},
                                       kLogViewerArea);
    auto frame = host.Make<LogReaderFrame>(controls::test::ComponentHost::InitEvent(1, 0, 0),
                                           static_cast<VDialQ7*>(nullptr));
    LogReaderListView& list = frame->MainView();
    ASSERT_EQ(frame->GetMainView(), &list);
    ASSERT_EQ(list.Open(FSRef{log}), 0);
    ASSERT_EQ(list.GetRowCount(), SInt32(kTheClientsActions.size()));
    ASSERT_EQ(list.GetColumnCount(), 5);
    VSplittedPane* pane = list.FindPane(1, 1);
    ASSERT_NE(pane, nullptr);
    VCellScrolledView* body = VCellView::GetBodyView(pane);
    auto* header = dynamic_cast<VCellScrolledView*>(pane->GetTopFrame());
    ASSERT_NE(body, nullptr);
    ASSERT_NE(header, nullptr);
    auto title = [&](SInt32 column) {
      return InViewerWindow(header, list.GetColumnPosition(column, true) + 40, 10);
    };

    // The daemon chooses nothing in the column menu: nothing changes.
    EXPECT_TRUE(ClickViewerWindow(window, title(4)));
    EXPECT_EQ(list.Model().Column(4).Kind(), kLogColumnDate);
    // Date becomes the record number and time the payload's length, whose
    // texts are the same on every run; then a field column is added and
    // the field chooser gives it [Customers]ID.
    platform::sim::MenuChoices() = {SInt32(kLogColumnKindMenu) << 16 | kLogColumnRecord,
                                    SInt32(kLogColumnKindMenu) << 16 | kLogColumnLength,
                                    SInt32(kLogColumnMenu) << 16 | 1};
    EXPECT_TRUE(ClickViewerWindow(window, title(4)));
    EXPECT_TRUE(ClickViewerWindow(window, title(5)));
    EXPECT_TRUE(ClickViewerWindow(window, title(1)));
    ASSERT_EQ(list.Model().ColumnCount(), 6);
    EXPECT_EQ(list.GetColumnCount(), 6);
    {
      platform::test::ScriptedResponder script;
      script.Expect(platform::QuestionKind::kPicker, "FieldChooser",
                    platform::Answer{noErr, (1 << 16) | 1, {}});
      EXPECT_TRUE(ClickViewerWindow(window, title(6)));
    }
    // The daemon picks no field either: the column keeps the one it has.
    EXPECT_TRUE(ClickViewerWindow(window, title(6)));
    const auto& field = static_cast<const LogReaderFieldColumn&>(list.Model().Column(6));
    EXPECT_EQ(field.Table(), 1);
    EXPECT_EQ(field.Field(), 1);
    std::vector<SInt16> kinds;
    for (SInt32 c = 1; c <= list.Model().ColumnCount(); ++c)
      kinds.push_back(list.Model().Column(c).Kind());
    EXPECT_EQ(kinds, (std::vector<SInt16>{1, 2, 3, 7, 8, 9}));

    // The border of the action and table columns dragged right by 30
    // along the mouse: the sheet's width and the model's follow.
    const Point border = InViewerWindow(header, list.GetColumnEnd(1, true) - 1, 10);
    std::vector<platform::sim::MouseStep> path;
    for (SInt16 dx : {0, 10, 20, 30, 30})
      path.push_back(
          {Point{SInt16(kWindowV + border.v), SInt16(kWindowH + border.h + dx)}, true, 1});
    path.push_back(
        {Point{SInt16(kWindowV + border.v), SInt16(kWindowH + border.h + 30)}, false, 1});
    VClic press;  // made before the path: a live click polls the button
    press.Set(border.h, border.v);
    press.released = false;
    press.clickCount = 1;
    platform::sim::QueueMousePath(std::move(path));
    EXPECT_TRUE(window.DispatchClick(&press));
    EXPECT_EQ(list.GetColumnWidth(1, false), kLogColumnDefaultWidth + 30);
    EXPECT_EQ(list.Model().ColumnWidth(1), kLogColumnDefaultWidth + 30);
    EXPECT_EQ(list.Model().ColumnWidth(2), kLogColumnDefaultWidth);

    // A click in the third row selects it: the rollback would keep it last.
    EXPECT_TRUE(ClickViewerWindow(window, InViewerWindow(body, 150, 2 * 20 + 5)));
    EXPECT_EQ(list.Model().SelectedRow(), 3);
    EXPECT_EQ(list.Model().RollbackPosition(), list.Model().FirstAction() + 3);

    // Cell for cell, what the clients did.
    for (SInt32 r = 1; r <= list.GetRowCount(); ++r) {
      SCOPED_TRACE(r);
      const ClientAction& want = kTheClientsActions[size_t(r - 1)];
      EXPECT_EQ(list.Model().CellText(r, 1),
                shell::ApplicationStringText(kLogActionKindList, want.kind));
      EXPECT_EQ(list.Model().CellText(r, 2), "Customers");
      EXPECT_EQ(list.Model().CellText(r, 3), "first user");
      EXPECT_EQ(list.Model().CellText(r, 6), want.id);
    }

    host.Send(frame.get(), kAreaKindUpdate);
    list.Invalidate(kInvalNow);
    platform::draw::test::ExpectPortMatchesGoldenTiles(
        GetWindowPort(window.GetWindowRef()), "log-viewer-cell-view", "app/testdata/golden");

    // Removing a column through the menu narrows the sheet with the model:
    // the widths move with the columns.
    platform::sim::MenuChoices() = {SInt32(kLogColumnMenu) << 16 | 2};
    EXPECT_TRUE(ClickViewerWindow(window, title(2)));
    ASSERT_EQ(list.Model().ColumnCount(), 5);
    EXPECT_EQ(list.GetColumnCount(), 5);
    EXPECT_EQ(list.Model().Column(2).Kind(), kLogColumnUser);
    for (SInt32 c = 1; c <= 5; ++c)
      EXPECT_EQ(list.GetColumnWidth(c, false), list.Model().ColumnWidth(c)) << c;
    EXPECT_EQ(list.GetColumnWidth(1, false), kLogColumnDefaultWidth + 30);
    frame.reset();
  }
  LogViewerHooks() = LogReaderHooks{};
}

}  // namespace
