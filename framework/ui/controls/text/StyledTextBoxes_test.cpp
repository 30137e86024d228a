// Styled text boxes: the shared frames made by the framework's start and
// disposed by its end (every request returning at once outside them), the
// frame and style a request loads, shortening with "..." against a brute
// force search, vertical placement, password bullets and justification.
#include "framework/ui/controls/text/StyledTextBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"
#include "framework/ui/controls/commands/ControlsStartup.h"
#include "framework/ui/controls/text/MLTETextTestFixture.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VPainter.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextWorldForTests.h"

namespace styled_text_boxes_test {

using platform::test::DrawnLines;

// Goes through Mac Roman, and the tests pass only ASCII, so each byte becomes one unit and lengths
// in a std::string match counts of characters in the text.
VText MacText(const std::string& s) {
  VText out;
  out.FromCString(s.c_str(), kCharSetMacRoman);
  return out;
}

std::string Bytes(const VString& s) {
  // The longest text compared is 100 letters plus "...", 103 bytes and a terminator, so 1024 is
  // ample; a test with a longer text needs a larger buffer.
  char bytes[1024] = {};
  s.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
  return bytes;
}

// The text the frame holds.
std::string FrameText(VFrameTextEdit* frame) {
  // The range 0 to -1 takes the whole text. After a truncating request that is the shortened text,
  // because MeasureFitting leaves the frame holding what it measured.
  VText text;
  (void)frame->GetTextRange(text, 0, -1);
  return Bytes(text);
}

// Runs each test with a test font world and both shared frames in place. Most requests pass no
// painter, so they take their style from the current port, and the drawing is checked in the log
// of world_.
class StyledTextBoxesTest : public mlte::test::MLTETextTest {
 protected:
  void SetUp() override {
    MLTETextTest::SetUp();
    world_ = platform::test::NewTestFontWorld();
    ASSERT_NE(world_, nullptr);
    CreateSharedTextFrames();
  }
  void TearDown() override {
    // Disposal also resets the remembered style and the last measure kept for each frame, so no
    // test starts with what another one left. It returns at once when a test has already disposed
    // the frames.
    DisposeSharedTextFrames();
    DisposeGWorld(world_);
    platform::sim::ResetPorts();
    MLTETextTest::TearDown();
  }
  // The width of the text alone on one line in the current port's style.
  static SInt32 NaturalWidth(const std::string& text) {
    // Starting at -1 makes a request that returned without answering show up as a negative width.
    SInt32 w = -1, h = -1;
    // A box 30000 wide without truncation leaves the text whole, and singleLine forces the
    // single-line frame. The call replaces that frame's text, box and remembered measure and makes
    // it the current frame, so callers must read what they need from the frame first.
    MeasureStyledTextBox(nullptr, MacText(text), 0, VRect(0, 0, 30000, 13), false, &w, &h, false,
                         true);
    return w;
  }
  GWorldPtr world_ = nullptr;
};

TEST_F(StyledTextBoxesTest, OutsideTheFramesLifeEveryRequestReturnsAtOnce) {
  DisposeSharedTextFrames();
  // The first round runs after the fixture's frames are disposed, the second after a fresh pair
  // was made and disposed, so both ends of their life are covered.
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(HasSharedTextFrames());
    EXPECT_EQ(GetCurrentSharedFrame(), nullptr);
    // No real size is -7, so finding it again proves the outputs were not written.
    SInt32 w = -7, h = -7;
    MeasureStyledTextBox(nullptr, MacText("abc"), 0, VRect(0, 0, 100, 20), true, &w, &h, true,
                         false);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);
    platform::sim::ClearPortDrawLog(world_);
    DrawStyledTextBox(nullptr, MacText("abc"), 0, 0, VRect(0, 0, 100, 20), true, false, false,
                      nullptr, false);
    EXPECT_TRUE(platform::sim::PortDrawLog(world_).empty());
    VText text = MacText("abcdef");
    TruncateWithEllipsis(text, 5, 0);
    EXPECT_EQ(Bytes(text), "abcdef");
    StyledTextBoxStyle style;
    style.size = 99;
    EXPECT_FALSE(GetTextStyle(nullptr, 100, style, false));
    EXPECT_EQ(style.size, 99);
    // Made and disposed again: the same after the end.
    CreateSharedTextFrames();
    EXPECT_TRUE(HasSharedTextFrames());
    // No request has run on the new pair yet, so the current frame is the one
    // CreateSharedTextFrames chooses.
    EXPECT_EQ(GetCurrentSharedFrame(), GetSharedMultiLineFrame());
    DisposeSharedTextFrames();
  }
}

TEST_F(StyledTextBoxesTest, TheFrameworksStartMakesTheFramesAndItsEndDisposesThem) {
  // The frames made by SetUp have to go first: CreateSharedTextFrames does nothing while a pair
  // exists, and the frames found below must come from the framework's start.
  DisposeSharedTextFrames();
  TermFramework();
  InstallFrameworkControlsHooks();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  ASSERT_TRUE(HasSharedTextFrames());
  VFrameTextEdit* single = GetSharedSingleLineFrame();
  VFrameTextEdit* multi = GetSharedMultiLineFrame();
  // Only the low byte of the options is compared. The multi-line constant 0x80045 has a bit above
  // it, so it is masked as well and compares as 0x45.
  EXPECT_EQ(single->GetOptionFlags() & 0xFF, kSharedSingleLineFrameOptions);
  EXPECT_EQ(multi->GetOptionFlags() & 0xFF, kSharedMultiLineFrameOptions & 0xFF);
  EXPECT_EQ(single->GetParent(), nullptr);
  EXPECT_EQ(single->GetWidth(), 0);
  TermFramework();
  EXPECT_FALSE(HasSharedTextFrames());
  // The hooks are not installed a second time: they outlive TermFramework, and a restart makes the
  // frames again.
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  EXPECT_TRUE(HasSharedTextFrames());
  // The fixture's start made them; its end disposes them.
}

TEST_F(StyledTextBoxesTest, TheBoxHeightAndSingleLineChooseTheFrame) {
  // Lines of the test font at 12 are 13 high: more than 19.5 pixels of box
  // make a multi-line box.
  struct Case {
    SInt32 height;
    bool singleLine;
    bool multi;
  } cases[] = {{19, false, false}, {20, false, true}, {200, false, true}, {200, true, false}};
  // GetTextStyle compares whole numbers, line height times 3 against box height times 2. With
  // lines of 13, a height of 19 gives 39 < 38, which is false, and 20 gives 39 < 40, which is
  // true. The last case is tall enough, but singleLine overrules the height.
  for (const Case& c : cases) {
    SInt32 w = 0, h = 0;
    MeasureStyledTextBox(nullptr, MacText("ab"), 0, VRect(0, 0, 100, c.height), false, &w, &h,
                         false, c.singleLine);
    EXPECT_EQ(GetCurrentSharedFrame(),
              c.multi ? GetSharedMultiLineFrame() : GetSharedSingleLineFrame())
        << c.height << " " << c.singleLine;
    StyledTextBoxStyle style;
    // Asked directly with the same height, GetTextStyle must agree with the frame the request has
    // just chosen.
    ASSERT_TRUE(GetTextStyle(nullptr, c.height, style, c.singleLine));
    EXPECT_EQ(style.multiLine, c.multi);
    EXPECT_EQ(style.wordWrap, c.multi);
  }
}

TEST_F(StyledTextBoxesTest, TheStyleComesFromThePainterOrThePort) {
  TextFace(bold | underline);
  RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  StyledTextBoxStyle fromPort;
  ASSERT_TRUE(GetTextStyle(nullptr, 10, fromPort, false));
  EXPECT_EQ(fromPort.font, kTestFontFamily);
  EXPECT_EQ(fromPort.size, 12);
  EXPECT_TRUE(fromPort.bold);
  EXPECT_FALSE(fromPort.italic);
  EXPECT_TRUE(fromPort.underline);
  // Each 16-bit component is divided by 257, so 0xFFFF becomes 255, and red lands in the lowest
  // byte of the packed colour.
  EXPECT_EQ(UInt32(fromPort.color), 0x0000FFu);
  // The request puts the port's style on the frame's whole text.
  SInt32 w = 0, h = 0;
  MeasureStyledTextBox(nullptr, MacText("abc"), 0, VRect(0, 0, 100, 10), false, &w, &h, false,
                       false);
  SInt16 on = 0;
  ASSERT_EQ(GetCurrentSharedFrame()->GetBold(&on, 0), 0);
  EXPECT_EQ(on, 1);
  ASSERT_EQ(GetCurrentSharedFrame()->GetUnderline(&on, 0), 0);
  EXPECT_EQ(on, 1);
  ASSERT_EQ(GetCurrentSharedFrame()->GetItalic(&on, 0), 0);
  EXPECT_EQ(on, 0);

  VPainter painter(world_, true);
  // The painter differs from the port in both directions, adding italic and lacking bold, so the
  // checks can tell which of the two was read.
  painter.SetFontSize(14);
  painter.SetItalic(true);
  painter.SetTextColorBytes(0x12, 0x34, 0x56);
  StyledTextBoxStyle fromPainter;
  ASSERT_TRUE(GetTextStyle(&painter, 10, fromPainter, false));
  EXPECT_EQ(fromPainter.size, 14);
  EXPECT_TRUE(fromPainter.italic);
  EXPECT_FALSE(fromPainter.bold);
  EXPECT_EQ(UInt32(fromPainter.color), 0x563412u);
  EXPECT_EQ(fromPainter.font, painter.GetFontNumber());
  // The frame still carries bold from the port's request. ApplyStyle sets only what differs from
  // the remembered style, so this request has to switch bold off as well as italic on.
  MeasureStyledTextBox(&painter, MacText("abc"), 0, VRect(0, 0, 100, 10), false, &w, &h, false,
                       false);
  ASSERT_EQ(GetCurrentSharedFrame()->GetItalic(&on, 0), 0);
  EXPECT_EQ(on, 1);
  ASSERT_EQ(GetCurrentSharedFrame()->GetBold(&on, 0), 0);
  EXPECT_EQ(on, 0);
}

TEST_F(StyledTextBoxesTest, ShortensToTheMostCharactersThatFitWithTheEllipsis) {
  // Letters of different widths; and words, whose blanks do not count at
  // the end of a measured piece.
  std::string hundred, words;
  for (int i = 0; i < 100; ++i) hundred.push_back(char('a' + i % 6));
  for (int i = 0; i < 100; ++i) words.push_back(i % 4 == 3 ? ' ' : char('a' + i % 5));
  const SInt32 ellipsis = NaturalWidth("...");
  ASSERT_GT(ellipsis, 0);
  for (const std::string& text : {hundred, words}) {
    // Box widths: too narrow for 20 characters, for 1, for "..." alone,
    // and wide enough for all but a few.
    const SInt32 twenty = NaturalWidth(text.substr(0, 20));
    // The last width is one pixel less than the whole text, the narrowest possible overflow. For 1
    // and for the width just under the ellipsis, the room left beside "..." is negative.
    std::vector<SInt32> widths = {twenty - 1,   twenty / 2, ellipsis + 3,          ellipsis,
                                  ellipsis - 2, 1,          NaturalWidth(text) - 1};
    // Stepping pixel by pixel through 25 widths moves the cut across character boundaries, where
    // an error of one would show.
    for (SInt32 w = twenty - 12; w <= twenty + 12; ++w) widths.push_back(w);
    for (const SInt32 width : widths) {
      // Brute force: the longest prefix whose width fits beside "...", at
      // least one character.
      size_t n = 0;
      // Searching down from the full length finds the longest prefix that fits. That matters for
      // the words: "abc " measures the same as "abc", since the blank at the end does not count,
      // so the four-character prefix is the one expected.
      for (size_t k = text.size(); k > 0; --k)
        if (NaturalWidth(text.substr(0, k)) <= width - ellipsis) {
          n = k;
          break;
        }
      if (n == 0) n = 1;
      const std::string expected = text.substr(0, n) + "...";

      SInt32 w = -1, h = -1;
      MeasureStyledTextBox(nullptr, MacText(text), 0, VRect(0, 0, width, 13), true, &w, &h, false,
                           false);
      EXPECT_EQ(FrameText(GetCurrentSharedFrame()), expected) << width;
      // The width answered is that of the shortened text with its dots, even where it exceeds the
      // box. NaturalWidth then loads another text into the same frame, which is why the frame's
      // text is compared first.
      EXPECT_EQ(w, NaturalWidth(expected)) << width;

      VText shortened = MacText(text);
      // Reaches the cut by another route than the box requests. The frame now holds the expected
      // text rather than this one, so prefixes are measured instead of read from caret positions,
      // and with no whole width given the search is purely binary.
      TruncateWithEllipsis(shortened, width, kTestFontFamily);
      EXPECT_EQ(Bytes(shortened), expected) << width;

      platform::sim::ClearPortDrawLog(world_);
      // NaturalWidth has replaced the remembered measure, so this draw shortens the text afresh
      // instead of reusing the result of the measuring request above.
      DrawStyledTextBox(nullptr, MacText(text), 0, 0, VRect(0, 0, width, 13), true, false, false,
                        nullptr, false);
      std::string drawn;
      for (const auto& line : DrawnLines(world_)) drawn += line.text;
      EXPECT_EQ(drawn, expected) << width;
    }
  }
  // A text that fits is left whole.
  SInt32 w = 0, h = 0;
  MeasureStyledTextBox(nullptr, MacText("abc"), 0, VRect(0, 0, 100, 13), true, &w, &h, false,
                       false);
  EXPECT_EQ(FrameText(GetCurrentSharedFrame()), "abc");
  EXPECT_EQ(w, NaturalWidth("abc"));
}

TEST_F(StyledTextBoxesTest, VerticalPlacementByAlignmentAndCentring) {
  SInt32 w = 0, line = 0;
  MeasureStyledTextBox(nullptr, MacText("ab"), 0, VRect(0, 0, 100, 40), false, &w, &line, false,
                       false);
  ASSERT_GT(line, 0);
  auto baseline = [&](SInt32 alignment, bool centre) {
    platform::sim::ClearPortDrawLog(world_);
    // Box size, text and style equal those of the measuring request before it, so the draw takes
    // the remembered measure; only the placement is worked out anew for each alignment.
    DrawStyledTextBox(nullptr, MacText("ab"), 0, alignment, VRect(10, 20, 100, 40), false, false,
                      centre, nullptr, false);
    const auto lines = DrawnLines(world_);
    EXPECT_EQ(lines.size(), 1u);
    // A draw that logged nothing yields -1000, which fails the comparison instead of reading past
    // an empty list.
    return lines.empty() ? SInt32(-1000) : SInt32(lines[0].v);
  };
  // Positions are compared as distances from the top-aligned baseline, which cancels out the
  // font's ascent and the box's own top of 20.
  const SInt32 top = baseline(kBoxAlignTop, false);
  struct Case {
    SInt32 alignment;
    bool centre;
    // With a line of 13, the expected distances are 27 / 2 + 1 = 14 for centre, 27 for bottom, 0
    // for the unknown alignment 7, which stays at the top, and 20 - 6 - 1 = 13 when
    // centreVertically is set.
    SInt32 below;
  } cases[] = {
      {kBoxAlignCentre, false, (40 - line) / 2 + 1},
      {kBoxAlignBottom, false, 40 - line},
      {7, false, 0},
      {kBoxAlignBottom, true, 20 - line / 2 - 1},  // centring decides alone
  };
  for (const Case& c : cases)
    EXPECT_EQ(baseline(c.alignment, c.centre) - top, c.below) << c.alignment << " " << c.centre;
  // A 16-pixel line in a 40-pixel box, centred, starts 13 below the top:
  // the size whose lines are 16 high.
  SInt16 size = 0;
  // The height is tested before the next size is set, so the port keeps the size that gave 16, and
  // the draws below depend on that.
  for (SInt16 points = 10; points <= 24 && line != 16; ++points) {
    TextSize(points);
    MeasureStyledTextBox(nullptr, MacText("ab"), 0, VRect(0, 0, 100, 40), false, &w, &line, false,
                         false);
    size = points;
  }
  ASSERT_EQ(line, 16) << "no size of the test font has lines of 16";
  // The reference is taken again because a different font size moves the baseline within the line.
  // The expected distance is then (40 - 16) / 2 + 1 = 13.
  const SInt32 newTop = baseline(kBoxAlignTop, false);
  EXPECT_EQ(baseline(kBoxAlignCentre, false) - newTop, 13) << size;
}

TEST_F(StyledTextBoxesTest, Font102DrawsBulletsUntilTheNextRequestWithAnotherFont) {
  auto drawn = [&](SInt16 font) {
    // Without a painter the request reads its font from the port, so changing the port's font is
    // enough to switch bullets on or off.
    TextFont(font);
    platform::sim::ClearPortDrawLog(world_);
    DrawStyledTextBox(nullptr, MacText("abc"), 0, 0, VRect(0, 0, 100, 13), false, false, false,
                      nullptr, false);
    std::string text;
    for (const auto& line : DrawnLines(world_)) text += line.text;
    return text;
  };
  EXPECT_EQ(drawn(kTestFontFamily), "abc");
  const std::string bullets = drawn(kPasswordFontNumber);
  EXPECT_EQ(bullets.size(), 3u);
  EXPECT_EQ(bullets.find_first_of("abc"), std::string::npos) << bullets;
  EXPECT_NE(GetCurrentSharedFrame()->TestOption(kFrameTextPassword), 0);
  // Same text, box and style as the first draw, yet the frame now remembers font 102, so
  // ApplyStyle must set the font again, which also turns the bullets off.
  EXPECT_EQ(drawn(kTestFontFamily), "abc");
  EXPECT_EQ(GetCurrentSharedFrame()->TestOption(kFrameTextPassword), 0);
}

TEST_F(StyledTextBoxesTest, JustificationMapsOntoTheFrames) {
  struct Case {
    SInt32 box, frame;
  } cases[] = {{kBoxJustifyLeft, 1},
               {kBoxJustifyCentre, 3},
               {kBoxJustifyRight, 2},
               {9, 0},
               {kBoxJustifyRight, 2}};
  // The frame is told its justification only when it differs from the remembered one. Going from
  // right to the default for 9 and back to right checks that the remembered value follows each
  // change.
  for (const Case& c : cases) {
    SInt32 w = 0, h = 0;
    MeasureStyledTextBox(nullptr, MacText("ab"), c.box, VRect(0, 0, 100, 13), false, &w, &h, false,
                         false);
    const SInt32 got = GetCurrentSharedFrame()->GetJustification();
    EXPECT_EQ(got, c.frame) << c.box;
  }
  // Right-aligned text is drawn against the box's right edge.
  platform::sim::ClearPortDrawLog(world_);
  DrawStyledTextBox(nullptr, MacText("ab"), kBoxJustifyRight, 0, VRect(0, 0, 100, 13), false, false,
                    false, nullptr, false);
  const auto lines = DrawnLines(world_);
  ASSERT_EQ(lines.size(), 1u);
  // The logged position is the left end of the text, so touching the right edge means starting at
  // 100 less the text's width.
  EXPECT_EQ(lines[0].h, 100 - NaturalWidth("ab"));
}

TEST_F(StyledTextBoxesTest, AManagerGivesTheFrameItsDialectAndDirection) {
  VIntlMgr* arabic = VIntlMgr::GetForDialect(1025);
  if (!arabic) GTEST_SKIP() << "no manager for dialect 1025";
  // Same condition as in LoadSharedFrame: a script must be both complex and right to left before
  // the frame's direction changes.
  const bool rightToLeft = arabic->IsComplexScript() && arabic->IsRightToLeft();
  DrawStyledTextBox(nullptr, MacText("ab"), 0, 0, VRect(0, 0, 100, 13), false, false, false, arabic,
                    false);
  VFrameTextEdit* frame = GetCurrentSharedFrame();
  EXPECT_EQ(frame->GetIntlMgr()->GetDialect(), arabic->GetDialect());
  EXPECT_EQ(frame->TestOption(0x100) != 0, rightToLeft);
  // Passing no manager must bring the frame back to dialect 0 and its direction instead of keeping
  // those of the previous request. A height of 13 selects the single-line frame both times, so the
  // pointer taken above is still the frame in use.
  DrawStyledTextBox(nullptr, MacText("ab"), 0, 0, VRect(0, 0, 100, 13), false, false, false,
                    nullptr, false);
  VIntlMgr* zero = VIntlMgr::GetForDialect(0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(frame->GetIntlMgr()->GetDialect(), zero->GetDialect());
  EXPECT_EQ(frame->TestOption(0x100) != 0, zero->IsComplexScript() && zero->IsRightToLeft());
  // The caller gives back each manager it gets from GetForDialect, as LoadSharedFrame does with
  // the one it fetches for dialect 0.
  zero->Release();
  arabic->Release();
}

}  // namespace styled_text_boxes_test
