// The language commands that build charts from data and change a chart's
// type: 26 from a category field and a list of value fields, 27 from
// arrays, 28 from three fields, 29 rebuilding a chart from its source, 92
// and 93 reading and setting the type. Each checks every argument before
// anything is made, answers the first failing check's code with the
// result at -32000, and leaves the document as it was; a failure after
// the new object was placed answers its code with the object in place.
//
// Array arguments arrive as the language's values (a kind-15 argument: the
// whole value by reference).
#pragma once

#include "chart/base/ChartGlobals.h"
#include "chart/engine/core/ChartRecord.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

// Codes of these commands (a bad table is 6, a bad field 7, as for the
// area commands).
enum : SInt16 {
  kChartErrNoCategories = 27,
  kChartErrCountMismatch = 29,
  kChartErrBadType = 31,
  kChartErrBadSize = 32,
  kChartErrBadCategoryField = 33,
  kChartErrBadValueField = 34,
  kChartErrBadArray = 35,
};

// Command routines (area routines: arguments from index 1).
SInt16 ChartCmdChartFromFieldList(ChartAreaHandle area, SInt32* result, void** arguments);
SInt16 ChartCmdChartFromArrays(ChartAreaHandle area, SInt32* result, void** arguments);
SInt16 ChartCmdChartFromFields(ChartAreaHandle area, SInt32* result, void** arguments);
SInt16 ChartCmdUpdateChart(ChartAreaHandle area, SInt32* result, void** arguments);
SInt16 ChartCmdGetChartType(ChartAreaHandle area, SInt32* result, void** arguments);
SInt16 ChartCmdSetChartType(ChartAreaHandle area, SInt32* result, void** arguments);

// A categories or series array (kinds 14 to 18, 21, 22) as a value table:
// 35 for any other kind.
[[nodiscard]] OSErr ChartArrayToValueTable(ChartArea* area, const LangValue* array,
                                           ChartValueTableHandle* table);
// Element `index` of a real, integer or longint array as a field number:
// reals rounded to the nearest, then held to -32768 to 32767.
SInt16 ChartArrayFieldNumber(const LangValue* array, SInt32 index);
// A series table of one entry per element of `seriesCount`, entry s holding
// the values array's elements (s - 1) x categories + 1 to s x categories.
[[nodiscard]] OSErr ChartFillSeriesValues(ChartArea* area, SInt32 categories, SInt32 seriesCount,
                                          const LangValue* values, ChartLabelTableHandle* series);
