#include "platform/draw/Regions.h"

#include <algorithm>
#include <cassert>
#include <climits>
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
enum class SpanOp { kUnion, kSect, kDiff, kXor };

bool Keeps(SpanOp op, bool a, bool b) {
  switch (op) {
    case SpanOp::kUnion: return a || b;
    case SpanOp::kSect: return a && b;
    case SpanOp::kDiff: return a && !b;
    case SpanOp::kXor: return a != b;
  }
  return false;
}

// The three common operations walk both lists of spans once, span by span;
// xor goes edge by edge below.
void UnionSpans(const Spans& a, const Spans& b, Spans* out) {
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    const bool fromA = j >= b.size() || (i < a.size() && a[i].first <= b[j].first);
    const std::pair<int, int>& s = fromA ? a[i++] : b[j++];
    if (!out->empty() && s.first <= out->back().second)
      out->back().second = std::max(out->back().second, s.second);
    else
      out->push_back(s);
  }
}

void SectSpans(const Spans& a, const Spans& b, Spans* out) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const int l = std::max(a[i].first, b[j].first), r = std::min(a[i].second, b[j].second);
    if (l < r) out->emplace_back(l, r);
    if (a[i].second < b[j].second)
      ++i;
    else
      ++j;
  }
}

void DiffSpans(const Spans& a, const Spans& b, Spans* out) {
  size_t j = 0;
  for (const auto& [left, right] : a) {
    while (j < b.size() && b[j].second <= left) ++j;
    int from = left;
    for (size_t k = j; k < b.size() && b[k].first < right; ++k) {
      if (b[k].first > from) out->emplace_back(from, b[k].first);
      from = std::max(from, b[k].second);
    }
    if (from < right) out->emplace_back(from, right);
  }
}

// Xor: one sweep over both lists' edges, left to right: each edge toggles its
// list's state, and the result's spans start and end where the operation's
// answer changes. Spans in canonical form never touch, so edges ascend
// strictly within a list.
void CombineSpans(const Spans& a, const Spans& b, SpanOp op, Spans* out) {
  out->clear();
  // A side with nothing on these rows leaves the other as it is, or nothing.
  if (a.empty() || b.empty()) {
    if (Keeps(op, !a.empty(), !b.empty())) *out = a.empty() ? b : a;
    return;
  }
  switch (op) {
    case SpanOp::kUnion: return UnionSpans(a, b, out);
    case SpanOp::kSect: return SectSpans(a, b, out);
    case SpanOp::kDiff: return DiffSpans(a, b, out);
    case SpanOp::kXor: break;
  }
  auto edge = [](const Spans& s, size_t k) { return k % 2 ? s[k / 2].second : s[k / 2].first; };
  const size_t na = a.size() * 2, nb = b.size() * 2;
  size_t ia = 0, ib = 0;
  bool inA = false, inB = false, on = false;
  int start = 0;
  while (ia < na || ib < nb) {
    const int x = std::min(ia < na ? edge(a, ia) : INT_MAX, ib < nb ? edge(b, ib) : INT_MAX);
    if (ia < na && edge(a, ia) == x) inA = (++ia) % 2;
    if (ib < nb && edge(b, ib) == x) inB = (++ib) % 2;
    const bool now = Keeps(op, inA, inB);
    if (now && !on) start = x;
    if (!now && on) out->emplace_back(start, x);
    on = now;
  }
}

const Spans* SpansAt(const MacRegion& r, int y) {
  auto band = std::upper_bound(r.bands.begin(), r.bands.end(), y,
                               [](int v, const MacRegion::Band& b) { return v < b.bottom; });
  return band != r.bands.end() && y >= band->top ? &band->spans : nullptr;
}

bool Covers(const Spans& spans, int x) {
  auto span = std::upper_bound(spans.begin(), spans.end(), x,
                               [](int v, const std::pair<int, int>& s) { return v < s.second; });
  return span != spans.end() && x >= span->first;
}

// The spans are taken over (no copy of their storage).
void AppendBand(MacRegion& out, int top, int bottom, Spans&& spans) {
  if (spans.empty() || top >= bottom) return;
  if (!out.bands.empty() && out.bands.back().bottom == top && out.bands.back().spans == spans) {
    out.bands.back().bottom = bottom;
    return;
  }
  out.bands.push_back({top, bottom, std::move(spans)});
}

// The same into a result whose first `used` bands are written so far: the
// bands beyond keep their span storage from an earlier result for reuse.
void AppendBandReusing(MacRegion& out, size_t& used, int top, int bottom, const Spans& spans) {
  if (spans.empty() || top >= bottom) return;
  if (used > 0 && out.bands[used - 1].bottom == top && out.bands[used - 1].spans == spans) {
    out.bands[used - 1].bottom = bottom;
    return;
  }
  if (used < out.bands.size()) {
    MacRegion::Band& band = out.bands[used];
    band.top = top;
    band.bottom = bottom;
    band.spans.assign(spans.begin(), spans.end());
  } else {
    out.bands.push_back({top, bottom, spans});
  }
  ++used;
}

// The rectangle (already pinned and not empty) into the region, reusing its
// storage where it has some.
void AssignRect(MacRegion& r, int left, int top, int right, int bottom) {
  if (r.bands.empty()) {
    r.bands.push_back({top, bottom, {{left, right}}});
    return;
  }
  r.bands.resize(1);
  r.bands[0].top = top;
  r.bands[0].bottom = bottom;
  r.bands[0].spans.resize(1);
  r.bands[0].spans[0] = {left, right};
}

// Walks both regions' bands top to bottom at once; each stretch of rows
// where neither changes becomes one band of the result.
// `out` must be neither source; its storage is reused.
void CombineInto(const MacRegion& a, const MacRegion& b, SpanOp op, MacRegion& out) {
  static const Spans kNone;
  thread_local Spans scratch;  // each stretch's spans, copied only into a band of its own
  size_t used = 0;
  const size_t na = a.bands.size(), nb = b.bands.size();
  size_t ia = 0, ib = 0;
  int y = std::min(na ? a.bands[0].top : INT_MAX, nb ? b.bands[0].top : INT_MAX);
  while (ia < na || ib < nb) {
    const MacRegion::Band* ba = ia < na && a.bands[ia].top <= y ? &a.bands[ia] : nullptr;
    const MacRegion::Band* bb = ib < nb && b.bands[ib].top <= y ? &b.bands[ib] : nullptr;
    int next = INT_MAX;
    if (ia < na) next = std::min(next, ba ? ba->bottom : a.bands[ia].top);
    if (ib < nb) next = std::min(next, bb ? bb->bottom : b.bands[ib].top);
    if (ba || bb) {
      CombineSpans(ba ? ba->spans : kNone, bb ? bb->spans : kNone, op, &scratch);
      AppendBandReusing(out, used, y, next, scratch);
    }
    y = next;
    if (ba && ba->bottom == y) ++ia;
    if (bb && bb->bottom == y) ++ib;
  }
  out.bands.resize(used);
}

MacRegion Combine(const MacRegion& a, const MacRegion& b, SpanOp op) {
  MacRegion out;
  CombineInto(a, b, op, out);
  return out;
}

// dst = a op b. The result is built in a spare region and swapped in, so
// that dst's old storage becomes the spare one of the next call: steady
// work allocates nothing.
void CombineToDst(const MacRegion& a, const MacRegion& b, SpanOp op, MacRegion& dst) {
  thread_local MacRegion spare;
  CombineInto(a, b, op, spare);
  std::swap(dst.bands, spare.bands);
}

MacRegion FromRect(long left, long top, long right, long bottom) {
  MacRegion r;
  const int l = platform::PinCoordinate(left), t = platform::PinCoordinate(top),
            rr = platform::PinCoordinate(right), b = platform::PinCoordinate(bottom);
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
  if (!rgn) return;
  if (left < right && top < bottom)
    AssignRect(*rgn, left, top, right, bottom);
  else
    rgn->bands.clear();
}

void RectRgn(RgnHandle rgn, const Rect* r) {
  if (rgn && r) SetRectRgn(rgn, r->left, r->top, r->right, r->bottom);
}

void CopyRgn(RgnHandle src, RgnHandle dst) {
  if (src && dst && src != dst) *dst = *src;
}

void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (a && b && dst) CombineToDst(*a, *b, SpanOp::kUnion, *dst);
}
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (!a || !b || !dst) return;
  // Two rectangles (most clips are) meet in a rectangle: no band walk, and
  // a rectangular destination keeps its storage.
  const bool aRect = a->bands.size() == 1 && a->bands[0].spans.size() == 1;
  const bool bRect = b->bands.size() == 1 && b->bands[0].spans.size() == 1;
  if (aRect && bRect) {
    const int left = std::max(a->bands[0].spans[0].first, b->bands[0].spans[0].first);
    const int right = std::min(a->bands[0].spans[0].second, b->bands[0].spans[0].second);
    const int top = std::max(a->bands[0].top, b->bands[0].top);
    const int bottom = std::min(a->bands[0].bottom, b->bands[0].bottom);
    if (left >= right || top >= bottom)
      dst->bands.clear();
    else
      AssignRect(*dst, left, top, right, bottom);
    return;
  }
  if (a->bands.empty() || b->bands.empty()) {
    dst->bands.clear();
    return;
  }
  CombineToDst(*a, *b, SpanOp::kSect, *dst);
}
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (a && b && dst) CombineToDst(*a, *b, SpanOp::kDiff, *dst);
}
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (a && b && dst) CombineToDst(*a, *b, SpanOp::kXor, *dst);
}

void OffsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv) {
  if (!rgn || (dh == 0 && dv == 0) || rgn->bands.empty()) return;
  // Nothing reaches the coordinate limits: every edge moves as it is and the
  // form stays canonical.
  int left = INT_MAX, right = INT_MIN;
  for (const auto& band : rgn->bands) {
    left = std::min(left, band.spans.front().first);
    right = std::max(right, band.spans.back().second);
  }
  const int top = rgn->bands.front().top, bottom = rgn->bands.back().bottom;
  if (left + dh >= -32768 && right + dh <= 32767 && top + dv >= -32768 && bottom + dv <= 32767) {
    for (auto& band : rgn->bands) {
      band.top += dv;
      band.bottom += dv;
      for (auto& span : band.spans) {
        span.first += dh;
        span.second += dh;
      }
    }
    return;
  }
  // Clipping at the coordinate limits may squash bands or spans together:
  // SetRegionBands clamps and merges them back into the canonical form.
  std::vector<platform::RegionBand> bands = platform::RegionBands(rgn);
  for (auto& band : bands) {
    band.top += dv;
    band.bottom += dv;
    for (auto& span : band.spans) {
      span.first += dh;
      span.second += dh;
    }
  }
  platform::SetRegionBands(rgn, std::move(bands));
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
          SpanOp::kUnion);
    *rgn = std::move(out);
    return;
  }
  Rect bounds;
  GetRegionBounds(rgn, &bounds);
  const long gh = dh > 0 ? dh : 0, gv = dv > 0 ? dv : 0;
  MacRegion frame = FromRect(long(bounds.left) - gh - 1, long(bounds.top) - gv - 1,
                             long(bounds.right) + gh + 1, long(bounds.bottom) + gv + 1);
  MacRegion outside = Combine(frame, *rgn, SpanOp::kDiff);
  MacRegion grown;
  for (const auto& band : outside.bands)
    for (const auto& s : band.spans)
      grown = Combine(grown, FromRect(s.first - gh, band.top - gv, s.second + gh, band.bottom + gv),
                      SpanOp::kUnion);
  *rgn = Combine(*rgn, grown, SpanOp::kDiff);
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
                  SpanOp::kUnion);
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
  // Some span of a band within the rectangle's rows reaches into its columns.
  if (r->left >= r->right || r->top >= r->bottom) return false;
  for (const auto& band : rgn->bands) {
    if (band.bottom <= r->top) continue;
    if (band.top >= r->bottom) break;
    for (const auto& s : band.spans) {
      if (s.first >= r->right) break;
      if (s.second > r->left) return true;
    }
  }
  return false;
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
  r->left = platform::PinCoordinate(SInt64(r->left) + dh);
  r->right = platform::PinCoordinate(SInt64(r->right) + dh);
  r->top = platform::PinCoordinate(SInt64(r->top) + dv);
  r->bottom = platform::PinCoordinate(SInt64(r->bottom) + dv);
}

void InsetRect(Rect* r, SInt16 dh, SInt16 dv) {
  if (!r) return;
  r->left = platform::PinCoordinate(SInt64(r->left) + dh);
  r->right = platform::PinCoordinate(SInt64(r->right) - dh);
  r->top = platform::PinCoordinate(SInt64(r->top) + dv);
  r->bottom = platform::PinCoordinate(SInt64(r->bottom) - dv);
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

std::vector<RegionBand> RegionBands(RgnHandle rgn) {
  std::vector<RegionBand> out;
  if (!rgn) return out;
  out.reserve(rgn->bands.size());
  for (const auto& band : rgn->bands) out.push_back({band.top, band.bottom, band.spans});
  return out;
}

void SetRegionBands(RgnHandle rgn, std::vector<RegionBand> bands) {
  if (!rgn) return;
  MacRegion out;
  out.bands.reserve(bands.size());
  for (auto& band : bands) {
    const int top = platform::PinCoordinate(band.top),
              bottom = platform::PinCoordinate(band.bottom);
    assert(out.bands.empty() || top >= out.bands.back().bottom || top >= bottom);
    Spans spans;
    spans.reserve(band.spans.size());
    std::sort(band.spans.begin(), band.spans.end());
    for (const auto& s : band.spans) {
      const int l = platform::PinCoordinate(s.first), r = platform::PinCoordinate(s.second);
      if (l >= r) continue;
      if (!spans.empty() && l <= spans.back().second)
        spans.back().second = std::max(spans.back().second, r);
      else
        spans.emplace_back(l, r);
    }
    AppendBand(out, top, bottom, std::move(spans));
  }
  *rgn = std::move(out);
}
}  // namespace platform
