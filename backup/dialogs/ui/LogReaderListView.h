// LogReaderListView: the log viewer's list on the screen, a cell view over
// the list model of backup/dialogs/BackupLogReader.h. The model answers
// every cell's text, colours and insets, the column titles and widths and
// the selected row; this view only lays them out and draws them, one sheet
// column per model column and one row per action of the log.
//
// The model stays the truth: a column the sizer resizes sets the model's
// width, a column menu choice or a field chosen changes the model's columns
// and the view takes its columns from it again, and the selection changed
// stores the row in the model.
#pragma once

#include "backup/dialogs/BackupLogReader.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

class LogReaderListView : public VCellView {
 public:
  // Both scroll bars and both headers, no footer; the model's five first
  // columns at their widths, no rows until a log is opened. The model's
  // colours show the selected row, so the sheet's own highlight is off.
  LogReaderListView(VView* parent, const VRect* rect);
  ~LogReaderListView() override;

  // Reads the log through the model (its status, 0 when whole), then one
  // row per action.
  SInt16 Open(const FSRef& log);
  LogReaderListModel& Model() { return model_; }

  // -- VCellView slots replaced, in slot order --
  // The model's colours for the row, the cell erased, its text in the
  // theme's text box inside the model's insets.
  void DrawBodyCell(VPainter* painter, VRegion* region, VCellScrolledView* pane, SInt32 column,
                    SInt32 row, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                    bool currentPane, SInt16 pass, bool zoomed) override;
  // The column's title in a header box.
  void DrawColumnHeaderCell(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                            SInt32 column, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                            SInt16 pass, bool zoomed) override;
  // The action number (first action + row) in a header box.
  void DrawRowHeaderCell(VPainter* painter, VRegion* region, VCellScrolledView* pane, SInt32 row,
                         SInt32 left, SInt32 top, SInt32 width, SInt32 height, SInt16 pass,
                         bool zoomed) override;
  // Both: the sheet's change, then the first selected row (0: none) goes
  // to the model and the list is redrawn.
  void SelectRange(const VCellRange& range, SInt16 mode, SInt32 column, SInt32 row,
                   bool redraw) override;
  void SelectRanges(VCellRangeList* ranges, SInt16 mode, SInt32 column, SInt32 row,
                    bool redraw) override;
  // A click in a row selects the whole row. Here and on the titles only
  // the press acts, never the release.
  void ClickBody(VCellScrolledView* view, SInt32 column, SInt32 row, VClic* click) override;
  // A click on a column border resizes the column along the mouse and the
  // model takes the width; any other click on a title is the model's (the
  // field chooser of a field column, else the column menu), after which
  // the view takes the model's columns again.
  void ClickColumnHeader(VCellScrolledView* view, SInt32 column, SInt32 row, VClic* click) override;

 private:
  // The model's selected row from the sheet's selection.
  void SelectionChanged(bool redraw);
  // The sheet's column count and widths become the model's.
  void TakeModelColumns();

  LogReaderListModel model_;
};
