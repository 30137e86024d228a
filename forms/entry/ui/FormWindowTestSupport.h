// The fixture of the tests that drive a real input form window through its
// event handler: the framework, the pseudo-resources of a base, the window
// list and the language's window commands up, a virtual clock, and the
// interprocess log variable the tests' methods write to. Header only: linked
// into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TableState.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/core/FrameworkTestFixture.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/commands/ui/UiCommands.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/VariableAccess.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/Scheduler.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms::test {

// The part both language fixtures share: what a form window needs, started
// after the language fixture's own SetUp and stopped before its end.
template <class LanguageFixture>
class FormWindowFixtureOn : public LanguageFixture {
 protected:
  // The object makers are the factory's defaults; a test's SetUp installs
  // its own after this. `startPackCommands` for a language fixture that
  // does not start them itself.
  void StartFormWindows(bool startPackCommands) {
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    platform::SetClock(&clock);
    clock.AdvanceTicks(1000);
    ResetFormsRuntime();
    ResetFormObjectFactory();
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    shell::InitWindowList();
    if (startPackCommands) language::commands::test::StartPackCommands();
    language::commands::RegisterLanguageUiCommands();
    shell::AppGlobals().databaseOpen = 1;
    ClearLogVariable();
    // The methods of these forms run outside any process, so each line makes
    // a main loop pass; with nothing else to serve, the pass's event wait
    // would grow to its longest (8 ticks of the real clock, which the
    // fixture's clock does not see) and a case would sleep seconds away. A
    // wait of nothing keeps every pass and what it takes from the queue.
    savedEventTimeoutMax_ = shell::Scheduler().eventTimeoutMax;
    shell::Scheduler().eventTimeoutMax = 0;
  }
  // The windows and their contexts gone, every form slot freed.
  void StopFormWindows() {
    for (saisierec* c : contexts) delete c;
    contexts.clear();
    language::DisposeProcessWindows(&this->process_);
    shell::AppGlobals().databaseOpen = 0;
    shell::AppGlobals().quitRequested = 0;
    shell::DiscardAllWindowUpdateRecords();
    shell::DisposeWindowList();
    platform::sim::ResetEvents();
    platform::sim::ResetInputState();
    platform::sim::ResetWindows();
    // The windows' groups went with them: the shell must not keep one.
    shell::AppWindows().appModalGroup = nullptr;
    ResetFormObjectFactory();
    EXPECT_EQ(LiveFormSlotCount(), 0);
    shell::Scheduler().eventTimeoutMax = savedEventTimeoutMax_;
  }
  // Then the base's files, the clock and the framework; the engine's own
  // state only where no engine runs under the fixture.
  void StopFormBase(bool resetEngineBase) {
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    if (resetEngineBase) engine_base::ResetForTests();
    engine_structure::ResetForTests();
    SetPseudoResVolume(nullptr);
    platform::SetClock(nullptr);
    framework::ResetForTests();
  }

  // A context on `onTable` (owned by the fixture) holding the hand-built
  // form, its objects made, on page 1.
  saisierec* NewFormContext(TableStructure* onTable, const std::vector<std::vector<Obj>>& pages,
                            bool resizable, UInt32 formMask) {
    auto* context = new saisierec(onTable);
    contexts.push_back(context);
    Handle form = BuildForm(pages);
    FormRecord::resizable::Set(form, resizable ? 1 : 0);
    FormRecord::eventMask1::Set(form, formMask);
    FormRecord::eventMask2::Set(form, 0);
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    return context;
  }
  // A shown, registered window for the context, open for entry: its
  // content width x height at (50, 40) on the screen.
  static void ShowFormWindow(saisierec* context, bool sizeBox, bool zoomBox, SInt16 width = 200,
                             SInt16 height = 100) {
    auto* window = new VFormWindow(nullptr, VWindow::kDocument, sizeBox, zoomBox, true);
    window->MoveTo(50, 40, false);
    window->ResizeTo(width, height, false);
    window->SetVisible(true);
    context->SetFormWindow(window);
    context->entryAllowed = 1;
    EXPECT_TRUE(
        shell::RegisterAppWindow(window->GetWindowRef(), 0, shell::kLayerDocument, nullptr, 0));
  }

  static EventRecord Event(UInt16 what, UInt32 message = 0, UInt16 modifiers = 0,
                           Point where = {0, 0}) {
    EventRecord e{};
    e.what = what;
    e.message = message;
    e.modifiers = modifiers;
    e.where = where;
    e.when = TickCount();
    return e;
  }
  // The event through the window's handler, as the process's loop sends it.
  static EventRecord Send(saisierec* context, UInt16 what, UInt32 message = 0, UInt16 modifiers = 0,
                          Point where = {0, 0}) {
    EventRecord e = Event(what, message, modifiers, where);
    FormWindowEventHandler(context, &e);
    return e;
  }
  static Rect Content(saisierec* context) {
    Rect r;
    GetWindowBounds(context->windowRef, kWindowContentRgn, &r);
    return r;
  }

  // The interprocess text the tests' methods append to.
  std::string Log() { return language::test::TextOf(this->Get("vLog", kInterprocessScope)); }
  void ClearLogVariable() { this->Put("vLog", language::test::MakeText(""), kInterprocessScope); }

  platform::ManualClock clock;
  MemoryPseudoResVolume volume_;
  std::vector<saisierec*> contexts;
  SInt16 savedEventTimeoutMax_ = 0;
};

// Over a language process of its own (no engine): forms on a bare table.
class FormWindowFixture : public FormWindowFixtureOn<language::commands::test::PackCommandFixture> {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    StartFormWindows(false);
  }
  void TearDown() override {
    StopFormWindows();
    StopFormBase(true);
    PackCommandFixture::TearDown();
  }

  TableStructure table;
};

// Over the real engine: forms on its table "People" (every field type),
// a new record current, variables read through the form's context.
class EngineFormWindowFixture
    : public FormWindowFixtureOn<language::commands::test::EngineCommandFixture> {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    StartFormWindows(true);
    if (HasFatalFailure()) return;
    VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
      return reinterpret_cast<VFormContext*>(provider)->GetVariableTable(scope);
    };
    table_ = AppendTestTable(recordtest::EveryTypeTable(0), "People");
    MakeFieldsModifiable(Structure());
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  }
  // The fields are enterable (0x04) and modifiable (0x08), as a structure's
  // new fields are, in the subtables too (whose own descriptors' flag bytes
  // hold the subtable's id instead).
  static void MakeFieldsModifiable(TableStructure* table) {
    if (table == nullptr) return;
    for (SInt16 n = 1; n <= table->FieldCount(); ++n) {
      FieldDescriptor d = table->Field(n);
      if (d.IsSubtable()) {
        MakeFieldsModifiable(table->Subtable(n));
        continue;
      }
      d.SetFlags(UInt8(d.Flags() | kFieldFlagBit2 | kFieldTargetOptionB));
    }
  }
  void TearDown() override {
    StopFormWindows();
    VariableAccessHooks().providerTable = nullptr;
    UnloadCurrentRecord(table_);
    StopFormBase(false);
    StopEngineAndLanguage();
  }

  TableStructure* Structure() { return OpenTableStructures().Structure(table_); }
  RecordBuffer* Current() { return GetTableState(table_)->record; }

  SInt16 table_ = 0;
};

}  // namespace forms::test
