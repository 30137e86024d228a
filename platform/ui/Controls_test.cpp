/*
 * Exercises the control model through its public calls, on real model windows and ports but
 * without a screen. Most tests make a control in the fixture's window, change or draw it, then
 * read the result back from the getters, the draw log or the pixels of the port. Tracking tests
 * feed the mouse either through a scripted Responder or through a queued mouse path. Scroll bar
 * tests add an action procedure that records each call in a global list. Ports, windows and queued
 * input outlive a single test, so they have to be reset between tests.
 */
#include "platform/ui/Controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Menus.h"

namespace {

using platform::sim::ControlDrawLog;
using platform::sim::ControlDrawWay;

// Gives each test a window of its own and drops all ports and windows afterwards, so controls a
// test leaves behind are not carried into the next one.
class ControlsTest : public ::testing::Test {
 protected:
  // Rect is top, left, bottom, right, so this window's content is 200 high and 300 wide. A failed
  // ASSERT here also keeps the test body from running with a null window.
  void SetUp() override {
    const Rect bounds{100, 100, 300, 400};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
  }
  void TearDown() override {
    platform::sim::ResetPorts();
    platform::sim::ResetWindows();
  }
  // The defaults give a shown push button (procID 0), 70 wide and 20 high, with the range 0 to 10.
  // The title is turned into a Pascal string, a length byte followed by the characters, so it must
  // be non-null and no longer than 255 bytes.
  ControlRef Make(bool visible = true, SInt16 value = 0, SInt16 min = 0, SInt16 max = 10,
                  const char* title = "OK") {
    Str255 t;
    t[0] = UInt8(std::strlen(title));
    std::memcpy(t + 1, title, t[0]);
    const Rect r{10, 10, 30, 80};
    return NewControl(window, &r, t, visible, value, min, max, 0, 0);
  }
  WindowRef window = nullptr;
};

// The last three columns are the value, minimum and maximum expected after the change. An empty
// change name matches none of the calls below, so those rows test the pinning done by NewControl
// alone.
TEST_F(ControlsTest, ValuesArePinnedIntoTheirRange) {
  struct Case {
    SInt16 value, min, max;
    const char* change;
    SInt16 arg;
    SInt16 value2, min2, max2;
  } cases[] = {
      {20, 0, 10, "", 0, 10, 0, 10},  // made out of range
      {-5, 0, 10, "", 0, 0, 0, 10},
      {5, 10, 0, "", 0, 10, 10, 10},  // max below min is raised
      {5, 0, 10, "value", 99, 10, 0, 10},
      {5, 0, 10, "min", 7, 7, 7, 10},
      {5, 0, 10, "max", 3, 3, 0, 3},
      {5, 0, 10, "max", -2, -2, -2, -2},  // min follows a max below it
  };
  // In the last row the maximum drops from 10 to -2, below the minimum 0: the minimum is pulled
  // down to -2, and the value 5 is then pinned into -2..-2.
  for (const Case& c : cases) {
    ControlRef ctl = Make(true, c.value, c.min, c.max);
    if (std::string(c.change) == "value") SetControlValue(ctl, c.arg);
    if (std::string(c.change) == "min") SetControlMinimum(ctl, c.arg);
    if (std::string(c.change) == "max") SetControlMaximum(ctl, c.arg);
    EXPECT_EQ(GetControlValue(ctl), c.value2) << c.value << " " << c.change;
    EXPECT_EQ(GetControlMinimum(ctl), c.min2) << c.value << " " << c.change;
    EXPECT_EQ(GetControlMaximum(ctl), c.max2) << c.value << " " << c.change;
    DisposeControl(ctl);
  }
}

// Covers the window before and after it has a root: controls made earlier are adopted when the
// root is created, and later ones are embedded as they are made.
TEST_F(ControlsTest, RootTakesExistingControlsAndNewOnesAndCannotBeMadeTwice) {
  ControlRef before = Make();
  ControlRef root = nullptr;
  EXPECT_EQ(GetRootControl(window, &root), errNoRootControl);
  ControlRef other = nullptr;
  // No root: nothing to embed into.
  EXPECT_EQ(EmbedControl(before, Make()), errNoRootControl);
  ASSERT_EQ(CreateRootControl(window, &root), noErr);
  EXPECT_EQ(CreateRootControl(window, &other), errRootAlreadyExists);
  // The refused call must leave the caller's variable as it was.
  EXPECT_EQ(other, nullptr);
  ControlRef found = nullptr;
  EXPECT_EQ(GetRootControl(window, &found), noErr);
  EXPECT_EQ(found, root);
  ControlRef after = Make();
  UInt16 count = 0;
  EXPECT_EQ(CountSubControls(root, &count), noErr);
  // The three are the control made first, the unnamed one made as a container for the refused
  // EmbedControl, and the one made after the root.
  EXPECT_EQ(count, 3u);
  ControlRef super = nullptr;
  EXPECT_EQ(GetSuperControl(before, &super), noErr);
  EXPECT_EQ(super, root);
  EXPECT_EQ(GetSuperControl(after, &super), noErr);
  EXPECT_EQ(super, root);
  EXPECT_EQ(GetControlOwner(root), window);
  Rect r;
  GetControlBounds(root, &r);
  // The root covers the window in local coordinates: 300 - 100 = 200 high and 400 - 100 = 300
  // wide.
  EXPECT_EQ(r.bottom, 200);
  EXPECT_EQ(r.right, 300);
}

TEST_F(ControlsTest, EmbeddingRefusesLoopsOtherWindowsAndTheRoot) {
  ControlRef root = nullptr;
  ASSERT_EQ(CreateRootControl(window, &root), noErr);
  ControlRef group = Make();
  ControlRef button = Make();
  // Both controls started directly under the root. This moves the button one level down, which
  // gives the table below a container that holds something.
  ASSERT_EQ(EmbedControl(button, group), noErr);
  WindowRef second = nullptr;
  const Rect b{0, 0, 50, 50};
  CreateNewWindow(kDocumentWindowClass, 0, &b, &second);
  // The second window has no root, so this control stands alone. It serves as a container that
  // belongs to another window.
  ControlRef elsewhere = NewControl(second, &b, nullptr, true, 0, 0, 1, 0, 0);
  struct Case {
    ControlRef control, container;
    OSErr expected;
  } cases[] = {
      {group, group, errCantEmbedIntoSelf},
      {group, button, errCantEmbedIntoSelf},  // into its own contents
      {root, group, errCantEmbedRoot},
      {button, elsewhere, errControlIsNotEmbedder},
      {button, nullptr, paramErr},
  };
  // All five calls must fail without moving anything: the lookups after the loop still find the
  // button as the group's first sub-control and nothing at index 2.
  for (const Case& c : cases) EXPECT_EQ(EmbedControl(c.control, c.container), c.expected);
  ControlRef sub = nullptr;
  EXPECT_EQ(GetIndexedSubControl(group, 1, &sub), noErr);
  EXPECT_EQ(sub, button);
  EXPECT_EQ(GetIndexedSubControl(group, 2, &sub), paramErr);
  // Disposing a container disposes its contents; the window takes the rest.
  DisposeControl(group);
  EXPECT_FALSE(IsValidControlHandle(button));
  EXPECT_TRUE(IsValidControlHandle(root));
  // The second window is disposed on its own to show that its controls go with it even when no
  // root holds them.
  DisposeWindow(second);
  EXPECT_FALSE(IsValidControlHandle(elsewhere));
  DisposeWindow(window);
  window = nullptr;
  EXPECT_FALSE(IsValidControlHandle(root));
}

TEST_F(ControlsTest, DrawsAreRecordedOnlyForShownControls) {
  ControlRef root = nullptr;
  ASSERT_EQ(CreateRootControl(window, &root), noErr);
  ControlRef group = Make();
  ControlRef button = Make();
  EmbedControl(button, group);
  CGrafPtr other = CreateNewPort();
  // The current port is deliberately not the window's port, so the log can tell the two ways of
  // drawing apart: Draw1Control must pick the window's port, the other call this one.
  SetPort(other);

  Draw1Control(button);
  DrawControlInCurrentPort(button);
  auto log = ControlDrawLog(button);
  // Exactly two entries also means that making the button and embedding it recorded no draw.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].way, ControlDrawWay::kDraw1Control);
  EXPECT_EQ(log[0].port, GetWindowPort(window));
  EXPECT_EQ(log[1].way, ControlDrawWay::kInCurrentPort);
  EXPECT_EQ(log[1].port, other);

  // A hidden container hides what it holds.
  platform::sim::ClearControlDrawLog(button);
  HideControl(group);
  // Hiding the container leaves the button's own flag set. Whether it is shown depends on the
  // whole chain of containers, so neither the explicit draw nor the value change to 3 may reach
  // the log.
  EXPECT_TRUE(IsControlVisible(button));
  Draw1Control(button);
  SetControlValue(button, 3);
  EXPECT_TRUE(ControlDrawLog(button).empty());
  ShowControl(group);  // drawn with its contents
  EXPECT_EQ(ControlDrawLog(button).size(), 1u);
  // The group's log was never cleared, so a single entry means that only ShowControl drew it.
  // Being made, taking in the button, being hidden and the draws of the button itself added
  // nothing.
  EXPECT_EQ(ControlDrawLog(group).size(), 1u);

  // Changes to a shown control redraw it; a highlight left as it was does not.
  platform::sim::ClearControlDrawLog(button);
  struct Case {
    const char* what;
    void (*change)(ControlRef);
    size_t draws;
  } cases[] = {
      {"value", [](ControlRef c) { SetControlValue(c, 4); }, 1},
      {"title", [](ControlRef c) { SetControlTitle(c, reinterpret_cast<const UInt8*>("\x02Go")); },
       1},
      {"hilite", [](ControlRef c) { HiliteControl(c, kControlInactivePart); }, 1},
      {"same hilite", [](ControlRef c) { HiliteControl(c, kControlInactivePart); }, 0},
      {"hide", [](ControlRef c) { SetControlVisibility(c, false, true); }, 0},
      {"show, no draw", [](ControlRef c) { SetControlVisibility(c, true, false); }, 0},
  };
  // The rows run in order on the same button and build on each other: \"same hilite\" draws
  // nothing only because the row before it already set 255, and the last row makes the button
  // visible again. Moving a row can change the expected counts of those after it.
  for (const Case& c : cases) {
    platform::sim::ClearControlDrawLog(button);
    c.change(button);
    EXPECT_EQ(ControlDrawLog(button).size(), c.draws) << c.what;
  }
  EXPECT_FALSE(IsControlActive(button));
  EXPECT_EQ(ActivateControl(button), noErr);
  // Activating takes the highlight from 255, left by the table, back to 0.
  EXPECT_EQ(GetControlHilite(button), 0u);
  Str255 title;
  GetControlTitle(button, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Go");
}

// The theme draws each kind into the window's port, the title within it;
// an inactive control is drawn dimmed, and a control with a drawing
// procedure of its own draws only what the procedure draws.
TEST_F(ControlsTest, ControlsAreDrawnByTheThemeIntoTheWindowsPort) {
  // A pixel to look at, in the window's local coordinates with the horizontal one first, unlike
  // Point and Rect, which start with the vertical one. The colour is packed as 0xRRGGBB.
  struct Spot {
    SInt16 h, v;
    UInt32 rgb;
  };
  struct Case {
    const char* what;
    SInt16 procID;
    Rect bounds;
    SInt16 value, max;
    UInt16 hilite;
    bool ownProc;
    std::vector<Spot> spots;
  };
  const Case cases[] = {
      {"push button",
       0,
       {10, 10, 30, 80},
       0,
       1,
       0,
       false,
       {{45, 10, 0x8C8C8C}, {14, 20, 0xFAFAFA}, {45, 35, 0xFFFFFF}}},
      {"pushed button", 0, {10, 10, 30, 80}, 0, 1, 10, false, {{14, 20, 0xC8C8C8}}},
      {"inactive button", 0, {10, 10, 30, 80}, 0, 1, 255, false, {{45, 10, 0xBEBEBE}}},
      {"checked box", 1, {10, 10, 30, 120}, 1, 1, 0, false, {{10, 20, 0x8C8C8C}, {15, 22, 0}}},
      {"radio button off", 2, {10, 10, 30, 120}, 0, 1, 0, false, {{17, 20, 0xFFFFFF}}},
      {"vertical scroll bar",
       16,
       {10, 10, 110, 25},
       0,
       100,
       0,
       false,
       {{13, 12, 0xFAFAFA}, {17, 30, 0xB4B4B4}, {17, 80, 0xE6E6E6}}},
      {"scroll bar with its down arrow pressed",
       16,
       {10, 10, 110, 25},
       0,
       100,
       21,
       false,
       {{13, 107, 0xCCCCCC}}},
      {"pop-up button", 1008, {10, 10, 30, 120}, 0, 1, 0, false, {{112, 12, 0x3875D7}}},
      {"own procedure drawing nothing",
       1017,
       {10, 10, 30, 120},
       0,
       1,
       0,
       true,
       {{112, 12, 0xFFFFFF}, {40, 10, 0xFFFFFF}}},
      {"a kind the theme does not draw",
       99,
       {10, 10, 30, 120},
       0,
       1,
       0,
       false,
       {{40, 10, 0xFFFFFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowRef w = nullptr;
    const Rect wb{100, 100, 250, 300};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &wb, &w), noErr);
    SetPortWindowPort(w);
    const Rect all{0, 0, 150, 200};
    EraseRect(&all);
    const UInt8 title[] = {4, 'W', 'i', 'd', 'e'};
    ControlRef ctl = NewControl(w, &c.bounds, title, true, c.value, 0, c.max, c.procID, 0);
    ASSERT_NE(ctl, nullptr);
    if (c.ownProc) {
      // A lambda that captures nothing converts to the plain function pointer the call takes. With
      // it set, the spots must keep the white of the erased background, even though procID 1017
      // would otherwise be drawn by the theme.
      ASSERT_EQ(SetControlDrawProc(ctl, [](ControlRef, ControlPartCode) {}), noErr);
    }
    HiliteControl(ctl, c.hilite);
    // HiliteControl redraws a shown control when the highlight changes, so the port is erased
    // again. The pixels read below then come from the one Draw1Control call.
    EraseRect(&all);
    Draw1Control(ctl);
    for (const Spot& s : c.spots) {
      RGBColor px;
      GetCPixel(s.h, s.v, &px);
      // RGBColor has 16 bits a channel, and the high byte of each is kept: 0x8C8C in all three
      // channels gives 0x8C8C8C.
      const UInt32 rgb =
          (UInt32(px.red >> 8) << 16) | (UInt32(px.green >> 8) << 8) | (px.blue >> 8);
      EXPECT_EQ(rgb, s.rgb) << s.h << "," << s.v;
    }
    DisposeWindow(w);
  }
}

// The push button's title is centred in the button in black; the check
// box's starts beside the box.
TEST_F(ControlsTest, TitlesAreDrawnWhereTheThemeSaysTheLabelGoes) {
  struct Case {
    SInt16 procID;
    SInt32 inkLeftMin, inkLeftMax;  // where the title's ink starts
    bool centred;
  };
  // For the push button the ink may start almost anywhere inside its 10 to 80 span, and the
  // centring check below does the real work. For the check box the start itself is pinned to 28 to
  // 30, just right of the box.
  for (const Case& c : {Case{0, 11, 79, true}, Case{1, 28, 30, false}}) {
    SCOPED_TRACE(c.procID);
    WindowRef w = nullptr;
    const Rect wb{100, 100, 250, 300};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &wb, &w), noErr);
    SetPortWindowPort(w);
    const Rect all{0, 0, 150, 200};
    EraseRect(&all);
    const Rect r{10, 10, 30, 80};
    const UInt8 title[] = {2, 'I', 'I'};
    ControlRef ctl = NewControl(w, &r, title, true, 0, 0, 1, c.procID, 0);
    Draw1Control(ctl);
    // The starting values are crossed on purpose: if no dark pixel is found, 1000 stays above -1
    // and the ASSERT_LE below reports that there is no title.
    SInt32 inkLeft = 1000, inkRight = -1;
    // The scan stays inside the bounds, rows 12 to 27 of 10 to 30, and starts at column 28 for the
    // check box so that the box and its mark are not taken for title ink.
    for (SInt16 v = 12; v < 28; ++v)
      for (SInt16 h = SInt16(c.centred ? 12 : 28); h < 78; ++h) {
        RGBColor px;
        GetCPixel(h, v, &px);
        // Only nearly black pixels count as ink. A theme grey such as the frame's 0x8C8C is above
        // the 0x4000 limit.
        if (px.red < 0x4000 && px.green < 0x4000) {
          inkLeft = std::min<SInt32>(inkLeft, h);
          inkRight = std::max<SInt32>(inkRight, h);
        }
      }
    ASSERT_LE(inkLeft, inkRight) << "no title";
    EXPECT_GE(inkLeft, c.inkLeftMin);
    EXPECT_LE(inkLeft, c.inkLeftMax);
    if (c.centred) {
      // The button runs from 10 to 80, so its centre is 45. The tolerance of 2 leaves room for
      // glyph side bearings and for integer halving.
      EXPECT_LE(std::abs((inkLeft + inkRight) / 2 - 45), 2);
    }
    DisposeWindow(w);
  }
}

// With no mouse path queued, the answer comes from the Responder. The default one chooses nothing,
// while the scripted one expects a tracking question about \"Stop\" and its answer 10 comes back
// as the part.
TEST_F(ControlsTest, TrackingAsksTheResponder) {
  ControlRef button = Make(true, 0, 0, 1, "Stop");
  EXPECT_EQ(TrackControl(button, Point{15, 15}, nullptr), kControlNoPart);  // the policy
  platform::test::ScriptedResponder script;
  script.Expect(platform::QuestionKind::kTracking, "Stop", platform::ItemAnswer(10));
  EXPECT_EQ(TrackControl(button, Point{15, 15}, nullptr), 10);
}

TEST_F(ControlsTest, TrackingFollowsAQueuedMousePathWithoutAskingAnything) {
  struct Case {
    const char* what;
    SInt16 procID;
    std::vector<Point> path;  // window points, the button held; released at the last
    ControlPartCode answer;
  };
  const Case cases[] = {
      {"a push button released on it", 368, {{20, 20}, {20, 30}}, 10},
      {"dragged off and back", 0, {{20, 20}, {50, 200}, {20, 40}}, 10},
      {"released off it", 368, {{20, 20}, {50, 200}}, kControlNoPart},
      {"a check box", 369, {{20, 20}}, 11},
      {"a radio button", 370, {{20, 20}}, 12},
  };
  // ControlsTest resets ports and windows but not the input state, so this test clears it at both
  // ends. Steps left in the queue would otherwise be followed by another test's tracking.
  platform::sim::ResetInputState();
  // Any question would fail the test: the path answers.
  platform::test::ScriptedResponder script;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rect r{10, 10, 30, 80};
    ControlRef ctl = NewControl(window, &r, nullptr, true, 0, 0, 1, c.procID, 0);
    std::vector<platform::sim::MouseStep> steps;
    // LocalToGlobal works from the current port, so the window's port must be current before the
    // path is converted.
    SetPortWindowPort(window);
    for (Point p : c.path) {
      // Only the loop's copy becomes global. The table keeps window points, which is what
      // TrackControl takes as its start.
      LocalToGlobal(&p);
      steps.push_back({p, true, 1});
    }
    // The release is a step of its own at the last held position. For the path ending at (50,
    // 200), below and right of the button's 10..30 by 10..80, this makes the answer 0.
    steps.push_back({steps.back().where, false, 1});
    platform::sim::QueueMousePath(steps);
    EXPECT_EQ(TrackControl(ctl, c.path.front(), nullptr), c.answer);
    EXPECT_EQ(GetControlHilite(ctl), kControlNoPart);
    // Tracking must use up the whole path, the release included. The check before it makes sure
    // the pressed look is gone afterwards.
    EXPECT_EQ(platform::sim::PendingMouseSteps(), 0u);
    DisposeControl(ctl);
  }
  platform::sim::ResetInputState();
}

// Stands in for the model's drawing and counts its calls. The user data must point to an int
// whenever an event can arrive, because the count is raised before the event kind is looked at.
// Answering noErr for the draw event is what suppresses the model's own drawing.
OSStatus DrawNothing(EventHandlerCallRef, EventRef event, void* calls) {
  ++*static_cast<int*>(calls);
  return GetEventKind(event) == kEventControlDraw ? noErr : eventNotHandledErr;
}

TEST_F(ControlsTest, APopUpButtonTakesItsMenuAndTrackingSetsTheChosenItem) {
  MenuRef menu = NewMenu(400, nullptr);
  // A Pascal string of 11 characters in which the semicolons separate items, so AppendMenu adds
  // six items, A to F.
  Str255 items = {11, 'A', ';', 'B', ';', 'C', ';', 'D', ';', 'E', ';', 'F'};
  AppendMenu(menu, items);
  // Position -1 puts the menu in the menu list without a title in the menu bar, as pop-up menus
  // need.
  InsertMenu(menu, -1);
  const Rect r{10, 10, 30, 80};
  // The minimum carries the menu id 400 and the maximum is passed as 0. Both are replaced: the id
  // moves to the button's menu field and the range becomes 1 to 6.
  ControlRef popup = NewControl(window, &r, nullptr, false, 0, 400, 0, 1017, 0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(GetControlPopupMenuID(popup), 400);
  EXPECT_EQ(GetControlMinimum(popup), 1);
  EXPECT_EQ(GetControlMaximum(popup), 6);
  SetControlValue(popup, 4);
  EXPECT_EQ(GetControlValue(popup), 4);
  {
    platform::test::ScriptedResponder script;
    // A menu choice packs the menu id in the high 16 bits and the item in the low 16, so menu 400
    // with item 3, \"C\", is (400 << 16) | 3. The button's value then goes from 4 to 3, while the
    // call answers the fixed menu part, not the item.
    script.Expect(platform::QuestionKind::kMenu, "C", platform::ItemAnswer((400 << 16) | 3));
    EXPECT_EQ(TrackControl(popup, Point{20, 45}, nullptr), kControlMenuPart);
  }
  EXPECT_EQ(GetControlValue(popup), 3);
  // The daemon chooses nothing: no part, the value stays.
  EXPECT_EQ(TrackControl(popup, Point{20, 45}, nullptr), kControlNoPart);
  EXPECT_EQ(GetControlValue(popup), 3);
  EXPECT_EQ(GetControlPopupMenuID(Make()), 0);
  platform::sim::ResetMenus();
  ReleaseMenu(menu);
}

TEST_F(ControlsTest, ADrawHandlerDrawsInsteadOfTheModelUntilItIsRemoved) {
  ControlRef c = Make();
  int calls = 0;
  const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
  EventHandlerRef handler = nullptr;
  ASSERT_EQ(InstallControlEventHandler(c, DrawNothing, 1, &draw, &calls, &handler), noErr);
  platform::sim::ClearControlDrawLog(c);
  Draw1Control(c);
  SetControlValue(c, 5);
  // One call comes from Draw1Control and one from the redraw that the change from 0 to 5 triggers.
  // A handler replaces implicit redraws as well as explicit ones.
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(ControlDrawLog(c).empty());
  ASSERT_EQ(RemoveEventHandler(handler), noErr);
  // A reference works for one removal only. Using it again is reported as an error.
  EXPECT_EQ(RemoveEventHandler(handler), paramErr);
  Draw1Control(c);
  EXPECT_EQ(ControlDrawLog(c).size(), 1u);
  EXPECT_EQ(InstallControlEventHandler(nullptr, DrawNothing, 1, &draw, nullptr, nullptr), paramErr);
  // A handler goes with its control.
  ASSERT_EQ(InstallControlEventHandler(c, DrawNothing, 1, &draw, &calls, nullptr), noErr);
  DisposeControl(c);
}

TEST_F(ControlsTest, PropertiesAreCopiedInAndOutByCreatorAndTag) {
  ControlRef c = Make();
  constexpr OSType kCreator = 0x51375436, kTag = 0x53524543, kOtherTag = 0x4F544852;
  const SInt32 value = 0x01020304;
  ASSERT_EQ(SetControlProperty(c, kCreator, kTag, sizeof value, &value), noErr);
  const SInt32 other = 7;
  ASSERT_EQ(SetControlProperty(c, kCreator, kOtherTag, sizeof other, &other), noErr);
  UInt32 size = 0;
  EXPECT_EQ(GetControlPropertySize(c, kCreator, kTag, &size), noErr);
  EXPECT_EQ(size, sizeof value);
  // The bytes were copied: the caller's variable may go.
  SInt32 read = 0;
  UInt32 actual = 0;
  EXPECT_EQ(GetControlProperty(c, kCreator, kTag, sizeof read, &actual, &read), noErr);
  EXPECT_EQ(read, value);
  EXPECT_EQ(actual, sizeof value);
  // A buffer too small gets nothing but the size.
  SInt16 small = 0;
  // The two-byte buffer cannot hold the four-byte value. Nothing is copied in part, so the
  // variable keeps its 0.
  EXPECT_EQ(GetControlProperty(c, kCreator, kTag, sizeof small, &actual, &small),
            errDataSizeMismatch);
  EXPECT_EQ(small, 0);
  // Setting again replaces, with another size.
  const SInt16 shorter = 9;
  ASSERT_EQ(SetControlProperty(c, kCreator, kTag, sizeof shorter, &shorter), noErr);
  EXPECT_EQ(GetControlPropertySize(c, kCreator, kTag, &size), noErr);
  EXPECT_EQ(size, sizeof shorter);
  EXPECT_EQ(RemoveControlProperty(c, kCreator, kTag), noErr);
  EXPECT_EQ(GetControlPropertySize(c, kCreator, kTag, &size), controlPropertyNotFoundErr);
  EXPECT_EQ(RemoveControlProperty(c, kCreator, kTag), controlPropertyNotFoundErr);
  // Removing one tag leaves the creator's other tag alone. The size argument is optional, as the
  // null shows.
  EXPECT_EQ(GetControlProperty(c, kCreator, kOtherTag, sizeof read, nullptr, &read), noErr);
  EXPECT_EQ(read, 7);
  // Another creator is another property.
  EXPECT_EQ(GetControlPropertySize(c, kTag, kOtherTag, &size), controlPropertyNotFoundErr);
  EXPECT_EQ(SetControlProperty(c, kCreator, kTag, 4, nullptr), paramErr);
  DisposeControl(c);
  // The property went with the control.
  EXPECT_EQ(GetControlPropertySize(c, kCreator, kOtherTag, &size), errUnknownControl);
  // Size 0 without data is not itself an error, so the invalid control is the one thing wrong with
  // this call.
  EXPECT_EQ(SetControlProperty(nullptr, kCreator, kTag, 0, nullptr), errUnknownControl);
}

// Shared by both handlers of the chain test. The order of the strings shows who ran when, and
// nextResult starts at 1 so that a noErr found later must have been written by the nested call.
struct ChainLog {
  std::vector<std::string> calls;
  ControlRef directObject = nullptr;
  GrafPtr portWhenCalled = nullptr;
  OSStatus nextResult = 1;
};
OSStatus PassOnAfterLogging(EventHandlerCallRef call, EventRef event, void* data) {
  auto* log = static_cast<ChainLog*>(data);
  log->calls.push_back("older");
  (void)call;
  (void)event;
  // Declining the event lets it travel on to whatever comes after this handler, here the model's
  // own drawing.
  return eventNotHandledErr;
}
// Runs the rest of the chain from inside itself and compares the draw log's size on both sides of
// that call. It then answers noErr, so the model does not draw a second time once the handler
// returns.
OSStatus DrawAroundTheStandard(EventHandlerCallRef call, EventRef event, void* data) {
  auto* log = static_cast<ChainLog*>(data);
  log->calls.push_back("newest");
  (void)GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr,
                          sizeof log->directObject, nullptr, &log->directObject);
  GetPort(&log->portWhenCalled);
  log->calls.push_back("draws before: " + std::to_string(ControlDrawLog(log->directObject).size()));
  log->nextResult = CallNextEventHandler(call, event);
  log->calls.push_back("draws after: " + std::to_string(ControlDrawLog(log->directObject).size()));
  return noErr;
}

// Handlers run newest first, so the one installed second is called first and reaches the older one
// through CallNextEventHandler. The log grows from 0 to 1 inside that call, which places the
// model's drawing there.
TEST_F(ControlsTest, ADrawHandlerCanHaveTheOlderHandlersAndTheModelDrawInsideIt) {
  ControlRef c = Make();
  ChainLog log;
  const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
  ASSERT_EQ(InstallControlEventHandler(c, PassOnAfterLogging, 1, &draw, &log, nullptr), noErr);
  ASSERT_EQ(InstallControlEventHandler(c, DrawAroundTheStandard, 1, &draw, &log, nullptr), noErr);
  platform::sim::ClearControlDrawLog(c);
  CGrafPtr other = CreateNewPort();
  // Another port is made current so that the switch to the window's port during the handlers, and
  // the switch back afterwards, can be seen.
  SetPort(other);
  Draw1Control(c);
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"newest", "draws before: 0", "older", "draws after: 1"}));
  EXPECT_EQ(log.nextResult, noErr);
  EXPECT_EQ(log.directObject, c);
  // The handlers ran in the port the control was drawn into; the caller's
  // port is current again after.
  EXPECT_EQ(log.portWhenCalled, GetWindowPort(window));
  GrafPtr now = nullptr;
  GetPort(&now);
  EXPECT_EQ(now, other);
  ASSERT_EQ(ControlDrawLog(c).size(), 1u);
  EXPECT_EQ(ControlDrawLog(c)[0].port, GetWindowPort(window));
  // Outside a control's draw there is nothing after the handler.
  EventRef event = nullptr;
  ASSERT_EQ(CreateEvent(nullptr, kEventClassControl, kEventControlDraw, 0, 0, &event), noErr);
  EXPECT_EQ(CallNextEventHandler(nullptr, event), eventNotHandledErr);
  ReleaseEvent(event);
  DisposeControl(c);
  DisposePort(other);
}

TEST_F(ControlsTest, WindowHandlersAreInstalledAndRemovedOneByOneAndGoWithTheWindow) {
  Rect bounds{50, 50, 250, 350};
  WindowRef other = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &other), noErr);
  const EventTypeSpec text{kEventClassTextInput, kEventTextInputUnicodeForKeyEvent};
  EventHandlerRef first = nullptr, second = nullptr;
  ASSERT_EQ(
      InstallEventHandler(GetWindowEventTarget(other), DrawNothing, 1, &text, nullptr, &first),
      noErr);
  ASSERT_EQ(
      InstallEventHandler(GetWindowEventTarget(other), DrawNothing, 1, &text, nullptr, &second),
      noErr);
  // The same procedure installed twice for the same event counts as two handlers, each with its
  // own reference, so removing the first leaves the second in place.
  EXPECT_EQ(platform::sim::WindowEventHandlerCount(other), 2u);
  ASSERT_EQ(RemoveEventHandler(first), noErr);
  EXPECT_EQ(RemoveEventHandler(first), paramErr);
  EXPECT_EQ(platform::sim::WindowEventHandlerCount(other), 1u);
  EXPECT_EQ(InstallEventHandler(nullptr, DrawNothing, 1, &text, nullptr, nullptr), paramErr);
  DisposeWindow(other);
  EXPECT_EQ(platform::sim::WindowEventHandlerCount(other), 0u);
  // The window's disposal already ended this handler, so its reference is no longer accepted.
  EXPECT_EQ(RemoveEventHandler(second), paramErr);
}

// ---- scroll bars tracked along a mouse path

struct ActionCall {
  ControlPartCode part;
  SInt16 value;  // the bar's value when the action ran
};
// Global because an action procedure receives only the control and the part, with no user data. It
// has to be cleared before each click whose calls are compared.
std::vector<ActionCall> gActions;
void RecordAction(ControlRef control, ControlPartCode part) {
  gActions.push_back({part, GetControlValue(control)});
}
// An action that moves the bar as a scrolling owner would: a line is 5.
void StepByFive(ControlRef control, ControlPartCode part) {
  // Recording comes first, so the entry holds the value before this step moves the bar. The thumb
  // part matches none of the branches below, so for a live drag the procedure only records the
  // value tracking has already set.
  RecordAction(control, part);
  const SInt16 value = GetControlValue(control);
  if (part == kControlUpButtonPart) SetControlValue(control, SInt16(value - 5));
  if (part == kControlDownButtonPart) SetControlValue(control, SInt16(value + 5));
  if (part == kControlPageUpPart) SetControlValue(control, SInt16(value - 50));
  if (part == kControlPageDownPart) SetControlValue(control, SInt16(value + 50));
}

// Adds a clean action list and input queue to the window fixture, and clears the queue again
// before the window goes.
class ScrollBarTrackingTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    gActions.clear();
    platform::sim::ResetInputState();
  }
  void TearDown() override {
    platform::sim::ResetInputState();
    ControlsTest::TearDown();
  }
  // A vertical bar 15 wide and 150 long at the window's (10, 100).
  ControlRef MakeBar(bool live, SInt32 value, SInt32 viewSize = 50) {
    const Rect r{10, 100, 160, 115};
    ControlRef bar = nullptr;
    EXPECT_EQ(CreateScrollBarControl(window, &r, value, 0, 100, viewSize, live, StepByFive, &bar),
              noErr);
    return bar;
  }
  // Takes the horizontal coordinate first, although Point stores the vertical one first. Queued
  // mouse steps are global while the click and hit-test calls take window points; the caller's
  // port is put back because the conversion needs the window's port current.
  Point Global(SInt16 h, SInt16 v) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(window);
    Point p{v, h};
    LocalToGlobal(&p);
    SetPort(saved);
    return p;
  }
  // The thumb's middle in the window.
  Point ThumbMiddle(ControlRef bar) {
    // Probes column 107, inside the bar's 100 to 115, row by row. The first thumb row is v and end
    // is the first row past it: a thumb on rows 30 to 69 gives v = 30, end = 70 and the middle 50.
    // The bar must be shown and active, since TestControl otherwise answers 0 everywhere.
    for (SInt16 v = 10; v < 160; ++v)
      if (TestControl(bar, Point{v, 107}) == kControlIndicatorPart) {
        SInt16 end = v;
        while (TestControl(bar, Point{end, 107}) == kControlIndicatorPart) ++end;
        return Point{SInt16((v + end) / 2), 107};
      }
    ADD_FAILURE() << "no thumb";
    return Point{0, 0};
  }
};

TEST_F(ScrollBarTrackingTest, PartsByPointAndTheTopmostControl) {
  ControlRef bar = MakeBar(true, 0);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetControlViewSize(bar), 50);
  EXPECT_EQ(GetControlAction(bar), &StepByFive);
  struct Case {
    Point at;
    ControlPartCode part;
  };
  // The points are vertical first. With the value 0 the thumb sits at the top, so row 140 falls in
  // the page area after it. Row 9 is just above the bar and column 116 just right of it.
  const Case cases[] = {
      {{12, 107}, kControlUpButtonPart},  {{157, 107}, kControlDownButtonPart},
      {{140, 107}, kControlPageDownPart}, {{9, 107}, kControlNoPart},
      {{80, 116}, kControlNoPart},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.at.v << "," << k.at.h);
    ControlRef found = nullptr;
    EXPECT_EQ(FindControl(k.at, window, &found), k.part);
    EXPECT_EQ(found, k.part == kControlNoPart ? nullptr : bar);
  }
  EXPECT_EQ(TestControl(bar, ThumbMiddle(bar)), kControlIndicatorPart) << "the thumb at the top";
  HiliteControl(bar, kControlInactivePart);
  EXPECT_EQ(TestControl(bar, Point{12, 107}), kControlNoPart) << "an inactive bar has no part";
  HiliteControl(bar, kControlNoPart);
  SetControlVisibility(bar, false, false);
  // Starts as the bar so that the null checked below must have been written by FindControl.
  ControlRef found = bar;
  EXPECT_EQ(FindControl(Point{12, 107}, window, &found), kControlNoPart);
  EXPECT_EQ(found, nullptr) << "a hidden bar is not found";
}

// The action runs once at the press and once more for each queued step that finds the mouse still
// in the pressed part. Leaving \"leaves the arrow and comes back\" as the example: 50 goes to 45
// at the press, 40 at the first step, stays during the step outside, and ends at 35.
TEST_F(ScrollBarTrackingTest, ArrowsAndPagesRunTheActionWhileTheMouseStaysInThePart) {
  struct Case {
    const char* what;
    SInt32 value;
    Point press;
    std::vector<Point> path;  // window points, button held
    ControlPartCode released;
    std::vector<ControlPartCode> actions;
    SInt16 finalValue;
  };
  // In the paging row the press takes the value from 0 to 50 and the first step takes it to 100.
  // The thumb then lies under row 135, so the remaining steps are no longer in the page area: no
  // more actions run and the answer is 0.
  const Case cases[] = {
      {"a click on the down arrow",
       0,
       {157, 107},
       {},
       kControlDownButtonPart,
       {kControlDownButtonPart},
       5},
      {"held for two polls",
       0,
       {157, 107},
       {{157, 107}, {156, 108}},
       kControlDownButtonPart,
       {kControlDownButtonPart, kControlDownButtonPart, kControlDownButtonPart},
       15},
      {"the mouse leaves the arrow and comes back",
       50,
       {12, 107},
       {{12, 107}, {80, 140}, {12, 107}},
       kControlUpButtonPart,
       {kControlUpButtonPart, kControlUpButtonPart, kControlUpButtonPart},
       35},
      {"released outside", 50, {12, 107}, {{80, 140}}, kControlNoPart, {kControlUpButtonPart}, 45},
      {"paging stops under the thumb",
       0,
       {135, 107},
       {{135, 107}, {135, 107}, {135, 107}},
       kControlNoPart,
       {kControlPageDownPart, kControlPageDownPart},
       100},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ControlRef bar = MakeBar(true, k.value);
    gActions.clear();
    std::vector<platform::sim::MouseStep> steps;
    // No release step is queued here, unlike in the TrackControl test. The press ends when the
    // steps run out, at the last position, and with an empty path right at the press point.
    for (Point p : k.path) steps.push_back({Global(p.h, p.v), true, 1});
    platform::sim::QueueMousePath(steps);
    // ControlOwnAction() is a marker rather than a callable procedure. It selects StepByFive,
    // which MakeBar gave the bar.
    EXPECT_EQ(HandleControlClick(bar, k.press, 0, ControlOwnAction()), k.released);
    std::vector<ControlPartCode> parts;
    for (const ActionCall& a : gActions) parts.push_back(a.part);
    EXPECT_EQ(parts, k.actions);
    EXPECT_EQ(GetControlValue(bar), k.finalValue);
    EXPECT_EQ(GetControlHilite(bar), kControlNoPart) << "nothing stays pressed";
    DisposeControl(bar);
  }
}

TEST_F(ScrollBarTrackingTest, TheThumbFollowsTheMouseLiveOrAtTheRelease) {
  for (bool live : {true, false}) {
    SCOPED_TRACE(live ? "live" : "not live");
    ControlRef bar = MakeBar(live, 0);
    gActions.clear();
    // Moving the bar to its maximum and back measures how far the thumb's middle can travel, so
    // the test does not depend on the theme's thumb size. The value must be back at 0 before the
    // drag starts.
    SetControlValue(bar, 100);
    const SInt32 bottom = ThumbMiddle(bar).v;
    SetControlValue(bar, 0);
    const Point thumb = ThumbMiddle(bar);
    // 40 pixels of the thumb's travel down the track.
    const SInt16 expected = SInt16(std::lround(40.0 * 100 / (bottom - thumb.v)));
    // The second step repeats the first position and so changes no value. The third goes far below
    // the bar, where the value is pinned at 100 and the drag still answers the thumb part.
    platform::sim::QueueMousePath({{Global(thumb.h, SInt16(thumb.v + 40)), true, 1},
                                   {Global(thumb.h, SInt16(thumb.v + 40)), true, 1},
                                   {Global(thumb.h, SInt16(thumb.v + 500)), true, 1}});
    EXPECT_EQ(HandleControlClick(bar, thumb, 0, ControlOwnAction()), kControlIndicatorPart);
    EXPECT_EQ(GetControlValue(bar), 100) << "pinned at the bottom";
    if (live) {
      // Three steps give two actions because the repeated position runs none. Each recorded value
      // is the new one, so the bar is updated before its action is called.
      ASSERT_EQ(gActions.size(), 2u) << "once per change of value";
      EXPECT_EQ(gActions[0].part, kControlIndicatorPart);
      EXPECT_EQ(gActions[0].value, expected);
      EXPECT_EQ(gActions[1].value, 100);
    } else {
      EXPECT_TRUE(gActions.empty()) << "without live tracking the thumb runs no action";
    }
    DisposeControl(bar);
  }
}

}  // namespace
