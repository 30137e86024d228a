// What the drawing primitives read besides the chart record's attribute
// records (ChartFill, ChartLine, ChartTextStyle of ChartRecord.h): the
// label style at the head of every axis-label, axis-title and tip block, and
// a display format handed to value formatting.
//
// Both are working records in host order. A stored block keeps no pointer,
// so the format text's handle comes from the block's side record
// (ChartGetHandleField) when a style is read from a record.
#pragma once

#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"

enum : UInt8 {
  kChartFillNone = 0,
  kChartFillPlain = 1,  // solid ink when the value is non-zero, empty when 0
  kChartFillPattern = 2,
};

// A display format: the standard date and time format numbers and the
// format's text (a length-prefixed string, nil for none). The handle stays
// its owner's.
struct ChartDisplayFormat {
  UInt8 dateFormat = 0;
  UInt8 timeFormat = 0;
  Handle formatText = nullptr;
};

enum : UInt8 {
  kChartLabelHorizontal = 0,
  kChartLabelStacked = 1,
  kChartLabelReadsDown = 2,  // turned a quarter turn clockwise
  kChartLabelReadsUp = 3,    // turned a quarter turn counter-clockwise
  kChartLabelStaggered = 4,  // horizontal; the owner shifts every other label down a line
  kChartLabelWrapped = 5,    // horizontal, wrapped when wider than the maximum
};

// ChartLabelStyle, 18 bytes where stored: placement, orientation, the text
// style, the date and time format numbers, the format text's place.
struct ChartLabelStyle {
  UInt8 placement = 0;  // 0 hidden; 1 also: right-aligned without a centre
  UInt8 orientation = kChartLabelHorizontal;
  ChartTextStyle textStyle;
  ChartDisplayFormat format;
};

// The style at the head of a text block of the record (an axis-label or
// axis-title block at that offset).
ChartLabelStyle ChartGetLabelStyle(ChartRecordHandle chart, Size offset);
