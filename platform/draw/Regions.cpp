#include "platform/draw/Regions.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/Memory.h"

// The canonical form: bands top to bottom, none empty, no two touching
// bands with the same spans; spans sorted, disjoint and not touching.
struct MacRegion {
  struct Band {
    int top;
    int bottom;
    std::vector<std::pair<int, int>> spans;
  };
  std::vector<Band> bands;
};

namespace {

using Spans = std::vector<std::pair<int, int>>;
enum class Op { kUnion, kSect, kDiff, kXor };

int Clamp16(long v) { return int(std::clamp<long>(v, -32768, 32767)); }

bool Keeps(Op op, bool a, bool b) {
  switch (op) {
    case Op::kUnion: return a || b;
    case Op::kSect: return a && b;
    case Op::kDiff: return a && !b;
    case Op::kXor: return a != b;
  }
  return false;
}

bool Covers(const Spans& spans, int x) {
  for (const auto& s : spans)
    if (x >= s.first && x < s.second) return true;
  return false;
}

Spans CombineSpans(const Spans& a, const Spans& b, Op op) {
  std::vector<int> xs;
  for (const auto& s : a) xs.insert(xs.end(), {s.first, s.second});
  for (const auto& s : b) xs.insert(xs.end(), {s.first, s.second});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  Spans out;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    if (!Keeps(op, Covers(a, xs[i]), Covers(b, xs[i]))) continue;
    if (!out.empty() && out.back().second == xs[i])
      out.back().second = xs[i + 1];
    else
      out.emplace_back(xs[i], xs[i + 1]);
  }
  return out;
}

const Spans* SpansAt(const MacRegion& r, int y) {
  for (const auto& band : r.bands)
    if (y >= band.top && y < band.bottom) return &band.spans;
  return nullptr;
}

void AppendBand(MacRegion& out, int top, int bottom, Spans spans) {
  if (spans.empty() || top >= bottom) return;
  if (!out.bands.empty() && out.bands.back().bottom == top && out.bands.back().spans == spans) {
    out.bands.back().bottom = bottom;
    return;
  }
  out.bands.push_back({top, bottom, std::move(spans)});
}

MacRegion Combine(const MacRegion& a, const MacRegion& b, Op op) {
  std::vector<int> ys;
  for (const auto& band : a.bands) ys.insert(ys.end(), {band.top, band.bottom});
  for (const auto& band : b.bands) ys.insert(ys.end(), {band.top, band.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  static const Spans kNone;
  MacRegion out;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    const Spans* sa = SpansAt(a, ys[i]);
    const Spans* sb = SpansAt(b, ys[i]);
    AppendBand(out, ys[i], ys[i + 1], CombineSpans(sa ? *sa : kNone, sb ? *sb : kNone, op));
  }
  return out;
}

MacRegion FromRect(long left, long top, long right, long bottom) {
  MacRegion r;
  const int l = Clamp16(left), t = Clamp16(top), rr = Clamp16(right), b = Clamp16(bottom);
  if (l < rr && t < b) r.bands.push_back({t, b, {{l, rr}}});
  return r;
}

}  // namespace

RgnHandle NewRgn() {
  RgnHandle rgn = new (std::nothrow) MacRegion;
  platform::SetMemError(rgn ? noErr : memFullErr);
  return rgn;
}

void DisposeRgn(RgnHandle rgn) { delete rgn; }

void SetEmptyRgn(RgnHandle rgn) {
  if (rgn) rgn->bands.clear();
}

void SetRectRgn(RgnHandle rgn, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  if (rgn) *rgn = FromRect(left, top, right, bottom);
}

void RectRgn(RgnHandle rgn, const Rect* r) {
  if (rgn && r) SetRectRgn(rgn, r->left, r->top, r->right, r->bottom);
}

void CopyRgn(RgnHandle src, RgnHandle dst) {
  if (src && dst && src != dst) *dst = *src;
}

void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (a && b && dst) *dst = Combine(*a, *b, Op::kUnion);
}
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (a && b && dst) *dst = Combine(*a, *b, Op::kSect);
}
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (a && b && dst) *dst = Combine(*a, *b, Op::kDiff);
}
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (a && b && dst) *dst = Combine(*a, *b, Op::kXor);
}

void OffsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv) {
  if (!rgn || (dh == 0 && dv == 0)) return;
  // Clipping at the coordinate limits may squash bands or spans together,
  // so the moved region is rebuilt rather than shifted in place.
  MacRegion out;
  for (const auto& r : platform::RegionRects(rgn)) {
    const MacRegion piece =
        FromRect(long(r.left) + dh, long(r.top) + dv, long(r.right) + dh, long(r.bottom) + dv);
    out = Combine(out, piece, Op::kUnion);
  }
  *rgn = std::move(out);
}

void InsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv) {
  if (!rgn) return;
  // Growing is the union of the rectangles grown; shrinking keeps the points
  // whose whole neighbourhood lies inside, which is the complement of the
  // grown complement within the bounds.
  if (dh <= 0 && dv <= 0) {
    MacRegion out;
    for (const auto& r : platform::RegionRects(rgn))
      out = Combine(
          out,
          FromRect(long(r.left) + dh, long(r.top) + dv, long(r.right) - dh, long(r.bottom) - dv),
          Op::kUnion);
    *rgn = std::move(out);
    return;
  }
  Rect bounds;
  GetRegionBounds(rgn, &bounds);
  const long gh = dh > 0 ? dh : 0, gv = dv > 0 ? dv : 0;
  MacRegion frame = FromRect(long(bounds.left) - gh - 1, long(bounds.top) - gv - 1,
                             long(bounds.right) + gh + 1, long(bounds.bottom) + gv + 1);
  MacRegion outside = Combine(frame, *rgn, Op::kDiff);
  MacRegion grown;
  for (const auto& band : outside.bands)
    for (const auto& s : band.spans)
      grown = Combine(grown, FromRect(s.first - gh, band.top - gv, s.second + gh, band.bottom + gv),
                      Op::kUnion);
  *rgn = Combine(*rgn, grown, Op::kDiff);
  if (dh < 0 || dv < 0) InsetRgn(rgn, SInt16(dh < 0 ? dh : 0), SInt16(dv < 0 ? dv : 0));
}

void MapRgn(RgnHandle rgn, const Rect* srcRect, const Rect* dstRect) {
  if (!rgn || !srcRect || !dstRect || EmptyRect(srcRect) || EmptyRect(dstRect)) return;
  const long sw = long(srcRect->right) - srcRect->left, sh = long(srcRect->bottom) - srcRect->top;
  const long dw = long(dstRect->right) - dstRect->left, dh = long(dstRect->bottom) - dstRect->top;
  auto mapH = [&](long x) { return dstRect->left + (x - srcRect->left) * dw / sw; };
  auto mapV = [&](long y) { return dstRect->top + (y - srcRect->top) * dh / sh; };
  MacRegion out;
  for (const auto& r : platform::RegionRects(rgn))
    out = Combine(out, FromRect(mapH(r.left), mapV(r.top), mapH(r.right), mapV(r.bottom)),
                  Op::kUnion);
  *rgn = std::move(out);
}

bool EmptyRgn(RgnHandle rgn) { return !rgn || rgn->bands.empty(); }

bool EqualRgn(RgnHandle a, RgnHandle b) {
  if (!a || !b) return EmptyRgn(a) && EmptyRgn(b);
  if (a->bands.size() != b->bands.size()) return false;
  for (size_t i = 0; i < a->bands.size(); ++i) {
    const auto& x = a->bands[i];
    const auto& y = b->bands[i];
    if (x.top != y.top || x.bottom != y.bottom || x.spans != y.spans) return false;
  }
  return true;
}

bool PtInRgn(Point pt, RgnHandle rgn) {
  if (!rgn) return false;
  const Spans* spans = SpansAt(*rgn, pt.v);
  return spans && Covers(*spans, pt.h);
}

bool RectInRgn(const Rect* r, RgnHandle rgn) {
  if (!r || !rgn) return false;
  MacRegion sect = Combine(*rgn, FromRect(r->left, r->top, r->right, r->bottom), Op::kSect);
  return !sect.bands.empty();
}

Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds) {
  if (!bounds) return bounds;
  *bounds = Rect{0, 0, 0, 0};
  if (EmptyRgn(rgn)) return bounds;
  int left = 32767, right = -32768;
  for (const auto& band : rgn->bands) {
    left = std::min(left, band.spans.front().first);
    right = std::max(right, band.spans.back().second);
  }
  bounds->top = SInt16(rgn->bands.front().top);
  bounds->bottom = SInt16(rgn->bands.back().bottom);
  bounds->left = SInt16(left);
  bounds->right = SInt16(right);
  return bounds;
}

bool IsRegionRectangular(RgnHandle rgn) {
  return !EmptyRgn(rgn) && rgn->bands.size() == 1 && rgn->bands[0].spans.size() == 1;
}

void SetRect(Rect* r, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  if (r) *r = Rect{top, left, bottom, right};
}

void OffsetRect(Rect* r, SInt16 dh, SInt16 dv) {
  if (!r) return;
  r->left = SInt16(Clamp16(long(r->left) + dh));
  r->right = SInt16(Clamp16(long(r->right) + dh));
  r->top = SInt16(Clamp16(long(r->top) + dv));
  r->bottom = SInt16(Clamp16(long(r->bottom) + dv));
}

void InsetRect(Rect* r, SInt16 dh, SInt16 dv) {
  if (!r) return;
  r->left = SInt16(Clamp16(long(r->left) + dh));
  r->right = SInt16(Clamp16(long(r->right) - dh));
  r->top = SInt16(Clamp16(long(r->top) + dv));
  r->bottom = SInt16(Clamp16(long(r->bottom) - dv));
  if (EmptyRect(r)) *r = Rect{0, 0, 0, 0};
}

bool SectRect(const Rect* a, const Rect* b, Rect* dst) {
  Rect out{std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
           std::min(a->right, b->right)};
  const bool any = !EmptyRect(&out);
  *dst = any ? out : Rect{0, 0, 0, 0};
  return any;
}

void UnionRect(const Rect* a, const Rect* b, Rect* dst) {
  if (EmptyRect(a)) {
    *dst = *b;
    return;
  }
  if (EmptyRect(b)) {
    *dst = *a;
    return;
  }
  *dst = Rect{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
              std::max(a->right, b->right)};
}

bool EmptyRect(const Rect* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

bool EqualRect(const Rect* a, const Rect* b) {
  return a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

bool PtInRect(Point pt, const Rect* r) {
  return r && pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

namespace platform {
std::vector<Rect> RegionRects(RgnHandle rgn) {
  std::vector<Rect> out;
  if (!rgn) return out;
  for (const auto& band : rgn->bands)
    for (const auto& s : band.spans)
      out.push_back(Rect{SInt16(band.top), SInt16(s.first), SInt16(band.bottom), SInt16(s.second)});
  return out;
}
}  // namespace platform
