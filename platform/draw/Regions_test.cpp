/*
 * Checks the region calls and rectangle helpers of Regions.h in two ways: small cases with
 * hand-written results, and random trials against a bitmap. The hand-written cases build their
 * regions from rectangle lists through Set, run an operation, then compare either the canonical
 * rectangles or the regions themselves. The random test draws the same rectangles into a region
 * and a PixelModel and asks both about each pixel of the field. It then reuses each result for
 * checks on aliasing, bands, rectangle hits and offsets.
 */
#include "platform/draw/Regions.h"

#include <gtest/gtest.h>

namespace {

// Holds one region for a scope, and converts to RgnHandle so it can be passed straight to the
// calls under test. Keep it a named local: a copy would dispose the same region a second time.
struct RgnOwner {
  RgnHandle r = NewRgn();
  ~RgnOwner() { DisposeRgn(r); }
  operator RgnHandle() const { return r; }
};

// Takes left, top, right, bottom, while Rect is initialised as top, left, bottom, right, hence the
// reordering.
Rect R(SInt16 l, SInt16 t, SInt16 rr, SInt16 b) { return Rect{t, l, b, rr}; }

// Unions the rectangles in one at a time, so they may overlap or be empty, and an empty list
// leaves an empty region. It relies on UnionRgn accepting its destination as a source.
void Set(RgnHandle rgn, const std::vector<Rect>& rects) {
  SetEmptyRgn(rgn);
  RgnOwner piece;
  for (const Rect& r : rects) {
    RectRgn(piece, &r);
    UnionRgn(rgn, piece, rgn);
  }
}

// Order counts: expected lists must run top to bottom and left to right within a band, as
// RegionRects returns them.
bool SameRects(const std::vector<Rect>& a, const std::vector<Rect>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!EqualRect(&a[i], &b[i])) return false;
  return true;
}

enum class Kind { kUnion, kSect, kDiff, kXor };

struct SetOpCase {
  const char* name;
  Kind kind;
  std::vector<Rect> a, b, expected;
};

TEST(RegionsTest, SetOperationsGiveTheCanonicalRectangles) {
  // In the three-band case, rows 0 to 4 have only the first square (0 to 10), rows 5 to 9 have
  // both (0 to 15) and rows 10 to 14 only the second (5 to 15).
  const SetOpCase cases[] = {
      {"same rectangle twice",
       Kind::kUnion,
       {R(0, 0, 10, 10)},
       {R(0, 0, 10, 10)},
       {R(0, 0, 10, 10)}},
      {"side by side merge",
       Kind::kUnion,
       {R(0, 0, 10, 10)},
       {R(10, 0, 20, 10)},
       {R(0, 0, 20, 10)}},
      {"stacked merge", Kind::kUnion, {R(0, 0, 10, 10)}, {R(0, 10, 10, 20)}, {R(0, 0, 10, 20)}},
      {"overlap makes three bands",
       Kind::kUnion,
       {R(0, 0, 10, 10)},
       {R(5, 5, 15, 15)},
       {R(0, 0, 10, 5), R(0, 5, 15, 10), R(5, 10, 15, 15)}},
      {"intersection", Kind::kSect, {R(0, 0, 10, 10)}, {R(5, 5, 15, 15)}, {R(5, 5, 10, 10)}},
      {"disjoint intersection is empty", Kind::kSect, {R(0, 0, 5, 5)}, {R(5, 5, 9, 9)}, {}},
      {"intersection of two pieces and a bar",
       Kind::kSect,
       {R(0, 0, 10, 10), R(20, 0, 30, 10)},
       {R(5, 0, 25, 5)},
       {R(5, 0, 10, 5), R(20, 0, 25, 5)}},
      {"intersection with nothing", Kind::kSect, {R(0, 0, 10, 10)}, {}, {}},
      {"hole punched",
       Kind::kDiff,
       {R(0, 0, 30, 30)},
       {R(10, 10, 20, 20)},
       {R(0, 0, 30, 10), R(0, 10, 10, 20), R(20, 10, 30, 20), R(0, 20, 30, 30)}},
      {"difference of itself is empty", Kind::kDiff, {R(1, 1, 4, 4)}, {R(1, 1, 4, 4)}, {}},
      {"xor of overlapping bars",
       Kind::kXor,
       {R(0, 0, 10, 2)},
       {R(5, 0, 15, 2)},
       {R(0, 0, 5, 2), R(10, 0, 15, 2)}},
      {"empty rectangle adds nothing",
       Kind::kUnion,
       {R(0, 0, 4, 4)},
       {R(9, 9, 9, 20)},
       {R(0, 0, 4, 4)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RgnOwner a, b, out;
    Set(a, c.a);
    Set(b, c.b);
    switch (c.kind) {
      case Kind::kUnion: UnionRgn(a, b, out); break;
      case Kind::kSect: SectRgn(a, b, out); break;
      case Kind::kDiff: DiffRgn(a, b, out); break;
      case Kind::kXor: XorRgn(a, b, out); break;
    }
    EXPECT_TRUE(SameRects(platform::RegionRects(out), c.expected));
    EXPECT_EQ(EmptyRgn(out), c.expected.empty());
    // The destination may be one of the sources.
    if (c.kind == Kind::kUnion) {
      UnionRgn(a, b, a);
      EXPECT_TRUE(EqualRgn(a, out));
    }
    if (c.kind == Kind::kSect) {
      SectRgn(a, b, b);
      EXPECT_TRUE(EqualRgn(b, out));
      // b already holds the intersection here, but meeting a with it again gives the same area, so
      // out is still the right answer. a is untouched until this call.
      SectRgn(a, b, a);
      EXPECT_TRUE(EqualRgn(a, out));
    }
  }
}

TEST(RegionsTest, EqualAreasBuiltDifferentlyCompareEqual) {
  RgnOwner a, b;
  // Two stacked halves here and two side-by-side halves below must both reduce to the one 10 by 10
  // rectangle.
  Set(a, {R(0, 0, 10, 5), R(0, 5, 10, 10)});
  Set(b, {R(0, 0, 5, 10), R(5, 0, 10, 10)});
  EXPECT_TRUE(EqualRgn(a, b));
  EXPECT_TRUE(IsRegionRectangular(a));
  Set(b, {R(0, 0, 10, 10), R(20, 0, 30, 10)});
  EXPECT_FALSE(EqualRgn(a, b));
  EXPECT_FALSE(IsRegionRectangular(b));
}

TEST(RegionsTest, OffsetMapInsetAndBounds) {
  RgnOwner a, expected;
  Set(a, {R(0, 0, 10, 10), R(20, 0, 30, 10)});
  OffsetRgn(a, 5, -3);
  Set(expected, {R(5, -3, 15, 7), R(25, -3, 35, 7)});
  EXPECT_TRUE(EqualRgn(a, expected));
  Rect bounds;
  GetRegionBounds(a, &bounds);
  // The cast makes the temporary an lvalue so that its address can be taken; it lives until the
  // full expression ends, which covers the call.
  EXPECT_TRUE(EqualRect(&bounds, &(const Rect&)R(5, -3, 35, 7)));

  // Doubling the frame doubles every coordinate relative to it.
  Set(a, {R(10, 10, 20, 20)});
  const Rect src = R(0, 0, 100, 100), dst = R(0, 0, 200, 200);
  MapRgn(a, &src, &dst);
  Set(expected, {R(20, 20, 40, 40)});
  EXPECT_TRUE(EqualRgn(a, expected));

  // Shrinking an L keeps only what has room on every side.
  Set(a, {R(0, 0, 10, 4), R(0, 4, 4, 10)});
  // Row 3 of the inset is already narrow: it needs row 4 below it, which spans only 0 to 4, so
  // just 1 to 3 remains.
  InsetRgn(a, 1, 1);
  Set(expected, {R(1, 1, 9, 3), R(1, 3, 3, 9)});
  EXPECT_TRUE(EqualRgn(a, expected));
  // Growing restores the L because both arms are 4 thick. An arm of 2 or less would vanish in the
  // inset and not come back.
  InsetRgn(a, -1, -1);
  Set(expected, {R(0, 0, 10, 4), R(0, 4, 4, 10)});
  EXPECT_TRUE(EqualRgn(a, expected));

  SetEmptyRgn(a);
  // bounds still holds the earlier rectangle, so this passes only if the call overwrites it for an
  // empty region.
  GetRegionBounds(a, &bounds);
  EXPECT_TRUE(EmptyRect(&bounds));
}

TEST(RegionsTest, OffsetClipsAtTheCoordinateLimit) {
  RgnOwner a;
  Set(a, {R(32000, 0, 32700, 10)});
  // The right edge would reach 33200 and is cut to 32767, while the left lands at 32500. The next
  // move by 1000 puts both edges past the limit.
  OffsetRgn(a, 500, 0);
  Rect bounds;
  GetRegionBounds(a, &bounds);
  EXPECT_EQ(bounds.left, 32500);
  EXPECT_EQ(bounds.right, 32767);
  // Pushed wholly past the limit, nothing remains.
  OffsetRgn(a, 1000, 0);
  EXPECT_TRUE(EmptyRgn(a));
}

TEST(RegionsTest, PointAndRectangleTests) {
  RgnOwner a;
  Set(a, {R(0, 0, 10, 10), R(20, 0, 30, 10)});
  // Point is initialised as v, then h: {5, 15} is row 5, column 15, in the gap, and {5, 25} is in
  // the second square. {10, 10} tests the exclusive edges.
  struct {
    Point p;
    bool in;
  } points[] = {
      {{0, 0}, true}, {{9, 9}, true}, {{10, 10}, false}, {{5, 15}, false}, {{5, 25}, true}};
  for (const auto& c : points) EXPECT_EQ(PtInRgn(c.p, a), c.in) << c.p.h << "," << c.p.v;
  // gap shares edges with both squares but no pixel. touching spans columns 15 to 20, and only
  // column 20 is in the region.
  const Rect gap = R(10, 0, 20, 10), touching = R(15, 5, 21, 6);
  EXPECT_FALSE(RectInRgn(&gap, a));
  EXPECT_TRUE(RectInRgn(&touching, a));
}

TEST(RegionsTest, RectangleHelpers) {
  Rect a = R(0, 0, 10, 10), b = R(5, 5, 20, 20), out;
  EXPECT_TRUE(SectRect(&a, &b, &out));
  EXPECT_TRUE(EqualRect(&out, &(const Rect&)R(5, 5, 10, 10)));
  const Rect far = R(50, 50, 60, 60);
  // out holds the previous overlap, so the check after this needs a failed SectRect to clear it.
  EXPECT_FALSE(SectRect(&a, &far, &out));
  EXPECT_TRUE(EmptyRect(&out));
  UnionRect(&a, &b, &out);
  EXPECT_TRUE(EqualRect(&out, &(const Rect&)R(0, 0, 20, 20)));
  // Taking 6 from each side of a 10-wide square leaves no width, and the result must count as
  // empty.
  InsetRect(&a, 6, 6);
  EXPECT_TRUE(EmptyRect(&a));
}

// A region against a plain pixel model: random rectangles in a 32 x 32
// field (negative corners included), combined by every set operation, then
// compared pixel by pixel. The seed is fixed so a failure repeats.
class PixelModel {
 public:
  static constexpr int kLow = -4, kHigh = 28;
  // Nothing is range checked, so rectangles must lie within kLow to kHigh. An empty one sets no
  // bits.
  void Add(const Rect& r) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) bits_[Index(x, y)] = true;
  }
  bool At(int x, int y) const { return bits_[Index(x, y)]; }
  // Row-major with the origin moved to kLow: (-4, -4) is 0, (0, 0) is 4 * 32 + 4 = 132 and (27,
  // 27) is 1023.
  static int Index(int x, int y) { return (y - kLow) * (kHigh - kLow) + (x - kLow); }

 private:
  std::vector<bool> bits_ = std::vector<bool>((kHigh - kLow) * (kHigh - kLow), false);
};

TEST(RegionsTest, SetOperationsMatchAPixelModelOverRandomRectangles) {
  UInt32 seed = 0x2545F491;
  // A linear congruential generator that wraps in unsigned arithmetic and returns 0 to n - 1; n
  // must be positive. The low 8 bits are dropped because they repeat with short periods.
  auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    return int((seed >> 8) % UInt32(n));
  };
  auto randomRect = [&]() {
    // The corner is at most -4 + 21 = 17 and a side at most 11, so edges stop at 28, just inside
    // what PixelModel holds. Sides of 0 occur, which feeds in empty rectangles.
    const int l = PixelModel::kLow + next(22), t = PixelModel::kLow + next(22);
    return R(SInt16(l), SInt16(t), SInt16(l + next(12)), SInt16(t + next(12)));
  };
  const Kind kinds[] = {Kind::kUnion, Kind::kSect, Kind::kDiff, Kind::kXor};
  // Results written over one long-lived region too, whose storage from the
  // trials before (more bands, wider spans) must not show through.
  RgnOwner kept;
  for (int trial = 0; trial < 300; ++trial) {
    RgnOwner a, b, out;
    PixelModel ma, mb;
    std::vector<Rect> ra, rb;
    for (int i = next(4) + 1; i > 0; --i) ra.push_back(randomRect());
    for (int i = next(4) + 1; i > 0; --i) rb.push_back(randomRect());
    Set(a, ra);
    Set(b, rb);
    for (const Rect& r : ra) ma.Add(r);
    for (const Rect& r : rb) mb.Add(r);
    // Cycling through the four kinds gives each 75 of the 300 trials.
    const Kind kind = kinds[trial % 4];
    switch (kind) {
      case Kind::kUnion: UnionRgn(a, b, out); break;
      case Kind::kSect: SectRgn(a, b, out); break;
      case Kind::kDiff: DiffRgn(a, b, out); break;
      case Kind::kXor: XorRgn(a, b, out); break;
    }
    // kept serves as first source and destination at once, so this also covers aliasing for
    // difference and xor, which the table test leaves out.
    CopyRgn(a, kept);
    switch (kind) {
      case Kind::kUnion: UnionRgn(kept, b, kept); break;
      case Kind::kSect: SectRgn(kept, b, kept); break;
      case Kind::kDiff: DiffRgn(kept, b, kept); break;
      case Kind::kXor: XorRgn(kept, b, kept); break;
    }
    EXPECT_TRUE(EqualRgn(kept, out)) << "trial " << trial;
    for (int y = PixelModel::kLow; y < PixelModel::kHigh; ++y)
      for (int x = PixelModel::kLow; x < PixelModel::kHigh; ++x) {
        const bool pa = ma.At(x, y), pb = mb.At(x, y);
        const bool want = kind == Kind::kUnion  ? (pa || pb)
                          : kind == Kind::kSect ? (pa && pb)
                          : kind == Kind::kDiff ? (pa && !pb)
                                                : (pa != pb);
        // ASSERT ends the test at the first wrong pixel, rather than reporting up to 1024 of them.
        ASSERT_EQ(PtInRgn(Point{SInt16(y), SInt16(x)}, out), want)
            << "trial " << trial << " op " << int(kind) << " at " << x << "," << y;
      }
    // The canonical form makes the same area from the bands alone.
    RgnOwner rebuilt;
    platform::SetRegionBands(rebuilt, platform::RegionBands(out));
    EXPECT_TRUE(EqualRgn(rebuilt, out)) << "trial " << trial;
    // A rectangle meets the result exactly where one of its pixels is in it.
    const Rect probe = randomRect();
    // An empty probe runs no loop and leaves this false, so RectInRgn must reject empty
    // rectangles.
    bool meets = false;
    for (int y = probe.top; y < probe.bottom; ++y)
      for (int x = probe.left; x < probe.right; ++x)
        meets = meets || PtInRgn(Point{SInt16(y), SInt16(x)}, out);
    EXPECT_EQ(RectInRgn(&probe, out), meets) << "trial " << trial;
    // Moved and moved back, the result is the same area.
    const SInt16 dh = SInt16(next(9) - 4), dv = SInt16(next(9) - 4);
    OffsetRgn(rebuilt, dh, dv);
    // Follows pixel (-1, -1) to its moved place. The round trip below would pass even if OffsetRgn
    // did nothing; this check ties the move to its direction. Offsets of -4 to 4 stay far from the
    // 16-bit limits, so no area is clipped away.
    EXPECT_EQ(PtInRgn(Point{SInt16(PixelModel::kLow + 3 + dv), SInt16(PixelModel::kLow + 3 + dh)},
                      rebuilt),
              PtInRgn(Point{SInt16(PixelModel::kLow + 3), SInt16(PixelModel::kLow + 3)}, out));
    OffsetRgn(rebuilt, SInt16(-dh), SInt16(-dv));
    EXPECT_TRUE(EqualRgn(rebuilt, out)) << "trial " << trial;
  }
}

TEST(RegionsTest, SetRegionBandsCanonicalisesRowsGivenOneByOne) {
  // Rows of one scanline each, spans unsorted and overlapping: equal rows
  // merge into one band, touching spans into one span, empty spans vanish
  // and coordinates past 16 bits clamp rather than wrap.
  RgnOwner rgn;
  // The first two rows both reduce to 0 to 8 and become one band. In the last row 50000 clamps to
  // 32767, while -50000 and -40000 clamp to the same edge and leave an empty span.
  platform::SetRegionBands(rgn, {{0, 1, {{5, 8}, {0, 5}}},
                                 {1, 2, {{0, 3}, {2, 8}}},
                                 {2, 3, {{0, 2}, {4, 6}}},
                                 {5, 6, {{3, 3}}},
                                 {6, 7, {{32000, 50000}, {-50000, -40000}}}});
  EXPECT_TRUE(SameRects(platform::RegionRects(rgn),
                        {R(0, 0, 8, 2), R(0, 2, 2, 3), R(4, 2, 6, 3), R(32000, 6, 32767, 7)}))
      << "got " << platform::RegionRects(rgn).size() << " rectangles";
}

}  // namespace
