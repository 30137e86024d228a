#include "language/commands/ui/UiCommands.h"

#include "language/commands/ui/UiCommandFamilies.h"

namespace language::commands {

void RegisterLanguageUiCommands() {
  RegisterInputCommands();
  RegisterPopUpMenuCommands();
  RegisterFontCommands();
}

void ResetUiCommandsForTests() {}

}  // namespace language::commands
