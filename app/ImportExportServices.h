// Wires record import and export into the running program: the format
// classes join the table of makers, and the six fixed-format commands get
// their routine.
#pragma once

namespace app {

void InstallImportExportServices();

}  // namespace app
