#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler_Platinum.h"
#include "forms/looks/ui/VI_TabInfoBlock.h"
#include "forms/looks/ui/VI_TabPictures.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {
namespace {

constexpr const char* kTabGoldens = "forms/looks/ui/testdata/golden";

// Titles of the test font at size 9 ('b' is 5 pixels wide): 30, 40 and 50
// pixels.
const char* const kTabTitles[] = {"bbbbbb", "bbbbbbbb", "bbbbbbbbbb"};

RGBColor TabGrey(UInt16 v) { return RGBColor{v, v, v}; }

// Every picture reference stands for a 20 x 20 picture, drawn as a black
// square so a test sees where it went.
void MeasureTabSquare(SInt32, SInt16* height, SInt16* width) { *height = *width = 20; }
// The references drawn and whether enabled, as the hook heard them.
std::vector<std::pair<SInt32, bool>> gTabPicturesDrawn;
void DrawTabSquare(SInt32 reference, const Rect& r, bool enabled) {
  gTabPicturesDrawn.emplace_back(reference, enabled);
  const Rect square = {r.top, r.left, SInt16(r.top + 20), SInt16(r.left + 20)};
  const RGBColor black = {0, 0, 0};
  RGBForeColor(&black);
  PaintRect(&square);
}

class PlatinumTabsTest : public platform::test::GWorldsTest {
 protected:
  void SetUp() override {
    platform::sim::RegisterTestFont();
    GetGWorld(&savedPort_, &savedDevice_);
    world_ = World(32, Rect{0, 0, 120, 320});
    SetGWorld(world_, nullptr);
    const Rect all = {0, 0, 120, 320};
    EraseRect(&all);
    TextFont(kTestFontFamily);
    TextSize(9);
    savedHooks_ = TabPictureHooks();
  }
  void TearDown() override {
    TabPictureHooks() = savedHooks_;
    SetGWorld(savedPort_, savedDevice_);
    platform::sim::ResetFonts();
  }

  // A tab control over r with the three titles (or pictures), `selected`
  // its selected tab.
  VIObj& Control(const Rect& r, SInt16 selected, bool pictures = false, SInt16 count = 3) {
    auto* tabs = new VI_TabInfoBlock;
    tabs->SetTabCount(count);
    for (SInt16 i = 0; i < count; ++i) {
      Str255 title;
      title[0] = UInt8(std::strlen(kTabTitles[i % 3]));
      std::memcpy(title + 1, kTabTitles[i % 3], title[0]);
      tabs->SetTab(i, title, i == selected, true, pictures ? 128 + i : 0);
    }
    tabs->selectedTab = selected;
    controls_.emplace_back(new VIObj(kLookTabControl, r));
    VIObj& control = *controls_.back();
    control.items = tabs;
    control.ownsItems = 1;
    control.justification = 9;
    return control;
  }
  static VI_TabInfoBlock& Tabs(VIObj& control) { return *VI_TabsOf(control); }

  RGBColor Pixel(SInt16 h, SInt16 v) {
    RGBColor c;
    GetCPixel(h, v, &c);
    return c;
  }
  // A point as (h, v).
  struct At {
    SInt16 h, v;
  };
  void ExpectPixels(const char* what, std::initializer_list<std::pair<At, RGBColor>> table) {
    for (const auto& [at, expected] : table) {
      const RGBColor got = Pixel(at.h, at.v);
      EXPECT_TRUE(got.red == expected.red && got.green == expected.green &&
                  got.blue == expected.blue)
          << what << " at (" << at.h << ", " << at.v << "): " << std::hex << got.red << " "
          << got.green << " " << got.blue << " instead of " << expected.red << " " << expected.green
          << " " << expected.blue;
    }
  }

  VI_Handler_Platinum look_;
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
  VITabPictureHooks savedHooks_;
  std::vector<std::unique_ptr<VIObj>> controls_;
};

TEST_F(PlatinumTabsTest, TabsAreLaidOutAlongTheTopEdgeWithTheSelectedTabRaised) {
  for (const char* title : kTabTitles)
    ASSERT_EQ(TextWidth(title, 0, SInt16(std::strlen(title))) % 10, 0) << "test font widths";
  struct Case {
    const char* name;
    SInt16 width, selected;
    // Expected: tab rectangles' left and right, last visible, arrows.
    SInt16 lefts[3], rights[3];
    SInt16 lastVisible;
    bool arrows;
  } cases[] = {
      // Total (32 + 8) + (42 + 8) + (52 + 8) + 4 - 2 = 152: everything fits;
      // tabs at L + 2 of 40, 50 and 60 pixels, touching; the selected one 2
      // wider on each side.
      {"300 pixels, first selected", 300, 0, {0, 42, 92}, {44, 92, 152}, 2, false},
      {"300 pixels, middle selected", 300, 1, {2, 40, 92}, {42, 94, 152}, 2, false},
      // The third tab passes the band's right (130): arrows; the first tab
      // whose right passes 130 - 37 = 93 becomes the last visible one.
      {"130 pixels", 130, 0, {0, 42, 92}, {44, 92, 152}, 2, true},
      {"130 pixels, the raised middle tab passes 93", 130, 1, {2, 40, 92}, {42, 94, 152}, 1, true},
  };
  for (const Case& c : cases) {
    VIObj& control = Control(Rect{10, 0, 110, c.width}, c.selected);
    look_.LayoutTabs(control);
    VI_TabInfoBlock& t = Tabs(control);
    // The test font at 9: lines of 10; d = 10, tab height 20.
    EXPECT_EQ(t.tabHeight, 20) << c.name;
    EXPECT_EQ(t.bandRect.top, 10) << c.name;
    EXPECT_EQ(t.bandRect.bottom, 30) << c.name;
    EXPECT_EQ(t.paneRect.top, 30) << c.name;
    EXPECT_EQ(t.paneRect.bottom, 110) << c.name;
    EXPECT_EQ(t.orientation, 0) << c.name;
    EXPECT_EQ(control.justification, 0) << c.name << ": the alignment is always reset";
    EXPECT_EQ(t.textSize, 9) << c.name;
    EXPECT_EQ(t.firstVisibleTab, 0) << c.name;
    EXPECT_EQ(t.lastVisibleTab, c.lastVisible) << c.name;
    EXPECT_EQ(bool(t.scrollArrowsShown), c.arrows) << c.name;
    EXPECT_EQ(t.titlesHidden, 0) << c.name;
    for (SInt16 i = 0; i < 3; ++i) {
      const Rect& r = t.GetTab(i)->rect;
      EXPECT_EQ(r.left, c.lefts[i]) << c.name << " tab " << i;
      EXPECT_EQ(r.right, c.rights[i]) << c.name << " tab " << i;
      EXPECT_EQ(r.top, i == c.selected ? 10 : 12) << c.name << " tab " << i;
      EXPECT_EQ(r.bottom, i == c.selected ? 31 : 30) << c.name << " tab " << i;
    }
    if (c.arrows) {
      EXPECT_EQ(t.backArrowRect.left, c.width - 32) << c.name;
      EXPECT_EQ(t.backArrowRect.right, c.width - 16) << c.name;
      EXPECT_EQ(t.forwardArrowRect.left, c.width - 16) << c.name;
      EXPECT_EQ(t.forwardArrowRect.right, c.width) << c.name;
      EXPECT_EQ(t.forwardArrowRect.top, 10) << c.name;
      EXPECT_EQ(t.forwardArrowRect.bottom, 26) << c.name;
    }
  }
}

TEST_F(PlatinumTabsTest, ClicksAreFoundInThisLooksLayout) {
  // The tabs reach down to the band's bottom at 30 (20 high bands, where
  // the base's are 17): a press at 28 is on the third tab.
  VIObj& control = Control(Rect{10, 0, 110, 300}, 0);
  look_.TrackTabClick(control, Point{28, 120});
  EXPECT_EQ(control.result, 2);
  EXPECT_EQ(Tabs(control).selectedTab, 2);
  EXPECT_EQ(Tabs(control).GetTab(2)->rect.top, 10) << "laid out again, raised";
  look_.TrackTabClick(control, Point{11, 20});
  EXPECT_EQ(control.result, -1) << "above an unselected tab";

  // In 130 pixels the last tab is already the last visible one but lies
  // under the arrows: the forward arrow moves the band tab by tab until it
  // is clear of them (at 98), here two tabs; laid out again, it starts the
  // band.
  VIObj& narrow = Control(Rect{10, 0, 110, 130}, 0);
  look_.TrackTabClick(narrow, Point{15, 120});
  EXPECT_EQ(narrow.result, -1);
  EXPECT_EQ(Tabs(narrow).firstVisibleTab, 2);
  look_.LayoutTabs(narrow);
  EXPECT_EQ(Tabs(narrow).GetTab(2)->rect.left, 2);
  EXPECT_TRUE(Tabs(narrow).scrollArrowsShown) << "scrolled: the way back stays";
  look_.TrackTabClick(narrow, Point{15, 100});
  EXPECT_EQ(Tabs(narrow).firstVisibleTab, 1) << "the back arrow";
}

TEST_F(PlatinumTabsTest, PicturesWidenTabsAndTabsThatDoNotFitShowTheirPicturesOnly) {
  TabPictureHooks().pictureSize = MeasureTabSquare;
  TabPictureHooks().drawPicture = DrawTabSquare;
  // A font 12 pixels high (the test font at 11) and pictures 20 high: d =
  // 22, tab height 32; unselected tabs 30 high, the selected one 33.
  TextSize(11);
  VIObj& wide = Control(Rect{0, 0, 110, 310}, 0, true);
  Tabs(wide).highestPicture = 20;
  look_.LayoutTabs(wide);
  VI_TabInfoBlock& t = Tabs(wide);
  EXPECT_EQ(t.tabHeight, 32);
  EXPECT_EQ(t.GetTab(0)->rect.bottom - t.GetTab(0)->rect.top, 33);
  EXPECT_EQ(t.GetTab(1)->rect.bottom - t.GetTab(1)->rect.top, 30);
  EXPECT_EQ(t.titlesHidden, 0);
  // Title, picture and the 4 pixels between them: the second tab is its
  // title's width + 2, the picture's 20, 4 and 8 wide.
  const SInt16 title = TextWidth(kTabTitles[1], 0, SInt16(std::strlen(kTabTitles[1])));
  EXPECT_EQ(t.GetTab(1)->rect.right - t.GetTab(1)->rect.left, title + 2 + 20 + 4 + 8);
  EXPECT_EQ(GetPortTextSize(world_), 11) << "the text size put back";

  // 130 pixels: with titles they do not fit; pictures only (3 x 28 + 4 - 2
  // = 86) do, so the titles are hidden and there is no arrow.
  TextSize(9);
  VIObj& narrow = Control(Rect{0, 0, 110, 130}, 1, true);
  Tabs(narrow).highestPicture = 20;
  Tabs(narrow).GetTab(2)->enabled = 0;
  gTabPicturesDrawn.clear();
  look_.LayoutTabs(narrow);
  VI_TabInfoBlock& n = Tabs(narrow);
  EXPECT_EQ(n.titlesHidden, 1);
  EXPECT_FALSE(n.scrollArrowsShown);
  EXPECT_EQ(n.lastVisibleTab, 2);
  EXPECT_EQ(n.GetTab(0)->rect.left, 2);
  EXPECT_EQ(n.GetTab(0)->rect.right, 30);
  EXPECT_EQ(n.GetTab(2)->rect.left, 58);
  EXPECT_EQ(n.GetTab(2)->rect.right, 86);
  look_.DrawTabControl(narrow);
  // The pictures at the content box's top left (tab inset by 4); no title.
  const Rect& first = n.GetTab(0)->rect;
  EXPECT_EQ(gTabPicturesDrawn,
            (std::vector<std::pair<SInt32, bool>>{{128, true}, {129, true}, {130, false}}))
      << "each tab's picture, drawn as its tab is enabled";
  ExpectPixels("picture only", {{{SInt16(first.left + 4), SInt16(first.top + 4)}, TabGrey(0)},
                                {{SInt16(first.left + 23), SInt16(first.top + 23)}, TabGrey(0)}});

  // Without the picture layer a picture takes no room.
  TabPictureHooks() = VITabPictureHooks{};
  VIObj& none = Control(Rect{0, 0, 110, 310}, 0, true);
  look_.LayoutTabs(none);
  EXPECT_EQ(Tabs(none).GetTab(1)->rect.right - Tabs(none).GetTab(1)->rect.left, 40 + 2 + 8);
}

TEST_F(PlatinumTabsTest, EdgeCasesOfTheTabCount) {
  // No tabs: the pane frame only, no arrows, last visible -1.
  VIObj& empty = Control(Rect{10, 10, 60, 110}, 0, false, 0);
  look_.DrawTabControl(empty);
  EXPECT_EQ(Tabs(empty).lastVisibleTab, -1);
  EXPECT_FALSE(Tabs(empty).scrollArrowsShown);
  ExpectPixels("no tabs", {{{50, 30}, TabGrey(0)},       // the pane's top line
                           {{10, 30}, TabGrey(0xFFFF)},  // its corner stays empty
                           {{50, 20}, TabGrey(0xFFFF)}});

  // A count beyond the tab table is not walked past the table.
  VIObj& overstated = Control(Rect{10, 10, 60, 110}, 0, false, 2);
  Tabs(overstated).tabCount = 40;
  look_.LayoutTabs(overstated);
  EXPECT_EQ(Tabs(overstated).lastVisibleTab, 1);

  // The selected tab scrolled out of sight: the pane's top line runs
  // across and the tabs region leaves it out.
  const Rect all = {0, 0, 120, 320};
  EraseRect(&all);
  VIObj& scrolled = Control(Rect{10, 0, 110, 130}, 0);
  Tabs(scrolled).firstVisibleTab = 1;
  look_.DrawTabControl(scrolled);
  VI_TabInfoBlock& s = Tabs(scrolled);
  EXPECT_EQ(s.firstVisibleTab, 1);
  EXPECT_TRUE(s.scrollArrowsShown);
  EXPECT_EQ(s.GetTab(1)->rect.left, 2);
  for (SInt16 h = 1; h <= 128; h += 9) ExpectPixels("scrolled", {{{h, 30}, TabGrey(0)}});
}

TEST_F(PlatinumTabsTest, TheDrawingsPixels) {
  test::NamingLooks framework;
  const auto named = [](SInt32 index) { return test::NamedColor(3, index); };
  VIObj& control = Control(Rect{10, 0, 110, 300}, 1);
  look_.DrawTabControl(control);
  // Tab 0 (2..42, from 12), tab 1 selected (40..94, 10..31), tab 2 (92..152).
  ExpectPixels("pane", {
                           {{20, 30}, TabGrey(0)},        // top line beside the tabs
                           {{60, 30}, TabGrey(0xFFFF)},   // none under the selected tab
                           {{0, 50}, TabGrey(0)},         // left line
                           {{1, 50}, TabGrey(0xEEEE)},    // the light inner line (-6)
                           {{298, 50}, TabGrey(0x8888)},  // the dark inner line (-3)
                           {{299, 50}, TabGrey(0)},       // right line
                           {{0, 30}, TabGrey(0xFFFF)},    // the corners stay empty
                           {{299, 109}, TabGrey(0xFFFF)},
                           {{150, 108}, TabGrey(0x8888)},
                       });
  ExpectPixels("selected tab", {
                                   {{40, 20}, TabGrey(0)},       // left edge
                                   {{41, 20}, TabGrey(0xFFFF)},  // its light line (-4)
                                   {{60, 10}, TabGrey(0)},       // top edge
                                   {{60, 11}, TabGrey(0xFFFF)},
                                   {{92, 20}, TabGrey(0x8888)},  // its dark line (-3)
                                   {{93, 20}, TabGrey(0)},       // right edge
                                   {{60, 20}, TabGrey(0xFFFF)},  // its face is not erased
                               });
  ExpectPixels("neighbours", {
                                 // Tab 2 starts at 92 but is clipped at the
                                 // selected tab's right (94).
                                 {{94, 20}, TabGrey(0xCCCC)},   // its face (grey 4)
                                 {{94, 12}, TabGrey(0)},        // its top edge
                                 {{95, 13}, TabGrey(0xDDDD)},   // its light line (-5)
                                 {{150, 20}, TabGrey(0x8888)},  // its dark line
                                 {{151, 20}, TabGrey(0)},       // its right edge
                                 {{2, 20}, TabGrey(0)},         // tab 0's left edge
                                 {{3, 20}, TabGrey(0xDDDD)},
                                 {{30, 14}, TabGrey(0xCCCC)},   // tab 0's face
                                 {{160, 20}, TabGrey(0xFFFF)},  // beside the tabs
                             });
  // The title in the framework's colour 26 at the content box (tab inset
  // by 4), centred on the line: the test font's glyph frames start at the
  // box's left. Drawn in srcOr, over the grey-4 face of an unselected tab
  // it keeps the bits both colours have (0x1A & 0xCC, 0x03 & 0xCC).
  ExpectPixels("title", {{{44, 20}, named(26)}, {{6, 20}, RGBColor{0x0808, 0, 0}}});

  // 130 pixels: the torn edge and the arrow buttons.
  const Rect all = {0, 0, 120, 320};
  EraseRect(&all);
  VIObj& narrow = Control(Rect{10, 0, 110, 130}, 0);
  look_.DrawTabControl(narrow);
  ExpectPixels("arrows", {
                             {{100, 20}, named(17)},  // the back button's face
                             {{99, 11}, named(20)},   // its light edge
                             {{98, 25}, named(22)},   // its dark edge
                             {{112, 24}, named(21)},  // its shadow
                             // The glyphs: the back arrow's base column at
                             // 107, tip at 104; the forward's base at 120,
                             // tip at 123.
                             {{107, 14}, named(10)},
                             {{107, 20}, named(10)},
                             {{104, 17}, named(10)},
                             {{103, 17}, named(17)},
                             {{120, 14}, named(10)},
                             {{123, 17}, named(10)},
                             {{124, 17}, named(17)},
                         });
  // The third tab reaches under the arrows but is cut along the zigzag
  // before them; its torn edge is drawn in the framework's 22 and 21.
  ExpectPixels("cut", {{{95, 20}, TabGrey(0xFFFF)}, {{96, 28}, TabGrey(0xFFFF)}});
  bool torn22 = false, torn21 = false;
  for (SInt16 v = 12; v < 30; ++v)
    for (SInt16 h = 88; h <= 94; ++h) {
      const RGBColor c = Pixel(h, v);
      const RGBColor c22 = named(22), c21 = named(21);
      torn22 |= c.red == c22.red && c.blue == c22.blue && c.green == c22.green;
      torn21 |= c.red == c21.red && c.blue == c21.blue && c.green == c21.green;
    }
  EXPECT_TRUE(torn22 && torn21) << "the torn edge";
}

TEST_F(PlatinumTabsTest, DrawingLeavesThePortsStateAndDisposesItsRegions) {
  const RGBColor fore = {0x1111, 0x2222, 0x3333};
  const RGBColor back = {0xEEEE, 0xDDDD, 0xCCCC};
  RGBForeColor(&fore);
  RGBBackColor(&back);
  PenSize(2, 3);
  TextMode(srcBic);
  const Rect clip = {2, 3, 100, 250};
  ClipRect(&clip);
  for (SInt16 width : {300, 130}) {
    VIObj& control = Control(Rect{10, 0, 110, width}, 1);
    look_.DrawTabControl(control);
    RGBColor f, b;
    GetForeColor(&f);
    GetBackColor(&b);
    EXPECT_EQ(f.green, fore.green) << width;
    EXPECT_EQ(b.green, back.green) << width;
    PenState pen;
    GetPenState(&pen);
    EXPECT_EQ(pen.pnSize.h, 2) << width;
    EXPECT_EQ(pen.pnSize.v, 3) << width;
    EXPECT_EQ(GetPortTextMode(world_), srcBic) << width;
    RgnHandle now = NewRgn();
    GetClip(now);
    Rect box;
    GetRegionBounds(now, &box);
    DisposeRgn(now);
    EXPECT_TRUE(box.top == 2 && box.left == 3 && box.bottom == 100 && box.right == 250) << width;
  }
}

TEST_F(PlatinumTabsTest, APictureRecordsWhatTheWorldShows) {
  // The tabs region is made with OpenRgn while the picture records: its
  // outline must not be drawn, and the clips must reach the picture.
  test::NamingLooks framework;
  // A window's clip: its rectangle (a picture keeps the wide-open clip of a
  // bare world only as its bounds).
  const Rect frame = {0, 0, 120, 320};
  ClipRect(&frame);
  const auto drawAll = [this] {
    look_.DrawTabControl(Control(Rect{2, 2, 50, 302}, 1));
    look_.DrawTabControl(Control(Rect{54, 2, 90, 132}, 0));
  };
  drawAll();
  platform::RGBImage direct;
  ASSERT_EQ(platform::draw::ReadPortImage(world_, &direct), noErr);
  GWorldPtr played = World(32, Rect{0, 0, 120, 320});
  SetGWorld(played, nullptr);
  TextFont(kTestFontFamily);
  TextSize(9);
  ClipRect(&frame);
  PicHandle picture = OpenPicture(&frame);
  ASSERT_NE(picture, nullptr);
  drawAll();
  ClosePicture();
  DrawPicture(picture, &frame);
  KillPicture(picture);
  platform::RGBImage replayed;
  ASSERT_EQ(platform::draw::ReadPortImage(played, &replayed), noErr);
  ASSERT_EQ(direct.rgb.size(), replayed.rgb.size());
  int differing = 0;
  for (size_t i = 0; i < direct.rgb.size(); i += 3)
    if (std::memcmp(&direct.rgb[i], &replayed.rgb[i], 3) != 0 && ++differing <= 5)
      ADD_FAILURE() << "at (" << (i / 3) % 320 << ", " << (i / 3) / 320
                    << "): " << int(direct.rgb[i]) << " drawn, " << int(replayed.rgb[i])
                    << " played";
  EXPECT_EQ(differing, 0);
  SetGWorld(world_, nullptr);
}

TEST_F(PlatinumTabsTest, TheTabControlMatchesItsGolden) {
  test::NamingLooks framework;
  TabPictureHooks().pictureSize = MeasureTabSquare;
  TabPictureHooks().drawPicture = DrawTabSquare;
  world_ = World(32, Rect{0, 0, 120, 250});
  SetGWorld(world_, nullptr);
  look_.DrawTabControl(Control(Rect{2, 2, 50, 248}, 1));
  look_.DrawTabControl(Control(Rect{54, 2, 90, 132}, 0));
  VIObj& pictures = Control(Rect{54, 140, 118, 248}, 2, true);
  Tabs(pictures).highestPicture = 20;
  look_.DrawTabControl(pictures);
  platform::draw::test::ExpectPortMatchesGolden(world_, "platinum-tabs", kTabGoldens);
}

}  // namespace
}  // namespace forms
