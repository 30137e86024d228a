#include "chart/engine/core/ChartBarGeometry.h"

#include <cstring>

#include "chart/base/ChartHandles.h"
#include "platform/Memory.h"
#include "platform/draw/Regions.h"

SInt32 BarRectCount(Handle table) {
  if (table == nullptr || *table == nullptr || GetHandleSize(table) < Size(kBarRectTableHeader))
    return 0;
  SInt32 count = 0;
  std::memcpy(&count, *table, sizeof count);
  const Size room = (GetHandleSize(table) - kBarRectTableHeader) / Size(sizeof(Rect));
  if (count < 0) return 0;
  return count > room ? SInt32(room) : count;
}

Rect GetBarRect(Handle table, SInt32 entry) {
  Rect r{0, 0, 0, 0};
  if (entry < 0 || entry >= BarRectCount(table)) return r;
  std::memcpy(&r, *table + kBarRectTableHeader + Size(entry) * Size(sizeof(Rect)), sizeof r);
  return r;
}

Rect GetBarRectAt(Handle table, SInt16 category, SInt16 series, SInt16 seriesCount) {
  if (category < 1 || series < 1 || series > seriesCount) return Rect{0, 0, 0, 0};
  return GetBarRect(table, (SInt32(category) - 1) * seriesCount + (series - 1));
}

void SetBarRect(Handle table, SInt32 entry, const Rect& rect) {
  if (entry < 0 || entry >= BarRectCount(table)) return;
  std::memcpy(*table + kBarRectTableHeader + Size(entry) * Size(sizeof(Rect)), &rect, sizeof rect);
}

void OffsetBarRects(Handle table, SInt16 dh, SInt16 dv) {
  const SInt32 count = BarRectCount(table);
  for (SInt32 k = 0; k < count; ++k) {
    Rect r = GetBarRect(table, k);
    OffsetRect(&r, dh, dv);
    SetBarRect(table, k, r);
  }
}

Handle GetChartBarRects(ChartRecordHandle chart) {
  return ChartGetHandleField(chart, chartbars::kBarRects);
}

OSErr ChartBarRectsUpright(ChartArea*, ChartRecordHandle chart) {
  ChartSetHandleField(chart, chartbars::kBarRects, nullptr);
  return memFullErr;
}

OSErr ChartBarRectsSideways(ChartArea*, ChartRecordHandle chart) {
  ChartSetHandleField(chart, chartbars::kBarRects, nullptr);
  return memFullErr;
}
