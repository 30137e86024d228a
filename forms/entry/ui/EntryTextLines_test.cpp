// The lines a text takes in an entry rectangle, as the text fields' scroll
// bars count them: returns and wrapping make lines, the rectangle's height
// says how many pass what it shows, the scroll amount which comes first.
#include "forms/entry/ui/EntryTextLines.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {
namespace {

constexpr SInt16 kFont = 3, kSize = 12;

// Opens a port of its own and measures the height of one line in the test font, so that Measure
// can give rectangles as a number of lines.
class EntryTextLinesTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    port_ = CreateNewPort();
    ASSERT_NE(port_, nullptr);
    SetPort(reinterpret_cast<GrafPtr>(port_));
    TextFont(kFont);
    TextSize(kSize);
    FontInfo info{};
    GetFontInfo(&info);
    lineHeight_ = SInt16(info.ascent + info.descent + info.leading);
    // The port goes back to font and size 0, which the second test expects to find untouched after
    // measuring.
    TextFont(0);
    TextSize(0);
  }
  void TearDown() override {
    // The port is let go as the current one before it is disposed, so that no dead port stays
    // current.
    SetPort(nullptr);
    DisposePort(port_);
    FrameworkTest::TearDown();
  }
  SInt16 Measure(const std::string& text, SInt16 width, SInt16 lines, SInt16 scroll, SInt16* first,
                 SInt16* excess) {
    const Rect r = {0, 0, SInt16(lines * lineHeight_), width};
    return MeasureTextLines(reinterpret_cast<const UInt8*>(text.data()), SInt32(text.size()), r,
                            kFont, kSize, 0, scroll, first, excess);
  }

  CGrafPtr port_ = nullptr;
  SInt16 lineHeight_ = 0;
};

TEST_F(EntryTextLinesTest, LinesExcessAndTheFirstShownLineFollowTheRectangle) {
  ASSERT_GT(lineHeight_, 0);
  struct Case {
    const char* what;
    std::string text;
    SInt16 width, shownLines, scroll;
    SInt16 lines, first, excess;
  };
  const Case cases[] = {
      {"an empty text", "", 200, 2, 40, 0, 0, 0},
      {"three lines by returns in a rectangle of two", "one\rtwo\rthree", 200, 2, 0, 3, 0, 2},
      {"three lines in a rectangle of five", "one\rtwo\rthree", 200, 5, 0, 3, 0, 0},
      {"scrolled two lines and a bit", "a\rb\rc\rd", 200, 2, SInt16(2 * lineHeight_ + 3), 4, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from -1 shows that both results are written even for the empty text.
    SInt16 first = -1, excess = -1;
    EXPECT_EQ(Measure(c.text, c.width, c.shownLines, c.scroll, &first, &excess), c.lines);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(excess, c.excess);
  }
  // A text without returns wraps to the rectangle's width.
  const std::string words = "many short words that wrap in a narrow field";
  SInt16 first = 0, excess = 0;
  EXPECT_GT(Measure(words, 60, 1, 0, &first, &excess), 2);
  EXPECT_EQ(Measure(words, 2000, 1, 0, &first, &excess), 1);
  EXPECT_EQ(excess, 1) << "one line shown in a rectangle of one still counts one more";
}

TEST_F(EntryTextLinesTest, ThePortsClipAndTextSettingsAreKept) {
  // Measuring opens the clip wide, so a small one is set first: reading 5 and 20 back shows that
  // it was restored.
  Rect small = {5, 5, 20, 20};
  ClipRect(&small);
  SInt16 first = 0, excess = 0;
  EXPECT_EQ(Measure("a\rb", 100, 1, 0, &first, &excess), 2);
  RgnHandle clip = NewRgn();
  GetClip(clip);
  Rect box{};
  GetRegionBounds(clip, &box);
  EXPECT_EQ(box.top, 5);
  EXPECT_EQ(box.right, 20);
  DisposeRgn(clip);
  EXPECT_EQ(GetPortTextFont(port_), 0);
  EXPECT_EQ(GetPortTextSize(port_), 0);
  // Without a port nothing is laid out.
  SetPort(nullptr);
  EXPECT_EQ(Measure("a\rb", 100, 1, 0, &first, &excess), 0);
  SetPort(reinterpret_cast<GrafPtr>(port_));
}

}  // namespace
}  // namespace forms
