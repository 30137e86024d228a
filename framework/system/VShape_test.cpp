#include "framework/system/VShape.h"

#include <gtest/gtest.h>

namespace {

struct Box {
  SInt32 left, top, width, height;
};

void ExpectBox(const VShape& s, Box b) {
  EXPECT_EQ(s.GetLeft(), b.left);
  EXPECT_EQ(s.GetTop(), b.top);
  EXPECT_EQ(s.GetWidth(), b.width);
  EXPECT_EQ(s.GetHeight(), b.height);
}

TEST(VShapeTest, ConstructorsTakeAbsoluteSizesWhileSettersStoreWhatTheyAreGiven) {
  ExpectBox(VRect(3, 4, -5, -6), {3, 4, 5, 6});
  VRect r(0, 0, 10, 10);
  r.SetSize(-5, 10);
  EXPECT_EQ(r.GetWidth(), -5);
  EXPECT_TRUE(r.IsEmpty());
  VRect inset(0, 0, 10, 10);
  inset.Inset(6, 0);  // shrinks past nothing: a negative width, empty
  ExpectBox(inset, {6, 0, -2, 10});
  EXPECT_TRUE(inset.IsEmpty());
  inset.Inset(-8, -2);  // negative insets grow the box
  ExpectBox(inset, {-2, -2, 14, 14});
  // Two toolbox points: a reversed pair keeps the first as the corner.
  ExpectBox(VRect(Point{20, 10}, Point{5, 4}), {10, 20, 6, 15});
  ExpectBox(VOval(1, 2, -3, 4), {1, 2, 3, 4});
}

TEST(VShapeTest, PointsOnTheRightAndBottomEdgesAreOutside) {
  const VRect r(10, 10, 5, 5);
  struct Case {
    SInt32 x, y;
    bool inside, insideLocal;
  } cases[] = {
      {10, 10, true, false}, {14, 14, true, false}, {15, 12, false, false}, {12, 15, false, false},
      {9, 12, false, false}, {0, 0, false, true},   {4, 4, false, true},    {5, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r.ContainsPoint(VPoint(c.x, c.y)), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(r.ContainsLocalPoint(VPoint(c.x, c.y)), c.insideLocal) << c.x << "," << c.y;
  }
}

TEST(VShapeTest, OverlapCountsTouchingEdgesButIntersectionDoesNot) {
  struct Case {
    Box a, b;
    bool overlaps;
    Box intersection, unionBox;
  } cases[] = {
      {{0, 0, 10, 10}, {10, 0, 10, 10}, true, {0, 0, 0, 0}, {0, 0, 20, 10}},
      {{0, 0, 10, 10}, {5, 5, 10, 10}, true, {5, 5, 5, 5}, {0, 0, 15, 15}},
      {{0, 0, 10, 10}, {11, 0, 5, 5}, false, {0, 0, 0, 0}, {0, 0, 16, 10}},
      // An empty box's corner still takes part in a union.
      {{0, 0, 0, 0}, {10, 10, 5, 5}, false, {0, 0, 0, 0}, {0, 0, 15, 15}},
      {{-10, -10, 5, 5}, {-8, -9, 10, 2}, true, {-8, -9, 3, 2}, {-10, -10, 12, 5}},
  };
  for (const Case& c : cases) {
    const VRect a(c.a.left, c.a.top, c.a.width, c.a.height);
    const VRect b(c.b.left, c.b.top, c.b.width, c.b.height);
    EXPECT_EQ(a.Overlaps(b), c.overlaps);
    VRect i(a);
    i.Intersect(b);
    ExpectBox(i, c.intersection);
    VRect u(a);
    u.Union(b);
    ExpectBox(u, c.unionBox);
  }
}

TEST(VShapeTest, ToolboxRectanglesPinEachEdgeToSixteenBits) {
  // Truncating would put a box at x = 70,000 onto the visible area at 4,464.
  struct Case {
    SInt32 left, top, width, height;
    Rect expected;  // top, left, bottom, right
  };
  const Case cases[] = {
      {10, 20, 30, 40, {20, 10, 60, 40}},
      {70000, 0, 10, 10, {0, 32767, 10, 32767}},
      {0x10005, 0, 1, 1, {0, 32767, 1, 32767}},
      {-70000, -40000, 10, 10, {-32768, -32768, -32768, -32768}},
      // Only the far edge crosses the limit; its sum is taken in 64 bits.
      {32760, -32760, 100, 0x7FFFFFF0, {-32760, 32760, 32767, 32767}},
      {-32768, -5, 5, 10, {-5, -32768, 5, -32763}},
  };
  for (const Case& c : cases) {
    Rect qd;
    VRect(c.left, c.top, c.width, c.height).ToQDRect(&qd);
    EXPECT_EQ(qd.top, c.expected.top) << c.left << "," << c.top;
    EXPECT_EQ(qd.left, c.expected.left) << c.left << "," << c.top;
    EXPECT_EQ(qd.bottom, c.expected.bottom) << c.left << "," << c.top;
    EXPECT_EQ(qd.right, c.expected.right) << c.left << "," << c.top;
  }

  // Set sees every change of a point, so a subclass overriding it can too.
  struct Counting : VPoint {
    int sets = 0;
    void Set(SInt32 x, SInt32 y) override {
      ++sets;
      VPoint::Set(x, y);
    }
  } p;
  p.SetX(3);
  p.SetY(4);
  p.Offset(1, -1);
  EXPECT_EQ(p.sets, 3);
  SInt32 x = 0, y = 0;
  p.Get(&x, &y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 3);
}

}  // namespace
