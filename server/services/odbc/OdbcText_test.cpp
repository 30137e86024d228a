#include "server/services/odbc/OdbcText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OdbcTextTest, DriverTextsAndProgramTexts) {
  const struct {
    std::string utf8;
    std::string macRoman;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\x8E"},  // é
      {"\xE2\x82\xAC"
       "5",
       "\xDB"
       "5"},  // the euro sign
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(OdbcUtf8ToMacRoman(c.utf8), c.macRoman);
    EXPECT_EQ(OdbcMacRomanToUtf8(c.macRoman), c.utf8);
    EXPECT_EQ(OdbcUniStringToUtf8(OdbcUtf8ToUniString(c.utf8)), c.utf8);
  }
}

TEST(OdbcTextTest, WhatMacRomanLacksAndWhatIsNoUtf8) {
  // A character Mac Roman has no byte for becomes '?'.
  EXPECT_EQ(OdbcUtf8ToMacRoman("a\xE4\xB8\xAD"
                               "b"),
            "a?b");
  // A driver answering in its 8-bit set: each byte that is no UTF-8 reads as
  // Windows Latin, the rest as UTF-8.
  EXPECT_EQ(OdbcUniStringToUtf8(OdbcUtf8ToUniString("caf\xE9 \xC3\xA9")), "caf\xC3\xA9 \xC3\xA9");
  // A sequence cut off by the end of the text.
  EXPECT_EQ(OdbcUniStringToUtf8(OdbcUtf8ToUniString("x\xE2\x82")), "x\xC3\xA2\xE2\x80\x9A");
}

}  // namespace
