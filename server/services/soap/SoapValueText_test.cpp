/*
 * Checks both conversions between language values and SOAP text, by exact results for each type
 * and by what long, empty and absent input leaves behind. Most expected values sit in tables that
 * a loop runs through, naming the row in the failure message. The fixture installs a clock the
 * tests can set and drops the remembered GMT offset around each test, since it would otherwise
 * carry over. Handles are managed by hand: a test disposes the texts it makes and those it gets
 * back, and SoapTextOf does the latter for the written side.
 */
#include "server/services/soap/SoapValueText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "language/core/LangValue.h"
#include "platform/Clock.h"
#include "platform/Memory.h"

namespace server {
namespace {

// The caller disposes the result. An empty string gives a handle of size 0 and not null, which
// keeps "empty text" and "no text" apart as test cases.
Handle SoapHandle(const std::string& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// Takes the length from the handle, as the text has no terminating zero, and disposes the handle
// once copied. The "<null>" result lets the test go on after a failed conversion and still shows
// as a mismatch.
std::string SoapTextOf(const LangValue& value) {
  Handle text = ValueToSoapText(&value);
  EXPECT_NE(text, nullptr);
  if (text == nullptr) return "<null>";
  std::string out(*text, size_t(GetHandleSize(text)));
  DisposeHandle(text);
  return out;
}

// Times need the time separator of the application's strings, and the GMT
// offset comes from the clock.
class SoapValueTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The offset is read when the first time is written, so with the old one dropped the next read
    // comes from this clock.
    platform::SetClock(&clock_);
    ResetSoapGmtOffset();
  }
  void TearDown() override {
    // The platform was given a pointer to clock_, so it is taken back before the fixture and its
    // clock are destroyed.
    platform::SetClock(nullptr);
    ResetSoapGmtOffset();
  }
  platform::ManualClock clock_;
  FakeResourceStore strings_;
};

// Each value is built by a lambda called on the spot, so a row sets only its type and the field
// that matters and the rest keeps its defaults. That is how the null date and "false" rows get
// their zeros.
TEST_F(SoapValueTextTest, ValuesToTexts) {
  const struct {
    const char* what;
    LangValue value;
    const char* text;
  } cases[] = {
      {"real",
       [] {
         LangValue v;
         v.type = kRealType;
         v.real = -2.5;
         return v;
       }(),
       "-2.5"},
      {"date",
       [] {
         LangValue v;
         v.type = kDateType;
         v.date = {5, 3, 2004};
         return v;
       }(),
       "2004-03-05"},
      {"null date",
       [] {
         LangValue v;
         v.type = kDateType;
         return v;
       }(),
       "0000-00-00"},
      {"true",
       [] {
         LangValue v;
         v.type = kBooleanType;
         v.boolean = 1;
         return v;
       }(),
       "1"},
      {"false",
       [] {
         LangValue v;
         v.type = kBooleanType;
         return v;
       }(),
       "0"},
      {"integer",
       [] {
         LangValue v;
         v.type = kIntegerType;
         v.integer = -12;
         return v;
       }(),
       "-12"},
      {"longint",
       [] {
         LangValue v;
         v.type = kLongintType;
         v.longint = 70000;
         return v;
       }(),
       "70000"},
      {"undefined", LangValue{}, ""},
      {"picture",
       [] {
         LangValue v;
         v.type = kPictureFieldType;
         return v;
       }(),
       ""},
      {"pointer",
       [] {
         LangValue v;
         v.type = kPointerType;
         return v;
       }(),
       ""},
      {"fixed string",
       [] {
         LangValue v;
         v.type = kFixedStringType;
         v.declaredLength = 10;
         // The leading \3 is the length byte, so 4 bytes are copied for 3 characters.
         std::memcpy(v.string, "\3a<b", 4);
         return v;
       }(),
       "a<b"},
      {"alpha",
       [] {
         LangValue v;
         v.type = kAlphaType;
         std::memcpy(v.string, "\2xy", 3);
         return v;
       }(),
       "xy"},
  };
  for (const auto& c : cases) EXPECT_EQ(SoapTextOf(c.value), c.text) << c.what;

  LangValue text;
  ASSERT_TRUE(MakeTextValue(&text, "a&b\x8E", 4));
  EXPECT_EQ(SoapTextOf(text), "a&b\x8E");  // escaping and UTF-8 are the writer's
  DisposeValue(&text);
}

TEST_F(SoapValueTextTest, TimesCarryTheOffsetReadOnce) {
  LangValue time;
  time.type = kTimeType;
  // 10:05:03 is 36303 seconds. The clock part is the same in every row below: the offset is only
  // appended and never added to the time.
  time.longint = 10 * 3600 + 5 * 60 + 3;
  const struct {
    SInt32 offset;
    const char* text;
  } cases[] = {
      {90 * 60, "10:05:03+01:30"},
      {-5 * 3600, "10:05:03-05:00"},
      {0, "10:05:03+00:00"},
      {-(3 * 3600 + 30 * 60), "10:05:03-03:30"},
  };
  for (const auto& c : cases) {
    // Without this every row would still show the first one's "+01:30".
    ResetSoapGmtOffset();
    clock_.SetLocalOffsetSeconds(c.offset);
    EXPECT_EQ(SoapTextOf(time), c.text) << c.offset;
  }
  // Kept for the run: a later change of zone does not show.
  clock_.SetLocalOffsetSeconds(3600);
  // The clock now stands at +01:00, but the text keeps the offset of the last row.
  EXPECT_EQ(SoapTextOf(time), "10:05:03-03:30");
}

TEST_F(SoapValueTextTest, TextsToScalarValues) {
  struct Case {
    const char* text;  // null: no handle at all
    UInt8 type;
    double number;  // real, integer, longint, boolean, time in seconds
  };
  // The empty and the null row both read as true, and "12 345" shows that a space inside a number
  // does not end it.
  const Case cases[] = {
      {"0", kBooleanType, 0},         {"false", kBooleanType, 0},
      {"False", kBooleanType, 0},     {"FALSE", kBooleanType, 0},
      {"fAlse", kBooleanType, 1},     {"", kBooleanType, 1},
      {nullptr, kBooleanType, 1},     {"no", kBooleanType, 1},
      {"1", kBooleanType, 1},         {"12 345", kLongintType, 12345},
      {"-12", kLongintType, -12},     {"70000", kIntegerType, SInt16(70000)},  // kept in 16 bits
      {"3.25", kRealType, 3.25},      {"-1.5E3", kRealType, -1500},
      {"10:05:03", kTimeType, 36303},
  };
  for (const auto& c : cases) {
    LangValue value;
    value.type = c.type;
    Handle text = c.text == nullptr ? nullptr : SoapHandle(c.text);
    SoapTextToValue(text, &value);
    if (text != nullptr) DisposeHandle(text);
    // One double column serves all types: 32-bit integers and the reals used here have exact
    // double forms, so plain equality is enough. A time is read from longint, where its seconds
    // are kept.
    const double got = c.type == kBooleanType   ? value.boolean
                       : c.type == kRealType    ? value.real
                       : c.type == kIntegerType ? value.integer
                                                : value.longint;
    // The scalar readings must leave the type as it was; only types without a rule of their own
    // turn into a text.
    EXPECT_EQ(value.type, c.type) << (c.text ? c.text : "(none)");
    EXPECT_EQ(got, c.number) << (c.text ? c.text : "(none)") << " as " << int(c.type);
  }
}

TEST_F(SoapValueTextTest, DatesBothWays) {
  const struct {
    const char* text;
    DateRecord date;  // starting from 9/9/1999
  } cases[] = {
      {"2004-03-05", {5, 3, 2004}}, {"2004-03-05T10:00:00+01:00", {5, 3, 2004}},
      {"2004-11", {9, 9, 2004}},  // no second '-': month and day stay
      {"2004", {9, 9, 1999}},     // no '-' at all: nothing changes
      {"", {9, 9, 1999}},
  };
  for (const auto& c : cases) {
    LangValue value;
    value.type = kDateType;
    // Each field differs from what the full dates contain, so a field that was not written shows
    // up as 9 or 1999.
    value.date = {9, 9, 1999};
    Handle text = SoapHandle(c.text);
    SoapTextToValue(text, &value);
    DisposeHandle(text);
    EXPECT_EQ(value.date.day, c.date.day) << c.text;
    EXPECT_EQ(value.date.month, c.date.month) << c.text;
    EXPECT_EQ(value.date.year, c.date.year) << c.text;
  }
  LangValue date;
  date.type = kDateType;
  date.date = {5, 3, 2004};
  LangValue back;
  back.type = kDateType;
  // The written text goes straight back in, which ties the writer's format to what the date reader
  // accepts.
  Handle text = ValueToSoapText(&date);
  SoapTextToValue(text, &back);
  DisposeHandle(text);
  EXPECT_EQ(back.date.day, 5);
  EXPECT_EQ(back.date.month, 3);
  EXPECT_EQ(back.date.year, 2004);
}

TEST_F(SoapValueTextTest, LongTextsAndBlobs) {
  // Longer than the 32,767 byte limit for texts, so the same input shows three outcomes: cut at
  // the limit as a text, whole as a BLOB, and 5 characters as a fixed string.
  const std::string big(40000, 'x');
  Handle reply = SoapHandle(big);

  // A text (like any type without a rule of its own) is cut to 32,767
  // bytes and drops what it held.
  LangValue text;
  ASSERT_TRUE(MakeTextValue(&text, "old", 3));
  SoapTextToValue(reply, &text);
  EXPECT_EQ(text.type, kTextType);
  EXPECT_EQ(text.size, 32767);
  DisposeValue(&text);

  LangValue blob;
  blob.type = kBlobType;
  blob.handle = SoapHandle("old bytes");
  blob.size = 9;
  SoapTextToValue(reply, &blob);
  EXPECT_EQ(blob.type, kBlobType);
  EXPECT_EQ(blob.size, 40000);
  EXPECT_EQ(GetHandleSize(blob.handle), 40000);
  // The BLOB must hold a copy of its own: `reply` is read again below and disposed at the end, so
  // a shared handle would be freed twice.
  EXPECT_NE(blob.handle, reply);
  SoapTextToValue(nullptr, &blob);  // no text: an empty BLOB
  EXPECT_EQ(blob.size, 0);
  ASSERT_NE(blob.handle, nullptr);
  DisposeValue(&blob);

  LangValue fixed;
  fixed.type = kFixedStringType;
  fixed.declaredLength = 5;
  SoapTextToValue(reply, &fixed);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed.string + 1), fixed.string[0]), "xxxxx");
  // An absent text empties the string, so the five characters from the reading before must not
  // remain.
  SoapTextToValue(nullptr, &fixed);
  EXPECT_EQ(fixed.string[0], 0);

  LangValue none;
  // A picture has no reading rule, so even without any input it changes type and ends as an empty
  // text.
  none.type = kPictureType;
  SoapTextToValue(nullptr, &none);
  EXPECT_EQ(none.type, kTextType);
  EXPECT_EQ(none.size, 0);
  DisposeValue(&none);
  DisposeHandle(reply);
}

}  // namespace
}  // namespace server
