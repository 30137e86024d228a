#include "forms/runtime/PictureButtonFormat.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/LanguageSymbols.h"

namespace forms {
namespace {

class PictureButtonSpecTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSeparator(";"); }
  void TearDown() override { shell::ResetLanguageSymbols(); }
  static void SetSeparator(const std::string& s) {
    auto& text = shell::LanguageSymbols().texts[shell::kSymbolParameterSeparator];
    text[0] = UInt8(s.size());
    std::copy(s.begin(), s.end(), text.begin() + 1);
  }
  static PictureButtonSpec Parse(const std::string& format) {
    Str255 p;
    p[0] = UInt8(format.size());
    std::copy(format.begin(), format.end(), p + 1);
    PictureButtonSpec spec;
    spec.items = {"left over"};
    ParsePictureButtonSpec(p, &spec);
    return spec;
  }
};

TEST_F(PictureButtonSpecTest, ItemsAreCutAtTheSeparatorAndReadAsNumbers) {
  struct {
    const char* format;
    size_t count;
    SInt32 numbers[6];
    size_t restFrom;
    const char* rest;
  } cases[] = {
      // An indicator: minimum, maximum, third, step, options, label.
      {"0;100;0;5;16;Level", 6, {0, 100, 0, 5, 16, 0}, 5, "Level"},
      // A label holding the separator stays whole as the trailing text.
      {"-10;10;;1;2;a;b", 7, {-10, 10, 0, 1, 2, 0}, 5, "a;b"},
      // A picture button: columns, rows, the picture reference, options.
      {"2;3;:500;33", 4, {2, 3, 0, 33, 0, 0}, 2, ":500;33"},
      // Empty and missing items read 0; reading stops at a non-digit.
      {";;12x", 3, {0, 0, 12, 0, 0, 0}, 3, ""},
      {"", 0, {0, 0, 0, 0, 0, 0}, 0, ""},
      {"7;", 2, {7, 0, 0, 0, 0, 0}, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const PictureButtonSpec spec = Parse(c.format);
    EXPECT_EQ(spec.items.size(), c.count);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(spec.Number(i), c.numbers[i]) << i;
    EXPECT_EQ(spec.Rest(c.restFrom), c.rest);
    EXPECT_EQ(spec.Has(c.count), false);
  }
}

TEST_F(PictureButtonSpecTest, TheSeparatorIsTheLanguagesOwn) {
  // A separator of two characters, as a translated language may have.
  SetSeparator("::");
  const PictureButtonSpec spec = Parse("1::2;3::x");
  ASSERT_EQ(spec.items.size(), 3u);
  EXPECT_EQ(spec.Number(0), 1);
  EXPECT_EQ(spec.items[1], "2;3");
  EXPECT_EQ(spec.Rest(1), "2;3::x");
  // Symbols never read: the whole format is one item.
  shell::ResetLanguageSymbols();
  const PictureButtonSpec whole = Parse("1;2");
  ASSERT_EQ(whole.items.size(), 1u);
  EXPECT_EQ(whole.Number(0), 1);
}

}  // namespace
}  // namespace forms
