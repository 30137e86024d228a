// The security layer connected to the running server.
#include "app/SecurityServices.h"

#include "engine/structure/DataFileTables.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/UsersAndGroups.h"
#include "platform/Log.h"
#include "shell/ApplicationSteps.h"
#include "shell/FormulaFilter.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/Alerts.h"

namespace app {

namespace {

// A table made by a process that holds a token belongs to its user's default
// owner; one that serves a peer without a token to nobody; the server's own
// processes keep the engine's 1.
SInt16 SecurityDefaultOwnerGroup() {
  if (VSecurityManager::CurrentProcessToken() != nullptr)
    return SInt16(SecurityManager().GetCurrentDefaultOwner());
  const shell::taskuser* context = shell::CurrentProcessRecord();
  if (context != nullptr && (context->clientNumber > 0 || context->webProcess != 0)) return 0;
  return 1;
}

}  // namespace

void ConnectSecurityServices() {
  InstallHandleBufferTemplateReader();
  StructureTableCreationServices().defaultOwnerGroup = SecurityDefaultOwnerGroup;
  StructurePairingServices().userIsDesignerOrAdmin = [] { return CurrentUserIsAdmin(); };
  // The formulas' command filter lets administrators and the Designer
  // through when the database says so ('FEsu').
  shell::CurrentFormulaUserCheck().isAdmin = [] { return CurrentUserIsAdmin(); };
  shell::CurrentFormulaUserCheck().isDesigner = [] { return CurrentUserIsDesigner(); };
  CurrentUsersAndGroupsServices().showAlert = shell::ShowAlert;
  shell::SetQuitStep(shell::QuitStep::kCloseSecurityProviders, [](bool finalQuit) {
    SecurityManager().UninstallSecurityProvider();
    if (finalQuit) DeleteSecurityManager();
  });
}

OSErr OpenDatabaseSecurity(std::string* why) {
  VSecurityManager& manager = SecurityManager();
  const bool noLists =
      GetPseudoResourceSize('PAQ7', 0) == 0 && GetPseudoResourceSize('PAQ7', 1) == 0;
  if (const OSErr err = manager.InstallProvider(noLists); err != noErr) {
    *why = "the password plug-in refused the database (error " + std::to_string(err) + ")";
    return err;
  }
  if (noLists) {
    platform::Logf(platform::LogLevel::kInfo, "the structure has no users and groups");
  } else if (const OSErr err = LoadUsersAndGroups(); err != noErr) {
    *why =
        "the users and groups of the structure cannot be read (error " + std::to_string(err) + ")";
    return err;
  }
  if (PasswordsOff())
    platform::Logf(platform::LogLevel::kInfo,
                   "the database has no Designer password: every log-in is the Designer's");
  if (VSecurityToken* designer = manager.GetToken(kDesignerUser, nullptr, false)) {
    // Outside a process (a test's opening) nobody takes it.
    manager.SetCurrentToken(designer);
    designer->Release();
  }
  return noErr;
}

void WarnOfOpenDesignAccess() {
  SInt32 designGroup = 0;
  // Access group 0 is everybody: with passwords on, that is rarely meant.
  if (!PasswordsOff() && GetDesignAccessGroup(&designGroup) && designGroup == 0)
    platform::Logf(platform::LogLevel::kWarning,
                   "the database has passwords but names no design access group: every user "
                   "may change the structure");
}

void CloseDatabaseSecurity() { SecurityManager().UninstallSecurityProvider(); }

}  // namespace app
