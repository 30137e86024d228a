/*
 * Records outlines and lines into the current port's open region and compares what CloseRgn
 * returns with the same area computed by region operations or a polygon fill. The port tests share
 * a fixture that makes a fresh port current, since the recording is kept in the port and not in a
 * global. Turning a one-bit image into a region needs no port and is checked pixel by pixel.
 */
#include "platform/draw/RegionRecording.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/draw/QuickDraw.h"
#include "platform/draw/Shapes.h"

namespace {

using platform::draw::AddRegionEdge;
using platform::draw::AddRegionOutline;
using platform::draw::RegionBeingDefined;

struct RecRgn {
  RgnHandle r = NewRgn();
  ~RecRgn() { DisposeRgn(r); }
  operator RgnHandle() const { return r; }
};

// Takes the horizontal coordinate first, while Point stores the vertical one first.
Point At(int h, int v) { return Point{SInt16(v), SInt16(h)}; }

void RectArea(RgnHandle rgn, int l, int t, int r, int b) {
  SetRectRgn(rgn, SInt16(l), SInt16(t), SInt16(r), SInt16(b));
}

class RegionRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = CreateNewPort();
    SetPort(port_);
  }
  void TearDown() override { DisposePort(port_); }
  GrafPtr port_ = nullptr;
};

TEST_F(RegionRecordingTest, AFrameInsideAFrameLeavesAHole) {
  OpenRgn();
  EXPECT_TRUE(RegionBeingDefined());
  RecRgn outer, inner, got, want;
  RectArea(outer, 0, 0, 10, 10);
  RectArea(inner, 3, 3, 7, 7);
  AddRegionOutline(outer);
  AddRegionOutline(inner);
  CloseRgn(got);
  EXPECT_FALSE(RegionBeingDefined());
  // XORing the inner area into the outer one that contains it removes it, so 100 - 16 = 84 pixels
  // remain, the same as the difference.
  DiffRgn(outer, inner, want);
  EXPECT_TRUE(EqualRgn(got, want));
}

TEST_F(RegionRecordingTest, ClosedLinesEncloseWhatThePolygonFills) {
  const std::vector<Point> path{At(2, 1), At(12, 4), At(5, 11)};
  OpenRgn();
  // The modulo joins the last point back to the first. Without that edge the half-lines would not
  // cancel to the right of the shape.
  for (size_t i = 0; i < path.size(); ++i) AddRegionEdge(path[i], path[(i + 1) % path.size()]);
  RecRgn got, want;
  CloseRgn(got);
  platform::draw::EdgeCrossings polygon;
  polygon.AddClosedPath(path);
  polygon.ToRegion(want);
  EXPECT_FALSE(EmptyRgn(got));
  EXPECT_TRUE(EqualRgn(got, want));
}

TEST_F(RegionRecordingTest, LinesAndFramesCombineEvenOdd) {
  // A square of lines over a framed rectangle overlapping half of it.
  OpenRgn();
  AddRegionEdge(At(0, 0), At(8, 0));
  AddRegionEdge(At(8, 0), At(8, 8));
  AddRegionEdge(At(8, 8), At(0, 8));
  AddRegionEdge(At(0, 8), At(0, 0));
  RecRgn frame, got, lines, want;
  RectArea(frame, 4, 0, 12, 8);
  AddRegionOutline(frame);
  CloseRgn(got);
  RectArea(lines, 0, 0, 8, 8);
  // The square covers columns 0 to 7 and the frame 4 to 11, so the shared columns 4 to 7 cancel
  // out. The point (5, 5) lies there and is checked directly, without relying on XorRgn.
  XorRgn(lines, frame, want);
  EXPECT_TRUE(EqualRgn(got, want));
  EXPECT_FALSE(PtInRgn(At(5, 5), got));
}

TEST_F(RegionRecordingTest, EachPortHasItsOwnAndCloseWithoutOpenIsEmpty) {
  RecRgn got, box;
  // The region starts non-empty, so the empty result must come from CloseRgn.
  RectArea(got, 1, 1, 2, 2);
  CloseRgn(got);
  EXPECT_TRUE(EmptyRgn(got));

  OpenRgn();
  RectArea(box, 0, 0, 5, 5);
  AddRegionOutline(box);
  GrafPtr other = CreateNewPort();
  SetPort(other);
  EXPECT_FALSE(RegionBeingDefined());
  AddRegionOutline(box);  // no region open here: ignored
  // Closing this port's new region must give nothing: neither the box just ignored nor the one
  // still being collected in port_.
  OpenRgn();
  CloseRgn(got);
  EXPECT_TRUE(EmptyRgn(got));
  DisposePort(other);
  SetPort(port_);
  // Opening again starts afresh.
  OpenRgn();
  // port_ still held the 5 by 5 box when it was opened again. Had it been kept, XOR with this 2 by
  // 2 area would cut a corner out of it instead of leaving the small square.
  RecRgn small;
  RectArea(small, 0, 0, 2, 2);
  AddRegionOutline(small);
  CloseRgn(got);
  EXPECT_TRUE(EqualRgn(got, small));
}

TEST(BitsToRegionTest, RunsOfSetBitsBecomeSpansAtTheBoundsPlace) {
  // 10 pixels wide in rows of 2 bytes (plus padding that must be ignored),
  // placed with its top-left at (-3, 5).
  const UInt8 bits[] = {
      0b11000000, 0b01111111,  // x 0-1 and 9; bits past x 9 are padding
      0b00000000, 0b00000000,  // an empty row
      0b11111111, 0b11000000,  // the whole row
      0b01010000, 0b10000000,  // single pixels 1, 3 and 8
  };
  RecRgn got;
  // Rect lists top, left, bottom, right, so this is 10 columns from -3 to 6 and 4 rows from 5 to
  // 8.
  const Rect bounds{5, -3, 9, 7};
  platform::draw::BitsToRegion(bits, 2, bounds, got);
  std::vector<std::string> rows;
  // The scan goes one pixel beyond the bounds on every side, so a misplaced bit or a padding bit
  // at x 7 would show. The first character of a row is x -4, which puts image bit 0 at the second
  // and bit 9 at the eleventh.
  for (int y = 4; y < 10; ++y) {
    std::string row;
    for (int x = -4; x < 8; ++x) row += PtInRgn(At(x, y), got) ? '#' : '.';
    rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"............", ".##.......#.", "............",
                                            ".##########.", "..#.#....#..", "............"}));
}

}  // namespace
