#include "forms/looks/ui/VI_ThermoRulerInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "forms/looks/ui/VIObj.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace forms {
namespace {

class ThermoRulerInfoTest : public platform::test::GWorldsTest {
 protected:
  void SetUp() override {
    platform::sim::RegisterTestFont();
    GetGWorld(&savedPort_, &savedDevice_);
    SetGWorld(World(32, Rect{0, 0, 10, 10}), nullptr);
    TextFont(kTestFontFamily);
    TextSize(9);
    FontInfo info;
    GetFontInfo(&info);
    line_ = info.ascent + info.descent + info.leading;
    static const unsigned char kWidest[] = {5, '9', '9', '9', '9', '9'};
    widest_ = StringWidth(kWidest);
  }
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    platform::sim::ResetFonts();
  }
  SInt32 line_ = 0;
  SInt32 widest_ = 0;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

void Title(Str255 out, const std::string& text) {
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

TEST_F(ThermoRulerInfoTest, TitlesRangesBarsThumbsAndGraduations) {
  struct Case {
    const char* title;
    Rect rect;
    bool hasValue;
    double value;
    SInt16 thumbWidth;
    // Expected: the value shown, the bar's edges lost to labels (left,
    // right, top, bottom as multiples: 0 none, 1 the label room), the
    // position, the steps.
    double current;
    SInt16 position;
    double stepCount, stepPixels;
    bool valid;
  } cases[] = {
      // 0..100 over a bar of 200 with no scale: 25 sits at 50.
      {"0;100;10;0;0", {0, 0, 20, 200}, true, 25, 0, 25, 50, 0, 0, false},
      // A thumb of 4: the track is 196 long, the position its centre.
      {"0;100;10;0;0", {0, 0, 20, 200}, true, 25, 4, 25, 51, 0, 0, false},
      // No value: the middle.
      {"0;100;10;0;0", {0, 0, 20, 200}, false, 0, 0, 50, 100, 0, 0, false},
      // Outside the range, and not a number: clamped.
      {"0;100;10;0;0", {0, 0, 20, 200}, true, 400, 0, 100, 200, 0, 0, false},
      {"0;100;10;0;0", {0, 0, 20, 200}, true, -5, 0, 0, 0, 0, 0, false},
      {"0;100;10;0;0",
       {0, 0, 20, 200},
       true,
       std::numeric_limits<double>::quiet_NaN(),
       0,
       0,
       0,
       0,
       0,
       false},
      // An empty range: at the minimum end.
      {"5;5;1;0;0", {0, 0, 20, 200}, true, 5, 0, 5, 0, 0, 0, false},
      // Ticks (0x10) over a bar of 100 (the rectangle widened below by the
      // labels' room at both ends): 10 pixels per step, 10 steps.
      {"0;100;10;0;16", {0, 0, 20, -100}, true, 50, 0, 50, 50, 10, 10, true},
      // Steps 4 pixels apart are too close.
      {"0;100;4;0;16", {0, 0, 20, -100}, true, 50, 0, 50, 50, 25, 4, false},
      // A step of 0: no scale.
      {"0;100;0;0;16", {0, 0, 20, -100}, true, 50, 0, 50, 50, 0, 0, false},
      // A square is horizontal; a taller one vertical.
      {"0;10;1;0;0", {0, 0, 50, 50}, true, 5, 0, 5, 25, 0, 0, false},
      {"0;10;1;0;0", {0, 0, 52, 50}, true, 5, 0, 5, 26, 0, 0, false},
  };
  for (const Case& c : cases) {
    Str255 title;
    Title(title, c.title);
    Rect r = c.rect;
    // A negative right edge: a bar of that length once the labels' room
    // ("99999" and 5 pixels at each end) is taken off.
    if (r.right < 0) r.right = SInt16(-r.right + 2 * (widest_ / 2 + 5));
    VIObj object(kLookThermometer, r);
    object.title = title;
    if (c.hasValue) {
      object.flags = kVIEnterable;
      object.realValue = c.value;
    }
    VI_ThermoRulerInfo info;
    info.Init(object);
    info.SetRect(object);
    info.thumbWidth = info.thumbHeight = c.thumbWidth;
    info.ComputeThumbPosition();
    info.ComputeScale();
    EXPECT_EQ(info.currentValue, c.current) << c.title << " at " << c.value;
    EXPECT_EQ(info.thumbPosition, c.position) << c.title << " at " << c.value;
    EXPECT_EQ(bool(info.scaleValid), c.valid) << c.title;
    if (c.valid || c.stepCount != 0) {
      EXPECT_DOUBLE_EQ(info.stepCount, c.stepCount) << c.title;
      EXPECT_DOUBLE_EQ(info.stepPixels, c.stepPixels) << c.title;
    }
  }
}

TEST_F(ThermoRulerInfoTest, LabelsTakeTheirRoomOffTheBar) {
  // The bar loses a line and 5 pixels beside a wide bar (above it on the
  // leading side), half of "99999" and 5 pixels at each end; beside a tall
  // one the whole label and 5, and half a line at each end.
  struct Case {
    const char* title;
    Rect rect;
  } cases[] = {
      {"0;100;10;0;2", {0, 0, 40, 200}}, {"0;100;10;0;3", {0, 0, 40, 200}},
      {"0;100;10;0;2", {0, 0, 200, 40}}, {"0;100;10;0;19", {0, 0, 200, 40}},
      {"0;100;10;0;16", {0, 0, 40, 40}},
  };
  for (const Case& c : cases) {
    Str255 title;
    Title(title, c.title);
    VIObj object(kLookRuler, c.rect);
    object.title = title;
    VI_ThermoRulerInfo info;
    info.Init(object);
    info.SetRect(object);
    const bool wide = c.rect.right > c.rect.bottom;
    Rect bar = c.rect;
    if (wide) {
      if (info.leadingSide)
        bar.top = SInt16(bar.top + line_ + 5);
      else
        bar.bottom = SInt16(bar.bottom - line_ - 5);
      bar.left = SInt16(bar.left + widest_ / 2 + 5);
      bar.right = SInt16(bar.right - widest_ / 2 - 5);
    } else {
      if (info.leadingSide)
        bar.left = SInt16(bar.left + widest_ + 5);
      else
        bar.right = SInt16(bar.right - widest_ - 5);
      bar.top = SInt16(bar.top + line_ / 2);
      bar.bottom = SInt16(bar.bottom - line_ / 2);
    }
    EXPECT_EQ(info.barRect.left, bar.left) << c.title;
    EXPECT_EQ(info.barRect.right, bar.right) << c.title;
    EXPECT_EQ(info.barRect.top, bar.top) << c.title;
    EXPECT_EQ(info.barRect.bottom, bar.bottom) << c.title;
    EXPECT_NE(info.barRect.right - info.barRect.left, c.rect.right) << "room was taken";
  }
}

TEST_F(ThermoRulerInfoTest, TheFormatIsTheRestOfTheTitleCutAt79AndTheBlockWinsOverTheTitle) {
  const std::string longFormat(150, '#');
  Str255 title;
  Title(title, "1;2;0.5;4;18;" + longFormat);
  VIObj object(kLookThermometer, Rect{0, 0, 20, 200});
  object.title = title;
  VI_ThermoRulerInfo info;
  info.Init(object);
  EXPECT_EQ(info.minimum, 1);
  EXPECT_EQ(info.maximum, 2);
  EXPECT_EQ(info.step, 0.5);
  EXPECT_EQ(info.divisions, 4);
  EXPECT_EQ(info.options, 18);
  EXPECT_TRUE(info.showTicks && info.showLabels && !info.leadingSide);
  EXPECT_EQ(info.format[0], VI_ThermoRulerInfo::kFormatLimit);

  Title(title, "1;2;;;;a;b");
  info.Init(object);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info.format + 1), info.format[0]), "a;b")
      << "separators after the fifth belong to the format";
  EXPECT_EQ(info.step, 0);

  IndicatorParamBlock block;
  block.minimum = 10;
  block.maximum = 20;
  block.step = 2;
  block.options = 16;
  block.format[0] = 3;
  std::memcpy(block.format + 1, "##0", 3);
  object.indicator = &block;
  info.Init(object);
  EXPECT_EQ(info.minimum, 10);
  EXPECT_EQ(info.currentValue, 15);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info.format + 1), info.format[0]), "##0");
}

}  // namespace
}  // namespace forms
