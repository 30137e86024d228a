// The chart data of a chart object in a chart document: the chart record
// with its tables, its 2D or 3D class part and its type's saved options,
// read and written through the document stream (ChartDocument.h), layout in
// docs/formats/chart-document.md.
#pragma once

#include "chart/base/ChartGlobals.h"
#include "chart/engine/core/ChartRecord.h"

// Reads the section into a new record (*out); on failure nothing is left
// (the record and its tables are freed) and *out is nil.
OSErr ReadChartData(ChartArea* area, ChartRecordHandle* out);
// Writes the section; errors stay in the stream's sticky write error. The
// record in memory is left as it was.
void WriteChartData(ChartArea* area, ChartRecordHandle chart);
