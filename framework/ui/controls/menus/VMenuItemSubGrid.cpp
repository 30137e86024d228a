// The submenu items of the two grid menus: a colour menu or a pattern menu
// on the item's command, made on the first call.
#include "framework/ui/controls/menus/VColorMenu.h"
#include "framework/ui/controls/menus/VMenuItemSub.h"
#include "framework/ui/controls/menus/VPatternMenu.h"

VMenuItemSubColor::VMenuItemSubColor(VMenu* menu, SInt32 commandNumber, VResourceFile* file,
                                     ConstStr255Param text, SInt16 iconID)
    : VMenuItemSub(menu, commandNumber, file, text, iconID) {}

VMenu* VMenuItemSubColor::CreateSubMenu(VPainter*) {
  if (!fSubMenu && GetCommand()) fSubMenu = new VColorMenu(fMenu, GetCommandNumber());
  return fSubMenu;
}

VMenuItemSubPattern::VMenuItemSubPattern(VMenu* menu, SInt32 commandNumber, VResourceFile* file,
                                         ConstStr255Param text, SInt16 iconID)
    : VMenuItemSub(menu, commandNumber, file, text, iconID) {}

VMenu* VMenuItemSubPattern::CreateSubMenu(VPainter*) {
  if (!fSubMenu && GetCommand()) fSubMenu = new VPatternMenu(fMenu, GetCommandNumber());
  return fSubMenu;
}
