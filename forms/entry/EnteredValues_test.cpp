// The conversion of entered text into each value type, without options:
// what is cut, what becomes a text, what is left as it was, and the
// refusals and their messages for what is no value of the type. (The
// options, the engine's unique fields and the alerts are tested through the
// form objects in forms/entry/ui/EnteredValueEntry_test.cpp.)
#include "forms/entry/EnteredValues.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "language/core/LangValue.h"
#include "platform/Memory.h"

namespace forms {
namespace {

// The bytes go in with an explicit length, so the 40,000-character row is not bound by a Str255's
// 255. A failed creation is recorded but does not stop the test, and the caller disposes the
// value.
LangValue Text(const std::string& s) {
  LangValue v;
  EXPECT_TRUE(MakeTextValue(&v, s.data(), SInt32(s.size())));
  return v;
}

// The type set here is what ConvertEnteredText converts to; the rest of the value keeps its
// defaults. A fixed-length string also needs its declared length: with 5, "abcdefgh" is expected
// back as "abcde".
LangValue OfType(UInt8 type) {
  LangValue v;
  v.type = type;
  if (type == kFixedStringType) v.declaredLength = 5;
  return v;
}

// Meant for text, alpha and fixed-length values only. A text's bytes are in its handle, counted by
// size; the other two are read from the length-prefixed string field, whose byte 0 is the count.
std::string StringOf(const LangValue& v) {
  if (v.type == kTextType)
    return v.handle == nullptr ? std::string() : std::string(*v.handle, size_t(v.size));
  return std::string(reinterpret_cast<const char*>(v.string + 1), v.string[0]);
}

TEST(EnteredValuesConversion, EachTypeTakesWhatItCanHold) {
  // One character over the alpha limit and 8,000 over the text limit. The first is captured by
  // reference in its row's check, so it must outlive the table.
  const std::string eightyOne(81, 'a'), fortyThousand(40000, 'b');
  struct Case {
    const char* what;
    UInt8 type;
    std::string text;
    bool quiet;
    bool accepted;
    EntryMessage refusal;
    // Null in the rows that expect a refusal: calling an empty std::function would throw, so the
    // loop calls it only for accepted rows.
    std::function<void(const LangValue&)> check;
  };
  // An empty refusal means list 0, nothing to tell. In the time row, 1:02:03 is 3600 + 120 + 3 =
  // 3723 seconds.
  const std::vector<Case> cases = {
      {"an alpha is cut to 80",
       kAlphaType,
       eightyOne,
       false,
       true,
       {},
       [&](const LangValue& v) { EXPECT_EQ(StringOf(v), eightyOne.substr(0, 80)); }},
      {"a text is cut to 32,000",
       kTextType,
       fortyThousand,
       false,
       true,
       {},
       [&](const LangValue& v) {
         EXPECT_EQ(v.type, kTextType);
         EXPECT_EQ(v.size, 32000);
       }},
      {"an undefined value becomes a text",
       kUndefinedType,
       "Ann",
       false,
       true,
       {},
       [](const LangValue& v) {
         EXPECT_EQ(v.type, kTextType);
         EXPECT_EQ(StringOf(v), "Ann");
       }},
      {"an empty text holds no handle",
       kTextType,
       "",
       false,
       true,
       {},
       [](const LangValue& v) { EXPECT_EQ(v.size, 0); }},
      {"a fixed-length string keeps its length",
       kFixedStringType,
       "abcdefgh",
       false,
       true,
       {},
       [](const LangValue& v) { EXPECT_EQ(StringOf(v), "abcde"); }},
      {"a real with its decimals",
       kRealType,
       "2.5",
       false,
       true,
       {},
       [](const LangValue& v) { EXPECT_DOUBLE_EQ(v.real, 2.5); }},
      {"an integer rounds to the nearest",
       kIntegerType,
       "41.6",
       false,
       true,
       {},
       [](const LangValue& v) { EXPECT_EQ(v.integer, 42); }},
      {"the smallest integer",
       kIntegerType,
       "-32768",
       false,
       true,
       {},
       [](const LangValue& v) { EXPECT_EQ(v.integer, -32768); }},
      {"one below it", kIntegerType, "-32769", false, false, {80, 3, ""}, nullptr},
      {"the largest longint",
       kLongintType,
       "2147483647",
       false,
       true,
       {},
       [](const LangValue& v) { EXPECT_EQ(v.longint, 2147483647); }},
      {"an 8-byte integer",
       kInt64Type,
       "-123456",
       false,
       true,
       {},
       [](const LangValue& v) { EXPECT_DOUBLE_EQ(Int64ToReal(&v.int64), -123456); }},
      {"an infinite real", kRealType, "1e999", false, false, {80, 5, ""}, nullptr},
      {"quiet: an infinite real refused untold", kRealType, "1e999", true, false, {}, nullptr},
      {"a time",
       kTimeType,
       "1:02:03",
       false,
       true,
       {},
       [](const LangValue& v) { EXPECT_EQ(v.longint, 3723); }},
      {"seconds past 59", kTimeType, "1:02:75", false, false, {132, 2, ""}, nullptr},
      {"an invalid date", kDateType, "2/30/2021", false, false, {14, 7, ""}, nullptr},
      {"a date",
       kDateType,
       "2/28/2021",
       false,
       true,
       {},
       [](const LangValue& v) {
         // The text is typed month first, while DateRecord starts with the day, so each part is
         // checked by name.
         EXPECT_EQ(v.date.day, 28);
         EXPECT_EQ(v.date.month, 2);
         EXPECT_EQ(v.date.year, 2021);
       }},
      {"a picture is left as it was",
       kPictureType,
       "anything",
       false,
       true,
       {},
       [](const LangValue& v) { EXPECT_EQ(v.type, kPictureType); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LangValue text = Text(c.text);
    LangValue value = OfType(c.type);
    EntryMessage refusal;
    // The null extra record leaves out lists and limits, so a refusal here comes from the
    // conversion alone.
    EXPECT_EQ(ConvertEnteredText(text, &value, c.quiet, nullptr, &refusal), c.accepted);
    // Compared on accepted rows too, where both numbers must still be 0.
    EXPECT_EQ(refusal.list, c.refusal.list);
    EXPECT_EQ(refusal.item, c.refusal.item);
    if (c.accepted) {
      c.check(value);
    } else {
      EXPECT_EQ(value.type, c.type) << "a refused entry changes nothing";
    }
    // Reached on both outcomes, since the EXPECT checks do not leave the loop.
    DisposeValue(&value);
    DisposeValue(&text);
  }
}

TEST(EnteredValuesConversion, AnEntryWithoutAListOrALimitPassesEveryCheck) {
  EntryMessage refusal;
  // A Pascal string: the count 3, then the characters.
  const UInt8 text[] = {3, 'A', 'n', 'n'};
  EXPECT_TRUE(CheckTextLists(text, nullptr, &refusal));
  EXPECT_TRUE(CheckNumberLimits(1e300, nullptr, &refusal));
  EXPECT_TRUE(CheckDateLimits(DateRecord{1, 1, 2020}, nullptr, &refusal));
  EXPECT_TRUE(CheckTimeLimits(86399, nullptr, &refusal));
  // The four checks share one refusal, so a message set by an earlier one would still show here.
  EXPECT_FALSE(refusal.IsSet());
  // Both ids mean no list. Membership then answers false, although CheckTextLists above passes:
  // false here means "not found", not "refused".
  for (SInt16 none : {SInt16(-1), SInt16(0)}) {
    EXPECT_FALSE(IsTextInList(text, none));
    EXPECT_FALSE(IsNumberInList(1, none));
  }
}

}  // namespace
}  // namespace forms
