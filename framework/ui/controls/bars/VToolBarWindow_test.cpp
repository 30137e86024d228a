#include "framework/ui/controls/bars/VToolBarWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/FiberHostForTests.h"
#include "framework/ui/VTask.h"
#include "framework/ui/controls/bars/BarsTestFixture.h"
#include "framework/ui/controls/bars/VToolBar.h"
#include "platform/ui/Windows.h"

namespace controls::test {
namespace {

// A dock view's parent that writes down which process each message reached
// it in.
class ProcessRecorder : public CommandHost {
 public:
  explicit ProcessRecorder(VView* parent) : CommandHost(parent) {}
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message > 0 || message == kToolBarMsgCloseBox)
      log.push_back("handled " + std::to_string(message) + " in " +
                    std::to_string(VToolBar::RunningProcess()));
    if (message > 0) return 1;
    return CommandHost::HandleMessage(sender, message, param);
  }
  std::vector<std::string> log;
};

// A floating bar in processes on fibers: process 1 makes the dock view and
// floats the bar (the floater task's body becomes process 2) and then idles
// the dock view until the test is done; later processes send from outside.
class FloatingBarTest : public BarsTest {
 protected:
  void SetUp() override {
    BarsTest::SetUp();
    fibers_ = std::make_unique<uitest::FiberHost>(FakeHost::Instance());
    fibers_->stackBytes = 1024 * 1024;
    FakeHost::Instance().handlers[kHostSelResumeProcess] = [](HostParamBlock*) {};
    FakeHost::Instance().handlers[kHostSelOfferFormDialogs] = [](HostParamBlock*) {};
    parent_ = new ProcessRecorder(host_);
    parent_->Add(61, "Run");
    file_ = NewFile();
    AddButton(file_, 1, 61, 20, 20);
    Add(file_, kToolBarResType, 500,
        BarBytes(kToolBarTop, kBarFlagShown | kBarFlagGrip, 0, 0, "Tools", {{kBarItemButton, 1}}));
  }
  void TearDown() override {
    delete dock_;
    fibers_.reset();
    BarsTest::TearDown();
  }
  // Process 1: the dock view with the bar floated at (400, 320), clear of
  // the controls' window, then idle
  // passes until done_.
  void StartMaster() {
    fibers_->Spawn([this] {
      dock_ = MakeDock(300, 200, parent_);
      bar_ = new VToolBar(dock_, nullptr, file_, 500);
      dock_->Layout();
      dock_->RemoveToolBar(bar_, false);
      dock_->InsertToolBar(bar_, kToolBarFloating, 400, 320, true);
      floated_ = true;
      while (!done_) {
        dock_->IdleTree(false);
        VToolBar::YieldOnce();
      }
      // The task's process ends before the processes stop turning.
      dock_->DropFloaterTask();
    });
  }
  // The copy's button in the floating window.
  VFrame* CopyButton() {
    VToolBarWindow* window = bar_->GetFloatingWindow();
    auto* copy = window ? dynamic_cast<VToolBar*>(window->GetFirstChild()) : nullptr;
    return copy ? copy->GetChild(2) : nullptr;
  }
  // A process that waits for the float, runs body and ends the test after
  // the given number of bodies.
  void Sender(std::function<void()> body) {
    fibers_->Spawn([this, body] {
      while (!floated_) VToolBar::YieldOnce();
      body();
    });
  }

  std::unique_ptr<uitest::FiberHost> fibers_;
  ProcessRecorder* parent_ = nullptr;
  VResourceFile* file_ = nullptr;
  VDockView* dock_ = nullptr;
  VToolBar* bar_ = nullptr;
  bool floated_ = false;
  bool done_ = false;
};

// The copy's command sent in the master bar's process goes straight to the
// master bar; from another process it is relayed and reaches the dock
// view's parent from the master bar's process. Command 209 and the
// negative messages but four are never relayed.
TEST_F(FloatingBarTest, CommandsOfTheCopyReachTheMasterBarInItsProcess) {
  StartMaster();
  std::vector<SInt32> answers;
  SInt32 taskProcess = 0;
  fibers_->Spawn([&] {
    while (!floated_) VToolBar::YieldOnce();
    taskProcess = dock_->GetFloaterTask()->GetProcessNumber();
    VToolBarWindow* window = bar_->GetFloatingWindow();
    ASSERT_NE(window, nullptr);
    answers.push_back(window->HandleMessage(CopyButton(), 209, 0));
    answers.push_back(window->HandleMessage(CopyButton(), 61, 0));
    done_ = true;
  });
  fibers_->Run();
  // The master's process is 1, this sender's 2, the floater task's 3.
  EXPECT_EQ(taskProcess, 3);
  EXPECT_EQ(parent_->log, (std::vector<std::string>{"handled 209 in 2", "handled 61 in 1"}));
  EXPECT_EQ(answers, (std::vector<SInt32>{1, 1}));
  EXPECT_EQ(bar_->GetPendingMessage(), nullptr);
  EXPECT_EQ(bar_->GetRelayDepth(), 0);
}

// A click on the copy's button in the floater task's window: the task's
// loop dispatches it, and the command is relayed to the master bar.
TEST_F(FloatingBarTest, AClickInTheFloatingWindowSendsTheCommandThroughTheMasterBar) {
  StartMaster();
  Sender([&] {
    VFrame* button = CopyButton();
    ASSERT_NE(button, nullptr);
    SInt32 h = 0, v = 0;
    button->GetScreenOrigin(&h, &v);
    const Point at{SInt16(v + 5), SInt16(h + 5)};
    platform::sim::SetMouse(at, true);
    platform::sim::QueueMousePath({{at, true, 0}, {at, false, 0}});
    fibers_->events.push_back(EventRecord{mouseDown, 0, 0, at, 0});
    while (parent_->log.empty()) VToolBar::YieldOnce();
    done_ = true;
  });
  fibers_->Run();
  EXPECT_EQ(parent_->log, std::vector<std::string>{"handled 61 in 1"});
}

// Two senders of other processes: the second posts only after the first
// has been answered and has taken its answer.
TEST_F(FloatingBarTest, ASecondRelayedMessageWaitsForTheFirst) {
  StartMaster();
  std::vector<std::string> taken;
  int finished = 0;
  for (SInt32 command : {62, 63}) {
    Sender([&, command] {
      const SInt32 answer = bar_->GetFloatingWindow()->HandleMessage(CopyButton(), command, 0);
      parent_->log.push_back("taken " + std::to_string(command) + " = " + std::to_string(answer));
      if (++finished == 2) done_ = true;
    });
  }
  fibers_->Run();
  EXPECT_EQ(parent_->log, (std::vector<std::string>{"handled 62 in 1", "taken 62 = 1",
                                                    "handled 63 in 1", "taken 63 = 1"}));
}

// The close box (-994, from the task's loop) and 31 put the bar back hidden
// at its former side and position, 32 shown.
class ClosingFloatingBarTest : public FloatingBarTest {
 protected:
  // message 0: the close box is clicked.
  void CloseWith(SInt32 message, bool shown) {
    StartMaster();
    Sender([&] {
      VToolBarWindow* window = bar_->GetFloatingWindow();
      if (message != 0) {
        EXPECT_EQ(window->HandleMessage(window, message, 0), 1);
      } else {
        Rect frame{};
        GetWindowBounds(window->GetWindowRef(), kWindowStructureRgn, &frame);
        platform::sim::CurrentTrackingAnswers().boxes.push_back(true);
        fibers_->events.push_back(
            EventRecord{mouseDown, 0, 0, Point{SInt16(frame.top + 3), SInt16(frame.left + 10)}, 0});
      }
      while (bar_->GetSide() == kToolBarFloating) VToolBar::YieldOnce();
      // The floater task goes at the dock view's next idle pass.
      while (dock_->GetFloaterTask()) VToolBar::YieldOnce();
      done_ = true;
    });
    fibers_->Run();
    EXPECT_EQ(bar_->GetSide(), kToolBarTop);
    EXPECT_EQ(bar_->GetFloatingWindow(), nullptr);
    EXPECT_EQ(bar_->IsVisible(), shown);
    EXPECT_EQ(bar_->IsEnabled(), shown);
    EXPECT_EQ(IdsOf(dock_->GetBars(kToolBarTop)), std::vector<SInt32>{500});
    EXPECT_EQ(dock_->GetBars(kToolBarFloating).GetCount(), 0);
    EXPECT_EQ(bar_->GetLeft(), 0);
    EXPECT_EQ(bar_->GetTop(), 0);
    EXPECT_GT(bar_->GetWidth(), 0);
  }
};

TEST_F(ClosingFloatingBarTest, TheCloseBoxPutsTheBarBackHidden) {
  CloseWith(0, false);
  EXPECT_EQ(parent_->log, std::vector<std::string>{"handled -994 in 1"})
      << "the close box reaches the dock view's parent from the master bar's process";
}
TEST_F(ClosingFloatingBarTest, HidingPutsTheBarBackHidden) { CloseWith(kToolBarMsgHide, false); }
TEST_F(ClosingFloatingBarTest, DockingBackPutsTheBarBackShown) {
  CloseWith(kToolBarMsgDockBack, true);
}

// A relay whose other side is gone ends: the sender gets 0 when the master
// bar is destroyed or its process ends while it waits; the master bar frees
// the message when the sender's process ends before taking the answer, and
// the next message goes through. Nothing leaks.
class GoneRelayTest : public FloatingBarTest {
 protected:
  // Process 1 floats the bar and, once a message is pending, runs `then`.
  void StartMasterThen(std::function<void()> then) {
    fibers_->Spawn([this, then] {
      dock_ = MakeDock(300, 200, parent_);
      bar_ = new VToolBar(dock_, nullptr, file_, 500);
      dock_->Layout();
      dock_->RemoveToolBar(bar_, false);
      dock_->InsertToolBar(bar_, kToolBarFloating, 400, 320, true);
      floated_ = true;
      while (!bar_->GetPendingMessage()) VToolBar::YieldOnce();
      then();
    });
  }
};

TEST_F(GoneRelayTest, TheSenderGetsZeroWhenTheMasterBarIsDestroyed) {
  SInt32 answer = -1;
  StartMasterThen([this] {
    delete dock_;
    dock_ = nullptr;
  });
  Sender([&] { answer = bar_->GetFloatingWindow()->HandleMessage(CopyButton(), 61, 0); });
  fibers_->Run();
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(parent_->log.empty());
}

TEST_F(GoneRelayTest, TheSenderGetsZeroWhenTheMasterBarsProcessEnds) {
  SInt32 answer = -1;
  StartMasterThen([] {});
  Sender([&] {
    answer = bar_->GetFloatingWindow()->HandleMessage(CopyButton(), 61, 0);
    EXPECT_EQ(bar_->GetPendingMessage(), nullptr);
    EXPECT_EQ(bar_->GetRelayDepth(), 0);
    dock_->DropFloaterTask();
  });
  fibers_->Run();
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(parent_->log.empty());
}

TEST_F(GoneRelayTest, TheMasterBarFreesTheMessageOfASenderThatEnded) {
  SInt32 second = -1;
  StartMasterThen([this, &second] {
    // The sender, process 2, ends while it waits for the answer.
    fibers_->End(2);
    VToolBar::YieldOnce();
    dock_->IdleTree(false);
    EXPECT_EQ(bar_->GetRelayDepth(), 0);
    fibers_->Spawn([&] { second = bar_->GetFloatingWindow()->HandleMessage(CopyButton(), 62, 0); });
    while (second < 0) {
      dock_->IdleTree(false);
      VToolBar::YieldOnce();
    }
    dock_->DropFloaterTask();
  });
  Sender([this] { bar_->GetFloatingWindow()->HandleMessage(CopyButton(), 61, 0); });
  fibers_->Run();
  EXPECT_EQ(parent_->log, (std::vector<std::string>{"handled 61 in 1", "handled 62 in 1"}));
  EXPECT_EQ(second, 1);
}

// The floater task goes at the next idle pass after its last window, and
// what is still queued on it reaches the dock view's parent, all but -994.
TEST_F(BarsTest, TheFloaterTaskGoesWithItsLastWindowHandingOnItsMessages) {
  VResourceFile* file = NewFile();
  AddButton(file, 1, 0, 20, 20);
  Add(file, kToolBarResType, 500,
      BarBytes(kToolBarTop, kBarFlagShown, 0, 0, "", {{kBarItemButton, 1}}));
  VDockView* dock = MakeDock(300, 200);
  auto* bar = new VToolBar(dock, nullptr, file, 500);
  dock->RemoveToolBar(bar, false);
  dock->InsertToolBar(bar, kToolBarFloating, 200, 150, true);
  VFloaterTask* task = dock->GetFloaterTask();
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->Windows().size(), 1u);
  dock->Idle(false);
  EXPECT_EQ(dock->GetFloaterTask(), task) << "a window is left";
  bar->CloseFloatingWindow();
  task->PostMessage(new VMessage(77, 5, 0, 0));
  task->PostMessage(new VMessage(kToolBarMsgCloseBox, 5, 0, 0));
  task->PostMessage(new VMessage(-3, 6, 0, 0));
  recorder_->messages.clear();
  dock->Idle(false);
  EXPECT_EQ(dock->GetFloaterTask(), nullptr);
  EXPECT_EQ(recorder_->messages, (std::vector<SInt32>{77, -3}));
  delete dock;
}

}  // namespace
}  // namespace controls::test
