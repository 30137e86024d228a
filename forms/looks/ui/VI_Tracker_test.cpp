/*
 * Drives the trackers through VI_Handler::TrackObject with a simulated mouse and a manual clock,
 * then checks what each press leaves in the object. The fixture installs the clock, a clean input
 * state and an offscreen port; Click sets the button down, queues the later mouse steps and starts
 * the tracking. The number of steps still queued afterwards shows whether a press ran to its
 * release or ended early. A separate test at the end checks which tracker class a bevel's
 * description yields.
 */
#include "forms/looks/ui/VI_Tracker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Looks.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/QuickDraw.h"

namespace forms {
namespace {

using platform::sim::MouseStep;

// A look whose trackers take long clicks, as for an object whose form takes
// event 39.
class LongClickLook : public VI_Handler_MacOS {
 public:
  // The objects here have no form that takes event 39, so the constructor leaves long clicks off;
  // they are switched on once the tracker exists. A null tracker is passed on as it is.
  VI_Tracker* NewTracker(VIObj& object) override {
    VI_Tracker* tracker = VI_Handler_MacOS::NewTracker(object);
    if (tracker != nullptr) tracker->longClickEnabled = 1;
    return tracker;
  }
};

class ClickTrackerTest : public platform::test::GWorldsTest {
 protected:
  // The current port is saved before the test world replaces it, so that TearDown can put it back.
  void SetUp() override {
    platform::SetClock(&clock_);
    platform::sim::ResetInputState();
    GetGWorld(&savedPort_, &savedDevice_);
    SetGWorld(World(32, Rect{0, 0, 60, 120}), nullptr);
  }
  void TearDown() override {
    platform::sim::ResetInputState();
    SetGWorld(savedPort_, savedDevice_);
    // The clock is a member of the fixture, so it must be uninstalled before the fixture goes away
    // and leaves a dangling pointer.
    platform::SetClock(nullptr);
  }
  // Presses at `start` and follows `path` (the button released after it).
  bool Click(VI_Handler& look, VIObj& object, Point start, std::vector<MouseStep> path) {
    // The button has to be down before tracking starts; with it already up, TrackObject would go
    // straight to the end of the click.
    platform::sim::SetMouse(start, true);
    platform::sim::QueueMousePath(std::move(path));
    return look.TrackObject(object, start);
  }

  platform::ManualClock clock_;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

constexpr Point kIn = {10, 20};  // v, h: inside (5, 10)-(25, 60)
constexpr Point kIn2 = {12, 30};
// Outside on both axes: v 40 is below the bottom edge 25 and h 100 is past the right edge 60.
constexpr Point kOut = {40, 100};

// The second argument is how many ticks the step takes, which is how a case makes a press last.
MouseStep Down(Point p, UInt32 ticks = 1) { return MouseStep{p, true, ticks}; }
MouseStep Up(Point p) { return MouseStep{p, false, 1}; }

// Each row gives a start value and a mouse path. The out and back in row shows that crossing the
// edge does not toggle twice: the value starts at 0 and ends at 1. The three-state rows walk the
// full cycle 0, 1, 2, 0.
TEST_F(ClickTrackerTest, MousePathsOverButtonsAndBoxesEndInTheirOutcomes) {
  struct Case {
    const char* name;
    SInt16 category;
    UInt8 flags;
    SInt32 value;
    std::vector<MouseStep> path;
    bool accepted;
    SInt32 valueAfter;
    SInt16 clickResult;
    SInt32 stateAfter;
  } cases[] = {
      {"check box released inside", kLookCheckBox, 0, 1, {Down(kIn2), Up(kIn2)}, true, 0, 1, 3},
      {"check box released outside", kLookCheckBox, 0, 1, {Down(kOut), Up(kOut)}, false, 1, 0, 0},
      {"check box out and back in",
       kLookCheckBox,
       0,
       0,
       {Down(kOut), Down(kIn2), Up(kIn2)},
       true,
       1,
       1,
       3},
      {"three-state 0", kLookCheckBox, kVIThreeState, 0, {Up(kIn)}, true, 1, 1, 3},
      {"three-state 1", kLookCheckBox, kVIThreeState, 1, {Up(kIn)}, true, 2, 1, 3},
      {"three-state 2", kLookCheckBox, kVIThreeState, 2, {Up(kIn)}, true, 0, 1, 3},
      {"radio button at 1", kLookRadioButton, 0, 1, {Up(kIn)}, true, 0, 1, 3},
      {"push button inside", kLookPushButton, 0, 0, {Down(kIn2), Up(kIn2)}, true, 0, 1, 3},
      {"push button outside", kLookPushButton, 0, 0, {Down(kOut), Up(kOut)}, false, 0, 0, 0},
      // Not a long click: the object takes no event 39.
      {"push button held", kLookPushButton, 0, 0, {Down(kIn, 200), Up(kIn)}, true, 0, 1, 3},
  };
  for (const Case& c : cases) {
    // A fresh handler and object for each row keep one outcome from leaking into the next.
    VI_Handler_MacOS look;
    VIObj object(c.category, Rect{5, 10, 25, 60});
    object.flags = UInt8(c.flags | kVIAvailable);
    object.value = c.value;
    EXPECT_EQ(Click(look, object, kIn, c.path), c.accepted) << c.name;
    EXPECT_EQ(object.value, c.valueAfter) << c.name;
    EXPECT_EQ(object.clickResult, c.clickResult) << c.name;
    EXPECT_EQ(object.trackResult, 1) << c.name;
    EXPECT_EQ(object.state, c.stateAfter) << c.name;
    // Nothing left in the queue proves that the loop followed the path right up to the release.
    EXPECT_EQ(platform::sim::PendingMouseSteps(), 0u) << c.name;
  }
}

// Cells count from 1 along each row, so (30, 80), given as v then h, is row 2, column 3: cell 3 +
// 3 = 6. The press at (5, 40) is row 1, column 2: cell 2, the same as the starting value. Leaving
// the grid from cell 4 therefore ends at 2 with result 0.
TEST_F(ClickTrackerTest, ButtonGridDragsHighlightOneCellAndALeaveGoesBackToTheFirst) {
  struct Case {
    const char* name;
    std::vector<MouseStep> path;
    SInt32 value, result;
    SInt16 clickResult;
  } cases[] = {
      // 3 x 2 over (0, 0)-(40, 90): cells 30 wide and 20 high.
      {"drag to cell 6", {Down({5, 40}), Down({25, 40}), Down({30, 80}), Up({30, 80})}, 6, 1, 1},
      {"released outside", {Down({25, 10}), Down({50, 100}), Up({50, 100})}, 2, 0, 0},
      {"released on the first cell", {Down({25, 10}), Down({5, 40}), Up({5, 40})}, 2, 0, 1},
  };
  for (const Case& c : cases) {
    VI_Handler_MacOS look;
    // A Pascal string: the length byte 3, then the text 3;2 for three columns and two rows.
    static const unsigned char kTitle[] = {3, '3', ';', '2'};
    VIObj grid(kLookButtonGrid, Rect{0, 0, 40, 90});
    grid.title = kTitle;
    grid.value = 2;
    Click(look, grid, Point{5, 40}, c.path);
    EXPECT_EQ(grid.value, c.value) << c.name;
    EXPECT_EQ(grid.result, c.result) << c.name;
    EXPECT_EQ(grid.clickResult, c.clickResult) << c.name;
  }
}

// The held row moves one pixel each way, within the slop, and its first two steps add up to 35
// ticks, enough for a long click, so two steps stay queued. The second row first moves 5 pixels
// sideways, which turns long clicks off, so the 40 ticks back at the start count for nothing.
TEST_F(ClickTrackerTest, ALongClickNeedsTheHoldWithinTwoPixelsPastTheDoubleClickTime) {
  struct Case {
    const char* name;
    std::vector<MouseStep> path;
    SInt16 trackResult;
    SInt32 state;
    size_t stepsLeft;  // a long click ends the loop before the release
  } cases[] = {
      {"held still", {Down(kIn, 10), Down({11, 21}, 25), Down(kIn, 1), Up(kIn)}, 2, 1, 2},
      {"moved away first", {Down({10, 25}, 10), Down(kIn, 40), Down(kIn, 1), Up(kIn)}, 1, 3, 0},
      {"released in time", {Down(kIn, 10), Up(kIn)}, 1, 3, 0},
  };
  for (const Case& c : cases) {
    LongClickLook look;
    VIObj button(kLookPushButton, Rect{5, 10, 25, 60});
    // The start point is kIn, so the distances in each path are measured from (10, 20).
    Click(look, button, kIn, c.path);
    EXPECT_EQ(button.trackResult, c.trackResult) << c.name;
    EXPECT_EQ(button.state, c.state) << c.name << ": a long click stays pressed";
    EXPECT_EQ(platform::sim::PendingMouseSteps(), c.stepsLeft) << c.name;
  }
}

TEST_F(ClickTrackerTest, ClicksThatEndAtOnce) {
  VI_Handler_MacOS look;
  // The button already up (the daemon's every click): End at the start point.
  VIObj button(kLookPushButton, Rect{5, 10, 25, 60});
  // With the button up there is no path to follow, and the release is judged at the start point
  // itself.
  platform::sim::SetMouse(kIn, false);
  EXPECT_TRUE(look.TrackObject(button, kIn));
  EXPECT_EQ(button.state, kVIStateSelected);
  VIObj box(kLookCheckBox, Rect{5, 10, 25, 60});
  EXPECT_FALSE(look.TrackObject(box, kOut)) << "a press outside and no mouse: nothing";
  EXPECT_EQ(box.value, 0);

  // A tab control ends on the mouse-down, whatever the mouse does next.
  VIObj tabs(kLookTabControl, Rect{5, 10, 25, 60});
  // The queued steps are there only to show that they are not read; both are still pending below.
  EXPECT_TRUE(Click(look, tabs, kIn, {Down(kIn2), Up(kIn2)}));
  EXPECT_EQ(tabs.clickResult, 1);
  EXPECT_EQ(tabs.result, -1) << "no tab description: no tab hit";
  EXPECT_EQ(platform::sim::PendingMouseSteps(), 2u);

  // Categories without a tracker take no click.
  for (SInt16 category :
       {SInt16(kLookArea), SInt16(kLookRectangle), SInt16(kLookScrollBar), SInt16(21)}) {
    // A rejected click must also leave clickResult at 0, so that a caller reading the object sees
    // no hit.
    VIObj area(category, Rect{5, 10, 25, 60});
    EXPECT_FALSE(Click(look, area, kIn, {Up(kIn)})) << category;
    EXPECT_EQ(area.clickResult, 0) << category;
  }
}

// A title without a semicolon tracks as one check box over the whole field; one with a semicolon
// tracks as two radio buttons. In both cases the rectangle, title and category borrowed for the
// press must be back afterwards.
TEST_F(ClickTrackerTest, ABooleanFieldTogglesAsOneCheckBoxOrTracksTheButtonPressed) {
  VI_Handler_MacOS look;
  static const unsigned char kWhole[] = {5, 'S', 'h', 'o', 'w', 'n'};
  VIObj single(kLookBooleanField, Rect{5, 10, 25, 110});
  single.title = kWhole;
  single.value = 0;
  EXPECT_TRUE(Click(look, single, kIn, {Up(kIn)}));
  EXPECT_EQ(single.value, 1);
  EXPECT_EQ(single.category, kLookBooleanField) << "the description is put back";
  // Compares pointers, not text: the title must be the caller's own string again, not a label
  // buffer inside the deleted tracker.
  EXPECT_EQ(single.title, kWhole);
  EXPECT_EQ(single.rect.right, 110);

  static const unsigned char kTwo[] = {6, 'Y', 'e', 's', ';', 'N', 'o'};
  VIObj two(kLookBooleanField, Rect{5, 10, 25, 110});
  two.title = kTwo;
  two.value = 1;
  // The press at h 20 falls in the first button, since the second starts at least 40 pixels past
  // the left edge 10. Its value then toggles from 1 to 0.
  EXPECT_TRUE(Click(look, two, kIn, {Up(kIn)}));
  EXPECT_EQ(two.value, 0);
  EXPECT_EQ(two.rect.left, 10);
  EXPECT_EQ(two.rect.right, 110);
  EXPECT_EQ(two.title, kTwo);
  EXPECT_EQ(two.state, 0);
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

// The seventh field of the title holds the bevel kind. For kind 2 the object's type then decides:
// 18 gives the push button tracker, 19 and 20 the one that toggles a value.
TEST(BevelTrackerChoiceTest, TheBevelDescriptionChoosesTheTracker) {
  struct Case {
    const char* params;
    SInt8 type;
    const char* tracker;  // null: no tracker, the click is not taken
  } cases[] = {
      {"", 18, "3DFrame"},                        // no bevel data
      {"OK;;;0;1;0;1;10;10;0;0", 18, "3DFrame"},  // bevel kind 1
      {"OK;;;0;1;0;2;10;10;0;0", 18, "Bevel"},
      {"OK;;;0;1;0;2;10;10;0;0", 19, "StickyBevel"},
      {"OK;;;0;1;0;2;10;10;0;0", 20, "StickyBevel"},
      {"OK;;;0;1;0;1966;10;10;0;0", 18, nullptr},  // draws, takes no click
      {"OK;;;0;1;0;1967;10;10;0;0", 19, nullptr},
  };
  VI_Handler_MacOS look;
  for (const Case& c : cases) {
    Str255 params;
    // Builds a Pascal string: the length goes in byte 0 and the characters follow without the C
    // terminator. An empty text gives length 0.
    params[0] = UInt8(std::strlen(c.params));
    std::memcpy(params + 1, c.params, params[0]);
    VIObj bevel(kLookBevelButton, Rect{0, 0, 20, 60});
    bevel.type = c.type;
    bevel.title = params;
    VI_Tracker* tracker = look.NewTracker(bevel);
    // StickyBevel and Bevel come from different base classes, so at most one of these casts
    // succeeds.
    std::string made = tracker == nullptr                                          ? "none"
                       : dynamic_cast<VI_Tracker_StickyBevel*>(tracker) != nullptr ? "StickyBevel"
                       : dynamic_cast<VI_Tracker_Bevel*>(tracker) != nullptr       ? "Bevel"
                       : dynamic_cast<VI_Tracker_3DFrame*>(tracker) != nullptr     ? "3DFrame"
                                                                                   : "other";
    EXPECT_EQ(made, c.tracker != nullptr ? c.tracker : "none")
        << c.params << " type " << int(c.type);
    // NewTracker hands over ownership, and deleting null is harmless for the rows without a
    // tracker.
    delete tracker;
  }
}

}  // namespace
}  // namespace forms
