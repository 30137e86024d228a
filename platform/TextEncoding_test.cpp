/*
 * Tests the two 8-bit tables and the UTF-8 codec. The tables are checked by known pairs and by
 * sending all 256 bytes to UTF-16 and back. The codec is checked by its result and by how far it
 * says it got, on valid, malformed and cut-off input and on buffers too small for the next
 * character. The last test runs whole strings through both layers.
 */
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncodingTest, MacRomanTableRoundTripsAndKnownBytes) {
  struct Case {
    UInt8 mac;
    UniChar unit;
  } cases[] = {{0x41, u'A'},   {0x80, 0x00C4}, {0x8E, 0x00E9}, {0xA5, 0x2022}, {0xCA, 0x00A0},
               {0xD0, 0x2013}, {0xDB, 0x20AC}, {0xF0, 0xF8FF}, {0xFF, 0x02C7}};
  for (const Case& c : cases) {
    EXPECT_EQ(MacRomanToUnicode(c.mac), c.unit) << int(c.mac);
    UInt8 back = 0;
    ASSERT_TRUE(UnicodeToMacRoman(c.unit, &back));
    EXPECT_EQ(back, c.mac);
  }
  // The round trip also proves that no two bytes share a unit; if they did, one of them would come
  // back as the other.
  for (int b = 0; b < 256; ++b) {
    UInt8 back = 0;
    ASSERT_TRUE(UnicodeToMacRoman(MacRomanToUnicode(UInt8(b)), &back));
    EXPECT_EQ(back, b);
  }
  // A value no lookup here would produce by chance, to show that failed lookups do not write.
  UInt8 untouched = 7;
  EXPECT_FALSE(UnicodeToMacRoman(0x0391, &untouched));  // Greek capital alpha
  EXPECT_FALSE(UnicodeToMacRoman(0x00A4, &untouched));  // the old currency sign
  EXPECT_EQ(untouched, 7);
}

TEST(TextEncodingTest, WindowsLatinTableRoundTripsIncludingUndefinedBytes) {
  EXPECT_EQ(WindowsLatinToUnicode(0x80), 0x20AC);
  EXPECT_EQ(WindowsLatinToUnicode(0x8A), 0x0160);
  EXPECT_EQ(WindowsLatinToUnicode(0xE9), 0x00E9);
  // One of the bytes the code page leaves undefined; it maps to the control character of the same
  // number and so takes part in the round trip below.
  EXPECT_EQ(WindowsLatinToUnicode(0x81), 0x0081);
  for (int b = 0; b < 256; ++b) {
    UInt8 back = 0;
    ASSERT_TRUE(UnicodeToWindowsLatin(WindowsLatinToUnicode(UInt8(b)), &back));
    EXPECT_EQ(back, b);
  }
  UInt8 out = 0;
  EXPECT_FALSE(UnicodeToWindowsLatin(0x2260, &out));  // not-equal sign: Mac Roman only
}

TEST(TextEncodingTest, DecodeUTF8) {
  struct Case {
    std::vector<UInt8> bytes;
    bool ok;
    std::u16string units;
    // On failure this is the offset of the bad sequence: the cut-off case has consumed 'a' and
    // stopped at C3.
    SInt32 consumed;
  } cases[] = {
      {{0xC3, 0xA9}, true, u"\u00E9", 2},
      {{'a', 0xE2, 0x82, 0xAC}, true, u"a\u20AC", 4},
      {{0xF0, 0x9F, 0x98, 0x80}, true, u"\U0001F600", 4},
      {{0x80}, false, u"", 0},                    // lone continuation byte
      {{'a', 0xC3}, false, u"a", 1},              // cut off
      {{0xC0, 0xAF}, false, u"", 0},              // overlong
      {{0xED, 0xA0, 0x80}, false, u"", 0},        // encoded surrogate
      {{0xF4, 0x90, 0x80, 0x80}, false, u"", 0},  // above U+10FFFF
      {{0xC3, 'x'}, false, u"", 0},               // missing continuation
  };
  for (const Case& c : cases) {
    UniChar out[8] = {};
    // Starting at -1 shows that both counts are written even when nothing is decoded.
    SInt32 consumed = -1, produced = -1;
    EXPECT_EQ(DecodeUTF8(c.bytes.data(), SInt32(c.bytes.size()), &consumed, out, 8, &produced),
              c.ok);
    EXPECT_EQ(std::u16string(out, size_t(produced)), c.units);
    EXPECT_EQ(consumed, c.consumed);
  }
  // A surrogate pair needs two units of room: it stops before it.
  const UInt8 emoji[] = {'x', 0xF0, 0x9F, 0x98, 0x80};
  UniChar out[2];
  SInt32 consumed, produced;
  // The answer is true although 4 bytes remain: after 'x' one unit is free, which is too few for
  // the pair but not an error.
  EXPECT_TRUE(DecodeUTF8(emoji, 5, &consumed, out, 2, &produced));
  EXPECT_EQ(consumed, 1);
  EXPECT_EQ(produced, 1);
}

TEST(TextEncodingTest, EncodeUTF8NeverSplitsACharacter) {
  // Four UTF-16 units, as the emoji is a surrogate pair, and 2 + 4 + 1 = 7 bytes of UTF-8.
  const std::u16string text = u"\u00E9\U0001F600z";
  UInt8 out[16];
  SInt32 consumed, produced;
  EncodeUTF8(reinterpret_cast<const UniChar*>(text.data()), SInt32(text.size()), &consumed, out, 16,
             &produced);
  EXPECT_EQ(consumed, 4);
  ASSERT_EQ(produced, 7);
  EXPECT_EQ(std::vector<UInt8>(out, out + 7),
            (std::vector<UInt8>{0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 'z'}));
  // Size 4 takes the é and stops before the 4-byte emoji.
  EncodeUTF8(reinterpret_cast<const UniChar*>(text.data()), SInt32(text.size()), &consumed, out, 4,
             &produced);
  EXPECT_EQ(consumed, 1);
  EXPECT_EQ(produced, 2);
  // A high surrogate at the end waits for its partner; a lone low one is U+FFFD.
  const UniChar high[] = {'a', 0xD83D};
  EncodeUTF8(high, 2, &consumed, out, 16, &produced);
  // Only 'a' is consumed; the caller is expected to pass the high half again along with what
  // follows.
  EXPECT_EQ(consumed, 1);
  const UniChar low[] = {0xDE00};
  EncodeUTF8(low, 1, &consumed, out, 16, &produced);
  EXPECT_EQ(produced, 3);
  // U+FFFD is EF BF BD in UTF-8, hence the three bytes.
  EXPECT_EQ(out[0], 0xEF);
}

TEST(TextEncodingTest, WholeTextsBetweenMacRomanAndUtf8) {
  // Every Mac Roman byte comes back from its UTF-8.
  std::string all;
  // Includes the zero byte, so the conversions must go by length and not stop at a terminator.
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  std::string back;
  ASSERT_TRUE(Utf8ToMacRoman(MacRomanToUtf8(all), &back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(MacRomanToUtf8("Zo\x91 \x86nal \xDB"), "Zo\u00EB \u00DCnal \u20AC");

  // Each bad character or byte leaves one '?', whatever its length: the four bytes of the emoji
  // give one. The literal with \xFF is split because the b after it is a hex digit and would join
  // the escape.
  struct {
    const char* what;
    std::string utf8;
    bool whole;
    std::string mac;
  } const kCases[] = {
      {"plain ASCII", "Ann", true, "Ann"},
      {"accents and the euro", "caf\u00E9 \u00DF \u20AC", true, "caf\x8E \xA7 \xDB"},
      {"a letter Mac Roman lacks", "\u0391x", false, "?x"},
      {"a character beyond 16 bits", "a\U0001F600b", false, "a?b"},
      {"a byte that is no UTF-8",
       "a\xFF"
       "b",
       false, "a?b"},
      {"a sequence cut short", "a\xC3", false, "a?"},
  };
  for (const auto& c : kCases) {
    std::string mac;
    EXPECT_EQ(Utf8ToMacRoman(c.utf8, &mac), c.whole) << c.what;
    EXPECT_EQ(mac, c.mac) << c.what;
  }
}

}  // namespace
