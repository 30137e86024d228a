/*
 * Puts a simulated keyboard, mouse and tracking queue into a known state and checks what the Sys
 * functions and VSystem report about it. Most tests walk a table whose rows give the state to set
 * and the answers to expect. The simulated state is global, so the fixture resets it around each
 * test, and the loops undo or rebuild it between rows.
 */
#include "framework/system/SystemServices.h"

#include <gtest/gtest.h>

#include "framework/system/VSystem.h"
#include "platform/Events.h"

namespace {

// Whatever a test holds down is released again, so the next test starts
// with nobody at the keyboard.
class SystemInputTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::sim::ResetInputState(); }
  void TearDown() override { platform::sim::ResetInputState(); }
};

TEST_F(SystemInputTest, KeysAreReadFromTheKeyMap) {
  using KeyTest = bool (*)();
  struct Case {
    const char* name;
    KeyTest test;
    UInt8 keyCode;
  } cases[] = {
      {"shift", SysIsShiftKeyDown, 56},   {"command", SysIsCommandKeyDown, 55},
      {"option", SysIsOptionKeyDown, 58}, {"caps lock", SysIsCapsLockDown, 57},
      {"clear", SysIsClearKeyDown, 71},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.test()) << c.name;
    platform::sim::SetKeyDown(c.keyCode, true);
    EXPECT_TRUE(c.test()) << c.name;
    // No other key's test answers for it.
    for (const Case& other : cases) {
      if (other.keyCode == c.keyCode) continue;
      EXPECT_FALSE(other.test()) << c.name << " / " << other.name;
    }
    // The key goes up before the next row, whose first check expects its own key to be up and
    // whose inner loop expects the others to be up too.
    platform::sim::SetKeyDown(c.keyCode, false);
  }
}

TEST_F(SystemInputTest, AnyKeyCanLeaveTheModifiersOut) {
  struct Case {
    UInt8 keyCode;
    // Codes 56, 59 and 63 drop out when modifiers are ignored, while the neighbours 55 and 64
    // still count. Code 65 lies outside that range and is left out as well.
    bool counted, countedIgnoringModifiers;
  } cases[] = {
      {0, true, true},   {55, true, true},  // command is not among 56-63
      {56, true, false}, {59, true, false}, {63, true, false},
      {64, true, true},  {65, true, false}, {127, true, true},
  };
  EXPECT_FALSE(VSystem::IsAnyKeyDown(false));
  for (const Case& c : cases) {
    platform::sim::SetKeyDown(c.keyCode, true);
    EXPECT_EQ(VSystem::IsAnyKeyDown(false), c.counted) << int(c.keyCode);
    EXPECT_EQ(SysIsAnyKeyDown(true), c.countedIgnoringModifiers) << int(c.keyCode);
    platform::sim::SetKeyDown(c.keyCode, false);
  }
}

TEST_F(SystemInputTest, ButtonTrackingAndTheControlKey) {
  ASSERT_GE(VSystem::GetSystemVersion(), 0x1000);
  struct Case {
    const char* what;
    bool button, control;
    UInt16 tracking;  // 0: none scripted
    bool still, plain, control_;
    bool stillUntracked, plainUntracked, controlUntracked;
  } cases[] = {
      {"button up", false, false, 0, false, false, false, false, false, false},
      {"held", true, false, 0, true, true, false, true, true, false},
      {"released while tracking", true, false, kMouseTrackingMouseUp, false, false, false, true,
       true, false},
      {"tracking cancelled", true, false, kMouseTrackingUserCancelled, false, false, false, true,
       true, false},
      {"moved while held", true, false, kMouseTrackingMouseDragged, true, true, false, true, true,
       false},
      {"control click", true, true, 0, true, false, true, true, false, true},
      // Plain and control clicks track without testing the button first; a
      // still-down test with the button up never asks the tracking.
      {"up, tracking says held", false, false, kMouseTrackingTimedOut, false, true, false, false,
       false, false},
  };
  for (const Case& c : cases) {
    // Each tracked query gets a freshly reset state and its own queued result, so no answer
    // depends on what the query before it left behind.
    const auto prepare = [&c] {
      platform::sim::ResetInputState();
      platform::sim::SetMouse(Point{0, 0}, c.button);
      platform::sim::SetKeyDown(59, c.control);
      if (c.tracking) platform::sim::QueueMouseTrackingResult(c.tracking);
    };
    prepare();
    EXPECT_EQ(SysStillDown(true), c.still) << c.what;
    prepare();
    EXPECT_EQ(SysPlainMouseDown(true), c.plain) << c.what;
    prepare();
    EXPECT_EQ(SysControlMouseDown(true), c.control_) << c.what;
    // One setup serves all three untracked queries, whose answers follow the button and control
    // key alone: "released while tracking" still expects a held button here, though a mouse-up
    // result is queued.
    prepare();
    EXPECT_EQ(SysStillDown(false), c.stillUntracked) << c.what;
    EXPECT_EQ(SysPlainMouseDown(false), c.plainUntracked) << c.what;
    EXPECT_EQ(SysControlMouseDown(false), c.controlUntracked) << c.what;
  }
}

TEST_F(SystemInputTest, MousePositionAndTheUsersTimings) {
  // A Point lists v before h, so -20 is the vertical and 300 the horizontal position; unequal
  // values of opposite sign would show a swap.
  platform::sim::SetMouse(Point{-20, 300}, false);
  SInt32 h = 0, v = 0;
  GetGlobalMousePos(&h, &v);
  EXPECT_EQ(h, 300);
  EXPECT_EQ(v, -20);
  EXPECT_EQ(SysDoubleClickTime(), GetDblTime());
  EXPECT_EQ(SysCaretTime(), GetCaretTime());
  EXPECT_EQ(SysTipDelayTicks(), 30u);
}

}  // namespace
