/*
 * Builds menus of command themes, of tables with their fields, and of project methods, and turns a
 * choice in a theme submenu back into a command number. Each item carries the number of what it
 * stands for as its command ID, so a choice need not be matched by its text. Submenu IDs instead
 * encode a position in the parent menu, which is what CommandFromThemeMenuChoice relies on. The
 * item order of the theme submenus and the tables behind them must therefore stay the same between
 * building and choosing.
 */
#include "language/ui/LanguageMenus.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/MethodLookup.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/LanguageNameIndexes.h"

namespace language {
namespace {

// Text beyond 255 bytes is cut, the most a length byte can express.
void MenuPStringOf(const std::string& text, Str255 out) {
  out[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(out + 1, text.data(), out[0]);
}

void MenuPStringOf(const std::vector<UInt8>& lengthPrefixed, Str255 out) {
  out[0] = 0;
  if (lengthPrefixed.empty()) return;
  // The length byte is believed only as far as bytes follow it: a length of 10 with 4 bytes behind
  // it gives 4.
  out[0] = UInt8(std::min<size_t>(lengthPrefixed[0], lengthPrefixed.size() - 1));
  std::memcpy(out + 1, lengthPrefixed.data() + 1, out[0]);
}

// Appends an item with its reference value; answers its number.
MenuItemIndex AppendMenuEntry(MenuRef menu, ConstStr255Param text, MenuCommand reference) {
  // An empty text would make no item at all.
  const unsigned char kSpace[2] = {1, ' '};
  AppendMenuItemText(menu, text[0] > 0 ? text : kSpace);
  // The new item is the last one, so the count is also its 1-based number.
  const MenuItemIndex item = CountMenuItems(menu);
  SetMenuItemCommandID(menu, item, reference);
  return item;
}

// Hangs the submenu under the item and hands the creation's reference on.
void AttachMenuSubmenu(MenuRef menu, MenuItemIndex item, MenuRef submenu,
                       std::vector<MenuRef>* menuList) {
  SetMenuItemHierarchicalMenu(menu, item, submenu);
  // With a list, the caller gets the reference and must release it. Without one it is released
  // here, and the submenu lives on through the item that holds it.
  if (menuList != nullptr)
    menuList->push_back(submenu);
  else
    ReleaseMenu(submenu);
}

const unsigned char kMenuNoTitle[1] = {0};

}  // namespace

MenuRef CommandThemesMenu(MenuID menuId, std::vector<MenuRef>* menuList) {
  const shell::LanguageNameTables& t = shell::LanguageNames();
  MenuRef menu = NewMenu(menuId, kMenuNoTitle);
  if (menu == nullptr) return nullptr;
  // Position and theme number are different things: if the index starts with theme 7, the first
  // item carries 7 but its submenu has the ID kThemeSubmenuBase + 1.
  for (size_t i = 0; i < t.themeIndex.size(); ++i) {
    const SInt16 theme = t.themeIndex[i];
    Str255 name;
    MenuPStringOf(t.themeNames[size_t(theme - 1)], name);
    const MenuItemIndex item = AppendMenuEntry(menu, name, MenuCommand(theme));
    MenuRef submenu = NewMenu(MenuID(kThemeSubmenuBase + SInt16(i + 1)), name);
    // The theme's item stays in the menu without a submenu, and later positions do not shift.
    if (submenu == nullptr) continue;
    // Commands are added in the order of the theme's list, so item n is the list's nth command
    // when a choice is decoded.
    for (const SInt16 command : t.themes[size_t(theme - 1)]) {
      Str255 commandName;
      shell::CommandNameText(command, commandName);
      AppendMenuEntry(submenu, commandName, MenuCommand(command));
    }
    AttachMenuSubmenu(menu, item, submenu, menuList);
  }
  return menu;
}

SInt16 CommandFromThemeMenuChoice(SInt32 /*code*/, SInt32 menuChoice) {
  // The choice packs the menu ID in the high word and the item in the low one. Menu
  // kThemeSubmenuBase + 2 with item 3 means the third command of the second theme in index order.
  const SInt32 menuIdNumber = SInt16(UInt32(menuChoice) >> 16);
  const SInt32 item = SInt16(menuChoice & 0xFFFF);
  // This also turns away a choice of nothing, whose item is 0.
  if (menuIdNumber <= kThemeSubmenuBase || item < 1) return 0;
  const shell::LanguageNameTables& t = shell::LanguageNames();
  const size_t position = size_t(menuIdNumber - kThemeSubmenuBase);
  if (position > t.themeIndex.size()) return 0;
  const SInt16 theme = t.themeIndex[position - 1];
  if (theme < 1 || size_t(theme) > t.themes.size()) return 0;
  const std::vector<SInt16>& commands = t.themes[size_t(theme - 1)];
  return size_t(item) <= commands.size() ? commands[size_t(item - 1)] : SInt16(0);
}

MenuRef TablesAndFieldsMenu(MenuID menuId, std::vector<MenuRef>* menuList,
                            const std::vector<SInt16>* tables, bool allFields,
                            const std::vector<UInt8>& excludedTypes) {
  TableStructureList& list = OpenTableStructures();
  MenuRef menu = NewMenu(menuId, kMenuNoTitle);
  if (menu == nullptr) return nullptr;
  std::vector<SInt16> numbers;
  // Given tables appear in the caller's order; otherwise all are taken by number. Either way,
  // hidden ones are dropped below unless allFields is set.
  if (tables != nullptr) {
    numbers = *tables;
  } else {
    for (SInt16 t = 1; t <= list.Count(); ++t) numbers.push_back(t);
  }
  for (const SInt16 table : numbers) {
    TableStructure* structure = list.Structure(table);
    if (structure == nullptr) continue;
    if (!allFields && !list.IsTableVisibleEntry(table)) continue;
    Str255 name;
    MenuPStringOf(list.Name(table), name);
    // The table number sits above the low byte and the field number in it: table 3 gives 768 and
    // its field 5 gives 773.
    const MenuItemIndex item = AppendMenuEntry(menu, name, MenuCommand(UInt32(table) << 8));
    // The ID follows the item's position, not the table number, so skipped tables leave no gaps.
    MenuRef submenu = NewMenu(MenuID(kFieldSubmenuBase + item), name);
    if (submenu == nullptr) continue;
    for (SInt16 f = 1; f <= structure->FieldCount(); ++f) {
      const FieldDescriptor field = structure->Field(f);
      if (!allFields && !field.IsVisibleEntry()) continue;
      Str255 fieldName;
      MenuPStringOf(field.Name(), fieldName);
      const MenuItemIndex fieldItem =
          AppendMenuEntry(submenu, fieldName, MenuCommand(UInt32(table) << 8 | UInt32(UInt16(f))));
      // Fields of excluded types are greyed out, not left out, so the user still sees the whole
      // table.
      if (std::find(excludedTypes.begin(), excludedTypes.end(), field.Type()) !=
          excludedTypes.end())
        DisableMenuItem(submenu, fieldItem);
    }
    AttachMenuSubmenu(menu, item, submenu, menuList);
  }
  return menu;
}

}  // namespace language

namespace language {

MenuRef ProjectMethodsMenu(MenuID menuId, bool includeHidden) {
  MenuRef menu = NewMenu(menuId, kMenuNoTitle);
  if (menu == nullptr) return nullptr;
  const ProjectMethodListState& list = ProjectMethodList();
  // An empty method list gives an empty menu; null is kept for a menu that could not be made.
  if (list.table == nullptr || *list.table == nullptr || list.count <= 0) return menu;
  // The stored count is not taken beyond the entries that fit in the table's handle, so a short
  // block is never read past its end.
  const SInt32 usable =
      std::min<SInt32>(list.count, SInt32(GetHandleSize(list.table) / kMethodEntrySize));
  std::vector<SInt16> positions;  // 0-based, in menu order
  Handle index = includeHidden ? list.allIndex : list.availableIndex;
  if (index != nullptr && *index != nullptr) {
    const SInt32 n = SInt32(GetHandleSize(index) / Size(sizeof(SInt16)));
    const SInt16* p = reinterpret_cast<const SInt16*>(*index);
    // Copied out of the handle, because the menu calls below may allocate and move its block. The
    // table is dereferenced anew in each round for the same reason.
    positions.assign(p, p + n);
  } else {
    // Without the name index (it could not be allocated) the list's own
    // order serves, filtered the same way.
    auto available = MethodLookup().isMethodAvailable;
    for (SInt32 i = 0; i < usable; ++i) {
      const UInt8* entry = reinterpret_cast<const UInt8*>(*list.table) + i * kMethodEntrySize;
      // Without an availability callback, every method is listed.
      if (includeHidden || available == nullptr ||
          available(SInt16(platform::ReadBE16(entry + kMethodEntryCodeId))))
        positions.push_back(SInt16(i));
    }
  }
  for (const SInt16 position : positions) {
    // The index is a separate block from the table, so its positions are checked before use.
    if (position < 0 || position >= usable) continue;
    const UInt8* entry = reinterpret_cast<const UInt8*>(*list.table) + position * kMethodEntrySize;
    Str255 name;
    name[0] = std::min<UInt8>(entry[0], kMethodEntryNameSize - 1);
    std::memcpy(name + 1, entry + 1, name[0]);
    // Positions start at 0 but the reference at 1, so the first method in the table gives 1.
    AppendMenuEntry(menu, name, MenuCommand(position + 1));
  }
  return menu;
}

}  // namespace language
