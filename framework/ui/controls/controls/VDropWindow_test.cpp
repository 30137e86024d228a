// The drop window: a hidden help-layer window that keeps out of the focus's
// way, gives the target back to its owner when it goes, passes what nobody
// in it answers to the owner, and turns the platform's wheel turns into
// framework wheel clicks for its list while the drop-down's loop waits.
#include "framework/ui/controls/controls/VDropWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/VObjectArrays.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/controls/controls/VTextDropDownList.h"
#include "framework/ui/views/VViewScroller.h"
#include "platform/EventRefs.h"

namespace drop_window_test {

// The drop-down's stand-in: records the target calls and the messages that
// climb to it.
class Owner : public VView {
 public:
  explicit Owner(VView* parent) : VView(parent) {}
  bool CanBecomeTarget() override { return true; }
  // The view's version is not called: only the count and the flag change, so a test reads exactly
  // what the drop window did to its owner.
  void BecomeTarget() override {
    ++becomeTargetCalls;
    fTarget = true;
  }
  void ResignTarget(VFrame*) override {
    ++resignTargetCalls;
    fTarget = false;
  }
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    messages.push_back(message);
    return VView::HandleMessage(sender, message, param);
  }
  // Sets the flag without counting, so a test can give the owner the target beforehand and still
  // expect zero calls.
  void SetTargetFlag(bool on) { fTarget = on; }
  int becomeTargetCalls = 0;
  int resignTargetCalls = 0;
  std::vector<SInt32> messages;
};

// Records the scroll messages that reach it, then scrolls as any scroller.
class RecordingScroller : public VViewScroller {
 public:
  RecordingScroller(VView* parent, const VRect* rect)
      : VViewScroller(parent, false, false, false, rect) {}
  // Notes a message before the base acts on it, with its distance only for the two scroll
  // messages: a vertical scroll by 48 is noted as "-988 48", the batch marks as "-972" and "-971".
  // Other messages are passed on unrecorded.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message == kFrameMsgScrollBatchBegin || message == kFrameMsgScrollBatchEnd)
      seen.push_back(std::to_string(message));
    else if (message == kFrameMsgScrollH || message == kFrameMsgScrollV)
      seen.push_back(std::to_string(message) + " " + std::to_string(param));
    return VViewScroller::HandleMessage(sender, message, param);
  }
  std::vector<std::string> seen;
};

// Records how its tree is shown and whether it went.
class ActivationProbe : public VFrame {
 public:
  // Both pointers lead to locals of the test, so the probe has to be destroyed before they go out
  // of scope: its destructor still writes through gone_.
  ActivationProbe(VView* parent, std::vector<int>* shown, bool* gone)
      : VFrame(parent), shown_(shown), gone_(gone) {}
  ~ActivationProbe() override { *gone_ = true; }
  void ShowActivation(bool active) override { shown_->push_back(active ? 1 : 0); }

 private:
  std::vector<int>* shown_;
  bool* gone_;
};

// Gives each test an owner under the fixture's host_ and the strings for a list; the drop window
// itself is built by the test, directly or through Open.
class DropWindowTest : public controls::test::ControlsTest {
 protected:
  // The drop window's content lies here on the screen, away from the
  // document window.
  static constexpr SInt16 kDropH = 400, kDropV = 100;

  void SetUp() override {
    controls::test::ControlsTest::SetUp();
    owner_ = new Owner(host_);
    items_ = std::make_unique<VArrayString>();
    // Twenty rows overfill the window: three rows make 42 pixels, so a row is 14 and the list 280
    // high against 70 visible, which leaves room to scroll.
    for (int i = 1; i <= 20; ++i)
      items_->AppendString(controls::test::Str("row " + std::to_string(i)), false);
  }
  void TearDown() override {
    // The drop window goes first, because its BeginDestroy asks the owner for its target flag and
    // may call BecomeTarget on it. The strings go after the list that was given a pointer to them.
    drop_.reset();
    window_.reset();
    items_.reset();
    controls::test::ControlsTest::TearDown();
  }
  // A shown drop window, 120 x 70, filled with a scroller and the list.
  void Open() {
    // scroller_ and list_ point into the drop window's tree, which deletes them with itself; they
    // must not be used once drop_ is reset.
    drop_ = std::make_unique<VDropWindow>(owner_);
    drop_->MoveTo(kDropH, kDropV, false);
    drop_->ResizeTo(120, 70, false);
    const VRect rect(0, 0, 120, 70);
    scroller_ = new RecordingScroller(drop_.get(), &rect);
    list_ = new VTextDropDownList(scroller_, items_.get(), false);
    scroller_->SetScrolledView(list_, true);
    drop_->SetVisible(true);
  }
  // A wheel event with the parameters asked for.
  static EventRef WheelEvent(UInt32 kind, SInt32 delta, UInt16 axis, bool withDelta = true,
                             bool withPlace = true, bool withAxis = true) {
    // The caller gets the reference and has to release it. A parameter switched off is never set,
    // so the handler's GetEventParameter for it fails.
    EventRef e = nullptr;
    EXPECT_EQ(CreateEvent(nullptr, kEventClassMouse, kind, 0, 0, &e), noErr);
    // The place is global, horizontal first: (410, 120) lies 10 right and 20 down inside the
    // content at (400, 100).
    const float where[2] = {kDropH + 10, kDropV + 20};
    if (withDelta)
      (void)SetEventParameter(e, kEventParamMouseWheelDelta, typeLongInteger, 4, &delta);
    if (withPlace) (void)SetEventParameter(e, kEventParamMouseLocation, typeHIPoint, 8, where);
    if (withAxis)
      (void)SetEventParameter(e, kEventParamMouseWheelAxis, typeMouseWheelAxis, 2, &axis);
    return e;
  }

  Owner* owner_ = nullptr;
  std::unique_ptr<VArrayString> items_;
  std::unique_ptr<VDropWindow> drop_;
  RecordingScroller* scroller_ = nullptr;
  VTextDropDownList* list_ = nullptr;
};

// Open is not used here, since it shows the window; this looks at what the constructor alone
// leaves behind.
TEST_F(DropWindowTest, ItIsAHiddenInactiveHelpLayerWindowWithOneWheelHandler) {
  drop_ = std::make_unique<VDropWindow>(owner_);
  EXPECT_EQ(drop_->GetWindowType(), VWindow::kHelpLayer);
  EXPECT_FALSE(drop_->IsActive());
  EXPECT_FALSE(drop_->IsTarget());
  ASSERT_NE(drop_->GetWindowRef(), nullptr);
  EXPECT_FALSE(IsWindowVisible(drop_->GetWindowRef()));
  WindowClass windowClass = 0;
  ASSERT_EQ(GetWindowClass(drop_->GetWindowRef(), &windowClass), noErr);
  EXPECT_EQ(windowClass, kHelpWindowClass);
  EXPECT_NE(drop_->GetWheelHandler(), nullptr);
  EXPECT_EQ(platform::sim::WindowEventHandlerCount(drop_->GetWindowRef()), 1u);
  EXPECT_EQ(drop_->GetOwnerFrame(), owner_);
}

// The cases sit on both sides of the limit: 0x0FFF is the last value that gets the plain class,
// 0x1000 the first that gets the help class. The wheel handler is expected with either class.
TEST_F(DropWindowTest, BeforeSystem0x1000APlainWindowStandsInForTheHelpClass) {
  struct Case {
    SInt32 system;
    WindowClass windowClass;
  };
  for (const Case& c : {Case{0x0FFF, kPlainWindowClass}, Case{0x0922, kPlainWindowClass},
                        Case{0x1000, kHelpWindowClass}, Case{0x1030, kHelpWindowClass}}) {
    SCOPED_TRACE(c.system);
    // The system version has to be set before the window is built, because the constructor is what
    // creates the platform window whose class is read below.
    platform::sim::SetGestalt('sysv', c.system);
    VDropWindow drop(owner_);
    WindowClass windowClass = 0;
    ASSERT_EQ(GetWindowClass(drop.GetWindowRef(), &windowClass), noErr);
    EXPECT_EQ(windowClass, c.windowClass);
    EXPECT_NE(drop.GetWheelHandler(), nullptr);
  }
}

// The sign turns round on the way: a delta of -1 asks for +48. With rows of 14 pixels, 48 holds
// three whole rows, so the list stops at 42. Turning up from 0 asks for -48 but stays at the top,
// and the horizontal turn sends its message without moving the list.
TEST_F(DropWindowTest, AWheelTurnOverTheListScrollsItWhileALoopWaitsAndAHorizontalOneMovesNothing) {
  Open();
  struct Case {
    const char* name;
    SInt32 delta;
    UInt16 axis;
    std::vector<std::string> seen;
    SInt32 scrollV;  // after the turn, from 0
  };
  const std::vector<Case> cases = {
      // One step is 48 pixels, snapped to three rows.
      {"down one step", -1, kEventMouseWheelAxisY, {"-972", "-988 48", "-971"}, 42},
      {"up one step", 1, kEventMouseWheelAxisY, {"-972", "-988 -48", "-971"}, 0},
      {"horizontal", -1, kEventMouseWheelAxisX, {"-972", "-989 48", "-971"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list goes back to 0 before the record is cleared, so whatever this reset sends is not
    // taken for part of the turn.
    list_->ScrollTo(0, 0, true, 0);
    scroller_->seen.clear();
    // A Point holds the vertical coordinate first, the reverse of the order used in WheelEvent.
    platform::sim::PostWheelTurn(Point{SInt16(kDropV + 20), SInt16(kDropH + 10)}, c.delta, c.axis);
    // The wait returns false because the turn never becomes an event for the loop: the handler
    // runs during the wait, and the checks below find its effect already there.
    EventRecord e;
    // The drop-down's loop waits for mouse and key events only.
    EXPECT_FALSE(WaitNextEvent(mDownMask | mUpMask | keyDownMask, &e, 2, nullptr));
    EXPECT_EQ(scroller_->seen, c.seen);
    EXPECT_EQ(list_->GetScrollV(), c.scrollV);
    EXPECT_EQ(list_->GetScrollH(), 0);
    EXPECT_EQ(platform::CountQueuedEvents(), 0) << "the window took the turn";
  }
}

// The two refusals differ: eventNotHandledErr leaves the event to others, while noErr for a
// missing parameter ends it there without a scroll.
TEST_F(DropWindowTest, TheHandlerPassesOnOtherKindsAndSwallowsTurnsWithAParameterMissing) {
  Open();
  struct Case {
    const char* name;
    EventRef event;
    bool withWindow;
    OSStatus answer;
    bool scrolls;
  };
  // The events are all created with the table, before the first case runs, and each is released at
  // the end of its own round.
  const Case cases[] = {
      {"a whole turn", WheelEvent(kEventMouseWheelMoved, -1, kEventMouseWheelAxisY), true, noErr,
       true},
      {"another kind", WheelEvent(5, -1, kEventMouseWheelAxisY), true, eventNotHandledErr, false},
      {"no window object", WheelEvent(kEventMouseWheelMoved, -1, kEventMouseWheelAxisY), false,
       eventNotHandledErr, false},
      {"no delta", WheelEvent(kEventMouseWheelMoved, -1, kEventMouseWheelAxisY, false), true, noErr,
       false},
      {"no place", WheelEvent(kEventMouseWheelMoved, -1, kEventMouseWheelAxisY, true, false), true,
       noErr, false},
      {"no axis", WheelEvent(kEventMouseWheelMoved, -1, kEventMouseWheelAxisY, true, true, false),
       true, noErr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_->ScrollTo(0, 0, true, 0);
    scroller_->seen.clear();
    // The static handler is called directly, with a null call reference that it does not use; the
    // case without a window object passes null as the user data.
    EXPECT_EQ(VDropWindow::HandleWheelEvent(nullptr, c.event, c.withWindow ? drop_.get() : nullptr),
              c.answer);
    EXPECT_EQ(!scroller_->seen.empty(), c.scrolls);
    EXPECT_EQ(list_->GetScrollV(), c.scrolls ? 42 : 0);
    ReleaseEvent(c.event);
  }
}

// Both rounds end with the owner as target, so only the call count tells them apart: 0 when the
// flag was set before, 1 when BeginDestroy had to hand the target back.
TEST_F(DropWindowTest, GoingGivesTheOwnerTheTargetUnlessItHasItAlready) {
  for (bool ownerHasTarget : {true, false}) {
    SCOPED_TRACE(ownerHasTarget ? "the owner has the target" : "the owner has not");
    owner_->becomeTargetCalls = 0;
    owner_->SetTargetFlag(ownerHasTarget);
    std::vector<int> shown;
    bool gone = false;
    Open();
    new ActivationProbe(drop_.get(), &shown, &gone);
    // Destroying the window inside the round keeps shown and gone alive for the probe, and the
    // probe's own end shows that the children went too.
    drop_.reset();
    EXPECT_TRUE(gone);
    EXPECT_EQ(owner_->becomeTargetCalls, ownerHasTarget ? 0 : 1);
    EXPECT_TRUE(owner_->IsTarget());
    EXPECT_EQ(owner_->resignTargetCalls, 0);
  }
}

// The probe has to see each change of look, while the target flags of the window and of its owner
// stay as they were.
TEST_F(DropWindowTest, ActivatingItChangesOnlyHowItsTreeIsShown) {
  owner_->SetTargetFlag(true);
  Open();
  std::vector<int> shown;
  bool gone = false;
  new ActivationProbe(drop_.get(), &shown, &gone);
  drop_->BecomeTarget();
  drop_->ResignTarget(nullptr);
  drop_->BecomeTarget();
  // One entry for each call, in order: BecomeTarget shows the tree active (1), ResignTarget
  // inactive (0).
  EXPECT_EQ(shown, (std::vector<int>{1, 0, 1}));
  EXPECT_FALSE(drop_->IsTarget());
  EXPECT_TRUE(owner_->IsTarget());
  EXPECT_EQ(owner_->becomeTargetCalls + owner_->resignTargetCalls, 0);
  drop_.reset();  // the probe refers to this case's locals
  EXPECT_TRUE(gone);
}

// Two ways lead up from the window to its owner: a message the list sends, and a search for a
// command.
TEST_F(DropWindowTest, WhatNobodyInItAnswersReachesTheOwnerAndItsCommands) {
  // The command is added to host_, above the owner, so finding it from the drop window proves that
  // the search goes on past the owner.
  VCommand* command = host_->Add(77, "Fonts");
  Open();
  VClic released;
  // A released click made by hand is enough to have the list send its choice; no tracking loop
  // runs.
  released.released = true;
  EXPECT_TRUE(list_->ClickReleased(&released));
  // The whole vector is compared, so a second message reaching the owner would fail the test as
  // well.
  EXPECT_EQ(owner_->messages, std::vector<SInt32>{kFrameMsgListChoice});
  EXPECT_EQ(drop_->FindCommand(77), command);
}

}  // namespace drop_window_test
