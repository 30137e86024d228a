/*
 * Checks how the look that answers to number 5 turns an element description (VIObj) into
 * Appearance theme calls, on a simulated system version and theme. A test sets the version, builds
 * a description and then takes one of two paths. It either asks the handler for its decision
 * (button request, draw state, layout, best size) or has the handler draw into the fixture's pixel
 * world. Drawn pixels are mostly judged by taking a snapshot, clearing the world, making the
 * expected theme call directly and comparing the two. The version, the theme simulation and the
 * world are shared state, so the order of setting, clearing, drawing and snapshotting matters in
 * the tests that draw.
 */
#include "forms/looks/ui/VI_Handler_MacTheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "forms/looks/VI_BevelInfoBlock.h"
#include "forms/looks/ui/LooksPixelTestSupport.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Looks.h"
#include "forms/looks/ui/VI_TabInfoBlock.h"
#include "forms/looks/ui/VI_ThermoRulerInfo.h"
#include "framework/system/CachedBitmaps.h"
#include "platform/CFBase.h"
#include "platform/CFString.h"
#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Theme.h"
#include "platform/ui/Appearance.h"

namespace forms {
namespace {

// The colour Clear() leaves behind, so a pixel that differs from it counts as drawn.
constexpr UInt32 kWhite = 0xFFFFFF;
// Pascal strings: the first byte is the length and the characters follow without a terminator.
// Code that needs a C-style buffer therefore passes kYes + 1 with kYes[0] as the length.
const unsigned char kOK[] = {2, 'O', 'K'};
const unsigned char kYes[] = {3, 'Y', 'e', 's'};

// Gives each test an opened look over a fresh pixel world. The simulated system version and theme
// are process-wide, so a test may change them freely but must leave the resetting to TearDown.
class MacThemeLookTest : public test::LookPixelTest {
 protected:
  // The base fixture is set up before the look is opened, and TearDown undoes the two in the
  // opposite order.
  void SetUp() override {
    LookPixelTest::SetUp();
    look_.Open();
  }
  // Closes the look while the simulated theme and version are still those the test used, then
  // resets both so that no failing theme call or version carries over into the next test.
  void TearDown() override {
    look_.Close();
    platform::sim::ResetTheme();
    platform::sim::ResetGestalt();
    LookPixelTest::TearDown();
  }
  // The version is binary-coded decimal, as Gestalt reports it: 0x1028 is 10.2.8 and 0x0922 is
  // 9.2.2. It stays in force until the next call or TearDown, so a loop that depends on it sets it
  // in each round.
  static void System(SInt32 version) { platform::sim::SetGestalt('sysv', version); }
  // Drawn through the look's sequence; activity 2 stands for an inactive
  // window.
  void Draw(VIObj& object, int activity = 0) { look_.DrawObject(object, activity, false, false); }
  // Returns a raw pointer that the caller owns; the tests wrap it in a unique_ptr at once. The
  // description starts out available, with no other flag, so tests for focus, default buttons or
  // entry add their flags afterwards. Rect members run top, left, bottom, right.
  static VIObj* Element(SInt16 category, const Rect& r, ConstStringPtr title = nullptr) {
    auto* object = new VIObj(category, r);
    object->title = title;
    object->foreColour = -1;
    object->backColour = -2;
    object->flags = kVIAvailable;
    return object;
  }

  VI_Handler_MacTheme look_;
};

// The second handler is never opened, so the look number must not depend on Open(). The cast would
// give null if the class did not derive from the Platinum look, whose drawing it falls back on for
// some frames.
TEST_F(MacThemeLookTest, BothInstancesAnswerLookFive) {
  VI_Handler_MacTheme second;
  EXPECT_EQ(look_.GetLookNumber(), 5);
  EXPECT_EQ(second.GetLookNumber(), 5);
  EXPECT_NE(dynamic_cast<VI_Handler_Platinum*>(&second), nullptr);
}

// Pins the cut-off sizes at which a request changes its theme button kind. Push buttons, radio
// buttons and check boxes go by height, pop-ups by width. On 10.3 a push button is mini at 15,
// small at 16 and 17 and full size from 18, while 10.2 uses the full kind even at 15. Nothing is
// drawn here, since ButtonRequest is static and works from the description and the system version.
TEST_F(MacThemeLookTest, ButtonRequestsFollowTheElementsSizeAndTheSystem) {
  // A row holds the inputs first (system, category, size, flags) and then the three parts of the
  // request that must come out: the kind, the adornment and who draws the label.
  struct Case {
    const char* what;
    SInt32 system;
    SInt16 category, height, width;
    UInt8 flags;
    ThemeButtonKind kind;
    ThemeButtonAdornment adornment;
    MacThemeButtonRequest::Label label;
  } cases[] = {
      {"push 15 on 10.3", 0x1030, kLookPushButton, 15, 40, kVIAvailable, kThemePushButtonMini, 0,
       MacThemeButtonRequest::kPushLabel},
      {"push 16 on 10.3", 0x1030, kLookPushButton, 16, 40, kVIAvailable, kThemePushButtonSmall, 0,
       MacThemeButtonRequest::kPushLabel},
      {"push 17 on 10.3", 0x1030, kLookPushButton, 17, 40, kVIAvailable, kThemePushButtonSmall, 0,
       MacThemeButtonRequest::kPushLabel},
      {"push 18 on 10.3", 0x1030, kLookPushButton, 18, 40, kVIAvailable, kThemePushButton, 0,
       MacThemeButtonRequest::kPushLabel},
      {"push 15 on 10.2", 0x1020, kLookPushButton, 15, 40, kVIAvailable, kThemePushButton, 0,
       MacThemeButtonRequest::kPushLabel},
      {"radio 10 on 10.3", 0x1030, kLookRadioButton, 10, 40, kVIAvailable, kThemeMiniRadioButton, 0,
       MacThemeButtonRequest::kRadioCheckLabel},
      {"radio 10 on 10.2", 0x1020, kLookRadioButton, 10, 40, kVIAvailable, kThemeSmallRadioButton,
       0, MacThemeButtonRequest::kRadioCheckLabel},
      {"radio 16", 0x1020, kLookRadioButton, 16, 40, kVIAvailable, kThemeRadioButton, 0,
       MacThemeButtonRequest::kRadioCheckLabel},
      {"check 15 on 10.3", 0x1030, kLookCheckBox, 15, 40, kVIAvailable, kThemeMiniCheckBox, 0,
       MacThemeButtonRequest::kRadioCheckLabel},
      {"check 16 on 10.2", 0x1020, kLookCheckBox, 16, 40, kVIAvailable, kThemeSmallCheckBox, 0,
       MacThemeButtonRequest::kRadioCheckLabel},
      {"check 17", 0x1030, kLookCheckBox, 17, 40, kVIAvailable, kThemeCheckBox, 0,
       MacThemeButtonRequest::kRadioCheckLabel},
      {"pop-up 18 on 10.0", 0x1000, kLookPopupMenu, 20, 18, kVIAvailable, kThemePopupButton,
       kThemeAdornmentArrowDownArrow, MacThemeButtonRequest::kNoLabel},
      {"pop-up 18 before 10.0", 0x0922, kLookPopupMenu, 20, 18, kVIAvailable, kThemeArrowButton,
       kThemeAdornmentArrowDoubleArrow, MacThemeButtonRequest::kNoLabel},
      {"pop-up 22", 0x1030, kLookPopupMenu, 20, 22, kVIAvailable, kThemeArrowButton,
       kThemeAdornmentArrowDoubleArrow, MacThemeButtonRequest::kNoLabel},
      {"pop-up 24", 0x1030, kLookPopupMenu, 20, 24, kVIAvailable, kThemePopupButton, 0,
       MacThemeButtonRequest::kPushLabel},
      {"combo box", 0x1028, kLookComboBox, 20, 80, kVIAvailable, kThemePopupButton,
       kThemeAdornmentArrowDownArrow, MacThemeButtonRequest::kNoLabel},
      {"default focused push on 10.2", 0x1020, kLookPushButton, 20, 60,
       kVIAvailable | kVIDefaultButton | kVIHasFocus, kThemePushButton,
       kThemeAdornmentDefault | kThemeAdornmentFocus, MacThemeButtonRequest::kPushLabel},
      // Before 10.2 only the pop-up button shows its focus as an adornment.
      {"focused push on 10.0", 0x1000, kLookPushButton, 20, 60, kVIAvailable | kVIHasFocus,
       kThemePushButton, 0, MacThemeButtonRequest::kPushLabel},
      {"focused pop-up on 10.0", 0x1000, kLookPopupMenu, 20, 60, kVIAvailable | kVIHasFocus,
       kThemePopupButton, kThemeAdornmentFocus, MacThemeButtonRequest::kPushLabel},
      {"bevel", 0x1028, kLookBevelButton, 20, 60, kVIAvailable, kThemeBevelButton, 0,
       MacThemeButtonRequest::kNoLabel},
      {"grid", 0x1028, kLookButtonGrid, 20, 60, kVIAvailable, kThemeSmallBevelButton, 0,
       MacThemeButtonRequest::kNoLabel},
  };
  // The version is set before the request is made because the request reads it. "radio 10" gives
  // the mini kind at 0x1030 and the small kind at 0x1020 from the same rectangle.
  for (const Case& c : cases) {
    System(c.system);
    // Height and width become a rectangle at (10, 10): "push 15" with width 40 is {10, 10, 25,
    // 50}.
    VIObj object(c.category, Rect{10, 10, SInt16(10 + c.height), SInt16(10 + c.width)});
    object.flags = c.flags;
    const MacThemeButtonRequest request = VI_Handler_MacTheme::ButtonRequest(object);
    EXPECT_TRUE(request.present) << c.what;
    EXPECT_EQ(request.kind, c.kind) << c.what;
    EXPECT_EQ(request.info.adornment, c.adornment) << c.what;
    EXPECT_EQ(request.label, c.label) << c.what;
  }
  // A boolean field of two labels is a radio button, of one a check box;
  // neither draws a title through the theme.
  static const unsigned char kTwo[] = {6, 'Y', 'e', 's', ';', 'N', 'o'};
  // The kind of a boolean field comes from its title: the semicolon in "Yes;No" separates two
  // labels, and the length byte 6 counts it too.
  VIObj field(kLookBooleanField, Rect{10, 10, 30, 90});
  field.title = kTwo;
  EXPECT_EQ(VI_Handler_MacTheme::ButtonRequest(field).kind, kThemeRadioButton);
  field.title = kYes;
  EXPECT_EQ(VI_Handler_MacTheme::ButtonRequest(field).kind, kThemeCheckBox);
  EXPECT_EQ(VI_Handler_MacTheme::ButtonRequest(field).label, MacThemeButtonRequest::kNoLabel);
  // A line has no theme button. Callers must look at present before they use the kind or info of a
  // request.
  VIObj line(kLookLine, Rect{10, 10, 30, 90});
  EXPECT_FALSE(VI_Handler_MacTheme::ButtonRequest(line).present);
}

// The table fixes an order of precedence: availability comes first, then window activity, and the
// description's own state counts last. So an available element with state 1 is pressed in an
// active window but plain inactive in an inactive one.
TEST_F(MacThemeLookTest, DrawStatesFollowAvailabilityActivityAndTheDescriptionsState) {
  struct Case {
    bool available, active;
    SInt32 state;
    ThemeDrawState expected;
  } cases[] = {
      {false, true, 0, kThemeStateUnavailable},
      {false, false, 1, kThemeStateUnavailableInactive},
      {true, false, 1, kThemeStateInactive},
      {true, true, 0, kThemeStateActive},
      {true, true, 1, kThemeStatePressed},
      {true, true, 2, kThemeStateActive},
      {true, true, 3, kThemeStateActive},
      // Anything past the known states draws as inactive.
      {true, true, 4, kThemeStateInactive},
  };
  // Each row is checked twice, first with the drawing context's own activity and then with that
  // switched off and forceActive set.
  for (const Case& c : cases) {
    VIObj object(kLookPushButton, Rect{0, 0, 20, 40});
    object.flags = c.available ? kVIAvailable : 0;
    object.drawingContext.active = c.active ? 1 : 0;
    object.state = c.state;
    EXPECT_EQ(VI_Handler_MacTheme::DrawState(object), c.expected)
        << c.available << c.active << c.state;
    // forceActive stands for an active window.
    object.drawingContext.active = 0;
    object.forceActive = 1;
    // Rows for an inactive window are left out of the second check: forceActive makes the element
    // count as active, so their expected inactive states no longer apply.
    if (c.active) {
      EXPECT_EQ(VI_Handler_MacTheme::DrawState(object), c.expected);
    }
  }
}

// From 10.3 on, a push button narrower than its kind needs is skipped altogether. The mini kind
// (15 high) needs 20 pixels and the small kind (17 high) needs 23, so 19 and 22 leave the world
// blank. On 10.2.8 the same widths are drawn.
TEST_F(MacThemeLookTest, PushButtonsTooNarrowForTheirKindAreNotDrawnOn103) {
  struct Case {
    SInt32 system;
    SInt16 height, width;
    bool drawn;
  } cases[] = {
      {0x1030, 15, 19, false}, {0x1030, 15, 20, true},  {0x1030, 17, 22, false},
      {0x1030, 17, 23, true},  {0x1030, 20, 19, false}, {0x1028, 15, 19, true},
      {0x1028, 17, 22, true},
  };
  for (const Case& c : cases) {
    System(c.system);
    // Without clearing, the pixels of an earlier drawn row would make a skipped button look drawn.
    Clear();
    const Rect r = {20, 20, SInt16(20 + c.height), SInt16(20 + c.width)};
    std::unique_ptr<VIObj> button(Element(kLookPushButton, r, kOK));
    Draw(*button);
    EXPECT_EQ(CountNot(Rect{0, 0, kHeight, kWidth}, kWhite) > 0, c.drawn)
        << std::hex << c.system << std::dec << " " << c.height << " x " << c.width;
  }
}

TEST_F(MacThemeLookTest, TheMiniRadioButtonDrawsItsMarkInAnElevenPixelBand) {
  System(0x1030);
  // A 10-pixel description at rows 30 to 39: its middle is 35, the band
  // rows 30 to 40.
  std::unique_ptr<VIObj> radio(Element(kLookRadioButton, Rect{30, 20, 40, 100}, kYes));
  // Value 1 must come out as kThemeButtonOn in the reference drawn below.
  radio->value = 1;
  Draw(*radio);
  const test::Pixels drawn = Snapshot();
  Clear();
  // Bottom and right are exclusive, so {30, 20, 41, 100} covers rows 30 to 40, which is 11 rows
  // for a description of only 10.
  const Rect band = {30, 20, 41, 100};
  const ThemeButtonDrawInfo info = {kThemeStateActive, kThemeButtonOn, 0};
  ASSERT_EQ(DrawThemeButton(&band, kThemeMiniRadioButton, &info, nullptr, nullptr, nullptr, 0),
            noErr);
  const test::Pixels mark = Snapshot();
  // The comparison stops before column 31 because the reference is drawn without a label, while
  // the look also draws the title to the right of the mark.
  EXPECT_TRUE(drawn.Same(mark, Rect{0, 0, kHeight, 31})) << "the mark, as the theme draws it";
  // The next two checks show that the mark is a shape and not a blank or a filled square: some,
  // but not all, of its 11 x 11 = 121 pixels are white.
  EXPECT_GT(mark.Count(Rect{30, 20, 41, 31}, kWhite), 0);
  EXPECT_LT(mark.Count(Rect{30, 20, 41, 31}, kWhite), 11 * 11);
  // Rows 29 to 41 and columns 34 to 99 make 13 x 66 = 858 pixels; fewer white ones than that means
  // the title left ink there.
  EXPECT_LT(drawn.Count(Rect{29, 34, 42, 100}, kWhite), 13 * 66) << "the title is drawn";
}

// Narrow pop-ups get a title here, yet must match a theme button drawn without a label over the
// whole world. That ties the kNoLabel answers of ButtonRequest to what is really drawn.
TEST_F(MacThemeLookTest, PopupsDrawTheirThemeButtons) {
  struct Case {
    const char* what;
    SInt32 system;
    SInt16 width;
    ThemeButtonKind kind;
    ThemeButtonAdornment adornment;
  } cases[] = {
      {"22 wide", 0x1028, 22, kThemeArrowButton, kThemeAdornmentArrowDoubleArrow},
      {"18 wide on 10.0", 0x1000, 18, kThemePopupButton, kThemeAdornmentArrowDownArrow},
      {"18 wide before 10.0", 0x0922, 18, kThemeArrowButton, kThemeAdornmentArrowDoubleArrow},
  };
  for (const Case& c : cases) {
    System(c.system);
    Clear();
    const Rect r = {20, 20, 40, SInt16(20 + c.width)};
    std::unique_ptr<VIObj> popup(Element(kLookPopupMenu, r, kYes));
    Draw(*popup);
    const test::Pixels drawn = Snapshot();
    Clear();
    const ThemeButtonDrawInfo info = {kThemeStateActive, 0, c.adornment};
    ASSERT_EQ(DrawThemeButton(&r, c.kind, &info, nullptr, nullptr, nullptr, 0), noErr);
    EXPECT_TRUE(drawn.Same(Snapshot(), Rect{0, 0, kHeight, kWidth})) << c.what << ": no title";
  }
}

// A disabled check box in an inactive window has two reasons to look dimmed. Its title must take
// the theme's inactive push button text colour, and no pixel of the title area may have the active
// colour.
TEST_F(MacThemeLookTest, ADisabledCheckBoxInAnInactiveWindowShowsTheInactiveTitle) {
  std::unique_ptr<VIObj> box(Element(kLookCheckBox, Rect{20, 20, 40, 120}, kYes));
  // Clears kVIAvailable, which Element had set; that alone makes the box disabled.
  box->flags = 0;
  EXPECT_EQ(VI_Handler_MacTheme::ButtonRequest(*box).info.state, kThemeStateUnavailable);
  Draw(*box, 2);
  RGBColor inactive, active;
  ASSERT_EQ(GetThemeTextColor(kThemeTextColorPushButtonInactive, 32, true, &inactive), noErr);
  ASSERT_EQ(GetThemeTextColor(kThemeTextColorPushButtonActive, 32, true, &active), noErr);
  // Packs a QuickDraw colour into the 0xRRGGBB form of the pixel helpers by keeping the high byte
  // of each 16-bit component, so 0x4040 becomes 0x40.
  const auto hex = [](const RGBColor& c) {
    return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
  };
  // If the theme gave both states the same colour, the two counts below could not tell them apart,
  // so the test stops here.
  ASSERT_NE(hex(inactive), hex(active));
  // The title lies right of the mark.
  EXPECT_GT(CountColor(Rect{20, 40, 40, 120}, hex(inactive)), 0);
  EXPECT_EQ(CountColor(Rect{20, 40, 40, 120}, hex(active)), 0);
  // Its state: unavailable and inactive.
  box->drawingContext.active = 0;
  // DrawState is called outside a draw, so the activity that Draw took as an argument has to be
  // put into the drawing context by hand.
  EXPECT_EQ(VI_Handler_MacTheme::DrawState(*box), kThemeStateUnavailableInactive);
}

// Measures "Yes" through the theme itself and derives the expected sizes from that, so the test
// does not depend on the metrics of the font in use.
TEST_F(MacThemeLookTest, BestSizesFitTheTitleWithTheThemesMargins) {
  CFStringRef text =
      CFStringCreateWithBytes(nullptr, kYes + 1, kYes[0], kCFStringEncodingMacRoman, false);
  // Points run v, h: after the call size.v is the text height and size.h its width. Wrapping is
  // off, so the initial width of 0 does not limit the line.
  Point size = {0, 0};
  SInt16 baseline = 0;
  ASSERT_EQ(GetThemeTextDimensions(text, kThemeCurrentPortFont, kThemeStateActive, false, &size,
                                   &baseline),
            noErr);
  // The string came from a Create function, so it is owned here and must be released; the measured
  // size is all that is needed from it.
  CFRelease(text);
  // Push buttons: the text height + 4, raised to a theme size on 10.3.
  for (SInt32 system : {0x1028, 0x1030}) {
    System(system);
    // An empty rectangle, so the resulting size can only come from the title. The top left corner
    // must stay at (10, 10) while bottom and right move.
    std::unique_ptr<VIObj> button(Element(kLookPushButton, Rect{10, 10, 10, 10}, kYes));
    look_.CalcBestSize(*button);
    EXPECT_EQ(button->rect.top, 10);
    EXPECT_EQ(button->rect.left, 10);
    EXPECT_EQ(button->height, button->rect.bottom - button->rect.top);
    const SInt16 h = SInt16(size.v + 4);
    // Before 10.3 the padded text height is used as it is. On 10.3 it is raised to 15, 17 or 20:
    // text 12 high gives h = 16 and so a button of 17, and h = 17 already goes up to 20.
    const SInt16 expected = system < 0x1030 ? h : h <= 14 ? 15 : h <= 16 ? 17 : 20;
    EXPECT_EQ(button->height, expected) << std::hex << system;
    // The content of a button that size holds the title.
    Rect content;
    // The request is made after CalcBestSize because the kind depends on the new height, and the
    // content bounds depend on the kind.
    const MacThemeButtonRequest request = VI_Handler_MacTheme::ButtonRequest(*button);
    ASSERT_EQ(GetThemeButtonContentBounds(&button->rect, request.kind, &request.info, &content),
              noErr);
    EXPECT_GE(content.right - content.left, size.h) << std::hex << system;
  }
  // The check box reserves 25 pixels beside its text and is at least 17 high, so the 190 pixels it
  // started with are given up for the width of the title.
  std::unique_ptr<VIObj> check(Element(kLookCheckBox, Rect{10, 10, 30, 200}, kYes));
  look_.CalcBestSize(*check);
  EXPECT_EQ(check->width, 25 + size.h);
  EXPECT_EQ(check->height, std::max<SInt16>(SInt16(size.v + 4), 17));
  // With SetKind(25, false) the pop-up becomes 15 + 24 = 39 pixels wider than its text and is at
  // least 24 high.
  std::unique_ptr<VIObj> combo(Element(kLookPopupMenu, Rect{10, 10, 30, 200}, kYes));
  combo->SetKind(25, false);
  look_.CalcBestSize(*combo);
  EXPECT_EQ(combo->width, size.h + 15 + 24);
  EXPECT_EQ(combo->height, std::max<SInt16>(SInt16(size.v + 4), 24));
  // Other categories keep their rectangle.
  std::unique_ptr<VIObj> line(Element(kLookLine, Rect{10, 10, 30, 200}));
  // A line has no best size of its own, so the call must leave the rectangle as it was.
  look_.CalcBestSize(*line);
  EXPECT_EQ(line->rect.right, 200);
  EXPECT_EQ(line->rect.bottom, 30);
}

// A group box's title is its text handle.
struct GroupTitle {
  // The handle holds exactly the characters, with neither a length byte nor a terminating zero, so
  // its size is the length of the title.
  explicit GroupTitle(const char* text) : handle(NewHandle(Size(std::strlen(text)))) {
    std::memcpy(*handle, text, std::strlen(text));
  }
  // The handle belongs to this object, not to the group box that points at it. Tests therefore set
  // the box's items back to null after drawing.
  ~GroupTitle() { DisposeHandle(handle); }
  Handle handle;
};

// Radio buttons and check boxes measure their title as a text block: a
// line per return (the widest gives the width, the heights add up), and a
// line longer than the description's width less the box wraps within it.
TEST_F(MacThemeLookTest, RadioAndCheckBestSizesMeasureTheTitleAsATextBlock) {
  // Measures one line as the look is expected to. With wrap on, size.h goes in as the room
  // available and comes out as the width used; with wrap off the width passed in does not matter.
  const auto measure = [](const char* line, bool wrap, SInt16 width) {
    CFStringRef text =
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(line),
                                CFIndex(std::strlen(line)), kCFStringEncodingMacRoman, false);
    Point size = {0, width};
    SInt16 baseline = 0;
    EXPECT_EQ(GetThemeTextDimensions(text, kThemeCurrentPortFont, kThemeStateActive, wrap, &size,
                                     &baseline),
              noErr);
    CFRelease(text);
    return size;
  };
  const Point yes = measure("Yes", false, 0);
  const Point longer = measure("No, thanks", false, 0);
  // Two pixels less than the line needs is enough to force a wrap while keeping the room as wide
  // as possible.
  const Point wrapped = measure("No, thanks", true, SInt16(longer.h - 2));
  // If the theme did not break the line, the wrapping row of the table would expect the same
  // height as an unwrapped one and prove nothing.
  ASSERT_GT(wrapped.v, longer.v) << "the theme wraps the line";
  // The expected best size is 25 + textWidth by textHeight + 4, with a floor of 17 for the height.
  // In the wrapping row the description is 25 + longer.h - 2 wide, so after the 25 for the box the
  // text has longer.h - 2 left, two pixels too few. A width of 0 means no limit, not no room.
  const struct {
    const char* what;
    SInt16 category;
    const char* title;
    SInt16 width;  // the description's
    SInt32 textWidth, textHeight;
  } cases[] = {
      {"one line", kLookRadioButton, "Yes", 200, yes.h, yes.v},
      {"two lines: the wider one, both heights", kLookCheckBox, "Yes\rNo, thanks", 200, longer.h,
       yes.v + longer.v},
      {"a line wider than the room wraps", kLookRadioButton, "No, thanks",
       SInt16(25 + longer.h - 2), wrapped.h, wrapped.v},
      {"no width: no wrapping", kLookCheckBox, "No, thanks", 0, longer.h, longer.v},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Builds the Pascal string the description needs. It is declared before the box, so it
    // outlives the description that was given it.
    Str255 title;
    title[0] = UInt8(std::strlen(c.title));
    std::memcpy(title + 1, c.title, title[0]);
    std::unique_ptr<VIObj> box(Element(c.category, Rect{10, 10, 30, SInt16(10 + c.width)}, title));
    // The width field is set along with the rectangle so that both state the same room before
    // CalcBestSize, and the last check makes sure that they still agree afterwards.
    box->width = c.width;
    look_.CalcBestSize(*box);
    EXPECT_EQ(box->width, 25 + c.textWidth);
    EXPECT_EQ(box->height, std::max<SInt32>(c.textHeight + 4, 17));
    EXPECT_EQ(box->rect.right - box->rect.left, box->width);
  }
}

// Covers both ends of the title's range: no title, where the frame must be unbroken, and a title
// far too long, which must stay within the box.
TEST_F(MacThemeLookTest, GroupBoxesLeaveAGapForTheirTitleOnly) {
  const Rect r = {20, 20, 80, 100};
  // Without a title: the theme's primary group, unbroken.
  {
    std::unique_ptr<VIObj> group(Element(kLookGroupBox, r));
    Draw(*group);
    const test::Pixels drawn = Snapshot();
    Clear();
    // The whole world is compared with the theme's primary group, so a gap left in the top line
    // for a title that is not there would show up.
    ASSERT_EQ(DrawThemePrimaryGroup(&r, kThemeStatePressed), noErr);
    EXPECT_TRUE(drawn.Same(Snapshot(), Rect{0, 0, kHeight, kWidth}));
  }
  // A title wider than the box is cut at its end: nothing of it passes the
  // box, and the frame's top line keeps only its ends.
  for (SInt32 system : {0x1028, 0x1030}) {
    System(system);
    Clear();
    GroupTitle title("A title far wider than its group box");
    std::unique_ptr<VIObj> group(Element(kLookGroupBox, r));
    group->items = title.handle;
    Draw(*group);
    // The handle is owned by title, so the box lets go of it before the two objects are destroyed
    // at the end of the round.
    group->items = nullptr;
    // The box ends at column 100, so a title that ran on would leave pixels from there to the
    // right edge of the world.
    EXPECT_EQ(CountNot(Rect{0, 100, kHeight, kWidth}, kWhite), 0) << std::hex << system;
    // The next two areas lie apart: columns 32 to 87 of the top rows can hold the title, while
    // columns 20 to 23 run the full height of the box and catch the frame's left side.
    EXPECT_GT(CountNot(Rect{20, 32, 32, 88}, kWhite), 0) << "the title";
    EXPECT_GT(CountNot(Rect{20, 20, 80, 24}, kWhite), 0) << "the frame's left side";
  }
}

TEST_F(MacThemeLookTest, AGroupBoxInAFormDialogBefore103ShowsItsTitleWithoutItsFrame) {
  // Static so that the hook's lambda, which captures nothing, can still read the values that the
  // loop changes.
  static ProcessDialogFlags flags;
  // The hook is shared by the whole process, so it is saved here and put back as the last step.
  // The checks in between are EXPECTs, which do not leave the function when they fail, so the
  // restoring line is reached.
  const DialogFlagsHook saved = CurrentDialogFlagsHook();
  CurrentDialogFlagsHook().runningProcessFlags = [] { return flags; };
  // The frame disappears in just one combination: a system before 10.3, a dialog running and its
  // variables flag off. The other three rows each change one of these conditions and get the frame
  // back.
  struct Case {
    SInt32 system;
    UInt8 inDialog, variablesOn;
    bool frame;
  } cases[] = {
      {0x1028, 1, 0, false}, {0x1030, 1, 0, true}, {0x1028, 1, 1, true}, {0x1028, 0, 0, true}};
  const Rect r = {20, 20, 80, 100};
  for (const Case& c : cases) {
    System(c.system);
    // The flags have to be in place before Draw, which is when the hook's answer matters.
    flags = ProcessDialogFlags{c.inDialog, c.variablesOn, 0};
    Clear();
    GroupTitle title("Box");
    std::unique_ptr<VIObj> group(Element(kLookGroupBox, r));
    group->items = title.handle;
    Draw(*group);
    group->items = nullptr;
    // Rows 20 to 35 take in the title, which must show whether or not there is a frame.
    EXPECT_GT(CountNot(Rect{20, 20, 36, 100}, kWhite), 0) << "the title";
    // From row 40 down there is no title left, so a drawn pixel there belongs to the frame.
    EXPECT_EQ(CountNot(Rect{40, 0, kHeight, kWidth}, kWhite) > 0, c.frame)
        << std::hex << c.system << " " << +c.inDialog << +c.variablesOn;
  }
  CurrentDialogFlagsHook() = saved;
}

// Checks the handler's yes-or-no answers, which involve no drawing. A push button takes the focus
// on 10.2 but not on 10.0, whereas pop-ups and combo boxes already take it on 9.2.2. A line
// refuses it even on 10.3.
TEST_F(MacThemeLookTest, FocusAndOffscreenNeedsFollowTheCategoryTypeAndSystem) {
  struct Focus {
    SInt32 system;
    SInt16 category;
    bool accepts;
  } focus[] = {
      {0x1000, kLookPushButton, false}, {0x1020, kLookPushButton, true},
      {0x0922, kLookPopupMenu, true},   {0x0922, kLookComboBox, true},
      {0x1030, kLookCheckBox, true},    {0x1030, kLookLine, false},
  };
  for (const Focus& c : focus) {
    System(c.system);
    VIObj object(c.category, Rect{0, 0, 20, 40});
    EXPECT_EQ(look_.AcceptsFocus(object), c.accepts) << c.category << " " << std::hex << c.system;
  }
  // The three needs vary independently. In these rows the printing answer follows the category
  // alone, while type 16 takes away the background snapshot from both the area and the push
  // button. The boolean field needs an offscreen for printing but not for pictures.
  struct Need {
    SInt16 category;
    SInt8 type;
    bool printing, picture, snapshot;
  } needs[] = {
      {kLookPushButton, 2, true, true, true},    {kLookArea, 2, false, true, true},
      {kLookArea, 16, false, true, false},       {kLookPushButton, 16, true, true, false},
      {kLookBooleanField, 0, true, false, true}, {kLookScrollBar, 0, true, true, true},
      {kLookLine, 0, false, false, false},       {kLookLine, -3, false, false, false},
  };
  for (const Need& c : needs) {
    VIObj object(c.category, Rect{0, 0, 20, 40});
    object.type = c.type;
    // The unary plus turns the SInt8 type into an int, so a failure message prints a number and
    // not a character.
    EXPECT_EQ(look_.NeedsOffscreenForPrinting(object), c.printing) << c.category << "/" << +c.type;
    EXPECT_EQ(look_.NeedsOffscreenForPicture(object), c.picture) << c.category << "/" << +c.type;
    EXPECT_EQ(look_.NeedsBackgroundSnapshot(object), c.snapshot) << c.category << "/" << +c.type;
  }
  // Rollover belongs to the bevel button and not to the push button, although both are buttons to
  // the theme.
  VIObj bevel(kLookBevelButton, Rect{0, 0, 20, 40});
  VIObj push(kLookPushButton, Rect{0, 0, 20, 40});
  EXPECT_TRUE(look_.HasRollover(bevel));
  EXPECT_FALSE(look_.HasRollover(push));
  EXPECT_TRUE(look_.UsesWindowActivity(push));
}

// Makes one theme call fail per row and expects a blank world and an unchanged port. The element
// must stop at the failure, without adding a title or arrow, and must still restore whatever it
// changed in the port.
TEST_F(MacThemeLookTest, AFailingThemeCallDrawsNothingFurtherForItsElement) {
  using platform::sim::ThemeCall;
  static const unsigned char kTitle[] = {5, 'T', 'i', 't', 'l', 'e'};
  struct Case {
    const char* what;
    ThemeCall call;
    SInt16 category;
    SInt16 borderStyle;
  } cases[] = {
      {"push button", ThemeCall::kDrawThemeButton, kLookPushButton, 0},
      {"check box", ThemeCall::kDrawThemeButton, kLookCheckBox, 0},
      {"pop-up", ThemeCall::kDrawThemeButton, kLookPopupMenu, 0},
      {"combo box", ThemeCall::kDrawThemeButton, kLookComboBox, 0},
      {"group box", ThemeCall::kDrawThemePrimaryGroup, kLookGroupBox, 0},
      {"field frame", ThemeCall::kDrawThemeEditTextFrame, kLookArea, 4},
      {"thermometer", ThemeCall::kDrawThemeTrack, kLookThermometer, 0},
      {"scroll bar", ThemeCall::kDrawThemeScrollBarArrows, kLookScrollBar, 0},
  };
  for (const Case& c : cases) {
    Clear();
    // Drops the failure set by the previous row before the next one is set, so that one call fails
    // at a time.
    platform::sim::ResetTheme();
    platform::sim::SetThemeCallFails(c.call, true);
    std::unique_ptr<VIObj> object(Element(c.category, Rect{20, 20, 40, 120}, kTitle));
    // Only the field frame row has a border style other than 0; it needs one to reach the edit
    // text frame call that is made to fail.
    object->borderStyle = c.borderStyle;
    object->type = 0;
    // Taken just before drawing, after the world is cleared and the failure is set, so the
    // comparison covers nothing but the look's own changes to the port.
    const test::PortState before;
    Draw(*object);
    test::ExpectSamePortState(before, test::PortState(), c.what);
    EXPECT_EQ(CountNot(Rect{0, 0, kHeight, kWidth}, kWhite), 0) << c.what;
  }
}

// -- frames, lines and tracks --

TEST_F(MacThemeLookTest, AreaFramesAndFocusRingsByBorderStyle) {
  System(0x1028);
  const Rect r = {30, 30, 60, 110};
  // The description's rectangle grown by 1 on each side. Edit text frames and focus rings go on
  // this one, list box frames on the description's own.
  const Rect outset1 = {29, 29, 61, 111};
  // A row carries its reference as a function that makes the theme calls directly. The last one is
  // empty: a focused field without a border must draw nothing at all, not even a focus ring.
  struct Case {
    const char* what;
    SInt8 type;
    SInt16 borderStyle;
    UInt8 flags;
    // What the theme draws for it, into the clear world.
    void (*expected)(const Rect& r, const Rect& outset1);
  } cases[] = {
      {"subform, style 1", 23, 1, kVIAvailable,
       [](const Rect& r, const Rect&) { DrawThemeListBoxFrame(&r, kThemeStateActive); }},
      {"field, style 6, focused", 0, 6, kVIAvailable | kVIHasFocus,
       [](const Rect&, const Rect& o) {
         DrawThemeEditTextFrame(&o, kThemeStateActive);
         DrawThemeFocusRect(&o, true);
       }},
      {"field, style 6", 0, 6, kVIAvailable,
       [](const Rect&, const Rect& o) { DrawThemeEditTextFrame(&o, kThemeStateActive); }},
      {"field without a border, focused", 0, 0, kVIAvailable | kVIHasFocus,
       [](const Rect&, const Rect&) {}},
  };
  for (const Case& c : cases) {
    Clear();
    std::unique_ptr<VIObj> area(Element(kLookArea, r));
    area->SetKind(c.type, false);
    area->borderStyle = c.borderStyle;
    area->flags = c.flags;
    Draw(*area);
    const test::Pixels drawn = Snapshot();
    Clear();
    // Runs in the same world that the look has just used, which is why the snapshot and the
    // Clear() come first.
    c.expected(r, outset1);
    EXPECT_TRUE(drawn.Same(Snapshot(), Rect{0, 0, kHeight, kWidth})) << c.what;
  }
  // Style 2 on a subform is the Platinum 3D frame, no list box frame.
  Clear();
  // The same subform as in the first row but with style 2, so only the border style decides
  // whether the theme's list box frame is used.
  std::unique_ptr<VIObj> subform(Element(kLookArea, r));
  subform->SetKind(23, false);
  subform->borderStyle = 2;
  Draw(*subform);
  const test::Pixels drawn = Snapshot();
  Clear();
  DrawThemeListBoxFrame(&r, kThemeStateActive);
  EXPECT_FALSE(drawn.Same(Snapshot(), Rect{0, 0, kHeight, kWidth}));
  EXPECT_GT(drawn.Count(Rect{0, 0, kHeight, kWidth}, kWhite), 0);
}

TEST_F(MacThemeLookTest, ThermometersRulersAndScrollBarsAreThemeTracks) {
  // Declared ahead of the tracks that point to it, so the range 0 to 100 stays valid while they
  // are drawn.
  IndicatorParamBlock scale;
  scale.minimum = 0;
  scale.maximum = 100;
  // The expected bar follows from the rectangle. For the thermometer {20, 10, 39, 110} it starts
  // at (21, 11), ends at 110 - 3 = 107 and is 14 high, hence bottom 35. At 25 high it takes the
  // large kind, from 21 to 41. The ruler 24 high is 20 thick after its inset and gets an 18-pixel
  // medium slider, from 22 to 40.
  struct Case {
    const char* what;
    SInt16 category;
    Rect r;
    ThemeTrackKind kind;
    Rect bar;
    ThemeTrackAttributes attributes;
  } cases[] = {
      // No marks: the bar is (T + 1, L + 1, B, R - 3), then 14 or 20 high.
      {"thermometer 19 high",
       kLookThermometer,
       {20, 10, 39, 110},
       kThemeMediumProgressBar,
       {21, 11, 35, 107},
       kThemeTrackHorizontal},
      {"thermometer 25 high",
       kLookThermometer,
       {20, 10, 45, 110},
       kThemeLargeProgressBar,
       {21, 11, 41, 107},
       kThemeTrackHorizontal},
      // Inset by 2 it is 17 thick: a 12-pixel small slider.
      {"ruler 21 high",
       kLookRuler,
       {20, 10, 41, 110},
       kThemeSmallSlider,
       {22, 12, 34, 108},
       kThemeTrackHorizontal | kThemeTrackShowThumb},
      {"ruler 24 high",
       kLookRuler,
       {20, 10, 44, 110},
       kThemeMediumSlider,
       {22, 12, 40, 108},
       kThemeTrackHorizontal | kThemeTrackShowThumb},
  };
  for (const Case& c : cases) {
    Clear();
    std::unique_ptr<VIObj> track(Element(c.category, c.r));
    track->indicator = &scale;
    track->realValue = 40;
    track->flags |= kVIEnterable;
    Draw(*track);
    const test::Pixels drawn = Snapshot();
    Clear();
    // Zeroed first, so the fields not set below have defined values.
    ThemeTrackDrawInfo info = {};
    info.kind = c.kind;
    info.bounds = c.bar;
    info.min = 0;
    info.max = 100;
    info.value = 40;
    info.attributes = c.attributes;
    info.enableState = kThemeTrackActive;
    ASSERT_EQ(DrawThemeTrack(&info, nullptr, nullptr, 0), noErr);
    EXPECT_TRUE(drawn.Same(Snapshot(), Rect{0, 0, kHeight, kWidth})) << c.what;
  }
  // A horizontal scroll bar: horizontal arrows around a horizontal track.
  Clear();
  // 140 wide and 15 high, so the longer side makes it a horizontal scroll bar.
  const Rect bar = {50, 10, 65, 150};
  std::unique_ptr<VIObj> scroll(Element(kLookScrollBar, bar));
  Draw(*scroll);
  const test::Pixels drawn = Snapshot();
  Clear();
  // DrawThemeScrollBarArrows returns in trackRect the room left between the arrows. The track
  // needs it as its bounds, so the arrows must be drawn first.
  Rect trackRect = bar;
  ASSERT_EQ(DrawThemeScrollBarArrows(&bar, kThemeTrackActive, 0, true, &trackRect), noErr);
  ThemeTrackDrawInfo info = {};
  info.kind = kThemeMediumScrollBar;
  info.bounds = trackRect;
  info.attributes = kThemeTrackHorizontal | kThemeTrackShowThumb;
  info.enableState = kThemeTrackActive;
  // The scroll bar has no indicator block, so the reference takes its range and value from the
  // same scale class, initialised from the same description.
  VI_ThermoRulerInfo expectedScale;
  expectedScale.Init(*scroll);
  info.min = SInt32(expectedScale.minimum);
  info.max = SInt32(expectedScale.maximum);
  info.value = SInt32(expectedScale.currentValue);
  ASSERT_EQ(DrawThemeTrack(&info, nullptr, nullptr, 0), noErr);
  EXPECT_TRUE(drawn.Same(Snapshot(), Rect{0, 0, kHeight, kWidth})) << "scroll bar";
}

// Checks the pens pixel by pixel against the theme's brushes. The points given to ExpectPixels run
// h, v, the other way round from a Rect.
TEST_F(MacThemeLookTest, LinesAndRectanglesUseTheBevelPens) {
  RGBColor light, dark, dialog;
  ASSERT_EQ(GetThemeBrushAsColor(kThemeBrushBevelActiveLight, 32, true, &light), noErr);
  ASSERT_EQ(GetThemeBrushAsColor(kThemeBrushBevelActiveDark, 32, true, &dark), noErr);
  ASSERT_EQ(GetThemeBrushAsColor(kThemeBrushDialogBackgroundActive, 32, true, &dialog), noErr);
  const auto hex = [](const RGBColor& c) {
    return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
  };
  // A double line on a description of width 0: light, background, dark.
  {
    // Left and right are both 40, yet the line covers columns 40, 41 and 42. Columns 39 and 43
    // must stay white, and in the top row the light pen also covers column 41.
    std::unique_ptr<VIObj> line(Element(kLookLine, Rect{20, 40, 60, 40}));
    line->borderStyle = 5;
    Draw(*line);
    ExpectPixels({{40, 30, hex(light)},
                  {41, 30, hex(dialog)},
                  {42, 30, hex(dark)},
                  {43, 30, kWhite},
                  {39, 30, kWhite},
                  {40, 20, hex(light)},
                  {41, 20, hex(light)}},
                 "double line");
  }
  // Raised and sunken rectangles, inset by 1; the light pen is white from
  // 10.3 on.
  struct Case {
    SInt32 system;
    SInt16 style;
    UInt32 topLeft, bottomRight;
  } cases[] = {
      {0x1028, 3, hex(light), hex(dark)},
      {0x1028, 4, hex(dark), hex(light)},
      {0x1030, 3, kWhite, hex(dark)},
  };
  for (const Case& c : cases) {
    System(c.system);
    Clear();
    // A grey ground, because from 10.3 on the light pen is white and would not show on the cleared
    // world.
    const RGBColor grey = {0x4040, 0x4040, 0x4040};
    RGBBackColor(&grey);
    const Rect all = {0, 0, kHeight, kWidth};
    EraseRect(&all);
    std::unique_ptr<VIObj> box(Element(kLookRectangle, Rect{20, 20, 50, 80}));
    box->borderStyle = c.style;
    // Called directly, not through Draw, because the test also checks that the call leaves the
    // description's rectangle inset by 1: left goes from 20 to 21 and bottom from 50 to 49.
    look_.DrawRectangle(*box);
    EXPECT_EQ(box->rect.left, 21);
    EXPECT_EQ(box->rect.bottom, 49);
    // The four points lie on the outermost top, left, bottom and right pixels of {20, 20, 50, 80}.
    // Bottom and right are exclusive, hence 49 and 79. Styles 3 and 4 swap the light and the dark
    // pen.
    ExpectPixels({{30, 20, c.topLeft},
                  {20, 30, c.topLeft},
                  {30, 49, c.bottomRight},
                  {79, 30, c.bottomRight}},
                 "rectangle style " + std::to_string(c.style));
  }
}

// -- bevel buttons --

// Where a bevel's content and menu arrow go, by kind and menu: the push
// button and the two theme bevels inside the theme's own content bounds,
// the arrow's size from the button's height (kind 3 keeps 7 from 48 on),
// the list header's arrow 4 to 13 pixels in from the right, the flat 1969
// and kind 7 as the base lays them out.
TEST_F(MacThemeLookTest, BevelButtonsLayOutTheirContentAndArrowByKind) {
  // Asks the theme for the content area of a button that is active, off and unadorned, so the
  // expected values follow the theme's own margins.
  const auto themeContent = [](const Rect& r, ThemeButtonKind kind) {
    const ThemeButtonDrawInfo info = {kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone};
    Rect c = r;
    EXPECT_EQ(GetThemeButtonContentBounds(&r, kind, &info, &c), noErr);
    return c;
  };
  const Rect r40 = {10, 10, 50, 90};
  const Rect push = themeContent(r40, kThemePushButton);
  const Rect bevel8 = themeContent(r40, kThemeBevelButton);
  const Rect rounded = themeContent(Rect{10, 10, 70, 90}, kThemeRoundedBevelButton);
  // On the plain kinds the arrow sits 2 pixels in from the bottom right, and its height is half
  // its width rounded up. At 40 high it is {44, 81, 48, 88}, 7 wide and 4 high; at 18 high it is 3
  // by 2 and at 60 high 9 by 5. With kind 1969 the separate menu takes the last 11 columns, so the
  // bounds end at 79 and the content is inset by 2 within them.
  const struct {
    const char* what;
    SInt16 kind, arrow, height;
    Rect content, arrowRect, bounds;
  } cases[] = {
      {"plain, menu, 40 high: a 7-point arrow", 0, 1, 40, r40, {44, 81, 48, 88}, r40},
      {"plain, menu, 18 high: 3 points",
       0,
       1,
       18,
       {10, 10, 28, 90},
       {24, 85, 26, 88},
       {10, 10, 28, 90}},
      {"plain, menu, 60 high: 9 points",
       0,
       1,
       60,
       {10, 10, 70, 90},
       {63, 79, 68, 88},
       {10, 10, 70, 90}},
      {"flat 3, menu, 60 high: still 7",
       3,
       1,
       60,
       {10, 10, 70, 90},
       {64, 81, 68, 88},
       {10, 10, 70, 90}},
      {"push button with a menu: the theme's content",
       2,
       1,
       40,
       push,
       {SInt16(push.bottom - 6), SInt16(push.right - 9), SInt16(push.bottom - 2),
        SInt16(push.right - 2)},
       r40},
      {"rounded bevel with a menu, 60 high",
       9,
       2,
       60,
       rounded,
       {SInt16(rounded.bottom - 7), SInt16(rounded.right - 11), SInt16(rounded.bottom - 2),
        SInt16(rounded.right - 2)},
       {10, 10, 70, 90}},
      {"list header with a menu", 1970, 1, 40, r40, {10, 77, 50, 86}, r40},
      {"flat 1969, separate menu: the base's strip",
       1969,
       2,
       40,
       {12, 12, 48, 77},
       {10, 79, 50, 90},
       {10, 10, 50, 79}},
      {"bevel 8 without a menu: the theme's content", 8, 0, 40, bevel8, {0, 0, 0, 0}, r40},
      {"kind 4 without a menu: its insets", 4, 0, 40, {20, 20, 40, 80}, {0, 0, 0, 0}, r40},
      {"kind 7 without a menu: inset by 2", 7, 0, 40, {12, 12, 48, 88}, {0, 0, 0, 0}, r40},
      {"plain without a menu: the whole button", 0, 0, 40, r40, {0, 0, 0, 0}, r40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Kind and arrow kind go in; LayoutBevelButton hands back the content through its first
    // argument, and the arrow and bounds through this block.
    VI_BevelInfoBlock bevel;
    bevel.bevelKind = c.kind;
    bevel.arrowKind = c.arrow;
    VIObj button(kLookBevelButton, Rect{10, 10, SInt16(10 + c.height), 90});
    Rect content = {0, 0, 0, 0};
    look_.LayoutBevelButton(&content, button, bevel);
    // Rectangles are compared as text, so a failure shows all four sides at once.
    const auto text = [](const Rect& q) {
      return std::to_string(q.top) + "," + std::to_string(q.left) + "," + std::to_string(q.bottom) +
             "," + std::to_string(q.right);
    };
    EXPECT_EQ(text(content), text(c.content)) << "content";
    EXPECT_EQ(text(bevel.arrowRect), text(c.arrowRect)) << "arrow";
    EXPECT_EQ(text(bevel.bounds), text(c.bounds)) << "bounds";
  }
}

// Kind 1970 is the theme's list header button, always active: on at rest
// with value 1, sorted up with value 2, plain while pressed. Kind 1969 is a
// theme bevel button, with a second one over the last 11 pixels when its
// menu is a separate part.
TEST_F(MacThemeLookTest, ListHeaderAndFlatMenuBevelsAreThemeButtons) {
  const Rect r = {10, 10, 34, 90};
  // Draws one theme button into a cleared world and returns the result. It wipes whatever was
  // there, so references are taken before the look draws.
  const auto direct = [this](const Rect& box, ThemeButtonKind kind, ThemeButtonDrawInfo info) {
    Clear();
    EXPECT_EQ(DrawThemeButton(&box, kind, &info, nullptr, nullptr, nullptr, 0), noErr);
    return Snapshot();
  };
  const struct {
    const char* what;
    SInt32 value;
    SInt16 state;
    ThemeButtonDrawInfo expected;
  } headers[] = {
      {"value 1 at rest: on",
       1,
       kVIStateNormal,
       {kThemeStateActive, kThemeButtonOn, kThemeAdornmentNone}},
      {"value 2 at rest: sorted up",
       2,
       kVIStateNormal,
       {kThemeStateActive, kThemeButtonOff, kThemeAdornmentHeaderButtonSortUp}},
      {"value 1 pressed: plain and active",
       1,
       kVIStatePressed,
       {kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone}},
  };
  for (const auto& h : headers) {
    SCOPED_TRACE(h.what);
    const test::Pixels expected = direct(r, kThemeListHeaderButton, h.expected);
    Clear();
    VIObj header(kLookBevelButton, r);
    header.value = h.value;
    // The header is drawn without forceActive, and the references are still in the active state,
    // pressed or not.
    look_.DrawBevelFrame(header, r, h.state, true, 1970, 0);
    // Compared 2 pixels beyond the button on each side, so that drawing outside the button is
    // noticed too.
    EXPECT_TRUE(Snapshot().Same(expected, Rect{SInt16(r.top - 2), SInt16(r.left - 2),
                                               SInt16(r.bottom + 2), SInt16(r.right + 2)}));
  }
  // The separate menu part: the main button ends 11 pixels early, the
  // second one starts there.
  const ThemeButtonDrawInfo rest = {kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone};
  // With r ending at column 90, the main part covers columns 10 to 78 and the menu part columns 79
  // to 89.
  const Rect main = {r.top, r.left, r.bottom, SInt16(r.right - 11)};
  const test::Pixels mainAlone = direct(main, kThemeBevelButton, rest);
  const Rect menu = {r.top, SInt16(r.right - 11), r.bottom, r.right};
  const test::Pixels menuAlone = direct(menu, kThemeBevelButton, rest);
  Clear();
  VIObj flat(kLookBevelButton, r);
  // Unlike the list header, this one has its activity forced on, to match references drawn in the
  // active state.
  flat.forceActive = 1;
  look_.DrawBevelFrame(flat, r, kVIStateNormal, true, 1969, VI_BevelInfoBlock::kSeparateArrow);
  const test::Pixels drawn = Snapshot();
  // Stops one column short of the main part's end, next to the seam where the menu part is drawn.
  EXPECT_TRUE(drawn.Same(mainAlone, Rect{r.top, r.left, r.bottom, SInt16(r.right - 12)}));
  // Only the top two rows are compared, because the triangle lies further down and is not in the
  // reference. The check after it turns this round and expects a difference inside the part.
  EXPECT_TRUE(drawn.Same(menuAlone, Rect{r.top, SInt16(r.right - 11), SInt16(r.top + 2), r.right}))
      << "the menu part's own edge";
  EXPECT_FALSE(drawn.Same(
      menuAlone, Rect{SInt16(r.top + 2), SInt16(r.right - 10), SInt16(r.bottom - 2), r.right}))
      << "the menu triangle over the menu part";
}

// -- tab controls --

// A tab control over r with `count` tabs of the given title, tab
// `selected` selected.
std::unique_ptr<VIObj> TabControl(const Rect& r, SInt16 count, const char* title,
                                  SInt16 selected = 0, SInt16 justification = 0) {
  // The control takes this block over: ownsItems is set below, so the caller has to look after
  // nothing but the returned pointer.
  auto* tabs = new VI_TabInfoBlock;
  // The count comes first, since SetTab fills in tabs by index.
  tabs->SetTabCount(count);
  for (SInt16 i = 0; i < count; ++i) {
    Str255 text;
    // The length has to fit in one byte, so titles may have at most 255 characters.
    text[0] = UInt8(std::strlen(title));
    std::memcpy(text + 1, title, text[0]);
    tabs->SetTab(i, text, i == selected, true, 0);
  }
  // The selection is kept twice, as a flag of each tab and as an index in the block, and the two
  // have to agree.
  tabs->selectedTab = selected;
  auto control = std::make_unique<VIObj>(kLookTabControl, r);
  control->items = tabs;
  control->ownsItems = 1;
  control->justification = justification;
  control->foreColour = -1;
  control->backColour = -2;
  control->flags = kVIAvailable;
  return control;
}

// Two short tabs fit without scrolling, so only their placing differs. On 9.2.2 they start at 10 +
// 4 = 14 and touch each other. From 10.0 on they are centred and overlap by one pixel.
TEST_F(MacThemeLookTest, ShortTabsAreCentredFromMacOSXOnAndStartFourPixelsInBefore) {
  struct Case {
    SInt32 system;
    bool centred;
  } cases[] = {{0x0922, false}, {0x1000, true}, {0x1030, true}};
  for (const Case& c : cases) {
    System(c.system);
    std::unique_ptr<VIObj> control = TabControl(Rect{10, 10, 100, 150}, 2, "A");
    look_.LayoutTabs(*control);
    // Refers to the block inside the control, so the values read are those LayoutTabs has just
    // written.
    const VI_TabInfoBlock& t = *VI_TabsOf(*control);
    EXPECT_EQ(t.scrollArrowsShown, 0) << std::hex << c.system;
    EXPECT_EQ(t.lastVisibleTab, 1);
    EXPECT_EQ(t.orientation, kThemeTabNorth);
    EXPECT_EQ(t.bandRect.bottom - t.bandRect.top, t.tabHeight + 3);
    if (c.centred) {
      // The same room on both sides, within a pixel.
      const SInt16 before = SInt16(t.tabs[0].rect.left - 10);
      const SInt16 after = SInt16(150 - t.tabs[1].rect.right);
      // A pixel is allowed for an odd amount of free room, which cannot be split evenly.
      EXPECT_LE(std::abs(before - after), 1) << before << " / " << after;
      EXPECT_EQ(t.tabs[1].rect.left, t.tabs[0].rect.right - 1) << "tabs overlap by one";
    } else {
      EXPECT_EQ(t.tabs[0].rect.left, 14);
      EXPECT_EQ(t.tabs[1].rect.left, t.tabs[0].rect.right);
    }
  }
}

// Six long titles do not fit into 140 pixels, so the layout has to show the scroll buttons and end
// the visible tabs before index 5.
TEST_F(MacThemeLookTest, TabsThatDoNotFitScrollAndTheBackButtonIsUnavailableAtTheFirstTab) {
  System(0x1028);
  std::unique_ptr<VIObj> control = TabControl(Rect{10, 10, 100, 150}, 6, "A long title");
  look_.LayoutTabs(*control);
  const VI_TabInfoBlock& t = *VI_TabsOf(*control);
  ASSERT_EQ(t.scrollArrowsShown, 1);
  EXPECT_EQ(t.titlesHidden, 0) << "a tab without a picture keeps the titles";
  EXPECT_LT(t.lastVisibleTab, 5);
  // The buttons are square-sided by tab height: 16 for tabs 21 or more high, otherwise 14. With 16
  // the forward button spans 134 to 150, and the back button ends where it begins, at 134.
  const SInt16 side = t.tabHeight >= 21 ? 16 : 14;
  EXPECT_EQ(t.forwardArrowRect.right, 150);
  EXPECT_EQ(t.forwardArrowRect.left, 150 - side);
  EXPECT_EQ(t.backArrowRect.right, 150 - side);
  // The back button at the first tab is drawn as the theme's unavailable
  // small bevel button.
  Draw(*control);
  const test::Pixels drawn = Snapshot();
  Clear();
  const ThemeButtonDrawInfo info = {kThemeStateUnavailable, 0, 0};
  ASSERT_EQ(DrawThemeButton(&t.backArrowRect, kThemeSmallBevelButton, &info, nullptr, nullptr,
                            nullptr, 0),
            noErr);
  // The button's edge (its arrow lies in the middle).
  const Rect& b = t.backArrowRect;
  // Just the top two rows are compared, since the reference has no arrow in it.
  const Rect edge = {b.top, b.left, SInt16(b.top + 2), b.right};
  EXPECT_TRUE(drawn.Same(Snapshot(), edge));
  Clear();
  const ThemeButtonDrawInfo active = {kThemeStateActive, 0, 0};
  ASSERT_EQ(DrawThemeButton(&b, kThemeSmallBevelButton, &active, nullptr, nullptr, nullptr, 0),
            noErr);
  // Proves that the edge can tell the two states apart; otherwise the match above would also hold
  // for an active button.
  EXPECT_FALSE(drawn.Same(Snapshot(), edge)) << "the active button's edge differs";
  // The arrows show.
  EXPECT_GT(drawn.Count(b, 0x808080), 0) << "the unavailable back arrow, grey";
}

// The justification picks the side the tabs are on, and the band is then measured from that side
// of the control.
TEST_F(MacThemeLookTest, TabBandsFollowTheJustification) {
  System(0x1028);
  struct Case {
    SInt16 justification;
    ThemeTabDirection orientation;
  } cases[] = {{0, kThemeTabNorth}, {9, kThemeTabSouth}, {11, kThemeTabWest}, {2, kThemeTabEast}};
  const Rect r = {10, 10, 110, 150};
  for (const Case& c : cases) {
    std::unique_ptr<VIObj> control = TabControl(r, 2, "A", 0, c.justification);
    look_.LayoutTabs(*control);
    const VI_TabInfoBlock& t = *VI_TabsOf(*control);
    EXPECT_EQ(t.orientation, c.orientation) << c.justification;
    // The band is one pixel deeper than the pane's shift, so the two share a line. With tabs 20
    // high at the top, the band ends at 10 + 23 = 33 and the pane starts at 10 + 22 = 32.
    const SInt16 band = SInt16(t.tabHeight + 3), shift = SInt16(t.tabHeight + 2);
    switch (c.orientation) {
      case kThemeTabNorth:
        EXPECT_EQ(t.bandRect.bottom, r.top + band);
        EXPECT_EQ(t.paneRect.top, r.top + shift);
        break;
      case kThemeTabSouth:
        EXPECT_EQ(t.bandRect.top, r.bottom - band);
        EXPECT_EQ(t.paneRect.bottom, r.bottom - shift);
        break;
      case kThemeTabWest:
        EXPECT_EQ(t.bandRect.right, r.left + band);
        EXPECT_EQ(t.paneRect.left, r.left + shift);
        // On a left band the tabs begin right at the control's outer edge.
        EXPECT_EQ(t.tabs[0].rect.left, r.left);
        break;
      default:
        EXPECT_EQ(t.bandRect.left, r.right - band);
        EXPECT_EQ(t.paneRect.right, r.right - shift);
        break;
    }
  }
}

// A vertical band that scrolls: its tabs show above the torn edge, which
// the last tab shows in the buttons' dark shadow just above the back
// button; nothing of the tabs reaches past it.
TEST_F(MacThemeLookTest, VerticalBandsThatScrollShowTheirTabsAboveTheTornEdge) {
  // The system is fixed before the shadow colour is read and the controls are drawn, so both go by
  // the same version.
  System(0x1028);
  RGBColor shadow;
  ASSERT_EQ(GetThemeBrushAsColor(kThemeBrushButtonActiveDarkShadow, 32, true, &shadow), noErr);
  const UInt32 dark =
      (UInt32(shadow.red >> 8) << 16) | (UInt32(shadow.green >> 8) << 8) | (shadow.blue >> 8);
  // Justification 11 puts the band on the left and 2 on the right; the edge has to look the same
  // on both.
  for (SInt16 justification : {SInt16(11), SInt16(2)}) {
    SCOPED_TRACE(justification == 11 ? "left band" : "right band");
    Clear();
    std::unique_ptr<VIObj> control =
        TabControl(Rect{10, 10, 110, 150}, 6, "A long title", 0, justification);
    control->forceActive = 1;
    Draw(*control);
    const VI_TabInfoBlock& t = *VI_TabsOf(*control);
    ASSERT_EQ(t.scrollArrowsShown, 1);
    EXPECT_GT(CountNot(t.tabs[0].rect, kWhite), 0) << "the first tab is drawn";
    const Rect& back = t.backArrowRect;
    const Rect& b = t.bandRect;
    // (Not the band's column the pane's frame shares, nor the row the
    // button's own edge may take just above it.)
    EXPECT_EQ(CountNot(Rect{SInt16(back.top - 3), SInt16(b.left + 1), SInt16(back.top - 1),
                            SInt16(b.right - 1)},
                       kWhite),
              0)
        << "nothing past the edge";
    const Rect& last = t.tabs[size_t(t.lastVisibleTab)].rect;
    // The last visible tab has to reach beyond the rows searched below, otherwise it would not be
    // cut and there would be no torn edge to find.
    ASSERT_GT(last.bottom, back.top - 5);
    EXPECT_GT(
        CountColor(Rect{SInt16(back.top - 8), last.left, SInt16(back.top - 4), last.right}, dark),
        0)
        << "the torn edge";
  }
}

// Titles on vertical bands are turned a quarter: the left band's reads
// bottom to top, the right band's top to bottom, so each is the other
// turned half round.
TEST_F(MacThemeLookTest, TitlesOnVerticalBandsAreTurnedToReadAlongTheBand) {
  System(0x1028);
  // The box starts out inverted, with its smallest sides at the maximum and its largest at the
  // minimum, so the first dot found sets all four. Without dots it is meaningless.
  struct Ink {
    Rect box = {32767, 32767, -32768, -32768};
    std::vector<Point> dots;
  };
  // Draws a single tab on the given side and collects the black pixels of its title.
  const auto ink = [this](SInt16 justification) {
    Clear();
    std::unique_ptr<VIObj> control =
        TabControl(Rect{10, 10, 110, 150}, 1, "Wide", 0, justification);
    control->forceActive = 1;
    Draw(*control);
    const Rect tab = VI_TabsOf(*control)->tabs[0].rect;
    Ink found;
    // Leaves out 2 pixels along each side so that the tab's own frame is not taken for the title.
    for (SInt16 v = SInt16(tab.top + 2); v < tab.bottom - 2; ++v)
      for (SInt16 h = SInt16(tab.left + 2); h < tab.right - 2; ++h)
        if (test::PixelAt(h, v) == 0x000000) {
          found.dots.push_back(Point{v, h});
          found.box.top = std::min(found.box.top, v);
          found.box.left = std::min(found.box.left, h);
          found.box.bottom = std::max(found.box.bottom, SInt16(v + 1));
          found.box.right = std::max(found.box.right, SInt16(h + 1));
        }
    return found;
  };
  const Ink left = ink(11), right = ink(2);
  // The boxes are used from here on, so there must be dots, and a half turn must keep their
  // number.
  ASSERT_FALSE(left.dots.empty());
  ASSERT_EQ(left.dots.size(), right.dots.size());
  EXPECT_GT(left.box.bottom - left.box.top, left.box.right - left.box.left) << "along the band";
  // Turned half round, the left band's title is the right band's.
  std::vector<std::pair<SInt16, SInt16>> turned, other;
  // Mirrors both axes and moves the result to the origin. In a box with rows 20 to 29, bottom is
  // 30, so row 20 becomes 9 and row 29 becomes 0.
  for (const Point& p : left.dots)
    turned.emplace_back(SInt16(left.box.bottom - 1 - p.v), SInt16(left.box.right - 1 - p.h));
  // Only moved to the origin, since the two bands lie on opposite sides of the control.
  for (const Point& p : right.dots)
    other.emplace_back(SInt16(p.v - right.box.top), SInt16(p.h - right.box.left));
  // The half turn reverses the scanning order of the dots, so both lists are sorted before they
  // are compared.
  std::sort(turned.begin(), turned.end());
  std::sort(other.begin(), other.end());
  EXPECT_EQ(turned, other);
}

// Recorded into a picture and played back, scrolling tab controls on a
// horizontal and a vertical band (torn edges, turned titles, the pane drawn
// offscreen while the picture records) show what drawing them directly
// shows: the traced tab areas leave no outline in the picture.
TEST_F(MacThemeLookTest, APictureOfTabControlsShowsWhatTheWorldShows) {
  System(0x1028);
  const Rect frame = {0, 0, kHeight, kWidth};
  // Limits the clip to the picture's frame before either pass, so drawing and recording work under
  // the same clip.
  ClipRect(&frame);
  // Kept as one function so that the direct and the recorded pass make the same calls.
  const auto drawAll = [this] {
    std::unique_ptr<VIObj> across = TabControl(Rect{4, 4, 50, 156}, 6, "A long title");
    across->forceActive = 1;
    Draw(*across);
    std::unique_ptr<VIObj> down = TabControl(Rect{54, 4, 116, 80}, 3, "Side", 0, 11);
    down->forceActive = 1;
    Draw(*down);
  };
  drawAll();
  const test::Pixels direct = Snapshot();
  Clear();
  PicHandle picture = OpenPicture(&frame);
  ASSERT_NE(picture, nullptr);
  drawAll();
  ClosePicture();
  // The world is cleared again after recording, so what is compared comes from the playback alone.
  Clear();
  // The destination equals the picture's frame, so nothing is scaled and the pixels can be
  // compared one to one.
  DrawPicture(picture, &frame);
  KillPicture(picture);
  const test::Pixels played = Snapshot();
  // Counts every differing pixel but describes just the first five, which keeps a failing run
  // readable.
  int differing = 0;
  for (SInt16 v = 0; v < kHeight; ++v)
    for (SInt16 h = 0; h < kWidth; ++h)
      if (direct.At(h, v) != played.At(h, v) && ++differing <= 5)
        ADD_FAILURE() << "at (" << h << ", " << v << "): " << std::hex << direct.At(h, v)
                      << " drawn, " << played.At(h, v) << " played";
  EXPECT_EQ(differing, 0);
}

TEST_F(MacThemeLookTest, ThePaneOptionDrawsOnlyTheTopNinePixelsOfThePane) {
  System(0x1028);
  std::unique_ptr<VIObj> control = TabControl(Rect{10, 10, 100, 150}, 2, "A");
  // Set on the block itself before drawing, since TabControl has no parameter for it.
  VI_TabsOf(*control)->paneOption = 1;
  Draw(*control);
  // Read after Draw, because the pane's rectangle is a result of the layout.
  const Rect pane = VI_TabsOf(*control)->paneRect;
  EXPECT_GT(CountNot(Rect{pane.top, pane.left, SInt16(pane.top + 9), pane.right}, kWhite), 0);
  // Everything from the tenth row of the pane down must still be white.
  EXPECT_EQ(CountNot(Rect{SInt16(pane.top + 9), pane.left, pane.bottom, pane.right}, kWhite), 0);
}

TEST_F(MacThemeLookTest, ADisabledTabUsesTheUnavailableStylesOnMacOSX) {
  System(0x1028);
  std::unique_ptr<VIObj> control = TabControl(Rect{10, 10, 100, 150}, 2, "A");
  // Disables the second tab, which is not selected, so the non-front styles apply to it.
  VI_TabsOf(*control)->tabs[1].enabled = 0;
  Draw(*control);
  const test::Pixels drawn = Snapshot();
  const VI_TabInfoBlock& t = *VI_TabsOf(*control);
  Clear();
  ASSERT_EQ(DrawThemeTab(&t.tabs[1].rect, kThemeTabNonFrontUnavailable, kThemeTabNorth, nullptr, 0),
            noErr);
  const test::Pixels unavailable = Snapshot();
  // The face and frame as the theme draws the unavailable style (the title
  // lies inside, where the comparison stops).
  const Rect& r = t.tabs[1].rect;
  // The top two rows without the first and last column, which stays clear of the title below and
  // of the neighbouring tab's overlap.
  const Rect strip = {r.top, SInt16(r.left + 1), SInt16(r.top + 2), SInt16(r.right - 1)};
  EXPECT_TRUE(drawn.Same(unavailable, strip));
  Clear();
  ASSERT_EQ(DrawThemeTab(&t.tabs[1].rect, kThemeTabNonFront, kThemeTabNorth, nullptr, 0), noErr);
  // Guards the match above: if the theme drew both styles alike, it would say nothing about the
  // disabled tab.
  EXPECT_FALSE(Snapshot().Same(unavailable, r)) << "the styles differ where compared";
}

// Both controls go into one image, at rows 4 to 55 and 62 to 115, so they do not overlap: one that
// fits with its middle tab selected, and one that scrolls and has a disabled tab.
TEST_F(MacThemeLookTest, TabControlsMatchTheirGolden) {
  System(0x1028);
  std::unique_ptr<VIObj> north = TabControl(Rect{4, 4, 56, 156}, 3, "Tab", 1);
  Draw(*north);
  std::unique_ptr<VIObj> scrolled = TabControl(Rect{62, 4, 116, 156}, 6, "Long tab", 0);
  VI_TabsOf(*scrolled)->tabs[2].enabled = 0;
  Draw(*scrolled);
  test::ExpectMatchesLooksGolden(world_, "mactheme-tabs");
}

// Two images, with the world cleared in between. Positions are part of the goldens, so moving or
// adding an element changes the image that is compared.
TEST_F(MacThemeLookTest, TheLooksElementsMatchTheirGoldens) {
  System(0x1028);
  static const unsigned char kCancel[] = {6, 'C', 'a', 'n', 'c', 'e', 'l'};
  {
    std::unique_ptr<VIObj> ok(Element(kLookPushButton, Rect{8, 8, 28, 68}, kOK));
    ok->flags |= kVIDefaultButton;
    Draw(*ok);
    std::unique_ptr<VIObj> cancel(Element(kLookPushButton, Rect{8, 78, 28, 138}, kCancel));
    // State 1 draws as pressed, so the image holds a default button at rest next to a pressed one.
    cancel->state = 1;
    Draw(*cancel);
    const struct {
      SInt16 category;
      UInt8 flags;
      SInt32 value;
    } boxes[] = {{kLookCheckBox, kVIAvailable, 1},
                 {kLookCheckBox, kVIAvailable | kVIThreeState, 2},
                 {kLookCheckBox, 0, 1},
                 {kLookRadioButton, kVIAvailable | kVIHasFocus, 1},
                 {kLookRadioButton, kVIAvailable, 0}};
    // The boxes are 16 high and step by 17, which leaves a blank row between them: tops at 34, 51,
    // 68, 85 and 102.
    SInt16 top = 34;
    for (const auto& b : boxes) {
      std::unique_ptr<VIObj> box(Element(b.category, Rect{top, 4, SInt16(top + 16), 80}, kYes));
      box->flags = b.flags;
      box->value = b.value;
      Draw(*box);
      top = SInt16(top + 17);
    }
    GroupTitle title("Group");
    std::unique_ptr<VIObj> group(Element(kLookGroupBox, Rect{36, 86, 80, 156}));
    group->items = title.handle;
    Draw(*group);
    // As title still owns the handle, the box gives it up before the scope ends.
    group->items = nullptr;
    std::unique_ptr<VIObj> popup(Element(kLookPopupMenu, Rect{88, 86, 108, 156}, kYes));
    Draw(*popup);
  }
  // Compares everything drawn since the test began, so it has to come before the Clear() for the
  // second image.
  test::ExpectMatchesLooksGolden(world_, "mactheme-buttons");
  Clear();
  {
    // Shared by the thermometer and the ruler below, and declared first so that it outlives both.
    IndicatorParamBlock scale;
    scale.minimum = 0;
    scale.maximum = 100;
    std::unique_ptr<VIObj> field(Element(kLookArea, Rect{8, 8, 28, 80}));
    field->SetKind(0, false);
    field->borderStyle = 6;
    field->flags |= kVIHasFocus;
    Draw(*field);
    std::unique_ptr<VIObj> subform(Element(kLookArea, Rect{8, 90, 50, 150}));
    subform->SetKind(23, false);
    subform->borderStyle = 1;
    Draw(*subform);
    // 19 high, which selects the medium progress bar; the ruler below is 21 high and gets the
    // small slider.
    std::unique_ptr<VIObj> thermo(Element(kLookThermometer, Rect{36, 8, 55, 80}));
    thermo->indicator = &scale;
    thermo->realValue = 60;
    thermo->flags |= kVIEnterable;
    Draw(*thermo);
    std::unique_ptr<VIObj> ruler(Element(kLookRuler, Rect{60, 8, 81, 80}));
    ruler->indicator = &scale;
    ruler->realValue = 30;
    ruler->flags |= kVIEnterable;
    Draw(*ruler);
    std::unique_ptr<VIObj> scroll(Element(kLookScrollBar, Rect{90, 8, 105, 150}));
    Draw(*scroll);
    // Top and bottom are both 60, a description of height 0, which makes this double line a
    // horizontal one.
    std::unique_ptr<VIObj> line(Element(kLookLine, Rect{60, 100, 60, 150}));
    line->borderStyle = 5;
    Draw(*line);
  }
  test::ExpectMatchesLooksGolden(world_, "mactheme-frames-and-tracks");
}

}  // namespace
}  // namespace forms
