// Drags between the views of one kit window, driven through the event
// handler's drag operations: who is asked, who is highlighted, who gets the
// data, and that the window's pixels and the handler's state are as before
// once the drag ends.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "debugger/ui/ADropDataHandler.h"
#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/AView.h"
#include "debugger/ui/AWindowDesc.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

namespace debugger::kitdragtest {

// Takes h first, the reverse of the v-first order in Point and Rect literals. At(170, 30) is thus
// inside T, whose bounds {10, 150, 60, 250} span h 150 to 250 and v 10 to 60.
Point At(SInt16 h, SInt16 v) {
  Point p;
  p.h = h;
  p.v = v;
  return p;
}

// Spells a flavor as its four characters, high byte first, so that the log can show it as text.
std::string FlavorText(OSType f) { return {char(f >> 24), char(f >> 16), char(f >> 8), char(f)}; }

// A view that says in the log what the drag asked of it.
class DragLogView : public AView {
 public:
  // The views of a test write to one log, each entry led by the view's name, so the order of calls
  // between views can be checked too.
  DragLogView(std::string name, std::vector<std::string>* log)
      : name_(std::move(name)), log_(log) {}

  // The flavors must be registered here, because DragOverViews turns an answer the drag does not
  // list into a refusal. The outline starts as the view's bounds, and the default feedback moves
  // it with the mouse.
  void BeginDrag(Point, ADropDataHandler* drag) override {
    Say("begin");
    for (OSType f : offers) drag->AddFlavor(f);
    drag->outline = bounds;
  }
  // The region arrives already set to the view's bounds. While the mouse stays inside it the view
  // is not asked again, so a narrower rectangle makes the handler ask sooner. An empty narrowTo
  // leaves the bounds in place.
  OSType AcceptDrag(Point, AView*, RgnHandle region, ADropDataHandler*) override {
    Say("accept");
    if (narrowTo.right > narrowTo.left) RectRgn(region, &narrowTo);
    return answer;
  }
  // The base call does the real drawing, so a highlight turned on but not off again shows up when
  // the pixels are compared.
  void ToggleDragHilite(ADropDataHandler* drag) override {
    Say("hilite");
    AView::ToggleDragHilite(drag);
  }
  void EraseDragHilite(RgnHandle) override { Say("erase"); }
  // The block is allocated here and stays valid through Drop; the handler then gives it back
  // through DisposeDragData. When this returns false nothing has been allocated, and the handler
  // calls neither of the two.
  bool GetDragData(OSType, Ptr* data, SInt32* size) override {
    Say("data");
    if (!givesData) return false;
    *data = NewPtr(Size(text.size()));
    std::memcpy(*data, text.data(), text.size());
    *size = SInt32(text.size());
    return true;
  }
  bool Drop(AView*, Point, Ptr data, SInt32 size, OSType flavor) override {
    // The data has no terminating zero, so the string is built from the size.
    Say("drop " + FlavorText(flavor) + " " + std::string(data, size_t(size)));
    return true;
  }
  void DisposeDragData(OSType flavor, Ptr data) override {
    Say("dispose");
    AView::DisposeDragData(flavor, data);
  }
  void EndDrag(Point, ADropDataHandler*) override { Say("end"); }

  std::vector<OSType> offers;
  // A view refuses every drag until a test gives it another answer.
  OSType answer = kRejectFlavor;
  Rect narrowTo = {0, 0, 0, 0};
  bool givesData = true;
  std::string text = "hello";

 private:
  void Say(const std::string& what) { log_->push_back(name_ + " " + what); }
  std::string name_;
  std::vector<std::string>* log_;
};

// A window of 300 by 200 with three views: S (the source) at the left, T to
// its right, and U below T's right end, overlapping it and later in the list.
class KitDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Top, left, bottom, right: local (0, 0) is global (40, 40), and the content is 200 high and
    // 300 wide.
    const Rect frame = {40, 40, 240, 340};
    window_ = NewCWindow(nullptr, &frame, reinterpret_cast<ConstStr255Param>("\x04Kit "), true, 0,
                         WindowRef(-1), false, 0);
    ASSERT_NE(window_, nullptr);
    desc_ = std::make_unique<AWindowDesc>();
    desc_->window = window_;
    desc_->handler = new AEventHandler(desc_.get());
    // The order counts: DragOverViews searches from the end of the list, so U wins where it
    // overlaps T, at h 200 to 250 and v 40 to 60.
    source_ = Add("S", {10, 10, 60, 110});
    target_ = Add("T", {10, 150, 60, 250});
    upper_ = Add("U", {40, 200, 90, 290});
    source_->offers = {kTextFlavor};
    // Something to XOR over, so that a frame left behind shows.
    SetPortWindowPort(window_);
    Rect all = {0, 0, 200, 300};
    Pattern gray;
    FillRect(&all, GetQDGlobalsGray(&gray));
  }
  void TearDown() override {
    platform::sim::ResetInputState();
    // The description refers to the window, so it is released while the window still exists.
    desc_.reset();
    DisposeWindow(window_);
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
  }

  DragLogView* Add(const char* name, const Rect& bounds) {
    auto* view = new DragLogView(name, &log_);
    // Owner and bounds are set by hand, as no Init is called. They are in place before the view
    // joins the list that hit testing walks.
    view->owner = desc_.get();
    view->bounds = bounds;
    EXPECT_GE(desc_->AddView(view, -1), 0);
    return view;
  }

  // Copies the window's whole pixel buffer, row bytes times height. A copy is needed because later
  // drawing changes the buffer that the base address points to.
  std::vector<UInt8> Pixels() {
    PixMapHandle pm = GetPortPixMap(GetWindowPort(window_));
    Rect r;
    GetPixBounds(pm, &r);
    const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
    return std::vector<UInt8>(base, base + size_t(GetPixRowBytes(pm)) * size_t(r.bottom - r.top));
  }

  AEventHandler& Handler() { return *desc_->handler; }

  Point Global(Point local) {
    // LocalToGlobal uses the current port, which must therefore be this window's. At(30, 30)
    // becomes global (70, 70).
    SetPortWindowPort(window_);
    LocalToGlobal(&local);
    return local;
  }

  // The handler holds no drag, and nothing of one is left on the window.
  void ExpectNoDrag(const std::vector<UInt8>& before) {
    EXPECT_EQ(Handler().drag, nullptr);
    EXPECT_EQ(Handler().dragSource, nullptr);
    EXPECT_EQ(Handler().nesting, 0);
    EXPECT_FALSE(desc_->tracking);
    EXPECT_EQ(desc_->capturedView, nullptr);
    // Compared inside EXPECT_TRUE so that a failure prints the message and not two whole pixel
    // buffers.
    EXPECT_TRUE(Pixels() == before) << "an outline or a highlight was left on the window";
  }

  WindowRef window_ = nullptr;
  std::unique_ptr<AWindowDesc> desc_;
  std::vector<std::string> log_;
  DragLogView* source_ = nullptr;
  DragLogView* target_ = nullptr;
  DragLogView* upper_ = nullptr;
};

// Each case gives the three views their answers, plays the moves and the release, and compares the
// full order of calls. A "hilite" entry is a toggle: the first turns the highlight on, the next
// turns it off.
TEST_F(KitDragTest, WhoIsAskedWhoIsHighlightedAndWhoGetsTheData) {
  struct Case {
    const char* what;
    OSType sourceAnswer, targetAnswer, upperAnswer;
    Rect targetNarrowsTo;
    bool sourceGivesData;
    std::vector<Point> moves;
    // EndViewDrag tracks this point before it drops, so a release away from the last move can
    // still change or lose the target.
    Point release;
    std::vector<std::string> log;
  };
  const OSType text = kTextFlavor, none = kRejectFlavor;
  // An empty rectangle, which AcceptDrag takes as no narrowing.
  const Rect whole = {0, 0, 0, 0};
  // In the narrowed case T keeps only h 150 to 200. At(190, 30) is inside and asks nobody; At(230,
  // 30) is outside, so T is erased and asked again. It was already the target, so its highlight is
  // not toggled. The release at the same point returns early from tracking, and TakeTarget then
  // adds the final erase and hilite.
  const Case cases[] = {
      {"the accepting view gets the data; moving inside it asks nobody",
       none,
       text,
       none,
       whole,
       true,
       {At(30, 30), At(170, 30), At(180, 30)},
       At(190, 20),
       {"S begin", "S accept", "T accept", "T hilite", "T erase", "T hilite", "S data",
        "T drop text hello", "S dispose", "S end"}},
      {"a flavor the source does not offer counts as refusal",
       none,
       kListRowFlavor,
       none,
       whole,
       true,
       {At(170, 30)},
       At(170, 30),
       {"S begin", "T accept", "S end"}},
      {"leaving the target's region asks the view under the mouse anew",
       none,
       text,
       none,
       whole,
       true,
       {At(170, 30), At(240, 20), At(130, 30), At(170, 30)},
       At(130, 100),
       {"S begin", "T accept", "T hilite", "T erase", "T hilite", "T accept", "T hilite", "T erase",
        "T hilite", "S end"}},
      {"a region the target narrowed: past it the target is asked again",
       none,
       text,
       none,
       {10, 150, 60, 200},
       true,
       {At(160, 30), At(190, 30), At(230, 30)},
       At(230, 30),
       {"S begin", "T accept", "T hilite", "T erase", "T accept", "T erase", "T hilite", "S data",
        "T drop text hello", "S dispose", "S end"}},
      {"released over the source, which takes its own flavor",
       text,
       none,
       none,
       whole,
       true,
       {At(30, 30)},
       At(40, 40),
       {"S begin", "S accept", "S hilite", "S erase", "S hilite", "S data", "S drop text hello",
        "S dispose", "S end"}},
      {"a source that gives no data still ends its drag",
       none,
       text,
       none,
       whole,
       false,
       {At(170, 30)},
       At(170, 30),
       {"S begin", "T accept", "T hilite", "T erase", "T hilite", "S data", "S end"}},
      {"the view on top is asked",
       none,
       text,
       text,
       whole,
       true,
       {At(220, 50)},
       At(220, 50),
       {"S begin", "U accept", "U hilite", "U erase", "U hilite", "S data", "U drop text hello",
        "S dispose", "S end"}},
      {"another view taking over turns the first one's highlight off",
       none,
       text,
       text,
       whole,
       true,
       {At(170, 30), At(270, 80)},
       At(270, 80),
       {"S begin", "T accept", "T hilite", "T erase", "T hilite", "U accept", "U hilite", "U erase",
        "U hilite", "S data", "U drop text hello", "S dispose", "S end"}},
      {"points outside the window are ignored; the last target keeps the drag",
       none,
       text,
       none,
       whole,
       true,
       {At(170, 30), At(400, 30), At(170, -3)},
       At(-5, 30),
       {"S begin", "T accept", "T hilite", "T erase", "T hilite", "S data", "T drop text hello",
        "S dispose", "S end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    source_->answer = c.sourceAnswer;
    target_->answer = c.targetAnswer;
    upper_->answer = c.upperAnswer;
    target_->narrowTo = c.targetNarrowsTo;
    source_->givesData = c.sourceGivesData;
    // Taken before the drag begins, as the picture the window must return to once it ends.
    const std::vector<UInt8> before = Pixels();

    Handler().BeginViewDrag(At(20, 20), source_);
    ASSERT_NE(Handler().drag, nullptr);
    EXPECT_EQ(Handler().dragSource, source_);
    EXPECT_EQ(Handler().nesting, 1);
    EXPECT_TRUE(desc_->tracking);
    for (const Point& p : c.moves) Handler().TrackViewDrag(p);
    // Has to be checked while the drag runs, since EndViewDrag erases the outline.
    EXPECT_FALSE(Pixels() == before) << "the outline follows the mouse";
    Handler().EndViewDrag(c.release);

    EXPECT_EQ(log_, c.log);
    ExpectNoDrag(before);
  }
}

TEST_F(KitDragTest, IdlePassesFollowTheHeldButtonAndTheReleaseDrops) {
  target_->answer = kTextFlavor;
  struct Case {
    const char* what;
    // When true, the last step of the path still holds the button, so the drag outlives the four
    // passes and only the event ends it.
    bool releaseByEvent;  // else the idle pass finds the button up
  } const cases[] = {{"released in an idle pass", false}, {"released by a mouse-up event", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    const std::vector<UInt8> before = Pixels();
    Handler().BeginViewDrag(At(20, 20), source_);
    // Each idle pass reads the button once: one step of the path each. The
    // pass reads the mouse before the button, so it sees the step before.
    platform::sim::SetMouse(Global(At(20, 20)), true);
    // The first pass sees the starting point, where the drag already is, and does nothing. The
    // second sees (30, 30) and asks S, the third (170, 30) and asks T. The fourth sees (180, 35),
    // still in T's region, and reads the last step's button.
    platform::sim::QueueMousePath({{Global(At(30, 30)), true, 1},
                                   {Global(At(170, 30)), true, 1},
                                   {Global(At(180, 35)), true, 1},
                                   {Global(At(180, 35)), c.releaseByEvent, 1}});
    // Stops early if the drag has ended, and is limited to the length of the path.
    for (int pass = 0; pass < 4 && Handler().drag; ++pass) Handler().Idle();
    if (c.releaseByEvent) {
      ASSERT_NE(Handler().drag, nullptr) << "the button is still held";
      EventRecord up{};
      up.what = mouseUp;
      // Events carry global points, while BeginViewDrag and TrackViewDrag take local ones.
      up.where = Global(At(180, 35));
      Handler().Dispatch(&up, desc_.get());
    }
    EXPECT_EQ(log_, (std::vector<std::string>{"S begin", "S accept", "T accept", "T hilite",
                                              "T erase", "T hilite", "S data", "T drop text hello",
                                              "S dispose", "S end"}));
    ExpectNoDrag(before);
  }
}

TEST_F(KitDragTest, TheOutlineFollowsTheMouseAndStaysPutOutsideTheWindow) {
  Handler().BeginViewDrag(At(20, 20), source_);
  // Borrowed from the handler, which deletes it in EndViewDrag; it must not be used after that
  // call.
  ADropDataHandler* drag = Handler().drag;
  ASSERT_NE(drag, nullptr);
  // Beginning a drag draws nothing; the first tracked move shows the outline.
  EXPECT_EQ(drag->outlineShown, 0);
  Handler().TrackViewDrag(At(60, 50));
  EXPECT_EQ(drag->outlineShown, 1);
  EXPECT_EQ(drag->lastPoint.h, 60);
  EXPECT_EQ(drag->lastPoint.v, 50);
  // Moved with the mouse: S's bounds shifted by (40, 30).
  EXPECT_EQ(drag->outline.left, 50);
  // S starts at left 10 and top 10, and the mouse goes from (20, 20) to (60, 50), hence 50 and 40.
  EXPECT_EQ(drag->outline.top, 40);
  const std::vector<UInt8> shown = Pixels();
  // The window's right and bottom edges are exclusive, so h 300 and v 200 are the first values
  // outside, as -1 is on the other two sides.
  for (const Point& outside : {At(300, 50), At(60, 200), At(-1, 50), At(60, -1)}) {
    Handler().TrackViewDrag(outside);
    EXPECT_EQ(drag->lastPoint.h, 60);
    EXPECT_EQ(drag->lastPoint.v, 50);
    EXPECT_EQ(drag->outline.left, 50);
    EXPECT_TRUE(Pixels() == shown);
  }
  Handler().EndViewDrag(At(60, 50));
}

TEST_F(KitDragTest, OneDragAtATimeAndNestingNeverBelowZero) {
  const std::vector<UInt8> before = Pixels();
  // Ending with no drag running changes nothing.
  Handler().EndViewDrag(At(20, 20));
  // With no drag to end, no view is called and nesting is not lowered below 0.
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(Handler().nesting, 0);

  // A second start while one runs is refused: the first drag's state and
  // its single count stay, and one end finishes it.
  Handler().BeginViewDrag(At(20, 20), source_);
  ADropDataHandler* first = Handler().drag;
  Handler().BeginViewDrag(At(170, 30), target_);
  EXPECT_EQ(Handler().drag, first);
  EXPECT_EQ(Handler().dragSource, source_);
  EXPECT_EQ(Handler().nesting, 1);
  Handler().EndViewDrag(At(20, 20));
  // The release is at the starting point, so tracking returns before any view is asked and no
  // outline was ever drawn. T's refused start leaves no entry either.
  EXPECT_EQ(log_, (std::vector<std::string>{"S begin", "S end"}));
  ExpectNoDrag(before);
}

TEST_F(KitDragTest, TheDropDataHandlerKeepsFlavorsRegionAndTarget) {
  // Used on its own, without the event handler, so each rule can be checked directly.
  ADropDataHandler drag(At(5, 6));
  EXPECT_EQ(drag.lastPoint.h, 5);
  EXPECT_EQ(drag.lastPoint.v, 6);
  EXPECT_EQ(drag.acceptedFlavor, kRejectFlavor);
  EXPECT_FALSE(drag.HasFlavor(kTextFlavor));
  drag.AddFlavor(kTextFlavor);
  drag.AddFlavor(kListRowFlavor);
  EXPECT_TRUE(drag.HasFlavor(kListRowFlavor));
  EXPECT_FALSE(drag.HasFlavor(kRejectFlavor));

  // Without a target no region holds, whatever it covers.
  const Rect r = {0, 0, 10, 10};
  RectRgn(drag.targetRegion, &r);
  // The point lies inside the region, so it is the missing target alone that makes the answer
  // false.
  EXPECT_FALSE(drag.IsInTargetRegion(At(5, 5)));
  OSType flavor = 0;
  EXPECT_EQ(drag.TakeTarget(&flavor), nullptr);
  // The flavor was set to 0 beforehand, which shows that TakeTarget writes it even when there is
  // no target.
  EXPECT_EQ(flavor, kRejectFlavor);
  EXPECT_TRUE(EmptyRgn(drag.targetRegion));

  drag.target = target_;
  drag.acceptedFlavor = kListRowFlavor;
  RectRgn(drag.targetRegion, &r);
  EXPECT_TRUE(drag.IsInTargetRegion(At(5, 5)));
  // The rectangle spans h 0 to 10 with the right edge excluded, so h 10 is already outside.
  EXPECT_FALSE(drag.IsInTargetRegion(At(10, 5)));
  EXPECT_EQ(drag.TakeTarget(&flavor), target_);
  EXPECT_EQ(flavor, kListRowFlavor);
  // Taking the target also switches its highlight off, which is where the erase and hilite entries
  // before each drop come from.
  EXPECT_EQ(log_, (std::vector<std::string>{"T erase", "T hilite"}));
  // Target, flavor and region are all reset, so the same target cannot be taken twice.
  EXPECT_EQ(drag.target, nullptr);
  EXPECT_EQ(drag.acceptedFlavor, kRejectFlavor);
  EXPECT_TRUE(EmptyRgn(drag.targetRegion));
}

}  // namespace debugger::kitdragtest
