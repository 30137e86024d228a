// Frames and views: geometry, hit testing, click and wheel dispatch, the
// key chain, the message channel, copies and the default texts; drawing and
// invalidation through a window are in VWindow_test.cpp.
#include "framework/ui/views/VFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VView.h"
#include "framework/ui/views/ViewsTestFixture.h"

namespace {

// Which of the four click operations ran, on which frame, at which point.
struct FrameProbeLog {
  // Shared by the probes of one test, so the order of the lines is the order in which the frames
  // were reached.
  std::vector<std::string> lines;
};

// Each override writes a line to the shared log and then gives a settable answer, so a test can
// play a frame that accepts or declines. The log is borrowed through a pointer and must outlive
// the probe.
class FrameProbe : public VFrame {
 public:
  FrameProbe(VView* parent, const VRect* rect, FrameProbeLog* log, const char* name)
      : VFrame(parent, rect), log_(log), name_(name) {}

  bool Click(VClic* clic) override { return Note("Click", clic); }
  bool ContextualClick(VClic* clic) override { return Note("ContextualClick", clic); }
  bool ClickReleased(VClic* clic) override { return Note("ClickReleased", clic); }
  bool ContextualClickReleased(VClic* clic) override {
    return Note("ContextualClickReleased", clic);
  }
  // Forwarding to VFrame::MouseWheel is what lets the default wheel handling send its messages.
  // With passWheel false the event ends here.
  void MouseWheel(VClic* wheel) override {
    log_->lines.push_back(name_ + " wheel");
    if (passWheel) VFrame::MouseWheel(wheel);
  }
  SInt32 HandleKey(const VKeySwitch&) override {
    log_->lines.push_back(name_ + " key");
    return keyAnswer;
  }

  // Answer of all four click operations; false means declined, and the dispatcher then tries the
  // frame below.
  bool accepts = true;
  bool passWheel = true;
  // 1 lets the key go on to the next handler; another value, 0 included, ends the chain.
  SInt32 keyAnswer = 1;

 private:
  // The point is read during the call, while it is still in this frame's own coordinates; the
  // dispatcher moves it back afterwards. A root point of 40,30 is logged as "high Click 10,10" by
  // a frame placed at 30,20.
  bool Note(const char* what, VClic* clic) {
    log_->lines.push_back(name_ + " " + what + " " + std::to_string(clic->GetX()) + "," +
                          std::to_string(clic->GetY()));
    return accepts;
  }
  FrameProbeLog* log_;
  std::string name_;
};

// The top of a tree with no window: it keeps the messages that reach it.
class MessageSinkView : public VView {
 public:
  explicit MessageSinkView(const VRect* rect) : VView(nullptr, rect) {}
  // Messages climb through the parents with their first sender kept, so the sink can tell which
  // frame spoke. It answers 0 to each of them, which is also what makes RequestTarget fail in the
  // message test.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    messages.push_back({sender, message, param});
    return 0;
  }
  struct Message {
    // Compared by address only: in the destruction test the frame is already gone when this is
    // checked.
    VFrame* sender;
    SInt32 message;
    intptr_t param;
  };
  std::vector<Message> messages;
};

class FrameTreeTest : public views::test::ViewsTest {};

// Puts a shape into a vector so that one EXPECT_EQ compares all four numbers and prints them on
// failure. The order is left, top, width, height, not the four edges.
std::vector<SInt32> Box(const VShape& r) {
  return {r.GetLeft(), r.GetTop(), r.GetWidth(), r.GetHeight()};
}

std::string TextOf(const VString& text) {
  char buffer[300];
  text.ToCString(buffer, sizeof buffer, kCharSetMacRoman);
  return buffer;
}

// A key record for the chain tests: the frames here never read it.
const VKeySwitch& AnyKey() {
  alignas(16) static char storage[256] = {};
  return *reinterpret_cast<const VKeySwitch*>(storage);
}

// Origins are the sums of the offsets up the tree, while GetLeft stays relative to the parent.
// Children are made with new and not deleted here, because a view destroys its children with
// itself.
TEST_F(FrameTreeTest, GeometryFollowsTheParents) {
  const VRect viewRect(0, 0, 300, 200);
  VView top(nullptr, &viewRect);
  // No rectangle: the parent's size at (0, 0).
  VFrame* fill = new VFrame(&top);
  EXPECT_EQ(Box(fill->GetRect()), Box(VRect(0, 0, 300, 200)));

  const VRect innerRect(10, 20, 100, 50);
  VView* inner = new VView(&top, &innerRect);
  const VRect leafRect(5, 7, 30, 30);
  VFrame* leaf = new VFrame(inner, &leafRect);
  SInt32 h, v;
  leaf->GetOrigin(&h, &v);
  // inner at 10,20 plus leaf at 5,7 gives 15,27.
  EXPECT_EQ(h, 15);
  EXPECT_EQ(v, 27);

  // One move re-places the whole subtree.
  inner->MoveTo(40, 60, false);
  leaf->GetOrigin(&h, &v);
  // Only inner moved, to 40,60, so leaf is now at 40 + 5 and 60 + 7, and its own left is still 5.
  EXPECT_EQ(h, 45);
  EXPECT_EQ(v, 67);
  EXPECT_EQ(leaf->GetLeft(), 5);

  // 32-bit geometry is kept beyond 16 bits.
  leaf->MoveTo(70000, -70000, false);
  leaf->GetOrigin(&h, &v);
  // 40 + 70000 and 60 - 70000: both the stored offset and the sum must keep 32 bits.
  EXPECT_EQ(h, 70040);
  EXPECT_EQ(v, -69940);
}

// The frame is 30 wide and 40 high at 10,20. Local points run from 0,0 to 29,39, and points in the
// parent from 10,20 to 39,59. The cases sit on these limits and one step past them, and some, such
// as 39,59, are inside for one test and outside for the other.
TEST_F(FrameTreeTest, ContainsPointExcludesTheRightAndBottomEdges) {
  const VRect rect(10, 20, 30, 40);
  VFrame frame(nullptr, &rect);
  struct Case {
    SInt32 h, v;
    bool local, inParent;
  };
  const Case cases[] = {
      {0, 0, true, false},   {29, 39, true, true},   {30, 0, false, false},
      {0, 40, false, false}, {-1, 0, false, false},  {10, 20, true, true},
      {39, 59, false, true}, {40, 20, false, false}, {10, 60, false, false},
  };
  for (const Case& c : cases) {
    const VPoint p(c.h, c.v);
    EXPECT_EQ(frame.ContainsLocalPoint(p), c.local) << c.h << "," << c.v;
    EXPECT_EQ(frame.ContainsPoint(p), c.inParent) << c.h << "," << c.v;
  }
}

// The two flags are independent, so the four cases cover every pairing. The frame lies at 0,0,
// which leaves the point 3,4 unchanged in the log.
TEST_F(FrameTreeTest, ClickFlagsChooseTheOperation) {
  struct Case {
    bool released, contextual;
    const char* operation;
  };
  const Case cases[] = {
      {false, false, "Click"},
      {false, true, "ContextualClick"},
      {true, false, "ClickReleased"},
      {true, true, "ContextualClickReleased"},
  };
  for (const Case& c : cases) {
    FrameProbeLog log;
    const VRect rect(0, 0, 10, 10);
    FrameProbe frame(nullptr, &rect, &log, "f");
    VClic clic;
    clic.released = false;
    clic.Set(3, 4);
    clic.released = c.released;
    clic.contextual = c.contextual;
    EXPECT_TRUE(frame.DispatchClick(&clic));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], std::string("f ") + c.operation + " 3,4");
  }
}

// Two overlapping children: the later one lies on top.
class OverlapTest : public FrameTreeTest {
 protected:
  // low covers 10 to 59 both ways, high covers 30 to 79 across and 20 to 69 down, so they share 30
  // to 59 across and 20 to 59 down. Creation order decides the stacking, so low must be made
  // first.
  void SetUp() override {
    FrameTreeTest::SetUp();
    const VRect topRect(0, 0, 200, 100);
    root = new MessageSinkView(&topRect);
    const VRect lowRect(10, 10, 50, 50), highRect(30, 20, 50, 50);
    low = new FrameProbe(root, &lowRect, &log, "low");
    high = new FrameProbe(root, &highRect, &log, "high");
  }
  void TearDown() override {
    // Deleting the root destroys both probes, and it comes before the base TearDown so that the
    // tree goes first.
    delete root;
    FrameTreeTest::TearDown();
  }
  MessageSinkView* root = nullptr;
  FrameProbe* low = nullptr;
  FrameProbe* high = nullptr;
  FrameProbeLog log;
};

// The point 40,30 lies in both children. It becomes 10,10 inside high (40 - 30, 30 - 20) and 30,20
// inside low (40 - 10, 30 - 10).
TEST_F(OverlapTest, TheTopChildTakesTheClickAndADeclinedClickFallsThrough) {
  VClic clic;
  clic.released = false;
  clic.Set(40, 30);
  EXPECT_TRUE(root->DispatchClick(&clic));
  EXPECT_EQ(log.lines, std::vector<std::string>{"high Click 10,10"});

  log.lines.clear();
  high->accepts = false;
  // The same record is sent again, which works only because the first dispatch restored its point.
  EXPECT_TRUE(root->DispatchClick(&clic));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"high Click 10,10", "low Click 30,20"}));
  // Every child moved the point back.
  EXPECT_EQ(clic.GetX(), 40);
  // A point left in a child's coordinates would send the next sibling's hit test to the wrong
  // place.
  EXPECT_EQ(clic.GetY(), 30);

  // Nobody takes it: the root's own Click answers false.
  log.lines.clear();
  low->accepts = false;
  EXPECT_FALSE(root->DispatchClick(&clic));
}

// Clickable and visible are separate: a frame that is not clickable is passed over by click
// dispatch but still found by a plain hit test, while a hidden one is not found at all.
TEST_F(OverlapTest, NonClickableAndHiddenChildren) {
  EXPECT_TRUE(high->IsClickable());
  high->SetClickable(false);
  EXPECT_FALSE(high->IsClickable());
  VClic clic;
  clic.released = false;
  clic.Set(40, 30);
  root->DispatchClick(&clic);
  EXPECT_EQ(log.lines, std::vector<std::string>{"low Click 30,20"});
  // Hit tests still find it, except when only clickable frames count.
  EXPECT_EQ(root->FindFrameAt(VPoint(40, 30)), high);
  EXPECT_EQ(root->FindClickableFrameAt(VPoint(40, 30), false), high);
  // With true, the search skips high and goes on to low, just as click dispatch did.
  EXPECT_EQ(root->FindClickableFrameAt(VPoint(40, 30), true), low);
  // Asked directly, high takes the point in its own coordinates and applies the filter to itself
  // as well.
  EXPECT_EQ(high->FindClickableFrameAt(VPoint(1, 1), true), nullptr);
  EXPECT_EQ(high->FindClickableFrameAt(VPoint(1, 1), false), high);

  // Hiding the root hides both; showing it again shows the child that was
  // visible, not the one hidden by its own SetVisible(false).
  low->SetVisible(false);
  root->SetVisible(false);
  EXPECT_FALSE(high->IsVisible());
  EXPECT_EQ(root->FindFrameAt(VPoint(40, 30)), nullptr);
  root->SetVisible(true);
  EXPECT_TRUE(high->IsVisible());
  EXPECT_FALSE(low->IsVisible());
  // 15,15 is inside low but left of high, so with low hidden the root itself is the answer.
  EXPECT_EQ(root->FindFrameAt(VPoint(15, 15)), root);
}

// Adding a child that is already listed must neither count it twice nor move it to the end; if it
// moved, GetLastChild would give low.
TEST_F(OverlapTest, AChildIsListedOnce) {
  root->AddChild(low);
  EXPECT_EQ(root->CountChildren(), 2);
  EXPECT_EQ(root->GetLastChild(), high);
  root->RemoveChild(high);
  EXPECT_EQ(root->CountChildren(), 1);
  // RemoveChild only unlinks the frame. high goes back under the root so that TearDown destroys it
  // too.
  root->AddChild(high);
}

// A wheel step becomes three messages to the parents, -972, then -988 or -989, then -971. The
// middle one carries the distance, -48 for each unit of wheelDelta, so 3 gives -144 and -2 gives
// 96. The Shift key picks -989, the horizontal form.
TEST_F(OverlapTest, WheelGoesToTheChildUnderThePointOnly) {
  struct Case {
    SInt32 height;
    SInt16 delta;
    bool horizontal;
    std::vector<SInt32> messages;
    intptr_t param;
  };
  const Case cases[] = {
      {5, 1, false, {}, 0},
      {6, 1, false, {-972, -988, -971}, -48},
      {50, 3, false, {-972, -988, -971}, -144},
      {50, -2, true, {-972, -989, -971}, 96},
  };
  for (const Case& c : cases) {
    root->messages.clear();
    log.lines.clear();
    // The wheel point is 2 below the top of high, so it stays inside at height 5 as well. That
    // case therefore shows that a frame of height 5 sends nothing, while one of height 6 does.
    high->ResizeTo(50, c.height, false);
    VClic wheel;
    wheel.released = false;
    wheel.Set(40, 22);
    wheel.wheelDelta = c.delta;
    wheel.shiftKey = c.horizontal;
    root->DispatchMouseWheel(&wheel);
    std::vector<SInt32> got;
    for (const auto& m : root->messages) {
      got.push_back(m.message);
      EXPECT_EQ(m.sender, high);
    }
    EXPECT_EQ(got, c.messages) << "height " << c.height;
    if (got.size() == 3) {
      // Guarded by the size check above, since a case without messages has no middle one to read.
      EXPECT_EQ(root->messages[1].param, c.param);
    }
    EXPECT_EQ(wheel.GetX(), 40);
  }
  // A child that ignores wheels keeps the event from its parent.
  root->messages.clear();
  log.lines.clear();
  high->passWheel = false;
  VClic wheel;
  wheel.released = false;
  wheel.Set(40, 22);
  wheel.wheelDelta = 1;
  root->DispatchMouseWheel(&wheel);
  // low lies under the same point, yet it is not offered the wheel even though high ignored it:
  // unlike a click, a wheel event does not fall through to a sibling.
  EXPECT_EQ(log.lines, std::vector<std::string>{"high wheel"});
  EXPECT_TRUE(root->messages.empty());
}

// offered counts the frames that saw the key. In {1, 3, 1} the second frame stops the chain, so
// the result is 3 and two were asked. In {1, 1, 0} the last answers 0, which is a result of its
// own and not the same as 1, the answer of a chain nobody stopped.
TEST_F(FrameTreeTest, KeyChainStopsAtTheFirstAnswerOtherThanOne) {
  struct Case {
    SInt32 answers[3];
    SInt32 result;
    size_t offered;
  };
  const Case cases[] = {
      {{1, 1, 1}, 1, 3},
      {{2, 1, 1}, 2, 1},
      {{1, 3, 1}, 3, 2},
      {{1, 1, 0}, 0, 3},
  };
  for (const Case& c : cases) {
    FrameProbeLog log;
    FrameProbe a(nullptr, nullptr, &log, "a"), b(nullptr, nullptr, &log, "b"),
        d(nullptr, nullptr, &log, "c");
    a.keyAnswer = c.answers[0];
    b.keyAnswer = c.answers[1];
    d.keyAnswer = c.answers[2];
    // The chain follows these links alone; the frames have no parent.
    a.SetNextKeyHandler(&b);
    b.SetNextKeyHandler(&d);
    EXPECT_EQ(VFrame::DispatchKeyChain(&a, AnyKey()), c.result);
    EXPECT_EQ(log.lines.size(), c.offered);
  }
}

TEST_F(FrameTreeTest, MessagesClimbToTheTopAndQueriesOutsideAWindowAnswerZero) {
  const VRect rect(0, 0, 100, 100);
  MessageSinkView top(&rect);
  VView* mid = new VView(&top);
  VFrame* leaf = new VFrame(mid);
  leaf->SetActive(true);
  // Repeats the state already set, and the expected list holds a single -1996 for both calls.
  leaf->SetActive(true);
  leaf->ListenToTargetChanges(true);
  leaf->SendMessage1994();
  EXPECT_FALSE(leaf->RequestTarget());
  leaf->BecomeTarget();
  EXPECT_TRUE(leaf->IsTarget());
  // leaf is the target by now, so this succeeds without a second -1992 in the list.
  EXPECT_TRUE(leaf->RequestTarget());
  leaf->ResignTarget(mid);
  EXPECT_FALSE(leaf->IsTarget());
  std::vector<SInt32> got;
  for (const auto& m : top.messages) {
    EXPECT_EQ(m.sender, leaf);
    got.push_back(m.message);
  }
  EXPECT_EQ(got, (std::vector<SInt32>{-1996, -1995, -1994, -1992, -1990, -1989}));
  EXPECT_EQ(top.messages.back().param, reinterpret_cast<intptr_t>(mid));

  // With no parent there is nobody to pass a message to, so queries end in 0 rather than failing.
  VFrame lone(nullptr);
  EXPECT_EQ(lone.QueryMessage2000(), 0);
  EXPECT_EQ(lone.QueryMessage1993(), 0);
  EXPECT_EQ(lone.QueryMessage1991(), 0);
  EXPECT_EQ(lone.HandleMessage(&lone, 12, 0), 0);
  EXPECT_EQ(lone.GetWindow(), nullptr);
  EXPECT_FALSE(lone.IsInActiveWindow());
}

// SetParent reports the move to the top with -999, while AttachToParent moves the frame silently.
TEST_F(FrameTreeTest, DestroyingAndReparentingTellTheTop) {
  const VRect rect(0, 0, 100, 100);
  MessageSinkView top(&rect);
  VView* a = new VView(&top);
  VView* b = new VView(&top);
  VFrame* leaf = new VFrame(a);
  // Drops whatever building the tree sent, so that the counts below cover only the calls under
  // test.
  top.messages.clear();
  leaf->SetParent(b);
  ASSERT_EQ(top.messages.size(), 1u);
  EXPECT_EQ(top.messages[0].message, -999);
  EXPECT_EQ(a->CountChildren(), 0);
  EXPECT_EQ(b->GetFirstChild(), leaf);

  leaf->AttachToParent(a);
  EXPECT_EQ(top.messages.size(), 1u);
  EXPECT_EQ(a->GetFirstChild(), leaf);

  // A view going tells for each frame of its subtree, children first.
  top.messages.clear();
  delete a;
  ASSERT_EQ(top.messages.size(), 2u);
  // leaf and a are destroyed by now; the pointers serve as values to compare and must not be
  // followed.
  EXPECT_EQ(top.messages[0].sender, leaf);
  EXPECT_EQ(top.messages[1].sender, a);
  EXPECT_EQ(top.CountChildren(), 1);
}

// The copy takes over the settings, title, rectangle and children, but not the target state or the
// transparency, which are both set on the source to prove it.
TEST_F(FrameTreeTest, CloneRebuildsTheSubtree) {
  const VRect rect(0, 0, 100, 100);
  MessageSinkView source(&rect), target(&rect);
  const VRect viewRect(5, 6, 40, 30);
  VView* view = new VView(&source, &viewRect);
  view->SetTitleCString("Group");
  view->SetCursorId(3);
  view->SetLookIndex(2);
  view->SetSpare(77);
  view->SetClickable(false);
  view->SetActive(true);
  view->SetTransparent(true);
  const VRect r1(1, 2, 3, 4), r2(5, 6, 7, 8);
  new VFrame(view, &r1);
  VFrame* second = new VFrame(view, &r2);
  second->SetVisible(false);
  view->BecomeTarget();

  target.messages.clear();
  VView* copy = static_cast<VView*>(view->Clone(&target, 0));
  EXPECT_EQ(copy->GetParent(), &target);
  EXPECT_EQ(target.GetFirstChild(), copy);
  EXPECT_EQ(Box(copy->GetRect()), Box(viewRect));
  EXPECT_EQ(copy->GetStoredCursorId(), 3);
  EXPECT_EQ(copy->GetLookIndex(), 2);
  EXPECT_EQ(copy->GetSpare(), 77);
  EXPECT_FALSE(copy->IsClickable());
  EXPECT_TRUE(copy->IsActive());
  // The copy joined its own tree's tab chain.
  ASSERT_FALSE(target.messages.empty());
  EXPECT_EQ(target.messages[0].message, -1996);
  EXPECT_FALSE(copy->IsTarget());
  EXPECT_FALSE(copy->IsTransparent());
  ASSERT_NE(copy->GetTitle(), nullptr);
  EXPECT_EQ(TextOf(*copy->GetTitle()), "Group");
  ASSERT_EQ(copy->CountChildren(), 2);
  // GetChild counts from 1, so 1 and 2 are the two children in the order they were made.
  EXPECT_EQ(Box(copy->GetChild(1)->GetRect()), Box(r1));
  EXPECT_EQ(Box(copy->GetChild(2)->GetRect()), Box(r2));
  EXPECT_FALSE(copy->GetChild(2)->IsVisible());
}

TEST_F(FrameTreeTest, TitlesAndTheFrameTexts) {
  VFrame frame(nullptr);
  EXPECT_EQ(frame.GetTitle(), nullptr);
  // A null string gives the frame an empty title, which differs from having none.
  frame.SetTitlePString(nullptr);
  ASSERT_NE(frame.GetTitle(), nullptr);
  EXPECT_EQ(frame.GetTitle()->GetLength(), 0);
  frame.SetTitleCString("Name");
  EXPECT_EQ(frame.GetTitle()->GetLength(), 4);

  // Without the framework's resources the texts are empty.
  VStr<255> text;
  frame.GetDefaultText(text);
  EXPECT_EQ(TextOf(text), "");

  const char* shipped = std::getenv("Q7_FRAMEWORK_RESOURCE_FILE");
  // An unset variable fails the test rather than skipping the second half.
  ASSERT_NE(shipped, nullptr) << "CTest names the compiled framework resources";
  TermFramework();
  // The path is set while the framework is down, so that InitFramework starts with it.
  SetFrameworkResourceFilePath(shipped);
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  frame.GetDefaultText(text);
  EXPECT_EQ(TextOf(text), "Untitled");
  frame.GetAlternateText(text);
  EXPECT_EQ(TextOf(text), "Other");
}

// The search starts at the frame itself and climbs, and the nearest index that was set wins. -2 is
// the answer when none was set up to the top.
TEST_F(FrameTreeTest, LookIsInheritedFromTheFirstExplicitIndex) {
  VView top(nullptr);
  VView* mid = new VView(&top);
  VFrame* leaf = new VFrame(mid);
  EXPECT_EQ(leaf->GetInheritedLookIndex(), -2);
  top.SetLookIndex(6);
  EXPECT_EQ(leaf->GetInheritedLookIndex(), 6);
  mid->SetLookIndex(4);
  EXPECT_EQ(leaf->GetInheritedLookIndex(), 4);
  leaf->SetLookIndex(1);
  EXPECT_EQ(leaf->GetInheritedLookIndex(), 1);
}

// Touching includes a shared edge or corner, unlike hit testing, where the right and bottom edges
// are outside. The base ends at 10, so a left of 10 touches and 11 does not; a width of 5 from -5
// ends at 0 and touches, from -6 it ends at -1 and does not.
TEST_F(FrameTreeTest, RectsTouchCountsSharedEdges) {
  const VRect a(0, 0, 10, 10);
  VFrame base(nullptr, &a);
  struct Case {
    VRect other;
    bool touch;
  };
  const Case cases[] = {
      {VRect(10, 0, 5, 5), true},  {VRect(11, 0, 5, 5), false},  {VRect(0, 10, 5, 5), true},
      {VRect(-5, -5, 5, 5), true}, {VRect(-6, -5, 5, 5), false},
  };
  for (const Case& c : cases) {
    VFrame other(nullptr, &c.other);
    EXPECT_EQ(VFrame::RectsTouch(base, other), c.touch) << c.other.GetLeft();
  }
}

}  // namespace
