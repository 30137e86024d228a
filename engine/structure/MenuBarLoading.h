// The database's menu bars at opening. The structure lists its bars in
// 'LIBA' 0 (an int16 count, then one 'BAQ7' id per bar, -1 for none); the
// opening loads each bar's 'BAQ7' into the bar table and hands the table to
// whoever serves menu bars (the shell, through MenuBarLoadingHooks). A
// structure without the list cannot be used: the failure is reported once
// (error kind 5) and raises the opening's abort mark.
//
// An old structure keeps all its bars and menus in one resource, 'MEQ7' 0
// (read in order, big-endian):
//   optional int16 < 0: the number of bars is its magnitude minus 1000
//     (otherwise the count known from the structure's preferences holds,
//     MenuBarCount(), and nothing is consumed);
//   per bar: int16 menu count, 8 bytes;
//   per menu: int16 item count, the title in 16 bytes (length-prefixed);
//     with items: 18 bytes, 70 bytes per item, a 70-byte trailer;
//   per item: text at 0 (32 bytes), a second text at 32, int16 at 48 and
//     50, bytes at 52 and 53, int16 at 54 and 56, 4 bytes at 58.
// Such a structure is converted on the way: one 'BAQ7' per bar, one 'MENQ'
// per menu, 'LIBA' 0 listing the bars; 'MEQ7' 0 and 'WLQ7' 0 go.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

inline constexpr ResType kMenuBarListType = 'LIBA';
inline constexpr ResType kOldMenuBarsType = 'MEQ7';

// The current layouts the conversion writes (the reader of the bars keeps
// the same ones): a 'BAQ7' names its menus in 6-byte entries from offset
// 12; a 'MENQ' holds its item records from offset 24, 86 bytes each.
inline constexpr ResType kMenuBarResourceType = 'BAQ7';
inline constexpr ResType kMenuResourceType = 'MENQ';
inline constexpr Size kMenuBarEntriesAt = 12;
inline constexpr Size kMenuItemsAt = 24;
inline constexpr Size kMenuItemRecordBytes = 86;

// One bar of the table by number from 1: the 'BAQ7' id (-1 = no such bar)
// and the loaded resource (owned by the structure; null when missing).
struct MenuBarEntry {
  SInt16 resourceId;
  Handle loaded;
};

// The bar table of the open structure as last loaded.
const std::vector<MenuBarEntry>& LoadedMenuBars();

// Where the loaded menu bars go: the shell's menu models. app/StructureStartup.cpp installs both.
// Empty: nobody receives the bar table, and nothing shared is released.
struct MenuBarLoadingHooks {
  // Receives the bar table each time it changes (emptied, then loaded).
  void (*publishMenuBars)(const std::vector<MenuBarEntry>& bars) = nullptr;
  // Releases what was shared out of the loaded bars (the structure closes).
  void (*disposeSharedMenus)() = nullptr;
};

MenuBarLoadingHooks& MenuBarHooks();

// The number of menu bars of the open structure. The conversion of an old
// structure's preferences sets it; LoadMenuBars keeps it.
SInt16& MenuBarCount();

// Loads (converting first, when needed) the menu bars of the current
// structure file into the bar table. Answers noErr, or the error that was
// reported (then the abort mark is up and nothing stays loaded).
[[nodiscard]] OSErr LoadMenuBars();

// Forgets the bar table and the shared menus (the structure closes).
void ForgetMenuBars();
