// The typed-argument syntax of run and setvar, and the wire form of values
// and variable descriptors, against bytes written by hand from the layout.
#include "client/cli/CliValues.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace q7cli {
namespace {

// Drops the last character that WriteJson puts out, its line end, so that the expected strings
// below hold the JSON alone. WriteJson must have written at least one character, since pop_back on
// an empty string is undefined.
std::string ValueJsonOf(const CliValue& value) {
  std::ostringstream out;
  WriteJson(out, value);
  std::string s = out.str();
  s.pop_back();
  return s;
}

// Dates go out as day, month, year in two bytes each: 2026 is 0x07EA. Times go out as seconds:
// 13:45:00 is 13 * 3600 + 45 * 60 = 49500 = 0xC15C. In a real the first two bytes are the sign and
// an exponent biased by 16383, and the mantissa shows its leading 1: 3.5 is 1.75 x 2^1, so 0x4000
// and then 0xE0.
TEST(CliValuesTest, ArgumentsTravelAsTheirTypedWireForm) {
  struct {
    const char* argument;
    CliBytes bytes;
  } const kCases[] = {
      {"12", {9, 0, 0, 0, 12}},
      {"-7", {9, 0xFF, 0xFF, 0xFF, 0xF9}},
      {"+2147483647", {9, 0x7F, 0xFF, 0xFF, 0xFF}},
      // Beyond 32 bits a number is a real: 2^31 = 1.0 x 2^31.
      {"2147483648", {1, 0x40, 0x1E, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"3.5", {1, 0x40, 0x00, 0xE0, 0, 0, 0, 0, 0, 0, 0}},
      {"-1e0", {1, 0xBF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {".5", {1, 0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"\"\"", {2, 0, 0}},
      {"\"a \\\"b\\\\\"", {2, 0, 5, 'a', ' ', '"', 'b', '\\'}},
      {"!2026-12-15!", {4, 0, 15, 0, 12, 0x07, 0xEA}},
      {"!2024-02-29!", {4, 0, 29, 0, 2, 0x07, 0xE8}},
      {"!0000-00-00!", {4, 0, 0, 0, 0, 0, 0}},
      {"?13:45:00?", {11, 0, 0, 0xC1, 0x5C}},
      {"?100:00:01?", {11, 0, 0x05, 0x7E, 0x41}},
      {"true", {6, 1}},
      {"false", {6, 0}},
  };
  for (const auto& c : kCases) {
    CliTypedValue value;
    std::string message;
    // ASSERT rather than EXPECT, because encoding a value that did not parse would only add a
    // second, misleading failure.
    ASSERT_TRUE(ParseCliTypedValue(c.argument, &value, &message)) << c.argument << ": " << message;
    CliBytes bytes;
    AppendCliValue(&bytes, value);
    EXPECT_EQ(bytes, c.bytes) << c.argument;
  }
}

// Each row names only a part of the message, so its wording can change around that part.
// 2026-02-29 fails because 2026 is no leap year, while 2024-02-29 passes in the test above.
// Minutes and seconds need two digits and stay below 60. 1e999 has the form of a number but is too
// large for a double.
TEST(CliValuesTest, AnythingOutsideTheSyntaxIsRefused) {
  struct {
    const char* argument;
    const char* messagePart;
  } const kCases[] = {
      {"", "is not a value"},           {"word", "is not a value"},
      {"True", "is not a value"},       {"12abc", "is not a value"},
      {"nan", "is not a value"},        {"inf", "is not a value"},
      {"-", "is not a value"},          {"1e999", "is not a value"},
      {"\"open", "is not a value"},     {"\"a\"b\"", "a quote inside a text"},
      {"\"a\\n\"", "\\ comes before"},  {"!2026-02-29!", "!YYYY-MM-DD!"},
      {"!2026-13-01!", "!YYYY-MM-DD!"}, {"!15.12.2026!", "!YYYY-MM-DD!"},
      {"?1:60:00?", "?H:MM:SS?"},       {"?1:2:3?", "?H:MM:SS?"},
  };
  for (const auto& c : kCases) {
    CliTypedValue value;
    std::string message;
    EXPECT_FALSE(ParseCliTypedValue(c.argument, &value, &message)) << c.argument;
    EXPECT_NE(message.find(c.messagePart), std::string::npos) << c.argument << ": " << message;
  }
}

// The longint array shows the layout of arrays: the type byte, a count of 2 in four bytes, the
// selected element 1 in four bytes, then elements 0, 1 and 2, of which 0 is left out of the JSON.
// The string array has two bytes more before its elements, giving the 4 bytes that each one fills.
// In the boolean array 0x04 is bit 2 and the second byte's 0x02 is bit 9, so elements 2 and 9 are
// true.
TEST(CliValuesTest, ValuesReadBackFromTheirWireForm) {
  struct {
    const char* what;
    CliBytes bytes;
    const char* json;  // nullptr: the bytes hold no whole value
  } const kCases[] = {
      {"longint", {9, 0xFF, 0xFF, 0xFF, 0xFE}, "{\"type\":\"longint\",\"value\":-2}"},
      {"real", {1, 0x40, 0x00, 0xE0, 0, 0, 0, 0, 0, 0, 0}, "{\"type\":\"real\",\"value\":3.5}"},
      // JSON has no infinity.
      {"infinite real",
       {1, 0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0},
       "{\"type\":\"real\",\"value\":null}"},
      {"text", {2, 0, 2, 'h', 'i'}, "{\"type\":\"text\",\"value\":\"hi\"}"},
      {"date", {4, 0, 15, 0, 12, 0x07, 0xEA}, "{\"type\":\"date\",\"value\":\"2026-12-15\"}"},
      {"boolean", {6, 1}, "{\"type\":\"boolean\",\"value\":true}"},
      {"time", {11, 0, 0, 0xC1, 0x5C}, "{\"type\":\"time\",\"value\":\"13:45:00\"}"},
      {"undefined", {5}, "{\"type\":\"undefined\"}"},
      {"blob", {30, 0, 0, 0, 2, 0xAA, 0xBB}, "{\"type\":\"blob\",\"size\":2}"},
      {"fixed string", {24, 0, 10, 3, 'a', 'b', 'c'}, "{\"type\":\"string\",\"value\":\"abc\"}"},
      // Arrays carry element 0 too; the user sees 1..N.
      {"longint array",
       {16, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFF},
       "{\"type\":\"longint array\",\"selected\":1,\"value\":[7,-1]}"},
      {"text array",
       {18, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 'x'},
       "{\"type\":\"text array\",\"selected\":0,\"value\":[\"x\"]}"},
      {"string array",
       {21, 0, 0, 0, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 2, 'o', 'k', 0},
       "{\"type\":\"string array\",\"selected\":0,\"value\":[\"ok\"]}"},
      // Bits from the low bit of the first byte; element 0 is bit 0.
      {"boolean array",
       {22, 0, 0, 0, 9, 0, 0, 0, 0, 0x04, 0x02},
       "{\"type\":\"boolean array\",\"selected\":0,\"value\":[false,true,false,false,false,false,"
       "false,false,true]}"},
      {"text cut short", {2, 0, 3, 'h', 'i'}, nullptr},
      {"negative text length", {2, 0xFF, 0xFF}, nullptr},
      {"longint cut short", {9, 0, 0}, nullptr},
      {"array count beyond the bytes", {16, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}, nullptr},
      {"negative array count", {16, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, nullptr},
      {"two-dimensional array", {13}, nullptr},
      {"nothing", {}, nullptr},
  };
  for (const auto& c : kCases) {
    size_t at = 0;
    CliValue value;
    const bool ok = ReadCliValue(c.bytes, &at, &value);
    EXPECT_EQ(ok, c.json != nullptr) << c.what;
    if (ok && c.json != nullptr) {
      EXPECT_EQ(ValueJsonOf(value), c.json) << c.what;
      // A reader that stopped early or ran past the value would spoil whatever follows it in a
      // longer answer, so the offset must land exactly on the end.
      EXPECT_EQ(at, c.bytes.size()) << c.what;
    }
    // A failed read leaves the offset where it was, even when the type byte and part of the
    // payload could be read.
    if (!ok) {
      EXPECT_EQ(at, 0u) << c.what;
    }
  }
}

// The command line and the output are UTF-8; the server keeps texts in
// Mac Roman.
TEST(CliValuesTest, TextsTravelInMacRomanAndPrintInUtf8) {
  CliTypedValue value;
  std::string message;
  ASSERT_TRUE(ParseCliTypedValue("\"Zo\u00EB \u20AC\"", &value, &message)) << message;
  CliBytes bytes;
  AppendCliValue(&bytes, value);
  // The length is counted after the conversion: the text is eight bytes in UTF-8 but five in Mac
  // Roman, where the e with diaeresis is 0x91 and the euro sign 0xDB.
  EXPECT_EQ(bytes, (CliBytes{2, 0, 5, 'Z', 'o', 0x91, ' ', 0xDB}));
  size_t at = 0;
  CliValue read;
  ASSERT_TRUE(ReadCliValue(bytes, &at, &read));
  EXPECT_EQ(ValueJsonOf(read), "{\"type\":\"text\",\"value\":\"Zo\u00EB \u20AC\"}");
  // The first is a Greek capital alpha, valid UTF-8 that Mac Roman has no byte for. The second
  // holds 0xFF, which never occurs in UTF-8. Both are refused with the same message.
  for (const char* refused : {"\"\u0391\"", "\"a\xFF\""}) {
    EXPECT_FALSE(ParseCliTypedValue(refused, &value, &message)) << refused;
    EXPECT_NE(message.find("(Mac Roman) lacks"), std::string::npos) << message;
  }
  CliVariableName name;
  ASSERT_TRUE(ParseCliVariableName("<>v\u00E9", &name, &message)) << message;
  EXPECT_EQ(name.name, "v\x8E");
}

// The name field has 32 bytes with the length in the first, so 31 characters pass and 32 are
// refused. The lozenge literal is split in two because its last hex escape would otherwise take in
// the c of count.
TEST(CliValuesTest, VariableNamesAndTheirDescriptor) {
  struct {
    const char* text;
    bool ok;
    const char* name;
    uint8_t scope;
  } const kCases[] = {
      {"count", true, "count", 1},
      {"<>count", true, "count", 2},
      {"\xE2\x97\x8A"
       "count",
       true, "count", 2},
      {"$count", false, "", 0},
      {"", false, "", 0},
      {"<>", false, "", 0},
      {"0123456789012345678901234567890", true, "0123456789012345678901234567890", 1},
      {"01234567890123456789012345678901", false, "", 0},
  };
  for (const auto& c : kCases) {
    CliVariableName variable;
    std::string message;
    EXPECT_EQ(ParseCliVariableName(c.text, &variable, &message), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(variable.name, c.name);
      EXPECT_EQ(variable.scope, c.scope) << c.text;
    } else {
      EXPECT_FALSE(message.empty()) << c.text;
    }
  }

  // The byte already in the buffer shows that the descriptor is appended and nothing overwritten.
  // It also moves every offset by one: the element index at 32 is found at 33, and the scope at 40
  // is found at 41.
  CliBytes bytes = {0xEE};
  AppendCliDescriptor(&bytes, CliVariableName{"ab", 2});
  CliBytes expected(1 + kCliDescriptorLength, 0);
  expected[0] = 0xEE;
  expected[1] = 2;
  expected[2] = 'a';
  expected[3] = 'b';
  for (size_t i = 33; i < 41; ++i) expected[i] = 0xFF;  // no element, no second index
  expected[41] = 2;                                     // interprocess
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(CliVariableNameOfDescriptor(bytes.data() + 1), "<>ab");
}

}  // namespace
}  // namespace q7cli
