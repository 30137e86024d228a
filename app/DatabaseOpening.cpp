#include "app/DatabaseOpening.h"

#include "app/DatabaseFiles.h"
#include "engine/structure/DataFileChoice.h"
#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleUtilities.h"
#include "shell/ServerSettings.h"

namespace app {
namespace {

struct DatabaseOpeningState {
  std::string refusal;
};
DatabaseOpeningState& Opening() {
  static DatabaseOpeningState state;
  return state;
}

// The opening process holds the Designer's token: the one it was given, or
// the Designer's taken now. False outside a process or without users.
bool EnsureOpeningToken() {
  if (VSecurityManager::CurrentProcessToken() != nullptr) return true;
  VSecurityManager& manager = SecurityManager();
  if (VSecurityToken* designer = manager.GetToken(kDesignerUser, nullptr, false)) {
    manager.SetCurrentToken(designer);
    designer->Release();
  }
  return VSecurityManager::CurrentProcessToken() != nullptr;
}

}  // namespace

void OpenDatabase(const FSRef& structure) {
  std::string data;
  if (std::optional<FSRef>& named = DataFileChoiceServices().namedDataFile) {
    data = named->posixPath;
    named.reset();
  }
  Opening().refusal.clear();
  LastFileError() = OpenDatabaseFiles(structure.posixPath, data, &Opening().refusal);
}

const std::string& OpeningRefusal() { return Opening().refusal; }

void ConnectDatabaseOpening() {
  shell::RegisterServerSettingKey(
      kConfirmStructureSetting,
      "yes: a structure marked to be confirmed before use is opened, and the mark "
      "cleared (default no)");
  StructurePairingServices().ensureToken = EnsureOpeningToken;
}

}  // namespace app
