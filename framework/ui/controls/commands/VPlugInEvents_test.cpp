// The area events a host sends a component view, through the test host:
// each kind's reply and answer word and what it does to the component.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VEngine.h"
#include "framework/system/VTip.h"
#include "framework/ui/controls/commands/ComponentHostForTests.h"
#include "framework/ui/controls/commands/VPlugIn.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VCommandMgr.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "framework/ui/views/VFocusMgr.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "framework/ui/views/dialogs/VDialQ7.h"
#include "framework/ui/views/looks/FrameworkLooks.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Script.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"

namespace {

using controls::test::ComponentHost;

// A component that writes down its hooks and answers as a case says.
class ProbeComponent : public VPlugIn {
 public:
  // The null first argument leaves the probe without a parent view, where DrawnComponent further
  // down passes its dialog instead.
  ProbeComponent(const char* name, AreaSetupRecord* setup)
      : VPlugIn(nullptr, VStr<40>(name), setup) {}
  // The probe owns its properties: a case assigns an object made with new and leaves the freeing
  // to this destructor.
  ~ProbeComponent() override { delete properties; }

  void OnClose() override { hooks.push_back("close"); }
  // The hook text keeps the flag apart from the answer, so a case can tell a close that asked from
  // one that was forced, even though allowClose is returned either way.
  bool CanClose(bool mayRefuse) override {
    hooks.push_back(mayRefuse ? "can close?" : "can close (forced)");
    return allowClose;
  }
  void OnFocusHandedBack() override { hooks.push_back("handed back"); }
  bool CanBecomeTarget() override {
    hooks.push_back("can become target?");
    return takesFocus;
  }
  // Being asked to resign leaves no entry in hooks, so the focus cases compare against the
  // hand-back call alone.
  bool CanResignTarget() override { return resigns; }
  bool AnswerHostQuery(SInt32 when, SInt32 message) override {
    hooks.push_back("query " + std::to_string(when) + " " + std::to_string(message));
    return queryAnswer;
  }
  void OnBeforeDrop(void*) override { hooks.push_back("before drop"); }
  // The horizontal coordinate is written first here, while the records and Point hold the vertical
  // one first; a record with v 40 and h 30 therefore reads "feedback at 30,40".
  void DrawDragFeedback(VDragger*, const VPoint& point, SInt32 phase, VPainter*, void*) override {
    hooks.push_back("feedback at " + std::to_string(point.GetX()) + "," +
                    std::to_string(point.GetY()) + " mode " + std::to_string(phase));
  }
  VDragDropProperties* GetDragDropProperties() override { return properties; }
  bool CanAcceptDrag(VDragger*, void*) override {
    hooks.push_back("can accept?");
    return acceptsDrag;
  }
  void ReceiveDrop(VDragger*, const VPoint& point, void*) override {
    hooks.push_back("drop at " + std::to_string(point.GetX()) + "," + std::to_string(point.GetY()));
  }

  // Calls are appended in the order they arrive, and nothing clears the list by itself, so a case
  // that reuses one probe must clear it between steps.
  std::vector<std::string> hooks;
  bool allowClose = true;
  bool takesFocus = true;
  bool resigns = true;
  bool queryAnswer = false;
  bool acceptsDrag = false;
  VDragDropProperties* properties = nullptr;
};

class PlugInEventsTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    // The macro is needed because a fatal assertion inside a helper returns from that helper
    // alone; without it SetUp would carry on with a framework that failed to start.
    ASSERT_NO_FATAL_FAILURE(RestartFrameworkWithViews());
  }
  // The host's version word, as the engine keeps it from start-up.
  static void SetHostVersion(UInt32 word) {
    // The word is captured by value, since the handler stays installed after this function has
    // returned.
    FakeHost::Instance().handlers[kHostSelEnvironment] = [word](HostParamBlock* block) {
      block->longs[1] = SInt32(word);
    };
    // The engine works from the word it has kept, so the new one takes effect once it is read
    // again, which must come after the handler is in place.
    Framework().engine->ReloadEnvironment();
  }

  // Rect lists top, left, bottom, right. This host has no window. As members, it and the component
  // are built before SetUp runs and destroyed after TearDown, the component first.
  ComponentHost host_{nullptr, Rect{0, 0, 200, 200}, "vArea"};
  // A stand-alone component: the kinds below act without a window.
  ProbeComponent component_{"Probe", nullptr};
};

TEST_F(PlugInEventsTest, KindsOutsideTheTableAnswerNotHandledAndKindEightyOneLeavesTheMessage) {
  struct Case {
    UInt16 kind;
    UInt32 reply;
  };
  // The message sent is 0x1234, so an untouched message can be told from a written reply: the
  // first four kinds overwrite it with 112, and 81 leaves it as it was.
  const Case cases[] = {{7, 112}, {8, 112}, {90, 112}, {84, 112}, {81, 0x1234}};
  for (const Case& c : cases) {
    const ComponentHost::Answer a = host_.Send(&component_, c.kind, 0x1234);
    EXPECT_EQ(a.reply, c.reply) << c.kind;
    EXPECT_EQ(a.word, 0) << c.kind;
  }
  EXPECT_TRUE(component_.hooks.empty());
  EXPECT_FALSE(component_.IsClosed());
  // A deadline of 0 means that no update is scheduled, so these kinds did not even reach the code
  // that sets one.
  EXPECT_EQ(component_.GetUpdateDeadline(), 0u);
  EXPECT_EQ(host_.FormEvents(), 0);
}

TEST_F(PlugInEventsTest, AMouseDownAnswersHandledByTheReplyMode) {
  struct Case {
    SInt32 replyMode;
    UInt32 reply;  // the host's 0x55 stays when the mode answers nothing
    SInt32 modeAfter;
  };
  // A handled press also uses up the current mode: kReplyMouseAndKeys answers 301 and then gives
  // way to the next mode set below, kReplyMouseOnly. The two modes that answer nothing stay as
  // they are.
  const Case cases[] = {{kReplyMouseAndKeys, 301, kReplyMouseOnly},
                        {kReplyAlsoMouseMoves, 301, kReplyMouseOnly},
                        {kReplyNone, 0x55, kReplyNone},
                        {kReplyKeysOnly, 0x55, kReplyKeysOnly},
                        {kReplyMouseOnly, 301, kReplyMouseOnly}};
  int formEvents = 0;
  for (const Case& c : cases) {
    component_.SetReplyMode(c.replyMode);
    component_.SetNextReplyMode(kReplyMouseOnly);
    // The tag goes back to 0 in each turn, so the 1 expected below comes from this press and not
    // from the row before.
    Framework().tip->SetTag(0);
    const ComponentHost::Answer a = host_.Send(&component_, kAreaKindMouseDown, 0x55, 10);
    EXPECT_EQ(a.reply, c.reply) << c.replyMode;
    EXPECT_EQ(component_.GetReplyMode(), c.modeAfter) << c.replyMode;
    // The form is told of a press only when it was answered as handled, so the total after the
    // loop is three for these five rows.
    if (c.reply == kAreaReplyHandled) ++formEvents;
    // Whatever the answer, the press counts as the user acting.
    EXPECT_TRUE(component_.IsMouseDown()) << c.replyMode;
    EXPECT_EQ(Framework().tip->GetTag(), 1) << c.replyMode;
    EXPECT_NE(component_.GetUpdateDeadline(), 0u) << c.replyMode;
  }
  EXPECT_EQ(host_.FormEvents(), formEvents);
}

TEST_F(PlugInEventsTest, FocusQueryAndHostQueryAnswerFromTheComponent) {
  for (bool takes : {true, false}) {
    component_.takesFocus = takes;
    // The reply replaces the 0x77 in both cases: 0x65 when the component takes the focus and 0
    // when it does not.
    EXPECT_EQ(host_.Send(&component_, kAreaKindFocusQuery, 0x77).reply, takes ? 0x65u : 0u);
  }
  for (bool answer : {true, false}) {
    component_.queryAnswer = answer;
    // The query's answer comes back in the word, not in the reply: 0x33 goes in as the modifiers
    // and 1 or 0 comes out, while the message 9 stays. The hook gets 4, the time field, before 9,
    // the message.
    const ComponentHost::Answer a = host_.Send(&component_, kAreaKindHostQuery, 9, 4, {0, 0}, 0x33);
    EXPECT_EQ(a.word, answer ? 1 : 0);
    EXPECT_EQ(a.reply, 9u);
  }
  EXPECT_EQ(component_.hooks, (std::vector<std::string>{"can become target?", "can become target?",
                                                        "query 4 9", "query 4 9"}));
}

TEST_F(PlugInEventsTest, FocusTakenHandsBackOrRefuses) {
  struct Case {
    bool resigns;
    UInt32 message;
    UInt32 reply;
    const char* hook;
  };
  // Message 1 resigns and hands the focus back, message 2 resigns without the hook, and a
  // component that will not resign answers 103 with no hook call.
  const Case cases[] = {
      {true, 1, 1, "handed back"}, {true, 2, 2, nullptr}, {false, 1, 103, nullptr}};
  for (const Case& c : cases) {
    component_.hooks.clear();
    component_.resigns = c.resigns;
    EXPECT_EQ(host_.Send(&component_, kAreaKindFocusTaken, c.message).reply, c.reply) << c.message;
    EXPECT_EQ(component_.hooks,
              c.hook ? std::vector<std::string>{c.hook} : std::vector<std::string>{});
  }
  // Kind 38 without the set flag resigns when it can, else refuses.
  component_.resigns = false;
  // The last argument is the flag word; with 0 in it a successful resign leaves the message 5 as
  // the reply, and a refusal overwrites it with 103.
  EXPECT_EQ(host_.Send(&component_, kAreaKindFocusSet, 5, 0, {0, 0}, 0).reply, 103u);
  component_.resigns = true;
  EXPECT_EQ(host_.Send(&component_, kAreaKindFocusSet, 5, 0, {0, 0}, 0).reply, 5u);
}

TEST_F(PlugInEventsTest, ACloseRunsUnlessRefusedAndOnlyAForcedOneOvercomesARefusal) {
  struct Case {
    UInt32 message;
    bool allow;
    UInt32 reply;
    bool closed;
    std::vector<std::string> hooks;
  };
  // Message 0 asks and message 130 forces. A forced close still calls CanClose, with false, but
  // goes on whatever it returns; a refused polite close answers 122 and stops before OnClose.
  const Case cases[] = {
      {0, true, 0, true, {"can close?", "close"}},
      {0, false, 122, false, {"can close?"}},
      {130, false, 130, true, {"can close (forced)", "close"}},
      {130, true, 130, true, {"can close (forced)", "close"}},
  };
  for (const Case& c : cases) {
    // Each row needs a new probe, since a component stays closed and the next row would then find
    // nothing to close.
    ProbeComponent probe("Probe", nullptr);
    probe.allowClose = c.allow;
    EXPECT_EQ(host_.Send(&probe, kAreaKindClose, c.message).reply, c.reply) << c.message;
    EXPECT_EQ(probe.IsClosed(), c.closed) << c.message;
    EXPECT_EQ(probe.GetDestroying(), c.closed) << c.message;
    EXPECT_EQ(probe.hooks, c.hooks) << c.message;
  }
}

// Once closed, the component's tree is being destroyed: every event but
// another close is answered "not handled" before anything is touched.
TEST_F(PlugInEventsTest, EventsAfterACloseAnswerNotHandledWithoutTouchingTheTree) {
  // Message 130 forces the close, so this set-up step does not depend on what allowClose says.
  host_.Send(&component_, kAreaKindClose, 130);
  ASSERT_TRUE(component_.IsClosed());
  component_.hooks.clear();
  for (UInt16 kind :
       {kAreaKindIdle, kAreaKindMouseDown, kAreaKindKeyDown, kAreaKindUpdate, kAreaKindFocusQuery,
        kAreaKindHostQuery, kAreaKindPageShown, kAreaKindFocusGiven, kAreaKindIgnored}) {
    // The 0x44 sent must come back as 112, which shows that the reply was written and not just
    // left alone.
    const ComponentHost::Answer a = host_.Send(&component_, kind, 0x44);
    EXPECT_EQ(a.reply, 112u) << kind;
    EXPECT_EQ(a.word, 0) << kind;
  }
  EXPECT_TRUE(component_.hooks.empty());
  EXPECT_EQ(component_.GetUpdateDeadline(), 0u);
  // A second close finds nothing more to close.
  EXPECT_EQ(host_.Send(&component_, kAreaKindClose, 0).reply, 0u);
  EXPECT_TRUE(component_.hooks.empty());
}

// The drag kinds act only for a host recent enough, a component with drag
// properties and a message naming a record; a message that names no live
// record is answered 112 and nothing is read.
TEST_F(PlugInEventsTest, DragKindsAskForAVersionPropertiesAndALiveRecord) {
  // The drop point is big-endian and vertical first, with v at byte 32 and h at 34; the hook text
  // turns this round and reads "drop at 90,70".
  UInt8 record[40] = {};
  platform::WriteBE16(record + 32, UInt16(SInt16(70)));  // drop point v
  platform::WriteBE16(record + 34, UInt16(SInt16(90)));  // drop point h
  struct Case {
    UInt16 kind;
    UInt32 version;
    bool properties;
    bool recordGiven;  // else the message is an id of no live record
    UInt32 reply;
    UInt16 word;
    std::vector<std::string> hooks;
  };
  // Drag-over begins to act between versions 0xF0010670 and 0xF0010671. A drop is still ignored at
  // 0xF0010671, and feedback at 0xF00106FF. Too old a host or missing properties leaves reply and
  // word alone, while a dead record answers 112 on hosts recent enough.
  const Case cases[] = {
      {kAreaKindDragOver, 0xF0010670, true, true, 7, 0, {}},
      {kAreaKindDragOver, 0xF0010671, false, true, 7, 0, {}},
      {kAreaKindDragOver, 0xF0010671, true, true, 7, 0x4E4F, {"can accept?"}},
      {kAreaKindDragOver, 0xF0010671, true, false, 112, 0, {}},
      {kAreaKindDrop, 0xF0010671, true, true, 7, 0, {}},
      {kAreaKindDrop, 0xF0010700, false, true, 7, 0, {}},
      {kAreaKindDrop, 0xF0010805, true, true, 7, 0, {"before drop", "drop at 90,70"}},
      {kAreaKindDrop, 0xF0010805, true, false, 112, 0, {}},
      {kAreaKindDragFeedback, 0xF00106FF, true, true, 7, 0, {}},
      {kAreaKindDragFeedback, 0xF0010805, true, false, 112, 0, {}},
  };
  for (const Case& c : cases) {
    SetHostVersion(c.version);
    ProbeComponent probe("Probe", nullptr);
    if (c.properties) probe.properties = new VDragDropProperties;
    ComponentHost::Answer a;
    if (c.recordGiven) {
      // The record's id travels in the message; the reply 7 below is the
      // host's own value left in place.
      const ScopedAreaHostRecord registered(record, sizeof record);
      a = host_.Send(&probe, c.kind, registered.id());
      // The id is not known when the table is written, so a reply equal to it is mapped to 7, the
      // table's mark for an untouched message.
      if (a.reply == registered.id()) a.reply = 7;
    } else {
      // The inner block registers a record, takes its id and lets the registration end, which
      // gives an id that once was valid and now names nothing.
      UInt32 stale = 0;
      {
        const ScopedAreaHostRecord gone(record, sizeof record);
        stale = gone.id();
      }
      a = host_.Send(&probe, c.kind, stale);
    }
    EXPECT_EQ(a.reply, c.reply) << c.kind << " " << std::hex << c.version;
    EXPECT_EQ(a.word, c.word) << c.kind << " " << std::hex << c.version;
    EXPECT_EQ(probe.hooks, c.hooks) << c.kind << " " << std::hex << c.version;
  }
  // An empty message is no drag at all.
  SetHostVersion(0xF0010805);
  component_.properties = new VDragDropProperties;
  // Zero is told apart from a dead id: the reply stays 0 instead of becoming 112, and no hook runs
  // although version and properties would allow a drop.
  EXPECT_EQ(host_.Send(&component_, kAreaKindDrop, 0).reply, 0u);
  EXPECT_TRUE(component_.hooks.empty());
}

// The feedback record gives the point and the mode; the area's feedback
// rectangle goes back into it unless the mode only draws.
TEST_F(PlugInEventsTest, DragFeedbackWritesTheRectangleBackUnlessTheModeOnlyDraws) {
  SetHostVersion(0xF0010805);
  component_.properties = new VDragDropProperties;
  for (SInt16 mode : {0, 1, 2}) {
    component_.hooks.clear();
    UInt8 record[22];
    // The fill value marks bytes that nobody has written. The word at byte 8 still reads 0x7777
    // unless the rectangle was put back there.
    std::memset(record, 0x77, sizeof record);
    platform::WriteBE16(record + 16, 40);  // v
    platform::WriteBE16(record + 18, 30);  // h
    platform::WriteBE16(record + 20, UInt16(mode));
    // The buffer itself is handed over and read again after the call, since the rectangle comes
    // back in the record and not in the answer.
    const ComponentHost::Answer a =
        host_.SendWithRecord(&component_, kAreaKindDragFeedback, record, sizeof record);
    EXPECT_EQ(a.word, 0x4F4B) << mode;
    EXPECT_EQ(component_.hooks,
              (std::vector<std::string>{"feedback at 30,40 mode " + std::to_string(mode)}));
    const bool written = platform::ReadBE16(record + 8) != 0x7777;
    // Modes 0 and 2 change the word at byte 8, and mode 1 leaves it; the hook is called in all
    // three.
    EXPECT_EQ(written, mode != 1) << mode;
  }
  // A record too short for the mode word is not read.
  UInt8 shortRecord[20] = {};
  component_.hooks.clear();
  EXPECT_EQ(
      host_.SendWithRecord(&component_, kAreaKindDragFeedback, shortRecord, sizeof shortRecord)
          .reply,
      112u);
  EXPECT_TRUE(component_.hooks.empty());
}

TEST_F(PlugInEventsTest, AcceptedDragOverAnswersOk) {
  SetHostVersion(0xF0010805);
  component_.properties = new VDragDropProperties;
  // With acceptance the word becomes 0x4F4B, against the 0x4E4F that a refused drag-over gets in
  // the table above.
  component_.acceptsDrag = true;
  UInt8 record[24] = {};
  EXPECT_EQ(host_.SendWithRecord(&component_, kAreaKindDragOver, record, sizeof record).word,
            0x4F4B);
}

// ---- A component in a window, as a host holds one.

using Log = std::vector<std::string>;

// A child frame that writes down what reaches it.
class TraceFrame : public VFrame {
 public:
  // The log belongs to the fixture and is shared by the frames and the component, so one list
  // shows the order of events across all of them. It must outlive the frames.
  TraceFrame(VView* parent, std::string name, const VRect& rect, Log* log)
      : VFrame(parent, &rect), name_(std::move(name)), log_(log) {}
  // This is sent here and not left to the base destructor, because a virtual call made there would
  // no longer reach this class. At this point name_ and log_ are still alive for HandleMessage to
  // use.
  ~TraceFrame() override { HandleMessage(this, kFrameMsgLeaving, 0); }
  // The comma runs Note, which returns nothing, and then yields true, so the frame counts as
  // having taken the click.
  bool Click(VClic* clic) override { return Note("click", clic), true; }
  bool ClickReleased(VClic* clic) override { return Note("release", clic), true; }
  void MouseWheel(VClic* wheel) override {
    log_->push_back(name_ + " wheel " + std::to_string(wheel->wheelDelta));
  }
  void TrackMouse(const VPoint& point, bool entering) override {
    log_->push_back(name_ + (entering ? " enter " : " within ") + std::to_string(point.GetX()) +
                    "," + std::to_string(point.GetY()));
  }
  void MouseLeave() override { log_->push_back(name_ + " leave"); }
  bool WantsStillDownTracking() override { return followsDrag; }
  void MouseDragged(VClic* clic) override { Note("dragged", clic); }
  // Idles are counted and not logged, so idle events do not disturb cases that compare the whole
  // log.
  void Idle(bool) override { ++idles; }
  bool CanBecomeTarget() override { return true; }
  bool CanResignTarget() override { return resigns; }
  // Returning 1 leaves the key untaken: with A focused, an 'x' is still answered 112 and a Tab
  // still moves the focus.
  SInt32 HandleKey(const VKeySwitch&) override { return 1; }
  void KeyUp() override { log_->push_back(name_ + " key up"); }
  void MarkModified(SInt32 value) override {
    log_->push_back(name_ + " modified " + std::to_string(value));
  }
  // This flag decides for undo and redo alone; cut and select all reach the focused frame even
  // when it is false.
  bool HandlesEditCommands() override { return handlesEdit; }
  // Edit commands, a closed range from undo to select all, are logged and taken here. Everything
  // else, including the leaving message from the destructor, must go on to the base class.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message >= kCommandUndo && message <= kCommandSelectAll) {
      log_->push_back(name_ + " command " + std::to_string(message));
      return 1;
    }
    return VFrame::HandleMessage(sender, message, param);
  }

  bool followsDrag = false;
  bool resigns = true;
  bool handlesEdit = false;
  int idles = 0;

 private:
  // The coordinates are logged as the frame receives them, so the text shows whether they were
  // converted to the frame's own origin.
  void Note(const char* what, VClic* clic) {
    log_->push_back(name_ + " " + what + " " + std::to_string(clic->GetX()) + "," +
                    std::to_string(clic->GetY()));
  }
  std::string name_;
  Log* log_;
};

// A component that writes down the commands it is sent.
class WindowComponent : public VPlugIn {
 public:
  WindowComponent(const char* name, Log* log, AreaSetupRecord* setup)
      : VPlugIn(nullptr, VStr<40>(name), setup), log_(log) {}
  // The value is looked up at the moment of the call, so a toggling shortcut shows its new value
  // here. A command that cannot be found logs -1.
  SInt32 DoCommand(VFrame*, SInt32 command, intptr_t) override {
    const VCommand* c = FindCommand(command);
    log_->push_back("command " + std::to_string(command) + " value " +
                    std::to_string(c ? c->GetLongValue() : -1));
    return 1;
  }
  // The answer looks reversed from outside: true makes the host see 112, and false makes it see
  // 301.
  bool HandleUnboundShortcut(SInt32 command) override {
    log_->push_back("unbound " + std::to_string(command));
    return unboundAnswer;
  }
  bool HandlesEditCommands() override { return handlesEdit; }
  bool CanBecomeTarget() override { return true; }
  // Only a message the component sends to itself is logged, and only while handlesEdit is set;
  // otherwise the base class decides, which is how an undo can end up nowhere.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message >= kCommandUndo && message <= kCommandSelectAll && sender == this && handlesEdit) {
      log_->push_back("component command " + std::to_string(message));
      return 1;
    }
    return VPlugIn::HandleMessage(sender, message, param);
  }
  void Idle(bool) override { ++idles; }

  bool unboundAnswer = false;
  bool handlesEdit = false;
  int idles = 0;

 private:
  Log* log_;
};

// The window's content at (50, 40) on the screen; the component's area at
// (20, 10), 200 x 100; frame A at (5, 5) and B at (100, 5), 50 x 30 each.
class WindowedPlugInTest : public PlugInEventsTest {
 protected:
  void SetUp() override {
    PlugInEventsTest::SetUp();
    // The manual clock is installed before the window and component are made, so that their
    // deadlines are counted on it. It is moved on from zero because a deadline of 0 means none.
    platform::SetClock(&clock_);
    clock_.AdvanceTicks(1000);
    window_ = MakeShownWindow(50, 40, 300, 200);
    // In top, left, bottom, right order this is left 20, top 10, width 200 and height 100, local
    // to the window.
    host_ =
        std::make_unique<ComponentHost>(window_->GetWindowRef(), Rect{10, 20, 110, 220}, "vArea");
    component_ = host_->Make<WindowComponent>(ComponentHost::InitEvent(0, 0, 0), "Windowed", &log_);
    a_ = new TraceFrame(component_.get(), "A", VRect(5, 5, 50, 30), &log_);
    b_ = new TraceFrame(component_.get(), "B", VRect(100, 5, 50, 30), &log_);
  }
  // The component goes before the window that holds it. The platform keeps a pointer to clock_, a
  // member of this fixture, so it is taken away again before the fixture is destroyed.
  void TearDown() override {
    component_.reset();
    window_.reset();
    platform::sim::ResetInputState();
    platform::SetClock(nullptr);
    PlugInEventsTest::TearDown();
  }
  // A point of the window's content (the host's where is window-local).
  static Point At(SInt16 h, SInt16 v) { return Point{v, h}; }
  // The global point of a window-local one.
  static Point Global(SInt16 h, SInt16 v) { return Point{SInt16(v + 40), SInt16(h + 50)}; }
  ComponentHost::Answer Send(UInt16 kind, UInt32 message = 0, UInt32 when = 0, Point where = {0, 0},
                             UInt16 modifiers = 0) {
    return host_->Send(component_.get(), kind, message, when, where, modifiers);
  }
  // The frame is activated before it asks for the target. A refusal ends this helper but not the
  // case that called it.
  void Focus(TraceFrame* frame) {
    frame->SetActive(true);
    ASSERT_TRUE(frame->RequestTarget());
  }
  // The message carries the key code above the character: Key('k', 40) gives 40 << 8 | 0x6B, which
  // is 0x286B.
  static EventRecord Key(UInt8 character, UInt8 keyCode, UInt16 modifiers = 0) {
    EventRecord e;
    e.what = kAreaKindKeyDown;
    e.message = UInt32(keyCode) << 8 | character;
    e.modifiers = modifiers;
    return e;
  }

  platform::ManualClock clock_;
  Log log_;
  std::unique_ptr<VWindow> window_;
  // This and component_ hide the members of the same names in the base fixture, so the cases here
  // work on the windowed pair while the stand-alone pair still exists underneath.
  std::unique_ptr<ComponentHost> host_;
  std::unique_ptr<WindowComponent> component_;
  TraceFrame* a_ = nullptr;
  TraceFrame* b_ = nullptr;
};

TEST_F(WindowedPlugInTest, ClicksReachTheFrameUnderThemInItsOwnCoordinates) {
  // (20 + 5 + 4, 10 + 5 + 3) of the window is (4, 3) of A.
  EXPECT_EQ(Send(kAreaKindMouseDown, 0, clock_.MonotonicMicroseconds() / 16667, At(29, 18)).reply,
            301u);
  EXPECT_EQ(Send(kAreaKindMouseUp, 0, 0, At(29, 18)).reply, 0u);
  // B, with the Shift key of the event.
  Send(kAreaKindMouseDown, 0, 0, At(131, 34), shiftKey);
  // B starts at (120, 15) in the window, so the press at (131, 34) is (11, 19) for it. The release
  // is reported to A in A's coordinates as well.
  EXPECT_EQ(log_, (Log{"A click 4,3", "A release 4,3", "B click 11,19"}));
  // The two presses count as form events, and the release between them does not.
  EXPECT_EQ(host_->FormEvents(), 2);
  // Where the component keeps the frame's window rectangle: the area's.
  EXPECT_EQ(component_->GetLeft(), 20);
  EXPECT_EQ(component_->GetTop(), 10);
}

TEST_F(WindowedPlugInTest, TheHoverFrameIsToldOfEnterWithinAndLeaveInOrder) {
  struct Step {
    SInt16 h, v;
    Log expected;
  };
  // The rows build on one another, as each leaves a hover frame and a last point for the next. A
  // starts at (25, 15), so (31, 22) becomes (6, 7). Moving to B tells A to leave before B is
  // entered, and (200, 90) lies over neither frame.
  const Step steps[] = {
      {30, 20, {"A enter 5,5"}},
      {31, 22, {"A within 6,7"}},
      {31, 22, {}},  // the same point again: nothing
      {125, 20, {"A leave", "B enter 5,5"}},
      {200, 90, {"B leave"}},  // over the component itself
  };
  for (const Step& s : steps) {
    log_.clear();
    Send(kAreaKindMouseMoved, 0, 0, At(s.h, s.v));
    EXPECT_EQ(log_, s.expected) << s.h << "," << s.v;
  }
  // The last mouse position is kept in window coordinates, 200 and 90, and not relative to the
  // component, which would be 180 and 80.
  EXPECT_EQ(component_->GetLastMouseH(), 200);
  EXPECT_EQ(component_->GetLastMouseV(), 90);
  // Mouse moves answer 301 only in reply mode 1.
  component_->SetReplyMode(kReplyAlsoMouseMoves);
  // The first answered move uses up the mode, so the second one leaves its message 7 in place.
  EXPECT_EQ(Send(kAreaKindMouseMoved, 0, 0, At(30, 20)).reply, 301u);
  EXPECT_EQ(Send(kAreaKindMouseMoved, 7, 0, At(31, 20)).reply, 7u);
}

TEST_F(WindowedPlugInTest, AFrameThatFollowsAHeldButtonIsDragged) {
  a_->followsDrag = true;
  // This first move makes A the hover frame; the drag that follows goes to the frame already under
  // the mouse.
  Send(kAreaKindMouseMoved, 0, 0, At(30, 20));
  log_.clear();
  // The mouse is put one pixel to the right of the event's own point, so the two positions can be
  // told apart: the event at 32 gives 7 in A, and the mouse at 33 gives 8.
  platform::sim::SetMouse(Global(33, 21), true);
  Send(kAreaKindMouseMoved, 0, 0, At(32, 21));
  // The drag gets the point in A's coordinates, then the step goes on
  // from where the mouse is now.
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_[0], "A dragged 7,6");
  EXPECT_EQ(log_.back(), "A within 8,6");
  EXPECT_TRUE(component_->IsMouseDown());
}

TEST_F(WindowedPlugInTest, TheHoverFrameLeavesWhenTheMouseLeavesTheComponentEdgesIncluded) {
  Send(kAreaKindMouseMoved, 0, 0, At(30, 20));
  struct Case {
    SInt16 h, v;  // window-local
    bool leaves;
  };
  // The component covers (20, 10) to (220, 111) (the extra row of a
  // component drawn on its own); its edges count as inside.
  const Case cases[] = {{220, 50, false}, {20, 10, false}, {221, 50, true}};
  for (const Case& c : cases) {
    log_.clear();
    platform::sim::SetMouse(Global(c.h, c.v), false);
    // The idle event is sent with no useful point, so the position has to come from the simulated
    // mouse.
    Send(kAreaKindIdle);
    EXPECT_EQ(log_ == Log{"A leave"}, c.leaves) << c.h << "," << c.v;
    EXPECT_EQ(component_->GetHoverFrame() == nullptr, c.leaves) << c.h << "," << c.v;
  }
  // The final row left the component, which also sets the remembered position back to -1.
  EXPECT_EQ(component_->GetLastMouseH(), -1);
}

// Idle events give the focus to the chain only while the component holds
// the target in the active window.
TEST_F(WindowedPlugInTest, IdleEnsuresAFocusOnlyInTheActiveWindowWithTheTarget) {
  struct Case {
    bool active, target;
    bool focused;
  };
  const Case cases[] = {
      {true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
  // A is the one frame made active here, so it is the one an idle event is expected to choose.
  a_->SetActive(true);
  for (const Case& c : cases) {
    component_->GetFocusManager()->Deactivate();
    HiliteWindow(window_->GetWindowRef(), c.active);
    component_->ResignTarget(nullptr);
    if (c.target) component_->BecomeTarget();
    // The focus is cleared again after the target has been set up, so that a focus found after the
    // send is the work of the idle event alone.
    component_->GetFocusManager()->Deactivate();
    ASSERT_EQ(component_->GetFocusManager()->GetFocus(), nullptr);
    Send(kAreaKindIdle);
    EXPECT_EQ(component_->GetFocusManager()->GetFocus() == a_, c.focused)
        << c.active << " " << c.target;
  }
}

TEST_F(WindowedPlugInTest, PendingUpdatesReachTheWindowOnceTheDeadlinePasses) {
  // Drain what the set-up made pending.
  clock_.AdvanceTicks(10);
  // This flushes updates left over from building the frames; the two calls below then clear the
  // window's own update region, so that only A's rectangle can appear in it later.
  Send(kAreaKindIdle);
  ValidWindowRect(window_->GetWindowRef(), nullptr);
  const Rect all{0, 0, 200, 300};
  ValidWindowRect(window_->GetWindowRef(), &all);
  component_->InvalidateFrame(a_);
  ASSERT_FALSE(component_->GetPendingUpdate().IsEmpty());
  RgnHandle update = NewRgn();
  Rect bounds;
  // The deadline lies two ticks after the invalidation: the idle event at one tick must hold the
  // update back, and the one at two ticks must pass it on.
  clock_.AdvanceTicks(1);
  Send(kAreaKindIdle);
  GetWindowUpdateRgn(window_->GetWindowRef(), update);
  EXPECT_TRUE(EmptyRgn(update)) << "before the deadline";
  EXPECT_FALSE(component_->GetPendingUpdate().IsEmpty());
  clock_.AdvanceTicks(1);
  Send(kAreaKindIdle);
  GetWindowUpdateRgn(window_->GetWindowRef(), update);
  GetRegionBounds(update, &bounds);
  // A's rectangle in the window is 20 + 5 = 25 and 10 + 5 = 15 at the top left, and with its 50 by
  // 30 size 75 and 45 at the bottom right.
  EXPECT_EQ((std::vector<SInt16>{bounds.left, bounds.top, bounds.right, bounds.bottom}),
            (std::vector<SInt16>{25, 15, 75, 45}));
  EXPECT_TRUE(component_->GetPendingUpdate().IsEmpty());
  EXPECT_EQ(component_->GetUpdateDeadline(), 0u);
  DisposeRgn(update);
}

TEST_F(WindowedPlugInTest, WhileAKeyIsHeldIdleEventsWaitAndTheKeyUpReachesTheFocus) {
  Focus(a_);
  component_->InvalidateFrame(a_);
  // The key counts as held even though it was answered 112, since holding follows from the
  // key-down and not from anyone taking it.
  EXPECT_EQ(host_->Deliver(component_.get(), Key('x', 7)).reply, 112u);  // nobody takes 'x'
  ASSERT_TRUE(component_->IsKeyHeld());
  // While a key is held, each idle event asks the platform whether it is still down, so the
  // simulated keyboard has to agree with the event.
  platform::sim::SetKeyDown(7, true);
  const int idles = a_->idles;
  // These turns add up to 15 ticks, far more than the two an update normally waits, and yet
  // neither the frame's idle nor the update comes through.
  for (int i = 0; i < 3; ++i) {
    clock_.AdvanceTicks(5);
    Send(kAreaKindIdle);
  }
  EXPECT_EQ(a_->idles, idles);
  EXPECT_FALSE(component_->GetPendingUpdate().IsEmpty());
  EXPECT_TRUE(log_.empty());
  // Released: the idle event tells the focused frame and goes on.
  platform::sim::SetKeyDown(7, false);
  clock_.AdvanceTicks(5);
  Send(kAreaKindIdle);
  EXPECT_EQ(log_, (Log{"A key up"}));
  EXPECT_GT(a_->idles, idles);
  // Every held idle moved the deadline on: the update waits for it.
  EXPECT_FALSE(component_->GetPendingUpdate().IsEmpty());
  // Five ticks after the last held idle event were not enough; two more let the update out.
  clock_.AdvanceTicks(2);
  Send(kAreaKindIdle);
  EXPECT_TRUE(component_->GetPendingUpdate().IsEmpty());
  // The host's own key-up event does the same.
  log_.clear();
  // The simulated key is up this time, so the "key up" below comes from the event sent next and
  // not from an idle event noticing the release.
  host_->Deliver(component_.get(), Key('x', 7));
  Send(kAreaKindKeyUp);
  EXPECT_EQ(log_, (Log{"A key up"}));
  EXPECT_FALSE(component_->IsKeyHeld());
}

TEST_F(WindowedPlugInTest, ShortcutsSendEnabledCommandsAndConsumeDisabledOnes) {
  // 'K' (key code 40) bound to command 20; Command-T (17) toggles 21.
  component_->SetCommand(20, VStr<40>("Twenty"));
  component_->SetCommand(21, VStr<40>("Toggle"));
  // The shortcut is bound to a capital K and the rows type a small k, so letter case does not
  // matter in the match.
  component_->GetShortcuts().Add(new VShortcut(20, 'K', false, false, false, false));
  component_->GetShortcuts().Add(new VShortcut(21, 'T', true, false, false, true));
  struct Case {
    const char* what;
    EventRecord key;
    bool enabled;
    SInt32 hostState;  // the answer to selector 535
    bool unboundAnswer;
    SInt32 valueBefore;
    UInt32 reply;
    Log expected;
  };
  // A disabled command still swallows its key with 301 and is not run. In host state 2
  // HandleUnboundShortcut is asked first, and true passes the key back as 112. A toggle turns any
  // nonzero value into 0, so 5 becomes 0, and 0 becomes 1, before DoCommand runs.
  const Case cases[] = {
      {"enabled", Key('k', 40), true, 0, false, 0, 301, {"command 20 value 0"}},
      {"disabled", Key('k', 40), false, 0, true, 0, 301, {}},
      {"disabled in state 2, taken", Key('k', 40), false, 2, true, 0, 112, {"unbound 20"}},
      {"disabled in state 2, refused", Key('k', 40), false, 2, false, 0, 301, {"unbound 20"}},
      {"toggle from 5", Key('t', 17, cmdKey), true, 0, false, 5, 301, {"command 21 value 0"}},
      {"toggle from 0", Key('t', 17, cmdKey), true, 0, false, 0, 301, {"command 21 value 1"}},
      {"no shortcut", Key('q', 12), true, 0, false, 0, 112, {}},
  };
  for (const Case& c : cases) {
    log_.clear();
    const SInt32 state = c.hostState;
    // The state is copied into the handler, which replaces the one from the row before.
    FakeHost::Instance().handlers[535] = [state](HostParamBlock* b) { b->longs[0] = state; };
    component_->unboundAnswer = c.unboundAnswer;
    for (SInt32 n : {20, 21}) {
      VCommand* command = component_->FindCommand(n);
      ASSERT_NE(command, nullptr);
      command->SetEnabled(c.enabled, 0);
      command->SetLongValue(nullptr, c.valueBefore, 0);
    }
    EXPECT_EQ(host_->Deliver(component_.get(), c.key).reply, c.reply) << c.what;
    EXPECT_EQ(log_, c.expected) << c.what;
    // The key-up ends the held state, so the next row's key-down is not taken as following a key
    // that is still down.
    Send(kAreaKindKeyUp);
  }
}

TEST_F(WindowedPlugInTest, TabLeavesTheComponentAndTheManagerKeepsTheFrame) {
  struct Case {
    UInt16 modifiers;
    UInt32 reply;
  };
  // B must be active too, so that there is a second frame to move to; the first two rows leave the
  // component nevertheless.
  b_->SetActive(true);
  for (const Case& c : {Case{0, 110}, Case{shiftKey, 111}}) {
    Focus(a_);
    ASSERT_TRUE(a_->IsTarget());
    // Character 9 with key code 48 is the Tab key. The reply tells the host which way the focus
    // leaves: 110 forwards and 111 with Shift.
    EXPECT_EQ(host_->Deliver(component_.get(), Key(9, 48, c.modifiers)).reply, c.reply);
    // A gave up the target; the manager keeps it for the next entry.
    EXPECT_FALSE(a_->IsTarget());
    EXPECT_EQ(component_->GetFocusManager()->GetFocus(), a_);
    Send(kAreaKindKeyUp);
    // The manager still holds A at this point; dropping it lets the next row's Focus start from no
    // focus.
    component_->GetFocusManager()->Deactivate();
  }
  // With tabMoves the Tab stays inside: the focus moves on to B.
  component_->SetTabMoves(true);
  Focus(a_);
  EXPECT_EQ(host_->Deliver(component_.get(), Key(9, 48)).reply, 301u);
  EXPECT_EQ(component_->GetFocusManager()->GetFocus(), b_);
}

TEST_F(WindowedPlugInTest, TheFirstByteOfATwoByteCharacterWritesNoReply) {
  // The script setting belongs to the platform and not to this fixture, so it is switched back at
  // the end of the case.
  platform::sim::SetDoubleByteScript(true);
  // With key code 0 the message is just 0x81. It comes back unchanged and no key is marked as
  // held, since half a character is not a key press yet.
  EXPECT_EQ(host_->Deliver(component_.get(), Key(0x81, 0, 0)).reply, 0x81u);
  EXPECT_FALSE(component_->IsKeyHeld());
  platform::sim::SetDoubleByteScript(false);
}

TEST_F(WindowedPlugInTest, EditCommandsGoWhereTheyAreTakenOnlyWhenEnabled) {
  Focus(a_);
  struct Case {
    const char* what;
    UInt16 kind;
    bool exists, enabled, frameHandles, componentHandles;
    Log expected;
  };
  // Cut and select all go straight to the focused frame. Undo and redo first ask the frame whether
  // it handles edit commands, then the component, and are dropped if both decline. A missing or
  // disabled command stops each of them before that.
  const Case cases[] = {
      {"cut", kAreaKindCut, true, true, false, false, {"A command 3"}},
      {"cut disabled", kAreaKindCut, true, false, false, false, {}},
      {"cut missing", kAreaKindCut, false, true, false, false, {}},
      {"select all", kAreaKindSelectAll, true, true, false, false, {"A command 7"}},
      {"undo by the frame", kAreaKindUndo, true, true, true, true, {"A command 1"}},
      {"undo by the component", kAreaKindUndo, true, true, false, true, {"component command 1"}},
      {"undo nowhere", kAreaKindUndo, true, true, false, false, {}},
      {"redo by the frame", kAreaKindRedo, true, true, true, false, {"A command 2"}},
  };
  for (const Case& c : cases) {
    log_.clear();
    // Cut and select all have kinds 28 above their command numbers, so 31 becomes 3 and 35 becomes
    // 7. Undo and redo do not follow that rule and are mapped by hand.
    const SInt32 n = c.kind == kAreaKindRedo ? 2 : c.kind == kAreaKindUndo ? 1 : c.kind - 28;
    // The command of an earlier row is removed first, so that the "missing" row really finds none.
    component_->RemoveCommand(n);
    if (c.exists) component_->SetCommand(n, VStr<40>("Edit"))->SetEnabled(c.enabled, 0);
    a_->handlesEdit = c.frameHandles;
    component_->handlesEdit = c.componentHandles;
    Send(c.kind);
    EXPECT_EQ(log_, c.expected) << c.what;
  }
}

TEST_F(WindowedPlugInTest, FocusGivenTakesTheTargetAndCommittedInputReachesTheFocus) {
  EXPECT_EQ(Send(kAreaKindFocusGiven, 0, 1).reply, 0u);
  EXPECT_TRUE(component_->IsTarget());
  Focus(a_);
  // The message is passed through as the value given to MarkModified, so 4 shows up in the focused
  // frame's log.
  Send(kAreaKindInputCommitted, 4);
  EXPECT_EQ(log_, (Log{"A modified 4"}));
  // Kind 38 with the set flag takes the target back after a resign.
  Send(kAreaKindFocusTaken, 2);
  EXPECT_FALSE(component_->IsTarget());
  // The final 1 is the set flag; the same kind with 0 in that place resigns the target instead.
  Send(kAreaKindFocusSet, 0, 0, {0, 0}, 1);
  EXPECT_TRUE(component_->IsTarget());
}

TEST_F(WindowedPlugInTest, AWheelTurnReachesTheFrameUnderIt) {
  // The turn travels as a signed 16-bit number in the low half of the message: -3 is sent as
  // 0xFFFD and must be widened with its sign, or it would arrive as 65533.
  Send(kAreaKindWheel, UInt32(UInt16(SInt16(-3))), 0, At(30, 20));
  EXPECT_EQ(log_, (Log{"A wheel -3"}));
}

TEST_F(WindowedPlugInTest, MovedOrResizedTakesTheNewArea) {
  // Area gives access to the host's own rectangle, and the event itself carries no size. Read as
  // top, left, bottom, right, this is left 40, top 30, width 100 and height 50.
  host_->Area() = Rect{30, 40, 80, 140};
  Send(kAreaKindMovedOrResized);
  EXPECT_EQ((std::vector<SInt32>{component_->GetLeft(), component_->GetTop(),
                                 component_->GetWidth(), component_->GetHeight()}),
            (std::vector<SInt32>{40, 30, 100, 50}));
}

// Page changes show or hide a numbered area's component by its page.
TEST_F(PlugInEventsTest, APageShowsTheComponentOfItsPageOnly) {
  auto window = MakeShownWindow(50, 40, 300, 200);
  struct Case {
    SInt16 page;
    UInt32 shownPage;
    bool visibleAfter;
  };
  // The page shown comes in the time field, and only its low 16 bits count: 0x10003 is page 3. A
  // component on page 0 belongs to no single page and stays visible on page 2.
  const Case cases[] = {{3, 3, true}, {3, 2, false}, {3, 0x10003, true}, {0, 2, true}};
  for (const Case& c : cases) {
    ComponentHost host(window->GetWindowRef(), Rect{0, 0, 50, 50}, "vPaged");
    auto component = host.Make<ProbeComponent>(ComponentHost::InitEvent(1, c.page, 0), "Paged");
    ASSERT_EQ(component->GetAreaPage(), c.page);
    // Every row starts visible, so a hidden component afterwards was hidden by the page event.
    component->SetVisible(true);
    host.Send(component.get(), kAreaKindPageShown, 0, c.shownPage);
    EXPECT_EQ(component->GetOwnVisible(), c.visibleAfter) << c.page << " " << c.shownPage;
  }
}

// ---- Drawing.

// A component that counts its drawings and the drawing-finished messages.
class DrawnComponent : public VPlugIn {
 public:
  // The dialog becomes the parent and may be null, which is one of the conditions that decide the
  // size and the painter of an update.
  DrawnComponent(VDialQ7* dialog, AreaSetupRecord* setup)
      : VPlugIn(dialog, VStr<40>("Drawn"), setup) {}
  void Draw(VPainter* p) override {
    ++draws;
    VPlugIn::Draw(p);
  }
  // The message is counted and then still handed to the base class, so counting does not change
  // how the component draws.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message == kFrameMsgDrawSizeBox) ++finished;
    return VPlugIn::HandleMessage(sender, message, param);
  }
  int draws = 0;
  int finished = 0;
};

// A frame that fills itself black, so goldens show where children land.
class BlackFrame : public VFrame {
 public:
  BlackFrame(VView* parent, const VRect& rect) : VFrame(parent, &rect) {}
  void Draw(VPainter* p) override {
    p->SetFillColorRGB(0);
    // The rectangle starts at 0, 0 because a frame paints in its own coordinates; where the black
    // lands shows whether the painter's origin was moved correctly.
    p->FillRectCoords(0, 0, fWidth, fHeight);
  }
};

class PlugInDrawingTest : public PlugInEventsTest {
 protected:
  void SetUp() override {
    PlugInEventsTest::SetUp();
    // The base fixture has already started the framework. It is ended, the look hooks are
    // installed and it is started again, so that initialization runs with the hooks in place.
    TermFramework();
    InstallFrameworkLookHooks();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    window_ = MakeShownWindow(50, 40, 160, 100);
  }
  void TearDown() override {
    // The window is released while the framework is still up, before the base class takes it down.
    window_.reset();
    PlugInEventsTest::TearDown();
  }
  std::unique_ptr<VWindow> window_;
};

// An update with a time field is the host's business; without one the
// area's rectangle is taken, one pixel wider and higher only for a
// component that draws on its own (no number, no dialog, noOwner clear).
TEST_F(PlugInDrawingTest, UpdatesTakeTheAreaWithTheExtraPixelOfAComponentOnItsOwn) {
  struct Case {
    const char* what;
    SInt16 areaNumber;
    bool dialog;
    bool noOwner;
    SInt32 width, height;
    int finished;  // drawing-finished messages: only with its own painter
  };
  // The area is 100 by 50, so only the first row grows, to 101 by 51, and only it reports a
  // finished drawing. Each of the other rows changes a single condition, which shows that any one
  // of them is enough to stop both.
  const Case cases[] = {
      {"on its own", 0, false, false, 101, 51, 1},
      {"numbered", 2, false, false, 100, 50, 0},
      {"in a dialog", 0, true, false, 100, 50, 0},
      {"noOwner set", 0, false, true, 100, 50, 0},
  };
  for (const Case& c : cases) {
    ComponentHost host(window_->GetWindowRef(), Rect{20, 30, 70, 130}, "vDrawn");
    std::unique_ptr<VDialQ7> dialog(c.dialog ? new VDialQ7(nullptr, "Form", true) : nullptr);
    auto component =
        host.Make<DrawnComponent>(ComponentHost::InitEvent(c.areaNumber, 0, 0), dialog.get());
    // The flag is set after the component is made and before the first update, so it is read when
    // an update arrives.
    component->SetNoOwner(c.noOwner);
    // The count is taken now, so drawing done while the component was being made does not matter.
    const int before = component->draws;
    // The time field 1 answers 112 and draws nothing; with 0 in the next send the message 9 is
    // left in place and the component draws exactly once.
    EXPECT_EQ(host.Send(component.get(), kAreaKindUpdate, 9, 1).reply, 112u) << c.what;
    EXPECT_EQ(component->draws, before) << c.what;
    EXPECT_EQ(host.Send(component.get(), kAreaKindUpdate, 9, 0).reply, 9u) << c.what;
    EXPECT_EQ(component->draws, before + 1) << c.what;
    EXPECT_EQ((std::vector<SInt32>{component->GetLeft(), component->GetTop(), component->GetWidth(),
                                   component->GetHeight()}),
              (std::vector<SInt32>{30, 20, c.width, c.height}))
        << c.what;
    EXPECT_EQ(component->finished, c.finished) << c.what;
    EXPECT_FALSE(component->IsPainterInUse()) << c.what;
    // The component goes first, while its parent dialog still exists; the dialog follows at the
    // end of the turn.
    component.reset();
  }
}

// Both ways of drawing an update give the same picture: the component's
// look box over its area with its children inside, in the window.
TEST_F(PlugInDrawingTest, AnUpdateDrawsTheComponentThroughEitherPainter) {
  struct Case {
    const char* golden;
    bool noOwner;
  };
  for (const Case& c :
       {Case{"plugin-update-own-painter", false}, Case{"plugin-update-temporary-painter", true}}) {
    ComponentHost host(window_->GetWindowRef(), Rect{20, 30, 70, 130}, "vDrawn");
    auto component = host.Make<DrawnComponent>(ComponentHost::InitEvent(0, 0, 0), nullptr);
    component->SetNoOwner(c.noOwner);
    // The child lies at (10, 10) in a component at (30, 20), so its black box belongs at (40, 30)
    // in the window.
    new BlackFrame(component.get(), VRect(10, 10, 20, 12));
    {
      // The current port and device are saved and put back around the erase, so that the update
      // starts with the drawing state it would have had anyway.
      CGrafPtr saved;
      GDHandle device;
      GetGWorld(&saved, &device);
      SetPortWindowPort(window_->GetWindowRef());
      // This covers the whole 160 by 100 window, so the second painter's picture cannot pass on
      // what the first one left behind.
      const Rect all{0, 0, 100, 160};
      EraseRect(&all);
      SetGWorld(saved, device);
    }
    host.Send(component.get(), kAreaKindUpdate);
    platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_->GetWindowRef()), c.golden,
                                                  "framework/ui/controls/testdata/golden");
  }
}

}  // namespace
