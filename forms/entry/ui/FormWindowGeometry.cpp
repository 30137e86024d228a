/*
 * Keeps a form's objects and stored area in step with its window, and loads or unloads page
 * objects as the page or the window's owner changes. A size check compares the stored form bounds
 * with the window's content rectangle, moves object edges by the difference, stores the new area
 * and then runs the resize event or leaves it pending. Page changes and suspend/resume share one
 * cycle: objects are detached from the window, context state is changed, and objects are attached
 * again. Limits and flags live in the form record, while live sizes, scroller and focus live in
 * the context.
 */
#include "forms/entry/ui/FormWindowGeometry.h"

#include <algorithm>
#include <vector>

#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormSizing.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "forms/runtime/ui/VFormScroller.h"
#include "forms/runtime/ui/VPanesArray.h"
#include "framework/ui/WindowRects.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {

namespace {

// Form event 29: the form was resized.
constexpr SInt32 kFormResizedEvent = 29;

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
// coordinate. Callers therefore do their sums in SInt32 and narrow last.
SInt16 Geometry16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

// The context's own window wins over the owner frame's. The result can be null, so every caller
// tests it.
WindowRef WindowOf(saisierec* context) {
  if (context->windowRef != nullptr) return context->windowRef;
  VFormWindow* frame = context->GetOwnerFrame();
  return frame != nullptr ? frame->GetWindowRef() : nullptr;
}

// The null test has to come first, because the kind is read through the handle.
bool IsFormRecord(Handle form) {
  return form != nullptr && FormObjectRecord::kind::Get(form) == kFormObject;
}

// The current page's objects (page 0's with them), collected first: loading
// and unloading may not change the list, but a method run meanwhile might.
std::vector<VFormObject*> PageObjects(VFormContext* context) {
  std::vector<VFormObject*> out;
  // Records that have no VFormObject are skipped, so callers need no null test on the entries.
  for (Handle r = context->pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r))
    if (VFormObject* o = VFormObject::OfRecord(r)) out.push_back(o);
  return out;
}

// The part of a size change that moves objects while the form scrolls in
// that direction: only what lies beyond the form's extent.
bool LimitToExtent(SInt32 extent, SInt32* start, SInt32* delta) {
  const SInt32 x = *start, d = *delta;
  // Growing: with extent 500, start 450 and delta 100, the first 50 units only reach the extent,
  // so start becomes 500 and delta 50. From start 400 the same growth ends exactly at 500 and
  // nothing moves.
  if (d > 0) {
    if (x >= extent) return true;
    if (x + d <= extent) return false;
    *start = extent;
    *delta = d - (extent - x);
    return true;
  }
  // Shrinking: with extent 300, start 350 and delta -100, delta is cut to -50 so that edges stop
  // at the extent. Both values are negative, so max picks the smaller move. Start stays as it was.
  if (x <= extent) return false;
  *delta = std::max(d, extent - x);
  return true;
}

}  // namespace

// Returns true when the width may change. A context that does not allow scroll bars is freely
// sizable from 0 to 32000 whatever its form record says; without a form record the answer is
// fixed, with both limits 0.
bool GetFormHorizontalSizing(VFormContext* context, SInt16* minimum, SInt16* maximum) {
  if (!context->AllowsScrollBars()) {
    *minimum = 0;
    *maximum = 32000;
    return true;
  }
  Handle form = context->form;
  if (!IsFormRecord(form)) {
    *minimum = *maximum = 0;
    return false;
  }
  *minimum = FormRecord::minWidth::Get(form);
  *maximum = FormRecord::maxWidth::Get(form);
  return FormRecord::fixedWidth::Get(form) == 0;
}

bool GetFormVerticalSizing(VFormContext* context, SInt16* minimum, SInt16* maximum) {
  if (!context->AllowsScrollBars()) {
    *minimum = 0;
    *maximum = 32000;
    return true;
  }
  Handle form = context->form;
  if (!IsFormRecord(form)) {
    *minimum = *maximum = 0;
    return false;
  }
  *minimum = FormRecord::minHeight::Get(form);
  *maximum = FormRecord::maxHeight::Get(form);
  return FormRecord::fixedHeight::Get(form) == 0;
}

// The flag is stored inverted: resizable true writes 0 into fixedWidth, which
// GetFormHorizontalSizing reads back as true. The height version works the same way.
void SetFormWidthFixed(VFormContext* context, bool resizable) {
  if (IsFormRecord(context->form)) FormRecord::fixedWidth::Set(context->form, resizable ? 0 : 1);
}
void SetFormHeightFixed(VFormContext* context, bool resizable) {
  if (IsFormRecord(context->form)) FormRecord::fixedHeight::Set(context->form, resizable ? 0 : 1);
}
// The limits are stored as given, even if maximum is below minimum; GetFormWindowSizeLimits sorts
// that out when it reads them.
void SetFormWidthLimits(VFormContext* context, SInt16 minimum, SInt16 maximum) {
  if (!IsFormRecord(context->form)) return;
  FormRecord::minWidth::Set(context->form, minimum);
  FormRecord::maxWidth::Set(context->form, maximum);
}
void SetFormHeightLimits(VFormContext* context, SInt16 minimum, SInt16 maximum) {
  if (!IsFormRecord(context->form)) return;
  FormRecord::minHeight::Set(context->form, minimum);
  FormRecord::maxHeight::Set(context->form, maximum);
}

// Turns form limits into window limits by adding the area's offset and, with scroll bars, their
// thickness. A fixed direction gets equal limits: offset 0, bar 15 and area width 600 give 615 for
// both.
void GetFormWindowSizeLimits(saisierec* context, SInt16* minimumWidth, SInt16* maximumWidth,
                             SInt16* minimumHeight, SInt16* maximumHeight) {
  const SInt32 s = context->withScrollBars ? GetScrollBarWidth() : 0;
  SInt16 low = 0, high = 0;
  if (GetFormHorizontalSizing(context, &low, &high)) {
    SInt32 minimum = low;
    // With offset 50, bar 15 and a minimum window width of 180, the form needs 245, which
    // overrides a stored minimum of 200.
    if (context->WantsHorizontalScrollBar())
      minimum = std::max<SInt32>(minimum, s + context->areaLeft + GetMinimumWindowWidth(context));
    else
      minimum = std::max<SInt32>(minimum, context->areaLeft);
    *minimumWidth = Geometry16(minimum);
    // A maximum below the minimum is the minimum: grow and zoom never divide
    // an empty range.
    *maximumWidth = std::max(*minimumWidth, high);
  } else {
    *minimumWidth = *maximumWidth = Geometry16(s + context->areaLeft + context->areaWidth);
  }
  if (GetFormVerticalSizing(context, &low, &high)) {
    SInt32 minimum = low;
    if (context->WantsVerticalScrollBar())
      minimum = std::max<SInt32>(minimum, s + context->areaTop + GetMinimumWindowHeight(context));
    else
      minimum = std::max<SInt32>(minimum, context->areaTop);
    *minimumHeight = Geometry16(minimum);
    *maximumHeight = std::max(*minimumHeight, high);
  } else {
    *minimumHeight = *maximumHeight = Geometry16(s + context->areaTop + context->areaHeight);
  }
}

// The area offset comes off the left and top, the scroll bars off the right and bottom. A port 665
// wide with offset 50 and bars of 15 leaves 50 to 650, a content width of 600.
Rect GetFormContentRect(saisierec* context, const Rect& portRect) {
  Rect r = portRect;
  r.left = Geometry16(SInt32(r.left) + context->areaLeft);
  r.top = Geometry16(SInt32(r.top) + context->areaTop);
  if (context->withScrollBars) {
    const SInt16 s = GetScrollBarWidth();
    r.right = Geometry16(SInt32(r.right) - s);
    r.bottom = Geometry16(SInt32(r.bottom) - s);
  }
  return r;
}

void ReportFormResized(saisierec* context) {
  // Cleared before the event runs, so a resize made by the form's own method can set it again, and
  // the context is not touched after a method that may have closed the form.
  context->resizePending = 0;
  RunObjectAndFormEvent(context, kFormResizedEvent, 0, nullptr, nullptr, false);
}

// startX is the old content width and deltaX its change. When the context wants a horizontal
// scroll bar the whole change moves objects; otherwise LimitToExtent trims it, against scrollWidth
// when growing and the minimum window width when shrinking.
void MoveObjectsForWidthChange(VFormContext* context, SInt16 startX, SInt16 deltaX) {
  if (!context->AllowsScrollBars() || context->form == nullptr || deltaX == 0) return;
  SInt32 start = startX, delta = deltaX;
  if (!context->WantsHorizontalScrollBar()) {
    const SInt32 extent = delta < 0 ? GetMinimumWindowWidth(context) : context->scrollWidth;
    if (!LimitToExtent(extent, &start, &delta)) return;
  }
  start += context->GetVScrollBarWidth();
  const SInt16 x = Geometry16(start), d = Geometry16(delta);
  // The current page is moved first, then the others from the last down to 1, skipping the current
  // one so that its edges do not move twice.
  MoveVerticalEdge(context, x, context->currentPage, d, -1);
  for (SInt32 page = FormRecord::pageCount::Get(context->form); page >= 1; --page)
    if (page != context->currentPage) MoveVerticalEdge(context, x, page, d, -1);
  Handle form = context->form;
  Str255 name;
  FormRecord::sizeObjectName::Get(form, name);
  // The stored width follows only if it is positive and no size object is named. It changes by the
  // trimmed amount: if 50 of a growth of 100 moved objects, a width of 480 becomes 530.
  if (FormRecord::sizeFollowsWindow::Get(form) != 0 && name[0] == 0 &&
      FormRecord::widthProperty::Get(form) > 0)
    FormRecord::widthProperty::Set(form, Geometry16(FormRecord::widthProperty::Get(form) + d));
}

// Vertical counterpart of MoveObjectsForWidthChange, except that list mode leaves the objects and
// the stored height alone.
void MoveObjectsForHeightChange(VFormContext* context, SInt16 startY, SInt16 deltaY) {
  if (!context->AllowsScrollBars() || context->form == nullptr || deltaY == 0 || context->listMode)
    return;
  SInt32 start = startY, delta = deltaY;
  if (!context->WantsVerticalScrollBar()) {
    const SInt32 extent = delta < 0 ? GetMinimumWindowHeight(context) : context->scrollHeight;
    if (!LimitToExtent(extent, &start, &delta)) return;
  }
  start += context->GetHScrollBarHeight();
  const SInt16 y = Geometry16(start), d = Geometry16(delta);
  MoveHorizontalEdge(context, y, context->currentPage, d);
  for (SInt32 page = FormRecord::pageCount::Get(context->form); page >= 1; --page)
    if (page != context->currentPage) MoveHorizontalEdge(context, y, page, d);
  Handle form = context->form;
  Str255 name;
  FormRecord::sizeObjectName::Get(form, name);
  if (FormRecord::sizeFollowsWindow::Get(form) != 0 && name[0] == 0 &&
      FormRecord::heightProperty::Get(form) > 0)
    FormRecord::heightProperty::Set(form, Geometry16(FormRecord::heightProperty::Get(form) + d));
}

// Brings the form into line with the window's present size. With reportNow the resize event runs
// before the return, so the caller must not assume the context still exists; otherwise only
// resizePending is set.
void CheckFormWindowSize(saisierec* context, bool reportNow, bool force) {
  WindowRef window = WindowOf(context);
  if (window == nullptr) return;
  // Leaving here changes nothing and does not set resizePending. Every path past this point must
  // reach the closing BlockWindowUpdates and SetPort calls, which undo the setup below.
  if (!force && !shell::MayUpdateWindowNow(window)) return;
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  SetPortWindowPort(window);
  shell::BlockWindowUpdates(window, false);
  Rect old;
  context->GetFormBounds(&old, false);
  Rect port;
  GetWindowPortBounds(window, &port);
  const Rect now = GetFormContentRect(context, port);
  const SInt32 oldWidth = SInt32(old.right) - old.left, oldHeight = SInt32(old.bottom) - old.top;
  const SInt32 dh = (SInt32(now.right) - now.left) - oldWidth;
  const SInt32 dv = (SInt32(now.bottom) - now.top) - oldHeight;
  // The context hears of both changes at once, before any edge moves or either area size is
  // stored.
  if (dh != 0 || dv != 0) context->AreaResizing(Geometry16(dh), Geometry16(dv));
  if (dh != 0) {
    // Objects are moved from the old width before the new one is stored. Going from 600 to 640
    // passes start 600 and delta 40.
    MoveObjectsForWidthChange(context, Geometry16(oldWidth), Geometry16(dh));
    context->SetAreaWidth(Geometry16(oldWidth + dh));
  }
  if (dv != 0) {
    MoveObjectsForHeightChange(context, Geometry16(oldHeight), Geometry16(dv));
    context->SetAreaHeight(Geometry16(oldHeight + dv));
  }
  if (dh != 0 || dv != 0) {
    if (context->listMode)
      for (VFormObject* o : PageObjects(context)) o->SyncWindowRect();
    context->UpdateFormScrollLimits(true);
    shell::AddWindowUpdateRect(window, &port);
    if (reportNow)
      ReportFormResized(context);
    else
      context->resizePending = 1;
  }
  // The window, not the context: a method run by event 29 may have closed
  // the form.
  shell::BlockWindowUpdates(window, true);
  SetPort(savedPort);
}

// previousPage is the page being left, or the current page itself when a suspended window resumes.
// The relatedTables flags are zeroed before the first object attaches, so nothing carries over
// from the earlier load.
void LoadPageObjects(saisierec* context, SInt32 previousPage) {
  std::fill(std::begin(context->relatedTables), std::end(context->relatedTables), UInt8(0));
  for (VFormObject* o : PageObjects(context)) o->AttachInWindow(previousPage);
}

// Focus and undo text are released first, while the old page's objects are still attached.
void GotoFormPage(SInt32 page, saisierec* context) {
  ReleaseFocusForAction(context, true);
  ClearUndoText(context);
  // Must be read before SetCurrentPage, since the attaching objects are told which page was left.
  // Detaching objects are told the opposite, the page being entered.
  const SInt32 previous = context->currentPage;
  for (VFormObject* o : PageObjects(context)) o->DetachInWindow(page);
  context->rowBusy = 0;
  context->rowOpenWithoutData = 0;
  context->SetCurrentPage(page);
  // Both scroll positions return to 0 before the new objects attach, so a page does not open at
  // the old page's offset.
  context->SetScrollH(0, true, false);
  context->SetScrollV(0, true, false);
  context->UpdateFormScrollLimits(true);
  LoadPageObjects(context, previous);
  context->eventNesting = 0;
  context->focusNesting = 0;
  if (context->scroller != nullptr) {
    context->scroller->UpdateHorizontal();
    context->scroller->UpdateVertical();
  }
  RefreshFormValues(context);
  if (WindowRef window = WindowOf(context)) {
    Rect port;
    GetWindowPortBounds(window, &port);
    shell::AddWindowUpdateRect(window, &port);
  }
  shell::HoldProcessUpdates(0, false);
  // Focus is set last, once objects are attached and values refreshed, and between a matching pair
  // of HoldProcessUpdates calls.
  SetInitialFocus(context, nullptr);
  shell::HoldProcessUpdates(0, true);
  context->menusDirty = 1;
  context->buttonsDirty = 1;
}

// Hands the window back to its previous update and event procedures while the context keeps its
// page and focusObject for ResumeFormWindowContext. The suspended flag makes a second call
// harmless.
void SuspendFormWindowContext(saisierec* context) {
  if (context->suspended) return;
  for (VFormObject* o : PageObjects(context)) o->DetachInWindow(context->currentPage);
  context->SetScroller(nullptr);
  context->focusAtEventStart = context->focusObject;
  if (WindowRef window = WindowOf(context)) {
    shell::SetWindowUpdateProc(window, context->previousUpdateProc, context->previousUpdateData,
                               nullptr, nullptr);
    shell::SetWindowEventHandler(window, context->previousEventProc, context->previousEventData);
  }
  context->suspended = 1;
}

void ResumeFormWindowContext(saisierec* context) {
  if (!context->suspended) return;
  const bool bars = context->withScrollBars != 0;
  auto* scroller = new VFormScroller(context, bars, bars, true);
  context->SetScroller(scroller);
  // Gives up the reference held since creation; from here on the scroller is reached through the
  // context.
  scroller->Release();
  LoadPageObjects(context, context->currentPage);
  CheckRecordPosition(context, false);
  if (WindowRef window = WindowOf(context)) {
    // The previous procedures are not saved again here, so the next suspend relies on the values
    // the context already holds.
    shell::SetWindowUpdateProc(window, FormWindowUpdateProc, context, nullptr, nullptr);
    shell::SetWindowEventHandler(window, FormWindowEventProc, context);
  }
  context->suspended = 0;
  context->UpdateFormScrollLimits(true);
  if (Handle focus = context->focusObject) {
    VFormObject* o = VFormObject::OfRecord(focus);
    // The focus comes back to an enterable control (reason 4).
    if (o != nullptr && o->IsEnterable()) o->TakeFocus(4);
  }
}

// StringWidth measures in the current port's font, so the object's font, size and style are put
// into the port for the call and the old ones restored. Without a port the width is 0.
SInt16 MeasureButtonTitle(Handle objectRecord, ConstStr255Param title) {
  GrafPtr port = nullptr;
  GetPort(&port);
  if (port == nullptr) return 0;
  const SInt16 font = GetPortTextFont(port), size = GetPortTextSize(port);
  const Style face = GetPortTextFace(port);
  TextFont(VariableObjectRecord::fontNumber::Get(objectRecord));
  TextSize(VariableObjectRecord::fontSize::Get(objectRecord));
  TextFace(VariableObjectRecord::fontStyle::Get(objectRecord));
  const SInt16 width = StringWidth(title);
  TextFont(font);
  TextSize(size);
  TextFace(face);
  return width;
}

// Sets the titles of the objects named bOK and bCancel and widens them to the left, keeping their
// right edges. The OK button must come first, because its growth decides how far Cancel moves.
void RelabelDialogButtons(saisierec* context) {
  if (context->form == nullptr) return;
  // Pascal strings: the first byte is the length, 3 for bOK and 7 for bCancel, and must match the
  // characters that follow.
  static const UInt8 kOK[] = {3, 'b', 'O', 'K'};
  static const UInt8 kCancel[] = {7, 'b', 'C', 'a', 'n', 'c', 'e', 'l'};
  SInt32 widened = 0;
  for (int i = 0; i < 2; ++i) {
    ConstStringPtr text = i == 0 ? context->okButtonText : context->cancelButtonText;
    Handle record = FindObjectByName(context->form, i == 0 ? kOK : kCancel);
    if (record == nullptr) continue;
    Rect r = FormObjectRecord::GetRect(record);
    // Cancel shifts by OK's growth even if it gets no new title, which keeps the gap: if OK grows
    // from 400-470 to 380-470, Cancel at 310-380 moves to 290-360 and the gap stays 20.
    if (i == 1 && widened > 0) {
      r.left = Geometry16(SInt32(r.left) - widened);
      r.right = Geometry16(SInt32(r.right) - widened);
    }
    if (text != nullptr && text[0] != 0) {
      Str255 title;
      // Longer titles are cut to 80 characters, and the copy takes its length from the shortened
      // count.
      title[0] = std::min<UInt8>(text[0], 80);
      std::copy(text + 1, text + 1 + title[0], title + 1);
      if (VFormObject* o = VFormObject::OfRecord(record)) o->SetFormatForCommand(title);
      const SInt32 w = MeasureButtonTitle(record, title);
      // A title needs 30 units beyond its own width. A 60-unit title in a button 70 wide gives 90,
      // so left moves out by 20; a button already 90 or wider keeps its size.
      if (SInt32(r.right) - r.left < w + 30) {
        const SInt32 left = SInt32(r.right) - w - 30;
        if (i == 0) widened = r.left - left;
        r.left = Geometry16(left);
      }
    }
    // A live object takes the rectangle itself; without one, only the record is updated.
    if (VFormObject* o = VFormObject::OfRecord(record))
      o->SetRect(r, true);
    else
      FormObjectRecord::SetRect(record, r);
  }
}

}  // namespace forms
