#include "app/LanguageTableServices.h"

#include "engine/structure/SortOrderSettings.h"
#include "shell/ApplicationSteps.h"
#include "shell/LanguageNameIndexes.h"

namespace app {

void InstallLanguageTableServices() {
  shell::SetStartupStep(shell::StartupStep::kBuildLanguageTables, shell::BuildLanguageTables);
  // A database that brings its own sort order changes how names compare: the
  // name indexes and the constants are sorted again under it.
  SortOrderSettingsHooks().resortLists = shell::ResortLanguageNameIndexes;
}

void RemoveLanguageTableServices() {
  shell::SetStartupStep(shell::StartupStep::kBuildLanguageTables, nullptr);
  SortOrderSettingsHooks().resortLists = nullptr;
}

}  // namespace app
