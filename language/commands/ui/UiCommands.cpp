/*
 * Gathers the screen command families: one call registers them all, another clears the state they
 * keep between tests.
 */
#include "language/commands/ui/UiCommands.h"

#include "language/commands/ui/UiCommandFamilies.h"
#include "language/commands/ui/WindowManagementCommands.h"

namespace language::commands {

void RegisterLanguageUiCommands() {
  RegisterMenuBarCommands();
  RegisterWindowManagementCommands();
  RegisterScreenDeviceCommands();
  RegisterWindowCommands();
  RegisterAlertCommands();
  RegisterRecordEntryCommands();
  RegisterFormChoiceCommands();
  RegisterProcessWindowCommands();
  RegisterInputCommands();
  RegisterPopUpMenuCommands();
  RegisterFontCommands();
}

void ResetUiCommandsForTests() {
  // Assigning through the returned reference empties the shared hooks, so none set by one test
  // reaches the next.
  CurrentWindowManagementHooks() = {};
  ResetWindowCommandsForTests();
}

}  // namespace language::commands
