// The theme's tabs, tab panes, pop-up arrows, smaller buttons, sliders and
// progress bars: their bounds, shapes and pixels, the title procedure's one
// call per tab, and the calls the tests make fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Appearance.h"

// Named, as the test programs are built in unity batches.
namespace theme_elements_test {

// Directory handed to ExpectPortMatchesGolden by the three golden tests at the end; the image's
// name is passed beside it without a directory.
constexpr const char* kGoldens = "platform/ui/testdata/golden";

// QuickDraw keeps 16 bits for each channel and the tests compare 8, so the high byte of each is
// taken: 0xECEC becomes 0xEC. FilledWorld widens its colours the opposite way, so a colour it
// paints into a 32-bit world reads back here as the same 0xRRGGBB number.
UInt32 Hex(const RGBColor& c) {
  return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
}

// Reads the current port, so a world has to be current first, which FilledWorld sees to. The order
// is h then v, the reverse of a Point, whose first field is v; loops that use both have to swap
// them.
UInt32 PixelAt(SInt16 h, SInt16 v) {
  RGBColor c;
  GetCPixel(h, v, &c);
  return Hex(c);
}

// Rect is a plain C struct without an equality operator, so the four edges are compared one by
// one. Two empty rectangles at different places count as different.
bool SameRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Prints top, left, bottom, right, the order of the Rect initialisers in the tables, so a failure
// message can be compared with the expected row directly. Four 16-bit numbers with their signs and
// punctuation take at most 29 characters, well inside the buffer.
std::string Show(const Rect& r) {
  char text[64];
  std::snprintf(text, sizeof text, "(%d,%d,%d,%d)", r.top, r.left, r.bottom, r.right);
  return text;
}

// A probe: where, and the colour expected there.
struct Probe {
  // Listed as h, v like the arguments of PixelAt, not as v, h like a Point. The colour is 0xRRGGBB
  // as Hex returns it.
  SInt16 h, v;
  UInt32 rgb;
};

class ThemeElementsTest : public platform::test::GWorldsTest {
 protected:
  // Starts from a reset theme, so that a failure switched on by an earlier test cannot reach this
  // one.
  void SetUp() override { platform::sim::ResetTheme(); }
  // Runs even when an ASSERT has ended the test early, and so releases the worlds and switches off
  // the failures that the test itself did not get to.
  void TearDown() override {
    platform::sim::ResetTheme();
    DisposeWorlds();
    platform::sim::ResetPorts();
  }
  // A 32-bit world of the size, filled with the colour, made current.
  GWorldPtr FilledWorld(SInt16 width, SInt16 height, UInt32 rgb = 0xFFFFFF) {
    // Rect is top, left, bottom, right, so the height comes before the width here although the
    // parameters are the other way round.
    const Rect bounds{0, 0, height, width};
    GWorldPtr world = World(32, bounds);
    SetGWorld(world, nullptr);
    // Multiplying a byte by 0x101 repeats it in both halves of the 16-bit channel: 0xEC gives
    // 0xECEC and 0xFF gives 0xFFFF, so white is full white and not 0xFF00.
    const RGBColor c{UInt16(((rgb >> 16) & 0xFF) * 0x101), UInt16(((rgb >> 8) & 0xFF) * 0x101),
                     UInt16((rgb & 0xFF) * 0x101)};
    // PaintRect fills with the foreground colour, so the colour is set first and put back to black
    // afterwards. Tests that check the port call MarkPort after this, since this call would
    // overwrite the marked colour.
    RGBForeColor(&c);
    PaintRect(&bounds);
    ForeColor(blackColor);
    return world;
  }
  // Uses EXPECT and not ASSERT, so one wrong pixel does not hide the others; the message gives the
  // place in decimal and the colour found in hexadecimal. The probes are read from the current
  // port, so they must be checked before the world is disposed of.
  void ExpectProbes(const std::vector<Probe>& probes, const std::string& what) {
    for (const Probe& p : probes)
      EXPECT_EQ(PixelAt(p.h, p.v), p.rgb)
          << what << " at (" << p.h << ", " << p.v << ") " << std::hex << PixelAt(p.h, p.v);
  }
  // Marks the port's pen and colours so a call that leaves them changed is
  // caught.
  static void MarkPort() {
    // A pen 3 wide and 2 high in red differs from a new port's 1 by 1 black pen in each value
    // checked. A call that resets the port to its defaults instead of restoring it is therefore
    // caught too.
    PenSize(3, 2);
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
  }
  // Compares the pen's size and the foreground colour, the two things MarkPort sets; the pen's
  // position, mode and pattern are not looked at.
  static void ExpectPortMarked(const std::string& what) {
    PenState pen{};
    GetPenState(&pen);
    RGBColor fore{};
    GetForeColor(&fore);
    EXPECT_EQ(pen.pnSize.h, 3) << what;
    EXPECT_EQ(pen.pnSize.v, 2) << what;
    EXPECT_EQ(Hex(fore), 0xFF0000u) << what;
  }
};

// ---- Buttons ----

TEST_F(ThemeElementsTest, TheSmallerKindsAnswerTheirMetricsBackgroundsAndContent) {
  struct MetricCase {
    ThemeMetric metric;
    SInt32 value;
  };
  for (const MetricCase& c :
       {MetricCase{kThemeMetricMiniPushButtonHeight, 15},
        MetricCase{kThemeMetricSmallPushButtonHeight, 17},
        MetricCase{kThemeMetricMiniCheckBoxHeight, 10},
        MetricCase{kThemeMetricMiniCheckBoxWidth, 10},
        MetricCase{kThemeMetricMiniRadioButtonHeight, 10},
        MetricCase{kThemeMetricMiniRadioButtonWidth, 10},
        MetricCase{kThemeMetricLargeRoundButtonSize, 25},
        MetricCase{kThemeMetricPopupButtonHeight, 20},
        MetricCase{kThemeMetricDisclosureTriangleWidth, 13},
        MetricCase{kThemeMetricDisclosureTriangleHeight, 13},
        MetricCase{kThemeMetricLargeTabHeight, 23}, MetricCase{kThemeMetricSmallTabHeight, 16}}) {
    // Starts at -1, which is none of the expected values, so a call that answers noErr without
    // storing a metric is noticed.
    SInt32 value = -1;
    EXPECT_EQ(GetThemeMetric(c.metric, &value), noErr) << c.metric;
    EXPECT_EQ(value, c.value) << c.metric;
  }

  // The bounds are what is passed in; background and content are the rectangles expected back from
  // the two bounds calls.
  struct Case {
    const char* what;
    ThemeButtonKind kind;
    ThemeButtonAdornment adornment;
    Rect bounds;
    Rect background;
    Rect content;
  };
  // The default ring widens the background by 5 pixels on each side, 10..30 becoming 5..35, and a
  // focus ring by 2, while neither changes the content. A check box's mark is 14 high and centred:
  // in 10..40 it takes 18..32, and the label starts at 10 + 14 + 4 = 28. For the focused mini
  // radio the 10-pixel mark sits at 10..20 of 10..21, the odd pixel staying below, and the ring
  // makes that 8..22.
  const Case cases[] = {
      {"push, default",
       kThemePushButton,
       kThemeAdornmentDefault,
       {10, 10, 30, 70},
       {5, 5, 35, 75},
       {12, 12, 28, 68}},
      {"small push, default",
       kThemePushButtonSmall,
       kThemeAdornmentDefault,
       {10, 10, 27, 70},
       {5, 5, 32, 75},
       {11, 14, 26, 66}},
      {"mini push", kThemePushButtonMini, 0, {10, 10, 25, 70}, {10, 10, 25, 70}, {11, 13, 24, 67}},
      {"mini push, focused",
       kThemePushButtonMini,
       kThemeAdornmentFocus,
       {10, 10, 25, 70},
       {8, 8, 27, 72},
       {11, 13, 24, 67}},
      // A mark's background is the band of its mark, lower than a tall
      // rectangle; the label starts 4 pixels after the mark.
      {"check box", kThemeCheckBox, 0, {10, 10, 40, 90}, {18, 10, 32, 90}, {10, 28, 40, 90}},
      {"small check box",
       kThemeSmallCheckBox,
       0,
       {10, 10, 40, 90},
       {19, 10, 31, 90},
       {10, 26, 40, 90}},
      {"mini check box",
       kThemeMiniCheckBox,
       0,
       {10, 10, 25, 90},
       {12, 10, 22, 90},
       {10, 24, 25, 90}},
      {"mini radio, focused",
       kThemeMiniRadioButton,
       kThemeAdornmentFocus,
       {10, 10, 21, 90},
       {8, 8, 22, 92},
       {10, 24, 21, 90}},
      {"small radio in its own height",
       kThemeSmallRadioButton,
       0,
       {10, 10, 22, 90},
       {10, 10, 22, 90},
       {10, 26, 22, 90}},
      {"rounded bevel",
       kThemeRoundedBevelButton,
       0,
       {10, 10, 30, 70},
       {10, 10, 30, 70},
       {12, 12, 28, 68}},
      {"bevel", kThemeBevelButton, 0, {10, 10, 30, 70}, {10, 10, 30, 70}, {12, 12, 28, 68}},
      {"arrow button, double",
       kThemeArrowButton,
       kThemeAdornmentArrowDoubleArrow,
       {10, 10, 30, 32},
       {10, 10, 30, 32},
       {12, 12, 28, 30}},
      {"round", kThemeRoundButton, 0, {0, 0, 20, 20}, {0, 0, 20, 20}, {2, 2, 18, 18}},
      {"large round", kThemeLargeRoundButton, 0, {0, 0, 25, 25}, {0, 0, 25, 25}, {2, 2, 23, 23}},
  };
  for (const Case& c : cases) {
    // The fields are state, value and adornment. The value is left at 0, as the table varies the
    // kind, the adornment and the bounds.
    const ThemeButtonDrawInfo info{kThemeStateActive, 0, c.adornment};
    Rect background{}, content{};
    ASSERT_EQ(GetThemeButtonBackgroundBounds(&c.bounds, c.kind, &info, &background), noErr)
        << c.what;
    ASSERT_EQ(GetThemeButtonContentBounds(&c.bounds, c.kind, &info, &content), noErr) << c.what;
    EXPECT_TRUE(SameRect(background, c.background)) << c.what << ": " << Show(background);
    EXPECT_TRUE(SameRect(content, c.content)) << c.what << ": " << Show(content);
  }

  // Kinds between and beyond the known ones are refused by all three calls,
  // with a port to draw in.
  FilledWorld(20, 20);
  // Lies wholly inside the 20 by 20 world, so that a refused kind which drew all the same would
  // show at the pixel read after the loop.
  const Rect r{0, 0, 10, 10};
  const ThemeButtonDrawInfo info{kThemeStateActive, 0, 0};
  for (ThemeButtonKind kind : {16, 17, 18, 21, 25, 28, 0xFFFF}) {
    // A marker rather than zeros: both bounds calls get the same out, and a refused call must
    // leave its four values as they are.
    Rect out{1, 2, 3, 4};
    EXPECT_EQ(DrawThemeButton(&r, kind, &info, nullptr, nullptr, nullptr, 0), paramErr) << kind;
    EXPECT_EQ(GetThemeButtonBackgroundBounds(&r, kind, &info, &out), paramErr) << kind;
    EXPECT_EQ(GetThemeButtonContentBounds(&r, kind, &info, &out), paramErr) << kind;
    EXPECT_TRUE(SameRect(out, Rect{1, 2, 3, 4})) << kind;
  }
  EXPECT_EQ(PixelAt(5, 5), 0xFFFFFFu);
}

TEST_F(ThemeElementsTest, TheSmallerKindsDrawTheirShapesAndLeaveThePort) {
  // Unlike the metrics test, each case carries its whole draw info, as the pixels depend on state
  // and value as well as on the adornment.
  struct Case {
    const char* what;
    ThemeButtonKind kind;
    ThemeButtonDrawInfo info;
    Rect bounds;
    std::vector<Probe> probes;
  };
  // Bottom and right are exclusive, so the last row of the mini push button 10..25 is 24, where
  // its frame is probed. The default ring is probed at row 7, between the background's top of 5
  // and the button's top of 10. The mini check box has its mark in rows 12..22 of 10..25: row 12
  // is the frame, row 14 the white inside, row 16 the dash, and row 23 lies below the mark.
  const Case cases[] = {
      {"small push: face, frame, a rounded corner",
       kThemePushButtonSmall,
       {kThemeStateActive, 0, 0},
       {10, 10, 27, 70},
       {{40, 18, 0xFAFAFA}, {40, 10, 0x8C8C8C}, {10, 10, 0xFFFFFF}}},
      {"mini push pressed",
       kThemePushButtonMini,
       {kThemeStatePressed, 0, 0},
       {10, 10, 25, 70},
       {{40, 17, 0xC8C8C8}, {40, 24, 0x8C8C8C}}},
      {"small push default ring",
       kThemePushButtonSmall,
       {kThemeStateActive, 0, kThemeAdornmentDefault},
       {10, 10, 27, 70},
       {{40, 7, 0x2A5DB0}}},
      {"mini check box mixed: frame and dash",
       kThemeMiniCheckBox,
       {kThemeStateActive, kThemeButtonMixed, 0},
       {10, 10, 25, 90},
       {{15, 12, 0x8C8C8C}, {15, 16, 0x000000}, {15, 14, 0xFFFFFF}, {15, 23, 0xFFFFFF}}},
      {"mini radio on: the dot",
       kThemeMiniRadioButton,
       {kThemeStateActive, kThemeButtonOn, 0},
       {10, 10, 21, 90},
       {{14, 14, 0x000000}, {15, 15, 0x000000}, {12, 12, 0xFFFFFF}}},
      {"mini check box inactive",
       kThemeMiniCheckBox,
       {kThemeStateUnavailableInactive, kThemeButtonMixed, 0},
       {10, 10, 25, 90},
       {{15, 12, 0xBEBEBE}, {15, 16, 0x9A9A9A}}},
      {"rounded bevel: corner cut, lit top",
       kThemeRoundedBevelButton,
       {kThemeStateActive, 0, 0},
       {10, 10, 30, 70},
       {{10, 10, 0xFFFFFF}, {40, 10, 0x8C8C8C}, {40, 11, 0xFFFFFF}, {40, 20, 0xFAFAFA}}},
      {"square bevel keeps its corner",
       kThemeBevelButton,
       {kThemeStateActive, 0, 0},
       {10, 10, 30, 70},
       {{10, 10, 0x8C8C8C}}},
      // The arrow part fills the whole arrow button; up and down points at
      // the middle.
      {"arrow button, double arrow",
       kThemeArrowButton,
       {kThemeStateActive, 0, kThemeAdornmentArrowDoubleArrow},
       {10, 10, 30, 32},
       {{21, 14, 0xFFFFFF}, {21, 25, 0xFFFFFF}, {14, 20, 0x3875D7}}},
      {"arrow button, one arrow",
       kThemeArrowButton,
       {kThemeStateActive, 0, kThemeAdornmentArrowDownArrow},
       {10, 10, 30, 32},
       {{21, 20, 0x000000}, {14, 20, 0xFFFFFF}}},
      // With the down-arrow adornment the arrow part has one down arrow
      // where the up arrow would be: the top stays accent.
      {"pop-up, down arrow only",
       kThemePopupButton,
       {kThemeStateActive, 0, kThemeAdornmentArrowDownArrow},
       {10, 10, 30, 110},
       {{100, 13, 0x3875D7}, {100, 22, 0xFFFFFF}, {97, 19, 0xFFFFFF}}},
      {"disclosure closed, left to right",
       kThemeDisclosureButton,
       {kThemeStateActive, kThemeButtonOff, 0},
       {10, 10, 30, 30},
       {{18, 16, 0x404040}, {22, 16, 0xFFFFFF}, {22, 20, 0x404040}}},
      {"disclosure closed, right to left",
       kThemeDisclosureButton,
       {kThemeStateActive, kThemeButtonOff, kThemeAdornmentRightToLeft},
       {10, 10, 30, 30},
       {{22, 16, 0x404040}, {18, 16, 0xFFFFFF}, {18, 20, 0x404040}}},
      {"pop-up, both arrows",
       kThemePopupButton,
       {kThemeStateActive, 0, 0},
       {10, 10, 30, 110},
       {{100, 13, 0xFFFFFF}}},
  };
  // Each case gets a new white world, as the cases share most of their coordinates and the pixels
  // of one would otherwise be read as those of the next.
  for (const Case& c : cases) {
    FilledWorld(120, 40);
    MarkPort();
    // The previous draw info and both procedures are null, so the pixels probed come from the
    // theme's own drawing without a label or an eraser.
    ASSERT_EQ(DrawThemeButton(&c.bounds, c.kind, &c.info, nullptr, nullptr, nullptr, 0), noErr)
        << c.what;
    ExpectProbes(c.probes, c.what);
    ExpectPortMarked(c.what);
    DisposeWorlds();
  }
}

// ---- Tabs ----

struct TitleCall {
  // Counts calls instead of setting a flag, so that a second call for the same tab is noticed as
  // well as a missing one.
  int calls = 0;
  Rect bounds{};
  // 99 is neither a tab style nor a tab direction, so a field that the procedure did not fill in
  // cannot pass for an expected value; a default of 0 could.
  ThemeTabStyle style = 99;
  ThemeTabDirection direction = 99;
  SInt16 depth = 0;
  Boolean color = false;
};

// Records the call and then leaves the port changed, as a careless title
// procedure may.
void RecordTitle(const Rect* bounds, ThemeTabStyle style, ThemeTabDirection direction, SInt16 depth,
                 Boolean isColorDev, URefCon userData) {
  // The test passes the address of its own local record as the user data; the record outlives the
  // drawing call in which this procedure runs.
  auto* call = reinterpret_cast<TitleCall*>(userData);
  ++call->calls;
  // The rectangle is copied, not its pointer, because the test looks at it after the drawing call
  // has returned.
  call->bounds = *bounds;
  call->style = style;
  call->direction = direction;
  call->depth = depth;
  call->color = isColorDev;
  // Both values differ from the 3 by 2 red pen of MarkPort, so ExpectPortMarked fails after the
  // call unless the port was restored once this procedure had returned.
  PenSize(5, 5);
  ForeColor(blueColor);
}

// One record serves both procedures, as DrawThemeButton takes a single user data value for the
// two. The colour flags are kept apart so that each procedure's own argument is checked.
struct ButtonProcs {
  int erases = 0, labels = 0;
  SInt16 depth = 0;
  Boolean eraseColor = false, labelColor = false;
};

// Stores the depth for the pair: the label procedure leaves its own depth argument unrecorded.
void RecordButtonErase(const Rect*, URefCon data, SInt16 depth, Boolean isColorDev) {
  auto* procs = reinterpret_cast<ButtonProcs*>(data);
  ++procs->erases;
  procs->depth = depth;
  procs->eraseColor = isColorDev;
}

// Keeps the count and the colour flag only, under names of their own, so that it does not
// overwrite what the eraser recorded in the same structure.
void RecordButtonLabel(const Rect*, ThemeButtonKind, const ThemeButtonDrawInfo*, URefCon data,
                       SInt16, Boolean isColorDev) {
  auto* procs = reinterpret_cast<ButtonProcs*>(data);
  ++procs->labels;
  procs->labelColor = isColorDev;
}

// The four directions of one tab 24 deep and 60 long: the corner cut and
// the inside handed to the title procedure.
struct TabPlace {
  // The points are pixels expected inside and outside the region, next to the cut and the edges.
  // They are written v first, as the fields of Point are, while the probes elsewhere put h first.
  ThemeTabDirection direction;
  Rect rect;
  Rect content;
  std::vector<Point> in, out;  // (v, h)
};

// The title's inside is 3 pixels from the outer edge, 4 from each side and 1 from the edge at the
// pane: north turns (10,10,34,70) into (13,14,33,66), and the others are that turned round. The
// cut takes 3 pixels off the outermost row and 1 off the third: for north, row 10 begins at column
// 13, row 12 at column 11, and row 13 at the full column 10. The points with 34 or 70 check that
// bottom and right are exclusive.
std::vector<TabPlace> TabPlaces() {
  return {
      {kThemeTabNorth,
       {10, 10, 34, 70},
       {13, 14, 33, 66},
       {{10, 13}, {12, 11}, {13, 10}, {33, 10}, {33, 69}, {10, 66}},
       {{10, 10}, {10, 12}, {12, 10}, {11, 11}, {10, 67}, {34, 40}, {33, 70}}},
      {kThemeTabSouth,
       {10, 10, 34, 70},
       {11, 14, 31, 66},
       {{33, 13}, {31, 11}, {30, 10}, {10, 10}, {10, 69}},
       {{33, 10}, {33, 12}, {31, 10}, {33, 67}, {9, 40}}},
      {kThemeTabEast,
       {10, 10, 70, 34},
       {14, 11, 66, 31},
       {{13, 33}, {11, 31}, {10, 30}, {10, 10}, {69, 10}},
       {{10, 33}, {12, 33}, {10, 31}, {67, 33}, {40, 34}}},
      {kThemeTabWest,
       {10, 10, 70, 34},
       {14, 13, 66, 33},
       {{13, 10}, {11, 12}, {10, 13}, {10, 33}, {69, 33}},
       {{10, 10}, {12, 10}, {10, 12}, {67, 10}, {40, 9}}},
  };
}

TEST_F(ThemeElementsTest, TabRegionsCutTheOuterCornersInEveryDirection) {
  for (const TabPlace& place : TabPlaces()) {
    // The caller allocates the region and the call fills it in, so each one made here is disposed
    // of at the end of its round.
    RgnHandle rgn = NewRgn();
    ASSERT_EQ(GetThemeTabRegion(&place.rect, kThemeTabFront, place.direction, rgn), noErr);
    Rect box{};
    GetRegionBounds(rgn, &box);
    // The box is still the whole rectangle in spite of the cut corners, because the middle of
    // every edge belongs to the region.
    EXPECT_TRUE(SameRect(box, place.rect)) << place.direction << ": " << Show(box);
    for (const Point& p : place.in)
      EXPECT_TRUE(PtInRgn(Point{p.v, p.h}, rgn)) << place.direction << " " << p.h << "," << p.v;
    for (const Point& p : place.out)
      EXPECT_FALSE(PtInRgn(Point{p.v, p.h}, rgn)) << place.direction << " " << p.h << "," << p.v;
    // Every style has the same shape.
    RgnHandle other = NewRgn();
    // Compared with the front style's region as a whole, so a difference anywhere in the outline
    // is found, not just at the listed points.
    ASSERT_EQ(GetThemeTabRegion(&place.rect, kThemeTabNonFrontUnavailable, place.direction, other),
              noErr);
    EXPECT_TRUE(EqualRgn(rgn, other)) << place.direction;
    Rect content{};
    ASSERT_EQ(GetThemeTabContentBounds(&place.rect, place.direction, &content), noErr);
    EXPECT_TRUE(SameRect(content, place.content)) << place.direction << ": " << Show(content);
    DisposeRgn(other);
    DisposeRgn(rgn);
  }
  // A tab too short for its cut keeps at least its middle.
  RgnHandle rgn = NewRgn();
  // 2 high and 4 wide: taking 3 pixels from both ends of the outer row would leave 4 - 6 = -2, so
  // the cut has to give way for anything to remain.
  const Rect tiny{0, 0, 2, 4};
  ASSERT_EQ(GetThemeTabRegion(&tiny, kThemeTabFront, kThemeTabNorth, rgn), noErr);
  EXPECT_FALSE(EmptyRgn(rgn));
  const Rect bad{0, 0, 10, 10};
  // Style 7 and direction 4 are one past the last of the seven styles and the four directions. The
  // rectangle is a good one, so the refusal can come only from the value being tried.
  EXPECT_EQ(GetThemeTabRegion(&bad, 7, kThemeTabNorth, rgn), paramErr);
  EXPECT_EQ(GetThemeTabRegion(&bad, kThemeTabFront, 4, rgn), paramErr);
  EXPECT_EQ(GetThemeTabRegion(&bad, kThemeTabFront, kThemeTabNorth, nullptr), paramErr);
  EXPECT_EQ(GetThemeTabRegion(nullptr, kThemeTabFront, kThemeTabNorth, rgn), paramErr);
  DisposeRgn(rgn);
}

// What a tab draws is exactly its region, in every direction and style.
TEST_F(ThemeElementsTest, TabsCoverExactlyTheirRegion) {
  // The styles are walked by counting up from the first to the last, which relies on their values
  // being consecutive. Each direction is therefore tried with all seven styles.
  for (const TabPlace& place : TabPlaces())
    for (ThemeTabStyle style = kThemeTabNonFront; style <= kThemeTabFrontUnavailable; ++style) {
      // Red is not one of the colours a tab is drawn in, so any pixel that is no longer red was
      // painted by the tab. On white, a pixel painted white could not be told from an untouched
      // one.
      FilledWorld(80, 80, 0xFF0000);
      ASSERT_EQ(DrawThemeTab(&place.rect, style, place.direction, nullptr, 0), noErr);
      RgnHandle rgn = NewRgn();
      ASSERT_EQ(GetThemeTabRegion(&place.rect, style, place.direction, rgn), noErr);
      // The mismatches are counted and reported once, as an expectation for each of the 6400
      // pixels could flood the output when a shape is off. A pixel is wrong both when the tab
      // paints outside its region and when it leaves a hole inside.
      int wrong = 0;
      for (SInt16 v = 0; v < 80; ++v)
        for (SInt16 h = 0; h < 80; ++h)
          if ((PixelAt(h, v) != 0xFF0000u) != bool(PtInRgn(Point{v, h}, rgn))) ++wrong;
      EXPECT_EQ(wrong, 0) << "direction " << place.direction << " style " << style;
      DisposeRgn(rgn);
      DisposeWorlds();
    }
}

TEST_F(ThemeElementsTest, TabStylesDrawTheirFacesFramesAndAccent) {
  // Where the accent equals the face the style has no stripe, as in the non-front tabs and the
  // unavailable front one. Where the inner row equals the frame the tab is closed off from its
  // pane; where it equals the face it is open.
  struct Case {
    ThemeTabStyle style;
    UInt32 face, frame, accent, inner;
  };
  // Probes on a north tab (10, 10, 34, 70): the middle, the outer edge, the
  // accent row, the inner row (the pane's frame line: open under a front
  // tab) and a side.
  const Case cases[] = {
      {kThemeTabNonFront, 0xD4D4D4, 0x8C8C8C, 0xD4D4D4, 0x8C8C8C},
      {kThemeTabNonFrontPressed, 0xB4B4B4, 0x8C8C8C, 0xB4B4B4, 0x8C8C8C},
      {kThemeTabNonFrontInactive, 0xEAEAEA, 0xBEBEBE, 0xEAEAEA, 0xBEBEBE},
      {kThemeTabFront, 0xE4E4E4, 0x8C8C8C, 0x3875D7, 0xE4E4E4},
      {kThemeTabFrontInactive, 0xF0F0F0, 0xBEBEBE, 0xC8C8C8, 0xF0F0F0},
      {kThemeTabNonFrontUnavailable, 0xEAEAEA, 0xBEBEBE, 0xEAEAEA, 0xBEBEBE},
      {kThemeTabFrontUnavailable, 0xE4E4E4, 0xBEBEBE, 0xE4E4E4, 0xE4E4E4},
  };
  const Rect tab{10, 10, 34, 70};
  for (const Case& c : cases) {
    FilledWorld(80, 40);
    MarkPort();
    ASSERT_EQ(DrawThemeTab(&tab, c.style, kThemeTabNorth, nullptr, 0), noErr);
    // The tab covers rows 10 to 33. Row 10 is the outer frame, rows 11 and 12 the stripe, and row
    // 13 must be the face again, which fixes the stripe at two rows. Row 33 is the last one and is
    // probed twice: in the middle, where a front tab is open, and at column 69, where the side's
    // frame still runs down to the end.
    ExpectProbes({{40, 25, c.face},
                  {40, 10, c.frame},
                  {40, 11, c.accent},
                  {40, 12, c.accent},
                  {40, 13, c.face},
                  {40, 33, c.inner},
                  {10, 20, c.frame},
                  {69, 33, c.frame}},
                 "style " + std::to_string(c.style));
    ExpectPortMarked("style " + std::to_string(c.style));
    DisposeWorlds();
  }
  FilledWorld(20, 20);
  // Top equals bottom, so the rectangle has no height; the call answers with an error for it
  // instead of quietly drawing nothing.
  const Rect empty{5, 5, 5, 15};
  EXPECT_EQ(DrawThemeTab(&empty, kThemeTabFront, kThemeTabNorth, nullptr, 0), paramErr);
  EXPECT_EQ(DrawThemeTab(&tab, 7, kThemeTabNorth, nullptr, 0), paramErr);
  EXPECT_EQ(DrawThemeTab(&tab, kThemeTabFront, 4, nullptr, 0), paramErr);
  EXPECT_EQ(DrawThemeTab(nullptr, kThemeTabFront, kThemeTabNorth, nullptr, 0), paramErr);
  EXPECT_EQ(PixelAt(10, 10), 0xFFFFFFu);
}

// The title procedure is called once per tab, after the tab is drawn, with
// the tab's inside, its style and direction and the port's depth; what it
// does to the port is undone.
TEST_F(ThemeElementsTest, TheTitleProcedureIsCalledOncePerTabWithItsInside) {
  for (const TabPlace& place : TabPlaces())
    for (ThemeTabStyle style : {kThemeTabFront, kThemeTabNonFrontPressed}) {
      FilledWorld(80, 80);
      MarkPort();
      // A new record for each tab, so that a count of 1 means one call for this tab and not a sum
      // over the loop.
      TitleCall call;
      ASSERT_EQ(DrawThemeTab(&place.rect, style, place.direction, RecordTitle,
                             reinterpret_cast<URefCon>(&call)),
                noErr);
      EXPECT_EQ(call.calls, 1) << place.direction;
      // The expected rectangle is the one that the region test compares with
      // GetThemeTabContentBounds, so the title procedure and that call are held to the same
      // inside.
      EXPECT_TRUE(SameRect(call.bounds, place.content))
          << place.direction << ": " << Show(call.bounds);
      EXPECT_EQ(call.style, style);
      EXPECT_EQ(call.direction, place.direction);
      // 32 is the depth of the worlds that FilledWorld makes; the other depths follow below with
      // worlds made directly.
      EXPECT_EQ(call.depth, 32);
      EXPECT_TRUE(call.color);
      ExpectPortMarked("after the title of direction " + std::to_string(place.direction));
      DisposeWorlds();
    }
  // At 8 bits the procedures hear the depth and a colour device; at 1 bit no
  // colour device: the tab's title, a button's label and its eraser alike.
  for (SInt16 depth : {8, 1}) {
    const Rect bounds{0, 0, 40, 80};
    // Made without FilledWorld, which is fixed at 32 bits. The ground is left unpainted, as this
    // part checks what the procedures are told and reads no pixels.
    SetGWorld(World(depth, bounds), nullptr);
    TitleCall call;
    const Rect tab{10, 10, 34, 70};
    ASSERT_EQ(DrawThemeTab(&tab, kThemeTabFront, kThemeTabNorth, RecordTitle,
                           reinterpret_cast<URefCon>(&call)),
              noErr);
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(call.depth, depth);
    // Of the two depths tried, 8 gives true and 1 gives false. The Boolean is turned into a bool
    // first, so that any non-zero value counts as true.
    EXPECT_EQ(bool(call.color), depth > 7);
    ButtonProcs procs;
    const ThemeButtonDrawInfo info{kThemeStateActive, 0, 0};
    // The null is the previous draw info; the eraser and the label procedure follow it, and both
    // receive the one user data value.
    ASSERT_EQ(DrawThemeButton(&tab, kThemePushButtonMini, &info, nullptr, RecordButtonErase,
                              RecordButtonLabel, reinterpret_cast<URefCon>(&procs)),
              noErr);
    EXPECT_EQ(procs.erases, 1);
    EXPECT_EQ(procs.labels, 1);
    EXPECT_EQ(procs.depth, depth);
    EXPECT_EQ(bool(procs.eraseColor), depth > 7);
    EXPECT_EQ(bool(procs.labelColor), depth > 7);
    DisposeWorlds();
  }
}

TEST_F(ThemeElementsTest, TheTabPaneIsFilledFramedAndLit) {
  struct Case {
    ThemeDrawState state;
    UInt32 face, frame;
  };
  const Rect pane{10, 10, 60, 90};
  for (const Case& c :
       {Case{kThemeStateActive, 0xE4E4E4, 0x8C8C8C}, Case{kThemeStateInactive, 0xF0F0F0, 0xBEBEBE},
        Case{kThemeStateUnavailable, 0xF0F0F0, 0xBEBEBE}}) {
    // A red ground keeps the pane's white lit line apart from what lies around it, and shows a
    // pixel painted outside the pane.
    FilledWorld(100, 70, 0xFF0000);
    MarkPort();
    ASSERT_EQ(DrawThemeTabPane(&pane, c.state), noErr);
    const std::string what = "state " + std::to_string(c.state);
    // The pane covers columns 10 to 89 and rows 10 to 59, with the frame on the outermost ones.
    // The white line lies just inside the left and top edges, at column 11 and row 11; at column
    // 88, just inside the right edge, the face is expected, so the light falls on two sides only.
    // Column 9 and row 60 are the first pixels outside.
    ExpectProbes({{50, 35, c.face},
                  {10, 35, c.frame},
                  {89, 35, c.frame},
                  {50, 59, c.frame},
                  {11, 35, 0xFFFFFF},
                  {50, 11, 0xFFFFFF},
                  {88, 35, c.face},
                  {9, 35, 0xFF0000},
                  {50, 60, 0xFF0000}},
                 what);
    ExpectPortMarked(what);
    DisposeWorlds();
  }
  const Rect empty{10, 10, 10, 90};
  EXPECT_EQ(DrawThemeTabPane(&empty, kThemeStateActive), paramErr);
  EXPECT_EQ(DrawThemeTabPane(nullptr, kThemeStateActive), paramErr);
}

// ---- Pop-up arrows ----

struct EraseCall {
  int calls = 0;
  Rect bounds{};
};

// Ignores the depth and the colour flag, as the button test already covers those for an eraser;
// here the count and the rectangle matter.
void RecordErase(const Rect* bounds, URefCon data, SInt16, Boolean) {
  auto* call = reinterpret_cast<EraseCall*>(data);
  ++call->calls;
  call->bounds = *bounds;
}

// The box of the pixels that are not white, and how many there are.
struct Ink {
  int count = 0;
  // Begins inside out, with the largest top and left and the smallest bottom and right, so the
  // first pixel found sets all four edges. When there is no ink the box stays like that, and the
  // count is what to look at.
  Rect box{32767, 32767, -32768, -32768};
  // Holds the colour of the last inked pixel in scan order, which stands for the whole only where
  // the drawing has a single colour.
  UInt32 rgb = 0xFFFFFF;
};

// Scans the current port from its top left corner, so it fits worlds filled with white; on another
// ground every pixel would count as ink.
Ink InkOf(SInt16 width, SInt16 height) {
  Ink ink;
  for (SInt16 v = 0; v < height; ++v)
    for (SInt16 h = 0; h < width; ++h) {
      const UInt32 rgb = PixelAt(h, v);
      if (rgb == 0xFFFFFF) continue;
      ++ink.count;
      ink.rgb = rgb;
      ink.box.top = std::min(ink.box.top, v);
      ink.box.left = std::min(ink.box.left, h);
      // The +1 makes bottom and right exclusive, as in any Rect: a lone pixel at column 5, row 7
      // gives the box (7,5,8,6). The sum is an int, so it is cast back and the type of max is
      // named to make both arguments agree.
      ink.box.bottom = std::max<SInt16>(ink.box.bottom, SInt16(v + 1));
      ink.box.right = std::max<SInt16>(ink.box.right, SInt16(h + 1));
    }
  return ink;
}

TEST_F(ThemeElementsTest, PopupArrowsHaveTheirSizeOrientationAndStateColour) {
  // An arrow of height n is n rows of 1, 3, ... 2n - 1 pixels: n * n in all.
  struct SizeCase {
    ThemePopupArrowSize size;
    SInt16 height;
  };
  const Rect bounds{0, 0, 24, 24};
  for (const SizeCase& s : {SizeCase{kThemeArrow3pt, 3}, SizeCase{kThemeArrow5pt, 5},
                            SizeCase{kThemeArrow7pt, 7}, SizeCase{kThemeArrow9pt, 9}})
    for (ThemeArrowOrientation o = kThemeArrowLeft; o <= kThemeArrowUp; ++o) {
      FilledWorld(24, 24);
      MarkPort();
      ASSERT_EQ(DrawThemePopupArrow(&bounds, o, s.size, kThemeStateActive, nullptr, 0), noErr);
      const Ink ink = InkOf(24, 24);
      const std::string what =
          "size " + std::to_string(s.height) + " orientation " + std::to_string(o);
      // For height 5 the rows hold 1 + 3 + 5 + 7 + 9 = 25 pixels. The count, the box and the point
      // together pin down the shape without listing its pixels.
      EXPECT_EQ(ink.count, s.height * s.height) << what;
      // Up and down arrows are n high with a base of 2n - 1; left and right arrows exchange the
      // two. Height 5 gives a box 9 wide and 5 high, or 5 wide and 9 high.
      const bool vertical = o == kThemeArrowDown || o == kThemeArrowUp;
      EXPECT_EQ(ink.box.bottom - ink.box.top, vertical ? s.height : 2 * s.height - 1) << what;
      EXPECT_EQ(ink.box.right - ink.box.left, vertical ? 2 * s.height - 1 : s.height) << what;
      // The point: a single pixel on the side the arrow faces.
      const SInt16 midH = SInt16((ink.box.left + ink.box.right) / 2);
      // The base is an odd number of pixels, so halving the sum of the exclusive edges lands on
      // the centre one: edges 8 and 17 give 12, the fifth of the columns 8 to 16.
      const SInt16 midV = SInt16((ink.box.top + ink.box.bottom) / 2);
      Probe point{};
      // The tip is at the box's edge on the facing side; for down and right that is one less than
      // the exclusive edge. The colour 0 in each probe is black, the colour of an active arrow.
      switch (o) {
        case kThemeArrowDown: point = {midH, SInt16(ink.box.bottom - 1), 0}; break;
        case kThemeArrowUp: point = {midH, ink.box.top, 0}; break;
        case kThemeArrowLeft: point = {ink.box.left, midV, 0}; break;
        default: point = {SInt16(ink.box.right - 1), midV, 0}; break;
      }
      ExpectProbes({point}, what);
      // The neighbour across the arrow's axis must be white; an arrow with its base on this side
      // would have ink there, though its box and count would be the same.
      if (s.height > 3) {
        const Probe beside = vertical ? Probe{SInt16(point.h - 1), point.v, 0xFFFFFF}
                                      : Probe{point.h, SInt16(point.v - 1), 0xFFFFFF};
        ExpectProbes({beside}, what + " beside the point");
      }
      ExpectPortMarked(what);
      DisposeWorlds();
    }

  struct StateCase {
    ThemeDrawState state;
    UInt32 rgb;
  };
  for (const StateCase& c :
       {StateCase{kThemeStateActive, 0x000000}, StateCase{kThemeStatePressed, 0x000000},
        StateCase{kThemeStateInactive, 0x9A9A9A}, StateCase{kThemeStateUnavailable, 0x9A9A9A},
        StateCase{kThemeStateUnavailableInactive, 0x9A9A9A}}) {
    FilledWorld(24, 24);
    EraseCall erase;
    ASSERT_EQ(DrawThemePopupArrow(&bounds, kThemeArrowDown, kThemeArrow5pt, c.state, RecordErase,
                                  reinterpret_cast<URefCon>(&erase)),
              noErr);
    // The arrow has one colour, so the last inked pixel is enough to check the state.
    EXPECT_EQ(InkOf(24, 24).rgb, c.rgb) << c.state;
    EXPECT_EQ(erase.calls, 1);
    // The eraser is given the whole rectangle passed to the call, not the smaller box that the
    // arrow covers.
    EXPECT_TRUE(SameRect(erase.bounds, bounds));
    DisposeWorlds();
  }

  // Too small for its size: clipped to its bounds, the port's clip kept.
  FilledWorld(24, 24);
  // A 9-point arrow needs 17 by 9 pixels and gets 4 by 4, so it would run over every side if it
  // were not clipped.
  const Rect small{10, 10, 14, 14};
  RgnHandle before = NewRgn();
  // GetClip copies the clip into a region that the caller owns. The copy taken before the call can
  // therefore be compared with the one after it, and both have to be disposed of.
  GetClip(before);
  ASSERT_EQ(
      DrawThemePopupArrow(&small, kThemeArrowDown, kThemeArrow9pt, kThemeStateActive, nullptr, 0),
      noErr);
  const Ink ink = InkOf(24, 24);
  EXPECT_GT(ink.count, 0);
  // Equality says two things: no ink lies outside the rectangle, and the clipped arrow still
  // reaches all four of its edges.
  EXPECT_TRUE(SameRect(ink.box, small)) << Show(ink.box);
  RgnHandle after = NewRgn();
  GetClip(after);
  EXPECT_TRUE(EqualRgn(before, after));
  DisposeRgn(after);
  DisposeRgn(before);
  EXPECT_EQ(DrawThemePopupArrow(&bounds, 4, kThemeArrow5pt, kThemeStateActive, nullptr, 0),
            paramErr);
  EXPECT_EQ(DrawThemePopupArrow(&bounds, kThemeArrowDown, 4, kThemeStateActive, nullptr, 0),
            paramErr);
  EXPECT_EQ(
      DrawThemePopupArrow(nullptr, kThemeArrowDown, kThemeArrow5pt, kThemeStateActive, nullptr, 0),
      paramErr);
}

// ---- Sliders and progress bars ----

ThemeTrackDrawInfo Track(ThemeTrackKind kind, Rect bounds, SInt32 value, bool horizontal) {
  // Zeroed first, so that the fields not set below, among them the slider's thumb direction, start
  // from a known value. The range 0 to 100 suits the tracks of 100 pixels that most cases use. The
  // result is an active, left-to-right track without a thumb; callers add the rest to their copy.
  ThemeTrackDrawInfo info{};
  info.kind = kind;
  info.bounds = bounds;
  info.min = 0;
  info.max = 100;
  info.value = value;
  // There is no flag for vertical: a track without the horizontal one is vertical.
  info.attributes = ThemeTrackAttributes(horizontal ? kThemeTrackHorizontal : 0);
  info.enableState = kThemeTrackActive;
  return info;
}

TEST_F(ThemeElementsTest, ProgressBarsFillFromTheirMinimumEndToTheValue) {
  struct Case {
    const char* what;
    ThemeTrackDrawInfo info;
    std::vector<Probe> probes;
  };
  // The variants start from the same settings as an ordinary bar and change one thing each, so a
  // difference in the pixels comes from that change.
  ThemeTrackDrawInfo rtl = Track(kThemeMediumProgressBar, {0, 0, 14, 100}, 50, true);
  rtl.attributes |= kThemeTrackRightToLeft;
  ThemeTrackDrawInfo inactive = Track(kThemeLargeProgressBar, {0, 0, 20, 100}, 50, true);
  inactive.enableState = kThemeTrackInactive;
  ThemeTrackDrawInfo empty = Track(kThemeMediumProgressBar, {0, 0, 14, 100}, 50, true);
  // The minimum and the maximum are now both 0 while the value stays 50, so there is no range to
  // take a share of; the bar is expected to be drawn empty.
  empty.max = 0;
  // The frame takes one pixel at each end, which leaves 98 of 100 for the fill. Half is 49, so
  // columns 1 to 49 are filled and 50 is the first empty one; from the right it is columns 98 down
  // to 50. A quarter is 24.5, cut to 24, and from the bottom that fills rows 98 up to 75. A value
  // of 500 stops at column 98, leaving the frame at 99, and -5 leaves even column 1 empty.
  const Case cases[] = {
      {"half, from the left",
       Track(kThemeMediumProgressBar, {0, 0, 14, 100}, 50, true),
       {{49, 7, 0x3875D7}, {50, 7, 0xE6E6E6}, {1, 1, 0x3875D7}, {0, 7, 0x8C8C8C}}},
      {"half, from the right", rtl, {{50, 7, 0x3875D7}, {49, 7, 0xE6E6E6}, {98, 7, 0x3875D7}}},
      {"a quarter, from the bottom",
       Track(kThemeMediumProgressBar, {0, 0, 100, 14}, 25, false),
       {{7, 75, 0x3875D7}, {7, 74, 0xE6E6E6}, {7, 98, 0x3875D7}}},
      {"large, full beyond the maximum",
       Track(kThemeLargeProgressBar, {0, 0, 20, 100}, 500, true),
       {{98, 10, 0x3875D7}, {1, 18, 0x3875D7}, {99, 10, 0x8C8C8C}}},
      {"below the minimum: empty",
       Track(kThemeLargeProgressBar, {0, 0, 20, 100}, -5, true),
       {{1, 10, 0xE6E6E6}}},
      {"inactive", inactive, {{20, 10, 0xD8D8D8}, {80, 10, 0xF2F2F2}, {0, 10, 0xBEBEBE}}},
      {"nothing to show", empty, {{1, 7, 0xE6E6E6}, {50, 7, 0xE6E6E6}}},
  };
  for (const Case& c : cases) {
    FilledWorld(110, 110);
    MarkPort();
    ASSERT_EQ(DrawThemeTrack(&c.info, nullptr, nullptr, 0), noErr) << c.what;
    ExpectProbes(c.probes, c.what);
    ExpectPortMarked(c.what);
    // Starts as something other than zeros, so the empty rectangle expected below must have been
    // stored by the call.
    Rect thumb{1, 1, 1, 1};
    ASSERT_EQ(GetThemeTrackThumbBounds(&c.info, &thumb), noErr);
    EXPECT_TRUE(SameRect(thumb, Rect{0, 0, 0, 0})) << c.what << ": a progress bar has no thumb";
    DisposeWorlds();
  }
}

TEST_F(ThemeElementsTest, SlidersHaveASquareThumbPointedByItsDirection) {
  // The direction is kept beside the value because both shape the thumb: the value moves its
  // square, and the direction cuts the corners at the end it points to.
  struct Case {
    const char* what;
    ThemeTrackKind kind;
    Rect bounds;
    bool horizontal;
    SInt32 value;
    ThemeThumbDirection dir;
    Rect thumb;
    std::vector<Probe> probes;
  };
  // The thumb is a square as wide as the track is thick: 18 here, so at the maximum it begins at
  // 100 - 18 = 82. Pointing down, its tip is at row 17 while column 1 of that row is cut away to
  // white; pointing up mirrors this at row 0. On the vertical track the downward direction points
  // right, and the minimum is at the top, whereas a vertical progress bar fills from the bottom.
  const Case cases[] = {
      {"plain at the minimum",
       kThemeMediumSlider,
       {0, 0, 18, 100},
       true,
       0,
       kThemeThumbPlain,
       {0, 0, 18, 18},
       {{9, 9, 0xFAFAFA}, {50, 8, 0xE6E6E6}, {50, 7, 0xA0A0A0}, {50, 3, 0xFFFFFF}}},
      {"plain at the maximum",
       kThemeMediumSlider,
       {0, 0, 18, 100},
       true,
       100,
       kThemeThumbPlain,
       {0, 82, 18, 100},
       {{91, 9, 0xFAFAFA}, {9, 8, 0xE6E6E6}}},
      {"pointing down",
       kThemeMediumSlider,
       {0, 0, 18, 100},
       true,
       0,
       kThemeThumbDownward,
       {0, 0, 18, 18},
       {{9, 4, 0xFAFAFA},
        {0, 4, 0x8C8C8C},
        {9, 17, 0x8C8C8C},
        {1, 17, 0xFFFFFF},
        {1, 9, 0x8C8C8C}}},
      {"pointing up",
       kThemeMediumSlider,
       {0, 0, 18, 100},
       true,
       0,
       kThemeThumbUpward,
       {0, 0, 18, 18},
       {{9, 13, 0xFAFAFA}, {9, 0, 0x8C8C8C}, {1, 0, 0xFFFFFF}}},
      {"small, vertical, pointing right",
       kThemeSmallSlider,
       {0, 0, 100, 12},
       false,
       0,
       kThemeThumbDownward,
       {0, 0, 12, 12},
       {{2, 6, 0xFAFAFA}, {11, 6, 0x8C8C8C}, {11, 1, 0xFFFFFF}}},
  };
  for (const Case& c : cases) {
    FilledWorld(110, 110);
    MarkPort();
    ThemeTrackDrawInfo info = Track(c.kind, c.bounds, c.value, c.horizontal);
    // Track leaves this attribute out, so it has to be added before drawing, measuring and hit
    // testing, which all take the same info.
    info.attributes |= kThemeTrackShowThumb;
    info.trackInfo.slider.thumbDir = c.dir;
    ASSERT_EQ(DrawThemeTrack(&info, nullptr, nullptr, 0), noErr) << c.what;
    ExpectProbes(c.probes, c.what);
    ExpectPortMarked(c.what);
    Rect thumb{};
    ASSERT_EQ(GetThemeTrackThumbBounds(&info, &thumb), noErr);
    EXPECT_TRUE(SameRect(thumb, c.thumb)) << c.what << ": " << Show(thumb);
    // The hit test finds the thumb where it is drawn.
    AppearancePartCode part = 0;
    // The middle of the expected thumb, v first: for the thumb at 82..100 that is row 9, column
    // 91. Using the table's rectangle and not the one just returned keeps the hit test independent
    // of the bounds call.
    const Point onThumb{SInt16((c.thumb.top + c.thumb.bottom) / 2),
                        SInt16((c.thumb.left + c.thumb.right) / 2)};
    EXPECT_TRUE(HitTestThemeTrack(&info, onThumb, &part));
    EXPECT_EQ(part, kAppearancePartIndicator) << c.what;
    DisposeWorlds();
  }
}

// ---- Failures the tests choose ----

// A failing call answers paramErr, draws nothing and leaves its out
// parameters alone; ResetTheme ends every failure.
TEST_F(ThemeElementsTest, ACallMadeToFailDrawsNothingAndAnswersItsError) {
  using platform::sim::ThemeCall;
  // Fits inside the 80 by 40 world filled below, so that InkOf, which scans that area, would see
  // anything drawn into it.
  const Rect r{10, 10, 34, 70};
  const ThemeButtonDrawInfo info{kThemeStateActive, kThemeButtonOn, kThemeAdornmentDefault};
  struct Case {
    ThemeCall call;
    const char* what;
  };
  const Case cases[] = {
      {ThemeCall::kDrawThemeButton, "DrawThemeButton"},
      {ThemeCall::kGetThemeButtonBackgroundBounds, "GetThemeButtonBackgroundBounds"},
      {ThemeCall::kGetThemeButtonContentBounds, "GetThemeButtonContentBounds"},
      {ThemeCall::kDrawThemeTab, "DrawThemeTab"},
      {ThemeCall::kDrawThemeTabPane, "DrawThemeTabPane"},
      {ThemeCall::kGetThemeTabRegion, "GetThemeTabRegion"},
      {ThemeCall::kDrawThemePopupArrow, "DrawThemePopupArrow"},
      {ThemeCall::kDrawThemeEditTextFrame, "DrawThemeEditTextFrame"},
      {ThemeCall::kDrawThemeListBoxFrame, "DrawThemeListBoxFrame"},
      {ThemeCall::kDrawThemeFocusRect, "DrawThemeFocusRect"},
      {ThemeCall::kDrawThemePrimaryGroup, "DrawThemePrimaryGroup"},
      {ThemeCall::kDrawThemeScrollBarArrows, "DrawThemeScrollBarArrows"},
      {ThemeCall::kDrawThemeTrack, "DrawThemeTrack"},
  };
  // Lies 4 pixels inside r on every side; the edit text frame, the list box frame and the focus
  // ring are drawn for it.
  const Rect inner{14, 14, 30, 66};
  // Has to exist before the lambda below, which captures it by reference.
  ThemeTrackDrawInfo track = Track(kThemeMediumScrollBar, r, 40, true);
  track.attributes |= kThemeTrackShowThumb;
  // Each call, drawing into the world or answering through out, rgn or title.
  auto invoke = [&](ThemeCall call, RgnHandle rgn, Rect* out, TitleCall* title) -> OSStatus {
    // The same arguments serve the failing run, the runs while another call fails and the run
    // after the reset. The one thing that changes between them is the failure switched on, so an
    // error cannot come from the arguments. A new entry in the table needs a case here too.
    switch (call) {
      case ThemeCall::kDrawThemeButton:
        return DrawThemeButton(&r, kThemePushButtonSmall, &info, nullptr, nullptr, nullptr, 0);
      case ThemeCall::kGetThemeButtonBackgroundBounds:
        return GetThemeButtonBackgroundBounds(&r, kThemePushButtonMini, &info, out);
      case ThemeCall::kGetThemeButtonContentBounds:
        return GetThemeButtonContentBounds(&r, kThemeMiniCheckBox, &info, out);
      case ThemeCall::kDrawThemeTab:
        return DrawThemeTab(&r, kThemeTabFront, kThemeTabNorth, RecordTitle,
                            reinterpret_cast<URefCon>(title));
      case ThemeCall::kDrawThemeTabPane: return DrawThemeTabPane(&r, kThemeStateActive);
      case ThemeCall::kGetThemeTabRegion:
        return GetThemeTabRegion(&r, kThemeTabFront, kThemeTabNorth, rgn);
      case ThemeCall::kDrawThemePopupArrow:
        return DrawThemePopupArrow(&r, kThemeArrowDown, kThemeArrow9pt, kThemeStateActive, nullptr,
                                   0);
      case ThemeCall::kDrawThemeEditTextFrame:
        return DrawThemeEditTextFrame(&inner, kThemeStateActive);
      case ThemeCall::kDrawThemeListBoxFrame:
        return DrawThemeListBoxFrame(&inner, kThemeStateActive);
      case ThemeCall::kDrawThemeFocusRect: return DrawThemeFocusRect(&inner, true);
      case ThemeCall::kDrawThemePrimaryGroup: return DrawThemePrimaryGroup(&r, kThemeStatePressed);
      case ThemeCall::kDrawThemeScrollBarArrows:
        return DrawThemeScrollBarArrows(&r, kThemeTrackActive, 0, true, out);
      case ThemeCall::kDrawThemeTrack: return DrawThemeTrack(&track, nullptr, nullptr, 0);
    }
    // Reached for a call without a case above; its noErr would then fail the paramErr expectation
    // in the loop, so a forgotten case is noticed.
    return noErr;
  };
  for (const Case& c : cases) {
    // Switched on before the world is prepared, which does no harm, as FilledWorld and MarkPort
    // use QuickDraw and none of the theme calls in the table.
    platform::sim::SetThemeCallFails(c.call, true);
    FilledWorld(80, 40);
    MarkPort();
    RgnHandle rgn = NewRgn();
    const Rect marker{1, 2, 3, 4};
    // The region and the rectangle start with the same marker, so the output of either kind of
    // call can be checked for having been left alone.
    RectRgn(rgn, &marker);
    Rect out = marker;
    TitleCall title;
    EXPECT_EQ(invoke(c.call, rgn, &out, &title), paramErr) << c.what;
    // The checks from here to the port's come before the other calls are tried, because those draw
    // into this same world and one of them refills the region.
    EXPECT_EQ(InkOf(80, 40).count, 0) << c.what;
    EXPECT_EQ(title.calls, 0) << c.what;
    EXPECT_TRUE(SameRect(out, marker)) << c.what;
    Rect rgnBox{};
    GetRegionBounds(rgn, &rgnBox);
    EXPECT_TRUE(SameRect(rgnBox, marker)) << c.what;
    ExpectPortMarked(c.what);
    // The other calls go on working.
    for (const Case& other : cases) {
      // The failing call is skipped; each of the others must still answer noErr, which shows that
      // a failure is kept for its own call and does not spread.
      if (other.call == c.call) continue;
      Rect otherOut{};
      TitleCall otherTitle;
      EXPECT_EQ(invoke(other.call, rgn, &otherOut, &otherTitle), noErr)
          << other.what << " while " << c.what << " fails";
    }
    platform::sim::ResetTheme();
    // The same call with the same arguments now succeeds, so the earlier error came from the
    // switch and nothing else.
    EXPECT_EQ(invoke(c.call, rgn, &out, &title), noErr) << c.what << " after the reset";
    DisposeRgn(rgn);
    DisposeWorlds();
  }
  // Switched off again by the call itself.
  platform::sim::SetThemeCallFails(ThemeCall::kDrawThemeTabPane, true);
  // The way to end one failure without ResetTheme, which would end them all.
  platform::sim::SetThemeCallFails(ThemeCall::kDrawThemeTabPane, false);
  FilledWorld(80, 40);
  EXPECT_EQ(DrawThemeTabPane(&r, kThemeStateActive), noErr);
}

// Drawn while a picture is recorded, the new elements play back pixel for
// pixel as they drew (the arrow's clip included).
TEST_F(ThemeElementsTest, TabsPanesArrowsAndTracksRecordedInAPicturePlayBackAsDrawn) {
  const Rect frame{0, 0, 60, 120};
  // Run twice, once directly and once under recording, so both worlds get the same calls. An
  // ASSERT inside leaves just the lambda, which is why it returns nothing; the failure is still
  // recorded for the test.
  auto draw = [] {
    const Rect pane{24, 4, 56, 80};
    ASSERT_EQ(DrawThemeTabPane(&pane, kThemeStateActive), noErr);
    // The tabs reach one row into the pane, whose top is 24, and share column 39 with each other.
    // The order of drawing therefore shows in the pixels, and the playback has to keep it.
    const Rect back{4, 8, 25, 40}, front{4, 39, 25, 71};
    ASSERT_EQ(DrawThemeTab(&back, kThemeTabNonFront, kThemeTabNorth, nullptr, 0), noErr);
    ASSERT_EQ(DrawThemeTab(&front, kThemeTabFront, kThemeTabNorth, nullptr, 0), noErr);
    // 4 by 4 pixels for a 9-point arrow, so that it is cut by its clip, which has to be in the
    // recording as well.
    const Rect arrow{30, 84, 34, 88};
    ASSERT_EQ(
        DrawThemePopupArrow(&arrow, kThemeArrowDown, kThemeArrow9pt, kThemeStateActive, nullptr, 0),
        noErr);
    ThemeTrackDrawInfo slider = Track(kThemeSmallSlider, {40, 84, 52, 116}, 60, true);
    slider.attributes |= kThemeTrackShowThumb;
    slider.trackInfo.slider.thumbDir = kThemeThumbDownward;
    ASSERT_EQ(DrawThemeTrack(&slider, nullptr, nullptr, 0), noErr);
  };
  GWorldPtr direct = FilledWorld(120, 60);
  draw();
  platform::RGBImage drawn;
  ASSERT_EQ(platform::draw::ReadPortImage(direct, &drawn), noErr);

  // Recording takes place in a world of its own, so the drawing that serves as the reference stays
  // untouched.
  FilledWorld(120, 60);
  PicHandle picture = OpenPicture(&frame);
  ASSERT_NE(picture, nullptr);
  draw();
  ClosePicture();
  // A third, freshly filled world: whatever is found in it can have come only from the picture.
  GWorldPtr played = FilledWorld(120, 60);
  // The target rectangle is the frame the picture was opened with, so nothing is scaled and the
  // pixels can be compared exactly.
  DrawPicture(picture, &frame);
  KillPicture(picture);
  platform::RGBImage replayed;
  ASSERT_EQ(platform::draw::ReadPortImage(played, &replayed), noErr);
  // Without this, two blank images would count as a match. The world played into is still the
  // current port, which is the one InkOf reads.
  EXPECT_GT(InkOf(120, 60).count, 0);
  EXPECT_TRUE(drawn.rgb == replayed.rgb);
}

// ---- Goldens ----

// A title in the test font, centred in the inside of its tab; on a vertical
// band one letter under the other.
void DrawTestTitle(const Rect* bounds, ThemeTabStyle style, ThemeTabDirection direction, SInt16,
                   Boolean, URefCon userData) {
  // The user data is the address of a C string; the golden test passes literals, which stay valid
  // throughout.
  const char* title = reinterpret_cast<const char*>(userData);
  TextFont(kTestFontFamily);
  TextSize(9);
  // Black for the front, non-front and pressed styles and blue for the inactive and unavailable
  // ones, so the golden also shows which style the procedure was given.
  ForeColor(style == kThemeTabFront || style == kThemeTabNonFront ||
                    style == kThemeTabNonFrontPressed
                ? blackColor
                : blueColor);
  const SInt16 length = SInt16(std::strlen(title));
  if (direction == kThemeTabNorth || direction == kThemeTabSouth) {
    // The text has to be measured after the font and size are set. In an inside of 14..41 a title
    // 15 wide would start at (14 + 41 - 15) / 2 = 20, and its baseline lies 5 above the inside's
    // bottom.
    const SInt16 width = TextWidth(title, 0, length);
    MoveTo(SInt16((bounds->left + bounds->right - width) / 2), SInt16(bounds->bottom - 5));
    DrawText(title, 0, length);
    return;
  }
  // Letters stand 9 pixels apart and stop before a baseline would pass the inside's bottom. A tab
  // at 10..45 has the inside 14..41, with baselines at 23, 32 and 41, so three letters fit; one at
  // 151..173 has 155..169 and gets a single letter at 164, as the next would be at 173.
  for (SInt16 i = 0; i < length && bounds->top + 9 + 9 * i <= bounds->bottom; ++i) {
    MoveTo(SInt16((bounds->left + bounds->right) / 2 - 2), SInt16(bounds->top + 9 + 9 * i));
    DrawText(title, i, 1);
  }
}

TEST_F(ThemeElementsTest, TabsAndPanesInEveryDirectionMatchTheGolden) {
  // Comes before any drawing, as the title procedure selects this font by its family number.
  platform::sim::RegisterTestFont();
  GWorldPtr world = FilledWorld(200, 200, 0xECECEC);
  // Tabs and styles go together by index, so the two lists of a band must be equally long.
  struct Band {
    ThemeTabDirection direction;
    Rect pane;
    std::vector<Rect> tabs;
    ThemeDrawState paneState;
    std::vector<ThemeTabStyle> styles;
  };
  static const char* kTitles[] = {"One", "Two", "Six"};
  // Each tab reaches one pixel into its pane: the north pane begins at 30 and its tabs end at 31,
  // the south pane ends at 120 and its tabs begin at 119, and the sides do likewise. Neighbouring
  // tabs share one pixel as well, as in 10..45 and 44..79. Without the overlap a front tab could
  // not open the pane's frame line.
  const Band bands[] = {
      // Above the pane: the front tab in the middle, a pressed one after.
      {kThemeTabNorth,
       {30, 5, 70, 125},
       {{8, 10, 31, 45}, {8, 44, 31, 79}, {8, 78, 31, 113}},
       kThemeStateActive,
       {kThemeTabNonFront, kThemeTabFront, kThemeTabNonFrontPressed}},
      // Below a pane of an inactive window.
      {kThemeTabSouth,
       {80, 5, 120, 125},
       {{119, 10, 142, 45}, {119, 44, 142, 79}, {119, 78, 142, 113}},
       kThemeStateInactive,
       {kThemeTabFrontInactive, kThemeTabNonFrontInactive, kThemeTabNonFrontInactive}},
      // On the right: one tab unavailable.
      {kThemeTabEast,
       {150, 5, 198, 140},
       {{151, 139, 173, 162}, {172, 139, 194, 162}},
       kThemeStateActive,
       {kThemeTabFront, kThemeTabNonFrontUnavailable}},
      // On the left of a small pane: the front tab unavailable.
      {kThemeTabWest,
       {5, 160, 140, 195},
       {{10, 138, 45, 161}, {44, 138, 79, 161}},
       kThemeStateActive,
       {kThemeTabFrontUnavailable, kThemeTabNonFront}},
  };
  for (const Band& band : bands) {
    // The pane goes first, as the tabs paint over its frame line; drawn afterwards, it would close
    // the line again under the front tab.
    ASSERT_EQ(DrawThemeTabPane(&band.pane, band.paneState), noErr);
    // The front tab last, so that it opens onto the pane over its
    // neighbours.
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < band.tabs.size(); ++i) {
        const ThemeTabStyle style = band.styles[i];
        const bool front = style == kThemeTabFront || style == kThemeTabFrontInactive ||
                           style == kThemeTabFrontUnavailable;
        // Pass 0 lets through the tabs that are not in front and pass 1 the front one, whatever
        // its place in the list, so a band's order can be changed freely.
        if (front != (pass == 1)) continue;
        ASSERT_EQ(DrawThemeTab(&band.tabs[i], style, band.direction, DrawTestTitle,
                               reinterpret_cast<URefCon>(kTitles[i % 3])),
                  noErr);
      }
  }
  platform::draw::test::ExpectPortMatchesGolden(world, "theme-tabs-and-panes", kGoldens);
  // The fixture's TearDown does not touch the fonts, so the test undoes its own registration,
  // after the comparison has been made.
  platform::sim::ResetFonts();
}

TEST_F(ThemeElementsTest, SmallerButtonsAndPopupArrowsMatchTheGolden) {
  GWorldPtr world = FilledWorld(200, 120, 0xECECEC);
  // Lists the state, value and adornment in full, so one picture can mix active, pressed and
  // inactive buttons.
  struct Button {
    ThemeButtonKind kind;
    Rect bounds;
    ThemeButtonDrawInfo info;
  };
  const Button buttons[] = {
      {kThemePushButton, {6, 6, 26, 56}, {kThemeStateActive, 0, kThemeAdornmentDefault}},
      {kThemePushButtonSmall, {6, 66, 23, 116}, {kThemeStateActive, 0, kThemeAdornmentDefault}},
      {kThemePushButtonMini, {6, 126, 21, 176}, {kThemeStatePressed, 0, 0}},
      {kThemeCheckBox, {32, 6, 48, 40}, {kThemeStateActive, kThemeButtonOn, 0}},
      {kThemeSmallCheckBox, {32, 46, 48, 80}, {kThemeStateActive, kThemeButtonMixed, 0}},
      {kThemeMiniCheckBox, {32, 86, 48, 120}, {kThemeStateInactive, kThemeButtonOn, 0}},
      {kThemeRadioButton, {32, 126, 48, 150}, {kThemeStateActive, kThemeButtonOn, 0}},
      {kThemeSmallRadioButton,
       {32, 152, 48, 172},
       {kThemeStateActive, kThemeButtonOn, kThemeAdornmentFocus}},
      {kThemeMiniRadioButton, {32, 176, 48, 196}, {kThemeStateActive, kThemeButtonOn, 0}},
      {kThemeRoundedBevelButton, {56, 6, 76, 56}, {kThemeStateActive, 0, 0}},
      {kThemeRoundedBevelButton, {56, 62, 76, 112}, {kThemeStatePressed, 0, 0}},
      {kThemeArrowButton,
       {56, 118, 76, 140},
       {kThemeStateActive, 0, kThemeAdornmentArrowDoubleArrow}},
      {kThemePopupButton,
       {56, 146, 76, 166},
       {kThemeStateActive, 0, kThemeAdornmentArrowDownArrow}},
      {kThemeRoundButton, {56, 172, 76, 192}, {kThemeStateActive, 0, 0}},
      {kThemeLargeRoundButton, {84, 6, 109, 31}, {kThemeStateActive, 0, 0}},
  };
  for (const Button& b : buttons)
    ASSERT_EQ(DrawThemeButton(&b.bounds, b.kind, &b.info, nullptr, nullptr, nullptr, 0), noErr);
  // The four sizes of pop-up arrow in the four orientations, active then
  // inactive.
  for (ThemePopupArrowSize size = kThemeArrow3pt; size <= kThemeArrow9pt; ++size)
    for (ThemeArrowOrientation o = kThemeArrowLeft; o <= kThemeArrowUp; ++o) {
      // Four orientations 20 pixels apart make a block 80 wide; sizes 0 and 1 share the left
      // block, one above the other, and sizes 2 and 3 the right one. The 9-point up arrow, size 3
      // and orientation 3, lands at left 180, top 100, and ends at 198 and 118, just inside the
      // 200 by 120 world. Starting at 40 keeps clear of the large round button, which ends at 31.
      const SInt16 left = SInt16(40 + 20 * o + 80 * (size / 2));
      const SInt16 top = SInt16(80 + 20 * (size % 2));
      const Rect r{top, left, SInt16(top + 18), SInt16(left + 18)};
      // The size decides the state: the two smaller ones are drawn active and the two larger ones
      // inactive, so the picture covers both colours without a second set.
      ASSERT_EQ(DrawThemePopupArrow(&r, o, size,
                                    size < kThemeArrow7pt ? kThemeStateActive : kThemeStateInactive,
                                    nullptr, 0),
                noErr);
    }
  platform::draw::test::ExpectPortMatchesGolden(world, "theme-smaller-buttons-and-arrows",
                                                kGoldens);
}

TEST_F(ThemeElementsTest, SlidersAndProgressBarsMatchTheGolden) {
  GWorldPtr world = FilledWorld(160, 120, 0xECECEC);
  // Returns nothing, as ASSERT requires, so a failed slider is recorded and the next ones are
  // still drawn.
  auto slider = [](ThemeTrackKind kind, Rect bounds, SInt32 value, bool horizontal,
                   ThemeThumbDirection dir, ThemeTrackEnableState enable) {
    ThemeTrackDrawInfo info = Track(kind, bounds, value, horizontal);
    info.attributes |= kThemeTrackShowThumb;
    info.trackInfo.slider.thumbDir = dir;
    info.enableState = enable;
    ASSERT_EQ(DrawThemeTrack(&info, nullptr, nullptr, 0), noErr);
  };
  slider(kThemeMediumSlider, {4, 4, 22, 124}, 30, true, kThemeThumbDownward, kThemeTrackActive);
  slider(kThemeMediumSlider, {26, 4, 44, 124}, 70, true, kThemeThumbUpward, kThemeTrackInactive);
  slider(kThemeSmallSlider, {48, 4, 60, 124}, 50, true, kThemeThumbPlain, kThemeTrackActive);
  // The bounds are now tall instead of wide, and the direction turns with them: downward points
  // right and upward points left.
  slider(kThemeSmallSlider, {4, 130, 114, 142}, 20, false, kThemeThumbDownward, kThemeTrackActive);
  slider(kThemeMediumSlider, {4, 142, 114, 160}, 80, false, kThemeThumbUpward, kThemeTrackActive);
  ThemeTrackDrawInfo progress = Track(kThemeMediumProgressBar, {66, 4, 80, 124}, 40, true);
  ASSERT_EQ(DrawThemeTrack(&progress, nullptr, nullptr, 0), noErr);
  progress = Track(kThemeLargeProgressBar, {84, 4, 104, 124}, 75, true);
  // Filled from the right, with a value of 75 that makes the direction plain in the picture.
  progress.attributes |= kThemeTrackRightToLeft;
  ASSERT_EQ(DrawThemeTrack(&progress, nullptr, nullptr, 0), noErr);
  // Assigning a new result of Track also clears the right-to-left attribute set for the bar
  // before, so this one fills from the left again.
  progress = Track(kThemeMediumProgressBar, {106, 4, 118, 124}, 60, true);
  progress.enableState = kThemeTrackInactive;
  ASSERT_EQ(DrawThemeTrack(&progress, nullptr, nullptr, 0), noErr);
  platform::draw::test::ExpectPortMatchesGolden(world, "theme-sliders-and-progress-bars", kGoldens);
}

}  // namespace theme_elements_test
