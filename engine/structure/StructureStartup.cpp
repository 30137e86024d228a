// Connecting the structure layer to its neighbours at start-up.
#include "engine/structure/StructureStartup.h"

#include "engine/data/base/EngineYield.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureServices.h"
#include "shell/DatabaseMenuBars.h"
#include "shell/ProcessTable.h"
#include "shell/ShellServices.h"

void ConnectStructureServices() {
  YieldHooks().processNumber = &shell::GetCurrentProcessNumber;
  ConnectStructureToDataFileOpening();
  // The shell serves database menu bars and reads database settings from
  // the structure's resources.
  shell::CurrentDatabaseMenuHooks().rebuildMenuBarTable = [] { LoadMenuBars(); };
  shell::CurrentShellServices().getPseudoResource = [](ResType type, SInt16 id) {
    return GetPseudoResource(type, id, false);
  };
}
