#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw/QuickDraw.h"
#include "platform/draw/Shapes.h"

namespace {

// An 8-bit world of w x h pixels at local 0,0, current while the test runs;
// the standard table has white at 0 and black at 255.
class ShapeDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeWorld(12, 8); }
  void TearDown() override {
    SetGWorld(saved_, nullptr);
    DisposeGWorld(world_);
    LMSetHiliteMode(UInt8(LMGetHiliteMode() | 0x80));
  }
  void MakeWorld(int w, int h) {
    if (world_) DisposeGWorld(world_);
    const Rect bounds{0, 0, SInt16(h), SInt16(w)};
    ASSERT_EQ(NewGWorld(&world_, 8, &bounds, nullptr, nullptr, 0), noErr);
    GetGWorld(&saved_, &device_);
    SetGWorld(world_, nullptr);
  }
  // The world's pixels: '.' white, '#' black, '+' anything else.
  std::vector<std::string> Pixels() const {
    PixMapHandle pm = GetGWorldPixMap(world_);
    Rect bounds;
    GetPixBounds(pm, &bounds);
    const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
    const SInt32 rowBytes = GetPixRowBytes(pm);
    std::vector<std::string> rows;
    for (int y = 0; y < bounds.bottom - bounds.top; ++y) {
      std::string row;
      for (int x = 0; x < bounds.right - bounds.left; ++x) {
        const UInt8 px = base[y * rowBytes + x];
        row += px == 0 ? '.' : px == 255 ? '#' : '+';
      }
      rows.push_back(row);
    }
    return rows;
  }
  void EraseAll() {
    Rect bounds;
    GetPortBounds(world_, &bounds);
    EraseRect(&bounds);
  }
  static std::vector<std::string> Blank() {
    return std::vector<std::string>(8, std::string(12, '.'));
  }
  GWorldPtr world_ = nullptr;
  CGrafPtr saved_ = nullptr;
  GDHandle device_ = nullptr;
};

Rect R(int l, int t, int r, int b) { return Rect{SInt16(t), SInt16(l), SInt16(b), SInt16(r)}; }
// For calls that take a rectangle's address: a temporary lives to the end
// of the call's statement.
const Rect* RectAt(const Rect& r) { return &r; }

const Pattern kBlackPattern{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

TEST_F(ShapeDrawingTest, TheVerbsPaintTheirShapeInsideTheRectangle) {
  const Rect r = R(1, 1, 11, 7);
  struct Case {
    const char* name;
    void (*draw)(const Rect*);
    std::vector<std::string> pixels;
  };
  const Case cases[] = {
      {"FrameRect",
       FrameRect,
       {"............", ".##########.", ".#........#.", ".#........#.", ".#........#.",
        ".#........#.", ".##########.", "............"}},
      {"PaintOval",
       PaintOval,
       {"............", "...######...", "..########..", ".##########.", ".##########.",
        "..########..", "...######...", "............"}},
      {"FrameOval",
       FrameOval,
       {"............", "...######...", "..#......#..", ".#........#.", ".#........#.",
        "..#......#..", "...######...", "............"}},
      {"PaintRoundRect 4 x 4",
       [](const Rect* rr) { PaintRoundRect(rr, 4, 4); },
       {"............", "..########..", ".##########.", ".##########.", ".##########.",
        ".##########.", "..########..", "............"}},
      {"PaintArc, the right half",
       [](const Rect* rr) { PaintArc(rr, 0, 180); },
       {"............", "......###...", "......####..", "......#####.", "......#####.",
        "......####..", "......###...", "............"}},
  };
  for (const Case& c : cases) {
    EraseAll();
    c.draw(&r);
    EXPECT_EQ(Pixels(), c.pixels) << c.name;
  }
}

TEST_F(ShapeDrawingTest, LinesHangThePenAndMoveIt) {
  PenSize(2, 2);
  MoveTo(1, 1);
  LineTo(5, 3);
  Point at;
  GetPen(&at);
  EXPECT_EQ(at.h, 5);
  EXPECT_EQ(at.v, 3);
  PenSize(1, 1);
  Line(5, 0);  // relative, from (5, 3) to (10, 3)
  Move(0, 3);
  Line(0, 0);  // a line of no length is the pen's one pixel
  // The 2 x 2 pen at (1,1) (2,2) (3,2) (4,3) (5,3), then one pixel from
  // (5,3) to (10,3), then the point at (10,6).
  EXPECT_EQ(Pixels(), (std::vector<std::string>{"............", ".##.........", ".####.......",
                                                "..#########.", "....###.....", "............",
                                                "..........#.", "............"}));
  // No pen, no pixels, but the pen still moves.
  EraseAll();
  PenSize(0, 0);
  MoveTo(0, 0);
  LineTo(11, 7);
  GetPen(&at);
  EXPECT_EQ(at.h, 11);
  EXPECT_EQ(Pixels(), Blank());
}

// A line paints exactly its area's region, whatever the clip's shape and
// the mode: inside a rectangular clip, through a clip of two rectangles,
// and in XOR, where a pixel painted twice would show.
TEST_F(ShapeDrawingTest, ALinePaintsExactlyItsAreaUnderAnyClip) {
  MakeWorld(40, 24);
  struct Case {
    Point from, to, pen;
  } lines[] = {{{2, 1}, {20, 38}, {1, 1}},  {{22, 38}, {3, 2}, {3, 2}},
               {{12, 0}, {12, 39}, {2, 4}}, {{-5, -5}, {30, 50}, {2, 2}},
               {{20, 5}, {20, 5}, {5, 3}},  {{0, 20}, {23, 0}, {1, 3}}};
  RgnHandle twoRects = NewRgn(), other = NewRgn();
  RectRgn(twoRects, RectAt(R(0, 0, 15, 12)));
  RectRgn(other, RectAt(R(20, 10, 40, 24)));
  UnionRgn(twoRects, other, twoRects);
  RectRgn(other, RectAt(R(3, 2, 33, 19)));
  for (RgnHandle clip : {other, twoRects}) {
    for (SInt16 mode : {SInt16(patCopy), SInt16(patXor)}) {
      for (const Case& c : lines) {
        SCOPED_TRACE(std::to_string(c.from.h) + "," + std::to_string(c.from.v) + " mode " +
                     std::to_string(mode));
        SetClip(clip);
        EraseAll();
        PenMode(mode);
        PenSize(c.pen.h, c.pen.v);
        MoveTo(c.from.h, c.from.v);
        LineTo(c.to.h, c.to.v);
        const std::vector<std::string> drawn = Pixels();
        EraseAll();
        RgnHandle area = NewRgn();
        platform::draw::LineArea(Point{c.from.v, c.from.h}, Point{c.to.v, c.to.h},
                                 Point{c.pen.v, c.pen.h}, area);
        PaintRgn(area);
        DisposeRgn(area);
        EXPECT_EQ(drawn, Pixels());
      }
    }
  }
  PenMode(patCopy);
  PenNormal();
  ClipRect(RectAt(R(-32768, -32768, 32767, 32767)));
  DisposeRgn(twoRects);
  DisposeRgn(other);
}

TEST_F(ShapeDrawingTest, EmptyAndInvertedShapesDrawNothing) {
  const Rect empty = R(4, 4, 4, 9), inverted = R(9, 6, 2, 1);
  for (const Rect* r : {&empty, &inverted}) {
    PaintRect(r);
    FrameRect(r);
    PaintOval(r);
    FrameRoundRect(r, 4, 4);
    PaintArc(r, 0, 90);
    InvertRect(r);
  }
  EXPECT_EQ(Pixels(), Blank());
}

TEST_F(ShapeDrawingTest, InvertingAnyShapeTwiceRestoresEveryPixel) {
  Pattern gray;
  GetQDGlobalsGray(&gray);
  FillRect(RectAt(R(0, 0, 12, 8)), &gray);
  const std::vector<std::string> before = Pixels();
  const Rect r = R(1, 0, 10, 7);
  PolyHandle poly = OpenPoly();
  MoveTo(0, 0);
  LineTo(11, 3);
  LineTo(2, 7);
  LineTo(0, 0);
  ClosePoly();
  RgnHandle rgn = NewRgn();
  OpenRgn();
  FrameOval(&r);
  FrameRect(RectAt(R(3, 2, 7, 5)));
  CloseRgn(rgn);
  for (int pass = 0; pass < 2; ++pass) {
    InvertRect(&r);
    InvertOval(&r);
    InvertRoundRect(&r, 5, 3);
    InvertArc(&r, 45, -200);
    InvertPoly(poly);
    InvertRgn(rgn);
    if (pass == 0) {
      EXPECT_NE(Pixels(), before);
    }
  }
  EXPECT_EQ(Pixels(), before);
  // The pen in patXor: frames and lines twice restore too.
  PenMode(patXor);
  PenSize(2, 1);
  for (int pass = 0; pass < 2; ++pass) {
    FrameOval(&r);
    FrameArc(&r, 10, 250);
    FramePoly(poly);
    MoveTo(11, 0);
    LineTo(0, 7);
  }
  EXPECT_EQ(Pixels(), before);
  KillPoly(poly);
  DisposeRgn(rgn);
}

TEST_F(ShapeDrawingTest, PolygonsAndRegionsBeingDefinedDrawNothing) {
  PolyHandle poly = OpenPoly();
  ASSERT_NE(poly, nullptr);
  MoveTo(1, 1);
  LineTo(9, 1);
  LineTo(9, 6);
  LineTo(1, 1);
  FrameRect(RectAt(R(0, 0, 5, 5)));
  ClosePoly();
  RgnHandle rgn = NewRgn();
  OpenRgn();
  FrameRect(RectAt(R(0, 0, 12, 8)));
  FrameOval(RectAt(R(2, 1, 10, 7)));
  MoveTo(0, 0);
  LineTo(11, 7);
  LineTo(0, 0);  // there and back: a path that encloses nothing
  CloseRgn(rgn);
  EXPECT_EQ(Pixels(), Blank());
  // What was collected: the triangle, and the rectangle with an oval hole.
  PaintPoly(poly);
  EXPECT_EQ(Pixels(), (std::vector<std::string>{"............", "..#######...", "...######...",
                                                ".....####...", ".......##...", "........#...",
                                                "............", "............"}));
  EraseAll();
  RgnHandle expected = NewRgn(), hole = NewRgn();
  SetRectRgn(expected, 0, 0, 12, 8);
  OpenRgn();
  FrameOval(RectAt(R(2, 1, 10, 7)));
  CloseRgn(hole);
  DiffRgn(expected, hole, expected);
  EXPECT_TRUE(EqualRgn(rgn, expected));
  KillPoly(poly);
  DisposeRgn(rgn);
  DisposeRgn(expected);
  DisposeRgn(hole);
}

TEST_F(ShapeDrawingTest, ClippingLimitsEveryVerb) {
  ClipRect(RectAt(R(3, 2, 8, 5)));
  PaintRect(RectAt(R(0, 0, 12, 8)));
  PaintOval(RectAt(R(0, 0, 12, 8)));
  MoveTo(0, 7);
  LineTo(11, 0);
  EXPECT_EQ(Pixels(), (std::vector<std::string>{"............", "............", "...#####....",
                                                "...#####....", "...#####....", "............",
                                                "............", "............"}));
}

// A polygon reaching far past the port (as a picture from outside may
// bring) fills what shows exactly as a small one of the same edges would:
// the rows outside the port are never worked out.
TEST_F(ShapeDrawingTest, APolygonOfFarPointsFillsWhatShows) {
  auto triangle = [](SInt16 far) {
    PolyHandle p = OpenPoly();
    MoveTo(SInt16(-far), SInt16(-far));
    LineTo(SInt16(far + 6), SInt16(-far));
    LineTo(SInt16(-far), SInt16(far + 6));
    LineTo(SInt16(-far), SInt16(-far));
    ClosePoly();
    return p;
  };
  PolyHandle nearPoly = triangle(2), farPoly = triangle(32000);
  PaintPoly(nearPoly);
  const std::vector<std::string> nearPixels = Pixels();
  EraseAll();
  PaintPoly(farPoly);
  EXPECT_EQ(Pixels(), nearPixels);
  EXPECT_EQ(Pixels()[0], "#####.......");
  KillPoly(nearPoly);
  KillPoly(farPoly);
}

TEST_F(ShapeDrawingTest, PatternsAlignToTheLocalOrigin) {
  // A pattern of one pixel per row at column (row & 7): local (h, v) is
  // set when h & 7 == v & 7, wherever the origin lies.
  const Pattern diagonal{{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}};
  SetOrigin(-3, -5);
  Rect bounds;
  GetPortBounds(world_, &bounds);
  ASSERT_EQ(bounds.left, -3);
  FillRect(&bounds, &diagonal);
  std::vector<std::string> expected;
  for (int v = -5; v < 3; ++v) {
    std::string row;
    for (int h = -3; h < 9; ++h) row += (h & 7) == (v & 7) ? '#' : '.';
    expected.push_back(row);
  }
  EXPECT_EQ(Pixels(), expected);
}

TEST_F(ShapeDrawingTest, TheHiliteModeHighlightsOnceThenInvertsAgain) {
  // Highlighting swaps the back colour (white) and the hilite colour: with
  // red as the hilite colour white pixels turn red, not black.
  const RGBColor red{0xFFFF, 0, 0};
  HiliteColor(&red);
  LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~0x80));
  InvertRect(RectAt(R(0, 0, 2, 1)));
  EXPECT_NE(LMGetHiliteMode() & 0x80, 0) << "the bit is set again after the call";
  InvertRect(RectAt(R(4, 0, 6, 1)));
  EXPECT_EQ(Pixels()[0], "++..##......");
  RGBColor seen;
  GetCPixel(0, 0, &seen);
  EXPECT_EQ(seen.red, 0xFFFF);
  EXPECT_EQ(seen.green, 0);
}

TEST_F(ShapeDrawingTest, ScrollRectMovesPixelsAndErasesWhatItUncovers) {
  PaintRect(RectAt(R(2, 1, 4, 3)));
  RgnHandle update = NewRgn();
  BackPat(&kBlackPattern);  // the uncovered part takes the background
  ScrollRect(RectAt(R(1, 0, 9, 6)), 3, 2, update);
  // The square from (2,1) lands at (5,3); the rest of the rectangle not
  // covered by its moved contents is black.
  EXPECT_EQ(Pixels(), (std::vector<std::string>{".########...", ".########...", ".###........",
                                                ".###.##.....", ".###.##.....", ".###........",
                                                "............", "............"}));
  RgnHandle expected = NewRgn(), kept = NewRgn();
  SetRectRgn(expected, 1, 0, 9, 6);
  SetRectRgn(kept, 4, 2, 9, 6);
  DiffRgn(expected, kept, expected);
  EXPECT_TRUE(EqualRgn(update, expected));
  // The draw log still sees the scroll.
  const auto log = platform::sim::PortDrawLog(world_);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().kind, platform::sim::DrawKind::kScrollRect);
  EXPECT_EQ(log.back().scrollH, 3);
  DisposeRgn(update);
  DisposeRgn(expected);
  DisposeRgn(kept);
}

TEST_F(ShapeDrawingTest, OverlappingScrollsCopyInEveryDirection) {
  for (const Point d :
       {Point{0, 1}, Point{0, -1}, Point{1, 0}, Point{-1, 0}, Point{1, 1}, Point{-1, -1}}) {
    EraseAll();
    // A distinct pixel at every place of a diagonal run.
    for (int i = 0; i < 6; ++i) PaintRect(RectAt(R(2 + i, 1 + (i % 3), 3 + i, 2 + (i % 3))));
    const std::vector<std::string> before = Pixels();
    ScrollRect(RectAt(R(0, 0, 12, 8)), d.h, d.v, nullptr);
    const std::vector<std::string> after = Pixels();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 12; ++x) {
        const int sx = x - d.h, sy = y - d.v;
        const char want =
            sx >= 0 && sx < 12 && sy >= 0 && sy < 8 ? before[size_t(sy)][size_t(sx)] : '.';
        EXPECT_EQ(after[size_t(y)][size_t(x)], want)
            << d.h << "," << d.v << " at " << x << "," << y;
      }
  }
}

// Every depth moves the same pixels, whole-byte depths included, with a
// clip that splits the rows into spans.
TEST(ScrollRectDepthsTest, EveryDepthMovesThePixelsTheClipShows) {
  for (const SInt16 depth : {1, 8, 16, 32}) {
    for (const Point d : {Point{2, 3}, Point{-1, -4}, Point{0, 5}, Point{-3, 0}}) {
      const Rect bounds{0, 0, 12, 16};
      GWorldPtr world = nullptr;
      ASSERT_EQ(NewGWorld(&world, depth, &bounds, nullptr, nullptr, 0), noErr);
      CGrafPtr savedPort;
      GDHandle savedDevice;
      GetGWorld(&savedPort, &savedDevice);
      SetGWorld(world, nullptr);
      // A colour of its own for each pixel (as far as the depth goes).
      RGBColor before[12][16];
      for (SInt16 y = 0; y < 12; ++y)
        for (SInt16 x = 0; x < 16; ++x) {
          const RGBColor c{UInt16((x * 4111 + y * 977) * 7), UInt16(y * 5003 + x * 311),
                           UInt16((x + y) % 2 ? 0xFFFF : 0)};
          SetCPixel(x, y, &c);
          GetCPixel(x, y, &before[y][x]);
        }
      RgnHandle clip = NewRgn(), hole = NewRgn();
      SetRectRgn(clip, 0, 0, 16, 12);
      SetRectRgn(hole, 6, 2, 9, 10);
      DiffRgn(clip, hole, clip);
      SetClip(clip);
      const Rect area{1, 1, 11, 14};
      ScrollRect(&area, d.h, d.v, nullptr);
      for (SInt16 y = 0; y < 12; ++y)
        for (SInt16 x = 0; x < 16; ++x) {
          const bool inArea = x >= 1 && x < 14 && y >= 1 && y < 11;
          const bool shown = !(x >= 6 && x < 9 && y >= 2 && y < 10);
          const int sx = x - d.h, sy = y - d.v;
          RGBColor want = before[y][x];
          if (inArea && shown) {
            if (sx >= 1 && sx < 14 && sy >= 1 && sy < 11)
              want = before[sy][sx];
            else
              want = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
          }
          RGBColor got;
          GetCPixel(x, y, &got);
          ASSERT_TRUE(got.red == want.red && got.green == want.green && got.blue == want.blue)
              << "depth " << depth << " by " << d.h << "," << d.v << " at " << x << "," << y;
        }
      ClipRect(&bounds);
      DisposeRgn(clip);
      DisposeRgn(hole);
      SetGWorld(savedPort, savedDevice);
      DisposeGWorld(world);
    }
  }
}

TEST_F(ShapeDrawingTest, CustomBottlenecksSeeEveryShape) {
  static std::vector<std::string> seen;
  seen.clear();
  CQDProcs procs;
  SetStdCProcs(&procs);
  procs.ovalProc = [](GrafVerb verb, const Rect* r) {
    seen.push_back("oval " + std::to_string(verb));
    StdOval(verb, r);
  };
  procs.arcProc = [](GrafVerb verb, const Rect*, SInt16 start, SInt16 angle) {
    seen.push_back("arc " + std::to_string(verb) + " " + std::to_string(start) + " " +
                   std::to_string(angle));
  };
  procs.lineProc = [](Point to) { seen.push_back("line " + std::to_string(to.h)); };
  procs.rgnProc = [](GrafVerb verb, RgnHandle) { seen.push_back("rgn " + std::to_string(verb)); };
  SetPortGrafProcs(world_, &procs);
  const Rect r = R(0, 0, 4, 4);
  PaintOval(&r);
  FillArc(&r, 90, -45, &kBlackPattern);
  LineTo(7, 2);
  RgnHandle rgn = NewRgn();
  RectRgn(rgn, &r);
  EraseRgn(rgn);
  DisposeRgn(rgn);
  SetPortGrafProcs(world_, nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"oval 1", "arc 4 90 -45", "line 7", "rgn 2"}));
  // The oval went on to the standard procedure and was drawn; the pen
  // moved though the line procedure drew nothing.
  EXPECT_EQ(Pixels()[1], "####........");
  Point at;
  GetPen(&at);
  EXPECT_EQ(at.h, 7);
}

TEST_F(ShapeDrawingTest, BitMapToRegionTakesOneBitMapsOnly) {
  UInt8 bits[4] = {0b10100000, 0, 0b01100000, 0};
  BitMap map{reinterpret_cast<Ptr>(bits), 2, Rect{10, 20, 12, 24}};
  RgnHandle rgn = NewRgn();
  ASSERT_EQ(BitMapToRegion(rgn, &map), noErr);
  EXPECT_TRUE(PtInRgn(Point{10, 20}, rgn));
  EXPECT_FALSE(PtInRgn(Point{10, 21}, rgn));
  EXPECT_TRUE(PtInRgn(Point{10, 22}, rgn));
  EXPECT_TRUE(PtInRgn(Point{11, 21}, rgn));
  EXPECT_FALSE(PtInRgn(Point{11, 23}, rgn));
  // The world's 8-bit pixel map is refused and the region left alone.
  const BitMap* deep = GetPortBitMapForCopyBits(world_);
  EXPECT_EQ(BitMapToRegion(rgn, deep), pixmapTooDeepErr);
  EXPECT_TRUE(PtInRgn(Point{10, 20}, rgn));
  // Rows too short for the width are refused rather than read past.
  map.rowBytes = 0;
  EXPECT_EQ(BitMapToRegion(rgn, &map), paramErr);
  DisposeRgn(rgn);
}
}  // namespace
