// Connecting the structure layer to its neighbours at start-up.
#include "engine/structure/StructureStartup.h"

#include "engine/structure/DataFileOpening.h"
#include "engine/structure/StructureServices.h"
#include "shell/ProcessTable.h"

void ConnectStructureServices() {
  structure::SetProcessNumberHook(&shell::GetCurrentProcessNumber);
  ConnectStructureToDataFileOpening();
}
