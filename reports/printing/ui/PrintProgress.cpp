// The progress display of a print job and the idle procedure that keeps it
// current. Which display a job gets is decided once, when its first page
// starts (OpenPrintProgressDialog): a plug-in's hook, the built-in preview
// when the process records its pages, else the built-in progress dialog. A
// 'HOOK' 2 code resource in the structure would come between the plug-in
// and the built-in displays, but it is code for another machine: it counts
// as absent, so the built-in display shows instead, and it is logged once
// per structure file.
#include "reports/printing/ui/PrintProgress.h"

#include <algorithm>
#include <set>
#include <vector>

#include "engine/data/DataResources.h"
#include "forms/entry/ui/ApplicationFormsMode.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/FormDialogVariables.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/ui/ExternalAreaGate.h"
#include "framework/ui/WindowRects.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Theme.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Windows.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/Q7Event.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppWindowHelpers.h"
#include "shell/ui/WindowUpdates.h"

namespace reports {
namespace {

constexpr ResType kPrintHookType = 'HOOK';
constexpr SInt16 kPrintHookId = 2;
// The displays' windows start this far below the main screen's top.
constexpr SInt16 kScreenTopInset = 45;

// The structure files whose ignored 'HOOK' 2 was logged already.
std::set<SInt16>& LoggedHookFiles() {
  static std::set<SInt16> files;
  return files;
}

// The process's window port current (its default window made when it has
// none), as the job's own steps do.
void MakeProgressWindowPortCurrent() {
  if (auto fn = CurrentPrintJobDisplayHooks().setProcessWindowPort) fn();
}

// The printing process's abort flag, and its cancel flag set with the job.
bool PrintingProcessAborted() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->abortRequested != 0;
}
void RequestProgressCancel() {
  if (shell::taskuser* process = shell::CurrentProcessRecord()) process->cancelRequested = 1;
  CancelPrintJob();
}

WindowRef ProgressDialogWindow() {
  forms::FormDialogRecord* dialog = PrintJob().progressDialog;
  return dialog != nullptr && dialog->formContext != nullptr ? dialog->formContext->windowRef
                                                             : nullptr;
}

// The window rectangle of a display: the main screen below the menu bar,
// its top 45 points down, 5 in on the left and at the bottom, 10 on the
// right; a screen-sized default when there is no screen.
Rect DisplayWindowRect() {
  Rect r{0, 0, 768, 1024};
  (void)GetMainScreenRect(&r);
  r.top = SInt16(r.top + kScreenTopInset);
  r.left = SInt16(r.left + 5);
  r.bottom = SInt16(r.bottom - 5);
  r.right = SInt16(r.right - 10);
  return r;
}

// The window the page's size made is never smaller than the form's own
// layout: its objects stay inside it (5 points from its edges), so every
// button can be clicked whatever the page.
void KeepObjectsInside(forms::FormDialogRecord* dialog, const std::vector<const char*>& names) {
  WindowRef window = dialog->formContext != nullptr ? dialog->formContext->windowRef : nullptr;
  if (window == nullptr) return;
  SInt16 right = 0, bottom = 0;
  for (const char* name : names) {
    Rect r{0, 0, 0, 0};
    (void)forms::GetFormDialogVariableRect(dialog, name, &r);
    right = std::max(right, r.right);
    bottom = std::max(bottom, r.bottom);
  }
  Rect content{0, 0, 0, 0};
  GetWindowBounds(window, kWindowContentRgn, &content);
  const SInt16 width = std::max<SInt16>(SInt16(content.right - content.left), SInt16(right + 5));
  const SInt16 height = std::max<SInt16>(SInt16(content.bottom - content.top), SInt16(bottom + 5));
  if (width != content.right - content.left || height != content.bottom - content.top)
    SizeWindow(window, width, height, true);
}

// The display's scale: the smaller of the area's and the page's ratios.
void ComputeProgressScale(const Rect& area, const Rect& page) {
  PrintJobState& job = PrintJob();
  const SInt64 w = std::max<SInt64>(1, page.right - page.left);
  const SInt64 h = std::max<SInt64>(1, page.bottom - page.top);
  const SInt64 areaW = area.right - area.left;
  const SInt64 areaH = area.bottom - area.top;
  if (h * areaW >= w * areaH) {
    job.scaleNumerator = SInt32(areaH);
    job.scaleDenominator = SInt32(h);
  } else {
    job.scaleNumerator = SInt32(areaW);
    job.scaleDenominator = SInt32(w);
  }
  if (job.scaleDenominator == 0) job.scaleDenominator = 1;
}

Rect PrintablePageAtOrigin() {
  Rect page{0, 0, 0, 0};
  GetPrintablePageRectAtOrigin(JobPrintRecord(), &page);
  return page;
}

void CallHookWithEvent(UInt16 what) {
  EventRecord event{};
  event.what = what;
  event.when = TickCount();
  if (PrintJob().hookProc != nullptr)
    CallPrintHook(&event);
  else
    CallPrintHookResource(&event);
}

// The built-in preview's dialog: its window fits the page when the page is
// smaller than the screen.
void OpenPreviewDialog() {
  PrintJobState& job = PrintJob();
  job.pagePictureCount = 0;
  job.pagePictureCapacity = kPagePictureBlock;
  job.pagePictures = NewHandleClear(Size(kPagePictureBlock) * Size(sizeof(PicHandle)));
  if (job.pagePictures == nullptr) job.pagePictureCapacity = 0;
  forms::FormDialogRecord* dialog = forms::NewFormDialog(true);
  if (dialog == nullptr) return;
  Rect window = DisplayWindowRect();
  const Rect page = PrintablePageAtOrigin();
  const SInt16 w = SInt16(page.right - page.left), h = SInt16(page.bottom - page.top);
  if (h < window.bottom - window.top - 20) window.bottom = SInt16(window.top + h + 20);
  if (w < window.right - window.left - 41) window.right = SInt16(window.left + w + 41);
  forms::SetFormDialogLong(dialog, kPreviewAreaObject, 0);
  forms::SetFormDialogLong(dialog, "vPict#", forms::RegisterAreaProcedure(PreviewAreaProc));
  job.progressDialog = dialog;
  const forms::ApplicationFormsMode mode(shell::CurrentProcessRecord());
  if (forms::LoadFormDialog(kPrintPreviewForm, &window, forms::kFormDialogModal, 0, 0, dialog, 0) ==
      nullptr) {
    forms::DisposeFormDialog(dialog, false);
    job.progressDialog = nullptr;
    return;
  }
  KeepObjectsInside(dialog, {kPreviewPageArea, kPreviewPrintButton, kPreviewPreviousButton,
                             kPreviewNextButton, kPreviewZoomButton, kPreviewStopButton});
  const Rect area = ProgressPageArea();
  job.previewRect = area;
  ComputeProgressScale(area, page);
  job.actualSize = 0;
  ComputePreviewFitRect(area);
  forms::SetFormDialogLong(dialog, kPreviewZoomButton, job.actualSize);
  (void)forms::SetFormDialogVariableFlag(dialog, kPreviewPreviousButton, 0);
}

// The built-in progress dialog: a small window of the page's shape, at most
// 200 points on its longer side.
void OpenProgressDialog() {
  PrintJobState& job = PrintJob();
  forms::FormDialogRecord* dialog = forms::NewFormDialog(true);
  if (dialog == nullptr) return;
  Rect window = DisplayWindowRect();
  const Rect page = PrintablePageAtOrigin();
  const SInt32 w = std::max(1, page.right - page.left), h = std::max(1, page.bottom - page.top);
  if (h < w) {
    const SInt32 width = std::min<SInt32>(window.right - window.left, 200);
    window.right = SInt16(window.left + width);
    window.bottom = SInt16(window.top + SInt64(h) * (width - 55) / w + 10);
  } else {
    const SInt32 height = std::min<SInt32>(window.bottom - window.top, 200);
    window.bottom = SInt16(window.top + height);
    window.right = SInt16(window.left + SInt64(w) * (height - 10) / h + 55);
  }
  forms::SetFormDialogLong(dialog, kPreviewAreaObject, 0);
  forms::SetFormDialogLong(dialog, "vPict#", forms::RegisterAreaProcedure(PreviewAreaProc));
  job.progressDialog = dialog;
  const forms::ApplicationFormsMode mode(shell::CurrentProcessRecord());
  if (forms::LoadFormDialog(kPrintProgressForm, &window, forms::kFormDialogProgress, 0, 0, dialog,
                            0) == nullptr) {
    forms::DisposeFormDialog(dialog, false);
    job.progressDialog = nullptr;
    return;
  }
  KeepObjectsInside(dialog, {kPreviewPageArea, kPreviewNextButton, kPreviewStopButton});
  const Rect area = ProgressPageArea();
  job.previewRect = area;
  ComputeProgressScale(area, page);
  job.actualSize = 0;
  ComputePreviewFitRect(area);
  (void)forms::SetFormDialogVariableFlag(dialog, kPreviewAreaObject, 0);
}

// The process's next event, without waiting; a null event when none.
EventRecord NextProgressEvent() {
  EventRecord record{};
  if (!shell::EventAvailForProcess(everyEvent, nullptr) ||
      shell::GetNextProcessEvent(everyEvent, &record, 1) == 0)
    record = EventRecord{};
  return record;
}

// The windows whose events go to the hook: the process's own and the one
// the hook opened (none: null).
bool HookOwnsWindow(WindowRef window) {
  return window == static_cast<WindowRef>(PrintJob().hookWindow) ||
         (window != nullptr && window == language::ProcessCurrentWindow());
}

bool ProgressObjectIs(ConstStr255Param name, const char* text) {
  const size_t length = std::char_traits<char>::length(text);
  return name[0] == length && std::equal(text, text + length, name + 1);
}

// Whether the structure's resource file holds 'HOOK' 2.
bool StructureHasPrintHook() {
  AUseRsrcFile structure(2);
  if (structure.RefNum() == -1) return false;
  Handle hook = Get1Resource(kPrintHookType, kPrintHookId);
  if (hook == nullptr) return false;
  ReleaseResource(hook);
  return true;
}

}  // namespace

bool PrintHookPresent() { return PrintJob().hookProc != nullptr; }

Rect ProgressPageArea() {
  Rect area{0, 0, 0, 0};
  if (forms::FormDialogRecord* dialog = PrintJob().progressDialog)
    (void)forms::GetFormDialogVariableRect(dialog, kPreviewPageArea, &area);
  return area;
}

void OpenPrintProgressDialog() {
  PrintJobState& job = PrintJob();
  ++job.progressOpenCount;
  job.currentPage = 0;
  shell::taskuser* process = shell::CurrentProcessRecord();
  const bool preview = InBuiltInPreview();
  if (!PrintProgressShown() && !preview) {
    if (process != nullptr) process->cancelRequested = 0;
    job.progressState = 0;
    return;
  }
  MakeProgressWindowPortCurrent();
  if (process != nullptr) process->cancelRequested = 0;
  SetPrintIdleProc(JobPrintRecord(), PrintIdleProc);
  job.currentPage = 0;
  job.progressState = kProgressDisplayOpened;
  job.lastDrawnState = 0;
  if (job.hookProc != nullptr && !preview) {
    job.hookWindow = nullptr;
    job.hookRefCon = 0;
    CallHookWithEvent(kPrintHookOpen);
  } else {
    if (!preview && StructureHasPrintHook()) {
      // Read and reported, never run: the built-in display shows as if
      // there were none.
      EventRecord event{};
      event.what = kPrintHookOpen;
      CallPrintHookResource(&event);
    }
    if (preview)
      OpenPreviewDialog();
    else
      OpenProgressDialog();
  }
  if (job.progressDialog != nullptr) {
    forms::EnterFormDialog(job.progressDialog);
    forms::LeaveFormDialog(job.progressDialog);
  }
  PrintIdleProc();
  job.progressState = 0;
}

void ClosePrintProgressDialog() {
  PrintJobState& job = PrintJob();
  if (job.progressOpenCount > 0) --job.progressOpenCount;
  job.currentPage = 0;
  if (!PrintProgressShown() && !InBuiltInPreview()) return;
  // The page list goes even when its dialog could not be made.
  KillPagePictures();
  if (job.progressDialog != nullptr) {
    forms::DisposeFormDialog(job.progressDialog, false);
    job.progressDialog = nullptr;
  } else if (job.hookProc != nullptr) {
    CallHookWithEvent(kPrintHookClose);
  }
  // What the display covered is drawn again by the window's owner.
  if (WindowRef window = language::ProcessCurrentWindow()) {
    Rect all{-32768, -32768, 32767, 32767};
    shell::AddWindowUpdateRect(window, &all);
  }
  SetPrintIdleProc(JobPrintRecord(), nullptr);
  job.currentPage = 0;
}

void PrintIdleProc() {
  if (shell::WindowUpdates().globalHolds > 0) return;
  if (!PrintProgressShown() && !InBuiltInPreview()) return;
  shell::taskuser* process = shell::CurrentProcessRecord();
  const Rect saved = process != nullptr ? process->printArea : Rect{0, 0, 0, 0};
  PrintIdleStep();
  if (process != nullptr) process->printArea = saved;
}

void PrintIdleStep() {
  PrintJobState& job = PrintJob();
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  MakeProgressWindowPortCurrent();
  forms::FormDialogRecord* dialog = job.progressDialog;
  if (job.progressState != kProgressDisplayOpened) {
    if (dialog == nullptr) {
      if (PrintHookPresent()) CallHookWithEvent(kPrintHookIdle);
      if (job.progressState == kProgressPageBegun) {
        job.progressState = 0;
        ++job.currentPage;
      }
    } else if (job.progressState == kProgressPageBegun) {
      job.progressState = 0;
      ++job.currentPage;
      if (WindowRef window = ProgressDialogWindow()) {
        GrafPtr before = nullptr;
        GetPort(&before);
        SetPortWindowPort(window);
        const Rect area = ProgressPageArea();
        EraseRect(&area);
        SetPort(before);
      }
    } else {
      DrawPrintProgress();
    }
  }
  if (PrintingProcessAborted()) RequestProgressCancel();

  EventRecord event = NextProgressEvent();
  if (event.what == nullEvent || job.progressState == kProgressDisplayOpened ||
      event.what == updateEvt) {
    event = EventRecord{};
    event.what = updateEvt;
    event.message =
        job.hookWindow != nullptr ? WindowToMessage(static_cast<WindowRef>(job.hookWindow)) : 0;
  }
  const bool hook = PrintHookPresent();
  switch (event.what) {
    case mouseDown: {
      WindowRef window = nullptr;
      const bool content = FindWindow(event.where, &window) == inContent;
      if (!content || window == nullptr) break;
      if (hook && HookOwnsWindow(window)) {
        CallPrintHook(&event);
        if (event.what == 0) RequestProgressCancel();
      } else if (dialog != nullptr && window == ProgressDialogWindow()) {
        // Any object the click activates stops the job, but the page area
        // and "b4" (next page, or go on).
        Str31 name = {0};
        UInt8 done = 0;
        (void)forms::HandleFormDialogEvent(dialog, &event, name, &done, nullptr);
        if (name[0] != 0 && !ProgressObjectIs(name, kPreviewAreaObject) &&
            !ProgressObjectIs(name, kPreviewNextButton))
          RequestProgressCancel();
      }
      break;
    }
    case keyDown:
    case autoKey:
      if (hook) {
        CallPrintHook(&event);
        if (event.what == 0) RequestProgressCancel();
      }
      break;
    case updateEvt:
      if (hook && HookOwnsWindow(MessageToWindow(UInt32(event.message)))) {
        if (job.progressState == kProgressDisplayOpened) job.progressState = 0;
        CallPrintHook(&event);
        if (event.what == 0) RequestProgressCancel();
      }
      break;
    default: break;
  }
  job.lastDrawnState = job.progressState;
  SetPort(savedPort);
}

void DrawPrintProgress() {
  PrintJobState& job = PrintJob();
  if (job.progressState == kProgressDisplayOpened || job.progressState == job.lastDrawnState)
    return;
  WindowRef window = ProgressDialogWindow();
  if (window == nullptr || job.progressState < 0) return;
  const Rect area = ProgressPageArea();
  const Rect bar = PrintProgressBarRect(area);
  GrafPtr before = nullptr;
  GetPort(&before);
  SetPortWindowPort(window);
  ThemeDrawingState state = nullptr;
  (void)GetThemeDrawingState(&state);
  (void)SetThemeBackground(kThemeBrushPrimaryHighlightColor, 32, true);
  EraseRect(&bar);
  (void)SetThemeDrawingState(state, true);
  SetPort(before);
}

Rect PrintProgressBarRect(const Rect& area) {
  const PrintJobState& job = PrintJob();
  Rect bar = area;
  const SInt64 denominator = job.scaleDenominator != 0 ? job.scaleDenominator : 1;
  const SInt64 state = std::max<SInt64>(0, job.progressState);
  SInt64 bottom = SInt64(area.top) + state * job.scaleNumerator / denominator;
  // A bar a point short of the area's bottom is a rounding of a full page.
  if (bottom == area.bottom - 1) bottom = area.bottom;
  bar.bottom = SInt16(std::min<SInt64>(bottom, area.bottom));
  return bar;
}

void CallPrintHook(EventRecord* event) {
  PrintJobState& job = PrintJob();
  if (job.hookProc == nullptr || event == nullptr) return;
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  const SInt16 savedFile = CurResFile();
  if (job.hookWindow != nullptr) SetPortWindowPort(static_cast<WindowRef>(job.hookWindow));
  if (job.hookResFile != 0) UseResFile(job.hookResFile);
  // The text buffer the hook may read: the program's texts reach it empty.
  unsigned char text[256] = {0};
  job.hookProc(event, &job.hookWindow, text, JobPrintRecord(), SInt16(job.currentPage + 1),
               job.progressState, 0, 0, &job.hookRefCon);
  UseResFile(savedFile);
  SetPort(savedPort);
}

void CallPrintHookResource(EventRecord* event) {
  (void)event;
  AUseRsrcFile structure(2);
  const SInt16 file = structure.RefNum();
  if (!LoggedHookFiles().insert(file).second) return;
  platform::Log(platform::LogLevel::kWarning,
                "The structure's print hook ('HOOK' 2) is code for another machine: it is "
                "ignored and the built-in progress display is shown");
}

void ResetPrintHookLogForTests() { LoggedHookFiles().clear(); }

void SelectPrintHookWindow(void* window) {
  if (window != nullptr) shell::SelectAppWindow(static_cast<WindowRef>(window));
}

}  // namespace reports
