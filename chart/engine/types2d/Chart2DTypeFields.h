// What the 2D chart types read of the record alike: the number of series
// and of categories as the handlers count them, the axes' reversed bytes,
// the per-series tables a new chart sizes, the plot moved to the origin
// before a layout, and the lock a handler holds on the record for a whole
// message; and the handlers' replies alike: a result handle made from
// bytes, a set-data message's tables taken into the record.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"

struct ChartArea;

// The counts of the series and categories tables taken as 16-bit values
// (a table too long for that counts as none); 0 without a table.
SInt16 Chart2DSeriesCount(ChartRecordHandle chart);
SInt16 Chart2DCategoryCount(ChartRecordHandle chart);
// The number of values the first series holds (0 without one).
SInt32 Chart2DFirstSeriesLength(ChartRecordHandle chart);

// The reversed byte of axis 0 (categories) or 1 (values), and the
// category axis line's position.
bool Chart2DAxisReversed(ChartRecordHandle chart, SInt16 axis);
SInt16 Chart2DCategoryAxisPosition(ChartRecordHandle chart);

// A new chart's per-series tables at `count` entries: the series fills
// (new entries from the area's default fills) and lines, then, with
// `valueLabels`, the value labels' fills (plain new entries) and text
// styles; then the legend's texts from the series titles and its swatches
// from the series fills. Stops at the first error.
[[nodiscard]] OSErr Chart2DSizeSeriesTables(ChartArea* area, SInt16 count, bool valueLabels,
                                            ChartRecordHandle chart);
// Clears the series-name bit (2) of labelShow.
void Chart2DClearSeriesNameLabel(ChartRecordHandle chart);
// The category labels turned to read upward (orientation 3) when the first
// series holds more than 10 values.
void Chart2DRotateCrowdedCategoryLabels(ChartRecordHandle chart);
// plotRect moved to (0, 0), its size kept.
void Chart2DPlotToOrigin(ChartRecordHandle chart);

// The error of a failed allocation: MemError, or memFullErr where the
// memory manager left none.
[[nodiscard]] OSErr Chart2DAllocationError();
// A new handle holding `size` bytes copied from `bytes`, put into *result
// (when there is one); the allocation's error, and no handle, on failure.
[[nodiscard]] OSErr Chart2DNewResultHandle(Size size, const void* bytes,
                                           ChartMessageResult* result);
// Takes the tables of a set-data message's argument (a ChartSetDataArg)
// into the record through ReplaceChartData with `minCategories`; paramErr
// without an argument.
[[nodiscard]] OSErr Chart2DReplaceDataFromMessage(ChartArea* area, SInt16 minCategories,
                                                  ChartMessageArg argument,
                                                  ChartRecordHandle chart);
// The depth messages' replies: the record's depth values put into the
// argument (a ChartDepthArg), or taken from it (the caller lays the chart
// out again on noErr); paramErr without an argument.
[[nodiscard]] OSErr Chart2DGetDepthFromMessage(ChartArea* area, ChartMessageArg argument,
                                               ChartRecordHandle chart);
[[nodiscard]] OSErr Chart2DSetDepthFromMessage(ChartArea* area, ChartMessageArg argument,
                                               ChartRecordHandle chart);

// Locks the record for the life of the object (ChartHLock) and then puts
// its lock state back, so that a message sent while a caller holds the
// record locked leaves it locked.
class Chart2DRecordLock {
 public:
  explicit Chart2DRecordLock(ChartRecordHandle chart);
  ~Chart2DRecordLock();
  Chart2DRecordLock(const Chart2DRecordLock&) = delete;
  Chart2DRecordLock& operator=(const Chart2DRecordLock&) = delete;

 private:
  Handle handle_;
  SInt8 state_ = 0;
};
