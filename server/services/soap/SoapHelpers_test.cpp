/*
 * Checks the shared SOAP routines against fixed inputs, with no server running. All but the last
 * test walk a table of cases, and most expectations print the failing input so that one bad row
 * can be found. Two small builders turn C++ strings into the length-prefixed forms the routines
 * take. The routines that hand back handles or blocks pass ownership with them, so those tests
 * dispose each result before the next call.
 */
#include "server/services/soap/SoapHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "language/core/LangValue.h"
#include "platform/Memory.h"

namespace server {
namespace {

// The result points at the caller's buffer and lives only as long as it. The length goes into one
// byte but the whole text is copied, so texts must stay within 255 characters.
Str255* SoapPName(Str255& out, const std::string& text) {
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), text.size());
  return &out;
}

// The table fixes the order in which names are searched for. "xsd:unsignedInt" holds "int" once
// letter case is ignored, while "xsd:long" holds none of the names and falls to text. Where no
// array kind fits, as with "SOAP-ENC:Array", the answer is plain text even when an array is asked
// for.
TEST(SoapTypeTables, SchemaNamesToLanguageTypes) {
  const struct {
    const char* name;
    bool asArray;
    UInt8 type;
  } cases[] = {
      {"xsd:dateTime", false, kTimeType},  // "time" is tested before "date"
      {"xsd:date", false, kDateType},
      {"xsd:date", true, kDateArrayType},
      {"xsd:unsignedInt", false, kLongintType},
      {"xsd:long", false, kTextType},
      {"SOAP-ENC:Array", true, kTextType},
      {"xsd:double[]", true, kRealArrayType},
      {"xsd:float", false, kRealType},
      {"XSD:BOOLEAN", false, kBooleanType},
      {"xsd:boolean[2]", true, kBooleanArrayType},
      {"xsd:string[3]", true, kTextArrayType},
      {"xsd:time", true, kLongintArrayType},
      {"xsd:base64Binary", false, kBlobType},
      {"xsd:base64Binary", true, kTextType},
      {"string", false, kTextType},
      // Only the first prefix goes: "a:b:int" still holds "int".
      {"a:b:int", false, kLongintType},
      {"", false, kTextType},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LangTypeFromXsdName(c.name, c.asArray), c.type) << c.name << " " << c.asArray;

  // A text value reads the same; a number value reads as no name.
  LangValue text;
  // The length is passed apart from the text: "xsd:" is 4 characters and "dateTime" 8, which makes
  // 12.
  ASSERT_TRUE(MakeTextValue(&text, "xsd:dateTime", 12));
  EXPECT_EQ(LangTypeFromXsdName(&text, false), kTimeType);
  DisposeValue(&text);
  LangValue number;
  number.type = kLongintType;
  EXPECT_EQ(LangTypeFromXsdName(&number, true), kTextType);
}

// The declared type matters in two ways here: text turns a BLOB from "base64Binary" into "string",
// and any value other than 0 takes the "string" fallback away from pictures and pointers. An
// undefined value keeps "string" even with a declared type.
TEST(SoapTypeTables, LanguageTypesToSchemaNames) {
  const struct {
    UInt8 type;
    UInt8 declared;
    const char* name;  // null: no name
  } cases[] = {
      {kRealType, 0, "float"},          {kRealArrayType, 0, "float"},
      {kDateArrayType, 0, "date"},      {kBooleanType, 0, "boolean"},
      {kIntegerType, 0, "int"},         {kInt64Type, 0, "int"},
      {kLongintArrayType, 0, "int"},    {kTimeType, 0, "time"},
      {kTimeArrayType, 0, "time"},      {kBlobType, 0, "base64Binary"},
      {kBlobType, kTextType, "string"}, {kTextType, 0, "string"},
      {kUndefinedType, 9, "string"},    {kFixedStringType, 0, "string"},
      {kPictureFieldType, 0, "string"}, {kPictureFieldType, 3, nullptr},
      {kPointerType, 1, nullptr},       {kPictureArrayType, 0, "string"},
  };
  for (const auto& c : cases) {
    const char* name = XsdNameOfLangType(c.type, c.declared);
    // Null is compared as a pointer and names by their characters, since equal names need not
    // share an address.
    if (c.name == nullptr)
      EXPECT_EQ(name, nullptr) << int(c.type) << "," << int(c.declared);
    else
      EXPECT_STREQ(name, c.name) << int(c.type) << "," << int(c.declared);
  }
}

// The element lookup answers for types that SOAP does not carry too, and then says text. That
// answer alone therefore does not show that a type is a SOAP array.
TEST(SoapTypeTables, ArraysThatSoapCarriesAndTheirElements) {
  const struct {
    UInt8 type;
    bool soap;
    UInt8 element;
  } cases[] = {
      {kRealArrayType, true, kRealType},       {kIntegerArrayType, true, kLongintType},
      {kLongintArrayType, true, kLongintType}, {kDateArrayType, true, kDateType},
      {kTextArrayType, true, kTextType},       {kStringArrayType, true, kAlphaType},
      {kBooleanArrayType, true, kBooleanType}, {kPictureArrayType, false, kTextType},
      {kPointerArrayType, false, kTextType},   {kTimeArrayType, false, kTextType},
      {kLongintType, false, kTextType},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSoapArrayType(c.type), c.soap) << int(c.type);
    EXPECT_EQ(ElementTypeOfArrayType(c.type), c.element) << int(c.type);
  }
}

// Reading stops at the first character that is no digit, so "[4,5]" gives 4. A count too large for
// 32 bits is held at 0x7FFFFFFF instead of wrapping to a negative number.
TEST(SoapArrayBound, ReadsTheCountBetweenTheBrackets) {
  const struct {
    const char* text;
    SInt32 bound;
  } cases[] = {
      {"xsd:string[3]", 3},
      {"xsd:string[]", 0},
      {"xsd:string", 0},
      {"xsd:int]3[", 0},
      {"xsd:int[12", 0},
      {"xsd:int[4,5]", 4},
      {"xsd:int[x]", 0},
      {"[0]", 0},
      // A huge count is only a number: nothing is sized from it here.
      {"xsd:int[2000000000]", 2000000000},
      {"xsd:int[99999999999999]", 0x7FFFFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(ArrayBoundFromArrayType(c.text), c.bound) << c.text;
}

// A space is refused at the end of a name as well as inside it, and a digit is refused only in
// first place.
TEST(SoapNames, WhichNamesMayBecomeTags) {
  const struct {
    const char* name;
    bool tag;
  } cases[] = {
      {"", false},
      {"1abc", false},
      {"9", false},
      {"my method", false},
      {"method ", false},
      {"a1", true},
      {"getTime2", true},
      {"_x", true},
      {"\x8E"
       "t\x8E",
       true},  // accented Mac Roman letters are single bytes
  };
  for (const auto& c : cases) {
    Str255 name;
    EXPECT_EQ(IsXmlTagName(*SoapPName(name, c.name)), c.tag) << '"' << c.name << '"';
  }
  // A null name counts as no tag, just like an empty one.
  EXPECT_FALSE(IsXmlTagName(nullptr));
}

// The dot in "*.example.test" is an ordinary character, so neither "example.test" nor
// "wwwexample.test" matches. For "abcbd" against "a*bd" the star has to take "bc": stopping at the
// first "b" would leave "cbd", which does not fit.
TEST(SoapWildcard, MatchesWholeTexts) {
  const struct {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"www.example.test", "*.example.test", true},
      {"a.b.example.test", "*.example.test", true},
      {"example.test", "*.example.test", false},
      {"www.example.test.evil", "*.example.test", false},
      {"wwwexample.test", "*.example.test", false},
      {"host", "host", true},
      {"host", "hos", false},
      {"hosts", "host", false},
      {"Host", "host", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"", "*", true},
      {"", "", true},
      {"x", "", false},
      {"aaab", "*a*b", true},
      {"abab", "*ab", true},  // a mismatch after the star moves on one character
      {"abcbd", "a*bd", true},
      {"abcbe", "a*bd", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

TEST(SoapHeaderValue, FindsAFieldOnlyAtALineStart) {
  const std::string head =
      "POST /Q7SOAP HTTP/1.1\r\nX-SOAPAction: wrong\r\nSOAPAction: \"urn:a#b\"\r\n"
      "Content-Lengths: 9\r\ncontent-length:12\r\nHost: h\nEmpty:\r\nLast: end";
  // The handle holds exactly the head's bytes with no closing zero, so the lookup has to stop by
  // the handle's size.
  Handle h = NewHandle(Size(head.size()));
  std::memcpy(*h, head.data(), head.size());
  const struct {
    const char* name;
    std::optional<std::string> value;
  } cases[] = {
      {"SOAPAction", "\"urn:a#b\""},  // the occurrence inside "X-SOAPAction" is passed over
      {"Content-Length", "12"},       // letter case ignored, no space after ':'
      {"Host", "h"},                  // a line ending in a bare line feed
      {"Empty", ""},
      {"Last", "end"},         // the value runs to the end of the head
      {"POST", std::nullopt},  // the head's first byte is no line start
      {"Cookie", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    Handle value = FindRawHeaderValue(c.name, h);
    // An absent field and a field without a value are different results: "Cookie" gives null,
    // "Empty" gives a handle of size 0.
    if (!c.value) {
      EXPECT_EQ(value, nullptr) << c.name;
    } else {
      ASSERT_NE(value, nullptr) << c.name;
      // The length comes from the handle, because the value does not end with a zero.
      EXPECT_EQ(std::string(*value, size_t(GetHandleSize(value))), *c.value) << c.name;
    }
    if (value != nullptr) DisposeHandle(value);
  }
  EXPECT_EQ(FindRawHeaderValue("Host", nullptr), nullptr);
  DisposeHandle(h);
}

// The list starts with a two-byte count, and each item is one length byte followed by its
// characters.
std::vector<UInt8> SoapPList(const std::vector<std::string>& items) {
  std::vector<UInt8> list = {0x7F, UInt8(items.size())};  // the high byte is not read
  for (const auto& item : items) {
    list.push_back(UInt8(item.size()));
    list.insert(list.end(), item.begin(), item.end());
  }
  return list;
}

TEST(SoapJoinList, JoinsWithTheSeparatorAndEndsWithZero) {
  const auto list = SoapPList({"gzip", "deflate", "br"});
  Ptr joined = nullptr;
  // 16 bytes fit exactly: 4, 7 and 2 characters, two separators between them, and a last separator
  // whose place the zero takes.
  JoinPStringList(list.data(), 16, &joined, ',');
  ASSERT_NE(joined, nullptr);
  EXPECT_STREQ(joined, "gzip,deflate,br");
  DisposePtr(joined);

  // A block too small is cut inside it, still ending with a zero.
  JoinPStringList(list.data(), 6, &joined, ',');
  // Of the 6 bytes, "gzip," takes five and the closing zero the last, so nothing of "deflate" is
  // left.
  ASSERT_NE(joined, nullptr);
  EXPECT_STREQ(joined, "gzip,");
  DisposePtr(joined);

  const auto empty = SoapPList({});
  // The pointer starts as a non-null marker, so the null seen afterwards must have been written by
  // the call.
  joined = reinterpret_cast<Ptr>(0x1);
  JoinPStringList(empty.data(), 8, &joined, ',');
  EXPECT_EQ(joined, nullptr);

  // Here the marker has to survive: a null list and a size of 0 leave the output alone, unlike an
  // empty list.
  joined = reinterpret_cast<Ptr>(0x1);
  JoinPStringList(nullptr, 8, &joined, ',');
  JoinPStringList(list.data(), 0, &joined, ',');
  EXPECT_EQ(joined, reinterpret_cast<Ptr>(0x1));  // nothing written at all
  // With no place for the result the call only has to return.
  JoinPStringList(list.data(), 8, nullptr, ',');
}

}  // namespace
}  // namespace server
