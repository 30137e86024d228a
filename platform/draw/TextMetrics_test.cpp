#include "platform/draw/TextMetrics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"

namespace {

struct PortScope {
  CGrafPtr port = CreateNewPort();
  PortScope() { SetPort(port); }
  ~PortScope() { DisposePort(port); }
};

SInt16 WidthOf(const std::string& text) {
  Str255 s;
  s[0] = UInt8(text.size());
  std::memcpy(s + 1, text.data(), text.size());
  return StringWidth(s);
}

// The numbers are pinned: box sizes and stored bytes depend on them, so a
// change of face, scaling or rounding must show here first.
TEST(TextMetrics, PinnedWidthsAndMetricsOfTheBundledFaces) {
  struct Case {
    SInt16 font, size;
    Style face;
    const char* text;
    SInt16 width;
  } cases[] = {
      {0, 12, normal, "Hello, world", 70}, {3, 12, normal, "iiii", 12},
      {3, 12, bold, "Hello, world", 81},   {4, 10, normal, "abcdefghij", 60},
      {20, 24, normal, "Q7 Server", 123},  {1, 0, normal, "Q7 Server", 60},
  };
  PortScope scope;
  for (const Case& c : cases) {
    TextFont(c.font);
    TextSize(c.size);
    TextFace(c.face);
    EXPECT_EQ(WidthOf(c.text), c.width) << c.font << "/" << c.size << " " << c.text;
  }

  struct MetricCase {
    SInt16 font, size;
    FontInfo info;
  } metrics[] = {
      {3, 12, {12, 3, 23, 0}},
      {4, 9, {9, 3, 6, 0}},
      {20, 18, {17, 5, 39, 0}},
  };
  for (const MetricCase& m : metrics) {
    TextFont(m.font);
    TextSize(m.size);
    TextFace(normal);
    FontInfo info{};
    GetFontInfo(&info);
    EXPECT_EQ(info.ascent, m.info.ascent) << m.font << "/" << m.size;
    EXPECT_EQ(info.descent, m.info.descent) << m.font << "/" << m.size;
    EXPECT_EQ(info.widMax, m.info.widMax) << m.font << "/" << m.size;
    EXPECT_EQ(info.leading, m.info.leading) << m.font << "/" << m.size;
  }
}

TEST(TextMetrics, WidthsAddUpCharacterByCharacterAndFollowThePort) {
  PortScope scope;
  TextFont(4);
  TextSize(12);
  // A monospaced face: every printable character has the same width, and a
  // run is the sum of its characters (each rounded on its own).
  const SInt16 one = CharWidth('m');
  EXPECT_GT(one, 0);
  EXPECT_EQ(CharWidth('i'), one);
  EXPECT_EQ(WidthOf("mmmmmmm"), 7 * one);
  const char text[] = "abcdef";
  EXPECT_EQ(TextWidth(text, 2, 3), 3 * one);
  EXPECT_EQ(TextWidth(text, 0, 0), 0);
  // Mac Roman bytes above 0x7F map to their characters (0x8A: a umlaut).
  EXPECT_EQ(CharWidth(0x8A), one);

  // An unknown family measures as the application font.
  TextFont(999);
  const SInt16 unknown = WidthOf("Database");
  TextFont(applicationFont);
  EXPECT_EQ(WidthOf("Database"), unknown);

  // A second port keeps its own text state.
  CGrafPtr other = CreateNewPort();
  SetPort(other);
  EXPECT_EQ(GetPortTextFont(other), 0);
  EXPECT_EQ(GetPortTextSize(other), 0);
  DisposePort(other);
}

TEST(TextMetrics, WithoutAPortTheDefaultsMeasure) {
  SetPort(nullptr);
  FontInfo none{};
  GetFontInfo(&none);
  FontInfo sans{};
  platform::FontMetricsFor(3, 12, normal, &sans);
  EXPECT_EQ(none.ascent, sans.ascent);
  EXPECT_EQ(none.descent, sans.descent);
  EXPECT_EQ(StringWidth(nullptr), 0);
}

}  // namespace
