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

// The reference last made from the open structure's colon path.
struct KeptStructureRef {
  std::string colonPath;
  FSRef ref;
};

// Both are read at each call: the database may change between two. The web
// lookup asks for the structure at every file it sends, and making the
// reference from the colon path again cost a tenth of a static file's
// request. A reference whose POSIX path spells the colon path exactly (no
// name matched in another case, no relative path) is what making it again
// gives for as long as that item exists, which the lookup by name would
// have asked first anyway; otherwise, or once the path changes, it is made
// afresh. (Only a test's change of the volumes folder would change the
// spelling under it.)
bool OpenStructureFileRef(FSRef* file) {
  static KeptStructureRef kept;
  const std::string path = OpenStructurePath();
  if (path.empty()) return false;
  if (path == kept.colonPath && FSRefExists(kept.ref) == noErr) {
    *file = kept.ref;
    return true;
  }
  if (FSMakeRefFromColonPath(path, file) != noErr) return false;
  if (FSRefGetColonPath(*file) == path)
    kept = {path, *file};
  else
    kept = {};
  return true;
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
