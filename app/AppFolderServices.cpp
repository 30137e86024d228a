#include "app/AppFolderServices.h"

#include "engine/data/DataFile.h"
#include "engine/structure/StructureDataPairing.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "shell/AppFolders.h"
#include "shell/ServerSettings.h"
#include "shell/ui/Help.h"

namespace app {
namespace {

// Both are read at each call: the database may change between two.
bool OpenStructureFileRef(FSRef* file) {
  const std::string path = OpenStructurePath();
  return !path.empty() && FSMakeRefFromColonPath(path, file) == noErr;
}

bool OpenDataFileRef(FSRef* file) {
  const DataFileState& data = DataFile();
  if (!data.open || data.segments.empty() || data.segments[0].file.posixPath.empty()) return false;
  *file = data.segments[0].file;
  return true;
}

std::string HelpFolderPath(SInt32 kind) { return shell::AppFolderPath(kind); }

}  // namespace

void InstallAppFolderServices() {
  shell::CurrentAppFolderHooks().structureFile = OpenStructureFileRef;
  shell::CurrentAppFolderHooks().dataFile = OpenDataFileRef;
  shell::CurrentHelpHooks().appFolderPath = HelpFolderPath;
}

void RemoveAppFolderServices() {
  shell::CurrentAppFolderHooks() = shell::AppFolderHooks{};
  shell::CurrentHelpHooks().appFolderPath = nullptr;
}

OSErr ReadServerSettingsAtStart() {
  std::string used;
  const OSErr err = shell::ReadServerSettings(&used);
  if (err != noErr) {
    platform::Logf(platform::LogLevel::kError, "cannot read the server settings (error %d)", err);
    return err;
  }
  if (used.empty())
    platform::Log(platform::LogLevel::kInfo, "no server settings file: the defaults hold");
  else
    platform::Logf(platform::LogLevel::kInfo, "server settings read from %s", used.c_str());
  return noErr;
}

}  // namespace app
