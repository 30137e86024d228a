// Wheel turns posted through platform::sim: offered as ('mous', 10) to the
// handlers of the window under the turn before they become classic events,
// and offered while a wait is in progress.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/EventRefs.h"
#include "platform/Events.h"
#include "platform/ui/CarbonEvents.h"
#include "platform/ui/Windows.h"

namespace {

struct SeenTurn {
  SInt32 delta = 0;
  float where[2] = {0, 0};
  UInt16 axis = 99;
  char handler = 0;
};

std::vector<SeenTurn> gTurns;
OSStatus gAnswer = noErr;

OSStatus WheelHandler(EventHandlerCallRef, EventRef e, void* userData) {
  SeenTurn t;
  t.handler = *static_cast<const char*>(userData);
  EXPECT_EQ(GetEventClass(e), kEventClassMouse);
  EXPECT_EQ(GetEventKind(e), kEventMouseWheelMoved);
  EXPECT_EQ(GetEventParameter(e, kEventParamMouseWheelDelta, typeLongInteger, nullptr, 4, nullptr,
                              &t.delta),
            noErr);
  UInt32 size = 0;
  EXPECT_EQ(GetEventParameter(e, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof t.where,
                              &size, t.where),
            noErr);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(GetEventParameter(e, kEventParamMouseWheelAxis, typeMouseWheelAxis, nullptr, 2, nullptr,
                              &t.axis),
            noErr);
  gTurns.push_back(t);
  return gAnswer;
}

constexpr EventTypeSpec kWheelType{kEventClassMouse, kEventMouseWheelMoved};
const char kFront = 'F', kBack = 'B';

class WheelEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gTurns.clear();
    gAnswer = noErr;
    platform::sim::ResetEvents();
    platform::SetClock(&clock_);
    // Two windows side by side: the turns land in one or the other, or
    // between them over none.
    const Rect front{50, 100, 150, 300}, back{50, 400, 150, 600};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &front, &front_), noErr);
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &back, &back_), noErr);
    ShowWindow(back_);
    ShowWindow(front_);
    ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(front_), WheelHandler, 1, &kWheelType,
                                  const_cast<char*>(&kFront), nullptr),
              noErr);
    ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(back_), WheelHandler, 1, &kWheelType,
                                  const_cast<char*>(&kBack), nullptr),
              noErr);
  }
  void TearDown() override {
    platform::SetEventSource(nullptr);
    platform::sim::ResetWindows();
    platform::sim::ResetEvents();
    platform::SetClock(nullptr);
  }

  platform::ManualClock clock_;
  WindowRef front_ = nullptr;
  WindowRef back_ = nullptr;
};

TEST_F(WheelEventsTest, ATurnGoesToTheHandlersOfTheWindowUnderItElseItBecomesAClassicEvent) {
  struct Case {
    const char* name;
    Point where;
    SInt32 delta;
    UInt16 axis;
    OSStatus answer;
    char handler;      // 0: no handler called
    bool classic;      // the turn reaches the classic queue
    UInt16 modifiers;  // of the classic event
  };
  const Case cases[] = {
      {"vertical, taken", {70, 150}, -3, kEventMouseWheelAxisY, noErr, kFront, false, 0},
      {"horizontal, taken", {70, 150}, 2, kEventMouseWheelAxisX, noErr, kFront, false, 0},
      {"the other window", {70, 450}, 1, kEventMouseWheelAxisY, noErr, kBack, false, 0},
      {"passed on", {70, 150}, -1, kEventMouseWheelAxisY, eventNotHandledErr, kFront, true, 0},
      {"passed on, horizontal",
       {70, 150},
       4,
       kEventMouseWheelAxisX,
       eventNotHandledErr,
       kFront,
       true,
       shiftKey},
      {"over no window", {70, 350}, 5, kEventMouseWheelAxisY, noErr, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gTurns.clear();
    gAnswer = c.answer;
    clock_.AdvanceTicks(7);
    platform::sim::PostWheelTurn(c.where, c.delta, c.axis);
    EventRecord e;
    const bool got = WaitNextEvent(everyEvent, &e, 0, nullptr);
    if (c.handler) {
      ASSERT_EQ(gTurns.size(), 1u);
      EXPECT_EQ(gTurns[0].handler, c.handler);
      EXPECT_EQ(gTurns[0].delta, c.delta);
      EXPECT_EQ(gTurns[0].where[0], float(c.where.h));
      EXPECT_EQ(gTurns[0].where[1], float(c.where.v));
      EXPECT_EQ(gTurns[0].axis, c.axis);
    } else {
      EXPECT_TRUE(gTurns.empty());
    }
    ASSERT_EQ(got, c.classic);
    if (!c.classic) continue;
    EXPECT_EQ(e.what, kWheelEventKind);
    EXPECT_EQ(SInt16(UInt16(e.message & 0xFFFF)), c.delta);
    EXPECT_EQ(e.where.h, c.where.h);
    EXPECT_EQ(e.where.v, c.where.v);
    EXPECT_EQ(e.modifiers, c.modifiers);
    EXPECT_EQ(e.when, TickCount());
    EXPECT_EQ(platform::CountQueuedEvents(), 0);
  }
}

// A loop waiting for mouse and key events alone still has the wheel turns
// that arrive during its wait offered to the window; one that nobody takes
// stays queued for the next wait of every kind, after the events before it.
TEST_F(WheelEventsTest, ATurnPostedDuringAWaitIsOfferedInThatWaitAndAClassicOneKeepsItsPlace) {
  platform::sim::ManualEventSource source(clock_);
  platform::SetEventSource(&source);
  source.SetScript([](size_t wait) {
    if (wait == 0) platform::sim::PostWheelTurn(Point{70, 150}, -2, kEventMouseWheelAxisY);
  });
  EventRecord e;
  EXPECT_FALSE(WaitNextEvent(mDownMask | mUpMask | keyDownMask, &e, 2, nullptr));
  ASSERT_EQ(gTurns.size(), 1u);
  EXPECT_EQ(gTurns[0].delta, -2);
  EXPECT_EQ(source.Waits().size(), 1u);

  gAnswer = eventNotHandledErr;
  PostEvent(keyUp, 'a');
  platform::sim::PostWheelTurn(Point{70, 150}, 1, kEventMouseWheelAxisY);
  EXPECT_FALSE(WaitNextEvent(mDownMask | mUpMask | keyDownMask, &e, 0, nullptr));
  EXPECT_EQ(gTurns.size(), 2u);
  ASSERT_TRUE(platform::ReceiveNextEvent(0, &e));
  EXPECT_EQ(e.what, keyUp);
  ASSERT_TRUE(platform::ReceiveNextEvent(0, &e));
  EXPECT_EQ(e.what, kWheelEventKind);
  EXPECT_EQ(gTurns.size(), 2u);  // offered once only
}

}  // namespace
