// Connecting the structure layer to its neighbours at start-up.
#include "app/StructureStartup.h"

#include "engine/structure/DataFileOpening.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureServices.h"
#include "shell/DatabaseMenuBars.h"
#include "shell/ProcessTable.h"
#include "shell/ShellServices.h"

namespace app {

void ConnectStructureServices() {
  structure::SetProcessNumberHook(&shell::GetCurrentProcessNumber);
  ConnectStructureToDataFileOpening();
  // The shell serves database menu bars and reads database settings from
  // the structure's resources.
  shell::CurrentDatabaseMenuHooks().rebuildMenuBarTable = [] { LoadMenuBars(); };
  shell::CurrentShellServices().getPseudoResource = [](ResType type, SInt16 id) {
    return GetPseudoResource(type, id, false);
  };
}

}  // namespace app
