// Registers every format class of this library in the table of makers.
#pragma once

void InstallImportExportFormats();
