// Form window geometry, pages and window sharing. A data-entry window is
// sized from its form: the form record says whether each direction may
// grow, within which limits, and whether the window scrolls or the objects
// follow the window's edges. Here: the size limits of a form window, the
// size check after grow, zoom, resize commands and every idle pass (objects
// and scroll offsets follow the change, form event 29 reports it), page
// changes, lending the window to another input context (suspend, resume),
// and the custom texts of a dialog's OK and Cancel buttons. The window
// rectangles remembered per user are read and written by
// shell/ui/RememberedWindowRects.h.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

class saisierec;
class VFormContext;

// Whether the width may change, and its limits: the form record's when the
// form allows scroll bars; 0 to 32000 and resizable when it does not; not
// resizable with 0 and 0 for a context without a form record.
bool GetFormHorizontalSizing(VFormContext* context, SInt16* minimum, SInt16* maximum);
bool GetFormVerticalSizing(VFormContext* context, SInt16* minimum, SInt16* maximum);
// The form record's fixed flags and limits (form records only); the
// language's window commands send event 35 afterwards.
void SetFormWidthFixed(VFormContext* context, bool resizable);
void SetFormHeightFixed(VFormContext* context, bool resizable);
void SetFormWidthLimits(VFormContext* context, SInt16 minimum, SInt16 maximum);
void SetFormHeightLimits(VFormContext* context, SInt16 minimum, SInt16 maximum);

// The window's size limits: a resizable direction from the form's minimum
// (raised to what the form needs on its largest page and the margin) to
// its maximum (never below the minimum); a fixed one exactly the scroll bar,
// the margin and the form area.
void GetFormWindowSizeLimits(saisierec* context, SInt16* minimumWidth, SInt16* maximumWidth,
                             SInt16* minimumHeight, SInt16* maximumHeight);
// The port rectangle less the form's margins and, with scroll bars, the
// bars' room.
Rect GetFormContentRect(saisierec* context, const Rect& portRect);
// Follows the window's present size: objects move by the change (only past
// the form's extent while the form scrolls), the area takes the new size,
// the window is redrawn and event 29 is raised now (reportNow) or after the
// event (resizePending). Unless forced, nothing while the window may not
// change on the screen.
void CheckFormWindowSize(saisierec* context, bool reportNow, bool force);
// resizePending cleared and form event 29 raised.
void ReportFormResized(saisierec* context);
// The objects of every page right of `start` (form coordinates) move by
// delta, as far as the form's extent lets them.
void MoveObjectsForWidthChange(VFormContext* context, SInt16 start, SInt16 delta);
void MoveObjectsForHeightChange(VFormContext* context, SInt16 start, SInt16 delta);

// Leaves the current page for `page`: the focus given up, the page's
// objects unloaded, the new page's loaded at scroll 0, the values refreshed
// and the focus set on the new page.
void GotoFormPage(SInt32 page, saisierec* context);
// Every object of the current page loaded, the related-table set cleared.
void LoadPageObjects(saisierec* context, SInt32 previousPage);

// Another context is to show a form in this window: the objects unloaded,
// the scroller dropped, the window procedures from before this context put
// back. Nothing when already suspended; resuming one never suspended does
// nothing.
void SuspendFormWindowContext(saisierec* context);
void ResumeFormWindowContext(saisierec* context);

// A program dialog's custom OK and Cancel texts become the titles of "bOK"
// and "bCancel"; a button too narrow for its title widens leftwards, and
// "bCancel" moves left by what "bOK" grew.
void RelabelDialogButtons(saisierec* context);
// The width RelabelDialogButtons gives a title: the object's font, size and
// style.
SInt16 MeasureButtonTitle(Handle objectRecord, ConstStr255Param title);

}  // namespace forms
