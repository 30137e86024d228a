// The quick report's list editor: the builder view over the list grid
// (CQR_BLVColumnArray.h). It draws the grid below the ruler, selects
// cells, rows and columns with the mouse, edits a cell in place on a
// second click, resizes a column by dragging its edge, shows where dragged
// fields would land, and does the commands on the selected cells (fonts,
// styles, justification, aggregates, columns, formats, hiding, borders,
// break spacing) with their enabling and marks.
#pragma once

#include "framework/ui/views/VDragger.h"
#include "reports/quickreport/ui/CQR_BLVColumnArray.h"
#include "reports/quickreport/ui/CQR_BuilderView.h"

class VMenu;

namespace quickreport {

class CQR_BuilderListView;

class CQR_BuilderListView : public CQR_BuilderView {
 public:
  CQR_BuilderListView(VView* parent, CQR_BuilderWindowLink* window, const VRect* rect = nullptr);
  ~CQR_BuilderListView() override;

  // -- VFrame slots --
  void Draw(VPainter* painter) override;
  // HandleClick with editing allowed; always handled.
  bool Click(VClic* clic) override;
  // HandleClick without editing, then the contextual menu.
  bool ContextualClick(VClic* clic) override;
  // To the cell editor when there is one (its answer), else handled.
  SInt32 HandleKey(const VKeySwitch& key) override;
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  SInt32 GetHelpId(const VPoint& point) override;
  void DrawDragFeedback(VDragger* dragger, const VPoint& point, SInt32 phase, VPainter* painter,
                        void* data) override;
  bool CanAcceptDrag(VDragger* drag, void* data) override;
  void ReceiveDrop(VDragger* dragger, const VPoint& point, void* data) override;

  // -- CQR_BuilderView --
  bool DoCommand(SInt32 command, intptr_t param) override;
  void UpdateCommands() override;
  SInt16 GetColumnWidth(SInt32 column) override;
  // The grid column and all its cells take the width, then the document
  // column (grid column - 1).
  void SetColumnWidth(SInt32 column, SInt16 width) override;
  SInt32 GetResizeColumn(const VPoint& point) override;
  void EndCellEditing() override;
  // Vertical false; horizontal when the selection spans more than the
  // titles and stops above the last row.
  void GetInnerBorderOptions(bool* vertical, bool* horizontal) override;
  SInt32 GetFormulaEditorFlag() const override { return 1; }

  // -- new --
  // A click at a point of the view's content: selects, starts editing (a
  // second click on the only selected cell, when editing is allowed), or
  // on a column edge resizes. The hit column and row come back.
  void HandleClick(VClic* clic, bool editingAllowed, SInt32* outColumn, SInt32* outRow);
  // The same from a point (content coordinates), for callers without a
  // click; doubleClick stands for the click's count.
  void HandleClickAt(const VPoint& point, bool editingAllowed, bool doubleClick, SInt32* outColumn,
                     SInt32* outRow);
  // Message 3001: the editor's text into the selected cell.
  void StoreEditedText();
  // The drop position of a point of the view (its own coordinates, the
  // ruler included), as the drop feedback computes it.
  SInt32 DropPositionAt(const VPoint& point);
  // The cell rectangle where the editor goes (content coordinates).
  void GetEditorRect(SInt32 column, SInt32 row, VRect* out);

  CQR_BLVColumnArray& GetGrid() { return grid; }
  // The grid brought up to the document (rebuilt and measured).
  void SyncGrid();

 protected:
  // The contextual menu for the click's place.
  void RunContextualMenu(VClic* clic, SInt32 zone, SInt32 column, SInt32 row);
  // The format menu items for a column's value type, added to menu.
  void AddFormatItems(VMenu* menu, SInt32 gridColumn);
  // Commands of the table.
  void DoStyleCommand(SInt32 command);
  void DoAggregateCommand(SInt32 command);
  void DoFormulaCommand(SInt32 command);
  void DoDeleteColumns();
  void DoMoveColumn(bool right);
  void DoHide(SInt32 command);
  void DoAutoWidth(SInt32 command);
  void DoSetFormat(SInt32 command);
  void DoBorders();
  void DoBreakProperties();
  void DoAutoFormat();
  // Whether exactly one grid column (1 and up) is selected.
  bool OneColumnSelected() const;
  // Draws (or, drawn again, erases) the drop marker of a position.
  void DrawDropMarker(SInt32 position);

  CQR_BLVColumnArray grid;
};

// One column-resize drag in the list or cross-table editor: the width
// follows the mouse while the pointer stays within 20 pixels of the edge's
// height, jumps back to where it started beyond, and never goes below 10.
// The view's grid shows the new width: the dragger draws nothing.
class CQR_ColResizeDragger : public VDragger {
 public:
  // A drag in a list view (listView set, crossView none) or in a cross
  // view (crossView set): the view the click came to.
  CQR_ColResizeDragger(CQR_BuilderView* view, CQR_BuilderWindowLink* window, const VClic* click);

  // -- VDragger slots (the begin, track-to, show-feedback and end of the
  // resize) --
  void BeginFeedback(VPainter* painter, DragDropInfo* info) override;
  void MoveFeedback(VPainter* painter, VFrame* oldTarget, VFrame* newTarget, SInt32 dh, SInt32 dv,
                    DragDropInfo* info) override;
  void EndDrag(VPainter* painter, VFrame* target, DragDropInfo* info) override;
  void DrawFeedback(VPainter* painter, bool erase) override;
  void AutoScroll(VPainter* painter, SInt32 dh, SInt32 dv) override;

  // The steps without the framework's loop (content coordinates of the
  // view): begin at the anchor, then each mouse position.
  void BeginAt(const VPoint& anchorPoint);
  void TrackTo(const VPoint& point);

  SInt32 GetColumn() const { return column; }
  CQR_BuilderWindowLink* GetWindowLink() const { return window; }
  SInt16 GetCurrentWidth() const { return currentWidth; }
  SInt16 GetStartingWidth() const { return startingWidth; }

 private:
  CQR_BuilderView* View() const { return listView != nullptr ? listView : crossView; }

  CQR_BuilderListView* listView = nullptr;
  // The cross-table view (CQR_BuilderXView) as the builder view it is.
  CQR_BuilderView* crossView = nullptr;
  CQR_BuilderWindowLink* window = nullptr;
  VPoint currentPoint;
  VPoint anchor;
  SInt32 column = -1;
  SInt16 currentWidth = 0;
  SInt16 startingWidth = 0;
};

}  // namespace quickreport
