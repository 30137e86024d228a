// The column chart inside the running server: the chart module's start-up
// installed the column type, so a chart made with NewChartRecord is laid
// out by it; a series fill set through the messages is undone; the chart
// drawn with DrawChart's picture flag into a recorded picture becomes,
// through the drawing layer's PNG export, the image of the golden; and the
// options dialog runs on the application's form "ct_ColumnOptions" through
// the real host: accepted with a typed value, cancelled, and answered by the
// daemon's policy, which keeps the chart's options.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ChartPictureForTests.h"
#include "app/InProcessServerForTests.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types2d/ColumnChart.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/QuickDraw.h"

namespace {

namespace cr = chartrec;

class ChartColumnServerTest : public apptest::InProcessServerWithOutputFixture {};

ChartValueTableHandle ColumnServerReals(const std::vector<double>& values) {
  ChartValueTableHandle t = nullptr;
  if (NewChartValueTable(nullptr, 0, kChartValueTypeReal, SInt32(values.size()), &t) != noErr)
    return nullptr;
  SInt32 k = 1;
  for (double v : values) {
    ChartTableValue value;
    value.real = v;
    SetChartValue(nullptr, k++, value, t);
  }
  return t;
}

ChartValueTableHandle ColumnServerNames(const std::vector<std::string>& names) {
  ChartValueTableHandle t = nullptr;
  if (NewChartValueTable(nullptr, 20, kChartValueTypeAlpha, SInt32(names.size()), &t) != noErr)
    return nullptr;
  SInt32 k = 1;
  for (const std::string& n : names) {
    ChartTableValue value;
    value.alpha[0] = UInt8(n.size());
    std::copy(n.begin(), n.end(), value.alpha + 1);
    SetChartValue(nullptr, k++, value, t);
  }
  return t;
}

std::string ColumnServerOptions(ChartRecordHandle chart) {
  const ColumnChartOptions o = GetColumnChartOptions(chart);
  return std::to_string(o.horizontal) + "/" + std::to_string(o.stacking) + "/" +
         std::to_string(o.overlap) + "/" + std::to_string(o.gap);
}

TEST_F(ChartColumnServerTest, AColumnChartIsMadeFilledUndoneDrawnIntoAPictureAndItsDialogRuns) {
  gOut = platform::test::MakeTempFolder("q7column.");
  ASSERT_FALSE(gOut.empty());
  // The dialog runs three times: accepted with an overlap typed into the
  // focused field, cancelled, then left to the daemon's policy.
  platform::test::ScriptedResponder script;
  // The server's start-up asks for the data file first.
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  script.Expect(platform::QuestionKind::kModalDialog, "ct_ColumnOptions",
                platform::Answer{noErr, 1, "70"});
  script.Expect(platform::QuestionKind::kModalDialog, "ct_ColumnOptions", platform::CancelAnswer());
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "ct_ColumnOptions",
                        [](const platform::Question&) {});
  Body() = [] {
    std::ostringstream facts;
    ChartArea area;
    ChartInitCoordinates(&area);
    ChartLabelTableHandle series = nullptr;
    (void)NewChartLabelTable(nullptr, 0, &series);
    for (const std::vector<double>& values :
         {std::vector<double>{30, 50, 20}, {20, 10, 35}, {45, 30, 15}}) {
      ChartSeriesEntry entry;
      entry.source = 1;
      entry.values = ColumnServerReals(values);
      (void)AppendSeriesEntry(nullptr, entry, series);
    }
    ChartRecordHandle chart = nullptr;
    const OSErr made = NewChartRecord(&area, kChartTypeColumn, 0, Rect{0, 0, 120, 160}, 0, 0, 0, 0,
                                      series, ColumnServerNames({"A", "B", "C"}),
                                      ColumnServerNames({"S1", "S2", "S3"}), &chart);
    facts << "made " << made << " type " << int(chart ? GetChartType(chart) : 0) << " bars "
          << (chart ? BarRectCount(GetChartBarRects(chart)) : -1) << "\n";
    if (chart == nullptr) {
      std::ofstream(gOut + "/facts.txt") << facts.str();
      return;
    }
    // Series 1 and 3 painted; series 2's fill set and undone.
    for (const auto& [number, color] :
         {std::pair<SInt32, SInt32>{100, 0x00A000}, {300, 0xFF0000}}) {
      ChartFill paint;
      paint.kind = 1;
      paint.color = color;
      paint.value = 10000;
      (void)SetChartFill(&area, kChartElementSeries, number, kChartSetPattern | kChartSetColor,
                         paint, chart);
    }
    ChartFill before;
    (void)GetChartFill(&area, kChartElementSeries, 200, &before, chart);
    ChartFill red;
    red.kind = 1;
    red.color = 0x0000FF;
    red.value = 10000;
    const SInt32 applied = SetChartFill(&area, kChartElementSeries, 200,
                                        kChartSetPattern | kChartSetColor, red, chart);
    ChartFill set;
    (void)GetChartFill(&area, kChartElementSeries, 200, &set, chart);
    facts << "fill applied " << applied << " color " << set.color << "\n";
    const SInt32 undone = UndoChartChange(&area, chart);
    ChartFill back;
    (void)GetChartFill(&area, kChartElementSeries, 200, &back, chart);
    facts << "undone " << undone << " back "
          << (back.color == before.color && back.kind == before.kind) << "\n";
    // The picture: recorded while DrawChart draws with its picture flag,
    // then exported as PNG.
    const apptest::ChartPictureRecording recorded = apptest::RecordChartPicture(&area, chart);
    if (recorded.world) {
      facts << "drawn " << recorded.drawn << " flag kept " << int(recorded.flagKept) << "\n";
      if (recorded.picture) {
        facts << "exported " << recorded.exported << "\n";
        apptest::WriteChartPicturePng(gOut + "/chart.png", recorded.png);
      }
    }
    // The options dialog: accepted, cancelled, the daemon's answer.
    SetColumnChartOptionsFields(chart, ColumnChartOptions{0, 0, 10, 40});
    for (int run = 0; run < 3; ++run) {
      const SInt32 accepted = RunChartOptionsDialog(&area, 0, chart);
      facts << "dialog " << accepted << " " << ColumnServerOptions(chart) << "\n";
    }
    DisposeChartRecord(&area, &chart);
    std::ofstream(gOut + "/facts.txt") << facts.str();
  };
  ASSERT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/facts.txt"),
            "made 0 type 2 bars 9\n"
            "fill applied 5 color 255\n"
            "undone 1 back 1\n"
            "drawn 0 flag kept 0\n"
            "exported 0\n"
            "dialog 1 0/0/70/40\n"
            "dialog 0 0/0/70/40\n"
            "dialog 1 0/0/70/40\n");
  const std::string png = platform::test::ReadWholeFile(gOut + "/chart.png");
  platform::RGBImage image;
  ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                      SInt64(png.size()), 256, 256, &image),
            noErr);
  platform::draw::test::ExpectImageMatchesGolden(image, "column-chart-in-the-server",
                                                 "app/testdata/golden");
}

}  // namespace
