#include "chart/engine/core/ChartLegend.h"

void ChartDrawLegend(ChartArea*, bool, ChartRecordHandle) {}
void ChartPlaceLegend(ChartArea*, const Rect&, ChartRecordHandle) {}
SInt16 ChartLegendMargins(ChartArea*, SInt16* horizontal, SInt16* vertical, ChartRecordHandle) {
  if (horizontal) *horizontal = 0;
  if (vertical) *vertical = 0;
  return 1;
}
void ChartLayoutLegend(ChartArea*, Rect*, ChartRecordHandle) {}
Rect ChartLegendFrame(ChartRecordHandle) { return Rect{0, 0, 0, 0}; }
bool ChartPointInLegend(ChartArea*, Point, ChartRecordHandle) { return false; }
void ChartLegendHandles(ChartArea*, ChartRecordHandle) {}
void ChartMoveLegendInside(ChartArea*, SInt16* dh, SInt16* dv, ChartRecordHandle) {
  if (dh) *dh = 0;
  if (dv) *dv = 0;
}
