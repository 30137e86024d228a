// Look 4's colour scheme and its simpler drawings: backgrounds, area
// frames, rectangles, rounded rectangles, ovals, lines, splitters and button
// grids.
#include "forms/looks/ui/VI_Handler_Platinum.h"

namespace forms {

RGBColor VI_Handler_Platinum::PlatinumAccentPalette[8] = {
    {0xEFEF, 0xEFEF, 0xEFEF}, {0xCECE, 0xCECE, 0xFFFF}, {0x9C9C, 0x9C9C, 0xFFFF},
    {0x6363, 0x6363, 0xCECE}, {0x3131, 0x3131, 0x9C9C}, {0x0000, 0x0000, 0x8C8C},
    {0x0000, 0x0000, 0x5252}, {0x0000, 0x0000, 0x0000},
};
bool VI_Handler_Platinum::PlatinumAccentPaletteLoaded = false;

void VI_Handler_Platinum::ResetPlatinumAccentPalette() {}

void VI_Handler_Platinum::PlatinumGrey(SInt16, RGBColor* out) { *out = RGBColor{0, 0, 0}; }
void VI_Handler_Platinum::PlatinumShade(SInt16, const RGBColor& base, RGBColor* out) { *out = base; }
void VI_Handler_Platinum::PlatinumAccent(SInt16, RGBColor* out) { *out = PlatinumAccentPalette[0]; }
RGBColor VI_Handler_Platinum::PlatinumKindColor(SInt32) { return RGBColor{0, 0, 0}; }

void VI_Handler_Platinum::Open() {}
void VI_Handler_Platinum::Close() {}
bool VI_Handler_Platinum::NeedsBackgroundSnapshot(const VIObj& object) {
  return VI_Handler::NeedsBackgroundSnapshot(object);
}
void VI_Handler_Platinum::DrawBackground(VIObj& object) { VI_Handler::DrawBackground(object); }
void VI_Handler_Platinum::DrawAreaFrame(VIObj& object) { VI_Handler::DrawAreaFrame(object); }
void VI_Handler_Platinum::DrawRectangle(VIObj& object) { VI_Handler::DrawRectangle(object); }
void VI_Handler_Platinum::DrawRoundRect(VIObj& object) { VI_Handler::DrawRoundRect(object); }
void VI_Handler_Platinum::DrawButtonGrid(VIObj& object) { VI_Handler::DrawButtonGrid(object); }
void VI_Handler_Platinum::DrawLine(VIObj& object) { VI_Handler::DrawLine(object); }
void VI_Handler_Platinum::DrawOval(VIObj& object) { VI_Handler::DrawOval(object); }
void VI_Handler_Platinum::DrawSplitter(VIObj& object) { VI_Handler::DrawSplitter(object); }
void VI_Handler_Platinum::DrawScrollBar(VIObj& object) { VI_Handler::DrawScrollBar(object); }
bool VI_Handler_Platinum::GetLookColor(SInt32 kind, RGBColor* out) {
  return VI_Handler::GetLookColor(kind, out);
}
bool VI_Handler_Platinum::GetGridCellRect(const Rect& grid, SInt16 cell, SInt16 columns,
                                          SInt16 rows, Rect* out) {
  return VI_Handler::GetGridCellRect(grid, cell, columns, rows, out);
}
SInt16 VI_Handler_Platinum::FindGridCell(const Rect& grid, SInt16 columns, SInt16 rows,
                                         SInt16 none, Point where) {
  return VI_Handler::FindGridCell(grid, columns, rows, none, where);
}
void VI_Handler_Platinum::DrawGridCell(const Rect& grid, SInt16 cell, SInt16 columns, SInt16 rows,
                                       bool pressed) {
  VI_Handler::DrawGridCell(grid, cell, columns, rows, pressed);
}
void VI_Handler_Platinum::DrawFramePressed(VIObj& object) { VI_Handler::DrawFramePressed(object); }
SInt16 VI_Handler_Platinum::GetBorderStyle(const VIObj& object) {
  return VI_Handler::GetBorderStyle(object);
}
void VI_Handler_Platinum::PlatinumFrameRect(const Rect&, SInt16) {}
void VI_Handler_Platinum::PlatinumTintedFrameRect(const Rect&, SInt32) {}

}  // namespace forms
