// Value labels: the text a chart writes beside a bar or point (its value,
// its share of the category in percent, the category's name, or two of
// these), and the placing and drawing of that text against the bar's or
// point's rectangle. The type handlers decide which bars and points get a
// label and call these routines for each.
//
// What a label shows and where it goes come from the record's 2D block:
// valueLabelContent (0 the value, 1 the percentage alone, 2 the category,
// 3 the value and the percentage, 4 the category and the percentage),
// valueLabelPlacement (below) and valueLabelOrientation (0 a box whose
// lines break at returns only, 1 stacked, 2 turned to read downward, 3
// upward), with the label display format (valueLabelDateFormat,
// valueLabelTimeFormat, valueLabelFormat).
//
// A label text is a handle of its characters (no length byte; its size is
// the length), as the host's formatting hands it out; the caller disposes
// it.
//
// This file also brings the label and tip options back into their ranges
// when a chart takes over the options of a chart of another type
// (ChartCheckLabelOptions, ChartCheckTipOptions).
#pragma once

#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// valueLabelPlacement codes. 1 to 5 are seen from the bar: its end is where
// its value lies, its base where it starts (upright: the end is the top of
// a positive bar; sideways: its right).
enum : UInt8 {
  kChartValueLabelNone = 0,
  kChartValueLabelOutsideEnd = 1,   // above the bar (right of it sideways)
  kChartValueLabelOutsideBase = 2,  // below it (left of it)
  kChartValueLabelInsideEnd = 3,
  kChartValueLabelCentred = 4,
  kChartValueLabelInsideBase = 5,
  kChartValueLabelOnAxis = 6,  // centred on the category axis line
  kChartValueLabelPie = 7,     // pie charts map it to 4 themselves
  kChartValueLabelLeft = 8,    // left of the point (XY charts)
  kChartValueLabelRight = 9,   // right of the point (XY charts)
  kChartValueLabelBelow = 10,  // below the point (XY charts)
  kChartValueLabelLastCode = 10,
};

// valueLabelContent codes.
enum : UInt8 {
  kChartValueLabelValue = 0,
  kChartValueLabelPercent = 1,
  kChartValueLabelCategory = 2,
  kChartValueLabelValuePercent = 3,
  kChartValueLabelCategoryPercent = 4,
};

// The text of the value label of (category, series): a new handle in *text,
// nil when the value could not be formatted or the percentage not appended
// (nothing is left allocated then). Percentages are the point's share of
// the sum of the magnitudes of every series at the category (log10 values
// for a logarithmic scale); a category whose sum is 0 shows 0%.
void ChartDataLabelText(ChartArea* area, Handle* text, SInt16 category, SInt16 series,
                        ChartRecordHandle chart);

// Appends the percentage of value in total to the text: a return first
// with newLine, " (" before and ")" after with parentheses, the number with
// two decimals, the system's separator, trailing zeros and a last
// separator removed ("33.33", "50", "12.5"), then "%". A total of 0 or less
// (or a share that is not a number) prints 0. Answers the Memory Manager's
// error; the text is left as it was on failure.
[[nodiscard]] OSErr ChartAppendPercent(bool newLine, bool parentheses, double value, double total,
                                       Handle text);

// Places the label of `text` against the anchor (the bar's or point's
// rectangle) by valueLabelPlacement and valueLabelOrientation and, with
// draw, draws it (over `fill` when it is given and its kind is not 0).
// `swap` (the value is negative) exchanges the codes 1 and 2 and 3 and 5;
// `sideways` places against a bar that runs across. *out is the label's
// rectangle. A text of length 0, an orientation above 3, or a code that
// names no place for the orientation (0, 7, and 8 to 10 sideways) give an
// empty rectangle at the anchor's top-left and draw nothing. The port's
// text state is the label's style, applied by the caller; ascent and
// lineHeight are that font's. The foreground colour is kept.
void ChartDrawDataLabel(ChartArea* area, bool swap, bool sideways, bool draw, Handle text,
                        SInt16 ascent, SInt16 lineHeight, const ChartFill* fill, const Rect& anchor,
                        Rect* out, ChartRecordHandle chart);

// Applies the label style of series `series` (entry of valueLabelStyles)
// to the port and answers its font's ascent and ascent + descent, and the
// series' label box fill (entry of valueLabelFills; kind 0 when the table
// has no such entry).
ChartFill ChartApplyValueLabelStyle(ChartArea* area, SInt16 series, SInt16* ascent,
                                    SInt16* lineHeight, ChartRecordHandle chart);

// labelOptions' tip bytes into range: labelShow outside 1 to 7 becomes 4,
// tipMode outside 0 to 2 becomes 0, valueMode outside 0 to 2 becomes 0, and
// a valueMode of 1 or 2 becomes 0 for the polar and XY types (7, 8, 80) and
// the 3D types.
void ChartCheckTipOptions(ChartRecordHandle chart);
// valueLabelPlacement and valueLabelContent into range for the record's
// type (the XY type counts with both of its codes, 8 and 80): for XY a
// content of 1 to 4 becomes 2; placements 2, 3, 5 and 6 become 4 for XY and
// pie, 7 becomes 4 but for pie, 8 to 10 become 4 but for XY; 0, 1, 4 and
// codes above 10 stay.
void ChartCheckLabelOptions(ChartRecordHandle chart);
