/*
 * Pops up menus and walks menu trees to set fonts or read enabled items. RunObjectPopUpMenu asks
 * the installed hooks for the object's window, makes its port current, then takes either the plain
 * path, which ends in PopUpMenuAt, or the native button path. Both paths work in the current port,
 * so the port must be set before them and is put back afterwards. The hooks are shared global
 * state and may be unset.
 */
#include "framework/ui/PopUpMenus.h"

#include "framework/system/DrawingUtilities.h"
#include "framework/ui/ToolboxHelpers.h"
#include "platform/CFBase.h"
#include "platform/CFString.h"
#include "platform/ui/Controls.h"

namespace {

// Both pointers start null, so code here tests a hook before calling it.
PopUpMenuHookSet gHooks;

// Items whose submenus and enabled bits the helpers look at.
constexpr MenuItemIndex kLastMaskedItem = 31;

// Caps the count at 31, so a menu of 40 items is handled up to item 31. Together with bit 0 for
// the menu, that just fills a 32-bit mask.
MenuItemIndex MaskedItems(MenuRef menu) {
  const UInt16 count = CountMenuItems(menu);
  return MenuItemIndex(count < kLastMaskedItem ? count : kLastMaskedItem);
}

void SetFontDeep(MenuRef menu, SInt16 font, SInt16 size, int depth) {
  // A submenu that holds one of its parents ends the walk there.
  if (!menu || depth > 16) return;
  const MenuItemIndex last = MaskedItems(menu);
  for (MenuItemIndex i = 1; i <= last; ++i) {
    MenuRef sub = nullptr;
    // A failed lookup is treated as no submenu, which lets the classic form be tried next.
    if (GetMenuItemHierarchicalMenu(menu, i, &sub) != noErr) sub = nullptr;
    if (!sub) {
      // A classic hierarchical item: command character 0x1B, the submenu's
      // id in its mark, the submenu in the menu list.
      UInt16 cmd = 0, mark = 0;
      GetItemCmd(menu, i, &cmd);
      if (cmd == kHierarchicalMenuCmd) {
        GetItemMark(menu, i, &mark);
        if (mark != 0) sub = GetMenuHandle(MenuID(mark));
      }
    }
    if (sub) SetFontDeep(sub, font, size, depth + 1);
  }
  (void)SetMenuFont(menu, font, UInt16(size));
}

// The plain pop-up menu: the corner converted to global coordinates in the
// current port.
SInt32 PlainPopUp(const Rect& bounds, MenuID menuID, SInt16 currentItem, SInt16 size, SInt16 font) {
  MenuRef menu = GetMenuHandle(menuID);
  if (!menu) return 0;
  Point corner{bounds.top, bounds.left};
  // Uses the origin of the current port, so the object's window must already be current or the
  // menu appears in the wrong place.
  LocalToGlobal(&corner);
  return PopUpMenuAt(menu, corner.v, corner.h, currentItem, size, font);
}

// The native pop-up button, invisible while tracked.
SInt32 NativePopUp(void* object, WindowRef window, const Rect& bounds, MenuID menuID,
                   SInt16 currentItem) {
  const Str255 empty = {0};
  // Created invisible, with the menu id passed where other controls take their minimum.
  ControlRef button =
      NewControl(window, &bounds, empty, false, 0, menuID, 0, kNativePopUpProcID, 0);
  if (!button) return 0;
  SInt16 font = 0, size = 0;
  Style style = 0;
  if (gHooks.objectTextStyle && gHooks.objectTextStyle(object, &font, &size, &style)) {
    SetTextFontMapped(font);
    TextSize(size);
    TextFace(style);
  }
  // Draw events go to SwallowEvent, so the button can be made visible for tracking without
  // painting itself.
  const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
  EventHandlerRef handler = nullptr;
  (void)InstallControlEventHandler(button, SwallowEvent, 1, &draw, nullptr, &handler);
  // Also the value read back if the user picks nothing, which is why the tracked part is checked
  // before the value is used.
  SetControlValue(button, currentItem);
  (void)SetControlVisibility(button, true, false);
  // Tracking needs a point inside the button, so the middle stands in for a click: top 10 and
  // bottom 30 give 20.
  const Point centre{SInt16((bounds.top + bounds.bottom) / 2),
                     SInt16((bounds.left + bounds.right) / 2)};
  const ControlPartCode part = TrackControl(button, centre, nullptr);
  (void)SetControlVisibility(button, false, false);
  // Dismissed without a choice: nothing chosen, not the item it showed.
  const SInt32 result = part == kControlNoPart ? 0 : GetControlValue(button);
  // The handler is still null if installing it failed.
  if (handler) (void)RemoveEventHandler(handler);
  DisposeControl(button);
  return result;
}

}  // namespace

PopUpMenuHookSet& PopUpMenuHooks() { return gHooks; }

SInt32 PopUpMenuAt(MenuRef menu, SInt16 top, SInt16 left, SInt16 item, SInt16 size, SInt16 font) {
  // The font must be set before the menu is shown, and it stays on the menu afterwards.
  SetMenuTreeFont(menu, font, size);
  return PopUpMenuSelect(menu, top, left, item);
}

void SetMenuTreeFont(MenuRef menu, SInt16 font, SInt16 size) { SetFontDeep(menu, font, size, 0); }

// With the menu and items 1 and 3 enabled and item 2 disabled, the mask is 1 + 2 + 8 = 11. A null
// menu gives 0.
UInt32 GetMenuEnabledMask(MenuRef menu) {
  if (!menu) return 0;
  UInt32 mask = IsMenuItemEnabled(menu, 0) ? 1u : 0u;
  const MenuItemIndex last = MaskedItems(menu);
  for (MenuItemIndex i = 1; i <= last; ++i)
    if (IsMenuItemEnabled(menu, i)) mask |= 1u << i;
  return mask;
}

void SetMenuItemTextPascal(MenuRef menu, MenuItemIndex item, ConstStr255Param text,
                           UInt32 encoding) {
  if (!text) return;
  // The first byte is the length and the text follows it. If no string can be made, the item keeps
  // its text.
  CFStringRef s = CFStringCreateWithBytes(nullptr, text + 1, text[0], encoding, false);
  if (!s) return;
  (void)SetMenuItemTextWithCFString(menu, item, s);
  CFRelease(s);
}

UInt32 MenuEventWrapper(const EventRecord& event) {
  return MenuEvent(event.what, event.message, event.modifiers);
}

SInt32 RunObjectPopUpMenu(void* object, const Rect& bounds, MenuID menuID, SInt16 currentItem,
                          SInt16 size, SInt16 font, UInt8 display, SInt16 look) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  WindowRef window = gHooks.objectWindow ? gHooks.objectWindow(object) : nullptr;
  if (window) SetPortWindowPort(window);
  // Stays 0 when the native button is wanted but there is no window. The plain path also returns
  // the menu id in the high word, so callers should compare the low 16 bits.
  SInt32 result = 0;
  if ((look != 4 && look != 5) || display == kPlainPopUpDisplay)
    result = PlainPopUp(bounds, menuID, currentItem, size, font);
  else if (window)
    result = NativePopUp(object, window, bounds, menuID, currentItem);
  SetPort(saved);
  return result;
}
