#include "language/commands/ui/UiCommands.h"

#include "language/commands/ui/UiCommandFamilies.h"

namespace language::commands {

void RegisterLanguageUiCommands() { RegisterWindowCommands(); }

void ResetUiCommandsForTests() { ResetWindowCommandsForTests(); }

}  // namespace language::commands
