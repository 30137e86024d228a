// For tests of the chart areas: the module started over the real host entry
// point and the application's resources, the area routines in the entry
// table as the server fills it, a form window (a window model with its
// backing buffer) current as the form's port, and events sent as the forms'
// area gate sends them (an event, the area's state with its rectangle, the
// call mode and the area's name). Every host selector the module calls is
// recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chart/area/ChartAreaEvents.h"
#include "chart/area/ChartAreas.h"
#include "chart/base/ChartEntryPoint.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "plugins/host/HostEntryPoint.h"

namespace chart::area_test {

// The host selectors the module called, in order.
inline std::vector<SInt32>& HostCalls() {
  static std::vector<SInt32> calls;
  return calls;
}
// The module negates its selectors on the way out: they are kept positive.
inline void RecordingHost(int32_t selector, HostParamBlock* block) {
  HostCalls().push_back(selector < 0 ? -selector : selector);
  plugins::HostEntryPoint(selector, block);
}

class ChartAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::RegisterTestFont();
    savedCallback_ = HostHooks().hostCallback;
    HostHooks().hostCallback = RecordingHost;
    HostCalls().clear();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    resFile_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(resFile_, 0);
    ChartSelectors().areaEvent = &ChartAreaEventEntry;
    ChartSelectors().pictureQuery = &ChartPictureQuery;
    ChartSelectors().releaseAreaDocument = &ChartReleaseAreaDocument;
    const Rect bounds{40, 40, 40 + kWindowHeight, 40 + kWindowWidth};
    window_ = NewCWindow(nullptr, &bounds,
                         reinterpret_cast<ConstStr255Param>("\x04"
                                                            "Form"),
                         true, 0, nullptr, false, 0);
    ASSERT_NE(window_, nullptr);
    SetPortWindowPort(window_);
    HostStartRecord start{};
    SInt32 result = 0;
    ChartEntryPoint(kChartSelStartUp, &start, &cell_, &result);
    ASSERT_NE(ChartGlobalsInCell(&cell_), nullptr);
    ASSERT_EQ(ChartGlobalsInCell(&cell_)->commandsEnabled, 1);
  }
  void TearDown() override {
    SInt32 result = 0;
    // The host owns the private windows it registered for the module's
    // areas and disposes them with their process; here the test is the
    // process.
    if (ChartGlobals* g = Globals()) {
      for (ChartAreaHandle a = g->areaList; a != nullptr; a = (*a)->next) {
        if ((*a)->privateWindow != nullptr) DisposeWindow((*a)->privateWindow);
        (*a)->privateWindow = nullptr;
      }
    }
    if (cell_ != nullptr) ChartEntryPoint(kChartSelShutDown, nullptr, &cell_, &result);
    ResetChartEntryForTests();
    plugins::ResetHostSelectorsForTests();
    if (window_ != nullptr) DisposeWindow(window_);
    HostHooks().hostCallback = savedCallback_;
    if (resFile_ > 0) CloseResFile(resFile_);
    platform::sim::ResetFonts();
  }

 public:
  static constexpr SInt16 kWindowWidth = 240;
  static constexpr SInt16 kWindowHeight = 180;

  // What the gate passes and gets back for one event.
  struct Sent {
    HostAreaEvent event{};
    HostAreaState state{};
  };
  // One event to the area whose reference is in `*reference`, with the
  // area's rectangle and name, as the forms' gate sends it; the answer and
  // the reference come back.
  Sent Send(UInt16 what, SInt32* reference, const Rect& rect, const char* name = "Chart1",
            UInt32 message = 0, UInt32 when = 0, UInt16 modifiers = 0x0080, Point where = {0, 0}) {
    Sent sent;
    sent.event = HostAreaEvent{what, message, when, where.v, where.h, modifiers};
    sent.state.areaReference = *reference;
    sent.state.portTop = rect.top;
    sent.state.portLeft = rect.left;
    sent.state.portBottom = rect.bottom;
    sent.state.portRight = rect.right;
    SInt16 mode = what == kChartAreaInit ? 0 : what == kChartAreaClose ? 2 : 1;
    Str255 areaName = {0};
    if (name != nullptr) {
      areaName[0] = UInt8(std::strlen(name));
      std::memcpy(areaName + 1, name, areaName[0]);
    }
    void* slots[4] = {&sent.event, &sent.state, &mode, name != nullptr ? areaName : nullptr};
    SInt32 result = 0;
    SetPortWindowPort(window_);
    ChartEntryPoint(kChartSelAreaEvent, slots, &cell_, &result);
    *reference = sent.state.areaReference;
    return sent;
  }
  // An area made by its init event; 0 when none was made.
  SInt32 Open(const Rect& rect, const char* name = "Chart1", UInt32 when = 0,
              UInt16 modifiers = 0x0080) {
    SInt32 reference = 0;
    (void)Send(kChartAreaInit, &reference, rect, name, 0, when, modifiers);
    return reference;
  }
  ChartGlobals* Globals() { return ChartGlobalsInCell(&cell_); }
  ChartArea* Area(SInt32 reference) {
    gChartGlobals = Globals();
    ChartAreaHandle h = ChartAreaFromReference(reference);
    return h != nullptr ? *h : nullptr;
  }
  SInt32 Query(SInt32 selector, ChartPictureQueryBlock* block) {
    SInt32 result = 77;
    ChartEntryPoint(selector, block, &cell_, &result);
    return result;
  }

 protected:
  void* cell_ = nullptr;
  WindowRef window_ = nullptr;

 private:
  HostCallbackProc savedCallback_ = nullptr;
  SInt16 resFile_ = 0;
};

}  // namespace chart::area_test
