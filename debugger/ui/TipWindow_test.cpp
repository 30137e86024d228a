/*
 * Drives the tip window with a simulated mouse and tick clock and reads the results back from
 * window bounds, shared state, pixels and the draw log. The fixture gives each test an owner
 * window with its port current and a freshly reset TipWindow state. Tests rest or move the mouse,
 * show a tip for one fixed object rectangle, and pass events through TipEventFilter, where the
 * closing rules run. Because rectangles are read in the current port's coordinates, the owner's
 * port has to be made current again before the next tip is shown.
 */
#include "debugger/ui/TipWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debugger/TipsManager.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowTestSupport.h"

namespace debugger {
namespace {

// Builds a Pascal string: b[0] holds the length and the characters start at b[1]. The length is
// one byte, so longer text is cut at 255, and no terminator is written.
struct PText {
  explicit PText(const std::string& s) {
    b[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::memcpy(b + 1, s.data(), b[0]);
  }
  Str255 b;
};

class TipWindowTest : public shell::test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // The state is program-wide, so a delay or mouse position left by an earlier test would change
    // the tick counts expected here.
    TipWindow() = TipWindowState{};
    Tips().shown = true;
    // An object window at (100, 100) whose port is current; its object at
    // local (10, 20)-(30, 120), global (110, 120)-(130, 220).
    owner_ = Window(1, kDocumentWindowClass, Rect{100, 100, 300, 400});
    SetPortWindowPort(owner_);
  }
  void TearDown() override {
    // The tip is closed while its state and the fixture's windows still stand; the state is reset
    // only after that.
    HideTipWindow(false);
    TipWindow() = TipWindowState{};
    Tips().shown = true;
    shell::Routing().appSuspended = 0;
    WindowFixture::TearDown();
  }

  // Takes h before v, the reverse of Point's own field order.
  void MouseAt(SInt16 h, SInt16 v) { platform::sim::SetMouse(Point{v, h}, false); }
  void Ticks(UInt32 n) { clock_.AdvanceTicks(n); }
  // Sends the filter an event with nothing in it, which is how the tests let it check the tip's
  // age and the mouse's place.
  static bool Null() {
    EventRecord e;
    e.what = nullEvent;
    return TipEventFilter(&e);
  }
  // Rests the mouse until a tip may show; the ticks that took.
  UInt32 RestUntilTip(UInt32 limit = 400) {
    for (UInt32 t = 0; t <= limit; ++t) {
      if (MouseRestingForTip()) return t;
      Ticks(1);
    }
    return limit + 1;
  }
  void ShowForObject(const char* text = "A tip") {
    ShowTipWindow(PText(text).b, kObject, 0, 0);
    ASSERT_NE(GetTipWindow(), nullptr);
    SetPortWindowPort(owner_);
  }
  static Rect ContentOf(WindowRef w) {
    Rect r;
    GetWindowBounds(w, kWindowContentRgn, &r);
    return r;
  }

  static constexpr Rect kObject = {10, 20, 30, 120};
  WindowRef owner_ = nullptr;
};

TEST_F(TipWindowTest, TheWindowStandsAtTheMouseOrTheGivenPlaceAroundItsMeasuredText) {
  struct Case {
    const char* what;
    SInt16 h, v;
    Point expectedTopLeft;  // of the content, before the outset
  } cases[] = {
      {"16 pixels right of and below the mouse", 0, 0, Point{166, 216}},
      {"the given place, local to the port", 30, 40, Point{140, 130}},
      {"h alone counts as given", 30, 0, Point{100, 130}},
  };
  // The mouse at h 200, v 150 gives 216 and 166 after adding 16. A given (30, 40) becomes 130 and
  // 140 by adding the owner's origin of 100; with v 0 the top is simply 100.
  for (const Case& c : cases) {
    MouseAt(200, 150);
    ShowTipWindow(PText("Short").b, kObject, c.h, c.v);
    WindowRef tip = GetTipWindow();
    ASSERT_NE(tip, nullptr) << c.what;
    const Rect r = ContentOf(tip);
    // The content reaches 1 pixel further left and 2 further up than the text's corner, so the
    // first case expects left 215 and top 164.
    EXPECT_EQ(r.left, c.expectedTopLeft.h - 1) << c.what;
    EXPECT_EQ(r.top, c.expectedTopLeft.v - 2) << c.what;
    const Rect hot = TipWindow().hotRect;
    EXPECT_EQ((std::vector<SInt16>{hot.top, hot.left, hot.bottom, hot.right}),
              (std::vector<SInt16>{110, 120, 130, 220}))
        << c.what;
    HideTipWindow(false);
    SetPortWindowPort(owner_);
  }
}

TEST_F(TipWindowTest, ALongTextIsWrappedAtFourHundredPixels) {
  std::string longText;
  // 18 times 14 characters just fits a Pascal string; one more repetition makes 266, which PText
  // would cut, and the comparison of words below would fail.
  for (int i = 0; i < 18; ++i) longText += "wrapped words ";  // 252 characters
  ShowForObject(longText.c_str());
  WindowRef tip = GetTipWindow();
  const Rect r = ContentOf(tip);
  EXPECT_LE(r.right - r.left, 400 + 4 + 2);
  EXPECT_GT(r.right - r.left, 300) << "the lines fill the width";
  std::vector<platform::sim::DrawOperation> texts;
  for (const auto& op : platform::sim::PortDrawLog(GetWindowPort(tip)))
    if (op.kind == platform::sim::DrawKind::kText) texts.push_back(op);
  ASSERT_GT(texts.size(), 3u);
  std::string drawn;
  for (const auto& op : texts) {
    EXPECT_LE(op.rect.right, r.right - r.left) << op.text;
    EXPECT_GE(op.pen.pnLoc.h, 3) << "3 pixels in from the left";
    drawn += op.text;
  }
  std::string expected = longText;
  // Spaces are left out of the comparison, so it does not depend on which line, if any, keeps the
  // space at a wrap.
  std::erase(expected, ' ');
  std::erase(drawn, ' ');
  EXPECT_EQ(drawn, expected) << "every word drawn once";
  // The window is as tall as the lines, with 2 pixels above and below.
  EXPECT_EQ(r.bottom - r.top - 4, (texts.back().rect.bottom - texts.front().rect.top));
}

TEST_F(TipWindowTest, ItsBackgroundAndTextShowInPixels) {
  ShowForObject("Tip");
  WindowRef tip = GetTipWindow();
  SetPortWindowPort(tip);
  Rect port;
  GetPortBounds(GetWindowPort(tip), &port);
  RGBColor corner;
  GetCPixel(0, 0, &corner);
  // Colour components are 16 bits wide, so the shift compares their high bytes.
  EXPECT_EQ(corner.red >> 8, 0xFC);
  EXPECT_EQ(corner.green >> 8, 0xFC);
  EXPECT_EQ(corner.blue >> 8, 0xA0);
  int dark = 0;
  for (SInt16 y = port.top; y < port.bottom; ++y)
    for (SInt16 x = port.left; x < port.right; ++x) {
      RGBColor c;
      GetCPixel(x, y, &c);
      if (c.red < 0x4000 && c.green < 0x4000 && c.blue < 0x4000) {
        ++dark;
        EXPECT_GE(x, 3) << "no ink left of the text's box";
      }
    }
  EXPECT_GT(dark, 10) << "the text is drawn in black";
  // An update of the tip window is the filter's; another window's is not.
  platform::sim::ClearPortDrawLog(GetWindowPort(tip));
  EventRecord update;
  update.what = updateEvt;
  update.message = WindowToMessage(owner_);
  EXPECT_FALSE(TipEventFilter(&update));
  EXPECT_EQ(update.what, updateEvt);
  update.message = WindowToMessage(tip);
  EXPECT_TRUE(TipEventFilter(&update));
  EXPECT_EQ(update.what, nullEvent);
  EXPECT_FALSE(platform::sim::PortDrawLog(GetWindowPort(tip)).empty());
}

TEST_F(TipWindowTest, NoTipWhileTipsAreOffOneShowsOrTheApplicationIsInTheBackground) {
  struct Case {
    const char* what;
    bool tipsOn, suspended, alreadyOne;
  } cases[] = {
      {"tips off", false, false, false},
      {"in the background", true, true, false},
      {"one shows", true, false, true},
  };
  for (const Case& c : cases) {
    if (c.alreadyOne) ShowForObject("First");
    // Null in the first two cases and the first tip in the third, so one comparison covers both
    // "none opened" and "not replaced".
    WindowRef before = GetTipWindow();
    Tips().shown = c.tipsOn;
    shell::Routing().appSuspended = c.suspended;
    ShowTipWindow(PText("Second").b, kObject, 0, 0);
    EXPECT_EQ(GetTipWindow(), before) << c.what;
    if (c.alreadyOne) {
      // text[0] is the length, so text[1] is the first letter: 'F' of "First", not 'S' of
      // "Second".
      EXPECT_EQ(TipWindow().text[1], 'F') << c.what;
    }
    Tips().shown = true;
    shell::Routing().appSuspended = 0;
    HideTipWindow(false);
    SetPortWindowPort(owner_);
  }
}

TEST_F(TipWindowTest, TheMouseRestsFortyFiveTicksAndATipThenStaysUntilItLeavesOrFiveSeconds) {
  MouseAt(150, 115);  // over the object
  // The first question notes the mouse at tick 0, and the rest must exceed 45, so tick 46 is the
  // first to pass.
  EXPECT_EQ(RestUntilTip(), 46u) << "more than 45 ticks of rest";
  ShowForObject();
  EXPECT_FALSE(MouseRestingForTip()) << "not while a tip shows";
  EXPECT_FALSE(Null());
  EXPECT_EQ(TipWindow().restingDelay, 0);

  // Inside the object it stays up to 300 ticks, then goes by itself.
  Ticks(300);
  Null();
  EXPECT_NE(GetTipWindow(), nullptr);
  Ticks(1);
  Null();
  EXPECT_EQ(GetTipWindow(), nullptr) << "closed after 301 ticks";
  EXPECT_EQ(RestUntilTip(1000), 1001u) << "and none again until the mouse moves";
  MouseAt(151, 115);
  // The question after a move only records the new place. With a delay of 0 the rest must still
  // exceed 0, hence the single tick below.
  EXPECT_FALSE(MouseRestingForTip());
  EXPECT_EQ(RestUntilTip(), 1u) << "the delay is 0 right after a tip";

  // Leaving the object closes it at once, and forgets the mouse.
  ShowForObject();
  // v 200 lies below the object's global bottom of 130, while h is still within 120 to 220.
  MouseAt(150, 200);
  Null();
  EXPECT_EQ(GetTipWindow(), nullptr);
  EXPECT_EQ(TipWindow().lastMouse.h, -1000);
  EXPECT_EQ(RestUntilTip(), 1u) << "seen once, then one tick more";
}

TEST_F(TipWindowTest, ClicksKeysAndTheWheelCloseTheTipAndAskFortyFiveTicksAgain) {
  for (UInt16 what :
       {UInt16(mouseDown), UInt16(keyDown), UInt16(autoKey), UInt16(osEvt), UInt16(39)}) {
    MouseAt(150, 115);
    RestUntilTip();
    ShowForObject();
    Null();
    // Checks that the delay is 0 beforehand, so that the 45 below can only come from the event.
    ASSERT_EQ(TipWindow().restingDelay, 0) << what;
    EventRecord e;
    e.what = what;
    // False leaves the event to its normal dispatch: closing the tip does not use up the click or
    // key.
    EXPECT_FALSE(TipEventFilter(&e)) << what;
    EXPECT_EQ(GetTipWindow(), nullptr) << what;
    EXPECT_EQ(TipWindow().restingDelay, 45) << what;
    EXPECT_EQ(RestUntilTip(), 46u) << what;
  }
  // Other events leave it.
  ShowForObject();
  EventRecord e;
  e.what = mouseUp;
  EXPECT_FALSE(TipEventFilter(&e));
  EXPECT_NE(GetTipWindow(), nullptr);
}

TEST_F(TipWindowTest, HidingWithSuppressKeepsTipsAwayUntilTheMouseMoves) {
  MouseAt(150, 115);
  RestUntilTip();
  ShowForObject();
  HideTipWindow(true);
  EXPECT_EQ(GetTipWindow(), nullptr);
  // 2001 is limit + 1: no tip in 2000 ticks without a move.
  EXPECT_EQ(RestUntilTip(2000), 2001u);
  MouseAt(152, 115);
  EXPECT_EQ(RestUntilTip(), 46u) << "seen at once, then more than 45 ticks";

  // Without suppress the mouse is forgotten, and a rest starts over.
  ShowForObject();
  HideTipWindow(false);
  EXPECT_EQ(TipWindow().lastMouse.h, -1000);
  EXPECT_EQ(RestUntilTip(), 46u);
}

TEST_F(TipWindowTest, TheToolBarIsOfferedTheRestingMouseOverItsWindow) {
  // Static, because only a lambda without captures converts to the plain function pointer
  // toolBarTip; it is cleared since it outlives the test.
  static std::vector<Point> offered;
  offered.clear();
  TipWindow().toolBarTip = [](Point local) { offered.push_back(local); };
  WindowRef bar = Window(1, kDocumentWindowClass, Rect{40, 0, 70, 600});
  shell::AppToolBar().window = bar;
  MouseAt(50, 55);
  // 50 passes, one tick apart, outlast the 45 ticks of rest.
  for (int i = 0; i < 50; ++i) {
    Null();
    Ticks(1);
  }
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.front().h, 50);
  // The window's top is at 40, so global v 55 is local 15; its left is 0, so h stays 50.
  EXPECT_EQ(offered.front().v, 15);
  offered.clear();
  shell::AppToolBar().hidden = true;
  Ticks(100);
  Null();
  EXPECT_TRUE(offered.empty()) << "a hidden tool bar shows nothing";
  // The tool bar's state is program-wide too, and the fixture's TearDown does not reset it here.
  shell::AppToolBar() = shell::AppToolBarState{};
}

}  // namespace
}  // namespace debugger
