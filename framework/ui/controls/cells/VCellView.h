// VCellView: the framework's grid, one virtual sheet of numbered columns and
// rows (1 to 2147483647 each) shown through the panes of a pane splitter.
//
// Every pane holds a pane view (VCellScrolledView.h) onto the same sheet.
// The view stores a size, a limit or hidden only for the columns and rows
// that differ from its defaults (VCellColumn.h), so a sheet of millions of
// default rows costs nothing; beside each axis's records a cumulative index
// (VCellSizeIndex.h) answers positions and lookups in logarithmic time.
//
// Geometry is computed in 64 bits: (n - 1) x a default size and the sums of
// sizes reach past 32 bits on a long sheet. A position past 2147483647 is
// held there (the sheet ends at the largest number), insertions never carry
// a count past it, and deletions are cut to the columns (rows) there are.
//
// List boxes, report editors and the other grids derive from this class and
// override its virtual operations, which follow the splitter's in order.
// Drawing, clicks, the selection's painting, the strips and the sizer fill
// in the virtuals that answer their base answers here.
#pragma once

#include "framework/core/VIndexedList.h"
#include "framework/ui/controls/cells/VCellColumn.h"
#include "framework/ui/controls/cells/VCellRange.h"
#include "framework/ui/controls/cells/VCellSizeIndex.h"
#include "framework/ui/views/splitters/VPaneSplitter.h"

class VCell;
class VCellScrolledView;
class VClic;
class VPainter;
class VPoint;
class VRect;
class VRegion;
class VSplittedPane;

class VCellView : public VPaneSplitter {
 public:
  static constexpr SInt32 kLastNumber = 2147483647;
  // The resize cursors of the column and row headers.
  static constexpr SInt32 kColumnResizeCursor = 9008;
  static constexpr SInt32 kRowResizeCursor = 9009;

  // The first pane (with the scroll bars and split boxes asked for), then
  // the columns and rows, then the strips asked for.
  VCellView(VView* parent, bool verticalBar, bool horizontalBar, bool verticalSplitBox,
            bool horizontalSplitBox, SInt32 columns, SInt32 rows, bool rowHeaderShown,
            bool columnHeaderShown, bool footerShown, const VRect* rect = nullptr);
  // BeginDestroy first.
  ~VCellView() override;

  // -- new virtual slots, in their order --
  // The delta rounded to whole rows (columns); the base passes it on.
  virtual SInt32 SnapVerticalScroll(VCellScrolledView* view, SInt32 delta);
  virtual SInt32 SnapHorizontalScroll(VCellScrolledView* view, SInt32 delta);
  // The width a double click on the column's header asks for: the default.
  virtual SInt16 GetOptimalColumnWidth(SInt32 column, bool zoomed, SInt16 limit);
  // k columns before p (p above the count: after the last). The records
  // from p on move up by k; with adjustSelection the selection and the
  // current column follow. Always ends with the layout update.
  virtual void InsertColumns(SInt32 p, SInt32 k, bool adjustSelection);
  // Columns p .. p + k - 1 go with their records and cells (frames deleted
  // with deleteCellFrames, otherwise left to their pane views); later
  // records move down. With adjustSelection the current cell is cleared
  // when its column goes and moves left when it lay after the block.
  virtual void DeleteColumns(SInt32 p, SInt32 k, bool deleteCellFrames, bool adjustSelection);
  // The panes learn the new extent; the base refreshes them when redraw.
  virtual void UpdateColumnLayout(bool redraw);
  virtual SInt16 GetOptimalRowHeight(SInt32 row, bool zoomed, SInt16 limit);
  virtual void InsertRows(SInt32 p, SInt32 k, bool adjustSelection);
  virtual void DeleteRows(SInt32 p, SInt32 k, bool deleteCellFrames, bool adjustSelection);
  virtual void UpdateRowLayout(bool redraw);
  // A new empty cell; subclasses make their own kinds.
  virtual VCell* NewBodyCell();
  virtual VCell* NewAuxCell1();
  virtual VCell* NewAuxCell2();
  virtual VCell* NewAuxCell3();
  // The selection's changes; nothing in the base yet.
  virtual void SelectRange(const VCellRange& range, SInt16 mode, SInt32 column, SInt32 row,
                           bool redraw);
  virtual void SelectRanges(VCellRangeList* ranges, SInt16 mode, SInt32 column, SInt32 row,
                            bool redraw);
  // Stores the current cell (0, 0: none).
  virtual void StoreCurrentCell(SInt32 column, SInt32 row);
  // The drawing hooks, called pass by pass for what a pane view shows;
  // left, top, width and height are the cell's (strip's) rectangle.
  virtual void DrawBodyBackground(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                                  SInt32 left, SInt32 top, SInt32 width, SInt32 height, SInt16 pass,
                                  bool zoomed);
  virtual void DrawBodyForeground(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                                  SInt32 left, SInt32 top, SInt32 width, SInt32 height, SInt16 pass,
                                  bool zoomed);
  virtual void DrawBodyCell(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                            SInt32 column, SInt32 row, SInt32 left, SInt32 top, SInt32 width,
                            SInt32 height, bool currentPane, SInt16 pass, bool zoomed);
  virtual void DrawColumnHeaderBackground(VPainter* painter, VRegion* region,
                                          VCellScrolledView* pane, SInt32 left, SInt32 top,
                                          SInt32 width, SInt32 height, SInt16 pass, bool zoomed);
  virtual void DrawColumnHeaderForeground(VPainter* painter, VRegion* region,
                                          VCellScrolledView* pane, SInt32 left, SInt32 top,
                                          SInt32 width, SInt32 height, SInt16 pass, bool zoomed);
  virtual void DrawColumnHeaderCell(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                                    SInt32 column, SInt32 left, SInt32 top, SInt32 width,
                                    SInt32 height, SInt16 pass, bool zoomed);
  virtual void DrawFooterBackground(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                                    SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                                    SInt16 pass, bool zoomed);
  virtual void DrawFooterForeground(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                                    SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                                    SInt16 pass, bool zoomed);
  virtual void DrawFooterCell(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                              SInt32 column, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                              SInt16 pass, bool zoomed);
  virtual void DrawRowHeaderBackground(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                                       SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                                       SInt16 pass, bool zoomed);
  virtual void DrawRowHeaderForeground(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                                       SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                                       SInt16 pass, bool zoomed);
  virtual void DrawRowHeaderCell(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                                 SInt32 row, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                                 SInt16 pass, bool zoomed);
  // Whether InsertColumns and InsertRows report the strips column by
  // column (row by row); false here.
  virtual bool WantsColumnHeaderNotices();
  virtual bool WantsRowHeaderNotices();
  virtual bool WantsFooterNotices();
  virtual void NotifyColumnHeaderView(VCellScrolledView* strip);
  virtual void NotifyRowHeaderView(VCellScrolledView* strip);
  virtual void NotifyFooterView(VCellScrolledView* strip);
  // True takes the click before the view handles it; false here.
  virtual bool PreClickBody(VCellScrolledView* view, VClic* click);
  virtual bool PreClickColumnHeader(VCellScrolledView* view, VClic* click);
  virtual bool PreClickRowHeader(VCellScrolledView* view, VClic* click);
  virtual bool PreClickFooter(VCellScrolledView* view, VClic* click);
  virtual void ClickBody(VCellScrolledView* view, SInt32 column, SInt32 row, VClic* click);
  virtual void ClickColumnHeader(VCellScrolledView* view, SInt32 column, SInt32 row, VClic* click);
  virtual void ClickRowHeader(VCellScrolledView* view, SInt32 column, SInt32 row, VClic* click);
  virtual void ClickFooter(VCellScrolledView* view, SInt32 column, SInt32 row, VClic* click);
  virtual void StillDownInBody(VCellScrolledView* view, const VPoint& point);
  virtual void StillDownInColumnHeader(VCellScrolledView* view, const VPoint& point);
  virtual void StillDownInRowHeader(VCellScrolledView* view, const VPoint& point);
  virtual void StillDownInFooter(VCellScrolledView* view, const VPoint& point);
  // The cursor id over a point of the view; 0 for the arrow.
  virtual SInt32 GetBodyCursor(VCellScrolledView* view, const VPoint& point);
  virtual SInt32 GetColumnHeaderCursor(VCellScrolledView* view, const VPoint& point);
  virtual SInt32 GetRowHeaderCursor(VCellScrolledView* view, const VPoint& point);
  virtual SInt32 GetFooterCursor(VCellScrolledView* view, const VPoint& point);
  virtual void DrawSelection(VCellScrolledView* view, VCellRangeList* ranges, VPainter* painter,
                             VRegion* region);
  virtual void DrawCurrentCell(VPainter* painter, SInt32 column, SInt32 row, const VRect& rect);

  // -- VFrame slots replaced --
  // Releases every cell (frames detached) and record, empties the
  // selection, then the splitter's own.
  void BeginDestroy() override;

  // -- geometry; zoomed selects zoomed pixels --
  SInt32 GetColumnCount() const { return fColumnCount; }
  SInt32 GetRowCount() const { return fRowCount; }
  // Column 0 answers the default; past the laid-out count 0; hidden 0.
  SInt16 GetColumnWidth(SInt32 column, bool zoomed) const;
  // As GetColumnWidth, but a row past the count has the default height
  // while rows fill the view with empty rows.
  SInt16 GetRowHeight(SInt32 row, bool zoomed) const;
  // The left (top) edge in sheet coordinates, column 1 at 0; 0 below 0 or
  // past the laid-out count; held at kLastNumber.
  SInt32 GetColumnPosition(SInt32 column, bool zoomed);
  SInt32 GetRowPosition(SInt32 row, bool zoomed);
  // Position plus width (height), held at kLastNumber.
  SInt32 GetColumnEnd(SInt32 column, bool zoomed);
  SInt32 GetRowEnd(SInt32 row, bool zoomed);
  // The column (row) spanning [position, end) at x (y); 0 for none. A
  // hidden or zero-width column is never answered.
  SInt32 GetColumnAt(SInt32 x, bool zoomed);
  SInt32 GetRowAt(SInt32 y, bool zoomed);
  // The record's limits (-1 where it has none), the defaults without a
  // record; zoomed limits are truncated and capped at 32000.
  void GetColumnWidthLimits(SInt16* minimum, SInt16* maximum, SInt32 column, bool zoomed) const;
  void GetRowHeightLimits(SInt16* minimum, SInt16* maximum, SInt32 row, bool zoomed) const;
  void GetCellRect(SInt32 column, SInt32 row, VRect* rect, bool zoomed);
  // The cells a pane view shows at its scroll position, zoomed; where its
  // right (bottom) edge lies past the sheet, up to the last column (row).
  void GetVisibleRange(VCellScrolledView* view, VCellRange* range);
  // False past the laid-out count, otherwise the record's flag.
  bool IsColumnVisible(SInt32 column) const;
  SInt16 GetHeaderHeight(bool zoomed) const;

  // -- changes --
  // Column 0 sets the default. Back at the default, the record goes;
  // without a record, -1 or the default changes nothing at all. Lays out
  // unless between BeginChanges and EndChanges.
  void SetColumnWidth(SInt16 width, SInt32 column, bool redraw);
  void SetRowHeight(SInt16 height, SInt32 row, bool redraw);
  void SetColumnVisible(SInt32 column, bool visible, bool redraw);
  // Limits of one column (row), creating or deleting its record as needed;
  // column 0 sets the defaults. No layout.
  void SetColumnWidthLimits(SInt16 minimum, SInt16 maximum, SInt32 column);
  void SetRowHeightLimits(SInt16 minimum, SInt16 maximum, SInt32 row);
  // The present count does nothing, not even the layout.
  void SetColumnCount(SInt32 count, bool deleteCellFrames);
  void SetRowCount(SInt32 count, bool deleteCellFrames);
  void AppendColumns(SInt32 count, bool adjustSelection);
  void AppendRows(SInt32 count, bool adjustSelection);
  // Raise and lower the change nesting; they refresh nothing themselves.
  void BeginChanges() { ++fChangeNesting; }
  void EndChanges() { --fChangeNesting; }
  SInt16 GetChangeNesting() const { return fChangeNesting; }
  // Spreads delta pixels over the columns (rows) from first to the count,
  // in proportion to their widths and within their limits, the last taking
  // the rest (the fit options keep the columns filling the pane).
  void DistributeFitColumns(SInt32 first, SInt32 delta);
  void DistributeFitRows(SInt32 first, SInt32 delta);

  void SetColumnsResizable(bool on) { fColumnsResizable = on; }
  void SetRowsResizable(bool on) { fRowsResizable = on; }
  void SetDrawOrder(SInt16 order) { fDrawOrder = order; }
  void SetUserValue(SInt16 value) { fUserValue = value; }
  SInt16 GetUserValue() const { return fUserValue; }

  // The strips; they are made by the layout of the panes, and until then
  // only the flags are kept.
  void SetColumnHeaderShown(bool shown, bool force);
  void SetRowHeaderShown(bool shown, bool force);
  void SetFooterShown(bool shown);
  // Stores the height and resizes the column header strips made so far.
  void SetHeaderHeight(SInt16 height);

  // Settings nothing in the framework changes; subclasses and tests set
  // them.
  void SetZoom(double zoom) { fZoom = zoom; }
  double GetZoom() const { return fZoom; }
  void SetFitColumns(SInt16 fit) { fFitColumns = fit; }
  void SetFitRows(SInt16 fit) { fFitRows = fit; }
  void SetSnapHorizontalScrolling(bool on) { fSnapHorizontal = on; }
  void SetSnapVerticalScrolling(bool on) { fSnapVertical = on; }
  void SetSelectionStyle(SInt16 style) { fSelectionStyle = style; }
  void SetFillWithEmptyRows(bool on) { fFillWithEmptyRows = on; }
  void SetLastColumnFillsView(bool on) { fLastColumnFills = on; }

  // -- the selection and the current cell (VCellViewSelection.cpp) --
  // Mode 1 adds, 2 removes; the current cell moves quietly to (column, row).
  void AddToSelection(const VCellRange& range, SInt32 column, SInt32 row, bool redraw);
  void RemoveFromSelection(const VCellRange& range, SInt32 column, SInt32 row, bool redraw);
  // Onto a selected cell (or (0, 0)) the selection stays; onto another the
  // selection becomes that cell. scroll brings it into the current pane.
  void SetCurrentCell(SInt32 column, SInt32 row, bool scroll, bool redraw);
  void MoveCurrentCell(SInt32 column, SInt32 row);
  // No painting; (-1, -1) picks the selected range nearest the top left.
  void SetCurrentCellQuiet(SInt32 column, SInt32 row);
  bool IsCurrentCell(SInt32 column, SInt32 row) const {
    return column == fCurrentCellColumn && row == fCurrentCellRow;
  }
  // Mode 0 scrolls the least, 1 puts the cell top left, 2 centres it.
  void ScrollToCurrentCell(SInt16 mode, bool force, bool redraw);
  void SetSelectionShown(bool shown);
  bool IsSelectionShown() const { return fSelectionShown; }
  void SetCurrentCellFrameShown(bool shown) { fCurrentCellFrameShown = shown; }
  void SetHeaderHighlight(bool on) { fHeaderHighlight = on; }
  // A column (row) counts as selected only when every row (column) to the
  // sheet's end is.
  bool IsRangeSelected(const VCellRange& range) const;
  bool IsCellSelected(SInt32 column, SInt32 row) const;
  bool IsColumnSelected(SInt32 column) const;
  bool IsRowSelected(SInt32 row) const;
  // Ranges past the counts go; ends past them are cut (kLastNumber stays).
  void ClipSelection();
  // Repaints the cells of list in every pane and moves the current cell
  // outline from (oldColumn, oldRow) to (newColumn, newRow).
  void RedrawSelectionChanges(VCellRangeList* list, SInt32 oldColumn, SInt32 oldRow,
                              SInt32 newColumn, SInt32 newRow);
  // After a selection change with the current cell already moved from
  // (oldColumn, oldRow): repaints the changed cells and, when its outline
  // shows and the cell moved, the outline; empties changes.
  void RedrawSelectionAndCurrentCell(VCellRangeList* changes, SInt32 oldColumn, SInt32 oldRow);
  // In the view's content coordinates.
  void GetSelectionRegion(VCellScrolledView* view, VCellRangeList* list, VRegion* region);
  void GetCurrentCellRect(VCellScrolledView* view, SInt32 column, SInt32 row, VRect* rect,
                          bool zoomed);
  // scope 0: every pane; 1: the current pane; 2: every pane but it.
  void RedrawRangesInStrips(VCellRangeList* list, bool body, bool columnHeader, bool rowHeader,
                            SInt16 scope);
  // The column and row header ranges whose highlight a change of the
  // selection by range in mode turns on or off.
  void CollectHeaderChanges(const VCellRange& range, SInt16 mode, VCellRangeList* columns,
                            VCellRangeList* rows) const;
  // The column letters of a column number: 1 "A", 26 "Z", 27 "AA".
  static void GetColumnTitle(SInt32 column, char* out, SInt32 size);
  void SetOptimalWidthOnDoubleClick(bool on) { fOptimalWidthOnDoubleClick = on; }
  void SetPassCount(SInt16 count, SInt16 firstCellPass, SInt16 lastCellPass) {
    fPassCount = count;
    fFirstCellPass = firstCellPass;
    fLastCellPass = lastCellPass;
  }
  friend class VCellScrolledView;

  // -- clicks (VCellViewMouse.cpp) --
  // Each pane's body and strips in turn, the pre-click hooks passing over a
  // view; a mouse-down in another pane makes it current.
  bool DispatchClick(VClic* clic) override;

  // -- the column sizer (VCellRowColSizer.cpp) --
  // For a click in the column header (sheet coordinates): the column whose
  // edge it took and its new width, -1 for the default after a double
  // click on the edge; the optimal width for a double click elsewhere when
  // that option is on. False when the click resizes nothing.
  bool TrackColumnResize(VCellScrolledView* strip, VClic* click, SInt32* column, SInt16* width);

  SInt32 GetCurrentColumn() const { return fCurrentCellColumn; }
  SInt32 GetCurrentRow() const { return fCurrentCellRow; }
  VCellRangeList* GetSelection() { return &fSelection; }
  // The record of the column (row), or null.
  VCellColumn* GetColumnRecord(SInt32 column) const;
  VCellRow* GetRowRecord(SInt32 row) const;
  SInt32 CountColumnRecords() const { return fColumnRecords->GetCount(); }
  SInt32 CountRowRecords() const { return fRowRecords->GetCount(); }

  // -- layout, strips and pane views --
  // The splitter's margins, plus the row header's width on the left of
  // pane column 1 and the column header's height on top of pane row 1
  // while they are shown (unzoomed).
  void GetPaneMargins(SInt16 column, SInt16 row, SInt32* left, SInt32* top, SInt32* right,
                      SInt32* bottom) override;
  // Whether pane (1, 1) shows its column (row) header strip.
  bool IsHeaderVisible() const;
  bool IsRowHeaderVisible() const;
  SInt16 GetRowHeaderWidth(bool zoomed) const;
  SInt16 GetFooterHeight() const { return fFooterHeight; }
  SInt16 GetFitColumns() const { return fFitColumns; }
  SInt16 GetFitRows() const { return fFitRows; }
  bool IsSnappingHorizontally() const { return fSnapHorizontal; }
  bool IsSnappingVertically() const { return fSnapVertical; }
  // A pane's body view grew by delta pixels across (down) while the fit
  // option is on: the change is spread over every column (row) from the
  // first, then the layout runs.
  void FitColumnsToPane(SInt32 delta, bool redraw);
  void FitRowsToPane(SInt32 delta, bool redraw);
  // The pane's body view (its scrolled view), or null.
  static VCellScrolledView* GetBodyView(const VSplittedPane* pane);

  // -- frames in cells --
  // Puts frame in body cell (column, row) for one pane view, making the
  // cell and the column record when needed; the frame becomes the view's
  // child placed over the cell. A frame the view had there before goes:
  // destroyed with deletePrevious, else hidden and detached from the view.
  // Without a frame, the view's frame in the cell goes the same way.
  // Answers the previous frame, or null (also when it was destroyed).
  VFrame* PlaceFrameInCell(VCellScrolledView* view, SInt32 column, SInt32 row, VFrame* frame,
                           bool deletePrevious);
  // The same for the current pane's body view only (pane (1, 1) when none
  // is current), or for every pane: the frame in the first, in each other
  // a clone of the frame placed in the one before.
  void SetCellFrame(SInt32 column, SInt32 row, VFrame* frame, bool currentPaneOnly,
                    bool deletePrevious);
  // Takes the frame out of whichever cell holds it (the frame itself is
  // left alone); a cell left empty goes, and a record back at its defaults.
  void RemoveFrame(VFrame* frame);
  // Deletes body cell (column, row) when it holds no frame, then the column
  // record when back at its defaults.
  void PruneCell(SInt32 column, SInt32 row);
  // The body cell holding the frame: true with its column and row.
  bool FindBodyCellOfFrame(const VFrame* frame, SInt32* column, SInt32* row) const;

 protected:
  // The records changed: the cumulative index is rebuilt at its next use.
  void ColumnRecordsChanged() { fColumnIndex.MarkStale(); }
  void RowRecordsChanged() { fRowIndex.MarkStale(); }

 private:
  // The record at number, made (at the defaults) when there is none.
  VCellColumn* TakeColumnRecord(SInt32 column);
  VCellRow* TakeRowRecord(SInt32 row);
  // Deletes the record when it is back at its defaults.
  void DropColumnRecordIfDefault(SInt32 column);
  void DropRowRecordIfDefault(SInt32 row);
  // After a size change of column (row) from oldSize: the fit distribution
  // when on, then the layout unless changes are nested.
  void ColumnSizeChanged(SInt32 column, SInt32 oldSize, bool redraw);
  void RowSizeChanged(SInt32 row, SInt32 oldSize, bool redraw);
  // Every range of the selection moved by removeRange (columns or rows),
  // then added back when not empty.
  void AdjustSelectionForRemoval(bool rows, SInt32 p, SInt32 k);
  SInt32 Zoomed(SInt32 size, bool zoomed) const;
  // Every pane view of every pane: the body, then the column header, row
  // header and footer strips that exist.
  template <typename Fn>
  void ForEachPaneView(Fn fn) const;
  // The layout's content extent of the sheet across (down), padded with
  // snapping so that the largest scroll position is a column (row) edge.
  SInt32 LaidOutContentWidth();
  SInt32 LaidOutContentHeight();
  // The count grows by k; when the strips want to hear of it, one column
  // (row) at a time with every pane's strips reported after each.
  void GrowColumnCount(SInt32 k);
  void GrowRowCount(SInt32 k);

 protected:
  double fZoom = 1.0;
  SInt32 fColumnCount = 0;
  SInt32 fRowCount = 0;
  SInt32 fCurrentCellColumn = 0;
  SInt32 fCurrentCellRow = 0;
  VIndexedList* fColumnRecords;
  VIndexedList* fRowRecords;
  VCellRangeList fSelection;
  SInt16 fDrawOrder = 0;
  SInt16 fPassCount = 1;
  SInt16 fFirstCellPass = 1;
  SInt16 fLastCellPass = 1;
  SInt16 fDefaultMinimumWidth = 0;
  SInt16 fDefaultMaximumWidth = 32000;
  SInt16 fDefaultWidth = 80;
  bool fColumnsResizable = true;
  bool fOptimalWidthOnDoubleClick = true;
  bool fSnapHorizontal = false;
  bool fColumnHeaderShown = false;
  bool fFooterShown = false;
  SInt16 fFitColumns = 0;
  SInt16 fColumnHeaderHeight = 20;
  SInt16 fFooterHeight = 20;
  SInt16 fDefaultMinimumHeight = 0;
  SInt16 fDefaultMaximumHeight = 32000;
  SInt16 fDefaultHeight = 20;
  bool fRowsResizable = true;
  bool fSnapVertical = false;
  bool fRowHeaderShown = false;
  SInt16 fFitRows = 0;
  SInt16 fRowHeaderWidth = 50;
  SInt16 fUserValue = 0;
  bool fSelectionShown = false;
  bool fCurrentCellFrameShown = false;
  SInt16 fChangeNesting = 0;
  bool fFillWithEmptyRows = false;
  bool fLastColumnFills = false;
  SInt32 fLaidOutColumnCount = 0;
  SInt32 fLaidOutRowCount = 0;
  SInt16 fSelectionStyle = 1;
  bool fHeaderHighlight = false;

 private:
  VCellSizeIndex fColumnIndex;
  VCellSizeIndex fRowIndex;
};
