#include "app/SpellingServices.h"

#include "framework/ui/controls/spelling/VNLSAPISpellState.h"
#include "language/commands/AdminCommands.h"
#include "shell/ApplicationSteps.h"

namespace app {

void InstallSpellingServices() {
  language::commands::AdminHooks().setSpellLanguage = &SetSpellLanguage;
  shell::SetQuitStep(shell::QuitStep::kCloseSpellChecker, [](bool) { UnloadSpellBundle(); });
}

void RemoveSpellingServices() {
  language::commands::AdminHooks().setSpellLanguage = nullptr;
  shell::SetQuitStep(shell::QuitStep::kCloseSpellChecker, nullptr);
  // A quit that did not run its steps still leaves no bundle loaded.
  UnloadSpellBundle();
}

}  // namespace app
