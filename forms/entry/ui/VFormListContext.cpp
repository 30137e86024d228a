// The list form context: bands, rows, selection and scrolling.
#include "forms/entry/ui/VFormListContext.h"

#include <algorithm>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/VUserSet.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersStream.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "forms/runtime/ui/VFormScroller.h"
#include "framework/ui/views/VClic.h"
#include "language/core/TableFormRefs.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"
#include "shell/ProcessControl.h"

namespace forms {

namespace {

// The two scans over all rows offer to yield once in this many rows, so a long list does not hold
// up other processes. GetFirstSelectedRow does so at rows 255, 511 and so on.
constexpr SInt32 kYieldEveryRows = 256;
// The form list entry's highlight option: the entry's format stamp, the
// stamp of the format that always carries it, and the option byte.
constexpr SInt32 kEntryFormatStampOffset = 192;
constexpr UInt16 kEntryFormatWithHighlight = 2004;
constexpr SInt32 kEntryHighlightOffset = 208;
constexpr SInt16 kStructureVersionWithHighlight = 15;
// Bit 7 of byte 3 of the structure's preferences: table subforms' lists open
// a transaction before a row's record changes.
constexpr UInt8 kListTransactionBit = 0x80;

// Band positions are summed in 32 or 64 bits and narrowed here, last, because a Rect holds 16-bit
// fields and a long list's rows lie far beyond them.
SInt16 Pin(SInt64 v) { return platform::PinCoordinate(v); }

bool ListsOpenTransactions() {
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  // The size test must come before the byte is read: preferences too short to hold it count as the
  // option being off, as does a missing resource.
  return prefs != nullptr && GetHandleSize(prefs) > kPrOptions3 &&
         (UInt8((*prefs)[kPrOptions3]) & kListTransactionBit) != 0;
}

// Sets the port to the window a list draws in for the length of a scope,
// clipped to the list's own area: drawing outside an update finds whatever
// clip the window's port was last left with (the window's first bounds, a
// text frame's), which would cut an inverted row short or let it spill over
// the objects around a subform.
class OwnerPort {
 public:
  // Without an owner frame the port stays as it was and ok() answers false, so callers test ok()
  // before they draw. The clip is saved after SetPort because GetClip reads the current port.
  explicit OwnerPort(VFormContext* context) {
    GetPort(&saved_);
    if (VFormWindow* owner = context->GetOwnerFrame()) {
      SetPort(GrafPtr(GetWindowPort(owner->GetWindowRef())));
      ok_ = true;
      clip_ = NewRgn();
      if (clip_ != nullptr) {
        GetClip(clip_);
        Rect area;
        context->GetFormBounds(&area, true);
        ClipRect(&area);
      }
    }
  }
  // The clip goes back while the owner's port is still current, and the port after it. The other
  // way round, SetClip would change the caller's port and leave the window clipped to the list.
  ~OwnerPort() {
    if (clip_ != nullptr) {
      SetClip(clip_);
      DisposeRgn(clip_);
    }
    SetPort(saved_);
  }
  // A copy would restore the port and dispose the same saved region a second time.
  OwnerPort(const OwnerPort&) = delete;
  OwnerPort& operator=(const OwnerPort&) = delete;
  bool ok() const { return ok_; }

 private:
  GrafPtr saved_ = nullptr;
  RgnHandle clip_ = nullptr;
  bool ok_ = false;
};

}  // namespace

// The structure's data-entry transaction option, for the record windows of
// list rows as well.
bool StructureOpensEntryTransactions() { return ListsOpenTransactions(); }

VFormListContext::VFormListContext(TableStructure* givenTable) : VFormContext(givenTable, true) {}

// A list inside a parent form opens transactions when the structure asks for it, except when its
// rows are subrecords, which GetParent tells by answering true.
VFormListContext::VFormListContext(TableStructure* givenTable, VFormContext* givenParent)
    : VFormContext(givenTable, givenParent) {
  TableState* parentState = nullptr;
  SInt16 field = 0;
  const bool subtable = tableContext != nullptr && tableContext->GetParent(&parentState, &field);
  startTransaction = !subtable && ListsOpenTransactions() ? 1 : 0;
}

// The list owns both its waiting click and the handle of the visible selection, so neither may be
// freed elsewhere without clearing the member.
VFormListContext::~VFormListContext() {
  delete pendingClick;
  if (visibleSelection != nullptr) DisposeHandle(visibleSelection);
}

// ---- geometry

VFormListContext::Bands VFormListContext::ComputeBands() {
  // The header hangs from the top of the area, the break band and footer from its bottom, and the
  // rows take what is left. With markers 40, 60, 80 and 100 in an area from 0 to 300, the rows run
  // from 40 to 260, the break band ends at 280 and the footer fills the rest. In an area too short
  // for all bands the limits keep rowsBottom from falling above rowsTop, so the rows shrink to
  // nothing.
  Bands b;
  GetFormBounds(&b.r, false);
  const SInt32 h = markers[kHeaderMarker], d = markers[kDetailMarker];
  const SInt32 brk = markers[kBreakMarker], f = markers[kFooterMarker];
  b.rowsTop = std::min<SInt32>(b.r.top + h, b.r.bottom);
  b.rowsBottom = std::max<SInt32>(b.r.bottom - (f - d), b.rowsTop);
  b.breakBottom = std::max<SInt32>(b.r.bottom - (f - brk), b.r.top + (brk - d));
  return b;
}

// The result is zero when both markers coincide, so code that divides by it must guard against
// that first.
SInt32 VFormListContext::GetRowHeight() const {
  return SInt32(markers[kDetailMarker]) - markers[kHeaderMarker];
}

SInt32 VFormListContext::GetRowCount() {
  return tableContext != nullptr ? std::max<SInt32>(tableContext->GetRowCount(), 0) : 0;
}

// Gives the row's full band in window coordinates, not cut to the rows' area. With rowsTop 40, a
// height of 20 and scrollV 30, row 3 runs from 70 to 90. The row is 64 bits wide so that the
// product cannot overflow.
void VFormListContext::RowBand(const Bands& bands, SInt64 row, SInt64* top, SInt64* bottom) const {
  *top = bands.rowsTop + row * GetRowHeight() - scrollV;
  *bottom = *top + GetRowHeight();
}

SInt16 VFormListContext::GetHeaderMarker(bool inForm) {
  if (inForm) return markers[kHeaderMarker];
  const Bands b = ComputeBands();
  // This position is not limited to the bottom of the area, unlike the one GetListMarkerInWindow
  // gives for the same marker: with a header of 40 in an area from 0 to 30, this answers 40 and
  // the other 30.
  return Pin(SInt64(b.r.top) + markers[kHeaderMarker]);
}
SInt16 VFormListContext::GetDetailMarker(bool inForm) {
  return inForm ? markers[kDetailMarker] : Pin(ComputeBands().rowsBottom);
}
SInt16 VFormListContext::GetBreakMarker(bool inForm) {
  return inForm ? markers[kBreakMarker] : Pin(ComputeBands().breakBottom);
}
SInt16 VFormListContext::GetFooterMarker(bool inForm) {
  return inForm ? markers[kFooterMarker] : ComputeBands().r.bottom;
}
// A marker other than the header, detail or break marker is answered as the footer.
SInt16 VFormListContext::GetListMarkerInWindow(SInt32 marker) {
  switch (marker) {
    case kHeaderMarker: return Pin(ComputeBands().rowsTop);
    case kDetailMarker: return GetDetailMarker(false);
    case kBreakMarker: return GetBreakMarker(false);
    default: return GetFooterMarker(false);
  }
}

SInt16 VFormListContext::GetBandHeight(bool oneRow) {
  if (oneRow) return Pin(GetRowHeight());
  const Bands b = ComputeBands();
  return Pin(b.rowsBottom - b.rowsTop);
}

void VFormListContext::GetHeaderRect(Rect* out) {
  const Bands b = ComputeBands();
  *out = Rect{b.r.top, b.r.left, Pin(b.rowsTop), b.r.right};
}
void VFormListContext::GetRowsRect(Rect* out) {
  const Bands b = ComputeBands();
  *out = Rect{Pin(b.rowsTop), b.r.left, Pin(b.rowsBottom), b.r.right};
}
void VFormListContext::GetBreakRect(Rect* out) {
  const Bands b = ComputeBands();
  // The band is measured upwards from its bottom edge and keeps its full height, so in a very
  // short area it may overlap the rows.
  const SInt32 height = SInt32(markers[kBreakMarker]) - markers[kDetailMarker];
  *out = Rect{Pin(SInt64(b.breakBottom) - height), b.r.left, Pin(b.breakBottom), b.r.right};
}

void VFormListContext::GetRowRect(Rect* out, SInt32 row) {
  *out = Rect{0, 0, 0, 0};
  // A negative row has no place; a row past the last record keeps its
  // place below the records (the list draws it as an empty row), and the
  // 64-bit band below keeps a row near 2^31 from wrapping into view.
  if (row < 0) return;
  const Bands b = ComputeBands();
  SInt64 top = 0, bottom = 0;
  RowBand(b, row, &top, &bottom);
  // A row partly scrolled out is cut to its visible part. One wholly out of sight leaves the zero
  // rectangle set at the start, which callers detect with EmptyRect.
  top = std::max<SInt64>(top, b.rowsTop);
  bottom = std::min<SInt64>(bottom, b.rowsBottom);
  if (top >= bottom || b.r.left >= b.r.right) return;
  *out = Rect{Pin(top), b.r.left, Pin(bottom), b.r.right};
}

// Finds the rows a window rectangle touches. first is the row at its top edge, spanned counts the
// rows it reaches including places below the last record, and count holds just those with a
// record. The result is the row height used, 1 in place of 0 so that the divisions hold.
SInt32 VFormListContext::GetRowsInRect(const Rect& rect, SInt32 recordCount, SInt32* first,
                                       SInt32* count, SInt32* spanned) {
  const SInt32 rowHeight = GetRowHeight();
  const SInt64 h = rowHeight == 0 ? 1 : rowHeight;
  Rect bounds;
  GetFormBounds(&bounds, false);
  const SInt64 rowsTop =
      std::min<SInt64>(bounds.bottom, SInt64(bounds.top) + markers[kHeaderMarker]);
  const SInt64 offset = SInt64(scrollV) + rect.top - rowsTop;
  const SInt64 f = offset / h;
  const SInt64 height = SInt64(rect.bottom) - rect.top;
  // Rounds up to whole rows; the step below adds one for a partly hidden first row. With rowsTop
  // 40, height 20, scrollV 30 and a rectangle from 40 to 100, the offset is 30, so f is 1 and s is
  // 3. Three rows leave no slack while 10 pixels of row 1 are hidden, so s becomes 4. With 3
  // records, n is then 2.
  SInt64 s = (height + h - 1) / h;
  // A rectangle that starts inside a row reaches one row further.
  if (h * s - height < offset - f * h) ++s;
  SInt64 n = s;
  if (f >= recordCount)
    n = 0;
  else if (f + s - 1 >= recordCount)
    n = recordCount - f;
  *first = SInt32(std::clamp<SInt64>(f, INT32_MIN, INT32_MAX));
  *spanned = SInt32(std::clamp<SInt64>(s, 0, INT32_MAX));
  *count = SInt32(std::clamp<SInt64>(n, 0, INT32_MAX));
  return SInt32(h);
}

// Answers 0 outside the rows' area, 1 on a row with a record and 2 on the empty space below the
// last one. row is -1 unless the answer is 1.
SInt32 VFormListContext::HitTestRow(Point point, bool forClick, VFormObject** object, SInt32* row) {
  if (object != nullptr) *object = nullptr;
  *row = -1;
  Rect rows;
  GetRowsRect(&rows);
  if (!PtInRect(point, &rows)) return 0;
  const SInt64 y =
      SInt64(point.v) - (SInt64(ComputeBands().r.top) + markers[kHeaderMarker]) + scrollV;
  const SInt64 scrollable = SInt64(GetRowCount()) * GetRowHeight();
  SInt32 code = 2;
  // This test also protects the division below: with a row height of zero, scrollable is zero and
  // the branch is not entered.
  if (y >= 0 && y < scrollable) {
    code = 1;
    *row = SInt32(y / GetRowHeight());
  }
  if (object != nullptr) {
    // The walk does not stop at a hit, so where objects overlap the one latest in the chain is
    // returned. For a click, objects that cannot take the focus at this row are passed over and
    // one beneath them may win.
    for (Handle r = pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
      VFormObject* candidate = VFormObject::OfRecord(r);
      if (candidate == nullptr || !candidate->HitTestIfVisible(point, *row)) continue;
      if (forClick && !candidate->CanFocusAt(*row)) continue;
      *object = candidate;
    }
  }
  return code;
}

// Maps a rectangle of the form to the window. Its top alone decides which band it belongs to, and
// each band has its own vertical shift. Header, rows and break band follow the horizontal scroll;
// the footer does not.
void VFormListContext::MapFormRect(Rect* out, const Rect& rect, SInt32 row) {
  const Bands b = ComputeBands();
  const SInt64 h = markers[kHeaderMarker], d = markers[kDetailMarker];
  const SInt64 brk = markers[kBreakMarker], f = markers[kFooterMarker];
  SInt64 dx = SInt64(b.r.left) - scrollH, dy = 0;
  SInt64 top = rect.top, bottom = rect.bottom;
  // With markers 40, 60, 80 and 100 in an area from 0 to 300, a header line from 10 to 60 ends at
  // 60 + 280 - 80 = 260, the bottom of the rows, so it stretches with the list.
  if (rect.top < h) {
    dy = b.r.top;
    top += dy;
    // A header object reaching down past the rows follows the break band.
    bottom = rect.bottom >= d ? bottom + b.breakBottom - brk : bottom + dy;
  } else if (rect.top < d) {
    // A row of -1 stands for the row being drawn. With scrollV 30 and rows 20 high under a header
    // of 40, an object from 45 to 55 in row 3 is shifted by 3 * 20 - 30 and lands at 75 to 85,
    // inside that row's band of 70 to 90.
    const SInt64 r = row == -1 ? drawRow : row;
    if (r >= 0) {
      dy = SInt64(b.r.top) + r * (d - h) - scrollV;
      top += dy;
      bottom += dy;
    } else {
      // With no row given and none being drawn, the object is taken to span the whole rows' area,
      // keeping its own left and right.
      top = b.rowsTop;
      bottom = b.rowsBottom;
    }
  } else if (rect.top < brk) {
    dy = b.breakBottom - brk;
    top += dy;
    bottom += dy;
  } else {
    dx = b.r.left;
    dy = SInt64(b.r.bottom) - f;
    top += dy;
    bottom += dy;
  }
  out->top = Pin(top);
  out->bottom = Pin(bottom);
  out->left = Pin(rect.left + dx);
  out->right = Pin(rect.right + dx);
}

void VFormListContext::GetScrollArea(Rect* out, bool horizontal, bool) {
  const Bands b = ComputeBands();
  // A horizontal scroll moves the header, rows and break band together; a vertical one moves the
  // rows alone. The footer belongs to neither, which matches MapFormRect.
  if (horizontal)
    *out = Rect{b.r.top, b.r.left, Pin(b.breakBottom), b.r.right};
  else
    *out = Rect{Pin(b.rowsTop), b.r.left, Pin(b.rowsBottom), b.r.right};
}

void VFormListContext::GetLargestPageSize(SInt32* width, SInt32* height) {
  // The base supplies the width, but its height is dropped: a list is as high as its rows
  // together, not as its form.
  SInt32 w = 0, h = 0;
  VFormContext::GetLargestPageSize(&w, &h);
  *width = w;
  *height = ClampScroll(SInt64(GetRowHeight()) * GetRowCount());
}

// The resize does not depend on the row's entry being ended: the answer is dropped, whereas
// SelectAllRows stops on a refusal.
void VFormListContext::AreaResizing(SInt16, SInt16) { (void)EndRowEntry(true); }

SInt16 VFormListContext::GetScrollStepV() { return Pin(GetRowHeight()); }

VDrawListFormIterator* VFormListContext::NewDrawIterator(SInt32 firstRow, SInt32 rowCount,
                                                         bool raiseRowEvents) {
  return new VDrawListFormIterator_Table(this, firstRow, rowCount, raiseRowEvents);
}

bool VFormListContext::AskParent() {
  // While one row is in entry and a different one is being drawn, the answer is true without
  // consulting the base, whose answer holds for the entry row or when no row is in entry.
  if (entryRow != -1 && entryRow != drawRow) return true;
  return VFormContext::AskParent();
}

bool VFormListContext::ScrollBandIntoRows(SInt64 top, SInt64 bottom) {
  const Bands b = ComputeBands();
  return ScrollToShowV(top, bottom, b.rowsTop, b.rowsBottom);
}

void VFormListContext::ScrollToShow(const Rect& rect, SInt32 row) {
  // Objects below the break marker sit in the footer, which does not scroll, so there is nothing
  // to bring into view.
  if (rect.top >= markers[kBreakMarker]) return;
  bool scrolledV = false;
  const SInt32 r = row == -1 ? drawRow : row;
  const bool detail = rect.top >= markers[kHeaderMarker] && rect.bottom <= markers[kDetailMarker];
  // For an object lying wholly in the detail band the entire row is brought into view, not just
  // the object. During a row's entry the vertical step is left out.
  if (detail && r >= 0 && entryRow == -1) {
    const Bands b = ComputeBands();
    SInt64 top = 0, bottom = 0;
    RowBand(b, r, &top, &bottom);
    scrolledV = ScrollBandIntoRows(top, bottom);
  }
  // Mapped after the vertical step, so that the rectangle reflects the new scrollV.
  Rect mapped;
  MapFormRect(&mapped, rect, detail ? r : row);
  const Rect bounds = ComputeBands().r;
  const bool scrolledH = ScrollToShowH(mapped.left, mapped.right, bounds.left, bounds.right);
  if (scrolledH || scrolledV) {
    Rect area;
    GetScrollArea(&area, scrolledH, scrolledV);
    InvalidateOwnerRect(area);
  }
}

void VFormListContext::ClampBounds(SInt16 givenMarkers[kFormMarkerCount]) {
  VFormContext::ClampBounds(givenMarkers);
  UInt8 entry[language::kFormListEntrySize];
  const bool found = GetFormEntry(entry);
  // The entry buffer is filled just when GetFormEntry succeeds, so found has to be tested before
  // any byte of it is read. Without the option redrawHighlight is 0 and selected rows are shown by
  // inverting them; otherwise they are redrawn.
  const bool carried =
      found &&
      (platform::ReadBE16(entry + kEntryFormatStampOffset) == kEntryFormatWithHighlight ||
       StructureVersionOf(Get1PseudoResource('PRQ7', 0)) >= kStructureVersionWithHighlight);
  redrawHighlight = carried ? entry[kEntryHighlightOffset] : 0;
}

void VFormListContext::Scrolled(SInt32 dx, SInt32 dy, bool redrawNow) {
  // Entry in a row ends before its pixels move.
  if (dy != 0) (void)EndRowEntry(true);
  if (dx != 0 || entryRow != -1) {
    for (Handle r = pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r))
      if (VFormObject* object = VFormObject::OfRecord(r)) object->SyncWindowRect();
  }
  Rect area;
  GetScrollArea(&area, dx != 0, dy != 0);
  SInt16 left = 0, right = 0;
  const SInt64 areaHeight = SInt64(area.bottom) - area.top;
  // Pixels are copied just for a vertical scroll shorter than the area, drawn at once, over rows
  // that can be copied. In other cases the whole scrolled area is redrawn.
  if (dx == 0 && dy != 0 && (dy < 0 ? -SInt64(dy) : SInt64(dy)) < areaHeight && redrawNow &&
      CanScrollRowsByCopy(&left, &right)) {
    // Just the left and right of the mapped rectangle are used, to narrow the copy to the objects'
    // columns; the top and bottom stay those of the rows' area.
    const Rect columns{markers[kHeaderMarker], left, markers[kDetailMarker], right};
    Rect mapped;
    MapFormRect(&mapped, columns, -1);
    area.left = std::max(area.left, mapped.left);
    area.right = std::min(area.right, mapped.right);
    OwnerPort port(this);
    if (port.ok() && area.left < area.right) {
      RgnHandle saved = NewRgn();
      RgnHandle clip = NewRgn();
      RgnHandle uncovered = NewRgn();
      if (saved != nullptr && clip != nullptr && uncovered != nullptr) {
        GetClip(saved);
        RectRgn(clip, &area);
        // Intersected with the clip OwnerPort set, so that the copy stays within both the list and
        // the chosen columns.
        SectRgn(clip, saved, clip);
        SetClip(clip);
        // Scrolling down by 20 moves the pixels up by 20. The strip this uncovers at the bottom is
        // then the part to be redrawn.
        ScrollRect(&area, 0, Pin(-SInt64(dy)), uncovered);
        SetClip(saved);
        InvalidateOwnerRegion(uncovered);
      }
      if (saved != nullptr) DisposeRgn(saved);
      if (clip != nullptr) DisposeRgn(clip);
      if (uncovered != nullptr) DisposeRgn(uncovered);
    }
  } else {
    InvalidateOwnerRect(area);
  }
  if (redrawNow) UpdateOwnerWindowNow();
}

// Tells whether shifted pixels would still be right, and between which form columns. Inverted rows
// can be moved across the full width. With a redrawn highlight, the detail objects must together
// cover their span of the row, or background showing between them would be copied to the wrong
// place.
bool VFormListContext::CanScrollRowsByCopy(SInt16* left, SInt16* right) {
  if (redrawHighlight == 0) {
    *left = 0;
    *right = 32767;
    return true;
  }
  // Starting values for a minimum and a maximum. With no detail object the band stays empty and
  // counts as covered.
  SInt16 l = 32000, r = 0;
  RgnHandle coverage = NewRgn();
  RgnHandle objectRegion = NewRgn();
  bool covered = false;
  if (coverage != nullptr && objectRegion != nullptr) {
    for (Handle h = pageObjects; h != nullptr; h = FormObjectRecord::next::GetHandle(h)) {
      VFormObject* object = VFormObject::OfRecord(h);
      if (object == nullptr || !object->IsInDetailBand(true)) continue;
      const Rect rect = object->GetRecordRect();
      l = std::min(l, rect.left);
      r = std::max(r, rect.right);
      RectRgn(objectRegion, &rect);
      object->AddToCoverRegion(objectRegion, coverage);
    }
    const Rect band{markers[kHeaderMarker], l, markers[kDetailMarker], r};
    if (EmptyRect(&band)) {
      covered = true;
    } else {
      RectRgn(objectRegion, &band);
      // What remains is the part of the band no object covers. Objects from 0 to 100 and 110 to
      // 200, both of full height, leave a 10-pixel gap, so the answer is false. If a region cannot
      // be allocated the answer is false too, and the scroll falls back to redrawing.
      DiffRgn(objectRegion, coverage, objectRegion);
      covered = EmptyRgn(objectRegion);
    }
  }
  if (coverage != nullptr) DisposeRgn(coverage);
  if (objectRegion != nullptr) DisposeRgn(objectRegion);
  *left = l;
  *right = r;
  return covered;
}

// ---- selection

VUserSet* VFormListContext::GetHighlightSet() {
  if (tableContext == nullptr) return nullptr;
  TableState* parentState = nullptr;
  SInt16 field = 0;
  // A subtable's rows are subrecords, which no highlight set holds.
  if (tableContext->GetParent(&parentState, &field)) return nullptr;
  return GetUserSet(tableContext->GetTableNumber());
}

SInt32 VFormListContext::RecordAtRow(SInt32 row) {
  // Rows count from 0. The -1 for a row without a record is what callers test before asking the
  // highlight set.
  if (tableContext == nullptr || row < 0 || row >= GetRowCount()) return -1;
  return GetSelectedRecordNumber(row, tableContext->GetTableNumber());
}

bool VFormListContext::IsRowSelected(SInt32 row) {
  // Needed because -1 also means "none" in singleRow and entryRow: without this, row -1 would seem
  // selected in an empty list.
  if (row < 0) return false;
  // Mode 1 keeps a single row number, mode 2 keeps records in the highlight set, so the highlight
  // follows a record when rows are reordered, and in mode 0 the row in entry counts as selected.
  switch (selectionMode) {
    case 1: return row == singleRow;
    case 2: {
      VUserSet* set = GetHighlightSet();
      const SInt32 record = RecordAtRow(row);
      return set != nullptr && record >= 0 && set->Contains(record);
    }
    case 0: return row == entryRow;
    default: return false;
  }
}

bool VFormListContext::IsSelectionEmpty() {
  switch (selectionMode) {
    case 1: return singleRow == -1;
    case 2: {
      VUserSet* set = GetHighlightSet();
      return set == nullptr || set->Count() == 0;
    }
    case 0: return entryRow == -1;
    default: return true;
  }
}

SInt32 VFormListContext::GetSelectedCount() {
  switch (selectionMode) {
    case 1: return singleRow != -1 ? 1 : 0;
    case 2: {
      VUserSet* set = GetHighlightSet();
      // Counts the records of the set, whether or not they are among the list's rows at present.
      return set != nullptr ? set->Count() : 0;
    }
    case 0: return entryRow != -1 ? 1 : 0;
    default: return 0;
  }
}

SInt32 VFormListContext::GetFirstSelectedRow() {
  switch (selectionMode) {
    case 1: return singleRow;
    case 0: return entryRow;
    case 2: break;
    default: return -1;
  }
  VUserSet* set = GetHighlightSet();
  if (set == nullptr || set->Count() == 0) return -1;
  const SInt32 rows = GetRowCount();
  for (SInt32 row = 0; row < rows; ++row) {
    if (row % kYieldEveryRows == kYieldEveryRows - 1) shell::YieldIfSliceExpired();
    const SInt32 record = RecordAtRow(row);
    if (record >= 0 && set->Contains(record)) return row;
  }
  // The set holds records but none of them is in the list. The answer is then one past the last
  // row, which ScrollToRow accepts, while GetLastSelectedRow answers -1 in the same case.
  return rows;
}

SInt32 VFormListContext::GetLastSelectedRow() {
  switch (selectionMode) {
    case 1: return singleRow;
    case 0: return entryRow;
    case 2: break;
    default: return -1;
  }
  VUserSet* set = GetHighlightSet();
  if (set == nullptr || set->Count() == 0) return -1;
  const SInt32 rows = GetRowCount();
  for (SInt32 row = rows - 1, walked = 1; row >= 0; --row, ++walked) {
    if (walked % kYieldEveryRows == 0) shell::YieldIfSliceExpired();
    const SInt32 record = RecordAtRow(row);
    if (record >= 0 && set->Contains(record)) return row;
  }
  return -1;
}

void VFormListContext::AddRowToRegion(RgnHandle region, SInt32 row) {
  Rect rect;
  GetRowRect(&rect, row);
  if (region == nullptr || EmptyRect(&rect)) return;
  RgnHandle one = NewRgn();
  if (one == nullptr) return;
  RectRgn(one, &rect);
  UnionRgn(region, one, region);
  DisposeRgn(one);
}

// The caller disposes the region. It covers visible parts of selected rows, so in mode 2 just the
// rows in view are looked up in the set. It is null if it cannot be allocated and empty when
// nothing selected is in view.
RgnHandle VFormListContext::GetSelectedRowsRegion() {
  RgnHandle region = NewRgn();
  if (region == nullptr) return nullptr;
  if (selectionMode == 1) {
    AddRowToRegion(region, singleRow);
  } else if (selectionMode == 2 && GetHighlightSet() != nullptr) {
    Rect rows;
    GetRowsRect(&rows);
    SInt32 first = 0, count = 0, spanned = 0;
    (void)GetRowsInRect(rows, GetRowCount(), &first, &count, &spanned);
    for (SInt32 i = 0; i < count; ++i)
      if (IsRowSelected(first + i)) AddRowToRegion(region, first + i);
  }
  return region;
}

// Inverting twice restores the pixels, so without redrawHighlight this must run exactly once for
// each change of a row's state, and before the row moves. A row out of view, or row -1, has an
// empty rectangle and nothing is drawn.
void VFormListContext::ShowRowChange(SInt32 row) {
  Rect rect;
  GetRowRect(&rect, row);
  if (EmptyRect(&rect)) return;
  if (redrawHighlight != 0) {
    InvalidateOwnerRect(rect);
    return;
  }
  OwnerPort port(this);
  if (port.ok()) InvertRect(&rect);
}

namespace {
// Marks every visible selected row for redraw, or inverts each.
void ShowSelectedRows(VFormListContext* list) {
  // The region is built from the current selection. Callers therefore run this before a change to
  // take the old highlight away and again after it to show the new one.
  RgnHandle region = list->GetSelectedRowsRegion();
  if (region == nullptr) return;
  if (list->redrawHighlight != 0) {
    list->InvalidateOwnerRegion(region);
  } else {
    OwnerPort port(list);
    if (port.ok()) InvertRgn(region);
  }
  DisposeRgn(region);
}
}  // namespace

void VFormListContext::RaiseSelectionEvents(bool changed) {
  VFormContext* input = GetInputFormContext();
  if (input == nullptr) return;
  // The subform is named only when this list has a parent. Event 31 goes out first and just for a
  // real change; event 4 follows in either case.
  VFormContext* subform = parent != nullptr ? this : nullptr;
  if (changed) (void)input->RunObjectAndFormEvent(31, nullptr, subform, false);
  (void)input->RunObjectAndFormEvent(4, nullptr, subform, false);
}

void VFormListContext::SelectRow(SInt32 row, SInt32 how, bool notify) {
  bool changed = false;
  VUserSet* set = selectionMode == 2 ? GetHighlightSet() : nullptr;
  if (set != nullptr) {
    const SInt32 record = RecordAtRow(row);
    if (record < 0) return;
    // Notes whether this list was up to date with the set before it changes it. If so, its own
    // change is marked as seen below and Synchronize does not redraw for it. If not, the old
    // counter stays, and Synchronize still picks up the change made elsewhere.
    const bool counterSeen = highlightCounter == set->ChangeCount();
    if (how == kSelectToggle) {
      const OSErr err = set->Contains(record) ? set->Remove(record) : set->Add(record);
      changed = err == noErr;
      if (changed) ShowRowChange(row);
    } else if (how == kSelectExtend) {
      // From the lowest record of the set (the running transaction's records
      // included), not from the row clicked last.
      const SInt32 anchor = set->FirstRecordFrom(0, true);
      // With a redrawn highlight, the rows selected before and after are joined and redrawn, so
      // that rows leaving the highlight are repainted as well. Otherwise the old rows are inverted
      // back first and the new ones inverted after the change.
      RgnHandle before = redrawHighlight != 0 ? GetSelectedRowsRegion() : nullptr;
      if (redrawHighlight == 0) ShowSelectedRows(this);
      changed = set->AddSelectionRange(anchor, row) == noErr;
      if (redrawHighlight != 0) {
        RgnHandle after = GetSelectedRowsRegion();
        if (before != nullptr && after != nullptr) {
          UnionRgn(before, after, before);
          InvalidateOwnerRegion(before);
        }
        if (after != nullptr) DisposeRgn(after);
      } else {
        ShowSelectedRows(this);
      }
      if (before != nullptr) DisposeRgn(before);
    } else if (!(set->Count() == 1 && set->Contains(record))) {
      // The visible highlight has to go before ClearBits, since it is worked out from the set. A
      // plain click on the one record already selected skips this, so changed stays false and just
      // event 4 is raised.
      ShowSelectedRows(this);
      set->ClearBits();
      changed = true;
      if (set->Add(record) == noErr) ShowRowChange(row);
    }
    if (counterSeen) highlightCounter = set->ChangeCount();
  } else if (selectionMode == 1) {
    if (row != singleRow) {
      // The old row is released and its highlight removed before singleRow moves on; the new row
      // is then shown and loaded.
      if (singleRow != -1 && tableContext != nullptr) (void)tableContext->ReleaseRow(false);
      ShowRowChange(singleRow);
      singleRow = row;
      ShowRowChange(row);
      if (tableContext != nullptr) (void)tableContext->LoadRow(row, true, false);
      changed = true;
    } else if (how == kSelectToggle) {
      // Toggling the row that is already selected leaves the list without a selection.
      DeselectAll(true);
      changed = true;
    } else if (tableContext != nullptr) {
      (void)tableContext->LoadRow(row, true, false);
    }
  } else {
    return;
  }
  if (notify) RaiseSelectionEvents(changed);
  if (redrawHighlight == 0) RefreshVisibleSelection();
}

void VFormListContext::DeselectAll(bool redraw) {
  VUserSet* set = selectionMode == 2 ? GetHighlightSet() : nullptr;
  if (set != nullptr) {
    // Runs before the set is cleared, while the rows to be changed can still be found. Synchronize
    // passes false because it redraws the whole list anyway.
    if (redraw) ShowSelectedRows(this);
    set->ClearBits();
    highlightCounter = set->ChangeCount();
    return;
  }
  if (singleRow == -1) return;
  if (tableContext != nullptr) (void)tableContext->ReleaseRow(false);
  if (redraw) ShowRowChange(singleRow);
  singleRow = -1;
}

void VFormListContext::SelectAllRows() {
  if (!EndRowEntry(true)) return;
  VUserSet* set = selectionMode == 2 ? GetHighlightSet() : nullptr;
  if (set == nullptr) return;
  if (redrawHighlight == 0) ShowSelectedRows(this);
  set->ClearBits();
  const SInt32 rows = GetRowCount();
  // The range goes from a record number to a row number: with 10 rows, from the record of row 0 to
  // row 9. An empty list just leaves the set cleared.
  if (rows > 0) (void)set->AddSelectionRange(RecordAtRow(0), rows - 1);
  highlightCounter = set->ChangeCount();
  if (redrawHighlight != 0) {
    Rect area;
    GetRowsRect(&area);
    InvalidateOwnerRect(area);
  } else {
    ShowSelectedRows(this);
    RefreshVisibleSelection();
  }
  RaiseSelectionEvents(true);
}

// ---- synchronisation and scrolling

void VFormListContext::RecomputeScrollHeight() {
  // The product is taken in 64 bits, since many rows times their height can exceed 32, and a
  // negative height becomes 0.
  scrollHeight = std::max<SInt32>(0, ClampScroll(SInt64(GetRowCount()) * GetRowHeight()));
  if (scroller != nullptr) scroller->UpdateVertical();
}

// Compares the table's and the set's change counters with those last seen, updates the selection
// and redraws, then serves one scroll. The answer is true when the whole area was marked for
// redraw; a mere move of the single row answers false.
bool VFormListContext::Synchronize() {
  if (entryRow != -1 && tableContext != nullptr) {
    TableState* state = GetTableState(tableContext->GetTableNumber());
    // The table's record is no longer the one the row's entry began with, so the entry ends before
    // anything else is compared.
    if (state != nullptr && SInt16(GetContextRecordStamp(*state)) != entryRecord)
      (void)EndRowEntry(false);
  }
  const SInt32 stamp = tableContext != nullptr ? tableContext->GetChangeStamp() : 0;
  bool fullRedraw = false, changed = false;
  SInt32 kind = 0, kindRow = -1;
  if (selectionMode == 1) {
    if (stamp != selectionStamp) {
      selectionStamp = stamp;
      RecomputeScrollHeight();
      fullRedraw = changed = true;
    }
    const SInt32 current = tableContext != nullptr ? tableContext->GetCurrentRow() : -1;
    if (current != singleRow) {
      // Two row changes suffice when the rows themselves are the same; after a stamp change the
      // whole area is redrawn in any case.
      if (!fullRedraw) {
        ShowRowChange(singleRow);
        ShowRowChange(current);
      }
      singleRow = current;
      changed = true;
    }
  } else if (selectionMode == 2 || selectionMode == 0) {
    VUserSet* set = selectionMode == 2 ? GetHighlightSet() : nullptr;
    // A changed set is checked first: the highlight is then kept even if the rows changed as well.
    // When just the rows changed, the branch below clears the highlight and returns to the top.
    if (selectionMode == 2 && set != nullptr && set->ChangeCount() != highlightCounter) {
      highlightCounter = set->ChangeCount();
      if (stamp != selectionStamp) {
        selectionStamp = stamp;
        RecomputeScrollHeight();
      }
      fullRedraw = changed = true;
      if (set->showFirstRecord != 0) kind = 1;
    } else if ((selectionMode == 0 || set != nullptr) && stamp != selectionStamp) {
      selectionStamp = stamp;
      RecomputeScrollHeight();
      fullRedraw = changed = true;
      DeselectAll(false);
      kind = 3;
      kindRow = 1;
    }
  }
  // A waiting click belongs to the layout before the change or scroll, so it must not be carried
  // out on the new one.
  if (changed || scrollRequestKind != 0) CancelDeferredClick();
  if (fullRedraw) {
    Rect bounds;
    GetFormBounds(&bounds, false);
    InvalidateOwnerRect(bounds);
  }
  // A scroll asked for explicitly replaces the one chosen above. It is cleared before it is
  // served, so it runs once.
  if (scrollRequestKind != 0) {
    kind = scrollRequestKind;
    kindRow = scrollRequestRow;
    scrollRequestKind = 0;
    scrollRequestRow = -1;
  }
  if (kind == 1) {
    ShowFirstSelected();
  } else if (kind == 2 || kind == 3) {
    // Request rows count from 1, list rows from 0, and -1 asks for the first selected row. For row
    // 5 with rows 20 high, kind 2 brings row 4 into view, while kind 3 sets scrollV to 80, placing
    // that row at the top.
    const SInt64 row = kindRow == -1 ? SInt64(GetFirstSelectedRow()) + 1 : kindRow;
    if (kind == 2)
      ScrollToRow(ClampScroll(row - 1));
    else if (row >= 1 && row <= GetRowCount())
      SetScrollV(ClampScroll((row - 1) * GetRowHeight()), true, false);
  }
  return fullRedraw;
}

void VFormListContext::RequestScroll(SInt32 row, bool toTop) {
  // Nothing scrolls here: the request waits for the next Synchronize, and a later request replaces
  // an earlier one. Kind 3 puts the row at the top, 1 shows the first selected row and 2 brings
  // the given row into view.
  scrollRequestRow = row;
  scrollRequestKind = toTop ? 3 : row == -1 ? 1 : 2;
}

void VFormListContext::ScrollToRow(SInt32 row) {
  // One past the last row is let through, as GetFirstSelectedRow can answer it.
  if (row < 0 || row > GetRowCount()) return;
  const Bands b = ComputeBands();
  SInt64 top = 0, bottom = 0;
  RowBand(b, row, &top, &bottom);
  if (ScrollBandIntoRows(top, bottom)) {
    Rect area;
    GetRowsRect(&area);
    InvalidateOwnerRect(area);
  }
}

void VFormListContext::ShowFirstSelected() {
  if (selectionMode == 1) {
    if (singleRow != -1) ScrollToRow(singleRow);
    return;
  }
  VUserSet* set = selectionMode == 2 ? GetHighlightSet() : nullptr;
  if (set == nullptr) return;
  const SInt32 rowHeight = GetRowHeight();
  // Guards the division by the row height below.
  if (rowHeight <= 0) return;
  const SInt32 rows = GetRowCount();
  const Bands b = ComputeBands();
  SInt64 found = -1;
  // Includes a row cut off at the top: scrollV 30 with rows 20 high starts at row 1.
  const SInt64 firstVisible = std::max<SInt64>(0, SInt64(scrollV) / rowHeight);
  for (SInt64 row = firstVisible; row < rows; ++row) {
    SInt64 top = 0, bottom = 0;
    RowBand(b, row, &top, &bottom);
    if (top >= b.rowsBottom) break;
    const SInt32 record = RecordAtRow(SInt32(row));
    if (record < 0 || !set->Contains(record)) continue;
    // A selected row in full view ends the search without scrolling. One that is partly visible is
    // only remembered, since a later row may be in full view.
    if (top >= b.rowsTop && bottom <= b.rowsBottom) return;
    if (found == -1) found = row;
  }
  if (found == -1) {
    // The whole list is searched from its start just when no selected row is even partly in view.
    for (SInt32 row = 0; row < rows; ++row) {
      if (row % kYieldEveryRows == kYieldEveryRows - 1) shell::YieldIfSliceExpired();
      const SInt32 record = RecordAtRow(row);
      if (record >= 0 && set->Contains(record)) {
        found = row;
        break;
      }
    }
  }
  // Puts the row found at the top of the rows' area: row 7 with rows 20 high gives a scroll of
  // 140.
  if (found >= 0) SetScrollV(ClampScroll(found * rowHeight), true, false);
}

}  // namespace forms
