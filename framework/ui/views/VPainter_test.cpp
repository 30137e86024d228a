/*
 * Exercises the painter by letting it draw into small off-screen worlds and then reading back what
 * reached the port: single pixels, the clip, the pen, or the simulated platform's log of drawing
 * operations. Most tests clear that log just before the call under test, so that entry 0 belongs
 * to that call. Direct QuickDraw calls such as ClipRect or RGBForeColor act on the current port,
 * so the tests make the world current with SetGWorld before using them behind the painter's back.
 * Many tests walk a table of cases on one painter, so state can carry over from row to row. The
 * last test drives the character width cache directly, without a painter.
 */
#include "framework/ui/views/VPainter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/ui/views/VFontBuffer.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/TransferModes.h"
#include "platform/draw/GoldenImages.h"

namespace {

using views::test::kViewsGoldenFolder;
using views::test::PlacedTestFrame;
using views::test::ViewsTest;
using DrawOps = std::vector<platform::sim::DrawOperation>;

// Reads the clip through a temporary region that is disposed of before returning, so callers get a
// plain Rect by value and own nothing. The result is in port coordinates, untouched by any painter
// origin.
Rect ClipBounds(CGrafPtr port) {
  RgnHandle rgn = NewRgn();
  GetPortClipRegion(port, rgn);
  Rect r;
  GetRegionBounds(rgn, &r);
  DisposeRgn(rgn);
  return r;
}

// Copies the matching operations out in the order they were drawn. Because they are copies, a
// caller may clear the port's log afterwards and still read them. An empty result is normal, so
// callers check the size before they index.
DrawOps OpsOfKind(CGrafPtr port, platform::sim::DrawKind kind) {
  DrawOps out;
  for (const auto& op : platform::sim::PortDrawLog(port))
    if (op.kind == kind) out.push_back(op);
  return out;
}

// These hold red in the high byte, as PixelRGB returns it. The painter's packed colours hold red
// in the low byte, so a constant goes through Packed() before it is given to a painter: the red
// look below returns 0x0000FF and its pixel reads back as 0xFF0000.
constexpr UInt32 kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

// Gives every test a fresh world 64 wide and 48 high, so pixels, clip and log start without traces
// of another test. The base fixture is set up first, before a world is asked for.
class PainterTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    world_ = MakeWorld(64, 48);
  }
  GWorldPtr world_ = nullptr;
};

// ---- origin, drawing sessions and looks ----

TEST_F(PainterTest, DrawingSessionsBindOnceAndGiveTheOriginBack) {
  // Built with false, the painter manages the port's state only inside a session: the flag is true
  // after BeginDrawing and false again once the outermost session has ended.
  VPainter painter(world_, false);
  painter.PushOrigin(10, 20);
  // The outermost session starts at origin (0, 0) and sets the (10, 20) aside until it ends.
  painter.BeginDrawing(nullptr);
  EXPECT_EQ(painter.GetOriginX(), 0);
  EXPECT_EQ(painter.GetOriginY(), 0);
  EXPECT_TRUE(painter.ManagesPortState());
  painter.SetLineWidth(3);
  painter.BeginDrawing(nullptr);  // nested: counts only
  EXPECT_EQ(painter.GetDrawingDepth(), 2);
  EXPECT_EQ(painter.GetLineWidth(), 3);
  // Pushed at depth 2. Ending the nested session only lowers the count, so the 5 is still there at
  // depth 1; ending the outer one drops the push and brings (10, 20) back.
  painter.PushOrigin(5, 7);  // never popped
  painter.EndDrawing();
  EXPECT_EQ(painter.GetDrawingDepth(), 1);
  EXPECT_EQ(painter.GetOriginX(), 5);
  painter.EndDrawing();
  EXPECT_EQ(painter.GetDrawingDepth(), 0);
  EXPECT_EQ(painter.GetOriginX(), 10);
  EXPECT_EQ(painter.GetOriginY(), 20);
  EXPECT_FALSE(painter.ManagesPortState());
  // An EndDrawing of no session and a PopOrigin of no push change nothing.
  painter.EndDrawing();
  // The depth must stop at 0. If it went to -1, the next BeginDrawing would no longer count as the
  // outermost session.
  EXPECT_EQ(painter.GetDrawingDepth(), 0);
  // One push, the (10, 20), is still outstanding here. The first pop takes it away, and the later
  // ones find nothing and leave the origin at (0, 0).
  painter.PopOrigin();
  painter.PopOrigin();
  EXPECT_EQ(painter.GetOriginX(), 0);
  painter.PopOrigin();
  EXPECT_EQ(painter.GetOriginX(), 0);
  EXPECT_EQ(painter.GetOriginY(), 0);
  // Preset to 1 so that the zeros below prove that GetOrigin wrote both values.
  SInt32 x = 1, y = 1;
  painter.GetOrigin(&x, &y);  // not redirected
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// A frame that draws itself in a session inside a tree's drawing on the
// same port: the clip the tree saved, and the painter's managing of the
// port, are there again after it.
TEST_F(PainterTest, ASessionOnTheBoundPortLeavesWhatWasSavedBeforeIt) {
  VPainter painter(world_, true);
  // GetClip reads the current port, so the world is made current first. The vector holds top,
  // left, bottom, right, the field order of Rect, whereas VRect takes left, top, width, height.
  const auto clipBounds = [&] {
    RgnHandle clip = NewRgn();
    SetGWorld(world_, nullptr);
    GetClip(clip);
    Rect bounds{};
    GetRegionBounds(clip, &bounds);
    DisposeRgn(clip);
    return std::vector<SInt16>{bounds.top, bounds.left, bounds.bottom, bounds.right};
  };
  painter.ClipToRect(VRect(0, 0, 64, 48), false);
  painter.SaveClip(false);
  // Left 4, top 6, width 10 and height 8 give the bounds {6, 4, 14, 14} that must be back once the
  // session has ended.
  painter.ClipToRect(VRect(4, 6, 10, 8), false);
  painter.BeginDrawing(nullptr);
  painter.SaveClip(false);  // never restored: ends with the session
  painter.ClipToRect(VRect(5, 7, 2, 2), false);
  painter.EndDrawing();
  EXPECT_TRUE(painter.ManagesPortState());
  EXPECT_EQ(clipBounds(), (std::vector<SInt16>{6, 4, 14, 14}));
  // Takes the save made before the session. Had the session left its own save on the stack, this
  // call would pop that one instead and the full {0, 0, 48, 64} would not come back.
  painter.RestoreClip();
  EXPECT_EQ(clipBounds(), (std::vector<SInt16>{0, 0, 48, 64}));
}

TEST_F(PainterTest, LooksTwoAndThreeDrawWithEntryThreeAndTheRestWithFive) {
  VPainter painter(world_, true);
  EXPECT_EQ(painter.GetLookIndex(), 5);
  struct Case {
    // The rows run on one painter, so each row's previous is the now of the row before it; the
    // first is the starting entry 5. A negative look changes nothing: -2 keeps 3 and -1 keeps 5,
    // while 0 goes back from 3 to 5.
    SInt16 look, previous, now;
  } cases[] = {{1, 5, 5},  {7, 5, 5}, {2, 5, 3},  {3, 3, 3}, {-2, 3, 3},
               {-7, 3, 3}, {0, 3, 5}, {-1, 5, 5}, {6, 5, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(painter.SetLookHandler(c.look), c.previous) << c.look;
    EXPECT_EQ(painter.GetLookIndex(), c.now) << c.look;
  }
}

// A look whose colour 10 is red, whose system font is "Monaco" 12 bold and
// that draws box type 3 itself.
class RedLook : public VLookHandler {
 public:
  // Returning true tells the painter that the box is done, and false hands it to the default
  // drawing. Type 3 is claimed without drawing anything, so an empty rectangle log shows that the
  // painter added nothing of its own.
  bool DrawBox(VPainter*, SInt32 type, SInt32, SInt32, SInt32, SInt32, SInt32, const VString*,
               const SInt32* extra) override {
    // The extra value arrives by pointer; -1 stands for a null one, which keeps it apart from a
    // passed 0.
    lastExtra = extra ? *extra : -1;
    return type == 3;
  }
  PackedRGB GetColor(SInt32 index) override {
    // Packed form, with red in the low byte. For other indexes the answer is "none", which makes
    // the painter use its built-in colour.
    return index == 10 ? PackedRGB(0x0000FF) : kNoPackedRGB;
  }
  // Returning true makes the name, size and bold flag count. The last flag is left as the caller
  // set it.
  bool GetSystemFont(CGrafPtr, SInt32, VString& name, SInt16& size, bool& isBold, bool&) override {
    name.FromCString("Monaco", kCharSetMacRoman);
    size = 12;
    isBold = true;
    return true;
  }
  SInt32 lastExtra = 0;
};

TEST_F(PainterTest, TheLookGivesColoursFontsAndBoxesAndTheBuiltInsStandIn) {
  {
    // This painter lives in its own block, so it is gone before a look is registered and sees
    // nothing but the built-ins.
    VPainter painter(world_, true);
    // No look registered: the built-in colours and "Geneva" 9.
    EXPECT_EQ(painter.GetLineColor(), 0x000000);
    EXPECT_EQ(painter.GetBackColor(), 0xFFFFFF);
    EXPECT_EQ(painter.GetLookColor(2), 0xCCCCCC);
    EXPECT_EQ(painter.GetFontSize(), 9);
    EXPECT_FALSE(painter.IsBold());
    VStr<80> name;
    painter.GetFontName(name);
    EXPECT_EQ(name.CompareCStringExact("Geneva"), 0);
  }
  // The table takes over the object and deletes it in ReleaseLookHandlerTable, so the test must
  // not delete it, nor read through this pointer after that call. Entry 5 is the one a new painter
  // starts with.
  auto* look = new RedLook;
  SetLookHandler(5, look);
  VPainter painter(world_, true);
  EXPECT_EQ(painter.GetLineColor(), 0x0000FF);
  EXPECT_EQ(painter.GetBackColor(), 0xFFFFFF);  // the look has none: built in
  EXPECT_EQ(painter.GetFontSize(), 12);
  EXPECT_TRUE(painter.IsBold());
  painter.DrawBox(3, 0, 0, 0, 10, 10, nullptr, 77);
  EXPECT_EQ(look->lastExtra, 77);
  EXPECT_TRUE(OpsOfKind(world_, platform::sim::DrawKind::kRect).empty());
  // A type the look leaves: the default box, filled white, framed in red.
  painter.DrawBox(4, 0, 2, 2, 10, 8, nullptr, 0);
  // The box starts at (2, 2), so this is a corner of its frame, while (6, 5) lies inside.
  EXPECT_EQ(PixelRGB(world_, 2, 2), kRed);
  EXPECT_EQ(PixelRGB(world_, 6, 5), kWhite);
  // A painter made before the look goes never reaches the deleted handler.
  ReleaseLookHandlerTable();
  // The painter has to look the handler up again rather than keep a pointer to it. With the entry
  // gone, colour 10 falls back to the built-in black.
  EXPECT_EQ(painter.GetLookColor(10), 0x000000);
}

// ---- clip ----

TEST_F(PainterTest, ClipsToFramesRectanglesAndRegions) {
  VPainter painter(world_, true);
  SetGWorld(world_, nullptr);
  const Rect small{0, 0, 20, 20};
  ClipRect(&small);
  PlacedTestFrame frame(10, 10, 30, 30);
  // The last two arguments are the scroll offset, 4 across and 6 down, which is subtracted when a
  // rectangle inside the frame is turned into port coordinates.
  PlacedTestFrame scrolled(10, 10, 30, 30, 4, 6);
  const VRect inside(2, 3, 5, 5);
  struct Case {
    const char* what;
    const VFrame* frame;
    const VRect* rect;
    bool intersect;
    // In top, left, bottom, right order. The inner rectangle in the plain frame has left 10 + 2 =
    // 12 and top 10 + 3 = 13; in the scrolled one left is 12 - 4 = 8 and top is 13 - 6 = 7.
    // Intersecting cuts the frame's 10 to 40 down to 10 to 20.
    Rect expected;
  } cases[] = {
      {"frame, intersect", &frame, nullptr, true, {10, 10, 20, 20}},
      {"frame", &frame, nullptr, false, {10, 10, 40, 40}},
      {"rect in frame", &frame, &inside, false, {13, 12, 18, 17}},
      {"rect in scrolled frame", &scrolled, &inside, false, {7, 8, 12, 13}},
  };
  for (const Case& c : cases) {
    // Each row starts from the same clip, since the intersecting case depends on what was there
    // before.
    ClipRect(&small);
    painter.ClipToFrame(c.frame, c.rect, c.intersect);
    const Rect r = ClipBounds(world_);
    EXPECT_EQ(r.top, c.expected.top) << c.what;
    EXPECT_EQ(r.left, c.expected.left) << c.what;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
    EXPECT_EQ(r.right, c.expected.right) << c.what;
  }

  // The painter's origin moves rectangles; a region's own origin moves it.
  ClipRect(&small);
  painter.PushOrigin(5, 5);
  // At origin (5, 5) the rectangle spans 5 to 105, and intersecting cuts it at the clip's 20.
  painter.ClipToRect(VRect(0, 0, 100, 100), true);  // never beyond the clip
  EXPECT_EQ(ClipBounds(world_).right, 20);
  EXPECT_EQ(ClipBounds(world_).left, 5);
  // Visibility is judged after the origin is added: the first rectangle spans 5 to 7, inside the
  // clip, and the second starts at 16 + 5 = 21, beyond the edge at 20.
  EXPECT_TRUE(painter.IsRectVisible(VRect(0, 0, 2, 2)));
  EXPECT_FALSE(painter.IsRectVisible(VRect(16, 0, 2, 2)));
  VRegion region(1, 1, 4, 4);
  // Taken in port coordinates, so the left edge stays 1 although the origin is 5.
  // ClipToRegionAtOrigin below adds the origin, giving 1 + 5 = 6.
  painter.ClipToRegion(&region, false);
  EXPECT_EQ(ClipBounds(world_).left, 1);
  painter.ClipToRegionAtOrigin(region, false);
  EXPECT_EQ(ClipBounds(world_).left, 6);
  EXPECT_EQ(region.GetLeft(), 1);  // given back unmoved
}

TEST_F(PainterTest, SavedClipsComeBackAndEveryWayOutDisposesOfThem) {
  // Held by pointer so that the test itself chooses when the destructor runs.
  auto painter = std::make_unique<VPainter>(world_, true);
  SetGWorld(world_, nullptr);
  const Rect small{0, 0, 10, 10};
  ClipRect(&small);
  painter->SaveClip(true);
  // Saving with true also opens the clip to the whole port, 64 wide; the restore then brings back
  // the 10.
  EXPECT_EQ(ClipBounds(world_).right, 64);
  painter->RestoreClip();
  EXPECT_EQ(ClipBounds(world_).right, 10);
  painter->RestoreClip();  // empty: nothing
  EXPECT_EQ(ClipBounds(world_).right, 10);

  // Left on the stacks: the sanitizer's leak check sees any region kept.
  for (int way = 0; way < 3; ++way) {
    // Every round leaves entries on all the stacks on purpose. Way 0 clears them by Reset, way 1
    // by ReleasePort, and way 2 leaves them to the destructor after the loop.
    painter->SaveClip(false);
    painter->SaveClip(true);
    painter->PushFont();
    painter->PushTextPosition();
    painter->PushOrigin(3, 3);
    if (way == 0) painter->Reset();
    if (way == 1) painter->ReleasePort(false);
    if (way < 2) {
      EXPECT_EQ(painter->GetClipDepth(), 0) << way;
      // The painter needs its port again before the next round can save clips on it.
      painter->BindPort(world_);
    }
  }
  painter.reset();  // way 2: the destructor
}

// ---- pens, colours, patterns ----

TEST_F(PainterTest, PatternKinds) {
  struct Case {
    SInt32 kind;
    bool known;
    // Only the first two of the eight pattern bytes are compared. For the unknown kinds, 13 and
    // -1, these columns are fillers and are never read.
    UInt8 first, second;
  } cases[] = {{0, true, 0, 0},        {1, true, 0, 0},        {2, true, 0x88, 0x22},
               {3, true, 0xAA, 0x55},  {4, true, 0x77, 0xDD},  {5, true, 0xFF, 0xFF},
               {6, true, 0xFF, 0xFF},  {7, true, 0xFF, 0},     {8, true, 0x88, 0x88},
               {9, true, 0xFF, 0x88},  {10, true, 0x01, 0x02}, {11, true, 0x80, 0x40},
               {12, true, 0x82, 0x44}, {13, false, 0, 0},      {-1, false, 0, 0}};
  for (const Case& c : cases) {
    // Filled with 9, which is no row's first byte, so an unknown kind that wrote to the pattern
    // would be noticed.
    Pattern p{{9, 9, 9, 9, 9, 9, 9, 9}};
    EXPECT_EQ(VPainter::PatternOfKind(c.kind, &p), c.known) << c.kind;
    if (!c.known) {
      EXPECT_EQ(p.pat[0], 9) << c.kind;
      continue;
    }
    EXPECT_EQ(p.pat[0], c.first) << c.kind;
    EXPECT_EQ(p.pat[1], c.second) << c.kind;
  }
  EXPECT_EQ(Pattern{}.pat[7], 0);
}

TEST_F(PainterTest, FillStateIsAppliedOnlyWhenThePortLacksIt) {
  VPainter painter(world_, true);
  painter.SetFillColorRGB(Packed(kRed));
  painter.SetTextColorRGB(Packed(kBlue));
  painter.FillRectCoords(0, 0, 4, 4);
  EXPECT_EQ(PixelRGB(world_, 1, 1), kRed);
  // Behind the painter's back: a second fill of the same colour trusts what
  // it applied and does not set it again.
  SetGWorld(world_, nullptr);
  const RGBColor green{0, 0xFFFF, 0};
  RGBForeColor(&green);
  // Green is the proof that the colour was not set again: the painter still holds red as its fill
  // colour, but the port draws with what the test put there.
  painter.FillRectCoords(4, 0, 4, 4);
  EXPECT_EQ(PixelRGB(world_, 5, 1), kGreen);
  // Text puts its own colour on the port, so the next fill applies again.
  painter.SetTextPosition(0, 30);
  const char text[] = "b";
  painter.DrawText(text, 1, VPainter::kMacRomanChars, 1.0);
  painter.FillRectCoords(8, 0, 4, 4);
  EXPECT_EQ(PixelRGB(world_, 9, 1), kRed);
  // A line after a fill of another colour applies the line state, pen
  // size included.
  painter.SetLineColorValue(Packed(kBlue));
  painter.SetLineWidth(2);
  painter.DrawLine(20, 10, 30, 10);
  const DrawOps lines = OpsOfKind(world_, platform::sim::DrawKind::kLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].pen.pnSize.h, 2);
  // A pen 2 wide hangs down and to the right of its position, so the painter moves the line up by
  // half the pen: asked for at 10, it covers rows 9 and 10.
  EXPECT_EQ(PixelRGB(world_, 22, 9), kBlue);
}

TEST_F(PainterTest, LinePenWidthsPatternsAndStrokes) {
  VPainter painter(world_, true);
  struct WidthCase {
    double width;
    // The pen size is the width rounded up to a whole pixel, so 1.01 gives 2. A width of 0 gives a
    // pen of size 0, and the line call is still made.
    SInt16 pen;
  } widths[] = {{0.5, 1}, {1.0, 1}, {1.01, 2}, {2.0, 2}, {0.0, 0}};
  for (const WidthCase& c : widths) {
    platform::sim::ClearPortDrawLog(world_);
    painter.SetLineWidth(c.width);
    painter.DrawLine(0, 0, 5, 0);
    const DrawOps lines = OpsOfKind(world_, platform::sim::DrawKind::kLine);
    ASSERT_EQ(lines.size(), 1u) << c.width;
    EXPECT_EQ(lines[0].pen.pnSize.h, c.pen) << c.width;
  }

  // Kind 13 leaves the pattern but applies the line state again.
  painter.SetLineWidth(1);
  painter.SetLinePattern(3);
  // Puts the line state on the port. Without this the next line would apply its state anyway, and
  // the test could not tell that setting kind 13 caused it.
  painter.DrawLine(0, 0, 5, 0);
  SetGWorld(world_, nullptr);
  const RGBColor green{0, 0xFFFF, 0};
  RGBForeColor(&green);
  painter.SetLinePattern(13);
  platform::sim::ClearPortDrawLog(world_);
  painter.DrawLine(0, 40, 20, 40);
  const DrawOps lines = OpsOfKind(world_, platform::sim::DrawKind::kLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].pen.pnPat.pat[0], 0xAA);
  // Row 40 is a multiple of 8, so it uses pattern byte 0. That is 0xAA, whose top bit is set, so
  // pixel 0 takes the fore colour and not the back colour.
  EXPECT_EQ(PixelRGB(world_, 0, 40), 0x000000);  // black again, not green

  struct StrokeCase {
    double width;
    SInt32 x1, y1, x2, y2;
    // The pen hangs down and right of its path, so the ends are adjusted. Width 3 on a horizontal
    // line moves it up by 1 (5 to 4) and ends it 2 early (20 to 18), so the pen covers up to 20.
    // On a diagonal both apply: with width 2 the far end is 10 - 1 - 1 = 8.
    SInt16 fromH, fromV, toH, toV;
  } strokes[] = {
      {3, 10, 5, 20, 5, 10, 4, 18, 4},        // horizontal: up by half, far end shortened
      {3, 5, 20, 5, 10, 4, 18, 4, 10},        // vertical upwards: the start is shortened
      {2, 0, 0, 10, 10, -1, -1, 8, 8},        // diagonal: both adjustments
      {1, 3, 4, 9, 12, 3, 4, 9, 12},          // a one-pixel pen as given
      {3, 0, 0, 40000, 0, 0, -1, 32767, -1},  // pinned to 16 bits
  };
  painter.SetLinePattern(6);
  for (const StrokeCase& c : strokes) {
    platform::sim::ClearPortDrawLog(world_);
    painter.SetLineWidth(c.width);
    painter.DrawLine(c.x1, c.y1, c.x2, c.y2);
    const DrawOps ops = OpsOfKind(world_, platform::sim::DrawKind::kLine);
    ASSERT_EQ(ops.size(), 1u);
    // The logged pen is the one from before the stroke, so its location is the start, and the
    // operation's own point is the end.
    EXPECT_EQ(ops[0].pen.pnLoc.h, c.fromH) << c.x1 << "," << c.y1;
    EXPECT_EQ(ops[0].pen.pnLoc.v, c.fromV) << c.x1 << "," << c.y1;
    EXPECT_EQ(ops[0].to.h, c.toH) << c.x1 << "," << c.y1;
    EXPECT_EQ(ops[0].to.v, c.toV) << c.x1 << "," << c.y1;
  }
}

TEST_F(PainterTest, RectanglesColoursErasingAndTheChecker) {
  VPainter painter(world_, true);
  painter.SetFillColorRGB(Packed(kRed));
  painter.SetLineColorValue(Packed(kBlue));
  painter.PushOrigin(2, 2);
  painter.DrawRectCoords(0, 0, 6, 6);
  EXPECT_EQ(PixelRGB(world_, 2, 2), kBlue);  // frame in the line colour
  // At origin (2, 2) a 6 by 6 rectangle covers pixels 2 to 7, so this is the far corner of the
  // frame.
  EXPECT_EQ(PixelRGB(world_, 7, 7), kBlue);
  EXPECT_EQ(PixelRGB(world_, 4, 4), kRed);  // inside in the fill colour
  painter.PopOrigin();

  // Erasing leaves the line colour on the port.
  painter.SetBackColorRGB(Packed(kGreen));
  painter.EraseRectCoords(3, 3, 2, 2);
  EXPECT_EQ(PixelRGB(world_, 3, 3), kGreen);
  SetGWorld(world_, nullptr);
  RGBColor fore;
  GetForeColor(&fore);
  // Blue is the line colour, not the fill colour, so this tells which of the two is left on the
  // port.
  EXPECT_EQ(fore.blue, 0xFFFF);
  EXPECT_EQ(fore.green, 0);

  // The checker keeps back colour, fill colour and pattern.
  Pattern before;
  painter.GetFillPatternData(&before);
  painter.FillRectChecker(VRect(20, 0, 8, 8));
  // The checker is drawn with look colours, so the painter's own colours must still be reported
  // afterwards or the next fill would come out wrong.
  EXPECT_EQ(painter.GetBackColor(), Packed(kGreen));
  EXPECT_EQ(painter.GetFillColor(), Packed(kRed));
  Pattern after;
  painter.GetFillPatternData(&after);
  EXPECT_EQ(std::memcmp(before.pat, after.pat, 8), 0);
  EXPECT_EQ(PixelRGB(world_, 20, 0), 0xCCCCCC);  // squares of look colour 2
  EXPECT_EQ(PixelRGB(world_, 24, 0), kWhite);    // on look colour 0

  // Beyond 16 bits the rectangle is pinned, not wrapped.
  platform::sim::ClearPortDrawLog(world_);
  painter.FillRectCoords(30000, 0, 5000, 10);
  const DrawOps rects = OpsOfKind(world_, platform::sim::DrawKind::kRect);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].rect.left, 30000);
  // 30000 + 5000 is 35000. Cut to 16 bits that would wrap to -30536, left of the left edge, and
  // the rectangle would be empty.
  EXPECT_EQ(rects[0].rect.right, 32767);
}

TEST_F(PainterTest, CopyBitsToMapsTheModesAndPutsThePortBack) {
  VPainter source(world_, true);
  GWorldPtr other = MakeWorld(16, 16);
  VPainter dest(other, true);
  source.SetFillColorRGB(Packed(kRed));
  source.FillRectCoords(0, 0, 4, 4);
  struct Case {
    // The painter's mode and the QuickDraw mode it must become. Modes 9 and 11 and the negative
    // one come out as a plain copy, the same as 0.
    SInt16 mode, qd;
  } cases[] = {{0, srcCopy}, {3, srcBic}, {7, notSrcBic}, {8, transparent},
               {9, srcCopy}, {10, blend}, {11, srcCopy},  {-1, srcCopy}};
  // The copy draws into the other world, so world_ is made current beforehand to show that each
  // call gives the caller's port back.
  SetGWorld(world_, nullptr);
  for (const Case& c : cases) {
    platform::sim::ClearPortDrawLog(other);
    source.CopyBitsTo(VRect(0, 0, 4, 4), &dest, VRect(2, 2, 4, 4), c.mode);
    const DrawOps bits = OpsOfKind(other, platform::sim::DrawKind::kBits);
    ASSERT_EQ(bits.size(), 1u) << c.mode;
    EXPECT_EQ(bits[0].mode, c.qd) << c.mode;
    CGrafPtr now;
    GetPort(&now);
    EXPECT_EQ(now, world_) << c.mode;
  }
  // The last row is a plain copy, so pixel (3, 3) holds the source's red from (1, 1), whatever the
  // earlier modes left there.
  EXPECT_EQ(PixelRGB(other, 3, 3), kRed);
}

TEST_F(PainterTest, TheTextModeSetAfterTextReachesThePort) {
  VPainter painter(world_, true);
  painter.SetTextPosition(2, 20);
  painter.DrawText("bb", 2, VPainter::kMacRomanChars, 1.0);
  // Returns the mode that was in force, 1, which the first text shows as srcOr. The text state is
  // already on the port by now, so the change must mark it as out of date or the second text would
  // be drawn with srcOr too.
  EXPECT_EQ(painter.SetTextMode(0), 1);
  painter.DrawText("bb", 2, VPainter::kMacRomanChars, 1.0);
  const DrawOps texts = OpsOfKind(world_, platform::sim::DrawKind::kText);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].textState.mode, srcOr);
  EXPECT_EQ(texts[1].textState.mode, srcCopy);
}

// ---- text ----

TEST_F(PainterTest, FontSettingsMarkOnlyRealChanges) {
  VPainter painter(world_, true);
  // Puts the text state on the port and clears the dirty flags, so any flag seen later comes from
  // a setter.
  painter.PrepareText();
  EXPECT_EQ(painter.GetTextDirty(), 0);
  VStr<80> same;
  same.FromCString("GENEVA", kCharSetMacRoman);  // equal but for case
  painter.SetFontName(same);
  painter.SetFontSize(9);
  painter.SetBold(false);
  EXPECT_EQ(painter.GetTextDirty(), 0);
  painter.SetBold(true);
  EXPECT_EQ(painter.GetTextDirty(), VPainter::kTextAll);
  EXPECT_TRUE(painter.IsBold());

  VStr<80> mono;
  mono.FromCString("Courier", kCharSetMacRoman);  // not looked up yet
  painter.SetFontName(mono);
  // GetFNum takes a Pascal string, so the first byte is the length, 7.
  const UInt8 courier[] = {7, 'C', 'o', 'u', 'r', 'i', 'e', 'r'};
  SInt16 monoNumber = 0;
  GetFNum(courier, &monoNumber);
  // Pushed before the painter had any need for the font's number. After another name has been set
  // in between, the pop must still lead to Courier's number and not to Geneva's.
  painter.PushFont();
  painter.SetFontSize(20);
  painter.SetFontName(same);
  painter.PopFont();
  EXPECT_EQ(painter.GetFontSize(), 9);
  EXPECT_TRUE(painter.IsBold());
  EXPECT_EQ(painter.GetFontNumber(), monoNumber);
  // GetFNum gives 0 for a font it does not know, so this makes sure the comparison above was of a
  // real font.
  EXPECT_NE(monoNumber, 0);
  painter.PopFont();  // empty: the system font at size 0, plain
  EXPECT_EQ(painter.GetFontSize(), 0);
  EXPECT_EQ(painter.GetFontFace(), 0);
  EXPECT_EQ(painter.GetFontNumber(), 0);
}

TEST_F(PainterTest, MeasuringNothingTouchesNoPort) {
  VPainter painter(world_, true);
  GWorldPtr elsewhere = MakeWorld(8, 8);
  // Another port is current, so a measuring call that bound the painter's port would be seen. A
  // length of 0 or less must return before that and leave the dirty flags alone.
  SetGWorld(elsewhere, nullptr);
  const SInt16 dirty = painter.GetTextDirty();
  EXPECT_EQ(painter.MeasureChars("abc", 0, VPainter::kMacRomanChars, 1.0), 0);
  EXPECT_EQ(painter.MeasureChars("abc", -3, VPainter::kMacRomanChars, 1.0), 0);
  CGrafPtr now;
  GetPort(&now);
  EXPECT_EQ(now, elsewhere);
  EXPECT_EQ(painter.GetTextDirty(), dirty);
  // The test font at 9: 'b' advances 5, 'a' 4, 'c' 3.
  EXPECT_EQ(painter.MeasureChars("abc", 3, VPainter::kMacRomanChars, 1.0), 12);
  EXPECT_EQ(painter.MeasureChars("abc", 3, VPainter::kMacRomanChars, 2.0), 24);
  VStr<80> text;
  text.FromCString("bb", kCharSetMacRoman);
  EXPECT_EQ(painter.GetStringWidth(text), 10);
  EXPECT_EQ(painter.GetCharWidth('b', VPainter::kMacRomanChars), 5);
  EXPECT_EQ(painter.GetCharWidthCached('b', 1.0), 5);
  EXPECT_EQ(painter.GetCharWidthCached('b', 2.0), 10);  // a cache of the zoomed size
  EXPECT_EQ(painter.GetLineHeight(), 7 + 2 + 1);
}

TEST_F(PainterTest, ZoomedTextCarriesItsRoundingFromCharacterToCharacter) {
  VPainter painter(world_, true);
  struct Case {
    double zoom;
    std::vector<SInt16> drawnAt;
    // At zoom 1.5 each 'b' advances 5 * 1.5 = 7.5. From 10 the next falls on 17.5, drawn at 18
    // with -0.5 carried, then on 25 exactly, and the end on 32.5 becomes 33 with -0.5. Rounding
    // each advance alone would drift to 34.
    double endX, endFraction;
  } cases[] = {
      {1.5, {10, 18, 25}, 33, -0.5},
      {2.0, {10, 20, 30}, 40, 0},
      {1.0, {10}, 25, 0},  // one run, the pen's end becomes the position
  };
  for (const Case& c : cases) {
    platform::sim::ClearPortDrawLog(world_);
    painter.SetTextPosition(10.0, 30.0);
    painter.DrawText("bbb", 3, VPainter::kMacRomanChars, c.zoom);
    const DrawOps texts = OpsOfKind(world_, platform::sim::DrawKind::kText);
    ASSERT_EQ(texts.size(), c.drawnAt.size()) << c.zoom;
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].pen.pnLoc.h, c.drawnAt[i]) << c.zoom << " " << i;
      EXPECT_EQ(texts[i].pen.pnLoc.v, 30) << c.zoom << " " << i;
    }
    double x, y;
    painter.GetTextPosition(&x, &y);
    EXPECT_EQ(x, c.endX) << c.zoom;
    EXPECT_EQ(painter.GetTextFraction(), c.endFraction) << c.zoom;
    EXPECT_EQ(y, 30) << c.zoom;
    // The zoomed size is on the port only while the characters are drawn.
    EXPECT_EQ(texts[0].textState.size, SInt16(9 * c.zoom)) << c.zoom;
  }
  // The origin moves the text but not the text position.
  painter.PushOrigin(3, 4);
  painter.SetTextPosition(0, 10);
  platform::sim::ClearPortDrawLog(world_);
  painter.DrawText("b", 1, VPainter::kMacRomanChars, 1.0);
  const DrawOps texts = OpsOfKind(world_, platform::sim::DrawKind::kText);
  ASSERT_EQ(texts.size(), 1u);
  // Position (0, 10) plus origin (3, 4) is drawn at (3, 14). Afterwards the position reads (5,
  // 10): it moved by the advance of 'b' and the origin was taken out again.
  EXPECT_EQ(texts[0].pen.pnLoc.h, 3);
  EXPECT_EQ(texts[0].pen.pnLoc.v, 14);
  double x, y;
  painter.GetTextPosition(&x, &y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 10);
  painter.PushTextPosition();
  painter.SetTextPosition(40, 40);
  painter.PopTextPosition();
  painter.GetTextPosition(&x, &y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 10);
}

TEST_F(PainterTest, TheThreeCharacterKindsDrawMacRomanBytes) {
  VPainter painter(world_, true);
  const UInt8 mac[] = {'e', 0x8E};
  const UInt8 windows[] = {'e', 0xE9};
  // The 0 is not part of the counted length of 3; it ends the string for FromUniCString further
  // down. The line separator 0x2028 must come out as a carriage return.
  const UniChar unicode[] = {'e', 0x00E9, 0x2028, 0};
  struct Case {
    const void* chars;
    // Counts characters, not bytes: the Unicode row passes 3 for three 16-bit units.
    SInt32 length;
    SInt16 kind;
    std::string bytes;
  } cases[] = {
      {mac, 2, VPainter::kMacRomanChars, "e\x8E"},
      {windows, 2, VPainter::kWindowsLatinChars, "e\x8E"},
      {unicode, 3, VPainter::kUnicodeChars, "e\x8E\r"},
  };
  for (const Case& c : cases) {
    platform::sim::ClearPortDrawLog(world_);
    painter.SetTextPosition(0, 20);
    painter.DrawText(c.chars, c.length, c.kind, 1.0);
    const DrawOps texts = OpsOfKind(world_, platform::sim::DrawKind::kText);
    ASSERT_EQ(texts.size(), 1u) << c.kind;
    EXPECT_EQ(texts[0].text, c.bytes) << c.kind;
  }
  VStr<80> text;
  text.FromUniCString(unicode);
  platform::sim::ClearPortDrawLog(world_);
  painter.DrawString(text);
  ASSERT_EQ(OpsOfKind(world_, platform::sim::DrawKind::kText).size(), 1u);
  EXPECT_EQ(OpsOfKind(world_, platform::sim::DrawKind::kText)[0].text, "e\x8E\r");
}

TEST_F(PainterTest, TextBoxesAndTheirEdges) {
  VPainter painter(world_, true);
  VStr<80> text;
  text.FromCString("bbbb bbbb bbbb", kCharSetMacRoman);
  struct Case {
    const char* what;
    SInt32 width, height;
    // Each word is four 'b' of 5, 20 wide, so two words never fit in 30 and every word gets its
    // own line. A height of 10 has room for the first, and a box without width or height draws
    // nothing.
    size_t lines;
  } cases[] = {
      {"width 0", 0, 30, 0},
      {"height 0", 40, 0, 0},
      {"one line high holds the first line", 30, 10, 1},
      {"three lines high wraps", 30, 30, 3},
  };
  for (const Case& c : cases) {
    platform::sim::ClearPortDrawLog(world_);
    painter.DrawThemeTextInBox(text, 0, 0, 2, 2, c.width, c.height, false);
    EXPECT_EQ(OpsOfKind(world_, platform::sim::DrawKind::kText).size(), c.lines) << c.what;
    // The box is never erased.
    EXPECT_TRUE(OpsOfKind(world_, platform::sim::DrawKind::kRect).empty()) << c.what;
  }
  // The procedures were filled once, with the rectangle procedure that does
  // nothing, and the port has its own again.
  EXPECT_EQ(FrameworkQDProcs().rectProc, &NoDrawRectProc);
  EXPECT_NE(FrameworkQDProcs().textProc, nullptr);
  // A null procedure record means that the port uses the standard drawing procedures. If the
  // framework's record stayed behind, later rectangles on this port would vanish.
  EXPECT_EQ(GetPortGrafProcs(world_), nullptr);
  VStr<80> empty;
  platform::sim::ClearPortDrawLog(world_);
  painter.DrawTextBox(empty, 1, 1, VRect(0, 0, 40, 40), false);
  EXPECT_TRUE(OpsOfKind(world_, platform::sim::DrawKind::kText).empty());

  // The theme path places the text once by its justification: "bb" (10
  // wide, 9 high) in a 40 x 21 box at (4, 2).
  VStr<80> two;
  two.FromCString("bb", kCharSetMacRoman);
  struct ThemeCase {
    SInt16 hJust, vJust;
    // The text has 40 - 10 = 30 to spare across and 21 - 9 = 12 down. Justification 0 uses none of
    // it, 1 and 3 use half (4 + 15 = 19, 2 + 6 = 8), and 2 uses all (4 + 30 = 34, 2 + 12 = 14).
    SInt16 left, top;
  } themeCases[] = {{0, 0, 4, 2}, {1, 1, 19, 8}, {3, 3, 19, 8}, {2, 2, 34, 14}};
  for (const ThemeCase& c : themeCases) {
    platform::sim::ClearPortDrawLog(world_);
    painter.DrawTextBox(two, c.hJust, c.vJust, VRect(4, 2, 40, 21), true);
    const DrawOps texts = OpsOfKind(world_, platform::sim::DrawKind::kText);
    ASSERT_EQ(texts.size(), 1u) << c.hJust;
    EXPECT_EQ(texts[0].pen.pnLoc.h, c.left) << c.hJust;
    EXPECT_EQ(texts[0].rect.top, c.top) << c.hJust;
  }
}

// Compares the whole world with a stored image, so the order of calls matters: the pattern is set
// after the rectangle and reaches only the oval's fill, and the wide pen is set after both shapes.
TEST_F(PainterTest, ShapesAndTextMatchTheGolden) {
  VPainter painter(world_, true);
  painter.SetFillColorRGB(Packed(0xFFCC00));
  painter.SetLineColorValue(Packed(kBlue));
  painter.DrawRectCoords(2, 2, 28, 14);
  painter.SetFillPattern(3);
  painter.SetFillColorRGB(Packed(kRed));
  painter.DrawOval(VRect(34, 2, 26, 14));
  painter.SetLineWidth(3);
  painter.SetLinePattern(6);
  painter.DrawTwoLines(4, 22, 30, 22, 30, 44);
  painter.SetTextColorRGB(Packed(0x008000));
  painter.SetTextPosition(36, 30);
  painter.DrawText("Q7 ab", 5, VPainter::kMacRomanChars, 1.0);
  painter.SetTextPosition(36, 44);
  // At 1.5 the characters are placed one by one with carried rounding, so the image covers that
  // path as well as the single run above.
  painter.DrawText("abc", 3, VPainter::kMacRomanChars, 1.5);
  platform::draw::test::ExpectPortMatchesGolden(world_, "painter-shapes-and-text",
                                                kViewsGoldenFolder);
}

TEST_F(PainterTest, HighlightingInvertingScrollingAndRegionFrames) {
  VPainter painter(world_, true);
  SetGWorld(world_, nullptr);
  // Grey is neither a painter colour nor a QuickDraw default, so finding it as the fore colour
  // after highlighting shows that the port's own colour came back.
  const RGBColor yellow{0xFFFF, 0xFFFF, 0}, grey{0x8080, 0x8080, 0x8080};
  HiliteColor(&yellow);
  RGBForeColor(&grey);
  // The hilite mode is a global shared by all drawing, so highlighting must leave it as it was
  // found.
  const UInt8 mode = LMGetHiliteMode();
  painter.PushOrigin(1, 1);
  painter.HiliteRectCoords(0, 0, 4, 4);
  EXPECT_EQ(PixelRGB(world_, 1, 1), 0xFFFF00u);  // white became the highlight
  EXPECT_EQ(PixelRGB(world_, 0, 0), kWhite);
  EXPECT_EQ(LMGetHiliteMode(), mode);
  RGBColor fore;
  GetForeColor(&fore);
  EXPECT_EQ(fore.red, 0x8080);  // the port's colours as they were
  VRegion region(10, 0, 4, 4);
  painter.HiliteRegion(region);
  EXPECT_EQ(PixelRGB(world_, 11, 1), 0xFFFF00u);
  // The region is highlighted at the painter's origin, at 11 in the port, but the caller's region
  // must still say 10.
  EXPECT_EQ(region.GetLeft(), 10);
  painter.InvertRectCoords(20, 0, 2, 2);
  EXPECT_EQ(PixelRGB(world_, 21, 1), 0x000000u);

  painter.SetLineColorValue(Packed(kBlue));
  VRegion framed(2, 20, 4, 4);
  painter.FrameRegion(framed);
  EXPECT_EQ(PixelRGB(world_, 3, 21), kBlue);
  // The framed region starts at (3, 21) in the port, so one pixel further in is already inside and
  // stays white.
  EXPECT_EQ(PixelRGB(world_, 4, 22), kWhite);
  EXPECT_EQ(framed.GetLeft(), 2);

  // The scrolled rectangle is widened toward where the pixels go.
  struct Case {
    SInt32 dx, dy;
    // With the origin still at (1, 1) the rectangle itself is {11, 11, 21, 21}. Moving by 5 to the
    // right extends the right edge to 26, by 5 to the left the left edge to 6, by 4 down the
    // bottom to 25 and by 4 up the top to 7.
    Rect expected;
  } cases[] = {{5, 0, {11, 11, 21, 26}},
               {-5, 0, {11, 6, 21, 21}},
               {0, 4, {11, 11, 25, 21}},
               {0, -4, {7, 11, 21, 21}}};
  for (const Case& c : cases) {
    platform::sim::ClearPortDrawLog(world_);
    painter.ScrollRect(VRect(10, 10, 10, 10), c.dx, c.dy);
    const DrawOps scrolls = OpsOfKind(world_, platform::sim::DrawKind::kScrollRect);
    ASSERT_EQ(scrolls.size(), 1u) << c.dx << "," << c.dy;
    EXPECT_EQ(scrolls[0].rect.top, c.expected.top) << c.dx << "," << c.dy;
    EXPECT_EQ(scrolls[0].rect.left, c.expected.left) << c.dx << "," << c.dy;
    EXPECT_EQ(scrolls[0].rect.bottom, c.expected.bottom) << c.dx << "," << c.dy;
    EXPECT_EQ(scrolls[0].rect.right, c.expected.right) << c.dx << "," << c.dy;
  }
}

TEST_F(PainterTest, ScopeGuardsPutThePortAndItsDrawingStateBack) {
  GWorldPtr other = MakeWorld(8, 8);
  SetGWorld(world_, nullptr);
  PenSize(3, 3);
  PenMode(patXor);
  {
    StPortSetter setter(other);
    CGrafPtr now;
    GetPort(&now);
    EXPECT_EQ(now, other);
    // The guards unwind in reverse order: the drawing state first, while world_ is still the
    // current port, then this setter goes back to the other world, and the first one to world_.
    StPortSetter nested(world_);
    StNormalizeDrawingState normal;
    PenState pen;
    GetPenState(&pen);
    // Size 1 and patCopy replace the 3 and patXor set on this same port, which must be there again
    // after the block.
    EXPECT_EQ(pen.pnSize.h, 1);
    EXPECT_EQ(pen.pnMode, patCopy);
  }
  CGrafPtr now;
  GetPort(&now);
  EXPECT_EQ(now, world_);
  PenState pen;
  GetPenState(&pen);
  EXPECT_EQ(pen.pnSize.h, 3);
  EXPECT_EQ(pen.pnMode, patXor);
}

// ---- the width cache ----

TEST_F(PainterTest, TheWidthCacheMakesAPageOnlyForCharactersThatOccur) {
  VFontBuffer buffer(1, 0, 9, 0);
  // A new buffer reports -1, before any width has been asked for.
  EXPECT_EQ(buffer.GetAscent(), -1);
  EXPECT_EQ(buffer.GetCharWidth(0x0430, nullptr, nullptr), 3);  // a Cyrillic letter: '?'
  // The page is the high byte of the character, so 0x0430 makes page 4 and no other; 'b' then adds
  // page 0.
  for (int page = 0; page < 256; ++page) EXPECT_EQ(buffer.HasPage(UInt8(page)), page == 4);
  EXPECT_EQ(buffer.GetCharWidth('b', nullptr, nullptr), 5);
  EXPECT_TRUE(buffer.HasPage(0));
  // A page that cannot be had gives 0 and is tried again.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(buffer.GetCharWidth(0x2100, nullptr, nullptr), 0);
  // The failed page must not be recorded, or the next lookup would find it and return an unfilled
  // width instead of trying again.
  EXPECT_FALSE(buffer.HasPage(0x21));
  EXPECT_EQ(buffer.GetCharWidth(0x2100, nullptr, nullptr), 3);
  EXPECT_TRUE(buffer.HasPage(0x21));
}

}  // namespace
