#include "chart/engine/types3d/Chart3DElements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartNumbers.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartUndo.h"
#include "chart/engine/draw/ChartAttributes.h"
#include "chart/engine/types3d/Chart3DBoxTestType.h"
#include "chart/engine/types3d/Chart3DMessages.h"
#include "chart/engine/types3d/Chart3DTestSupport.h"
#include "platform/Memory.h"

namespace chart::test {
namespace {

namespace cr = chartrec;

// The expected face entries rest on a sample of three series with three faces each: entry = group
// x 3 + series, with groups counted from 0 in the order front, top, side. The top of series 2 is
// thus 1 x 3 + 2 = entry 5, and the side of series 3 is entry 9.
class Chart3DElementsTest : public Chart3DTest {
 protected:
  // The box type has to be installed before a case makes a chart of that type, so it is done here
  // for every case.
  void SetUp() override {
    Chart3DTest::SetUp();
    InstallChart3DBoxTestType();
  }
  // The sample box chart, legend hidden, at no rotation in a 160 x 100
  // plot, so that walls and grids lie where a case can name them.
  ChartRecordHandle FlatBox() {
    // Callers assert the result, since nullptr comes back when the sample chart could not be made.
    ChartRecordHandle c = MakeSampleChart(kChart3DBoxTestType);
    if (!c) return nullptr;
    // The legend is the first element a hit test looks at, so a visible one could answer for
    // points meant for walls, grids or labels.
    ChartSetByte(c, cr::kLegend + cr::kLegendShown, 0);
    ChartSet32(c, cr::kViewAngleH, 0);
    ChartSet32(c, cr::kViewAngleV, 0);
    ChartSetRect(c, cr::kPlotRect, Rect{0, 0, 100, 160});
    // Layout comes last because the projection and label rectangles the cases read must reflect
    // the angles and plot rectangle set above.
    Chart3DLayout(area(), c);
    return c;
  }
  // A chart at the default view.
  ChartRecordHandle Box() {
    ChartRecordHandle c = MakeSampleChart(kChart3DBoxTestType);
    if (c) ChartSetByte(c, cr::kLegend + cr::kLegendShown, 0);
    if (c) LayoutChart(area(), c);
    return c;
  }
  // Fills made here share kind and value and differ in colour alone, which is why the cases
  // compare only `color` to tell whether a fill was changed or restored.
  static ChartFill Plain(SInt32 color) {
    ChartFill f;
    f.kind = kChartFillPlain;
    f.color = color;
    f.value = 10000;
    return f;
  }
};

// Covers both ends of each range. For series faces 304 splits into series 3 and face 4; 99 gives
// series 0 and is refused; 3276799 gives series 32767, the largest an SInt16 holds, and 3276800
// would need 32768. For kinds 4 and 5 codes 1 and 2 trade places, so 4/1 becomes index 2. Kind 12
// passes through with index 0.
TEST_F(Chart3DElementsTest, ExternalCodesConvertToElementsAndFaces) {
  struct Case {
    SInt16 kind;
    SInt32 code;
    SInt16 outKind, outIndex, face;
  } cases[] = {
      {1, 2, 1, 2, 0},       {1, 0, 0, 0, 0},    {1, 4, 0, 0, 0},
      {2, 7, 2, 0, 0},       {4, 0, 4, 0, 0},    {4, 1, 4, 2, 0},
      {5, 2, 5, 1, 0},       {6, 3, 0, 0, 0},    {7, -1, 0, 0, 0},
      {8, 304, 8, 3, 4},     {8, 100, 8, 1, 0},  {9, 1201, 9, 12, 1},
      {8, 99, 0, 0, 0},      {8, -101, 0, 0, 0}, {8, 3276799, 8, 32767, 99},
      {8, 3276800, 0, 0, 0}, {0, 5, 0, 0, 0},    {12, 3, 12, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.kind << "/" << k.code);
    SInt16 kind = -1, index = -1, face = -1;
    Chart3DExternalToElement(area(), k.kind, k.code, &kind, &index, &face);
    EXPECT_EQ(kind, k.outKind);
    // Kind 0 means no element, so the index and face are left unchecked then.
    if (kind != 0) {
      EXPECT_EQ(index, k.outIndex);
      EXPECT_EQ(face, k.face);
    }
  }
}

TEST_F(Chart3DElementsTest, TheSelectionReportsItsExternalCodeWithTheTypesFaceCodes) {
  ChartRecordHandle c = Box();
  ASSERT_NE(c, nullptr);
  // The order matters: codes[g] belongs to group g of the style tables, not to face code g. Entry
  // 5 is in group (5 - 1) / 3 = 1, hence kChartFaceTop, and in series (5 - 1) mod 3 + 1 = 2, which
  // gives 204.
  const SInt16 codes[3] = {kChartFaceFront, kChartFaceTop, kChartFaceSide};
  struct Case {
    SInt16 kind, index;
    SInt16 outKind;
    SInt32 code;
  } cases[] = {{8, 1, 8, 101}, {8, 5, 8, 204}, {8, 9, 8, 303}, {4, 2, 4, 1},
               {6, 1, 6, 2},   {1, 3, 1, 3},   {2, 0, 2, 0},   {0, 0, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.kind << "/" << k.index);
    // The selection is written straight into the record in internal form, so only the way outwards
    // is tested here.
    ChartSet32(c, cr::kSelection, ChartElementId(k.kind, k.index));
    SInt16 kind = -1;
    SInt32 code = -1;
    Chart3DGetSelection(area(), &kind, &code, codes, 3, c);
    EXPECT_EQ(kind, k.outKind);
    EXPECT_EQ(code, k.code);
    // The message answers the same through the box type's table.
    SInt16 mk = -1;
    SInt32 mc = -1;
    // The box type has to hand over the same face codes in the same order as `codes`, or the two
    // answers part for kind 8.
    ASSERT_EQ(GetChartSelection(area(), &mk, &mc, c), noErr);
    EXPECT_EQ(mk, k.outKind);
    EXPECT_EQ(mc, k.code);
  }
}

// The drawing probe: the word of the 16 x 1 image turns negative exactly
// when what is drawn covers the tested pixel.
TEST_F(Chart3DElementsTest, TheDrawingProbeSeesWhetherThePointWasCovered) {
  // Points are (v, h) and rectangles (top, left, bottom, right). The points lie on both sides of
  // the left and right edges: h = 9 is just outside, h = 19 the last column inside, h = 20 already
  // outside. For h = 9 the image spans columns 9 to 24, so pixels 1 to 10 turn black and the word
  // is 0x7FE0: not negative, though much of the image is covered. For h = 19 only the first pixel
  // is black, 0x8000, which is negative.
  struct Case {
    Rect painted;
    Point where;
    bool covered;
  } cases[] = {{{10, 10, 20, 20}, {15, 15}, true},
               {{10, 10, 20, 20}, {15, 9}, false},
               {{10, 10, 20, 20}, {15, 20}, false},
               {{10, 10, 20, 20}, {10, 19}, true}};
  World(40, 40);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.where.h << "," << k.where.v);
    Rect r = k.painted;
    // The callback is a plain function pointer, so the lambda can capture nothing and gets the
    // rectangle through the void argument.
    const bool covered = Chart3DRunProbe(
        area(), k.where, &r,
        [](ChartArea*, const Chart3DProbe*, void* a) { PaintRect(static_cast<Rect*>(a)); });
    EXPECT_EQ(covered, k.covered);
    EXPECT_EQ(area()->probeMode, 0);  // put back
  }
  // Inside the probe, the word can be read after each element.
  struct Seen {
    bool before = true, after = false;
  } seen;
  Chart3DRunProbe(area(), Point{5, 5}, &seen, [](ChartArea*, const Chart3DProbe* probe, void* a) {
    auto* s = static_cast<Seen*>(a);
    s->before = Chart3DProbeCovered(probe);
    const Rect r{0, 0, 10, 10};
    PaintRect(&r);
    s->after = Chart3DProbeCovered(probe);
  });
  EXPECT_FALSE(seen.before);
  EXPECT_TRUE(seen.after);
}

// Front-most first: titles and labels before the data, the data before the
// grids, the grids before the walls.
TEST_F(Chart3DElementsTest, HitTestsFindTheFrontMostElement) {
  // The flat view makes positions computable: the four categories share 158 pixels, 39.5 each, so
  // the test can aim at a grid line or between two of them.
  ChartRecordHandle c = FlatBox();
  ASSERT_NE(c, nullptr);
  const Chart3DProjection p = [&] {
    Chart3DProjection q;
    ReadChart3DProjection(c, &q);
    return q;
  }();
  // At no rotation the back wall covers the plot; the category grid's
  // lines stand at h = 1 + 158 k / 4 (the back wall's part of each line).
  const Rect valueLabels = ChartGetRect(c, Chart3DLabelsOffset(1) + cr::kTextBlockRect);
  // The label points below are midpoints of these rectangles; an empty one would aim the test at a
  // spot with no label.
  ASSERT_FALSE(EmptyRect(&valueLabels));
  const Rect categoryLabels = ChartGetRect(c, Chart3DLabelsOffset(0) + cr::kTextBlockRect);
  ASSERT_FALSE(EmptyRect(&categoryLabels));
  // 158 / 8 = 19 pixels to the right of corner 1 is about the middle of the first category, half
  // of its 39.5 pixels, where its label is centred.
  const Point firstLabel{SInt16((categoryLabels.top + categoryLabels.bottom) / 2),
                         SInt16(Chart3DCornerPoint(p, 1).h + 158 / 8)};
  // The second category line, where the walk puts it.
  const SInt16 line1 = ChartFixedToLong(p.corner[1][1] + (p.corner[2][1] - p.corner[1][1]) / 4);
  struct Case {
    const char* name;
    Point where;  // (v, h)
    SInt32 id;
  } cases[] = {
      {"inside the back wall", {30, 60}, ChartElementId(1, 1)},
      {"on a category grid line", {30, line1}, ChartElementId(6, 0)},
      {"a value label",
       {SInt16((valueLabels.top + valueLabels.bottom) / 2),
        SInt16((valueLabels.left + valueLabels.right) / 2)},
       ChartElementId(4, 1)},
      {"the first category label", firstLabel, ChartElementId(4, 0)},
      {"nothing", {SInt16(-50), SInt16(-50)}, 0},
  };
  World(220, 160);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Without a series callback the data step is skipped, so grids and walls can answer even where
    // the type's data would stand.
    EXPECT_EQ(Chart3DHitTest(area(), nullptr, k.where, c), k.id);
  }
  // The type's data stand in front of grids and walls.
  Chart3DBoxTestGeometry::At() = Point{30, line1};
  SInt32 id = 0;
  ASSERT_EQ(HitTestChart(area(), &id, Point{30, line1}, c), noErr);
  EXPECT_EQ(id, ChartElementId(8, 3));
  // Walls and grids alone.
  EXPECT_EQ(Chart3DHitGrids(area(), Point{30, line1}, c), ChartElementId(6, 0));
  // Column 60 lies between the category lines near 40.5 and 80, so the grid probe must find
  // nothing there, while the wall behind is still hit below.
  EXPECT_EQ(Chart3DHitGrids(area(), Point{30, 60}, c), 0);
  EXPECT_EQ(Chart3DHitWalls(area(), Point{30, 60}, c), ChartElementId(1, 1));
}

// Per-face fills through message 20 with the external codes: code 0 sets
// every face of the series, the others one face, unknown codes and series
// beyond the data nothing (and record no undo). A face entry above the
// legend's entries leaves the legend alone.
TEST_F(Chart3DElementsTest, FaceFillsFollowTheExternalCodes) {
  // Number 200 is series 2 with code 0, hence entries 2, 2 + 3 and 2 + 6. Codes 202 and 203 both
  // name the side, entry 8. The box type does not accept 205, 400 asks for a fourth series of
  // three, and 9 gives series 0.
  struct Case {
    SInt32 number;
    std::vector<SInt16> entries;  // the entries that change
  } cases[] = {{200, {2, 5, 8}}, {201, {2}}, {204, {5}}, {203, {8}},
               {202, {8}},       {205, {}},  {400, {}},  {9, {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.number);
    // A new chart for every case keeps the colours set by one from counting as changes, or hiding
    // them, in the next.
    ChartRecordHandle c = Box();
    ASSERT_NE(c, nullptr);
    // The slot has to start empty, or the check that a refused fill records nothing would see an
    // older change.
    ClearChartUndo(c);
    // This handle is read again after the set, so a fill has to be changed in place in the same
    // table.
    Handle fills = GetChartSeriesFills(c);
    ASSERT_EQ(ChartAttributeCount(fills), 9);
    std::vector<ChartFill> before;
    for (SInt16 e = 1; e <= 9; ++e) before.push_back(GetFillEntry(fills, e));
    const ChartFill legend2 = GetLegendEntry(GetChartLegendEntries(c), 2).swatch;
    const ChartFill red = Plain(0x0000FF);
    const SInt32 answered =
        SetChartFill(area(), 8, k.number, kChartSetPattern | kChartSetColor, red, c);
    EXPECT_EQ(answered, k.entries.empty() ? 0 : kChartSetPattern | kChartSetColor);
    for (SInt16 e = 1; e <= 9; ++e) {
      const bool changed = GetFillEntry(fills, e).color != before[size_t(e - 1)].color;
      const bool expected = std::find(k.entries.begin(), k.entries.end(), e) != k.entries.end();
      EXPECT_EQ(changed, expected) << "entry " << e;
    }
    const ChartFill legendNow = GetLegendEntry(GetChartLegendEntries(c), 2).swatch;
    const bool front2 = std::find(k.entries.begin(), k.entries.end(), 2) != k.entries.end();
    // The legend has three entries, one for each series, so only a change of entry 2 reaches its
    // second swatch; entries 5 and 8 have no legend entry of that number. The second half of the
    // condition covers a swatch that was red from the start.
    EXPECT_EQ(legendNow.color == red.color, front2 || legend2.color == red.color);
    if (k.entries.empty()) {
      EXPECT_EQ(ReadChartUndo(c).undoKind, kChartUndoNothing);
    }
    ChartFill read;
    // Code 0 stands for all faces and is for setting only, so there is no single fill to read
    // back.
    if (!k.entries.empty() && k.number % 100 != 0) {
      EXPECT_EQ(GetChartFill(area(), 8, k.number, &read, c), 1);
      EXPECT_EQ(read.color, red.color);
    }
  }
}

TEST_F(Chart3DElementsTest, UndoRestoresAndASecondUndoRedoes) {
  ChartRecordHandle c = Box();
  ASSERT_NE(c, nullptr);
  ClearChartUndo(c);
  EXPECT_EQ(UndoChartChange(area(), c), 0);  // nothing recorded

  // Each row pairs a setter with a reader that reduces the attribute to one number, so that fills,
  // lines and text styles go through the same undo steps. The codes are external: grid 6/2 is
  // internal index 1, and so is title 5/2.
  struct Case {
    const char* name;
    std::function<SInt32()> set;
    std::function<SInt32()> read;  // a number that tells the states apart
  } cases[] = {
      {"back wall fill",
       [&] { return SetChartFill(area(), 1, 1, kChartSetColor, Plain(0x00FF00), c); },
       [&] {
         ChartFill f;
         GetChartFill(area(), 1, 1, &f, c);
         return f.color;
       }},
      {"major value grid line",
       [&] {
         ChartLine l;
         l.width = 4096;
         return SetChartLine(area(), 6, 2, kChartSetLineWidth, l, c);
       },
       [&] {
         ChartLine l;
         GetChartLine(area(), 6, 2, &l, c);
         return SInt32(l.width);
       }},
      {"series title size",
       [&] {
         ChartExternalStyle s;
         s.size = 18;
         return SetChartTextStyle(area(), 5, 2, kChartSetSize, s, c);
       },
       [&] {
         ChartExternalStyle s;
         GetChartTextStyle(area(), 5, 2, &s, c);
         return SInt32(s.size);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const SInt32 original = k.read();
    // A setter that answered 0 would leave the slot alone, and the undo below would then act on
    // some earlier change.
    EXPECT_NE(k.set(), 0);
    const SInt32 changed = k.read();
    EXPECT_NE(changed, original);
    // Cleared so that the check after the undo proves the undo itself marks the chart as changed,
    // not the setter before it.
    ChartSetByte(c, cr::kChartChanged, 0);
    EXPECT_EQ(UndoChartChange(area(), c), 1);
    EXPECT_EQ(k.read(), original);
    EXPECT_EQ(ChartGetByte(c, cr::kChartChanged), 1);
    // An undo goes through the setter again and so records the value it replaces. The slot holds
    // one change, and repeated undos swap between the two states: original, changed, original.
    EXPECT_EQ(UndoChartChange(area(), c), 1);
    EXPECT_EQ(k.read(), changed);
    EXPECT_EQ(UndoChartChange(area(), c), 1);
    EXPECT_EQ(k.read(), original);
  }
  // An element without the attribute answers 0 and keeps the undo slot.
  const ChartUndoRecord kept = ReadChartUndo(c);
  // Grids have no fill, and wall code 0 is below the first wall and converts to kind 0. Both calls
  // have to leave the slot as the last text style change left it.
  EXPECT_EQ(SetChartFill(area(), 6, 0, kChartSetColor, Plain(1), c), 0);
  EXPECT_EQ(SetChartLine(area(), 1, 0, kChartSetColor, ChartLine{}, c), 0);
  EXPECT_EQ(ReadChartUndo(c).undoKind, kept.undoKind);
  EXPECT_EQ(ReadChartUndo(c).undoElementKind, kept.undoElementKind);
}

// New data: the face styles follow the series face by face; new series take
// the area's default fills cyclically and the default line; refused data
// leave everything as it was.
TEST_F(Chart3DElementsTest, NewDataKeepTheFaceStylesOfTheSeriesThatRemain) {
  // The defaults have to be in the area before the chart is made, because its face tables are
  // filled from them at that point.
  Handle defaults = nullptr;
  ASSERT_EQ(NewFillTable(area(), 2, &defaults), noErr);
  SetFillEntry(defaults, 1, Plain(0x111111));
  SetFillEntry(defaults, 2, Plain(0x222222));
  area()->defaultSeriesFills = defaults;
  ChartRecordHandle c = Box();
  ASSERT_NE(c, nullptr);
  Handle fills = GetChartSeriesFills(c);
  ASSERT_EQ(ChartAttributeCount(fills), 9);
  // Defaults cycle over min(2, n) = 2: entries 1, 2, 1, 2, ...
  for (SInt16 e = 1; e <= 9; ++e)
    EXPECT_EQ(GetFillEntry(fills, e).color, e % 2 == 1 ? 0x111111 : 0x222222) << e;
  // Mark each face of series 1 and 2: colour = face x 16 + series.
  for (SInt16 face = 0; face < 3; ++face)
    for (SInt16 s = 1; s <= 3; ++s) SetFillEntry(fills, SInt16(face * 3 + s), Plain(face * 16 + s));

  struct Case {
    std::vector<std::vector<SInt16>> rows;
    OSErr err;
  } refused[] = {{{}, kChartErrTooFewSeries}};
  for (const Case& k : refused) {
    ChartSetDataArg data = Data(k.rows);
    // The categories are replaced by a table of one entry, so that the missing series are the
    // reason for the refusal.
    DisposeChartValueTable(area(), &data.categories);
    ASSERT_EQ(NewChartValueTable(area(), 0, kChartValueTypeInteger, 1, &data.categories), noErr);
    EXPECT_EQ(SetChartData(area(), data.series, data.categories, data.seriesTitles, c), k.err);
    // The same handle shows that the tables were not even rebuilt.
    EXPECT_EQ(GetChartSeriesFills(c), fills);
    // Refused tables still belong to the caller and are disposed here. Tables accepted further
    // down belong to the chart, so the test leaves them alone.
    DisposeChartLabelTable(area(), &data.series);
    DisposeChartValueTable(area(), &data.categories);
    DisposeChartValueTable(area(), &data.seriesTitles);
  }
  {
    // The reverse case: one valid series but an empty category table.
    ChartSetDataArg data = Data({{1, 2}});
    DisposeChartValueTable(area(), &data.categories);
    ASSERT_EQ(NewChartValueTable(area(), 0, kChartValueTypeInteger, 0, &data.categories), noErr);
    EXPECT_EQ(SetChartData(area(), data.series, data.categories, data.seriesTitles, c),
              kChartErrTooFewCategories);
    DisposeChartLabelTable(area(), &data.series);
    DisposeChartValueTable(area(), &data.categories);
    DisposeChartValueTable(area(), &data.seriesTitles);
  }

  // Four series: 1 to 3 keep their faces, series 4 gets defaults.
  ChartSetDataArg four = Data({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
  ASSERT_EQ(SetChartData(area(), four.series, four.categories, four.seriesTitles, c), noErr);
  // The resize puts new tables in the record, so the handle fetched earlier must not be used any
  // more.
  fills = GetChartSeriesFills(c);
  ASSERT_EQ(ChartAttributeCount(fills), 12);
  EXPECT_EQ(ChartAttributeCount(GetChartSeriesLines(c)), 12);
  EXPECT_EQ(ChartGet16(c, cr::kFaceStyleSeries), 4);
  // With four series the faces lie four entries apart, so styles have to move: face 1 of series 2
  // goes from entry 5 to 1 x 4 + 2 = 6 and keeps colour 18. A plain copy of the old table from its
  // start would fail here.
  for (SInt16 face = 0; face < 3; ++face) {
    for (SInt16 s = 1; s <= 3; ++s)
      EXPECT_EQ(GetFillEntry(fills, SInt16(face * 4 + s)).color, face * 16 + s) << face << s;
    // Series 4 owns entries 4, 8 and 12. The defaults cycle by entry number, not by series, so
    // these even entries all take the second default.
    EXPECT_EQ(GetFillEntry(fills, SInt16(face * 4 + 4)).color,
              (face * 4 + 4) % 2 == 1 ? 0x111111 : 0x222222);
    EXPECT_EQ(GetLineEntry(GetChartSeriesLines(c), SInt16(face * 4 + 4)).width,
              DefaultChartLine().width);
  }
  EXPECT_EQ(ChartAttributeCount(GetChartLegendEntries(c)), 4);
  // Two series: the first two keep theirs.
  ChartSetDataArg two = Data({{1, 2}, {3, 4}});
  ASSERT_EQ(SetChartData(area(), two.series, two.categories, two.seriesTitles, c), noErr);
  fills = GetChartSeriesFills(c);
  ASSERT_EQ(ChartAttributeCount(fills), 6);
  // Shrinking moves entries the other way: face 2 of series 2 goes from 2 x 4 + 2 = 10 to 2 x 2 +
  // 2 = 6, still with colour 34.
  for (SInt16 face = 0; face < 3; ++face)
    for (SInt16 s = 1; s <= 2; ++s)
      EXPECT_EQ(GetFillEntry(fills, SInt16(face * 2 + s)).color, face * 16 + s) << face << s;

  // A table of one face per series gives its face to every face.
  ChartSet16(c, cr::kFaceStyleSeries, 6);
  ASSERT_EQ(Chart3DResizeFaceStyles(area(), 2, c), noErr);
  fills = GetChartSeriesFills(c);
  ASSERT_EQ(ChartAttributeCount(fills), 4);
  EXPECT_EQ(GetFillEntry(fills, 1).color, 1);
  EXPECT_EQ(GetFillEntry(fills, 3).color, 1);
  ChartDisposeHandle(&area()->defaultSeriesFills);
  // The area outlives this chart, so the pointer is cleared to keep later code from using the
  // disposed table.
  area()->defaultSeriesFills = nullptr;
}

TEST_F(Chart3DElementsTest, AFailedFaceStyleResizeKeepsTheOldTables) {
  ChartRecordHandle c = Box();
  ASSERT_NE(c, nullptr);
  Handle fills = GetChartSeriesFills(c);
  Handle lines = GetChartSeriesLines(c);
  // Moves the failure from one allocation to a later one, so that a resize that has already built
  // part of its new tables must also leave the record untouched.
  for (SInt32 nth = 1; nth <= 2; ++nth) {
    SCOPED_TRACE(nth);
    ChartSet16(c, cr::kFaceStyleSeries, 3);
    platform::sim::FailAllocationAfter(nth);
    EXPECT_NE(Chart3DResizeFaceStyles(area(), 2, c), noErr);
    // The hook is lifted before the checks so that it cannot make an unrelated allocation fail.
    platform::sim::ResetMemoryHooks();
    EXPECT_EQ(GetChartSeriesFills(c), fills);
    EXPECT_EQ(GetChartSeriesLines(c), lines);
    // Two faces for three series would have given 6 entries, so 9 proves the old table is still
    // whole.
    EXPECT_EQ(ChartAttributeCount(fills), 9);
  }
}

TEST_F(Chart3DElementsTest, APointIsDescribedByTheBitsOfLabelShow) {
  ChartRecordHandle c = Box();
  ASSERT_NE(c, nullptr);
  Chart3DBoxTestGeometry::At() = Point{40, 60};
  // Bit 1 shows the category, 2 the series, 4 the value. The separators appear only between parts
  // that are there: 4 alone gives "50" with nothing in front, 5 gives "C2 : 50" and 7 all three.
  struct Case {
    UInt8 show;
    const char* text;
  } cases[] = {{1, "C2"},      {2, "S3"},      {4, "50"},           {3, "C2 / S3"},
               {5, "C2 : 50"}, {6, "S3 : 50"}, {7, "C2 / S3 : 50"}, {0, ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.show));
    ChartSetByte(c, cr::kLabelOptions + cr::kLabelShow, k.show);
    ChartPointQuery query;
    query.where = Point{40, 60};
    ASSERT_EQ(SendChartMessage(area(), kChartMsgDescribePoint,
                               reinterpret_cast<ChartMessageArg>(&query), nullptr, c),
              noErr);
    EXPECT_EQ(query.category, 2);
    EXPECT_EQ(query.series, 3);
    EXPECT_EQ(query.mark.left, 55);
    // The label is a Pascal string: its length is in byte 0 and the text starts at byte 1, without
    // a closing zero to rely on.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(query.label + 1), query.label[0]), k.text);
  }
  // Off the data: nothing.
  ChartSetByte(c, cr::kLabelOptions + cr::kLabelShow, 7);
  ChartPointQuery off;
  off.where = Point{0, 0};
  ASSERT_EQ(SendChartMessage(area(), kChartMsgDescribePoint,
                             reinterpret_cast<ChartMessageArg>(&off), nullptr, c),
            noErr);
  EXPECT_EQ(off.category, 0);
  EXPECT_EQ(off.label[0], 0);
}

// Selection handles: a wall at its four corners, a series face through the
// type's geometry in mode 1 with the selected entry.
TEST_F(Chart3DElementsTest, TheSelectedElementIsMarkedWithHandles) {
  ChartRecordHandle c = FlatBox();
  ASSERT_NE(c, nullptr);
  ChartSet32(c, cr::kSelection, ChartElementId(1, 1));
  World(200, 160);
  ASSERT_EQ(DrawChartSelection(area(), 0, 0, c), noErr);
  Chart3DProjection p;
  ReadChart3DProjection(c, &p);
  Point corners[4];
  Chart3DWallCorners(corners, kChart3DBackWall, p);
  for (const Point& at : corners) EXPECT_TRUE(Ink(at.h, at.v)) << at.h << "," << at.v;
  // The middle of the 160 x 100 plot must stay blank: marking draws handles at the corners and
  // does not paint the wall.
  EXPECT_FALSE(Ink(80, 50));

  // Entry 6 is the second face of series 3. The geometry has to receive the entry itself, not a
  // series or an external code.
  ChartSet32(c, cr::kSelection, ChartElementId(8, 6));
  ASSERT_EQ(DrawChartSelection(area(), 0, 0, c), noErr);
  EXPECT_EQ(Chart3DBoxTestGeometry::MarkedEntry(), 6);
}

// The shared rows: what the 3D frame answers for every type, and the saved
// options in both byte orders.
TEST_F(Chart3DElementsTest, TheSharedRowsAnswerForEveryType) {
  ChartRecordHandle c = Box();
  ASSERT_NE(c, nullptr);
  struct Row {
    SInt32 message;
    OSErr err;
  } rows[] = {{kChartMsgOffset, kChartErrNotHandled},
              {kChartMsgGetPictureItem, 55},
              {kChartMsgGetDepth, 55},
              {kChartMsgGetValueLabels, 55},
              {kChartMsgUnused34, 55},
              {kChartMsgGetOptions, 55},
              {kChartMsgDispose, noErr},
              {kChartMsgPrepareType, noErr},
              {kChartMsgBoundsChanged, noErr},
              {kChartMsgLayoutParts, noErr},
              {38, kChartErrNotHandled}};
  for (const Row& r : rows) {
    // The result starts afresh at -1 for each message; only the returned error is compared.
    ChartMessageResult result = -1;
    EXPECT_EQ(SendChartMessage(area(), r.message, 0, &result, c), r.err) << r.message;
  }
  EXPECT_FALSE(IsChartHorizontal(area(), c));
  ChartSet32(c, cr::kSelection, ChartElementId(1, 2));
  // With a wall selected the bit 0x02000000 has to be off, leaving 0x00BFFBE0.
  EXPECT_EQ(GetChartCommandMask(area(), c), 0x02BFFBE0 & ~0x02000000);

  // Saved options: the tail's bytes, read back as they were, or swapped for
  // a document of the other byte order.
  ChartSet16(c, kChartRecord3DBase, 0x1234);
  Handle saved = nullptr;
  ASSERT_EQ(SaveChartTypeOptions(area(), &saved, c), noErr);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(GetHandleSize(saved), 2);
  for (bool swapped : {false, true}) {
    // Zeroed before each pass, so the value checked below can only have come from the saved
    // options.
    ChartSet16(c, kChartRecord3DBase, 0);
    ChartDocumentSwapped = swapped;
    EXPECT_EQ(InitChartFromDocument(area(), saved, c), noErr);
    // The flag is global and has to be put back at once, or whatever reads a document next would
    // swap its bytes too.
    ChartDocumentSwapped = false;
    EXPECT_EQ(UInt16(ChartGet16(c, kChartRecord3DBase)), swapped ? 0x3412 : 0x1234);
    EXPECT_EQ(ChartGet32(c, cr::kRecordVersion), kChartRecordVersion);
  }
  DisposeHandle(saved);
}

}  // namespace
}  // namespace chart::test
