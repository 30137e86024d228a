// The installed menus reach the dialog variables of the language core
// through the hook app/ fills.
#include "app/DialogVariableServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/core/DialogVariables.h"
#include "language/core/LangArrays.h"
#include "platform/ui/Menus.h"

namespace {

TEST(DialogVariableServicesTest, AMenuOfTheMenuBarFillsATextArray) {
  app::InstallDialogVariableServices();
  MenuRef menu = NewMenu(600, reinterpret_cast<ConstStr255Param>("\x04" "Edit"));
  AppendMenuItemText(menu, reinterpret_cast<ConstStr255Param>("\x04" "Undo"));
  AppendMenuItemText(menu, reinterpret_cast<ConstStr255Param>("\x03" "Cut"));
  InsertMenu(menu, 0);
  ReleaseMenu(menu);  // the menu bar keeps it

  auto* table = new VQ7Variables;
  const UInt8 name[] = "\x01" "a";
  FillTextArrayFromMenu(table, name, 600);
  LangValue v;
  table->GetValue(name, &v, nullptr, nullptr, nullptr);
  std::vector<std::string> items;
  for (SInt32 i = 1; v.type == kTextArrayType && i <= v.array.count; ++i) {
    Str255 s;
    GetTextArrayElement(&v, i, s, 255);
    items.emplace_back(reinterpret_cast<const char*>(s + 1), s[0]);
  }
  EXPECT_EQ(items, (std::vector<std::string>{"Undo", "Cut"}));
  // Without the hook the menu bar is out of reach: with no 'MENU' 600
  // either, the variable stays as it was.
  app::RemoveDialogVariableServices();
  const UInt8 other[] = "\x01" "b";
  FillTextArrayFromMenu(table, other, 600);
  EXPECT_FALSE(table->GetValue(other, nullptr, nullptr, nullptr, nullptr));
  table->Release();
  platform::sim::ResetMenus();
}

}  // namespace
