/*
 * Paints rectangles, regions, spans and bit masks into a port's pixels with an ink in a transfer
 * mode. A fill first finds the area it may touch: one rectangle where the shape, the clip and the
 * visible region allow it, else a clip region cut into rectangles; bit masks take the region way
 * at once. It then makes one RowPainter, which turns the port's colours, the ink and the mode into
 * and-xor steps, and hands it runs that are already clipped, since the painter checks no bounds.
 * Boolean modes work on raw pixel values by depth, arithmetic modes go through ModeColor pixel by
 * pixel, and hilite swaps two pixel values.
 */
#include "platform/draw/Fill.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/draw/PixelOps.h"
#include "platform/draw/PortState.h"

namespace platform::draw {

namespace {

// A boolean mode with a given source ink, as one and-xor step on ink
// values: d' = (d & a) ^ x.
struct AndXor {
  // Destination bits that are kept. Where it is 0 the old pixel has no say, which lets the
  // painters fill without reading.
  UInt32 a;
  // Bits flipped after the masking.
  UInt32 x;
};

// Only the low two bits of op count, so modes 0, 4, 8 and 12 all give the copy step; the not-forms
// are made by the caller changing s. Or works because the source bits are cleared first and then
// flipped on: d = 0101, s = 0011 gives (0101 & 1100) ^ 0011 = 0111.
AndXor InkStep(int op, UInt32 s, UInt32 mask) {
  switch (op & 3) {
    case 0: return {0, s & mask};          // copy
    case 1: return {~s & mask, s & mask};  // or
    case 2: return {mask, s & mask};       // xor
    default: return {~s & mask, 0};        // bic
  }
}

// The same step on raw pixel values: direct values are the complement of
// their ink.
AndXor RawStep(const PixelView& v, AndXor ink) {
  // Indexed values are their own ink, so the step holds as it is.
  if (!v.Direct()) return ink;
  const UInt32 m = v.Mask();
  // Complementing both input and output leaves the and part alone and flips x wherever a is 0.
  // Copying black at 32 bits has ink 0xFFFFFF, so a = 0 and x = 0xFFFFFF ^ 0xFFFFFF = 0, the raw
  // value of black.
  return {ink.a, (ink.x ^ (m & ~ink.a)) & m};
}

// 32-bit pixels as memory words: 0x00RRGGBB as the bytes 00 RR GG BB.
UInt32 MemoryWord(UInt32 value) {
  // Building the word from bytes keeps the layout right on either byte order. The first byte is 0
  // for both parts of a step, so painting a pixel also clears its unused byte.
  UInt8 b[4] = {0, UInt8(value >> 16), UInt8(value >> 8), UInt8(value)};
  UInt32 w;
  std::memcpy(&w, b, 4);
  return w;
}

// The first column from x (bit index within a mask row) whose bit is
// `value`, else end.
SInt32 NextMaskBit(const UInt64* row, SInt32 x, SInt32 end, bool value) {
  // Keeps the first word from being read when the range is empty; x must not be negative.
  if (x >= end) return end;
  SInt32 i = x / 64;
  // A search for a clear bit looks for a set one in the inverted word. Bits below x are masked
  // off, so the answer cannot lie before the start.
  UInt64 w = (value ? row[i] : ~row[i]) & (~UInt64(0) << (x % 64));
  while (w == 0) {
    // Stops before loading a word that begins at or past end, so the row is not read beyond its
    // last needed word. For bits 60 to 69 set, a search for a clear bit from 60 finds none in word
    // 0 and gets 64 + 6 = 70 from word 1.
    if (++i * 64 >= end) return end;
    w = value ? row[i] : ~row[i];
  }
  // The hit may lie past end within the last word, hence the cap.
  return std::min<SInt32>(i * 64 + std::countr_zero(w), end);
}

UInt8 RotateLeft8(UInt8 v, int n) {
  n &= 7;
  return n ? UInt8((v << n) | (v >> (8 - n))) : v;
}

// Paints runs of one row of the port's pixels with one ink in one mode.
class RowPainter {
 public:
  // Settles the ink, the mode and the colour conversions once, so that the per-row calls need only
  // pick a step. The order counts: the mode is rewritten before it is classed, and the ink is
  // reduced to its final kind before steps are made for it.
  RowPainter(GrafPtr port, const PixelView& view, const Ink& ink, SInt16 mode)
      : port_(port), v_(view), ink_(ink), mode_(mode) {
    // Must come before the next line: 64 lies outside 0 to 15 and DrawsNothing would reject it.
    if (mode == ditherCopy) mode_ = srcCopy;
    boolean_ = mode_ >= 0 && mode_ < 16;
    const UInt32 m = v_.Mask();
    fgColor_ = port->rgbFgColor;
    bkColor_ = port->rgbBkColor;
    fgInk_ = InkOfPixel(v_, PixelOfColor(v_, fgColor_));
    bgInk_ = InkOfPixel(v_, PixelOfColor(v_, bkColor_));
    notForm_ = boolean_ && (mode_ & 4) != 0;
    if (ink_.kind == Ink::Kind::kPixPat && ink_.pixPat && *ink_.pixPat &&
        ((**ink_.pixPat).patType == kOldPixPat || !(**ink_.pixPat).patMap)) {
      // A plain pattern in a pixel pattern's clothes.
      ink_.kind = Ink::Kind::kPattern;
      ink_.pattern = (**ink_.pixPat).pat1Data;
    }
    // The view must have a width and a height, because PixPatColor takes remainders by them.
    if (ink_.kind == Ink::Kind::kPixPat &&
        !(ink_.pixPat &&
          ViewOfBits(reinterpret_cast<const BitMap*>(*(**ink_.pixPat).patMap), &patView_) &&
          patView_.Width() > 0 && patView_.Height() > 0))
      ink_ = Ink{};  // an unreadable pattern paints as the plain black one
    if (ink_.kind == Ink::Kind::kPattern) {
      // A not-form exchanges the inks of ones and zeros: notPatCopy with a solid black pattern on
      // a white back colour paints white.
      UInt32 one = fgInk_, zero = bgInk_;
      if (notForm_) std::swap(one, zero);
      stepOne_ = RawStep(v_, InkStep(mode_, one, m));
      stepZero_ = RawStep(v_, InkStep(mode_, zero, m));
    } else if (ink_.kind == Ink::Kind::kInvert) {
      // An inversion is an xor with all ones. Both steps are alike, so the pattern bit does not
      // matter, and the port's colours play no part.
      stepOne_ = stepZero_ = RawStep(v_, InkStep(2, m, m));
      boolean_ = boolean_ || mode_ == hilite;
      // Hilite is kept so that Paint can send it to PaintHilite; the boolean modes all become xor
      // here.
      if (mode_ != hilite) mode_ = patXor;
    }
  }

  // Meant to be asked before painting, so that a fill with no effect ends without walking its
  // rows. It sees the mode as the constructor left it, with ditherCopy already turned into
  // srcCopy.
  bool DrawsNothing() const {
    return (mode_ >= 16 && mode_ < 32) ||
           (mode_ > adMin && mode_ != grayishTextOr && mode_ != hilite);
  }

  // Paints the set bits of a mask row within columns [x0, x1) of row y
  // (local coordinates already clipped); bit i of the row is column
  // maskLeft + i. A solid ink on 32 bits takes one and-xor step per set
  // pixel; anything else goes run by run through Paint.
  void PaintBits(SInt32 y, const UInt64* bits, SInt32 maskLeft, SInt32 x0, SInt32 x1) {
    // x0 must not lie left of maskLeft, or the bit indexes below would be negative.
    if (x0 >= x1) return;
    const SInt32 i0 = x0 - maskLeft, i1 = x1 - maskLeft;
    const UInt8 patRow = ink_.kind == Ink::Kind::kPattern ? ink_.pattern.pat[y & 7] : 0xFF;
    // The direct way needs one step for the whole row, so the pattern row must be all ones or all
    // zeros; a mixed row would need a step chosen by column.
    const bool steps = mode_ != hilite && boolean_ && mode_ != grayishTextOr &&
                       ink_.kind != Ink::Kind::kPixPat && v_.depth == 32 &&
                       (patRow == 0xFF || patRow == 0x00);
    if (!steps) {
      SInt32 i = NextMaskBit(bits, i0, i1, true);
      while (i < i1) {
        const SInt32 end = NextMaskBit(bits, i, i1, false);
        Paint(y, maskLeft + i, maskLeft + end);
        i = NextMaskBit(bits, end, i1, true);
      }
      return;
    }
    const AndXor s = patRow ? stepOne_ : stepZero_;
    const UInt32 a = MemoryWord(s.a), x = MemoryWord(s.x);
    auto* p = reinterpret_cast<UInt32*>(v_.base + SInt64(y - v_.bounds.top) * v_.rowBytes);
    // May be negative when the mask starts left of the pixels. With maskLeft = -7 and pixels from
    // 0, a run clipped to x0 = 0 starts at bit 7, and -7 + 7 is pixel 0.
    const SInt32 origin = maskLeft - v_.bounds.left;  // the pixel of bit 0
    const SInt32 last = (i1 - 1) / 64;
    for (SInt32 k = i0 / 64; k <= last; ++k) {
      UInt64 w = bits[k];
      // Drops the bits left of the run in its first word.
      if (k == i0 / 64) w &= ~UInt64(0) << (i0 % 64);
      // Drops the bits right of the run in its last word. When i1 is a multiple of 64 the word is
      // used whole; without the test the mask would be 0 and lose all of it.
      if (k == last && i1 % 64) w &= (UInt64(1) << (i1 % 64)) - 1;
      while (w) {
        UInt32& pixel = p[origin + k * 64 + std::countr_zero(w)];
        pixel = (pixel & a) ^ x;
        // Clears the lowest set bit, so the loop runs once per painted pixel.
        w &= w - 1;
      }
    }
  }

  // Paints columns [x0, x1) of row y, local coordinates already clipped.
  void Paint(SInt32 y, SInt32 x0, SInt32 x1) {
    if (x0 >= x1) return;
    const SInt32 row = y - v_.bounds.top;
    const SInt32 c0 = x0 - v_.bounds.left;
    const SInt32 c1 = x1 - v_.bounds.left;
    // Hilite comes first because an invert ink in that mode also counts as boolean and would
    // otherwise be painted with its xor step.
    if (mode_ == hilite) return PaintHilite(y, row, c0, c1);
    if (!boolean_ || mode_ == grayishTextOr) return PaintColors(y, row, c0, c1);
    if (ink_.kind == Ink::Kind::kPixPat) return PaintPixPat(y, row, c0, c1);
    const UInt8 patRow = ink_.kind == Ink::Kind::kPattern ? ink_.pattern.pat[y & 7] : 0xFF;
    switch (v_.depth) {
      case 32: return Paint32(patRow, row, c0, c1);
      case 8: return Paint8(patRow, row, c0, c1);
      case 1: return Paint1(patRow, row, c0, c1);
      default: return PaintGeneric(patRow, row, c0, c1);
    }
  }

 private:
  bool PatternBit(UInt8 patRow, SInt32 c) const {
    // Back to the local column, since patterns follow local coordinates. Bit 7 is the leftmost,
    // and the mask works below zero too: -11 & 7 is 5, which picks bit 2.
    const SInt32 x = c + v_.bounds.left;
    return ((patRow >> (7 - (x & 7))) & 1) != 0;
  }

  void Paint32(UInt8 patRow, SInt32 row, SInt32 c0, SInt32 c1) {
    auto* p = reinterpret_cast<UInt32*>(v_.base + SInt64(row) * v_.rowBytes) + c0;
    const SInt32 n = c1 - c0;
    if (patRow == 0xFF || patRow == 0x00) {
      const AndXor s = patRow ? stepOne_ : stepZero_;
      const UInt32 a = MemoryWord(s.a), x = MemoryWord(s.x);
      // A copy does not depend on the old pixels, so they are filled without being read.
      if (a == 0) {
        std::fill_n(p, n, x);
      } else {
        for (SInt32 i = 0; i < n; ++i) p[i] = (p[i] & a) ^ x;
      }
      return;
    }
    // Steps for the eight columns from c0 on. The pattern repeats every eight, so i & 7 stays
    // right wherever the run starts.
    UInt32 a[8], x[8];
    for (int k = 0; k < 8; ++k) {
      const AndXor s = PatternBit(patRow, c0 + k) ? stepOne_ : stepZero_;
      a[k] = MemoryWord(s.a);
      x[k] = MemoryWord(s.x);
    }
    for (SInt32 i = 0; i < n; ++i) p[i] = (p[i] & a[i & 7]) ^ x[i & 7];
  }

  void Paint8(UInt8 patRow, SInt32 row, SInt32 c0, SInt32 c1) {
    UInt8* p = v_.base + SInt64(row) * v_.rowBytes + c0;
    const SInt32 n = c1 - c0;
    if (patRow == 0xFF || patRow == 0x00) {
      const AndXor s = patRow ? stepOne_ : stepZero_;
      if (s.a == 0) {
        // The step's x fits a byte, as it was masked to the depth's values.
        std::memset(p, int(s.x), size_t(n));
      } else {
        for (SInt32 i = 0; i < n; ++i) p[i] = UInt8((p[i] & s.a) ^ s.x);
      }
      return;
    }
    UInt8 a[8], x[8];
    for (int k = 0; k < 8; ++k) {
      const AndXor s = PatternBit(patRow, c0 + k) ? stepOne_ : stepZero_;
      a[k] = UInt8(s.a);
      x[k] = UInt8(s.x);
    }
    for (SInt32 i = 0; i < n; ++i) p[i] = UInt8((p[i] & a[i & 7]) ^ x[i & 7]);
  }

  void Paint1(UInt8 patRow, SInt32 row, SInt32 c0, SInt32 c1) {
    // Eight pixels a byte: the pattern turned to the map's byte grid.
    const UInt8 pat = RotateLeft8(patRow, v_.bounds.left & 7);
    // At this depth a step's parts are 0 or 1. They are widened to whole bytes, and each pattern
    // bit then picks the first step or the second for its pixel.
    const UInt8 a = UInt8((pat & (stepOne_.a ? 0xFF : 0)) | (~pat & (stepZero_.a ? 0xFF : 0)));
    const UInt8 x = UInt8((pat & (stepOne_.x ? 0xFF : 0)) | (~pat & (stepZero_.x ? 0xFF : 0)));
    UInt8* line = v_.base + SInt64(row) * v_.rowBytes;
    SInt32 first = c0 >> 3;
    const SInt32 last = (c1 - 1) >> 3;
    for (SInt32 b = first; b <= last; ++b) {
      // Marks the pixels of a byte that lie outside the run and must survive. A run inside one
      // byte takes both masks: from 3 to 5 keeps 0xE0 on the left and 0x07 on the right.
      UInt8 keep = 0;
      if (b == first) keep = UInt8(keep | (0xFF00 >> (c0 & 7)));
      if (b == last) keep = UInt8(keep | (0xFF >> (((c1 - 1) & 7) + 1)));
      const UInt8 painted = UInt8((line[b] & a) ^ x);
      line[b] = UInt8((line[b] & keep) | (painted & ~keep));
    }
  }

  // Serves the depths without a routine of their own, one pixel at a time.
  void PaintGeneric(UInt8 patRow, SInt32 row, SInt32 c0, SInt32 c1) {
    for (SInt32 c = c0; c < c1; ++c) {
      const AndXor s = PatternBit(patRow, c) ? stepOne_ : stepZero_;
      WritePixel(v_, c, row, (ReadPixel(v_, c, row) & s.a) ^ s.x);
    }
  }

  // The pixel pattern's colour at a pixel, aligned to the local origin.
  RGBColor PixPatColor(SInt32 y, SInt32 c) const {
    const SInt32 x = c + v_.bounds.left;
    const SInt32 w = patView_.Width(), h = patView_.Height();
    // The remainder of a negative number is negative, so the width is added before a second one:
    // -3 in a width of 8 gives 5.
    const SInt32 px = ((x % w) + w) % w, py = ((y % h) + h) % h;
    return ColorOfPixel(patView_, ReadPixel(patView_, px, py));
  }

  void PaintPixPat(SInt32 y, SInt32 row, SInt32 c0, SInt32 c1) {
    const UInt32 m = v_.Mask();
    for (SInt32 c = c0; c < c1; ++c) {
      // The source changes with each pixel, so its step cannot be made ahead as for plain
      // patterns. The colour is brought to the port's depth first, since the pattern's pixel map
      // may differ from it.
      UInt32 s = InkOfPixel(v_, PixelOfColor(v_, PixPatColor(y, c)));
      if (notForm_) s = ~s & m;
      const AndXor step = RawStep(v_, InkStep(mode_, s, m));
      WritePixel(v_, c, row, (ReadPixel(v_, c, row) & step.a) ^ step.x);
    }
  }

  // The colour the ink gives a pixel, or false where it gives none.
  bool SourceColor(SInt32 y, SInt32 c, RGBColor* out) const {
    switch (ink_.kind) {
      case Ink::Kind::kPixPat: *out = PixPatColor(y, c); return true;
      case Ink::Kind::kInvert: *out = RGBColor{0, 0, 0}; return true;
      default: break;
    }
    const bool bit = PatternBit(ink_.pattern.pat[y & 7], c);
    // The test uses local coordinates, so separate runs share one checkerboard: with a solid
    // pattern, pixels 0,0 and 1,1 are painted and 1,0 is not.
    if (mode_ == grayishTextOr) {
      // Dimmed: the ones of the pattern on every other pixel, in the fore
      // colour; nothing elsewhere.
      if (!bit || ((c + v_.bounds.left + y) & 1)) return false;
      *out = fgColor_;
      return true;
    }
    *out = bit ? fgColor_ : bkColor_;
    return true;
  }

  void PaintColors(SInt32 y, SInt32 row, SInt32 c0, SInt32 c1) {
    const ModeColors colors{fgColor_, bkColor_, port_->rgbOpColor, HiliteOf(port_)};
    // ModeColor has no case for grayishTextOr. SourceColor has already left out the dimmed pixels,
    // so the rest are plainly copied.
    const SInt16 mode = mode_ == grayishTextOr ? SInt16(srcCopy) : mode_;
    for (SInt32 c = c0; c < c1; ++c) {
      RGBColor src;
      if (!SourceColor(y, c, &src)) continue;
      RGBColor out;
      const RGBColor dst = ColorOfPixel(v_, ReadPixel(v_, c, row));
      if (!ModeColor(mode, src, dst, colors, &out)) continue;
      WritePixel(v_, c, row, PixelOfColor(v_, out));
    }
  }

  void PaintHilite(SInt32 y, SInt32 row, SInt32 c0, SInt32 c1) {
    // Both colours are compared as pixel values of this depth, so colours that round to the same
    // value count as equal.
    const UInt32 back = PixelOfColor(v_, bkColor_);
    const UInt32 lit = PixelOfColor(v_, HiliteOf(port_));
    const UInt8 patRow = ink_.kind == Ink::Kind::kPattern ? ink_.pattern.pat[y & 7] : 0xFF;
    for (SInt32 c = c0; c < c1; ++c) {
      // Zeros of a plain pattern leave the pixel alone; the other inks cover the whole run.
      if (ink_.kind == Ink::Kind::kPattern && !PatternBit(patRow, c)) continue;
      const UInt32 d = ReadPixel(v_, c, row);
      if (d == back)
        WritePixel(v_, c, row, lit);
      else if (d == lit)
        WritePixel(v_, c, row, back);
    }
  }

  // Still read while painting, for the op and hilite colours, so the port must outlive the
  // painter.
  GrafPtr port_;
  PixelView v_;
  Ink ink_;
  // The mode after the constructor's changes, not always the one passed in.
  SInt16 mode_;
  bool boolean_ = false;
  bool notForm_ = false;
  RGBColor fgColor_{}, bkColor_{};
  UInt32 fgInk_ = 0, bgInk_ = 0;
  // Steps on raw pixel values for pattern ones and zeros; not set for a pixel pattern.
  AndXor stepOne_{0, 0}, stepZero_{0, 0};
  PixelView patView_;
};

}  // namespace

RGBColor HiliteOf(GrafPtr port) {
  if (port && port->ownHilite) return port->rgbHiliteColor;
  RGBColor c;
  LMGetHiliteRGB(&c);
  return c;
}

namespace {

// Needs lo <= hi and limits within 0 to 65535, as both callers give.
UInt16 Pin(SInt32 v, SInt32 lo, SInt32 hi) { return UInt16(std::clamp(v, lo, hi)); }

}  // namespace

// Works on 16-bit components, before any rounding to a depth. False means the pixel is to stay as
// it is, and out is then not to be used.
bool ModeColor(SInt16 mode, const RGBColor& s, const RGBColor& d, const ModeColors& k,
               RGBColor* out) {
  // Calls fn with source, destination and op component, in that order, for red, green and blue.
  auto each = [&](auto fn) {
    *out = RGBColor{fn(s.red, d.red, k.op.red), fn(s.green, d.green, k.op.green),
                    fn(s.blue, d.blue, k.op.blue)};
    return true;
  };
  switch (mode) {
    case srcCopy:
    case patCopy:
    case ditherCopy: *out = s; return true;
    // The products pass 32 bits, hence SInt64. Source 0x8080 over 0x2020 with weight 0x8000 gives
    // 1347411936 / 65535 = 20560, or 0x5050.
    case blend:
      // The op colour weighs the source, component by component.
      return each(
          [](SInt64 a, SInt64 b, SInt64 w) { return UInt16((a * w + b * (65535 - w)) / 65535); });
    // The op colour is a ceiling: 0x2020 + 0xF0F0 under 0x8000 gives 0x8000.
    case addPin: return each([](SInt32 a, SInt32 b, SInt32 pin) { return Pin(a + b, 0, pin); });
    case addOver: return each([](SInt32 a, SInt32 b, SInt32) { return UInt16((a + b) & 0xFFFF); });
    // Destination minus source, with the op colour as the floor: 0x8080 - 0xF0F0 is negative and
    // becomes the floor.
    case subPin: return each([](SInt32 a, SInt32 b, SInt32 pin) { return Pin(b - a, pin, 65535); });
    // Pattern zeros carry the back colour itself, so they match exactly and are skipped.
    case transparent:
      if (s.red == k.back.red && s.green == k.back.green && s.blue == k.back.blue) return false;
      *out = s;
      return true;
    case addMax: return each([](SInt32 a, SInt32 b, SInt32) { return UInt16(std::max(a, b)); });
    case subOver: return each([](SInt32 a, SInt32 b, SInt32) { return UInt16((b - a) & 0xFFFF); });
    case adMin: return each([](SInt32 a, SInt32 b, SInt32) { return UInt16(std::min(a, b)); });
    default: return false;
  }
}

Ink PatternInk(const Pattern& pat) {
  Ink ink;
  ink.kind = Ink::Kind::kPattern;
  ink.pattern = pat;
  return ink;
}

// The ink holds the handle itself, so the pattern must stay alive until the fill is done.
Ink PixPatInk(PixPatHandle pp) {
  Ink ink;
  ink.kind = Ink::Kind::kPixPat;
  ink.pixPat = pp;
  return ink;
}

Ink InvertInk() {
  Ink ink;
  ink.kind = Ink::Kind::kInvert;
  return ink;
}

Ink PenInk(CGrafPtr port) {
  if (!port) return Ink{};
  if (port->pnPixPat) return PixPatInk(port->pnPixPat);
  return PatternInk(port->pen.pnPat);
}

Ink BackInk(CGrafPtr port) {
  if (!port) return Ink{};
  if (port->bkPixPat) return PixPatInk(port->bkPixPat);
  return PatternInk(port->bkPat);
}

// Has a side effect, so it is to be called once per invert: after a call that returns hilite, the
// next returns patXor unless the bit is cleared between them.
SInt16 TakeInvertMode() {
  const UInt8 mode = LMGetHiliteMode();
  if (mode & (1u << pHiliteBit)) return patXor;
  LMSetHiliteMode(UInt8(mode | (1u << pHiliteBit)));
  return hilite;
}

// Null only when no region could be made; no pixels or no overlap gives an empty region instead.
// The fills here test the port with IsValidPort before calling.
RgnHandle NewDrawingClip(CGrafPtr port) {
  RgnHandle clip = NewRgn();
  if (!clip) return nullptr;
  PixMapHandle pm = PortPixels(port);
  if (!pm) return clip;
  Rect area = PortRect(port);
  const Rect bounds = (**pm).bounds;
  if (!SectRect(&area, &bounds, &area)) return clip;
  RectRgn(clip, &area);
  SectRgn(clip, port->clip, clip);
  if (port->visRgn) SectRgn(clip, port->visRgn, clip);
  return clip;
}

namespace {

void PaintRects(CGrafPtr port, const std::vector<Rect>& rects, const Ink& ink, SInt16 mode) {
  PixelView view;
  if (!ViewOfPort(port, &view)) return;
  RowPainter painter(port, view, ink, mode);
  if (painter.DrawsNothing()) return;
  for (const Rect& r : rects)
    for (SInt32 y = r.top; y < r.bottom; ++y) painter.Paint(y, r.left, r.right);
}

// When the port's clip and its visible region are single rectangles (the
// usual case: a frame clipped to itself), the area a rectangle covers is
// its intersection with them and with the port's rectangle and pixels,
// found without building a region. False when either is not a rectangle.
bool RectangularDrawingArea(CGrafPtr port, const Rect& shape, Rect* out) {
  // A true answer means the area is known, not that there is any: it may be empty, so callers test
  // it with EmptyRect.
  if (!IsRegionRectangular(port->clip)) return false;
  if (port->visRgn && !IsRegionRectangular(port->visRgn)) return false;
  PixMapHandle pm = PortPixels(port);
  if (!pm) return false;
  Rect area = PortRect(port), part;
  SectRect(&area, &(**pm).bounds, &area);
  SectRect(&area, &shape, &area);
  SectRect(&area, GetRegionBounds(port->clip, &part), &area);
  if (port->visRgn) SectRect(&area, GetRegionBounds(port->visRgn, &part), &area);
  *out = area;
  return true;
}

void PaintRect(CGrafPtr port, const Rect& r, const Ink& ink, SInt16 mode) {
  if (EmptyRect(&r)) return;
  PixelView view;
  if (!ViewOfPort(port, &view)) return;
  RowPainter painter(port, view, ink, mode);
  if (painter.DrawsNothing()) return;
  for (SInt32 y = r.top; y < r.bottom; ++y) painter.Paint(y, r.left, r.right);
}

// Hands `paint` a painter for the port and the rectangles of its drawing clip, top to bottom;
// nothing happens when the clip is empty or the ink and mode would leave every pixel as it is.
template <typename PaintFn>
void PaintWithinClip(CGrafPtr port, const Ink& ink, SInt16 mode, PaintFn&& paint) {
  RgnHandle area = NewDrawingClip(port);
  if (!area) return;
  const std::vector<Rect> clip = platform::RegionRects(area);
  // The rectangles are copied out by now, so the region can go before the early returns below.
  DisposeRgn(area);
  PixelView view;
  if (clip.empty() || !ViewOfPort(port, &view)) return;
  RowPainter painter(port, view, ink, mode);
  if (painter.DrawsNothing()) return;
  paint(painter, clip);
}

}  // namespace

void FillRect(CGrafPtr port, const Rect& r, const Ink& ink, SInt16 mode) {
  if (!IsValidPort(port) || EmptyRect(&r)) return;
  Rect simple;
  // A false answer may also mean a port without pixels; the region way then gets an empty clip and
  // paints nothing.
  if (RectangularDrawingArea(port, r, &simple)) {
    PaintRect(port, simple, ink, mode);
    return;
  }
  RgnHandle area = NewDrawingClip(port);
  if (!area) return;
  RgnHandle shape = NewRgn();
  if (shape) {
    RectRgn(shape, &r);
    SectRgn(area, shape, area);
    PaintRects(port, platform::RegionRects(area), ink, mode);
    DisposeRgn(shape);
  }
  DisposeRgn(area);
}

void FillRegion(CGrafPtr port, RgnHandle rgn, const Ink& ink, SInt16 mode) {
  if (!IsValidPort(port) || !rgn) return;
  Rect simple, bounds;
  if (IsRegionRectangular(rgn) &&
      RectangularDrawingArea(port, *GetRegionBounds(rgn, &bounds), &simple)) {
    PaintRect(port, simple, ink, mode);
    return;
  }
  RgnHandle area = NewDrawingClip(port);
  if (!area) return;
  SectRgn(area, rgn, area);
  PaintRects(port, platform::RegionRects(area), ink, mode);
  DisposeRgn(area);
}

void FillSpans(CGrafPtr port, const Span* spans, std::size_t count, const Ink& ink, SInt16 mode) {
  if (!IsValidPort(port) || !spans || count == 0) return;
  // Within a rectangular clip the spans are cut to one rectangle, with no
  // region made for the clip.
  SInt32 top = INT32_MAX, bottom = INT32_MIN, left = INT32_MAX, right = INT32_MIN;
  for (std::size_t i = 0; i < count; ++i) {
    top = std::min(top, spans[i].y);
    bottom = std::max(bottom, spans[i].y + 1);
    left = std::min(left, spans[i].left);
    right = std::max(right, spans[i].right);
  }
  // A Rect holds 16-bit coordinates. Clamping loses no pixel, because the port's own rectangles
  // have the same range: a left of -100000 becomes -32768.
  const auto word = [](SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); };
  const Rect bounds{word(top), word(left), word(bottom), word(right)};
  Rect simple;
  if (RectangularDrawingArea(port, bounds, &simple)) {
    if (EmptyRect(&simple)) return;
    PixelView view;
    if (!ViewOfPort(port, &view)) return;
    RowPainter painter(port, view, ink, mode);
    if (painter.DrawsNothing()) return;
    for (std::size_t i = 0; i < count; ++i) {
      const Span& s = spans[i];
      if (s.y < simple.top || s.y >= simple.bottom) continue;
      const SInt32 x0 = std::max<SInt32>(s.left, simple.left);
      const SInt32 x1 = std::min<SInt32>(s.right, simple.right);
      // Also drops reversed spans and those wholly outside, whose cut ends meet or cross.
      if (x0 < x1) painter.Paint(s.y, x0, x1);
    }
    return;
  }
  PaintWithinClip(port, ink, mode, [&](RowPainter& painter, const std::vector<Rect>& clip) {
    for (std::size_t i = 0; i < count; ++i) {
      const Span& s = spans[i];
      // The clip's rectangles come top to bottom: skip those above the row.
      auto it = std::lower_bound(clip.begin(), clip.end(), s.y,
                                 [](const Rect& r, SInt32 y) { return r.bottom <= y; });
      // Several rectangles can share a row, so the walk goes on until one starts below it. With a
      // clip of columns 0 to 50 and 63 to 130, a span from 40 to 70 paints 40 to 50 and 63 to 70.
      for (; it != clip.end() && it->top <= s.y; ++it) {
        if (s.y >= it->bottom) continue;
        painter.Paint(s.y, std::max<SInt32>(s.left, it->left),
                      std::min<SInt32>(s.right, it->right));
      }
    }
  });
}

void FillBitMask(CGrafPtr port, const BitMask& mask, const Ink& ink, SInt16 mode) {
  if (!IsValidPort(port) || !mask.bits || mask.width <= 0 || mask.height <= 0) return;
  PaintWithinClip(port, ink, mode, [&](RowPainter& painter, const std::vector<Rect>& clip) {
    const SInt32 right = mask.left + mask.width, bottom = mask.top + mask.height;
    // The clip's rectangles do not overlap: each pixel is painted once.
    for (const Rect& r : clip) {
      const SInt32 top = std::max<SInt32>(r.top, mask.top);
      const SInt32 below = std::min<SInt32>(r.bottom, bottom);
      // Cutting to the mask's own left edge keeps PaintBits from a negative bit index, and cutting
      // to its right edge keeps the bits past width unread.
      const SInt32 x0 = std::max<SInt32>(r.left, mask.left);
      const SInt32 x1 = std::min<SInt32>(r.right, right);
      if (x0 >= x1) continue;
      for (SInt32 y = top; y < below; ++y)
        painter.PaintBits(y, mask.bits + SInt64(y - mask.top) * mask.words, mask.left, x0, x1);
    }
  });
}

}  // namespace platform::draw
