#include "app/LanguageCommandServices.h"

#include "language/commands/LanguageCommands.h"

namespace app {

void InstallLanguageCommands() {
  language::commands::RegisterLanguageCommands();
  // The command families' seams are filled here as the families need them.
}

}  // namespace app
