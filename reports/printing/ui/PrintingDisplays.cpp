/*
 * Connects the print job to its windows by filling the hook table that the job reads, so the job
 * needs no window types of its own. The waiting window crosses that border as a void pointer: the
 * open hook gives it out, and the draw and close hooks cast it back.
 */
#include "reports/printing/ui/PrintingDisplays.h"

#include "language/ui/ProcessWindowStack.h"
#include "platform/draw/QuickDraw.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/ui/PrintProgress.h"
#include "reports/printing/ui/PrinterWaitWindow.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace reports {
namespace {

// With no current window the port stays as it was.
void SetProcessWindowPort() {
  if (WindowRef window = language::ProcessCurrentWindow()) SetPort(GetWindowPort(window));
}

void SetMainWindowPort() {
  if (WindowRef window = shell::WindowList().mainWindow) SetPort(GetWindowPort(window));
}

}  // namespace

void InstallPrintingDisplays() {
  // A reference to the shared table; filling a copy would leave the job without its displays.
  PrintJobDisplayHooks& hooks = CurrentPrintJobDisplayHooks();
  // -- the waiting window and the window list --
  hooks.openWaitingWindow = [] { return static_cast<void*>(OpenPrinterWaitWindow()); };
  hooks.drawWaitingWindow = [](void* window, SInt16 awaited) {
    DrawPrinterWaitWindow(static_cast<WindowRef>(window), awaited);
  };
  hooks.closeWaitingWindow = [](void* window) {
    ClosePrinterWaitWindow(static_cast<WindowRef>(window));
  };
  hooks.holdWindowUpdates = shell::HoldWindowUpdates;
  hooks.releaseWindowUpdates = shell::ReleaseWindowUpdates;
  hooks.pruneWindowList = shell::PruneWindowList;
  hooks.setProcessWindowPort = SetProcessWindowPort;
  hooks.setMainWindowPort = SetMainWindowPort;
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

// Assigning a fresh table also resets members that the install function does not set.
void RemovePrintingDisplays() { CurrentPrintJobDisplayHooks() = PrintJobDisplayHooks{}; }

}  // namespace reports
