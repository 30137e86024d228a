// The module's own menus and the menu bar an editing area draws at its top.
//
// The 25 menus are the 'MENU' resources 14501 to 14525, loaded once at
// start-up into ChartGlobals' `menus`; each menu's id is its index until it
// is inserted for tracking. Six of them (menus 2 to 7) are the titles of an
// area's menu bar, drawn into the area's port and hit-tested by the area;
// in window mode the module's menus go into the real menu bar instead.
// Menus are models: tracking one asks the Responder (the daemon chooses
// nothing), and methods choose items through the language's menu command,
// which runs the same handler a chosen item runs.
//
// A chosen item goes to its handler through one routing table by menu
// index, or to the area's menu method when the area has one and the user
// (not a language command) chose the item.
#pragma once

#include "chart/base/ChartGlobals.h"
#include "platform/MacTypes.h"
#include "platform/ui/Menus.h"

// Menu indexes with a fixed role.
enum : SInt16 {
  kChartAppleMenu = 1,
  kChartFileMenu = 2,
  kChartEditMenu = 3,
  kChartColourMenu = 6,
  kChartFontMenu = 8,
  kChartTextColourMenu = 11,
  kChartChartTypeMenu2D = 13,
  kChartChartTypeMenu3D = 14,
  kChartViewMenu = 18,
  kChartFillPatternMenu = 19,
  kChartFillColourMenu = 20,
  kChartPenPatternMenu = 21,
  kChartPenColourMenu = 22,
  kChartLineMenu = 23,
  kChartDisabledMenu = 25,
};
inline constexpr SInt16 kChartMenuResourceBase = 14500;  // menu n is 'MENU' 14500 + n
inline constexpr SInt16 kChartMenuDefID = 256;           // 'MDEF' 256
// The command character of an item that opens a submenu; its mark holds
// the submenu's index (its menu id while inserted for tracking).
inline constexpr UInt16 kChartSubmenuCmd = 27;

// Area hit parts (ChartAreaHitPart).
enum : SInt16 {
  kChartAreaPartNone = 0,
  kChartAreaPartMenuBar = 1,
  kChartAreaPartContent = 3,
  kChartAreaPartZoomBox = 9,
  kChartAreaPartGrow = 10,
};

// Start-up: loads menus 1 to 25, fills the Apple and font menus, replaces
// the pattern, line and colour menus by custom menus, keeps every menu's
// enabled mask in `menuMasks`, sets `menuFlags` of menus 6, 10 and 18 and
// disables Edit item 1 and menu 25. noErr, or resNotFound (-192) when a
// menu resource is missing (the menus loaded so far are disposed).
[[nodiscard]] OSErr ChartCreateMenus();
// Shut-down: disposes the 25 menus; accepts menus never made.
void ChartDisposeMenus();
// The colour menus 11, 20 and 22 rebuilt for `colours` (at most 256) when
// that differs from the count they were built for.
void ChartUpdateColorMenus(SInt16 colours);
// Sizes a menu: 'MDEF' 256 or 'MDEF' 0 loaded first (unless the palette is
// used with colour menus of 16 or more colours), then CalcMenuSize.
void ChartCalcMenuSize(ChartArea* area, bool useMenuDef256, MenuRef menu);

// The area menu bar: one pixel below the area's top, the 'MSTL' bar height
// high, across the area.
void ChartAreaMenuBarRect(const ChartArea* area, Rect* out);
// Whether the area shows its bar: its display switch is on, the menus
// exist, and the layout left the bar's rows to it (nothing of the strip,
// the rulers or the content above the bar's bottom).
bool ChartAreaMenuBarShown(const ChartArea* area);
// Draws the bar (menus 2 to 7 as titles 1 to 6, a title dimmed when its
// menu has no enabled item) and records the titles' edges in
// `menuTitleRects`. The port's pen, text, colour and clip are kept.
void ChartDrawAreaMenuBar(ChartArea* area);
// One title (1 to 6) drawn highlighted (on) or plain.
void ChartDrawAreaMenuTitle(ChartArea* area, SInt16 title, bool on);
// The title under a point of the bar (h relative to nothing: the area's
// port), 0 for none: the highest title whose left edge the point reached,
// none beyond title 6's right edge.
SInt16 ChartAreaMenuTitleAt(const ChartArea* area, Point where);
// kChartAreaPart... of a point of the area's port.
SInt16 ChartAreaHitPart(const ChartArea* area, Point where);
// A click in an area, for the menu bar and the zoom box: true when the
// click was one of theirs (a chosen item has run by then); false for
// everything else and for an area that is not editable, which the caller
// handles.
bool ChartAreaMouseDown(ChartAreaHandle area, bool editable, Point where);
// Tracks the bar while the button is down: the chosen menu index in the
// high 16 bits and its item in the low ones, 0 when none was chosen.
SInt32 ChartTrackAreaMenuBar(ChartArea* area);
// Pops up one menu of the area (its tree inserted first) with its top 5
// pixels below (left, top) in global coordinates, in the 'MSTL' font:
// PopUpMenuSelect's answer.
SInt32 ChartPopUpAreaMenu(ChartArea* area, SInt16 menu, SInt16 left, SInt16 top, SInt16 item);
// Inserts a menu and (except for the font menu) the submenus of its items
// as hierarchical menus under free ids, kept in `menuTracking`; the
// Remove call gives every menu its index back.
void ChartInsertMenuTree(ChartArea* area, SInt16 menu);
void ChartRemoveMenuTree(ChartArea* area, SInt16 menu);

// The menu index 1 to 25 whose menu has that id; 0 when none.
SInt16 ChartMenuIndexFromId(const ChartArea* area, MenuID id);
// The 32-bit command code of an item, `fallback` for items without one:
// menu 1 50000 + item, menu 2 and 5 their tables, others
// (menu - 1) x 1000 + item.
SInt32 ChartMenuCommandCode(ChartArea* area, SInt16 menu, SInt16 item, SInt32 fallback);

// Runs an item of a menu (1 to 25): through the routing table, or, when
// the user chose it and the area has a menu method, by calling the method
// with the area's reference, the item's command code and the modifier bits
// (1 command, 2 shift, 4 option, 8 control). 3 for an index outside 1 to
// 25 (nothing done); otherwise the handler's answer (0 when the method ran).
[[nodiscard]] SInt16 ChartAreaMenuCommand(ChartAreaHandle area, SInt16 menu, SInt16 item);
// A MenuKey or MenuSelect result (menu id high, item low): true when one of
// the module's menus has that id and its item answered 0.
bool ChartMenuChoice(ChartAreaHandle area, SInt32 result);
// The first item of menus 1 to 25 whose command character equals `ch`
// (both upper-cased): true when one was found; its menu and item only when
// both are enabled, else 0 and 0.
bool ChartFindMenuKey(const ChartArea* area, UInt16 ch, SInt16* menu, SInt16* item);
// Command characters upper case entering window mode, letters lower case
// leaving it.
void ChartSetMenuKeysCase(ChartArea* area, bool windowMode);
// Window mode: the host's menu bar kept in `savedMenuBar`, menus 1 to 7 in
// the real bar and 8 to 25 as hierarchical menus, all sized.
void ChartInstallMenuBar(ChartArea* area);

// The Edit menu (menu 3): 1 undo or redo, 3 cut, 4 copy, 5 paste, 6 clear,
// 7 duplicate, 9 select all, 11 preferences. The handler's error.
[[nodiscard]] SInt16 ChartEditMenuCommand(ChartArea* area, SInt16 item);
// Cut (3), copy (4) or paste (5): of the text being edited, else of the
// selected objects through the scrap, with the chart document appended
// unless `withData` is false (the option key). The menu and the area's
// function keys both come here.
[[nodiscard]] SInt16 ChartClipboardCommand(ChartArea* area, SInt16 item, bool withData);
// Paste into the text being edited, into a chart taking pictures, or as
// objects.
[[nodiscard]] SInt16 ChartPasteCommand(ChartArea* area);
// Backspace (backward) or forward delete: in the text being edited, else
// the selected objects.
void ChartDeleteSelection(ChartArea* area, bool backward);

// The definition of the line menu (menu 23): six rows, items 2 to 5 with a
// sample line of pen size 1, 2, 4 and 6.
void ChartLineMenuDef(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, SInt16* whichItem);

// The area whose menus are popped up, for the custom definitions; nil
// outside a pop-up.
ChartArea* ChartMenuArea();
