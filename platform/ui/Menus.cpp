/*
 * Keeps menus as trees of items in memory, and gets the person's choice from a queue or by asking
 * a question instead of following a mouse. Menus are shared by reference count: an item holds one
 * reference to its submenu, and the root menu holds the bar's menus as submenus of its items.
 * Searches by id, command or key walk these trees to a limited depth. A menu with a definition
 * procedure is measured, drawn and hit-tested by messages to that procedure. A choice is one
 * 32-bit value, the menu id in the high half and the item number, from 1, in the low half.
 */
#include "platform/ui/Menus.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <string>

#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/draw/Devices.h"
#include "platform/draw/Fonts.h"

namespace {

// Found by creator and tag together. SetMenuItemProperty replaces the data of a pair that is
// already there, so a pair occurs once in a list.
struct MenuProperty {
  OSType creator = 0;
  OSType tag = 0;
  std::vector<UInt8> data;
};

// An item does not know its own number: that is its place in the menu's vector plus one, so
// inserting or deleting shifts the numbers after it. Copying an item copies the submenu pointer
// without adding a reference; whoever copies must retain it.
struct MenuItem {
  std::vector<MenuProperty> properties;
  std::string text;
  bool enabled = true;
  bool separator = false;
  UInt16 mark = kNoMark;
  // 0 means no key equivalent, and FindKey passes over such an item.
  UInt16 cmdChar = 0;
  // Compared exactly by FindKey; 0 stands for the command key alone.
  UInt8 modifiers = 0;
  UInt8 style = 0;
  SInt16 icon = 0;
  UInt32 encoding = 0;
  MenuCommand command = 0;
  MenuRef submenu = nullptr;  // one reference
};

}  // namespace

// Starts with the one reference that its creator owns. Freed by ReleaseMenu when the count reaches
// 0.
struct OpaqueMenuRef {
  MenuID id = 0;
  std::string title;
  bool enabled = true;
  SInt32 refCount = 1;
  std::vector<MenuItem> items;
  std::vector<MenuRef> hierMenus;  // of a root menu; one reference each
  SInt16 fontID = 0;
  UInt16 fontSize = 0;
  MenuDefProcPtr defProc = nullptr;  // custom menus
  SInt16 width = 0;
  SInt16 height = 0;
  std::vector<MenuProperty> properties;  // of the menu itself (item 0)
  // Kept for the caller as given; it is not freed with the menu.
  void* tailData = nullptr;
};

namespace {

MenuRef gRoot = nullptr;  // one reference
MenuRef gAppMenu = nullptr;
MenuRef gHelpMenu = nullptr;
int gRedraws = 0;
MenuID gHilited = 0;
// Choices queued in advance; MenuSelect takes them from the front, and so does PopUpMenuSelect.
std::vector<SInt32> gChoices;

// The first byte is the length and the text follows it without a terminator. Null gives an empty
// string.
std::string FromPascal(ConstStr255Param s) {
  return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

// Text beyond 255 bytes is cut off, since the length has to fit in one byte.
void ToPascal(const std::string& s, Str255 out) {
  const size_t n = std::min<size_t>(s.size(), 255);
  out[0] = UInt8(n);
  std::copy_n(s.data(), n, out + 1);
}

// Turns an item number, counted from 1, into a pointer; null for no menu, for item 0 (the menu
// itself) and for a number past the end. The pointer holds only until items are added or removed.
MenuItem* Item(MenuRef menu, MenuItemIndex item) {
  if (!menu || item < 1 || item > menu->items.size()) return nullptr;
  return &menu->items[item - 1];
}

// The root is made on first use, so the calls that work on the menu bar need no setup, and they
// find an empty bar again after ResetMenus.
MenuRef Root() {
  if (!gRoot) gRoot = NewMenu(0, nullptr);
  return gRoot;
}

// Depth first: an item's submenu is compared before its own contents are searched, and the
// hierarchical list comes after the items. The starting menu itself is not compared. The depth
// limit ends the walk when submenus lead back to one another. The result is not retained for the
// caller.
MenuRef FindIn(MenuRef menu, MenuID id, int depth) {
  if (!menu || depth > 16) return nullptr;
  for (const auto& it : menu->items) {
    if (!it.submenu) continue;
    if (it.submenu->id == id) return it.submenu;
    if (MenuRef m = FindIn(it.submenu, id, depth + 1)) return m;
  }
  for (MenuRef h : menu->hierMenus) {
    if (h->id == id) return h;
    if (MenuRef m = FindIn(h, id, depth + 1)) return m;
  }
  return nullptr;
}

// The index is counted down at every match and shared by the whole recursion, so index 2 finds the
// second match in walking order: an item, then its submenu, then the next item. When nothing is
// found it keeps what is left. Index 3 with two matches in this tree comes back as 1, and a search
// of another tree then takes its first match. The outs are written only when the item is found.
bool FindCommand(MenuRef menu, MenuCommand command, UInt32* index, MenuRef* outMenu,
                 MenuItemIndex* outItem, int depth) {
  if (!menu || depth > 16) return false;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& it = menu->items[i];
    if (it.command == command && --*index == 0) {
      *outMenu = menu;
      *outItem = MenuItemIndex(i + 1);
      return true;
    }
    if (FindCommand(it.submenu, command, index, outMenu, outItem, depth + 1)) return true;
  }
  for (MenuRef h : menu->hierMenus)
    if (FindCommand(h, command, index, outMenu, outItem, depth + 1)) return true;
  return false;
}

// A disabled menu hides everything below it. An item with a submenu is not compared itself, only
// searched. Letter case is ignored, so 'q' finds 'Q', but the modifiers must be equal. Item 3 of
// menu 129 gives 0x00810003; as item numbers start at 1, a hit cannot be mistaken for the 0 that
// means none.
UInt32 FindKey(MenuRef menu, UInt16 key, UInt8 modifiers, int depth) {
  if (!menu || !menu->enabled || depth > 16) return 0;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& it = menu->items[i];
    if (it.submenu) {
      if (UInt32 hit = FindKey(it.submenu, key, modifiers, depth + 1)) return hit;
      continue;
    }
    if (it.enabled && !it.separator && it.cmdChar != 0 &&
        std::toupper(it.cmdChar) == std::toupper(key) && it.modifiers == modifiers)
      return (UInt32(UInt16(menu->id)) << 16) | UInt32(i + 1);
  }
  for (MenuRef h : menu->hierMenus)
    if (UInt32 hit = FindKey(h, key, modifiers, depth + 1)) return hit;
  return 0;
}

// Item 0 switches the menu as a whole and leaves the items' own flags alone, so they count again
// once the menu is enabled. An unknown item is ignored.
void SetEnabled(MenuRef menu, MenuItemIndex item, bool enabled) {
  if (!menu) return;
  if (item == 0) {
    menu->enabled = enabled;
  } else if (MenuItem* it = Item(menu, item)) {
    it->enabled = enabled;
  }
}

// Changes the first item with the command and no later ones; without a match nothing happens. A
// null menu searches the root and then the application menu.
void SetCommandEnabled(MenuRef menu, MenuCommand command, bool enabled) {
  MenuRef found = nullptr;
  MenuItemIndex item = 0;
  if (GetIndMenuItemWithCommandID(menu, command, 1, &found, &item) == noErr)
    SetEnabled(found, item, enabled);
}

}  // namespace

namespace {
// Menus made and not yet freed, for tests that look for one left behind.
SInt32 gLiveMenus = 0;
}  // namespace

// The reference returned belongs to the caller. Null when there is no memory.
MenuRef NewMenu(MenuID menuID, ConstStr255Param title) {
  MenuRef m = new (std::nothrow) OpaqueMenuRef;
  if (!m) return nullptr;
  ++gLiveMenus;
  m->id = menuID;
  m->title = FromPascal(title);
  return m;
}

// The copy shares the submenus of the source instead of duplicating them. The out is set to null
// first, so it holds no stale menu when the call fails.
OSStatus DuplicateMenu(MenuRef source, MenuRef* outMenu) {
  if (!outMenu) return paramErr;
  *outMenu = nullptr;
  if (!source) return paramErr;
  MenuRef m = new (std::nothrow) OpaqueMenuRef(*source);
  if (!m) return memFullErr;
  ++gLiveMenus;
  // The count came along with the copied fields and has to start afresh, however many references
  // the source has.
  m->refCount = 1;
  // The copied pointers carry no references of their own. Without these, releasing both menus
  // would release each submenu once too often.
  for (auto& it : m->items)
    if (it.submenu) RetainMenu(it.submenu);
  for (MenuRef h : m->hierMenus) RetainMenu(h);
  *outMenu = m;
  return noErr;
}

void RetainMenu(MenuRef menu) {
  if (menu) ++menu->refCount;
}

// Null is accepted, which lets callers pass an empty submenu or global unchecked. The last
// reference also gives up those the menu holds on its submenus, so a whole tree can go in one
// call, except for parts someone else has retained.
void ReleaseMenu(MenuRef menu) {
  if (!menu || --menu->refCount > 0) return;
  for (auto& it : menu->items) ReleaseMenu(it.submenu);
  for (MenuRef h : menu->hierMenus) ReleaseMenu(h);
  delete menu;
  --gLiveMenus;
}

// Gives up one reference and no more: a menu that is still in the bar lives on there.
void DisposeMenu(MenuRef menu) { ReleaseMenu(menu); }
SInt32 GetMenuRetainCount(MenuRef menu) { return menu ? menu->refCount : 0; }
MenuID GetMenuID(MenuRef menu) { return menu ? menu->id : 0; }
void SetMenuID(MenuRef menu, MenuID menuID) {
  if (menu) menu->id = menuID;
}

void GetMenuTitle(MenuRef menu, Str255 title) {
  if (title) ToPascal(menu ? menu->title : std::string(), title);
}

OSStatus SetMenuTitle(MenuRef menu, ConstStr255Param title) {
  if (!menu) return paramErr;
  menu->title = FromPascal(title);
  return noErr;
}

// Each call builds a new menu that the caller owns.
MenuRef GetMenu(SInt16 resourceID) {
  // Layout: id, width, height, definition id, a filler word, the enable
  // flags (32 bits), the title; then per item its text, icon, key, mark and
  // style bytes; an empty text ends the list.
  constexpr size_t kTitleAt = 14;
  Handle h = GetResource('MENU', resourceID);
  if (!h || !*h) return nullptr;
  const auto* p = reinterpret_cast<const UInt8*>(*h);
  const size_t n = size_t(GetHandleSize(h));
  // The first test must come first, because the second reads the title's length byte at offset 14.
  // The whole title has to lie within the resource.
  if (n <= kTitleAt || kTitleAt + 1 + p[kTitleAt] > n) return nullptr;
  const UInt32 flags = platform::ReadBE32(p + 10);
  Str255 title;
  title[0] = p[kTitleAt];
  std::copy_n(p + kTitleAt + 1, title[0], title + 1);
  MenuRef m = NewMenu(MenuID(platform::ReadBE16(p)), title);
  if (!m) return nullptr;
  // Bit 0 is the menu's own flag, and bit n that of item n.
  m->enabled = (flags & 1) != 0;
  size_t at = kTitleAt + 1 + p[kTitleAt];
  // The order of the tests keeps the reads inside the data. A whole item takes its length byte,
  // its text and four more bytes: a text of 4 bytes starting at 30 needs the resource to reach 39.
  // An item cut short ends the list and those before it are kept.
  while (at < n && p[at] != 0 && at + 1 + p[at] + 4 <= n) {
    MenuItem it;
    it.text.assign(reinterpret_cast<const char*>(p + at + 1), p[at]);
    at += 1 + p[at];
    it.icon = p[at];
    it.cmdChar = p[at + 1];
    it.mark = p[at + 2];
    it.style = p[at + 3];
    at += 4;
    const size_t number = m->items.size() + 1;
    // The 32 flags reach as far as item 31; later items have no bit and start enabled. Testing the
    // number first also avoids a shift by 32 or more.
    it.enabled = number > 31 || (flags >> number & 1) != 0;
    // A lone dash is a separator and is disabled whatever its flag says.
    if (it.text == "-") {
      it.separator = true;
      it.enabled = false;
    }
    m->items.push_back(std::move(it));
  }
  CalcMenuSize(m);
  return m;
}

// Makes a root-like menu with one item per menu, but does not install it; that is left to
// SetRootMenu. The caller owns the result.
MenuRef GetNewMBar(SInt16 menuBarID) {
  Handle h = GetResource('MBAR', menuBarID);
  if (!h || !*h || GetHandleSize(h) < 2) return nullptr;
  const auto* p = reinterpret_cast<const UInt8*>(*h);
  // Read as signed, so a negative count is refused, and widened so that the size check cannot
  // overflow. A count of 3 needs 2 + 6 = 8 bytes.
  const SInt64 count = SInt16(platform::ReadBE16(p));
  if (count < 0 || 2 + 2 * count > SInt64(GetHandleSize(h))) return nullptr;
  // The ids are copied out first, so the pointer into this resource is not needed once GetMenu
  // starts loading others.
  std::vector<SInt16> ids;
  for (SInt64 i = 0; i < count; ++i) ids.push_back(SInt16(platform::ReadBE16(p + 2 + 2 * i)));
  MenuRef bar = NewMenu(0, nullptr);
  if (!bar) return nullptr;
  for (const SInt16 id : ids) {
    MenuRef menu = GetMenu(id);
    // A menu that cannot be loaded is left out and the bar is built from the rest.
    if (!menu) continue;
    MenuItem it;
    it.text = menu->title;
    it.submenu = menu;  // the creation's reference
    bar->items.push_back(std::move(it));
  }
  return bar;
}

UInt16 CountMenuItems(MenuRef menu) { return menu ? UInt16(menu->items.size()) : 0; }

OSStatus AppendMenuItemText(MenuRef menu, ConstStr255Param text) {
  return InsertMenuItemText(menu, text, CountMenuItems(menu));
}

// Item k sits at place k - 1, so inserting after item k means inserting at place k: 0 puts the new
// item first, and a number past the end appends it. The text is taken as it is, without the
// special characters that AppendMenu knows.
OSStatus InsertMenuItemText(MenuRef menu, ConstStr255Param text, MenuItemIndex afterItem) {
  if (!menu) return paramErr;
  MenuItem it;
  it.text = FromPascal(text);
  it.separator = it.text == "-";
  if (it.separator) it.enabled = false;
  const size_t at = std::min<size_t>(afterItem, menu->items.size());
  menu->items.insert(menu->items.begin() + long(at), std::move(it));
  CalcMenuSize(menu);
  return noErr;
}

// Splits the text at semicolons and makes an item of each piece. Within a piece '(' disables, and
// '!', '/', '^' and '<' take the next character as mark, key, icon digit and style.
// "(Cut/X;-;Bold<B" gives a disabled "Cut" with key X, a separator, and "Bold" in bold.
void AppendMenu(MenuRef menu, ConstStr255Param data) {
  if (!menu) return;
  const std::string all = FromPascal(data);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    const std::string part = all.substr(start, end - start);
    MenuItem it;
    for (size_t i = 0; i < part.size(); ++i) {
      const char c = part[i];
      // A special character at the very end of a piece has no argument and is kept as text. '('
      // needs none.
      const bool hasArg = i + 1 < part.size();
      if (c == '(') {
        it.enabled = false;
      } else if (c == '!' && hasArg) {
        it.mark = UInt8(part[++i]);
      } else if (c == '/' && hasArg) {
        it.cmdChar = UInt8(part[++i]);
      } else if (c == '^' && hasArg) {
        it.icon = SInt16(UInt8(part[++i]) - '0');
      } else if (c == '<' && hasArg) {
        const char s = part[++i];
        // Styles add up, so "<B<I" is bold and italic. Another letter is swallowed without effect.
        it.style |= s == 'B'   ? kStyleBold
                    : s == 'I' ? kStyleItalic
                    : s == 'U' ? kStyleUnderline
                               : 0;
      } else {
        it.text += c;
      }
    }
    if (it.text == "-") {
      it.separator = true;
      it.enabled = false;
    }
    // An empty piece makes no item, so a trailing semicolon or an empty text adds nothing.
    if (!part.empty()) menu->items.push_back(std::move(it));
    // After the last piece this is one past the text's length, which ends the loop.
    start = end + 1;
  }
  CalcMenuSize(menu);
}

// The submenu's reference is given up before the item that holds it is erased. The items after it
// move down by one number.
void DeleteMenuItem(MenuRef menu, MenuItemIndex item) {
  if (!Item(menu, item)) return;
  ReleaseMenu(menu->items[item - 1].submenu);
  menu->items.erase(menu->items.begin() + (item - 1));
  CalcMenuSize(menu);
}

OSStatus DeleteMenuItems(MenuRef menu, MenuItemIndex firstItem, UInt32 numItems) {
  if (!Item(menu, firstItem)) return paramErr;
  // Deletes at the same number each time because the following items move down: from item 3 with a
  // count of 2, the old items 3 and 4 go. A count that runs past the end stops there.
  for (UInt32 i = 0; i < numItems && Item(menu, firstItem); ++i) DeleteMenuItem(menu, firstItem);
  return noErr;
}

// Changes the text alone; the separator and enabled flags stay as they were, even for a dash.
void SetMenuItemText(MenuRef menu, MenuItemIndex item, ConstStr255Param text) {
  if (MenuItem* it = Item(menu, item)) {
    it->text = FromPascal(text);
    CalcMenuSize(menu);
  }
}

void GetMenuItemText(MenuRef menu, MenuItemIndex item, Str255 text) {
  if (!text) return;
  const MenuItem* it = Item(menu, item);
  ToPascal(it ? it->text : std::string(), text);
}

bool IsMenuItemSeparator(MenuRef menu, MenuItemIndex item) {
  const MenuItem* it = Item(menu, item);
  return it && it->separator;
}

// Setting comes before clearing, so an attribute named in both ends up cleared. Attributes other
// than these two are ignored, and making an item a separator here does not disable it.
OSStatus ChangeMenuItemAttributes(MenuRef menu, MenuItemIndex item, UInt32 setTheseAttributes,
                                  UInt32 clearTheseAttributes) {
  MenuItem* it = Item(menu, item);
  if (!it) return paramErr;
  if (setTheseAttributes & kMenuItemAttrDisabled) it->enabled = false;
  if (setTheseAttributes & kMenuItemAttrSeparator) it->separator = true;
  if (clearTheseAttributes & kMenuItemAttrDisabled) it->enabled = true;
  if (clearTheseAttributes & kMenuItemAttrSeparator) it->separator = false;
  return noErr;
}

// Handles fonts and ignores every other type.
void AppendResMenu(MenuRef menu, ResType theType) {
  if (!menu || theType != 'FONT') return;
  std::vector<std::string> names;
  FMFontFamilyIterator walk;
  if (FMCreateFontFamilyIterator(nullptr, nullptr, 0, &walk) != noErr) return;
  FMFontFamily family = 0;
  while (FMGetNextFontFamily(&walk, &family) == noErr) {
    Str255 name;
    // Names starting with '%' or '.' are the system's private families.
    if (FMGetFontFamilyName(family, name) == noErr && name[0] > 0 && name[1] != '%' &&
        name[1] != '.')
      names.push_back(FromPascal(name));
  }
  (void)FMDisposeFontFamilyIterator(&walk);
  // Sorts by byte value, which puts capitals before small letters. Only the new names are sorted;
  // items already in the menu keep their places above them.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    MenuItem it;
    it.text = name;
    menu->items.push_back(std::move(it));
  }
}

void EnableMenuItem(MenuRef menu, MenuItemIndex item) { SetEnabled(menu, item, true); }
void DisableMenuItem(MenuRef menu, MenuItemIndex item) { SetEnabled(menu, item, false); }

// A disabled menu makes all of its items count as disabled, whatever their own flags say. Item 0
// asks about the menu itself, and an unknown item is not enabled.
bool IsMenuItemEnabled(MenuRef menu, MenuItemIndex item) {
  if (!menu || !menu->enabled) return false;
  if (item == 0) return true;
  const MenuItem* it = Item(menu, item);
  return it && it->enabled;
}

void SetItemMark(MenuRef menu, MenuItemIndex item, UInt16 markChar) {
  if (MenuItem* it = Item(menu, item)) it->mark = markChar;
}

void GetItemMark(MenuRef menu, MenuItemIndex item, UInt16* markChar) {
  const MenuItem* it = Item(menu, item);
  if (markChar) *markChar = it ? it->mark : 0;
}

void CheckMenuItem(MenuRef menu, MenuItemIndex item, bool checked) {
  SetItemMark(menu, item, checked ? kCheckCharCode : kNoMark);
}

void SetItemCmd(MenuRef menu, MenuItemIndex item, UInt16 cmdChar) {
  if (MenuItem* it = Item(menu, item)) it->cmdChar = cmdChar;
}

void GetItemCmd(MenuRef menu, MenuItemIndex item, UInt16* cmdChar) {
  const MenuItem* it = Item(menu, item);
  if (cmdChar) *cmdChar = it ? it->cmdChar : 0;
}

OSStatus SetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8 modifiers) {
  MenuItem* it = Item(menu, item);
  if (!it) return paramErr;
  it->modifiers = modifiers;
  return noErr;
}

OSStatus GetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8* modifiers) {
  const MenuItem* it = Item(menu, item);
  if (!it || !modifiers) return paramErr;
  *modifiers = it->modifiers;
  return noErr;
}

void SetItemStyle(MenuRef menu, MenuItemIndex item, UInt8 style) {
  if (MenuItem* it = Item(menu, item)) it->style = style;
}

void GetItemStyle(MenuRef menu, MenuItemIndex item, UInt8* style) {
  const MenuItem* it = Item(menu, item);
  if (style) *style = it ? it->style : 0;
}

void SetItemIcon(MenuRef menu, MenuItemIndex item, SInt16 iconIndex) {
  if (MenuItem* it = Item(menu, item)) it->icon = iconIndex;
}

void GetItemIcon(MenuRef menu, MenuItemIndex item, SInt16* iconIndex) {
  if (!iconIndex) return;
  const MenuItem* it = Item(menu, item);
  *iconIndex = it ? it->icon : 0;
}

OSStatus GetMenuItemTextEncoding(MenuRef menu, MenuItemIndex item, UInt32* encoding) {
  const MenuItem* it = Item(menu, item);
  if (!it || !encoding) return paramErr;
  *encoding = it->encoding;
  return noErr;
}

OSStatus SetMenuItemTextEncoding(MenuRef menu, MenuItemIndex item, UInt32 encoding) {
  MenuItem* it = Item(menu, item);
  if (!it) return paramErr;
  it->encoding = encoding;
  return noErr;
}

OSStatus SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand command) {
  MenuItem* it = Item(menu, item);
  if (!it) return paramErr;
  it->command = command;
  return noErr;
}

OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommand) {
  const MenuItem* it = Item(menu, item);
  if (!it || !outCommand) return paramErr;
  *outCommand = it->command;
  return noErr;
}

// A null submenu detaches the present one.
OSStatus SetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef submenu) {
  MenuItem* it = Item(menu, item);
  if (!it) return paramErr;
  if (submenu == menu) return paramErr;
  // Retain before release: if the same submenu is set again and the item holds its last reference,
  // the other order would free it first.
  RetainMenu(submenu);
  ReleaseMenu(it->submenu);
  it->submenu = submenu;
  return noErr;
}

// The submenu is lent, not retained; it is null when the item has none.
OSStatus GetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef* outSubmenu) {
  const MenuItem* it = Item(menu, item);
  if (!it || !outSubmenu) return paramErr;
  *outSubmenu = it->submenu;
  return noErr;
}

// A null menu means the root and then the application menu. The count carries over from one to the
// other, because the first search leaves the rest of the index behind. The index is this call's
// own copy, so the caller's value does not change.
OSStatus GetIndMenuItemWithCommandID(MenuRef menu, MenuCommand command, UInt32 index,
                                     MenuRef* outMenu, MenuItemIndex* outIndex) {
  if (index < 1) return paramErr;
  MenuRef found = nullptr;
  MenuItemIndex item = 0;
  const bool found1 =
      FindCommand(menu ? menu : Root(), command, &index, &found, &item, 0) ||
      (!menu && FindCommand(GetApplicationMenu(), command, &index, &found, &item, 0));
  if (!found1) return -5620;
  if (outMenu) *outMenu = found;
  if (outIndex) *outIndex = item;
  return noErr;
}

void EnableMenuCommand(MenuRef menu, MenuCommand command) {
  SetCommandEnabled(menu, command, true);
}
void DisableMenuCommand(MenuRef menu, MenuCommand command) {
  SetCommandEnabled(menu, command, false);
}

// A command that no item has counts as disabled.
bool IsMenuCommandEnabled(MenuRef menu, MenuCommand command) {
  MenuRef found = nullptr;
  MenuItemIndex item = 0;
  return GetIndMenuItemWithCommandID(menu, command, 1, &found, &item) == noErr &&
         IsMenuItemEnabled(found, item);
}

// Puts a menu in the bar, or with -1 in the hierarchical list, where it has no place in the bar
// but is found by id, command and key. The root takes a reference of its own. A menu that is
// already there is left as it is, without a second reference.
void InsertMenu(MenuRef menu, MenuID beforeID) {
  if (!menu) return;
  MenuRef root = Root();
  if (beforeID == -1) {
    if (std::find(root->hierMenus.begin(), root->hierMenus.end(), menu) != root->hierMenus.end())
      return;
    RetainMenu(menu);
    root->hierMenus.push_back(menu);
    return;
  }
  for (const auto& it : root->items)
    if (it.submenu == menu) return;
  // The end is the default, used for id 0 and for an id that is not in the bar.
  size_t at = root->items.size();
  for (size_t i = 0; i < root->items.size(); ++i)
    if (beforeID != 0 && root->items[i].submenu && root->items[i].submenu->id == beforeID) at = i;
  MenuItem it;
  // The title is copied now; a later SetMenuTitle does not reach the bar's item.
  it.text = menu->title;
  it.submenu = menu;
  RetainMenu(menu);
  root->items.insert(root->items.begin() + long(at), std::move(it));
}

// Looks in the bar first and then in the hierarchical list, and removes the first match. It gives
// up the root's reference, so a menu the program still holds is not freed.
void DeleteMenu(MenuID menuID) {
  MenuRef root = Root();
  for (size_t i = 0; i < root->items.size(); ++i)
    if (root->items[i].submenu && root->items[i].submenu->id == menuID) {
      DeleteMenuItem(root, MenuItemIndex(i + 1));
      return;
    }
  for (auto it = root->hierMenus.begin(); it != root->hierMenus.end(); ++it)
    if ((*it)->id == menuID) {
      // Kept aside because erasing makes the iterator unusable.
      MenuRef m = *it;
      root->hierMenus.erase(it);
      ReleaseMenu(m);
      return;
    }
}

// Finds submenus at lower levels too. The menu is lent, so the caller must not release it.
MenuRef GetMenuHandle(MenuID menuID) { return FindIn(Root(), menuID, 0); }

// Takes the items from the end, so that none has to move, and then empties the hierarchical list.
// The root itself stays.
void ClearMenuBar() {
  MenuRef root = Root();
  while (!root->items.empty()) DeleteMenuItem(root, CountMenuItems(root));
  for (MenuRef h : root->hierMenus) ReleaseMenu(h);
  root->hierMenus.clear();
}

void InvalMenuBar() { ++gRedraws; }
void DrawMenuBar() { ++gRedraws; }
void HiliteMenu(MenuID menuID) { gHilited = menuID; }

// The root global takes its own reference besides the caller's. As with submenus, retaining comes
// first, in case the menu is the present root with no other holder.
OSStatus SetRootMenu(MenuRef menu) {
  if (!menu) return paramErr;
  RetainMenu(menu);
  ReleaseMenu(gRoot);
  gRoot = menu;
  return noErr;
}

// Built on the first call and kept in its global, outside the root. The strings begin with their
// length: 12 is the eleven letters of "Preferences" and one more byte, the ellipsis in Mac Roman.
// The keys and commands are set by item number, so they depend on the order of the two appends.
MenuRef GetApplicationMenu() {
  if (gAppMenu) return gAppMenu;
  gAppMenu = NewMenu(0, nullptr);
  static const unsigned char kPrefs[] = "\x0cPreferences\xc9";
  static const unsigned char kQuit[] = "\x04Quit";
  AppendMenuItemText(gAppMenu, kPrefs);
  SetItemCmd(gAppMenu, 1, ',');
  SetMenuItemCommandID(gAppMenu, 1, MakeOSType("pref"));
  AppendMenuItemText(gAppMenu, kQuit);
  SetItemCmd(gAppMenu, 2, 'Q');
  SetMenuItemCommandID(gAppMenu, 2, MakeOSType("quit"));
  return gAppMenu;
}

// Built once with a single item, so the first place for the program's own items is 2. That answer
// is fixed and does not count items added later.
OSStatus HMGetHelpMenu(MenuRef* outHelpMenu, MenuItemIndex* firstCustomItem) {
  if (!gHelpMenu) {
    static const unsigned char kTitle[] = "\x04Help";
    static const unsigned char kBook[] = "\x07Q7 Help";
    gHelpMenu = NewMenu(kHelpMenuID, kTitle);
    AppendMenuItemText(gHelpMenu, kBook);
  }
  if (outHelpMenu) *outHelpMenu = gHelpMenu;
  if (firstCustomItem) *firstCustomItem = 2;
  return noErr;
}

// Unlike GetMenuHandle this hands out a reference, which the caller must release.
MenuRef AcquireRootMenu() {
  MenuRef root = Root();
  RetainMenu(root);
  return root;
}

// The command key is the expected case and sets no bit; its absence does. So command with shift
// searches for exactly the shift modifier, and a key without command finds only items that were
// set up that way.
UInt32 MenuEvent(UInt16 what, UInt32 message, UInt16 modifiers) {
  if (what != keyDown && what != autoKey) return 0;
  const UInt16 key = UInt16(message & charCodeMask);
  UInt8 menuModifiers = 0;
  if (modifiers & shiftKey) menuModifiers |= kMenuShiftModifier;
  if (modifiers & optionKey) menuModifiers |= kMenuOptionModifier;
  if (modifiers & controlKey) menuModifiers |= kMenuControlModifier;
  if (!(modifiers & cmdKey)) menuModifiers |= kMenuNoCommandModifier;
  return FindKey(Root(), key, menuModifiers, 0);
}

// Modifiers of 0 match the items that need the command key alone.
UInt32 MenuKey(UInt16 ch) { return FindKey(Root(), ch, 0, 0); }

// The place of the click plays no part: the next queued choice is the answer, or 0 when the queue
// is empty.
SInt32 MenuSelect(Point) {
  if (gChoices.empty()) return 0;
  const SInt32 choice = gChoices.front();
  gChoices.erase(gChoices.begin());
  return choice;
}

namespace {

// The world of the custom menu that is up, with its global bounds.
GWorldPtr gPoppedWorld = nullptr;
Rect gPoppedBounds{0, 0, 0, 0};

// The procedure gets a valid rectangle and item even when the caller has none to give; what it
// writes to those is dropped. The menu must have a procedure, which the callers check.
void CallDef(MenuRef menu, SInt16 message, Rect* bounds, Point pt, SInt16* item) {
  Rect none{0, 0, 0, 0};
  SInt16 unused = 0;
  menu->defProc(message, menu, bounds ? bounds : &none, pt, item ? item : &unused);
}

// Lays out, draws and asks for a custom menu; the answer's item goes
// through the procedure's own hit test.
SInt32 PopUpCustomMenu(MenuRef menu, SInt16 top, SInt16 left, SInt16 popUpItem,
                       const platform::Question& question) {
  Rect bounds{0, 0, 0, 0};
  SInt16 item = popUpItem;
  // The procedure fills in the bounds. A Point's first member is the vertical one, so the left
  // edge is passed there and the top in the horizontal one.
  CallDef(menu, kMenuPopUpMsg, &bounds, Point{left, top}, &item);
  SInt16 themeAnswer = 0;
  CallDef(menu, kMenuThemeSavvyMsg, &bounds, Point{0, 0}, &themeAnswer);
  // Drawing below makes the world the current port, so the caller's port is put back at the end.
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  GWorldPtr world = nullptr;
  // With empty bounds nothing is drawn, but the question is still asked.
  if (bounds.right > bounds.left && bounds.bottom > bounds.top &&
      NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) == noErr) {
    SetGWorld(world, nullptr);
    EraseRect(&bounds);
    CallDef(menu, kMenuDrawMsg, &bounds, Point{0, 0}, nullptr);
    // Set for the time of the question, so that whoever answers it can look at the drawn menu
    // through PoppedUpMenuWorld.
    gPoppedWorld = world;
    gPoppedBounds = bounds;
  }
  const SInt32 answer = platform::Ask(question).item;
  // An answer of 0x00810003 asks for item 3 of menu 129; a plain 3 has no id and means item 3 of
  // this menu.
  const MenuItemIndex wanted = MenuItemIndex(answer & 0xFFFF);
  // An answer naming another menu's id chooses in that submenu (a custom
  // menu of the hierarchical list), opened beside this one's right edge.
  const MenuID answeredID = MenuID(SInt16(UInt32(answer) >> 16));
  MenuRef target = menu;
  Rect targetBounds = bounds;
  if (wanted != 0 && answeredID != 0 && answeredID != menu->id) {
    target = GetMenuHandle(answeredID);
    if (target && target->defProc) {
      SInt16 first = 1;
      // The top travels in h and the left in v.
      CallDef(target, kMenuPopUpMsg, &targetBounds, Point{bounds.right, bounds.top}, &first);
    } else {
      target = nullptr;
    }
  }
  // Passed to the procedure as its item pointer. It reports the item at the point and, separately,
  // the one it selects, and these may differ.
  MenuTrackingData track{target, 0, 0, {0, 0, 0, 0}, targetBounds.top, targetBounds.bottom};
  if (wanted != 0 && target) {
    // The first point, down the middle of the menu, that the procedure
    // finds under the answered item.
    const SInt16 h = SInt16((targetBounds.left + targetBounds.right) / 2);
    for (SInt16 v = targetBounds.top; v < targetBounds.bottom; ++v) {
      // Cleared before each point, so that a procedure which writes nothing there does not leave
      // an earlier hit standing.
      track.itemSelected = 0;
      track.itemUnderMouse = 0;
      CallDef(target, kMenuFindItemMsg, &targetBounds, Point{v, h},
              reinterpret_cast<SInt16*>(&track));
      if (track.itemUnderMouse == wanted) break;
    }
    // A menu laid out in columns (a picture menu's grid) may hold the item
    // away from the middle: then every point, row by row.
    for (SInt16 v = targetBounds.top; v < targetBounds.bottom && track.itemUnderMouse != wanted;
         ++v) {
      for (SInt16 x = targetBounds.left; x < targetBounds.right; ++x) {
        track.itemSelected = 0;
        track.itemUnderMouse = 0;
        CallDef(target, kMenuFindItemMsg, &targetBounds, Point{v, x},
                reinterpret_cast<SInt16*>(&track));
        // Leaves the row; the outer loop's condition then ends the search.
        if (track.itemUnderMouse == wanted) break;
      }
    }
    // If the wanted item was nowhere to be found, whatever the last point selected must not be
    // taken for the choice.
    if (track.itemUnderMouse != wanted) track.itemSelected = 0;
    HiliteMenuItemData hilite{0, track.itemSelected};
    if (track.itemSelected != 0)
      CallDef(target, kMenuHiliteItemMsg, &targetBounds, Point{0, 0},
              reinterpret_cast<SInt16*>(&hilite));
  }
  // Cleared before the world is disposed of, so that PoppedUpMenuWorld does not hand out a freed
  // one.
  gPoppedWorld = nullptr;
  if (world) DisposeGWorld(world);
  SetPort(savedPort);
  // An item that was found but not selected by the procedure gives 0. The id is that of the
  // submenu when the choice was made there, and a null target is not touched, as nothing is
  // selected then.
  return track.itemSelected ? SInt32((UInt32(UInt16(target->id)) << 16) | track.itemSelected) : 0;
}

// Asked anew on every property call; without bit 0 of the answer those calls return unimpErr.
bool PropertiesAvailable() {
  SInt32 attributes = 0;
  return Gestalt('menu', &attributes) == noErr && (attributes & 1) != 0;
}

// Item 0 stands for the menu's own list. Null for an item that does not exist.
std::vector<MenuProperty>* PropertiesOf(MenuRef menu, MenuItemIndex item) {
  if (!menu) return nullptr;
  if (item == 0) return &menu->properties;
  MenuItem* it = Item(menu, item);
  return it ? &it->properties : nullptr;
}

MenuProperty* FindProperty(std::vector<MenuProperty>* list, OSType creator, OSType tag) {
  for (MenuProperty& p : *list)
    if (p.creator == creator && p.tag == tag) return &p;
  return nullptr;
}

}  // namespace

// A queued choice comes first, and then nothing is drawn or asked. Otherwise the item texts become
// a question: a plain menu returns the answer as it is, while a custom one passes it through its
// procedure's hit test.
SInt32 PopUpMenuSelect(MenuRef menu, SInt16 top, SInt16 left, SInt16 popUpItem) {
  if (!gChoices.empty()) return MenuSelect(Point{0, 0});
  platform::Question q;
  q.kind = platform::QuestionKind::kMenu;
  q.source = "PopUpMenuSelect";
  if (menu)
    for (const MenuItem& it : menu->items) q.texts.push_back(it.text);
  q.textsFromStructure = true;
  q.defaultItem = popUpItem;
  if (menu && menu->defProc) return PopUpCustomMenu(menu, top, left, popUpItem, q);
  return platform::Ask(q).item;
}

OSStatus SetMenuFont(MenuRef menu, SInt16 fontID, UInt16 fontSize) {
  if (!menu) return paramErr;
  menu->fontID = fontID;
  menu->fontSize = fontSize;
  CalcMenuSize(menu);
  return noErr;
}

OSStatus GetMenuFont(MenuRef menu, SInt16* outFontID, UInt16* outFontSize) {
  if (!menu) return paramErr;
  if (outFontID) *outFontID = menu->fontID;
  if (outFontSize) *outFontSize = menu->fontSize;
  return noErr;
}

OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text) {
  if (!Item(menu, item) || !text) return paramErr;
  char buffer[256];
  // The buffer holds 255 characters and a terminator, as many as a Pascal string. A text that is
  // longer, or that Mac Roman cannot express, is refused and the item keeps its old text.
  if (!CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingMacRoman)) return paramErr;
  Str255 pascal;
  ToPascal(buffer, pascal);
  SetMenuItemText(menu, item, pascal);
  return noErr;
}

// Accepts a definition given as a procedure pointer and no other kind. The attributes are not
// used.
OSStatus CreateCustomMenu(const MenuDefSpec* defSpec, MenuID menuID, MenuAttributes,
                          MenuRef* outMenuRef) {
  if (!outMenuRef) return paramErr;
  *outMenuRef = nullptr;
  if (!defSpec || defSpec->defType != kMenuDefProcPtr || !defSpec->defProc) return paramErr;
  MenuRef menu = NewMenu(menuID, nullptr);
  if (!menu) return memFullErr;
  // Has to be in place before the first message, which is sent through it. The initialising
  // message comes before the one asking for the size.
  menu->defProc = defSpec->defProc;
  CallDef(menu, kMenuInitMsg, nullptr, Point{0, 0}, nullptr);
  CalcMenuSize(menu);
  *outMenuRef = menu;
  return noErr;
}

MenuDefProcPtr GetMenuDefProc(MenuRef menu) { return menu ? menu->defProc : nullptr; }
SInt16 GetMenuWidth(MenuRef menu) { return menu ? menu->width : 0; }
SInt16 GetMenuHeight(MenuRef menu) { return menu ? menu->height : 0; }
void SetMenuWidth(MenuRef menu, SInt16 width) {
  if (menu) menu->width = width;
}
void SetMenuHeight(MenuRef menu, SInt16 height) {
  if (menu) menu->height = height;
}

// Asks the procedure to measure the menu. A menu without one keeps the width and height last set.
void CalcMenuSize(MenuRef menu) {
  if (menu && menu->defProc) CallDef(menu, kMenuSizeMsg, nullptr, Point{0, 0}, nullptr);
}

// New data replaces the old as a whole. Size 0 stores an empty property, which is still found
// afterwards, unlike one that was removed.
OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, OSType creator, OSType tag,
                             UInt32 size, const void* data) {
  if (!PropertiesAvailable()) return unimpErr;
  std::vector<MenuProperty>* list = PropertiesOf(menu, item);
  if (!list || (size && !data)) return paramErr;
  MenuProperty* p = FindProperty(list, creator, tag);
  if (!p) {
    list->push_back(MenuProperty{creator, tag, {}});
    // Fetched after the append, which may have moved the list.
    p = &list->back();
  }
  const auto* bytes = static_cast<const UInt8*>(data);
  p->data.assign(bytes, bytes + size);
  return noErr;
}

OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, OSType creator, OSType tag,
                             UInt32 bufferSize, UInt32* actualSize, void* buffer) {
  if (!PropertiesAvailable()) return unimpErr;
  std::vector<MenuProperty>* list = PropertiesOf(menu, item);
  if (!list) return paramErr;
  const MenuProperty* p = FindProperty(list, creator, tag);
  if (!p) return menuPropertyNotFoundErr;
  // Reported before the buffer is looked at, so a call with no buffer, or one too small, still
  // learns the size needed. A buffer too small gets no part of the data.
  if (actualSize) *actualSize = UInt32(p->data.size());
  if (!buffer) return noErr;
  if (bufferSize < p->data.size()) return paramErr;
  std::copy(p->data.begin(), p->data.end(), static_cast<UInt8*>(buffer));
  return noErr;
}

OSStatus RemoveMenuItemProperty(MenuRef menu, MenuItemIndex item, OSType creator, OSType tag) {
  if (!PropertiesAvailable()) return unimpErr;
  std::vector<MenuProperty>* list = PropertiesOf(menu, item);
  if (!list) return paramErr;
  MenuProperty* p = FindProperty(list, creator, tag);
  if (!p) return menuPropertyNotFoundErr;
  // Turns the pointer found into a position in the list for the erase.
  list->erase(list->begin() + (p - list->data()));
  return noErr;
}

void* GetMenuTailData(MenuRef menu) { return menu ? menu->tailData : nullptr; }
void SetMenuTailData(MenuRef menu, void* data) {
  if (menu) menu->tailData = data;
}

namespace platform::sim {
SInt32 LiveMenuCount() { return gLiveMenus; }
}  // namespace platform::sim

namespace platform::sim {
// The world is null except while a custom menu is waiting for its answer; the bounds stay those of
// the last one drawn.
GWorldPtr PoppedUpMenuWorld(Rect* globalBounds) {
  if (globalBounds) *globalBounds = gPoppedBounds;
  return gPoppedWorld;
}
// Hands out the queue itself, so that choices can be added to it directly.
std::vector<SInt32>& MenuChoices() { return gChoices; }
int MenuBarRedraws() { return gRedraws; }
MenuID HilitedMenu() { return gHilited; }
// Gives up the references held by the globals and sets them to null, so the next use builds new
// menus. A menu that someone else still holds lives on and stays in LiveMenuCount.
void ResetMenus() {
  ReleaseMenu(gRoot);
  gRoot = nullptr;
  ReleaseMenu(gAppMenu);
  gAppMenu = nullptr;
  ReleaseMenu(gHelpMenu);
  gHelpMenu = nullptr;
  gRedraws = 0;
  gHilited = 0;
  gChoices.clear();
}
}  // namespace platform::sim
