/*
 * Reads and adjusts chart record fields for the 2D type handlers, and turns message arguments into
 * record changes and replies. The functions keep no state of their own: they work on the record's
 * fields and tables, and those that can fail hand back an OSErr. None of them lays the chart out,
 * so a handler that changes data or depth here does that afterwards.
 */
#include "chart/engine/types2d/Chart2DTypeFields.h"

#include <cstring>

#include "chart/base/ChartHandles.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "platform/Memory.h"

namespace {
namespace cr = chartrec;

// A plain cast would turn 40000 into -25536; here it becomes 0.
SInt16 FieldsCount16(SInt32 count) { return count >= 0 && count <= 32767 ? SInt16(count) : 0; }
}  // namespace

SInt16 Chart2DSeriesCount(ChartRecordHandle chart) {
  const SInt16 n = ChartLabelTableCount(GetChartSeries(chart));
  return n > 0 ? n : 0;
}

SInt16 Chart2DCategoryCount(ChartRecordHandle chart) {
  return FieldsCount16(ChartValueTableCount(GetChartCategories(chart)));
}

SInt32 Chart2DFirstSeriesLength(ChartRecordHandle chart) {
  ChartLabelTableHandle series = GetChartSeries(chart);
  // Series entries count from 1, so entry 1 is asked for once the table is known to hold one.
  if (ChartLabelTableCount(series) < 1) return 0;
  return ChartValueTableCount(GetSeriesEntry(series, 1).values);
}

bool Chart2DAxisReversed(ChartRecordHandle chart, SInt16 axis) {
  // The axes' blocks lie kAxisSize apart; `axis` is not range-checked and must be 0 or 1.
  return ChartGetByte(chart, cr::kAxes2D + Size(axis) * cr::kAxisSize + cr::kAxisReversed) != 0;
}

SInt16 Chart2DCategoryAxisPosition(ChartRecordHandle chart) {
  return ChartGet16(chart, cr::kAxes2D + cr::kAxisPosition);
}

OSErr Chart2DSizeSeriesTables(ChartArea* area, SInt16 count, bool valueLabels,
                              ChartRecordHandle chart) {
  OSErr err = ResizeFillTable(area, true, count, GetChartSeriesFills(chart));
  if (err == noErr) err = ResizeLineTable(area, count, GetChartSeriesLines(chart));
  if (err == noErr && valueLabels)
    err = ResizeFillTable(area, false, count, ChartGetHandleField(chart, cr::kValueLabelFills));
  if (err == noErr && valueLabels)
    err = ResizeTextStyleTable(area, count, ChartGetHandleField(chart, cr::kValueLabelStyles));
  if (err == noErr)
    err = UpdateLegendTexts(area, GetChartSeriesTitles(chart), GetChartLegendEntries(chart));
  // Comes after UpdateLegendTexts has succeeded on the same legend entries. A failure further up
  // leaves the tables resized before it at their new size.
  if (err == noErr) SetLegendFills(area, GetChartSeriesFills(chart), GetChartLegendEntries(chart));
  return err;
}

void Chart2DClearSeriesNameLabel(ChartRecordHandle chart) {
  const Size at = cr::kLabelOptions + cr::kLabelShow;
  // Clears one bit and keeps the others: 7 becomes 5.
  ChartSetByte(chart, at, UInt8(ChartGetByte(chart, at) & ~2));
}

void Chart2DRotateCrowdedCategoryLabels(ChartRecordHandle chart) {
  // Ten values leave the orientation as it is, eleven set it; a shorter series does not turn the
  // labels back.
  if (Chart2DFirstSeriesLength(chart) > 10)
    ChartSetByte(chart, cr::kAxisLabels2D + cr::kTextBlockOrientation, 3);
}

void Chart2DPlotToOrigin(ChartRecordHandle chart) {
  const Rect plot = GetChartPlotRect(chart);
  // A plot of top 20, left 30, bottom 120, right 190 becomes 0, 0, 100, 160.
  ChartSetRect(
      chart, cr::kPlotRect,
      Rect{0, 0, SInt16(SInt32(plot.bottom) - plot.top), SInt16(SInt32(plot.right) - plot.left)});
}

OSErr Chart2DAllocationError() {
  // Call this straight after the failed allocation: a later Memory Manager call replaces what
  // MemError reports.
  const OSErr err = MemError();
  return err != noErr ? err : OSErr(memFullErr);
}

OSErr Chart2DNewResultHandle(Size size, const void* bytes, ChartMessageResult* result) {
  Handle h = NewHandle(size);
  if (h == nullptr) return Chart2DAllocationError();
  // Nothing between NewHandle and this copy moves memory, so *h needs no lock.
  std::memcpy(*h, bytes, size_t(size));
  if (result) *result = ChartMessageResult(h);
  return noErr;
}

OSErr Chart2DReplaceDataFromMessage(ChartArea* area, SInt16 minCategories, ChartMessageArg argument,
                                    ChartRecordHandle chart) {
  const ChartSetDataArg* arg = reinterpret_cast<const ChartSetDataArg*>(argument);
  if (arg == nullptr) return paramErr;
  const ChartDataHandles data{arg->series, arg->categories, arg->seriesTitles};
  return ReplaceChartData(area, minCategories, &data, chart);
}

OSErr Chart2DGetDepthFromMessage(ChartArea* area, ChartMessageArg argument,
                                 ChartRecordHandle chart) {
  ChartDepthArg* arg = reinterpret_cast<ChartDepthArg*>(argument);
  if (arg == nullptr) return paramErr;
  Point pair;
  GetChartDepthValues(area, &pair, chart);
  // Copied by member name, since Point stores v before h.
  arg->dh = pair.h;
  arg->dv = pair.v;
  return noErr;
}

OSErr Chart2DSetDepthFromMessage(ChartArea* area, ChartMessageArg argument,
                                 ChartRecordHandle chart) {
  const ChartDepthArg* arg = reinterpret_cast<const ChartDepthArg*>(argument);
  if (arg == nullptr) return paramErr;
  Point pair;
  pair.h = arg->dh;
  pair.v = arg->dv;
  SetChartDepthValues(area, pair, chart);
  return noErr;
}

Chart2DRecordLock::Chart2DRecordLock(ChartRecordHandle chart) : handle_(AsHandle(chart)) {
  // The state is read before locking, or the destructor would put back the lock made here.
  if (ChartIsUsableHandle(handle_)) state_ = HGetState(handle_);
  ChartHLock(handle_);
}

Chart2DRecordLock::~Chart2DRecordLock() {
  if (ChartIsUsableHandle(handle_)) HSetState(handle_, state_);
}
