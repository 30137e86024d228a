// The list boxes' program-wide defaults: made when the framework starts
// (through the hooks app/ installs), deleted when it ends, and made on first
// use without the start.
#include "forms/listbox/ui/GridDefaults.h"

#include <gtest/gtest.h>

#include "forms/listbox/ui/VGridFont.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"

namespace {

class GridDefaultsTest : public FrameworkTest {
 protected:
  void TearDown() override {
    EndGridDefaults();
    HostHooks().startListBoxes = nullptr;
    HostHooks().endListBoxes = nullptr;
    FrameworkTest::TearDown();
  }
};

TEST_F(GridDefaultsTest, TheFrameworkMakesAndEndsTheDefaults) {
  TermFramework();
  InstallListBoxHooks();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  ASSERT_NE(GridDefaults().cellFont, nullptr);
  ASSERT_NE(GridDefaults().headerFont, nullptr);
  ASSERT_NE(GridDefaults().cellFormat, nullptr);
  // Two fonts of their own, at the constructor's values.
  EXPECT_NE(GridDefaults().cellFont, GridDefaults().headerFont);
  for (VGridFont* font : {GridDefaults().cellFont, GridDefaults().headerFont}) {
    EXPECT_EQ(font->GetStyleSheetId(), -1);
    EXPECT_EQ(font->GetFontNumber(), 1);
    EXPECT_EQ(font->GetFontSize(), 9);
    EXPECT_EQ(font->GetFace(), 0);
    EXPECT_EQ(font->GetAlignment(), kGridAlignDefault);
    EXPECT_EQ(font->GetTextColor(), -1);
  }
  TermFramework();
  EXPECT_EQ(GridDefaults().cellFont, nullptr);
  EXPECT_EQ(GridDefaults().headerFont, nullptr);
  EXPECT_EQ(GridDefaults().cellFormat, nullptr);
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
}

// Without the start a default is made at its first use; a reset puts the
// values back.
TEST_F(GridDefaultsTest, DefaultsAreMadeOnFirstUseAndReset) {
  EndGridDefaults();
  VGridFont& cell = DefaultCellFont();
  EXPECT_EQ(&DefaultCellFont(), &cell);
  cell.SetFontSize(30);
  DefaultHeaderFont().SetBold(true);
  (void)DefaultCellFormat();
  ResetGridDefaults();
  EXPECT_EQ(DefaultCellFont().GetFontSize(), 9);
  EXPECT_FALSE(DefaultHeaderFont().IsBold());
  EXPECT_NE(GridDefaults().cellFormat, nullptr);
}

}  // namespace
