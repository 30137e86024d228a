#include "app/DatabaseCreationServices.h"

#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/DatabaseCreation.h"

namespace app {

void ConnectDatabaseCreation() {
  // Nobody is asked where the new data file goes: the creation proposes the
  // structure's own name, and a file already there is kept, not replaced.
  OpeningHooks().chooseNewDataFile = ChooseProposedDataFile;
  StructureTableCreationServices().defaultNamePrefix = DefaultTableNamePrefix;
}

}  // namespace app
