/*
 * Drives draggers with a scripted mouse and checks what they did from a log. A test queues a path
 * of steps with the button held, calls TrackDrag, which returns when the path is used up, and then
 * compares the log with the expected entries. The path and the setters therefore have to come
 * before TrackDrag. Recording subclasses log the feedback operations, and their hooks let a test
 * inspect or change state in mid-drag. The fixtures build on each other: a window with two frames,
 * then a scroller in it or a tracking handler for the Drag Manager form.
 */
#include "framework/ui/views/VDragger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/SystemServices.h"
#include "framework/ui/VSystemScreens.h"
#include "framework/ui/views/ScrollingForTests.h"
#include "framework/ui/views/VCursor.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Events.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Drag.h"

namespace {

using platform::sim::MouseStep;
using views::test::CheckerView;

// The test window's content lies at (40, 60) on the screen.
constexpr SInt32 kWindowH = 40, kWindowV = 60;

// A frame with a name for the logs, which takes the cursor it is given when
// the mouse enters it and keeps the point it was tracked at.
class DragTestFrame : public VView {
 public:
  DragTestFrame(VView* parent, const VRect& rect, std::string name, SInt32 cursor = 0)
      : VView(parent, &rect), name(std::move(name)) {
    SetCursorId(cursor);
  }
  // Keeps the point and then passes the call on to VView, which does the real work of putting up
  // the frame's cursor. Without the base call the tests that expect the target's cursor after a
  // drop would fail.
  void TrackMouse(const VPoint& point, bool entering) override {
    tracked.push_back({point.GetX(), point.GetY()});
    VView::TrackMouse(point, entering);
  }
  std::string name;
  std::vector<std::pair<SInt32, SInt32>> tracked;
};

// Answers a name for every frame a dragger can report, null included, because a drag outside all
// framework windows has no target. A plain view such as the scrolled one in the auto-scroll tests
// comes out as "other".
std::string DragFrameName(const VFrame* frame) {
  if (!frame) return "none";
  if (const auto* named = dynamic_cast<const DragTestFrame*>(frame)) return named->name;
  if (frame->IsWindow()) return "window";
  return "other";
}

// A dragger that writes each call into a log.
class RecordingDragger : public VDragger {
 public:
  using VDragger::VDragger;
  // Reads the cursor here because TrackDrag has changed it again by the time it returns. The hook
  // gets the painter while it is still set up for the drag, so a test can look at its clip, port
  // and origin.
  void BeginFeedback(VPainter* painter, DragDropInfo* info) override {
    log.push_back("begin " + std::to_string(info->phase) + " " + DragFrameName(fTarget));
    cursorWhileDragging = TheCursor()->GetCurrent();
    if (onBegin) onBegin(painter);
  }
  // Writes old target, new target and distance, such as "move A>B 145,-24". The phase is added
  // outside the own loop, and the keys when at least one is reported held, so own loop entries
  // stay short. A dragger without a target shows up as "none".
  void MoveFeedback(VPainter*, VFrame* oldTarget, VFrame* newTarget, SInt32 dh, SInt32 dv,
                    DragDropInfo* info) override {
    std::string entry = "move " + DragFrameName(oldTarget) + ">" + DragFrameName(newTarget) + " " +
                        std::to_string(dh) + "," + std::to_string(dv);
    if (info->phase != kDragPhaseOwnLoop) entry += " phase " + std::to_string(info->phase);
    if (info->shiftDown || info->optionDown || info->commandDown)
      entry += std::string(" keys ") + (info->shiftDown ? "S" : "") +
               (info->optionDown ? "O" : "") + (info->commandDown ? "C" : "");
    log.push_back(entry);
    // Records whether the drag leads back to this dragger during the move itself. The flavour
    // lookup matters to the Drag Manager form, and its test is the one that reads these answers.
    foundFromDrag.push_back(GetDraggerFromDrag(GetDragRef()) == this);
    // The hook runs after the entry is written, so what it changes, such as a key going down, can
    // show only in later entries.
    if (onMove) onMove();
  }
  // The entry is written before the hook runs, because the hook may delete the target and its name
  // could not be read afterwards.
  void EndDrag(VPainter*, VFrame* target, DragDropInfo* info) override {
    log.push_back("end " + DragFrameName(target) +
                  (info->phase ? " phase " + std::to_string(info->phase) : std::string()));
    if (onEnd) onEnd(target);
  }
  void DrawFeedback(VPainter*, bool erase) override { log.push_back(erase ? "erase" : "draw"); }
  // Logs before calling the base, which does the erasing, scrolling and drawing. That order puts
  // "autoscroll" ahead of the "erase" and "draw" it causes.
  void AutoScroll(VPainter* painter, SInt32 dh, SInt32 dv) override {
    log.push_back("autoscroll " + std::to_string(dh) + "," + std::to_string(dv));
    VDragger::AutoScroll(painter, dh, dv);
  }

  std::vector<std::string> log;
  std::vector<bool> foundFromDrag;
  // Starts at a value no test uses as a cursor id, so a drag that never began its feedback cannot
  // pass for one that showed the right cursor.
  SInt32 cursorWhileDragging = -100;
  std::function<void(VPainter*)> onBegin;
  std::function<void()> onMove;
  std::function<void(VFrame*)> onEnd;
};

// Gives each test a shown 400 by 300 window with two frames side by side. On the screen A covers
// (50, 70)-(150, 170) and B covers (240, 70)-(340, 170). Their cursors are 1 and 2; the tests use
// 3 for the cursor before a drag and 4 for the drag itself, so the id found at the end tells who
// set it.
class DraggerTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    // An ASSERT that fails inside the helper leaves only the helper, so this wrapper is needed to
    // stop SetUp as well.
    ASSERT_NO_FATAL_FAILURE(RestartFrameworkWithViews());
    ASSERT_NE(TheCursor(), nullptr);
    window_ = MakeShownWindow(kWindowH, kWindowV, 400, 300);
    a_ = new DragTestFrame(window_.get(), VRect(10, 10, 100, 100), "A", 1);
    b_ = new DragTestFrame(window_.get(), VRect(200, 10, 100, 100), "B", 2);
  }
  // The window gets BeginDestroy before its pointer is released, and goes before the simulated
  // input and drags are reset. The frame pointers are not touched here, so a test may have deleted
  // a frame itself.
  void TearDown() override {
    window_->BeginDestroy();
    window_.reset();
    platform::sim::ResetInputState();
    platform::sim::ResetDrags();
    ViewsTest::TearDown();
  }

  // A click at a point of the frame, the button held.
  static VClic ClickIn(VFrame*, SInt32 h, SInt32 v) {
    VClic clic;
    clic.Set(h, v);
    // The click must count as still held; a released button would leave nothing to drag.
    clic.released = false;
    return clic;
  }
  // A step of the mouse to a global point, the button held.
  static MouseStep At(SInt32 h, SInt32 v) { return {Point{SInt16(v), SInt16(h)}, true, 1}; }
  // A step to a point of a frame.
  static MouseStep In(const VFrame* frame, SInt32 h, SInt32 v) {
    // The frame's origin is read when the path is built, not when the step is played, so a frame
    // moved during the drag would not take its steps along. In(b_, 5, 6) gives 40 + 200 + 5 = 245
    // across and 60 + 10 + 6 = 76 down.
    SInt32 oh, ov;
    frame->GetScreenOrigin(&oh, &ov);
    return At(oh + h, ov + v);
  }

  std::unique_ptr<VWindow> window_;
  DragTestFrame* a_ = nullptr;
  DragTestFrame* b_ = nullptr;
};

// ---- the own loop ----

TEST_F(DraggerTest, TheOwnLoopFollowsThePathAcrossFramesAndHandsTheCursorToTheLastTarget) {
  TheCursor()->Set(3);
  const VClic clic = ClickIn(a_, 20, 30);
  RecordingDragger dragger(a_, &clic);
  dragger.SetDragCursor(4);
  // The third step repeats the second place. It must add no move to the log, since neither the
  // position nor a watched key has changed.
  platform::sim::QueueMousePath({In(a_, 50, 30), In(b_, 5, 6), In(b_, 5, 6)});
  dragger.TrackDrag();

  // The click is at (70, 100) on the screen. The first step goes to (100, 100), a move of 30,0;
  // the second goes to (245, 76), a move of 145,-24 that also changes the target. The distances
  // count from the last mouse position, not from the click. The feedback is erased before EndDrag.
  EXPECT_EQ(dragger.log, (std::vector<std::string>{"begin 0 A", "draw", "move A>A 30,0",
                                                   "move A>B 145,-24", "erase", "end B"}));
  EXPECT_EQ(dragger.cursorWhileDragging, 4);
  SInt32 h, v;
  dragger.GetStartPosition(&h, &v);
  EXPECT_EQ(std::make_pair(h, v), std::make_pair(kWindowH + 10 + 20, kWindowV + 10 + 30));
  VPoint grab;
  EXPECT_EQ(dragger.GetGrabPoint(grab), b_);
  EXPECT_EQ(std::make_pair(grab.GetX(), grab.GetY()), std::make_pair(5, 6));
  // The target takes over the cursor, at the grab point.
  EXPECT_EQ(b_->tracked, (std::vector<std::pair<SInt32, SInt32>>{{5, 6}}));
  // Cursor 2 belongs to B: the drag neither leaves its own cursor 4 up nor goes back to 3 when a
  // target is there to take over.
  EXPECT_EQ(TheCursor()->GetCurrent(), 2);
  EXPECT_FALSE(dragger.IsTracking());

  // The start and the drop read in screen coordinates differ by the move.
  VPoint start, drop;
  dragger.GetClickPosition(start, kDragPositionGlobal);
  dragger.MoveFrameToDragPosition(drop, kDragPositionGlobal);
  // The whole way from the click to the drop, (70, 100) to (245, 76), and so the sum of the two
  // moves: 30 + 145 = 175 across and 0 - 24 = -24 down.
  EXPECT_EQ(drop.GetX() - start.GetX(), 175);
  EXPECT_EQ(drop.GetY() - start.GetY(), -24);
  dragger.MoveFrameToDragPosition(drop, kDragPositionWindow);
  // In window coordinates B's origin is (200, 10), and the grab point (5, 6) is added to it.
  EXPECT_EQ(std::make_pair(drop.GetX(), drop.GetY()), std::make_pair(205, 16));
}

TEST_F(DraggerTest, WithoutATargetAtTheReleaseTheCursorComesBack) {
  TheCursor()->Set(3);
  const VClic clic = ClickIn(a_, 20, 30);
  RecordingDragger dragger(a_, &clic);
  dragger.SetDragCursor(4);
  // Off the window: no framework frame under the mouse.
  platform::sim::QueueMousePath({In(a_, 50, 30), At(kWindowH + 600, kWindowV + 10)});
  dragger.TrackDrag();
  EXPECT_EQ(dragger.log.back(), "end none");
  EXPECT_EQ(dragger.GetTarget(), nullptr);
  // No frame takes over the cursor, so the one from before the drag, 3, is put back instead of the
  // drag's 4.
  EXPECT_EQ(TheCursor()->GetCurrent(), 3);
  EXPECT_EQ(dragger.CanAcceptDrop(), dragNotAcceptedErr);
  // Without a target the drop point is the mouse on the screen.
  VPoint drop;
  // The window kind is asked for on purpose: without a target there is no origin to add, so the
  // answer is the global mouse (640, 70) whatever kind the caller names.
  dragger.MoveFrameToDragPosition(drop, kDragPositionWindow);
  EXPECT_EQ(std::make_pair(drop.GetX(), drop.GetY()),
            std::make_pair(kWindowH + 600, kWindowV + 10));
}

TEST_F(DraggerTest, ATargetDeletedByEndDragIsNotAskedToTakeTheCursor) {
  TheCursor()->Set(3);
  const VClic clic = ClickIn(a_, 20, 30);
  RecordingDragger dragger(a_, &clic);
  dragger.onEnd = [this](VFrame* target) {
    // The ASSERT guards the delete below it. If another frame were the target, the lambda would
    // return and B would stay alive.
    ASSERT_EQ(target, b_);
    delete b_;
    b_ = nullptr;
  };
  platform::sim::QueueMousePath({In(b_, 5, 6)});
  dragger.TrackDrag();
  EXPECT_EQ(b_, nullptr);
  // B's cursor would be 2. Finding 3 shows that the dragger noticed the target was gone after
  // EndDrag and restored the old cursor instead of calling into a deleted frame.
  EXPECT_EQ(TheCursor()->GetCurrent(), 3);
}

TEST_F(DraggerTest, FeedbackIsClippedToTheAreaOfItsKindAndDrawnInSourceCoordinates) {
  Rect screen = GetMainScreenBounds();
  struct Case {
    SInt32 areaKind;
    Rect clip;  // top, left, bottom, right
  };
  // A's screen rectangle is left 50, top 70, 100 by 100, and the window's content is left 40, top
  // 60, 400 by 300. An area kind that the dragger does not know gives an empty clip, so nothing is
  // drawn.
  const Case cases[] = {
      {kDragAreaSourceFrame, {70, 50, 170, 150}},
      {kDragAreaSourceWindow, {60, 40, 360, 440}},
      {kDragAreaMainScreen, screen},
      {7, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.areaKind);
    const VClic clic = ClickIn(a_, 20, 30);
    RecordingDragger dragger(a_, &clic);
    dragger.SetAreaKind(c.areaKind);
    // The start value matches none of the expected clips, not even the empty one of kind 7, so a
    // hook that was not called makes the case fail.
    Rect clip{1, 1, 1, 1};
    SInt32 originH = 0, originV = 0;
    dragger.onBegin = [&](VPainter* painter) {
      RgnHandle rgn = NewRgn();
      GetClip(rgn);
      GetRegionBounds(rgn, &clip);
      DisposeRgn(rgn);
      originH = painter->GetOriginX();
      originV = painter->GetOriginY();
    };
    // With an empty path the own loop ends at once but still begins its feedback, which is all
    // this test needs. The Drag Manager form behaves differently: there an empty path brings no
    // feedback at all.
    platform::sim::QueueMousePath({});
    dragger.TrackDrag();
    EXPECT_EQ(clip.top, c.clip.top);
    EXPECT_EQ(clip.left, c.clip.left);
    EXPECT_EQ(clip.bottom, c.clip.bottom);
    EXPECT_EQ(clip.right, c.clip.right);
    // The origin is A's place on the screen for every area kind. The kind chooses where painting
    // is allowed, not the coordinates it is done in.
    EXPECT_EQ(std::make_pair(originH, originV), std::make_pair(50, 70));
  }
}

// Holding the mouse still while a watched key changes is a move of (0, 0);
// an unwatched key changes nothing.
TEST_F(DraggerTest, AWatchedModifierChangeCountsAsAMove) {
  struct Case {
    const char* name;
    bool command, option, shift;
    UInt8 keyPressed;
    size_t moves;
  };
  const Case cases[] = {
      {"shift watched", false, false, true, kShiftKeyCode, 2},
      {"option watched", false, true, false, kOptionKeyCode, 2},
      {"command watched", true, false, false, kCommandKeyCode, 2},
      {"shift unwatched", true, true, false, kShiftKeyCode, 1},
      {"nothing watched", false, false, false, kOptionKeyCode, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The key pressed during the previous case must be up again; otherwise the change this case
    // waits for would not happen.
    platform::sim::ResetInputState();
    const VClic clic = ClickIn(a_, 20, 30);
    RecordingDragger dragger(a_, &clic);
    dragger.SetWatchedModifiers(c.command, c.option, c.shift);
    dragger.onMove = [&] { platform::sim::SetKeyDown(c.keyPressed, true); };
    // Three polls at one place after the move: the key goes down during the
    // first move; only the next poll can see it.
    platform::sim::QueueMousePath({In(a_, 40, 30), In(a_, 40, 30), In(a_, 40, 30)});
    dragger.TrackDrag();
    std::vector<std::string> moves;
    for (const std::string& entry : dragger.log)
      if (entry.rfind("move", 0) == 0) moves.push_back(entry);
    // With a watched key the first poll gives the real move, the second sees the key change and
    // gives a move of 0,0, and the third sees nothing new. That makes 2 entries; an unwatched key
    // leaves 1.
    ASSERT_EQ(moves.size(), c.moves);
    EXPECT_EQ(moves[0], "move A>A 20,0");
    if (c.moves == 2) {
      EXPECT_EQ(moves[1], "move A>A 0,0");
    }
  }
}

// ---- auto-scroll ----

class AutoScrollTest : public DraggerTest {
 protected:
  void SetUp() override {
    DraggerTest::SetUp();
    const VRect rect(0, 0, 200, 200);
    scroller_ = new VViewScroller(window_.get(), false, false, false, &rect);
    view_ = new CheckerView(nullptr, nullptr, false);
    // Ties the view to the scroller before its content size is set. With a content of 1000 and a
    // visible size of 200, the scroll position can run from 0 to 800 in both directions.
    scroller_->SetScrolledView(view_, false);
    view_->SetContentSize(1000, 1000, true, kInvalNone);
    // The case table relies on this size. A view narrowed by a scroll bar would shift the edges
    // and change the page step of 200 - 10 = 190.
    ASSERT_EQ(view_->GetWidth(), 200);
    ASSERT_EQ(view_->GetHeight(), 200);
  }
  VViewScroller* scroller_ = nullptr;
  CheckerView* view_ = nullptr;
};

// The view lies at (40, 60)-(240, 260) on the screen; line steps are 20,
// page steps its size less 10.
TEST_F(AutoScrollTest, TheViewScrollsByLineOrPageStepsByHowFarTheMouseIsOutside) {
  struct Case {
    const char* name;
    SInt32 scrollH, scrollV;
    SInt32 mouseH, mouseV;  // global
    bool noHorizontal, noVertical;
    SInt32 dh, dv;
  };
  // The two directions are judged separately. In "both ways" the mouse at (30, 20) is 10 pixels
  // left of the view and 40 above it, which gives a line step of -20 across and a page step of
  // -190 down. The distances 32 and 33 pin the edge between the steps. At scroll position 0 or 800
  // there is nothing left to scroll that way, so the amount is 0 and AutoScroll is not called.
  const Case cases[] = {
      {"10 left: a line", 300, 300, 30, 150, false, false, -20, 0},
      {"40 left: a page", 300, 300, 0, 150, false, false, -190, 0},
      {"32 left: still a line", 300, 300, 8, 150, false, false, -20, 0},
      {"33 left: a page", 300, 300, 7, 150, false, false, -190, 0},
      {"10 right", 300, 300, 250, 150, false, false, 20, 0},
      {"40 right", 300, 300, 280, 150, false, false, 190, 0},
      {"10 above", 300, 300, 140, 50, false, false, 0, -20},
      {"40 below", 300, 300, 140, 300, false, false, 0, 190},
      {"both ways", 300, 300, 30, 20, false, false, -20, -190},
      {"left at position 0", 0, 300, 30, 150, false, false, 0, 0},
      {"right at the end", 800, 300, 250, 150, false, false, 0, 0},
      {"left, horizontal off", 300, 300, 30, 20, true, false, 0, -190},
      {"above, vertical off", 300, 300, 30, 20, false, true, -20, 0},
      {"inside", 300, 300, 100, 100, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets its own start, since the case before may have scrolled the view.
    view_->ScrollTo(c.scrollH, c.scrollV, false, 0);
    const VClic clic = ClickIn(view_, 100, 100);
    RecordingDragger dragger(view_, &clic);
    dragger.SetAutoScrollView(view_, c.noHorizontal, c.noVertical);
    platform::sim::QueueMousePath({At(c.mouseH, c.mouseV)});
    dragger.TrackDrag();
    EXPECT_EQ(view_->GetScrollH(), c.scrollH + c.dh);
    EXPECT_EQ(view_->GetScrollV(), c.scrollV + c.dv);
    std::vector<std::string> expected{"begin 0 other", "draw"};
    if (c.dh || c.dv) {
      // The feedback is erased around the scroll.
      expected.push_back("autoscroll " + std::to_string(c.dh) + "," + std::to_string(c.dv));
      expected.push_back("erase");
      expected.push_back("draw");
    }
    // Only the start of the log is compared, because the entries for the move and the end depend
    // on where the mouse went. The length is asserted first: a shorter log would put the range
    // below past its end.
    ASSERT_GE(dragger.log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(dragger.log.begin(), dragger.log.begin() + expected.size()),
              expected);
  }
}

TEST_F(AutoScrollTest, WithoutEraseWhileScrollingTheFeedbackStaysAndOnlyTheViewMoves) {
  view_->ScrollTo(300, 300, false, 0);
  const VClic clic = ClickIn(view_, 100, 100);
  RecordingDragger dragger(view_, &clic);
  dragger.SetAutoScrollView(view_, false, false);
  dragger.SetEraseWhileScrolling(false);
  platform::sim::QueueMousePath({At(30, 150)});
  dragger.TrackDrag();
  // The click lies at (140, 160) on the screen and the mouse goes to (30, 150), hence -110,-10.
  // That point is left of the window, so the target becomes none. The remaining "draw" and "erase"
  // are those of the drag's start and end, not of the scroll.
  EXPECT_EQ(dragger.log,
            (std::vector<std::string>{"begin 0 other", "draw", "autoscroll -20,0",
                                      "move other>none -110,-10", "erase", "end none"}));
  EXPECT_EQ(view_->GetScrollH(), 280);
}

// ---- the Drag Manager form ----

class DragManagerDraggerTest : public DraggerTest {
 protected:
  void SetUp() override {
    DraggerTest::SetUp();
    // One handler for every window, as the framework installs it.
    ASSERT_EQ(InstallTrackingHandler(&VDragger::TrackingHandler, nullptr, nullptr), noErr);
  }
  // The handler is removed with the same null window it was installed with, and before the base
  // fixture takes the window and the drags away.
  void TearDown() override {
    RemoveTrackingHandler(&VDragger::TrackingHandler, nullptr);
    DraggerTest::TearDown();
  }
  // The screen rectangle the drag tracks: left, top, right, bottom; empty
  // when it tracks none.
  static std::vector<SInt32> TrackedBounds(DragRef drag) {
    Rect bounds;
    if (platform::sim::GetTrackedRegionBounds(drag, &bounds) != noErr) return {};
    return {bounds.left, bounds.top, bounds.right, bounds.bottom};
  }
  // The 8 bytes of an 'xtbx' flavour naming an id.
  static std::vector<UInt8> FlavorOf(UInt32 id, UInt32 second = 0) {
    // The words are copied in the machine's own byte order, the way a dragger in the same process
    // reads them. A second word other than 0 makes a flavour that must be refused.
    std::vector<UInt8> bytes(8);
    std::memcpy(bytes.data(), &id, 4);
    std::memcpy(bytes.data() + 4, &second, 4);
    return bytes;
  }
};

TEST_F(DragManagerDraggerTest, TheWindowHandlersFindTheDraggerThroughItsFlavourAndRunItsPhases) {
  const VClic clic = ClickIn(a_, 20, 30);
  RecordingDragger dragger(a_, &clic);
  dragger.SetAreaKind(kDragAreaDragManager);
  // Only the own loop makes a locator of its own.
  dragger.SetLocator(new VDropFrameLocator);
  platform::sim::QueueMousePath({In(a_, 50, 30), In(b_, 5, 6)});
  // The keys reach the feedback only at the end.
  platform::sim::SetKeyDown(kShiftKeyCode, true);
  dragger.TrackDrag();

  // Entering the window already takes the mouse position (100, 100), so the first move is 0,0 and
  // not 30,0 as in the own loop. The step to B then gives 145,-24. Two moves without distance
  // follow, one more inside the window and one for the end. Shift is down from the start but is
  // reported in phase 5 alone.
  EXPECT_EQ(dragger.log,
            (std::vector<std::string>{"begin 2 A", "move A>A 0,0 phase 3",
                                      "move A>B 145,-24 phase 3", "move B>B 0,0 phase 3",
                                      "move B>B 0,0 phase 5 keys S", "end B phase 5"}));
  for (bool found : dragger.foundFromDrag) EXPECT_TRUE(found);
  // The drag painter lives from entering a window to the end.
  EXPECT_EQ(VDragger::GetDragPainter(), nullptr);
  // The constructor switches both settings on; running as a Drag Manager drag switches them off.
  EXPECT_FALSE(dragger.GetEraseWhileScrolling());
  EXPECT_FALSE(dragger.GetScreenCoordinates());
  EXPECT_FALSE(dragger.IsTracking());

  // The flavour: item 1, 8 bytes, sender only and not saved, the registry id.
  Size size = 0;
  ASSERT_EQ(GetFlavorDataSize(dragger.GetDragRef(), 1, 'xtbx', &size), noErr);
  EXPECT_EQ(size, 8);
  FlavorFlags flags = 0;
  ASSERT_EQ(GetFlavorFlags(dragger.GetDragRef(), 1, 'xtbx', &flags), noErr);
  EXPECT_EQ(flags, 5u);
  std::vector<UInt8> data(8);
  ASSERT_EQ(GetFlavorData(dragger.GetDragRef(), 1, 'xtbx', data.data(), &size, 0), noErr);
  EXPECT_EQ(data, FlavorOf(dragger.GetRegistryId()));
  // The region tracked is the source's rectangle on the screen.
  EXPECT_EQ(TrackedBounds(dragger.GetDragRef()), (std::vector<SInt32>{50, 70, 150, 170}));
}

// Each framework window entered gets a painter of its own, shifted by the
// source's place in its window; the one of the window left goes.
TEST_F(DragManagerDraggerTest, EachWindowEnteredGetsItsOwnPainter) {
  auto second = MakeShownWindow(500, 60, 200, 200);
  auto* c = new DragTestFrame(second.get(), VRect(20, 20, 100, 100), "C");
  const VClic clic = ClickIn(a_, 20, 30);
  RecordingDragger dragger(a_, &clic);
  dragger.SetAreaKind(kDragAreaDragManager);
  dragger.SetLocator(new VDropFrameLocator);
  std::vector<CGrafPtr> ports;
  std::vector<std::pair<SInt32, SInt32>> origins;
  dragger.onBegin = [&](VPainter* painter) {
    // The painter handed to the feedback is the same one the static getter answers, so code
    // without the dragger at hand can reach it during the drag.
    ASSERT_EQ(painter, VDragger::GetDragPainter());
    ports.push_back(painter->GetOwnPort());
    origins.emplace_back(painter->GetOriginX(), painter->GetOriginY());
  };
  platform::sim::QueueMousePath({In(a_, 50, 30), In(c, 5, 5)});
  dragger.TrackDrag();
  EXPECT_EQ(ports, (std::vector<CGrafPtr>{GetWindowPort(window_->GetWindowRef()),
                                          GetWindowPort(second->GetWindowRef())}));
  // The second origin is (10, 10) as well, although C lies at (20, 20) in its window. The shift
  // comes from the source A, whichever window is entered.
  EXPECT_EQ(origins, (std::vector<std::pair<SInt32, SInt32>>{{10, 10}, {10, 10}}));
  // Crossing into the second window begins the feedback anew with C as the target. No move from A
  // to C is logged, and EndDrag comes once, for the last window.
  EXPECT_EQ(dragger.log, (std::vector<std::string>{"begin 2 A", "move A>A 0,0 phase 3", "begin 2 C",
                                                   "move C>C 0,0 phase 3", "move C>C 0,0 phase 3",
                                                   "move C>C 0,0 phase 5", "end C phase 5"}));
  EXPECT_EQ(VDragger::GetDragPainter(), nullptr);
  // This window is the test's own, so it needs the same BeginDestroy that TearDown gives to
  // window_.
  second->BeginDestroy();
}

TEST_F(DragManagerDraggerTest, ADragShapeIsTrackedAtTheSourcesScreenPlace) {
  const VClic clic = ClickIn(a_, 20, 30);
  RecordingDragger dragger(a_, &clic);
  dragger.SetAreaKind(kDragAreaDragManager);
  dragger.SetDragShape(new VRegion(5, 6, 30, 40));
  platform::sim::QueueMousePath({In(a_, 50, 30)});
  dragger.TrackDrag();
  // The shape is in source coordinates, so A's screen origin (50, 70) is added: left 50 + 5 = 55,
  // top 70 + 6 = 76, and with its size of 30 by 40 it ends at 85 and 116.
  EXPECT_EQ(TrackedBounds(dragger.GetDragRef()), (std::vector<SInt32>{55, 76, 85, 116}));
}

TEST_F(DragManagerDraggerTest, WithoutAPathTheDragEndsAtOnceWithNoFeedback) {
  const VClic clic = ClickIn(a_, 20, 30);
  RecordingDragger dragger(a_, &clic);
  dragger.SetAreaKind(kDragAreaDragManager);
  dragger.TrackDrag();
  EXPECT_TRUE(dragger.log.empty());
  EXPECT_EQ(VDragger::GetDragPainter(), nullptr);
}

// Only a live dragger registered for that very drag is found; anything else
// is a foreign drag.
TEST_F(DragManagerDraggerTest, OnlyAFlavourNamingALiveDraggerOfThatDragFindsIt) {
  const VClic clic = ClickIn(a_, 20, 30);
  RecordingDragger live(a_, &clic);
  const UInt32 liveId = live.GetRegistryId();
  UInt32 staleId = 0;
  {
    RecordingDragger gone(a_, &clic);
    staleId = gone.GetRegistryId();
  }
  // Leaving the scope destroyed the dragger and took its id out of the registry, so the id names
  // nothing, while the one still alive is found.
  EXPECT_EQ(VDragger::FindRegistered(staleId), nullptr);
  EXPECT_EQ(VDragger::FindRegistered(liveId), &live);

  struct Case {
    const char* name;
    std::vector<UInt8> data;
    FlavorType type;
    bool unreadable;
    bool ownDrag;  // the flavour goes on the live dragger's own drag
    bool found;
  };
  // One condition at a time is broken against the first case: the length, the second word,
  // readability, the flavour type and the drag itself. The live id on another drag must fail too,
  // as an id counts only together with the drag its dragger holds.
  const Case cases[] = {
      {"own drag, live id", FlavorOf(liveId), 'xtbx', false, true, true},
      {"own drag, 4 bytes", {1, 0, 0, 0}, 'xtbx', false, true, false},
      {"own drag, 12 bytes", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 'xtbx', false, true, false},
      {"own drag, second word set", FlavorOf(liveId, 1), 'xtbx', false, true, false},
      {"own drag, unreadable", FlavorOf(liveId), 'xtbx', true, true, false},
      {"own drag, another flavour", FlavorOf(liveId), 'TEXT', false, true, false},
      {"another drag naming the live id", FlavorOf(liveId), 'xtbx', false, false, false},
      {"another drag naming a stale id", FlavorOf(staleId), 'xtbx', false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DragRef drag = nullptr;
    if (c.ownDrag) {
      ASSERT_EQ(NewDrag(&drag), noErr);
      // Handing over ownership disposes of the drag from the case before, so every case starts on
      // a drag without earlier flavours. The last one goes with the dragger.
      live.SetDragRef(drag, true);
    } else {
      ASSERT_EQ(NewDrag(&drag), noErr);
    }
    ASSERT_EQ(AddDragItemFlavor(drag, 1, c.type, c.data.data(), Size(c.data.size()), 5), noErr);
    if (c.unreadable) {
      ASSERT_EQ(platform::sim::SetFlavorDataFails(drag, 1, c.type, true), noErr);
    }
    EXPECT_EQ(VDragger::GetDraggerFromDrag(drag), c.found ? &live : nullptr);
    // A drag that was not given to the dragger stays the test's to dispose of.
    if (!c.ownDrag) DisposeDrag(drag);
  }
  EXPECT_EQ(VDragger::GetDraggerFromDrag(nullptr), nullptr);
}

TEST_F(DragManagerDraggerTest, ADragFromAnotherProgramNamingALiveDraggerReachesNoDragger) {
  const VClic clic = ClickIn(a_, 20, 30);
  RecordingDragger live(a_, &clic);
  platform::sim::ForeignFlavor flavor;
  flavor.type = 'xtbx';
  flavor.data = FlavorOf(live.GetRegistryId());
  flavor.flags = 5;
  platform::sim::DeliverForeignDrag({flavor}, {In(a_, 50, 30), In(b_, 5, 6)});
  // The handler does run for this drag, and the flavour names a registered dragger. It is still
  // ignored because the live dragger holds a different drag, so no feedback begins.
  EXPECT_TRUE(live.log.empty());
  EXPECT_EQ(VDragger::GetDragPainter(), nullptr);
}

TEST_F(DraggerTest, TheDraggerDisposesOnlyTheDragItOwns) {
  // Counts are compared with this start value, so drags that exist for other reasons do not
  // matter.
  const size_t before = platform::sim::CountLiveDrags();
  {
    const VClic clic = ClickIn(a_, 20, 30);
    RecordingDragger dragger(a_, &clic);
    ASSERT_NE(dragger.GetDragRef(), nullptr);
    DragActions actions = 0;
    ASSERT_EQ(GetDragDropAction(dragger.GetDragRef(), &actions), noErr);
    EXPECT_EQ(actions, kDraggerDropActions);
    EXPECT_EQ(platform::sim::CountLiveDrags(), before + 1);
  }
  EXPECT_EQ(platform::sim::CountLiveDrags(), before);

  DragRef kept = nullptr;
  ASSERT_EQ(NewDrag(&kept), noErr);
  {
    const VClic clic = ClickIn(a_, 20, 30);
    RecordingDragger dragger(a_, &clic);
    // The owned drag of the constructor goes when replaced.
    dragger.SetDragRef(kept, false);
    // The constructor's own drag and the kept one would make 2. One remains, because replacing an
    // owned drag disposes of it at once.
    EXPECT_EQ(platform::sim::CountLiveDrags(), before + 1);
  }
  // The kept drag outlives the dragger, which was told it does not own it, and the caller can
  // still dispose of it without an error.
  EXPECT_EQ(platform::sim::CountLiveDrags(), before + 1);
  EXPECT_EQ(DisposeDrag(kept), noErr);

  // Made without a click it leaves a scripted path alone.
  platform::sim::QueueMousePath({At(1, 1), At(2, 2)});
  // The inherited constructors do not include the default one; the class gets its own, which calls
  // VDragger's. That one reads no mouse state, so both queued steps are still pending.
  RecordingDragger plain;
  EXPECT_EQ(platform::sim::PendingMouseSteps(), 2u);
  EXPECT_FALSE(plain.GetClick().hasEvent);
  EXPECT_EQ(plain.GetDragRef(), nullptr);
  EXPECT_TRUE(plain.IsTracking());
  EXPECT_FALSE(plain.GetEraseWhileScrolling());
  // Tracking: the cursor is shown at once.
  plain.SetDragCursor(2);
  EXPECT_EQ(TheCursor()->GetCurrent(), 2);
}

TEST_F(DraggerTest, CanAcceptDropAnswersByTheTarget) {
  RecordingDragger dragger;
  EXPECT_EQ(dragger.CanAcceptDrop(), dragNotAcceptedErr);
  dragger.SetTarget(b_, VPoint(3, 4));
  EXPECT_EQ(dragger.CanAcceptDrop(), noErr);
}

// ---- locators ----

TEST_F(DraggerTest, TheTextEditLocatorAnswersOnlyTextEditFrames) {
  VDropFrameLocator plain;
  VDropFrameLocatorVFrameTextEdit textOnly;
  const WindowRef window = window_->GetWindowRef();
  const VPoint inB(210, 20);
  EXPECT_EQ(plain.FindFrame(window, inB), b_);
  EXPECT_EQ(textOnly.FindFrame(window, inB), nullptr) << "no text-entry frames yet";
  // The test function is shared by all locators of this kind and is a plain function pointer, so
  // the lambda can capture nothing. It is set back to null further down so that later tests start
  // without one.
  VDropFrameLocatorVFrameTextEdit::SetTextEditTest(
      [](const VFrame* frame) { return DragFrameName(frame) == "B"; });
  EXPECT_EQ(textOnly.FindFrame(window, inB), b_);
  EXPECT_EQ(textOnly.FindFrame(window, VPoint(20, 20)), nullptr);
  VDropFrameLocatorVFrameTextEdit::SetTextEditTest(nullptr);
  // Without a window there is no framework window to search, and the answer is null rather than a
  // failure.
  EXPECT_EQ(plain.FindFrame(nullptr, inB), nullptr);
  // No frame accepts a drop without drag-and-drop properties.
  RecordingDragger dragger;
  EXPECT_EQ(plain.FindDropFrame(&dragger, window, inB), nullptr);
}

// ---- tool bars ----

// Records the outline and the pen each time it is drawn.
class RecordingToolbarDragger : public VToolbarDragger {
 public:
  using VToolbarDragger::VToolbarDragger;
  // Calls the base first, since drawing is what sets the pen, and reads the pen afterwards. The
  // values kept are those of the last drawing, so they belong to the final side of the bar.
  void DrawFeedback(VPainter* painter, bool erase) override {
    VToolbarDragger::DrawFeedback(painter, erase);
    lineWidth = painter->GetLineWidth();
    drawingMode = painter->GetDrawingMode();
  }
  void BeginFeedback(VPainter* painter, DragDropInfo* info) override {
    VToolbarDragger::BeginFeedback(painter, info);
    cursorWhileDragging = TheCursor()->GetCurrent();
  }
  double lineWidth = 0;
  SInt16 drawingMode = -1;
  SInt32 cursorWhileDragging = -1;
};

TEST_F(DraggerTest, AToolbarOutlineTakesTheSizeOfTheZoneItPointsAt) {
  // A window of another program: a platform window with no framework window.
  const Rect foreignBounds{400, 600, 500, 800};
  WindowRef foreign = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &foreignBounds, &foreign), noErr);
  ShowWindow(foreign);
  WindowRef under = nullptr;
  FindWindow(Point{450, 650}, &under);
  // Checks the ground for the last case: the point the mouse will go to really hits the other
  // window. Point takes the vertical value first, so this is 650 across and 450 down.
  ASSERT_EQ(under, foreign);
  auto* dock = new DragTestFrame(window_.get(), VRect(0, 0, 400, 300), "dock");
  // The bar is a child of the dock. The places the mouse goes to in the cases avoid it, because
  // there the dock itself has to be the target.
  auto* bar = new DragTestFrame(dock, VRect(50, 0, 100, 20), "bar");
  const VRect zones[4] = {VRect(0, 0, 30, 300), VRect(0, 0, 400, 30), VRect(370, 0, 30, 300),
                          VRect(0, 270, 400, 30)};
  struct Case {
    const char* name;
    UInt8 startSide;
    SInt32 h, v;  // where the mouse goes, in the dock (or on the screen when offDock)
    bool offWindow;
    UInt8 side;
    SInt32 width, height;
    double lineWidth;
  };
  // The corner point (10, 10) lies in both the left and the top zone. A bar already at the top
  // stays there; a floating one takes the first zone in side order, the left. The side then picks
  // the size: 100 by 20 at the top or bottom, 20 by 100 at the left or right, and 120 by 40 when
  // floating, where the line is 4 wide instead of 1.
  const Case cases[] = {
      {"top into the corner stays top", VToolbarDragger::kTop, 10, 10, false, 2, 100, 20, 1},
      {"floating into the corner takes the left", VToolbarDragger::kFloating, 10, 10, false, 1, 20,
       100, 1},
      {"out of every zone floats", VToolbarDragger::kTop, 200, 150, false, 0, 120, 40, 4},
      {"into the right zone", VToolbarDragger::kTop, 380, 150, false, 3, 20, 100, 1},
      {"no window: floats", VToolbarDragger::kTop, 900, 700, true, 0, 120, 40, 4},
      {"another program's window: floats", VToolbarDragger::kTop, 650, 450, true, 0, 120, 40, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VClic clic = ClickIn(dock, 55, 5);
    RecordingToolbarDragger dragger(dock, &clic, bar);
    EXPECT_EQ(dragger.GetAreaKind(), kDragAreaMainScreen);
    // The bar starts at (50, 0) in the dock, and the outline sits 2 pixels up and left of it, at
    // (48, -2).
    EXPECT_EQ(dragger.GetOutline().GetLeft(), 48);
    EXPECT_EQ(dragger.GetOutline().GetTop(), -2);
    // The dragger stores the address, so the loop variable has to be a reference to the array
    // element. The address of a copy would be invalid after each round.
    for (const VRect& zone : zones) dragger.AddZone(&zone);
    dragger.FloatingRect() = VRect(0, 0, 120, 40);
    dragger.HorizontalRect() = VRect(0, 0, 100, 20);
    dragger.VerticalRect() = VRect(0, 0, 20, 100);
    dragger.SetSide(c.startSide);
    platform::sim::QueueMousePath({c.offWindow ? At(c.h, c.v) : In(dock, c.h, c.v)});
    dragger.TrackDrag();
    EXPECT_EQ(dragger.GetSide(), c.side);
    EXPECT_EQ(dragger.GetOutline().GetWidth(), c.width);
    EXPECT_EQ(dragger.GetOutline().GetHeight(), c.height);
    EXPECT_EQ(dragger.lineWidth, c.lineWidth);
    EXPECT_EQ(dragger.drawingMode, 2) << "inverting while dragging";
    EXPECT_EQ(dragger.cursorWhileDragging, VToolbarDragger::kToolbarDragCursor);
    // The outline moved with the mouse.
    const SInt32 dh = c.offWindow ? c.h - (kWindowH + 55) : c.h - 55;
    // The left edge follows the mouse even when the outline changes its size. Going from 55 to 380
    // adds 325, so the edge moves from 48 to 373.
    EXPECT_EQ(dragger.GetOutline().GetLeft(), 48 + dh);
    VPoint grab;
    VFrame* target = dragger.GetGrabPoint(grab);
    if (c.offWindow) {
      EXPECT_EQ(target, nullptr);
    } else {
      EXPECT_EQ(target, dock);
      EXPECT_EQ(std::make_pair(grab.GetX(), grab.GetY()), std::make_pair(c.h, c.v));
    }
  }
  DisposeWindow(foreign);
}

}  // namespace
