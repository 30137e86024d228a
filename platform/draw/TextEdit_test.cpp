#include "platform/draw/TextEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"
#include "platform/Script.h"
#include "platform/WordCharacters.h"
#include "platform/draw/TextEditTestFixture.h"
#include "platform/draw/TextMetrics.h"

namespace {

constexpr OSType kTextType = 0x54455854;  // 'TEXT'

class TextEditTest : public platform::test::TextEditWorldTest {
 protected:
  // A record whose lines wrap at `width`, its view the same rectangle.
  TEHandle Make(const std::string& text, SInt32 width, SInt16 left = 10, SInt16 top = 20) {
    const Rect r{top, left, SInt16(top + 200), SInt16(left + width)};
    TEHandle h = TENew(&r, &r);
    records_.push_back(h);
    TESetText(text.data(), SInt32(text.size()), h);
    return h;
  }
  static SInt32 Width(const std::string& s) {
    return platform::TextWidthFor(0, 12, 0, reinterpret_cast<const UInt8*>(s.data()),
                                  SInt32(s.size()));
  }
  static std::vector<SInt16> Starts(TEHandle h) { return (*h)->lineStarts; }
  static std::string Text(TEHandle h) { return std::string(*TEGetText(h), size_t((*h)->teLength)); }
  std::vector<platform::sim::DrawOperation> Ops(platform::sim::DrawKind kind) {
    std::vector<platform::sim::DrawOperation> out;
    for (auto& op : platform::sim::PortDrawLog(world_))
      if (op.kind == kind) out.push_back(op);
    return out;
  }
};

TEST_F(TextEditTest, LinesBreakAtTheLastBlankThatFitsElseAtTheLastCharacterThatFits) {
  struct Case {
    const char* name;
    std::string text;
    SInt32 width;
    std::vector<SInt16> starts;  // nLines + 1 entries
    SInt16 crOnly = 0;
  };
  const Case cases[] = {
      {"all fits", "aaa bbb", 400, {0, 7}},
      {"exactly fits the first two words", "aaa bbb ccc", Width("aaa bbb"), {0, 8, 11}},
      {"one pixel short", "aaa bbb ccc", Width("aaa bbb") - 1, {0, 4, 8, 11}},
      {"no blank: the last character that fits", "abcdefgh", Width("abc"), {0, 3, 6, 8}},
      {"blanks hang past the edge", "aa      aa", Width("aa"), {0, 8, 10}},
      {"narrower than one character takes one", "abc", 1, {0, 1, 2, 3}},
      {"a carriage return ends its line", "ab\rcd", 400, {0, 3, 5}},
      {"a final return leaves an empty line", "ab\r", 400, {0, 3, 3}},
      {"empty text has one empty line", "", 400, {0, 0}},
      {"crOnly: too wide for the width, no wrap", "aaa bbb ccc", Width("aaa"), {0, 11}, -1},
      {"crOnly: only returns end lines", "aaa bbb\rccc", Width("aaa"), {0, 8, 11}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEHandle h = Make("", c.width);
    (*h)->crOnly = c.crOnly;
    TESetText(c.text.data(), SInt32(c.text.size()), h);
    EXPECT_EQ(Starts(h), c.starts);
    EXPECT_EQ((*h)->nLines, SInt16(c.starts.size() - 1));
  }
}

TEST_F(TextEditTest, ALineNeverBreaksInsideATwoByteCharacter) {
  platform::sim::SetDoubleByteScript(true);
  // Two two-byte characters after a one-byte one: a width that holds the
  // "a" and half a two-byte character breaks before the whole character.
  const std::string text = "a\x82\xA0\x82\xA1";
  const SInt32 one = Width("a");
  TEHandle h = Make(text, one + 1);
  for (size_t i = 1; i < Starts(h).size() - 1; ++i) {
    const SInt16 s = Starts(h)[i];
    EXPECT_NE(CharacterByteType(text.data(), s, smSystemScript), smLastByte) << "break at " << s;
  }
  EXPECT_EQ(Starts(h).front(), 0);
  EXPECT_EQ(Starts(h).back(), 5);
  // Backspace at the end takes the whole two-byte character.
  TEKey(8, h);
  EXPECT_EQ(Text(h), "a\x82\xA0");
  // Left from the end stops before the character, not inside it.
  TEKey(28, h);
  EXPECT_EQ((*h)->selStart, 1);
  // A selection asked inside a character starts before it.
  TESetSelect(2, 2, h);
  EXPECT_EQ((*h)->selStart, 1);
}

TEST_F(TextEditTest, KeysEditTheSelectionAndNeverPassTheLengthLimit) {
  struct Case {
    const char* name;
    std::string text;
    SInt32 selStart, selEnd;
    SInt16 key;
    std::string after;
    SInt16 caret;
  };
  const Case cases[] = {
      {"a character replaces the selection", "abcd", 1, 3, 'x', "axd", 2},
      {"typing at the caret", "abcd", 4, 4, 'e', "abcde", 5},
      {"backspace deletes before the caret", "abcd", 2, 2, 8, "acd", 1},
      {"backspace at the start does nothing", "abcd", 0, 0, 8, "abcd", 0},
      {"backspace deletes the selection only", "abcd", 1, 3, 8, "ad", 1},
      {"forward delete after the caret", "abcd", 1, 1, 127, "acd", 1},
      {"forward delete at the end does nothing", "abcd", 4, 4, 127, "abcd", 4},
      {"left from the start stays", "abcd", 0, 0, 28, "abcd", 0},
      {"right at the end stays", "abcd", 4, 4, 29, "abcd", 4},
      {"left collapses a selection at its start", "abcd", 1, 3, 28, "abcd", 1},
      {"right collapses a selection at its end", "abcd", 1, 3, 29, "abcd", 3},
      {"a return is a character", "ab", 1, 1, '\r', "a\rb", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEHandle h = Make(c.text, 300);
    TESetSelect(c.selStart, c.selEnd, h);
    TEKey(c.key, h);
    EXPECT_EQ(Text(h), c.after);
    EXPECT_EQ((*h)->teLength, SInt16(c.after.size()));
    EXPECT_EQ((*h)->selStart, c.caret);
    EXPECT_EQ((*h)->selEnd, c.caret);
    EXPECT_EQ(Starts(h).back(), (*h)->teLength);
  }

  // At the limit a key or an insertion that would grow the text does
  // nothing; one that replaces a byte still works.
  const std::string full(kTEMaxLength, 'a');
  TEHandle h = Make(full, 300);
  TEKey('b', h);
  EXPECT_EQ((*h)->teLength, kTEMaxLength);
  TEInsert("b", 1, h);
  EXPECT_EQ((*h)->teLength, kTEMaxLength);
  TESetSelect(0, 1, h);
  TEKey('b', h);
  EXPECT_EQ((*h)->teLength, kTEMaxLength);
  EXPECT_EQ((*TEGetText(h))[0], 'b');
  // A paste that would grow it does nothing either.
  TESetSelect(0, 2, h);
  TECopy(h);
  TESetSelect(5, 6, h);
  TEPaste(h);
  EXPECT_EQ((*h)->teLength, kTEMaxLength);
  EXPECT_EQ((*TEGetText(h))[5], 'a');
  // A clipboard text longer than any record holds is not taken in.
  const std::vector<char> huge(kTEMaxLength + 1, 'z');
  platform::sim::ReplaceScrapFromOutside(
      {{kTextType, std::vector<UInt8>(huge.begin(), huge.end())}});
  EXPECT_EQ(TEFromScrap(), memFullErr);
  EXPECT_EQ(TEGetScrapLength(), 2);
  // A longer text is cut at the limit.
  const std::string longer(kTEMaxLength + 10, 'c');
  TESetText(longer.data(), SInt32(longer.size()), h);
  EXPECT_EQ((*h)->teLength, kTEMaxLength);
  EXPECT_EQ(GetHandleSize(TEGetText(h)), kTEMaxLength);
}

TEST_F(TextEditTest, OffsetsAndCountsAreLimitedToTheText) {
  TEHandle h = Make("hello", 300);
  TESetSelect(-5, 100, h);
  EXPECT_EQ((*h)->selStart, 0);
  EXPECT_EQ((*h)->selEnd, 5);
  TESetSelect(4, 1, h);  // given backwards
  EXPECT_EQ((*h)->selStart, 1);
  EXPECT_EQ((*h)->selEnd, 4);
  TEInsert("xyz", -3, h);
  TEInsert(nullptr, 3, h);
  EXPECT_EQ(Text(h), "hello");
  TESetText("abc", -1, h);
  EXPECT_EQ((*h)->teLength, 0);
  EXPECT_EQ(Starts(h), (std::vector<SInt16>{0, 0}));
}

TEST_F(TextEditTest, InsertKeepsTheSelectionOnItsTextAndDeleteLeavesTheScrap) {
  TEHandle h = Make("hello world", 300);
  TESetSelect(6, 11, h);
  TECopy(h);
  TESetSelect(0, 5, h);
  TEInsert(">> ", 3, h);
  EXPECT_EQ(Text(h), ">> hello world");
  EXPECT_EQ((*h)->selStart, 3);
  EXPECT_EQ((*h)->selEnd, 8);
  TEDelete(h);
  EXPECT_EQ(Text(h), ">>  world");
  EXPECT_EQ(std::string(*TEGetScrapHandle(), size_t(TEGetScrapLength())), "world");
}

TEST_F(TextEditTest, CutCopyPasteGoThroughTheTextEditScrapAndTheClipboard) {
  TEHandle h = Make("one two three", 300);
  TESetSelect(4, 8, h);
  TECut(h);
  EXPECT_EQ(Text(h), "one three");
  ASSERT_EQ(TEToScrap(), noErr);
  ScrapRef scrap = nullptr;
  ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
  char data[8] = {};
  Size size = sizeof data;
  ASSERT_EQ(GetScrapFlavorData(scrap, kTextType, &size, data), noErr);
  EXPECT_EQ(std::string(data, size_t(size)), "two ");
  TESetSelect(9, 9, h);
  TEPaste(h);
  EXPECT_EQ(Text(h), "one threetwo ");
  EXPECT_EQ((*h)->selStart, 13);

  // Another program's text replaces the TextEdit scrap when it is read in.
  platform::sim::ReplaceScrapFromOutside({{kTextType, {'X', 'Y', 'Z'}}});
  ASSERT_EQ(TEFromScrap(), noErr);
  TESetSelect(0, 3, h);
  TEPaste(h);
  EXPECT_EQ(Text(h), "XYZ threetwo ");
  // A clipboard without text leaves the TextEdit scrap as it was.
  platform::sim::ResetScrap();
  EXPECT_EQ(TEFromScrap(), noScrapFlavorErr);
  EXPECT_EQ(TEGetScrapLength(), 3);
}

TEST_F(TextEditTest, UpAndDownKeepTheCaretsPlaceOnTheLineAboveOrBelow) {
  TEHandle h = Make("abcdef\rab\rabcdef", 300);
  struct Case {
    SInt32 from;
    SInt16 key;
    SInt16 to;
  };
  const Case cases[] = {
      {3, 31, 9},    // below "abc|def" the short line ends at 9
      {2, 31, 9},    // "ab|" -> after "ab" on line two
      {8, 31, 11},   // "a|b" on line two -> "a|bcdef" on line three
      {11, 30, 8},   // and back up
      {1, 30, 0},    // above the first line: the text's start
      {13, 31, 16},  // below the last: the text's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
    TESetSelect(c.from, c.from, h);
    TEKey(c.key, h);
    EXPECT_EQ((*h)->selStart, c.to);
    EXPECT_EQ((*h)->selEnd, c.to);
  }
}

TEST_F(TextEditTest, ClicksPlaceExtendAndSelectWordsOnADoubleClick) {
  TEHandle h = Make("alpha beta_2 gamma", 400, 10, 20);
  const SInt16 v = 25;
  auto at = [&](const std::string& before) { return SInt16(10 + Width(before)); };
  TEClick(Point{v, SInt16(at("alph") + 1)}, false, h);
  EXPECT_EQ((*h)->selStart, 4);
  EXPECT_EQ((*h)->selEnd, 4);
  // A click left of the text and one below the last line.
  TEClick(Point{v, 0}, false, h);
  EXPECT_EQ((*h)->selStart, 0);
  clock_.AdvanceTicks(100);
  TEClick(Point{SInt16(v + 100), 0}, false, h);
  EXPECT_EQ((*h)->selStart, 18);
  // Shift extends from the fixed end.
  clock_.AdvanceTicks(100);
  TEClick(Point{v, at("alpha ")}, false, h);
  TEClick(Point{v, at("alpha beta_2 ga")}, true, h);
  EXPECT_EQ((*h)->selStart, 6);
  EXPECT_EQ((*h)->selEnd, 15);
  // Two clicks within the double-click time select the word, "_" and
  // digits included; slower clicks only place the caret.
  clock_.AdvanceTicks(100);
  TEClick(Point{v, SInt16(at("alpha be") + 1)}, false, h);
  clock_.AdvanceTicks(GetDblTime());
  TEClick(Point{v, SInt16(at("alpha be") + 1)}, false, h);
  EXPECT_EQ((*h)->selStart, 6);
  EXPECT_EQ((*h)->selEnd, 12);
  clock_.AdvanceTicks(100);
  TEClick(Point{v, SInt16(at("alpha be") + 1)}, false, h);
  clock_.AdvanceTicks(GetDblTime() + 1);
  TEClick(Point{v, SInt16(at("alpha be") + 1)}, false, h);
  EXPECT_EQ((*h)->selStart, 8);
  EXPECT_EQ((*h)->selEnd, 8);
}

TEST_F(TextEditTest, UpdateDrawsEachLineAtItsBaselineAsJustified) {
  struct Case {
    SInt16 just;
    const char* name;
  };
  const Case cases[] = {{teFlushDefault, "default"},
                        {teFlushLeft, "left"},
                        {teCenter, "centre"},
                        {teFlushRight, "right"}};
  const SInt32 box = Width("aaa bbb");
  FontInfo info{};
  platform::FontMetricsFor(0, 12, 0, &info);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second line's trailing blanks and return do not count for
    // centring or flushing right.
    TEHandle h = Make("aaa bbb cc  \rd", box, 10, 20);
    TESetAlignment(c.just, h);
    platform::sim::ClearPortDrawLog(world_);
    const Rect all{-1000, -1000, 1000, 1000};
    TEUpdate(&all, h);
    const auto texts = Ops(platform::sim::DrawKind::kText);
    ASSERT_EQ(texts.size(), 3u);
    const std::vector<std::string> lines = {"aaa bbb ", "cc  ", "d"};
    const std::vector<SInt32> widths = {Width("aaa bbb"), Width("cc"), Width("d")};
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(texts[i].text, lines[i]);
      SInt32 left = 10;
      if (c.just == teCenter) left = 10 + (box - widths[i]) / 2;
      if (c.just == teFlushRight) left = 10 + box - widths[i];
      EXPECT_EQ(texts[i].pen.pnLoc.h, left) << lines[i];
      EXPECT_EQ(texts[i].pen.pnLoc.v, 20 + SInt32(i) * (*h)->lineHeight + info.ascent);
      EXPECT_EQ(texts[i].textState.size, 12);
    }
    EXPECT_EQ((*h)->lineHeight, info.ascent + info.descent + info.leading);
    // An unknown justification is ignored.
    TESetAlignment(7, h);
    EXPECT_EQ((*h)->just, c.just);
  }
}

TEST_F(TextEditTest, UpdateDrawsOnlyTheLinesItCrossesClippedToTheViewAndRestoresThePort) {
  const Rect dest{20, 10, 400, 200};
  const Rect view{20, 10, 50, 200};
  TEHandle h = TENew(&dest, &view);
  records_.push_back(h);
  TESetText("l1\rl2\rl3\rl4", 11, h);
  const SInt16 lh = (*h)->lineHeight;
  TextFont(4);
  TextSize(9);
  MoveTo(3, 4);
  platform::sim::ClearPortDrawLog(world_);
  const Rect second{SInt16(20 + lh), 0, SInt16(20 + 2 * lh), 400};
  TEUpdate(&second, h);
  auto texts = Ops(platform::sim::DrawKind::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "l2");
  EXPECT_EQ(texts[0].textState.font, 0);
  ASSERT_EQ(texts[0].clip.size(), 1u);
  EXPECT_EQ(texts[0].clip[0].bottom, 50);
  // The port's own text state and pen are back.
  EXPECT_EQ(GetPortTextFont(world_), 4);
  EXPECT_EQ(GetPortTextSize(world_), 9);
  Point pen{};
  GetPen(&pen);
  EXPECT_EQ(pen.h, 3);
  EXPECT_EQ(pen.v, 4);

  // Scrolling moves the destination and redraws the view: the first line
  // has left it, the second is at its top.
  platform::sim::ClearPortDrawLog(world_);
  TEScroll(5, SInt16(-lh), h);
  EXPECT_EQ((*h)->destRect.top, 20 - lh);
  EXPECT_EQ((*h)->destRect.left, 15);
  texts = Ops(platform::sim::DrawKind::kText);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].text, "l2");
  EXPECT_EQ(texts[0].pen.pnLoc.h, 15);
  EXPECT_EQ(texts[0].pen.pnLoc.v, 20 + (*h)->fontAscent);
}

TEST_F(TextEditTest, AutoViewScrollsTheCaretsLineIntoTheView) {
  const Rect dest{0, 0, 1000, 200};
  TEHandle h = TENew(&dest, &dest);
  records_.push_back(h);
  const SInt16 lh = (*h)->lineHeight;
  const Rect view{0, 0, SInt16(2 * lh), 200};
  (*h)->viewRect = view;
  TESetText("1\r2\r3\r4\r5", 9, h);
  TESetSelect(0, 0, h);
  TEAutoView(true, h);
  TESetSelect(8, 8, h);  // line five
  EXPECT_EQ((*h)->destRect.top, -3 * lh);
  TESetSelect(0, 0, h);
  EXPECT_EQ((*h)->destRect.top, 0);
  // Without it the destination stays.
  TEAutoView(false, h);
  TESetSelect(8, 8, h);
  EXPECT_EQ((*h)->destRect.top, 0);
}

TEST_F(TextEditTest, TheCaretBlinksOnTheClockOnlyWhileActiveWithAnEmptySelection) {
  TEHandle h = Make("abc", 300);
  TESetSelect(1, 1, h);
  auto inverts = [this] {
    size_t n = 0;
    for (auto& op : Ops(platform::sim::DrawKind::kRect))
      if (op.verb == kQDGrafVerbInvert) ++n;
    return n;
  };
  platform::sim::ClearPortDrawLog(world_);
  TEIdle(h);  // inactive
  EXPECT_EQ(inverts(), 0u);
  TEActivate(h);
  ASSERT_EQ(inverts(), 1u);
  EXPECT_EQ((*h)->caretState, 1);
  const auto caret = Ops(platform::sim::DrawKind::kRect).back().rect;
  EXPECT_EQ(caret.right, 10 + Width("a"));
  EXPECT_EQ(caret.right - caret.left, 1);
  EXPECT_EQ(caret.bottom - caret.top, (*h)->lineHeight);
  clock_.AdvanceTicks(GetCaretTime() - 1);
  TEIdle(h);
  EXPECT_EQ(inverts(), 1u);
  clock_.AdvanceTicks(1);
  TEIdle(h);
  EXPECT_EQ(inverts(), 2u);
  EXPECT_EQ((*h)->caretState, 0);
  clock_.AdvanceTicks(GetCaretTime());
  TEIdle(h);
  EXPECT_EQ((*h)->caretState, 1);
  // Deactivating takes a showing caret off; idling then does nothing.
  TEDeactivate(h);
  EXPECT_EQ(inverts(), 4u);
  clock_.AdvanceTicks(GetCaretTime());
  TEIdle(h);
  EXPECT_EQ(inverts(), 4u);
  // A selection shows inverted and does not blink.
  TESetSelect(0, 2, h);
  TEActivate(h);
  EXPECT_EQ(inverts(), 5u);
  clock_.AdvanceTicks(GetCaretTime());
  TEIdle(h);
  EXPECT_EQ(inverts(), 5u);
}

TEST_F(TextEditTest, AnEditInAnActiveRecordRedrawsTheViewAndLeavesOneCaret) {
  TEHandle h = Make("abc", 300);
  TEActivate(h);
  for (SInt16 key : {SInt16(8), SInt16(127), SInt16('x')}) {
    SCOPED_TRACE(key);
    TESetSelect(2, 2, h);
    ASSERT_EQ((*h)->caretState, 1);
    platform::sim::ClearPortDrawLog(world_);
    TEKey(key, h);
    std::vector<platform::sim::DrawOperation> inverts, erases;
    for (auto& op : Ops(platform::sim::DrawKind::kRect)) {
      if (op.verb == kQDGrafVerbInvert) inverts.push_back(op);
      if (op.verb == kQDGrafVerbErase) erases.push_back(op);
    }
    // The old caret off, the view erased and drawn, the new caret on: the
    // pixels end with exactly one caret.
    ASSERT_EQ(inverts.size(), 2u);
    ASSERT_EQ(erases.size(), 1u);
    EXPECT_EQ(erases[0].rect.right, (*h)->viewRect.right);
    EXPECT_EQ(inverts[1].rect.right, 10 + Width(Text(h).substr(0, size_t((*h)->selStart))));
    EXPECT_EQ((*h)->caretState, 1);
    TESetText("abc", 3, h);
  }
}

TEST_F(TextEditTest, TextBoxErasesTheBoxThenDrawsTheWrappedTextInThePortsFont) {
  TextFont(0);
  TextSize(10);
  const Rect box{
      5, 5, 100,
      SInt16(5 + platform::TextWidthFor(0, 10, 0, reinterpret_cast<const UInt8*>("one two"), 7))};
  platform::sim::ClearPortDrawLog(world_);
  TETextBox("one two three", 13, &box, teFlushDefault);
  const auto log = platform::sim::PortDrawLog(world_);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0].kind, platform::sim::DrawKind::kRect);
  EXPECT_EQ(log[0].verb, kQDGrafVerbErase);
  const auto texts = Ops(platform::sim::DrawKind::kText);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "one two ");
  EXPECT_EQ(texts[1].text, "three");
  EXPECT_EQ(texts[1].textState.size, 10);
  // No caret or selection: the box's record is never active.
  for (auto& op : log) EXPECT_NE(op.verb, kQDGrafVerbInvert);
}

TEST(WordCharactersTest, WordCharactersByTheBuiltInSetTheTableAndTheScript) {
  struct Case {
    std::string text;
    SInt32 position;
    bool word;
  };
  const Case roman[] = {
      {"a", 0, true},    {"Z", 0, true},     {"7", 0, true},     {"_", 0, true},   {"'", 0, true},
      {"\x80", 0, true}, {"\x9F", 0, true},  {"\xA0", 0, false}, {" ", 0, false},  {".", 0, false},
      {"<", 0, false},   {"a<>b", 1, false}, {"a<>b", 2, false}, {"a", -1, false}, {"a", 1, false},
  };
  for (const Case& c : roman) {
    SCOPED_TRACE(testing::Message() << c.text << " at " << c.position);
    EXPECT_EQ(IsWordCharAt(c.text.data(), SInt32(c.text.size()), c.position), c.word);
  }
  // A table makes "<" and "." word characters, but never the pair.
  UInt8 table[32] = {};
  table['<' >> 3] |= UInt8(0x80 >> ('<' & 7));
  table['>' >> 3] |= UInt8(0x80 >> ('>' & 7));
  table['.' >> 3] |= UInt8(0x80 >> ('.' & 7));
  platform::SetWordBreakTable(table);
  EXPECT_TRUE(IsWordCharAt(".", 1, 0));
  EXPECT_TRUE(IsWordCharAt("<", 1, 0));
  EXPECT_TRUE(IsWordCharAt("><", 2, 0));
  EXPECT_FALSE(IsWordCharAt("<>", 2, 0));
  EXPECT_FALSE(IsWordCharAt("<>", 2, 1));
  EXPECT_FALSE(IsWordCharAt("a", 1, 0));
  platform::SetWordBreakTable(nullptr);
  EXPECT_TRUE(IsWordCharAt("a", 1, 0));
  // No table ships.
  EXPECT_FALSE(platform::LoadWordBreakTable());

  platform::sim::SetDoubleByteScript(true);
  const std::string mixed = "a \x82\xA0\xB1";
  EXPECT_TRUE(IsWordCharAt(mixed.data(), 5, 0));
  EXPECT_FALSE(IsWordCharAt(mixed.data(), 5, 1));
  EXPECT_TRUE(IsWordCharAt(mixed.data(), 5, 2));  // a two-byte character
  EXPECT_TRUE(IsWordCharAt(mixed.data(), 5, 3));  // its second byte
  EXPECT_TRUE(IsWordCharAt(mixed.data(), 5, 4));  // one-byte katakana
  // 0x80 is no letter in this script.
  EXPECT_FALSE(IsWordCharAt("\x80", 1, 0));
  platform::sim::SetDoubleByteScript(false);
}

}  // namespace
