// Framework windows: creation over the platform windows, the live-window
// list, zooming, the one drawing session, invalidation and immediate
// redraws through the offscreen buffer, the mouse moving over frames and
// frames dying while the window points at them.
#include "framework/ui/views/VWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VTip.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VFocusMgr.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/draw/Regions.h"

namespace {

// Colours are packed as 0xRRGGBB, the form in which the tests compare them with PixelRGB. White is
// what the tests expect wherever nothing was drawn.
constexpr UInt32 kSwatchRed = 0xFF0000, kSwatchBlue = 0x0000FF, kSwatchWhite = 0xFFFFFF;

// Fills itself with one colour; counts its draws and the look it drew with.
class SwatchFrame : public VFrame {
 public:
  SwatchFrame(VView* parent, const VRect* rect, UInt32 rgb) : VFrame(parent, rect), rgb_(rgb) {}
  // The rectangle starts at (0, 0) because the painter's origin is at the frame when Draw runs.
  // Each cast keeps the low byte of the shifted colour, so 0x0000FF is set as 0, 0, 255. The look
  // is read from the painter, not from the frame, so it shows what the tree walk passed down.
  void Draw(VPainter* painter) override {
    ++draws;
    look = painter->GetLookIndex();
    painter->SetFillColorBytes(UInt8(rgb_ >> 16), UInt8(rgb_ >> 8), UInt8(rgb_));
    painter->FillRectCoords(0, 0, fWidth, fHeight);
  }
  // The three mouse hooks append to one list that is not emptied between steps, so a test's
  // expected list has to repeat the earlier events as well.
  void MouseEnter() override { events.push_back("enter"); }
  void MouseWithin() override { events.push_back("within"); }
  void MouseLeave() override { events.push_back("leave"); }
  int draws = 0;
  SInt16 look = 0;
  std::vector<std::string> events;

 private:
  UInt32 rgb_;
};

// A view that paints its background before its children.
class BackdropView : public VView {
 public:
  BackdropView(VView* parent, const VRect* rect, UInt32 rgb) : VView(parent, rect), rgb_(rgb) {}
  void Draw(VPainter* painter) override {
    painter->SetFillColorBytes(UInt8(rgb_ >> 16), UInt8(rgb_ >> 8), UInt8(rgb_));
    painter->FillRectCoords(0, 0, fWidth, fHeight);
  }

 private:
  UInt32 rgb_;
};

// Turns a shape into left, top, width and height, which gtest can compare and print. It takes
// regions and rectangles alike, but only these four numbers are compared, so a region with a hole
// would equal its full box.
std::vector<SInt32> WindowTestBox(const VShape& r) {
  return {r.GetLeft(), r.GetTop(), r.GetWidth(), r.GetHeight()};
}

// Draws only a 2 x 2 red mark at its corner: the rest shows what lies
// under it.
class GlassFrame : public VFrame {
 public:
  GlassFrame(VView* parent, const VRect* rect) : VFrame(parent, rect) {}
  void Draw(VPainter* painter) override {
    painter->SetFillColorBytes(255, 0, 0);
    painter->FillRectCoords(0, 0, 2, 2);
  }
};

// The helpers here read the update area from the platform window, not from the framework, so they
// show what really reached it. The tests create child frames with plain new and mostly never
// delete them: the parent deletes its children when it goes.
class FrameworkWindowTest : public views::test::ViewsTest {
 protected:
  // A document window with a size box, shown, content 200 x 150 at (40, 60).
  static std::unique_ptr<VWindow> ShownWindow() {
    // The three flags are the size box, the zoom box and the close box. A new window is hidden at
    // (-500, -500), so it is moved and sized before it is shown and appears at its final place.
    auto window = std::make_unique<VWindow>(nullptr, VWindow::kDocument, true, true, true);
    window->MoveTo(40, 60, false);
    window->ResizeTo(200, 150, false);
    window->SetVisible(true);
    return window;
  }
  // The bounding box of the pending update area, 0, 0, 0, 0 when nothing is pending. The region is
  // copied into a handle made here, which has to be disposed before returning.
  static Rect UpdateBounds(WindowRef window) {
    RgnHandle rgn = NewRgn();
    GetWindowUpdateRgn(window, rgn);
    Rect bounds;
    GetRegionBounds(rgn, &bounds);
    DisposeRgn(rgn);
    return bounds;
  }
  // Point keeps its vertical part first, so h and v change places in the braces. Unlike
  // UpdateBounds this tests one pixel, which tells an area with a piece taken out from a full one.
  static bool UpdateContains(WindowRef window, SInt16 h, SInt16 v) {
    RgnHandle rgn = NewRgn();
    GetWindowUpdateRgn(window, rgn);
    const bool in = PtInRgn(Point{v, h}, rgn);
    DisposeRgn(rgn);
    return in;
  }
  static void ClearUpdates(WindowRef window) {
    // A null area stands for the whole port, and validate true takes it out of the pending
    // updates, so nothing is left pending.
    VWindow::InvalidateWindowArea(window, nullptr, true);
  }
};

TEST_F(FrameworkWindowTest, TypesMakeTheirPlatformWindows) {
  struct Case {
    SInt16 type;
    WindowClass windowClass;
    bool closeBox, sizeBox, zoomBox, movable;
    SInt32 layer;  // -1: none set before creation
  };
  // Every type is asked for all three boxes.
  const Case cases[] = {
      {VWindow::kModalDialog, kMovableAlertWindowClass, false, false, false, false, -1},
      {VWindow::kMovableModal, kMovableAlertWindowClass, true, false, false, true, -1},
      {VWindow::kPlainBox, kAlertWindowClass, false, false, false, false, -1},
      {VWindow::kAlternateBox, kMovableAlertWindowClass, false, false, false, false, -1},
      {VWindow::kDocument, kDocumentWindowClass, true, true, true, true, -1},
      {VWindow::kFloating, kFloatingWindowClass, true, true, true, true, 2},
      {VWindow::kHelpLayer, kHelpWindowClass, false, false, false, false, 8},
      {VWindow::kHelpLayerPopUp, kHelpWindowClass, false, false, false, false, 8},
  };
  // The log is made before the window in each round and so is destroyed after it. The handler
  // holds it by reference, and a call made while the window is being destroyed still finds it
  // alive.
  for (const Case& c : cases) {
    std::vector<SInt32> layers;
    FakeHost::Instance().handlers[357] = [&](HostParamBlock* block) {
      layers.push_back(block->longs[0]);
    };
    // Emptied so that the -418 looked for below was logged by this round's window and not by an
    // earlier one.
    FakeHost::Instance().calls.clear();
    VWindow window(nullptr, c.type, true, true, true);
    WindowRef ref = window.GetWindowRef();
    ASSERT_NE(ref, nullptr);
    WindowClass windowClass = 0;
    GetWindowClass(ref, &windowClass);
    EXPECT_EQ(windowClass, c.windowClass) << "type " << c.type;
    EXPECT_EQ(window.HasCloseBox(), c.closeBox) << "type " << c.type;
    EXPECT_EQ(window.HasSizeBox(), c.sizeBox) << "type " << c.type;
    EXPECT_EQ(window.HasZoomBox(), c.zoomBox) << "type " << c.type;
    EXPECT_EQ(window.IsMovable(), c.movable) << "type " << c.type;
    // Made hidden at (-500, -500, -400, -400).
    EXPECT_FALSE(IsWindowVisible(ref));
    EXPECT_FALSE(window.IsVisible());
    Rect content;
    GetWindowBounds(ref, kWindowContentRgn, &content);
    EXPECT_EQ(content.left, -500);
    EXPECT_EQ(content.top, -500);
    EXPECT_EQ(content.right, -400);
    EXPECT_EQ(content.bottom, -400);
    // The frame's own geometry has to agree with the platform content rectangle: left is -500 and
    // the width is -400 - (-500) = 100.
    EXPECT_EQ(window.GetLeft(), -500);
    EXPECT_EQ(window.GetWidth(), 100);
    // The layer, when any, is set before and put back to 0 after; the
    // window is registered as activatable or not.
    std::vector<SInt32> expected;
    // A document window gives the list {0}, a floating one {2, 0}: the reset to 0 comes even when
    // no layer was set before creation.
    if (c.layer >= 0) expected.push_back(c.layer);
    expected.push_back(0);
    EXPECT_EQ(layers, expected) << "type " << c.type;
    const auto& calls = FakeHost::Instance().calls;
    // Internal calls reach the host with the selector negated.
    EXPECT_NE(std::find(calls.begin(), calls.end(), -418), calls.end());
  }
  // The handler refers to a vector that died with the last round, so it must not stay installed
  // for whatever calls the host next.
  FakeHost::Instance().handlers.erase(357);
}

TEST_F(FrameworkWindowTest, WrappedWindowsTakeTheirTypeFromTheKind) {
  struct Case {
    SInt16 kind, type;
    bool movable;
  };
  // Kinds 0, 4, 8 and 12 become documents, while 1, 2, 3 and 5 become modal dialog, plain box,
  // alternate box and movable modal. A kind outside these, such as 6 or -1, gives type 0, which is
  // none of the framework types but still counts as movable.
  const Case cases[] = {{0, 5, true},  {4, 5, true},  {8, 5, true}, {12, 5, true}, {1, 1, false},
                        {2, 3, false}, {3, 4, false}, {5, 2, true}, {6, 0, true},  {-1, 0, true}};
  // The order is top, left, bottom, right, so the content is 250 - 50 = 200 wide and 150 - 50 =
  // 100 high.
  const Rect bounds{50, 50, 150, 250};
  for (const Case& c : cases) {
    WindowRef ref = nullptr;
    // Only the close box is asked for, so the wrapper has to read its boxes from the platform
    // window: a close box and no zoom box.
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowCloseBoxAttribute, &bounds, &ref),
              noErr);
    SetWindowKind(ref, c.kind);
    // A Pascal string: the first byte is the length, 4, and there is no terminating zero.
    const unsigned char title[] = {4, 'D', 'a', 't', 'a'};
    SetWTitle(ref, title);
    {
      // The wrapper lives in an inner block so that its destructor has run before the platform
      // window is tested for still being valid.
      VWindow window(nullptr, ref);
      EXPECT_EQ(window.GetWindowType(), c.type) << "kind " << c.kind;
      EXPECT_EQ(window.IsMovable(), c.movable) << "kind " << c.kind;
      EXPECT_TRUE(window.IsForeign());
      EXPECT_TRUE(window.HasCloseBox());
      EXPECT_FALSE(window.HasZoomBox());
      EXPECT_EQ(window.GetWidth(), 200);
      EXPECT_EQ(window.GetHeight(), 100);
      // A wrapped window follows its platform window and is not moved.
      window.MoveTo(0, 0, false);
      EXPECT_EQ(window.GetLeft(), 50);
    }
    // Not disposed with the wrapper.
    EXPECT_TRUE(IsValidWindowPtr(ref));
    // The wrapper did not create the window and leaves it alive, so it has to be disposed by
    // whoever made it, here in each round.
    DisposeWindow(ref);
  }
}

// Wrappers over the same platform window are linked older to newer, and a look-up finds only the
// newest. Both orders of deletion are tried because each repairs the links from a different end.
TEST_F(FrameworkWindowTest, TheLiveWindowListAnswersTheNewestWrapper) {
  const Rect bounds{50, 50, 150, 250};
  WindowRef ref = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &ref), noErr);
  EXPECT_EQ(VWindow::FindByWindowRef(ref), nullptr);

  // Destroying the newer puts the older back.
  auto* first = new VWindow(nullptr, ref);
  // Plain pointers are used so that the test itself picks which wrapper dies first.
  EXPECT_EQ(VWindow::FindByWindowRef(ref), first);
  auto* second = new VWindow(nullptr, ref);
  EXPECT_EQ(VWindow::FindByWindowRef(ref), second);
  EXPECT_EQ(second->GetOlderWrapper(), first);
  EXPECT_EQ(first->GetNewerWrapper(), second);
  delete second;
  EXPECT_EQ(VWindow::FindByWindowRef(ref), first);
  // The older wrapper must also drop its link to the deleted one, or it would keep a dangling
  // pointer.
  EXPECT_EQ(first->GetNewerWrapper(), nullptr);
  delete first;
  EXPECT_EQ(VWindow::FindByWindowRef(ref), nullptr);

  // Destroying the older while the newer lives leaves the newer alone.
  first = new VWindow(nullptr, ref);
  second = new VWindow(nullptr, ref);
  // The wrapper deleted here is not in the list, because the newer one took its place. The newer
  // one's link to it must still be cleared, otherwise deleting the newer would put a dead wrapper
  // back in the list.
  delete first;
  EXPECT_EQ(second->GetOlderWrapper(), nullptr);
  EXPECT_EQ(VWindow::FindByWindowRef(ref), second);
  delete second;
  EXPECT_EQ(VWindow::FindByWindowRef(ref), nullptr);
  DisposeWindow(ref);

  // A window of its own is found until it goes; its platform window goes
  // with it.
  WindowRef own;
  {
    VWindow window(nullptr, VWindow::kDocument, false, false, false);
    // The reference is kept beyond the window's life only to be looked up and tested for validity;
    // it is not used as a window again.
    own = window.GetWindowRef();
    EXPECT_EQ(VWindow::FindByWindowRef(own), &window);
  }
  EXPECT_EQ(VWindow::FindByWindowRef(own), nullptr);
  EXPECT_FALSE(IsValidWindowPtr(own));
}

// The first toggle must remember the current rectangle before it moves the window, because the
// second has nothing else to return to. The zoomed content is 1014 - 10 = 1004 wide, and the way
// back ends at 40 + 200 = 240 and 60 + 150 = 210.
TEST_F(FrameworkWindowTest, ZoomFillsTheMainScreenBelowTheMenuBarAndBack) {
  auto window = ShownWindow();
  window->ToggleZoom();
  EXPECT_TRUE(window->IsZoomed());
  Rect content;
  GetWindowBounds(window->GetWindowRef(), kWindowContentRgn, &content);
  EXPECT_EQ(content.left, 10);
  EXPECT_EQ(content.top, 52);
  EXPECT_EQ(content.right, 1014);
  EXPECT_EQ(content.bottom, 758);
  EXPECT_EQ(window->GetWidth(), 1004);
  // A window that was visible stays visible through the change of size.
  EXPECT_TRUE(window->IsVisible());
  window->ToggleZoom();
  EXPECT_FALSE(window->IsZoomed());
  GetWindowBounds(window->GetWindowRef(), kWindowContentRgn, &content);
  EXPECT_EQ(content.left, 40);
  EXPECT_EQ(content.top, 60);
  EXPECT_EQ(content.right, 240);
  EXPECT_EQ(content.bottom, 210);
}

// With exactly one child a resize moves the child to (0, 0) and gives it the whole content. Once a
// second child exists neither is touched, so the first keeps 320 from the earlier resize although
// the window is now 300 wide.
TEST_F(FrameworkWindowTest, ResizingFillsASingleChildOnly) {
  auto window = ShownWindow();
  const VRect rect(5, 5, 10, 10);
  VFrame* only = new VFrame(window.get(), &rect);
  window->ResizeTo(320, 240, true);
  EXPECT_EQ(only->GetLeft(), 0);
  EXPECT_EQ(only->GetWidth(), 320);
  EXPECT_EQ(only->GetHeight(), 240);
  VFrame* second = new VFrame(window.get(), &rect);
  window->ResizeTo(300, 200, true);
  EXPECT_EQ(only->GetWidth(), 320);
  EXPECT_EQ(second->GetWidth(), 10);
}

// GetPainter opens the session and ReleasePainter closes it. A caller that gets null must not draw
// and has no session of its own to release.
TEST_F(FrameworkWindowTest, OneDrawingSessionAtATime) {
  auto window = ShownWindow();
  VPainter* painter = window->GetPainter();
  ASSERT_NE(painter, nullptr);
  EXPECT_EQ(window->GetPainter(), nullptr);
  // The origin is pushed and not popped before the release, so a later origin of 0 proves that the
  // release itself resets the stack.
  painter->PushOrigin(7, 7);
  window->ReleasePainter();
  EXPECT_EQ(window->GetDrawDepth(), 0);
  // The stacks were reset for the next session.
  VPainter* again = window->GetPainter();
  EXPECT_EQ(again, painter);
  EXPECT_EQ(again->GetOriginX(), 0);
  window->ReleasePainter();
  // This release has no open session to match. The depth stays at 0 instead of going negative,
  // which would upset the test for an open session later.
  window->ReleasePainter();
  EXPECT_EQ(window->GetDrawDepth(), 0);
}

TEST_F(FrameworkWindowTest, PendingInvalidationIsInWindowCoordinates) {
  auto window = ShownWindow();
  // Rectangles are left, top, width, height in the parent's coordinates. The leaf is at (5 + 10, 5
  // + 20) = (15, 25) in the window and ends at (45, 65), which gives the expected 25, 15, 65, 45.
  const VRect viewRect(5, 5, 100, 100), leafRect(10, 20, 30, 40);
  VView* view = new VView(window.get(), &viewRect);
  VFrame* leaf = new VFrame(view, &leafRect);
  WindowRef ref = window->GetWindowRef();
  ClearUpdates(ref);

  struct Case {
    const char* what;
    std::function<void()> act;
    Rect expected;  // top, left, bottom, right; empty for none
  };
  // The cases share one leaf and depend on their order. The quiet resize makes it 35 x 45 without
  // any update. The move to (0, 0) then joins the old place, 15 to 50 across and 25 to 70 down,
  // with the new one, 5 to 40 and 5 to 50, into top 5, left 5, bottom 70, right 50. Invalidating
  // the window itself in mode 1 adds nothing.
  const Case cases[] = {
      {"mode 1", [&] { leaf->Invalidate(1); }, Rect{25, 15, 65, 45}},
      {"mode 3", [&] { leaf->Invalidate(3); }, Rect{25, 15, 65, 45}},
      {"mode 0", [&] { leaf->Invalidate(0); }, Rect{0, 0, 0, 0}},
      {"rect", [&] { leaf->InvalidateRect(2, 3, 4, 5, 1); }, Rect{28, 17, 33, 21}},
      {"same place", [&] { leaf->MoveTo(10, 20, true); }, Rect{0, 0, 0, 0}},
      {"resize quietly", [&] { leaf->ResizeTo(35, 45, false); }, Rect{0, 0, 0, 0}},
      {"move", [&] { leaf->MoveTo(0, 0, true); }, Rect{5, 5, 70, 50}},
      {"window itself", [&] { window->Invalidate(1); }, Rect{0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    c.act();
    const Rect got = UpdateBounds(ref);
    EXPECT_EQ(got.top, c.expected.top) << c.what;
    EXPECT_EQ(got.left, c.expected.left) << c.what;
    EXPECT_EQ(got.bottom, c.expected.bottom) << c.what;
    EXPECT_EQ(got.right, c.expected.right) << c.what;
    // Updates pile up in the platform window, so without this the next case would also see the
    // area of this one.
    ClearUpdates(ref);
  }
}

TEST_F(FrameworkWindowTest, ImmediateRedrawDrawsThroughTheBufferAndValidates) {
  auto window = ShownWindow();
  // The swatch spans 10 to 60 across and 10 to 50 down, and the cover starts at 40. What may be
  // drawn is therefore 10 to 40 by 10 to 50, and (39, 49) is its last pixel.
  const VRect rect(10, 10, 50, 40);
  SwatchFrame* swatch = new SwatchFrame(window.get(), &rect, kSwatchRed);
  // A sibling on top covers part of the frame: that part is not drawn.
  const VRect coverRect(40, 10, 30, 40);
  SwatchFrame* cover = new SwatchFrame(window.get(), &coverRect, kSwatchBlue);
  WindowRef ref = window->GetWindowRef();
  CGrafPtr port = GetWindowPort(ref);
  // The whole window is made pending first, so that it can be seen which part the immediate redraw
  // takes out again.
  VWindow::InvalidateWindowArea(ref, nullptr, false);

  // Mode 2 draws at once, without waiting for an update event. Siblings above the frame are not
  // redrawn; the frame is only clipped against them, so the cover's count stays 0.
  swatch->Invalidate(2);
  EXPECT_EQ(swatch->draws, 1);
  EXPECT_EQ(cover->draws, 0);
  EXPECT_EQ(PixelRGB(port, 12, 12), kSwatchRed);
  EXPECT_EQ(PixelRGB(port, 39, 49), kSwatchRed);
  EXPECT_EQ(PixelRGB(port, 45, 20), kSwatchWhite);  // under the cover, not drawn
  EXPECT_EQ(PixelRGB(port, 9, 9), kSwatchWhite);
  EXPECT_EQ(window->GetDrawDepth(), 0);
  // The drawn rectangle left the pending update; the rest stays.
  EXPECT_FALSE(UpdateContains(ref, 12, 12));
  EXPECT_TRUE(UpdateContains(ref, 100, 100));

  // Inside a drawing session mode 2 becomes mode 1.
  ClearUpdates(ref);
  // The held session makes a further GetPainter answer null, so an immediate redraw has nothing to
  // draw with. The area must be left pending or the change would never appear on screen.
  VPainter* held = window->GetPainter();
  ASSERT_NE(held, nullptr);
  cover->Invalidate(2);
  EXPECT_EQ(cover->draws, 0);
  EXPECT_TRUE(UpdateContains(ref, 45, 20));
  window->ReleasePainter();

  // A hidden frame has nothing visible: nothing is drawn.
  cover->SetVisible(false);
  cover->Invalidate(2);
  EXPECT_EQ(cover->draws, 0);
}

TEST_F(FrameworkWindowTest, ATransparentFrameRedrawsItsParentUnderIt) {
  auto window = ShownWindow();
  // The glass frame covers 20 to 30 both ways inside a parent that has not been drawn yet.
  // Whatever blue shows up was therefore painted by the redraw of the glass.
  const VRect backRect(0, 0, 100, 100), glassRect(20, 20, 10, 10);
  BackdropView* back = new BackdropView(window.get(), &backRect, kSwatchBlue);
  GlassFrame* glass = new GlassFrame(back, &glassRect);
  glass->SetTransparent(true);
  CGrafPtr port = GetWindowPort(window->GetWindowRef());

  // The parent paints first and the glass then adds its mark over it, both clipped to the glass.
  // That leaves (21, 21) red, (25, 25) blue, and the pixels just outside, at 19 and 30, still
  // white.
  glass->Invalidate(2);
  // The frame over the parent's colour, nothing outside the frame.
  EXPECT_EQ(PixelRGB(port, 21, 21), kSwatchRed);
  EXPECT_EQ(PixelRGB(port, 25, 25), kSwatchBlue);
  EXPECT_EQ(PixelRGB(port, 19, 25), kSwatchWhite);
  EXPECT_EQ(PixelRGB(port, 30, 25), kSwatchWhite);
}

TEST_F(FrameworkWindowTest, DrawTreeSkipsFramesOutsideTheClipAndPassesTheLook) {
  auto window = ShownWindow();
  FakeHost::Instance().defaultLook = 1;
  const VRect leftRect(0, 0, 50, 50), rightRect(120, 0, 50, 50), lookRect(0, 60, 90, 60),
      childRect(0, 0, 10, 10);
  SwatchFrame* near = new SwatchFrame(window.get(), &leftRect, kSwatchRed);
  SwatchFrame* far = new SwatchFrame(window.get(), &rightRect, kSwatchRed);
  // A plain view that paints nothing of its own: it only carries a look, to show that a child
  // without one gets the parent's.
  VView* styled = new VView(window.get(), &lookRect);
  styled->SetLookIndex(2);
  SwatchFrame* inherits = new SwatchFrame(styled, &childRect, kSwatchRed);

  VPainter* painter = window->GetPainter();
  ASSERT_NE(painter, nullptr);
  // The clip ends at 100 across. The frame at 120 lies wholly outside it and its Draw is not even
  // called, while the styled view, ending at 90, is reached.
  painter->ClipToRect(VRect(0, 0, 100, 150), false);
  window->DrawTree(painter);
  window->ReleasePainter();
  EXPECT_EQ(near->draws, 1);
  EXPECT_EQ(far->draws, 0);
  EXPECT_EQ(inherits->draws, 1);
  // Look 2 is drawn with the table's entry 3; the top frames with -2 with
  // the painter's current look (the default look's entry, 5).
  EXPECT_EQ(inherits->look, 3);
  EXPECT_EQ(near->look, 5);
}

// Later siblings lie on top of earlier ones. Frame a loses 50 to 100 across to b, and 0 to 20 by
// 50 to 70 to c, so (30, 60) stays visible between the two. Frame b loses nothing to a, which is
// below it, and a hidden c takes nothing away.
TEST_F(FrameworkWindowTest, VisibleRegionLosesLaterSiblings) {
  auto window = ShownWindow();
  const VRect aRect(0, 0, 100, 100), bRect(50, 0, 100, 100), cRect(0, 50, 20, 20);
  VFrame* a = new VFrame(window.get(), &aRect);
  VFrame* b = new VFrame(window.get(), &bRect);
  VFrame* c = new VFrame(window.get(), &cRect);
  VRegion region;
  a->GetVisibleRegion(region);
  EXPECT_TRUE(region.ContainsPoint(VPoint(10, 10)));
  EXPECT_FALSE(region.ContainsPoint(VPoint(60, 10)));
  EXPECT_FALSE(region.ContainsPoint(VPoint(10, 60)));
  EXPECT_TRUE(region.ContainsPoint(VPoint(30, 60)));
  b->GetVisibleRegion(region);
  EXPECT_TRUE(region.ContainsPoint(VPoint(60, 10)));
  c->SetVisible(false);
  a->GetVisibleRegion(region);
  EXPECT_TRUE(region.ContainsPoint(VPoint(10, 60)));
}

TEST_F(FrameworkWindowTest, ScrollContentMovesPixelsOrAsksForAllOfIt) {
  auto window = ShownWindow();
  // The stripe fills rows 10 to 14 of the window, because the view starts at row 10. Painting it
  // first gives the scroll real pixels to move.
  const VRect rect(10, 10, 40, 40), stripe(0, 0, 40, 5);
  BackdropView* view = new BackdropView(window.get(), &rect, kSwatchWhite);
  new SwatchFrame(view, &stripe, kSwatchRed);
  view->Invalidate(2);
  CGrafPtr port = GetWindowPort(window->GetWindowRef());
  ASSERT_EQ(PixelRGB(port, 12, 12), kSwatchRed);

  VRegion update;
  // A scroll by the full height of 40 leaves no pixel that could be reused, so the whole frame
  // comes back as the area to redraw. The pixels themselves stay as they were: the next scroll
  // still finds the stripe.
  view->ScrollContent(0, 40, update);
  EXPECT_EQ(WindowTestBox(update), WindowTestBox(VRect(0, 0, 40, 40)));
  view->ScrollContent(0, 10, update);
  // The red pixel of row 12 has moved down by 10 to row 22.
  EXPECT_EQ(PixelRGB(port, 12, 22), kSwatchRed);
  EXPECT_EQ(PixelRGB(port, 12, 12), kSwatchWhite);
  EXPECT_EQ(PixelRGB(port, 5, 22), kSwatchWhite);  // outside the frame: untouched
  // The uncovered strip, in the frame's coordinates.
  EXPECT_EQ(WindowTestBox(update), WindowTestBox(VRect(0, 0, 40, 10)));
}

TEST_F(FrameworkWindowTest, MouseMovesFollowFramesToTheEdges) {
  auto window = ShownWindow();
  const VRect rect(10, 10, 50, 50);
  SwatchFrame* child = new SwatchFrame(window.get(), &rect, kSwatchRed);
  struct Case {
    SInt32 h, v;
    VFrame* over;
    std::vector<std::string> childEvents;
  };
  // The right and bottom edges count as inside: 200 is still over a window 200 wide, while 201 is
  // not, nor is 151 with a height of 150. The last rows repeat the list because a frame that was
  // already left hears nothing more.
  const Case cases[] = {
      {20, 20, child, {"enter"}},
      {25, 25, child, {"enter", "within"}},
      {200, 20, window.get(), {"enter", "within", "leave"}},  // h == width
      {201, 20, nullptr, {"enter", "within", "leave"}},
      {20, 151, nullptr, {"enter", "within", "leave"}},
  };
  for (const Case& c : cases) {
    // A fresh click is made for each move because tracking rewrites its point into the coordinates
    // of the frame it finds.
    VClic clic;
    clic.released = false;
    clic.Set(c.h, c.v);
    window->TrackMouseMoved(&clic);
    EXPECT_EQ(window->GetMouseOverFrame(), c.over) << c.h << "," << c.v;
    EXPECT_EQ(child->events, c.childEvents) << c.h << "," << c.v;
  }
  VClic clic;
  clic.released = false;
  clic.Set(30, 40);
  window->TrackMouseMoved(&clic);
  // The point is handed on in the frame's coordinates.
  EXPECT_EQ(clic.GetX(), 20);
  EXPECT_EQ(clic.GetY(), 30);
  // The frame under the mouse is asked for by message -984. The parameter is the address of a cell
  // that receives the frame pointer, and the result 1 says that the question was answered.
  intptr_t cell = 0;
  EXPECT_EQ(child->HandleMessage(child, -984, reinterpret_cast<intptr_t>(&cell)), 1);
  EXPECT_EQ(cell, reinterpret_cast<intptr_t>(child));
}

// Records where the wheels it gets point, in its own coordinates.
class WheelFrame : public VFrame {
 public:
  WheelFrame(VView* parent, const VRect* rect) : VFrame(parent, rect) {}
  void MouseWheel(VClic* wheel) override { wheels.push_back({wheel->GetX(), wheel->GetY()}); }
  std::vector<std::pair<SInt32, SInt32>> wheels;
};

// Counts the wheels that reach the window itself.
class WheelWindow : public VWindow {
 public:
  WheelWindow() : VWindow(nullptr, VWindow::kDocument, true, true, true) {}
  void MouseWheel(VClic*) override { ++ownWheels; }
  int ownWheels = 0;
};

// The window only passes wheels on to its children. It is left at its first position off the
// screen, which does not matter because wheel points are relative to its content.
TEST_F(FrameworkWindowTest, AWheelGoesToTheTopmostVisibleChildUnderItAndNeverToTheWindow) {
  WheelWindow window;
  window.ResizeTo(200, 150, false);
  window.SetVisible(true);
  const VRect lowRect(10, 10, 60, 60), highRect(30, 30, 60, 60), hiddenRect(0, 0, 200, 150);
  auto* low = new WheelFrame(&window, &lowRect);
  auto* high = new WheelFrame(&window, &highRect);
  auto* hidden = new WheelFrame(&window, &hiddenRect);
  // The frame added last would be the topmost and covers the whole content. Only being hidden
  // keeps it from taking all the wheels.
  hidden->SetVisible(false);
  using Wheels = std::vector<std::pair<SInt32, SInt32>>;
  struct Case {
    SInt32 h, v;
    Wheels low, high;
  };
  // The recorded points are in the child's coordinates: (20, 20) less the corner (10, 10) gives
  // (10, 10), and (40, 45) less (30, 30) gives (10, 15). The lists grow across the rows, so an
  // unchanged list means that the frame got nothing.
  const Case cases[] = {
      {20, 20, {{10, 10}}, {}},            // the lower frame alone
      {40, 45, {{10, 10}}, {{10, 15}}},    // both: the later one only
      {150, 140, {{10, 10}}, {{10, 15}}},  // no visible child there
  };
  for (const Case& c : cases) {
    VClic wheel;
    wheel.released = false;
    wheel.Set(c.h, c.v);
    wheel.wheelDelta = 1;
    window.DispatchMouseWheel(&wheel);
    EXPECT_EQ(low->wheels, c.low) << c.h << "," << c.v;
    EXPECT_EQ(high->wheels, c.high) << c.h << "," << c.v;
    // The point is given back in the window's coordinates.
    EXPECT_EQ(wheel.GetX(), c.h);
    EXPECT_EQ(wheel.GetY(), c.v);
  }
  EXPECT_TRUE(hidden->wheels.empty());
  EXPECT_EQ(window.ownWheels, 0);
}

// A manager shared by two windows outlives the first to go and goes with
// the last (the sanitizers see a use after deletion or a leak).
TEST_F(FrameworkWindowTest, ASharedFocusManagerGoesWithItsLastWindow) {
  auto first = ShownWindow();
  auto second = ShownWindow();
  VFocusMgr* shared = first->GetFocusManager();
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(second->GetFocusManager(), shared);
  // The manager that second had until now loses its user here and would leak if the swap did not
  // let it go.
  second->SetFocusManager(shared);
  // The number of users is written through the parameter. Both the manager and the second window,
  // passed as the sender, must be alive, so it may not be called after the last reset.
  const auto users = [&] {
    intptr_t n = 0;
    EXPECT_TRUE(shared->HandleMessage(second.get(), kFrameMsgQueryFocusMgrUsers,
                                      reinterpret_cast<intptr_t>(&n)));
    return n;
  };
  EXPECT_EQ(users(), 2);
  first.reset();
  EXPECT_EQ(second->GetFocusManager(), shared);
  EXPECT_EQ(users(), 1);
  second.reset();
}

// The window keeps a bare pointer to the frame under the mouse. A frame has to be taken out of it
// while dying, or the next move would send a leave to freed memory.
TEST_F(FrameworkWindowTest, AFrameThatDiesUnderTheMouseIsForgotten) {
  auto window = ShownWindow();
  const VRect viewRect(0, 0, 100, 100), rect(10, 10, 50, 50);
  VView* view = new VView(window.get(), &viewRect);
  SwatchFrame* child = new SwatchFrame(view, &rect, kSwatchRed);
  VClic clic;
  clic.released = false;
  clic.Set(20, 20);
  window->TrackMouseMoved(&clic);
  ASSERT_EQ(window->GetMouseOverFrame(), child);
  delete child;
  EXPECT_EQ(window->GetMouseOverFrame(), nullptr);

  // Also when its whole subtree goes at once.
  child = new SwatchFrame(view, &rect, kSwatchRed);
  // The first call left the click in the child's coordinates, at (10, 10). Read as window
  // coordinates, that is the child's top-left corner, so the child is found again.
  window->TrackMouseMoved(&clic);
  ASSERT_EQ(window->GetMouseOverFrame(), child);
  delete view;
  EXPECT_EQ(window->GetMouseOverFrame(), nullptr);
  clic.Set(20, 20);
  window->TrackMouseMoved(&clic);
  // With the view and its child gone, the same point falls on the window's own content.
  EXPECT_EQ(window->GetMouseOverFrame(), window.get());
}

// The window is deleted with a session open, a saved clip, a pushed origin and an offscreen buffer
// begun for a child that dies as well. Nothing is released beforehand, so the destructor has to
// clean up all of it.
TEST_F(FrameworkWindowTest, AWindowDestroyedMidSessionLeavesNothing) {
  auto* window = new VWindow(nullptr, VWindow::kDocument, true, false, false);
  window->ResizeTo(100, 100, false);
  const VRect rect(0, 0, 50, 50);
  VView* view = new VView(window, &rect);
  new VFrame(view, &rect);
  VPainter* painter = window->GetPainter();
  ASSERT_NE(painter, nullptr);
  painter->SaveClip(true);
  painter->PushOrigin(3, 4);
  painter->BeginOffscreen(view);
  delete window;  // the sanitizer run shows that nothing leaks
}

TEST_F(FrameworkWindowTest, TheSizeBoxCornerIsTwoPixelsWide) {
  auto window = ShownWindow();  // 200 x 150 with a size box
  struct Case {
    VRect rect;
    bool inCorner;
  };
  // The content's corner is at (200, 150), and both edges of a frame must be within 2 pixels of
  // it, short or beyond. A width of 98 ends at 198 and passes, while 97 ends at 197 and fails; a
  // height of 52 ends at 152 and passes, while 53 fails.
  const Case cases[] = {
      {VRect(100, 100, 100, 50), true},  {VRect(100, 100, 98, 48), true},
      {VRect(100, 100, 97, 50), false},  {VRect(100, 100, 100, 52), true},
      {VRect(100, 100, 100, 53), false},
  };
  for (const Case& c : cases) {
    VFrame* frame = new VFrame(window.get(), &c.rect);
    EXPECT_EQ(frame->IsInSizeBoxCorner(), c.inCorner)
        << c.rect.GetWidth() << "x" << c.rect.GetHeight();
    delete frame;
  }
  VWindow plain(nullptr, VWindow::kDocument, false, false, false);
  plain.ResizeTo(200, 150, false);
  // This frame ends exactly in the corner, but without a size box there is nothing there to keep
  // clear of.
  const VRect corner(100, 100, 100, 50);
  VFrame* frame = new VFrame(&plain, &corner);
  EXPECT_FALSE(frame->IsInSizeBoxCorner());
}

// -973 draws the size box in the window's corner whatever painter origin
// the sender has; a window without one answers 1 and draws nothing.
TEST_F(FrameworkWindowTest, TheSizeBoxMessageDrawsTheGrowIconInTheCorner) {
  for (bool sizeBox : {true, false}) {
    SCOPED_TRACE(sizeBox ? "size box" : "none");
    VWindow window(nullptr, VWindow::kDocument, sizeBox, false, false);
    window.MoveTo(40, 60, false);
    window.ResizeTo(200, 150, false);
    window.SetVisible(true);
    const VRect rect(30, 30, 50, 50);
    VFrame* child = new VFrame(&window, &rect);
    CGrafPtr port = GetWindowPort(window.GetWindowRef());
    // Counts the pixels that are not white in the last 15 x 15 square of the 200 x 150 content.
    // Only whether there are any matters, not the look of the icon.
    auto cornerPixels = [&] {
      int dark = 0;
      for (SInt16 v = 135; v < 150; ++v)
        for (SInt16 h = 185; h < 200; ++h) dark += PixelRGB(port, h, v) != kSwatchWhite;
      return dark;
    };
    ASSERT_EQ(cornerPixels(), 0);
    // From a child's painter, origin at the child.
    VPainter* painter = child->GetPainter();
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(child->HandleMessage(child, -973, reinterpret_cast<intptr_t>(painter)), 1);
    child->ReleasePainter();
    EXPECT_EQ(cornerPixels() > 0, sizeBox);
    EXPECT_EQ(window.GetDrawDepth(), 0);
    // Without a painter the window takes and gives back its own.
    EXPECT_EQ(child->HandleMessage(child, -973, 0), 1);
    EXPECT_EQ(window.GetDrawDepth(), 0);
  }
}

TEST_F(FrameworkWindowTest, TitlesReachThePlatformWindow) {
  auto window = ShownWindow();
  window->SetTitleCString("Orders");
  Str255 title;
  GetWTitle(window->GetWindowRef(), title);
  // The platform title is a Pascal string: byte 0 holds the length and the characters start at
  // byte 1.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Orders");
  std::unique_ptr<VString> copy(window->GetTitle());
  EXPECT_EQ(copy->GetLength(), 6);
  // A null title is accepted and leaves the platform window with an empty one.
  window->SetTitlePString(nullptr);
  GetWTitle(window->GetWindowRef(), title);
  EXPECT_EQ(title[0], 0);
}

TEST_F(FrameworkWindowTest, MessagesBeyondTheWindowGoToTheOwnerFrame) {
  // Answers 42 to whatever it gets and records the code, so a test can tell an answer of the owner
  // from one of the window.
  struct OwnerFrame : VFrame {
    OwnerFrame() : VFrame(nullptr) {}
    SInt32 HandleMessage(VFrame*, SInt32 message, intptr_t) override {
      last = message;
      return 42;
    }
    SInt32 last = 0;
  } owner;
  // The window keeps a pointer to its owner frame and does not own it. Declared after the owner,
  // it is destroyed first and never points at a dead frame.
  VWindow window(&owner, VWindow::kDocument, false, false, false);
  VFrame* child = new VFrame(&window);
  EXPECT_EQ(child->HandleMessage(child, 1234, 0), 42);
  EXPECT_EQ(owner.last, 1234);
  // The window answers its own codes.
  EXPECT_EQ(child->HandleMessage(child, -995, 0), 0);
  window.SetVisible(true);
  EXPECT_EQ(child->HandleMessage(child, -995, 0), 1);
  EXPECT_EQ(reinterpret_cast<VFocusMgr*>(child->QueryMessage2000()), window.GetFocusManager());
  EXPECT_EQ(child->GetWindow(), &window);
  EXPECT_EQ(child->GetWindowRef(), window.GetWindowRef());
  // Cleared so that the last check can show that neither -998 nor -997 went on to the owner. The
  // first leaves the window without the target state, and the second gives it.
  owner.last = 0;
  EXPECT_EQ(child->HandleMessage(child, -998, 0), 0);
  EXPECT_FALSE(window.IsTarget());
  EXPECT_EQ(child->HandleMessage(child, -997, 0), 0);
  EXPECT_TRUE(window.IsTarget());
  EXPECT_EQ(owner.last, 0);
}

// The window's task: it sees the window as one of its frames and answers
// the messages and command look-ups nobody in the tree handles.
TEST_F(FrameworkWindowTest, TheTaskHoldsTheWindowAndAnswersBeyondTheTree) {
  struct WindowTestTask : VTask_Root {
    VCommand* FindCommand(SInt32 number) override {
      asked = number;
      // The task's own address serves as a marker for the command. It is only compared, and must
      // not be used as a command.
      return reinterpret_cast<VCommand*>(this);
    }
    SInt32 HandleFrameMessage(VFrame*, SInt32 message, intptr_t) override {
      return message == 1234 ? 7 : 0;
    }
    SInt32 asked = 0;
  } task, other;
  {
    // Both tasks are declared outside this block, so they outlive the window, which still has to
    // leave its task when it is destroyed.
    auto window = ShownWindow();
    VFrame* child = new VFrame(window.get());
    // With no owner frame and no task, an unanswered message gives 0 and an unknown command gives
    // null.
    EXPECT_EQ(child->HandleMessage(child, 1234, 0), 0);
    EXPECT_EQ(child->FindCommand(5), nullptr);
    window->SetTask(&task);
    ASSERT_EQ(task.Windows().size(), 1u);
    EXPECT_EQ(task.Windows()[0]->GetWindow(), window->GetWindowRef());
    EXPECT_EQ(child->HandleMessage(child, 1234, 0), 7);
    EXPECT_EQ(child->FindCommand(5), reinterpret_cast<VCommand*>(&task));
    EXPECT_EQ(task.asked, 5);
    EXPECT_TRUE(window->IsTarget());
    task.DeactivateWindows();
    EXPECT_FALSE(window->IsTarget());
    // Moving to another task takes the window out of the first one's list, so it is in one list at
    // a time.
    window->SetTask(&other);
    EXPECT_TRUE(task.Windows().empty());
    EXPECT_EQ(other.Windows().size(), 1u);
  }
  EXPECT_TRUE(other.Windows().empty());
}

// A frame that takes the keyboard focus; `valid` false: it may not lose it.
class WindowFocusFrame : public VFrame {
 public:
  WindowFocusFrame(VView* parent, const VRect* rect) : VFrame(parent, rect) { SetActive(true); }
  bool CanResignTarget() override { return valid; }
  bool Click(VClic*) override {
    ++clicks;
    return true;
  }
  bool valid = true;
  int clicks = 0;
};

class WindowFocusTest : public FrameworkWindowTest {
 protected:
  // The base fixture has to be set up before any window is made, and TearDown goes the other way
  // round: the window goes first, while the fixture is still in place. The two frames are apart, a
  // from row 10 to 30 and b from row 50 to 70, so a click hits one of them at most.
  void SetUp() override {
    FrameworkWindowTest::SetUp();
    window = ShownWindow();
    const VRect aRect(10, 10, 50, 20), bRect(10, 50, 50, 20);
    a = new WindowFocusFrame(window.get(), &aRect);
    b = new WindowFocusFrame(window.get(), &bRect);
  }
  void TearDown() override {
    window.reset();
    FrameworkWindowTest::TearDown();
  }
  // Sends a press, not a release, and returns whether the window took it. True does not mean that
  // a frame saw it: a swallowed click is also reported as taken.
  static bool ClickAt(VWindow* w, SInt32 h, SInt32 v) {
    VClic clic;
    clic.released = false;
    clic.contextual = false;
    clic.Set(h, v);
    return w->DispatchClick(&clic);
  }
  VFocusMgr* Manager() const { return window->GetFocusManager(); }
  std::unique_ptr<VWindow> window;
  WindowFocusFrame* a = nullptr;
  WindowFocusFrame* b = nullptr;
};

TEST_F(WindowFocusTest, AFocusedFrameThatMayNotResignSwallowsClicksOutsideIt) {
  // The refusal is switched on only after the focus has been given, so that the frame holds it
  // when the clicks arrive.
  ASSERT_TRUE(a->RequestTarget());
  ASSERT_EQ(Manager()->GetFocus(), a);
  a->valid = false;
  EXPECT_TRUE(ClickAt(window.get(), 20, 55));  // on b: swallowed
  EXPECT_EQ(b->clicks, 0);
  EXPECT_TRUE(ClickAt(window.get(), 20, 15));  // inside the focused frame
  EXPECT_EQ(a->clicks, 1);
  a->valid = true;
  EXPECT_TRUE(ClickAt(window.get(), 20, 55));
  EXPECT_EQ(b->clicks, 1);
  // Without the check every click is dispatched.
  a->valid = false;
  // With the check off, the window no longer asks the focused frame first, so b gets its click
  // although a still refuses to let go.
  window->SetCheckFocusOnClick(false);
  EXPECT_TRUE(ClickAt(window.get(), 20, 55));
  EXPECT_EQ(b->clicks, 2);
}

TEST_F(WindowFocusTest, DeactivationTellsTheFocusedFrameAndIdleGivesTheFocusOut) {
  ASSERT_TRUE(window->IsTarget());
  ASSERT_TRUE(b->RequestTarget());
  // Null says that no other frame takes over. The window and its focused frame both stop being the
  // target.
  window->ResignTarget(nullptr);
  EXPECT_FALSE(window->IsTarget());
  EXPECT_FALSE(b->IsTarget());
  // An idle pass of an inactive window gives nobody the focus.
  window->IdleTree(false);
  EXPECT_FALSE(a->IsTarget());
  window->BecomeTarget();
  EXPECT_TRUE(window->IsTarget());

  // Idle of an active window without a focus: the tab chain's first.
  VWindow other(nullptr, VWindow::kDocument, false, false, false);
  WindowFocusFrame* first = new WindowFocusFrame(&other, nullptr);
  new WindowFocusFrame(&other, nullptr);
  other.SetVisible(true);
  // An idle pass with an event still pending hands out no focus; only the quiet pass after it
  // gives the focus to the first frame of the tab chain.
  other.IdleTree(true);
  EXPECT_EQ(other.GetFocusManager()->GetFocus(), nullptr);
  other.IdleTree(false);
  EXPECT_EQ(other.GetFocusManager()->GetFocus(), first);
  EXPECT_TRUE(first->IsTarget());
}

// The manager holds bare pointers to frames as its focus, its default focus and its tab chain.
// Each has to lose a frame that dies, and the rest of the chain must stay as it was.
TEST_F(WindowFocusTest, AFocusedFrameThatDiesIsForgottenByTheManager) {
  ASSERT_TRUE(a->RequestTarget());
  b->SendMessage1994();
  delete a;
  EXPECT_EQ(Manager()->GetFocus(), nullptr);
  EXPECT_EQ(Manager()->GetChain(), std::vector<VFrame*>{b});
  delete b;
  EXPECT_EQ(Manager()->GetDefaultFocus(), nullptr);
  EXPECT_TRUE(Manager()->GetChain().empty());
}

TEST_F(FrameworkWindowTest, PressesAndKeysTheWindowTakesHoldTheTips) {
  auto window = ShownWindow();
  struct Case {
    const char* what;
    std::function<void(VWindow*)> act;
    SInt32 tag;
  };
  const Case cases[] = {
      {"a press",
       [](VWindow* w) {
         VClic clic;
         clic.released = false;
         clic.Set(10, 10);
         w->DispatchClick(&clic);
       },
       1},
      {"a release",
       [](VWindow* w) {
         VClic clic;
         clic.released = true;
         clic.Set(10, 10);
         w->DispatchClick(&clic);
       },
       0},
      {"a key", [](VWindow* w) { w->HandleKey(VKeySwitch('a', 'A', false, false, false)); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tag is set back to 0 before each case, so a 1 afterwards comes from this case's press or
    // key, and a release shows that it leaves the tag alone.
    Framework().tip->SetTag(0);
    c.act(window.get());
    EXPECT_EQ(Framework().tip->GetTag(), c.tag);
  }
}

}  // namespace
