#include "app/DatabaseOpening.h"

#include "app/DatabaseFiles.h"
#include "app/OpeningSteps.h"
#include "engine/structure/DataFileChoice.h"
#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/ServerPublication.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PreferenceRecords.h"
#include "language/core/LangValue.h"
#include "language/core/TextDelimiters.h"
#include "language/core/VariableAccess.h"
#include "platform/Log.h"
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

// What an opened database starts with: the process variables every method
// may rely on, the language option and the run-time settings read from the
// structure.
void FinishOpening() {
  LangValue zero;
  zero.type = kLongintType;
  zero.longint = 0;
  static const UInt8 kOK[] = "\x02OK";
  static const UInt8 kOKGS[] = "\x04OKGS";
  SetVariableByName(kProcessScope, kOK, &zero, 0);
  SetVariableByName(kProcessScope, kOKGS, &zero, 0);
  SetTextDelimiters(9, 13);
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  const bool strict =
      prefs != nullptr && GetHandleSize(prefs) > kPrOptions2 && ((*prefs)[kPrOptions2] & 0x01) != 0;
  LenientLanguageFlag() = strict ? 0 : 1;
  // The publication name, written back when the structure has none.
  Str255 name{};
  GetPublicationName(name);
  FinishOpeningSteps();
  if (!LoadDatabasePreferenceRecord())
    platform::Log(platform::LogLevel::kWarning,
                  "the database's interface settings cannot be kept: memory is short");
}

}  // namespace

void OpenDatabase(const FSRef& structure) {
  std::string data;
  if (std::optional<FSRef>& named = DataFileChoiceServices().namedDataFile) {
    data = named->posixPath;
    named.reset();
  }
  Opening().refusal.clear();
  const OSErr err = OpenDatabaseFiles(structure.posixPath, data, &Opening().refusal);
  if (err == noErr) FinishOpening();
  LastFileError() = err;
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
