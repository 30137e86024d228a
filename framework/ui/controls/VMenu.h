// VMenu: a framework menu. Its system menu is a custom menu of the Menu
// Manager whose definition procedure is FrameworkMenuDefProc; the
// procedure finds the object behind the system menu and has it measure,
// draw, hit-test and highlight itself through a painter of the menu's look.
//
// The object's address is kept on its system menu as the property
// 'tlbx'/'VMen' (pointer-sized), or in the menu record's tail when the Menu
// Manager keeps no properties (MenuPropertiesAvailable). Every live VMenu
// is registered, so a link left on a menu after its object went is never
// followed (IsLiveMenu).
//
// This is the abstract base the menus of the controls build on; the
// operations come in the order the definition procedure knows them.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "platform/ui/Menus.h"

class VPainter;

inline constexpr OSType kFrameworkMenuCreator = 0x746C6278;  // 'tlbx'
inline constexpr OSType kMenuObjectTag = 0x564D656E;         // 'VMen'
inline constexpr OSType kChosenItemTag = 0x5649746D;         // 'VItm'

class VMenu : public VObject {
 public:
  // A menu drawn in a look (-1: the theme's default).
  explicit VMenu(SInt8 look);
  // Unlinks and releases the system menu.
  ~VMenu() override;
  VMenu(const VMenu&) = delete;
  VMenu& operator=(const VMenu&) = delete;

  // Lowers *width and *height to the size the menu needs.
  virtual void Measure(VPainter* painter, SInt16* width, SInt16* height) = 0;
  // Draws the items inside the menu's frame.
  virtual void DrawItems(VPainter* painter, SInt16 width, SInt16 height) = 0;
  // Draws one item highlighted or not in theme mode.
  virtual void DrawItemHilite(VPainter* painter, SInt16 width, SInt16 item, bool on) = 0;
  // Draws the menu's box.
  virtual void DrawFrame(VPainter* painter, SInt16 width, SInt16 height) = 0;
  // The item to select for the mouse at (x, y); *itemUnderMouse the item
  // under it.
  virtual SInt16 FindItem(VPainter* painter, SInt16 width, SInt16 height, SInt16 x, SInt16 y,
                          SInt16 currentItem, SInt16* itemUnderMouse) = 0;
  // The item's box relative to the menu.
  virtual void GetItemBounds(SInt16 item, SInt16* x, SInt16* y, SInt16* width, SInt16* height) = 0;
  virtual bool HasHilite();
  virtual SInt16 GetLastItem();
  virtual bool UsesThemeHilite();

  SInt8 GetLook() const { return fLook; }
  void SetLook(SInt8 look) { fLook = look; }
  // Makes the system menu (a custom menu with FrameworkMenuDefProc) and
  // links this object to it; an error when the menu cannot be made.
  OSStatus MakeSystemMenu(MenuID menuID);
  MenuRef GetSystemMenu() const { return fMenu; }
  // The item the definition procedure chose at the last pop-up: the
  // 'VItm' property of LastTrackedMenu when set (which is then cleared),
  // else of this menu; 0 when there is none. The property is removed once
  // read.
  SInt16 TakeChosenItem();
  // Where the chosen item goes when the Menu Manager keeps no properties.
  void NoteChosenItem(SInt16 item) { fChosenItem = item; }

 private:
  SInt8 fLook;
  MenuRef fMenu = nullptr;
  SInt16 fChosenItem = 0;
};

// Whether the object is a VMenu that still exists.
bool IsLiveMenu(const void* object);
