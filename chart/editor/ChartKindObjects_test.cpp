// Rectangles, polygons, pictures and text blocks: made with their defaults,
// copied and freed with what they own (also when memory runs out), drawn
// by mode, in outline mode and with the picture comments, and a document of
// each kind against goldens (chart/editor/testdata/golden).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartTextEdit.h"
#include "chart/editor/ChartEditorTestSupport.h"
#include "chart/editor/ChartFieldRefs.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartPictureObjects.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/editor/ChartTextObjects.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"

namespace {

constexpr const char* kKindGoldens = "chart/editor/testdata/golden";
using chart::test::DocBox;
using chart::test::kDocPoint;

// Filled by RecordComment, a plain function because a port's procs are bare function pointers that
// cannot carry test state. The list keeps growing until it is cleared, so a test empties it before
// each object it draws.
std::vector<SInt16> gComments;
void RecordComment(SInt16 kind, SInt16, Handle) { gComments.push_back(kind); }

// Fixture for the kinds' tests. An object handed to Keep belongs to the fixture and is freed in
// TearDown, even when an ASSERT leaves the test early; an object the test frees itself must not be
// kept as well.
class KindObjectsTest : public chart::test::ChartDocumentDrawingTest {
 protected:
  void SetUp() override {
    ChartDocumentDrawingTest::SetUp();
    handles_ = platform::sim::LiveHandleCount();
  }
  void TearDown() override {
    for (Handle& h : objects_) DisposeChartObject(area(), &h);
    ChartDocumentDrawingTest::TearDown();
  }
  RGBColor Pixel(SInt16 h, SInt16 v) {
    RGBColor c;
    GetCPixel(h, v, &c);
    return c;
  }
  static bool IsWhite(const RGBColor& c) { return c.red == 0xFFFF && c.green == 0xFFFF; }
  Handle Keep(Handle h) {
    objects_.push_back(h);
    return h;
  }
  // A kept rectangle whose pen is one point wide (1024 units). The constructor's defaults paint
  // neither pen nor fill, so a test that wants to see something has to set both; penKind 0 leaves
  // the frame unpainted while its shade and width stay set.
  Handle Rect5(const ChartDocRect& r, SInt32 radius, UInt8 penKind = 1, UInt8 fillKind = 1,
               SInt32 fillColor = 0x00FF0000) {
    Handle h = nullptr;
    EXPECT_EQ(NewRectObject(area(), r, radius, &h), noErr);
    ChartPen pen = ObjGetPen(h, chartobj::kPen);
    pen.paint.kind = penKind;
    pen.paint.SetShade(10000);  // solid
    pen.width = 1024;
    ObjSetPen(h, chartobj::kPen, pen);
    ChartPaint fill;
    fill.kind = fillKind;
    fill.color = fillColor;
    if (fillKind == 1) fill.SetShade(10000);
    ObjSetPaint(h, chartobj::kFill, fill);
    return Keep(h);
  }
  // Builds the block a polygon takes over: a 2-byte count, then the points, so three points make 2
  // + 3 * 8 = 26 bytes. NewPolygonObject owns the block from the call on, even when it fails, so
  // callers do not free it.
  Handle Points(const std::vector<ChartDocPoint>& points) {
    Handle list = NewHandleClear(Size(2 + points.size() * sizeof(ChartDocPoint)));
    const SInt16 n = SInt16(points.size());
    std::memcpy(*list, &n, 2);
    for (size_t i = 0; i < points.size(); ++i) ChartSetPoint(list, SInt16(i), points[i]);
    return list;
  }
  // A 20 x 10 picture: a black frame around a filled black square.
  PicHandle SmallPicture(SInt16 width = 20, SInt16 height = 10) {
    // The port and device in use are put back before the scratch world is disposed; otherwise the
    // test would go on drawing into a freed port.
    GWorldPtr keep = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&keep, &device);
    GWorldPtr scratch = nullptr;
    const Rect frame{0, 0, height, width};
    EXPECT_EQ(NewGWorld(&scratch, 32, &frame, nullptr, nullptr, 0), noErr);
    SetGWorld(scratch, nullptr);
    PicHandle picture = OpenPicture(&frame);
    FrameRect(&frame);
    // The right edge comes from the height, which keeps the block square: at 20 x 10 it covers
    // columns and rows 2 to 7.
    const Rect inner{2, 2, SInt16(height - 2), SInt16(height - 2)};
    PaintRect(&inner);
    ClosePicture();
    SetGWorld(keep, device);
    DisposeGWorld(scratch);
    return picture;
  }
  // One pixel rectangle serves as both destination and view of the text record. The record passes
  // to the object: ObjectData gives it back as a TEHandle, and it must not be disposed separately.
  Handle Text(const std::string& text, const ChartDocRect& r) {
    Rect pixels;
    ChartDocRectToPixel100(area(), r, &pixels);
    TEHandle te = ChartTEStyleNew(area(), &pixels, &pixels);
    TESetText(text.data(), SInt32(text.size()), te);
    Handle h = nullptr;
    EXPECT_EQ(NewTextObject(area(), te, r, &h), noErr);
    return Keep(h);
  }
  std::vector<Handle> objects_;
  SInt32 handles_ = 0;
};

TEST_F(KindObjectsTest, NewShapesTakeTheirDefaultsAndAFailedOneFreesWhatItWasGiven) {
  Handle rect = nullptr;
  ASSERT_EQ(NewRectObject(area(), DocBox(40, 10, 20, 50), 3 * kDocPoint, &rect), noErr);
  Keep(rect);
  EXPECT_EQ(ObjectKind(rect), kChartRectObject);
  EXPECT_EQ(ObjGetPen(rect, chartobj::kPen).width, 256);
  EXPECT_EQ(ObjGetPen(rect, chartobj::kPen).paint.kind, 0);
  EXPECT_EQ(ObjGetPaint(rect, chartobj::kFill).kind, 0);
  EXPECT_EQ(ObjGet32(rect, chartobj::kCornerRadius), 3 * kDocPoint);

  Handle poly = nullptr;
  ASSERT_EQ(NewPolygonObject(area(),
                             Points({{10 * kDocPoint, 5 * kDocPoint},
                                     {30 * kDocPoint, 25 * kDocPoint},
                                     {15 * kDocPoint, 40 * kDocPoint}}),
                             true, &poly),
            noErr);
  Keep(poly);
  ChartDocRect box;
  ObjectBounds(area(), &box, poly);
  // A point is written vertical first and document heights grow upwards, so the heights 10, 30 and
  // 15 give a top of 30 and a bottom of 10, while 5, 25 and 40 give left and right.
  EXPECT_EQ(box.top, 30 * kDocPoint);
  EXPECT_EQ(box.bottom, 10 * kDocPoint);
  EXPECT_EQ(box.left, 5 * kDocPoint);
  EXPECT_EQ(box.right, 40 * kDocPoint);
  EXPECT_TRUE(ObjectFlags(poly) & kChartObjClosed);

  // Without memory for the object, what it would have owned is freed.
  const SInt32 before = platform::sim::LiveHandleCount();
  // The owned blocks are made before the allocator is told to fail, but after the handles are
  // counted, so one that a constructor forgot would show in the final comparison.
  Handle points = Points({{0, 0}, {kDocPoint, kDocPoint}});
  PicHandle picture = SmallPicture();
  Rect r{0, 0, 10, 10};
  TEHandle te = ChartTEStyleNew(area(), &r, &r);
  // A value that is no handle: the check for nullptr further down shows that a failing constructor
  // clears its result instead of leaving it.
  Handle failed = reinterpret_cast<Handle>(1);
  platform::sim::FailAllocationAfter(1);
  EXPECT_NE(NewPolygonObject(area(), points, false, &failed), noErr);
  platform::sim::FailAllocationAfter(1);
  EXPECT_NE(NewPictureObject(area(), picture, DocBox(10, 0, 0, 10), &failed), noErr);
  platform::sim::FailAllocationAfter(1);
  EXPECT_NE(NewTextObject(area(), te, DocBox(10, 0, 0, 10), &failed), noErr);
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(failed, nullptr);
  EXPECT_EQ(platform::sim::LiveHandleCount(), before);
}

TEST_F(KindObjectsTest, EveryKindCopiesWhatItOwnsAndAFailedCopyLeaksNothing) {
  Handle poly = nullptr;
  ASSERT_EQ(NewPolygonObject(area(), Points({{0, 0}, {kDocPoint, kDocPoint}, {0, 2 * kDocPoint}}),
                             false, &poly),
            noErr);
  Keep(poly);
  Handle picture = nullptr;
  ASSERT_EQ(NewPictureObject(area(), SmallPicture(), DocBox(20, 0, 10, 20), &picture), noErr);
  Keep(picture);
  Handle text = Text("Total 12", DocBox(60, 0, 40, 80));
  ChartTextParts parts = TextObjectParts(text);
  // In "Total 12" the number starts at offset 6, so the empty selection puts the reference just
  // before it. The parts are a local copy that the insertion may change, hence they are stored
  // back before the object is read again.
  TESetSelect(6, 6, parts.textRecord);
  Handle ref = NewHandleClear(kChartFieldRefHeaderSize);
  InsertFieldRef(area(), false, ref, 2, "12", &parts);
  StoreTextObjectParts(parts, text);
  ASSERT_EQ(FieldRefCount(TextObjectParts(text).fieldRefs), 1);
  ChartObjectSidePart(picture)->imageCache = ChartOffscreenImage{};
  ASSERT_EQ(NewOffscreenImage(area(), false, 1, Rect{0, 0, 4, 4},
                              &ChartObjectSidePart(picture)->imageCache),
            noErr);

  for (Handle source : {poly, picture, text}) {
    const Handle ownData = ObjectData(source);
    SInt32 failures = 0;
    // Each round lets the copy fail at a later allocation, until one gets through and the loop
    // breaks. A failed round must give back a null copy and the same number of live handles, which
    // covers the half-built states in turn.
    for (SInt32 n = 1; n < 40; ++n) {
      const SInt32 live = platform::sim::LiveHandleCount();
      platform::sim::FailAllocationAfter(n);
      Handle copy = nullptr;
      const OSErr err = DuplicateChartObject(area(), source, &copy);
      platform::sim::ResetMemoryHooks();
      EXPECT_EQ(ObjectData(source), ownData) << "the source unchanged";
      if (err != noErr) {
        ++failures;
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(platform::sim::LiveHandleCount(), live) << ObjectKind(source) << " at " << n;
        continue;
      }
      ASSERT_NE(copy, nullptr);
      EXPECT_NE(ObjectData(copy), ownData) << "the copy owns its own";
      if (ObjectKind(source) == kChartTextObject) {
        EXPECT_EQ(FieldRefCount(ChartObjectSidePart(copy)->fieldRefs), 1);
        EXPECT_NE(ChartObjectSidePart(copy)->fieldRefs, ChartObjectSidePart(source)->fieldRefs);
      }
      DisposeChartObject(area(), &copy);
      EXPECT_EQ(platform::sim::LiveHandleCount(), live);
      break;
    }
    // A copy that never failed would mean the hook was not reached, and the leak checks above
    // would have proved nothing.
    EXPECT_GE(failures, 1) << ObjectKind(source);
  }
}

TEST_F(KindObjectsTest, APolygonOfFewerThanTwoPointsOrADamagedListDrawsNothing) {
  Handle one = nullptr;
  ASSERT_EQ(NewPolygonObject(area(), Points({{10 * kDocPoint, 10 * kDocPoint}}), true, &one),
            noErr);
  Keep(one);
  Handle lying = Points({{10 * kDocPoint, 10 * kDocPoint}, {50 * kDocPoint, 50 * kDocPoint}});
  // 400 points would need 2 + 400 * 8 = 3202 bytes. The block is then cut to 10, room for a single
  // point, so a drawing that trusted the count would read far past its end.
  const SInt16 lie = 400;  // a count the list cannot hold
  std::memcpy(*lying, &lie, 2);
  SetHandleSize(lying, 2 + 8);
  Handle damaged = nullptr;
  ASSERT_EQ(NewPolygonObject(area(), lying, true, &damaged), noErr);
  Keep(damaged);
  for (Handle h : {one, damaged}) {
    // The pen is made visible first; with nothing to paint, a blank image would say nothing about
    // the check on the points.
    ChartPen pen = ObjGetPen(h, chartobj::kPen);
    pen.paint.kind = 1;
    pen.paint.SetShade(10000);
    ObjSetPen(h, chartobj::kPen, pen);
    World(32);
    DrawPolygonObject(area(), h);
    for (SInt16 v = 0; v < 64; v += 3)
      for (SInt16 x = 0; x < 96; x += 3) ASSERT_TRUE(IsWhite(Pixel(x, v)));
  }
}

TEST_F(KindObjectsTest, PictureModesDrawWhereAndWhatTheySay) {
  // Points are initialised in QuickDraw's order, vertical before horizontal: {23, 49} is row 23,
  // column 49, the last pixel inside the box's bottom right corner.
  struct Case {
    const char* what;
    SInt8 mode;
    bool linked, bound, live, picture;
    Fixed zoom;
    // pixels: (h, v) expected black, white or untouched (grey)
    std::vector<std::pair<Point, char>> pixels;
  } cases[] = {
      // The rectangle: pixels (10, 4)-(50, 24).
      {"scaled", 0, false, false, false, true, 0x10000, {{{4, 10}, 'k'}, {{23, 49}, 'k'}}},
      {"natural size at the top left",
       2,
       false,
       false,
       false,
       true,
       0x10000,
       {{{4, 10}, 'k'}, {{13, 29}, 'k'}, {{14, 31}, 'g'}}},
      {"centred", 1, false, false, false, true, 0x10000, {{{9, 20}, 'k'}, {{4, 10}, 'g'}}},
      {"mode 3 draws nothing", 3, false, false, false, true, 0x10000, {{{4, 10}, 'g'}}},
      {"mode -1 draws nothing", -1, false, false, false, true, 0x10000, {{{4, 10}, 'g'}}},
      {"no picture: a white box",
       0,
       false,
       false,
       false,
       false,
       0x10000,
       {{{8, 20}, 'w'}, {{3, 9}, 'g'}}},
      {"bound, live, no picture: white", 0, false, true, true, false, 0x10000, {{{8, 20}, 'w'}}},
      {"linked, designing: a white box with its name",
       0,
       true,
       false,
       false,
       true,
       0x10000,
       {{{4, 10}, 'w'}, {{22, 48}, 'w'}}},
      {"linked, live: the picture", 0, true, false, true, true, 0x10000, {{{4, 10}, 'k'}}},
      {"natural size at 200 %",
       2,
       false,
       false,
       false,
       true,
       0x20000,
       {{{8, 20}, 'k'}, {{27, 59}, 'k'}}},
  };
  for (const Case& c : cases) {
    World(32);
    // Grey tells an untouched pixel from a drawn one, since what the cases draw is black or white.
    RGBColor grey{0x8000, 0x8000, 0x8000};
    RGBForeColor(&grey);
    const Rect all{0, 0, 64, 96};
    PaintRect(&all);
    ChartForeBlack();
    ChartSetZoom(area(), c.zoom);
    Handle h = nullptr;
    // Document (10, 60)-(50, 40) points: pixels (10, 4)-(50, 24) at 100 %.
    ASSERT_EQ(
        NewPictureObject(area(), c.picture ? SmallPicture() : nullptr, DocBox(60, 10, 40, 50), &h),
        noErr);
    Keep(h);
    ObjSet8(h, chartobj::kPictureMode, UInt8(c.mode));
    if (c.bound) SetPictureField(area(), 1, 2, h);
    if (c.linked) {
      ChartLinkRecord link;
      link.name[0] = 3;
      std::memcpy(link.name + 1, "Pub", 3);
      ASSERT_EQ(AttachObjectLink(area(), link, h), noErr);
    }
    // liveData separates the two linked cases: while designing, the box is white although a
    // picture is there; live, the picture itself is drawn.
    area()->liveData = c.live ? 1 : 0;
    DrawPictureObject(area(), h);
    // Where the pixels come from: centring the 20 x 10 picture in the 40 x 20 box at (10, 4) puts
    // its corner at 10 + 10 = 20 across and 4 + 5 = 9 down. At 200 % the box starts at (20, 8) and
    // a natural-size picture is 40 x 20, so its last pixel is (59, 27).
    for (const auto& [pt, want] : c.pixels) {
      const RGBColor p = Pixel(pt.h, pt.v);
      const char got = p.red == 0 ? 'k' : p.red == 0xFFFF ? 'w' : 'g';
      EXPECT_EQ(got, want) << c.what << " at " << pt.h << "," << pt.v;
    }
    ChartSetZoom(area(), 0x10000);
  }
}

TEST_F(KindObjectsTest, OutlineModeFramesInBlackOnlyAndXorFeedbackErasesItself) {
  // Pen kind 0 and a red fill: in outline mode still framed, black, unfilled.
  Handle rect = Rect5(DocBox(40, 10, 20, 50), 0, 0, 1, 0x000000FF);
  for (SInt16 angle : {SInt16(0), SInt16(30)}) {
    SetObjectAngle(rect, angle);
    World(32);
    area()->outlineDepth = -1;
    DrawRectObject(area(), rect);
    area()->outlineDepth = 0;
    int black = 0, red = 0;
    for (SInt16 v = 0; v < 64; ++v)
      for (SInt16 h = 0; h < 96; ++h) {
        const RGBColor p = Pixel(h, v);
        black += p.red == 0 && p.green == 0 && p.blue == 0;
        red += p.red == 0xFFFF && p.green == 0;
      }
    // The box is 40 by 20 pixels, so an upright one-pixel frame has 2 * (40 + 20) - 4 = 116 black
    // pixels; asking for more than 40 leaves room for how the turned one is rastered.
    EXPECT_GT(black, 40) << angle;
    EXPECT_EQ(red, 0) << angle;

    // Feedback in patXor drawn twice leaves the pixels as they were.
    World(32);
    platform::RGBImage before, after;
    ASSERT_EQ(platform::draw::ReadPortImage(world_, &before), noErr);
    area()->outlineDepth = -1;
    PenMode(patXor);
    DrawRectObject(area(), rect);
    // Set again, as the first draw need not leave the pen mode as it found it.
    PenMode(patXor);
    DrawRectObject(area(), rect);
    area()->outlineDepth = 0;
    PenNormal();
    ASSERT_EQ(platform::draw::ReadPortImage(world_, &after), noErr);
    EXPECT_TRUE(before.rgb == after.rgb) << angle;
  }
}

// The result is 360 minus the angle, brought into 0 to 359: 90 gives 270, -1 gives 361 and so 1,
// and both 0 and 360 give 0.
TEST_F(KindObjectsTest, ClockwiseDegreesTurnTheAngleAround) {
  const std::pair<SInt16, SInt16> cases[] = {{0, 0},  {90, 270}, {359, 1},
                                             {-1, 1}, {360, 0},  {180, 180}};
  for (const auto& [angle, clockwise] : cases)
    EXPECT_EQ(ClockwiseDegrees(area(), angle), clockwise) << angle;
}

TEST_F(KindObjectsTest, DrawingIntoAPictureWritesTheCommentsInOrder) {
  Handle rect = Rect5(DocBox(40, 10, 20, 50), 0);
  SetObjectAngle(rect, 30);
  Handle poly = nullptr;
  ASSERT_EQ(NewPolygonObject(area(),
                             Points({{10 * kDocPoint, 5 * kDocPoint},
                                     {30 * kDocPoint, 25 * kDocPoint},
                                     {15 * kDocPoint, 40 * kDocPoint}}),
                             true, &poly),
            noErr);
  Keep(poly);
  Handle picture = nullptr;
  ASSERT_EQ(NewPictureObject(area(), SmallPicture(), DocBox(60, 60, 40, 80), &picture), noErr);
  Keep(picture);
  Handle text = Text("Q7", DocBox(60, 0, 50, 40));
  // The order within each list counts, since the vectors are compared whole. A turned rectangle
  // and a turned picture give the same five comments; the upright picture gives none.
  struct Case {
    Handle object;
    SInt16 angle;
    std::vector<SInt16> comments;
  } cases[] =
      {
          {rect, 30, {202, 200, 201, 190, 191}},
          {poly, 0, {160, 165, 161}},  // not framed: the invisible path inside
          {picture, 30, {202, 200, 201, 190, 191}},
          {picture, 0, {}},
          {text, 0, {150, 151}},
      };
  World(32);
  CQDProcs procs;
  // The standard procs stay for everything but comments, so drawing goes on as usual while the
  // comments land in gComments.
  SetStdCProcs(&procs);
  procs.commentProc = RecordComment;
  // The port keeps a pointer to this local, so it must be taken off again before the function
  // returns; an ASSERT put between here and the reset would leave it dangling.
  SetPortGrafProcs(world_, &procs);
  area()->recordingPicture = 1;
  for (const Case& c : cases) {
    SetObjectAngle(c.object, c.angle);
    // A cached image could be drawn in place of the object's own steps and leave comments out, so
    // each draw starts without one.
    ReleaseObjectImageCache(area(), c.object);
    gComments.clear();
    switch (ObjectKind(c.object)) {
      case kChartRectObject: DrawRectObject(area(), c.object); break;
      case kChartPolygonObject: DrawPolygonObject(area(), c.object); break;
      case kChartPictureObject: DrawPictureObject(area(), c.object); break;
      default: DrawTextObject(area(), c.object); break;
    }
    // The line-width comments (182) of the pens are the drawing state's.
    std::vector<SInt16> ours;
    for (SInt16 k : gComments)
      if (k != 182) ours.push_back(k);
    EXPECT_EQ(ours, c.comments) << int(ObjectKind(c.object)) << " at " << c.angle;
  }
  area()->recordingPicture = 0;
  SetPortGrafProcs(world_, nullptr);
}

TEST_F(KindObjectsTest, ATextBlocksHeightFollowsItsTextUnlessFixed) {
  Handle text = Text("one line", DocBox(60, 0, 0, 80));
  TEHandle te = reinterpret_cast<TEHandle>(ObjectData(text));
  const SInt32 lines = ChartTEGetHeight(area(), 32759, 1, te);
  ASSERT_GT(lines, 0);
  SetTextObjectBounds(area(), DocBox(60, 0, 0, 80), text);
  ChartDocRect box;
  ObjectBounds(area(), &box, text);
  // Heights grow upwards, so the bottom is the top less the text's height: a text 12 pixels high
  // puts it at 60 - 12 = 48 points. The bottom of 0 that was asked for is not used.
  EXPECT_EQ(box.bottom, 60 * kDocPoint - lines * 1024);
  EXPECT_EQ((**te).destRect.bottom - (**te).destRect.top, lines) << "the record follows";
  // With this flag set, the same call keeps the bottom it is given, 0, however short the text.
  ObjSet8(text, chartobj::kFlags, UInt8(ObjectFlags(text) | kChartObjFixedHeight));
  SetTextObjectBounds(area(), DocBox(60, 0, 0, 80), text);
  ObjectBounds(area(), &box, text);
  EXPECT_EQ(box.bottom, 0);
  EXPECT_TRUE(IsEditableText(text));
  SetObjectAngle(text, 30);
  EXPECT_FALSE(IsEditableText(text));
}

TEST_F(KindObjectsTest, OneStyleOrOnlyTheLastCharacterStyledCountsAsSingleStyled) {
  // The end of the bold range is exclusive, so 5 to 6 is the "!" alone and still counts as one
  // style, while 0 to 2 does not. A single character is expected not to count, even though nothing
  // in it is bold.
  struct Case {
    const char* text;
    SInt32 boldFrom, boldTo;  // -1: one style
    bool single;
  } cases[] = {{"plain", -1, -1, true},
               {"plain!", 5, 6, true},
               {"bo ld", 0, 2, false},
               {"x", -1, -1, false}};
  for (const Case& c : cases) {
    Handle text = Text(c.text, DocBox(60, 0, 40, 80));
    TEHandle te = reinterpret_cast<TEHandle>(ObjectData(text));
    if (c.boldFrom >= 0) {
      TextStyle style;
      style.tsFace = bold;
      TESetSelect(c.boldFrom, c.boldTo, te);
      TESetStyle(doFace, &style, false, te);
    }
    EXPECT_EQ(IsSingleStyledText(te), c.single) << c.text;
  }
}

TEST_F(KindObjectsTest, ADocumentOfEachKindDrawsAsItsGoldens) {
  Handle square = Rect5(DocBox(60, 4, 44, 28), 0);
  Handle rounded = Rect5(DocBox(60, 34, 44, 58), 4 * kDocPoint, 1, 1, 0x0000FF00);
  // A radius of 100 points is far more than half of either side (12 and 8), which is how a
  // rectangle becomes an oval.
  Handle oval = Rect5(DocBox(60, 64, 44, 88), 100 * kDocPoint, 1, 2, 0x000000FF);
  ChartPaint striped = ObjGetPaint(oval, chartobj::kFill);
  const UInt8 stripes[8] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
  std::memcpy(striped.pattern, stripes, 8);
  ObjSetPaint(oval, chartobj::kFill, striped);
  Handle poly = nullptr;
  ASSERT_EQ(NewPolygonObject(area(),
                             Points({{6 * kDocPoint, 4 * kDocPoint},
                                     {36 * kDocPoint, 16 * kDocPoint},
                                     {6 * kDocPoint, 28 * kDocPoint}}),
                             true, &poly),
            noErr);
  Keep(poly);
  ChartPen pen = ObjGetPen(poly, chartobj::kPen);
  pen.paint.kind = 1;
  pen.paint.SetShade(10000);
  pen.width = 2048;
  ObjSetPen(poly, chartobj::kPen, pen);
  Handle picture = nullptr;
  ASSERT_EQ(NewPictureObject(area(), SmallPicture(), DocBox(36, 34, 16, 58), &picture), noErr);
  Keep(picture);
  Handle text = Text("Q7 chart", DocBox(36, 62, 20, 94));
  ChartPen frame = ObjGetPen(text, chartobj::kFramePen);
  frame.paint.kind = 1;
  frame.paint.SetShade(10000);
  ObjSetPen(text, chartobj::kFramePen, frame);

  const auto drawAll = [&]() {
    DrawRectObject(area(), square);
    DrawRectObject(area(), rounded);
    DrawRectObject(area(), oval);
    DrawPolygonObject(area(), poly);
    DrawPictureObject(area(), picture);
    DrawTextObject(area(), text);
  };
  struct Case {
    SInt16 depth;
    SInt16 angle;
    const char* golden;
  } cases[] = {{32, 0, "chart-kinds-32-bit"},
               {32, 30, "chart-kinds-30-degrees-32-bit"},
               {1, 0, "chart-kinds-1-bit"}};
  for (const Case& c : cases) {
    for (Handle h : {square, rounded, oval, poly, picture, text}) {
      // The objects are shared by the cases, so the angle is set each time, also back to 0 for the
      // last one, and images cached at the earlier angle or depth are dropped.
      SetObjectAngle(h, c.angle);
      ReleaseObjectImageCache(area(), h);
    }
    globals_->displayDepth = c.depth == 1 ? 1 : 32;
    World(c.depth);
    // Font settings belong to the port, so they come after World has set up the one for this
    // depth. The text record carries a font of its own and gets the same family.
    TextFont(kTestFontFamily);
    TextSize(9);
    TEHandle te = reinterpret_cast<TEHandle>(ObjectData(text));
    (**te).txFont = kTestFontFamily;
    drawAll();
    platform::draw::test::ExpectPortMatchesGolden(world_, c.golden, kKindGoldens);
  }
}

}  // namespace
