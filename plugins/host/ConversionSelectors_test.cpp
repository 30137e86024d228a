/*
 * Fills parameter blocks by hand, sends them through the host entry point and checks what comes
 * back in the same block, since inputs and answers share its slots. The value tests set a type
 * number and every slot a type might use, so an answer taken from the wrong slot shows up. The
 * character set tests pass addresses or a handle and check the bytes, lengths and error word left
 * behind. The wrapped text tests add a drawing world with a font of known widths, so positions and
 * sizes can be worked out by hand. Set-up must load the display format characters before a format
 * is applied, and tear-down resets the registered selectors.
 */
#include "plugins/host/ConversionSelectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/system/DateTimeText.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/DisplayFormats.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextWorldForTests.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/ApplicationGlobals.h"

namespace plugins {
namespace {

// Writes the length byte and then the characters, with no check of its own: the text must fit the
// 80 characters of text2, or the copy runs into the members behind it.
void SetName(HostParamBlock* b, const std::string& text) {
  b->text2[0] = UInt8(text.size());
  std::memcpy(b->text2 + 1, text.data(), text.size());
}
// The length byte alone decides how much is read, so characters left over from a longer earlier
// text don't reach the comparison.
std::string NameOf(const HostParamBlock& b) {
  return std::string(reinterpret_cast<const char*>(b.text2 + 1), b.text2[0]);
}
std::string PText(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

class ConversionSelectorsTest : public language::commands::test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    // The display formats' characters, as start-up reads them.
    const char chars[10] = {'#', '^', '*', '0', '.', ';', ' ', '&', 0, '-'};
    // The cast through UInt8 comes first so that a character above 127 would stay positive when
    // widened to SInt16; a plain char may be signed.
    for (int i = 0; i < 10; ++i)
      shell::AppGlobals().displayFormats[size_t(i)] = SInt16(UInt8(chars[i]));
  }
  void TearDown() override {
    // The selectors are reset while the base fixture is still up, in the reverse order of set-up.
    ResetHostSelectorsForTests();
    PackCommandFixture::TearDown();
  }
};

// The expected date, time and real texts come from the conversion functions themselves. The test
// therefore pins which conversion and which format the selector picks, not how a date looks under
// the current settings.
TEST_F(ConversionSelectorsTest, ValuesAsTextByType) {
  Str255 date7, time2, real;
  DateToText(DateRecord{25, 12, 2003}, date7, 7);
  TimeToText(3725, time2, 2);
  const double value = 1234.5;
  language::RealToText(&value, real, false);
  Str255 formatted;
  language::RealToText(&value, formatted, false);
  language::ApplyDisplayFormat(formatted, reinterpret_cast<ConstStr255Param>("\x0a"
                                                                             "###,##0.00"));
  // Checks the computed expectation against a literal first: if the format characters were not
  // loaded, this stops the test before two equally wrong texts could match each other.
  ASSERT_EQ(PText(formatted), "1,234.50");
  struct Case {
    const char* what;
    SInt32 type, format;
    std::string display, expected;
  };
  const Case cases[] = {
      {"a date of format 4 is written with 7", 4, 4, "", PText(date7)},
      {"a time", 11, 2, "", PText(time2)},
      {"a real, plain", 1, 0, "", PText(real)},
      {"a real through a format", 1, 0, "###,##0.00", PText(formatted)},
      {"an integer through the same format", 8, 0, "###", "-12"},
      {"a longint", 9, 0, "", "70000"},
      {"an 8-byte integer", 25, 0, "", "12345678901"},
      {"an alpha through its format", 0, 0, "(##)", "(ab)"},
      {"a type without text", 3, 0, "kept", "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostParamBlock b;
    b.longs[0] = c.type;
    b.longs[1] = c.format;
    b.real.value = value;
    b.date = HostDate{25, 12, 2003};
    // The longint and the time share this slot, so its content depends on the case: 3725 is
    // 1:02:05 in seconds, 70000 is a longint too large for 16 bits.
    b.pointer = c.type == 11 ? 3725 : 70000;
    b.shortArgument = -12;
    b.int64.value = 12345678901LL;
    // Three bytes are the length 2 and the two letters; the literal's closing zero is left out.
    std::memcpy(b.text, "\2ab", 3);
    // text2 is both the display format going in and the text coming out. A type without text must
    // leave it alone, which is why that case expects its own "kept" back.
    SetName(&b, c.display);
    HostEntryPoint(-47, &b);
    EXPECT_EQ(NameOf(b), c.expected);
    // The selector also rewrites the caller's format number here: 4 goes in, 7 comes back.
    if (c.type == 4) {
      EXPECT_EQ(b.longs[1], 7);
    }
  }
}

TEST_F(ConversionSelectorsTest, TextAsValuesByType) {
  DateRecord expectedDate;
  // The literal is split after its length byte because a hex escape takes in every hex digit that
  // follows; joined up, \x06 and the 2 would be read as one character.
  TextToDate(reinterpret_cast<ConstStr255Param>("\x06"
                                                "2/3/04"),
             &expectedDate);
  ASSERT_GT(expectedDate.year, 1900);  // two digits completed
  struct Case {
    SInt32 type;
    std::string text;
  };
  const Case cases[] = {{1, "2500"},      {4, "2/3/04"},        {8, "70000"}, {9, "-70000"},
                        {11, "01:02:03"}, {25, "-12345678901"}, {3, "9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    HostParamBlock b;
    b.longs[0] = c.type;
    // Both integer slots start at 5, so the type that has no conversion can be seen to leave them
    // untouched.
    b.shortArgument = 5;
    b.pointer = 5;
    SetName(&b, c.text);
    HostEntryPoint(-61, &b);
    switch (c.type) {
      case 1: EXPECT_EQ(b.real.value, 2500); break;
      case 4:
        EXPECT_EQ(b.date.day, expectedDate.day);
        EXPECT_EQ(b.date.year, expectedDate.year);
        break;
      // Only the low 16 bits fit the slot: 70000 - 65536 = 4464.
      case 8: EXPECT_EQ(b.shortArgument, SInt16(70000 & 0xFFFF)); break;
      case 9: EXPECT_EQ(b.pointer, -70000); break;
      // One hour, two minutes and three seconds: 3600 + 120 + 3 = 3723.
      case 11: EXPECT_EQ(b.pointer, 3723); break;
      case 25: EXPECT_EQ(b.int64.value, -12345678901LL); break;
      default: EXPECT_EQ(b.shortArgument, 5); EXPECT_EQ(b.pointer, 5);
    }
  }
}

// Here the calls come from the framework's side: with the hook set, the engine's own functions are
// expected to give the same results as the direct conversions. 10:20:30 is 36000 + 1200 + 30 =
// 37230 seconds.
TEST_F(ConversionSelectorsTest, TheFrameworkFormatsRealsAndReadsTimesThroughTheHost) {
  HostHooks().hostCallback = HostEntryPoint;
  VEngine engine;
  Str255 out;
  engine.FormatReal(1234.5,
                    reinterpret_cast<ConstStringPtr>("\x0a"
                                                     "###,##0.00"),
                    out);
  Str255 expected;
  const double value = 1234.5;
  language::RealToText(&value, expected, false);
  language::ApplyDisplayFormat(expected, reinterpret_cast<ConstStr255Param>("\x0a"
                                                                            "###,##0.00"));
  EXPECT_EQ(PText(out), PText(expected));
  EXPECT_EQ(StringToTime(reinterpret_cast<ConstStringPtr>("\x08"
                                                          "10:20:30")),
            37230);
  EXPECT_EQ(engine.TextToTime(reinterpret_cast<ConstStringPtr>("\x08"
                                                               "00:01:00")),
            60);
  // The hook lives outside the fixture, so it is cleared here. The checks above are EXPECTs, which
  // carry on after a failure, so this line is reached even then.
  HostHooks().hostCallback = nullptr;
}

// The first length goes in negative and comes back positive. With length 3, "abcX" and "abcY" are
// equal because their fourth bytes are not looked at; with length 4 they differ. Only zero or
// non-zero is checked, not which text sorts first.
TEST_F(ConversionSelectorsTest, PlainComparisonOfThreeBytes) {
  const char a[] = "abcX", b2[] = "abcY", c[] = "abd";
  const struct {
    const char* other;
    SInt32 lengthA, lengthB;
    SInt32 answer;
  } cases[] = {{b2, -3, 3, 0}, {c, -3, 3, 1}, {b2, -4, 4, 1}};
  for (const auto& t : cases) {
    HostParamBlock b;
    b.longAddresses[0] = const_cast<char*>(a);
    b.longAddresses[1] = const_cast<char*>(t.other);
    b.longs[2] = t.lengthA;
    b.longs[3] = t.lengthB;
    HostEntryPoint(60, &b);
    EXPECT_EQ(b.longs[2], -t.lengthA);
    EXPECT_EQ(b.longs[0] == 0, t.answer == 0);
    EXPECT_NE(b.longs[0], 0 == t.answer ? 1 : 0);
  }
}

TEST_F(ConversionSelectorsTest, CharacterSetsByModeAndForm) {
  // Mode 0, form 1: the source becomes a unit count and the units.
  UInt8 utf16[1 + 6] = {6};
  const UniChar units[3] = {u'a', u'\u00e9', u'z'};
  std::memcpy(utf16 + 1, units, 6);
  // One byte larger than the input's 7, because the call rewrites the source in place with a
  // two-byte count in front of the 6 bytes of units.
  UInt8 source[8] = {};
  std::memcpy(source, utf16, sizeof utf16);
  UInt8 dest[256] = {};
  HostParamBlock b;
  b.longs[0] = 0;
  b.longs[1] = 1;
  b.longAddresses[2] = source;
  b.longAddresses[3] = dest;
  HostEntryPoint(424, &b);
  EXPECT_EQ(b.error, 0);
  UInt16 count = 0;
  // The count is copied out byte by byte, as the buffer has no alignment a direct 16-bit read
  // could rely on.
  std::memcpy(&count, source, 2);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::memcmp(source + 2, units, 6), 0);
  // The accented e, U+00E9, is the single byte 0x8E in the Mac character set.
  EXPECT_EQ(PText(dest), std::string("a\x8Ez"));

  // Mode 1: at most 127 UTF-16 characters.
  std::string longText(200, 'q');
  Str255 pascal;
  pascal[0] = 200;
  std::memcpy(pascal + 1, longText.data(), 200);
  b = HostParamBlock{};
  b.longs[0] = 1;
  b.longs[1] = 2;
  b.longAddresses[2] = pascal;
  b.longAddresses[3] = dest;
  HostEntryPoint(424, &b);
  EXPECT_EQ(b.error, 0);
  // The length byte counts bytes again: 200 characters are cut to 127, and 127 * 2 = 254, the
  // largest even count a length byte can hold. The zero after the first 'q' is the high half of
  // its unit, stored low byte first.
  EXPECT_EQ(dest[0], 254);
  EXPECT_EQ(dest[1], 'q');
  EXPECT_EQ(dest[2], 0);

  // Modes 2 to 4 over the four forms: counted or zero-ended each side.
  const struct {
    SInt32 mode, form;
    std::string in, out;
  } strings[] = {
      {2, 1, "a\rb", "a\r\nb"}, {2, 2, "a\rb", "a\r\nb"}, {3, 3, "a\r\nb", "a\rb"},
      {3, 4, "a\r\nb", "a\rb"}, {4, 1, "same", "same"},   {4, 4, "same", "same"},
  };
  for (const auto& s : strings) {
    SCOPED_TRACE(s.mode * 10 + s.form);
    // The input starts as zeros, which supplies the end mark for the zero-ended forms. The output
    // is filled with a non-zero byte, so an end mark found there must have been written by the
    // call.
    UInt8 in[64] = {}, out[300];
    std::memset(out, 0x55, sizeof out);
    const bool counted = s.form <= 2;
    if (counted) in[0] = UInt8(s.in.size());
    std::memcpy(in + (counted ? 1 : 0), s.in.data(), s.in.size());
    b = HostParamBlock{};
    b.longs[0] = s.mode;
    b.longs[1] = s.form;
    b.longAddresses[2] = in;
    b.longAddresses[3] = out;
    HostEntryPoint(424, &b);
    EXPECT_EQ(b.error, 0);
    if (s.form == 1 || s.form == 3)
      EXPECT_EQ(PText(out), s.out);
    else
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), s.out);
  }

  // Each carriage return grows into two bytes; a destination takes 255.
  Str255 returns;
  returns[0] = 200;
  std::memset(returns + 1, '\r', 200);
  UInt8 grown[300];
  std::memset(grown, 0x55, sizeof grown);
  b = HostParamBlock{};
  b.longs[0] = 2;
  b.longs[1] = 2;
  b.longAddresses[2] = returns;
  b.longAddresses[3] = grown;
  HostEntryPoint(424, &b);
  std::string pairs;
  for (int i = 0; i < 200; ++i) pairs += "\r\n";
  // 200 returns would grow to 400 bytes. The cut at 255 falls inside a pair, leaving 127 whole
  // pairs and one lone return; the end mark takes index 255, so index 256 must still hold the
  // filler.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(grown)), pairs.substr(0, 255));
  EXPECT_EQ(grown[256], 0x55);
}

TEST_F(ConversionSelectorsTest, CharacterSetsOfAHandle) {
  // Mode 0 and 1 answer 0 once copied back.
  Handle h = NewHandle(6);
  // The closing zero unit ends the text and is not converted, so 6 bytes shrink to the 2 of "xy".
  const UniChar units[3] = {u'x', u'y', 0};
  std::memcpy(*h, units, 6);
  HostParamBlock b;
  b.longs[0] = 0;
  b.handleOrPtr = h;
  HostEntryPoint(424, &b);
  EXPECT_EQ(b.error, 0);
  ASSERT_EQ(GetHandleSize(h), 2);
  EXPECT_EQ(std::string(*h, 2), "xy");
  // The same block and handle go back the other way. The two characters become 4 bytes, without
  // the zero unit the test began with.
  b.longs[0] = 1;
  HostEntryPoint(424, &b);
  EXPECT_EQ(b.error, 0);
  ASSERT_EQ(GetHandleSize(h), 4);
  EXPECT_EQ(std::memcmp(*h, units, 4), 0);
  DisposeHandle(h);

  // Mode 2 without a buffer answers only the length; modes 2-5 leave -1.
  Handle mac = NewHandle(3);
  std::memcpy(*mac, "a\rb", 3);
  b = HostParamBlock{};
  b.longs[0] = 2;
  b.handleOrPtr = mac;
  HostEntryPoint(424, &b);
  EXPECT_EQ(b.error, -1);
  // The length is that of the converted text, "a\r\nb", while the handle keeps its 3 bytes.
  EXPECT_EQ(b.longs[3], 4);
  EXPECT_EQ(std::string(*mac, 3), "a\rb");
  DisposeHandle(mac);

  // Mode 3 makes a handle of at most 32,000 bytes.
  std::vector<UInt8> windows(40000, 'w');
  b = HostParamBlock{};
  b.longs[0] = 3;
  b.longAddresses[2] = windows.data();
  // longs[3] is the source length going in and the length used coming out: 40000 in, 32000 back.
  b.longs[3] = SInt32(windows.size());
  HostEntryPoint(424, &b);
  EXPECT_EQ(b.error, -1);
  EXPECT_EQ(b.longs[3], 32000);
  ASSERT_NE(b.handleOrPtr, nullptr);
  EXPECT_EQ(GetHandleSize(static_cast<Handle>(b.handleOrPtr)), 32000);
  // A handle made by the call belongs to the caller, so the test disposes of it.
  DisposeHandle(static_cast<Handle>(b.handleOrPtr));

  // Mode 5 makes a handle of the bytes; an unknown mode only leaves -1.
  b = HostParamBlock{};
  b.longs[0] = 5;
  b.longAddresses[2] = windows.data();
  b.longs[3] = 10;
  HostEntryPoint(424, &b);
  ASSERT_NE(b.handleOrPtr, nullptr);
  EXPECT_EQ(std::string(*static_cast<Handle>(b.handleOrPtr), 10), std::string(10, 'w'));
  DisposeHandle(static_cast<Handle>(b.handleOrPtr));
  b = HostParamBlock{};
  b.longs[0] = 9;
  HostEntryPoint(424, &b);
  EXPECT_EQ(b.error, -1);
  // With a non-zero form the call takes the path for strings by address, where even an unknown
  // mode ends with error 0 instead of -1.
  b.longs[1] = 2;
  HostEntryPoint(424, &b);
  EXPECT_EQ(b.error, 0);
}

// Selectors 534 and 538 in a world drawing the test font at 12: ascent 9,
// descent 3, leading 1 (lines of 13); "a" 6, "b" 7, "c" 5, "d" 6, "e" 7,
// "f" 5, the blank 6.
class WrappedTextSelectorsTest : public ConversionSelectorsTest {
 protected:
  using DrawnLine = platform::test::DrawnLine;

  // The font world is made after the base set-up and given up before the base tear-down. text_ may
  // be null at the end, when the last block was built without a handle.
  void SetUp() override {
    ConversionSelectorsTest::SetUp();
    world_ = platform::test::NewTestFontWorld();
    ASSERT_NE(world_, nullptr);
  }
  void TearDown() override {
    DisposeGWorld(world_);
    DisposeHandle(text_);
    platform::sim::ResetFonts();
    platform::sim::ResetPorts();
    ConversionSelectorsTest::TearDown();
  }
  // A block whose textPointer holds a handle of the text (none for null).
  HostParamBlock Block(const char* text, SInt32 length) {
    // The fixture owns one text handle at a time, so building a block ends the life of the handle
    // in the block before it. Use a block before asking for the next.
    DisposeHandle(text_);
    text_ = nullptr;
    HostParamBlock b;
    if (text) {
      // The handle is exactly as long as the text, with no closing zero, so a textLength beyond it
      // really does point past the end.
      text_ = NewHandle(Size(std::strlen(text)));
      std::memcpy(*text_, text, std::strlen(text));
      b.textPointer = text_;
    }
    b.textLength = SInt16(length);
    return b;
  }
  std::vector<DrawnLine> DrawnLines() const { return platform::test::DrawnLines(world_); }

  GWorldPtr world_ = nullptr;
  Handle text_ = nullptr;
};

// "abc" is 6 + 7 + 5 = 18 wide, and "abc def" is 42, too wide for a box of 30, hence two lines.
// Left-aligned text starts at 20 + 1 = 21; right-aligned text starts at 60 - 18 = 42. The first
// baseline is 10 + 9 = 19 and the next is 13 lower.
TEST_F(WrappedTextSelectorsTest, DrawsTheHandlesTextWrappedInTheRectangle) {
  struct Case {
    const char* what;
    const char* text;  // null: no handle
    SInt32 length;
    SInt32 left, top, right, bottom;
    SInt16 justification;
    std::vector<DrawnLine> lines;
  };
  const Case cases[] = {
      {"two words in a box for one: two lines, one pixel in",
       "abc def",
       7,
       20,
       10,
       50,
       60,
       -2,
       {{"abc", 21, 19}, {"def", 21, 32}}},
      {"right justification against the right edge",
       "abc",
       3,
       20,
       10,
       60,
       60,
       -1,
       {{"abc", 42, 19}}},
      {"only the first textLength bytes", "abc def", 3, 20, 10, 50, 60, -2, {{"abc", 21, 19}}},
      {"a length past the handle takes what the handle holds",
       "abc",
       200,
       20,
       10,
       60,
       60,
       -2,
       {{"abc", 21, 19}}},
      {"a right edge past 16 bits is pinned, not wrapped",
       "abc",
       3,
       20,
       10,
       70000,
       60,
       -1,
       {{"abc", 32767 - 18, 19}}},
      {"no handle", nullptr, 3, 20, 10, 60, 60, -2, {}},
      {"a length of 0", "abc", 0, 20, 10, 60, 60, -2, {}},
      {"a negative length", "abc", -3, 20, 10, 60, 60, -2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The world is shared by all cases, so its log is emptied first; otherwise lines of the
    // previous case would be counted again.
    platform::sim::ClearPortDrawLog(world_);
    HostParamBlock b = Block(c.text, c.length);
    b.longs[0] = c.left;
    b.longs[1] = c.top;
    b.longs[2] = c.right;
    b.longs[3] = c.bottom;
    b.shortArgument = c.justification;
    HostEntryPoint(534, &b);
    EXPECT_EQ(DrawnLines(), c.lines);
    if (text_) {
      EXPECT_FALSE(IsHandleLocked(text_));  // unlocked again, as it came
    }
  }
}

// The widest line is reported with one pixel added: "ab" is 13, so 14 comes back, and " def" is
// 24, so 25. The last return in the first case ends the third line without starting a fourth.
TEST_F(WrappedTextSelectorsTest, MeasuresTheHandlesTextWrappedToAWidth) {
  struct Case {
    const char* what;
    const char* text;
    SInt32 length, width;
    SInt16 widest, height;
    SInt32 lineHeight;
  };
  const Case cases[] = {
      {"three lines ending in returns: three line heights", "ab\rcd\ref\r", 9, 100, 13 + 1, 3 * 13,
       13},
      {"wrapped at the blank: the second line is \" def\", 24 wide", "abc def", 7, 30, 24 + 1,
       2 * 13, 13},
      {"a width of 0 gives the line height alone", "abc def", 7, 0, 0, 0, 13},
      {"a negative width likewise", "abc def", 7, -5, 0, 0, 13},
      {"a length past the handle takes what the handle holds", "ab", 30000, 100, 13 + 1, 13, 13},
      {"no handle: all three 0", nullptr, 7, 100, 0, 0, 0},
      {"a length of 0: all three 0", "abc", 0, 100, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostParamBlock b = Block(c.text, c.length);
    b.longs[0] = c.width;
    // Starting from 77 proves that the zeros expected below are written by the call and not merely
    // left in place.
    b.tableNumber = 77;  // left over from an earlier call
    b.fieldNumber = 77;
    b.position = 77;
    HostEntryPoint(538, &b);
    // The answers reuse slots with unrelated names: the width comes back in tableNumber, the
    // height in fieldNumber and the line height in position.
    EXPECT_EQ(b.tableNumber, c.widest);
    EXPECT_EQ(b.fieldNumber, c.height);
    EXPECT_EQ(b.position, c.lineHeight);
  }
}

}  // namespace
}  // namespace plugins
