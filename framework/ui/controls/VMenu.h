// VMenu: a framework menu. Its platform menu is a custom menu of the Menu
// Manager whose definition procedure is FrameworkMenuDefProc; the
// procedure finds the object behind the platform menu and has it measure,
// draw, hit-test and highlight itself through a painter of the menu's look.
//
// A menu is bound to a command found by number through its owner frame (a
// top menu) or its parent menu (a submenu): choosing an item changes a
// command's value and sends the command's number up the owner frame's
// message chain. The platform menu exists only between Build and
// DisposeMenu; PopUpAt runs one whole build, choice and disposal, so a
// pop-up leaves no platform menu behind.
//
// The object's address is kept on its platform menu as the property
// 'tlbx'/'VMen' (pointer-sized), or in the menu record's tail when the Menu
// Manager keeps no properties (MenuPropertiesAvailable). Every live VMenu
// is registered, so a link left on a menu after its object went is never
// followed (IsLiveMenu).
//
// Menus are shared by reference count (IRefCountable: the creator holds the
// first reference): a control's copy retains its source's menu instead of
// building its own, and whoever would delete the menu releases it. The
// owner frame is not owned; a frame that goes before the menu clears it
// (SetOwnerFrame(nullptr)), after which a choice sends nothing.
#pragma once

#include "framework/core/IRefCountable.h"
#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"
#include "framework/ui/views/VCommand.h"
#include "platform/MacTypes.h"
#include "platform/ui/Menus.h"

class VFrame;
class VMenuItem;
class VPainter;
class VShortcut;
class VString;

inline constexpr OSType kFrameworkMenuCreator = 0x746C6278;  // 'tlbx'
inline constexpr OSType kMenuObjectTag = 0x564D656E;         // 'VMen'
inline constexpr OSType kChosenItemTag = 0x5649746D;         // 'VItm'

// The lowest system version whose menus the Appearance Manager's theme
// calls draw.
inline constexpr SInt32 kFirstThemeMenuSystem = 0x1000;

// The theme test of menus and menu items: a look of -1 (the default), 4 or 5
// on a system of kFirstThemeMenuSystem or later draws through the theme
// calls; every other look draws with the painter in the look's colours.
bool IsThemeMenuLook(SInt16 look);

class VMenu : public VObject, public IRefCountable, public VCommandMenu {
 public:
  // A top menu of the owner frame (not owned), or a submenu of the parent
  // menu; the command is looked up by number (FindCommand), null for 0 or a
  // number no one knows.
  VMenu(VFrame* ownerFrame, SInt32 commandNumber);
  VMenu(VMenu* parentMenu, SInt32 commandNumber);
  // DisposeMenu(false), then the menu is unregistered.
  ~VMenu() override;
  VMenu(const VMenu&) = delete;
  VMenu& operator=(const VMenu&) = delete;

  // -- the virtual slots, in their order --
  // Makes the platform menu (and those of the submenus) when it does not
  // exist; popUp or hierarchical menus go to the pop-up menu list, others to
  // the menu bar's, and only a menu-bar menu joins its command's menus.
  virtual void Build(VPainter* painter, bool popUp, bool hierarchical) = 0;
  // DeleteMenuRef, then the menu leaves its command's menus: no command
  // calls a disposed menu.
  virtual void DisposeMenu(bool removeFromMenuList);
  virtual VCommand* GetCommand();
  // The command's name or state changed; nothing in the base.
  void CommandChanged(VCommand* command) override;
  // The owner frame's FindCommand, else the parent menu's; null without
  // either.
  virtual VCommand* FindCommand(SInt32 number);
  // The choice of an item: the command's value becomes the item number (a
  // new VLong when it has none) and the command is sent with param 0.
  // Nothing without a command.
  virtual void ItemChosen(SInt16 item);
  // This menu when its platform menu has the id, else null (menus with
  // submenus search them too).
  virtual VMenu* FindMenuByID(MenuID menuID);
  virtual void SetSmall(bool small);
  // *width and *height hold the largest size allowed on entry and the
  // menu's size on return; nothing in the base.
  virtual void Measure(VPainter* painter, SInt16* width, SInt16* height);
  virtual void DrawItems(VPainter* painter, SInt16 width, SInt16 height);
  // One item plain or hilited, in the theme drawing.
  virtual void DrawItem(VPainter* painter, SInt16 width, SInt16 item, bool hilited);
  // The theme menu background (pop-up kind when small), or colour 33 with
  // lines of colour 0 at the left and top and 42 at the right and bottom.
  virtual void DrawBackground(VPainter* painter, SInt16 width, SInt16 height);
  // The item found at (h, v) relative to the menu's content, 0 for none
  // (disabled items are never found); *item receives it too. A scrolling
  // menu scrolls and hilites its arrows inside this call.
  virtual SInt16 FindItem(VPainter* painter, SInt16 width, SInt16 height, SInt16 h, SInt16 v,
                          SInt16 currentItem, SInt16* item);
  virtual void GetItemRect(SInt16 item, SInt16* left, SInt16* top, SInt16* width, SInt16* height);
  // Stores the look and has the platform menu, when there is one, sized
  // again.
  virtual void SetLook(SInt8 look);
  virtual bool CanHiliteItems();
  virtual SInt16 GetItemCount();
  // The item at the 1-based index; null in the base.
  virtual VMenuItem* GetItemAt(SInt16 index);
  // How far left of the pop-up point a shifted pop-up opens.
  virtual SInt16 GetPopUpOffset();
  // Draws one of the menu's items outside the menu (a menu button's face).
  virtual void DrawMenuItem(VPainter* painter, VMenuItem* item, SInt16 width, bool hilited);
  virtual bool IsCustomMenu();
  virtual bool HasThemeItemDrawing();
  // The item list of menus that keep one: an item joins it when made
  // (position above 0: that 1-based place, else the end) and leaves it when
  // destroyed. Nothing in the base.
  virtual void InsertItem(VMenuItem* item, SInt16 position);
  virtual void RemoveItem(VMenuItem* item);

  // The command went: the menu forgets it (and its items' commands of that
  // number). A menu that keeps items forgets theirs too.
  void CommandGone(VCommand* command) override;

  // -- non-virtual --
  // Shows the menu at a global point (shifted left by GetPopUpOffset when
  // asked) and carries out the choice: the chosen platform item's 'VItm'
  // property, when not 0, names the item; the menu of the chosen id
  // (FindMenuByID) runs ItemChosen. The platform menus are disposed before
  // returning, so the next pop-up builds them again.
  void PopUpAt(SInt32 h, SInt32 v, bool shiftLeft);
  // The nearest owner frame's HandleMessage (climbing parent menus) with
  // the command number as the message; nothing without one. A menu is not a
  // frame: the frame sees no sender.
  void SendCommand(VMenu* sender, SInt32 commandNumber, SInt32 param);
  // The nearest owner frame's shortcut for the command, null when none.
  VShortcut* FindShortcut(SInt32 commandNumber);
  // The nearest owner frame's painter (null without one), given back with
  // ReleasePainter.
  VPainter* GetPainter();
  void ReleasePainter();
  // Deletes the platform menu when there is one (DeleteMenu of its id
  // first when asked) and clears the field.
  void DeleteMenuRef(bool removeFromMenuList);
  // Links this object to the platform menu (property or record tail).
  void AttachToPlatformMenu(MenuRef menu);

  VFrame* GetOwnerFrame() const { return fOwnerFrame; }
  // Clears (null) or replaces the owner frame: a frame that goes before a
  // menu it shares clears it.
  void SetOwnerFrame(VFrame* frame) { fOwnerFrame = frame; }
  VMenu* GetParentMenu() const { return fParentMenu; }
  void GetTitle(VString& out) const { out.AssignString(fTitle); }
  void SetTitle(const VString& title) { fTitle.AssignString(title); }
  MenuRef GetMenuRef() const { return fMenuRef; }
  SInt8 GetLook() const { return fLook; }
  bool IsSmall() const { return fSmall; }
  // The theme test for the menu's own look.
  bool IsThemeDrawn() const { return IsThemeMenuLook(fLook); }

  // The item the definition procedure found at the last pop-up: the 'VItm'
  // property of LastTrackedMenu when set (which is then cleared), else of
  // this menu; 0 when there is none. The property is removed once read.
  SInt16 TakeChosenItem();
  // Where the found item goes when the Menu Manager keeps no properties.
  void NoteChosenItem(SInt16 item) { fChosenItem = item; }

 protected:
  // Build's first step: a custom platform menu on FrameworkMenuDefProc with
  // the first id from 1 that GetMenuHandle does not know, titled with the
  // title, inserted in the pop-up list (-1) when popUp or hierarchical, else
  // in the menu bar's (0). The field holds it; null when it cannot be made.
  // The caller links it (AttachToPlatformMenu) when its content is in.
  MenuRef CreatePlatformMenu(bool popUp, bool hierarchical);
  // Joins or leaves the command's menus (no command: nothing). Only a
  // menu that joined leaves: the command of one that never joined may be
  // gone without telling it.
  void JoinCommandMenus();
  void LeaveCommandMenus();

  VFrame* fOwnerFrame = nullptr;
  VMenu* fParentMenu = nullptr;
  VCommand* fCommand = nullptr;
  bool fJoinedCommand = false;
  VStr<255> fTitle;
  MenuRef fMenuRef = nullptr;
  SInt8 fLook = -1;
  bool fSmall = false;

 private:
  SInt16 fChosenItem = 0;
};

// Whether the object is a VMenu that still exists.
bool IsLiveMenu(const void* object);

// The menus' part of the framework's start and end: InitMenus asks once
// whether the Menu Manager keeps menu item properties (MenuPropertiesAvailable
// keeps the answer); TermMenus has nothing to release.
void InitMenus();
void TermMenus();

namespace framework {
// How many times InitMenus and TermMenus ran since the process started.
SInt32 InitMenusCount();
SInt32 TermMenusCount();
}  // namespace framework
