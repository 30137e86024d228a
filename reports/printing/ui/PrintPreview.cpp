// The built-in preview: the pages a process prints in built-in preview are
// recorded as pictures (one per page, in PrintJob().pagePictures) and shown
// one at a time in "Print_Preview", fitted into its page area or at actual
// size. FinishPrintPage hands each recorded page to FinishPreviewPage,
// whose page loop keeps the process in the dialog until the user stops the
// job, or steps past the last recorded page, which lets the job go on and
// record the next one.
//
// Only the picture before the current one is ever purgeable: going back a
// page needs it, and the memory manager may take it when memory is short; a
// purged page cannot be shown again, so the previous-page button then
// stays on the current page.
#include <algorithm>

#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/ApplicationFormsMode.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/FormDialogVariables.h"
#include "forms/entry/ui/InputFormContext.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/ProgramNames.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "reports/printing/PrintSettings.h"
#include "reports/printing/ui/PrintProgress.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowUpdates.h"

namespace reports {
namespace {

constexpr SInt16 kActualSizeCursor = 803;
constexpr SInt16 kScaledCursor = 805;
// The answer of the area to event 20.
constexpr UInt32 kPreviewAreaAnswer = 101;
// At actual size, a page dragged with the mouse resting outside the area
// scrolls this far per poll.
constexpr SInt16 kDragStep = 16;

PicHandle* PagePictureSlots() {
  Handle list = PrintJob().pagePictures;
  return list != nullptr && *list != nullptr ? reinterpret_cast<PicHandle*>(*list) : nullptr;
}

// The frame a page was recorded in (stored big-endian in the picture).
Rect PagePictureFrame(PicHandle picture) {
  const auto* bytes = reinterpret_cast<const UInt8*>(&(**picture).picFrame);
  return Rect{SInt16(platform::ReadBE16(bytes)), SInt16(platform::ReadBE16(bytes + 2)),
              SInt16(platform::ReadBE16(bytes + 4)), SInt16(platform::ReadBE16(bytes + 6))};
}

bool IsPagePurged(PicHandle picture) { return picture == nullptr || *picture == nullptr; }

WindowRef PreviewDialogWindow() {
  forms::FormDialogRecord* dialog = PrintJob().progressDialog;
  return dialog != nullptr && dialog->formContext != nullptr ? dialog->formContext->windowRef
                                                             : nullptr;
}

void InvalidatePreviewPageArea() {
  if (WindowRef window = PreviewDialogWindow()) {
    const Rect area = ProgressPageArea();
    shell::AddWindowUpdateRect(window, &area);
  }
}

// "b3" is on when there is a previous page still in memory.
void UpdatePreviousButton() {
  PrintJobState& job = PrintJob();
  const bool previous = job.currentPage > 1 && job.currentPage - 1 <= job.pagePictureCount &&
                        !IsPagePurged(PagePicture(SInt16(job.currentPage - 1)));
  (void)forms::SetFormDialogVariableFlag(job.progressDialog, kPreviewPreviousButton,
                                         previous ? 1 : 0);
}

void SetPreviewOK(SInt32 value) {
  ProcessOKValue() = value;
  SetOKVariable();
}

// The job is cancelled as the progress display's stop button cancels it,
// so the printing loop's next error test ends it.
void RequestPreviewCancel() {
  if (shell::taskuser* process = shell::CurrentProcessRecord()) process->cancelRequested = 1;
  CancelPrintJob();
}

bool PreviewCancelRequested() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->cancelRequested != 0;
}

// Prints the page shown as a document of its own, through the job's print
// record; false when the session failed at any step.
bool PrintShownPage() {
  PrintJobState& job = PrintJob();
  PicHandle picture = PagePicture(job.currentPage);
  if (IsPagePurged(picture)) return false;
  PrintRecord record = JobPrintRecord();
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  const SInt16 savedFile = CurResFile();
  SetPrintIdleProc(record, nullptr);
  ApplyPrintJobName(record, nullptr);
  PrintPortRecord* document = BeginPrintSessionDocument(record);
  bool printed = GetPrintSessionError() == noErr && document != nullptr;
  if (printed) {
    BeginPrintSessionPage(document, nullptr);
    CGrafPtr port = GetPrintGraphicsContext(document);
    printed = GetPrintSessionError() == noErr && port != nullptr;
    if (printed) {
      SetGWorld(port, nullptr);
      // Placed as every printed page is.
      PlacePageOrigin(port, record);
      Rect frame = PagePictureFrame(picture);
      OffsetRect(&frame, SInt16(-frame.left), SInt16(-frame.top));
      DrawPictureQuiet(picture, &frame);
      SetOrigin(0, 0);
      EndPrintSessionPage(document);
      printed = GetPrintSessionError() == noErr;
    }
    shell::HoldWindowUpdates();
    EndPrintSessionDocument(document);
    shell::ReleaseWindowUpdates();
    printed = printed && GetPrintSessionError() == noErr;
  }
  DisposePrintPort(&document);
  UseResFile(savedFile);
  SetGWorld(savedPort, savedDevice);
  RestorePrintIdleProc(record);
  return printed;
}

// Buttons 3 and 4: to the page before or after, when it can be shown.
void GoToPreviewPage(SInt16 target) {
  PrintJobState& job = PrintJob();
  if (target >= 1 && target <= job.pagePictureCount) {
    PicHandle picture = PagePicture(target);
    if (!IsPagePurged(picture)) {
      job.currentPage = target;
      HNoPurge(reinterpret_cast<Handle>(picture));
    }
  } else {
    job.currentPage = target;
  }
  if (job.currentPage >= 1 && job.currentPage <= job.pagePictureCount) InvalidatePreviewPageArea();
  if (job.currentPage > 1 && job.currentPage - 1 <= job.pagePictureCount) {
    if (PicHandle before = PagePicture(SInt16(job.currentPage - 1)); !IsPagePurged(before))
      HPurge(reinterpret_cast<Handle>(before));
  }
  UpdatePreviousButton();
}

// The page at actual size follows the mouse while its button is down.
void DragPreviewPage(Point start) {
  PrintJobState& job = PrintJob();
  PicHandle picture = PagePicture(job.currentPage);
  if (IsPagePurged(picture)) return;
  // At actual size the page is shown in the whole area (previewRect).
  const Rect area = job.previewRect;
  const Rect frame = PagePictureFrame(picture);
  const SInt32 minH = std::min(0, (area.right - area.left) - (frame.right - frame.left));
  const SInt32 minV = std::min(0, (area.bottom - area.top) - (frame.bottom - frame.top));
  Point last = start;
  while (Button()) {
    Point now{0, 0};
    GetMouse(&now);
    SInt32 h = job.scrollH + (now.h - last.h);
    SInt32 v = job.scrollV + (now.v - last.v);
    if (now.h < area.left) h = job.scrollH + kDragStep;
    if (now.h > area.right) h = job.scrollH - kDragStep;
    if (now.v < area.top) v = job.scrollV + kDragStep;
    if (now.v > area.bottom) v = job.scrollV - kDragStep;
    h = std::clamp<SInt32>(h, minH, 0);
    v = std::clamp<SInt32>(v, minV, 0);
    last = now;
    if (h == job.scrollH && v == job.scrollV) continue;
    RgnHandle uncovered = NewRgn();
    ScrollRect(&area, SInt16(h - job.scrollH), SInt16(v - job.scrollV), uncovered);
    job.scrollH = SInt16(h);
    job.scrollV = SInt16(v);
    if (uncovered != nullptr) {
      RgnHandle savedClip = NewRgn();
      if (savedClip != nullptr) GetClip(savedClip);
      SetClip(uncovered);
      Rect dst = frame;
      OffsetRect(&dst, SInt16(area.left + job.scrollH - frame.left),
                 SInt16(area.top + job.scrollV - frame.top));
      DrawPicture(picture, &dst);
      if (savedClip != nullptr) {
        SetClip(savedClip);
        DisposeRgn(savedClip);
      }
      DisposeRgn(uncovered);
    }
  }
}

}  // namespace

void ComputePreviewFitRect(const Rect& area) {
  PrintJobState& job = PrintJob();
  Rect page{0, 0, 0, 0};
  GetPrintablePageRectAtOrigin(JobPrintRecord(), &page);
  const SInt32 pageW = page.right - page.left, pageH = page.bottom - page.top;
  const SInt32 areaW = area.right - area.left, areaH = area.bottom - area.top;
  if (areaH >= pageH && areaW >= pageW) {
    job.actualSize = 1;
    job.previewRect = area;
    return;
  }
  if (job.actualSize != 0) {
    job.previewRect = area;
    return;
  }
  Rect r = area;
  InsetRect(&r, 4, 4);
  const SInt16 rectW = SInt16(r.right - r.left), rectH = SInt16(r.bottom - r.top);
  if (pageW > 0 && pageH > 0 && rectW > 0 && rectH > 0) {
    const Fixed pageRatio = FixRatio(SInt16(pageW), SInt16(pageH));
    const Fixed rectRatio = FixRatio(rectW, rectH);
    if (pageRatio < rectRatio)
      r.right = SInt16(r.left + (FixMul(pageRatio, Fixed(rectH) << 16) >> 16));
    else
      r.bottom = SInt16(r.top +
                        (FixMul(FixRatio(SInt16(pageH), SInt16(pageW)), Fixed(rectW) << 16) >> 16));
  }
  // Centred in the area: half of each difference, rounded down.
  const SInt32 dh = (areaW - (r.right - r.left));
  const SInt32 dv = (areaH - (r.bottom - r.top));
  const SInt32 left = area.left + (dh >= 0 ? dh / 2 : -((-dh + 1) / 2));
  const SInt32 top = area.top + (dv >= 0 ? dv / 2 : -((-dv + 1) / 2));
  OffsetRect(&r, SInt16(left - r.left), SInt16(top - r.top));
  job.previewRect = r;
}

void ComputePreviewFitRect() { ComputePreviewFitRect(ProgressPageArea()); }

void PreviewAreaProc(void** /*privateData*/, const unsigned char* /*areaName*/,
                     intptr_t /*hostValue*/, HostAreaEvent* event) {
  if (event == nullptr) return;
  PrintJobState& job = PrintJob();
  PicHandle picture = job.currentPage != 0 ? PagePicture(job.currentPage) : nullptr;
  const Rect area = ProgressPageArea();
  switch (event->what) {
    case updateEvt: {
      if (job.pagePictures == nullptr || IsPagePurged(picture)) return;
      if (job.actualSize == 0) {
        Pattern gray;
        FillRect(&area, GetQDGlobalsGray(&gray));
        Rect r = job.previewRect;
        InsetRect(&r, -1, -1);
        EraseRect(&r);
        FrameRect(&r);
        // A one-point shadow along the right and bottom edges.
        MoveTo(r.right, SInt16(r.top + 3));
        LineTo(r.right, r.bottom);
        LineTo(SInt16(r.left + 3), r.bottom);
        InsetRect(&r, 1, 1);
        DrawPicture(picture, &r);
      } else {
        const Rect& shown = job.previewRect;  // the whole area at actual size
        EraseRect(&shown);
        Rect dst = PagePictureFrame(picture);
        OffsetRect(&dst, SInt16(shown.left + job.scrollH - dst.left),
                   SInt16(shown.top + job.scrollV - dst.top));
        DrawPicture(picture, &dst);
      }
      return;
    }
    case mouseDown:
      if (job.actualSize != 0 && !IsPagePurged(picture)) {
        Point where{event->whereV, event->whereH};
        GlobalToLocal(&where);
        DragPreviewPage(where);
      }
      return;
    case 18: {
      Point where{0, 0};
      GetMouse(&where);
      if (!PtInRect(where, &area)) return;
      if (CursHandle cursor = GetCursor(job.actualSize != 0 ? kActualSizeCursor : kScaledCursor))
        SetCursor(*cursor);
      return;
    }
    case 20: event->message = kPreviewAreaAnswer; return;
    default: return;
  }
}

PicHandle PagePicture(SInt16 page) {
  PrintJobState& job = PrintJob();
  PicHandle* slots = PagePictureSlots();
  if (slots == nullptr || page < 1 || page > job.pagePictureCount) return nullptr;
  return slots[page - 1];
}

bool AppendPagePicture(PicHandle picture) {
  PrintJobState& job = PrintJob();
  if (picture == nullptr) return false;
  if (job.pagePictures != nullptr && job.pagePictureCount >= job.pagePictureCapacity &&
      job.pagePictureCapacity <= 32767 - kPagePictureBlock) {
    SetHandleSize(job.pagePictures,
                  Size(job.pagePictureCapacity + kPagePictureBlock) * Size(sizeof(PicHandle)));
    if (MemError() == noErr)
      job.pagePictureCapacity = SInt16(job.pagePictureCapacity + kPagePictureBlock);
  }
  PicHandle* slots = PagePictureSlots();
  if (slots == nullptr || job.pagePictureCount >= job.pagePictureCapacity) {
    KillPicture(picture);
    return false;
  }
  slots[job.pagePictureCount] = picture;
  job.pagePictureCount = SInt16(job.pagePictureCount + 1);
  return true;
}

void KillPagePictures() {
  PrintJobState& job = PrintJob();
  if (PicHandle* slots = PagePictureSlots()) {
    for (SInt16 i = 0; i < job.pagePictureCount; ++i)
      if (slots[i] != nullptr) KillPicture(slots[i]);
  }
  if (job.pagePictures != nullptr) DisposeHandle(job.pagePictures);
  job.pagePictures = nullptr;
  job.pagePictureCount = 0;
  job.pagePictureCapacity = 0;
}

// Ends the recording of the page's picture in the preview port, which
// must be current for ClosePicture; the port before is current again.
static void EndPreviewPageRecording(PrintJobState& job) {
  if (job.document == nullptr || job.document->port == nullptr) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(job.document->port);
  ClosePicture();
  SetPort(saved);
}

void ClosePreviewPage() {
  PrintJobState& job = PrintJob();
  EndPreviewPageRecording(job);
  if (job.pagePicture != nullptr) KillPicture(job.pagePicture);
  job.pagePicture = nullptr;
  DisposePrintPreviewPort(&job.document);
}

void FinishPreviewPage() {
  PrintJobState& job = PrintJob();
  // 1. The page's picture joins the list; the recording port goes.
  EndPreviewPageRecording(job);
  DisposePrintPreviewPort(&job.document);
  PicHandle picture = job.pagePicture;
  job.pagePicture = nullptr;
  forms::FormDialogRecord* dialog = job.progressDialog;
  if (dialog == nullptr) {
    if (picture != nullptr) KillPicture(picture);
    job.progressState = 0;
    return;
  }
  (void)AppendPagePicture(picture);
  InvalidatePreviewPageArea();
  // 2. The buttons as the list now stands.
  forms::EnterFormDialog(dialog);
  UpdatePreviousButton();
  forms::LeaveFormDialog(dialog);
  SetPreviewOK(1);
  // 3. The user's choices, until stop, a failure or a step past the end.
  const forms::ApplicationFormsMode mode(shell::CurrentProcessRecord());
  while (!PreviewCancelRequested()) {
    Str31 name = {0};
    UInt8 cancelled = 0;
    const bool closed = forms::RunFormDialog(dialog, name, &cancelled, nullptr);
    const SInt16 button = name[0] != 0 ? PStringTrailingNumber(name) : 0;
    const shell::taskuser* process = shell::CurrentProcessRecord();
    const bool ending =
        forms::IsProcessEndingForForms() || (process != nullptr && process->abortRequested != 0);
    if (closed || cancelled != 0 || dialog->closed || ending) {
      // A closed or cancelled dialog, or a process asked to end, stops the
      // job as the stop button does: nobody is left to page on.
      RequestPreviewCancel();
      SetPreviewOK(0);
      break;
    }
    // An answer acted on: the next one is not one more in a row.
    dialog->responderAnswers = 0;
    switch (button) {
      case 1:
        if (!PrintShownPage()) RequestPreviewCancel();
        break;
      case 2:
        RequestPreviewCancel();
        SetPreviewOK(0);
        break;
      case 3: GoToPreviewPage(SInt16(job.currentPage - 1)); break;
      case 4:
        GoToPreviewPage(SInt16(job.currentPage + 1));
        SetPreviewOK(1);
        break;
      case 5:
        job.scrollV = job.scrollH = 0;
        job.actualSize = job.actualSize != 0 ? 0 : 1;
        ComputePreviewFitRect();
        InvalidatePreviewPageArea();
        forms::SetFormDialogLong(dialog, kPreviewZoomButton, job.actualSize);
        break;
      default: break;
    }
    if (job.currentPage > job.pagePictureCount) {
      // Past the last recorded page: the job records the next one, which
      // the next page's idle step counts.
      job.currentPage = SInt16(job.currentPage - 1);
      break;
    }
  }
  job.progressState = 0;
}

}  // namespace reports
