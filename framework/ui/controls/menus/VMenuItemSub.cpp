/*
 * Keeps a submenu pointer that stays null until a derived kind sets it, and passes look changes
 * and disposal on to that menu.
 */
#include "framework/ui/controls/menus/VMenuItemSub.h"

#include "framework/ui/controls/VMenu.h"

VMenuItemSub::VMenuItemSub(VMenu* menu, SInt32 commandNumber, VResourceFile* file,
                           ConstStr255Param text, SInt16 iconID)
    : VMenuItemText(menu, commandNumber, file, text, iconID, false, 0) {}

// The submenu is released first; the base destructors then delete the icon and leave the parent
// menu.
VMenuItemSub::~VMenuItemSub() {
  if (fSubMenu) fSubMenu->Release();
}

bool VMenuItemSub::HasSubMenu() { return true; }

void VMenuItemSub::SetLook(SInt16 look) {
  VMenuItemText::SetLook(look);
  if (fSubMenu) fSubMenu->SetLook(SInt8(look));
}

void VMenuItemSub::DisposeSubMenu(bool removeFromMenuList) {
  if (fSubMenu) fSubMenu->DisposeMenu(removeFromMenuList);
}

VMenu* VMenuItemSub::GetSubMenu() { return fSubMenu; }
