/*
 * Checks where a drop-down puts its list and how its modal loop opens, tracks and closes it. Small
 * subclasses stand in for a real list and record what the base asks of them, while the fixture's
 * Press sends a click through Click, DropDown and TrackDropList. That call returns only once the
 * list has closed, so whatever must happen or be observed while it is open is handed to OnWaits
 * beforehand and runs from the loop's waits. When the steps run out, an idle pass asks the
 * Responder, whose default answer of 0 ends the loop.
 */
#include "framework/ui/controls/controls/VDropDown.h"

#include <gtest/gtest.h>

#include "framework/core/VObjectArrays.h"
#include "framework/ui/VSystemScreens.h"
#include "framework/ui/controls/controls/DropDownTestFixture.h"
#include "framework/ui/controls/controls/VDropWindow.h"
#include "framework/ui/controls/controls/VNatifEditFrame.h"
#include "platform/draw/Devices.h"
#include "platform/ui/Windows.h"

namespace {

// A drop-down that shows nothing and keeps what the loop asked of it; it
// never opens (the base's CanDrop).
class PlainDropDown : public VDropDown {
 public:
  using VDropDown::VDropDown;
  // The loop moves and sizes the pop-up window before it asks for the filling, so the rectangle
  // taken here is the final placement. It has to be copied now, because the window is deleted
  // before TrackDropList returns.
  void FillDropWindow(VDropWindow* window) override {
    ++fills;
    filled = window->GetRect();
  }
  void EndDrop() override { ++ends; }
  // Goes straight into the loop and takes over no result, so the dismissed flag stays as the loop
  // left it for the tests to read.
  void DropDown(VClic* clic) override {
    ++drops;
    TrackDropList(clic);
  }
  // The base owns the returned frame and deletes it when the control loses the focus or is
  // destroyed.
  VNatifEditFrame* CreateEditFrame() override {
    VRect text;
    GetTextRect(text);
    return new VNatifEditFrame(this, &text);
  }
  void TakeListSelection() override {}
  void SetInputFilter(VInputFilter*) override {}
  // Keeps the room the loop offers but does not limit the answer to it, so a test decides alone
  // how high the list is.
  SInt32 GetDropListHeight(SInt32 maxHeight) override {
    askedMaxHeight = maxHeight;
    return listHeight;
  }

  int fills = 0, ends = 0, drops = 0;
  VRect filled;
  SInt32 askedMaxHeight = 0;
  SInt32 listHeight = kDefaultDropListHeight;
};

// Click asks CanDrop before it calls DropDown, so this one override is enough to let the recording
// control run the real loop.
class OpeningDropDown : public PlainDropDown {
 public:
  using PlainDropDown::PlainDropDown;
  bool CanDrop() override { return true; }
};

// One call of PlaceDropList: the control's global rectangle and the list's size, then the corner
// expected on a screen of 1024 by 768.
struct PlacementCase {
  const char* name;
  SInt32 h, v, width, height, listWidth, listHeight;
  SInt32 left, top;
};

TEST(DropDownPlacement, BelowAboveAndInsideTheRightEdge) {
  // The last row is the boundary: 676 + 70 + 20 + 2 is exactly 768, and only a larger sum sends
  // the list above, so it stays below at 676 + 20 + 2 = 698. In the first row the left edge is 100
  // + 2 = 102.
  const PlacementCase cases[] = {
      {"room below", 100, 100, 100, 20, 96, 70, 102, 122},
      // 700 + 70 + 20 + 2 > 768: above, at 700 - 70 - 2.
      {"at the bottom", 100, 700, 100, 20, 96, 70, 102, 628},
      // 980 + 60 + 2 > 1024: the list's right edge 2 inside the control's.
      {"near the right edge", 980, 100, 40, 20, 60, 70, 958, 122},
      {"just fits below", 100, 676, 100, 20, 96, 70, 102, 698},
  };
  for (const PlacementCase& c : cases) {
    const VRect placed =
        VDropDown::PlaceDropList(c.h, c.v, c.width, c.height, 1024, 768, c.listWidth, c.listHeight);
    EXPECT_EQ(placed.GetLeft(), c.left) << c.name;
    EXPECT_EQ(placed.GetTop(), c.top) << c.name;
    EXPECT_EQ(placed.GetWidth(), c.listWidth) << c.name;
    EXPECT_EQ(placed.GetHeight(), c.listHeight) << c.name;
  }
}

class DropDownLoopTest : public controls::test::DropDownTest {
 protected:
  // The command is added before the control is constructed with its number, because Click does
  // nothing for a control without an enabled command. With the default size the arrow spans 84 to
  // 98 across, so the tests press at 90 for the arrow and at 20 for the text.
  template <typename T>
  T* MakeBound(SInt32 left = 10, SInt32 top = 10, SInt32 width = 100, SInt32 height = 20) {
    host_->Add(600, "Choice");
    auto* control = new T(host_, 600);
    control->MoveTo(left, top, false);
    control->ResizeTo(width, height, false);
    return control;
  }
  // Gives the command a list of rows as its target.
  void GiveRows(const std::vector<std::string>& rows) {
    // The array gets its full count at construction and its elements are numbered from 1, hence i
    // + 1 below. GetDropListTexts reads the same range, 1 to the count, from the command's target.
    auto* list = new VArrayString(SInt32(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
      list->FromString(controls::test::Str(rows[i]), SInt32(i + 1));
    host_->FindCommand(600)->SetTarget(list, false);
  }
};

struct GeometryCase {
  bool framed;
  VRect frame, arrow, text;
};

// With the arrow 16 wide, a framed control of 100 by 20 has its arrow at 100 - 16 = 84, 14 wide,
// and a text width of 100 - 16 - 2 = 82. Without the frame the insets shrink from 2 to 1, and the
// box is drawn one pixel outside the control on each side.
TEST_F(DropDownLoopTest, FrameArrowAndTextRectanglesByFraming) {
  auto boxes = RecordBoxes();
  auto* control = MakeBound<PlainDropDown>();
  const GeometryCase cases[] = {
      {true, VRect(0, 0, 100, 20), VRect(84, 2, 14, 16), VRect(2, 2, 82, 16)},
      {false, VRect(-1, -1, 102, 22), VRect(84, 1, 14, 18), VRect(1, 1, 83, 18)},
  };
  for (const GeometryCase& c : cases) {
    control->SetFramed(c.framed);
    VRect arrow, text;
    control->GetArrowRect(arrow);
    control->GetTextRect(text);
    for (const auto& [got, want] : {std::pair{arrow, c.arrow}, std::pair{text, c.text}}) {
      EXPECT_EQ(got.GetLeft(), want.GetLeft()) << c.framed;
      EXPECT_EQ(got.GetTop(), want.GetTop()) << c.framed;
      EXPECT_EQ(got.GetWidth(), want.GetWidth()) << c.framed;
      EXPECT_EQ(got.GetHeight(), want.GetHeight()) << c.framed;
    }
    // Boxes recorded earlier would break the exact comparison below. One Draw gives two boxes, the
    // frame first and then the arrow, since the base's DrawValue draws nothing.
    boxes->clear();
    VPainter* painter = control->GetPainter();
    ASSERT_NE(painter, nullptr);
    control->Draw(painter);
    control->ReleasePainter();
    const std::vector<controls::test::DrawnBox> want = {
        {kBoxEditFrame, kBoxStateOff, c.frame.GetLeft(), c.frame.GetTop(), c.frame.GetWidth(),
         c.frame.GetHeight(), false, ""},
        {kBoxDropDownArrow, kBoxStateOff, c.arrow.GetLeft(), c.arrow.GetTop(), c.arrow.GetWidth(),
         c.arrow.GetHeight(), false, ""}};
    EXPECT_EQ(*boxes, want) << c.framed;
  }
  // A disabled command draws both in -96.
  host_->FindCommand(600)->SetEnabled(false, 0);
  boxes->clear();
  VPainter* painter = control->GetPainter();
  control->Draw(painter);
  control->ReleasePainter();
  ASSERT_EQ(boxes->size(), 2u);
  EXPECT_EQ((*boxes)[0].state, kBoxStateDisabled);
  EXPECT_EQ((*boxes)[1].state, kBoxStateDisabled);
}

// The click is still reported as handled, but it stops at CanDrop. TrackDropList is not entered,
// so the host hears of no open list either.
TEST_F(DropDownLoopTest, TheBaseNeverOpens) {
  auto* control = MakeBound<PlainDropDown>();
  EXPECT_TRUE(Press(control, 90, 10, {}));
  EXPECT_EQ(control->drops, 0);
  EXPECT_EQ(control->fills, 0);
  EXPECT_TRUE(hostCalls_.empty());
}

TEST_F(DropDownLoopTest, OpensAboveAtTheBottomOfTheScreen) {
  platform::sim::SetMainScreenBounds(Rect{0, 0, 768, 1024});
  // The control sits at (10, 10) in the window, so this puts its top left at (100, 700) on the
  // screen.
  window_->MoveTo(90, 690, false);
  auto* control = MakeBound<OpeningDropDown>(10, 10, 100, 20);
  SInt32 h = 0, v = 0;
  control->GetScreenOrigin(&h, &v);
  ASSERT_EQ(h, 100);
  ASSERT_EQ(v, 700);
  OnWaits({});
  EXPECT_TRUE(Press(control, 90, 10, {}));
  ASSERT_EQ(control->fills, 1);
  // Room below 768 - 700 - 20 - 4 = 44; above 700 - 4 - the menu bar.
  EXPECT_EQ(control->askedMaxHeight, 700 - 4 - VSystemScreens::GetMenuBarHeight(false));
  // The corner follows from 100 + 2 across and 700 - 70 - 2 down, and the width is the control's
  // 100 - 4.
  EXPECT_EQ(control->filled.GetLeft(), 102);
  EXPECT_EQ(control->filled.GetTop(), 628);
  EXPECT_EQ(control->filled.GetWidth(), 96);
  EXPECT_EQ(control->filled.GetHeight(), 70);
  EXPECT_EQ(control->ends, 1);
  EXPECT_EQ(control->GetDropWindow(), nullptr);
}

// The list may take the larger of the room below (screen height - top -
// height - 4) and above (top - 4 - the menu bar); it opens below while it
// fits there with 2 pixels to spare.
TEST_F(DropDownLoopTest, TheListTakesTheLargerRoomAndOpensBelowWhileItFits) {
  const SInt32 menuBar = VSystemScreens::GetMenuBarHeight(false);
  struct Case {
    const char* name;
    SInt16 screenHeight;
    SInt32 v, listHeight;
    SInt32 maxHeight, top;
  } cases[] = {
      {"more room above", 768, 700, 70, 700 - 4 - menuBar, 628},
      {"a list as high as the room below", 768, 700, 44, 700 - 4 - menuBar, 722},
      {"more room below", 768, 100, 70, 768 - 100 - 20 - 4, 122},
      {"the room below of 44 is the larger", 118, 50, 40, 44, 72},
  };
  // The same control serves all the cases, so its fill count is set back before each press. The
  // second case needs 700 + 44 + 20 + 2 = 766 of 768 and therefore opens below at 722, although
  // the room above is the larger one.
  auto* control = MakeBound<OpeningDropDown>(10, 10, 100, 20);
  for (const Case& c : cases) {
    platform::sim::SetMainScreenBounds(Rect{0, 0, c.screenHeight, 1024});
    window_->MoveTo(90, c.v - 10, false);
    control->listHeight = c.listHeight;
    control->fills = 0;
    OnWaits({});
    EXPECT_TRUE(Press(control, 90, 10, {})) << c.name;
    ASSERT_EQ(control->fills, 1) << c.name;
    EXPECT_EQ(control->askedMaxHeight, c.maxHeight) << c.name;
    EXPECT_EQ(control->filled.GetLeft(), 102) << c.name;
    EXPECT_EQ(control->filled.GetTop(), c.top) << c.name;
    EXPECT_EQ(control->filled.GetHeight(), c.listHeight) << c.name;
  }
}

TEST_F(DropDownLoopTest, HostCallsBracketEveryOpenList) {
  auto* control = MakeBound<OpeningDropDown>();
  std::vector<SInt32> whileOpen;
  // The first list shows only the opening call, 143, while it is open; 144 follows when the loop
  // has ended. The second press lands on the text, which opens a list that is not editable just as
  // the arrow does.
  OnWaits({[&] { whileOpen = hostCalls_; }});
  Press(control, 90, 10, {});
  OnWaits({[&] { whileOpen.push_back(-1); }});
  Press(control, 20, 10, {});
  EXPECT_EQ(whileOpen, (std::vector<SInt32>{143, -1}));
  EXPECT_EQ(hostCalls_, (std::vector<SInt32>{143, 144, 143, 144}));
}

TEST_F(DropDownLoopTest, TheArrowIsDrawnPressedUntilTheNextMouseUpOrTheMouseLeavesIt) {
  struct Case {
    const char* name;
    std::function<void(VDropDown*)> release;
  };
  const Case cases[] = {
      {"a mouse-up anywhere",
       [](VDropDown*) {
         // A Point holds the vertical coordinate first. The position does not matter for the
         // arrow: the loop releases it on a mouse-up before it looks at which window was hit.
         platform::sim::PostInput(mouseUp, 0, 0, Point{500, 700});
       }},
      {"the mouse off the button",
       [](VDropDown* control) { platform::sim::SetMouse(GlobalAt(control, 20, 10), true); }},
  };
  for (const Case& c : cases) {
    auto boxes = RecordBoxes();
    auto* control = MakeBound<OpeningDropDown>();
    bool pressedAtOpen = false, openAfter = false, pressedAfter = true;
    size_t boxesAtOpen = 0;
    // The first step sees the arrow as the loop drew it before its first wait, then triggers the
    // release. The second step runs a pass later and shows that only the arrow changed and the
    // list stayed open.
    OnWaits({[&] {
               pressedAtOpen = control->IsArrowPressed();
               boxesAtOpen = boxes->size();
               c.release(control);
             },
             [&] {
               openAfter = control->IsListOpen();
               pressedAfter = control->IsArrowPressed();
             }});
    Press(control, 90, 10, {});
    EXPECT_TRUE(pressedAtOpen) << c.name;
    EXPECT_TRUE(openAfter) << c.name;
    EXPECT_FALSE(pressedAfter) << c.name;
    std::vector<SInt32> arrowStates;
    for (const controls::test::DrawnBox& box : *boxes)
      if (box.type == kBoxDropDownArrow) arrowStates.push_back(box.state);
    ASSERT_GE(arrowStates.size(), 2u) << c.name;
    EXPECT_EQ(arrowStates.front(), kBoxStatePressed) << c.name;
    EXPECT_EQ(arrowStates.back(), kBoxStateOff) << c.name;
    EXPECT_GE(boxesAtOpen, 1u) << c.name;
    delete control;
  }
}

// A view that counts the clicks it is given.
class CountingView : public VView {
 public:
  using VView::VView;
  bool Click(VClic* clic) override {
    ++clicks;
    return VView::Click(clic);
  }
  int clicks = 0;
};

TEST_F(DropDownLoopTest, AMouseDownInAnotherWindowDismissesAndReachesNobody) {
  auto other = MakeShownWindow(400, 300, 100, 100);
  auto* inOther = new CountingView(other.get());
  inOther->MoveTo(0, 0, false);
  inOther->ResizeTo(100, 100, false);
  // The owner window goes to the front first, so that the last check can tell whether the click
  // brought the other one forward.
  SelectWindow(window_->GetWindowRef());
  auto* control = MakeBound<OpeningDropDown>();
  OnWaits({[&] {
    // The point is 450 across and 350 down, inside the other window. The mouse-down ends the loop
    // at once, so the key events behind it are still queued and only the flush at closing removes
    // them.
    platform::sim::PostInput(mouseDown, 0, 0, Point{350, 450});
    PostKey(controls::test::kVirtualKeyG, 'g');
    platform::sim::PostInput(keyUp, 0, 0, Point{0, 0});
  }});
  Press(control, 20, 10, {});
  EXPECT_FALSE(control->IsListOpen());
  EXPECT_TRUE(control->IsDismissed());
  EXPECT_EQ(platform::CountQueuedEvents(), 0);
  EXPECT_EQ(inOther->clicks, 0);
  EXPECT_EQ(FrontWindow(), window_->GetWindowRef()) << "the other window was not brought forward";
}

TEST_F(DropDownLoopTest, AHiddenOrCoveredOwnerWindowClosesTheListWithin2TicksOfRest) {
  struct Case {
    const char* name;
    bool cover;
  };
  for (const Case c : {Case{"hidden", false}, Case{"covered", true}}) {
    // Declared outside the step so that the covering window still exists when the loop examines
    // the owner's uncovered region after the wait.
    std::unique_ptr<VWindow> cover;
    auto* control = MakeBound<OpeningDropDown>();
    UInt32 goneAt = 0;
    platform::sim::BeginResponderScript();  // no question may be asked
    OnWaits({[&] {
      goneAt = TickCount();
      if (c.cover)
        cover = MakeShownWindow(0, 0, 1000, 1000);
      else
        HideWindow(window_->GetWindowRef());
    }});
    Press(control, 20, 10, {});
    EXPECT_TRUE(control->IsDismissed()) << c.name;
    // The loop checks the owner window in the first pass without an event or a mouse movement,
    // ahead of the Responder's question. One wait is therefore the longest delay, and the script
    // sees no question.
    EXPECT_LE(TickCount() - goneAt, kDropLoopWaitTicks) << c.name;
    EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty()) << c.name;
    platform::sim::EndResponderScript();
    ShowWindow(window_->GetWindowRef());
    delete control;
  }
}

TEST_F(DropDownLoopTest, AnUntouchedListAsksTheResponderWithItsRowsAndTheDaemonsZeroDismisses) {
  auto* control = MakeBound<OpeningDropDown>();
  GiveRows({"one", "two"});
  // The daemon's policy: closed within one idle pass.
  OnWaits({});
  Press(control, 20, 10, {});
  // One wait without an event, with the mouse at rest and the owner visible, is enough to reach
  // the question, and the answer 0 closes the list.
  EXPECT_EQ(WaitsSoFar(), 1u);
  EXPECT_TRUE(control->IsDismissed());
  EXPECT_FALSE(control->IsListOpen());

  // A script keeps it open for one pass, then lets it go.
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(platform::QuestionKind::kTracking, kDropListQuestionSource,
                                platform::ItemAnswer(1));
  platform::sim::ExpectQuestion(platform::QuestionKind::kTracking, kDropListQuestionSource,
                                platform::ItemAnswer(0));
  // Drops the questions recorded so far, so that the count of 2 below covers this press alone.
  platform::sim::TakeAskedQuestions();
  OnWaits({});
  Press(control, 20, 10, {});
  EXPECT_EQ(WaitsSoFar(), 2u);
  EXPECT_TRUE(control->IsDismissed());
  EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
  EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
  const auto asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].source, kDropListQuestionSource);
  EXPECT_EQ(asked[0].texts, (std::vector<std::string>{"one", "two"}));
}

TEST_F(DropDownLoopTest, AnEditableDropDownOpensOnlyFromItsArrow) {
  auto* control = MakeBound<OpeningDropDown>();
  control->SetEditable(true);
  OnWaits({});
  // This press gives the control the focus, which creates the edit frame, and the same click is
  // then passed on to that frame instead of opening the list.
  Press(control, 20, 10, {});
  ASSERT_TRUE(control->IsTarget());
  ASSERT_NE(control->GetEditFrame(), nullptr);
  EXPECT_EQ(control->drops, 0);
  Press(control, 90, 10, {});
  EXPECT_EQ(control->drops, 1);
  EXPECT_EQ(control->fills, 1);
}

TEST_F(DropDownLoopTest, AChangeOfActivationClosesTheList) {
  auto* control = MakeBound<OpeningDropDown>();
  platform::sim::BeginResponderScript();
  // The change arrives inside the wait. The loop looks at listOpen again right after a wait
  // without an event and leaves before it would ask the Responder.
  OnWaits({[&] { control->ShowActivation(false); }});
  Press(control, 20, 10, {});
  EXPECT_FALSE(control->IsListOpen());
  EXPECT_TRUE(control->IsDismissed());
  EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
  // A closed list's control keeps its flags through activation changes.
  control->ShowActivation(true);
  EXPECT_TRUE(control->IsDismissed());
}

}  // namespace
