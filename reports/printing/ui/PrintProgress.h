// What the user sees while a print job prints: one progress display per
// job, chosen when the job's first page starts. It is a plug-in's print
// hook (host selector 168, kind 2), else the structure's 'HOOK' 2 code
// resource (foreign code: it never runs, counts as absent and is logged
// once per structure), else the built-in preview (the application's dialog
// form "Print_Preview", when the process prints into pictures), else the
// built-in progress dialog ("Print_Progress").
//
// The printing idle procedure keeps the display current, passes the
// process's events to it and turns the stop button, a hook's refusal or
// the process's abort flag into a cancel of the job (session error 128).
// The printing loops call it between records and areas; the session calls
// it inside its own steps while the display is open.
//
// The preview keeps every page as a picture (PrintJob().pagePictures): the
// user pages back and forth ("b3", "b4"), zooms between fit and actual size
// ("b5"), drags the page at actual size, prints the page shown ("b1") or
// stops ("b2", the form's default button, so the daemon's policy stops a
// preview and the job ends with OK 0). Going past the last recorded page
// lets the job record the next one.
//
// All of it works on the current process and the program's PrintJobState
// (reports/printing/PrintJob.h), whose display fields it owns.
#pragma once

#include "framework/system/HostCallback.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"
#include "reports/printing/PrintJob.h"

namespace reports {

// The dialog forms of the displays and their objects.
inline constexpr const char* kPrintPreviewForm = "Print_Preview";
inline constexpr const char* kPrintProgressForm = "Print_Progress";
inline constexpr const char* kPreviewPageArea = "variable1";  // where the page shows
inline constexpr const char* kPreviewAreaObject = "vPict";    // the area drawing it
inline constexpr const char* kPreviewPrintButton = "b1";
inline constexpr const char* kPreviewStopButton = "b2";
inline constexpr const char* kPreviewPreviousButton = "b3";
inline constexpr const char* kPreviewNextButton = "b4";
inline constexpr const char* kPreviewZoomButton = "b5";

// The page list's first capacity and its growth, in pictures.
inline constexpr SInt16 kPagePictureBlock = 128;

// Opens the job's display (hook, preview or progress dialog): raises
// progressOpenCount, clears currentPage and the process's cancelRequested,
// installs PrintIdleProc in the session. With the progress display off in
// the database preferences and no built-in preview, only the count and
// progressState 0.
void OpenPrintProgressDialog();
// Closes it: lowers progressOpenCount; kills the preview's page pictures
// and disposes of the dialog, or tells the hook (event 17); removes the
// idle procedure. currentPage 0.
void ClosePrintProgressDialog();

// The session's idle procedure and the printing loops' between records:
// one PrintIdleStep when window updates are released and the display is on
// (or the process is in built-in preview), the process's printArea kept.
void PrintIdleProc();
// One step: counts a begun page, draws the bar, turns the abort flag into
// a cancel, and hands the process's next event to the hook or the dialog.
void PrintIdleStep();
// The bar of the progress dialog down to progressState, when it changed
// since lastDrawnState.
void DrawPrintProgress();
// The bar DrawPrintProgress fills in the page area `area`: from its top down
// to progressState scaled; a bottom a point short of the area's is closed
// onto it and one beyond it is held at it.
Rect PrintProgressBarRect(const Rect& area);

// The "vPict" area's procedure: draws the current page (6), drags it at
// actual size (1), sets the cursor (18), answers 101 to 20.
void PreviewAreaProc(void** privateData, const unsigned char* areaName, intptr_t hostValue,
                     HostAreaEvent* event);
// previewRect from the "variable1" rectangle `area` and the printable page:
// actual size when the page fits (actualSize set), else the page's shape
// scaled into `area` inset by 4 and centred.
void ComputePreviewFitRect(const Rect& area);
// The same for the open dialog's "variable1" rectangle.
void ComputePreviewFitRect();

// The open display's page area ("variable1") in its window; empty without
// a dialog.
Rect ProgressPageArea();

// Calls the plug-in's hook with `event` and the job's state; the hook's
// window is the current port and its resource file current during the call.
void CallPrintHook(EventRecord* event);
// 'HOOK' 2 is foreign executable content: never run. Logs once per
// structure (resource file) that the hook is ignored.
void CallPrintHookResource(EventRecord* event);
// Whether a hook serves the display now: the plug-in's, else a 'HOOK' 2
// read at the display's opening (which counts as absent: false).
bool PrintHookPresent();

// ---- The built-in preview's pages (PrintJobDisplayHooks members) ----
// FinishPrintPage in built-in preview: closes the page picture, disposes
// of the recording port, appends the picture (the list grows by
// kPagePictureBlock when full; a picture with no room is killed), then runs
// the page loop until stop, a failure, or a step past the last page.
void FinishPreviewPage();
// ClosePrintPicture's end of an open preview page: the picture closed and
// killed, the recording port disposed of.
void ClosePreviewPage();
// Appends `picture` to the list (taking it); false, and the picture
// killed, when the list cannot grow.
bool AppendPagePicture(PicHandle picture);
// The recorded page `page` (1 .. pagePictureCount); null outside.
PicHandle PagePicture(SInt16 page);
// Kills every recorded picture and disposes of the list.
void KillPagePictures();

// Built-in preview with a hook's window: that window comes to the front
// before a page is recorded.
void SelectPrintHookWindow(void* window);

// Tests: the structures whose ignored 'HOOK' 2 was logged are forgotten.
void ResetPrintHookLogForTests();

}  // namespace reports
