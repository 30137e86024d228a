// The subform object: its list context, scroll bars, focus and the passing
// of the window's events to the list.
#include "forms/entry/ui/VFormObject_Subform.h"

#include <algorithm>

#include "engine/data/records/TableState.h"
#include "engine/index/sets/VUserSet.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/FormWindowGeometry.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/SubformListContext.h"
#include "forms/entry/ui/VFormListContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormScroller.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/views/VClic.h"
#include "language/commands/FormObjectRefs.h"
#include "platform/draw/Regions.h"

namespace forms {

namespace {

// Focus reasons of the window's focus rules.
constexpr SInt32 kFocusByClick = 1;
constexpr SInt32 kFocusByTab = 2;
// Object events raised by the subform itself.
constexpr SInt32 kSubformGettingFocusEvent = 15;
constexpr SInt32 kSubformLosingFocusEvent = 14;
// The load and unload events go to the list through DispatchFormEvent, while the two focus events
// run on this object through RunObjectEvent.
constexpr SInt32 kSubformLoadEvent = 1;
constexpr SInt32 kSubformUnloadEvent = 24;

SInt16 Width(const Rect& r) { return SInt16(r.right - r.left); }
SInt16 RectHeight(const Rect& r) { return SInt16(r.bottom - r.top); }

}  // namespace

VFormObject_Subform::VFormObject_Subform(VFormContext* givenContext, Handle givenRecord,
                                         SInt32 givenPage)
    : VFormObject(givenContext, givenRecord, givenPage) {
  // Idle drives the list's deferred click and the idle time of the row objects, so this object has
  // to ask for it.
  wantsIdle = true;
}

// The list is owned here and outlives Detach, so this is where it is deleted. Its highlight set,
// which may be null, is emptied first, while the list can still supply it.
VFormObject_Subform::~VFormObject_Subform() {
  if (listContext != nullptr) {
    if (VUserSet* set = listContext->GetHighlightSet()) set->Empty();
    delete listContext;
  }
}

// The flags are read from the object record on each call and no copy is kept, so a change made by
// SetFlag shows at once in the bar sizes, focus and edit tests.
UInt8 VFormObject_Subform::SubformFlags() const {
  return SubformObjectRecord::subformFlags::Get(objectRecord);
}

bool VFormObject_Subform::HasFlag(UInt8 flag) const { return (SubformFlags() & flag) != 0; }

// Rewrites the whole byte but changes just the given bits: with flags 0x0B, switching off
// kVerticalBar (0x02) stores 0x09. The cast brings the widened complement back to one byte.
void VFormObject_Subform::SetFlag(UInt8 flag, bool on) {
  const UInt8 flags = SubformFlags();
  SubformObjectRecord::subformFlags::Set(objectRecord,
                                         on ? UInt8(flags | flag) : UInt8(flags & ~flag));
}

SInt16 VFormObject_Subform::GetMinWidth() { return 30; }
SInt16 VFormObject_Subform::GetMinHeight() { return 30; }
SInt16 VFormObject_Subform::GetVScrollBarWidth() {
  return HasFlag(kVerticalBar) ? GetScrollBarWidth() : 0;
}
SInt16 VFormObject_Subform::GetHScrollBarHeight() {
  return HasFlag(kHorizontalBar) ? GetScrollBarWidth() : 0;
}

// The bars lie outside the object's rectangle, to its right and below it, so their thickness is
// added before the frame. With a right edge at 200 and a bar 15 wide, the edge becomes 215 and is
// then outset.
Rect VFormObject_Subform::GetOuterBounds(bool) {
  Rect r = GetRectInWindow(-1);
  r.right = SInt16(r.right + GetVScrollBarWidth());
  r.bottom = SInt16(r.bottom + GetHScrollBarHeight());
  OutsetByFrame(r);
  return r;
}

// The record's flag is what Attach copies into a new list; a list that already exists has its own
// copy, which must be changed as well.
void VFormObject_Subform::SetEnterable(bool enterable) {
  SetFlag(kEnterInPlace, enterable);
  if (listContext != nullptr) listContext->enterableInList = enterable ? 1 : 0;
}

// Needs a list context. SetScroller must hold its own reference, since the creator's is released
// right after and the bars are still used for the two updates. Any earlier scroller of the list is
// replaced.
void VFormObject_Subform::MakeScroller(bool vertical, bool horizontal, bool visible) {
  auto* bars = new VFormScroller(listContext, vertical, horizontal, visible);
  listContext->SetScroller(bars);
  bars->Release();
  bars->UpdateHorizontal();
  bars->UpdateVertical();
}

void VFormObject_Subform::SetScrollBars(bool horizontal, bool vertical) {
  // The wanted bars are compared with the flags still in the record, so this test has to come
  // before the flags are written. MakeScroller takes the vertical bar first, the reverse of this
  // method's order.
  if (listContext != nullptr && listContext->scroller != nullptr &&
      (horizontal != HasFlag(kHorizontalBar) || vertical != HasFlag(kVerticalBar))) {
    MakeScroller(vertical, horizontal, true);
    // GetVScrollBarWidth and GetHScrollBarHeight return 0 for a bar whose flag is off. Setting
    // both flags for the moment of the Invalidate makes the outer bounds include a bar that is
    // about to disappear.
    SetFlag(kVerticalBar, true);
    SetFlag(kHorizontalBar, true);
    // The rectangle now covers both the old bars and the new.
    Invalidate(false);
  }
  // The final values are stored even without a list or scroller, so that a later Attach builds the
  // right bars.
  SetFlag(kVerticalBar, vertical);
  SetFlag(kHorizontalBar, horizontal);
}

void VFormObject_Subform::GoToRow(SInt32 row) {
  if (listContext != nullptr && IsShownInCurrentRow()) listContext->GoToRow(row);
}

void VFormObject_Subform::RequestScroll(SInt32 line, bool flag) {
  if (listContext != nullptr && IsShownInCurrentRow()) listContext->RequestScroll(line, flag);
}

// Entries are only switched on here, never off, so what the caller has already set stays. The test
// for clearing is the one Clear makes before it deletes.
void VFormObject_Subform::GetEditMenuState(FormEditMenuState& out) {
  if (listContext == nullptr) return;
  out.canSelectAll = true;
  if (HasFlag(kDeleteRows) && !listContext->IsSelectionEmpty()) out.canClear = true;
}

void VFormObject_Subform::MouseDown(const VClic& click) {
  if (listContext == nullptr) return;
  // The scroll bars are asked first: a click they take scrolls the list without moving the focus.
  if (listContext->scroller != nullptr && listContext->scroller->Click(click)) return;
  saisierec* input = context != nullptr ? context->GetEnclosingInputContext() : nullptr;
  // The focus must reach this list before a row sees the click. If the move is refused, the click
  // is dropped and the selection stays as it was; if the list has the focus already, no move is
  // asked for.
  if (GetFocusedListContext(input) != listContext && context != nullptr &&
      !context->MoveFocusToObject(this, kFocusByClick))
    return;
  listContext->HandleClick(click, false);
}

// The sign of the source chooses the result. A source of 5 pairs the context's table with 5; a
// source of -3 looks up table structure 3 and pairs it with 0. Zero, or a table that is not found,
// leaves the cleared record.
void VFormObject_Subform::GetDataSource(PointerRecord& out) {
  out = PointerRecord{};
  const SInt16 source = SubformObjectRecord::source::Get(objectRecord);
  if (source > 0) {
    if (context != nullptr && context->table != nullptr)
      out = language::commands::VQ7Pointer(context->table, source).GetRecord();
  } else if (source < 0) {
    if (TableStructure* shown = OpenTableStructures().Structure(SInt16(-source)))
      out = language::commands::VQ7Pointer(shown, 0).GetRecord();
  }
}

void VFormObject_Subform::Clear() {
  if (listContext != nullptr && HasFlag(kDeleteRows) && !listContext->IsSelectionEmpty())
    listContext->DeleteSelectedRecords(true);
}

void VFormObject_Subform::SelectAll() {
  if (listContext != nullptr) listContext->SelectAllRows();
}

// With drawValueOnly the rows are skipped but the scroll bars are still drawn.
void VFormObject_Subform::Draw(VPainter*, bool drawValueOnly) {
  if (listContext == nullptr) return;
  if (!drawValueOnly) {
    const Rect r = GetRectInWindow(-1);
    // The region belongs to this call and is disposed of after the list has drawn within it. If it
    // can't be allocated, the rows are left undrawn.
    if (RgnHandle region = NewRgn()) {
      RectRgn(region, &r);
      listContext->DrawList(region, true, false);
      DisposeRgn(region);
    }
    // The frame of the subform's look waits for the looks' library.
  }
  if (listContext->scroller != nullptr) listContext->scroller->Draw();
}

void VFormObject_Subform::SetFocusActive(bool active, bool flag) {
  if (listContext == nullptr) return;
  // An entry row of -1 means that no row is open for entry, and then the row's objects have no
  // focus state to change.
  if (listContext->entryRow != -1) {
    for (Handle r = listContext->pageObjects; r != nullptr;
         r = FormObjectRecord::next::GetHandle(r))
      if (VFormObject* object = VFormObject::OfRecord(r))
        if (object->IsShownInCurrentRow()) object->DispatchFocusActive(active, flag);
  }
  if (IsFocusedObject()) Invalidate(false);
}

bool VFormObject_Subform::ValidateEntry(bool) {
  // The row's own save may fail (a trigger refusing it, a lock): the focus
  // still moves, as it would have from the row's last field.
  if (listContext != nullptr && listContext->entryRow != -1) listContext->SaveRowRecord();
  return true;
}

void VFormObject_Subform::Idle() {
  if (listContext == nullptr) return;
  // The deferred click comes before the row objects get their idle time, so they see its outcome.
  listContext->IdleDeferredClick();
  for (Handle r = listContext->pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r))
    if (VFormObject* object = VFormObject::OfRecord(r)) object->DispatchIdle();
}

// Serves the scroll bars alone; a click on the rows comes in through MouseDown, which also deals
// with the focus.
void VFormObject_Subform::Click(const VClic& click) {
  if (listContext != nullptr && listContext->scroller != nullptr)
    (void)listContext->scroller->Click(click);
}

void VFormObject_Subform::MouseWheel(const EventRecord& wheel) {
  if (listContext != nullptr && listContext->scroller != nullptr)
    listContext->scroller->Wheel(wheel);
}

// The key is reported as not handled even when the list has acted on it.
bool VFormObject_Subform::HandleKey(const VKeySwitch& key) {
  if (listContext != nullptr) listContext->HandleKey(key);
  return false;
}

void VFormObject_Subform::GotFocus(SInt32 reason) {
  if (listContext == nullptr) return;
  // An empty selection has nothing to repaint. LostFocus makes the same test and repaints the same
  // rows on the way out.
  if (!listContext->IsSelectionEmpty()) {
    Rect rows;
    listContext->GetRowsRect(&rows);
    listContext->InvalidateOwnerRect(rows);
  }
  (void)RunObjectEvent(kSubformGettingFocusEvent, 0);
  // Only a Tab goes on to choose an object inside the list. After a click, MouseDown passes the
  // click to the list itself.
  if (reason != kFocusByTab) return;
  // Looks for the first object that takes the focus by Tab. If it is in the detail band, the first
  // row (0) is opened for entry; an empty list has no row to open.
  if (listContext->enterableInList != 0 && listContext->GetRowCount() > 0) {
    for (Handle r = listContext->pageObjects; r != nullptr;
         r = FormObjectRecord::next::GetHandle(r)) {
      VFormObject* object = VFormObject::OfRecord(r);
      if (object == nullptr || !object->AcceptsFocusAt(kFocusByTab, -1)) continue;
      if (object->IsInDetailBand(false)) {
        // Entering the row hands the focus on to the row's object, which
        // closes no row of this list.
        enteringRow = true;
        (void)listContext->EnterRow(0);
        enteringRow = false;
        return;
      }
      // The first object in the order lies outside the rows, so no row is opened and the general
      // tab order below decides, even if a later object is in the band.
      break;
    }
  }
  if (VFormObject* first = listContext->NextTabFormObject(nullptr, false)) first->TakeFocus(reason);
}

bool VFormObject_Subform::LostFocus(bool raise) {
  // Closing the row asks the window's focused object to give up the focus,
  // and that is still this one: the second call has nothing more to do. Nor
  // has a loss to the row this object is entering.
  if (losingFocus || enteringRow) return true;
  // Set around EndRowEntry, which can lead back into this method. The nested call returns at the
  // guard above, so the row is closed once and the event runs at most once for the loss.
  losingFocus = true;
  if (listContext != nullptr) {
    listContext->CancelDeferredClick();
    // The row's record was saved by ValidateEntry, which the focus change
    // ran first.
    if (listContext->EndRowEntry(false) && !listContext->IsSelectionEmpty()) {
      Rect rows;
      listContext->GetRowsRect(&rows);
      listContext->InvalidateOwnerRect(rows);
    }
  }
  losingFocus = false;
  // The loss is never refused: the event's result is ignored, and without raise no event runs at
  // all.
  if (raise) (void)RunObjectEvent(kSubformLosingFocusEvent, 2);
  return true;
}

void VFormObject_Subform::ResetForRecord(bool) {
  // Before a list exists, the current rectangle is remembered. Attach sizes the new list by it and
  // then uses MoveResize to carry the list from this size to the one the object has by then.
  if (listContext == nullptr) {
    savedArea = GetRectInWindow(-1);
    return;
  }
  (void)listContext->EndRowEntry(false);
  // The selection and scroll position belong to the old rows, so both are reset before the height
  // is measured again.
  listContext->DeselectAll(false);
  listContext->SetScrollV(0, false, false);
  // The product is taken in 64 bits because it can pass the 32-bit range: 200,000,000 rows of 20
  // make 4,000,000,000. ClampScroll then brings it into the scroll range.
  const SInt64 height = SInt64(listContext->GetRowCount()) * listContext->GetBandHeight(true);
  listContext->scrollHeight = VFormContext::ClampScroll(std::max<SInt64>(height, 0));
  if (listContext->scroller != nullptr) listContext->scroller->UpdateVertical();
}

void VFormObject_Subform::Attach(SInt32) {
  bool made = false;
  // The list is made once. After a Detach it is still here, so a later Attach skips this block and
  // only gives it new scroll bars and attaches its objects again.
  if (listContext == nullptr) {
    // A subform in the repeated band of a list form is drawn row by row by
    // that list, never with a list of its own.
    if (IsInDetailBand(false) && context != nullptr && context->IsListContext()) return;
    if (context == nullptr) return;
    VFormContext* enclosing = context->GetEnclosingInputContext();
    sousrec* list = NewSubformListContext(enclosing != nullptr ? enclosing : context, objectRecord);
    if (list == nullptr) return;
    // The link back to this object is set before the list is sized and its objects are reset.
    list->subformObject = this;
    listContext = list;
    made = true;
    listContext->SetAreaWidth(Width(savedArea));
    listContext->SetAreaHeight(RectHeight(savedArea));
    listContext->UpdateFormScrollLimits(true);
    listContext->selectionMode = SubformObjectRecord::selectionMode::Get(objectRecord);
    listContext->rowDoubleClickAction =
        SubformObjectRecord::rowDoubleClickAction::Get(objectRecord);
    listContext->emptyDoubleClickAction =
        SubformObjectRecord::emptyDoubleClickAction::Get(objectRecord);
    listContext->enterableInList = HasFlag(kEnterInPlace) ? 1 : 0;
    listContext->deleteWithKey = HasFlag(kDeleteRows) ? 1 : 0;
    listContext->ResetObjects();
    // Mode 2 depends on a highlight set. The set starts empty, and a list that has none falls back
    // to mode 1.
    if (listContext->selectionMode == 2) {
      if (VUserSet* set = listContext->GetHighlightSet())
        set->Empty();
      else
        listContext->selectionMode = 1;
    }
  }
  // Detach drops the scroller, so each Attach builds one from the record's flags. It starts
  // invisible if the object is hidden; HiddenChanged follows later changes.
  MakeScroller(HasFlag(kVerticalBar), HasFlag(kHorizontalBar),
               (FormObjectRecord::flags::Get(objectRecord) & FormObjectRecord::kHiddenFlag) == 0);
  listContext->InitPluginAreas(false);
  for (Handle r = listContext->pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r))
    if (VFormObject* object = VFormObject::OfRecord(r)) object->AttachInWindow(0);
  // The load event comes after the row objects are attached, so its code finds them in place.
  listContext->DispatchFormEvent(kSubformLoadEvent, false);
  if (made) {
    // Applies any change of size since savedArea was taken: a width of 200 then and 260 now moves
    // the list's objects by a dh of 60.
    MoveResize(savedArea, GetRectInWindow(-1));
    // A new list starts in step with its rows and the table's current row,
    // so that the first click on it is not taken for a change to catch up
    // with.
    (void)listContext->Synchronize();
  }
}

// Undoes Attach, with the unload event first, while the row objects are still attached. The
// scroller goes last and the list itself is kept for the next Attach.
void VFormObject_Subform::Detach(SInt32) {
  if (listContext == nullptr) return;
  listContext->DispatchFormEvent(kSubformUnloadEvent, false);
  for (Handle r = listContext->pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r))
    if (VFormObject* object = VFormObject::OfRecord(r)) object->DetachInWindow(0);
  listContext->DeinitPluginAreas(0);
  listContext->SetScroller(nullptr);
}

void VFormObject_Subform::HiddenChanged(bool hidden, const language::commands::VFormObjectRef*) {
  if (listContext != nullptr && listContext->scroller != nullptr)
    listContext->scroller->SetVisible(!hidden, true);
}

// Works from the change in size, not the position: a plain move gives dh and dv of 0, yet the
// window rectangles and bars below are still updated.
void VFormObject_Subform::MoveResize(const Rect& oldRect, const Rect& newRect) {
  if (listContext == nullptr) return;
  const SInt16 dh = SInt16(Width(newRect) - Width(oldRect));
  const SInt16 dv = SInt16(RectHeight(newRect) - RectHeight(oldRect));
  if (dh != 0 || dv != 0) listContext->AreaResizing(dh, dv);
  if (dh != 0) {
    // The objects are moved by the old width and the change, so the list's width may be updated
    // only afterwards. The height follows the same order.
    MoveObjectsForWidthChange(listContext, listContext->areaWidth, dh);
    listContext->SetAreaWidth(SInt16(listContext->areaWidth + dh));
  }
  if (dv != 0) {
    MoveObjectsForHeightChange(listContext, listContext->areaHeight, dv);
    listContext->SetAreaHeight(SInt16(listContext->areaHeight + dv));
  }
  // Even an unchanged size recomputes the limits: the rows may have
  // changed since.
  listContext->UpdateFormScrollLimits(true);
  // Page 0 counts as shown whatever the current page is. On another page the window rectangles and
  // bars are left alone, while the sizes and limits above are already up to date.
  if (pageNumber == 0 || context == nullptr || pageNumber == context->currentPage) {
    for (Handle r = listContext->pageObjects; r != nullptr;
         r = FormObjectRecord::next::GetHandle(r))
      if (VFormObject* object = VFormObject::OfRecord(r)) object->SyncWindowRect();
    if (listContext->scroller != nullptr) listContext->scroller->Relayout();
  }
}

bool VFormObject_Subform::HitTest(Point point, SInt32 row) {
  if (listContext == nullptr) return false;
  const Rect r = GetRectInWindow(row);
  if (PtInRect(point, &r)) return true;
  // The bars lie outside the object's rectangle, so the scroller has to be asked about points
  // beyond it.
  return listContext->scroller != nullptr && listContext->scroller->HitTest(point);
}

bool VFormObject_Subform::CanHaveFocus() { return true; }

// CanHaveFocus answers for this kind of object as a whole; this one also needs a list and the
// record's kTakesFocus flag.
bool VFormObject_Subform::AcceptsFocus(SInt32) {
  return listContext != nullptr && HasFlag(kTakesFocus);
}

bool VFormObject_Subform::RefreshContent(bool) {
  if (listContext != nullptr) listContext->UpdateObjects();
  return false;
}

VFormObject* MakeSubformObject(VFormContext* context, Handle record, SInt32 page) {
  return new VFormObject_Subform(context, record, page);
}

}  // namespace forms
