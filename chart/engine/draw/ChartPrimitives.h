// The drawing primitives every chart type draws through: pen-centred lines
// and frames, the line, fill and text styles of the chart's attribute
// records, a saved and restored pen, parallelograms for the depth effect,
// stacked and quarter-turned text, wrapped-text measuring and one formatted
// value in a label style.
//
// Everything is drawn with the drawing layer's QuickDraw calls into the
// current port (a window's buffer, an offscreen world, a picture being
// recorded, a printing page). Three situations change what is drawn, all
// read from the area (never nil):
// - probeMode: hit-testing by drawing; styles draw solid black and, with
//   probeThickLines, lines are at least 3 pixels wide;
// - recordingPicture: a picture is being recorded; styled lines leave a
//   line-width comment (182) and rotated text its text comments (150, 154,
//   151) for PostScript printers;
// - outputKind 3: printing; rotated text is built at the printer's
//   resolution.
// The pen offsets of the area centre a thick pen on the ideal line: every
// point given to ChartMoveTo and ChartLineTo is moved by them.
//
// Coordinates are 16-bit local ones unless Fixed (16.16) is said; a Fixed
// becomes a pixel by rounding halves away from zero. Apart from the text
// ChartFormatValueText hands out, nothing stays allocated after a call.
#pragma once

#include "chart/base/ChartValue.h"
#include "chart/engine/draw/ChartAttributes.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// The pen a drawing brackets itself with: the port's pen state and the
// foreground colour.
struct ChartSavedPen {
  PenState pen{};
  RGBColor foreColor{0, 0, 0};
};

// A centre argument of ChartDrawValueText that is not given.
inline constexpr Fixed kChartNoCentre = Fixed(0x80000000u);
// A maximum width of ChartDrawValueText that limits nothing.
inline constexpr SInt16 kChartNoMaxWidth = 32767;
// The largest row of a rotated text's bitmap, in bytes.
inline constexpr SInt16 kChartMaxBitmapRowBytes = 8191;
// The widest line ChartApplyLineStyle and the frames allow while probing
// thick lines, in 1/1024 point, and the swatch frame's limit.
inline constexpr SInt16 kChartProbeLineWidth = 3072;
inline constexpr SInt16 kChartSwatchMaxWidth = 4096;

// The pixel width of a stored line width: (|w| + 256) >> 10 with w's sign,
// at least 1.
SInt16 ChartLinePixelWidth(SInt16 width);
// (1 - pen width) >> 1, arithmetically.
SInt16 ChartPenOffset(SInt16 penWidth);

// Pen.
void ChartMoveTo(ChartArea* area, SInt16 h, SInt16 v);
void ChartLineTo(ChartArea* area, SInt16 h, SInt16 v);
void ChartPenSize(ChartArea* area, SInt16 width, SInt16 height);
void ChartSavePenState(ChartArea* area, ChartSavedPen* saved);
void ChartRestorePenState(ChartArea* area, const ChartSavedPen& saved);

// Styles. Callers skip a kind-0 line themselves; ChartApplyLineStyle sets
// the pattern, colour and pen of the style and reports the pixel width
// (pixelWidth may be nil). The fills do nothing for kind 0.
void ChartApplyLineStyle(ChartArea* area, SInt16* pixelWidth, const ChartLine& line);
void ChartApplyFillStyle(ChartArea* area, const ChartFill& fill, Pattern* pattern);
void ChartApplyTextStyle(ChartArea* area, const ChartTextStyle& style);

// Frames and fills. A frame goes through (left, top), (right, top),
// (right, bottom), (left, bottom) and back, right and bottom as given.
void ChartFrameRect(ChartArea* area, const Rect& rect);
void ChartFrameRectStyled(ChartArea* area, const Rect& rect, const ChartLine& line);
// As ChartFrameRectStyled with the width limited to 4 pixels.
void ChartFrameSwatchStyled(ChartArea* area, const Rect& rect, const ChartLine& line);
void ChartFillRectStyled(ChartArea* area, const Rect& rect, const ChartFill& fill);
// The polygon a, a + offset, b + offset, b (points as h, v).
void ChartFillParallelogram(ChartArea* area, Point a, Point b, SInt16 dh, SInt16 dv,
                            const Pattern& pattern);
void ChartFrameParallelogram(ChartArea* area, Point a, Point b, SInt16 dh, SInt16 dv);

// Text. Texts are bytes of the system script, `length` of them.
// Each character centred on its own line from the baseline top + ascent;
// answers the height used (characters x line height; a two-byte character
// is one).
SInt16 ChartDrawStackedText(ChartArea* area, SInt16 top, Fixed centreH, SInt16 ascent,
                            SInt16 lineHeight, SInt16 length, const UInt8* text);
// The text turned a quarter turn around (centreH, centreV): direction 1
// reads upward, 0 downward. width is the text's measured length (the
// bitmap is 2 pixels longer), height its line height. Answers the drawn
// height, 0 when no bitmap could be made.
SInt16 ChartDrawRotatedText(ChartArea* area, SInt16 direction, Fixed centreH, Fixed centreV,
                            SInt16 ascent, SInt16 width, SInt16 height, SInt16 length,
                            const UInt8* text);
// The height of the text wrapped to wrapWidth; *width (may be nil) the
// widest line plus one space. Both 0 when no TextEdit record can be made.
void ChartMeasureWrappedText(ChartArea* area, SInt16* width, SInt16* height, SInt16 wrapWidth,
                             const UInt8* text, SInt32 length);
// A new handle of the value's characters (no length byte) in the format,
// or nil on any error. The caller disposes it.
Handle ChartFormatValueText(ChartArea* area, const ChartDisplayFormat& format,
                            const ChartValue& value);
// Formats the value in the style and draws it into the box (or only
// measures it when draw is false); *extent is the text's rectangle, empty
// without text. centreH and centreV are kChartNoCentre when not given.
void ChartDrawValueText(ChartArea* area, bool draw, const ChartLabelStyle& style, const Rect& box,
                        SInt16 maxWidth, Fixed centreH, Fixed centreV, SInt16 ascent,
                        SInt16 lineHeight, const ChartValue& value, Rect* extent);

// The steps of ChartDrawRotatedText.
// Records the TextBegin comment (150) for the angle in degrees; answers
// whether it was recorded.
bool ChartTextBeginComment(ChartArea* area, SInt16 angle);
// The printing resolution rotated text is built at: 72 unless printing,
// else the printer's largest (360 when it cannot be had).
SInt16 ChartTextResolution(const ChartArea* area);
// The text unrotated into a new cleared 1-bit bitmap of (0, 0, height,
// width + 2) scaled by resolution / 72; false (and no bitmap) when it
// cannot be made.
bool ChartRenderTextBitmap(ChartArea* area, SInt16 resolution, SInt16 ascent, SInt16 width,
                           SInt16 height, SInt16 length, const UInt8* text, BitMap* map);
// The same through a world at screen depth at a resolution other than 72.
bool ChartRenderTextHiRes(ChartArea* area, SInt16 resolution, SInt16 ascent, SInt16 length,
                          const UInt8* text, BitMap* map);
// MoveTo(1, baseline) and DrawText: the drawing of both renderings.
void ChartDrawTextLine(SInt16 baseline, SInt16 length, const UInt8* text);
// Quarter turns of a 1-bit bitmap into a new one of swapped size; false
// when it cannot be made. Up: (x, y) to (y, width - 1 - x); down: (x, y)
// to (height - 1 - y, x).
bool ChartRotateBitsUp(const BitMap& source, BitMap* destination);
bool ChartRotateBitsDown(const BitMap& source, BitMap* destination);

// The printer resolution's tag (the largest resolution).
inline constexpr OSType kChartPrinterResolutionTag = 'mxrg';
