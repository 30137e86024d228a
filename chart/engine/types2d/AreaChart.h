// The area chart (type 1): each series a filled area.
//
// A series is a polygon from the category axis up to a line through its
// values, one point per category, the first category on one edge of the
// plot and the last on the other (so an area chart needs two categories at
// least: the category step is the extent over C - 1). The series stand one
// behind the other, each shifted by the chart's depth offset so that the
// chart reads as a row of slabs, or are stacked on one another (to 100 %
// when asked). With a depth every area gets top strips, an end cap and a
// base face. The chart stands upright or lies sideways; it has no value
// labels.
//
// Nothing is cached between messages: the geometry is computed whenever the
// chart is drawn or hit-tested. The record's depthH and depthV hold one
// series step; where the layout, the axes or the frame need the chart's
// whole depth they are multiplied by the number of series for that time
// only (AreaChartFullDepth) and put back before the message ends.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// The area chart's tail (after the 644 bytes of the common and 2D blocks).
namespace chartarea {
inline constexpr Size kHorizontal = 644;
inline constexpr Size kStacking = 645;  // signed byte
inline constexpr Size kTailSize = 2;
inline constexpr Size kRecordSize = 646;
}  // namespace chartarea

struct AreaChartOptions {
  UInt8 horizontal = 0;  // 0 upright, 1 sideways
  SInt8 stacking = 0;    // 0 one behind the other, 1 stacked, 2 stacked to 100 %
};
AreaChartOptions GetAreaChartOptions(ChartRecordHandle chart);
void SetAreaChartOptions(ChartRecordHandle chart, const AreaChartOptions& options);

// The options block of the chart commands (messages 8 and 9): three int16
// in host order: 2 (the number that follow), horizontal, stacking.
inline constexpr Size kAreaOptionsBlockSize = 6;
inline constexpr SInt16 kAreaOptionsBlockCount = 2;

// The type's message handler (installed for type 1 by InstallChart2DTypes).
// Locks the record for the whole call; answers 0, a Memory Manager error,
// 27 (fewer than 2 categories at messages 1, 3 and 13) or 55 (6, 23, 24,
// 32 to 37 and unknown numbers).
OSErr AreaChartHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                       ChartMessageResult* result, ChartRecordHandle chart);

// Message 1 without saved options: 27 with fewer than 2 categories (nothing
// changed); else the series' fill and line tables sized, the legend in
// step, the tail's defaults (upright, one behind the other, categories on
// the ticks), the range, the category labels rotated when the first series
// holds more than 10 values.
[[nodiscard]] OSErr AreaChartDefaults(ChartArea* area, ChartRecordHandle chart);
// Message 1 with a saved block of `length` bytes: at most the tail's 2
// bytes are taken; a horizontal byte other than 0 reads as 1, a stacking
// outside 0 to 2 (or a block too short for it) keeps the default 0.
void ReadAreaChartSavedOptions(const UInt8* bytes, Size length, ChartRecordHandle chart);
// Message 9's block (nil: nothing changes): the orientation when 0 or more,
// the stacking when 0 to 2; then the range and the layout.
void AreaChartSetOptions(ChartArea* area, Handle block, ChartRecordHandle chart);

// Whether the series are drawn stacked: stacking set and more than one
// series. Stacked areas are all one depth step deep.
bool AreaChartIsStacked(ChartRecordHandle chart);
// The depth for the frame: multiplied by the number of series unless the
// chart is stacked, for the life of the object.
class AreaChartFullDepth {
 public:
  explicit AreaChartFullDepth(ChartRecordHandle chart);
  ~AreaChartFullDepth();
  AreaChartFullDepth(const AreaChartFullDepth&) = delete;
  AreaChartFullDepth& operator=(const AreaChartFullDepth&) = delete;
  // Puts the per-series depth back before the end of the scope.
  void Restore();

 private:
  ChartRecordHandle chart_;
  SInt16 dh_ = 0, dv_ = 0;
  bool active_ = false;
};

// The layout: the plot moved to (0, 0), then the parts with the full
// depth.
void AreaChartLayout(ChartArea* area, ChartRecordHandle chart);
// The total rectangle from the parts and the legend, under the full depth
// (message 14 and the layout's last steps); chartChanged set.
void AreaChartLayoutParts(ChartArea* area, ChartRecordHandle chart);
// When the plot must take another size to fill the bounds (its margins
// measured under the full depth, as the total rectangle was), the layout
// again at that size.
void AreaChartFit(ChartArea* area, ChartRecordHandle chart);

// Message 5: axes and plot with the full depth, the series, the legend.
void AreaChartDraw(ChartArea* area, ChartRecordHandle chart);

// The modes of AreaChartSeries and AreaChartSeriesPass.
enum AreaChartMode : SInt16 {
  kAreaDraw = 0,
  kAreaMarks = 1,    // the selection handles on the series' points
  kAreaOutline = 2,  // the outline traced (into an open region: the hit test)
};
// Visits the series in drawing order (mode 0: the back series first, or the
// tallest stack first) or hit-testing order (mode 2, the reverse), answering
// in mode 2 the series whose traced area holds `where` (0 when none, and
// always 0 for the point (0, 0)).
SInt16 AreaChartSeriesPass(ChartArea* area, SInt16 mode, Point where, ChartRecordHandle chart);
// Series n's geometry, drawn (mode 0), marked (1) or outlined (2).
void AreaChartSeries(ChartArea* area, SInt16 mode, SInt16 n, ChartRecordHandle chart);

// The points of series n as AreaChartSeries computes them (tests and the
// marks read them): *points receives C points; *baseStart and *baseEnd the ends of the base
// line. The plot is taken as it stands (with the depth of series n).
// False when n is outside 1..S or there are fewer than 2 categories.
bool AreaChartSeriesPoints(ChartArea* area, SInt16 n, Point* points, SInt16 capacity,
                           Point* baseStart, Point* baseEnd, ChartRecordHandle chart);

// Message 16: the element id (kind x 65536 + index) under the point.
SInt32 AreaChartHitTest(ChartArea* area, Point where, ChartRecordHandle chart);

// Message 10: the form "ct_AreaChartOptions" run through the host's form
// dialogs. 1 when it was accepted (the options taken, the range and the
// layout redone), 0 when cancelled (nothing changed).
UInt8 AreaChartOptionsDialog(ChartArea* area, ChartMessageArg block, ChartRecordHandle chart);
