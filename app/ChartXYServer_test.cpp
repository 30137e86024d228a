// The XY chart inside the running server: the chart module's start-up
// installed types 8 and 80, so a chart asked for as type 80 over real
// categories is made as an XY chart whose series share their X values; its
// options (stars, arrows, regression lines) are set through the message; it
// is drawn with DrawChart's picture flag into a recorded picture whose PNG
// export is compared with a golden; and the options dialog runs on the
// application's form "CT_XYOptions" through the real host: accepted,
// cancelled, and answered by the daemon's policy, which keeps the options.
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
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types2d/XYChart.h"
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
using xo = XYChartOptions;

class ChartXYServerTest : public apptest::InProcessServerWithOutputFixture {};

ChartValueTableHandle XYServerTable(SInt16 type, const std::vector<double>& values) {
  ChartValueTableHandle t = nullptr;
  if (NewChartValueTable(nullptr, type == kChartValueTypeAlpha ? 20 : 0, type,
                         SInt32(values.size()), &t) != noErr)
    return nullptr;
  SInt32 k = 1;
  for (double v : values) {
    ChartTableValue value;
    if (type == kChartValueTypeAlpha) {
      const std::string text = "S" + std::to_string(int(v));
      value.alpha[0] = UInt8(text.size());
      std::memcpy(value.alpha + 1, text.data(), text.size());
    } else {
      value.real = v;
    }
    SetChartValue(nullptr, k++, value, t);
  }
  return t;
}

std::string XYServerOptions(ChartRecordHandle chart) {
  return std::to_string(ChartGetByte(chart, xo::kMarkerKind)) + "/" +
         std::to_string(ChartGetByte(chart, xo::kLineKind)) + "/" +
         std::to_string(ChartGetByte(chart, xo::kShowRegression));
}

TEST_F(ChartXYServerTest, AnXYChartOverSharedXValuesIsMadeDrawnIntoAPictureAndItsDialogRuns) {
  gOut = platform::test::MakeTempFolder("q7xy.");
  ASSERT_FALSE(gOut.empty());
  platform::test::ScriptedResponder script;
  // The server's start-up asks for the data file first.
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  script.Expect(platform::QuestionKind::kModalDialog, "CT_XYOptions", platform::ItemAnswer(1));
  script.Expect(platform::QuestionKind::kModalDialog, "CT_XYOptions", platform::CancelAnswer());
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "CT_XYOptions",
                        [](const platform::Question&) {});
  Body() = [] {
    std::ostringstream facts;
    ChartArea area;
    ChartInitCoordinates(&area);
    ChartLabelTableHandle series = nullptr;
    (void)NewChartLabelTable(nullptr, 0, &series);
    for (const std::vector<double>& values :
         {std::vector<double>{3, 9, 5, 12}, std::vector<double>{11, 6, 8, 2}}) {
      ChartSeriesEntry entry;
      entry.source = 1;
      entry.values = XYServerTable(kChartValueTypeReal, values);
      (void)AppendSeriesEntry(nullptr, entry, series);
    }
    ChartRecordHandle chart = nullptr;
    const OSErr made = NewChartRecord(&area, kChartTypeXY2, 0, Rect{0, 0, 120, 160}, 0, 0, 0, 0,
                                      series, XYServerTable(kChartValueTypeReal, {2, 6, 10, 15}),
                                      XYServerTable(kChartValueTypeAlpha, {1, 2}), &chart);
    facts << "made " << made << " type " << int(chart ? GetChartType(chart) : 0) << " shared "
          << int(chart ? ChartGetByte(chart, xo::kSharedX) : 0) << "\n";
    if (chart == nullptr) {
      std::ofstream(gOut + "/facts.txt") << facts.str();
      return;
    }
    // Stars, arrows and regression lines.
    Handle options = NewHandle(8);
    const SInt16 block[4] = {3, 3, 2, 1};
    std::memcpy(*options, block, sizeof block);
    SetChartOptions(&area, options, chart);
    DisposeHandle(options);
    const Handle table = ChartGetHandleField(chart, xo::kRegressionTable);
    facts << "options " << XYServerOptions(chart) << " lines " << XYRegressionCount(table) << "\n";
    const apptest::ChartPictureRecording recorded = apptest::RecordChartPicture(&area, chart);
    if (recorded.world) {
      facts << "drawn " << recorded.drawn << "\n";
      if (recorded.picture) {
        facts << "exported " << recorded.exported << "\n";
        apptest::WriteChartPicturePng(gOut + "/chart.png", recorded.png);
      }
    }
    // The options dialog: accepted, cancelled, the daemon's answer.
    for (int run = 0; run < 3; ++run) {
      const SInt32 accepted = RunChartOptionsDialog(&area, 0, chart);
      facts << "dialog " << accepted << " " << XYServerOptions(chart) << "\n";
    }
    DisposeChartRecord(&area, &chart);
    std::ofstream(gOut + "/facts.txt") << facts.str();
  };
  ASSERT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/facts.txt"),
            "made 0 type 8 shared 1\n"
            "options 3/2/1 lines 2\n"
            "drawn 0\n"
            "exported 0\n"
            "dialog 1 3/2/1\n"
            "dialog 0 3/2/1\n"
            "dialog 1 3/2/1\n");
  const std::string png = platform::test::ReadWholeFile(gOut + "/chart.png");
  platform::RGBImage image;
  ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                      SInt64(png.size()), 256, 256, &image),
            noErr);
  platform::draw::test::ExpectImageMatchesGolden(image, "xy-chart-in-the-server",
                                                 "app/testdata/golden");
}

}  // namespace
