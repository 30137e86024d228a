// The texts of form object values: through a display format (booleans split
// at the separator, dates and times by the format's code, numbers and alpha
// values through the language's formats) and plain (the date format chosen
// by the entry filter), over the application's own words and date texts.
#include "forms/runtime/FormValueText.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "framework/core/VUniString.h"
#include "framework/system/AppResourcesFixture.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/NumberText.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "shell/ApplicationGlobals.h"

namespace forms {
namespace {

std::string Bytes(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// A length-prefixed copy of s, which may hold control characters.
struct PString {
  explicit PString(const std::string& s) {
    bytes[0] = UInt8(s.size());
    for (size_t i = 0; i < s.size(); ++i) bytes[i + 1] = UInt8(s[i]);
  }
  Str255 bytes = {0};
};

LangValue Time(SInt32 seconds) {
  LangValue v;
  v.type = kTimeType;
  v.longint = seconds;
  return v;
}
using language::test::MakeAlpha;
using language::test::MakeBoolean;
using language::test::MakeDate;
using language::test::MakeInteger;
using language::test::MakeLongint;
using language::test::MakeReal;

LangValue Typed(UInt8 type) {
  LangValue v;
  v.type = type;
  return v;
}

std::string Text(const VString& s) {
  std::string out(size_t(s.GetLength()) + 1, '\0');
  const SInt32 n = s.ToBlock(out.data(), SInt32(out.size()), kCharSetMacRoman);
  out.resize(size_t(n));
  return out;
}

std::string DateText(const LangValue& date, SInt16 format) {
  Str255 s;
  DateToText(date.date, s, format);
  return Bytes(s);
}
std::string TimeText(SInt32 seconds, SInt16 format) {
  Str255 s;
  TimeToText(seconds, s, format);
  return Bytes(s);
}

const LangValue kDate = MakeDate(9, 3, 2026);

// The application's words and date texts, and the display-format
// characters that the start-up installs from 'COM#' 8 (';' splits booleans).
class FormValueTextTest : public AppResourcesTest {
 protected:
  void SetUp() override {
    AppResourcesTest::SetUp();
    savedFormats = shell::AppGlobals().displayFormats;
    const char chars[10] = {'#', '^', '*', '0', '.', ';', ' ', '&', 0, '-'};
    for (int i = 0; i < 10; ++i)
      shell::AppGlobals().displayFormats[size_t(i)] = SInt16(UInt8(chars[i]));
  }
  void TearDown() override {
    shell::AppGlobals().displayFormats = savedFormats;
    AppResourcesTest::TearDown();
  }
  std::array<SInt16, 10> savedFormats{};
};

struct DisplayCase {
  const char* name;
  LangValue value;
  std::string format;
  std::string text;
  SInt32 alignment;
  bool answer = true;
};

TEST_F(FormValueTextTest, DisplayTextsByTypeAndFormat) {
  const DisplayCase cases[] = {
      {"true shows the text before the separator", MakeBoolean(true), "Yes;No", "Yes", 0},
      {"false shows the text after it", MakeBoolean(false), "Yes;No", "No", 0},
      {"the separator first gives an empty true text", MakeBoolean(true), ";Off", "", 0},
      {"and the false text after it", MakeBoolean(false), ";Off", "Off", 0},
      {"the separator last gives an empty false text", MakeBoolean(false), "On;", "", 0},
      {"without a separator the true word", MakeBoolean(true), "Yes", "True", 0},
      {"without a format the false word", MakeBoolean(false), "", "False", 0},
      {"a date takes control code 3 as its format", kDate, "\x03", DateText(kDate, 3), 0},
      {"a printable format's length byte is the code", kDate, "abc", DateText(kDate, 3), 0},
      {"a date without a format takes format 0", kDate, "", DateText(kDate, 0), 0},
      {"a time takes the code modulo 8", Time(45296), "\x0A", TimeText(45296, 2), 0},
      {"a time without a format takes format 0", Time(45296), "", TimeText(45296, 0), 0},
      {"a longint as decimal, aligned as a number", MakeLongint(-1234), "", "-1234", 9},
      {"an integer through a number format", MakeInteger(1234), "###,##0", "1,234", 9},
      {"a real with the system separator", MakeReal(2.5), "", "2.5", 9},
      {"a real through a number format", MakeReal(2.5), "##0.00", "2.50", 9},
      {"an 8-byte integer has no text, aligned as a number", Typed(kInt64Type), "###", "", 9},
      {"an alpha without a format as it is", MakeAlpha("Smith"), "", "Smith", 0},
      {"an alpha through an alpha format", MakeAlpha("1234"), "##-##", "12-34", 0},
      {"a picture has no text", Typed(kPictureType), "", "", 0, false},
      {"an undefined value has no text", Typed(kUndefinedType), "", "", 0, false},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.name);
    VStr<255> out("stale");
    SInt32 alignment = -1;
    const PString format(c.format);
    EXPECT_EQ(FormatValueToPString(c.value, format.bytes, out, &alignment, nullptr), c.answer);
    EXPECT_EQ(Text(out), c.text);
    EXPECT_EQ(alignment, c.alignment);
  }
  // The cases above rest on formats 3, 4 and 0 telling the date apart.
  EXPECT_NE(DateText(kDate, 3), DateText(kDate, 4));
  EXPECT_NE(DateText(kDate, 0), DateText(kDate, 3));
  EXPECT_NE(TimeText(45296, 2), TimeText(45296, 0));
}

// Texts come out whole without a format; with one, only their first 80
// characters go through it.
TEST_F(FormValueTextTest, TextsBeyondTheStringLimit) {
  const std::string long300(300, 'x');
  LangValue text;
  ASSERT_TRUE(MakeTextValue(&text, long300.data(), SInt32(long300.size())));
  VStr<1000> out;
  EXPECT_TRUE(FormatValueToPString(text, PString("").bytes, out, nullptr, nullptr));
  EXPECT_EQ(Text(out), long300);
  EXPECT_TRUE(FormatValueToString(text, PString("").bytes, PString("").bytes, out, nullptr));
  EXPECT_EQ(Text(out), long300);
  DisposeValue(&text);

  // A format sees the first 80 characters only: laid from the right, ten
  // placeholders show characters 71 to 80, not the last ten.
  const std::string cut = std::string(80, 'a') + std::string(20, 'b');
  const PString tenPlaces("##########");
  ASSERT_TRUE(MakeTextValue(&text, cut.data(), SInt32(cut.size())));
  EXPECT_TRUE(FormatValueToPString(text, tenPlaces.bytes, out, nullptr, nullptr));
  EXPECT_EQ(Text(out), std::string(10, 'a'));
  DisposeValue(&text);
  EXPECT_TRUE(FormatValueToPString(MakeAlpha(cut), tenPlaces.bytes, out, nullptr, nullptr));
  EXPECT_EQ(Text(out), std::string(10, 'a'));
}

struct PlainCase {
  const char* name;
  LangValue value;
  std::string filter;
  std::string format;
  std::string text;
  bool answer = true;
};

TEST_F(FormValueTextTest, PlainTextsAndTheDateFormatOfTheFilter) {
  const PlainCase cases[] = {
      {"a date without a filter takes format 4, whatever code 3 says", kDate, "", "\x03",
       DateText(kDate, 4)},
      {"without a mask, display code 7 gives format 7", kDate, "", "\x07", DateText(kDate, 7)},
      {"and so does code 15", kDate, "", "\x0F", DateText(kDate, 7)},
      {"a mask of eight input positions gives format 7", kDate, "##/##/####", "",
       DateText(kDate, 7)},
      {"a mask of four gives format 4, whatever the format says", kDate, "##/##", "\x07",
       DateText(kDate, 4)},
      {"a character filter is no mask: the format decides", kDate, "&9", "\x07",
       DateText(kDate, 7)},
      {"a quoted list of characters holds no placeholder", kDate, "&\"#;/\"########", "",
       DateText(kDate, 7)},
      {"a real with the system separator, the format not applied", MakeReal(2.5), "", "##0.00",
       "2.5"},
      {"a longint as decimal", MakeLongint(-42), "", "###", "-42"},
      {"an integer as decimal", MakeInteger(7), "", "", "7"},
      {"a time in format 1", Time(3723), "", "\x05", TimeText(3723, 1)},
      {"an alpha as it is", MakeAlpha("Lee"), "", "##", "Lee"},
      {"an 8-byte integer has no text", Typed(kInt64Type), "", "", ""},
      {"a boolean has no plain text", MakeBoolean(true), "", "Yes;No", "", false},
      {"nor has a picture", Typed(kPictureType), "", "", "", false},
  };
  for (const PlainCase& c : cases) {
    SCOPED_TRACE(c.name);
    VStr<255> out("stale");
    EXPECT_EQ(FormatValueToString(c.value, PString(c.filter).bytes, PString(c.format).bytes, out,
                                  nullptr),
              c.answer);
    EXPECT_EQ(Text(out), c.text);
  }
  EXPECT_NE(DateText(kDate, 7), DateText(kDate, 4));
}

// What an entry area shows goes further than the plain text: booleans and
// the selected element of an array have a text there.
TEST_F(FormValueTextTest, EntryTextsOfBooleansAndArrayElements) {
  LangValue words = language::test::MakeTextArray({"one", "two"});
  LangValue dates;
  NewDateArrayValue(&dates);
  ASSERT_TRUE(AppendDateArrayElement(&dates, kDate.date));
  Str255 trueWord = {0};
  BooleanToText(true, trueWord);
  ASSERT_GT(trueWord[0], 0);
  struct Case {
    const char* name;
    const LangValue* value;
    SInt16 element;
    bool entryElements;
    bool answer;
    std::string text;
  };
  const LangValue yes = MakeBoolean(true);
  const Case cases[] = {
      {"a boolean's true word", &yes, 0, true, true,
       std::string(reinterpret_cast<const char*>(trueWord + 1), trueWord[0])},
      {"no boolean in the plain text", &yes, 0, false, false, ""},
      {"a text array's selected element", &words, 2, true, true, "two"},
      {"element 0", &words, 0, true, true, ""},
      {"an element past the count", &words, 3, true, true, ""},
      {"no element in the plain text", &words, 1, false, false, ""},
      {"a date element in the format asked", &dates, 1, true, true, DateText(kDate, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LangValue v = *c.value;
    v.array.current = c.element;
    std::vector<UInt8> out = {'x'};
    EXPECT_EQ(ValueEntryBytes(v, 7, c.entryElements, out), c.answer);
    EXPECT_EQ(std::string(out.begin(), out.end()), c.text);
  }
  DisposeValue(&words);
  DisposeValue(&dates);
}

TEST(EntryFilterMaskLengthTest, CountsThePlaceholdersOfAMask) {
  const struct {
    const char* filter;
    SInt32 positions;
  } cases[] = {
      {"", -1},                // no filter
      {"(###) ###-####", 10},  // literals between placeholders
      {"!*&9##", 2},           // placeholder shown as '*', digits only
      {"~A", -1},              // a character filter of capitals
      {"&9", -1},              // a character filter of digits
      {"abc", 0},              // literals only: a mask without input
      {"&\"#;/\"##", 2},       // a '#' inside a quoted list is a member
      {"&#", 1},               // '#' after '&' keeps the set and is a placeholder
      {"!", -1},               // '!' at the end does nothing
      {"##&", 2},              // nor '&' at the end
      {"&\"0-9", -1},          // an unclosed list runs to the end
      {"&\"0-9\"", -1},        // the closing quote ends the list, no literal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(EntryFilterMaskLength(PString(c.filter).bytes), c.positions);
  }
  EXPECT_EQ(EntryFilterMaskLength(nullptr), -1);
}

}  // namespace
}  // namespace forms
