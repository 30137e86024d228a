// A process's menu bar: a root menu whose items carry the bar's menus as
// submenus, a reference count, and the two flags for the application menu's
// Quit and Preferences commands. Every process table entry holds one
// reference; the bar shown is that of the process owning the front document
// window (see EventRouting.h).
//
// Around the class: the application-level wrappers that act on the shown bar
// when the running process owns it and on the process's own bar otherwise,
// and the numbered standard items (positions 1 to 33) through which methods
// and plug-ins enable and test the Edit, File and Quit items.
#pragma once

#include "platform/MacTypes.h"
#include "platform/Memory.h"
#include "platform/ui/Menus.h"

namespace shell {

class VQ7MenuBar {
 public:
  // Mode 0: a new empty root menu; 1: a duplicate of the current root menu;
  // 2: the current root menu itself; any other mode: no root menu. One
  // reference, held by the creator.
  explicit VQ7MenuBar(SInt16 mode = 0);
  virtual ~VQ7MenuBar();
  VQ7MenuBar(const VQ7MenuBar&) = delete;
  VQ7MenuBar& operator=(const VQ7MenuBar&) = delete;

  SInt32 Retain() { return ++refCount_; }
  // Deletes the bar when the count reaches 0 or below; returns what is left.
  SInt32 Release();
  SInt32 RefCount() const { return refCount_; }

  MenuRef RootMenu() const { return root_; }
  // Whether the root menu is the application's current one.
  bool IsInstalled() const;
  // Makes the root menu the application's and applies the two flags.
  void Install();
  // The submenu of item `index` of the root menu.
  MenuRef GetSubmenu(UInt16 index) const;
  // Position 0 appends; -1 puts the menu among the hierarchical menus; any
  // other position inserts before the item whose submenu has that id
  // (nothing when none has).
  void InsertSubmenu(MenuRef menu, SInt16 position);
  // Depth first, items from last to first; the root matches its own id.
  MenuRef FindMenu(MenuID id) const;
  // A match among the root's items deletes the item; a deeper match only
  // detaches the submenu.
  void RemoveSubmenu(MenuID id);
  // Answer the command's previous state for the installed bar, else the
  // previous flag.
  bool SetQuitEnabled(bool enable);
  bool SetPreferencesEnabled(bool enable);
  bool IsQuitEnabled() const;
  bool IsPreferencesEnabled() const;

 private:
  bool SetCommandEnabled(MenuCommand command, UInt8* flag, bool enable, UInt16 key);

  MenuRef root_ = nullptr;
  SInt32 refCount_ = 1;
  UInt8 quitEnabled_ = 1;
  UInt8 preferencesEnabled_ = 1;
};

// Null bars are ignored (answer 0).
SInt32 RetainMenuBar(VQ7MenuBar* bar);
SInt32 ReleaseMenuBar(VQ7MenuBar* bar);

// Program-wide state the application's start-up fills: its own bar, the
// standard menus 400 to 404, whether it offers Preferences.
inline VQ7MenuBar* ApplicationMenuBar = nullptr;
inline MenuRef StandardMenus[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
inline bool OffersPreferences = true;

inline constexpr MenuID kEditMenuID = 262;
inline constexpr MenuID kDialogEditMenuID = 1500;
inline constexpr MenuID kAppleMenuID = 1;
inline constexpr MenuID kKeptByDialogsMenuID = 151;
inline constexpr UInt32 kQuitItemCode = 0x01900008;
inline constexpr UInt32 kPreferencesItemCode = 0x0106000B;

void DisableMenusExcept(VQ7MenuBar* bar, MenuID keptID);
// As DisableMenusExcept with nothing kept, skipping menus 1500 and 151, and
// recording each (menu, item) it disables in the save handle.
void DisableMenusSaving(VQ7MenuBar* bar, Handle saved);
void RestoreSavedMenus(Handle saved);
void EnableAllMenus(VQ7MenuBar* bar);

void InvalAppMenuBar();
void HiliteAppMenu(MenuID id);
MenuRef GetAppMenuHandle(MenuID id);
void DeleteAppMenu(MenuID id);
void DisposeAppMenu(MenuRef menu);
void SetCurrentProcessMenuBar(VQ7MenuBar* bar);
void EnableQuitCommand(bool enable);
void EnablePreferencesCommand(bool enable);

// The item code of a standard position (only its low 8 bits count), 0 for
// none.
UInt32 StandardItemCode(SInt32 position);
// The menu of an item code (null when unknown or the item is out of range);
// *item receives the item number (0 with null).
MenuRef GetStandardMenuItem(UInt32 itemCode, MenuItemIndex* item);
void EnableStandardItem(UInt32 itemCode, bool enable);
bool IsStandardItemEnabled(UInt32 itemCode);
MenuRef SetStandardItemText(UInt32 itemCode, ConstStr255Param text);
UInt32 QuitItemIfEnabled(bool check);
UInt32 PreferencesItemIfEnabled(bool check);
// Positions 1 to 33: byte 255 leaves the item, 1 enables it, any other
// value disables it.
void SetMenuItemsEnabled(const UInt8 list[33]);
// For positions where wanted is not 0 and out still holds 255: 1 enabled,
// else 0.
void GetMenuItemsEnabled(const UInt8 wanted[33], UInt8 out[33]);

}  // namespace shell
