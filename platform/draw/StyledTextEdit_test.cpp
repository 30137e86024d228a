/*
 * Builds TextEdit records in an offscreen world, changes their text or styles through the TE
 * calls, and checks what the records then hold. The run table and the style table of a record are
 * flattened into plain run lists, so an expectation reads as offsets into the text. Most tests
 * build a record, apply a style to a range, set the selection again and then act on it, because
 * styling, typing, copying and pasting work on the current selection. Records are put on the
 * fixture's list as they are made, and a test that disposes of one itself takes it off again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/TextEdit.h"
#include "platform/draw/TextEditTestFixture.h"
#include "platform/draw/TextMetrics.h"

namespace {

// A run as the tests write it: where it starts, font, face, size.
struct StyledRun {
  // Aggregate order matters, since the tests write runs as bare lists: {2, 0, 1, 12} starts at
  // offset 2 with font 0, bold, size 12. A run has no end of its own; it reaches to the start of
  // the next one or to the end of the text.
  SInt16 start, font;
  Style face;
  SInt16 size;
  // Colour is not part of a run here, so two neighbours that differ just in colour compare alike
  // but still stand as two entries.
  bool operator==(const StyledRun& o) const {
    return start == o.start && font == o.font && face == o.face && size == o.size;
  }
};

// Lets gtest print readable runs when a comparison fails. The face is cast to int because a
// byte-sized Style would be streamed as a character.
std::ostream& operator<<(std::ostream& os, const StyledRun& r) {
  return os << "{" << r.start << ", font " << r.font << ", face " << int(r.face) << ", size "
            << r.size << "}";
}

class StyledTextEditTest : public platform::test::TextEditWorldTest {
 protected:
  // Rect order is top, left, bottom, right, so the text starts at v 20 and h 10, the origin that
  // later point and scroll checks count from. With styled false the record is monostyled and must
  // not be passed to Runs.
  TEHandle Make(const std::string& text, SInt32 width = 300, bool styled = true) {
    const Rect r{20, 10, 220, SInt16(10 + width)};
    TEHandle h = styled ? TEStyleNew(&r, &r) : TENew(&r, &r);
    records_.push_back(h);
    TESetText(text.data(), SInt32(text.size()), h);
    return h;
  }
  // Leaves from..to selected, so a test that goes on to type or copy elsewhere has to set the
  // selection again. The style is taken by value because TESetStyle wants a pointer to it.
  static void Apply(TEHandle h, SInt32 from, SInt32 to, SInt16 mode, TextStyle s) {
    TESetSelect(from, to, h);
    TESetStyle(mode, &s, false, h);
  }
  // Sets the face alone, so it belongs with a mode that names the face, such as doFace with or
  // without doToggle.
  static TextStyle Face(::Style face) {
    TextStyle s;
    s.tsFace = face;
    return s;
  }
  static TextStyle Sized(SInt16 size) {
    TextStyle s;
    s.tsSize = size;
    return s;
  }
  // Resolves each run's styleIndex through the style table. The loop is bounded by nRuns and not
  // by the size of the run vector, because the vector ends with a closing entry past the text that
  // is no run.
  static std::vector<StyledRun> Runs(TEHandle h) {
    std::vector<StyledRun> out;
    const TEStyleRec& rec = **TEGetStyleHandle(h);
    for (SInt16 i = 0; i < rec.nRuns; ++i) {
      const STElement& e = rec.styleTab[size_t(rec.runs[size_t(i)].styleIndex)];
      out.push_back(StyledRun{rec.runs[size_t(i)].startChar, e.stFont, e.stFace, e.stSize});
    }
    return out;
  }
  // The length comes from teLength, so the result does not depend on a terminating zero.
  static std::string Text(TEHandle h) { return std::string(*TEGetText(h), size_t((*h)->teLength)); }
  static std::vector<UInt8> Bytes(Handle h) {
    const auto* p = reinterpret_cast<const UInt8*>(*h);
    return std::vector<UInt8>(p, p + GetHandleSize(h));
  }
  // The caller disposes of the handle. The test for empty keeps memcpy from being given the null
  // pointer that an empty vector may return.
  static Handle HandleOf(const std::vector<UInt8>& bytes) {
    Handle h = NewHandle(SInt32(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    return h;
  }
};

TEST_F(StyledTextEditTest, EditsKeepTheRunsOfTheTextAroundThem) {
  // "abcdefgh" with "cdef" bold; each case edits then reads the runs.
  struct Case {
    const char* name;
    SInt32 selStart, selEnd;
    std::string typed;  // replaces the selection (backspace when empty and "\b")
    std::string text;
    std::vector<StyledRun> runs;
  };
  // The bold run covers 2..6 before each edit. Replacing 1..5 removes "bcde"; X takes the plain
  // style of "a", "f" is what remains of the bold at 2, and "gh" follows at 3. Where the bold goes
  // away altogether, the two plain runs are equal and must merge into one.
  const Case cases[] = {
      {"typing inside the bold run is bold",
       4,
       4,
       "X",
       "abcdXefgh",
       {{0, 0, 0, 12}, {2, 0, 1, 12}, {7, 0, 0, 12}}},
      {"typing after the bold run takes the bold before it",
       6,
       6,
       "X",
       "abcdefXgh",
       {{0, 0, 0, 12}, {2, 0, 1, 12}, {7, 0, 0, 12}}},
      {"typing at 0 takes the first character's style",
       0,
       0,
       "X",
       "Xabcdefgh",
       {{0, 0, 0, 12}, {3, 0, 1, 12}, {7, 0, 0, 12}}},
      {"replacing a selection across runs takes the style before it",
       1,
       5,
       "X",
       "aXfgh",
       {{0, 0, 0, 12}, {2, 0, 1, 12}, {3, 0, 0, 12}}},
      {"deleting the whole bold run joins its neighbours", 2, 6, "\b", "abgh", {{0, 0, 0, 12}}},
      {"deleting everything keeps the first deleted style", 2, 8, "\b", "ab", {{0, 0, 0, 12}}},
  };
  for (const Case& c : cases) {
    TEHandle h = Make("abcdefgh");
    Apply(h, 2, 6, doFace, Face(bold));
    TESetSelect(c.selStart, c.selEnd, h);
    for (char ch : c.typed) TEKey(ch == '\b' ? 8 : ch, h);
    EXPECT_EQ(Text(h), c.text) << c.name;
    EXPECT_EQ(Runs(h), c.runs) << c.name;
    // The style table holds each distinct style once, counted by its runs.
    const TEStyleRec& rec = **TEGetStyleHandle(h);
    // Summing the use counts catches a count left behind by a split or a merge. With runs plain,
    // bold, plain, the plain style counts 2 and the bold 1, which gives 3 runs.
    SInt32 counted = 0;
    for (const STElement& e : rec.styleTab) counted += e.stCount;
    EXPECT_EQ(counted, rec.nRuns) << c.name;
    // The closing entry stands one past the end of the text: 10 for the nine characters of
    // "abcdXefgh".
    EXPECT_EQ(rec.runs.back().startChar, (*h)->teLength + 1) << c.name;
  }
  // An emptied text keeps the style of its first character.
  TEHandle h = Make("abcd");
  // Two sizes are in play, 24 on "ab" and 12 on "cd", so the result shows which end of the deleted
  // text supplied the style.
  Apply(h, 0, 2, doSize, Sized(24));
  TESetSelect(0, 4, h);
  TEDelete(h);
  EXPECT_EQ(Runs(h), (std::vector<StyledRun>{{0, 0, 0, 24}}));
}

TEST_F(StyledTextEditTest, TheStyleOfAnEmptySelectionGoesToTheNextTypedCharacterOnly) {
  TEHandle h = Make("abc");
  TESetSelect(1, 1, h);
  TextStyle italicStyle = Face(italic);
  TESetStyle(doFace, &italicStyle, false, h);
  // Setting it changes no character ...
  EXPECT_EQ(Runs(h), (std::vector<StyledRun>{{0, 0, 0, 12}}));
  // X uses up the waiting italic. Y is italic too, but by the ordinary rule that typing takes the
  // style before it, so the text "aXYbc" has one italic run over 1..3.
  TEKey('X', h);
  TEKey('Y', h);
  EXPECT_EQ(Runs(h), (std::vector<StyledRun>{{0, 0, 0, 12}, {1, 0, italic, 12}, {3, 0, 0, 12}}));
  // ... and moving the selection forgets it.
  TESetSelect(5, 5, h);
  TESetStyle(doFace, &italicStyle, false, h);
  TESetSelect(0, 0, h);
  TEKey('Z', h);
  EXPECT_EQ(Runs(h).front(), (StyledRun{0, 0, 0, 12}));
  // On an empty text the style is the text's own: TESetText keeps it.
  TEHandle empty = Make("");
  TextStyle big = Sized(18);
  TESetStyle(doSize, &big, false, empty);
  // Selecting 0..0 again would drop a waiting style in a record with text; here the size 18 has to
  // survive it.
  TESetSelect(0, 0, empty);
  TESetText("new", 3, empty);
  EXPECT_EQ(Runs(empty), (std::vector<StyledRun>{{0, 0, 0, 18}}));
}

TEST_F(StyledTextEditTest, SetStyleModesAndContinuousStyle) {
  struct Case {
    const char* name;
    SInt16 mode;
    TextStyle style;
    std::vector<StyledRun> runs;  // of "abcdef" with "cd" bold, after styling 1..5
  };
  TextStyle font;
  font.tsFont = 3;
  // Styling 1..5 touches "b", the bold "cd" and "e". Font and size leave the faces apart, which
  // gives five runs; replacing the face makes the range uniform, so it becomes a single run. The
  // added size is relative: 12 + 2 = 14.
  const Case cases[] = {
      {"font",
       doFont,
       font,
       {{0, 0, 0, 12}, {1, 3, 0, 12}, {2, 3, bold, 12}, {4, 3, 0, 12}, {5, 0, 0, 12}}},
      {"face replaces the face",
       doFace,
       Face(italic),
       {{0, 0, 0, 12}, {1, 0, italic, 12}, {5, 0, 0, 12}}},
      {"toggle on a partly bold range makes it all bold",
       SInt16(doFace | doToggle),
       Face(bold),
       {{0, 0, 0, 12}, {1, 0, bold, 12}, {5, 0, 0, 12}}},
      {"size",
       doSize,
       Sized(20),
       {{0, 0, 0, 12}, {1, 0, 0, 20}, {2, 0, bold, 20}, {4, 0, 0, 20}, {5, 0, 0, 12}}},
      {"added size",
       addSize,
       Sized(2),
       {{0, 0, 0, 12}, {1, 0, 0, 14}, {2, 0, bold, 14}, {4, 0, 0, 14}, {5, 0, 0, 12}}},
  };
  for (const Case& c : cases) {
    TEHandle h = Make("abcdef");
    Apply(h, 2, 4, doFace, Face(bold));
    Apply(h, 1, 5, c.mode, c.style);
    EXPECT_EQ(Runs(h), c.runs) << c.name;
  }
  // A toggle over a range all of it bold turns bold off.
  TEHandle h = Make("abcdef");
  Apply(h, 2, 4, doFace, Face(bold));
  // With the bold gone the range equals its neighbours, so three runs fall back to one.
  Apply(h, 2, 4, SInt16(doFace | doToggle), Face(bold));
  EXPECT_EQ(Runs(h), (std::vector<StyledRun>{{0, 0, 0, 12}}));
  // Continuous style: what is the same over the whole selection.
  Apply(h, 2, 4, doFace, Face(bold | italic));
  RGBColor red{0xFFFF, 0, 0};
  TextStyle colour;
  colour.tsColor = red;
  // The red overlaps half of the bold italic range: "ab" is red and plain, "c" red and bold
  // italic, "d" bold italic without the red, and "ef" plain without it. The queries below pick
  // pairs out of this pattern.
  Apply(h, 0, 3, doColor, colour);
  struct Query {
    SInt32 from, to;
    SInt16 modeOut;
    bool all;
    ::Style face;
  };
  // The mode that comes back names the attributes shared by the whole selection, and the face
  // reads 0 where faces differ. For 3..3 the answer is the style of "c", the character before the
  // caret.
  const Query queries[] = {
      {0, 2, doAll, true, 0},
      {1, 3, SInt16(doFont | doSize | doColor), false, 0},  // the faces differ
      {2, 3, doAll, true, bold | italic},
      {2, 4, SInt16(doFont | doFace | doSize), false, bold | italic},  // the colours differ
      {3, 5, SInt16(doFont | doSize | doColor), false, 0},
      {3, 3, doAll, true, bold | italic},  // an empty selection: what typing takes
  };
  for (const Query& q : queries) {
    TESetSelect(q.from, q.to, h);
    // The mode goes in as the question and comes out as the answer, so it has to be set afresh for
    // each query.
    SInt16 mode = doAll;
    TextStyle out;
    EXPECT_EQ(TEContinuousStyle(&mode, &out, h), q.all) << q.from << ".." << q.to;
    EXPECT_EQ(mode, q.modeOut) << q.from << ".." << q.to;
    EXPECT_EQ(out.tsFace, q.face) << q.from << ".." << q.to;
  }
}

TEST_F(StyledTextEditTest, LinesBreakAndStandByTheStylesOnThem) {
  const std::string text = "aaa bbb ccc ddd eee fff";
  // Exactly as wide as the first three words in the plain style, so any growth within them pushes
  // "ccc" to the next line.
  const SInt32 width =
      platform::TextWidthFor(0, 12, 0, reinterpret_cast<const UInt8*>("aaa bbb ccc"), 11);
  // One style everywhere: the same layout as a monostyled record.
  TEHandle mono = Make(text, width, false);
  TEHandle styled = Make(text, width);
  EXPECT_EQ((*styled)->lineStarts, (*mono)->lineStarts);
  // An end line far past the last one is cut to the text, so 99 gives the total height.
  EXPECT_EQ(TEGetHeight(99, 0, styled), (*mono)->lineHeight * (*mono)->nLines);
  // A bigger "bbb" breaks the first line earlier and makes it taller.
  Apply(styled, 4, 7, doSize, Sized(24));
  ASSERT_GE((*styled)->nLines, 2);
  // Offset 8 is the first "c": "aaa bbb " fills the first line once "bbb" is wider.
  EXPECT_EQ((*styled)->lineStarts[1], 8);
  FontInfo big{}, small{};
  platform::FontMetricsFor(0, 24, 0, &big);
  platform::FontMetricsFor(0, 12, 0, &small);
  EXPECT_EQ(TEGetLineHeight(0, styled), big.ascent + big.descent + big.leading);
  EXPECT_EQ(TEGetLineHeight(1, styled), small.ascent + small.descent + small.leading);
  EXPECT_EQ(TEGetLineHeight((*styled)->nLines, styled), 0);
  // Lines count from 0 and both ends are included, so (1, 0) adds the first two lines.
  EXPECT_EQ(TEGetHeight(1, 0, styled), TEGetLineHeight(0, styled) + TEGetLineHeight(1, styled));
  // Offsets and points follow the taller line.
  const Point second = platform::TEPointOfOffset(9, styled);
  // The point of an offset lies at the top of its line, so one pixel below it at the left edge
  // must lead back to offset 8, the start of that line.
  EXPECT_EQ(second.v, 20 + TEGetLineHeight(0, styled));
  EXPECT_EQ(platform::TEOffsetOfPoint(Point{SInt16(second.v + 1), 10}, styled), 8);
  // Drawing: each run in its own style, on its line's common baseline.
  platform::sim::ClearPortDrawLog(world_);
  TEUpdate(&(*styled)->viewRect, styled);
  std::vector<std::pair<std::string, SInt16>> drawn;
  // The pen stands on the baseline, so a v above the second line's top picks out the text of the
  // first line.
  for (const auto& op : platform::sim::PortDrawLog(world_))
    if (op.kind == platform::sim::DrawKind::kText &&
        op.pen.pnLoc.v < 20 + TEGetLineHeight(0, styled))
      drawn.push_back({op.text, op.textState.size});
  EXPECT_EQ(drawn,
            (std::vector<std::pair<std::string, SInt16>>{{"aaa ", 12}, {"bbb", 24}, {" ", 12}}));
}

TEST_F(StyledTextEditTest, TheStyleScrapIsStoredBigEndian) {
  TEHandle h = Make("abcdef");
  TextStyle s;
  s.tsFont = 3;
  s.tsFace = bold;
  s.tsSize = 10;
  s.tsColor = RGBColor{0x1234, 0x5678, 0x9ABC};
  Apply(h, 2, 6, SInt16(doAll), s);
  // The selection takes in "b" and "cd", so the scrap has two elements. Their starts count from
  // the selection, which puts the second at 1 and not at 2.
  TESetSelect(1, 4, h);
  Handle scrap = TEGetStyleScrapHandle(h);
  ASSERT_NE(scrap, nullptr);
  FontInfo plain{}, three{};
  platform::FontMetricsFor(0, 12, 0, &plain);
  platform::FontMetricsFor(3, 10, bold, &three);
  // Height and ascent take two bytes each in the scrap; the expected bytes write the high one as
  // 0, so these metrics have to stay below 256.
  const UInt8 ph = UInt8(plain.ascent + plain.descent + plain.leading), pa = UInt8(plain.ascent);
  const UInt8 th = UInt8(three.ascent + three.descent + three.leading), ta = UInt8(three.ascent);
  // After the two-byte count an element takes 20 bytes: start in four, height, ascent and font in
  // two each, face and a zero byte, size in two and the colour in six. Two elements make 2 + 2 *
  // 20 = 42 bytes.
  const std::vector<UInt8> expected = {
      0, 2,  // two elements
      0, 0, 0, 0,  0,    ph,   0,    pa,   0,    0,
      0, 0, 0, 12, 0,    0,    0,    0,    0,    0,  // at 0: plain 12, black
      0, 0, 0, 1,  0,    th,   0,    ta,   0,    3,
      1, 0, 0, 10, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC,
  };
  EXPECT_EQ(Bytes(scrap), expected);
  // Applied to a plain text it gives the same runs.
  TEHandle other = Make("xyz");
  TEUseStyleScrap(0, 3, scrap, false, other);
  EXPECT_EQ(Runs(other), (std::vector<StyledRun>{{0, 0, 0, 12}, {1, 3, bold, 10}}));
  DisposeHandle(scrap);
  // A count beyond the bytes changes nothing; so does a scrap shorter than
  // its header.
  for (const std::vector<UInt8>& bad :
       {std::vector<UInt8>{0, 2, 0, 0, 0, 0, 0, 16, 0, 12, 0, 3, 1, 0, 0, 10, 0, 0, 0, 0, 0, 0},
        std::vector<UInt8>{0}}) {
    // The first case claims two elements but holds 22 bytes, enough for one. That one is bold in
    // font 3, so reading it before noticing the shortage would show up in the runs.
    Handle b = HandleOf(bad);
    TEHandle plainRecord = Make("xyz");
    TEUseStyleScrap(0, 3, b, false, plainRecord);
    EXPECT_EQ(Runs(plainRecord), (std::vector<StyledRun>{{0, 0, 0, 12}})) << bad.size();
    TESetSelect(3, 3, plainRecord);
    TEStyleInsert("q", 1, b, plainRecord);
    EXPECT_EQ(Runs(plainRecord), (std::vector<StyledRun>{{0, 0, 0, 12}})) << bad.size();
    DisposeHandle(b);
  }
  std::vector<ScrpSTElement> elements;
  // At 41 of 42 bytes the first element is still whole, yet the list must stay empty: a scrap is
  // read completely or not at all.
  EXPECT_FALSE(platform::ReadStyleScrap(expected.data(), SInt32(expected.size()) - 1, &elements));
  EXPECT_TRUE(elements.empty());
}

TEST_F(StyledTextEditTest, CopiedStylesTravelWithTheTextThroughTheClipboard) {
  TEHandle from = Make("plain BOLD");
  Apply(from, 6, 10, doFace, Face(bold));
  // Copies "n BOLD", which spans a plain and a bold run, so the flavor below holds two elements.
  TESetSelect(4, 10, from);
  TECopy(from);
  ASSERT_NE(TEGetScrapStyles(), nullptr);
  ASSERT_EQ(TEToScrap(), noErr);
  ScrapRef current = nullptr;
  ASSERT_EQ(GetCurrentScrap(&current), noErr);
  ::Size size = 0;
  ASSERT_EQ(GetScrapFlavorSize(current, 0x7374796C, &size), noErr);  // 'styl'
  EXPECT_EQ(size, kStyleScrapHeaderSize + 2 * kScrpSTElementSize);
  // The scrap read back from the clipboard pastes with its styles.
  platform::sim::ResetTEScrap();
  EXPECT_EQ(TEGetScrapStyles(), nullptr);
  ASSERT_EQ(TEFromScrap(), noErr);
  TEHandle to = Make("[]");
  TESetSelect(1, 1, to);
  TEStylePaste(to);
  EXPECT_EQ(Text(to), "[n BOLD]");
  // The pasted "n " is plain like the "[" before it and joins its run, which is why the bold
  // starts at 3.
  EXPECT_EQ(Runs(to), (std::vector<StyledRun>{{0, 0, 0, 12}, {3, 0, bold, 12}, {7, 0, 0, 12}}));
  // A plain paste takes the style at the insertion point.
  TESetSelect(0, 0, to);
  TEPaste(to);
  // The text goes in plain at 0 and joins the first run. Had its styles come along, there would be
  // five runs.
  EXPECT_EQ(Runs(to).size(), 3u);
  // Copying from a monostyled record leaves no styles with the scrap.
  TEHandle mono = Make("mono", 300, false);
  TESetSelect(0, 4, mono);
  TECopy(mono);
  EXPECT_EQ(TEGetScrapStyles(), nullptr);
}

// The click loop is a plain function pointer and can carry no state, so the flag and the counter
// are globals that the test sets before each click.
bool gStyledStopLoop = false;
int gStyledLoopCalls = 0;
bool StyledCountingLoop(TEPtr) {
  ++gStyledLoopCalls;
  return !gStyledStopLoop;
}

TEST_F(StyledTextEditTest, AClickLoopRunsWhileTheButtonIsHeldAndTheSelectionFollows) {
  TEHandle h = Make("abcdefghij");
  // Multiplying by the width of "a" lands between characters as long as the letters used are
  // equally wide.
  const SInt32 w = platform::TextWidthFor(0, 12, 0, reinterpret_cast<const UInt8*>("a"), 1);
  const auto at = [&](SInt32 chars) { return Point{25, SInt16(10 + chars * w)}; };
  // Without a loop a click only places the caret, whatever the button does.
  platform::sim::QueueMousePath({{at(5), true, 1}, {at(7), true, 1}});
  TEClick(at(2), false, h);
  EXPECT_EQ((*h)->selStart, 2);
  EXPECT_EQ((*h)->selEnd, 2);
  // Both steps are still queued, which shows that the click did not follow the mouse at all.
  EXPECT_EQ(platform::sim::PendingMouseSteps(), 2u);
  TESetClickLoop(&StyledCountingLoop, h);
  gStyledLoopCalls = 0;
  gStyledStopLoop = false;
  // Global and local coordinates are the same in an offscreen world.
  platform::sim::QueueMousePath({{at(5), true, 1}, {at(8), true, 1}, {at(8), false, 1}});
  TEClick(at(3), false, h);
  // The loop runs once for each of the two steps with the button down; the third step releases it.
  EXPECT_EQ(gStyledLoopCalls, 2);
  EXPECT_EQ((*h)->selStart, 3);
  EXPECT_EQ((*h)->selEnd, 8);
  // A loop answering false ends the click at its first step.
  gStyledLoopCalls = 0;
  gStyledStopLoop = true;
  platform::sim::QueueMousePath({{at(1), true, 1}, {at(9), true, 1}});
  TEClick(at(4), false, h);
  EXPECT_EQ(gStyledLoopCalls, 1);
  // The selection follows the mouse to at(1) even though the loop then answers false, and at(9) is
  // never reached. The click at 4 is the anchor, so dragging to the left makes it the end.
  EXPECT_EQ((*h)->selStart, 1);
  EXPECT_EQ((*h)->selEnd, 4);
}

TEST_F(StyledTextEditTest, ScrollingToTheSelectionAndPinnedScrolls) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line\r";
  // The view is 60 high, too short for the 30 lines, so there is something to scroll; Make's
  // taller rectangle is not used for that reason.
  const Rect r{20, 10, 80, 200};
  TEHandle h = TEStyleNew(&r, &r);
  records_.push_back(h);
  TESetText(text.data(), SInt32(text.size()), h);
  const SInt32 lh = TEGetLineHeight(0, h);
  // Without auto-view the selection does not move the text.
  TESetSelect(100, 100, h);
  TESelView(h);
  EXPECT_EQ((*h)->destRect.top, 20);
  TEAutoView(true, h);
  TESelView(h);
  const SInt32 line = 100 / 5;
  EXPECT_EQ((*h)->destRect.top + (line + 1) * lh, 80);
  // A pinned scroll stops at the first line's top and the last line's bottom.
  TEPinScroll(0, 30000, h);
  EXPECT_EQ((*h)->destRect.top, 20);
  TEPinScroll(0, -30000, h);
  EXPECT_EQ((*h)->destRect.top + TEGetHeight(999, 0, h), 80);
}

TEST_F(StyledTextEditTest, ARecordOfRunsDrawsLikeTheGolden) {
  platform::sim::RegisterTestFont();
  GWorldPtr small = nullptr;
  const Rect bounds{0, 0, 80, 120};
  ASSERT_EQ(NewGWorld(&small, 32, &bounds, nullptr, nullptr, 0), noErr);
  // The port and its font are set before the record is made, because a new record takes its port
  // and its starting style from the current port.
  SetGWorld(small, nullptr);
  TextFont(kTestFontFamily);
  TextSize(12);
  const Rect r{4, 4, 76, 116};
  TEHandle h = TEStyleNew(&r, &r);
  records_.push_back(h);
  const std::string text = "plain BIG bold red\rcentred";
  TESetText(text.data(), SInt32(text.size()), h);
  Apply(h, 6, 9, doSize, Sized(20));
  Apply(h, 10, 14, doFace, Face(bold));
  TextStyle red;
  red.tsColor = RGBColor{0xFFFF, 0, 0};
  Apply(h, 15, 18, doColor, red);
  TESetAlignment(teCenter, h);
  TECalText(h);
  // The record has to be active for the selection to be drawn highlighted.
  TEActivate(h);
  TESetSelect(0, 5, h);
  const Rect all{0, 0, 80, 120};
  ClipRect(&all);
  EraseRect(&all);
  TEUpdate(&r, h);
  platform::draw::test::ExpectPortMatchesGolden(small, "styled-textedit-runs-and-selection");
  TEDispose(h);
  // The record is already disposed of and was the last one added, so it leaves the list here and
  // no stale handle stays behind.
  records_.pop_back();
  // The fixture's world becomes current again before the small one goes, so the current port is
  // never a disposed one.
  SetGWorld(world_, nullptr);
  DisposeGWorld(small);
  platform::sim::ResetFonts();
}

}  // namespace
