// VGridView: the view of a list box. A cell view (VCellView.h) whose column
// records are VGridColumn objects, each with its VGridHeader and, once
// bound, the VGridVarData naming the column's array. The view keeps no cell
// values: every draw reads the arrays through their bindings.
//
// The run-time list box view and the design-mode view derive from it and
// add event handling and editing; this class holds what both share: the
// settings, inserting and deleting columns, the layout that stretches the
// last visible column to the pane's right edge, scrolling a row or a column
// into view, the header-corner gadget, the drawing hooks (backgrounds, grid
// lines, cell colours) and the settings stream
// (docs/formats/list-box-settings.md).
//
// The stretch: while the visible columns are narrower than the pane, the
// last visible one is widened to reach its right edge, and its former width
// is kept in stretchedColumnWidth. Every change of the columns and every
// write of the settings undoes the stretch first, so a stored width is
// always the width the user gave.
#pragma once

#include "forms/listbox/VGridColor.h"
#include "forms/listbox/ui/VGridFont.h"
#include "framework/ui/controls/cells/VCellView.h"

class VGridFormat;
class VArrayBoolean;
class VArrayLong;
struct LangValue;
class VCellScrolledView;
class VClic;
class VFrame;
class VFrameTextEdit;
class VGridColumn;
class VGridHeader;
class VGridInputControl;
class VGridVarData;
class VIntlMgr;
class VShape;

// The recorder of the cell a click last went to: the run-time view keeps a
// click it postpones here and asks IsClickSettled before it acts on it, so a
// single click is told from the first half of a double click.
class VGridEventRecorder {
 public:
  explicit VGridEventRecorder(class VGridView* view) : fView(view) {}
  virtual ~VGridEventRecorder();
  VGridEventRecorder(const VGridEventRecorder&) = delete;
  VGridEventRecorder& operator=(const VGridEventRecorder&) = delete;
  class VGridView* GetView() const {
    return fView;
  }
  SInt32 GetColumn() const { return fColumn; }
  SInt32 GetRow() const { return fRow; }
  void Record(SInt32 column, SInt32 row) {
    fColumn = column;
    fRow = row;
  }
  // The click's cell, the pane it went to (not owned; null: no scrolling
  // is undone) and its tick count.
  void RecordClick(SInt32 column, SInt32 row, class VCellScrolledView* pane, UInt32 tick) {
    Record(column, row);
    fPane = pane;
    fTick = tick;
  }
  class VCellScrolledView* GetPane() const {
    return fPane;
  }
  UInt32 GetTick() const { return fTick; }
  // False while the button is down; true once more ticks than the
  // double-click time have passed since the click; otherwise true exactly
  // when the mouse has left the recorded cell.
  bool IsClickSettled() const;

 private:
  class VGridView* fView;
  SInt32 fColumn = -1;
  SInt32 fRow = -1;
  class VCellScrolledView* fPane = nullptr;
  UInt32 fTick = 0;
};

// The box at the top right of a pane, above its vertical scroll bar, that
// continues the header row over the bar (a header box of the look).
class VGridRightGadget : public VFrame {
 public:
  VGridRightGadget();
  void Draw(VPainter* painter) override;
};

class VGridView : public VCellView {
 public:
  // The three row arrays, in their order.
  enum RowArray { kRowStyleArray = 0, kRowFontColorArray = 1, kRowBackColorArray = 2 };
  // A row of a row array without its own value.
  static constexpr SInt32 kNoRowValue = -255;
  // Grid lines drawn with a negative colour.
  static constexpr SInt32 kDefaultLineColor = 0xAAAAAA;

  // No columns and no rows, the defaults of the settings, the event
  // recorder, the look's header height and the right gadget in the
  // current pane. owner is not owned.
  VGridView(VView* parent, void* owner, const VRect* rect = nullptr);
  // Deletes the pressed flags, the recorder, the design flags, the
  // selection array and the row arrays, then the cell view.
  ~VGridView() override;

  // -- the settings stream --
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;

  // -- VFrame and cell view slots --
  // The splitter's resize, then UpdateLayout without redraw.
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  // A wheel goes to the pane only along an axis whose scroll bar it shows.
  void MouseWheel(VClic* wheel) override;
  // The framework's tick is not passed into the grid's frames.
  void IdleTree(bool eventPending) override;
  // p <= 0 or n <= 0: nothing; p is held at the count + 1. New columns get
  // a header with the default header font (alignment 0).
  void InsertColumns(SInt32 p, SInt32 n, bool adjustSelection) override;
  // Ends or moves the edited cell, then removes columns p .. p + n - 1
  // (cut at the count) with everything they own.
  void DeleteColumns(SInt32 p, SInt32 n, bool detachCellFrames, bool adjustRanges) override;
  // Erase to back colour 0 (the body unless its no-erase flag is set).
  void DrawBodyBackground(VPainter* painter, VRegion* region, VCellScrolledView* pane, SInt32 left,
                          SInt32 top, SInt32 width, SInt32 height, SInt16 pass,
                          bool zoomed) override;
  void DrawColumnHeaderBackground(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                                  SInt32 left, SInt32 top, SInt32 width, SInt32 height, SInt16 pass,
                                  bool zoomed) override;

  // -- new virtual operations, in their order --
  virtual void ScrollPaneBy(SInt32 dh, SInt32 dv, SInt16 paneColumn, SInt16 paneRow, bool redraw);
  // Undoes and redoes the stretch of the last visible column, then the
  // cell view's layout.
  virtual void UpdateLayout(bool redraw);
  // Nothing here; the design-mode view invalidates in its layout window.
  virtual void InvalidateShape(VShape* shape);
  virtual void InvalidateOwnerRect(VRect& rect);
  // Leaves out unchanged here; the subclasses answer the window rectangle
  // the list box may draw in.
  virtual void GetVisibleRect(VRect& out);
  // The highest visible column, 0 when none is.
  virtual SInt32 GetLastVisibleColumn();
  // Column 0: every column. Then UpdateLayout with redraw.
  virtual void SetColumnVisible(SInt32 column, bool visible);
  using VCellView::SetColumnVisible;
  virtual bool GetColumnVisible(SInt32 column);
  virtual bool IsDesignView() const;
  virtual bool IsRuntimeView() const;
  // Selected: the look's selection colour; else rgb, white when negative.
  virtual SInt32 GetCellBackColor(VPainter* painter, bool selected, SInt32 rgb);
  // Selected: the look's selected text colour; else rgb, the look's text
  // colour 63 when negative.
  virtual SInt32 GetCellTextColor(VPainter* painter, bool selected, SInt32 rgb);

  // -- columns --
  VGridColumn* GetGridColumn(SInt32 column) const;
  VGridHeader* GetGridHeader(SInt32 column) const;
  bool IsValidColumn(SInt32 column) const { return column >= 1 && column <= fColumnCount; }
  bool IsValidRow(SInt32 row) const { return row >= 1 && row <= fRowCount; }
  // The row count the arrays give; the views set it.
  void SetGridRowCount(SInt32 count) { SetRowCount(count, false); }

  // -- scrolling and layout --
  void ScrollToColumn(VSplittedPane* pane, SInt32 column, bool redraw);
  // Row -1: the first selected row (none: nothing).
  void ScrollToRow(VSplittedPane* pane, SInt32 row, bool toTop, bool redraw);
  void RestoreStretchedColumn();
  SInt32 GetStretchedColumn() const { return fStretchedColumn; }
  SInt16 GetStretchedColumnWidth() const { return fStretchedColumnWidth; }
  // UpdateLayout with redraw, then RefreshRightGadget.
  void UpdateRightGadget();
  // Shows the gadget as high as the header while the header and the
  // current pane's vertical scroll bar show; hides it otherwise.
  void RefreshRightGadget();
  VGridRightGadget* GetRightGadget() const { return fRightGadget; }

  // -- grid lines --
  void SetHorizontalLines(bool on) { fShowHorizontalLines = on; }
  void SetVerticalLines(bool on) { fShowVerticalLines = on; }
  void SetHorizontalLineColor(SInt32 rgb) { fHorizontalLineColor = rgb; }
  void SetVerticalLineColor(SInt32 rgb) { fVerticalLineColor = rgb; }
  bool GetHorizontalLines() const { return fShowHorizontalLines; }
  bool GetVerticalLines() const { return fShowVerticalLines; }
  SInt32 GetHorizontalLineColor() const { return fHorizontalLineColor; }
  SInt32 GetVerticalLineColor() const { return fVerticalLineColor; }
  // The right edge line (vertical) and the bottom edge line (horizontal)
  // of the cell, in the line colours (0xAAAAAA when negative).
  void DrawCellLines(VPainter* painter, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                     bool horizontal, bool vertical);

  // -- alignment and texts --
  // The dialect of the owner's form context; 0 without an owner.
  SInt32 GetOwnerDialect() const;
  // 1 (left) for booleans and kinds 9 and above, 2 (right) for numbers,
  // dates and times; texts right only in a right-to-left dialect while the
  // program-wide justification is not 2.
  static SInt32 DefaultAlignment(SInt32 valueKind, SInt32 dialect);
  // 2 for the column types 3, 4 and 5 (number, date, time), else 1.
  static SInt32 AlignmentClass(UInt8 arrayType);
  // A text ":list,item" becomes that string-list item.
  static void ResolveIndirectText(VString& text);
  // The owner's script context with one more reference, or null; the
  // owner's form object comes with the list box object, so a bare view has
  // none. ReleaseScriptContext gives a retained one back (null allowed).
  VIntlMgr* RetainOwnerScriptContext() const;
  static void ReleaseScriptContext(VIntlMgr* context);
  // Whether the owner's texts run right to left (its dialect's direction).
  bool IsOwnerRightToLeft() const;
  // Gives every column's text renderer made so far the dialect's text
  // encoding (the renderers made later take the owner's at their start).
  void SetEditorsTextEncoding(SInt32 dialect);
  // The design view's choice of what a header shows (0 the raw title, 2
  // the variable name, anything else the resolved title); the views that
  // draw at run time never ask.
  virtual SInt32 GetHeaderLabelMode() const;

  // -- settings --
  bool IsSortable() const { return fSortable; }
  void SetSortable(bool on) { fSortable = on; }
  bool HasMovableRows() const { return fMovableRows; }
  void SetMovableRows(bool on) { fMovableRows = on; }
  SInt32 GetTargetColumn() const { return fTargetColumn; }
  // The column the design commands act on (the layout editor sets it).
  void SetTargetColumn(SInt32 column) { fTargetColumn = column; }
  SInt32 GetSortedColumn() const { return fSortedColumn; }
  void SetSortedColumn(SInt32 column) { fSortedColumn = column; }
  SInt32 GetEditColumn() const { return fEditColumn; }
  SInt32 GetEditRow() const { return fEditRow; }
  void SetEditCell(SInt32 column, SInt32 row) {
    fEditColumn = column;
    fEditRow = row;
  }
  VGridInputControl* GetActiveEditor() const { return fActiveEditor; }
  VGridFont& GetDefaultFont() { return fDefaultFont; }
  VGridColor& GetDefaultColors() { return fDefaultColors; }
  SInt16 GetCellViewMode() const { return fCellViewMode; }
  SInt16 GetSelectionMode() const { return fSelectionMode; }
  void SetSelectionMode(SInt16 mode) { fSelectionMode = mode; }
  SInt32 GetLockedColumns() const { return fLockedColumns; }
  void SetLockedColumns(SInt32 count) { fLockedColumns = count; }
  void SetOwner(void* owner) { fOwner = owner; }
  void SetOwnerDialect(SInt32 dialect) { fOwnerDialect = dialect; }
  VArrayBoolean* GetHeaderPressed() const { return fHeaderPressed; }
  VArrayBoolean* GetDesignColumnFlags() const { return fDesignColumnFlags; }
  // The view takes the array over (null: none), deleting the previous one.
  void AdoptSelectionArray(VGridVarData* data);
  VGridVarData* GetSelectionArray() const { return fSelectionArray; }
  void AdoptRowArray(RowArray which, VGridVarData* data);
  VGridVarData* GetRowArray(RowArray which) const { return fRowArrays[which]; }
  // The row's value in the row array; kNoRowValue when there is none.
  SInt32 GetRowArrayValue(RowArray which, SInt32 row) const;
  void* GetOwner() const { return fOwner; }
  VGridEventRecorder* GetEventRecorder() const { return fEventRecorder; }
  // The cell whose in-cell control a click or a key last operated, and the
  // work the views postpone to their idle pass (both kept for them).
  void GetControlCell(SInt32* column, SInt32* row) const {
    *column = fControlCell[0];
    *row = fControlCell[1];
  }
  void SetControlCell(SInt32 column, SInt32 row) {
    fControlCell[0] = column;
    fControlCell[1] = row;
  }
  SInt32 GetPendingActions() const { return fPendingActions; }
  void SetPendingActions(SInt32 actions) { fPendingActions = actions; }
  // A cell's frame with the no-erase flag: the background is not erased.
  bool IsNoErase() const { return fNoErase; }
  void SetNoErase(bool on) { fNoErase = on; }

  // ---- Row selection, moving rows, sorting and the edited cell.
  // The selection lives in the list box variable (a boolean array, element
  // i for row i); without one, or when it is no boolean array, no row is
  // selected and nothing here changes it. Every array access goes through
  // the bindings, so rows beyond an array read empty and are never written.
  //
  // Mode 0 selects exactly first .. first + count - 1, mode 1 adds the
  // range (single-row selection mode 1: clears the rest first), mode 2
  // removes it; first < 1 means every row (mode 1 in single-row mode: row
  // 1). With grow, a variable too short for the range is first made a
  // boolean array that long. changed (may be null) tells whether an
  // element changed.
  void SelectRows(SInt32 first, SInt32 count, SInt32 mode, bool* changed, bool grow);
  // The rules of SelectRows on an array value (its storage changed in
  // place; anything but a boolean array is left alone).
  void ApplyRowSelection(LangValue* array, SInt32 first, SInt32 count, SInt32 mode,
                         bool* changed) const;
  // The same modes on a per-column flag array; first < 1 counts as 1 and
  // mode 1 never clears the other elements.
  static void SetFlagRange(VArrayBoolean* flags, SInt32 first, SInt32 count, SInt32 mode,
                           bool* changed);
  bool IsRowSelected(SInt32 row) const;
  // The list box variable's element count; 0 when it is no boolean array.
  SInt32 GetSelectionSize() const;
  // Its current element; -1 without a list box variable.
  SInt32 GetSelectionCurrentRow() const;
  // The current element of every array of the list box becomes row (an
  // array shorter than row, or a negative row, keeps its own).
  void SetCurrentRowInArrays(SInt32 row, bool notify);
  // Moves row from to position to in every column array and row array
  // (the list box variable is the caller's), then makes to current.
  void MoveRow(SInt32 from, SInt32 to);
  // The header click: ends an edit keeping its value, sorts when the
  // column's array has rows (else clears its header's indicator), redraws.
  // Direction -1: the opposite of what the header variable shows.
  void SortFromHeader(SInt32 column, SInt32 direction);
  void SortByColumn(SInt32 column, SInt32 direction, bool withSelection);
  // Several keys in order, the selection moved along; sortedColumn
  // becomes the first.
  void SortByColumns(const VArrayLong& columns, const VArrayLong& directions);
  // The common work, through the language's multi-array sort: the key
  // columns' arrays sorted, every other array of the list box moved the
  // same way. Only the rows every column array has are sorted (an array
  // longer than the shortest keeps its elements beyond it), and nothing
  // runs while a language error is pending.
  void SortArrays(const VArrayLong& columns, const VArrayLong& directions, bool withSelection);
  bool IsSortedColumn(SInt32 column) const { return column == fSortedColumn; }
  // Whether the header row shows above the body (the click recorder
  // places cells below it).
  bool IsHeaderRowShown() const { return fColumnHeaderShown; }

  // Both non-zero: there is an edited cell.
  bool GetEditCell(SInt32* column, SInt32* row) const;
  bool IsEditCell(SInt32 column, SInt32 row) const;
  // The next editable cell (visible, enterable, bound to an array that
  // holds no pictures) from (column, row) for Tab (forward) and
  // Shift-Tab (backward, upward), wrapping round the columns and rows;
  // false, outputs -1, when the cell is invalid.
  bool FindNextEditableCell(SInt32 column, SInt32 row, SInt32* outColumn, SInt32* outRow,
                            bool backward, bool upward) const;
  // Visible, enterable, bound to an array, and not a picture array.
  bool IsEditableColumn(SInt32 column) const;
  // Whether the column's cells are edited with a text editor (the rest of
  // the editable ones through their in-cell controls): not booleans or
  // pictures, no required list or items, no check box display.
  bool IsTextEditedColumn(SInt32 column) const;
  // An editor is open on an edited cell.
  bool IsEditing() const { return fActiveEditor != nullptr && fEditColumn != 0 && fEditRow != 0; }
  // Idle to editing: for an editable column not in editing, a valid row
  // and no edit under way, opens the text editor where the column takes
  // one, marks the column and the cell, redraws and refreshes the menus.
  void StartCellEdit(SInt32 column, SInt32 row);
  // The same, then form event 15 for the column when the edit started.
  void StartCellEditWithEvent(SInt32 column, SInt32 row);
  // Makes the column's editor the frame of the cell, filled with the
  // element's value, and gives it the focus. Row < 0: the array's current
  // element; 0: row 1. Nothing when an editor is open, the column has no
  // array, or (onlyIfEnterable) it is not enterable.
  void OpenCellEditor(SInt32 column, SInt32 row, bool onlyIfEnterable);
  // Writes a modified, changed value into the edited element (the old one
  // into element 0) and makes that row current; true when it wrote. A row
  // the array no longer holds is not written.
  bool CommitCellEditor();
  // Editing to idle (with commit, the value written first); true when the
  // value was written. The editor goes.
  bool StopCellEdit(SInt32 column, bool commit);
  // StopCellEdit, then event 20 when it wrote and event 14.
  void EndCellEdit(SInt32 column, bool commit);

  // What the views do once editing starts or stops: ask the owner's form
  // to refresh its menus (both flags). Nothing here: a bare view has no
  // owner form.
  virtual void RequestMenuRefresh();
  // Raises the form event (15 editing starts, 20 the value changed, 14
  // editing ended) for the column through the owner form object. Nothing
  // here: the list box form object raises them.
  virtual void RaiseColumnEvent(SInt32 column, SInt32 code);

 protected:
  // Resizes the pressed and design flags to the column count, all false
  // when clear.
  void ResizeColumnFlags(bool clear);
  // Subclasses make the per-column arrays they use.
  void MakeHeaderPressed();
  void MakeDesignColumnFlags();

 private:
  // Resizes the stretched column without relayout or redraw.
  void SetStretchWidth(SInt32 column, SInt16 width);
  VSplittedPane* CurrentPaneOrFirst() const;

  bool fSortable = true;
  bool fMovableRows = true;
  SInt32 fTargetColumn = 1;
  SInt32 fSortedColumn = 0;
  SInt32 fEditColumn = 0;
  SInt32 fEditRow = 0;
  bool fShowHorizontalLines = true;
  bool fShowVerticalLines = true;
  SInt32 fHorizontalLineColor = -1;
  SInt32 fVerticalLineColor = -1;
  VGridFont fDefaultFont;
  VGridColor fDefaultColors;
  VGridInputControl* fActiveEditor = nullptr;
  VArrayBoolean* fHeaderPressed = nullptr;
  VArrayBoolean* fDesignColumnFlags = nullptr;
  VGridVarData* fSelectionArray = nullptr;
  SInt32 fControlCell[2] = {0, 0};
  SInt32 fPendingActions = 0;
  VGridEventRecorder* fEventRecorder = nullptr;
  void* fOwner;
  SInt32 fStretchedColumn = -1;
  SInt16 fStretchedColumnWidth = -1;
  VGridVarData* fRowArrays[3] = {nullptr, nullptr, nullptr};
  SInt32 fLockedColumns = 0;
  SInt16 fCellViewMode = 1;
  SInt16 fSelectionMode = 3;
  bool fNoErase = false;
  SInt32 fOwnerDialect = 0;
  VGridRightGadget* fRightGadget = nullptr;

  // ---- Row selection, moving rows, sorting and the edited cell.
  // The rows every bound column array holds (the shortest of them), 0
  // when none is bound.
  SInt32 ShortestColumnArray() const;

  // ---- Column and header properties (VGridViewProperties.cpp).
  // Columns are numbered from 1. The operations marked "0: every column"
  // act on each column when given 0; for the others 0 is a missing column.
  // A missing column (or header) changes nothing and answers the default
  // named. Nothing here redraws except SetColumnEnterable, which
  // invalidates the column's cells.
 public:
  void SetColumnName(SInt32 column, const VString& name);
  // Missing: out unchanged.
  void GetColumnName(SInt32 column, VString& out) const;
  // Binds the column to the array named (at most 255 characters): with
  // scope 10 the name's prefix gives the scope and is removed, any other
  // scope is taken as given. An existing binding keeps its resolved name
  // (the form object resolves it); otherwise a new binding of type 1
  // replaces the column's data.
  void SetColumnArray(SInt32 column, const VString& name, SInt32 scope);
  // The binding's type; a column without one gets an unnamed binding of
  // scope 10 with that type.
  void SetColumnArrayType(SInt32 column, UInt8 type);
  // Empty without a binding.
  void GetColumnArrayName(SInt32 column, VString& out) const;
  // 10 without a binding.
  SInt32 GetColumnArrayScope(SInt32 column) const;
  // The array's name with the interprocess mark in front for scope 2.
  void GetColumnArrayDisplayName(SInt32 column, VString& out) const;
  // 0: every column.
  void SetColumnFont(SInt32 column, const VGridFont& font, UInt32 mask);
  // The column's font or the default cell font; missing: out unchanged.
  void GetColumnFont(SInt32 column, VGridFont& out) const;
  // 0: every column.
  void SetColumnFormat(SInt32 column, const VGridFormat& format, UInt32 mask);
  // The column's format or the default cell format; missing: out unchanged.
  void GetColumnFormat(SInt32 column, VGridFormat& out) const;
  // 0: every column. Disabling the edited column ends its edit without
  // keeping the typed value; the column's cells are invalidated.
  void SetColumnEnterable(SInt32 column, bool enterable);
  // Visible, enterable and bound to an array that holds no pictures.
  bool IsColumnEditable(SInt32 column) const;
  // 0: every column.
  void SetColumnEntryFilter(SInt32 column, const VString& filter);
  // Missing: empty.
  void GetColumnEntryFilter(SInt32 column, VString& out) const;
  // 0: every column, each.
  void SetColumnChoiceList(SInt32 column, SInt16 listId);
  void SetColumnRequiredList(SInt32 column, SInt16 listId);
  // A plain store: no control is rebuilt.
  void SetColumnExcludedList(SInt32 column, SInt16 listId);
  // The stored list ids; missing: 0 (a fresh column holds -1).
  SInt16 GetColumnChoiceList(SInt32 column) const;
  SInt16 GetColumnRequiredList(SInt32 column) const;
  SInt16 GetColumnExcludedList(SInt32 column) const;
  // 0: every column. Mask bit 1 takes the even row colour, bit 2 the odd.
  void SetColumnColors(SInt32 column, const VGridColor& colors, SInt32 mask);
  // Missing: both white.
  void GetColumnColors(SInt32 column, VGridColor& out) const;
  // One column only (0 changes none).
  void SetColumnMethodId(SInt32 column, SInt16 id);
  SInt16 GetColumnMethodId(SInt32 column) const;
  // 0: every column.
  void SetColumnEventMask(SInt32 column, UInt32 first, UInt32 second);
  // Missing: both 0.
  void GetColumnEventMask(SInt32 column, UInt32 out[2]) const;
  // The column's own limits (negative: none); missing: 0.
  SInt16 GetColumnMinWidth(SInt32 column) const;
  SInt16 GetColumnMaxWidth(SInt32 column) const;

  void SetHeaderName(SInt32 column, const VString& name);
  // Missing: empty.
  void GetHeaderName(SInt32 column, VString& out) const;
  // The header variable's name and scope, converted as SetColumnArray
  // converts; the resolved name is not touched.
  void SetHeaderVariable(SInt32 column, const VString& name, SInt32 scope);
  void GetHeaderVariableName(SInt32 column, VString& out) const;
  // Missing: 10.
  SInt32 GetHeaderVariableScope(SInt32 column) const;
  void GetHeaderVariableDisplayName(SInt32 column, VString& out) const;
  void SetHeaderTitle(SInt32 column, const VString& title);
  // 0: every column that has a header. A header without a font starts from
  // the font's constructor values.
  void SetHeaderFont(SInt32 column, const VGridFont& font, UInt32 mask);
  // The header's font or the default header font, also for a missing one.
  void GetHeaderFont(SInt32 column, VGridFont& out) const;
  // Missing: 0.
  UInt8 GetHeaderPictureKind(SInt32 column) const;
  // For a picture variable: out := its name, answers its scope; otherwise
  // out empty and 10.
  SInt32 GetHeaderPictureVariable(SInt32 column, VString& out) const;
  // The tip number; its string list and item from the database's tip
  // store (both 0 for tip 0, without a store or for an unknown tip).
  void SetHeaderTip(SInt32 column, SInt16 tipId);
  SInt16 GetHeaderTip(SInt32 column) const;

  bool GetMovableRows() const { return fMovableRows; }
  // The row array of the index (RowArray); empty, or 10, when it is unset
  // or the index is above 2.
  void GetRowArrayName(UInt8 index, VString& out) const;
  SInt32 GetRowArrayScope(UInt8 index) const;
  // kNoRowValue without the row array; 0 when it is no longint array or
  // the row is outside 0 .. its count; else the row's element.
  SInt32 GetRowStyle(SInt32 row) const;
  SInt32 GetRowFontColor(SInt32 row) const;
  SInt32 GetRowBackColor(SInt32 row) const;
  // names becomes a string array (31 characters) and pointers a pointer
  // array, one element per column: the columns' names and pointers to
  // their arrays. Answers false, writing no element, when either array
  // cannot be made (names first: its failure leaves pointers untouched).
  bool GetColumnArrays(LangValue* names, LangValue* pointers) const;
  // The same with the headers' names and their variables.
  bool GetHeaderArrays(LangValue* names, LangValue* pointers) const;
  // Three pointers: the style, font colour and back colour arrays.
  bool GetRowArrayPointers(LangValue* pointers) const;
  // 0: every column. Width 120, limits 10 and 32000, array type 1 (one
  // column only), the default cell format, the view's font and colours.
  void ApplyColumnDefaults(SInt32 column);
  // 0: every column that has a header. The view's font into the header's.
  void ApplyHeaderDefaults(SInt32 column);

  // ---- Column sizing and moving by the header (VGridColumnSizing.cpp).
 public:
  // A click in the current pane's header strip (its sheet coordinates, as
  // the strip hands it to ClickColumnHeader): on a column's right border,
  // or on the left border of a column after the first, the column is
  // resized while the button is held (VGridColumnSizer); with
  // onlyResizable the column must be resizable. True when a column was
  // tracked; outColumn (when given) receives it.
  bool ResizeColumnFromHeader(VClic* click, bool onlyResizable, SInt32* outColumn);
  // Drags column's header (VGridColumnDragger) when it lies after the
  // lockedColumns first ones. True when the mouse went past the 4-pixel
  // threshold; newPosition (when given) receives the column's new number,
  // 0 when it does not move. The caller moves the column.
  bool MoveColumnFromHeader(VClic* click, SInt32 column, SInt32 lockedColumns, SInt32* newPosition);
  // The width of one column, or of every column for column 0; the
  // stretched last column remembers it as its own width. Then the layout
  // without redraw.
  void SetGridColumnWidth(SInt32 column, SInt16 width);
  // The dragger's drawing of header cell column at (left, top) on painter.
  void DrawHeaderCellAt(VPainter* painter, SInt32 column, SInt32 left, SInt32 top, SInt32 width,
                        SInt32 height);
  // The click moved from the current pane's header strip to the view.
  VClic HeaderClickToView(const VClic& click) const;
};
