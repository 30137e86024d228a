// Pop-up menus and menu-tree helpers of the forms and the debugger: a menu
// popped up at a point in a font, fonts set down a menu tree, the mask of
// enabled items, item texts from length-prefixed strings, and a form
// object's pop-up, shown either as a plain pop-up menu or through a native
// pop-up button that stays invisible while it is tracked.
//
// The form object behind RunObjectPopUpMenu belongs to the forms; what this
// code needs of it (the window of its frame, its font) comes through
// PopUpMenuHooks(), which app/ fills when the forms exist.
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/CarbonEvents.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

// Installed by app/FormsRuntimeServices.cpp: the object is a form object
// (forms/runtime/ui/VFormObject.h) passed as its VObject. Empty: no window
// (null) and no text style (false).
struct PopUpMenuHookSet {
  // The window of the object's owning frame; null when it has none.
  WindowRef (*objectWindow)(void* object) = nullptr;
  // The font, size and style of the object's drawing description; false
  // when it has none.
  bool (*objectTextStyle)(void* object, SInt16* font, SInt16* size, Style* style) = nullptr;
};
PopUpMenuHookSet& PopUpMenuHooks();

// Sets the font of the menu and its submenus, then pops it up at (top,
// left) with `item` at the point: menu id in the high word, item low.
SInt32 PopUpMenuAt(MenuRef menu, SInt16 top, SInt16 left, SInt16 item, SInt16 size, SInt16 font);
// The command character of a classic hierarchical item, whose mark holds
// the id of its submenu in the menu list.
inline constexpr UInt16 kHierarchicalMenuCmd = 0x1B;
// SetMenuFont on the menu and every submenu of items 1 to 31 (a submenu
// attached to the item, or the inserted menu a classic hierarchical item
// names), depth first, children before parents.
void SetMenuTreeFont(MenuRef menu, SInt16 font, SInt16 size);
// Bit i for each enabled item i (1 to 31), bit 0 for the menu itself.
UInt32 GetMenuEnabledMask(MenuRef menu);
void SetMenuItemTextPascal(MenuRef menu, MenuItemIndex item, ConstStr255Param text,
                           UInt32 encoding);
UInt32 MenuEventWrapper(const EventRecord& event);

// The native pop-up button's procID and the display byte that always asks
// for a plain pop-up menu.
inline constexpr SInt16 kNativePopUpProcID = 1017;
inline constexpr UInt8 kPlainPopUpDisplay = 25;
// A form object's pop-up menu over `bounds` (local to the object's window):
// looks 4 and 5 use the native pop-up button (unless the display byte is
// 25), the others a plain pop-up menu. The low 16 bits of the answer are
// the chosen item, 0 when none (the daemon chooses nothing).
SInt32 RunObjectPopUpMenu(void* object, const Rect& bounds, MenuID menuID, SInt16 currentItem,
                          SInt16 size, SInt16 font, UInt8 display, SInt16 look);
