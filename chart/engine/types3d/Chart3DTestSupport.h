// For tests of the 3D chart types: the drawing fixture with the 3D types
// installed, a chart of a type over three series and four categories (or
// any data a case gives), drawn into a white world for a golden of
// chart/engine/types3d/testdata/golden.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "chart/base/ChartHostBlock.h"
#include "chart/base/ChartValue.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/draw/ChartPrimitivesTestSupport.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "chart/engine/types3d/Chart3DMessages.h"
#include "chart/engine/types3d/Chart3DTypes.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Memory.h"
#include "platform/draw/GoldenImages.h"

namespace chart::test {

inline constexpr const char* k3DGoldens = "chart/engine/types3d/testdata/golden";

// A box 400 wide, 200 high and 400 deep seen straight on (no rotation,
// scale 1) written into the chart: the model's x is the screen's h and its
// y is 200 - v; the value scale from lo to hi. Cases that check coordinates
// by hand work in it.
inline void Chart3DWriteStraightBox(ChartRecordHandle chart, double lo, double hi) {
  Chart3DProjection p;
  p.scale = 0x10000;
  p.centreH = 200 << 16;
  p.centreV = 100 << 16;
  p.pivotX = 200 << 16;
  p.pivotY = 100 << 16;
  p.pivotZ = 200 << 16;
  p.cosH = p.cosV = 0x40000000;
  p.xMin = 0;
  p.xMax = 400 << 16;
  p.yMin = 0;
  p.yMax = 200 << 16;
  p.zMin = 0;
  p.zMax = 400 << 16;
  WriteChart3DProjection(chart, p);
  ChartSetReal(chart, chartrec::kScaleMin, lo);
  ChartSetReal(chart, chartrec::kScaleMax, hi);
}

// The host's value formatting (selector 47) as the 3D frame reaches it in
// tests: reals in their shortest exact form, integers and longints as
// numbers, dates as d/m/y.
inline void Chart3DFormatHost(int32_t selector, HostParamBlock* block) {
  EntryPointParams& b = *block;
  if (selector != -47) {
    b.error = -1;
    return;
  }
  char text[64] = {};
  char* end = text;
  switch (epLong1(b)) {
    case kChartValueReal: end = std::to_chars(text, text + sizeof text, epReal(b)).ptr; break;
    case kChartValueInteger: end = std::to_chars(text, text + sizeof text, epShort1(b)).ptr; break;
    case kChartValueLongint: end = std::to_chars(text, text + sizeof text, epLong5(b)).ptr; break;
    case kChartValueDate:
      end = text + std::snprintf(text, sizeof text, "%d/%d/%d", epDate(b).day, epDate(b).month,
                                 epDate(b).year);
      break;
    default: b.error = -1; return;
  }
  const size_t n = size_t(end - text);
  epName(b)[0] = UInt8(n);
  std::memcpy(epName(b) + 1, text, n);
  b.error = 0;
}

class Chart3DTest : public ChartDrawingTest {
 protected:
  void SetUp() override {
    ChartDrawingTest::SetUp();
    savedCallback_ = HostHooks().hostCallback;
    HostHooks().hostCallback = Chart3DFormatHost;
    InitChartEngine();
    InstallChart3DTypes();
  }
  void TearDown() override {
    for (ChartRecordHandle& c : charts_) DisposeChartRecord(area(), &c);
    charts_.clear();
    InitChartEngine();
    HostHooks().hostCallback = savedCallback_;
    ChartDrawingTest::TearDown();
  }

  // An integer value table.
  static ChartValueTableHandle Integers(const std::vector<SInt16>& values) {
    ChartValueTableHandle t = nullptr;
    EXPECT_EQ(NewChartValueTable(nullptr, 0, kChartValueTypeInteger, SInt32(values.size()), &t),
              noErr);
    SInt32 i = 1;
    for (SInt16 v : values) {
      ChartTableValue value;
      value.integer = v;
      SetChartValue(nullptr, i++, value, t);
    }
    return t;
  }
  // An alpha value table.
  static ChartValueTableHandle Texts(const std::vector<std::string>& values) {
    ChartValueTableHandle t = nullptr;
    EXPECT_EQ(NewChartValueTable(nullptr, 20, kChartValueTypeAlpha, SInt32(values.size()), &t),
              noErr);
    SInt32 i = 1;
    for (const std::string& v : values) {
      ChartTableValue value;
      value.alpha[0] = UInt8(v.size());
      for (size_t k = 0; k < v.size() && k < 255; ++k) value.alpha[k + 1] = UInt8(v[k]);
      SetChartValue(nullptr, i++, value, t);
    }
    return t;
  }
  // The data of a chart: one row of values per series.
  static ChartSetDataArg Data(const std::vector<std::vector<SInt16>>& rows) {
    ChartSetDataArg data;
    EXPECT_EQ(NewChartLabelTable(nullptr, SInt16(rows.size()), &data.series), noErr);
    std::vector<std::string> titles;
    size_t categories = 0;
    for (size_t s = 0; s < rows.size(); ++s) {
      ChartSeriesEntry e;
      e.values = Integers(rows[s]);
      SetSeriesEntry(data.series, SInt16(s + 1), e);
      titles.push_back("S" + std::to_string(s + 1));
      categories = std::max(categories, rows[s].size());
    }
    std::vector<std::string> names;
    for (size_t c = 0; c < categories; ++c) names.push_back("C" + std::to_string(c + 1));
    data.categories = Texts(names);
    data.seriesTitles = Texts(titles);
    return data;
  }
  // Three series over four categories.
  static std::vector<std::vector<SInt16>> SampleRows() {
    return {{20, 35, 50, 30}, {40, 25, 60, 45}, {15, 50, 35, 55}};
  }

  // A chart of the type over the rows in bounds (fitted, laid out), owned
  // by the fixture; nil (and the error in *err) when the type refused.
  ChartRecordHandle MakeChart(UInt8 type, const std::vector<std::vector<SInt16>>& rows,
                              const Rect& bounds = Rect{0, 0, 120, 160}, OSErr* err = nullptr) {
    ChartSetDataArg data = Data(rows);
    ChartRecordHandle chart = nullptr;
    const OSErr e = NewChartRecord(area(), type, 1, bounds, 0, 0, 0, 0, data.series,
                                   data.categories, data.seriesTitles, &chart);
    if (err) *err = e;
    if (e != noErr) {
      DisposeChartLabelTable(area(), &data.series);
      DisposeChartValueTable(area(), &data.categories);
      DisposeChartValueTable(area(), &data.seriesTitles);
      return nullptr;
    }
    charts_.push_back(chart);
    return chart;
  }
  ChartRecordHandle MakeSampleChart(UInt8 type, const Rect& bounds = Rect{0, 0, 120, 160}) {
    return MakeChart(type, SampleRows(), bounds);
  }
  // The type's options set from a record of these values (-1: left as is).
  void SetOptionValues(ChartRecordHandle chart, const std::vector<SInt16>& values) {
    Handle h = Chart3DNewOptionRecord(values.data(), SInt16(values.size()));
    ASSERT_NE(h, nullptr);
    SetChartOptions(area(), h, chart);
    DisposeHandle(h);
  }

  // The chart drawn into a new white world, its totalRect's top left at
  // (0, 0) as a chart area places it.
  GWorldPtr DrawIntoWorld(ChartRecordHandle chart, SInt16 width = 160, SInt16 height = 120) {
    GWorldPtr world = World(width, height);
    const Rect total = GetChartTotalRect(chart);
    EXPECT_EQ(DrawChart(area(), 1, SInt16(-total.left), SInt16(-total.top), chart), noErr);
    return world;
  }
  // Draws the chart and compares the world with the golden of that name.
  void ExpectChartGolden(ChartRecordHandle chart, const std::string& golden, SInt16 width = 160,
                         SInt16 height = 120) {
    GWorldPtr world = DrawIntoWorld(chart, width, height);
    platform::draw::test::ExpectPortMatchesGolden(world, golden, k3DGoldens);
  }

  std::vector<ChartRecordHandle> charts_;
  HostCallbackProc savedCallback_ = nullptr;
};

}  // namespace chart::test
