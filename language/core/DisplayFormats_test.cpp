#include "language/core/DisplayFormats.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/ResetForTests.h"

namespace language::test {
namespace {

// The characters of 'COM#' 8 as the application ships them.
void InstallFormatCharacters() {
  const char chars[10] = {'#', '^', '*', '0', '.', ';', ' ', '&', 0, '-'};
  for (int i = 0; i < 10; ++i)
    shell::AppGlobals().displayFormats[size_t(i)] = SInt16(UInt8(chars[i]));
}

// The number formats' golden table, which holds in both scripts.
struct NumberCase {
  double value;
  const char* format;
  const char* text;
};
const NumberCase kNumberCases[] = {
    {1234.5, "###,##0.00", "1,234.50"},
    {5, "###,##0.00", "5.00"},
    {0.5, "###,##0.00", "0.50"},
    {-5, "###,##0.00", "-5.00"},
    {-0.5, "###,##0.00", "-0.50"},
    {1234567, "###,##0", "<<<<<<<"},
    {1050, "### ### ##0 /s", "1 050 /s"},
    {0, "### ### ##0 /s", "0 /s"},
    // The fraction is cut, never rounded.
    {1.239, "0.00", "1.23"},
    {12.5, "0", "<"},
    // The minus sign needs a placeholder of its own.
    {-0.5, "0.00", "<<<<"},
    {0, "A;B;C", "C"},
    {-5, "##0;(##0);zero", "(5)"},
    {5, "##0;(##0);zero", "5"},
    {0, "##0.0;(##0.0)", "0.0"},
    {12, "***,**0", "*****12"},
    {12, "000,000", "000,012"},
    {-12, "***,**0.00", "****-12.00"},
    {1, "^^^0.^^", "   1   "},
    {1, "#0.0#", "1.0"},
    {0, "#.##", ""},
    {3.5, "#.##", "3.5"},
    // A number already in scientific form is left alone.
    {1e20, "###,##0.00", "1.00000e+20"},
};

class DisplayFormatsTest : public LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    InstallFormatCharacters();
  }

  static std::string Real(double x, bool useDot = false) {
    Str255 out;
    language::RealToText(&x, out, useDot);
    double stored = 0;
    std::memcpy(&stored, out + 1 + out[0], sizeof stored);
    EXPECT_TRUE(std::memcmp(&stored, &x, sizeof x) == 0) << "value bytes after the text of " << x;
    return Str(out);
  }

  // The number as RealToText writes it, laid into the format.
  static std::string Number(double x, std::string_view format) {
    Str255 text;
    language::RealToText(&x, text, false);
    language::ApplyDisplayFormat(text, PStr(format));
    return Str(text);
  }

  static std::string Alpha(std::string_view value, std::string_view format) {
    PStr text(value);
    language::ApplyTextDisplayFormat(text, PStr(format));
    return Str(text);
  }
};

TEST_F(DisplayFormatsTest, RealTextsDropTheNoiseOfTheLastDigits) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.1, "0.1"},
      {1.5, "1.5"},
      {100, "100"},
      {1.0 / 3.0, "0.3333333333333333148"},
      {0.999999999999999, "1"},
      {1e-5, "0.00001"},
      {-2.5, "-2.5"},
      {0, "0"},
      {123456789012345.0, "123456789012345"},
      {-0.75, "-0.75"},
      // The longest texts: fifteen zeros before the digits, sixteen whole
      // digits, noise that stays.
      {1.5e-15, "0.0000000000000015"},
      {9.5e15, "9500000000000000"},
      {999999999999999.9, "999999999999999.875"},
      {-0.0999999999999999, "-0.09999999999999989453"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Real(c.value), c.text) << c.value;
  }
}

TEST_F(DisplayFormatsTest, RealTextsOutsideFifteenDigitsAreScientificWithSixDigits) {
  for (double x : {1e-16, 1e16, -3.25e20}) {
    const std::string text = Real(x);
    const size_t e = text.find('e');
    ASSERT_NE(e, std::string::npos) << text;
    size_t digits = 0;
    for (size_t i = 0; i < e; ++i) digits += std::isdigit(UInt8(text[i])) ? 1 : 0;
    EXPECT_EQ(digits, 6u) << text;
    EXPECT_EQ(text[0] == '-', x < 0) << text;
  }
  EXPECT_EQ(Real(std::numeric_limits<double>::quiet_NaN()), "");
}

TEST_F(DisplayFormatsTest, RealTextsUseTheSeparatorAskedFor) {
  shell::AppGlobals().systemDecimalSeparator = ',';
  EXPECT_EQ(Real(1.5), "1,5");
  EXPECT_EQ(Real(0.1), "0,1");
  // Written with '.' under a ',' system separator, the noise still goes.
  EXPECT_EQ(Real(0.1, true), "0.1");
  EXPECT_EQ(Real(0.999999999999999, true), "1");
}

TEST_F(DisplayFormatsTest, NumbersLaidIntoFormats) {
  for (const NumberCase& c : kNumberCases) {
    EXPECT_EQ(Number(c.value, c.format), c.text) << c.value << " through " << c.format;
  }
}

TEST_F(DisplayFormatsTest, NumbersLaidIntoFormatsInADoubleByteScript) {
  DoubleByteScriptScope doubleByte;
  for (const NumberCase& c : kNumberCases) {
    EXPECT_EQ(Number(c.value, c.format), c.text) << c.value << " through " << c.format;
  }
}

TEST_F(DisplayFormatsTest, SpecialFormats) {
  EXPECT_EQ(Number(255, "&$0000"), "$00FF");
  EXPECT_EQ(Number(255, "&$0"), "$FF");
  EXPECT_EQ(Number(255, "&x"), "0x00FF");
  EXPECT_EQ(Number(70000, "&X"), "0x00011170");
  EXPECT_EQ(Number(1234.5678, "&3"), "1.23e+03");
  // Digit counts out of range: below 1 gives 3, above 18 gives 18.
  EXPECT_EQ(Number(1234.5678, "&0"), "1.23e+03");
  EXPECT_EQ(Number(2, "&40"), "2.00000000000000000e+00");
}

TEST_F(DisplayFormatsTest, FormatsThatAreNoFormats) {
  EXPECT_EQ(Number(12.5, ""), "12.5");
  EXPECT_EQ(Number(12.5, "\x05"), "12.5");
  // A named format with no stored formats leaves the value as it is.
  EXPECT_EQ(Number(12.5, "|Money"), "12.5");
  EXPECT_EQ(Alpha("5551234", "|Phone"), "5551234");
  EXPECT_EQ(Alpha("5551234", "#"), "5551234");
  EXPECT_EQ(Alpha("", "(###) ###-####"), "");
}

TEST_F(DisplayFormatsTest, AlphasLaidIntoFormatsFromTheRight) {
  EXPECT_EQ(Alpha("4155551234", "(###) ###-####"), "(415) 555-1234");
  EXPECT_EQ(Alpha("5551234", "(###) ###-####"), "() 555-1234");
  // Characters beyond the placeholders are dropped from the left.
  EXPECT_EQ(Alpha("994155551234", "(###) ###-####"), "(415) 555-1234");
  // Vacant placeholders other than the dropped kind stay.
  EXPECT_EQ(Alpha("12", "000-00"), "000-12");
}

TEST_F(DisplayFormatsTest, AlphasLaidIntoFormatsInADoubleByteScript) {
  DoubleByteScriptScope doubleByte;
  EXPECT_EQ(Alpha("4155551234", "(###) ###-####"), "(415) 555-1234");
  EXPECT_EQ(Alpha("5551234", "(###) ###-####"), "() 555-1234");
  // A two-byte character of the value fills one placeholder.
  EXPECT_EQ(Alpha("\x82\xA0"
                  "12",
                  "##-##"),
            "\x82\xA0-12");
  // The second byte of the format's character (0x83 0x5E) is no placeholder,
  // though it is the byte of one.
  EXPECT_EQ(Alpha("9123", "\x83\x5E###"),
            "\x83\x5E"
            "123");
  // One character is too short for a format, though it takes two bytes.
  EXPECT_EQ(Alpha("12", "\x82\x94"), "12");
}

// The number text as given, laid into the format.
std::string NumberText(std::string_view text, std::string_view format) {
  PStr t(text);
  language::ApplyDisplayFormat(t, PStr(format));
  return Str(t);
}

TEST_F(DisplayFormatsTest, ADoubleByteScriptReadsCharactersNotBytes) {
  // Byte 9 of 'COM#' 8 is the minus sign of a double-byte script.
  shell::AppGlobals().displayFormats[9] = '~';
  struct Case {
    const char* what;
    const char* text;
    const char* format;
    const char* singleByte;  // what the same bytes give in a single-byte script
    const char* doubleByte;
  };
  const Case cases[] = {
      {"the second byte of a character is no placeholder", "12", "\x83\x5E##0", "\x83  12",
       "\x83\x5E"
       "12"},
      {"full-width digits are digits", "\x82\x50\x82\x51", "##0", "<<<", "\x82\x50\x82\x51"},
      {"a full-width zero alone picks the zero section", "\x82\x4F", "A;B;C", "A", "C"},
      {"the script's minus sign picks the negative section", "~5", "##0;(##0)", "5", "(5)"},
      {"and goes along with a vacant span", "~5", "###0", "5", "~5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.text, c.format), c.singleByte) << c.what;
    DoubleByteScriptScope doubleByte;
    EXPECT_EQ(NumberText(c.text, c.format), c.doubleByte) << c.what;
  }
}

TEST_F(DisplayFormatsTest, RightToLeftLinesTurnTheNumberRound) {
  DoubleByteScriptScope doubleByte;
  DoubleByteFormats().rightToLeft = true;
  // Only after a first character of the script itself.
  EXPECT_EQ(Number(-12, "\xB1###0"),
            "\xB1"
            "21-");
  EXPECT_EQ(Number(1234.5, "\xB1#,##0.00 \xB2"),
            "\xB1"
            "05.432,1 \xB2");
  EXPECT_EQ(Number(-12, "A###0"), "A-12");
  DoubleByteFormats().rightToLeft = false;
  EXPECT_EQ(Number(-12, "\xB1###0"), "\xB1-12");
}

TEST_F(DisplayFormatsTest, FindCharSkipsTheSecondBytesOfADoubleByteScript) {
  EXPECT_EQ(FindCharInString('^', PStr("\x83\x5E^")), 2);
  EXPECT_EQ(FindCharInString('#', PStr("\x83\x5E^")), 0);
  DoubleByteScriptScope doubleByte;
  EXPECT_EQ(FindCharInString('^', PStr("\x83\x5E^")), 3);
  EXPECT_EQ(FindCharInString(0x83, PStr("\x83\x5E^")), 1);
}

}  // namespace
}  // namespace language::test

namespace language::test {
namespace {

// Named formats: the structure's 'STQ7' 0, and the application's string
// lists for the formats stored as references.
class NamedFormatsTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    InstallFormatCharacters();
    folder_.WriteResourceFile("Strings.rsrc",
                              {{'STR#', 300, shell::test::MakeStringList({"###0", "#,##0.0"})}});
    strings_ = platform::OpenResFileAtPath(folder_.Path("Strings.rsrc"), fsRdPerm);
    ASSERT_GT(strings_, 0);
    structure_ = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
    ASSERT_NE(structure_, 0);
  }
  void TearDown() override {
    CloseResFile(strings_);
    language::ResetForTests();
    shell::ResetForTests();
    PseudoResTest::TearDown();
  }

  // 'STQ7' 0: a count, then 114-byte entries of a name in 32 bytes and a
  // format in 82, both length-prefixed.
  static void AddNamedFormats(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<UInt8> bytes(2);
    platform::WriteBE16(bytes.data(), UInt16(entries.size()));
    for (const auto& [name, format] : entries) {
      std::vector<UInt8> entry(114, 0);
      entry[0] = UInt8(name.size());
      std::memcpy(entry.data() + 1, name.data(), name.size());
      entry[32] = UInt8(format.size());
      std::memcpy(entry.data() + 33, format.data(), format.size());
      bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    AddPseudoResource(h, 'STQ7', 0);
    ASSERT_EQ(PseudoResError(), noErr);
  }

  static std::string Number(double x, std::string_view format) {
    Str255 text;
    language::RealToText(&x, text, false);
    language::ApplyDisplayFormat(text, PStr(format));
    return Str(text);
  }

  static std::string Alpha(std::string_view value, std::string_view format) {
    PStr text(value);
    language::ApplyTextDisplayFormat(text, PStr(format));
    return Str(text);
  }

  shell::test::ScratchFolder folder_;
  SInt16 strings_ = 0;
  SInt16 structure_ = 0;
};

TEST_F(NamedFormatsTest, ABarNamesAStoredFormat) {
  AddNamedFormats({
      {"Money", "###,##0.00"},
      {"Phone", "(###) ###-####"},
      {"money", "0"},  // found second: the first equal name wins
      {"Short", ":300,1"},
      {"Long", ":300,2"},
      {"No item", ":300,9"},
      {"No list", ":301,1"},
  });
  struct Case {
    double value;
    const char* format;
    const char* text;
  };
  const Case cases[] = {
      {1234.5, "|Money", "1,234.50"},
      // Names compare in the database sort order, where case does not count.
      {1234.5, "|MONEY", "1,234.50"},
      {1234.5, "|Short", "1234"},
      {1234.5, "|Long", "1,234.5"},
      // No such name, item or list: the value stays as it is.
      {1234.5, "|Pounds", "1234.5"},
      {1234.5, "|No item", "1234.5"},
      {1234.5, "|No list", "1234.5"},
      {1234.5, "|", "1234.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Number(c.value, c.format), c.text) << c.format;
  }
  EXPECT_EQ(Alpha("4155551234", "|phone"), "(415) 555-1234");
  EXPECT_EQ(Alpha("4155551234", "|No list"), "4155551234");
}

TEST_F(NamedFormatsTest, AStructureWithoutNamedFormatsLeavesTheValue) {
  EXPECT_EQ(Number(1234.5, "|Money"), "1234.5");
  EXPECT_EQ(Alpha("4155551234", "|Phone"), "4155551234");
}

}  // namespace
}  // namespace language::test
