// Look 4's buttons and menus, checked as exact pixels of a 32-bit world: the
// default ring and bevels of push buttons by state, the glyph icon chosen
// for radio buttons and check boxes, the pop-up body and arrow part by width
// and state, the combo box's text area, the gap a group box title leaves by
// alignment, and the 3D frame's scroll; one golden shows the family.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler_Platinum.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/ResListeners.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {
namespace {

// TheButtonFamilyMatchesItsGolden is the only test that reads from this directory. The others
// compute the colours they expect.
constexpr const char* kPlatinumButtonGoldens = "forms/looks/ui/testdata/golden";

// Entry k of the grey ramp as 0xRRGGBB.
constexpr UInt32 RampGrey(int k) {
  // Entries 0 and 1 stand apart from the formula; from 2 on, each step is 0x11 darker in all three
  // channels. RampGrey(3) is 13 * 0x111111 = 0xDDDDDD, and RampGrey(10) is 6 * 0x111111 =
  // 0x666666.
  return k == 0 ? 0x000000 : k == 1 ? 0xFFFFFF : 0x111111u * UInt32(16 - k);
}
constexpr UInt32 kBlackRGB = 0x000000;
constexpr UInt32 kWhiteRGB = 0xFFFFFF;

// The point is written horizontal first, unlike a Rect, which lists top, left, bottom, right. So
// {50, 17} means column 50 of row 17.
struct ExpectedPixel {
  SInt16 h, v;
  UInt32 rgb;
  const char* what;
};

// Tests draw through look_ into world_, then compare the copy of its pixels that Snapshot leaves
// in image_. The public members are those ExpectTitleAt needs, since it is a free function and not
// part of the fixture.
class PlatinumButtonsTest : public platform::test::GWorldsTest {
 public:
  // In Rect order this is 120 rows by 230 columns. The origin at (0, 0) lets At use port
  // coordinates directly as indexes into the image.
  static constexpr Rect kBounds = {0, 0, 120, 230};
  // Reads the world into image_. At, ColorsIn and CountIn look only at that copy, so a drawing
  // made after the last Snapshot is invisible to them. The ASSERT leaves only this function, not
  // the test that called it.
  void Snapshot() { ASSERT_EQ(platform::draw::ReadPortImage(world_, &image_), noErr); }
  UInt32 At(SInt16 h, SInt16 v) const {
    // Rows follow each other with three bytes per pixel: (50, 17) starts at byte (17 * 230 + 50) *
    // 3 = 11880. There is no range check, so h and v must lie inside kBounds.
    const UInt8* p = &image_.rgb[(size_t(v) * size_t(image_.width) + size_t(h)) * 3];
    return (UInt32(p[0]) << 16) | (UInt32(p[1]) << 8) | p[2];
  }

 protected:
  void SetUp() override {
    platform::sim::RegisterTestFont();
    // The port in use before the test is remembered before SetGWorld replaces it, so that TearDown
    // can make it current again.
    GetGWorld(&savedPort_, &savedDevice_);
    world_ = World(32, kBounds);
    SetGWorld(world_, nullptr);
    EraseRect(&kBounds);
    // The font and size set here are the ones the tests measure with StringWidth, TextWidth and
    // GetFontInfo. Positions worked out from those measurements hold only while the port keeps
    // this font.
    TextFont(kTestFontFamily);
    TextSize(9);
  }
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    platform::sim::ResetFonts();
  }

  // Leaves the background white, so a test that wants another background must set it after this
  // call. The foreground and the clip are not touched, and a narrowed clip also limits what is
  // erased.
  void Clear() {
    const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    RGBBackColor(&white);
    EraseRect(&kBounds);
  }
  void Expect(const std::vector<ExpectedPixel>& pixels, const std::string& what) {
    // The snapshot is taken here, so callers need none before Expect, and CountIn or ColorsIn
    // straight afterwards read this same drawing.
    Snapshot();
    for (const ExpectedPixel& p : pixels)
      EXPECT_EQ(At(p.h, p.v), p.rgb)
          << what << ": " << p.what << " at (" << p.h << ", " << p.v << ")";
  }
  // The colours found inside r (of the last snapshot).
  std::vector<UInt32> ColorsIn(const Rect& r) const {
    // Colours are listed in the order met, row by row. Comparing the result with a list of one
    // colour therefore states that the whole rectangle is filled with it.
    std::vector<UInt32> found;
    for (SInt16 v = r.top; v < r.bottom; ++v)
      for (SInt16 h = r.left; h < r.right; ++h) {
        const UInt32 c = At(h, v);
        if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
      }
    return found;
  }
  // Like a Rect in QuickDraw, r leaves out its bottom row and right column: {24, 24, 36, 76}
  // covers rows 24 to 35 and columns 24 to 75. Only exact matches count.
  int CountIn(const Rect& r, UInt32 rgb) const {
    int n = 0;
    for (SInt16 v = r.top; v < r.bottom; ++v)
      for (SInt16 h = r.left; h < r.right; ++h) n += At(h, v) == rgb ? 1 : 0;
    return n;
  }

  // Sets what most drawings here need: black on white, a title, flags and a state. The type,
  // value, items and justification keep what the VIObj was built with, so tests set them
  // separately. Leaving kVIAvailable out of flags makes the object disabled.
  static void Describe(VIObj& object, const unsigned char* title, UInt8 flags, SInt32 state) {
    object.title = title;
    object.flags = flags;
    object.state = state;
    object.foreColour = 0;
    object.backColour = 0xFFFFFF;
  }

  VI_Handler_Platinum look_;
  GWorldPtr world_ = nullptr;
  // Holds the last Snapshot only; a test that compares two drawings must copy it before taking the
  // next one.
  platform::RGBImage image_;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

// Titles are Pascal strings: the first byte is the length and no terminator follows.
const unsigned char kOKTitle[] = {2, 'O', 'K'};

TEST_F(PlatinumButtonsTest, ADefaultButtonDrawsItsRingOnTheRectangleGrownByThree) {
  // 60 x 20 at (20, 20): the ring's rectangle runs from 17 to 83 and 17 to 43.
  VIObj button(kLookPushButton, Rect{20, 20, 40, 80});
  // Without a title no ink can cover the probes in the middle of the face, such as (50, 30).
  Describe(button, nullptr, kVIAvailable | kVIDefaultButton, kVIStateNormal);
  look_.DrawPushButton(button);
  // L, T, R and B mean 17, 17, 83 and 43 for the ring but 20, 20, 80 and 40 for the button after
  // it. So R-3 is column 80 in the ring's rows and column 77 in the button's. The last column
  // inside is R-1, which puts the ring's right edge at 82.
  Expect(
      {
          {50, 17, kBlackRGB, "ring top"},
          {17, 30, kBlackRGB, "ring left"},
          {82, 30, kBlackRGB, "ring right"},
          {50, 42, kBlackRGB, "ring bottom"},
          {17, 17, kWhiteRGB, "the ring's corner is round (diameter 11)"},
          {16, 30, kWhiteRGB, "nothing outside the ring"},
          {50, 18, RampGrey(3), "grey 3 along (L+4, T+1) to (R-5, T+1)"},
          {78, 18, RampGrey(3), "its end at R-5"},
          {18, 30, RampGrey(3), "grey 3 down the left at L+1"},
          {19, 30, RampGrey(6), "grey 6 down the left at L+2"},
          {50, 19, RampGrey(6), "grey 6 along T+2"},
          {80, 30, RampGrey(6), "grey 6 down the right at R-3"},
          {50, 40, RampGrey(6), "grey 6 along B-3"},
          {50, 41, RampGrey(9), "grey 9 along B-2"},
          {81, 30, RampGrey(9), "grey 9 down the right at R-2"},
          {20, 41, RampGrey(7), "the grey 7 pixel (L+3, B-2)"},
          {81, 20, RampGrey(7), "the grey 7 pixel (R-2, T+3)"},
          // The button itself, raised.
          {50, 20, kBlackRGB, "frame"},
          {50, 30, RampGrey(3), "face"},
          {50, 22, kWhiteRGB, "raised bevel's light along T+2"},
          {22, 30, kWhiteRGB, "and down L+2"},
          {22, 21, RampGrey(5), "the grey 5 pixel (L+2, T+1)"},
          {77, 21, RampGrey(5), "the grey 5 pixel (R-3, T+1)"},
          {50, 38, RampGrey(9), "raised bevel's shadow along B-2"},
          {78, 30, RampGrey(9), "and up R-2"},
          {50, 37, RampGrey(6), "the inner shadow along B-3"},
          {77, 30, RampGrey(6), "and up R-3"},
      },
      "default button");
}

TEST_F(PlatinumButtonsTest, ADisabledDefaultButtonDrawsItsRingAsAGreyBand) {
  VIObj button(kLookPushButton, Rect{20, 20, 40, 80});
  // kVIDefaultButton without kVIAvailable gives a button that still has its ring but is disabled.
  Describe(button, kOKTitle, kVIDefaultButton, kVIStateNormal);
  look_.DrawPushButton(button);
  Expect(
      {
          {50, 17, RampGrey(8), "the ring's grey 8 outline"},
          {50, 18, RampGrey(5), "the 4-pixel grey 5 band"},
          {50, 19, RampGrey(5), "the 4-pixel grey 5 band"},
          {50, 20, RampGrey(8), "the button's grey 8 frame over the band's last row"},
          {17, 30, RampGrey(8), "the outline at the left"},
          {18, 30, RampGrey(5), "the band at the left"},
          {24, 30, RampGrey(3), "the grey 3 face"},
          {50, 22, RampGrey(3), "no bevel"},
          {78, 30, RampGrey(3), "no shadow"},
      },
      "disabled default button");
  // The title in grey 7, and nothing black anywhere.
  const Rect inner = {24, 24, 36, 76};
  // The rectangle is the button inset by four, so neither the frame nor the ring's band can add to
  // the count.
  EXPECT_GT(CountIn(inner, RampGrey(7)), 0);
  // The whole world is counted, so a black outline outside the button would fail here too.
  EXPECT_EQ(CountIn(kBounds, kBlackRGB), 0);
}

TEST_F(PlatinumButtonsTest, EachStateHasItsFaceBevelAndTitleColour) {
  // No entry of the grey ramp has this colour, which reads back as 0x123456. Where it shows up as
  // the face, the drawing must have used the port's background instead of choosing a grey.
  const RGBColor marker = {0x1212, 0x3434, 0x5656};
  struct Case {
    SInt32 state;
    UInt32 face;   // at (50, 30), clear of the title
    UInt32 row22;  // (50, T+2): the bevel's light or the face
    UInt32 row21;  // (50, T+1)
    UInt32 title;  // the title's pixels
  } cases[] = {
      {kVIStateNormal, RampGrey(3), kWhiteRGB, RampGrey(3), kBlackRGB},
      {kVIStatePressed, RampGrey(10), RampGrey(11), RampGrey(12), kWhiteRGB},
      {kVIStateOutside, RampGrey(3), kWhiteRGB, RampGrey(3), kBlackRGB},
      // Selected and arrow-pressed keep the current background and draw no bevel.
      {kVIStateSelected, 0x123456, 0x123456, 0x123456, kBlackRGB},
      {kVIStateArrowPressed, 0x123456, 0x123456, 0x123456, kBlackRGB},
  };
  for (const Case& c : cases) {
    Clear();
    // This has to follow Clear, which sets the background back to white; otherwise the selected
    // and arrow-pressed cases would find white instead of the marker.
    RGBBackColor(&marker);
    VIObj button(kLookPushButton, Rect{20, 20, 40, 80});
    Describe(button, kOKTitle, kVIAvailable, c.state);
    look_.DrawPushButton(button);
    const std::string what = "state " + std::to_string(c.state);
    // The face is read at column 30, towards the left end, because the title is centred around
    // column 50.
    Expect({{30, 30, c.face, "face"}, {50, 22, c.row22, "T+2"}, {50, 21, c.row21, "T+1"}}, what);
    // The title is drawn in srcOr, which ors the ink of the colour into the
    // port's: a white title paints no ink, so only the dark ones show.
    if (c.title == kWhiteRGB) continue;
    const Rect inner = {24, 24, 36, 76};
    const std::vector<UInt32> colors = ColorsIn(inner);
    // Inset by four, the area leaves out the frame at 20, the bevel's light at 22 and its shadows
    // at 37 and 38. Just the face and one title colour may remain, so a title with blended edges
    // would fail as well.
    EXPECT_EQ(colors.size(), 2u) << what << ": the face and the title";
    EXPECT_GT(CountIn(inner, c.title), 0) << what;
  }
}

TEST_F(PlatinumButtonsTest, ATitleTooWideIsClippedToTheButtonInsetByFour) {
  static const unsigned char kWide[] = {16,  'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W',
                                        'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W'};
  // A clip smaller than the world, so that the checks at the end can tell the caller's clip put
  // back from one merely opened to the full port.
  const Rect clip = {0, 0, 100, 200};
  ClipRect(&clip);
  // The button is 40 wide, which leaves the sixteen letters 32 columns, 24 to 55.
  VIObj button(kLookPushButton, Rect{20, 20, 40, 60});
  Describe(button, kWide, 0, kVIStateNormal);
  look_.DrawPushButton(button);
  Snapshot();
  // Disabled: a grey 7 title over the grey 3 face in a grey 8 frame, no
  // bevel; grey 7 only inside (24, 24)-(36, 56).
  EXPECT_GT(CountIn(Rect{24, 24, 36, 56}, RampGrey(7)), 0);
  // The 4-pixel strips at the left and right ends, where a title that is too wide would spill
  // first.
  EXPECT_EQ(CountIn(Rect{20, 20, 40, 24}, RampGrey(7)) + CountIn(Rect{20, 56, 40, 60}, RampGrey(7)),
            0);
  // GetClip copies the current clip into a region the caller must already have made and must
  // dispose of.
  RgnHandle now = NewRgn();
  GetClip(now);
  Rect box;
  GetRegionBounds(now, &box);
  DisposeRgn(now);
  EXPECT_EQ(box.right, 200) << "the clip is put back";
  EXPECT_EQ(box.bottom, 100);
}

// The glyphs come from the application's resources through the icon cache.
class PlatinumGlyphsTest : public PlatinumButtonsTest {
 protected:
  void SetUp() override {
    PlatinumButtonsTest::SetUp();
    // A failed ASSERT in SetUp skips the test body but still runs TearDown, which is why file_
    // starts at 0 and is tested there before it is closed.
    const char* path = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(path, nullptr) << "CTest names the compiled application resources";
    file_ = platform::OpenResFileAtPath(path, fsRdPerm);
    ASSERT_GT(file_, 0) << path;
    // PlatinumButtonsTest leaves this call out, and WithoutItsIconAGlyphIsNotDrawnButTheTitleIs
    // relies on that.
    MakeIconList();
  }
  void TearDown() override {
    // Teardown goes in the reverse order of SetUp: the listeners first, then the resource file,
    // and the port and fonts last.
    framework::ResetResListenersForTests();
    if (file_ > 0) CloseResFile(file_);
    PlatinumButtonsTest::TearDown();
  }
  // The pixels of the 12 x 12 glyph rectangle at (h, v).
  std::vector<UInt32> GlyphAt(SInt16 h, SInt16 v) {
    // Takes its own snapshot, then returns 144 colours row by row, so two glyphs drawn at
    // different places can be compared with a plain ==.
    Snapshot();
    std::vector<UInt32> out;
    for (SInt16 y = v; y < v + 12; ++y)
      for (SInt16 x = h; x < h + 12; ++x) out.push_back(At(x, y));
    return out;
  }
  std::vector<UInt32> IconPixels(SInt16 id) {
    // Wipes the world, so a caller must ask for the reference pixels before it makes the drawing
    // it wants to compare. The white left behind also matches the ground under the glyphs in the
    // tests, so pixels an icon leaves unpainted compare equal.
    Clear();
    CIconHandle icon = GetCIcon(id);
    EXPECT_NE(icon, nullptr) << id;
    // An empty list can never equal the 144 pixels of GlyphAt, so a missing icon also fails the
    // caller's comparison.
    if (icon == nullptr) return {};
    const Rect r = {0, 0, 12, 12};
    PlotCIcon(&r, icon);
    DisposeCIcon(icon);
    return GlyphAt(0, 0);
  }
  SInt16 file_ = 0;
};

TEST_F(PlatinumGlyphsTest, EachGlyphNumberNamesItsRowAndColumn) {
  // The names the resources give, so a picture never sits under another's
  // number.
  const char* kRows[] = {"RadioNormal", "RadioDisabled", "RadioPressed",
                         "CheckNormal", "CheckDisabled", "CheckPressed"};
  const char* kColumns[] = {"Off", "On", "Mixed"};
  for (int row = 0; row < 6; ++row)
    for (int column = 0; column < 3; ++column) {
      // The numbers do not run on along a row, so they can't be computed from row and column: the
      // next test expects 881 for a radio button that is on and 892 for a mixed one.
      const SInt16 id = PlatinumRadioCheckIcons[row][column];
      Handle resource = GetResource('cicn', id);
      // ASSERT and not EXPECT, because GetResInfo below needs a real resource.
      ASSERT_NE(resource, nullptr) << id;
      SInt16 got = 0;
      ResType type = 0;
      Str255 name;
      GetResInfo(resource, &got, &type, name);
      // Byte 0 of the name is its length and the characters start at byte 1. Row 3, column 2, for
      // instance, must be named PlatinumCheckNormalMixed.
      EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]),
                std::string("Platinum") + kRows[row] + kColumns[column])
          << id;
    }
}

// Compares pixels and not icon numbers: each case is drawn by the look, and its glyph area must
// equal the expected icon plotted directly.
TEST_F(PlatinumGlyphsTest, TheGlyphFollowsCategoryValueThreeStateEnabledAndState) {
  struct Case {
    SInt16 category;
    UInt8 flags;
    SInt32 value, state;
    SInt16 icon;
  } cases[] = {
      {kLookCheckBox, kVIAvailable | kVIThreeState, 2, kVIStateNormal, 895},
      {kLookCheckBox, kVIAvailable, 2, kVIStateNormal, 887},  // no three-state: on
      {kLookCheckBox, kVIAvailable, 0, kVIStateNormal, 886},
      {kLookCheckBox, kVIAvailable | kVIThreeState, 2, kVIStatePressed, 897},
      {kLookCheckBox, 0, 1, kVIStateNormal, 889},
      // The disabled row wins over pressed.
      {kLookRadioButton, 0, 0, kVIStatePressed, 882},
      {kLookRadioButton, 0, 1, kVIStatePressed, 883},
      {kLookRadioButton, kVIAvailable, 0, kVIStatePressed, 884},
      {kLookRadioButton, kVIAvailable, 1, kVIStateArrowPressed, 885},
      // Selected counts as normal, and so does the mouse outside.
      {kLookRadioButton, kVIAvailable, 1, kVIStateSelected, 881},
      {kLookRadioButton, kVIAvailable, 1, kVIStateOutside, 881},
      {kLookRadioButton, kVIAvailable | kVIThreeState, 2, kVIStateNormal, 892},
  };
  for (const Case& c : cases) {
    // Gathered first because IconPixels draws into the same world; the Clear after it removes the
    // reference icon before the look draws.
    const std::vector<UInt32> expected = IconPixels(c.icon);
    Clear();
    // 20 high from 30: the glyph from (40, 34) to (52, 46).
    VIObj box(c.category, Rect{30, 40, 50, 140});
    Describe(box, nullptr, c.flags, c.state);
    box.value = c.value;
    look_.DrawRadioCheck(box);
    EXPECT_EQ(GlyphAt(40, 34), expected) << "icon " << c.icon;
  }
  // Without this, the first two cases could both pass with the wrong glyph if the two pictures
  // happened to be the same.
  EXPECT_NE(IconPixels(895), IconPixels(887)) << "the mixed and the on glyph differ";
}

TEST_F(PlatinumGlyphsTest, RadioTitlesStayInTheirRoomOrAreNotDrawn) {
  static const unsigned char kLong[] = {23,  'A', 'l', 'p', 'h', 'a', ' ', 'b', 'e', 't', 'a', ' ',
                                        'g', 'a', 'm', 'm', 'a', ' ', 'd', 'e', 'l', 't', 'a', '!'};
  // Too wide for one line: wrapped within (L+16, R), centred vertically.
  VIObj radio(kLookRadioButton, Rect{10, 10, 50, 70});
  // With L = 10 the glyph takes columns 10 to 21 and the title starts at 26, so 44 columns are
  // left for text that has to wrap. The counts below stay clear of the glyph's columns, since its
  // own outline may be black.
  Describe(radio, kLong, kVIAvailable, kVIStateNormal);
  look_.DrawRadioCheck(radio);
  Snapshot();
  EXPECT_GT(CountIn(Rect{10, 26, 50, 70}, kBlackRGB), 0) << "the wrapped title";
  EXPECT_EQ(CountIn(Rect{0, 70, 120, 230}, kBlackRGB), 0) << "nothing past the right edge";
  EXPECT_EQ(CountIn(Rect{10, 22, 50, 26}, kBlackRGB), 0) << "4 pixels between glyph and title";

  // 15 wide leaves no room after the glyph: the glyph alone.
  Clear();
  // The title would start at L+16 = 26, already past the right edge at 25. The focus flag is set
  // as well, to show that the focus box is dropped together with the title.
  VIObj narrow(kLookCheckBox, Rect{60, 10, 80, 25});
  Describe(narrow, kOKTitle, kVIAvailable | kVIHasFocus, kVIStateNormal);
  look_.DrawRadioCheck(narrow);
  Snapshot();
  EXPECT_EQ(CountIn(Rect{0, 22, 120, 230}, kBlackRGB), 0) << "neither title nor focus box";

  // Disabled at rest: the title in grey 7; with the focus, the grey frame
  // around the title's box.
  Clear();
  VIObj disabled(kLookCheckBox, Rect{90, 10, 110, 100});
  Describe(disabled, kOKTitle, kVIHasFocus, kVIStateNormal);
  look_.DrawRadioCheck(disabled);
  Snapshot();
  EXPECT_GT(CountIn(Rect{90, 26, 110, 100}, RampGrey(7)), 0);
  // Measured in the port's current font, the one SetUp chose, so the expected frame follows the
  // font's real widths.
  const SInt16 width = StringWidth(kOKTitle);
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 lineHeight = SInt16(info.ascent + info.descent + info.leading);
  // One line of text centred in the 20-pixel height. With a line height of 12 the text would start
  // at 90 + 4 = 94 and the frame's top row would be 93.
  const SInt16 top = SInt16(90 + (20 - lineHeight) / 2);
  // The dotted frame: every other pixel of its top row black.
  const int dots = CountIn(Rect{SInt16(top - 1), 25, top, SInt16(27 + width)}, kBlackRGB);
  // The strip is width + 2 pixels long, one more than the title at each end. For a width of 13
  // that is 15 pixels, of which alternate dots give 7 or 8. The limits, 6 and 9, leave one dot of
  // play on either side, whichever pixel the pattern starts on.
  EXPECT_GE(dots, (width + 2) / 2 - 1);
  EXPECT_LE(dots, (width + 3) / 2 + 1);
}

TEST_F(PlatinumButtonsTest, PopupsDrawBodyDividerAndArrowsByWidthAndState) {
  // 30 wide at (10, 10)-(30, 40): arrow part from x = 20, arrows at
  // ax = 25, ay = 21.
  VIObj popup(kLookPopupMenu, Rect{10, 10, 30, 40});
  // With R = 40 the arrow part starts at x = R-20 = 20, the arrows at R-15 = 25 and the divider at
  // x-2 = 18. Each arrow is seven wide at its base, 25 to 31, and narrows to its point at 28.
  Describe(popup, kOKTitle, kVIAvailable, kVIStateNormal);
  look_.DrawPopupMenu(popup);
  Expect(
      {
          {25, 10, kBlackRGB, "frame"},
          {14, 11, kWhiteRGB, "light edge from L+2"},
          {18, 11, RampGrey(2), "the pixel (x-2, T+1)"},
          {19, 11, RampGrey(3), "(x-1, T+1) to (R-3, T+1)"},
          {37, 11, RampGrey(3), "its end"},
          {20, 12, kWhiteRGB, "the arrow part's light along T+2"},
          {20, 26, kWhiteRGB, "and down x"},
          {18, 20, RampGrey(6), "the divider at x-2"},
          {37, 20, RampGrey(6), "the arrow part's shadow at R-3"},
          {30, 27, RampGrey(6), "and along B-3"},
          {12, 28, RampGrey(7), "the body's shadow along B-2"},
          {38, 20, RampGrey(7), "and up R-2"},
          {25, 21, kBlackRGB, "down arrow's top row from ax"},
          {31, 21, kBlackRGB, "to ax+6"},
          {28, 24, kBlackRGB, "its point"},
          {27, 24, RampGrey(3), "beside its point"},
          {25, 18, kBlackRGB, "up arrow's base row"},
          {28, 15, kBlackRGB, "its point"},
          {28, 19, RampGrey(3), "the two empty rows between"},
          {28, 20, RampGrey(3), "the two empty rows between"},
          {15, 20, RampGrey(3), "face"},
      },
      "30-pixel pop-up");
  // Its title box is L+4 to R-25: one pixel wide.
  EXPECT_EQ(CountIn(Rect{14, 11, 26, 14}, kBlackRGB) + CountIn(Rect{14, 15, 26, 18}, kBlackRGB), 0);

  // Pressed: grey 10 face, black frame, grey 11 and 12 light edges, white arrows.
  Clear();
  // The same object is drawn again with just its state changed, so each difference from the first
  // list comes from the state.
  popup.state = kVIStatePressed;
  look_.DrawPopupMenu(popup);
  Expect(
      {
          {25, 10, kBlackRGB, "frame"},
          {15, 20, RampGrey(10), "face"},
          {15, 11, RampGrey(11), "light edge"},
          {18, 11, RampGrey(11), "(x-2, T+1)"},
          {30, 11, RampGrey(12), "(x-1, T+1) on"},
          {18, 20, RampGrey(9), "divider"},
          {25, 21, kWhiteRGB, "arrow"},
          {28, 15, kWhiteRGB, "arrow"},
          {12, 28, RampGrey(9), "shadow"},
      },
      "pressed pop-up");

  // Disabled: grey 8 frame, no edges, grey 7 arrows, the divider at R-20.
  Clear();
  // The state returns to normal, so that the look seen next comes from the missing kVIAvailable
  // alone.
  popup.state = kVIStateNormal;
  popup.flags = 0;
  look_.DrawPopupMenu(popup);
  Expect(
      {
          {25, 10, RampGrey(8), "frame"},
          {15, 20, RampGrey(3), "face"},
          {14, 11, RampGrey(3), "no light edge"},
          {20, 20, RampGrey(6), "divider at R-20"},
          {18, 20, RampGrey(3), "none at x-2"},
          {25, 21, RampGrey(7), "arrow"},
          {12, 28, RampGrey(3), "no shadow"},
      },
      "disabled pop-up");

  // 23 wide (a combo box's button): narrow, no divider, no (x-2, T+1) pixel.
  Clear();
  // With R = 33 the arrow part starts at 13 and the arrows at 18, the same distances from the
  // right edge as in the wide pop-up. x-2 would be 11, next to the frame, and must show plain
  // face.
  VIObj button(kLookPopupMenu, Rect{40, 10, 60, 33});
  Describe(button, nullptr, kVIAvailable, kVIStateNormal);
  look_.DrawPopupMenu(button);
  Expect({{11, 50, RampGrey(3), "no divider at x-2"},
          {13, 52, kWhiteRGB, "the light edge down x = R-20"},
          {18, 51, kBlackRGB, "the arrows from ax = 18"}},
         "23-pixel pop-up");

  // 18 wide: the arrow part starts at L+3.
  Clear();
  // R-20 would be 8, left of the pop-up itself, so the arrow part's start is held at L+3 = 13.
  VIObj tiny(kLookPopupMenu, Rect{70, 10, 90, 28});
  Describe(tiny, nullptr, kVIAvailable, kVIStateNormal);
  look_.DrawPopupMenu(tiny);
  Expect(
      {{13, 72, kWhiteRGB, "light edge down x = L+3"}, {15, 81, kBlackRGB, "arrows from ax = 15"}},
      "18-pixel pop-up");
}

TEST_F(PlatinumButtonsTest, APopupTitleStaysInItsBoxAndNarrowPopupsShowNone) {
  static const unsigned char kWide[] = {12,  'W', 'W', 'W', 'W', 'W', 'W',
                                        'W', 'W', 'W', 'W', 'W', 'W'};
  // The title may use columns 14 to 44, from L+4 up to R-25 = 45. The divider is at R-22 = 48,
  // which leaves columns 45 to 47 to be checked for stray ink.
  VIObj popup(kLookPopupMenu, Rect{10, 10, 30, 70});
  Describe(popup, kWide, kVIAvailable, kVIStateNormal);
  look_.DrawPopupMenu(popup);
  Snapshot();
  EXPECT_GT(CountIn(Rect{12, 14, 28, 45}, kBlackRGB), 0) << "the title";
  EXPECT_EQ(CountIn(Rect{13, 45, 27, 48}, kBlackRGB), 0) << "nothing from R-25 to the divider";

  // 25 wide or less: the title is not drawn; the body and arrows are.
  for (SInt16 width : {SInt16(25), SInt16(24)}) {
    Clear();
    VIObj untitled(kLookPopupMenu, Rect{40, 10, 60, SInt16(10 + width)});
    Describe(untitled, nullptr, kVIAvailable, kVIStateNormal);
    look_.DrawPopupMenu(untitled);
    Snapshot();
    // A copy, because the next Snapshot overwrites image_.
    const platform::RGBImage without = image_;
    Clear();
    VIObj titled(kLookPopupMenu, Rect{40, 10, 60, SInt16(10 + width)});
    Describe(titled, kWide, kVIAvailable, kVIStateNormal);
    look_.DrawPopupMenu(titled);
    Snapshot();
    EXPECT_EQ(image_.rgb, without.rgb) << width;
    // Keeps the comparison from passing merely because both drawings came out blank.
    EXPECT_GT(CountIn(Rect{40, 10, 60, SInt16(10 + width)}, kBlackRGB), 0) << width;
  }

  // A hidden pop-up (type 26, titled "!") draws nothing.
  Clear();
  static const unsigned char kBang[] = {1, '!'};
  VIObj hidden(kLookPopupMenu, Rect{80, 10, 100, 70});
  Describe(hidden, kBang, kVIAvailable, kVIStateNormal);
  // The type does not stop a drawing by itself: the combo box test below gives type 26 the title
  // OK and gets a pop-up.
  hidden.type = 26;
  look_.DrawPopupMenu(hidden);
  Snapshot();
  EXPECT_EQ(ColorsIn(kBounds), std::vector<UInt32>{kWhiteRGB});
}

TEST_F(PlatinumButtonsTest, AComboBoxHasItsTextAreaAndA23PixelButton) {
  test::NamingLooks looks;  // framework colour n of look 3 reads (n, 0, 3)
  VIObj combo(kLookComboBox, Rect{10, 10, 30, 110});
  Describe(combo, kOKTitle, kVIAvailable, kVIStateNormal);
  combo.type = 25;
  Rect text;
  // For (10, 10)-(110, 30) the text area is inset by two at the left, top and bottom, and ends 29
  // before the right edge: columns 12 to 80, rows 12 to 27.
  look_.GetComboTextRect(combo, &text);
  EXPECT_EQ(text.left, 12);
  EXPECT_EQ(text.top, 12);
  EXPECT_EQ(text.bottom, 28);
  EXPECT_EQ(text.right, 81) << "R - 29";
  // The button takes the last 23 columns, 87 to 109, and is drawn like the narrow pop-up: light
  // edge at 110 - 20 = 90, arrows from 110 - 15 = 95. The text frame ends at 81, so columns 82 to
  // 86 stay white.
  look_.DrawComboBox(combo);
  // Nearly black, yet not equal to kBlackRGB, so counting black in the text area counts only the
  // title and never the erased ground.
  const UInt32 field = 0x000003;  // framework colour 0
  Expect(
      {
          {60, 20, field, "the text area erased in framework colour 0"},
          {80, 27, field, "to R-30"},
          {40, 11, kBlackRGB, "the frame one pixel out, in the foreground"},
          {81, 20, kBlackRGB, "its right side at R-29"},
          {98, 10, kBlackRGB, "the button's frame"},
          {92, 20, RampGrey(3), "the button's face"},
          {90, 20, kWhiteRGB, "the arrow part's light edge down x = R-20"},
          {95, 21, kBlackRGB, "its arrows from ax = R-15"},
          {85, 20, kWhiteRGB, "nothing between the frame and the button"},
      },
      "combo box");
  Snapshot();
  EXPECT_GT(CountIn(Rect{12, 12, 28, 81}, kBlackRGB), 0) << "the title in the text area";

  // A run-time combo box shows its text in its own text frame: the look
  // draws none. Any other run-time object leaves the text to the look.
  VFormContext context(nullptr, false);
  // Two records that differ only in display kind: with 25 no title may appear, with 24 the look
  // must draw it.
  for (UInt8 displayKind : {UInt8(25), UInt8(24)}) {
    Clear();
    Handle record = NewObjectRecordOfKind(kVariableObject);
    ASSERT_NE(record, nullptr);
    VariableObjectRecord::displayKind::Set(record, displayKind);
    {
      // The inner block ends the object's life before its record is disposed of.
      VFormObject object(&context, record, 0);
      combo.formObject = &object;
      look_.DrawComboBox(combo);
      // combo outlives the object and is drawn again later, so it must not keep a pointer to it.
      combo.formObject = nullptr;
    }
    DisposeHandle(record);
    Snapshot();
    EXPECT_EQ(CountIn(Rect{12, 12, 28, 81}, kBlackRGB) > 0, displayKind != 25)
        << "display kind " << int(displayKind);
  }

  // Type 26 is drawn as a pop-up menu.
  Clear();
  // The whole rectangle becomes one pop-up: column 60, in the text area before, now shows the
  // face, and the divider lies at 110 - 22 = 88.
  combo.type = 26;
  look_.DrawComboBox(combo);
  Expect({{60, 20, RampGrey(3), "a pop-up's face"}, {88, 20, RampGrey(6), "its divider at R-22"}},
         "type 26");
}

TEST_F(PlatinumButtonsTest, A3DFrameDrawnThroughAnOffscreenScrollsThere) {
  // The bevel button without a bevel description is a 3D frame; through an
  // offscreen of its rectangle the scroll shifts the offscreen's copy of the
  // port's pixels, so both paths leave the same picture.
  const auto pixelsAfter = [&](bool offscreen) {
    // Each run starts from the same white world and the same mark, so any difference between the
    // two pictures comes from the offscreen path.
    Clear();
    const RGBColor mark = {0x1212, 0x3434, 0x5656};
    RGBForeColor(&mark);
    const Rect dot = {20, 20, 22, 23};
    PaintRect(&dot);
    // The mark's colour is taken off the port again, so both paths start drawing from black on
    // white.
    const RGBColor black = {0, 0, 0};
    RGBForeColor(&black);
    VIObj frame(kLookBevelButton, Rect{10, 10, 40, 60});
    frame.type = 18;
    // A value other than 0 is what makes the frame scroll its inside; with 0 the offscreen path
    // would have no shift to show.
    frame.value = 1;
    frame.flags = kVIAvailable;
    frame.foreColour = 0;
    frame.backColour = 0xFFFFFF;
    look_.DrawObject(frame, 0, false, offscreen);
    Snapshot();
    return image_.rgb;
  };
  // At reads image_, which now holds the direct run. The pixel check has to come before the second
  // call, because that one replaces the snapshot.
  const std::vector<UInt8> direct = pixelsAfter(false);
  EXPECT_EQ(At(21, 21), 0x123456u) << "scrolled one down and right";
  EXPECT_EQ(pixelsAfter(true), direct);
}

TEST_F(PlatinumButtonsTest, WithoutItsIconAGlyphIsNotDrawnButTheTitleIs) {
  // No icon cache here: every glyph is missing.
  VIObj check(kLookCheckBox, Rect{30, 40, 50, 140});
  Describe(check, kOKTitle, kVIAvailable, kVIStateNormal);
  // Asks for the glyph that is on, so a drawing that only leaves out the off glyph would not pass.
  check.value = 1;
  look_.DrawRadioCheck(check);
  Snapshot();
  EXPECT_EQ(ColorsIn(Rect{34, 40, 46, 52}), std::vector<UInt32>{kWhiteRGB}) << "no glyph";
  // The title still begins at L+16 = 56: the missing glyph's room is kept.
  EXPECT_GT(CountIn(Rect{30, 56, 50, 140}, kBlackRGB), 0) << "the title";
}

// A handle holding the characters of a text.
Handle GroupTitleHandle(const std::string& text) {
  // The block holds the bare characters with no length byte, so its size is the text's length; an
  // empty text gives a handle of size 0 and not a null one. The caller disposes of it.
  Handle h = NewHandle(Size(text.size()));
  if (h != nullptr && !text.empty()) std::memcpy(*h, text.data(), text.size());
  return h;
}

TEST_F(PlatinumButtonsTest, AGroupBoxTitleLeavesItsGapByAlignment) {
  test::NamingLooks looks;
  const UInt32 outer = 0x150003;  // framework colour 21
  const UInt32 inner = 0x140003;  // framework colour 20
  FontInfo info;
  GetFontInfo(&info);
  // The frame's top line runs through the middle of the title's line, not along the top of the
  // rectangle. A line height of 12 gives y = 16.
  const SInt16 y = SInt16(10 + (info.ascent + info.descent + info.leading) / 2);
  Handle title = GroupTitleHandle("Group");
  // The margins lie 7 inside the box, 10 + 7 and 210 - 7, and the gap reaches 2 past the title on
  // both sides. Alignment 9 puts the title against m2, 0 and 8 against m1, 11 in the middle, and 3
  // opens the full width. Centred with w = 25, the title starts at 17 + 161 / 2 = 97, so the line
  // stops at 95 and resumes at 124.
  const SInt16 w = TextWidth(*title, 0, 5);
  // 200 wide from L = 10: margins m1 = 17, m2 = 203.
  struct Case {
    SInt16 alignment;
    SInt16 x1, x2;  // the line's last pixels either side of the gap
  } cases[] = {
      {9, SInt16(203 - w - 2), 205},
      {3, 15, 205},
      {0, 15, SInt16(17 + w + 2)},
      {8, 15, SInt16(17 + w + 2)},
      {11, SInt16(17 + (186 - w) / 2 - 2), SInt16(17 + (186 - w) / 2 + w + 2)},
  };
  for (const Case& c : cases) {
    Clear();
    VIObj box(kLookGroupBox, Rect{10, 10, 80, 210});
    // One handle serves all the cases and is disposed of after the loop, so the drawing must
    // neither dispose of it nor change it.
    box.items = title;
    box.justification = c.alignment;
    // The state holds the handle's lock and purge bits. A drawing that locks the text while using
    // it must put back the caller's setting, not simply unlock.
    const SInt8 before = HGetState(title);
    look_.DrawGroupBox(box);
    EXPECT_EQ(HGetState(title), before) << "the handle's state put back";
    const std::string what = "alignment " + std::to_string(c.alignment);
    // The inner outline is the outer one moved one pixel right and down: 10 to 11, 208 to 209, 78
    // to 79, and y to y + 1.
    Expect(
        {
            {c.x1, y, outer, "the line up to the gap"},
            {SInt16(c.x1 + 1), y, kWhiteRGB, "the gap opens"},
            {SInt16(c.x2 - 1), y, kWhiteRGB, "the gap closes"},
            {c.x2, y, outer, "the line after the gap"},
            {10, 40, outer, "the outer left line"},
            {11, 40, inner, "the inner left line"},
            {100, 78, outer, "the outer bottom line at B-2"},
            {100, 79, inner, "the inner one at B-1"},
            {208, 40, outer, "the outer right line at R-2"},
            {209, 40, inner, "the inner one at R-1"},
            {SInt16(c.x2 + 1), SInt16(y + 1), inner, "the inner top line"},
            {208, SInt16(y + 1), outer, "the pen jumps over the outer right line"},
        },
        what);
  }
  DisposeHandle(title);
}

TEST_F(PlatinumButtonsTest, GroupBoxesWithoutTitleOrWithOneTooWide) {
  test::NamingLooks looks;
  const UInt32 outer = 0x150003;
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 y = SInt16(10 + (info.ascent + info.descent + info.leading) / 2);
  // Wide enough for the boxes but smaller than the world, so a clip that is widened and not put
  // back shows up in the bounds checked below.
  const Rect clip = {0, 0, 110, 220};
  ClipRect(&clip);

  // No title text: the gap of a full-width title.
  VIObj none(kLookGroupBox, Rect{10, 10, 80, 110});
  // With R = 110 the margins are 17 and 103. The object has no items at all, which is treated
  // differently from the empty handle tried next: here the gap is open from 15 to 105.
  look_.DrawGroupBox(none);
  Expect(
      {{15, y, outer, "gap from m1 - 2"}, {16, y, kWhiteRGB, "open"}, {105, y, outer, "to m2 + 2"}},
      "no title");

  // An empty title text: no gap, the top line whole.
  Clear();
  Handle empty = GroupTitleHandle("");
  VIObj closed(kLookGroupBox, Rect{10, 10, 80, 110});
  // A handle of size 0: there is a title, but its width is zero.
  closed.items = empty;
  look_.DrawGroupBox(closed);
  Expect({{16, y, outer, "closed"}, {60, y, outer, "closed"}}, "empty title");
  DisposeHandle(empty);

  // Wider than the margins: clipped to them, the gap spanning both. A text
  // wider than 16 bits can count leaves no gap (measured in 32 bits, never
  // wrapped round to a narrow width).
  struct Wide {
    size_t length;
    bool gap;
  } wides[] = {{60, true}, {4000, false}, {40000, false}};
  // A 16-bit width ends at 32767. 4000 letters pass that once each is 9 pixels wide or more, and
  // with 40000 even the number of letters is beyond it.
  for (const Wide& c : wides) {
    Clear();
    Handle wide = GroupTitleHandle(std::string(c.length, 'W'));
    VIObj box(kLookGroupBox, Rect{10, 10, 80, 110});
    box.items = wide;
    // Right alignment would start such a text far to the left of the box, so the clip at the left
    // margin is really put to work.
    box.justification = 9;
    look_.DrawGroupBox(box);
    Snapshot();
    const std::string what = "length " + std::to_string(c.length);
    // Ink between the margins shows that the title is cut off there and not dropped; the next
    // check covers the space on both sides of them.
    EXPECT_GT(CountIn(Rect{10, 17, 30, 103}, kBlackRGB), 0) << what;
    EXPECT_EQ(CountIn(Rect{10, 0, 30, 17}, kBlackRGB) + CountIn(Rect{10, 103, 30, 220}, kBlackRGB),
              0)
        << what << ": clipped to the margins";
    if (c.gap)
      Expect({{15, y, outer, "gap from m1 - 2"},
              {16, y, kWhiteRGB, "open"},
              {105, y, outer, "to m2 + 2"}},
             what);
    else
      Expect({{11, y, outer, "closed"}, {106, y, outer, "closed"}}, what);
    RgnHandle now = NewRgn();
    GetClip(now);
    Rect bounds;
    GetRegionBounds(now, &bounds);
    DisposeRgn(now);
    EXPECT_EQ(bounds.right, 220) << what << ": the clip put back";
    DisposeHandle(wide);
  }
}

TEST_F(PlatinumButtonsTest, A3DFrameScrollsItsInsideForAValueAndBevelsByIt) {
  const RGBColor mark = {0x1212, 0x3434, 0x5656};
  struct Case {
    SInt32 value;
    bool scrolled;
    bool down;
  } cases[] = {{0, false, false}, {1, true, true}, {2, true, false}, {0x10000, true, false}};
  // Any value but 0 scrolls, but only 1 gives the pressed-in bevel. 0x10000 has nothing in its low
  // 16 bits, so it scrolls only if the value is tested in full.
  for (const Case& c : cases) {
    Clear();
    // The colour stays on the port while the frame is drawn, so the black expected at the outer
    // right and bottom shows that the frame picks its own colours.
    RGBForeColor(&mark);
    // A single pixel, so its old place (20, 20) and its new place (21, 21) do not overlap and the
    // vacated one can be seen to turn white.
    const Rect dot = {20, 20, 21, 21};
    PaintRect(&dot);
    VIObj frame(kLookBevelButton, Rect{10, 10, 40, 60});
    frame.value = c.value;
    look_.Draw3DFrame(frame);
    const std::string what = "value " + std::to_string(c.value);
    std::vector<ExpectedPixel> pixels = {
        {30, 10, RampGrey(10), "outer top"},
        {10, 30, RampGrey(10), "outer left"},
        {59, 20, kBlackRGB, "outer right"},
        {30, 39, kBlackRGB, "outer bottom"},
        {21, 21, c.scrolled ? 0x123456u : kWhiteRGB, "the mark moved one down and right"},
        {20, 20, c.scrolled ? kWhiteRGB : 0x123456u, "the mark where it was"},
    };
    // q is the frame's rectangle inset by one, (11, 11)-(59, 39), so its last column is 58 and its
    // last row 38.
    if (c.down) {
      pixels.push_back({30, 11, RampGrey(11), "down: grey 11 along q's top"});
      pixels.push_back({11, 30, RampGrey(11), "and left"});
      pixels.push_back({30, 12, RampGrey(3), "grey 3 inside it"});
      pixels.push_back({58, 30, kWhiteRGB, "no shadow"});
    } else {
      pixels.push_back({30, 11, kWhiteRGB, "up: white along q's top"});
      pixels.push_back({11, 30, kWhiteRGB, "and left"});
      pixels.push_back({58, 30, RampGrey(7), "grey 7 up q's right"});
      pixels.push_back({30, 38, RampGrey(7), "and along its bottom"});
    }
    Expect(pixels, what);
  }
}

TEST_F(PlatinumGlyphsTest, TheButtonFamilyMatchesItsGolden) {
  Clear();
  static const unsigned char kGo[] = {2, 'G', 'o'};
  static const unsigned char kNo[] = {2, 'N', 'o'};
  static const unsigned char kOne[] = {3, 'O', 'n', 'e'};
  static const unsigned char kTwo[] = {3, 'T', 'w', 'o'};
  static const unsigned char kMenu[] = {4, 'M', 'e', 'n', 'u'};
  static const unsigned char kCombo[] = {5, 'C', 'o', 'm', 'b', 'o'};
  struct Item {
    SInt16 category;
    Rect r;
    const unsigned char* title;
    UInt8 flags;
    SInt32 state, value;
  } items[] = {
      {kLookPushButton, {8, 8, 28, 68}, kOKTitle, kVIAvailable | kVIDefaultButton, 0, 0},
      {kLookPushButton, {8, 80, 28, 130}, kGo, kVIAvailable, kVIStatePressed, 0},
      {kLookPushButton, {8, 140, 28, 190}, kNo, 0, 0, 0},
      {kLookRadioButton, {36, 5, 52, 60}, kOne, kVIAvailable | kVIHasFocus, 0, 1},
      {kLookCheckBox, {36, 65, 52, 120}, kTwo, kVIAvailable | kVIThreeState, 0, 2},
      {kLookCheckBox, {36, 125, 52, 180}, kNo, 0, 0, 1},
      {kLookPopupMenu, {58, 5, 78, 75}, kMenu, kVIAvailable, 0, 0},
      {kLookPopupMenu, {58, 80, 78, 150}, kMenu, kVIAvailable, kVIStatePressed, 0},
      {kLookPopupMenu, {58, 155, 78, 225}, kMenu, 0, 0, 0},
      {kLookComboBox, {86, 5, 106, 105}, kCombo, kVIAvailable, 0, 0},
      {kLookBevelButton, {94, 120, 110, 150}, nullptr, kVIAvailable, 0, 0},
      {kLookBevelButton, {94, 160, 110, 190}, nullptr, kVIAvailable, 0, 1},
  };
  Handle group = GroupTitleHandle("Group");
  VIObj box(kLookGroupBox, Rect{82, 112, 117, 225});
  box.items = group;
  box.justification = 11;
  box.foreColour = 0;
  box.backColour = 0xFFFFFF;
  // The group box is drawn first because the two bevel buttons lie inside it and have to end up on
  // top.
  look_.DrawObject(box, 0, false, false);
  DisposeHandle(group);
  for (const Item& item : items) {
    VIObj element(item.category, item.r);
    Describe(element, item.title, item.flags, item.state);
    element.value = item.value;
    // A combo box needs type 25 here; with type 26 it would be drawn as a pop-up menu.
    element.type = item.category == kLookComboBox ? 25 : 0;
    if (item.category == kLookBevelButton)
      look_.Draw3DFrame(element);
    else
      look_.DrawObject(element, 0, false, false);
  }
  // The whole port is compared, so changing an item's place, title or order in the table changes
  // the picture and needs a new golden.
  platform::draw::test::ExpectPortMatchesGolden(world_, "platinum-buttons", kPlatinumButtonGoldens);
}

// The pixels of `region` as drawn, against the same region filled with
// `back` and the title drawn at (h, v) in `fore` over it.
void ExpectTitleAt(PlatinumButtonsTest* test, const Rect& region, const unsigned char* title,
                   SInt16 h, SInt16 v, UInt32 fore, UInt32 back, const std::string& what);

// Each case draws with the look, then has ExpectTitleAt redraw the title at the computed position
// and compare. That call wipes part of the drawing, so each case ends with it and the next starts
// with Clear.
TEST_F(PlatinumButtonsTest, TitlesSitWhereTheirFormulasPutThem) {
  static const unsigned char kGroup[] = {5, 'G', 'r', 'o', 'u', 'p'};
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 a = info.ascent, lineHeight = SInt16(info.ascent + info.descent + info.leading);
  const SInt16 w = StringWidth(kOKTitle);

  VIObj button(kLookPushButton, Rect{20, 20, 40, 80});
  Describe(button, kOKTitle, kVIAvailable, kVIStateNormal);
  look_.DrawPushButton(button);
  // The baseline is the top plus the ascent plus half the spare height. With an ascent of 9 and a
  // line height of 12 it is 20 + 9 + 4 = 33, and a title 13 wide starts at 20 + 47 / 2 = 43. The
  // region is inset by four to keep the frame and bevel out.
  ExpectTitleAt(this, Rect{24, 24, 36, 76}, kOKTitle, SInt16(20 + (60 - w) / 2),
                SInt16(20 + a + (20 - lineHeight) / 2), kBlackRGB, RampGrey(3),
                "push button: centred");

  Clear();
  VIObj radio(kLookRadioButton, Rect{30, 40, 50, 140});
  Describe(radio, kOKTitle, kVIAvailable, kVIStateNormal);
  look_.DrawRadioCheck(radio);
  // The region starts at 52, just right of where a glyph would end, and the title at 40 + 12 + 4 =
  // 56.
  ExpectTitleAt(this, Rect{30, 52, 50, 140}, kOKTitle, 56, SInt16(30 + a + (20 - lineHeight) / 2),
                kBlackRGB, kWhiteRGB, "radio button: 4 pixels after the glyph");

  Clear();
  Handle text = GroupTitleHandle("Group");
  VIObj box(kLookGroupBox, Rect{10, 10, 80, 210});
  box.items = text;
  box.justification = 9;
  look_.DrawGroupBox(box);
  const SInt16 gw = StringWidth(kGroup);
  // The region, columns 202 - gw to 204, is exactly the open part of the gap, so no pixel of the
  // frame's lines gets into the comparison. The leading lies above the text here and is added
  // before the ascent.
  ExpectTitleAt(this, Rect{10, SInt16(203 - gw - 1), SInt16(10 + lineHeight), 205}, kGroup,
                SInt16(203 - gw), SInt16(10 + info.leading + a), kBlackRGB, kWhiteRGB,
                "group box: right-aligned at m2 - w");
  DisposeHandle(text);
}

void ExpectTitleAt(PlatinumButtonsTest* test, const Rect& region, const unsigned char* title,
                   SInt16 h, SInt16 v, UInt32 fore, UInt32 back, const std::string& what) {
  // The look's pixels must be read first, because everything below draws over the same region.
  test->Snapshot();
  std::vector<UInt32> drawn;
  for (SInt16 y = region.top; y < region.bottom; ++y)
    for (SInt16 x = region.left; x < region.right; ++x) drawn.push_back(test->At(x, y));
  const auto rgb = [](UInt32 c) {
    // Times 257 repeats a byte in both halves of a 16-bit component: 0xDD becomes 0xDDDD, which
    // reads back as 0xDD.
    return RGBColor{UInt16(((c >> 16) & 0xFF) * 257), UInt16(((c >> 8) & 0xFF) * 257),
                    UInt16((c & 0xFF) * 257)};
  };
  const RGBColor f = rgb(fore), b = rgb(back);
  // EraseRect fills with the port's background colour, so that colour has to be set before it.
  RGBBackColor(&b);
  EraseRect(&region);
  RGBForeColor(&f);
  // The reference title is cut off at the region, so the rest of the look's drawing stays as it
  // was.
  ClipRect(&region);
  MoveTo(h, v);
  DrawString(title);
  // Opens the clip to the whole world and does not restore a narrower one, so a caller with a clip
  // of its own would lose it here.
  ClipRect(&PlatinumButtonsTest::kBounds);
  const RGBColor black = {0, 0, 0}, white = {0xFFFF, 0xFFFF, 0xFFFF};
  RGBForeColor(&black);
  RGBBackColor(&white);
  test->Snapshot();
  std::vector<UInt32> expected;
  for (SInt16 y = region.top; y < region.bottom; ++y)
    for (SInt16 x = region.left; x < region.right; ++x) expected.push_back(test->At(x, y));
  EXPECT_EQ(drawn, expected) << what;
  // If the computed position lay outside the region, both sides could be blank and equal; some ink
  // in the title's colour is required to rule that out.
  EXPECT_GT(std::count(expected.begin(), expected.end(), fore), 0) << what << ": some ink";
}

// The port state every drawing must leave as it found it.
struct ButtonPortState {
  PenState pen{};
  RGBColor fore{}, back{};
  SInt16 font = 0, size = 0, mode = 0;
  Style face = 0;
  Rect bounds{};
  // Made before the constructor body runs, because GetClip copies into an existing region. The
  // object owns it and disposes of it in the destructor.
  RgnHandle clip = NewRgn();

  ButtonPortState() {
    // Whatever port is current when the object is built is the one recorded, so building one after
    // a drawing also catches a drawing that left a different port behind.
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    GetPenState(&pen);
    GetForeColor(&fore);
    GetBackColor(&back);
    font = GetPortTextFont(port);
    size = GetPortTextSize(port);
    mode = GetPortTextMode(port);
    face = GetPortTextFace(port);
    GetPortBounds(port, &bounds);
    GetClip(clip);
  }
  ~ButtonPortState() { DisposeRgn(clip); }
  // A copy would share the region handle, and it would then be disposed of twice.
  ButtonPortState(const ButtonPortState&) = delete;
  ButtonPortState& operator=(const ButtonPortState&) = delete;

  void ExpectSame(const ButtonPortState& o, const std::string& what) const {
    EXPECT_EQ(std::memcmp(&pen, &o.pen, sizeof pen), 0) << what << ": pen";
    EXPECT_EQ(std::memcmp(&fore, &o.fore, sizeof fore), 0) << what << ": foreground";
    EXPECT_EQ(std::memcmp(&back, &o.back, sizeof back), 0) << what << ": background";
    EXPECT_EQ(font, o.font) << what;
    EXPECT_EQ(size, o.size) << what;
    EXPECT_EQ(face, o.face) << what;
    EXPECT_EQ(mode, o.mode) << what << ": text mode";
    EXPECT_EQ(std::memcmp(&bounds, &o.bounds, sizeof bounds), 0) << what << ": origin";
    // The regions are compared by shape, since each object holds a handle of its own.
    EXPECT_TRUE(EqualRgn(clip, o.clip)) << what << ": clip";
  }
};

TEST_F(PlatinumButtonsTest, EveryButtonDrawingLeavesThePortAsItFoundIt) {
  static const unsigned char kLong[] = {30,  'A', ' ', 'v', 'e', 'r', 'y', ' ',  'l', 'o', 'n',
                                        'g', ' ', 't', 'i', 't', 'l', 'e', '\r', 'o', 'n', ' ',
                                        't', 'w', 'o', ' ', 'l', 'i', 'n', 'e',  's'};
  // Eighty letters don't fit the 70-pixel box, so the group box has to clip its title and then
  // restore the clip below.
  Handle groupTitle = GroupTitleHandle(std::string(80, 'W'));
  struct Case {
    SInt16 category;
    SInt8 type;
    UInt8 flags;
    SInt32 state, value;
  } cases[] = {
      {kLookPushButton, 2, kVIAvailable | kVIDefaultButton, 0, 0},
      {kLookPushButton, 2, kVIDefaultButton, 0, 0},
      {kLookPushButton, 2, kVIAvailable, 1, 0},
      {kLookPushButton, 2, kVIAvailable, 3, 0},
      {kLookRadioButton, 3, kVIAvailable | kVIHasFocus, 0, 1},
      {kLookCheckBox, 4, kVIHasFocus | kVIThreeState, 1, 2},
      {kLookBooleanField, 0, kVIAvailable | kVIHasFocus, 0, 1},
      {kLookPopupMenu, 24, kVIAvailable, 1, 0},
      {kLookPopupMenu, 24, 0, 0, 0},
      {kLookComboBox, 25, kVIAvailable | kVIHasFocus, 0, 0},
      {kLookComboBox, 26, kVIAvailable, 0, 0},
      {kLookGroupBox, 20, kVIAvailable, 0, 0},
      {kLookBevelButton, 18, kVIAvailable, 0, 1},
  };
  // A port state none of the drawings would choose.
  const RGBColor fore = {0x1111, 0x2222, 0x3333};
  const RGBColor back = {0xEEEE, 0xDDDD, 0xCCCC};
  // The first pass draws straight to the port, the second while a picture is being recorded, and
  // both must leave the port the same.
  for (int pass = 0; pass < 2; ++pass) {
    PicHandle picture = nullptr;
    // Opened before the port state is set and captured, so whatever opening a picture changes is
    // already part of the state compared against.
    if (pass == 1) picture = OpenPicture(&kBounds);
    RGBForeColor(&fore);
    RGBBackColor(&back);
    PenSize(2, 3);
    PenMode(patXor);
    MoveTo(7, 8);
    TextFace(bold);
    TextMode(srcBic);
    // Contains the whole element, (10, 10)-(80, 40), but matches neither the element's rectangle
    // nor the port's bounds, so a clip left at either of them is noticed.
    const Rect clip = {5, 6, 70, 90};
    ClipRect(&clip);
    // One starting state serves every case. Nothing resets the port between them, so a drawing
    // that leaks a change can make later cases fail too; look at the first failure.
    const ButtonPortState before;
    for (const Case& c : cases) {
      VIObj element(c.category, Rect{10, 10, 40, 80});
      element.type = c.type;
      element.title = kLong;
      element.flags = c.flags;
      element.state = c.state;
      element.value = c.value;
      element.foreColour = -1;
      element.backColour = -2;
      element.justification = 9;
      // Only the group box takes its text from items; the other elements use the title, whose
      // return character makes it two lines long.
      if (c.category == kLookGroupBox) element.items = groupTitle;
      // Outside the drawing sequence each drawing puts back what it changed
      // itself, but for the 3D frame's reset pen and colours.
      if (c.category != kLookBevelButton) {
        look_.DrawElement(element);
        const ButtonPortState after;
        after.ExpectSame(before, std::string(pass ? "recorded " : "") + "alone: category " +
                                     std::to_string(c.category) + " type " +
                                     std::to_string(c.type));
      }
      // Goes through the full drawing sequence, directly and by way of an offscreen. Here the
      // bevel button is checked as well, since the sequence has to restore what the 3D frame
      // resets.
      for (bool offscreen : {false, true}) {
        look_.DrawObject(element, 0, true, offscreen);
        const ButtonPortState after;
        after.ExpectSame(before, std::string(pass ? "recorded " : "") + "category " +
                                     std::to_string(c.category) + " type " +
                                     std::to_string(c.type) + (offscreen ? " offscreen" : ""));
      }
    }
    // The picture is closed before it is disposed of; in the first pass there is none.
    if (picture != nullptr) {
      ClosePicture();
      KillPicture(picture);
    }
    // The odd port state is undone before the next pass, so its picture opens on a plain pen and
    // text mode and the full clip.
    PenNormal();
    TextFace(0);
    TextMode(srcOr);
    ClipRect(&kBounds);
  }
  DisposeHandle(groupTitle);
}

}  // namespace
}  // namespace forms
