// The drawing state every chart drawing routine uses: the foreground colour
// (RGB in colour mode, else the nearest of the eight classic colours),
// packed colours, the text state and clip of the current port, and the pen
// at the area's zoom with its thin-pen mode.
//
// Packed colours hold red in bits 0-7, green in 8-15 and blue in 16-23;
// unpacking multiplies each byte by 257, packing keeps each high byte.
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// Colour.
void ChartForeBlack();
void ChartForeColorRGB(const RGBColor& color);
void ChartForeColorPacked(UInt32 packed);
void ChartGetForeColor(RGBColor* color);
void ChartGetForeColorPacked(UInt32* packed);
// The classic number whose values equal the colour exactly, else 0.
SInt16 ChartClassicColor(const RGBColor& color);
// Any number not in the table (33 included) gives black.
void ChartClassicToRGB(SInt16 number, RGBColor* color);
UInt32 ChartClassicToPacked(SInt16 number);
UInt32 ChartPackRGB(const RGBColor& color);
void ChartUnpackRGB(UInt32 packed, RGBColor* color);

// Text state and clip of the current port.
Fixed ChartSaveTextState(ChartTextState* state);
void ChartRestoreTextState(const ChartTextState& state);
// A new region holding the current clip.
void ChartSaveClip(RgnHandle* region);
// Sets the clip back and disposes of the region, *region nil; nil ignored.
void ChartRestoreClip(RgnHandle* region);

// Pen. Widths are document units (1/1024 point).
SInt16 ChartWidthToPixels(SInt16 width);  // (|w| + 256) >> 10, signed
// The pixel width of a pen width at the area's zoom; at least 1.
SInt16 ChartPenPixelWidth(const ChartArea* area, SInt16 width);
void ChartSetPenWidth(ChartArea* area, SInt16 width);
void ChartSetPenFromState(ChartArea* area, const ChartPenState& pen);
void ChartGetPenFromState(const ChartArea* area, ChartPenState* pen);
void ChartBeginThinPen(ChartArea* area);
void ChartEndThinPen(ChartArea* area);
void ChartGetPenPattern(Pattern* pattern);
// All bits set (black) when `black`, all clear otherwise.
void ChartSolidPattern(ChartArea* area, bool black, Pattern* pattern);
// The empty pattern for 0, the solid one for any other number.
void ChartPatternByNumber(ChartArea* area, SInt16 number, Pattern* pattern);
void ChartPenPatSolid();
void ChartSaveLineState(const ChartArea* area, ChartPenState* state);
void ChartRestoreLineState(ChartArea* area, const ChartPenState& state);
void ChartMoveToDoc(ChartArea* area, SInt32 x, SInt32 y);
void ChartLineToDoc(ChartArea* area, SInt32 x, SInt32 y);

// The line width of pictures and printing: the ratio of a width to its
// whole pixels as n / d with d a power of two, n in the high 16 bits of the
// result and d in the low ones.
SInt32 ChartLineWidthFraction(ChartArea* area, SInt16 width);
// The fraction form of a Fixed ratio (bits below 1/64 dropped).
SInt32 ChartFixedToFraction(Fixed ratio);
// PenSize(0, 0), a dot at (0, 0), then picture comment 182 with n and d.
void ChartPicLineWidth(ChartArea* area, SInt16 numerator, SInt16 denominator);
