// VFormGridView: the grid view a list box shows while its form runs. The
// list box form object (VFormGrid) makes it and owns it; everything the
// view needs of the form goes through that owner (VFormGridViewOwner.h).
//
// What it adds to the grid view is what makes the list box live: the list
// box variable (one boolean per row, the selection) and the row arrays kept
// the length of the column arrays, the cells drawn selected from the list
// box variable, the messages of the in-cell check boxes and drop-down lists
// that write the arrays, the delayed edit and the sort on release run at
// idle time, the edit commands, best sizes, drop feedback and drag images.
// Its data are language variables read and written by scope and resolved
// name at every use: the view keeps no copy of their contents.
//
// Columns and rows are numbered from 1; an operation given a column or a
// row outside the grid does nothing (getters answer 0 or false).
#pragma once

#include <memory>

#include "forms/listbox/ui/VGridView.h"
#include "framework/system/VPointer.h"
#include "platform/draw/QuickDraw.h"

class VFormGridViewOwner;
class VGridControlView;
class VKeySwitch;
class VFrameTextEdit;
class VPoint;
class VString;

// The five edit commands' availability, 1 when available, in this order.
struct EditCommandState {
  UInt8 cut = 0;
  UInt8 copy = 0;
  UInt8 paste = 0;
  UInt8 clear = 0;
  UInt8 selectAll = 0;
};

// The form events list boxes raise.
enum GridFormEvent : SInt32 {
  kGridEventClick = 4,
  kGridEventDoubleClick = 13,
  kGridEventEditEnded = 14,
  kGridEventEditBegan = 15,
  kGridEventKeyBeforeEditor = 17,
  kGridEventValueChanged = 20,
  kGridEventKeyAfterEditor = 28,
  kGridEventHeaderSorted = 30,
  kGridEventSelectionChanged = 31,
  kGridEventColumnMoved = 32,
  kGridEventColumnResized = 33,
  kGridEventRowMoved = 34,
  kGridEventBeforeDelayedEdit = 41,
  kGridEventHeaderClick = 42,
  kGridEventKeyAfterEditor2 = 45,
};

// The messages the view handles: a drop-down cell's choice, a check box
// cell toggled, and a pane starting to scroll.
inline constexpr SInt32 kGridMsgDropDownChoice = 20000;
inline constexpr SInt32 kGridMsgCheckBoxToggled = 20001;
inline constexpr SInt32 kGridMsgPaneScrollStarts = -972;

// Bits of the grid view's pending actions the run-time view runs at idle.
inline constexpr SInt32 kGridPendingSortOnRelease = 0x01;
inline constexpr SInt32 kGridPendingCellEdit = 0x08;
inline constexpr SInt32 kGridPendingFullRedraw = 0x10;

// What dropFeedback draws.
enum GridDropFeedback : UInt8 {
  kGridNoDropFeedback = 0,
  kGridDropFrame = 1,
  kGridDropInsertionBar = 2,
};
// The modes of TrackDropPosition.
inline constexpr UInt8 kGridDropOntoRow = 1;
inline constexpr UInt8 kGridDropBetweenRows = 2;

class VFormGridView : public VGridView {
 public:
  // The grid view with the owner (not owned; null: the recording-free
  // default of VFormGridViewOwner), no current or anchor row, an empty
  // headerPressed array, no moves, no drop row.
  VFormGridView(VView* parent, VFormGridViewOwner* owner, const VRect* rect = nullptr);
  ~VFormGridView() override;

  VFormGridViewOwner* GetFormOwner() const { return fFormOwner; }

  // -- VFrame and grid view slots --
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  void BecomeTarget() override;
  // 20000, 20001 and -972; everything else to the splitter's.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  // Empty: the view sets no cursor itself (its panes still do).
  void MouseEnter() override;
  void MouseWithin() override;
  void MouseLeave() override;
  // The children's idle, then the delayed cell edit, the sort on release
  // and the full redraw the pending actions ask for.
  void IdleTree(bool eventPending) override;
  // Drop feedback over the body.
  void DrawBodyForeground(VPainter* painter, VRegion* region, VCellScrolledView* pane, SInt32 left,
                          SInt32 top, SInt32 width, SInt32 height, SInt16 pass,
                          bool zoomed) override;
  // Selected from the list box variable, never during an edit; the edited
  // cell draws only its grid lines (its editor draws the rest).
  void DrawBodyCell(VPainter* painter, VRegion* region, VCellScrolledView* pane, SInt32 column,
                    SInt32 row, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                    bool currentPane, SInt16 pass, bool zoomed) override;
  // The header with its column's pressed flag.
  void DrawColumnHeaderCell(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                            SInt32 column, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                            SInt16 pass, bool zoomed) override;
  // The owner's visible rectangle.
  void GetVisibleRect(VRect& out) override;
  bool IsRuntimeView() const override;
  SInt32 GetCellBackColor(VPainter* painter, bool selected, SInt32 rgb) override;
  SInt32 GetCellTextColor(VPainter* painter, bool selected, SInt32 rgb) override;
  // Through the owner.
  void RequestMenuRefresh() override;
  void RaiseColumnEvent(SInt32 column, SInt32 code) override;

  // -- the edit commands (nothing unless a cell is edited) --
  virtual void CutText();
  virtual void CopyText();
  virtual void PasteText();
  virtual void ClearText();
  // While editing: the editor's select-all. Otherwise, in selection mode
  // 3 only, every row selected, event 31 when that changed any.
  virtual void SelectAll();
  // Select-all always; cut, copy, paste and clear while a text cell is
  // edited; otherwise those four left as the caller set them.
  virtual void GetEditCommandState(EditCommandState* state);

  // -- variables --
  // A non-empty name binds the list box variable (element type 1, the
  // scope as the name's interprocess prefix gives it); empty: none.
  void SetSelectionVariable(const VString& name, SInt32 scope);
  // The resolved names (at most 31 characters kept) of the list box
  // variable, a column's array, a header's variable and picture variable,
  // and a row array (which 0, 1 or 2).
  void SetSelectionVariableRef(const UInt8* name, SInt32 length);
  void SetColumnArrayRef(SInt32 column, const UInt8* name, SInt32 length);
  void SetHeaderVariableRef(SInt32 column, const UInt8* name, SInt32 length);
  void SetHeaderPictureVariableRef(SInt32 column, const UInt8* name, SInt32 length);
  void SetRowArrayRef(UInt8 which, const UInt8* name, SInt32 length);
  // Names the header's variable and the column's array, then refreshes
  // the column's in-cell control.
  void SetColumnVariables(SInt32 column, const VString& arrayName, SInt32 arrayScope,
                          const VString& headerName, SInt32 headerScope);
  // The column's in-cell control rebuilt from its data and formats.
  void RefreshColumnControl(SInt32 column);
  // The list box variable as a boolean array and the row arrays as longint
  // arrays (created when undefined), columns shown by their stored
  // visibility, headers' variables made, columns' data and controls
  // refreshed.
  void EnsureVariables();
  // The row count, the list box variable and the row arrays brought in
  // step with the column arrays; true when the list box must be redrawn.
  bool SyncWithArrays();
  // One element inserted at the row (0: the first; past the end: appended)
  // in every array of the list box; negative: nothing.
  void InsertRow(SInt32 row);
  // One element deleted at the row from every array of the list box.
  void DeleteRow(SInt32 row);
  // currentRow := row when the list box variable has that row.
  void SetCurrentRowIfValid(SInt32 row);
  SInt32 GetCurrentRow() const { return fCurrentRow; }
  void SetCurrentRow(SInt32 row) { fCurrentRow = row; }
  SInt32 GetAnchorRow() const { return fAnchorRow; }
  void SetAnchorRow(SInt32 row) { fAnchorRow = row; }
  void SetClickedCell(SInt32 column, SInt32 row) {
    fClickedColumn = column;
    fClickedRow = row;
  }
  SInt32 GetClickedColumn() const { return fClickedColumn; }
  SInt32 GetClickedRow() const { return fClickedRow; }
  void GetMovedColumn(SInt32* from, SInt32* to) const;
  void GetMovedRow(SInt32* from, SInt32* to) const;
  void SetMovedColumn(SInt32 from, SInt32 to) {
    fMovedColumnFrom = from;
    fMovedColumnTo = to;
  }
  void SetMovedRow(SInt32 from, SInt32 to) {
    fMovedRowFrom = from;
    fMovedRowTo = to;
  }
  // Language pointers to a column's array, a header's variable and the
  // edited column's array; false when there is none.
  bool GetColumnArrayPointer(SInt32 column, PointerRecord* out) const;
  bool GetHeaderVariablePointer(SInt32 column, PointerRecord* out) const;
  bool GetEditedColumnPointer(PointerRecord* out) const;
  // While a text cell is edited, its text area; else null.
  VFrameTextEdit* GetActiveTextEditor() const;
  // Commits an open edit into its array (event 20 when that wrote);
  // false when no cell was edited.
  bool CommitCellEdit();
  // The value kind of the column's elements; 0 without data.
  SInt32 GetColumnValueKind(SInt32 column) const;
  // The scroll bars, the in-cell controls and the headers made active or
  // inactive; nothing when both flags are false.
  void SetActiveState(bool active, bool force);

  // -- best sizes, drops, drag images and tips --
  void GetBestHeaderSize(SInt32 column, SInt32* width, SInt32* height);
  void GetBestColumnSize(SInt32 column, SInt32* width, SInt32* height);
  // The row and column under a drag at point (view coordinates), with the
  // feedback rectangle; mode 2 points between rows, mode 1 onto a row.
  // Unless hitOnly, scrolls while the button is held in an edge zone.
  // Answers whether the point is over a row.
  bool TrackDropPosition(const VPoint& point, bool hitOnly, UInt8 mode, SInt32* row, SInt32* column,
                         VRect& feedback);
  void ClearDropFeedback();
  SInt32 GetDropRow() const { return fDropRow; }
  UInt8 GetDropFeedback() const { return fDropFeedback; }
  // The row under point's vertical position drawn unselected into a new
  // offscreen world as wide as the pane's visible part and one row high
  // (the caller disposes of it with DisposeGWorld); null when no row is
  // there.
  GWorldPtr MakeRowImage(const VPoint& point);
  // The tip of the header under point (view coordinates), when it has one.
  void ShowHeaderTip(const VPoint& point);

 private:
  // The element of the list box variable at row; false when it is no
  // boolean array or has no such row.
  bool IsRowSelectedInVariable(SInt32 row) const;
  // The delayed edit and the sort on release of IdleTree.
  void RunDelayedCellEdit();
  void RunSortOnRelease();
  // Messages 20000 and 20001 on controlCell.
  SInt32 HandleControlMessage(SInt32 message, intptr_t param);

  // Expires with the view: a method run by an event may close the form
  // and delete the view, and the code that raised it must not go on.
  std::shared_ptr<int> fLife = std::make_shared<int>(0);
  VFormGridViewOwner* fFormOwner;
  SInt32 fCurrentRow = 0;
  SInt32 fAnchorRow = 0;
  SInt32 fMovedColumnFrom = 0;
  SInt32 fMovedColumnTo = 0;
  SInt32 fMovedRowFrom = 0;
  SInt32 fMovedRowTo = 0;
  SInt32 fDropRow = -1;
  UInt8 fDropFeedback = kGridNoDropFeedback;
  SInt32 fClickedColumn = 0;
  SInt32 fClickedRow = 0;

  // ---- Input and events.
  // Clicks in the cell area and the header, keys, the focus leaving and
  // the header's cursor (VFormGridViewInput.cpp), and the form events they
  // raise through the owner: the column's method first, then the list box's
  // object method, then the form methods. A method may close the form: the
  // handlers stop as soon as a raise finds the view gone.
 public:
  // The cell view's click hooks: mouse-downs go to ClickInBody and
  // ClickInHeader (sheet coordinates); releases are not clicks.
  void ClickBody(VCellScrolledView* pane, SInt32 column, SInt32 row, VClic* click) override;
  void ClickColumnHeader(VCellScrolledView* strip, SInt32 column, SInt32 row,
                         VClic* click) override;
  SInt32 GetColumnHeaderCursor(VCellScrolledView* strip, const VPoint& point) override;
  // HandleKeyDown's answer: 0 used, 1 not used.
  SInt32 HandleKey(const VKeySwitch& key) override;
  // To the cell editor or a drop-down's list: only the frame's own. To
  // anything else: an open edit ends without writing (the form took the
  // entry before the focus moved), its row becomes the only selected one
  // and the current row.
  void ResignTarget(VFrame* newTarget) override;

  // A mouse-down in the cell area no cell frame took: ends an open edit,
  // selects by the modifiers, offers the click to the column's in-cell
  // control, tracks a row drag, arms the delayed edit on a selected row,
  // and raises 4, 13, 34 and 31.
  virtual void ClickInBody(VCellScrolledView* pane, SInt32 column, SInt32 row, VClic* click);
  // The column's control view shown and laid into the cell of the pane
  // (null: the current pane, else pane (1, 1)) with the cell's value, so
  // that its messages climb to this view; null when the column has no
  // control view.
  VGridControlView* LayControlIntoCell(VCellScrolledView* pane, SInt32 column, SInt32 row);
  // The control view taken out of its cell and hidden, outside any tree.
  void TakeControlOutOfCell(VGridControlView* view);
  // A mouse-down in the header strip: 42 with Control; a border resize
  // (33); a header drag (32); else 42, and unless its methods answer
  // non-zero a sort by the column (at once, 30, or on release).
  virtual void ClickInHeader(VClic* click, SInt32 column);
  // 0 when the key was used, 1 when not. While a cell is edited the key
  // goes to its editor between events 17, 28 and 45; Tab, Return and
  // Escape end the edit; otherwise the arrows move the row cursor and
  // every key counts as used.
  virtual SInt32 HandleKeyDown(const VKeySwitch& key);
  // The resize cursor (9008) over a border of a resizable column; 0
  // elsewhere or when the columns cannot be resized.
  virtual SInt32 GetHeaderCursorId(VCellScrolledView* strip, const VPoint& point);

  // The form events the view's input raises.
  static constexpr SInt32 kGridClickEvent = 4;
  static constexpr SInt32 kGridDoubleClickEvent = 13;
  static constexpr SInt32 kGridBeforeKeyEvent = 17;
  static constexpr SInt32 kGridAfterKeyEvent = 28;
  static constexpr SInt32 kGridHeaderSortedEvent = 30;
  static constexpr SInt32 kGridSelectionChangedEvent = 31;
  static constexpr SInt32 kGridColumnMovedEvent = 32;
  static constexpr SInt32 kGridColumnResizedEvent = 33;
  static constexpr SInt32 kGridRowMovedEvent = 34;
  static constexpr SInt32 kGridHeaderClickEvent = 42;
  static constexpr SInt32 kGridAfterEditEvent = 45;

 private:
  // Raise through the owner; false when the view went meanwhile (then
  // nothing of it may be touched). answer (may be null) takes the result.
  bool RaiseInputEvent(SInt32 event, SInt32 column, const PointerRecord* pointer, SInt32* answer);
  // With the column's array, or the header's variable, as the pointer.
  bool RaiseColumnInputEvent(SInt32 event, SInt32 column);
  bool RaiseHeaderInputEvent(SInt32 event, SInt32 column, SInt32* answer);
  // Invalidates, then 31 for the list box alone.
  bool RaiseSelectionChanged();
  // EndCellEdit with its events, then the keyboard target back.
  bool EndEditForInput(SInt32 column, bool commit);
  void TakeTargetBack();
  // The column's in-cell control view laid into the cell of the pane
  // (null: the current pane) with its value and given the click (in the
  // pane's coordinates), then taken out; true when the control used it.
  bool OfferClickToCellControl(VCellScrolledView* pane, SInt32 column, SInt32 row, VClic* click);
  // Space on a check box cell, Down on a drop-down cell: the control
  // operated on the cell, then the owner's pending events run. False when
  // the column's control is not of that kind.
  bool PressCellControl(SInt32 column, SInt32 row, bool checkBox);
  // The typed byte as the editor's UTF-16 character, through the owner's
  // script (Mac Roman without one).
  UniChar ConvertKeyForEditor(UInt8 key) const;
  // The column record moves from one position to another, the others
  // closing up; then the layout.
  void MoveGridColumn(SInt32 from, SInt32 to);
  // Every headerPressed flag cleared.
  void ReleaseHeaders();
};
