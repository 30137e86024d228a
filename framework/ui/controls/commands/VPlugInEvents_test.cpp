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
#include "framework/ui/views/VDragDropProperties.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Endian.h"

namespace {

using controls::test::ComponentHost;

// A component that writes down its hooks and answers as a case says.
class ProbeComponent : public VPlugIn {
 public:
  ProbeComponent(const char* name, AreaSetupRecord* setup)
      : VPlugIn(nullptr, VStr<40>(name), setup) {}
  ~ProbeComponent() override { delete properties; }

  void OnClose() override { hooks.push_back("close"); }
  bool CanClose(bool mayRefuse) override {
    hooks.push_back(mayRefuse ? "can close?" : "can close (forced)");
    return allowClose;
  }
  void OnFocusHandedBack() override { hooks.push_back("handed back"); }
  bool CanBecomeTarget() override {
    hooks.push_back("can become target?");
    return takesFocus;
  }
  bool CanResignTarget() override { return resigns; }
  bool AnswerHostQuery(SInt32 when, SInt32 message) override {
    hooks.push_back("query " + std::to_string(when) + " " + std::to_string(message));
    return queryAnswer;
  }
  void OnBeforeDrop(void*) override { hooks.push_back("before drop"); }
  VDragDropProperties* GetDragDropProperties() override { return properties; }
  bool CanAcceptDrag(VDragger*, void*) override {
    hooks.push_back("can accept?");
    return acceptsDrag;
  }
  void ReceiveDrop(VDragger*, const VPoint& point, void*) override {
    hooks.push_back("drop at " + std::to_string(point.GetX()) + "," + std::to_string(point.GetY()));
  }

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
    ASSERT_NO_FATAL_FAILURE(RestartFrameworkWithViews());
  }
  // The host's version word, as the engine keeps it from start-up.
  static void SetHostVersion(UInt32 word) {
    FakeHost::Instance().handlers[kHostSelEnvironment] = [word](HostParamBlock* block) {
      block->longs[1] = SInt32(word);
    };
    Framework().engine->ReloadEnvironment();
  }

  ComponentHost host_{nullptr, Rect{0, 0, 200, 200}, "vArea"};
  // A stand-alone component: the kinds below act without a window.
  ProbeComponent component_{"Probe", nullptr};
};

TEST_F(PlugInEventsTest, KindsOutsideTheTableAnswerNotHandledAndKindEightyOneLeavesTheMessage) {
  struct Case {
    UInt16 kind;
    UInt32 reply;
  };
  const Case cases[] = {{7, 112}, {8, 112}, {90, 112}, {84, 112}, {81, 0x1234}};
  for (const Case& c : cases) {
    const ComponentHost::Answer a = host_.Send(&component_, c.kind, 0x1234);
    EXPECT_EQ(a.reply, c.reply) << c.kind;
    EXPECT_EQ(a.word, 0) << c.kind;
  }
  EXPECT_TRUE(component_.hooks.empty());
  EXPECT_FALSE(component_.IsClosed());
  EXPECT_EQ(component_.GetUpdateDeadline(), 0u);
  EXPECT_EQ(host_.FormEvents(), 0);
}

TEST_F(PlugInEventsTest, AMouseDownAnswersHandledByTheReplyMode) {
  struct Case {
    SInt32 replyMode;
    UInt32 reply;  // the host's 0x55 stays when the mode answers nothing
    SInt32 modeAfter;
  };
  const Case cases[] = {{kReplyMouseAndKeys, 301, kReplyMouseOnly},
                        {kReplyAlsoMouseMoves, 301, kReplyMouseOnly},
                        {kReplyNone, 0x55, kReplyNone},
                        {kReplyKeysOnly, 0x55, kReplyKeysOnly},
                        {kReplyMouseOnly, 301, kReplyMouseOnly}};
  int formEvents = 0;
  for (const Case& c : cases) {
    component_.SetReplyMode(c.replyMode);
    component_.SetNextReplyMode(kReplyMouseOnly);
    Framework().tip->SetTag(0);
    const ComponentHost::Answer a = host_.Send(&component_, kAreaKindMouseDown, 0x55, 10);
    EXPECT_EQ(a.reply, c.reply) << c.replyMode;
    EXPECT_EQ(component_.GetReplyMode(), c.modeAfter) << c.replyMode;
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
    EXPECT_EQ(host_.Send(&component_, kAreaKindFocusQuery, 0x77).reply, takes ? 0x65u : 0u);
  }
  for (bool answer : {true, false}) {
    component_.queryAnswer = answer;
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
  const Case cases[] = {{true, 1, 1, "handed back"}, {true, 2, 2, nullptr}, {false, 1, 103, nullptr}};
  for (const Case& c : cases) {
    component_.hooks.clear();
    component_.resigns = c.resigns;
    EXPECT_EQ(host_.Send(&component_, kAreaKindFocusTaken, c.message).reply, c.reply) << c.message;
    EXPECT_EQ(component_.hooks,
              c.hook ? std::vector<std::string>{c.hook} : std::vector<std::string>{});
  }
  // Kind 38 without the set flag resigns when it can, else refuses.
  component_.resigns = false;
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
  const Case cases[] = {
      {0, true, 0, true, {"can close?", "close"}},
      {0, false, 122, false, {"can close?"}},
      {130, false, 130, true, {"can close (forced)", "close"}},
      {130, true, 130, true, {"can close (forced)", "close"}},
  };
  for (const Case& c : cases) {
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
  host_.Send(&component_, kAreaKindClose, 130);
  ASSERT_TRUE(component_.IsClosed());
  component_.hooks.clear();
  for (UInt16 kind : {kAreaKindIdle, kAreaKindMouseDown, kAreaKindKeyDown, kAreaKindUpdate,
                      kAreaKindFocusQuery, kAreaKindHostQuery, kAreaKindPageShown,
                      kAreaKindFocusGiven, kAreaKindIgnored}) {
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
      if (a.reply == registered.id()) a.reply = 7;
    } else {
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
  EXPECT_EQ(host_.Send(&component_, kAreaKindDrop, 0).reply, 0u);
  EXPECT_TRUE(component_.hooks.empty());
}

TEST_F(PlugInEventsTest, AcceptedDragOverAnswersOk) {
  SetHostVersion(0xF0010805);
  component_.properties = new VDragDropProperties;
  component_.acceptsDrag = true;
  UInt8 record[24] = {};
  EXPECT_EQ(host_.SendWithRecord(&component_, kAreaKindDragOver, record, sizeof record).word,
            0x4F4B);
}

}  // namespace
