/*
 * Builds a view's pop-up property menu from a string list, shows it and turns the choice into a
 * value and its kind. The order is fixed: the constructor swaps the application's menu bar for a
 * spare one, BuildMenu appends the items and submenus, Run fills in the formats, shows the menu
 * and passes the result to Decode, and the destructor puts the bar back. Decode recognises a
 * submenu by the id it was built with. The font menu and the spare bar outlive the handler and
 * serve later ones until DisposePropertyMenus.
 */
#include "debugger/ui/APropertyMenuHandler.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/DatabaseProperties.h"
#include "language/ui/LanguageMenus.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextUtils.h"
#include "platform/draw/Fonts.h"

namespace debugger {
namespace {

// Kept for the program's run: the fonts menu (listing every family once is
// the slow part) and the spare menu bar.
struct PropertyMenuGlobals {
  MenuRef fontMenu = nullptr;
  MenuRef spareMenuBar = nullptr;
};

PropertyMenuGlobals& PropertyMenus() {
  static PropertyMenuGlobals globals;
  return globals;
}

const unsigned char kPropertyNoTitle[1] = {0};
// Items get their text after they exist, so nothing in a text (a name
// starting with "-", say) is read as anything but text.
const unsigned char kPropertyPlaceholder[2] = {1, ' '};

void AppendPropertyItemLiterally(MenuRef menu, ConstStr255Param text) {
  AppendMenuItemText(menu, kPropertyPlaceholder);
  SetMenuItemText(menu, CountMenuItems(menu), text);
}

bool SamePString(ConstStr255Param a, ConstStr255Param b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

SInt16 CountStringItems(SInt16 list) {
  Str255 unused;
  SInt16 n = 0;
  while (n < 0x7FFF && GetIndStringItem(unused, list, SInt16(n + 1))) ++n;
  return n;
}

MenuRef SpareMenuBar() {
  PropertyMenuGlobals& g = PropertyMenus();
  // Without its resource an empty bar serves as well: what matters is that
  // the application's menus are out of the way.
  if (!g.spareMenuBar) g.spareMenuBar = GetNewMBar(kPropertyMenuBarRes);
  if (!g.spareMenuBar) g.spareMenuBar = NewMenu(0, nullptr);
  return g.spareMenuBar;
}

MenuRef SharedFontMenu() {
  PropertyMenuGlobals& g = PropertyMenus();
  if (!g.fontMenu) {
    g.fontMenu = GetMenu(kPropertyFontMenuRes);
    if (!g.fontMenu) return nullptr;
    SetMenuID(g.fontMenu, kPropertyFontMenuId);
    AppendResMenu(g.fontMenu, 'FONT');
    return g.fontMenu;
  }
  // The last menu's view checked its font here.
  for (MenuItemIndex i = 1; i <= CountMenuItems(g.fontMenu); ++i)
    SetItemMark(g.fontMenu, i, kNoMark);
  return g.fontMenu;
}

// A detached copy of a submenu resource under the id the pop-up gives it.
MenuRef ResourceSubmenu(SInt16 resourceId, MenuID id) {
  MenuRef menu = GetMenu(resourceId);
  if (menu) SetMenuID(menu, id);
  return menu;
}

}  // namespace

// Besides the categories 1 to 5 there are two special answers: 0 makes PrepareFormats disable the
// format item, and -1, for a type not listed, makes it offer every category. So 4 gives 2, 5 gives
// 0 and 6 gives -1.
SInt16 FormatCategoryOfValueType(UInt8 valueType) {
  switch (valueType) {
    case 0:
    case 2:
    case 18:
    case 21:
    case 24: return 5;
    case 1:
    case 8:
    case 9:
    case 14:
    case 15:
    case 16:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29: return 1;
    case 3:
    case 10:
    case 19: return 3;
    case 4:
    case 17: return 2;
    case 11: return 4;
    case 5: return 0;
    default: return -1;
  }
}

APropertyMenuHandler::APropertyMenuHandler() {
  // Acquiring adds a reference, which the destructor gives up once the bar is back. It has to
  // happen before the spare bar goes in.
  savedMenuBar = AcquireRootMenu();
  if (MenuRef spare = SpareMenuBar()) IgnoreError(OSErr(SetRootMenu(spare)), "only null refused");
  popUp = NewMenu(kPropertyPopUpMenuId, kPropertyNoTitle);
}

APropertyMenuHandler::~APropertyMenuHandler() {
  // DeleteMenu acts on the current menu bar, so the menus come out while the spare bar is still in
  // place. The shared font menu is not among them and survives.
  for (MenuRef menu : ownedMenus) {
    DeleteMenu(GetMenuID(menu));
    ReleaseMenu(menu);
  }
  ownedMenus.clear();
  if (popUp) {
    DeleteMenu(kPropertyPopUpMenuId);
    DisposeMenu(popUp);
    popUp = nullptr;
  }
  if (savedMenuBar) {
    IgnoreError(OSErr(SetRootMenu(savedMenuBar)), "only null refused");
    ReleaseMenu(savedMenuBar);
    savedMenuBar = nullptr;
  }
}

void APropertyMenuHandler::Own(MenuRef menu) {
  // Takes over one reference, which the destructor releases. Inserting at -1 installs the menu as
  // a submenu, without a title in the bar.
  ownedMenus.push_back(menu);
  InsertMenu(menu, -1);
}

MenuRef APropertyMenuHandler::OwnedMenu(MenuID id) const {
  for (MenuRef menu : ownedMenus)
    if (GetMenuID(menu) == id) return menu;
  return nullptr;
}

void APropertyMenuHandler::BuildMenu(SInt16 list) {
  listId = list;
  if (!popUp) return;
  const SInt16 specials = CountStringItems(kPropertySubmenuNamesList);
  // Each string adds exactly one item, so item n of the menu is string n of the list; the first
  // missing or empty string ends it.
  for (SInt16 i = 1; i < 0x7FFF; ++i) {
    Str255 text;
    if (!GetIndStringItem(text, list, i) || text[0] == 0) break;
    SInt16 kind = 0;
    // The position of the matching name is the submenu's kind, so the names list has to keep the
    // order of the choice kinds. With duplicate names the last one wins; 0 means a plain item.
    for (SInt16 n = specials; n >= 1 && kind == 0; --n) {
      Str255 special;
      GetIndString(special, kPropertySubmenuNamesList, n);
      if (SamePString(text, special)) kind = n;
    }
    if (kind == 0) {
      AppendMenuItemText(popUp, text);
      continue;
    }
    // The first character only marks the text as a submenu's name.
    Str255 shown;
    // A text of 5 characters is shown as its last 4, copied from text + 2 to skip the length and
    // the mark. The length cannot go below 0, as an empty text has ended the loop.
    shown[0] = UInt8(text[0] - 1);
    std::memcpy(shown + 1, text + 2, shown[0]);
    AppendMenuItemText(popUp, shown);
    AttachSubmenu(kind, CountMenuItems(popUp));
  }
}

void APropertyMenuHandler::AttachSubmenu(SInt16 kind, MenuItemIndex item) {
  MenuRef submenu = nullptr;
  std::vector<MenuRef> nested;  // submenus of the submenu, one reference each
  switch (kind) {
    case kFontChoice:
      submenu = fontMenu = SharedFontMenu();
      // Shared between handlers, so it is inserted but not given to Own, which would have the
      // destructor release it.
      if (submenu) InsertMenu(submenu, -1);
      break;
    case kSizeChoice:
      submenu = sizeMenu = ResourceSubmenu(kPropertySizeMenuRes, kPropertySizeMenuId);
      break;
    case kStyleChoice:
      submenu = styleMenu = ResourceSubmenu(kPropertyStyleMenuRes, kPropertyStyleMenuId);
      break;
    case kMarkChoice:
      submenu = checkMenu = ResourceSubmenu(kPropertyMarkMenuRes, kPropertyMarkMenuId);
      break;
    case kCommandChoice:
      submenu = commandMenu = language::CommandThemesMenu(kPropertyCommandMenuId, &nested);
      break;
    case kFormatChoice: {
      Str255 title;
      GetIndString(title, kDisplayWordsList, kFormatTitleItem);
      submenu = formatMenu = NewMenu(kPropertyFormatMenuId, title);
      if (submenu) formatItem = item;
      break;
    }
    case kTableChoice:
      // The debugger serves the developer: every table and field.
      submenu = language::TablesAndFieldsMenu(kPropertyTableMenuId, &nested, nullptr, true, {});
      break;
    case kMethodChoice: submenu = language::ProjectMethodsMenu(kPropertyMethodMenuId, false); break;
    default: break;
  }
  if (submenu && kind != kFontChoice) Own(submenu);
  for (MenuRef menu : nested) Own(menu);
  if (submenu && popUp)
    IgnoreError(OSErr(SetMenuItemHierarchicalMenu(popUp, item, submenu)),
                "the item was just appended");
}

void APropertyMenuHandler::PrepareFormats() {
  if (!formatMenu || !popUp) return;
  // Worked out at Run and not in BuildMenu, so a valueType set between the two still counts.
  // Category 0 disables the item, a positive one turns the item into that category's menu, and -1
  // gives a submenu for each category.
  const SInt16 category = FormatCategoryOfValueType(valueType);
  if (category == 0) {
    DisableMenuItem(popUp, formatItem);
    return;
  }
  if (category > 0) {
    FillFormatMenu(popUp, formatItem, formatMenu, category);
    return;
  }
  for (SInt16 c = 1; c <= kFormatCategoryCount; ++c) {
    AppendMenuItemText(formatMenu, kPropertyPlaceholder);
    const MenuItemIndex item = CountMenuItems(formatMenu);
    MenuRef submenu = NewMenu(MenuID(formatMenuBase + c), kPropertyNoTitle);
    if (!submenu) continue;
    Own(submenu);
    IgnoreError(OSErr(SetMenuItemHierarchicalMenu(formatMenu, item, submenu)),
                "the item was just appended");
    FillFormatMenu(formatMenu, item, submenu, c);
  }
}

void APropertyMenuHandler::FillFormatMenu(MenuRef menu, MenuItemIndex item, MenuRef submenu,
                                          SInt16 category) {
  if (category < 1 || category > kFormatCategoryCount) return;
  Str255 text;
  GetIndString(text, kFormatCategoryNamesList, category);
  SetMenuItemText(menu, item, text);
  if (!submenu) return;
  if (category == 1 || category == 5) {
    // The structure's named formats: "|" and the name, as a display format
    // names one.
    std::vector<DatabaseTextStyle> styles;
    IgnoreError(ReadStyles(&styles), "without a structure there are no named formats to offer");
    for (const DatabaseTextStyle& style : styles) {
      // The length counts the bar: a 4-byte name gives 5. A 300-byte name is cut to 254 bytes plus
      // the bar, which just fills a Str255.
      text[0] = UInt8(std::min<size_t>(style.name.size() + 1, 255));
      text[1] = '|';
      std::memcpy(text + 2, style.name.data(), text[0] - 1u);
      AppendPropertyItemLiterally(submenu, text);
    }
  }
  const SInt16 list = kFormatListOfCategory[category - 1];
  for (SInt16 i = 1; i < 0x7FFF; ++i) {
    if (!GetIndStringItem(text, list, i) || text[0] == 0) break;
    AppendPropertyItemLiterally(submenu, text);
  }
}

MsgWord APropertyMenuHandler::Run(Point point, SInt32* choiceKind) {
  PrepareFormats();
  *choiceKind = kNoChoice;
  if (!popUp) return 0;
  InsertMenu(popUp, -1);
  // Converts from the current port, which the caller must have set to the view's window.
  LocalToGlobal(&point);
  InitCursor();
  const SInt32 result =
      PopUpMenuSelect(popUp, SInt16(point.v + 2), SInt16(point.h + 2), /*popUpItem=*/0);
  return Decode(result, choiceKind);
}

MsgWord APropertyMenuHandler::Decode(SInt32 result, SInt32* choiceKind) {
  // The menu's id is in the high half and the item in the low half: 0x00050003 is item 3 of menu
  // 5. Zero means nothing was chosen.
  const MenuID menuId = MenuID(UInt32(result) >> 16);
  const MenuItemIndex item = MenuItemIndex(result & 0xFFFF);
  *choiceKind = kNoChoice;
  if (result == 0) return 0;
  if (fontMenu && menuId == GetMenuID(fontMenu)) {
    Str255 name;
    GetMenuItemText(fontMenu, item, name);
    SInt16 family = 0;
    GetFNum(name, &family);
    *choiceKind = kFontChoice;
    return family;
  }
  if (sizeMenu && menuId == GetMenuID(sizeMenu)) {
    Str255 text;
    GetMenuItemText(sizeMenu, item, text);
    SInt32 points = 0;
    StringToNum(text, &points);
    *choiceKind = points > 0 ? kSizeChoice : kBadSizeChoice;
    return points;
  }
  if (checkMenu && menuId == GetMenuID(checkMenu)) {
    UInt16 mark = kNoMark;
    GetItemMark(checkMenu, item, &mark);
    *choiceKind = kMarkChoice;
    // The sign tells the old state: item 3 comes back as -3 when it was checked and as 3 when it
    // was not.
    return mark != kNoMark ? -MsgWord(item) : MsgWord(item);
  }
  if (styleMenu && menuId == GetMenuID(styleMenu)) {
    *choiceKind = kStyleChoice;
    return item;
  }
  if (formatMenu &&
      (menuId == kPropertyFormatMenuId ||
       (menuId > formatMenuBase && menuId <= formatMenuBase + kFormatCategoryCount))) {
    MenuRef from = menuId == kPropertyFormatMenuId ? formatMenu : OwnedMenu(menuId);
    if (from) {
      Str255 text;
      GetMenuItemText(from, item, text);
      // A copy that outlives the menu and leaves as the return value: whoever receives
      // kFormatChoice owns the block and has to dispose of it. It is length-prefixed, so a
      // 5-character format takes 6 bytes.
      Ptr block = NewPtr(Size(text[0]) + 1);
      // Without memory for the text nothing can be handed over: as if
      // nothing had been chosen, never a kind 6 without its block.
      if (!block) return 0;
      std::memcpy(block, text, size_t(text[0]) + 1);
      *choiceKind = kFormatChoice;
      return reinterpret_cast<MsgWord>(block);
    }
  }
  if (menuId == kPropertyMethodMenuId || menuId == kPropertyTableMenuId ||
      (menuId >= kPropertyFieldMenuFirst && menuId <= kPropertyFieldMenuLast)) {
    if (MenuRef from = OwnedMenu(menuId)) {
      MenuCommand reference = 0;
      if (GetMenuItemCommandID(from, item, &reference) == noErr) {
        *choiceKind = menuId == kPropertyMethodMenuId ? kMethodChoice : kTableChoice;
        return MsgWord(reference);
      }
    }
  }
  // Tried last, because this test takes the whole result without comparing the menu's id first.
  if (commandMenu) {
    const SInt16 command = language::CommandFromThemeMenuChoice(0, result);
    if (command > 0) {
      *choiceKind = kCommandChoice;
      return command;
    }
  }
  // A plain item: the whole result goes back, menu id and item number together, and the kind stays
  // kNoChoice.
  return result;
}

// Not to be called while a handler lives, as its fontMenu is the same menu without a reference of
// its own. The nulls let the next handler create both menus again.
void DisposePropertyMenus() {
  PropertyMenuGlobals& g = PropertyMenus();
  ReleaseMenu(g.fontMenu);
  g.fontMenu = nullptr;
  ReleaseMenu(g.spareMenuBar);
  g.spareMenuBar = nullptr;
}

}  // namespace debugger
