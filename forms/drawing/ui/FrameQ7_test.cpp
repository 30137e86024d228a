#include "FrameQ7.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FormDrags.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/VFormObject_Array.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/ui/ExternalAreaGate.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/VUniString.h"
#include "framework/system/ExternalAreaEvents.h"
#include "framework/system/HostCallback.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VDragDropDragger.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VWindow.h"
#include "language/core/LangArrays.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Drag.h"
#include "platform/ui/Windows.h"
#include "shell/ui/ExternalWindows.h"
#include "shell/ui/WindowList.h"

namespace forms {
namespace {

using R = shell::DropRecord;
using platform::sim::MouseStep;

constexpr UInt32 kDragOverBit = 1u << kDragOverEvent;
constexpr UInt32 kDragActions = kObjectDropAction | 21;

// A form window of three fields on page 1: A (the source), B and C, C
// overlapping B's lower right; each takes and gives the objects' flavour.
class DropFramesTest : public test::FormWindowFixture {
 protected:
  void SetUp() override {
    FormWindowFixture::SetUp();
    ASSERT_EQ(InstallTrackingHandler(VDragger::TrackingHandler, nullptr, nullptr), noErr);
  }
  void TearDown() override {
    ForgetProperties();
    platform::sim::ResetDrags();
    FormWindowFixture::TearDown();
  }
  void ForgetProperties() {
    for (auto& p : properties_) ForgetFormSlotObject(p.get());
    properties_.clear();
  }
  // The windows and forms gone, ready for the next form.
  void Restart() {
    ForgetProperties();
    StopFormWindows();
    platform::sim::ResetDrags();
    StartFormWindows(false);
    ASSERT_EQ(InstallTrackingHandler(VDragger::TrackingHandler, nullptr, nullptr), noErr);
  }

  // The form, its window shown; methods[i] (0: none) is field i's.
  saisierec* Open(const std::vector<SInt16>& methods) {
    std::vector<test::Obj> page;
    const char* names[] = {"A", "B", "C"};
    const Rect rects[] = {{10, 10, 26, 100}, {40, 10, 56, 100}, {50, 60, 66, 150}};
    for (size_t i = 0; i < 3; ++i) {
      test::Obj o;
      o.name = names[i];
      o.kind = kFieldObject;
      o.top = rects[i].top;
      o.left = rects[i].left;
      o.bottom = rects[i].bottom;
      o.right = rects[i].right;
      o.methodId = i < methods.size() ? methods[i] : 0;
      o.mask1 = kDragOverBit;
      page.push_back(o);
    }
    saisierec* context = NewFormContext(&table, {{}, page}, false, 0);
    for (size_t i = 0; i < 3; ++i) {
      Handle record = Record(context, i);
      FieldObjectRecord::fieldNumber::Set(record, SInt16(i + 1));
      auto properties = std::make_unique<VDragDropProperties>();
      properties->AddFlavor(1, 1, VStr<32>("__OBJECTQ7__"));
      properties->AddActions(kObjectDropAction);
      FieldObjectRecord::dragProperties::Set(record, properties.get());
      properties_.push_back(std::move(properties));
    }
    ShowFormWindow(context, false, false, 200, 100);
    context->windowRef = context->window->GetWindowRef();
    return context;
  }
  static Handle Record(saisierec* context, size_t index) {
    Handle r = FormRecord::PageFirst(context->form, 1);
    while (index-- > 0 && r != nullptr) r = FormObjectRecord::next::GetHandle(r);
    return r;
  }
  static VFormObject* Object(saisierec* context, size_t index) {
    return VFormObject::OfRecord(Record(context, index));
  }
  // A point of the window (port coordinates) on the screen.
  static Point Global(saisierec* context, SInt16 h, SInt16 v) {
    const Rect content = Content(context);
    return Point{SInt16(content.top + v), SInt16(content.left + h)};
  }
  static MouseStep At(saisierec* context, SInt16 h, SInt16 v, bool down = true) {
    return {Global(context, h, v), down, 1};
  }
  static VClic ClickAt(SInt32 h, SInt32 v) {
    VClic clic;
    clic.Set(h, v);
    clic.released = false;
    return clic;
  }
  SInt16 Logger(const std::string& name, const std::string& extra = "") {
    std::vector<std::string> text = {"<>vLog:=<>vLog+\"" + name +
                                     "\"+VALUE AS TEXT(FORM EVENT)+\";\""};
    if (!extra.empty()) text.push_back(extra);
    return language::test::StorePackMethod(text);
  }

  std::vector<std::unique_ptr<VDragDropProperties>> properties_;
};

// Mouse paths from A: where the drag ends decides which method hears event
// 21, and the copy of the target's data-entry context names source and
// target, the target element (none for a field) and the drop position.
TEST_F(DropFramesTest, ADragFromAFieldRunsTheTargetsMethodAndFillsTheDropRecord) {
  struct Case {
    const char* what;
    SInt16 h, v;      // where the mouse is released
    bool refuseC;     // C's method answers 1 to event 21
    const char* log;  // what the methods heard, each step asking again
    int target;       // the field named as target, -1 nothing dropped
  } cases[] = {
      {"onto B alone", 30, 45, false, "B21;", 1},
      // Both B and C contain the point: both are asked, and C, later in the
      // page, decides.
      {"onto the overlap", 80, 52, false, "B21;C21;", 2},
      // C refuses: nothing is dropped, although B under it accepts.
      {"onto the overlap, C refusing", 80, 52, true, "B21;C21;", -1},
      {"outside every field", 180, 90, false, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLogVariable();
    // The form's table is table 3: a field's table number 0 names it.
    table.SetTableNumber(3);
    saisierec* context = Open({0, Logger("B"), Logger("C", c.refuseC ? "$0:=1" : "")});
    platform::sim::QueueMousePath({At(context, 20, 15), At(context, 40, 30), At(context, c.h, c.v),
                                   At(context, c.h, c.v, false)});
    bool started = false;
    shell::DropRecord* answer = StartObjectDrag(Object(context, 0), ClickAt(20, 15), kDragActions,
                                                nullptr, false, &started);
    EXPECT_TRUE(started);
    // The question is asked again at every step of the drag: the log holds
    // each expected entry, and nothing else.
    std::string log = Log();
    const std::string seen = log;
    for (const std::string entry : {"B21;", "C21;"}) {
      const bool expected = std::string(c.log).find(entry) != std::string::npos;
      EXPECT_EQ(log.find(entry) != std::string::npos, expected) << entry << " in " << seen;
      for (size_t at; (at = log.find(entry)) != std::string::npos;) log.erase(at, entry.size());
    }
    EXPECT_EQ(log, "") << seen;
    if (c.target < 0) {
      EXPECT_EQ(answer, nullptr);
      EXPECT_EQ(context->dropRecord.Byte(R::kPending), 0);
    } else {
      ASSERT_EQ(answer, &context->dropRecord);
      EXPECT_EQ(answer->Byte(R::kPending), 1);
      EXPECT_EQ(answer->Long(R::kTargetObject), FormSlotId(Record(context, size_t(c.target))));
      EXPECT_EQ(answer->Long(R::kSourceObject), FormSlotId(Record(context, 0)));
      EXPECT_EQ(answer->Long(R::kTargetElement), -1);
      EXPECT_EQ(answer->Long(R::kSourceElement), -1);
      const Point release = Global(context, c.h, c.v);
      EXPECT_EQ(answer->Word(R::kDropH), release.h);
      EXPECT_EQ(answer->Word(R::kDropV), release.v);
      // The identities: fields by number, table 0 naming the form's table.
      EXPECT_EQ(answer->Word(R::kSourceField), 1);
      EXPECT_EQ(answer->Word(R::kSourceReference + 2), 1);
      EXPECT_EQ(answer->Word(R::kTargetReference + 2), c.target + 1);
      EXPECT_EQ(answer->Word(R::kTargetReference + 4), 3);
      EXPECT_EQ(answer->Word(R::kSourceReference + 4), 3);
      EXPECT_EQ(answer->Word(R::kSourceTable), 0) << "as the record holds it";
    }
    // Every frame the drag made went with it.
    EXPECT_EQ(context->window->CountChildren(), 0);
    ASSERT_NO_FATAL_FAILURE(Restart());
  }
}

// A click released where it was pressed starts nothing; a drag dropped back
// on its own field at its own element changes no record.
TEST_F(DropFramesTest, AStillClickAndADropOnItselfLeaveTheRecordAlone) {
  saisierec* context = Open({Logger("A")});
  platform::sim::QueueMousePath({At(context, 20, 15), At(context, 20, 15, false)});
  bool started = true;
  EXPECT_EQ(
      StartObjectDrag(Object(context, 0), ClickAt(20, 15), kDragActions, nullptr, false, &started),
      nullptr);
  EXPECT_FALSE(started);

  platform::sim::QueueMousePath(
      {At(context, 20, 15), At(context, 40, 20), At(context, 50, 18), At(context, 50, 18, false)});
  // The answer is the window's copy, which the drop left as it was.
  EXPECT_EQ(
      StartObjectDrag(Object(context, 0), ClickAt(20, 15), kDragActions, nullptr, false, &started),
      &context->dropRecord);
  EXPECT_TRUE(started);
  EXPECT_EQ(context->dropRecord.Byte(R::kPending), 0);
  EXPECT_NE(Log().find("A21;"), std::string::npos) << "the source is asked as a target";
}

// The feedback frames the target with an exclusive-or pen: shown on entering
// and erased on leaving, the window's pixels are what they were.
TEST_F(DropFramesTest, FeedbackShownAndHiddenLeavesThePixelsAsTheyWere) {
  saisierec* context = Open({});
  SetPortWindowPort(context->windowRef);
  const auto pixels = [&] {
    std::vector<UInt16> out;
    for (SInt16 v = 34; v < 62; ++v)
      for (SInt16 h = 4; h < 106; ++h) {
        RGBColor c;
        GetCPixel(h, v, &c);
        out.push_back(c.red ^ c.green ^ c.blue);
      }
    return out;
  };
  const auto before = pixels();
  // Over B, then away and released over nothing.
  platform::sim::QueueMousePath({At(context, 20, 15), At(context, 30, 45), At(context, 32, 46),
                                 At(context, 180, 90), At(context, 180, 90, false)});
  EXPECT_EQ(
      StartObjectDrag(Object(context, 0), ClickAt(20, 15), kDragActions, nullptr, false, nullptr),
      nullptr);
  SetPortWindowPort(context->windowRef);
  EXPECT_EQ(pixels(), before);

  // The two modes one after the other, directly: shown, the frame changes
  // the pixels around B; hidden, they are back.
  std::vector<FrameQ7Ptr> frames;
  FrameQ7Object* frame = FindOrMakeObjectFrame(Record(context, 1), frames);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(FindOrMakeObjectFrame(Record(context, 1), frames), frame) << "found again";
  VPainter* painter = frame->GetPainter();
  ASSERT_NE(painter, nullptr);
  frame->DrawDragFeedback(nullptr, VPoint(5, 5), VDragDropDragger::kFeedbackEnter, painter,
                          nullptr);
  SetPortWindowPort(context->windowRef);
  EXPECT_NE(pixels(), before);
  frame->DrawDragFeedback(nullptr, VPoint(5, 5), VDragDropDragger::kFeedbackLeave, painter,
                          nullptr);
  frame->ReleasePainter();
  SetPortWindowPort(context->windowRef);
  EXPECT_EQ(pixels(), before);
  EXPECT_EQ(frame->targetRow, -1);
  frames.clear();
  EXPECT_EQ(context->window->CountChildren(), 0);
}

// The target's copy takes the source process's whole record (the bytes no
// side writes included) and then its own side. When the process that
// recorded the drag is gone (the running process's record is of another
// drag, and the window list names no live owner of the source window), the
// copy starts from zeros and names no source.
TEST_F(DropFramesTest, TheDropCopiesTheSourceProcessesWholeRecord) {
  saisierec* target = Open({});
  saisierec* other = Open({});
  shell::DropRecord& own = process_.dropRecord;
  own.Clear();
  own.SetByte(1, 0x5A);
  own.SetByte(184, 0xA5);
  struct Case {
    const char* what;
    SInt16 sourceProcess;  // the process the source window is registered to
    bool recordedHere;     // the running process's record is of this drag
    bool sourceNamed;
  } cases[] = {
      {"recorded by the running process", 0, true, true},
      {"a window of an ended process", 9, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::UnregisterAppWindow(other->windowRef);
    ASSERT_TRUE(shell::RegisterAppWindow(other->windowRef, c.sourceProcess, shell::kLayerDocument,
                                         nullptr, 0));
    target->dropRecord.Clear();
    FrameQ7Ptr source(new FrameQ7Object(Object(other, 0), other->window));
    const VClic click = ClickAt(5, 5);
    VDragDropDragger dragger(source.get(), &click, kDragActions);
    source->PrepareDrag(&dragger, click);
    EXPECT_EQ(own.Long(R::kSourceObject), FormSlotId(Record(other, 0)));
    EXPECT_EQ(own.Long(R::kDragReference), SInt32(dragger.GetRegistryId()));
    if (!c.recordedHere) own.SetLong(R::kDragReference, 0);
    std::vector<FrameQ7Ptr> frames;
    FrameQ7Object* frame = FindOrMakeObjectFrame(Record(target, 1), frames);
    ASSERT_NE(frame, nullptr);
    frame->targetRow = -1;
    frame->Drop(&dragger, static_cast<FrameQ7*>(source.get()));
    const shell::DropRecord& copy = target->dropRecord;
    EXPECT_EQ(copy.Byte(R::kPending), 1);
    EXPECT_EQ(copy.Long(R::kTargetObject), FormSlotId(Record(target, 1)));
    EXPECT_EQ(copy.Long(R::kSourceObject), c.sourceNamed ? FormSlotId(Record(other, 0)) : 0);
    EXPECT_EQ(copy.Byte(1), c.sourceNamed ? 0x5A : 0);
    EXPECT_EQ(copy.Byte(184), c.sourceNamed ? 0xA5 : 0);
  }
}

// A text drag needs the object's text editor with a selection under the
// click: a field that has not the focus, with nothing selected, drags
// nothing.
TEST_F(DropFramesTest, ATextDragWithoutAnEditorStartsNothing) {
  saisierec* context = Open({});
  platform::sim::QueueMousePath(
      {At(context, 20, 15), At(context, 40, 30), At(context, 40, 30, false)});
  bool started = true;
  EXPECT_EQ(
      StartObjectDrag(Object(context, 0), ClickAt(20, 15), kDragActions, nullptr, true, &started),
      nullptr);
  EXPECT_FALSE(started);
}

// A drag another program brings is received by a dragger of its own: a
// field that takes its flavour and action gets the drop, with no source;
// one that does not leaves it refused.
TEST_F(DropFramesTest, ADragFromAnotherProgramIsReceivedByTheFieldThatTakesIt) {
  ASSERT_EQ(InstallReceiveHandler(ReceiveDragFromElsewhere, nullptr, nullptr), noErr);
  saisierec* context = Open({0, Logger("B")});
  const std::vector<platform::sim::ForeignFlavor> flavors = {{1, 'TEXT', {'h', 'i'}, 0, false}};
  // The objects' flavour only: refused.
  EXPECT_EQ(platform::sim::DeliverForeignDrag(flavors, {At(context, 30, 45, false)}),
            dragNotAcceptedErr);
  EXPECT_EQ(context->dropRecord.Byte(R::kPending), 0);
  // B takes the flavour of drags from elsewhere and their action.
  auto* properties =
      static_cast<VDragDropProperties*>(FieldObjectRecord::dragProperties::Get(Record(context, 1)));
  ASSERT_NE(properties, nullptr);
  properties->AddFlavor(0, 1, VStr<32>("__SCRAP__"));
  properties->AddActions(kDragDropForeignAction);
  EXPECT_EQ(platform::sim::DeliverForeignDrag(flavors, {At(context, 30, 45, false)}), noErr);
  EXPECT_EQ(context->dropRecord.Byte(R::kPending), 1);
  EXPECT_EQ(context->dropRecord.Long(R::kTargetObject), FormSlotId(Record(context, 1)));
  EXPECT_EQ(context->dropRecord.Long(R::kSourceObject), 0) << "no source in this program";
  EXPECT_NE(Log().find("B21;"), std::string::npos);
  EXPECT_EQ(context->window->CountChildren(), 0);
  EXPECT_EQ(platform::sim::CountLiveDrags(), 0u);
  EXPECT_EQ(RemoveReceiveHandler(ReceiveDragFromElsewhere, nullptr), noErr);
}

// What the plug-in area's procedure answers to events 84 and 80, and what
// it saw of the drop record while it ran.
struct AreaScript {
  UInt16 answer84 = 0, answer80 = 0, answer83 = 0;
  std::string heard;
  SInt32 sourceObject = -1;
  // Feedback events: the block's mode and rectangle as heard; a rectangle
  // to leave in the block when its top is not 0.
  SInt16 mode = -1;
  Rect heardRect{0, 0, 0, 0};
  Rect leave{0, 0, 0, 0};
};
AreaScript& Area() {
  static AreaScript script;
  return script;
}
void AreaProcedure(void**, const unsigned char*, intptr_t, HostAreaEvent* event) {
  if (event->what == kAreaDragFeedbackEvent) {
    Area().heard += "83;";
    size_t size = 0;
    UInt8* block = AreaHostRecordFromMessage(event->message, &size);
    if (block == nullptr || size != AreaFeedbackBlock::kSize) return;
    AreaFeedbackBlock copy;
    std::memcpy(copy.bytes, block, size);
    Area().heardRect = copy.GetRect();
    Area().mode = SInt16(platform::ReadBE16(block + AreaFeedbackBlock::kMode));
    if (Area().leave.top != 0) {
      copy.Fill(0, 0, Area().leave, Point{0, 0}, 0);
      std::memcpy(block + AreaFeedbackBlock::kRect, copy.bytes + AreaFeedbackBlock::kRect, 8);
    }
    event->modifiers = Area().answer83;
    return;
  }
  if (event->what != kAreaDragEnterEvent && event->what != kAreaDragAcceptEvent) return;
  Area().heard += std::to_string(event->what) + ";";
  size_t size = 0;
  if (const UInt8* record = AreaHostRecordFromMessage(event->message, &size);
      record != nullptr && size == R::kSize)
    Area().sourceObject = SInt32(platform::ReadBE32(record + R::kSourceObject));
  event->modifiers = event->what == kAreaDragEnterEvent ? Area().answer84 : Area().answer80;
}

// A plug-in area is asked first (84), then, when its object accepts, for the
// acceptance (80): 'OK' and 'NO' decide, any other answer accepts only when
// the area left the word 0. The drop record is named by the message.
TEST_F(DropFramesTest, APlugInAreaDecidesThroughEvents84And80) {
  std::vector<test::Obj> page(2);
  page[0].name = "A";
  page[0].kind = kFieldObject;
  page[0].top = 10, page[0].left = 10, page[0].bottom = 26, page[0].right = 100;
  page[1].name = "vArea";
  page[1].kind = kVariableObject;
  page[1].displayKind = 11;
  page[1].top = 40, page[1].left = 10, page[1].bottom = 90, page[1].right = 150;
  saisierec* context = NewFormContext(&table, {{}, page}, false, 0);
  VariableObjectRecord::variableName::Set(Record(context, 1),
                                          reinterpret_cast<const UInt8*>("\x05vArea"));
  for (size_t i = 0; i < 2; ++i) {
    auto properties = std::make_unique<VDragDropProperties>();
    properties->AddFlavor(1, 1, VStr<32>("__OBJECTQ7__"));
    properties->AddActions(kObjectDropAction);
    if (i == 0) FieldObjectRecord::dragProperties::Set(Record(context, i), properties.get());
    if (i == 1) VariableObjectRecord::dragProperties::Set(Record(context, i), properties.get());
    properties_.push_back(std::move(properties));
  }
  ShowFormWindow(context, false, false, 200, 100);
  context->windowRef = context->window->GetWindowRef();
  // The area's procedure is named by the interprocess variable "vArea#",
  // read through the form's variable tables.
  VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
    return reinterpret_cast<VFormContext*>(provider)->GetVariableTable(scope);
  };
  VariableObjectRecord::scope::Set(Record(context, 1), 1);
  Put("vArea#", language::test::MakeLongint(RegisterAreaProcedure(AreaProcedure)),
      kInterprocessScope);

  FrameQ7Ptr source(new FrameQ7Object(Object(context, 0), context->window));
  const VClic click = ClickAt(5, 5);
  VDragDropDragger dragger(source.get(), &click, kDragActions);
  source->PrepareDrag(&dragger, click);
  std::vector<FrameQ7Ptr> frames;
  auto* area = dynamic_cast<FrameQ7PlugIn*>(FindOrMakeObjectFrame(Record(context, 1), frames));
  ASSERT_NE(area, nullptr) << "a plug-in area gets a plug-in frame";
  const struct {
    UInt16 answer84, answer80;
    bool accepted;
    UInt8 answered;
    const char* heard;
  } cases[] = {
      {kAreaAnswerOK, 0, true, 1, "84;"},
      {0, kAreaAnswerOK, true, 1, "84;80;"},
      {0, kAreaAnswerNO, false, 1, "84;80;"},
      {0, 0, true, 0, "84;80;"},
      {0, 5, false, 0, "84;80;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.answer84) + "/" + std::to_string(c.answer80));
    Area() = AreaScript{};
    Area().answer84 = c.answer84;
    Area().answer80 = c.answer80;
    EXPECT_EQ(area->CanAcceptDrag(&dragger, nullptr), c.accepted);
    EXPECT_EQ(area->areaAnswered, c.answered);
    EXPECT_EQ(Area().heard, c.heard);
    EXPECT_EQ(Area().sourceObject, FormSlotId(Record(context, 0)));
  }

  // The feedback. An area that answered draws its own through event 83:
  // after 'OK' the program frames the area (grey, exclusive-or: shown and
  // hidden leaves the pixels), not on a move, and the drag's feedback
  // rectangle is the one the area left in the block; another answer draws
  // nothing. An area that did not answer gets the object's frame.
  SetPortWindowPort(context->windowRef);
  const auto pixels = [&] {
    std::vector<UInt32> out;
    for (SInt16 v = 30; v < 100; ++v)
      for (SInt16 h = 0; h < 160; ++h) {
        RGBColor c;
        GetCPixel(h, v, &c);
        out.push_back((UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | (c.blue >> 8));
      }
    return out;
  };
  const auto before = pixels();
  VPainter* painter = area->GetPainter();
  ASSERT_NE(painter, nullptr);
  SInt32 originH = 0, originV = 0;
  area->GetScreenOrigin(&originH, &originV);
  const struct {
    const char* what;
    UInt8 answered;
    UInt16 answer83;
    SInt32 phase;
    bool asked, drawn;
  } feedback[] = {
      {"'OK', shown", 1, kAreaAnswerOK, VDragDropDragger::kFeedbackEnter, true, true},
      {"'OK' on a move", 1, kAreaAnswerOK, VDragDropDragger::kFeedbackMove, true, false},
      {"another answer", 1, 5, VDragDropDragger::kFeedbackEnter, true, false},
      {"no answer before", 0, kAreaAnswerOK, VDragDropDragger::kFeedbackEnter, false, true},
  };
  for (const auto& f : feedback) {
    SCOPED_TRACE(f.what);
    Area() = AreaScript{};
    Area().answer83 = f.answer83;
    Area().leave = Rect{50, 20, 60, 40};  // in the window
    area->areaAnswered = f.answered;
    area->targetRow = kNoDropRow;
    dragger.SetTargetRect(VRect(0, 0, 0, 0));
    area->DrawDragFeedback(&dragger, VPoint(30, 20), f.phase, painter, nullptr);
    SetPortWindowPort(context->windowRef);
    EXPECT_EQ(Area().heard, f.asked ? "83;" : "");
    if (f.asked) {
      EXPECT_EQ(Area().mode, f.phase);
      EXPECT_EQ(Area().heardRect.top, 40);
      EXPECT_EQ(Area().heardRect.right, 150);
    }
    EXPECT_EQ(pixels() != before, f.drawn);
    if (f.asked && f.answer83 == kAreaAnswerOK) {
      EXPECT_EQ(area->targetRow, -1);
      EXPECT_EQ(dragger.GetTargetRect().GetTop(), originV + 10);
      EXPECT_EQ(dragger.GetTargetRect().GetLeft(), originH + 10);
      EXPECT_EQ(dragger.GetTargetRect().GetWidth(), 20);
    } else if (f.asked) {
      EXPECT_EQ(area->targetRow, kNoDropRow) << "nothing recorded";
    }
    if (f.drawn) {
      area->DrawDragFeedback(&dragger, VPoint(30, 20), VDragDropDragger::kFeedbackLeave, painter,
                             nullptr);
      SetPortWindowPort(context->windowRef);
      EXPECT_EQ(pixels(), before);
    }
  }
  area->ReleasePainter();
  frames.clear();
  ResetAreaProceduresForTests();
  VariableAccessHooks().providerTable = nullptr;
}

// A scrollable area's elements are its rows of its line height from its
// first visible row, counted against its array: below the last row there is
// no element, and its rectangle is the space below. A drag onto a row names
// that element in the drop record.
TEST_F(DropFramesTest, AScrollableAreasRowsAreItsDropElements) {
  FormObjectFactory().makers[size_t(FormObjectClass::kArray)] = MakeArrayObject;
  VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
    return reinterpret_cast<VFormContext*>(provider)->GetVariableTable(scope);
  };
  LangValue three;
  NewLongintArrayValue(&three);
  for (SInt32 i = 1; i <= 3; ++i) ASSERT_TRUE(AppendArrayNumber(&three, i * 10));
  Put("aList", three, kInterprocessScope);
  std::vector<test::Obj> page(2);
  page[0].name = "A";
  page[0].kind = kFieldObject;
  page[0].top = 2, page[0].left = 120, page[0].bottom = 18, page[0].right = 190;
  page[1].name = "aList";
  page[1].kind = kVariableObject;
  page[1].displayKind = VariableObjectRecord::kScrollableAreaKind;
  page[1].top = 10, page[1].left = 10, page[1].bottom = 90, page[1].right = 100;
  // The area's variable and line height are set before its object is made.
  auto* context = new saisierec(&table);
  contexts.push_back(context);
  Handle form = test::BuildForm({{}, page});
  Handle list = FormObjectRecord::next::GetHandle(FormRecord::PageFirst(form, 1));
  VariableObjectRecord::variableName::Set(list, reinterpret_cast<const UInt8*>("\x05"
                                                                               "aList"));
  VariableObjectRecord::groupLineHeight::Set(list, 12);
  VariableObjectRecord::groupFirst::Set(list, 1);
  VariableObjectRecord::scope::Set(list, 1);  // an interprocess array
  context->BuildFormObjects(form);
  context->form = form;
  context->SetCurrentPage(1);
  for (size_t i = 0; i < 2; ++i) {
    auto properties = std::make_unique<VDragDropProperties>();
    properties->AddFlavor(1, 1, VStr<32>("__OBJECTQ7__"));
    properties->AddActions(kObjectDropAction);
    if (i == 0) FieldObjectRecord::dragProperties::Set(Record(context, i), properties.get());
    if (i == 1) VariableObjectRecord::dragProperties::Set(list, properties.get());
    properties_.push_back(std::move(properties));
  }
  ShowFormWindow(context, false, false, 200, 100);
  context->windowRef = context->window->GetWindowRef();
  auto* area = dynamic_cast<VFormObject_Array*>(Object(context, 1));
  ASSERT_NE(area, nullptr);
  const Rect content = area->GetContentRect();
  ASSERT_EQ(area->GetElementCount(), 3);

  const struct {
    SInt32 first;  // the first visible row (0: the first element)
    SInt16 v;      // a window point's vertical coordinate
    SInt32 element;
    SInt16 top, bottom;  // the answered rectangle's
  } cases[] = {
      {0, 15, 1, 11, 21}, {0, 30, 2, 23, 33},
      {0, 45, 3, 35, 45}, {0, 60, -1, 47, SInt16(content.bottom - 1)},  // below the last of 3 rows
      {1, 15, 2, 11, 21}, {2, 40, -1, 23, SInt16(content.bottom - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.v));
    area->SetFirstVisibleRow(c.first);
    Rect r{0, 0, 0, 0};
    EXPECT_EQ(GetDropElementAt(nullptr, list, false, Global(context, 50, c.v), &r), c.element);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.bottom, c.bottom);
    EXPECT_EQ(r.left, content.left + 1);
  }
  // A field has no elements.
  Rect unchanged{1, 2, 3, 4};
  EXPECT_EQ(
      GetDropElementAt(nullptr, Record(context, 0), false, Global(context, 150, 10), &unchanged),
      -1);
  EXPECT_EQ(unchanged.top, 1);

  area->SetFirstVisibleRow(0);
  platform::sim::QueueMousePath({At(context, 150, 10), At(context, 120, 20), At(context, 50, 30),
                                 At(context, 50, 31), At(context, 50, 31, false)});
  shell::DropRecord* answer =
      StartObjectDrag(Object(context, 0), ClickAt(150, 10), kDragActions, nullptr, false, nullptr);
  ASSERT_EQ(answer, &context->dropRecord);
  EXPECT_EQ(answer->Byte(R::kPending), 1);
  EXPECT_EQ(answer->Long(R::kTargetObject), FormSlotId(list));
  EXPECT_EQ(answer->Long(R::kTargetElement), 2);
  EXPECT_EQ(answer->Byte(R::kTargetReference), 1) << "a variable by name";
  EXPECT_EQ(answer->Byte(R::kTargetReference + 1), 2) << "interprocess";
  EXPECT_EQ(answer->Byte(R::kTargetReference + 2), 5);
  EXPECT_EQ(context->window->CountChildren(), 0);

  // The bar feedback: over a row it marks the row (grown by 1), below the
  // last row the space there; nothing else changes, and hiding it leaves
  // the pixels as they were.
  SetPortWindowPort(context->windowRef);
  const auto pixel = [](SInt16 h, SInt16 v) {
    RGBColor c;
    GetCPixel(h, v, &c);
    return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
  };
  const auto rows = [&](SInt16 from, SInt16 to) {
    std::vector<UInt32> out;
    for (SInt16 v = from; v < to; ++v)
      for (SInt16 h = 0; h < 110; ++h) out.push_back(pixel(h, v));
    return out;
  };
  const auto changed = [](const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
  };
  std::vector<FrameQ7Ptr> frames;
  FrameQ7Object* frame = FindOrMakeObjectFrame(list, frames);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->feedbackBits, DropFeedbackSetting()) << "the setting, when made";
  frame->feedbackBits = kDropFeedbackBar;
  VPainter* painter = frame->GetPainter();
  ASSERT_NE(painter, nullptr);
  const struct {
    const char* what;
    SInt16 v;  // in the window; the frame starts at (10, 10)
    SInt32 element;
    SInt16 barTop, barBottom;  // the rows the bar covers
  } bars[] = {
      {"over row 2", 30, 2, 22, 34},
      {"below the last row", 60, -1, 47, SInt16(content.bottom - 1)},
  };
  for (const auto& b : bars) {
    SCOPED_TRACE(b.what);
    const auto above = rows(0, b.barTop), inside = rows(b.barTop, b.barBottom),
               below = rows(b.barBottom, 100);
    frame->DrawDragFeedback(nullptr, VPoint(40, b.v - 10), VDragDropDragger::kFeedbackEnter,
                            painter, nullptr);
    SetPortWindowPort(context->windowRef);
    EXPECT_EQ(frame->targetRow, b.element);
    EXPECT_EQ(rows(0, b.barTop), above);
    EXPECT_EQ(rows(b.barBottom, 100), below);
    EXPECT_GT(changed(rows(b.barTop, b.barBottom), inside), inside.size() / 4);
    frame->DrawDragFeedback(nullptr, VPoint(40, b.v - 10), VDragDropDragger::kFeedbackLeave,
                            painter, nullptr);
    SetPortWindowPort(context->windowRef);
    EXPECT_EQ(rows(b.barTop, b.barBottom), inside);
  }
  frame->ReleasePainter();
  frames.clear();
  EXPECT_EQ(context->window->CountChildren(), 0);
  VariableAccessHooks().providerTable = nullptr;
}

TEST(PointInDropRectTest, TheMarginsGrowTheRectangle) {
  VDragDropProperties none;
  VDragDropProperties takes;
  takes.AddFlavor(0, 1, VStr<32>("TEXT"));
  const Rect r{10, 10, 20, 30};
  struct {
    const VDragDropProperties* properties;
    Point point;
    bool inside;
  } cases[] = {
      {nullptr, {15, 15}, false},                            // no properties
      {&none, {15, 15}, false},                              // they take nothing
      {&takes, {15, 15}, true},   {&takes, {10, 10}, true},  // the top-left corner is inside
      {&takes, {20, 15}, false},                             // the bottom edge is not
      {&takes, {15, 30}, false},                             // nor the right one
      {&takes, {9, 15}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PointInDropRect(c.properties, r, c.point), c.inside) << c.point.v << "," << c.point.h;
}

TEST(IsDraggableObjectTest, KindsDisplayKindsAndFlavours) {
  VDragDropProperties out;
  out.AddFlavor(1, 0, VStr<32>("__OBJECTQ7__"));
  VDragDropProperties inOnly;
  inOnly.AddFlavor(0, 1, VStr<32>("__OBJECTQ7__"));
  struct {
    const char* what;
    UInt8 kind;
    UInt8 display;
    VDragDropProperties* properties;
    bool excludeHList;
    bool draggable;
  } cases[] = {
      {"field dragging out", kFieldObject, 0, &out, false, true},
      {"field only taking drops", kFieldObject, 0, &inOnly, false, false},
      {"field without properties", kFieldObject, 0, nullptr, false, false},
      {"variable", kVariableObject, 0, &out, false, true},
      {"plug-in area", kVariableObject, 11, &out, false, false},
      {"hierarchical list", kVariableObject, 23, &out, false, true},
      {"hierarchical list, excluded", kVariableObject, 23, &out, true, false},
      {"rectangle", kRectObject, 0, &out, false, false},
  };
  for (const auto& c : cases) {
    Handle record = c.kind == kFieldObject      ? NewFieldObjectRecord()
                    : c.kind == kVariableObject ? NewVariableObjectRecord()
                                                : NewRectObjectRecord();
    FormObjectRecord::kind::Set(record, c.kind);
    if (c.kind == kFieldObject) FieldObjectRecord::dragProperties::Set(record, c.properties);
    if (c.kind == kVariableObject) {
      VariableObjectRecord::displayKind::Set(record, c.display);
      VariableObjectRecord::dragProperties::Set(record, c.properties);
    }
    EXPECT_EQ(IsDraggableObject(record, c.excludeHList), c.draggable) << c.what;
    DisposeHandle(record);
  }
  ForgetFormSlotObject(&out);
  ForgetFormSlotObject(&inOnly);
}

// What an external window's area answers and heard.
struct WindowAreaScript {
  UInt16 answer80 = 0, answer83 = 0, answer81 = 0;
  std::string heard;
  UInt32 when81 = 0;
  Rect leave83{0, 0, 0, 0};  // left in the feedback block when its top is not 0
  Rect leave81{0, 0, 0, 0};  // left in the rectangle of event 81 likewise
};
WindowAreaScript& WindowArea() {
  static WindowAreaScript script;
  return script;
}

void WriteRect(UInt8* at, const Rect& r) {
  platform::WriteBE16(at, UInt16(r.top));
  platform::WriteBE16(at + 2, UInt16(r.left));
  platform::WriteBE16(at + 4, UInt16(r.bottom));
  platform::WriteBE16(at + 6, UInt16(r.right));
}

void WindowAreaEvent(void*, shell::ExternalAreaState* state, SInt16) {
  auto& script = WindowArea();
  const UInt16 what = ExternalAreaEvent.what;
  if (what == shell::kAreaCreate) {
    state->areaReference = 9;
    return;
  }
  if (what != kAreaDragAcceptEvent && what != kAreaDragFeedbackEvent &&
      what != kAreaDragFeedbackRectEvent)
    return;
  script.heard += std::to_string(what) + ";";
  size_t size = 0;
  UInt8* bytes = AreaHostRecordFromMessage(ExternalAreaEvent.message, &size);
  if (what == kAreaDragAcceptEvent) {
    ExternalAreaEvent.modifiers = size == R::kSize ? script.answer80 : 0;
  } else if (what == kAreaDragFeedbackEvent) {
    if (bytes != nullptr && size == AreaFeedbackBlock::kSize && script.leave83.top != 0)
      WriteRect(bytes + AreaFeedbackBlock::kRect, script.leave83);
    ExternalAreaEvent.modifiers = script.answer83;
  } else {
    script.when81 = ExternalAreaEvent.when;
    if (bytes != nullptr && size == 8 && script.leave81.top != 0) WriteRect(bytes, script.leave81);
    ExternalAreaEvent.modifiers = script.answer81;
  }
}

// A plug-in's window is asked with event 80 ('OK' accepts, 'NO' refuses,
// both marking the answer; anything else refuses). Once it answered, its
// feedback is event 83: after 'OK' the program draws nothing and the drag's
// feedback rectangle is the block's; otherwise event 81 follows, and when
// the area leaves its modifiers 0 the program frames the rectangle it left
// (not on a move); showing and hiding leaves the pixels.
TEST_F(DropFramesTest, AnExternalWindowDecidesThroughEvents80And83And81) {
  auto& hooks = shell::CurrentExternalWindowHooks();
  hooks.findPluginRoutine = [](ConstStr255Param, SInt16* number, SInt16* resId) {
    *number = 1;
    *resId = 500;
    return true;
  };
  hooks.newAreaRecord = [](SInt16) -> void* { return new int(0); };
  hooks.disposeAreaRecord = [](void* r) { delete static_cast<int*>(r); };
  hooks.sendAreaEvent = WindowAreaEvent;
  WindowArea() = WindowAreaScript{};
  const Rect bounds{100, 300, 200, 420};
  WindowRef window = shell::OpenExternalWindow(reinterpret_cast<const UInt8*>("\005Chart"), &bounds,
                                               nullptr, 8, false);
  ASSERT_NE(window, nullptr);
  saisierec* context = Open({});
  FrameQ7Ptr source(new FrameQ7Object(Object(context, 0), context->window));
  const VClic click = ClickAt(5, 5);
  VDragDropDragger dragger(source.get(), &click, kDragActions);
  source->PrepareDrag(&dragger, click);
  FrameQ7Ptr frame(new FrameQ7External(window, 9, nullptr));
  auto* external = static_cast<FrameQ7External*>(frame.get());

  const struct {
    UInt16 answer;
    bool accepted;
    UInt8 answered;
  } accepts[] = {{kAreaAnswerOK, true, 1}, {kAreaAnswerNO, false, 1}, {0, false, 0}, {7, false, 0}};
  for (const auto& c : accepts) {
    SCOPED_TRACE(c.answer);
    WindowArea() = WindowAreaScript{};
    WindowArea().answer80 = c.answer;
    EXPECT_EQ(external->CanAcceptDrag(&dragger, nullptr), c.accepted);
    EXPECT_EQ(external->areaAnswered, c.answered);
    EXPECT_EQ(WindowArea().heard, "80;");
  }

  SetPortWindowPort(window);
  const auto pixels = [&] {
    std::vector<UInt32> out;
    for (SInt16 v = 0; v < 100; ++v)
      for (SInt16 h = 0; h < 120; ++h) {
        RGBColor c;
        GetCPixel(h, v, &c);
        out.push_back((UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | (c.blue >> 8));
      }
    return out;
  };
  const auto before = pixels();
  VPainter* painter = frame->GetPainter();
  ASSERT_NE(painter, nullptr);
  SInt32 originH = 0, originV = 0;
  frame->GetScreenOrigin(&originH, &originV);
  const struct {
    const char* what;
    UInt8 answered;
    UInt16 answer83, answer81;
    SInt32 phase;
    const char* heard;
    bool drawn;
    SInt16 rectTop;  // the drag's feedback rectangle's, in the window; -1: unchanged
  } feedback[] = {
      {"'OK' to 83", 1, kAreaAnswerOK, 0, VDragDropDragger::kFeedbackEnter, "83;", false, 10},
      {"81 left 0", 1, 0, 0, VDragDropDragger::kFeedbackEnter, "83;81;", true, 20},
      {"81 left 0, a move", 1, 0, 0, VDragDropDragger::kFeedbackMove, "83;81;", false, 20},
      {"81 answered", 1, 0, 3, VDragDropDragger::kFeedbackEnter, "83;81;", false, 20},
      {"no answer before", 0, kAreaAnswerOK, 0, VDragDropDragger::kFeedbackEnter, "", false, -1},
  };
  for (const auto& f : feedback) {
    SCOPED_TRACE(f.what);
    WindowArea() = WindowAreaScript{};
    WindowArea().answer83 = f.answer83;
    WindowArea().answer81 = f.answer81;
    WindowArea().leave83 = Rect{10, 10, 30, 50};
    WindowArea().leave81 = Rect{20, 20, 40, 60};
    external->areaAnswered = f.answered;
    dragger.SetTargetRect(VRect(0, 0, 0, 0));
    frame->DrawDragFeedback(&dragger, VPoint(30, 20), f.phase, painter, nullptr);
    SetPortWindowPort(window);
    EXPECT_EQ(WindowArea().heard, f.heard);
    if (std::string(f.heard) == "83;81;") {
      EXPECT_EQ(WindowArea().when81, UInt32(f.phase));
    }
    EXPECT_EQ(pixels() != before, f.drawn);
    if (f.rectTop >= 0) {
      EXPECT_EQ(dragger.GetTargetRect().GetTop(), originV + f.rectTop);
      EXPECT_EQ(external->targetRow, -1);
    } else {
      EXPECT_EQ(dragger.GetTargetRect().GetHeight(), 0);
    }
    if (f.drawn) {
      frame->DrawDragFeedback(&dragger, VPoint(30, 20), VDragDropDragger::kFeedbackLeave, painter,
                              nullptr);
      SetPortWindowPort(window);
      EXPECT_EQ(pixels(), before);
    }
  }
  frame->ReleasePainter();
  frame.reset();
  source.reset();
  EXPECT_TRUE(shell::CloseExternalWindow(window, true));
  shell::ResetExternalWindows();
  hooks = shell::ExternalWindowHooks{};
}

// A frame over a window that has no framework window makes one for the
// occasion and deletes it when it goes.
TEST_F(DropFramesTest, AnExternalWindowsFrameDeletesTheWindowMadeForIt) {
  Rect bounds{100, 300, 200, 400};
  WindowRef window = NewCWindow(nullptr, &bounds, reinterpret_cast<ConstStr255Param>("\005Plain"),
                                true, 0, nullptr, false, 0);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(VWindow::FindByWindowRef(window), nullptr);
  {
    FrameQ7Ptr frame(new FrameQ7External(window, 7, nullptr));
    EXPECT_TRUE(frame->OwnsHostView());
    EXPECT_NE(VWindow::FindByWindowRef(window), nullptr);
    EXPECT_EQ(frame->GetAreaRef(), 7);
    EXPECT_EQ(frame->GetWidth(), 100);
  }
  EXPECT_EQ(VWindow::FindByWindowRef(window), nullptr);
  // A drag of the window that nothing takes ends the same way.
  platform::sim::QueueMousePath({{Point{150, 350}, true, 1}, {Point{120, 330}, false, 1}});
  VClic click = ClickAt(350, 150);
  EXPECT_EQ(StartExternalWindowDrag(window, 7, nullptr, click, kDragActions), nullptr);
  EXPECT_EQ(VWindow::FindByWindowRef(window), nullptr);
  DisposeWindow(window);
}

}  // namespace
}  // namespace forms
