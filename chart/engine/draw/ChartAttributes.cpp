/*
 * Reads a stored text block field by field, at the block's offset plus each field's own constant,
 * into a working label style that borrows the format text's handle instead of copying it.
 */
#include "chart/engine/draw/ChartAttributes.h"

ChartLabelStyle ChartGetLabelStyle(ChartRecordHandle chart, Size offset) {
  ChartLabelStyle s;
  s.placement = ChartGetByte(chart, offset + chartrec::kTextBlockPosition);
  s.orientation = ChartGetByte(chart, offset + chartrec::kTextBlockOrientation);
  s.textStyle = ChartGetTextStyleAt(chart, offset + chartrec::kTextBlockStyle);
  s.format.dateFormat = ChartGetByte(chart, offset + chartrec::kTextBlockDateFormat);
  s.format.timeFormat = ChartGetByte(chart, offset + chartrec::kTextBlockTimeFormat);
  s.format.formatText = ChartGetHandleField(chart, offset + chartrec::kTextBlockFormat);
  return s;
}
