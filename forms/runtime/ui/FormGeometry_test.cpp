// Form geometry on hand-built forms: panes and splitters (which objects a
// moved splitter or a moved form edge moves or grows, how far a splitter may
// go, a drag that follows a queued mouse path), the window size a form's
// size properties give, its smallest size, and the moves and measures of
// objects by reference.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormSizing.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "forms/runtime/ui/VPanesArray.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "language/commands/FormObjectRefs.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/ResetForTests.h"
#include "shell/Scheduler.h"
#include "shell/ui/WindowList.h"

namespace forms {
namespace {

using test::BuildForm;
using test::Obj;

// An object with a minimum width and a scroll bar of its own.
class SizedObject : public VFormObject {
 public:
  SizedObject(VFormContext* context, Handle record, SInt32 page, SInt16 minWidth, SInt16 bar)
      : VFormObject(context, record, page), minWidth_(minWidth), bar_(bar) {}
  SInt16 GetMinWidth() override { return minWidth_; }
  SInt16 GetVScrollBarWidth() override { return bar_; }

 private:
  SInt16 minWidth_, bar_;
};

// A context that records what a drag asks of the data-entry context, and
// the handler its window has while the splitter's click runs.
class DragContext : public VFormContext {
 public:
  DragContext() : VFormContext(nullptr, false) {}
  void SplitterTracking(bool end) override { trackingCalls.push_back(end); }
  void RunSplitterClick(VFormObject* splitter) override {
    clicks.push_back(FormObjectRecord::GetRect(splitter->GetObjectRecord()).left);
    WindowRef w = window != nullptr ? window->GetWindowRef() : nullptr;
    shell::WindowListEntry entry;
    if (shell::GetWindowListEntryCopy(w, &entry)) handlerDuringClick.push_back(entry.eventProc);
  }
  std::vector<bool> trackingCalls;
  std::vector<SInt32> clicks;
  std::vector<shell::WindowEventProc> handlerDuringClick;
};

Obj Splitter(const std::string& name, SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) {
  Obj o{name, top, left, bottom, right};
  o.kind = kVariableObject;
  o.displayKind = 29;
  return o;
}

void EventProcForTest(EventRecord*, void*) {}

class FormGeometryTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    ResetFormsRuntime();
    ResetFormObjectFactory();
    platform::sim::ResetInputState();
    context = new DragContext;
  }
  void TearDown() override {
    delete context;
    platform::sim::ResetInputState();
    ResetFormObjectFactory();
    EXPECT_EQ(LiveFormSlotCount(), 0);
    ViewsTest::TearDown();
  }
  void Load(const std::vector<std::vector<Obj>>& pages, SInt32 page = 1) {
    form = BuildForm(pages);
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(page);
  }
  Handle R(const std::string& name) {
    Str255 p;
    p[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), p + 1);
    return FindObjectByName(form, p);
  }
  VFormObject* O(const std::string& name) { return VFormObject::OfRecord(R(name)); }
  void Options(const std::string& name, UInt8 bits) {
    FormObjectRecord::resizeOptions::Set(R(name), bits);
  }
  std::vector<SInt16> RectOf(const std::string& name) {
    const Rect r = FormObjectRecord::GetRect(R(name));
    return {r.top, r.left, r.bottom, r.right};
  }
  // Gives the object of `name` a minimum width and a scroll bar.
  void Resize(const std::string& name, SInt16 minWidth, SInt16 bar) {
    Handle r = R(name);
    VFormObject* old = VFormObject::OfRecord(r);
    const SInt32 page = old->GetPageNumber();
    delete old;
    new SizedObject(context, r, page, minWidth, bar);
  }
  DragContext* context = nullptr;
  Handle form = nullptr;
};

TEST_F(FormGeometryTest, SplittersAreVariablesOfTheSplitterOrButtonKindsAndTallOnesAreVertical) {
  Load({{},
        {Splitter("tall", 0, 100, 200, 106), Splitter("square", 0, 0, 6, 6),
         Splitter("wide", 50, 0, 56, 200), Obj{"button", 0, 300, 40, 306, kVariableObject, 2},
         Obj{"press", 0, 400, 40, 406, kVariableObject, 2}, Obj{"rect", 0, 500, 40, 506},
         Splitter("hidden", 0, 600, 40, 606)}});
  VariableObjectRecord::standardAction::Set(R("button"), 16);
  VariableObjectRecord::standardAction::Set(R("press"), 1);
  FormObjectRecord::flags::Set(R("hidden"), FormObjectRecord::kHiddenFlag);
  struct {
    const char* name;
    bool splitter, vertical;
  } cases[] = {{"tall", true, true},    {"square", true, false}, {"wide", true, false},
               {"button", true, true},  {"press", false, false}, {"rect", false, false},
               {"hidden", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool vertical = true;
    EXPECT_EQ(IsPaneSplitter(R(c.name), &vertical), c.splitter);
    EXPECT_EQ(vertical, c.vertical);
    EXPECT_EQ(O(c.name)->IsPaneSplitter(&vertical), c.splitter);
  }
}

TEST_F(FormGeometryTest, SplittersCutThePageIntoPanesWithTheirIds) {
  // A vertical splitter down the middle, a horizontal one in its right half
  // and one outside every pane, which gets no id.
  Load({{},
        {Splitter("v", 0, 100, 500, 106), Splitter("h", 200, 106, 206, 32000),
         Splitter("out", -50, -50, -10, -44)}});
  // No margins: the bounded panes start 32000 wide and high.
  FormRecord::widthProperty::Set(form, 0);
  FormRecord::heightProperty::Set(form, 0);
  VPanesArray panes;
  EXPECT_EQ(BuildPanes(context, 1, panes, R("v"), true, false), 1);
  EXPECT_EQ(BuildPanes(context, 1, panes, R("out"), true, false), 0);
  ASSERT_EQ(panes.entries.size(), 3u);
  // Left and right of it bordering it (+1), below it cut off at its tip.
  struct Want {
    Rect r;
    SInt16 top, left, bottom, right;
  } want[] = {{{0, 0, 500, 100}, kFormTopEdgeId, kFormLeftEdgeId, kFormBottomEdgeId, 1},
              {{0, 106, 500, 32000}, kFormTopEdgeId, 1, kFormBottomEdgeId, kFormRightEdgeId},
              {{500, 0, 32000, 32000}, -1, kFormLeftEdgeId, kFormBottomEdgeId, kFormRightEdgeId}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const PaneEntry& p = panes.entries[i];
    EXPECT_TRUE(EqualRect(&p.rect, &want[i].r));
    EXPECT_EQ((std::vector<SInt16>{p.topEdge, p.leftEdge, p.bottomEdge, p.rightEdge}),
              (std::vector<SInt16>{want[i].top, want[i].left, want[i].bottom, want[i].right}));
  }
  SInt16 low = 0, high = 0;
  GetPaneLimits(panes, 1, &low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 32000);
  // The horizontal one cuts the right half: above and below border it.
  EXPECT_EQ(BuildPanes(context, 1, panes, R("h"), false, false), 1);
  GetPaneLimits(panes, 1, &low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 32000);
}

// A vertical splitter at 100..106 with a moving object at 150..200 beyond
// it: without push the object stops the splitter, with push it goes along.
TEST_F(FormGeometryTest, WithoutPushAMovingObjectStopsTheSplitterWithPushItIsPushed) {
  struct {
    bool push;
    std::vector<SInt16> splitter, mover;
  } cases[] = {
      {false, {0, 144, 200, 150}, {20, 150, 60, 200}},
      {true, {0, 200, 200, 206}, {20, 250, 60, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.push);
    Load({{}, {Splitter("s", 0, 100, 200, 106), Obj{"mover", 20, 150, 60, 200}}});
    Options("mover", kMovesHorizontally);
    MoveSplitterBy(O("s"), c.push, 100);
    EXPECT_EQ(RectOf("s"), c.splitter);
    EXPECT_EQ(RectOf("mover"), c.mover);
    delete context;
    context = new DragContext;
  }
}

TEST_F(FormGeometryTest, AGrowingObjectBeforeTheSplitterKeepsItsMinimumAndItsScrollBar) {
  Load({{}, {Splitter("s", 0, 100, 200, 106), Obj{"grower", 20, 10, 60, 90}}});
  Options("grower", kGrowsHorizontally);
  Resize("grower", 30, 16);
  MoveSplitterBy(O("s"), false, -100);
  EXPECT_EQ(RectOf("grower"), (std::vector<SInt16>{20, 10, 60, 56}));  // 46 = 30 + 16
  EXPECT_EQ(RectOf("s"), (std::vector<SInt16>{0, 66, 200, 72}));
  // A move of 0 does nothing.
  MoveSplitterBy(O("s"), false, 0);
  EXPECT_EQ(RectOf("s"), (std::vector<SInt16>{0, 66, 200, 72}));
}

// Growing objects left of a splitter on each page; the splitter on page 0
// reaches every page, the one on page 2 its page and page 0.
TEST_F(FormGeometryTest, ASplitterOnPageZeroMovesEveryPagesObjects) {
  struct {
    const char* splitter;
    SInt16 page0, page1, page2;
  } cases[] = {{"s0", 70, 70, 70}, {"s2", 70, 50, 70}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.splitter);
    std::vector<Obj> zero{Obj{"z", 10, 10, 20, 50}}, two{Obj{"p2", 50, 10, 60, 50}};
    (std::string(c.splitter) == "s0" ? zero : two)
        .push_back(Splitter(c.splitter, 0, 100, 200, 106));
    Load({zero, {Obj{"p1", 30, 10, 40, 50}}, two}, 2);
    for (const char* name : {"z", "p1", "p2"}) Options(name, kGrowsHorizontally);
    MoveSplitter(O(c.splitter), true, false, 20);
    EXPECT_EQ(RectOf("z")[3], c.page0);
    EXPECT_EQ(RectOf("p1")[3], c.page1);
    EXPECT_EQ(RectOf("p2")[3], c.page2);
    EXPECT_EQ(RectOf(c.splitter)[1], 120);
    delete context;
    context = new DragContext;
  }
}

TEST_F(FormGeometryTest, ASecondSplitterShieldsTheObjectsBehindIt) {
  Load({{},
        {Obj{"behind", 20, 10, 60, 40}, Splitter("inner", 0, 60, 200, 66),
         Obj{"between", 20, 70, 60, 90}, Splitter("s", 0, 100, 200, 106)}});
  Options("behind", kGrowsHorizontally);
  Options("between", kGrowsHorizontally);
  MoveSplitter(O("s"), true, false, 20);
  EXPECT_EQ(RectOf("behind"), (std::vector<SInt16>{20, 10, 60, 40}));
  EXPECT_EQ(RectOf("between"), (std::vector<SInt16>{20, 70, 60, 110}));
  EXPECT_EQ(RectOf("inner"), (std::vector<SInt16>{0, 60, 200, 66})) << "not pushed";
}

// The form's right edge moving as a window grows: objects anchored right
// move, growing ones grow, the others stay.
TEST_F(FormGeometryTest, AMovedFormEdgeFollowsTheResizingOptions) {
  Load({{},
        {Obj{"fixed", 0, 10, 10, 50}, Obj{"mover", 0, 60, 10, 90}, Obj{"grower", 20, 10, 30, 90}}});
  Options("mover", kMovesHorizontally);
  Options("grower", kGrowsHorizontally);
  MoveVerticalEdge(context, 100, 1, 30, -1);
  EXPECT_EQ(RectOf("fixed"), (std::vector<SInt16>{0, 10, 10, 50}));
  EXPECT_EQ(RectOf("mover"), (std::vector<SInt16>{0, 90, 10, 120}));
  EXPECT_EQ(RectOf("grower"), (std::vector<SInt16>{20, 10, 30, 120}));
  MoveHorizontalEdge(context, 100, 1, 30);
  EXPECT_EQ(RectOf("grower"), (std::vector<SInt16>{20, 10, 30, 120})) << "no vertical options";
}

// A drag along a queued mouse path: each step moves the splitter by the
// mouse's movement with the window's handler suspended, runs its click with
// the step as its value, and the registry is kept out for the whole drag.
TEST_F(FormGeometryTest, ADragFollowsTheMousePathStepByStep) {
  Load({{}, {Splitter("s", 0, 100, 200, 106), Obj{"grower", 20, 10, 60, 90}}});
  Options("grower", kGrowsHorizontally);
  context->SetFormWindow(new VFormWindow(nullptr, VWindow::kDocument, false, false, false));
  context->window->ResizeTo(400, 300, false);
  WindowRef ref = context->window->GetWindowRef();
  shell::InitWindowList();
  shell::SetWindowEventHandler(ref, EventProcForTest, nullptr);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(ref);
  auto global = [](SInt16 h) {
    Point p{100, h};
    LocalToGlobal(&p);
    return p;
  };
  platform::sim::QueueMousePath({{global(103), true, 1},
                                 {global(113), true, 1},
                                 {global(113), true, 1},
                                 {global(93), true, 1},
                                 {global(93), false, 1}});
  SetPort(saved);
  // Another process, which counts its turns: the drag gives it the
  // processor between its steps.
  shell::InitScheduler();
  static int turns = 0;
  turns = 0;
  ASSERT_NE(shell::NewProcessEntry(
                [] {
                  for (;;) {
                    ++turns;
                    shell::YieldToMainFiber();
                  }
                },
                1, 0, 0),
            0);
  TrackSplitter(O("s"), false);
  EXPECT_GE(turns, 3) << "the other process ran between the steps";
  EXPECT_EQ(RectOf("s"), (std::vector<SInt16>{0, 90, 200, 96}));
  EXPECT_EQ(RectOf("grower"), (std::vector<SInt16>{20, 10, 60, 80}));
  EXPECT_EQ(context->clicks, (std::vector<SInt32>{110, 90}));
  EXPECT_EQ(context->trackingCalls, (std::vector<bool>{false, true}));
  EXPECT_EQ(context->handlerDuringClick, (std::vector<shell::WindowEventProc>{nullptr, nullptr}));
  shell::WindowListEntry entry;
  ASSERT_TRUE(shell::GetWindowListEntryCopy(ref, &entry));
  EXPECT_EQ(entry.eventProc, &EventProcForTest) << "restored after each step";
  EXPECT_EQ(platform::sim::PendingMouseSteps(), 0u);
  shell::DisposeWindowList();
  shell::ResetForTests();
}

// The window size of a page from the form's size properties.
TEST_F(FormGeometryTest, TheWindowSizeFollowsTheSizeProperties) {
  struct {
    const char* what;
    SInt16 widthProperty;
    const char* sizeObject;
    UInt8 resizable, fixedWidth;
    SInt16 minWidth, maxWidth;
    SInt16 width;
  } cases[] = {
      {"a margin of 20", -20, "", 0, 0, 0, 32767, 220},
      {"a margin clamped when resizable", -20, "", 1, 0, 0, 150, 150},
      {"not clamped when fixed", -20, "", 1, 1, 0, 150, 220},
      {"not clamped when not resizable", -20, "", 0, 0, 0, 150, 220},
      {"a fixed size", 300, "", 0, 0, 0, 32767, 300},
      {"a maximum below the minimum is the minimum", -20, "", 1, 0, 400, 100, 400},
      {"the size object's right edge plus the margin", -20, "box", 0, 0, 0, 32767, 140},
      {"an absent size object: the extent plus 5", -20, "gone", 0, 0, 0, 32767, 205},
      {"an absent size object whatever the property", 300, "gone", 0, 0, 0, 32767, 205},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Load({{}, {Obj{"box", 10, 10, 50, 120}, Obj{"far", 60, 100, 90, 200}}});
    FormRecord::widthProperty::Set(form, c.widthProperty);
    Str255 name;
    name[0] = UInt8(std::strlen(c.sizeObject));
    std::memcpy(name + 1, c.sizeObject, name[0]);
    FormRecord::sizeObjectName::Set(form, name);
    FormRecord::resizable::Set(form, c.resizable);
    FormRecord::fixedWidth::Set(form, c.fixedWidth);
    FormRecord::minWidth::Set(form, c.minWidth);
    FormRecord::maxWidth::Set(form, c.maxWidth);
    SInt16 width = 0, height = 0;
    ComputeFormWindowSize(form, context->pageObjects, &width, &height);
    EXPECT_EQ(width, c.width);
    // The height keeps the record's own margin of 1.
    const std::string sizeObject = c.sizeObject;
    EXPECT_EQ(height, sizeObject == "box" ? 51 : sizeObject == "gone" ? 95 : 91);
    delete context;
    context = new DragContext;
  }
  // Only a form record has size properties.
  Load({{}, {Obj{"box", 10, 10, 50, 120}}});
  SInt16 width = 0;
  ComputeFormWindowSize(R("box"), context->pageObjects, &width, nullptr);
  EXPECT_EQ(width, 5);
}

TEST_F(FormGeometryTest, RelativeMovesKeepALinesDirectionAndGrowFromTheRightEdge) {
  Load({{}, {Obj{"box", 10, 10, 50, 120}, Obj{"line", 0, 0, 0, 0, kLineObject}}});
  bool changed = false;
  MoveObjectRecord(R("box"), Rect{0, 0, 0, 10}, false, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(RectOf("box"), (std::vector<SInt16>{10, 10, 50, 130}));
  MoveObjectRecord(R("box"), Rect{0, 0, 0, 0}, false, &changed);
  EXPECT_FALSE(changed);
  // A line drawn from bottom-left to top-right, set absolutely.
  MoveObjectRecord(R("line"), Rect{40, 10, 10, 60}, true, &changed);
  EXPECT_EQ(RectOf("line"), (std::vector<SInt16>{10, 10, 40, 60}));
  EXPECT_EQ(ShapeObjectRecord::lineDirection::Get(R("line")) & 0x06, 0x04);
  // Moved and lengthened to the right, it still rises.
  MoveObjectRecord(R("line"), Rect{5, 5, 0, 10}, false, &changed);
  EXPECT_EQ(RectOf("line"), (std::vector<SInt16>{15, 15, 45, 75}));
  EXPECT_EQ(ShapeObjectRecord::lineDirection::Get(R("line")) & 0x06, 0x04);
  // Its drawn bottom (the record's top) moved 40 down, past its top: it
  // turns over.
  MoveObjectRecord(R("line"), Rect{0, 0, 40, 0}, false, &changed);
  EXPECT_EQ(RectOf("line"), (std::vector<SInt16>{45, 15, 55, 75}));
  EXPECT_EQ(ShapeObjectRecord::lineDirection::Get(R("line")) & 0x06, 0x00);
}

TEST_F(FormGeometryTest, ReferencesMoveAndMeasureTheirObjectsOnEveryPage) {
  Load({{Obj{"b", 0, 0, 10, 10}},
        {Obj{"b", 20, 30, 40, 50}, Obj{"c", 0, 0, 5, 5}},
        {Obj{"b", 100, 5, 120, 25}}});
  Str255 b = {1, 'b'}, none = {1, 'x'};
  auto* ref = language::commands::VFormObjectRef::FromObjectName(b);
  auto* nothing = language::commands::VFormObjectRef::FromObjectName(none);
  Rect r;
  GetObjectsRectByReference(context, ref, &r);
  EXPECT_EQ((std::vector<SInt16>{r.top, r.left, r.bottom, r.right}),
            (std::vector<SInt16>{0, 0, 120, 50}));
  GetObjectsRectByReference(context, nothing, &r);
  EXPECT_EQ((std::vector<SInt16>{r.top, r.left, r.bottom, r.right}),
            (std::vector<SInt16>{0, 0, 0, 0}));
  MoveObjectsByReference(context, ref, Rect{1, 2, 0, 0}, false);
  GetObjectsRectByReference(context, ref, &r);
  EXPECT_EQ((std::vector<SInt16>{r.top, r.left, r.bottom, r.right}),
            (std::vector<SInt16>{1, 2, 121, 52}));
  EXPECT_EQ(RectOf("c"), (std::vector<SInt16>{0, 0, 5, 5}));
  MoveObjectsByReference(context, nothing, Rect{1, 2, 0, 0}, false);
  ref->Release();
  nothing->Release();
}

// The smallest width of a form with a margin of 20: fixed objects bound it,
// objects that move or grow with the edge do not (to their minimum).
TEST_F(FormGeometryTest, TheSmallestFormWidthIsBoundByTheFixedObjects) {
  Load({{},
        {Obj{"fixed", 0, 10, 10, 150}, Obj{"mover", 20, 200, 30, 260},
         Obj{"grower", 40, 10, 50, 250}},
        {Obj{"small", 0, 10, 10, 60}}});
  Options("mover", kMovesHorizontally);
  Options("grower", kGrowsHorizontally);
  Resize("grower", 100, 0);
  FormRecord::widthProperty::Set(form, -20);
  context->areaWidth = 300;
  EXPECT_EQ(GetMinimumFormWidth(context, 1), 170);
  EXPECT_EQ(GetMinimumFormWidth(context, 2), 80);
  EXPECT_EQ(GetMinimumWindowWidth(context), 170);
  EXPECT_EQ(context->currentPage, 1) << "the shown page is put back";
  // The minimum clamps unless the width is fixed; a maximum below it is
  // raised to it.
  FormRecord::minWidth::Set(form, 200);
  FormRecord::maxWidth::Set(form, 100);
  EXPECT_EQ(GetMinimumFormWidth(context, 1), 200);
  FormRecord::fixedWidth::Set(form, 1);
  EXPECT_EQ(GetMinimumFormWidth(context, 1), 170);
}

}  // namespace
}  // namespace forms
