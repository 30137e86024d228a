/*
 * Exercises the text object functions against a simulated platform: each test makes an object
 * through the fixture, changes it and reads the result back with the getters. Paste tests feed the
 * engine through the shared current scrap, which PutClipboard empties and refills. Where the
 * outcome alone proves too little, the tests look at the simulator's count of change calls or at
 * fields of the record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/ui/controls/text/MLTEText.h"
#include "framework/ui/controls/text/MLTETextInternal.h"
#include "framework/ui/controls/text/MLTETextTestFixture.h"
#include "platform/Scrap.h"

namespace mlte::test {
namespace {

// Clearing first leaves the Unicode flavour as the only one on the scrap. A failed ASSERT returns
// from this helper alone, so the calling test carries on.
void PutClipboard(const std::u16string& s) {
  ASSERT_EQ(ClearCurrentScrap(), noErr);
  ScrapRef scrap = nullptr;
  ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
  ASSERT_EQ(PutScrapFlavor(scrap, kTXNUnicodeTextData, 0, Size(s.size() * 2), s.data()), noErr);
}

std::pair<SInt32, SInt32> Selection(MLTEText* t) {
  SInt32 s = 0, e = 0;
  MLTEGetSelection(t, &s, &e);
  return {s, e};
}

TEST_F(MLTETextTest, PastingKeepsOneLineInASingleLineObjectAndComposesAccents) {
  struct Case {
    const char* what;
    UInt32 flags;
    std::u16string before, clipboard;
    SInt32 caret;
    std::u16string after;
  };
  const Case cases[] = {
      {"single line: up to the return", 0, u"", u"ab\rcd", 0, u"ab"},
      {"multi-line: all of it", kMLTECreateMultiLine, u"", u"ab\rcd", 0, u"ab\rcd"},
      {"single line without a return: all", 0, u"xy", u"ab", 1, u"xaby"},
      {"e and a combining acute become one character", kMLTECreateMultiLine, u"", u"e\u0301", 0,
       u"\u00e9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh object for each row keeps text and selection from carrying over.
    MLTEText* t = Make(c.flags);
    SetText(t, c.before);
    MLTESetSelection(t, c.caret, c.caret);
    PutClipboard(c.clipboard);
    MLTEPaste(t);
    EXPECT_EQ(Text(t), c.after);
  }
  // The composed text keeps the selection where the paste left it.
  MLTEText* t = Make(0);
  PutClipboard(u"e\u0301");
  MLTEPaste(t);
  EXPECT_EQ(Text(t), u"\u00e9");
  // The paste leaves the caret behind two characters, and composing leaves one, so restoring the
  // selection has to end at 1, the end of the text.
  EXPECT_EQ(Selection(t), std::make_pair(SInt32(1), SInt32(1)));
}

TEST_F(MLTETextTest, CuttingEverythingKeepsTheFontForTheNextCharacter) {
  MLTEText* t = Make(kMLTECreateStyled);
  SetText(t, u"hello");
  MLTESetFont(t, "Helvetica", 14, -1);
  MLTESelectAll(t);
  MLTECut(t);
  EXPECT_EQ(Text(t), u"");
  const UniChar x = 'x';
  // Typed through the platform rather than set with MLTESetText, because the font of a typed
  // character is what the cut must preserve.
  platform::TXNTypeCharacters(t->object, &x, 1, 0);
  EXPECT_EQ(Text(t), u"x");
  char name[256] = {};
  SInt32 size = 0;
  ASSERT_EQ(MLTEGetFont(t, name, &size, nullptr), 0);
  EXPECT_STREQ(name, "Helvetica");
  EXPECT_EQ(size, 14);
}

TEST_F(MLTETextTest, StyleSettersCallTheEngineOnlyForAChangeAndKeepOtherStyles) {
  MLTEText* t = Make(kMLTECreateStyled | kMLTECreateMultiLine);
  SetText(t, u"bold text");
  MLTESetBold(t, true);
  EXPECT_EQ(MLTEGetBold(t), 1);
  // The count is taken after the first change; the repeated call has to leave it equal, which
  // shows the early return and not just an unchanged result.
  const UInt64 calls = platform::sim::TextObjectChangeCalls();
  MLTESetBold(t, true);
  EXPECT_EQ(platform::sim::TextObjectChangeCalls(), calls);
  MLTESetBold(t, false);
  EXPECT_EQ(MLTEGetBold(t), 0);

  MLTESetItalic(t, true);
  MLTESetSelection(t, 0, 4);
  // The text is italic (2) throughout, so the first four characters become 3 while the rest stay
  // 2.
  MLTESetSelectionBold(t, true);
  EXPECT_EQ(MLTEGetSelectionBold(t), 1);
  EXPECT_EQ(MLTEGetSelectionItalic(t), 1);
  // The face differs inside the text: every style of it reads mixed.
  EXPECT_EQ(MLTEGetBold(t), 2);
  EXPECT_EQ(MLTEGetItalic(t), 2);
  EXPECT_EQ(t->styleValid, 0);

  // Colours: whole text, then the whole-text setter does nothing for the same.
  MLTESetColor(t, PackedRGB(0x0000FF));
  EXPECT_EQ(MLTEGetColor(t), PackedRGB(0x0000FF));
  const UInt64 colourCalls = platform::sim::TextObjectChangeCalls();
  MLTESetColor(t, PackedRGB(0x0000FF));
  EXPECT_EQ(platform::sim::TextObjectChangeCalls(), colourCalls);
}

TEST_F(MLTETextTest, FontsOverMixedRunsAnswerOneAndLeaveTheOutputs) {
  MLTEText* t = Make(kMLTECreateStyled | kMLTECreateMultiLine);
  SetText(t, u"two fonts");
  MLTESetFont(t, "Times", 12, -1);
  MLTESetSelection(t, 0, 3);
  MLTESetSelectionFont(t, "Courier", 10, -1);
  // Recognisable starting values show that a refused read writes none of the outputs.
  char name[256] = "kept";
  SInt32 size = 99, charset = 77;
  EXPECT_EQ(MLTEGetFont(t, name, &size, &charset), 1);
  EXPECT_STREQ(name, "kept");
  EXPECT_EQ(size, 99);
  EXPECT_EQ(charset, 77);
  // Changes only the name. The runs keep their sizes of 10 and 12, so the name can be read again
  // while the size still answers 1.
  MLTESetFont(t, "Times", -1, -1);
  EXPECT_EQ(MLTEGetFont(t, name, nullptr, nullptr), 0);
  EXPECT_STREQ(name, "Times");
  EXPECT_EQ(MLTEGetFont(t, nullptr, &size, nullptr), 1);  // sizes still mixed
}

TEST_F(MLTETextTest, TextLengthsClearingAndHandingTheTextOver) {
  MLTEText* t = Make(kMLTECreateMultiLine);
  // Longer than the 32000 ceiling of kind 4, so that kinds 3 and 4 differ.
  SetText(t, std::u16string(40000, u'w'));
  struct Row {
    SInt32 kind, length;
  };
  for (const Row& r : {Row{2, 80000}, Row{3, 40000}, Row{4, 32000}, Row{1, 0}, Row{5, 0}})
    EXPECT_EQ(MLTEGetTextLength(t, r.kind), r.length) << r.kind;

  // A caller's handle receives exactly the range's bytes.
  Handle h = NewHandle(3);
  EXPECT_EQ(MLTEGetText(t, h, 10, 13), 6u);
  EXPECT_EQ(GetHandleSize(h), 6);
  // Without a buffer only the size comes back: -1 runs to the end at 40000, leaving 2 characters
  // or 4 bytes.
  EXPECT_EQ(MLTEGetText(t, nullptr, 39998, -1), 4u);
  DisposeHandle(h);

  // Set before the clear, so the test covers both that a read-only text can be emptied and that
  // option 11 is 1 again afterwards.
  MLTESetOption(t, 11, 1);
  MLTEClear(t, true);
  EXPECT_EQ(MLTEGetTextLength(t, 3), 0);
  EXPECT_EQ(MLTEGetOption(t, 11), 1);
}

TEST_F(MLTETextTest, ReplacingAMultiLineTextWithTheSameLineCountKeepsTheView) {
  ShowWindow(window_);
  // The view is 50 pixels high, too low for twenty lines, so there is something to scroll.
  MLTEText* t = Make(kMLTECreateMultiLine, Rect{10, 10, 60, 210});
  std::u16string lines;
  for (int i = 0; i < 20; ++i) lines += u"line\r";
  SetText(t, lines);
  SInt32 dv = 30, dh = 0;
  ASSERT_EQ(TXNScroll(t->object, kTXNScrollUnitsInPixels, kTXNScrollUnitsInPixels, &dv, &dh),
            noErr);
  SInt32 h = 0, top = 0;
  MLTEOffsetToPoint(t, 0, &h, &top);
  // Guards the test itself: unless the first line has really left the view at the top, the
  // comparison below would prove nothing.
  ASSERT_LT(top, 0);
  std::u16string other;
  for (int i = 0; i < 20; ++i) other += u"LINE\r";
  SetText(t, other);
  SInt32 topAfter = 0;
  MLTEOffsetToPoint(t, 0, &h, &topAfter);
  EXPECT_EQ(topAfter, top);
  EXPECT_EQ(Selection(t), std::make_pair(SInt32(0), SInt32(0)));
  // Another line count scrolls the caret into view.
  SetText(t, u"short");
  MLTEOffsetToPoint(t, 0, &h, &topAfter);
  EXPECT_EQ(topAfter, 0);
}

TEST_F(MLTETextTest, UndoAndRedoLiftReadOnlyAndComposeTheText) {
  MLTEText* t = Make(kMLTECreateMultiLine);
  // Two settings give the undo a previous text to return to; read-only comes on only after both.
  SetText(t, u"one");
  SetText(t, u"two");
  MLTESetOption(t, 11, 1);
  EXPECT_TRUE(MLTECanUndo(t));
  MLTEUndo(t);
  EXPECT_EQ(Text(t), u"one");
  EXPECT_TRUE(MLTECanRedo(t));
  MLTERedo(t);
  EXPECT_EQ(Text(t), u"two");
  EXPECT_EQ(MLTEGetOption(t, 11), 1);
}

}  // namespace
}  // namespace mlte::test
