// The drawing of a list form's rows and its draw iterators.
#include "forms/entry/ui/VFormListDrawing.h"

#include <cstring>

#include "debugger/LineBreaks.h"
#include "debugger/ui/ListRowHighlighting.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/VFormListContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace forms {

namespace {

// Both events reach the objects first, through DispatchEventToArea, and then the form method if
// the form's mask lets it through.
constexpr SInt32 kHeaderEvent = 5;
constexpr SInt32 kRowEvent = 8;

// Falls back to table 1 when there is no table context or its number is zero or negative, so
// callers always get a positive number.
SInt16 ListTable(VFormContext& context) {
  if (context.tableContext != nullptr && context.tableContext->GetTableNumber() > 0)
    return context.tableContext->GetTableNumber();
  return 1;
}

bool RowsLoadLocked() {
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  // The flag is a 16-bit big-endian value, so the resource must reach two bytes past its offset. A
  // missing or shorter resource counts as "not locked", and LoadRow then reads the rows read-only.
  if (prefs == nullptr || GetHandleSize(prefs) < kPrListRowsLoadLocked + 2) return false;
  return platform::ReadBE16(reinterpret_cast<const UInt8*>(*prefs) + kPrListRowsLoadLocked) != 0;
}

void ClearCurrentChangeBits(SInt16 table) {
  TableState* state = GetTableState(table);
  TableStructure* structure = OpenTableStructures().Structure(table);
  if (state != nullptr && state->record != nullptr && structure != nullptr)
    ClearFieldChangeBits(*structure, *state->record);
}

bool ProcessAskedToStop() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  return self != nullptr && self->abortRequested != 0;
}

// The form method with an event, when the form's mask lets it see it.
void RunFormMethodForEvent(VFormContext& context, SInt32 event) {
  // TestObjectEventMask gets the address of toRun, so the method runs with whatever value the test
  // leaves there, which starts out as the event itself.
  UInt8 toRun = UInt8(event);
  if (context.form != nullptr && TestObjectEventMask(context.form, event, &toRun))
    (void)context.RunFormMethod(toRun, -1, nullptr);
}

// Rows first to first + count - 1 of the iterator have records.
bool CoversRow(const VDrawListFormIterator& iterator, SInt32 row) {
  // Comparing the distance from first avoids adding first and count, which could overflow. With
  // first 10 and count 3, rows 10, 11 and 12 are covered; a count of 0 covers nothing.
  return row >= iterator.first && row - iterator.first < iterator.count;
}

// For the length of a header or row event: the language's commands know a
// list row is being displayed (its dialogs refuse), and the objects over
// the detail band neither mark nor invalidate themselves.
class RowDisplayScope {
 public:
  RowDisplayScope() : process_(shell::CurrentProcessRecord()) {
    if (process_ == nullptr) return;
    header_ = process_->headerDrawing;
    row_ = process_->rowDisplayInProgress;
    process_->headerDrawing = 1;
    process_->rowDisplayInProgress = 1;
  }
  // A list drawn inside another's event (a subform's) leaves the outer
  // event's flags as they were.
  ~RowDisplayScope() {
    if (process_ == nullptr) return;
    process_->headerDrawing = header_;
    process_->rowDisplayInProgress = row_;
  }
  // A copy would put the saved flags back a second time, possibly while another scope is still
  // displaying a row.
  RowDisplayScope(const RowDisplayScope&) = delete;
  RowDisplayScope& operator=(const RowDisplayScope&) = delete;

 private:
  // Kept from construction so that the destructor restores the same record it changed. When it is
  // null, both ends do nothing.
  shell::taskuser* process_;
  UInt8 header_ = 0;
  UInt8 row_ = 0;
};

// Rectangles that only share an edge do not meet, since SectRect reports an empty intersection as
// false.
bool RectsMeet(const Rect& a, const Rect& b) {
  Rect meet;
  return SectRect(&a, &b, &meet);
}

}  // namespace

// -- the draw iterators --

VDrawListFormIterator::VDrawListFormIterator(VFormContext* givenContext, SInt32 givenFirst,
                                             SInt32 givenCount, bool raise)
    : context(givenContext), first(givenFirst), count(givenCount), raiseRowEvents(raise ? 1 : 0) {}
VDrawListFormIterator::~VDrawListFormIterator() = default;

// Makes the row's record the table's current one so that objects and events read from it. DrawList
// pairs each call with UnloadRow once the row is drawn.
void VDrawListFormIterator_Table::LoadRow(SInt32 row) {
  const SInt16 table = ListTable(*context);
  TableState* state = GetTableState(table);
  if (state == nullptr) return;
  // Drawing reads the rows without taking their locks, unless the
  // database asks otherwise.
  const bool forceReadOnly = !RowsLoadLocked();
  const UInt8 savedReadOnly = state->readOnlyTable;
  // Has to be set before GotoRecord below, which does the loading; the saved value goes back once
  // the record is in place.
  if (forceReadOnly) state->readOnlyTable = 1;
  const SInt32 record = GetSelectedRecordNumber(row, table);
  if (record < 0) {
    // A row without a record puts the position one past the last row, as rows count from 0: with
    // 12 selected records the position becomes 12.
    state->position = state->selectionCount;
    UnloadCurrentRecord(table);
    (void)GotoRecord(kKeptCurrentRecord, table);
  } else {
    state->position = row;
    // A load that reports an error and one that leaves no record are handled alike.
    if (GotoRecord(record, table) != noErr || state->record == nullptr)
      (void)GotoRecord(kKeptCurrentRecord, table);
  }
  // The state is looked up again because the calls above change the current record; the earlier
  // pointer is not relied on.
  if (TableState* after = GetTableState(table)) after->readOnlyTable = savedReadOnly;
  ClearCurrentChangeBits(table);
}

// The row number is ignored: what gets unloaded is the table's current record, so this must follow
// the LoadRow of the same row.
void VDrawListFormIterator_Table::UnloadRow(SInt32) {
  const SInt16 table = ListTable(*context);
  UnloadCurrentRecord(table);
  (void)GotoRecord(kKeptCurrentRecord, table);
}

// Errors are not examined here. DrawList reads the language error code after the call and turns
// off row events for the remaining rows.
void VDrawListFormIterator_Table::RaiseRowEvent() {
  context->DispatchEventToArea(kRowEvent, 2);
  RunFormMethodForEvent(*context, kRowEvent);
}

// -- drawing --

namespace {

// The list as the row highlighting of the debugger's kit reads it.
class HighlightedRows : public debugger::VFormListContext {
 public:
  // Only a reference is held, so the list must outlive the adapter; the functions below build one
  // on the stack for a single call.
  explicit HighlightedRows(forms::VFormListContext& list) : list_(list) {}
  SInt16 GetRowHeight() const override { return SInt16(list_.GetRowHeight()); }
  Rect GetListArea() const override {
    Rect r;
    list_.GetRowsRect(&r);
    return r;
  }
  SInt32 GetVerticalScroll() const override { return list_.scrollV; }
  Rect GetRowRect(SInt32 row) const override {
    Rect r;
    list_.GetRowRect(&r, row);
    return r;
  }
  SInt16 GetTable() const override { return ListTable(list_); }

 private:
  forms::VFormListContext& list_;
};

// Whether visible row `row` was selected at the last snapshot.
bool VisibleRowSelected(const VFormListContext& list, SInt32 row) {
  // Rows outside the snapshot, or with no snapshot at all, count as not selected.
  if (list.visibleSelection == nullptr || row < list.visibleFirst ||
      row - list.visibleFirst >= list.visibleCount)
    return false;
  // Bits run from the lowest upward in each byte. With visibleFirst 20, row 30 gives i = 10, which
  // is byte 1, mask 4.
  const SInt32 i = row - list.visibleFirst;
  return ((*list.visibleSelection)[i / 8] & (1 << (i % 8))) != 0;
}

}  // namespace

void InvertHighlightedListRows(VFormListContext& list) {
  HighlightedRows rows(list);
  debugger::InvertHighlightedListRows(&rows);
}

void InvertListRow(VFormListContext& list, SInt32 row) {
  HighlightedRows rows(list);
  debugger::InvertListRow(&rows, row);
}

// Records which rows are visible and, in selection mode 2, one bit for each of them telling
// whether it is selected. DrawList skips this while busy and then draws from the previous
// snapshot.
void VFormListContext::RefreshVisibleSelection() {
  Rect rows;
  GetRowsRect(&rows);
  SInt32 firstRow = 0, rowCount = 0, spanned = 0;
  (void)GetRowsInRect(rows, GetRowCount(), &firstRow, &rowCount, &spanned);
  // Stored in every selection mode, because a busy draw takes its row count from these two fields.
  visibleFirst = firstRow;
  visibleCount = rowCount;
  if (selectionMode != 2) return;
  if (visibleSelection != nullptr) DisposeHandle(visibleSelection);
  // Rounded up to whole 16-bit words: 16 rows take 2 bytes, 17 take 4. The block starts cleared,
  // so only selected rows need writing.
  visibleSelection = NewHandleClear(Size((visibleCount + 15) / 16) * 2);
  if (visibleSelection == nullptr) {
    // Without the bitmap the range is emptied too, which keeps VisibleRowSelected from looking for
    // any bit.
    visibleCount = 0;
    visibleFirst = 0;
    return;
  }
  // The handle is dereferenced anew for each bit, after IsRowSelected returns; a pointer kept
  // across that call would go stale if the block moved.
  for (SInt32 i = 0; i < visibleCount; ++i)
    if (IsRowSelected(visibleFirst + i)) (*visibleSelection)[i / 8] |= UInt8(1 << (i % 8));
}

bool VFormListContext::IsDrawRowHighlighted() {
  // With redrawHighlight at 0, DrawList inverts the finished row instead, so answering true here
  // would highlight it twice.
  if (drawRow < 0 || redrawHighlight == 0) return false;
  // DrawList leaves the same two rows out when it inverts.
  if (drawRow == entryRow || drawRow == openingRow) return false;
  return selectionMode == 2 ? VisibleRowSelected(*this, drawRow) : IsRowSelected(drawRow);
}

// Works out in which passes each object draws: once for the list, or for selected, unselected or
// empty rows. The masks are cleared in a loop of their own because the second loop adds bits to
// objects further along the chain before reaching them.
void VFormListContext::ComputeRowDrawStates() {
  VFormContext& form = *this;
  const bool inPlace = enterableInList != 0;
  for (Handle r = form.pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r))
    if (VFormObject* o = VFormObject::OfRecord(r)) o->SetRowPassMask(0);
  for (Handle r = form.pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    VFormObject* o = VFormObject::OfRecord(r);
    if (o == nullptr) continue;
    // Condition 1 keeps a row object out of unselected and empty rows, condition 2 out of selected
    // ones.
    const UInt8 condition = FormObjectRecord::rowCondition::Get(r);
    const bool rowObject = o->IsInDetailBand(false);
    const bool buttonLike = o->IsButtonLike();
    UInt32 bits = 0;
    bool goesOn = true;
    if (rowObject) {
      if (condition != 1) {
        if (!buttonLike)
          bits = kRowPassUnselected | kRowPassEmpty;
        else if (inPlace)
          bits = kRowPassUnselected;
      }
    } else {
      // An object outside the rows is drawn once. It goes on to the selected pass only if it is of
      // an opaque kind and passes the wider band test.
      bits = kRowPassOnce;
      goesOn = o->IsInDetailBand(true) && o->IsOpaqueKind();
    }
    if (goesOn) {
      // Button-like row objects get no pass of their own in a list that is not enterable, and the
      // inner loop below hands them none either.
      const bool noSelectedPass =
          (rowObject && condition == 2) || (!inPlace && buttonLike && rowObject);
      if (!noSelectedPass) bits |= kRowPassSelected;
      // Whatever is drawn above a row object redraws with it.
      const Rect mine = o->GetRecordRect();
      // Only the object's own bits are passed on, not those it received from others. A plain row
      // object with condition 0 offers all three; an overlapping later object with condition 1
      // takes just the selected bit. The once bit is never handed on.
      const UInt32 inherited = bits & (kRowPassSelected | kRowPassUnselected | kRowPassEmpty);
      for (Handle q = FormObjectRecord::next::GetHandle(r); q != nullptr && inherited != 0;
           q = FormObjectRecord::next::GetHandle(q)) {
        VFormObject* p = VFormObject::OfRecord(q);
        if (p == nullptr || !RectsMeet(mine, p->GetRecordRect())) continue;
        if (!inPlace && p->IsButtonLike() && p->IsInDetailBand(false)) continue;
        UInt32 add = inherited;
        const UInt8 theirs = FormObjectRecord::rowCondition::Get(q);
        if (theirs == 2) add &= ~UInt32(kRowPassSelected);
        if (theirs == 1) add &= ~UInt32(kRowPassUnselected | kRowPassEmpty);
        p->SetRowPassMask(p->GetRowPassMask() | add);
      }
    }
    // Added to the mask rather than assigned, to keep what objects earlier in the chain have
    // given.
    o->SetRowPassMask(o->GetRowPassMask() | bits);
  }
}

// Draws the part of the list inside region: header event, header, break and footer, objects drawn
// once, then row by row. Each row is loaded, shown its event, drawn, highlighted and unloaded in
// that order.
void VFormListContext::DrawList(RgnHandle region, bool raiseHeaderEvent, bool footerToBottom) {
  VFormContext& form = *this;
  // Reset so that the tests further down see only errors raised during this draw.
  shell::LanguageErrorCode() = 0;
  CancelDeferredClick();
  const SInt16 table = ListTable(form);
  // While busy, no events are raised, no change bits are cleared, the selection snapshot stays and
  // no records are loaded, so the current record is left alone.
  const bool busy = form.AskParent() || entryRow != -1;
  if (!busy) ClearCurrentChangeBits(table);

  if (raiseHeaderEvent && !busy && headerStopped == 0) {
    {
      RowDisplayScope displaying;
      form.DispatchEventToArea(kHeaderEvent, 1);
      if (shell::LanguageErrorCode() == 0) RunFormMethodForEvent(form, kHeaderEvent);
    }
    // A header event that failed is not raised again for this list.
    if (shell::LanguageErrorCode() != 0) headerStopped = 1;
    debugger::DismissDebugWindow();
    // An error left standing here would end the row loop after its first row.
    shell::LanguageErrorCode() = 0;
    for (VFormObjectIterator it(&form); it.Current() != nullptr; it.Next()) {
      VFormObject* o = VFormObject::OfRecord(it.Current());
      if (o == nullptr || (it.Page() != 0 && it.Page() != form.currentPage)) continue;
      if (!o->IsInDetailBand(true)) o->UpdateIfNeeded();
    }
  }

  RgnHandle part = NewRgn();
  if (part == nullptr) return;
  // Clips the region to one band and draws the objects the filter admits; part is scratch space
  // shared by the calls.
  auto drawBand = [&](const Rect& band, UInt32 filter) {
    RgnHandle bandRegion = NewRgn();
    if (bandRegion == nullptr) return;
    RectRgn(bandRegion, &band);
    SectRgn(region, bandRegion, part);
    if (!EmptyRgn(part)) form.DrawObjectsInRegion(part, false, SInt32(filter));
    DisposeRgn(bandRegion);
  };
  Rect header;
  GetHeaderRect(&header);
  drawBand(header, kDrawHeaderFilter);
  Rect lower;
  GetBreakRect(&lower);
  // Close to the largest 16-bit QuickDraw coordinate, 32767; drawing is still clipped to region.
  if (footerToBottom) lower.bottom = 32000;
  drawBand(lower, kDrawBreakAndFooterFilter);

  // Taken after the header event, so it reflects any selection that event's code has made.
  if (!busy) RefreshVisibleSelection();

  Rect rowsArea;
  GetRowsRect(&rowsArea);
  RgnHandle rowsRegion = NewRgn();
  if (rowsRegion != nullptr) {
    RectRgn(rowsRegion, &rowsArea);
    SectRgn(region, rowsRegion, rowsRegion);
  }
  if (rowsRegion == nullptr || EmptyRgn(rowsRegion)) {
    if (rowsRegion != nullptr) DisposeRgn(rowsRegion);
    DisposeRgn(part);
    return;
  }
  Rect bounds;
  GetRegionBounds(rowsRegion, &bounds);
  // A busy draw ends at the last snapshot: visibleFirst 20 and visibleCount 15 give 35, and rows
  // from 35 on are drawn as empty.
  const SInt32 count = busy ? visibleFirst + visibleCount : GetRowCount();
  SInt32 firstRow = 0, n = 0, spanned = 0;
  (void)GetRowsInRect(bounds, count, &firstRow, &n, &spanned);
  ComputeRowDrawStates();

  const SInt32 savedDrawRow = drawRow;
  // With no draw row set, IsDrawRowHighlighted answers false while the objects drawn once are
  // painted.
  drawRow = -1;
  form.DrawObjectsInRegion(rowsRegion, false, SInt32(kDrawOnceFilter));

  // A subtable's rows are the subrecords of the parent's current record:
  // drawing them moves the current subrecord only, and the parent record
  // (holding what was entered and created in it since it was loaded) is
  // never loaded again from the file.
  const bool subrecordRows = tableContext != nullptr && tableContext->GetParent(nullptr, nullptr);
  const SInt32 savedSubrecordRow = subrecordRows ? tableContext->GetCurrentRow() : -1;
  TableState* state = subrecordRows ? nullptr : GetTableState(table);
  const SInt32 savedPosition = state != nullptr ? state->position : 0;
  const SInt32 savedRecord = state != nullptr ? state->currentRecord : kNoCurrentRecord;
  // The iterator gets n rows, while the loop runs over spanned and can go past the last record. It
  // may be null, so each use below is guarded.
  VDrawListFormIterator* iterator =
      busy ? nullptr : NewDrawIterator(firstRow, n, headerStopped == 0);

  for (SInt32 r = firstRow; r < firstRow + spanned; ++r) {
    Rect rowRect;
    GetRowRect(&rowRect, r);
    // Rows outside the area to redraw are skipped before anything is loaded for them.
    if (!SectRect(&rowRect, &bounds, &rowRect)) continue;
    drawRow = r;
    const bool hasRecord = r < count;
    if (iterator != nullptr) {
      const bool loaded = CoversRow(*iterator, r);
      if (loaded) iterator->LoadRow(r);
      form.InitPluginAreas(true);
      // Rows past the last record have no record to show the event.
      if (loaded && iterator->raiseRowEvents != 0) {
        {
          RowDisplayScope displaying;
          iterator->RaiseRowEvent();
        }
        // The first error is kept. An error the iterator reports by itself only stops further row
        // events; a language error also ends the loop after this row.
        if (iterator->error == 0) iterator->error = shell::LanguageErrorCode();
        if (iterator->error != 0) iterator->raiseRowEvents = 0;
        debugger::DismissDebugWindow();
      }
    }
    bool selected = false;
    if (hasRecord) selected = selectionMode == 2 ? VisibleRowSelected(*this, r) : IsRowSelected(r);
    const UInt32 filter = !hasRecord ? kDrawEmptyRowFilter
                          : selected ? kDrawSelectedRowFilter
                                     : kDrawUnselectedRowFilter;
    form.DrawObjectsInRect(rowRect, false, SInt32(filter));
    // Inverting works on pixels already drawn, so it has to follow the objects.
    if (selected && redrawHighlight == 0 && r != openingRow && r != entryRow)
      InvertListRow(*this, r);
    if (iterator != nullptr) {
      // Undone before UnloadRow, so that the plugin areas are closed while the row's record is
      // still current.
      form.DeinitPluginAreas(1);
      if (CoversRow(*iterator, r)) iterator->UnloadRow(r);
    }
    // Tested only after the row is unloaded, so leaving early skips none of its cleanup.
    if (shell::LanguageErrorCode() != 0 || ProcessAskedToStop()) break;
  }
  if (iterator != nullptr) {
    // A failed row event also keeps header and row events from being raised in later draws of this
    // list.
    if (iterator->error != 0 && headerStopped == 0) headerStopped = 1;
    delete iterator;
    // The table's current record and place in the selection as drawing
    // found them.
    if (subrecordRows) {
      (void)tableContext->SetCurrentRow(savedSubrecordRow);
    } else if (state != nullptr) {
      if (savedRecord >= 0) (void)GotoRecord(savedRecord, table);
      // Written after GotoRecord, on a state looked up again, so that the saved position is what
      // remains.
      if (TableState* after = GetTableState(table)) after->position = savedPosition;
    }
  }
  // The early returns above all come before drawRow is changed, so this is the one exit that has
  // to restore it.
  drawRow = savedDrawRow;
  DisposeRgn(rowsRegion);
  DisposeRgn(part);
}

}  // namespace forms
