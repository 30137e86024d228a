/*
 * Runs the three strip routines over a recording strip in a test window 300 wide and 200 high.
 * Items and background append their calls to one shared log, so a test can check who was called
 * and in which order. Each test sets up a port state first, compares the log with what it expects,
 * and then checks that the port, clip or colours came back. Items are made to overlap and to reach
 * past the strip, so that order and clipping show.
 */
#include "debugger/ui/ItemStrip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "shell/ui/WindowTestSupport.h"

namespace debugger {
namespace {

// One log for all items and the background; it has to be cleared before each run that is compared.
std::vector<std::string> gCalls;

// Gives the bounding box of the current port's clip, which is exact here because the tests clip to
// rectangles.
Rect ClipBounds() {
  RgnHandle clip = NewRgn();
  GetClip(clip);
  Rect r;
  GetRegionBounds(clip, &r);
  DisposeRgn(clip);
  return r;
}

// As a vector, a rectangle can be compared by EXPECT_EQ, which prints its sides on failure.
std::vector<SInt16> Sides(const Rect& r) { return {r.top, r.left, r.bottom, r.right}; }

// An item covering `area`, answering `answer` to clicks; it records what it
// is asked, with the clip it saw.
class TestItem : public StripItem {
 public:
  TestItem(std::string name, Rect area, SInt32 answer, bool changes = false)
      : name_(std::move(name)), area_(area), answer_(answer), changes_(changes) {}
  void Draw() override {
    gCalls.push_back(name_ + " draw");
    clipSeen = ClipBounds();
    // The red foreground is left set on purpose, so that a missing restore in DrawItemStrip would
    // show in the port's colour afterwards.
    RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    PaintRect(&area_);
  }
  SInt32 Click(Point) override {
    gCalls.push_back(name_ + " click");
    clipSeen = ClipBounds();
    return answer_;
  }
  bool HitTest(Point p) override {
    // Left and top edges belong to the item, right and bottom do not: with area (0, 0)-(20, 20) a
    // point at v 19 hits and one at v 20 misses.
    return p.h >= area_.left && p.h < area_.right && p.v >= area_.top && p.v < area_.bottom;
  }
  bool Idle(WindowRef window) override {
    GrafPtr port = nullptr;
    GetPort(&port);
    gCalls.push_back(name_ + (port == GetWindowPort(window) ? " idle in its port" : " idle"));
    return changes_;
  }
  Rect clipSeen{0, 0, 0, 0};

 private:
  std::string name_;
  Rect area_;
  SInt32 answer_;
  bool changes_;
};

class TestStrip : public ItemStrip {
 public:
  explicit TestStrip(WindowRef window) : window_(window) {}
  WindowRef GetWindow() const override { return window_; }
  SInt16 GetStripWidth() const override { return 24; }
  SInt32 CountItems() const override { return SInt32(items.size()); }
  // Strip items count from 1 and the vector from 0; the index is not checked, so it must lie in 1
  // to CountItems().
  StripItem* GetItem(SInt32 index) const override { return items[size_t(index - 1)].get(); }
  void DrawBackground() override { gCalls.push_back("background"); }
  std::vector<std::unique_ptr<TestItem>> items;

 private:
  WindowRef window_;
};

class ItemStripTest : public shell::test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    gCalls.clear();
    window_ = Window(1, kDocumentWindowClass, Rect{50, 50, 250, 350});  // 300 x 200
    strip_ = std::make_unique<TestStrip>(window_);
    // Item a covers (0, 0)-(20, 20), b (10, 0)-(40, 60), wider than the
    // strip: both hold (5, 15).
    strip_->items.push_back(std::make_unique<TestItem>("a", Rect{0, 0, 20, 20}, 7));
    strip_->items.push_back(std::make_unique<TestItem>("b", Rect{10, 0, 40, 60}, 9));
  }
  void TearDown() override {
    // The strip holds a reference to the window, so it goes before the base fixture is torn down.
    strip_.reset();
    WindowFixture::TearDown();
  }
  WindowRef window_ = nullptr;
  std::unique_ptr<TestStrip> strip_;
};

TEST_F(ItemStripTest, AClickGoesToTheFirstEnabledItemItHits) {
  struct Case {
    const char* what;
    bool aEnabled;
    Point where;  // (v, h)
    SInt32 answer;
    std::vector<std::string> calls;
  } cases[] = {
      {"covered by both: the earlier item", true, {15, 5}, 7, {"a click"}},
      {"only the later one there", true, {30, 5}, 9, {"b click"}},
      {"a disabled item is passed over", false, {15, 5}, 9, {"b click"}},
      {"nothing there", true, {100, 5}, 0, {}},
  };
  for (const Case& c : cases) {
    gCalls.clear();
    strip_->items[0]->enabled = c.aEnabled;
    SetPortWindowPort(window_);
    // A clip of 5 by 5 differs from the port's rectangle, so the test can tell both that the click
    // widened it and that it came back. The cast to a const reference lets the address of the
    // temporary be taken; it lives until the call is over.
    ClipRect(&(const Rect&)Rect{0, 0, 5, 5});
    EXPECT_EQ(ClickItemStrip(strip_.get(), c.where), c.answer) << c.what;
    EXPECT_EQ(gCalls, c.calls) << c.what;
    if (!c.calls.empty()) {
      // The first letter of the expected call names the item whose recorded clip is looked at.
      const TestItem& clicked = *strip_->items[c.calls[0][0] == 'a' ? 0 : 1];
      EXPECT_EQ(Sides(clicked.clipSeen), (std::vector<SInt16>{0, 0, 200, 300}))
          << c.what << ": clipped to the port";
    }
    EXPECT_EQ(Sides(ClipBounds()), (std::vector<SInt16>{0, 0, 5, 5})) << c.what;
  }
}

TEST_F(ItemStripTest, IdlingAsksEveryItemAndInvalidatesTheStripOnlyWhenAsked) {
  struct Case {
    const char* what;
    bool aChanges, bChanges, invalidate, pending;
  } cases[] = {
      {"nothing changed", false, false, true, false},
      {"the first changed", true, false, true, true},
      {"the last changed", false, true, true, true},
      {"changed, but no invalidating", true, true, false, false},
  };
  GrafPtr elsewhere = nullptr;
  GetPort(&elsewhere);
  for (const Case& c : cases) {
    gCalls.clear();
    // An update left pending by the case before would otherwise count for this one.
    shell::DiscardWindowUpdates(window_);
    // Whether an item reports a change is fixed when it is built, so each case gets new items.
    strip_->items[0] = std::make_unique<TestItem>("a", Rect{0, 0, 20, 20}, 7, c.aChanges);
    strip_->items[1] = std::make_unique<TestItem>("b", Rect{10, 0, 40, 60}, 9, c.bChanges);
    strip_->items[1]->enabled = 0;  // idled all the same
    IdleItemStrip(strip_.get(), c.invalidate);
    // Both entries are expected even when a reports a change, which shows that the walk does not
    // stop there.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a idle in its port", "b idle in its port"}))
        << c.what;
    EXPECT_EQ(shell::WindowHasPendingUpdate(window_), c.pending) << c.what;
    if (c.pending) {
      Rect r;
      GetRegionBounds(shell::GetWindowUpdateRegion(window_), &r);
      EXPECT_EQ(Sides(r), (std::vector<SInt16>{0, 0, 200, 24})) << c.what;
    }
    GrafPtr now = nullptr;
    GetPort(&now);
    EXPECT_EQ(now, elsewhere) << c.what;
  }
}

TEST_F(ItemStripTest, DrawingClipsToTheStripWithinTheClipAndPutsTheStateBack) {
  strip_->items[1]->enabled = 0;  // drawn all the same
  SetPortWindowPort(window_);
  // This clip cuts the strip's top and bottom but is wider than the strip. Its overlap with the
  // strip (0, 0)-(200, 24) is (5, 0)-(150, 24), the clip the items must see.
  ClipRect(&(const Rect&)Rect{5, 0, 150, 300});
  RGBColor blue{0, 0, 0xFFFF}, green{0, 0xFFFF, 0};
  RGBForeColor(&blue);
  RGBBackColor(&green);
  DrawItemStrip(strip_.get());
  EXPECT_EQ(gCalls, (std::vector<std::string>{"background", "a draw", "b draw"}));
  EXPECT_EQ(Sides(strip_->items[0]->clipSeen), (std::vector<SInt16>{5, 0, 150, 24}));
  EXPECT_EQ(Sides(ClipBounds()), (std::vector<SInt16>{5, 0, 150, 300}));
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  EXPECT_EQ(fore.blue, 0xFFFF);
  EXPECT_EQ(fore.red, 0);
  EXPECT_EQ(back.green, 0xFFFF);
  // The items' paint stays inside the strip.
  RGBColor px;
  // Points are given as h, v. (10, 10) lies in a; (10, 2) too, but above the clip's top of 5. (22,
  // 30) lies in b, and so does (30, 30), which is past the strip's width of 24.
  struct Pixel {
    SInt16 h, v;
    bool red;
  } pixels[] = {{10, 10, true}, {10, 2, false}, {22, 30, true}, {30, 30, false}};
  for (const Pixel& p : pixels) {
    GetCPixel(p.h, p.v, &px);
    const bool isRed = px.red == 0xFFFF && px.green == 0 && px.blue == 0;
    EXPECT_EQ(isRed, p.red) << p.h << "," << p.v;
  }
}

}  // namespace
}  // namespace debugger
