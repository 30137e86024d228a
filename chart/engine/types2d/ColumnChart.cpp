#include "chart/engine/types2d/ColumnChart.h"

OSErr ColumnChartHandler(ChartArea*, SInt32, ChartMessageArg, ChartMessageResult*,
                         ChartRecordHandle) {
  return kChartErrNotHandled;
}
