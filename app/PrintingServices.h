// Wires printing into the running program: the default print record made at
// start-up (which fixes the printing interface the processes' print-preview
// flags follow), the folder the virtual printer writes into ("Printed" in
// the application data folder), and the database's own files, which no print
// job may write over.
#pragma once

#include "platform/Files.h"

namespace app {

void InstallPrintingServices();
void RemovePrintingServices();

// A file that is one of the open database's own: in the folder of its
// structure or data file and named after it ("Base.4DB", "Base.RSR",
// "base.4dd"), compared without regard to case.
bool IsDatabaseOwnFile(const FSRef& file);

}  // namespace app
