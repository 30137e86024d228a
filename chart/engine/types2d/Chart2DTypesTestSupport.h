// For tests of the 2D chart types: the types installed around each case,
// the host's real entry point answering the value formatting of labels, a
// chart of a type made over given series (real values, categories "A",
// "B", ..., series titles "S1", "S2", ...), and the chart drawn into a
// white world for pixel probes and goldens (chart/engine/types2d/testdata/
// golden, drawn with the test font).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/draw/ChartPrimitivesTestSupport.h"
#include "chart/engine/types2d/Chart2DTypes.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "platform/draw/GoldenImages.h"
#include "plugins/host/HostEntryPoint.h"

namespace chart::test {

inline constexpr const char* kChart2DGoldens = "chart/engine/types2d/testdata/golden";

class Chart2DTypesTest : public ChartDrawingTest {
 protected:
  void SetUp() override {
    ChartDrawingTest::SetUp();
    ChartDocumentSwapped = false;
    InitChartEngine();
    InstallChart2DTypes();
    savedHost_ = HostHooks().hostCallback;
    HostHooks().hostCallback = plugins::HostEntryPoint;
    // Layouts measure texts in the current port.
    World(160, 120);
  }
  void TearDown() override {
    for (ChartRecordHandle& c : charts_)
      if (c) DisposeChartRecord(area(), &c);
    charts_.clear();
    ChartDocumentSwapped = false;
    InitChartEngine();
    HostHooks().hostCallback = savedHost_;
    ChartDrawingTest::TearDown();
  }

  static ChartValueTableHandle RealValues(const std::vector<double>& values) {
    ChartValueTableHandle t = nullptr;
    EXPECT_EQ(NewChartValueTable(nullptr, 0, kChartValueTypeReal, SInt32(values.size()), &t),
              noErr);
    SInt32 k = 1;
    for (double v : values) {
      ChartTableValue value;
      value.real = v;
      SetChartValue(nullptr, k++, value, t);
    }
    return t;
  }
  static ChartValueTableHandle Names(const std::string& prefix, SInt32 count, bool letters) {
    ChartValueTableHandle t = nullptr;
    EXPECT_EQ(NewChartValueTable(nullptr, 20, kChartValueTypeAlpha, count, &t), noErr);
    for (SInt32 k = 1; k <= count; ++k) {
      const std::string text =
          letters ? prefix + std::string(1, char('A' + (k - 1) % 26)) : prefix + std::to_string(k);
      ChartTableValue value;
      value.alpha[0] = UInt8(text.size());
      std::copy(text.begin(), text.end(), value.alpha + 1);
      SetChartValue(nullptr, k, value, t);
    }
    return t;
  }

  // A chart of `type` whose series s holds series[s - 1] (every series as
  // long as the first), laid out to fit `bounds` (empty: no fitting). The
  // fixture disposes of it.
  ChartRecordHandle MakeChart(UInt8 type, const std::vector<std::vector<double>>& series,
                              const Rect& bounds = Rect{0, 0, 120, 160}) {
    ChartLabelTableHandle table = nullptr;
    EXPECT_EQ(NewChartLabelTable(nullptr, 0, &table), noErr);
    for (const std::vector<double>& values : series) {
      ChartSeriesEntry entry;
      entry.source = 1;
      entry.values = RealValues(values);
      EXPECT_EQ(AppendSeriesEntry(nullptr, entry, table), noErr);
    }
    const SInt32 categoryCount = series.empty() ? 0 : SInt32(series.front().size());
    ChartValueTableHandle categories = Names("", categoryCount, true);
    ChartValueTableHandle titles = Names("S", SInt32(series.size()), false);
    ChartRecordHandle chart = nullptr;
    const bool fits = bounds.right > bounds.left && bounds.bottom > bounds.top;
    const OSErr err = NewChartRecord(area(), type, fits ? 0 : 1, bounds, 0, 0, 0, 0, table,
                                     categories, titles, &chart);
    EXPECT_EQ(err, noErr);
    if (err != noErr) {
      DisposeChartLabelTable(nullptr, &table);
      DisposeChartValueTable(nullptr, &categories);
      DisposeChartValueTable(nullptr, &titles);
      return nullptr;
    }
    charts_.push_back(chart);
    return chart;
  }
  // Lays the chart out again (message 12 and the fit), after a test changed
  // its fields directly.
  void Relayout(ChartRecordHandle chart) { LayoutChart(area(), chart); }

  // A white world of width x height with the chart drawn so that its total
  // rectangle starts at (margin, margin).
  GWorldPtr DrawInWorld(ChartRecordHandle chart, SInt16 width = 160, SInt16 height = 120,
                        SInt16 margin = 0, UInt8 drawFlag = 0) {
    GWorldPtr world = World(width, height);
    ApplyTestStyle();
    const Rect total = GetChartTotalRect(chart);
    EXPECT_EQ(
        DrawChart(area(), drawFlag, SInt16(margin - total.left), SInt16(margin - total.top), chart),
        noErr);
    return world;
  }
  // Where a point of the laid-out chart lands in the world DrawInWorld drew.
  static Point InWorld(ChartRecordHandle chart, Point p, SInt16 margin = 0) {
    const Rect total = GetChartTotalRect(chart);
    return Point{SInt16(p.v - total.top + margin), SInt16(p.h - total.left + margin)};
  }
  static void ExpectMatchesGolden(GWorldPtr world, const std::string& name) {
    platform::draw::test::ExpectPortMatchesGolden(world, name, kChart2DGoldens);
  }

  std::vector<ChartRecordHandle> charts_;
  HostCallbackProc savedHost_ = nullptr;
};

}  // namespace chart::test
