#include "framework/ui/controls/VMenu.h"

#include <algorithm>
#include <vector>

#include "framework/ui/controls/FrameworkMenuDef.h"

namespace {

// The VMenus that exist, so that a stale link is never followed.
std::vector<const VMenu*>& LiveMenus() {
  static std::vector<const VMenu*> live;
  return live;
}

}  // namespace

bool IsLiveMenu(const void* object) {
  const auto& live = LiveMenus();
  return object && std::find(live.begin(), live.end(), object) != live.end();
}

VMenu::VMenu(SInt8 look) : fLook(look) { LiveMenus().push_back(this); }

VMenu::~VMenu() {
  auto& live = LiveMenus();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (fMenu) {
    SetMenuObject(fMenu, nullptr);
    if (LastTrackedMenu() == fMenu) LastTrackedMenu() = nullptr;
    ReleaseMenu(fMenu);
  }
}

bool VMenu::HasHilite() { return false; }
SInt16 VMenu::GetLastItem() { return 0; }
bool VMenu::UsesThemeHilite() { return false; }

OSStatus VMenu::MakeSystemMenu(MenuID menuID) {
  if (fMenu) return noErr;
  const MenuDefSpec spec{kMenuDefProcPtr, FrameworkMenuDefProc};
  MenuRef menu = nullptr;
  // The link comes after the menu exists: the messages of its making find
  // no object and do nothing, then the size is taken once linked.
  if (const OSStatus err = CreateCustomMenu(&spec, menuID, 0, &menu); err != noErr) return err;
  fMenu = menu;
  SetMenuObject(menu, this);
  CalcMenuSize(menu);
  return noErr;
}

SInt16 VMenu::TakeChosenItem() {
  if (!MenuPropertiesAvailable()) {
    const SInt16 item = fChosenItem;
    fChosenItem = 0;
    return item;
  }
  MenuRef from = LastTrackedMenu() ? LastTrackedMenu() : fMenu;
  LastTrackedMenu() = nullptr;
  SInt16 item = 0;
  UInt32 size = 0;
  if (!from || GetMenuItemProperty(from, 0, kFrameworkMenuCreator, kChosenItemTag, sizeof item,
                                   &size, &item) != noErr)
    return 0;
  // Taken once: a later pop-up dismissed without a choice must not give
  // this item again.
  (void)RemoveMenuItemProperty(from, 0, kFrameworkMenuCreator, kChosenItemTag);
  return item;
}
