// APropertyMenuHandler: one pop-up property menu of a kit view while it is
// shown (AView::PopUpPropertyMenu).
//
// The menu's items come from an 'STR#' list of the application. An item
// equal to one of the eight texts of 'STR#' 658 gets a submenu: fonts,
// sizes, styles, a marked list, the language's commands by theme, display
// formats by value type, the tables with their fields, or the project
// methods; it is shown without its first character, which only marks it.
// What was chosen comes back as a choice kind and a value.
//
// While the menu is up, the application's menu bar is replaced by a spare
// one (from 'MBAR' 851), so the submenus' ids never meet the application's
// menus; the handler puts the application's bar back when it is deleted,
// whatever was chosen. The fonts menu and the spare bar are made once and
// kept for the program's run (DisposePropertyMenus lets them go).
#pragma once

#include <vector>

#include "debugger/ACodeDesc.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "platform/ui/Menus.h"
#include "shell/ShellHelpers.h"

namespace debugger {

using shell::MsgWord;

// The texts that name the submenus: item n names submenu kind n.
inline constexpr SInt16 kPropertySubmenuNamesList = 658;
// Submenu kinds, which are also the choice kinds of what is chosen in them.
enum : SInt32 {
  kBadSizeChoice = -1,  // a size item that is not a positive number
  kNoChoice = 0,        // a plain item, or nothing chosen: the raw menu result
  kFontChoice = 1,      // the font number of the chosen name
  kSizeChoice = 2,      // the point size
  kStyleChoice = 3,     // the item number
  kMarkChoice = 4,      // the item number, negated when it carries a mark
  kCommandChoice = 5,   // the language command
  kFormatChoice = 6,    // a new block with the format text (length-prefixed)
  kTableChoice = 7,     // table × 256 + field
  kMethodChoice = 8,    // the project method's index
};

// Menu ids while the menu is up.
inline constexpr MenuID kPropertyPopUpMenuId = 992;
inline constexpr MenuID kPropertyFontMenuId = 4;
inline constexpr MenuID kPropertySizeMenuId = 3;
inline constexpr MenuID kPropertyStyleMenuId = 2;
inline constexpr MenuID kPropertyMarkMenuId = 6;
inline constexpr MenuID kPropertyCommandMenuId = 249;
inline constexpr MenuID kPropertyFormatMenuId = 248;
inline constexpr MenuID kPropertyTableMenuId = 993;
inline constexpr MenuID kPropertyMethodMenuId = 994;
inline constexpr MenuID kPropertyFieldMenuFirst = 2000;
inline constexpr MenuID kPropertyFieldMenuLast = 2255;
// Resources of the submenus and the spare menu bar.
inline constexpr SInt16 kPropertyMarkMenuRes = 852;
inline constexpr SInt16 kPropertyStyleMenuRes = 853;
inline constexpr SInt16 kPropertySizeMenuRes = 854;
inline constexpr SInt16 kPropertyFontMenuRes = 855;
inline constexpr SInt16 kPropertyMenuBarRes = 851;
// The formats submenu's title: an item of the display words.
inline constexpr SInt16 kFormatTitleItem = 32;
// Format categories: their names are the items of 'STR#' 72, their formats
// the lists below by category (1 number, 2 date, 3 picture, 4 time, 5 text).
inline constexpr SInt16 kFormatCategoryNamesList = 72;
inline constexpr SInt16 kFormatCategoryCount = 5;
inline constexpr SInt16 kFormatListOfCategory[kFormatCategoryCount] = {74, 73, 75, 148, 156};
// The value type that offers every category.
inline constexpr UInt8 kAllFormatsValueType = 12;

// The format category of a language value type: 1 to 5; 0 when the type
// has no display format (the formats item is disabled); -1 for every
// category.
SInt16 FormatCategoryOfValueType(UInt8 valueType);

class APropertyMenuHandler : public VObject {
 public:
  // Saves the application's menu bar, shows the spare one and makes the
  // empty pop-up menu.
  APropertyMenuHandler();
  // Takes every submenu it made and the pop-up out of the menu list and
  // disposes them; puts the application's menu bar back.
  ~APropertyMenuHandler() override;
  APropertyMenuHandler(const APropertyMenuHandler&) = delete;
  APropertyMenuHandler& operator=(const APropertyMenuHandler&) = delete;

  // Appends the items of 'STR#' list (up to its first empty text), hanging
  // a submenu on those that name one. A missing list gives no items.
  void BuildMenu(SInt16 list);
  // Makes the submenu of kind and hangs it on item of the pop-up; a submenu
  // that cannot be made (missing resource) leaves the item without one.
  void AttachSubmenu(SInt16 kind, MenuItemIndex item);
  // Fills the formats submenu, when there is one, by valueType.
  void PrepareFormats();
  // Names item of menu after category and fills submenu with the category's
  // formats: for numbers and texts the structure's named styles first.
  void FillFormatMenu(MenuRef menu, MenuItemIndex item, MenuRef submenu, SInt16 category);
  // Pops the menu up 2 pixels below and right of point (local to the
  // current port) and decodes the answer (see the choice kinds above).
  MsgWord Run(Point point, SInt32* choiceKind);

  MenuRef popUp = nullptr;
  std::vector<MenuRef> ownedMenus;  // one reference each
  MenuRef savedMenuBar = nullptr;   // one reference
  SInt16 listId = 0;
  UInt8 valueType = kAllFormatsValueType;
  MenuItemIndex formatItem = 0;
  SInt16 formatMenuBase = 230;
  MenuRef fontMenu = nullptr;  // the shared fonts menu, not owned
  MenuRef sizeMenu = nullptr;
  MenuRef styleMenu = nullptr;
  MenuRef checkMenu = nullptr;
  MenuRef commandMenu = nullptr;
  MenuRef formatMenu = nullptr;

 private:
  // Records menu as made here and puts it among the hierarchical menus.
  void Own(MenuRef menu);
  // The menu of id among those made here, or null.
  MenuRef OwnedMenu(MenuID id) const;
  // Decodes PopUpMenuSelect's answer.
  MsgWord Decode(SInt32 result, SInt32* choiceKind);
};

// Lets the fonts menu and the spare menu bar go (quit, tests).
void DisposePropertyMenus();

}  // namespace debugger
