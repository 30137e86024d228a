/*
 * Copies an installed menu's item texts into strings for the language core's dialog variables,
 * through a hook that is set here and cleared to null on removal.
 */
#include "app/DialogVariableServices.h"

#include "language/core/DialogVariables.h"
#include "platform/ui/Menus.h"

namespace app {

namespace {

bool InstalledMenuItems(SInt16 id, std::vector<std::string>* items) {
  MenuRef menu = GetMenuHandle(id);
  // An unknown menu leaves *items untouched; a menu without items gives true and an empty list.
  if (menu == nullptr) return false;
  items->clear();
  for (UInt16 item = 1; item <= CountMenuItems(menu); ++item) {
    Str255 text = {0};
    GetMenuItemText(menu, item, text);
    // The first byte is the length: 4 followed by "Undo" gives the four characters from text + 1.
    items->emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  return true;
}

}  // namespace

void InstallDialogVariableServices() {
  DialogVariableServices().installedMenuItems = InstalledMenuItems;
}

void RemoveDialogVariableServices() { DialogVariableServices().installedMenuItems = nullptr; }

}  // namespace app
