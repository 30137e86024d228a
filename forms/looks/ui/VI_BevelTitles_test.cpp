// The base drawing of bevel buttons' titles and of unusable plain bevels,
// and the side a title starts from in a right-to-left script.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "forms/looks/VI_BevelInfoBlock.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "platform/Script.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace forms {
namespace {

constexpr const char* kBevelTitleGoldens = "forms/looks/ui/testdata/golden";

// Each test draws into its own 32-bit world, 160 wide and 90 high, and reads the pixels back.
// SetUp notes the caller's port and device before it switches, because TearDown has to return to
// them.
class BevelTitlesTest : public platform::test::GWorldsTest {
 protected:
  void SetUp() override {
    platform::sim::RegisterTestFont();
    GetGWorld(&savedPort_, &savedDevice_);
    world_ = World(32, Rect{0, 0, 90, 160});
    SetGWorld(world_, nullptr);
    Clear();
    TextFont(kTestFontFamily);
    TextSize(9);
  }
  void TearDown() override {
    // The script direction is program-wide state. Resetting it here rather than in the test also
    // covers a failed ASSERT, which leaves the test body early.
    platform::sim::ResetSysDirection();
    SetGWorld(savedPort_, savedDevice_);
    platform::sim::ResetFonts();
  }
  // EraseRect fills with the port's background colour, so white is set first. The white background
  // stays set for the drawing that follows.
  void Clear() {
    const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    RGBBackColor(&white);
    const Rect all = {0, 0, 90, 160};
    EraseRect(&all);
  }
  // Dark and White are not opposites: a channel from 0x8000 to 0xFFFE makes a pixel neither, so
  // soft glyph edges and light greys count for neither test.
  static bool Dark(SInt16 h, SInt16 v) {
    RGBColor c;
    GetCPixel(h, v, &c);
    return c.red < 0x8000 && c.green < 0x8000 && c.blue < 0x8000;
  }
  static bool White(SInt16 h, SInt16 v) {
    RGBColor c;
    GetCPixel(h, v, &c);
    return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF;
  }
  // The first and last columns and rows of r holding a dark pixel; false
  // when none does.
  static bool DarkBounds(const Rect& r, Rect* out) {
    bool any = false;
    for (SInt16 v = r.top; v < r.bottom; ++v)
      for (SInt16 h = r.left; h < r.right; ++h) {
        if (!Dark(h, v)) continue;
        // The first dark pixel seeds the bounds and later ones widen them. Right and bottom lie
        // one past the last dark pixel, as in any Rect: a single pixel at h 12, v 10 gives top 10,
        // left 12, bottom 11, right 13.
        if (!any) *out = Rect{v, h, SInt16(v + 1), SInt16(h + 1)};
        out->top = std::min(out->top, v);
        out->left = std::min(out->left, h);
        out->bottom = std::max<SInt16>(out->bottom, SInt16(v + 1));
        out->right = std::max<SInt16>(out->right, SInt16(h + 1));
        any = true;
      }
    return any;
  }

  VI_Handler look_{1};  // the base drawing, whatever the looks add
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

// The bevel's parameters travel in the title, and a null title means none. Both colours are plain
// 0x00RRGGBB kinds, so the base resolves them to black on white without asking a framework look.
void BevelDescription(VIObj& button, ConstStringPtr parameters, bool available) {
  button.type = 18;
  button.title = parameters;
  button.flags = available ? kVIAvailable : 0;
  button.foreColour = 0;
  button.backColour = 0xFFFFFF;
}

TEST_F(BevelTitlesTest, AMultiLineTitleShowsOneLinePerBreak) {
  // "One\Two" in a kind-2 bevel: the backslash breaks the line.
  static const unsigned char kTwoLines[] = {26,  'O', 'n', 'e', '\\', 'T', 'w', 'o', ';',
                                            ';', ';', '0', ';', '1',  ';', '0', ';', '2',
                                            ';', '0', ';', '0', ';',  '0', ';', '0', ';'};
  VIObj button(kLookBevelButton, Rect{5, 5, 45, 85});
  BevelDescription(button, kTwoLines, true);
  VI_BevelInfoBlockRef described(button);
  ASSERT_NE(described.get(), nullptr);
  look_.DrawObject(button, 0, false, false);
  VI_BevelInfoBlock& bevel = *described.get();
  // The layout is brought up to date before titleRect and multiLineTitle are read, since the
  // checks below rest on both.
  bevel.UpdateLayout(button, &look_);
  ASSERT_EQ(bevel.multiLineTitle, 1);
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 line = SInt16(info.ascent + info.descent + info.leading);
  Rect text;
  ASSERT_TRUE(DarkBounds(bevel.titleRect, &text)) << "the title is drawn";
  // One line of text cannot be this tall. With ascent 9, descent 2 and leading 1, for instance, a
  // line is 12 and the dark rows must span at least 12 + 4 = 16.
  EXPECT_GE(text.bottom - text.top, line + info.ascent / 2) << "two lines, one above the other";
  // Each line is centred on its own: neither starts at the rectangle's left.
  EXPECT_GT(text.left, bevel.titleRect.left);
  platform::draw::test::ExpectPortMatchesGolden(world_, "bevel-two-lines", kBevelTitleGoldens);
}

TEST_F(BevelTitlesTest, AnUnusablePlainBevelShowsWhatLiesInsideEngraved) {
  struct Case {
    bool available;
    // The square covers 15 to 25 both ways, inside the bevel, with (20, 20) at its middle.
    // Inverting the bevel turns that black pixel white, so a pixel that is not white shows the
    // unusable case took another path.
    bool centreWhite;  // the black square's middle after the drawing
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.available ? "available" : "unusable");
    Clear();
    const Rect square = {15, 15, 25, 25};
    PaintRect(&square);
    // No parameters: no bevel data, drawn as the plain 3D frame (the base
    // inverts it).
    VIObj button(kLookBevelButton, Rect{5, 5, 35, 45});
    BevelDescription(button, nullptr, c.available);
    look_.DrawObject(button, 0, false, false);
    EXPECT_EQ(White(20, 20), c.centreWhite);
    if (!c.available)
      platform::draw::test::ExpectPortMatchesGolden(world_, "bevel-plain-unusable",
                                                    kBevelTitleGoldens);
  }
}

// Justification 0 follows the script: left with direction 0, right with -1. Under -1, 8 still
// starts at the left, and 9 ends at the right in both directions.
TEST_F(BevelTitlesTest, ALeftTitleStartsAtTheRightInARightToLeftScript) {
  static const unsigned char kText[] = {3, 'A', 'B', 'C'};
  const Rect r = {10, 10, 30, 150};
  struct Case {
    SInt16 direction, justification;
    bool fromRight;
  } cases[] = {
      {0, 0, false}, {-1, 0, true}, {-1, 8, false}, {0, 9, true}, {-1, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "direction " << c.direction << ", justification " << c.justification);
    Clear();
    platform::sim::SetSysDirection(c.direction);
    VIObj object(kLookPushButton, r);
    // kText is length-prefixed, while DrawObjectText takes bare characters and a count, hence the
    // step past the first byte.
    look_.DrawObjectText(object, kText + 1, kText[0], r, c.justification, 0, true);
    Rect text;
    ASSERT_TRUE(DarkBounds(r, &text));
    if (c.fromRight) {
      // The rectangle runs from 10 to 150. Text from the right must reach 148 and begin after 50,
      // so it can neither be centred nor fill the width; the left case mirrors this with 12 and
      // 110.
      EXPECT_GE(text.right, r.right - 2);
      EXPECT_GT(text.left, r.left + 40);
    } else {
      EXPECT_LE(text.left, r.left + 2);
      EXPECT_LT(text.right, r.right - 40);
    }
  }
}

}  // namespace
}  // namespace forms
