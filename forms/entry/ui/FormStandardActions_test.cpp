// The standard actions, the record checks, the buttons' keys and the enable
// list of a data-entry window over the engine's records and real methods:
// each method, tokenized from text, appends its name and the event it saw
// to the interprocess variable vLog. The window is a framework window on
// the simulated screen, the mouse and keys the simulated ones, and every
// question goes to the Responder (the daemon's policy unless a case
// scripts it).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/FormWindowGeometry.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/core/FrameworkTestFixture.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/commands/FormObjectRefs.h"
#include "language/commands/ui/RecordEntryCommands.h"
#include "language/commands/ui/UiCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodResources.h"
#include "language/core/VariableAccess.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessEvents.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/ClipboardWindow.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

// Its own namespace: the test programs are built in batches of files.
namespace forms::standard_actions_test {
namespace {

using test::BuildForm;
using test::NameOf;
using test::Obj;

constexpr UInt32 Bit(int n) { return UInt32(1) << n; }

// What the recording controls were told, in order, the objects that refuse
// their entry and those that edit text.
std::string gCalls;
std::set<std::string> gRefusing;
std::set<std::string> gTextEditors;
std::set<std::string> gNoFocus;

// A control that writes down the edit commands it gets and refuses its
// entry while its name is in gRefusing.
class RecordingControl : public VFormObject_Control {
 public:
  using VFormObject_Control::VFormObject_Control;
  void Undo() override { Note("undo"); }
  void Redo() override { Note("redo"); }
  void Cut() override { Note("cut"); }
  void Copy() override { Note("copy"); }
  void Paste() override { Note("paste"); }
  void Clear() override { Note("clear"); }
  void SelectAll() override { Note("selectAll"); }
  bool ValidateEntry(bool) override { return gRefusing.count(NameOf(GetObjectRecord())) == 0; }
  bool HasTextEditor() override { return gTextEditors.count(NameOf(GetObjectRecord())) != 0; }
  bool AcceptsFocus(SInt32 reason) override {
    return gNoFocus.count(NameOf(GetObjectRecord())) == 0 &&
           VFormObject_Control::AcceptsFocus(reason);
  }

 private:
  void Note(const std::string& what) { gCalls += NameOf(GetObjectRecord()) + ":" + what + ";"; }
};

VFormObject* MakeRecordingControl(VFormContext* context, Handle record, SInt32 page) {
  return new RecordingControl(context, record, page);
}

// A variable object of a display kind with a standard action; its variable
// is named as the object.
Obj Var(const std::string& name, UInt8 displayKind, SInt16 top, SInt16 left, SInt16 method = 0,
        UInt32 mask = Bit(4)) {
  Obj o;
  o.name = name;
  o.kind = kVariableObject;
  o.displayKind = displayKind;
  o.top = top;
  o.left = left;
  o.bottom = SInt16(top + 20);
  o.right = SInt16(left + 60);
  o.methodId = method;
  o.mask1 = mask;
  return o;
}
// A field object named "f" + its field's number.
Obj Field(SInt16 field, SInt16 top, SInt16 left) {
  Obj o;
  o.name = "f" + std::to_string(field);
  o.kind = kFieldObject;
  o.top = top;
  o.left = left;
  o.bottom = SInt16(top + 20);
  o.right = SInt16(left + 90);
  return o;
}

class FormActionsTest : public test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeRecordingControl;
    language::commands::RecordEntryHooks().requestEntry = RequestEntryForRunningMethod;
    gCalls.clear();
    gRefusing.clear();
    gTextEditors.clear();
    gNoFocus.clear();
    platform::sim::ResetInputState();
  }
  void TearDown() override {
    platform::sim::EndResponderScript();
    language::commands::RecordEntryHooks().requestEntry = nullptr;
    EngineFormWindowFixture::TearDown();
  }

  void SetMandatory(SInt16 field, bool on) {
    FieldDescriptor d = Structure()->Field(field);
    d.SetFlags(UInt8(on ? d.Flags() | kFieldMandatory : d.Flags() & ~kFieldMandatory));
  }
  void SetName(const char* text) {
    FieldValue v;
    v.alpha[0] = UInt8(std::strlen(text));
    std::memcpy(v.alpha + 1, text, v.alpha[0]);
    ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), recordtest::kAlpha, v), noErr);
  }

  SInt16 Logger(const std::string& name, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> text = {"<>vLog:=<>vLog+\"" + name +
                                     "\"+VALUE AS TEXT(FORM EVENT)+\";\""};
    text.insert(text.end(), extra.begin(), extra.end());
    return language::test::StorePackMethod(text);
  }
  void ClearLog() {
    ClearLogVariable();
    gCalls.clear();
  }

  // The form on the People table in a shown window (content 300 x 200 at
  // (50, 40)) opened through event 16. Variables are named as their
  // objects and set to 0; field objects show the field their name gives
  // ("f1" field 1) and take the focus by Tab.
  saisierec* Open(const std::vector<std::vector<Obj>>& pages, SInt16 formMethod = 0,
                  UInt32 formMask = 0) {
    auto* context = new saisierec(Structure());
    contexts.push_back(context);
    Handle form = BuildForm(pages);
    FormRecord::eventMask1::Set(form, formMask);
    for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
      Handle r = it.Current();
      Str255 name;
      FormObjectRecord::name::Get(r, name);
      if (FormObjectRecord::kind::Get(r) == kVariableObject) {
        VariableObjectRecord::variableName::Set(r, name);
        // Plain variables take the focus, buttons do not.
        VariableObjectRecord::takesFocus::Set(
            r, VariableObjectRecord::displayKind::Get(r) == 0 ? 1 : 0);
        Put(NameOf(r), language::test::MakeLongint(0));
      } else if (FormObjectRecord::kind::Get(r) == kFieldObject) {
        FieldObjectRecord::fieldNumber::Set(r, SInt16(std::stoi(NameOf(r).substr(1))));
        FieldObjectRecord::fieldOption97::Set(r, 1);
      }
    }
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    if (formMethod != 0) {
      context->formMethodId = formMethod;
      context->formMethod =
          language::LoadMethodResource(formMethod, &context->formMethodLines, nullptr);
    }
    ShowFormWindow(context, false, false, 300, 200);
    Send(context, kFormEventOpenForm);
    EXPECT_EQ(context->live, 1);
    return context;
  }
  VFormObject* Object(saisierec* context, const std::string& name) {
    Str255 p;
    p[0] = UInt8(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    return VFormObject::OfRecord(FindObjectByName(context->form, p));
  }
  std::string FocusName(saisierec* context) {
    return context->focusObject != nullptr ? NameOf(context->focusObject) : "";
  }
  // A click through the handler at a window point, held there and
  // released at once.
  void Click(saisierec* context, Point at) {
    Rect content;
    GetWindowBounds(context->windowRef, kWindowContentRgn, &content);
    const Point global{SInt16(content.top + at.v), SInt16(content.left + at.h)};
    platform::sim::QueueMousePath({{global, true, 1}, {global, false, 1}});
    Send(context, mouseDown, 0, 0, global);
  }
  static void ResetClose(saisierec* context) {
    context->closeRequested = 0;
    context->cancelled = 0;
    context->closingAction = 0;
  }
};

// ---- The standard actions, one table.

TEST_F(FormActionsTest, EachStandardActionDoesWhatItsCodeSays) {
  struct Case {
    SInt16 action;
    const char* what;
    SInt32 startPage;
    bool done;
    UInt8 closeRequested, cancelled, closingAction;
    SInt32 page;        // the current page afterwards
    std::string calls;  // what the focused object ("x") was told
  };
  const Case cases[] = {
      {1, "cancel", 1, true, 1, 1, 1, 1, ""},
      {2, "accept", 1, true, 1, 0, 2, 1, ""},
      {3, "accept, then the next record", 1, true, 1, 0, 3, 1, ""},
      {4, "accept, then the previous record", 1, true, 1, 0, 4, 1, ""},
      {5, "accept, then the first record", 1, true, 1, 0, 5, 1, ""},
      {6, "accept, then the last record", 1, true, 1, 0, 6, 1, ""},
      {7, "delete: the daemon declines the confirmation", 1, false, 0, 0, 0, 1, ""},
      {8, "next page", 1, true, 0, 0, 0, 2, ""},
      {8, "next page from the last page", 3, true, 0, 0, 0, 3, ""},
      {9, "previous page", 2, true, 0, 0, 0, 1, ""},
      {9, "previous page from page 1", 1, true, 0, 0, 0, 1, ""},
      {10, "first page", 3, true, 0, 0, 0, 1, ""},
      {11, "last page", 1, true, 0, 0, 0, 3, ""},
      {12, "edit subrecord: no list to act on", 1, true, 0, 0, 0, 1, ""},
      {13, "delete subrecords", 1, true, 0, 0, 0, 1, ""},
      {14, "add subrecord", 1, true, 0, 0, 0, 1, ""},
      {16, "splitter", 1, false, 0, 0, 0, 1, ""},
      {17, "undo", 1, true, 0, 0, 0, 1, "x:undo;"},
      {18, "cut", 1, true, 0, 0, 0, 1, "x:cut;"},
      {19, "copy", 1, true, 0, 0, 0, 1, "x:copy;"},
      {20, "paste", 1, true, 0, 0, 0, 1, "x:paste;"},
      {21, "clear", 1, true, 0, 0, 0, 1, "x:clear;"},
      {22, "select all", 1, true, 0, 0, 0, 1, "x:selectAll;"},
      {24, "24 does nothing", 1, true, 0, 0, 0, 1, ""},
      {26, "26 does nothing", 1, true, 0, 0, 0, 1, ""},
      {27, "quit: the daemon declines", 1, false, 0, 0, 0, 1, ""},
      {28, "add subrecord in a window", 1, true, 0, 0, 0, 1, ""},
      {29, "enter row", 1, true, 0, 0, 0, 1, ""},
      {30, "display subrecord", 1, true, 0, 0, 0, 1, ""},
      {31, "redo", 1, true, 0, 0, 0, 1, "x:redo;"},
      {33, "add row in list", 1, true, 0, 0, 0, 1, ""},
      {40, "a code above 33", 1, true, 0, 0, 0, 1, ""},
  };
  saisierec* context =
      Open({{}, {Var("x", 0, 10, 10)}, {Var("y", 0, 10, 10)}, {Var("z", 0, 10, 10)}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.action) + " " + c.what);
    if (context->currentPage != c.startPage) GotoFormPage(c.startPage, context);
    ResetClose(context);
    ASSERT_TRUE(MoveFocusToObject(context, Object(context, "x"), 1) || c.startPage != 1);
    gCalls.clear();
    (void)platform::sim::TakeAskedQuestions();
    EXPECT_EQ(RunButtonAction(c.action, nullptr, context), c.done);
    EXPECT_EQ(context->closeRequested, c.closeRequested);
    EXPECT_EQ(context->cancelled, c.cancelled);
    EXPECT_EQ(context->closingAction, c.closingAction);
    EXPECT_EQ(context->currentPage, c.page);
    EXPECT_EQ(gCalls, c.calls);
  }
}

// The questions some actions ask, answered both ways by a script: the
// delete confirmation, the quit confirmation (which then posts 'QUIT' to
// the main process) and the database properties dialog.
TEST_F(FormActionsTest, TheConfirmingActionsAskTheResponderAndFollowItsAnswer) {
  saisierec* context = Open({{}, {Var("x", 0, 10, 10)}});
  struct Case {
    SInt16 action;
    bool accept;
    bool done;
    UInt8 closeRequested, cancelled, closingAction;
  };
  const Case cases[] = {
      {7, true, true, 1, 1, 7},
      {7, false, false, 0, 0, 0},
      {27, true, true, 0, 0, 0},
      {27, false, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.action) + (c.accept ? " accepted" : " declined"));
    ResetClose(context);
    platform::sim::BeginResponderScript();
    platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "",
                                  c.accept ? platform::ItemAnswer(1) : platform::CancelAnswer());
    EXPECT_EQ(RunButtonAction(c.action, nullptr, context), c.done);
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u) << "one question asked";
    EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
    platform::sim::EndResponderScript();
    EXPECT_EQ(context->closeRequested, c.closeRequested);
    EXPECT_EQ(context->cancelled, c.cancelled);
    EXPECT_EQ(context->closingAction, c.closingAction);
  }
  // Under the daemon's policy the delete confirmation is asked as one that
  // destroys data, and the quit question names itself.
  (void)platform::sim::TakeAskedQuestions();
  ResetClose(context);
  EXPECT_FALSE(RunButtonAction(7, nullptr, context));
  EXPECT_FALSE(RunButtonAction(27, nullptr, context));
  const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 2u);
  ASSERT_FALSE(asked[0].texts.empty());
  EXPECT_NE(asked[0].texts[0].find("Delete this record?"), std::string::npos);
  EXPECT_TRUE(asked[0].destroysData);
  EXPECT_EQ(asked[1].source, "areyousur");
  // The database properties open at their last page, in full mode; the
  // action is done whatever the dialog answers.
  EXPECT_TRUE(RunButtonAction(32, nullptr, context));
  const std::vector<platform::Question> properties = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(properties.size(), 1u);
  EXPECT_EQ(properties[0].source, "Database Properties");
  ASSERT_FALSE(properties[0].texts.empty());
  EXPECT_NE(properties[0].texts[0].find("page 0, full mode"), std::string::npos);
}

TEST_F(FormActionsTest, ShowClipboardMakesOneClipboardWindowAndShowsItAgain) {
  saisierec* context = Open({{}, {Var("x", 0, 10, 10)}});
  ASSERT_EQ(shell::GetClipboardWindow(), nullptr);
  EXPECT_TRUE(RunButtonAction(23, nullptr, context));
  WindowRef clipboard = shell::GetClipboardWindow();
  ASSERT_NE(clipboard, nullptr);
  Str255 title;
  GetWTitle(clipboard, title);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]), "Clipboard");
  Rect bounds;
  GetWindowBounds(clipboard, kWindowContentRgn, &bounds);
  EXPECT_EQ(bounds.right - bounds.left, 350);
  EXPECT_EQ(bounds.bottom - bounds.top, 200);
  EXPECT_TRUE(RunButtonAction(23, nullptr, context));
  EXPECT_EQ(shell::GetClipboardWindow(), clipboard) << "shown again, not made twice";
  HideWindow(clipboard);
  FormWindowMenuChoice(context, (SInt32(262) << 16) | 9);
  EXPECT_EQ(shell::GetClipboardWindow(), clipboard) << "the Edit menu's item shows the same";
  EXPECT_TRUE(IsWindowVisible(clipboard));
  shell::DisposeAppWindow(clipboard);
  EXPECT_EQ(shell::GetClipboardWindow(), nullptr);
}

// A tab control's page: its value, a real truncated, an array's selected
// element; 0 sets no pending page, nor does an object of another action.
TEST_F(FormActionsTest, ATabControlSetsThePendingPageOfItsValueAndZeroSetsNone) {
  saisierec* context = Open({{}, {Var("tabs", 0, 10, 10)}});
  VFormObject* tabs = Object(context, "tabs");
  Handle record = tabs->GetObjectRecord();
  VariableObjectRecord::standardAction::Set(record, 15);
  struct Case {
    const char* what;
    LangValue value;
    SInt16 pending;
  };
  LangValue array = language::test::MakeLongintArray({7, 8, 9});
  array.array.current = 3;
  const std::vector<Case> cases = {
      {"a longint", language::test::MakeLongint(2), 2},
      {"a real, truncated", language::test::MakeReal(3.9), 3},
      {"an array's selected element", array, 3},
      {"0", language::test::MakeLongint(0), -1},
      {"a text", language::test::MakeText("2"), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    context->pendingPage = -1;
    Put("tabs", c.value);
    EXPECT_TRUE(RunButtonAction(15, record, context));
    EXPECT_EQ(context->pendingPage, c.pending);
  }
  VariableObjectRecord::standardAction::Set(record, 0);
  Put("tabs", language::test::MakeLongint(2));
  context->pendingPage = -1;
  EXPECT_TRUE(RunButtonAction(15, record, context));
  EXPECT_EQ(context->pendingPage, -1) << "only an object whose own action is 15";
}

// ---- Buttons clicked through the window's handler.

// The action and the click method in the action's order: an accept whose
// click method asks for the entry again (REQUEST ENTRY) stays open; asked
// for a field, the focus stays on that field after the event; a declined
// delete runs no click method; a next-page button runs its click method
// first, and a refused entry keeps the page.
TEST_F(FormActionsTest, ButtonsClickedRunTheirActionAndClickInTheActionsOrder) {
  const SInt16 plain = Logger("B");
  const SInt16 refusing = Logger("B", {"REQUEST ENTRY"});
  const SInt16 refusingField = Logger("B", {"REQUEST ENTRY([People]Count)"});
  struct Case {
    const char* what;
    UInt8 action;
    SInt16 method;
    bool refuseEntry;
    std::string log;
    UInt8 closeRequested;
    SInt32 page;
    std::string focus;
  };
  const Case cases[] = {
      {"accept", 2, plain, false, "B4;", 1, 1, "f8"},
      {"accept, REQUEST ENTRY in the click", 2, refusing, false, "B4;", 0, 1, "f8"},
      {"accept, REQUEST ENTRY of the focused field", 2, refusingField, false, "B4;", 0, 1, "f8"},
      {"accept, the focused field refuses its entry", 2, plain, true, "", 0, 1, "f8"},
      {"cancel", 1, refusing, false, "B4;", 1, 1, "f8"},
      {"delete declined", 7, plain, false, "", 0, 1, "f8"},
      {"next page: the click first", 8, plain, false, "B4;", 0, 2, ""},
      {"next page refused by the focused field", 8, plain, true, "", 0, 1, "f8"},
  };
  // A stored record: its delete button is enabled.
  ASSERT_EQ(SaveNewRecord(table_), noErr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Obj button = Var("b", 2, 40, 10, c.method);
    saisierec* context =
        Open({{}, {Field(recordtest::kLongint, 10, 10), button}, {Field(1, 10, 10)}});
    VariableObjectRecord::standardAction::Set(Object(context, "b")->GetObjectRecord(), c.action);
    UpdateActionButtons(context);
    ASSERT_FALSE(Object(context, "b")->HasNoValue()) << "enabled";
    ASSERT_EQ(FocusName(context), "f8") << "the first Tab object of the page";
    if (c.refuseEntry) gRefusing.insert("f8");
    ClearLog();
    Click(context, Point{50, 20});
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(context->closeRequested, c.closeRequested);
    EXPECT_EQ(context->currentPage, c.page);
    if (!c.focus.empty()) {
      EXPECT_EQ(FocusName(context), c.focus);
    }
    gRefusing.clear();
  }
}

// A pending focus request waiting for the end of the event does not take
// the focus from the field REQUEST ENTRY named; without the request it is
// taken.
TEST_F(FormActionsTest, TheFieldRequestEntryNamedKeepsTheFocusOverAPendingRequest) {
  const SInt16 refusing = Logger("B", {"REQUEST ENTRY([People]Count)"});
  const SInt16 plain = Logger("B");
  for (SInt16 method : {refusing, plain}) {
    SCOPED_TRACE(method == refusing ? "requested" : "not requested");
    saisierec* context = Open(
        {{},
         {Field(recordtest::kLongint, 10, 10), Field(1, 10, 120), Var("b", 2, 40, 10, method)}});
    ASSERT_EQ(FocusName(context), "f8");
    static const UInt8 kF1[] = {2, 'f', '1'};
    language::commands::VFormObjectRef* ref =
        language::commands::VFormObjectRef::FromObjectName(kF1);
    SetPendingFocusObject(context, ref);
    ref->Release();
    Click(context, Point{50, 20});
    EXPECT_EQ(FocusName(context), method == refusing ? "f8" : "f1");
    EXPECT_EQ(context->pendingFocus, nullptr);
  }
}

// After an event: a focused object that no longer takes the focus hands it
// to the next that does, or gives it up when none does; a focus the program
// asked for before a page shows is the page's first focus.
TEST_F(FormActionsTest, TheFocusLeavesAnObjectThatNoLongerTakesItAndAPendingOneLandsOnANewPage) {
  saisierec* context = Open({{},
                             {Field(1, 10, 10), Field(recordtest::kLongint, 40, 10)},
                             {Field(recordtest::kReal, 10, 10), Field(recordtest::kTime, 40, 10)}});
  ASSERT_EQ(FocusName(context), "f1");
  gNoFocus.insert("f1");
  Send(context, kFormEventApplyPending);
  EXPECT_EQ(FocusName(context), "f8") << "the next that takes it";
  gNoFocus.insert("f8");
  Send(context, kFormEventApplyPending);
  EXPECT_EQ(FocusName(context), "") << "none takes it";
  gNoFocus.clear();

  static const UInt8 kF9[] = {2, 'f', '9'};
  language::commands::VFormObjectRef* ref = language::commands::VFormObjectRef::FromObjectName(kF9);
  SetPendingFocusObject(context, ref);
  ref->Release();
  GotoFormPage(2, context);
  EXPECT_EQ(FocusName(context), "f9") << "not the page's first Tab object";
  EXPECT_EQ(context->pendingFocus, nullptr);
  GotoFormPage(1, context);
  EXPECT_EQ(FocusName(context), "f1") << "without a request, the first Tab object";
}

// ---- Mandatory fields.

// Which values count as empty, by field type, for a field the table marks
// mandatory: the accept is refused with one alert naming the field and the
// table, and passes once the value is there.
TEST_F(FormActionsTest, AMandatoryFieldLeftEmptyRefusesTheAcceptWithItsAlert) {
  struct Case {
    SInt16 field;
    const char* name;
    void (*fill)(const TableStructure& t, RecordBuffer& r);
  };
  const Case cases[] = {
      {recordtest::kAlpha, "Name",
       [](const TableStructure& t, RecordBuffer& r) {
         FieldValue v;
         v.alpha[0] = 1;
         v.alpha[1] = 'A';
         ASSERT_EQ(SetRecordFieldValue(t, r, recordtest::kAlpha, v), noErr);
       }},
      {recordtest::kReal, "Amount",
       [](const TableStructure& t, RecordBuffer& r) {
         FieldValue v;
         v.real = 0.5;
         ASSERT_EQ(SetRecordFieldValue(t, r, recordtest::kReal, v), noErr);
       }},
      {recordtest::kDate, "Born",
       [](const TableStructure& t, RecordBuffer& r) {
         FieldValue v;
         v.day = 1;
         v.month = 2;
         v.year = 2020;
         ASSERT_EQ(SetRecordFieldValue(t, r, recordtest::kDate, v), noErr);
       }},
      {recordtest::kInteger, "Small",
       [](const TableStructure& t, RecordBuffer& r) {
         FieldValue v;
         v.word = -1;
         ASSERT_EQ(SetRecordFieldValue(t, r, recordtest::kInteger, v), noErr);
       }},
      {recordtest::kLongint, "Count",
       [](const TableStructure& t, RecordBuffer& r) {
         FieldValue v;
         v.longValue = 7;
         ASSERT_EQ(SetRecordFieldValue(t, r, recordtest::kLongint, v), noErr);
       }},
      {recordtest::kTime, "At",
       [](const TableStructure& t, RecordBuffer& r) {
         FieldValue v;
         v.longValue = 60;
         ASSERT_EQ(SetRecordFieldValue(t, r, recordtest::kTime, v), noErr);
       }},
      {recordtest::kWide, "Big",
       [](const TableStructure& t, RecordBuffer& r) {
         FieldValue v;
         v.wide = SInt64(1) << 40;
         ASSERT_EQ(SetRecordFieldValue(t, r, recordtest::kWide, v), noErr);
       }},
  };
  saisierec* context = Open({{}, {Var("x", 0, 10, 10)}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnloadCurrentRecord(table_);
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    SetMandatory(c.field, true);
    ResetClose(context);
    (void)platform::sim::TakeAskedQuestions();
    EXPECT_FALSE(RunButtonAction(2, nullptr, context)) << "empty";
    EXPECT_EQ(context->closeRequested, 0);
    std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_FALSE(asked[0].texts.empty());
    EXPECT_EQ(asked[0].texts[0], std::string("The field ") + c.name +
                                     " must not be left empty in the table [People].");
    c.fill(*Structure(), *Current());
    EXPECT_TRUE(RunButtonAction(2, nullptr, context)) << "filled";
    EXPECT_EQ(context->closeRequested, 1);
    EXPECT_TRUE(platform::sim::TakeAskedQuestions().empty());
    SetMandatory(c.field, false);
  }
  // A boolean is never empty; with the checks off nothing is tested.
  SetMandatory(recordtest::kBoolean, true);
  ResetClose(context);
  EXPECT_TRUE(RunButtonAction(2, nullptr, context));
  SetMandatory(recordtest::kAlpha, true);
  UnloadCurrentRecord(table_);
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  context->noRecordChecks = 1;
  EXPECT_TRUE(RunButtonAction(2, nullptr, context));
  context->noRecordChecks = 0;
  EXPECT_FALSE(RunButtonAction(2, nullptr, context));
}

// A subrecord's mandatory field: the alert names the subtable field; the
// form's mark on an enterable field object works as the table's attribute.
TEST_F(FormActionsTest, MandatorySubrecordFieldsAndFieldObjectsAreCheckedToo) {
  saisierec* context = Open({{}, {Field(recordtest::kLongint, 10, 10)}});
  TableStructure* lines = Structure()->Subtable(recordtest::kLines);
  ASSERT_NE(lines, nullptr);
  FieldDescriptor qty = lines->Field(recordtest::kLineCount);
  qty.SetFlags(UInt8(qty.Flags() | kFieldMandatory));
  EXPECT_TRUE(RunButtonAction(2, nullptr, context)) << "no subrecord, nothing to check";
  RecordBuffer* line = AddSubrecord(*Current(), recordtest::kLines);
  ASSERT_NE(line, nullptr);
  ResetClose(context);
  (void)platform::sim::TakeAskedQuestions();
  EXPECT_FALSE(RunButtonAction(2, nullptr, context));
  std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].texts.at(0), "The field Qty must not be left empty in the subtable Lines.");
  qty.SetFlags(UInt8(qty.Flags() & ~kFieldMandatory));

  // The form's own mark: option 6 of an enterable field object.
  Handle record = Object(context, "f8")->GetObjectRecord();
  Handle extra = NewHandleClear(300);
  ObjectExtraRecord::option6::Set(extra, 1);
  ObjectExtraRecord::enterable::Set(extra, 1);
  FieldObjectRecord::extraRecord::Set(record, extra);
  ResetClose(context);
  EXPECT_FALSE(RunButtonAction(2, nullptr, context));
  asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].texts.at(0), "The field Count must not be left empty in the table [People].");
  ObjectExtraRecord::enterable::Set(extra, 0);
  EXPECT_TRUE(RunButtonAction(2, nullptr, context)) << "a field not enterable is not checked";
}

// ---- Keys.

// Tab from the last enterable object wraps to the first; a refused entry
// keeps the focus.
TEST_F(FormActionsTest, TabWrapsToTheFirstObjectAndARefusedEntryKeepsTheFocus) {
  saisierec* context = Open({{}, {Field(1, 10, 10), Field(recordtest::kLongint, 40, 10)}});
  ASSERT_EQ(FocusName(context), "f1");
  Send(context, keyDown, 0x3009);
  EXPECT_EQ(FocusName(context), "f8");
  Send(context, keyDown, 0x3009);
  EXPECT_EQ(FocusName(context), "f1") << "wrapped";
  Send(context, keyDown, 0x3009, shiftKey);
  EXPECT_EQ(FocusName(context), "f8") << "backwards, wrapped";
  gRefusing.insert("f8");
  Send(context, keyDown, 0x3009);
  EXPECT_EQ(FocusName(context), "f8") << "refused";
}

// In the active window, Return and Enter press the default button and a
// button's shortcut presses it; Return is the text's own in a field of
// two lines or more; a refused entry stops the accept.
TEST_F(FormActionsTest, KeysPressTheDefaultButtonAndShortcutsInTheActiveWindow) {
  const SInt16 ok = Logger("OK");
  const SInt16 mark = Logger("M");
  struct Case {
    const char* what;
    UInt32 message;
    UInt16 modifiers;
    bool active;
    SInt16 fieldHeight;
    bool refuse;
    std::string log;
    UInt8 closeRequested;
  };
  const Case cases[] = {
      {"Return", 0x240D, 0, true, 20, false, "OK4;", 1},
      {"Enter", 0x4C03, 0, true, 20, false, "OK4;", 1},
      {"the shortcut", 0x2E6D, cmdKey, true, 20, false, "M4;", 0},
      {"Return in a text of several lines", 0x240D, 0, true, 200, false, "", 0},
      {"Return refused by the focused field", 0x240D, 0, true, 20, true, "", 0},
      {"Return in a window that is not active", 0x240D, 0, false, 20, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Obj field = Field(1, 10, 10);
    field.bottom = SInt16(10 + c.fieldHeight);
    saisierec* context =
        Open({{}, {field, Var("bOK", 28, 10, 200, ok), Var("bMark", 2, 40, 200, mark)}});
    VariableObjectRecord::standardAction::Set(Object(context, "bOK")->GetObjectRecord(), 2);
    Handle markRecord = Object(context, "bMark")->GetObjectRecord();
    VariableObjectRecord::shortcutChar::Set(markRecord, 'm');
    VariableObjectRecord::shortcutModifiers::Set(markRecord, cmdKey);
    if (c.active) {
      ASSERT_TRUE(shell::ActivateAppWindow(context->windowRef, false, true));
    }
    ASSERT_EQ(FocusName(context), "f1");
    if (c.refuse) gRefusing.insert("f1");
    gTextEditors.insert("f1");
    ClearLog();
    Send(context, keyDown, c.message, c.modifiers);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(context->closeRequested, c.closeRequested);
    gRefusing.clear();
  }
}

// A click that gives an object the focus brings its window the user's
// focus: the window's keys then reach its buttons.
TEST_F(FormActionsTest, AClickOnAFieldMakesItsWindowTheActiveOneForTheKeys) {
  const SInt16 ok = Logger("OK");
  saisierec* context = Open(
      {{}, {Field(1, 10, 10), Field(recordtest::kLongint, 40, 10), Var("bOK", 28, 10, 200, ok)}});
  VariableObjectRecord::standardAction::Set(Object(context, "bOK")->GetObjectRecord(), 2);
  ASSERT_NE(shell::GetFrontModalWindow(), context->windowRef);
  ClearLog();
  Send(context, keyDown, 0x240D);
  EXPECT_EQ(Log(), "") << "not the active window: Return is the form's navigation";
  EXPECT_EQ(FocusName(context), "f8");
  Click(context, Point{15, 20});
  EXPECT_EQ(FocusName(context), "f1");
  EXPECT_EQ(shell::GetFrontModalWindow(), context->windowRef);
  Send(context, keyDown, 0x240D);
  EXPECT_EQ(Log(), "OK4;");
  EXPECT_EQ(context->closeRequested, 1);
}

// ---- The enable list.

TEST_F(FormActionsTest, TheEnableListFollowsThePagesAndDisablesTheButtonsItNames) {
  UInt8 list[kActionEnableListSize];
  saisierec* single = Open({{}, {Var("bNext", 2, 10, 10)}});
  BuildActionEnableList(single, list);
  for (SInt16 a = 8; a <= 11; ++a) {
    EXPECT_EQ(list[a], 0) << "one page: action " << a;
  }
  EXPECT_EQ(list[7], 0) << "a new record is not deleted";
  EXPECT_EQ(list[3], 0) << "nor does it move to another";
  EXPECT_EQ(list[25], 1);
  EXPECT_EQ(list[23], 1);
  ASSERT_EQ(SaveNewRecord(table_), noErr);
  BuildActionEnableList(single, list);
  EXPECT_EQ(list[7], 1) << "a stored record, entry allowed";
  single->entryAllowed = 0;
  BuildActionEnableList(single, list);
  EXPECT_EQ(list[7], 0) << "entry not allowed";
  EXPECT_EQ(list[12], 0) << "no list has the focus";
  EXPECT_EQ(list[1], kActionStateUnchanged);
  EXPECT_EQ(list[2], kActionStateUnchanged);

  saisierec* three =
      Open({{}, {Var("bNext", 2, 10, 10)}, {Var("bPrev", 2, 10, 10)}, {Var("bLast", 2, 10, 10)}});
  GotoFormPage(2, three);
  BuildActionEnableList(three, list);
  for (SInt16 a = 8; a <= 11; ++a) {
    EXPECT_EQ(list[a], 1) << "page 2 of 3: action " << a;
  }
  GotoFormPage(3, three);
  BuildActionEnableList(three, list);
  EXPECT_EQ(list[8], 0);
  EXPECT_EQ(list[11], 0);
  EXPECT_EQ(list[9], 1);

  // Applied to the buttons: a next-page button on the last page is
  // disabled through its variable's mark, and enabled again on page 1.
  VFormObject* last = Object(three, "bLast");
  VariableObjectRecord::standardAction::Set(last->GetObjectRecord(), 8);
  EXPECT_TRUE(ApplyActionEnableList(three, list));
  EXPECT_TRUE(last->HasNoValue());
  EXPECT_FALSE(ApplyActionEnableList(three, list)) << "nothing changes the second time";
  list[8] = 1;
  EXPECT_TRUE(ApplyActionEnableList(three, list));
  EXPECT_FALSE(last->HasNoValue());
  list[8] = kActionStateUnchanged;
  last->SetVariableFlag(1);
  EXPECT_FALSE(ApplyActionEnableList(three, list)) << "255 leaves it";
  EXPECT_TRUE(last->HasNoValue());
}

// The window's handler keeps the buttons in step after each event: on the
// last page of a form, its next-page button is disabled after the page
// change, and a click on it runs nothing.
TEST_F(FormActionsTest, AfterAnEventTheButtonsFollowTheEnableList) {
  const SInt16 next = Logger("N");
  saisierec* context =
      Open({{Var("bNext", 2, 100, 10, next)}, {Var("x", 0, 10, 10)}, {Var("y", 0, 10, 10)}});
  VariableObjectRecord::standardAction::Set(Object(context, "bNext")->GetObjectRecord(), 8);
  EXPECT_FALSE(Object(context, "bNext")->HasNoValue()) << "page 1 of 2";
  ClearLog();
  Click(context, Point{110, 20});
  EXPECT_EQ(Log(), "N4;");
  EXPECT_EQ(context->currentPage, 2);
  EXPECT_TRUE(Object(context, "bNext")->HasNoValue()) << "the last page";
  ClearLog();
  Click(context, Point{110, 20});
  EXPECT_EQ(Log(), "") << "disabled";
  EXPECT_EQ(context->currentPage, 2);
}

// ---- The action bar's actions.

TEST_F(FormActionsTest, TheActionBarsButtonsCloseAndGoToTheFirstAndLastPage) {
  const SInt16 accepting = Logger("F");
  const SInt16 refusing = Logger("F", {"REQUEST ENTRY"});
  struct Case {
    SInt16 action;
    SInt16 method;
    std::string log;
    UInt8 closeRequested, cancelled, closingAction;
    SInt32 page;
  };
  const Case cases[] = {
      {1, accepting, "F4;", 1, 1, 1, 2}, {1, refusing, "F4;", 0, 1, 1, 2},
      {2, accepting, "F4;", 1, 0, 2, 2}, {2, refusing, "F4;", 0, 0, 2, 2},
      {3, accepting, "F4;", 1, 0, 3, 2}, {3, refusing, "F4;", 0, 0, 2, 2},
      {10, accepting, "", 0, 0, 10, 1},  {11, accepting, "", 0, 0, 11, 3},
      {12, accepting, "", 0, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.action) + (c.method == refusing ? " refused" : ""));
    saisierec* context =
        Open({{}, {Var("x", 0, 10, 10)}, {Var("y", 0, 10, 10)}, {Var("z", 0, 10, 10)}}, c.method,
             Bit(4));
    GotoFormPage(2, context);
    ClearLog();
    // As the window's handler does around the events it dispatches.
    shell::CurrentProcessRecord()->currentInputFormContext = context;
    RunActionBarAction(c.action, context);
    shell::CurrentProcessRecord()->currentInputFormContext = nullptr;
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(context->closeRequested, c.closeRequested);
    EXPECT_EQ(context->cancelled, c.cancelled);
    EXPECT_EQ(context->closingAction, c.closingAction);
    EXPECT_EQ(context->currentPage, c.page);
  }
}

}  // namespace
}  // namespace forms::standard_actions_test
