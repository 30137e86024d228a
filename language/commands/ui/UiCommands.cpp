#include "language/commands/ui/UiCommands.h"

#include "language/commands/ui/UiCommandFamilies.h"
#include "language/commands/ui/WindowManagementCommands.h"

namespace language::commands {

void RegisterLanguageUiCommands() {
  RegisterWindowManagementCommands();
  RegisterScreenDeviceCommands();
}

void ResetUiCommandsForTests() { CurrentWindowManagementHooks() = {}; }

}  // namespace language::commands
