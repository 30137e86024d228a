// Items with a hierarchical submenu, which the item creates once and owns.
// The base keeps the submenu and hands the look and the disposal on to it;
// each kind makes its own menu: a colour or pattern grid, the font list, or
// a text menu loaded from a menu resource (made at once by its constructor).
// An item without a command has no submenu.
#pragma once

#include "framework/ui/controls/menus/VMenuItem.h"

class VMenuItemSub : public VMenuItemText {
 public:
  // From a menu resource entry, like VMenuItemText: appended, not checkable,
  // no submenu yet.
  VMenuItemSub(VMenu* menu, SInt32 commandNumber, VResourceFile* file, ConstStr255Param text,
               SInt16 iconID);
  // Releases the submenu.
  ~VMenuItemSub() override;

  bool HasSubMenu() override;
  // Also the submenu's look.
  void SetLook(SInt16 look) override;

  // -- slots of its own --
  // The submenu, made on the first call (later calls answer the same one);
  // null without a command.
  virtual VMenu* CreateSubMenu(VPainter* painter) = 0;
  // The submenu's DisposeMenu, when there is one.
  virtual void DisposeSubMenu(bool removeFromMenuList);
  virtual VMenu* GetSubMenu();

 protected:
  VMenu* fSubMenu = nullptr;
};

// A colour grid (VColorMenu) under the item's command.
class VMenuItemSubColor : public VMenuItemSub {
 public:
  VMenuItemSubColor(VMenu* menu, SInt32 commandNumber, VResourceFile* file, ConstStr255Param text,
                    SInt16 iconID);
  VMenu* CreateSubMenu(VPainter* painter) override;
};

// A pattern grid (VPatternMenu) under the item's command.
class VMenuItemSubPattern : public VMenuItemSub {
 public:
  VMenuItemSubPattern(VMenu* menu, SInt32 commandNumber, VResourceFile* file, ConstStr255Param text,
                      SInt16 iconID);
  VMenu* CreateSubMenu(VPainter* painter) override;
};

// The font list (VFontMenu) of the font kind (1 for 'FONT', 0 for 'FNTT').
class VMenuItemSubFont : public VMenuItemSub {
 public:
  VMenuItemSubFont(VMenu* menu, SInt32 commandNumber, VResourceFile* file, ConstStr255Param text,
                   SInt16 iconID, UInt8 fontKind);
  VMenu* CreateSubMenu(VPainter* painter) override;
  UInt8 GetFontKind() const { return fFontKind; }

 protected:
  UInt8 fFontKind;
};

// A text menu (VTextMenu) loaded at once from the menu resource of the id in
// the file, when the item has a command; the item shows the submenu's title.
class VMenuItemSubText : public VMenuItemSub {
 public:
  VMenuItemSubText(VMenu* menu, VPainter* painter, SInt32 commandNumber, VResourceFile* file,
                   ConstStr255Param text, SInt16 iconID, SInt16 menuResourceID);
  VMenu* CreateSubMenu(VPainter* painter) override;
  void GetText(VString& out) override;
};
