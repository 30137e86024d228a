/*
 * Tests the in-place conversions between the two string forms by a round trip, at lengths from 0
 * to 255 and beyond, and the comparison of the two forms by a table of near misses.
 */
#include "framework/core/ByteStringUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ByteStringsInPlace, LengthPrefixedAndZeroTerminatedTurnIntoEachOther) {
  for (const std::string& text :
       {std::string(), std::string("a"), std::string("server name"), std::string(255, 'x')}) {
    // Length byte, 255 characters and one spare byte; the filler below makes a zero byte that was
    // not written show up as extra text.
    unsigned char buffer[257];
    std::memset(buffer, 0xEE, sizeof buffer);
    buffer[0] = UInt8(text.size());
    std::memcpy(buffer + 1, text.data(), text.size());
    PStringToCStringInPlace(buffer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), text);
    CStringToPStringInPlace(reinterpret_cast<char*>(buffer));
    EXPECT_EQ(buffer[0], text.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), buffer[0]), text);
  }
  // Longer than a length byte holds: cut to 255.
  std::string longText(300, 'y');
  CStringToPStringInPlace(longText.data());
  EXPECT_EQ(UInt8(longText[0]), 255);
  CStringToPStringInPlace(nullptr);
}

TEST(ByteStringsInPlace, ZeroTerminatedEqualsLengthPrefixedOnlyExactly) {
  const unsigned char abc[] =
      "\x03"
      "abc";
  const unsigned char empty[] = "\x00";
  // strlen sees only "ab" in the matching case below, so 2 differs from the length byte 4 and the
  // pair is unequal.
  const unsigned char withZero[] =
      "\x04"
      "ab\0c";
  struct Case {
    const char* c;
    const unsigned char* p;
    bool equal;
  } cases[] = {
      {"abc", abc, true}, {"ab", abc, false},  {"abcd", abc, false},    {"abC", abc, false},
      {"", empty, true},  {"a", empty, false}, {"ab", withZero, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CStringEqualsPString(c.c, c.p), c.equal) << c.c;
}

}  // namespace
