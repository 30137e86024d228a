/*
 * Checks the base view through what a caller can observe: return values, the window's update
 * region, the pixels and drawing log of a port, and the cursor. The fixture opens one window,
 * makes it the current port and discards its pending updates. Tests that draw or invalidate give a
 * heap-made view to Init together with desc_, while tests of plain state use a view on the stack.
 * TearDown resets the global drawing hooks and empties the description's views before the window
 * goes.
 */
#include "debugger/ui/AView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/AKitKeys.h"
#include "debugger/ui/AScrollerView.h"
#include "debugger/ui/AViewKinds.h"
#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/GetThemeBackgroundColor.h"
#include "framework/system/DrawingUtilities.h"
#include "platform/Events.h"
#include "platform/Resources.h"
#include "shell/ui/WindowTestSupport.h"

namespace debugger {
namespace {

// A base view that writes down what its scrollers propose.
class ScrolledBaseView : public AView {
 public:
  // A proposal reads part, old value, new value and direction: paging to the top from 10 is kept
  // as "129:10->0v". The new value is left as it came, so the scroller goes on with what it
  // proposed.
  bool Scrolled(SInt16 part, SInt32 oldValue, SInt32* newValue, bool horizontal) override {
    proposals.push_back(std::to_string(part) + ":" + std::to_string(oldValue) + "->" +
                        std::to_string(*newValue) + (horizontal ? "h" : "v"));
    return true;
  }
  std::vector<std::string> proposals;
};

// A view too small to draw itself.
class UndrawableBaseView : public AView {
 public:
  bool CanDraw() override { return false; }
  void DrawContent() override { ++contentDrawn; }
  int contentDrawn = 0;
};

// A length byte of zero, the empty Pascal string.
const unsigned char kNoViewTitle[] = {0};
// Top, left, bottom, right: the content is 200 pixels high and 300 wide.
constexpr Rect kViewWindowContent = {100, 100, 300, 400};

class AViewTest : public shell::test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window_ = Window(1, kDocumentWindowClass, kViewWindowContent);
    desc_.window = window_;
    SetPort(GetWindowPort(window_));
    shell::DiscardWindowUpdates(window_);
  }
  void TearDown() override {
    // The hook set is shared by the whole program, so one left behind would go on colouring the
    // tests that follow.
    DrawingUtilityHooks() = DrawingUtilityHookSet{};
    desc_.views.RemoveAll();
    WindowFixture::TearDown();
  }
  // The window's pending update region's bounds; empty when none.
  Rect Pending() {
    // Starts empty, so that a window without an update region reads as nothing pending.
    Rect r = {0, 0, 0, 0};
    if (RgnHandle pending = shell::GetWindowUpdateRegion(window_)) GetRegionBounds(pending, &r);
    return r;
  }

  WindowRef window_ = nullptr;
  AWindowDesc desc_;
};

TEST_F(AViewTest, OnlyAnEnabledActiveViewIsHitOrTakesTheFocus) {
  struct Case {
    bool enabled, active, focusable;
    Point point;
    bool hit, target;
  };
  // Points are given as v, h. With bounds {10, 10, 30, 50} the point {30, 20} lies on the bottom
  // edge and misses, yet the view may still take the focus, which does not depend on the point.
  const std::vector<Case> cases = {
      {true, true, true, {20, 20}, true, true},    {true, true, false, {20, 20}, true, false},
      {true, false, true, {20, 20}, false, false},  // drawn but neither hit nor focused
      {false, true, true, {20, 20}, false, false}, {true, true, true, {30, 20}, false, true},
      {true, true, true, {10, 10}, true, true},  // top left is inside, bottom right is not
  };
  for (const Case& c : cases) {
    AView view;
    view.bounds = {10, 10, 30, 50};
    view.enabled = c.enabled;
    view.active = c.active;
    view.focusable = c.focusable;
    EXPECT_EQ(view.HitTest(c.point), c.hit) << c.enabled << c.active << " at " << c.point.v;
    EXPECT_EQ(view.CanBecomeTarget(), c.target) << c.enabled << c.active << c.focusable;
  }
}

TEST_F(AViewTest, TheFrameRectangleMakesRoomForScrollersAndNeverTurnsInsideOut) {
  AScrollerView* horizontal = reinterpret_cast<AScrollerView*>(&desc_);  // never read here
  struct Case {
    Rect bounds;
    bool h, v;
    Rect frame;
  };
  // The frame lies 5 pixels outside the bounds, and a scroller adds 16 on its side: with a
  // horizontal one the bottom is 50 + 5 + 16 = 71. The inverted case first gives top 45 and bottom
  // 15, so the top is pulled back to 15; likewise the left goes from 75 to 25.
  const std::vector<Case> cases = {
      {{10, 20, 50, 80}, false, false, {5, 15, 55, 85}},
      {{10, 20, 50, 80}, true, false, {5, 15, 71, 85}},
      {{10, 20, 50, 80}, false, true, {5, 15, 55, 101}},
      {{10, 20, 50, 80}, true, true, {5, 15, 71, 101}},
      // An inverted rectangle: the left and top edges are pulled back.
      {{50, 80, 10, 20}, false, false, {15, 25, 15, 25}},
  };
  for (const Case& c : cases) {
    AView view;
    view.bounds = c.bounds;
    view.horizontalScroller = c.h ? horizontal : nullptr;
    view.verticalScroller = c.v ? horizontal : nullptr;
    Rect frame;
    view.GetFrameRect(&frame);
    EXPECT_TRUE(EqualRect(&frame, &c.frame)) << c.h << c.v << ": " << frame.top << "," << frame.left
                                             << "," << frame.bottom << "," << frame.right;
    // The pointers do not lead to a real scroller, so they are cleared before the view is
    // destroyed.
    view.horizontalScroller = view.verticalScroller = nullptr;
  }
}

TEST_F(AViewTest, SetBoundsNormalisesAndDoesNothingWhenEqual) {
  auto* view = new AView;
  ASSERT_EQ(view->Init(&desc_, Rect{10, 10, 20, 20}, true, kNoViewTitle, nullptr, -1), 0);
  shell::DiscardWindowUpdates(window_);

  view->SetBounds(Rect{10, 10, 20, 20}, true);
  EXPECT_TRUE(EmptyRect(&(const Rect&)Pending())) << "equal: nothing invalidated";

  // The edges are not swapped: bottom 30 is raised to top 40 and right 50 to left 60, which leaves
  // an empty rectangle at the top left corner.
  view->SetBounds(Rect{40, 60, 30, 50}, true);  // right before left, bottom above top
  const Rect normal = {40, 60, 40, 60};
  EXPECT_TRUE(EqualRect(view->GetBounds(), &normal));
  const Rect both = Pending();  // the old and the new rectangle
  EXPECT_EQ(both.top, 10);
  EXPECT_EQ(both.left, 10);
  EXPECT_EQ(both.bottom, 20) << "the new rectangle is empty, the old one is all there is";

  shell::DiscardWindowUpdates(window_);
  view->SetBounds(Rect{0, 0, 5, 5}, false);
  EXPECT_TRUE(EmptyRect(&(const Rect&)Pending())) << "not asked to redraw";
}

TEST_F(AViewTest, PagingKeysScrollTheVerticalScroller) {
  auto* view = new ScrolledBaseView;
  ASSERT_EQ(view->Init(&desc_, Rect{10, 10, 110, 110}, true, kNoViewTitle, nullptr, -1), 0);
  auto* scroller = static_cast<AScrollerView*>(NewScrollerView());
  // The second view on the same description gets 1 from Init, where the first got 0.
  ASSERT_EQ(scroller->Init(&desc_, Rect{10, 110, 110, 126}, true, kNoViewTitle, nullptr, -1), 1);
  scroller->SetRange(0, 40);
  scroller->SetValue(10);
  struct Case {
    SInt16 key;
    bool handled;
    const char* proposal;  // part:old->new, or "" for none
  };
  // The cases share one scroller and depend on their order: Home takes 10 to 0, so End starts from
  // 0 and leaves 40 for the paging keys. Those two propose the old value unchanged and differ in
  // the part alone.
  const std::vector<Case> cases = {
      {kHomeKey, true, "129:10->0v"},
      {kEndKey, true, "129:0->40v"},
      {kPageUpKey, true, "22:40->40v"},
      {kPageDownKey, true, "23:40->40v"},
      {'a', false, ""},
      {kUpArrowKey, false, ""},
  };
  // Without a vertical scroller every key is left to the window.
  for (const Case& c : cases) EXPECT_FALSE(view->HandleKey(c.key, 0)) << c.key;
  // From here on the same keys are tried again, now with a scroller to receive them.
  view->AttachVerticalScroller(scroller);
  EXPECT_EQ(view->verticalScroller, scroller);
  for (const Case& c : cases) {
    view->proposals.clear();
    EXPECT_EQ(view->HandleKey(c.key, 0), c.handled) << c.key;
    // The first proposal is the one compared; an empty string stands for a key that made none.
    EXPECT_EQ(view->proposals.empty() ? std::string() : view->proposals.front(), c.proposal)
        << c.key;
  }
}

TEST_F(AViewTest, TheBaseTextStyleSetterKeepsTheSize) {
  AView view;
  const SInt16 size = view.size;
  // The 99 is the size that must not stick, while font and face must.
  view.SetTextStyle(22, 99, italic);
  SInt16 font = 0, gotSize = 0;
  UInt8 face = 0;
  view.GetTextStyle(&font, &gotSize, &face);
  EXPECT_EQ(font, 22);
  EXPECT_EQ(gotSize, size);
  EXPECT_EQ(face, italic);
}

TEST_F(AViewTest, AViewThatCannotDrawIsFilledWithTheLooksBackground) {
  static const RGBColor green = {0, 0xFFFF, 0};
  // The hook answers the one code with green, so a green pixel proves that the fill asked for that
  // background.
  DrawingUtilityHooks().applyColors = [](void*, SInt16 code) {
    if (code == -2) RGBBackColor(&green);
  };
  auto* view = new UndrawableBaseView;
  ASSERT_EQ(view->Init(&desc_, Rect{10, 10, 30, 30}, true, kNoViewTitle, nullptr, -1), 0);
  const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
  // White serves twice: it tells untouched pixels from filled ones, and it is the colour that has
  // to be back in the port after Draw.
  RGBBackColor(&white);
  view->Draw();
  EXPECT_EQ(view->contentDrawn, 0);
  RGBColor inside, outside, back;
  GetCPixel(20, 20, &inside);
  GetCPixel(40, 40, &outside);
  GetBackColor(&back);
  EXPECT_EQ(inside.green, 0xFFFF);
  EXPECT_EQ(inside.red, 0);
  EXPECT_EQ(outside.red, 0xFFFF) << "only bounds is filled";
  EXPECT_EQ(back.red, 0xFFFF) << "the port's background is put back";
}

TEST_F(AViewTest, ABlackBorderFramesOnePixelOutside) {
  auto* view = new AView;
  ASSERT_EQ(view->Init(&desc_, Rect{10, 10, 30, 30}, true, kNoViewTitle, nullptr, -1), 0);
  view->SetBorderStyle(kBlackFrameBorder);
  // Cleared after the setup, so that the log holds what Draw itself does.
  platform::sim::ClearPortDrawLog(GetWindowPort(window_));
  view->Draw();
  // Each framed rectangle in the log overwrites the result, so the last one decides. Bounds of 10
  // to 30 grown by one pixel give 9 to 31.
  bool framed = false;
  for (const auto& op : platform::sim::PortDrawLog(GetWindowPort(window_)))
    if (op.kind == platform::sim::DrawKind::kRect && op.verb == kQDGrafVerbFrame)
      framed = op.rect.top == 9 && op.rect.left == 9 && op.rect.bottom == 31 && op.rect.right == 31;
  EXPECT_TRUE(framed);
  RGBColor corner;
  GetCPixel(9, 9, &corner);
  EXPECT_EQ(corner.red, 0) << "black";
}

TEST_F(AViewTest, TheContextualMenuCursorOnlyWithControlHeld) {
  // The cursor comes from a resource file named by the environment; without it the test fails here
  // and is not skipped.
  const char* resources = std::getenv("Q7_RESOURCE_FILE");
  ASSERT_NE(resources, nullptr);
  ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
  AView view;
  view.bounds = {10, 10, 30, 30};
  EXPECT_FALSE(view.AdjustCursor({20, 20}));
  EXPECT_TRUE(platform::sim::CursorIsArrow());
  platform::sim::SetKeyDown(59, true);  // Control
  // The key alone is not enough: the view must also have contextMenus set.
  EXPECT_FALSE(view.AdjustCursor({20, 20})) << "the view has no contextual menu";
  view.contextMenus = true;
  EXPECT_TRUE(view.AdjustCursor({20, 20}));
  EXPECT_FALSE(platform::sim::CursorIsArrow());
  EXPECT_EQ(platform::sim::CurrentCursor().hotSpot.v, 1);
  platform::sim::SetKeyDown(59, false);
  EXPECT_FALSE(view.AdjustCursor({20, 20}));
  EXPECT_TRUE(platform::sim::CursorIsArrow());
}

}  // namespace
}  // namespace debugger
