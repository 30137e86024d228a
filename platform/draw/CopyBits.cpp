// Copying pixels between maps: every depth to every depth through the
// colour tables, scaling by nearest neighbour, masks, overlap; ditherCopy
// of deeper pixels into a one-bit map dithers (OrderedDither.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/draw/Fill.h"
#include "platform/draw/OrderedDither.h"
#include "platform/draw/PictureRecorder.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/PortState.h"

namespace platform::draw {

namespace {

struct CopyMaskSource {
  PixelView view;
  Rect rect{0, 0, 0, 0};
  bool present = false;
};

struct CopyJob {
  PixelView src;
  PixelView dst;
  Rect srcRect;
  Rect dstRect;
  SInt16 mode;
  ModeColors colors;
  CopyMaskSource mask;
  bool deepMask = false;  // blend by the mask's darkness
};

bool SameTable(const PixelView& a, const PixelView& b) {
  if (a.depth != b.depth) return false;
  if (a.Direct()) return true;
  const ColorTable& ta = TableOf(a);
  const ColorTable& tb = TableOf(b);
  return &ta == &tb || (ta.ctSeed == tb.ctSeed && ta.ctSize == tb.ctSize);
}

// The source column or row a destination one takes (nearest neighbour).
SInt32 SourceAt(SInt32 d, SInt32 dstStart, SInt32 dstSize, SInt32 srcStart, SInt32 srcSize) {
  return srcStart + SInt32(SInt64(d - dstStart) * srcSize / dstSize);
}

class Copier {
 public:
  explicit Copier(const CopyJob& job) : j_(job) {
    mode_ = job.mode == ditherCopy ? SInt16(srcCopy) : job.mode;
    boolean_ = mode_ >= 0 && mode_ < 16;
    notForm_ = boolean_ && (mode_ & 4) != 0;
    oneBitSource_ = j_.src.depth == 1;
    dither_ = job.mode == ditherCopy && j_.dst.depth == 1 && !oneBitSource_;
    sameValues_ = SameTable(j_.src, j_.dst);
    fgInk_ = InkOfPixel(j_.dst, PixelOfColor(j_.dst, j_.colors.fore));
    bgInk_ = InkOfPixel(j_.dst, PixelOfColor(j_.dst, j_.colors.back));
    srcW_ = SInt32(j_.srcRect.right) - j_.srcRect.left;
    srcH_ = SInt32(j_.srcRect.bottom) - j_.srcRect.top;
    dstW_ = SInt32(j_.dstRect.right) - j_.dstRect.left;
    dstH_ = SInt32(j_.dstRect.bottom) - j_.dstRect.top;
  }

  bool DrawsNothing() const {
    return srcW_ <= 0 || srcH_ <= 0 || dstW_ <= 0 || dstH_ <= 0 || (mode_ >= 16 && mode_ < 32) ||
           (mode_ > adMin && mode_ != hilite && mode_ != grayishTextOr);
  }

  // Copies columns [x0, x1) of destination row y (coordinates of the
  // destination map's bounds, already clipped to them).
  void Row(SInt32 y, SInt32 x0, SInt32 x1) {
    const SInt32 sy = SourceAt(y, j_.dstRect.top, dstH_, j_.srcRect.top, srcH_);
    // What lies outside the source map is not read: those pixels stay.
    if (sy < j_.src.bounds.top || sy >= j_.src.bounds.bottom) return;
    const SInt32 srow = sy - j_.src.bounds.top;
    const SInt32 drow = y - j_.dst.bounds.top;
    if (FastRow(srow, drow, x0, x1)) return;
    for (SInt32 x = x0; x < x1; ++x) {
      const SInt32 sx = SourceAt(x, j_.dstRect.left, dstW_, j_.srcRect.left, srcW_);
      if (sx < j_.src.bounds.left || sx >= j_.src.bounds.right) continue;
      Pixel(srow, sx - j_.src.bounds.left, sy, sx, drow, x - j_.dst.bounds.left);
    }
  }

 private:
  // Same depth, same values, plain copy, no mask: whole rows, or pixel
  // by pixel from a column table when scaling.
  bool FastRow(SInt32 srow, SInt32 drow, SInt32 x0, SInt32 x1) {
    if (mode_ != srcCopy || !sameValues_ || j_.mask.present || j_.dst.depth < 8) return false;
    if (srcW_ != dstW_) return ScaledRow(srow, drow, x0, x1);
    SInt32 sx0 = x0 - j_.dstRect.left + j_.srcRect.left;
    SInt32 sx1 = x1 - j_.dstRect.left + j_.srcRect.left;
    // Only what exists in the source.
    const SInt32 cut0 = std::max<SInt32>(0, j_.src.bounds.left - sx0);
    const SInt32 cut1 = std::max<SInt32>(0, sx1 - j_.src.bounds.right);
    sx0 += cut0;
    sx1 -= cut1;
    if (sx0 >= sx1) return true;
    const SInt32 bytesPer = j_.dst.depth / 8;
    const UInt8* from =
        j_.src.base + SInt64(srow) * j_.src.rowBytes + SInt64(sx0 - j_.src.bounds.left) * bytesPer;
    UInt8* to = j_.dst.base + SInt64(drow) * j_.dst.rowBytes +
                SInt64(x0 + cut0 - j_.dst.bounds.left) * bytesPer;
    std::memmove(to, from, size_t(SInt64(sx1 - sx0) * bytesPer));
    return true;
  }

  // Destination columns [a, b) from the column table: whole words where
  // both rows are aligned for them (worlds always are).
  template <size_t N>
  void CopyColumns(const UInt8* from, UInt8* to, SInt32 a, SInt32 b) {
    const SInt32* __restrict cols = columns_.data() + (a - j_.dstRect.left);
    const SInt32 n = b - a;
    UInt8* out = to + SInt64(a - j_.dst.bounds.left) * N;
    if constexpr (N == 4) {
      if (((reinterpret_cast<uintptr_t>(from) | reinterpret_cast<uintptr_t>(out)) & 3) == 0) {
        const UInt32* __restrict f = reinterpret_cast<const UInt32*>(from);
        UInt32* __restrict t = reinterpret_cast<UInt32*>(out);
        for (SInt32 i = 0; i < n; ++i) t[i] = f[cols[i]];
        return;
      }
    }
    for (SInt32 i = 0; i < n; ++i) std::memcpy(out + SInt64(i) * N, from + SInt64(cols[i]) * N, N);
  }

  bool ScaledRow(SInt32 srow, SInt32 drow, SInt32 x0, SInt32 x1) {
    if (columns_.empty()) {
      // Each destination column's source column; those whose source
      // column lies outside the source map form the ends cut off below.
      columns_.resize(size_t(dstW_));
      validFrom_ = dstW_;
      validTo_ = 0;
      for (SInt32 dx = 0; dx < dstW_; ++dx) {
        const SInt32 sx =
            SourceAt(j_.dstRect.left + dx, j_.dstRect.left, dstW_, j_.srcRect.left, srcW_);
        const bool inside = sx >= j_.src.bounds.left && sx < j_.src.bounds.right;
        columns_[size_t(dx)] = inside ? sx - j_.src.bounds.left : 0;
        if (inside) {
          validFrom_ = std::min(validFrom_, dx);
          validTo_ = dx + 1;
        }
      }
    }
    const SInt32 a = std::max(x0, j_.dstRect.left + validFrom_);
    const SInt32 b = std::min(x1, j_.dstRect.left + validTo_);
    if (a >= b) return true;
    const UInt8* from = j_.src.base + SInt64(srow) * j_.src.rowBytes;
    UInt8* to = j_.dst.base + SInt64(drow) * j_.dst.rowBytes;
    switch (j_.dst.depth) {
      case 32: CopyColumns<4>(from, to, a, b); return true;
      case 16: CopyColumns<2>(from, to, a, b); return true;
      default: CopyColumns<1>(from, to, a, b); return true;
    }
  }

  // The source pixel's ink value in the destination's terms.
  UInt32 SourceInk(SInt32 srow, SInt32 scol, bool* oneBit) const {
    const UInt32 raw = ReadPixel(j_.src, scol, srow);
    if (oneBitSource_) {
      // Ones take the fore colour, zeros the back colour.
      *oneBit = raw != 0;
      return (raw != 0) != notForm_ ? fgInk_ : bgInk_;
    }
    const UInt32 value = sameValues_ ? raw : PixelOfColor(j_.dst, ColorOfPixel(j_.src, raw));
    const UInt32 ink = InkOfPixel(j_.dst, value);
    return notForm_ ? (~ink & j_.dst.Mask()) : ink;
  }

  RGBColor SourceColor(SInt32 srow, SInt32 scol) const {
    const UInt32 raw = ReadPixel(j_.src, scol, srow);
    if (oneBitSource_) return raw ? j_.colors.fore : j_.colors.back;
    return ColorOfPixel(j_.src, raw);
  }

  // The mask's say at a source pixel: 0 keeps the destination, 65535 takes
  // the result; for a deep mask per component.
  bool MaskAt(SInt32 sy, SInt32 sx, RGBColor* weight) const {
    *weight = RGBColor{65535, 65535, 65535};
    if (!j_.mask.present) return true;
    const SInt32 my = j_.mask.rect.top + (sy - j_.srcRect.top);
    const SInt32 mx = j_.mask.rect.left + (sx - j_.srcRect.left);
    const PixelView& mv = j_.mask.view;
    if (my < mv.bounds.top || my >= mv.bounds.bottom || mx < mv.bounds.left ||
        mx >= mv.bounds.right)
      return false;
    const UInt32 raw = ReadPixel(mv, mx - mv.bounds.left, my - mv.bounds.top);
    if (mv.depth == 1 || !j_.deepMask) {
      // A 1-bit mask (or CopyMask's) selects by its black.
      const RGBColor c = ColorOfPixel(mv, raw);
      return mv.depth == 1 ? raw != 0 : (c.red | c.green | c.blue) == 0;
    }
    // Black takes the source, white keeps the destination.
    const RGBColor c = ColorOfPixel(mv, raw);
    *weight = RGBColor{UInt16(65535 - c.red), UInt16(65535 - c.green), UInt16(65535 - c.blue)};
    return (weight->red | weight->green | weight->blue) != 0;
  }

  void Pixel(SInt32 srow, SInt32 scol, SInt32 sy, SInt32 sx, SInt32 drow, SInt32 dcol) {
    RGBColor weight;
    if (!MaskAt(sy, sx, &weight)) return;
    const bool partial = weight.red != 65535 || weight.green != 65535 || weight.blue != 65535;
    const UInt32 old = ReadPixel(j_.dst, dcol, drow);
    UInt32 result = old;
    if (mode_ == hilite) {
      bool bit = true;
      SourceInk(srow, scol, &bit);
      if (oneBitSource_ && !bit) return;
      const UInt32 back = PixelOfColor(j_.dst, j_.colors.back);
      const UInt32 lit = PixelOfColor(j_.dst, j_.colors.hilite);
      if (old == back)
        result = lit;
      else if (old == lit)
        result = back;
      else
        return;
    } else if (dither_) {
      const bool white = OrderedDitherIsWhite(SourceColor(srow, scol), dcol, drow);
      result = PixelOfColor(j_.dst, white ? RGBColor{0xFFFF, 0xFFFF, 0xFFFF} : RGBColor{0, 0, 0});
    } else if (boolean_) {
      bool bit = true;
      const UInt32 s = SourceInk(srow, scol, &bit);
      const UInt32 m = j_.dst.Mask();
      const UInt32 d = InkOfPixel(j_.dst, old);
      UInt32 r;
      switch (mode_ & 3) {
        case 0: r = s; break;
        case 1: r = d | s; break;
        case 2: r = d ^ s; break;
        default: r = d & ~s; break;
      }
      result = PixelOfInk(j_.dst, r & m);
    } else {
      RGBColor src = SourceColor(srow, scol);
      if (mode_ == grayishTextOr) {
        if (oneBitSource_ && !ReadPixel(j_.src, scol, srow)) return;
        if (((sx + sy) & 1) != 0) return;
        src = j_.colors.fore;
      }
      RGBColor out;
      const SInt16 m = mode_ == grayishTextOr ? SInt16(srcCopy) : mode_;
      if (!ModeColor(m, src, ColorOfPixel(j_.dst, old), j_.colors, &out)) return;
      result = PixelOfColor(j_.dst, out);
    }
    if (partial) {
      const RGBColor a = ColorOfPixel(j_.dst, result);
      const RGBColor b = ColorOfPixel(j_.dst, old);
      auto mix = [](UInt32 x, UInt32 y, UInt32 w) {
        return UInt16((UInt64(x) * w + UInt64(y) * (65535 - w)) / 65535);
      };
      result = PixelOfColor(
          j_.dst, RGBColor{mix(a.red, b.red, weight.red), mix(a.green, b.green, weight.green),
                           mix(a.blue, b.blue, weight.blue)});
    }
    WritePixel(j_.dst, dcol, drow, result);
  }

  const CopyJob& j_;
  SInt16 mode_;
  bool boolean_ = false;
  bool notForm_ = false;
  bool oneBitSource_ = false;
  bool dither_ = false;  // ditherCopy of deeper pixels into one bit
  bool sameValues_ = false;
  UInt32 fgInk_ = 0, bgInk_ = 0;
  SInt32 srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0;
  std::vector<SInt32> columns_;
  SInt32 validFrom_ = 0, validTo_ = 0;
};

ModeColors ColorsOf(GrafPtr port) {
  if (!port)
    return ModeColors{RGBColor{0, 0, 0}, RGBColor{0xFFFF, 0xFFFF, 0xFFFF}, RGBColor{0, 0, 0},
                      HiliteOf(nullptr)};
  return ModeColors{port->rgbFgColor, port->rgbBkColor, port->rgbOpColor, HiliteOf(port)};
}

// Runs a copy into the destination, limited to `limit` (destination
// coordinates; null: no limit besides the maps).
void RunCopy(CopyJob job, RgnHandle limit) {
  Copier probe(job);
  if (probe.DrawsNothing()) return;
  // Copying within one map: read from a snapshot of the source rows, so
  // any overlap comes out right whichever way it goes.
  std::vector<UInt8> snapshot;
  if (job.src.base == job.dst.base) {
    const size_t bytes = size_t(SInt64(job.src.rowBytes) * job.src.Height());
    snapshot.assign(job.src.base, job.src.base + bytes);
    job.src.base = snapshot.data();
  }
  Rect area = job.dstRect;
  if (!SectRect(&area, &job.dst.bounds, &area)) return;
  RgnHandle rgn = NewRgn();
  if (!rgn) return;
  RectRgn(rgn, &area);
  if (limit) SectRgn(rgn, limit, rgn);
  Copier copier(job);
  for (const Rect& r : platform::RegionRects(rgn))
    for (SInt32 y = r.top; y < r.bottom; ++y) copier.Row(y, r.left, r.right);
  DisposeRgn(rgn);
}

bool IsCurrentPortBits(const BitMap* bits) {
  GrafPtr port = CurrentPort();
  return port && bits && GetPortBitMapForCopyBits(port) == bits;
}

void CopyInto(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits,
              const Rect* srcRect, const Rect* maskRect, const Rect* dstRect, SInt16 mode,
              RgnHandle maskRgn, bool deepMask, bool throughPort) {
  CopyJob job{};
  if (!srcRect || !dstRect || !ViewOfBits(srcBits, &job.src) || !ViewOfBits(dstBits, &job.dst))
    return;
  job.srcRect = *srcRect;
  job.dstRect = *dstRect;
  job.mode = mode;
  GrafPtr port = CurrentPort();
  job.colors = ColorsOf(port);
  job.deepMask = deepMask;
  if (maskBits) {
    if (!ViewOfBits(maskBits, &job.mask.view)) return;
    job.mask.rect = maskRect ? *maskRect : *srcRect;
    job.mask.present = true;
  }
  RgnHandle limit = nullptr;
  if (throughPort) {
    // Into the current port: its clip, rectangle and visible region, in
    // the map's coordinates (which are the port's local ones).
    limit = NewDrawingClip(port);
    if (!limit) return;
  }
  if (maskRgn) {
    if (!limit) {
      limit = NewRgn();
      if (!limit) return;
      CopyRgn(maskRgn, limit);
    } else {
      SectRgn(limit, maskRgn, limit);
    }
  }
  RunCopy(job, limit);
  if (limit) DisposeRgn(limit);
}

}  // namespace

}  // namespace platform::draw

void StdBits(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
             RgnHandle maskRgn) {
  GrafPtr port = platform::draw::CurrentPort();
  if (!port) return;
  if (srcRect && dstRect) platform::draw::PictureBits(srcBits, *srcRect, *dstRect, mode, maskRgn);
  if (platform::sim::DrawOperation* op =
          platform::draw::RecordDraw(platform::sim::DrawKind::kBits, kQDGrafVerbPaint, dstRect)) {
    if (srcRect) op->srcRect = *srcRect;
    op->mode = mode;
  }
  if (!platform::draw::PenShown()) return;
  platform::draw::CopyInto(srcBits, nullptr, GetPortBitMapForCopyBits(port), srcRect, nullptr,
                           dstRect, mode, maskRgn, false, true);
}

void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect,
              const Rect* dstRect, SInt16 mode, RgnHandle maskRgn) {
  if (platform::draw::IsCurrentPortBits(dstBits)) {
    platform::draw::CurrentProcs().bitsProc(srcBits, srcRect, dstRect, mode, maskRgn);
    return;
  }
  platform::draw::CopyInto(srcBits, nullptr, dstBits, srcRect, nullptr, dstRect, mode, maskRgn,
                           false, false);
}

namespace {

// A masked copy into a port that records a picture goes into it as bits
// with a mask region: the mask's dark pixels (ones of a 1-bit mask, anything
// not white of a deeper one) mapped from the mask rectangle onto the
// destination, met by maskRgn when one is given.
void RecordMaskedCopy(const BitMap* srcBits, const BitMap* maskBits, const Rect* srcRect,
                      const Rect* maskRect, const Rect* dstRect, SInt16 mode, RgnHandle maskRgn) {
  GrafPtr port = platform::draw::CurrentPort();
  platform::draw::PixelView mask;
  if (!port || !port->picSave || !srcRect || !dstRect ||
      !platform::draw::ViewOfBits(maskBits, &mask))
    return;
  const Rect from = maskRect ? *maskRect : *srcRect;
  // The mask as ones where it selects.
  const SInt32 rowBytes = SInt32(platform::draw::AlignedRowBytes(mask.Width(), 1, 2));
  std::vector<UInt8> ones(size_t(rowBytes) * size_t(std::max<SInt32>(mask.Height(), 0)), 0);
  for (SInt32 y = 0; y < mask.Height(); ++y)
    for (SInt32 x = 0; x < mask.Width(); ++x)
      if (platform::draw::InkOfPixel(mask, platform::draw::ReadPixel(mask, x, y)) != 0)
        ones[size_t(y * rowBytes + x / 8)] |= UInt8(0x80 >> (x % 8));
  const BitMap selected{reinterpret_cast<Ptr>(ones.data()), SInt16(rowBytes), mask.bounds};
  RgnHandle region = NewRgn();
  if (!region) return;
  if (BitMapToRegion(region, &selected) == noErr) {
    RgnHandle part = NewRgn();
    if (part) {
      RectRgn(part, &from);
      SectRgn(region, part, region);
      DisposeRgn(part);
    }
    MapRgn(region, &from, dstRect);
    if (maskRgn) SectRgn(region, maskRgn, region);
    platform::draw::PictureBits(srcBits, *srcRect, *dstRect, mode, region);
  }
  DisposeRgn(region);
}

}  // namespace

void CopyMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits,
              const Rect* srcRect, const Rect* maskRect, const Rect* dstRect) {
  const bool intoPort = platform::draw::IsCurrentPortBits(dstBits);
  if (intoPort) {
    RecordMaskedCopy(srcBits, maskBits, srcRect, maskRect, dstRect, srcCopy, nullptr);
    if (!platform::draw::PenShown()) return;
  }
  platform::draw::CopyInto(srcBits, maskBits, dstBits, srcRect, maskRect, dstRect, srcCopy, nullptr,
                           false, intoPort);
}

void CopyDeepMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits,
                  const Rect* srcRect, const Rect* maskRect, const Rect* dstRect, SInt16 mode,
                  RgnHandle maskRgn) {
  const bool intoPort = platform::draw::IsCurrentPortBits(dstBits);
  if (intoPort) {
    RecordMaskedCopy(srcBits, maskBits, srcRect, maskRect, dstRect, mode, maskRgn);
    if (!platform::draw::PenShown()) return;
  }
  platform::draw::CopyInto(srcBits, maskBits, dstBits, srcRect, maskRect, dstRect, mode, maskRgn,
                           true, intoPort);
}
