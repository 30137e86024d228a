#include "framework/system/TextBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/system/TextSettings.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/TextWorldForTests.h"
#include "platform/draw/UnicodeText.h"

namespace {

using platform::test::DrawnLine;

// The test font at 12: ascent 9, descent 3, leading 1 (lines of 13);
// "a" 6, "b" 7, "c" 5, "d" 6, "e" 7, "f" 5, the blank 6.
class TextBoxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = platform::test::NewTestFontWorld();
    ASSERT_NE(world_, nullptr);
  }
  void TearDown() override {
    DisposeGWorld(world_);
    platform::sim::ResetFonts();
    platform::sim::ResetSysDirection();
    platform::sim::ResetMemoryHooks();
    platform::sim::ResetPorts();
  }
  std::vector<DrawnLine> DrawnLines() const { return platform::test::DrawnLines(world_); }
  // The lines drawn as bytes and as runs of UTF-16 text (UTF-8 here), in
  // drawing order.
  std::vector<DrawnLine> DrawnUnicodeLines() const {
    std::vector<DrawnLine> lines;
    for (const auto& op : platform::sim::PortDrawLog(world_))
      if (op.kind == platform::sim::DrawKind::kText ||
          (op.kind == platform::sim::DrawKind::kComment && op.mode == kUnicodeTextComment))
        lines.push_back({op.text, op.pen.pnLoc.h, op.pen.pnLoc.v});
    return lines;
  }
  GWorldPtr world_ = nullptr;
};

const UInt8* Bytes(const std::string& s) { return reinterpret_cast<const UInt8*>(s.data()); }
// The UTF-16 units of an ASCII text.
std::vector<UniChar> Units(const std::string& s) {
  return std::vector<UniChar>(s.begin(), s.end());
}

TEST_F(TextBoxesTest, BoxedTextBreaksJustifiesAndCuts) {
  struct Case {
    const char* what;
    std::string text;
    Rect box;
    SInt16 just;
    SInt16 direction;
    std::vector<DrawnLine> lines;
  } cases[] = {
      {"two words: the blank is skipped, not drawn",
       "abc def",
       {10, 20, 60, 50},
       -2,
       0,
       {{"abc", 21, 19}, {"def", 21, 32}}},
      {"a word wider than the box breaks at the last character that fits",
       "abcabcabc",
       {10, 20, 60, 50},
       -2,
       0,
       {{"abca", 21, 19}, {"bcabc", 21, 32}}},
      {"a box under one and a half lines: the first paragraph, cut at a character",
       "abc def\rxyz",
       {10, 20, 29, 50},
       -2,
       0,
       {{"abc d", 21, 19}}},
      {"centred: blanks before a return are dropped and leave one empty line",
       "abc   \rdef",
       {10, 20, 60, 60},
       1,
       0,
       {{"abc", 31, 19}, {"def", 31, 45}}},
      {"left: the blanks stay and there is no empty line",
       "abc   \rdef",
       {10, 20, 60, 60},
       -2,
       0,
       {{"abc   ", 21, 19}, {"def", 21, 32}}},
      {"default on a right-to-left system right-aligns",
       "abc",
       {10, 20, 60, 60},
       0,
       -1,
       {{"abc", 42, 19}}},
      {"default left to right is one pixel in", "abc", {10, 20, 60, 60}, 0, 0, {{"abc", 21, 19}}},
      {"right", "abc", {10, 20, 60, 60}, -1, 0, {{"abc", 42, 19}}},
      {"code 7 draws flush with the left edge", "abc", {10, 20, 60, 60}, 7, 0, {{"abc", 20, 19}}},
      {"lines start while above the box's bottom",
       "a\rb\rc\rd\re",
       {10, 20, 35, 60},
       -2,
       0,
       {{"a", 21, 19}, {"b", 21, 32}}},
  };
  // The UTF-16 box lays the same text out the same way, line for line.
  for (bool unicode : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(unicode ? "as UTF-16" : "as bytes");
      platform::sim::SetSysDirection(c.direction);
      platform::sim::ClearPortDrawLog(world_);
      if (unicode) {
        const std::vector<UniChar> units = Units(c.text);
        DrawUnicodeTextInBox(units.data(), SInt32(units.size()), c.box, c.just);
      } else {
        DrawTextInBox(Bytes(c.text), SInt32(c.text.size()), c.box, c.just);
      }
      EXPECT_EQ(DrawnLines(), c.lines);
    }
  }
  platform::sim::ClearPortDrawLog(world_);
  DrawTextInBox(Bytes("abc"), 0, Rect{10, 20, 60, 60}, -2);
  DrawTextInBox(nullptr, 3, Rect{10, 20, 60, 60}, -2);
  const UniChar a[] = {'a'};
  DrawUnicodeTextInBox(a, 0, Rect{10, 20, 60, 60}, -2);
  DrawUnicodeTextInBox(nullptr, 1, Rect{10, 20, 60, 60}, -2);
  EXPECT_TRUE(DrawnLines().empty());
}

// Characters without a byte (the test font measures each as '?', 5 pixels
// at 12): lines break at blanks between them, the blank is passed over, a
// surrogate pair is one character that a line never cuts, even in a box
// narrower than it, and the one-line box cuts after a whole pair.
TEST_F(TextBoxesTest, UnicodeBoxesBreakBetweenWholeCharacters) {
  struct Case {
    const char* what;
    std::u16string text;
    Rect box;
    std::vector<DrawnLine> lines;
  } cases[] = {
      {"two Greek words in 30 pixels",
       u"\u03B1\u03B2\u03B3 \u03B4\u03B5\u03B6",
       {10, 20, 60, 50},
       {{"\u03B1\u03B2\u03B3", 21, 19}, {"\u03B4\u03B5\u03B6", 21, 32}}},
      {"pairs in 12 pixels: two a line",
       u"\U0001D400\U0001D400\U0001D400",
       {10, 20, 60, 32},
       {{"\U0001D400\U0001D400", 21, 19}, {"\U0001D400", 21, 32}}},
      {"pairs in a box narrower than one: one a line",
       u"\U0001D400\U0001D400",
       {10, 20, 60, 23},
       {{"\U0001D400", 21, 19}, {"\U0001D400", 21, 32}}},
      {"one line of 12 pixels: cut after the second pair",
       u"\U0001D400\U0001D400\U0001D400",
       {10, 20, 29, 32},
       {{"\U0001D400\U0001D400", 21, 19}}},
      {"one line narrower than a pair: the whole first pair",
       u"\U0001D400\U0001D400",
       {10, 20, 29, 23},
       {{"\U0001D400", 21, 19}}},
      {"Latin and Greek in one line: the byte run and the comment",
       u"ab\u03A8",
       {10, 20, 60, 80},
       {{"ab", 21, 19}, {"\u03A8", 34, 19}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::sim::ClearPortDrawLog(world_);
    DrawUnicodeTextInBox(reinterpret_cast<const UniChar*>(c.text.data()), SInt32(c.text.size()),
                         c.box, -2);
    EXPECT_EQ(DrawnUnicodeLines(), c.lines);
  }
}

TEST_F(TextBoxesTest, LineBreaksAndMeasuredLines) {
  struct Case {
    std::string text;
    SInt16 width;
    SInt32 firstLine;
    SInt16 widest, height;
  } cases[] = {
      {"", 30, 0, 0, 0},
      {"a", 30, 1, 7, 13},         // one line: the letter's width plus 1
      {"abc def", 30, 3, 25, 26},  // the second line is " def": blanks are measured
      {"abc def", 1000, 7, 43, 13},
      {"abc", 2, 1, 8, 39},     // nothing fits: one character a line all the same
      {" abc", 12, 2, 13, 26},  // no blank after the first character: cut there
      {std::string(300, 'c'), 600, 120, 601, 39},  // a position table in a temporary block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20) + " in " + std::to_string(c.width));
    EXPECT_EQ(FindLineBreak(Bytes(c.text), SInt32(c.text.size()), c.width), c.firstLine);
    SInt16 widest = -1, height = -1;
    EXPECT_EQ(MeasureTextLines(Bytes(c.text), SInt32(c.text.size()), &widest, &height, c.width),
              13);
    EXPECT_EQ(widest, c.widest);
    EXPECT_EQ(height, c.height);
  }
  SInt16 widest = -1, height = -1;
  MeasureTextLines(Bytes("abc"), 3, &widest, &height, 0);
  EXPECT_EQ(widest, 0);
  EXPECT_EQ(height, 0);
  const UInt8 pascal[] = {3, 'a', 'b', 'c'};
  MeasurePStringLines(pascal, &widest, &height, 100);
  EXPECT_EQ(widest, 19);
  EXPECT_EQ(height, 13);
}

TEST_F(TextBoxesTest, WithoutAPositionTableTheWholeLengthIsOneLine) {
  const std::string text(300, 'c');
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(FindLineBreak(Bytes(text), 300, 600), 300);
  platform::sim::ResetMemoryHooks();
  // A short line measures on the stack: no allocation to fail.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(FindLineBreak(Bytes("abc def"), 7, 30), 3);
}

TEST_F(TextBoxesTest, MeasureTextPositionsStopsWhereTheTextNoLongerFits) {
  struct Case {
    std::string text;
    SInt16 width;
    SInt16 n;
    std::vector<SInt16> positions;
  } cases[] = {
      {"abcd", 13, 3, {0, 6, 13, 18}},       // positions[n] past the width: the callers check
      {"abcd", 100, 4, {0, 6, 13, 18, 24}},  // the full count is never tested
      {"abcd", 0, 1, {0, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::vector<SInt16> positions(c.text.size() + 1, -1);
    EXPECT_EQ(MeasureTextPositions(SInt16(c.text.size()), Bytes(c.text), positions.data(), c.width),
              c.n);
    positions.resize(size_t(c.n) + 1);
    EXPECT_EQ(positions, c.positions);
  }
}

// A break of 0 from the Script Manager for a text that is not empty would
// stop the callers advancing: a line takes at least one character.
TEST_F(TextBoxesTest, DoubleByteBreaksTakeAtLeastOneWholeCharacter) {
  TextSettings().doubleByteScriptActive = 1;
  platform::sim::SetDoubleByteScript(true);
  const std::string kanji = "\x82\xA0\x82\xA2";  // two two-byte characters
  EXPECT_EQ(FindLineBreak(Bytes(kanji), 4, 1), 2);
  EXPECT_EQ(FindLineBreak(Bytes("ab"), 2, 1), 1);
  EXPECT_EQ(FindLineBreak(Bytes(kanji), 4, 1000), 4);
  SInt16 widest = 0, height = 0;
  MeasureTextLines(Bytes(kanji), 4, &widest, &height, 1);
  EXPECT_EQ(height, 26) << "two lines, one character each";
  // The single-line box never ends inside a two-byte character.
  platform::sim::ClearPortDrawLog(world_);
  const std::string mixed = "a\x82\xA0";
  const SInt16 aWidth = TextWidth(mixed.data(), 0, 1);
  DrawTextInBox(Bytes(mixed), 3, Rect{10, 20, 20, SInt16(20 + aWidth + 3)}, 7);
  ASSERT_EQ(DrawnLines().size(), 1u);
  EXPECT_EQ(DrawnLines()[0].text, "a");
  TextSettings().doubleByteScriptActive = 0;
  platform::sim::SetDoubleByteScript(false);
}

}  // namespace
