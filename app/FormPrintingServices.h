// Wires the language's printing commands (language/commands/PrintingHooks.h)
// to the print job, its margins and dialogs (reports/printing) and to form
// printing (reports/printing/ui), and PRINTING PAGE (275) to the job's page.
#pragma once

namespace app {

void InstallFormPrintingServices();
void RemoveFormPrintingServices();

}  // namespace app
