#include "app/LanguageTableServices.h"

#include "shell/ApplicationSteps.h"
#include "shell/LanguageNameIndexes.h"

namespace app {

void InstallLanguageTableServices() {
  shell::SetStartupStep(shell::StartupStep::kBuildLanguageTables, shell::BuildLanguageTables);
}

void RemoveLanguageTableServices() {
  shell::SetStartupStep(shell::StartupStep::kBuildLanguageTables, nullptr);
}

}  // namespace app
