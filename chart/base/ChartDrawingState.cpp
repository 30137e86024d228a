/*
 * Sets and reads back the drawing state of the current port for the chart module: colour, text,
 * clip and pen. Colour calls pass through a mode check that picks full RGB or an exact match in a
 * table of eight classic colours. The pen keeps its document width in the area's coords, from
 * which the pixel size and centring offsets are derived again when the zoom or thin-pen mode
 * changes the answer. The port is global state, so each save must be restored while the intended
 * port is current.
 */
#include "chart/base/ChartDrawingState.h"

#include <cstring>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/Regions.h"

namespace {

// Pairs the number that ForeColor takes with the exact RGB value that is matched against it.
struct ChartClassicEntry {
  SInt16 number;
  RGBColor rgb;
};

// The eight classic QuickDraw colours and the values the module uses for them.
constexpr ChartClassicEntry kChartClassicColors[] = {
    {33, {0, 0, 0}},
    {30, {65535, 65535, 65535}},
    {205, {56683, 2242, 1698}},
    {341, {0, 32768, 4528}},
    {409, {0, 0, 54272}},
    {273, {577, 43860, 60159}},
    {137, {62167, 2134, 34028}},
    {69, {64512, 62333, 1327}},
};

// Before the globals exist the module counts as being in colour mode.
bool ChartColorMode() { return !gChartGlobals || gChartGlobals->colorQD != 0; }

}  // namespace

void ChartForeBlack() {
  if (ChartColorMode()) {
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
  } else {
    ForeColor(blackColor);
  }
}

void ChartForeColorRGB(const RGBColor& color) {
  if (ChartColorMode()) {
    RGBForeColor(&color);
    return;
  }
  // The match is exact, so a colour one unit off a table entry gives 0 and is drawn black.
  const SInt16 classic = ChartClassicColor(color);
  ForeColor(classic != 0 ? classic : SInt16(blackColor));
}

void ChartForeColorPacked(UInt32 packed) {
  RGBColor color;
  ChartUnpackRGB(packed, &color);
  ChartForeColorRGB(color);
}

void ChartGetForeColor(RGBColor* color) { GetForeColor(color); }

void ChartGetForeColorPacked(UInt32* packed) {
  RGBColor color;
  GetForeColor(&color);
  *packed = ChartPackRGB(color);
}

SInt16 ChartClassicColor(const RGBColor& color) {
  for (const ChartClassicEntry& c : kChartClassicColors) {
    if (c.rgb.red == color.red && c.rgb.green == color.green && c.rgb.blue == color.blue)
      return c.number;
  }
  return 0;
}

void ChartClassicToRGB(SInt16 number, RGBColor* color) {
  *color = RGBColor{0, 0, 0};
  for (const ChartClassicEntry& c : kChartClassicColors) {
    if (c.number == number) *color = c.rgb;
  }
}

UInt32 ChartClassicToPacked(SInt16 number) {
  RGBColor color;
  ChartClassicToRGB(number, &color);
  return ChartPackRGB(color);
}

UInt32 ChartPackRGB(const RGBColor& color) {
  // The low byte of each component is dropped: red 0x12FF packs as 0x12.
  return UInt32(color.red >> 8) | (UInt32(color.green >> 8) << 8) | (UInt32(color.blue >> 8) << 16);
}

void ChartUnpackRGB(UInt32 packed, RGBColor* color) {
  // Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF. Packing
  // the result again gives the same packed value.
  color->red = UInt16((packed & 0xFF) * 257);
  color->green = UInt16(((packed >> 8) & 0xFF) * 257);
  color->blue = UInt16(((packed >> 16) & 0xFF) * 257);
}

Fixed ChartSaveTextState(ChartTextState* state) {
  GrafPtr port = nullptr;
  GetPort(&port);
  state->font = GetPortTextFont(port);
  state->face = GetPortTextFace(port);
  state->mode = GetPortTextMode(port);
  state->size = GetPortTextSize(port);
  state->spaceExtra = GetPortSpExtra(port);
  return state->spaceExtra;
}

// Writes to whichever port is current, not to the one that was saved. ChartDrawIntoBitmap relies
// on this to carry the text state into its world.
void ChartRestoreTextState(const ChartTextState& state) {
  TextFont(state.font);
  TextFace(state.face);
  TextMode(state.mode);
  TextSize(state.size);
  SpaceExtra(state.spaceExtra);
}

void ChartSaveClip(RgnHandle* region) {
  *region = NewRgn();
  // Without memory the region stays nil. ChartRestoreClip then does nothing, and the clip remains
  // as it was last set.
  if (*region) GetClip(*region);
}

void ChartRestoreClip(RgnHandle* region) {
  if (!region || !*region) return;
  SetClip(*region);
  DisposeRgn(*region);
  *region = nullptr;
}

SInt16 ChartWidthToPixels(SInt16 width) {
  const SInt32 magnitude = width < 0 ? -SInt32(width) : SInt32(width);
  // A fraction of three quarters or more rounds up: 767 gives 0, 768 gives 1 and 1536 gives 1.
  // Rounding the magnitude treats negative widths alike.
  const SInt32 pixels = (magnitude + 256) >> 10;
  return SInt16(width < 0 ? -pixels : pixels);
}

SInt16 ChartPenPixelWidth(const ChartArea* area, SInt16 width) {
  SInt32 pixels;
  if (area->coords.zoom == kFixed1) {
    pixels = ChartWidthToPixels(width);
  } else {
    // The product is in 16.16 pixels and rounds at one half, unlike the three quarters used at
    // zoom 1. A width of 1536 is 1 pixel at zoom 1 and 3 at zoom 2.
    const SInt64 f = SInt64(FixMul(area->coords.scaleX, Fixed(width)));
    const SInt64 magnitude = f < 0 ? -f : f;
    const SInt64 rounded = (magnitude + 0x8000) >> 16;
    pixels = SInt32(f < 0 ? -rounded : rounded);
  }
  return SInt16(pixels <= 0 ? 1 : (pixels > 32767 ? 32767 : pixels));
}

void ChartSetPenWidth(ChartArea* area, SInt16 width) {
  // A negative depth means thin-pen mode, where the pen stays at one pixel whatever the width.
  if (area->coords.thinPenDepth < 0) {
    PenSize(1, 1);
    area->penOffsetH = 0;
    area->penOffsetV = 0;
  } else {
    const SInt16 p = ChartPenPixelWidth(area, width);
    PenSize(p, p);
    // Half of the pixels beyond the first: 3 gives 1, 5 gives 2, and 2 gives 0.
    area->penOffsetH = SInt16((p - 1) >> 1);
    area->penOffsetV = area->penOffsetH;
  }
  // Recorded in thin-pen mode too, so that ChartEndThinPen can apply the latest width.
  area->coords.penWidth = width;
}

void ChartSetPenFromState(ChartArea* area, const ChartPenState& pen) {
  ChartSetPenWidth(area, pen.width);
  ChartForeColorPacked(pen.color);
  // Coming last, this leaves the saved pnSize in force, while the offsets and penWidth come from
  // pen.width. ChartRestoreLineState uses the opposite order.
  SetPenState(&pen.pen);
}

void ChartGetPenFromState(const ChartArea* area, ChartPenState* pen) {
  pen->width = area->coords.penWidth;
  ChartGetForeColorPacked(&pen->color);
  GetPenState(&pen->pen);
}

// The depth counts down from 0, so calls nest and each needs its own ChartEndThinPen.
void ChartBeginThinPen(ChartArea* area) {
  --area->coords.thinPenDepth;
  PenSize(1, 1);
}

void ChartEndThinPen(ChartArea* area) {
  ++area->coords.thinPenDepth;
  // An inner end changes nothing but the depth; the outermost one brings the recorded width back
  // at the current zoom.
  if (area->coords.thinPenDepth == 0) ChartSetPenWidth(area, area->coords.penWidth);
}

void ChartGetPenPattern(Pattern* pattern) {
  PenState state;
  GetPenState(&state);
  *pattern = state.pnPat;
}

void ChartSolidPattern(ChartArea*, bool black, Pattern* pattern) {
  std::memset(pattern->pat, black ? 0xFF : 0x00, sizeof pattern->pat);
}

void ChartPatternByNumber(ChartArea* area, SInt16 number, Pattern* pattern) {
  ChartSolidPattern(area, number != 0, pattern);
}

void ChartPenPatSolid() {
  Pattern solid;
  std::memset(solid.pat, 0xFF, sizeof solid.pat);
  PenPat(&solid);
}

void ChartSaveLineState(const ChartArea* area, ChartPenState* state) {
  ChartGetPenFromState(area, state);
}

void ChartRestoreLineState(ChartArea* area, const ChartPenState& state) {
  // The pen state carries the pen size of the saved moment; the width is
  // applied after it so thin-pen mode and the zoom decide the size.
  ChartForeColorPacked(state.color);
  SetPenState(&state.pen);
  ChartSetPenWidth(area, state.width);
}

void ChartMoveToDoc(ChartArea* area, SInt32 x, SInt32 y) {
  SInt16 h = 0;
  SInt16 v = 0;
  ChartDocToPixel(area, x, y, &h, &v);
  // The pen hangs below and to the right of its position. Taking the offset off centres it, so a
  // 3-pixel pen for column 10 covers 9 to 11.
  MoveTo(SInt16(h - area->penOffsetH), SInt16(v - area->penOffsetV));
}

void ChartLineToDoc(ChartArea* area, SInt32 x, SInt32 y) {
  SInt16 h = 0;
  SInt16 v = 0;
  ChartDocToPixel(area, x, y, &h, &v);
  LineTo(SInt16(h - area->penOffsetH), SInt16(v - area->penOffsetV));
}

// Splits the ratio into whole and fraction and uses the lowest set fraction bit to find the
// smallest power of two as denominator, at most 64. For 1.5 the fraction is 0x8000, the
// denominator 0x10000 / 0x8000 = 2 and the numerator 1 x 2 + 1 = 3.
SInt32 ChartFixedToFraction(Fixed ratio) {
  const SInt32 whole = ratio >> 16;
  // Fraction bits below 1/64 are dropped.
  const UInt32 fraction = UInt32(ratio) & 0xFC00;
  if (fraction == 0) return SInt32(UInt32(UInt16(whole)) << 16) | 1;
  const UInt32 lowest = fraction & (~fraction + 1);
  const SInt32 denominator = SInt32(0x10000 / lowest);
  const SInt32 numerator = whole * denominator + SInt32(fraction / lowest);
  return SInt32((UInt32(UInt16(numerator)) << 16) | UInt16(denominator));
}

SInt32 ChartLineWidthFraction(ChartArea*, SInt16 width) {
  SInt16 pixels = ChartWidthToPixels(width);
  // Avoids a division by zero. Width 100 over one pixel is 0x1900, cut to 0x1800, which gives 3 /
  // 32.
  if (pixels == 0) pixels = 1;
  const Fixed ratio = FixDiv(Fixed(width), Fixed(SInt32(pixels) * 1024));
  return ChartFixedToFraction(ratio);
}

void ChartPicLineWidth(ChartArea*, SInt16 numerator, SInt16 denominator) {
  Handle data = ChartNewLockedHandle(4);
  if (!data) return;
  (*data)[0] = char(UInt16(numerator) >> 8);
  (*data)[1] = char(numerator & 0xFF);
  (*data)[2] = char(UInt16(denominator) >> 8);
  (*data)[3] = char(denominator & 0xFF);
  // A pen of no size makes the dot invisible. It stays that way on return, so the caller has to
  // set a size before drawing again.
  PenSize(0, 0);
  MoveTo(0, 0);
  LineTo(0, 0);
  PicComment(182, 4, data);
  ChartDisposeHandle(&data);
}
