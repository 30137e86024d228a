/*
 * Answers the messages sent to a chart that plots points against two value axes, and keeps the X
 * scale, marker and line kinds and regression table in a tail behind the common 2D record. The
 * handler locks the record and dispatches; only the init message must first give the record its
 * full size. New data runs through a fixed order: ranges, regression, layout, then the fit to the
 * bounds, each step reading what the one before stored. Series are either X/Y pairs or Y series
 * sharing the categories as X, and small source helpers hide that choice from the other steps.
 */
#include "chart/engine/types2d/XYChart.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartValue.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartAxes.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartLegend.h"
#include "chart/engine/core/ChartOptionsDialog.h"
#include "chart/engine/core/ChartValueLabels.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "chart/engine/types2d/Chart2DTypeFields.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

namespace cr = chartrec;
using xo = XYChartOptions;

constexpr const char* kXYOptionsForm = "CT_XYOptions";

// The eight reals of the tail, converted between double and 80-bit
// extended when the tail is saved and loaded.
constexpr Size kXYTailReals[] = {xo::kXDataMin,       xo::kXDataMax,   xo::kXScaleMin,
                                 xo::kXScaleMax,      xo::kXMinorStep, xo::kXMajorStep,
                                 xo::kXUnitsToPixels, xo::kXCrossValue};

// With the flag set, the categories give X for every series; without it, series entries are taken
// two at a time as X and Y.
bool XYShared(ChartRecordHandle chart) { return ChartGetByte(chart, xo::kSharedX) != 0; }

SInt16 XYSeriesEntries(ChartRecordHandle chart) {
  return std::max<SInt16>(0, ChartLabelTableCount(GetChartSeries(chart)));
}
// The mode is a parameter because CheckXYData must count before kSharedX has been stored. In pairs
// an odd last entry is not plotted: 5 entries give 2 series, while 5 entries with shared X give 5.
SInt16 XYPlottedFor(ChartRecordHandle chart, bool shared) {
  const SInt16 entries = XYSeriesEntries(chart);
  return shared ? entries : SInt16(entries / 2);
}
// Entries count from 1. An entry outside the table gives nullptr, which XYKindOfSource turns into
// "cannot plot", so callers need no range test of their own.
ChartValueTableHandle XYEntryValues(ChartRecordHandle chart, SInt16 entry) {
  ChartLabelTableHandle table = GetChartSeries(chart);
  if (entry < 1 || entry > ChartLabelTableCount(table)) return nullptr;
  return GetSeriesEntry(table, entry).values;
}
// In pairs, series i takes its X from entry 2i - 1 and its Y from entry 2i, so series 2 reads
// entries 3 and 4. With shared X, i changes only the Y source.
ChartValueTableHandle XYXSourceFor(ChartRecordHandle chart, bool shared, SInt16 i) {
  return shared ? GetChartCategories(chart) : XYEntryValues(chart, SInt16(2 * i - 1));
}
ChartValueTableHandle XYYSourceFor(ChartRecordHandle chart, bool shared, SInt16 i) {
  return shared ? XYEntryValues(chart, i) : XYEntryValues(chart, SInt16(2 * i));
}

// The scale kind a source's value type gives; -1 for a type the chart
// cannot plot.
SInt16 XYKindOfSource(ChartValueTableHandle table) {
  if (table == nullptr) return -1;
  switch (ChartValueTableType(table)) {
    case kChartValueTypeReal:
    case kChartValueTypeInteger:
    case kChartValueTypeLongint:
    // Times are plotted as plain numbers; only dates get the date scale.
    case kChartValueTypeTime: return kChartScaleLinear;
    case kChartValueTypeDate: return kChartScaleDate;
    default: return -1;
  }
}

// The table belongs to the record. The field is cleared before the handle is disposed, so the
// record never points at a freed block.
void DisposeXYRegressionTable(ChartRecordHandle chart) {
  Handle table = ChartGetHandleField(chart, xo::kRegressionTable);
  ChartSetHandleField(chart, xo::kRegressionTable, nullptr);
  ChartDisposeHandle(&table);
}

// The regression table follows the switch: gone when it is off, made when
// it is on and there is none.
void XYFollowRegressionSwitch(ChartArea* area, ChartRecordHandle chart) {
  // A table already there is kept as it is, because markers, lines and the switch do not alter the
  // points it was computed from. After new data use XYLayoutMessage, which rebuilds it.
  if (ChartGetByte(chart, xo::kShowRegression) == 0)
    DisposeXYRegressionTable(chart);
  else if (ChartGetHandleField(chart, xo::kRegressionTable) == nullptr)
    ChartSetHandleField(chart, xo::kRegressionTable, BuildXYRegressionTable(area, chart));
}

// Lays the chart out again at its present plot size. A plot rectangle with crossed edges counts as
// width or height 0 rather than going negative.
void XYRelayout(ChartArea* area, ChartRecordHandle chart) {
  const Rect plot = GetChartPlotRect(chart);
  LayoutXYChart(area, SInt16(std::max(0, plot.right - plot.left)),
                SInt16(std::max(0, plot.bottom - plot.top)), chart);
}
// Lays out again only when FitPlotToBounds reports a new plot size in width and height; otherwise
// the present layout stands.
void XYFit(ChartArea* area, ChartRecordHandle chart) {
  SInt16 width = 0;
  SInt16 height = 0;
  if (FitPlotToBounds(area, 0, &width, &height, chart)) LayoutXYChart(area, width, height, chart);
}

// Y goes to the common record's range fields and X to the tail's. Both scale kinds must be stored
// beforehand, since XYDataRange reads values through them.
void XYComputeRanges(ChartArea* area, ChartRecordHandle chart) {
  double min = 0;
  double max = 0;
  XYDataRange(area, chart, 1, &min, &max);
  ChartSetReal(chart, cr::kDataMin, min);
  ChartSetReal(chart, cr::kDataMax, max);
  XYDataRange(area, chart, 0, &min, &max);
  ChartSetReal(chart, xo::kXDataMin, min);
  ChartSetReal(chart, xo::kXDataMax, max);
}

// Messages 12 and 13's common tail.
void XYLayoutMessage(ChartArea* area, ChartRecordHandle chart) {
  // The order matters: the layout computes the X scale from the ranges stored here. The regression
  // table is dropped and rebuilt even if one exists, because its lines belong to the old data;
  // with the switch off the rebuild gives nullptr.
  XYComputeRanges(area, chart);
  DisposeXYRegressionTable(chart);
  ChartSetHandleField(chart, xo::kRegressionTable, BuildXYRegressionTable(area, chart));
  XYRelayout(area, chart);
  XYFit(area, chart);
}

Rect XYEmptyRectAt(const Rect& r) { return Rect{r.top, r.left, r.top, r.left}; }

}  // namespace

// ---------------------------------------------------------------------------
// Data.

SInt16 XYPlottedSeriesCount(ChartRecordHandle chart) {
  // Counts by the stored flag and not by the chart type, because InitXYChartDefaults turns the
  // shared type into the plain one once the flag is set.
  return XYPlottedFor(chart, XYShared(chart));
}

// The first entry sets the number of points for every series: in pairs that is the X column of
// series 1, with shared X the Y values of series 1. Longer columns are read only up to it.
SInt32 XYPointCount(ChartRecordHandle chart) {
  return std::max<SInt32>(0, ChartValueTableCount(XYEntryValues(chart, 1)));
}

ChartValueTableHandle XYXSource(ChartRecordHandle chart, SInt16 series) {
  if (series < 1 || series > XYPlottedSeriesCount(chart)) return nullptr;
  return XYXSourceFor(chart, XYShared(chart), series);
}
ChartValueTableHandle XYYSource(ChartRecordHandle chart, SInt16 series) {
  if (series < 1 || series > XYPlottedSeriesCount(chart)) return nullptr;
  return XYYSourceFor(chart, XYShared(chart), series);
}

// Turns a data pair into a pixel. With scale minimum 1, 20.7 pixels a unit and plot.left 10, x = 3
// gives 41.4, cut to 41, so h is 51; on a reversed axis the 41 is taken from plot.right instead. Y
// grows upward from plot.bottom unless its axis is reversed.
Point XYPointPlace(ChartRecordHandle chart, double x, double y, bool hold) {
  const Rect plot = GetChartPlotRect(chart);
  const double dx =
      (x - ChartGetReal(chart, xo::kXScaleMin)) * ChartGetReal(chart, xo::kXUnitsToPixels);
  const double dy =
      (y - ChartGetReal(chart, cr::kScaleMin)) * ChartGetReal(chart, cr::kUnitsToPixels);
  // The test is written as a negation so that a NaN is held at the scale minimum too. Without
  // hold, points below the minimum keep their negative offset and fall outside the plot.
  const SInt32 px = hold && !(dx > 0) ? 0 : ChartClampToPixel(std::trunc(dx));
  const SInt32 py = hold && !(dy > 0) ? 0 : ChartClampToPixel(std::trunc(dy));
  const bool xReversed = ChartGetByte(chart, cr::kAxes2D + cr::kAxisReversed) != 0;
  const bool yReversed = ChartGetByte(chart, cr::kAxes2D + cr::kAxisSize + cr::kAxisReversed) != 0;
  Point p;
  p.h = ChartClampToPixel(xReversed ? double(plot.right) - px : double(plot.left) + px);
  p.v = ChartClampToPixel(yReversed ? double(plot.top) + py : double(plot.bottom) - py);
  return p;
}

// Tells whether the data can be plotted, and with store set also records the two scale kinds and
// the sharing flag. Only the first plotted series is examined; its kinds then hold for all series.
OSErr CheckXYData(ChartArea*, ChartRecordHandle chart, bool store) {
  // Sharing is read from the chart type here, not from kSharedX, as the flag may not have been set
  // for this data yet.
  const bool shared = GetChartType(chart) == kChartTypeXY2;
  if (shared) {
    // Shared categories are judged more strictly than a paired X column: times pass XYKindOfSource
    // but are refused here.
    const SInt16 type = ChartValueTableType(GetChartCategories(chart));
    if (GetChartCategories(chart) == nullptr ||
        (type != kChartValueTypeReal && type != kChartValueTypeDate &&
         type != kChartValueTypeInteger && type != kChartValueTypeLongint))
      return kChartErrUnsuitableValues;
  }
  if (XYPlottedFor(chart, shared) <= 0) return kChartErrTooFewSeries;
  const SInt16 yKind = XYKindOfSource(XYYSourceFor(chart, shared, 1));
  const SInt16 xKind = XYKindOfSource(XYXSourceFor(chart, shared, 1));
  if (yKind < 0 || xKind < 0) return kChartErrUnsuitableValues;
  // Nothing is written before all checks have passed, so a refusal leaves the stored kinds as they
  // were. The prepare message passes false to ask without changing the chart.
  if (store) {
    ChartSetByte(chart, cr::kValueScaleKind, UInt8(yKind));
    ChartSetByte(chart, xo::kXScaleKind, UInt8(xKind));
    ChartSetByte(chart, xo::kSharedX, shared ? 1 : 0);
  }
  return noErr;
}

// Makes one legend entry for each pair of series titles, joined by a hyphen: "Width" and "Height"
// give "Width-Height". With an odd number of titles the last one gets no entry. Entries with
// custom text keep it.
OSErr BuildXYPairTitles(ChartArea* area, ChartValueTableHandle seriesTitles, Handle legendEntries) {
  if (legendEntries == nullptr) return noErr;
  // The clamp to 65534 keeps the halved count at 32767 or less, which fits the 16-bit entry index.
  const SInt16 pairs = SInt16(std::clamp<SInt32>(ChartValueTableCount(seriesTitles), 0, 65534) / 2);
  const SInt16 count = ChartAttributeCount(legendEntries);
  // Surplus entries give up their texts before the table shrinks, since each text is a handle of
  // its own.
  for (SInt16 k = SInt16(pairs + 1); k <= count; ++k) {
    ChartLegendEntry entry = GetLegendEntry(legendEntries, k);
    ChartDisposeHandle(&entry.text);
    SetLegendEntry(legendEntries, k, entry);
  }
  const OSErr err = ResizeLegendEntries(area, pairs, legendEntries);
  if (err != noErr) return err;
  // Gives a title as a new text handle that the caller owns, or nullptr if it cannot be formatted.
  auto format = [&](SInt32 index) -> Handle {
    Handle text = nullptr;
    const ChartValue value = ChartTableEntryValue(area, index, seriesTitles);
    if (ChartHostFormatValue(value, 0, 0, nullptr, &text) != 0) return nullptr;
    return text;
  };
  for (SInt16 k = 1; k <= pairs; ++k) {
    ChartLegendEntry entry = GetLegendEntry(legendEntries, k);
    if (entry.customText != 0) continue;
    ChartDisposeHandle(&entry.text);
    Handle first = format(2 * k - 1);
    Handle second = format(2 * k);
    // An empty first title is dropped, so that the entry becomes the second title alone without a
    // hyphen in front.
    if (first != nullptr && GetHandleSize(first) == 0) ChartDisposeHandle(&first);
    Handle text = nullptr;
    if (first != nullptr && second != nullptr) {
      const Size length = GetHandleSize(first);
      const Size secondLength = GetHandleSize(second);
      // No room for the hyphen leaves it out; no room for the second
      // title leaves the first alone.
      SetHandleSize(first, length + 1);
      // at marks where the second title starts. It moves past the hyphen only if the handle really
      // grew, so a failed resize leaves no unwritten byte between the titles.
      Size at = length;
      if (MemError() == noErr && GetHandleSize(first) == length + 1) {
        (*first)[length] = '-';
        at = length + 1;
      }
      // Sized from at, not from the length of the first title, so this also fits when the hyphen
      // had to be left out. With "ab" and "cde", at is 3 and the handle grows to 6 bytes.
      SetHandleSize(first, at + secondLength);
      if (MemError() == noErr && GetHandleSize(first) == at + secondLength)
        std::memcpy(*first + at, *second, size_t(secondLength));
      // The second title has been copied into first, which becomes the entry's text; only the
      // separate second handle is left to free.
      ChartDisposeHandle(&second);
      text = first;
    } else {
      // At most one title exists here, so its handle passes straight to the entry. If both are
      // missing the text is nullptr.
      text = first != nullptr ? first : second;
    }
    entry.text = text;
    SetLegendEntry(legendEntries, k, entry);
  }
  return noErr;
}

// Sets up a new chart from its data. The data check comes first because the series count, the
// table sizes and the legend all depend on the sharing flag it stores.
OSErr InitXYChartDefaults(ChartArea* area, ChartRecordHandle chart) {
  ChartSetByte(chart, xo::kSharedX, GetChartType(chart) == kChartTypeXY2 ? 1 : 0);
  OSErr err = CheckXYData(area, chart, true);
  // From here on the shared variant is known only by kSharedX. The type is replaced after
  // CheckXYData has read it and even when that check fails.
  ChartSetByte(chart, cr::kChartType, kChartTypeXY);
  if (err != noErr) return err;
  const SInt16 n = XYPlottedSeriesCount(chart);
  // Fills, lines, label fills and label styles are sized by plotted series, not by series entries:
  // four entries in pairs need two of each.
  err = ResizeFillTable(area, true, n, GetChartSeriesFills(chart));
  if (err == noErr) err = ResizeLineTable(area, n, GetChartSeriesLines(chart));
  if (err == noErr)
    err = ResizeFillTable(area, false, n, ChartGetHandleField(chart, cr::kValueLabelFills));
  if (err == noErr)
    err = ResizeTextStyleTable(area, n, ChartGetHandleField(chart, cr::kValueLabelStyles));
  if (err != noErr) return err;
  // With shared X each series has a title of its own; in pairs two titles make one legend text.
  if (XYShared(chart))
    err = UpdateLegendTexts(area, GetChartSeriesTitles(chart), GetChartLegendEntries(chart));
  else
    err = BuildXYPairTitles(area, GetChartSeriesTitles(chart), GetChartLegendEntries(chart));
  if (err != noErr) return err;
  SetLegendFills(area, GetChartSeriesFills(chart), GetChartLegendEntries(chart));
  // With a single series its name tells nothing apart, so bit 2 of the label options is cleared: 7
  // becomes 5.
  if (n < 2) {
    const Size show = cr::kLabelOptions + cr::kLabelShow;
    ChartSetByte(chart, show, UInt8(ChartGetByte(chart, show) & ~2u));
  }
  ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
  ChartSet16(chart, cr::kDepthH, 0);
  ChartSet16(chart, cr::kDepthV, 0);
  ChartSetByte(chart, xo::kXAutoMin, 1);
  ChartSetByte(chart, xo::kXAutoMax, 1);
  ChartSetByte(chart, xo::kXAutoMinorStep, 1);
  ChartSetByte(chart, xo::kXAutoMajorStep, 1);
  // The major grids of both axes (the second record of each axis's pair).
  ChartSetByte(chart, cr::kGrids2D + 1 * cr::kGridStyleSize, 0);
  ChartSetByte(chart, cr::kGrids2D + 3 * cr::kGridStyleSize, 0);
  // Needs the scale kinds that CheckXYData stored above. The layout later turns these data ranges
  // into scale limits.
  XYComputeRanges(area, chart);
  ChartSetByte(chart, xo::kMarkerKind, kXYMarkerCircle);
  ChartSetByte(chart, xo::kLineKind, kXYLineNone);
  ChartSetByte(chart, xo::kShowRegression, 0);
  ChartSetByte(chart, xo::kLastSpare, 0);
  DisposeXYRegressionTable(chart);
  ChartSet32(chart, xo::kReserved1, 0);
  ChartSet32(chart, xo::kReserved2, 0);
  return noErr;
}

// ---------------------------------------------------------------------------
// Options.

OSErr LoadXYOptions(ChartArea*, Handle saved, ChartRecordHandle chart) {
  // Restores the tail from a saved block: defaults first, then the bytes the block has, then
  // conversion of the reals, byte order and range checks. That order matters, as the checks must
  // see values already in their final form.
  ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
  // Must come before the tail is cleared, which would wipe out the only reference to the table.
  // The loaded chart then has none, even with its switch on, until a layout, data or options
  // message builds it.
  DisposeXYRegressionTable(chart);
  // A record without room for the tail is left alone, since every write below would run past its
  // end.
  if (ChartRecordLength(chart) < xo::kRecordSize) return noErr;
  // A block shorter than the tail keeps the creation defaults of the
  // fields it does not reach: computed X scale, circles.
  std::memset(reinterpret_cast<UInt8*>(*chart) + xo::kTail, 0, size_t(xo::kTailSize));
  for (Size at : {xo::kXAutoMin, xo::kXAutoMax, xo::kXAutoMinorStep, xo::kXAutoMajorStep})
    ChartSetByte(chart, at, 1);
  ChartSetByte(chart, xo::kMarkerKind, kXYMarkerCircle);
  if (saved != nullptr && *saved != nullptr) {
    // A longer block is cut to the tail's size and a shorter one fills only the front, leaving the
    // defaults behind it.
    const Size taken = std::clamp<Size>(GetHandleSize(saved), 0, xo::kTailSize);
    if (taken > 0) std::memcpy(reinterpret_cast<UInt8*>(*chart) + xo::kTail, *saved, size_t(taken));
  }
  // This raw pointer stays valid only while the record does not move; XYChartInit holds the record
  // locked during the load.
  UInt8* bytes = reinterpret_cast<UInt8*>(*chart);
  // Each real is converted where it lies: the 80-bit form is copied out before the double is
  // written over the same offset. Zeros left by a short block convert to 0.
  for (Size at : kXYTailReals) {
    extended80 x;
    std::memcpy(x.bytes, bytes + at, sizeof x.bytes);
    ChartSetReal(chart, at, platform::X80ToDouble(x));
  }
  // The block's 16-bit fields are in the document's order; the crossing
  // index is one of them too, though this type never sets it.
  if (ChartDocumentSwapped)
    for (Size at : {xo::kXMinorUnit, xo::kXMajorUnit, xo::kXCrossCategory})
      std::swap(bytes[at], bytes[at + 1]);
  // The block is outside input: a scale kind the axes do not know reads
  // as linear, the kinds of markers and lines are brought into range as
  // message 9 brings them (a chart always shows markers or lines), and
  // the flags are flags.
  if (ChartGetByte(chart, xo::kXScaleKind) > kChartScaleDate)
    ChartSetByte(chart, xo::kXScaleKind, kChartScaleLinear);
  UInt8 marker = ChartGetByte(chart, xo::kMarkerKind);
  UInt8 line = ChartGetByte(chart, xo::kLineKind);
  if (marker > kXYMarkerStar) marker = kXYMarkerCircle;
  if (line > kXYLineArrows) line = kXYLineNone;
  if (marker == kXYMarkerNone && line == kXYLineNone) marker = kXYMarkerCircle;
  ChartSetByte(chart, xo::kMarkerKind, marker);
  ChartSetByte(chart, xo::kLineKind, line);
  ChartSetByte(chart, xo::kSharedX, ChartGetByte(chart, xo::kSharedX) != 0 ? 1 : 0);
  // The handle place of the stored block never held a usable handle.
  ChartSet32(chart, xo::kRegressionTable, 0);
  ChartSet32(chart, xo::kReserved1, 0);
  ChartSet32(chart, xo::kReserved2, 0);
  return noErr;
}

// Hands the caller a new block in the form LoadXYOptions reads. A record too short for the tail
// leaves the copied part zero.
OSErr SaveXYOptions(ChartArea*, Handle* out, ChartRecordHandle chart) {
  if (out) *out = nullptr;
  Handle h = ChartNewLockedHandle(xo::kTailSize);
  if (h == nullptr) {
    const OSErr err = MemError();
    return err != noErr ? err : OSErr(memFullErr);
  }
  UInt8* block = reinterpret_cast<UInt8*>(*h);
  std::memset(block, 0, size_t(xo::kTailSize));
  if (ChartRecordLength(chart) >= xo::kRecordSize)
    std::memcpy(block, reinterpret_cast<const UInt8*>(*chart) + xo::kTail, size_t(xo::kTailSize));
  for (Size at : kXYTailReals) {
    const extended80 x = platform::DoubleToX80(ChartGetReal(chart, at));
    // Offsets count from the start of the record, so kTail is subtracted to find the place in the
    // block.
    std::memcpy(block + (at - xo::kTail), x.bytes, sizeof x.bytes);
  }
  // A handle means nothing outside this run of the program, so its place is saved as zero.
  std::memset(block + (xo::kRegressionTable - xo::kTail), 0, 4);
  ChartHUnlock(h);
  // Ownership passes to the caller through out; without an out there is no one to free the block,
  // so it is freed here.
  if (out)
    *out = h;
  else
    ChartDisposeHandle(&h);
  return noErr;
}

void SetXYOptions(ChartArea* area, Handle options, ChartRecordHandle chart) {
  if (options == nullptr || *options == nullptr || GetHandleSize(options) < kXYOptionsBlockSize)
    return;
  SInt16 values[4];
  std::memcpy(values, *options, sizeof values);
  SInt16 marker = values[1];
  SInt16 line = values[2];
  if (marker < 0 || marker > 3) marker = kXYMarkerCircle;
  if (line < 0 || line > 2) line = kXYLineNone;
  if (marker == 0 && line == 0) marker = kXYMarkerCircle;
  values[1] = marker;
  values[2] = line;
  // The corrected kinds are written back into the caller's own block, so the caller sees what the
  // chart really took.
  std::memcpy(*options, values, sizeof values);
  ChartSetByte(chart, xo::kMarkerKind, UInt8(marker));
  ChartSetByte(chart, xo::kLineKind, UInt8(line));
  ChartSetByte(chart, xo::kShowRegression, UInt8(values[3] & 0xFF));
  XYFollowRegressionSwitch(area, chart);
  XYRelayout(area, chart);
}

// The choices are kept in local variables while the dialog runs and reach the record only after
// acceptance, so cancelling leaves the chart untouched. Returns 1 if the options were taken,
// otherwise 0.
UInt8 RunXYOptionsDialog(ChartArea* area, ChartMessageArg, ChartRecordHandle chart) {
  SInt16 marker = ChartGetByte(chart, xo::kMarkerKind);
  if (marker > 3) marker = kXYMarkerCircle;
  SInt16 line = ChartGetByte(chart, xo::kLineKind);
  if (line > 3) line = kXYLineNone;
  SInt32 regression = ChartGetByte(chart, xo::kShowRegression);

  static const char* const kMarkerButtons[] = {"pRB1", "pRB2", "pRB3", "pRB4"};
  static const char* const kLineButtons[] = {"lRB1", "lRB2", "lRB3"};
  ChartOptionsDialog dialog(kXYOptionsForm, kChart2DTitleXY, [&](ChartDialogRef made) {
    ChartSetDialogLong(made, "vShowLine", regression);
    // Buttons are numbered from 1 and kinds from 0, so kind 2 presses "pRB3". The range test keeps
    // the array index valid.
    if (marker >= 0 && marker <= 3) ChartSetDialogLong(made, kMarkerButtons[marker], 1);
    if (line >= 0 && line <= 2) ChartSetDialogLong(made, kLineButtons[line], 1);
  });
  if (!dialog.Loaded()) return 0;
  // A chart showing neither markers nor segments cannot be accepted; a
  // block read from a document may come that way, so OK starts in step.
  dialog.Enter();
  dialog.SetEnabled("vOK", marker != 0 || line != 0);
  dialog.Leave();

  const bool ended = dialog.Run([&](ConstStr255Param object) {
    // The button's number is the name's fourth character.
    const SInt16 digit = object[0] >= 4 ? SInt16(object[4] - '1') : SInt16(-1);
    if (ChartNameEquals(object, "pRB@")) {
      if (digit >= 0 && digit <= 3) marker = digit;
    } else if (ChartNameEquals(object, "lRB@")) {
      if (digit >= 0 && digit <= 2) line = digit;
    }
    dialog.Enter();
    // Brought up to date after every item used, because choosing no markers is allowed only while
    // a line kind is chosen, and the reverse.
    dialog.SetEnabled("vOK", marker != 0 || line != 0);
    dialog.Leave();
  });
  // The rule is tested again rather than left to the state of the OK button alone.
  const bool accepted = ended && (marker != 0 || line != 0);
  // Read before Close, while the dialog still holds its values.
  if (accepted) regression = dialog.GetLong("vShowLine");
  dialog.Close();
  if (!accepted) return 0;
  ChartSetByte(chart, xo::kMarkerKind, UInt8(marker));
  ChartSetByte(chart, xo::kLineKind, UInt8(line));
  ChartSetByte(chart, xo::kShowRegression, UInt8(regression & 0xFF));
  XYFollowRegressionSwitch(area, chart);
  XYRelayout(area, chart);
  return 1;
}

// ---------------------------------------------------------------------------
// Ranges and regression.

void XYDataRange(ChartArea* area, ChartRecordHandle chart, SInt16 which, double* min, double* max) {
  // Selector 0 means X; other values mean Y. Each axis reads its values through its own scale
  // kind.
  const bool x = which == 0;
  const SInt16 kind = ChartGetByte(chart, x ? xo::kXScaleKind : cr::kValueScaleKind);
  const bool shared = XYShared(chart);
  ChartValueTableHandle first = x ? XYXSourceFor(chart, shared, 1) : XYYSourceFor(chart, shared, 1);
  // Starting from 0 keeps zero in the range of plain numbers: values 5 and 8 give 0 to 8, and -3
  // and -1 give -3 to 0.
  double lo = 0;
  double hi = 0;
  if (first != nullptr && ChartValueTableType(first) == kChartValueTypeDate)
    lo = hi = ChartValueAsNumber(area, kind, 1, first);
  const SInt16 n = XYPlottedSeriesCount(chart);
  const SInt32 m = XYPointCount(chart);
  for (SInt16 i = 1; i <= n; ++i) {
    ChartValueTableHandle source =
        x ? XYXSourceFor(chart, shared, i) : XYYSourceFor(chart, shared, i);
    for (SInt32 j = 1; j <= m; ++j) {
      const double v = ChartValueAsNumber(area, kind, j, source);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  if (min) *min = lo;
  if (max) *max = hi;
}

// Fits a least squares line in two passes. The points (1,2), (2,4), (3,6) have means 2 and 4 and a
// mean product of 28/3; less 8 that leaves 4/3, which over the variance 2/3 gives slope 2 and
// intercept 0.
void ComputeXYRegression(ChartArea* area, ChartRecordHandle chart, SInt16 series, SInt32 points,
                         XYRegression* out) {
  // No point, no line: the sums would be divided by 0.
  if (out == nullptr || points <= 0) return;
  const SInt16 xKind = ChartGetByte(chart, xo::kXScaleKind);
  const SInt16 yKind = ChartGetByte(chart, cr::kValueScaleKind);
  ChartValueTableHandle xs = XYXSource(chart, series);
  ChartValueTableHandle ys = XYYSource(chart, series);
  double sumX = 0, sumY = 0, sumXY = 0;
  for (SInt32 j = 1; j <= points; ++j) {
    const double x = ChartValueAsNumber(area, xKind, j, xs);
    const double y = ChartValueAsNumber(area, yKind, j, ys);
    sumX += x;
    sumY += y;
    sumXY += x * y;
  }
  const double m = double(points);
  const double meanX = sumX / m;
  const double meanY = sumY / m;
  double varX = 0;
  // The second pass is needed because the deviations can be taken only once the mean is known.
  for (SInt32 j = 1; j <= points; ++j) {
    const double d = ChartValueAsNumber(area, xKind, j, xs) - meanX;
    varX += d * d;
  }
  varX /= m;
  out->meanX = meanX;
  // All points share one X, so a slope would divide by 0. The line is marked vertical and stands
  // at meanX; slope and intercept stay as they came in.
  if (varX == 0) {
    out->vertical = 1;
    return;
  }
  out->slope = (sumXY / m - meanX * meanY) / varX;
  out->intercept = meanY - out->slope * meanX;
}

// Makes one record per plotted series, with series i at index i - 1, and passes the handle to the
// caller. nullptr means that the switch is off or memory ran out.
Handle BuildXYRegressionTable(ChartArea* area, ChartRecordHandle chart) {
  if (ChartGetByte(chart, xo::kShowRegression) == 0) return nullptr;
  const SInt16 n = XYPlottedSeriesCount(chart);
  // Locked because the loop writes through the raw pointer between calls that read chart data.
  Handle table = ChartNewLockedHandle(Size(sizeof(XYRegression)) * n);
  if (table == nullptr) return nullptr;
  const SInt32 m = XYPointCount(chart);
  for (SInt16 i = 1; i <= n; ++i) {
    // Declared inside the loop so that each series starts from fresh values; a vertical mark from
    // one series cannot carry over to the next.
    XYRegression r;
    ComputeXYRegression(area, chart, i, m, &r);
    std::memcpy(*table + (i - 1) * Size(sizeof r), &r, sizeof r);
  }
  ChartHUnlock(table);
  return table;
}

SInt16 XYRegressionCount(Handle table) {
  if (table == nullptr || *table == nullptr) return 0;
  // Derived from the handle's size, so no separate count can disagree with it; capped at 32767 to
  // fit the result.
  return SInt16(std::min<Size>(GetHandleSize(table) / Size(sizeof(XYRegression)), 32767));
}

// A missing table or a series outside it gives a default record, so drawing code can ask without
// testing first.
XYRegression GetXYRegression(Handle table, SInt16 series) {
  XYRegression r;
  if (series >= 1 && series <= XYRegressionCount(table))
    std::memcpy(&r, *table + (series - 1) * Size(sizeof r), sizeof r);
  return r;
}

// ---------------------------------------------------------------------------
// The X scale and the layout.

void GetXScaleDescriptor(ChartRecordHandle chart, ChartScaleDesc* desc) {
  if (desc == nullptr) return;
  *desc = ChartScaleDesc{};
  auto field = [chart](Size offset) { return ChartFieldRef{chart, SInt32(offset)}; };
  desc->descIs2D = ChartGetByte(chart, cr::kIs2D);
  desc->descKind = ChartGetByte(chart, xo::kXScaleKind);
  desc->descCrossCategory = ChartGet16(chart, xo::kXCrossCategory);
  desc->descCrossValue = field(xo::kXCrossValue);
  desc->descAutoMin = ChartGetByte(chart, xo::kXAutoMin);
  desc->descAutoMax = ChartGetByte(chart, xo::kXAutoMax);
  desc->descAutoMinor = ChartGetByte(chart, xo::kXAutoMinorStep);
  desc->descAutoMajor = ChartGetByte(chart, xo::kXAutoMajorStep);
  desc->descDataMin = ChartGetReal(chart, xo::kXDataMin);
  desc->descDataMax = ChartGetReal(chart, xo::kXDataMax);
  desc->descScaleMin = field(xo::kXScaleMin);
  desc->descScaleMax = field(xo::kXScaleMax);
  desc->descMinorUnit = field(xo::kXMinorUnit);
  desc->descMinorStep = field(xo::kXMinorStep);
  desc->descMajorUnit = field(xo::kXMajorUnit);
  desc->descMajorStep = field(xo::kXMajorStep);
  desc->descUnitsToPixels = field(xo::kXUnitsToPixels);
  // The first axis, grid and label records belong to X; the second axis record is Y, which X meets
  // as the other axis.
  desc->descAxis = field(cr::kAxes2D);
  desc->descGrid = field(cr::kGrids2D);
  desc->descLabels = field(cr::kAxisLabels2D);
  desc->descOtherAxis = field(cr::kAxes2D + cr::kAxisSize);
}

// Places all parts around a plot of the given size with its top left corner at 0, 0. Plot and axes
// come first, then labels, titles, value labels and the legend, as each is placed against the
// rectangles already stored.
void LayoutXYChart(ChartArea* area, SInt16 width, SInt16 height, ChartRecordHandle chart) {
  const Rect plot{0, 0, height, width};
  ChartSetRect(chart, cr::kPlotRect, plot);
  // Old axis, label and title rectangles are emptied first, so that a part not placed this time
  // does not enlarge the total with its former place.
  for (SInt16 axis = 0; axis < 2; ++axis) {
    const Size a = cr::kAxes2D + axis * cr::kAxisSize;
    ChartSetRect(chart, a + cr::kAxisHitRect, Rect{0, 0, 0, 0});
    ChartSetRect(chart, cr::kAxisLabels2D + axis * cr::kAxisTextBlockSize + cr::kTextBlockRect,
                 Rect{0, 0, 0, 0});
    ChartSetRect(chart, cr::kAxisTitles2D + axis * cr::kAxisTitleSize + cr::kTextBlockRect,
                 Rect{0, 0, 0, 0});
  }
  ChartTextState text;
  ChartSaveTextState(&text);
  ChartScaleDesc x;
  GetXScaleDescriptor(chart, &x);
  ChartPlaceValueAxisSideways(area, &x, chart);
  // The X labels are measured from the plot's top, then moved below (or
  // above) the plot and the X axis.
  const Size labels0 = cr::kAxisLabels2D + cr::kTextBlockRect;
  ChartSetRect(chart, labels0, plot);
  Rect measured{0, 0, 0, 0};
  ComputeAxisScale(area, XYMeasureAxisLabels, &measured, width, 16, chart, &x);
  // No labels to show: they get an empty rectangle at the plot's corner.
  if (measured.bottom <= measured.top || measured.right <= measured.left) {
    ChartSetRect(chart, labels0, XYEmptyRectAt(plot));
  } else {
    Rect reference{0, 0, 0, 0};
    // The labels must clear both the plot and the X axis, so the reference joins the two.
    ChartPartsRect(area, kChartPartPlot | kChartPartAxis0, &reference, chart);
    PlaceBlockSideways(area, 5, ChartFieldRef{chart, SInt32(cr::kAxisLabels2D)}, measured,
                       reference);
  }
  ChartPlaceValueAxisUpright(area, chart);
  ChartLayoutValueLabelsUpright(area, height, chart);
  LayoutAxisTitle(area, 0, 1, chart);
  LayoutAxisTitle(area, 0, 0, chart);
  Rect total{0, 0, 0, 0};
  ChartPartsRect(area, 255, &total, chart);
  // Value labels may stick out beyond the other parts, so their union widens the total before the
  // legend is placed against it. An empty union leaves the total as it is.
  if (ChartGetByte(chart, cr::kValueLabelPlacement) != 0) {
    Rect union_{0, 0, 0, 0};
    SInt16 none = 0;
    XYValueLabels(area, kXYLabelsUnion, &union_, Point{0, 0}, &none, chart);
    if (union_.bottom > union_.top && union_.right > union_.left)
      UnionRect(&total, &union_, &total);
  }
  ChartLayoutLegend(area, &total, chart);
  ChartSetRect(chart, cr::kTotalRect, total);
  ChartRestoreTextState(text);
  ChartSetByte(chart, cr::kChartChanged, 1);
}

// ---------------------------------------------------------------------------
// The handler.

namespace {

// A saved block means loading, none means a new chart with defaults. The lock comes after
// InitChart2D, which is given the size this type needs, because a locked handle may be unable to
// grow.
OSErr XYChartInit(ChartArea* area, ChartMessageArg argument, ChartRecordHandle chart) {
  OSErr err = InitChart2D(area, chart, xo::kRecordSize);
  if (err != noErr) return err;
  ChartHLock(AsHandle(chart));
  Handle saved = reinterpret_cast<Handle>(argument);
  if (saved != nullptr)
    err = LoadXYOptions(area, saved, chart);
  else
    err = InitXYChartDefaults(area, chart);
  ChartHUnlock(AsHandle(chart));
  return err;
}

OSErr XYChartMessage(ChartArea* area, SInt32 message, ChartMessageArg argument,
                     ChartMessageResult* result, ChartRecordHandle chart) {
  switch (message) {
    // Only what this type adds to the record is released here.
    case kChartMsgDispose: DisposeXYRegressionTable(chart); return noErr;
    case kChartMsgPrepareType: {
      const OSErr err = CheckXYData(area, chart, false);
      if (err != noErr) return err;
      ChartCheckLabelOptions(chart);
      ChartCheckTipOptions(chart);
      return noErr;
    }
    case kChartMsgCopy: {
      ChartRecordHandle source = reinterpret_cast<ChartRecordHandle>(argument);
      // Both records must have the full tail, or the block copy would read or write past an end.
      if (source == nullptr || ChartRecordLength(source) < xo::kRecordSize ||
          ChartRecordLength(chart) < xo::kRecordSize)
        return paramErr;
      std::memcpy(reinterpret_cast<UInt8*>(*chart) + xo::kTail,
                  reinterpret_cast<const UInt8*>(*source) + xo::kTail, size_t(xo::kTailSize));
      Handle table = ChartGetHandleField(source, xo::kRegressionTable);
      OSErr err = noErr;
      if (table != nullptr) {
        // The copied tail still names the source's table. It is duplicated here, and on failure
        // replaced by nullptr, so two charts never own and later free the same handle.
        err = ChartHandToHand(&table);
        if (err != noErr) table = nullptr;
      }
      ChartSetHandleField(chart, xo::kRegressionTable, table);
      return err;
    }
    case kChartMsgDraw: DrawXYChart(area, chart); return noErr;
    case kChartMsgDrawSelection: DrawXYSelection(area, chart); return noErr;
    case kChartMsgGetOptions: {
      Handle h = NewHandle(kXYOptionsBlockSize);
      if (h == nullptr) {
        const OSErr err = MemError();
        return err != noErr ? err : OSErr(memFullErr);
      }
      // Marker and line bytes are widened with their sign, so 0xFF reads as -1, while the
      // regression byte is taken as 0 to 255.
      const SInt16 block[4] = {kXYOptionsBlockCount,
                               SInt16(SInt8(ChartGetByte(chart, xo::kMarkerKind))),
                               SInt16(SInt8(ChartGetByte(chart, xo::kLineKind))),
                               SInt16(ChartGetByte(chart, xo::kShowRegression))};
      std::memcpy(*h, block, sizeof block);
      if (result)
        *result = ChartMessageResult(h);
      else
        DisposeHandle(h);
      return noErr;
    }
    case kChartMsgSaveOptions: {
      Handle saved = nullptr;
      const OSErr err = SaveXYOptions(area, &saved, chart);
      if (result)
        *result = ChartMessageResult(saved);
      else
        ChartDisposeHandle(&saved);
      return err;
    }
    case kChartMsgSetOptions:
      SetXYOptions(area, reinterpret_cast<Handle>(argument), chart);
      ChartSetByte(chart, cr::kChartChanged, 1);
      // SetXYOptions has laid the chart out at its old plot size; this fits the result to the
      // bounds.
      XYFit(area, chart);
      return noErr;
    case kChartMsgOptionsDialog: {
      // Cancelling is not an error: the message returns noErr either way, and the result tells 1
      // for accepted and 0 for not.
      const UInt8 accepted = RunXYOptionsDialog(area, argument, chart);
      if (accepted) XYFit(area, chart);
      if (result) *result = accepted;
      return noErr;
    }
    case kChartMsgBoundsChanged: XYFit(area, chart); return noErr;
    case kChartMsgLayout: XYLayoutMessage(area, chart); return noErr;
    case kChartMsgSetData: {
      // If the new data is refused, the ranges, regression and layout are not touched.
      const OSErr err = Chart2DReplaceDataFromMessage(area, 1, argument, chart);
      if (err != noErr) return err;
      XYLayoutMessage(area, chart);
      return noErr;
    }
    // Takes the parts where they stand and redoes only the total, the legend and the fit. The axes
    // are not measured again unless the fit changes the plot size.
    case kChartMsgLayoutParts: {
      Rect total{0, 0, 0, 0};
      ChartPartsRect(area, 255, &total, chart);
      if (ChartGetByte(chart, cr::kValueLabelPlacement) != 0) {
        Rect union_{0, 0, 0, 0};
        SInt16 none = 0;
        XYValueLabels(area, kXYLabelsUnion, &union_, Point{0, 0}, &none, chart);
        if (union_.bottom > union_.top && union_.right > union_.left)
          UnionRect(&total, &union_, &total);
      }
      ChartLayoutLegend(area, &total, chart);
      ChartSetRect(chart, cr::kTotalRect, total);
      ChartSetByte(chart, cr::kChartChanged, 1);
      XYFit(area, chart);
      return noErr;
    }
    case kChartMsgGetOrientation:
      if (result) *result = 0;
      return noErr;
    case kChartMsgHitTest:
      if (result) *result = HitTestXYChart(area, ChartUnpackPoint(argument), chart);
      return noErr;
    case kChartMsgDescribePoint:
      DescribeXYPoint(area, chart, reinterpret_cast<ChartPointQuery*>(argument));
      return noErr;
    // Refused here so that they do not reach the common element handler below.
    case kChartMsgOffset:
    case kChartMsgGetPictureItem:
    case kChartMsgSetPictureItem:
    case kChartMsgGetDepth:
    case kChartMsgSetDepth:
    case kChartMsgUnused34: return kChartErrNotHandled;
    default: break;
  }
  // The element messages every 2D type answers alike.
  ChartElementFollowUp followUp = kChartFollowNothing;
  const OSErr err = Chart2DElementMessage(area, message, argument, result, chart, &followUp);
  // The common handler has already written the mask; this type takes one command bit out of it.
  if (message == kChartMsgGetCommandMask && result)
    *result = ChartMessageResult(SInt32(*result) & ~SInt32(0x00200000));
  // An element change may ask for a layout alone or for a layout and a fit. The fit comes second
  // because it works on the parts just placed.
  if (followUp != kChartFollowNothing) XYRelayout(area, chart);
  if (followUp == kChartFollowLayoutAndFit) XYFit(area, chart);
  return err;
}

}  // namespace

OSErr XYChartHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                     ChartMessageResult* result, ChartRecordHandle chart) {
  if (chart == nullptr || *chart == nullptr) return paramErr;
  // Init goes past the lock below because it may have to resize the record; XYChartInit locks it
  // itself once that is done.
  if (message == kChartMsgInit) return XYChartInit(area, argument, chart);
  // Held over the whole message, since the code below keeps raw pointers into the record while
  // calls may move memory. There is one way out, so the unlock cannot be missed.
  ChartHLock(AsHandle(chart));
  const OSErr err = XYChartMessage(area, message, argument, result, chart);
  ChartHUnlock(AsHandle(chart));
  return err;
}
