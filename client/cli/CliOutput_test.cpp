// q7cli's printer: JSON escaping, the text form, and the hex of raw.
#include "client/cli/CliOutput.h"

#include <gtest/gtest.h>

#include <charconv>
#include <sstream>
#include <string>
#include <vector>

namespace q7cli {
namespace {

std::string JsonOf(const std::string& s) {
  std::ostringstream out;
  WriteJsonString(out, s);
  return out.str();
}

TEST(CliOutputTest, JsonStringsAreEscapedAndAlwaysValidUtf8) {
  // Both sides are std::string because one case holds a NUL and is built with its length of 4; a
  // plain C string would end there. In C0 AF the first byte cannot lead and becomes C3 80, then AF
  // alone becomes C2 AF. ED A0 80 has the shape of a sequence but decodes to 0xD800, so its three
  // bytes are converted one by one.
  struct {
    std::string in;
    std::string out;
  } const kCases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"a\"b\\c/", "\"a\\\"b\\\\c/\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
      // Valid UTF-8 passes as it is (two, three and four bytes).
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      // Bytes that are no UTF-8 become the code point of their value.
      {"\xE9t\xE9", "\"\xC3\xA9t\xC3\xA9\""},
      {"\xFF", "\"\xC3\xBF\""},
      // A lead byte with its sequence cut short, an overlong form, a
      // surrogate: each byte on its own.
      {"\xC3", "\"\xC3\x83\""},
      {"\xC0\xAF", "\"\xC3\x80\xC2\xAF\""},
      {"\xED\xA0\x80", "\"\xC3\xAD\xC2\xA0\xC2\x80\""},
  };
  for (const auto& c : kCases) EXPECT_EQ(JsonOf(c.in), c.out) << c.in;
}

// Brings together the shapes that the text writer lays out differently: scalars, a null, an array
// of scalars, an array of objects and a nested object.
CliValue SampleResult() {
  CliValue entry = CliValue::Object();
  entry.Set("kind", CliValue::Integer(1)).Set("object", CliValue::String("'FIQ7'"));
  CliValue second = CliValue::Object();
  second.Set("kind", CliValue::Integer(4)).Set("time", CliValue::String("2026-12-15 18:00:00"));
  CliValue entries = CliValue::Array();
  // Append and Set take their arguments by value, so the tree holds copies and does not depend on
  // these locals.
  entries.Append(entry).Append(second);
  CliValue startup = CliValue::Array();
  startup.Append(CliValue::Integer(0)).Append(CliValue::Integer(-7));
  CliValue nested = CliValue::Object();
  nested.Set("name", CliValue::String("tab\there"));
  CliValue result = CliValue::Object();
  result.Set("server", CliValue::String("Sample \"one\""))
      .Set("masked", CliValue::Bool(true))
      .Set("message", CliValue())
      .Set("startup", startup)
      .Set("entries", entries)
      .Set("from", nested);
  return result;
}

TEST(CliOutputTest, OneTreePrintsAsJsonOrAsText) {
  std::ostringstream json;
  WriteJson(json, SampleResult());
  EXPECT_EQ(json.str(),
            "{\"server\":\"Sample \\\"one\\\"\",\"masked\":true,\"message\":null,"
            "\"startup\":[0,-7],\"entries\":[{\"kind\":1,\"object\":\"'FIQ7'\"},"
            "{\"kind\":4,\"time\":\"2026-12-15 18:00:00\"}],\"from\":{\"name\":\"tab\\there\"}}\n");
  // Place decides about quotes: server holds a space but has a line to itself and gets none, while
  // time sits in a list item and does. The tab prints as \t in both outputs.
  std::ostringstream text;
  WriteText(text, SampleResult());
  EXPECT_EQ(text.str(),
            "server: Sample \"one\"\n"
            "masked: yes\n"
            "message: -\n"
            "startup: 0 -7\n"
            "entries:\n"
            "  kind=1 object='FIQ7'\n"
            "  kind=4 time=\"2026-12-15 18:00:00\"\n"
            "from:\n"
            "  name: tab\\there\n");
}

// The values of the database print as q7cli's input takes them; the
// program's own flags keep yes and no; JSON keeps its types.
TEST(CliOutputTest, ValuesPrintInTheFormsTheInputTakes) {
  // Set answers a reference to the temporary object, and row copies it before the temporary ends
  // with the statement. A reference in place of the copy would dangle.
  const CliValue row = CliValue::Object()
                           .Set("Active", CliValue::BooleanValue(false))
                           .Set("Since", CliValue::DateValue("2026-12-19"))
                           .Set("At", CliValue::TimeValue("13:45:00"))
                           .Set("Credit", CliValue::Real(100000))
                           .Set("Name", CliValue::TextValue("Ann \"A\" \\ Lee"))
                           .Set("Code", CliValue::TextValue("x"));
  const CliValue result = CliValue::Object()
                              .Set("masked", CliValue::Bool(true))
                              .Set("value", CliValue::BooleanValue(true))
                              .Set("text", CliValue::TextValue("two words"))
                              .Set("rows", CliValue::Array().Append(row));
  // Without quoted, Name gets its outer quotes only for its spaces and the inner ones stay as they
  // are, while Code has no space and prints bare. With it, WriteQuotedText writes both and escapes
  // the inner quotes and the backslash. The flag, the dates and the numbers look the same either
  // way.
  struct {
    const char* what;
    bool quoted;
    const char* text;
  } const kCases[] = {
      {"plain", false,
       "masked: yes\nvalue: true\ntext: two words\nrows:\n"
       "  Active=false Since=!2026-12-19! At=?13:45:00? Credit=100000 Name=\"Ann \"A\" \\ Lee\" "
       "Code=x\n"},
      {"quoted", true,
       "masked: yes\nvalue: true\ntext: \"two words\"\nrows:\n"
       "  Active=false Since=!2026-12-19! At=?13:45:00? Credit=100000 "
       "Name=\"Ann \\\"A\\\" \\\\ Lee\" Code=\"x\"\n"},
  };
  for (const auto& c : kCases) {
    std::ostringstream text;
    WriteText(text, result, CliTextStyle{c.quoted});
    EXPECT_EQ(text.str(), c.text) << c.what;
  }
  // WriteJson takes no style, so one check covers both cases above.
  std::ostringstream json;
  WriteJson(json, result);
  EXPECT_EQ(json.str(),
            "{\"masked\":true,\"value\":true,\"text\":\"two words\",\"rows\":[{\"Active\":false,"
            "\"Since\":\"2026-12-19\",\"At\":\"13:45:00\",\"Credit\":100000,"
            "\"Name\":\"Ann \\\"A\\\" \\\\ Lee\",\"Code\":\"x\"}]}\n");
}

TEST(CliOutputTest, RealsPrintTheirShortestExactForm) {
  // Several cases sit on the edges of the plain notation: 1e-5 is still in and 9.5e-6 just misses,
  // 1e15 is in and 1e16 is out. Only the magnitude counts, so a minus sign does not change the
  // choice.
  struct {
    double d;
    const char* text;
  } const kCases[] = {
      {100000, "100000"},
      {0, "0"},
      {-0.5, "-0.5"},
      {0.1, "0.1"},
      {250.5, "250.5"},
      {1.0 / 3, "0.3333333333333333"},
      {1e-5, "0.00001"},
      {9.5e-6, "9.5e-06"},
      {1e15, "1000000000000000"},
      {1e16, "1e+16"},
      {-2.5e300, "-2.5e+300"},
      {123456789012.0, "123456789012"},
  };
  for (const auto& c : kCases) {
    const std::string text = CliRealText(c.d);
    EXPECT_EQ(text, c.text) << c.d;
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    // The comparison is exact, without a tolerance: a printed number that is given back as input
    // must yield the very same double.
    EXPECT_EQ(back, c.d) << text;
  }
  // Infinities return before any digits are worked out, so they are checked apart from the table.
  EXPECT_EQ(CliRealText(1.0 / 0.0), "inf");
  EXPECT_EQ(CliRealText(-1.0 / 0.0), "-inf");
}

TEST(CliOutputTest, HexBothWays) {
  // 7F and 80 lie on either side of the sign bit: taken as signed, 80 would shift to a negative
  // index into the digits.
  const std::vector<uint8_t> bytes = {0x00, 0x7F, 0x80, 0xFF};
  EXPECT_EQ(HexOf(bytes.data(), bytes.size()), "007f80ff");
  // With a length of 0 the pointer is not read, so null is allowed.
  EXPECT_EQ(HexOf(nullptr, 0), "");
  // "0 1" has an even count of digits and still fails because the space splits a pair; in "01
  // 02:03" the separators stand between pairs.
  struct {
    const char* text;
    bool ok;
    std::vector<uint8_t> bytes;
  } const kCases[] = {
      {"", true, {}},
      {"007f80FF", true, {0x00, 0x7F, 0x80, 0xFF}},
      {"0x0102", true, {0x01, 0x02}},
      {"01 02:03", true, {0x01, 0x02, 0x03}},
      {"0", false, {}},
      {"0 1", false, {}},
      {"0g", false, {}},
      {"-1", false, {}},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> parsed;
    EXPECT_EQ(ParseHex(c.text, &parsed), c.ok) << c.text;
    // A failed parse can leave earlier pairs in parsed, so the bytes are compared only after a
    // success.
    if (c.ok) {
      EXPECT_EQ(parsed, c.bytes) << c.text;
    }
  }
}

}  // namespace
}  // namespace q7cli
