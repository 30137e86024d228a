#include "reports/printing/ui/PrintingDisplays.h"

#include "reports/printing/PrintJob.h"
#include "reports/printing/ui/PrintProgress.h"

namespace reports {

void InstallPrintingDisplays() {
  PrintJobDisplayHooks& hooks = CurrentPrintJobDisplayHooks();
  (void)hooks;
  // -- the waiting window and the window list --
  // -- end of the waiting window's block --
  // -- the progress display and the preview --
  hooks.openProgress = OpenPrintProgressDialog;
  hooks.closeProgress = ClosePrintProgressDialog;
  hooks.pageStartIdle = PrintIdleProc;
  hooks.finishPreviewPage = FinishPreviewPage;
  hooks.closePreviewPage = ClosePreviewPage;
  hooks.selectHookWindow = SelectPrintHookWindow;
  // -- end of the progress display's block --
}

void RemovePrintingDisplays() { CurrentPrintJobDisplayHooks() = PrintJobDisplayHooks{}; }

}  // namespace reports
