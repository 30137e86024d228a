// Form events over real methods: each method, tokenized from text, appends
// its name and the event it saw to the interprocess variable vLog, so a case
// reads the order and the codes of every run afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debugger/ACodeDesc.h"
#include "debugger/AStack.h"
#include "debugger/ProcessDebugger.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TableState.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodResources.h"
#include "language/core/TableFormRefs.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"

namespace forms {
namespace {

using test::BuildForm;
using test::Obj;

// Holds for n from 0 to 31 only, the events of a mask's first word. A later event is set in the
// second word by its distance from 32, so event 40 is Bit(40 - 32).
constexpr UInt32 Bit(int n) { return UInt32(1) << n; }

// A context that runs a program dialog.
class DialogContext : public VFormContext {
 public:
  using VFormContext::VFormContext;
  // The event code only compares this answer with nullptr, so any non-null pointer makes the
  // context count as a dialog. It points at no real record and must never be read through.
  FormDialogRecord* GetFormDialog() override { return reinterpret_cast<FormDialogRecord*>(this); }
};

// Filled by the debug log hooks set in SetUp. Those lambdas capture nothing, so the text they
// write has to live outside the fixture.
std::string gDebugLog;

// Cases store methods with Logger, build a context with Show, send it an event, then compare the
// text the methods left in vLog. Show replaces the previous context, so a loop can call it once
// per case.
class FormEventsTest : public language::commands::test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    ResetFormsRuntime();
    ResetFormObjectFactory();
    // The volume must be in place before the resource file is created on it; stored methods and
    // the preferences that SetTriggerOption writes need that file.
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    SetTriggerOption(true);
    // Each logger appends to the old value of vLog, so the variable must already hold a text
    // before the first method runs.
    Put("vLog", language::test::MakeText(""), kInterprocessScope);
    gDebugLog.clear();
    // A form event writes "[" and its code here and "]" at its end, an object event the same with
    // round brackets. An object run for event 13 thus leaves "(13)", and a run nested in another
    // would show inside its brackets.
    language::DebugLog().beginFormEvent = [](void*, SInt16 event) {
      gDebugLog += "[" + std::to_string(event);
    };
    language::DebugLog().endFormEvent = [] { gDebugLog += "]"; };
    language::DebugLog().beginObjectEvent = [](void*, UInt8 event) {
      gDebugLog += "(" + std::to_string(event);
    };
    language::DebugLog().endObjectEvent = [] { gDebugLog += ")"; };
  }
  void TearDown() override {
    // The context goes first, while the resource files and the language state it was built on
    // still exist.
    delete context;
    context = nullptr;
    // The hooks are global, so they return to their defaults here; a hook that one case replaces,
    // such as beginMethod, does not reach the next case.
    language::DebugLog() = language::DebugLogHooks{};
    shell::AppGlobals().methodReloadProcess = 0;
    ResetFormObjectFactory();
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_base::ResetForTests();
    engine_structure::ResetForTests();
    // Comes after the files are deleted and before the fixture's own volume_ is destroyed, so no
    // pointer to it stays behind.
    SetPseudoResVolume(nullptr);
    PackCommandFixture::TearDown();
  }

  // The first call creates the preferences resource, zero-filled; later calls find it and change
  // the same byte, so a case can switch the option back and forth.
  void SetTriggerOption(bool on) {
    Handle prefs = Get1PseudoResource('PRQ7', 0);
    if (prefs == nullptr) {
      prefs = NewHandleClear(kStructurePrefsHeaderSize);
      AddPseudoResource(prefs, 'PRQ7', 0);
      // The handle is looked up again after the add, so the byte below is written to the one that
      // later lookups answer.
      prefs = Get1PseudoResource('PRQ7', 0);
    }
    (*prefs)[kPrFormEventOption] = on ? 1 : 0;
  }

  // Stores the method's lines under `id` (0: a new id) and answers the id.
  SInt16 StoreMethod(const std::vector<std::string>& text, SInt16 id = 0) {
    return language::test::StorePackMethod(text, id);
  }
  // A method that logs its name and event, then runs `extra`.
  SInt16 Logger(const std::string& name, const std::string& extra = "", SInt16 id = 0) {
    // For the name A and event 4 this appends "A4;". FORM EVENT gives the code the method was run
    // with, so a double click that falls back to a click is logged as 4.
    std::vector<std::string> text = {"<>vLog:=<>vLog+\"" + name +
                                     "\"+VALUE AS TEXT(FORM EVENT)+\";\""};
    // The extra line comes after the logging line, so a method whose extra line fails still leaves
    // its entry in the log.
    if (!extra.empty()) text.push_back(extra);
    return StoreMethod(text, id);
  }
  std::string Log() { return language::test::TextOf(Get("vLog", kInterprocessScope)); }
  void ClearLog() { Put("vLog", language::test::MakeText(""), kInterprocessScope); }

  // A context over `table` showing the form at `page`, with form method and
  // trigger loaded when their ids are given.
  template <typename Context = VFormContext>
  VFormContext* Show(const std::vector<std::vector<Obj>>& pages, SInt32 page, UInt32 formMask,
                     SInt16 formMethodId, SInt16 triggerId, bool listMode = false) {
    // The objects of the old context go with it, so a pointer got from Object must not be used
    // after another Show.
    delete context;
    context = new Context(formTable, listMode);
    Handle form = BuildForm(pages);
    FormRecord::eventMask1::Set(form, formMask);
    // Events 32 to 63 start switched off; a case that needs one sets this word itself after Show.
    FormRecord::eventMask2::Set(form, 0);
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(page);
    // The id and the code are both needed: dispatch tests formMethodId to decide whether to run,
    // and the call then runs the loaded lines.
    if (formMethodId != 0) {
      context->formMethodId = formMethodId;
      context->formMethod =
          language::LoadMethodResource(formMethodId, &context->formMethodLines, nullptr);
    }
    if (triggerId != 0) {
      // The id is stored in the table as well as in the context, and a later Show with trigger id
      // 0 does not take it out of the table.
      formTable->SetTriggerMethodId(triggerId);
      context->triggerId = triggerId;
      context->triggerCode =
          language::LoadMethodResource(triggerId, &context->triggerLines, nullptr);
    }
    return context;
  }
  // Follows the page's chain from its first object, so index 0 is the first. The index must be
  // below the number of objects on the page, as the walk does not look for its end.
  VFormObject* Object(SInt32 page, int index) {
    Handle r = FormRecord::PageFirst(context->form, page);
    for (int i = 0; i < index; ++i) r = FormObjectRecord::next::GetHandle(r);
    return VFormObject::OfRecord(r);
  }

  MemoryPseudoResVolume volume_;
  TableStructure table;
  // The table the contexts of Show are for.
  TableStructure* formTable = &table;
  // Owned by the fixture: Show deletes and replaces it, and TearDown deletes the last one.
  VFormContext* context = nullptr;
};

// One form over three pages: A (page 0) and D (page 2) take click only, B
// (page 1) click and double click, C (page 1) has no method; the form's
// mask varies by case.
TEST_F(FormEventsTest, DispatchRunsObjectsThenTriggerThenFormMethodByTheMasks) {
  const SInt16 a = Logger("A"), b = Logger("B"), d = Logger("D");
  const SInt16 f = Logger("F"), t = Logger("T");
  // click is 16 and both is 16 + 8192 = 8208, so only B takes event 13 as itself.
  const UInt32 click = Bit(4), both = Bit(4) | Bit(13);
  const std::vector<std::vector<Obj>> pages = {
      {{"A", 0, 0, 10, 10, kVariableObject, 0, a, click}},
      {{"B", 20, 0, 30, 10, kFieldObject, 0, b, both},
       {"C", 40, 0, 50, 10, kVariableObject, 0, 0, 0xFFFFFFFFu}},
      {{"D", 0, 0, 10, 10, kVariableObject, 0, d, click}},
  };
  struct Case {
    const char* what;
    UInt32 formMask;
    SInt32 event;
    std::string expected;
  };
  // In the first case the form's mask 16 lacks bit 13, so the form falls back to 4, and the
  // trigger and form method get 4. The objects are still sent 13 and decide alone: A and D fall
  // back to 4, B keeps 13, and C has no method to run. In the second case the mask 32 has neither
  // bit, so the dispatch ends before the objects.
  const std::vector<Case> cases = {
      {"click on, double click off: objects decide, the form sees 4", Bit(4), 13,
       "A4;B13;D4;T4;F4;"},
      {"neither on: nothing runs", Bit(5), 13, ""},
      {"a click with click on", Bit(4), 4, "A4;B4;D4;T4;F4;"},
      {"0 passes every mask", 0, 0, "A0;B0;D0;T0;F0;"},
      {"2 passes every mask", 0, 2, "A2;B2;D2;T2;F2;"},
      {"an event no object takes still reaches the form", Bit(9), 9, "T9;F9;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show(pages, 1, c.formMask, f, t);
    ClearLog();
    context->DispatchFormEvent(c.event, false);
    EXPECT_EQ(Log(), c.expected);
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
  }
}

// Event 2 passes every mask, so the zero masks here hold nothing back and only the trigger's own
// conditions differ between the cases.
TEST_F(FormEventsTest, TheTriggerRunsOnlyWhereTheDatabaseAndTheContextAllowIt) {
  const SInt16 a = Logger("A"), f = Logger("F"), t = Logger("T");
  const std::vector<std::vector<Obj>> pages = {{{"A", 0, 0, 10, 10, kVariableObject, 0, a, 0}}, {}};
  struct Case {
    const char* what;
    bool option, skipTrigger, listMode, dialog;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"everything allows it", true, false, false, false, "A2;T2;F2;"},
      {"the database's option off", false, false, false, false, "A2;F2;"},
      {"skipTrigger", true, true, false, false, "A2;F2;"},
      {"list mode", true, false, true, false, "A2;F2;"},
      {"a program dialog", true, false, false, true, "A2;F2;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetTriggerOption(c.option);
    if (c.dialog)
      Show<DialogContext>(pages, 1, 0, f, t, c.listMode);
    else
      Show(pages, 1, 0, f, t, c.listMode);
    ClearLog();
    context->DispatchFormEvent(2, c.skipTrigger);
    EXPECT_EQ(Log(), c.expected);
    ClearLog();
    // Called directly, the trigger ignores skipTrigger and list mode, which only the dispatch
    // looks at. In those two cases it is absent from the first log and present in this one.
    context->RunTableTrigger(2, -1, nullptr);
    EXPECT_EQ(Log(), c.option && !c.dialog ? "T2;" : "") << "the trigger alone";
  }
}

TEST_F(FormEventsTest, AnObjectErrorStopsTheWalkButNotTheTriggerAndTheFormMethod) {
  // Adding a text to a number fails after the method has logged itself, so A shows in the log and
  // then ends the walk before B. The dispatch clears the error, which lets T and F run.
  const SInt16 a = Logger("A", "$0:=1+\"a\""), b = Logger("B");
  const SInt16 f = Logger("F"), t = Logger("T");
  Show({{{"A", 0, 0, 10, 10, kVariableObject, 0, a, 0}},
        {{"B", 0, 0, 10, 10, kVariableObject, 0, b, 0}}},
       1, 0, f, t);
  context->DispatchFormEvent(2, false);
  EXPECT_EQ(Log(), "A2;T2;F2;");
}

TEST_F(FormEventsTest, APageWithoutObjectsGetsNothingNotEvenTheFormMethod) {
  const SInt16 a = Logger("A"), f = Logger("F"), t = Logger("T");
  // Event 0 passes every mask, so the empty logs on page 2 come from the missing page objects, not
  // from a mask. The dispatch returns before it reaches the debug log.
  Show({{}, {{"A", 0, 0, 10, 10, kVariableObject, 0, a, 0}}, {}}, 2, 0, f, t);
  context->DispatchFormEvent(0, false);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(gDebugLog, "");
  context->SetCurrentPage(1);
  context->DispatchFormEvent(0, false);
  EXPECT_EQ(Log(), "A0;T0;F0;");
}

// The kind of the call chain's top descriptor as each method starts.
std::string gChainKinds;

TEST_F(FormEventsTest, TheDebugLogAndTheCallChainFrameEachRun) {
  const SInt16 a = Logger("A"), f = Logger("F"), t = Logger("T");
  gChainKinds.clear();
  // Runs at the start of each method, when the descriptor for that run has been pushed and is the
  // top entry of the chain.
  language::DebugLog().beginMethod = [](SInt16) {
    debugger::AStack* chain = debugger::RunningCallChain();
    debugger::AStackEntry top;
    if (chain != nullptr && chain->GetEntry(chain->Count() - 1, &top) && top.descriptor != nullptr)
      gChainKinds += std::to_string(top.descriptor->Kind()) + " ";
  };
  Show({{{"A", 0, 0, 10, 10, kVariableObject, 0, a, Bit(4)}}, {}}, 1, Bit(4), f, t);
  const SInt32 depth = debugger::RunningCallChain()->Count();
  context->DispatchFormEvent(13, false);
  EXPECT_EQ(Log(), "A4;T4;F4;");
  // The hooks get the event as it was sent, 13, although the methods ran with 4. The trigger
  // leaves no mark between the two, because it runs before the form event's line begins.
  EXPECT_EQ(gDebugLog, "(13)[13]") << "the object's line, then the form event's";
  // One descriptor kind per run, in run order: the object's script, the trigger, then the form
  // method.
  EXPECT_EQ(gChainKinds, std::to_string(debugger::kScriptDynaDescKind) + " " +
                             std::to_string(debugger::kFileFormulaDescKind) + " " +
                             std::to_string(debugger::kLayoutDescKind) + " ");
  EXPECT_EQ(debugger::RunningCallChain()->Count(), depth) << "every descriptor popped";
}

TEST_F(FormEventsTest, FormMethodAloneAnswersItsResult) {
  const SInt16 f = Logger("F", "$0:=7");
  Show({{{"A", 0, 0, 10, 10, kVariableObject, 0, 0, 0}}, {}}, 1, 0, f, 0);
  // The form's mask is 0, yet event 9 runs: this call tests no mask. With no parameters passed,
  // the call sets up a result of its own, which is how the 7 comes back.
  EXPECT_EQ(context->RunFormMethod(9, -1, nullptr), 7);
  EXPECT_EQ(Log(), "F9;");
  // Only the id is cleared and the code stays loaded, so this shows that the id decides whether
  // the method runs.
  context->formMethodId = 0;
  EXPECT_EQ(context->RunFormMethod(9, -1, nullptr), 0);
  EXPECT_EQ(Log(), "F9;");
}

TEST_F(FormEventsTest, AreaAndBandVariantsReachTheirObjectsAndStopOnAnError) {
  const SInt16 a = Logger("A"), b = Logger("B", "$0:=1+\"a\""), c = Logger("C");
  const std::vector<std::vector<Obj>> pages = {
      {},
      {{"A", 0, 0, 10, 10, kVariableObject, 0, a, 0},
       {"B", 20, 0, 30, 10, kVariableObject, 0, b, 0},
       {"C", 40, 0, 50, 10, kVariableObject, 0, c, 0}},
  };
  struct Case {
    SInt16 top, bottom;
    std::string expected;
  };
  // An object is left out only when it lies wholly outside the band, so edges that touch count.
  // Band 10..10 still reaches A, whose bottom is 10, while 11..19 falls between A's bottom at 10
  // and B's top at 20. Band 0..60 covers all three, but B's error stops the walk before C.
  const std::vector<Case> cases = {
      {0, 5, "A2;"}, {10, 10, "A2;"}, {11, 19, ""}, {35, 60, "C2;"}, {0, 60, "A2;B2;"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.top) + ".." + std::to_string(k.bottom));
    Show(pages, 1, 0, 0, 0);
    ClearLog();
    shell::LanguageErrorCode() = 0;
    context->DispatchEventToBand(2, k.top, k.bottom);
    EXPECT_EQ(Log(), k.expected);
  }
  Show(pages, 1, 0, 0, 0);
  ClearLog();
  // The band 0..60 above left its error pending, and the walk tests the error before its first
  // object, so without this reset nothing would run.
  shell::LanguageErrorCode() = 0;
  context->DispatchEventToArea(2, 0xFFFFFFFFu);
  EXPECT_EQ(Log(), "A2;B2;") << "every area, up to the error";
  // Unlike the form dispatch, this walk leaves the error for its caller.
  EXPECT_NE(shell::LanguageErrorCode(), 0);
}

TEST_F(FormEventsTest, ObjectMethodMaskTests) {
  const SInt16 m = Logger("M", "$0:=FORM EVENT*10");
  struct Case {
    const char* what;
    SInt16 methodId;
    UInt32 mask;
    SInt32 event;
    SInt32 answer;
    std::string expected;
  };
  // The answer is ten times the code the method saw: a double click that fell back gives 40, one
  // taken as itself 130. Events 1 and 24 are run without asking for a result, so the answer is 0
  // though the method sets one. Without a method even event 2 ends early, as there is no code to
  // run.
  const std::vector<Case> cases = {
      {"no method: nothing, whatever the mask", 0, 0xFFFFFFFFu, 4, 0, ""},
      {"no method and event 2", 0, 0, 2, 0, ""},
      {"double click on a click-only mask runs 4", m, Bit(4), 13, 40, "M4;"},
      {"double click enabled runs 13", m, Bit(13) | Bit(4), 13, 130, "M13;"},
      {"2 with a zero mask", m, 0, 2, 20, "M2;"},
      {"an event off the mask", m, Bit(4), 5, 0, ""},
      {"1 runs without a result", m, Bit(1), 1, 0, "M1;"},
      {"24 runs without a result", m, Bit(24), 24, 0, "M24;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show({{{"O", 0, 0, 10, 10, kVariableObject, 0, c.methodId, c.mask}}, {}}, 1, 0, 0, 0);
    ClearLog();
    EXPECT_EQ(Object(0, 0)->RunObjectMethod(c.event), c.answer);
    EXPECT_EQ(Log(), c.expected);
  }
}

TEST_F(FormEventsTest, MaskTestsOverRecordsOfEveryKind) {
  // V's method id 5 is only compared with 0 here and no method is run. P and Q differ from the
  // other variables by their display kinds, 10 and 11.
  Show({{{"V", 0, 0, 10, 10, kVariableObject, 0, 5, Bit(4)},
         {"N", 0, 0, 10, 10, kVariableObject, 0, 0, Bit(4)},
         {"R", 0, 0, 10, 10, kRectObject},
         {"P", 0, 0, 10, 10, kVariableObject, 10},
         {"Q", 0, 0, 10, 10, kVariableObject, 11}},
        {}},
       1, Bit(4), 0, 0);
  // Event 40 lies in word 40 / 32 = 1 at bit 40 % 32 = 8.
  FormRecord::eventMask2::Set(context->form, Bit(40 - 32));
  Handle v = FormRecord::PageFirst(context->form, 0);
  Handle n = FormObjectRecord::next::GetHandle(v);
  Handle r = FormObjectRecord::next::GetHandle(n);
  Handle p = FormObjectRecord::next::GetHandle(r);
  Handle q = FormObjectRecord::next::GetHandle(p);
  struct Case {
    const char* what;
    Handle record;
    SInt32 event;
    bool formEnabled, objectEnabled;
    UInt8 reported;
  };
  // The two tests part on records that are not forms: the form test answers true for them, while
  // the object test wants a method and a mask. Event 72 is beyond the 64 mask bits and is refused.
  // Events 0 and 2 are settled before the record is looked at, so 0 passes even with no record.
  const std::vector<Case> cases = {
      {"form, click", context->form, 4, true, true, 4},
      {"form, double click falls back", context->form, 13, true, true, 4},
      {"form, second word", context->form, 40, true, true, 40},
      {"form, off", context->form, 5, false, false, 5},
      {"form, past the masks", context->form, 72, false, false, 72},
      {"no record", nullptr, 4, false, false, 4},
      {"no record, 0", nullptr, 0, true, true, 0},
      {"object with a method", v, 13, true, true, 4},
      {"object without a method", n, 4, true, false, 4},
      {"object without a method, 2", n, 2, true, true, 2},
      {"a rectangle", r, 4, true, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsFormEventEnabled(c.record, c.event), c.formEnabled);
    // No case expects 99, so a test that failed to write the code would show up.
    UInt8 reported = 99;
    EXPECT_EQ(TestObjectEventMask(c.record, c.event, &reported), c.objectEnabled);
    EXPECT_EQ(reported, c.reported);
  }
  EXPECT_FALSE(IsExternalAreaObject(v));
  EXPECT_FALSE(IsExternalAreaObject(r));
  EXPECT_FALSE(IsExternalAreaObject(nullptr));
  EXPECT_TRUE(IsExternalAreaObject(p));
  EXPECT_TRUE(IsExternalAreaObject(q));
}

// An edited method runs in its new form at the next event while methods
// reload; otherwise, and in a program dialog, the first code stays.
TEST_F(FormEventsTest, MethodReloadReadsAnEditedMethodAtTheNextEvent) {
  struct Case {
    const char* what;
    SInt16 reloadProcess;
    bool dialog;
    std::string expected;
  };
  // With reload on, the object drops its code after each run and reads it again at the next, which
  // gives old then new. The form method is read again just before each run, which gives F then G.
  // In a dialog neither happens.
  const std::vector<Case> cases = {
      {"no reload", 0, false, "old2;old2;F2;F2;"},
      {"reload", 3, false, "old2;new2;F2;G2;"},
      {"reload in a program dialog", 3, true, "old2;old2;F2;F2;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stored anew for each case, because the case before has overwritten its methods under their
    // ids.
    const SInt16 m = Logger("old");
    const SInt16 f = Logger("F");
    shell::AppGlobals().methodReloadProcess = c.reloadProcess;
    const std::vector<std::vector<Obj>> pages = {{{"O", 0, 0, 10, 10, kVariableObject, 0, m, 0}},
                                                 {}};
    if (c.dialog)
      Show<DialogContext>(pages, 1, 0, f, 0);
    else
      Show(pages, 1, 0, f, 0);
    ClearLog();
    Object(0, 0)->RunObjectMethod(2);
    // With reload on and no dialog, the code is already released when the run returns; otherwise
    // it stays loaded.
    EXPECT_EQ(Object(0, 0)->HasMethodCode(), c.reloadProcess == 0 || c.dialog);
    Logger("new", "", m);
    Object(0, 0)->RunObjectMethod(2);
    context->RunFormMethod(2, -1, nullptr);
    Logger("G", "", f);
    context->RunFormMethod(2, -1, nullptr);
    EXPECT_EQ(Log(), c.expected);
  }
}

// Table [Every] of a data file. Record 0 holds three subrecords in Lines,
// Item a, b and c; record 1 none. The subtable's form "Rows" shows one
// variable whose method S logs the current subrecord's Item and fails on
// the Item that <>vFail names; its form method is G.
class SubformEventsTest : public FormEventsTest {
 protected:
  // Makes another fixture usable as a member, so its tables can be started and stopped from here.
  // The empty TestBody is needed because a gtest fixture without one is abstract and could not be
  // created.
  class EngineTables : public SelectionTest {
   public:
    void TestBody() override {}
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
  };
  static constexpr SInt16 kRowsFormId = 5001;

  void SetUp() override {
    // The engine starts before the base fixture and stops after it, so the tables outlast
    // everything built on them.
    engine_.Start();
    FormEventsTest::SetUp();
    every_ = AppendTestTable(recordtest::EveryTypeTable(0), "Every");
    // From here on Show builds its contexts for this table instead of the fixture's plain one.
    formTable = OpenTableStructures().Structure(every_);
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, every_), noErr);
    for (const char* item : {"a", "b", "c"}) {
      RecordBuffer* sub = AddSubrecord(Record(), recordtest::kLines);
      ASSERT_NE(sub, nullptr);
      FieldValue v;
      // A length byte followed by the characters: item b becomes 1, 'b'.
      v.alpha[0] = 1;
      v.alpha[1] = UInt8(item[0]);
      ASSERT_EQ(SetRecordFieldValue(Lines(), *sub, recordtest::kLineName, v), noErr);
    }
    ASSERT_EQ(SaveNewRecord(every_), noErr);
    // The second record is saved with no subrecords and serves the case whose walk finds no rows.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, every_), noErr);
    ASSERT_EQ(SaveNewRecord(every_), noErr);
    UnloadCurrentRecord(every_);

    Put("vFail", language::test::MakeText(""), kInterprocessScope);
    // S logs before it compares, so the subrecord that fails still shows. With <>vFail set to b
    // the log has "Sa2;" and "Sb2;" but no entry for c.
    const SInt16 s =
        StoreMethod({"<>vLog:=<>vLog+\"S\"+[Every]Lines'Item+VALUE AS TEXT(FORM EVENT)+\";\"",
                     "If ([Every]Lines'Item=<>vFail)", "$0:=1+\"a\"", "End if"});
    const test::Bytes rows =
        test::FormHead(1).Append(test::VariableItem("vS", 0, 12, 0, "", 0, 20, 3, s)).Step(0);
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(rows.b.data(), &h, Size(rows.b.size())), noErr);
    AddPseudoResource(h, kFormResourceType, kRowsFormId);
    std::vector<UInt8>& list = Lines().formList;
    // Sized for the header and one entry and filled with zeros, so only the bytes that matter are
    // written below.
    list.assign(language::kFormListHeaderSize + language::kFormListEntrySize, 0);
    platform::WriteBE16(list.data(), 1);
    UInt8* entry = list.data() + language::kFormListHeaderSize;
    // The length of "Rows", whose characters follow it; the subform finds its form by this name.
    entry[0] = 4;
    std::memcpy(entry + 1, "Rows", 4);
    // Must be the id the form resource was added under, since the name lookup hands this id on for
    // loading.
    platform::WriteBE16(entry + 32, UInt16(kRowsFormId));
    platform::WriteBE16(entry + 40, UInt16(Logger("G")));
  }
  void TearDown() override {
    delete context;
    // The base TearDown deletes context too; set to null, that second delete does nothing.
    context = nullptr;
    UnloadCurrentRecord(every_);
    FormEventsTest::TearDown();
    engine_.Stop();
  }

  // Needs a current record in the table: the record pointer is used without a test, so call this
  // only between GotoRecord and UnloadCurrentRecord.
  RecordBuffer& Record() { return *GetTableState(every_)->record; }
  TableStructure& Lines() { return *formTable->Subtable(recordtest::kLines); }
  // Grows the list when it is still too short, so the count can be read before any subrecord has
  // been loaded. Fields are numbered from 1, hence the index one lower.
  SubtableState& LinesState() {
    TableState& state = *GetTableState(every_);
    if (state.subtables.size() < size_t(recordtest::kLines))
      state.subtables.resize(size_t(recordtest::kLines));
    return state.subtables[recordtest::kLines - 1];
  }

  EngineTables engine_;
  SInt16 every_ = 0;
};

// A on page 0; on page 1 a subform, then B.
TEST_F(SubformEventsTest, ASubformRunsItsFormOncePerSubrecordUntilAnError) {
  const SInt16 a = Logger("A"), b = Logger("B"), f = Logger("F"), t = Logger("T");
  struct Case {
    const char* what;
    SInt32 record;
    SInt16 source;
    std::string formName, fail;
    std::string expected;
    SInt32 changes;  // of the subtable's current subrecord
  };
  // With b failing, S stops the row's object walk but G still runs for that row; the error then
  // ends the rows before c and the parent's walk before B, and the parent clears it and runs T and
  // F. The changes are one per row loaded plus one for the release: 3 + 1 = 4, or 2 + 1 = 3 when b
  // fails. In the last four cases no row is loaded, so the count stays.
  const std::vector<Case> cases = {
      {"each subrecord current in turn", 0, recordtest::kLines, "Rows", "",
       "A2;Sa2;G2;Sb2;G2;Sc2;G2;B2;T2;F2;", 4},
      {"an error in the second ends the subrecords and the parent's walk", 0, recordtest::kLines,
       "Rows", "b", "A2;Sa2;G2;Sb2;G2;T2;F2;", 3},
      {"an error in the last", 0, recordtest::kLines, "Rows", "c", "A2;Sa2;G2;Sb2;G2;Sc2;G2;T2;F2;",
       4},
      {"a record without subrecords", 1, recordtest::kLines, "Rows", "", "A2;B2;T2;F2;", 0},
      {"a form the subtable does not have", 0, recordtest::kLines, "Other", "", "A2;B2;T2;F2;", 0},
      {"a source that is no subtable field", 0, recordtest::kAlpha, "Rows", "", "A2;B2;T2;F2;", 0},
      {"a source past the fields", 0, 40, "Rows", "", "A2;B2;T2;F2;", 0},
      {"no source", 0, 0, "Rows", "", "A2;B2;T2;F2;", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(GotoRecord(c.record, every_), noErr);
    Show({{{"A", 0, 0, 10, 10, kVariableObject, 0, a, 0}},
          {{"Sub", 0, 0, 40, 100, kSubformObject}, {"B", 50, 0, 60, 10, kVariableObject, 0, b, 0}}},
         1, 0, f, t);
    Handle subform = FormRecord::PageFirst(context->form, 1);
    // The source and the form name are read from the record when the event is dispatched, so
    // setting them after Show still takes effect.
    SubformObjectRecord::source::Set(subform, c.source);
    Str255 name;
    name[0] = UInt8(c.formName.size());
    std::memcpy(name + 1, c.formName.data(), c.formName.size());
    SubformObjectRecord::listFormName::Set(subform, name);
    Put("vFail", language::test::MakeText(c.fail), kInterprocessScope);
    // The count runs on from case to case, so only the difference is compared.
    const SInt32 before = LinesState().changes;
    ClearLog();
    context->DispatchFormEvent(2, false);
    EXPECT_EQ(Log(), c.expected);
    EXPECT_EQ(LinesState().current, nullptr) << "no subrecord is current afterwards";
    EXPECT_EQ(LinesState().changes - before, c.changes);
    // Zero in the failing cases too, because the parent's dispatch clears the error before its
    // trigger runs.
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
    UnloadCurrentRecord(every_);
  }
}

TEST_F(SubformEventsTest, OnlyAContextWithoutAProgramDialogClearsTheModifiedFields) {
  const SInt16 a = Logger("A");
  for (bool dialog : {false, true}) {
    SCOPED_TRACE(dialog ? "a program dialog" : "a data-entry form");
    ASSERT_EQ(GotoRecord(1, every_), noErr);
    FieldValue v;
    v.longValue = 7;
    ASSERT_EQ(SetRecordFieldValue(*formTable, Record(), recordtest::kLongint, v), noErr);
    // Without this check, the pass that expects no modified fields could succeed with nothing to
    // clear.
    ASSERT_TRUE(HasModifiedFields(Record()));
    const std::vector<std::vector<Obj>> pages = {{},
                                                 {{"A", 0, 0, 10, 10, kVariableObject, 0, a, 0}}};
    if (dialog)
      Show<DialogContext>(pages, 1, 0, 0, 0);
    else
      Show(pages, 1, 0, 0, 0);
    ClearLog();
    context->DispatchFormEvent(2, false);
    EXPECT_EQ(Log(), "A2;");
    // The dispatch clears the change marks after the object walk unless the context runs a dialog,
    // so they remain just when dialog is true.
    EXPECT_EQ(HasModifiedFields(Record()), dialog);
    UnloadCurrentRecord(every_);
  }
}

}  // namespace
}  // namespace forms
