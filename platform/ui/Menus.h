// Menus as a model: items with their text, enabled state, mark, command key
// and modifiers, style, icon, command id and submenu; a menu list (the menu
// bar) and the application's root menu. Methods and the web server's
// contextual pages enable and read items through these calls, with no
// screen behind them.
//
// MenuRefs are reference counted: NewMenu gives one reference, RetainMenu
// adds one, ReleaseMenu and DisposeMenu drop one; a menu is freed with its
// last reference (its submenus are released with it). The menu bar and the
// root menu keep their own references.
//
// Items count from 1. Item 0 in the enable calls stands for the whole menu.
// Menu selection that would wait for a person answers nothing chosen
// (MenuSelect and PopUpMenuSelect give 0) unless platform::sim scripts it.
#pragma once

#include <vector>

#include "platform/CFString.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct OpaqueMenuRef;
using MenuRef = OpaqueMenuRef*;
using MenuHandle = MenuRef;
using MenuID = SInt16;
using MenuItemIndex = UInt16;
using MenuCommand = UInt32;

// Item styles (SetItemStyle), as the Style bits of QuickDraw.
enum : UInt8 { kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4 };
// Command key modifiers (SetMenuItemModifiers): Command is implied.
enum : UInt8 {
  kMenuShiftModifier = 1,
  kMenuOptionModifier = 2,
  kMenuControlModifier = 4,
  kMenuNoCommandModifier = 8
};
// Item attributes (ChangeMenuItemAttributes).
enum : UInt32 {
  kMenuItemAttrDisabled = 1,
  kMenuItemAttrSeparator = 64,
  kMenuItemAttrIgnoreMeta = 256,  // the model never parses an item's own text
};
// Mark of a checked item.
inline constexpr UInt16 kCheckCharCode = 0x12;
inline constexpr UInt16 kNoMark = 0;

MenuRef NewMenu(MenuID menuID, ConstStr255Param title);
// A copy of the menu with its items (submenus shared, retained), one reference.
OSStatus DuplicateMenu(MenuRef source, MenuRef* outMenu);
void RetainMenu(MenuRef menu);
void ReleaseMenu(MenuRef menu);
void DisposeMenu(MenuRef menu);
SInt32 GetMenuRetainCount(MenuRef menu);
MenuID GetMenuID(MenuRef menu);
void SetMenuID(MenuRef menu, MenuID menuID);
void GetMenuTitle(MenuRef menu, Str255 title);
OSStatus SetMenuTitle(MenuRef menu, ConstStr255Param title);

// A menu made from the 'MENU' resource of the id (searched along the
// chain): the resource's own menu id, its title, enable flags (bit 0 the
// menu, bit n item n; items past 31 stay enabled) and items with their icon,
// command key, mark and style, texts taken literally ("-" a separator). A
// new model each call, detached from the resource: one reference. Null for
// a missing resource or one that ends inside its header or title.
MenuRef GetMenu(SInt16 resourceID);
// A menu bar from the 'MBAR' resource of the id (a word count, then that
// many 'MENU' ids): a new root menu, one reference, whose items carry the
// menus in order, ready for SetRootMenu. A listed menu that cannot be read
// is left out. Null for a missing resource or a count past its end.
MenuRef GetNewMBar(SInt16 menuBarID);

// Items.
UInt16 CountMenuItems(MenuRef menu);
// Appends one item with the text taken literally (no metacharacters).
OSStatus AppendMenuItemText(MenuRef menu, ConstStr255Param text);
// Inserts after item `afterItem` (0 = at the top).
OSStatus InsertMenuItemText(MenuRef menu, ConstStr255Param text, MenuItemIndex afterItem);
// Appends items from text with the classic metacharacters: ';' separates
// items, '(' disables, '!' marks, '/' gives a command key, '<' a style, '^'
// an icon; an item "-" (or starting "(-") is a separator line.
void AppendMenu(MenuRef menu, ConstStr255Param data);
void DeleteMenuItem(MenuRef menu, MenuItemIndex item);
OSStatus DeleteMenuItems(MenuRef menu, MenuItemIndex firstItem, UInt32 numItems);
void SetMenuItemText(MenuRef menu, MenuItemIndex item, ConstStr255Param text);
void GetMenuItemText(MenuRef menu, MenuItemIndex item, Str255 text);
bool IsMenuItemSeparator(MenuRef menu, MenuItemIndex item);
// Sets, then clears, the attributes named; paramErr for no such item.
OSStatus ChangeMenuItemAttributes(MenuRef menu, MenuItemIndex item, UInt32 setTheseAttributes,
                                  UInt32 clearTheseAttributes);
// Appends one item per resource of the type, sorted by name. Only 'FONT'
// has resources here: the font families of platform/draw/Fonts.h, taken
// literally, but for the private ones whose names start with '%' or '.'.
void AppendResMenu(MenuRef menu, ResType theType);

// Enabling: item 0 is the menu itself.
void EnableMenuItem(MenuRef menu, MenuItemIndex item);
void DisableMenuItem(MenuRef menu, MenuItemIndex item);
// An item counts as enabled only while its menu is enabled too.
bool IsMenuItemEnabled(MenuRef menu, MenuItemIndex item);

void SetItemMark(MenuRef menu, MenuItemIndex item, UInt16 markChar);
void GetItemMark(MenuRef menu, MenuItemIndex item, UInt16* markChar);
void CheckMenuItem(MenuRef menu, MenuItemIndex item, bool checked);
void SetItemCmd(MenuRef menu, MenuItemIndex item, UInt16 cmdChar);
void GetItemCmd(MenuRef menu, MenuItemIndex item, UInt16* cmdChar);
OSStatus SetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8 modifiers);
OSStatus GetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8* modifiers);
void SetItemStyle(MenuRef menu, MenuItemIndex item, UInt8 style);
void GetItemStyle(MenuRef menu, MenuItemIndex item, UInt8* style);
void SetItemIcon(MenuRef menu, MenuItemIndex item, SInt16 iconIndex);
void GetItemIcon(MenuRef menu, MenuItemIndex item, SInt16* iconIndex);
OSStatus SetMenuItemTextEncoding(MenuRef menu, MenuItemIndex item, UInt32 encoding);
OSStatus GetMenuItemTextEncoding(MenuRef menu, MenuItemIndex item, UInt32* encoding);
OSStatus SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand command);
OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommand);
OSStatus SetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef submenu);
OSStatus GetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef* outSubmenu);

// Commands: the first item with the command id, searched depth first from
// the menu (null: the root menu, then the menu bar).
OSStatus GetIndMenuItemWithCommandID(MenuRef menu, MenuCommand command, UInt32 index,
                                     MenuRef* outMenu, MenuItemIndex* outIndex);
void EnableMenuCommand(MenuRef menu, MenuCommand command);
void DisableMenuCommand(MenuRef menu, MenuCommand command);
bool IsMenuCommandEnabled(MenuRef menu, MenuCommand command);

// The menu bar (menus by id) and the root menu.
// beforeID 0 appends; -1 puts the menu among the hierarchical menus.
void InsertMenu(MenuRef menu, MenuID beforeID);
void DeleteMenu(MenuID menuID);
MenuRef GetMenuHandle(MenuID menuID);
void ClearMenuBar();
void InvalMenuBar();
void DrawMenuBar();
void HiliteMenu(MenuID menuID);
// The root menu becomes the menu bar: its items' submenus are the menus.
OSStatus SetRootMenu(MenuRef menu);
// The root menu with one added reference (null when none).
MenuRef AcquireRootMenu();

// The system's application menu, searched for commands after the root menu
// when no menu is named: "Preferences…" (command 'pref', Command-comma) and
// "Quit" (command 'quit', Command-Q), both enabled at first.
MenuRef GetApplicationMenu();

// The system's Help menu (id -16490) with its own items first (one, the
// application's help book); *firstCustomItem is the number the program's
// first item of its own would take.
OSStatus HMGetHelpMenu(MenuRef* outHelpMenu, MenuItemIndex* firstCustomItem);
inline constexpr MenuID kHelpMenuID = -16490;

// The menu and item whose command key is the event's character with its
// modifiers; 0 when none (menu id high 16 bits, item low 16 bits). Disabled
// items and menus match nothing.
UInt32 MenuEvent(UInt16 what, UInt32 message, UInt16 modifiers);
UInt32 MenuKey(UInt16 ch);
// Tracking: nothing is chosen unless scripted.
SInt32 MenuSelect(Point startPt);
// A pop-up menu asks the Responder (a menu question from "PopUpMenuSelect"
// whose texts are the items' texts, its default item popUpItem), unless a
// MenuChoices answer is queued. The answer is menu id << 16 | item, 0 for
// nothing chosen, as the daemon's policy answers.
SInt32 PopUpMenuSelect(MenuRef menu, SInt16 top, SInt16 left, SInt16 popUpItem);

// The font and size a menu's items are drawn in (0, 0: the system's).
OSStatus SetMenuFont(MenuRef menu, SInt16 fontID, UInt16 fontSize);
OSStatus GetMenuFont(MenuRef menu, SInt16* outFontID, UInt16* outFontSize);
// The item's text from a string (converted to Mac Roman).
OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text);

// -- Custom menus --
//
// A custom menu is measured, placed, drawn, hit-tested and highlighted by
// its definition procedure, called with these messages:
//   2 size: when the menu is made and whenever its items change; the
//     procedure sets the menu's width and height (SetMenuWidth/Height).
//   3 pop-up placement, with the bounds to fill; the point holds the top in
//     its h field and the left in its v field, whichItem the item to place
//     at the point.
//   0 draw into the current port, a world covering the bounds in global
//     coordinates that screen snapshots show while the menu is up.
//   7 theme: the procedure answers 0x7473 in *whichItem when it draws its
//     own theme.
//   10 find item: whichItem points at a MenuTrackingData, the point is the
//     global mouse.
//   11 highlight: whichItem points at a HiliteMenuItemData.
// PopUpMenuSelect still asks the Responder; with a custom menu it sends 2
// (when sizes are stale), 3, 0 and 7 before the question and, for the item
// answered, finds the point the procedure maps to that item (10, scanning
// the bounds) and highlights it (11). The answer is the menu id in the
// high word and the procedure's selected item in the low word. An answer
// naming the id of another custom menu (a submenu in the hierarchical
// list) places that menu beside the right edge (3) and finds and highlights
// the item in it; an id no custom menu has chooses nothing.
enum : SInt16 {
  kMenuDrawMsg = 0,
  kMenuSizeMsg = 2,
  kMenuPopUpMsg = 3,
  kMenuThemeSavvyMsg = 7,
  kMenuInitMsg = 8,
  kMenuFindItemMsg = 10,
  kMenuHiliteItemMsg = 11,
};
inline constexpr SInt16 kThemeSavvyMenuResponse = 0x7473;

struct MenuTrackingData {
  MenuRef menu;
  MenuItemIndex itemSelected;
  MenuItemIndex itemUnderMouse;
  Rect itemRect;
  SInt32 virtualMenuTop;
  SInt32 virtualMenuBottom;
};
struct HiliteMenuItemData {
  MenuItemIndex previousItem;
  MenuItemIndex newItem;
};

using MenuDefProcPtr = void (*)(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt,
                                SInt16* whichItem);
enum : UInt32 { kMenuDefProcPtr = 1 };
struct MenuDefSpec {
  UInt32 defType;  // kMenuDefProcPtr
  MenuDefProcPtr defProc;
};
using MenuAttributes = UInt32;

// A custom menu with no items (one reference); sends 8 then 2.
OSStatus CreateCustomMenu(const MenuDefSpec* defSpec, MenuID menuID, MenuAttributes attributes,
                          MenuRef* outMenuRef);
MenuDefProcPtr GetMenuDefProc(MenuRef menu);
SInt16 GetMenuWidth(MenuRef menu);
SInt16 GetMenuHeight(MenuRef menu);
void SetMenuWidth(MenuRef menu, SInt16 width);
void SetMenuHeight(MenuRef menu, SInt16 height);
// Sends a custom menu's size message (a plain menu keeps 0 by 0).
void CalcMenuSize(MenuRef menu);

// -- Menu properties --
//
// Data kept on a menu (item 0) or an item under a creator and a tag. They
// exist only while Gestalt 'menu' has bit 0 set; otherwise every call
// answers unimpErr. Menus without properties may keep four pointer-sized
// bytes of their own at the tail of their record (SetMenuTailData).
inline constexpr OSStatus menuPropertyNotFoundErr = -5603;
OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, OSType creator, OSType tag,
                             UInt32 size, const void* data);
// menuPropertyNotFoundErr when absent; the size must be at least the
// property's (paramErr otherwise).
OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, OSType creator, OSType tag,
                             UInt32 bufferSize, UInt32* actualSize, void* buffer);
OSStatus RemoveMenuItemProperty(MenuRef menu, MenuItemIndex item, OSType creator, OSType tag);
void* GetMenuTailData(MenuRef menu);
void SetMenuTailData(MenuRef menu, void* data);

namespace platform::sim {
// The world a custom menu draws into while it is popped up (null when no
// menu is up) and its global bounds.
GWorldPtr PoppedUpMenuWorld(Rect* globalBounds);
// Answers for MenuSelect and PopUpMenuSelect, used in turn.
std::vector<SInt32>& MenuChoices();
// Times InvalMenuBar or DrawMenuBar ran, and the menu last highlighted.
int MenuBarRedraws();
MenuID HilitedMenu();
// Empties the menu bar and the root menu and clears the answers.
void ResetMenus();
// The menus made (NewMenu, DuplicateMenu, CreateCustomMenu) and not yet
// freed by their last release.
SInt32 LiveMenuCount();
}  // namespace platform::sim
