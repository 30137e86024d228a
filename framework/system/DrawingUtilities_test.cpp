// Font numbers as forms and style sheets set them: the reserved 0 and 1
// become the families the theme's system and application fonts name.
#include "framework/system/DrawingUtilities.h"

#include <gtest/gtest.h>

#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"

namespace {

TEST(SetTextFontMapped, TheReservedNumbersTakeTheThemeFontsFamiliesAndOthersPass) {
  framework::ResetMappedFontNumbersForTests();
  // The theme's system and application fonts are the sans family, by name.
  constexpr SInt16 kSans = 3;
  struct Case {
    SInt16 font, expected;
  } cases[] = {
      {systemFont, kSans},
      {applicationFont, kSans},
      {4, 4},
      {20, 20},
      {kTestFontFamily, kTestFontFamily},
      {-5, -5},
      {2, 2},
  };
  GrafPtr outer = nullptr;
  GetPort(&outer);
  CGrafPtr port = CreateNewPort();
  ASSERT_NE(port, nullptr);
  SetPort(port);
  for (const Case& c : cases) {
    TextFont(99);
    SetTextFontMapped(c.font);
    EXPECT_EQ(GetPortTextFont(port), c.expected) << c.font;
    EXPECT_EQ(MappedFontNumber(c.font), c.expected) << c.font;
  }
  SetPort(outer);
  DisposePort(port);
  framework::ResetMappedFontNumbersForTests();
}

}  // namespace
