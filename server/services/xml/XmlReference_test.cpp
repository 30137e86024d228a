/*
 * Pins down the reference format in both directions, how references enter and leave language
 * values, and the wording of parser errors. The pure conversions run as plain tests on strings and
 * numbers. The message test uses the command fixture, since its words for line and column come
 * from string resources.
 */
#include "server/services/xml/XmlReference.h"

#include <gtest/gtest.h>

#include "language/core/LanguageTestSupport.h"
#include "server/services/xml/XmlTestSupport.h"

namespace server::xml {
namespace {

using language::test::MakeLongint;
using language::test::MakeText;

TEST(XmlReferenceTest, DecodesTwoGroupsSkippingAnythingButUpperCaseDigits) {
  struct Case {
    const char* text;
    UInt32 document;
    UInt32 element;
  } cases[] = {
      {"0000000100000002", 1, 2},
      {"0000000a00000002", 0, 2},  // the lower-case digit is skipped
      {"FFFFFFFF0000ABCD", 0xFFFFFFFF, 0xABCD},
      {"00-00-00-01", 0, 1},  // groups go by position; a short text decodes what it has
      {"00000003", 3, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both start at a value no row expects, so a half that decoding failed to write would show up.
    UInt32 d = 99;
    UInt32 e = 99;
    DecodeXmlReference(c.text, std::strlen(c.text), &d, &e);
    EXPECT_EQ(d, c.document);
    EXPECT_EQ(e, c.element);
  }
}

TEST(XmlReferenceTest, EncodesSixteenUpperCaseDigitsThatDecodeBack) {
  EXPECT_EQ(EncodeXmlReference(1, 2), "0000000100000002");
  EXPECT_EQ(EncodeXmlReference(0xDEADBEEF, 0x10), "DEADBEEF00000010");
  UInt32 d = 0;
  UInt32 e = 0;
  // The two halves together use each of the sixteen digits once, so a wrong entry in either
  // direction breaks the round trip.
  const std::string s = EncodeXmlReference(0x89ABCDEF, 0x01234567);
  DecodeXmlReference(s.data(), s.size(), &d, &e);
  EXPECT_EQ(d, 0x89ABCDEFu);
  EXPECT_EQ(e, 0x01234567u);
}

TEST(XmlReferenceTest, WritingTurnsTheTargetIntoTextOrAFixedStringOfSixteen) {
  LangValue undefined;
  WriteXmlReference(&undefined, 1, 2);
  EXPECT_EQ(undefined.type, kFixedStringType);
  EXPECT_EQ(undefined.declaredLength, 16);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(undefined.string + 1), undefined.string[0]),
            "0000000100000002");

  LangValue number = MakeLongint(7);
  WriteXmlReference(&number, 3, 0);
  EXPECT_EQ(number.type, kTextType);
  EXPECT_EQ(language::test::TextOf(number), "0000000300000000");
  DisposeValue(&number);

  // The longer text must be replaced whole, leaving no tail of the old characters after the
  // sixteen digits.
  LangValue text = MakeText("a much longer text than sixteen");
  WriteXmlReference(&text, 0, 0);
  EXPECT_EQ(language::test::TextOf(text), std::string(16, '0'));
  DisposeValue(&text);
}

TEST(XmlReferenceTest, ReadingTakesTextsAndFixedStringsOnly) {
  LangValue text = MakeText("0000000500000006");
  UInt32 d = 0;
  UInt32 e = 0;
  ReadXmlReference(&text, &d, &e);
  EXPECT_EQ(d, 5u);
  EXPECT_EQ(e, 6u);
  DisposeValue(&text);
  // The outputs still hold 5 and 6 from the text above, so the zeros below prove that reading an
  // unsupported type clears them.
  LangValue number = MakeLongint(0x11);
  ReadXmlReference(&number, &d, &e);
  EXPECT_EQ(d, 0u);
  EXPECT_EQ(e, 0u);
  // Reading a reference also reaches for the manager, so it is released here; this test has no
  // fixture to do it.
  ReleaseXmlManager();
}

class XmlErrorMessageTest : public test::XmlCommandFixture {};

TEST_F(XmlErrorMessageTest, PlacesTheLineAndColumnAsSixteenBitNumbers) {
  EXPECT_EQ(Utf16ToMacRoman(FormatXmlErrorMessage(u"bad", 3, 14)), "bad : line 3,column 14.");
  // 32768 is one past the largest signed 16-bit number and wraps to -32768.
  EXPECT_EQ(Utf16ToMacRoman(FormatXmlErrorMessage(u"far", 32768, 1)),
            "far : line -32768,column 1.");
}

}  // namespace
}  // namespace server::xml
