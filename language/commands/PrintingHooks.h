// How the printing commands of the language (PrintingCommands.h, and the
// print modes of Command5 in language/commands/ui) reach the print job and
// the form printing of reports/printing and reports/printing/ui, which sit
// above the language.
//
// The job's program-wide state (who holds the printer, whether a page is
// open, the running vertical position) is the print job's; these members
// read and step it. The print record they work on is the program's one
// (`PrintingSession().defaultRecord`, framework/system/PrintRecords.h).
#pragma once

#include "language/commands/FormMarkers.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The band PRINT FORM (command 5, mode 10) prints: the form by name, then
// nothing (the detail), a marker code, or a start and an end in pixels.
struct PrintFormRequest {
  SInt16 table = 0;
  Str255 formName = {0};
  SInt16 bandArguments = 0;  // 0 the detail, 1 markerCode, 2 start and end
  SInt32 markerCode = 0;
  SInt32 start = 0;
  SInt32 end = 0;
};

// The markers of the form whose printing event runs in the current
// process: a copy of its vertical positions (FormMarkers.h gives the slots)
// and its break and header level counts.
struct PrintingFormMarkers {
  SInt16 positions[kFormMarkerCount] = {};
  SInt16 breakLevels = 0;
  SInt16 headerLevels = 0;
};

// app/FormPrintingServices.cpp installs every member (InstallFormPrintingServices).
// Empty members: the job steps do nothing, the questions answer "no job"
// (owner 0, no page open, error 0, a printable area of 0 x 0), the dialogs
// answer refused, printSelectionWithForm leaves OK 0 and prints nothing,
// printingFormMarkers answers false (708 and 709 raise 71),
// setPrintingFormMarker and shiftObjectsBelow move nothing, printForm answers 0 with OK 0 and
// setPrintSettingsFromForm changes nothing, printLabels leaves OK 0 and
// prints nothing.
struct PrintingHooks {
  // The print job (reports/printing/PrintJob.h).
  // The process holding the printer, negated while its progress display is
  // not open yet; 0 when none.
  SInt16 (*printingProcess)() = nullptr;
  // Whether the job has a page open (between StartPrintPage and FinishPrintPage).
  bool (*pageOpen)() = nullptr;
  SInt16 (*beginPrintJob)() = nullptr;
  void (*startPrintPage)() = nullptr;
  void (*finishPrintPage)() = nullptr;
  void (*endPrintDocument)() = nullptr;
  void (*endPrintJob)() = nullptr;
  // Ends everything the current process has open for printing (page,
  // document, progress display, job).
  void (*closePrintPicture)() = nullptr;
  void (*cancelPrintJob)() = nullptr;
  SInt16 (*getPrintError)() = nullptr;
  // The running vertical position on the current page, in points from the
  // printable page's top.
  SInt16 (*verticalPrintPosition)() = nullptr;
  void (*setVerticalPrintPosition)(SInt16 position) = nullptr;

  // Margins and dialogs (reports/printing/PrintSettings.h,
  // reports/printing/ui/PrintDialogs.h), on the program's print record.
  // The printable page with the process's margins, in the print record's
  // coordinates, and the same moved to the origin.
  void (*printablePageRect)(Rect* out) = nullptr;
  void (*printablePageRectAtOrigin)(Rect* out) = nullptr;
  bool (*runPageSetupDialog)() = nullptr;
  bool (*runPrintDialog)(bool showDialog) = nullptr;

  // Form printing (reports/printing/ui).
  // The selection run: prints the table's selection (or its current record)
  // through its output form; leaves OK.
  void (*printSelectionWithForm)(SInt16 table, bool noDialogs, bool keepCurrentSettings,
                                 bool currentRecordOnly) = nullptr;
  // The markers of the form whose printing event (5, 6, 7, 23) runs in the
  // current process; false outside one.
  bool (*printingFormMarkers)(PrintingFormMarkers* out) = nullptr;
  // Sets one marker slot of that form.
  void (*setPrintingFormMarker)(SInt16 slot, SInt16 position) = nullptr;
  // Moves that form's objects from `position` down by `delta` and
  // remembers the shift for reloads of the form.
  void (*shiftObjectsBelow)(SInt16 position, SInt16 delta) = nullptr;
  // PRINT FORM: prints one band on the current page; answers the printed
  // height and leaves OK in *ok.
  SInt32 (*printForm)(const PrintFormRequest& request, SInt16* ok) = nullptr;
  // SET PRINT SETTINGS FROM FORM: the form's stored settings become the
  // program's print record.
  void (*setPrintSettingsFromForm)(SInt16 table, ConstStr255Param formName) = nullptr;
  // -- PRINT LABELS (reports/printing/ui/PrintLabels.h) --
  // Prints the table's selection as labels (a negative table: keep the
  // prepared print settings); a label document named (documentGiven, the
  // name length-prefixed) prints document labels, else form labels. Leaves
  // OK.
  void (*printLabels)(SInt16 table, bool noDialogs, bool documentGiven,
                      ConstStr255Param documentName) = nullptr;
  // -- end of PRINT LABELS --
};
PrintingHooks& GetPrintingHooks();

}  // namespace language::commands
