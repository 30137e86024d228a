// Applying attributes: each walker changes the objects the attribute means
// something for, at every depth of groups, marks them and their groups
// changed, answers the change bits and collects them in the area's change
// mask; objects it does not apply to stay as they are, byte for byte.
#include "chart/editor/ChartApplyAttributes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "chart/editor/ChartAttributesTestSupport.h"

namespace {

using chart::test::DocBox;
using chart::test::gChartTypeLog;
using chart::test::Pt;

// The tests build small documents from the fixture's helpers, run one walker over Document(), and
// read back the objects' stored values, their changed marks and the mask in area()->linkFlags.
// ClearChanged comes between building and applying wherever marks or the mask are checked, so that
// what is found there is the walker's work. Charts are checked through gChartTypeLog, which
// records the calls that reach the engine and can make one fail. Several tests apply more than
// once to the same document, so their later expectations rest on the earlier calls.
class ApplyAttributesTest : public chart::test::ChartAttributesTest {};

TEST_F(ApplyAttributesTest, APenWidthReachesATextFrameAndARectangleInAGroup) {
  Handle text = Text("framed", DocBox(80, 0, 70, 40));
  Handle rect = Rect(DocBox(40, 0, 20, 20));
  Handle group = Add(Group({text, rect}));
  // The line stands outside the group, so one call has to cover both a top-level object and
  // grouped ones.
  Handle line = Add(Line(Pt(10, 0), Pt(0, 30)));
  ClearChanged();
  EXPECT_EQ(ApplyPenWidth(area(), 3072, Document()), kChartChangeLineWidth);
  EXPECT_EQ(Pen(text).width, 3072);
  EXPECT_EQ(Pen(rect).width, 3072);
  EXPECT_EQ(Pen(line).width, 3072);
  EXPECT_TRUE(Changed(text));
  EXPECT_TRUE(Changed(rect));
  EXPECT_TRUE(Changed(group));
  // Three objects took the width, yet the mask equals the single bit: bits are combined, not
  // summed per object.
  EXPECT_EQ(UInt32(area()->linkFlags), kChartChangeLineWidth);
}

// Each case runs in a document holding one object, so the answered bits can come from nothing
// else.
TEST_F(ApplyAttributesTest, EachWalkerAnswersItsBitsAndLeavesOtherKindsAlone) {
  const UInt8 stripes[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  struct Case {
    const char* name;
    UInt8 kind;  // the one object of the document
    std::function<UInt32(ChartArea*, Handle)> apply;
    // A pattern or a shade answers two bits, as in 0x4000800 = 0x4000000 | 0x800 for a fill, while
    // a colour answers one: 0x1000 for a fill, 0x4000 for a pen.
    UInt32 bits;  // 0: the object must not change
  } cases[] = {
      {"a fill pattern on a picture", kChartPictureObject,
       [&](ChartArea* a, Handle d) { return ApplyFillPattern(a, 2, stripes, d); }, 0},
      {"a fill pattern on a rectangle", kChartRectObject,
       [&](ChartArea* a, Handle d) { return ApplyFillPattern(a, 2, stripes, d); }, 0x4000800},
      {"a fill pattern on a rotated image", kChartRotatedImageObject,
       [&](ChartArea* a, Handle d) { return ApplyFillPattern(a, 2, stripes, d); }, 0},
      {"a fill shade on a rotated image", kChartRotatedImageObject,
       [&](ChartArea* a, Handle d) { return ApplyFillShade(a, 2500, d); }, 0x4000800},
      {"a fill colour on a polygon", kChartPolygonObject,
       [&](ChartArea* a, Handle d) { return ApplyFillColor(a, 0x00FF00, d); }, 0x1000},
      {"a fill colour on a line", kChartLineObject,
       [&](ChartArea* a, Handle d) { return ApplyFillColor(a, 0x00FF00, d); }, 0},
      {"a pen colour on a line", kChartLineObject,
       [&](ChartArea* a, Handle d) { return ApplyPenColor(a, 0x0000FF, d); }, 0x4000},
      {"a pen pattern on an arc", kChartArcObject,
       [&](ChartArea* a, Handle d) { return ApplyPenPattern(a, 2, stripes, d); }, 0x8002000},
      {"a pen shade on a picture", kChartPictureObject,
       [&](ChartArea* a, Handle d) { return ApplyPenShade(a, 5000, d); }, 0},
      {"arrows on a line", kChartLineObject,
       [&](ChartArea* a, Handle d) { return ApplyLineArrows(a, 3, d); }, 0x20000},
      {"arrows on a rectangle", kChartRectObject,
       [&](ChartArea* a, Handle d) { return ApplyLineArrows(a, 3, d); }, 0},
      {"a corner radius on a rectangle", kChartRectObject,
       [&](ChartArea* a, Handle d) { return ApplyCornerRadius(a, 4096, d); }, 0x800000},
      {"a corner radius on an arc", kChartArcObject,
       [&](ChartArea* a, Handle d) { return ApplyCornerRadius(a, 4096, d); }, 0},
      {"an alignment on a rectangle", kChartRectObject,
       [&](ChartArea* a, Handle d) { return ApplyTextAlignment(a, teFlushRight, d); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle object = nullptr;
    if (c.kind == kChartLineObject)
      object = Line(Pt(10, 0), Pt(0, 30));
    else if (c.kind == kChartRectObject)
      object = Rect(DocBox(40, 0, 20, 20));
    else
      object = Bare(c.kind, DocBox(40, 0, 20, 20));
    Add(object);
    ClearChanged();
    // Taken after the marks are cleared, so that the clearing itself cannot count as a difference.
    const std::string before = DocumentBytes();
    EXPECT_EQ(c.apply(area(), Document()), c.bits);
    EXPECT_EQ(UInt32(area()->linkFlags), c.bits);
    EXPECT_EQ(Changed(object), c.bits != 0);
    // Compares two truths, so it checks both ways: the bytes must stay equal when no bits are
    // expected and must differ when some are.
    EXPECT_EQ(DocumentBytes() == before, c.bits == 0);
    // The next case needs an empty document again. A failed new array ends the test, since Add
    // would have no list to work with.
    DisposeObjectArray(area(), &area()->objects);
    ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
  }
}

TEST_F(ApplyAttributesTest, AShadeSetsTheKindAndLevelAndAPatternItsBytes) {
  Handle image = Add(Bare(kChartRotatedImageObject, DocBox(40, 0, 20, 20)));
  Handle rect = Add(Rect(DocBox(40, 30, 20, 50)));
  // Starting from kind 0 makes the 1 read below proof that the shade wrote the kind as well as the
  // level.
  ObjSet8(image, chartobj::kImagePaintKind, 0);
  EXPECT_EQ(ApplyFillShade(area(), 2500, Document()), 0x4000800u);
  EXPECT_EQ(ObjGet8(image, chartobj::kImagePaintKind), 1);
  EXPECT_EQ(ObjGet16(image, chartobj::kImageShade), 2500);
  EXPECT_EQ(Fill(rect).kind, 1);
  EXPECT_EQ(Fill(rect).Shade(), 2500);
  const UInt8 stripes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Read after the shade was applied, so the later comparison covers the pattern alone.
  const SInt32 color = Fill(rect).color;
  // The bits come from the rectangle; the image in the same document refuses the pattern without
  // stopping the walk.
  EXPECT_EQ(ApplyFillPattern(area(), 2, stripes, Document()), 0x4000800u);
  EXPECT_EQ(Fill(rect).kind, 2);
  EXPECT_EQ(std::memcmp(Fill(rect).pattern, stripes, 8), 0);
  EXPECT_EQ(Fill(rect).color, color);                       // a pattern leaves the colour
  EXPECT_EQ(ObjGet8(image, chartobj::kImagePaintKind), 1);  // and images take none
}

TEST_F(ApplyAttributesTest, NestedGroupsAreWalkedToTheBottomAndEachLevelMarked) {
  Handle bottom = Rect(DocBox(40, 0, 20, 20));
  std::vector<Handle> levels;
  Handle inner = bottom;
  // Each pass wraps the previous group, so levels[0] holds the rectangle directly and levels[4] is
  // the outermost, the one object added to the document.
  for (int depth = 0; depth < 5; ++depth) {
    inner = Group({inner});
    levels.push_back(inner);
  }
  Add(inner);
  ClearChanged();
  // The bit has to come back up through five groups to be answered here.
  EXPECT_EQ(ApplyCornerRadius(area(), 8192, Document()), 0x800000u);
  EXPECT_EQ(ObjGet32(bottom, chartobj::kCornerRadius), 8192);
  for (Handle level : levels) EXPECT_TRUE(Changed(level));
}

TEST_F(ApplyAttributesTest, TextStylesChangeWholeBlocksAndTheirHeightFollows) {
  // Both text boxes start very low, 80 to 79 and 60 to 59, so 24-point text cannot fit: this one
  // has to grow, and the next shows that its flag holds the height.
  Handle grows = Add(Text("grows", DocBox(80, 0, 79, 40)));
  Handle fixed = Add(Text("fixed", DocBox(60, 0, 59, 40)));
  ObjSet8(fixed, chartobj::kFlags, UInt8(ObjectFlags(fixed) | kChartObjFixedHeight));
  // A selection of the second character alone would limit an edit that honoured it; the styles
  // read at 0 and 4 lie outside it.
  ChartTESetSelect(area(), false, 1, 2, TextOf(grows));
  ClearChanged();
  const std::string before = DocumentBytes();
  TextStyle style;
  style.tsSize = 24;
  // Mode 0 changes nothing.
  EXPECT_EQ(ApplyTextStyle(area(), 0, style, Document()), 0u);
  EXPECT_EQ(DocumentBytes(), before);
  EXPECT_FALSE(Changed(grows));

  ChartDocRect fixedBefore;
  ObjectBounds(area(), &fixedBefore, fixed);
  EXPECT_EQ(ApplyTextStyle(area(), doSize, style, Document()), kChartChangeTextSize);
  EXPECT_EQ(StyleAt(grows, 0).tsSize, 24);
  EXPECT_EQ(StyleAt(grows, 4).tsSize, 24);
  EXPECT_EQ(StyleAt(fixed, 4).tsSize, 24);
  // The user's selection stays.
  EXPECT_EQ((*TextOf(grows))->selStart, 1);
  EXPECT_EQ((*TextOf(grows))->selEnd, 2);
  ChartDocRect bounds;
  ObjectBounds(area(), &bounds, grows);
  // y grows upward, so the height is top minus bottom. The text's height is scaled by 1024 units:
  // a text 29 high needs a box of 29696.
  EXPECT_EQ(SInt64(bounds.top) - bounds.bottom,
            SInt64(ChartTEGetHeight(area(), 32759, 1, TextOf(grows))) * 1024);
  // The equality above would also hold if neither the text nor the box had grown; this bound rules
  // that out.
  EXPECT_GT(SInt64(bounds.top) - bounds.bottom, 20 * 1024);
  ObjectBounds(area(), &bounds, fixed);
  EXPECT_EQ(bounds.bottom, fixedBefore.bottom);
  // The mode's bits: font, face, size and colour (the fill colour's bit).
  EXPECT_EQ(ApplyTextStyle(area(), doAll, style, Document()), 0x1C1000u);
}

TEST_F(ApplyAttributesTest, AnAlignmentLaysTheTextOutAgainInItsBlock) {
  Handle text = Add(Text("right", DocBox(80, 0, 70, 60)));
  // No handle to the inner text is kept, so the group's mark is what shows that the walker reached
  // it.
  Handle group = Add(Group({Text("inner", DocBox(60, 0, 50, 60))}));
  ClearChanged();
  EXPECT_EQ(ApplyTextAlignment(area(), teFlushRight, Document()), kChartChangeTextAlignment);
  EXPECT_EQ((*TextOf(text))->just, teFlushRight);
  EXPECT_TRUE(Changed(group));
  // 0 stands for flush left.
  EXPECT_EQ(ApplyTextAlignmentTo(area(), false, 0, text), kChartChangeTextAlignment);
  // The block stores teFlushLeft itself, not the 0 that was passed.
  EXPECT_EQ((*TextOf(text))->just, teFlushLeft);
}

TEST_F(ApplyAttributesTest, AChartTakesTheAttributeOnItsSelectedPartThroughTheEngine) {
  Handle chart = Add(Chart(DocBox(60, 0, 20, 60)));
  ClearChanged();
  EXPECT_EQ(ApplyFillColor(area(), 0x0000FF, Document()), 0x1000u);
  // One call for one chart: the walker hands the attribute on once.
  EXPECT_EQ(gChartTypeLog.fills, 1);
  EXPECT_EQ(gChartTypeLog.lastFlags, 4);  // the colour alone
  EXPECT_EQ(gChartTypeLog.lastFill.color, 0x0000FF);
  EXPECT_TRUE(Changed(chart));
  EXPECT_EQ(ApplyPenWidth(area(), 2048, Document()), 0x8000u);
  EXPECT_EQ(gChartTypeLog.lines, 1);
  TextStyle style;
  style.tsFace = bold;
  EXPECT_EQ(ApplyTextStyle(area(), doFace, style, Document()), kChartChangeTextFace);
  EXPECT_EQ(gChartTypeLog.textStyles, 1);
  // Nothing was cleared between the three calls, so the mask holds the union of their bits, though
  // each call answered just its own.
  EXPECT_EQ(UInt32(area()->linkFlags), 0x1000u | 0x8000u | kChartChangeTextFace);
}

TEST_F(ApplyAttributesTest, AWalkerThatRunsOutOfMemoryStopsAndSaysSo) {
  Handle first = Add(Rect(DocBox(40, 0, 20, 20)));
  // The chart lies between the rectangles because its engine call is the one that can be made to
  // fail; whichever rectangle is coloured shows how far the walk got.
  Add(Chart(DocBox(60, 30, 20, 90)));
  Handle last = Add(Rect(DocBox(40, 100, 20, 120)));
  gChartTypeLog.failNext = true;
  // Starts as noErr, so the memFullErr below must have been written by the walker.
  OSErr err = noErr;
  const SInt32 before = Fill(first).color;
  ApplyFillColor(area(), 0x00FF00, Document(), &err);
  // The failure is reported through the optional last argument. Changes made before it are not
  // rolled back.
  EXPECT_EQ(err, memFullErr);
  // From the last entry to the first: the one after the chart took it.
  EXPECT_EQ(Fill(last).color, 0x00FF00);
  EXPECT_EQ(Fill(first).color, before);
}

}  // namespace
