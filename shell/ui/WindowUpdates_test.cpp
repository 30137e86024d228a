/*
 * Checks that invalid areas gather in one record per window, that beginning an update consumes the
 * record, and which holds and owner states stop a drawing or an update event. The tests use the
 * simulated platform windows of WindowFixture, mostly owned by process 3, with process 4 as a
 * second owner. Two of them walk a table of cases that set a state, check it and undo it, so a
 * case that is not undone would spoil the next.
 */
#include "shell/ui/WindowUpdates.h"

#include "shell/ProcessEvents.h"
#include "shell/ui/WindowTestSupport.h"

namespace shell::test {
namespace {

class WindowUpdatesTest : public WindowFixture {
 protected:
  // Counts calls and does not begin an update, so the pending record outlives the drawing and can
  // serve the next case.
  static void CountDraw(WindowRef, void* data) { ++*static_cast<int*>(data); }
  // Needs an existing record, because GetWindowUpdateRegion gives null without one.
  Rect PendingBounds(WindowRef w) {
    Rect r{0, 0, 0, 0};
    GetRegionBounds(GetWindowUpdateRegion(w), &r);
    return r;
  }
  int CountRecords() {
    int n = 0;
    for (WindowUpdateRecord* r = WindowUpdates().pending; r; r = r->next) ++n;
    return n;
  }
};

TEST_F(WindowUpdatesTest, AreasJoinOneRecordCutToThePortBounds) {
  // Port bounds 0,0 .. 300 x 200.
  WindowRef w = Window(3);
  // The port is 200 high and 300 wide, so the area 150,250 to 400,500 is cut to bottom 200 and
  // right 300. Two separate areas are compared by their common bounds, 0,0 to 15,15.
  struct {
    const char* name;
    std::vector<Rect> added;
    Rect expected;  // bounds of the pending region
  } cases[] = {
      {"same rectangle twice", {Rect{10, 10, 20, 20}, Rect{10, 10, 20, 20}}, Rect{10, 10, 20, 20}},
      {"partly outside", {Rect{150, 250, 400, 500}}, Rect{150, 250, 200, 300}},
      {"wholly outside", {Rect{500, 500, 600, 600}}, Rect{0, 0, 0, 0}},
      {"two areas", {Rect{0, 0, 5, 5}, Rect{10, 10, 15, 15}}, Rect{0, 0, 15, 15}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts the case without a record, so areas of the case before cannot widen the bounds.
    DropWindowUpdateRecord(w);
    for (const Rect& r : c.added) AddWindowUpdateRect(w, &r);
    EXPECT_EQ(CountRecords(), 1);  // a record is made even for nothing inside
    const Rect got = PendingBounds(w);
    EXPECT_TRUE(EqualRect(&got, &c.expected));
    EXPECT_EQ(WindowUpdates().globalHolds, 0);
  }
  // Equal bounds do not prove equal regions, so the doubled rectangle is also compared as a
  // region.
  RgnHandle single = NewRgn();
  const Rect r{10, 10, 20, 20};
  DropWindowUpdateRecord(w);
  AddWindowUpdateRect(w, &r);
  AddWindowUpdateRect(w, &r);
  RectRgn(single, &r);
  EXPECT_TRUE(EqualRgn(GetWindowUpdateRegion(w), single));
  DisposeRgn(single);
}

TEST_F(WindowUpdatesTest, BeginWindowUpdateConsumesTheRecord) {
  WindowRef w = Window(3);
  BeginUpdate(w);  // forget what showing it invalidated
  EndUpdate(w);
  const Rect r{5, 5, 10, 10};
  AddWindowUpdateRect(w, &r);
  EXPECT_TRUE(WindowHasPendingUpdate(w));
  BeginWindowUpdate(w);
  EXPECT_EQ(FindWindowUpdateRecord(w), nullptr);
  // The entry is kept to watch the depth go from 0 to 1 and back as the update begins and ends.
  WindowListEntry* e = nullptr;
  ASSERT_TRUE(GetWindowListEntry(w, &e, false));
  EXPECT_EQ(e->updateDepth, 1);
  EXPECT_TRUE(IsWindowInUpdate(w));
  EXPECT_EQ(EndWindowUpdate(w), 1);
  EXPECT_EQ(e->updateDepth, 0);
  // Asks about the platform's update region as well as the record, so the invalidated area must be
  // gone from both.
  EXPECT_FALSE(WindowHasPendingUpdate(w));
  EXPECT_EQ(WindowUpdates().globalHolds, 0);
}

TEST_F(WindowUpdatesTest, ReleaseThenHoldDiscardsEveryRecord) {
  WindowRef a = Window(3), b = Window(4);
  const Rect r{0, 0, 5, 5};
  AddWindowUpdateRect(a, &r);
  AddWindowUpdateRect(b, &r);
  // The global count runs 1, 2, then 1 after the release and 2 after the last hold. The release by
  // itself keeps both records; the hold that follows it discards them.
  HoldWindowUpdates();
  HoldWindowUpdates();  // two holds in a row keep them
  EXPECT_EQ(CountRecords(), 2);
  ReleaseWindowUpdates();
  EXPECT_EQ(CountRecords(), 2);
  HoldWindowUpdates();
  EXPECT_EQ(CountRecords(), 0);
  EXPECT_EQ(WindowUpdates().globalHolds, 2);
}

TEST_F(WindowUpdatesTest, HoldCountsBelowZeroOnlyThroughProcessHolds) {
  // The count is already 0, so this release leaves it there, whereas the process form with number
  // 0 takes it to -1 and back.
  ReleaseWindowUpdates();
  EXPECT_EQ(WindowUpdates().globalHolds, 0);
  HoldProcessUpdates(0, true);
  EXPECT_EQ(WindowUpdates().globalHolds, -1);
  HoldProcessUpdates(0, false);
  HoldProcessUpdates(3, false);
  EXPECT_EQ(GetProcessEntry(3)->updateHolds, 1);
  HoldProcessUpdates(3, true);
  HoldProcessUpdates(99, false);  // ignored
  EXPECT_EQ(GetProcessEntry(3)->updateHolds, 0);
}

TEST_F(WindowUpdatesTest, UpdateEventsAreDrawnInTheProcessOnlyWhenNothingHoldsThem) {
  int draws = 0;
  WindowRef w = Window(3);
  SetWindowUpdateProc(w, CountDraw, &draws, nullptr, nullptr);
  const Rect r{0, 0, 5, 5};
  AddWindowUpdateRect(w, &r);
  // One record serves the four cases: CountDraw does not consume it, so MakeUpdateEvent finds it
  // again each time.
  struct {
    const char* name;
    std::function<void()> hold, release;
    bool drawn;
  } cases[] = {
      {"nothing holds", [] {}, [] {}, true},
      {"global hold", [] { ++WindowUpdates().globalHolds; }, [] { --WindowUpdates().globalHolds; },
       false},
      {"process hold", [] { HoldProcessUpdates(3, false); }, [] { HoldProcessUpdates(3, true); },
       false},
      {"process hidden", [] { GetProcessEntry(3)->hidden = 1; },
       [] { GetProcessEntry(3)->hidden = 0; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VQ7Event* event = MakeUpdateEvent(3);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->what, updateEvt);
    EXPECT_EQ(event->message, WindowToMessage(w));
    draws = 0;
    c.hold();
    // HandleInProcess refuses a process number that is not the current one, so process 3 must be
    // current for the call. Without this the cases that expect a drawing would fail.
    SetCurrentProcessNumber(3);
    EXPECT_EQ(event->HandleInProcess(3), c.drawn);
    SetCurrentProcessNumber(0);
    c.release();
    EXPECT_EQ(draws, c.drawn ? 1 : 0);
    EXPECT_EQ(GetProcessEntry(3)->inCallback, 0);
    ReleaseEventNode(event);
  }
  // Another process's reading never draws it; nor does a blocked window
  // hand out events.
  EXPECT_EQ(MakeUpdateEvent(4), nullptr);
  // False adds a block and true takes it away again.
  BlockWindowUpdates(w, false);
  EXPECT_EQ(MakeUpdateEvent(3), nullptr);
  BlockWindowUpdates(w, true);
}

// A window may change on the screen while its entry is not held and its
// owner runs shown; drawing it now asks more (no hold of the owner's updates,
// no update of it already in progress).
TEST_F(WindowUpdatesTest, MayUpdateNowAsksTheEntryAndTheOwnerOnly) {
  WindowRef w = Window(3);
  ProcessEntry* p = GetProcessEntry(3);
  // The two columns differ where drawing asks for more: a hold on the owner's updates or an update
  // in progress leaves the window free to change but stops a drawing. A paused owner counts as
  // running again once it waits for an event.
  struct {
    const char* name;
    std::function<void()> set, clear;
    bool may, can;
  } cases[] = {
      {"nothing", [] {}, [] {}, true, true},
      {"entry held", [w] { BlockWindowUpdates(w, false); }, [w] { BlockWindowUpdates(w, true); },
       false, false},
      {"owner hidden", [p] { p->hidden = 1; }, [p] { p->hidden = 0; }, false, false},
      {"owner paused", [p] { p->paused = 1; }, [p] { p->paused = 0; }, false, false},
      {"owner paused for an event",
       [p] {
         p->paused = 1;
         p->waitsForEvent = 1;
       },
       [p] {
         p->paused = 0;
         p->waitsForEvent = 0;
       },
       true, true},
      {"owner's updates held", [] { HoldProcessUpdates(3, false); },
       [] { HoldProcessUpdates(3, true); }, true, false},
      {"update in progress", [w] { BeginWindowUpdate(w); }, [w] { EndWindowUpdate(w); }, true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    EXPECT_EQ(MayUpdateWindowNow(w), c.may);
    EXPECT_EQ(CanUpdateWindowNow(w), c.can);
    c.clear();
  }
  // A window nobody registered holds nothing back.
  WindowRef loose = nullptr;
  // Created but not registered, so the window has no list entry and the question is answered with
  // true at once.
  const Rect r{0, 0, 10, 10};
  CreateNewWindow(kDocumentWindowClass, 0, &r, &loose);
  EXPECT_TRUE(MayUpdateWindowNow(loose));
  // The owner gone: never.
  SetWindowProcess(w, 9);
  // Process 9 lies past the fixture's four processes, so the range check on the owner refuses it.
  EXPECT_FALSE(MayUpdateWindowNow(w));
}

TEST_F(WindowUpdatesTest, AnInvisibleWindowsUpdateIsDroppedWithoutDrawing) {
  int draws = 0;
  WindowRef w = Window(3);
  SetWindowUpdateProc(w, CountDraw, &draws, nullptr, nullptr);
  const Rect r{0, 0, 5, 5};
  AddWindowUpdateRect(w, &r);
  VQ7Event* event = MakeUpdateEvent(3);
  ASSERT_NE(event, nullptr);
  // Hidden after the event was made, so it is the handling that has to notice it. True with no
  // drawing and no record left means the update was used up.
  HideWindow(w);
  SetCurrentProcessNumber(3);
  EXPECT_TRUE(event->HandleInProcess(3));
  SetCurrentProcessNumber(0);
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(FindWindowUpdateRecord(w), nullptr);
  ReleaseEventNode(event);
}

TEST_F(WindowUpdatesTest, PlatformUpdatesJoinThePendingRecordOfTheOwner) {
  WindowRef w = Window(3);
  // An empty update clears what showing the window marked, so the bounds checked below come from
  // the test's own rectangle.
  BeginUpdate(w);
  EndUpdate(w);
  const Rect r{10, 20, 30, 40};
  InvalWindowRect(w, &r);
  PostEvent(updateEvt, WindowToMessage(w));
  ASSERT_TRUE(WaitForNextEvent(1));
  WindowUpdateRecord* record = FindWindowUpdateRecord(w);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->owner, 3);
  const Rect got = PendingBounds(w);
  // The port starts at 0,0, so the recorded bounds equal the marked ones without a shift.
  EXPECT_TRUE(EqualRect(&got, &r));
  // The update went into the record, not into the queue.
  for (const auto& e : Queue(3)) EXPECT_NE(e.what, updateEvt);
}

// What drawing code below the shell marked in the window itself joins the
// owner's record without an update event; an unmarked window gets none.
TEST_F(WindowUpdatesTest, MarksInTheWindowMoveIntoThePendingRecordAndLeaveIt) {
  WindowRef w = Window(3);
  // Empties the platform region first; otherwise the first move would find the marks made by
  // showing the window.
  BeginUpdate(w);
  EndUpdate(w);
  MovePlatformUpdateToPending(w);
  EXPECT_EQ(FindWindowUpdateRecord(w), nullptr) << "nothing marked, no record";
  const Rect r{10, 20, 30, 40};
  InvalWindowRect(w, &r);
  MovePlatformUpdateToPending(w);
  WindowUpdateRecord* record = FindWindowUpdateRecord(w);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->owner, 3);
  const Rect got = PendingBounds(w);
  EXPECT_TRUE(EqualRect(&got, &r));
  RgnHandle left = NewRgn();
  GetWindowUpdateRgn(w, left);
  EXPECT_TRUE(EmptyRgn(left)) << "the window's own region was emptied";
  DisposeRgn(left);
  // Moved again, nothing changes; the drawing takes the record.
  MovePlatformUpdateToPending(w);
  // The platform region is empty by now, so a second move neither adds an area nor makes another
  // record.
  EXPECT_EQ(CountRecords(), 1);
  BeginWindowUpdate(w);
  EndWindowUpdate(w);
  EXPECT_FALSE(WindowHasPendingUpdate(w));
}

}  // namespace
}  // namespace shell::test
