// A chart's hover method inside the running server: the chart engine finds
// the method its label options name through the host and runs it in the
// calling process with the area, the chart object, the category and the
// series; a name that names no method runs nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "chart/engine/core/ChartDataTips.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/TestTempFolder.h"

namespace {

class ChartHoverServerTest : public apptest::InProcessServerWithOutputFixture {};

void ChartHoverSetMethod(ChartRecordHandle chart, const char* name) {
  Str255 method = {0};
  method[0] = UInt8(std::strlen(name));
  std::memcpy(method + 1, name, method[0]);
  ChartLabelOptionsArg options;
  options.labelShow = 7;
  options.hoverMethod = method;
  SetLabelOptions(nullptr, chart, &options);
}

TEST_F(ChartHoverServerTest, TheHoverMethodRunsWithItsFourParametersAndAnUnknownNameRunsNothing) {
  gOut = platform::test::MakeTempFolder("q7hover.");
  ASSERT_FALSE(gOut.empty());
  Body() = [] {
    std::ostringstream facts;
    ChartRecordHandle chart = nullptr;
    const OSErr made = NewSampleChart(nullptr, kChartTypeColumn, Rect{0, 0, 120, 160}, &chart);
    facts << "chart " << made << "\n";
    if (chart != nullptr) {
      ChartHoverSetMethod(chart, "RecordHover");
      CallHoverMethod(nullptr, chart, 17, 3, 2);
      facts << "hover " << apptest::InterprocessText("vHover") << "\n";
      ChartHoverSetMethod(chart, "NoSuchMethod");
      CallHoverMethod(nullptr, chart, 18, 4, 1);
      facts << "unknown " << apptest::InterprocessText("vHover") << "\n";
      DisposeChartRecord(nullptr, &chart);
    }
    std::ofstream(gOut + "/facts.txt") << facts.str();
  };
  ASSERT_EQ(RunMethodInProcess("chart-hover-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/facts.txt"),
            "chart 0\n"
            "hover 0 17 3 2\n"
            "unknown 0 17 3 2\n");
}

}  // namespace
