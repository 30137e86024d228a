/*
 * Checks the graph helpers with a chart entry point that logs the selector and the argument values
 * of each call, and with external window hooks that accept whatever routine they are asked for.
 * The mapping, the scaling and the placement are tested as plain functions; the opening test
 * follows the whole path from a graph kind to the calls the module gets. The area reference 55 and
 * the chart number 9 come from the hooks, so finding them in the logged arguments shows that
 * results were passed on.
 */
#include "shell/ui/GraphWindows.h"

#include <cstring>

#include "shell/ui/AppWindowHelpers.h"
#include "shell/ui/ExternalWindows.h"
#include "shell/ui/WindowTestSupport.h"

namespace shell::test {
namespace {

// Holds copies of the values, since the pointers the module receives are good only during the
// call.
struct ChartCall {
  SInt32 selector;
  std::vector<SInt32> args;
};

// Declared ahead so that the pointer can stand before the class whose hooks use it.
class GraphWindowsTest;
GraphWindowsTest* gTest = nullptr;  // the running case, for the chart stand-in

class GraphWindowsTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    gTest = this;
    GraphHooks().chartEntryPoint = [](SInt32 selector, void** args, void*,
                                      SInt32* result) -> OSErr {
      // The entry point is not told how many arguments it gets, so the number of plain values is
      // fixed per selector; reading more would run past the array. The last 6 serves selector 109.
      // For 27 it fits calls made with three numbers, not with arrays.
      const size_t count = selector == 4     ? 1
                           : selector == 25  ? 3
                           : selector == 24  ? 3
                           : selector == 105 ? 5
                           : selector == 27  ? 6
                           : selector == 87  ? 2
                                             : 6;
      ChartCall call{selector, {}};
      for (size_t i = 0; i < count; ++i) call.args.push_back(*static_cast<SInt32*>(args[i]));
      if (selector == 87) {
        // The third argument of 87 is the address of four numbers, which are appended to the two
        // plain values to make one flat list.
        const auto* colors = static_cast<SInt32*>(args[2]);
        call.args.insert(call.args.end(), colors, colors + 4);
      }
      gTest->calls_.push_back(call);
      *result = selector == 27 ? gTest->chart_ : 0;
      return noErr;
    };
    GraphHooks().findChartRoutine = [](StringPtr name, SInt16* resId) {
      // Six bytes: the length byte and the five letters, without the literal's closing zero.
      std::memcpy(name,
                  "\x05"
                  "Chart",
                  6);
      *resId = 600;
      return true;
    };
    auto& hooks = CurrentExternalWindowHooks();
    hooks.findPluginRoutine = [](ConstStr255Param, SInt16* number, SInt16* resId) {
      *number = 1;
      *resId = 600;
      return true;
    };
    hooks.newAreaRecord = [](SInt16) -> void* { return new int(0); };
    hooks.disposeAreaRecord = [](void* r) { delete static_cast<int*>(r); };
    hooks.sendAreaEvent = [](void*, ExternalAreaState* state, SInt16) {
      // Any value but 0 lets the window open.
      if (ExternalAreaEvent.what == kAreaCreate) state->areaReference = 55;
    };
  }
  void TearDown() override {
    // Must run while the hooks are installed, because the area records are deleted through them.
    // The two counters reset below are program-wide and would otherwise carry over into later
    // tests.
    ResetExternalWindows();
    CurrentExternalWindowHooks() = ExternalWindowHooks{};
    GraphHooks() = GraphWindowHooks{};
    gTest = nullptr;
    StartupWindowMetric = 0;
    GraphWindowsOpened = 0;
    WindowFixture::TearDown();
  }
  std::vector<ChartCall> calls_;
  // The module's answer to selector 27; 0 plays a module that made no chart.
  SInt32 chart_ = 9;
};

TEST_F(GraphWindowsTest, GraphTypesMapOntoChartTypes) {
  struct {
    SInt32 type, chartType, option;
  } cases[] = {{1, 2, 0}, {2, 2, 2}, {3, 2, 1}, {4, 4, 0},     {5, 1, 0}, {6, 5, 0},
               {7, 6, 0}, {8, 3, 0}, {9, 9, 0}, {100, 100, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    // The option starts at -1, so a mapping that forgot to set it to 0 would show.
    SInt32 type = c.type, option = -1;
    MapGraphType(&type, &option);
    EXPECT_EQ(type, c.chartType) << c.type;
    EXPECT_EQ(option, c.option) << c.type;
  }
}

TEST_F(GraphWindowsTest, LayoutPointsScaleAwayFromZero) {
  // With all offsets 0 only the scaling shows: 3 times 1.5 is 4.5, then 4.51, cut to 4; -3 gives
  // -4 in the same way.
  const LayoutViewGeometry view{1.5, 0, 0, 0, 0, 0};
  struct {
    Point in, out;
  } cases[] = {{{3, 3}, {4, 4}}, {{-3, -3}, {-4, -4}}, {{2, 0}, {3, 0}}, {{0, 0}, {0, 0}}};
  for (const auto& c : cases) {
    Point out;
    LayoutPointToWindow(&out, view, c.in);
    EXPECT_EQ(out.v, c.out.v) << c.in.v;
    EXPECT_EQ(out.h, c.out.h) << c.in.h;
  }
  // At zoom 1 the offsets are all different, so a vertical value used for the horizontal one would
  // change a sum.
  const LayoutViewGeometry offset{1.0, 5, 10, 20, 100, 200};
  Point out;
  LayoutPointToWindow(&out, offset, Point{1, 2});
  EXPECT_EQ(out.v, 1 + 5 + 10 + 20);
  EXPECT_EQ(out.h, 2 + 5 + 100 + 200);
}

TEST_F(GraphWindowsTest, AreaSetUpCallsTheChartModuleInOrder) {
  SetUpGraphArea(55);
  std::vector<SInt32> selectors;
  for (const auto& c : calls_) selectors.push_back(c.selector);
  EXPECT_EQ(selectors, (std::vector<SInt32>{4, 25, 24, 24, 24, 24, 24, 105}));
  EXPECT_EQ(calls_[1].args, (std::vector<SInt32>{55, 0, 1}));
  // Calls 2 to 6 are the five of selector 24, for 1, 2, 3, 6 and 9, so call 5 carries the 6.
  EXPECT_EQ(calls_[5].args, (std::vector<SInt32>{55, 6, 0}));
  EXPECT_EQ(calls_[7].args, (std::vector<SInt32>{55, -1, -1, -1, 0}));
}

TEST_F(GraphWindowsTest, GraphWindowsArePlacedBySizeAndCount) {
  StartupWindowMetric = 4;
  const SInt16 size[2] = {300, 200};
  Rect r = GraphWindowRect(size, 3);
  // 10 plus 3 times 10; the top below is 3 times 18 plus 2, under the menu bar and the metric of
  // 4.
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 56 + kMenuBarHeight + 4);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
  // Past the screen's edge: moved back inside.
  const SInt16 wide[2] = {1000, 700};
  r = GraphWindowRect(wide, 3);
  // The left edge of 40 would put the right one at 1040, so the window is moved back to end at the
  // screen's edge.
  EXPECT_EQ(r.right, 1024);
  EXPECT_EQ(r.bottom, 768);
  // Without a size: the screen below the menu bar, inset by 10.
  r = GraphWindowRect(nullptr, 0);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 1014);
  EXPECT_EQ(r.top, kMenuBarHeight + 4 + 10);
  EXPECT_EQ(r.bottom, 758);
}

TEST_F(GraphWindowsTest, OpeningAGraphMakesTheChartOfItsKind) {
  struct {
    SInt32 kind;
    // Kind 2 has an option other than 0 and so adds call 87; kind 6 adds 109 of its own. The other
    // kinds stop after 27 and 105.
    std::vector<SInt32> selectors;
  } cases[] = {
      {1, {27, 105}},
      {2, {27, 105, 87}},
      {6, {27, 105, 109}},
      {100, {27, 105}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    calls_.clear();
    SetCurrentProcessNumber(3);
    OpenGraphWindow(10, 20, 30, c.kind);
    SetCurrentProcessNumber(0);
    std::vector<SInt32> selectors;
    for (const auto& call : calls_) selectors.push_back(call.selector);
    EXPECT_EQ(selectors, c.selectors);
    // The expected chart type comes from the mapping itself, which has its own test above.
    SInt32 type = c.kind, option = 0;
    MapGraphType(&type, &option);
    EXPECT_EQ(calls_[0].args, (std::vector<SInt32>{55, type, 2, 10, 20, 30}));
    if (c.kind == 2) {
      // Area, chart, then the four appended numbers, the second of which is the option 2.
      EXPECT_EQ(calls_[2].args, (std::vector<SInt32>{55, 9, 0, 2, 100, 50}));
    }
  }
  EXPECT_EQ(GraphWindowsOpened, 4);
  // No chart made: nothing more is asked.
  chart_ = 0;
  calls_.clear();
  SetCurrentProcessNumber(3);
  OpenGraphWindow(1, 2, 3, 6);
  SetCurrentProcessNumber(0);
  // Kind 6 would go on to 105 and 109, so a single call shows that the answer 0 stopped it.
  EXPECT_EQ(calls_.size(), 1u);
}

}  // namespace
}  // namespace shell::test
