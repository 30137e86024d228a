// VPaneSplitter: a view divided into a grid of panes by split lines, as a
// spreadsheet window is split into frozen rows and columns.
//
// Every pane is a VSplittedPane (VSplittedPane.h), a split view that knows
// its column and row. The panes of one column scroll horizontally together
// and those of one row vertically together; only the bottom row carries
// horizontal scroll bars and only the right column vertical ones. The
// VMultiSplitBar (VMultiSplitBar.h) over the whole splitter draws the lines
// and lets the user drag or double-click them; a pane's split box adds a
// line.
//
// Geometry invariant: the pane at (column c, row r) spans x from 0 (c = 1)
// or columnLines[c - 1] + barThickness, to the splitter's width (c =
// columnCount) or columnLines[c]; y likewise with the row lines and the
// height. Column widths are read from the panes of row 1, row heights from
// those of column 1.
//
// Resizing shares the change among the rows and columns in proportion to
// their sizes, except the fixed ones, which keep theirs. Nothing of the
// grid is stored: Clone and CopyFrom copy in memory only.
#pragma once

#include "framework/core/VChainListOf.h"
#include "framework/ui/views/VView.h"

class VMultiSplitBar;
class VSplittedPane;
class VSplitArea;
class VPainter;
class VClic;

class VPaneSplitter : public VView {
 public:
  // An empty grid (0 x 0) with its lines frame as a child; the owner sets
  // the first pane.
  explicit VPaneSplitter(VView* parent, const VRect* rect = nullptr);
  ~VPaneSplitter() override;

  // -- new virtual slots, in their order --
  // Scrolls the panes of the column (by dh) and of the row (by dv) of the
  // pane at (column, row) together; mode 2 draws now, any other mode shifts
  // and invalidates each pane with that mode.
  virtual void ScrollPanes(SInt32 dh, SInt32 dv, SInt16 column, SInt16 row, SInt32 mode);
  // Splits row index (horizontal) or column index at position from its top
  // (left); false when refused (position <= 0, beyond the pane, or a pane
  // minimum the halves would not reach).
  virtual bool SplitPane(bool horizontal, SInt16 index, SInt32 position, bool adjust, bool fixed);
  // Subclasses snap a line's position; unchanged here.
  virtual SInt32 AdjustSplitPosition(bool horizontal, SInt16 lineIndex, SInt32 position);
  // Called at the end of every -976, whatever the drag did; nothing here.
  virtual void SplitBarDragged();
  // Called after the user moved or removed a line; nothing here.
  virtual void SplitsChanged();
  // Removes the line: the panes after it go, those before it extend.
  virtual void RemoveSplit(bool horizontal, SInt16 lineIndex);
  // All four are minPaneSize; the ones towards the far end grow by the
  // scroll bar's width where the last column (row) shows its bars.
  virtual void GetPaneMinimumSizes(SInt16 column, SInt16 row, SInt32* minWidth, SInt32* minHeight,
                                   SInt32* minWidthBar, SInt32* minHeightBar);
  virtual void SetCurrentPane(VSplittedPane* pane);
  // The room kept around the content of the pane at (column, row): each
  // side the pane margin (minPaneSize), the right side plus the scroll bar
  // width in the last column when its bar shows, the bottom likewise in
  // the last row. Subclasses add the room of their strips.
  virtual void GetPaneMargins(SInt16 column, SInt16 row, SInt32* left, SInt32* top, SInt32* right,
                              SInt32* bottom);

  // -- VFrame slots replaced --
  // When the size changed, shares the change among the rows and columns.
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  // Ends a drawing session still open first.
  void BeginDestroy() override;

  // -- non-virtual --
  // The grid becomes 1 x 1 with this pane, current; DistributeSizes(0, 0)
  // when layout.
  void SetFirstPane(VSplittedPane* pane, bool layout);
  // The first pane listed at that place, or null.
  VSplittedPane* FindPane(SInt16 column, SInt16 row) const;
  VSplittedPane* GetCurrentPane() const;
  bool IsPaneCurrent(const VSplittedPane* pane) const;
  // The width of the pane (column, 1) and the height of the pane (1, row);
  // 0 when there is none.
  SInt16 GetPaneColumnWidth(SInt16 column) const;
  SInt16 GetPaneRowHeight(SInt16 row) const;
  bool IsColumnFixed(SInt16 index) const;
  bool IsRowFixed(SInt16 index) const;
  // The pane (1, rowCount) shows a horizontal scroll bar.
  bool IsRowScrollBarVisible() const;
  // The pane (columnCount, 1) shows a vertical scroll bar.
  bool IsColumnScrollBarVisible() const;
  void SetRowPanesScrollBars(bool on, bool relayout);
  void SetColumnPanesScrollBars(bool on, bool relayout);
  // Shares the change from the old size among the columns and rows (both 0:
  // the old size is the extent of the last pane) and lays the panes out.
  void DistributeSizes(SInt32 oldWidth, SInt32 oldHeight);
  // Every pane moved and sized by the geometry invariant, then
  // Invalidate(1).
  void LayoutPanes();
  // Lists a pane made outside SplitPane (a clone lists itself).
  void AddPane(VSplittedPane* pane);

  VMultiSplitBar* GetLines() const { return fLines; }
  SInt32 CountPanes() const { return fPanes.GetCount(); }
  VSplittedPane* GetPaneAt(SInt32 index) const { return fPanes.GetAt(index); }
  SInt16 GetColumnCount() const { return fColumnCount; }
  SInt16 GetRowCount() const { return fRowCount; }
  SInt16 GetCurrentColumn() const { return fCurrentColumn; }
  SInt16 GetCurrentRow() const { return fCurrentRow; }
  SInt16 GetBarThickness() const { return fBarThickness; }
  void SetBarThickness(SInt16 thickness) { fBarThickness = thickness; }
  SInt16 GetMinPaneSize() const { return fMinPaneSize; }
  void SetMinPaneSize(SInt16 size) { fMinPaneSize = size; }
  bool GetSmoothScroll() const { return fSmoothScroll; }
  void SetSmoothScroll(bool smooth) { fSmoothScroll = smooth; }
  VPainter* GetDrawingPainter() const { return fDrawingPainter; }

  // Drags a split line with an outline in owner (the splitter or its lines
  // frame) from the click, start clamped to [minimum, maximum]; answers the
  // distance from the start to the drop along the moving axis.
  static SInt32 TrackSplitLine(VFrame* owner, VClic* click, SInt32 start, SInt32 minimum,
                               SInt32 maximum, bool horizontal);
  // The width of a standard scroll bar in the frame's look (look metric 2).
  static SInt32 ScrollBarWidth(const VFrame* frame);

 protected:
  // The split box of a pane was dragged (-978): a line is added where it
  // was dropped, when that leaves both new panes their minimums.
  SInt32 TrackSplitBox(VSplitArea* box, VClic* click);
  // -976: the line moves by the drag, or goes when the drag passed a
  // minimum.
  void MoveSplitLine(intptr_t param);
  // -975: the line goes.
  void RemoveSplitAtLine(intptr_t param);
  void BeginDrawingSession();
  void EndDrawingSession();
  // Shares a size change along one axis (columns when !rows).
  void DistributeAxis(bool rows, SInt32 oldSize, SInt32 newSize);

  VMultiSplitBar* fLines = nullptr;
  VChainListPtrOf<VSplittedPane*> fPanes;
  SInt16 fColumnCount = 0, fRowCount = 0;
  SInt16 fCurrentColumn = 0, fCurrentRow = 0;
  SInt16 fBarThickness = 5;
  // Left to subclasses; the cell view sets 16.
  SInt16 fMinPaneSize = 16;
  VPainter* fDrawingPainter = nullptr;
  bool fSmoothScroll = false;
};
