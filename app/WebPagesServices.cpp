// The web pages layer in the running server. The lookup already refuses
// every file named like a database file, the key pair and the default
// settings file, and the open structure and data file by identity (through
// the shell's folder hooks); what it cannot know is a settings file that
// $Q7SERVER_CONF names elsewhere, so that one is listed here by identity.
#include "app/WebPagesServices.h"

#include <cstdlib>
#include <string>

#include "language/core/InlineCommands.h"
#include "platform/Files.h"
#include "server/web/pages/WebFileLookup.h"
#include "shell/ServerSettings.h"

namespace app {
namespace {

// The open structure and data file are not listed again: the lookup asks
// the shell's folder hooks for them itself, and making their references
// twice cost every file sent.
void ServerOwnFiles(std::vector<FSRef>* files) {
  const char* settings = std::getenv(shell::kServerSettingsEnvironmentName);
  if (settings == nullptr || *settings == 0) return;
  // Every file a web request would send asks this: the settings file's
  // reference is made again only when the variable names another path (or
  // a relative one, which the working folder completes).
  static std::string named;
  static FSRef made;
  static bool madeOk = false;
  if (named != settings || settings[0] != '/') {
    named = settings;
    madeOk = FSMakeRefFromColonPath(platform::ColonPathFromPosix(named), &made) == noErr;
  }
  if (madeOk) files->push_back(made);
}

}  // namespace

void InstallWebPagesServices() {
  language::InlineCommandSeams().setProcessWebFolder = &SetProcessWebFolderCommand;
  WebFileHooks& hooks = WebFolders().hooks;
  hooks.databaseFiles = &ServerOwnFiles;
}

}  // namespace app
