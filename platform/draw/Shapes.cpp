#include "platform/draw/Shapes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

using platform::RegionBand;
using platform::draw::Shape;
using platform::draw::ShapeKind;

// Span of columns [first, second) relative to the rectangle's left edge.
using ColumnSpan = std::pair<int, int>;

int Width(const Rect& r) { return int(r.right) - r.left; }
int Height(const Rect& r) { return int(r.bottom) - r.top; }

UInt64 FloorSqrt(UInt64 n) {
  auto root = UInt64(std::sqrt(double(n)));
  while (root > 0 && root * root > n) --root;
  while ((root + 1) * (root + 1) <= n) ++root;
  return root;
}

// Row `row` of the oval inscribed in a w x h box: the columns whose centre
// lies inside, as [first, second); first == second when none does. With the
// doubled offsets dx = 2x + 1 - w and dy = 2y + 1 - h a centre is inside
// when dx² h² + dy² w² <= w² h², that is dx² <= (h² - dy²) w² / h²; both
// products stay below 2^64 for sides up to 65,535.
ColumnSpan OvalRow(int w, int h, int row) {
  const SInt64 dy = 2 * SInt64(row) + 1 - h;
  const UInt64 hh = UInt64(h) * UInt64(h);
  const UInt64 limit = (hh - UInt64(dy * dy)) * (UInt64(w) * UInt64(w)) / hh;
  SInt64 dx = SInt64(FloorSqrt(limit));
  // dx runs over values of the parity of w - 1 only.
  if ((dx & 1) != ((w - 1) & 1)) --dx;
  if (dx < 0) return {0, 0};
  return {int((w - 1 - dx) / 2), int((w + 1 + dx) / 2)};
}

// The rows of a rectangle whose corners are a w x h oval's quarters; w and
// h already clamped to the rectangle. A w or h of 0 leaves square corners.
std::vector<RegionBand> RoundRectRows(const Rect& r, int ow, int oh) {
  const int h = Height(r);
  std::vector<RegionBand> rows;
  rows.reserve(size_t(h));
  for (int i = 0; i < h; ++i) {
    int inset = 0;  // columns cut off on each side, the same both sides
    bool any = true;
    if (ow > 0 && oh > 0) {
      const int cornerRow = i < oh / 2 ? i : (i >= h - oh / 2 ? oh - (h - i) : -1);
      if (cornerRow >= 0) {
        const ColumnSpan s = OvalRow(ow, oh, cornerRow);
        any = s.first < s.second;
        inset = s.first;
      }
    }
    if (any) rows.push_back({r.top + i, r.top + i + 1, {{r.left + inset, r.right - inset}}});
  }
  return rows;
}

// Angles of an arc as a start in [0, 360) and an extent in [0, 360]; an
// extent of 360 is the whole oval.
std::pair<int, int> NormalArc(int start, int extent) {
  if (extent < 0) {
    start += extent;
    extent = -extent;
  }
  extent = std::min(extent, 360);
  start %= 360;
  if (start < 0) start += 360;
  return {start, extent};
}

// Keeps the pixels of `in` whose centre angle from r's centre lies in the
// wedge. The angle is taken in the rectangle's own proportions (offsets
// scaled by the other side), so the wedge of 0 to 45 ends at the corner.
void KeepWedge(RgnHandle in, const Rect& r, int start, int extent, RgnHandle out) {
  auto [from, size] = NormalArc(start, extent);
  if (size >= 360) {
    CopyRgn(in, out);
    return;
  }
  const int w = Width(r), h = Height(r);
  std::vector<RegionBand> rows;
  for (const RegionBand& band : platform::RegionBands(in))
    for (int y = band.top; y < band.bottom; ++y) {
      RegionBand row{y, y + 1, {}};
      const double v = double(2 * (y - r.top) + 1 - h) * w;
      for (const auto& span : band.spans)
        for (int x = span.first; x < span.second; ++x) {
          const double u = double(2 * (x - r.left) + 1 - w) * h;
          bool inside = u == 0 && v == 0;
          if (!inside) {
            double angle = std::atan2(u, -v) * 180.0 / M_PI;
            if (angle < 0) angle += 360.0;
            double offset = angle - from;
            if (offset < 0) offset += 360.0;
            inside = offset < size;
          }
          if (!inside) continue;
          if (!row.spans.empty() && row.spans.back().second == x)
            row.spans.back().second = x + 1;
          else
            row.spans.emplace_back(x, x + 1);
        }
      rows.push_back(std::move(row));
    }
  platform::SetRegionBands(out, std::move(rows));
}

Shape Inset(Shape shape, Point pen) {
  shape.rect.left = SInt16(shape.rect.left + pen.h);
  shape.rect.right = SInt16(shape.rect.right - pen.h);
  shape.rect.top = SInt16(shape.rect.top + pen.v);
  shape.rect.bottom = SInt16(shape.rect.bottom - pen.v);
  shape.ovalWidth = SInt16(std::max(0, shape.ovalWidth - 2 * pen.h));
  shape.ovalHeight = SInt16(std::max(0, shape.ovalHeight - 2 * pen.v));
  return shape;
}

SInt64 FloorDiv(SInt64 n, SInt64 d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0))); }

}  // namespace

namespace platform::draw {

void ShapeArea(const Shape& shape, RgnHandle out) {
  const Rect& r = shape.rect;
  SetEmptyRgn(out);
  if (EmptyRect(&r)) return;
  const int w = Width(r), h = Height(r);
  switch (shape.kind) {
    case ShapeKind::kRect: RectRgn(out, &r); return;
    case ShapeKind::kRoundRect:
      SetRegionBands(out, RoundRectRows(r, std::clamp(int(shape.ovalWidth), 0, w),
                                        std::clamp(int(shape.ovalHeight), 0, h)));
      return;
    case ShapeKind::kOval: SetRegionBands(out, RoundRectRows(r, w, h)); return;
    case ShapeKind::kArc: {
      if (shape.arcAngle == 0) return;
      RgnHandle oval = NewRgn();
      if (!oval) return;
      SetRegionBands(oval, RoundRectRows(r, w, h));
      KeepWedge(oval, r, shape.startAngle, shape.arcAngle, out);
      DisposeRgn(oval);
      return;
    }
  }
}

void ShapeFrame(const Shape& shape, Point penSize, RgnHandle out) {
  SetEmptyRgn(out);
  if (penSize.h <= 0 || penSize.v <= 0 || EmptyRect(&shape.rect)) return;
  Shape outline = shape;
  if (shape.kind == ShapeKind::kArc) {
    if (shape.arcAngle == 0) return;
    outline.kind = ShapeKind::kOval;
  }
  RgnHandle inner = NewRgn();
  if (!inner) return;
  ShapeArea(outline, out);
  ShapeArea(Inset(outline, penSize), inner);
  DiffRgn(out, inner, out);
  if (shape.kind == ShapeKind::kArc) {
    CopyRgn(out, inner);
    KeepWedge(inner, shape.rect, shape.startAngle, shape.arcAngle, out);
  }
  DisposeRgn(inner);
}

void LineRuns(Point from, Point to, Point penSize, std::vector<std::pair<int, int>>* out,
              int* outTop) {
  out->clear();
  if (penSize.h <= 0 || penSize.v <= 0) return;
  // Bresenham's walk over the major axis, so every point of the path is
  // one step from the last. The walk moves one way in each direction and
  // by at most one pixel a step, so the pen's spans over any row are one
  // run: each row keeps its leftmost and rightmost pen position.
  const int x0 = from.h, y0 = from.v;
  const int top = std::min<int>(y0, to.v);
  const int rowCount = std::abs(int(to.v) - y0) + penSize.v;
  *outTop = top;
  std::vector<std::pair<int, int>>& runs = *out;
  runs.assign(size_t(rowCount), {INT_MAX, INT_MIN});
  int x = x0, y = y0;
  const int dx = std::abs(int(to.h) - x), dy = -std::abs(int(to.v) - y);
  const int sx = from.h < to.h ? 1 : -1, sy = from.v < to.v ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    for (int row = y; row < y + penSize.v; ++row) {
      std::pair<int, int>& run = runs[size_t(row - top)];
      run.first = std::min(run.first, x);
      run.second = std::max(run.second, x + penSize.h);
    }
    if (x == to.h && y == to.v) break;
    const int twice = 2 * err;
    if (twice >= dy) {
      err += dy;
      x += sx;
    }
    if (twice <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void LineArea(Point from, Point to, Point penSize, RgnHandle out) {
  SetEmptyRgn(out);
  std::vector<std::pair<int, int>> runs;
  int top = 0;
  LineRuns(from, to, penSize, &runs, &top);
  if (runs.empty()) return;
  std::vector<RegionBand> bands;
  bands.reserve(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    const int row = top + int(i);
    if (!bands.empty() && bands.back().bottom == row && bands.back().spans.front() == runs[i]) {
      bands.back().bottom = row + 1;  // the same run as the row above
      continue;
    }
    bands.push_back({row, row + 1, {runs[i]}});
  }
  SetRegionBands(out, std::move(bands));
}

void EdgeCrossings::AddEdge(Point from, Point to) {
  const SInt64 x0 = from.h, y0 = from.v;
  const SInt64 dx = SInt64(to.h) - x0, dy = SInt64(to.v) - y0;
  if (dy == 0) return;
  // Row y's centre line y + 1/2 meets the edge at x0 + (y + 1/2 - y0) dx / dy;
  // the pixels whose centres lie right of that start at the ceiling of
  // that x less 1/2.
  const SInt64 lo = std::max<SInt64>(std::min(y0, y0 + dy), rowTop_);
  const SInt64 hi = std::min<SInt64>(std::max(y0, y0 + dy), rowBottom_);
  for (SInt64 y = lo; y < hi; ++y) {
    SInt64 num = 2 * x0 * dy + (2 * (y - y0) + 1) * dx - dy;
    SInt64 den = 2 * dy;
    if (den < 0) {
      num = -num;
      den = -den;
    }
    rows_[int(y)].push_back(int(-FloorDiv(-num, den)));
  }
}

void EdgeCrossings::AddClosedPath(const std::vector<Point>& points) {
  for (size_t i = 0; i < points.size(); ++i) AddEdge(points[i], points[(i + 1) % points.size()]);
}

void EdgeCrossings::ToBands(RgnHandle out, bool toEdge) const {
  std::vector<RegionBand> bands;
  bands.reserve(rows_.size());
  for (const auto& [y, crossings] : rows_) {
    std::vector<int> xs = crossings;
    std::sort(xs.begin(), xs.end());
    RegionBand band{y, y + 1, {}};
    for (size_t i = 0; i < xs.size(); i += 2) {
      if (i + 1 < xs.size()) {
        if (toEdge || xs[i] < xs[i + 1]) band.spans.emplace_back(xs[i], xs[i + 1]);
      } else if (toEdge) {
        band.spans.emplace_back(xs[i], 32767);
      }
    }
    bands.push_back(std::move(band));
  }
  SetRegionBands(out, std::move(bands));
}

void EdgeCrossings::ToRegion(RgnHandle out) const { ToBands(out, false); }

// Several half-lines on one row XOR to the spans between pairs of them and,
// for an odd count, one more to the edge.
void EdgeCrossings::ToHalfLines(RgnHandle out) const { ToBands(out, true); }

}  // namespace platform::draw
