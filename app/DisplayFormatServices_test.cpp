// The framework's number texts and formats once the server has given them the
// language's routines.
#include "app/DisplayFormatServices.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/system/LanguageBridge.h"
#include "shell/ApplicationGlobals.h"

namespace app {
namespace {

std::string Text(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

class DisplayFormatServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char chars[10] = {'#', '^', '*', '0', '.', ';', ' ', '&', 0, '-'};
    for (int i = 0; i < 10; ++i)
      shell::AppGlobals().displayFormats[size_t(i)] = SInt16(UInt8(chars[i]));
    InstallDisplayFormatServices();
  }
  void TearDown() override {
    RemoveDisplayFormatServices();
    shell::AppGlobals().displayFormats = {};
  }
};

TEST_F(DisplayFormatServicesTest, FrameworkNamesReachTheLanguageRoutines) {
  // The framework's stand-in writes 1e-05 and 15 digits.
  const double small = 1e-5;
  Str255 text;
  RealToText(&small, text, true);
  EXPECT_EQ(Text(text), "0.00001");

  const double third = 1.0 / 3.0;
  RealToText(&third, text, true);
  EXPECT_EQ(Text(text), "0.3333333333333333148");

  Str255 number = {6, '1', '2', '3', '4', '.', '5'};
  ApplyDisplayFormat(number, reinterpret_cast<ConstStringPtr>("\012###,##0.00"));
  EXPECT_EQ(Text(number), "1,234.50");

  Str255 phone = {7, '5', '5', '5', '1', '2', '3', '4'};
  ApplyTextDisplayFormat(phone, reinterpret_cast<ConstStringPtr>("\016(###) ###-####"));
  EXPECT_EQ(Text(phone), "() 555-1234");
}

TEST_F(DisplayFormatServicesTest, TheScientificFormatReadsTheNumberThatTravelsWithTheText) {
  // The text alone holds fewer digits than the number.
  Str255 number = {3, '1', '2', '3'};
  ApplyDisplayFormat(number, reinterpret_cast<ConstStringPtr>("\002&4"), 1234.5678);
  EXPECT_EQ(Text(number), "1.235e+03");
  // Without the number the text is read back.
  Str255 plain = {3, '1', '2', '3'};
  ApplyDisplayFormat(plain, reinterpret_cast<ConstStringPtr>("\002&4"));
  EXPECT_EQ(Text(plain), "1.230e+02");
}

}  // namespace
}  // namespace app
