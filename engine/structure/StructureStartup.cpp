// Connecting the structure layer to its neighbours at start-up.
#include "engine/structure/StructureStartup.h"

#include "engine/structure/DataFileOpening.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureServices.h"
#include "shell/DatabaseMenuBars.h"
#include "shell/ProcessTable.h"
#include "shell/ShellServices.h"

void ConnectStructureServices() {
  structure::SetProcessNumberHook(&shell::GetCurrentProcessNumber);
  ConnectStructureToDataFileOpening();
  // The shell serves database menu bars and reads database settings from
  // the structure's resources.
  shell::CurrentDatabaseMenuHooks().rebuildMenuBarTable = [] {
    IgnoreError(LoadMenuBars(), "the loader shows its own errors; the hook returns nothing");
  };
  shell::CurrentShellServices().getPseudoResource = [](ResType type, SInt16 id) {
    return GetPseudoResource(type, id, false);
  };
}
