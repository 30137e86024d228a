// The program's one print job: which process holds the printer, the open
// document and page, and the steps every printing path goes through (claim
// the printer, open the document with the first page, start and finish
// each page, end the document, release the printer, clean up when the
// holding process ends).
//
// Calling order of one job: LoadFormPrintSettings (optional) ->
// BeginPrintJob -> optional RunPageSetupDialog / RunPrintDialog -> for each
// page StartPrintPage, drawing into the current port, FinishPrintPage, with
// GetPrintError tested after each step -> EndPrintDocument -> close the
// progress display -> EndPrintJob; on any error or cancel ClosePrintPicture.
//
// Only one process holds the job at a time (`printingProcess`, and
// `dialogOwner` for the print dialogs); another one waits in
// WaitForPrinter, yielding, until it is free, it is aborted or the program
// quits. Everything runs on the main thread in cooperative processes, so
// these two words are the only exclusion.
//
// The job's print record is the program's (PrintingSession().defaultRecord,
// made at start-up): the job keeps no copy of its own.
#pragma once

#include "framework/system/PrintRecords.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace forms {
struct FormDialogRecord;
}
namespace shell {
class taskuser;
}

namespace reports {

// A print hook a plug-in installs (host selector 168, kind 2): the event,
// the hook's window holder, the 256-byte text buffer, the print record, the
// page number (currentPage + 1), the progress state, a flag byte, a 16-bit
// 0 and the hook's reference value. Setting `what` to 0 on a mouse, key or
// update event asks to cancel the job.
using PrintHookProc = void (*)(EventRecord* event, void** window, unsigned char* text,
                               PrintRecord record, SInt16 page, SInt16 state, UInt8 flag,
                               SInt16 reserved, SInt32* refCon);

// The hook events (EventRecord::what) besides the platform's own.
enum : UInt16 {
  kPrintHookOpen = 16,
  kPrintHookClose = 17,
  kPrintHookIdle = 18,
};

// The progress state (PrintJobState::progressState) besides a position.
enum : SInt16 {
  kProgressDisplayOpened = -1,  // opened; no page begun yet
  kProgressPageBegun = -2,      // a page begun and not yet counted
};

// The session error of a cancelled job (the Printing Manager's abort code).
inline constexpr SInt16 kPrintJobCancelled = 128;

// The program's one job. Reset by ResetPrintJob (start-up and tests).
struct PrintJobState {
  // 0 no job; -n process n claimed the printer and its progress display
  // is not open yet; +n process n prints with its display open. Only the
  // magnitude names the process.
  SInt16 printingProcess = 0;
  // The process inside a print or page setup dialog; 0 none.
  SInt16 dialogOwner = 0;
  // The open document (its port is the page's); null when none.
  PrintPortRecord* document = nullptr;
  // No page is open.
  bool pageClosed = true;
  // The resource file current when the job was claimed, made current
  // again when it ends; 0 none.
  SInt16 savedResFile = 0;
  // BeginPrintJob retained the printing session for this claim; the job's
  // end gives the reference back. A holder that took the job otherwise (a
  // plug-in, host selectors 120 and 104) has none to give back.
  bool sessionRetained = false;

  // ---- The progress display, the preview and the hooks ----
  // "Print_Preview" or "Print_Progress"; null when a hook or nothing shows.
  forms::FormDialogRecord* progressDialog = nullptr;
  // Displays opened and not yet closed; while non-zero no plug-in may
  // install or replace the print hook.
  SInt16 progressOpenCount = 0;
  SInt16 currentPage = 0;  // counted from 1 by the idle step; 0 before
  // kProgressDisplayOpened, kProgressPageBegun, or the position (points
  // from the printable page's top) down to which the page is printed.
  SInt16 progressState = 0;
  SInt16 lastDrawnState = 0;
  // The built-in preview's recorded pages (a handle of PicHandles, in
  // page order), its capacity and count.
  Handle pagePictures = nullptr;
  SInt16 pagePictureCapacity = 0;
  SInt16 pagePictureCount = 0;
  // The picture being recorded for the current page (built-in preview).
  PicHandle pagePicture = nullptr;
  Rect previewRect = {0, 0, 0, 0};
  UInt8 actualSize = 0;  // 1: the page is shown unscaled
  SInt16 scrollV = 0;    // 0 or negative: the page's offsets at actual size
  SInt16 scrollH = 0;
  SInt32 scaleNumerator = 1;
  SInt32 scaleDenominator = 1;
  PrintHookProc hookProc = nullptr;
  SInt16 hookResFile = 0;         // current around each call of hookProc
  Handle hookResource = nullptr;  // 'HOOK' 2 of the structure (never run)
  void* hookWindow = nullptr;     // a window the hook opened; null none
  SInt32 hookRefCon = 0;
  PMIdleProcPtr idleProc = nullptr;

  // ---- The job's name and the classic print dialog (PrintSettings.h,
  // ui/PrintDialogs.h) ----
  // The name proposed for the next document (length-prefixed); emptied
  // each time a document is named.
  Str255 jobNameBuffer = {0};
  // The name the language set; when set it wins over the proposed one.
  // Points into the language's own storage; null none.
  const unsigned char* jobNameOverride = nullptr;
  // The classic print dialog's extension procedures, made on first use.
  PMPrintDialogInitProcPtr dialogInitProc = nullptr;
  PMItemProcPtr dialogItemProc = nullptr;
};

PrintJobState& PrintJob();
// Forgets the job: every field to its start value (pageClosed set). Owns
// nothing it would have to free: a job is always ended by its process.
void ResetPrintJob();

// The job's print record: the program's (PrintingSession().defaultRecord).
PrintRecord JobPrintRecord();
// Replaces the job's print record with `record` (which it then owns) and
// disposes of the old one; a null `record` changes nothing.
void ReplaceJobPrintRecord(PrintRecord record);

// What reports/printing must ask of the screen models: the progress
// display, the preview, the waiting window and the window list. Installed
// by InstallPrintingDisplays (reports/printing/ui/PrintingDisplays.cpp,
// called from app/PrintingServices.cpp). Each empty member says what the
// job does without it.
struct PrintJobDisplayHooks {
  // OpenPrintProgressDialog. Empty: no display; progressOpenCount is still
  // raised, currentPage 0 and progressState 0.
  void (*openProgress)() = nullptr;
  // ClosePrintProgressDialog. Empty: progressOpenCount lowered, currentPage 0.
  void (*closeProgress)() = nullptr;
  // One call of the idle procedure at a page's start (PrintIdleProc, with
  // the process's printArea kept). Empty: nothing is called; the page is
  // then counted by StartPrintPage itself.
  void (*pageStartIdle)() = nullptr;
  // Built-in preview: FinishPrintPage hands the open page to the preview's
  // page loop, which closes the page picture, disposes of the recording
  // port (PrintJob().document's), keeps or kills the picture and may keep
  // the user in the dialog. Empty: the job closes and kills the picture.
  void (*finishPreviewPage)() = nullptr;
  // Built-in preview: ClosePrintPicture's end of an open page (close the
  // page picture, kill it). Empty: the job closes and kills it itself.
  void (*closePreviewPage)() = nullptr;
  // Built-in preview: selects the hook's window before a page is recorded.
  // Empty: nothing.
  void (*selectHookWindow)(void* window) = nullptr;

  // The waiting window of WaitForPrinter: opened once (null when it cannot
  // be), drawn at each pass with the awaited process (0 none) and closed.
  // Empty: the process waits without a window.
  void* (*openWaitingWindow)() = nullptr;
  void (*drawWaitingWindow)(void* window, SInt16 awaitedProcess) = nullptr;
  void (*closeWaitingWindow)(void* window) = nullptr;

  // The window list around a document's end (HoldWindowUpdates,
  // ReleaseWindowUpdates, PruneWindowList). Empty: nothing.
  void (*holdWindowUpdates)() = nullptr;
  void (*releaseWindowUpdates)() = nullptr;
  void (*pruneWindowList)() = nullptr;
  // Makes the current process's window port current (making its default
  // window when it has none); the main window's port. Empty: the port
  // stays as it is.
  void (*setProcessWindowPort)() = nullptr;
  void (*setMainWindowPort)() = nullptr;
};
PrintJobDisplayHooks& CurrentPrintJobDisplayHooks();

// ---- The current process's print flags ----
// Pages are recorded as pictures and shown in the built-in preview: the
// process's preview flag of the classic print records
// (taskuser::printPreview[kPrintingInterfaceClassic]).
bool InBuiltInPreview();
// The document goes to the platform's preview destination: the flag SET
// PRINT PREVIEW sets under the printing sessions
// (taskuser::printPreview[kPrintingInterfaceSession]).
bool InSystemPreview();
// The progress display shows (the database preferences' progress-off
// byte is 0, or there are none).
bool PrintProgressShown();
// The database preferences' page offsets added to every page's origin.
void GetPrintPageOffsets(SInt16* horizontal, SInt16* vertical);

// The port pages are drawn into now (the open page's, or the preview's
// recording port); null without a document. CurrentPrintPortAccess's
// printingPort.
CGrafPtr GetJobPrintPort();
// The current process holds the printer with a document open (or records
// preview pages). CurrentPrintPortAccess's printingOn.
bool IsJobPrinting();

// Opens and closes the job's progress display (OpenPrintProgressDialog and
// ClosePrintProgressDialog through the hooks). StartPrintPage opens it; a
// printing loop closes it before EndPrintJob.
void OpenPrintJobDisplay();
void ClosePrintJobDisplay();

// ---- The job's steps (all on the current process) ----
// Claims the printer, waiting while another process holds it; retains the
// printing session (once per claim) and clears an earlier job's error.
// The session's error (also left in LastFileError); kPrintJobCancelled
// when the wait ended with the printer still taken (abort, quit), paramErr
// on the main fiber, which cannot hold it.
[[nodiscard]] SInt16 BeginPrintJob();
// Waits, yielding 300 ticks of the process clock per pass, until *awaited
// is 0, the process is aborted or the program quits. The caller tests
// *awaited again: the wait may end with the printer still taken.
void WaitForPrinter(SInt16* awaited);
// Ends the job when the current process prints with its display open
// (printingProcess equals its number exactly); a claimed job whose display
// is not open yet is left alone.
void CheckPrintingProcess();
// Starts a page, opening the document first when the process has none.
// Does nothing when another process still holds the printer after waiting.
void StartPrintPage();
// Ends the open page (nothing when none): to the preview in built-in
// preview, else to the session.
void FinishPrintPage();
// Ends the open document (not in built-in preview); clears the process's
// printDocumentOpen.
void EndPrintDocument();
// Releases the printer when the current process holds it.
void EndPrintJob();
// Ends everything the current process has open for printing: page,
// document, progress display, idle procedure, job. Nothing unless it holds
// the printer. Keeps the language error code it found when it leaves 0.
void ClosePrintPicture();
// The end of a process (its process-end step): ends the job `process`
// holds, as ClosePrintPicture does; nothing when it holds none.
void EndProcessPrintJob(shell::taskuser* process);
// The quit sequence's step: ends the open job whoever holds it (the open
// document is written whole).
void EndPrintJobAtQuit();
// Sets the session error to kPrintJobCancelled: every later step fails.
void CancelPrintJob();
// The printing session's current error.
SInt16 GetPrintError();
// False unless the current port is the document's; then true when that
// port has no colour or is one bit deep.
bool IsPrintingInBlackAndWhite();
// Makes local 0,0 of the current port `port` (a page of a document of
// `record`) the printable rectangle's top left, moved by the database's page
// offsets.
void PlacePageOrigin(CGrafPtr port, PrintRecord record);
// The printable page rectangle (margins applied) of `record`, moved to 0,0.
void GetPrintablePageRectAtOrigin(PrintRecord record, Rect* rect);
// Makes *holder when null (CreatePrintPort) and gives it a new offscreen
// port the size of the printable page, for recording a preview page; null
// when memory is short. DisposePrintPreviewPort disposes of both and
// clears *holder.
CGrafPtr NewPrintPreviewPort(PrintPortRecord** holder);
void DisposePrintPreviewPort(PrintPortRecord** holder);
// Stores `value` as the record's destination kind (kPrintDestinationPreview
// for a preview), applied when a document begins when above 0.
OSStatus SetPrintRecordOption(PrintRecord record, SInt32 value);

}  // namespace reports
