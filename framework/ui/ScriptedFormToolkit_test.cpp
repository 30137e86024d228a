// The scripted host and form dialog toolkit that the dialog class is tested
// against: a call nobody scripted fails the test with its fields shown;
// queued answers come before the standing one; the toolkit's records open
// real windows, step through the scripted events and report a record used
// after it was disposed.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "platform/draw/QuickDraw.h"

namespace {

using hosttest::ScriptedFormToolkit;
using hosttest::ScriptedHost;

class ScriptedFormToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override { framework::ResetForTests(); }
  void TearDown() override {
    framework::ResetForTests();
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
  }
};

// The name goes in as a C string, the form in which the variable selectors are given it here,
// while a step answers its object name length-prefixed. The other fields stay as the caller set
// them.
void CallWithName(SInt32 selector, HostParamBlock* b, const char* name) {
  std::strcpy(reinterpret_cast<char*>(b->name), name);
  CallHost(selector, b);
}

TEST_F(ScriptedFormToolkitTest, AnUnscriptedSelectorFailsTheTestShowingTheCall) {
  ScriptedHost host;
  HostParamBlock b;
  b.longs[1] = 7;
  // CallHost passes the selector on negated, hence -4242 in the message; the recorded call holds
  // it as 4242 with internal set.
  EXPECT_NONFATAL_FAILURE(CallWithName(4242, &b, "Button1"),
                          "selector -4242 name=\"Button1\" longs[1]=7");
  EXPECT_EQ(b.error, -1);
  ASSERT_EQ(host.Unexpected().size(), 1u);
  EXPECT_EQ(host.Calls().at(0).selector, 4242);
  EXPECT_TRUE(host.Calls().at(0).internal);
}

TEST_F(ScriptedFormToolkitTest, QueuedAnswersComeFirstAndEveryCallIsRecordedInAndOut) {
  ScriptedHost host;
  // The standing answer, though set first, serves only once both queued ones are used up: four
  // calls give 2, 3, 1, 1.
  host.On(9, [](HostParamBlock* b) { b->longs[0] = 1; });
  host.Once(9, [](HostParamBlock* b) { b->longs[0] = 2; });
  host.Once(9, [](HostParamBlock* b) { b->longs[0] = 3; });
  SInt32 seen[4];
  for (SInt32& s : seen) {
    HostParamBlock b;
    // 99 is a value no answer writes, so the recorded input and output can be told apart.
    b.longs[0] = 99;
    CallHostExternal(9, &b);
    s = b.longs[0];
  }
  EXPECT_EQ(std::vector<SInt32>(seen, seen + 4), (std::vector<SInt32>{2, 3, 1, 1}));
  ASSERT_EQ(host.Count(9), 4u);
  EXPECT_FALSE(host.Last(9).internal);
  EXPECT_EQ(host.Last(9).in.longs[0], 99);
  EXPECT_EQ(host.Last(9).out.longs[0], 1);
}

TEST_F(ScriptedFormToolkitTest, ForwardHandsTheCallToTheCallbackInstalledBefore) {
  static SInt32 forwarded = 0;
  HostHooks().hostCallback = [](SInt32 selector, HostParamBlock*) { forwarded = selector; };
  {
    // The inner block ends the host's life, after which its callback must no longer be the
    // installed one.
    ScriptedHost host;
    host.Forward(56);
    HostParamBlock b;
    CallHost(56, &b);
    EXPECT_EQ(forwarded, -56);
  }
  EXPECT_NE(HostHooks().hostCallback, &ScriptedHost::Callback);
}

// The calls of a modal run, made by hand: the toolkit's model of them.
struct Seen {
  std::vector<std::string> events;
};
// The object-event procedure is a plain function with no argument for test state, so it reaches
// the log through this pointer, which must be set before a step delivers events.
Seen* gSeen = nullptr;
// Logs each event as object:code:horizontal position, then calls the host again from inside the
// step. The nested call has its own block, so the one the step is still using stays untouched.
void ObjectEvents(void* dialog, EventRecord* event, const unsigned char* name, SInt16 code) {
  gSeen->events.push_back(std::string(reinterpret_cast<const char*>(name + 1), name[0]) + ":" +
                          std::to_string(code) + ":" + std::to_string(event->where.h));
  // A hook that reads a variable while the step runs.
  HostParamBlock b;
  b.longAddresses[0] = dialog;
  CallWithName(207, &b, "vCount");
  gSeen->events.push_back("count " + std::to_string(b.pointer));
}

TEST_F(ScriptedFormToolkitTest, ARecordOpensAWindowStepsThroughItsEventsAndCloses) {
  ScriptedHost host;
  ScriptedFormToolkit toolkit(host);
  toolkit.AddForm("Settings");
  ScriptedFormToolkit::Step step;
  // A Point lists the vertical coordinate first, so {20, 30} has h = 30 and the log reads
  // "bOK:4:30".
  step.events.push_back({4, "bOK", EventRecord{mouseDown, 0, 0, {20, 30}, 0}});
  step.object = "bOK";
  step.closing = true;
  toolkit.AddStep(step);
  Seen seen;
  gSeen = &seen;

  HostParamBlock b;
  CallHost(200, &b);
  void* record = b.longAddresses[0];
  ASSERT_NE(record, nullptr);
  // Calls write their answers into the block, so it is cleared before each new use to keep old
  // fields from passing as arguments.
  b = HostParamBlock{};
  b.longAddresses[0] = record;
  b.pointer = 5;
  CallWithName(208, &b, "vCount");

  b = HostParamBlock{};
  std::strcpy(reinterpret_cast<char*>(b.text), "Settings");
  b.name[0] = 5;
  std::memcpy(b.name + 1, "Title", 5);
  // The opening takes the record from slot 3 and answers in slot 0: the record again, or null for
  // a missing form.
  b.longAddresses[0] = b.longAddresses[3] = record;
  b.longs[2] = 5;
  // Opening hidden takes both this marker and a nonzero byte9; either alone shows the window.
  b.pointer = hosttest::kFormOpenHiddenMarker;
  b.byte9 = 1;
  CallHost(201, &b);
  ASSERT_EQ(b.longAddresses[0], record);
  ScriptedFormToolkit::Record* r = toolkit.Find(record);
  ASSERT_NE(r->window, nullptr);
  EXPECT_TRUE(r->openedHidden);
  EXPECT_FALSE(IsWindowVisible(r->window));
  EXPECT_EQ(r->title, "Title");

  b = HostParamBlock{};
  b.longAddresses[0] = record;
  b.longAddresses[1] = reinterpret_cast<void*>(&ObjectEvents);
  CallHost(203, &b);
  EXPECT_EQ(seen.events, (std::vector<std::string>{"bOK:4:30", "count 5"}));
  EXPECT_EQ(hosttest::HostCall::Pascal(b.name, sizeof b.name), "bOK");
  EXPECT_EQ(b.byte8, 0);  // not cancelled
  EXPECT_EQ(b.byte9, 1);  // closing

  b = HostParamBlock{};
  b.longAddresses[0] = record;
  // Disposing closes the window but keeps the record in memory, so r can still be read below.
  CallHost(202, &b);
  EXPECT_TRUE(r->disposed);
  EXPECT_EQ(r->window, nullptr);
  EXPECT_NONFATAL_FAILURE(CallHost(202, &b), "a disposed form dialog record");
  // The user value of a disposed record is still answered, as a stale
  // record's would be.
  b = HostParamBlock{};
  b.longAddresses[0] = record;
  CallHost(259, &b);
  EXPECT_EQ(b.error, 0);
  // Null because 258 never set a value for this record.
  EXPECT_EQ(b.longAddresses[1], nullptr);
  gSeen = nullptr;
}

TEST_F(ScriptedFormToolkitTest, AMissingFormOpensNothingAndAnUnscriptedStepEndsTheDialog) {
  ScriptedHost host;
  ScriptedFormToolkit toolkit(host);
  HostParamBlock b;
  CallHost(200, &b);
  void* record = b.longAddresses[0];
  b = HostParamBlock{};
  std::strcpy(reinterpret_cast<char*>(b.text), "Nowhere");
  // Slot 0 starts out as the record, so the null expected below must have been written by the
  // opening. A missing form is told by that null alone; error stays 0.
  b.longAddresses[0] = b.longAddresses[3] = record;
  CallHost(201, &b);
  EXPECT_EQ(b.longAddresses[0], nullptr);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(toolkit.Find(record)->window, nullptr);

  b = HostParamBlock{};
  b.longAddresses[0] = record;
  EXPECT_NONFATAL_FAILURE(CallHost(203, &b), "no step scripted");
  EXPECT_EQ(b.byte8, 1);
  EXPECT_EQ(b.byte9, 1);
}

TEST_F(ScriptedFormToolkitTest, TheHostKeepsALongTextItIsGivenAndAnswersACopy) {
  ScriptedHost host;
  ScriptedFormToolkit toolkit(host);
  HostParamBlock b;
  CallHost(200, &b);
  void* record = b.longAddresses[0];
  for (const char* text : {"first", "second"}) {
    // The size leaves out the terminating zero. The toolkit owns the handle once 308 has been
    // called: storing "second" disposes the handle with "first", so the test must dispose neither.
    Handle h = NewHandle(Size(std::strlen(text)));
    std::memcpy(*h, text, std::strlen(text));
    b = HostParamBlock{};
    b.longAddresses[0] = record;
    b.handleOrPtr = h;
    CallWithName(308, &b, "vNotes");
  }
  b = HostParamBlock{};
  b.longAddresses[0] = record;
  CallWithName(309, &b, "vNotes");
  // This copy is the caller's to dispose; the toolkit disposes the one it kept when it is
  // destroyed.
  Handle copy = Handle(b.handleOrPtr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(*copy, size_t(GetHandleSize(copy))), "second");
  DisposeHandle(copy);
  b.handleOrPtr = nullptr;
  // The block still names the record, so only the variable differs: one that was never set answers
  // null.
  CallWithName(309, &b, "vOther");
  EXPECT_EQ(b.handleOrPtr, nullptr);
}

}  // namespace
