/*
 * Checks that asking for the look's background gives the right colour and leaves the current port
 * as it was. The fixture makes a fresh port with two known colours and a 3 by 3 pen, and both
 * tests end by comparing the port with those values. The drawing hooks are shared beyond a single
 * test, so the teardown empties them again.
 */
#include "debugger/ui/GetThemeBackgroundColor.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/system/DrawingUtilities.h"
#include "platform/ResetForTests.h"
#include "platform/draw/QuickDraw.h"

namespace debugger {
namespace {

constexpr RGBColor kThemeTestBack = {0x1111, 0x2222, 0x3333};
constexpr RGBColor kThemeTestFore = {0x4444, 0x5555, 0x6666};
constexpr RGBColor kLookBack = {0x0000, 0x8000, 0xFFFF};
constexpr RGBColor kLookFore = {0xFFFF, 0x0000, 0x0000};

class ThemeBackgroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = CreateNewPort();
    SetPort(port_);
    RGBBackColor(&kThemeTestBack);
    RGBForeColor(&kThemeTestFore);
    PenSize(3, 3);  // a drawing state that is not the normal one
  }
  void TearDown() override {
    DrawingUtilityHooks() = DrawingUtilityHookSet{};
    DisposePort(port_);
    platform::sim::ResetPorts();
  }
  static bool Same(const RGBColor& a, const RGBColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
  }
  void ExpectPortUntouched() {
    RGBColor back, fore;
    GetBackColor(&back);
    GetForeColor(&fore);
    EXPECT_TRUE(Same(back, kThemeTestBack));
    EXPECT_TRUE(Same(fore, kThemeTestFore));
    PenState pen;
    GetPenState(&pen);
    EXPECT_EQ(pen.pnSize.h, 3) << "the drawing state is put back";
  }
  CGrafPtr port_ = nullptr;
};

TEST_F(ThemeBackgroundTest, WithoutALookThePortsOwnBackground) {
  RGBColor got;
  GetThemeBackgroundColor(&got);
  EXPECT_TRUE(Same(got, kThemeTestBack));
  ExpectPortUntouched();
}

TEST_F(ThemeBackgroundTest, TheLooksBackgroundUnderANormalDrawingState) {
  // The handler captures nothing, so it can only report through statics; the list is cleared
  // because statics outlive one run of the test.
  static std::vector<SInt16> codes;
  static SInt16 penDuring;
  codes.clear();
  DrawingUtilityHooks().applyColors = [](void*, SInt16 code) {
    codes.push_back(code);
    PenState pen;
    GetPenState(&pen);
    penDuring = pen.pnSize.h;
    RGBForeColor(&kLookFore);
    // Only code -2 sets the background, so kLookBack can be read only after the second call has
    // been made.
    if (code == -2) RGBBackColor(&kLookBack);
  };
  RGBColor got;
  GetThemeBackgroundColor(&got);
  EXPECT_TRUE(Same(got, kLookBack));
  EXPECT_EQ(codes, (std::vector<SInt16>{-1, -2}));
  EXPECT_EQ(penDuring, 1) << "the look draws from the normal state";
  ExpectPortUntouched();
}

}  // namespace
}  // namespace debugger
