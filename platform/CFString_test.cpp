/*
 * Exercises the string functions through their public interface: creation from each 8-bit
 * encoding, normalisation, reference counts, conversion back to bytes and the length limit of
 * mutable strings. Expected texts are compared as UTF-16 units through Units, which copies them
 * out of either kind of string. Every string a test creates is released by that test.
 */
#include "platform/CFString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Goes through CFStringGetCharacters because the direct pointer is null for mutable strings. For
// an empty string the range length is 0 and nothing is copied.
std::u16string Units(CFStringRef s) {
  std::u16string out(size_t(CFStringGetLength(s)), u'\0');
  CFStringGetCharacters(s, CFRangeMake(0, CFStringGetLength(s)), out.data());
  return out;
}

TEST(CFStringTest, CreateFromCharactersAndCStrings) {
  const UniChar chars[] = {'h', 'i', 0x00E9};
  CFStringRef s = CFStringCreateWithCharacters(kCFAllocatorDefault, chars, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(CFStringGetLength(s), 3);
  ASSERT_NE(CFStringGetCharactersPtr(s), nullptr);
  EXPECT_EQ(CFStringGetCharactersPtr(s)[2], 0x00E9);
  CFRelease(s);

  struct Case {
    const char* text;
    CFStringEncoding encoding;
    const char16_t* want;  // null: creation fails
  } cases[] = {
      {"", kCFStringEncodingMacRoman, u""},
      {"caf\x8E", kCFStringEncodingMacRoman, u"caf\u00E9"},
      {"caf\xE9", kCFStringEncodingWindowsLatin1, u"caf\u00E9"},
      {"caf\xC3\xA9", kCFStringEncodingUTF8, u"caf\u00E9"},
      {"caf\xE9", kCFStringEncodingUTF8, nullptr},
      {"caf\xE9", kCFStringEncodingASCII, nullptr},
  };
  // The same byte E9 is é in Windows Latin, an unfinished three-byte sequence in UTF-8 and out of
  // range in ASCII, so only the first of these creates a string.
  for (const Case& c : cases) {
    CFStringRef t = CFStringCreateWithCString(kCFAllocatorDefault, c.text, c.encoding);
    if (!c.want) {
      EXPECT_EQ(t, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(t, nullptr) << c.text;
    EXPECT_EQ(Units(t), std::u16string(c.want));
    CFRelease(t);
  }
}

TEST(CFStringTest, MutableCopyNormalisesAndHidesItsCharacters) {
  const UniChar decomposed[] = {'e', 0x0301, 'x'};
  CFStringRef s = CFStringCreateWithCharacters(nullptr, decomposed, 3);
  CFMutableStringRef m = CFStringCreateMutableCopy(nullptr, 0, s);
  EXPECT_EQ(CFStringGetCharactersPtr(m), nullptr);
  // Form C joins e and U+0301 into U+00E9, taking the string from three units to two; form D below
  // splits it again.
  CFStringNormalize(m, kCFStringNormalizationFormC);
  EXPECT_EQ(Units(m), u"\u00E9x");
  CFStringNormalize(m, kCFStringNormalizationFormD);
  EXPECT_EQ(Units(m), u"e\u0301x");
  CFRelease(m);
  CFRelease(s);
}

TEST(CFStringTest, RetainCountsAndGetCString) {
  CFStringRef s = CFStringCreateWithCString(nullptr, "caf\x8E", kCFStringEncodingMacRoman);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  CFRetain(s);
  EXPECT_EQ(CFGetRetainCount(s), 2);
  CFRelease(s);

  char buf[8];
  // UTF-8 needs five bytes and a terminator here, which fit in the 8 of buf.
  EXPECT_TRUE(CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8));
  EXPECT_EQ(std::string(buf), "caf\xC3\xA9");
  EXPECT_TRUE(CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingWindowsLatin1));
  EXPECT_EQ(std::string(buf), "caf\xE9");
  // Four Mac Roman bytes and the terminator need 5.
  EXPECT_FALSE(CFStringGetCString(s, buf, 4, kCFStringEncodingMacRoman));  // no room
  EXPECT_EQ(buf[0], 0);
  // This time there is room, but é has no ASCII byte.
  EXPECT_FALSE(CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingASCII));
  CFRelease(s);
}

TEST(CFStringTest, MutableAppendsRespectMaxLength) {
  CFMutableStringRef m = CFStringCreateMutable(nullptr, 4);
  const UniChar abc[] = {'a', 'b', 'c'};
  CFStringAppendCharacters(m, abc, 3);
  // Three of the four units are taken, so only the "a" of this second append fits.
  CFStringAppendCharacters(m, abc, 3);
  EXPECT_EQ(Units(m), u"abca");
  // The string is full, so appending it to itself adds nothing.
  CFStringAppend(m, m);
  EXPECT_EQ(CFStringGetLength(m), 4);
  CFRelease(m);
}

TEST(CFStringTest, ReplaceAllKeepsTheMaximumLengthAndMayReplaceWithItself) {
  CFMutableStringRef m = CFStringCreateMutable(nullptr, 4);
  const UniChar abc[] = {'a', 'b', 'c'};
  CFStringAppendCharacters(m, abc, 3);
  CFStringRef longer = CFStringCreateWithCString(nullptr, "xyzzy", kCFStringEncodingMacRoman);
  // The limit of 4 set at creation still holds and cuts "xyzzy" to "xyzz".
  CFStringReplaceAll(m, longer);
  EXPECT_EQ(Units(m), u"xyzz");
  CFStringReplaceAll(m, m);
  EXPECT_EQ(Units(m), u"xyzz");
  CFStringRef empty = CFStringCreateWithCString(nullptr, "", kCFStringEncodingMacRoman);
  // An empty replacement is valid and clears the text, unlike a null one, which is ignored.
  CFStringReplaceAll(m, empty);
  EXPECT_EQ(CFStringGetLength(m), 0);
  CFRelease(empty);
  CFRelease(longer);
  CFRelease(m);
}

}  // namespace
