#include "app/ImportExportServices.h"

#include "importexport/ImportExportCommands.h"
#include "importexport/formats/ImportExportFormats.h"
#include "language/core/CommandDispatcher.h"

namespace app {

void InstallImportExportServices() {
  InstallImportExportFormats();
  // One registration a number: the family table keeps them apart from the
  // form commands whose modes they share.
  for (const SInt16 number : {84, 85, 86, 87, 167, 168})
    language::RegisterCommandRoutine(number, ImportExportByFormatCommand);
}

}  // namespace app
