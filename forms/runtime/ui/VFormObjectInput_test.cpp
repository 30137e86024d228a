// The focus, mouse and key traffic of a run-time form object in a form
// window, against a data-entry context that keeps the window's focus and
// writes down every question the object asks of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/TableStructure.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlManagerRoot.h"
#include "framework/system/VIntlMgr.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/draw/Regions.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {
namespace {

// A table context that only has to exist: the window's marks are cleared
// through the data-entry context when it has one.
class StandingInputTableContext : public VDBTableContext {
 public:
  explicit StandingInputTableContext(TableStructure* table) : VDBTableContext(table, 1, 0) {}
  SInt32 GetRowCount() override { return 0; }
  SInt32 GetChangeStamp() override { return 0; }
  RecordBuffer* GetCurrentRecord() override { return &current; }
  SInt32 GetCurrentRow() override { return -1; }
  SInt32 SetCurrentRow(SInt32) override { return -1; }
  bool LoadRow(SInt32, bool, bool) override { return false; }
  bool ReleaseRow(bool) override { return false; }
  bool DeleteRow(SInt32, bool) override { return false; }
  bool AddRow() override { return false; }
  bool GetParent(TableState**, SInt16*) override { return false; }
  bool HasPreviousRow() override { return false; }
  bool HasNextRow() override { return false; }

  RecordBuffer current;
};

// The window's data-entry context: it holds the focus and logs what it is
// asked, an event as "E<code>", with "!" while the losing-focus mark is set
// and "s" when a subform's context comes with it.
class EntryWindowContext : public VFormContext {
 public:
  using VFormContext::VFormContext;
  VFormContext* GetInputFormContext() override { return this; }
  Handle GetFocusObject() override { return focus; }
  VFormObject* GetHoveredObject() override { return hovered; }
  void SetFocusObject(Handle record) override {
    focus = record;
    log += "focus;";
  }
  void ClearFocusAtEventStart() override { log += "eventStart;"; }
  void MarkControlsDirty() override { log += "dirty;"; }
  void ClearUndoText() override { log += "undo;"; }
  void SetInLosingFocusEvent(bool on) override { losing = on; }
  void ClearEventChangeMarks(VFormObject*) override { log += "marks;"; }
  bool MoveFocusToObject(VFormObject*, SInt32 reason) override {
    log += "move" + std::to_string(reason) + ";";
    return allowMove;
  }
  SInt32 RunObjectAndFormEvent(SInt32 event, VFormObject*, VFormContext* subform,
                               bool refresh) override {
    log += "E" + std::to_string(event) + (losing ? "!" : "") + (subform != nullptr ? "s" : "") +
           (refresh ? "" : "-") + ";";
    return eventAnswer;
  }
  bool IsObjectDraggable(VFormObject*, Point) override {
    log += "draggable?;";
    return draggable;
  }
  SInt32 StartObjectDrag(VFormObject*, const VClic&, bool textDrag) override {
    log += textDrag ? "textdrag;" : "drag;";
    return dragAnswer;
  }

  Handle focus = nullptr;
  VFormObject* hovered = nullptr;
  std::string log;
  bool losing = false;
  bool allowMove = true;
  bool draggable = false;
  SInt32 dragAnswer = 1;
  SInt32 eventAnswer = 0;
};

// A subform's context inside the window's form.
class InputSubformContext : public VFormContext {
 public:
  using VFormContext::VFormContext;
  VFormObject* GetParentSubformObject() override { return subform; }
  VFormObject* subform = nullptr;
};

// Writes down the virtual operations the base calls, each marked
// "!unclipped" unless it runs in the owner window's port clipped to the
// object's clip.
class InputProbe : public VFormObject {
 public:
  using VFormObject::VFormObject;
  bool HandleKey(const VKeySwitch& key) override {
    Note("key" + std::to_string(key.character));
    return true;
  }
  void MouseWheel(const EventRecord&) override { Note("wheel"); }
  void PressByKeyboard(const VKeySwitch&) override { Note("press"); }
  void SetFocusActive(bool active, bool) override { Note(active ? "active" : "inactive"); }
  bool ValidateEntry(bool) override {
    Note("validate");
    return validates;
  }
  void Idle() override { calls += "idle;"; }
  void Click(const VClic& click) override { Note("click" + std::to_string(click.clickCount)); }
  void MouseEnter(Point point, SInt32 row) override {
    Note("enter");
    VFormObject::MouseEnter(point, row);
  }
  void MouseLeave(Point point) override {
    Note("leave");
    VFormObject::MouseLeave(point);
  }
  void MouseMoved(Point point) override {
    Note("moved");
    VFormObject::MouseMoved(point);
  }
  void GotFocus(SInt32 reason) override {
    Note("got" + std::to_string(reason));
    VFormObject::GotFocus(reason);
  }
  bool LostFocus(bool raise) override {
    Note("lost");
    return loses && VFormObject::LostFocus(raise);
  }
  void AdjustCursor(Point) override { Note("cursor"); }
  bool IsTextDragSource() override { return textSource; }
  bool AcceptsFocus(SInt32 reason) override { return reason != refusedReason; }

  void SetMouseInside() { mouseInside = true; }
  bool MouseInside() const { return mouseInside; }
  void SetWantsIdle(bool wants) { wantsIdle = wants; }

  std::string calls;
  bool validates = true;
  bool loses = true;
  bool textSource = false;
  SInt32 refusedReason = -1;

 private:
  void Note(const std::string& what) { calls += what + (Clipped() ? "" : "!unclipped") + ";"; }
  bool Clipped() const {
    GrafPtr port = nullptr;
    GetPort(&port);
    VFormWindow* owner = GetContext()->GetOwnerFrame();
    if (owner == nullptr || port != GrafPtr(GetWindowPort(owner->GetWindowRef()))) return false;
    RgnHandle clip = NewRgn();
    GetClip(clip);
    Rect box;
    GetRegionBounds(clip, &box);
    DisposeRgn(clip);
    const Rect wanted = GetClipRect();
    return EqualRect(&box, &wanted);
  }
};

// An object that takes Return itself, as a multi-line text does.
class ReturnTakingObject : public InputProbe {
 public:
  using InputProbe::InputProbe;
  void GetFormKeys(std::set<SInt16>& out) override {
    InputProbe::GetFormKeys(out);
    out.erase(13);
  }
};

class FormObjectInputTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    handlesBefore = platform::sim::LiveHandleCount();
    context = new EntryWindowContext(nullptr, false);
    context->currentPage = 1;
    context->areaLeft = 10;
    context->areaTop = 20;
    context->SetAreaWidth(300);
    context->SetAreaHeight(200);
    standing = new StandingInputTableContext(&table);
    context->tableContext = standing;
    auto* window = new VFormWindow(nullptr, VWindow::kDocument, false, false, false);
    window->MoveTo(40, 60, false);
    window->ResizeTo(400, 300, false);
    window->SetVisible(true);
    context->SetFormWindow(window);
  }
  void TearDown() override {
    platform::sim::ResetInputState();
    for (VFormObject* o : objects) delete o;
    for (Handle r : records) DisposeObjectRecord(r);
    delete subformContext;
    delete plainContext;
    delete context;
    shell::DiscardAllWindowUpdateRecords();
    EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore) << "a handle leaked";
    EXPECT_EQ(LiveFormSlotCount(), 0) << "an id outlived its object or record";
    ViewsTest::TearDown();
  }

  Handle Record(Handle (*make)(), UInt8 kind = 0) {
    Handle h = make();
    if (kind != 0) FormObjectRecord::kind::Set(h, kind);
    FormObjectRecord::SetRect(h, Rect{30, 40, 50, 140});
    records.push_back(h);
    return h;
  }
  template <typename Object = InputProbe>
  Object* Make(Handle record, VFormContext* in = nullptr, SInt32 page = 1) {
    auto* o = new Object(in != nullptr ? in : context, record, page);
    objects.push_back(o);
    return o;
  }
  InputProbe* Variable(VFormContext* in = nullptr) {
    return Make(Record(NewVariableObjectRecord), in);
  }
  WindowRef Window() { return context->window->GetWindowRef(); }
  Rect WindowClip() {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(GrafPtr(GetWindowPort(Window())));
    RgnHandle clip = NewRgn();
    GetClip(clip);
    Rect box;
    GetRegionBounds(clip, &box);
    DisposeRgn(clip);
    SetPort(saved);
    return box;
  }
  static VKeySwitch Key(UniChar c) { return VKeySwitch(c, 0, false, false, false); }

  Size handlesBefore = 0;
  TableStructure table;
  StandingInputTableContext* standing = nullptr;
  EntryWindowContext* context = nullptr;
  InputSubformContext* subformContext = nullptr;
  VFormContext* plainContext = nullptr;
  std::vector<VFormObject*> objects;
  std::vector<Handle> records;
};

TEST_F(FormObjectInputTest, EveryDispatcherRunsItsOperationInsideTheClipAndPutsTheClipBack) {
  struct Case {
    const char* what;
    void (*dispatch)(InputProbe& o);
    std::string calls;
  };
  const std::vector<Case> cases = {
      {"a key", [](InputProbe& o) { EXPECT_TRUE(o.DispatchKey(Key('a'))); }, "key97;"},
      {"the wheel", [](InputProbe& o) { o.DispatchWheel(EventRecord{}); }, "wheel;"},
      {"a press by keyboard", [](InputProbe& o) { o.DispatchPress(Key(13)); }, "press;"},
      {"deactivation", [](InputProbe& o) { o.DispatchFocusActive(false, false); }, "inactive;"},
      {"the mouse entering, then the cursor",
       [](InputProbe& o) {
         o.DispatchMouseEnter({35, 50}, -1);
       },
       "enter;cursor;"},
      {"the mouse leaving",
       [](InputProbe& o) {
         o.DispatchMouseLeave({35, 50});
       },
       "leave;"},
      {"the mouse moving",
       [](InputProbe& o) {
         o.DispatchMouseMoved({35, 50});
       },
       "moved;"},
      {"accepting the entry", [](InputProbe& o) { EXPECT_TRUE(o.AcceptEntry(true)); }, "validate;"},
      {"taking the focus", [](InputProbe& o) { o.TakeFocus(2); }, "got2;"},
      {"giving it up",
       [](InputProbe& o) {
         o.TakeFocus(2);
         o.calls.clear();
         EXPECT_TRUE(o.ReleaseFocus(true, false));
       },
       "validate;lost;"},
  };
  const Rect before = WindowClip();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputProbe* o = Variable();
    c.dispatch(*o);
    EXPECT_EQ(o->calls, c.calls);
    const Rect after = WindowClip();
    EXPECT_TRUE(EqualRect(&before, &after)) << "the window's clip is put back";
  }
}

TEST_F(FormObjectInputTest, TabReturnAndEnterStayWithTheWindowUnderTheBaseFormKeys) {
  InputProbe* base = Variable();
  InputProbe* multiLine = Make<ReturnTakingObject>(Record(NewVariableObjectRecord));
  struct Case {
    UniChar key;
    bool reachesBase, reachesMultiLine;
  };
  const std::vector<Case> cases = {
      {9, false, false}, {13, false, true}, {3, false, false},
      {'a', true, true}, {28, true, true},  {27, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key));
    base->calls.clear();
    multiLine->calls.clear();
    EXPECT_EQ(base->OfferKey(Key(c.key)), c.reachesBase);
    EXPECT_EQ(multiLine->OfferKey(Key(c.key)), c.reachesMultiLine);
    const std::string reached = "key" + std::to_string(c.key) + ";";
    EXPECT_EQ(base->calls, c.reachesBase ? reached : "");
    EXPECT_EQ(multiLine->calls, c.reachesMultiLine ? reached : "");
  }
}

TEST_F(FormObjectInputTest,
       TakingTheFocusRaisesFifteenAndTheWindowNamesItsFocusedAndHoveredObjects) {
  InputProbe* a = Variable();
  InputProbe* b = Variable();
  a->TakeFocus(1);
  EXPECT_EQ(context->focus, a->GetObjectRecord());
  EXPECT_EQ(context->log, "focus;E15;undo;dirty;");
  EXPECT_TRUE(a->IsFocusedObject());
  EXPECT_FALSE(b->IsFocusedObject());
  context->hovered = b;
  EXPECT_TRUE(b->IsHovered());
  EXPECT_FALSE(a->IsHovered());
}

TEST_F(FormObjectInputTest, ReleaseFocusLosesOnlyAFocusItHoldsAndOnlyWhenEverythingAgrees) {
  struct Case {
    const char* what;
    bool holds, validate, validates, loses;
    bool answer;
    std::string calls, log;
    bool focusGone;
  };
  const std::vector<Case> cases = {
      {"validated and lost: event 14 clears the change marks", true, true, true, true, true,
       "validate;lost;", "marks;E14!;undo;focus;eventStart;dirty;", true},
      {"without validation: no event 14", true, false, true, true, true, "lost;",
       "undo;focus;eventStart;dirty;", true},
      {"an entry refused keeps the focus", true, true, false, true, false, "validate;", "", false},
      {"a subclass refusing to lose it keeps it", true, true, true, false, false, "validate;lost;",
       "", false},
      {"not holding it: validated, nothing else", false, true, true, true, true, "validate;", "",
       false},
      {"not holding it, refused: the answer only", false, true, false, true, false, "validate;", "",
       false},
      {"not holding it, no validation: nothing at all", false, false, true, true, true, "", "",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputProbe* o = Variable();
    InputProbe* other = Variable();
    o->validates = c.validates;
    o->loses = c.loses;
    const Handle holder = c.holds ? o->GetObjectRecord() : other->GetObjectRecord();
    context->focus = holder;
    context->log.clear();
    EXPECT_EQ(o->ReleaseFocus(c.validate, false), c.answer);
    EXPECT_EQ(o->calls, c.calls);
    EXPECT_EQ(context->log, c.log);
    EXPECT_EQ(context->focus, c.focusGone ? nullptr : holder);
    EXPECT_FALSE(context->losing) << "the losing-focus mark lasts only for the event";
  }
}

TEST_F(FormObjectInputTest, GivingUpTheFocusInsideASubformHandsItToTheSubformObject) {
  InputProbe* subformObject = Make(Record(NewSubformObjectRecord, kSubformObject));
  subformContext = new InputSubformContext(nullptr, context);
  subformContext->subform = subformObject;
  InputProbe* inside = Variable(subformContext);
  inside->TakeFocus(1);
  EXPECT_EQ(context->focus, inside->GetObjectRecord());
  EXPECT_TRUE(inside->ReleaseFocus(true, false));
  EXPECT_EQ(context->focus, subformObject->GetObjectRecord());
  EXPECT_EQ(context->log, "focus;E15s;undo;dirty;marks;E14!s;undo;focus;eventStart;dirty;");
}

TEST_F(FormObjectInputTest, FocusFollowsTheObjectsDialectAndGoesBackToTheDefault) {
  VIntlManagerRoot* root = Framework().intlRoot;
  ASSERT_NE(root, nullptr);
  const auto current = [root] {
    VIntlMgr* m = root->GetCurrentManager();
    const SInt32 dialect = m != nullptr ? m->GetDialect() : -1;
    if (m != nullptr) m->Release();
    return dialect;
  };
  const SInt32 defaultDialect = root->GetDefaultManager()->GetDialect();
  const SInt32 other = defaultDialect == 1036 ? 1033 : 1036;
  // The root keeps a manager per dialect once asked for, with its tables.
  const Size beforeWarming = platform::sim::LiveHandleCount();
  root->GetManager(other)->Release();
  handlesBefore += platform::sim::LiveHandleCount() - beforeWarming;
  Handle field = Record(NewFieldObjectRecord, kFieldObject);
  FieldObjectRecord::dialect::Set(field, SInt16(other));
  InputProbe* f = Make(field);
  VIntlMgr* made = f->RetainIntlMgr();
  ASSERT_NE(made, nullptr);
  const SInt32 fieldDialect = made->GetDialect();
  made->Release();
  ASSERT_NE(fieldDialect, defaultDialect) << "the test needs a second dialect's tables";
  InputProbe* rect = Make(Record(NewRectObjectRecord, kRectObject));

  f->DispatchFocusActive(true, true);
  EXPECT_EQ(current(), defaultDialect) << "an object without the focus changes nothing";
  context->focus = rect->GetObjectRecord();
  rect->DispatchFocusActive(true, true);
  EXPECT_EQ(current(), defaultDialect) << "a rectangle leaves the keyboard alone";
  context->focus = field;
  f->DispatchFocusActive(true, false);
  EXPECT_EQ(current(), defaultDialect) << "without switchScript nothing changes";
  f->DispatchFocusActive(true, true);
  EXPECT_EQ(current(), fieldDialect);
  EXPECT_TRUE(f->ReleaseFocus(false, false));
  EXPECT_EQ(current(), fieldDialect) << "kept without restoreScript";
  context->focus = field;
  EXPECT_TRUE(f->ReleaseFocus(false, true));
  EXPECT_EQ(current(), defaultDialect);
}

TEST_F(FormObjectInputTest, AMouseDownDragsMovesTheFocusOrClicks) {
  struct Case {
    const char* what;
    bool option, held, textSource, draggable, plugin, allowMove;
    SInt32 dragAnswer;
    SInt16 clickCount;
    std::string log, calls;
  };
  const std::vector<Case> cases = {
      {"a click let go: the focus moves, then the click", false, false, false, true, false, true, 1,
       1, "move1;", "click1;"},
      {"a double click reaches the click with its count", false, false, false, false, false, true,
       1, 2, "move1;", "click2;"},
      {"a refused focus move: no click", false, false, false, false, false, false, 1, 1, "move1;",
       ""},
      {"Option on a draggable object held down: a drag and nothing else", true, true, false, true,
       false, true, 1, 1, "draggable?;drag;", ""},
      {"a drag that did not take place goes on to the click", true, true, false, true, false, true,
       0, 1, "draggable?;drag;move1;", "click1;"},
      {"Option on an object its settings keep from dragging", true, true, false, false, false, true,
       1, 1, "draggable?;move1;", "click1;"},
      {"a text source held without Option drags its text", false, true, true, false, false, true, 1,
       1, "draggable?;textdrag;", ""},
      {"Option with the button already up: no drag", true, false, false, true, false, true, 1, 1,
       "move1;", "click1;"},
      {"a plug-in area never drags", true, true, false, true, true, true, 1, 1, "move1;",
       "click1;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle r = Record(NewVariableObjectRecord);
    if (c.plugin) VariableObjectRecord::displayKind::Set(r, 10);
    InputProbe* o = Make(r);
    o->textSource = c.textSource;
    context->draggable = c.draggable;
    context->allowMove = c.allowMove;
    context->dragAnswer = c.dragAnswer;
    context->log.clear();
    platform::sim::ResetInputState();
    VClic click;
    click.clickH = 100;
    click.clickV = 35;
    click.optionKey = c.option;
    click.clickCount = c.clickCount;
    // After the press: the button held while the mouse moves on, then let go.
    if (c.held)
      platform::sim::QueueMousePath({{Point{35, 100}, true, 1}, {Point{45, 130}, false, 1}});
    o->MouseDown(click);
    EXPECT_EQ(context->log, c.log);
    EXPECT_EQ(o->calls, c.calls);
  }
}

TEST_F(FormObjectInputTest, TheMouseEnteringLeavingAndMovingRaiseTheirEvents) {
  InputProbe* o = Variable();
  o->DispatchMouseEnter({35, 50}, -1);
  o->DispatchMouseMoved({36, 51});
  o->DispatchMouseLeave({60, 50});
  EXPECT_EQ(context->log, "E35;E37;E36;");
  EXPECT_EQ(shell::GetWindowUpdateRegion(Window()), nullptr) << "no hover state, no redraw";

  o->SetMouseInside();
  o->DispatchMouseLeave({60, 50});
  EXPECT_FALSE(o->MouseInside());
  RgnHandle pending = shell::GetWindowUpdateRegion(Window());
  ASSERT_NE(pending, nullptr) << "leaving a hover look redraws the object";
  EXPECT_FALSE(EmptyRgn(pending));
}

TEST_F(FormObjectInputTest, ObjectEventsGoThroughTheDataEntryContextWithTheirSync) {
  InputProbe* o = Variable();
  context->eventAnswer = 7;
  // sync 1 clears the form table's current record's marks itself; sync 2
  // leaves the marks of the change to the data-entry context.
  struct Case {
    SInt32 event, sync;
    std::string log;
    bool marksCleared;
  };
  const std::vector<Case> cases = {{4, 0, "E4;", false},
                                   {20, 1, "E20;", true},
                                   {20, 2, "marks;E20;", false},
                                   {14, 0, "E14!;", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.event) + "/" + std::to_string(c.sync));
    context->log.clear();
    standing->current.fieldCount = 3;
    MarkFieldChanged(standing->current, 2);
    EXPECT_EQ(o->RunObjectEvent(c.event, c.sync), 7) << "the object method's answer";
    EXPECT_EQ(context->log, c.log);
    EXPECT_EQ(!IsFieldChanged(standing->current, 2), c.marksCleared);
    EXPECT_FALSE(context->losing);
  }

  plainContext = new VFormContext(nullptr, false);
  InputProbe* outside = Variable(plainContext);
  EXPECT_EQ(outside->RunObjectEvent(4, 2), 0) << "no data-entry context, no event";
  outside->TakeFocus(1);
  EXPECT_EQ(outside->calls, "") << "nor a focus to take";
  outside->MouseDown(VClic());
  EXPECT_EQ(outside->calls, "");
}

TEST_F(FormObjectInputTest, IdleReachesOnlyAnObjectThatWantsItVisibleOnAShownPage) {
  struct Case {
    const char* what;
    bool wants, hidden;
    SInt32 page;
    bool idles;
  };
  const std::vector<Case> cases = {
      {"wanted on the current page", true, false, 1, true},
      {"wanted on page 0", true, false, 0, true},
      {"not wanted", false, false, 1, false},
      {"hidden", true, true, 1, false},
      {"on another page", true, false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle r = Record(NewVariableObjectRecord);
    if (c.hidden) FormObjectRecord::flags::Set(r, FormObjectRecord::kHiddenFlag);
    InputProbe* o = Make(r, nullptr, c.page);
    o->SetWantsIdle(c.wants);
    o->DispatchIdle();
    EXPECT_EQ(o->calls, c.idles ? "idle;" : "");
  }
}

TEST_F(FormObjectInputTest, FocusGoesOnlyToKindsThatHoldItVisibleOnAShownPage) {
  struct Case {
    UInt8 kind;
    Handle (*make)();
    bool canHave;
  };
  const std::vector<Case> cases = {
      {kFieldObject, NewFieldObjectRecord, true},
      {kVariableObject, NewVariableObjectRecord, true},
      {kSubformObject, NewSubformObjectRecord, true},
      {kListBoxObject, NewRectObjectRecord, true},
      {30, NewRectObjectRecord, true},
      {kRectObject, NewRectObjectRecord, false},
      {kTextObject, NewTextObjectRecord, false},
      {kPictureObject, NewPictureObjectRecord, false},
      {kGroupBoxObject, NewTextObjectRecord, false},
      {kLineObject, NewRectObjectRecord, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    InputProbe* o = Make(Record(c.make, c.kind));
    EXPECT_EQ(o->CanHaveFocus(), c.canHave);
    EXPECT_EQ(o->CanFocusAt(-1), c.canHave);
    EXPECT_EQ(o->AcceptsFocusAt(2, -1), c.canHave);
  }
  InputProbe* refusing = Variable();
  refusing->refusedReason = 2;
  EXPECT_FALSE(refusing->AcceptsFocusAt(2, -1)) << "the object's own refusal for Tab";
  EXPECT_TRUE(refusing->AcceptsFocusAt(1, -1));
  Handle hidden = Record(NewVariableObjectRecord);
  FormObjectRecord::flags::Set(hidden, FormObjectRecord::kHiddenFlag);
  EXPECT_FALSE(Make(hidden)->CanFocusAt(-1));
  EXPECT_FALSE(Make(Record(NewVariableObjectRecord), nullptr, 2)->CanFocusAt(-1))
      << "on a page not shown";
}

// The context's focus walks ask the objects whether they take the focus:
// Tab passes over rectangles, hidden objects and texts, and a click looking
// for a focusable object sees through a rectangle drawn over it.
TEST_F(FormObjectInputTest, TabAndFocusableHitsFindOnlyObjectsThatTakeTheFocus) {
  using test::Obj;
  plainContext = new VFormContext(nullptr, false);
  Handle form = test::BuildForm({{{"Title", 0, 0, 10, 100, kTextObject}},
                                 {{"First", 20, 0, 30, 100, kVariableObject},
                                  {"Frame", 15, 0, 35, 100, kRectObject},
                                  {"Hidden", 40, 0, 50, 100, kFieldObject},
                                  {"Second", 60, 0, 70, 100, kFieldObject}}});
  Handle hidden = FormObjectRecord::next::GetHandle(
      FormObjectRecord::next::GetHandle(FormRecord::PageFirst(form, 1)));
  FormObjectRecord::flags::Set(hidden, FormObjectRecord::kHiddenFlag);
  plainContext->BuildFormObjects(form);
  plainContext->form = form;
  plainContext->SetCurrentPage(1);
  const auto name = [](VFormObject* o) {
    if (o == nullptr) return std::string("none");
    Str255 n;
    FormObjectRecord::name::Get(o->GetObjectRecord(), n);
    return std::string(reinterpret_cast<const char*>(n + 1), n[0]);
  };
  VFormObject* first = plainContext->NextTabFormObject(nullptr, true);
  EXPECT_EQ(name(first), "First");
  VFormObject* second = plainContext->NextTabFormObject(first, true);
  EXPECT_EQ(name(second), "Second");
  EXPECT_EQ(name(plainContext->NextTabFormObject(second, true)), "First");
  EXPECT_EQ(name(plainContext->NextTabFormObject(second, false)), "none");
  EXPECT_EQ(name(plainContext->PreviousTabFormObject(first, true)), "Second");

  // Window points: the form area starts at 0,0 for this context.
  EXPECT_EQ(name(plainContext->FindObjectAtPoint(Point{25, 50}, false)), "Frame");
  EXPECT_EQ(name(plainContext->FindObjectAtPoint(Point{25, 50}, true)), "First");
  EXPECT_EQ(name(plainContext->FindObjectAtPoint(Point{45, 50}, true)), "none");
  EXPECT_EQ(name(plainContext->FindObjectAtPoint(Point{5, 50}, true)), "none");
}

}  // namespace
}  // namespace forms
