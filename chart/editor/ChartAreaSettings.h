// The document settings block of an area (ChartArea::settings): the 762
// bytes a chart document stores as they lie, big-endian at fixed offsets.
// Everything an area keeps in it (view origin and zoom, the page, the
// document bounds, the display switches, the current tool, the defaults of
// new objects, the pattern palette) is read and written here, so that a
// document written from the block needs no conversion.
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "platform/MacTypes.h"

struct ChartArea;
struct ChartPaint;
struct ChartPen;

namespace chartset {
// The view, the page, the document bounds, the display switches and the
// current tool are kept in host order in the area (its coords and the
// view's fields, chart/editor/ChartView.h) and written here by the
// document writer; what lives only here is below.
// How the picture field is saved: 0 picture and data, 1 picture, 2 data.
inline constexpr Size kSaveMode = 86;
inline constexpr Size kMenuBar = 92;
inline constexpr Size kFitToWindow = 103;
inline constexpr Size kToolSticky = 105;
inline constexpr Size kHandleStyle = 121;
inline constexpr Size kTextAlignment = 122;
inline constexpr Size kTextFont = 123;
inline constexpr Size kTextSize = 125;
inline constexpr Size kTextFace = 127;
inline constexpr Size kTextColor = 129;
inline constexpr Size kDefaultPen = 133;
inline constexpr Size kDefaultFill = 149;
inline constexpr Size kCornerRadius = 163;
inline constexpr Size kArrowStyle = 167;
inline constexpr Size kArrowEnds = 168;
inline constexpr Size kUserValue = 169;
inline constexpr Size kFillPatterns = 467;  // 33 patterns of 8 bytes
inline constexpr Size kSize = 762;
}  // namespace chartset

inline constexpr int kChartPatternCount = 33;

// Offsets past the block's end read 0 and are not written.
UInt8 AreaSetting8(const ChartArea* area, Size offset);
SInt16 AreaSetting16(const ChartArea* area, Size offset);
SInt32 AreaSetting32(const ChartArea* area, Size offset);
void SetAreaSetting8(ChartArea* area, Size offset, UInt8 value);
void SetAreaSetting16(ChartArea* area, Size offset, SInt16 value);
void SetAreaSetting32(ChartArea* area, Size offset, SInt32 value);
// The defaults new objects receive (stored in the block's own layout).
ChartPen AreaDefaultPen(const ChartArea* area);
void SetAreaDefaultPen(ChartArea* area, const ChartPen& pen);
ChartPaint AreaDefaultFill(const ChartArea* area);
void SetAreaDefaultFill(ChartArea* area, const ChartPaint& paint);
// The current tool, 0 to 6 (a value beyond reads as 0).
SInt16 AreaCurrentTool(const ChartArea* area);
