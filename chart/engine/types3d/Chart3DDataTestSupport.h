// For the tests of the 3D surface, triangle and spike charts: counts of what
// a drawing left in the world's draw log, the screen point of a model point
// under the chart's projection, a chart seen straight from the front (both
// view angles 0: no rotation, scale 1), and a fixture that runs the options
// dialogs on a scripted form toolkit with the application's resources open
// (the dialogs' titles are items of 'STR#' 14507).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "chart/engine/types3d/Chart3DTestSupport.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"

namespace chart::test {

class Chart3DDataTest : public Chart3DTest {
 protected:
  struct Counts {
    size_t polygons = 0;
    std::vector<Rect> rects;
  };
  static Counts*& Counting() {
    static Counts* counts = nullptr;
    return counts;
  }
  static void CountPoly(GrafVerb verb, PolyHandle poly) {
    if (Counting() != nullptr && verb == kQDGrafVerbFill) ++Counting()->polygons;
    StdPoly(verb, poly);
  }
  static void CountRect(GrafVerb verb, const Rect* r) {
    if (Counting() != nullptr && verb == kQDGrafVerbPaint && r != nullptr)
      Counting()->rects.push_back(*r);
    StdRect(verb, r);
  }
  template <typename Draw>
  Counts Counted(Draw&& draw) {
    World(160, 120);
    CQDProcs procs;
    SetStdCProcs(&procs);
    procs.polyProc = CountPoly;
    procs.rectProc = CountRect;
    Counts counts;
    Counting() = &counts;
    SetPortGrafProcs(world_, &procs);
    draw();
    SetPortGrafProcs(world_, nullptr);
    Counting() = nullptr;
    return counts;
  }

  // The operations of a kind (and verb) the world logged since it was
  // cleared.
  std::vector<platform::sim::DrawOperation> Logged(platform::sim::DrawKind kind,
                                                   GrafVerb verb) const {
    std::vector<platform::sim::DrawOperation> out;
    for (const auto& op : platform::sim::PortDrawLog(world_))
      if (op.kind == kind && op.verb == verb) out.push_back(op);
    return out;
  }
  // Runs `draw` in a fresh white world through counting bottlenecks and
  // answers the polygons it filled (the faces) or the bounds of the
  // rectangles it painted (the handles). The port's own draw log keeps only
  // its last entries, too few for a chart's faces.
  template <typename Draw>
  size_t FacesOf(Draw&& draw) {
    return Counted(draw).polygons;
  }
  template <typename Draw>
  std::vector<Rect> HandlesOf(Draw&& draw) {
    return Counted(draw).rects;
  }
  // The centre of a handle square (painted from (v - 3, h - 3)).
  static Point HandleCentre(const Rect& r) { return Point{SInt16(r.top + 3), SInt16(r.left + 3)}; }

  // A scale of its own (no automatic ends), the chart laid out again.
  void FixedScale(ChartRecordHandle chart, double lo, double hi) {
    ChartSetByte(chart, chartrec::kAutoMin, 0);
    ChartSetByte(chart, chartrec::kAutoMax, 0);
    ChartSetReal(chart, chartrec::kScaleMin, lo);
    ChartSetReal(chart, chartrec::kScaleMax, hi);
    LayoutChart(area(), chart);
  }
  // An option record's values as the messages carry them (host order).
  static std::vector<SInt16> OptionValues(Handle options) {
    std::vector<SInt16> v;
    if (options == nullptr) return v;
    const SInt16* words = reinterpret_cast<const SInt16*>(*options);
    for (Size i = 0; i < GetHandleSize(options) / 2; ++i) v.push_back(words[i]);
    return v;
  }
  // Both view angles 0 and the chart laid out again.
  void SeenFromTheFront(ChartRecordHandle chart) {
    ChartSet32(chart, chartrec::kViewAngleH, 0);
    ChartSet32(chart, chartrec::kViewAngleV, 0);
    LayoutChart(area(), chart);
  }
  static Chart3DProjection ProjectionOf(ChartRecordHandle chart) {
    Chart3DProjection p;
    ReadChart3DProjection(chart, &p);
    return p;
  }
  // The model height of a value over the chart's scale (model units).
  static Fixed HeightOf(ChartRecordHandle chart, double value) {
    const Chart3DProjection p = ProjectionOf(chart);
    const double lo = ChartGetReal(chart, chartrec::kScaleMin);
    const double hi = ChartGetReal(chart, chartrec::kScaleMax);
    return Fixed(std::trunc((value - lo) * double(p.yMax - p.yMin) / (hi - lo)));
  }
  Point ScreenOf(ChartRecordHandle chart, Fixed x, Fixed y, Fixed z) {
    const Chart3DProjection p = ProjectionOf(chart);
    Point out{0, 0};
    Chart3DProjectPoint(area(), ChartPoint3D{x, y, z}, &out, p);
    return out;
  }

  // Hit-tests a point of the chart's own (unmoved) geometry in a world.
  SInt32 HitAt(ChartRecordHandle chart, Point where) {
    World(160, 120);
    SInt32 id = 0;
    EXPECT_EQ(HitTestChart(area(), &id, where, chart), noErr);
    return id;
  }

  // The chart drawn as a chart area places it, then its selection's marks
  // at the same place, and the world compared with the golden.
  void ExpectChartAndSelectionGolden(ChartRecordHandle chart, const std::string& golden) {
    GWorldPtr world = DrawIntoWorld(chart);
    const Rect total = GetChartTotalRect(chart);
    EXPECT_EQ(DrawChartSelection(area(), SInt16(-total.left), SInt16(-total.top), chart), noErr);
    platform::draw::test::ExpectPortMatchesGolden(world, golden, k3DGoldens);
  }
  // Every face entry a colour of its own (cycling through a light palette),
  // so that a golden shows which face is which.
  static void ColourFaces(ChartRecordHandle chart) {
    static const SInt32 kPalette[] = {0xF0C080, 0x80E0A0, 0x8080F0, 0x60C0F0, 0xC0A0E0,
                                      0xA0A0A0, 0x40D0D0, 0xF080C0, 0xD0F060};
    Handle fills = GetChartSeriesFills(chart);
    for (SInt16 e = 1; e <= ChartAttributeCount(fills); ++e)
      SetFillEntry(fills, e, Colour(kPalette[(e - 1) % 9]));
  }
  // A fill of kind 1 in a colour of its own, to tell entries apart.
  static ChartFill Colour(SInt32 packed) {
    ChartFill f;
    f.kind = 1;
    f.color = packed;
    f.value = 10000;
    return f;
  }
};

// The options dialogs over a scripted form toolkit: the forms the types
// open are known to it, 215 and 216 (the dialog's context) are accepted,
// and the application's resources are open for the titles.
class Chart3DDialogTest : public Chart3DDataTest {
 protected:
  void SetUp() override {
    Chart3DDataTest::SetUp();
    const char* path = std::getenv("Q7_RESOURCE_FILE");
    std::string file = path != nullptr ? path : "";
    if (file.empty()) {
      std::error_code error;
      const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
      file = (exe.parent_path() / "../../../resources/Q7Server.rsrc").string();
    }
    resFile_ = platform::OpenResFileAtPath(file, fsRdPerm);
    ASSERT_GT(resFile_, 0) << "cannot open " << file;
    host_ = std::make_unique<hosttest::ScriptedHost>();
    toolkit_ = std::make_unique<hosttest::ScriptedFormToolkit>(*host_);
    host_->On(215).On(216);
    // Labels laid out again after an accepted dialog format their values
    // through the fixture's formatting host.
    host_->Forward(47);
    for (const char* form : {"ct_3DSurfaceOptions", "ct_3DTriangleOptions", "ct_3DSpikeOptions"})
      toolkit_->AddForm(form);
  }
  void TearDown() override {
    if (toolkit_) {
      EXPECT_EQ(toolkit_->PendingSteps(), 0u);
    }
    if (host_) {
      for (const std::string& line : host_->Unexpected()) ADD_FAILURE() << line;
    }
    toolkit_.reset();
    host_.reset();
    if (resFile_ > 0) CloseResFile(resFile_);
    Chart3DDataTest::TearDown();
  }
  // One step that ends the dialog: accepted (after `during` set the
  // person's values) or cancelled.
  void Accept(std::function<void(hosttest::ScriptedFormToolkit::Record&)> during = {}) {
    hosttest::ScriptedFormToolkit::Step step;
    step.object = "bOK";
    step.closing = true;
    step.during = std::move(during);
    toolkit_->AddStep(step);
  }
  void Cancel() {
    hosttest::ScriptedFormToolkit::Step step;
    step.object = "bCancel";
    step.closing = true;
    step.cancelled = true;
    toolkit_->AddStep(step);
  }
  hosttest::ScriptedFormToolkit::Record* Dialog() { return toolkit_->LastRecord(); }

  std::unique_ptr<hosttest::ScriptedHost> host_;
  std::unique_ptr<hosttest::ScriptedFormToolkit> toolkit_;
  SInt16 resFile_ = -1;
};

}  // namespace chart::test
