#include "chart/engine/types3d/Chart3DSpike.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/types3d/Chart3DDataTestSupport.h"
#include "chart/engine/types3d/Chart3DMessages.h"
#include "chart/engine/types3d/Chart3DSurface.h"
#include "chart/engine/types3d/Chart3DTriangle.h"
#include "platform/Memory.h"

namespace chart3d_spike_test {
namespace {

using chart::test::Chart3DDataTest;
using chart::test::Chart3DDialogTest;

class SpikeTest : public Chart3DDataTest {
 protected:
  // A spike chart whose box is set by hand: 400 units wide, 200 high and
  // 400 deep, seen from the front at scale 1 (screen h = x, v = 200 - y),
  // over a scale of 0 to 100 (2 units a value).
  ChartRecordHandle SpikesInABoxOf400(const std::vector<std::vector<SInt16>>& rows) {
    ChartRecordHandle chart = MakeChart(kChartType3DSpike, rows);
    if (chart == nullptr) return nullptr;
    chart::test::Chart3DWriteStraightBox(chart, 0, 100);
    return chart;
  }
  std::vector<Rect> HeadHandles(ChartRecordHandle chart, SInt16 series) {
    return HandlesOf([&] {
      SInt16 entry = series;
      Chart3DSpikeGeometry(area(), 1, Point{0, 0}, &entry, nullptr, chart);
    });
  }
};

// Four categories over 400 units: slots of 100, heads of 25 starting 37.5
// units into the slot (37.5 and 62.5 round to 38 and 63). A head is drawn
// only where it reaches into the box, cut at its top and at the floor.
TEST_F(SpikeTest, HeadsStandAQuarterSlotWideAtTheirValuesCutToTheBox) {
  const struct {
    SInt16 value;
    bool drawn;
    SInt16 topV, bottomV;  // screen rows of the head's top and bottom
  } cases[] = {
      {-10, false, 0, 0},   {0, false, 0, 0},    // at or below the minimum
      {50, true, 100, 125},                      // 100 units up, 25 high
      {10, true, 180, 200},                      // shorter than a head: cut at the floor
      {110, true, 0, 5},                         // just above the box: cut at its top
      {112, true, 0, 1},    {120, false, 0, 0},  // the head's bottom above the box
      {30000, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ChartRecordHandle chart = SpikesInABoxOf400({{c.value, 0, 0, 0}});
    ASSERT_NE(chart, nullptr);
    const std::vector<Rect> handles = HeadHandles(chart, 1);
    if (!c.drawn) {
      EXPECT_TRUE(handles.empty());
      continue;
    }
    ASSERT_EQ(handles.size(), 4u);  // top left, bottom left, bottom right, top right
    const Point corners[4] = {{c.topV, 38}, {c.bottomV, 38}, {c.bottomV, 63}, {c.topV, 63}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(HandleCentre(handles[size_t(i)]).h, corners[i].h) << i;
      EXPECT_EQ(HandleCentre(handles[size_t(i)]).v, corners[i].v) << i;
    }
  }
  // The next slots' heads start 100 units on.
  ChartRecordHandle chart = SpikesInABoxOf400({{50, 50, 50, 50}});
  ASSERT_NE(chart, nullptr);
  const std::vector<Rect> handles = HeadHandles(chart, 1);
  ASSERT_EQ(handles.size(), 16u);
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(HandleCentre(handles[4 * c]).h, 38 + 100 * SInt16(c));
    EXPECT_EQ(HandleCentre(handles[4 * c + 2]).h, 63 + 100 * SInt16(c));
  }
}

// Two series at the same values lie over each other from the front: the
// front series is met first, and the hit reports the category, the series
// and the head's bounds. A point in a square head's corner misses the oval
// inscribed in it.
TEST_F(SpikeTest, HitsFindTheFrontSeriesHeadAndReportItsBounds) {
  const struct {
    SInt16 head;
    Point where;
    SInt16 entry;
    Rect mark;
  } cases[] = {
      {1, {112, 250}, 1, {100, 238, 125, 263}},  // square, middle of category 3
      {0, {112, 250}, 1, {100, 238, 126, 264}},  // oval
      {1, {101, 239}, 1, {100, 238, 125, 263}},  // square, its corner
      {0, {101, 239}, 0, {0, 0, 0, 0}},          // outside the oval
      {1, {140, 250}, 0, {0, 0, 0, 0}},          // below the head, on the stem
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.head) + " at " + std::to_string(c.where.h) + "," +
                 std::to_string(c.where.v));
    ChartRecordHandle chart = SpikesInABoxOf400({{10, 10, 50, 10}, {10, 10, 50, 10}});
    ASSERT_NE(chart, nullptr);
    ChartSet16(chart, chartrec::kSpikeHead, c.head);
    World(400, 220);
    SInt16 entry = -1;
    Chart3DHitInfo info;
    Chart3DSpikeGeometry(area(), 2, c.where, &entry, &info, chart);
    EXPECT_EQ(entry, c.entry);
    EXPECT_EQ(info.category, c.entry == 0 ? 0 : 3);
    EXPECT_EQ(info.series, c.entry);
    EXPECT_EQ(info.mark.top, c.mark.top);
    EXPECT_EQ(info.mark.left, c.mark.left);
    EXPECT_EQ(info.mark.bottom, c.mark.bottom);
    EXPECT_EQ(info.mark.right, c.mark.right);
  }
}

TEST_F(SpikeTest, OptionsChooseTheHeadsAndSavedBytesComeBackInEitherOrder) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DSpike);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(ChartRecordLength(chart), Size(940));
  EXPECT_EQ(ChartAttributeCount(GetChartSeriesFills(chart)), 3);
  const struct {
    SInt16 set;
    SInt16 head;
  } cases[] = {{-1, 0}, {1, 1}, {2, 1}, {-3, 1}, {0, 0}};
  for (const auto& c : cases) {
    Handle h = Chart3DNewOptionRecord(&c.set, 1);
    ASSERT_NE(h, nullptr);
    SetChartOptions(area(), h, chart);
    DisposeHandle(h);
    Handle options = GetChartOptions(area(), chart);
    EXPECT_EQ(OptionValues(options), (std::vector<SInt16>{1, c.head})) << c.set;
    DisposeHandle(options);
  }
  Handle saved = nullptr;
  ASSERT_EQ(SaveChartTypeOptions(area(), &saved, chart), noErr);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(GetHandleSize(saved), 2);
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    reinterpret_cast<UInt8*>(*saved)[0] = swapped ? 1 : 0;
    reinterpret_cast<UInt8*>(*saved)[1] = swapped ? 0 : 1;
    ChartRecordHandle loaded = MakeSampleChart(kChartType3DSpike);
    ASSERT_NE(loaded, nullptr);
    ChartDocumentSwapped = swapped;
    EXPECT_EQ(InitChartFromDocument(area(), saved, loaded), noErr);
    ChartDocumentSwapped = false;
    EXPECT_EQ(ChartGet16(loaded, chartrec::kSpikeHead), 1);
  }
  DisposeHandle(saved);
}

// The heads are the series' one face: codes 0 and 1 address it, others
// nothing; the selection reports code 1.
TEST_F(SpikeTest, FaceCodesZeroAndOneAddressTheHeads) {
  const struct {
    SInt32 number;
    SInt16 entry;
  } cases[] = {{200, 2}, {201, 2}, {301, 3}, {203, 0}, {204, 0}, {401, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    ChartRecordHandle chart = MakeSampleChart(kChartType3DSpike);
    ASSERT_NE(chart, nullptr);
    const ChartFill red = Colour(0x0000FF);
    const SInt32 answer =
        SetChartFill(area(), kChartElementSeries, c.number, kChartSetColor | 1, red, chart);
    EXPECT_EQ(answer != 0, c.entry != 0);
    for (SInt16 e = 1; e <= 3; ++e)
      EXPECT_EQ(GetFillEntry(GetChartSeriesFills(chart), e).color == red.color, e == c.entry);
  }
  ChartRecordHandle chart = MakeSampleChart(kChartType3DSpike);
  ASSERT_NE(chart, nullptr);
  ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, 2));
  SInt16 kind = 0;
  SInt32 number = 0;
  EXPECT_EQ(GetChartSelection(area(), &kind, &number, chart), noErr);
  EXPECT_EQ(number, 201);
}

// A copy of a chart keeps the type's option bytes (message 4), for each of
// the three types.
TEST_F(SpikeTest, ACopyKeepsTheOptionsOfTheSurfaceTriangleAndSpike) {
  const struct {
    UInt8 type;
    Size offset;
    bool word;
    SInt16 value;
  } cases[] = {{kChartType3DSurface, chartrec::kSurfaceTopsOnly, false, 0},
               {kChartType3DTriangle, chartrec::kTriangleSeriesPercent, true, 40},
               {kChartType3DTriangle, chartrec::kTriangleFlipped, false, 1},
               {kChartType3DSpike, chartrec::kSpikeHead, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    ChartRecordHandle chart = MakeSampleChart(c.type);
    ASSERT_NE(chart, nullptr);
    if (c.word)
      ChartSet16(chart, c.offset, c.value);
    else
      ChartSetByte(chart, c.offset, UInt8(c.value));
    ChartRecordHandle copy = nullptr;
    ASSERT_EQ(CopyChartRecord(area(), chart, &copy), noErr);
    ASSERT_NE(copy, nullptr);
    charts_.push_back(copy);
    EXPECT_EQ(ChartRecordLength(copy), ChartRecordLength(chart));
    EXPECT_EQ(c.word ? ChartGet16(copy, c.offset) : SInt16(ChartGetByte(copy, c.offset)), c.value);
  }
}

TEST_F(SpikeTest, SpikesWithOneSeriesSelectedMatchTheirGoldens) {
  for (const SInt16 head : {SInt16(0), SInt16(1)}) {
    ChartRecordHandle chart = MakeSampleChart(kChartType3DSpike);
    ASSERT_NE(chart, nullptr);
    ColourFaces(chart);
    ChartSet16(chart, chartrec::kSpikeHead, head);
    ChartSet32(chart, chartrec::kSelection, ChartElementId(kChartElementSeries, 2));
    ExpectChartAndSelectionGolden(
        chart, head == 0 ? "spike-3d-oval-selected" : "spike-3d-square-selected");
  }
}

using SpikeDialogTest = Chart3DDialogTest;

TEST_F(SpikeDialogTest, AnAcceptedDialogChoosesTheHeadsAndACancelledOneNothing) {
  ChartRecordHandle chart = MakeSampleChart(kChartType3DSpike);
  ASSERT_NE(chart, nullptr);
  std::map<std::string, SInt32> shown;
  Accept([&](hosttest::ScriptedFormToolkit::Record& r) {
    shown = r.longs;
    r.longs["vOval"] = 0;
    r.longs["vSquare"] = 1;
  });
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 1);
  EXPECT_EQ(shown, (std::map<std::string, SInt32>{{"vOval", 1}}));
  EXPECT_EQ(ChartGet16(chart, chartrec::kSpikeHead), 1);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(Dialog()->form, "ct_3DSpikeOptions");
  EXPECT_EQ(Dialog()->title, "3D Spike Chart Options");
  // Square heads show as "vSquare"; accepted as loaded, they stay.
  Accept([&](hosttest::ScriptedFormToolkit::Record& r) { shown = r.longs; });
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 1);
  EXPECT_EQ(shown, (std::map<std::string, SInt32>{{"vSquare", 1}}));
  EXPECT_EQ(ChartGet16(chart, chartrec::kSpikeHead), 1);
  Cancel();
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 0);
  EXPECT_EQ(ChartGet16(chart, chartrec::kSpikeHead), 1);
}

}  // namespace
}  // namespace chart3d_spike_test
