// Database menu bars: the menu bars a database defines, stored in its
// structure as one 'BAQ7' resource per bar (naming its menus) and one 'MENQ'
// resource per menu (holding its items). Data-entry windows and the web
// server's contextual pages ask for a bar by number; bars and menus are
// shared between all users by use counts (a menu named by several bars is
// held once) and released when the last user lets go.
//
// Stored layouts (big-endian, read only through offsets):
//   'BAQ7': 0 menu count (16); 2 use count word of loaded copies; 4-11 not
//           read; from 12 one 6-byte entry per menu: 'MENQ' id (16) and a
//           32-bit slot of loaded copies.
//   'MENQ': 0 item count (16); 2-17 not read; 18 use count and 20 menu
//           reference of loaded copies; from 24 one 86-byte item record.
//   item:   0 text (length-prefixed, at most 63; ":list,item" names an
//           'STR#' item); 64 flags (0x01 enabled, 0x02 separator, 0x04 has a
//           shortcut, 0x20 underline, 0x40 italic, 0x80 bold); 65 flags (0x20
//           shortcut with Shift, 0x80 checked); 66 icon (16); 68 shortcut
//           character; 69 mark character; 76 hidden word (16).
// The shared copies keep their use counts and menus in their own records
// (they hold pointers and live only in memory); the stored bytes are copied
// untouched. Counts are checked against the resource's size: a record cut
// short is not read.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/ui/Menus.h"

namespace shell {

inline constexpr ResType kMenuBarResType = 0x42415137;  // 'BAQ7'
inline constexpr ResType kMenuResType = 0x4D454E51;     // 'MENQ'
inline constexpr Size kMenuItemRecordSize = 86;
inline constexpr Size kMenuItemsOffset = 24;
inline constexpr Size kMenuBarEntriesOffset = 12;
inline constexpr MenuID kFirstSharedMenuID = 2500;

struct SharedMenu {
  SInt16 id;
  Handle copy;  // the 'MENQ' bytes
  SInt16 useCount;
  MenuRef menu;  // made by the form layer, null until then
};

struct SharedMenuBar {
  Handle copy;  // the 'BAQ7' bytes
  SInt16 useCount;
  std::vector<SharedMenu*> menus;  // by position in the bar; null when missing
};

// A lock taken by one process; another waits for it by yielding.
struct ProcessLock {
  UInt8 held = 0;
  SInt16 owner = 0;
};

// What the open database's processes share: the loaded bars and menus, the
// menu ids in use, and the locks around them. DisposeSharedMenus frees it.
struct SharedMenuState {
  std::vector<SharedMenuBar*> bars;  // by bar number - 1
  std::vector<SharedMenu*> menus;
  std::vector<UInt8> menuIdBitmap;
  ProcessLock resourceLock;
  ProcessLock cacheLock;
};
SharedMenuState& SharedMenus();

// The bars of the open database by number from 1: the 'BAQ7' id (-1 = no
// such bar) and the loaded resource (owned by the structure).
struct MenuBarTableEntry {
  SInt16 resourceId;
  Handle loaded;
};
inline std::vector<MenuBarTableEntry> MenuBarTable;

// Placeholder for items with an empty text (at most 3 characters).
inline unsigned char EmptyMenuItemText[4] = {1, ' ', 0, 0};

// What the menu bars need of the structure and method layers above the shell.
// app/MethodCodeServices.cpp installs resolveStringRef, app/StructureStartup.cpp
// rebuildMenuBarTable; menuIdReleased waits for a tool bar. Empty: a ":list,item" text stays as it
// is, no tool bar hears of a freed id, and the table is not rebuilt.
struct DatabaseMenuHooks {
  // Resolves ":list,item" into the 'STR#' text.
  void (*resolveStringRef)(ConstStr255Param reference, StringPtr text) = nullptr;
  // Tells the tool bar that a menu id is no longer used.
  void (*menuIdReleased)(MenuID id) = nullptr;
  // Builds MenuBarTable again from the structure.
  void (*rebuildMenuBarTable)() = nullptr;
};
DatabaseMenuHooks& CurrentDatabaseMenuHooks();

void AcquireMenuResourceLock();
void ReleaseMenuResourceLock();

// The shared bar (its use count and its menus' counts raised), or null for
// a number outside the table, a bar id of -1 or a resource that cannot be
// loaded.
SharedMenuBar* LoadMenuBar(SInt16 barNumber, bool rebuild);
void ReleaseSharedMenuBar(SInt16 barNumber);
SharedMenu* GetSharedMenu(SInt16 menuId, SInt16 barNumber, SInt16 position, bool rebuild);
void ReleaseSharedMenu(SInt16 menuId);
SharedMenu* FindSharedMenu(SInt16 menuId);
SInt16 CountSharedMenus();
// Attaches the platform menu made for a shared menu and marks its id used.
void SetSharedMenuRef(SharedMenu* menu, MenuRef ref);
bool IsSharedMenuIdUsed(MenuID id);
void RebuildMenu(SharedMenu* menu);
// Appends the item of an 86-byte record; answers the item's number (the
// count plus one), also when a hidden item is not appended.
MenuItemIndex AppendMenuItemFromRecord(MenuRef menu, const UInt8* record);
// Forgets the loaded bars and has the structure build the table again.
void FlushMenuBarTable();
// Releases everything shared (the database closes).
void DisposeSharedMenus();

}  // namespace shell
