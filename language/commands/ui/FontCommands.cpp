#include "language/commands/ui/FontCommands.h"

#include <string>
#include <vector>

#include "language/commands/CommandConventions.h"
#include "language/commands/ui/PopUpMenuCommands.h"
#include "language/commands/ui/UiCommandFamilies.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Menus.h"

namespace language::commands {

// GET FONT LIST: read off a font menu made for the purpose, so the order is
// the menu's.
void Command460(CommandArgs* args, const CommandConstants&) {
  MenuRef menu = NewMenu(FreeMenuID(), nullptr);
  if (menu == nullptr) {
    ReportMemoryFailure(kFontListFailureItem);
    return;
  }
  AppendResMenu(menu, 'FONT');
  std::vector<std::string> names;
  for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
    Str255 name;
    GetMenuItemText(menu, i, name);
    names.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  DisposeMenu(menu);
  (void)StoreTextListArgument(*args, 1, names, kFontListFailureItem);
}

// FONT NUMBER: 0 for a name no family has.
void Command461(CommandArgs* args, const CommandConstants&) {
  Str255 name;
  ParamText(args, 1, name);
  SInt16 family = 0;
  GetFNum(name, &family);
  SetNumber(args, family);
}

// FONT NAME: empty for a number no family has.
void Command462(CommandArgs* args, const CommandConstants&) {
  Str255 name;
  GetFontName(ParamShort(args, 1), name);
  SetTextResult(args, name);
}

void RegisterFontCommands() {
  RegisterCommandRoutine(460, Command460);
  RegisterCommandRoutine(461, Command461);
  RegisterCommandRoutine(462, Command462);
}

}  // namespace language::commands
