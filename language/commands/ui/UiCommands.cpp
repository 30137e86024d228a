#include "language/commands/ui/UiCommands.h"

#include "language/commands/ui/UiCommandFamilies.h"

namespace language::commands {

void RegisterLanguageUiCommands() {
  RegisterAlertCommands();
  RegisterRecordEntryCommands();
  RegisterFormChoiceCommands();
}

void ResetUiCommandsForTests() {}

}  // namespace language::commands
