// The theme look: the boxes it draws with theme calls, its fall back on the
// Cop look, and its draw context while a picture is recorded.
#include "framework/ui/views/looks/VMacThemeLookHandler.h"

#include <gtest/gtest.h>

#include "framework/system/VHandleStream.h"
#include "framework/system/VImageParser.h"
#include "framework/ui/views/VPictureRecorder.h"
#include "framework/ui/views/looks/LooksTestFixture.h"
#include "platform/Memory.h"
#include "platform/draw/PlayedPictureForTests.h"

namespace looks::test {
namespace {

using ThemeLookTest = LooksTest;

// Draws a reference button straight with the theme. A failed ASSERT leaves only this helper, so
// the test is marked as failed but goes on to its comparisons.
void Button(const Rect& r, ThemeButtonKind kind, ThemeDrawState state, ThemeButtonValue value) {
  const ThemeButtonDrawInfo info{state, value, kThemeAdornmentNone};
  ASSERT_EQ(DrawThemeButton(&r, kind, &info, nullptr, nullptr, nullptr, 0), noErr);
}

TEST_F(ThemeLookTest, ThemeOlderThanOnePointOneDrawsEveryBoxAsTheCopLook) {
  // Must come before the handler is built, because its constructor reads the version once.
  platform::sim::SetGestalt('apvr', 0x0100);
  VMacThemeLookHandler theme;
  VCopLookHandler cop;
  ASSERT_FALSE(theme.HasAppearance11());
  const SInt32 scroll[5] = {0, 100, 30, 20, 0};
  for (SInt32 type : {0, 4, 9, 10, 12, 13, 15, 30, 32, 36, 37, 39}) {
    for (SInt32 state : {kNormal, kPushed, kDisabled}) {
      // Only the scroll bar gets numbers: maximum 100, value 30, view size 20, no pressed part.
      // The header of type 39 is drawn without flags, so without a sort mark.
      const SInt32* extra = type == 36 ? scroll : nullptr;
      EXPECT_EQ(DrawBoxImage(&theme, type, state, 40, 18, "Ab", extra).rgb,
                DrawBoxImage(&cop, type, state, 40, 18, "Ab", extra).rgb)
          << type << " " << state;
    }
  }
}

// The disabled bar must match the same reference as the enabled one, since nothing to scroll takes
// precedence over the inactive state.
TEST_F(ThemeLookTest, ScrollBarWithNothingToScrollHasNoThumbEnabledOrNot) {
  VLookHandler* theme = GetLookHandler(6);
  const SInt32 nothing[5] = {0, 0, 0, 40, 0};
  const Rect bar{0, 0, 120, 15};
  // Repeats by hand the theme calls that the handler should make for a bar 15 wide and 120 high,
  // which is vertical. A maximum of 0 selects the state with nothing to scroll.
  auto reference = [&](SInt32 maximum) {
    return ThemeImage(15, 120, [&] {
      Rect track{};
      const ThemeTrackEnableState enable = maximum ? kThemeTrackActive : kThemeTrackNothingToScroll;
      ASSERT_EQ(DrawThemeScrollBarArrows(&bar, enable, 0, false, &track), noErr);
      ThemeTrackDrawInfo info{};
      info.kind = kThemeMediumScrollBar;
      info.bounds = track;
      info.max = maximum;
      info.attributes = kThemeTrackShowThumb;
      info.enableState = enable;
      info.trackInfo.scrollbar.viewsize = 40;
      ASSERT_EQ(DrawThemeTrack(&info, nullptr, nullptr, 0), noErr);
    });
  };
  const platform::RGBImage empty = reference(0);
  EXPECT_EQ(DrawBoxImage(theme, 36, kNormal, 15, 120, nullptr, nothing).rgb, empty.rgb);
  EXPECT_EQ(DrawBoxImage(theme, 36, kDisabled, 15, 120, nullptr, nothing).rgb, empty.rgb);
  // With something to scroll the thumb shows.
  const SInt32 some[5] = {0, 100, 0, 40, 0};
  // Maximum 100, value 0, view size 40. The match with the reference also shows that the view size
  // reaches the theme, so the thumb is proportional.
  const platform::RGBImage withThumb = DrawBoxImage(theme, 36, kNormal, 15, 120, nullptr, some);
  EXPECT_EQ(withThumb.rgb, reference(100).rgb);
  // Without this the test could pass with the thumb missing from both images.
  EXPECT_NE(withThumb.rgb, empty.rgb);
}

// Compares the flat button with type 0 at rest and with a bevel drawn straight by the theme when
// on.
TEST_F(ThemeLookTest, FlatButtonIsBackgroundInStateZeroAndAPressedBevelWhenOn) {
  VLookHandler* theme = GetLookHandler(5);
  EXPECT_EQ(DrawBoxImage(theme, 10, kNormal, 30, 16).rgb,
            DrawBoxImage(theme, 0, kNormal, 30, 16).rgb);
  EXPECT_EQ(DrawBoxImage(theme, 10, kOn, 30, 16).rgb,
            ThemeImage(30, 16, [] {
              Button(Rect{0, 0, 16, 30}, kThemeSmallBevelButton, kThemeStatePressed, 0);
            }).rgb);
  // Shows that the two references above really differ, so that the equalities mean something.
  EXPECT_NE(DrawBoxImage(theme, 10, kOn, 30, 16).rgb, DrawBoxImage(theme, 10, kNormal, 30, 16).rgb);
}

TEST_F(ThemeLookTest, CheckBoxOfHeightSixteenIsTheSmallOneFromSystemTen) {
  VLookHandler* theme = GetLookHandler(6);
  // The first two rows differ in height alone, the first and third in system alone, so each
  // condition is tested by itself. The last two rows sit on both sides of the limit: 16 is small,
  // 17 is not.
  struct Case {
    SInt32 sysv;
    SInt16 height;
    SInt32 type;
    ThemeButtonKind kind;
  } cases[] = {{0x1028, 16, 13, kThemeSmallCheckBox},
               {0x1028, 20, 13, kThemeCheckBox},
               {0x0922, 16, 13, kThemeCheckBox},
               {0x1028, 16, 12, kThemeSmallRadioButton},
               {0x1028, 17, 12, kThemeRadioButton}};
  for (const Case& c : cases) {
    // One handler serves all rows, because the system version is asked for at each draw and not
    // kept from construction.
    platform::sim::SetGestalt('sysv', c.sysv);
    const platform::RGBImage reference = ThemeImage(40, c.height, [&] {
      Button(Rect{0, 0, c.height, 40}, c.kind, kThemeStateActive, kThemeButtonOn);
    });
    EXPECT_EQ(DrawBoxImage(theme, c.type, kOn, 40, c.height).rgb, reference.rgb)
        << c.sysv << " " << c.height << " " << c.type;
  }
}

// The expected label rectangle comes from the theme itself, so the test holds no fixed offset.
TEST_F(ThemeLookTest, CheckBoxTitleStartsAtTheLabelRectangle) {
  VLookHandler* theme = GetLookHandler(6);
  const Rect bounds{0, 0, 20, 80};
  const ThemeButtonDrawInfo info{kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone};
  Rect label{};
  ASSERT_EQ(GetThemeButtonContentBounds(&bounds, kThemeCheckBox, &info, &label), noErr);
  const platform::RGBImage image = DrawBoxImage(theme, 13, kNormal, 80, 20, "Ab");
  const platform::RGBImage bare = DrawBoxImage(theme, 13, kNormal, 80, 20);
  // Searches column by column from the left for the first pixel that the title changes. If the
  // images are equal it stays -1, and the first check below fails.
  SInt32 firstInk = -1;
  for (SInt32 x = 0; x < 80 && firstInk < 0; ++x)
    for (SInt32 y = 0; y < 20; ++y)
      if (At(image, x, y) != At(bare, x, y)) {
        firstInk = x;
        break;
      }
  EXPECT_GE(firstInk, label.left);
  // Leaves room for blank columns before the first letter's ink.
  EXPECT_LT(firstInk, label.left + 4);
}

// Whether the picture holds a pixel opcode (DirectBitsRect or
// PackBitsRect).
bool HasPixelOpcode(PicHandle picture) {
  for (UInt16 opcode : {UInt16(0x009A), UInt16(0x0098), UInt16(0x0090)}) {
    // HandToHand replaces copy with a duplicate, so the DisposeHandle below frees the duplicate
    // and the caller still owns picture.
    Handle copy = reinterpret_cast<Handle>(picture);
    if (HandToHand(&copy) != noErr) return false;
    VHandleStream stream(&copy);
    VPictParser parser(&stream, false);
    if (parser.Open() != 0) return false;
    const bool found = parser.FindOpcode(opcode) >= 0;
    parser.Close();
    DisposeHandle(copy);
    if (found) return true;
  }
  return false;
}

TEST_F(ThemeLookTest, BoxDrawnWhileAPictureIsRecordedReachesItAsPixels) {
  VLookHandler* theme = GetLookHandler(6);
  VPictureRecorder recorder(0, 0, 60, 20);
  ASSERT_TRUE(recorder.IsRecording());
  theme->DrawBox(&recorder, 9, kOn, 0, 0, 60, 20, nullptr, nullptr);
  PicHandle picture = recorder.ClosePicture();
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(HasPixelOpcode(picture));
  platform::RGBImage played;
  ASSERT_EQ(platform::test::PlayPicture(reinterpret_cast<Handle>(picture), &played), noErr);
  // The played picture must equal a direct draw, so the way through the offscreen world may not
  // change a pixel.
  EXPECT_EQ(played.rgb, DrawBoxImage(theme, 9, kOn, 60, 20).rgb);
  KillPicture(picture);

  // A box the Cop look draws reaches the picture as its own opcodes.
  VPictureRecorder lines(0, 0, 60, 20);
  // Type 16 has no theme case, so no draw context is opened and nothing is turned into pixels.
  theme->DrawBox(&lines, 16, kNormal, 0, 0, 60, 20, nullptr, nullptr);
  PicHandle drawn = lines.ClosePicture();
  ASSERT_NE(drawn, nullptr);
  EXPECT_FALSE(HasPixelOpcode(drawn));
  KillPicture(drawn);
}

// One context is used for both halves, which also shows that End leaves it ready for another
// Begin.
TEST_F(ThemeLookTest, DrawContextGoesOffscreenOnlyWhileRecording) {
  VMacThemeDrawContext context;
  GWorldPtr world = MakeWorld(20, 20);
  VPainter painter(world, true);
  const Rect r{2, 2, 12, 12};
  ASSERT_EQ(context.Begin(&painter, r), noErr);
  EXPECT_TRUE(context.IsActive());
  EXPECT_FALSE(context.HasOffscreen());
  context.End();
  EXPECT_FALSE(context.IsActive());

  VPictureRecorder recorder(0, 0, 20, 20);
  // The recorder's port has a picture open, which is what sends Begin offscreen; the plain painter
  // above drew straight into its world.
  ASSERT_EQ(context.Begin(&recorder, r), noErr);
  EXPECT_TRUE(context.HasOffscreen());
  context.End();
  EXPECT_FALSE(context.HasOffscreen());
  KillPicture(recorder.ClosePicture());
}

}  // namespace
}  // namespace looks::test
