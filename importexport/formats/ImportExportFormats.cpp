#include "importexport/formats/ImportExportFormats.h"

#include "importexport/IE_Formats.h"
#include "importexport/formats/DbfIE.h"
#include "importexport/formats/DifIE.h"
#include "importexport/formats/ExchangeIE.h"
#include "importexport/formats/SylkIE.h"
#include "importexport/formats/TextIE.h"
#include "importexport/formats/XmlIE.h"

void InstallImportExportFormats() {
  // Each format class registers its maker here, with its probe place.
  RegisterSylkFormat();
  RegisterDifFormat();
  RegisterDbfFormat();
  RegisterExchangeFormat();
  RegisterTextFormats();
  RegisterXmlFormat();
}
