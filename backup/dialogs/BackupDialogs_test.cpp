#include "backup/dialogs/BackupDialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backup/archive/VFileFolderStream.h"
#include "backup/dialogs/BackupProgressDisplay.h"
#include "backup/engine/BackupJournal.h"
#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupRestore.h"
#include "backup/engine/BackupScheduler.h"
#include "backup/engine/BackupTestSupport.h"
#include "backup/engine/RestoreTestSupport.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwapTestSupport.h"
#include "engine/data/txn/LogOpening.h"
#include "engine/structure/PreferenceSettingsTestSupport.h"
#include "engine/structure/PreferenceStreams.h"
#include "framework/system/FileTestFolder.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VFile.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ApplicationGlobals.h"
#include "shell/InitApplication.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEnding.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace {

namespace fs = std::filesystem;
using platform::QuestionKind;

// The engine's backup as the dialogs see it: the progress callbacks in
// order, 64-bit counts (halved before they are shown), one yield per step;
// a stop asked through a callback ends it with 1406.
constexpr int kFakeBackupSteps = 40;
constexpr SInt64 kFakeBackupTotal = SInt64(kFakeBackupSteps) << 32;
std::vector<SInt32> gDialogThermometer;

SInt16 FakeDialogBackup() {
  IgnoreError(OSErr(ShowBackupProgress(0, 0, kFakeBackupTotal)), "a start never stops");
  for (int step = 1; step <= kFakeBackupSteps; ++step) {
    if (ShowBackupProgress(1, kFakeBackupTotal / kFakeBackupSteps * step, kFakeBackupTotal)) {
      IgnoreError(OSErr(ShowBackupProgress(2, 0, kFakeBackupTotal)), "the end never stops");
      BackupModule().lastResult = kBackupAbandoned;
      return kBackupAbandoned;
    }
    if (const BackupProgressDialog* d = BackupModule().progressDialog)
      gDialogThermometer.push_back(d->thermometer);
  }
  IgnoreError(OSErr(ShowBackupProgress(2, kFakeBackupTotal, kFakeBackupTotal)), "the end");
  BackupModule().lastResult = kBackupDone;
  return kBackupDone;
}

// The dialog's wait, on the virtual clock; at the chosen idle a person
// presses "b_Save" of the open progress dialog.
int gSleepsBeforePress = -1;
void SleepAndMaybePress(SInt32 ticks) {
  if (gSleepsBeforePress >= 0 && gSleepsBeforePress-- == 0)
    if (BackupProgressDialog* d = BackupModule().progressDialog) d->Press("b_Save");
  shell::DelayProcess(shell::GetCurrentProcessNumber(), ticks);
  shell::YieldProcess();
}

// Runs body in a process of its own; the processes are walked while the
// virtual clock moves on until it ended. False when it did not end.
bool RunDialogInProcess(platform::ManualClock& clock, std::function<void()> body) {
  static std::function<void()>* pending;
  static bool finished;
  pending = &body;
  finished = false;
  static constexpr unsigned char kName[] =
      "\x0a"
      "DialogTest";
  const SInt16 process = shell::StartProcess(
      [] {
        shell::ClearWaitForStart();
        (*pending)();
        finished = true;
        if (shell::taskuser* self = shell::CurrentProcessRecord()) shell::EndProcess(self->slot);
        shell::ExitCurrentProcess();
      },
      -1, 256 * 1024, kName, 0, shell::kDefaultProcessKind);
  for (int i = 0; process != 0 && i < 20000 && !finished; ++i) {
    shell::RunMainLoopPass(0);
    clock.AdvanceTicks(5);
  }
  return finished;
}

class BackupDialogsTest : public shell::test::SchedulerFixture, public ScratchFolder {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    ResetBackupModuleForTests();
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
    ASSERT_TRUE(MakeScratchFolder("q7bkdialogs."));
    ASSERT_NO_FATAL_FAILURE(OpenResourcesAndBackupModule());
    BackupHooks().runBackup = FakeDialogBackup;
    BackupSlots().showProgress = ShowBackupProgressInDialogs;
    RestoreHooks().progress = RestoreDialogProgress;
    BackupRestore() = BackupRestoreState{};
    ResetServerBackupProgress();
    shell::AppGlobals().databaseOpen = 1;
    gDialogThermometer.clear();
    gSleepsBeforePress = -1;
    savedSleep_ = BackupDialogModel::sleep;
    BackupDialogModel::sleep = SleepAndMaybePress;
    platform::sim::TakeAskedQuestions();
  }
  void TearDown() override {
    BackupDialogModel::sleep = savedSleep_;
    ResetBackupModuleForTests();
    RestoreHooks() = BackupRestoreHooks{};
    BackupRestore() = BackupRestoreState{};
    ResetServerBackupProgress();
    shell::AppGlobals().databaseOpen = 0;
    platform::CloseAllResFiles();
    RemoveScratchFolder();
    TermFramework();
    SchedulerFixture::TearDown();
  }

  bool RunInProcess(std::function<void()> body) {
    return RunDialogInProcess(clock_, std::move(body));
  }

  // Writes Archive.QBK holding one file "Seg1" ("archived").
  std::string WriteArchive() {
    fs::create_directories(Posix("Set"));
    WriteFile("Set/Seg1", "archived");
    VFileFolderStream pack;
    const std::string archive = Colon("Archive.QBK");
    EXPECT_EQ(pack.SetArchiveFile(archive), 0);
    EXPECT_EQ(pack.AddNamedFile(new VFile(Colon("Set:Seg1")), nullptr, "Data-   1"), 0);
    EXPECT_EQ(pack.Write(), 0);
    return archive;
  }

  void (*savedSleep_)(SInt32) = nullptr;
};

// ---- The progress dialog ----

// "b_Save" starts the backup and waits for it; pressed while a backup runs
// (a scheduled one, or its own pressed again) it stops it with 1406. The
// dialog closes when the backup has ended, its buttons back as they were.
TEST_F(BackupDialogsTest, TheProgressDialogStartsOrStopsTheBackupAndClosesAtItsEnd) {
  struct Case {
    const char* what;
    bool scheduledRunning;  // a backup runs when the dialog opens
    int pressAgainAtIdle;   // -1: never
    SInt16 result;
  };
  const Case cases[] = {
      {"b_Save starts a backup that runs to its end", false, -1, kBackupDone},
      {"b_Save while a scheduled backup runs stops it", true, -1, kBackupAbandoned},
      {"b_Save pressed again stops its own backup", false, 2, kBackupAbandoned},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackupModule().lastResult = 0;
    gDialogThermometer.clear();
    BackupModule().settings->CurrentBackupSet = 3;
    BackupModule().settings->LastBackupDate = DateRecord{17, 12, 2026};
    BackupModule().settings->LastBackupTime = 21 * 3600 + 4 * 60 + 5;
    BackupModule().settings->DestinationFolder = "Disk:Backups:";
    if (c.scheduledRunning) {
      ASSERT_NE(StartBackupProcess(), 0);
      Walk(8);
      ASSERT_FALSE(BackupProcessEnded(BackupModule().backupProcess));
    }
    gSleepsBeforePress = c.pressAgainAtIdle;
    std::string date, time, folder, saveTitle;
    bool cancelEnabledAtTheEnd = false;
    ASSERT_TRUE(RunInProcess([&] {
      BackupProgressDialog dialog;
      BackupModule().progressDialog = &dialog;
      dialog.Run();
      date = dialog.Object("txt_LastSaveDate")->text;
      time = dialog.Object("txt_LastSaveTime")->text;
      folder = dialog.Object("txt_BackupFullName")->text;
      saveTitle = dialog.Object("b_Save")->text;
      cancelEnabledAtTheEnd = dialog.Object("b_Cancel")->enabled;
      EXPECT_EQ(BackupModule().progressDialog, &dialog);
    }));
    EXPECT_EQ(BackupModule().progressDialog, nullptr) << "forgotten when it goes";
    EXPECT_TRUE(BackupProcessEnded(BackupModule().backupProcess));
    EXPECT_EQ(BackupModule().lastResult, c.result);
    EXPECT_EQ(date, "2026-12-17");
    EXPECT_EQ(time, "21:04:05");
    EXPECT_EQ(folder, "Disk:Backups:");
    EXPECT_EQ(saveTitle, shell::ApplicationStringText(kBackupButtonStrings, 4));
    EXPECT_TRUE(cancelEnabledAtTheEnd) << "enabled again when the backup ended";
    const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    ASSERT_EQ(asked.size(), 1u) << "asked once; then it waits on its timer";
    EXPECT_EQ(asked[0].source, "BackupPreferences");
    if (c.result == kBackupDone) {
      ASSERT_FALSE(gDialogThermometer.empty());
      EXPECT_EQ(gDialogThermometer.back(), 100) << "64-bit counts, halved, in percent";
      EXPECT_EQ(gDialogThermometer[kFakeBackupSteps / 2 - 1], 50);
    }
  }
}

// Without the progress dialog the counts go to the server window's area;
// with it open they do not.
TEST_F(BackupDialogsTest, WithoutTheProgressDialogTheServerWindowShowsTheBackup) {
  ServerBackupProgressArea area;
  EXPECT_FALSE(ShowBackupProgressInDialogs(0, 0, kFakeBackupTotal));
  EXPECT_FALSE(UpdateServerBackupProgress(&area, 1, 0, 0));
  EXPECT_TRUE(area.shown);
  EXPECT_FALSE(ShowBackupProgressInDialogs(1, kFakeBackupTotal / 2, kFakeBackupTotal));
  clock_.AdvanceTicks(20);
  IgnoreError(OSErr(UpdateServerBackupProgress(&area, 1, 0, 0)), "no cancel");
  EXPECT_EQ(area.thermometer, 100);

  BackupProgressDialog dialog;
  BackupModule().progressDialog = &dialog;
  dialog.stopRequested = true;
  EXPECT_TRUE(ShowBackupProgressInDialogs(1, kFakeBackupTotal / 4, kFakeBackupTotal));
  EXPECT_EQ(dialog.thermometer, 25);
  clock_.AdvanceTicks(20);
  EXPECT_FALSE(UpdateServerBackupProgress(&area, 1, 0, 0)) << "the dialog's stop is its own";
  EXPECT_EQ(area.thermometer, 100) << "the server window did not see the dialog's counts";
}

// ---- The restore at opening ----

// With AutomaticRestore (or a rollback target) the dialog asks nothing,
// disables its buttons and starts the restore at once; without, it asks:
// "b_next" (the daemon's default) restores, "b_cancel" gives 218 and runs
// nothing. No archive here, so a restore that ran answers 208.
TEST_F(BackupDialogsTest, TheRestoreAtOpeningStartsAtOnceOnlyWhenTheSettingsOrARollbackSaySo) {
  struct Case {
    const char* what;
    bool automatic;
    UInt64 rollbackTarget;
    std::vector<SInt32> answers;  // scripted items; empty: the daemon's policy
    size_t questions;
    SInt32 result;
    bool started;
  };
  const Case cases[] = {
      {"AutomaticRestore", true, 0, {}, 0, kRestoreMissing, true},
      {"a rollback", false, 7, {}, 0, kRestoreMissing, true},
      {"the daemon takes b_next", false, 0, {}, 1, kRestoreMissing, true},
      // Offered: rd_Rename, rd_Delete, b_cancel, b_next.
      {"rd_Delete then b_next", false, 0, {2, 4}, 2, kRestoreMissing, true},
      {"b_cancel", false, 0, {3}, 1, kRestoreCancelled, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackupModule().settings->AutomaticRestore = c.automatic;
    BackupRestore().rollbackTarget = c.rollbackTarget;
    SInt32 result = -1;
    bool started = false, buttonsDisabled = false;
    SInt32 deleteChoice = -1;
    std::optional<platform::test::ScriptedResponder> script;
    if (!c.answers.empty()) script.emplace();
    for (SInt32 item : c.answers)
      script->Expect(QuestionKind::kModalDialog, "BackupRestoreManual", platform::ItemAnswer(item));
    ASSERT_TRUE(RunInProcess([&] {
      BackupRestoreManualDialog dialog;
      BackupModule().manualRestoreDialog = &dialog;
      dialog.Run();
      result = dialog.result;
      started = dialog.started;
      buttonsDisabled = !dialog.Object("b_next")->enabled && !dialog.Object("b_cancel")->enabled;
      deleteChoice = dialog.GetLong("rd_Delete");
    }));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(started, c.started);
    if (c.started) {
      EXPECT_TRUE(buttonsDisabled);
    }
    EXPECT_EQ(deleteChoice, c.answers.size() == 2 ? 1 : 0);
    EXPECT_EQ(platform::sim::TakeAskedQuestions().size(), c.questions);
    EXPECT_EQ(BackupModule().restoreProcess, 0);
    EXPECT_EQ(BackupModule().manualRestoreDialog, nullptr);
  }
}

// The runner answers the dialog's result: 218 when it closed before its
// restore started, whatever closed it.
TEST_F(BackupDialogsTest, TheRestoreAtOpeningRunnerAnswersTheRestoresResult) {
  SInt32 cancelled = -1, restored = -1;
  ASSERT_TRUE(RunInProcess([&] {
    {
      platform::test::ScriptedResponder script;
      script.Expect(QuestionKind::kModalDialog, "BackupRestoreManual", platform::CancelAnswer());
      cancelled = RunBackupRestoreManualDialog();
    }
    restored = RunBackupRestoreManualDialog();
  }));
  EXPECT_EQ(cancelled, kRestoreCancelled);
  EXPECT_EQ(restored, kRestoreMissing);
}

// ---- The manual restore ----

// "b_Choose" takes a folder, "b_ok" unpacks the archive into it while the
// dialog shows the thermometer, "b_Cancel" answers 218 and unpacks nothing.
TEST_F(BackupDialogsTest, TheManualRestoreUnpacksIntoTheChosenFolderOrIsCancelled) {
  const std::string archive = WriteArchive();
  fs::create_directories(Posix("Chosen"));
  struct Case {
    const char* what;
    bool choose;
    bool cancel;
    SInt32 result;
    const char* restoredFile;  // relative to the scratch folder; null: none
  };
  const Case cases[] = {
      {"the default folder (the daemon's b_ok)", false, false, 0, "Default/Seg1"},
      {"a chosen folder", true, false, 0, "Chosen/Seg1"},
      {"b_Cancel", false, true, kRestoreCancelled, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Posix("Default"));
    fs::remove_all(Posix("Chosen/Seg1"));
    std::optional<platform::test::ScriptedResponder> script;
    if (c.choose || c.cancel) script.emplace();
    // Offered: b_Choose, b_ok, b_Cancel.
    if (c.choose)
      script->Expect(QuestionKind::kModalDialog, "BackupRestoreP", platform::ItemAnswer(1))
          .Expect(QuestionKind::kFileDialog, "ChooseFolderDialog",
                  platform::Answer{noErr, 0, Colon("Chosen")})
          .Expect(QuestionKind::kModalDialog, "BackupRestoreP", platform::ItemAnswer(2));
    if (c.cancel)
      script->Expect(QuestionKind::kModalDialog, "BackupRestoreP", platform::ItemAnswer(3));
    std::string destination = Colon("Default");
    SInt32 result = -1;
    ASSERT_TRUE(RunInProcess([&] { result = RunManualRestoreDialog(archive, &destination); }));
    EXPECT_EQ(result, c.result);
    if (c.restoredFile != nullptr) {
      EXPECT_EQ(ReadFile(c.restoredFile), "archived");
      EXPECT_EQ(destination, Colon(c.choose ? "Chosen:" : "Default:"));
    } else {
      EXPECT_FALSE(Exists("Default"));
    }
    EXPECT_EQ(BackupModule().restoreDialog, nullptr);
    EXPECT_EQ(BackupModule().restoreProcess, 0);
  }
}

// The restore's progress goes to the open restore dialog's thermometer,
// shown at the start and hidden at the end.
TEST_F(BackupDialogsTest, ARestoresProgressIsShownInTheOpenRestoreDialog) {
  BackupRestoreDialog dialog("Archive.QBK", "Folder:");
  BackupModule().restoreDialog = &dialog;
  UInt8 cancel = 0;
  RestoreDialogProgress(0, 0, 0, 1, 0, &cancel, nullptr);
  EXPECT_TRUE(dialog.Object("thermo_Restore")->shown);
  RestoreDialogProgress(1, 0, 0x80000000u, 1, 0, &cancel, nullptr);
  EXPECT_EQ(dialog.thermometer, 50) << "64-bit counts";
  RestoreDialogProgress(2, 1, 0, 1, 0, &cancel, nullptr);
  EXPECT_FALSE(dialog.Object("thermo_Restore")->shown);
  EXPECT_EQ(cancel, 0);
}

// ---- The opening's two questions ----

// The damaged data file: accepting replaces its contents, so the daemon's
// policy declines; a person's "b_ok" accepts.
TEST_F(BackupDialogsTest, TheDamagedDataFileIsRestoredOnlyWhenAPersonAccepts) {
  struct Case {
    const char* what;
    std::optional<platform::Answer> answer;
    bool accepted;
  };
  const Case cases[] = {
      {"the daemon's policy", std::nullopt, false},
      {"b_ok", platform::ItemAnswer(1), true},
      {"b_cancel", platform::ItemAnswer(2), false},
      {"a cancelled question", platform::CancelAnswer(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<platform::test::ScriptedResponder> script;
    if (c.answer)
      script.emplace().Expect(QuestionKind::kModalDialog, "BackupDataDamaged", *c.answer);
    EXPECT_EQ(RunBackupDataDamagedDialog(), c.accepted);
    const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].destroysData);
  }
}

// The log integration: the daemon integrates (it loses nothing); a person
// may choose a new log, or cancel, which refuses the opening.
TEST_F(BackupDialogsTest, TheLogIntegrationDialogAnswersIntegrateNewLogOrCancel) {
  struct Case {
    const char* what;
    std::vector<platform::Answer> answers;  // offered: br_Integrate, br_NewLog, b_ok, b_cancel
    SInt32 choice;
  };
  const Case cases[] = {
      {"the daemon's policy", {}, kLogIntegrationIntegrate},
      {"br_NewLog then b_ok",
       {platform::ItemAnswer(2), platform::ItemAnswer(3)},
       kLogIntegrationNewLog},
      {"br_NewLog, br_Integrate, b_ok",
       {platform::ItemAnswer(2), platform::ItemAnswer(1), platform::ItemAnswer(3)},
       kLogIntegrationIntegrate},
      {"b_cancel", {platform::ItemAnswer(4)}, kLogIntegrationCancel},
      {"a cancelled question", {platform::CancelAnswer()}, kLogIntegrationCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<platform::test::ScriptedResponder> script;
    if (!c.answers.empty()) script.emplace();
    for (const platform::Answer& a : c.answers)
      script->Expect(QuestionKind::kModalDialog, "BackupIntegrat", a);
    EXPECT_EQ(RunLogIntegrationDialog("Base.Q7L"), c.choice);
    const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    ASSERT_EQ(asked.size(), std::max<size_t>(c.answers.size(), 1));
    EXPECT_FALSE(asked[0].destroysData);
    EXPECT_EQ(asked[0].texts[size_t(asked[0].defaultItem - 1)], "b_ok");
  }
}

// ---- The restore at opening on a real data file ----

// A structure open in memory whose 'LBKP' names the archive of the last
// backup, and in "Db" an open data file of two segments; the archive holds
// both segments ("archived 1", "archived 2").
class RestoreAtOpeningDialogTest : public prefsettingstest::PreferenceSettingsTest,
                                   public ScratchFolder {
 protected:
  RestoreAtOpeningDialogTest() : source_(clock_) {}
  void SetUp() override {
    PreferenceSettingsTest::SetUp();
    platform::SetClock(&clock_);
    platform::SetEventSource(&source_);
    platform::sim::ResetEvents();
    shell::InitScheduler();
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
    ASSERT_TRUE(MakeScratchFolder("q7bkrestoredialog."));
    ASSERT_NO_FATAL_FAILURE(LoadShippedByteSwapTemplates());
    ResetBackupModuleForTests();
    BackupModule().settings = std::make_unique<BackupSettings>();
    BackupRestore() = BackupRestoreState{};
    platform::sim::TakeAskedQuestions();
  }
  void TearDown() override {
    IgnoreError(CloseDataSegments(), "a test may have closed them");
    BackupRestore() = BackupRestoreState{};
    ResetBackupModuleForTests();
    SetLastBackupPath("");
    RemoveScratchFolder();
    TermFramework();
    shell::ResetForTests();
    PreferenceSettingsTest::TearDown();
    platform::SetEventSource(nullptr);
    platform::SetClock(nullptr);
  }
  static FSRef Ref(const std::string& colon) {
    FSRef ref;
    EXPECT_EQ(FSMakeRefFromColonPath(colon, &ref), noErr);
    return ref;
  }
  // A fresh data file of two segments in "Db", open; its bytes in live_.
  void MakeDataFile() {
    IgnoreError(CloseDataSegments(), "none may be open yet");
    fs::remove_all(Posix("Db"));
    fs::create_directories(Posix("Db"));
    ASSERT_EQ(FormatNewDataFile({{Ref(Colon("Db:Base.Q7D")), 0}, {Ref(Colon("Db:Base2.Q7D")), 0}},
                                2, 12345),
              noErr);
    live_ = {ReadFile("Db/Base.Q7D"), ReadFile("Db/Base2.Q7D")};
  }
  void WriteArchive() {
    fs::create_directories(Posix("Set"));
    fs::create_directories(Posix("Backups"));
    VFileFolderStream pack;
    pack.SetCompression(VFileFolderStream::kCompressionFast);
    const std::string archive = Colon("Backups:Base[0001].QBK");
    ASSERT_EQ(pack.SetArchiveFile(archive), 0);
    for (int i : {1, 2}) {
      WriteFile("Set/Seg" + std::to_string(i), "archived " + std::to_string(i));
      ASSERT_EQ(pack.AddNamedFile(new VFile(Colon("Set:Seg" + std::to_string(i))), nullptr,
                                  i == 1 ? "Data-   1" : "Data-   2"),
                0);
    }
    ASSERT_EQ(pack.Write(), 0);
    SetLastBackupPath(archive);
  }
  // Names in "Db", the dated suffix shown as " <when>".
  std::map<std::string, std::string> DbFolder() const {
    return restoretest::FolderWithDatedNames(*this, "Db");
  }

  platform::ManualClock clock_;
  platform::sim::ManualEventSource source_;
  std::vector<std::string> live_;
};

// The dialog's choice is what the restore does with the damaged segments:
// kept under a dated name (AutomaticRestore, or "rd_Rename", the default)
// or deleted ("rd_Delete", only when a person picks it).
TEST_F(RestoreAtOpeningDialogTest, TheDamagedSegmentsAreKeptOrDeletedAsTheDialogChose) {
  ASSERT_NO_FATAL_FAILURE(WriteArchive());
  struct Case {
    const char* what;
    bool automatic;
    std::vector<SInt32> answers;  // offered: rd_Rename, rd_Delete, b_cancel, b_next
    bool keptDated;
  };
  const Case cases[] = {
      {"AutomaticRestore", true, {}, true},
      {"the daemon's b_next", false, {}, true},
      {"rd_Delete then b_next", false, {2, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(MakeDataFile());
    BackupModule().settings->AutomaticRestore = c.automatic;
    std::optional<platform::test::ScriptedResponder> script;
    if (!c.answers.empty()) script.emplace();
    for (SInt32 item : c.answers)
      script->Expect(QuestionKind::kModalDialog, "BackupRestoreManual", platform::ItemAnswer(item));
    SInt32 result = -1;
    ASSERT_TRUE(RunDialogInProcess(clock_, [&] { result = RunBackupRestoreManualDialog(); }));
    EXPECT_EQ(result, 0);
    std::map<std::string, std::string> expected = {{"Base.Q7D", "archived 1"},
                                                   {"Base2.Q7D", "archived 2"}};
    if (c.keptDated) {
      expected["Base <when>.Q7D"] = live_[0];
      expected["Base2 <when>.Q7D"] = live_[1];
    }
    EXPECT_TRUE(DbFolder() == expected) << "the damaged segments were not handled as chosen";
  }
}

}  // namespace
