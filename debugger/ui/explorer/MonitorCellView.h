// The process monitor's cell view: three columns (1 pixel, the trace width
// and 45 for the LED) over the monitor's rows (MonitorRows.h), two sheet
// rows per process. A main row draws its process across the three columns
// from column 1 (state icon, disclosure triangle, title, state and CPU
// seconds); a detail row leaves columns 2 and 3 to the oscilloscope and
// the LED placed in them. The rows' heights, their opening and their
// selection are the MonitorRows' and the sheet follows them.
#pragma once

#include <memory>
#include <string>

#include "debugger/ui/explorer/MonitorRows.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "platform/MacTypes.h"

class VIcon;
class VPainter;

namespace explorer {

inline constexpr SInt16 kMonitorLedWidth = 45;
inline constexpr SInt16 kMonitorRowFont = 5;  // the system font kind of the rows
inline constexpr SInt16 kMonitorRowFill = 19;
// The highlight of a selected row starts this far right of its left edge.
inline constexpr SInt32 kMonitorHighlightInset = 40;

// What a main row shows of its process, read each time it is drawn.
struct MonitorProcessInfo {
  bool inTable = false;  // the index is below the process table's size
  bool ended = false;
  std::string name;  // at most 31 characters
  SInt64 cpuTicks = 0;
};
// Process n of the running server's table.
MonitorProcessInfo ReadMonitorProcess(SInt16 processNumber);

// The main row of a process drawn in (left, top) to (right, top + height):
// the system font kind 5 on an erased row, the row filled with colour 19
// (selected: erased to 19 and painted in the system highlight colour
// from 40 pixels in), the triangle
// at (left + 4, top + 4), the state icon 4 pixels right of it at top + 1,
// the title in bold (and italic for an ended process) 2 pixels right of
// the state icon, the right-hand text right-aligned on the same baseline
// (top + ascent + 4). Either icon may be null (not in the resources): the
// next item keeps its place as if a 16-pixel icon were there.
void DrawProcessRow(VPainter* painter, const ProcessRowLook& look, SInt32 left, SInt32 top,
                    SInt32 right, SInt32 height, bool selected, VIcon* triangle, VIcon* stateIcon);

class TRCellView : public VCellView {
 public:
  using ProcessReader = MonitorProcessInfo (*)(SInt16 processNumber);

  // Over rows (not owned; it outlives the view), with no scroll bar and no
  // strip; column 2 is traceWidth wide.
  TRCellView(VView* parent, MonitorRows* rows, SInt32 traceWidth, const VRect* rect);
  ~TRCellView() override;

  // The sheet takes the rows' count and heights (after they grew or a
  // click opened or closed a detail row); redraws with redraw.
  void UpdateRows(bool redraw);
  // Column 2's width (the oscilloscopes' width).
  void SetTraceWidth(SInt32 width, bool redraw);
  SInt32 GetTraceWidth() const { return traceWidth_; }
  // Process k's main row becomes the selected row of the rows and of the
  // sheet; false (nothing changed) when it has none.
  bool SelectProcessRow(SInt16 k, bool redraw);
  // Where the rows read their processes (the running server's table by
  // default; null restores it).
  void SetProcessReader(ProcessReader reader);
  MonitorRows* GetRows() const { return rows_; }

  // -- its own slots, in order --
  // (The frame's ClickReleased of a VClic stays as it is: clicks reach the
  // rows through the pane views' ClickBody.)
  using VCellView::ClickReleased;
  // A click delivered after the button went up: the triangle toggles the
  // row, then the layout follows.
  virtual bool ClickReleased(const MonitorRowClick& click);
  // One body cell: the whole main row from column 1, nothing in the other
  // columns of a main row, column 1 of a detail row erased to colour 0.
  virtual void DrawCell(VPainter* painter, SInt32 column, SInt32 row, SInt32 left, SInt32 top,
                        SInt32 width, SInt32 height);
  // A press: the rows' click rules (triangle, Option, selection), then the
  // layout follows.
  virtual bool ClickCell(const MonitorRowClick& click);

  // -- VCellView slots replaced --
  void DrawBodyCell(VPainter* painter, VRegion* region, VCellScrolledView* pane, SInt32 column,
                    SInt32 row, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                    bool currentPane, SInt16 pass, bool zoomed) override;
  void ClickBody(VCellScrolledView* view, SInt32 column, SInt32 row, VClic* click) override;

 private:
  // The sheet's selection is the rows' selected row.
  void TakeSelection(bool redraw);
  // The state icon for id, reloaded only when it differs from the last.
  VIcon* StateIcon(SInt16 id);

  MonitorRows* rows_;
  SInt32 traceWidth_;
  ProcessReader reader_;
  std::unique_ptr<VIcon> openTriangle_;
  std::unique_ptr<VIcon> closedTriangle_;
  std::unique_ptr<VIcon> stateIcon_;
  SInt16 stateIconId_ = 0;
};

}  // namespace explorer
