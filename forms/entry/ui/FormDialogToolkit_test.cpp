// The form dialog toolkit over real methods and real control objects: forms
// are 'FOQ7' resources of the structure found by name, whose records the
// layout reader of the test builds (the test keeps each form's records as
// a recipe under the resource's id, so a form can carry a window title,
// fixed sizes and button actions). Input is posted through platform::sim
// and waits run on the manual clock.
#include "forms/entry/ui/FormDialogToolkit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormDialogLoop.h"
#include "forms/entry/ui/FormDialogRegistry.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormSizing.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/ui/WindowRects.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/ui/UiCommands.h"
#include "language/core/LangValue.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {
namespace {

using test::Obj;

// A form's recipe: its window title, size rules and pages; variables are
// named as their objects and take the focus; `actions` gives buttons their
// standard action.
struct FormRecipe {
  std::string title;
  std::vector<std::vector<Obj>> pages;
  std::map<std::string, UInt8> actions;
  UInt32 mask = 0;
  bool fixedWidth = false;
  bool fixedHeight = false;
};
std::map<SInt16, FormRecipe> gRecipes;

Handle ReadRecipe(const UInt8* data, Size length, OSErr* err) {
  *err = noErr;
  if (length < 6) return nullptr;
  const auto found = gRecipes.find(SInt16(platform::ReadBE16(data + 4)));
  if (found == gRecipes.end()) return nullptr;
  const FormRecipe& recipe = found->second;
  Handle form = test::BuildForm(recipe.pages);
  test::SetName(form, recipe.title);
  FormRecord::eventMask1::Set(form, recipe.mask);
  FormRecord::eventMask2::Set(form, 0);
  FormRecord::fixedWidth::Set(form, recipe.fixedWidth ? 1 : 0);
  FormRecord::fixedHeight::Set(form, recipe.fixedHeight ? 1 : 0);
  for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
    Handle r = it.Current();
    if (FormObjectRecord::kind::Get(r) != kVariableObject) continue;
    Str255 name;
    FormObjectRecord::name::Get(r, name);
    VariableObjectRecord::variableName::Set(r, name);
    VariableObjectRecord::takesFocus::Set(r, 1);
    const auto action =
        recipe.actions.find(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    if (action != recipe.actions.end())
      VariableObjectRecord::standardAction::Set(r, action->second);
  }
  return form;
}

Obj Var(const std::string& name, UInt8 displayKind, SInt16 top, SInt16 left, SInt16 height = 20,
        SInt16 width = 60) {
  Obj o;
  o.name = name;
  o.kind = kVariableObject;
  o.displayKind = displayKind;
  o.top = top;
  o.left = left;
  o.bottom = SInt16(top + height);
  o.right = SInt16(left + width);
  return o;
}
// Button display kinds.
constexpr UInt8 kButton = 2;
constexpr UInt8 kDefaultButton = 28;

std::string PString(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

class FormDialogToolkitTest : public test::FormWindowFixture {
 protected:
  void SetUp() override {
    FormWindowFixture::SetUp();
    platform::SetEventSource(&source);
    // The dialogs run on the main fiber: no scheduler pass may take their
    // input away to route it to a process.
    shell::Scheduler().noSliceYield = 1;
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
    GetFormLoadingHooks().readLayoutStream = ReadRecipe;
    ResetOpenFormDialogListForTests();
    prefsDir_ = std::filesystem::temp_directory_path() /
                ("q7-dialogs-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(prefsDir_);
    const std::string prefs = (prefsDir_ / "Prefs.rsrc").string();
    ASSERT_EQ(platform::CreateResFileAtPath(prefs), noErr);
    SetPreferencesFilePath(prefs);
  }
  void TearDown() override {
    for (FormDialogRecord* d : dialogs) DisposeFormDialog(d, false);
    dialogs.clear();
    ResetOpenFormDialogListForTests();
    SetPreferencesFilePath("");
    std::filesystem::remove_all(prefsDir_);
    gRecipes.clear();
    GetFormLoadingHooks().readLayoutStream = nullptr;
    FormWindowFixture::TearDown();
    shell::Scheduler().noSliceYield = 0;
    platform::SetEventSource(nullptr);
  }

  // Stores the form under a name: its method (text lines, none when empty)
  // is the 'CCQ7' of the form's id. Answers the id.
  SInt16 AddForm(const std::string& name, FormRecipe recipe,
                 const std::vector<std::string>& method = {}) {
    const SInt16 id = method.empty() ? UniquePseudoResID(kFormResourceType)
                                     : language::test::StorePackMethod(method);
    gRecipes[id] = std::move(recipe);
    Handle bytes = NewHandleClear(6);
    std::memcpy(*bytes, "FORM", 4);
    platform::WriteBE16(*bytes + 4, UInt16(id));
    AddPseudoResource(bytes, kFormResourceType, id);
    Str255 p;
    p[0] = UInt8(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    SetPseudoResourceName(kFormResourceType, id, p);
    return id;
  }
  FormDialogRecord* Keep(FormDialogRecord* d) {
    if (d != nullptr) dialogs.push_back(d);
    return d;
  }
  void Forget(FormDialogRecord* d) { std::erase(dialogs, d); }

  static std::string TextIn(VQ7Variables* table, const std::string& name) {
    Str255 p;
    p[0] = UInt8(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    LangValue v;
    if (table == nullptr || !table->GetValue(p, &v, nullptr, nullptr, nullptr)) return "<none>";
    return language::test::TextOf(v);
  }
  static void PutIn(VQ7Variables* table, const std::string& name, LangValue v) {
    Str255 p;
    p[0] = UInt8(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    ASSERT_TRUE(table->SetValue(p, &v, nullptr, nullptr));
  }

  // A click at the centre of the dialog's object, released in place: the
  // mouse-down is queued and the tracking follows the path.
  static void Click(FormDialogRecord* d, const std::string& object) {
    Str255 p;
    p[0] = UInt8(object.size());
    std::memcpy(p + 1, object.data(), object.size());
    Handle r = FindObjectByName(d->formContext->form, p);
    ASSERT_NE(r, nullptr) << object;
    const Rect bounds = FormObjectRecord::GetRect(r);
    Rect content;
    GetWindowBounds(d->formContext->windowRef, kWindowContentRgn, &content);
    const Point at{SInt16(content.top + (bounds.top + bounds.bottom) / 2),
                   SInt16(content.left + (bounds.left + bounds.right) / 2)};
    platform::sim::QueueMousePath({{at, true, 1}, {at, false, 1}});
    platform::sim::PostInput(mouseDown, 0, 0, at);
  }
  static Rect GlobalBounds(FormDialogRecord* d) {
    Rect r;
    GetWindowBounds(d->formContext->windowRef, kWindowContentRgn, &r);
    return r;
  }

  // A dialog with four buttons: accept, cancel, one without action and a
  // default button that accepts.
  FormRecipe Buttons() {
    FormRecipe recipe;
    recipe.pages = {{},
                    {Var("vName", 0, 10, 10, 20, 120), Var("bOK", kButton, 40, 10),
                     Var("bCancel", kButton, 40, 80), Var("bMark", kButton, 40, 150),
                     Var("bDefault", kDefaultButton, 70, 10)}};
    recipe.actions = {{"bOK", 2}, {"bCancel", 1}, {"bDefault", 2}};
    return recipe;
  }

  platform::sim::ManualEventSource source{clock};
  std::filesystem::path prefsDir_;
  std::vector<FormDialogRecord*> dialogs;
};

TEST_F(FormDialogToolkitTest, AModalDialogRunsInItsOrderWithItsOwnVariables) {
  // The form method sees the variables the caller set, in the dialog's
  // table; the caller reads back what it left there.
  FormRecipe ask = Buttons();
  ask.mask = UInt32(1) << 1;
  AddForm("Ask", ask, {"<>vLog:=<>vLog+\"F\"+VALUE AS TEXT(FORM EVENT)+\";\"", "vOut:=vIn+\"!\""});
  VQ7Variables* own = ProcessVariableTable();
  FormDialogRecord* d = Keep(NewFormDialog(true));
  EXPECT_EQ(d->closed, 1);
  PutIn(d->variables, "vIn", language::test::MakeText("Ann"));
  ASSERT_EQ(LoadFormDialog("Ask", &ZeroRect, kFormDialogModal, 0, 0, d, 0), d);
  EXPECT_EQ(d->closed, 0);
  ASSERT_NE(d->formContext->windowRef, nullptr);
  EXPECT_TRUE(IsWindowVisible(d->formContext->windowRef));
  EXPECT_EQ(PString(d->formName), "Ask");
  EXPECT_EQ(Log(), "F1;") << "the load event ran";
  EXPECT_EQ(TextIn(d->variables, "vOut"), "Ann!");
  EXPECT_EQ(TextIn(own, "vOut"), "<none>") << "the process's own table is untouched";
  EXPECT_EQ(ProcessVariableTable(), own);
  EXPECT_EQ(process_.inFormDialog + process_.dialogVariablesOn + process_.dialogVariablesSuspended,
            0);

  Click(d, "bOK");
  Str31 name;
  UInt8 cancelled = 9;
  EXPECT_TRUE(RunFormDialog(d, name, &cancelled, nullptr));
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(ProcessVariableTable(), own);
  EXPECT_EQ(process_.inFormDialog, 0);
  WindowRef window = d->formContext->windowRef;
  Forget(d);
  DisposeFormDialog(d, false);
  EXPECT_FALSE(IsValidWindowPtr(window));
}

TEST_F(FormDialogToolkitTest, AStepEndsOnTheObjectThatEndedItOrOnTheClose) {
  struct Case {
    const char* button;
    bool closes;
    UInt8 cancelled;
    const char* name;
  };
  const Case cases[] = {
      {"bMark", false, 0, "bMark"},
      {"bCancel", true, 1, "bCancel"},
      {"bOK", true, 0, "bOK"},
      {"bDefault", true, 0, "bDefault"},
  };
  AddForm("Three", Buttons());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    FormDialogRecord* d =
        Keep(LoadFormDialog("Three", &ZeroRect, kFormDialogModal, 0, 0, nullptr, 0));
    ASSERT_NE(d, nullptr);
    Click(d, c.button);
    Str31 name;
    UInt8 cancelled = 9;
    EXPECT_EQ(RunFormDialog(d, name, &cancelled, nullptr), c.closes);
    EXPECT_EQ(PString(name), c.name);
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(d->formContext->closeRequested, c.closes ? 1 : 0);
  }
}

// What the dialog's callback does after a form event: nothing, move or
// resize the dialog's window.
int gWindowChange = 0;
void ChangeWindow(FormDialogRecord* d, EventRecord*, ConstStr255Param, SInt32, SInt32) {
  WindowRef window = d->formContext->windowRef;
  if (gWindowChange == 1) MoveWindow(window, 120, 130, false);
  if (gWindowChange == 2) SizeWindow(window, 300, 200, true);
}

TEST_F(FormDialogToolkitTest, MovingOrResizingTheWindowEndsTheStepWithThreePluses) {
  struct Case {
    const char* what;
    int change;
    const char* name;
  };
  const Case cases[] = {{"unchanged", 0, "bMark"}, {"moved", 1, "+++"}, {"resized", 2, "+++"}};
  AddForm("Moving", Buttons());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormDialogRecord* d =
        Keep(LoadFormDialog("Moving", &ZeroRect, kFormDialogPlainWindow, 0, 0, nullptr, 0));
    ASSERT_NE(d, nullptr);
    // The window changes during the click's form event.
    gWindowChange = c.change;
    Click(d, "bMark");
    Str31 name;
    UInt8 cancelled = 9;
    EXPECT_FALSE(RunFormDialog(d, name, &cancelled, ChangeWindow));
    EXPECT_EQ(PString(name), c.name);
    EXPECT_EQ(d->formContext->closeRequested, 0);
    EXPECT_EQ(cancelled, 0);
  }
  gWindowChange = 0;
}

TEST_F(FormDialogToolkitTest, AnUpdateOfAnotherWindowNeverReachesTheForm) {
  AddForm("Modal", Buttons());
  FormDialogRecord* d =
      Keep(LoadFormDialog("Modal", &ZeroRect, kFormDialogModal, 0, 0, nullptr, 0));
  ASSERT_NE(d, nullptr);
  Rect r{300, 300, 400, 400};
  WindowRef other = NewCWindow(nullptr, &r, reinterpret_cast<ConstStr255Param>("\005Other"), true,
                               0, WindowRef(-1), false, 0);
  ASSERT_TRUE(shell::RegisterAppWindow(other, 0, shell::kLayerDocument, nullptr, 0));
  // What reaches the form: the dialog's callback sees every form event.
  static std::vector<UInt16> seen;
  seen.clear();
  FormDialogCallback watch = [](FormDialogRecord*, EventRecord* event, ConstStr255Param, SInt32,
                                SInt32) { seen.push_back(event->what); };
  platform::sim::PostInput(updateEvt, WindowToMessage(other), 0, Point{0, 0});
  Click(d, "bMark");
  Str31 name;
  UInt8 cancelled = 0;
  EXPECT_FALSE(RunFormDialog(d, name, &cancelled, watch));
  EXPECT_EQ(PString(name), "bMark");
  EXPECT_FALSE(seen.empty()) << "the click's form event reached the form";
  for (UInt16 what : seen) EXPECT_NE(what, updateEvt);
  EXPECT_FALSE(shell::WindowHasPendingUpdate(other)) << "the other window's update was taken";
  DisposeWindow(other);
}

TEST_F(FormDialogToolkitTest, TheRememberedRectangleServesPlainWindowsOnly) {
  const SInt16 toolBar = shell::GetToolBarHeight(shell::AppToolBar(), -1);
  Rect screen;
  ASSERT_TRUE(GetMainScreenRect(&screen));
  enum Where { kRemembered, kRememberedFixedWidth, kCentred, kGiven };
  struct Case {
    const char* what;
    SInt16 kind;
    bool fixedWidth;
    Rect given;
    bool remembered;
    Where where;
  };
  const Rect given{60, 70, 160, 370};
  const Case cases[] = {
      {"a plain window at its remembered place", kFormDialogPlainWindow, false, ZeroRect, true,
       kRemembered},
      {"a fixed width kept there", kFormDialogPlainWindow, true, ZeroRect, true,
       kRememberedFixedWidth},
      {"a modal dialog never reads it", kFormDialogModal, false, ZeroRect, true, kCentred},
      {"none remembered: centred", kFormDialogPlainWindow, false, ZeroRect, false, kCentred},
      {"a given rectangle", kFormDialogPlainWindow, false, given, true, kGiven},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string form = "Placed" + std::to_string(n++);
    FormRecipe recipe = Buttons();
    recipe.fixedWidth = c.fixedWidth;
    AddForm(form, recipe);
    if (c.remembered) {
      ASSERT_TRUE(OpenAuxResFile(fsRdWrPerm));
      Handle h8 = NewHandle(8);
      platform::WriteBE16(*h8, 100);
      platform::WriteBE16(*h8 + 2, 50);
      platform::WriteBE16(*h8 + 4, 300);
      platform::WriteBE16(*h8 + 6, 450);
      Str255 p;
      p[0] = UInt8(form.size());
      std::memcpy(p + 1, form.data(), form.size());
      AddResource(h8, 'x001', Unique1ID('x001'), p);
      UpdateResFile(AuxResFileRef());
      ASSERT_TRUE(CloseAuxResFile());
    }
    FormDialogRecord* d = Keep(LoadFormDialog(form.c_str(), &c.given, c.kind, 0, 0, nullptr, 0));
    ASSERT_NE(d, nullptr);
    SInt16 w = 0, h = 0;
    ComputeFormWindowSize(d->formContext->form, d->formContext->pageObjects, &w, &h);
    if (w <= 0) w = GetObjectsRight(d->formContext->pageObjects);
    if (h <= 0) h = GetObjectsBottom(d->formContext->pageObjects);
    const SInt16 cl = SInt16((screen.right - screen.left - w) / 2);
    const SInt16 ct = SInt16((screen.bottom - screen.top - h - 20) / 3 + 20 + toolBar);
    Rect expected{};
    switch (c.where) {
      case kRemembered:
        expected = Rect{SInt16(100 + toolBar), 50, SInt16(300 + toolBar), 450};
        break;
      case kRememberedFixedWidth:
        expected = Rect{SInt16(100 + toolBar), 50, SInt16(300 + toolBar), SInt16(50 + w)};
        break;
      case kCentred: expected = Rect{ct, cl, SInt16(ct + h), SInt16(cl + w)}; break;
      case kGiven: expected = given; break;
    }
    const Rect got = GlobalBounds(d);
    EXPECT_EQ(got.top, expected.top);
    EXPECT_EQ(got.left, expected.left);
    EXPECT_EQ(got.bottom, expected.bottom);
    EXPECT_EQ(got.right, expected.right);
  }
}

TEST_F(FormDialogToolkitTest, SavingTheRectangleWritesItBelowTheToolBarExceptForModalDialogs) {
  const SInt16 toolBar = shell::GetToolBarHeight(shell::AppToolBar(), -1);
  AddForm("Kept", Buttons());
  const Rect at{80, 40, 180, 340};
  for (SInt16 kind : {kFormDialogModal, kFormDialogPlainWindow}) {
    SCOPED_TRACE(kind);
    FormDialogRecord* d = Keep(LoadFormDialog("Kept", &at, kind, 0, 0, nullptr, 0));
    ASSERT_NE(d, nullptr);
    Rect out{1, 1, 1, 1};
    SaveFormDialogWindowRect(d, &out);
    ASSERT_TRUE(OpenAuxResFile(fsRdPerm));
    Handle stored = Get1NamedResource('x001', reinterpret_cast<ConstStr255Param>("\004Kept"));
    if (kind == kFormDialogModal) {
      EXPECT_EQ(stored, nullptr);
      EXPECT_EQ(out.top, 1) << "nothing given back";
    } else {
      ASSERT_NE(stored, nullptr);
      ASSERT_EQ(GetHandleSize(stored), 8);
      const Rect g = GlobalBounds(d);
      EXPECT_EQ(SInt16(platform::ReadBE16(*stored)), g.top - toolBar);
      EXPECT_EQ(SInt16(platform::ReadBE16(*stored + 2)), g.left);
      EXPECT_EQ(SInt16(platform::ReadBE16(*stored + 4)), g.bottom - toolBar);
      EXPECT_EQ(SInt16(platform::ReadBE16(*stored + 6)), g.right);
      EXPECT_EQ(out.top, g.top - toolBar);
    }
    (void)CloseAuxResFile();
  }
}

TEST_F(FormDialogToolkitTest, AnEmptyRectangleWithTheUncentredMarkPassesUnchanged) {
  AddForm("Marked", Buttons());
  // Empty (its bottom above its top), right edge -10000: the window is
  // made with it as it is, and the platform gives it what it makes of it.
  const Rect marked{200, 0, 100, -10000};
  FormDialogRecord* d = Keep(LoadFormDialog("Marked", &marked, kFormDialogModal, 0, 0, nullptr, 0));
  ASSERT_NE(d, nullptr);
  Rect screen;
  ASSERT_TRUE(GetMainScreenRect(&screen));
  const Rect got = GlobalBounds(d);
  const SInt16 cl = SInt16((screen.right - screen.left - 210) / 2);
  EXPECT_NE(got.left, cl) << "not centred";
  EXPECT_EQ(got.top, 200);
}

TEST_F(FormDialogToolkitTest, TheWindowTitleComesFromTheFormAStringReferenceOrTheCaller) {
  // A list 12 of three items in a file of the resource chain.
  const std::string lists = (prefsDir_ / "Lists.rsrc").string();
  ASSERT_EQ(platform::CreateResFileAtPath(lists), noErr);
  const SInt16 file = platform::OpenResFileAtPath(lists, fsRdWrPerm);
  ASSERT_GT(file, 0);
  const std::vector<UInt8> list = {0,   3,   3, 'O', 'n', 'e', 3,   'T',
                                   'w', 'o', 5, 'T', 'h', 'r', 'e', 'e'};
  Handle h = NewHandle(Size(list.size()));
  std::memcpy(*h, list.data(), list.size());
  AddResource(h, 'STR#', 12, reinterpret_cast<ConstStr255Param>("\0"));
  Str255 item;
  GetIndString(item, 12, 3);
  ASSERT_EQ(PString(item), "Three");
  struct Case {
    const char* formTitle;
    SInt16 type;
    std::string expected;
  };
  const Case cases[] = {
      {":12,3", 0, PString(item)},
      {"Own title", 0, "Own title"},
      {"", 0, "Titled"},
      {"Own title", 720, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formTitle);
    const std::string form = "Titled" + std::to_string(n++);
    FormRecipe recipe = Buttons();
    recipe.title = c.formTitle;
    AddForm(form, recipe);
    FormDialogRecord* d =
        Keep(OpenFormDialogByName(form.c_str(), reinterpret_cast<ConstStr255Param>("\006Titled"),
                                  &ZeroRect, kFormDialogModal, c.type, 0, nullptr, 0));
    ASSERT_NE(d, nullptr);
    Str255 title;
    GetWTitle(d->formContext->windowRef, title);
    EXPECT_EQ(PString(title), c.expected);
  }
}

TEST_F(FormDialogToolkitTest, InApplicationFormsModeTheFormComesFromTheApplicationsResources) {
  // The same name in the structure and in a file of the application's
  // resource chain, each with its own recipe: the mode decides which loads.
  FormRecipe structureForm = Buttons();
  structureForm.title = "From the structure";
  AddForm("Both", structureForm);
  const std::string appFile = (prefsDir_ / "AppForms.rsrc").string();
  ASSERT_EQ(platform::CreateResFileAtPath(appFile), noErr);
  ASSERT_GT(platform::OpenResFileAtPath(appFile, fsRdWrPerm), 0);
  const SInt16 appId = 7001;
  FormRecipe appForm = Buttons();
  appForm.title = "From the application";
  gRecipes[appId] = appForm;
  Handle bytes = NewHandleClear(6);
  std::memcpy(*bytes, "FORM", 4);
  platform::WriteBE16(*bytes + 4, UInt16(appId));
  AddResource(bytes, kFormResourceType, appId, reinterpret_cast<ConstStr255Param>("\004Both"));
  ASSERT_EQ(ResError(), noErr);

  struct Case {
    UInt8 applicationForms;
    const char* title;
  };
  for (const Case& c : {Case{0, "From the structure"}, Case{1, "From the application"}}) {
    SCOPED_TRACE(c.title);
    process_.useApplicationForms = c.applicationForms;
    FormDialogRecord* d =
        Keep(LoadFormDialog("Both", &ZeroRect, kFormDialogModal, 0, 0, nullptr, 0));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->formId, c.applicationForms ? appId : d->formId);
    Str255 title;
    GetWTitle(d->formContext->windowRef, title);
    EXPECT_EQ(PString(title), c.title);
  }
  process_.useApplicationForms = 0;
}

TEST_F(FormDialogToolkitTest, PagesLevelsAndAMissingForm) {
  FormRecipe recipe = Buttons();
  recipe.pages.push_back({Var("vPage2", 0, 10, 10)});
  recipe.pages.push_back({Var("vPage3", 0, 10, 10)});
  AddForm("Paged", recipe);

  // Before the dialog opens the page is the one it opens on.
  FormDialogRecord* d = Keep(NewFormDialog(true));
  GotoFormDialogPage(d, 2);
  ASSERT_EQ(LoadFormDialog("Paged", &ZeroRect, kFormDialogModal, 0, 0, d, 0), d);
  EXPECT_EQ(GetFormDialogPage(d), 2);
  // Open, the page changes at once outside a form event.
  GotoFormDialogPage(d, 3);
  EXPECT_EQ(GetFormDialogPage(d), 3);

  struct Level {
    SInt16 before;
    SInt16 after;
  };
  for (const Level& l : {Level{3, 2}, Level{1, 0}}) {
    d->nestingLevel = l.before;
    LeaveFormDialogIfLast(d);
    EXPECT_EQ(d->nestingLevel, l.after);
  }
  EnterFormDialog(d);
  EXPECT_EQ(d->nestingLevel, 1);

  // No form of that name: nothing, and the record passed in stays as it
  // was.
  FormDialogRecord* closed = Keep(NewFormDialog(true));
  EXPECT_EQ(LoadFormDialog("Nowhere", &ZeroRect, kFormDialogModal, 0, 0, closed, 0), nullptr);
  EXPECT_EQ(closed->closed, 1);
  EXPECT_EQ(closed->formContext->windowRef, nullptr);
  // A closed dialog takes no focus and no resize.
  FocusFormDialogObject(closed, "vName");
  ResizeFormDialog(closed);
  EXPECT_EQ(closed->formContext->pendingFocus, nullptr);
}

TEST_F(FormDialogToolkitTest, PushingADialogsContextSwitchesOnlyWhenTheTablesDiffer) {
  AddForm("First", Buttons());
  AddForm("Second", Buttons());
  FormDialogRecord* first =
      Keep(LoadFormDialog("First", &ZeroRect, kFormDialogModal, 0, 0, nullptr, 0));
  FormDialogRecord* second =
      Keep(LoadFormDialog("Second", &ZeroRect, kFormDialogModal, 0, 0, nullptr, 0));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // A third record over the first one's table.
  FormDialogContextFrame outer;
  PushFormDialogContext(first, &outer);
  FormDialogRecord* sharing = Keep(NewFormDialog(false));
  PopFormDialogContext(first, &outer);
  ASSERT_EQ(sharing->variables, first->variables);

  struct Case {
    const char* what;
    FormDialogRecord* current;  // whose context is pushed first (none: the process's)
    FormDialogRecord* pushed;
    bool switches;
  };
  const Case cases[] = {
      {"the process's own variables current", nullptr, first, true},
      {"another dialog of the same table current", first, sharing, false},
      {"another dialog of another table current", first, second, true},
  };
  VQ7Variables* own = ProcessVariableTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormDialogContextFrame base;
    if (c.current != nullptr) PushFormDialogContext(c.current, &base);
    const VQ7Variables* variablesBefore = ProcessVariableTable();
    const UInt8 flagsBefore[3] = {process_.inFormDialog, process_.dialogVariablesOn,
                                  process_.dialogVariablesSuspended};
    const SInt16 fileBefore = CurResFile();

    FormDialogContextFrame frame;
    PushFormDialogContext(c.pushed, &frame);
    EXPECT_EQ(frame.switched, c.switches ? 1 : 0);
    EXPECT_EQ(ProcessVariableTable(), c.pushed->variables);
    EXPECT_EQ(process_.inFormDialog, 1);
    EXPECT_EQ(process_.dialogVariablesOn, 1);
    EXPECT_EQ(process_.dialogVariablesSuspended, 0);
    EXPECT_EQ(c.pushed->contextChain, &frame);
    PopFormDialogContext(c.pushed, &frame);

    EXPECT_EQ(ProcessVariableTable(), variablesBefore);
    EXPECT_EQ(process_.inFormDialog, flagsBefore[0]);
    EXPECT_EQ(process_.dialogVariablesOn, flagsBefore[1]);
    EXPECT_EQ(process_.dialogVariablesSuspended, flagsBefore[2]);
    EXPECT_EQ(CurResFile(), fileBefore);
    EXPECT_EQ(c.pushed->contextChain, nullptr);
    if (c.current != nullptr) PopFormDialogContext(c.current, &base);
    EXPECT_EQ(ProcessVariableTable(), own);
  }

  // Suspending inside a dialog's context gives the process its own table
  // until the resume.
  FormDialogContextFrame frame, suspended;
  PushFormDialogContext(second, &frame);
  SuspendFormDialogContext(&suspended);
  EXPECT_EQ(ProcessVariableTable(), own);
  EXPECT_EQ(process_.inFormDialog, 0);
  ResumeFormDialogContext(&suspended);
  EXPECT_EQ(ProcessVariableTable(), second->variables);
  EXPECT_EQ(process_.dialogVariablesOn, 1);
  PopFormDialogContext(second, &frame);
  EXPECT_EQ(ProcessVariableTable(), own);
}

TEST_F(FormDialogToolkitTest, ClosingUnregistersTheDialogAndDisposingFreesItsWindow) {
  FormRecipe open = Buttons();
  open.mask = UInt32(1) << 24;
  AddForm("Open", open, {"<>vLog:=<>vLog+\"F\"+VALUE AS TEXT(FORM EVENT)+\";\""});
  FormDialogRecord* d =
      Keep(LoadFormDialog("Open", &ZeroRect, kFormDialogPlainWindow, 0, 0, nullptr, 0));
  ASSERT_NE(d, nullptr);
  RegisterFormDialog(d, [](FormDialogRecord*, EventRecord*, WindowRef) -> SInt32 { return 1; });
  WindowRef window = d->formContext->windowRef;
  EXPECT_EQ(FindFormDialogByWindow(window), d);
  CloseFormDialog(d);
  EXPECT_EQ(d->closed, 1);
  EXPECT_EQ(FindFormDialogByWindow(window), nullptr);
  EXPECT_TRUE(IsValidWindowPtr(window)) << "the window stays until it is disposed of";
  EXPECT_NE(Log().find("F24;"), std::string::npos) << Log();
  CloseFormDialogWindow(d);
  EXPECT_FALSE(IsValidWindowPtr(window));
  EXPECT_EQ(d->formContext->windowRef, nullptr);
}

TEST_F(FormDialogToolkitTest, TheDialogLoopRunsOnTheAnswersUntilTheFormCloses) {
  // Items in Tab order: bOK 1, bCancel 2, bMark 3.
  AddForm("Loop", Buttons());
  struct Case {
    const char* what;
    const char* form;
    std::vector<SInt32> items;
    bool accepted;
  };
  const Case cases[] = {
      {"accepted after a step that did not close", "Loop", {3, 1}, true},
      {"cancelled by its button", "Loop", {2}, false},
      {"cancelled by the cancel answer", "Loop", {0}, false},
      {"no such form", "Missing", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      platform::test::ScriptedResponder responder;
      for (SInt32 item : c.items)
        responder.Expect(platform::QuestionKind::kModalDialog, "Loop",
                         item == 0 ? platform::CancelAnswer() : platform::ItemAnswer(item));
      Str255 name;
      name[0] = UInt8(std::strlen(c.form));
      std::memcpy(name + 1, c.form, name[0]);
      EXPECT_EQ(RunFormDialogLoop(name), c.accepted);
    }
    EXPECT_EQ(FrontWindow(), nullptr) << "the dialog is gone";
  }
}

TEST_F(FormDialogToolkitTest, AModalStepThatNeverEndsIsCancelledAfterThreeAnswers) {
  // Every answer takes the button that closes nothing.
  AddForm("Stuck", Buttons());
  FormDialogRecord* d =
      Keep(LoadFormDialog("Stuck", &ZeroRect, kFormDialogModal, 0, 0, nullptr, 0));
  ASSERT_NE(d, nullptr);
  platform::test::ScriptedResponder responder;
  for (int i = 0; i < 3; ++i)
    responder.Expect(platform::QuestionKind::kModalDialog, "Stuck", platform::ItemAnswer(3));
  Str31 name;
  UInt8 cancelled = 0;
  int steps = 0;
  bool closed = false;
  while (!closed && steps < 10) {
    closed = RunFormDialog(d, name, &cancelled, nullptr);
    ++steps;
  }
  EXPECT_TRUE(closed);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(steps, 4) << "three steps ended on bMark, the fourth closed";
  EXPECT_EQ(d->responderAnswers, 3);
}

// -- the open form-dialog list --

class FormDialogListTest : public FormDialogToolkitTest {
 protected:
  static std::string gCalls;
  static SInt32 Note(FormDialogRecord* d, EventRecord* event, WindowRef) {
    gCalls += PString(d->formName) + ":" + std::to_string(event->what) + ";";
    return 7;
  }
  FormDialogRecord* Open(const std::string& name) {
    AddForm(name, Buttons());
    FormDialogRecord* d =
        Keep(LoadFormDialog(name.c_str(), &ZeroRect, kFormDialogPlainWindow, 0, 0, nullptr, 0));
    EXPECT_NE(d, nullptr);
    return d;
  }
};
std::string FormDialogListTest::gCalls;

TEST_F(FormDialogListTest, RegistrationIsNewestFirstAndRemovalRelinks) {
  FormDialogRecord* a = Open("A");
  FormDialogRecord* b = Open("B");
  const UInt32 counter = OpenFormDialogList().changeCounter;
  RegisterFormDialog(a, Note);
  RegisterFormDialog(b, Note);
  EXPECT_EQ(OpenFormDialogList().head, b);
  EXPECT_EQ(b->nextDialog, a);
  EXPECT_EQ(a->previousDialog, b);
  UnregisterFormDialog(b);
  EXPECT_EQ(OpenFormDialogList().head, a);
  EXPECT_EQ(a->previousDialog, nullptr);
  EXPECT_EQ(OpenFormDialogList().changeCounter, counter + 3);
  EXPECT_EQ(RegisterFormDialog(nullptr, Note), nullptr);
  EXPECT_EQ(OpenFormDialogList().changeCounter, counter + 3) << "nothing for no record";
  EXPECT_FALSE(IsOpenFormDialog(b));
  EXPECT_EQ(FindFormDialogByWindow(nullptr), nullptr);
  // Registered twice, a record is in the list once, at the head.
  RegisterFormDialog(b, Note);
  RegisterFormDialog(a, Note);
  RegisterFormDialog(b, Note);
  EXPECT_EQ(OpenFormDialogList().head, b);
  EXPECT_EQ(b->nextDialog, a);
  EXPECT_EQ(a->nextDialog, nullptr);
  EXPECT_EQ(a->previousDialog, b);
}

TEST_F(FormDialogListTest, TheIdleTurnGoesToVisibleDialogsAndStopsWhenTheListChanges) {
  FormDialogRecord* a = Open("A");
  FormDialogRecord* b = Open("B");
  FormDialogRecord* c = Open("C");
  RegisterFormDialog(a, Note);
  RegisterFormDialog(b, Note);
  RegisterFormDialog(c, Note);
  HideWindow(b->formContext->windowRef);
  gCalls.clear();
  EXPECT_EQ(IdleFormDialogs(), 0);
  EXPECT_EQ(gCalls, "C:18;A:18;") << "the hidden one is skipped";

  // The first callback closes another dialog: the walk stops after it.
  static FormDialogRecord* victim;
  victim = a;
  RegisterFormDialog(c, [](FormDialogRecord* d, EventRecord* e, WindowRef w) -> SInt32 {
    Note(d, e, w);
    UnregisterFormDialog(victim);
    return 0;
  });
  gCalls.clear();
  EventRecord idle{};
  idle.what = nullEvent;
  EXPECT_EQ(DispatchFormDialogEvent(&idle, 0), 0);
  EXPECT_EQ(gCalls, "C:18;");
}

TEST_F(FormDialogListTest, EventsGoToTheDialogThatOwnsTheirWindow) {
  FormDialogRecord* a = Open("A");
  RegisterFormDialog(a, Note);
  Rect r{300, 300, 400, 400};
  WindowRef other = NewCWindow(nullptr, &r, reinterpret_cast<ConstStr255Param>("\005Other"), true,
                               0, WindowRef(-1), false, 0);
  struct Case {
    const char* what;
    UInt16 kind;
    WindowRef window;
    SInt32 result;
    const char* calls;
  };
  const Case cases[] = {
      {"an update of the dialog's window answers 1 whatever the callback says", updateEvt,
       a->formContext->windowRef, 1, "A:6;"},
      {"an update no dialog owns", updateEvt, other, 0, ""},
      {"an activation of the dialog's window", activateEvt, a->formContext->windowRef, 1, "A:8;"},
      {"an event of no routed kind", 23, a->formContext->windowRef, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCalls.clear();
    EventRecord e{};
    e.what = c.kind;
    e.message = WindowToMessage(c.window);
    EXPECT_EQ(DispatchFormDialogEvent(&e, 0), c.result);
    EXPECT_EQ(gCalls, c.calls);
  }

  // A mouse-down in the dialog's content goes to its callback with the
  // window; one in the menu bar goes to the front window's owner.
  const Rect content = GlobalBounds(a);
  EventRecord down{};
  down.what = mouseDown;
  down.where = Point{SInt16(content.top + 5), SInt16(content.left + 5)};
  gCalls.clear();
  SelectWindow(a->formContext->windowRef);
  EXPECT_EQ(DispatchFormDialogEvent(&down, 0), 7);
  EXPECT_EQ(gCalls, "A:1;");
  down.where = Point{5, 5};
  WindowRef hit = nullptr;
  ASSERT_EQ(FindWindow(down.where, &hit), inMenuBar);
  ASSERT_TRUE(shell::RegisterAppWindow(other, 0, shell::kLayerDocument, nullptr, 0));
  for (WindowRef front : {other, a->formContext->windowRef}) {
    SelectWindow(front);
    gCalls.clear();
    const bool toDialog = front != other;
    EXPECT_EQ(DispatchFormDialogEvent(&down, 0), toDialog ? 7 : 0);
    EXPECT_EQ(gCalls, toDialog ? "A:1;" : "");
  }
  DisposeWindow(other);
}

}  // namespace
}  // namespace forms
