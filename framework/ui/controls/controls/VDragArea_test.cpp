// The drag area: the grip box it draws, the drag request (-992) it sends up
// its parent chain for a click, answered by the first parent that handles
// it, the released click it leaves alone, its cursor and its copy.
#include "framework/ui/controls/controls/VDragArea.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/views/ScrollingForTests.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VPainter.h"

namespace drag_area_test {

using controls::test::DrawnBox;

// A view that answers the drag request with a given answer and records the
// clicks it was asked about; every other message climbs on.
class DragHandlingView : public VView {
 public:
  DragHandlingView(VView* parent, SInt32 answer) : VView(parent), answer_(answer) {}
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message != kMessageStartDrag || answer_ < 0)
      return VView::HandleMessage(sender, message, param);
    requests.push_back({sender, reinterpret_cast<VClic*>(param)});
    return answer_;
  }
  struct Request {
    VFrame* sender;
    VClic* clic;
  };
  std::vector<Request> requests;

 private:
  SInt32 answer_;  // -1: not handled here
};

class DragAreaTest : public controls::test::ControlsTest {};

TEST_F(DragAreaTest, AClickAsksTheParentChainAndAnswersWhatItSaid) {
  // answer of the inner view (-1: it does not handle -992), answer of the
  // outer one, the click's result, who was asked.
  struct Case {
    SInt32 inner, outer;
    bool handled;
    bool innerAsked, outerAsked;
  } cases[] = {
      {-1, -1, false, false, false},  // nobody up to the window: 0, not consumed
      {-1, 1, true, false, true},     // a grandparent starts the drag
      {1, 1, true, true, false},      // the first handler stops the climb
      {0, 1, false, true, false},     // its refusal is the answer
  };
  for (const Case& c : cases) {
    auto* outer = new DragHandlingView(host_, c.outer);
    auto* inner = new DragHandlingView(outer, c.inner);
    auto* grip = new VDragArea(inner, nullptr);
    grip->MoveTo(2, 2, false);
    grip->ResizeTo(8, 20, false);
    VClic clic;
    clic.Set(3, 4);
    clic.released = false;
    EXPECT_EQ(grip->Click(&clic), c.handled) << c.inner << " " << c.outer;
    ASSERT_EQ(inner->requests.size(), c.innerAsked ? 1u : 0u);
    ASSERT_EQ(outer->requests.size(), c.outerAsked ? 1u : 0u);
    for (const auto* view : {inner, outer})
      for (const auto& request : view->requests) {
        EXPECT_EQ(request.sender, grip);
        EXPECT_EQ(request.clic, &clic) << "the mouse-down itself is the param";
      }
    delete outer;
  }
}

TEST_F(DragAreaTest, AReleasedClickIsNotHandledAndAsksNobody) {
  auto* handler = new DragHandlingView(host_, 1);
  auto* grip = new VDragArea(handler, nullptr);
  VClic clic;
  clic.Set(1, 1);
  clic.released = true;
  EXPECT_FALSE(grip->ClickReleased(&clic));
  EXPECT_TRUE(handler->requests.empty());
}

TEST_F(DragAreaTest, DrawsTheGripOverItsFrameWithTheGripCursorAndCopiesAlike) {
  auto boxes = RecordBoxes();
  auto* grip = new VDragArea(host_, nullptr);
  grip->MoveTo(2, 2, false);
  grip->ResizeTo(8, 26, false);
  EXPECT_EQ(grip->GetCommand(), nullptr);
  EXPECT_TRUE(grip->IsCommandEnabled());
  EXPECT_EQ(grip->GetCursorId(), 9001);
  VPainter painter(MakeWorld(40, 40), true);
  grip->Draw(&painter);
  EXPECT_EQ(*boxes, (std::vector<DrawnBox>{{kBoxGrip, 0, 0, 0, 8, 26, false, ""}}));

  auto* other = new VView(host_);
  VFrame* copy = grip->Clone(other, 0);
  ASSERT_NE(dynamic_cast<VDragArea*>(copy), nullptr);
  EXPECT_EQ(copy->GetParent(), other);
  EXPECT_EQ(views::test::FrameBounds(copy), (std::vector<SInt32>{2, 2, 8, 26}));
  EXPECT_EQ(copy->GetCursorId(), 9001);
}

}  // namespace drag_area_test
