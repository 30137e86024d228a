/*
 * Drives the backup settings pages without a real dialog: the form's variables live in memory, and
 * object events are sent by name. A test usually sets the module's settings, fills the pages,
 * changes variables or sends events as a person would, then checks variables, settings, the log
 * file or the written Backup.xml. Questions to the person are answered by a scripted responder;
 * where no script is active, the code under test gets the daemon's answers. The settings, the
 * scheduler, the settings file and the pages' state are global, so the fixture builds them before
 * a test and takes them down after it. Tables of cases share one fixture, so their loops reset
 * whatever the previous row left behind.
 */
#include "backup/dialogs/BackupSettingsPages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupPrefsFile.h"
#include "backup/engine/BackupScheduler.h"
#include "backup/engine/BackupSettings.h"
#include "backup/engine/BackupTestSupport.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/ResetForTests.h"
#include "engine/structure/DatabaseCreation.h"
#include "framework/system/FormVariablesForTests.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/VFolder.h"
#include "platform/Files.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"

namespace {

using platform::Answer;
using platform::QuestionKind;

// A database "Base" with its log "Base.Q7L", the module's settings and
// settings file for it, and the form's variables in memory.
class BackupSettingsPagesTest : public BackupHostTest {
 protected:
  // Builds the state from the bottom up: the database and log first, then the settings, then the
  // settings file that points to them. Defaults() comes last because it works through both the
  // settings and the settings file.
  void SetUp() override {
    BackupHostTest::SetUp();
    // A fatal failure inside the helper returns from the helper alone; the macro makes SetUp stop
    // too, instead of going on without a database.
    ASSERT_NO_FATAL_FAILURE(CreateBaseWithLog());
    // The trailing colon marks a folder, so a file name can be appended directly, as in folder_ +
    // "Base.Q7D".
    folder_ = platform::ColonPathFromPosix(dir_) + ":";
    BackupModuleState& module = BackupModule();
    module.settings = std::make_unique<BackupSettings>();
    module.scheduler = std::make_unique<BackupScheduler>();
    BackupPrefsPlace place;
    place.databaseFolder = folder_;
    place.dataFilePath = folder_ + "Base.Q7D";
    place.dataFileCreationDate = DateRecord{17, 12, 2026};
    place.dataFileCreationTime = 3600;
    // The settings file is given the raw address of the settings. Tests therefore assign into the
    // existing settings object and do not replace it, or this pointer would dangle.
    module.prefsFile = std::make_unique<BackupPrefsFile>(module.settings.get(), nullptr, place);
    // The folder must exist on disk because Defaults() names it as the destination, and the files
    // page shows the space of the volume it lies on.
    std::filesystem::create_directories(dir_ + "/Backups");
    Settings() = Defaults();
  }
  // Ends any script first, then clears the global module state, so that neither answers nor a
  // pending log path reach the next test.
  void TearDown() override {
    platform::sim::EndResponderScript();
    BackupModuleState& module = BackupModule();
    // Released before the settings, since it holds a raw pointer to them.
    module.prefsFile.reset();
    module.settings.reset();
    module.scheduler.reset();
    module.pendingLogFilePath.reset();
    module.lastResult = 0;
    BackupSettingsPages() = BackupSettingsPagesState{};
    // Some tests have closed the log by now and others leave it open, so the result says nothing
    // useful here.
    IgnoreError(ShutLogFile(), "the test is over");
    engine_log::ResetForTests();
    BackupHostTest::TearDown();
  }
  // Gives the live object, not a copy. Valid only between SetUp and TearDown, while the module
  // owns settings.
  BackupSettings& Settings() { return *BackupModule().settings; }
  // The settings a new database gets, kept in the Backups folder.
  BackupSettings Defaults() {
    // SetBackupDefaults works on the module's own settings, so the current ones are saved, the
    // defaults copied out and the saved ones put back. The caller gets a copy and the live
    // settings end as they began.
    BackupSettings saved = Settings();
    BackupModule().prefsFile->SetBackupDefaults(false);
    BackupSettings defaults = Settings();
    Settings() = saved;
    defaults.DestinationFolder = folder_ + "Backups:";
    return defaults;
  }
  // The address of form_ serves as the dialog; the pages' objects are looked up by name in vars_.
  void SetUpPages() { SetUpBackupPages(&form_); }
  void Event(const std::string& object) {
    // Starts false, so the event is not an accept, and what the pages do to it is dropped. The
    // weekly schedule test calls BackupPagesObjectEvent itself because it needs the flag.
    bool accept = false;
    BackupPagesObjectEvent(&form_, object, &accept);
  }
  // The questions asked since the last call, as "source|first text".
  static std::vector<std::string> Asked() {
    // Taking the questions also empties the record, so a second call without new questions returns
    // an empty list. A question without texts gives just "source|".
    std::vector<std::string> lines;
    for (const platform::Question& q : platform::sim::TakeAskedQuestions())
      lines.push_back(q.source + "|" + (q.texts.empty() ? std::string() : q.texts[0]));
    return lines;
  }
  // The host's path with slashes, for std::filesystem and streams. What is passed to the pages
  // uses folder_ and colons instead.
  std::string Posix(const std::string& name) const { return dir_ + "/" + name; }

  formtest::FormVariables vars_;
  // Only its address matters, as the identity of the dialog; the number is not used.
  int form_ = 0;
  std::string folder_;
};

// Each setting shows as its object says: pop-ups by their tables, units of
// the durations by whole minutes and hours, times and segment sizes by the
// items' texts, the last and next backups only when there are any.
TEST_F(BackupSettingsPagesTest, ThePagesShowTheSettings) {
  // One setting and the one object that must show it. With text null the variable's number is
  // compared; otherwise value is ignored and a text is compared.
  struct Case {
    const char* what;
    std::function<void(BackupSettings&)> set;
    const char* object;
    SInt32 value;                // the variable's number, unless text is set
    const char* text = nullptr;  // the selected element's or the variable's text
  };
  // Pop-up numbers count items from 1, and values outside a table fall back to item 1. A duration
  // takes the largest unit that divides it: 7200 s is 2 with unit 3 (hours), 5400 s is no whole
  // number of hours and becomes 90 with unit 2 (minutes), 45 s stays 45 with unit 1. Weekly starts
  // at Monday, so Weekly[2] is Wednesday.
  const std::vector<Case> cases = {
      {"redundancy high", [](BackupSettings& s) { s.Redundancy = 8; }, "pop_Redundancy", 4},
      {"redundancy low", [](BackupSettings& s) { s.Redundancy = 32; }, "pop_Redundancy", 2},
      {"redundancy unknown", [](BackupSettings& s) { s.Redundancy = 5; }, "pop_Redundancy", 1},
      {"interlacing medium", [](BackupSettings& s) { s.Interlacing = 32; }, "pop_Interlacing", 3},
      {"interlacing unknown", [](BackupSettings& s) { s.Interlacing = 12; }, "pop_Interlacing", 1},
      {"compression compact", [](BackupSettings& s) { s.CompressionRate = 2; },
       "pop_CompressionRate", 3},
      {"compression unknown", [](BackupSettings& s) { s.CompressionRate = 7; },
       "pop_CompressionRate", 1},
      {"segments of 100 MB", [](BackupSettings& s) { s.FileSegmentationDefaultSize = 100; },
       "pop_Segment", 0, "100 MB"},
      {"no segments", [](BackupSettings& s) { s.FileSegmentationDefaultSize = 0; }, "pop_Segment",
       1},
      {"retry 45 s", [](BackupSettings& s) { s.TryToBackupAfter = 45; }, "txt_BkRetry", 45},
      {"retry unit s", [](BackupSettings& s) { s.TryToBackupAfter = 45; }, "pop_BkRetryUM", 1},
      {"retry 90 min", [](BackupSettings& s) { s.TryToBackupAfter = 5400; }, "txt_BkRetry", 90},
      {"retry unit min", [](BackupSettings& s) { s.TryToBackupAfter = 5400; }, "pop_BkRetryUM", 2},
      {"retry 2 h", [](BackupSettings& s) { s.TryToBackupAfter = 7200; }, "txt_BkRetry", 2},
      {"retry unit h", [](BackupSettings& s) { s.TryToBackupAfter = 7200; }, "pop_BkRetryUM", 3},
      {"timeout 90 s", [](BackupSettings& s) { s.TransactionTimeout = 90; }, "txt_BkTimeOut", 90},
      {"timeout unit s", [](BackupSettings& s) { s.TransactionTimeout = 90; }, "pop_BkAbortUM", 1},
      {"timeout 3 min", [](BackupSettings& s) { s.TransactionTimeout = 180; }, "txt_BkTimeOut", 3},
      {"timeout unit min", [](BackupSettings& s) { s.TransactionTimeout = 180; }, "pop_BkAbortUM",
       2},
      {"erase before", [](BackupSettings& s) { s.EraseOldBackupBefore = true; }, "pop_DelOldBk", 2},
      {"erase after", [](BackupSettings& s) { s.EraseOldBackupBefore = false; }, "pop_DelOldBk", 1},
      {"daily hour", [](BackupSettings& s) { s.DailyHour = 8 * 3600 + 1800; }, "pop_DailySaveHour",
       0, "08:30"},
      {"wednesday hour", [](BackupSettings& s) { s.Weekly[2].Hour = 23 * 3600; },
       "pop_WednesdaySaveHour", 0, "23:00"},
      {"an hour off the list", [](BackupSettings& s) { s.MonthlyHour = 7 * 3600 + 5 * 60; },
       "pop_MonthlySaveHour", 0, "07:05"},
      {"last day of month", [](BackupSettings& s) { s.MonthlyDay = 29; }, "pop_MonthlySaveDay", 29},
      {"day 3", [](BackupSettings& s) { s.MonthlyDay = 3; }, "pop_MonthlySaveDay", 3},
      {"weekly radio", [](BackupSettings& s) { s.Frequency = kBackupWeekly; },
       "brd_EveryWeekBackup", 1},
      {"never radio", [](BackupSettings& s) { s.Frequency = kBackupWeekly; }, "brd_NeverBackup", 0},
      {"no backup yet", [](BackupSettings& s) { s.CurrentBackupSet = 0; }, "txt_LastSaveDate", 0,
       "N.A."},
      {"no backup yet: name", [](BackupSettings& s) { s.CurrentBackupSet = 0; }, "txt_LastBkName",
       0, "N.A."},
      {"a backup made",
       [](BackupSettings& s) {
         // A set number other than 0 is what makes the last backup count as made; the rows with 0
         // expect "N.A.".
         s.CurrentBackupSet = 2;
         s.LastBackupPath = "Disk:B:Base[0002].QBK";
         // 3600 + 120 + 3 = 3723 seconds, one hour, two minutes and three seconds, shown as
         // "01:02:03".
         s.LastBackupTime = 3600 + 120 + 3;
       },
       "txt_LastSaveTime", 0, "01:02:03"},
      {"never: no next date", [](BackupSettings& s) { s.Frequency = kBackupNever; },
       "txt_NextSaveDate", 0, ""},
      {"keep sets", [](BackupSettings& s) { s.SetNumberValue = 7; }, "txt_SetNumber", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting again from the defaults keeps a row from inheriting the setting changed by the row
    // before it.
    BackupSettings fresh = Defaults();
    c.set(fresh);
    Settings() = fresh;
    // Without this a value left by the previous row could satisfy the check even if the filling
    // skipped the object.
    vars_.vars.clear();
    SetUpPages();
    if (c.text == nullptr) {
      EXPECT_EQ(vars_[c.object].value, c.value);
    } else if (std::string(c.object).rfind("pop_", 0) == 0) {
      // rfind with position 0 tests for the prefix: for a pop-up the selected element's text
      // counts, for other objects the variable's own text.
      EXPECT_EQ(vars_.Selected(c.object), c.text);
    } else {
      EXPECT_EQ(vars_[c.object].text, c.text);
    }
  }
}

// The structure, data and alternate files appear by name alone, while the log appears with its
// full colon path, which is the text that accept later reads.
TEST_F(BackupSettingsPagesTest, TheFilesPageShowsTheFilesAndTheDestinationsSpace) {
  SetUpPages();
  EXPECT_EQ(vars_["txt_StructFileName"].text, "Base.Q7B");
  EXPECT_EQ(vars_["txt_DataFileName"].text, "Base.Q7D");
  EXPECT_EQ(vars_["txt_LogFileName"].text, folder_ + "Base.Q7L");
  EXPECT_EQ(vars_["chk_UseLogFile"].value, 1);
  EXPECT_TRUE(vars_["b_Choose_Log"].enabled);

  // Used and free space of the destination's volume in whole megabytes.
  SInt64 freeBytes = 0, totalBytes = 0;
  // Measures the same volume independently of the pages, to compare with the texts they produced.
  VFolder destination(folder_ + "Backups:");
  ASSERT_EQ(destination.GetVolumeSizes(&freeBytes, &totalBytes), kFileNoError);
  const std::string used = vars_["txt_UsedSize"].text, free = vars_["txt_FreeSize"].text;
  // Guards the next line: with fewer than 3 characters, size() - 3 would wrap around and substr
  // would throw. Four leaves room for one digit and " MB".
  ASSERT_GE(free.size(), 4u);
  EXPECT_EQ(free.substr(free.size() - 3), " MB");
  // stoll stops at the space, so "120 MB" reads as 120. The tolerance of 512 MB allows for other
  // programs writing to the disk between the filling and this measurement.
  EXPECT_NEAR(double(std::stoll(free)), double(freeBytes >> 20), 512.0);
  EXPECT_NEAR(double(std::stoll(used)), double((totalBytes - freeBytes) >> 20), 512.0);

  // The alternate structure file the opening keeps beside the structure is
  // shown with its size and may be ticked.
  EXPECT_EQ(vars_["txt_AltStructFileName"].text, "Base.q7a");
  // The shift by 20 drops fractions, so a file under 1,048,576 bytes shows as 0.
  EXPECT_EQ(vars_["txt_AltStructFileSize"].text, "0 MB");
  EXPECT_TRUE(vars_["chk_AltStructFile"].enabled);
}

// The enabling rule over the frequency radios and the weekday boxes: only
// the chosen frequency's objects, and with the weekly radio each weekday's
// hour only with its box.
TEST_F(BackupSettingsPagesTest, OnlyTheChosenFrequencysObjectsAreEnabled) {
  struct Case {
    SInt32 frequency;
    std::vector<std::string> enabled;
  };
  // The complete set of objects the rule governs. A row lists just the enabled ones, and the rest
  // of this list must then be disabled.
  const std::vector<std::string> all = {
      "txt_BkHours",          "pop_StartingTime",    "txt_BkDays",
      "pop_DailySaveHour",    "txt_BkWeeks",         "chk_Monday",
      "chk_Tuesday",          "chk_Wednesday",       "chk_Thursday",
      "chk_Friday",           "chk_Saturday",        "chk_Sunday",
      "pop_MondaySaveHour",   "pop_TuesdaySaveHour", "pop_WednesdaySaveHour",
      "pop_ThursdaySaveHour", "pop_FridaySaveHour",  "pop_SaturdaySaveHour",
      "pop_SundaySaveHour",   "txt_BkMonth",         "pop_MonthlySaveDay",
      "pop_MonthlySaveHour"};
  const std::vector<Case> cases = {
      {kBackupNever, {}},
      {kBackupHourly, {"txt_BkHours", "pop_StartingTime"}},
      {kBackupDaily, {"txt_BkDays", "pop_DailySaveHour"}},
      {kBackupWeekly,
       {"txt_BkWeeks", "chk_Monday", "chk_Tuesday", "chk_Wednesday", "chk_Thursday", "chk_Friday",
        "chk_Saturday", "chk_Sunday", "pop_TuesdaySaveHour", "pop_SundaySaveHour"}},
      {kBackupMonthly, {"txt_BkMonth", "pop_MonthlySaveDay", "pop_MonthlySaveHour"}},
  };
  // Two days stay ticked for all the rows. Under the weekly radio this enables exactly their two
  // hours; under the others it shows that a ticked day does not enable its hour by itself.
  Settings().Weekly[1].Save = true;  // Tuesday
  Settings().Weekly[6].Save = true;  // Sunday
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    Settings().Frequency = c.frequency;
    vars_.vars.clear();
    SetUpPages();
    // Checks both directions, so an object that is wrongly enabled fails as surely as one that is
    // wrongly disabled.
    for (const std::string& name : all) {
      const bool expected = std::find(c.enabled.begin(), c.enabled.end(), name) != c.enabled.end();
      EXPECT_EQ(vars_[name].enabled, expected) << name;
    }
  }

  // Clicks change it: another radio, a weekday box ticked.
  vars_["brd_EveryMonthBackup"].value = 0;
  // The pages still stand as the last row, monthly, left them. No real form switches the radio
  // pair here, so both variables are set by hand before the event is sent.
  vars_["brd_EveryWeekBackup"].value = 1;
  Event("brd_EveryWeekBackup");
  EXPECT_TRUE(vars_["chk_Friday"].enabled);
  // The weekly radio enables the box, but the hour needs the box ticked as well, and Friday is not
  // ticked yet.
  EXPECT_FALSE(vars_["pop_FridaySaveHour"].enabled);
  EXPECT_FALSE(vars_["pop_MonthlySaveDay"].enabled);
  vars_["chk_Friday"].value = 1;
  Event("chk_Friday");
  EXPECT_TRUE(vars_["pop_FridaySaveHour"].enabled);
}

TEST_F(BackupSettingsPagesTest, DependentObjectsFollowTheirBoxOrRadio) {
  struct Case {
    const char* control;
    // Null for a checkbox, which is switched off by its own variable.
    const char* otherRadio;  // the radio of the pair that is set off
    std::vector<const char*> dependents;
  };
  const std::vector<Case> cases = {
      {"chk_KeepLastBackup", nullptr, {"txt_SetNumber"}},
      {"chk_AbortAfter", nullptr, {"txt_NumberAttempts"}},
      {"brd1_AbortAfterWait", "brd1_AlwaysWait", {"txt_BkTimeOut", "pop_BkAbortUM"}},
      {"ard2_RetryAfter", "ard2_RetryToScheduled", {"txt_BkRetry", "pop_BkRetryUM"}},
  };
  SetUpPages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // On, off and on again, so that both changes are seen whatever state the set-up left.
    for (SInt32 on : {1, 0, 1}) {
      vars_[c.control].value = on;
      // Keeps the pair exclusive, as the form would: exactly one of the two radios is set.
      if (c.otherRadio) vars_[c.otherRadio].value = !on;
      // A person switches a radio off by clicking its partner, so the event then names the
      // partner. A checkbox sends its own name both ways.
      Event(c.otherRadio && !on ? c.otherRadio : c.control);
      for (const char* d : c.dependents) EXPECT_EQ(vars_[d].enabled, on != 0) << d << " " << on;
    }
  }
}

TEST_F(BackupSettingsPagesTest, AWeeklyScheduleWithoutADayKeepsTheDialogOpen) {
  struct Case {
    // Inputs and expected results of one event: acceptIn is the flag handed in, acceptOut what
    // must be left of it. The alert is expected only where the flag is cleared.
    SInt32 frequency;
    bool friday;
    bool acceptIn;
    bool acceptOut;
    bool alerted;
  };
  const std::vector<Case> cases = {
      {kBackupWeekly, false, true, false, true},
      {kBackupWeekly, true, true, true, false},
      {kBackupDaily, false, true, true, false},
      {kBackupWeekly, false, false, false, false},  // not an accept: nothing to check
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frequency << c.friday << c.acceptIn);
    Settings().Frequency = c.frequency;
    // Empties all seven days first, so that Friday, index 4, alone decides whether a day is
    // chosen.
    Settings().Weekly = {};
    Settings().Weekly[4].Save = c.friday;
    vars_.vars.clear();
    SetUpPages();
    // Throws away what earlier steps asked, so that the list taken below belongs to this event.
    Asked();
    bool accept = c.acceptIn;
    BackupPagesObjectEvent(&form_, "Apply", &accept);
    EXPECT_EQ(accept, c.acceptOut);
    // Kept in a variable because asking takes the questions away. The alert's constant starts with
    // two underscores, while the recorded text has one.
    const std::vector<std::string> asked = Asked();
    if (c.alerted)
      EXPECT_EQ(asked, (std::vector<std::string>{"BackupSettings|_You have to choose at least one "
                                                 "day for the weekly settings of the backup "
                                                 "scheduler."}));
    else
      EXPECT_TRUE(asked.empty());
  }
}

TEST_F(BackupSettingsPagesTest, TheDestinationMustBeAFolderOnThisComputer) {
  // On the host the backslash is an ordinary character, so this makes one folder with a backslash
  // in its name. The pages refuse it as not being on this computer.
  std::filesystem::create_directories(Posix("Share\\Backups"));
  std::filesystem::create_directories(Posix("Elsewhere"));
  SetUpPages();
  {
    platform::test::ScriptedResponder script;
    // The steps are expected in this order: the folder dialog answers first, then the alert about
    // that answer.
    script
        .Expect(QuestionKind::kFileDialog, "ChooseFolderDialog",
                Answer{noErr, 0, folder_ + "Share\\Backups:"})
        .Expect(QuestionKind::kAlert, "Please choose a folder on your computer.", Answer{});
    Event("b_Choose_Bk");
  }
  // The refused choice leaves the earlier destination in place.
  EXPECT_EQ(vars_["txt_DestFolder"].text, folder_ + "Backups:");
  {
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kFileDialog, "ChooseFolderDialog",
                  Answer{noErr, 0, folder_ + "Elsewhere:"});
    // Emptied so that a text found afterwards proves the space was worked out again for the new
    // destination.
    vars_["txt_FreeSize"].text.clear();
    Event("b_Choose_Bk");
  }
  EXPECT_EQ(vars_["txt_DestFolder"].text, folder_ + "Elsewhere:");
  EXPECT_FALSE(vars_["txt_FreeSize"].text.empty());
  // Nobody answers (the daemon): nothing changes.
  Event("b_Choose_Bk");
  EXPECT_EQ(vars_["txt_DestFolder"].text, folder_ + "Elsewhere:");
}

// Attaching the database's folder, one that encloses it or its Preferences folder is refused with
// an alert; a folder beside it is accepted.
TEST_F(BackupSettingsPagesTest, AttachedFoldersMayNotHoldOrBeTheDatabasesOwn) {
  std::filesystem::create_directories(Posix("Preferences"));
  const std::filesystem::path parent = std::filesystem::path(dir_).parent_path();
  // The sibling's name begins with the whole name of the database's folder, for example "db" and
  // "db-sibling". Comparing bare text without the closing colon would take the one for a part of
  // the other.
  const std::string sibling = std::filesystem::path(dir_).filename().string() + "-sibling";
  std::filesystem::create_directories(parent / sibling);
  const std::string parentColon = platform::ColonPathFromPosix(parent.string()) + ":";
  struct Case {
    const char* what;
    std::string folder;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"the database's folder", folder_, false},
      {"a folder enclosing it", parentColon, false},
      {"its Preferences folder", folder_ + "Preferences:", false},
      {"a sibling folder", parentColon + sibling + ":", true},
  };
  SetUpPages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each row, so the expected list holds this row's folder or nothing.
    Settings().IncludesFiles.clear();
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kFileDialog, "ChooseFolderDialog", Answer{noErr, 0, c.folder});
    // The alert is scripted only for a refused folder; an accepted one goes through with the
    // folder dialog alone.
    if (!c.accepted) script.Expect(QuestionKind::kAlert, "STR# 3100 item 81", Answer{});
    Event("b_AddFolder");
    script.Check();
    EXPECT_EQ(Settings().IncludesFiles,
              c.accepted ? std::vector<std::string>{c.folder} : std::vector<std::string>{});
    // The list variable keeps an empty element 0 in front of the entries, so one attached folder
    // makes 2 elements and none makes 1.
    EXPECT_EQ(vars_["lst_JointedFile"].elements.size(), c.accepted ? 2u : 1u);
  }
  // It lies beside the test's folder, not inside it, so the test removes it itself.
  std::filesystem::remove_all(parent / sibling);
}

TEST_F(BackupSettingsPagesTest, AttachedFilesAreNeitherDatabaseFilesNorListedTwice) {
  std::filesystem::create_directories(Posix("Docs"));
  for (const char* name : {"Docs/Notes.txt", "Base.q7r", "Base.rsr", "Other.txt"})
    std::ofstream(Posix(name)) << "x";
  struct Case {
    const char* what;
    std::string file;
    // The rows build on each other: the settings' list is not emptied between them, so this is
    // everything attached so far.
    std::vector<std::string> after;  // the list afterwards
  };
  // A file below the database's folder is stored relative to it and with slashes: folder_ +
  // "Docs:Notes.txt" becomes "./Docs/Notes.txt".
  const std::string notes = "./Docs/Notes.txt";
  const std::vector<Case> cases = {
      {"inside the database's folder", folder_ + "Docs:Notes.txt", {notes}},
      {"already listed", folder_ + "Docs:Notes.txt", {notes}},
      {"already listed, other case", folder_ + "Docs:Notes.txt", {notes}},
      {"the structure", folder_ + "Base.Q7B", {notes}},
      {"its .q7r companion", folder_ + "Base.q7r", {notes}},
      {"its .rsr companion", folder_ + "Base.rsr", {notes}},
      {"the data file", folder_ + "Base.Q7D", {notes}},
      {"the log file", folder_ + "Base.Q7L", {notes}},
      {"another file", folder_ + "Other.txt", {notes, "./Other.txt"}},
  };
  SetUpPages();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // Lists the same file in other letter case, to show that the search for duplicates ignores
    // case.
    if (std::string(c.what) == "already listed, other case")
      Settings().IncludesFiles = {"./DOCS/notes.TXT"};
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kFileDialog, "GetFileDialog", Answer{noErr, 0, c.file});
    // Of the nine rows the first (i = 0) and the last (i = 8) are accepted; the seven between them
    // must raise the alert.
    if (i != 0 && i + 1 != cases.size())
      script.Expect(QuestionKind::kAlert, "This file is allready in the list", Answer{});
    Event("b_Add");
    script.Check();
    if (std::string(c.what) == "already listed, other case") {
      EXPECT_EQ(Settings().IncludesFiles, std::vector<std::string>{"./DOCS/notes.TXT"});
      // Puts the usual spelling back before going on, because the following rows expect it in the
      // list.
      Settings().IncludesFiles = {notes};
      continue;
    }
    EXPECT_EQ(Settings().IncludesFiles, c.after);
  }
  // "b_Remove": nothing selected leaves the list; the selected one goes.
  vars_["lst_JointedFile"].value = 0;
  // Value 0 points at the empty element 0, which means no selection, so nothing may be removed.
  Event("b_Remove");
  EXPECT_EQ(Settings().IncludesFiles.size(), 2u);
  // Element 1 is the first attached file, "./Docs/Notes.txt"; removing it leaves "./Other.txt" in
  // the settings and in the shown list alike.
  vars_["lst_JointedFile"].value = 1;
  Event("b_Remove");
  EXPECT_EQ(Settings().IncludesFiles, std::vector<std::string>{"./Other.txt"});
  EXPECT_EQ(vars_["lst_JointedFile"].elements, (std::vector<std::string>{"", "./Other.txt"}));
}

TEST_F(BackupSettingsPagesTest, TheLogBoxAsksForALogAndForLeaveToStopIt) {
  SetUpPages();
  // Unticked: the daemon refuses to stop a log, the box is ticked again.
  vars_["chk_UseLogFile"].value = 0;
  // Sent without a script, so the question about stopping the log gets the daemon's answer.
  Event("chk_UseLogFile");
  EXPECT_EQ(vars_["chk_UseLogFile"].value, 1);
  EXPECT_EQ(vars_["txt_LogFileName"].text, folder_ + "Base.Q7L");
  EXPECT_TRUE(LogFileIsOpen());
  // A person agrees: the text is emptied (the log stops only on accept).
  {
    platform::test::ScriptedResponder script;
    // Item 1 is the agreement to stop the log.
    script.Expect(QuestionKind::kAlert, "ConfirmStopLogFile", platform::ItemAnswer(1));
    vars_["chk_UseLogFile"].value = 0;
    Event("chk_UseLogFile");
  }
  EXPECT_EQ(vars_["chk_UseLogFile"].value, 0);
  EXPECT_EQ(vars_["txt_LogFileName"].text, "");
  EXPECT_FALSE(vars_["b_Choose_Log"].enabled);
  // The event changes the page alone. The log stays open until accept, so leaving the dialog any
  // other way must not cost the database its log.
  EXPECT_TRUE(LogFileIsOpen());
  // Ticked: the daemon chooses no log, the box is unticked again.
  vars_["chk_UseLogFile"].value = 1;
  // Ticking asks for a log file. With none chosen the box must go back, or it would claim a log
  // while the name is empty.
  Event("chk_UseLogFile");
  EXPECT_EQ(vars_["chk_UseLogFile"].value, 0);
  EXPECT_EQ(vars_["txt_LogFileName"].text, "");
  // "b_Choose_Log" with an existing file sets the flag; a new one does not.
  std::ofstream(Posix("Other.Q7L")) << "";
  {
    // Two choices in turn: "New.Q7L" does not exist on disk and leaves the flag false, "Other.Q7L"
    // was just created and sets it. An empty file is enough, so existence counts and not content.
    platform::test::ScriptedResponder script;
    script
        .Expect(QuestionKind::kFileDialog, "ChooseLogFileDialog",
                Answer{noErr, 0, folder_ + "New.Q7L"})
        .Expect(QuestionKind::kFileDialog, "ChooseLogFileDialog",
                Answer{noErr, 0, folder_ + "Other.Q7L"});
    Event("b_Choose_Log");
    EXPECT_FALSE(BackupSettingsPages().logFileChosen);
    EXPECT_EQ(vars_["txt_LogFileName"].text, folder_ + "New.Q7L");
    Event("b_Choose_Log");
    EXPECT_TRUE(BackupSettingsPages().logFileChosen);
    EXPECT_EQ(vars_["txt_LogFileName"].text, folder_ + "Other.Q7L");
  }
  // A new set-up forgets the flag.
  SetUpPages();
  EXPECT_FALSE(BackupSettingsPages().logFileChosen);
}

// Covers what accept makes of the box, the name and the logFileChosen flag. The shown name left
// alone keeps the log open; the same name picked again closes it and leaves that file pending.
// Another file does the same with its own path, and an unticked box closes the log with nothing
// pending.
TEST_F(BackupSettingsPagesTest, AcceptAppliesTheLogChoice) {
  struct Case {
    const char* what;
    bool logInUse;
    bool ticked;
    std::string text;  // "" keeps the shown text
    bool chosen;
    bool logOpenAfter;
    std::string pending;
  };
  const std::string same = "<same>";
  const std::vector<Case> cases = {
      {"in use, unchanged", true, true, same, false, true, ""},
      {"in use, the same file picked again", true, true, same, true, false, same},
      {"in use, another file", true, true, "New.Q7L", false, false, "New.Q7L"},
      {"in use, unticked", true, false, "", false, false, ""},
      {"none in use, a file named", false, true, "New.Q7L", false, false, "New.Q7L"},
      {"none in use, unticked", false, false, "", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier rows may have closed the log or left it open, so the wanted starting state is made
    // here.
    if (c.logInUse && !LogFileIsOpen()) {
      ASSERT_EQ(SelectNewLogFile("Base.Q7L"), noErr);
    }
    if (!c.logInUse && LogFileIsOpen()) {
      ASSERT_EQ(CloseLogFile(), noErr);
    }
    // The pending name is kept in two places, the log engine and the backup module. Both are
    // checked at the end, so both are cleared at the start.
    ASSERT_EQ(SetPendingLogFileName(""), noErr);
    BackupModule().pendingLogFilePath.reset();
    vars_.vars.clear();
    SetUpPages();
    vars_["chk_UseLogFile"].value = c.ticked;
    // "<same>" stands for the log's own path and an empty entry empties the text; other names get
    // the database's folder in front.
    const std::string text = c.text == same   ? folder_ + "Base.Q7L"
                             : c.text.empty() ? ""
                                              : folder_ + c.text;
    vars_["txt_LogFileName"].text = text;
    // Must come after SetUpPages, which clears the flag.
    BackupSettingsPages().logFileChosen = c.chosen;
    EXPECT_EQ(AcceptBackupPages(&form_), 0);
    EXPECT_EQ(LogFileIsOpen(), c.logOpenAfter);
    const std::string pending = c.pending == same   ? folder_ + "Base.Q7L"
                                : c.pending.empty() ? ""
                                                    : folder_ + c.pending;
    EXPECT_EQ(GetPendingLogFileName(), pending);
    // value_or lets an unset path and an empty one both count as nothing pending.
    EXPECT_EQ(BackupModule().pendingLogFilePath.value_or(""), pending);
  }
}

// The pages read back give the settings they were filled from, field for
// field, and Backup.xml holds them.
TEST_F(BackupSettingsPagesTest, SettingsRoundTripThroughThePagesAndBackupXml) {
  // Weekly[5] is unticked but has an hour of its own, so an hour must survive even when its box is
  // off. Sixty times 90 gives 5400 s back from the minutes unit.
  auto weekly = [](BackupSettings& s) {
    s.Frequency = kBackupWeekly;
    s.WeeklyEvery = 2;
    s.Weekly[0] = {true, 6 * 3600};
    s.Weekly[3] = {true, 22 * 3600 + 1800};
    s.Weekly[5] = {false, 3600};
    s.Redundancy = 8;
    s.Interlacing = 64;
    s.CompressionRate = 1;
    s.FileSegmentationDefaultSize = 650;
    s.TryToBackupAfter = 5400;
    s.TransactionTimeout = 45;
    s.IncludesFiles = {"./Docs/Notes.txt", "Disk:Elsewhere:"};
  };
  // Takes values without a ready pop-up item: 7 * 3600 + 5 * 60 = 25500 s, shown as "07:05", and
  // segments of 123 MB. Both must return through the text shown for them.
  auto monthly = [](BackupSettings& s) {
    s.Frequency = kBackupMonthly;
    s.MonthlyEvery = 3;
    s.MonthlyDay = 29;
    s.MonthlyHour = 7 * 3600 + 5 * 60;
    s.EraseOldBackupBefore = true;
    s.SetNumberEnable = false;
    s.SetNumberValue = 9;
    s.AbortIfBackupFail = true;
    s.RetryCountBeforeAbort = 2;
    s.WaitForEndOfTransaction = true;
    s.TryBackupAtTheNextScheduledDate = true;
    s.TryToBackupAfter = 7200;
    s.TransactionTimeout = 600;
    s.AutomaticRestore = true;
    s.AutomaticLogIntegration = false;
    s.AutomaticRestart = false;
    s.BackupIfDataChange = true;
    s.IncludeStructureFile = false;
    s.Redundancy = 32;
    s.Interlacing = 16;
    s.CompressionRate = 2;
    s.FileSegmentationDefaultSize = 123;  // no item of its own
  };
  // Also sets the daily fields while the hourly radio is on: settings of a frequency that is not
  // chosen must be kept as well.
  auto hourly = [](BackupSettings& s) {
    s.Frequency = kBackupHourly;
    s.HourlyEvery = 6;
    s.HourlyStartingAt = 1800;
    s.DailyEvery = 4;
    s.DailyHour = 12 * 3600;
    s.TryToBackupAfter = 45;
    s.TransactionTimeout = 120;
  };
  const std::vector<std::pair<const char*, std::function<void(BackupSettings&)>>> sets = {
      {"defaults", [](BackupSettings&) {}},
      {"weekly", weekly},
      {"monthly", monthly},
      {"hourly", hourly},
  };
  for (const auto& [what, set] : sets) {
    SCOPED_TRACE(what);
    BackupSettings wanted = Defaults();
    set(wanted);
    Settings() = wanted;
    vars_.vars.clear();
    SetUpPages();
    // Every shown setting made different: what is written comes from the
    // pages.
    BackupSettings scrambled = Defaults();
    // The pages are already filled from the wanted settings, so damaging the module's copy now
    // shows up any field that accept fails to read back.
    scrambled.IncludeDataFile = !wanted.IncludeDataFile;
    scrambled.IncludeStructureFile = !wanted.IncludeStructureFile;
    scrambled.DestinationFolder = "Nowhere:";
    // Adding 1 modulo 5 stays within 0 to 4 and cannot give the wanted frequency itself.
    scrambled.Frequency = (wanted.Frequency + 1) % 5;
    scrambled.HourlyEvery = scrambled.DailyEvery = scrambled.WeeklyEvery = 77;
    scrambled.MonthlyEvery = 77;
    // 4321 seconds is 1:12:01. The odd second cannot come from an "HH:MM" text, so a leftover is
    // easy to tell.
    scrambled.HourlyStartingAt = scrambled.DailyHour = scrambled.MonthlyHour = 4321;
    for (BackupWeekday& d : scrambled.Weekly) d = {true, 4321};
    scrambled.MonthlyDay = 13;
    scrambled.WaitForEndOfTransaction = !wanted.WaitForEndOfTransaction;
    scrambled.TransactionTimeout = scrambled.TryToBackupAfter = 4321;
    scrambled.TryBackupAtTheNextScheduledDate = !wanted.TryBackupAtTheNextScheduledDate;
    scrambled.AbortIfBackupFail = !wanted.AbortIfBackupFail;
    scrambled.RetryCountBeforeAbort = 77;
    scrambled.AutomaticRestore = !wanted.AutomaticRestore;
    scrambled.AutomaticLogIntegration = !wanted.AutomaticLogIntegration;
    scrambled.AutomaticRestart = !wanted.AutomaticRestart;
    scrambled.BackupIfDataChange = !wanted.BackupIfDataChange;
    scrambled.SetNumberEnable = !wanted.SetNumberEnable;
    scrambled.SetNumberValue = 77;
    scrambled.CompressionRate = wanted.CompressionRate == 1 ? 2 : 1;
    // Two candidates are needed because one could equal the wanted value: a wanted 16 gives 32,
    // and a wanted 8 or 32 gives 16.
    scrambled.Redundancy = wanted.Redundancy == 16 ? 32 : 16;
    scrambled.Interlacing = wanted.Interlacing == 16 ? 32 : 16;
    scrambled.FileSegmentationDefaultSize = 77;
    scrambled.EraseOldBackupBefore = !wanted.EraseOldBackupBefore;
    // Accept does not rebuild this list from the page; the add and remove buttons change it in the
    // settings directly. Scrambling it would lose the wanted entries.
    scrambled.IncludesFiles = wanted.IncludesFiles;  // the list is edited in place
    Settings() = scrambled;
    ASSERT_EQ(AcceptBackupPages(&form_), 0);
    BackupSettings readBack;
    // A second reader with its own settings object, so the comparison rests on what is in the file
    // and not on the module's memory.
    BackupPrefsFile reader(&readBack, nullptr, BackupModule().prefsFile->GetPlace());
    ASSERT_EQ(reader.ReadBackupPrefs(BackupModule().prefsFile->GetBackupPrefsFilePath()), 0);
    // What the pages do not show stays with the file's entry.
    wanted.LastBackupPath = readBack.LastBackupPath;
    // These fields have no editable object, so accept cannot bring them back from the pages.
    // Taking them from the file limits the comparison to what the pages do carry.
    wanted.LastBackupLogPath = readBack.LastBackupLogPath;
    wanted.CurrentBackupSet = readBack.CurrentBackupSet;
    wanted.LastBackupDate = readBack.LastBackupDate;
    wanted.LastBackupTime = readBack.LastBackupTime;
    EXPECT_EQ(readBack, wanted);
    // The live settings must match the file in full, including the fields just copied.
    EXPECT_EQ(Settings(), readBack);
  }
}

// A log chosen while none was in use waits for a backup: the person is
// asked to back up now, and yes asks the scheduler for one.
TEST_F(BackupSettingsPagesTest, APendingLogAsksForABackupAfterTheDialog) {
  // No path is pending yet, so the function returns at once without a question.
  EXPECT_FALSE(ConfirmBackupForPendingLog()) << "nothing pending: nothing asked";
  EXPECT_FALSE(IsBackupRequested());
  BackupModule().pendingLogFilePath = folder_ + "New.Q7L";
  {
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kAlert, "STR# 3100 item 131", platform::ItemAnswer(2));
    // False although the question was put: the result tells whether a backup was requested. Item 2
    // is the refusal.
    EXPECT_FALSE(ConfirmBackupForPendingLog()) << "a person says no";
  }
  EXPECT_FALSE(IsBackupRequested());
  // Yes, or the daemon's default (a backup loses nothing): one is asked.
  for (bool daemon : {false, true}) {
    // Withdraws the request of the previous pass, so that IsBackupRequested() below reflects this
    // one.
    SetBackupRequested(false);
    platform::test::ScriptedResponder script;
    // Ending the script at once leaves nobody to answer, as in the daemon. The pending path set
    // above is still there on this second pass, so agreeing does not clear it.
    if (daemon)
      platform::sim::EndResponderScript();
    else
      script.Expect(QuestionKind::kAlert, "STR# 3100 item 131", platform::ItemAnswer(1));
    EXPECT_TRUE(ConfirmBackupForPendingLog());
    EXPECT_TRUE(IsBackupRequested());
  }
  // The request is global as well, and TearDown here does not name it, so the test withdraws it
  // itself.
  SetBackupRequested(false);
}

}  // namespace
