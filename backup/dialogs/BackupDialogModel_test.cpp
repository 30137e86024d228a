/*
 * Runs a small dialog against scripted and default answers and checks which buttons were offered,
 * which events arrived and how the run ended. The fixture swaps the dialog's sleep for one that
 * advances a manual clock, so timer periods pass without waiting. TimedDialog switches itself
 * between asking and idling through SetTimer.
 */
#include "backup/dialogs/BackupDialogModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"

namespace {

platform::ManualClock* gDialogClock = nullptr;
std::vector<SInt32> gSleeps;

// Uses gDialogClock unchecked, so it may run only between SetUp and TearDown of the fixture.
void SleepOnTheVirtualClock(SInt32 ticks) {
  gSleeps.push_back(ticks);
  gDialogClock->AdvanceTicks(UInt32(ticks));
}

BackupDialogModel::FormObject Button(const std::string& name) {
  BackupDialogModel::FormObject o;
  o.name = name;
  o.button = true;
  return o;
}
BackupDialogModel::FormObject Variable(const std::string& name) {
  BackupDialogModel::FormObject o;
  o.name = name;
  return o;
}
BackupDialogModel::FormObject Hidden(BackupDialogModel::FormObject o) {
  o.shown = false;
  return o;
}

// "b_Save" starts the timer; three idle periods later the timer stops and
// "b_Save" is disabled; "b_ok" accepts, "b_Cancel" cancels.
class TimedDialog : public BackupDialogModel {
 public:
  TimedDialog()
      : BackupDialogModel("TestDialog",
                          {Button("b_ok"), Button("b_Cancel"), Button("b_Save"),
                           Variable("vThermo"), Hidden(Button("b_Hidden"))},
                          "b_ok", "b_Cancel") {}
  std::vector<std::string> events;
  int idles = 0;
  bool accepted = false;

 protected:
  void OnInit() override { events.push_back("init"); }
  void OnLoad() override { SetLong("vThermo", 5); }
  void OnIdle() override {
    SetLong("vThermo", GetLong("vThermo") + 10);
    if (++idles == 3) {
      // Stopping the timer sends Run back to asking; with b_Save disabled the next question has
      // two buttons.
      SetTimer(0);
      EnableButton("b_Save", false);
    }
  }
  void OnObjectEvent(const std::string& object) override {
    events.push_back(object);
    if (object == "b_Save") SetTimer(15);
    if (object == "b_ok") Accept();
    if (object == "b_Cancel") Cancel();
  }
  void OnAccepted() override { accepted = true; }
};

class BackupDialogModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    gDialogClock = &clock_;
    gSleeps.clear();
    // The hook is static and outlives the test, so it is saved here and restored in TearDown.
    saved_ = BackupDialogModel::sleep;
    BackupDialogModel::sleep = SleepOnTheVirtualClock;
  }
  void TearDown() override {
    BackupDialogModel::sleep = saved_;
    platform::SetClock(nullptr);
  }
  platform::ManualClock clock_;
  void (*saved_)(SInt32) = nullptr;
};

TEST_F(BackupDialogModelTest, ButtonsAreAskedTheTimerSleepsAndIdlesAndAcceptEndsTheRun) {
  TimedDialog dialog;
  {
    platform::test::ScriptedResponder script;
    // Item 3 is b_Save, which starts the timer; after the idle periods item 1, b_ok, accepts.
    script.Expect(platform::QuestionKind::kModalDialog, "TestDialog", platform::ItemAnswer(3))
        .Expect(platform::QuestionKind::kModalDialog, "TestDialog", platform::ItemAnswer(1));
    // Drops questions recorded earlier, so the two counted below belong to this run.
    platform::sim::TakeAskedQuestions();
    EXPECT_TRUE(dialog.Run());
    const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    ASSERT_EQ(asked.size(), 2u);
    // vThermo is missing because it is no button, b_Hidden because it is not shown.
    EXPECT_EQ(asked[0].texts, (std::vector<std::string>{"b_ok", "b_Cancel", "b_Save"}))
        << "only enabled, shown buttons are offered";
    EXPECT_EQ(asked[1].texts, (std::vector<std::string>{"b_ok", "b_Cancel"}));
    EXPECT_EQ(asked[1].defaultItem, 1);
    EXPECT_EQ(asked[1].cancelItem, 2);
  }
  EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "b_Save", "b_ok"}));
  EXPECT_EQ(gSleeps, (std::vector<SInt32>{15, 15, 15}));
  // OnLoad set 5 and three idle periods added 10 each.
  EXPECT_EQ(dialog.GetLong("vThermo"), 35);
  EXPECT_TRUE(dialog.accepted);
  EXPECT_FALSE(dialog.Running());
}

// Headless, the default button is the answer (it destroys nothing here); a
// cancelled question is the dialog's cancel button.
TEST_F(BackupDialogModelTest, TheDaemonTakesTheDefaultAndACancelledQuestionCancels) {
  struct Case {
    const char* what;
    bool scripted;
    bool accepted;
    const char* lastEvent;
  };
  const Case cases[] = {
      {"the daemon's policy", false, true, "b_ok"},
      {"a cancelled question", true, false, "b_Cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TimedDialog dialog;
    bool accepted = false;
    // The script applies only while this object lives, so Run has to be called inside the block.
    if (c.scripted) {
      platform::test::ScriptedResponder script;
      script.Expect(platform::QuestionKind::kModalDialog, "TestDialog",
                    platform::Answer{userCanceledErr, 0, {}});
      accepted = dialog.Run();
    } else {
      accepted = dialog.Run();
    }
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(dialog.accepted, c.accepted);
    // The cancelled answer carries item 0, so Run passes on b_Cancel, the button offered as cancel
    // item.
    EXPECT_EQ(dialog.events.back(), c.lastEvent);
  }
}

}  // namespace
