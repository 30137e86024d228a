// Boxes of the classic, Windows-style and Cop looks, drawn into worlds and
// read back as pixels.
#include "framework/ui/views/looks/LookBoxes.h"

#include <gtest/gtest.h>

#include "framework/ui/views/looks/LooksTestFixture.h"
#include "framework/ui/views/looks/VMacLookHandler.h"
#include "framework/ui/views/looks/VWinLookHandler.h"

namespace looks::test {
namespace {

using LookBoxesTest = LooksTest;

// Both tones are nine pixels long here. The upright case passes width 0 and height 9, the level
// case width 9 and height 4, and the height 4 must not show: just rows 3 and 4 may be painted.
TEST_F(LookBoxesTest, SeparatorIsUprightWhenItsWidthIsZero) {
  VMacLookHandler classic;
  const UInt32 dark = RGBOf(classic.GetColor(21)), light = RGBOf(classic.GetColor(20));
  // Drawn at (3, 2) in an 8 x 12 world.
  const platform::RGBImage upright = DrawInWorld(
      8, 12, [&](VPainter& p) { classic.DrawBox(&p, 1, 0, 3, 2, 0, 9, nullptr, nullptr); });
  // The last four arguments are left, top, right and bottom, with right and bottom left out: 3, 2,
  // 4, 11 is column 3 in rows 2 to 10, nine pixels.
  EXPECT_EQ(Count(upright, dark, 3, 2, 4, 11), 9);
  EXPECT_EQ(Count(upright, light, 4, 2, 5, 11), 9);
  // The world starts white, so 96 pixels less two lines of nine must still be white. This catches
  // stray pixels that the two counts above cannot see.
  EXPECT_EQ(Count(upright, 0xFFFFFF, 0, 0, 8, 12), 8 * 12 - 18);

  const platform::RGBImage level = DrawInWorld(
      12, 8, [&](VPainter& p) { classic.DrawBox(&p, 1, 0, 2, 3, 9, 4, nullptr, nullptr); });
  EXPECT_EQ(Count(level, dark, 2, 3, 11, 4), 9);
  EXPECT_EQ(Count(level, light, 2, 4, 11, 5), 9);
  EXPECT_EQ(Count(level, 0xFFFFFF, 0, 0, 12, 8), 12 * 8 - 18);
}

TEST_F(LookBoxesTest, FlatButtonsAreBevelledOnlyWhenPushedAndPushButtonsAlways) {
  VMacLookHandler classic;
  VWinLookHandler windows;
  VCopLookHandler cop;
  struct Look {
    const char* name;
    VLookHandler* look;
  } lookCases[] = {{"classic", &classic}, {"windows", &windows}, {"cop", &cop}};
  for (const Look& l : lookCases) {
    // The face shows in the middle; the left edge shows whether there is a
    // bevel.
    auto bevelled = [&](SInt32 type, SInt32 state) {
      const platform::RGBImage image = DrawBoxImage(l.look, type, state, 20, 12);
      // Row 6 of 12 keeps clear of the corners, and column 10 of 20 is the face. No title is
      // passed, since a centred one could cover the pixel compared.
      return At(image, 0, 6) != At(image, 10, 6);
    };
    EXPECT_FALSE(bevelled(10, kNormal)) << l.name;
    EXPECT_FALSE(bevelled(10, kDisabled)) << l.name;
    EXPECT_TRUE(bevelled(10, kPushed)) << l.name;
    for (SInt32 state : {kNormal, kOn, kPushed, kDisabled})
      EXPECT_TRUE(bevelled(9, state)) << l.name << " " << state;
  }
}

TEST_F(LookBoxesTest, DisabledCheckedCheckBoxShowsItsPictureAndAPlainTitle) {
  VWinLookHandler windows;
  VCopLookHandler cop;
  struct Case {
    VLookHandler* look;
    const char* picture;
  } cases[] = {{&windows, "WinCheckDisabledChecked"}, {&cop, "CopCheckDisabledChecked"}};
  for (const Case& c : cases) {
    LookPicture picture(c.picture);
    // This has to be an ASSERT: the height is read through the pointer on the next line.
    ASSERT_NE(picture.Get(), nullptr) << c.picture << " is in the framework's resources";
    const SInt32 h = picture.Get()->GetHeight();
    const platform::RGBImage box = DrawBoxImage(c.look, 13, kDisabledOn, 60, 20, "Ab");
    // The expected place is 4 pixels in from the left and centred in the height of 20, so a
    // picture 12 high would start at row 4.
    const platform::RGBImage alone =
        DrawInWorld(60, 20, [&](VPainter& p) { DrawPicture(&p, picture, 4, (20 - h) / 2); });
    // The 20 columns at the left must match the picture alone, pixel for pixel, so no part of the
    // title may reach into them. ASSERT stops at the first difference instead of reporting up to
    // 400.
    for (SInt32 y = 0; y < 20; ++y)
      for (SInt32 x = 0; x < 20; ++x) ASSERT_EQ(At(box, x, y), At(alone, x, y)) << c.picture;
    // Only -96 embosses: the title here is colour 25, black.
    EXPECT_GT(Count(box, 0x000000, 20, 0, 60, 20), 0) << c.picture;
    // An embossed title ends with a pass in colour 29, so finding none of that colour right of the
    // picture rules embossing out.
    EXPECT_EQ(Count(box, RGBOf(c.look->GetColor(29)), 20, 0, 60, 20), 0) << c.picture;
  }
  // The classic look greys the title of every disabled state.
  VMacLookHandler classic;
  const platform::RGBImage box = DrawBoxImage(&classic, 13, kDisabledOn, 60, 20, "Ab");
  EXPECT_GT(Count(box, 0x888888, 20, 0, 60, 20), 0);
  EXPECT_EQ(Count(box, 0x000000, 20, 0, 60, 20), 0);
  // Its box is crossed in colour 29.
  EXPECT_EQ(At(box, 4 + 5, 4 + 5), 0x888888u);
}

TEST_F(LookBoxesTest, APictureNoResourceHasDrawsNothing) {
  LookPicture missing("NoSuchLookPicture");
  EXPECT_EQ(missing.Get(), nullptr);
  // Both calls have to return before they touch the icon; the centred one would otherwise ask a
  // null pointer for its width and height.
  const platform::RGBImage image = DrawInWorld(16, 16, [&](VPainter& p) {
    DrawPicture(&p, missing, 0, 0);
    DrawPictureCentred(&p, missing, {0, 0, 16, 16}, PictureMode::kDimmed);
  });
  EXPECT_EQ(Count(image, 0xFFFFFF, 0, 0, 16, 16), 16 * 16);
}

TEST_F(LookBoxesTest, DimmedArrowIsLighterThanTheNormalOne) {
  VWinLookHandler windows;
  // Counting runs from 2 to 13 both ways, so the outer two pixels on each side, where the button's
  // edges lie, do not add black or grey of their own.
  const platform::RGBImage normal = DrawBoxImage(&windows, 29, kNormal, 16, 16);
  const platform::RGBImage dimmed = DrawBoxImage(&windows, 29, kDisabled, 16, 16);
  const platform::RGBImage other = DrawBoxImage(&windows, 29, kMixed, 16, 16);
  // The arrow picture is black; dimmed it is halfway to white; a state the
  // arrows do not know draws the button alone.
  EXPECT_GT(Count(normal, 0x000000, 2, 2, 14, 14), 0);
  EXPECT_EQ(Count(dimmed, 0x000000, 2, 2, 14, 14), 0);
  EXPECT_GT(Count(dimmed, 0x7F7F7F, 2, 2, 14, 14), 0);
  EXPECT_EQ(Count(other, 0x000000, 2, 2, 14, 14), 0);
  EXPECT_EQ(Count(other, 0x7F7F7F, 2, 2, 14, 14), 0);
}

TEST_F(LookBoxesTest, ColumnHeaderSortMarkPointsAsItsFlagsSay) {
  VWinLookHandler windows;
  const UInt32 mark = RGBOf(windows.GetColor(21));
  struct Case {
    SInt32 flags;
    // One pixel above seven is a mark pointing up, seven above one a mark pointing down. Flags 3
    // sets both bits and must look like 1; flags 0 draws no mark.
    int topRow, bottomRow;  // pixels of the mark's first and last rows
  } cases[] = {{1, 1, 7}, {2, 7, 1}, {3, 1, 7}, {0, 0, 0}};
  for (const Case& c : cases) {
    const SInt32 extra[1] = {c.flags};
    const platform::RGBImage image = DrawBoxImage(&windows, 39, kNormal, 40, 16, nullptr, extra);
    // The mark is four rows high, so in a box of 16 it starts at row 6 and ends at row 9. Columns
    // 28 to 34 are just wide enough for its row of seven.
    const SInt32 y0 = (16 - 4) / 2;
    EXPECT_EQ(Count(image, mark, 28, y0, 35, y0 + 1), c.topRow) << c.flags;
    EXPECT_EQ(Count(image, mark, 28, y0 + 3, 35, y0 + 4), c.bottomRow) << c.flags;
  }
}

}  // namespace
}  // namespace looks::test
