/*
 * Turns the chart's line, fill and text styles into QuickDraw port state and draws shapes and
 * labels with it. A caller applies a style first, which sets the pattern, colour and pen, and then
 * draws; the pen offsets kept in the area link the two steps, because ChartMoveTo and ChartLineTo
 * add them to their points. A value label goes from formatting through measuring and placement to
 * plain, wrapped, stacked or rotated drawing. Rotated text is rendered flat into a bitmap, turned
 * bit by bit and copied to the port, with picture comments added when the recording is for a file
 * or the printer.
 */
#include "chart/engine/draw/ChartPrimitives.h"

#include <algorithm>

#include "chart/base/ChartDevices.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartNumbers.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "platform/ToolboxBits.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/Printing.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextEdit.h"
#include "platform/draw/TextMetrics.h"

namespace {

// Sums are formed in 32 bits and pinned here, so a coordinate past the 16-bit range sticks at the
// edge instead of wrapping to the opposite side: 32760 + 20 gives 32767, not -32756.
SInt16 Clamp16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

// Rounds (centre - extent / 2), both in Fixed, halves away from zero.
SInt16 RoundedStart(Fixed centre, SInt32 extent) {
  // Half an extent in 16.16 is extent * 32768, so an odd extent keeps its half until the rounding:
  // centre 10.0 and extent 5 give 7.5, which becomes 8. The clamp to 32767.0 either way comes
  // before the narrowing to Fixed.
  const SInt64 value = SInt64(centre) - SInt64(extent) * 32768;
  return ChartFixedToLong(Fixed(std::clamp<SInt64>(value, -0x7FFF0000LL, 0x7FFF0000LL)));
}

// The middle of two coordinates as Fixed.
Fixed Middle(SInt16 a, SInt16 b) { return Fixed((SInt32(a) + SInt32(b)) * 32768); }

void SolidPattern(Pattern* p) { std::fill(std::begin(p->pat), std::end(p->pat), UInt8(0xFF)); }
void EmptyPattern(Pattern* p) { std::fill(std::begin(p->pat), std::end(p->pat), UInt8(0)); }

// The pattern of a style's kind: 1 empty for number 0 and solid otherwise,
// 2 the stored bytes. Kinds without a definition paint nothing visible.
void PatternOfFill(const ChartFill& fill, Pattern* p) {
  switch (fill.kind) {
    case kChartFillPlain:
      if (fill.value != 0)
        SolidPattern(p);
      else
        EmptyPattern(p);
      break;
    case kChartFillPattern:
      std::copy(std::begin(fill.pattern), std::end(fill.pattern), p->pat);
      break;
    // A kind-0 line that its caller did not skip ends up here too.
    default: EmptyPattern(p); break;
  }
}

// Matches the area's offsets to a pen of this size. The port's pen is not touched; ChartPenSize
// and ChartRestorePenState set it alongside.
void SetOffsets(ChartArea* area, SInt16 width, SInt16 height) {
  area->penOffsetH = ChartPenOffset(width);
  area->penOffsetV = ChartPenOffset(height);
}

// The line-width comment of a picture being recorded, and the pen back to
// 1 x 1 after it.
void EndStyledLine(ChartArea* area) {
  // Outside a recording there is no width comment to undo, and the pen keeps the style's size
  // until something else sets it.
  if (!area->recordingPicture) return;
  ChartPicLineWidth(area, 1, 1);
  ChartPenSize(area, 1, 1);
}

// Carries the arguments of ChartDrawTextLine through the one untyped pointer of a drawing
// callback. It borrows the text and lives on the stack of ChartRenderTextBitmap, so it is valid
// only during that call.
struct TextLine {
  SInt16 baseline;
  SInt16 length;
  const UInt8* text;
};

void DrawTextLineProc(ChartArea*, void* argument) {
  const auto* line = static_cast<const TextLine*>(argument);
  ChartDrawTextLine(line->baseline, line->length, line->text);
}

// Size 0 records the comment with a nil handle, as 151 needs. PicComment copies the data into the
// picture, so the handle is disposed here; when it cannot be allocated the comment is left out.
void RecordComment(SInt16 kind, const UInt8* data, SInt16 size) {
  Handle h = nullptr;
  if (size > 0) {
    h = NewHandleClear(size);
    if (!h) return;
    BlockMove(data, *h, size);
  }
  PicComment(kind, size, h);
  if (h) DisposeHandle(h);
}

SInt32 BitmapWidth(const BitMap& map) { return SInt32(map.bounds.right) - map.bounds.left; }
SInt32 BitmapHeight(const BitMap& map) { return SInt32(map.bounds.bottom) - map.bounds.top; }

// A rotation into a new bitmap of swapped size; `place` maps a source pixel
// to its destination column and row.
template <class Place>
bool Rotate(const BitMap& source, BitMap* destination, Place place) {
  const SInt32 w = BitmapWidth(source);
  const SInt32 h = BitmapHeight(source);
  // Built locally and handed over only at the end, so a false return leaves *destination as it
  // was, with nothing to dispose.
  BitMap out{};
  // Rect takes top, left, bottom, right, so the source's width becomes the new height: a 40 x 12
  // source gives a 12 x 40 result.
  if (!ChartNewBitMap(&out, Rect{0, 0, Clamp16(w), Clamp16(h)})) return false;
  const auto* src = reinterpret_cast<const UInt8*>(source.baseAddr);
  auto* dst = reinterpret_cast<UInt8*>(out.baseAddr);
  // The top two bits of rowBytes are flags and not part of the row length.
  const SInt32 srcRow = source.rowBytes & 0x3FFF;
  const SInt32 dstRow = out.rowBytes & 0x3FFF;
  for (SInt32 y = 0; y < h; ++y) {
    const UInt8* row = src + y * srcRow;
    for (SInt32 x = 0; x < w; ++x) {
      // Only set bits are carried over, so the new bitmap has to start out cleared. BitTst and
      // BitSet count from a byte's high bit, which is the leftmost pixel, so x and column serve as
      // bit numbers directly.
      if (!BitTst(row, x)) continue;
      SInt32 column = 0;
      SInt32 line = 0;
      place(x, y, w, h, &column, &line);
      BitSet(dst + line * dstRow, column);
    }
  }
  *destination = out;
  return true;
}

}  // namespace

// Rounds up only from three quarters of a pixel: 1536 gives (1536 + 256) >> 10 = 1, while 1792
// gives 2. Zero and negative widths still draw one pixel.
SInt16 ChartLinePixelWidth(SInt16 width) { return std::max<SInt16>(1, ChartWidthToPixels(width)); }

// QuickDraw's pen hangs below and to the right of its point, so the offset pulls it back: width 1
// gives 0, width 3 gives -1 and is centred, width 4 gives -2 and leans up and left by half a
// pixel.
SInt16 ChartPenOffset(SInt16 penWidth) { return SInt16((1 - SInt32(penWidth)) >> 1); }

void ChartMoveTo(ChartArea* area, SInt16 h, SInt16 v) {
  MoveTo(Clamp16(SInt32(h) + area->penOffsetH), Clamp16(SInt32(v) + area->penOffsetV));
}

void ChartLineTo(ChartArea* area, SInt16 h, SInt16 v) {
  LineTo(Clamp16(SInt32(h) + area->penOffsetH), Clamp16(SInt32(v) + area->penOffsetV));
}

void ChartPenSize(ChartArea* area, SInt16 width, SInt16 height) {
  SetOffsets(area, width, height);
  PenSize(width, height);
}

void ChartSavePenState(ChartArea*, ChartSavedPen* saved) {
  GetPenState(&saved->pen);
  ChartGetForeColor(&saved->foreColor);
}

// The offsets are not part of ChartSavedPen; they are worked out again from the restored pen size.
// Pen and colour go to the current port, so the port that was saved must be current.
void ChartRestorePenState(ChartArea* area, const ChartSavedPen& saved) {
  SetPenState(&saved.pen);
  ChartForeColorRGB(saved.foreColor);
  SetOffsets(area, saved.pen.pnSize.h, saved.pen.pnSize.v);
}

void ChartApplyLineStyle(ChartArea* area, SInt16* pixelWidth, const ChartLine& line) {
  const ChartLine style = line;
  SInt16 width = style.width;
  if (area->recordingPicture) {
    // Taken from the stored width, before the probing minimum and the rounding to whole pixels can
    // change it. The fraction packs its two terms into the high and low words.
    const SInt32 fraction = ChartLineWidthFraction(area, width);
    ChartPicLineWidth(area, SInt16(fraction >> 16), SInt16(fraction & 0xFFFF));
  }
  Pattern pattern;
  // Hit-testing looks for what was drawn, and an empty pattern or a white line would leave nothing
  // to find, so the style's own look is replaced.
  if (area->probeMode) {
    ChartForeBlack();
    SolidPattern(&pattern);
  } else {
    PatternOfFill(style.fill, &pattern);
    ChartForeColorPacked(UInt32(style.fill.color));
  }
  PenPat(&pattern);
  // The minimum is in stored units: 3072 becomes (3072 + 256) >> 10 = 3 pixels. The width reported
  // through pixelWidth includes this widening.
  if (area->probeThickLines && width < kChartProbeLineWidth) width = kChartProbeLineWidth;
  const SInt16 pixels = ChartLinePixelWidth(width);
  ChartPenSize(area, pixels, pixels);
  if (pixelWidth) *pixelWidth = pixels;
}

void ChartApplyFillStyle(ChartArea* area, const ChartFill& fill, Pattern* pattern) {
  // Leaves *pattern, pen and colour as they were, so a caller has to check the kind before it uses
  // the pattern.
  if (fill.kind == kChartFillNone) return;
  // This also brings the area's offsets to 0, so an outline drawn straight after the fill is thin
  // unless a line style is applied first.
  ChartPenSize(area, 1, 1);
  if (area->probeMode) {
    SolidPattern(pattern);
    ChartForeBlack();
  } else {
    PatternOfFill(fill, pattern);
    ChartForeColorPacked(UInt32(fill.color));
  }
}

// Probing makes no difference here: text keeps its own colour. Apply the style before measuring as
// well as before drawing, since TextWidth and CharWidth go by the port's font, size and face.
void ChartApplyTextStyle(ChartArea*, const ChartTextStyle& style) {
  TextFont(style.font);
  TextSize(style.size);
  TextFace(Style(style.face));
  ChartForeColorPacked(UInt32(style.color));
}

// Unlike QuickDraw's FrameRect, which stays inside the rectangle, this runs the pen along the
// edges themselves, so a thick line falls on both sides of them.
void ChartFrameRect(ChartArea* area, const Rect& r) {
  ChartMoveTo(area, r.left, r.top);
  ChartLineTo(area, r.right, r.top);
  ChartLineTo(area, r.right, r.bottom);
  ChartLineTo(area, r.left, r.bottom);
  ChartLineTo(area, r.left, r.top);
}

void ChartFrameRectStyled(ChartArea* area, const Rect& rect, const ChartLine& line) {
  if (line.fill.kind == kChartFillNone) return;
  ChartApplyLineStyle(area, nullptr, line);
  ChartFrameRect(area, rect);
  // Has to follow the frame: it ends the recorded width so that later lines in the picture do not
  // inherit it.
  EndStyledLine(area);
}

void ChartFrameSwatchStyled(ChartArea* area, const Rect& rect, const ChartLine& line) {
  ChartLine limited = line;
  // The limit applies to the stored width: 5120 becomes 4096, drawn as (4096 + 256) >> 10 = 4
  // pixels. The caller's line is not changed.
  if (limited.width > kChartSwatchMaxWidth) limited.width = kChartSwatchMaxWidth;
  ChartFrameRectStyled(area, rect, limited);
}

void ChartFillRectStyled(ChartArea* area, const Rect& rect, const ChartFill& fill) {
  // Without this return FillRect would get a pattern nobody had filled in, as ChartApplyFillStyle
  // does not write it for kind 0.
  if (fill.kind == kChartFillNone) return;
  Pattern pattern;
  ChartApplyFillStyle(area, fill, &pattern);
  FillRect(&rect, &pattern);
}

void ChartFillParallelogram(ChartArea*, Point a, Point b, SInt16 dh, SInt16 dv,
                            const Pattern& pattern) {
  // While the polygon is open the calls below only collect its outline. They are plain MoveTo and
  // LineTo because pen offsets would shift the filled shape away from the ideal points.
  PolyHandle poly = OpenPoly();
  if (!poly) return;
  MoveTo(a.h, a.v);
  LineTo(Clamp16(SInt32(a.h) + dh), Clamp16(SInt32(a.v) + dv));
  LineTo(Clamp16(SInt32(b.h) + dh), Clamp16(SInt32(b.v) + dv));
  LineTo(b.h, b.v);
  LineTo(a.h, a.v);
  ClosePoly();
  FillPoly(poly, &pattern);
  KillPoly(poly);
}

// Applies no style and ends none: pen, pattern and colour must be set beforehand.
void ChartFrameParallelogram(ChartArea* area, Point a, Point b, SInt16 dh, SInt16 dv) {
  ChartMoveTo(area, a.h, a.v);
  ChartLineTo(area, Clamp16(SInt32(a.h) + dh), Clamp16(SInt32(a.v) + dv));
  ChartLineTo(area, Clamp16(SInt32(b.h) + dh), Clamp16(SInt32(b.v) + dv));
  ChartLineTo(area, b.h, b.v);
  ChartLineTo(area, a.h, a.v);
}

SInt16 ChartDrawStackedText(ChartArea*, SInt16 top, Fixed centreH, SInt16 ascent, SInt16 lineHeight,
                            SInt16 length, const UInt8* text) {
  if (!text || length <= 0) return 0;
  const ScriptCode script = GetSystemScript();
  SInt32 baseline = SInt32(top) + ascent;
  SInt32 characters = 0;
  for (SInt16 i = 0; i < length;) {
    // -1 marks the first byte of a two-byte character. If the text ends right after such a byte,
    // it is taken alone, so nothing past length is read.
    const SInt16 bytes =
        (CharacterByteType(text, i, script) == -1 && i + 1 < length) ? SInt16(2) : SInt16(1);
    // Each character is measured by itself, so narrow and wide ones share one centre line.
    const SInt16 width = TextWidth(text, i, bytes);
    MoveTo(RoundedStart(centreH, width), Clamp16(baseline));
    DrawText(text, i, bytes);
    baseline += lineHeight;
    ++characters;
    i = SInt16(i + bytes);
  }
  // Counts characters and not bytes: three two-byte characters at line height 12 answer 36.
  return Clamp16(characters * lineHeight);
}

bool ChartTextBeginComment(ChartArea*, SInt16 angle) {
  UInt8 data[12] = {};
  data[0] = 1;  // left justified
  data[1] = 0;  // no flip
  platform::WriteBE16(data + 2, UInt16(angle));
  data[4] = 1;  // one line
  // The angle is stored a second time as Fixed: 90 is 0x005A at byte 2 and 0x005A0000 here. Both
  // are big-endian whatever the host's order.
  platform::WriteBE32(data + 6, UInt32(SInt32(angle) << 16));
  Handle h = NewHandleClear(sizeof data);
  if (!h) return false;
  BlockMove(data, *h, sizeof data);
  PicComment(150, SInt16(sizeof data), h);
  DisposeHandle(h);
  return true;
}

SInt16 ChartTextResolution(const ChartArea* area) {
  if (area->outputKind != 3) return 72;
  PMResolution resolution{360, 360};
  // Both values are set again on an error, so nothing a failed call may have left in them is used.
  if (PMGetPrinterResolution(nullptr, kChartPrinterResolutionTag, &resolution) != kPMNoError)
    resolution = PMResolution{360, 360};
  const double best = std::max(resolution.hRes, resolution.vRes);
  // A resolution that is no number, or beyond what a bitmap of a label could
  // hold, falls back to the usual one.
  if (!(best >= 1 && best <= 4800)) return 360;
  // The range check keeps this within 16 bits; a fraction is cut off.
  return SInt16(best);
}

void ChartDrawTextLine(SInt16 baseline, SInt16 length, const UInt8* text) {
  // Starts one pixel in, so a glyph that reaches left of its origin is not cut off;
  // ScaledSourceBounds widens the bitmap by 2 to make room.
  MoveTo(1, baseline);
  DrawText(text, 0, length);
}

namespace {

Rect ScaledSourceBounds(SInt16 resolution, SInt16 width, SInt16 height) {
  // Multiplies before dividing to keep precision: width 60 at 360 gives 62 * 360 / 72 = 310. At
  // the highest resolution ChartTextResolution answers, 4800, the product still fits 32 bits.
  const SInt32 w = (SInt32(width) + 2) * resolution / 72;
  const SInt32 h = SInt32(height) * resolution / 72;
  return Rect{0, 0, Clamp16(h), Clamp16(w)};
}

}  // namespace

bool ChartRenderTextBitmap(ChartArea* area, SInt16 resolution, SInt16 ascent, SInt16 width,
                           SInt16 height, SInt16 length, const UInt8* text, BitMap* map) {
  BitMap source{};
  if (!ChartNewBitMap(&source, ScaledSourceBounds(resolution, width, height))) return false;
  // At 72 the port's own text size fits, so the text goes straight into the bitmap; any other
  // resolution needs a scaled size and takes the way through an offscreen world.
  if (resolution == 72) {
    TextLine line{ascent, length, text};
    ChartDrawIntoBitmap(area, &source, &line, DrawTextLineProc);
  } else if (!ChartRenderTextHiRes(area, resolution, ascent, length, text, &source)) {
    // *map has not been set yet, so the caller could not dispose this bitmap.
    ChartDisposeBitMap(&source);
    return false;
  }
  *map = source;
  return true;
}

bool ChartRenderTextHiRes(ChartArea*, SInt16 resolution, SInt16 ascent, SInt16 length,
                          const UInt8* text, BitMap* map) {
  CGrafPtr callerPort = nullptr;
  GDHandle callerDevice = nullptr;
  // A new world starts with its own text settings, pen and colour, so the caller's are read before
  // the switch and set again inside it.
  GetGWorld(&callerPort, &callerDevice);
  ChartTextState textState;
  ChartSaveTextState(&textState);
  PenState pen;
  GetPenState(&pen);
  RGBColor fore;
  GetForeColor(&fore);

  GWorldPtr world = nullptr;
  // Leaves before the port is switched, so there is nothing to restore.
  if (NewGWorld(&world, 32, &map->bounds, nullptr, nullptr, 0) != noErr || !world) return false;
  SetGWorld(world, nullptr);
  ChartRestoreTextState(textState);
  SetPenState(&pen);
  RGBForeColor(&fore);
  // Scales the glyphs in step with the bitmap: size 9 at 360 becomes 45.
  TextSize(Clamp16(SInt32(textState.size) * resolution / 72));
  ClipRect(&map->bounds);
  EraseRect(&map->bounds);
  ChartDrawTextLine(Clamp16(SInt32(ascent) * resolution / 72), length, text);
  SetGWorld(callerPort, callerDevice);

  PixMapHandle pixels = GetGWorldPixMap(world);
  // The world's pixels may move in memory, so they stay locked while CopyBits reads them.
  if (pixels && LockPixels(pixels)) {
    const BitMap* source = GetPortBitMapForCopyBits(world);
    // The copy reduces the world's 32-bit pixels to the single bit per pixel of map.
    if (source) CopyBits(source, map, &map->bounds, &map->bounds, srcCopy, nullptr);
    UnlockPixels(pixels);
  }
  DisposeGWorld(world);
  return true;
}

bool ChartRotateBitsUp(const BitMap& source, BitMap* destination) {
  // In a source 10 wide, the top left pixel (0, 0) goes to column 0, row 9, the bottom left.
  return Rotate(source, destination,
                [](SInt32 x, SInt32 y, SInt32 w, SInt32, SInt32* column, SInt32* row) {
                  *column = y;
                  *row = w - 1 - x;
                });
}

bool ChartRotateBitsDown(const BitMap& source, BitMap* destination) {
  // In a source 4 high, the top left pixel (0, 0) goes to column 3, row 0, the top right.
  return Rotate(source, destination,
                [](SInt32 x, SInt32 y, SInt32, SInt32 h, SInt32* column, SInt32* row) {
                  *column = h - 1 - y;
                  *row = x;
                });
}

SInt16 ChartDrawRotatedText(ChartArea* area, SInt16 direction, Fixed centreH, Fixed centreV,
                            SInt16 ascent, SInt16 width, SInt16 height, SInt16 length,
                            const UInt8* text) {
  if (!text || length <= 0) return 0;
  RGBColor fore;
  RGBColor back;
  GetForeColor(&fore);
  GetBackColor(&back);

  // Text comments go only into a picture meant for a save file or the printer; other recordings
  // get just the bitmap.
  const bool commentsWanted =
      area->recordingPicture && (area->saveFileRef != 0 || area->outputKind == 3);
  // The angle counts clockwise, so reading down is 90 and reading up, a quarter turn the other
  // way, is 270.
  const bool begun = commentsWanted && ChartTextBeginComment(area, direction == 0 ? 90 : 270);

  const SInt16 resolution = ChartTextResolution(area);
  SInt16 drawnHeight = 0;
  BitMap source{};
  if (ChartRenderTextBitmap(area, resolution, ascent, width, height, length, text, &source)) {
    BitMap turned{};
    const bool made =
        direction == 1 ? ChartRotateBitsUp(source, &turned) : ChartRotateBitsDown(source, &turned);
    ChartDisposeBitMap(&source);
    if (made) {
      // Converts bitmap pixels back to local coordinates: 310 rows at 360 make a height of 62.
      const SInt32 w = BitmapWidth(turned) * 72 / resolution;
      const SInt32 h = BitmapHeight(turned) * 72 / resolution;
      Rect target;
      target.left = RoundedStart(centreH, w);
      target.top = RoundedStart(centreV, h);
      target.right = Clamp16(SInt32(target.left) + w);
      target.bottom = Clamp16(SInt32(target.top) + h);
      // CopyBits colours a 1-bit source with the port's colours, so the text colour read on entry
      // is set again, and the background is white for the copy only.
      RGBForeColor(&fore);
      const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
      RGBBackColor(&white);
      GrafPtr port = nullptr;
      GetPort(&port);
      const BitMap* bits = GetPortBitMapForCopyBits(port);
      // srcOr adds only the set bits, so what lies behind the label shows through between the
      // letters.
      if (bits) CopyBits(&turned, bits, &turned.bounds, &target, srcOr, nullptr);
      RGBBackColor(&back);
      ChartDisposeBitMap(&turned);
      drawnHeight = Clamp16(h);
    }
  }

  // Runs even if no bitmap could be made. The text is drawn again, unrotated, under an empty clip:
  // nothing of it shows, but its characters are there for a printer that follows the comments.
  if (commentsWanted) {
    RgnHandle clip = nullptr;
    ChartSaveClip(&clip);
    const Rect none{0, 0, 0, 0};
    ClipRect(&none);
    const SInt16 left = RoundedStart(centreH, width);
    const SInt16 top = RoundedStart(centreV, height);
    const SInt16 baseline = Clamp16(SInt32(top) + ascent);
    if (begun) {
      // A line of no length with an empty pen marks the text's start in the picture without
      // painting.
      PenSize(0, 0);
      MoveTo(left, baseline);
      Line(0, 0);
      PenSize(1, 1);
      UInt8 centre[8];
      // The rotation centre relative to the text's start, vertical part first, in Fixed: centreV
      // 100.0 with baseline 104 gives -4.0, stored as 0xFFFC0000.
      platform::WriteBE32(centre, UInt32(SInt32(SInt64(centreV) - (SInt64(baseline) << 16))));
      platform::WriteBE32(centre + 4, UInt32(SInt32(SInt64(centreH) - (SInt64(left) << 16))));
      RecordComment(154, centre, sizeof centre);
    }
    MoveTo(left, baseline);
    DrawText(text, 0, length);
    ChartRestoreClip(&clip);
    // 151 closes what 150 opened, so it is left out when 150 was not recorded.
    if (begun) RecordComment(151, nullptr, 0);
  }
  return drawnHeight;
}

void ChartMeasureWrappedText(ChartArea*, SInt16* width, SInt16* height, SInt16 wrapWidth,
                             const UInt8* text, SInt32 length) {
  if (width) *width = 0;
  if (height) *height = 0;
  // The destination is wrapWidth wide and very tall, so only the width breaks lines. The empty
  // view keeps TextEdit from showing anything while it measures.
  const Rect dest{0, 0, 30000, wrapWidth};
  const Rect view{0, 0, 0, 0};
  TEHandle te = TENew(&dest, &view);
  if (!te) return;
  if (text && length > 0) TEInsert(text, length, te);
  TECalText(te);
  if (height) *height = Clamp16(TEGetHeight(32767, 1, te));
  if (width) {
    const TERec& record = **te;
    const SInt32 n = std::min<SInt32>(length, 32767);
    SInt32 widest = 0;
    for (SInt16 line = 0; line < record.nLines; ++line) {
      const SInt32 start = record.lineStarts[size_t(line)];
      // A line ends where the next one starts; the last has no successor and ends with the text.
      const SInt32 end = line + 1 < record.nLines ? SInt32(record.lineStarts[size_t(line) + 1]) : n;
      if (end > start)
        widest = std::max<SInt32>(widest, TextWidth(text, SInt16(start), SInt16(end - start)));
    }
    *width = Clamp16(widest + CharWidth(' '));
  }
  TEDispose(te);
}

Handle ChartFormatValueText(ChartArea*, const ChartDisplayFormat& format, const ChartValue& value) {
  Str255 formatText = {0};
  Handle h = format.formatText;
  if (ChartIsUsableHandle(h) && *h) {
    const Size size = GetHandleSize(h);
    if (size > 0) {
      const auto* bytes = reinterpret_cast<const UInt8*>(*h);
      // The shortest of three limits wins: the length byte, the handle's size without that byte,
      // and what a Str255 holds. A length byte of 40 in an 11-byte handle copies 10.
      const Size n = std::min<Size>({Size(bytes[0]), size - 1, 255});
      formatText[0] = UInt8(n);
      BlockMove(bytes + 1, formatText + 1, n);
    }
  }
  Handle text = nullptr;
  if (ChartHostFormatValue(value, format.dateFormat, format.timeFormat, formatText, &text) != 0) {
    // The formatter may have made a handle before it failed; it is disposed here because the
    // caller only sees nil.
    if (text) ChartDisposeHandle(&text);
    return nullptr;
  }
  return text;
}

void ChartDrawValueText(ChartArea* area, bool draw, const ChartLabelStyle& style, const Rect& box,
                        SInt16 maxWidth, Fixed centreH, Fixed centreV, SInt16 ascent,
                        SInt16 lineHeight, const ChartValue& value, Rect* extent) {
  // Cleared first, so the early returns and an unknown orientation leave an empty extent.
  if (extent) *extent = Rect{0, 0, 0, 0};
  Handle text = ChartFormatValueText(area, style.format, value);
  if (!text) return;
  // The text calls below take 16-bit lengths, so longer text is cut at 32767 bytes.
  const SInt32 size = std::min<SInt32>(SInt32(GetHandleSize(text)), 32767);
  if (size <= 0 || !*text) {
    ChartDisposeHandle(&text);
    return;
  }
  // chars points into the handle, and drawing can move memory, so it stays locked until the end.
  // The cases below must break and not return, or the handle would stay locked and allocated.
  ChartHLock(text);
  const auto* chars = reinterpret_cast<const UInt8*>(*text);
  const SInt16 n = SInt16(size);
  const bool hasH = centreH != kChartNoCentre;
  const bool hasV = centreV != kChartNoCentre;

  SInt16 left = 0;
  SInt16 top = 0;
  SInt32 heightUsed = 0;
  SInt32 extentWidth = 0;
  bool known = true;
  switch (style.orientation) {
    case kChartLabelHorizontal:
    case kChartLabelStaggered:
    case kChartLabelWrapped: {
      SInt32 tw = TextWidth(chars, 0, n);
      SInt16 height = lineHeight;
      const bool wrapped = style.orientation == kChartLabelWrapped && tw > maxWidth;
      if (wrapped) {
        // A maximum of 100 wraps at 94. That width, and not the widest line's, also places the
        // text and becomes the extent's width.
        tw = SInt32(maxWidth) - 6;
        ChartMeasureWrappedText(area, nullptr, &height, Clamp16(tw), chars, n);
      }
      // A given centre wins over the placement; without one, placement 1 aligns to the box's right
      // edge and the others to its left.
      if (hasH)
        left = RoundedStart(centreH, tw);
      else if (style.placement == 1)
        left = Clamp16(SInt32(box.right) - tw);
      else
        left = box.left;
      top = hasV ? RoundedStart(centreV, height) : box.top;
      if (draw) {
        if (wrapped) {
          const Rect r{top, left, Clamp16(SInt32(top) + height), Clamp16(SInt32(left) + tw)};
          // r is as wide as the width just measured, so the lines break as the height assumed.
          TETextBox(chars, n, &r, teCenter);
        } else {
          MoveTo(left, Clamp16(SInt32(top) + ascent));
          DrawText(chars, 0, n);
        }
      }
      heightUsed = height;
      extentWidth = tw;
      break;
    }
    case kChartLabelStacked: {
      // The width of an M stands for the column, whatever the characters' real widths.
      const SInt16 cell = CharWidth('M');
      heightUsed = SInt32(lineHeight) * n;
      const Fixed ch = hasH ? centreH : Middle(box.left, box.right);
      left = RoundedStart(ch, cell);
      top = hasV ? RoundedStart(centreV, heightUsed) : box.top;
      if (draw) heightUsed = ChartDrawStackedText(area, top, ch, ascent, lineHeight, n, chars);
      extentWidth = cell;
      break;
    }
    case kChartLabelReadsDown:
    case kChartLabelReadsUp: {
      const SInt32 tw = SInt32(TextWidth(chars, 0, n)) + 2;
      // A quarter turn swaps the roles: the text's length is the height, and the line height is
      // the width.
      heightUsed = tw;
      extentWidth = lineHeight;
      const Fixed ch = hasH ? centreH : Middle(box.left, box.right);
      left = RoundedStart(ch, lineHeight);
      Fixed cv = centreV;
      if (hasV) {
        top = RoundedStart(centreV, tw);
      } else {
        top = box.top;
        // The rotation needs a centre, so one is derived from the box's top: top 20 and length 50
        // give 20 + 25 = 45.0.
        cv = Fixed(std::clamp<SInt64>((SInt64(box.top) << 16) + SInt64(tw) * 32768, -0x7FFF0000LL,
                                      0x7FFF0000LL));
      }
      // Drawing replaces the measured height with the drawn one, which is 0 when no bitmap could
      // be made.
      if (draw)
        heightUsed = ChartDrawRotatedText(area, style.orientation == kChartLabelReadsDown ? 0 : 1,
                                          ch, cv, ascent, Clamp16(tw), lineHeight, n, chars);
      break;
    }
    default: known = false; break;  // no extent is defined for other orientations
  }
  if (known && extent)
    *extent =
        Rect{top, left, Clamp16(SInt32(top) + heightUsed), Clamp16(SInt32(left) + extentWidth)};
  ChartHUnlock(text);
  ChartDisposeHandle(&text);
}
