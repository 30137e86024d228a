// The installed menus reach the dialog variables of the language core
// through the hook app/ fills.
#include "app/DialogVariableServices.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "language/core/DialogVariables.h"
#include "language/core/LangArrays.h"
#include "platform/ui/Menus.h"

namespace {

// A length-prefixed copy of a name.
std::vector<UInt8> P(std::string_view s) {
  std::vector<UInt8> p(1, UInt8(s.size()));
  p.insert(p.end(), s.begin(), s.end());
  return p;
}

TEST(DialogVariableServicesTest, AMenuOfTheMenuBarFillsATextArray) {
  app::InstallDialogVariableServices();
  MenuRef menu = NewMenu(600, P("Edit").data());
  AppendMenuItemText(menu, P("Undo").data());
  AppendMenuItemText(menu, P("Cut").data());
  InsertMenu(menu, 0);
  ReleaseMenu(menu);  // the menu bar keeps it

  auto* table = new VQ7Variables;
  FillTextArrayFromMenu(table, P("a").data(), 600);
  LangValue v;
  table->GetValue(P("a").data(), &v, nullptr, nullptr, nullptr);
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
  FillTextArrayFromMenu(table, P("b").data(), 600);
  EXPECT_FALSE(table->GetValue(P("b").data(), nullptr, nullptr, nullptr, nullptr));
  table->Release();
  platform::sim::ResetMenus();
}

}  // namespace
