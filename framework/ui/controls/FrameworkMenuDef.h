// The definition procedure of the framework's menus and the globals it
// keeps: whether the Menu Manager keeps menu properties, and the system
// menu on which the chosen item was last stored.
#pragma once

#include "platform/MacTypes.h"
#include "platform/ui/Menus.h"

class VMenu;

// The Menu Manager's definition interface. For every message but 8 the
// menu's VMenu is found first (property or record tail) and, when there is
// none or it no longer exists, nothing happens. 2 sizes the menu for the
// desktop less the menu bar; 3 places the pop-up on the screen holding its
// corner; 0 draws frame and items; 7 answers 0x7473; 10 hit-tests into the
// tracking record and stores the chosen item as 'tlbx'/'VItm'; 11 redraws
// the highlight of the previous and the new item.
void FrameworkMenuDefProc(SInt16 message, MenuRef menu, Rect* bounds, Point point,
                          SInt16* itemOrRecord);

// Bit 0 of Gestalt 'menu', asked once; a failed request counts as false.
bool MenuPropertiesAvailable();
// The system menu the chosen item was last stored on; null when none.
MenuRef& LastTrackedMenu();
// The VMenu linked to a system menu (null when none or dead).
VMenu* GetMenuObject(MenuRef menu);
// Links or unlinks (null) an object and a system menu.
void SetMenuObject(MenuRef menu, VMenu* object);

namespace framework {
// Forgets the answer of MenuPropertiesAvailable and LastTrackedMenu.
void ResetFrameworkMenusForTests();
}  // namespace framework
