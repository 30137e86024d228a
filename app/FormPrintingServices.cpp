/*
 * Connects the language's printing commands to the shared print job and to the form being printed,
 * by filling a table of function pointers. Some entries point straight at report functions. The
 * wrappers here serve the others: they read or write the PrintJob() record, pass the job's print
 * record to the page and dialog functions, or reach the active printing form's context.
 * InstallFormPrintingServices has to run before a command relies on these entries, and
 * RemoveFormPrintingServices clears them again.
 */
#include "app/FormPrintingServices.h"

#include <algorithm>

#include "language/commands/PrintingHooks.h"
#include "language/core/InlineCommands.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "reports/printing/ui/PrintDialogs.h"
#include "reports/printing/ui/PrintFormCommand.h"
#include "reports/printing/ui/PrintLabels.h"
#include "reports/printing/ui/PrintSelection.h"
#include "reports/printing/ui/VPrintingFormContext.h"

namespace app {
namespace {

SInt16 PrintingProcess() { return reports::PrintJob().printingProcess; }
bool PageOpen() { return !reports::PrintJob().pageClosed; }
SInt16 BeginJob() { return reports::BeginPrintJob(); }

// The job's progress state is the running position once a page prints;
// its two marks before that (display opened, page begun) read as the top.
SInt16 VerticalPrintPosition() { return std::max<SInt16>(reports::PrintJob().progressState, 0); }
// Stored as given, without the floor that reading applies: a position of -5 goes into the progress
// state as -5, yet VerticalPrintPosition then answers 0.
void SetVerticalPrintPosition(SInt16 position) { reports::PrintJob().progressState = position; }

void PrintablePageRect(Rect* out) { reports::GetPrintablePageRect(out, reports::JobPrintRecord()); }
// The report function behind this one takes the print record first and the rectangle second, the
// reverse of GetPrintablePageRect.
void PrintablePageRectAtOrigin(Rect* out) {
  reports::GetPrintablePageRectAtOrigin(reports::JobPrintRecord(), out);
}
bool PageSetupDialog() { return reports::RunPageSetupDialog(reports::JobPrintRecord()); }
bool PrintDialog(bool showDialog) {
  return reports::RunPrintDialog(reports::JobPrintRecord(), showDialog);
}

SInt32 PrintingPage() { return reports::PrintJob().currentPage; }

// The markers of the form whose printing event runs in this process.
bool PrintingFormMarkers(language::commands::PrintingFormMarkers* out) {
  const reports::VPrintingFormContext* context = reports::ActivePrintingFormContext();
  // With no form printing, out keeps whatever the caller had in it, so its contents count only
  // after a true result.
  if (context == nullptr) return false;
  for (SInt16 slot = 0; slot < language::commands::kFormMarkerCount; ++slot)
    out->positions[slot] = context->Marker(slot);
  out->breakLevels = context->BreakCount();
  out->headerLevels = context->HeaderLevelCount();
  return true;
}
void SetPrintingFormMarker(SInt16 slot, SInt16 position) {
  // Without an active printing form the new position is dropped silently; unlike
  // PrintingFormMarkers, this hook has no result to report that with.
  if (reports::VPrintingFormContext* context = reports::ActivePrintingFormContext())
    context->SetMarker(slot, position);
}
void ShiftPrintingFormObjects(SInt16 position, SInt16 delta) {
  if (reports::VPrintingFormContext* context = reports::ActivePrintingFormContext())
    context->ShiftObjectsBelow(position, delta, true);
}

}  // namespace

void InstallFormPrintingServices() {
  // Taken by reference, so the assignments below change the shared table itself and not a copy.
  language::commands::PrintingHooks& hooks = language::commands::GetPrintingHooks();
  hooks.printingProcess = PrintingProcess;
  hooks.pageOpen = PageOpen;
  hooks.beginPrintJob = BeginJob;
  hooks.startPrintPage = reports::StartPrintPage;
  hooks.finishPrintPage = reports::FinishPrintPage;
  hooks.endPrintDocument = reports::EndPrintDocument;
  hooks.endPrintJob = reports::EndPrintJob;
  hooks.closePrintPicture = reports::ClosePrintPicture;
  hooks.cancelPrintJob = reports::CancelPrintJob;
  hooks.getPrintError = reports::GetPrintError;
  hooks.verticalPrintPosition = VerticalPrintPosition;
  hooks.setVerticalPrintPosition = SetVerticalPrintPosition;
  hooks.printablePageRect = PrintablePageRect;
  hooks.printablePageRectAtOrigin = PrintablePageRectAtOrigin;
  hooks.runPageSetupDialog = PageSetupDialog;
  hooks.runPrintDialog = PrintDialog;
  hooks.printSelectionWithForm = reports::PrintSelectionWithForm;
  hooks.printingFormMarkers = PrintingFormMarkers;
  hooks.setPrintingFormMarker = SetPrintingFormMarker;
  hooks.shiftObjectsBelow = ShiftPrintingFormObjects;
  // -- PRINT FORM and SET PRINT SETTINGS FROM FORM (reports/printing/ui/PrintFormCommand.h) --
  hooks.printForm = reports::PrintFormFromLanguage;
  hooks.setPrintSettingsFromForm = reports::SetPrintSettingsFromForm;
  // -- end of the one-band printing --
  // -- PRINT LABELS --
  hooks.printLabels = reports::PrintLabels;
  // -- end of PRINT LABELS --
  language::InlineCommandSeams().printPageNumber = PrintingPage;
}

void RemoveFormPrintingServices() {
  // Assigning a fresh table resets every printing hook at once, so a hook added to the install
  // function needs no matching line here.
  language::commands::GetPrintingHooks() = language::commands::PrintingHooks{};
  // The inline seams also hold the running form's commands, which are installed separately, so
  // only this one member is cleared.
  language::InlineCommandSeams().printPageNumber = nullptr;
}

}  // namespace app
