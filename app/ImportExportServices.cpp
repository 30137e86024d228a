#include "app/ImportExportServices.h"

#include <vector>

#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "importexport/ImportExportCommands.h"
#include "importexport/ImportExportServerHooks.h"
#include "importexport/SavedSettingsCommands.h"
#include "importexport/formats/ImportExportFormats.h"
#include "language/core/CommandDispatcher.h"
#include "server/clients/StructureRequests.h"
#include "shell/ProcessTable.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/Q7MenuBar.h"

namespace app {

namespace {

// The menus of the running process's bar, enabled after a run.
void EnableRunningProcessMenus() {
  if (shell::VQ7MenuBar* bar = shell::GetProcessMenuBar(shell::GetCurrentProcessNumber()))
    shell::EnableAllMenus(bar);
}

// An import asking for a new table gets one of no field through the
// server's one table-adding path (which checks the user's right); the
// import then adds its fields.
OSErr AddImportTable(ConstStr255Param, SInt16* table) {
  const std::vector<UInt8> definition(kTableStructureHeaderSize, 0);
  const OSErr err = server::AddTableFromDefinition(definition.data(), SInt64(definition.size()));
  *table = err == noErr ? OpenTableStructures().Count() : SInt16(0);
  return err;
}

}  // namespace

void InstallImportExportServices() {
  InstallImportExportFormats();
  // One registration a number: the family table keeps them apart from the
  // form commands whose modes they share.
  for (const SInt16 number : {84, 85, 86, 87, 167, 168})
    language::RegisterCommandRoutine(number, ImportExportByFormatCommand);
  for (const SInt16 number : {665, 666, 880, 881})
    language::RegisterCommandRoutine(number, SavedSettingsCommand);
  ImportExportServerHooks& hooks = ImportExportServer();
  hooks.enableAllMenus = EnableRunningProcessMenus;
  hooks.addTable = AddImportTable;
}

}  // namespace app
