/*
 * Manages per-process menu bars and the commands that act on them. A bar wraps a root menu and
 * remembers whether Quit and Preferences are enabled, so that the state can be set while another
 * bar is shown and applied on installation. The application-level functions first ask whether the
 * running process owns the shown bar: if so they use the platform's menu calls, otherwise they
 * search or change the process's own bar or do nothing. Standard item codes lead either to those
 * two commands or to an item of the Edit menu or menus 400 to 404.
 */
#include "shell/ui/Q7MenuBar.h"

#include <cstring>

#include "shell/ProcessTable.h"
#include "shell/ui/EventRouting.h"

namespace shell {
namespace {

const MenuCommand kQuitCommand = MakeOSType("quit");
const MenuCommand kPreferencesCommand = MakeOSType("pref");

// May be null, so callers test the result before using it.
VQ7MenuBar* RunningProcessBar() { return GetProcessMenuBar(GetCurrentProcessNumber()); }

MenuRef FindIn(MenuRef menu, MenuID id, int depth) {
  // The depth limit ends the recursion even if submenus form a cycle.
  if (!menu || depth > 16) return nullptr;
  if (GetMenuID(menu) == id) return menu;
  for (UInt16 i = CountMenuItems(menu); i >= 1; --i) {
    MenuRef sub = nullptr;
    GetMenuItemHierarchicalMenu(menu, i, &sub);
    if (MenuRef m = FindIn(sub, id, depth + 1)) return m;
  }
  return nullptr;
}

// Detaches a deeper match; true when found.
bool DetachIn(MenuRef menu, MenuID id, int depth) {
  if (!menu || depth > 16) return false;
  for (UInt16 i = CountMenuItems(menu); i >= 1; --i) {
    MenuRef sub = nullptr;
    GetMenuItemHierarchicalMenu(menu, i, &sub);
    if (!sub) continue;
    // The submenu's ID is tested from its parent, because detaching means clearing the parent's
    // item. The order is that of FindIn, so both reach the same match first.
    if (GetMenuID(sub) == id) {
      SetMenuItemHierarchicalMenu(menu, i, nullptr);
      return true;
    }
    if (DetachIn(sub, id, depth + 1)) return true;
  }
  return false;
}

// Copied byte for byte into the save handle and back, so writer and reader must agree on this
// layout. It takes no reference: the menu has to exist until RestoreSavedMenus has run.
struct SavedMenuItem {
  MenuRef menu;
  SInt32 item;
};

template <typename F>
void ForEachBarMenu(VQ7MenuBar* bar, F f) {
  if (!bar || !bar->RootMenu()) return;
  // Visits only the root's direct submenus; root items without one are skipped.
  for (UInt16 i = 1; i <= CountMenuItems(bar->RootMenu()); ++i)
    if (MenuRef m = bar->GetSubmenu(i)) f(m);
}

}  // namespace

VQ7MenuBar::VQ7MenuBar(SInt16 mode) {
  switch (mode) {
    case 0: root_ = NewMenu(0, reinterpret_cast<const unsigned char*>("")); break;
    case 1: {
      MenuRef current = AcquireRootMenu();
      DuplicateMenu(current, &root_);
      // The duplicate is the bar's own, so the reference taken on the current root is given back;
      // mode 2 keeps its reference for the destructor to release.
      ReleaseMenu(current);
      break;
    }
    case 2: root_ = AcquireRootMenu(); break;
    default: break;
  }
}

VQ7MenuBar::~VQ7MenuBar() { ReleaseMenu(root_); }

SInt32 VQ7MenuBar::Release() {
  // The count is copied first because the member no longer exists after the delete. Bars released
  // this way must have been created with new.
  const SInt32 left = --refCount_;
  if (left <= 0) delete this;
  return left;
}

bool VQ7MenuBar::IsInstalled() const {
  if (!root_) return false;
  MenuRef current = AcquireRootMenu();
  // Only the pointer values are compared afterwards, so the reference can be given back first.
  ReleaseMenu(current);
  return current == root_;
}

void VQ7MenuBar::Install() {
  if (!root_) return;
  // The root must be set before the flags are applied, since the command calls with a null menu
  // act on the current root.
  SetRootMenu(root_);
  if (OffersPreferences) {
    if (preferencesEnabled_)
      EnableMenuCommand(nullptr, kPreferencesCommand);
    else
      DisableMenuCommand(nullptr, kPreferencesCommand);
  }
  if (quitEnabled_)
    EnableMenuCommand(nullptr, kQuitCommand);
  else
    DisableMenuCommand(nullptr, kQuitCommand);
}

MenuRef VQ7MenuBar::GetSubmenu(UInt16 index) const {
  MenuRef sub = nullptr;
  GetMenuItemHierarchicalMenu(root_, index, &sub);
  return sub;
}

void VQ7MenuBar::InsertSubmenu(MenuRef menu, SInt16 position) {
  if (!root_ || !menu) return;
  Str255 title;
  GetMenuTitle(menu, title);
  if (position == 0) {
    AppendMenuItemText(root_, title);
    // The item just appended is the last one, so the count is its index.
    SetMenuItemHierarchicalMenu(root_, CountMenuItems(root_), menu);
    return;
  }
  if (position == -1) {
    // The platform files hierarchical menus under the current root menu.
    MenuRef previous = AcquireRootMenu();
    // The bar's root is made current just for the insertion and the previous root is put back;
    // without the swap the menu would be filed under whichever bar is shown.
    SetRootMenu(root_);
    InsertMenu(menu, -1);
    SetRootMenu(previous);
    ReleaseMenu(previous);
    return;
  }
  for (UInt16 i = CountMenuItems(root_); i >= 1; --i) {
    MenuRef sub = GetSubmenu(i);
    if (sub && GetMenuID(sub) == position) {
      // Insertion happens after the given item: for a match at item 3, inserting after 2 makes the
      // new item number 3 and moves the match to 4.
      InsertMenuItemText(root_, title, MenuItemIndex(i - 1));
      SetMenuItemHierarchicalMenu(root_, i, menu);
      return;
    }
  }
}

MenuRef VQ7MenuBar::FindMenu(MenuID id) const { return FindIn(root_, id, 0); }

void VQ7MenuBar::RemoveSubmenu(MenuID id) {
  if (!root_) return;
  // Stops at the first match, so another menu with the same ID further towards the front stays.
  for (UInt16 i = CountMenuItems(root_); i >= 1; --i) {
    MenuRef sub = GetSubmenu(i);
    if (sub && GetMenuID(sub) == id) {
      DeleteMenuItem(root_, i);
      return;
    }
    if (sub && FindIn(sub, id, 1) && DetachIn(sub, id, 1)) return;
  }
}

// The flag is stored even when the bar is not installed, and Install applies it later. For an
// installed bar the live command is changed too, and its real state is returned in place of the
// old flag.
bool VQ7MenuBar::SetCommandEnabled(MenuCommand command, UInt8* flag, bool enable, UInt16 key) {
  const bool previousFlag = *flag != 0;
  *flag = enable ? 1 : 0;
  if (!IsInstalled()) return previousFlag;
  const bool was = IsMenuCommandEnabled(nullptr, command);
  if (enable) {
    MenuRef menu = nullptr;
    MenuItemIndex item = 0;
    // Enabling also sets the command's key equivalent, even if the command was enabled already.
    if (GetIndMenuItemWithCommandID(nullptr, command, 1, &menu, &item) == noErr)
      SetItemCmd(menu, item, key);
  }
  if (was != enable) {
    if (enable)
      EnableMenuCommand(nullptr, command);
    else
      DisableMenuCommand(nullptr, command);
  }
  return was;
}

bool VQ7MenuBar::SetQuitEnabled(bool enable) {
  return SetCommandEnabled(kQuitCommand, &quitEnabled_, enable, 'Q');
}

bool VQ7MenuBar::SetPreferencesEnabled(bool enable) {
  return SetCommandEnabled(kPreferencesCommand, &preferencesEnabled_, enable, ',');
}

bool VQ7MenuBar::IsQuitEnabled() const {
  // An installed bar answers from the live menu, which may have been changed without going through
  // the flag.
  return IsInstalled() ? IsMenuCommandEnabled(nullptr, kQuitCommand) : quitEnabled_ != 0;
}

bool VQ7MenuBar::IsPreferencesEnabled() const {
  return IsInstalled() ? IsMenuCommandEnabled(nullptr, kPreferencesCommand)
                       : preferencesEnabled_ != 0;
}

SInt32 RetainMenuBar(VQ7MenuBar* bar) { return bar ? bar->Retain() : 0; }
SInt32 ReleaseMenuBar(VQ7MenuBar* bar) { return bar ? bar->Release() : 0; }

void DisableMenusExcept(VQ7MenuBar* bar, MenuID keptID) {
  ForEachBarMenu(bar, [&](MenuRef m) {
    const MenuID id = GetMenuID(m);
    if (id == keptID) return;
    // Item 0 stands for the whole menu; in the Apple menu only item 1 is disabled, so its other
    // items stay usable.
    DisableMenuItem(m, id == kAppleMenuID ? 1 : 0);
  });
  InvalAppMenuBar();
}

void DisableMenusSaving(VQ7MenuBar* bar, Handle saved) {
  ForEachBarMenu(bar, [&](MenuRef m) {
    const MenuID id = GetMenuID(m);
    if (id == kDialogEditMenuID || id == kKeptByDialogsMenuID) return;
    const SavedMenuItem record{m, id == kAppleMenuID ? 1 : 0};
    DisableMenuItem(m, MenuItemIndex(record.item));
    // Records are appended, so those already in the handle are kept and will be restored as well.
    // With a null handle the menus are disabled without a record.
    if (saved) PtrAndHand(&record, saved, Size(sizeof record));
  });
  InvalAppMenuBar();
}

void RestoreSavedMenus(Handle saved) {
  if (!saved || !*saved) return;
  // Whole records only; leftover bytes at the end are ignored.
  const Size count = GetHandleSize(saved) / Size(sizeof(SavedMenuItem));
  for (Size i = 0; i < count; ++i) {
    SavedMenuItem record;
    // Copying into a local avoids reading a struct through a byte pointer that may not be aligned
    // for it.
    std::memcpy(&record, *saved + i * Size(sizeof record), sizeof record);
    EnableMenuItem(record.menu, MenuItemIndex(record.item));
  }
}

void EnableAllMenus(VQ7MenuBar* bar) {
  ForEachBarMenu(bar, [](MenuRef m) { EnableMenuItem(m, GetMenuID(m) == kAppleMenuID ? 1 : 0); });
  InvalAppMenuBar();
}

void InvalAppMenuBar() {
  if (ProcessOwnsShownMenuBar()) InvalMenuBar();
}

void HiliteAppMenu(MenuID id) {
  if (ProcessOwnsShownMenuBar()) HiliteMenu(id);
}

MenuRef GetAppMenuHandle(MenuID id) {
  // The platform lookup covers the shown bar, so a process that does not own it must search its
  // own bar instead.
  if (ProcessOwnsShownMenuBar()) return GetMenuHandle(id);
  VQ7MenuBar* bar = RunningProcessBar();
  return bar ? bar->FindMenu(id) : nullptr;
}

void DeleteAppMenu(MenuID id) {
  if (ProcessOwnsShownMenuBar()) {
    DeleteMenu(id);
    return;
  }
  if (VQ7MenuBar* bar = RunningProcessBar()) bar->RemoveSubmenu(id);
}

void DisposeAppMenu(MenuRef menu) { DisposeMenu(menu); }

void SetCurrentProcessMenuBar(VQ7MenuBar* bar) {
  SetProcessMenuBar(GetCurrentProcessNumber(), bar);
}

void EnableQuitCommand(bool enable) {
  if (VQ7MenuBar* bar = RunningProcessBar()) bar->SetQuitEnabled(enable);
}

void EnablePreferencesCommand(bool enable) {
  if (VQ7MenuBar* bar = RunningProcessBar()) bar->SetPreferencesEnabled(enable);
}

UInt32 StandardItemCode(SInt32 position) {
  // Only the low byte selects, so 273 (0x111) is treated as 17. In the codes the high word is the
  // menu ID and the low word the item: 0x01060003 is item 3 of menu 262.
  switch (position & 0xFF) {
    case 17: return 0x01060001;
    case 18: return 0x01060003;
    case 19: return 0x01060004;
    case 20: return 0x01060005;
    case 21: return 0x01060006;
    case 22: return 0x01060007;
    case 23: return 0x01060009;
    case 27: return kQuitItemCode;
    case 32: return kPreferencesItemCode;
    default: return 0;
  }
}

MenuRef GetStandardMenuItem(UInt32 itemCode, MenuItemIndex* item) {
  const MenuID id = MenuID(itemCode >> 16);
  const SInt32 number = SInt32(itemCode & 0xFFFF);
  MenuRef menu = nullptr;
  if (id == kEditMenuID)
    menu = ApplicationMenuBar ? ApplicationMenuBar->FindMenu(id) : nullptr;
  else if (id >= 400 && id <= 404)
    menu = StandardMenus[id - 400];
  // Item numbers start at 1, and one beyond the menu's end makes the whole lookup fail, so callers
  // need to test only the menu.
  if (menu && (number < 1 || number > CountMenuItems(menu))) menu = nullptr;
  if (item) *item = menu ? MenuItemIndex(number) : 0;
  return menu;
}

void EnableStandardItem(UInt32 itemCode, bool enable) {
  // These two go through the running process's bar, so the flag is remembered even while that bar
  // is not installed.
  if (itemCode == kQuitItemCode) return EnableQuitCommand(enable);
  if (itemCode == kPreferencesItemCode) return EnablePreferencesCommand(enable);
  MenuItemIndex item = 0;
  if (MenuRef menu = GetStandardMenuItem(itemCode, &item)) {
    if (enable)
      EnableMenuItem(menu, item);
    else
      DisableMenuItem(menu, item);
  }
}

bool IsStandardItemEnabled(UInt32 itemCode) {
  // Asks the current root menu, not the running process's bar.
  if (itemCode == kQuitItemCode) return IsMenuCommandEnabled(nullptr, MakeOSType("quit"));
  if (itemCode == kPreferencesItemCode) return IsMenuCommandEnabled(nullptr, MakeOSType("pref"));
  MenuItemIndex item = 0;
  MenuRef menu = GetStandardMenuItem(itemCode, &item);
  return menu && IsMenuItemEnabled(menu, item);
}

MenuRef SetStandardItemText(UInt32 itemCode, ConstStr255Param text) {
  MenuItemIndex item = 0;
  // Quit and Preferences have no special path here: their codes resolve like the others, Quit to
  // item 8 of menu 400.
  MenuRef menu = GetStandardMenuItem(itemCode, &item);
  if (menu) SetMenuItemText(menu, item, text);
  return menu;
}

UInt32 QuitItemIfEnabled(bool check) {
  // The condition groups as (!check || enabled), so without a check the code is returned
  // unconditionally.
  return !check || IsStandardItemEnabled(kQuitItemCode) ? kQuitItemCode : 0;
}

UInt32 PreferencesItemIfEnabled(bool check) {
  return !check || IsStandardItemEnabled(kPreferencesItemCode) ? kPreferencesItemCode : 0;
}

void SetMenuItemsEnabled(const UInt8 list[33]) {
  for (SInt32 position = 1; position <= 33; ++position) {
    const UInt8 byte = list[position - 1];
    if (byte == 255) continue;
    const UInt32 code = StandardItemCode(position);
    // Positions without a standard item give code 0 and are skipped, whatever their byte says.
    if (code) EnableStandardItem(code, byte == 1);
  }
}

void GetMenuItemsEnabled(const UInt8 wanted[33], UInt8 out[33]) {
  for (SInt32 position = 1; position <= 33; ++position) {
    // The output array is also input: entries other than 255 count as answered and are kept. A
    // wanted position without a standard item gets 0, because code 0 finds no menu.
    if (wanted[position - 1] == 0 || out[position - 1] != 255) continue;
    out[position - 1] = IsStandardItemEnabled(StandardItemCode(position)) ? 1 : 0;
  }
}

}  // namespace shell
