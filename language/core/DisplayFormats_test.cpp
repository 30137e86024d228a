#include "language/core/DisplayFormats.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "language/core/LanguageTestSupport.h"
#include "shell/ApplicationGlobals.h"

namespace language::test {
namespace {

// The characters of 'COM#' 8 as the application ships them.
void InstallFormatCharacters() {
  const char chars[10] = {'#', '^', '*', '0', '.', ';', ' ', '&', 0, '-'};
  for (int i = 0; i < 10; ++i)
    shell::AppGlobals().displayFormats[size_t(i)] = SInt16(UInt8(chars[i]));
}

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
  struct Case {
    double value;
    const char* format;
    const char* text;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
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

}  // namespace
}  // namespace language::test
