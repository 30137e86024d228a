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
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructure.h"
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
#include "language/commands/ui/UiCommands.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/VariableAccess.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms::test {

class FormWindowFixture : public language::commands::test::PackCommandFixture {
 protected:
  // The object makers are the factory's defaults; a test's SetUp installs
  // its own after this one.
  void SetUp() override {
    PackCommandFixture::SetUp();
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
    language::commands::RegisterLanguageUiCommands();
    shell::AppGlobals().databaseOpen = 1;
    ClearLogVariable();
  }
  void TearDown() override {
    for (saisierec* c : contexts) delete c;
    contexts.clear();
    language::DisposeProcessWindows(&process_);
    shell::AppGlobals().databaseOpen = 0;
    shell::AppGlobals().quitRequested = 0;
    shell::DiscardAllWindowUpdateRecords();
    shell::DisposeWindowList();
    platform::sim::ResetEvents();
    platform::sim::ResetInputState();
    platform::sim::ResetWindows();
    ResetFormObjectFactory();
    EXPECT_EQ(LiveFormSlotCount(), 0);
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_base::ResetForTests();
    engine_structure::ResetForTests();
    SetPseudoResVolume(nullptr);
    platform::SetClock(nullptr);
    framework::ResetForTests();
    PackCommandFixture::TearDown();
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
  std::string Log() { return language::test::TextOf(Get("vLog", kInterprocessScope)); }
  void ClearLogVariable() { Put("vLog", language::test::MakeText(""), kInterprocessScope); }

  platform::ManualClock clock;
  MemoryPseudoResVolume volume_;
  TableStructure table;
  std::vector<saisierec*> contexts;
};

}  // namespace forms::test
