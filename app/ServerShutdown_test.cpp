#include "app/ServerShutdown.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/ResetForTests.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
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
  }
  void TearDown() override {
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

  SInt32 groups_ = 1;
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

}  // namespace
}  // namespace app
