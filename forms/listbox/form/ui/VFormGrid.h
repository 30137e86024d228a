// VFormGrid: the run-time form object of a list box (records of kind 22).
//
// The form object factory makes one for every list box record of a loaded
// form (app/ registers MakeFormGrid for FormObjectClass::kGrid). The object
// hosts the run-time grid view (VFormGridView) as its form frame, builds it
// from the settings stream the record carries, binds the names of the
// language variables the list box shows, and answers the form object
// interface for the list box, its columns and its headers: a reference by
// name or by variable can designate any of them, and each property
// operation walks the designated items (VGridItemIterator.h).
//
// Columns with a method get a VGridColumnScriptRef in the frame's list of
// sub-objects, through which the form's event dispatch runs their methods.
// Work that needs the view in step with its arrays (scrolling to a row) is
// queued and run at the next content refresh; a list box destroyed with
// work queued deletes it unrun.
//
// The settings: the record's settings slot holds the grid view's settings
// stream (VGridView::WriteToStream, docs/formats/list-box-settings.md); the
// record owns the handle and disposes it with itself, so a form loaded again
// reads it again. Without one the view keeps its construction defaults and
// has no columns.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "forms/entry/ui/VFormFrame.h"
#include "forms/listbox/form/ui/VFormGridViewOwner.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

class VDragDropProperties;
class VFormGridView;
struct LangValue;
class VGridView;
class VRect;
class VString;

namespace forms {

class VGridAsyncOperation;

// The drag flavour of list box rows and of list boxes.
inline constexpr char kListBoxDragFlavor[] = "__OBJECTQ7__";
// Drag actions (VDragDropProperties): the object dragged out, rows moved.
inline constexpr UInt32 kDragActionObject = 0x400;
inline constexpr UInt32 kDragActionMoveRows = 0x10000;
// The border style that draws the list box's special frame (DrawFrame).
inline constexpr SInt32 kListBoxSpecialBorder = 6;

// The language's justification codes (SetJustification, GetJustification).
inline constexpr SInt16 kJustifyDefault = 0;
inline constexpr SInt16 kJustifyLeft = 8;
inline constexpr SInt16 kJustifyRight = 9;
inline constexpr SInt16 kJustifyCenter = 11;

class VFormGrid : public VFormFrame, public VFormGridViewOwner {
 public:
  // The object of a list box record: builds its view at once.
  VFormGrid(VFormContext* context, Handle objectRecord, SInt32 page);
  // Deletes the queued operations unrun and the record's drag-and-drop
  // properties (the record's field cleared); then the frame with the view.
  // The settings stay with the record, which owns them.
  ~VFormGrid() override;

  // ---- Building.
  // Creates the view once (nothing when the object already hosts a frame):
  // the settings read, the list box variable named, the names resolved and
  // a script reference made for every column with a method.
  void BuildView();
  // Hands the view the resolved names of the list box variable, of each
  // column's array, header variable and header picture variable, and of
  // the three row arrays. Nothing without a view.
  void ResolveVariableNames();
  // A variable name made ready for the view's references: cut to 31
  // characters and resolved for the list box's scope (2: interprocess).
  static void ConvertNameForCompiledCode(Str255 name, SInt32 scope);
  // Appends an operation (the queue owns it); null only creates the queue.
  void QueueOperation(VGridAsyncOperation* operation);

  // The view; null when there is none (or the hosted frame is no list box
  // view).
  VFormGridView* GetView() const;
  bool IsViewBuilt() const { return viewBuilt != 0; }
  // Operations queued and not yet run (0 without a queue).
  SInt32 GetQueuedOperationCount() const;
  bool HasOperationQueue() const { return pendingOperations != nullptr; }

  // ---- References: the list box, its columns and its headers.
  // True when the reference designates the list box itself or any of its
  // columns or headers.
  bool MatchesReference(const language::commands::VFormObjectRef* reference) override;
  // The list box's own test (its name and variable), columns and headers
  // left out: what list-box-level operations ask.
  bool DesignatesListBox(const language::commands::VFormObjectRef* reference);

  // The interface's operations without a reference stay VFormObject's.
  using VFormObject::SetColors;
  using VFormObject::SetEnterable;
  using VFormObject::SetEntryFilter;
  using VFormObject::SetFontSize;
  using VFormObject::SetFontStyle;
  using VFormObject::SetScrollBars;

  // ---- The form object interface with a reference. Each applies itself to
  // the items the reference designates (VGridItemIterator) and marks the
  // object for redraw after each; a null reference or no view does nothing.
  // No reference: VFormObject's. Otherwise the list box itself is hidden or
  // shown with its view, a column's visibility follows, and a header hides
  // or shows the whole header row.
  void SetHidden(bool hidden, bool noRedraw,
                 const language::commands::VFormObjectRef* via) override;
  // The view shows exactly while the object does (a hidden list box's
  // frames take no clicks and no drawing).
  void HiddenChanged(bool hidden, const language::commands::VFormObjectRef* via) override;
  // Codes 8 left, 9 right, 11 centre, anything else the default (0).
  void SetJustification(SInt16 code, const language::commands::VFormObjectRef* reference);
  // The first designated column's or header's alignment as a code; 0.
  SInt16 GetJustification(const language::commands::VFormObjectRef* reference);
  // Always empty: a list box has no label of its own.
  void GetLabel(Str255 out);
  // The title of every designated header, cut to 31 characters.
  void SetLabel(ConstStr255Param text, const language::commands::VFormObjectRef* reference);
  // Fonts: the list box itself sets every column and every header.
  void SetFontNumber(SInt16 fontNumber, const language::commands::VFormObjectRef* reference);
  void SetFontSize(SInt16 size, const language::commands::VFormObjectRef* reference);
  // Bold (bit 0), italic (bit 1), underline (bit 2).
  void SetFontStyle(UInt8 style, const language::commands::VFormObjectRef* reference);
  // Colours as packed RGB (the command routines turn the language's colour
  // numbers into them first; negative: the default, the look's text colour
  // and white): the list box itself gives every column the text and both
  // background colours (background on even rows, alternate on odd) and
  // every header the text colour; a column the same for itself; a header
  // only its text colour.
  void SetColors(SInt32 foreground, SInt32 background, SInt32 alternateBackground,
                 const language::commands::VFormObjectRef* reference);
  // The list box itself (every column) or a column.
  void SetEnterable(bool enterable, const language::commands::VFormObjectRef* reference);
  void SetEntryFilter(ConstStr255Param filter, const language::commands::VFormObjectRef* reference);
  // Columns only, by the value kind of each column's array.
  void SetDisplayFormat(ConstStr255Param format,
                        const language::commands::VFormObjectRef* reference);
  // The first designated column's; empty when none.
  void GetDisplayFormat(Str255 out, const language::commands::VFormObjectRef* reference);
  // Columns only; -1: no list.
  void SetChoiceList(SInt16 listId, const language::commands::VFormObjectRef* reference);
  // The list box itself: 1 shows, 0 or 2 hides, other values leave the
  // current row of panes' horizontal and vertical scroll bars.
  void SetScrollBars(SInt32 horizontal, SInt32 vertical,
                     const language::commands::VFormObjectRef* reference);
  // The first designated item must be a column: editing starts in its cell
  // of the row (a column that takes no editing selects the row instead).
  // A negative row is the list box variable's current element.
  void GotoCell(SInt32 row, const language::commands::VFormObjectRef* reference);
  // The list box itself or a column: queues the scroll for the next
  // refresh.
  void ScrollToRow(SInt32 row, bool toTop, const language::commands::VFormObjectRef* reference);

  // ---- VFormObject.
  // The object's area, grown by 5 pixels on every side with the focus
  // frame or while the object holds the focus.
  Rect GetOuterBounds(bool withFocusFrame) override;
  // While a cell is edited: the edited column's array; otherwise the list
  // box variable (the frame's).
  void GetDataSource(PointerRecord& out) override;
  void GetEditMenuState(FormEditMenuState& out) override;
  // The point, in window coordinates, goes to the view's header tip.
  void ShowHelpTip(Point point, SInt32 row) override;
  // Cut, Paste and Clear raise event 45 on the object afterwards.
  void Cut() override;
  void Copy() override;
  void Paste() override;
  void Clear() override;
  void SelectAll() override;
  // The active cell editor's text frame; null without a view or an edit.
  VObject* GetTextEditor() override;
  void SetDialect(SInt32 dialect) override;
  void SetFocusActive(bool active, bool force) override;
  // Commits the open cell edit; always true.
  bool ValidateEntry(bool flag) override;
  // Before the form runs: the view's missing variables made and the
  // designed column visibility applied.
  void ResetForRecord(bool loadDefaults) override;
  void Attach(SInt32 previousPage) override;
  void Detach(SInt32 nextPage) override;
  // The view back in step with the arrays, then the queued operations in
  // order (the queue emptied and deleted); invalidates and answers true
  // when anything changed.
  bool RefreshContent(bool taken) override;

  // ---- VFormFrame.
  // The frame's pending event, then the events the view posted, in order.
  void FlushFrameEvents() override;
  // Border style 6 with the header shown and the object not focused: the
  // look's frame, clipped so nothing is drawn above the object's top edge;
  // otherwise the frame's border.
  void DrawBorder() override;

  // ---- The frame.
  // The view joins the form window's frame at the object's rectangle,
  // becomes active and catches up with its arrays.
  void AttachFrame();
  // The view leaves its parent and becomes inactive.
  void DetachFrame();
  // A number from the view (code 0, a VLong, taken over and deleted) kept
  // for the enclosing data-entry context; other codes and values are
  // ignored and stay the caller's.
  void ReceiveValue(SInt32 code, VObject* value);
  SInt32 GetReceivedValue() const { return receivedValue; }

  // ---- Dragging rows or the list box (the view and the form's drag
  // tracking call these).
  // Called while the mouse moves with the button down over rows: runs the
  // drag when the list box may be dragged or its rows moved. *dropRow: the
  // row dropped at (-1 none); *droppedOnSelf: rows moved within the list
  // box. Non-zero when a drag took place.
  UInt8 StartRowDrag(const VClic& click, SInt32* dropRow, bool* droppedOnSelf);
  // The drop position under the point (object coordinates): *row (-1
  // none) and the feedback rectangle the caller shows; moving rows within
  // the list box when the drag comes from this object and rows move.
  void TrackDropOver(Point point, bool hitOnly, Handle dragSource, SInt32* row, VRect& feedback);
  void EndDropFeedback();
  // The dragged row's picture (the caller disposes of it); null without a
  // view or a row there.
  GWorldPtr MakeDragImage(Point point);
  // The column under the last drag tracked over the list box; -1 none.
  SInt32 GetDropColumn() const { return dropColumn; }

  // ---- VFormGridViewOwner: the view's events and questions to its form.
  // The event through the frame's pending-event mechanism: the column's
  // method (column 0, or a column without one: none), then the object
  // method, then the form methods; a posted event waits that was still
  // pending runs first. Answers what the methods answered.
  SInt32 RaiseGridEvent(SInt32 event, SInt32 column, const PointerRecord* pointer) override;
  // The event left pending for the frame's next flush (idle time), after
  // those posted before it; it runs as RaiseGridEvent runs it.
  void PostGridEvent(SInt32 event, SInt32 column) override;
  bool IsGridCurrentObject() const override;
  bool IsGridWindowActive() const override;
  void GetGridVisibleRect(VRect& out) override;
  void InvalidateGridObject() override;
  void RefreshGridMenus() override;
  SInt32 GetGridTextEncoding() const override;

  // ---- Input and events.
  // What the view's clicks and keys ask of the form (VFormGridInput.cpp).
  // A row moved: the event for every column's method, then the object
  // and form methods.
  SInt32 RaiseGridEventToEveryColumn(SInt32 event) override;
  // The key character of the form's data-entry context (0 without one).
  UInt8 GetGridKey() const override;
  void SetGridKey(UInt8 key) override;
  // StartRowDrag.
  UInt8 TrackGridRowDrag(VClic* click, SInt32* dropRow, bool* droppedOnSelf) override;
  // The frame's pending event, when events are raised.
  void RunGridPendingEvents() override;
  // The frame's dispatch; for a header click (42) the column method's
  // answer counts as well as the object method's, so either cancels the
  // sort.
  SInt32 RunObjectMethod(SInt32 event) override;

  // ---- The language interface.
  // The list box commands' operations (bodies in VFormGridLanguage.cpp).
  // Each takes the reference the command built. An operation on the list
  // box as a whole does nothing unless the reference names the list box
  // itself (DesignatesListBox); those on column widths and best sizes walk
  // the designated items. Setters mark the object for redraw (not forced).
  // Row numbers are checked against the rows the arrays hold (after the
  // view caught up with them) before any array is touched: a row below 0,
  // or past them, selects, inserts or deletes nothing.

  // A column at the position (held to 1 .. count + 1) with the grid's
  // defaults, named, its array and header variable bound and resolved.
  void InsertColumn(SInt32 position, ConstStr255Param columnName, ConstStr255Param arrayName,
                    SInt32 arrayScope, ConstStr255Param headerName,
                    ConstStr255Param headerVariableName, SInt32 headerVariableScope,
                    const language::commands::VFormObjectRef* reference);
  void DeleteColumns(SInt32 position, SInt32 count,
                     const language::commands::VFormObjectRef* reference);
  SInt32 GetColumnCount(const language::commands::VFormObjectRef* reference);
  // The six arrays of LIST BOX GET ARRAYS, each an empty value made of its
  // type here; false when the reference does not name the list box or an
  // array could not be made.
  bool GetArrays(LangValue* columnNames, LangValue* headerNames, LangValue* columnPointers,
                 LangValue* headerPointers, LangValue* columnVisible, LangValue* rowArrayPointers,
                 const language::commands::VFormObjectRef* reference);
  // The list box itself: every column; a column or a header: its column.
  void SetColumnWidth(SInt32 width, const language::commands::VFormObjectRef* reference);
  // The first designated column's (or header's column's) width; 0.
  SInt32 GetColumnWidth(const language::commands::VFormObjectRef* reference);
  void SetRowsHeight(SInt32 height, const language::commands::VFormObjectRef* reference);
  SInt16 GetRowsHeight(const language::commands::VFormObjectRef* reference);
  // Kind 1: the column moved last; 2: the row moved last; 0 and 0 when the
  // reference does not name the list box.
  void GetMovedPositions(SInt32 kind, SInt32* from, SInt32* to,
                         const language::commands::VFormObjectRef* reference);
  void SetGridLines(bool horizontal, bool vertical,
                    const language::commands::VFormObjectRef* reference);
  // A palette colour number, or a negative colour kept as it is (the
  // default grey); no redraw is asked.
  void SetGridLineColor(SInt32 color, bool horizontal, bool vertical,
                        const language::commands::VFormObjectRef* reference);
  // Row 0: every row. Mode 0 replaces the selection, 1 adds, 2 removes.
  void SelectRow(SInt32 row, SInt32 mode, const language::commands::VFormObjectRef* reference);
  // Row 0 inserts before the first row, count + 1 appends; true when a row
  // was inserted.
  bool InsertRow(SInt32 row, const language::commands::VFormObjectRef* reference);
  void DeleteRow(SInt32 row, const language::commands::VFormObjectRef* reference);
  // The element count of the list box variable.
  SInt32 GetRowCount(const language::commands::VFormObjectRef* reference);
  // count keys; direction 1 ascending, 0 or 2 descending.
  void SortByColumns(const SInt32* columns, const SInt32* directions, SInt32 count,
                     const language::commands::VFormObjectRef* reference);
  // LIST BOX PROPERTY's 0 to 7; 0 for any other.
  SInt32 GetProperty(SInt32 property, const language::commands::VFormObjectRef* reference);
  // The cell last clicked and a pointer to its column's array (left as
  // given when it has none); false when the reference does not name the
  // list box.
  bool GetClickedCell(SInt32* column, SInt32* row, PointerRecord* array,
                      const language::commands::VFormObjectRef* reference);
  // Of each designated item in turn: a column's or a header's best size,
  // or for the list box the sum of its visible columns' best widths (each
  // at least its header's while headers show) with its vertical scroll
  // bar, and their tallest best height.
  void GetBestSize(SInt32* width, SInt32* height,
                   const language::commands::VFormObjectRef* reference);
  // The row and column of the last drop tracked over the list box; -1 and
  // -1 for none.
  void GetDropPosition(SInt32* row, SInt32* column) const;

 protected:
  // The drag flags that live only while the list box runs a drag.
  struct DragState {
    UInt8 droppable = 0;
    UInt8 draggable = 0;
    UInt8 movableRows = 0;
  };

  UInt8 viewBuilt = 0;
  std::unique_ptr<std::vector<std::unique_ptr<VGridAsyncOperation>>> pendingOperations;
  DragState* dragState = nullptr;
  SInt32 dropColumn = -1;
  // Raises the posted events in order; nothing inside a frame event or
  // while a flush runs them.
  void RunPostedEvents();

  // The events the view posted and the next flush raises: code, column.
  std::vector<std::pair<SInt32, SInt32>> postedEvents;
  bool runningPosts = false;
  // The number ReceiveValue kept last.
  SInt32 receivedValue = 0;
  // Set while a drag runs when it was tracked over this list box from this
  // list box (rows moved within it).
  bool dropTrackedOnSelf = false;
};

// The factory's maker for FormObjectClass::kGrid (app/ installs it); null
// when memory is short.
VFormObject* MakeFormGrid(VFormContext* context, Handle record, SInt32 page);

}  // namespace forms
