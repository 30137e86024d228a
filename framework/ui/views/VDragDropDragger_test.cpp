#include "framework/ui/views/VDragDropDragger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/views/VCursor.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "framework/ui/views/VDragScrap.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ui/Drag.h"

namespace {

using platform::sim::MouseStep;

std::vector<std::string>* gDropLog = nullptr;

std::string DropPoint(const VPoint& p) {
  return std::to_string(p.GetX()) + "," + std::to_string(p.GetY());
}

// A frame with an acceptance table (none until one is given) that logs its
// feedback and the drops it receives, with the 'TEXT' the drag carries.
class DropTestFrame : public VView {
 public:
  DropTestFrame(VView* parent, const VRect& rect, std::string name)
      : VView(parent, &rect), name(std::move(name)) {}
  VDragDropProperties* GetDragDropProperties() override { return table.get(); }
  void DrawDragFeedback(VDragger*, const VPoint& point, SInt32 phase, VPainter* painter,
                        void*) override {
    if (gDropLog) gDropLog->push_back(name + " " + std::to_string(phase) + " " + DropPoint(point));
    if (painter) painter->FrameRectCoords(0, 0, GetWidth(), GetHeight());
  }
  void ReceiveDrop(VDragger* dragger, const VPoint& point, void*) override {
    std::string text = "-";
    if (auto* drag = dynamic_cast<VDragDropDragger*>(dragger))
      if (Handle h = drag->GetScrap()->GetFlavorData('TEXT')) {
        text.assign(*h, size_t(GetHandleSize(h)));
        DisposeHandle(h);
      }
    if (gDropLog) gDropLog->push_back(name + " drop " + DropPoint(point) + " " + text);
  }
  // A table of one entry and the actions.
  void Accept(UInt8 drag, UInt8 drop, const char* flavor, UInt32 actions) {
    table = std::make_unique<VDragDropProperties>();
    table->AddFlavor(drag, drop, VStr<32>(flavor));
    table->AddActions(actions);
  }

  std::string name;
  std::unique_ptr<VDragDropProperties> table;
};

// Opens the dragger's mouse position to the tests.
class PlacedDragDropDragger : public VDragDropDragger {
 public:
  using VDragDropDragger::VDragDropDragger;
  void PlaceMouse(SInt32 h, SInt32 v) {
    fMouseH = h;
    fMouseV = v;
  }
};

class DragDropDraggerTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(RestartFrameworkWithViews());
    gDropLog = &log_;
    left_ = MakeShownWindow(40, 60, 300, 200);
    right_ = MakeShownWindow(400, 60, 300, 200);
    source_ = new DropTestFrame(left_.get(), VRect(10, 10, 100, 50), "S");
    source_->Accept(1, 0, "TEXT", 0);
    near_ = new DropTestFrame(right_.get(), VRect(10, 10, 100, 50), "N");
    near_->Accept(0, 1, "TEXT", 1);
    far_ = new DropTestFrame(right_.get(), VRect(10, 100, 100, 50), "F");
    far_->Accept(0, 1, "TEXT", 2);
    ASSERT_EQ(InstallTrackingHandler(VDragger::TrackingHandler, nullptr, nullptr), noErr);
  }
  void TearDown() override {
    for (auto* w : {left_.get(), right_.get()}) w->BeginDestroy();
    left_.reset();
    right_.reset();
    gDropLog = nullptr;
    platform::sim::ResetInputState();
    platform::sim::ResetDrags();
    ViewsTest::TearDown();
  }
  static MouseStep In(const VFrame* frame, SInt32 h, SInt32 v, bool down = true) {
    SInt32 oh, ov;
    frame->GetScreenOrigin(&oh, &ov);
    return {Point{SInt16(ov + v), SInt16(oh + h)}, down, 1};
  }
  static VClic ClickAt(SInt32 h, SInt32 v) {
    VClic clic;
    clic.Set(h, v);
    clic.released = false;
    return clic;
  }

  std::vector<std::string> log_;
  std::unique_ptr<VWindow> left_, right_;
  DropTestFrame* source_ = nullptr;
  DropTestFrame* near_ = nullptr;
  DropTestFrame* far_ = nullptr;
};

TEST_F(DragDropDraggerTest, EachWayInMakesItsOwnTable) {
  const VClic clic = ClickAt(5, 5);
  VDragDropDragger fromClick(source_, &clic, 21);
  EXPECT_EQ(fromClick.GetProperties(), nullptr);
  EXPECT_EQ(fromClick.GetDropActions(), 21u);
  EXPECT_TRUE(fromClick.GetFeedbackFlag());
  EXPECT_TRUE(fromClick.GetClipFlag());
  EXPECT_EQ(fromClick.GetAreaKind(), kDragAreaDragManager);
  EXPECT_NE(fromClick.GetDragRef(), nullptr);
  // Without a table of its own the source frame's answers.
  EXPECT_EQ(VDragDropDragger::DragTableOf(&fromClick), source_->table.get());

  VDragDropProperties described;
  described.AddFlavor(1, 0, VStr<32>("PICT"));
  VDragDropDragger fromPlugin(described.GetBlock(), 4, VPoint(10, 20), VPoint(50, 80));
  ASSERT_NE(fromPlugin.GetProperties(), nullptr);
  EXPECT_NE(fromPlugin.GetProperties()->GetBlock(), described.GetBlock());
  EXPECT_EQ(fromPlugin.GetProperties()->FindFlavor(VStr<32>("PICT")), 1);
  EXPECT_EQ(fromPlugin.GetTargetRect().GetLeft(), 10);
  EXPECT_EQ(fromPlugin.GetTargetRect().GetHeight(), 60);
  EXPECT_FALSE(fromPlugin.GetFeedbackFlag());
  EXPECT_FALSE(fromPlugin.GetClipFlag());
  EXPECT_EQ(fromPlugin.GetDragRef(), nullptr);
  VDragDropDragger noBlock(nullptr, 4);
  ASSERT_NE(noBlock.GetProperties(), nullptr);
  EXPECT_EQ(noBlock.GetProperties()->GetCount(), 0);
  EXPECT_TRUE(noBlock.GetTargetRect().IsEmpty());

  DragRef foreign = nullptr;
  ASSERT_EQ(NewDrag(&foreign), noErr);
  {
    VDragDropDragger fromOutside(foreign);
    EXPECT_EQ(fromOutside.GetDropActions(), 2u);
    EXPECT_EQ(fromOutside.GetProperties()->IsDragFlavor(VStr<32>("__SCRAP__")), 1);
    EXPECT_EQ(fromOutside.GetProperties()->IsDropFlavor(VStr<32>("__SCRAP__")), 0);
    EXPECT_FALSE(fromOutside.OwnsDrag());
  }
  // The drag is the sender's: still there.
  EXPECT_EQ(DisposeDrag(foreign), noErr);
}

// A drag from a click in the left window to the right one, through the Drag
// Manager and the framework's tracking handler: the far frame shares the
// flavour but no action and never sees the drag; the near one gets its
// feedback balanced (every enter undone by a leave) and then the drop.
TEST_F(DragDropDraggerTest, ADragManagerDragFindsTheFrameThatAcceptsIt) {
  const VClic clic = ClickAt(5, 5);
  VDragDropDragger dragger(source_, &clic, 1);
  dragger.SetLocator(new VDropFrameLocator);
  ASSERT_TRUE(dragger.GetScrap()->PutFlavor('TEXT', "hello", 5));
  platform::sim::QueueMousePath({In(source_, 5, 5), In(far_, 20, 20), In(near_, 30, 20),
                                 In(near_, 35, 22), In(near_, 40, 25, false)});
  dragger.TrackDrag();
  const auto at = [](SInt32 x, SInt32 y) { return DropPoint(VPoint(x, y)); };
  EXPECT_EQ(log_, (std::vector<std::string>{
                      "N 0 " + at(30, 20), "N 1 " + at(30, 20), "N 0 " + at(35, 22),
                      "N 1 " + at(35, 22), "N 0 " + at(40, 25),  // the release step
                      "N 1 " + at(40, 25), "N 0 " + at(40, 25),  // the end's last move
                      "N 1 " + at(40, 25), "N drop 40,25 hello"}));
  // A Drag Manager run leaves the outline to the Drag Manager.
  EXPECT_FALSE(dragger.GetFeedbackFlag());
  EXPECT_FALSE(dragger.GetClipFlag());
}

// Without a Drag Manager drag the same dragger runs in the framework's own
// loop: its outline and cursor 601 are shown while it runs, the target's
// feedback is drawn on the screen's painter, and the drop follows.
TEST_F(DragDropDraggerTest, WithoutADragTheOwnLoopShowsTheOutlineAndCursor) {
  const VClic clic = ClickAt(5, 5);
  VDragDropDragger dragger(source_, &clic, 1);
  dragger.SetDragRef(nullptr, true);
  dragger.SetDragShape(new VRegion(VRect(0, 0, 100, 50)));
  std::vector<SInt32> cursors;
  platform::sim::QueueMousePath({In(source_, 8, 5), In(near_, 30, 20), In(near_, 30, 20, false)});
  struct CursorSpy : VDropFrameLocator {
    std::vector<SInt32>* seen;
    VFrame* FindDropFrame(VDragger* drag, WindowRef window, const VPoint& point) override {
      seen->push_back(TheCursor()->GetCurrent());
      return VDropFrameLocator::FindDropFrame(drag, window, point);
    }
  };
  auto* spy = new CursorSpy;
  spy->seen = &cursors;
  dragger.SetLocator(spy);
  dragger.TrackDrag();
  EXPECT_EQ(log_, (std::vector<std::string>{"N 0 30,20", "N 1 30,20", "N drop 30,20 -"}));
  ASSERT_FALSE(cursors.empty());
  EXPECT_EQ(cursors.back(), kDragDropCursor);
  // The outline went along with the mouse: from the source's origin by the
  // whole movement.
  SInt32 sh, sv, nh, nv;
  source_->GetScreenOrigin(&sh, &sv);
  near_->GetScreenOrigin(&nh, &nv);
  EXPECT_EQ(dragger.GetDragShape()->GetLeft(), (nh + 30) - (sh + 5));
  EXPECT_EQ(dragger.GetDragShape()->GetTop(), (nv + 20) - (sv + 5));
  EXPECT_TRUE(dragger.GetFeedbackFlag());
}

// A drag from another program carries "__SCRAP__" and drop action 2; the
// form layer's receive handler wraps it and hands it to the frame that
// accepts it, which reads the data of the item that has it.
OSErr ReceiveForeignDrop(WindowRef window, void*, DragRef drag) {
  if (VDragger::GetDraggerFromDrag(drag) != nullptr) return noErr;
  VDragDropDragger dragger(drag);
  dragger.SetLocator(new VDropFrameLocator);
  Point mouse;
  GetDragMouse(drag, &mouse, nullptr);
  Rect content;
  GetWindowBounds(window, kWindowContentRgn, &content);
  VFrame* target =
      dragger.LocateFrame(window, VPoint(mouse.h - content.left, mouse.v - content.top));
  if (target == nullptr) return dragNotAcceptedErr;
  SInt32 h, v;
  target->GetScreenOrigin(&h, &v);
  DragDropInfo info;
  target->ReceiveDrop(&dragger, VPoint(mouse.h - h, mouse.v - v), &info);
  return noErr;
}

TEST_F(DragDropDraggerTest, ADragFromAnotherProgramNeedsScrapAndActionTwo) {
  ASSERT_EQ(InstallReceiveHandler(ReceiveForeignDrop, nullptr, nullptr), noErr);
  const std::vector<platform::sim::ForeignFlavor> flavors = {
      {1, 'PICT', {1, 2, 3}, 0, false},
      {2, 'TEXT', {'s', 'e', 'c', 'o', 'n', 'd'}, 0, false},
  };
  struct {
    const char* what;
    UInt8 drag;
    UInt8 drop;
    const char* flavor;
    UInt32 actions;
    OSErr result;
    std::vector<std::string> log;
  } cases[] = {
      {"scrap dropped, action 2", 0, 1, "__SCRAP__", 2 | 16, noErr, {"N drop 40,25 second"}},
      {"scrap dropped, other actions", 0, 1, "__SCRAP__", 1 | 16, dragNotAcceptedErr, {}},
      {"only text dropped", 0, 1, "TEXT", 2, dragNotAcceptedErr, {}},
      {"scrap only dragged", 1, 0, "__SCRAP__", 2, dragNotAcceptedErr, {}},
  };
  for (const auto& c : cases) {
    log_.clear();
    near_->Accept(c.drag, c.drop, c.flavor, c.actions);
    EXPECT_EQ(platform::sim::DeliverForeignDrag(flavors, {In(near_, 40, 25, false)}), c.result)
        << c.what;
    EXPECT_EQ(log_, c.log) << c.what;
  }
  EXPECT_EQ(platform::sim::CountLiveDrags(), 0u);
}

TEST_F(DragDropDraggerTest, TheScrapReadsTheDragItemByItem) {
  DragRef drag = nullptr;
  ASSERT_EQ(NewDrag(&drag), noErr);
  VDragDropDragger dragger(nullptr, 1);
  dragger.SetDragRef(drag, true);
  AddDragItemFlavor(drag, 1, 'TEXT', "one", 3, 0);
  AddDragItemFlavor(drag, 2, 'TEXT', "two", 3, 0);
  AddDragItemFlavor(drag, 2, 'PICT', "p", 1, 0);
  AddDragItemFlavor(drag, 3, 'utxt', "broken", 6, 0);
  AddDragItemFlavor(drag, 4, 'utxt', "fine", 4, 0);
  platform::sim::SetFlavorDataFails(drag, 3, 'utxt', true);
  VDragScrap* scrap = dragger.GetScrap();
  ASSERT_EQ(scrap, dragger.GetScrap());

  VLongArray types;
  scrap->GetFlavorTypes(types);
  ASSERT_EQ(types.GetCount(), 5);
  const OSType want[] = {'TEXT', 'TEXT', 'PICT', 'utxt', 'utxt'};
  for (SInt32 i = 0; i < 5; ++i) EXPECT_EQ(OSType(types.GetLongAt(i)), want[i]) << i;
  EXPECT_EQ(scrap->CountAvailableFlavors(), 5);

  const auto text = [](Handle h) {
    std::string s = h ? std::string(*h, size_t(GetHandleSize(h))) : "null";
    if (h) DisposeHandle(h);
    return s;
  };
  struct {
    OSType type;
    bool has;
    SInt32 size;
    std::string data;
  } cases[] = {
      {'TEXT', true, 3, "one"},   // the first item that has it
      {'PICT', true, 1, "p"},     // only the second has it
      {'utxt', true, 6, "null"},  // unreadable: no later item is tried
      {'JPEG', false, 0, "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scrap->HasFlavor(c.type), c.has);
    EXPECT_EQ(scrap->GetFlavorSize(c.type), c.size);
    EXPECT_EQ(text(scrap->GetFlavorData(c.type)), c.data);
  }
  ASSERT_TRUE(scrap->PutFlavor('hfs ', "x", 1));
  DragItemRef item = 0;
  ASSERT_EQ(GetDragItemReferenceNumber(drag, 5, &item), noErr);
  EXPECT_EQ(item, VDragScrap::kAddedFlavorItem);
  FlavorFlags flags = 99;
  ASSERT_EQ(GetFlavorFlags(drag, item, 'hfs ', &flags), noErr);
  EXPECT_EQ(flags, 0u);

  // Without a drag every answer is empty.
  VDragDropDragger none(nullptr, 1);
  VDragScrap* empty = none.GetScrap();
  empty->GetFlavorTypes(types);
  EXPECT_EQ(types.GetCount(), 0);
  EXPECT_FALSE(empty->HasFlavor('TEXT'));
  EXPECT_EQ(empty->GetFlavorData('TEXT'), nullptr);
  EXPECT_FALSE(empty->PutFlavor('TEXT', "x", 1));
}

// The own feedback on a painter over the whole screen: the outline and the
// target's feedback are drawn with the grey inverting pen, so each second
// drawing erases the first, and the target draws only where no window in
// front covers its own.
TEST_F(DragDropDraggerTest, FeedbackInvertsAndStaysInTheUncoveredContent) {
  // A window in front covering the right half of the near frame (its
  // structure starts one pixel left of the content).
  WindowRef cover = nullptr;
  const Rect coverBounds{50, 461, 300, 700};
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &coverBounds, &cover), noErr);
  ShowWindow(cover);

  GWorldPtr screen = MakeWorld(800, 400);
  VPainter painter(screen, true);
  const VClic clic = ClickAt(5, 5);
  PlacedDragDropDragger dragger(source_, &clic, 1);
  dragger.SetLocator(new VDropFrameLocator);
  dragger.SetDragShape(new VRegion(VRect(20, 300, 30, 20)));
  SInt32 h, v;
  near_->GetScreenOrigin(&h, &v);
  ASSERT_EQ(h, 410);
  dragger.PlaceMouse(h + 5, v + 5);
  DragDropInfo info;

  const UInt32 white = 0xFFFFFF;
  // Columns 405..415 (left of and into the frame) and 455..465 across the
  // cover's edge, on the frame's top row.
  const auto row = [&](SInt16 y, SInt16 from, SInt16 to) {
    return Picture(screen, white, y, from, SInt16(y + 1), to)[0];
  };
  dragger.BeginFeedback(&painter, &info);
  EXPECT_EQ(dragger.GetDragCursor(), kDragDropCursor);
  EXPECT_EQ(dragger.GetTarget(), near_);
  const std::string top = row(SInt16(v), 405, 415) + "|" + row(SInt16(v), 455, 465);
  EXPECT_EQ(top.substr(0, 5), "#####") << top;  // left of the frame
  EXPECT_NE(top.substr(5, 5), "#####") << top;
  EXPECT_NE(top.substr(11, 5), "#####") << top;
  EXPECT_EQ(top.substr(16), "#####") << top;  // covered: untouched

  dragger.DrawFeedback(&painter, false);
  EXPECT_NE(row(300, 18, 52), std::string(34, '#'));
  dragger.DrawFeedback(&painter, true);
  EXPECT_EQ(row(300, 18, 52), std::string(34, '#'));

  dragger.EndDrag(&painter, near_, &info);
  EXPECT_EQ(row(SInt16(v), 405, 465), std::string(60, '#'));
  EXPECT_EQ(log_.back(), "N drop 5,5 -");
  DisposeWindow(cover);
}

TEST_F(DragDropDraggerTest, DropAreasGrowByTheMarginsOfTheTable) {
  const VClic clic = ClickAt(5, 5);
  VDragDropDragger dragger(source_, &clic, 1);
  // Margins left 5, top 0, right 0, bottom 8, written as a plug-in would.
  const SInt32 margins[4] = {5, 0, 0, 8};
  std::memcpy(*near_->table->GetBlock() + 2, margins, sizeof margins);
  struct {
    const char* what;
    SInt32 h, v;
    VFrame* want;
  } cases[] = {
      {"inside", 50, 20, near_},
      {"in the left margin", 5, 20, near_},
      {"past the left margin", 4, 20, nullptr},
      {"in the bottom margin", 50, 67, near_},
      {"past the bottom margin", 50, 68, nullptr},
      {"above, no margin", 50, 9, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(right_->FindDropTargetAt(&dragger, VPoint(c.h, c.v)), c.want) << c.what;
  near_->SetVisible(false);
  EXPECT_EQ(right_->FindDropTargetAt(&dragger, VPoint(50, 20)), nullptr);
  near_->SetVisible(true);
  // A dragger of another kind carries no drop actions: never accepted.
  VDragger plain(source_, &clic);
  EXPECT_FALSE(near_->CanAcceptDrag(&plain, nullptr));
  EXPECT_TRUE(near_->CanAcceptDrag(&dragger, nullptr));
}

// The two drag cursors are our own images: the framework's 601 and the
// application's 9001 (the tool bar's), each 16 x 16 with its mask.
TEST_F(DragDropDraggerTest, TheDragCursorsAreInTheResources) {
  const char* application = std::getenv("Q7_RESOURCE_FILE");
  const char* framework = std::getenv("Q7_FRAMEWORK_RESOURCE_FILE");
  ASSERT_NE(application, nullptr);
  ASSERT_NE(framework, nullptr);
  const SInt16 files[] = {platform::OpenResFileAtPath(application, fsRdPerm),
                          platform::OpenResFileAtPath(framework, fsRdPerm)};
  struct {
    SInt16 id;
    SInt16 hotV, hotH;
  } cases[] = {{SInt16(kDragDropCursor), 0, 0}, {9001, 7, 7}};
  for (const auto& c : cases) {
    CursHandle handle = GetCursor(c.id);
    ASSERT_NE(handle, nullptr) << c.id;
    Cursor cursor;
    ASSERT_TRUE(CursorFromHandle(handle, &cursor)) << c.id;
    EXPECT_EQ(cursor.hotSpot.v, c.hotV) << c.id;
    EXPECT_EQ(cursor.hotSpot.h, c.hotH) << c.id;
    // Every drawn pixel lies inside the mask.
    for (int row = 0; row < 16; ++row)
      EXPECT_EQ(cursor.data[row] & ~cursor.mask[row], 0) << c.id << " row " << row;
  }
  for (SInt16 file : files)
    if (file > 0) CloseResFile(file);
}

}  // namespace
