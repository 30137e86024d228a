/*
 * Decides whether a folder or plug-in may be loaded, refusing in doubt: a failed check is logged
 * and gives false or an empty reference. The configured folder goes through the same item check as
 * what is found in it.
 */
#include "shell/PluginTrust.h"

#include "platform/CodeLibraries.h"
#include "platform/Log.h"
#include "shell/ServerSettings.h"

namespace shell {

FSRef TrustedPluginFolder() {
  std::string path;
  if (!GetServerSetting(kTrustedPluginFolderSetting, &path) || path.empty()) return FSRef{};
  const FSRef folder{path};
  bool isFolder = false;
  // isFolder counts only once FSRefExists has succeeded, so the order of these tests matters.
  if (path[0] != '/' || FSRefExists(folder, &isFolder) != noErr || !isFolder) {
    platform::Logf(platform::LogLevel::kError,
                   "the trusted plug-in folder \"%s\" is no folder (an absolute path is needed)",
                   path.c_str());
    return FSRef{};
  }
  if (!IsTrustedPluginItem(folder, FSRef{}, false, "the trusted plug-in folder")) return FSRef{};
  return folder;
}

bool DatabasePluginsAllowed() { return ServerSettingOr(kDatabasePluginsSetting, "no") == "yes"; }

bool IsTrustedPluginItem(const FSRef& item, const FSRef& folder, bool wholeTree, const char* what) {
  const std::string within =
      folder.posixPath.empty() ? std::string() : platform::ResolvedCodePath(folder.posixPath);
  std::string why;
  // An empty `within` also stands for an item checked on its own, so a named folder that does not
  // resolve must be refused before the check.
  if (!folder.posixPath.empty() && within.empty())
    why = folder.posixPath + " does not exist";
  else if (platform::IsTrustedCodeItem(item.posixPath, within, wholeTree, &why))
    return true;
  platform::Logf(platform::LogLevel::kError, "%s %s is refused: %s", what, item.posixPath.c_str(),
                 why.c_str());
  return false;
}

}  // namespace shell
