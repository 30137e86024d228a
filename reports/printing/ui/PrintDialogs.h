// The print and page setup dialogs of a print job. They run in the calling
// process, one process at a time (PrintJobState::dialogOwner keeps a second
// one waiting in WaitForPrinter), with window updates held while a dialog
// is up. Nothing here waits for a person: the dialogs ask the Responder,
// whose daemon policy cancels them, so a print command that shows its
// dialogs in the server prints nothing.
//
// The program prints through printing sessions (AppGlobals().printingInterface
// is kPrintingInterfaceSession): the print dialog is the session's own. With
// the classic interface the dialog is the classic one extended by the
// structure's item list 'DITL' 1000, whose first item (a check box) switches
// the built-in preview.
#pragma once

#include "framework/system/PrintRecords.h"
#include "platform/MacTypes.h"

namespace reports {

// Runs the print dialog on `record` for the current process; true when it
// was accepted. The page range is set to all pages first. With `showDialog`
// clear the session's no-dialog mode decides whether anything is asked, and
// the process's built-in preview is switched off. False, without asking,
// when another process is still in a print dialog after the wait.
bool RunPrintDialog(PrintRecord record, bool showDialog);

// Runs the page setup dialog on `record` (validated first); true when
// accepted. False, without asking, when another process is still in a
// dialog after the wait.
bool RunPageSetupDialog(PrintRecord record);

// The session's dialogs on `record`, with no ownership and no holds: the
// print dialog records the chosen printer and destination.
bool RunSystemPrintDialog(PrintRecord record);
bool RunSystemPageSetupDialog(PrintRecord record);
// The classic print dialog prepared for extension (null without a record).
PMDialog InitSystemPrintDialog(PrintRecord record);
// Runs the classic print dialog; `init` may extend it first.
bool RunSystemPrintDialogMain(PrintRecord record, PMPrintDialogInitProcPtr init);

// The classic dialog's extension: the init procedure gives the dialog of
// the record being asked about, appends 'DITL' 1000 of the structure below
// the dialog's own items, sets the appended check box to the process's
// built-in preview and installs PrintDialogItemProc. The item procedure
// toggles the preview and the check box on the first appended item, hands
// the dialog's own items to the dialog's own procedure and ignores further
// appended items.
void PrintDialogInitProc(PMPrintSettings settings, PMDialog* dialog);
void PrintDialogItemProc(void* dialog, SInt16 item);

// What the classic extension knows of the dialog it extended: the dialog's
// own item count and procedure, the appended items, the check box's value.
// Reset when a print dialog begins.
struct PrintDialogExtension {
  PrintRecord record = nullptr;  // the record RunPrintDialog asks about
  PMDialog dialog = nullptr;
  PMItemProcPtr ownItemProc = nullptr;
  SInt16 ownItemCount = 0;
  SInt16 appendedItemCount = 0;
  UInt8 previewCheckBox = 0;
};
PrintDialogExtension& CurrentPrintDialogExtension();

}  // namespace reports
