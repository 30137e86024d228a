// The table of format makers. The format classes live in a library built on
// this one (importexport/formats), so the settings and the commands reach
// them through this table, which that library fills at start-up
// (InstallImportExportFormats) and tests fill with what they need.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

class IE;
class IE_Settings;

struct IE_FormatMaker {
  UInt8 format = 0;
  // A new engine object of the format over the settings' document.
  IE* (*make)(IE_Settings* settings, SInt32 sourceSize) = nullptr;
  // Place among the candidates probed for a document of a type no reader
  // claims (lower first); 0: never probed that way.
  SInt16 probeOrder = 0;
};

// Adds a maker, or replaces the one of the same format.
void RegisterImportExportFormat(const IE_FormatMaker& maker);
// The maker of a format; null when none is registered.
const IE_FormatMaker* FindImportExportFormat(UInt8 format);
// The makers with a probe place, in probe order.
std::vector<IE_FormatMaker> ImportExportProbeOrder();
// Empties the table (tests).
void ClearImportExportFormats();
// A new engine object of the format, or null when none is registered.
IE* MakeImportExportFormat(UInt8 format, IE_Settings* settings, SInt32 sourceSize);
