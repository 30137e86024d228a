// For the tests of the line and area charts: charts over a plot of a known
// size (no fitting), the test font on every text, a colour per series, and
// the options dialogs over a scripted form toolkit (the host's form dialog
// selectors as a test model, chart/engine/types2d's dialogs calling them
// through the chart module's host wrappers).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types2d/Chart2DTypesTestSupport.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "platform/Resources.h"

namespace chart::test {

inline constexpr SInt32 kLineRed = 0x0000FF;
inline constexpr SInt32 kLineGreen = 0x00A000;
inline constexpr SInt32 kLineBlue = 0xFF0000;

// A rectangle as "(top, left, bottom, right)", so that tests compare
// rectangles with readable failures.
inline std::string RectText(const Rect& r) {
  return "(" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " +
         std::to_string(r.bottom) + ", " + std::to_string(r.right) + ")";
}

inline ChartFill PlainFill(SInt32 color) {
  ChartFill f;
  f.kind = 1;
  f.color = color;
  f.value = 10000;
  return f;
}

class LineAreaTest : public Chart2DTypesTest {
 protected:
  void SetUp() override {
    Chart2DTypesTest::SetUp();
    // Text is measured in the current port from the first layout on.
    World(160, 120);
    ApplyTestStyle();
  }
  // A chart of `type` laid out over a plot of exactly width x height at
  // (0, 0): no bounds, so no fitting moves it.
  ChartRecordHandle OnPlot(UInt8 type, const std::vector<std::vector<double>>& series,
                           SInt16 width = 120, SInt16 height = 100) {
    ChartRecordHandle chart = MakeChart(type, series, Rect{0, 0, 0, 0});
    if (!chart) return nullptr;
    Dress(chart);
    ChartSetRect(chart, chartrec::kPlotRect, Rect{0, 0, height, width});
    Relayout(chart);
    return chart;
  }
  // A chart fitted into the usual 160 x 120 bounds, dressed.
  ChartRecordHandle Fitted(UInt8 type, const std::vector<std::vector<double>>& series) {
    ChartRecordHandle chart = MakeChart(type, series);
    if (chart) Dress(chart);
    return chart;
  }
  // The test font on every text of the chart, red, green and blue series
  // (fills, lines and legend swatches), laid out again.
  void Dress(ChartRecordHandle chart) {
    namespace cr = chartrec;
    ChartTextStyle style;
    style.font = kTestFontFamily;
    style.size = 9;
    for (SInt16 axis = 0; axis < 2; ++axis) {
      ChartSetTextStyleAt(
          chart, cr::kAxisLabels2D + axis * cr::kAxisTextBlockSize + cr::kTextBlockStyle, style);
      ChartSetTextStyleAt(
          chart, cr::kAxisTitles2D + axis * cr::kAxisTitleSize + cr::kTextBlockStyle, style);
    }
    ChartSetTextStyleAt(chart, cr::kLegend + cr::kLegendStyle, style);
    Handle labelStyles = ChartGetHandleField(chart, cr::kValueLabelStyles);
    const SInt32 colors[3] = {kLineRed, kLineGreen, kLineBlue};
    for (SInt16 s = 1; s <= ChartAttributeCount(GetChartSeriesFills(chart)); ++s) {
      SetFillEntry(GetChartSeriesFills(chart), s, PlainFill(colors[(s - 1) % 3]));
      ChartLine line = GetLineEntry(GetChartSeriesLines(chart), s);
      line.fill = PlainFill(colors[(s - 1) % 3]);
      SetLineEntry(GetChartSeriesLines(chart), s, line);
      if (labelStyles) SetTextStyleEntry(labelStyles, s, style);
    }
    SetLegendFills(area(), GetChartSeriesFills(chart), GetChartLegendEntries(chart));
    Relayout(chart);
  }
  // The element id under the point.
  SInt32 Hit(ChartRecordHandle chart, Point p) {
    SInt32 id = 0;
    EXPECT_EQ(HitTestChart(area(), &id, p, chart), noErr);
    return id;
  }
  static void HideGrids(ChartRecordHandle chart) {
    for (SInt16 g = 0; g < 4; ++g)
      ChartSetByte(chart, chartrec::kGrids2D + g * chartrec::kGridStyleSize, 0);
  }
  static void SetSeriesLineKind(ChartRecordHandle chart, SInt16 s, UInt8 kind) {
    ChartLine line = GetLineEntry(GetChartSeriesLines(chart), s);
    line.fill.kind = kind;
    SetLineEntry(GetChartSeriesLines(chart), s, line);
  }
  static Handle OptionsBlock(const std::vector<SInt16>& values) {
    Handle h = NewHandle(Size(values.size() * 2));
    std::memcpy(*h, values.data(), values.size() * 2);
    return h;
  }
  static ChartLabelTableHandle SeriesTable(const std::vector<std::vector<double>>& series) {
    ChartLabelTableHandle table = nullptr;
    EXPECT_EQ(NewChartLabelTable(nullptr, 0, &table), noErr);
    for (const std::vector<double>& values : series) {
      ChartSeriesEntry entry;
      entry.source = 1;
      entry.values = RealValues(values);
      EXPECT_EQ(AppendSeriesEntry(nullptr, entry, table), noErr);
    }
    return table;
  }
  static std::vector<SInt16> BlockValues(Handle h) {
    std::vector<SInt16> v(size_t(GetHandleSize(h) / 2));
    std::memcpy(v.data(), *h, v.size() * 2);
    return v;
  }
  // The pixel of value v on the value axis as the laid-out scale puts it:
  // its distance from the value origin.
  static SInt32 ValuePixels(ChartRecordHandle chart, double v) {
    return SInt32((v - ChartGetReal(chart, chartrec::kScaleMin)) *
                  ChartGetReal(chart, chartrec::kUnitsToPixels));
  }
};

// The options dialogs over a scripted form toolkit.
class LineAreaDialogTest : public LineAreaTest {
 protected:
  void SetUp() override {
    LineAreaTest::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    resFile_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(resFile_, 0);
    host_ = std::make_unique<hosttest::ScriptedHost>();
    toolkit_ = std::make_unique<hosttest::ScriptedFormToolkit>(*host_);
    toolkit_->AddForm("ct_LineChartOptions").AddForm("ct_AreaChartOptions");
    host_->On(204);      // enabling and disabling objects
    host_->Forward(47);  // formatting the axes' labels at each layout
    // The host's name comparison: "@" at the end of a pattern matches any
    // ending.
    host_->On(214, [](HostParamBlock* b) {
      const std::string text = hosttest::HostCall::Pascal(b->text, sizeof b->text);
      std::string pattern = HostBlockName(b);
      bool match = text == pattern;
      if (!pattern.empty() && pattern.back() == '@') {
        pattern.pop_back();
        match = text.compare(0, pattern.size(), pattern) == 0;
      }
      b->byte8 = match ? 1 : 0;
    });
  }
  void TearDown() override {
    if (toolkit_) {
      EXPECT_EQ(toolkit_->PendingSteps(), 0u);
    }
    toolkit_.reset();
    host_.reset();
    if (resFile_ > 0) CloseResFile(resFile_);
    platform::sim::ResetWindows();
    LineAreaTest::TearDown();
  }
  // A modal step ending with `object`; `longs` are what the person set
  // before it. What the dialog's variables held when the step began goes
  // to seen().
  void Step(const std::string& object, std::map<std::string, SInt32> longs, bool closing = false,
            bool cancelled = false) {
    hosttest::ScriptedFormToolkit::Step step;
    step.object = object;
    step.closing = closing;
    step.cancelled = cancelled;
    step.during = [this, longs](hosttest::ScriptedFormToolkit::Record& r) {
      seen_.push_back(r.longs);
      for (const auto& [name, value] : longs) r.longs[name] = value;
    };
    toolkit_->AddStep(std::move(step));
  }
  // The last enabling flag given to an object, -1 when none was.
  SInt32 LastFlag(const std::string& name) {
    const auto calls = host_->CallsOf(204);
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if ((*it)->Name() == name) return (*it)->in.byte8;
    return -1;
  }
  // The dialog's variables as the step `k` (0 the first) found them; a
  // variable never set reads -1.
  SInt32 Seen(size_t k, const std::string& name) const {
    if (k >= seen_.size()) return -1;
    const auto it = seen_[k].find(name);
    return it == seen_[k].end() ? -1 : it->second;
  }
  std::string OpenedTitle() {
    const auto* record = toolkit_->LastRecord();
    return record ? record->title : std::string();
  }
  std::string OpenedForm() {
    const auto* record = toolkit_->LastRecord();
    return record ? record->form : std::string();
  }
  static std::string Title(SInt16 item) {
    Str255 title;
    GetIndString(title, 14507, item);
    return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
  }
  SInt16 resFile_ = -1;
  std::unique_ptr<hosttest::ScriptedHost> host_;
  std::unique_ptr<hosttest::ScriptedFormToolkit> toolkit_;
  std::vector<std::map<std::string, SInt32>> seen_;
};

}  // namespace chart::test
