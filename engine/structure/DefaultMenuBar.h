// The menu bar a new database starts with: bar 1, holding the application's
// standard menus ('MENQ' 128, 129 and 130 of its resources), copied into the
// structure unless the structure already has a menu of the same title (a
// ":list,item" title stands for that item of the application's string list,
// on both sides of the comparison). Layouts: docs/formats/menu-bars.md. A
// new 'BAQ7' is 18 bytes: the header (menu count, 0, 1 once filled, six zero
// bytes), then one 6-byte entry per menu from offset 12, the last 6 bytes
// staying zero.
#pragma once

#include "platform/MacTypes.h"

// Sets 'MEGA' -1 to 1, makes bar 1 and names it STR# 71 item 1 followed by
// "1" (cut to 31 characters). The bar's handle, or null.
Handle CreateDefaultMenuBar();
// Makes bar n: a new 'BAQ7' with a free id, entered in 'LIBA' 0 (grown to
// n ids, new places -1, written with a flush) and filled with the standard
// menus. Null on a resource error.
Handle CreateMenuBar(SInt16 n);
// Adds the standard menus to a bar that has none, and writes it with a
// flush.
void FillMenuBarWithDefaultMenus(Handle bar);
