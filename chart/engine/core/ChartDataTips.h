// Data tips: the text that names the data point under the mouse, and the
// database method a chart runs for it.
//
// The text follows the record's labelOptions: labelShow's bits 1 (the
// category), 2 (the series' legend text) and 4 (the value), joined by
// " / " and " : "; valueMode 0 the value, 1 its percentage of the
// category, 2 both. The method is the one named by hoverMethod, found by
// name through the host and run in the calling process with four longint
// parameters: the area, the chart object's number, the category and the
// series.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"

// The sum over every series of |ChartValueAsNumber| at the category (log10
// values for a logarithmic scale); 0 without a series table.
double ChartCategoryTotal(ChartArea* area, ChartRecordHandle chart, SInt16 category,
                          ChartLabelTableHandle series);

// The text of the point (query->category, query->series) into
// query->label (emptied first). For a pie chart (type 6) the percentage is
// the category's total against `pieTotal`, which the pie type gives; for
// the others the point's value against ChartCategoryTotal of its category.
void BuildDataLabelText(ChartArea* area, ChartRecordHandle chart, ChartPointQuery* query,
                        double pieTotal = 0);

// Runs the chart's hover method with (area, objectNumber, category,
// series); nothing when the name is empty or names no method.
void CallHoverMethod(ChartArea* area, ChartRecordHandle chart, SInt32 objectNumber, SInt16 category,
                     SInt16 series);
