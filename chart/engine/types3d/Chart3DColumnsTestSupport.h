// For tests of the 3D column, line and area charts: the 3D fixture with the
// chart's projection read back, model points (in pixels) turned into screen
// points through the frame's own projection, a box seen straight on whose
// model coordinates are the screen's, heights of values as the types map
// them, the saved tail of a document of the other byte order, and a golden
// drawn with the selection marks.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "chart/engine/types3d/Chart3DTestSupport.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/draw/GoldenImages.h"

namespace chart::test {

class Chart3DBoxTest : public Chart3DTest {
 protected:
  // A port to record the probes' regions in.
  void SetUp() override {
    Chart3DTest::SetUp();
    World(400, 300);
  }
  static double Px(Fixed f) { return Fix2X(f); }
  static Chart3DProjection Projection(ChartRecordHandle chart) {
    Chart3DProjection p;
    ReadChart3DProjection(chart, &p);
    return p;
  }
  // A rectangle as a line, for comparisons.
  static std::string RectText(const Rect& r) {
    return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) +
           "," + std::to_string(r.right);
  }
  // A model point given in pixels on the chart's screen.
  Point Screen(ChartRecordHandle chart, double x, double y, double z) {
    Point p{0, 0};
    Chart3DProjectPoint(area(), ChartPoint3D{X2Fix(x), X2Fix(y), X2Fix(z)}, &p, Projection(chart));
    return p;
  }
  // The model height of a value: yMin + (v - scaleMin) x (yMax - yMin) /
  // (scaleMax - scaleMin) above the scale's minimum, else the floor.
  static double HeightOf(ChartRecordHandle chart, double value) {
    const Chart3DProjection p = Projection(chart);
    const double lo = ChartGetReal(chart, chartrec::kScaleMin);
    const double hi = ChartGetReal(chart, chartrec::kScaleMax);
    if (!(value > lo)) return Px(p.yMin);
    return Px(p.yMin) + (value - lo) * Px(p.yMax - p.yMin) / (hi - lo);
  }
  // The box seen straight on (Chart3DWriteStraightBox), value scale lo to hi.
  static void StraightBox(ChartRecordHandle chart, double lo, double hi) {
    Chart3DWriteStraightBox(chart, lo, hi);
  }
  // The value scale fixed from lo to hi (no automatic ends), laid out again.
  void FixScale(ChartRecordHandle chart, double lo, double hi) {
    ChartSetByte(chart, chartrec::kAutoMin, 0);
    ChartSetByte(chart, chartrec::kAutoMax, 0);
    ChartSetReal(chart, chartrec::kScaleMin, lo);
    ChartSetReal(chart, chartrec::kScaleMax, hi);
    LayoutChart(area(), chart);
  }
  // A saved tail as a document of the other byte order holds it: the
  // 16-bit fields at the offsets given swapped.
  static void SwapTail16(Handle saved, std::initializer_list<Size> offsets) {
    UInt8* b = reinterpret_cast<UInt8*>(*saved);
    for (Size o : offsets) std::swap(b[o], b[o + 1]);
  }
  // Each series' faces in a colour of its own (the front as it is, the top
  // lighter, the side darker), so that a golden shows which face is which.
  // `codes` are the type's external face codes: front, top, side.
  void PaintFaces(ChartRecordHandle chart, std::initializer_list<SInt16> codes) {
    static const SInt32 kColours[3][3] = {{0x3030C0, 0x8080F0, 0x101080},
                                          {0x30A030, 0x80E080, 0x106010},
                                          {0xC07030, 0xF0B080, 0x804010}};
    const SInt32 n = ChartValueTableCount(GetChartSeriesTitles(chart));
    for (SInt32 s = 1; s <= n && s <= 3; ++s) {
      int shade = 0;
      for (SInt16 code : codes) {
        ChartFill fill;
        fill.kind = 1;
        fill.value = 10000;
        fill.color = kColours[s - 1][shade++];
        (void)SetChartFill(area(), 8, s * 100 + code, 1 | 4, fill, chart);
      }
    }
  }
  // The chart and its selection marks drawn at (0, 0), compared with the
  // golden.
  void ExpectChartGoldenWithSelection(ChartRecordHandle chart, const std::string& golden,
                                      SInt16 width = 160, SInt16 height = 120) {
    GWorldPtr world = DrawIntoWorld(chart, width, height);
    EXPECT_EQ(DrawChartSelection(area(), 0, 0, chart), noErr);
    platform::draw::test::ExpectPortMatchesGolden(world, golden, k3DGoldens);
  }
};

}  // namespace chart::test
