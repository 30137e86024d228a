/*
 * Runs one loaded form: it turns a form resource into a chain of records, gives those records
 * run-time objects, and then scrolls, searches, updates and draws them. The load calls hand the
 * record to TakeLoadedForm and end in TakeCurrentPage, which sets pageObjects, the list that hit
 * testing, tabbing and drawing walk. Work on the whole form goes through VFormObjectIterator
 * instead, page by page from page 0. Coordinates pass through GetFormBounds and MapFormRect, which
 * subtract the scroll position and, for a subform, go up through the parent contexts. A scroll
 * change resyncs the objects' window rectangles and invalidates the area, and the drawing is done
 * from the topmost context that owns the window.
 */
#include "forms/runtime/ui/VFormContext.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/runtime/FormLookServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/ExternalAreaGate.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormSizing.h"
#include "forms/runtime/ui/VFormObject.h"
#include "forms/runtime/ui/VFormScroller.h"
#include "framework/system/PStrings.h"
#include "framework/system/StyleSheets.h"
#include "framework/system/VRegion.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/views/VPainter.h"
#include "language/core/MethodResources.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "shell/OffscreenDrawing.h"
#include "shell/ProcessContextTable.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {

namespace {

// Where a form list entry keeps what the context copies (after the name and
// the id).
constexpr SInt32 kEntryFormIdOffset = 32;
// The offsets below count from the start of a form list entry; LoadForm reads the numbers there as
// big-endian words.
constexpr SInt32 kEntryMethodIdOffset = 40;
constexpr SInt32 kEntryListSetting1Offset = 218;
constexpr SInt32 kEntryListSetting2Offset = 220;
constexpr SInt32 kEntryMarkersOffset = 222;

// The focus reason of the Tab key.
constexpr SInt16 kTabFocusReason = 2;

// The database's text direction (its 'RTOL' setting in force) that sets
// forms right to left.
constexpr SInt32 kRightToLeftText = 2;

// The program's own forms come in blocks of ids, each with style sheets of
// its own.
constexpr SInt16 kFormIdBlock = 3000;

// Saturates where a plain cast would wrap: 40000 becomes 32767, not -25536, so a far scrolled
// rectangle keeps its edges in order.
SInt16 Clamp16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

// A rectangle with its edges in order: top the smaller of top and bottom,
// left the smaller of left and right.
struct Ordered {
  // The right edge is left out because ComesBefore doesn't need it.
  SInt16 top, left, bottom;
  explicit Ordered(Handle record) {
    const Rect r = FormObjectRecord::GetRect(record);
    top = std::min(r.top, r.bottom);
    bottom = std::max(r.top, r.bottom);
    left = std::min(r.left, r.right);
  }
};

// B comes before A in reading order: entirely above, or in the same row (A
// at most a pixel above B) and further left.
bool ComesBefore(Handle b, Handle a) {
  // With A's top at 20, a B that ends at 18 is entirely above (19 < 20). A B that ends at 19 is
  // not, so the left edges decide. The row rule is not transitive: three overlapping rectangles
  // can each come before the next in a circle, which is why SortPageObjects limits its passes.
  const Ordered ra(a), rb(b);
  return rb.bottom + 1 < ra.top || (ra.top >= rb.top - 1 && rb.left < ra.left);
}

}  // namespace

// ---- VFormWindow

VFormWindow::VFormWindow(VFrame* ownerFrame, SInt16 type, bool sizeBox, bool zoomBox, bool closeBox)
    : VWindow(ownerFrame, type, sizeBox, zoomBox, closeBox) {}

VFormWindow::VFormWindow(VFrame* ownerFrame, WindowRef window) : VWindow(ownerFrame, window) {}

// The context may already point to another window, or have cut the link as SetFormWindow does, so
// its pointer is cleared just when it still names this one.
VFormWindow::~VFormWindow() {
  if (formContext_ != nullptr && formContext_->window == this) formContext_->window = nullptr;
}

// Narrows the window's visible region to the form's bounds. IntersectRect takes left, top, width
// and height, not four edges.
void VFormWindow::GetVisibleRegion(VRegion& out) {
  VWindow::GetVisibleRegion(out);
  if (formContext_ == nullptr) return;
  Rect bounds;
  formContext_->GetFormBounds(&bounds, false);
  out.IntersectRect(bounds.left, bounds.top, bounds.right - bounds.left,
                    bounds.bottom - bounds.top);
}

// ---- construction

VFormContext::VFormContext(TableStructure* givenTable, bool givenListMode) {
  Init(givenTable, nullptr, givenListMode);
}

// A context made with a parent starts in list mode; the other constructor lets the caller choose.
VFormContext::VFormContext(TableStructure* givenTable, VFormContext* givenParent) {
  Init(givenTable, givenParent, true);
}

// Shared by both constructors. It loads no form: form and pageObjects get their values from the
// load calls.
void VFormContext::Init(TableStructure* givenTable, VFormContext* givenParent, bool givenListMode) {
  parent = givenParent;
  table = givenTable;
  listMode = givenListMode ? 1 : 0;
  processRecord = shell::CurrentProcessRecord();
  TableStructureList& open = OpenTableStructures();
  // Without a table given, the first open one stands in; the list counts from 1.
  if (table == nullptr && open.Count() > 0) table = open.Structure(1);
  // NewTableContext answers none without an open table or the running
  // process's table states.
  if (table != nullptr) tableContext = NewTableContext(table);
  // Allocated once and kept for the life of the context; DrawForm empties and refills it at each
  // drawing.
  opaqueRegion = NewRgn();
}

// The order matters. The scroller is told to forget this context before its reference is dropped,
// since another holder may keep it alive. The form goes before the window, so SetFormWindow finds
// form null and doesn't walk freed records. The table context is released after the objects are
// gone.
VFormContext::~VFormContext() {
  if (scroller != nullptr) scroller->ForgetContext();
  SetScroller(nullptr);
  if (triggerCode != nullptr) language::DisposeMethodLines(triggerCode);
  if (formMethod != nullptr) language::DisposeMethodLines(formMethod);
  DisposeForm();
  SetFormWindow(nullptr);
  if (tableContext != nullptr) tableContext->Release();
  if (opaqueRegion != nullptr) DisposeRgn(opaqueRegion);
}

// Frees the objects and the records but leaves the method lines, the markers and the page number,
// which ReloadForm relies on.
void VFormContext::DisposeForm() {
  if (form == nullptr) return;
  // The run-time objects go before their records: each forgets itself in
  // the registry, so no record's slot outlives its object.
  std::vector<VFormObject*> objects;
  // The objects are gathered first and deleted after the walk, so no deletion happens while the
  // iterator is still following the records.
  for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next())
    if (VFormObject* object = VFormObject::OfRecord(it.Current())) objects.push_back(object);
  for (VFormObject* object : objects) delete object;
  DisposeObjectList(form);
  form = nullptr;
  pageObjects = nullptr;
}

// ---- virtual operations

saisierec* VFormContext::GetEnclosingInputContext() {
  // The question climbs the parent chain until a context that overrides this answers; a top
  // context without an override ends it with null.
  return parent != nullptr ? parent->GetEnclosingInputContext() : nullptr;
}

FormDialogRecord* VFormContext::GetFormDialog() { return nullptr; }

// By default the whole form scrolls, so both direction flags are ignored.
void VFormContext::GetScrollArea(Rect* out, bool, bool) { GetFormBounds(out, false); }

// Takes the largest width and the largest height separately, so they may come from different
// pages: 300 by 500 and 400 by 200 give 400 by 500, less the scroll bars. Without a form the
// result can be negative, which UpdateFormScrollLimits raises to 0.
void VFormContext::GetLargestPageSize(SInt32* width, SInt32* height) {
  SInt32 w = 0, h = 0;
  if (form != nullptr) {
    for (SInt32 page = FormRecord::pageCount::Get(form); page >= 1; --page) {
      SInt16 pw = 0, ph = 0;
      ComputeFormWindowSize(form, GetFormPageObjects(form, SInt16(page)), &pw, &ph);
      w = std::max<SInt32>(w, pw);
      h = std::max<SInt32>(h, ph);
    }
    // Asking for a page's objects may link page 0's tail to that page's list, and the loop ended
    // on page 1. Asking again for the current page puts its chain back.
    pageObjects = GetFormPageObjects(form, SInt16(currentPage));
  }
  *width = w - GetVScrollBarWidth();
  *height = h - GetHScrollBarHeight();
}

void VFormContext::AreaResizing(SInt16, SInt16) {}

bool VFormContext::EndOpenRowForSplitter() { return true; }
void VFormContext::SplitterTracking(bool) {}
void VFormContext::RunSplitterClick(VFormObject*) {}

SInt16 VFormContext::GetScrollStepH() { return 10; }
SInt16 VFormContext::GetScrollStepV() { return 10; }

// Measured on the scroll area rather than the form bounds, so a context that overrides
// GetScrollArea changes the scroll limits too.
SInt16 VFormContext::GetVisibleWidth() {
  Rect r;
  GetScrollArea(&r, true, false);
  return Clamp16(SInt32(r.right) - r.left);
}

SInt16 VFormContext::GetVisibleHeight() {
  Rect r;
  GetScrollArea(&r, false, true);
  return Clamp16(SInt32(r.bottom) - r.top);
}

// Brings the span l to r into the area L to R, both in window coordinates, and tells whether the
// position really changed. The sums are made in 64 bits and clamped before they go back to 32.
bool VFormContext::ScrollToShowH(SInt64 l, SInt64 r, SInt64 L, SInt64 R) {
  if (l >= L && r <= R) return false;
  const bool wider = R - L > r - l;
  const SInt64 m = wider ? 10 : 0;
  // An item at least as wide as the area can't fit, so it is scrolled just when its left edge lies
  // outside. One that starts inside stays put.
  if (!(wider || l < L || l > R)) return false;
  const SInt32 before = scrollH;
  // A narrower item lands 10 pixels inside the edge: with L at 0 and l at -20 the scroll drops by
  // 30 and the item starts at 10. For a wider item the margin is 0 and the left edges meet.
  if (l < L) {
    SetScrollH(ClampScroll(SInt64(scrollH) - (L - l + m)), true, false);
  } else if (r > R) {
    // For an area of 0 to 100 and an item at 120 to 150, g is 150 - 100 + 10 = 60, which brings
    // the item to 60 to 90.
    SInt64 g = r - R + m;
    if (l - g < L) g = l >= R ? l - L + m : 0;
    if (g > 0) SetScrollH(ClampScroll(SInt64(scrollH) + g), true, false);
  }
  // SetScrollH clamps to the form's limits, so a request can end without movement; comparing
  // positions tells the caller whether a redraw is due.
  return scrollH != before;
}

bool VFormContext::ScrollToShowV(SInt64 t, SInt64 b, SInt64 T, SInt64 B) {
  if (t >= T && b <= B) return false;
  // A band taller than the area that covers it stays where it is.
  if (!(B - T > b - t || t > T || b < B)) return false;
  const SInt32 before = scrollV;
  // With T at 0, B at 200 and a band at 190 to 215, the scroll grows by 15 + 10 = 25 and the band
  // lands at 165 to 190. A top above the area is handled first and lands 10 pixels below T.
  if (t < T)
    SetScrollV(ClampScroll(SInt64(scrollV) - (T - t + 10)), true, false);
  else
    SetScrollV(ClampScroll(SInt64(scrollV) + (b - B) + 10), true, false);
  return scrollV != before;
}

// The rectangle is mapped once, before either scroll. That is sound because a horizontal scroll
// leaves top and bottom unchanged.
void VFormContext::ScrollToShow(const Rect& rect, SInt32 row) {
  Rect mapped, area;
  MapFormRect(&mapped, rect, row);
  GetFormBounds(&area, false);
  const bool scrolledH = ScrollToShowH(mapped.left, mapped.right, area.left, area.right);
  const bool scrolledV = ScrollToShowV(mapped.top, mapped.bottom, area.top, area.bottom);
  // Both scrolls were asked not to redraw at once, so one invalidation here covers a diagonal
  // move.
  if (scrolledH || scrolledV) {
    Rect scrollArea;
    GetScrollArea(&scrollArea, scrolledH, scrolledV);
    InvalidateOwnerRect(scrollArea);
  }
}

bool VFormContext::AskParent() { return parent != nullptr && parent->AskParent(); }

// Turns form coordinates into window coordinates: with the form's top at 30 and scrollV at 100, an
// object at 150 shows at 80. The row is ignored here; a context that repeats its objects by row
// has to override this.
void VFormContext::MapFormRect(Rect* out, const Rect& rect, SInt32) {
  Rect bounds;
  GetFormBounds(&bounds, false);
  const SInt32 dh = SInt32(bounds.left) - scrollH;
  const SInt32 dv = SInt32(bounds.top) - scrollV;
  out->top = Clamp16(rect.top + dv);
  out->left = Clamp16(rect.left + dh);
  out->bottom = Clamp16(rect.bottom + dv);
  out->right = Clamp16(rect.right + dh);
}

// Forces the markers into order from header to footer. Each repair relies on the one before, so
// the sequence must stay: 50, 40, 45, 30 becomes 50, 51, 51, 51.
void VFormContext::ClampBounds(SInt16 m[kFormMarkerCount]) {
  if (m[kHeaderMarker] < 0) m[kHeaderMarker] = 0;
  if (m[kDetailMarker] < m[kHeaderMarker]) m[kDetailMarker] = Clamp16(m[kHeaderMarker] + 1);
  if (m[kBreakMarker] < m[kDetailMarker]) m[kBreakMarker] = m[kDetailMarker];
  if (m[kFooterMarker] < m[kBreakMarker]) m[kFooterMarker] = m[kBreakMarker];
}

// The objects' window rectangles are brought up to date before anything is drawn; an immediate
// update would otherwise draw with the old positions.
void VFormContext::Scrolled(SInt32 dx, SInt32 dy, bool redrawNow) {
  for (Handle r = pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r))
    if (VFormObject* object = VFormObject::OfRecord(r)) object->SyncWindowRect();
  Rect area;
  GetScrollArea(&area, dx != 0, dy != 0);
  InvalidateOwnerRect(area);
  if (redrawNow) UpdateOwnerWindowNow();
}

// ---- loading

bool VFormContext::TakeCurrentPage() {
  // Common end of the load calls. It also runs when the form was already loaded, so calling a
  // loader twice just takes the page again. A page without objects answers false, the same as a
  // failed load.
  if (form == nullptr) return false;
  if (currentPage == 0) currentPage = 1;
  pageObjects = GetFormPageObjects(form, SInt16(currentPage));
  ClampBounds(markers);
  return pageObjects != nullptr;
}

// Loads at most once: with a form present the reference is ignored. The ids and the name are set
// before the resource is read, so they stay set even when the load fails and form remains null.
bool VFormContext::LoadForm(const language::TableFormRef* ref, bool loadMethods) {
  if (form == nullptr && ref != nullptr && ref->formId != 0) {
    const UInt8* entry = nullptr;
    const SInt16 position = language::FindFormById(table, ref->formId, &entry);
    if (position > 0 && entry != nullptr) {
      formId = SInt16(platform::ReadBE16(entry + kEntryFormIdOffset));
      formMethodId = SInt16(platform::ReadBE16(entry + kEntryMethodIdOffset));
      triggerId = table->TriggerMethodId();
      // The name is a Pascal string with its length in the first byte; it is cut to 31 characters.
      const UInt8 n = std::min<UInt8>(ref->name[0], 31);
      formName[0] = n;
      std::memcpy(formName + 1, ref->name + 1, n);
      (void)LoadFormResource(formId, nullptr, true);
      if (TakeLoadedForm()) {
        if (loadMethods) {
          if (triggerId != 0)
            triggerCode = language::LoadMethodResource(triggerId, &triggerLines, nullptr);
          if (formMethodId != 0)
            formMethod = language::LoadMethodResource(formMethodId, &formMethodLines, nullptr);
        }
        // List forms alone take the band settings. The markers are converted word by word, while
        // the bytes after the last marker are copied as they stand. TakeCurrentPage then puts the
        // markers in order.
        if (listMode) {
          listSetting1 = SInt16(platform::ReadBE16(entry + kEntryListSetting1Offset));
          listSetting2 = SInt16(platform::ReadBE16(entry + kEntryListSetting2Offset));
          for (SInt32 i = 0; i < kFormMarkerCount; ++i)
            markers[i] = SInt16(platform::ReadBE16(entry + kEntryMarkersOffset + 2 * i));
          std::memcpy(listSettings, entry + kEntryMarkersOffset + 2 * kFormMarkerCount,
                      kFormListSettingsBytes);
        }
      }
    }
  }
  return TakeCurrentPage();
}

bool VFormContext::LoadFormById(SInt16 id, SInt16 methodId, SInt16* homeFile) {
  if (homeFile != nullptr) *homeFile = 0;
  if (form == nullptr) {
    formId = id;
    triggerId = 0;
    formMethodId = methodId;
    // The program's own dialogs always show their texts resolved, whatever
    // the running process keeps, in the style sheets of their block of ids.
    shell::taskuser* process = shell::CurrentProcessRecord();
    // The flag belongs to the running process, not to the form, so the old value must be put back
    // after the load.
    const UInt8 keep = process != nullptr ? process->keepUnresolvedReferences : 0;
    if (process != nullptr) process->keepUnresolvedReferences = 0;
    // Integer division finds the start of the block: id 7250 gives 2 * 3000 = 6000. The previous
    // sheets are restored as soon as the resource is read.
    Handle sheets = SelectStyleSheets(SInt16(id / kFormIdBlock * kFormIdBlock));
    const SInt16 home = LoadFormResource(id, nullptr, true);
    RestoreStyleSheets(sheets);
    if (process != nullptr) process->keepUnresolvedReferences = keep;
    if (homeFile != nullptr) *homeFile = home;
    (void)TakeLoadedForm();
    // DisposeForm keeps the method lines, so a method already held is not loaded again, which
    // would lose the first copy.
    if (formMethodId != 0 && formMethod == nullptr)
      formMethod = language::LoadMethodResource(formMethodId, &formMethodLines, nullptr);
    // Keeps the rule that after this load a nonzero formMethodId comes with loaded method lines.
    if (formMethod == nullptr) formMethodId = 0;
  }
  return TakeCurrentPage();
}

// Reads the same form id again, with fresh records and objects. Record handles and object pointers
// kept by a caller are dead afterwards. The method lines and currentPage carry over.
bool VFormContext::ReloadForm(bool) {
  if (form != nullptr) {
    DisposeForm();
    (void)LoadFormResource(formId, nullptr, true);
    (void)TakeLoadedForm();
  }
  return TakeCurrentPage();
}

// Takes over the record the loader left behind. A record that is not a form is freed here, since
// nothing else would hold it.
bool VFormContext::TakeLoadedForm() {
  Handle loaded = LastLoadedForm();
  if (loaded == nullptr) return false;
  if (FormObjectRecord::kind::Get(loaded) != kFormObject) {
    DisposeObjectList(loaded);
    return false;
  }
  // The member form is still null while the objects are made, so code that runs during their
  // creation can't count on it.
  BuildFormObjects(loaded);
  form = loaded;
  return true;
}

void VFormContext::BuildFormObjects(Handle formRecord) {
  if (formRecord == nullptr || FormObjectRecord::kind::Get(formRecord) != kFormObject) return;
  // Each page's own range, first to last: page 0's tail may be linked into
  // a page's list, which must not give its records a second object.
  for (VFormObjectIterator it(formRecord); it.Current() != nullptr; it.Next())
    (void)MakeFormObject(this, it.Current(), it.Page());
}

// The context owns its window: the old one is deleted here. Passing the present window must do
// nothing, or it would be deleted while still in use.
void VFormContext::SetFormWindow(VFormWindow* newWindow) {
  if (window == newWindow) return;
  VFormWindow* old = window;
  window = newWindow;
  if (old != nullptr) {
    // The link is cut first, so the old window's destructor leaves this context alone. The objects
    // are then told while the old window still exists, and the delete comes last.
    old->SetFormContextLink(nullptr);
    if (form != nullptr)
      for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next())
        if (VFormObject* object = VFormObject::OfRecord(it.Current()))
          object->OwnerWindowGoing(old);
    delete old;
  }
  if (newWindow != nullptr) newWindow->SetFormContextLink(this);
}

// The entry is zeroed first, so a caller that gets false still has defined contents.
bool VFormContext::GetFormEntry(UInt8 entry[270]) {
  std::memset(entry, 0, language::kFormListEntrySize);
  if (table == nullptr) return false;
  const std::vector<UInt8>& list = table->formList;
  if (list.size() < size_t(language::kFormListHeaderSize)) return false;
  const SInt32 room =
      SInt32((list.size() - language::kFormListHeaderSize) / language::kFormListEntrySize);
  // The stored count is not taken beyond what the bytes can hold: a count of 5 over room for 3
  // entries reads 3. A negative count skips the loop.
  const SInt32 count = std::min<SInt32>(SInt16(platform::ReadBE16(list.data())), room);
  // Runs from the last entry to the first, so of two entries with the same id the later one is
  // taken.
  for (SInt32 i = count - 1; i >= 0; --i) {
    const UInt8* e = list.data() + language::kFormListHeaderSize + i * language::kFormListEntrySize;
    if (SInt16(platform::ReadBE16(e + kEntryFormIdOffset)) != formId) continue;
    std::memcpy(entry, e, language::kFormListEntrySize);
    return true;
  }
  return false;
}

// ---- pages and objects

void VFormContext::SetCurrentPage(SInt32 page) {
  // For the same page nothing is relinked; code that changes the page's list must set pageObjects
  // itself, as SortPageObjects does.
  if (page == currentPage) return;
  currentPage = page;
  pageObjects = GetFormPageObjects(form, SInt16(page));
}

// Puts the current page's records in reading order by relinking them. The records themselves stay
// where they are, so their objects remain attached. Page 0 is not sorted.
void VFormContext::SortPageObjects() {
  if (form == nullptr || currentPage < 1) return;
  Handle first = FormRecord::PageFirst(form, currentPage);
  Handle last = FormRecord::PageLast(form, currentPage);
  if (first == nullptr || last == nullptr) return;
  std::vector<Handle> records;
  for (Handle r = first; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    records.push_back(r);
    if (r == last) break;
  }
  // What follows the page's last record is remembered, so the new last record can be tied to the
  // same continuation.
  const Handle after = FormObjectRecord::next::GetHandle(last);
  // The rule is a bubble of neighbours; a damaged form whose rectangles make
  // it cycle stops after as many passes as a sound order ever needs.
  const size_t n = records.size();
  for (size_t pass = 0; pass <= n; ++pass) {
    bool exchanged = false;
    for (size_t i = 0; i + 1 < n;) {
      if (ComesBefore(records[i + 1], records[i])) {
        std::swap(records[i], records[i + 1]);
        exchanged = true;
        // After an exchange both places are skipped, so a record moves at most one place a pass.
        // Three records in reverse, 3 2 1, go to 2 3 1, then 2 1 3, then 1 2 3, and a fourth pass
        // finds nothing to do: the n + 1 passes the loop allows.
        i += 2;
      } else {
        i += 1;
      }
    }
    if (!exchanged) break;
  }
  // The links are rewritten from the vector, then the page table gets the new ends. All three must
  // agree, because VFormObjectIterator finds a page's range from its first and last records.
  for (size_t i = 0; i + 1 < n; ++i) FormObjectRecord::next::Set(records[i], records[i + 1]);
  FormObjectRecord::next::Set(records.back(), after);
  FormRecord::SetPageFirst(form, currentPage, records.front());
  FormRecord::SetPageLast(form, currentPage, records.back());
  pageObjects = GetFormPageObjects(form, SInt16(currentPage));
}

// A null record means start at the front. With wrap, a page of one record answers null rather than
// the record itself.
Handle VFormContext::NextRecordInPage(Handle record, bool wrap) {
  if (record == nullptr) return pageObjects;
  Handle next = FormObjectRecord::next::GetHandle(record);
  if (next != nullptr || !wrap) return next;
  return pageObjects == record ? nullptr : pageObjects;
}

// A null record answers the last one, whatever wrap says. The first record, or one not on this
// page, answers the last one just with wrap. On a page of one record that is the record itself, so
// callers compare the answer with their start.
Handle VFormContext::PreviousRecordInPage(Handle record, bool wrap) {
  Handle previous = nullptr;
  Handle r = pageObjects;
  for (; r != nullptr && r != record; r = FormObjectRecord::next::GetHandle(r)) previous = r;
  if (record == nullptr) return previous;
  if (r == record && previous != nullptr) return previous;
  if (!wrap) return nullptr;
  Handle lastRecord = nullptr;
  for (Handle q = pageObjects; q != nullptr; q = FormObjectRecord::next::GetHandle(q))
    lastRecord = q;
  return lastRecord;
}

bool VFormContext::RecordAcceptsFocus(Handle record, SInt16 reason) {
  if (record == nullptr) return false;
  VFormObject* object = VFormObject::OfRecord(record);
  return object != nullptr && object->AcceptsFocusAt(reason, -1);
}

bool VFormContext::GetTableParent(TableState** state, SInt16* field) {
  if (tableContext == nullptr) {
    *state = nullptr;
    *field = 0;
    return false;
  }
  return tableContext->GetParent(state, field);
}

SInt32 VFormContext::PageListLength() const {
  SInt32 n = 0;
  for (Handle r = pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) ++n;
  return n;
}

// The step count ends the walk when coming back to the start can't: with a null start, or a record
// outside this page's list, r would never equal record. On a page of 4 at most 4 records are
// tried.
Handle VFormContext::NextTabObject(Handle record, bool wrap) {
  Handle r = record;
  for (SInt32 steps = PageListLength(); steps > 0; --steps) {
    r = NextRecordInPage(r, wrap);
    if (r == nullptr || r == record) return nullptr;
    if (RecordAcceptsFocus(r, kTabFocusReason)) return r;
  }
  return nullptr;
}

VFormObject* VFormContext::NextTabFormObject(VFormObject* object, bool wrap) {
  Handle r = NextTabObject(object != nullptr ? object->GetObjectRecord() : nullptr, wrap);
  return r != nullptr ? VFormObject::OfRecord(r) : nullptr;
}

VFormObject* VFormContext::PreviousTabFormObject(VFormObject* object, bool wrap) {
  Handle record = object != nullptr ? object->GetObjectRecord() : nullptr;
  Handle r = record;
  for (SInt32 steps = PageListLength(); steps > 0; --steps) {
    r = PreviousRecordInPage(r, wrap);
    if (r == nullptr || r == record) return nullptr;
    if (RecordAcceptsFocus(r, kTabFocusReason)) return VFormObject::OfRecord(r);
  }
  return nullptr;
}

// The search goes on after a hit because later records are drawn over earlier ones: the last match
// is the one on top. With focusableOnly, an object that can't take the focus lets the one beneath
// be found.
VFormObject* VFormContext::FindObjectAtPoint(Point point, bool focusableOnly) {
  VFormObject* found = nullptr;
  for (Handle r = pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    VFormObject* object = VFormObject::OfRecord(r);
    if (object == nullptr || !object->HitTestIfVisible(point, -1)) continue;
    if (focusableOnly && !object->CanFocusAt(-1)) continue;
    found = object;
  }
  return found;
}

VFormObject* VFormContext::FindShortcutObject(const EventRecord& event, bool withDefaultButton) {
  if (event.what != keyDown && event.what != autoKey) return nullptr;
  // 0x1B00 is 0x0100 + 0x0200 + 0x0800 + 0x1000. The caps lock bit, 0x0400, is left out, so caps
  // lock doesn't stop a shortcut from matching.
  constexpr UInt16 kShortcutModifiers = 0x1B00;  // command, shift, option, control
  constexpr UInt8 kDefaultButtonKind = 28;
  constexpr UInt8 kFunctionKeyChar = 16;
  const UInt8 ch = UInt8(event.message & charCodeMask);
  const UInt8 keyCode = UInt8((event.message & keyCodeMask) >> 8);
  const UInt16 modifiers = UInt16(event.modifiers & kShortcutModifiers);
  for (Handle r = pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    if (FormObjectRecord::kind::Get(r) != kVariableObject) continue;
    VFormObject* object = VFormObject::OfRecord(r);
    if (object == nullptr) continue;
    // The two searches are separate: in this mode shortcuts are not looked at, so a caller that
    // wants both has to call twice.
    if (withDefaultButton) {
      if (VariableObjectRecord::displayKind::Get(r) == kDefaultButtonKind) return object;
      continue;
    }
    const UInt8 shortcut = VariableObjectRecord::shortcutChar::Get(r);
    // A shortcut of 0 means none is set. Both characters are folded to upper case, so the shift
    // state counts through the modifiers alone.
    if (shortcut == 0 || UpperCharKeepMarks(shortcut) != UpperCharKeepMarks(ch)) continue;
    if ((VariableObjectRecord::shortcutModifiers::Get(r) & kShortcutModifiers) != modifiers)
      continue;
    // Function keys share the character code 16, so for them the key code tells one from another.
    // For other characters the key code is ignored.
    if (ch == kFunctionKeyChar && VariableObjectRecord::shortcutKeyCode::Get(r) != keyCode)
      continue;
    // A disabled object's shortcut does nothing; a later one may match.
    if (object->HasNoValue()) continue;
    return object;
  }
  return nullptr;
}

void VFormContext::ResetObjects() {
  // Only a data-entry form of a record just created loads its objects'
  // default values.
  RecordBuffer* current = !listMode && GetFormDialog() == nullptr && tableContext != nullptr
                              ? tableContext->GetCurrentRecord()
                              : nullptr;
  // Without a current record the flag is false, and the objects are still reset.
  const bool fresh = current != nullptr && current->IsNew();
  for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next())
    if (VFormObject* object = VFormObject::OfRecord(it.Current()))
      object->CallResetForRecord(fresh);
}

// Every plug-in area object of the form, page 0 and every page.
void VFormContext::InitPluginAreas(bool flag) {
  // OfRecord may answer null for a record without an object; dynamic_cast turns that into null
  // too, so one test covers both cases.
  for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next())
    if (auto* area = dynamic_cast<IExternalAreaObject*>(VFormObject::OfRecord(it.Current())))
      area->InitArea(flag ? 1 : 0);
}
void VFormContext::DeinitPluginAreas(SInt16 eventCode) {
  for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next())
    if (auto* area = dynamic_cast<IExternalAreaObject*>(VFormObject::OfRecord(it.Current())))
      area->DeinitArea(eventCode);
}
void VFormContext::NotifyPluginAreasClosing(bool cancelled) {
  for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next())
    if (auto* area = dynamic_cast<IExternalAreaObject*>(VFormObject::OfRecord(it.Current())))
      area->NotifyClosing(cancelled);
}

// Null is a normal answer, for an unknown scope as well as for another process's locals, so
// callers must test for it.
VQ7Variables* VFormContext::GetVariableTable(SInt16 scope) {
  switch (scope) {
    case kLocalScope:
      // Locals belong to the building process's running method: another
      // process running meanwhile must not lend the form its own.
      if (processRecord != nullptr && processRecord != shell::CurrentProcessRecord())
        return nullptr;
      return LocalVariableTable();
    case kProcessScope: return ProcessVariableTable();
    case kInterprocessScope: return InterprocessVariableTable();
    default: return nullptr;
  }
}

bool VFormContext::UsesRightToLeft() {
  // A program dialog keeps the program's own direction: no program-wide
  // switch lets it take the database's.
  if (GetFormDialog() != nullptr) return false;
  if (DatabaseParameters().textDirection != kRightToLeftText) return false;
  // The form's own option must be 0 for the database's direction to apply; another value keeps the
  // form out of it.
  return form != nullptr && FormRecord::directionOption::Get(form) == 0;
}

// ---- geometry and scrolling

VFormObject* VFormContext::GetParentSubformObject() { return nullptr; }

// A form without a parent subform lies at the context's own area. A subform takes its position
// from its object in the parent and its size from its own area fields, then is mapped through the
// parent, which repeats for nested subforms.
void VFormContext::GetFormBounds(Rect* out, bool clipToParent) {
  VFormObject* subform = parent != nullptr ? GetParentSubformObject() : nullptr;
  if (subform == nullptr) {
    out->left = areaLeft;
    out->top = areaTop;
    out->right = Clamp16(SInt32(areaLeft) + areaWidth);
    out->bottom = Clamp16(SInt32(areaTop) + areaHeight);
    return;
  }
  // An object at left 100 with an areaWidth of 200 gives 100 to 300; a parent at left 0 scrolled
  // by 40 shows it at 60 to 260.
  Rect r = subform->GetRecordRect();
  r.right = Clamp16(SInt32(r.left) + areaWidth);
  r.bottom = Clamp16(SInt32(r.top) + areaHeight);
  parent->MapFormRect(out, r, -1);
  if (!clipToParent) return;
  Rect outer;
  parent->GetFormBounds(&outer, false);
  if (!SectRect(out, &outer, out)) *out = Rect{0, 0, 0, 0};
}

// A form 800 wide in a visible width of 500 can scroll by 300; one that fits gives 0, not a
// negative limit.
SInt32 VFormContext::GetMaxScrollH() {
  return std::max<SInt32>(0, scrollWidth - GetVisibleWidth());
}
SInt32 VFormContext::GetMaxScrollV() {
  return std::max<SInt32>(0, scrollHeight - GetVisibleHeight());
}

void VFormContext::SetScrollH(SInt32 value, bool updateScroller, bool redrawNow) {
  value = std::clamp<SInt32>(value, 0, GetMaxScrollH());
  if (value == scrollH) return;
  VFormWindow* owner = GetOwnerFrame();
  // Areas already waiting to be redrawn were recorded for the old position, so they are drawn
  // before scrollH changes.
  if (redrawNow && owner != nullptr && shell::WindowHasPendingUpdate(owner->GetWindowRef()))
    UpdateOwnerWindowNow();
  const SInt32 old = scrollH;
  // The new value must be stored before the scroller and Scrolled run, since MapFormRect reads it
  // to place the objects.
  scrollH = value;
  if (updateScroller && scroller != nullptr) scroller->UpdateHorizontal();
  Scrolled(value - old, 0, redrawNow);
}

void VFormContext::SetScrollV(SInt32 value, bool updateScroller, bool redrawNow) {
  // The same steps as SetScrollH for the other direction; the two should be changed together.
  value = std::clamp<SInt32>(value, 0, GetMaxScrollV());
  if (value == scrollV) return;
  VFormWindow* owner = GetOwnerFrame();
  if (redrawNow && owner != nullptr && shell::WindowHasPendingUpdate(owner->GetWindowRef()))
    UpdateOwnerWindowNow();
  const SInt32 old = scrollV;
  scrollV = value;
  if (updateScroller && scroller != nullptr) scroller->UpdateVertical();
  Scrolled(0, value - old, redrawNow);
}

void VFormContext::UpdateFormScrollLimits(bool force) {
  // The stamps make repeated calls cheap: nothing is measured until sizeStamp moves or the caller
  // forces it.
  if (!force && sizeStamp == sizeStampSeen) return;
  SInt32 w = 0, h = 0;
  GetLargestPageSize(&w, &h);
  scrollWidth = std::max<SInt32>(w, 0);
  scrollHeight = std::max<SInt32>(h, 0);
  if (scroller != nullptr) scroller->Relayout();
  // Taken last, so a stamp change made during the relayout counts as seen and doesn't start
  // another round.
  sizeStampSeen = sizeStamp;
}

bool VFormContext::AllowsScrollBars() {
  return form != nullptr && FormRecord::resizable::Get(form) != 0;
}
bool VFormContext::WantsHorizontalScrollBar() {
  if (!AllowsScrollBars()) return false;
  // A nonzero mode decides alone: 1 asks for the bar, another value refuses it.
  if (hScrollBarMode != 0) return hScrollBarMode == 1;
  return scroller == nullptr || scroller->horizontalBar == nullptr;
}
bool VFormContext::WantsVerticalScrollBar() {
  if (!AllowsScrollBars()) return false;
  if (vScrollBarMode != 0) return vScrollBarMode == 1;
  return scroller == nullptr || scroller->verticalBar == nullptr;
}
// The room the scroller's bars take. Without a scroller, the bars a
// data-entry context asks for will count once data entry lands; until then
// there are none.
SInt16 VFormContext::GetVScrollBarWidth() {
  return parent == nullptr && scroller != nullptr && scroller->verticalBar != nullptr
             ? GetScrollBarWidth()
             : SInt16(0);
}
SInt16 VFormContext::GetHScrollBarHeight() {
  return parent == nullptr && scroller != nullptr && scroller->horizontalBar != nullptr
             ? GetScrollBarWidth()
             : SInt16(0);
}

void VFormContext::SetScroller(VFormScroller* newScroller) {
  if (newScroller == scroller) return;
  // The new scroller is retained before the old one is released, so the context doesn't hold an
  // unretained pointer at any point. The test above keeps a repeated call from changing the count.
  if (newScroller != nullptr) newScroller->Retain();
  VFormScroller* old = scroller;
  scroller = newScroller;
  if (old != nullptr) old->Release();
}

// ---- window helpers

VFormWindow* VFormContext::GetOwnerFrame() {
  // Subform contexts usually have no window of their own, so the nearest ancestor with one
  // answers.
  for (VFormContext* c = this; c != nullptr; c = c->parent)
    if (c->window != nullptr) return c->window;
  return nullptr;
}

bool VFormContext::IsOwnerWindowActive() {
  VFormContext* top = this;
  while (top->parent != nullptr) top = top->parent;
  // A form without a window has nothing that could be inactive, so it counts as active. The tests
  // after this stop at the first that applies.
  if (top->window == nullptr) return true;
  // In the background no window of the program is active.
  if (shell::Routing().appSuspended) return false;
  WindowRef ref = top->window->GetWindowRef();
  if (ref == shell::GetFrontModalWindow()) return true;
  if (shell::IsFloatingLayerWindow(ref) || shell::IsModalAppWindow(ref)) return true;
  return top->activeHolds != 0;
}

bool VFormContext::OwnerWindowIsModal() {
  VFormWindow* owner = GetOwnerFrame();
  return owner != nullptr && shell::IsModalAppWindow(owner->GetWindowRef());
}

// Draws from the top context even when a subform asked, because the update covers the whole
// window. The port is set first, since DrawForm paints into the current one, and the caller's port
// is put back at the end.
void VFormContext::UpdateOwnerWindowNow() {
  VFormContext* top = this;
  while (top->parent != nullptr) top = top->parent;
  if (top->window == nullptr) return;
  WindowRef ref = top->window->GetWindowRef();
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(ref);
  shell::BeginWindowUpdate(ref);
  top->DrawForm(nullptr);
  (void)shell::EndWindowUpdate(ref);
  SetPort(saved);
}

void VFormContext::InvalidateOwnerRect(const Rect& rect) {
  if (EmptyRect(&rect)) return;
  if (VFormWindow* owner = GetOwnerFrame())
    shell::AddWindowUpdateRect(owner->GetWindowRef(), &rect);
}

void VFormContext::InvalidateOwnerRegion(RgnHandle region) {
  if (region == nullptr || EmptyRgn(region)) return;
  if (VFormWindow* owner = GetOwnerFrame())
    shell::AddWindowUpdateRegion(owner->GetWindowRef(), region);
}

void VFormContext::LockOwnerWindowUpdates(bool release) {
  if (VFormWindow* owner = GetOwnerFrame())
    shell::BlockWindowUpdates(owner->GetWindowRef(), release);
}

// ---- drawing

void VFormContext::DrawForm(RgnHandle area) {
  GrafPtr port = nullptr;
  GetPort(&port);
  if (port == nullptr) return;
  RgnHandle region = NewRgn();
  RgnHandle savedClip = NewRgn();
  RgnHandle formRegion = NewRgn();
  // If a region can't be allocated, nothing is painted and those obtained are freed.
  if (region == nullptr || savedClip == nullptr || formRegion == nullptr) {
    if (region) DisposeRgn(region);
    if (savedClip) DisposeRgn(savedClip);
    if (formRegion) DisposeRgn(formRegion);
    return;
  }
  GetPortVisibleRegion(port, region);
  if (area != nullptr) SectRgn(region, area, region);
  if (!EmptyRgn(region)) {
    GetClip(savedClip);
    // Objects that paint themselves (native controls) are left out, so the
    // form never paints over them.
    SetEmptyRgn(opaqueRegion);
    for (Handle r = pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
      VFormObject* object = VFormObject::OfRecord(r);
      if (object != nullptr && !object->IsHidden()) object->AddToExcludedRegion(opaqueRegion);
    }
    DiffRgn(region, opaqueRegion, region);
    SetClip(region);
    Rect bounds;
    // Clipped to the parent, so a subform partly scrolled out of view doesn't paint over its
    // surroundings. With no overlap the bounds are zeros and the form region is empty.
    GetFormBounds(&bounds, true);
    RectRgn(formRegion, &bounds);
    SectRgn(formRegion, region, formRegion);
    if (!EmptyRgn(formRegion)) {
      Rect box;
      // The offscreen drawing is limited to the box around what is really painted, not the whole
      // form.
      GetRegionBounds(formRegion, &box);
      shell::BeginOffscreenDraw(&box);
      if (auto paint = FormLookServices().drawInterfaceRect)
        paint(form != nullptr ? FormRecord::formLook::Get(form) : nullptr, 0, bounds);
      // A list context draws its bands and rows itself, with the header
      // event and the footer at the window's bottom; any other context
      // draws every object of the page once.
      if (listMode != 0 && IsListContext())
        DrawListForm(formRegion, true, true);
      else
        DrawObjectsInRegion(formRegion, false, -1);
      shell::EndOffscreenDraw();
    }
    // Drawn after the offscreen part is finished and outside the form region test, so the bars are
    // painted even when no part of the form itself is.
    if (scroller != nullptr) scroller->Draw();
    SetClip(savedClip);
  }
  DisposeRgn(formRegion);
  DisposeRgn(savedClip);
  DisposeRgn(region);
}

void VFormContext::DrawObjectsInRect(const Rect& rect, bool valueOnly, SInt32 areaFlags) {
  RgnHandle region = NewRgn();
  if (region == nullptr) return;
  RectRgn(region, &rect);
  DrawObjectsInRegion(region, valueOnly, areaFlags);
  DisposeRgn(region);
}

// Draws the current page's objects in list order, so later ones lie on top. Clip and text settings
// are saved before and restored after, because an object's drawing may change them.
void VFormContext::DrawObjectsInRegion(RgnHandle region, bool valueOnly, SInt32 areaFlags) {
  GrafPtr port = nullptr;
  GetPort(&port);
  RgnHandle savedClip = NewRgn();
  RgnHandle clip = NewRgn();
  if (port == nullptr || savedClip == nullptr || clip == nullptr) {
    if (savedClip) DisposeRgn(savedClip);
    if (clip) DisposeRgn(clip);
    return;
  }
  GetClip(savedClip);
  // The caller's clip is narrowed, not replaced, so the exclusions DrawForm set still hold.
  SectRgn(savedClip, region, clip);
  SetClip(clip);
  const SInt16 font = GetPortTextFont(port);
  const SInt16 size = GetPortTextSize(port);
  const Style face = GetPortTextFace(port);
  PenNormal();
  // Objects that edit text share one painter of the port while they follow
  // each other; another kind of object ends it.
  VPainter* painter = nullptr;
  for (Handle r = pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    VFormObject* object = VFormObject::OfRecord(r);
    if (object == nullptr || object->IsHidden()) continue;
    // An areaFlags of -1 turns the band filter off.
    if (areaFlags != -1 && !object->MatchesBandFilter(UInt32(areaFlags))) continue;
    Rect outer = object->GetOuterBounds(false);
    // A line without width or height still covers a pixel's thickness.
    if (outer.right == outer.left) ++outer.right;
    // A horizontal line at 50 to 50 becomes 50 to 51; left empty, it would fail the region test
    // and not be drawn. The change is made to a local copy.
    if (outer.bottom == outer.top) ++outer.bottom;
    if (!RectInRgn(&outer, clip)) continue;
    if (object->HasTextEditor()) {
      if (painter == nullptr) painter = new VPainter(port, false);
    } else if (painter != nullptr) {
      // The shared painter must be gone before another kind of object draws into the same port;
      // the next text object gets a new one.
      delete painter;
      painter = nullptr;
    }
    object->Draw(painter, valueOnly);
  }
  // The last painter ends before the port's text settings and clip are put back, so the restored
  // values are what the caller finds.
  delete painter;
  TextFont(font);
  TextSize(size);
  TextFace(face);
  SetClip(savedClip);
  DisposeRgn(clip);
  DisposeRgn(savedClip);
}

void VFormContext::UpdateObjects() {
  // An update that an object sets off while the loop runs comes back here and returns at once, so
  // updates don't nest.
  if (updateDepth != 0) return;
  ++updateDepth;
  SynchronizeList();
  for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next())
    if (VFormObject* object = VFormObject::OfRecord(it.Current())) object->UpdateIfNeeded();
  // Checked after the objects, because their updates may change the sizes that sizeStamp tracks.
  if (sizeStamp != sizeStampSeen) UpdateFormScrollLimits(false);
  --updateDepth;
}

// ---- VFormObjectIterator

VFormObjectIterator::VFormObjectIterator(VFormContext* context) {
  // A null context gives an iterator that is at its end from the start.
  Start(context != nullptr ? context->form : nullptr);
}
VFormObjectIterator::VFormObjectIterator(Handle formRecord) { Start(formRecord); }
VFormObjectIterator::~VFormObjectIterator() = default;

void VFormObjectIterator::Start(Handle formRecord) {
  form_ = formRecord;
  current_ = nullptr;
  end_ = nullptr;
  // Next raises the page before using it, so -1 makes the walk begin at page 0.
  page_ = -1;
  Next();
}

// Steps along the current page and, at its end, moves to the next page that has records. After the
// last page Current stays null, however often this is called.
void VFormObjectIterator::Next() {
  if (current_ != nullptr) {
    current_ = FormObjectRecord::next::GetHandle(current_);
    if (current_ != end_) return;
  }
  current_ = nullptr;
  // A record of another kind has no page table to read, so the walk ends here.
  if (form_ == nullptr || FormObjectRecord::kind::Get(form_) != kFormObject) return;
  const SInt32 pages = FormRecord::pageCount::Get(form_);
  // A page's range ends at the record after its last one, not at the end of
  // the chain: page 0's last record may be linked to the current page's list.
  while (++page_ <= pages) {
    Handle first = FormRecord::PageFirst(form_, page_);
    if (first == nullptr) continue;
    Handle last = FormRecord::PageLast(form_, page_);
    current_ = first;
    // If page 0 holds A and B, and B is linked to page 1's C, end_ is C: the walk stops after B
    // and meets C once, as part of page 1. The end is read on entering a page, so a loop body must
    // not switch pages while page 0 is being walked.
    end_ = last != nullptr ? FormObjectRecord::next::GetHandle(last) : nullptr;
    return;
  }
}

}  // namespace forms
