#include "app/ServerShutdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ResetForTests.h"
#include "app/ServerSession.h"
#include "engine/index/jobs/IndexJobs.h"
#include "platform/Log.h"
#include "platform/ResponderTestSupport.h"
#include "server/clients/BackupSeam.h"
#include "server/clients/ClientServerState.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/QuitApplication.h"
#include "shell/Scheduler.h"
#include "shell/ServerSettings.h"
#include "shell/ShellServices.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"
#include "shell/ui/ResetUiForTests.h"

namespace app {
namespace {

const unsigned char kName[] = "\001p";

class ServerShutdownTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    current_ = this;
    SchedulerFixture::SetUp();
    app::ResetForTests();
    ServerShutdownHooks& hooks = CurrentServerShutdownHooks();
    hooks.countClientGroups = [] { return current_->groups_; };
    hooks.notifyComponents = [](bool down) { current_->components_.push_back(down); };
    hooks.exclusiveTransaction = [] { return current_->exclusive_; };
    hooks.databaseOpen = [] { return current_->databaseOpen_; };
    // Three core processes, then one client process in slot 4.
    for (int i = 0; i < 4; ++i)
      shell::StartProcess(
          [] {
            shell::ClearWaitForStart();
            for (;;) shell::YieldProcess();
          },
          1, 0, kName, 0, shell::kDefaultProcessKind);
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view line) { log_.emplace_back(line); });
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    ClearIndexJobs();
    BackgroundIndexProcessNumber() = 0;
    server::Backup() = server::BackupHooks{};
    server::ListenerProcessNumber = 0;
    app::ResetForTests();
    shell::ResetUiForTests();
    SchedulerFixture::TearDown();
  }
  shell::taskuser* Client() { return shell::GetContextAt(4); }
  // Passes every `step` ticks until the shut-down finishes or `limit` ticks
  // went by; answers the ticks it took (or limit + 1), collecting the
  // notices the client process received.
  UInt32 RunUntilDone(ServerShutdownState* state, UInt32 limit, UInt32 step = 30) {
    const UInt32 start = TickCount();
    for (;;) {
      const bool done = ServerShutdownPass(state);
      if (Client()->shutdownNoticePending) {
        notices_.push_back(Client()->shutdownNoticeSeconds);
        Client()->shutdownNoticePending = 0;  // as the reply sender does
      }
      if (done) return TickCount() - start;
      if (TickCount() - start > limit) return limit + 1;
      clock_.AdvanceTicks(step);
    }
  }

  // The log lines that start with `prefix`.
  std::vector<std::string> LogLines(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : log_)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }

  SInt32 groups_ = 1;
  std::vector<std::string> log_;
  bool exclusive_ = false;
  bool databaseOpen_ = true;
  std::vector<bool> components_;
  std::vector<SInt32> notices_;
  // The test running, for the hooks (plain functions).
  static inline ServerShutdownTest* current_ = nullptr;
};

TEST_F(ServerShutdownTest, TheQuitModeDecidesHowTheClientsAreTreated) {
  struct Case {
    const char* name;
    SInt16 mode;
    bool databaseOpen, exclusive;
    bool confirmed, timed;
    SInt16 minutes;
  };
  const Case cases[] = {
      {"SIGINT: one minute of notice", 1, true, false, true, true, 1},
      {"cut the clients now", 0, true, false, true, true, 0},
      {"wait for the clients", -1, true, false, true, false, 0},
      {"ask the operator: the daemon takes the dialog's default", -2, true, false, true, true, 10},
      {"no database: nothing to wait for", -1, false, false, true, true, 0},
      {"no database, not even a question", -2, false, false, true, true, 0},
      {"an exclusive transaction refuses", 1, true, true, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    databaseOpen_ = c.databaseOpen;
    exclusive_ = c.exclusive;
    components_.clear();
    ServerShuttingDown = 0;
    ServerShutdownState state;
    ServerQuitMode = c.mode;
    QuitServer(&state);
    EXPECT_EQ(state.confirmed, c.confirmed);
    EXPECT_EQ(ServerShuttingDown, c.confirmed);
    EXPECT_EQ(ServerQuitMode, -2) << "every request ends with the question mode again";
    if (c.confirmed) {
      EXPECT_EQ(state.timedDisconnect, c.timed);
      EXPECT_EQ(state.minutes, c.minutes);
      EXPECT_EQ(components_, std::vector<bool>{true});
    } else {
      EXPECT_TRUE(components_.empty());
      EXPECT_FALSE(ServerShutdownPass(&state)) << "an unconfirmed shut-down never finishes";
    }
  }
}

// Mode -2 puts the question to the Responder; the answer decides as the
// operator's choice in the dialog would.
TEST_F(ServerShutdownTest, TheOperatorsAnswerDecidesAQuitOfModeMinusTwo) {
  struct Case {
    const char* name;
    platform::Answer answer;
    bool confirmed, timed;
    SInt16 minutes;
  };
  const Case cases[] = {
      {"disconnect after the minutes typed", {noErr, kServerQuitDisconnect, "5"}, true, true, 5},
      {"disconnect, nothing typed: ten minutes", platform::ItemAnswer(kServerQuitDisconnect), true,
       true, 10},
      {"disconnect, no digits typed: at once",
       {noErr, kServerQuitDisconnect, "soon"},
       true,
       true,
       0},
      {"wait for the clients", platform::ItemAnswer(kServerQuitWait), true, false, 0},
      {"cancel", platform::ItemAnswer(kServerQuitCancel), false, false, 0},
      {"closed without an answer", platform::CancelAnswer(), false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kModalDialog, "ServerQuit", c.answer);
    components_.clear();
    ServerShuttingDown = 0;
    ServerShutdownState state;
    ServerQuitMode = -2;
    QuitServer(&state);
    EXPECT_EQ(state.confirmed, c.confirmed);
    EXPECT_EQ(ServerShuttingDown, c.confirmed);
    EXPECT_EQ(ServerQuitMode, -2);
    if (c.confirmed) {
      EXPECT_EQ(state.timedDisconnect, c.timed);
      if (c.timed) {
        EXPECT_EQ(state.minutes, c.minutes);
      }
      EXPECT_EQ(components_, std::vector<bool>{true});
    } else {
      EXPECT_TRUE(components_.empty()) << "the components hear nothing of a cancelled quit";
    }
  }
  // Without a database there is nothing to wait for and nobody is asked.
  platform::test::ScriptedResponder responder;
  databaseOpen_ = false;
  ServerShutdownState state;
  ServerQuitMode = -2;
  QuitServer(&state);
  EXPECT_EQ(state.confirmed, 1);
}

TEST_F(ServerShutdownTest, WhenTheShutdownFinishes) {
  struct Case {
    const char* name;
    SInt16 mode;
    SInt32 groups;
    UInt32 minTicks, maxTicks;  // when the final steps run
  };
  const Case cases[] = {
      {"one minute, no client: at once", 1, 1, 0, 0},
      {"one minute, a client: after the minute", 1, 2, 3601, 3630},
      {"ten minutes, a client", 10, 2, 36001, 36030},
      {"now, with clients", 0, 3, 0, 0},
      {"wait, no client: at once", -1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    groups_ = c.groups;
    ServerShutdownState state;
    ServerQuitMode = c.mode;
    QuitServer(&state);
    const UInt32 took = RunUntilDone(&state, 40000);
    EXPECT_GE(took, c.minTicks);
    EXPECT_LE(took, c.maxTicks);
  }
}

// A request during a shut-down never pushes its end back: a second signal
// 15 s into the minute still ends it at 60 s; a request for less brings
// the end closer; a wait without a limit gets one from a timed request.
TEST_F(ServerShutdownTest, ALaterQuitNeverLengthensAShutdownUnderWay) {
  struct Case {
    const char* name;
    SInt16 first, second;
    UInt32 minTicks, maxTicks;  // from the first request
  };
  const Case cases[] = {
      {"a second signal keeps the minute", 1, 1, 3601, 3630},
      {"a longer notice keeps the minute", 1, 10, 3601, 3630},
      {"waiting for the clients keeps the minute", 1, -1, 3601, 3630},
      {"asking the operator keeps the minute", 1, -2, 3601, 3630},
      {"now ends it now", 10, 0, 900, 900},
      {"a minute ends a wait without a limit", -1, 1, 900 + 3601, 900 + 3630},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    groups_ = 2;
    ServerShutdownState state;
    ServerQuitMode = c.first;
    QuitServer(&state);
    const UInt32 start = TickCount();
    EXPECT_FALSE(ServerShutdownPass(&state));
    clock_.AdvanceTicks(900);
    EXPECT_FALSE(ServerShutdownPass(&state));
    ServerQuitMode = c.second;
    QuitServer(&state);
    EXPECT_EQ(ServerQuitMode, -2);
    EXPECT_TRUE(state.confirmed);
    RunUntilDone(&state, 40000);
    EXPECT_GE(TickCount() - start, c.minTicks);
    EXPECT_LE(TickCount() - start, c.maxTicks);
  }
}

TEST_F(ServerShutdownTest, TheClientsAreToldTheSecondsLeftAboutEveryTwentySeconds) {
  groups_ = 2;
  ServerShutdownState state;
  ServerQuitMode = 1;
  QuitServer(&state);
  RunUntilDone(&state, 4000);
  // At once, then at the first refresh (every 300 ticks and a pass) that
  // comes more than 1,200 ticks after the last notice: 0, 1,320, 2,640.
  EXPECT_EQ(notices_, (std::vector<SInt32>{60, 38, 16}));
  EXPECT_EQ(state.usersShown, 1);
}

TEST_F(ServerShutdownTest, WaitingForTheClientsEndsWhenTheyLeave) {
  groups_ = 3;
  ServerShutdownState state;
  ServerQuitMode = -1;
  QuitServer(&state);
  EXPECT_EQ(RunUntilDone(&state, 100000, 600), 100001u) << "no time limit";
  EXPECT_TRUE(notices_.empty()) << "no countdown to tell";
  groups_ = 1;
  EXPECT_TRUE(ServerShutdownPass(&state));
}

TEST_F(ServerShutdownTest, ClientsLeavingEarlyEndTheNoticePeriod) {
  groups_ = 2;
  ServerShutdownState state;
  ServerQuitMode = 5;
  QuitServer(&state);
  clock_.AdvanceTicks(600);
  EXPECT_FALSE(ServerShutdownPass(&state));
  groups_ = 1;
  EXPECT_TRUE(ServerShutdownPass(&state));
}

TEST_F(ServerShutdownTest, ACancelTellsTheClientsAndTheComponents) {
  groups_ = 2;
  ServerShutdownState state;
  ServerQuitMode = 1;
  QuitServer(&state);
  CancelServerShutdown(&state);
  EXPECT_EQ(state.confirmed, 0);
  EXPECT_EQ(ServerShuttingDown, 0);
  EXPECT_EQ(Client()->shutdownNoticePending, 1);
  EXPECT_EQ(Client()->shutdownNoticeSeconds, kShutdownCancelledNotice);
  EXPECT_EQ(components_, (std::vector<bool>{true, false}));
  EXPECT_EQ(shell::GetContextAt(3)->shutdownNoticePending, 0) << "core processes get no notice";
  clock_.AdvanceTicks(5000);
  EXPECT_FALSE(ServerShutdownPass(&state));
}

// The countdown of a ten-minute shut-down with a client that stays: the
// client hears the seconds left about every 20 seconds, the log gets the
// figures about every 5, and the final steps come after the ten minutes.
TEST_F(ServerShutdownTest, ATenMinuteCountdownTellsTheClientsAndLogsItsFigures) {
  groups_ = 2;
  ServerShutdownState state;
  ServerQuitMode = 10;
  QuitServer(&state);
  const UInt32 took = RunUntilDone(&state, 40000);
  EXPECT_GT(took, 36000u);
  EXPECT_LE(took, 36030u);
  // A notice at once, then at the first refresh more than 1,200 ticks after
  // the last one (refreshes come every 330 ticks with these passes).
  std::vector<SInt32> expected;
  for (SInt32 at = 0; at <= 36000; at += 1320) expected.push_back((36000 - at) / 60);
  EXPECT_EQ(notices_, expected);

  const std::vector<std::string> figures = LogLines("shutting down in ");
  ASSERT_EQ(figures.size(), 110u) << "one line every 330 ticks until 36,030";
  EXPECT_EQ(figures[0], "shutting down in 10 min 0 s: 1 client(s), 1 process(es) at work");
  EXPECT_EQ(figures[1], "shutting down in 9 min 54 s: 1 client(s), 1 process(es) at work");
  EXPECT_EQ(figures.back(), "shutting down in 0 min 0 s: 1 client(s), 1 process(es) at work");
}

// The process figure counts the work of the clients: the core processes,
// the background indexer and the holder of an exclusive transaction are
// left out.
TEST_F(ServerShutdownTest, TheProcessFigureLeavesOutTheServersOwnWork) {
  const SInt16 fifth = shell::StartProcess(
      [] {
        shell::ClearWaitForStart();
        for (;;) shell::YieldProcess();
      },
      1, 0, kName, 0, shell::kDefaultProcessKind);
  ASSERT_EQ(fifth, 5);
  struct Case {
    const char* name;
    SInt16 indexer;
    bool exclusive;
    SInt32 shown;
  };
  const Case cases[] = {
      {"two client processes", 0, false, 2},
      {"one of them the indexer", fifth, false, 1},
      {"the other one holding the server", fifth, true, 0},
  };
  groups_ = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerShutdownState state;
    ServerQuitMode = 1;
    QuitServer(&state);
    BackgroundIndexProcessNumber() = c.indexer;
    exclusive_ = c.exclusive;
    EXPECT_FALSE(ServerShutdownPass(&state));
    EXPECT_EQ(state.processesShown, c.shown);
    exclusive_ = false;
  }
}

// Headless, the countdown window's button is a question to the Responder at
// every refresh: the daemon's policy clicks nothing, a script clicks
// "bCancel". Without clients there is no window, and nothing is asked.
TEST_F(ServerShutdownTest, TheCountdownWindowsButtonCancelsTheShutdown) {
  {
    platform::test::ScriptedResponder responder;
    responder
        .Expect(platform::QuestionKind::kTracking, kShutdownWindowName, platform::ItemAnswer(0))
        .Expect(platform::QuestionKind::kTracking, kShutdownWindowName,
                platform::ItemAnswer(kShutdownCancelItem));
    groups_ = 2;
    ServerShutdownState state;
    ServerQuitMode = 5;
    QuitServer(&state);
    EXPECT_FALSE(ServerShutdownPass(&state));
    EXPECT_EQ(state.confirmed, 1) << "nothing clicked";
    EXPECT_EQ(Client()->shutdownNoticeSeconds, 300);
    clock_.AdvanceTicks(301);
    EXPECT_FALSE(ServerShutdownPass(&state));
    EXPECT_EQ(state.confirmed, 0);
    EXPECT_EQ(state.window, 0);
    EXPECT_EQ(ServerShuttingDown, 0);
    EXPECT_EQ(Client()->shutdownNoticeSeconds, kShutdownCancelledNotice);
    EXPECT_EQ(components_, (std::vector<bool>{true, false}));
    clock_.AdvanceTicks(100000);
    EXPECT_FALSE(ServerShutdownPass(&state)) << "cancelled for good";
  }
  {
    platform::test::ScriptedResponder responder;
    groups_ = 1;
    ServerShutdownState state;
    ServerQuitMode = -1;
    QuitServer(&state);
    EXPECT_EQ(state.window, 0);
    EXPECT_TRUE(ServerShutdownPass(&state));
  }
}

// The daemon answers the quit dialog with its defaults: disconnect the
// clients after the minutes it opens with, which the settings give.
TEST_F(ServerShutdownTest, TheDaemonTakesTheQuitMinutesFromTheSettings) {
  struct Case {
    const char* setting;  // null: not set
    SInt16 minutes;
  };
  for (const Case& c : {Case{nullptr, 10}, Case{"3", 3}, Case{"0", 0}}) {
    SCOPED_TRACE(c.setting ? c.setting : "not set");
    shell::ResetServerSettingsForTests();
    if (c.setting) shell::SetServerSettingForTests(kServerQuitMinutesSetting, c.setting);
    ServerShutdownState state;
    ServerQuitMode = -2;
    QuitServer(&state);
    EXPECT_EQ(state.confirmed, 1);
    EXPECT_EQ(state.timedDisconnect, 1);
    EXPECT_EQ(state.minutes, c.minutes);
  }
}

// A refused quit says why. One that nobody can ask again (a signal's) stays
// requested, with its mode, and is tried on each pass until the exclusive
// transaction ends; any other is dropped.
TEST_F(ServerShutdownTest, AQuitRefusedForAnExclusiveTransaction) {
  for (const UInt8 fromSignal : {0, 1}) {
    SCOPED_TRACE(fromSignal ? "from a signal" : "from a request that can come again");
    log_.clear();
    exclusive_ = true;
    ServerQuitRetried = fromSignal;
    ServerQuitMode = 1;
    ServerQuitRequested = 1;
    ServerShutdownState state;
    // The server window process's passes.
    const auto pass = [&state] {
      if (!ServerQuitRequested) return;
      ServerQuitRequested = 0;
      QuitServer(&state);
    };
    for (int i = 0; i < 3; ++i) pass();
    EXPECT_EQ(state.confirmed, 0);
    EXPECT_EQ(LogLines("quit refused: The server cannot quit while a process holds it in an "
                       "exclusive transaction.")
                  .size(),
              fromSignal ? 3u : 1u);
    EXPECT_EQ(ServerQuitRequested, fromSignal);
    EXPECT_EQ(ServerQuitMode, fromSignal ? 1 : -2);
    exclusive_ = false;
    pass();
    EXPECT_EQ(state.confirmed, fromSignal);
    EXPECT_EQ(ServerQuitRetried, 0);
    if (fromSignal) {
      EXPECT_EQ(state.timedDisconnect, 1);
      EXPECT_EQ(state.minutes, 1);
    }
  }
}

// The opening that gives up asks for the shut-down: without a database it
// does not wait for anybody.
TEST_F(ServerShutdownTest, AnImmediateShutdownEndsOnTheNextPass) {
  groups_ = 3;
  databaseOpen_ = false;
  RequestImmediateShutdown();
  EXPECT_EQ(ServerQuitRequested, 1);
  EXPECT_EQ(ServerQuitMode, -1);
  ServerShutdownState state;
  QuitServer(&state);
  EXPECT_EQ(state.confirmed, 1);
  EXPECT_TRUE(ServerShutdownPass(&state));
}

// What the final steps found, in the order they ran.
std::vector<std::string> gSteps;
SInt32 gBackupPasses = 0;

std::string PausedOrRunning(SInt16 process) {
  const shell::ProcessEntry* entry = shell::GetProcessEntry(process);
  return entry && entry->paused ? "paused" : "running";
}

TEST_F(ServerShutdownTest, TheFinalStepsKeepTheirOrder) {
  server::ListenerProcessNumber = 2;
  shell::Scheduler().cacheProcessNumber = 3;
  shell::AppGlobals().databaseOpen = 1;
  shell::AppGlobals().serverStarted = 1;
  shell::CurrentApplicationQueries().shutdownMethodId = [] { return SInt16(9); };
  shell::CurrentApplicationQueries().runDatabaseMethod = [](SInt16) {
    gSteps.push_back(
        "method: listener " + PausedOrRunning(2) + ", client " + PausedOrRunning(4) +
        ", index work " +
        (BackgroundIndexProcessNumber() != 0 || QueuedIndexJobCount() != 0 ? "left" : "none"));
  };
  shell::CurrentShellServices().requestCacheFlush = [](UInt8 flag) {
    gSteps.push_back("flush " + std::to_string(flag) + ": cache " + PausedOrRunning(3) +
                     ", client " + PausedOrRunning(4));
  };
  server::Backup().backupRunning = [] {
    if (gBackupPasses == 0) return false;
    if (--gBackupPasses == 0) gSteps.push_back("backup ended");
    return true;
  };

  struct Case {
    const char* name;
    bool indexer, queued;
    SInt32 backupPasses;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"the indexer runs",
       true,
       false,
       0,
       {"indexer stops", "method: listener paused, client running, index work none",
        "flush 1: cache paused, client paused"}},
      {"index jobs wait, a backup runs",
       false,
       true,
       3,
       {"method: listener paused, client running, index work none", "backup ended"}},
      {"nothing in the background",
       false,
       false,
       0,
       {"method: listener paused, client running, index work none",
        "flush 1: cache paused, client paused"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gSteps.clear();
    gBackupPasses = c.backupPasses;
    SessionStopRequested = 0;
    for (SInt16 n = 1; n <= shell::GetProcessCount(); ++n)
      if (shell::IsProcessAlive(n)) shell::ResumeProcess(n);
    if (c.queued) QueueIndexDeletion(7);
    if (c.indexer) {
      // It stops once asked to end, as the real one does at its next check.
      BackgroundIndexProcessNumber() = shell::StartProcess(
          [] {
            shell::ClearWaitForStart();
            const shell::taskuser* self = shell::CurrentProcessRecord();
            while (!self->abortRequested || self->requestState != shell::kRequestStateEnd)
              shell::YieldProcess();
            gSteps.push_back("indexer stops");
            BackgroundIndexProcessNumber() = 0;
            for (;;) shell::YieldProcess();
          },
          1, 0, kName, 0, shell::kBackgroundProcessKind);
    }
    static SInt16 window;
    window = shell::StartProcess(
        [] {
          shell::ClearWaitForStart();
          RunShutdownFinalSteps();
          for (;;) shell::YieldProcess();
        },
        1, 0, kName, 0, shell::kServerWindowKind);
    for (int i = 0; i < 50 && !SessionStopRequested; ++i) Walk();
    EXPECT_EQ(SessionStopRequested, 1);
    EXPECT_EQ(gSteps, c.steps);
    EXPECT_EQ(QueuedIndexJobCount(), 0);
    EXPECT_EQ(PausedOrRunning(2), "paused");
    EXPECT_EQ(PausedOrRunning(3), "running") << "the cache flush process runs on to its end";
    EXPECT_EQ(PausedOrRunning(4), "paused");
    EXPECT_EQ(PausedOrRunning(window), "running");
  }
}

}  // namespace
}  // namespace app
