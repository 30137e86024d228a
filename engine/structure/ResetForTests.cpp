/*
 * Returns the hooks, settings and state of the structure library to their defaults, so that one
 * test's changes do not reach the next. Most of it assigns a default-built value through an
 * accessor that returns a reference to the shared object. State that needs more than an assignment
 * goes through its own function, such as those for the picture library index and the security
 * manager.
 */
#include "engine/structure/ResetForTests.h"

#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/DatabaseProperties.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/PictureLibrary.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/ServerFavourites.h"
#include "engine/structure/ServerPublication.h"
#include "engine/structure/ShortcutKeysAndFonts.h"
#include "engine/structure/SortOrderSettings.h"
#include "engine/structure/StructureBuilding.h"
#include "engine/structure/StructureServices.h"
#include "engine/structure/UsersAndGroups.h"

namespace engine_structure {

void ResetForTests() {
  // Assigning a whole fresh object also resets members added to the struct later, with no change
  // needed here.
  MenuBarHooks() = MenuBarLoadingHooks{};
  ClearPictureLibraryIndex();
  structure::ServiceHooks() = structure::StructureServiceHooks{};
  OpeningHooks() = DataFileOpeningHooks{};
  CreationHooks() = DatabaseCreationHooks{};
  CreationState() = DatabaseCreationState{};
  // The security manager goes while its hooks are still installed; they are reset only further
  // down.
  DeleteSecurityManager();
  ResetUsersAndGroups();
  password_plugin::ResetForTests();
  CurrentPasswordPluginHooks() = PasswordPluginHooks{};
  CurrentUsersAndGroupsServices() = UsersAndGroupsServices{};
  CurrentSecurityManagerHooks() = SecurityManagerHooks{};
  DatabaseParameters() = DatabaseParameterState{};
  ParameterHooks() = DatabaseParameterHooks{};
  ServerPublicationHooks() = PublicationHooks{};
  EnginedServerPrefs() = EnginedServerPrefsState{};
  ConnectionDialogHooks() = ServerConnectionHooks{};
  // The settings of the Database Properties dialog.
  PropertiesHooks() = DatabasePropertiesHooks{};
  SortOrderSettings() = SortOrderSettingsState{};
  SortOrderSettingsHooks() = SortOrderHooks{};
  FontSettings() = FontSettingsState{};
  FontHooks() = FontSettingsHooks{};
  // The opening's later steps.
  CurrentOpeningStepHooks() = OpeningStepHooks{};
  RunSettings() = DatabaseRunSettings{};
  StructureMetrics() = StructureWindowMetrics{};
  CurrentStructureBuildingHooks() = StructureBuildingHooks{};
}

}  // namespace engine_structure
