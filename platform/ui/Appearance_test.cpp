/*
 * Checks the theme's query and drawing calls against tables of expected answers. The query tests
 * compare the error code as well as the output, which starts at a marker value so that an
 * untouched output can be told from a written one. The drawing tests make a white world current,
 * draw into it and read single pixels back through the current port, so a world has to exist
 * before drawing and be disposed of only after the reading. Theme settings are state shared by the
 * whole process, which the fixture resets before and after each test. The scroll bar tests share
 * one geometry, a bar of 15 by 200 with its track from 14 to 186, so a change to the arrow or
 * thumb layout shows up in several of them.
 */
#include "platform/ui/Appearance.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Memory.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace {

// Keeps the high byte of each 16-bit channel and packs them as 0xRRGGBB: {0x1212, 0x3434, 0x5656}
// gives 0x123456. The low bytes are dropped, so two colours that differ only there compare as
// equal.
UInt32 Hex(const RGBColor& c) {
  return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
}

// A pixel's place, across then down.
struct Spot {
  // The order here is the reverse of Point, which takes v first, and Rect puts top before left. A
  // probe copied from one form to another without swapping would read the wrong pixel.
  SInt16 h, v;
};

// Reads from whichever port is current, in its local coordinates, so the world that was drawn into
// must still be current and not yet disposed of.
UInt32 PixelAt(SInt16 h, SInt16 v) {
  RGBColor c;
  GetCPixel(h, v, &c);
  return Hex(c);
}

class AppearanceTest : public platform::test::GWorldsTest {
 protected:
  // Starts from the theme's defaults whatever ran earlier in the process; the scroll bar tests
  // rely on this for the arrow style they never set.
  void SetUp() override { platform::sim::ResetTheme(); }
  // Runs even when an ASSERT has left a test early, so the loops need no clean-up of their own on
  // failure. The metrics test also depends on it: it switches metric failure on and never switches
  // it off.
  void TearDown() override {
    platform::sim::ResetTheme();
    DisposeWorlds();
    platform::sim::ResetPorts();
  }
  // A white 32-bit world of the size, made current.
  GWorldPtr WhiteWorld(SInt16 width, SInt16 height) {
    // Rect is filled as top, left, bottom, right, so the height comes before the width although
    // the parameters are the other way round.
    const Rect bounds{0, 0, height, width};
    // Callers don't dispose of the world themselves: DisposeWorlds does it, either at the end of a
    // loop pass or in TearDown.
    GWorldPtr world = World(32, bounds);
    SetGWorld(world, nullptr);
    // EraseRect paints the current port, so it can only come after SetGWorld; before it, the white
    // would go to whatever port was current until then.
    EraseRect(&bounds);
    return world;
  }
};

TEST_F(AppearanceTest, MetricsComeFromTheTableAndFailWhenAskedTo) {
  // For a refused metric the expected value is -7, the marker the output starts from, which means
  // the call must leave the output alone.
  struct Case {
    ThemeMetric metric;
    OSStatus err;
    SInt32 value;
  };
  for (const Case& c : {Case{kThemeMetricScrollBarWidth, noErr, 15},
                        Case{kThemeMetricSmallScrollBarWidth, noErr, 11},
                        Case{kThemeMetricListHeaderHeight, noErr, 18},
                        Case{kThemeMetricDisclosureTriangleWidth, noErr, 13},
                        Case{kThemeMetricSmallCheckBoxHeight, noErr, 12}, Case{29, paramErr, -7},
                        Case{10000, paramErr, -7}}) {
    // Set afresh on every pass; otherwise the answer to the previous metric would still be there
    // and a call that wrote nothing could not be recognised.
    SInt32 value = -7;
    EXPECT_EQ(GetThemeMetric(c.metric, &value), c.err) << c.metric;
    EXPECT_EQ(value, c.value) << c.metric;
  }
  // The scroll bar width answered 15 in the table above; with the switch on, the same request
  // fails and again leaves -7 in place.
  platform::sim::SetThemeMetricsFail(true);
  SInt32 value = -7;
  EXPECT_EQ(GetThemeMetric(kThemeMetricScrollBarWidth, &value), paramErr);
  EXPECT_EQ(value, -7);
  // The two style queries must go on working while metrics fail. Starting both at 9, which is
  // neither expected style, shows that the calls really write their answers.
  ThemeScrollBarThumbStyle thumb = 9;
  ThemeScrollBarArrowStyle arrows = 9;
  EXPECT_EQ(GetThemeScrollBarThumbStyle(&thumb), noErr);
  EXPECT_EQ(GetThemeScrollBarArrowStyle(&arrows), noErr);
  EXPECT_EQ(thumb, kThemeScrollBarThumbProportional);
  EXPECT_EQ(arrows, kThemeScrollBarArrowsSingle);
}

TEST_F(AppearanceTest, BrushesTextColoursAndAccentsAnswerTheirTable) {
  // The text flag chooses which of the two calls gets the index, since brushes and text colours
  // are numbered separately and the same number can mean different things. The index is signed
  // because brushes may be negative, and -6 tests one that is refused.
  struct Case {
    bool text;
    SInt16 index;
    OSStatus err;
    UInt32 rgb;
  };
  const Case cases[] = {
      {false, kThemeBrushBlack, noErr, 0x000000},
      {false, kThemeBrushWhite, noErr, 0xFFFFFF},
      {false, kThemeBrushSecondaryHighlightColor, noErr, 0xD4D4D4},
      {false, kThemeBrushAlternatePrimaryHighlightColor, noErr, 0x3875D7},
      {false, kThemeBrushDialogBackgroundActive, noErr, 0xECECEC},
      {false, kThemeBrushMenuBackgroundSelected, noErr, 0x3875D7},
      {false, 0, appearanceBadBrushIndexErr, 0x123456},
      {false, -6, appearanceBadBrushIndexErr, 0x123456},
      {false, kThemeBrushLast + 1, appearanceBadBrushIndexErr, 0x123456},
      {true, kThemeTextColorDialogActive, noErr, 0x000000},
      {true, kThemeTextColorDialogInactive, noErr, 0x808080},
      {true, kThemeTextColorRootMenuSelected, noErr, 0xFFFFFF},
      {true, kThemeTextColorMenuItemActive, noErr, 0x000000},
      {true, kThemeTextColorMenuItemSelected, noErr, 0xFFFFFF},
      {true, kThemeTextColorMenuItemDisabled, noErr, 0x808080},
      {true, 0, appearanceBadTextColorIndexErr, 0x123456},
      {true, kThemeTextColorLast + 1, appearanceBadTextColorIndexErr, 0x123456},
  };
  for (const Case& c : cases) {
    // Hex turns this starting colour into 0x123456, which no successful row expects. The refused
    // rows do expect it, proving that a bad index leaves the caller's colour untouched.
    RGBColor color{0x1212, 0x3434, 0x5656};
    const OSStatus err = c.text ? GetThemeTextColor(c.index, 32, true, &color)
                                : GetThemeBrushAsColor(c.index, 32, true, &color);
    EXPECT_EQ(err, c.err) << (c.text ? "text " : "brush ") << c.index;
    EXPECT_EQ(Hex(color), c.rgb) << (c.text ? "text " : "brush ") << c.index;
  }

  CTabHandle accents = nullptr;
  ASSERT_EQ(GetThemeAccentColors(&accents), noErr);
  ASSERT_NE(accents, nullptr);
  // ctSize is the index of the last entry, not the count, so 7 means eight entries. It is an
  // ASSERT because the loop below reads entries 0 to 7 without another check.
  ASSERT_EQ((**accents).ctSize, 7);
  // Lightest first: every entry darker than the one before.
  auto lightness = [](const RGBColor& c) { return UInt32(c.red) + c.green + c.blue; };
  // Starts at 1 because each entry is compared with the one before it. The channels are summed in
  // 32 bits, as three full ones reach 196605, and the comparison is strict, so two equally light
  // neighbours fail.
  for (int i = 1; i < 8; ++i)
    EXPECT_LT(lightness((**accents).ctTable[i].rgb), lightness((**accents).ctTable[i - 1].rgb))
        << i;
  // The table belongs to the caller once the call has succeeded, so each table obtained in these
  // tests is disposed of here in the same way.
  DisposeCTable(accents);
}

// -- what the accents' readers are given: the theme's table, none, or one
// entry short; the calls counted until the theme is reset.
TEST_F(AppearanceTest, TheAccentAnswerCanBeNoTableOrAShortOne) {
  using platform::sim::ThemeAccentAnswer;
  // The size column holds ctSize, one less than the number of entries: eight entries give 7 and
  // seven give 6.
  const struct {
    ThemeAccentAnswer answer;
    OSStatus err;
    SInt16 size;  // -1: no table
  } cases[] = {
      {ThemeAccentAnswer::kEightEntries, noErr, 7},
      {ThemeAccentAnswer::kSevenEntries, noErr, 6},
      {ThemeAccentAnswer::kNoAccents, appearanceThemeHasNoAccents, -1},
  };
  // Runs on across the cases, because the simulator's counter is not cleared by choosing another
  // answer; after the three passes it stands at 3.
  int calls = 0;
  for (const auto& c : cases) {
    platform::sim::SetThemeAccentAnswer(c.answer);
    // A non-null marker that must never be followed. The case without accents expects null, so the
    // call has to overwrite the handle even when it returns an error; starting from null would
    // hide a call that left it alone.
    CTabHandle table = reinterpret_cast<CTabHandle>(1);
    EXPECT_EQ(GetThemeAccentColors(&table), c.err) << c.size;
    // The call that returns an error counts too, so the expected total goes up on every pass,
    // before the branch for the missing table.
    EXPECT_EQ(platform::sim::ThemeAccentColorCalls(), ++calls);
    // With no table there is nothing to read or dispose of, so the pass ends before the handle is
    // followed.
    if (c.size < 0) {
      EXPECT_EQ(table, nullptr);
      continue;
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ((**table).ctSize, c.size);
    DisposeCTable(table);
  }
  // The last case left the theme answering with no accents. The reset has to undo that and clear
  // the counter, and the counter is read before the next query would raise it to 1.
  platform::sim::ResetTheme();
  EXPECT_EQ(platform::sim::ThemeAccentColorCalls(), 0);
  CTabHandle table = nullptr;
  ASSERT_EQ(GetThemeAccentColors(&table), noErr);
  EXPECT_EQ((**table).ctSize, 7) << "the reset gives the theme's own table back";
  DisposeCTable(table);
}

TEST_F(AppearanceTest, SetThemeBackgroundErasesInTheBrushAndUnknownBrushesLeaveThePort) {
  WhiteWorld(10, 10);
  const Rect r{0, 0, 10, 10};
  // This sets only the port's background colour and paints nothing; the erase that follows makes
  // the colour visible to PixelAt.
  ASSERT_EQ(SetThemeBackground(kThemeBrushDialogBackgroundActive, 32, true), noErr);
  EraseRect(&r);
  EXPECT_EQ(PixelAt(5, 5), 0xECECECu);
  // Run after a valid brush, so that the colour read back below can show that the refused call
  // kept 0xECECEC rather than falling back to white.
  EXPECT_EQ(SetThemeBackground(99, 32, true), appearanceBadBrushIndexErr);
  RGBColor back;
  GetBackColor(&back);
  EXPECT_EQ(Hex(back), 0xECECECu);
}

// Arrows sit at each end by default, both at the bottom with the other style;
// the track overlaps each arrow by one pixel.
TEST_F(AppearanceTest, ScrollBarArrowsHitTestAtTheirEndsAndAnswerTheTrack) {
  const Rect bar{0, 0, 200, 15};  // vertical, 15 x 200
  struct Case {
    ThemeScrollBarArrowStyle style;
    SInt16 v;
    ControlPartCode part;
  };
  // The rows sit on both sides of each edge. With single arrows, up covers 0 to 14 and down covers
  // 185 to 199; row 200 is outside because a Rect's bottom is exclusive. With both at the bottom,
  // the pair starts at 171, which is 200 - 15 - 15 + 1, as the two share a line; the shared row
  // 185 counts as the down arrow.
  const Case cases[] = {
      {kThemeScrollBarArrowsSingle, 0, kAppearancePartUpButton},
      {kThemeScrollBarArrowsSingle, 14, kAppearancePartUpButton},
      {kThemeScrollBarArrowsSingle, 15, 0},
      {kThemeScrollBarArrowsSingle, 100, 0},
      {kThemeScrollBarArrowsSingle, 185, kAppearancePartDownButton},
      {kThemeScrollBarArrowsSingle, 199, kAppearancePartDownButton},
      {kThemeScrollBarArrowsSingle, 200, 0},
      {kThemeScrollBarArrowsLowerRight, 5, 0},
      {kThemeScrollBarArrowsLowerRight, 171, kAppearancePartUpButton},
      {kThemeScrollBarArrowsLowerRight, 184, kAppearancePartUpButton},
      {kThemeScrollBarArrowsLowerRight, 185, kAppearancePartDownButton},
      {kThemeScrollBarArrowsLowerRight, 170, 0},
  };
  for (const Case& c : cases) {
    platform::sim::SetThemeScrollBarArrowStyle(c.style);
    Rect track{};
    // Starts at -1 so that a miss has to write 0 itself; the return value must then agree, being
    // true exactly when a part was found.
    ControlPartCode part = -1;
    const Boolean hit = HitTestThemeScrollBarArrows(&bar, kThemeTrackActive, 0, false,
                                                    Point{c.v, 7}, &track, &part);
    EXPECT_EQ(part, c.part) << "style " << c.style << " at " << c.v;
    EXPECT_EQ(hit, c.part != 0) << "style " << c.style << " at " << c.v;
    // The track is expected on hits and misses alike. Single arrows give 15 - 1 = 14 and 185 + 1 =
    // 186; with both at the bottom the track runs from the bar's top to 171 + 1 = 172.
    if (c.style == kThemeScrollBarArrowsSingle)
      EXPECT_TRUE(track.top == 14 && track.bottom == 186 && track.left == 0 && track.right == 15);
    else
      EXPECT_TRUE(track.top == 0 && track.bottom == 172);
  }
  // The horizontal bar is the same along h.
  platform::sim::ResetTheme();
  // The theme was reset first because the loop ends with both arrows at one end. The point is v 7,
  // h 190, inside the last 15 pixels, and the null track shows that a caller may ask for the part
  // alone.
  const Rect hbar{0, 0, 15, 200};
  ControlPartCode part = 0;
  EXPECT_TRUE(HitTestThemeScrollBarArrows(&hbar, kThemeTrackActive, 0, true, Point{7, 190}, nullptr,
                                          &part));
  EXPECT_EQ(part, kAppearancePartRightButton);
}

// The 172-pixel track of a 200-pixel bar over 800 with a view of 200: the
// thumb is 34 long and travels 138, from 14 to 152.
TEST_F(AppearanceTest, TrackHitTestsFollowTheProportionalThumb) {
  ThemeTrackDrawInfo info{};
  info.kind = kThemeMediumScrollBar;
  // The track that the arrow hit test answers for a 200-pixel bar with single arrows, not the
  // whole bar; all thumb positions below count from its top, 14.
  info.bounds = Rect{14, 0, 186, 15};
  info.min = 0;
  info.max = 800;
  info.attributes = kThemeTrackShowThumb;
  info.enableState = kThemeTrackActive;
  // The thumb takes the view's share of range plus view: 172 * 200 / (800 + 200) is 34.4, cut to
  // 34. That leaves 172 - 34 = 138 pixels of travel.
  info.trackInfo.scrollbar.viewsize = 200;
  struct Case {
    SInt32 value;
    ThemeTrackEnableState enable;
    SInt32 max;
    SInt16 v;
    AppearancePartCode part;
  };
  // At value 0 the thumb covers 14 to 47, so 48 is already the page-down area; at 800 it covers
  // 152 to 185. At 400 it has moved 400 * 138 / 800 = 69 pixels and covers 83 to 116, so 20 lies
  // above it, 90 on it and 180 below it.
  const Case cases[] = {
      {0, kThemeTrackActive, 800, 14, kAppearancePartIndicator},
      {0, kThemeTrackActive, 800, 47, kAppearancePartIndicator},
      {0, kThemeTrackActive, 800, 48, kAppearancePartPageDownArea},
      {800, kThemeTrackActive, 800, 151, kAppearancePartPageUpArea},
      {800, kThemeTrackActive, 800, 152, kAppearancePartIndicator},
      {800, kThemeTrackActive, 800, 185, kAppearancePartIndicator},
      {400, kThemeTrackActive, 800, 20, kAppearancePartPageUpArea},
      {400, kThemeTrackActive, 800, 90, kAppearancePartIndicator},
      {400, kThemeTrackActive, 800, 180, kAppearancePartPageDownArea},
      {0, kThemeTrackActive, 800, 186, 0},     // past the track
      {400, kThemeTrackDisabled, 800, 90, 0},  // nothing is tracked
      {400, kThemeTrackNothingToScroll, 800, 90, 0},
      {400, kThemeTrackInactive, 800, 90, 0},
      {0, kThemeTrackActive, 0, 90, 0},  // no range: no division by it
  };
  for (const Case& c : cases) {
    info.value = c.value;
    info.enableState = c.enable;
    info.max = c.max;
    AppearancePartCode part = -1;
    const Boolean hit = HitTestThemeTrack(&info, Point{c.v, 7}, &part);
    EXPECT_EQ(part, c.part) << "value " << c.value << " enable " << int(c.enable) << " at " << c.v;
    EXPECT_EQ(hit, c.part != 0);
  }
  // The loop's last row left the range at 0, so state, maximum and value have to be set again
  // before the bounds are asked for.
  info.enableState = kThemeTrackActive;
  info.max = 800;
  info.value = 800;
  Rect thumb{};
  ASSERT_EQ(GetThemeTrackThumbBounds(&info, &thumb), noErr);
  EXPECT_EQ(thumb.top, 152);
  EXPECT_EQ(thumb.bottom, 186);
  // Without a view size the thumb is the minimum, the bar's width.
  info.trackInfo.scrollbar.viewsize = 0;
  info.value = 0;
  ASSERT_EQ(GetThemeTrackThumbBounds(&info, &thumb), noErr);
  EXPECT_EQ(thumb.bottom - thumb.top, 15);
}

// Lives on the caller's stack while the button is drawn. The count tells a procedure that was
// never called from one given an empty rectangle, and shows up a second call.
struct LabelReport {
  int calls = 0;
  Rect label{};
};

// The label procedure handed to DrawThemeButton. It draws nothing, so the probed pixels come from
// the button alone.
void ReportLabel(const Rect* bounds, ThemeButtonKind, const ThemeButtonDrawInfo*, URefCon data,
                 SInt16, Boolean) {
  // The reference constant carries the report's address through the draw call and is cast back
  // here, so only a LabelReport may be passed with this procedure.
  auto* report = reinterpret_cast<LabelReport*>(data);
  ++report->calls;
  // Copies the rectangle rather than keeping the pointer, because it is read after the draw call
  // has returned.
  report->label = *bounds;
}

// Each kind draws its shape in its states, tells the label procedure where
// the label goes and leaves the port's pen and colours alone.
TEST_F(AppearanceTest, ButtonsDrawTheirShapesAndReportTheirLabels) {
  struct Case {
    const char* what;
    ThemeButtonKind kind;
    // Filled in the order state, value, adornment: the middle number turns a check box on, the
    // last one asks for the default ring.
    ThemeButtonDrawInfo info;
    Rect bounds;
    // Written h first, while the rectangles on either side of it in a row are written top first.
    Spot probe;
    UInt32 rgb;
    Rect label;
  };
  // The expected labels follow from the bounds. Push and bevel buttons inset them by 2, so {10,
  // 10, 30, 70} gives {12, 12, 28, 68}. Check boxes and radio buttons keep the height and start
  // the label 18 pixels in, or 16 for the small box, whose right edge is probed at 21. The pop-up
  // leaves 20 pixels at the right, where its arrow part is probed. The default ring lies outside
  // the bounds, hence the probe at row 7, three above the top.
  const Case cases[] = {
      {"push face",
       kThemePushButton,
       {kThemeStateActive, 0, 0},
       {10, 10, 30, 70},
       {40, 20},
       0xFAFAFA,
       {12, 12, 28, 68}},
      {"push frame",
       kThemePushButton,
       {kThemeStateActive, 0, 0},
       {10, 10, 30, 70},
       {40, 10},
       0x8C8C8C,
       {12, 12, 28, 68}},
      {"pushed face",
       kThemePushButton,
       {kThemeStatePressed, 0, 0},
       {10, 10, 30, 70},
       {40, 20},
       0xC8C8C8,
       {12, 12, 28, 68}},
      {"default ring",
       kThemePushButton,
       {kThemeStateActive, 0, kThemeAdornmentDefault},
       {10, 10, 30, 70},
       {40, 7},
       0x2A5DB0,
       {12, 12, 28, 68}},
      {"no ring without default",
       kThemePushButton,
       {kThemeStateActive, 0, 0},
       {10, 10, 30, 70},
       {40, 7},
       0xFFFFFF,
       {12, 12, 28, 68}},
      {"check box on",
       kThemeCheckBox,
       {kThemeStateActive, kThemeButtonOn, 0},
       {10, 10, 30, 90},
       {15, 22},
       0x000000,
       {10, 28, 30, 90}},
      {"check box off",
       kThemeCheckBox,
       {kThemeStateActive, kThemeButtonOff, 0},
       {10, 10, 30, 90},
       {15, 22},
       0xFFFFFF,
       {10, 28, 30, 90}},
      {"check box frame",
       kThemeCheckBox,
       {kThemeStateActive, 0, 0},
       {10, 10, 30, 90},
       {10, 20},
       0x8C8C8C,
       {10, 28, 30, 90}},
      {"small check box",
       kThemeSmallCheckBox,
       {kThemeStateActive, 0, 0},
       {10, 10, 30, 90},
       {21, 20},
       0x8C8C8C,
       {10, 26, 30, 90}},
      {"radio on",
       kThemeRadioButton,
       {kThemeStateActive, kThemeButtonOn, 0},
       {10, 10, 30, 90},
       {17, 20},
       0x000000,
       {10, 28, 30, 90}},
      {"radio inactive",
       kThemeRadioButton,
       {kThemeStateInactive, kThemeButtonOn, 0},
       {10, 10, 30, 90},
       {17, 20},
       0x9A9A9A,
       {10, 28, 30, 90}},
      {"bevel pushed",
       kThemeSmallBevelButton,
       {kThemeStatePressed, 0, 0},
       {10, 10, 30, 70},
       {40, 20},
       0xC8C8C8,
       {12, 12, 28, 68}},
      {"list header sorted",
       kThemeListHeaderButton,
       {kThemeStateActive, kThemeButtonOn, 0},
       {10, 10, 28, 90},
       {20, 15},
       0xC6D8F5,
       {11, 14, 27, 74}},
      {"pop-up arrow part",
       kThemePopupButton,
       {kThemeStateActive, 0, 0},
       {10, 10, 30, 110},
       {100, 12},
       0x3875D7,
       {12, 18, 28, 90}},
  };
  for (const Case& c : cases) {
    WhiteWorld(120, 40);
    // A pen size and a colour that a new port does not have, so the checks after drawing can tell
    // restored settings from ones merely put back to the defaults.
    PenSize(3, 2);
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    LabelReport report;
    ASSERT_EQ(DrawThemeButton(&c.bounds, c.kind, &c.info, nullptr, nullptr, ReportLabel,
                              reinterpret_cast<URefCon>(&report)),
              noErr)
        << c.what;
    EXPECT_EQ(PixelAt(c.probe.h, c.probe.v), c.rgb) << c.what;
    EXPECT_EQ(report.calls, 1) << c.what;
    EXPECT_TRUE(report.label.top == c.label.top && report.label.left == c.label.left &&
                report.label.bottom == c.label.bottom && report.label.right == c.label.right)
        << c.what << ": " << report.label.top << "," << report.label.left << ","
        << report.label.bottom << "," << report.label.right;
    // The same label edge has to come out of the query that draws nothing, which keeps callers
    // that lay out text in advance in step with the drawing. Only the left edge is compared.
    Rect content{};
    ASSERT_EQ(GetThemeButtonContentBounds(&c.bounds, c.kind, &c.info, &content), noErr);
    EXPECT_EQ(content.left, c.label.left) << c.what;
    PenState pen{};
    GetPenState(&pen);
    RGBColor fore{};
    GetForeColor(&fore);
    EXPECT_EQ(pen.pnSize.h, 3) << c.what;
    EXPECT_EQ(Hex(fore), 0xFF0000u) << c.what;
    // Frees the world on every pass instead of piling them up until TearDown, and the next row
    // starts on untouched white.
    DisposeWorlds();
  }
  const Rect r{0, 0, 10, 10};
  const ThemeButtonDrawInfo info{kThemeStateActive, 0, 0};
  // An unknown kind must be refused with an error; no label procedure is given, and no new world
  // is made for the call.
  EXPECT_EQ(DrawThemeButton(&r, 16, &info, nullptr, nullptr, nullptr, 0), paramErr);
}

// Arrows, track and thumb in their states: the pressed arrow darkens, the
// thumb sits where the hit test finds it, and with nothing to scroll there is
// no thumb.
TEST_F(AppearanceTest, ScrollBarsDrawArrowsTrackAndThumbWhereTheHitTestsFindThem) {
  struct Case {
    const char* what;
    ThemeTrackEnableState enable;
    ThemeTrackPressState press;
    SInt32 value;
    Spot probe;
    UInt32 rgb;
  };
  // Rows are picked from the hit-test geometry: the thumb covers 14 to 47 at value 0 and 152 to
  // 185 at 800, so 30 and 170 fall on it and 100 on bare track. In the arrow boxes, (3, 3) reads
  // the face beside the arrow and (7, 7) the arrow itself.
  const Case cases[] = {
      {"up arrow face", kThemeTrackActive, 0, 0, {3, 3}, 0xFAFAFA},
      {"up arrow pressed", kThemeTrackActive, kThemeTopOutsideArrowPressed, 0, {3, 3}, 0xCCCCCC},
      {"down arrow pressed",
       kThemeTrackActive,
       kThemeBottomOutsideArrowPressed,
       0,
       {3, 196},
       0xCCCCCC},
      {"thumb at the top", kThemeTrackActive, 0, 0, {7, 30}, 0xB4B4B4},
      {"track below it", kThemeTrackActive, 0, 0, {7, 100}, 0xE6E6E6},
      {"page down pressed", kThemeTrackActive, kThemeBottomTrackPressed, 0, {7, 100}, 0xCCCCCC},
      {"thumb pressed", kThemeTrackActive, kThemeThumbPressed, 0, {7, 30}, 0x808080},
      {"thumb at the bottom", kThemeTrackActive, 0, 800, {7, 170}, 0xB4B4B4},
      {"no thumb with nothing to scroll", kThemeTrackNothingToScroll, 0, 0, {7, 30}, 0xE6E6E6},
      {"arrow dimmed with nothing to scroll", kThemeTrackNothingToScroll, 0, 0, {7, 7}, 0x9A9A9A},
  };
  for (const Case& c : cases) {
    WhiteWorld(15, 200);
    const Rect bar{0, 0, 200, 15};
    ThemeTrackDrawInfo info{};
    // Arrows come first because this call fills in the track's rectangle, which DrawThemeTrack
    // then uses. Clearing the structure after it, or drawing the track before it, would leave the
    // track with empty bounds.
    ASSERT_EQ(DrawThemeScrollBarArrows(&bar, c.enable, c.press, false, &info.bounds), noErr);
    info.kind = kThemeMediumScrollBar;
    info.max = 800;
    info.value = c.value;
    info.attributes = kThemeTrackShowThumb;
    info.enableState = c.enable;
    info.trackInfo.scrollbar.viewsize = 200;
    // Both calls get the same press state; each darkens only the parts it draws, so a pressed
    // arrow must not depend on the track call.
    info.trackInfo.scrollbar.pressState = c.press;
    ASSERT_EQ(DrawThemeTrack(&info, nullptr, nullptr, 0), noErr);
    EXPECT_EQ(PixelAt(c.probe.h, c.probe.v), c.rgb) << c.what;
    DisposeWorlds();
  }
}

// The frame and title bar around a window's content: the title centred in
// the bar, the bar's shade telling active from inactive.
TEST_F(AppearanceTest, WindowFramesHaveATitleBarWithTheTitleCentred) {
  struct Case {
    ThemeWindowType type;
    ThemeDrawState state;
    UInt32 bar;  // at the bar's left end, away from the title
  };
  // The alert window is the case without a title bar: its height is 0, and the expected colour is
  // then the untouched white of the content.
  for (const Case& c : {Case{kThemeMovableAlertWindow, kThemeStateActive, 0xDCDCDC},
                        Case{kThemeDocumentWindow, kThemeStateInactive, 0xF4F4F4},
                        Case{kThemeAlertWindow, kThemeStateActive, 0xFFFFFF}}) {
    SCOPED_TRACE(c.type);
    WhiteWorld(200, 80);
    // The frame is drawn outside this rectangle, so its left line is at h 9 and the row above the
    // content is 29. The 30 rows above the content leave room for the title bar.
    const Rect content{30, 10, 70, 190};
    // A Pascal string: the first byte is the length, 5, and there is no terminating zero.
    const UInt8 title[] = {5, 'H', 'e', 'l', 'l', 'o'};
    ASSERT_EQ(DrawThemeWindowFrameWithTitle(c.type, &content, c.state, 0, title), noErr);
    const SInt16 bar = ThemeWindowTitleBarHeight(c.type);
    EXPECT_EQ(PixelAt(9, 50), c.state == kThemeStateActive ? 0x000000u : 0x808080u);  // left frame
    EXPECT_EQ(PixelAt(12, 29), bar ? 0xA0A0A0u : 0x000000u);  // the bar's bottom line or frame
    // Half the bar's height above the content is the middle of the bar, and h 12 keeps clear of
    // the centred title. With a height of 0 the row becomes 30, the content's first.
    EXPECT_EQ(PixelAt(12, SInt16(30 - bar / 2)), bar ? c.bar : 0xFFFFFFu);
    // Ink of the title: only within the middle of the bar.
    SInt32 inkLeft = 1000, inkRight = -1;
    // Any pixel that differs from the bar's shade counts as ink. The scan stops before row 29, the
    // bottom line, and stays within h 11 to 188 to miss the side frames. Without a bar it would
    // start at 30, so it never runs.
    for (SInt16 v = SInt16(30 - bar); v < 29; ++v)
      for (SInt16 h = 11; h < 189; ++h)
        if (PixelAt(h, v) != c.bar) {
          inkLeft = std::min<SInt32>(inkLeft, h);
          inkRight = std::max<SInt32>(inkRight, h);
        }
    if (bar) {
      // Makes sure that some ink was found: the starting values 1000 and -1 are crossed, and
      // averaging them would say nothing about a title. The bar's centre is (10 + 190) / 2 = 100,
      // and 3 pixels either way allow for glyph widths and rounding.
      ASSERT_GE(inkRight, inkLeft);
      EXPECT_LE(std::abs((inkLeft + inkRight) / 2 - 100), 3) << inkLeft << ".." << inkRight;
    }
    DisposeWorlds();
  }
}

// Theme drawing goes through the port's bottlenecks, so a picture being
// recorded receives it and plays it back as drawn.
TEST_F(AppearanceTest, ElementsDrawnWhileAPictureIsRecordedPlayBack) {
  WhiteWorld(80, 30);
  const Rect frame{0, 0, 30, 80};
  // From here until ClosePicture, drawing is collected in the picture instead of appearing in the
  // world.
  PicHandle picture = OpenPicture(&frame);
  ASSERT_NE(picture, nullptr);
  const Rect bounds{5, 5, 25, 75};
  const ThemeButtonDrawInfo info{kThemeStatePressed, 0, 0};
  ASSERT_EQ(DrawThemeButton(&bounds, kThemePushButton, &info, nullptr, nullptr, nullptr, 0), noErr);
  ClosePicture();
  // A second white world, so the pixels read below can only have come from the playback. Both
  // worlds stay until TearDown.
  WhiteWorld(80, 30);
  // Played into the same frame it was recorded with, so nothing is scaled and the probes can use
  // the button's own coordinates: row 15 is the pressed face, row 5 its top line.
  DrawPicture(picture, &frame);
  EXPECT_EQ(PixelAt(40, 15), 0xC8C8C8u);
  EXPECT_EQ(PixelAt(40, 5), 0x8C8C8Cu);
  // The picture is not one of the fixture's worlds, so TearDown would not release it.
  KillPicture(picture);
}

TEST_F(AppearanceTest, MenusAndFramesDrawTheirParts) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas can capture nothing and each builds its own
    // rectangles. They draw into whichever port is current when called.
    void (*draw)();
    Spot probe;
    UInt32 rgb;
  };
  const Case cases[] = {
      {"selected item",
       [] {
         // The item covers rows 20 to 37, so the probe at row 25 is inside it. The plain item
         // below uses the same rectangles and differs only in its state, which ties the colour to
         // the selection.
         const Rect menu{0, 0, 60, 100}, item{20, 0, 38, 100};
         DrawThemeMenuItem(&menu, &item, 0, 60, kThemeMenuSelected, kThemeMenuItemPlain, nullptr,
                           0);
       },
       {50, 25},
       0x3875D7},
      {"plain item",
       [] {
         const Rect menu{0, 0, 60, 100}, item{20, 0, 38, 100};
         DrawThemeMenuItem(&menu, &item, 0, 60, kThemeMenuActive, kThemeMenuItemPlain, nullptr, 0);
       },
       {50, 25},
       0xFFFFFF},
      {"menu bar line",
       [] {
         // The bar's bottom is exclusive, so its last row is 21, where the line is expected.
         const Rect bar{0, 0, 22, 100};
         DrawThemeMenuBarBackground(&bar, kThemeMenuBarNormal, 0);
       },
       {50, 21},
       0xA8A8A8},
      {"selected title",
       [] {
         const Rect bar{0, 0, 22, 100}, title{0, 10, 22, 50};
         // The background has to go first; drawn after the title, it would cover the highlight
         // being probed.
         DrawThemeMenuBarBackground(&bar, kThemeMenuBarNormal, 0);
         DrawThemeMenuTitle(&bar, &title, kThemeMenuSelected, 0, nullptr, 0);
       },
       {30, 10},
       0x3875D7},
      {"edit text frame, outer line",
       [] {
         // This frame grows outwards: its outer line is at row 8, two above the rectangle's top.
         // The next case probes row 10, the first row inside, which must stay white.
         const Rect r{10, 10, 30, 90};
         DrawThemeEditTextFrame(&r, kThemeStateActive);
       },
       {50, 8},
       0x8C8C8C},
      {"edit text frame leaves the inside",
       [] {
         const Rect r{10, 10, 30, 90};
         DrawThemeEditTextFrame(&r, kThemeStateActive);
       },
       {50, 10},
       0xFFFFFF},
      {"separator",
       [] {
         // The rectangle is four rows high, 10 to 13, and the dark line is expected on its second
         // row.
         const Rect r{10, 10, 14, 90};
         DrawThemeSeparator(&r, kThemeStateActive);
       },
       {50, 11},
       0xA0A0A0},
  };
  for (const Case& c : cases) {
    // A new world for each case, made before the draw function runs, so that a white probe means
    // the element left that pixel alone.
    WhiteWorld(100, 60);
    c.draw();
    EXPECT_EQ(PixelAt(c.probe.h, c.probe.v), c.rgb) << c.what;
    DisposeWorlds();
  }
}

}  // namespace
