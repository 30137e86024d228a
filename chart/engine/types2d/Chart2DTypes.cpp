#include "chart/engine/types2d/Chart2DTypes.h"

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types2d/ColumnChart.h"
// --- line2d ---
#include "chart/engine/types2d/AreaChart.h"
#include "chart/engine/types2d/LineChart.h"
// --- end line2d ---
// --- pie: includes ---
#include "chart/engine/types2d/PictureChart.h"
#include "chart/engine/types2d/PieChart.h"
// --- end pie includes ---
// --- xy ---
#include "chart/engine/types2d/XYChart.h"
// --- end xy ---
// --- polar ---
#include "chart/engine/types2d/PolarChart.h"
// --- end polar ---

void InstallChart2DTypes() {
  // The column chart.
  InstallChartType(kChartTypeColumn, &ColumnChartHandler);

  // --- line2d: the area and line charts (types 1, 4 and 5) ---
  InstallChartType(kChartTypeArea, &AreaChartHandler);
  InstallChartType(kChartTypeLine, &LineChartHandler);
  InstallChartType(kChartTypeLine2, &LineChartHandler);
  // --- end line2d ---

  // --- pie: the picture and pie charts (types 3 and 6) ---
  InstallChartType(kChartTypePicture, &PictureChartHandler);
  InstallChartType(kChartTypePie, &PieChartHandler);
  InstallChartPieExplosion(&SetPieWedgeExplosion);
  // --- end pie ---

  // --- xy: the XY charts (types 8 and 80) ---
  // 80 asks for a chart over shared X values; the handler leaves 8.
  InstallChartType(kChartTypeXY, &XYChartHandler);
  InstallChartType(kChartTypeXY2, &XYChartHandler);
  // --- end xy ---

  // --- polar: the polar chart (type 7) ---
  InstallChartType(kChartTypePolar, &PolarChartHandler);
  // --- end polar ---
}
