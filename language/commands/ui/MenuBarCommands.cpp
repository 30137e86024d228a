/*
 * Turns command parameters into shell state: a menu bar number in the current process's record,
 * and the About item's text and method name. Names travel as Pascal strings, so byte 0 holds the
 * length and the characters start at index 1. Command67 records a request and does not switch the
 * bar itself, while Command316 applies its changes at once.
 */
#include "language/commands/ui/MenuBarCommands.h"

#include <cstring>

#include "engine/structure/PseudoResources.h"
#include "framework/system/PStrings.h"
#include "framework/system/ProgramNames.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/ui/UiCommandFamilies.h"
#include "language/core/LangValue.h"
#include "platform/ui/Menus.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/DatabaseMenuBars.h"
#include "shell/ui/Q7MenuBar.h"

namespace language::commands {

namespace {

bool MenuBarParamIsNumber(const LangValue* value) {
  return value != nullptr &&
         (value->type == kRealType || value->type == kIntegerType || value->type == kLongintType);
}

// The application menu's item that opens the About window.
constexpr MenuItemIndex kAboutItem = 1;

}  // namespace

SInt16 MenuBarNumberFromName(ConstStr255Param name) {
  if (name[0] == 0) return 0;
  const SInt16 id = GetNamedPseudoResource(shell::kMenuBarResType, name, false);
  if (id == 0) return PStringTrailingNumber(name);
  const auto& bars = shell::MenuBarTable;
  for (size_t i = 0; i < bars.size(); ++i) {
    // With ids 128, 140, 131 in the table, id 131 sits at index 2 and gives 3; id 200 is absent
    // and gives 4.
    if (bars[i].resourceId == id) return SInt16(i + 1);
  }
  return SInt16(bars.size() + 1);
}

void Command67(CommandArgs* args, const CommandConstants&) {
  SInt16 number = 0;
  if (MenuBarParamIsNumber(ArgumentValue(*args, 1))) {
    number = SInt16(ParamLong(args, 1));
  } else {
    Str255 name;
    ParamName(args, 1, name, kObjectNameLength);
    number = MenuBarNumberFromName(name);
  }
  shell::taskuser* process = shell::CurrentProcessRecord();
  // A process that shows no menu bar keeps its earlier request.
  if (process != nullptr && process->showsMenuBar) process->requestedMenuBar = number;
  HiliteMenu(0);
}

void Command316(CommandArgs* args, const CommandConstants&) {
  Str255 text;
  ParamName(args, 1, text, kAboutItemTextLength);
  // The last three characters start at index length - 2: "About Sales;(-" has length 14, so bytes
  // 12 to 14 are compared and length 11 remains.
  if (text[0] >= 3 && std::memcmp(text + text[0] - 2, ";(-", 3) == 0) text[0] -= 3;
  // An empty item would show nothing to choose.
  if (text[0] == 0) {
    text[0] = 2;
    text[1] = ' ';
    text[2] = ' ';
  }
  if (MenuRef menu = shell::GetAppMenuHandle(shell::kAppleMenuID))
    SetMenuItemText(menu, kAboutItem, text);
  Str255 method;
  ParamName(args, 2, method, kAboutMethodNameLength);
  // The extra byte is the length, so an empty name still overwrites the old one.
  std::memcpy(shell::AppGlobals().aboutMethodName, method, size_t(method[0]) + 1);
  shell::InvalAppMenuBar();
}

void RegisterMenuBarCommands() {
  RegisterCommandRoutine(67, Command67);
  RegisterCommandRoutine(316, Command316);
}

}  // namespace language::commands
