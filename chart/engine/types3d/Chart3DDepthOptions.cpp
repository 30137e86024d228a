#include "chart/engine/types3d/Chart3DDepthOptions.h"

#include "chart/engine/types3d/Chart3DFrame.h"
#include "chart/engine/types3d/Chart3DMessages.h"
#include "chart/engine/types3d/Chart3DOptionsForm.h"

void Chart3DDepthDefaults(ChartRecordHandle chart) {
  ChartSetByte(chart, chart3ddepth::kSeriesGapMode, 1);
  ChartSet16(chart, chart3ddepth::kSeriesPercent, 75);
}

Handle Chart3DDepthGetOptions(ChartArea*, ChartRecordHandle chart) {
  const SInt16 values[2] = {ChartGetByte(chart, chart3ddepth::kSeriesGapMode),
                            ChartGet16(chart, chart3ddepth::kSeriesPercent)};
  return Chart3DNewOptionRecord(values, 2);
}

void Chart3DDepthSetOptions(ChartArea* area, Handle options, ChartRecordHandle chart) {
  if (options == nullptr) return;
  SInt16 v[2];
  Chart3DReadOptionRecord(options, v, 2);
  if (v[0] >= 0) ChartSetByte(chart, chart3ddepth::kSeriesGapMode, v[0] != 0);
  if (v[1] >= 0 && v[1] <= 100) ChartSet16(chart, chart3ddepth::kSeriesPercent, v[1]);
  Chart3DLayout(area, chart);
}

SInt32 Chart3DDepthOptionsDialog(ChartArea* area, const char* formName, SInt16 titleItem,
                                 ChartRecordHandle chart) {
  const bool gap = ChartGetByte(chart, chart3ddepth::kSeriesGapMode) != 0;
  const Chart3DFormValue before[1] = {{"vSerVal", ChartGet16(chart, chart3ddepth::kSeriesPercent)}};
  const Chart3DFormValue after[1] = {{gap ? "vSerGap" : "vSerWidth", 1}};
  Chart3DFormValue read[2] = {{"vSerGap", 0}, {"vSerVal", 0}};
  if (!Chart3DRunOptionsForm(formName, titleItem, before, 1, after, 1, read, 2)) return 0;
  // A percentage beyond 0 to 100 would give slabs thicker than their
  // slots: the form's value is kept inside.
  const SInt32 percent = read[1].value < 0 ? 0 : (read[1].value > 100 ? 100 : read[1].value);
  ChartSetByte(chart, chart3ddepth::kSeriesGapMode, read[0].value != 0);
  ChartSet16(chart, chart3ddepth::kSeriesPercent, SInt16(percent));
  Chart3DDataRange(area, chart);
  Chart3DLayout(area, chart);
  return 1;
}
