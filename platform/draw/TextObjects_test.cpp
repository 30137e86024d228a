/*
 * Runs the text object calls, the text box and style calls and the UTF-16 break finder against a
 * simulated platform, and checks results down to exact pixels. The fixture registers the test
 * font, starts the text engine and makes a small offscreen world, then undoes this in TearDown,
 * because the engine, scrap, fonts and ports are process-wide state. Tests change an object
 * through Set, Type or SetAttr and read it back through Text, Sel, LineStarts and AttrsOver, or
 * through the world's draw log. Expected positions are sums of the test font's advances, so a
 * change to that font moves the numbers here.
 */
#include "platform/draw/TextObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/ResetForTests.h"
#include "platform/Scrap.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/LineBreak.h"
#include "platform/draw/TextMetrics.h"

// The test font at 12 (platform/draw/TextWorldForTests.h): "a" 6, "b" 7,
// "c" 5, "e" 7, the blank 6 pixels; lines of 13 (ascent 9).
namespace {

// Makes UTF-16 readable in failure messages: units below 128 pass through and the others become
// their hex value. Surrogates are printed one by one, so U+1F600 comes out as "<D83D><DE00>".
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 128) {
      out.push_back(char(c));
    } else {
      // "<FFFF>" needs seven bytes with its terminator, and a char16_t gives at most four hex
      // digits, so twelve is enough.
      char buf[12];
      std::snprintf(buf, sizeof buf, "<%04X>", unsigned(c));
      out += buf;
    }
  }
  return out;
}

// Gives each test a freshly started engine, a current port to draw in and a list of objects to
// delete. The helpers hide the byte counts, handles and Pascal strings of the calls; in the tests,
// offsets count UTF-16 units.
class TextObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::RegisterTestFont();
    // The platform gets the address of a member, so TearDown has to take it back before the
    // fixture is destroyed.
    platform::SetClock(&clock_);
    // The size is 16.16 fixed point, so 12 << 16 means 12 points. The pixel sums in the tests rest
    // on this font and size.
    const TXNMacOSPreferredFontDescription font{UInt32(kTestFontFamily), 12 << 16, 0, 0};
    // A fatal failure here leaves SetUp early; GoogleTest then skips the test body but still runs
    // TearDown, with world_ still null.
    ASSERT_EQ(TXNInitTextension(&font, 1, 0), noErr);
    // Rect is ordered top, left, bottom, right: the world is 100 high and 160 wide.
    const Rect bounds{0, 0, 100, 160};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    // TXNDrawUnicodeTextBox is given no port, yet its test reads the draw log of world_, so the
    // world has to be the current port.
    SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    // Objects go before the world they may draw in. A test that deletes an object itself must also
    // take it off this list, or it would be deleted twice.
    for (TXNObject o : objects_) TXNDeleteObject(o);
    DisposeGWorld(world_);
    // One test installs a hook that returns its world; left in place, it would hand the disposed
    // world to the next test.
    platform::TextObjectWindows().windowPort = nullptr;
    // The next SetUp expects TXNInitTextension to succeed, while a second start of a running
    // engine answers kTXNAlreadyInitializedErr, so the engine's state must be cleared between
    // tests.
    platform::sim::ResetTextObjects();
    platform::sim::ResetScrap();
    platform::sim::ResetInputState();
    platform::sim::ResetFonts();
    platform::sim::ResetPorts();
    platform::sim::ResetDevices();
    platform::SetClock(nullptr);
  }

  // An object laid out in (top, left) with the given width, 200 high.
  TXNObject Make(SInt16 width, TXNFrameOptions options = 0, SInt16 top = 10, SInt16 left = 20,
                 WindowRef window = nullptr) {
    // The frame ends 80 below its top: Make(30) covers top 10 to bottom 90 and left 20 to right
    // 50. The scrolling test counts on this height.
    const Rect frame{top, left, SInt16(top + 80), SInt16(left + width)};
    TXNObject o = nullptr;
    // GoogleTest's ASSERT macros need a function returning void, so the helpers that return a
    // value use EXPECT and carry on after a failure.
    EXPECT_EQ(TXNNewObject(nullptr, window, &frame, options, kTXNTextEditStyleFrameType,
                           kTXNTextensionFile, kTXNUnicodeEncoding, &o, nullptr, nullptr),
              noErr);
    objects_.push_back(o);
    return o;
  }
  // Replaces the range from start to end, by default the whole text; equal offsets insert, and an
  // empty text deletes the range. The length passed is in bytes, hence the doubling, while the
  // offsets count UTF-16 units. A failed assertion leaves this helper but not the calling test.
  static void Set(TXNObject o, const std::u16string& text, TXNOffset start = 0,
                  TXNOffset end = kTXNEndOffset) {
    ASSERT_EQ(TXNSetData(o, kTXNUnicodeTextData, text.data(), text.size() * 2, start, end), noErr);
  }
  // Reads the range back as UTF-16 through a handle that the caller owns, copies it into a string
  // and disposes of the handle.
  static std::u16string Text(TXNObject o, TXNOffset start = 0, TXNOffset end = kTXNEndOffset) {
    Handle h = nullptr;
    EXPECT_EQ(TXNGetDataEncoded(o, start, end, &h, kTXNUnicodeTextData), noErr);
    // Stops a missing handle from being dereferenced below; the result is then an empty string.
    if (!h) return u"";
    std::u16string s(size_t(GetHandleSize(h)) / 2, u'\0');
    std::memcpy(s.data(), *h, s.size() * 2);
    DisposeHandle(h);
    return s;
  }
  static std::pair<TXNOffset, TXNOffset> Sel(TXNObject o) {
    TXNOffset s = 0, e = 0;
    TXNGetSelection(o, &s, &e);
    return {s, e};
  }
  // Sends characters as if typed, so control codes act as keys: \b deletes backwards, \x7F
  // forwards, \x1C and \x1D move left and right, \x1E and \x1F up and down.
  static void Type(TXNObject o, const std::u16string& chars, UInt16 modifiers = 0) {
    platform::TXNTypeCharacters(o, chars.data(), chars.size(), modifiers);
  }
  // The first offset of each line, read through the offsets' positions.
  static std::vector<TXNOffset> LineStarts(TXNObject o) {
    std::vector<TXNOffset> starts;
    // TXNDataSize counts bytes, two for each UTF-16 unit.
    const TXNOffset length = TXNOffset(TXNDataSize(o) / 2);
    // Lies above any position the tests use, so offset 0 is recorded as the first line's start,
    // even in an empty text.
    SInt16 lastV = -32768;
    // The end offset is included, because a final return opens an empty line there: "ab\r" gives
    // {0, 3}. With "aaa aaa" at width 30, offsets 0 to 3 have v 10 and offsets 4 to 7 have v 23,
    // which gives {0, 4}.
    for (TXNOffset i = 0; i <= length; ++i) {
      Point p{0, 0};
      EXPECT_EQ(TXNOffsetToPoint(o, i, &p), noErr);
      if (p.v != lastV) starts.push_back(i);
      lastV = p.v;
    }
    return starts;
  }
  static ItemCount Lines(TXNObject o) {
    ItemCount n = 0;
    EXPECT_EQ(TXNGetLineCount(o, &n), noErr);
    return n;
  }
  // Sets one attribute whose value fits into the data field itself. A size of 0 stands for four
  // bytes. Font size can be passed both ways: 14 in two bytes is whole points, 14 << 16 in four
  // bytes is fixed point, and both read back as 14. Names and colours go by pointer instead.
  static OSStatus SetAttr(TXNObject o, TXNTypeRunAttributes tag, UInt32 value, TXNOffset start,
                          TXNOffset end, ByteCount size = 0) {
    TXNTypeAttributes a{tag, size ? size : ByteCount(4), {}};
    a.data.dataValue = value;
    return TXNSetTypeAttributes(o, 1, &a, start, end);
  }
  // Builds the Pascal string the attribute wants, a length byte followed by the characters, so a
  // name may have at most 255 bytes.
  static OSStatus SetFontName(TXNObject o, const char* name, TXNOffset start, TXNOffset end) {
    Str255 pascal;
    pascal[0] = UInt8(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    TXNTypeAttributes a{kTXNQDFontNameAttribute, kTXNFontNameAttributeSize, {}};
    a.data.dataPtr = pascal;
    return TXNSetTypeAttributes(o, 1, &a, start, end);
  }
  // What one range answers for name, size and style; flags has a bit set for each of the three
  // that is the same over the whole range.
  struct Attrs {
    std::string name;
    UInt32 size = 0;  // points
    UInt32 face = 0;
    TXNContinuousFlags flags = 0;
  };
  // Asks for three attributes in one call. The name is written through the pointer into the local
  // buffer, while size and style come back in the data field, so the indexes below must follow the
  // order of this array.
  static Attrs AttrsOver(TXNObject o, TXNOffset start, TXNOffset end) {
    // Zeroed, so that a call which writes no name reads back as an empty one.
    Str255 name{};
    TXNTypeAttributes a[3] = {{kTXNQDFontNameAttribute, kTXNFontNameAttributeSize, {}},
                              {kTXNQDFontSizeAttribute, kTXNQDFontSizeAttributeSize, {}},
                              {kTXNQDFontStyleAttribute, kTXNQDFontStyleAttributeSize, {}}};
    a[0].data.dataPtr = name;
    Attrs out;
    EXPECT_EQ(platform::TXNGetContinuousTypeAttributesInRange(o, start, end, &out.flags, 3, a),
              noErr);
    out.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    out.size = a[1].data.dataValue;
    out.face = a[2].data.dataValue;
    return out;
  }

  platform::ManualClock clock_;
  GWorldPtr world_ = nullptr;
  // The objects TearDown deletes; Make adds each one it creates.
  std::vector<TXNObject> objects_;
};

// ---- Data ----

TEST_F(TextObjectsTest, DataGoesInAndOutAsUtf16AndMacRoman) {
  TXNObject o = Make(100);
  const char roman[] = "caf\x8E";  // é in Mac Roman
  ASSERT_EQ(TXNSetData(o, kTXNTextData, roman, 4, 0, kTXNEndOffset), noErr);
  EXPECT_EQ(Text(o), u"caf\u00E9");
  // Equal offsets at 4, the end of "café", append the character without replacing anything.
  Set(o, u"\u65E5", 4, 4);  // no Mac Roman byte: reads back as "?"
  Handle h = nullptr;
  ASSERT_EQ(TXNGetDataEncoded(o, 0, kTXNEndOffset, &h, kTXNTextData), noErr);
  EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "caf\x8E?");
  DisposeHandle(h);
  // Five characters of two bytes each.
  EXPECT_EQ(TXNDataSize(o), 10u);
  // Ranges: past the end is the end, the current selection by its marker.
  EXPECT_EQ(Text(o, 2, 99), u"f\u00E9\u65E5");
  ASSERT_EQ(TXNSetSelection(o, 1, 3), noErr);
  // The selection 1 to 3 covers "af", which "XY" replaces; the caret then stands after the
  // inserted text, at 1 + 2 = 3.
  Set(o, u"XY", kTXNUseCurrentSelection, kTXNUseCurrentSelection);
  EXPECT_EQ(Text(o), u"cXY\u00E9\u65E5");
  EXPECT_EQ(Sel(o), std::make_pair(TXNOffset(3), TXNOffset(3)));

  struct Bad {
    TXNDataType type;
    ByteCount size;
    OSStatus err;
  };
  // Three bytes are no whole number of UTF-16 units, and a picture is no text. Both calls must
  // fail before they touch the text, which is read again at the end.
  for (const Bad& b : {Bad{kTXNUnicodeTextData, 3, paramErr},
                       Bad{0x50494354 /* 'PICT' */, 2, kTXNDataTypeNotAllowedErr}}) {
    EXPECT_EQ(TXNSetData(o, b.type, u"ab", b.size, 0, 0), b.err);
  }
  EXPECT_EQ(TXNGetDataEncoded(o, 0, 1, &h, 0x50494354), kTXNDataTypeNotAllowedErr);
  EXPECT_EQ(Text(o), u"cXY\u00E9\u65E5");
}

TEST_F(TextObjectsTest, ReadOnlyObjectsRefuseEveryChangeButKeepTheirSelection) {
  TXNObject o = Make(100, kTXNReadOnlyMask);
  TXNControlData d{};
  const TXNControlTag iopv = kTXNIOPrivilegesTag;
  // The read-only frame option has to show up as the privileges control, since the rest of the
  // test switches that control and not the option.
  ASSERT_EQ(TXNGetTXNObjectControls(o, 1, &iopv, &d), noErr);
  EXPECT_EQ(d.uValue, kTXNReadOnly);
  // Read-only holds for calls from the program too, not just for typing.
  EXPECT_EQ(TXNSetData(o, kTXNUnicodeTextData, u"ab", 4, 0, 0), permErr);
  d.uValue = kTXNReadWrite;
  ASSERT_EQ(TXNSetTXNObjectControls(o, false, 1, &iopv, &d), noErr);
  // Works only while the object is read-write; it gives the refused calls below a text they could
  // damage.
  Set(o, u"abc");
  d.uValue = kTXNReadOnly;
  ASSERT_EQ(TXNSetTXNObjectControls(o, false, 1, &iopv, &d), noErr);
  // Cut and clear get a real selection, so their permErr cannot come from having nothing to
  // remove.
  ASSERT_EQ(TXNSetSelection(o, 0, 2), noErr);
  EXPECT_EQ(TXNCut(o), permErr);
  EXPECT_EQ(TXNClear(o), permErr);
  EXPECT_EQ(TXNPaste(o), permErr);
  EXPECT_EQ(SetAttr(o, kTXNQDFontStyleAttribute, bold, 0, 3, 1), permErr);
  Type(o, u"z\b");
  // Setting "abc" was a step that could be undone in a writable object, yet none is offered now,
  // and TXNUndo below must leave the text alone as well.
  EXPECT_FALSE(TXNCanUndo(o, nullptr));
  TXNUndo(o);
  EXPECT_EQ(Text(o), u"abc");
  // Arrows still move.
  Type(o, u"\x1D");
  // The right arrow collapses the selection 0 to 2 to its end.
  EXPECT_EQ(Sel(o), std::make_pair(TXNOffset(2), TXNOffset(2)));
}

TEST_F(TextObjectsTest, ControlKeysTypeNoCharacters) {
  struct Case {
    const char16_t* typed;
    const char16_t* text;
  } cases[] = {
      {u"a\x1B", u"a"}, {u"a\x01", u"a"}, {u"a\x04", u"a"},   {u"a\x0B", u"a"},   {u"a\x0C", u"a"},
      {u"a\x03", u"a"}, {u"a\x10", u"a"}, {u"a\tb", u"a\tb"}, {u"a\rb", u"a\rb"},
  };
  // Tab and return are the two control codes in this table that enter the text; the others must
  // leave just the "a". A new object for each case keeps the results from piling up.
  for (const Case& c : cases) {
    TXNObject o = Make(100);
    Type(o, c.typed);
    // The second unit is the key under test, printed as a number because it has no visible form.
    EXPECT_EQ(Text(o), c.text) << int(c.typed[1]);
  }
}

TEST_F(TextObjectsTest, FortyThousandCharactersStayWhole) {
  TXNObject o = Make(100);
  // 40,000 lies beyond 32,767, the largest signed 16-bit value, so an offset or count kept that
  // narrow would show here.
  std::u16string text(40000, u'a');
  // Makes words of nine letters and one blank, ten units each.
  for (size_t i = 9; i < text.size(); i += 10) text[i] = u' ';
  Set(o, text);
  EXPECT_EQ(TXNDataSize(o), 80000u);
  EXPECT_EQ(Text(o), text);
  // 16 words of 9 a's (54 px) and blanks fit no 100-pixel line but one.
  EXPECT_EQ(Lines(o), 4000u);
  Type(o, u"b");
  EXPECT_EQ(TXNDataSize(o), 80002u);
}

// ---- Attributes ----

TEST_F(TextObjectsTest, InsertedTextTakesTheAttributesBeforeItAndMixedRunsAreNotContinuous) {
  TXNObject o = Make(200);
  // Ends up as two runs: "abc" bold in the test font at 12, and "def" plain in Helvetica at 14.
  Set(o, u"abcdef");
  ASSERT_EQ(SetAttr(o, kTXNQDFontStyleAttribute, bold, 0, 3, 1), noErr);
  ASSERT_EQ(SetFontName(o, "Helvetica", 3, 6), noErr);
  ASSERT_EQ(SetAttr(o, kTXNQDFontSizeAttribute, 14, 3, 6, 2), noErr);

  struct Case {
    TXNOffset start, end;
    std::string name;
    UInt32 size, face;
    TXNContinuousFlags flags;
  };
  // With all three bits set the range has one name, one size and one style. From 2 to 4 it spans
  // "c" and "d", which differ in all three, so the flags are 0.
  const TXNContinuousFlags all =
      kTXNFontContinuousMask | kTXNSizeContinuousMask | kTXNStyleContinuousMask;
  for (const Case& c : {
           Case{0, 3, "Q7 Test Font", 12, bold, all},
           Case{3, 6, "Helvetica", 14, 0, all},
           Case{2, 4, "Q7 Test Font", 12, bold, 0},  // the first run answers
           Case{4, 4, "Helvetica", 14, 0, all},      // a caret: the character before it
           Case{0, 0, "Q7 Test Font", 12, bold, all},
       }) {
    // Reads the attributes and flags of one range; a caret range such as 4 to 4 has no characters
    // of its own and must still answer.
    const Attrs a = AttrsOver(o, c.start, c.end);
    EXPECT_EQ(a.name, c.name) << c.start << "-" << c.end;
    EXPECT_EQ(a.size, c.size) << c.start << "-" << c.end;
    EXPECT_EQ(a.face, c.face) << c.start << "-" << c.end;
    EXPECT_EQ(a.flags, c.flags) << c.start << "-" << c.end;
  }
  // Text typed at 3 is bold like the "c" before it; at 0 like the "a".
  ASSERT_EQ(TXNSetSelection(o, 3, 3), noErr);
  Type(o, u"x");
  EXPECT_EQ(AttrsOver(o, 3, 4).face, UInt32(bold));
  // Attributes set at a caret go to the next character typed there only.
  ASSERT_EQ(TXNSetSelection(o, 1, 1), noErr);
  ASSERT_EQ(SetAttr(o, kTXNQDFontStyleAttribute, italic, kTXNUseCurrentSelection,
                    kTXNUseCurrentSelection, 1),
            noErr);
  Type(o, u"y");
  // The style value is the whole face: the pending italic replaces the bold that "y" would have
  // taken from the "a" before it, so the result is italic alone.
  EXPECT_EQ(AttrsOver(o, 1, 2).face, UInt32(italic));
  EXPECT_EQ(Text(o), u"aybcxdef");
  // An unknown tag or a wrong size sets nothing.
  TXNTypeAttributes bad[2] = {{kTXNQDFontStyleAttribute, 1, {}}, {0x78787878, 4, {}}};
  // The first entry is valid on its own. If entries were applied one at a time, the "a" would turn
  // from bold to underlined before the unknown tag was met.
  bad[0].data.dataValue = underline;
  EXPECT_EQ(TXNSetTypeAttributes(o, 2, bad, 0, kTXNEndOffset), kTXNAttributeTagInvalidForRunErr);
  // Three bytes is neither of the two lengths accepted for a size.
  EXPECT_EQ(SetAttr(o, kTXNQDFontSizeAttribute, 9, 0, 1, 3), kTXNAttributeTagInvalidForRunErr);
  EXPECT_EQ(AttrsOver(o, 0, 1).face, UInt32(bold));
}

TEST_F(TextObjectsTest, AMonostyledObjectKeepsOneStyleForTheWholeText) {
  TXNObject o = Make(200, kTXNMonostyledTextMask);
  Set(o, u"abcdef");
  // Bold is asked for the "c" alone, but must spread to all six characters.
  ASSERT_EQ(SetAttr(o, kTXNQDFontStyleAttribute, bold, 2, 3, 1), noErr);
  EXPECT_EQ(AttrsOver(o, 0, 6).face, UInt32(bold));
  EXPECT_TRUE(AttrsOver(o, 0, 6).flags & kTXNStyleContinuousMask);
  ASSERT_EQ(TXNSetSelection(o, 6, 6), noErr);
  // A size set at the caret is normally kept for the next typed character; here it must reach the
  // text that is already there as well.
  ASSERT_EQ(
      SetAttr(o, kTXNQDFontSizeAttribute, 9, kTXNUseCurrentSelection, kTXNUseCurrentSelection, 2),
      noErr);
  Type(o, u"g");
  EXPECT_EQ(AttrsOver(o, 0, 7).size, 9u);
  EXPECT_TRUE(AttrsOver(o, 0, 7).flags & kTXNSizeContinuousMask);
}

TEST_F(TextObjectsTest, AnEmptiedTextKeepsItsFontForTheNextTypedCharacter) {
  TXNObject o = Make(200);
  Set(o, u"gone");
  ASSERT_EQ(SetFontName(o, "Helvetica", 0, kTXNEndOffset), noErr);
  // Four-byte form: 14 << 16 is 14 points in fixed point, read back below as 14.
  ASSERT_EQ(SetAttr(o, kTXNQDFontSizeAttribute, 14 << 16, 0, kTXNEndOffset), noErr);
  TXNSelectAll(o);
  // After the cut no character is left to inherit from, so the object itself has to remember the
  // font and size.
  ASSERT_EQ(TXNCut(o), noErr);
  EXPECT_EQ(TXNDataSize(o), 0u);
  Type(o, u"n");
  const Attrs a = AttrsOver(o, 0, 1);
  EXPECT_EQ(a.name, "Helvetica");  // the name as asked, not the face it draws with
  EXPECT_EQ(a.size, 14u);
  // The same over an empty text's whole range, as a setter after a cut does.
  TXNSelectAll(o);
  ASSERT_EQ(TXNClear(o), noErr);
  // On an empty text the range 0 to the end is empty, yet the new size must be kept for the next
  // character, while the font name from before stays.
  ASSERT_EQ(SetAttr(o, kTXNQDFontSizeAttribute, 9 << 16, 0, kTXNEndOffset), noErr);
  Type(o, u"m");
  EXPECT_EQ(AttrsOver(o, 0, 1).size, 9u);
  EXPECT_EQ(AttrsOver(o, 0, 1).name, "Helvetica");
}

TEST_F(TextObjectsTest, ChangesAreCountedSoCallersCanShowTheyMadeNone) {
  TXNObject o = Make(200);
  // The counter is compared with a starting value, so changes counted earlier do not matter. One
  // text change and one attribute change make before + 2.
  const UInt64 before = platform::sim::TextObjectChangeCalls();
  Set(o, u"ab");
  ASSERT_EQ(SetAttr(o, kTXNQDFontStyleAttribute, bold, 0, 2, 1), noErr);
  EXPECT_EQ(platform::sim::TextObjectChangeCalls(), before + 2);
  // Reading is no change.
  AttrsOver(o, 0, 2);
  Text(o);
  Sel(o);
  EXPECT_EQ(platform::sim::TextObjectChangeCalls(), before + 2);
}

// ---- Selection and keys ----

TEST_F(TextObjectsTest, KeysMoveAndEditByUserPerceivedCharacters) {
  struct Case {
    std::u16string text;
    TXNOffset selStart, selEnd;
    std::u16string keys;
    UInt16 modifiers;
    std::u16string after;
    TXNOffset afterStart, afterEnd;
  };
  // Offsets: "a" 0, "e" 1, the accent 2, "b" 3. A step over the accented letter goes from 1 to 3,
  // never to 2.
  const std::u16string decomposed = u"ae\u0301b";  // e and a combining acute
  // Each row gives text, selection, keys and modifiers, then the text and selection expected.
  // U+1F600 takes two units, so one step right goes from 2 to 4. For the up arrow, offset 4 in
  // "ab\rcd" is 5 pixels into its line, and the nearest place above is after the "a", 6 pixels in,
  // which is offset 1.
  for (const Case& c : {
           Case{u"abc", 3, 3, u"\b", 0, u"ab", 2, 2},
           Case{u"abc", 0, 0, u"\b", 0, u"abc", 0, 0},
           Case{u"abc", 0, 0, u"\x7F", 0, u"bc", 0, 0},
           Case{u"abc", 1, 3, u"\x7F", 0, u"a", 1, 1},
           Case{u"abc", 1, 2, u"X", 0, u"aXc", 2, 2},
           Case{u"abc", 1, 2, u"\x1C", 0, u"abc", 1, 1},  // left collapses to the start
           Case{u"abc", 1, 2, u"\x1D", 0, u"abc", 2, 2},  // right to the end
           Case{u"abc", 1, 1, u"\x1D\x1D", shiftKey, u"abc", 1, 3},
           Case{u"abc", 2, 2, u"\x1C\x1C", shiftKey, u"abc", 0, 2},
           Case{decomposed, 1, 1, u"\x1D", 0, decomposed, 3, 3},  // over e and its mark
           Case{decomposed, 3, 3, u"\b", 0, u"ab", 1, 1},
           Case{decomposed, 1, 1, u"\x7F", 0, u"ab", 1, 1},
           Case{u"ab\U0001F600c", 2, 2, u"\x1D", 0, u"ab\U0001F600c", 4, 4},
           Case{u"", 0, 0, u"\x1C\x1D", 0, u"", 0, 0},
           Case{u"ab\rcd", 4, 4, u"\x1E", 0, u"ab\rcd", 1, 1},  // up keeps the place on the line
           Case{u"ab\rcd", 1, 1, u"\x1F", 0, u"ab\rcd", 4, 4},
           Case{u"ab", 2, 2, u"\r", 0, u"ab\r", 3, 3},
       }) {
    TXNObject o = Make(200);
    Set(o, c.text);
    ASSERT_EQ(TXNSetSelection(o, c.selStart, c.selEnd), noErr);
    Type(o, c.keys, c.modifiers);
    // Both sides go through Narrow so that a mismatch prints readably; the text before and the
    // keys name the failing row.
    EXPECT_EQ(Narrow(Text(o)), Narrow(c.after)) << Narrow(c.text) << " + " << Narrow(c.keys);
    EXPECT_EQ(Sel(o), std::make_pair(c.afterStart, c.afterEnd))
        << Narrow(c.text) << " + " << Narrow(c.keys);
  }
  // A single-line object takes no line breaks.
  TXNObject line = Make(200, kTXNSingleLineOnlyMask);
  // Both the return and the line feed are dropped, and the letters around them close up.
  Type(line, u"a\rb\nc");
  EXPECT_EQ(Text(line), u"abc");
}

TEST_F(TextObjectsTest, SelectionsAreOrderedAndPinnedToTheText) {
  TXNObject o = Make(200);
  Set(o, u"abcdef");
  // Each row is the start and end asked for, then those expected. Reversed ends are swapped, and
  // an offset past the text, such as 99, is pinned to its length, 6.
  for (auto [s, e, ws, we] : std::vector<std::tuple<TXNOffset, TXNOffset, TXNOffset, TXNOffset>>{
           {4, 2, 2, 4}, {3, 99, 3, 6}, {kTXNEndOffset, 0, 0, 6}, {6, 6, 6, 6}}) {
    ASSERT_EQ(TXNSetSelection(o, s, e), noErr);
    EXPECT_EQ(Sel(o), std::make_pair(ws, we)) << s << "-" << e;
  }
}

TEST_F(TextObjectsTest, AnInputMethodsUnconfirmedTextStaysOutUntilConfirmed) {
  TXNObject o = Make(200);
  Set(o, u"ab");
  const std::u16string composing = u"\u306B";
  // The last argument is how much of the input is confirmed: 0 is none, -1 is the whole of it, and
  // a positive number is that many units from the start.
  platform::TXNUpdateActiveInputArea(o, composing.data(), 1, 0);
  EXPECT_EQ(Text(o), u"ab");
  const std::u16string confirmed = u"\u65E5\u672C";
  // Confirmed text takes the place of the earlier unconfirmed character, which must leave no trace
  // in the result.
  platform::TXNUpdateActiveInputArea(o, confirmed.data(), 2, -1);
  EXPECT_EQ(Text(o), u"ab\u65E5\u672C");
  platform::TXNUpdateActiveInputArea(o, confirmed.data(), 2, 1);  // the first confirmed
  // Just the first of the two characters is added; the second is still being composed and stays
  // out.
  EXPECT_EQ(Text(o), u"ab\u65E5\u672C\u65E5");
}

// ---- Undo and redo ----

TEST_F(TextObjectsTest, UndoAndRedoWalkEveryKindOfChangeBothWays) {
  // Each step: an operation, then the text it leaves.
  struct Step {
    char op;  // t type, s select, x cut, v paste, d set all, b bold over all, u undo, r redo
    std::u16string arg;
    std::u16string text;
  };
  struct Chain {
    const char* name;
    std::vector<Step> steps;
  };
  // In "cut and paste", "13" selects "bc", the cut leaves "adef", and "4" puts the caret at the
  // end, so the paste gives "adefbc". The extra undo or redo at the end of some chains checks that
  // an exhausted history leaves the text alone.
  const std::vector<Chain> chains = {
      {"typing joins one step",
       {{'t', u"ab", u"ab"}, {'t', u"c", u"abc"}, {'u', u"", u""}, {'r', u"", u"abc"}}},
      {"backspace inside typing joins it",
       {{'t', u"abc", u"abc"}, {'t', u"\b", u"ab"}, {'u', u"", u""}, {'r', u"", u"ab"}}},
      {"a click ends a typing step",
       {{'t', u"ab", u"ab"}, {'s', u"1", u"ab"}, {'t', u"c", u"acb"}, {'u', u"", u"ab"}}},
      {"cut and paste",
       {{'d', u"abcdef", u"abcdef"},
        {'s', u"13", u"abcdef"},
        {'x', u"", u"adef"},
        {'s', u"4", u"adef"},
        {'v', u"", u"adefbc"},
        {'u', u"", u"adef"},
        {'u', u"", u"abcdef"},
        {'r', u"", u"adef"},
        {'r', u"", u"adefbc"},
        {'r', u"", u"adefbc"}}},
      {"a change after an undo drops the redo",
       {{'d', u"one", u"one"},
        {'d', u"two", u"two"},
        {'u', u"", u"one"},
        {'s', u"0", u"one"},
        {'t', u"!", u"!one"},
        {'r', u"", u"!one"},
        {'u', u"", u"one"},
        {'u', u"", u""},
        {'u', u"", u""}}},
      {"attributes undo without touching the text",
       {{'d', u"abc", u"abc"}, {'b', u"", u"abc"}, {'u', u"", u"abc"}, {'r', u"", u"abc"}}},
  };
  for (const Chain& chain : chains) {
    // Each chain gets its own object, so its history starts empty.
    TXNObject o = Make(200);
    for (const Step& st : chain.steps) {
      switch (st.op) {
        case 't': Type(o, st.arg); break;
        case 's': {
          // Offsets are single digits: one digit sets a caret and two set a range, so a chain
          // cannot reach past offset 9.
          const TXNOffset a = TXNOffset(st.arg[0] - u'0');
          const TXNOffset b = st.arg.size() > 1 ? TXNOffset(st.arg[1] - u'0') : a;
          ASSERT_EQ(TXNSetSelection(o, a, b), noErr);
          break;
        }
        case 'x': ASSERT_EQ(TXNCut(o), noErr); break;
        case 'v': ASSERT_EQ(TXNPaste(o), noErr); break;
        case 'd': Set(o, st.arg); break;
        case 'b':
          ASSERT_EQ(SetAttr(o, kTXNQDFontStyleAttribute, bold, 0, kTXNEndOffset, 1), noErr);
          break;
        case 'u': TXNUndo(o); break;
        case 'r': TXNRedo(o); break;
      }
      EXPECT_EQ(Narrow(Text(o)), Narrow(st.text)) << chain.name << ", after " << st.op;
    }
  }
  // Attribute steps change the runs back and forth; the action names them.
  TXNObject o = Make(200);
  Set(o, u"abc");
  // Only the "b" is bold, so the style is mixed until this step is undone.
  ASSERT_EQ(SetAttr(o, kTXNQDFontStyleAttribute, bold, 1, 2, 1), noErr);
  // Starts from a value that is not expected back, so a key that was not written would show.
  TXNActionKey key = 99;
  ASSERT_TRUE(TXNCanUndo(o, &key));
  EXPECT_EQ(key, kTXNChangeStyleAction);
  TXNUndo(o);
  EXPECT_EQ(AttrsOver(o, 0, 3).flags & kTXNStyleContinuousMask, kTXNStyleContinuousMask);
  // Undoing selects the range the step had changed, here 1 to 2.
  EXPECT_EQ(Sel(o), std::make_pair(TXNOffset(1), TXNOffset(2)));
  ASSERT_TRUE(TXNCanRedo(o, &key));
  TXNRedo(o);
  EXPECT_EQ(AttrsOver(o, 1, 2).face, UInt32(bold));
  // Redo must bring bold back to the "b" alone and leave the "a" plain.
  EXPECT_EQ(AttrsOver(o, 0, 1).face, 0u);
  EXPECT_FALSE(TXNCanRedo(o, nullptr));
}

// ---- Clipboard ----

TEST_F(TextObjectsTest, CopyPutsBothFlavoursAndPastePrefersUnicode) {
  TXNObject o = Make(200);
  // The selection 1 to 3 takes one character that Mac Roman has and one that it lacks, so the two
  // flavours differ and show which one was pasted.
  Set(o, u"x\u00E9\u65E5y");
  ASSERT_EQ(TXNSetSelection(o, 1, 3), noErr);
  ASSERT_EQ(TXNCopy(o), noErr);
  ScrapRef scrap = nullptr;
  ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
  char buf[8] = {};
  // Goes in as the room in the buffer and comes back as the flavour's length, which bounds the
  // string below.
  Size size = sizeof buf;
  ASSERT_EQ(GetScrapFlavorData(scrap, kTXNTextData, &size, buf), noErr);
  EXPECT_EQ(std::string(buf, size_t(size)), "\x8E?");
  ASSERT_TRUE(TXNIsScrapPastable());
  ASSERT_EQ(TXNSetSelection(o, 0, 0), noErr);
  ASSERT_EQ(TXNPaste(o), noErr);
  // The ideograph survives; pasting the 'TEXT' flavour would have given "?" in its place.
  EXPECT_EQ(Text(o), u"\u00E9\u65E5x\u00E9\u65E5y");
  // Another program's 'TEXT' alone arrives converted from Mac Roman.
  platform::sim::ReplaceScrapFromOutside({{kTXNTextData, {'o', 0x8A}}});
  ASSERT_EQ(TXNSetSelection(o, 0, kTXNEndOffset), noErr);
  ASSERT_EQ(TXNPaste(o), noErr);
  EXPECT_EQ(Text(o), u"o\u00E4");
  // A decomposed e and acute stay as pasted (composing is the caller's):
  // one character to the keys, as wide as the e.
  const char16_t decomposed[] = u"e\u0301";
  // Four bytes are the two units without the literal's terminator.
  std::vector<UInt8> bytes(4);
  std::memcpy(bytes.data(), decomposed, 4);
  platform::sim::ReplaceScrapFromOutside({{kTXNUnicodeTextData, bytes}});
  TXNObject line = Make(200, kTXNSingleLineOnlyMask);
  ASSERT_EQ(TXNPaste(line), noErr);
  EXPECT_EQ(Text(line), u"e\u0301");
  // The caret stands after both units, and a single left arrow then returns it to 0, across "e"
  // and its accent together.
  EXPECT_EQ(Sel(line), std::make_pair(TXNOffset(2), TXNOffset(2)));
  Type(line, u"\x1C");
  EXPECT_EQ(Sel(line), std::make_pair(TXNOffset(0), TXNOffset(0)));
  Fixed width = 0;
  ASSERT_EQ(TXNGetLineMetrics(line, 0, &width, nullptr), noErr);
  EXPECT_EQ(width >> 16, platform::TestFontAdvance(12, 'e'));
  // With nothing on the scrap the paste must fail and keep the text, though the whole of it was
  // replaced just before.
  platform::sim::ReplaceScrapFromOutside({});
  EXPECT_FALSE(TXNIsScrapPastable());
  EXPECT_EQ(TXNPaste(o), noScrapFlavorErr);
  EXPECT_EQ(Text(o), u"o\u00E4");
  // Echoed text is never copied out.
  ASSERT_EQ(TXNEchoMode(o, 0x2022, 0, true), noErr);
  TXNSelectAll(o);
  EXPECT_EQ(TXNCopy(o), kTXNCopyNotAllowedInEchoModeErr);
  EXPECT_EQ(TXNCut(o), kTXNCopyNotAllowedInEchoModeErr);
  EXPECT_EQ(Text(o), u"o\u00E4");
}

// ---- Layout ----

TEST_F(TextObjectsTest, LinesBreakAtOpportunitiesThatFitTheWidth) {
  struct Case {
    const char* name;
    std::u16string text;
    SInt16 width;
    TXNFrameOptions options;
    UInt32 noWrap;
    std::vector<TXNOffset> starts;
  };
  // "a" and the blank are 6 wide, so "aaa aaa" is 42 and just fits 42. At 24 the five blanks after
  // "aaa" reach 48 but hang, so the next line starts at 8. In the accented case "aaae" needs 18 +
  // 7 = 25, one too many, and the break falls before the "e", at 3.
  for (const Case& c : {
           Case{"fits", u"aaa aaa", 42, 0, 0, {0}},
           Case{"after the blank", u"aaa aaa", 30, 0, 0, {0, 4}},
           Case{"blanks hang", u"aaa     aaa", 24, 0, 0, {0, 8}},
           Case{"after a hyphen", u"aaa-aaa", 30, 0, 0, {0, 4}},
           Case{"a long word is cut", u"aaaaaaaaaa", 30, 0, 0, {0, 5}},
           Case{"never inside a character", u"aaae\u0301aa", 24, 0, 0, {0, 3}},
           Case{"at returns", u"ab\rcd", 200, 0, 0, {0, 3}},
           Case{"a CR LF pair is one break", u"ab\r\ncd", 200, 0, 0, {0, 4}},
           Case{"a last return opens a line", u"ab\r", 200, 0, 0, {0, 3}},
           Case{"ideographs break anywhere", u"\u65E5\u65E5\u65E5\u65E5", 14, 0, 0, {0, 2}},
           Case{"no wrap: returns only", u"aaa aaa\raa", 30, 0, 1, {0, 8}},
           Case{"single line", u"aaa aaa\raa", 30, kTXNSingleLineOnlyMask, 0, {0}},
       }) {
    TXNObject o = Make(c.width, c.options);
    const TXNControlTag tag = kTXNWordWrapStateTag;
    TXNControlData d{};
    // 0 wraps at the width, 1 breaks at returns only.
    d.uValue = c.noWrap;
    ASSERT_EQ(TXNSetTXNObjectControls(o, false, 1, &tag, &d), noErr);
    Set(o, c.text);
    EXPECT_EQ(LineStarts(o), c.starts) << c.name;
    // Lines found from the offsets' positions and lines counted by the object must agree.
    EXPECT_EQ(Lines(o), c.starts.size()) << c.name;
  }
  // A narrower destination lays the text out again.
  TXNObject o = Make(42);
  Set(o, u"aaa aaa");
  EXPECT_EQ(LineStarts(o), std::vector<TXNOffset>{0});
  // Ordered top, left, bottom, right: from 20 to 50 is 30 wide, where "aaa " fits and the second
  // word does not.
  const TXNLongRect narrow{10, 20, 90, 50};
  ASSERT_EQ(TXNSetRectBounds(o, nullptr, &narrow, false), noErr);
  EXPECT_EQ(LineStarts(o), (std::vector<TXNOffset>{0, 4}));
}

TEST_F(TextObjectsTest, EditsLayOutAsAFreshObjectWould) {
  // Incremental layout keeps the lines after a change; a fresh object lays
  // the same text out from scratch. They must agree after every edit.
  std::mt19937 random(121);
  TXNObject o = Make(60);
  Set(o, u"aa bb cc dd ee ff gg hh ii jj kk ll mm\rnn oo pp qq rr ss tt uu vv");
  // The pieces cover joining words, splitting them, an overlong word, a new return, a plain
  // deletion and a break after a hyphen.
  const std::u16string pieces[] = {u"a", u" ", u"bbbbbbbbbbbb", u"\r", u"c c", u"", u"-"};
  for (int i = 0; i < 300; ++i) {
    const TXNOffset length = TXNOffset(TXNDataSize(o) / 2);
    // The + 1 lets an edit start at the very end; at most six units are replaced, pinned to the
    // text.
    const TXNOffset start = TXNOffset(random() % (length + 1));
    const TXNOffset end = std::min<TXNOffset>(length, start + TXNOffset(random() % 7));
    Set(o, pieces[random() % std::size(pieces)], start, end);
    // Every tenth edit also sets a size from 9 to 18 on up to three characters, so line heights
    // change along with the breaks.
    if (i % 10 == 0) {
      ASSERT_EQ(SetAttr(o, kTXNQDFontSizeAttribute, 9 + random() % 10, start, start + 3, 2), noErr);
    }
    TXNObject fresh = Make(60);
    // The same runs: copy the text, then the sizes character by character.
    Set(fresh, Text(o));
    const TXNOffset now = TXNOffset(TXNDataSize(o) / 2);
    if (now == 0) {  // an emptied text keeps the size it had
      // There is no character to read a size from, so the caret range 0 to 0 is asked, and the
      // fresh object is given the same size.
      ASSERT_EQ(SetAttr(fresh, kTXNQDFontSizeAttribute, AttrsOver(o, 0, 0).size, 0, 0, 2), noErr);
    }
    // Finds stretches of equal size and sets each with one call, so the fresh object ends up with
    // the same sizes.
    for (TXNOffset k = 0; k < now;) {
      const UInt32 points = AttrsOver(o, k, k + 1).size;
      TXNOffset end = k + 1;
      while (end < now && AttrsOver(o, end, end + 1).size == points) ++end;
      ASSERT_EQ(SetAttr(fresh, kTXNQDFontSizeAttribute, points, k, end, 2), noErr);
      k = end;
    }
    ASSERT_EQ(LineStarts(o), LineStarts(fresh)) << "edit " << i << ": " << Narrow(Text(o));
    // Line starts can agree while a kept line still has an old width or height, so the metrics are
    // compared too.
    for (UInt32 line = 0; line < Lines(o); ++line) {
      Fixed w1 = 0, h1 = 0, w2 = 0, h2 = 0;
      ASSERT_EQ(TXNGetLineMetrics(o, line, &w1, &h1), noErr);
      ASSERT_EQ(TXNGetLineMetrics(fresh, line, &w2, &h2), noErr);
      ASSERT_EQ(std::make_pair(w1, h1), std::make_pair(w2, h2)) << "edit " << i << " line " << line;
    }
    // Deletes the comparison object in each round, or 300 would gather. Make listed it last, so
    // pop_back removes that same one; if an assertion ends the test earlier, it is still listed
    // and TearDown deletes it.
    TXNDeleteObject(fresh);
    objects_.pop_back();
  }
}

TEST_F(TextObjectsTest, OffsetsAndPointsMapBothWays) {
  TXNObject o = Make(30);  // view and destination from (10, 20), 30 wide
  Set(o, u"aaa aaa");      // lines "aaa " and "aaa", 13 high
  struct ToPoint {
    TXNOffset offset;
    SInt16 h, v;
  };
  // Points give the top of the line, not its baseline: offset 2 is at 20 + 2 * 6 = 32, offset 4
  // starts the second line at 10 + 13 = 23, and 99 is pinned to the end, offset 7.
  for (const ToPoint& c : {ToPoint{0, 20, 10}, ToPoint{2, 32, 10}, ToPoint{4, 20, 23},
                           ToPoint{7, 38, 23}, ToPoint{99, 38, 23}}) {
    Point p{0, 0};
    ASSERT_EQ(TXNOffsetToPoint(o, c.offset, &p), noErr);
    EXPECT_EQ(p.h, c.h) << c.offset;
    EXPECT_EQ(p.v, c.v) << c.offset;
  }
  struct ToOffset {
    SInt16 h, v;
    TXNOffset offset;
  };
  // The third "a" covers 32 to 38, so its middle is 35. With h 25 on the second line, the point is
  // past the middle of the first "a", which gives 4 + 1 = 5.
  for (const ToOffset& c : {
           ToOffset{34, 12, 2},   // left of the third a's middle
           ToOffset{35, 12, 3},   // at its middle
           ToOffset{100, 12, 3},  // past the line: before its hanging blank
           ToOffset{0, 12, 0},    // left of the line
           ToOffset{25, -50, 1},  // above the text: the first line
           ToOffset{25, 300, 5},  // below: the last
           ToOffset{100, 30, 7},  // past the last line: the end
       }) {
    TXNOffset off = 99;
    // Point holds v before h, the reverse of the table.
    ASSERT_EQ(TXNPointToOffset(o, Point{c.v, c.h}, &off), noErr);
    EXPECT_EQ(off, c.offset) << c.h << "," << c.v;
  }
  // Justified lines move; their text keeps its offsets.
  struct Just {
    SInt32 just;
    SInt16 h;
  };
  // The second line is 18 wide in 30, which leaves 12: flush right starts at 20 + 12 = 32, centred
  // at 20 + 6 = 26.
  for (const Just& j : {Just{kTXNFlushRight, 32}, Just{kTXNCenter, 26}, Just{kTXNFlushLeft, 20}}) {
    const TXNControlTag tag = kTXNJustificationTag;
    TXNControlData d{};
    d.sValue = j.just;
    ASSERT_EQ(TXNSetTXNObjectControls(o, false, 1, &tag, &d), noErr);
    Point p{0, 0};
    ASSERT_EQ(TXNOffsetToPoint(o, 4, &p), noErr);
    EXPECT_EQ(p.h, j.h) << j.just;
  }
}

TEST_F(TextObjectsTest, LineMetricsFollowTheTallestRunAndTheTextRectangleItsLines) {
  TXNObject o = Make(100);
  Set(o, u"ab\rcd");
  // Offset 4 is the "d", since the return takes offset 2; this gives the second line a small and a
  // large run.
  ASSERT_EQ(SetAttr(o, kTXNQDFontSizeAttribute, 24, 4, 5, 2), noErr);  // the "d"
  Fixed w = 0, h = 0;
  ASSERT_EQ(TXNGetLineMetrics(o, 0, &w, &h), noErr);
  EXPECT_EQ(w >> 16, 13);  // "ab" (the return takes no room)
  EXPECT_EQ(h >> 16, 13);
  ASSERT_EQ(TXNGetLineMetrics(o, 1, &w, &h), noErr);
  FontInfo big{};
  platform::FontMetricsFor(kTestFontFamily, 24, 0, &big);
  // The height comes from the 24-point run, though the "c" in the same line stays at 12.
  EXPECT_EQ(h >> 16, big.ascent + big.descent + big.leading);
  EXPECT_EQ(w >> 16, 5 + platform::TestFontAdvance(24, 'd'));
  // The text has two lines, numbered from 0, so 2 is the first number outside.
  EXPECT_EQ(TXNGetLineMetrics(o, 2, &w, &h), kTXNOutsideOfLineErr);
  Rect view{};
  TXNLongRect dest{}, text{};
  ASSERT_EQ(TXNGetRectBounds(o, &view, &dest, &text), noErr);
  EXPECT_EQ(text.top, 10);
  EXPECT_EQ(text.left, 20);
  EXPECT_EQ(text.bottom, 10 + 13 + big.ascent + big.descent + big.leading);
  // The text rectangle ends at the widest line and not at the right edge of the 100-wide frame.
  EXPECT_EQ(text.right, 20 + 5 + platform::TestFontAdvance(24, 'd'));
}

// The test font turned on for every family and off again, as one test
// draws a window with it and the next draws with the real faces: text in
// "DejaVu Sans" measures with whichever face draws it at that moment, never
// with the one that measured it first.
TEST_F(TextObjectsTest, AFamilyMeasuresWithTheFaceThatDrawsItNow) {
  const SInt16 family = 3;  // "DejaVu Sans"
  const UInt8 ab[] = {'a', 'b'};
  std::vector<SInt32> heights;
  // The switch goes both ways, twice, so a measurement remembered from either face would show up
  // in a later pass.
  for (bool testFont : {false, true, false, true}) {
    SCOPED_TRACE(testFont);
    platform::sim::DrawEveryFamilyWithTestFont(testFont);
    TXNObject o = Make(100);
    Set(o, u"ab");
    ASSERT_EQ(SetFontName(o, "DejaVu Sans", 0, 2), noErr);
    ASSERT_EQ(SetAttr(o, kTXNQDFontSizeAttribute, 12, 0, 2, 2), noErr);
    Fixed w = 0, h = 0;
    ASSERT_EQ(TXNGetLineMetrics(o, 0, &w, &h), noErr);
    FontInfo info{};
    // Asked after the switch, so the expected numbers come from the face that is in use in this
    // pass.
    platform::FontMetricsFor(family, 12, 0, &info);
    EXPECT_EQ(h >> 16, info.ascent + info.descent + info.leading);
    EXPECT_EQ(w >> 16, platform::TextWidthFor(family, 12, 0, ab, 2));
    heights.push_back(info.ascent + info.descent + info.leading);
  }
  EXPECT_NE(heights[0], heights[1]) << "the two faces must differ for the case to show anything";
}

TEST_F(TextObjectsTest, ScrollingIsPinnedToTheTextAndShowsTheSelection) {
  TXNObject o = Make(30, kTXNSingleLineOnlyMask);  // view 30 wide
  Set(o, u"aaaaaaaaaa");                           // 60 wide
  // Both values go in as the distance asked for and come back as the distance really scrolled.
  SInt32 dv = 5, dh = 100;
  ASSERT_EQ(TXNScroll(o, kTXNScrollUnitsInPixels, kTXNScrollUnitsInPixels, &dv, &dh), noErr);
  EXPECT_EQ(dv, 0);   // one line shows whole: nothing to scroll
  // 60 pixels of text and 1 for the caret, less the 30 of the view, leave 31.
  EXPECT_EQ(dh, 31);  // the caret after the end reaches the right edge, no further
  Point p{0, 0};
  ASSERT_EQ(TXNOffsetToPoint(o, 0, &p), noErr);
  // The first character moves left by the distance scrolled: 20 - 31 = -11.
  EXPECT_EQ(p.h, -11);
  dh = -100;
  ASSERT_EQ(TXNScroll(o, kTXNScrollUnitsInPixels, kTXNScrollUnitsInPixels, &dv, &dh), noErr);
  // Scrolling back stops at the start, after the 31 that were scrolled before.
  EXPECT_EQ(dh, -31);
  // Showing the caret at the end scrolls just far enough.
  ASSERT_EQ(TXNSetSelection(o, 10, 10), noErr);
  TXNShowSelection(o, false);
  ASSERT_EQ(TXNOffsetToPoint(o, 10, &p), noErr);
  // Unscrolled, the caret would be at 20 + 60 = 80, and 80 - 31 = 49. The view covers 20 to 49.
  EXPECT_EQ(p.h, 49);  // the caret's pixel is the view's last column
  // A vertical scroll by lines takes the line's height.
  TXNObject tall = Make(30);
  Set(tall, u"a\ra\ra\ra\ra\ra\ra\ra\ra\ra");  // 10 lines of 13 in a view of 80
  dv = 2;
  dh = 0;
  ASSERT_EQ(TXNScroll(tall, kTXNScrollUnitsInLines, kTXNScrollUnitsInPixels, &dv, &dh), noErr);
  EXPECT_EQ(dv, 26);
  dv = 1;
  ASSERT_EQ(TXNScroll(tall, kTXNScrollUnitsInViewRects, kTXNScrollUnitsInPixels, &dv, &dh), noErr);
  // A whole view would be 80, but of 130 pixels of text 80 are shown and 26 are already scrolled,
  // so 24 remain.
  EXPECT_EQ(dv, 130 - 80 - 26);
}

// ---- Clicks ----

TEST_F(TextObjectsTest, ClicksPlaceSelectWordsExtendAndFollowTheMouse) {
  TXNObject o = Make(200);
  Set(o, u"abc def ghi");  // "abc " 24, "def " 25, from h 20
  EventRecord click;
  click.what = mouseDown;
  click.when = 100;
  click.where = Point{15, 33};  // right of the "b"'s middle (29.5): offset 2
  TXNClick(o, &click);
  EXPECT_EQ(Sel(o), std::make_pair(TXNOffset(2), TXNOffset(2)));
  // Ten ticks later at the same place counts as a second click; the word under it is "abc".
  click.when = 110;  // a double click selects the word
  TXNClick(o, &click);
  EXPECT_EQ(Sel(o), std::make_pair(TXNOffset(0), TXNOffset(3)));
  // Long enough after the last click to start a new one, so the Shift click extends the selection
  // and does not count as another click of the series.
  click.when = 500;
  // This is 70, one pixel into the "g" that starts at offset 8. The selection keeps its start at 0
  // and grows to 8.
  click.where = Point{15, 20 + 24 + 25 + 1};  // before the "g"'s middle, with Shift
  click.modifiers = shiftKey;
  TXNClick(o, &click);
  EXPECT_EQ(Sel(o), std::make_pair(TXNOffset(0), TXNOffset(8)));
  // A press held and dragged selects what the mouse passed over.
  click.when = 1000;
  click.modifiers = 0;
  click.where = Point{15, 20};
  // The press and moves have to be queued before the click, since TXNClick follows the mouse until
  // the last step, with the button up, ends it. At h 50 the "d" has been passed and the "e"
  // begins, which is offset 5.
  platform::sim::QueueMousePath(
      {{Point{15, 40}, true, 1}, {Point{15, 50}, true, 1}, {Point{15, 50}, false, 1}});
  TXNClick(o, &click);
  EXPECT_EQ(Sel(o), std::make_pair(TXNOffset(0), TXNOffset(5)));
  // The click has to use up the whole path; a step left over would mean that tracking stopped
  // early.
  EXPECT_EQ(platform::sim::PendingMouseSteps(), 0u);
}

// ---- Drawing ----

TEST_F(TextObjectsTest, AnObjectDrawsItsRunsAndHighlightedSelectionLikeTheGolden) {
  // Built without Make because the picture needs its own frame, 120 wide and 56 high, inside the
  // world.
  const Rect frame{4, 4, 60, 124};
  TXNObject o = nullptr;
  ASSERT_EQ(TXNNewObject(nullptr, nullptr, &frame, 0, kTXNTextEditStyleFrameType,
                         kTXNTextensionFile, kTXNUnicodeEncoding, &o, nullptr, nullptr),
            noErr);
  objects_.push_back(o);
  // Offsets: "plain" 0 to 5, "bold" 6 to 10, "red" 11 to 14. The ranges below depend on them.
  Set(o, u"plain bold red\rcentred line\u00E9");
  ASSERT_EQ(SetAttr(o, kTXNQDFontStyleAttribute, bold, 6, 10, 1), noErr);
  RGBColor red{0xFFFF, 0, 0};
  TXNTypeAttributes colour{kTXNQDFontColorAttribute, kTXNQDFontColorAttributeSize, {}};
  // A colour has three 16-bit parts and is handed over by pointer, unlike the style value.
  colour.data.dataPtr = &red;
  ASSERT_EQ(TXNSetTypeAttributes(o, 1, &colour, 11, 14), noErr);
  const TXNBackground back{kTXNBackgroundTypeRGB, RGBColor{0xEEEE, 0xEEEE, 0xFFFF}};
  ASSERT_EQ(TXNSetBackground(o, &back), noErr);
  const TXNControlTag just = kTXNJustificationTag;
  TXNControlData centre{};
  centre.sValue = kTXNCenter;
  ASSERT_EQ(TXNSetTXNObjectControls(o, false, 1, &just, &centre), noErr);
  // A selection is drawn when the object is both activated and focused, so both calls are needed
  // for the highlight in the picture.
  ASSERT_EQ(TXNActivate(o, 0, kScrollBarsAlwaysActive), noErr);
  TXNFocus(o, true);
  ASSERT_EQ(TXNSetSelection(o, 0, 5), noErr);
  // Clears the whole world, since the comparison also covers pixels outside the object's frame.
  EraseRect(&(**GetGWorldPixMap(world_)).bounds);
  TXNDraw(o, world_);
  platform::draw::test::ExpectPortMatchesGolden(world_, "text-object-runs-and-selection");
}

TEST_F(TextObjectsTest, WhatTheObjectDrawsFollowsVisibilityFocusAndEcho) {
  // A stand-in window whose port is the test world.
  static GWorldPtr port;
  port = world_;
  platform::TextObjectWindows().windowPort = [](WindowRef) -> CGrafPtr { return port; };
  // The fixture's address serves as the window reference. The hook ignores its argument, so
  // whatever window is asked for, the port is the test world.
  auto* window = reinterpret_cast<WindowRef>(this);
  TXNObject o = Make(100, 0, 10, 20, window);
  // Returns the texts drawn since the last call and empties the log, so each check sees just the
  // drawing its own step caused.
  auto texts = [&] {
    std::vector<std::string> out;
    for (const auto& op : platform::sim::PortDrawLog(world_))
      if (op.kind == platform::sim::DrawKind::kText) out.push_back(op.text);
    platform::sim::ClearPortDrawLog(world_);
    return out;
  };
  Set(o, u"abc");
  // An object in a window draws by itself when its text changes; TXNDraw is not called here.
  EXPECT_EQ(texts(), std::vector<std::string>{"abc"});
  const TXNControlTag visb = kTXNVisibilityTag;
  TXNControlData d{};
  // The zeroed value hides the object. Neither the new text nor an explicit draw may reach the
  // port after this.
  ASSERT_EQ(TXNSetTXNObjectControls(o, false, 1, &visb, &d), noErr);
  Set(o, u"hidden");
  TXNDraw(o, nullptr);
  EXPECT_TRUE(texts().empty());
  d.uValue = 1;
  ASSERT_EQ(TXNSetTXNObjectControls(o, false, 1, &visb, &d), noErr);
  // Becoming visible draws at once, with the text that was set while the object was hidden.
  EXPECT_EQ(texts(), std::vector<std::string>{"hidden"});
  ASSERT_EQ(TXNEchoMode(o, 0x2022, 0, true), noErr);
  // One bullet for each of the six letters; 0xA5 is the Mac Roman code of the echo character
  // U+2022.
  EXPECT_EQ(texts(), std::vector<std::string>{std::string(6, '\xA5')});
  Point p{0, 0};
  ASSERT_EQ(TXNOffsetToPoint(o, 6, &p), noErr);
  // Positions follow the echoed character's width and not that of the letters it hides.
  EXPECT_EQ(p.h, 20 + 6 * platform::TestFontAdvance(12, 0xA5));
  // The focused object of a window is the one focused last.
  TXNObject other = Make(100, 0, 40, 20, window);
  EXPECT_EQ(platform::TXNGetFocusedObject(window), nullptr);
  TXNFocus(o, true);
  TXNFocus(other, true);
  EXPECT_EQ(platform::TXNGetFocusedObject(window), other);
  TXNFocus(other, false);
  // The first object was not told to lose the focus when the second took it, so it comes back once
  // the second gives it up.
  EXPECT_EQ(platform::TXNGetFocusedObject(window), o);
  EXPECT_EQ(platform::TXNGetWindow(o), window);
}

TEST_F(TextObjectsTest, ControlsReadBackWhatWasSetAndClearAllRestoresTheDefaults) {
  TXNObject o = Make(100);
  Set(o, u"abc");
  struct Control {
    TXNControlTag tag;
    UInt32 defaultValue, set;
  };
  const std::vector<Control> controls = {
      {kTXNIOPrivilegesTag, kTXNReadWrite, kTXNReadOnly},
      {kTXNSelectionStateTag, 1, 0},
      {kTXNLineDirectionTag, kTXNLeftToRight, kTXNRightToLeft},  // kept; layout stays left to right
      {kTXNJustificationTag, UInt32(kTXNFlushDefault), UInt32(kTXNCenter)},
      {kTXNWordWrapStateTag, kTXNAutoWrap, kTXNNoAutoWrap},
      {kTXNVisibilityTag, 1, 0},
      {kTXNDrawSelectionWhenInactiveTag, 0, 1},
      {kTXNNoKeyboardSyncTag, 0, 1},
  };
  // The control data is a union, so reading uValue also gives the bits of a justification, which
  // is why the table casts those to UInt32.
  auto read = [&](TXNControlTag tag) {
    TXNControlData d{};
    EXPECT_EQ(TXNGetTXNObjectControls(o, 1, &tag, &d), noErr);
    return d.uValue;
  };
  Point before{0, 0};
  ASSERT_EQ(TXNOffsetToPoint(o, 2, &before), noErr);
  // The first row makes the object read-only, and the controls after it must still accept their
  // new values.
  for (const Control& c : controls) {
    EXPECT_EQ(read(c.tag), c.defaultValue) << std::hex << c.tag;
    TXNControlData d{};
    d.uValue = c.set;
    ASSERT_EQ(TXNSetTXNObjectControls(o, false, 1, &c.tag, &d), noErr);
    EXPECT_EQ(read(c.tag), c.set) << std::hex << c.tag;
  }
  // The first argument clears the controls back to their defaults, so no tags or values need to go
  // with it.
  ASSERT_EQ(TXNSetTXNObjectControls(o, true, 0, nullptr, nullptr), noErr);
  for (const Control& c : controls) EXPECT_EQ(read(c.tag), c.defaultValue) << std::hex << c.tag;
  Point after{0, 0};
  ASSERT_EQ(TXNOffsetToPoint(o, 2, &after), noErr);
  // The defaults must reach the layout as well: the centring set above has moved the text, and it
  // must be back in its place.
  EXPECT_EQ(std::make_pair(after.h, after.v), std::make_pair(before.h, before.v));
}

TEST_F(TextObjectsTest, TheSelectionShowsAsTheObjectsStateAsks) {
  // What TXNDraw inverts after the text: highlighted selections (hilite
  // mode) and the one-pixel caret.
  TXNObject o = Make(100);
  Set(o, u"abc\rde");
  // Holds o by reference, so assigning another object to o chooses which one is drawn. The log is
  // emptied first, leaving just the rectangles inverted by this draw.
  auto inverted = [&] {
    platform::sim::ClearPortDrawLog(world_);
    TXNDraw(o, world_);
    std::vector<std::tuple<SInt16, SInt16, SInt16, SInt16>> out;
    for (const auto& op : platform::sim::PortDrawLog(world_))
      if (op.kind == platform::sim::DrawKind::kRect && op.verb == kQDGrafVerbInvert)
        out.emplace_back(op.rect.top, op.rect.left, op.rect.bottom, op.rect.right);
    return out;
  };
  using Rects = std::vector<std::tuple<SInt16, SInt16, SInt16, SInt16>>;
  struct Case {
    const char* name;
    bool active, focused;
    UInt32 dsln;
    TXNOffset start, end;
    Rects rects;
  };
  // Rectangles are top, left, bottom, right. The "b" covers 26 to 33. From 2 to 5 the highlight
  // runs from 33 to the frame's edge at 120, because the return is selected, and then over the "d"
  // from 20 to 26. The caret at 3 stands at 20 + 6 + 7 + 5 = 38.
  for (const Case& c : {
           Case{"focused: the selection", true, true, 0, 1, 2, Rects{{10, 26, 23, 33}}},
           Case{"across a return: to the edge, then on", true, true, 0, 2, 5,
                Rects{{10, 33, 23, 120}, {23, 20, 36, 26}}},
           Case{"a caret", true, true, 0, 3, 3, Rects{{10, 38, 23, 39}}},
           Case{"unfocused: nothing", true, false, 0, 1, 2, Rects{}},
           Case{"unfocused with 'dsln'", true, false, 1, 1, 2, Rects{{10, 26, 23, 33}}},
           Case{"unfocused with 'dsln': still no caret", true, false, 1, 3, 3, Rects{}},
           Case{"not activated", false, true, 0, 1, 2, Rects{}},
       }) {
    TXNObject fresh = Make(100);
    Set(fresh, u"abc\rde");
    if (c.active) {
      ASSERT_EQ(TXNActivate(fresh, 0, kScrollBarsAlwaysActive), noErr);
    }
    TXNFocus(fresh, c.focused);
    const TXNControlTag tag = kTXNDrawSelectionWhenInactiveTag;
    TXNControlData d{};
    d.uValue = c.dsln;
    ASSERT_EQ(TXNSetTXNObjectControls(fresh, false, 1, &tag, &d), noErr);
    ASSERT_EQ(TXNSetSelection(fresh, c.start, c.end), noErr);
    // Points the lambda above at this case's object.
    o = fresh;
    EXPECT_EQ(inverted(), c.rects) << c.name;
  }
}

TEST_F(TextObjectsTest, TextBoxesMeasureAndPlaceTheirLinesByFlushnessAndWrap) {
  ATSUStyle style = nullptr;
  ASSERT_EQ(ATSUCreateStyle(&style), noErr);
  FMFont font = 0;
  ASSERT_EQ(FMGetFontFromFontFamilyInstance(kTestFontFamily, 0, &font, nullptr), noErr);
  Fixed size = 12 << 16;
  const ATSUAttributeTag tags[] = {kATSUFontTag, kATSUSizeTag};
  const ByteCount sizes[] = {sizeof font, sizeof size};
  const ATSUAttributeValuePtr values[] = {&font, &size};
  ASSERT_EQ(ATSUSetAttributes(style, 2, tags, sizes, values), noErr);
  // The visible part is 7 * 6 = 42 wide; the two blanks at the end hang and are left out of the
  // measured width.
  const std::u16string text = u"aaa aaa  ";
  struct Case {
    const char* name;
    TXNTextBoxOptions options;
    Fract flush;
    Rect box;
    Rect bounds;               // what the box becomes
    std::vector<SInt16> pens;  // where each line drew
  };
  // Wrapped in 30 pixels the text makes two lines of 13, so the box ends at 5 + 26 = 31, with a
  // right edge of 5 + 18 = 23. In the box from 10 to 110, flush right draws at 110 - 42 = 68 and
  // centred at 10 + 58 / 2 = 39, while the returned box keeps its left edge at 10.
  for (const Case& c : {
           Case{"natural width, whatever the box",
                kTXNDontWrapTextMask | kTXNDontDrawTextMask,
                0,
                Rect{0, 0, 0, 0},
                Rect{0, 0, 13, 42},
                {}},
           Case{"wrapped", kTXNDontDrawTextMask, 0, Rect{5, 5, 100, 35}, Rect{5, 5, 31, 23}, {}},
           Case{"flush right, blanks hang past the edge",
                kTXNSetFlushnessMask | kTXNDontWrapTextMask,
                kATSUEndAlignment,
                Rect{0, 10, 20, 110},
                Rect{0, 10, 13, 52},
                {68}},
           Case{"centred",
                kTXNSetFlushnessMask | kTXNDontWrapTextMask,
                kATSUCenterAlignment,
                Rect{0, 10, 20, 110},
                Rect{0, 10, 13, 52},
                {39}},
           Case{"the box kept",
                kTXNDontUpdateBoxRectMask | kTXNDontWrapTextMask,
                0,
                Rect{0, 10, 20, 110},
                Rect{0, 10, 20, 110},
                {10}},
       }) {
    platform::sim::ClearPortDrawLog(world_);
    TXNTextBoxOptionsData options{c.options, c.flush, 0, 0, nullptr};
    // The call overwrites the box with its result, so it works on a copy of the case's box.
    Rect box = c.box;
    ASSERT_EQ(TXNDrawUnicodeTextBox(text.data(), text.size(), &box, style, &options), noErr);
    EXPECT_EQ(std::make_tuple(box.top, box.left, box.bottom, box.right),
              std::make_tuple(c.bounds.top, c.bounds.left, c.bounds.bottom, c.bounds.right))
        << c.name;
    // One pen position for each line of text drawn; the cases that only measure must leave this
    // empty.
    std::vector<SInt16> pens;
    for (const auto& op : platform::sim::PortDrawLog(world_))
      if (op.kind == platform::sim::DrawKind::kText) pens.push_back(op.pen.pnLoc.h);
    EXPECT_EQ(pens, c.pens) << c.name;
  }
  // Underlined, the hanging blanks show and count.
  const Boolean on = true;
  const ATSUAttributeTag underlineTag[] = {kATSUQDUnderlineTag};
  const ByteCount underlineSize[] = {sizeof on};
  const ATSUAttributeValuePtr underlineValue[] = {const_cast<Boolean*>(&on)};
  ASSERT_EQ(ATSUSetAttributes(style, 1, underlineTag, underlineSize, underlineValue), noErr);
  TXNTextBoxOptionsData measure{kTXNDontWrapTextMask | kTXNDontDrawTextMask, 0, 0, 0, nullptr};
  Rect underlined{0, 0, 0, 0};
  ASSERT_EQ(TXNDrawUnicodeTextBox(text.data(), text.size(), &underlined, style, &measure), noErr);
  EXPECT_EQ(underlined.right, 42 + 2 * 6);
  // The box carries the result and cannot be left out, while options can be null.
  EXPECT_EQ(TXNDrawUnicodeTextBox(text.data(), text.size(), nullptr, style, nullptr), paramErr);
  ASSERT_EQ(ATSUDisposeStyle(style), noErr);
  Rect box{0, 0, 0, 0};
  // A disposed style must be recognised and refused.
  EXPECT_EQ(TXNDrawUnicodeTextBox(text.data(), text.size(), &box, style, nullptr),
            kATSUInvalidStyleErr);
}

TEST_F(TextObjectsTest, StylesAndFontReferencesKeepWhatWasSet) {
  ATSUStyle style = nullptr;
  ASSERT_EQ(ATSUCreateStyle(&style), noErr);
  Fixed size = 0;
  ByteCount actual = 0;
  // An attribute that was not set still yields its default, 12 points, and its length; the status
  // is what tells it from one that was set.
  EXPECT_EQ(ATSUGetAttribute(style, kATSUSizeTag, sizeof size, &size, &actual), kATSUNotSetErr);
  EXPECT_EQ(size, 12 << 16);
  EXPECT_EQ(actual, sizeof(Fixed));
  const Boolean on = true;
  const RGBColor blue{0, 0, 0xFFFF};
  const ATSUAttributeTag tags[] = {kATSUQDItalicTag, kATSUColorTag};
  const ByteCount sizes[] = {sizeof on, sizeof blue};
  const ATSUAttributeValuePtr values[] = {const_cast<Boolean*>(&on), const_cast<RGBColor*>(&blue)};
  ASSERT_EQ(ATSUSetAttributes(style, 2, tags, sizes, values), noErr);
  RGBColor got{};
  ASSERT_EQ(ATSUGetAttribute(style, kATSUColorTag, sizeof got, &got, nullptr), noErr);
  EXPECT_EQ(got.blue, 0xFFFF);
  // A wrong size or an unknown tag sets nothing at all.
  const ByteCount wrong[] = {sizeof on, 2};
  EXPECT_EQ(ATSUSetAttributes(style, 2, tags, wrong, values), kATSUInvalidAttributeSizeErr);
  // The known tag comes first, and the check below finds the size still unset, so the list must be
  // checked before anything is stored.
  const ATSUAttributeTag unknown[] = {kATSUSizeTag, 9999};
  const ByteCount unknownSizes[] = {sizeof(Fixed), 4};
  EXPECT_EQ(ATSUSetAttributes(style, 2, unknown, unknownSizes, values),
            kATSUInvalidAttributeTagErr);
  EXPECT_EQ(ATSUGetAttribute(style, kATSUSizeTag, sizeof size, &size, nullptr), kATSUNotSetErr);
  ASSERT_EQ(ATSUClearStyle(style), noErr);
  EXPECT_EQ(ATSUGetAttribute(style, kATSUColorTag, sizeof got, &got, nullptr), kATSUNotSetErr);
  ASSERT_EQ(ATSUDisposeStyle(style), noErr);
  // Disposing of the same style twice gives an error.
  EXPECT_EQ(ATSUDisposeStyle(style), kATSUInvalidStyleErr);

  struct Family {
    const char* name;
    FMFontFamily family;
  };
  // Names match whatever their case, as "helvetica" shows; a name that is not found gives -1.
  for (const Family& f : {Family{"Q7 Test Font", kTestFontFamily}, Family{"helvetica", 3},
                          Family{"DejaVu Serif", 20}, Family{"No Such Font", -1}, Family{"", -1}}) {
    Str255 pascal;
    pascal[0] = UInt8(std::strlen(f.name));
    std::memcpy(pascal + 1, f.name, pascal[0]);
    EXPECT_EQ(FMGetFontFamilyFromName(pascal), f.family) << f.name;
  }
  FMFont plain = 0, boldFont = 0;
  FMFontStyle intrinsic = -1;
  ASSERT_EQ(FMGetFontFromFontFamilyInstance(3, 0, &plain, &intrinsic), noErr);
  EXPECT_EQ(intrinsic, 0);
  ASSERT_EQ(FMGetFontFromFontFamilyInstance(3, bold | italic, &boldFont, &intrinsic), noErr);
  // Bold and italic were asked for, but the face found is bold alone; the caller learns from this
  // value that italic is not part of it.
  EXPECT_EQ(intrinsic, bold);
  EXPECT_NE(plain, boldFont);
  EXPECT_EQ(FMGetFontFromFontFamilyInstance(999, 0, &plain, nullptr), kFMInvalidFontFamilyErr);
}

TEST_F(TextObjectsTest, TheEngineStartsOnceAndObjectsAreCheckedOnEveryCall) {
  // SetUp has already started the engine, so a second start is refused.
  EXPECT_EQ(TXNInitTextension(nullptr, 0, 0), kTXNAlreadyInitializedErr);
  TXNObject o = Make(100);
  TXNDeleteObject(o);
  // Takes the deleted object off the list, which TearDown would otherwise delete again.
  objects_.clear();
  // A deleted object answers as none.
  EXPECT_EQ(TXNSetData(o, kTXNUnicodeTextData, u"a", 2, 0, 0), paramErr);
  // This call has no status to return, so a deleted object answers with a size of 0.
  EXPECT_EQ(TXNDataSize(o), 0u);
  ItemCount n = 7;
  EXPECT_EQ(TXNGetLineCount(o, &n), paramErr);
  const Rect frame{0, 0, 10, 10};
  TXNObject made = nullptr;
  // The first argument is where a file would be given; a non-null pointer is enough to be refused,
  // and no object may come back.
  EXPECT_EQ(
      TXNNewObject(&frame, nullptr, &frame, 0, 1, kTXNTextensionFile, 2, &made, nullptr, nullptr),
      paramErr);  // no files
  EXPECT_EQ(made, nullptr);
  const TXNControlTag tags[] = {kTXNJustificationTag, 0x78787878};
  TXNControlData data[2] = {};
  o = Make(100);
  // One unknown tag fails the whole request, though the tag before it is known.
  EXPECT_EQ(TXNGetTXNObjectControls(o, 2, tags, data), paramErr);
}

// A description with the default size and style keeps the engine's own, as
// the framework's start-up asks: a new object types plain 12-point text.
TEST_F(TextObjectsTest, TheDefaultSizeAndStyleOfTheDescriptionKeepTheEnginesOwn) {
  // The engine started in SetUp has to end first, or starting it with another description would be
  // refused.
  TXNTerminateTextension();
  const TXNMacOSPreferredFontDescription font{UInt32(kTestFontFamily), Fixed(-1), 0xFFFFFFFD,
                                              kTXNDefaultFontStyle};
  ASSERT_EQ(TXNInitTextension(&font, 1, 0), noErr);
  TXNObject o = Make(100);
  // Inserted into an empty object, the text can take its attributes only from the engine's
  // defaults.
  Set(o, u"abc", 0, 0);
  const Attrs a = AttrsOver(o, 0, 3);
  EXPECT_EQ(a.size, 12u);
  EXPECT_EQ(a.face, 0u);
}

// ---- ICU's break rules for UTF-16 text ----

TEST(UnicodeBreaksTest, WordsAndCharactersFollowIcu) {
  // Offsets: the first blank is 5, the no-break space 10, the second blank 14, the accented "e" 15
  // and 16, and the text ends at 19.
  const std::u16string text = u"can't stop\u00A0now e\u0301t\u00E9";
  platform::UnicodeBreaks breaks(text.data(), SInt32(text.size()));
  struct Word {
    SInt32 at, start, end;
  };
  // The apostrophe does not split "can't", and a blank is a word of its own. Offset 16, on the
  // accent, answers with the word around it, and 19, the end of the text, answers with the last
  // word.
  for (const Word& w : {Word{1, 0, 5}, Word{5, 5, 6}, Word{7, 6, 10}, Word{12, 11, 14},
                        Word{16, 15, 19}, Word{19, 15, 19}}) {
    SInt32 s = -1, e = -1;
    breaks.WordAround(w.at, &s, &e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(w.start, w.end)) << w.at;
  }
  EXPECT_EQ(breaks.NextCharacter(15), 17);  // e and its mark
  EXPECT_EQ(breaks.PreviousCharacter(17), 15);
  // A no-break space holds "stop now" together.
  EXPECT_EQ(breaks.NextLineBreak(0), 6);
  // The first break falls after the blank at 5, the next after the blank at 14; the no-break space
  // at 10 offers none in between.
  EXPECT_EQ(breaks.NextLineBreak(6), 15);
}

}  // namespace
