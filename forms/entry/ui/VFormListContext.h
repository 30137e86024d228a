// VFormListContext: the form context of a list form, one record of the
// table's current selection per row, the detail band repeated on every row.
// It adds the row geometry, the mapping of form rectangles onto rows, the
// selection of rows (modes 0, 1 and 2, mode 2 over the table's highlight set
// of the running process), the scrolling of rows and the synchronisation
// with the table context; entry, clicks, keys and record commands build on
// it (VFormListEntry), and so does the drawing of rows (VFormListDrawing).
//
// Bands: four markers in form coordinates, header H <= detail D <= break B
// <= footer F (ordered by ClampBounds). Rows count from 0 here and from 1 for
// the language. Row arithmetic runs in 64 bits and every row is clamped to
// the list's rows before a rectangle is made from it, so a row from a method
// (negative, past the selection or near 2^31) never wraps into the visible
// area.
//
// VFormContext is a virtual base: the subform list and the list window's
// input context derive from it through here and through saisierec.
#pragma once

#include <cstdint>

#include "forms/runtime/ui/VFormContext.h"
#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"

class VClic;
class VKeySwitch;
class VUserSet;

namespace language::commands {
class VFormObjectRef;
}

namespace forms {

class VDrawListFormIterator;

class VFormListContext : public virtual VFormContext {
 public:
  // A list of the table (null: the open structure's first table) in a
  // window of its own: startTransaction stays clear.
  explicit VFormListContext(TableStructure* table);
  // A subform's list inside `parent`: startTransaction follows the
  // structure's transaction flag for a list over a table that is not a
  // subtable.
  VFormListContext(TableStructure* table, VFormContext* parent);
  ~VFormListContext() override;
  VFormListContext(const VFormListContext&) = delete;
  VFormListContext& operator=(const VFormListContext&) = delete;

  // -- virtual operations, in their table's order --

  void MapFormRect(Rect* out, const Rect& rect, SInt32 row) override;
  void GetScrollArea(Rect* out, bool horizontal, bool vertical) override;
  void GetLargestPageSize(SInt32* width, SInt32* height) override;
  // Ends the open row's entry, validating, before the area changes size.
  void AreaResizing(SInt16 dh, SInt16 dv) override;
  // One row per step.
  SInt16 GetScrollStepV() override;
  // A table's list draws through a table iterator; a subform's list through
  // its own. The caller deletes it.
  virtual VDrawListFormIterator* NewDrawIterator(SInt32 firstRow, SInt32 rowCount,
                                                 bool raiseRowEvents);
  // Follows changes of the table context (its current record, selection
  // and highlight set) and carries out a pending scroll request; true when
  // a full redraw was due.
  virtual bool Synchronize();
  // The idle refresh synchronises the list first: a subtable's rows a
  // method changed are then drawn again.
  void SynchronizeList() override { (void)Synchronize(); }
  bool AskParent() override;
  void ScrollToShow(const Rect& rect, SInt32 row) override;
  // The record window over a row (add false) or a new record (add true).
  virtual void ModifyRecord(SInt32 row, bool modify, SInt16 firstPage);
  virtual void AddRecord(SInt16 firstPage);
  void ClampBounds(SInt16 givenMarkers[kFormMarkerCount]) override;
  // Loads a row's record before it is modified, and prepares a new record;
  // false here (the subform list and the list window load their own).
  virtual bool LoadRowRecord(SInt32 row, bool lock);
  virtual bool LoadNewRecord();
  void Scrolled(SInt32 dx, SInt32 dy, bool redrawNow) override;

  // -- what the objects ask of their list (VFormContext's list block) --
  bool IsListContext() override { return true; }
  SInt32 GetListEntryRow() override { return entryRow; }
  SInt32 GetListDrawRow() override { return drawRow; }
  bool IsListRowSelected(SInt32 row) override { return IsRowSelected(row); }
  bool IsListDrawRowHighlighted() override { return IsDrawRowHighlighted(); }
  SInt16 GetListMarkerInWindow(SInt32 marker) override;
  SInt32 GetValueRow() override { return drawRow; }
  void DrawListForm(RgnHandle region, bool raiseHeaderEvent, bool footerToBottom) override {
    DrawList(region, raiseHeaderEvent, footerToBottom);
  }

  // -- geometry (window coordinates unless inForm) --

  SInt16 GetHeaderMarker(bool inForm);
  SInt16 GetDetailMarker(bool inForm);
  SInt16 GetBreakMarker(bool inForm);
  SInt16 GetFooterMarker(bool inForm);
  // oneRow: the row height D - H; otherwise the rows area's height.
  SInt16 GetBandHeight(bool oneRow);
  void GetHeaderRect(Rect* out);
  void GetRowsRect(Rect* out);
  void GetBreakRect(Rect* out);
  // The row's rectangle cut to the rows area, R's full width; zeros when
  // the row is outside the rows area or outside the list's rows.
  void GetRowRect(Rect* out, SInt32 row);
  // The rows a rectangle meets: the first, how many of them hold a record
  // of recordCount, how many it spans; answers the row height used (1 for
  // a list whose row height is 0).
  SInt32 GetRowsInRect(const Rect& rect, SInt32 recordCount, SInt32* first, SInt32* count,
                       SInt32* spanned);
  // 0 outside the rows area, 1 on a row, 2 in the rows area below the last
  // record; *row -1 unless on a row. With object given, the topmost object
  // that the point hits on that row (forClick: that may take the focus
  // there), else null.
  SInt32 HitTestRow(Point point, bool forClick, VFormObject** object, SInt32* row);
  // The number of records of the list (the table context's rows; 0
  // without one).
  SInt32 GetRowCount();
  // The row height in pixels, D - H.
  SInt32 GetRowHeight() const;

  // -- selection --

  // The form's table's highlight set in the running process; null without
  // a table.
  VUserSet* GetHighlightSet();
  enum : SInt32 { kSelectPlain = 0, kSelectToggle = 1, kSelectExtend = 2 };
  void SelectRow(SInt32 row, SInt32 how, bool notify);
  void SelectAllRows();
  void DeselectAll(bool redraw);
  bool IsRowSelected(SInt32 row);
  bool IsSelectionEmpty();
  SInt32 GetSelectedCount();
  // Mode 2: -1 for an empty set; the row count when none of the
  // selection's records is in the set (the search yields every 256 rows).
  SInt32 GetFirstSelectedRow();
  // Mode 2: -1 when no row matches.
  SInt32 GetLastSelectedRow();
  // A new region the caller disposes of.
  RgnHandle GetSelectedRowsRegion();
  void AddRowToRegion(RgnHandle region, SInt32 row);
  // Asked by objects while they draw: the drawing row shows selected in
  // highlight colours.
  bool IsDrawRowHighlighted();

  // -- entry and commands (VFormListEntry.cpp) --
  // Every operation that changes rows first closes the open row with
  // validation; a focused object that refuses to give up the focus stops it
  // (false, nothing changed). Rows count from 0 unless said otherwise.

  // Closes the open row; with validate the focused object first gives up
  // the focus, validating (false when it refuses and the row stays open),
  // and the row's record is saved (its outcome ignored).
  bool EndRowEntry(bool validate);
  // Saves the record of the open row: a new record becomes the selection's
  // last row; nothing for a subtable, an unloaded record or an input
  // context that does not allow entry.
  void SaveRowRecord();
  // Opens a row in place: its record loaded and current, the detail band's
  // objects attached to it, form event 40 raised; false when the record
  // cannot be loaded.
  bool OpenRowForEntry(SInt32 row);
  // Opens the row and gives the focus to its first object taking the focus
  // by Tab; whether the row was entered.
  bool EnterRow(SInt32 row);
  // Row counted from 1; below 1 the first selected row.
  void GoToRow(SInt32 row);
  // The record of a row (add false) or a new record (add true) in the
  // record window of the list's input context, or the open record window
  // moved to it; false when a step fails.
  bool OpenRecordWindow(bool add, SInt32 row, bool modify, SInt16 firstPage);
  // A new record added at the end of the rows and entered in place.
  bool AddRecordInList();
  void DeleteRecordOfRow(SInt32 row);
  // With confirm, asked first (destroying data, so the daemon declines).
  void DeleteSelectedRecords(bool confirm);
  // After records were added or deleted: selection cleared, event 31, the
  // objects refreshed.
  void RecordsChanged();
  // A transaction for the row's record when startTransaction asks for one
  // and none is open.
  void StartTransactionIfNeeded();
  // Whether the reference designates this list's table.
  bool MatchesTableReference(const language::commands::VFormObjectRef& ref);

  // -- events from the window (VFormListEntry.cpp) --

  // A mouse-down in the list (replay: a kept click delivered again).
  void HandleClick(const VClic& click, bool replay);
  // Replays a kept click once the double-click time passed or the mouse
  // moved.
  void IdleDeferredClick();
  // Drops a single click kept for the double-click time.
  void CancelDeferredClick();
  void HandleKey(const VKeySwitch& key);
  // Selects and shows the first row of the selection whose record's value
  // in the first qualifying indexed field of the detail band matches text.
  void TypeAheadSearch(ConstStr255Param text);

  // -- scrolling --

  // Scrolls vertically so that the row's band lies in the rows area.
  void ScrollToRow(SInt32 row);
  // Carried out by the next Synchronize: row counted from 1, -1 the first
  // selected row.
  void RequestScroll(SInt32 row, bool toTop);
  void ShowFirstSelected();
  // The columns that a vertical scroll may copy on the screen, when the
  // detail band's objects cover the row band opaquely.
  bool CanScrollRowsByCopy(SInt16* left, SInt16* right);

  // -- drawing (VFormListDrawing.cpp) --

  // Draws what of the list meets the region, in the window's port and clip.
  void DrawList(RgnHandle region, bool raiseHeaderEvent, bool footerToBottom);
  // The visible rows' selection snapshot anew.
  void RefreshVisibleSelection();
  // The pass masks of every object before the rows draw.
  void ComputeRowDrawStates();

  // -- fields, in declaration order --
  SInt32 drawRow = -1;
  SInt32 entryRow = -1;
  SInt32 singleRow = -1;
  SInt32 openingRow = -1;
  SInt16 entryRecord = 0;
  SInt32 selectionStamp = 0;
  SInt32 highlightCounter = 0;
  UInt8 redrawHighlight = 1;
  SInt32 selectionMode = 1;
  UInt8 rowDoubleClickAction = 12;
  UInt8 emptyDoubleClickAction = 0;
  UInt8 enterableInList = 0;
  UInt8 deleteWithKey = 0;
  UInt8 headerStopped = 0;
  Handle visibleSelection = nullptr;
  SInt32 visibleCount = 0;
  SInt32 visibleFirst = 0;
  SInt32 scrollRequestKind = 0;
  SInt32 scrollRequestRow = -1;
  VClic* pendingClick = nullptr;
  VStr<255> typeAhead;
  UInt32 typeAheadTick = 0;
  UInt8 startTransaction = 0;

 protected:
  // The rows area's top and bottom, and the break band's bottom X, in
  // window coordinates, for the form's drawing rectangle R.
  struct Bands {
    Rect r;
    SInt32 rowsTop;
    SInt32 rowsBottom;
    SInt32 breakBottom;
  };
  Bands ComputeBands();
  // The row's band before clipping, in 64 bits.
  void RowBand(const Bands& bands, SInt64 row, SInt64* top, SInt64* bottom) const;
  // Marks a row's rectangle for redraw (redrawHighlight) or inverts it.
  void ShowRowChange(SInt32 row);
  // The record number at a row of the selection; -1 for none.
  SInt32 RecordAtRow(SInt32 row);
  // The vertical rule of ScrollToShow for a band against the rows area.
  bool ScrollBandIntoRows(SInt64 top, SInt64 bottom);
  void RaiseSelectionEvents(bool changed);
  void RecomputeScrollHeight();
  // The click cases of HandleClick (VFormListEntry.cpp); ClickOnRow
  // answers whether the click is kept for the double-click time.
  bool ClickOnRow(const VClic& click, VFormObject* object, SInt32 row, bool replay);
  void ClickBelowRows(const VClic& click);
  // The row of a record of the selection for type-ahead; -1 none.
  SInt32 TypeAheadRow(ConstStr255Param text);
};

// -- The structure's data-entry transaction option (bit 7 of byte 3 of
//    its preferences): lists and list rows' record windows open a
//    transaction before a record changes --
bool StructureOpensEntryTransactions();

// -- What the language asks of the lists (VFormListEntry.cpp) --

// DRAWN ROW NUMBER: the row (from 1) the running method's list form is
// drawing or has open; 0 when the method runs for no list form.
SInt32 DrawnRowOfRunningMethod();
// SCROLL LIST TO ROW on the form a method runs for (a VObject-based form
// context): its list when the reference names the list's table, else each
// object the reference designates (a subform passes it to its list).
void ScrollListsToRow(void* formContext, const language::commands::VFormObjectRef& reference,
                      SInt32 row, bool always);

// Loads each row's record while a list draws; one per DrawList call.
class VDrawListFormIterator : public VObject {
 public:
  VDrawListFormIterator(VFormContext* context, SInt32 first, SInt32 count, bool raiseRowEvents);
  ~VDrawListFormIterator() override;

  virtual void RaiseRowEvent() = 0;
  virtual void LoadRow(SInt32 row) = 0;
  virtual void UnloadRow(SInt32 row) = 0;

  VFormContext* context;
  SInt32 first;
  SInt32 count;
  SInt16 error = 0;
  UInt8 raiseRowEvents;
};

// The iterator of a table's list: rows are the selection's records.
class VDrawListFormIterator_Table : public VDrawListFormIterator {
 public:
  using VDrawListFormIterator::VDrawListFormIterator;
  void RaiseRowEvent() override;
  void LoadRow(SInt32 row) override;
  void UnloadRow(SInt32 row) override;
};

}  // namespace forms
