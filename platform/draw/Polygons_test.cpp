/*
 * Drives the polygon calls through a real port: opening, adding lines, closing, offsetting and
 * killing. The fixture makes a fresh port current for each test, because the open polygon belongs
 * to the current port. Further tests cover several ports, a failed allocation and a damaged size
 * word.
 */
#include "platform/draw/Polygons.h"

#include <gtest/gtest.h>

#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"

namespace {

using platform::draw::AddPolygonLine;
using platform::draw::PolygonBeingDefined;
using platform::draw::PolygonPoints;

// Takes h first, as the tests read, while Point stores v first.
Point P(int h, int v) { return Point{SInt16(v), SInt16(h)}; }

bool Same(const std::vector<Point>& a, const std::vector<Point>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].h != b[i].h || a[i].v != b[i].v) return false;
  return true;
}

class PolygonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = CreateNewPort();
    SetPort(port_);
  }
  void TearDown() override {
    // Reset here too, so a test that stops early cannot leave allocations failing for the next
    // one.
    platform::sim::ResetMemoryHooks();
    DisposePort(port_);
  }
  GrafPtr port_ = nullptr;
};

TEST_F(PolygonsTest, LinesBetweenOpenAndCloseBecomeItsPointsInTheToolboxLayout) {
  PolyHandle poly = OpenPoly();
  ASSERT_NE(poly, nullptr);
  EXPECT_TRUE(PolygonBeingDefined());
  AddPolygonLine(P(10, 5), P(30, 5));
  AddPolygonLine(P(30, 5), P(20, -8));
  AddPolygonLine(P(20, -8), P(10, 5));
  ClosePoly();
  EXPECT_FALSE(PolygonBeingDefined());
  // Lines after closing no longer reach it.
  AddPolygonLine(P(0, 0), P(99, 99));

  EXPECT_TRUE(Same(PolygonPoints(poly), {P(10, 5), P(30, 5), P(20, -8), P(10, 5)}));
  EXPECT_EQ((*poly)->polySize, 10 + 4 * 4);
  EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(poly)), 26);
  const Rect box = (*poly)->polyBBox;
  EXPECT_TRUE(box.left == 10 && box.top == -8 && box.right == 30 && box.bottom == 5);

  // The top point shows the clamp is per point: -8 + 32767 = 32759 fits, while 5 + 32767 is pinned
  // to 32767, so the shape flattens.
  OffsetPoly(poly, 5, 32767);
  EXPECT_TRUE(Same(PolygonPoints(poly), {P(15, 32767), P(35, 32767), P(25, 32759), P(15, 32767)}))
      << "moves clamp at the coordinate limit";
  EXPECT_EQ((*poly)->polyBBox.top, 32759);
  EXPECT_EQ((*poly)->polyBBox.right, 35);
  KillPoly(poly);
}

TEST_F(PolygonsTest, OnePolygonOpenPerPortAndNoneWithoutAPort) {
  PolyHandle first = OpenPoly();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(OpenPoly(), nullptr);
  // Another port has its own.
  GrafPtr other = CreateNewPort();
  SetPort(other);
  EXPECT_FALSE(PolygonBeingDefined());
  PolyHandle second = OpenPoly();
  EXPECT_NE(second, nullptr);
  // Killing an open polygon ends it.
  KillPoly(second);
  EXPECT_FALSE(PolygonBeingDefined());
  DisposePort(other);
  SetPort(nullptr);
  EXPECT_EQ(OpenPoly(), nullptr);
  SetPort(port_);
  // The first polygon stayed open in its own port while others were current. It has no points, so
  // its box is all zeros.
  ClosePoly();
  EXPECT_TRUE(PolygonPoints(first).empty());
  EXPECT_EQ((*first)->polyBBox.right, 0);
  KillPoly(first);
}

TEST_F(PolygonsTest, APolygonThatCannotGrowKeepsWhatItHas) {
  PolyHandle poly = OpenPoly();
  ASSERT_NE(poly, nullptr);
  std::vector<Point> added{P(0, 0)};
  AddPolygonLine(P(0, 0), P(1, 0));
  added.push_back(P(1, 0));
  // Growing within the block's spare room needs no memory: add until the
  // one growth that does fails.
  platform::sim::FailAllocationAfter(1);
  // 200 points would take only 810 bytes, far below the size word's limit, so the memFullErr
  // expected below comes from the failed allocation. A point joins the expected list only once its
  // append succeeded.
  for (int i = 2; i < 200; ++i) {
    AddPolygonLine(added.back(), P(i, 0));
    if (MemError() != noErr) break;
    added.push_back(P(i, 0));
  }
  EXPECT_EQ(MemError(), memFullErr);
  platform::sim::ResetMemoryHooks();
  ClosePoly();
  EXPECT_TRUE(Same(PolygonPoints(poly), added)) << added.size();
  KillPoly(poly);
}

TEST_F(PolygonsTest, ADamagedHandleHasNoPoints) {
  PolyHandle poly = OpenPoly();
  AddPolygonLine(P(0, 0), P(4, 0));
  ClosePoly();
  (*poly)->polySize = 400;  // says more than the handle holds
  EXPECT_TRUE(PolygonPoints(poly).empty());
  // The handle holds 10 + 2 * 4 = 18 bytes, not 400, so the point count is 0 and no point is
  // moved.
  OffsetPoly(poly, 3, 3);  // and is not read past
  KillPoly(poly);
  EXPECT_TRUE(PolygonPoints(nullptr).empty());
}

}  // namespace
