/*
 * Checks the split between region and origin from outside: the box, the hit tests and the origin
 * are compared after moving, scaling, combining, detaching and adopting. Handles read with
 * PeekRegion show whether a region was kept, copied or replaced. Combinations are compared point
 * by point with plain rectangle logic, so that test does not depend on the toolbox for its
 * expected values.
 */
#include "framework/system/VRegion.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct RegionBox {
  SInt32 left, top, width, height;
};

// The optional label names the case in a failure message, which a line number alone would not do
// inside a loop.
void ExpectRegionBox(const VShape& s, RegionBox b, const std::string& what = "") {
  EXPECT_EQ(s.GetLeft(), b.left) << what;
  EXPECT_EQ(s.GetTop(), b.top) << what;
  EXPECT_EQ(s.GetWidth(), b.width) << what;
  EXPECT_EQ(s.GetHeight(), b.height) << what;
}

Rect BoundsOfRegion(RgnHandle rgn) {
  Rect r;
  GetRegionBounds(rgn, &r);
  return r;
}

TEST(VRegionTest, MovingChangesOnlyTheOriginAndTheBox) {
  VRegion r(100, 100, 50, 20);
  EXPECT_EQ(r.GetOriginX(), 100);
  EXPECT_EQ(r.GetOriginY(), 100);
  // The handle is remembered to prove that moving keeps the same region instead of building a new
  // one.
  const RgnHandle handle = r.PeekRegion();
  Rect bounds = BoundsOfRegion(handle);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.right, 50);
  EXPECT_EQ(bounds.bottom, 20);
  ExpectRegionBox(r, {100, 100, 50, 20});

  r.SetPosition(0, 0);
  EXPECT_EQ(r.GetOriginX(), 0);
  EXPECT_EQ(r.GetOriginY(), 0);
  ExpectRegionBox(r, {0, 0, 50, 20});
  EXPECT_EQ(r.PeekRegion(), handle);
  EXPECT_TRUE(EqualRect(&bounds, &(bounds = BoundsOfRegion(handle))));

  // Edges are half-open: with a 50 by 20 box at (0, 0), the point (49, 19) is inside while x = 50
  // or y = 20 is outside. The same points serve again as local points after the move, when the
  // plane and local answers differ.
  struct Case {
    SInt32 x, y;
    bool inside, localInside;
  } cases[] = {
      {10, 10, true, true},   {110, 110, false, false}, {0, 0, true, true},    {49, 19, true, true},
      {50, 10, false, false}, {10, 20, false, false},   {-1, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r.ContainsPoint(VPoint(c.x, c.y)), c.inside) << c.x << "," << c.y;
  }
  // Measured from the box's corner once the box has moved away from 0.
  r.SetPosition(200, 300);
  EXPECT_TRUE(r.ContainsPoint(VPoint(210, 310)));
  EXPECT_FALSE(r.ContainsPoint(VPoint(10, 10)));
  for (const Case& c : cases) {
    EXPECT_EQ(r.ContainsLocalPoint(VPoint(c.x, c.y)), c.localInside) << c.x << "," << c.y;
  }
}

TEST(VRegionTest, SizingAndInsettingScaleTheShapeKeepingItsCorner) {
  // An L: the box (0, 0, 10, 10) without its top-right quarter.
  auto makeL = [] {
    VRegion r(30, 40, 10, 10);
    // The notch covers x 35 to 40 and y 40 to 45. The larger origin coordinate is 40 on both
    // sides, so the L keeps its own origin (30, 40).
    r.SubtractRect(35, 40, 5, 5);
    return r;
  };
  {
    VRegion r(30, 40, 10, 10);
    r.SetSize(20, 5);
    ExpectRegionBox(r, {30, 40, 20, 5}, "stretched");
  }
  {
    VRegion l = makeL();
    ExpectRegionBox(l, {30, 40, 10, 10}, "the L");
    l.SetSize(20, 20);
    ExpectRegionBox(l, {30, 40, 20, 20}, "the L stretched");
    // Scaled, not clipped: the notch is now 10 x 10.
    EXPECT_FALSE(l.ContainsPoint(VPoint(45, 45)));
    // The doubled notch covers x 40 to 50 and y 40 to 50, so (39, 45) lies in the left arm and
    // (45, 55) below the notch.
    EXPECT_TRUE(l.ContainsPoint(VPoint(39, 45)));
    EXPECT_TRUE(l.ContainsPoint(VPoint(45, 55)));
  }
  {
    VRegion l = makeL();
    l.Inset(2, 1);
    // The inset takes 2 from the left and right and 1 from the top and bottom, so 10 by 10 at (30,
    // 40) becomes 6 by 8 at (32, 41). The notch still starts halfway across, at x = 35, and ends
    // halfway down, at y = 45.
    ExpectRegionBox(l, {32, 41, 6, 8}, "the L inset");
    // Scaled into the smaller box, not eroded: the notch keeps its share.
    EXPECT_FALSE(l.ContainsPoint(VPoint(36, 42)));
    EXPECT_TRUE(l.ContainsPoint(VPoint(34, 42)));
    EXPECT_TRUE(l.ContainsPoint(VPoint(36, 47)));
  }
}

TEST(VRegionTest, NativeRegionTakesThePendingOriginAndDetachingHandsItOver) {
  VRegion r(7, 3, 10, 5);
  RgnHandle kept = r.GetNativeRegion(false);
  EXPECT_EQ(kept, r.PeekRegion());
  const Rect moved = BoundsOfRegion(kept);
  EXPECT_EQ(moved.left, 7);
  EXPECT_EQ(moved.top, 3);
  EXPECT_EQ(moved.right, 17);
  EXPECT_EQ(moved.bottom, 8);
  EXPECT_EQ(r.GetOriginX(), 0);
  EXPECT_EQ(r.GetOriginY(), 0);
  ExpectRegionBox(r, {7, 3, 10, 5});

  // The region's bounds start at (7, 3) by now, so this move makes the origin (93, 197). Detaching
  // adds that to the bounds and gives (100, 200).
  r.SetPosition(100, 200);
  RgnHandle taken = r.GetNativeRegion(true);
  EXPECT_NE(taken, r.PeekRegion());
  const Rect takenBounds = BoundsOfRegion(taken);
  EXPECT_EQ(takenBounds.left, 100);
  EXPECT_EQ(takenBounds.top, 200);
  EXPECT_TRUE(EmptyRgn(r.PeekRegion()));
  // The origin was cleared when it was applied, so the new empty region does not keep the old
  // position.
  ExpectRegionBox(r, {0, 0, 0, 0});
  EXPECT_TRUE(r.IsEmpty());
  DisposeRgn(taken);  // the caller's now
}

// The area after each combination, checked point by point against the set
// operation on the two boxes; and which frame the result is kept in.
TEST(VRegionTest, CombiningMovesTheRegionWhoseOriginIsSmaller) {
  struct Case {
    const char* what;
    RegionBox self, other;
    char op;                  // 'u' union, 'i' intersect, 's' subtract
    SInt32 originX, originY;  // the result's origin
  } cases[] = {
      // This origin is the larger: the other's region is moved, this origin stays.
      {"union, other moved", {2000, 0, 10, 10}, {1995, 5, 10, 10}, 'u', 2000, 0},
      // The other's origin is the larger: this region goes into its frame.
      {"union, this moved", {1000, 0, 10, 10}, {1005, 5, 10, 10}, 'u', 1005, 5},
      {"intersect, other moved", {-3000, 40, 20, 20}, {-2990, 45, 20, 5}, 'i', -3000, 40},
      {"intersect, this moved", {10, 10, 20, 20}, {15, 15, 3, 3}, 'i', 15, 15},
      {"subtract, other moved", {500, 500, 30, 30}, {490, 0, 15, 600}, 's', 500, 500},
      {"subtract, this moved", {5, 5, 30, 30}, {10, 0, 5, 600}, 's', 10, 0},
      {"subtract everything", {5, 5, 3, 3}, {0, 0, 100, 100}, 's', 5, 5},
  };
  for (const Case& c : cases) {
    VRegion self(c.self.left, c.self.top, c.self.width, c.self.height);
    const VRect rect(c.other.left, c.other.top, c.other.width, c.other.height);
    const VRegion other(rect);
    // Union and intersection pass the rectangle and subtraction passes the VRegion, so both ways
    // of loading the operand are exercised.
    switch (c.op) {
      case 'u': self.Union(rect); break;
      case 'i': self.Intersect(rect); break;
      default: self.Subtract(other); break;
    }
    const VRect a(c.self.left, c.self.top, c.self.width, c.self.height);
    // These gather the bounding box of the expected points; minX still at INT32_MAX afterwards
    // means that no point was expected.
    SInt32 minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    // The scan goes one point beyond both boxes on each side, since the right and bottom edges are
    // themselves outside. An area that grew by one point would be noticed.
    for (SInt32 y = std::min(a.GetTop(), rect.GetTop()) - 1;
         y <= std::max(a.GetBottom(), rect.GetBottom()); ++y) {
      for (SInt32 x = std::min(a.GetLeft(), rect.GetLeft()) - 1;
           x <= std::max(a.GetRight(), rect.GetRight()); ++x) {
        const VPoint p(x, y);
        const bool inA = a.ContainsPoint(p), inB = rect.ContainsPoint(p);
        const bool expected = c.op == 'u' ? inA || inB : c.op == 'i' ? inA && inB : inA && !inB;
        // ASSERT stops at the first wrong point, where EXPECT could report thousands of them for
        // one bad case.
        ASSERT_EQ(self.ContainsPoint(p), expected) << c.what << " at " << x << "," << y;
        if (expected) {
          minX = std::min(minX, x);
          minY = std::min(minY, y);
          // Right and bottom edges are exclusive, hence the added 1: a single point at x = 5 has
          // the width 1.
          maxX = std::max(maxX, x + 1);
          maxY = std::max(maxY, y + 1);
        }
      }
    }
    if (minX == INT32_MAX) {
      EXPECT_TRUE(self.IsEmpty()) << c.what;
    } else {
      ExpectRegionBox(self, {minX, minY, maxX - minX, maxY - minY}, c.what);
    }
    // The origin tells which region was moved. For (5, 5) less (10, 0) the larger own coordinate
    // is 5, below 10, so the result lies in the frame (10, 0); for (-3000, 40) magnitudes count
    // and its own frame stays.
    EXPECT_EQ(self.GetOriginX(), c.originX) << c.what;
    EXPECT_EQ(self.GetOriginY(), c.originY) << c.what;
    // The operand is unchanged.
    ExpectRegionBox(other, c.other, c.what);
    EXPECT_EQ(other.GetOriginX(), c.other.left) << c.what;
  }
}

TEST(VRegionTest, SettingAdoptingCopyingAndEmptying) {
  RgnHandle outside = NewRgn();
  SetRectRgn(outside, 5, 6, 15, 26);
  {
    // Wrapped without ownership: the caller's region survives the object.
    VRegion wrapped(outside, false);
    ExpectRegionBox(wrapped, {5, 6, 10, 20});
    // Only the origin changes, to (-5, -6). The plane point (0, 0) then maps to (5, 6), the first
    // point of the untouched outside region.
    wrapped.SetPosition(0, 0);
    EXPECT_TRUE(wrapped.ContainsPoint(VPoint(0, 0)));
  }
  EXPECT_FALSE(EmptyRgn(outside));

  VRegion r(50, 50, 4, 4);
  r.SetRegion(outside, false);  // copied
  // The earlier origin (50, 50) must be gone, or the box would start at (55, 56).
  ExpectRegionBox(r, {5, 6, 10, 20});
  EXPECT_NE(r.PeekRegion(), outside);
  // From here on the test must not dispose of `outside` itself.
  r.SetRegion(outside, true);  // adopted: disposed with the object
  EXPECT_EQ(r.PeekRegion(), outside);

  VRegion copy(r);
  // Moving the copy must leave r where it was, which shows that the two share no state.
  copy.SetPosition(100, 100);
  ExpectRegionBox(r, {5, 6, 10, 20});
  VRegion assigned;
  assigned = copy;
  ExpectRegionBox(assigned, {100, 100, 10, 20});
  EXPECT_TRUE(assigned.ContainsPoint(VPoint(100, 100)));

  assigned.SetRect(10, 20, -30, -40);
  ExpectRegionBox(assigned, {10, 20, 30, 40});
  // The point (39, 59) is the last one inside the 30 by 40 box at (10, 20), while x = 40 is the
  // first column outside it.
  EXPECT_TRUE(assigned.Overlaps(VRect(39, 59, 5, 5)));
  EXPECT_FALSE(assigned.Overlaps(VRect(40, 20, 5, 5)));
  assigned.SetEmpty();
  ExpectRegionBox(assigned, {0, 0, 0, 0});
  EXPECT_TRUE(assigned.IsEmpty());
  EXPECT_EQ(assigned.GetOriginX(), 0);
}

// Coordinates past 16 bits are pinned at the toolbox boundary, never
// wrapped: a point at x = 70,000 is not found at 4,464.
TEST(VRegionTest, FarCoordinatesArePinnedNotWrapped) {
  VRegion r(0, 0, 5000, 10);
  // This point must be inside, or the next check could not tell a wrapped 70,000 from a pinned
  // one.
  EXPECT_TRUE(r.ContainsPoint(VPoint(4464, 5)));
  EXPECT_FALSE(r.ContainsPoint(VPoint(70000, 5)));
  // Wrapped to 16 bits this x would be 10, which is inside the region.
  EXPECT_FALSE(r.ContainsPoint(VPoint(-65536 + 10, 5)));
  EXPECT_FALSE(r.Overlaps(VRect(70000, 0, 10, 10)));
}

}  // namespace
