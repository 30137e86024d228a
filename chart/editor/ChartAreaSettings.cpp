// The settings block's accessors: big-endian at the offsets of
// ChartAreaSettings.h, bounded by the block.
#include "chart/editor/ChartAreaSettings.h"

#include "chart/base/ChartGlobals.h"
#include "chart/editor/ChartObject.h"
#include "platform/Endian.h"

namespace {

// Reads and writes the settings block in place, converting between host values and big-endian
// bytes on each access. The integer accessors and the two paint helpers check the range first, so
// an offset that does not fit yields a default or drops the write. Pens and fills are built from
// these pieces, while the current tool comes from the area's own host-order field.
constexpr Size kAreaSettingsSize = sizeof(ChartArea::settings);
static_assert(kAreaSettingsSize == chartset::kSize);

// Subtracting after the first test avoids a sum that could overflow. Four bytes fit at 758, since
// 762 - 758 = 4, but not at 759.
bool AreaSettingFits(Size offset, Size width) {
  return offset <= kAreaSettingsSize && width <= kAreaSettingsSize - offset;
}

// A paint takes 14 bytes: kind, spare, four of colour, eight of pattern. One that does not fit
// whole comes back as a default ChartPaint.
ChartPaint AreaSettingsPaintAt(const ChartArea* area, Size offset) {
  ChartPaint paint;
  if (!AreaSettingFits(offset, kChartPaintSize)) return paint;
  const UInt8* p = area->settings + offset;
  paint.kind = p[0];
  paint.spare = p[1];
  paint.color = static_cast<SInt32>(platform::ReadBE32(p + 2));
  for (int i = 0; i < 8; ++i) paint.pattern[i] = p[6 + i];
  return paint;
}

void SetAreaSettingsPaintAt(ChartArea* area, Size offset, const ChartPaint& paint) {
  if (!AreaSettingFits(offset, kChartPaintSize)) return;
  UInt8* p = area->settings + offset;
  p[0] = paint.kind;
  p[1] = paint.spare;
  platform::WriteBE32(p + 2, static_cast<UInt32>(paint.color));
  for (int i = 0; i < 8; ++i) p[6 + i] = paint.pattern[i];
}

}  // namespace

UInt8 AreaSetting8(const ChartArea* area, Size offset) {
  return AreaSettingFits(offset, 1) ? area->settings[offset] : 0;
}
SInt16 AreaSetting16(const ChartArea* area, Size offset) {
  // The cast restores the sign: stored bytes FF FF read as -1.
  return AreaSettingFits(offset, 2)
             ? static_cast<SInt16>(platform::ReadBE16(area->settings + offset))
             : 0;
}
SInt32 AreaSetting32(const ChartArea* area, Size offset) {
  return AreaSettingFits(offset, 4)
             ? static_cast<SInt32>(platform::ReadBE32(area->settings + offset))
             : 0;
}
void SetAreaSetting8(ChartArea* area, Size offset, UInt8 value) {
  if (AreaSettingFits(offset, 1)) area->settings[offset] = value;
}
void SetAreaSetting16(ChartArea* area, Size offset, SInt16 value) {
  if (AreaSettingFits(offset, 2))
    platform::WriteBE16(area->settings + offset, static_cast<UInt16>(value));
}
void SetAreaSetting32(ChartArea* area, Size offset, SInt32 value) {
  if (AreaSettingFits(offset, 4))
    platform::WriteBE32(area->settings + offset, static_cast<UInt32>(value));
}

ChartPen AreaDefaultPen(const ChartArea* area) {
  ChartPen pen;
  pen.paint = AreaSettingsPaintAt(area, chartset::kDefaultPen);
  // The width follows the paint, at 133 + 14 = 147, and ends where the default fill starts, at
  // 149.
  pen.width = AreaSetting16(area, chartset::kDefaultPen + kChartPaintSize);
  return pen;
}
void SetAreaDefaultPen(ChartArea* area, const ChartPen& pen) {
  SetAreaSettingsPaintAt(area, chartset::kDefaultPen, pen.paint);
  SetAreaSetting16(area, chartset::kDefaultPen + kChartPaintSize, pen.width);
}
ChartPaint AreaDefaultFill(const ChartArea* area) {
  return AreaSettingsPaintAt(area, chartset::kDefaultFill);
}
void SetAreaDefaultFill(ChartArea* area, const ChartPaint& paint) {
  SetAreaSettingsPaintAt(area, chartset::kDefaultFill, paint);
}

// Callers index the tool table with the result, so it must stay in range. The field itself is left
// as it is.
SInt16 AreaCurrentTool(const ChartArea* area) {
  const SInt16 tool = area->currentTool;
  return tool >= 0 && tool < kChartToolCount ? tool : 0;
}
