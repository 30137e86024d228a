/*
 * Draws single user interface elements with a Mac OS style look and checks the resulting pixels. A
 * typical test clears the 160 x 120 drawing area, fills in a VIObj, lets the shared fixture draw
 * it and then compares chosen pixels, colour counts, a snapshot or a stored golden image.
 * Table-driven tests repeat that cycle per row, so a case must not depend on what the one before
 * it drew. Rectangles are written top, left, bottom, right, while pixels are written across, then
 * down, then colour. One test asks the look for colours and border styles without drawing, and
 * another also runs the printer look.
 */
#include "forms/looks/ui/VI_Handler_MacOS.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "forms/looks/ui/LooksPixelTestSupport.h"
#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Looks.h"
#include "framework/system/InterfaceColors.h"
#include "platform/Script.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"

namespace forms {
namespace {

using test::Px;
// Expected colours are 24-bit RGB values, one byte per component, whereas the RGBColor values
// further down have 16 bits per component.
constexpr UInt32 kMacBlack = 0x000000, kMacWhite = 0xFFFFFF, kMacShadow = 0x888888;
constexpr UInt32 kMacDarkBlue = 0x001BB0, kMacLightBlue = 0xC0CAFF, kMacValueFill = 0x000080;

// Shared fixture: the drawing area and pixel checks come from the base class, the look under test
// is a member. Googletest builds a new fixture object for each test, so look_ starts fresh every
// time.
class MacOSLookTest : public test::LookPixelTest {
 protected:
  // A description of `category` over r in black on white.
  static void Paint(VIObj& object) {
    // Both colours are overwritten here, so a test that wants another foreground, such as -1 for
    // the look's own colours, has to set it after calling Paint.
    object.foreColour = 0;
    object.backColour = 0xFFFFFF;
  }
  void Draw(VIObj& object) { look_.DrawObject(object, 0, false, false); }

  VI_Handler_MacOS look_;
};

// Titles are Pascal strings: the first byte holds the length and no terminating zero follows.
// Changing the text means changing that byte too.
const unsigned char kMacOK[] = {2, 'O', 'K'};
const unsigned char kMacBox[] = {3, 'B', 'o', 'x'};

// The ring numbers follow from the rectangle (20, 20)-(40, 80). Outset by 4 it spans columns 16 to
// 83, so with a pen 3 wide its sides cover 16 to 18 and 81 to 83. Columns 17 and 83 are therefore
// black and 84 is already outside.
TEST_F(MacOSLookTest, PushButtonsShowTheDefaultRingAndThePressedFill) {
  struct Case {
    const char* what;
    UInt8 flags;
    SInt32 state;
    std::vector<Px> pixels;
  } cases[] = {
      // Ring: pen 3 x 3 on the rectangle outset by 4 (rows 16 to 18 across
      // the top), one white row, then the button's own frame at row 20.
      {"default",
       kVIAvailable | kVIDefaultButton,
       0,
       {{50, 15, kMacWhite},
        {50, 16, kMacBlack},
        {50, 18, kMacBlack},
        {50, 19, kMacWhite},
        {50, 20, kMacBlack},
        {50, 21, kMacWhite},
        {17, 30, kMacBlack},
        {83, 30, kMacBlack},
        {84, 30, kMacWhite}}},
      {"plain", kVIAvailable, 0, {{50, 16, kMacWhite}, {50, 20, kMacBlack}, {50, 39, kMacBlack}}},
      // The disabled ring is grey: the pattern leaves every other pixel.
      {"disabled default", kVIDefaultButton, 0, {{50, 16, kMacBlack}, {51, 16, kMacWhite}}},
      // Pressed: filled black inside the rounded corners, the title white.
      {"pressed", kVIAvailable, 1, {{21, 30, kMacBlack}, {78, 30, kMacBlack}, {20, 20, kMacWhite}}},
      // Any state past 2 has no outline.
      {"state 3", kVIAvailable, 3, {{50, 20, kMacWhite}, {50, 39, kMacWhite}}},
  };
  for (const Case& c : cases) {
    // The cases share one drawing area. Without clearing, the ring of the first case would still
    // be there when the plain button expects white at row 16.
    Clear();
    VIObj button(kLookPushButton, Rect{20, 20, 40, 80});
    Paint(button);
    button.title = kMacOK;
    button.flags = c.flags;
    button.state = c.state;
    Draw(button);
    ExpectPixels(c.pixels, c.what);
    // The pressed button is filled black, so white pixels well inside its edges can only come from
    // the title. The counted area is inset by 2 to keep the white rounded corners out.
    if (c.state == 1) {
      EXPECT_GT(CountColor(Rect{22, 22, 38, 78}, kMacWhite), 0) << "the title shows white";
    }
  }
}

// The cross runs along both diagonals of the box, columns and rows 14 to 25. One diagonal has x
// equal to y, as at (15, 15) and (20, 20). The other has x + y = 39, as at (20, 19) and (15, 24).
// The grey box instead sets the pixels whose x + y is even, so (16, 16) is black and (16, 15)
// white.
TEST_F(MacOSLookTest, RadioButtonsAndCheckBoxesMarkTheirValues) {
  // A 20-pixel-high rectangle: the 12 x 12 box at (14, 14)-(26, 26).
  struct Case {
    const char* what;
    SInt16 category;
    UInt8 flags;
    // How a value of 2 is shown depends on the flags: with kVIThreeState it gives the grey box,
    // without it the cross, just as 1 does.
    SInt32 value;
    std::vector<Px> pixels;
  } cases[] = {
      {"check box off",
       kLookCheckBox,
       kVIAvailable,
       0,
       {{14, 14, kMacBlack}, {25, 25, kMacBlack}, {26, 26, kMacWhite}, {20, 20, kMacWhite}}},
      {"check box on: a cross corner to corner",
       kLookCheckBox,
       kVIAvailable,
       1,
       {{15, 15, kMacBlack},
        {20, 20, kMacBlack},
        {21, 20, kMacWhite},
        {20, 19, kMacBlack},
        {15, 24, kMacBlack}}},
      {"three states at 2: a grey box",
       kLookCheckBox,
       kVIAvailable | kVIThreeState,
       2,
       {{15, 15, kMacBlack}, {16, 15, kMacWhite}, {16, 16, kMacBlack}, {20, 20, kMacBlack}}},
      {"two states at 2: the cross",
       kLookCheckBox,
       kVIAvailable,
       2,
       {{16, 15, kMacWhite}, {16, 16, kMacBlack}, {21, 20, kMacWhite}}},
      {"radio on: the dot inset by 3",
       kLookRadioButton,
       kVIAvailable,
       1,
       {{20, 20, kMacBlack}, {14, 20, kMacBlack}, {14, 14, kMacWhite}, {16, 16, kMacWhite}}},
      {"radio off", kLookRadioButton, kVIAvailable, 0, {{20, 20, kMacWhite}, {14, 20, kMacBlack}}},
  };
  for (const Case& c : cases) {
    Clear();
    VIObj box(c.category, Rect{10, 10, 30, 100});
    Paint(box);
    box.title = kMacBox;
    box.flags = c.flags;
    box.value = c.value;
    Draw(box);
    ExpectPixels(c.pixels, c.what);
    // Counting starts at column 30, which is 10 + 20. The box ends before column 26, so its own
    // black pixels cannot satisfy this check.
    EXPECT_GT(CountColor(Rect{10, 30, 30, 60}, kMacBlack), 0) << c.what << ": the title at L + 20";
  }
}

TEST_F(MacOSLookTest, ADisabledCheckBoxDimsItsTitleButNotItsBox) {
  // Draws the same checked box with only the flags changed and returns a snapshot. The snapshot is
  // needed because the second call clears the drawing area before the two results are compared.
  const auto draw = [&](UInt8 flags) {
    Clear();
    VIObj box(kLookCheckBox, Rect{10, 10, 30, 100});
    Paint(box);
    box.title = kMacBox;
    box.flags = flags;
    box.value = 1;
    Draw(box);
    return Snapshot();
  };
  const test::Pixels enabled = draw(kVIAvailable);
  const test::Pixels disabled = draw(0);
  // The two areas do not overlap: the box ends at column 26 and the title area starts at 30. That
  // lets the box be required to stay equal while the title is required to change.
  const Rect boxRect = {14, 14, 26, 26}, titleRect = {10, 30, 30, 60};
  EXPECT_EQ(enabled.Count(boxRect, kMacBlack), disabled.Count(boxRect, kMacBlack));
  EXPECT_TRUE(enabled.Same(disabled, boxRect));
  const int bright = enabled.Count(titleRect, kMacBlack),
            dim = disabled.Count(titleRect, kMacBlack);
  // Some black must remain, otherwise a title that was not drawn at all would also count as
  // dimmed.
  EXPECT_GT(dim, 0);
  EXPECT_LT(dim, bright) << "the grey pattern clears part of the title";
}

TEST_F(MacOSLookTest, RightToLeftPutsTheBoxRightAndTheTitleBeforeIt) {
  // The writing direction is set outside the fixture, so it is put back right after the one
  // drawing that needs it. Left at -1 it would mirror the elements that later tests expect from
  // left to right.
  platform::sim::SetSysDirection(-1);
  VIObj box(kLookCheckBox, Rect{10, 10, 30, 100});
  Paint(box);
  box.title = kMacBox;
  // The focus flag is set so that the frame around the title is drawn too. Its edge then marks
  // where the title area ends.
  box.flags = kVIAvailable | kVIHasFocus;
  box.value = 0;
  Draw(box);
  platform::sim::ResetSysDirection();
  // With R = 100 the box starts at column 84 and, being 12 wide, ends with column 95. Pixel (14,
  // 14) is the corner the box would have when written from left to right, so it must stay white.
  ExpectPixels({{84, 14, kMacBlack}, {95, 25, kMacBlack}, {14, 14, kMacWhite}}, "box at R - 16");
  // Columns 81 to 83 are the empty strip between the focus frame at column 80 and the box at 84.
  EXPECT_EQ(CountColor(Rect{10, 81, 30, 84}, kMacBlack), 0) << "the title ends at R - 20";
  EXPECT_GT(CountColor(Rect{10, 80, 30, 81}, kMacBlack), 0) << "its focus frame just after it";
  EXPECT_GT(CountColor(Rect{12, 50, 28, 80}, kMacBlack), 0);
}

TEST_F(MacOSLookTest, GroupBoxesLeaveAGapForTheirTitle) {
  test::NamingLooks looks;
  const UInt32 dark = test::NamedPixel(3, 21), light = test::NamedPixel(3, 20);
  // The test font's line: the top line runs at T + (ascent + descent +
  // leading) / 2.
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 y = SInt16(20 + (info.ascent + info.descent + info.leading) / 2);
  // All expected columns derive from this rectangle. Its inner width runs from 10 + 7 = 17 to 90 -
  // 7 = 83, which is 66 pixels, the same as R - L - 14. The widest gap is white from column 16 to
  // 84, with dark stubs up to 15 and again from 85.
  const Rect r = {20, 10, 70, 90};
  struct Case {
    const char* what;
    const char* title;
    SInt16 justification;
    std::vector<Px> pixels;
  } cases[] = {
      // Without a title, the gap of a title as wide as the inner width:
      // only the two ends of the top line.
      {"no title",
       "",
       0,
       {{10, y, dark},
        {15, y, dark},
        {16, y, kMacWhite},
        {50, y, kMacWhite},
        {84, y, kMacWhite},
        {85, y, dark},
        {88, y, dark},
        {89, y, kMacWhite},
        {11, SInt16(y + 1), light},
        {16, SInt16(y + 1), kMacWhite},
        {87, SInt16(y + 1), light},
        {10, 68, dark},
        {10, 69, light},
        {88, 68, dark},
        {89, 68, light},
        {89, 69, light}}},
      // A title wider than R - L - 14: the same gap, the title cut to it.
      {"wide title",
       "A title far wider than the box",
       0,
       {{15, y, dark}, {16, y, kMacWhite}, {84, y, kMacWhite}, {85, y, dark}}},
      // A short title on the left: the line starts again 2 pixels after it.
      {"short title left", "Ab", 0, {{15, y, dark}, {70, y, dark}, {88, y, dark}}},
  };
  for (const Case& c : cases) {
    Clear();
    Str255 title;
    // Builds a Pascal string from the C string of the case. An empty title gives length 0 and
    // copies nothing.
    title[0] = UInt8(std::strlen(c.title));
    std::memcpy(title + 1, c.title, title[0]);
    VIObj box(kLookGroupBox, r);
    Paint(box);
    box.title = title;
    box.justification = c.justification;
    Draw(box);
    ExpectPixels(c.pixels, c.what);
    // Nothing of the title reaches past the inner width (L + 7 .. R - 7).
    EXPECT_EQ(CountColor(Rect{20, 83, SInt16(y), 90}, kMacBlack), 0) << c.what;
    // This is the left margin, columns 10 to 16. Both margin checks stop above row y, because the
    // bottom of a rectangle is exclusive, so the box's top line is not part of the count.
    EXPECT_EQ(CountColor(Rect{20, 10, SInt16(y), 17}, kMacBlack), 0) << c.what;
  }
  // Justified right the title ends at R - 7; centred it sits in the middle,
  // the line starting again 2 pixels after it either way.
  const unsigned char kAbc[] = {3, 'A', 'b', 'c'};
  // The title is measured in the current font, so the columns below follow its real width instead
  // of fixed numbers.
  const SInt16 abc = StringWidth(kAbc);
  struct Justified {
    SInt16 justification;
    // Justification 9 sets the title against the right inner edge and 11 centres it in the 66
    // pixels. A title 20 wide would start at 83 - 20 = 63 or at 17 + 46 / 2 = 40.
    SInt16 start;  // where the title starts
  } justified[] = {{9, SInt16(83 - abc)}, {11, SInt16(17 + (66 - abc) / 2)}};
  for (const Justified& j : justified) {
    Clear();
    VIObj box(kLookGroupBox, r);
    Paint(box);
    box.title = kAbc;
    box.justification = j.justification;
    Draw(box);
    const std::string what = "justification " + std::to_string(j.justification);
    // With that 20-pixel title centred at 40, the line is dark up to column 38, white from 39 to
    // 61 and dark again at 62. Column 15 confirms that the line also runs along the left of the
    // moved title.
    ExpectPixels({{SInt16(j.start - 2), y, dark},
                  {SInt16(j.start - 1), y, kMacWhite},
                  {SInt16(j.start + abc + 2), y, dark},
                  {15, y, dark}},
                 what);
  }
  Clear();
  VIObj shortTitle(kLookGroupBox, r);
  Paint(shortTitle);
  shortTitle.title = kAbc;
  Draw(shortTitle);
  // The short title's gap is exactly the title's width plus 2 each side.
  ExpectPixels({{SInt16(17 + abc + 2), y, dark}, {SInt16(17 + abc + 1), y, kMacWhite}},
               "line again at g2 + 2");
}

// The range string starts with the minimum and the maximum, here 0 and 100. Light blue takes the
// pixels whose x + y is even, in the filled and the empty part alike. The odd ones tell the parts
// apart: dark blue where filled, white where empty. That is why (12, 11) is dark blue at 100 and
// white at 0.
TEST_F(MacOSLookTest, ThermometersSplitTheirBarAtTheValue) {
  // No ticks or labels: the bar is the whole rectangle, framed; its inside
  // (11, 11)-(109, 29) is split at the value.
  const unsigned char kRange[] = {12, '0', ';', '1', '0', '0', ';', '1', '0', ';', '0', ';', '0'};
  struct Case {
    double value;
    // A foreground of -1 selects the look's blue shades, while any explicit colour, including 0
    // for black, switches to grey patterns. At 50 the split falls about halfway through the 98
    // inner columns, near column 60, between the two pixels checked.
    SInt32 fore;
    std::vector<Px> pixels;
  } cases[] = {
      // At the minimum the filled part is empty: light blue over white.
      {0,
       -1,
       {{10, 10, kMacBlack},
        {11, 11, kMacLightBlue},
        {12, 11, kMacWhite},
        {108, 12, kMacLightBlue}}},
      // At the maximum the empty part has no width.
      {100,
       -1,
       {{11, 11, kMacLightBlue},
        {12, 11, kMacDarkBlue},
        {107, 11, kMacLightBlue},
        {108, 11, kMacDarkBlue}}},
      {50, -1, {{12, 11, kMacDarkBlue}, {100, 11, kMacWhite}}},
      // An explicit foreground: grey behind, the filled part dark grey.
      {100, 0, {{11, 11, kMacBlack}, {12, 11, kMacBlack}, {14, 11, kMacWhite}}},
  };
  for (const Case& c : cases) {
    Clear();
    VIObj bar(kLookThermometer, Rect{10, 10, 30, 110});
    Paint(bar);
    // Replaces the black that Paint has just set, so this has to come after that call.
    bar.foreColour = c.fore;
    bar.title = kRange;
    bar.flags = kVIAvailable | kVIEnterable;
    bar.realValue = c.value;
    Draw(bar);
    ExpectPixels(c.pixels, "value " + std::to_string(c.value) + " fore " + std::to_string(c.fore));
  }
}

// The fill sweeps from the left end of the half disc over the top to the right end. At 50 it has
// covered a quarter turn, so (20, 35) on the left is filled and (60, 35) on the right is still
// white. Values below the minimum are drawn as the minimum, as the -30 case shows.
TEST_F(MacOSLookTest, DialsFillTheHalfDiscUpToTheValue) {
  const unsigned char kRange[] = {12, '0', ';', '1', '0', '0', ';', '1', '0', ';', '0', ';', '0'};
  struct Case {
    double value;
    std::vector<Px> pixels;
  } cases[] = {
      // The circle (10, 10)-(70, 70) has its upper half in the rectangle.
      {100,
       {{20, 35, kMacValueFill},
        {60, 35, kMacValueFill},
        {40, 15, kMacValueFill},
        {10, 39, kMacBlack}}},
      {0, {{20, 35, kMacWhite}, {60, 35, kMacWhite}, {40, 15, kMacWhite}, {69, 39, kMacBlack}}},
      {50, {{20, 35, kMacValueFill}, {60, 35, kMacWhite}}},
      // Below the range: the minimum.
      {-30, {{20, 35, kMacWhite}}},
  };
  for (const Case& c : cases) {
    Clear();
    VIObj dial(kLookDial, Rect{10, 10, 40, 70});
    Paint(dial);
    dial.foreColour = -1;
    dial.title = kRange;
    dial.flags = kVIAvailable | kVIEnterable;
    dial.realValue = c.value;
    Draw(dial);
    ExpectPixels(c.pixels, "value " + std::to_string(c.value));
    // The counted area lies wholly inside the half disc. Its upper corner (20, 20) is about 28
    // pixels from the centre (40, 40), less than the radius of 30, so white there would mean an
    // unfilled sector.
    if (c.value == 100) {
      EXPECT_EQ(CountColor(Rect{20, 20, 38, 60}, kMacWhite), 0) << "no white part at the maximum";
    }
  }
  // An empty range draws the dial at its start without dividing by zero.
  Clear();
  // Minimum and maximum are both 5, so the range has length 0 and a value cannot be scaled by it.
  // The outline must still appear and the right side must stay unfilled.
  const unsigned char kEmpty[] = {11, '5', ';', '5', ';', '1', '0', ';', '0', ';', '0'};
  VIObj dial(kLookDial, Rect{10, 10, 40, 70});
  Paint(dial);
  dial.title = kEmpty;
  dial.flags = kVIAvailable;
  Draw(dial);
  ExpectPixels({{60, 35, kMacWhite}, {10, 39, kMacBlack}}, "empty range");
}

TEST_F(MacOSLookTest, BorderStylesOfAreasRectanglesOvalsAndLines) {
  struct Case {
    const char* what;
    SInt16 category;
    SInt8 type;
    // The same style number means different geometry per category: 5 puts two frames outside an
    // area but keeps both within a rectangle, and on a line it adds a second line one pixel below
    // or to the right.
    SInt16 style;
    UInt8 rising;
    // Lines use the rectangle as two end points, so a horizontal line has equal top and bottom and
    // a vertical one equal left and right. A slanted line runs down to the right unless rising is
    // set.
    Rect r;
    std::vector<Px> pixels;
    // True when the look leaves the shape to its caller and draws nothing itself. False does not
    // prove that something was drawn: a line of style 0 and the push-button area of style 6 both
    // leave their pixels white with the flag clear.
    bool notDrawn;
  } cases[] = {
      // Style 6 on a field: a plain frame one pixel outside.
      {"field style 6",
       kLookArea,
       0,
       6,
       0,
       {20, 20, 40, 60},
       {{19, 19, kMacBlack}, {60, 40, kMacBlack}, {20, 20, kMacWhite}, {18, 18, kMacWhite}},
       false},
      // On a push-button type it draws no frame.
      {"button style 6", kLookArea, 2, 6, 0, {20, 20, 40, 60}, {{19, 19, kMacWhite}}, false},
      {"field style 2: grey",
       kLookArea,
       0,
       2,
       0,
       {20, 20, 40, 60},
       {{19, 19, kMacBlack}, {20, 19, kMacWhite}},
       false},
      // Style 5 on an area: frames 4 and 2 pixels outside.
      {"area style 5",
       kLookArea,
       0,
       5,
       0,
       {20, 20, 40, 60},
       {{16, 16, kMacBlack}, {17, 17, kMacWhite}, {18, 18, kMacBlack}, {19, 19, kMacWhite}},
       false},
      // Style 5 on a rectangle: the rectangle and the rectangle inset by 2.
      {"rectangle style 5",
       kLookRectangle,
       0,
       5,
       0,
       {20, 20, 40, 60},
       {{20, 20, kMacBlack}, {21, 21, kMacWhite}, {22, 22, kMacBlack}, {23, 23, kMacWhite}},
       false},
      {"rectangle style 1: left to the caller",
       kLookRectangle,
       0,
       1,
       0,
       {20, 20, 40, 60},
       {{20, 20, kMacWhite}},
       true},
      {"oval style 1: left to the caller",
       kLookOval,
       0,
       1,
       0,
       {20, 20, 40, 60},
       {{20, 30, kMacWhite}},
       true},
      {"oval style 2: left to the caller",
       kLookOval,
       0,
       2,
       0,
       {20, 20, 40, 60},
       {{20, 30, kMacWhite}},
       true},
      {"oval style 5",
       kLookOval,
       0,
       5,
       0,
       {20, 20, 40, 60},
       {{20, 30, kMacBlack}, {22, 30, kMacBlack}},
       false},
      {"round rectangle style 5",
       kLookRoundRect,
       0,
       5,
       0,
       {20, 20, 40, 60},
       {{40, 20, kMacBlack}, {40, 22, kMacBlack}},
       false},
      {"round rectangle style 3",
       kLookRoundRect,
       0,
       3,
       0,
       {20, 20, 40, 60},
       {{40, 20, kMacWhite}},
       true},
      // The double line from (10, 20) to (50, 20): rows 20 and 21, 40 long.
      {"horizontal double line",
       kLookLine,
       6,
       5,
       0,
       {20, 10, 20, 50},
       {{10, 20, kMacBlack},
        {49, 20, kMacBlack},
        {50, 20, kMacWhite},
        {10, 21, kMacBlack},
        {49, 21, kMacBlack},
        {10, 22, kMacWhite}},
       false},
      // The double line from (10, 10) to (10, 40): columns 10 and 11.
      {"vertical double line",
       kLookLine,
       6,
       5,
       0,
       {10, 10, 40, 10},
       {{10, 10, kMacBlack},
        {10, 39, kMacBlack},
        {10, 40, kMacWhite},
        {11, 10, kMacBlack},
        {11, 39, kMacBlack},
        {12, 20, kMacWhite}},
       false},
      // A rising plain line runs from the bottom left to the top right.
      {"rising line",
       kLookLine,
       6,
       1,
       1,
       {10, 10, 30, 30},
       {{10, 29, kMacBlack}, {29, 10, kMacBlack}, {10, 10, kMacWhite}, {29, 29, kMacWhite}},
       false},
      {"falling line",
       kLookLine,
       6,
       1,
       0,
       {10, 10, 30, 30},
       {{10, 10, kMacBlack}, {29, 29, kMacBlack}, {10, 29, kMacWhite}, {30, 30, kMacWhite}},
       false},
      // Etched: the line shifted down in the foreground, then the line in
      // the mean of foreground and background.
      {"etched line",
       kLookLine,
       6,
       3,
       0,
       {20, 10, 20, 50},
       {{20, 21, kMacBlack}, {20, 20, 0x7F7F7F}},
       false},
      {"line style 0: nothing", kLookLine, 6, 0, 0, {20, 10, 20, 50}, {{20, 20, kMacWhite}}, false},
  };
  for (const Case& c : cases) {
    Clear();
    // A new object is built per case because drawing writes results back into it: the flag checked
    // below and, for some shapes, the rectangle.
    VIObj object(c.category, c.r);
    Paint(object);
    object.type = c.type;
    object.borderStyle = c.style;
    object.lineRising = c.rising;
    Draw(object);
    ExpectPixels(c.pixels, c.what);
    EXPECT_EQ(object.notDrawn != 0, c.notDrawn) << c.what;
  }
  // What a rectangle of style 5 leaves for its contents.
  VIObj rectangle(kLookRectangle, Rect{20, 20, 40, 60});
  rectangle.borderStyle = 5;
  // Drawing shrinks the object's rectangle to the space inside both frames. The frames lie at
  // insets 0 and 2, each one pixel thick, so 3 pixels go on every side: left 20 + 3 = 23, bottom
  // 40 - 3 = 37, width 40 - 6 = 34 and height 20 - 6 = 14.
  Draw(rectangle);
  EXPECT_EQ(rectangle.rect.left, 23);
  EXPECT_EQ(rectangle.rect.bottom, 37);
  EXPECT_EQ(rectangle.width, 34);
  EXPECT_EQ(rectangle.height, 14);
}

TEST_F(MacOSLookTest, EtchedOvalsDrawTheirHalvesInTheLooksOrTheCallersShades) {
  // Distinct shades, so each half shows which colour it took.
  InterfaceColors().shadow = RGBColor{0x1111, 0x1111, 0x1111};
  InterfaceColors().highlight = RGBColor{0xEEEE, 0x0000, 0x0000};
  struct Case {
    SInt16 style;
    SInt32 fore;
    // Style 4 puts the shadow on the upper left half and the highlight on the lower right, and
    // style 3 swaps them. Left and top belong to one half, right and bottom to the other.
    UInt32 upperLeft, lowerRight;
  } cases[] = {
      {4, -1, 0x111111, 0xEE0000},
      {3, -1, 0xEE0000, 0x111111},
      // An explicit foreground: patterns instead (style 3 white then black,
      // style 4 the pen's then white).
      {3, 0, kMacWhite, kMacBlack},
      {4, 0, kMacBlack, kMacWhite},
  };
  for (const Case& c : cases) {
    Clear();
    VIObj oval(kLookOval, Rect{20, 20, 60, 60});
    Paint(oval);
    oval.foreColour = c.fore;
    oval.borderStyle = c.style;
    Draw(oval);
    const std::string what = "style " + std::to_string(c.style) + " fore " + std::to_string(c.fore);
    // The circle's leftmost and rightmost columns, at its middle row.
    ExpectPixels({{20, 40, c.upperLeft},
                  {40, 20, c.upperLeft},
                  {59, 40, c.lowerRight},
                  {40, 59, c.lowerRight}},
                 what);
  }
}

// The focused subform has two frames outside its rectangle, one at a distance of 1 and one at 3,
// with a white ring between them. The outer one ends at column 60 + 3 - 1 = 62 and row 40 + 3 - 1
// = 42.
TEST_F(MacOSLookTest, FocusedSubformsAnd3DFramesAndGrids) {
  VIObj subform(kLookArea, Rect{20, 20, 40, 60});
  Paint(subform);
  subform.type = 23;
  subform.borderStyle = 1;
  subform.flags = kVIHasFocus;
  Draw(subform);
  ExpectPixels({{19, 19, kMacBlack}, {18, 18, kMacWhite}, {17, 17, kMacBlack}, {62, 42, kMacBlack}},
               "subform");

  Clear();
  // Draws the released frame at rows 10 to 29 and the pressed one at rows 40 to 59. They do not
  // overlap, so both can be checked after the loop.
  for (SInt32 value : {0, 1}) {
    VIObj frame(kLookBevelButton, Rect{SInt16(10 + 30 * value), 10, SInt16(30 + 30 * value), 60});
    Paint(frame);
    frame.value = value;
    // Calls the frame routine directly instead of going through DrawObject as the other elements
    // do.
    look_.Draw3DFrame(frame);
  }
  ExpectPixels(
      {{59, 29, kMacBlack}, {58, 28, kMacShadow}, {11, 28, kMacShadow}, {11, 12, kMacWhite}},
      "released");
  // Pressing moves the dark edges: black is at the bottom right corner when released and at the
  // top left when pressed, with white in the opposite place.
  ExpectPixels(
      {{10, 40, kMacBlack}, {11, 41, kMacShadow}, {58, 41, kMacShadow}, {59, 59, kMacWhite}},
      "pressed");

  // A 3 x 2 grid over 100 x 40 at (60, 10): boundaries at 33, 66 and 100.
  Clear();
  const unsigned char kGrid[] = {3, '3', ';', '2'};
  VIObj grid(kLookButtonGrid, Rect{60, 10, 100, 110});
  Paint(grid);
  grid.title = kGrid;
  // Cells are numbered from 1 along each row, so with three columns cell 5 is the middle one of
  // the second row.
  grid.value = 5;
  Draw(grid);
  // A released cell ends in a shadow line followed by a black line. The first boundary is 10 + 33
  // = 43, giving shadow in column 41 and black in 42. The first row ends at 60 + 20 = 80, giving
  // rows 78 and 79.
  ExpectPixels({{41, 70, kMacShadow},
                {42, 70, kMacBlack},
                {109, 70, kMacBlack},
                {20, 78, kMacShadow},
                {20, 79, kMacBlack},
                // Cell 5 (80, 43)-(100, 76) pressed: dark top and left.
                {43, 85, kMacBlack},
                {60, 80, kMacBlack},
                {44, 85, kMacShadow}},
               "grid");
}

TEST_F(MacOSLookTest, PopupMenusAndTheirDisabledEngraving) {
  const unsigned char kItem[] = {4, 'I', 't', 'e', 'm'};
  for (bool available : {true, false}) {
    Clear();
    VIObj popup(kLookPopupMenu, Rect{10, 10, 30, 110});
    Paint(popup);
    popup.type = 24;
    popup.title = kItem;
    popup.flags = available ? kVIAvailable : 0;
    Draw(popup);
    // The face in standard colour 2, the outer frame's right and bottom
    // black, the separator at R' - 15 and its light twin at R' - 14, the
    // arrow's first row from (98, 17) to (105, 17).
    std::vector<Px> pixels = {{20, 15, 0xDDDDDD},   {109, 20, kMacBlack}, {50, 29, kMacBlack},
                              {10, 10, kMacWhite},  {94, 20, kMacShadow}, {95, 20, kMacWhite},
                              {108, 20, kMacShadow}};
    if (available) {
      // The arrow loses one pixel at each side per row: 8 wide from 98 to 105 in row 17, down to 2
      // wide at 101 and 102 in row 20. Pixels 106 and 100 lie just outside it and show the face
      // colour.
      pixels.insert(pixels.end(), {{98, 17, kMacBlack},
                                   {105, 17, kMacBlack},
                                   {106, 17, 0xDDDDDD},
                                   {101, 20, kMacBlack},
                                   {102, 20, kMacBlack},
                                   {100, 20, 0xDDDDDD}});
    } else {
      // Disabled, the arrow is drawn in the shadow colour with a white copy one pixel right and
      // down, so (105, 17) has its white twin at (106, 18).
      pixels.insert(pixels.end(), {{98, 17, kMacShadow},
                                   {105, 17, kMacShadow},
                                   {106, 18, kMacWhite},
                                   {101, 20, kMacShadow}});
    }
    ExpectPixels(pixels, available ? "enabled" : "disabled");
    // The area ends before the separator at column 94 and above the frame's shadow lines, so
    // shadow pixels in it can only belong to the title.
    EXPECT_EQ(CountColor(Rect{11, 11, 27, 93}, kMacShadow) > 0, !available)
        << "an engraved title in standard colour 5";
  }
  // The hidden pop-up of type 26 titled "!" draws nothing.
  Clear();
  const unsigned char kBang[] = {1, '!'};
  VIObj hidden(kLookPopupMenu, Rect{10, 10, 30, 110});
  Paint(hidden);
  hidden.type = 26;
  hidden.title = kBang;
  Draw(hidden);
  // Comparing with the full pixel count covers the whole area, so a stray frame or arrow anywhere
  // would fail.
  EXPECT_EQ(CountColor(Rect{0, 0, 120, 160}, kMacWhite), 120 * 160);
}

TEST(MacOSLookColorsTest, LookColoursAndEffectiveBorderStyles) {
  // The interface colours are shared between tests and the etched oval test changes them, so they
  // are reset before colours are asked for.
  ResetInterfaceColors();
  VI_Handler_MacOS look;
  struct Kind {
    SInt32 kind;
    bool answers;
    RGBColor color;
  } kinds[] = {
      {-1, true, {0, 0, 0}},
      {-2, true, {0xFFFF, 0xFFFF, 0xFFFF}},
      {-3, true, {0x7FFF, 0x7FFF, 0x7FFF}},
      {-4, true, {0xFFFF, 0xFFFF, 0xFFFF}},
      {-5, true, {0xAAAA, 0xAAAA, 0xAAAA}},
      {-6, true, {0xFFFF, 0xFFFF, 0xFFFF}},
      {-7, false, {}},
      {0, false, {}},
      {-50, false, {}},
  };
  for (const Kind& k : kinds) {
    // The start values act as a marker: the expected answers are 0 or at least 0x7FFF in each
    // component, so a red of 1 afterwards proves that nothing was written.
    RGBColor out = {1, 2, 3};
    EXPECT_EQ(look.GetLookColor(k.kind, &out), k.answers) << k.kind;
    if (k.answers) {
      EXPECT_EQ(out.red, k.color.red) << k.kind;
      EXPECT_EQ(out.blue, k.color.blue) << k.kind;
    } else {
      EXPECT_EQ(out.red, 1) << k.kind << ": nothing written";
    }
  }
  struct Style {
    SInt8 type;
    // Only style 6 depends on the type: it becomes the plain frame 1 for field-like types and -1,
    // no frame, for types 2, 5 and 25. Other styles come back unchanged.
    SInt16 style, effective;
  } styles[] = {{-1, 6, 1}, {0, 6, 1},  {1, 6, 1},  {6, 6, 1},   {18, 6, 1}, {22, 6, 1},
                {23, 6, 1}, {2, 6, -1}, {5, 6, -1}, {25, 6, -1}, {0, 3, 3},  {2, 2, 2}};
  for (const Style& s : styles) {
    VIObj object(kLookArea, Rect{0, 0, 10, 10});
    object.type = s.type;
    object.borderStyle = s.style;
    EXPECT_EQ(look.GetBorderStyle(object), s.effective) << int(s.type) << " " << s.style;
  }
}

// Every category in every border style, state and flag combination the
// look branches on: the port comes back as it was, and no count from the
// description reads or draws outside it.
TEST_F(MacOSLookTest, EveryDrawingLeavesThePortAsItFoundIt) {
  VI_Handler_Printer printer;
  // The title doubles as data: elements that read counts or ranges from their title find 3 and 4
  // here, followed by text that is not a number.
  static const unsigned char kTitle[] = {5, '3', ';', '4', ';', '!'};
  // The casts give both pointers the same type, which the braced list needs. Two looks, 21
  // categories, 7 styles and 2 flag sets make 588 drawings.
  for (VI_Handler* handler : {static_cast<VI_Handler*>(&look_), static_cast<VI_Handler*>(&printer)})
    for (SInt16 category = 0; category <= 20; ++category)
      for (SInt16 style = 0; style <= 6; ++style)
        for (UInt8 flags :
             {UInt8(0), UInt8(kVIAvailable | kVIHasFocus | kVIDefaultButton | kVIThreeState)}) {
          Clear();
          // Captured after clearing and before drawing, so that a difference found later comes
          // from DrawObject alone.
          const test::PortState before;
          VIObj element(category, Rect{40, 40, 70, 120});
          element.title = kTitle;
          element.foreColour = -1;
          element.backColour = -2;
          element.borderStyle = style;
          element.flags = flags;
          // Value, state, type and line direction are derived from the style instead of having
          // loops of their own. Style 5, for example, gives value 2, state 1, type 5 and a rising
          // line. This varies them together without multiplying the number of drawings.
          element.value = style % 3;
          element.state = style % 4;
          element.type = SInt8(style == 6 ? 23 : style);
          element.lineRising = UInt8(style & 1);
          handler->DrawObject(element, 0, false, false);
          const std::string what = std::to_string(handler->GetLookNumber()) + " category " +
                                   std::to_string(category) + " style " + std::to_string(style) +
                                   " flags " + std::to_string(flags);
          test::ExpectSamePortState(before, test::PortState(), what);
          // Frames reach at most 4 pixels outside (the default ring).
          EXPECT_EQ(CountNot(Rect{0, 0, 35, 160}, kMacWhite), 0) << what;
          EXPECT_EQ(CountNot(Rect{76, 0, 120, 160}, kMacWhite), 0) << what;
        }
}

TEST_F(MacOSLookTest, TheLooksElementsMatchTheirGoldens) {
  // Set before anything is drawn, because the text size affects the titles and so the images they
  // are compared with.
  TextSize(9);
  const unsigned char kCancel[] = {6, 'C', 'a', 'n', 'c', 'e', 'l'};
  const unsigned char kYes[] = {3, 'Y', 'e', 's'};
  const unsigned char kGroup[] = {5, 'G', 'r', 'o', 'u', 'p'};
  // Buttons and boxes.
  {
    VIObj ok(kLookPushButton, Rect{8, 8, 28, 68});
    Paint(ok);
    ok.title = kMacOK;
    ok.flags = kVIAvailable | kVIDefaultButton;
    Draw(ok);
    VIObj cancel(kLookPushButton, Rect{8, 78, 28, 138});
    Paint(cancel);
    cancel.title = kCancel;
    cancel.flags = kVIAvailable;
    cancel.state = 1;
    Draw(cancel);
    const struct {
      SInt16 category;
      UInt8 flags;
      SInt32 value;
    } boxes[] = {{kLookCheckBox, kVIAvailable, 1},
                 {kLookCheckBox, kVIAvailable | kVIThreeState, 2},
                 {kLookCheckBox, 0, 1},
                 {kLookRadioButton, kVIAvailable | kVIHasFocus, 1},
                 {kLookRadioButton, kVIAvailable, 0}};
    SInt16 top = 34;
    for (const auto& b : boxes) {
      VIObj box(b.category, Rect{top, 4, SInt16(top + 16), 80});
      Paint(box);
      box.title = kYes;
      box.flags = b.flags;
      box.value = b.value;
      Draw(box);
      // Boxes are 16 high and one pixel apart, with tops at 34, 51, 68, 85 and 102. The last ends
      // at 118, so a sixth would not fit in the 120 rows.
      top = SInt16(top + 17);
    }
    VIObj group(kLookGroupBox, Rect{36, 86, 110, 156});
    Paint(group);
    group.title = kGroup;
    group.justification = 11;
    Draw(group);
  }
  // The image must be compared before the next Clear, since the three golden images are drawn one
  // after another in the same area.
  test::ExpectMatchesLooksGolden(world_, "macos-buttons");

  Clear();
  {
    const unsigned char kRange[] = {14,  '0', ';', '1', '0', '0', ';',
                                    '1', '0', ';', '0', ';', '1', '8'};
    VIObj bar(kLookThermometer, Rect{4, 4, 40, 150});
    Paint(bar);
    bar.foreColour = -1;
    bar.title = kRange;
    bar.flags = kVIAvailable | kVIEnterable;
    bar.realValue = 40;
    Draw(bar);
    VIObj ruler(kLookRuler, Rect{44, 4, 80, 150});
    Paint(ruler);
    ruler.foreColour = -1;
    ruler.title = kRange;
    ruler.flags = kVIAvailable | kVIEnterable;
    ruler.realValue = 70;
    Draw(ruler);
    VIObj dial(kLookDial, Rect{84, 4, 114, 64});
    Paint(dial);
    dial.foreColour = -1;
    dial.title = kRange;
    dial.flags = kVIAvailable | kVIEnterable;
    dial.realValue = 30;
    Draw(dial);
    const unsigned char kItem[] = {4, 'I', 't', 'e', 'm'};
    VIObj popup(kLookPopupMenu, Rect{84, 70, 102, 156});
    Paint(popup);
    popup.type = 24;
    popup.title = kItem;
    popup.flags = kVIAvailable;
    Draw(popup);
    const unsigned char kGrid[] = {3, '3', ';', '1'};
    VIObj grid(kLookButtonGrid, Rect{104, 70, 118, 120});
    Paint(grid);
    grid.title = kGrid;
    grid.value = 2;
    Draw(grid);
    VIObj frame(kLookBevelButton, Rect{104, 126, 118, 156});
    Paint(frame);
    frame.flags = kVIAvailable;
    Draw(frame);
  }
  test::ExpectMatchesLooksGolden(world_, "macos-indicators");

  Clear();
  {
    // Frames, shapes and lines in each style the look draws.
    SInt16 left = 6;
    // Each style gets its own column, 30 pixels apart, starting at 6, 36, 66, 96 and 126. The
    // shapes are 26 wide, so the last column ends at 152, inside the 160 available.
    for (SInt16 style : {1, 2, 3, 4, 5}) {
      VIObj area(kLookArea, Rect{8, left, 28, SInt16(left + 20)});
      Paint(area);
      area.borderStyle = style;
      Draw(area);
      for (SInt16 category : {kLookRectangle, kLookOval, kLookRoundRect}) {
        // Shapes are 22 high and start 26 rows apart, leaving 4 rows between them. The first row
        // starts at 36 because the style 5 frame of the area above reaches down to row 31.
        const SInt16 top = SInt16(category == kLookRectangle ? 36
                                  : category == kLookOval    ? 62
                                                             : 88);
        VIObj shape(category, Rect{top, left, SInt16(top + 22), SInt16(left + 26)});
        Paint(shape);
        // Style 4 takes the look's own shades while style 3 keeps the explicit black, so the image
        // shows both ways of etching.
        if (style == 4) shape.foreColour = -1;
        shape.borderStyle = style;
        // Some places stay empty on purpose: the look leaves a rectangle of style 1, ovals of
        // styles 1 and 2 and a round rectangle of style 3 to the caller, and nothing draws them
        // here.
        Draw(shape);
      }
      VIObj line(kLookLine, Rect{114, left, 114, SInt16(left + 24)});
      Paint(line);
      line.borderStyle = style;
      Draw(line);
      left = SInt16(left + 30);
    }
  }
  test::ExpectMatchesLooksGolden(world_, "macos-frames");
}

}  // namespace
}  // namespace forms
