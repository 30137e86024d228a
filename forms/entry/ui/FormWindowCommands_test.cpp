// The language's form window commands over a real input form window: the
// form method, tokenized from text, runs the commands on the outside call
// event (10) the test sends through the window's handler, so the requests
// they store are carried out by the handler's common steps as in a running
// server. The hooks are those app/ installs. Without a target form window
// the same lines change nothing.
#include "forms/entry/ui/FormWindowCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/FormWindowGeometry.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormSizing.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/FrameworkTestFixture.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/ui/RecordEntryCommands.h"
#include "language/commands/ui/UiCommands.h"
#include "language/commands/ui/WindowManagementCommands.h"
#include "language/core/Expressions.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/MethodResources.h"
#include "language/core/VariableAccess.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {
namespace {

using test::BuildForm;
using test::Obj;

constexpr UInt32 EventMaskBit(int n) { return UInt32(1) << n; }

// The hooks as app/FormsRuntimeServices.cpp fills them.
void InstallFormWindowCommandHooks(bool on) {
  auto& entry = language::commands::RecordEntryHooks();
  entry.targetFormPages = on ? ReadTargetFormPages : nullptr;
  entry.setPendingPage = on ? SetTargetFormPendingPage : nullptr;
  entry.eventStartFocusSource = on ? ReadEventStartFocusSource : nullptr;
  entry.pendingDrop = on ? ReadPendingDrop : nullptr;
  entry.setFormTimer = on ? SetTargetFormTimer : nullptr;
  entry.setFormSizeRule = on ? SetTargetFormSizeRule : nullptr;
  entry.setFormResizing = on ? SetTargetFormResizing : nullptr;
  auto& windows = language::commands::CurrentWindowManagementHooks();
  windows.targetFormWindow = on ? TargetFormWindow : nullptr;
  windows.formWindowResized = on ? FormWindowResized : nullptr;
  windows.formMaximumSize = on ? FormWindowMaximumSize : nullptr;
  windows.formSizeLimits = on ? FormWindowSizeLimits : nullptr;
}

class FormWindowCommandsTest : public test::FormWindowFixture {
 protected:
  void SetUp() override {
    FormWindowFixture::SetUp();
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
    InstallFormWindowCommandHooks(true);
  }
  void TearDown() override {
    InstallFormWindowCommandHooks(false);
    FormWindowFixture::TearDown();
  }

  // A shown window of content 200 x 100 whose form method runs `lines` on
  // the outside call event and logs the events of `mask` (the resize
  // report among them). The form is resizable (it scrolls) unless told.
  saisierec* Open(const std::vector<std::vector<Obj>>& pages, const std::vector<std::string>& lines,
                  UInt32 mask = EventMaskBit(10)) {
    saisierec* context = NewFormContext(&table, pages, true, mask | EventMaskBit(10));
    std::vector<std::string> text = {"If (FORM EVENT#10)",
                                     "<>vLog:=<>vLog+VALUE AS TEXT(FORM EVENT)+\";\"", "Else"};
    text.insert(text.end(), lines.begin(), lines.end());
    text.push_back("End if");
    context->formMethodId = language::test::StorePackMethod(text);
    context->formMethod =
        language::LoadMethodResource(context->formMethodId, &context->formMethodLines, nullptr);
    ShowFormWindow(context, true, true);
    Send(context, kFormEventOpenForm);
    ClearLogVariable();
    return context;
  }
  // The form method's lines run for the form, then the handler's common
  // steps.
  static void RunMethod(saisierec* context) { Send(context, kFormEventOutsideCall); }
  // An interprocess number a method assigned.
  SInt32 Number(std::string_view name) {
    const LangValue v = Get(name, kInterprocessScope);
    return v.type == kLongintType ? v.longint : SInt32(v.real);
  }
};

const std::vector<std::vector<Obj>> kPagesOneTwoThree = {
    {}, {{"A", 10, 10, 30, 60}}, {{"B", 10, 10, 30, 60}}, {{"C", 10, 10, 30, 60}}};

// Each page command asks for a page, clamped to the form's, that the
// window shows after the event; the second of two steps starts from the
// page the first asked for; what the method reads is the page shown.
TEST_F(FormWindowCommandsTest, PageCommandsAskForAPageTheWindowShowsAfterTheEvent) {
  struct Case {
    std::vector<std::string> lines;
    SInt16 shownBefore;
    SInt16 shownAfter;
  };
  const Case cases[] = {
      {{"GO TO PAGE(3)"}, 1, 3},
      {{"GO TO PAGE(0)"}, 2, 1},
      {{"GO TO PAGE(-4)"}, 3, 1},
      {{"GO TO PAGE(9)"}, 1, 3},
      {{"GO TO PAGE(2)"}, 2, 2},
      {{"NEXT PAGE"}, 1, 2},
      {{"NEXT PAGE", "NEXT PAGE"}, 1, 3},
      {{"NEXT PAGE", "NEXT PAGE", "NEXT PAGE"}, 1, 3},
      {{"NEXT PAGE"}, 3, 3},
      {{"PREVIOUS PAGE"}, 1, 1},
      {{"PREVIOUS PAGE"}, 3, 2},
      {{"PREVIOUS PAGE", "PREVIOUS PAGE"}, 3, 1},
      {{"NEXT PAGE", "PREVIOUS PAGE"}, 2, 2},
      {{"GO TO PAGE(3)", "PREVIOUS PAGE"}, 1, 2},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& line : c.lines) what += line + "; ";
    SCOPED_TRACE(what + "from page " + std::to_string(c.shownBefore));
    std::vector<std::string> lines = c.lines;
    lines.push_back("<>vSeen:=CURRENT FORM PAGE");
    saisierec* context = Open(kPagesOneTwoThree, lines);
    if (c.shownBefore != 1) GotoFormPage(c.shownBefore, context);
    RunMethod(context);
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
    EXPECT_EQ(Number("vSeen"), c.shownBefore) << "the page shown meanwhile";
    EXPECT_EQ(context->currentPage, c.shownAfter);
    EXPECT_EQ(context->pendingPage, -1) << "taken after the event";
  }
  // A method that runs for no form window changes no page and reads 0.
  saisierec* context = contexts.back();
  EXPECT_EQ(Run("GO TO PAGE(1)"), 0);
  EXPECT_EQ(Run("NEXT PAGE"), 0);
  EXPECT_EQ(context->pendingPage, -1);
  EXPECT_EQ(Run("<>vSeen:=CURRENT FORM PAGE"), 0);
  EXPECT_EQ(Number("vSeen"), 0);
}

// FOCUS OBJECT points at what the object that had the focus when the
// event began shows: a variable by its name and scope, nothing for an
// object that shows neither a field nor a variable, or for no focus.
TEST_F(FormWindowCommandsTest, TheFocusObjectIsWhatTheFocusedObjectShowedWhenTheEventBegan) {
  struct Case {
    const char* focus;  // null: none
    UInt8 kind;
    const char* name;
    UInt8 scope;
  };
  const Case cases[] = {
      {"vName", language::kVariablePointerKind, "vName", kProcessScope},
      {"<>vShared", language::kVariablePointerKind, "<>vShared", kInterprocessScope},
      {"Frame", language::kFieldPointerKind, "", 0},
      {nullptr, language::kFieldPointerKind, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus != nullptr ? c.focus : "no focus");
    saisierec* context = Open({{},
                               {{"vName", 10, 10, 30, 100, kVariableObject},
                                {"<>vShared", 40, 10, 60, 100, kVariableObject},
                                {"Frame", 70, 10, 90, 100}}},
                              {"<>vFocus:=FOCUS OBJECT"});
    for (VFormObjectIterator it(context); it.Current() != nullptr; it.Next()) {
      Handle record = it.Current();
      Str255 name;
      FormObjectRecord::name::Get(record, name);
      if (FormObjectRecord::kind::Get(record) == kVariableObject) {
        const bool interprocess = name[1] == '<';
        VariableObjectRecord::scope::Set(record, interprocess ? 1 : 0);
        Str255 variable;
        variable[0] = UInt8(name[0] - (interprocess ? 2 : 0));
        std::memcpy(variable + 1, name + 1 + (interprocess ? 2 : 0), variable[0]);
        VariableObjectRecord::variableName::Set(record, variable);
      }
      if (c.focus != nullptr && std::string(reinterpret_cast<char*>(name + 1), name[0]) == c.focus)
        context->focusObject = record;
    }
    RunMethod(context);
    ASSERT_EQ(shell::LanguageErrorCode(), 0);
    const LangValue v = Get("vFocus", kInterprocessScope);
    ASSERT_EQ(v.type, kPointerType);
    const language::PointerTarget target = language::ReadPointerRecord(PointerValueRecord(&v));
    EXPECT_EQ(target.kind, c.kind);
    if (c.kind == language::kVariablePointerKind) {
      std::string name(reinterpret_cast<const char*>(target.name + 1), target.name[0]);
      EXPECT_NE(std::string(c.name).find(name), std::string::npos) << name;
      EXPECT_EQ(target.scope, c.scope);
      EXPECT_EQ(target.elementIndex, -1);
    } else {
      EXPECT_EQ(target.field.table, 0);
      EXPECT_EQ(target.field.field, 0);
    }
  }
}

// The drop commands read the drop that the method's form window holds,
// while its pending byte is set: a field of the form's table (0 in the
// record) as the source, its element and process, and the target element
// as the position; once the byte is clear the form holds no drop.
TEST_F(FormWindowCommandsTest, TheDropCommandsReadThePendingDropOfTheMethodsForm) {
  using R = shell::DropRecord;
  saisierec* context =
      Open(kPagesOneTwoThree, {"GET DRAG AND DROP PROPERTIES(<>vSource;<>vElement;<>vProcess)",
                               "<>vPosition:=DROP POSITION"});
  for (const UInt8 pending : {1, 0}) {
    SCOPED_TRACE(pending ? "a pending drop" : "no drop pending");
    shell::DropRecord& drop = context->dropRecord;
    drop.Clear();
    drop.SetByte(R::kPending, pending);
    drop.SetWord(R::kSourceField, 2);
    drop.SetWord(R::kSourceTable, 0);
    drop.SetLong(R::kSourceElement, 5);
    drop.SetWord(R::kSourceProcess, 4);
    drop.SetLong(R::kTargetElement, 3);
    RunMethod(context);
    ASSERT_EQ(shell::LanguageErrorCode(), 0);
    const LangValue v = Get("vSource", kInterprocessScope);
    ASSERT_EQ(v.type, kPointerType);
    const language::PointerTarget source = language::ReadPointerRecord(PointerValueRecord(&v));
    EXPECT_EQ(source.kind, language::kFieldPointerKind);
    EXPECT_EQ(source.field.table, pending ? SInt16(context->tableNumber) : 0);
    EXPECT_EQ(source.field.field, pending ? 2 : 0);
    EXPECT_EQ(Number("vElement"), pending ? 5 : -1);
    EXPECT_EQ(Number("vProcess"), pending ? 4 : 0);
    EXPECT_EQ(Number("vPosition"), pending ? 3 : -1);
  }
}

// SET TIMER counts its period from the command: the timer event comes once
// more than the period has passed on the clock, and 0 stops it.
TEST_F(FormWindowCommandsTest, TheTimerCountsFromTheCommandAndZeroStopsIt) {
  saisierec* context = Open(kPagesOneTwoThree, {"SET TIMER(<>vPeriod)"}, EventMaskBit(27));
  for (const SInt32 period : {30, 0}) {
    SCOPED_TRACE(period);
    Put("vPeriod", language::test::MakeLongint(period), kInterprocessScope);
    clock.AdvanceTicks(7);
    RunMethod(context);
    EXPECT_EQ(context->timerPeriod, period);
    EXPECT_EQ(context->lastTimerTick, SInt32(TickCount()));
    Put("vLog", language::test::MakeText(""), kInterprocessScope);
    std::string seen;
    for (UInt32 step : {30u, 1u}) {
      clock.AdvanceTicks(step);
      Send(context, kFormEventIdle);
      seen += std::to_string(step) + ":" + Log() + " ";
      Put("vLog", language::test::MakeText(""), kInterprocessScope);
    }
    EXPECT_EQ(seen, period == 30 ? "30: 1:27; " : "30: 1: ");
  }
}

// SET FORM SIZE stores the size rule as the form's record reads it (a
// margin is negative), after which the window size it gives follows; a
// value out of range or a bad name is error 48 and changes nothing.
TEST_F(FormWindowCommandsTest, TheSizeRuleIsStoredAsTheFormReadsItAndBadValuesAreRefused) {
  struct Case {
    const char* line;
    SInt16 error;
    const char* objectName;
    SInt16 width, height;
  };
  const std::string longName(40, 'n');
  const Case cases[] = {
      {"SET FORM SIZE(400;300)", 0, "", 400, 300},
      {"SET FORM SIZE(400;300;*)", 0, "", -400, -300},
      {"SET FORM SIZE(\"B\";10;20)", 0, "B", -10, -20},
      {"SET FORM SIZE(\"\";10;20)", 48, "old", 7, 8},
      {"SET FORM SIZE(-1;20)", 48, "old", 7, 8},
      {"SET FORM SIZE(10;32001)", 48, "old", 7, 8},
      {"SET FORM SIZE(\"B\";32001;2)", 48, "old", 7, 8},
      {"SET FORM SIZE(0;32000)", 0, "", 0, 32000},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  const std::string longLine = "SET FORM SIZE(\"" + longName + "\";1;1)";
  all.push_back({longLine.c_str(), 48, "old", 7, 8});
  for (const Case& c : all) {
    SCOPED_TRACE(c.line);
    saisierec* context = Open({{}, {{"A", 10, 10, 30, 60}, {"B", 40, 20, 70, 120}}}, {c.line});
    static const UInt8 kOld[] = {3, 'o', 'l', 'd'};
    FormRecord::sizeObjectName::Set(context->form, kOld);
    FormRecord::widthProperty::Set(context->form, 7);
    FormRecord::heightProperty::Set(context->form, 8);
    const SInt32 stamp = context->sizeStamp;
    RunMethod(context);
    EXPECT_EQ(shell::LanguageErrorCode(), c.error);
    shell::LanguageErrorCode() = 0;
    Str255 name;
    FormRecord::sizeObjectName::Get(context->form, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), c.objectName);
    EXPECT_EQ(FormRecord::widthProperty::Get(context->form), c.width);
    EXPECT_EQ(FormRecord::heightProperty::Get(context->form), c.height);
    EXPECT_EQ(context->sizeStamp != stamp, c.error == 0) << "applied again only after a change";
  }
}

// The resizing commands set one direction's fixed flag and, when given,
// its limits (a minimum alone keeps the maximum); a limit out of range is
// error 48 and changes nothing.
TEST_F(FormWindowCommandsTest, ResizingSetsOneDirectionsFlagAndLimits) {
  struct Direction {
    UInt8 fixed;
    SInt16 minimum, maximum;
    bool operator==(const Direction&) const = default;
  };
  struct Case {
    const char* line;
    SInt16 error;
    Direction width, height;
  };
  const Direction untouched{0, 10, 1000};
  const Case cases[] = {
      {"SET FORM HORIZONTAL RESIZING(False)", 0, {1, 10, 1000}, untouched},
      {"SET FORM HORIZONTAL RESIZING(True;100;500)", 0, {0, 100, 500}, untouched},
      {"SET FORM VERTICAL RESIZING(True;50)", 0, untouched, {0, 50, 1000}},
      {"SET FORM VERTICAL RESIZING(False;0;0)", 0, untouched, {1, 0, 0}},
      {"SET FORM HORIZONTAL RESIZING(False;-5;100)", 48, untouched, untouched},
      {"SET FORM VERTICAL RESIZING(True;5;32001)", 48, untouched, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    saisierec* context = Open(kPagesOneTwoThree, {c.line});
    Handle form = context->form;
    SetFormWidthLimits(context, 10, 1000);
    SetFormHeightLimits(context, 10, 1000);
    RunMethod(context);
    EXPECT_EQ(shell::LanguageErrorCode(), c.error);
    shell::LanguageErrorCode() = 0;
    const Direction width{FormRecord::fixedWidth::Get(form), FormRecord::minWidth::Get(form),
                          FormRecord::maxWidth::Get(form)};
    const Direction height{FormRecord::fixedHeight::Get(form), FormRecord::minHeight::Get(form),
                           FormRecord::maxHeight::Get(form)};
    EXPECT_TRUE(width == c.width) << int(width.fixed) << " " << width.minimum << " "
                                  << width.maximum;
    EXPECT_TRUE(height == c.height)
        << int(height.fixed) << " " << height.minimum << " " << height.maximum;
    SInt16 low = 0, high = 0;
    EXPECT_EQ(GetFormHorizontalSizing(context, &low, &high), c.width.fixed == 0);
  }
}

// RESIZE FORM WINDOW keeps the target form window within its form's limits,
// and the form follows at once: its area takes the window's size and the
// resize report (29) runs; no change sends nothing. TARGET FORM WINDOW
// names the window.
TEST_F(FormWindowCommandsTest, ResizingTheFormWindowKeepsItsFormsLimitsAndTheFormFollows) {
  struct Case {
    SInt32 dw, dh;
    SInt16 width, height;  // of the content afterwards
    const char* log;
  };
  const Case cases[] = {
      {100, 0, 260, 100, "29;"}, {-100, 0, 150, 100, "29;"}, {30, 10, 230, 110, "29;"},
      {0, -90, 200, 80, "29;"},  {0, 0, 200, 100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dw << ", " << c.dh);
    saisierec* context = Open(kPagesOneTwoThree,
                              {"RESIZE FORM WINDOW(<>vDw;<>vDh)", "<>vWindow:=TARGET FORM WINDOW"},
                              EventMaskBit(29));
    SetFormWidthLimits(context, 150, 260);
    SetFormHeightLimits(context, 80, 120);
    Put("vDw", language::test::MakeLongint(c.dw), kInterprocessScope);
    Put("vDh", language::test::MakeLongint(c.dh), kInterprocessScope);
    RunMethod(context);
    ASSERT_EQ(shell::LanguageErrorCode(), 0);
    const Rect content = Content(context);
    EXPECT_EQ(content.right - content.left, c.width);
    EXPECT_EQ(content.bottom - content.top, c.height);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(Number("vWindow"), SInt32(WindowToMessage(context->windowRef)));
    Rect area;
    context->GetFormBounds(&area, false);
    Rect port;
    GetWindowPortBounds(context->windowRef, &port);
    const Rect expected = GetFormContentRect(context, port);
    EXPECT_EQ(area.right - area.left, expected.right - expected.left) << "the form follows";
    EXPECT_EQ(area.bottom - area.top, expected.bottom - expected.top);
  }
  // Without a target form window nothing is resized.
  saisierec* context = contexts.back();
  const Rect before = Content(context);
  EXPECT_EQ(Run("RESIZE FORM WINDOW(50;50)"), 0);
  const Rect after = Content(context);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
}

// SET WINDOW RECT and the zoom commands on a form window: the form takes
// the new size (29) when the window belongs to the running process; a zoom
// goes to the form's largest size.
TEST_F(FormWindowCommandsTest, MovingSizingAndZoomingAFormWindowMakeItsFormFollow) {
  struct Case {
    const char* line;
    SInt16 width, height;
    const char* log;
  };
  const Case cases[] = {
      {"SET WINDOW RECT(60;50;300;170;<>vWindow)", 240, 120, "29;"},
      {"SET WINDOW RECT(50;40;250;140;<>vWindow)", 200, 100, ""},
      // A method's own rectangle is taken past the form's limits.
      {"SET WINDOW RECT(50;40;400;240;<>vWindow)", 350, 200, "29;"},
      {"ZOOM WINDOW OUT(<>vWindow)", 260, 120, "29;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    saisierec* context = Open(kPagesOneTwoThree, {c.line}, EventMaskBit(29));
    SetFormWidthLimits(context, 150, 260);
    SetFormHeightLimits(context, 80, 120);
    Put("vWindow", language::test::MakeLongint(SInt32(WindowToMessage(context->windowRef))),
        kInterprocessScope);
    RunMethod(context);
    ASSERT_EQ(shell::LanguageErrorCode(), 0);
    const Rect content = Content(context);
    EXPECT_EQ(content.right - content.left, c.width);
    EXPECT_EQ(content.bottom - content.top, c.height);
    EXPECT_EQ(Log(), c.log);
  }
}

// A method that runs for no form window, with a form window open in the
// process: the commands change nothing of that window, check no value and
// raise nothing, and the readers give their no-window answers.
TEST_F(FormWindowCommandsTest, WithoutATargetFormWindowTheCommandsLeaveOpenWindowsAlone) {
  saisierec* context = Open(kPagesOneTwoThree, {});
  Handle form = context->form;
  const SInt32 stamp = context->sizeStamp;
  const SInt16 widthProperty = FormRecord::widthProperty::Get(form);
  const Rect before = Content(context);
  for (const char* line :
       {"GO TO PAGE(2)", "NEXT PAGE", "PREVIOUS PAGE", "SET TIMER(5)", "SET FORM SIZE(400;300)",
        "SET FORM SIZE(\"\";-1;-1)", "SET FORM HORIZONTAL RESIZING(False;-5;0)",
        "SET FORM VERTICAL RESIZING(False)", "RESIZE FORM WINDOW(40;40)",
        "<>vPage:=CURRENT FORM PAGE", "<>vFocus:=FOCUS OBJECT", "<>vWindow:=TARGET FORM WINDOW"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Run(line), 0);
  }
  EXPECT_EQ(context->pendingPage, -1);
  EXPECT_EQ(context->timerPeriod, 0);
  EXPECT_EQ(context->sizeStamp, stamp);
  EXPECT_EQ(FormRecord::widthProperty::Get(form), widthProperty);
  EXPECT_EQ(FormRecord::fixedWidth::Get(form), 0);
  EXPECT_EQ(FormRecord::fixedHeight::Get(form), 0);
  const Rect after = Content(context);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(Number("vPage"), 0);
  EXPECT_EQ(Number("vWindow"), 0);
  const LangValue focus = Get("vFocus", kInterprocessScope);
  ASSERT_EQ(focus.type, kPointerType);
  const language::PointerTarget target = language::ReadPointerRecord(PointerValueRecord(&focus));
  EXPECT_EQ(target.kind, language::kFieldPointerKind);
  EXPECT_EQ(target.field.table + target.field.field, 0);
}
}  // namespace
}  // namespace forms
