#include "engine/structure/ResetForTests.h"

#include "engine/structure/DataFileOpening.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/StructureServices.h"
#include "engine/structure/UsersAndGroups.h"

namespace engine_structure {

void ResetForTests() {
  MenuBarHooks() = MenuBarLoadingHooks{};
  structure::ServiceHooks() = structure::StructureServiceHooks{};
  OpeningHooks() = DataFileOpeningHooks{};
  DeleteSecurityManager();
  ResetUsersAndGroups();
  CurrentPasswordPluginHooks() = PasswordPluginHooks{};
  CurrentUsersAndGroupsServices() = UsersAndGroupsServices{};
  CurrentSecurityManagerHooks() = SecurityManagerHooks{};
}

}  // namespace engine_structure
