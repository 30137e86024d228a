/*
 * Moves the gap mode and the percentage between the chart record, an option record and a dialog.
 * The chart record is the only lasting store; both ways of changing it write the two fields first
 * and lay the chart out afterwards, so the layout sees the new values.
 */
#include "chart/engine/types3d/Chart3DDepthOptions.h"

#include "chart/base/ChartHostWrappers.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "chart/engine/types3d/Chart3DMessages.h"
#include "chart/engine/types3d/Chart3DTypeDialogs.h"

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
  // A negative value leaves its setting alone, so {-1, 40} keeps the mode and stores 40. A
  // percentage of 120 is ignored here, while the dialog pins it to 100.
  if (v[0] >= 0) ChartSetByte(chart, chart3ddepth::kSeriesGapMode, v[0] != 0);
  if (v[1] >= 0 && v[1] <= 100) ChartSet16(chart, chart3ddepth::kSeriesPercent, v[1]);
  Chart3DLayout(area, chart);
}

SInt32 Chart3DDepthOptionsDialog(ChartArea* area, const char* formName, SInt16 titleItem,
                                 ChartRecordHandle chart) {
  // The plan's callbacks capture nothing, so the chart and the answers travel through this struct,
  // which has to outlive the dialog's run.
  struct State {
    ChartRecordHandle chart;
    SInt32 gap, percent;
  } state{chart, 0, 0};
  Chart3DDialogPlan plan;
  plan.titleItem = titleItem;
  plan.formName = formName;
  plan.beforeLoad = [](ChartDialogRef d, void* s) {
    ChartSetDialogLong(d, "vSerVal",
                       ChartGet16(static_cast<State*>(s)->chart, chart3ddepth::kSeriesPercent));
  };
  plan.setUp = [](ChartDialogRef d, void* s) {
    const bool gap = ChartGetByte(static_cast<State*>(s)->chart, chart3ddepth::kSeriesGapMode) != 0;
    ChartSetDialogLong(d, gap ? "vSerGap" : "vSerWidth", 1);
  };
  plan.readBack = [](ChartDialogRef d, void* s) {
    State* st = static_cast<State*>(s);
    st->gap = ChartGetDialogLong(d, "vSerGap");
    st->percent = ChartGetDialogLong(d, "vSerVal");
  };
  // Without acceptance the record stays untouched, since the callbacks write only to the form and
  // to state.
  if (!Chart3DRunTypeDialog(plan, &state)) return 0;
  // A percentage beyond 0 to 100 would give slabs thicker than their
  // slots: the form's value is kept inside.
  const SInt32 percent = state.percent < 0 ? 0 : (state.percent > 100 ? 100 : state.percent);
  ChartSetByte(chart, chart3ddepth::kSeriesGapMode, state.gap != 0);
  // Pinning comes before the narrowing: 70000 cut straight to 16 bits would arrive as 4464.
  ChartSet16(chart, chart3ddepth::kSeriesPercent, SInt16(percent));
  Chart3DDataRange(area, chart);
  Chart3DLayout(area, chart);
  return 1;
}
