#include "chart/engine/core/ChartAxes.h"

void ChartLayoutAxesUpright(ChartArea*, ChartRecordHandle) {}
void ChartLayoutAxesSideways(ChartArea*, ChartRecordHandle) {}
void ChartLayoutValueLabelsUpright(ChartArea*, SInt16, ChartRecordHandle) {}
void ChartDrawAxesUpright(ChartArea*, ChartRecordHandle) {}
void ChartDrawAxesSideways(ChartArea*, ChartRecordHandle) {}
void ChartPlaceCategoryAxisUpright(ChartArea*, ChartRecordHandle) {}
void ChartPlaceCategoryAxisSideways(ChartArea*, ChartRecordHandle) {}
void ChartPlaceValueAxisUpright(ChartArea*, ChartRecordHandle) {}
void ChartPlaceValueAxisSideways(ChartArea*, const ChartScaleDesc*, ChartRecordHandle) {}
void ChartDrawCategoryAxisUpright(ChartArea*, ChartRecordHandle) {}
void ChartDrawCategoryAxisSideways(ChartArea*, ChartRecordHandle) {}
void ChartDrawValueAxisUpright(ChartArea*, ChartRecordHandle) {}
void ChartDrawValueAxisSideways(ChartArea*, const ChartScaleDesc*, ChartRecordHandle) {}
void ChartDrawValueTicksUpright(ChartArea*, UInt8, SInt16, SInt16, double, SInt16,
                                ChartRecordHandle) {}
void ChartDrawValueTicksSideways(ChartArea*, UInt8, SInt16, SInt16, double, SInt16,
                                 const ChartScaleDesc*, ChartRecordHandle) {}
bool ChartTickSpan(UInt8, SInt16, SInt16, bool, SInt16*, SInt16*) { return false; }
SInt16 ChartCategoryLabelsUpright(ChartArea*, bool, Rect* outRect, ChartRecordHandle) {
  if (outRect) *outRect = Rect{0, 0, 0, 0};
  return 1;
}
SInt16 ChartCategoryLabelsSideways(ChartArea*, bool, Rect* outRect, ChartRecordHandle) {
  if (outRect) *outRect = Rect{0, 0, 0, 0};
  return 1;
}
void ChartValueLabelsUpright(ChartArea*, bool, UInt8* overlap, Rect* outRect, ChartRecordHandle) {
  if (overlap) *overlap = 0;
  if (outRect) *outRect = Rect{0, 0, 0, 0};
}
void ChartValueLabelsSideways(ChartArea*, bool, UInt8* overlap, Rect* outRect,
                              ChartRecordHandle) {
  if (overlap) *overlap = 0;
  if (outRect) *outRect = Rect{0, 0, 0, 0};
}
void ChartMeasureValueLabelsUpright(ChartArea* area, SInt16, UInt8* overlap, Rect* outRect,
                                    ChartRecordHandle chart) {
  ChartValueLabelsUpright(area, false, overlap, outRect, chart);
}
void ChartMeasureValueLabelsSideways(ChartArea* area, SInt16, UInt8* overlap, Rect* outRect,
                                     ChartRecordHandle chart) {
  ChartValueLabelsSideways(area, false, overlap, outRect, chart);
}
void ChartCategoryGridUpright(ChartArea*, SInt16, SInt16, UInt8*, SInt16, ChartRecordHandle) {}
void ChartCategoryGridSideways(ChartArea*, SInt16, SInt16, UInt8*, SInt16, ChartRecordHandle) {}
void ChartValueGridUpright(ChartArea*, SInt16, SInt16, UInt8*, SInt16, ChartRecordHandle) {}
void ChartValueGridSideways(ChartArea*, SInt16, SInt16, UInt8*, SInt16, const ChartScaleDesc*,
                            ChartRecordHandle) {}
void ChartValueGridLogUpright(ChartArea*, SInt16, SInt16, UInt8*, SInt16, ChartRecordHandle) {}
void ChartValueGridLogSideways(ChartArea*, SInt16, SInt16, UInt8*, SInt16, const ChartScaleDesc*,
                               ChartRecordHandle) {}
void ChartGridHandlesUpright(ChartArea*, SInt16, SInt16, ChartRecordHandle) {}
void ChartGridHandlesSideways(ChartArea*, SInt16, SInt16, ChartRecordHandle) {}
UInt8 ChartHitGridUpright(ChartArea*, SInt16*, SInt16*, Point, ChartRecordHandle) { return 0; }
UInt8 ChartHitGridSideways(ChartArea*, SInt16*, SInt16*, Point, ChartRecordHandle) { return 0; }
void ChartDrawAxisTitle(ChartArea*, bool, bool, SInt16, Rect* outRect, ChartRecordHandle) {
  if (outRect) *outRect = Rect{0, 0, 0, 0};
}
void ChartDrawPlotFrame(ChartArea*, bool, ChartRecordHandle) {}
void ChartFillPlotBackground(ChartArea*, ChartRecordHandle) {}
void ChartClipPlot(ChartArea*, RgnHandle, ChartRecordHandle) {}
void ChartClipDepthBox(ChartArea*, const Rect&, RgnHandle, ChartRecordHandle) {}
double ChartSnapDecimal(double x) { return x; }
