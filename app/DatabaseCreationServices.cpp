#include "app/DatabaseCreationServices.h"

#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/StructureUpgrade.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ServerSettings.h"

namespace app {

void ConnectDatabaseCreation(bool serviceMode) {
  // Nobody is asked where the new data file goes: the creation proposes the
  // structure's own name, and a file already there is kept, not replaced.
  OpeningHooks().chooseNewDataFile = ChooseProposedDataFile;
  StructureTableCreationServices().defaultNamePrefix = DefaultTableNamePrefix;
  shell::RegisterServerSettingKey(
      kUpgradeStructureSetting,
      "yes: a structure of an older version is upgraded when it opens (default no)");
  shell::AppGlobals().serviceMode = serviceMode ? 1 : 0;
}

}  // namespace app
