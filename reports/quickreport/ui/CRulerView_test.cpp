#include "reports/quickreport/ui/CRulerView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/system/VShape.h"
#include "platform/draw/GoldenImages.h"
#include "reports/quickreport/ui/QRUiTestSupport.h"

namespace quickreport {
namespace {

class RulerViewTest : public test::QRScreenTest {
 protected:
  // The ticks drawn, as their x from the band's start, and whether long.
  struct Tick {
    SInt32 x;
    bool longTick;
    bool operator==(const Tick&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Tick& t) {
      return os << t.x << (t.longTick ? "L" : "s");
    }
  };
  std::vector<Tick> Ticks(SInt32 bandLeft) const {
    std::vector<Tick> out;
    for (const auto& op : DrawnLines())
      out.push_back({op.pen.pnLoc.h - bandLeft, op.to.v - op.pen.pnLoc.v == 3});
    return out;
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    for (const Drawn& d : DrawnTexts()) out.push_back(d.text);
    return out;
  }
};

TEST_F(RulerViewTest, ScalesByUnit) {
  VPainter& painter = MakeWorld(200, 30);
  CRulerView ruler;
  ruler.GetHeight(painter);
  // The test font at 9 points.
  ASSERT_GT(ruler.GetLineHeight(), 0);
  constexpr SInt32 kLeft = 10;
  std::vector<Tick> points;
  for (SInt32 x : {10, 20, 30, 40, 60, 70, 80, 90, 110}) points.push_back({x, x == 20 || x == 70});
  std::vector<Tick> inches;
  for (SInt32 k = 1; k < 8; ++k) inches.push_back({9 * k, false});
  for (SInt32 k = 1; k < 8; ++k) inches.push_back({72 + 9 * k, false});
  // 72 x (0.25, 0.5, 0.75) / 2.54, then one centimetre on, truncated.
  const std::vector<Tick> centimetres = {{7, false},  {14, true}, {21, false},
                                         {35, false}, {42, true}, {49, false},
                                         {63, false}, {70, true}, {77, false}};
  struct Case {
    SInt16 unit;
    SInt32 width;
    std::vector<Tick> ticks;
    std::vector<std::string> labels;
  } cases[] = {
      // No tick at 50, 100 (labels stand for them) nor at 120, the end.
      {kQRRulerPoints, 120, points, {"50", "100"}},
      {kQRRulerInches, 150, inches, {"1", "2"}},
      {kQRRulerCentimetres, 80, centimetres, {"1", "2"}},
  };
  for (const Case& c : cases) {
    platform::sim::ClearPortDrawLog(world_);
    ruler.DrawScale(painter, VRect(kLeft, 2, c.width, 20), c.unit);
    EXPECT_EQ(Ticks(kLeft), c.ticks) << c.unit;
    EXPECT_EQ(Labels(), c.labels) << c.unit;
  }
}

TEST_F(RulerViewTest, ALabelReachingTheEndIsLeftOut) {
  VPainter& painter = MakeWorld(200, 30);
  CRulerView ruler;
  platform::sim::ClearPortDrawLog(world_);
  ruler.DrawScale(painter, VRect(0, 2, 110, 20), kQRRulerPoints);
  ASSERT_GT(ruler.GetDigitWidth(), 0);
  const SInt32 w = 3 * ruler.GetDigitWidth();
  // "100" starts at 100 - w / 2 and ends w later: in a band that ends there
  // it is left out, the ticks before the end are not.
  platform::sim::ClearPortDrawLog(world_);
  ruler.DrawScale(painter, VRect(0, 2, 100 - w / 2 + w, 20), kQRRulerPoints);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"50"}));
  EXPECT_EQ(Ticks(0).back().x, 90);
  platform::sim::ClearPortDrawLog(world_);
  ruler.DrawScale(painter, VRect(0, 2, 100 - w / 2 + w + 1, 20), kQRRulerPoints);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"50", "100"}));
}

TEST_F(RulerViewTest, TheHeightIsMeasuredOnce) {
  VPainter& painter = MakeWorld(40, 20);
  CRulerView ruler;
  EXPECT_EQ(ruler.GetLineHeight(), 0);
  const SInt16 first = ruler.GetHeight(painter);
  EXPECT_EQ(first, ruler.GetLineHeight() + 5);
  // A second call leaves the painter alone: measuring again would reset
  // it to the ruler font at 9.
  painter.SetFontSize(30);
  EXPECT_EQ(ruler.GetHeight(painter), first);
  EXPECT_EQ(painter.GetFontSize(), 30);
}

TEST_F(RulerViewTest, TheRulerMatchesTheGolden) {
  VPainter& painter = MakeWorld(160, 24);
  CRulerView ruler;
  const SInt16 height = ruler.GetHeight(painter);
  ruler.Draw(painter, VRect(0, 0, 160, height + 4), 20, kQRRulerCentimetres);
  platform::draw::test::ExpectPortMatchesGolden(world_, "ruler-centimetres", test::kQRGoldenFolder);
}

}  // namespace
}  // namespace quickreport
