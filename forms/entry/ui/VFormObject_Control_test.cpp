// Control objects of a data-entry form over the engine's records and the
// language's variables, pressed through platform::sim mouse paths and typed
// keys: values at page show, radio groups, the splitter's hit band, the
// native default button under the theme look, the standard action order,
// and boolean fields writing the current record.
#include "forms/entry/ui/VFormObject_Control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/FormControlTracking.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/FieldOperands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/ui/Controls.h"
#include "shell/LanguageSymbols.h"
#include "shell/ui/AppWindows.h"

namespace forms {
namespace {

using language::test::MakeBoolean;
using language::test::MakeLongint;
using language::test::MakeText;
using test::Obj;

// The window's input context, writing down the events raised and the focus
// moves asked of it.
class LoggingEntryContext : public saisierec {
 public:
  explicit LoggingEntryContext(TableStructure* table)
      : VFormContext(table, false), saisierec(table) {}
  SInt32 RunObjectAndFormEvent(SInt32 event, VFormObject* object, VFormContext*, bool) override {
    Str255 name;
    FormObjectRecord::name::Get(object->GetObjectRecord(), name);
    log += std::string(reinterpret_cast<const char*>(name + 1), name[0]) + ":E" +
           std::to_string(event) + ";";
    return 0;
  }
  bool MoveFocusToObject(VFormObject* object, SInt32 reason) override {
    Str255 name;
    FormObjectRecord::name::Get(object->GetObjectRecord(), name);
    log += "focus " + std::string(reinterpret_cast<const char*>(name + 1), name[0]) + " " +
           std::to_string(reason) + ";";
    focusObject = object->GetObjectRecord();
    return true;
  }
  std::string log;
};

class FormControlObjectTest : public language::commands::test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    table_ = AppendTestTable(recordtest::EveryTypeTable(0), "Every");
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
    VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
      return reinterpret_cast<VFormContext*>(provider)->GetVariableTable(scope);
    };
    // The structure's file, for its preferences.
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    platform::sim::ResetInputState();
  }
  void TearDown() override {
    delete context_;
    context_ = nullptr;
    platform::sim::ResetInputState();
    platform::sim::ResetWindows();
    // The windows' groups went with them: the shell must not keep one.
    shell::AppWindows().appModalGroup = nullptr;
    platform::sim::ResetPorts();
    ResetFormObjectFactory();
    VariableAccessHooks().providerTable = nullptr;
    UnloadCurrentRecord(table_);
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_structure::ResetForTests();
    SetPseudoResVolume(nullptr);
    StopEngineAndLanguage();
  }

  // A variable object of the display kind over variable `name`.
  static Obj Var(const std::string& name, UInt8 displayKind, SInt16 top, SInt16 left,
                 SInt16 bottom = 0, SInt16 right = 0) {
    Obj o;
    o.name = name;
    o.kind = kVariableObject;
    o.displayKind = displayKind;
    o.top = top;
    o.left = left;
    o.bottom = bottom != 0 ? bottom : SInt16(top + 20);
    o.right = right != 0 ? right : SInt16(left + 60);
    return o;
  }
  // Shows page 1 of the form in a new input context; every variable
  // object's variable is named as the object.
  void Show(const std::vector<std::vector<Obj>>& pages) {
    delete context_;
    context_ = new LoggingEntryContext(OpenTableStructures().Structure(table_));
    context_->entryAllowed = 1;
    context_->form = test::BuildForm(pages);
    for (VFormObjectIterator it(context_->form); it.Current() != nullptr; it.Next()) {
      Handle r = it.Current();
      if (FormObjectRecord::kind::Get(r) != kVariableObject) continue;
      Str255 name;
      FormObjectRecord::name::Get(r, name);
      VariableObjectRecord::variableName::Set(r, name);
      VariableObjectRecord::takesFocus::Set(r, 1);
    }
    context_->BuildFormObjects(context_->form);
    context_->currentPage = 1;
  }
  VFormObject_Control* Object(const std::string& name) {
    Str255 p;
    p[0] = UInt8(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    Handle r = FindObjectByName(context_->form, p);
    return dynamic_cast<VFormObject_Control*>(VFormObject::OfRecord(r));
  }
  void AttachPage() {
    for (VFormObjectIterator it(context_->form); it.Current() != nullptr; it.Next())
      if (VFormObject* o = VFormObject::OfRecord(it.Current())) o->Attach(0);
  }
  // A press at the point, held along the path, released at its last point
  // (form coordinates: the context has no window).
  void Press(VFormObject* object, Point at, std::vector<Point> path = {}, SInt16 clicks = 1) {
    std::vector<platform::sim::MouseStep> steps{{at, true, 1}};
    for (Point p : path) steps.push_back({p, true, 1});
    steps.push_back({steps.back().where, false, 1});
    platform::sim::QueueMousePath(steps);
    VClic click;
    click.clickH = at.h;
    click.clickV = at.v;
    click.clickCount = clicks;
    object->Click(click);
  }
  SInt32 Number(const std::string& name) {
    const LangValue v = Get(name);
    return v.type == kLongintType ? v.longint : v.type == kBooleanType ? v.boolean : -99;
  }

  SInt16 table_ = 0;
  LoggingEntryContext* context_ = nullptr;
  MemoryPseudoResVolume volume_;
};

TEST_F(FormControlObjectTest, ControlsMakeTheirNumberWhenThePageShows) {
  Put("bText", MakeText("pressed"));
  Put("cFlag", MakeBoolean(true));
  Put("rNumber", MakeLongint(1));
  Put("vText", MakeText("kept"));
  Show({{},
        {Var("bText", 2, 10, 10), Var("cFlag", 4, 40, 10), Var("rNumber", 3, 70, 10),
         Var("vText", 0, 100, 10)}});
  AttachPage();
  EXPECT_EQ(Get("bText").type, kLongintType) << "a button counts with a number";
  EXPECT_EQ(Number("bText"), 0);
  EXPECT_EQ(Get("cFlag").type, kBooleanType) << "a check box keeps its boolean";
  EXPECT_EQ(Number("cFlag"), 1);
  EXPECT_EQ(Number("rNumber"), 1);
  EXPECT_EQ(language::test::TextOf(Get("vText")), "kept") << "an enterable variable is no number";
  ASSERT_NE(Object("bText"), nullptr) << "the factory makes control objects";
  // The text a button's variable held is released when it becomes 0.
  const SInt32 before = platform::sim::LiveHandleCount();
  Put("bText", MakeText("again"));
  Object("bText")->Attach(0);
  EXPECT_EQ(platform::sim::LiveHandleCount(), before);
  EXPECT_EQ(Number("bText"), 0);
}

// A record loaded into a data-entry form zeroes its number controls; a
// table's form a method runs as a dialog, like a program dialog, keeps what
// the method put there (a check box at 1, a thermometer at 25) and only
// makes a number of what is none.
TEST_F(FormControlObjectTest, ADialogKeepsTheNumbersItsCallerSetWhereADataEntryFormResetsThem) {
  struct Case {
    const char* what;
    UInt8 dialogFlag;
    SInt32 check;
    double thermo;
  };
  for (const Case& c : {Case{"data entry", 0, 0, 0}, Case{"table form as a dialog", 1, 1, 25}}) {
    SCOPED_TRACE(c.what);
    Put("cCheck", MakeLongint(1));
    Put("vThermo", language::test::MakeReal(25));
    Put("bPush", MakeText("no number"));
    Show({{}, {Var("cCheck", 4, 10, 10), Var("vThermo", 12, 40, 10), Var("bPush", 2, 70, 10)}});
    context_->dialogFlag = c.dialogFlag;
    EXPECT_EQ(ContextRunsAsDialog(context_), c.dialogFlag != 0);
    context_->ResetObjects();
    EXPECT_EQ(Number("cCheck"), c.check);
    const LangValue thermo = Get("vThermo");
    if (c.dialogFlag != 0) {
      ASSERT_EQ(thermo.type, kRealType);
      EXPECT_EQ(thermo.real, c.thermo);
    } else {
      EXPECT_EQ(Number("vThermo"), 0);
    }
    EXPECT_EQ(Number("bPush"), 0) << "a text is no number in either";
  }
}

TEST_F(FormControlObjectTest, ATabControlGoingToPagesSelectsTheCurrentPage) {
  struct Case {
    SInt32 page;
    bool threeTabs;  // else two
    UInt8 action;
    SInt16 selected;
  };
  const Case cases[] = {{2, true, 15, 2}, {3, false, 15, 2}, {2, true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + "/" + std::to_string(c.action));
    Put("tPages", c.threeTabs ? language::test::MakeRealArray({1, 2, 3})
                              : language::test::MakeRealArray({1, 2}));
    Show({{}, {Var("tPages", 16, 10, 10)}, {}, {}});
    context_->currentPage = c.page;
    VariableObjectRecord::standardAction::Set(Object("tPages")->GetObjectRecord(), c.action);
    Object("tPages")->Attach(0);
    EXPECT_EQ(Get("tPages").array.current, c.selected);
  }
}

TEST_F(FormControlObjectTest, RadioButtonsGroupByLetterOrByGroupNumber) {
  struct Case {
    const char* what;
    bool groupPreference;
    std::vector<SInt32> groups;  // of rA, Rb, rC, sD
    std::vector<SInt32> after;   // values after clicking rA
  };
  const Case cases[] = {
      {"one group by the first letter, case aside", false, {0, 0, 0, 0}, {1, 0, 0, 1}},
      {"by group number with the preference", true, {1, 2, 1, 2}, {1, 1, 0, 1}},
      {"group 0 is no group", true, {0, 0, 0, 0}, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle prefs = Get1PseudoResource('PRQ7', 0);
    if (prefs == nullptr) {
      AddPseudoResource(NewHandleClear(kStructurePrefsHeaderSize), 'PRQ7', 0);
      prefs = Get1PseudoResource('PRQ7', 0);
    }
    ASSERT_NE(prefs, nullptr);
    (*prefs)[kPrOptions3] =
        UInt8(c.groupPreference ? ((*prefs)[kPrOptions3] | 4) : ((*prefs)[kPrOptions3] & ~4));
    for (const char* name : {"rA", "Rb", "rC", "sD"}) Put(name, MakeLongint(1));
    Show({{},
          {Var("rA", 3, 10, 10), Var("Rb", 3, 40, 10), Var("rC", 3, 70, 10),
           Var("sD", 3, 100, 10)}});
    const char* names[] = {"rA", "Rb", "rC", "sD"};
    for (size_t i = 0; i < 4; ++i)
      VariableObjectRecord::radioGroup::Set(Object(names[i])->GetObjectRecord(), c.groups[i]);
    Press(Object("rA"), Point{15, 20});
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(Number(names[i]), c.after[i]) << names[i];
    }
    EXPECT_EQ(context_->log, "rA:E4;");
    (*prefs)[kPrOptions3] = UInt8((*prefs)[kPrOptions3] & ~4);
  }
}

TEST_F(FormControlObjectTest, ArrowsMoveAmongTheLetterGroupAndADisabledButtonChangesNothing) {
  // The group preference on and the buttons numbered apart: the arrows
  // still go by the names' first letter.
  AddPseudoResource(NewHandleClear(kStructurePrefsHeaderSize), 'PRQ7', 0);
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  ASSERT_NE(prefs, nullptr);
  (*prefs)[kPrOptions3] = 4;
  for (const char* name : {"rA", "rB", "sC", "RD"}) Put(name, MakeLongint(0));
  Show({{},
        {Var("rA", 3, 10, 10), Var("sC", 3, 40, 10), Var("rB", 3, 70, 10), Var("RD", 3, 100, 10)}});
  for (const char* name : {"rA", "rB", "sC", "RD"})
    VariableObjectRecord::radioGroup::Set(Object(name)->GetObjectRecord(), name[1]);
  const struct {
    const char* from;
    UniChar key;
    const char* to;
  } moves[] = {{"rA", 31, "rB"}, {"rA", 29, "rB"}, {"rB", 31, "RD"},   {"RD", 30, "rB"},
               {"rA", 28, "RD"}, {"RD", 31, "rA"}, {"sC", 31, nullptr}};
  for (const auto& m : moves) {
    SCOPED_TRACE(std::string(m.from) + " " + std::to_string(m.key));
    context_->log.clear();
    Object(m.from)->DispatchKey(VKeySwitch(m.key, 0, false, false, false));
    EXPECT_EQ(context_->log, m.to != nullptr ? "focus " + std::string(m.to) + " 2;" : "");
  }
  (*prefs)[kPrOptions3] = 0;

  Put("rB", MakeLongint(1));
  Object("rA")->SetVariableFlag(1);  // disabled
  context_->log.clear();
  Press(Object("rA"), Point{15, 20});
  EXPECT_EQ(Number("rA"), 0);
  EXPECT_EQ(Number("rB"), 1) << "the group stays";
  EXPECT_EQ(context_->log, "") << "no click event";
}

TEST_F(FormControlObjectTest, ButtonsRunTheirClickAndStandardActionInTheActionsOrder) {
  struct Case {
    const char* what;
    UInt8 displayKind;
    UInt8 action;
    std::vector<Point> path;  // after the press at (15, 20)
    std::string log;
    SInt32 value = 0;  // of the button afterwards
  };
  const Case cases[] = {
      {"a plain button released on it", 2, 0, {{18, 30}}, "b:E4;"},
      {"released off it", 2, 0, {{80, 200}}, ""},
      {"dragged off and back", 2, 0, {{80, 200}, {15, 40}}, "b:E4;"},
      // The accept is done (nothing mandatory is empty), so the click event
      // follows; the closing window keeps the button's value.
      {"accept: the action first, the click only when done", 2, 2, {}, "b:E4;", 1},
      // Next page: the click event first, whatever the action answers.
      {"next page: the click first", 2, 8, {}, "b:E4;"},
      {"a default button", 28, 0, {}, "b:E4;"},
      {"an invisible button", 7, 0, {}, "b:E4;"},
      {"a highlight button", 8, 0, {}, "b:E4;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("b", MakeLongint(0));
    Obj b = Var("b", c.displayKind, 10, 10);
    Show({{}, {b}});
    VariableObjectRecord::standardAction::Set(Object("b")->GetObjectRecord(), c.action);
    Press(Object("b"), Point{15, 20}, c.path);
    EXPECT_EQ(context_->log, c.log);
    EXPECT_EQ(Number("b"), c.value) << "a clicked momentary button is back to 0";
  }
}

TEST_F(FormControlObjectTest, ReturnAndSpacePressAFocusedButton) {
  struct Case {
    UInt8 displayKind;
    UniChar key;
    std::string log;
  };
  const Case cases[] = {{2, 13, "b:E4;"}, {2, 32, "b:E4;"}, {28, 13, "b:E4;"},
                        {4, 32, "b:E4;"}, {4, 13, ""},      {2, 'x', ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.displayKind) + "/" + std::to_string(c.key));
    Put("b", MakeLongint(0));
    Show({{}, {Var("b", c.displayKind, 10, 10)}});
    EXPECT_FALSE(Object("b")->DispatchKey(VKeySwitch(c.key, 0, false, false, false)));
    EXPECT_EQ(context_->log, c.log);
  }
  EXPECT_EQ(Number("b"), 0) << "the check box was left unpressed by Return";
}

TEST_F(FormControlObjectTest, ASplitterTakesClicksTwoPixelsBeyondItsLongSides) {
  Show({{}, {Var("vSplit", 29, 10, 100, 200, 106), Var("hSplit", 29, 50, 10, 56, 90)}});
  context_->SetAreaWidth(400);
  context_->SetAreaHeight(300);
  struct Case {
    const char* name;
    Point p;
    bool hit;
  };
  const Case cases[] = {
      {"vSplit", {100, 97}, false},  {"vSplit", {100, 98}, true}, {"vSplit", {100, 107}, true},
      {"vSplit", {100, 108}, false}, {"vSplit", {8, 102}, false}, {"hSplit", {47, 40}, false},
      {"hSplit", {48, 40}, true},    {"hSplit", {57, 40}, true},  {"hSplit", {58, 40}, false},
      {"hSplit", {52, 8}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.p.v) + "," + std::to_string(c.p.h));
    EXPECT_EQ(Object(c.name)->HitTest(c.p, -1), c.hit);
  }
}

TEST_F(FormControlObjectTest, UnderTheThemeLookADefaultButtonIsANativePushButton) {
  struct Case {
    SInt32 look;
    bool native;
  };
  for (const Case& c : {Case{5, true}, Case{1, false}, Case{2, false}, Case{0, false}}) {
    SCOPED_TRACE(c.look);
    Put("bOK", MakeLongint(0));
    Show({{}, {Var("bOK", 28, 10, 20, 30, 100)}});
    auto* window = new VFormWindow(nullptr, VWindow::kDocument, false, false, false);
    window->MoveTo(40, 60, false);
    window->ResizeTo(400, 300, false);
    window->SetVisible(true);
    context_->SetFormWindow(window);
    VFormObject_Control* ok = Object("bOK");
    VariableObjectRecord::lookNumber::Set(ok->GetObjectRecord(), c.look);
    ok->Attach(0);
    ControlRef native = ok->GetNativeControl();
    ASSERT_EQ(native != nullptr, c.native);
    if (native == nullptr) {
      // Drawn and tracked by the look: along the mouse path, in the form.
      Point global{15, 30};
      SetPortWindowPort(window->GetWindowRef());
      LocalToGlobal(&global);
      platform::sim::QueueMousePath({{global, true, 1}, {global, false, 1}});
      VClic click;
      click.clickV = 15;
      click.clickH = 30;
      ok->Click(click);
      EXPECT_EQ(context_->log, "bOK:E4;");
      continue;
    }
    Rect bounds;
    GetControlBounds(native, &bounds);
    const Rect wanted = ok->GetRectInWindow(-1);
    EXPECT_TRUE(EqualRect(&bounds, &wanted));
    EXPECT_EQ(GetControlProcID(native), 368);
    EXPECT_TRUE(IsControlVisible(native));
    // The theme draws it.
    platform::sim::ClearControlDrawLog(native);
    Draw1Control(native);
    EXPECT_EQ(platform::sim::ControlDrawLog(native).size(), 1u);
    ok->SetHidden(true, false, nullptr);
    EXPECT_FALSE(IsControlVisible(native)) << "hidden with its object";
    ok->SetHidden(false, false, nullptr);
    // Tracked along the mouse path by the control itself, asking nothing:
    // off the button and back, released on it.
    Point on{15, 30}, off{200, 300};
    SetPortWindowPort(window->GetWindowRef());
    LocalToGlobal(&on);
    LocalToGlobal(&off);
    platform::sim::QueueMousePath({{on, true, 1}, {off, true, 1}, {on, true, 1}, {on, false, 1}});
    VClic click;
    click.clickV = 15;
    click.clickH = 30;
    ok->Click(click);
    EXPECT_EQ(context_->log, "bOK:E4;");
    platform::sim::QueueMousePath({{on, true, 1}, {off, false, 1}});
    ok->Click(click);
    EXPECT_EQ(context_->log, "bOK:E4;") << "released off the button: no click";
    ok->Detach(0);
    EXPECT_EQ(ok->GetNativeControl(), nullptr);
    // A page never detached whose window goes first: the control goes with
    // the window, its id with the object.
    ok->Attach(0);
    ASSERT_NE(ok->GetNativeControl(), nullptr);
    context_->SetFormWindow(nullptr);
    delete context_;
    context_ = nullptr;
    EXPECT_EQ(LiveFormSlotCount(), 0) << "an id outlived the native control";
  }
}

TEST_F(FormControlObjectTest, IndicatorsFollowTheMouseWithinTheirRangeAndStep) {
  auto& separator = shell::LanguageSymbols().texts[shell::kSymbolParameterSeparator];
  separator[0] = 1;
  separator[1] = ';';
  // A ruler 0 to 100 by 5, 200 wide; a dial 0 to 180 whose bottom middle is
  // (v 60, h 60), raising event 20 at each step (option 32); a bar 100 high
  // read upwards.
  struct Case {
    const char* what;
    const char* name;
    std::vector<Point> path;  // the press first, released at the last
    double stored;
    std::string log;
  };
  const Case cases[] = {
      {"a ruler stores multiples of its step",
       "vRuler",
       {{15, 10}, {15, 17}, {15, 23}},
       5,
       "vRuler:E4;"},
      {"and no more than its maximum", "vRuler", {{15, 10}, {15, 500}}, 100, "vRuler:E4;"},
      {"left of the ruler is its minimum", "vRuler", {{15, -40}}, 0, "vRuler:E4;"},
      {"the dial: right, up, left",
       "vDial",
       {{60, 110}, {10, 60}, {60, 10}},
       180,
       "vDial:E20;vDial:E20;vDial:E20;vDial:E4;"},
      {"up is the middle", "vDial", {{10, 60}}, 90, "vDial:E20;vDial:E4;"},
      {"past 180 to 270 the dial stays at the maximum",
       "vDial",
       {{100, 20}},
       180,
       "vDial:E20;vDial:E4;"},
      {"to the lower right at the minimum", "vDial", {{100, 100}}, 0, "vDial:E20;vDial:E4;"},
      {"a bar reads upwards", "vBar", {{130, 250}, {80, 250}}, 50, "vBar:E4;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("vRuler", MakeLongint(-1));
    Put("vDial", language::test::MakeReal(-1));
    Put("vBar", language::test::MakeReal(-1));
    Show({{},
          {Var("vRuler", 12, 10, 10, 20, 210), Var("vDial", 14, 10, 10, 60, 110),
           Var("vBar", 13, 30, 240, 130, 260)}});
    const std::vector<std::pair<std::string, std::string>> formats = {
        {"vRuler", "0;100;0;5;0"}, {"vDial", "0;180;0;0;32"}, {"vBar", "0;100;0;0;0"}};
    for (const auto& [name, format] : formats) {
      Str255 f;
      f[0] = UInt8(format.size());
      std::memcpy(f + 1, format.data(), format.size());
      VariableObjectRecord::format::Set(Object(name)->GetObjectRecord(), f);
    }
    Press(Object(c.name), c.path.front(), std::vector<Point>(c.path.begin() + 1, c.path.end()));
    const LangValue v = Get(c.name);
    EXPECT_EQ(v.type, std::string(c.name) == "vRuler" ? kLongintType : kRealType)
        << "a longint variable stays a longint, a real a real";
    EXPECT_EQ(v.type == kLongintType ? double(v.longint) : v.real, c.stored);
    EXPECT_EQ(context_->log, c.log);
  }
  // The ruler at every position stores a multiple of 5 within its range.
  const Str255 ruler = {11, '0', ';', '1', '0', '0', ';', '0', ';', '5', ';', '0'};
  for (SInt32 along = -10; along <= 250; ++along) {
    const double value = IndicatorValue(ruler, along, 200);
    EXPECT_EQ(std::fmod(value, 5.0), 0.0) << along;
    EXPECT_GE(value, 0.0) << along;
    EXPECT_LE(value, 100.0) << along;
  }
  shell::ResetLanguageSymbols();
}

TEST_F(FormControlObjectTest, AnObjectHiddenAtLoadWaitsForItsFirstShowOnItsPage) {
  Put("vShown", MakeText("a"));
  Put("vHidden", MakeText("b"));
  Put("vOther", MakeText("c"));
  Put("vFlag", MakeBoolean(true));
  Show({{},
        {Var("vShown", 0, 10, 10), Var("vHidden", 0, 40, 10), Var("vFlag", 0, 70, 10)},
        {Var("vOther", 0, 10, 10)}});
  for (const char* name : {"vHidden", "vOther", "vFlag"})
    Object(name)->SetHidden(true, true, nullptr);
  AttachPage();
  EXPECT_FALSE(Object("vShown")->IsLoadPending());
  EXPECT_TRUE(Object("vHidden")->IsLoadPending());
  EXPECT_TRUE(Object("vOther")->IsLoadPending());
  EXPECT_FALSE(Object("vFlag")->IsLoadPending()) << "a boolean shows no text";
  for (const char* name : {"vHidden", "vOther"}) Object(name)->SetHidden(false, false, nullptr);
  EXPECT_FALSE(Object("vHidden")->IsLoadPending()) << "shown on the current page: made now";
  EXPECT_TRUE(Object("vOther")->IsLoadPending()) << "page 2 is not shown";
}

// A single click hands the press to the panes' drag (tested with the
// panes), which follows the mouse path; only a double click is the
// object's own event.
TEST_F(FormControlObjectTest, ASplitterClickedOnceIsDraggedAndTwiceRaisesItsDoubleClick) {
  Put("vSplit", MakeLongint(0));
  Show({{}, {Var("vSplit", 29, 0, 100, 200, 106)}});
  VFormObject_Control* split = Object("vSplit");
  VariableObjectRecord::eventMask1::Set(split->GetObjectRecord(), UInt32(1) << 13);
  Press(split, Point{50, 103}, {{50, 113}, {50, 123}}, 1);
  EXPECT_EQ(context_->log, "") << "a single click raises nothing itself";
  Press(split, Point{50, 103}, {}, 2);
  EXPECT_EQ(context_->log, "vSplit:E13;");
}

TEST_F(FormControlObjectTest, ACheckBoxOfABooleanFieldChangesTheRecordsField) {
  Obj field;
  field.name = "fActive";
  field.kind = kFieldObject;
  field.top = 10;
  field.left = 10;
  field.bottom = 30;
  field.right = 100;
  Show({{}, {field}});
  VFormObject_Control* box = Object("fActive");
  ASSERT_NE(box, nullptr);
  FieldObjectRecord::fieldNumber::Set(box->GetObjectRecord(), recordtest::kBoolean);
  TableStructure* structure = OpenTableStructures().Structure(table_);
  RecordBuffer* current = GetTableState(table_)->record;
  auto read = [&] {
    LangValue v;
    EXPECT_EQ(language::ReadFieldOperand(structure, current, recordtest::kBoolean, &v, true),
              noErr);
    return v.boolean;
  };
  ASSERT_EQ(read(), 0);
  Press(box, Point{15, 20});
  EXPECT_EQ(read(), 1) << "the click sets the field";
  EXPECT_EQ(context_->log, "fActive:E4;");
  Press(box, Point{15, 20}, {{90, 300}});
  EXPECT_EQ(read(), 1) << "released off the box: unchanged";
  box->DispatchKey(VKeySwitch(32, 0, false, false, false));
  EXPECT_EQ(read(), 0) << "Space toggles it back";
}

// Controls the looks draw whole are drawn by the appearance manager's
// handler (the base look inverts each element),
// and the drawing reads each variable without freeing it: the tab
// control's text array keeps its elements over two drawings. A boolean
// field is described as one, at its value. Without a manager nothing draws
// them, and a non-enterable variable stays with the value drawer.
TEST_F(FormControlObjectTest, ControlsTheLooksDrawAreDrawnByTheirLookAndKeepTheirValues) {
  Put("tTabs", language::test::MakeTextArray({"One", "Two", "Three"}));
  Put("cBox", MakeBoolean(true));
  Put("vText", MakeText("kept"));
  Obj field;
  field.name = "fActive";
  field.kind = kFieldObject;
  field.top = 160;
  field.left = 10;
  field.bottom = 180;
  field.right = 150;
  Show({{},
        {Var("tTabs", 16, 10, 10, 60, 150), Var("cBox", 4, 70, 10), Var("bGo", 2, 100, 10),
         Var("vText", 1, 130, 10), field}});
  FieldObjectRecord::fieldNumber::Set(Object("fActive")->GetObjectRecord(), recordtest::kBoolean);
  AttachPage();
  const Rect all{0, 0, 200, 200};
  GWorldPtr world = nullptr;
  ASSERT_EQ(NewGWorld(&world, 32, &all, nullptr, nullptr, 0), noErr);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  EraseRect(&all);
  const auto drawAll = [this] {
    for (const char* name : {"tTabs", "cBox", "bGo", "vText"}) Object(name)->Draw(nullptr, false);
  };
  // The middle of an object, off its title's text.
  const auto dark = [this](const char* name) {
    const Rect r = Object(name)->GetRectInWindow(-1);
    RGBColor px;
    GetCPixel(SInt16(r.right - 3), SInt16((r.top + r.bottom) / 2), &px);
    return px.red < 0x8000 && px.green < 0x8000 && px.blue < 0x8000;
  };
  // Every pixel of an object's rectangle.
  const auto pixels = [this](const char* name) {
    const Rect r = Object(name)->GetRectInWindow(-1);
    std::vector<UInt32> out;
    for (SInt16 v = r.top; v < r.bottom; ++v)
      for (SInt16 h = r.left; h < r.right; ++h) {
        RGBColor px;
        GetCPixel(h, v, &px);
        out.push_back((UInt32(px.red >> 8) << 16) | (UInt32(px.green >> 8) << 8) | (px.blue >> 8));
      }
    return out;
  };
  drawAll();
  for (const char* name : {"cBox", "bGo", "vText"}) EXPECT_FALSE(dark(name)) << name;
  const std::vector<UInt32> boxBefore = pixels("cBox"), buttonBefore = pixels("bGo");
  {
    test::ScriptedLookSettings looks;
    CreateAppearanceManager();
    {
      VIObj boolean(Object("fActive"));
      EXPECT_EQ(boolean.category, kLookBooleanField);
      EXPECT_EQ(boolean.value, 0);
    }
    drawAll();
    // The default look, the theme's, draws them as its own buttons.
    EXPECT_NE(pixels("cBox"), boxBefore) << "cBox";
    EXPECT_NE(pixels("bGo"), buttonBefore) << "bGo";
    EXPECT_FALSE(dark("vText")) << "a non-enterable area is the value drawer's";
    // Drawn again, the values are read again.
    drawAll();
  }
  SetGWorld(port, device);
  DisposeGWorld(world);
  const LangValue tabs = Get("tTabs");
  ASSERT_EQ(tabs.type, kTextArrayType);
  ASSERT_EQ(tabs.array.count, 3);
  EXPECT_EQ(language::test::ElementText(tabs, 2), "Two");
  EXPECT_EQ(language::test::ElementText(tabs, 3), "Three");
  EXPECT_EQ(language::test::TextOf(Get("vText")), "kept");
}

// Pop-up menus (kinds 21, 24 and 26) are drawn by their look too: with the
// appearance manager up their arrow part shows the look's drawing, not the
// value drawer's, and the drawing leaves their arrays as the method made
// them.
TEST_F(FormControlObjectTest, PopupMenusAreDrawnByTheirLook) {
  Put("tDrop", language::test::MakeTextArray({"North", "South"}));
  Put("tMenu", language::test::MakeTextArray({"East", "West"}));
  Show({{}, {Var("tDrop", 21, 10, 10), Var("tMenu", 26, 40, 10)}});
  AttachPage();
  const Rect all{0, 0, 100, 100};
  GWorldPtr world = nullptr;
  ASSERT_EQ(NewGWorld(&world, 32, &all, nullptr, nullptr, 0), noErr);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  // The pixels of the object's arrow part after it drew itself alone.
  const auto arrowPart = [this, &all](const char* name) {
    EraseRect(&all);
    Object(name)->Draw(nullptr, false);
    const Rect r = Object(name)->GetRectInWindow(-1);
    std::vector<UInt32> pixels;
    for (SInt16 h = SInt16(r.right - 12); h < r.right; ++h)
      for (SInt16 v = r.top; v < r.bottom; ++v) {
        RGBColor px;
        GetCPixel(h, v, &px);
        pixels.push_back(UInt32(px.red >> 8) << 16 | UInt32(px.green >> 8) << 8 | (px.blue >> 8));
      }
    return pixels;
  };
  std::vector<UInt32> alone[2];
  for (int i = 0; i < 2; ++i) alone[i] = arrowPart(i == 0 ? "tDrop" : "tMenu");
  {
    test::ScriptedLookSettings looks;
    CreateAppearanceManager();
    for (int i = 0; i < 2; ++i) {
      const char* name = i == 0 ? "tDrop" : "tMenu";
      VIObj description(Object(name));
      EXPECT_EQ(description.category, kLookPopupMenu) << name;
      EXPECT_NE(arrowPart(name), alone[i]) << name;
    }
  }
  SetGWorld(port, device);
  DisposeGWorld(world);
  for (const char* name : {"tDrop", "tMenu"}) {
    const LangValue items = Get(name);
    ASSERT_EQ(items.type, kTextArrayType) << name;
    EXPECT_EQ(items.array.count, 2) << name;
  }
}

// The frame around a value is its look's drawing of the record's border
// style: under the theme look a text with style 4 gets the edit-text frame
// just outside it, and a focus ring beyond that while it holds the focus;
// a text without a style, focused or not, gets neither (the theme draws no
// ring without a frame). A splitter draws its line by its border style
// and takes no frame. Without a manager nothing is framed.
TEST_F(FormControlObjectTest, FramesAndFocusRingsAreDrawnByTheLookFromTheBorderStyle) {
  Put("vFramed", MakeText("a"));
  Put("vPlain", MakeText("b"));
  Show({{},
        {Var("vFramed", 0, 20, 20), Var("vPlain", 0, 60, 20), Var("vSplit", 29, 100, 20, 104, 80),
         Var("vFlat", 29, 120, 20, 124, 80)}});
  VariableObjectRecord::lookNumber::Set(Object("vFramed")->GetObjectRecord(), 4);
  VariableObjectRecord::lookNumber::Set(Object("vSplit")->GetObjectRecord(), 1);
  AttachPage();
  const Rect all{0, 0, 140, 120};
  GWorldPtr world = nullptr;
  ASSERT_EQ(NewGWorld(&world, 32, &all, nullptr, nullptr, 0), noErr);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  // What the object alone draws in its rectangle widened by `outset`, less
  // its rectangle widened by `hole` (kNoHole: nothing left out).
  constexpr SInt16 kNoHole = -1000;
  const auto band = [this, &all](const char* name, SInt16 outset, SInt16 hole) {
    EraseRect(&all);
    Object(name)->Draw(nullptr, false);
    const Rect r = Object(name)->GetRectInWindow(-1);
    Rect left = r;
    InsetRect(&left, SInt16(-hole), SInt16(-hole));
    std::vector<UInt32> out;
    for (SInt16 v = SInt16(r.top - outset); v < r.bottom + outset; ++v)
      for (SInt16 h = SInt16(r.left - outset); h < r.right + outset; ++h) {
        if (hole != kNoHole && PtInRect(Point{v, h}, &left)) continue;
        RGBColor px;
        GetCPixel(h, v, &px);
        out.push_back((UInt32(px.red >> 8) << 16) | (UInt32(px.green >> 8) << 8) | (px.blue >> 8));
      }
    return out;
  };
  const auto blank = [](const std::vector<UInt32>& pixels) {
    return std::all_of(pixels.begin(), pixels.end(), [](UInt32 p) { return p == 0xFFFFFF; });
  };
  EXPECT_TRUE(blank(band("vFramed", 6, 0))) << "no manager, no frame";
  {
    test::ScriptedLookSettings looks;
    CreateAppearanceManager();
    const std::vector<UInt32> frame = band("vFramed", 6, 0);
    EXPECT_FALSE(blank(frame)) << "the edit-text frame";
    EXPECT_TRUE(blank(band("vPlain", 6, 0))) << "no border style";
    context_->focusObject = Object("vPlain")->GetObjectRecord();
    EXPECT_TRUE(blank(band("vPlain", 6, 0))) << "focused without a border style";
    context_->focusObject = Object("vFramed")->GetObjectRecord();
    EXPECT_NE(band("vFramed", 6, 0), frame) << "the focus ring over the frame";
    context_->focusObject = nullptr;
    EXPECT_EQ(band("vFramed", 6, 0), frame) << "gone with the focus";
    EXPECT_FALSE(blank(band("vSplit", 0, kNoHole))) << "style 1: the splitter's line";
    EXPECT_TRUE(blank(band("vSplit", 6, 1))) << "and no frame around it";
    EXPECT_TRUE(blank(band("vFlat", 6, kNoHole))) << "style 0: nothing";
  }
  SetGWorld(port, device);
  DisposeGWorld(world);
}

}  // namespace
}  // namespace forms
