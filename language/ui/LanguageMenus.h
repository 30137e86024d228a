// The pop-up menus of the method editor and the formula editors: the
// language's commands by theme, and the tables with their fields. They are
// menu models (platform/ui/Menus.h); an item's command id carries the
// reference value the editor inserts.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/ui/Menus.h"

namespace language {

// Theme menus: the submenu of the theme at position i of the sorted theme
// index (the tables of shell/LanguageNameIndexes.h) has id kThemeSubmenuBase
// + i.
inline constexpr MenuID kThemeSubmenuBase = 9;
// Tables and fields menus: the fields of the table at item i have submenu id
// kFieldSubmenuBase + i.
inline constexpr MenuID kFieldSubmenuBase = 2000;

// A menu of command themes, one item per theme with its name, each with a
// submenu of the theme's command names (command id: the command's number).
// The menu comes with one reference for the caller; every submenu is held by
// its item and, when `menuList` is given, appended there with one reference
// more for the caller to release.
MenuRef CommandThemesMenu(MenuID menuId, std::vector<MenuRef>* menuList);

// The command a choice in those menus names (the menu id in the high 16
// bits, the item in the low): the item's command of the theme the menu id
// gives. 0 for menu ids below 10, items below 1 and choices past the tables.
SInt16 CommandFromThemeMenuChoice(SInt32 code, SInt32 menuChoice);

// A menu of the open database's tables (all, or those of `tables` in its
// order) with a submenu of fields for each. A table's item refers to
// table << 8, a field's to table << 8 | field. Unless allFields is set,
// tables and fields not listed to users are left out. Field items whose type
// is one of `excludedTypes` are disabled. References as for
// CommandThemesMenu.
MenuRef TablesAndFieldsMenu(MenuID menuId, std::vector<MenuRef>* menuList,
                            const std::vector<SInt16>* tables, bool allFields,
                            const std::vector<UInt8>& excludedTypes);

}  // namespace language

namespace language {

// A menu of the project methods by name, one item per method with its name
// (command id: the method's 1-based position in the structure's method
// list). Methods the module manager hides come only with includeHidden. An
// empty menu when no method list is loaded. One reference for the caller.
MenuRef ProjectMethodsMenu(MenuID menuId, bool includeHidden);

}  // namespace language
