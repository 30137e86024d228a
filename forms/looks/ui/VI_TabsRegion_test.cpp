// Where the base look's tabs may draw: the band and the selected tab, cut
// short before the scroll arrows by a zigzag, and the torn edge drawn
// along that cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_TabInfoBlock.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {
namespace {

std::vector<std::vector<UInt8>> RegionTitles(std::initializer_list<const char*> texts) {
  std::vector<std::vector<UInt8>> out;
  for (const char* t : texts) out.emplace_back(t, t + std::strlen(t));
  return out;
}

class TabsRegionTest : public platform::test::GWorldsTest {
 protected:
  void SetUp() override {
    platform::sim::RegisterTestFont();
    GetGWorld(&savedPort_, &savedDevice_);
    world_ = World(32, Rect{0, 0, 60, 160});
    SetGWorld(world_, nullptr);
    const Rect all = {0, 0, 60, 160};
    EraseRect(&all);
    TextFont(kTestFontFamily);
    TextSize(9);
  }
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    platform::sim::ResetFonts();
  }
  // A control of `titles` over r, its tab `current` (from 1) selected.
  static void Control(VIObj& control, std::initializer_list<const char*> titles, SInt16 current) {
    auto* tabs = new VI_TabInfoBlock;
    tabs->FillFromTitles(RegionTitles(titles), {}, current, 1, SInt16(titles.size()));
    control.items = tabs;
    control.ownsItems = 1;
  }

  VI_Handler look_{1};  // the base drawing, whatever the looks add
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

TEST_F(TabsRegionTest, TheBandStopsInAZigzagBeforeTheArrows) {
  VIObj control(kLookTabControl, Rect{5, 5, 55, 125});
  Control(control, {"First", "Second", "Third", "Fourth", "Fifth"}, 1);
  look_.LayoutTabs(control);
  const VI_TabInfoBlock& t = *VI_TabsOf(control);
  ASSERT_TRUE(t.scrollArrowsShown);
  RgnHandle region = VI_TabsClipRegion(control);
  ASSERT_NE(region, nullptr);
  const SInt16 x0 = SInt16(t.backArrowRect.left - 5);
  const SInt16 top = t.bandRect.top;
  struct Probe {
    SInt16 h, v;
    bool inside;
  } probes[] = {
      // Run 1 at x0, run 2 one further right, run 3 back, run 4 one left.
      {SInt16(x0 - 1), top, true},
      {x0, top, false},
      {x0, SInt16(top + 3), true},
      {SInt16(x0 + 1), SInt16(top + 3), false},
      {SInt16(x0 - 1), SInt16(top + 6), true},
      {x0, SInt16(top + 6), false},
      {SInt16(x0 - 2), SInt16(top + 9), true},
      {SInt16(x0 - 1), SInt16(top + 9), false},
      // Never under the arrows nor below the band, the selected first tab's
      // extra row aside.
      {SInt16(t.backArrowRect.left + 2), SInt16(top + 4), false},
      {t.bandRect.left, t.bandRect.bottom, true},
      {t.bandRect.left, SInt16(t.bandRect.bottom + 1), false},
      {SInt16(x0 - 1), t.bandRect.bottom, true},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(PtInRgn(Point{p.v, p.h}, region), p.inside) << "at h " << p.h << ", v " << p.v;
  DisposeRgn(region);

  look_.DrawObject(control, 0, false, false);
  platform::draw::test::ExpectPortMatchesGolden(world_, "tab-control-torn",
                                                "forms/looks/ui/testdata/golden");
}

TEST_F(TabsRegionTest, WithoutArrowsTheBandAndTheSelectedTab) {
  VIObj control(kLookTabControl, Rect{5, 5, 55, 155});
  Control(control, {"A", "BB"}, 2);
  look_.LayoutTabs(control);
  const VI_TabInfoBlock& t = *VI_TabsOf(control);
  ASSERT_FALSE(t.scrollArrowsShown);
  const Rect& selected = t.GetTab(1)->rect;
  // Within the current clip: a clip that stops short of the band's end
  // stops the region too.
  const Rect clip = {0, 0, 60, 100};
  ClipRect(&clip);
  RgnHandle region = VI_TabsClipRegion(control);
  ASSERT_NE(region, nullptr);
  EXPECT_TRUE(PtInRgn(Point{SInt16(selected.bottom - 1), selected.left}, region))
      << "the selected tab's row below the band";
  EXPECT_FALSE(PtInRgn(Point{SInt16(selected.bottom - 1), SInt16(selected.left - 1)}, region));
  EXPECT_TRUE(PtInRgn(Point{t.bandRect.top, SInt16(t.bandRect.left)}, region));
  EXPECT_FALSE(PtInRgn(Point{t.bandRect.top, 120}, region)) << "outside the clip";
  DisposeRgn(region);
  const Rect all = {-32000, -32000, 32000, 32000};
  ClipRect(&all);
  VIObj none(kLookPushButton, Rect{5, 5, 55, 155});
  EXPECT_EQ(VI_TabsClipRegion(none), nullptr) << "no tabs, no region";
}

// Pictures of 12 x 10 (reference 1) and 20 x 16 (reference 2); what was drawn.
struct DrawnPicture {
  SInt32 reference;
  Rect box;
  bool enabled;
};
std::vector<DrawnPicture> gDrawnPictures;
void ScriptedPictureSize(SInt32 reference, SInt16* height, SInt16* width) {
  *height = reference == 2 ? 16 : 10;
  *width = reference == 2 ? 20 : 12;
}
void ScriptedDrawPicture(SInt32 reference, const Rect& r, bool enabled) {
  gDrawnPictures.push_back({reference, r, enabled});
}

TEST_F(TabsRegionTest, TabPicturesWidenTheirTabsAndAreDrawnBeforeTheTitles) {
  TabPictureHooks().pictureSize = ScriptedPictureSize;
  TabPictureHooks().drawPicture = ScriptedDrawPicture;
  gDrawnPictures.clear();
  VIObj control(kLookTabControl, Rect{5, 5, 55, 155});
  auto* tabs = new VI_TabInfoBlock;
  control.items = tabs;
  control.ownsItems = 1;
  tabs->SetTabCount(3);
  static const unsigned char kA[] = {1, 'A'};
  tabs->SetTab(0, kA, true, true, 1);
  tabs->SetTab(1, nullptr, false, false, 2);
  tabs->SetTab(2, kA, false, true, 0);
  EXPECT_EQ(tabs->tabsWithPicture, 2);
  EXPECT_EQ(tabs->widestPicture, 20);
  EXPECT_EQ(tabs->highestPicture, 16);
  look_.LayoutTabs(control);
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 line = SInt16(info.ascent + info.descent + info.leading);
  EXPECT_EQ(tabs->tabHeight, std::max<SInt16>(line, 18) + 7) << "as high as the highest picture";
  const SInt32 a = TextWidth(kA, 1, 1) + 2;
  struct Width {
    SInt16 tab;
    SInt32 inner;  // the tab's width less its 8 pixels of edges
  } widths[] = {{0, a + 12 + 4}, {1, 20}, {2, a}};
  for (const Width& w : widths) {
    const Rect& r = tabs->GetTab(w.tab)->rect;
    // The selected first tab is 2 wider on each side.
    EXPECT_EQ(r.right - r.left, w.inner + 8 + (w.tab == 0 ? 4 : 0)) << "tab " << w.tab;
  }
  look_.DrawObject(control, 0, false, false);
  ASSERT_EQ(gDrawnPictures.size(), 2u);
  EXPECT_EQ(gDrawnPictures[0].reference, 1);
  EXPECT_TRUE(gDrawnPictures[0].enabled);
  EXPECT_EQ(gDrawnPictures[0].box.left, tabs->GetTab(0)->rect.left + 4);
  EXPECT_EQ(gDrawnPictures[1].reference, 2);
  EXPECT_FALSE(gDrawnPictures[1].enabled) << "a disabled tab's picture is dimmed";
  TabPictureHooks() = VITabPictureHooks{};
}

}  // namespace
}  // namespace forms
