// The font list as the font menu gives it, and a family's number and name
// both ways.
#include "language/commands/ui/FontCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/commands/BlobTestSupport.h"
#include "language/commands/ui/ScreenInputTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/draw/Fonts.h"

namespace language::commands::font_test {

using language::test::ElementText;
using language::test::TextOf;

class FontCommandsTest : public test::ScreenInputFixture {
 protected:
  void TearDown() override {
    platform::sim::ResetFonts();
    ScreenInputFixture::TearDown();
  }
  std::vector<std::string> Elements(std::string_view name) {
    const LangValue v = Get(name);
    std::vector<std::string> out;
    for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(ElementText(v, i));
    return out;
  }
};

TEST_F(FontCommandsTest, TheListFollowsTheFontMenu) {
  platform::sim::RegisterFontFamily(300, "Bitstream Vera");
  ASSERT_EQ(Run("GET FONT LIST(fonts)"), 0);
  EXPECT_EQ(Get("fonts").type, kTextArrayType);
  const std::vector<std::string> names = {"Bitstream Vera", "DejaVu Sans", "DejaVu Sans Mono",
                                          "DejaVu Serif"};
  EXPECT_EQ(Elements("fonts"), names);
  // Each name leads to its number and back.
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Run("t:=FONT NAME(FONT NUMBER(\"" + name + "\"))"), 0);
    EXPECT_EQ(TextOf(Get("t")), name);
  }
  // A string array keeps its length: each name is cut as an assignment to
  // one of its elements would cut it.
  ASSERT_EQ(Run("STRING ARRAY(12;short;1)"), 0);
  ASSERT_EQ(Run("short{1}:=\"DejaVu Sans Mono\""), 0);
  const std::string cut = Elements("short")[0];
  ASSERT_LT(cut.size(), 16u);
  ASSERT_EQ(Run("GET FONT LIST(short)"), 0);
  EXPECT_EQ(Get("short").type, kStringArrayType);
  EXPECT_EQ(Elements("short")[2], cut);
}

TEST_F(FontCommandsTest, NumbersAndNames) {
  struct Case {
    std::string name;
    SInt32 number;
  };
  const Case byName[] = {{"DejaVu Serif", 20}, {"dejavu sans mono", 4}, {"Nothing", 0}, {"", 0}};
  for (const Case& c : byName) {
    ASSERT_EQ(Run("n:=FONT NUMBER(\"" + c.name + "\")"), 0);
    EXPECT_EQ(test::LongOf("n"), c.number) << c.name;
  }
  const Case byNumber[] = {
      {"DejaVu Sans", 3}, {"DejaVu Sans", 0}, {"DejaVu Serif", 20}, {"", 999}, {"", -2}};
  for (const Case& c : byNumber) {
    ASSERT_EQ(Run("t:=FONT NAME(" + std::to_string(c.number) + ")"), 0);
    EXPECT_EQ(TextOf(Get("t")), c.name) << c.number;
  }
}

}  // namespace language::commands::font_test
