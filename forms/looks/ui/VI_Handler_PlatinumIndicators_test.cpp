#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler_Platinum.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

namespace forms {
namespace {

constexpr const char* kGaugeGoldens = "forms/looks/ui/testdata/golden";

RGBColor GaugeGrey(UInt16 v) { return RGBColor{v, v, v}; }
const RGBColor kGaugeWhite = GaugeGrey(0xFFFF);
const RGBColor kGaugeBlack = GaugeGrey(0);

// A point as (h, v) and the colour expected there.
struct GaugePixel {
  SInt16 h, v;
  RGBColor color;
};

class PlatinumIndicatorsTest : public platform::test::GWorldsTest {
 protected:
  void SetUp() override {
    platform::sim::RegisterTestFont();
    GetGWorld(&savedPort_, &savedDevice_);
    world_ = World(32, Rect{0, 0, 256, 256});
    SetGWorld(world_, nullptr);
    Clear();
    TextFont(kTestFontFamily);
    TextSize(9);
    // The default accents: the theme is not asked.
    VI_Handler_Platinum::ResetPlatinumAccentPalette();
    VI_Handler_Platinum::PlatinumAccentPaletteLoaded = true;
  }
  void TearDown() override {
    VI_Handler_Platinum::ResetPlatinumAccentPalette();
    SetGWorld(savedPort_, savedDevice_);
    platform::sim::ResetFonts();
  }
  void Clear() {
    const Rect all = {0, 0, 256, 256};
    EraseRect(&all);
  }

  // A description of `category` over r whose title is `title` (minimum;
  // maximum; step; divisions; options), at `value` (none: no value), in the
  // shades of a grey (whose shades are the ramp's greys).
  VIObj& Indicator(SInt16 category, const Rect& r, const char* title, double value,
                   bool enabled = true, SInt32 backColour = 0x808080) {
    titles_.emplace_back(1, char(std::strlen(title)));
    titles_.back() += title;
    objects_.emplace_back(new VIObj(category, r));
    VIObj& o = *objects_.back();
    o.title = reinterpret_cast<ConstStringPtr>(titles_.back().data());
    o.flags = UInt8(enabled ? kVIAvailable : 0);
    if (value == value) {
      o.flags |= kVIEnterable;
      o.realValue = value;
    }
    o.foreColour = -1;
    o.backColour = backColour;
    return o;
  }

  static void ExpectPixels(const std::string& what, std::initializer_list<GaugePixel> table) {
    for (const GaugePixel& p : table) {
      RGBColor got;
      GetCPixel(p.h, p.v, &got);
      EXPECT_TRUE(got.red == p.color.red && got.green == p.color.green && got.blue == p.color.blue)
          << what << " at (" << p.h << ", " << p.v << "): " << std::hex << got.red << " "
          << got.green << " " << got.blue << " instead of " << p.color.red << " " << p.color.green
          << " " << p.color.blue;
    }
  }
  static bool AllWhite() {
    platform::RGBImage image;
    EXPECT_EQ(platform::draw::ReadPortImage(GetQDGlobalsThePortForTests(), &image), noErr);
    for (UInt8 byte : image.rgb)
      if (byte != 0xFF) return false;
    return true;
  }
  static CGrafPtr GetQDGlobalsThePortForTests() {
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    return port;
  }

  VI_Handler_Platinum look_;
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
  std::vector<std::string> titles_;
  std::vector<std::unique_ptr<VIObj>> objects_;
};

constexpr double kNoValue = __builtin_nan("");

TEST_F(PlatinumIndicatorsTest, AThermometersWellEmptyPartAndTube) {
  // 100 x 20 at 50 of 0..100 without a scale: the band 14 high from T + 1,
  // the inside (13, 12, 23, 108), the tube 48 pixels long ((100 - 4) / 2)
  // from 12 to 59, ending in the black cap line.
  look_.DrawTrack(Indicator(kLookThermometer, Rect{10, 10, 30, 110}, "0;100;0;0;0", 50));
  ExpectPixels("well", {
                           {10, 15, GaugeGrey(0xAAAA)},  // grey 6, left and top
                           {50, 11, GaugeGrey(0xAAAA)},
                           {109, 20, kGaugeWhite},  // white, right and bottom
                           {50, 24, kGaugeWhite},
                           {11, 18, kGaugeBlack},  // the black frame inside
                           {50, 12, kGaugeBlack},
                           {50, 23, kGaugeBlack},
                           {50, 10, kGaugeWhite},  // above the band
                       });
  ExpectPixels("empty part", {
                                 {60, 18, GaugeGrey(0x5555)},  // grey 11 at its left
                                 {61, 18, GaugeGrey(0x9999)},  // grey 7 inside it
                                 {80, 13, GaugeGrey(0x9999)},
                                 {80, 22, GaugeGrey(0xDDDD)},  // grey 3 bottom and right
                                 {107, 18, GaugeGrey(0xDDDD)},
                                 {80, 18, GaugeGrey(0xBBBB)},  // grey 5 inside
                             });
  ExpectPixels("tube", {
                           {12, 17, GaugeGrey(0x7777)},  // line 1: shade 9
                           {13, 16, GaugeGrey(0xEEEE)},  // line 2: 9 6 4 2 2 2 4 6 9 11
                           {13, 22, GaugeGrey(0x5555)},
                           {14, 13, GaugeGrey(0x5555)},  // body: 11 9 6 4 2 4 6 9 11 13
                           {14, 17, GaugeGrey(0xEEEE)},
                           {14, 22, GaugeGrey(0x3333)},
                           {56, 17, GaugeGrey(0xCCCC)},  // the last body line's 2 is a 4
                           {57, 13, GaugeGrey(0x5555)},  // cap: 11 9 11 ... 11 13
                           {57, 14, GaugeGrey(0x7777)},
                           {57, 17, GaugeGrey(0x5555)},
                           {57, 22, GaugeGrey(0x3333)},
                           {58, 13, GaugeGrey(0x5555)},  // 11 then 13
                           {58, 17, GaugeGrey(0x3333)},
                           {59, 17, kGaugeBlack},  // the cap line
                       });
}

TEST_F(PlatinumIndicatorsTest, TubesOfEdgeLengthsAndColours) {
  struct Case {
    const char* name;
    Rect r;
    const char* title;
    double value;
    SInt32 backColour;
    std::initializer_list<GaugePixel> pixels;
  } cases[] = {
      // No value: a bar of 21 pixels shows half a tube, one of 20 none.
      {"no value, 21 pixels",
       {10, 10, 30, 31},
       "0;100;0;0;0",
       kNoValue,
       0x808080,
       {{12, 17, GaugeGrey(0x7777)}, {13, 17, GaugeGrey(0xEEEE)}, {20, 17, GaugeGrey(0x5555)}}},
      {"no value, 20 pixels",
       {10, 10, 30, 30},
       "0;100;0;0;0",
       kNoValue,
       0x808080,
       {{12, 17, GaugeGrey(0x5555)}, {13, 17, GaugeGrey(0x9999)}}},
      // A tube of 4: its third line is all shade 11 across a horizontal bar
      // and shade 11 then 13 across a vertical one; the fourth is black.
      {"4 pixels, horizontal",
       {10, 10, 30, 110},
       "0;96;0;0;0",
       4,
       0x808080,
       {{14, 13, GaugeGrey(0x5555)}, {14, 14, GaugeGrey(0x5555)}, {15, 14, kGaugeBlack}}},
      {"4 pixels, vertical",
       {10, 10, 110, 30},
       "0;96;0;0;0",
       4,
       0x808080,
       {{13, 105, GaugeGrey(0x5555)},
        {14, 105, GaugeGrey(0x3333)},
        {22, 105, GaugeGrey(0x3333)},
        {13, 107, GaugeGrey(0x7777)},
        {18, 104, kGaugeBlack},
        {18, 103, GaugeGrey(0x5555)}}},
      // Tubes of 1 and 2 pixels: a black line, and a line of the ramp's grey 9
      // (not the accent shade) before it.
      {"1 pixel",
       {10, 10, 30, 110},
       "0;96;0;0;0",
       1,
       -1,
       {{12, 17, kGaugeBlack}, {13, 17, GaugeGrey(0x5555)}}},
      {"2 pixels",
       {10, 10, 30, 110},
       "0;96;0;0;0",
       2,
       -1,
       {{12, 17, GaugeGrey(0x7777)}, {12, 13, GaugeGrey(0x7777)}, {13, 17, kGaugeBlack}}},
      // The look's own colours take the accent palette: the body's middle
      // pixel line (shade 2) is entry 0, its first (shade 11) entry 4.
      {"accents",
       {10, 10, 30, 110},
       "0;100;0;0;0",
       50,
       -1,
       {{14, 17, GaugeGrey(0xEFEF)},
        {14, 13, RGBColor{0x3131, 0x3131, 0x9C9C}},
        {12, 17, RGBColor{0x6363, 0x6363, 0xCECE}}}},
      // A colour's shades keep its hue: shade 2 of pure red is a light red.
      {"a red base",
       {10, 10, 30, 110},
       "0;100;0;0;0",
       50,
       0xFF0000,
       {{14, 17, RGBColor{0xFFFF, 0xDDDD, 0xDDDD}}, {59, 17, kGaugeBlack}}},
      // No range: an empty tube.
      {"maximum equal to minimum",
       {10, 10, 30, 110},
       "5;5;0;0;0",
       5,
       0x808080,
       {{12, 17, GaugeGrey(0x5555)}, {13, 17, GaugeGrey(0x9999)}}},
  };
  for (const Case& c : cases) {
    Clear();
    look_.DrawTrack(Indicator(kLookThermometer, c.r, c.title, c.value, true, c.backColour));
    ExpectPixels(c.name, c.pixels);
  }
}

TEST_F(PlatinumIndicatorsTest, ADisabledThermometerKeepsItsPartsInTheDisabledColours) {
  look_.DrawTrack(Indicator(kLookThermometer, Rect{10, 10, 30, 110}, "0;100;0;0;0", 50, false));
  ExpectPixels("disabled", {
                               {10, 15, kGaugeWhite},  // no well
                               {50, 12, kGaugeWhite},
                               {60, 18, kGaugeWhite},        // the empty part framed white,
                               {61, 18, GaugeGrey(0x5555)},  // then grey 11,
                               {80, 18, GaugeGrey(0xCCCC)},  // painted grey 4
                               {80, 13, kGaugeWhite},
                               {80, 14, GaugeGrey(0x5555)},
                               {12, 18, kGaugeWhite},        // the filled part inset by 1:
                               {13, 18, GaugeGrey(0x5555)},  // framed grey 11,
                               {30, 14, GaugeGrey(0x5555)},
                               {30, 18, GaugeGrey(0xAAAA)},  // its shade 6 inside
                           });
}

TEST_F(PlatinumIndicatorsTest, ARulersGrooveThumbAndLabelsOnTop) {
  // Labels above: the bar loses 15 at the top and 12 ("99999" is 15
  // wide) at each end: (25, 22, 60, 198). Thumb 14 at 50: its position
  // 162 / 2 + 7 = 88, so it spans 103..117 and from b.T + 8 to b.T + 24;
  // the groove from b.T + 13 to b.T + 20.
  look_.DrawRuler(Indicator(kLookRuler, Rect{10, 10, 60, 210}, "0;100;10;10;3", 50));
  ExpectPixels("groove", {
                             {50, 38, GaugeGrey(0xAAAA)},  // the etched rim's top
                             {50, 39, kGaugeBlack},        // the rounded edge
                             {50, 41, GaugeGrey(0xAAAA)},  // the face
                             {50, 43, kGaugeBlack},
                             {50, 44, kGaugeWhite},  // the rim's light bottom
                             {50, 37, kGaugeWhite},
                         });
  ExpectPixels("thumb pointing up", {
                                        {110, 33, kGaugeBlack},  // its tip
                                        {110, 32, kGaugeWhite},
                                        {110, 48, kGaugeBlack},  // its flat bottom
                                        {110, 49, kGaugeWhite},
                                        {103, 45, kGaugeBlack},  // its sides
                                        {102, 45, kGaugeWhite},
                                        {117, 45, kGaugeBlack},
                                        {118, 45, kGaugeWhite},
                                    });
  // The first label, "0", centred on r.L = b.L + 8 = 30 with its baseline
  // at r.T - descent - leading = 22: the test font's glyph frame.
  ExpectPixels("label", {{29, 18, kGaugeBlack}, {29, 22, kGaugeWhite}, {29, 14, kGaugeWhite}});

  // Graduations go by the division count, labels by the step: 4 divisions
  // of 40 pixels from 30, labelled 0, 50, ... 200; "200" (11 wide: glyph
  // frames of 4, 2 and 2) centred on 190.
  Clear();
  look_.DrawRuler(Indicator(kLookRuler, Rect{10, 10, 60, 210}, "0;100;50;4;3", 50));
  ExpectPixels("labels by step", {{29, 18, kGaugeBlack},
                                  {184, 18, kGaugeWhite},
                                  {185, 18, kGaugeBlack},
                                  {194, 18, kGaugeBlack},
                                  {195, 18, kGaugeWhite}});

  // A vertical ruler's thumb spans b.L to b.L + 16 on either side of its
  // scale; it points at the scale with its tip at T + 6 .. T + 8.
  for (const auto& [options, barLeft] : {std::pair{"18", 10}, std::pair{"19", 30}}) {
    Clear();
    const std::string title = std::string("0;100;10;10;") + options;
    look_.DrawRuler(Indicator(kLookRuler, Rect{10, 10, 110, 60}, title.c_str(), 50));
    // The bar from 15 to 105: the thumb at (90 - 14) / 2 + 7 = 45 from the
    // bottom, from 53 to 68, its tip at 59..61.
    const SInt16 l = SInt16(barLeft);
    ExpectPixels(title, {{l, 60, kGaugeBlack},
                         {SInt16(l + 15), 60, kGaugeBlack},
                         {SInt16(l + 16), 60, kGaugeWhite}});
  }
}

TEST_F(PlatinumIndicatorsTest, ScalesFollowTheDivisionCountWithinItsLimits) {
  // Tick marks only, below: the bar (10, 22, 25, 198), the scale inset by 8
  // (30..190) with its ticks from r.T + 18 = 28. Divisions decide where
  // they go; none at all, or more than 30,000, draw no scale.
  struct Case {
    const char* divisions;
    bool ticks;
  } cases[] = {{"10", true}, {"4", true}, {"0", false}, {"40000", false}, {"-3", false}};
  for (const Case& c : cases) {
    Clear();
    const std::string title = std::string("0;100;10;") + c.divisions + ";16";
    look_.DrawRuler(Indicator(kLookRuler, Rect{10, 10, 40, 210}, title.c_str(), 0));
    const RGBColor mark = c.ticks ? kGaugeBlack : kGaugeWhite;
    ExpectPixels(title, {{190, 30, mark}, {190, 34, c.ticks ? GaugeGrey(0x9999) : kGaugeWhite}});
    if (c.ticks) {
      // The enabled mark: white left and above, black, grey 7 right and below.
      ExpectPixels(title,
                   {{189, 30, kGaugeWhite}, {191, 30, GaugeGrey(0x9999)}, {190, 27, kGaugeWhite}});
      const SInt16 second = SInt16(30 + 160 / std::atoi(c.divisions));
      ExpectPixels(title, {{second, 30, kGaugeBlack}});
    }
  }
  // A thermometer's scale is inset by 2 only: its first mark at 24, below
  // its band (13..27).
  Clear();
  look_.DrawTrack(Indicator(kLookThermometer, Rect{10, 10, 40, 210}, "0;100;10;10;16", 50));
  ExpectPixels("thermometer",
               {{24, 30, kGaugeBlack}, {30, 30, kGaugeWhite}, {40, 27, kGaugeWhite}});
  // Disabled marks: one grey-9 line from y0 - 1 to y0 + 6.
  Clear();
  look_.DrawRuler(Indicator(kLookRuler, Rect{10, 10, 40, 210}, "0;100;10;10;16", 0, false));
  ExpectPixels(
      "disabled",
      {{190, 27, GaugeGrey(0x7777)}, {190, 34, GaugeGrey(0x7777)}, {191, 30, kGaugeWhite}});
}

TEST_F(PlatinumIndicatorsTest, ARulersThumbWithoutARange) {
  // No scale: the bar is the rectangle, the round thumb 12 wide from b.T to
  // b.T + 16. Maximum equal to minimum puts it at the start (its frame's
  // top at 10 from 10 + 2); maximum below minimum draws none.
  look_.DrawRuler(Indicator(kLookRuler, Rect{10, 10, 30, 110}, "5;5;0;0;0", 5));
  ExpectPixels("no range", {{16, 10, kGaugeBlack}, {60, 10, kGaugeWhite}, {60, 16, kGaugeBlack}});
  Clear();
  look_.DrawRuler(Indicator(kLookRuler, Rect{10, 10, 30, 110}, "100;0;0;0;0", 50));
  for (SInt16 h = 10; h < 110; h += 7) ExpectPixels("reversed", {{h, 10, kGaugeWhite}});
  ExpectPixels("reversed: the groove is still drawn", {{60, 16, kGaugeBlack}});
}

TEST_F(PlatinumIndicatorsTest, DialsAtTheirEnds) {
  struct Case {
    const char* name;
    double value;
    std::initializer_list<GaugePixel> pixels;
  } cases[] = {
      // At the minimum: no needle, no value fill, no base shading.
      {"minimum",
       0,
       {{30, 50, GaugeGrey(0xCCCC)},
        {90, 50, GaugeGrey(0xCCCC)},
        {60, 30, GaugeGrey(0xCCCC)},
        {40, 58, GaugeGrey(0xCCCC)},
        {60, 59, kGaugeWhite}}},
      // Half way: the value fill from 9 o'clock to 12, the needle straight
      // up to (60, 58), the base shaded from the left to the centre.
      {"middle",
       50,
       {{30, 50, GaugeGrey(0xAAAA)},
        {90, 50, GaugeGrey(0xCCCC)},
        {60, 30, GaugeGrey(0x5555)},
        {40, 58, GaugeGrey(0x5555)},
        {40, 57, GaugeGrey(0x8888)},
        {80, 58, GaugeGrey(0xCCCC)},
        {60, 59, kGaugeWhite}}},
      // At the maximum: no grey-4 remainder, the base shaded across.
      {"maximum",
       100,
       {{30, 50, GaugeGrey(0xAAAA)},
        {90, 50, GaugeGrey(0xAAAA)},
        {100, 58, GaugeGrey(0x5555)},
        {100, 57, GaugeGrey(0x8888)},
        {60, 59, kGaugeWhite}}},
  };
  for (const Case& c : cases) {
    Clear();
    look_.DrawDial(Indicator(kLookDial, Rect{10, 10, 60, 110}, "0;100;0;0;0", c.value));
    ExpectPixels(c.name, c.pixels);
    ExpectPixels(c.name,
                 {{60, 60, kGaugeWhite}, {60, 9, kGaugeWhite}});  // clipped to the rectangle
  }
  // No range: the angle is 0.
  Clear();
  look_.DrawDial(Indicator(kLookDial, Rect{10, 10, 60, 110}, "7;7;0;0;0", 7));
  ExpectPixels("no range", {{30, 50, GaugeGrey(0xCCCC)}, {60, 30, GaugeGrey(0xCCCC)}});
}

TEST_F(PlatinumIndicatorsTest, OptionWord63LeavesThermometersAndRulersUndrawn) {
  look_.DrawTrack(Indicator(kLookThermometer, Rect{10, 10, 30, 110}, "0;100;10;10;63", 50));
  look_.DrawRuler(Indicator(kLookRuler, Rect{40, 10, 80, 110}, "0;100;10;10;63", 50));
  EXPECT_TRUE(AllWhite());
  look_.DrawDial(Indicator(kLookDial, Rect{100, 10, 150, 110}, "0;100;10;10;63", 50));
  EXPECT_FALSE(AllWhite()) << "a dial is still drawn";
}

TEST_F(PlatinumIndicatorsTest, DrawingsLeaveThePortAsTheyFoundIt) {
  const RGBColor fore = {0x1111, 0x2222, 0x3333};
  const RGBColor back = {0xEEEE, 0xDDDD, 0xCCCC};
  RGBForeColor(&fore);
  RGBBackColor(&back);
  PenSize(2, 3);
  TextMode(srcBic);
  const Rect clip = {2, 3, 250, 240};
  ClipRect(&clip);
  for (bool enabled : {true, false})
    for (const char* title : {"0;100;10;10;0", "0;100;10;10;18", "0;100;10;10;19"}) {
      const std::string what = std::string(title) + (enabled ? "" : " disabled");
      for (SInt16 category : {kLookThermometer, kLookRuler, kLookDial})
        for (const Rect& r : {Rect{10, 10, 50, 200}, Rect{10, 10, 200, 50}}) {
          VIObj& o = Indicator(category, r, title, 30, enabled);
          look_.DrawElement(o);
          RGBColor f, b;
          GetForeColor(&f);
          GetBackColor(&b);
          EXPECT_TRUE(f.red == fore.red && f.blue == fore.blue) << what << category;
          EXPECT_TRUE(b.red == back.red && b.blue == back.blue) << what << category;
          PenState pen;
          GetPenState(&pen);
          EXPECT_TRUE(pen.pnSize.h == 2 && pen.pnSize.v == 3 && pen.pnMode == patCopy)
              << what << category;
          Pattern black;
          GetQDGlobalsBlack(&black);
          EXPECT_EQ(std::memcmp(&pen.pnPat, &black, sizeof black), 0) << what << category;
          EXPECT_EQ(GetPortTextMode(world_), srcBic) << what << category;
          RgnHandle now = NewRgn();
          GetClip(now);
          Rect box;
          GetRegionBounds(now, &box);
          DisposeRgn(now);
          EXPECT_TRUE(box.top == 2 && box.left == 3 && box.bottom == 250 && box.right == 240)
              << what << category;
        }
    }
}

TEST_F(PlatinumIndicatorsTest, APictureRecordsWhatTheWorldShows) {
  // Everything goes through the bottlenecks: played back, a recording of
  // the enabled indicators gives the pixels drawn directly.
  const auto drawAll = [this] {
    look_.DrawTrack(Indicator(kLookThermometer, Rect{4, 4, 40, 124}, "0;100;25;4;18", 40));
    look_.DrawTrack(Indicator(kLookThermometer, Rect{4, 130, 100, 170}, "0;100;25;4;19", 60));
    look_.DrawRuler(Indicator(kLookRuler, Rect{44, 4, 80, 124}, "0;100;25;4;19", 75));
    look_.DrawRuler(Indicator(kLookRuler, Rect{84, 4, 104, 124}, "0;100;0;0;0", 30));
    look_.DrawRuler(Indicator(kLookRuler, Rect{110, 130, 206, 170}, "0;100;25;4;18", 25));
    look_.DrawDial(Indicator(kLookDial, Rect{110, 4, 150, 84}, "0;100;0;0;0", 70));
  };
  drawAll();
  platform::RGBImage direct;
  ASSERT_EQ(platform::draw::ReadPortImage(world_, &direct), noErr);
  GWorldPtr played = World(32, Rect{0, 0, 256, 256});
  SetGWorld(played, nullptr);
  TextFont(kTestFontFamily);
  TextSize(9);
  const Rect frame = {0, 0, 256, 256};
  PicHandle picture = OpenPicture(&frame);
  ASSERT_NE(picture, nullptr);
  drawAll();
  ClosePicture();
  DrawPicture(picture, &frame);
  KillPicture(picture);
  platform::RGBImage replayed;
  ASSERT_EQ(platform::draw::ReadPortImage(played, &replayed), noErr);
  EXPECT_TRUE(direct.rgb == replayed.rgb);
  SetGWorld(world_, nullptr);
}

TEST_F(PlatinumIndicatorsTest, TheIndicatorsMatchTheirGolden) {
  test::NamingLooks framework;
  // Thermometers: plain, scale below, scale above, vertical with scales on
  // either side, disabled, accented.
  look_.DrawTrack(Indicator(kLookThermometer, Rect{4, 4, 24, 124}, "0;100;10;10;0", 70));
  look_.DrawTrack(Indicator(kLookThermometer, Rect{28, 4, 64, 124}, "0;100;25;4;18", 40));
  look_.DrawTrack(Indicator(kLookThermometer, Rect{68, 4, 104, 124}, "0;100;25;4;19", 90));
  look_.DrawTrack(Indicator(kLookThermometer, Rect{108, 4, 128, 124}, "0;100;0;0;0", 30, false));
  look_.DrawTrack(Indicator(kLookThermometer, Rect{132, 4, 152, 124}, "0;100;0;0;0", 60, true, -1));
  look_.DrawTrack(Indicator(kLookThermometer, Rect{156, 4, 252, 44}, "0;100;25;4;18", 60));
  look_.DrawTrack(Indicator(kLookThermometer, Rect{156, 50, 252, 90}, "0;100;25;4;19", 20));
  // Rulers: round thumbs, pointed thumbs in the four directions, disabled.
  look_.DrawRuler(Indicator(kLookRuler, Rect{4, 128, 24, 252}, "0;100;10;10;0", 30));
  look_.DrawRuler(Indicator(kLookRuler, Rect{28, 128, 64, 252}, "0;100;25;4;18", 50));
  look_.DrawRuler(Indicator(kLookRuler, Rect{68, 128, 104, 252}, "0;100;25;4;19", 75));
  look_.DrawRuler(Indicator(kLookRuler, Rect{108, 128, 128, 252}, "0;100;0;0;0", 50, false));
  look_.DrawRuler(Indicator(kLookRuler, Rect{156, 96, 252, 136}, "0;100;25;4;18", 25));
  look_.DrawRuler(Indicator(kLookRuler, Rect{156, 140, 252, 180}, "0;100;25;4;19", 75));
  look_.DrawRuler(Indicator(kLookRuler, Rect{156, 184, 252, 204}, "0;100;0;0;0", 40));
  // Dials: middle, maximum, disabled.
  look_.DrawDial(Indicator(kLookDial, Rect{132, 128, 152, 168}, "0;100;0;0;0", 50));
  look_.DrawDial(Indicator(kLookDial, Rect{132, 172, 152, 212}, "0;100;0;0;0", 100, true, -1));
  look_.DrawDial(Indicator(kLookDial, Rect{132, 214, 152, 254}, "0;100;0;0;0", 30, false));
  platform::draw::test::ExpectPortMatchesGolden(world_, "platinum-indicators", kGaugeGoldens);
}

}  // namespace
}  // namespace forms
