// The drawing dispatch and the kinds drawn there: hidden objects and the
// update drawing's descent into groups, the picture comments of groups,
// arrows and rotated arcs and images, the XOR handles, outline feedback,
// and a document of arcs, lines, a rotated image and a group with its
// handles against goldens (chart/editor/testdata/golden).
#include "chart/editor/ChartObjectDrawing.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartEditorTestSupport.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartShapeObjects.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"

namespace {

constexpr const char* kDrawingGoldens = "chart/editor/testdata/golden";
using chart::test::DocBox;
using chart::test::kDocPoint;

// The comment proc is a plain function and carries no state, so the kinds it receives collect in
// this global. It outlives a single test, so a test clears it just before the drawing it checks.
std::vector<SInt16> gDrawnComments;
void KeepComment(SInt16 kind, SInt16, Handle) {
  // Line width comments (182) are dropped, so the expected lists hold only the bracketing,
  // rotation and arrow kinds and do not depend on how often a pen is set up.
  if (kind != kChartPicLineWidth) gDrawnComments.push_back(kind);
}

class ObjectDrawingTest : public chart::test::ChartDocumentDrawingTest {
 protected:
  // Disposing the document still uses area(), so it has to come before the base fixture is torn
  // down.
  void TearDown() override {
    DisposeObjectArray(area(), &document_);
    ChartDocumentDrawingTest::TearDown();
  }
  // Snapshot of the current port, 64 rows of 96 pixels, for comparing a drawing before and after.
  // Only the high byte of each 16-bit component is kept, packed with red highest: pure red gives
  // 0xFF0000.
  std::vector<UInt32> Pixels() {
    std::vector<UInt32> out;
    for (SInt16 v = 0; v < 64; ++v)
      for (SInt16 h = 0; h < 96; ++h) {
        RGBColor c;
        GetCPixel(h, v, &c);
        out.push_back(UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | (c.blue >> 8));
      }
    return out;
  }
  // Takes the column first, then the row counted from the top, whereas document boxes give the top
  // first and count upwards. In the 64-row port a document y of 40 is row 64 - 40 = 24.
  bool BlackAt(SInt16 h, SInt16 v) {
    RGBColor c;
    GetCPixel(h, v, &c);
    return c.red == 0 && c.green == 0 && c.blue == 0;
  }
  bool WhiteAt(SInt16 h, SInt16 v) {
    RGBColor c;
    GetCPixel(h, v, &c);
    return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF;
  }
  // The document the objects go into (freed with the fixture).
  Handle Add(Handle object) {
    if (document_ == nullptr) {
      EXPECT_EQ(NewObjectArray(area(), 0, &document_), noErr);
    }
    EXPECT_EQ(AppendObjectToArray(area(), object, document_), noErr);
    return object;
  }
  // Colours carry red in the low byte, the reverse of what Pixels() packs: 0x000000FF is red and
  // 0x00FF0000 is blue. The shade is applied to kind 1 only; for another kind the argument is
  // ignored.
  static void Paint(Handle h, Size at, UInt8 kind, SInt32 color, SInt16 shade = 10000) {
    ChartPaint p;
    p.kind = kind;
    p.color = color;
    if (kind == 1) p.SetShade(shade);
    ObjSetPaint(h, at, p);
  }
  static void Pen(Handle h, SInt16 width) {
    // The existing pen is read first and only its paint and width are changed, so its other fields
    // keep what the constructor gave them.
    ChartPen pen = ObjGetPen(h, chartobj::kPen);
    pen.paint.kind = 1;
    pen.paint.SetShade(10000);
    pen.width = width;
    ObjSetPen(h, chartobj::kPen, pen);
  }
  // Angles are in degrees, and the extent may be negative: 0 and 360 give a whole oval, 180 and
  // -90 a quarter swept the other way. The new object belongs to no document until the caller adds
  // it or puts it into a group's array.
  Handle Arc(const ChartDocRect& r, SInt16 start, SInt16 extent, SInt32 fill) {
    Handle h = nullptr;
    EXPECT_EQ(NewArcObject(area(), r, start, extent, &h), noErr);
    Pen(h, 1024);
    Paint(h, chartobj::kFill, 1, fill);
    return h;
  }
  Handle Line(const ChartDocPoint& a, const ChartDocPoint& b, UInt8 ends) {
    Handle h = nullptr;
    EXPECT_EQ(NewLineObject(area(), a, b, &h), noErr);
    Pen(h, 1024);
    // The value works as two bits: 1 puts a head at the start, 2 at the end, 3 at both. They show
    // up in a picture as comments 171, 170 and 172.
    ObjSet8(h, chartobj::kArrowEnds, ends);
    return h;
  }
  // A rotated image of a 16 x 8 1-bit bitmap: a frame and a filled half.
  Handle Image(const ChartDocRect& r) {
    Handle h = nullptr;
    EXPECT_EQ(NewChartObject(area(), kChartRotatedImageObject, &h), noErr);
    SetObjectBounds(h, r);
    ChartOffscreenImage* source = &ChartObjectSidePart(h)->sourceImage;
    EXPECT_EQ(NewOffscreenImage(area(), false, 1, Rect{0, 0, 8, 16}, source), noErr);
    // This pointer goes straight into the pixel block, so nothing that could move memory may be
    // called while the rows are filled.
    auto* bits = reinterpret_cast<UInt8*>(*source->pixels);
    for (int y = 0; y < 8; ++y) {
      // Rows are stepped by rowBytes, not by the 2 bytes the 16 pixels need, because a row may be
      // padded.
      UInt8* row = bits + y * source->rowBytes;
      row[0] = 0xFF;
      // The first and last rows are set right across. The six between set only their last pixel
      // (0x01), which leaves the right half hollow inside its frame.
      row[1] = (y == 0 || y == 7) ? 0xFF : 0x01;
    }
    // Offsets 4 and 6 are the bottom and right of a Rect, so the shown part ends at 8 rows and 16
    // columns, the full size of the source.
    ObjSet16(h, chartobj::kShownRect + 4, 8);
    ObjSet16(h, chartobj::kShownRect + 6, 16);
    ObjSet32(h, chartobj::kImageColor, 0x00FF0000);  // blue
    ObjSet16(h, chartobj::kImageShade, 1);
    return h;
  }

  Handle document_ = nullptr;
};

TEST_F(ObjectDrawingTest, AHiddenGroupDrawsNothingButTheUpdateDrawingLooksAtMembersOnly) {
  Handle arc = Arc(DocBox(40, 10, 20, 30), 0, 360, 0);
  Handle members = nullptr;
  ASSERT_EQ(NewObjectArray(area(), 1, &members), noErr);
  SetObjectArrayAt(members, 0, arc);
  Handle group = nullptr;
  ASSERT_EQ(NewGroupObject(area(), members, &group), noErr);
  Add(group);
  // Only the group is marked hidden, not the arc in it. DrawObject stops at the group's flag,
  // while DrawObjectsInRect goes on to the arc.
  ObjSet8(group, chartobj::kFlags, kChartObjHidden);
  const std::vector<UInt32> blank = Pixels();
  DrawObject(area(), group);
  EXPECT_EQ(Pixels(), blank);
  DrawObjectsInRect(area(), DocBox(64, 0, 0, 96), document_);
  EXPECT_NE(Pixels(), blank);
  EXPECT_TRUE(BlackAt(10, 34));  // the oval's left edge, at its centre height
  // Outside the update rectangle nothing is drawn.
  World(32);
  // The box covers y 50 to 64 and x 60 to 96. The arc lies at y 20 to 40 and x 10 to 30, so the
  // two do not meet.
  DrawObjectsInRect(area(), DocBox(64, 60, 50, 96), document_);
  EXPECT_EQ(Pixels(), blank);
}

// Each case is drawn alone, then all of them as one group. For turned objects the unrotated copy
// comes first (202, 200, 201) and the rotated drawing follows between 190 and 191. An image's
// 142/143 pair sits inside the unrotated copy only.
TEST_F(ObjectDrawingTest, PicturesReceiveTheCommentsOfGroupsArrowsAndRotations) {
  struct Case {
    const char* what;
    Handle object;
    std::vector<SInt16> comments;
  } cases[] = {
      {"arrows at both ends",
       Line({32 * kDocPoint, 10 * kDocPoint}, {32 * kDocPoint, 80 * kDocPoint}, 3),
       {172, 173}},
      {"an arrow at the start",
       Line({32 * kDocPoint, 10 * kDocPoint}, {32 * kDocPoint, 80 * kDocPoint}, 1),
       {171, 173}},
      {"style 1 without ends",
       Line({32 * kDocPoint, 10 * kDocPoint}, {32 * kDocPoint, 80 * kDocPoint}, 0),
       {173}},
      {"an unrotated arc", Arc(DocBox(40, 10, 20, 30), 0, 90, 0x000000FF), {}},
      {"a rotated arc", Arc(DocBox(40, 10, 20, 30), 0, 90, 0x000000FF), {202, 200, 201, 190, 191}},
      {"a rotated image", Image(DocBox(40, 40, 32, 56)), {202, 200, 142, 143, 201, 190, 191}},
      {"an unrotated image", Image(DocBox(40, 40, 32, 56)), {142, 143}},
  };
  // The indexes pick the two rotated cases by their place in the table, so a case inserted before
  // them must shift these numbers.
  SetObjectAngle(cases[4].object, 30);
  SetObjectAngle(cases[5].object, 30);
  // Adding the objects in table order lets the fixture free them and also fixes the member order
  // of the group made below.
  for (const Case& c : cases) Add(c.object);
  CQDProcs procs;
  SetStdCProcs(&procs);
  // The standard procs stay in place for everything but comments, so the objects are still drawn
  // normally.
  procs.commentProc = KeepComment;
  SetPortGrafProcs(world_, &procs);
  // No picture is open here. The switch alone makes the drawing code emit comments, and the port's
  // comment proc receives them directly.
  area()->recordingPicture = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDrawnComments.clear();
    DrawObject(area(), c.object);
    EXPECT_EQ(gDrawnComments, c.comments);
  }
  // A group brackets its members; style 0 never gets heads.
  ObjSet8(cases[0].object, chartobj::kArrowStyle, 0);
  Handle members = nullptr;
  // The group gets copies, because document_ still holds the originals and frees them in TearDown.
  // The group can then be disposed separately below.
  ASSERT_EQ(DuplicateObjectArray(area(), document_, &members), noErr);
  CompactObjectArray(area(), members);
  Handle group = nullptr;
  ASSERT_EQ(NewGroupObject(area(), members, &group), noErr);
  gDrawnComments.clear();
  DrawObject(area(), group);
  // The first line now adds nothing, not even the 173 that a line of style 1 without ends still
  // writes. So 140 is followed directly by the second line's 171 and 173.
  const std::vector<SInt16> expected = {140, 171, 173, 173, 202, 200, 201, 190, 191, 202,
                                        200, 142, 143, 201, 190, 191, 142, 143, 141};
  EXPECT_EQ(gDrawnComments, expected);
  DisposeChartObject(area(), &group);
  area()->recordingPicture = 0;
  // The proc table is a local variable, so the port must let go of it before the test returns.
  SetPortGrafProcs(world_, nullptr);
}

TEST_F(ObjectDrawingTest, HandlesDrawnTwiceLeaveThePixelsAsTheyWere) {
  Add(Arc(DocBox(40, 10, 20, 30), 30, 120, 0x0000FF00));
  Add(Line({10 * kDocPoint, 40 * kDocPoint}, {50 * kDocPoint, 90 * kDocPoint}, 2));
  Handle box = Add(Image(DocBox(60, 40, 52, 56)));
  SetObjectAngle(box, 30);
  DrawObjectsInRect(area(), DocBox(64, 0, 0, 96), document_);
  const std::vector<UInt32> drawn = Pixels();
  for (SInt16 style : {0, 3}) {
    DrawSelectionHandles(area(), DocBox(64, 0, 0, 96), style, document_);
    // Without this check the comparison after the second pass would also succeed if no handles
    // were drawn at all.
    EXPECT_NE(Pixels(), drawn);
    DrawSelectionHandles(area(), DocBox(64, 0, 0, 96), style, document_);
    EXPECT_EQ(Pixels(), drawn) << "style " << style;
  }
}

TEST_F(ObjectDrawingTest, FeedbackDrawsBlackOutlinesOnly) {
  Handle arc = Add(Arc(DocBox(40, 10, 20, 30), 0, 360, 0x000000FF));
  ChartPen pen = ObjGetPen(arc, chartobj::kPen);
  pen.paint.kind = 0;  // no frame of its own: feedback still outlines it
  ObjSetPen(arc, chartobj::kPen, pen);
  // Any depth below 0 selects feedback drawing; it is set back to 0 afterwards so that later
  // drawing is normal.
  area()->outlineDepth = -1;
  DrawObject(area(), arc);
  area()->outlineDepth = 0;
  EXPECT_TRUE(WhiteAt(20, 34));  // the red fill is skipped
  EXPECT_TRUE(BlackAt(10, 34));
}

// One document is redrawn for each case, handles included. The angle goes only to top-level
// objects other than the group, so the group and its members stay upright in the 30 degree golden.
TEST_F(ObjectDrawingTest, ADocumentOfArcsLinesAnImageAndAGroupDrawsAsItsGoldens) {
  Add(Arc(DocBox(60, 4, 44, 36), 0, 360, 0x000000FF));    // red oval
  Add(Arc(DocBox(60, 40, 36, 64), 30, 120, 0x0000FF00));  // green wedge
  Add(Line({40 * kDocPoint, 4 * kDocPoint}, {30 * kDocPoint, 60 * kDocPoint}, 3));
  Add(Image(DocBox(28, 68, 20, 84)));
  Handle members = nullptr;
  ASSERT_EQ(NewObjectArray(area(), 2, &members), noErr);
  SetObjectArrayAt(members, 0, Arc(DocBox(18, 4, 4, 24), 180, -90, 0x00FF0000));
  SetObjectArrayAt(members, 1,
                   Line({4 * kDocPoint, 30 * kDocPoint}, {18 * kDocPoint, 60 * kDocPoint}, 2));
  Handle group = nullptr;
  ASSERT_EQ(NewGroupObject(area(), members, &group), noErr);
  Add(group);
  struct Case {
    SInt16 depth;
    SInt16 angle;
    const char* golden;
  } cases[] = {{32, 0, "chart-objects-32-bit"},
               {32, 30, "chart-objects-30-degrees-32-bit"},
               {1, 0, "chart-objects-1-bit"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    for (SInt16 i = 0; i < ObjectArrayCount(document_); ++i) {
      Handle h = ObjectArrayAt(document_, i);
      if (ObjectKind(h) != kChartGroupObject) SetObjectAngle(h, c.angle);
      // A rotated bitmap kept from the previous case would have the wrong angle or depth, so it is
      // released and must be made anew.
      ReleaseObjectImageCache(area(), h);
    }
    // The depth is set before the drawing so that bitmaps built during it follow the case; World
    // then supplies a port of the same depth.
    globals_->displayDepth = c.depth;
    World(c.depth);
    DrawObjectsInRect(area(), DocBox(64, 0, 0, 96), document_);
    DrawSelectionHandles(area(), DocBox(64, 0, 0, 96), 3, document_);
    platform::draw::test::ExpectPortMatchesGolden(world_, c.golden, kDrawingGoldens);
  }
}

}  // namespace

namespace {

TEST_F(ObjectDrawingTest, ARotatedImageThatCannotBeTurnedIsDrawnUnrotatedAndKeepsNoCache) {
  // Turned, it needs more memory than the budget leaves (the comments'
  // few bytes fit).
  Handle image = Add(Image(DocBox(40, 40, -160, 440)));
  SetObjectAngle(image, 30);
  CQDProcs procs;
  SetStdCProcs(&procs);
  procs.commentProc = KeepComment;
  SetPortGrafProcs(world_, &procs);
  area()->recordingPicture = 1;
  gDrawnComments.clear();
  platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes() + 4096);
  DrawObject(area(), image);
  // The limit is lifted right after the draw, so the checks that follow are not short of memory.
  platform::sim::SetMemoryBudget(-1);
  area()->recordingPicture = 0;
  SetPortGrafProcs(world_, nullptr);
  EXPECT_EQ(ChartObjectSidePart(image)->imageCache.pixels, nullptr);
  // The list is the same as for a successful rotation: the fallback is still drawn between 190 and
  // 191.
  const std::vector<SInt16> expected = {202, 200, 142, 143, 201, 190, 191};
  EXPECT_EQ(gDrawnComments, expected);
  // The source drawn at the object's unturned place: pixel (40, 24) is
  // the image's top-left corner (document y 40 points is pixel row 24).
  RGBColor c;
  // The source's first pixel is set, so this corner shows the image colour, blue.
  GetCPixel(40, 24, &c);
  EXPECT_EQ(c.blue, 0xFFFF);
  EXPECT_EQ(c.red, 0);
}

}  // namespace

namespace {

TEST_F(ObjectDrawingTest, ARecordedPictureOfTheDocumentPlaysBackItsComments) {
  Handle wedge = Add(Arc(DocBox(60, 40, 36, 64), 30, 120, 0x0000FF00));
  SetObjectAngle(wedge, 30);
  Handle members = nullptr;
  ASSERT_EQ(NewObjectArray(area(), 2, &members), noErr);
  SetObjectArrayAt(members, 0,
                   Line({4 * kDocPoint, 30 * kDocPoint}, {18 * kDocPoint, 60 * kDocPoint}, 2));
  SetObjectArrayAt(members, 1, Image(DocBox(28, 68, 20, 84)));
  Handle group = nullptr;
  ASSERT_EQ(NewGroupObject(area(), members, &group), noErr);
  Add(group);
  const Rect frame{0, 0, 64, 96};
  // The frame equals the port's size and is used again for playback, so nothing is scaled.
  PicHandle picture = OpenPicture(&frame);
  ASSERT_NE(picture, nullptr);
  area()->recordingPicture = 1;
  for (SInt16 i = 0; i < ObjectArrayCount(document_); ++i)
    DrawObject(area(), ObjectArrayAt(document_, i));
  area()->recordingPicture = 0;
  ClosePicture();
  // Played back through the drawing layer, the comments come out in order.
  CQDProcs procs;
  SetStdCProcs(&procs);
  // The proc is installed only after the picture is closed, so the list holds what playback
  // delivers and not what recording wrote.
  procs.commentProc = KeepComment;
  SetPortGrafProcs(world_, &procs);
  gDrawnComments.clear();
  DrawPicture(picture, &frame);
  SetPortGrafProcs(world_, nullptr);
  KillPicture(picture);
  const std::vector<SInt16> expected = {202, 200, 201, 190, 191,  // the turned wedge
                                        140, 170, 173, 142, 143, 141};
  EXPECT_EQ(gDrawnComments, expected);
}

}  // namespace

namespace {

std::vector<SInt16> gRenderDepths;
// Stands in for a real renderer: it logs the depth asked for and succeeds only at 1 bit. The
// bitmap is 40 wide and 10 high, the size of the object's unrotated box, and its pixels are left
// undrawn because only the bounds are checked.
bool RenderOnlyOneBit(ChartArea* area, Handle, SInt16 depth, ChartOffscreenImage* image) {
  gRenderDepths.push_back(depth);
  if (depth != 1) return false;
  return NewOffscreenImage(area, false, 1, Rect{0, 0, 10, 40}, image) == noErr;
}

TEST_F(ObjectDrawingTest, RotatedCachesTryOneBitWhenTheScreensDepthFails) {
  Handle picture = nullptr;
  ASSERT_EQ(NewChartObject(area(), kChartPictureObject, &picture), noErr);
  Add(picture);
  SetObjectBounds(picture, DocBox(40, 10, 30, 50));
  ChartOffscreenImage image;
  gRenderDepths.clear();
  // With no angle the renderer must not be called at all, which the empty depth list shows.
  PrepareRotatedCache(area(), &image, picture, RenderOnlyOneBit);
  EXPECT_EQ(image.pixels, nullptr);  // unrotated: nothing to make
  EXPECT_TRUE(gRenderDepths.empty());
  SetObjectAngle(picture, 90);
  PrepareRotatedCache(area(), &image, picture, RenderOnlyOneBit);
  EXPECT_EQ(gRenderDepths, (std::vector<SInt16>{32, 1}));
  ASSERT_NE(image.pixels, nullptr);
  // Turned a quarter: 10 wide and 40 high.
  EXPECT_EQ(image.imageBounds.right - image.imageBounds.left, 10);
  EXPECT_EQ(image.imageBounds.bottom - image.imageBounds.top, 40);
  // The finished bitmap belongs to the caller, who has to dispose of it.
  DisposeOffscreenImage(area(), &image);
  // Without a cache the object shows as a white framed box.
  SetObjectAngle(picture, 0);
  // The box covers rows 24 to 34 and columns 10 to 50, so (10, 24) is on the frame's corner and
  // (30, 29) is the middle.
  DrawObjectCache(area(), picture);
  EXPECT_TRUE(BlackAt(10, 24));
  EXPECT_TRUE(WhiteAt(30, 29));
}

}  // namespace
