#include "chart/engine/core/ChartValueLabels.h"

void ChartDataLabelText(ChartArea*, Handle* text, SInt16, SInt16, ChartRecordHandle) {
  if (text) *text = nullptr;
}

OSErr ChartAppendPercent(bool, bool, double, double, Handle) { return paramErr; }

void ChartDrawDataLabel(ChartArea*, bool, bool, bool, Handle, SInt16, SInt16, const ChartFill*,
                        const Rect& anchor, Rect* out, ChartRecordHandle) {
  if (out) *out = Rect{anchor.top, anchor.left, anchor.top, anchor.left};
}

ChartFill ChartApplyValueLabelStyle(ChartArea*, SInt16, SInt16* ascent, SInt16* lineHeight,
                                    ChartRecordHandle) {
  if (ascent) *ascent = 0;
  if (lineHeight) *lineHeight = 0;
  return ChartFill{};
}

void ChartCheckTipOptions(ChartRecordHandle) {}
void ChartCheckLabelOptions(ChartRecordHandle) {}
