/*
 * Runs the external window list against a small plug-in made of four hooks, with WindowFixture
 * supplying the window system. SetUp installs the hooks; they log what they are sent into the
 * running test and take their answers from its fields, so a test sets a field, acts, then compares
 * the logged event codes. Ownership decides much of the outcome, so the tests switch the current
 * process number before acting and set it back to 0 afterwards. The quit test instead runs a real
 * process entry under the main loop with a simulated clock.
 */
#include "shell/ui/ExternalWindows.h"

#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowTestSupport.h"

namespace shell::test {
namespace {

// A plug-in area routine "Chart" that records every area event it gets.
class ExternalWindowsTest : public WindowFixture {
 protected:
  void SetUp() override {
    // The hooks are plain function pointers, so their lambdas capture nothing and reach the test
    // through this pointer; it has to be set before a hook can run.
    current_ = this;
    WindowFixture::SetUp();
    auto& hooks = CurrentExternalWindowHooks();
    hooks.findPluginRoutine = [](ConstStr255Param name, SInt16* number, SInt16* resId) {
      // Names are Pascal strings: byte 0 holds the length and the text starts at byte 1.
      if (std::string(reinterpret_cast<const char*>(name + 1), name[0]) != "Chart") return false;
      *number = 1;
      *resId = 500;
      return true;
    };
    hooks.newAreaRecord = [](SInt16) -> void* {
      // Creation counts up and disposal counts down, so records_ at 0 means no area record was
      // leaked.
      ++current_->records_;
      return new int(0);
    };
    hooks.disposeAreaRecord = [](void* r) {
      --current_->records_;
      delete static_cast<int*>(r);
    };
    hooks.sendAreaEvent = [](void*, ExternalAreaState* state, SInt16 mode) {
      // The code is logged before the switch below writes an answer into the same shared event
      // record.
      current_->events_.push_back(ExternalAreaEvent.what);
      current_->modes_.push_back(mode);
      switch (ExternalAreaEvent.what) {
        case kAreaCreate:
          // A reference other than 0 is what makes the opening succeed; leaving it at 0 refuses
          // the window.
          if (current_->acceptArea_) state->areaReference = 77;
          break;
        case kAreaMinimumSize:
          // The answer travels back in the event itself: modifiers says whether a minimum size was
          // given (121), message carries the size.
          ExternalAreaEvent.modifiers = current_->minimumModifiers_;
          ExternalAreaEvent.message = current_->minimumMessage_;
          break;
        case kAreaCloseRequest:
          // The refusal is given only in mode 2, the closing mode; a close request sent in another
          // mode goes unanswered.
          if (mode == 2 && current_->refuseClose_) ExternalAreaEvent.message = kAreaRefusesClose;
          break;
        default: break;
      }
    };
  }
  void TearDown() override {
    // This disposes the remaining area records through disposeAreaRecord, so it must come before
    // the hooks are emptied.
    ResetExternalWindows();
    CurrentExternalWindowHooks() = ExternalWindowHooks{};
    WindowFixture::TearDown();
  }
  // Opens a 300 by 200 window owned by process n. The current process is 0 again on return, so a
  // test that goes on acting as the owner must set the number itself.
  WindowRef OpenFor(SInt16 n) {
    SetCurrentProcessNumber(n);
    const Rect bounds{100, 100, 300, 400};
    // The literal is split because C is a hexadecimal digit: written in one piece, the escape
    // would swallow it and spoil the length byte.
    WindowRef w = OpenExternalWindow(reinterpret_cast<const unsigned char*>("\x05"
                                                                            "Chart"),
                                     &bounds, nullptr, 8, false);
    SetCurrentProcessNumber(0);
    return w;
  }

  // Event codes in the order sent; tests clear it just before the step they check.
  std::vector<UInt16> events_;
  // Filled in step with events_ but not cleared with it, so the indexes of the two match only
  // until a test clears events_.
  std::vector<SInt16> modes_;
  int records_ = 0;
  bool acceptArea_ = true;
  bool refuseClose_ = false;
  UInt16 minimumModifiers_ = 0;
  UInt32 minimumMessage_ = 0;
  // The test running, for the hooks (plain functions).
  static inline ExternalWindowsTest* current_ = nullptr;
};

TEST_F(ExternalWindowsTest, OpeningCreatesTheAreaAndTellsThePlugin) {
  WindowRef w = OpenFor(3);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(events_, (std::vector<UInt16>{kAreaCreate, kAreaCreated}));
  // The creation event goes out in mode 0.
  EXPECT_EQ(modes_[0], 0);
  EXPECT_EQ(CountExternalWindows(), 1);
  EXPECT_EQ(FindExternalWindowByAreaRef(77), 1);
  Str255 title;
  GetWTitle(w, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Untitled");
  EXPECT_EQ(GetWindowProcess(w), 3);
}

TEST_F(ExternalWindowsTest, APluginThatLeavesItsAreaReferenceAtZeroGetsNoWindow) {
  acceptArea_ = false;
  // Taken before the attempt, to show that the refused opening leaves no window behind in the
  // list.
  const SInt16 windowsBefore = GetWindowListCount();
  EXPECT_EQ(OpenFor(3), nullptr);
  EXPECT_EQ(CountExternalWindows(), 0);
  // The record made for the attempt must have been disposed again.
  EXPECT_EQ(records_, 0);
  EXPECT_EQ(GetWindowListCount(), windowsBefore);
  EXPECT_EQ(GetWindowList(), nullptr);
  // An unknown routine gets nothing either.
  SetCurrentProcessNumber(3);
  const Rect bounds{0, 0, 10, 10};
  EXPECT_EQ(OpenExternalWindow(reinterpret_cast<const unsigned char*>("\x04"
                                                                      "Nope"),
                               &bounds, nullptr, 8, false),
            nullptr);
  SetCurrentProcessNumber(0);
}

TEST_F(ExternalWindowsTest, AnswerTwentyOneMinusOneDisablesResizing) {
  WindowRef w = OpenFor(3);
  events_.clear();
  minimumModifiers_ = kAreaMinimumSizeGiven;
  // With answer 121, a message of -1 means the window may not be resized at all.
  minimumMessage_ = UInt32(-1);
  // Queues one answer for the grow tracking, height 400 in the high word and width 500 in the low
  // word. It stays queued if tracking never starts, which is checked below, and then serves the
  // second attempt.
  platform::sim::CurrentTrackingAnswers().grows = {(SInt32(400) << 16) | 500};
  SetCurrentProcessNumber(3);
  // The point lies 5 pixels inside the bottom right corner of the window's bounds (300, 400).
  EventRecord grow{mouseDown, 0, 0, Point{295, 395}, 0};
  ResizeExternalWindowProc(&grow, w);
  EXPECT_EQ(events_, (std::vector<UInt16>{kAreaMinimumSize}));
  EXPECT_EQ(platform::sim::CurrentTrackingAnswers().grows.size(), 1u);  // never tracked
  // With a minimum size given, the grow happens and is reported.
  minimumMessage_ = (200u << 16) | 150u;
  events_.clear();
  ResizeExternalWindowProc(&grow, w);
  EXPECT_EQ(events_, (std::vector<UInt16>{kAreaMinimumSize, kAreaResizing, kAreaResized}));
  // Without an event only the resize is reported.
  events_.clear();
  ResizeExternalWindowProc(nullptr, w);
  EXPECT_EQ(events_, (std::vector<UInt16>{kAreaResizing, kAreaResized}));
  SetCurrentProcessNumber(0);
}

TEST_F(ExternalWindowsTest, EditMenuItemsBecomeAreaEvents) {
  OpenFor(3);
  SetCurrentProcessNumber(3);
  // A menu choice packs the menu number in the high word and the item in the low word: (262 << 16)
  // | 2 is item 2 of menu 262 and becomes a redo. The unhandled rows cover items without an area
  // event and a menu that is not the plug-in's.
  struct {
    SInt32 choice;
    bool handled;
    UInt16 event;
  } cases[] = {
      {(262 << 16) | 1, true, kAreaUndo},  {(262 << 16) | 2, true, kAreaRedo},
      {(262 << 16) | 3, false, 0},         {(1500 << 16) | 4, true, kAreaCut},
      {(262 << 16) | 7, true, kAreaClear}, {(262 << 16) | 8, false, 0},
      {0x20000005, true, kAreaMenuChoice}, {(400 << 16) | 1, false, 0},
  };
  for (const auto& c : cases) {
    events_.clear();
    EXPECT_EQ(SendMenuCommandToExternalWindow(c.choice), c.handled) << std::hex << c.choice;
    // An unhandled choice must also leave the plug-in undisturbed, not just answer false.
    if (c.handled)
      EXPECT_EQ(events_, (std::vector<UInt16>{c.event}));
    else
      EXPECT_TRUE(events_.empty());
  }
  SetCurrentProcessNumber(0);
}

TEST_F(ExternalWindowsTest, ClosingAsksThePluginWhichMayRefuse) {
  WindowRef w = OpenFor(3);
  SetCurrentProcessNumber(3);
  refuseClose_ = true;
  events_.clear();
  // Forcing does not override the plug-in: answer 122 still keeps the window. The refused attempt
  // asks twice and then reports the area active again.
  EXPECT_FALSE(CloseExternalWindow(w, true));
  EXPECT_EQ(events_, (std::vector<UInt16>{kAreaCloseRequest, kAreaCloseRequest, kAreaActivated}));
  // The state must return to open, or the window would go on looking as if it were closing.
  EXPECT_EQ(GetExternalWindowEntry(1)->closeState, kExternalOpen);
  refuseClose_ = false;
  EXPECT_TRUE(CloseExternalWindow(w, false));
  EXPECT_FALSE(IsValidWindowPtr(w));
  EXPECT_EQ(CountExternalWindows(), 0);
  EXPECT_EQ(records_, 0);
  SetCurrentProcessNumber(0);
}

TEST_F(ExternalWindowsTest, EventsReachOnlyTheOwnersPlugin) {
  OpenFor(3);
  events_.clear();
  SetCurrentProcessNumber(4);
  SendExternalWindowEvent(1, 1);
  EXPECT_TRUE(events_.empty());
  SetCurrentProcessNumber(3);
  SendExternalWindowEvent(1, 1);
  // Only the count matters here; the code sent is whatever the shared event record still holds.
  EXPECT_EQ(events_.size(), 1u);
  SetCurrentProcessNumber(0);
}

// Process 4 owns a window but is suspended, so it cannot answer the request to close. Process 1
// closes its own window at once and then waits out the full 600 ticks for the other.
TEST_F(ExternalWindowsTest, QuitClosesItsOwnAndWaitsForTheOthers) {
  WindowRef other = OpenFor(4);
  // Process 4 runs no idle pass here: its window stays.
  SuspendProcess(4);
  WindowRef own = nullptr;
  bool done = false;
  UInt32 waited = 0;
  NewProcessEntry(
      [&] {
        YieldToMainFiber();  // alive from the end of the first run
        const Rect bounds{100, 100, 300, 400};
        // Opened from inside the process, so that the window belongs to the one that quits.
        own = OpenExternalWindow(reinterpret_cast<const unsigned char*>("\x05"
                                                                        "Chart"),
                                 &bounds, nullptr, 8, false);
        const UInt32 start = TickCount();
        CloseAllExternalWindows();
        waited = TickCount() - start;
        done = true;
        for (;;) YieldToMainFiber();
      },
      1, 0, 0);
  // Each pass moves the clock by one tick. The limit of 2000 leaves ample room for the 600 tick
  // wait, yet ends the loop if the wait never does, and the assertion below then fails.
  for (int i = 0; i < 2000 && !done; ++i) {
    clock_.AdvanceTicks(1);
    RunMainLoopPass(0);
  }
  ASSERT_TRUE(done);
  EXPECT_NE(own, nullptr);
  EXPECT_FALSE(IsValidWindowPtr(own));  // its own: closed at once
  ASSERT_TRUE(IsValidWindowPtr(other));
  EXPECT_GE(waited, kExternalCloseWaitTicks);
  // Two ticks of slack allow for the passes around the wait.
  EXPECT_LE(waited, kExternalCloseWaitTicks + 2);
  // The quitting process only marks a foreign window; the closing itself is left to the owner.
  EXPECT_EQ(GetExternalWindowEntry(1)->closeState, kExternalCloseRequested);
  // Its owner closes it in its next idle pass.
  SetCurrentProcessNumber(4);
  ProcessWindowListIdle();
  SetCurrentProcessNumber(0);
  EXPECT_FALSE(IsValidWindowPtr(other));
}

// A form window offers its events to the external windows only in a process
// that owns one.
TEST_F(ExternalWindowsTest, OnlyTheOwnerHasExternalWindows) {
  WindowRef w = OpenFor(3);
  ASSERT_NE(w, nullptr);
  struct {
    SInt16 process;
    // Process 0 is listed too: having no process current must not count as owning the window.
    bool has;
  } cases[] = {{3, true}, {4, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.process);
    SetCurrentProcessNumber(c.process);
    EXPECT_EQ(ProcessHasExternalWindows(), c.has);
  }
  SetCurrentProcessNumber(3);
  ASSERT_TRUE(CloseExternalWindow(w, true));
  // Closing the last window ends the ownership at once, without an idle pass.
  EXPECT_FALSE(ProcessHasExternalWindows());
  SetCurrentProcessNumber(0);
}

}  // namespace
}  // namespace shell::test
