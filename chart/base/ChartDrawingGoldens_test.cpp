// Pixels of the chart utilities against checked-in images
// (chart/base/testdata/golden, listed in its README.md).
#include <gtest/gtest.h>

#include <string>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartModuleResources.h"
#include "chart/base/ChartTextEdit.h"
#include "chart/base/ChartUtilitiesTestSupport.h"
#include "framework/system/AppResourcesFixture.h"
#include "platform/FixedMath.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextEdit.h"

namespace chart::test {
namespace {

constexpr const char* kChartGoldens = "chart/base/testdata/golden";

class DrawingGoldensTest : public AppResourcesTest {
 protected:
  void SetUp() override {
    AppResourcesTest::SetUp();
    platform::sim::RegisterTestFont();
    globals_ = std::make_unique<ChartGlobals>();
    ChartInitDisplayGlobals(globals_.get());
    gChartGlobals = globals_.get();
    area_ = std::make_unique<ChartArea>();
    ChartInitCoordinates(area_.get());
  }
  void TearDown() override {
    gChartGlobals = nullptr;
    platform::sim::ResetPorts();
    platform::sim::ResetFonts();
    AppResourcesTest::TearDown();
  }
  GWorldPtr NewWorld(SInt16 depth, const Rect& bounds) {
    GWorldPtr world = nullptr;
    EXPECT_EQ(NewGWorld(&world, depth, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
    EraseRect(&bounds);
    return world;
  }
  std::unique_ptr<ChartGlobals> globals_;
  std::unique_ptr<ChartArea> area_;
};

// A wedge of an ellipse and an open polygon, drawn through the document
// coordinates of an area whose origin sits at pixel (4, 60): at zoom 2 the
// same document draws twice as large.
TEST_F(DrawingGoldensTest, AnArcAndAPolygonInDocumentCoordinatesAtTwoZooms) {
  struct Case {
    Fixed zoom;
    const char* golden;
  } cases[] = {{kFixed1, "chart-arc-polygon-zoom-1"}, {2 * kFixed1, "chart-arc-polygon-zoom-2"}};
  for (const Case& c : cases) {
    const Rect bounds{0, 0, 64, 96};
    GWorldPtr world = NewWorld(32, bounds);
    ChartSetZoom(area_.get(), c.zoom);
    ChartSetOrigin(area_.get(), 4, 60);
    ChartSetDocOrigin(area_.get(), 0, 0);
    ChartSetPenWidth(area_.get(), 1024);
    // The wedge: centre (20, 14) points, radii 16 and 10, from 0 over 270
    // degrees in 18 steps, closed with a hidden pen.
    ChartForeColorPacked(0x000000FF);  // red
    ChartDrawArc(area_.get(), 20 * 1024, 14 * 1024, 10 * 1024, 16 * 1024, 0, 270, 18, false);
    // The polygon: three points and the line back hidden (open).
    Handle points = nullptr;
    ASSERT_EQ(ChartNewPointList(0, &points), noErr);
    const ChartDocPoint corners[] = {
        {2 * 1024, 2 * 1024}, {24 * 1024, 10 * 1024}, {4 * 1024, 40 * 1024}};
    for (const ChartDocPoint& p : corners)
      ASSERT_EQ(ChartAppendPoint(area_.get(), p, points), noErr);
    ChartForeColorPacked(0x00FF0000);  // blue
    ChartSetPenWidth(area_.get(), 2048);
    ChartDrawPolygon(area_.get(), false, points);
    ChartForeBlack();
    ChartDisposeHandle(&points);
    platform::draw::test::ExpectPortMatchesGolden(world, c.golden, kChartGoldens);
    DisposeGWorld(world);
  }
}

TEST_F(DrawingGoldensTest, TheZoomBoxIconSitsAtTheRightOfTheAreasMenuBar) {
  const Rect bounds{0, 0, 20, 48};
  GWorldPtr world = NewWorld(32, bounds);
  const Rect light{0, 0, 20, 48};
  PenPatGray();
  PaintRect(&light);
  PenPatBlack();
  area_->areaRect = Rect{2, 2, 18, 46};
  FrameRect(&area_->areaRect);
  DrawZoomBoxIcon(area_.get());
  platform::draw::test::ExpectPortMatchesGolden(world, "chart-zoom-box", kChartGoldens);
  DisposeGWorld(world);
}

// The same record drawn through the wrapper into a 1-bit and a 32-bit world
// (the wrapper points the record at each in turn).
TEST_F(DrawingGoldensTest, TextThroughAWrapperDrawsInEveryWorld) {
  const Rect bounds{0, 0, 40, 72};
  GWorldPtr deep = NewWorld(32, bounds);
  TextFont(kTestFontFamily);
  TextSize(12);
  const Rect r{4, 4, 36, 68};
  TEHandle te = ChartTEStyleNew(area_.get(), &r, &r);
  ASSERT_NE(te, nullptr);
  const std::string text = "Q7 chart";
  TESetText(text.data(), SInt32(text.size()), te);
  TextStyle red;
  red.tsColor = RGBColor{0xFFFF, 0, 0};
  ChartTESetSelect(area_.get(), false, 3, 8, te);
  ChartTESetStyle(area_.get(), false, doColor, &red, te);
  ChartTESetFace(area_.get(), false, 31, bold, te);
  ChartTEUpdate(area_.get(), &r, te);
  platform::draw::test::ExpectPortMatchesGolden(deep, "chart-text-32-bit", kChartGoldens);

  GWorldPtr flat = NewWorld(1, bounds);
  ChartTEUpdate(area_.get(), &r, te);
  EXPECT_EQ((*te)->inPort, nullptr);
  platform::draw::test::ExpectPortMatchesGolden(flat, "chart-text-1-bit", kChartGoldens);
  ChartTEDispose(area_.get(), &te);
  DisposeGWorld(flat);
  DisposeGWorld(deep);
}

}  // namespace
}  // namespace chart::test
