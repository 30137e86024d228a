/*
 * Checks the TextEdit wrappers on real styled records drawn in the fixture's world. The tests
 * cover what a wrapper must put back (port, selection, rectangles), what it must change (faces,
 * styles, alignment, text) and how results are converted. Setup and checks often call TextEdit
 * directly, so that a wrapper's result is compared with the platform's own view of the record.
 */
#include "chart/base/ChartTextEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "chart/base/ChartUtilitiesTestSupport.h"
#include "platform/Endian.h"
#include "platform/draw/TextEditTestFixture.h"

namespace chart::test {
namespace {

class ChartTextEditTest : public platform::test::TextEditWorldTest {
 protected:
  // Rect takes top, left, bottom, right, so the default is 80 wide and starts at 10, 10; the
  // expected coordinates in the tests below come from it. The handle is also put in records_, so a
  // test that disposes a record itself must take it off that list.
  TEHandle Record(const std::string& text, const Rect& r = Rect{10, 10, 110, 90}) {
    TEHandle te = ChartTEStyleNew(&area_, &r, &r);
    records_.push_back(te);
    TESetText(text.data(), SInt32(text.size()), te);
    return te;
  }
  Style FaceAt(TEHandle te, SInt32 offset) {
    TextStyle style;
    SInt16 height = 0, ascent = 0;
    TEGetStyle(offset, &style, &height, &ascent, te);
    return style.tsFace;
  }
  ChartArea area_;
};

TEST_F(ChartTextEditTest, EveryWrapperDrawsIntoTheCurrentPortAndGivesTheRecordsPortBack) {
  TEHandle te = Record("alpha beta gamma");
  EXPECT_EQ((*te)->inPort, nullptr);  // a new record draws nowhere until a wrapper runs
  GWorldPtr other = nullptr;
  const Rect b{0, 0, 20, 20};
  // A port different from the current one is needed, or a wrapper that forgot to restore inPort
  // would go unnoticed.
  ASSERT_EQ(NewGWorld(&other, 32, &b, nullptr, nullptr, 0), noErr);
  (*te)->inPort = other;
  TextStyle style;
  SInt16 mode = doFace;
  SInt16 h = 0, a = 0;
  // The calls share one record and run in this order: select marks 0 to 5, cut then removes those
  // characters, and paste has something on the scrap to put back.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"continuous style", [&] { ChartTEContinuousStyle(&area_, true, &mode, &style, te); }},
      {"style scrap", [&] { DisposeHandle(ChartTEGetStyleScrap(&area_, true, te)); }},
      {"copy", [&] { ChartTECopy(&area_, true, te); }},
      {"select", [&] { ChartTESetSelect(&area_, true, 0, 5, te); }},
      {"cut", [&] { ChartTECut(&area_, false, te); }},
      {"paste", [&] { ChartTEStylePaste(&area_, true, te); }},
      {"insert", [&] { ChartTEInsert(&area_, false, "x", 1, te); }},
      {"delete", [&] { ChartTEDelete(&area_, false, false, te); }},
      {"alignment", [&] { ChartTESetAlignment(&area_, true, teCenter, te); }},
      {"style", [&] { ChartTESetStyle(&area_, false, doFace, &style, te); }},
      {"face", [&] { ChartTESetFace(&area_, true, 31, bold, te); }},
      {"get style", [&] { ChartTEGetStyle(&area_, 0, &style, &h, &a, te); }},
      {"height", [&] { ChartTEGetHeight(&area_, 0, 0, te); }},
      {"text", [&] { ChartTEGetText(&area_, te); }},
      {"point", [&] { ChartTEGetPoint(&area_, 2, te); }},
      {"update", [&] { ChartTEUpdate(&area_, &b, te); }},
      {"calc", [&] { ChartTECalText(&area_, te); }},
      {"key", [&] { ChartTEKey(&area_, 'k', te); }},
      {"idle", [&] { ChartTEIdle(&area_, te); }},
      {"activate", [&] { ChartTEActivate(&area_, false, te); }},
  };
  for (const auto& [what, call] : calls) {
    call();
    // Checked after each call with its name attached, so a failure points at the wrapper that lost
    // the port.
    EXPECT_EQ((*te)->inPort, other) << what;
  }
  // The record still points at this world, so its inPort is set to the fixture's world right after
  // the disposal and does not dangle.
  DisposeGWorld(other);
  (*te)->inPort = world_;
}

TEST_F(ChartTextEditTest, WholeTextModeKeepsTheSelectionAndAnEmptyInsertTouchesNothing) {
  TEHandle te = Record("alpha beta");
  ChartTESetSelect(&area_, true, 2, 4, te);
  // Changing the face moves the selection from run to run inside the wrapper, so this call also
  // tests that 2 to 4 comes back.
  ChartTESetFace(&area_, false, 31, 0, te);
  ChartTECopy(&area_, true, te);
  EXPECT_EQ((*te)->selStart, 2);
  EXPECT_EQ((*te)->selEnd, 4);
  EXPECT_EQ(TEGetScrapLength(), 10);  // the whole text was copied

  // A copy of the record and not a reference, so the lengths below are compared with the state
  // before the insertions.
  const TERec before = **te;
  (*te)->inPort = nullptr;
  // The text is not empty but its length is 0, which shows that the length alone decides.
  ChartTEInsert(&area_, true, "never", 0, te);
  EXPECT_EQ((*te)->teLength, before.teLength);
  EXPECT_EQ((*te)->inPort, nullptr);  // not even the port was touched
  ChartTEStyleInsert(&area_, true, "never", -1, nullptr, te);
  EXPECT_EQ((*te)->teLength, before.teLength);
}

TEST_F(ChartTextEditTest, AnInvisibleDeleteBreaksLinesAsADrawnOne) {
  const std::string text = "one two three four five six seven eight nine ten eleven twelve";
  TEHandle drawn = Record(text);
  TEHandle hidden = Record(text);
  // Offsets 4 to 8 are "two " with its space, early enough in the text for the later lines to
  // break anew.
  TESetSelect(4, 8, drawn);
  TESetSelect(4, 8, hidden);
  ChartTEDelete(&area_, false, true, drawn);
  ChartTEDelete(&area_, false, false, hidden);
  ASSERT_GT((*drawn)->nLines, 1);
  // The hidden record is laid out in the far rectangle, so equal line starts show that the
  // destination's width was kept.
  EXPECT_EQ((*hidden)->lineStarts, (*drawn)->lineStarts);
  EXPECT_EQ((*hidden)->destRect.left, 10);
  EXPECT_EQ((*hidden)->viewRect.bottom, 110);
  // The whole-text delete empties the record.
  ChartTEDelete(&area_, true, false, hidden);
  EXPECT_EQ((*hidden)->teLength, 0);
}

TEST_F(ChartTextEditTest, FacesWithinTheMaskReplaceOnlyTheMaskedOnes) {
  // The expected face is the old one without the masked bits, plus the new bits inside the mask.
  // The plain case loses condense although 31 does not contain it, because mask 31 with face 0
  // takes the single call.
  struct Case {
    const char* what;
    Style before;
    Style mask;
    Style face;
    Style after;
  } cases[] = {
      {"bold only", italic | underline, 31, bold, bold},
      {"plain", bold | italic | condense, 31, 0, 0},
      {"italic off, the rest kept", Style(bold | italic | condense), italic, 0,
       Style(bold | condense)},
      {"mask equals face", italic, bold, bold, Style(italic | bold)},
      {"outside the mask kept", Style(extend | italic), 31, underline, Style(extend | underline)},
  };
  for (const Case& c : cases) {
    // A new record for each case keeps the faces of one from leaking into the next.
    TEHandle te = Record("styled text");
    TextStyle start;
    start.tsFace = c.before;
    TESetSelect(0, 11, te);
    TESetStyle(doFace, &start, false, te);
    ChartTESetFace(&area_, false, c.mask, c.face, te);
    EXPECT_EQ(FaceAt(te, 3), c.after) << c.what;
  }
  // The style wrapper sets a face through the mask and the rest directly.
  TEHandle te = Record("styled text");
  TESetSelect(0, 11, te);
  TextStyle style;
  style.tsFace = italic;
  style.tsSize = 18;
  // This mode is split by the wrapper: the face goes through the mask and the size through a
  // second call, so both are read back.
  ChartTESetStyle(&area_, false, doFace | doSize, &style, te);
  TextStyle got;
  SInt16 h = 0, a = 0;
  TEGetStyle(2, &got, &h, &a, te);
  EXPECT_EQ(got.tsFace, italic);
  EXPECT_EQ(got.tsSize, 18);
}

TEST_F(ChartTextEditTest, AlignmentZeroIsStoredFlushLeftAndReportedAsZero) {
  TEHandle te = Record("text");
  ChartTESetAlignment(&area_, false, 0, te);
  EXPECT_EQ((*te)->just, teFlushLeft);
  // The getter turns the stored flush left back into 0, while other values such as flush right
  // pass unchanged.
  EXPECT_EQ(ChartTEGetAlignment(&area_, te), 0);
  ChartTESetAlignment(&area_, false, teFlushRight, te);
  EXPECT_EQ(ChartTEGetAlignment(&area_, te), teFlushRight);
}

TEST_F(ChartTextEditTest, ThePointOfAnOffsetStandsOnItsLinesBottomVerticalInTheHighHalf) {
  // Offset 3 is the "c" after the return, so it is the start of the second line and has the same
  // horizontal position as offset 0.
  TEHandle te = Record("ab\rcd");
  const SInt32 first = ChartTEGetPoint(&area_, 0, te);
  const SInt32 second = ChartTEGetPoint(&area_, 3, te);
  const SInt16 lineHeight = SInt16(TEGetHeight(0, 0, te));
  ASSERT_GT(lineHeight, 0);
  EXPECT_EQ(SInt16(first >> 16), 10 + lineHeight);
  EXPECT_EQ(SInt16(first & 0xFFFF), 10);
  // The top of the rectangle is 10 and a point lies on its line's bottom, hence one line height
  // for the first line and two for the second.
  EXPECT_EQ(SInt16(second >> 16), 10 + 2 * lineHeight);
  EXPECT_EQ(SInt16(second & 0xFFFF), 10);
  const Point third = TEGetPoint(4, te);
  EXPECT_GT(third.h, 10);
  EXPECT_EQ(third.v, 10 + 2 * lineHeight);
}

TEST_F(ChartTextEditTest, AOneRunScrapStylesTheRangeAndKeepsTheSelection) {
  TEHandle te = Record("abcdefgh");
  TESetSelect(1, 2, te);
  TextStyle red;
  red.tsFont = 0;
  red.tsSize = 20;
  red.tsFace = bold;
  red.tsColor = RGBColor{0xFFFF, 0, 0};
  TESetStyle(doAll, &red, false, te);
  // Only "b" is selected, so the scrap holds a single run and takes the path through
  // ChartTESetRangeStyle.
  TESetSelect(1, 2, te);
  StScrpHandle scrap = TEGetStyleScrapHandle(te);
  ASSERT_NE(scrap, nullptr);
  TESetSelect(7, 7, te);
  // The end of 100 is cut to the length, 8. The insertion point at 7 lies inside the styled range
  // and must still be there afterwards.
  ChartTEUseStyleScrap(&area_, false, 4, 100, scrap, te);
  EXPECT_EQ((*te)->selStart, 7);
  TextStyle got;
  SInt16 h = 0, a = 0;
  TEGetStyle(6, &got, &h, &a, te);
  EXPECT_EQ(got.tsSize, 20);
  EXPECT_EQ(got.tsFace, bold);
  EXPECT_EQ(got.tsColor.red, 0xFFFF);
  // Offset 3 is just before the range and must not have taken the size.
  TEGetStyle(3, &got, &h, &a, te);
  EXPECT_NE(got.tsSize, 20);
  DisposeHandle(scrap);

  // A scrap of several runs goes to TextEdit whole, invisibly: the rectangles
  // come back as they were.
  TESetSelect(0, 3, te);
  StScrpHandle two = TEGetStyleScrapHandle(te);
  ASSERT_NE(two, nullptr);
  ASSERT_EQ(platform::ReadBE16(*two), 3);  // plain, red, plain
  const Rect dest = (*te)->destRect;
  // The scrap's runs start at 0, 1 and 2, so from offset 4 on they style 4 plain, 5 red and 6
  // plain. Offset 4 had size 20 from the first scrap, so its change shows that the plain run was
  // applied too.
  ChartTEUseStyleScrap(&area_, false, 4, 7, two, te);
  EXPECT_EQ((*te)->destRect.left, dest.left);
  EXPECT_EQ((*te)->destRect.top, dest.top);
  TEGetStyle(5, &got, &h, &a, te);
  EXPECT_EQ(got.tsSize, 20);
  TEGetStyle(4, &got, &h, &a, te);
  EXPECT_NE(got.tsSize, 20);
  DisposeHandle(two);

  TEHandle gone = Record("x");
  // Taken off the list first, so that it does not keep a handle that is already disposed.
  records_.pop_back();
  ChartTEDispose(&area_, &gone);
  EXPECT_EQ(gone, nullptr);
  // The second call gets a nil handle and must return without doing anything.
  ChartTEDispose(&area_, &gone);
}

}  // namespace
}  // namespace chart::test
