// The web pages layer in the running server. The lookup already refuses
// every file named like a database file, the key pair and the default
// settings file; what it cannot know from a name is a settings file that
// $Q7SERVER_CONF names elsewhere, and the open structure and data file
// under whatever names they have, so they are listed here by identity.
#include "app/WebPagesServices.h"

#include <cstdlib>

#include "language/core/InlineCommands.h"
#include "platform/Files.h"
#include "server/web/pages/WebFileLookup.h"
#include "shell/AppFolders.h"
#include "shell/ServerSettings.h"

namespace app {
namespace {

void ServerOwnFiles(std::vector<FSRef>* files) {
  const shell::AppFolderHooks& folders = shell::CurrentAppFolderHooks();
  FSRef file;
  if (folders.structureFile != nullptr && folders.structureFile(&file)) files->push_back(file);
  if (folders.dataFile != nullptr && folders.dataFile(&file)) files->push_back(file);
  const char* settings = std::getenv(shell::kServerSettingsEnvironmentName);
  if (settings != nullptr && *settings != 0 &&
      FSMakeRefFromColonPath(platform::ColonPathFromPosix(settings), &file) == noErr)
    files->push_back(file);
}

}  // namespace

void InstallWebPagesServices() {
  language::InlineCommandSeams().setProcessWebFolder = &SetProcessWebFolderCommand;
  WebFileHooks& hooks = WebFolders().hooks;
  hooks.databaseFiles = &ServerOwnFiles;
}

}  // namespace app
