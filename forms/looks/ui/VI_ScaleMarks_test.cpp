/*
 * Checks the tick marks and value labels that DrawScaleMarks puts beside a bar, by drawing into a
 * 256 by 256 offscreen world and reading pixels back. The first two tests fill the scale in by
 * hand, so that positions follow from round numbers and do not depend on the scale arithmetic. The
 * last takes scales from element titles through the full calling order and compares the picture
 * with a stored one. All of them draw black on white, because a pixel counts as a mark or label
 * only when it is dark.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Looks.h"
#include "forms/looks/ui/VI_ThermoRulerInfo.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"

namespace forms {
namespace {

constexpr const char* kScaleMarkGoldens = "forms/looks/ui/testdata/golden";

class ScaleMarksTest : public platform::test::GWorldsTest {
 protected:
  void SetUp() override {
    // Labels are measured and drawn with a registered test font, so their widths and pixels do not
    // vary with the fonts of the machine. TearDown resets the fonts for later tests.
    platform::sim::RegisterTestFont();
    // The caller's port is read before the new world becomes current, so that TearDown can put it
    // back.
    GetGWorld(&savedPort_, &savedDevice_);
    world_ = World(32, Rect{0, 0, 256, 256});
    SetGWorld(world_, nullptr);
    Clear();
    TextFont(kTestFontFamily);
    TextSize(9);
  }
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    platform::sim::ResetFonts();
  }
  // Sets the background as well as erasing, since EraseRect paints in the port's background
  // colour. It works on the current port, so the world must be set first.
  void Clear() {
    RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    RGBBackColor(&white);
    const Rect all = {0, 0, 256, 256};
    EraseRect(&all);
  }
  // All three channels must be below half, so a coloured or light grey pixel does not pass for a
  // mark.
  static bool Dark(SInt16 h, SInt16 v) {
    RGBColor c;
    GetCPixel(h, v, &c);
    return c.red < 0x8000 && c.green < 0x8000 && c.blue < 0x8000;
  }
  // Dark pixels inside r.
  static int DarkIn(const Rect& r) {
    int n = 0;
    for (SInt16 v = r.top; v < r.bottom; ++v)
      for (SInt16 h = r.left; h < r.right; ++h) n += Dark(h, v) ? 1 : 0;
    return n;
  }

  VI_Handler_MacOS look_;
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

// DrawScaleMarks takes its colours from the object, so without these the marks might not count as
// dark.
void BlackOnWhite(VIObj& object) {
  object.foreColour = 0;
  object.backColour = 0xFFFFFF;
}

// A scale of `count` steps of 20 pixels along a bar whose marks' rectangle
// (the bar less its right and bottom edges) is {20, 20, 40, 220} across or
// {20, 20, 220, 40} upright.
VI_ThermoRulerInfo Scale(bool vertical, bool leading, double count) {
  // DrawScaleMarks takes one pixel off the right and bottom of barRect before it places anything,
  // hence 221 and 41 here for edges at 220 and 40. Ten steps of 20 pixels then run exactly from 20
  // to 220.
  VI_ThermoRulerInfo info;
  info.barRect = vertical ? Rect{20, 20, 221, 41} : Rect{20, 20, 41, 221};
  info.outerRect = info.barRect;
  info.vertical = vertical ? 1 : 0;
  info.leadingSide = leading ? 1 : 0;
  info.showTicks = 1;
  info.minimum = 0;
  info.step = 10;
  info.maximum = 10 * count;
  info.stepCount = count;
  info.stepPixels = 20;
  // Set by hand because ComputeScale is not called; DrawScaleMarks draws nothing unless this is 1.
  info.scaleValid = 1;
  return info;
}

// A mark runs 4 pixels beyond its first one: below the bar it starts at 40 and ends at 44, so 45
// must stay white. Each case lists light pixels next to dark ones, to catch marks that are too
// long, on the wrong side or between two steps. Upright scales count upwards from the bottom: the
// minimum is at 220 and the first step at 200.
TEST_F(ScaleMarksTest, TickMarksSitOnTheChosenSideOfTheBar) {
  struct Pixel {
    SInt16 h, v;
    bool dark;
  };
  struct Case {
    const char* what;
    bool vertical, leading;
    double count;
    SInt16 offset;
    bool centre;
    SInt16 thumb;
    bool valid;
    Pixel pixels[6];
  } cases[] = {
      {"below a horizontal bar: from its bottom 4 down, every 20 pixels",
       false,
       false,
       10,
       -1,
       false,
       0,
       true,
       {{20, 40, true},
        {20, 44, true},
        {20, 45, false},
        {20, 39, false},
        {220, 44, true},
        {30, 42, false}}},
      {"above: from its top 4 up",
       false,
       true,
       10,
       -1,
       false,
       0,
       true,
       {{20, 20, true},
        {20, 16, true},
        {20, 15, false},
        {40, 16, true},
        {20, 21, false},
        {20, 40, false}}},
      {"an offset starts every mark at the top plus the offset",
       false,
       false,
       10,
       3,
       false,
       0,
       true,
       {{40, 23, true},
        {40, 27, true},
        {40, 28, false},
        {40, 22, false},
        {40, 40, false},
        {220, 27, true}}},
      {"right of an upright bar: the minimum at the bottom",
       true,
       false,
       10,
       -1,
       false,
       0,
       true,
       {{40, 220, true},
        {44, 220, true},
        {45, 220, false},
        {44, 200, true},
        {44, 20, true},
        {44, 210, false}}},
      {"left of an upright bar",
       true,
       true,
       10,
       -1,
       false,
       0,
       true,
       {{20, 200, true},
        {16, 200, true},
        {15, 200, false},
        {21, 200, false},
        {40, 200, false},
        {16, 20, true}}},
      {"centred on a thumb 10 wide: every mark 5 further on",
       false,
       false,
       10,
       -1,
       true,
       10,
       true,
       {{25, 40, true},
        {25, 44, true},
        {20, 42, false},
        {225, 44, true},
        {220, 44, false},
        {45, 44, true}}},
      {"2.6 steps round to 3: four marks",
       false,
       false,
       2.6,
       -1,
       false,
       0,
       true,
       {{20, 42, true},
        {40, 42, true},
        {60, 42, true},
        {80, 42, true},
        {100, 42, false},
        {120, 42, false}}},
      {"a scale judged unusable draws nothing",
       false,
       false,
       10,
       -1,
       false,
       0,
       false,
       {{20, 40, false},
        {20, 44, false},
        {40, 42, false},
        {220, 42, false},
        {20, 16, false},
        {20, 20, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    VI_ThermoRulerInfo info = Scale(c.vertical, c.leading, c.count);
    // Only a horizontal scale shifts by half the thumb's width (10 / 2 = 5); an upright one uses
    // thumbHeight, which no case here sets.
    info.thumbWidth = c.thumb;
    info.scaleValid = c.valid ? 1 : 0;
    VIObj object(kLookRuler, info.outerRect);
    BlackOnWhite(object);
    // An offset other than -1 replaces the edge the marks start from: 3 gives 20 + 3 = 23 and an
    // end at 27. The side still decides in which direction they run.
    look_.DrawScaleMarks(object, info, c.offset, false, c.centre);
    for (const Pixel& p : c.pixels)
      EXPECT_EQ(Dark(p.h, p.v), p.dark) << "at h " << p.h << ", v " << p.v;
  }
}

// The cases that expect labels switch the ticks off, so any dark pixel in the rectangle must come
// from a label. The one that suppresses labels keeps the ticks, and its rectangle starts at 45,
// just past their end at 44.
TEST_F(ScaleMarksTest, LabelsFollowTheirSideAndStayOffWhenAsked) {
  struct Case {
    const char* what;
    bool vertical, leading, ticks, noLabels;
    Rect labels;  // where the labels fall
    bool drawn;
  } cases[] = {
      {"below a horizontal bar", false, false, false, false, {45, 0, 70, 256}, true},
      {"above it", false, true, false, false, {0, 0, 16, 256}, true},
      {"right of an upright bar", true, false, false, false, {0, 45, 256, 256}, true},
      {"left of it", true, true, false, false, {0, 0, 256, 16}, true},
      {"no labels: marks alone", false, false, true, true, {45, 0, 70, 256}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    VI_ThermoRulerInfo info = Scale(c.vertical, c.leading, 10);
    info.showTicks = c.ticks ? 1 : 0;
    info.showLabels = 1;
    VIObj object(kLookRuler, info.outerRect);
    BlackOnWhite(object);
    // The noLabels argument overrides info.showLabels, which is 1 in every case here.
    look_.DrawScaleMarks(object, info, -1, c.noLabels, false);
    EXPECT_EQ(DarkIn(c.labels) > 0, c.drawn);
    // The first mark below the bar ends at this pixel, so suppressing the labels must not suppress
    // it.
    if (c.ticks) EXPECT_TRUE(Dark(20, 44)) << "the marks are drawn all the same";
  }
  // Neither marks nor labels: nothing, whatever the scale says.
  Clear();
  VI_ThermoRulerInfo info = Scale(false, false, 10);
  // The scale itself stays valid, so an empty picture shows that the two switches alone are enough
  // to stop the drawing.
  info.showTicks = 0;
  VIObj object(kLookRuler, info.outerRect);
  BlackOnWhite(object);
  look_.DrawScaleMarks(object, info, -1, false, false);
  EXPECT_EQ(DarkIn(Rect{0, 0, 256, 256}), 0);
}

TEST_F(ScaleMarksTest, ScalesFromTitlesMatchTheirGolden) {
  // Each indicator goes through the calling order of a look: Init, SetRect,
  // the thumb's position and the scale, then its marks.
  struct Indicator {
    const char* title;
    Rect rect;
  } indicators[] = {
      {"0;100;10;0;18", {5, 5, 45, 250}},         // marks and labels below
      {"0;100;25;0;19", {50, 5, 90, 250}},        // above
      {"-50;50;10;0;16", {95, 5, 115, 250}},      // marks alone
      {"0;1;0.25;0;18", {120, 10, 250, 60}},      // upright, right
      {"0;1000;250;0;19", {120, 130, 250, 200}},  // upright, left
  };
  // The five rectangles do not overlap, so all the indicators share one world and one stored
  // picture.
  for (const Indicator& i : indicators) {
    VIObj object(kLookRuler, i.rect);
    BlackOnWhite(object);
    Str255 title;
    // A Pascal string: the length goes in byte 0 and the text follows without the closing zero of
    // the C string.
    title[0] = UInt8(std::strlen(i.title));
    std::memcpy(title + 1, i.title, title[0]);
    object.title = title;
    VI_ThermoRulerInfo info;
    info.Init(object);
    info.SetRect(object);
    info.ComputeThumbPosition();
    info.ComputeScale();
    // DrawScaleMarks returns silently for an unusable scale, so this stops the test here with the
    // title named, instead of leaving a gap in the picture.
    ASSERT_EQ(info.scaleValid, 1) << i.title;
    // The frame shows where the marks start. FrameRect paints inside the rectangle, so its right
    // and bottom lines lie on the same reduced edges that DrawScaleMarks uses.
    FrameRect(&info.barRect);
    look_.DrawScaleMarks(object, info, -1, false, false);
  }
  platform::draw::test::ExpectPortMatchesGolden(world_, "scale-marks", kScaleMarkGoldens);
}

}  // namespace
}  // namespace forms
