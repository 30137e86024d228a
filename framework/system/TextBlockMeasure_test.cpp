#include "framework/system/TextBlockMeasure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/CFBase.h"
#include "platform/CFString.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Theme.h"

namespace {

class TextBlockMeasureTest : public platform::test::GWorldsTest {
 protected:
  void SetUp() override {
    platform::sim::RegisterTestFont();
    GetGWorld(&savedPort_, &savedDevice_);
    SetGWorld(World(32, Rect{0, 0, 40, 40}), nullptr);
    TextFont(kTestFontFamily);
    TextSize(9);
  }
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    platform::sim::ResetFonts();
  }
  // One line as the theme measures it.
  static Point Line(const std::string& text, bool wrap = false, SInt16 width = 0) {
    CFStringRef line =
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                CFIndex(text.size()), kCFStringEncodingMacRoman, false);
    Point size = {0, width};
    SInt16 baseline = 0;
    EXPECT_EQ(GetThemeTextDimensions(line, kThemeCurrentPortFont, kThemeStateActive, wrap, &size,
                                     &baseline),
              noErr);
    CFRelease(line);
    return size;
  }

  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

// The widest line gives the width and the lines' heights add up; a line
// between two returns still takes a line, a return at the end starts none;
// without splitting the returns stay in the one line the theme measures;
// a line wider than the maximum wraps within it.
TEST_F(TextBlockMeasureTest, LinesAddUpTheirHeightsAndTheWidestGivesTheWidth) {
  const Point yes = Line("Yes"), longer = Line("No, thanks"), whole = Line("Yes\rNo, thanks");
  const Point wrapped = Line("No, thanks", true, SInt16(longer.h - 2));
  ASSERT_GT(wrapped.v, longer.v);
  const struct {
    const char* what;
    std::string text;
    SInt16 maximum;
    bool split, wrap;
    SInt32 width, height;
  } cases[] = {
      {"one line", "Yes", 0, true, true, yes.h, yes.v},
      {"two lines", "Yes\rNo, thanks", 0, true, true, longer.h, yes.v + longer.v},
      {"an empty line between", "Yes\r\rYes", 0, true, true, yes.h, 3 * yes.v},
      {"a return at the end", "Yes\r", 0, true, true, yes.h, yes.v},
      {"not split at returns", "Yes\rNo, thanks", 0, false, false, whole.h, whole.v},
      {"wrapped within the maximum", "No, thanks", SInt16(longer.h - 2), true, true, wrapped.h,
       wrapped.v},
      {"wider than the maximum, no wrapping", "No, thanks", SInt16(longer.h - 2), true, false,
       longer.h, longer.v},
      {"empty", "", 0, true, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SInt32 width = -1, height = -1;
    MeasureTextBlock(reinterpret_cast<const UInt8*>(c.text.data()), SInt32(c.text.size()), &width,
                     &height, c.maximum, c.split, c.wrap);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
  SInt32 width = -1, height = -1;
  MeasureTextBlock(nullptr, 5, &width, &height, 0, true, true);
  EXPECT_EQ(width, 0) << "no text";
  EXPECT_EQ(height, 0);
}

}  // namespace
