#include "reports/printing/PrintJob.h"

#include "framework/system/HandleUtilities.h"
#include "framework/system/PreferenceRecords.h"
#include "framework/system/PrintPortAccess.h"
#include "platform/Resources.h"
#include "reports/printing/PrintSettings.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace reports {

namespace {

PrintJobState gJob;
PrintJobDisplayHooks gDisplayHooks;

// A waiting process looks again every 300 ticks (five seconds).
constexpr SInt32 kPrinterWaitTicks = 300;

shell::taskuser* Self() { return shell::CurrentProcessRecord(); }

SInt16 Magnitude(SInt16 value) { return value < 0 ? SInt16(-value) : value; }

// A process's number (Current process): its context's, which a new
// process's first slice may not have yet; a context made current on the
// main fiber, which runs no process, counts by its slot.
SInt16 NumberOf(const shell::taskuser* process) {
  if (!process) return 0;
  if (process->processNumber != 0) return process->processNumber;
  if (process != shell::CurrentProcessRecord()) return 0;
  const SInt16 running = shell::GetCurrentProcessNumber();
  return running != 0 ? running : process->slot;
}

bool Holds(const shell::taskuser* process) {
  const SInt16 number = NumberOf(process);
  return number != 0 && Magnitude(gJob.printingProcess) == number;
}

bool HeldByAnother(const shell::taskuser* process) {
  return gJob.printingProcess != 0 && !Holds(process);
}

bool Quitting() {
  const shell::ApplicationGlobals& app = shell::AppGlobals();
  return app.quitting || app.quitRequested;
}

bool BuiltInPreviewOf(const shell::taskuser* process) {
  return process && process->printPreview[shell::kPrintingInterfaceClassic] != 0;
}

bool SystemPreviewOf(const shell::taskuser* process) {
  return process && process->printPreview[shell::kPrintingInterfaceSession] != 0;
}

void Call(void (*hook)()) {
  if (hook) hook();
}

// The document's end as EndPrintDocument does it, for an open session
// document: window updates held around the spooling, then the window list
// pruned of what closed meanwhile. A process being ended and the quit
// sequence do not yield: other processes would run with the ending one's
// globals in place.
void EndSessionDocument(bool yield = true) {
  Call(gDisplayHooks.holdWindowUpdates);
  EndPrintSessionDocument(gJob.document);
  Call(gDisplayHooks.releaseWindowUpdates);
  if (yield) shell::YieldProcess();
  Call(gDisplayHooks.pruneWindowList);
  DisposePrintPort(&gJob.document);
}

// The recorded page of the built-in preview, thrown away: the job is
// ending, not handing it to the preview.
void DropPreviewPage() {
  if (gDisplayHooks.closePreviewPage) {
    gDisplayHooks.closePreviewPage();
  } else if (gJob.pagePicture) {
    ClosePicture();
    KillPicture(gJob.pagePicture);
  }
  gJob.pagePicture = nullptr;
}

// The page-start idle step: the display sees the new page (and counts it);
// without one the job counts it here.
void PageStartIdle(shell::taskuser* self) {
  if (gDisplayHooks.pageStartIdle) {
    const Rect area = self->printArea;
    gDisplayHooks.pageStartIdle();
    self->printArea = area;
  }
  if (!gDisplayHooks.pageStartIdle || (!PrintProgressShown() && !BuiltInPreviewOf(self)))
    ++gJob.currentPage;
}

// Ends everything `owner` has open for printing (ClosePrintPicture's
// steps); `owner` holds the printer.
void EndOwnersPrinting(shell::taskuser* owner, bool yield, bool closeDisplay = true) {
  const bool preview = BuiltInPreviewOf(owner);
  if (!gJob.pageClosed) {
    if (preview) {
      DropPreviewPage();
      Call(gDisplayHooks.setMainWindowPort);
      DisposePrintPreviewPort(&gJob.document);
    } else if (gJob.document) {
      EndPrintSessionPage(gJob.document);
      EndSessionDocument(yield);
      Call(gDisplayHooks.setMainWindowPort);
    }
    gJob.pageClosed = true;
    gJob.progressState = 0;
  }
  if (gJob.document) {
    if (preview)
      DisposePrintPreviewPort(&gJob.document);
    else
      EndSessionDocument(yield);
  }
  gJob.document = nullptr;
  // A display opened for this job is closed through its own step, which
  // also lowers progressOpenCount: a job ended early must not leave the
  // print hook locked against plug-ins for good.
  if (gJob.printingProcess > 0) {
    if (closeDisplay)
      ClosePrintJobDisplay();
    else
      gJob.progressOpenCount = 0;
  }
  SetPrintIdleProc(JobPrintRecord(), nullptr);
  // EndPrintJob's steps, for the owner rather than the running process.
  if (gJob.sessionRetained) ReleasePrintSession();
  gJob.sessionRetained = false;
  if (gJob.savedResFile != 0) UseResFile(gJob.savedResFile);
  gJob.savedResFile = 0;
  gJob.printingProcess = 0;
  owner->printerResFile = 0;
  owner->printDocumentOpen = 0;
}

}  // namespace

PrintJobState& PrintJob() { return gJob; }
void ResetPrintJob() { gJob = PrintJobState{}; }
PrintJobDisplayHooks& CurrentPrintJobDisplayHooks() { return gDisplayHooks; }

PrintRecord JobPrintRecord() { return PrintingSession().defaultRecord; }

void ReplaceJobPrintRecord(PrintRecord record) {
  if (!record) return;
  PrintRecord old = PrintingSession().defaultRecord;
  PrintingSession().defaultRecord = record;
  if (old && old != record) DisposePrintHandle(&old);
}

bool InBuiltInPreview() { return BuiltInPreviewOf(Self()); }
bool InSystemPreview() { return SystemPreviewOf(Self()); }

bool PrintProgressShown() {
  const DatabasePreferenceRecord* preferences = DatabasePreferences();
  return !preferences || preferences->printProgress == 0;
}

void GetPrintPageOffsets(SInt16* horizontal, SInt16* vertical) {
  // The database preferences keep no page offsets of their own: every page
  // starts at the printable rectangle's top left.
  if (horizontal) *horizontal = 0;
  if (vertical) *vertical = 0;
}

CGrafPtr GetJobPrintPort() {
  if (!gJob.document) return nullptr;
  return GetPrintGraphicsContext(gJob.document);
}

bool IsJobPrinting() {
  const shell::taskuser* self = Self();
  return Holds(self) && (self->printDocumentOpen != 0 || BuiltInPreviewOf(self));
}

void OpenPrintJobDisplay() {
  if (gDisplayHooks.openProgress) {
    gDisplayHooks.openProgress();
    return;
  }
  ++gJob.progressOpenCount;
  gJob.currentPage = 0;
  gJob.progressState = 0;
  if (shell::taskuser* self = Self()) self->cancelRequested = 0;
}

void ClosePrintJobDisplay() {
  if (gDisplayHooks.closeProgress) {
    gDisplayHooks.closeProgress();
    return;
  }
  if (gJob.progressOpenCount > 0) --gJob.progressOpenCount;
  gJob.currentPage = 0;
}

SInt16 BeginPrintJob() {
  shell::taskuser* self = Self();
  if (!self) {
    // Only a process can hold the printer; the main fiber cannot wait.
    LastFileError() = paramErr;
    return paramErr;
  }
  SetPrintNoDialogMode(self->noPrintDialog != 0);
  if (HeldByAnother(self)) WaitForPrinter(&gJob.printingProcess);
  if (HeldByAnother(self)) {
    // Aborted or quitting while waiting: nothing is claimed.
    LastFileError() = kPrintJobCancelled;
    return kPrintJobCancelled;
  }
  const bool claimed = gJob.printingProcess == 0 || !gJob.sessionRetained;
  if (gJob.printingProcess == 0) gJob.printingProcess = SInt16(-NumberOf(self));
  if (gJob.savedResFile == 0) gJob.savedResFile = CurResFile();
  if (claimed) {
    // One reference per claim, given back by EndPrintJob; a job claimed
    // again by its holder keeps the one it has.
    RetainPrintSession();
    gJob.sessionRetained = true;
    // A cancel or failure of an earlier job must not end this one.
    SetPrintSessionError(noErr);
  }
  self->printerResFile = CurResFile();
  const SInt16 err = GetPrintSessionError();
  LastFileError() = err;
  if (err != noErr) UseResFile(gJob.savedResFile);
  return err;
}

void WaitForPrinter(SInt16* awaited) {
  shell::taskuser* self = Self();
  if (!awaited || !self || *awaited == 0) return;
  void* window = gDisplayHooks.openWaitingWindow ? gDisplayHooks.openWaitingWindow() : nullptr;
  // The process never waits for itself: it would wait for ever.
  while (*awaited != 0 && Magnitude(*awaited) != NumberOf(self) && !self->abortRequested &&
         !Quitting()) {
    if (window && gDisplayHooks.drawWaitingWindow)
      gDisplayHooks.drawWaitingWindow(window, Magnitude(*awaited));
    shell::DelayProcess(shell::GetCurrentProcessNumber(), kPrinterWaitTicks);
    shell::YieldProcess();
  }
  if (window && gDisplayHooks.closeWaitingWindow) gDisplayHooks.closeWaitingWindow(window);
}

void CheckPrintingProcess() {
  const shell::taskuser* self = Self();
  if (self && gJob.printingProcess == NumberOf(self)) ClosePrintPicture();
}

void StartPrintPage() {
  shell::taskuser* self = Self();
  if (!self) return;
  const SInt16 onEntry = gJob.printingProcess;
  if (HeldByAnother(self)) {
    WaitForPrinter(&gJob.printingProcess);
    if (HeldByAnother(self)) return;
  }
  if (gJob.printingProcess == 0) {
    IgnoreError(BeginPrintJob(), "the session's error, read by the caller's next test");
    if (!Holds(self)) return;
  }
  if (onEntry != NumberOf(self) || gJob.printingProcess < 0) {
    OpenPrintJobDisplay();
    gJob.printingProcess = NumberOf(self);
  }

  PrintRecord record = JobPrintRecord();
  Rect page;
  GetPrintablePageRectAtOrigin(record, &page);
  if (BuiltInPreviewOf(self)) {
    if (gJob.hookProc && gJob.hookWindow && gDisplayHooks.selectHookWindow)
      gDisplayHooks.selectHookWindow(gJob.hookWindow);
    if (CGrafPtr port = NewPrintPreviewPort(&gJob.document)) {
      SetPort(port);
      gJob.pagePicture = OpenPicture(&page);
      ClipRect(&page);
    }
    gJob.progressState = kProgressPageBegun;
    PageStartIdle(self);
    gJob.pageClosed = false;
  } else {
    const SInt16 savedResFile = CurResFile();
    UseResFile(self->printerResFile);
    if (!gJob.document) {
      // Settings or a page format that cannot be printed (-30875, -30876)
      // are replaced by the defaults before the document begins.
      ValidatePrintRecord(record);
      ApplyPrintJobName(record, nullptr);
      if (SystemPreviewOf(self) || self->dialogChosePreview) {
        PrintRecord preview = ClonePrintRecord(record);
        if (preview) {
          IgnoreStatus(SetPrintRecordOption(preview, kPrintDestinationPreview),
                       "a clone takes every destination");
          gJob.document = BeginPrintSessionDocument(preview);
          DisposePrintHandle(&preview);
        } else {
          SetPrintSessionError(memFullErr);
        }
        self->dialogChosePreview = 0;
      } else {
        gJob.document = BeginPrintSessionDocument(record);
      }
      LastFileError() = GetPrintSessionError();
      if (LastFileError() != noErr || !gJob.document) {
        // Nothing was begun: no document and no page, so the caller's next
        // error test stops the job.
        if (PrintingSession().documentOpen) EndPrintSessionDocument(gJob.document);
        DisposePrintPort(&gJob.document);
      }
    }
    bool pageBegun = false;
    if (gJob.document) {
      BeginPrintSessionPage(gJob.document, nullptr);
      // A document that failed (a cancel) begins no page: the caller's
      // next error test stops the job, which then ends the document.
      pageBegun = GetPrintSessionError() == noErr;
    }
    UseResFile(savedResFile);
    if (pageBegun) {
      gJob.pageClosed = false;
      if (CGrafPtr port = GetPrintGraphicsContext(gJob.document)) {
        SetGWorld(port, nullptr);
        PlacePageOrigin(port, record);
        Rect bounds;
        GetPortBounds(port, &bounds);
        ClipRect(&bounds);
      }
      gJob.progressState = kProgressPageBegun;
      PageStartIdle(self);
    }
  }
  if (gJob.document) {
    gJob.progressState = 0;
    self->printDocumentOpen = 1;
  }
}

void FinishPrintPage() {
  shell::taskuser* self = Self();
  if (gJob.pageClosed || !Holds(self)) return;
  if (BuiltInPreviewOf(self)) {
    if (gDisplayHooks.finishPreviewPage) {
      gDisplayHooks.finishPreviewPage();
    } else {
      DropPreviewPage();
      DisposePrintPreviewPort(&gJob.document);
    }
  } else {
    if (gJob.document) EndPrintSessionPage(gJob.document);
    Call(gDisplayHooks.setProcessWindowPort);
  }
  gJob.progressState = 0;
  gJob.pageClosed = true;
}

void EndPrintDocument() {
  shell::taskuser* self = Self();
  if (!self) return;
  if (Holds(self) && !BuiltInPreviewOf(self) && gJob.document) EndSessionDocument();
  self->printDocumentOpen = 0;
}

void EndPrintJob() {
  shell::taskuser* self = Self();
  if (!Holds(self)) return;
  if (gJob.sessionRetained) ReleasePrintSession();
  gJob.sessionRetained = false;
  if (gJob.savedResFile != 0) UseResFile(gJob.savedResFile);
  gJob.savedResFile = 0;
  gJob.printingProcess = 0;
  self->printerResFile = 0;
}

void ClosePrintPicture() {
  shell::taskuser* self = Self();
  if (!Holds(self)) return;
  const SInt16 languageError = shell::LanguageErrorCode();
  EndOwnersPrinting(self, true);
  if (shell::LanguageErrorCode() == 0) shell::LanguageErrorCode() = languageError;
}

void EndProcessPrintJob(shell::taskuser* process) {
  if (Holds(process)) EndOwnersPrinting(process, false);
}

void EndPrintJobAtQuit() {
  if (gJob.printingProcess == 0) return;
  if (shell::taskuser* owner = shell::GetProcessContext(Magnitude(gJob.printingProcess))) {
    // The quit runs outside the holder: its display goes with its windows.
    EndOwnersPrinting(owner, false, false);
    return;
  }
  // The holder is gone without ending its job: give back what the job
  // holds all the same.
  DisposePrintPort(&gJob.document);
  if (gJob.sessionRetained) ReleasePrintSession();
  gJob.sessionRetained = false;
  gJob.printingProcess = 0;
  gJob.pageClosed = true;
}

void CancelPrintJob() { SetPrintSessionError(kPrintJobCancelled); }

SInt16 GetPrintError() { return GetPrintSessionError(); }

bool IsPrintingInBlackAndWhite() { return IsPrintPortMonochrome(); }

void PlacePageOrigin(CGrafPtr port, PrintRecord record) {
  // The page's port is the paper in the page rectangle's coordinates.
  Rect paper{0, 0, 0, 0}, printable{0, 0, 0, 0};
  GetPortBounds(port, &paper);
  GetPrintablePageRect(&printable, record);
  SInt16 horizontal = 0, vertical = 0;
  GetPrintPageOffsets(&horizontal, &vertical);
  SetOrigin(SInt16(paper.left - printable.left + horizontal),
            SInt16(paper.top - printable.top + vertical));
}

void GetPrintablePageRectAtOrigin(PrintRecord record, Rect* rect) {
  if (!rect) return;
  GetPrintablePageRect(rect, record);
  OffsetRect(rect, SInt16(-rect->left), SInt16(-rect->top));
}

CGrafPtr NewPrintPreviewPort(PrintPortRecord** holder) {
  if (!holder) return nullptr;
  CreatePrintPort(holder);
  return *holder ? (*holder)->port : nullptr;
}

void DisposePrintPreviewPort(PrintPortRecord** holder) { DisposePrintPort(holder); }

OSStatus SetPrintRecordOption(PrintRecord record, SInt32 value) {
  return SetPrintDestinationKind(record, value);
}

}  // namespace reports
