// Look 4's colour scheme and simpler drawings, checked as exact pixels of a
// 32-bit world erased in pure red (a colour the look never draws), so an
// unpainted pixel is told from a white or grey one.
#include "forms/looks/ui/VI_Handler_Platinum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Looks.h"
#include "framework/system/InterfaceColors.h"
#include "platform/Gestalt.h"
#include "platform/draw/ColorSpaces.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Appearance.h"

// Inside a namespace of its own: the test files are built as one unit.
namespace forms::platinum_shapes_test {
namespace {

// These values hold just red, green and blue, because Pixel drops the unused first byte of a
// 32-bit pixel before the comparison. A constant with anything in its top byte could never match.
constexpr UInt32 kRed = 0xFF0000;  // the world before a drawing
constexpr UInt32 kWhite = 0xFFFFFF;
constexpr UInt32 kBlack = 0x000000;
constexpr const char* kPlatinumGoldens = "forms/looks/ui/testdata/golden";

// Grey k of the ramp as 0xRRGGBB.
constexpr UInt32 Grey(int k) { return k == 0 ? 0 : k == 1 ? 0xFFFFFF : 0x111111 * UInt32(16 - k); }

// Keeps the high byte of each 16-bit component, so 0x187A counts as 0x18 and two colours that
// differ in the low bytes compare equal. Tests that need the full precision compare the components
// themselves.
UInt32 Hex(const RGBColor& c) {
  return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
}

// The order is h then v, the opposite of Rect, whose fields run top, left, bottom, right. The
// pixel {20, 10} therefore lies on the top edge of Rect{10, 10, 30, 40}.
struct PixelCase {
  SInt16 h, v;
  UInt32 rgb;
};

// The default palette stays in force: the theme answers no accents.
class PlatinumShapesTest : public platform::test::GWorldsTest {
 protected:
  // The accent palette is static and outlives a test, so it is dropped here before the theme's
  // answer is chosen; the first accent a test asks for then loads it again under that answer. The
  // current port is saved before SetGWorld replaces it, since TearDown has to put it back.
  void SetUp() override {
    VI_Handler_Platinum::ResetPlatinumAccentPalette();
    platform::sim::ResetTheme();
    platform::sim::SetThemeAccentAnswer(platform::sim::ThemeAccentAnswer::kNoAccents);
    ResetInterfaceColors();
    GetGWorld(&savedPort_, &savedDevice_);
    world_ = World(32, kBounds);
    SetGWorld(world_, nullptr);
    Clear();
  }
  // The test's world must stop being the current port before the fixture goes away. The palette,
  // theme and Gestalt answers are shared by the whole process, so a test that changed them would
  // otherwise decide the colours of the next one.
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    VI_Handler_Platinum::ResetPlatinumAccentPalette();
    platform::sim::ResetTheme();
    platform::sim::ResetGestalt();
  }

  // The world erased red, a normal pen, black on white.
  void Clear() {
    // Erasing fills with the background colour, which is why red is set as the background for the
    // moment and then replaced by white. The clip is opened far beyond the world because several
    // frames and lines paint outside their object's rectangle, and a tight clip would hide those
    // pixels from the checks.
    PenNormal();
    const RGBColor red = {0xFFFF, 0, 0};
    RGBBackColor(&red);
    EraseRect(&kBounds);
    ForeColor(blackColor);
    BackColor(whiteColor);
    const Rect wide = {-32000, -32000, 32000, 32000};
    ClipRect(&wide);
  }

  // Reads four bytes per pixel and skips the first, so (50, 20) is found 20 rows down and 200
  // bytes along. Rows are stepped by the pixel map's own row length, which may be more than 120 *
  // 4. Nothing checks the range: h must be 0 to 119 and v 0 to 79.
  UInt32 Pixel(SInt16 h, SInt16 v) {
    PixMapHandle pixels = GetGWorldPixMap(world_);
    const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixels));
    const UInt8* p = base + v * GetPixRowBytes(pixels) + h * 4;
    return (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
  }

  void ExpectPixels(const std::vector<PixelCase>& cases, const std::string& what) {
    // The expectations do not stop the loop, so one run reports all the wrong pixels of a drawing.
    // std::hex stays in force once streamed, hence its place after the coordinates, which are to
    // be read in decimal.
    for (const PixelCase& c : cases)
      EXPECT_EQ(Pixel(c.h, c.v), c.rgb) << what << " at (" << c.h << ", " << c.v << ")" << std::hex
                                        << " expected " << c.rgb << " got " << Pixel(c.h, c.v);
  }

  // Every pixel of the world is still red.
  void ExpectNothingDrawn(const std::string& what) {
    // Scans all 9600 pixels but returns at the first one painted, so a stray drawing gives one
    // failure with a position and not thousands.
    for (SInt16 v = kBounds.top; v < kBounds.bottom; ++v)
      for (SInt16 h = kBounds.left; h < kBounds.right; ++h)
        if (Pixel(h, v) != kRed) {
          ADD_FAILURE() << what << ": drew at (" << h << ", " << v << ")";
          return;
        }
  }

  // Top, left, bottom, right: the world is 120 pixels wide and 80 high. Pixel and the whole-world
  // scans count from 0, so the top left corner has to stay at the origin.
  static constexpr Rect kBounds = {0, 0, 80, 120};
  VI_Handler_Platinum look_;
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

// Gives the protected border helpers to the tests.
class PlatinumFrames : public VI_Handler_Platinum {
 public:
  using VI_Handler_Platinum::PlatinumFrameRect;
  using VI_Handler_Platinum::PlatinumTintedFrameRect;
};

// -- the colour scheme --

TEST_F(PlatinumShapesTest, ShadesKeepTheBaseHueAtTheLightnessOfTheirGrey) {
  // An index from 2 up stands for the lightness 0x1111 * (16 - index): 3 gives 0xDDDD and 13 gives
  // 0x3333. In the last case the base has a saturation of about 0.522, so at lightness 0x3333
  // (13107) the largest component is 13107 * 1.522 = 0x4DEC and the smallest 13107 * 0.478 =
  // 0x187A. The two add up to twice the lightness.
  struct Case {
    SInt16 index;
    RGBColor base, expected;
  } cases[] = {
      {3, {0x4040, 0x4040, 0x4040}, {0xDDDD, 0xDDDD, 0xDDDD}},  // a grey base: the ramp grey
      {15, {0x4040, 0x4040, 0x4040}, {0x1111, 0x1111, 0x1111}},
      {0, {0x1234, 0x5678, 0x9ABC}, {0, 0, 0}},  // 0 and 1: black and white, whatever
      {1, {0x1234, 0x5678, 0x9ABC}, {0xFFFF, 0xFFFF, 0xFFFF}},
      {1, {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}},
      {13, {0x6363, 0x6363, 0xCECE}, {0x187A, 0x187A, 0x4DEC}},
  };
  for (const Case& c : cases) {
    // Filled with a value no case expects, so a call that leaves the result unwritten fails
    // instead of passing by luck.
    RGBColor out{1, 2, 3};
    VI_Handler_Platinum::PlatinumShade(c.index, c.base, &out);
    EXPECT_EQ(out.red, c.expected.red) << c.index;
    EXPECT_EQ(out.green, c.expected.green) << c.index;
    EXPECT_EQ(out.blue, c.expected.blue) << c.index;
  }
  // Shade 6 of a colour: its hue and saturation at grey 6's lightness.
  const RGBColor base = {0x2020, 0x8080, 0x4040};
  RGBColor shade;
  VI_Handler_Platinum::PlatinumShade(6, base, &shade);
  HSLColor a, b;
  RGB2HSL(&base, &a);
  RGB2HSL(&shade, &b);
  // Both shades went through 16-bit components, so hue and saturation come back with small
  // rounding errors. The plain difference works because this base lies near 140 degrees on the
  // colour circle; a base close to pure red could come back on the other side of 0 and look far
  // away.
  EXPECT_NEAR(b.hue, a.hue, 2);
  EXPECT_NEAR(b.saturation, a.saturation, 2);
  EXPECT_NEAR(b.lightness, 0xAAAA, 1);
}

TEST_F(PlatinumShapesTest, AccentsMapTheirIndexIntoTheDefaultPalette) {
  // Neighbouring indexes share a colour: 3 with 4, 5 with 7, 8 with 9 and 10 with 11. Index 2
  // gives entry 0, the same colour that an index out of range falls back to. Index 13 is not
  // stored but derived, and equals PlatinumShade(13) of accent 9, as the shade test above has it.
  const struct {
    SInt16 index;
    RGBColor expected;
  } cases[] = {
      {0, {0, 0, 0}},
      {1, {0xFFFF, 0xFFFF, 0xFFFF}},
      {2, {0xEFEF, 0xEFEF, 0xEFEF}},
      {3, {0xCECE, 0xCECE, 0xFFFF}},
      {4, {0xCECE, 0xCECE, 0xFFFF}},
      {5, {0x9C9C, 0x9C9C, 0xFFFF}},
      {7, {0x9C9C, 0x9C9C, 0xFFFF}},
      {8, {0x6363, 0x6363, 0xCECE}},
      {9, {0x6363, 0x6363, 0xCECE}},
      {10, {0x3131, 0x3131, 0x9C9C}},
      {11, {0x3131, 0x3131, 0x9C9C}},
      {12, {0, 0, 0x8C8C}},
      // Entry 3's hue and saturation at lightness 0x3333.
      {13, {0x187A, 0x187A, 0x4DEC}},
      // Outside 0..13: entry 0, never a read beyond the palette.
      {14, {0xEFEF, 0xEFEF, 0xEFEF}},
      {-1, {0xEFEF, 0xEFEF, 0xEFEF}},
      {200, {0xEFEF, 0xEFEF, 0xEFEF}},
  };
  for (const auto& c : cases) {
    RGBColor out{1, 2, 3};
    VI_Handler_Platinum::PlatinumAccent(c.index, &out);
    EXPECT_EQ(out.red, c.expected.red) << c.index;
    EXPECT_EQ(out.green, c.expected.green) << c.index;
    EXPECT_EQ(out.blue, c.expected.blue) << c.index;
  }
  // The table fixes the exact components of accent 13, while this fixes its relation to accent 9.
  // If palette entry 3 changes, accent 13 has to move with it.
  HSLColor thirteen, nine;
  RGBColor out;
  VI_Handler_Platinum::PlatinumAccent(13, &out);
  RGB2HSL(&out, &thirteen);
  VI_Handler_Platinum::PlatinumAccent(9, &out);
  RGB2HSL(&out, &nine);
  EXPECT_NEAR(thirteen.hue, nine.hue, 2);
  EXPECT_NEAR(thirteen.saturation, nine.saturation, 2);
  EXPECT_NEAR(thirteen.lightness, 0x3333, 1);
}

TEST_F(PlatinumShapesTest, TheThemesAccentsReplaceThePaletteOnlyWhenItGivesEightOnTheFirstRequest) {
  using platform::sim::ThemeAccentAnswer;
  // SetUp made the theme answer with no accents, so the full answer is chosen before asking. The
  // colour table belongs to the caller: the entry is copied out first and the table disposed of
  // after. Entry 3 is the one that accent 9 reads.
  CTabHandle theme = nullptr;
  platform::sim::SetThemeAccentAnswer(ThemeAccentAnswer::kEightEntries);
  ASSERT_EQ(GetThemeAccentColors(&theme), noErr);
  ASSERT_NE(theme, nullptr);
  const RGBColor themeNine = (**theme).ctTable[3].rgb;
  DisposeCTable(theme);
  const RGBColor defaultNine = {0x6363, 0x6363, 0xCECE};

  // Each case decides whether the theme is asked at all and whether its answer is used. Seven
  // entries cost a call but are ignored as a whole, leaving the default palette. With version
  // 0x0100 or an appearance answer of 0 the count stays 0, which shows that the Gestalt checks
  // come before the request.
  struct Case {
    const char* what;
    ThemeAccentAnswer answer;
    SInt32 appearance, version;  // the Gestalt answers; -1 keeps the system's
    int calls;                   // GetThemeAccentColors calls
    bool fromTheme;
  } cases[] = {
      {"eight entries", ThemeAccentAnswer::kEightEntries, -1, -1, 1, true},
      {"seven entries", ThemeAccentAnswer::kSevenEntries, -1, -1, 1, false},
      {"no accents", ThemeAccentAnswer::kNoAccents, -1, -1, 1, false},
      {"first version", ThemeAccentAnswer::kEightEntries, -1, 0x0100, 0, false},
      {"no appearance", ThemeAccentAnswer::kEightEntries, 0, -1, 0, false},
  };
  for (const Case& c : cases) {
    // Without this the palette loaded by the previous case would still be in force and the new
    // answers would never be consulted. The theme and Gestalt are reset before the case's own
    // answers are set, so that nothing carries over from the case before.
    VI_Handler_Platinum::ResetPlatinumAccentPalette();
    platform::sim::ResetTheme();
    platform::sim::ResetGestalt();
    platform::sim::SetThemeAccentAnswer(c.answer);
    if (c.appearance >= 0) platform::sim::SetGestalt('appr', c.appearance);
    if (c.version >= 0) platform::sim::SetGestalt('apvr', c.version);
    RGBColor out;
    VI_Handler_Platinum::PlatinumAccent(9, &out);
    // The flag is set even when the default palette was kept. It records that the question has
    // been settled, not that the theme supplied colours, and that is what keeps later requests
    // from asking again.
    EXPECT_TRUE(VI_Handler_Platinum::PlatinumAccentPaletteLoaded) << c.what;
    EXPECT_EQ(platform::sim::ThemeAccentColorCalls(), c.calls) << c.what;
    const RGBColor& expected = c.fromTheme ? themeNine : defaultNine;
    EXPECT_EQ(Hex(out), Hex(expected)) << c.what;
    // Later requests never ask again, even when the theme would now answer.
    platform::sim::SetThemeAccentAnswer(ThemeAccentAnswer::kEightEntries);
    platform::sim::ResetGestalt();
    for (SInt16 index = 0; index <= 13; ++index) VI_Handler_Platinum::PlatinumAccent(index, &out);
    // The loop leaves accent 13 in out, so accent 9 is fetched once more before the colours are
    // compared.
    VI_Handler_Platinum::PlatinumAccent(9, &out);
    EXPECT_EQ(platform::sim::ThemeAccentColorCalls(), c.calls) << c.what;
    EXPECT_EQ(Hex(out), Hex(expected)) << c.what;
  }
}

TEST_F(PlatinumShapesTest, LookColoursAndBorderStyles) {
  // Kinds -1 to -6 are the ones this look answers; -7, 0 and -50 give false. The value for -3,
  // 0x888888, is grey 8 of the ramp.
  const struct {
    SInt32 kind;
    bool answered;
    UInt32 rgb;
  } colours[] = {
      {-1, true, Grey(0)}, {-2, true, Grey(3)}, {-3, true, 0x888888},
      {-4, true, Grey(1)}, {-5, true, Grey(3)}, {-6, true, Grey(2)},
      {-7, false, 0},      {0, false, 0},       {-50, false, 0},
  };
  for (const auto& c : colours) {
    // Seen through Hex this filler is 0x121212, which is not on the grey ramp, so an unanswered
    // kind that was written to anyway is noticed.
    RGBColor out = {0x1234, 0x1234, 0x1234};
    EXPECT_EQ(look_.GetLookColor(c.kind, &out), c.answered) << c.kind;
    EXPECT_EQ(Hex(out), c.answered ? c.rgb : 0x121212) << c.kind << ": untouched when not answered";
  }

  // Style 6 is resolved by the object's type: it becomes 4 (sunken) for types such as 0, 1 and 22
  // and -1 (no border) for types such as 2, 12 and 25. Another style comes back as it was stored,
  // whatever the type, as the last two cases show.
  const struct {
    SInt8 type;
    SInt16 style, expected;
  } styles[] = {
      {0, 6, 4},  {-1, 6, 4}, {1, 6, 4},   {6, 6, 4},   {18, 6, 4}, {22, 6, 4},
      {23, 6, 4}, {2, 6, -1}, {25, 6, -1}, {12, 6, -1}, {0, 3, 3},  {2, 5, 5},
  };
  for (const auto& c : styles) {
    VIObj object(kLookArea, Rect{0, 0, 10, 10});
    object.type = c.type;
    object.borderStyle = c.style;
    EXPECT_EQ(look_.GetBorderStyle(object), c.expected)
        << "type " << int(c.type) << " style " << c.style;
  }
  // Running over the whole range of categories means that one added later is checked too, and is
  // expected to need no snapshot until it is named in the condition below.
  for (SInt16 category = 0; category < kLookCategoryCount; ++category) {
    VIObj object(category, Rect{0, 0, 10, 10});
    const bool glyphs =
        category == kLookRadioButton || category == kLookCheckBox || category == kLookBooleanField;
    EXPECT_EQ(look_.NeedsBackgroundSnapshot(object), glyphs) << category;
  }
}

// -- borders --

TEST_F(PlatinumShapesTest, FrameRectStylesPaintTheirEdgesAndLeaveThePenAndColours) {
  // The right and bottom edges are not part of a rectangle, so its last painted column is 39 and
  // its last row 29.
  const Rect r = {10, 10, 30, 40};  // L 10, T 10, R 40, B 30
  const std::vector<PixelCase> none = {{10, 10, kRed}, {39, 29, kRed}, {9, 9, kRed}};
  // In the raised style the light line covers h 10 to 38 and v 10 to 28, and the dark one starts a
  // pixel later and ends at (39, 29). That leaves (39, 10) and (10, 29) to neither. Style 5 paints
  // outside the rectangle: its white ring is three pixels out, at (7, 7) and h 42, so whoever uses
  // it needs that much room around the rectangle.
  const struct {
    SInt16 style;
    // In the dotted case the pattern is tied to the port and not to the rectangle. Pixels whose h
    // + v is even come out black, so (10, 10) is black and (11, 10) white; a rectangle moved by
    // one pixel would start with white.
    std::vector<PixelCase> pixels;
  } cases[] = {
      {1, {{10, 10, kBlack}, {39, 29, kBlack}, {20, 20, kRed}, {9, 9, kRed}}},
      {7, {{10, 10, kBlack}, {39, 29, kBlack}}},
      // Dotted: the grey pattern, its clear bits in the background colour.
      {2, {{10, 10, kBlack}, {11, 10, kWhite}, {10, 11, kWhite}}},
      // Raised: light along the top and left, dark along the bottom and
      // right, the two far corners unpainted.
      {3,
       {{10, 10, kWhite},
        {38, 10, kWhite},
        {10, 28, kWhite},
        {39, 10, kRed},
        {10, 29, kRed},
        {11, 29, Grey(6)},
        {39, 29, Grey(6)},
        {39, 11, Grey(6)},
        {20, 20, kRed}}},
      {4,
       {{10, 10, Grey(6)},
        {38, 10, Grey(6)},
        {10, 28, Grey(6)},
        {39, 10, kRed},
        {10, 29, kRed},
        {11, 29, kWhite},
        {39, 11, kWhite}}},
      // Three rings: the rectangle in grey 7, then two out in grey 2 and
      // three out in white; the ring one out is not painted.
      {5,
       {{10, 10, Grey(7)},
        {39, 29, Grey(7)},
        {9, 9, kRed},
        {8, 8, Grey(2)},
        {41, 31, Grey(2)},
        {7, 7, kWhite},
        {42, 20, kWhite},
        {6, 6, kRed},
        {20, 20, kRed}}},
      {0, none},
      {6, none},
      {-1, none},
  };
  PlatinumFrames frames;
  for (const auto& c : cases) {
    Clear();
    PenSize(1, 1);
    const RGBColor fore = {0, 0, 0}, back = {0xFFFF, 0xFFFF, 0xFFFF};
    // The state is taken after Clear and PenSize, directly before the drawing. The frame changes
    // pattern and colours on its way, and callers go on drawing with what they had set.
    PenState before;
    GetPenState(&before);
    frames.PlatinumFrameRect(r, c.style);
    ExpectPixels(c.pixels, "style " + std::to_string(c.style));
    PenState after;
    GetPenState(&after);
    RGBColor f, b;
    GetForeColor(&f);
    GetBackColor(&b);
    // Only the pattern and the two colours are compared here. The pen's location, size and mode
    // are checked for the complete DrawObject sequence in a later test.
    EXPECT_EQ(std::memcmp(&before.pnPat, &after.pnPat, sizeof before.pnPat), 0) << c.style;
    EXPECT_EQ(Hex(f), Hex(fore)) << c.style;
    EXPECT_EQ(Hex(b), Hex(back)) << c.style;
  }
}

TEST_F(PlatinumShapesTest, TheTintedFrameIsARaisedBevelAroundASunkenOneFourPixelsDeep) {
  // Ring d has its top at 10 + d and its bottom at 29 - d. Rings 0 and 1 are lighter at the top
  // and left, which looks raised; rings 2 and 3 are lighter at the bottom and right, which looks
  // sunken. At the corners (39, 10) and (10, 29) the bottom and right colour wins, whereas
  // PlatinumFrameRect's raised style leaves those corners unpainted.
  const Rect r = {10, 10, 30, 40};
  PlatinumFrames frames;
  // Rings from the edge in: top/left then bottom/right colours.
  frames.PlatinumTintedFrameRect(r, -1);
  ExpectPixels({{20, 10, kWhite},  {20, 29, Grey(7)}, {10, 20, kWhite},  {39, 20, Grey(7)},
                {20, 11, Grey(2)}, {20, 28, Grey(6)}, {11, 20, Grey(2)}, {38, 20, Grey(6)},
                {20, 12, Grey(6)}, {20, 27, Grey(3)}, {12, 20, Grey(6)}, {37, 20, Grey(3)},
                {20, 13, Grey(7)}, {20, 26, kWhite},  {13, 20, Grey(7)}, {36, 20, kWhite},
                {20, 14, kRed},    {20, 20, kRed},    {39, 10, Grey(7)}, {10, 29, Grey(7)}},
               "own colours");

  // A colour kind: the same rings in the shades of its RGB value.
  Clear();
  // A kind of this form packs the colour as 0xRRGGBB, and each byte is doubled to make a 16-bit
  // component: 0x66 becomes 0x6666.
  const SInt32 kind = 0x3366CC;
  const RGBColor base = {0x3333, 0x6666, 0xCCCC};
  frames.PlatinumTintedFrameRect(r, kind);
  RGBColor dark, face, light, mid;
  // The dark edge takes shade 8 here, while the look's own colours use grey 7 in the same place.
  // The other shades keep the ramp's numbers (2, 3 and 6), and white stays white because shade 1
  // ignores the base.
  VI_Handler_Platinum::PlatinumShade(8, base, &dark);
  VI_Handler_Platinum::PlatinumShade(3, base, &face);
  VI_Handler_Platinum::PlatinumShade(2, base, &light);
  VI_Handler_Platinum::PlatinumShade(6, base, &mid);
  ExpectPixels({{20, 10, kWhite},
                {20, 29, Hex(dark)},
                {20, 11, Hex(light)},
                {20, 28, Hex(mid)},
                {20, 12, Hex(mid)},
                {20, 27, Hex(face)},
                {20, 13, Hex(dark)},
                {20, 26, kWhite}},
               "colour kind");
  EXPECT_NE(Hex(dark), Grey(8)) << "a coloured shade, not the grey";
}

// -- backgrounds, rectangles and shapes --

TEST_F(PlatinumShapesTest, RectanglesShrinkByTheirBorderForWhatIsFilledAfter) {
  // DrawRectangle changes the object it is given: the rectangle, width and height shrink by the
  // border's depth, so a fill that follows does not cover the border. Style 5 is four rings deep,
  // which turns (10, 10)-(40, 30) into (14, 14)-(36, 26), 22 wide and 12 high. Style 1 paints its
  // black edge without shrinking. Style 0 also gives a black top edge, although PlatinumFrameRect
  // paints nothing for it.
  const struct {
    SInt16 style;
    SInt16 inset;
    std::vector<PixelCase> pixels;
  } cases[] = {
      {5, 4, {{20, 10, kWhite}, {20, 13, Grey(7)}, {20, 14, kRed}}},
      {3, 1, {{20, 10, kWhite}, {20, 29, Grey(6)}}},
      {4, 1, {{20, 10, Grey(6)}, {20, 29, kWhite}}},
      {1, 0, {{20, 10, kBlack}, {20, 29, kBlack}, {20, 11, kRed}}},
      {0, 0, {{20, 10, kBlack}}},
  };
  for (const auto& c : cases) {
    Clear();
    VIObj object(kLookRectangle, Rect{10, 10, 30, 40});
    object.borderStyle = c.style;
    // A foreColour of -1 selects the look's own colours, the ones the expected pixels are written
    // for.
    object.foreColour = -1;
    look_.DrawRectangle(object);
    const Rect expected = {SInt16(10 + c.inset), SInt16(10 + c.inset), SInt16(30 - c.inset),
                           SInt16(40 - c.inset)};
    EXPECT_TRUE(EqualRect(&object.rect, &expected)) << c.style;
    EXPECT_EQ(object.width, 30 - 2 * c.inset) << c.style;
    EXPECT_EQ(object.height, 20 - 2 * c.inset) << c.style;
    ExpectPixels(c.pixels, "style " + std::to_string(c.style));
  }
}

TEST_F(PlatinumShapesTest, OvalsAndRoundRectanglesTheLookDoesNotDrawAreLeftToTheCaller) {
  // For these styles the look only sets notDrawn and must leave the world alone, since the caller
  // will draw the shape itself and would otherwise paint over a half-finished one.
  for (SInt16 style : {0, 6, 7, -1}) {
    Clear();
    VIObj oval(kLookOval, Rect{10, 10, 50, 70});
    oval.borderStyle = style;
    look_.DrawOval(oval);
    EXPECT_EQ(oval.notDrawn, 1) << style;
    VIObj round(kLookRoundRect, Rect{10, 10, 50, 70});
    round.borderStyle = style;
    look_.DrawRoundRect(round);
    EXPECT_EQ(round.notDrawn, 1) << style;
    ExpectNothingDrawn("style " + std::to_string(style));
  }
  // Styles the round rectangle leaves to the caller include the plain ones.
  VIObj round(kLookRoundRect, Rect{10, 10, 50, 70});
  // Style 1 separates the two shapes: the oval draws it, the round rectangle hands it back.
  round.borderStyle = 1;
  look_.DrawRoundRect(round);
  EXPECT_EQ(round.notDrawn, 1);

  // Oval (10, 10)-(70, 50): its top at (40, 10), bottom (40, 49), left (10, 30).
  const struct {
    // A raised oval has its light half at the upper left and a sunken one at the lower right, so
    // the points (40, 10) and (10, 30) share one colour and (40, 49) and (69, 30) the other. Style
    // 5 has no halves: its four one-pixel rings have the same colour all round, with white at both
    // 10 and 49 and black at both 13 and 46.
    SInt16 style;
    SInt32 fore;
    std::vector<PixelCase> pixels;
  } drawn[] = {
      {1, 0, {{40, 10, kBlack}, {40, 49, kBlack}, {40, 11, kRed}}},
      {3, -1, {{40, 10, kWhite}, {10, 30, kWhite}, {40, 49, Grey(10)}, {69, 30, Grey(10)}}},
      {4, -1, {{40, 10, Grey(10)}, {10, 30, Grey(10)}, {40, 49, kWhite}, {69, 30, kWhite}}},
      // Another colour kind: the current colour, the upper left half in the
      // white pattern (the background colour) for raised ovals.
      {3, 0, {{40, 10, kWhite}, {40, 49, kBlack}}},
      {4, 0, {{40, 10, kBlack}, {40, 49, kWhite}}},
      // From the edge in: white, white, grey 3, black.
      {5,
       -1,
       {{40, 10, kWhite},
        {40, 11, kWhite},
        {40, 12, Grey(3)},
        {40, 13, kBlack},
        {40, 14, kRed},
        {10, 30, kWhite},
        {12, 30, Grey(3)},
        {13, 30, kBlack},
        {40, 49, kWhite},
        {40, 46, kBlack}}},
  };
  for (const auto& c : drawn) {
    Clear();
    VIObj oval(kLookOval, Rect{10, 10, 50, 70});
    oval.borderStyle = c.style;
    oval.foreColour = c.fore;
    look_.DrawOval(oval);
    EXPECT_EQ(oval.notDrawn, 0) << c.style;
    ExpectPixels(c.pixels,
                 "oval style " + std::to_string(c.style) + " kind " + std::to_string(c.fore));
  }

  Clear();
  // The earlier style 1 drawing left the flag at 1. It is cleared by hand so that a 0 afterwards
  // proves that style 5 did not set it.
  round.notDrawn = 0;
  round.borderStyle = 5;
  look_.DrawRoundRect(round);
  EXPECT_EQ(round.notDrawn, 0);
  // The round rectangle takes its rings from the shared interface colours, not from the grey ramp,
  // so the expected pixels are read from the same set. SetUp has put that set back to its
  // defaults.
  const InterfaceColorSet& colors = InterfaceColors();
  ExpectPixels({{40, 10, Hex(colors.highlight)},
                {40, 11, Hex(colors.face)},
                {40, 12, Hex(colors.face)},
                {40, 13, Hex(colors.shadow)},
                {40, 14, kRed},
                {40, 46, Hex(colors.shadow)}},
               "round rectangle style 5");
}

TEST_F(PlatinumShapesTest, TheBackgroundIsGreyThree) {
  // The border style and colours are left as VIObj sets them, because the fill must not depend on
  // them. The samples cover both ends of the rectangle and the first pixel beyond its left and
  // right sides.
  VIObj background(kLookBackground, Rect{10, 10, 30, 40});
  look_.DrawBackground(background);
  ExpectPixels({{10, 10, Grey(3)}, {39, 29, Grey(3)}, {40, 29, kRed}, {9, 10, kRed}}, "background");
}

// -- lines and splitters --

TEST_F(PlatinumShapesTest, LinesByStyleAndDirection) {
  // A line runs between the corners of its rectangle, so no height means horizontal and no width
  // means vertical. The line still has thickness and is painted below or to the right of such an
  // empty rectangle.
  const Rect horizontal = {20, 10, 20, 60};
  const Rect vertical = {10, 30, 50, 30};
  const Rect diagonal = {10, 10, 30, 30};
  // A raised or sunken line is two lines, the second moved by (1, 1): white covers h 10 to 59 on
  // row 20, and grey 7 covers h 11 to 60 on row 21, one pixel past the rectangle's right end.
  // Style 5 needs three rows. A diagonal in style 5 reaches further still, to (34, 30), four
  // pixels right of the corner.
  const struct {
    const char* what;
    Rect r;
    SInt16 style;
    UInt8 rising;
    // The pen hangs right of and below its point, so a plain line has to stop early by the size of
    // the pen. With a pen 3 wide the end at 60 becomes 57, which paints 57 to 59; with one 3 high
    // a vertical line ending at 50 stops at 47 and paints down to 49.
    SInt16 penWidth, penHeight;
    std::vector<PixelCase> pixels;
  } cases[] = {
      {"horizontal raised",
       horizontal,
       3,
       0,
       1,
       1,
       {{10, 20, kWhite},
        {59, 20, kWhite},
        {60, 20, kRed},
        {10, 21, kRed},
        {11, 21, Grey(7)},
        {60, 21, Grey(7)}}},
      {"horizontal sunken",
       horizontal,
       4,
       0,
       1,
       1,
       {{10, 20, Grey(7)}, {59, 20, Grey(7)}, {11, 21, kWhite}, {60, 21, kWhite}}},
      {"horizontal triple",
       horizontal,
       5,
       0,
       1,
       1,
       {{10, 20, kWhite},
        {10, 21, kWhite},
        {59, 20, kWhite},
        {60, 20, kRed},
        {11, 21, Grey(3)},
        {59, 21, Grey(3)},
        {60, 21, Grey(7)},
        {11, 22, Grey(7)},
        {60, 22, Grey(7)},
        {10, 22, kRed}}},
      {"vertical raised",
       vertical,
       3,
       0,
       1,
       1,
       {{30, 10, kWhite},
        {30, 49, kWhite},
        {30, 50, kRed},
        {31, 10, kRed},
        {31, 11, Grey(7)},
        {31, 50, Grey(7)}}},
      {"vertical triple",
       vertical,
       5,
       0,
       1,
       1,
       {{30, 10, kWhite},
        {31, 10, kWhite},
        {30, 49, kWhite},
        {31, 11, Grey(3)},
        {31, 49, Grey(3)},
        {31, 50, Grey(7)},
        {32, 50, Grey(7)},
        {32, 11, Grey(7)},
        {32, 10, kRed}}},
      // A diagonal raised or sunken line is one line in the current colour.
      {"diagonal raised",
       diagonal,
       3,
       0,
       1,
       1,
       {{10, 10, kBlack}, {30, 30, kBlack}, {20, 20, kBlack}}},
      {"diagonal triple",
       diagonal,
       5,
       0,
       1,
       1,
       {{12, 11, Grey(7)}, {30, 30, Grey(7)}, {14, 10, kWhite}, {34, 30, kWhite}}},
      // Plain lines end so the pen stays inside the rectangle.
      {"horizontal plain",
       horizontal,
       1,
       0,
       1,
       1,
       {{10, 20, kBlack}, {59, 20, kBlack}, {60, 20, kRed}}},
      {"horizontal plain, wide pen",
       horizontal,
       1,
       0,
       3,
       2,
       {{10, 20, kBlack}, {59, 21, kBlack}, {60, 20, kRed}, {30, 22, kRed}}},
      {"vertical plain, wide pen",
       vertical,
       1,
       0,
       2,
       3,
       {{30, 10, kBlack}, {31, 49, kBlack}, {30, 50, kRed}, {32, 30, kRed}}},
      {"rising plain", diagonal, 1, 1, 1, 1, {{10, 29, kBlack}, {29, 10, kBlack}, {10, 10, kRed}}},
      // Dotted: the grey pattern, its clear bits in the background colour.
      {"horizontal dotted",
       horizontal,
       2,
       0,
       1,
       1,
       {{10, 20, kBlack}, {11, 20, kWhite}, {60, 20, kRed}}},
      {"falling plain", diagonal, 1, 0, 1, 1, {{10, 10, kBlack}, {29, 29, kBlack}, {10, 29, kRed}}},
      {"rising raised", Rect{10, 10, 30, 30}, 3, 1, 1, 1, {{10, 30, kBlack}, {30, 10, kBlack}}},
  };
  for (const auto& c : cases) {
    Clear();
    // This has to follow Clear, whose PenNormal would set the pen back to one pixel.
    PenSize(c.penWidth, c.penHeight);
    VIObj line(kLookLine, c.r);
    line.borderStyle = c.style;
    line.lineRising = c.rising;
    look_.DrawLine(line);
    EXPECT_EQ(line.notDrawn, 0) << c.what;
    ExpectPixels(c.pixels, c.what);
  }
  // Unlike an oval, a line in a style the look does not know is not handed back to the caller: it
  // is simply not drawn, and notDrawn stays 0.
  for (SInt16 style : {0, 6, -1}) {
    Clear();
    VIObj line(kLookLine, horizontal);
    line.borderStyle = style;
    look_.DrawLine(line);
    EXPECT_EQ(line.notDrawn, 0) << "a line sets no flag";
    ExpectNothingDrawn("line style " + std::to_string(style));
  }
}

TEST_F(PlatinumShapesTest, SplittersDrawTheirLineAlongTheLongerSide) {
  // The splitter is 100 wide and 3 high, so its line runs across, at the rectangle's top edge, as
  // if the height were none. It then follows the rules for lines: white on row 30 from 0 to 99 and
  // grey 7 on row 31 from 1 to 100, with row 32 left bare.
  VIObj splitter(kLookSplitter, Rect{30, 0, 33, 100});
  splitter.borderStyle = 3;
  // Set so that the drawing has something to clear. A splitter's line is never a diagonal, and a
  // rising flag left in the object must not affect it.
  splitter.lineRising = 1;
  look_.DrawSplitter(splitter);
  EXPECT_EQ(splitter.lineRising, 0);
  ExpectPixels({{0, 30, kWhite},
                {99, 30, kWhite},
                {1, 31, Grey(7)},
                {100, 31, Grey(7)},
                {0, 31, kRed},
                {50, 32, kRed}},
               "horizontal raised splitter");

  Clear();
  // Here the height of 60 is the longer side, so the line goes down at h 50, the rectangle's left
  // edge.
  VIObj upright(kLookSplitter, Rect{0, 50, 60, 53});
  upright.borderStyle = 4;
  look_.DrawSplitter(upright);
  ExpectPixels(
      {{50, 0, Grey(7)}, {50, 59, Grey(7)}, {51, 1, kWhite}, {51, 60, kWhite}, {52, 30, kRed}},
      "vertical sunken splitter");

  Clear();
  VIObj none(kLookSplitter, Rect{30, 0, 33, 100});
  none.borderStyle = 0;
  look_.DrawSplitter(none);
  ExpectNothingDrawn("style 0");
}

// -- button grids --

TEST_F(PlatinumShapesTest, GridCellsDivideTheGridLessOnePixel) {
  // One pixel is held back for the closing line, leaving 99 by 39 to divide. Three columns give
  // edges at 0, 33, 66 and 99. Two rows meet at 10 + 19.5, cut to 29, yet the second still ends at
  // 49, so the rounding does not build up. Neighbouring cells share an edge. Cells count from 1
  // along each row, which puts cell 5 of 3 by 2 in the middle of the second row.
  const Rect grid = {10, 0, 50, 100};  // 100 wide, 40 high
  const struct {
    SInt16 cell, columns, rows;
    bool found;
    Rect expected;
  } cases[] = {
      {1, 3, 1, true, {10, 0, 49, 33}},
      {2, 3, 1, true, {10, 33, 49, 66}},
      {3, 3, 1, true, {10, 66, 49, 99}},
      {5, 3, 2, true, {29, 33, 49, 66}},
      {1, 3, 2, true, {10, 0, 29, 33}},
      {4, 3, 1, false, {}},
      {0, 3, 1, false, {}},
      {-1, 3, 1, false, {}},
      {1, 0, 1, false, {}},
      {1, 3, 0, false, {}},
      // Two negative counts make no positive number of cells.
      {1, -2, -3, false, {}},
  };
  for (const auto& c : cases) {
    const Rect untouched = {1, 2, 3, 4};
    // When no cell is found the output must keep what it held, so it starts with values that no
    // cell of this grid has.
    Rect out = untouched;
    EXPECT_EQ(look_.GetGridCellRect(grid, c.cell, c.columns, c.rows, &out), c.found)
        << c.cell << " of " << c.columns << " x " << c.rows;
    const Rect& expected = c.found ? c.expected : untouched;
    EXPECT_TRUE(EqualRect(&out, &expected))
        << c.cell << " of " << c.columns << " x " << c.rows << ": " << out.top << " " << out.left
        << " " << out.bottom << " " << out.right;
  }

  const Rect square = {0, 0, 100, 100};
  // A point on a boundary counts for the cell before it; the last pixel
  // row and column for the last cells.
  const struct {
    // The edges are at 0, 33, 66 and 99 both ways, so (33, 33) is still in cell 1 and (34, 34)
    // already in cell 5. Points outside the square give the -7 passed in; a negative number cannot
    // be mistaken for a cell.
    SInt16 h, v, expected;
  } finds[] = {
      {0, 0, 1},   {99, 99, 9}, {99, 0, 3},   {0, 99, 7},   {33, 33, 1},
      {34, 34, 5}, {50, 50, 5}, {100, 5, -7}, {5, 100, -7}, {-1, 5, -7},
  };
  for (const auto& f : finds) {
    // The fields are set by name because a Point stores v before h, and a braced pair in the
    // table's order would swap them.
    Point where;
    where.h = f.h;
    where.v = f.v;
    EXPECT_EQ(look_.FindGridCell(square, 3, 3, -7, where), f.expected)
        << "(" << f.h << ", " << f.v << ")";
  }
}

TEST_F(PlatinumShapesTest, AButtonGridShowsBevelledLinesAndItsSelectedCellPressed) {
  const auto drawGrid = [&](const unsigned char* title, SInt32 value) {
    Clear();
    // One blue pixel at (50, 20), inside cell 2, stands for the picture under the grid. It is
    // painted before the grid, so its place afterwards tells whether the cell's contents were
    // moved.
    const Rect marker = {20, 50, 21, 51};
    const RGBColor blue = {0, 0, 0xFFFF};
    RGBForeColor(&blue);
    PaintRect(&marker);
    ForeColor(blackColor);
    VIObj grid(kLookButtonGrid, Rect{10, 10, 40, 100});
    // The title is a Pascal string, a length byte and then the text, and here it carries the
    // grid's size: "3;1" means three columns and one row.
    grid.title = title;
    grid.value = value;
    look_.DrawButtonGrid(grid);
  };
  // Three columns at x = 10, 39, 69 and 99; one row from 10 to 39.
  static const unsigned char kThreeByOne[] = {3, '3', ';', '1'};
  // The grid is 90 wide, so 89 pixels are divided: 10 + 29.67 is cut to 39, 10 + 59.33 to 69, and
  // the last edge is 99. None of the samples lies inside cell 2, which is why the same list holds
  // whether that cell is pressed or not.
  const std::vector<PixelCase> lines = {
      {10, 20, kBlack},  {39, 20, kBlack}, {69, 20, kBlack},  {99, 20, kBlack}, {11, 20, kWhite},
      {38, 20, Grey(7)}, {70, 20, kWhite}, {98, 20, Grey(7)}, {20, 10, kBlack}, {20, 11, kWhite},
      {20, 38, Grey(7)}, {20, 39, kBlack}, {9, 20, kRed},     {100, 20, kRed},
  };
  drawGrid(kThreeByOne, 2);
  ExpectPixels(lines, "3 x 1 grid");
  // Cell 2 (39 to 69) pressed: its picture moved by (1, 1), then grey 7 and
  // grey 3 along its top and left inside.
  ExpectPixels({{40, 20, Grey(7)},
                {50, 11, Grey(7)},
                {41, 20, Grey(3)},
                {50, 12, Grey(3)},
                {51, 21, 0x0000FF},
                {50, 20, kRed}},
               "cell 2 pressed");
  // DrawButtonGrid is called directly here, without DrawObject around it, so it has to put back
  // the pen size and the colours by itself.
  PenState pen;
  GetPenState(&pen);
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  EXPECT_EQ(pen.pnSize.h, 1);
  EXPECT_EQ(Hex(fore), kBlack);
  EXPECT_EQ(Hex(back), kWhite);

  // A value naming no cell: the same lines, nothing pressed.
  for (SInt32 value : {0, -1, 4, 65538}) {
    drawGrid(kThreeByOne, value);
    ExpectPixels(lines, "value " + std::to_string(value));
    ExpectPixels({{40, 20, kWhite}, {50, 20, 0x0000FF}, {41, 20, kRed}},
                 "value " + std::to_string(value));
  }

  // No columns: one grid line at the left edge and no vertical bevels.
  static const unsigned char kNoColumns[] = {3, '0', ';', '1'};
  // With no columns there is nothing to divide the width by, and value 1 names no cell. The marker
  // staying at (50, 20) shows that nothing was pressed.
  drawGrid(kNoColumns, 1);
  ExpectPixels({{10, 20, kBlack},
                {11, 20, kRed},
                {9, 20, kRed},
                {39, 20, kRed},
                {20, 11, kWhite},
                {20, 10, kBlack},
                {50, 20, 0x0000FF}},
               "0 x 1 grid");
  const Rect grid = {10, 10, 40, 100};
  Rect cell;
  EXPECT_FALSE(look_.GetGridCellRect(grid, 1, 0, 1, &cell));
}

TEST_F(PlatinumShapesTest, GridCellsPressAndReleaseByOnePixel) {
  const Rect grid = {10, 10, 40, 100};
  const Rect marker = {20, 50, 21, 51};
  const RGBColor blue = {0, 0, 0xFFFF};
  RGBForeColor(&blue);
  PaintRect(&marker);
  // Cell 2 covers h 39 to 69, so the marker at (50, 20) is inside it and moves to (51, 21) with
  // the rest of the picture.
  look_.DrawGridCell(grid, 2, 3, 1, true);
  ExpectPixels({{40, 20, Grey(7)}, {41, 20, Grey(3)}, {51, 21, 0x0000FF}}, "pressed");
  // The world is not cleared in between, because the release works on the pressed picture: it
  // moves the contents back by one pixel and then paints the raised edges. Pressing and releasing
  // have to come in pairs, or the contents would drift.
  look_.DrawGridCell(grid, 2, 3, 1, false);
  // Released: white top and left, grey 7 bottom and right inside the cell,
  // the picture back where it was.
  ExpectPixels({{40, 20, kWhite},
                {50, 11, kWhite},
                {50, 38, Grey(7)},
                {68, 20, Grey(7)},
                {50, 20, 0x0000FF}},
               "released");
  Clear();
  // Cell 4 of three and a grid without columns have no rectangle, so DrawGridCell must return
  // before it moves or paints anything.
  look_.DrawGridCell(grid, 4, 3, 1, true);
  look_.DrawGridCell(grid, 1, 0, 1, true);
  ExpectNothingDrawn("no such cell");
}

TEST_F(PlatinumShapesTest, APressedFrameIsReleasedByMovingItsInsideBack) {
  const Rect marker = {20, 20, 21, 21};
  PaintRect(&marker);
  // Left at its defaults, the button goes through the releasing half: the pixel at (20, 20) ends
  // at (19, 19), and the red from its lower right takes its place.
  VIObj frame(kLookBevelButton, Rect{10, 10, 30, 40});
  look_.DrawFramePressed(frame);
  ExpectPixels({{19, 19, kBlack}, {20, 20, kRed}}, "moved up and left");
}

// -- area frames --

TEST_F(PlatinumShapesTest, AreaFramesByBorderStyleAndType) {
  // Area frames are painted outside the rectangle, so samples are given as distances from its top
  // left corner. The fixed coordinates 30 and 50 lie partway along the left and top sides, away
  // from the corners.
  const SInt16 T = 20, L = 20;
  const UInt32 ring = 0x6363CE;  // accent 9 of the default palette
  // Type 0 gets a line one pixel out with its raised border two out. Type 2 has no such line, and
  // its raised border is three out while its sunken one is two out. Style 5 is PlatinumFrameRect's
  // set of rings around a rectangle one pixel larger: rings at 0, 2 and 3 become 1, 3 and 4, and
  // the gap at 2 is where the focus ring goes.
  const struct {
    const char* what;
    SInt8 type;
    SInt16 style;
    bool focused;
    std::vector<PixelCase> pixels;
  } cases[] = {
      {"plain field", 0, 1, false, {{L - 1, T - 1, kBlack}, {L, T, kRed}, {L - 2, T - 2, kRed}}},
      {"raised field: black frame, raised border",
       0,
       3,
       false,
       {{L - 1, 30, kBlack}, {L - 2, 30, kWhite}, {L - 3, 30, kRed}, {50, T - 2, kWhite}}},
      {"sunken text",
       1,
       4,
       false,
       {{L - 1, 30, Grey(11)}, {L - 2, 30, Grey(6)}, {50, T - 2, Grey(6)}, {L - 3, 30, kRed}}},
      {"raised button area",
       2,
       3,
       false,
       {{L - 3, 30, kWhite}, {50, T - 3, kWhite}, {L - 2, 30, kRed}, {L - 1, 30, kRed}}},
      {"sunken button area",
       2,
       4,
       false,
       {{L - 2, 30, Grey(6)}, {50, T - 2, Grey(6)}, {L - 3, 30, kRed}}},
      {"style 5",
       0,
       5,
       false,
       {{L - 1, 30, Grey(7)}, {L - 2, 30, kRed}, {L - 3, 30, Grey(2)}, {L - 4, 30, kWhite}}},
      // Style 6 is sunken for a field but the stored style draws nothing
      // around the black frame.
      {"style 6 field", 0, 6, false, {{L - 1, 30, kBlack}, {L - 2, 30, kRed}}},
      {"style 6 button", 2, 6, false, {{L - 1, 30, kRed}, {L - 2, 30, kRed}}},
      {"no border", 0, 0, false, {{L - 1, 30, kRed}, {L - 2, 30, kRed}}},
      // Focused fields get the accent ring two out, two pixels wide; a
      // focused raised field shows its ring instead of its raised border.
      {"focused plain field",
       0,
       1,
       true,
       {{L - 1, 30, kBlack},
        {L - 2, 30, ring},
        {L - 3, 30, ring},
        {L - 4, 30, kRed},
        {50, T - 3, ring}}},
      {"focused raised field",
       0,
       3,
       true,
       {{L - 1, 30, kBlack}, {L - 2, 30, ring}, {L - 3, 30, ring}, {L - 4, 30, kRed}}},
      // Style 5's ring is one pixel, in the gap its border leaves.
      {"focused style 5",
       0,
       5,
       true,
       {{L - 1, 30, Grey(7)}, {L - 2, 30, ring}, {L - 3, 30, Grey(2)}, {L - 4, 30, kWhite}}},
      {"focused button area: no ring", 2, 1, true, {{L - 3, 30, kRed}, {L - 4, 30, kRed}}},
  };
  for (const auto& c : cases) {
    Clear();
    VIObj area(kLookArea, Rect{T, L, 40, 80});
    area.type = c.type;
    area.borderStyle = c.style;
    area.flags = c.focused ? kVIHasFocus : 0;
    look_.DrawAreaFrame(area);
    ExpectPixels(c.pixels, c.what);
    // The inside of the area has to stay untouched in each case, because the frame is drawn around
    // contents it does not own.
    ExpectPixels({{30, 30, kRed}}, c.what);
  }
}

// -- the drawing sequence --

TEST_F(PlatinumShapesTest, EveryDrawingLeavesThePortAsItFoundIt) {
  // The components differ from each other and from black and white, so a colour put back to a
  // default or with its components swapped is noticed. The pen, text mode and clip below are given
  // unusual values for the same reason.
  const RGBColor fore = {0x1111, 0x2222, 0x3333};
  const RGBColor back = {0xEEEE, 0xDDDD, 0xCCCC};
  static const unsigned char kTitle[] = {3, '3', ';', '2'};
  for (int pass = 0; pass < 2; ++pass) {
    PicHandle picture = nullptr;
    // In the second pass the calls are recorded into an open picture, where drawing goes to the
    // recording and not to the pixels. The port's state must be restored there just the same.
    if (pass == 1) picture = OpenPicture(&kBounds);
    RGBForeColor(&fore);
    RGBBackColor(&back);
    PenSize(2, 3);
    PenMode(patXor);
    MoveTo(7, 8);
    TextMode(srcBic);
    const Rect clip = {2, 3, 77, 118};
    ClipRect(&clip);
    RgnHandle clipBefore = NewRgn();
    // GetClip copies into a region the caller has made, so the copy stays as it was while the
    // drawings change the clip. Each region made in this test is disposed of here as well.
    GetClip(clipBefore);
    PenState penBefore;
    GetPenState(&penBefore);
    for (SInt16 category = 0; category < kLookCategoryCount; ++category) {
      // The range goes one past the known styles at both ends, so styles that draw nothing or are
      // handed back must restore the port too.
      for (SInt16 style = -1; style <= 7; ++style) {
        for (UInt8 flags : {UInt8(kVIAvailable | kVIHasFocus), UInt8(0)}) {
          VIObj element(category, Rect{10, 10, 40, 100});
          element.title = kTitle;
          // Type 0 makes the area a field, which together with the focus flag brings in the accent
          // ring. Style 5 below takes a colour kind so that the tinted frame is covered, and value
          // 5 presses a cell of the 3 by 2 grid.
          element.type = category == kLookArea ? 0 : 2;
          element.borderStyle = style;
          element.foreColour = style == 5 ? 0x336699 : -1;
          element.backColour = -2;
          element.flags = flags;
          element.value = 5;
          const std::string what = std::string(pass ? "recorded " : "") + "category " +
                                   std::to_string(category) + " style " + std::to_string(style);
          look_.DrawObject(element, 0, true, false);
          PenState pen;
          GetPenState(&pen);
          RGBColor f, b;
          GetForeColor(&f);
          GetBackColor(&b);
          RgnHandle clipAfter = NewRgn();
          GetClip(clipAfter);
          EXPECT_TRUE(EqualRgn(clipBefore, clipAfter)) << what;
          DisposeRgn(clipAfter);
          EXPECT_EQ(pen.pnLoc.h, penBefore.pnLoc.h) << what;
          EXPECT_EQ(pen.pnLoc.v, penBefore.pnLoc.v) << what;
          EXPECT_EQ(pen.pnSize.h, penBefore.pnSize.h) << what;
          EXPECT_EQ(pen.pnSize.v, penBefore.pnSize.v) << what;
          EXPECT_EQ(pen.pnMode, penBefore.pnMode) << what;
          EXPECT_EQ(std::memcmp(&pen.pnPat, &penBefore.pnPat, sizeof pen.pnPat), 0) << what;
          EXPECT_EQ(Hex(f), Hex(fore)) << what;
          EXPECT_EQ(Hex(b), Hex(back)) << what;
          CGrafPtr port = nullptr;
          GDHandle device = nullptr;
          GetGWorld(&port, &device);
          // The text mode is read from whichever port is current now. It was set on the test's
          // world, so a drawing that left another port in place would normally show up here as
          // well.
          EXPECT_EQ(GetPortTextMode(port), srcBic) << what;
        }
      }
    }
    DisposeRgn(clipBefore);
    // The recording has to be closed before its handle can be disposed of.
    if (picture != nullptr) {
      ClosePicture();
      KillPicture(picture);
    }
    PenNormal();
    // PenNormal does not touch the text mode, so it is put back separately.
    TextMode(srcOr);
  }
}

// Through an offscreen of the object's rectangle the pixels are those of
// the direct drawing (the grid's pressed cell moves its picture there too).
TEST_F(PlatinumShapesTest, TheOffscreenPathDrawsWhatTheDirectPathDraws) {
  static const unsigned char kGrid[] = {3, '3', ';', '2'};
  const struct {
    SInt16 category;
    SInt16 style;
    SInt8 type;
    UInt8 flags;
    SInt32 value;
  } cases[] = {
      {kLookRectangle, 5, 2, 0, 0},
      {kLookOval, 5, 2, 0, 0},
      // (No lines: their pens hang below and right of a rectangle of no
      // height or width, which an offscreen of the rectangle cuts off.)
      {kLookRoundRect, 5, 2, 0, 0},
      {kLookButtonGrid, 0, 22, kVIAvailable, 5},
      {kLookBackground, 0, 2, 0, 0},
  };
  for (const auto& c : cases) {
    const auto pixelsAfter = [&](bool offscreen) {
      Clear();
      // The marker lies inside the element's rectangle. If the offscreen did not start with the
      // world's pixels, the copy back would wipe out the marker wherever the element leaves it
      // showing.
      const Rect marker = {30, 40, 34, 44};
      PaintRect(&marker);
      VIObj element(c.category, Rect{12, 14, 60, 100});
      element.type = c.type;
      element.borderStyle = c.style;
      element.flags = c.flags;
      element.value = c.value;
      element.foreColour = -1;
      element.backColour = -2;
      element.title = kGrid;
      look_.DrawObject(element, 0, false, offscreen);
      // The whole world is compared, not just the element's rectangle, so pixels painted outside
      // it on one path count as a difference too. Rows are 120 long: a mismatch at index 3640 is
      // the pixel (40, 30).
      std::vector<UInt32> pixels;
      for (SInt16 v = 0; v < kBounds.bottom; ++v)
        for (SInt16 h = 0; h < kBounds.right; ++h) pixels.push_back(Pixel(h, v));
      return pixels;
    };
    // Each call begins with Clear, so the order in which the two arguments are evaluated does not
    // matter.
    EXPECT_EQ(pixelsAfter(true), pixelsAfter(false)) << "category " << c.category;
  }
}

TEST_F(PlatinumShapesTest, TheLooksShapesMatchTheirGolden) {
  // The defaults describe an available element of type 2 in the look's own colours; a call names
  // more than its rectangle and style only where it departs from them.
  const auto draw = [&](SInt16 category, Rect r, SInt16 style, SInt8 type = 2,
                        UInt8 flags = kVIAvailable, SInt32 fore = -1,
                        const unsigned char* title = nullptr, SInt32 value = 0) {
    VIObj element(category, r);
    element.type = type;
    element.borderStyle = style;
    element.flags = flags;
    element.foreColour = fore;
    element.backColour = -2;
    element.title = title;
    element.value = value;
    look_.DrawObject(element, 0, false, false);
  };
  // The background fills the whole world, so it must come first. The shapes then share one picture
  // without being cleared, which means that their rectangles need room for what is painted outside
  // them.
  draw(kLookBackground, kBounds, 0);
  draw(kLookRectangle, Rect{4, 4, 20, 28}, 3);
  draw(kLookRectangle, Rect{4, 32, 20, 56}, 4);
  draw(kLookRectangle, Rect{4, 60, 20, 84}, 5);
  draw(kLookRectangle, Rect{4, 88, 20, 116}, 5, 2, kVIAvailable, 0x3366CC);
  draw(kLookOval, Rect{24, 4, 44, 28}, 3);
  draw(kLookOval, Rect{24, 32, 44, 56}, 4);
  draw(kLookOval, Rect{24, 60, 44, 84}, 5);
  draw(kLookRoundRect, Rect{24, 88, 44, 116}, 5);
  draw(kLookLine, Rect{48, 4, 48, 40}, 3);
  draw(kLookLine, Rect{52, 4, 52, 40}, 4);
  draw(kLookLine, Rect{56, 4, 56, 40}, 5);
  draw(kLookLine, Rect{48, 44, 76, 44}, 5);
  draw(kLookLine, Rect{60, 4, 76, 36}, 5);
  draw(kLookSplitter, Rect{48, 50, 51, 70}, 3);
  // The focus ring reaches three pixels out, from h 49 to 72. That keeps it clear of the style 5
  // line at h 44 to 46 and of the grid that starts at 76.
  draw(kLookArea, Rect{56, 52, 72, 70}, 1, 0, kVIAvailable | kVIHasFocus);
  static const unsigned char kGrid[] = {3, '3', ';', '2'};
  // Value 5 is the middle cell of the second row, from (89, 61) to (102, 75), so the picture shows
  // a pressed cell with raised ones around it.
  draw(kLookButtonGrid, Rect{48, 76, 76, 116}, 0, 22, kVIAvailable, -1, kGrid, 5);
  // One image covers all the shapes above, so moving or adding one means making the golden anew.
  platform::draw::test::ExpectPortMatchesGolden(world_, "platinum-shapes", kPlatinumGoldens);
}

}  // namespace
}  // namespace forms::platinum_shapes_test
