/*
 * Checks the shape functions by turning regions into rows of '#' and '.' and comparing them with
 * literal pictures, or by building one region in two ways and asking whether both are equal. Small
 * helpers own the region handles, put coordinates into the toolbox's order and render pixels; the
 * tests feed them shapes, pens, lines and closed paths. Tables of named cases carry a name into
 * the failure message. Each test makes its own regions, so no test depends on another or on their
 * order.
 */
#include "platform/draw/Shapes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::draw::EdgeCrossings;
using platform::draw::LineArea;
using platform::draw::Shape;
using platform::draw::ShapeArea;
using platform::draw::ShapeFrame;
using platform::draw::ShapeKind;

// Holds one region handle for a scope and disposes it at the end. The handle has a single owner,
// so instances stay locals and are passed on through the conversion to RgnHandle, not copied.
struct ShapeRgn {
  RgnHandle r = NewRgn();
  ~ShapeRgn() { DisposeRgn(r); }
  operator RgnHandle() const { return r; }
};

// Takes x before y, while Rect lists top, left, bottom, right: Box(0, 0, 7, 4) has bottom 4 and
// right 7.
Rect Box(int l, int t, int r, int b) { return Rect{SInt16(t), SInt16(l), SInt16(b), SInt16(r)}; }
// Point stores v first, so this swaps too. It also builds line ends and polygon corners, not just
// pens; a bare Point{2, 28} below is v 2, h 28.
Point Pen(int h, int v) { return Point{SInt16(v), SInt16(h)}; }

// The region's pixels in `box`, one string a row: '#' inside, '.' not.
std::vector<std::string> Pixels(RgnHandle rgn, const Rect& box) {
  std::vector<std::string> rows;
  // Both loops stop before the far edge, as a Rect's bottom and right are exclusive; a 6 by 5 box
  // gives 5 strings of 6 characters.
  for (int y = box.top; y < box.bottom; ++y) {
    std::string row;
    for (int x = box.left; x < box.right; ++x)
      row += PtInRgn(Point{SInt16(y), SInt16(x)}, rgn) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> AreaPixels(const Shape& s, const Rect& box) {
  ShapeRgn rgn;
  ShapeArea(s, rgn);
  return Pixels(rgn, box);
}

std::vector<std::string> FramePixels(const Shape& s, Point pen, const Rect& box) {
  ShapeRgn rgn;
  ShapeFrame(s, pen, rgn);
  return Pixels(rgn, box);
}

Shape Oval(const Rect& r) { return Shape{ShapeKind::kOval, r}; }
// The two zeros fill the corner oval's size, which comes before the angles in Shape.
Shape Arc(const Rect& r, int start, int angle) {
  return Shape{ShapeKind::kArc, r, 0, 0, SInt16(start), SInt16(angle)};
}

// Row 0 of the circle of 10, centre (5, 5): pixel centre (3.5, 0.5) gives 2.25 + 20.25 = 22.5,
// within 25; (2.5, 0.5) gives 26.5, outside. The row therefore covers x 3 to 6.
TEST(ShapesTest, OvalsAreTheCentresInsideTheEllipse) {
  struct Case {
    const char* name;
    Rect rect;
    std::vector<std::string> pixels;  // of the rectangle widened by one
  };
  const Case cases[] = {
      {"circle of 10",
       Box(0, 0, 10, 10),
       {"............", "....####....", "..########..", "..########..", ".##########.",
        ".##########.", ".##########.", ".##########.", "..########..", "..########..",
        "....####....", "............"}},
      {"wide oval of 7 by 4",
       Box(0, 0, 7, 4),
       {".........", "..#####..", ".#######.", ".#######.", "..#####..", "........."}},
      {"one pixel", Box(3, 3, 4, 4), {"...", ".#.", "..."}},
      {"a line of 1 by 5", Box(0, 0, 1, 5), {"...", ".#.", ".#.", ".#.", ".#.", ".#.", "..."}},
  };
  for (const Case& c : cases) {
    const Rect& r = c.rect;
    // The box is one pixel wider on each side, so a pixel painted outside the rectangle would
    // show.
    EXPECT_EQ(AreaPixels(Oval(r), Box(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1)), c.pixels)
        << c.name;
  }
}

// Heights run 1, 5, 9 up to 33, all odd, so there is one middle row; widths are both odd and even.
// The origin (-7, 5) keeps a shape from passing just because it starts at 0.
TEST(ShapesTest, OvalsAreSymmetricAndConvexAtEverySize) {
  for (int w = 1; w <= 33; ++w)
    for (int h = 1; h <= 33; h += 4) {
      ShapeRgn rgn;
      ShapeArea(Oval(Box(-7, 5, -7 + w, 5 + h)), rgn);
      const std::vector<std::string> px = Pixels(rgn, Box(-7, 5, -7 + w, 5 + h));
      for (int y = 0; y < h; ++y) {
        const std::string& row = px[size_t(y)];
        EXPECT_EQ(row, std::string(row.rbegin(), row.rend())) << w << "x" << h << " row " << y;
        EXPECT_EQ(row, px[size_t(h - 1 - y)]) << w << "x" << h << " row " << y;
        // One run per row, never narrower than the row above it in the
        // top half.
        const auto first = row.find('#'), last = row.rfind('#');
        // A row can be empty: in a 2 by 33 oval the top row's centres give 0.25 + 0.94, which is
        // over 1.
        if (first != std::string::npos) {
          EXPECT_EQ(row.substr(first, last - first + 1).find('.'), std::string::npos);
        }
        // Covers the top half with its middle row; the mirror check above carries the result over
        // to the bottom half.
        if (y > 0 && y < (h + 1) / 2) {
          EXPECT_GE(std::count(row.begin(), row.end(), '#'),
                    std::count(px[size_t(y - 1)].begin(), px[size_t(y - 1)].end(), '#'));
        }
      }
      // The middle row or rows reach both sides.
      EXPECT_EQ(px[size_t(h / 2)], std::string(size_t(w), '#')) << w << "x" << h;
    }
}

// With 4 x 4 corners each corner circle has radius 2: centre (0.5, 0.5) gives 4.5, over 4, and is
// cut, while (1.5, 0.5) gives 2.5 and stays. One pixel goes at each corner.
TEST(ShapesTest, RoundedCornersClampToTheRectangle) {
  const Rect r = Box(0, 0, 8, 6);
  const Rect wider = Box(-1, -1, 9, 7);
  // Corners of 4 x 4: quarter circles of 2 pixels.
  EXPECT_EQ(AreaPixels(Shape{ShapeKind::kRoundRect, r, 4, 4}, wider),
            (std::vector<std::string>{"..........", "..######..", ".########.", ".########.",
                                      ".########.", ".########.", "..######..", ".........."}));
  // A corner larger than the rectangle is the rectangle's oval.
  EXPECT_EQ(AreaPixels(Shape{ShapeKind::kRoundRect, r, 300, 200}, wider),
            AreaPixels(Oval(r), wider));
  // No corner (or a negative one) is the plain rectangle.
  for (SInt16 corner : {SInt16(0), SInt16(-4)})
    EXPECT_EQ(AreaPixels(Shape{ShapeKind::kRoundRect, r, corner, 4}, wider),
              AreaPixels(Shape{ShapeKind::kRect, r}, wider));
}

// The pen is taken off both sides: 2 wide leaves a hole of 6 - 4 = 2 columns, and 3 wide leaves
// none, so the whole rectangle is painted. In the oval case (1.5, 1.5) falls just outside the
// inset oval, at about 1.007, which makes the sides two pixels thick there.
TEST(ShapesTest, FramesStayInsideTheirRectangle) {
  const Rect r = Box(0, 0, 6, 5);
  const Rect wider = Box(-1, -1, 7, 6);
  struct Case {
    const char* name;
    Shape shape;
    Point pen;
    std::vector<std::string> pixels;
  };
  const Case cases[] = {
      {"1 x 1 rectangle",
       Shape{ShapeKind::kRect, r},
       Pen(1, 1),
       {"........", ".######.", ".#....#.", ".#....#.", ".#....#.", ".######.", "........"}},
      {"2 wide, 1 high",
       Shape{ShapeKind::kRect, r},
       Pen(2, 1),
       {"........", ".######.", ".##..##.", ".##..##.", ".##..##.", ".######.", "........"}},
      {"a pen wider than half fills it",
       Shape{ShapeKind::kRect, r},
       Pen(3, 1),
       {"........", ".######.", ".######.", ".######.", ".######.", ".######.", "........"}},
      {"oval outline",
       Oval(Box(0, 0, 6, 5)),
       Pen(1, 1),
       {"........", "..####..", ".##..##.", ".#....#.", ".##..##.", "..####..", "........"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FramePixels(c.shape, c.pen, wider), c.pixels) << c.name;
}

TEST(ShapesTest, NothingIsDrawnForEmptyShapesOrPens) {
  const Shape shapes[] = {
      Shape{ShapeKind::kRect, Box(5, 5, 5, 9)},  // no width
      Shape{ShapeKind::kOval, Box(5, 9, 9, 5)},  // upside down
      Shape{ShapeKind::kRoundRect, Box(9, 5, 5, 9), 2, 2}, Arc(Box(0, 0, 9, 9), 30, 0),  // no angle
  };
  for (const Shape& s : shapes) {
    ShapeRgn area, frame;
    ShapeArea(s, area);
    ShapeFrame(s, Pen(1, 1), frame);
    EXPECT_TRUE(EmptyRgn(area));
    EXPECT_TRUE(EmptyRgn(frame));
  }
  // One direction of 0 or less is enough to draw nothing, whatever the other one is.
  for (Point pen : {Pen(0, 0), Pen(0, 3), Pen(3, 0), Pen(-1, 2)}) {
    ShapeRgn frame, line;
    ShapeFrame(Shape{ShapeKind::kRect, Box(0, 0, 9, 9)}, pen, frame);
    LineArea(Pen(0, 0), Pen(8, 3), pen, line);
    EXPECT_TRUE(EmptyRgn(frame)) << pen.h << "," << pen.v;
    EXPECT_TRUE(EmptyRgn(line)) << pen.h << "," << pen.v;
  }
}

TEST(ShapesTest, ArcsAreWedgesOfTheirOval) {
  const Rect r = Box(0, 0, 12, 8);
  ShapeRgn oval, all, piece, overlap;
  ShapeArea(Oval(r), oval);
  // The four quarters share no pixel and make the whole oval.
  for (int start = 0; start < 360; start += 90) {
    // The same region is reused on each turn, so ShapeArea has to replace its old contents; a
    // quarter left behind would show as an overlap on the next turn.
    ShapeArea(Arc(r, start, 90), piece);
    // The overlap is taken before the union, or the piece would be compared with itself.
    SectRgn(all, piece, overlap);
    EXPECT_TRUE(EmptyRgn(overlap)) << start;
    UnionRgn(all, piece, all);
  }
  EXPECT_TRUE(EqualRgn(all, oval));

  struct Same {
    const char* name;
    Shape a, b;
  };
  // 90 with a sweep of -90 goes back to 0 and covers the same quarter as 0 with 90. 450 - 720 is
  // -270, the same direction as 90. From a sweep of 360 on, the start no longer matters.
  const Same sames[] = {
      {"negative angle runs anticlockwise", Arc(r, 90, -90), Arc(r, 0, 90)},
      {"start beyond a turn", Arc(r, 450 - 360 * 2, 45), Arc(r, 90, 45)},
      {"a whole turn or more is the oval", Arc(r, 17, 400), Oval(r)},
  };
  for (const Same& s : sames) {
    ShapeRgn a, b;
    ShapeArea(s.a, a);
    ShapeArea(s.b, b);
    EXPECT_TRUE(EqualRgn(a, b)) << s.name;
  }

  // 45 degrees points at the corner whatever the proportions: on a wide
  // rectangle the wedge from 0 to 45 holds the pixels just above the
  // diagonal, and the one from 45 to 90 those just below it.
  ShapeRgn upper, lower;
  // The centre is (20, 5) and the corner (40, 0), so the diagonal rises 1 for every 4 across. At x
  // 28.5 it is at y 2.875, below the pixel centre 2.5; at x 34.5 it is at 1.375, above the pixel
  // centre 4.5.
  const Rect wide = Box(0, 0, 40, 10);
  ShapeArea(Arc(wide, 0, 45), upper);
  ShapeArea(Arc(wide, 45, 45), lower);
  EXPECT_TRUE(PtInRgn(Point{2, 28}, upper));  // above the line from centre to corner
  EXPECT_FALSE(PtInRgn(Point{2, 28}, lower));
  EXPECT_TRUE(PtInRgn(Point{4, 34}, lower));  // below it
  EXPECT_FALSE(PtInRgn(Point{4, 34}, upper));
}

TEST(ShapesTest, AnArcFrameIsTheOvalFrameInItsWedge) {
  const Rect r = Box(0, 0, 9, 9);
  ShapeRgn frame, ovalFrame, wedge, expected;
  ShapeFrame(Arc(r, 90, 180), Pen(2, 2), frame);
  ShapeFrame(Oval(r), Pen(2, 2), ovalFrame);
  ShapeArea(Arc(r, 90, 180), wedge);
  SectRgn(ovalFrame, wedge, expected);
  // Two empty regions are equal as well, so this keeps the comparison below from passing on
  // nothing.
  EXPECT_FALSE(EmptyRgn(frame));
  EXPECT_TRUE(EqualRgn(frame, expected));
}

// In the shallow diagonal y is x / 3 rounded, so x 0 to 1, 2 to 4 and 5 to 6 fall on rows 0, 1 and
// 2. In the thick one the pens at (1, 1) and (2, 2) overlap, giving row 2 three pixels.
TEST(ShapesTest, LinesHangThePenBelowAndRightOfThePath) {
  const Rect box = Box(0, 0, 8, 6);
  struct Case {
    const char* name;
    Point from, to, pen;
    std::vector<std::string> pixels;
  };
  const Case cases[] = {
      {"horizontal, both ends",
       Pen(1, 1),
       Pen(5, 1),
       Pen(1, 1),
       {"........", ".#####..", "........", "........", "........", "........"}},
      {"backwards is the same pixels",
       Pen(5, 1),
       Pen(1, 1),
       Pen(1, 1),
       {"........", ".#####..", "........", "........", "........", "........"}},
      {"a point is the pen",
       Pen(2, 2),
       Pen(2, 2),
       Pen(3, 2),
       {"........", "........", "..###...", "..###...", "........", "........"}},
      {"shallow diagonal",
       Pen(0, 0),
       Pen(6, 2),
       Pen(1, 1),
       {"##......", "..###...", ".....##.", "........", "........", "........"}},
      {"thick diagonal",
       Pen(1, 1),
       Pen(3, 3),
       Pen(2, 2),
       {"........", ".##.....", ".###....", "..###...", "...##...", "........"}},
  };
  for (const Case& c : cases) {
    ShapeRgn line;
    LineArea(c.from, c.to, c.pen, line);
    EXPECT_EQ(Pixels(line, box), c.pixels) << c.name;
  }
}

// 32760 + 20 is 32780, which as a 16-bit value would wrap to -32756. The edges must stop at 32767,
// and the last two checks look for pixels where wrapped spans could land.
TEST(ShapesTest, ThePenClampsAtTheCoordinateLimitInsteadOfWrapping) {
  ShapeRgn line;
  LineArea(Pen(32760, 32760), Pen(32767, 32767), Pen(20, 20), line);
  Rect bounds;
  GetRegionBounds(line, &bounds);
  EXPECT_EQ(bounds.left, 32760);
  EXPECT_EQ(bounds.top, 32760);
  EXPECT_EQ(bounds.right, 32767);
  EXPECT_EQ(bounds.bottom, 32767);
  EXPECT_FALSE(PtInRgn(Point{0, 0}, line));
  EXPECT_FALSE(PtInRgn(Point{-32768, -32768}, line));
}

// In the triangle the row at y 1.5 meets the slope at x 1.5. The centre (1.5, 1.5) lies on that
// edge and belongs to the area right of it, so the row keeps one pixel, and row 0 keeps none.
TEST(ShapesTest, ClosedPathsFillEvenOdd) {
  struct Case {
    const char* name;
    std::vector<std::vector<Point>> paths;
    std::vector<std::string> pixels;
  };
  const Case cases[] = {
      {"a rectangle's corners are the rectangle",
       {{Pen(1, 1), Pen(5, 1), Pen(5, 4), Pen(1, 4)}},
       {"......", ".####.", ".####.", ".####.", "......", "......"}},
      {"triangle: centres left of the diagonal",
       {{Pen(0, 0), Pen(5, 5), Pen(0, 5)}},
       {"......", "#.....", "##....", "###...", "####..", "......"}},
      {"two squares overlapping cancel where they meet",
       {{Pen(0, 0), Pen(4, 0), Pen(4, 4), Pen(0, 4)}, {Pen(2, 2), Pen(6, 2), Pen(6, 6), Pen(2, 6)}},
       {"####..", "####..", "##..##", "##..##", "..####", "..####"}},
      // Centres on a diagonal belong to the area right of it: (5.5, 0.5) lies
      // on the right lobe's left edge, (0.5, 0.5) on the left lobe's right.
      {"a bow tie's lobes",
       {{Pen(0, 0), Pen(6, 6), Pen(6, 0), Pen(0, 6)}},
       {".....#", "#...##", "##.###", "##.###", "#...##", ".....#"}},
  };
  for (const Case& c : cases) {
    EdgeCrossings edges;
    // All paths of a case go into one object: only then do their crossings pair up together and
    // the overlap of the two squares cancel.
    for (const auto& path : c.paths) edges.AddClosedPath(path);
    ShapeRgn area;
    edges.ToRegion(area);
    EXPECT_EQ(Pixels(area, Box(0, 0, 6, 6)), c.pixels) << c.name;
  }
}

TEST(ShapesTest, PolygonsSharingAnEdgeShareNoPixel) {
  // The two halves of a square cut along its diagonal, and of a 7 x 5
  // rectangle cut along a slope that meets no centre: every pixel of the
  // whole goes to exactly one half.
  struct Cut {
    Point a, b, c, d;  // the whole's corners clockwise; the cut runs a to c
  };
  // The diagonal of the 6 by 6 square passes through six pixel centres, from (0.5, 0.5) to (5.5,
  // 5.5), so it tests which half takes a centre lying on the cut.
  for (const Cut& cut : {Cut{Pen(0, 0), Pen(6, 0), Pen(6, 6), Pen(0, 6)},
                         Cut{Pen(0, 0), Pen(7, 0), Pen(7, 5), Pen(0, 5)}}) {
    EdgeCrossings upper, lower, whole;
    upper.AddClosedPath({cut.a, cut.b, cut.c});
    // This path runs the cut from a to c, the upper one from c back to a, so a crossing must not
    // depend on the direction of its edge.
    lower.AddClosedPath({cut.a, cut.c, cut.d});
    whole.AddClosedPath({cut.a, cut.b, cut.c, cut.d});
    ShapeRgn u, l, w, both;
    upper.ToRegion(u);
    lower.ToRegion(l);
    whole.ToRegion(w);
    SectRgn(u, l, both);
    EXPECT_TRUE(EmptyRgn(both));
    UnionRgn(u, l, both);
    EXPECT_TRUE(EqualRgn(both, w));
  }
}

}  // namespace
