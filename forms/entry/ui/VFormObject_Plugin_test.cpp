// Plug-in areas of a data-entry window over the engine, served by the C test
// plug-in Walk (plugins/loading/testplugins): its area routine %Recorder
// writes down every event it is given and answers by the script of its
// command AnswerAreaEvent. The object method of the area appends each form
// event it sees to the interprocess variable vLog.
#include "forms/entry/ui/VFormObject_Plugin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/AreaFocusRequests.h"
#include "forms/entry/ui/CallExternalArea.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/ExternalAreaGate.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/system/ExternalAreaEvents.h"
#include "framework/system/HostCallback.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/CodeLibraries.h"
#include "platform/Events.h"
#include "plugins/loading/PluginCalling.h"
#include "plugins/loading/PluginTable.h"
#include "shell/ProcessTable.h"

namespace forms::plugin_area_test {
namespace {

using test::Obj;

constexpr UInt32 Bit(int n) { return UInt32(1) << (n % 32); }
// Click, getting focus, mouse moved; and the events an area sets pending.
constexpr UInt32 kMask1 = Bit(4) | Bit(15) | Bit(7) | Bit(11);

// The lines of the record with only the fields a case looks at.
struct Line {
  unsigned what = 0, message = 0, when = 0, modifiers = 0;
  int v = 0, h = 0, mode = 0, reference = 0;
};
std::vector<Line> Parse(const std::string& text) {
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string row;
  while (std::getline(in, row)) {
    Line l;
    if (std::sscanf(row.c_str(), "%u m%u w%u %d,%d k%u mode%d ref%d", &l.what, &l.message, &l.when,
                    &l.v, &l.h, &l.modifiers, &l.mode, &l.reference) == 8)
      lines.push_back(l);
  }
  return lines;
}
// The codes in order, without the idle events and the redraw queries
// (72) that every refresh of the form sends.
std::string Codes(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& l : lines) {
    if (l.what == 0 || l.what == 72) continue;
    out += (out.empty() ? "" : " ") + std::to_string(l.what);
  }
  return out;
}

class PluginAreaObjectTest : public test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    FormObjectFactory().makers[size_t(FormObjectClass::kPlugin)] = MakePluginAreaObject;
    InstallExternalAreaHooks(true);
    library_ = platform::LoadCodeLibrary(
        platform::BundleExecutablePath(std::string(Q7_TEST_PLUGIN_FOLDER) + "/WalkPlugin.bundle"));
    ASSERT_NE(library_, nullptr);
    plugins::PluginRegistration registration;
    registration.name = reinterpret_cast<const unsigned char*>("\x04Walk");
    registration.pluginId = 15200;
    registration.connection = library_;
    registration.entry = reinterpret_cast<plugins::PluginEntryPoint>(
        platform::FindCodeSymbol(library_, "QsevenPack", true));
    plugin_ = plugins::RegisterPlugin(registration);
    plugins::RegisterPluginCommand(15200, plugin_, 12,
                                   reinterpret_cast<const UInt8*>("\x09%Recorder"));
    plugins::RegisterPluginCommand(15200, plugin_, 14,
                                   reinterpret_cast<const UInt8*>("\x19"
                                                                  "AnswerAreaEvent(&L;&L;&L)"));
    Answer(-1, 0, 0);
  }
  void TearDown() override {
    if (library_ != nullptr) Answer(-1, 0, 0);
    InstallExternalAreaHooks(false);
    ResetAreaProceduresForTests();
    EngineFormWindowFixture::TearDown();
    plugins::ClearPluginTables();
    ExternalAreaEvent = EventRecord{};
  }

  // %Recorder answers events of `code` so from now on (-1: forgets all).
  void Answer(SInt32 code, SInt32 message, SInt32 modifiers) {
    void* parameters[3] = {&code, &message, &modifiers};
    uintptr_t result = 0;
    ASSERT_TRUE(plugins::CallPluginRoutine(plugin_, 14, parameters, &result, false));
  }
  std::string RecordText() {
    return static_cast<const char*>(platform::FindCodeSymbol(library_, "WalkAreaLog", false));
  }
  std::vector<Line> Record() { return Parse(RecordText()); }
  // The record from here on.
  void Forget() {
    auto* length =
        static_cast<int32_t*>(platform::FindCodeSymbol(library_, "WalkAreaLogLength", false));
    *length = 0;
    *static_cast<char*>(platform::FindCodeSymbol(library_, "WalkAreaLog", false)) = 0;
  }

  // The area "vArea" (display kind 11, its routine named by its format) at
  // (10, 10)-(60, 110) of a shown window, opened through event 16.
  saisierec* Open(const char* routine = "%Recorder") {
    const SInt32 page = 1;
    const SInt16 method =
        language::test::StorePackMethod({"<>vLog:=<>vLog+VALUE AS TEXT(FORM EVENT)+\";\""});
    std::vector<std::vector<Obj>> pages(2);
    pages[size_t(page)].push_back(
        Obj{"vArea", 10, 10, 60, 110, kVariableObject, 11, method, kMask1, 0});
    auto* context = new saisierec(Structure());
    contexts.push_back(context);
    Handle form = test::BuildForm(pages);
    for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
      Handle r = it.Current();
      VariableObjectRecord::variableName::Set(r, reinterpret_cast<const UInt8*>("\x05vArea"));
      Str255 format;
      format[0] = UInt8(std::strlen(routine));
      std::memcpy(format + 1, routine, format[0]);
      VariableObjectRecord::format::Set(r, format);
    }
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    ShowFormWindow(context, false, false, 300, 200);
    Send(context, kFormEventOpenForm);
    EXPECT_EQ(context->live, 1);
    ClearLogVariable();
    return context;
  }
  VFormObject_Plugin* Area(saisierec* context) {
    return dynamic_cast<VFormObject_Plugin*>(VFormObject::OfRecord(
        FindObjectByName(context->form, reinterpret_cast<const UInt8*>("\x05vArea"))));
  }
  static VClic ClickAt(SInt16 v, SInt16 h) {
    EventRecord e{};
    e.what = mouseDown;
    e.where = Point{v, h};
    VClic click(e, nullptr);
    click.clickV = v;
    click.clickH = h;
    return click;
  }

  void* library_ = nullptr;
  SInt16 plugin_ = 0;
};

// The area's life in a form: 16 and 20 when the form opens (its reference
// 88 kept from then on), updates as it draws, 17 when the form closes.
TEST_F(PluginAreaObjectTest, OpeningDrawingAndClosingTheFormStartUpdateAndEndTheArea) {
  saisierec* context = Open();
  VFormObject_Plugin* area = Area(context);
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->IsInitialised());
  std::vector<Line> record = Record();
  ASSERT_GE(record.size(), 2u);
  EXPECT_EQ(record[0].what, 16u);
  EXPECT_EQ(record[0].mode, 0) << "creation";
  EXPECT_EQ(record[0].reference, 0);
  EXPECT_EQ(record[0].modifiers, 1u) << "open for entry";
  EXPECT_EQ(record[1].what, 20u);
  EXPECT_EQ(record[1].reference, 88);
  EXPECT_EQ(AreaReference(area->GetObjectRecord()), 88);

  Forget();
  area->Draw(nullptr, false);
  record = Record();
  ASSERT_EQ(Codes(record), "6");
  EXPECT_EQ(record[0].when, 0u);

  Forget();
  CloseFormInWindow(context);
  EXPECT_FALSE(area->IsInitialised());
  record = Record();
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record.back().what, 17u);
  EXPECT_EQ(record.back().message, kAreaDeinitMessage);
  EXPECT_EQ(record.back().mode, 2);
}

// A plug-in of the 6.6 interface first gets event 602 with the area's
// record, 607 when it answers 0x0900, and no 16 when it answers 0x0600.
TEST_F(PluginAreaObjectTest, APluginTakingExtendedEventsGets602First) {
  plugins::PluginAt(plugin_)->api66 = 1;
  struct Case {
    SInt32 answer;
    const char* codes;
  };
  for (const Case& c : {Case{0, "602 16 20"}, Case{kAreaAnswerSendAgain, "602 607 16 20"},
                        Case{kAreaAnswerHandled, "602 20"}}) {
    SCOPED_TRACE(c.codes);
    Answer(-1, 0, 0);
    Answer(kAreaEventExtended, -1, c.answer);
    saisierec* context = Open();
    ASSERT_NE(Area(context), nullptr);
    EXPECT_EQ(Codes(Record()).substr(0, std::strlen(c.codes)), c.codes);
    const std::vector<Line> record = Record();
    ASSERT_FALSE(record.empty());
    EXPECT_NE(record[0].message, 0u) << "the area event record's id";
    CloseFormInWindow(context);
  }
}

// A routine the format names but no plug-in has: the object sends, nothing
// is called, and every answer reads 4444.
TEST_F(PluginAreaObjectTest, AnAreaWithoutARoutineGets4444AndNoCall) {
  saisierec* context = Open("%NoSuchArea");
  VFormObject_Plugin* area = Area(context);
  ASSERT_NE(area, nullptr);
  area->Draw(nullptr, false);
  EXPECT_EQ(ExternalAreaEvent.message, kAreaNoRoutineAnswer);
  EXPECT_EQ(RecordText(), "");
}

// Clicks: an area that does not take the focus raises form event 4 after
// each click; one that took it at init (answer 101 to 20) raises only the
// pending event, and only when it answers 301.
TEST_F(PluginAreaObjectTest, ClicksRaiseTheClickOrOnlyThePendingEvent) {
  struct Case {
    const char* what;
    bool takesFocus;
    SInt32 answer;
    UInt8 pending;
    const char* log;
  };
  const Case cases[] = {
      {"no focus: the click", false, 0, kNoPendingAreaEvent, "4;"},
      {"no focus, 301 changes nothing", false, 301, 7, "4;"},
      {"focus, no 301: nothing", true, 0, 7, ""},
      {"focus, 301: the pending event", true, 301, 7, "7;"},
      {"focus, 301 and nothing pending", true, 301, kNoPendingAreaEvent, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer(-1, 0, 0);
    if (c.takesFocus) Answer(20, kAreaAnswerTakesFocus, -1);
    saisierec* context = Open();
    VFormObject_Plugin* area = Area(context);
    ASSERT_NE(area, nullptr);
    Answer(mouseDown, c.answer, -1);
    PendingAreaObjectEvent() = c.pending;
    Forget();
    area->Click(ClickAt(20, 30));
    EXPECT_EQ(Log(), c.log);
    const std::vector<Line> record = Record();
    ASSERT_GE(record.size(), 1u);
    EXPECT_EQ(record[0].what, unsigned(mouseDown));
    EXPECT_EQ(record[0].v, 20);
    EXPECT_EQ(record[0].h, 30);
    if (c.takesFocus && c.answer == 301) {
      EXPECT_EQ(PendingAreaObjectEvent(), kNoPendingAreaEvent);
    }
    PendingAreaObjectEvent() = kNoPendingAreaEvent;
    CloseFormInWindow(context);
  }
}

// Keys: a plain character reaches the area with bit 31 of its message set;
// a message of 256 or more reaches it unchanged.
TEST_F(PluginAreaObjectTest, KeysReachTheAreaWithBit31OnPlainCharacters) {
  saisierec* context = Open();
  VFormObject_Plugin* area = Area(context);
  ASSERT_NE(area, nullptr);
  struct Case {
    UInt32 message;
    UInt32 received;
  };
  for (const Case& c : {Case{'a', 0x80000061u}, Case{255, 0x800000FFu}, Case{256, 256},
                        Case{0x0000241B, 0x0000241B}}) {
    SCOPED_TRACE(c.message);
    EventRecord e{};
    e.what = keyDown;
    e.message = c.message;
    VKeySwitch key;
    key.event = e;
    key.hasEvent = true;
    Forget();
    area->HandleKey(key);
    const std::vector<Line> record = Record();
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].what, unsigned(keyDown));
    EXPECT_EQ(record[0].message, c.received);
  }
}

// The wheel's event record reaches the area as it came; a mouse move is
// event 18 with the point.
TEST_F(PluginAreaObjectTest, TheWheelAndMouseMovesReachTheArea) {
  saisierec* context = Open();
  VFormObject_Plugin* area = Area(context);
  ASSERT_NE(area, nullptr);
  EventRecord wheel{};
  wheel.what = 39;
  wheel.message = 0xFFFFFFFDu;
  wheel.where = Point{25, 35};
  wheel.modifiers = 0x0800;
  Forget();
  area->MouseWheel(wheel);
  area->MouseMoved(Point{22, 33});
  const std::vector<Line> record = Record();
  ASSERT_GE(record.size(), 2u);
  EXPECT_EQ(record[0].what, 39u);
  EXPECT_EQ(record[0].message, 0xFFFFFFFDu);
  EXPECT_EQ(record[0].v, 25);
  EXPECT_EQ(record[0].modifiers, 0x0800u);
  EXPECT_EQ(record[1].what, 18u);
  EXPECT_EQ(record[1].v, 22);
  EXPECT_EQ(record[1].h, 33);
}

// Focus: GotFocus activates (21, 40) only when the area's state changes;
// leaving sends 22 and 41 unless the area answers 103, which keeps the
// focus; SetFocusActive repeats nothing without force.
TEST_F(PluginAreaObjectTest, FocusEventsPassOnlyWhenTheStateChanges) {
  Answer(20, kAreaAnswerTakesFocus, -1);
  saisierec* context = Open();
  VFormObject_Plugin* area = Area(context);
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(area->AcceptsFocus(1));
  Forget();
  area->TakeFocus(1);
  EXPECT_EQ(Codes(Record()), "21 40");
  Forget();
  area->GotFocus(1);
  EXPECT_EQ(Codes(Record()), "") << "already active";
  Forget();
  area->SetFocusActive(true, false);
  EXPECT_EQ(Codes(Record()), "");

  Answer(22, kAreaAnswerRefuseFocus, -1);
  Forget();
  EXPECT_FALSE(area->ValidateEntry(true));
  EXPECT_EQ(Codes(Record()), "22") << "refused: no 41";
  Answer(22, 0, -1);
  Forget();
  VariableObjectRecord::activation::Set(area->GetObjectRecord(), 1);
  EXPECT_TRUE(area->ValidateEntry(true));
  // The gate let 22 through once (its state was 1 after 21): the second 22
  // repeats the state and is not passed; 41 follows 40.
  EXPECT_EQ(Codes(Record()), "41");
}

// Selector 306's request: the area showing the variable takes the focus of
// the running process's form window (its events 21 and 40 and the form's
// getting-focus event 15 follow); with no form window nothing happens.
TEST_F(PluginAreaObjectTest, AFocusRequestMovesTheFocusToTheAreaOfTheVariable) {
  Answer(20, kAreaAnswerTakesFocus, -1);
  saisierec* context = Open();
  VFormObject_Plugin* area = Area(context);
  ASSERT_NE(area, nullptr);
  ASSERT_FALSE(area->IsFocusedObject());
  EXPECT_FALSE(MoveFocusToAreaObject(reinterpret_cast<const UInt8*>("\x05vArea"), false))
      << "no form window runs";
  process_.currentInputFormContext = context;
  Forget();
  ClearLogVariable();
  EXPECT_TRUE(MoveFocusToAreaObject(reinterpret_cast<const UInt8*>("\x05vArea"), false));
  process_.currentInputFormContext = nullptr;
  EXPECT_TRUE(area->IsFocusedObject());
  EXPECT_EQ(Codes(Record()).substr(0, 5), "21 40");
  EXPECT_NE(Log().find("15;"), std::string::npos) << Log();
}

// Edit commands, printing, pages: the codes of the edit commands and of the
// edit-menu state; the print height clamped to the object; Attach and
// Detach with page 0 send nothing.
TEST_F(PluginAreaObjectTest, EditCommandsPrintingAndPages) {
  saisierec* context = Open();
  VFormObject_Plugin* area = Area(context);
  ASSERT_NE(area, nullptr);
  Forget();
  area->Undo();
  area->Cut();
  area->Copy();
  area->Paste();
  area->Clear();
  area->SelectAll();
  area->Redo();
  FormEditMenuState state;
  area->GetEditMenuState(state);
  EXPECT_EQ(Codes(Record()), "30 31 32 33 34 35 36 43");

  struct Print {
    SInt32 asked;
    SInt16 bottom;
  };
  const Rect r = area->GetRectInWindow(-1);
  PrintingOneForm() = true;
  for (const Print& p : {Print{20, SInt16(r.top + 20)}, Print{500, r.bottom}, Print{0, r.top}}) {
    SCOPED_TRACE(p.asked);
    Answer(kAreaPrintHeight, p.asked, -1);
    Forget();
    area->Draw(nullptr, false);
    EXPECT_EQ(Codes(Record()), "28 29");
    EXPECT_EQ(ExternalAreaRect.top, r.top);
    EXPECT_EQ(ExternalAreaRect.bottom, p.bottom);
  }
  PrintingOneForm() = false;

  Forget();
  area->Attach(0);
  area->Detach(0);
  EXPECT_EQ(Codes(Record()), "");
  area->Attach(2);
  const std::vector<Line> record = Record();
  ASSERT_EQ(record.size(), 1u);
  EXPECT_EQ(record[0].what, 71u);
  EXPECT_EQ(record[0].h, 2);
  EXPECT_EQ(record[0].when, 1u) << "the context's current page";
}

// Another record becomes current: the refresh sends 69; an area that takes
// the change (modifiers 1) gets no `when` 2 on its next update, one that
// does not gets it once; closing while the change is pending sends no 70.
TEST_F(PluginAreaObjectTest, ARecordChangeReachesTheAreaOnceAndHoldsBackClosing) {
  for (const bool takes : {true, false}) {
    SCOPED_TRACE(takes ? "the area takes the change" : "the area leaves it");
    Answer(-1, 0, 0);
    if (takes) Answer(kAreaRecordChanged, -1, 1);
    saisierec* context = Open();
    VFormObject_Plugin* area = Area(context);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    Forget();
    area->RefreshContent(false);
    EXPECT_EQ(Codes(Record()), "69");
    EXPECT_EQ(area->IsRecordChangePending(), !takes);
    Forget();
    area->NotifyClosing(false);
    EXPECT_EQ(Codes(Record()), takes ? "70" : "") << "no 70 while a change is pending";
    for (const unsigned when : {takes ? 0u : 2u, 0u}) {
      Forget();
      area->Draw(nullptr, false);
      const std::vector<Line> record = Record();
      ASSERT_EQ(record.size(), 1u);
      EXPECT_EQ(record[0].when, when);
    }
    CloseFormInWindow(context);
  }
}

// An update sent while a click is being delivered carries `when` 0, and the
// pending mark stays for the next update. (An area procedure of the
// program's own draws its area from inside the click.)
VFormObject_Plugin* gDrawnInClick = nullptr;
void DrawingProcedure(void**, const unsigned char*, intptr_t, HostAreaEvent* event) {
  if (event->what == mouseDown && gDrawnInClick != nullptr) {
    const EventRecord saved = ExternalAreaEvent;
    gDrawnInClick->Draw(nullptr, false);
    ExternalAreaEvent = saved;
  }
}
std::vector<UInt32> gWhens;
void WhenRecordingProcedure(void**, const unsigned char*, intptr_t, HostAreaEvent* event) {
  if (event->what == 6) gWhens.push_back(event->when);
  DrawingProcedure(nullptr, nullptr, 0, event);
}

TEST_F(PluginAreaObjectTest, AnUpdateInsideAClickCarriesWhen0AndKeepsThePendingMark) {
  saisierec* context = Open();
  VFormObject_Plugin* area = Area(context);
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  area->RefreshContent(false);
  ASSERT_TRUE(area->IsRecordChangePending());
  Put("vArea#", language::test::MakeLongint(RegisterAreaProcedure(WhenRecordingProcedure)));
  gWhens.clear();
  gDrawnInClick = area;
  area->Click(ClickAt(20, 30));
  gDrawnInClick = nullptr;
  area->Draw(nullptr, false);
  EXPECT_EQ(gWhens, (std::vector<UInt32>{0, 2}));
  EXPECT_FALSE(area->IsRecordChangePending());
  Put("vArea#", language::test::MakeLongint(0));
}

// A call made from inside another area's call puts the outer area back as
// the current one when it returns.
VFormObject* gInner = nullptr;
std::vector<VFormObject*> gCurrentSeen;
void NestingProcedure(void**, const unsigned char*, intptr_t, HostAreaEvent* event) {
  gCurrentSeen.push_back(ExternalAreaCalls().currentArea);
  if (event->what == 6 && gInner != nullptr) {
    VFormObject* inner = gInner;
    gInner = nullptr;
    ExternalAreaEvent.what = 6;
    CallExternalArea(nullptr, inner, kAreaSendAsIs);
    gCurrentSeen.push_back(ExternalAreaCalls().currentArea);
  }
}

TEST_F(PluginAreaObjectTest, ANestedAreaCallRestoresTheOuterAreaAsCurrent) {
  saisierec* context = Open();
  VFormObject_Plugin* area = Area(context);
  ASSERT_NE(area, nullptr);
  Handle other = NewVariableObjectRecord();
  FormObjectRecord::kind::Set(other, kVariableObject);
  VariableObjectRecord::displayKind::Set(other, 11);
  VariableObjectRecord::variableName::Set(other, reinterpret_cast<const UInt8*>("\x05vArea"));
  auto* inner = new VFormObject_Plugin(context, other, 1);
  Put("vArea#", language::test::MakeLongint(RegisterAreaProcedure(NestingProcedure)));
  gCurrentSeen.clear();
  gInner = inner;
  ExternalAreaEvent.what = 6;
  CallExternalArea(context, area, kAreaSendAsIs);
  EXPECT_EQ(gCurrentSeen, (std::vector<VFormObject*>{area, inner, area}));
  EXPECT_EQ(ExternalAreaCalls().currentArea, nullptr);
  EXPECT_EQ(ExternalAreaCalls().inAreaCall, 0);
  Put("vArea#", language::test::MakeLongint(0));
  delete inner;
  DisposeHandle(other);
}

}  // namespace
}  // namespace forms::plugin_area_test
