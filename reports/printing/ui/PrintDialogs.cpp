// The print and page setup dialogs (PrintDialogs.h).
//
// The session's no-dialog mode (SetPrintNoDialogMode, handed the process's
// noPrintDialog flag by BeginPrintJob) is the Printing Manager's: a print
// dialog asked for without being shown is accepted as it stands, and
// nothing is asked of anybody.
#include "reports/printing/ui/PrintDialogs.h"

#include <vector>

#include "engine/structure/PseudoResources.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/ui/Dialogs.h"
#include "reports/printing/PrintJob.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppWindowHelpers.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace reports {
namespace {

// The structure's item list appended to the classic print dialog; its
// first item is the built-in preview's check box.
constexpr ResType kDialogItemListType = 'DITL';
constexpr SInt16 kPrintDialogExtensionItems = 1000;

PrintDialogExtension gExtension;

SInt16 CurrentProcessNumber() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process ? process->slot : SInt16(0);
}

// The built-in preview of the classic interface is that interface's
// print-preview flag (SET PRINT PREVIEW).
UInt8* BuiltInPreviewFlag() {
  shell::taskuser* process = shell::CurrentProcessRecord();
  return process ? &process->printPreview[shell::kPrintingInterfaceClassic] : nullptr;
}

// Waits while another process is inside a dialog, then takes the dialogs
// for the current one; false when the other one is still there.
bool TakeDialogOwnership() {
  PrintJobState& job = PrintJob();
  const SInt16 self = CurrentProcessNumber();
  if (job.dialogOwner != 0 && job.dialogOwner != self) WaitForPrinter(&job.dialogOwner);
  if (job.dialogOwner != 0 && job.dialogOwner != self) return false;
  job.dialogOwner = self;
  return true;
}

bool RunClassicPrintDialog(PrintRecord record) {
  PrintJobState& job = PrintJob();
  gExtension = PrintDialogExtension{};
  gExtension.record = record;
  if (!job.dialogInitProc) job.dialogInitProc = NewPrintDialogInitProc(PrintDialogInitProc);
  if (!job.dialogItemProc) job.dialogItemProc = NewPrintItemProc(PrintDialogItemProc);
  const bool accepted = RunSystemPrintDialogMain(record, job.dialogInitProc);
  // The dialog the init procedure made ends with the run.
  if (gExtension.dialog) (void)PMRelease(gExtension.dialog);
  gExtension.record = nullptr;
  gExtension.dialog = nullptr;
  return accepted;
}

}  // namespace

PrintDialogExtension& CurrentPrintDialogExtension() { return gExtension; }

bool RunSystemPrintDialog(PrintRecord record) { return PrintDialog(record); }
bool RunSystemPageSetupDialog(PrintRecord record) { return PageSetupDialog(record); }
PMDialog InitSystemPrintDialog(PrintRecord record) { return PrintDialogInit(record); }
bool RunSystemPrintDialogMain(PrintRecord record, PMPrintDialogInitProcPtr init) {
  const bool accepted = PrintDialogMain(record, init);
  // Where the person sent the document, as the session's dialog records it.
  if (accepted) ReadPrintDestination(record);
  return accepted;
}

bool RunPrintDialog(PrintRecord record, bool showDialog) {
  if (!record) return false;
  // The dialog may offer every page. A last page of 32767 is the classic
  // record's "to the end": it becomes the session's.
  EnsurePrintObjects(record);
  if (PMPrintSettings settings = GetPrintRecordSettings(record)) {
    (void)PMSetPageRange(settings, 1, kPMPrintAllPages);
    UInt32 last = 0;
    if (PMGetLastPage(settings, &last) == noErr && last == 0x7FFF)
      (void)PMSetLastPage(settings, kPMPrintAllPages, false);
  }
  shell::SetCursorOverWindow(nullptr, nullptr);
  const bool free = TakeDialogOwnership();
  shell::HideOwnedFloatingWindows();
  if (!free) {
    shell::PruneWindowList();
    return false;
  }
  shell::taskuser* process = shell::CurrentProcessRecord();
  bool accepted = false;
  if (showDialog) {
    shell::HoldWindowUpdates();
    if (shell::AppGlobals().printingInterface == shell::kPrintingInterfaceSession) {
      accepted = RunSystemPrintDialog(record);
      if (accepted && process)
        process->dialogChosePreview =
            GetPrintDestinationKind(record) == kPrintDestinationPreview ? 1 : 0;
    } else {
      accepted = RunClassicPrintDialog(record);
    }
  } else {
    if (UInt8* preview = BuiltInPreviewFlag()) *preview = 0;
    shell::HoldWindowUpdates();
    accepted = PrintingSession().noDialogMode ? true : RunSystemPrintDialog(record);
  }
  shell::ReleaseWindowUpdates();
  PrintJob().dialogOwner = 0;
  shell::PruneWindowList();
  return accepted;
}

bool RunPageSetupDialog(PrintRecord record) {
  if (!record) return false;
  if (!TakeDialogOwnership()) return false;
  shell::HoldWindowUpdates();
  (void)ValidatePrintRecord(record);
  const bool accepted = RunSystemPageSetupDialog(record);
  shell::ReleaseWindowUpdates();
  PrintJob().dialogOwner = 0;
  return accepted;
}

void PrintDialogInitProc(PMPrintSettings, PMDialog* dialog) {
  PMDialog made = InitSystemPrintDialog(gExtension.record);
  if (dialog) *dialog = made;
  gExtension.dialog = made;
  if (!made) return;
  // The dialog's own items come first; a dialog with no window has none.
  const auto window = static_cast<DialogRef>(GetPrintDialogPtr(made));
  gExtension.ownItemCount = window ? CountDITL(window) : SInt16(0);
  gExtension.ownItemProc = GetPrintItemProc(made);
  // The structure's item list is outside input: a list that does not
  // parse appends nothing.
  std::vector<DialogItemListEntry> items;
  if (Handle list = GetPseudoResource(kDialogItemListType, kPrintDialogExtensionItems, false)) {
    if (!ParseDialogItemList(list, &items))
      platform::Logf(platform::LogLevel::kWarning,
                     "printing: the print dialog's item list %d is damaged",
                     int(kPrintDialogExtensionItems));
  }
  gExtension.appendedItemCount = SInt16(std::min<size_t>(items.size(), 0x7FFF));
  const UInt8* preview = BuiltInPreviewFlag();
  gExtension.previewCheckBox = preview && *preview ? 1 : 0;
  SetPrintItemProc(made, PrintJob().dialogItemProc ? PrintJob().dialogItemProc
                                                   : NewPrintItemProc(PrintDialogItemProc));
}

void PrintDialogItemProc(void* dialog, SInt16 item) {
  const SInt16 firstAppended = SInt16(gExtension.ownItemCount + 1);
  if (item < firstAppended) {
    InvokePrintItemProc(dialog, item, gExtension.ownItemProc);
    return;
  }
  if (item != firstAppended || gExtension.appendedItemCount < 1) return;
  UInt8* preview = BuiltInPreviewFlag();
  if (!preview) return;
  *preview = *preview ? 0 : 1;
  gExtension.previewCheckBox = *preview;
}

}  // namespace reports
