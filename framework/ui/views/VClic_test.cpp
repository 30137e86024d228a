#include "framework/ui/views/VClic.h"

#include <gtest/gtest.h>

#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Events.h"

namespace {

class ClicTest : public views::test::ViewsTest {
 protected:
  void TearDown() override {
    platform::sim::ResetInputState();
    ViewsTest::TearDown();
  }
  static EventRecord Event(UInt16 what, SInt16 h, SInt16 v, UInt32 when, UInt16 modifiers = 0,
                           UInt32 message = 0) {
    EventRecord e;
    e.what = what;
    e.where = {v, h};
    e.when = when;
    e.modifiers = modifiers;
    e.message = message;
    return e;
  }
  // The count of a mouse-down at a global point no window covers.
  static SInt16 CountAt(SInt16 h, SInt16 v, UInt32 when, UInt16 what = mouseDown) {
    VClic clic(Event(what, h, v, when));
    return clic.ComputeClickCount();
  }
};

TEST_F(ClicTest, RunsOfClicksCountWithinTwoPixelsAndTheDoubleClickTime) {
  // Each case starts a new run far from the last one; the double-click time
  // is 30 ticks.
  struct Case {
    const char* what;
    SInt16 dh, dv;
    UInt32 firstWhen, secondWhen;
    SInt16 second;
  };
  const Case cases[] = {
      {"2 pixels right, soon", 2, 0, 1000, 1010, 2},
      {"2 pixels up-left, soon", -2, -2, 2000, 2029, 2},
      {"3 pixels right", 3, 0, 3000, 3001, 1},
      {"3 pixels down", 0, 3, 4000, 4001, 1},
      {"at the double-click time", 0, 0, 5000, 5030, 1},
      {"over a wrapping tick counter", 1, 1, 0xFFFFFFF0u, 5, 2},
  };
  SInt16 base = 100;
  for (const Case& c : cases) {
    base = SInt16(base + 50);
    EXPECT_EQ(CountAt(base, base, c.firstWhen), 1) << c.what;
    EXPECT_EQ(CountAt(SInt16(base + c.dh), SInt16(base + c.dv), c.secondWhen), c.second) << c.what;
  }
}

TEST_F(ClicTest, ATripleClickAndTheSameClickAskedAgain) {
  EXPECT_EQ(CountAt(10, 10, 100), 1);
  VClic second(Event(mouseDown, 10, 10, 110));
  EXPECT_EQ(second.ComputeClickCount(), 2);
  EXPECT_TRUE(second.IsDoubleClick());
  // Asking again answers the same and does not lengthen the run.
  EXPECT_EQ(second.ComputeClickCount(), 2);
  // A mouse-up counts 0 and leaves the run as it was.
  EXPECT_EQ(CountAt(10, 10, 115, mouseUp), 0);
  EXPECT_EQ(CountAt(11, 10, 120), 3);
  // Later than the double-click time: a new run.
  EXPECT_EQ(CountAt(11, 10, 200), 1);
}

TEST_F(ClicTest, IsDoubleClickFromTheSecondClickOn) {
  VClic clic(Event(mouseDown, 0, 0, 0));
  const std::pair<SInt16, bool> cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
  for (const auto& [count, expected] : cases) {
    clic.clickCount = count;
    EXPECT_EQ(clic.IsDoubleClick(), expected) << count;
  }
}

TEST_F(ClicTest, EventKindsAndModifiersSetTheFlags) {
  struct Case {
    const char* what;
    EventRecord event;
    bool released, contextual, command, option, shift;
    SInt16 wheel;
  };
  const Case cases[] = {
      {"mouse-down", Event(mouseDown, 5, 6, 1), false, false, false, false, false, 0},
      {"mouse-up", Event(mouseUp, 5, 6, 1), true, false, false, false, false, 0},
      {"control-click", Event(mouseDown, 5, 6, 1, controlKey), false, true, false, false, false, 0},
      {"command option shift", Event(mouseDown, 5, 6, 1, cmdKey | optionKey | shiftKey), false,
       false, true, true, true, 0},
      {"wheel 3 steps back", Event(kWheelEventKind, 5, 6, 1, 0, 0x1234FFFD), false, false, false,
       false, false, -3},
      {"wheel with shift", Event(kWheelEventKind, 5, 6, 1, shiftKey, 2), false, false, false, false,
       true, 2},
      {"another kind, button up", Event(keyDown, 5, 6, 1), true, false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    VClic clic(c.event);
    EXPECT_EQ(clic.released, c.released) << c.what;
    EXPECT_EQ(clic.contextual, c.contextual) << c.what;
    EXPECT_EQ(clic.commandKey, c.command) << c.what;
    EXPECT_EQ(clic.optionKey, c.option) << c.what;
    EXPECT_EQ(clic.shiftKey, c.shift) << c.what;
    EXPECT_EQ(clic.wheelDelta, c.wheel) << c.what;
    EXPECT_TRUE(clic.hasEvent) << c.what;
    EXPECT_EQ(clic.clickCount, 0) << c.what;
  }
  // Another kind with the button held is not released.
  platform::sim::SetMouse({6, 5}, true);
  EXPECT_FALSE(VClic(Event(keyDown, 5, 6, 1)).released);
}

TEST_F(ClicTest, APointOverAWindowBecomesLocalAndOutsideStaysGlobal) {
  WindowRef window = MakeWindow(200, 100);  // content from (40, 60)
  ShowWindow(window);
  VClic inside(Event(mouseDown, 50, 70, 1));
  EXPECT_EQ(inside.GetX(), 10);
  EXPECT_EQ(inside.GetY(), 10);
  EXPECT_EQ(inside.clickH, 10);
  EXPECT_EQ(inside.clickV, 10);
  // Moving the click down a tree leaves the first point.
  inside.Offset(-4, -4);
  EXPECT_EQ(inside.clickH, 10);

  VClic outside(Event(mouseDown, 900, 700, 1));
  EXPECT_EQ(outside.GetX(), 900);
  EXPECT_EQ(outside.GetY(), 700);

  // A window given is used whatever lies under the point; the caller's port
  // comes back.
  GrafPtr before = nullptr;
  GetPort(&before);
  VClic given(Event(mouseDown, 900, 700, 1), window);
  EXPECT_EQ(given.GetX(), 860);
  GrafPtr after = nullptr;
  GetPort(&after);
  EXPECT_EQ(after, before);
  DisposeWindow(window);
}

TEST_F(ClicTest, TheLiveStateGivesTheMouseAndTheKeys) {
  platform::sim::SetMouse({30, 20}, true);
  platform::sim::SetKeyDown(59, true);  // Control
  platform::sim::SetKeyDown(55, true);  // Command
  VClic down;
  EXPECT_EQ(down.GetX(), 20);
  EXPECT_EQ(down.GetY(), 30);
  EXPECT_EQ(down.clickH, 20);
  EXPECT_FALSE(down.released);
  EXPECT_TRUE(down.contextual);
  EXPECT_TRUE(down.commandKey);
  EXPECT_FALSE(down.hasEvent);

  // Control without the button is no contextual click.
  platform::sim::SetMouse({30, 20}, false);
  VClic up;
  EXPECT_TRUE(up.released);
  EXPECT_FALSE(up.contextual);
}

}  // namespace
