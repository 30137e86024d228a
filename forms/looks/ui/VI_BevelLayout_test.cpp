// The bevel layout's placements of icon and title in the content the look
// gives, and the frames of the icon strip and of the kind-4 background
// strip, over a 20 x 64 icon (four 16-pixel frames) in a 100 x 60 button.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/looks/VI_BevelInfoBlock.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "framework/system/CachedBitmaps.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace forms {
namespace {

// Rect lists top, left, bottom, right, so this is 60 high and 100 wide.
constexpr Rect kButton{0, 0, 60, 100};

class BevelLayoutTest : public platform::test::GWorldsTest {
 protected:
  // No test here draws into this world. It has to be current because GetFontInfo and TextWidth,
  // called by the layout and by the expected values alike, measure with the current port's font.
  void SetUp() override {
    platform::sim::RegisterTestFont();
    GetGWorld(&savedPort_, &savedDevice_);
    SetGWorld(World(32, Rect{0, 0, 100, 200}), nullptr);
    TextFont(kTestFontFamily);
    TextSize(9);
  }
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    platform::sim::ResetFonts();
  }
  // A bitmap of an empty picture `width` x `height`.
  static VCachedBitmap* Strip(SInt16 width, SInt16 height) {
    const Rect frame{0, 0, height, width};
    PicHandle picture = OpenPicture(&frame);
    // Nothing is recorded between open and close: the layout reads only the bitmap's width and
    // height, so the frame alone matters.
    ClosePicture();
    auto* bitmap = new VCachedBitmap(picture, nullptr, 0, 0);
    KillPicture(picture);
    return bitmap;
  }
  // A parsed bevel of `kind` titled "OK" at `placement`, with the icon
  // when asked.
  static void Fill(VI_BevelInfoBlock* bevel, SInt16 kind, SInt16 placement, bool withIcon,
                   bool withTitle = true) {
    // Layout returns at once on a block that is not parsed.
    bevel->parsed = 1;
    bevel->bevelKind = kind;
    bevel->titlePlacement = placement;
    // The title text is filled in even when it is not shown. Layout then still measures it, but
    // skips the title placement and simply centres the icon.
    bevel->showTitle = withTitle ? 1 : 0;
    bevel->title[0] = 2;
    bevel->title[1] = 'O';
    bevel->title[2] = 'K';
    bevel->showIcon = withIcon ? 1 : 0;
    if (withIcon) bevel->icon = Strip(20, 64);
  }

  VI_Handler look_{1};
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

TEST_F(BevelLayoutTest, TheIconAndTitleSitInTheContentByTheirPlacement) {
  // The base look's content: the button inset by 2 (left 2, top 2, 96 x 56).
  const SInt32 tw = TextWidth("OK", 0, 2) + 2;
  FontInfo info;
  GetFontInfo(&info);
  const SInt32 th = info.ascent + info.descent + info.leading;
  // Top of the icon and title stacked as a pair. The 2 pixels between them are not part of the
  // centred height: with th = 12 the gap is 2 + (28 - 14) = 16, and the lower item starts at 16 +
  // 12 + 2 = 30 in placement 2.
  const SInt32 gap = 2 + (28 - (th + 16) / 2);
  // Expected numbers halve each operand separately, as the layout does. For an odd title width of
  // 13, 48 - 6 gives 42, while halving the difference, (96 - 13) / 2, would give 41 and be one
  // pixel off.
  struct Case {
    const char* what;
    SInt16 kind, placement;
    bool icon;
    // A centred 20 x 16 frame starts at 2 + 48 - 10 = 40 and 2 + 28 - 8 = 22; at the right edge it
    // starts at 2 + 96 - 20 = 78. The zeros in rows without an icon are fillers that the loop does
    // not check.
    SInt32 iconLeft, iconTop;
    // After a left icon the title starts at 2 + 20 + 2 = 24. Kind 1970 without an icon keeps the
    // same sum with a width of 0, hence 4.
    SInt32 titleLeft, titleTop;  // -1: empty
  } cases[] = {
      {"5: both centred", 2, 5, true, 40, 22, 2 + 48 - tw / 2, 2 + 28 - th / 2},
      {"1: icon right, title before it", 2, 1, true, 78, 22, 78 - 2 - tw, 2 + 28 - th / 2},
      {"-1: as 1", 2, -1, true, 78, 22, 78 - 2 - tw, 2 + 28 - th / 2},
      {"3: icon left, title after it", 2, 3, true, 2, 22, 24, 2 + 28 - th / 2},
      {"2: title above the icon", 2, 2, true, 40, th + 2 + gap, 2 + 48 - tw / 2, gap > 0 ? gap : 0},
      {"0: icon above the title", 2, 0, true, 40, gap, 2 + 48 - tw / 2, 16 + 2 + gap},
      {"no icon: centred whatever the placement", 2, 3, false, 0, 0, 2 + 48 - tw / 2,
       2 + 28 - th / 2},
      {"kind 1970 keeps its placement without an icon", 1970, 3, false, 0, 0, 4, 2 + 28 - th / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new block for each row, because Layout writes to its input: without an icon it can
    // overwrite titlePlacement with 5.
    VI_BevelInfoBlock bevel;
    Fill(&bevel, c.kind, c.placement, c.icon);
    VIObj object(kLookBevelButton, kButton);
    object.type = 18;
    object.flags = kVIAvailable;
    bevel.Layout(object, &look_);
    EXPECT_EQ(bevel.needsLayout, 0);
    EXPECT_EQ(bevel.contentRect.left, 2);
    EXPECT_EQ(bevel.contentRect.bottom, 58);
    if (c.icon) {
      EXPECT_EQ(bevel.iconWidth, 20);
      EXPECT_EQ(bevel.iconStripHeight, 64);
      EXPECT_EQ(bevel.iconRect.left, c.iconLeft);
      EXPECT_EQ(bevel.iconRect.top, c.iconTop);
      EXPECT_EQ(bevel.iconRect.bottom - bevel.iconRect.top, 16) << "one frame high";
    }
    EXPECT_EQ(bevel.titleRect.left, c.titleLeft);
    EXPECT_EQ(bevel.titleRect.top, c.titleTop);
    // Layout clips the title to the content, so a full width here also shows that nothing was cut
    // off.
    EXPECT_EQ(bevel.titleRect.right - bevel.titleRect.left, tw);
  }
}

TEST_F(BevelLayoutTest, EdgeCasesOfTheLayout) {
  {
    SCOPED_TRACE("a title that would start left of 0 is not drawn");
    VI_BevelInfoBlock bevel;
    Fill(&bevel, 2, 1, true);
    // Only 22 wide, so the content runs from 2 to 20. The right-aligned icon starts at 2 + 18 - 20
    // = 0, and the title would start at 0 - 2 - tw, below 0.
    VIObj object(kLookBevelButton, Rect{0, 0, 30, 22});
    bevel.Layout(object, &look_);
    EXPECT_TRUE(EmptyRect(&bevel.titleRect));
  }
  {
    SCOPED_TRACE("kind 3 with a menu moves its icon 4 left and the arrow beside it");
    VI_BevelInfoBlock bevel;
    Fill(&bevel, 3, 5, true, false);
    bevel.arrowKind = VI_BevelInfoBlock::kSeparateArrow;
    VIObj object(kLookBevelButton, kButton);
    bevel.Layout(object, &look_);
    // Centred at 40, then moved 4 left to 36; the icon ends at 56, so the arrow starts at 57.
    EXPECT_EQ(bevel.iconRect.left, 36);
    EXPECT_EQ(bevel.arrowRect.left, bevel.iconRect.right + 1);
    EXPECT_EQ(bevel.arrowRect.bottom, bevel.iconRect.bottom);
  }
  {
    SCOPED_TRACE("unparsed: nothing is laid out and the layout stays due");
    VI_BevelInfoBlock bevel;
    VIObj object(kLookBevelButton, kButton);
    bevel.Layout(object, &look_);
    // A new block starts with its layout due. Layout leaves before it asks the look for the
    // content, so contentRect stays empty too.
    EXPECT_EQ(bevel.needsLayout, 1);
    EXPECT_TRUE(EmptyRect(&bevel.contentRect));
  }
  {
    SCOPED_TRACE("title escapes are expanded and measured as lines");
    VI_BevelInfoBlock bevel;
    Fill(&bevel, 2, 5, false);
    const unsigned char twoLines[] = {5, 'O', 'K', '\\', 'N', 'o'};
    // Replaces the "OK" from Fill, length byte included; the escaped backslash is a single
    // character, which makes the length 5.
    std::memcpy(bevel.title, twoLines, sizeof twoLines);
    VIObj object(kLookBevelButton, kButton);
    bevel.Layout(object, &look_);
    FontInfo info;
    GetFontInfo(&info);
    EXPECT_EQ(bevel.multiLineTitle, 1);
    EXPECT_EQ(bevel.titleRect.bottom - bevel.titleRect.top,
              2 * (info.ascent + info.descent + info.leading));
  }
}

TEST_F(BevelLayoutTest, PictureFramesFollowAvailabilityActivityStateAndValue) {
  struct Case {
    const char* what;
    bool available, forceActive;
    UInt8 activity;  // the drawing context's: 1 active, 2 inactive
    SInt32 state;
    SInt8 type;
    SInt32 value;
    // The two differ only in the inactive row: the icon turns to frame 3 when inactive, while the
    // background choice looks at availability and state but not at activity.
    SInt16 iconFrame, backgroundFrame;
  } cases[] = {
      {"at rest", true, false, 1, kVIStateNormal, 18, 0, 0, 0},
      {"pressed", true, false, 1, kVIStatePressed, 18, 0, 1, 1},
      {"selected", true, false, 1, kVIStateSelected, 18, 0, 2, 2},
      {"a toggle that is on", true, false, 1, kVIStateNormal, 19, 1, 1, 1},
      {"a radio bevel on, tracked outside", true, false, 1, kVIStateOutside, 20, 1, 1, 1},
      {"a plain bevel's value shows nothing", true, false, 1, kVIStateNormal, 18, 1, 0, 0},
      {"arrow pressed", true, false, 1, kVIStateArrowPressed, 19, 1, 0, 0},
      {"unavailable", false, false, 1, kVIStatePressed, 18, 0, 3, 3},
      {"inactive window: only the icon", true, false, 2, kVIStatePressed, 18, 0, 3, 1},
      {"inactive but forced active", true, true, 2, kVIStatePressed, 18, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VI_BevelInfoBlock bevel;
    // This kind makes the background a four-frame strip; the stretched and tiled kinds use the
    // button's rectangle unchanged.
    Fill(&bevel, VI_BevelInfoBlock::kPictureStrip, 5, true);
    bevel.background = Strip(100, 240);
    VIObj object(kLookBevelButton, kButton);
    object.flags = c.available ? kVIAvailable : 0;
    object.forceActive = c.forceActive ? 1 : 0;
    object.drawingContext.active = c.activity;
    object.state = c.state;
    object.type = c.type;
    object.value = c.value;
    // Layout picks the frames as its last step, so flags, activity, state, type and value must all
    // be set by now.
    bevel.Layout(object, &look_);
    // The whole strip slides up so that the chosen frame lies over iconRect. With the icon at 22,
    // frame 1 puts the strip's top at 6 and frame 3 at -26.
    EXPECT_EQ(bevel.iconStripRect.top, bevel.iconRect.top - c.iconFrame * 16);
    EXPECT_EQ(bevel.iconStripRect.bottom - bevel.iconStripRect.top, 64);
    // Background frames are as high as the button, not a quarter of the bitmap: frame 3 gives
    // -180, and the full height is 4 * 60 = 240.
    EXPECT_EQ(bevel.backgroundRect.top, -c.backgroundFrame * 60);
    EXPECT_EQ(bevel.backgroundRect.bottom - bevel.backgroundRect.top, 240);
    EXPECT_EQ(bevel.backgroundWidth, 100);
  }
  // A stretched or tiled background covers the button; UpdateLayout once
  // laid out only chooses the frames again.
  VI_BevelInfoBlock bevel;
  Fill(&bevel, VI_BevelInfoBlock::kStretchedBackground, 5, true);
  bevel.background = Strip(8, 8);
  VIObj object(kLookBevelButton, kButton);
  object.flags = kVIAvailable;
  // The first call finds the layout due and runs it in full, which clears needsLayout for the
  // second call.
  bevel.UpdateLayout(object, &look_);
  EXPECT_EQ(bevel.backgroundRect.right, kButton.right);
  EXPECT_EQ(bevel.backgroundRect.bottom, kButton.bottom);
  const Rect laidOut = bevel.iconRect;
  object.state = kVIStatePressed;
  object.rect = Rect{0, 0, 10, 10};  // a layout would move the icon
  bevel.UpdateLayout(object, &look_);
  EXPECT_EQ(bevel.iconRect.left, laidOut.left) << "no layout again";
  // Neither forceActive nor the drawing context is set here, so getting frame 1 instead of 3
  // relies on a new VIObj counting as active.
  EXPECT_EQ(bevel.iconStripRect.top, laidOut.top - 16) << "the pressed frame";
}

}  // namespace
}  // namespace forms
