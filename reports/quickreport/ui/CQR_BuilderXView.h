// The quick report's cross-table editor: the builder view of a document of
// the cross-table kind. Where the list editor shows one grid column per
// report column, a cross table has three document columns with three roles
// (0 gives the report's columns, 1 its rows, 2 the data aggregated in each
// crossing), so the editor shows a fixed grid of three by three cells,
// numbered 0 to 8 row by row (index = 3 x row + column):
//
//   0 the corner (nothing)   1 source of column 0    2 title of the total column
//   3 source of column 1     4 the crossing          5 the row totals
//   6 title of the total row 7 the column totals     8 the grand total
//
// Each cell knows its own document coordinates. The selection is the
// cells' selected flags (the base's list selection stays unused); cells 7
// and 8 are selected together, and the corner selects cells 1 to 8.
// Everything else (command numbers, the cell editor, the resize drag, the
// dialogs) is the list editor's (CQR_BuilderListView.h).
#pragma once

#include <array>
#include <memory>

#include "platform/MacTypes.h"
#include "reports/quickreport/ui/CQR_BLVCell.h"
#include "reports/quickreport/ui/CQR_BuilderView.h"

namespace quickreport {

// The cross grid's cell indexes.
enum : SInt32 {
  kXCellCorner = 0,
  kXCellColumnSource = 1,
  kXCellColumnTotalTitle = 2,
  kXCellRowSource = 3,
  kXCellCrossing = 4,
  kXCellRowTotals = 5,
  kXCellRowTotalTitle = 6,
  kXCellColumnTotals = 7,
  kXCellGrandTotal = 8,
  kXCellCount = 9,
};

// The narrowest an automatic-width grid column becomes.
constexpr SInt16 kXMinimumAutoWidth = 40;

// Cells 1 and 3 (and the empty corner): the data source of document column
// `reference` (-1: none), in the style of (styleColumn, code styleLevel + 2);
// its text is the column's display format, so that the cell shows the
// source but edits the format.
class CQR_XRefCell : public CQR_BLVCell {
 public:
  CQR_XRefCell(SInt32 reference, SInt32 styleColumn, SInt32 styleLevel);

  // The row and column arguments of the grid are ignored: the cell knows
  // its own place in the document.
  void Measure(CQR_Document& document, SInt32 row, SInt32 column) override;
  void Draw(const CQR_Document& document, VPainter& painter, SInt32 left, SInt32 top, SInt32 column,
            SInt32 row) override;
  void GetText(const CQR_Document& document, SInt32 column, SInt32 row, VString& out) override;
  void SetText(CQR_Document& document, SInt32 column, SInt32 row, const VString& text) override;
  bool GetFont(const CQR_Document& document, SInt32 column, SInt32 row,
               CQR_FontInfo& out) const override;
  void SetFont(CQR_Document& document, SInt32 column, SInt32 row,
               const CQR_FontInfo& style) override;

  SInt32 reference = -1;
  SInt32 styleColumn = 0;
  SInt32 styleLevel = 0;
};

// Cells 2 and 6: the break text of (documentColumn, level) in the style of
// (documentColumn, code level + 2).
class CQR_XTitleCell : public CQR_BLVCell {
 public:
  CQR_XTitleCell(SInt32 documentColumn, SInt32 level);

  void Measure(CQR_Document& document, SInt32 row, SInt32 column) override;
  void Draw(const CQR_Document& document, VPainter& painter, SInt32 left, SInt32 top, SInt32 column,
            SInt32 row) override;
  void GetText(const CQR_Document& document, SInt32 column, SInt32 row, VString& out) override;
  void SetText(CQR_Document& document, SInt32 column, SInt32 row, const VString& text) override;
  bool GetFont(const CQR_Document& document, SInt32 column, SInt32 row,
               CQR_FontInfo& out) const override;
  void SetFont(CQR_Document& document, SInt32 column, SInt32 row,
               const CQR_FontInfo& style) override;

  SInt32 documentColumn = 0;
  SInt32 level = 0;
};

// Cells 4, 5, 7 and 8: the aggregate list of (documentColumn, line); the
// crossing (1, 1) also shows document column 2's source above its list.
// Line 3 is the grand total: it exists only once the row totals (column 2,
// level 1) have an aggregate, and then reads line 2; before, it measures
// 0 by 0 and draws nothing.
class CQR_XBreakCell : public CQR_BLVCell {
 public:
  CQR_XBreakCell(SInt32 documentColumn, SInt32 line);

  void Measure(CQR_Document& document, SInt32 row, SInt32 column) override;
  void Draw(const CQR_Document& document, VPainter& painter, SInt32 left, SInt32 top, SInt32 column,
            SInt32 row) override;
  void GetText(const CQR_Document& document, SInt32 column, SInt32 row, VString& out) override;
  void SetText(CQR_Document& document, SInt32 column, SInt32 row, const VString& text) override;
  bool GetFont(const CQR_Document& document, SInt32 column, SInt32 row,
               CQR_FontInfo& out) const override;
  void SetFont(CQR_Document& document, SInt32 column, SInt32 row,
               const CQR_FontInfo& style) override;

  // The break line the cell reads (line, or 2 for a grand total that
  // exists); -1 for a grand total that does not exist yet.
  SInt32 EffectiveLine(const CQR_Document& document) const;
  bool IsCrossing() const { return documentColumn == 1 && line == 1; }

  SInt32 documentColumn = 0;
  SInt32 line = 0;
};

class CQR_BuilderXView : public CQR_BuilderView {
 public:
  // The nine cells are made here and deleted with the view.
  CQR_BuilderXView(VView* parent, CQR_BuilderWindowLink* window, const VRect* rect = nullptr);
  ~CQR_BuilderXView() override;

  // -- VFrame slots --
  void Draw(VPainter* painter) override;
  // A click with editing allowed; always handled.
  bool Click(VClic* clic) override;
  // A click without editing, then the contextual menu.
  bool ContextualClick(VClic* clic) override;
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  // 9008 on a column edge; 1 inside a selected cell 2, 4 or 6; else 0.
  SInt32 GetHelpId(const VPoint& point) override;
  void DrawDragFeedback(VDragger* dragger, const VPoint& point, SInt32 phase, VPainter* painter,
                        void* data) override;
  // Accepts only over cells 1, 3 and 4.
  bool CanAcceptDrag(VDragger* drag, void* data) override;
  // Does nothing: the drop is the method's (through the drop position).
  void ReceiveDrop(VDragger* dragger, const VPoint& point, void* data) override;

  // -- CQR_BuilderView --
  bool DoCommand(SInt32 command, intptr_t param) override;
  void UpdateCommands() override;
  // Grid column 0 to 2: the width of its cell in row 0; else 0.
  SInt16 GetColumnWidth(SInt32 column) override;
  // The three cells of the grid column and document column c take the
  // width (0 or less: automatic).
  void SetColumnWidth(SInt32 column, SInt16 width) override;
  SInt32 GetResizeColumn(const VPoint& point) override;
  void GetInnerBorderOptions(bool* vertical, bool* horizontal) override;
  SInt32 GetFormulaEditorFlag() const override { return 0; }

  // -- new --
  // Measures the cells and sizes the grid when the document's contents
  // changed since the last layout; the view's content size follows.
  void Layout();
  // The zone (kBLVHit...) of a point in grid coordinates (the ruler taken
  // off) and the cell index under it (-1 and 0 outside).
  SInt16 HitTest(const VPoint& point, SInt32* index);
  // The cell's rectangle in the view (the ruler included) less its grid
  // lines; empty for an index outside 0 to 8.
  void GetCellRect(SInt32 index, VRect* out);
  // A click at a point of the view's content (the ruler included), for
  // the frame's clicks and for callers without one.
  void HandleClickAt(const VPoint& point, bool editingAllowed, bool secondClick, bool doubleClick);
  // The selection rule of a click on cell index (-1: outside).
  void SelectCell(SInt32 index);
  // Message 3001: the editor's text into the first selected cell.
  void StoreEditedText();
  // The drop position of a point of the view (the ruler included): -1 over
  // cell 1, -2 over cell 3, -3 over cell 4, 0 elsewhere.
  SInt32 DropPositionAt(const VPoint& point);

  CQR_BLVCell* Cell(SInt32 index) const;
  bool IsCellSelected(SInt32 index) const;
  SInt32 GetTotalWidth() const { return totalWidth; }
  SInt32 GetTotalHeight() const { return totalHeight; }
  // The position CanAcceptDrag stored: -(index + 1), 0 for none.
  SInt32 GetAcceptedDropPosition() const { return acceptedDropPosition; }

 private:
  void DoFontCommand(SInt32 command, intptr_t param);
  void DoAggregateCommand(SInt32 command);
  void DoAutoWidthCommand(SInt32 command);
  void DoBordersCommand();
  void RunContextualMenu(VClic* clic, SInt32 index);
  // The first selected cell among 0 to 6 (7 when none).
  SInt32 FirstSelectedForText() const;
  // The selected cell with the highest index; -1 when none.
  SInt32 LastSelected() const;
  // The frame of the drop marker of a position, drawn in exclusive-or.
  void DrawDropMarker(VPainter* painter, SInt32 position);

  SInt32 totalWidth = 0;
  SInt32 totalHeight = 0;
  SInt32 layoutStamp = SInt32(0xAA55AA55);
  std::array<std::unique_ptr<CQR_BLVCell>, kXCellCount> cells;
};

}  // namespace quickreport
