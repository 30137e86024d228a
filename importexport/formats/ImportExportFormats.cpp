#include "importexport/formats/ImportExportFormats.h"

#include "importexport/IE_Formats.h"
#include "importexport/formats/TextIE.h"

void InstallImportExportFormats() {
  // Each format class registers its maker here, with its probe place.
  RegisterTextFormats();
}
