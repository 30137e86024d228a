/*
 * Exercises the window model and the screen devices it stands on, with no real display. A fixture
 * creates windows, shows them by default and reads the order back as a vector, so that stacking
 * can be compared as a whole. Windows, groups, tracking answers and screen settings are state
 * shared by the whole process. The tests therefore leave their windows open and rely on the reset
 * after each test to give the next one an empty list and the default main screen.
 */
#include "platform/ui/Windows.h"

#include <gtest/gtest.h>

namespace {

class WindowsTest : public ::testing::Test {
 protected:
  // Without this a window left open by one test would turn up in the next test's Order() and hit
  // tests.
  void TearDown() override { platform::sim::ResetWindows(); }
  // Rect runs top, left, bottom, right, so the default is 300 wide and 200 high. A failed creation
  // is recorded but does not stop the test, because gtest's ASSERT macros cannot be used in a
  // function that returns a value.
  WindowRef Make(WindowClass c, Rect bounds = Rect{100, 100, 300, 400},
                 WindowAttributes attrs = kWindowNoAttributes, bool show = true) {
    WindowRef w = nullptr;
    EXPECT_EQ(CreateNewWindow(c, attrs, &bounds, &w), noErr);
    // New windows start invisible, so a test that needs the hidden state passes show as false.
    if (show) ShowWindow(w);
    return w;
  }
  // Walks the list front to back, hidden windows included, until the null that ends it.
  std::vector<WindowRef> Order() {
    std::vector<WindowRef> out;
    for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) out.push_back(w);
    return out;
  }
};

TEST_F(WindowsTest, GroupsKeepLayersWhateverIsSelected) {
  WindowRef modal = Make(kMovableModalWindowClass);
  WindowRef doc = Make(kDocumentWindowClass);
  WindowRef palette = Make(kFloatingWindowClass);
  WindowRef bar = Make(kToolbarWindowClass);
  WindowRef help = Make(kHelpWindowClass);
  WindowRef doc2 = Make(kDocumentWindowClass);
  SelectWindow(doc);
  // Selecting doc lifts it over doc2 but not over bar, the lowest window of the layers above.
  // Creation order plays no part between groups: modal was made first and still stands second.
  EXPECT_EQ(Order(), (std::vector<WindowRef>{help, modal, palette, bar, doc, doc2}));
  SendBehind(doc, nullptr);
  // Documents are the lowest group here, so the back of the group is also the end of the whole
  // list.
  EXPECT_EQ(Order().back(), doc);
  // A group made in front of the alerts' comes above them but below help.
  WindowGroupRef appModal = CreateWindowGroupInFrontOf(GetWindowGroupOfClass(kAlertWindowClass),
                                                       kMovableModalWindowClass);
  WindowRef own = Make(kDocumentWindowClass);
  // As a document own would sit near the bottom; the move to the new group alone lifts it over
  // modal, to index 1 just behind help.
  SetWindowGroup(own, appModal);
  EXPECT_EQ(Order()[1], own);
  EXPECT_EQ(FrontWindow(), help);
  HideWindow(help);
  EXPECT_EQ(FrontWindow(), own);
}

TEST_F(WindowsTest, FindWindowAnswersTheFrontmostPart) {
  const WindowAttributes all = kWindowCloseBoxAttribute | kWindowFullZoomAttribute |
                               kWindowCollapseBoxAttribute | kWindowResizableAttribute;
  // Content 100..400 across, 100..300 down; title bar 77..99.
  WindowRef doc = Make(kDocumentWindowClass, Rect{100, 100, 300, 400}, all);
  WindowRef over = Make(kPlainWindowClass, Rect{250, 420, 350, 500});
  // Points are given as v, h. The grow box of doc covers the last 15 pixels each way, from 285
  // down and 385 across, so {290, 390} falls in it, while {88, 200} lies in the title bar clear of
  // the boxes.
  struct {
    Point where;
    SInt16 part;
    WindowRef window;
  } cases[] = {
      {{5, 500}, inMenuBar, nullptr}, {{150, 200}, inContent, doc},
      {{290, 390}, inGrow, doc},      {{88, 200}, inDrag, doc},
      {{88, 107}, inGoAway, doc},     {{88, 390}, inCollapseBox, doc},
      {{88, 370}, inZoomOut, doc},    {{260, 430}, inContent, over},
      {{600, 900}, inDesk, nullptr},
  };
  for (const auto& c : cases) {
    // Starts as a non-null dummy, so the cases expecting nullptr prove that FindWindow clears the
    // result itself.
    WindowRef found = reinterpret_cast<WindowRef>(1);
    EXPECT_EQ(FindWindow(c.where, &found), c.part) << c.where.v << "," << c.where.h;
    EXPECT_EQ(found, c.window);
  }
  HideWindow(over);
  WindowRef found = nullptr;
  // The point is right of doc, whose content ends at 400, so nothing lies under it once over is
  // hidden.
  EXPECT_EQ(FindWindow(Point{260, 430}, &found), inDesk);
  EXPECT_EQ(found, nullptr);
}

TEST_F(WindowsTest, MessagesNameWindowsUntilTheyAreGone) {
  WindowRef a = Make(kDocumentWindowClass);
  WindowRef b = Make(kDocumentWindowClass);
  const UInt32 ma = WindowToMessage(a);
  EXPECT_NE(ma, WindowToMessage(b));
  EXPECT_EQ(MessageToWindow(ma), a);
  int closedCalls = 0;
  // The handler holds closedCalls by reference, so the window has to be disposed inside the test
  // body; a disposal left to TearDown would come after that local is gone.
  InstallWindowClosedHandler(a, [&](WindowRef w) {
    ++closedCalls;
    EXPECT_TRUE(IsValidWindowPtr(w));  // still whole while its handlers run
  });
  DisposeWindow(a);
  EXPECT_EQ(closedCalls, 1);
  EXPECT_EQ(MessageToWindow(ma), nullptr);
  EXPECT_FALSE(IsValidWindowPtr(a));
  // Zero is no window's number.
  EXPECT_EQ(MessageToWindow(0), nullptr);
}

// An object that serves a window is kept in its reference constant: the
// whole pointer comes back, not its low 32 bits.
TEST_F(WindowsTest, PropertiesAreKeptByCreatorAndTagUntilRemovedOrTheWindowGoes) {
  WindowRef w = Make(kDocumentWindowClass);
  const UInt8 bytes[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(SetWindowProperty(w, 'Q7TX', 'CNTR', sizeof bytes, bytes), noErr);
  ASSERT_EQ(SetWindowProperty(w, 'Q7TX', 'OTHR', 1, bytes + 4), noErr);
  UInt8 got[8] = {};
  UInt64 size = 0;
  // A short buffer takes what fits and still learns the whole size.
  ASSERT_EQ(GetWindowProperty(w, 'Q7TX', 'CNTR', 2, &size, got), noErr);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(got[1], 2);
  // Still zero from the initialiser: with a buffer size of 2 the copy must not touch the third
  // byte.
  EXPECT_EQ(got[2], 0);
  ASSERT_EQ(GetWindowPropertySize(w, 'Q7TX', 'OTHR', &size), noErr);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(GetWindowProperty(w, 'XXXX', 'CNTR', sizeof got, &size, got),
            errWindowPropertyNotFound);
  ASSERT_EQ(RemoveWindowProperty(w, 'Q7TX', 'CNTR'), noErr);
  EXPECT_EQ(RemoveWindowProperty(w, 'Q7TX', 'CNTR'), errWindowPropertyNotFound);
  EXPECT_EQ(GetWindowPropertySize(w, 'Q7TX', 'OTHR', &size), noErr);
  DisposeWindow(w);
  // A window that is gone answers paramErr, distinct from the not-found error of a live window
  // without the property.
  EXPECT_EQ(GetWindowPropertySize(w, 'Q7TX', 'OTHR', &size), paramErr);
}

TEST_F(WindowsTest, ReferenceConstantHoldsAPointer) {
  WindowRef w = Make(kDocumentWindowClass);
  int object = 0;
  SetWRefCon(w, reinterpret_cast<SRefCon>(&object));
  EXPECT_EQ(reinterpret_cast<int*>(GetWRefCon(w)), &object);
  SetWRefCon(w, -1111);
  EXPECT_EQ(GetWRefCon(w), -1111);
  DisposeWindow(w);
  EXPECT_EQ(GetWRefCon(w), 0);
}

TEST_F(WindowsTest, UpdateRegionCollectsUntilBeginUpdate) {
  WindowRef w = Make(kDocumentWindowClass, Rect{0, 0, 100, 100}, 0, /*show=*/false);
  RgnHandle rgn = NewRgn();
  GetWindowUpdateRgn(w, rgn);
  EXPECT_TRUE(EmptyRgn(rgn));
  ShowWindow(w);  // showing invalidates the whole content
  GetWindowUpdateRgn(w, rgn);
  Rect bounds;
  GetRegionBounds(rgn, &bounds);
  // The update region is in local coordinates; a content 100 wide ends at 100.
  EXPECT_EQ(bounds.right, 100);
  BeginUpdate(w);
  EXPECT_TRUE(IsWindowInUpdate(w));
  GetWindowUpdateRgn(w, rgn);
  EXPECT_TRUE(EmptyRgn(rgn));
  EndUpdate(w);
  EXPECT_FALSE(IsWindowInUpdate(w));
  DisposeRgn(rgn);
}

TEST_F(WindowsTest, SheetsAndTrackingAnswers) {
  WindowRef doc = Make(kDocumentWindowClass);
  WindowRef other = Make(kDocumentWindowClass);
  WindowRef sheet = Make(kSheetWindowClass, Rect{100, 100, 150, 300}, 0, false);
  ASSERT_EQ(ShowSheetWindow(sheet, doc), noErr);
  EXPECT_EQ(GetSheetParent(sheet), doc);
  // The sheet goes directly in front of its parent, not to the front of the list: other stays
  // ahead of both.
  EXPECT_EQ(Order(), (std::vector<WindowRef>{other, sheet, doc}));
  EXPECT_EQ(HideSheetWindow(sheet), noErr);
  EXPECT_FALSE(IsWindowVisible(sheet));
  EXPECT_EQ(HideSheetWindow(sheet), paramErr);

  // Unanswered tracking moves nothing and confirms nothing.
  EXPECT_FALSE(TrackBox(doc, Point{0, 0}, inZoomOut));
  EXPECT_EQ(GrowWindow(doc, Point{0, 0}, nullptr), 0);
  // Taken by reference so that the answers set below reach the model's own store.
  auto& answers = platform::sim::CurrentTrackingAnswers();
  answers.boxes = {true};
  answers.drags = {Point{5, 10}};
  EXPECT_TRUE(TrackGoAway(doc, Point{0, 0}));
  // The single box answer was consumed by the call before, so the default, released outside, holds
  // again.
  EXPECT_FALSE(TrackGoAway(doc, Point{0, 0}));
  DragWindow(doc, Point{0, 0}, nullptr);
  Rect b;
  GetWindowBounds(doc, kWindowContentRgn, &b);
  // The drag offset is v 5, h 10: left goes from 100 to 110 and top from 100 to 105.
  EXPECT_EQ(b.left, 110);
  EXPECT_EQ(b.top, 105);
  // Dragging also brings the window forward, since other was in front of doc until now.
  EXPECT_EQ(FrontWindow(), doc);
}

TEST_F(WindowsTest, ScreensShowTheSixDepthsInColourOrGrey) {
  GDHandle main = GetMainDevice();
  EXPECT_EQ((**main).pixelSize, 32);
  EXPECT_TRUE(TestDeviceAttribute(main, gdDevType));
  struct Case {
    SInt16 depth;
    // Bit 0 of flags chooses colour or grey and counts only when the same bit is set in
    // whichFlags. The case of depth 4 leaves it out, so the device stays in colour although flags
    // is 0.
    SInt16 whichFlags;
    SInt16 flags;
    bool shown;
    SInt16 pixelSize;  // after SetDepth
    bool colour;
  };
  // Each case starts from 32 bits in colour.
  const Case cases[] = {
      {1, 1, 0, true, 1, false},   {2, 1, 1, true, 2, true},    {4, 0, 0, true, 4, true},
      {8, 1, 0, true, 8, false},   {16, 1, 1, true, 16, true},  {32, 1, 0, true, 32, false},
      {24, 1, 1, false, 32, true}, {0, 1, 1, false, 32, true},  {3, 1, 0, false, 32, true},
      {-8, 1, 1, false, 32, true}, {64, 1, 1, false, 32, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    // Puts back a known state, so that the 32 bits in colour expected of refused depths show that
    // a failed SetDepth changed nothing.
    ASSERT_EQ(SetDepth(main, 32, 1, 1), noErr);
    EXPECT_EQ(HasDepth(main, c.depth, c.whichFlags, c.flags), c.shown ? c.depth : 0);
    EXPECT_EQ(SetDepth(main, c.depth, c.whichFlags, c.flags), c.shown ? noErr : paramErr);
    EXPECT_EQ((**main).pixelSize, c.pixelSize);
    EXPECT_EQ(TestDeviceAttribute(main, gdDevType), c.colour);
    // The other attributes stay.
    EXPECT_TRUE(TestDeviceAttribute(main, mainScreen));
    EXPECT_TRUE(TestDeviceAttribute(main, screenActive));
  }
  EXPECT_EQ(HasDepth(nullptr, 8, 1, 1), 0);
  EXPECT_EQ(SetDepth(nullptr, 8, 1, 1), paramErr);
  // A reset brings the default depth back.
  platform::sim::ResetWindows();
  EXPECT_EQ((**GetMainDevice()).pixelSize, 32);
  EXPECT_TRUE(TestDeviceAttribute(GetMainDevice(), gdDevType));
}

TEST_F(WindowsTest, TheMainScreenCanMoveToAnotherDevice) {
  GDHandle first = GetMainDevice();
  GDHandle second = platform::sim::AddScreenDevice(Rect{0, 1024, 600, 1824});
  EXPECT_EQ((**second).pixelSize, 32);
  EXPECT_EQ(GetMainDevice(), first);
  platform::sim::SetMainScreenDevice(second);
  EXPECT_EQ(GetMainDevice(), second);
  EXPECT_EQ(GetDeviceList(), first);  // the list keeps its order
  EXPECT_FALSE(TestDeviceAttribute(first, mainScreen));
  EXPECT_TRUE(TestDeviceAttribute(second, mainScreen));
  // The menu bar goes with it.
  const Rect bounds = GetMainScreenBounds();
  EXPECT_EQ(bounds.left, 1024);
  WindowRef w = nullptr;
  // The point is 5 down, within the 22 pixels of the menu bar, and 1100 across, on the second
  // screen, which spans 1024 to 1824.
  EXPECT_EQ(FindWindow(Point{5, 1100}, &w), inMenuBar);
  EXPECT_NE(FindWindow(Point{5, 100}, &w), inMenuBar);
  platform::sim::SetMainScreenDevice(nullptr);  // no device: nothing changes
  EXPECT_EQ(GetMainDevice(), second);
}

}  // namespace
