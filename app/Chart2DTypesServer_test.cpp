// The 2D chart types inside the running server: the chart module's start-up
// installed them, so each is made from the sample data with NewSampleChart,
// drawn with DrawChart's picture flag into a recorded picture, and through
// the drawing layer's PNG export becomes the image of its golden; a column
// chart over one category does not become an area chart (27, its type
// kept); and the options dialogs run on the application's forms through the
// real host, cancelled and answered by the daemon's policy, which keeps
// what the chart holds.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ChartPictureForTests.h"
#include "app/InProcessServerForTests.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types2d/AreaChart.h"
#include "chart/engine/types2d/LineChart.h"
// --- pie ---
#include "chart/engine/types2d/PictureChart.h"
#include "chart/engine/types2d/PieChart.h"
// --- end pie ---
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/QuickDraw.h"

namespace {

class Chart2DTypesServerTest : public apptest::InProcessServerWithOutputFixture {};

// The types drawn, each with its golden's name (the second wave's pie and
// picture charts add their rows).
struct Types2DServerRow {
  UInt8 type;
  const char* name;
};
const std::vector<Types2DServerRow>& Types2DServerRows() {
  static const std::vector<Types2DServerRow> rows = {
      // --- line2d: the area and line charts ---
      {kChartTypeArea, "area"},
      {kChartTypeLine, "line"},
      {kChartTypeLine2, "marker"},
      // --- end line2d ---
      // --- pie: the picture and pie charts ---
      {kChartTypePicture, "picture"},
      {kChartTypePie, "pie"},
      // --- end pie ---
  };
  return rows;
}

// The chart recorded into a picture while DrawChart draws it with its
// picture flag, exported as PNG into `path`; the facts of each step.
std::string Types2DServerRecord(ChartArea* area, ChartRecordHandle chart, const std::string& path) {
  std::ostringstream facts;
  const apptest::ChartPictureRecording r = apptest::RecordChartPicture(area, chart);
  facts << " size " << r.frame.right << "x" << r.frame.bottom;
  if (!r.world) return facts.str() + " no world";
  facts << " drawn " << r.drawn << " flag kept " << int(r.flagKept);
  if (!r.picture) return facts.str() + " no picture";
  facts << " exported " << r.exported;
  apptest::WriteChartPicturePng(path, r.png);
  return facts.str();
}

// Each series in a colour of its own (fill and line), through the
// attribute messages; the area chart stacked, so that every series shows.
void Types2DServerPaint(ChartArea* area, ChartRecordHandle chart) {
  const SInt32 colors[3] = {0x0000FF, 0x00A000, 0xFF0000};
  for (SInt16 s = 1; s <= ChartLabelTableCount(GetChartSeries(chart)); ++s) {
    ChartLine line;
    line.fill.kind = 1;
    line.fill.color = colors[(s - 1) % 3];
    line.fill.value = 10000;
    (void)SetChartFill(area, kChartElementSeries, s * 100, kChartSetPattern | kChartSetColor,
                       line.fill, chart);
    (void)SetChartLine(area, kChartElementSeries, s * 100, kChartSetPattern | kChartSetColor, line,
                       chart);
  }
  if (GetChartType(chart) == kChartTypeArea) {
    Handle stacked = NewHandle(kAreaOptionsBlockSize);
    if (stacked == nullptr) return;
    const SInt16 values[3] = {kAreaOptionsBlockCount, 0, 1};
    std::memcpy(*stacked, values, sizeof values);
    SetChartOptions(area, stacked, chart);
    DisposeHandle(stacked);
  }
}

std::string Types2DServerLineOptions(ChartRecordHandle chart) {
  const LineChartOptions o = GetLineChartOptions(chart);
  return std::to_string(GetChartType(chart)) + "/" + std::to_string(o.horizontal) + "/" +
         std::to_string(o.stacked) + "/" + std::to_string(o.showMarkers);
}

std::string Types2DServerAreaOptions(ChartRecordHandle chart) {
  const AreaChartOptions o = GetAreaChartOptions(chart);
  return std::to_string(o.horizontal) + "/" + std::to_string(o.stacking);
}

TEST_F(Chart2DTypesServerTest, EachTypeIsMadeDrawnIntoAPictureAndItsDialogKeepsWhatItHolds) {
  gOut = platform::test::MakeTempFolder("q7types2d.");
  ASSERT_FALSE(gOut.empty());
  platform::test::ScriptedResponder script;
  // The server's start-up asks for the data file first.
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  // The line chart's dialog cancelled, then left to the daemon's policy;
  // the area chart's left to the policy.
  script.Expect(platform::QuestionKind::kModalDialog, "ct_LineChartOptions",
                platform::CancelAnswer());
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "ct_LineChartOptions",
                        [](const platform::Question&) {});
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "ct_AreaChartOptions",
                        [](const platform::Question&) {});
  // --- pie: both dialogs left to the daemon's policy ---
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "ct_PictureChartOptions",
                        [](const platform::Question&) {});
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "ct_PieOptions",
                        [](const platform::Question&) {});
  // --- end pie ---
  Body() = [] {
    platform::sim::RegisterTestFont();
    platform::sim::DrawEveryFamilyWithTestFont(true);
    std::ostringstream facts;
    ChartArea area;
    ChartInitCoordinates(&area);
    for (const Types2DServerRow& row : Types2DServerRows()) {
      ChartRecordHandle chart = nullptr;
      const OSErr made = NewSampleChart(&area, row.type, Rect{0, 0, 120, 160}, &chart);
      facts << row.name << " made " << made << " type " << int(chart ? GetChartType(chart) : 0);
      if (chart != nullptr) {
        Types2DServerPaint(&area, chart);
        // --- pie: a wedge pulled out by a third of the radius ---
        if (row.type == kChartTypePie)
          facts << " exploded " << SetChartPieExplosion(&area, 2, 33, chart) << " by "
                << GetPieWedge(ChartGetHandleField(chart, chartpie::kWedges), 2).explosion;
        // --- end pie ---
        facts << Types2DServerRecord(&area, chart, gOut + "/" + row.name + ".png");
        DisposeChartRecord(&area, &chart);
      }
      facts << "\n";
    }

    // A column chart over one category stays a column chart.
    ChartLabelTableHandle series = nullptr;
    ChartValueTableHandle categories = nullptr;
    ChartValueTableHandle titles = nullptr;
    (void)NewChartLabelTable(nullptr, 1, &series);
    ChartValueTableHandle values = nullptr;
    (void)NewChartValueTable(nullptr, 0, kChartValueTypeReal, 1, &values);
    ChartSeriesEntry entry;
    entry.source = 1;
    entry.values = values;
    SetSeriesEntry(series, 1, entry);
    (void)NewChartValueTable(nullptr, 20, kChartValueTypeAlpha, 1, &categories);
    (void)NewChartValueTable(nullptr, 20, kChartValueTypeAlpha, 1, &titles);
    ChartRecordHandle column = nullptr;
    const OSErr madeColumn = NewChartRecord(&area, kChartTypeColumn, 0, Rect{0, 0, 120, 160}, 0, 0,
                                            0, 0, series, categories, titles, &column);
    facts << "column made " << madeColumn;
    if (column != nullptr) {
      facts << " to area " << ChangeChartType(&area, kChartTypeArea, column) << " type "
            << int(GetChartType(column));
      DisposeChartRecord(&area, &column);
    }
    facts << "\n";

    // The dialogs on the application's forms.
    ChartRecordHandle line = nullptr;
    if (NewSampleChart(&area, kChartTypeLine, Rect{0, 0, 120, 160}, &line) == noErr) {
      SetLineChartOptions(line, LineChartOptions{0, 1, 0});
      for (int run = 0; run < 2; ++run) {
        const SInt32 accepted = RunChartOptionsDialog(&area, 0, line);
        facts << "line dialog " << accepted << " " << Types2DServerLineOptions(line) << "\n";
      }
      DisposeChartRecord(&area, &line);
    }
    ChartRecordHandle areaChart = nullptr;
    if (NewSampleChart(&area, kChartTypeArea, Rect{0, 0, 120, 160}, &areaChart) == noErr) {
      SetAreaChartOptions(areaChart, AreaChartOptions{1, 2});
      const SInt32 accepted = RunChartOptionsDialog(&area, 0, areaChart);
      facts << "area dialog " << accepted << " " << Types2DServerAreaOptions(areaChart) << "\n";
      DisposeChartRecord(&area, &areaChart);
    }
    // --- pie: the dialogs keep what the charts hold ---
    ChartRecordHandle picture = nullptr;
    if (NewSampleChart(&area, kChartTypePicture, Rect{0, 0, 120, 160}, &picture) == noErr) {
      SetPictureChartPlacement(picture, PictureChartPlacement{0, 1, 2, 2});
      const SInt32 accepted = RunChartOptionsDialog(&area, 0, picture);
      const PictureChartPlacement p = GetPictureChartPlacement(picture);
      facts << "picture dialog " << accepted << " " << int(p.alignH) << int(p.alignV)
            << int(p.widthMode) << int(p.heightMode) << "\n";
      DisposeChartRecord(&area, &picture);
    }
    ChartRecordHandle pie = nullptr;
    if (NewSampleChart(&area, kChartTypePie, Rect{0, 0, 120, 160}, &pie) == noErr) {
      ChartSet16(pie, chartpie::kStartAngle, 90);
      const SInt32 accepted = RunChartOptionsDialog(&area, 0, pie);
      facts << "pie dialog " << accepted << " " << ChartGet16(pie, chartpie::kStartAngle) << "\n";
      DisposeChartRecord(&area, &pie);
    }
    // --- end pie ---
    platform::sim::DrawEveryFamilyWithTestFont(false);
    std::ofstream(gOut + "/facts.txt") << facts.str();
  };
  ASSERT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/facts.txt"),
            "area made 0 type 1 size 162x120 drawn 0 flag kept 0 exported 0\n"
            "line made 0 type 4 size 160x120 drawn 0 flag kept 0 exported 0\n"
            "marker made 0 type 5 size 160x120 drawn 0 flag kept 0 exported 0\n"
            // --- pie: the wedge out by FixRatio(33, 100) ---
            "picture made 0 type 3 size 160x120 drawn 0 flag kept 0 exported 0\n"
            "pie made 0 type 6 exploded 0 by 21627 size 138x122 drawn 0 flag kept 0 exported 0\n"
            // --- end pie ---
            "column made 0 to area 27 type 2\n"
            "line dialog 0 4/0/1/0\n"
            "line dialog 1 4/0/1/0\n"
            "area dialog 1 1/2\n"
            // --- pie: accepted as loaded ---
            "picture dialog 1 0122\n"
            "pie dialog 1 90\n"
            // --- end pie ---
  );
  for (const Types2DServerRow& row : Types2DServerRows()) {
    SCOPED_TRACE(row.name);
    const std::string png = platform::test::ReadWholeFile(gOut + "/" + row.name + ".png");
    platform::RGBImage image;
    ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                        SInt64(png.size()), 256, 256, &image),
              noErr);
    platform::draw::test::ExpectImageMatchesGolden(
        image, std::string(row.name) + "-chart-in-the-server", "app/testdata/golden");
  }
}

}  // namespace
