/*
 * Loads menu bars and menus from big-endian resources, shares them by use count and fills platform
 * menus from the item records. Loading a bar copies its resource and gets a shared menu for each
 * id it names; releasing the bar undoes one such load. Platform menus are attached later through
 * SetSharedMenuRef, and until then a rebuild does nothing. The lists of bars and menus and the id
 * bitmap live in one shared state, and bars are loaded and released under its cache lock.
 */
#include "shell/ui/DatabaseMenuBars.h"

#include <algorithm>
#include <cstring>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Script.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/ShellServices.h"
#include "shell/ui/Q7MenuBar.h"

namespace shell {
namespace {

DatabaseMenuHooks gHooks;
SharedMenuState gShared;

// The holder passes straight through, so a process cannot block on its own lock. Nested takes are
// not counted: the first Give frees the lock. With a delay of 0 the waiter just yields between
// looks; with 30 it also sleeps about half a second.
void Take(ProcessLock& lock, SInt32 delayTicks) {
  const SInt16 me = GetCurrentProcessNumber();
  while (lock.held && lock.owner != me) {
    if (delayTicks > 0) DelayProcess(me, delayTicks);
    YieldProcess();
  }
  lock.held = 1;
  lock.owner = me;
}

void Give(ProcessLock& lock) {
  lock.held = 0;
  lock.owner = 0;
}

// The handle belongs to the structure, so callers duplicate it before keeping it. Null also when
// no service is installed.
Handle LoadResource(ResType type, SInt16 id) {
  auto& get = CurrentShellServices().getPseudoResource;
  return get ? get(type, id) : nullptr;
}

Handle Duplicate(Handle h) {
  if (!h || !*h) return nullptr;
  // HandToHand replaces the handle it is given by a new one, so it works on a local and the source
  // handle stays as it was.
  Handle copy = h;
  return HandToHand(&copy) == noErr ? copy : nullptr;
}

// Menus named by a 'BAQ7' image that its size really holds.
SInt16 BarMenuCount(Handle bar) {
  // An 18-byte image has room for (18 - 12) / 6 = 1 menu, so a stored count of 50 comes back as 1
  // and a negative one as 0.
  const Size size = GetHandleSize(bar);
  if (size < kMenuBarEntriesOffset) return 0;
  const SInt32 count = SInt16(platform::ReadBE16(*bar));
  const SInt32 room = SInt32((size - kMenuBarEntriesOffset) / 6);
  return SInt16(std::clamp<SInt32>(count, 0, room));
}

SInt16 BarMenuId(Handle bar, SInt16 position) {
  return SInt16(platform::ReadBE16(*bar + kMenuBarEntriesOffset + 6 * position));
}

// Same clamp as for bars: 110 bytes hold (110 - 24) / 86 = 1 item, whatever the stored count
// claims.
SInt16 MenuItemCount(Handle menu) {
  const Size size = GetHandleSize(menu);
  if (size < kMenuItemsOffset) return 0;
  const SInt32 count = SInt16(platform::ReadBE16(*menu));
  const SInt32 room = SInt32((size - kMenuItemsOffset) / kMenuItemRecordSize);
  return SInt16(std::clamp<SInt32>(count, 0, room));
}

// Ids count from 2500 and lower ones are ignored. Id 2600 is bit 100, kept in byte 12 as bit 4.
void SetIdBit(MenuID id, bool used) {
  if (id < kFirstSharedMenuID) return;
  const size_t bit = size_t(id - kFirstSharedMenuID);
  if (gShared.menuIdBitmap.size() <= bit / 8) gShared.menuIdBitmap.resize(bit / 8 + 1, 0);
  if (used)
    gShared.menuIdBitmap[bit / 8] |= UInt8(1u << (bit % 8));
  else
    gShared.menuIdBitmap[bit / 8] &= UInt8(~(1u << (bit % 8)));
}

}  // namespace

DatabaseMenuHooks& CurrentDatabaseMenuHooks() { return gHooks; }
SharedMenuState& SharedMenus() { return gShared; }

void AcquireMenuResourceLock() { Take(gShared.resourceLock, 30); }
void ReleaseMenuResourceLock() { Give(gShared.resourceLock); }

SharedMenuBar* LoadMenuBar(SInt16 barNumber, bool rebuild) {
  Take(gShared.cacheLock, 0);
  SharedMenuBar* result = nullptr;
  const SInt32 bars = SInt32(MenuBarTable.size());
  if (barNumber >= 1 && barNumber <= bars) {
    // The reference taken next points into this vector, so the vector must have its full size
    // first and must not grow while the reference is in use.
    if (gShared.bars.size() < size_t(bars)) gShared.bars.resize(size_t(bars), nullptr);
    SharedMenuBar*& shared = gShared.bars[size_t(barNumber - 1)];
    if (shared) {
      // Each load counts the bar and its menus once more, because each release takes one from
      // both.
      ++shared->useCount;
      for (SharedMenu* m : shared->menus) {
        if (!m) continue;
        ++m->useCount;
        if (rebuild) RebuildMenu(m);
      }
      result = shared;
    } else {
      AcquireMenuResourceLock();
      MenuBarTableEntry& entry = MenuBarTable[size_t(barNumber - 1)];
      if (entry.resourceId != -1 && !entry.loaded)
        entry.loaded = LoadResource(kMenuBarResType, entry.resourceId);
      Handle copy = entry.resourceId != -1 ? Duplicate(entry.loaded) : nullptr;
      if (copy) {
        auto* bar = new SharedMenuBar{copy, 1, {}};
        const SInt16 count = BarMenuCount(copy);
        // A menu that cannot be loaded is pushed as null, so that an index in the list stays the
        // position in the bar.
        for (SInt16 i = 0; i < count; ++i)
          bar->menus.push_back(GetSharedMenu(BarMenuId(copy, i), barNumber, i, rebuild));
        shared = bar;
        result = bar;
      }
      ReleaseMenuResourceLock();
    }
  }
  Give(gShared.cacheLock);
  return result;
}

void ReleaseSharedMenuBar(SInt16 barNumber) {
  Take(gShared.cacheLock, 0);
  if (barNumber >= 1 && size_t(barNumber) <= gShared.bars.size()) {
    SharedMenuBar*& bar = gShared.bars[size_t(barNumber - 1)];
    if (bar) {
      // The menus are released on each call, not just the last, to match the counts raised by each
      // load.
      for (SharedMenu* m : bar->menus)
        if (m) ReleaseSharedMenu(m->id);
      if (--bar->useCount <= 0) {
        DisposeHandle(bar->copy);
        delete bar;
        bar = nullptr;
      }
    }
  }
  Give(gShared.cacheLock);
}

SharedMenu* FindSharedMenu(SInt16 menuId) {
  for (SharedMenu* m : gShared.menus)
    if (m->id == menuId) return m;
  return nullptr;
}

SInt16 CountSharedMenus() { return SInt16(gShared.menus.size()); }

// A new menu starts at count 0 and the shared increment below makes it 1. It needs no rebuild,
// having no platform menu yet.
SharedMenu* GetSharedMenu(SInt16 menuId, SInt16 barNumber, SInt16, bool rebuild) {
  SharedMenu* menu = FindSharedMenu(menuId);
  if (menu) {
    if (rebuild) RebuildMenu(menu);
  } else {
    // The loaded bar keeps no menu handles of its own here: menus come
    // straight from the structure, which keeps what it loaded.
    (void)barNumber;
    Handle stored = LoadResource(kMenuResType, menuId);
    Handle copy = Duplicate(stored);
    if (!copy) return nullptr;
    menu = new SharedMenu{menuId, copy, 0, nullptr};
    gShared.menus.push_back(menu);
  }
  ++menu->useCount;
  return menu;
}

void ReleaseSharedMenu(SInt16 menuId) {
  auto it = std::find_if(gShared.menus.begin(), gShared.menus.end(),
                         [&](SharedMenu* m) { return m->id == menuId; });
  if (it == gShared.menus.end()) return;
  SharedMenu* menu = *it;
  if (--menu->useCount > 0) return;
  if (menu->menu) {
    // The id must be read while the platform menu still exists. The menu leaves the menu bar
    // before it is disposed of.
    const MenuID id = GetMenuID(menu->menu);
    SetIdBit(id, false);
    if (gHooks.menuIdReleased) gHooks.menuIdReleased(id);
    DeleteAppMenu(id);
    DisposeAppMenu(menu->menu);
  }
  DisposeHandle(menu->copy);
  gShared.menus.erase(it);
  delete menu;
}

void SetSharedMenuRef(SharedMenu* menu, MenuRef ref) {
  if (!menu) return;
  menu->menu = ref;
  // The bitmap follows the platform menu's id, not the 'MENQ' id.
  if (ref) SetIdBit(GetMenuID(ref), true);
}

bool IsSharedMenuIdUsed(MenuID id) {
  if (id < kFirstSharedMenuID) return false;
  const size_t bit = size_t(id - kFirstSharedMenuID);
  return bit / 8 < gShared.menuIdBitmap.size() && (gShared.menuIdBitmap[bit / 8] >> (bit % 8)) & 1;
}

void RebuildMenu(SharedMenu* menu) {
  if (!menu || !menu->menu) return;
  // Item 0 stands for the menu as a whole, so a menu disabled as a unit comes back enabled.
  EnableMenuItem(menu->menu, 0);
  DeleteMenuItems(menu->menu, 1, CountMenuItems(menu->menu));
  const SInt16 count = MenuItemCount(menu->copy);
  for (SInt16 i = 0; i < count; ++i)
    AppendMenuItemFromRecord(menu->menu, reinterpret_cast<const UInt8*>(*menu->copy) +
                                             kMenuItemsOffset + kMenuItemRecordSize * i);
}

MenuItemIndex AppendMenuItemFromRecord(MenuRef menu, const UInt8* record) {
  const MenuItemIndex number = MenuItemIndex(CountMenuItems(menu) + 1);
  if (!menu || !record) return number;
  const UInt8 flags = record[64], flags2 = record[65];
  Str255 text = {0};
  if (flags & 0x02) {
    text[0] = 1;
    text[1] = '-';
  } else {
    // The text field ends at byte 63 and the flags follow at 64, so a larger length byte is cut to
    // 63.
    const UInt8 length = std::min<UInt8>(record[0], 63);
    text[0] = length;
    std::memcpy(text + 1, record + 1, length);
    if (length > 0 && text[1] == ':' && gHooks.resolveStringRef) {
      // Starting empty means that a hook which writes nothing leads to the placeholder below.
      Str255 resolved = {0};
      gHooks.resolveStringRef(text, resolved);
      std::memcpy(text, resolved, size_t(resolved[0]) + 1);
    }
    if (text[0] == 0)
      std::memcpy(text, EmptyMenuItemText, std::min<size_t>(EmptyMenuItemText[0], 3) + 1);
  }
  // A hidden item returns before the append, so the next record is given the same number.
  if (platform::ReadBE16(record + 76) != 0) return number;
  AppendMenuItemText(menu, text);
  const MenuItemIndex item = CountMenuItems(menu);
  SetMenuItemTextEncoding(menu, item, UInt32(GetSystemScript()));
  const UInt8 key = record[68];
  if ((flags & 0x04) && key != 0 && key != ' ') {
    // Letters are stored as capitals: 'q' (113) becomes 'Q' (81).
    SetItemCmd(menu, item, (key >= 'a' && key <= 'z') ? UInt16(key - 32) : key);
    if (flags2 & 0x20) SetMenuItemModifiers(menu, item, kMenuShiftModifier);
  }
  // The stored bits run opposite to the platform's: 0xE0 has the three set and gives 1 + 2 + 4 =
  // 7.
  UInt8 style = 0;
  if (flags & 0x80) style |= kStyleBold;
  if (flags & 0x40) style |= kStyleItalic;
  if (flags & 0x20) style |= kStyleUnderline;
  SetItemStyle(menu, item, style);
  SetItemMark(menu, item, record[69]);
  // A mark of its own is kept unless the item is checked.
  if (flags2 & 0x80) CheckMenuItem(menu, item, true);
  if (flags & 0x01)
    EnableMenuItem(menu, item);
  else
    DisableMenuItem(menu, item);
  const SInt16 icon = SInt16(platform::ReadBE16(record + 66));
  if (icon != 0) SetItemIcon(menu, item, icon);
  return number;
}

// Without the hook the table stays empty and LoadMenuBar answers null for each number.
void FlushMenuBarTable() {
  MenuBarTable.clear();
  if (gHooks.rebuildMenuBarTable) gHooks.rebuildMenuBarTable();
}

void DisposeSharedMenus() {
  for (SharedMenuBar* bar : gShared.bars) {
    if (!bar) continue;
    DisposeHandle(bar->copy);
    delete bar;
  }
  gShared.bars.clear();
  while (!gShared.menus.empty()) {
    SharedMenu* m = gShared.menus.back();
    // Forcing the count to 1 makes the release free the menu however many users it had. Each pass
    // removes one entry, which ends the loop.
    m->useCount = 1;
    ReleaseSharedMenu(m->id);
  }
  gShared = SharedMenuState{};
}

}  // namespace shell
