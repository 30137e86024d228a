// The form frame over a small hosted tree: a root view placed on the
// object's rectangle holding one frame 30 x 20 at (10, 5). Each frame notes
// the points that reach it; the methods of the frame (record method "grid")
// and of its sub-objects ("A" on clicks, "B" on clicks, double clicks and
// event 20, and "C" without a method) append each event they run to the
// interprocess variable vLog, A and B answering 7 and 9.
#include "forms/entry/ui/VFormFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/FrameScriptRefs.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/system/VPoint.h"
#include "framework/system/VShape.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VView.h"
#include "language/core/Expressions.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

namespace forms::form_frame_test {
namespace {

using test::BuildForm;
using test::Obj;

constexpr UInt32 Bit(int n) { return UInt32(1) << (n % 32); }

// What reached the hosted frames.
struct Seen {
  std::vector<std::string> calls;
  VPoint click{-1, -1};
  VPoint wheel{-1, -1};
  SInt16 wheelDelta = 0;
  VPoint tracked{-1, -1};
  SInt32 drawOriginH = -1, drawOriginV = -1;
  Rect drawClip = {0, 0, 0, 0};
  std::function<void()> onResign;
};

class NotingFrame : public VFrame {
 public:
  NotingFrame(VView* parent, const VRect& r, Seen* seen) : VFrame(parent, &r), seen_(seen) {}
  bool Click(VClic* clic) override {
    seen_->click = *clic;
    seen_->calls.push_back("click");
    return true;
  }
  void Draw(VPainter* painter) override {
    seen_->drawOriginH = painter->GetOriginX();
    seen_->drawOriginV = painter->GetOriginY();
    RgnHandle clip = NewRgn();
    GetClip(clip);
    GetRegionBounds(clip, &seen_->drawClip);
    DisposeRgn(clip);
    seen_->calls.push_back("draw");
  }

 private:
  Seen* seen_;
};

class NotingRoot : public VView {
 public:
  NotingRoot(VView* parent, Seen* seen) : VView(parent), seen_(seen) {}
  void MouseWheel(VClic* wheel) override {
    seen_->wheel = *wheel;
    seen_->wheelDelta = wheel->wheelDelta;
    seen_->calls.push_back("wheel");
  }
  void TrackMouse(const VPoint& point, bool entering) override {
    seen_->tracked = point;
    seen_->calls.push_back(entering ? "enter" : "within");
  }
  void MouseLeave() override { seen_->calls.push_back("leave"); }
  void BecomeTarget() override {
    VView::BecomeTarget();
    seen_->calls.push_back("become target");
  }
  void ResignTarget(VFrame* next) override {
    VView::ResignTarget(next);
    seen_->calls.push_back("resign target");
    if (seen_->onResign) seen_->onResign();
  }
  void Idle(bool) override { seen_->calls.push_back("idle"); }

 private:
  Seen* seen_;
};

// The list box's part a subclass plays: it hosts the tree and lets a test
// act at the start of each method run.
class TestFrame : public VFormFrame {
 public:
  using VFormFrame::VFormFrame;
  void Host(Seen* seen) {
    auto* root = new NotingRoot(context->GetOwnerFrame(), seen);
    root->SetActive(true);
    new NotingFrame(root, VRect(10, 5, 30, 20), seen);
    AdoptHostedFrame(root);
    PlaceFrame(root);
  }
  SInt32 RunObjectMethod(SInt32 event) override {
    if (beforeRun) {
      auto once = std::move(beforeRun);
      beforeRun = nullptr;
      once(event);
    }
    return VFormFrame::RunObjectMethod(event);
  }
  std::function<void(SInt32)> beforeRun;
};

VFormObject* MakeTestFrame(VFormContext* context, Handle record, SInt32 page) {
  return new TestFrame(context, record, page);
}

// The frame's events: click, double click, losing and getting focus, the
// mouse's enter, leave and move.
constexpr UInt32 kFrameMask = Bit(4) | Bit(14) | Bit(15) | Bit(35) | Bit(36) | Bit(37);

class FormFrameTest : public test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    FormObjectFactory().makers[size_t(FormObjectClass::kGrid)] = MakeTestFrame;
    platform::sim::ResetInputState();
  }

  SInt16 Logger(const std::string& name, SInt32 answer = 0) {
    std::vector<std::string> text = {"<>vLog:=<>vLog+\"" + name +
                                     "\"+VALUE AS TEXT(FORM EVENT)+\";\""};
    if (answer != 0) text.push_back("$0:=" + std::to_string(answer));
    return language::test::StorePackMethod(text);
  }

  // The list box "grid" at (20, 30)-(80, 150) of page 1, in a shown window
  // (content 300 x 200), opened, its tree hosted.
  TestFrame* Open() {
    auto* context = new saisierec(Structure());
    contexts.push_back(context);
    Handle form = BuildForm({{}, {Obj{"grid", 20, 30, 80, 150, kListBoxObject}}});
    Handle record = FormRecord::PageFirst(form, 1);
    const Size before = GetHandleSize(record);
    SetHandleSize(record, kListBoxRecordBytes);
    std::memset(*record + before, 0, kListBoxRecordBytes - before);
    Str255 name = {5, 'v', 'G', 'r', 'i', 'd'};
    ListBoxObjectRecord::variableName::Set(record, name);
    ListBoxObjectRecord::methodId::Set(record, Logger("grid"));
    ListBoxObjectRecord::eventMask1::Set(record, kFrameMask);
    ListBoxObjectRecord::eventMask2::Set(record, Bit(35) | Bit(36) | Bit(37));
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    ShowFormWindow(context, false, false, 300, 200);
    Send(context, kFormEventOpenForm);
    context_ = context;
    auto* frame = static_cast<TestFrame*>(VFormObject::OfRecord(record));
    EXPECT_NE(frame, nullptr);
    if (frame == nullptr) return nullptr;
    frame->Host(&seen_);
    idA_ = Logger("A", 7);
    idB_ = Logger("B", 9);
    frame->AddSubObjectRef(new VSubObjectScriptRef(P("A"), idA_, Bit(4), 0));
    frame->AddSubObjectRef(new VSubObjectScriptRef(P("B"), idB_, Bit(4) | Bit(13) | Bit(20), 0));
    frame->AddSubObjectRef(new VSubObjectScriptRef(P("C"), 0, Bit(4), 0));
    ClearLogVariable();
    seen_.calls.clear();
    return frame;
  }
  struct P {
    explicit P(const char* text) {
      bytes[0] = UInt8(std::strlen(text));
      std::memcpy(bytes + 1, text, bytes[0]);
    }
    operator ConstStr255Param() const { return bytes; }
    Str255 bytes;
  };
  Point Global(Point window) {
    const Rect content = Content(context_);
    return Point{SInt16(content.top + window.v), SInt16(content.left + window.h)};
  }
  SInt32 Result(TestFrame* frame, SInt16 id) {
    SInt32 result = -1;
    EXPECT_TRUE(frame->GetSubObjectResult(id, &result));
    return result;
  }

  saisierec* context_ = nullptr;
  Seen seen_;
  SInt16 idA_ = 0, idB_ = 0;
};

TEST_F(FormFrameTest, AFlushWithoutAContextRaisesNothingButClearsTheLastResults) {
  TestFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  // Without a context every sub-object with a method takes the event, then
  // the frame's own method.
  frame->RunObjectMethod(4);
  EXPECT_EQ(Log(), "A4;B4;grid4;");
  EXPECT_EQ(Result(frame, idA_), 7);
  EXPECT_EQ(Result(frame, idB_), 9);
  EXPECT_EQ(ListBoxObjectRecord::currentSubObject::Id(frame->GetObjectRecord()), 0)
      << "no sub-object's method runs any more";
  SInt32 none = 0;
  EXPECT_FALSE(frame->GetSubObjectResult(SInt16(idB_ + 100), &none));

  ClearLogVariable();
  frame->FlushFrameEvents();
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Result(frame, idA_), 0);
  EXPECT_EQ(Result(frame, idB_), 0);
}

TEST_F(FormFrameTest, TheClaimedContextChoosesWhichSubObjectsRun) {
  TestFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  struct Case {
    const char* what;
    UInt8 event;
    UInt8 kind;
    bool forB;
    const char* log;
  } cases[] = {
      {"every sub-object", 4, kScriptEverySubObject, false, "A4;B4;grid4;"},
      {"only B", 4, kScriptOneSubObject, true, "B4;grid4;"},
      {"only A", 4, kScriptOneSubObject, false, "A4;grid4;"},
      {"the frame alone", 4, kScriptFrameOnly, false, "grid4;"},
      // A double click reaches a set that has only the click as the click;
      // the frame's own mask has no double click either.
      {"a double click on A", 13, kScriptOneSubObject, false, "A4;grid4;"},
      {"a double click on B", 13, kScriptOneSubObject, true, "B13;grid4;"},
      {"the frame's own event", kFrameOwnEvent, kScriptEverySubObject, false, ""},
      // An event only a sub-object's set takes is raised for it alone.
      {"an event only B takes", 20, kScriptOneSubObject, true, "B20;"},
      {"that event for A", 20, kScriptOneSubObject, false, ""},
  };
  for (const Case& c : cases) {
    ClearLogVariable();
    frame->SetScriptContext(
        new VFrameScriptContext(c.event, c.kind, c.forB ? idB_ : idA_, nullptr));
    frame->FlushFrameEvents();
    EXPECT_EQ(Log(), c.log) << c.what;
    EXPECT_EQ(frame->GetScriptContext(), nullptr) << c.what << ": the claimed context goes";
    EXPECT_EQ(frame->GetEventStamp(), 0) << c.what;
  }
  // A context named by the frame's event: the frame's own event runs then.
  ClearLogVariable();
  frame->SetScriptContext(new VFrameScriptContext(kFrameOwnEvent, kScriptFrameOnly, 0, nullptr));
  frame->RunFrameEvent(35);
  EXPECT_EQ(Log(), "grid35;");
}

TEST_F(FormFrameTest, ANestedFrameEventHasItsOwnStampAndLeavesTheOuterContext) {
  TestFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  const PointerRecord columnA = language::test::MakeVariablePointerRecord("vColumnA");
  frame->SetScriptContext(new VFrameScriptContext(4, kScriptOneSubObject, idA_, &columnA));
  SInt32 outerStamp = -1, innerStamp = -1;
  bool contextKept = false;
  std::string outerSource, innerSource;
  const auto sourceName = [](TestFrame* f) {
    PointerRecord source;
    f->GetDataSource(source);
    const language::PointerTarget target = language::ReadPointerRecord(source);
    return std::string(reinterpret_cast<const char*>(target.name + 1), target.name[0]);
  };
  frame->beforeRun = [&](SInt32) {
    outerStamp = frame->GetEventStamp();
    outerSource = sourceName(frame);
    frame->beforeRun = [&](SInt32) {
      innerStamp = frame->GetEventStamp();
      innerSource = sourceName(frame);
    };
    // The same event as the outer one: only the context keeps A from it.
    frame->RunFrameEvent(4);
    contextKept = frame->GetScriptContext() != nullptr && frame->GetScriptContext()->claimed &&
                  frame->GetScriptContext()->stamp == outerStamp;
  };
  frame->FlushFrameEvents();
  // The nested event runs no sub-object: the context is the outer one's.
  EXPECT_EQ(Log(), "grid4;A4;grid4;");
  EXPECT_EQ(outerStamp, 1);
  EXPECT_EQ(innerStamp, 2);
  EXPECT_TRUE(contextKept);
  EXPECT_EQ(outerSource, "vColumnA") << "the claimed context's sub-object is the data source";
  EXPECT_EQ(innerSource, "vGrid") << "a nested event sees the frame's own variable";
  EXPECT_EQ(frame->GetScriptContext(), nullptr);
  EXPECT_EQ(sourceName(frame), "vGrid");
}

TEST_F(FormFrameTest, FocusGoesToTheHostedFrameAndLosingItRaisesOnlyWhenAsked) {
  TestFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  VFrame* root = frame->GetHostedFrame();
  EXPECT_TRUE(frame->CanHaveFocus());
  EXPECT_TRUE(frame->AcceptsFocus(1));

  frame->GotFocus(1);
  EXPECT_TRUE(root->IsTarget());
  EXPECT_EQ(Log(), "grid15;");
  EXPECT_EQ(frame->GetScriptContext(), nullptr);

  // Without raise: a flush the hosted frame runs while it resigns raises
  // nothing either, and the pending context stays for later.
  ClearLogVariable();
  seen_.onResign = [frame] {
    EXPECT_FALSE(frame->RaisesEvents());
    frame->FlushFrameEvents();
  };
  frame->SetScriptContext(new VFrameScriptContext(4, kScriptEverySubObject, 0, nullptr));
  EXPECT_TRUE(frame->LostFocus(false));
  EXPECT_FALSE(root->IsTarget());
  EXPECT_EQ(Log(), "");
  EXPECT_NE(frame->GetScriptContext(), nullptr);
  EXPECT_TRUE(frame->RaisesEvents());
  EXPECT_TRUE(frame->NeedsRedraw());

  frame->SetScriptContext(nullptr);
  seen_.onResign = nullptr;
  frame->GotFocus(1);
  ClearLogVariable();
  EXPECT_TRUE(frame->LostFocus(true));
  EXPECT_EQ(Log(), "grid14;");

  // An unclickable hosted frame takes neither clicks nor the focus.
  root->SetClickable(false);
  EXPECT_FALSE(frame->CanHaveFocus());
  EXPECT_FALSE(frame->HitTest(Point{40, 60}, -1));
  root->SetClickable(true);
  EXPECT_TRUE(frame->HitTest(Point{40, 60}, -1));
  // Outside data entry the frame refuses the focus.
  context_->entryAllowed = 0;
  EXPECT_FALSE(frame->AcceptsFocus(1));
}

TEST_F(FormFrameTest, MouseAndDrawingReachTheHostedFramesInTheirCoordinates) {
  TestFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  // The object's drawing rectangle starts at (30, 20) of the window; the
  // noting frame at (10, 5) of the root.
  VFrame* root = frame->GetHostedFrame();
  EXPECT_EQ(root->GetLeft(), 30);
  EXPECT_EQ(root->GetTop(), 20);
  EXPECT_EQ(root->GetWidth(), 120);
  EXPECT_EQ(root->GetHeight(), 60);

  // A click through the window's handler, 3 and 4 pixels into the frame.
  const Point global = Global(Point{29, 43});
  platform::sim::QueueMousePath({{global, true, 1}, {global, false, 1}});
  Send(context_, mouseDown, 0, 0, global);
  EXPECT_EQ(seen_.click.GetX(), 3);
  EXPECT_EQ(seen_.click.GetY(), 4);
  EXPECT_EQ(Log(), "grid15;") << "the click gave the frame the focus";

  EventRecord wheel{};
  wheel.what = kWheelEventKind;
  wheel.where = global;
  wheel.message = UInt32(UInt16(SInt16(-2)));
  ClearLogVariable();
  frame->DispatchWheel(wheel);
  EXPECT_EQ(seen_.wheel.GetX(), 13);
  EXPECT_EQ(seen_.wheel.GetY(), 9);
  EXPECT_EQ(seen_.wheelDelta, -2);

  frame->DispatchMouseEnter(Point{29, 43}, -1);
  EXPECT_EQ(seen_.tracked.GetX(), 13);
  EXPECT_EQ(seen_.tracked.GetY(), 9);
  frame->DispatchMouseMoved(Point{31, 50});
  EXPECT_EQ(seen_.tracked.GetX(), 20);
  EXPECT_EQ(seen_.tracked.GetY(), 11);
  frame->DispatchMouseLeave(Point{0, 0});
  EXPECT_EQ(Log(), "grid35;grid37;grid36;");

  // Drawing: the painter's origin at the frame, clipped to it.
  seen_.calls.clear();
  {
    SetPortWindowPort(context_->windowRef);
    VPainter painter(GetWindowPort(context_->windowRef), false);
    frame->Draw(&painter, false);
  }
  EXPECT_EQ(seen_.calls, std::vector<std::string>{"draw"});
  EXPECT_EQ(seen_.drawOriginH, 40);
  EXPECT_EQ(seen_.drawOriginV, 25);
  EXPECT_EQ(seen_.drawClip.left, 40);
  EXPECT_EQ(seen_.drawClip.top, 25);
  EXPECT_EQ(seen_.drawClip.right, 70);
  EXPECT_EQ(seen_.drawClip.bottom, 45);

  // A move takes the hosted frame along.
  const Rect moved = {30, 40, 90, 170};
  frame->MoveResize(FormObjectRecord::GetRect(frame->GetObjectRecord()), moved);
  EXPECT_EQ(root->GetLeft(), 40);
  EXPECT_EQ(root->GetTop(), 30);
  EXPECT_EQ(root->GetWidth(), 130);
  EXPECT_EQ(root->GetHeight(), 60);

  // Idle time goes to the tree, then the flush.
  seen_.calls.clear();
  frame->DispatchIdle();
  EXPECT_EQ(seen_.calls, std::vector<std::string>{"idle"});
}

}  // namespace
}  // namespace forms::form_frame_test
