#include "framework/ui/views/VFocusMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/ViewsTestFixture.h"

namespace {

using Log = std::vector<std::string>;

// A frame whose messages reach the manager straight (as a window's children
// do) and which writes the focus changes it hears into the shared log.
class FocusFrame : public VFrame {
 public:
  FocusFrame(std::string name, VFocusMgr* manager, Log* log)
      : VFrame(nullptr), name_(std::move(name)), manager_(manager), log_(log) {}
  ~FocusFrame() override { HandleMessage(this, kFrameMsgLeaving, 0); }
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    return manager_ && manager_->HandleMessage(sender, message, param) ? 1 : 0;
  }
  bool CanBecomeTarget() override { return takes; }
  bool CanResignTarget() override { return resigns; }
  SInt32 HandleKey(const VKeySwitch&) override { return keyAnswer; }
  void KeyUp() override { log_->push_back(name_ + ":keyup"); }
  void MarkModified(SInt32 value) override {
    log_->push_back(name_ + ":input " + std::to_string(value));
  }
  void TargetChanged(VFrame* oldTarget, VFrame* newTarget) override {
    log_->push_back(name_ + ":" + NameOf(oldTarget) + ">" + NameOf(newTarget));
    if (onNotify) onNotify();
  }
  static std::string NameOf(VFrame* frame) {
    auto* f = dynamic_cast<FocusFrame*>(frame);
    return f ? f->name_ : "none";
  }

  bool takes = true;
  bool resigns = true;
  SInt32 keyAnswer = 1;
  std::function<void()> onNotify;

 private:
  std::string name_;
  VFocusMgr* manager_;
  Log* log_;
};

class FocusMgrTest : public FrameworkTest {
 protected:
  // Frames A, B, C in the Tab chain, in that order.
  void MakeChain() {
    for (const char* name : {"A", "B", "C"}) {
      frames_.push_back(std::make_unique<FocusFrame>(name, &manager_, &log_));
      frames_.back()->SetActive(true);
    }
  }
  FocusFrame& F(int i) { return *frames_[size_t(i)]; }
  std::string Focus() const { return FocusFrame::NameOf(manager_.GetFocus()); }
  void Give(int i) { ASSERT_TRUE(F(i).RequestTarget()); }

  VFocusMgr manager_{nullptr};
  Log log_;
  std::vector<std::unique_ptr<FocusFrame>> frames_;
};

const VKeySwitch kTab(0, 9, false, false, false);
const VKeySwitch kShiftTab(0, 9, false, false, true);

TEST_F(FocusMgrTest, TabGoesRoundTheChainPastFramesThatRefuse) {
  MakeChain();
  struct Case {
    const char* what;
    int from;
    int refusing;  // -1: none
    const VKeySwitch& key;
    const char* to;
  };
  const Case cases[] = {
      {"C to A, round the end", 2, -1, kTab, "A"},
      {"B to A when C refuses", 1, 2, kTab, "A"},
      {"A to B", 0, -1, kTab, "B"},
      {"Shift-Tab moves forward too", 0, -1, kShiftTab, "B"},
  };
  for (const Case& c : cases) {
    for (auto& f : frames_) f->takes = true;
    Give(c.from);
    if (c.refusing >= 0) F(c.refusing).takes = false;
    EXPECT_EQ(manager_.HandleKey(c.key, true), kFocusKeyHandled) << c.what;
    EXPECT_EQ(Focus(), c.to) << c.what;
    EXPECT_TRUE(F(0).IsTarget() == (Focus() == "A")) << c.what;
  }
}

TEST_F(FocusMgrTest, AFrameThatWillNotResignKeepsTheFocus) {
  MakeChain();
  Give(1);
  F(1).resigns = false;
  for (bool tabMoves : {true, false}) {
    EXPECT_EQ(manager_.HandleKey(kTab, tabMoves), kFocusKeyNotHandled) << tabMoves;
    EXPECT_EQ(Focus(), "B") << tabMoves;
  }
  EXPECT_FALSE(F(0).RequestTarget());
  EXPECT_EQ(Focus(), "B");
}

TEST_F(FocusMgrTest, TabOutOfTheComponentKeepsTheFrameToComeBackTo) {
  MakeChain();
  Give(1);
  log_.clear();
  F(0).ListenToTargetChanges(true);
  EXPECT_EQ(manager_.HandleKey(kTab, false), kFocusKeyTabOutForward);
  EXPECT_EQ(log_, (Log{"A:B>none"}));
  EXPECT_FALSE(F(1).IsTarget());
  EXPECT_EQ(Focus(), "B");
  manager_.EnsureFocus();  // somebody has it: nothing
  EXPECT_EQ(Focus(), "B");
  EXPECT_FALSE(F(1).IsTarget());
  EXPECT_EQ(manager_.HandleKey(kShiftTab, false), kFocusKeyTabOutBackward);
}

TEST_F(FocusMgrTest, KeysGoToTheFocusedFrameFirst) {
  MakeChain();
  EXPECT_EQ(manager_.HandleKey(VKeySwitch('a', 'A', false, false, false), true),
            kFocusKeyNotHandled);
  Give(0);
  F(0).keyAnswer = 7;
  EXPECT_EQ(manager_.HandleKey(kTab, true), 7) << "a frame's own answer comes back";
  EXPECT_EQ(Focus(), "A");
  F(0).keyAnswer = kFocusKeyHandled;
  EXPECT_EQ(manager_.HandleKey(kTab, true), kFocusKeyHandled);
  EXPECT_EQ(Focus(), "A") << "a Tab the frame takes moves nothing";
}

// Key-ups and committed input go to the frame focused when they arrive,
// never to one that had the focus before; without a focus nobody hears them.
TEST_F(FocusMgrTest, KeyUpsAndInputReachTheFrameFocusedNow) {
  MakeChain();
  manager_.KeyUp();
  manager_.SignalInput(1);
  EXPECT_TRUE(log_.empty()) << "no focus: nothing is told";

  Give(0);
  Give(1);
  log_.clear();
  manager_.KeyUp();
  manager_.SignalInput(7);
  EXPECT_EQ(log_, (Log{"B:keyup", "B:input 7"}));

  ASSERT_TRUE(F(1).resigns);
  manager_.Deactivate();
  log_.clear();
  manager_.KeyUp();
  manager_.SignalInput(1);
  EXPECT_TRUE(log_.empty()) << "after the focus left nobody is told";
}

TEST_F(FocusMgrTest, ListenersHearEachMoveOnceAndMayLeaveWhileTold) {
  MakeChain();
  for (auto& f : frames_) f->ListenToTargetChanges(true);
  Give(0);
  EXPECT_EQ(log_, (Log{"A:none>A", "B:none>A", "C:none>A"}));
  log_.clear();
  // A leaves while it is told: it is told nothing more in that round and
  // is gone after it.
  F(0).onNotify = [this] {
    F(0).ListenToTargetChanges(false);
    F(0).ListenToTargetChanges(false);
  };
  Give(1);
  EXPECT_EQ(log_, (Log{"A:A>B", "B:A>B", "C:A>B"}));
  EXPECT_EQ(manager_.GetListeners().size(), 2u);
  log_.clear();
  Give(2);
  EXPECT_EQ(log_, (Log{"B:B>C", "C:B>C"}));
}

TEST_F(FocusMgrTest, AFrameDestroyedWhileFocusedIsForgotten) {
  MakeChain();
  F(0).ListenToTargetChanges(true);
  F(2).SendMessage1994();
  EXPECT_EQ(F(0).QueryMessage1993(), reinterpret_cast<intptr_t>(&F(2)));
  Give(2);
  log_.clear();
  frames_.pop_back();  // C goes: the focus, the default and a chain member
  EXPECT_EQ(log_, (Log{"A:C>none"}));
  EXPECT_EQ(manager_.GetFocus(), nullptr);
  EXPECT_EQ(manager_.GetDefaultFocus(), nullptr);
  EXPECT_EQ(manager_.GetChain().size(), 2u);
  // A listener that dies while told is not told again and leaves the list.
  F(1).ListenToTargetChanges(true);
  log_.clear();
  F(0).onNotify = [this] { frames_.erase(frames_.begin() + 1); };
  manager_.FocusNext(false);
  EXPECT_EQ(log_, (Log{"A:none>A"}));
  EXPECT_EQ(manager_.GetListeners().size(), 1u);
}

TEST_F(FocusMgrTest, RequestsActivationAndTheEmptyChain) {
  manager_.FocusNext(false);
  EXPECT_EQ(manager_.GetFocus(), nullptr);
  MakeChain();
  Give(1);
  EXPECT_FALSE(F(1).HandleMessage(&F(1), kFrameMsgRequestTarget, 0))
      << "the frame with the focus asking again";
  EXPECT_EQ(F(0).QueryMessage1991(), reinterpret_cast<intptr_t>(&F(1)));

  // Deactivation gives the focus up; activation then goes to the default
  // frame, not back to the frame that had it.
  F(2).SendMessage1994();
  log_.clear();
  F(0).ListenToTargetChanges(true);
  manager_.Deactivate();
  EXPECT_FALSE(F(1).IsTarget());
  EXPECT_EQ(manager_.GetFocus(), nullptr);
  EXPECT_EQ(log_, (Log{"A:B>none"})) << "told once";
  manager_.Activate();
  EXPECT_EQ(Focus(), "C");
  EXPECT_TRUE(F(2).IsTarget());

  // With nobody focused, activation gives the focus to the default frame;
  // EnsureFocus without one to the chain's first that takes it.
  VFocusMgr other(nullptr);
  Log log;
  FocusFrame x("X", &other, &log), y("Y", &other, &log);
  x.SetActive(true);
  y.SetActive(true);
  y.SendMessage1994();
  other.Activate();
  EXPECT_EQ(other.GetFocus(), &y);
  EXPECT_TRUE(y.IsTarget());
  VFocusMgr third(nullptr);
  FocusFrame p("P", &third, &log), q("Q", &third, &log);
  p.SetActive(true);
  q.SetActive(true);
  p.takes = false;
  third.EnsureFocus();
  EXPECT_EQ(third.GetFocus(), &q);
}

TEST_F(FocusMgrTest, HoldersCountThemselvesAndManagersMerge) {
  intptr_t users = 0;
  ASSERT_TRUE(manager_.HandleMessage(nullptr, kFrameMsgQueryFocusMgrUsers,
                                     reinterpret_cast<intptr_t>(&users)));
  EXPECT_EQ(users, 1);
  manager_.HandleMessage(nullptr, kFrameMsgFocusMgrUser, 1);
  // An owner finding 2 at its end counts itself out; the manager lives on.
  manager_.HandleMessage(nullptr, kFrameMsgFocusMgrUser, 0);
  EXPECT_EQ(manager_.GetRefCount(), 1);

  MakeChain();
  F(0).ListenToTargetChanges(true);
  VFocusMgr taker(nullptr);
  EXPECT_TRUE(taker.HandleMessage(reinterpret_cast<VFrame*>(&manager_), kFrameMsgMergeFocusMgr, 0));
  EXPECT_EQ(taker.GetChain().size(), 3u);
  EXPECT_EQ(taker.GetListeners().size(), 1u);
  EXPECT_TRUE(manager_.GetChain().empty());
  EXPECT_TRUE(manager_.GetListeners().empty());
  EXPECT_FALSE(manager_.HandleMessage(nullptr, -5, 0)) << "not a focus message";
}

// In a framework window the frames' messages climb to the window's manager.
class KeyTakingFrame : public VFrame {
 public:
  KeyTakingFrame(VView* parent, const VRect* rect) : VFrame(parent, rect) {}
  SInt32 HandleKey(const VKeySwitch& key) override {
    ++keys;
    return key.key == 9 ? 1 : 0;
  }
  int keys = 0;
};

// A shown window with two active frames that take keys, one above the other.
class FocusInWindowTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    window = std::make_unique<VWindow>(nullptr, VWindow::kDocument, true, true, true);
    window->ResizeTo(200, 150, false);
    window->SetVisible(true);
    const VRect r1(0, 0, 50, 20), r2(0, 30, 50, 20);
    first = new KeyTakingFrame(window.get(), &r1);
    second = new KeyTakingFrame(window.get(), &r2);
    first->SetActive(true);
    second->SetActive(true);
  }
  void TearDown() override {
    window.reset();
    ViewsTest::TearDown();
  }

  std::unique_ptr<VWindow> window;
  KeyTakingFrame* first = nullptr;
  KeyTakingFrame* second = nullptr;
};

TEST_F(FocusInWindowTest, TabMovesThroughAWindowsFramesAndADyingFocusIsForgotten) {
  VFocusMgr* manager = window->GetFocusManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->GetChain().size(), 2u);

  ASSERT_TRUE(first->RequestTarget());
  EXPECT_EQ(window->HandleKey(VKeySwitch('a', 'A', false, false, false)), 0);
  EXPECT_EQ(first->keys, 1);
  EXPECT_EQ(window->HandleKey(kTab), 0);
  EXPECT_EQ(manager->GetFocus(), second);
  EXPECT_TRUE(second->IsTarget());
  EXPECT_FALSE(first->IsTarget());

  delete second;
  EXPECT_EQ(manager->GetFocus(), nullptr);
  EXPECT_EQ(manager->GetChain().size(), 1u);
}

TEST_F(FocusInWindowTest, AReactivatedWindowGivesTheFocusToItsDefaultOrAtTheNextIdle) {
  VFocusMgr* manager = window->GetFocusManager();
  window->BecomeTarget();
  ASSERT_TRUE(second->RequestTarget());

  // Without a default frame: nobody after reactivation, the chain's first
  // at the next idle.
  window->ResignTarget(nullptr);
  EXPECT_FALSE(second->IsTarget());
  window->BecomeTarget();
  EXPECT_EQ(manager->GetFocus(), nullptr);
  window->IdleTree(false);
  EXPECT_EQ(manager->GetFocus(), first);
  EXPECT_TRUE(first->IsTarget());

  // With one: the default frame at once.
  second->SendMessage1994();
  window->ResignTarget(nullptr);
  window->BecomeTarget();
  EXPECT_EQ(manager->GetFocus(), second);
  EXPECT_TRUE(second->IsTarget());
  EXPECT_FALSE(first->IsTarget());
}

}  // namespace
