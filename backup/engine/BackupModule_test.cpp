/*
 * Drives the backup process, the start rule and the backup command on a clock the tests advance,
 * with the engine's backup replaced by a scripted list of results. The fixture resets the module,
 * gives it resources, a journal and a temporary folder, and installs the fake through the
 * runBackup hook. The tests then walk the cooperative processes and compare the number of tries,
 * the stored result, the scheduler and the journal. The fake's script and the runner's events are
 * globals shared by the tests, so SetUp clears them after the module's reset.
 */
#include "backup/engine/BackupModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backup/engine/BackupJournal.h"
#include "backup/engine/BackupPrefsFile.h"
#include "backup/engine/BackupRequests.h"
#include "backup/engine/BackupScheduler.h"
#include "backup/engine/BackupTestSupport.h"
#include "engine/data/cache/CacheFlush.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VFile.h"
#include "framework/system/VXmlPrefs.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/VariableAccess.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "server/clients/ClientServerState.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ShellTestSupport.h"

namespace {

// The engine's RunBackup stand-in: answers the results in turn (the last
// one again when they run out) and notes the tick of every run.
struct FakeBackupRuns {
  // Needs at least one entry before a run, since the index of the answer is taken as the smaller
  // size minus one.
  std::vector<SInt16> results;
  std::vector<UInt32> ticks;
};
FakeBackupRuns gModuleRuns;

SInt16 FakeRunBackup() {
  // Noted first, so the size of ticks is the number of this run, counted from 1.
  gModuleRuns.ticks.push_back(TickCount());
  // With {1409} a third run takes min(3, 1) - 1 = 0 and answers 1409 again; with {1409, 1411, 0}
  // the second run takes index 1.
  const size_t i = std::min(gModuleRuns.ticks.size(), gModuleRuns.results.size()) - 1;
  // RunEngineBackup reads its answer from lastResult; the fake stands in for that whole function
  // and so leaves the same trace.
  BackupModule().lastResult = gModuleRuns.results[i];
  return gModuleRuns.results[i];
}

// What a code-runner hook was called with, and whether it refuses the work.
std::vector<SInt16> gRunnerEvents;
bool gRunnerRefuses = false;

class BackupModuleTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    // Comes before the objects are built and the hook is set, because a reset drops the state and
    // puts the default hooks back.
    ResetBackupModuleForTests();
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
    dir_ = platform::test::MakeTempFolder("q7bkmod.");
    ASSERT_FALSE(dir_.empty());
    ASSERT_NO_FATAL_FAILURE(OpenResourcesAndBackupModule());
    BackupModuleState& module = BackupModule();
    // Set directly instead of through OpenBackupJournal, so the file lands in the temporary folder
    // whatever data file is open.
    module.journal = std::make_unique<BackupJournal>(Colon("Journal.txt"));
    gModuleRuns = {};
    gRunnerEvents.clear();
    gRunnerRefuses = false;
    // Without this the process would run the engine's real backup.
    BackupHooks().runBackup = FakeRunBackup;
    // The start rule starts nothing while no database is open.
    shell::AppGlobals().databaseOpen = 1;
  }
  void TearDown() override {
    // Drops the module's objects while the framework and the temporary folder still exist.
    ResetBackupModuleForTests();
    LangHooks().codeRunner = nullptr;
    shell::AppGlobals().databaseOpen = 0;
    server::ServerActivityFlag = 0;
    engine_cache::ResetForTests();
    TermFramework();
    platform::CloseAllResFiles();
    EXPECT_TRUE(platform::test::RemoveTempFolder(dir_));
    SchedulerFixture::TearDown();
  }

  std::string Colon(const std::string& name) const {
    return platform::ColonPathFromPosix(dir_ + "/" + name);
  }
  std::string JournalText() const {
    // The journal puts a number into the name it was given, so Journal.txt is read back as
    // Journal[001].txt. A file that was never written reads as empty text, which suits the rows
    // that expect no entry.
    std::ifstream in(dir_ + "/Journal[001].txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  BackupSettings& Settings() { return *BackupModule().settings; }
  BackupScheduler& Scheduler() { return *BackupModule().scheduler; }

  // A schedule that is due at once: daily, never backed up, armed.
  void MakeDue() {
    Settings().Frequency = kBackupDaily;
    Settings().DailyEvery = 1;
    Scheduler().ArmBackupScheduler();
  }

  // Walks the processes, a few ticks at a time, until the backup process
  // has ended; false when it has not after a long while.
  bool RunUntilBackupEnds() {
    // Each step moves the clock by half a second, so a wait of 3600 ticks takes about 120 steps.
    // The limit turns a process that never ends into a failed expectation instead of a hang.
    for (int i = 0; i < 20000 && BackupModule().backupProcess != 0; ++i) {
      Walk();
      clock_.AdvanceTicks(30);
    }
    return BackupModule().backupProcess == 0;
  }

  std::string dir_;
};

// ---- The retry table of the backup process ----

struct RetryCase {
  // One row: the settings and the scripted results going in, then the number of runs and the state
  // expected once the process has ended.
  const char* name;
  bool abortIfFail;
  SInt32 retryCount;
  bool tryAtNextDate;
  bool scheduled;  // due by the schedule (else asked, with the scheduler disarmed)
  // The last entry repeats, so a single 1409 means that every try fails.
  std::vector<SInt16> results;
  size_t runs;
  SInt16 finalResult;
  // Counts backups given up until the next date, not failed tries: the row with three failures
  // expects 0.
  SInt32 missed;
  bool armedAfter;
  const char* journalEntry;  // expected in the journal, or null for none
};

TEST_F(BackupModuleTest, ScheduledFailuresAreRetriedOrAbandonedAsTheSettingsSay) {
  // In the first row the tries left go 3, 2, 1, 0 and the third failure abandons. In the cancel
  // row a count of 1 would abandon at once if a cancel used up a try; instead the scheduler stays
  // armed and one missed backup is counted.
  const RetryCase cases[] = {
      {"three tries then abandoned",
       true,
       3,
       false,
       true,
       {1409},
       3,
       kBackupAbandoned,
       0,
       false,
       "*** The number of backup try is reached, the backup scheduler is stopped."},
      {"retried at the next date", true, 3, true, true, {1409}, 1, 1409, 1, true, nullptr},
      {"a cancel is neither retried nor counted",
       true,
       1,
       false,
       true,
       {1406},
       1,
       kBackupCancelled,
       1,
       true,
       nullptr},
      {"a later success ends the tries",
       false,
       5,
       false,
       true,
       {1409, 1411, 0},
       3,
       kBackupDone,
       0,
       true,
       nullptr},
      {"asked, not scheduled: no retry", true, 3, false, false, {1409}, 1, 1409, 0, false, nullptr},
      {"a success while disarmed arms the scheduler",
       false,
       5,
       false,
       false,
       {0},
       1,
       kBackupDone,
       0,
       true,
       "*** Backup scheduler started."},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once for this test, so each row first undoes the
    // previous set-up. The last one is undone by the framework's own TearDown.
    TearDown();
    SetUp();
    Settings().AbortIfBackupFail = c.abortIfFail;
    Settings().RetryCountBeforeAbort = c.retryCount;
    Settings().TryBackupAtTheNextScheduledDate = c.tryAtNextDate;
    Settings().TryToBackupAfter = 60;
    // Left out, the scheduler stays disarmed, the process finds no backup due and makes a single
    // try.
    if (c.scheduled) MakeDue();
    gModuleRuns.results = c.results;

    ASSERT_NE(StartBackupProcess(), 0);
    ASSERT_TRUE(RunUntilBackupEnds());

    EXPECT_EQ(gModuleRuns.ticks.size(), c.runs);
    // Tries lie TryToBackupAfter apart on the clock (the walk's steps aside).
    for (size_t i = 1; i < gModuleRuns.ticks.size(); ++i) {
      const UInt32 gap = gModuleRuns.ticks[i] - gModuleRuns.ticks[i - 1];
      // Sixty seconds are 3600 ticks. The 200 ticks of slack cover the 30-tick clock steps and the
      // yields around a try.
      EXPECT_GE(gap, 3600u);
      EXPECT_LT(gap, 3600u + 200u);
    }
    EXPECT_EQ(BackupModule().lastResult, c.finalResult);
    EXPECT_EQ(Scheduler().GetMissedBackups(), c.missed);
    EXPECT_EQ(Scheduler().IsBackupSchedulerArmed(), c.armedAfter);
    const std::string journal = JournalText();
    // Rows without an entry are strict: the word "scheduler" may not occur in the journal at all,
    // neither for a start nor for a stop.
    if (c.journalEntry != nullptr)
      EXPECT_NE(journal.find(c.journalEntry), std::string::npos) << journal;
    else
      EXPECT_EQ(journal.find("scheduler"), std::string::npos) << journal;
  }
}

TEST_F(BackupModuleTest, AQuitEndsTheWaitBetweenTries) {
  MakeDue();
  Settings().TryToBackupAfter = 60;
  gModuleRuns.results = {1409};
  ASSERT_NE(StartBackupProcess(), 0);
  // Enough rounds for the three opening yields and the first try, after which the process sleeps
  // until its retry.
  Walk(10);
  ASSERT_EQ(gModuleRuns.ticks.size(), 1u);
  // The process reads the flag when its delay is over and leaves the loop before another try, so
  // the count of runs stays at 1.
  shell::AppGlobals().quitRequested = 1;
  EXPECT_TRUE(RunUntilBackupEnds());
  // TearDown does not clear this flag, and left raised it would stop the retries of later tests.
  shell::AppGlobals().quitRequested = 0;
  EXPECT_EQ(gModuleRuns.ticks.size(), 1u);
}

// ---- One backup process, and the code-runner's events ----

TEST_F(BackupModuleTest, OnlyOneBackupProcessRuns) {
  gModuleRuns.results = {0};
  const SInt16 first = StartBackupProcess();
  ASSERT_NE(first, 0);
  EXPECT_EQ(shell::GetProcessKind(first), kBackupProcessKind);
  // The processes have not been walked since the first start, so its number is still in the state
  // and is returned instead of a new process.
  EXPECT_EQ(StartBackupProcess(), first);
  ASSERT_TRUE(RunUntilBackupEnds());
  EXPECT_EQ(gModuleRuns.ticks.size(), 1u);
}

TEST_F(BackupModuleTest, TheCodeRunnerSeesTheProcessStartAndEndAndMayRefuseTheWork) {
  LangHooks().codeRunner = [](CompiledHostInterface*) {
    gRunnerEvents.push_back(language::CompiledSelector());
    // Refuses at the start event alone. CallCodeRunner clears the status before the call, so
    // leaving it untouched means the work is accepted.
    if (gRunnerRefuses && language::CompiledSelector() == 11) language::CompiledResultCode() = -1;
  };
  gModuleRuns.results = {0};
  // Both rounds share one fixture, so the events and ticks are cleared by hand.
  for (bool refuses : {false, true}) {
    SCOPED_TRACE(refuses ? "refused" : "accepted");
    gRunnerEvents.clear();
    gModuleRuns.ticks.clear();
    gRunnerRefuses = refuses;
    ASSERT_NE(StartBackupProcess(), 0);
    ASSERT_TRUE(RunUntilBackupEnds());
    // A refused process skips the end event along with the backup, so 12 is seen only when 11 was
    // accepted.
    const std::vector<SInt16> expected =
        refuses ? std::vector<SInt16>{11} : std::vector<SInt16>{11, 12};
    EXPECT_EQ(gRunnerEvents, expected);
    EXPECT_EQ(gModuleRuns.ticks.size(), refuses ? 0u : 1u);
  }
}

// ---- Result texts ----

TEST_F(BackupModuleTest, ResultTextsComeFromTheModuleStringList) {
  // Covers every code with a text, plus neighbours without one: 1402 lies between the abandoned
  // code and the range, and 1414 is one past its end.
  const struct {
    SInt16 code;
    const char* text;
  } cases[] = {
      {0, "The backup is done."},
      {1401, "The scheduled backup failed too many times: the backup scheduler is stopped."},
      {1404, "The backup was refused: the calling process is inside a transaction."},
      {1405, "Processes with transactions are still running: the backup could not start."},
      {1406, "The backup was cancelled."},
      {1407, "The backup destination folder cannot be created."},
      {1408, "The log archive could not be written."},
      {1409, "The archive could not be written."},
      {1410, "The archive to check was not found."},
      {1411, "The archive check found an error."},
      {1412, "The log archive to check was not found."},
      {1413, "The log archive check found an error."},
      {1415, ""},
      {-1, ""},
      {1402, ""},
      {1414, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetBackupResultText(c.code), c.text) << c.code;
}

// ---- The start rule of the flush process ----

struct StartRuleCase {
  // One row: whether a backup needs changed data, the two signs of a change, the two reasons to
  // start, then the expected outcome.
  const char* name;
  bool onlyIfDataChanged;
  bool stampChanged;
  bool dirty;
  bool requested;
  bool due;
  bool started;
  SInt32 missed;
};

TEST_F(BackupModuleTest, TheStartRuleBacksUpWhenDueAndSomethingChanged) {
  const StartRuleCase cases[] = {
      {"due, every time", false, false, false, false, true, true, 0},
      {"due, nothing changed", true, false, false, false, true, false, 1},
      {"due, the data changed", true, true, false, false, true, true, 0},
      {"due, the cache is dirty", true, false, true, false, true, true, 0},
      {"asked, nothing changed", true, false, false, true, false, true, 0},
      {"not due", false, true, true, false, false, false, 0},
  };
  for (const StartRuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    gModuleRuns.results = {0};
    Settings().BackupIfDataChange = c.onlyIfDataChanged;
    if (c.due) MakeDue();
    FlushState().dataModificationStamp = 40;
    // A change is a difference between the two stamps: 40 against 39 means the data was modified
    // since the last backup, 40 against 40 that it was not.
    BackupModule().dataModificationStampAtBackup = c.stampChanged ? 39 : 40;
    // Unwritten cache data counts as a change even when the stamps agree.
    FlushState().dirty = c.dirty ? 1 : 0;
    if (c.requested) Scheduler().SetBackupRequested(true);

    BackupStartRule();

    EXPECT_EQ(BackupModule().backupProcess != 0, c.started);
    // A backup that is due but skipped because nothing changed is counted as missed.
    EXPECT_EQ(Scheduler().GetMissedBackups(), c.missed);
    // A start must use up the request, or the next pass would start another backup.
    EXPECT_FALSE(Scheduler().IsBackupRequested() && c.started);
    // The flag is expected exactly in the due-but-skipped row, and stays down when a backup starts
    // or none is due.
    EXPECT_EQ(server::ServerActivityFlag != 0, !c.started && c.due);
    if (c.started) {
      // The start takes over the current stamp, so the same changes are not taken as new ones at
      // the next date.
      EXPECT_EQ(BackupModule().dataModificationStampAtBackup, 40u);
      // Lets the process finish before the next row destroys the state it works on.
      ASSERT_TRUE(RunUntilBackupEnds());
    }
  }
}

TEST_F(BackupModuleTest, TheStartRuleWaitsWhileTheProgramQuitsOrNoDatabaseIsOpen) {
  MakeDue();
  for (int which = 0; which < 2; ++which) {
    // One obstacle at a time: first no open database, then an open one while the program quits.
    // The schedule is due in both rounds.
    shell::AppGlobals().databaseOpen = which == 0 ? 0 : 1;
    shell::AppGlobals().quitting = which == 1 ? 1 : 0;
    BackupStartRule();
    EXPECT_EQ(BackupModule().backupProcess, 0) << which;
  }
  shell::AppGlobals().quitting = 0;
}

TEST_F(BackupModuleTest, TheStartRuleForgetsABackupProcessThatEnded) {
  // A number that names no running process any more.
  BackupModule().backupProcess = 77;
  // Nothing is due or asked for here, so the rule clears the number and starts no new process.
  BackupStartRule();
  EXPECT_EQ(BackupModule().backupProcess, 0);
}

TEST_F(BackupModuleTest, ADailyScheduleFiresFromTheFlushPass) {
  // 1 March 2026, 10:00 local; the last backup the day before at 02:00.
  clock_.SetUnixSeconds(1772359200);
  Settings().Frequency = kBackupDaily;
  Settings().DailyEvery = 1;
  // Times of day are in seconds: 2 * 3600 is 02:00. With the last backup on 28 February at 02:00,
  // the next falls on 1 March at 02:00, eight hours before the clock's time.
  Settings().DailyHour = 2 * 3600;
  Settings().LastBackupDate = DateRecord{28, 2, 2026};
  Settings().LastBackupTime = 2 * 3600;
  Scheduler().ArmBackupScheduler();
  gModuleRuns.results = {0};
  // The flush pass reaches the start rule through this hook, so the test covers the path from the
  // pass to the backup.
  FlushHooks().backupStartRule = BackupStartRule;
  CacheFlushPass();
  ASSERT_NE(BackupModule().backupProcess, 0);
  ASSERT_TRUE(RunUntilBackupEnds());
  EXPECT_EQ(gModuleRuns.ticks.size(), 1u);
}

TEST_F(BackupModuleTest, BackupXmlEditedByHandIsTakenAtTheNextRound) {
  BackupModuleState& module = BackupModule();
  BackupPrefsPlace place;
  place.databaseFolder = platform::ColonPathFromPosix(dir_) + ":";
  place.dataFilePath = Colon("Base.Q7D");
  // Replaces the prefs file alone: it writes into the same settings and scheduler, but looks for
  // Backup.xml under the temporary folder.
  module.prefsFile =
      std::make_unique<BackupPrefsFile>(module.settings.get(), module.scheduler.get(), place);
  std::filesystem::create_directories(dir_ + "/Preferences/Backup");
  const std::string path = module.prefsFile->GetBackupPrefsFilePath();
  // Changes a single key and saves, as an edit outside the program would. A failed ASSERT inside
  // leaves the lambda, not the test.
  const auto writeRetries = [&](const char* count) {
    VFile file(path);
    VXmlPrefsFile prefs(&file, kBackupPrefsNamespace);
    ASSERT_TRUE(prefs.LoadFromFile());
    ASSERT_TRUE(prefs.SetString(
        "/PreferencesQ7/Backup/Settings/Advanced/BackupFailure/RetryCountBeforeAbort", count));
    ASSERT_EQ(prefs.SaveToFile(), 0);
  };
  writeRetries("7");
  BackupStartRule();  // the first look only remembers the date
  // The file says 7 by now, but the settings in memory still hold 5.
  EXPECT_EQ(Settings().RetryCountBeforeAbort, 5);

  writeRetries("9");
  FSRef file;
  ASSERT_EQ(FSMakeRefFromColonPath(path, &file), noErr);
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(file, &info), noErr);
  // The two writes may fall within the same second and carry equal dates, so the modification date
  // is moved forward by hand to make the edit visible.
  ASSERT_EQ(FSSetCatalogDates(file, info.createDate, info.contentModDate + 10), noErr);
  // Gives the reload something to clear; the last expectation checks that it did.
  Scheduler().CountMissedBackup();

  BackupStartRule();
  EXPECT_EQ(Settings().RetryCountBeforeAbort, 9);
  EXPECT_EQ(Scheduler().GetMissedBackups(), 0);
}

// ---- Command 887 ----

// The name of the process the command runs in: a whole Str31.
const unsigned char kCommandProcessName[32] = "\x07Command";

TEST_F(BackupModuleTest, TheCommandWaitsForTheBackupItAskedForAndTakesItsResult) {
  // The flush process: the start rule at every pass, woken by a request.
  static SInt16 flush = 0;
  flush = shell::NewProcessEntry(
      [] {
        for (;;) {
          BackupStartRule();
          // Ten seconds between passes, so the command depends on the wake hook to get a prompt
          // start.
          shell::DelayProcess(shell::GetCurrentProcessNumber(), 600);
          shell::YieldProcess();
        }
      },
      1, 0, 0);
  // A delay of 0 makes the sleeping process ready again at the next walk.
  FlushHooks().wakeFlushProcess = [] { shell::DelayProcess(flush, 0); };
  for (const SInt16 result : {SInt16(0), SInt16(1409)}) {
    SCOPED_TRACE(result);
    gModuleRuns = {};
    gModuleRuns.results = {result};
    // Static for the same reason as the flush number, and therefore set again in each round; -1 is
    // neither of the two values OK can take.
    static SInt32 ok;
    static bool finished;
    ok = -1;
    finished = false;
    ASSERT_NE(shell::StartProcess(
                  [] {
                    RunBackupCommand();
                    ok = ProcessOKValue();
                    finished = true;
                  },
                  -1, 256 * 1024, kCommandProcessName, 0, shell::kDefaultProcessKind),
              0);
    for (int i = 0; i < 2000 && !finished; ++i) {
      Walk();
      clock_.AdvanceTicks(10);
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(gModuleRuns.ticks.size(), 1u);
    // The command turns the backup's result into OK: 1 for result 0, and 0 for the failure 1409.
    EXPECT_EQ(ok, result == 0 ? 1 : 0);
    EXPECT_FALSE(Scheduler().IsBackupRequested());
  }
}

TEST_F(BackupModuleTest, TheCommandWakesARunningBackupAndAnswersAtOnce) {
  MakeDue();
  // In seconds, so 36000 ticks: long enough for the command to find the process asleep between two
  // tries.
  Settings().TryToBackupAfter = 600;
  gModuleRuns.results = {1409, 0};
  ASSERT_NE(StartBackupProcess(), 0);
  Walk(10);  // the first try failed; the process sleeps for ten minutes
  ASSERT_EQ(gModuleRuns.ticks.size(), 1u);
  SInt32 ok = -1;
  ASSERT_TRUE(RunToEnd(kCommandProcessName, [&] {
    RunBackupCommand();
    ok = ProcessOKValue();
  }));
  // The command does not wait for the backup it wakes, so OK is 0 although the later try will
  // succeed.
  EXPECT_EQ(ok, 0);
  // The first try left 1409 here, and the process stores its own result only after its last try,
  // so the -1 was put there by the command.
  EXPECT_EQ(BackupModule().lastResult, kBackupNotDone);
  // Woken, the backup tries again without waiting out its delay.
  Walk(10);
  EXPECT_EQ(gModuleRuns.ticks.size(), 2u);
  // The second scripted result is 0, which ends the tries and lets the process finish.
  EXPECT_TRUE(RunUntilBackupEnds());
}

}  // namespace
