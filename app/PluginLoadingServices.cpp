/*
 * Connects the plug-in registry to the server's opening, its quit and the language's plug-in
 * access commands, all through replaceable hooks. Installing registers two setting keys and fills
 * the hooks; removing empties the hooks but does not take the keys back. The access functions keep
 * no state and look a plug-in up by its position on each call.
 */
#include "app/PluginLoadingServices.h"

#include "app/OpeningSteps.h"
#include "framework/system/PStrings.h"
#include "language/commands/UserCommands.h"
#include "plugins/loading/PluginCalling.h"
#include "plugins/loading/PluginTable.h"
#include "shell/ApplicationSteps.h"
#include "shell/PluginTrust.h"
#include "shell/ServerSettings.h"

namespace app {

namespace {

// The plug-in access commands over the registry: a plug-in's code is its
// id, which is also the id of its 'grac' access resource.
SInt32 CountAccessEntries() { return plugins::CountPlugins(); }

bool AccessEntryAt(SInt32 n, language::commands::PluginAccessEntry* entry) {
  // The range is tested before the narrowing to SInt16: 65537 would otherwise wrap to 1 and reach
  // another entry.
  const plugins::PluginEntry* plugin =
      n >= 1 && n <= 32767 ? plugins::PluginAt(SInt16(n)) : nullptr;
  if (plugin == nullptr) return false;
  CopyPString(plugin->name, entry->name, sizeof entry->name);
  entry->code = OSType(SInt32(plugin->pluginId));
  entry->accessResource = plugin->pluginId;
  entry->accessGroup = plugin->accessGroup;
  return true;
}

// A position outside 1 to 32767, or one without a plug-in, changes nothing and is not reported.
void SetAccessGroup(SInt32 n, SInt32 group) {
  if (plugins::PluginEntry* plugin = n >= 1 && n <= 32767 ? plugins::PluginAt(SInt16(n)) : nullptr)
    plugin->accessGroup = group;
}

}  // namespace

void InstallPluginLoadingServices() {
  shell::RegisterServerSettingKey(
      shell::kDatabasePluginsSetting,
      "yes: plug-ins are also loaded from the folders beside the structure (default no)");
  shell::RegisterServerSettingKey(shell::kTrustedPluginFolderSetting,
                                  "a folder, writable by its owner only, holding plug-ins");
  plugins::InstallPluginCalls();
  SetOpeningStep(OpeningStep::kLoadPlugins, plugins::OpenPlugins);
  // The step's flag is ignored: the plug-ins are closed whichever value it has.
  shell::SetQuitStep(shell::QuitStep::kUnloadPlugins, [](bool) { plugins::ClosePlugins(); });
  language::commands::PluginAccess() = {&CountAccessEntries, &AccessEntryAt, &SetAccessGroup};
}

void RemovePluginLoadingServices() {
  plugins::RemovePluginCalls();
  SetOpeningStep(OpeningStep::kLoadPlugins, nullptr);
  shell::SetQuitStep(shell::QuitStep::kUnloadPlugins, nullptr);
  language::commands::PluginAccess() = {};
}

}  // namespace app
