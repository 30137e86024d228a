#include "reports/printing/ui/PrintingDisplays.h"

#include "reports/printing/PrintJob.h"

namespace reports {

void InstallPrintingDisplays() {
  PrintJobDisplayHooks& hooks = CurrentPrintJobDisplayHooks();
  (void)hooks;
  // -- the waiting window and the window list --
  // -- end of the waiting window's block --
  // -- the progress display and the preview --
  // -- end of the progress display's block --
}

void RemovePrintingDisplays() { CurrentPrintJobDisplayHooks() = PrintJobDisplayHooks{}; }

}  // namespace reports
