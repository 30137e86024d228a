#include "platform/draw/Regions.h"

#include <gtest/gtest.h>

namespace {

struct RgnOwner {
  RgnHandle r = NewRgn();
  ~RgnOwner() { DisposeRgn(r); }
  operator RgnHandle() const { return r; }
};

Rect R(SInt16 l, SInt16 t, SInt16 rr, SInt16 b) { return Rect{t, l, b, rr}; }

void Set(RgnHandle rgn, const std::vector<Rect>& rects) {
  SetEmptyRgn(rgn);
  RgnOwner piece;
  for (const Rect& r : rects) {
    RectRgn(piece, &r);
    UnionRgn(rgn, piece, rgn);
  }
}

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
  }
}

TEST(RegionsTest, EqualAreasBuiltDifferentlyCompareEqual) {
  RgnOwner a, b;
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
  EXPECT_TRUE(EqualRect(&bounds, &(const Rect&)R(5, -3, 35, 7)));

  // Doubling the frame doubles every coordinate relative to it.
  Set(a, {R(10, 10, 20, 20)});
  const Rect src = R(0, 0, 100, 100), dst = R(0, 0, 200, 200);
  MapRgn(a, &src, &dst);
  Set(expected, {R(20, 20, 40, 40)});
  EXPECT_TRUE(EqualRgn(a, expected));

  // Shrinking an L keeps only what has room on every side.
  Set(a, {R(0, 0, 10, 4), R(0, 4, 4, 10)});
  InsetRgn(a, 1, 1);
  Set(expected, {R(1, 1, 9, 3), R(1, 3, 3, 9)});
  EXPECT_TRUE(EqualRgn(a, expected));
  InsetRgn(a, -1, -1);
  Set(expected, {R(0, 0, 10, 4), R(0, 4, 4, 10)});
  EXPECT_TRUE(EqualRgn(a, expected));

  SetEmptyRgn(a);
  GetRegionBounds(a, &bounds);
  EXPECT_TRUE(EmptyRect(&bounds));
}

TEST(RegionsTest, OffsetClipsAtTheCoordinateLimit) {
  RgnOwner a;
  Set(a, {R(32000, 0, 32700, 10)});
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
  struct {
    Point p;
    bool in;
  } points[] = {
      {{0, 0}, true}, {{9, 9}, true}, {{10, 10}, false}, {{5, 15}, false}, {{5, 25}, true}};
  for (const auto& c : points) EXPECT_EQ(PtInRgn(c.p, a), c.in) << c.p.h << "," << c.p.v;
  const Rect gap = R(10, 0, 20, 10), touching = R(15, 5, 21, 6);
  EXPECT_FALSE(RectInRgn(&gap, a));
  EXPECT_TRUE(RectInRgn(&touching, a));
}

TEST(RegionsTest, RectangleHelpers) {
  Rect a = R(0, 0, 10, 10), b = R(5, 5, 20, 20), out;
  EXPECT_TRUE(SectRect(&a, &b, &out));
  EXPECT_TRUE(EqualRect(&out, &(const Rect&)R(5, 5, 10, 10)));
  const Rect far = R(50, 50, 60, 60);
  EXPECT_FALSE(SectRect(&a, &far, &out));
  EXPECT_TRUE(EmptyRect(&out));
  UnionRect(&a, &b, &out);
  EXPECT_TRUE(EqualRect(&out, &(const Rect&)R(0, 0, 20, 20)));
  InsetRect(&a, 6, 6);
  EXPECT_TRUE(EmptyRect(&a));
}

}  // namespace
