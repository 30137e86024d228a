#include "app/PluginLoadingServices.h"

#include "app/OpeningSteps.h"
#include "plugins/loading/PluginCalling.h"
#include "shell/ApplicationSteps.h"
#include "shell/PluginTrust.h"
#include "shell/ServerSettings.h"

namespace app {

void InstallPluginLoadingServices() {
  shell::RegisterServerSettingKey(
      shell::kDatabasePluginsSetting,
      "yes: plug-ins are also loaded from the folders beside the structure (default no)");
  shell::RegisterServerSettingKey(shell::kTrustedPluginFolderSetting,
                                  "a folder, writable by its owner only, holding plug-ins");
  plugins::InstallPluginCalls();
  SetOpeningStep(OpeningStep::kLoadPlugins, plugins::OpenPlugins);
  shell::SetQuitStep(shell::QuitStep::kUnloadPlugins, [](bool) { plugins::ClosePlugins(); });
}

void RemovePluginLoadingServices() {
  plugins::RemovePluginCalls();
  SetOpeningStep(OpeningStep::kLoadPlugins, nullptr);
  shell::SetQuitStep(shell::QuitStep::kUnloadPlugins, nullptr);
}

}  // namespace app
