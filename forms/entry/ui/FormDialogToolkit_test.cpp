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
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureTestSupport.h"
#include "forms/entry/EnteredValues.h"
#include "forms/entry/FormDialogValues.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/HListModel.h"
#include "forms/entry/HListRows.h"
#include "forms/entry/ui/AlertForms.h"
#include "forms/entry/ui/FormDialogLoop.h"
#include "forms/entry/ui/FormDialogRegistry.h"
#include "forms/entry/ui/FormDialogResponder.h"
#include "forms/entry/ui/FormDialogSelectors.h"
#include "forms/entry/ui/FormDialogVariables.h"
#include "forms/entry/ui/FormDialogWebStep.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFilteredTextEdit.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormLayoutServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/ExternalAreaGate.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormSizing.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/ui/WindowRects.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/FormChoiceHooks.h"
#include "language/commands/ui/UiCommands.h"
#include "language/core/DialogVariables.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/MethodResources.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"
#include "shell/ui/Alerts.h"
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
  // The window title handed to the form. An empty one lets the title passed to
  // OpenFormDialogByName through, and one like ":12,3" is read as a string of a 'STR#' list.
  std::string title;
  // Indexed by page number. Index 0 is page 0, whose objects belong to the form as a whole, so a
  // plain one-page form needs an empty first entry followed by its objects, as Buttons() does.
  std::vector<std::vector<Obj>> pages;
  // Keyed by object name. In these tests action 2 closes the dialog accepted and action 1 closes
  // it cancelled; an object with no entry ends the step but leaves the dialog open.
  std::map<std::string, UInt8> actions;
  // One bit per form event, bit n for event n: UInt32(1) << 1 lets the form method run on event 1.
  // ReadRecipe stores it in the first mask word and clears the second, so a recipe can switch on
  // events 0 to 31.
  UInt32 mask = 0;
  // Kept by the window opening even over a remembered rectangle: with a form width of w and a
  // remembered left edge of 50, the window's right edge becomes 50 + w.
  bool fixedWidth = false;
  bool fixedHeight = false;
};
// Joins the two halves of a stored form: AddForm and AddApplicationForm put the recipe here and
// write its id into the resource's bytes, and ReadRecipe goes back from the bytes to the recipe.
// The key is the id alone, whichever file the resource is in, so two forms that share an id share
// the recipe stored last.
std::map<SInt16, FormRecipe> gRecipes;

Handle ReadRecipe(const UInt8* data, Size length, OSErr* err) {
  *err = noErr;
  // The resource is four tag bytes and a two-byte id. Anything shorter has no id to read, so there
  // is no form; the error stays noErr and the null result alone tells the caller.
  if (length < 6) return nullptr;
  // The id was written as an unsigned big-endian word. Reading it back through SInt16 restores the
  // sign, so an id below zero finds its recipe as well.
  const auto found = gRecipes.find(SInt16(platform::ReadBE16(data + 4)));
  if (found == gRecipes.end()) return nullptr;
  const FormRecipe& recipe = found->second;
  // The records are built from the recipe at the time of the load, and the recipe is not written
  // to. What a test later does to one dialog's records therefore does not show in a dialog loaded
  // afterwards from the same form.
  Handle form = test::BuildForm(recipe.pages);
  test::SetName(form, recipe.title);
  // Without its bit here a form event does not reach the form method, so tests that read a log of
  // form events must set the mask and pass a method to AddForm.
  FormRecord::eventMask1::Set(form, recipe.mask);
  FormRecord::eventMask2::Set(form, 0);
  FormRecord::fixedWidth::Set(form, recipe.fixedWidth ? 1 : 0);
  FormRecord::fixedHeight::Set(form, recipe.fixedHeight ? 1 : 0);
  // Covers the objects of the whole form, not just the opening page, so objects that appear after
  // a page change have their variable and focus settings too.
  for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
    Handle r = it.Current();
    // The fields set below belong to variable objects. A record of another kind has no such
    // fields, so it is passed over before anything is written.
    if (FormObjectRecord::kind::Get(r) != kVariableObject) continue;
    Str255 name;
    FormObjectRecord::name::Get(r, name);
    // The variable takes the object's name, which is why one name serves both Click, which
    // searches by object name, and the variable operations. A test that needs the two to differ
    // renames the variable after the load.
    VariableObjectRecord::variableName::Set(r, name);
    VariableObjectRecord::takesFocus::Set(r, 1);
    // The map is keyed by C++ strings while the record holds a Pascal string, so the key is made
    // from the length in byte 0 and the characters from byte 1 on.
    const auto action =
        recipe.actions.find(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    // A name without an entry keeps what BuildForm gave it. That is what makes bMark the button
    // that ends a step without closing the dialog.
    if (action != recipe.actions.end())
      VariableObjectRecord::standardAction::Set(r, action->second);
  }
  return form;
}

Obj Var(const std::string& name, UInt8 displayKind, SInt16 top, SInt16 left, SInt16 height = 20,
        SInt16 width = 60) {
  // Sizes become edges here. Var("bOK", kButton, 40, 10) gives top 40, left 10, bottom 60 and
  // right 70 with the default height of 20 and width of 60; several tests rely on these edges for
  // clicks and window sizes.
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
// A button of this kind is what the Responder's default answer presses in the selector tests; its
// action still comes from the recipe, as for any other button.
constexpr UInt8 kDefaultButton = 28;

std::string PString(ConstStr255Param p) {
  // Byte 0 holds the length and the characters start at byte 1, so no terminator is looked for.
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The base of the tests in this file. It connects three things a dialog needs: forms stored by
// name and built from recipes, input that is posted and played back on a manual clock, and a
// preferences file of the test's own for remembered window rectangles. Tests hand the dialogs they
// open to Keep, and TearDown disposes of those still listed.
class FormDialogToolkitTest : public test::FormWindowFixture {
 protected:
  void SetUp() override {
    // The window fixture comes first because the lines below change state it has set up, among
    // them the clock that the event source was built on.
    FormWindowFixture::SetUp();
    // From here waits take their events from the test's own source, so a step sees the clicks and
    // updates the test posted.
    platform::SetEventSource(&source);
    // The dialogs run on the main fiber: no scheduler pass may take their
    // input away to route it to a process.
    shell::Scheduler().noSliceYield = 1;
    // The forms' controls get real VFormObject_Control objects. The tests on selections and entry
    // filters cast to that class and read its text frame, so they need this maker in place before
    // a form is loaded.
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
    // Form resources hold just a tag and an id here, which no ordinary layout reader could turn
    // into a form. This has to be installed before the first LoadFormDialog.
    GetFormLoadingHooks().readLayoutStream = ReadRecipe;
    // The list of open dialogs is program-wide. Emptying it here and again in TearDown keeps a
    // dialog registered by one test out of the next test's dispatching.
    ResetOpenFormDialogListForTests();
    // The process id and the test's name are both part of the path, so tests that run at the same
    // time in separate processes do not write to the same preferences.
    prefsDir_ = std::filesystem::temp_directory_path() /
                ("q7-dialogs-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(prefsDir_);
    const std::string prefs = (prefsDir_ / "Prefs.rsrc").string();
    // The resource file is created empty before its path is made known, so a rectangle found in it
    // later can only have been put there by the test or by the toolkit.
    ASSERT_EQ(platform::CreateResFileAtPath(prefs), noErr);
    SetPreferencesFilePath(prefs);
  }
  void TearDown() override {
    // Dialogs go first, while the form reader, the preferences file and the event source are still
    // in place. The false argument takes their windows along. A dialog the test has already
    // disposed of must have been removed with Forget, or it would be disposed of a second time
    // here.
    for (FormDialogRecord* d : dialogs) DisposeFormDialog(d, false);
    dialogs.clear();
    ResetOpenFormDialogListForTests();
    // The path is cleared before the directory is deleted, so the program is not left pointing at
    // a file that has gone.
    SetPreferencesFilePath("");
    std::filesystem::remove_all(prefsDir_);
    gRecipes.clear();
    // Undone after the dialogs are gone and before the base fixture ends; a reader left behind
    // would look into the now empty recipe map.
    GetFormLoadingHooks().readLayoutStream = nullptr;
    FormWindowFixture::TearDown();
    shell::Scheduler().noSliceYield = 0;
    platform::SetEventSource(nullptr);
  }

  // Stores the form under a name: its method (text lines, none when empty)
  // is the 'CCQ7' of the form's id. Answers the id.
  SInt16 AddForm(const std::string& name, FormRecipe recipe,
                 const std::vector<std::string>& method = {}) {
    // A form finds its method by its own id. With a method the id is therefore the one
    // StorePackMethod gave the code, and the form is stored under the same number; without one, an
    // id unused among the structure's forms will do.
    const SInt16 id = method.empty() ? UniquePseudoResID(kFormResourceType)
                                     : language::test::StorePackMethod(method);
    gRecipes[id] = std::move(recipe);
    // Six bytes: the tag in 0 to 3 and the id in 4 and 5, which is the layout ReadRecipe expects.
    Handle bytes = NewHandleClear(6);
    std::memcpy(*bytes, "FORM", 4);
    platform::WriteBE16(*bytes + 4, UInt16(id));
    AddPseudoResource(bytes, kFormResourceType, id);
    Str255 p;
    // The length has to fit one byte, so a form name in these tests must stay within 255
    // characters.
    p[0] = UInt8(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    // The name is what LoadFormDialog searches by. The resource is added first because the name is
    // attached to an existing type and id.
    SetPseudoResourceName(kFormResourceType, id, p);
    return id;
  }
  // Stores the form under a name and an id in a file of the application's
  // resource chain (made and opened the first time).
  void AddApplicationForm(const std::string& name, SInt16 id, FormRecipe recipe) {
    // Zero means the file has not been made yet. Later calls add to the same file, so one test can
    // hold several application forms.
    if (applicationFile_ == 0) {
      const std::string path = (prefsDir_ / "AppForms.rsrc").string();
      ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
      applicationFile_ = platform::OpenResFileAtPath(path, fsRdWrPerm);
      ASSERT_GT(applicationFile_, 0);
    }
    // This map is shared with the structure's forms. The id passed in must differ from those
    // AddForm has handed out, unless both forms are meant to have the same recipe.
    gRecipes[id] = std::move(recipe);
    Handle bytes = NewHandleClear(6);
    std::memcpy(*bytes, "FORM", 4);
    // For id 7001, which is 0x1B59, bytes 4 and 5 become 1B and 59.
    platform::WriteBE16(*bytes + 4, UInt16(id));
    Str255 p;
    p[0] = UInt8(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    // AddResource writes to the current resource file, so this file has to be made current first.
    // It stays current afterwards; a test that adds more resources selects the file it means
    // again.
    UseResFile(applicationFile_);
    AddResource(bytes, kFormResourceType, id, p);
    ASSERT_EQ(ResError(), noErr);
  }
  FormDialogRecord* Keep(FormDialogRecord* d) {
    // Null is passed through without being listed. A load can thus be wrapped in Keep directly,
    // and the test checks the result afterwards.
    if (d != nullptr) dialogs.push_back(d);
    return d;
  }
  // To be called before a test disposes of a dialog itself, since TearDown disposes of whatever is
  // still in the list.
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
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on and
    // reports the failure along with what follows from it.
    ASSERT_TRUE(table->SetValue(p, &v, nullptr, nullptr));
  }

  // A click at the centre of the dialog's object, released in place: the
  // mouse-down is queued and the tracking follows the path.
  static void Click(FormDialogRecord* d, const std::string& object) {
    Str255 p;
    p[0] = UInt8(object.size());
    std::memcpy(p + 1, object.data(), object.size());
    // The object is looked up in the dialog's loaded form, so Click works only after
    // LoadFormDialog and with an object name, not a variable name.
    Handle r = FindObjectByName(d->formContext->form, p);
    ASSERT_NE(r, nullptr) << object;
    // The object's rectangle is relative to the window's content, while events carry screen
    // positions. The content's origin is added below to turn one into the other.
    const Rect bounds = FormObjectRecord::GetRect(r);
    Rect content;
    GetWindowBounds(d->formContext->windowRef, kWindowContentRgn, &content);
    // For bMark, with edges 40, 150, 60 and 210, the point is 50 down and 180 across from the
    // content's corner. The centre keeps clear of the borders, where a hit could go to a
    // neighbour.
    const Point at{SInt16(content.top + (bounds.top + bounds.bottom) / 2),
                   SInt16(content.left + (bounds.left + bounds.right) / 2)};
    // The path is queued before the mouse-down, so that when the button starts tracking the mouse
    // it finds a press and a release at the same point. Nothing happens yet: the click is handled
    // when the dialog is next given a step.
    platform::sim::QueueMousePath({{at, true, 1}, {at, false, 1}});
    platform::sim::PostInput(mouseDown, 0, 0, at);
  }
  static Rect GlobalBounds(FormDialogRecord* d) {
    Rect r;
    // Asks for the content region in screen coordinates, without the frame or title bar, so the
    // result can be compared directly with the rectangle passed when the dialog was opened.
    GetWindowBounds(d->formContext->windowRef, kWindowContentRgn, &r);
    return r;
  }

  // A dialog with four buttons: accept, cancel, one without action and a
  // default button that accepts.
  FormRecipe Buttons() {
    FormRecipe recipe;
    // Page 0 is left empty and all five objects are on page 1. The rightmost edge is bMark's, 150
    // + 60 = 210, and the lowest is bDefault's, 70 + 20 = 90. In Tab order the Responder's items
    // 1, 2 and 3 are bOK, bCancel and bMark.
    recipe.pages = {{},
                    {Var("vName", 0, 10, 10, 20, 120), Var("bOK", kButton, 40, 10),
                     Var("bCancel", kButton, 40, 80), Var("bMark", kButton, 40, 150),
                     Var("bDefault", kDefaultButton, 70, 10)}};
    // bOK and bDefault accept, bCancel cancels. bMark is left out on purpose, which gives the
    // tests a step that ends with the dialog still open.
    recipe.actions = {{"bOK", 2}, {"bCancel", 1}, {"bDefault", 2}};
    return recipe;
  }

  // Built on the clock of the base fixture, so time moves when a test or a wait advances it and
  // not with the real clock.
  platform::sim::ManualEventSource source{clock};
  std::filesystem::path prefsDir_;
  // Zero until AddApplicationForm has made and opened the file; tests that add other application
  // resources to it must have added a form first.
  SInt16 applicationFile_ = 0;
  // The dialogs TearDown has to dispose of. Keep adds to it and Forget removes from it.
  std::vector<FormDialogRecord*> dialogs;
};

// Walks the calling order once from start to end: make the record, set a variable, load, run one
// step, read back and dispose. After each stage it checks that the process's own variable table is
// current again and that it has gained nothing.
TEST_F(FormDialogToolkitTest, AModalDialogRunsInItsOrderWithItsOwnVariables) {
  // The form method sees the variables the caller set, in the dialog's
  // table; the caller reads back what it left there.
  FormRecipe ask = Buttons();
  // Bit 1 lets the form method run on event 1, the load. With no other bit set the log holds
  // exactly "F1;" after the dialog has opened.
  ask.mask = UInt32(1) << 1;
  // The log is an interprocess variable, so it can be read outside the dialog. vIn and vOut are
  // plain names and live in the dialog's table, where the method finds "Ann" and leaves "Ann!".
  AddForm("Ask", ask, {"<>vLog:=<>vLog+\"F\"+VALUE AS TEXT(FORM EVENT)+\";\"", "vOut:=vIn+\"!\""});
  // Taken before the dialog exists, to compare with what is current after the load and after the
  // step.
  VQ7Variables* own = ProcessVariableTable();
  FormDialogRecord* d = Keep(NewFormDialog(true));
  EXPECT_EQ(d->closed, 1);
  // Set between making and loading the record, because the load event runs the form method inside
  // LoadFormDialog. A value set after that call would come too late for the method.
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
  // The three flags are summed to check in one line that each has gone back to 0 after the load.
  EXPECT_EQ(process_.inFormDialog + process_.dialogVariablesOn + process_.dialogVariablesSuspended,
            0);

  Click(d, "bOK");
  Str31 name;
  // Preset to a value that is neither 0 nor 1, so a result of 0 proves that the step wrote the
  // flag.
  UInt8 cancelled = 9;
  EXPECT_TRUE(RunFormDialog(d, name, &cancelled, nullptr));
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(ProcessVariableTable(), own);
  EXPECT_EQ(process_.inFormDialog, 0);
  // Kept aside because the record is gone after the disposal, while the check that follows still
  // needs to ask about the window.
  WindowRef window = d->formContext->windowRef;
  // The test disposes of this dialog itself, so it must leave the list first.
  Forget(d);
  DisposeFormDialog(d, false);
  EXPECT_FALSE(IsValidWindowPtr(window));
}

// Shows that a step's answer and its ending name are independent of each other. The name tells
// which object ended the step in all four cases, while the answer is true just for the three
// buttons that close the dialog.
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
  // Each button gets a newly loaded dialog, because a close leaves closeRequested set in the
  // context and would end the following case's step as well.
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
// The object names a selector step's routine heard.
std::vector<std::string> gSelectorEvents;
void ChangeWindow(FormDialogRecord* d, EventRecord*, ConstStr255Param, SInt32, SInt32) {
  // Runs during the step, after the click's form event, which is when a plug-in or form code would
  // move a window. The step notices the difference when it ends.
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
  // The same click ends all three steps. With the window unchanged the name is "bMark"; once the
  // window has moved or changed size, "+++" takes its place, so the caller learns of the change
  // instead of the button. The dialog stays open in each case.
  const Case cases[] = {{"unchanged", 0, "bMark"}, {"moved", 1, "+++"}, {"resized", 2, "+++"}};
  AddForm("Moving", Buttons());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormDialogRecord* d =
        Keep(LoadFormDialog("Moving", &ZeroRect, kFormDialogPlainWindow, 0, 0, nullptr, 0));
    ASSERT_NE(d, nullptr);
    // The window changes during the click's form event.
    gWindowChange = c.change;
    // The click is merely queued here. The callback, and so the window change, runs inside
    // RunFormDialog.
    Click(d, "bMark");
    Str31 name;
    UInt8 cancelled = 9;
    EXPECT_FALSE(RunFormDialog(d, name, &cancelled, ChangeWindow));
    EXPECT_EQ(PString(name), c.name);
    EXPECT_EQ(d->formContext->closeRequested, 0);
    EXPECT_EQ(cancelled, 0);
  }
  // The variable is global and also read by the selector tests' routine, so it must not stay set
  // when this test ends.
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
  // The shell has to know the window, otherwise the update would belong to nobody and the check
  // that it was taken would prove nothing.
  ASSERT_TRUE(shell::RegisterAppWindow(other, 0, shell::kLayerDocument, nullptr, 0));
  // What reaches the form: the dialog's callback sees every form event.
  static std::vector<UInt16> seen;
  // The list is static because the callback below captures nothing, and a static outlives the test
  // body, so it is emptied first.
  seen.clear();
  FormDialogCallback watch = [](FormDialogRecord*, EventRecord* event, ConstStr255Param, SInt32,
                                SInt32) { seen.push_back(event->what); };
  // Posted before the click, so the step meets the foreign update first and has to get past it to
  // reach the click that ends it.
  platform::sim::PostInput(updateEvt, WindowToMessage(other), 0, Point{0, 0});
  Click(d, "bMark");
  Str31 name;
  UInt8 cancelled = 0;
  EXPECT_FALSE(RunFormDialog(d, name, &cancelled, watch));
  EXPECT_EQ(PString(name), "bMark");
  EXPECT_FALSE(seen.empty()) << "the click's form event reached the form";
  // Not reaching the form is half of the rule. The check after the loop is the other half: the
  // update must still have been served, or the same event would come back at the next wait.
  for (UInt16 what : seen) EXPECT_NE(what, updateEvt);
  EXPECT_FALSE(shell::WindowHasPendingUpdate(other)) << "the other window's update was taken";
  DisposeWindow(other);
}

// The update a process's event wait hands to a dialog's window (through
// the update procedure its window keeps) comes outside any step of the
// dialog, always so for a modeless one: its objects still draw with the
// dialog's own variables current, and the process's table is back after.
// And what the form's frames mark in the window becomes that update.
TEST_F(FormDialogToolkitTest,
       AnUpdateFromTheEventWaitDrawsWithTheDialogsVariablesAndTakesWhatFramesMarked) {
  FormRecipe recipe;
  // A tab control over its array and a ruler, which draw their values.
  recipe.pages = {{}, {Var("fTab", 16, 10, 10, 60, 120), Var("thSpeed", 13, 80, 10, 20, 120)}};
  AddForm("Modeless", recipe);
  FormDialogRecord* d =
      Keep(LoadFormDialog("Modeless", &ZeroRect, kFormDialogPlainWindow, 0, 0, nullptr, 0));
  ASSERT_NE(d, nullptr);
  // Registered without a callback, as a modeless dialog that waits for events. It is unregistered
  // at the end of the test, before the dialog is disposed of.
  RegisterFormDialog(d, nullptr);
  WindowRef window = d->formContext->windowRef;
  ASSERT_NE(window, nullptr);
  shell::WindowListEntry* entry = nullptr;
  // The window's entry carries the update procedure and its data. The test calls that procedure
  // itself further down, which is what an event wait does for a window with a pending update.
  ASSERT_TRUE(shell::GetWindowListEntry(window, &entry, false));
  ASSERT_NE(entry->updateProc, nullptr);

  static std::vector<VQ7Variables*> drawnWith;
  drawnWith.clear();
  // Notes which variable table is current at the moment an object draws its value. The hook is a
  // plain function without captures, hence the static list.
  FormLayoutServices().drawObjectValue = [](Handle) {
    drawnWith.push_back(ProcessVariableTable());
  };
  VQ7Variables* own = ProcessVariableTable();
  ASSERT_NE(own, d->variables);
  Rect all;
  GetWindowPortBounds(window, &all);
  // Marks the whole port, so both objects lie in the area to be drawn and the count of two can be
  // checked.
  InvalWindowRect(window, &all);
  entry->updateProc(window, entry->updateData);
  // Taken out at once: the service is shared, and a later drawing would otherwise add to the list.
  FormLayoutServices().drawObjectValue = nullptr;
  EXPECT_EQ(drawnWith.size(), 2u) << "the update drew both objects";
  for (VQ7Variables* table : drawnWith)
    EXPECT_EQ(table, d->variables) << "drawn with the process's variables, not the dialog's";
  EXPECT_EQ(ProcessVariableTable(), own);
  EXPECT_EQ(process_.inFormDialog + process_.dialogVariablesOn, 0);

  // What a frame in the form marks in the window itself (a plug-in's area
  // redrawn) becomes the window's pending update at the dialog's idle, for
  // the owner's next event wait; before, the shell knew nothing of it.
  ASSERT_EQ(shell::FindWindowUpdateRecord(window), nullptr);
  // Exactly the ruler's rectangle: top 80, left 10, bottom 80 + 20, right 10 + 120. The tab
  // control ends at 70, so it lies outside and must not be drawn by the second update.
  const Rect marked{80, 10, 100, 130};
  InvalWindowRect(window, &marked);
  // Marking alone tells the shell nothing. The record appears only once the dialog has had its
  // idle event below.
  EXPECT_EQ(shell::FindWindowUpdateRecord(window), nullptr);
  EventRecord idle{};
  idle.what = nullEvent;
  Str31 name;
  UInt8 done = 0;
  // The event is handled directly, with no wait around it, so the pending region found afterwards
  // can only come from this idle turn.
  ASSERT_TRUE(HandleFormDialogEvent(d, &idle, name, &done, nullptr));
  RgnHandle pending = shell::GetWindowUpdateRegion(window);
  ASSERT_NE(pending, nullptr) << "the marked area is pending";
  Rect box;
  GetRegionBounds(pending, &box);
  // The shell's region must match the marked rectangle and not the whole window, or the whole form
  // would be redrawn for each small change.
  EXPECT_TRUE(EqualRect(&box, &marked));
  EXPECT_FALSE(IsWindowInUpdate(window));
  drawnWith.clear();
  FormLayoutServices().drawObjectValue = [](Handle) {
    drawnWith.push_back(ProcessVariableTable());
  };
  // The second call draws from the pending region alone, which gives one object instead of two,
  // and clears the shell's record as it does so.
  entry->updateProc(window, entry->updateData);
  FormLayoutServices().drawObjectValue = nullptr;
  EXPECT_EQ(drawnWith.size(), 1u) << "the ruler in the marked area was drawn";
  EXPECT_EQ(shell::FindWindowUpdateRecord(window), nullptr);
  UnregisterFormDialog(d);
}

TEST_F(FormDialogToolkitTest, TheRememberedRectangleServesPlainWindowsOnly) {
  // Rectangles are stored without the tool bar's height and placed with it added, so the expected
  // positions below need it.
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
  // The five rows separate the three sources of a position: a given rectangle comes before a
  // remembered one, a remembered one before centring, and a modal dialog goes straight to centring
  // even though a rectangle is stored for its form.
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
    // Each case has a form name of its own. The rectangle is found by that name, so a shared name
    // would let one case's stored rectangle serve the next.
    const std::string form = "Placed" + std::to_string(n++);
    FormRecipe recipe = Buttons();
    recipe.fixedWidth = c.fixedWidth;
    AddForm(form, recipe);
    if (c.remembered) {
      ASSERT_TRUE(OpenAuxResFile(fsRdWrPerm));
      // Four big-endian words in the order top, left, bottom, right: 100, 50, 300, 450, measured
      // from below the tool bar.
      Handle h8 = NewHandle(8);
      platform::WriteBE16(*h8, 100);
      platform::WriteBE16(*h8 + 2, 50);
      platform::WriteBE16(*h8 + 4, 300);
      platform::WriteBE16(*h8 + 6, 450);
      Str255 p;
      p[0] = UInt8(form.size());
      std::memcpy(p + 1, form.data(), form.size());
      // The resource's name ties it to the form; its number is of no interest and is simply a free
      // one.
      AddResource(h8, 'x001', Unique1ID('x001'), p);
      // Written out and closed before the dialog is loaded, so the toolkit has to read the
      // rectangle back from the file.
      UpdateResFile(AuxResFileRef());
      ASSERT_TRUE(CloseAuxResFile());
    }
    FormDialogRecord* d = Keep(LoadFormDialog(form.c_str(), &c.given, c.kind, 0, 0, nullptr, 0));
    ASSERT_NE(d, nullptr);
    SInt16 w = 0, h = 0;
    ComputeFormWindowSize(d->formContext->form, d->formContext->pageObjects, &w, &h);
    // When the form's size rule gives no width or height, the objects' outer edges serve instead,
    // as they do for the window.
    if (w <= 0) w = GetObjectsRight(d->formContext->pageObjects);
    if (h <= 0) h = GetObjectsBottom(d->formContext->pageObjects);
    // With a screen 1000 wide and a form 210 wide the left edge is (1000 - 210) / 2 = 395.
    const SInt16 cl = SInt16((screen.right - screen.left - w) / 2);
    // The free height is split in three and one third goes above the window. With a height of 800
    // and a form 90 high that is (800 - 90 - 20) / 3 + 20 = 250, plus the tool bar.
    const SInt16 ct = SInt16((screen.bottom - screen.top - h - 20) / 3 + 20 + toolBar);
    Rect expected{};
    switch (c.where) {
      case kRemembered:
        // The left and right edges are used as stored; top and bottom move down by the tool bar's
        // height.
        expected = Rect{SInt16(100 + toolBar), 50, SInt16(300 + toolBar), 450};
        break;
      case kRememberedFixedWidth:
        // The remembered position and height are kept, but the width is the form's: the right edge
        // becomes 50 + w and the stored 450 is ignored.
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
  // The modal dialog comes first. Both use the same form name and the same file, so after the
  // plain window has saved its rectangle the check for no resource could not hold.
  for (SInt16 kind : {kFormDialogModal, kFormDialogPlainWindow}) {
    SCOPED_TRACE(kind);
    FormDialogRecord* d = Keep(LoadFormDialog("Kept", &at, kind, 0, 0, nullptr, 0));
    ASSERT_NE(d, nullptr);
    // Preset to ones, so it can be told whether the call wrote to it: the modal dialog must leave
    // them as they are.
    Rect out{1, 1, 1, 1};
    SaveFormDialogWindowRect(d, &out);
    ASSERT_TRUE(OpenAuxResFile(fsRdPerm));
    Handle stored = Get1NamedResource('x001', reinterpret_cast<ConstStr255Param>("\004Kept"));
    if (kind == kFormDialogModal) {
      EXPECT_EQ(stored, nullptr);
      EXPECT_EQ(out.top, 1) << "nothing given back";
    } else {
      ASSERT_NE(stored, nullptr);
      // Four words of two bytes, the same layout the placing test writes by hand.
      ASSERT_EQ(GetHandleSize(stored), 8);
      const Rect g = GlobalBounds(d);
      // The word is read back as signed because the subtraction may give a negative top when the
      // window lies higher than the tool bar is tall. Left and right are stored unchanged.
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
  // 210 is the right edge of bMark, the form's widest object, so cl is where the window would
  // stand if it had been centred.
  const SInt16 cl = SInt16((screen.right - screen.left - 210) / 2);
  EXPECT_NE(got.left, cl) << "not centred";
  // The top of the given rectangle survives although the rectangle is empty, which shows it was
  // passed on and not replaced by a computed one.
  EXPECT_EQ(got.top, 200);
}

TEST_F(FormDialogToolkitTest, TheWindowTitleComesFromTheFormAStringReferenceOrTheCaller) {
  // A list 12 of three items in a file of the resource chain.
  const std::string lists = (prefsDir_ / "Lists.rsrc").string();
  ASSERT_EQ(platform::CreateResFileAtPath(lists), noErr);
  const SInt16 file = platform::OpenResFileAtPath(lists, fsRdWrPerm);
  ASSERT_GT(file, 0);
  // The list in its stored form: a two-byte count of 3, then each item as a length byte and its
  // characters.
  const std::vector<UInt8> list = {0,   3,   3, 'O', 'n', 'e', 3,   'T',
                                   'w', 'o', 5, 'T', 'h', 'r', 'e', 'e'};
  Handle h = NewHandle(Size(list.size()));
  std::memcpy(*h, list.data(), list.size());
  AddResource(h, 'STR#', 12, reinterpret_cast<ConstStr255Param>("\0"));
  Str255 item;
  // Checks the list by itself first. If this fails, the fault is in the list's setup and not in
  // the way the dialog reads a title.
  GetIndString(item, 12, 3);
  ASSERT_EQ(PString(item), "Three");
  struct Case {
    const char* formTitle;
    SInt16 type;
    std::string expected;
  };
  // The form's title comes first, and ":12,3" in it stands for string 3 of list 12. With no title
  // in the form the caller's "Titled" is used. For window type 720 the title stays empty even
  // though the form has one.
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
    // The form's own title is set per case, while the title passed in below is the same for all,
    // so the result shows which of the two was taken.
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

TEST_F(FormDialogToolkitTest, TheStructuresFormComesFirstAndTheApplicationsAfterIt) {
  // "Both" is a form of the structure and of a file of the application's
  // resource chain, each with its own recipe; "OnlyApp" is the
  // application's alone, "OnlyStructure" the structure's alone.
  FormRecipe structureForm = Buttons();
  // The two recipes differ in their titles alone. The title of the opened window therefore tells
  // which file the form came from.
  structureForm.title = "From the structure";
  AddForm("Both", structureForm);
  AddForm("OnlyStructure", structureForm);
  FormRecipe appForm = Buttons();
  appForm.title = "From the application";
  // Fixed numbers, so that formId can be compared as a second proof that the application's
  // resource was loaded.
  const SInt16 bothId = 7001;
  const SInt16 onlyAppId = 7002;
  AddApplicationForm("Both", bothId, appForm);
  AddApplicationForm("OnlyApp", onlyAppId, appForm);

  struct Case {
    UInt8 applicationForms;
    const char* form;
    const char* title;  // none: no dialog
    SInt16 appId;       // the application's form id, 0 for the structure's
  };
  // "Both" decides the order: in application-forms mode the application's form is found, outside
  // it the structure's. "OnlyStructure" shows that the mode hides the structure completely, and
  // "OnlyApp" that a caller outside it still reaches the application's forms.
  const Case cases[] = {
      // The program's own dialogs see only the application's forms.
      {1, "Both", "From the application", bothId},
      {1, "OnlyApp", "From the application", onlyAppId},
      {1, "OnlyStructure", nullptr, 0},
      // Any other caller (a plug-in, the framework's dialogs) sees the
      // structure's first, then the application's.
      {0, "Both", "From the structure", 0},
      {0, "OnlyApp", "From the application", onlyAppId},
      {0, "OnlyStructure", "From the structure", 0},
      {0, "Nowhere", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + (c.applicationForms ? " (application forms)" : ""));
    // The loader may change this mode while it works on an application's form, so the value is
    // compared again after the call, also when no form was found.
    process_.useApplicationForms = c.applicationForms;
    FormDialogRecord* d =
        Keep(LoadFormDialog(c.form, &ZeroRect, kFormDialogModal, 0, 0, nullptr, 0));
    // The caller's mode is its own again afterwards.
    EXPECT_EQ(process_.useApplicationForms, c.applicationForms);
    if (c.title == nullptr) {
      EXPECT_EQ(d, nullptr);
      // With no dialog there is nothing further to look at in this case, and going on would read
      // through null.
      continue;
    }
    ASSERT_NE(d, nullptr);
    if (c.appId != 0) {
      EXPECT_EQ(d->formId, c.appId);
    }
    Str255 title;
    GetWTitle(d->formContext->windowRef, title);
    EXPECT_EQ(PString(title), c.title);
  }
  // The flag belongs to the process record, which the code run after this test body still uses.
  process_.useApplicationForms = 0;
}

// An object's method is loaded on its first event. On a form of the
// application's, opened by a caller outside application-forms mode (a
// plug-in, the framework's dialogs), it is the application's code of that
// id, not the structure's; on the structure's form, the structure's.
TEST_F(FormDialogToolkitTest, AnApplicationsFormRunsItsObjectsMethodsFromTheApplication) {
  // Both methods are stored in the structure to get their code. The first keeps its id as the
  // object's method; the second is just the source for the application's copy.
  const SInt16 methodId = language::test::StorePackMethod({"<>vLog:=<>vLog+\"structure;\""});
  const SInt16 otherId = language::test::StorePackMethod({"<>vLog:=<>vLog+\"application;\""});
  FormRecipe recipe = Buttons();
  for (Obj& o : recipe.pages[1]) {
    if (o.name != "bMark") continue;
    o.methodId = methodId;
    // Bit 4 lets the object receive the click event. Without it the method would not run and the
    // log would stay empty for either form.
    o.mask1 = UInt32(1) << 4;  // clicked
  }
  // One recipe serves both forms, so the objects and the method id are identical and the log can
  // differ only by where the method's code was found.
  AddForm("StructureMethods", recipe);
  AddApplicationForm("ApplicationMethods", 7003, recipe);
  // The application's code under the same id.
  Handle stored = GetPseudoResource(language::kMethodCodeType, otherId, true);
  ASSERT_NE(stored, nullptr);
  // The bytes are copied to a new handle because AddResource hands the handle over to the resource
  // file, and the structure still holds the original.
  Handle code = NewHandle(GetHandleSize(stored));
  std::memcpy(*code, *stored, size_t(GetHandleSize(stored)));
  UseResFile(applicationFile_);
  // Stored under methodId and not under otherId. The same number now names one method in the
  // structure and another in the application, which is the conflict the test is about.
  AddResource(code, language::kMethodCodeType, methodId, reinterpret_cast<ConstStr255Param>("\0"));
  ASSERT_EQ(ResError(), noErr);

  struct Case {
    const char* form;
    const char* log;
  };
  for (const Case& c :
       {Case{"StructureMethods", "structure;"}, Case{"ApplicationMethods", "application;"}}) {
    SCOPED_TRACE(c.form);
    // Both cases append to the same interprocess log, so it is emptied to make each expected text
    // exact.
    ClearLogVariable();
    FormDialogRecord* d =
        Keep(LoadFormDialog(c.form, &ZeroRect, kFormDialogModal, 0, 0, nullptr, 0));
    ASSERT_NE(d, nullptr);
    // The method is loaded at this click, long after LoadFormDialog has returned and the caller's
    // mode has been restored. The dialog itself must remember where its form came from.
    Click(d, "bMark");
    Str31 name;
    UInt8 cancelled = 9;
    EXPECT_FALSE(RunFormDialog(d, name, &cancelled, nullptr));
    EXPECT_EQ(PString(name), "bMark");
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(process_.useApplicationForms, 0) << "the caller's mode is its own again";
  }
}

TEST_F(FormDialogToolkitTest, PagesLevelsAndAMissingForm) {
  FormRecipe recipe = Buttons();
  // These become pages 2 and 3, as Buttons() already fills indexes 0 and 1.
  recipe.pages.push_back({Var("vPage2", 0, 10, 10)});
  recipe.pages.push_back({Var("vPage3", 0, 10, 10)});
  AddForm("Paged", recipe);

  // Before the dialog opens the page is the one it opens on.
  FormDialogRecord* d = Keep(NewFormDialog(true));
  // Called on a record with no form yet. The page is kept in the record and used when the form
  // loads.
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
    // Set directly to reach both branches: at 3 the level just drops to 2, while at 1 the dialog
    // is really left, which also brings it to 0.
    d->nestingLevel = l.before;
    LeaveFormDialogIfLast(d);
    EXPECT_EQ(d->nestingLevel, l.after);
  }
  // Starts from the 0 the last pass of the loop left, so a level of 1 means a single entry was
  // counted.
  EnterFormDialog(d);
  EXPECT_EQ(d->nestingLevel, 1);

  // No form of that name: nothing, and the record passed in stays as it
  // was.
  FormDialogRecord* closed = Keep(NewFormDialog(true));
  // The record passed in must not be disposed of or half opened when the name is not found, since
  // its owner still holds it and may try another form.
  EXPECT_EQ(LoadFormDialog("Nowhere", &ZeroRect, kFormDialogModal, 0, 0, closed, 0), nullptr);
  EXPECT_EQ(closed->closed, 1);
  EXPECT_EQ(closed->formContext->windowRef, nullptr);
  // A closed dialog takes no focus and no resize.
  FocusFormDialogObject(closed, "vName");
  ResizeFormDialog(closed);
  // No focus may be left pending on a dialog without a form, or it would be applied to whatever
  // form the record loads later.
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
  // NewFormDialog(false) shares the table that is current when it is called. The first dialog's
  // context is pushed around that call so that its table, not the process's, is the one shared.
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
  // What decides is the variable table and not the record: pushing `sharing` while `first` is
  // current changes nothing, as both use one table, whereas `second` with its own table forces a
  // switch.
  const Case cases[] = {
      {"the process's own variables current", nullptr, first, true},
      {"another dialog of the same table current", first, sharing, false},
      {"another dialog of another table current", first, second, true},
  };
  VQ7Variables* own = ProcessVariableTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormDialogContextFrame base;
    // Sets up the state before the push under test. With no current dialog, that state is simply
    // the process's own.
    if (c.current != nullptr) PushFormDialogContext(c.current, &base);
    const VQ7Variables* variablesBefore = ProcessVariableTable();
    // Saved here so the pop can be held to what was there before, whatever that was; in the nested
    // cases the flags are not all 0.
    const UInt8 flagsBefore[3] = {process_.inFormDialog, process_.dialogVariablesOn,
                                  process_.dialogVariablesSuspended};
    const SInt16 fileBefore = CurResFile();

    FormDialogContextFrame frame;
    PushFormDialogContext(c.pushed, &frame);
    // The frame records whether it switched, which is how the matching pop knows whether there is
    // anything to put back.
    EXPECT_EQ(frame.switched, c.switches ? 1 : 0);
    EXPECT_EQ(ProcessVariableTable(), c.pushed->variables);
    EXPECT_EQ(process_.inFormDialog, 1);
    EXPECT_EQ(process_.dialogVariablesOn, 1);
    EXPECT_EQ(process_.dialogVariablesSuspended, 0);
    // While pushed, the record points at the caller's frame. The frame must therefore stay alive
    // until the pop, which takes it off again.
    EXPECT_EQ(c.pushed->contextChain, &frame);
    PopFormDialogContext(c.pushed, &frame);

    EXPECT_EQ(ProcessVariableTable(), variablesBefore);
    EXPECT_EQ(process_.inFormDialog, flagsBefore[0]);
    EXPECT_EQ(process_.dialogVariablesOn, flagsBefore[1]);
    EXPECT_EQ(process_.dialogVariablesSuspended, flagsBefore[2]);
    EXPECT_EQ(CurResFile(), fileBefore);
    EXPECT_EQ(c.pushed->contextChain, nullptr);
    // Popped in the reverse order of the pushes, since each frame restores the state it found.
    if (c.current != nullptr) PopFormDialogContext(c.current, &base);
    EXPECT_EQ(ProcessVariableTable(), own);
  }

  // Suspending inside a dialog's context gives the process its own table
  // until the resume.
  FormDialogContextFrame frame, suspended;
  PushFormDialogContext(second, &frame);
  // The suspend goes inside the push and is resumed before the pop. In between the process sees
  // its own table and no dialog flag, as it would with no dialog running.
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
  // Bit 24 lets the form method see event 24. The check below looks for "F24;" in the log, which
  // shows that the form's code still runs during the close.
  open.mask = UInt32(1) << 24;
  AddForm("Open", open, {"<>vLog:=<>vLog+\"F\"+VALUE AS TEXT(FORM EVENT)+\";\""});
  FormDialogRecord* d =
      Keep(LoadFormDialog("Open", &ZeroRect, kFormDialogPlainWindow, 0, 0, nullptr, 0));
  ASSERT_NE(d, nullptr);
  RegisterFormDialog(d, [](FormDialogRecord*, EventRecord*, WindowRef) -> SInt32 { return 1; });
  WindowRef window = d->formContext->windowRef;
  // Closing must take the dialog off the list that this lookup uses, so events for the window that
  // is still standing no longer reach a form that has been unloaded.
  EXPECT_EQ(FindFormDialogByWindow(window), d);
  CloseFormDialog(d);
  EXPECT_EQ(d->closed, 1);
  EXPECT_EQ(FindFormDialogByWindow(window), nullptr);
  EXPECT_TRUE(IsValidWindowPtr(window)) << "the window stays until it is disposed of";
  EXPECT_NE(Log().find("F24;"), std::string::npos) << Log();
  // The record is already closed here. The call then has just the window left to remove, and it
  // clears windowRef so that nothing refers to the old window.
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
  // Item 3 is bMark, which closes nothing, so the first row takes two questions before bOK
  // accepts. Item 0 is turned into the cancel answer. The last row has no questions because no
  // dialog opens.
  const Case cases[] = {
      {"accepted after a step that did not close", "Loop", {3, 1}, true},
      {"cancelled by its button", "Loop", {2}, false},
      {"cancelled by the cancel answer", "Loop", {0}, false},
      {"no such form", "Missing", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // Lives in a block of its own, so it is gone before the window check and the next case
      // starts with its own questions.
      platform::test::ScriptedResponder responder;
      for (SInt32 item : c.items)
        responder.Expect(platform::QuestionKind::kModalDialog, "Loop",
                         item == 0 ? platform::CancelAnswer() : platform::ItemAnswer(item));
      Str255 name;
      name[0] = UInt8(std::strlen(c.form));
      std::memcpy(name + 1, c.form, name[0]);
      // The loop opens, runs and disposes of the dialog by itself, so nothing is handed to Keep;
      // the check after the block shows that no window is left.
      EXPECT_EQ(RunFormDialogLoop(name), c.accepted);
    }
    EXPECT_EQ(FrontWindow(), nullptr) << "the dialog is gone";
  }
}

// In a process that serves browsers every wait of a dialog is the
// browser's: its answers reach the dialog's own variables, and nobody is
// asked on the server, for the loop of a project form and for an alert.
struct BrowserStep {
  std::string variable;  // set to "web" in the dialog's current variables
  bool close = false, cancel = false;
  // False ends the wait as a lost session would; the loop then returns without acceptance.
  bool going = true;  // false: the session ended
};
// Used from the front, one entry per wait. A test fills it before the loop starts and expects it
// to be empty afterwards.
std::vector<BrowserStep> gBrowserSteps;
std::vector<std::string> gBrowserSaw;  // the dialog's "vName" at each wait

bool ScriptedBrowserStep(FormDialogRecord* record) {
  LangValue seen;
  static const unsigned char kName[] = "\5vName";
  // Read before the step changes anything, so each entry shows what the earlier steps left in the
  // dialog's table.
  gBrowserSaw.push_back(record->variables->GetValue(kName, &seen, nullptr, nullptr, nullptr)
                            ? language::test::TextOf(seen)
                            : "<none>");
  // With no steps left the session counts as over. This also stops a loop that would otherwise
  // wait for ever.
  if (gBrowserSteps.empty()) return false;
  const BrowserStep step = gBrowserSteps.front();
  // The step is copied first and then removed, since the erase would invalidate a reference to it.
  gBrowserSteps.erase(gBrowserSteps.begin());
  if (!step.variable.empty()) {
    Str255 p;
    p[0] = UInt8(step.variable.size());
    std::memcpy(p + 1, step.variable.data(), step.variable.size());
    LangValue v = language::test::MakeText("web");
    // The dialog's variables are the current ones while the browser answers.
    EXPECT_TRUE(ProcessVariableTable()->SetValue(p, &v, nullptr, nullptr));
  }
  // The flags are written straight into the form context, which is where RunFormDialog reads its
  // answer and the cancelled flag from.
  if (step.close) record->formContext->closeRequested = 1;
  if (step.cancel) record->formContext->cancelled = 1;
  return step.going;
}

TEST_F(FormDialogToolkitTest, InAWebProcessEveryStepWaitsForTheBrowser) {
  AddForm("Loop", Buttons());
  // Both settings are needed: the hook does the waiting, and webProcess makes the loop use it
  // instead of the Responder. Both are undone at the end of the test.
  CurrentFormDialogWebHooks().waitForBrowser = ScriptedBrowserStep;
  process_.webProcess = 1;
  struct Case {
    const char* what;
    std::vector<BrowserStep> steps;
    bool accepted;
    std::vector<std::string> saw;
  };
  // In the first row the first wait sees no vName and sets it to "web", and the second wait sees
  // "web" and closes: two waits, two entries. Closing with cancel set gives a refusal, and so does
  // a session that ends at once.
  const Case cases[] = {
      {"a post that does not close, then an accept",
       {{"vName", false, false, true}, {"", true, false, true}},
       true,
       {"<none>", "web"}},
      {"a cancel", {{"", true, true, true}}, false, {"<none>"}},
      {"the session ends", {}, false, {"<none>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Scripted without a single expected question, so any question asked on the server is reported
    // as unexpected.
    platform::test::ScriptedResponder responder;  // expects no question at all
    gBrowserSteps = c.steps;
    gBrowserSaw.clear();
    static const unsigned char kLoop[] = "\4Loop";
    EXPECT_EQ(RunFormDialogLoop(kLoop), c.accepted);
    EXPECT_EQ(gBrowserSaw, c.saw);
    // Each scripted step must have been used, otherwise the loop ended sooner than the case says.
    EXPECT_TRUE(gBrowserSteps.empty());
  }
  process_.webProcess = 0;
  CurrentFormDialogWebHooks() = FormDialogWebHooks{};
}

TEST_F(FormDialogToolkitTest, AModalStepThatNeverEndsIsCancelledAfterThreeAnswers) {
  // Every answer takes the button that closes nothing.
  AddForm("Stuck", Buttons());
  FormDialogRecord* d =
      Keep(LoadFormDialog("Stuck", &ZeroRect, kFormDialogModal, 0, 0, nullptr, 0));
  ASSERT_NE(d, nullptr);
  platform::test::ScriptedResponder responder;
  // Item 3 is bMark. All three answers allowed are used up on a button that leaves the dialog
  // open.
  for (int i = 0; i < 3; ++i)
    responder.Expect(platform::QuestionKind::kModalDialog, "Stuck", platform::ItemAnswer(3));
  Str31 name;
  UInt8 cancelled = 0;
  int steps = 0;
  bool closed = false;
  // The bound of ten keeps the test finite should the dialog fail to give up after its three
  // answers.
  while (!closed && steps < 10) {
    closed = RunFormDialog(d, name, &cancelled, nullptr);
    ++steps;
  }
  EXPECT_TRUE(closed);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(steps, 4) << "three steps ended on bMark, the fourth closed";
  // The count is kept in the record and goes on from step to step; a count started anew at each
  // call would never reach three here.
  EXPECT_EQ(d->responderAnswers, 3);
}

// -- the open form-dialog list --

class FormDialogListTest : public FormDialogToolkitTest {
 protected:
  // Static, because Note is passed as a plain function and has no fixture object to write to.
  // Tests clear it before the part they check.
  static std::string gCalls;
  static SInt32 Note(FormDialogRecord* d, EventRecord* event, WindowRef) {
    // Writes the form's name and the event kind, so "A:6;" is an event of kind 6 passed to dialog
    // A.
    gCalls += PString(d->formName) + ":" + std::to_string(event->what) + ";";
    // An answer the dispatcher does not produce itself. A result of 7 thus means the callback's
    // answer was passed on, and 0 or 1 that the dispatcher gave its own.
    return 7;
  }
  FormDialogRecord* Open(const std::string& name) {
    // The form is stored under the same name as the dialog, so the letters in gCalls identify the
    // dialog.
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
  // The counter is compared relative to this value, as opening the two dialogs may already have
  // moved it.
  const UInt32 counter = OpenFormDialogList().changeCounter;
  RegisterFormDialog(a, Note);
  RegisterFormDialog(b, Note);
  EXPECT_EQ(OpenFormDialogList().head, b);
  EXPECT_EQ(b->nextDialog, a);
  EXPECT_EQ(a->previousDialog, b);
  UnregisterFormDialog(b);
  EXPECT_EQ(OpenFormDialogList().head, a);
  EXPECT_EQ(a->previousDialog, nullptr);
  // Two registrations and one removal make three changes. A walk over the list compares this
  // counter to learn that a callback has altered the list.
  EXPECT_EQ(OpenFormDialogList().changeCounter, counter + 3);
  EXPECT_EQ(RegisterFormDialog(nullptr, Note), nullptr);
  EXPECT_EQ(OpenFormDialogList().changeCounter, counter + 3) << "nothing for no record";
  EXPECT_FALSE(IsOpenFormDialog(b));
  EXPECT_EQ(FindFormDialogByWindow(nullptr), nullptr);
  // Registered twice, a record is in the list once, at the head.
  RegisterFormDialog(b, Note);
  // After this a is at the head with b behind it. Registering b again moves it to the front and
  // must leave a as the last, with nothing after it; a second entry for b would show up there.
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
  // Hidden after registration, so b stays in the list and is skipped just for its window.
  HideWindow(b->formContext->windowRef);
  gCalls.clear();
  // The answer is 0 although Note returns 7 twice: an idle turn is not something a dialog can
  // claim.
  EXPECT_EQ(IdleFormDialogs(), 0);
  EXPECT_EQ(gCalls, "C:18;A:18;") << "the hidden one is skipped";

  // The first callback closes another dialog: the walk stops after it.
  static FormDialogRecord* victim;
  victim = a;
  // Registers c again with a callback that removes another dialog in the middle of the walk. c is
  // the newest, so it is called first and a would have been next.
  RegisterFormDialog(c, [](FormDialogRecord* d, EventRecord* e, WindowRef w) -> SInt32 {
    Note(d, e, w);
    UnregisterFormDialog(victim);
    return 0;
  });
  gCalls.clear();
  EventRecord idle{};
  idle.what = nullEvent;
  // A null event sent through the dispatcher is the same idle turn, and the callback again sees
  // kind 18.
  EXPECT_EQ(DispatchFormDialogEvent(&idle, 0), 0);
  // No "A:18;" follows, because the walk saw the list change and ended. Going on could lead to a
  // record that the callback has removed.
  EXPECT_EQ(gCalls, "C:18;");
}

TEST_F(FormDialogListTest, EventsGoToTheDialogThatOwnsTheirWindow) {
  FormDialogRecord* a = Open("A");
  RegisterFormDialog(a, Note);
  Rect r{300, 300, 400, 400};
  // A window that belongs to no dialog. In the table it shows that an update for it is left to
  // others.
  WindowRef other = NewCWindow(nullptr, &r, reinterpret_cast<ConstStr255Param>("\005Other"), true,
                               0, WindowRef(-1), false, 0);
  struct Case {
    const char* what;
    UInt16 kind;
    WindowRef window;
    SInt32 result;
    const char* calls;
  };
  // For updates and activations the dispatcher answers 1 whenever a dialog owned the window, and
  // Note's 7 is dropped. For a window without a dialog, or for kind 23, the answer is 0 and no
  // callback runs.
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
    // Update and activation events carry their window in the message, and this is where the
    // dispatcher looks for the owner.
    e.message = WindowToMessage(c.window);
    EXPECT_EQ(DispatchFormDialogEvent(&e, 0), c.result);
    EXPECT_EQ(gCalls, c.calls);
  }

  // A mouse-down in the dialog's content goes to its callback with the
  // window; one in the menu bar goes to the front window's owner.
  const Rect content = GlobalBounds(a);
  EventRecord down{};
  down.what = mouseDown;
  // Five points inside the content's corner, so the hit is in the window and not on its frame.
  down.where = Point{SInt16(content.top + 5), SInt16(content.left + 5)};
  gCalls.clear();
  SelectWindow(a->formContext->windowRef);
  // For a mouse-down the callback's own answer comes back, unlike for updates and activations.
  EXPECT_EQ(DispatchFormDialogEvent(&down, 0), 7);
  EXPECT_EQ(gCalls, "A:1;");
  down.where = Point{5, 5};
  WindowRef hit = nullptr;
  // Makes sure that the point really lies in the menu bar; the lines below depend on it, as there
  // is no window under the mouse to decide the owner.
  ASSERT_EQ(FindWindow(down.where, &hit), inMenuBar);
  ASSERT_TRUE(shell::RegisterAppWindow(other, 0, shell::kLayerDocument, nullptr, 0));
  // The same click is sent twice with a different window in front. It reaches A when A is in front
  // and nobody when the other window is.
  for (WindowRef front : {other, a->formContext->windowRef}) {
    SelectWindow(front);
    gCalls.clear();
    const bool toDialog = front != other;
    EXPECT_EQ(DispatchFormDialogEvent(&down, 0), toDialog ? 7 : 0);
    EXPECT_EQ(gCalls, toDialog ? "A:1;" : "");
  }
  DisposeWindow(other);
}

// ---- variables and objects by name (FormDialogVariables.h)

// Reads a dialog variable as the table holds it.
LangValue StoredIn(FormDialogRecord* d, const std::string& name) {
  LangValue v;
  GetFormDialogValue(d, name.c_str(), &v);
  return v;
}

TEST_F(FormDialogToolkitTest, ValuesByNameFollowTheirTypes) {
  // Each case puts a value into the dialog's table, runs one operation and
  // reads what it answers and what the variable holds after it.
  const std::string long300(300, 'x');
  // `before` fills the variable v, `run` performs one operation and turns its result into text,
  // and `typeAfter` tells what v holds afterwards. The type shows whether a read left the value
  // alone and whether a write replaced it or just changed a part of it.
  struct Case {
    const char* what;
    std::function<LangValue()> before;  // none: the variable is absent
    std::function<std::string(FormDialogRecord*)> run;
    std::string answer;
    UInt8 typeAfter;
  };
  auto longText = [&] {
    LangValue v;
    NewTextArrayValue(&v);
    EXPECT_TRUE(AppendArrayElement(&v, language::test::PStr("one")));
    EXPECT_TRUE(AppendTextArrayHandle(&v, language::test::NewTextHandle(long300)));
    // Selects the long element, so reading the variable as text has to take that element and cut
    // it to 255 characters.
    v.array.current = 2;
    return v;
  };
  auto text = [](FormDialogRecord* d) {
    Str255 out;
    GetFormDialogText(d, "v", out);
    return PString(out);
  };
  auto number = [](SInt32 n) { return std::to_string(n); };
  // Two rules run through the table. An array is read and written as a number through its selected
  // element number, not through its contents. Other types are converted only between numbers; a
  // text asked for a real answers 0, a longint asked for a text answers an empty one, and neither
  // changes the variable.
  const Case cases[] = {
      {"long of 2.9", [] { return language::test::MakeReal(2.9); },
       [&](FormDialogRecord* d) { return number(GetFormDialogLong(d, "v")); }, "2", kRealType},
      {"long of -2.9", [] { return language::test::MakeReal(-2.9); },
       [&](FormDialogRecord* d) { return number(GetFormDialogLong(d, "v")); }, "-2", kRealType},
      {"long of an array is its selected element",
       [] {
         LangValue v = language::test::MakeLongintArray({5, 6, 7});
         // The answer is 3, the number of the selected element, and not 7, which is the value
         // stored in it.
         v.array.current = 3;
         return v;
       },
       [&](FormDialogRecord* d) { return number(GetFormDialogLong(d, "v")); }, "3",
       kLongintArrayType},
      {"long of a missing variable", nullptr,
       [&](FormDialogRecord* d) { return number(GetFormDialogLong(d, "v")); }, "0", kUndefinedType},
      {"set long on an array selects an element",
       [] {
         return language::test::MakeLongintArray({5, 6, 7});
       },
       [&](FormDialogRecord* d) {
         SetFormDialogLong(d, "v", 2);
         const LangValue v = StoredIn(d, "v");
         // The result "2/3/7" reads: element 2 selected, three elements, the third still 7.
         // Writing a long to an array moves the selection and leaves the contents as they were.
         return number(v.array.current) + "/" + number(v.array.count) + "/" +
                number(GetLongintArrayElement(&v, 3));
       },
       "2/3/7", kLongintArrayType},
      {"set long on a text makes a longint", [] { return language::test::MakeText("abc"); },
       [&](FormDialogRecord* d) {
         SetFormDialogLong(d, "v", 7);
         return number(StoredIn(d, "v").longint);
       },
       "7", kLongintType},
      {"set long creates a missing variable", nullptr,
       [&](FormDialogRecord* d) {
         SetFormDialogLong(d, "v", -4);
         return number(StoredIn(d, "v").longint);
       },
       "-4", kLongintType},
      {"set real on an array truncates the element number",
       [] {
         return language::test::MakeLongintArray({5, 6, 7});
       },
       [&](FormDialogRecord* d) {
         // 2.9 is cut to 2 and not rounded, so element 2 is selected.
         SetFormDialogReal(d, "v", 2.9);
         return number(StoredIn(d, "v").array.current);
       },
       "2", kLongintArrayType},
      {"real of a longint", [] { return language::test::MakeLongint(7); },
       [&](FormDialogRecord* d) {
         double r = -1;
         // Preset to -1 and expected to be written, as the function answers true for a longint.
         EXPECT_TRUE(GetFormDialogReal(d, "v", &r));
         return std::to_string(r);
       },
       std::to_string(7.0), kLongintType},
      {"real of a text", [] { return language::test::MakeText("7"); },
       [&](FormDialogRecord* d) {
         double r = -1;
         GetFormDialogReal(d, "v", &r);
         return std::to_string(r);
       },
       std::to_string(0.0), kTextType},
      {"text of a longint", [] { return language::test::MakeLongint(12); }, text, "", kLongintType},
      {"text of a text cut to 255", [&] { return language::test::MakeText(long300); }, text,
       std::string(255, 'x'), kTextType},
      {"text of a text array's long element", longText, text, std::string(255, 'x'),
       kTextArrayType},
      {"text of a fixed-length string", [] { return language::test::MakeFixed(10, "abc"); }, text,
       "abc", kFixedStringType},
      {"set text on an array replaces it", [] { return language::test::MakeLongintArray({1}); },
       [&](FormDialogRecord* d) {
         SetFormDialogText(d, "v", language::test::PStr("Ann"));
         return language::test::TextOf(StoredIn(d, "v"));
       },
       "Ann", kTextType},
      {"text handle of an empty text is none", [] { return language::test::MakeText(""); },
       [&](FormDialogRecord* d) {
         Handle h = GetFormDialogTextHandle(d, "v");
         const std::string out = h == nullptr ? "none" : language::test::HandleText(h);
         // The handle belongs to the caller, who has to dispose of it. An empty text gives no
         // handle at all.
         if (h != nullptr) DisposeHandle(h);
         return out;
       },
       "none", kTextType},
      {"text handle of a text is a copy", [] { return language::test::MakeText("abc"); },
       [&](FormDialogRecord* d) {
         Handle h = GetFormDialogTextHandle(d, "v");
         const std::string out = h == nullptr ? "none" : language::test::HandleText(h);
         // A different handle from the one in the table, so the caller may change or dispose of it
         // without harming the variable.
         EXPECT_NE(h, StoredIn(d, "v").handle);
         if (h != nullptr) DisposeHandle(h);
         return out;
       },
       "abc", kTextType},
      {"text handle of a longint is none", [] { return language::test::MakeLongint(3); },
       [&](FormDialogRecord* d) {
         Handle h = GetFormDialogTextHandle(d, "v");
         if (h != nullptr) DisposeHandle(h);
         return std::string(h == nullptr ? "none" : "some");
       },
       "none", kLongintType},
      {"set text handle takes the handle", nullptr,
       [&](FormDialogRecord* d) {
         Handle h = language::test::NewTextHandle("Bob");
         SetFormDialogTextHandle(d, "v", h);
         const LangValue v = StoredIn(d, "v");
         // The same handle is found in the table again, so ownership has passed to the variable
         // and the test must not dispose of it.
         return std::string(v.handle == h ? "owned " : "copied ") + number(v.size);
       },
       "owned 3", kTextType},
      {"date of a longint is three zeros", [] { return language::test::MakeLongint(3); },
       [&](FormDialogRecord* d) {
         // Preset to nines, so "000" proves that all three were cleared and not merely left alone.
         SInt16 day = 9, month = 9, year = 9;
         GetFormDialogDate(d, "v", &day, &month, &year);
         return number(day) + number(month) + number(year);
       },
       "000", kLongintType},
      {"set date", nullptr,
       [&](FormDialogRecord* d) {
         SetFormDialogDate(d, "v", 24, 12, 2026);
         SInt16 day = 0, month = 0, year = 0;
         GetFormDialogDate(d, "v", &day, &month, &year);
         return number(day) + "." + number(month) + "." + number(year);
       },
       "24.12.2026", kDateType},
      {"time of a longint is 0", [] { return language::test::MakeLongint(60); },
       [&](FormDialogRecord* d) { return number(GetFormDialogTime(d, "v")); }, "0", kLongintType},
      {"set time", nullptr,
       [&](FormDialogRecord* d) {
         SetFormDialogTime(d, "v", 3600);
         return number(GetFormDialogTime(d, "v"));
       },
       "3600", kTimeType},
      {"set picture owns the handle", nullptr,
       [&](FormDialogRecord* d) {
         Handle h = NewHandleClear(12);
         SetFormDialogPicture(d, "v", h);
         const LangValue v = StoredIn(d, "v");
         return std::string(v.handle == h ? "owned " : "copied ") + number(v.size);
       },
       "owned 12", kPictureType},
  };
  VQ7Variables* own = ProcessVariableTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No form is loaded for these cases: the variable operations need just the record and its
    // table, and so can be used before the dialog opens.
    FormDialogRecord* d = Keep(NewFormDialog(true));
    // Cases without a `before` leave v undefined. The reads among them must find it undefined
    // afterwards too, as reading does not create a variable.
    if (c.before) PutIn(d->variables, "v", c.before());
    EXPECT_EQ(c.run(d), c.answer);
    EXPECT_EQ(StoredIn(d, "v").type, c.typeAfter);
    EXPECT_EQ(TextIn(own, "v"), "<none>") << "the process's own table is untouched";
    // Each operation may switch tables to do its work, so the process's own one must be current
    // again after it.
    EXPECT_EQ(ProcessVariableTable(), own);
  }
}

TEST_F(FormDialogToolkitTest, AnInterprocessNameReachesTheInterprocessTable) {
  FormDialogRecord* d = Keep(NewFormDialog(true));
  SetFormDialogText(d, "<>vShared", language::test::PStr("from the dialog"));
  // The "<>" prefix overrides the dialog's private table: the value lands in the interprocess
  // scope and is stored there without the prefix.
  EXPECT_EQ(language::test::TextOf(Get("vShared", kInterprocessScope)), "from the dialog");
  EXPECT_EQ(TextIn(d->variables, "vShared"), "<none>");
  Str255 out;
  GetFormDialogText(d, "<>vShared", out);
  EXPECT_EQ(PString(out), "from the dialog");
}

TEST_F(FormDialogToolkitTest, TheVariableFlagCountsOneChangePerSwitch) {
  FormDialogRecord* d = Keep(NewFormDialog(true));
  PutIn(d->variables, "v", language::test::MakeLongint(1));
  auto counter = [&] {
    UInt32 n = 0;
    // Only the last output is asked for; it is the entry's change counter, which goes up when the
    // variable is marked as changed.
    d->variables->GetValue(language::test::PStr("v"), nullptr, nullptr, nullptr, &n);
    return n;
  };
  const UInt32 start = counter();
  EXPECT_TRUE(GetFormDialogVariableFlag(d, "v"));
  // Answers true because the flag really changed from on to off. That one change raises the
  // counter by 1 and sets the changed mark.
  EXPECT_TRUE(SetFormDialogVariableFlag(d, "v", 0));
  EXPECT_EQ(counter(), start + 1);
  EXPECT_NE(
      reinterpret_cast<VariableEntryHeader*>(*d->variables->GetEntry(language::test::PStr("v")))
              ->flags &
          kVariableMarkChanged,
      0);
  EXPECT_FALSE(GetFormDialogVariableFlag(d, "v"));
  // Setting the value it already has answers false and leaves the counter alone, so objects
  // showing the variable are not refreshed for nothing.
  EXPECT_FALSE(SetFormDialogVariableFlag(d, "v", 0)) << "already off: no change";
  EXPECT_EQ(counter(), start + 1);
  EXPECT_TRUE(SetFormDialogVariableFlag(d, "v", 1));
  EXPECT_TRUE(GetFormDialogVariableFlag(d, "v"));
  // A name that is not in the table is neither created nor an error: both the setter and the
  // getter answer false.
  EXPECT_FALSE(SetFormDialogVariableFlag(d, "missing", 0));
  EXPECT_FALSE(GetFormDialogVariableFlag(d, "missing"));
  LangValue none;
  GetFormDialogValue(d, "missing", &none);
  EXPECT_EQ(none.type, kUndefinedType);
  Str31 list = {0};
  SInt32 data = 5;
  EXPECT_FALSE(GetFormDialogListSelection(d, "v", &data, nullptr, list));
  EXPECT_EQ(data, 5) << "no list reference is valid yet: outputs untouched";
}

TEST_F(FormDialogToolkitTest, NamesFromOutsideAreReadOnlyUpToTheirField) {
  // A name without its terminator inside its field is cut at the field's
  // end; a longer text at 255 characters.
  struct Case {
    std::string bytes;
    size_t field;
    std::string name;
    size_t after;
  };
  // In the first row the copy stops at the terminator and the next position, 6, is just behind it.
  // In the second the field ends after five characters without a terminator, so reading stops
  // there. The third is cut to the 255 characters a Pascal string can hold.
  const Case cases[] = {
      {std::string("vName\0rest", 10), 10, "vName", 6},
      {"vNameWithoutEnd", 5, "vName", 5},
      {std::string(300, 'a'), 300, std::string(255, 'a'), 256},
      {std::string("\0", 1), 1, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Str255 out;
    const char* next = CToPStringCopy(c.bytes.data(), c.field, out);
    EXPECT_EQ(PString(out), c.name);
    EXPECT_EQ(size_t(next - c.bytes.data()), c.after);
  }
  // Four bytes take three characters and the terminator, so "abcdef" becomes "abc".
  char small[4];
  PToCStringCopy(language::test::PStr("abcdef"), small, sizeof small);
  EXPECT_STREQ(small, "abc");
  EXPECT_TRUE(PStringEqualsCString(language::test::PStr("vName"), "vName"));
  EXPECT_FALSE(NameEqualsCString(language::test::PStr("vName"), "vNam"));
  LangValue a = language::test::MakeLongintArray({1, 2});
  LangValue t = language::test::MakeText("x");
  EXPECT_EQ(GetArraySize(&a), 2);
  // Minus one keeps a value that is no array apart from an empty array, whose size is 0.
  EXPECT_EQ(GetArraySize(&t), -1);
  DisposeValue(&a);
  DisposeValue(&t);
}

TEST_F(FormDialogToolkitTest, ObjectsByNameActOnEveryPage) {
  FormRecipe recipe;
  // vShared is present twice, on page 0 with top 10 and on page 2 with top 60. Page 2 is not the
  // page shown, so an operation that looked at the current page alone would miss the second.
  recipe.pages = {{Var("vShared", 0, 10, 200)},
                  {Var("vName", 0, 10, 10, 20, 120), Var("bOK", kButton, 40, 10),
                   Var("bCancel", kButton, 40, 80)},
                  {Var("vShared", 0, 60, 200, 30, 40)}};
  recipe.actions = {{"bOK", 2}, {"bCancel", 1}};
  AddForm("Named", recipe);
  FormDialogRecord* d =
      Keep(LoadFormDialog("Named", &ZeroRect, kFormDialogModal, 0, 0, nullptr, 0));
  ASSERT_NE(d, nullptr);
  Handle form = d->formContext->form;
  std::vector<Handle> shared;
  // Collects the records in the order of the form's pages: shared[0] is the one on page 0 and
  // shared[1] the one on page 2. The checks on rectangle and style depend on that order.
  for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
    Str255 n;
    FormObjectRecord::name::Get(it.Current(), n);
    if (PString(n) == "vShared") shared.push_back(it.Current());
  }
  ASSERT_EQ(shared.size(), 2u);
  auto hidden = [&](Handle r) {
    VFormObject* o = VFormObject::OfRecord(r);
    return o != nullptr && o->IsHidden();
  };
  // Hidden first and then shown again, so each of the two directions changes something.
  for (UInt8 show : {UInt8(0), UInt8(1)}) {
    ShowFormDialogVariable(d, "vShared", show);
    EXPECT_EQ(hidden(shared[0]), show == 0);
    EXPECT_EQ(hidden(shared[1]), show == 0);
  }
  ShowFormDialogObject(d, "vShared", 0);
  EXPECT_TRUE(hidden(shared[0]) && hidden(shared[1]));
  ShowFormDialogVariable(d, "nothing", 1);

  Rect r;
  GetFormDialogObjectRect(d, "vShared", &r);
  EXPECT_EQ(r.top, 10) << "the first match from page 0 up";
  EXPECT_EQ(GetFormDialogVariableRect(d, "vShared", &r),
            shared[0] == FormRecord::PageFirst(form, 0) ? shared[0] : shared[1]);
  GetFormDialogObjectRect(d, "nothing", &r);
  // A name without a match clears the rectangle, so the previous result cannot be mistaken for an
  // answer.
  EXPECT_TRUE(EqualRect(&r, &ZeroRect));
  EXPECT_EQ(GetFormDialogVariableRect(d, "nothing", &r), nullptr);

  // The last match in page order gives the style.
  VariableObjectRecord::fontSize::Set(shared[0], 9);
  // The two records get different sizes, 9 and 14. The answer of 14 shows that a later match
  // overwrites an earlier one, the opposite of the rectangle, where the first match counts.
  VariableObjectRecord::fontSize::Set(shared[1], 14);
  SInt16 size = 0, font = -1;
  UInt8 style = 9, justification = 9;
  GetFormDialogVariableStyle(d, "vShared", &style, &font, &size, &justification);
  EXPECT_EQ(size, 14);
  size = 77;
  GetFormDialogVariableStyle(d, "nothing", &style, &font, &size, &justification);
  EXPECT_EQ(size, 77) << "untouched when nothing matches";

  // Enabling and disabling entry.
  EnableFormDialogVariable(d, "vName", 0);
  Handle name = FindVariableObjectByName(form, language::test::PStr("vName"));
  ASSERT_NE(name, nullptr);
  EXPECT_FALSE(VFormObject::OfRecord(name)->IsEnterable());
  EnableFormDialogVariable(d, "vName", 1);
  EXPECT_TRUE(VFormObject::OfRecord(name)->IsEnterable());

  // A button's title is its format, which the question shows.
  SetFormDialogObjectTitle(d, "bOK", 1, language::test::PStr("Go ahead"));
  Str255 title;
  VariableObjectRecord::format::Get(FindVariableObjectByName(form, language::test::PStr("bOK")),
                                    title);
  EXPECT_EQ(PString(title), "Go ahead");
  // The question offered to the Responder is built from the form's present state, so the new title
  // must be visible there as well.
  const platform::Question q = FormWindowQuestion(d->formContext, false);
  ASSERT_FALSE(q.texts.empty());
  EXPECT_EQ(q.texts[0], "Go ahead");

  // Format, filter, limit and check box option by variable name.
  SetFormDialogFormat(d, "vName", language::test::PStr("###"));
  Str255 format;
  VariableObjectRecord::format::Get(name, format);
  EXPECT_EQ(PString(format), "###");
  SetFormDialogEntryFilter(d, "vName", language::test::PStr("~A"));
  Handle extra = VariableObjectRecord::extraRecord::GetHandle(name);
  ASSERT_NE(extra, nullptr);
  Str255 filter;
  ObjectExtraRecord::filterText::Get(extra, filter);
  EXPECT_EQ(PString(filter), "~A");
  // One byte of kind, one that is not taken over, and ten bytes of value. Byte 1 is 0xEE so that
  // it would be noticed if it were copied.
  UInt8 limit[12] = {1, 0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  UInt8 before[12];
  // The stored bytes before the call, to compare byte 1 with afterwards.
  ObjectExtraRecord::value1::Get(extra, before);
  SetFormDialogVariableLimit(d, "vName", limit, 1);
  UInt8 after[12];
  ObjectExtraRecord::value1::Get(extra, after);
  EXPECT_EQ(after[0], 1);
  EXPECT_EQ(after[1], before[1]) << "byte 1 is not the caller's";
  EXPECT_EQ(after[11], 10);
  SetFormDialogCheckBoxOption(d, "vName", 3);
  EXPECT_EQ(VariableObjectRecord::varOption123::Get(name), 3);
  // A button (display kind 2) takes no filter.
  SetFormDialogEntryFilter(d, "bOK", language::test::PStr("&9"));
  EXPECT_EQ(VariableObjectRecord::extraRecord::GetHandle(
                FindVariableObjectByName(form, language::test::PStr("bOK"))),
            nullptr);

  // A closed dialog takes no title.
  d->closed = 1;
  // The title must stay "Go ahead": with the closed flag set, the record is treated as having no
  // form to change.
  SetFormDialogObjectTitle(d, "bOK", 1, language::test::PStr("Later"));
  VariableObjectRecord::format::Get(FindVariableObjectByName(form, language::test::PStr("bOK")),
                                    title);
  EXPECT_EQ(PString(title), "Go ahead");
  // Put back because the form is in fact still loaded, and TearDown has to find the dialog open to
  // close it properly.
  d->closed = 0;
}

// Moving objects by name, the focused object's selection, the last drop's
// report and the list editing that waits for the hierarchical lists.
TEST_F(FormDialogToolkitTest, ObjectsMoveTheFocusSelectsAndTheLastDropIsReported) {
  FormRecipe recipe;
  recipe.pages = {{Var("vShared", 0, 10, 200)},
                  {Var("vName", 0, 10, 10, 20, 120), Var("vOther", 0, 40, 10, 20, 120),
                   Var("bOK", kButton, 70, 10)},
                  {Var("vShared", 0, 60, 200, 30, 40)}};
  recipe.actions = {{"bOK", 2}};
  AddForm("Moved", recipe);
  // Returns the edges as a vector in the order top, left, bottom, right, so they can be compared
  // and printed in one go.
  auto rectOf = [](Handle r) {
    const Rect b = FormObjectRecord::GetRect(r);
    return std::vector<SInt16>{b.top, b.left, b.bottom, b.right};
  };
  auto objectsNamed = [](Handle form, const std::string& name) {
    std::vector<Handle> found;
    for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
      Str255 n;
      FormObjectRecord::name::Get(it.Current(), n);
      if (PString(n) == name) found.push_back(it.Current());
    }
    return found;
  };
  struct Move {
    const char* what;
    const char* name;
    const char* moved;    // the object name of the records that move
    const char* resting;  // one that stays where it was
  };
  // The second row is found by its variable's name, "vRenamed", and the object that shows it is
  // then moved under its object name "vName". `resting` names an object that must keep its place
  // in the same call.
  const Move moves[] = {
      {"by object name, on every page", "vShared", "vShared", "vName"},
      {"a variable lends its object's name", "vRenamed", "vName", "vShared"},
      {"no match moves nothing", "nothing", "", "vName"},
  };
  const Rect target{100, 110, 130, 250};
  // A new dialog for each move: its records are built from the recipe again, so the objects start
  // from their original places.
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    FormDialogRecord* d =
        Keep(LoadFormDialog("Moved", &ZeroRect, kFormDialogModal, 0, 0, nullptr, 0));
    ASSERT_NE(d, nullptr);
    Handle form = d->formContext->form;
    // The variable "vRenamed" is shown by the object named "vName".
    VariableObjectRecord::variableName::Set(objectsNamed(form, "vName").at(0),
                                            language::test::PStr("vRenamed"));
    const std::vector<SInt16> resting = rectOf(objectsNamed(form, m.resting).at(0));
    SetFormDialogObjectRect(d, m.name, target);
    // For the row without a match `moved` is empty, no record has that name, and the loop has
    // nothing to check.
    for (Handle r : objectsNamed(form, m.moved))
      EXPECT_EQ(rectOf(r), (std::vector<SInt16>{100, 110, 130, 250}));
    EXPECT_EQ(rectOf(objectsNamed(form, m.resting).at(0)), resting);
    EXPECT_EQ(process_.dialogVariablesOn, 0) << "the dialog's context is popped";
  }

  // The selection goes to the focused enterable object's text frame only.
  FormDialogRecord* d =
      Keep(LoadFormDialog("Moved", &ZeroRect, kFormDialogModal, 0, 0, nullptr, 0));
  ASSERT_NE(d, nullptr);
  Handle name = FindVariableObjectByName(d->formContext->form, language::test::PStr("vName"));
  Handle other = FindVariableObjectByName(d->formContext->form, language::test::PStr("vOther"));
  auto frameOf = [](Handle r) {
    auto* o = dynamic_cast<VFormObject_Control*>(VFormObject::OfRecord(r));
    // Null for a record whose object is no control, which the selection helper turns into the pair
    // -1, -1.
    return o != nullptr ? o->GetTextFrame() : nullptr;
  };
  auto selection = [&](Handle r) {
    SInt32 start = -1, end = -1;
    if (VFilteredTextEdit* f = frameOf(r)) f->GetSelection(&start, &end);
    return std::pair{start, end};
  };
  for (Handle r : {name, other}) {
    ASSERT_NE(frameOf(r), nullptr) << "each field has its text frame";
    // Eight characters, so the ranges 2 to 5 and 1 to 3 used below lie inside the text and are not
    // cut.
    frameOf(r)->SetMacText(reinterpret_cast<const UInt8*>("abcdefgh"), 8, false);
    frameOf(r)->SetSelection(0, 0);
  }
  // Without a focus the call has no object to act on, so the selection set to 0, 0 just above must
  // still be there.
  d->formContext->focusObject = nullptr;
  SetFormDialogTextSelection(d, 2, 5);  // no focus: nothing, no crash
  EXPECT_EQ(selection(name), (std::pair<SInt32, SInt32>{0, 0}));
  struct Select {
    const char* what;
    Handle focus;
    bool enterable;
    std::pair<SInt32, SInt32> name, other;
  };
  // The pair -2, -2 stands for "as before". First vName gets 2 to 5. Then the focus is on vOther,
  // which takes no entry, so nothing moves. Last vOther takes entry and gets 1 to 3, while vName
  // keeps its 2 to 5 from the first case.
  for (const Select& c : {Select{"the focused field", name, true, {2, 5}, {-2, -2}},
                          Select{"a focus that takes no entry", other, false, {2, 5}, {-2, -2}},
                          Select{"the other field", other, true, {2, 5}, {1, 3}}}) {
    SCOPED_TRACE(c.what);
    VFormObject::OfRecord(c.focus)->SetEnterable(c.enterable);
    d->formContext->focusObject = c.focus;
    const auto otherBefore = selection(other);
    SetFormDialogTextSelection(d, c.focus == name ? 2 : 1, c.focus == name ? 5 : 3);
    EXPECT_EQ(selection(name), c.name);
    EXPECT_EQ(selection(other), c.other.first == -2 ? otherBefore : c.other);
  }

  // The last drop: the variable names of its two records, its point, its
  // element numbers and its reference; a record of another kind names none.
  PendingKeystroke& report = d->formContext->pendingKeystroke;
  struct Drop {
    const char* what;
    Handle source, destination;
    const char* sourceName;
    const char* destinationName;
  };
  Handle button = FindVariableObjectByName(d->formContext->form, language::test::PStr("bOK"));
  Handle shared = objectsNamed(d->formContext->form, "vShared").at(0);
  // Turns a variable object into one of another kind, so that as the source of a drop it has no
  // variable name to give. The kind is set back after the loop, before the form is closed.
  FormObjectRecord::kind::Set(shared, kTextObject);
  for (const Drop& c : {Drop{"between two variables", name, other, "vName", "vOther"},
                        Drop{"from a button to nothing", button, nullptr, "bOK", ""},
                        Drop{"from an object that shows no variable", shared, name, "", "vName"}}) {
    SCOPED_TRACE(c.what);
    // The test fills the report itself, as the form's drop handling would: `object` is where the
    // drag started and `subform` where it ended.
    report.object = c.source;
    report.subform = c.destination;
    report.firstElement = 3;
    report.secondElement = 7;
    report.dropPoint = Point{25, 40};
    report.dropReference = 0x51;
    FormDialogDragInfo info;
    GetFormDialogDragInfo(d, &info);
    EXPECT_EQ(PString(info.sourceName), c.sourceName);
    EXPECT_EQ(PString(info.destinationName), c.destinationName);
    EXPECT_EQ((std::vector<SInt32>{info.where.v, info.where.h, info.sourceElement,
                                   info.destinationElement, info.reference}),
              (std::vector<SInt32>{25, 40, 3, 7, 0x51}));
  }
  FormObjectRecord::kind::Set(shared, kVariableObject);
  // Clears the handles of the drop, so the context does not keep pointing at these records when
  // the dialog is closed.
  report = PendingKeystroke{};
  FormDialogDragInfo none;
  // Preset so that the check can tell that the function cleared the output even though it was
  // given no dialog.
  none.sourceElement = 9;
  GetFormDialogDragInfo(nullptr, &none);
  EXPECT_EQ(none.sourceElement, 0) << "cleared without a dialog";

  // No reference names a live list yet: a made-up one is never read.
  EndFormDialogListEdit(d, reinterpret_cast<HListRecord*>(uintptr_t(0x1234)));
}

// Project forms run by name from a dialog's form method (RUN FORM DIALOG
// inside a program dialog): the inner dialog is asked about first and
// answers the method's OK; the outer one then runs on its own answers, and
// the process's dialog flags are back as they were at the end.
TEST_F(FormDialogToolkitTest, ADialogsFormMethodRunsAProjectFormOfItsOwn) {
  // Lets the RUN FORM DIALOG command open a dialog through the same loop the test starts the outer
  // one with. Both this and dialogsAllowed are taken back at the end.
  language::commands::GetFormChoiceHooks().runProjectFormDialog = RunFormDialogLoop;
  process_.dialogsAllowed = 1;
  AddForm("Inner", Buttons());
  FormRecipe outer = Buttons();
  // Makes the form method run at the load of "Outer", that is before the outer dialog has waited
  // for anything. The inner dialog is thus opened and finished inside the opening of the outer
  // one.
  outer.mask = UInt32(1) << 1;  // the load event
  AddForm("Outer", outer,
          {"If (FORM EVENT=1)", "RUN FORM DIALOG(\"Inner\")",
           "<>vLog:=<>vLog+\"inner \"+VALUE AS "
           "TEXT(OK)+\";\"",
           "End if"});
  struct Case {
    const char* what;
    SInt32 inner;  // 0: cancel
    SInt32 outer;
    bool accepted;
    const char* log;
  };
  const Case cases[] = {
      {"both accepted", 1, 1, true, "inner 1;"},
      {"the inner cancelled by its button", 2, 1, true, "inner 0;"},
      {"the inner accepted, the outer cancelled", 1, 0, false, "inner 1;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is an interprocess variable and goes on from case to case unless it is emptied.
    Put("vLog", language::test::MakeText(""), kInterprocessScope);
    {
      platform::test::ScriptedResponder responder;
      // The inner question comes first, because the load event of the outer form does not return
      // until the inner dialog has closed.
      responder.Expect(platform::QuestionKind::kModalDialog, "Inner",
                       c.inner == 0 ? platform::CancelAnswer() : platform::ItemAnswer(c.inner));
      responder.Expect(platform::QuestionKind::kModalDialog, "Outer",
                       c.outer == 0 ? platform::CancelAnswer() : platform::ItemAnswer(c.outer));
      EXPECT_EQ(RunFormDialogLoop(reinterpret_cast<ConstStr255Param>("\005Outer")), c.accepted);
    }
    // Shows the OK value right after the command, 1 or 0 by the inner dialog's own end. In the
    // last case it is 1 although the outer dialog is cancelled afterwards.
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(process_.inFormDialog, 0);
    EXPECT_EQ(process_.dialogVariablesOn, 0);
    EXPECT_EQ(FrontWindow(), nullptr) << "both dialogs are gone";
  }
  process_.dialogsAllowed = 0;
  language::commands::GetFormChoiceHooks().runProjectFormDialog = nullptr;
}

// ---- The host entry point's form dialog selectors, called as a plug-in
// calls them (names zero-terminated at +310, no internal mark).

class FormDialogSelectorsTest : public FormDialogToolkitTest {
 protected:
  void SetUp() override {
    FormDialogToolkitTest::SetUp();
    // The selectors are handed over one by one as functions and kept in a map by number. The tests
    // call them from there, without the host's entry point in between.
    RegisterFormDialogSelectors(
        [this](SInt32 selector, std::function<void(HostParamBlock*)> serve) {
          selectors_[selector] = std::move(serve);
        });
  }
  void TearDown() override {
    // Dialogs opened through selector 201 are not in the fixture's list, so they are disposed of
    // here, and before the base class takes down the state they rely on.
    DisposeSelectorFormDialogs();
    FormDialogToolkitTest::TearDown();
  }
  // Calls a selector as a plug-in does. The internal mark and the error are cleared first, so an
  // error found afterwards comes from this call. A test that wants the internal way has to call
  // the map's entry itself.
  void Call(SInt32 selector, HostParamBlock* b) {
    ASSERT_EQ(selectors_.count(selector), 1u) << selector;
    b->internalCall = 0;
    b->error = 0;
    selectors_[selector](b);
  }
  // 201 on the form with an empty rectangle; the dialog or null.
  FormDialogRecord* Open(const char* form, SInt16 mode = 1, bool hiddenMark = false,
                         UInt8 byte9 = 0) {
    HostParamBlock b;
    // For 201 the form's name goes into the text area as a C string, unlike the variable
    // selectors, which take their name from text2.
    std::strcpy(reinterpret_cast<char*>(b.text), form);
    Rect empty{0, 0, 0, 0};
    // The block holds the address of a local rectangle. That is enough, as the rectangle is needed
    // only while the call runs.
    b.longAddresses[1] = &empty;
    b.shortArgument = mode;
    // Hiding takes two signs together, this marker and a non-zero byte 9; one without the other
    // shows the window.
    b.pointer = hiddenMark ? kOpenHiddenMarker : 0;
    b.byte9 = byte9;
    Call(201, &b);
    return static_cast<FormDialogRecord*>(b.longAddresses[0]);
  }
  static void Name(HostParamBlock* b, const char* name) {
    // The whole field is cleared and at most its size less two is copied, so the name ends in a
    // zero whatever its length.
    std::memset(b->text2, 0, sizeof b->text2);
    std::strncpy(reinterpret_cast<char*>(b->text2), name, sizeof b->text2 - 2);
  }
  static void Text(HostParamBlock* b, const std::string& text) {
    // Cut at 255, the most the length byte can express. The characters follow from byte 1 on.
    b->text[0] = UInt8(std::min<size_t>(text.size(), 255));
    std::memcpy(b->text + 1, text.data(), b->text[0]);
  }
  static std::string TextOf(const HostParamBlock& b) {
    return std::string(reinterpret_cast<const char*>(b.text + 1), b.text[0]);
  }
  // A selector on the variable `name` of the dialog, set up by `fill`.
  HostParamBlock On(SInt32 selector, FormDialogRecord* d, const char* name,
                    const std::function<void(HostParamBlock*)>& fill = {}) {
    HostParamBlock b;
    b.longAddresses[0] = d;
    Name(&b, name);
    // Runs after the dialog and the name are in place, so a case can add its arguments or replace
    // what was set.
    if (fill) fill(&b);
    Call(selector, &b);
    // The block is returned by value: the results of a selector are read from the fields of the
    // copy.
    return b;
  }

  std::map<SInt32, std::function<void(HostParamBlock*)>> selectors_;
};

// 201's window: an empty rectangle in mode 1 is centred whatever is
// remembered for the form, '6565' with byte 9 leaves it hidden, and a form
// no structure holds answers no dialog.
TEST_F(FormDialogSelectorsTest, OpeningPlacesShowsOrHidesTheWindowAndMissesAMissingForm) {
  AddForm("Placed", Buttons());
  ASSERT_TRUE(OpenAuxResFile(fsRdWrPerm));
  Handle remembered = NewHandle(8);
  // Top, left, bottom, right. The left edge of 50 is the one the dialog must not take, as an empty
  // rectangle in mode 1 asks for the centre.
  const SInt16 words[4] = {40, 50, 140, 350};
  for (int i = 0; i < 4; ++i) platform::WriteBE16(*remembered + 2 * i, UInt16(words[i]));
  AddResource(remembered, 'x001', 128, reinterpret_cast<ConstStr255Param>("\006Placed"));
  UpdateResFile(AuxResFileRef());
  ASSERT_TRUE(CloseAuxResFile());

  FormDialogRecord* centred = Open("Placed", 1);
  ASSERT_NE(centred, nullptr);
  const Rect content = GlobalBounds(centred);
  Rect screen;
  ASSERT_TRUE(GetMainScreenRect(&screen));
  // Taken from the window itself, so the check of the centre holds whatever size the form works
  // out to.
  const SInt32 width = content.right - content.left;
  EXPECT_EQ(content.left, (screen.right - screen.left - width) / 2) << "centred";
  EXPECT_NE(content.left, 50) << "not at the remembered place";
  EXPECT_TRUE(IsWindowVisible(centred->formContext->windowRef));

  struct Case {
    const char* what;
    bool mark;
    UInt8 byte9;
    bool visible;
  };
  for (const Case& c : {Case{"the mark and byte 9: hidden", true, 1, false},
                        Case{"the mark alone: shown", true, 0, true},
                        Case{"byte 9 alone: shown", false, 1, true}}) {
    SCOPED_TRACE(c.what);
    FormDialogRecord* d = Open("Placed", 1, c.mark, c.byte9);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(IsWindowVisible(d->formContext->windowRef), c.visible);
  }
  EXPECT_EQ(Open("Nowhere"), nullptr);
  // A null block must lead to no dialog, so that a selector called without its arguments can stop
  // there.
  EXPECT_EQ(LiveFormDialogFromBlock(nullptr), nullptr);
}

// A step run through 203 with a native routine: the routine hears the
// click's form event; a window resized meanwhile ends the step with "+++";
// the object that ended a step and the two flags come back in the block.
// 425 ends a dialog accepted or not, with the name "+".
void ResizeOnObjectEvent(void* dialog, EventRecord*, const unsigned char* name, SInt16) {
  auto* d = static_cast<FormDialogRecord*>(dialog);
  // Notes the event before changing the window, so the list also shows that the routine was called
  // in the case with the resize.
  gSelectorEvents.push_back(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
  if (gWindowChange == 2) SizeWindow(d->formContext->windowRef, 320, 210, true);
}
TEST_F(FormDialogSelectorsTest, StepsReportTheirEndingObjectAndFlagsAndAnEndMarksTheResult) {
  AddForm("Stepped", Buttons());
  struct Case {
    const char* what;
    const char* click;
    int change;
    const char* name;
    UInt8 cancelled, finished;
  };
  // The name, the cancelled flag and the finished flag vary independently. A resize replaces the
  // name and finishes nothing; the cancel button sets both flags; the accept button sets finished
  // alone.
  const Case cases[] = {
      {"a button of no action", "bMark", 0, "bMark", 0, 0},
      {"resized during the step", "bMark", 2, "+++", 0, 0},
      {"the cancel button", "bCancel", 0, "bCancel", 1, 1},
      {"the accept button", "bOK", 0, "bOK", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormDialogRecord* d = Open("Stepped", 0);
    ASSERT_NE(d, nullptr);
    gSelectorEvents.clear();
    gWindowChange = c.change;
    Click(d, c.click);
    HostParamBlock b;
    b.longAddresses[0] = d;
    // The routine's address has to come with its kind in longs[2]; the kind tells the host that
    // this is a native function it can call.
    b.longAddresses[1] = reinterpret_cast<void*>(&ResizeOnObjectEvent);
    b.longs[2] = kNativeRoutineKind;
    Call(203, &b);
    // Reset before the checks, so a failed one that leaves the test does not pass the setting on.
    gWindowChange = 0;
    EXPECT_EQ(b.error, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.text2)), c.name);
    EXPECT_EQ(b.byte8, c.cancelled);
    EXPECT_EQ(b.byte9, c.finished);
    EXPECT_FALSE(gSelectorEvents.empty()) << "the routine heard the click";
  }

  for (const SInt32 accepted : {1, 0}) {
    SCOPED_TRACE(accepted);
    FormDialogRecord* d = Open("Stepped", 0);
    ASSERT_NE(d, nullptr);
    HostParamBlock end;
    // Selector 425 takes its dialog from handleOrPtr, not from longAddresses[0] as the others used
    // here do.
    end.handleOrPtr = d;
    end.longs[0] = accepted;
    Call(425, &end);
    EXPECT_EQ(end.error, 0);
    EXPECT_EQ(d->formContext->closeRequested, 1);
    // No step is run in between: 425 writes both flags at once, and the dialog's next step or its
    // owner finds them there.
    EXPECT_EQ(d->formContext->cancelled, accepted != 0 ? 0 : 1);
    EXPECT_EQ(FormDialogResultKind(d), accepted != 0 ? 1 : 2);
    EXPECT_EQ(PString(d->formContext->dialogObjectName), "+");
  }
}

// Headless, a step that waits for a person asks the Responder: its answer,
// the default button, accepts the dialog within the one step.
TEST_F(FormDialogSelectorsTest, TheResponderAcceptingTheDefaultButtonEndsTheStep) {
  FormRecipe recipe;
  // The button is of the default kind 28 and accepts by its action. mess0 is a field, so item 1 of
  // the answer refers to the button and not to the first object of the page.
  recipe.pages = {{}, {Var("mess0", 0, 10, 10, 20, 200), Var("bOK", 28, 40, 120)}};
  recipe.actions = {{"bOK", 2}};
  AddForm("attention", recipe);
  FormDialogRecord* d = Open("attention", 1);
  ASSERT_NE(d, nullptr);
  platform::test::ScriptedResponder responder;
  responder.Expect(platform::QuestionKind::kModalDialog, "attention", platform::ItemAnswer(1));
  HostParamBlock b;
  b.longAddresses[0] = d;
  Call(203, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(b.byte9, 1) << "finished";
  EXPECT_EQ(b.byte8, 0) << "accepted";
}

// The variables of a dialog's table by name, and its arrays: the edge
// cases a caller meets.
TEST_F(FormDialogSelectorsTest, VariablesAndArraysByNameReadAndWriteTheDialogsTable) {
  AddForm("Values", Buttons());
  FormDialogRecord* d = Open("Values", 0);
  ASSERT_NE(d, nullptr);
  VQ7Variables* own = ProcessVariableTable();
  // Four helpers that put a value into the block where the selectors look for it: a long in
  // `pointer`, a real in `real`, a text in the text area, and an element number in longs[1].
  auto setLong = [](SInt32 v) { return [v](HostParamBlock* b) { b->pointer = v; }; };
  auto setReal = [](double v) { return [v](HostParamBlock* b) { b->real.value = v; }; };
  auto setText = [](std::string v) { return [v](HostParamBlock* b) { Text(b, v); }; };
  auto at = [](SInt32 i) { return [i](HostParamBlock* b) { b->longs[1] = i; }; };

  // Numbers and reals.
  On(208, d, "vSeven", setLong(7));
  EXPECT_EQ(On(209, d, "vSeven").real.value, 7.0) << "a longint read as a real";
  On(212, d, "vText", setText("Ann"));
  EXPECT_EQ(On(209, d, "vText").real.value, 0.0) << "a text is no real";
  EXPECT_EQ(TextOf(On(211, d, "vText")), "Ann");
  EXPECT_EQ(TextOf(On(211, d, "vSeven")), "") << "a longint gives no text";
  // Cut towards zero in both directions: 2.9 gives 2 and -2.9 gives -2, not -3.
  for (const auto& [real, truncated] : {std::pair{2.9, 2}, std::pair{-2.9, -2}}) {
    On(210, d, "vReal", setReal(real));
    EXPECT_EQ(On(207, d, "vReal").pointer, truncated) << real;
  }
  // The variable changes its type: the text is replaced by a longint, unlike an array, where the
  // same call moves the selection.
  On(208, d, "vText", setLong(12));
  EXPECT_EQ(On(207, d, "vText").pointer, 12) << "a long over a text makes a longint";
  EXPECT_EQ(TextIn(own, "vSeven"), "<none>") << "the process's own table is untouched";

  // Dates.
  On(230, d, "vDate", [](HostParamBlock* b) { b->date = HostDate{3, 4, 2005}; });
  const HostParamBlock date = On(231, d, "vDate");
  EXPECT_EQ((std::vector<SInt16>{date.date.day, date.date.month, date.date.year}),
            (std::vector<SInt16>{3, 4, 2005}));
  // Preset to nines, so the zeros below were written by the selector when it found a text instead
  // of a date.
  const HostParamBlock noDate = On(231, d, "vText", [](HostParamBlock* b) {
    b->date = HostDate{9, 9, 9};
  });
  EXPECT_EQ((std::vector<SInt16>{noDate.date.day, noDate.date.month, noDate.date.year}),
            (std::vector<SInt16>{0, 0, 0}));

  // A longint array: appended, read, searched, its selected element.
  On(239, d, "aLong");
  for (SInt32 v : {10, 20, 30})
    On(240, d, "aLong", [v](HostParamBlock* b) {
      // Element number 0 asks for the value to be added at the end. After three calls the array
      // holds 10, 20, 30.
      b->longs[1] = 0;
      b->longs[2] = v;
    });
  EXPECT_EQ(On(242, d, "aLong").longs[1], 3);
  EXPECT_EQ(On(219, d, "aLong", at(2)).longs[2], 20);
  // Reading past the end gives 0, not an error, so a caller that must know has to ask for the size
  // with 242.
  EXPECT_EQ(On(219, d, "aLong", at(9)).longs[2], 0) << "out of range";
  // 398 answers the number of the first match from `start` on, or -1. For 10, 20, 30: 30 from 0
  // gives 3, 20 from 3 gives -1 because it lies before the start, and 10 from 4 gives -1 because
  // the start is behind the end.
  const auto find = [&](SInt32 number, SInt32 start) {
    return On(398, d, "aLong",
              [=](HostParamBlock* b) {
                b->pointer = number;
                b->longs[1] = start;
              })
        .longs[1];
  };
  EXPECT_EQ(find(30, 0), 3) << "a start below 1 counts as 1";
  EXPECT_EQ(find(20, 3), -1) << "found only from the start";
  EXPECT_EQ(find(10, 4), -1) << "a start past the last element";
  // On an array the long is the selected element's number, so this selects 20 and the read back
  // gives 2.
  On(208, d, "aLong", setLong(2));
  EXPECT_EQ(On(207, d, "aLong").pointer, 2) << "the selected element";
  EXPECT_EQ(On(242, d, "vText").longs[1], -1) << "no array";

  // A text array: elements cut on reading, past the end empty, deleted.
  On(331, d, "aText");
  const std::string long300(300, 'x');
  // The element numbers are counted up by hand here, 1 to 3, each one past the current end of the
  // array.
  SInt32 next = 1;
  for (const std::string& t : {std::string("Bea"), long300, std::string("Cid")})
    On(229, d, "aText", [t, &next](HostParamBlock* b) {
      b->longs[1] = next++;
      Text(b, t);
    });
  EXPECT_EQ(TextOf(On(218, d, "aText", at(1))), "Bea");
  // The element was stored with 255 characters, the limit of the text area. This selector cuts
  // again, to 79, when it gives the element out.
  EXPECT_EQ(TextOf(On(218, d, "aText", at(2))).size(), 79u);
  EXPECT_EQ(TextOf(On(218, d, "aText", at(7))), "") << "past the end";
  EXPECT_EQ(On(516, d, "aText",
               [](HostParamBlock* b) {
                 Text(b, "Cid");
                 b->longs[1] = 1;
               })
                .longs[1],
            3);
  // Removes two elements from number 1 on. "Bea" and the long text go, and "Cid" moves up to the
  // first place.
  On(243, d, "aText", [](HostParamBlock* b) {
    b->longs[1] = 1;
    b->longs[2] = 2;
  });
  EXPECT_EQ(On(242, d, "aText").longs[1], 1);
  EXPECT_EQ(TextOf(On(218, d, "aText", at(1))), "Cid");
  EXPECT_EQ(On(447, d, "aText").byte8, 1);
  EXPECT_EQ(On(447, d, "aNone").byte8, 0);
}

// Names and texts from a plug-in are read within their fields: a name with
// no terminator in its 82 bytes is cut there (and to a variable name's 31
// characters); a text's length byte never reads past the text area.
// 214 needs no dialog: the text and the name compare as variable names,
// whole, whichever area the name comes in.
TEST_F(FormDialogSelectorsTest, NamesCompareAsVariableNames) {
  const std::string longName(255, 'n');
  struct Case {
    std::string text;
    std::string name;
    bool internal;
    UInt8 equal;
  };
  // The last row differs in the 255th character only. It shows that the names are compared whole
  // and not cut to a shorter length first.
  const Case cases[] = {
      {"vColor", "vColor", false, 1},  {"vColor", "vColors", false, 0},
      {"vColors", "vColor", false, 0}, {"vColor", "vColor", true, 1},
      {longName, longName, true, 1},   {longName, longName.substr(0, 254) + "m", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.name);
    HostParamBlock b;
    Text(&b, c.text);
    // An internal caller has its name in `name`, a plug-in in text2. The equal first and fourth
    // rows show that both ways are read.
    if (c.internal)
      std::memcpy(b.name, c.name.data(), c.name.size());
    else
      Name(&b, c.name.c_str());
    // Preset to 7, so both answers, 0 and 1, are seen to be written.
    b.byte8 = 7;
    ASSERT_EQ(selectors_.count(214), 1u);
    // The entry is called directly because Call clears the internal mark, which is the very thing
    // that varies here.
    b.internalCall = c.internal ? 1 : 0;
    selectors_[214](&b);
    EXPECT_EQ(b.error, 0);
    EXPECT_EQ(b.byte8, c.equal);
  }
}

TEST_F(FormDialogSelectorsTest, NamesAndTextsAreReadWithinTheirFields) {
  AddForm("Bounded", Buttons());
  FormDialogRecord* d = Open("Bounded", 0);
  ASSERT_NE(d, nullptr);
  HostParamBlock b;
  b.longAddresses[0] = d;
  // Fills the name's field to its last byte, so there is no terminator in it. The field after it
  // is set to non-zero bytes too, so reading on would not stop by chance.
  std::memset(b.text2, 'n', sizeof b.text2);
  b.textLength = 0x7777;  // the bytes after the name
  Text(&b, std::string(255, 't'));
  Call(212, &b);
  EXPECT_EQ(b.error, 0);
  // The variable was stored under the first 31 characters, the longest name a variable can have,
  // and the text arrived with its full 255.
  EXPECT_EQ(TextIn(d->variables, std::string(31, 'n')), std::string(255, 't'));
}

// The objects of a dialog's form by name, the "#" variable of an object's
// handler, arrays filled from resources by their type, and the list
// selectors while no variable holds a live list.
TEST_F(FormDialogSelectorsTest, ObjectsHandlersResourcesAndListsByName) {
  AddForm("Objects", Buttons());
  FormDialogRecord* d = Open("Objects", 0);
  ASSERT_NE(d, nullptr);
  Rect rect{1, 2, 3, 4};
  On(222, d, "bMark", [&rect](HostParamBlock* b) { b->longAddresses[1] = &rect; });
  // bMark's rectangle as Buttons() sets it: top 40, left 150, 20 high and 60 wide.
  EXPECT_EQ((std::vector<SInt16>{rect.top, rect.left, rect.bottom, rect.right}),
            (std::vector<SInt16>{40, 150, 60, 210}));
  // The rectangle still holds the previous answer when this call is made, so an empty result shows
  // that it was cleared.
  On(222, d, "bNone", [&rect](HostParamBlock* b) { b->longAddresses[1] = &rect; });
  EXPECT_TRUE(EmptyRect(&rect)) << "no such object";

  // 221: only the "#" variable is set, and only for a native routine; it
  // holds the routine's id in the area procedures' registry, not its
  // address.
  const auto routine = reinterpret_cast<HostAreaEventProc>(uintptr_t(0x12345678));
  // The id is worked out from the registry beforehand. The selector registers the same routine
  // again and is expected to arrive at the same id.
  const std::string id = std::to_string(RegisterAreaProcedure(routine));
  struct Handler {
    const char* what;
    SInt32 kind;
    SInt16 error;
    std::string value;
  };
  // The wrapped kind is refused with -2 and leaves no "#" variable. It has to come first, as both
  // cases use the same variable name.
  for (const Handler& h : {Handler{"a wrapped routine", 'TVEC', -2, "<none>"},
                           Handler{"a native routine", kNativeRoutineKind, 0, id}}) {
    SCOPED_TRACE(h.what);
    const HostParamBlock b = On(221, d, "vArea", [&h](HostParamBlock* b) {
      b->pointer = 0x12345678;
      b->longs[1] = 0;
      b->longs[2] = h.kind;
    });
    EXPECT_EQ(b.error, h.error);
    // An absent variable would also read as 0 through 207, so its existence is tested first by
    // name.
    EXPECT_EQ(TextIn(d->variables, "vArea#") == "<none>"
                  ? std::string("<none>")
                  : std::to_string(On(207, d, "vArea#").pointer),
              h.value);
    EXPECT_EQ(TextIn(d->variables, "vArea"), "<none>") << "the object's own variable";
  }
  EXPECT_EQ(AreaProcedureOfId(std::stoi(id)), routine);
  // 305419896 is 0x12345678, the address passed in. A variable is 32 bits wide and can be read by
  // any method, so it holds the id instead.
  EXPECT_NE(std::to_string(On(207, d, "vArea#").pointer), "305419896") << "never the address";
  ResetAreaProceduresForTests();

  // 223 by the resource type: 'PICT' leaves the variable as it was; a
  // missing 'STR#' list makes an empty array.
  On(212, d, "vMenu", [](HostParamBlock* b) { Text(b, "kept"); });
  const auto fill = [&](SInt32 type) {
    On(223, d, "vMenu", [type](HostParamBlock* b) {
      b->longs[1] = type;
      b->longs[2] = 4321;
    });
  };
  // Both resource types run on the same variable. 'PICT' has to come first, since 'STR#' replaces
  // the text "kept" with an array.
  fill('PICT');
  EXPECT_EQ(TextIn(d->variables, "vMenu"), "kept");
  fill('STR#');
  EXPECT_EQ(On(242, d, "vMenu").longs[1], 0) << "an empty array";

  // No variable holds a live list.
  EXPECT_EQ(On(517, d, "vList", [](HostParamBlock* b) { b->longs[1] = 9; }).longs[1], 0);
  // The two numbers are preset, so the zeros show that the selector cleared them when it found no
  // list.
  const HostParamBlock selection = On(238, d, "vList", [](HostParamBlock* b) {
    b->tableNumber = 5;
    b->fieldNumber = 6;
  });
  EXPECT_EQ(selection.tableNumber, 0);
  EXPECT_EQ(selection.fieldNumber, 0);
  // Two different errors: table 0 is refused as a number, 4001, before any list is looked for,
  // while table 1 is valid and fails with 4003 because there is no list to select in.
  for (const auto& [table, error] : {std::pair<SInt16, SInt16>{0, 4001}, {1, 4003}})
    EXPECT_EQ(On(263, d, "vList",
                 [table = table](HostParamBlock* b) {
                   b->tableNumber = table;
                   b->fieldNumber = 1;
                 })
                  .error,
              error);
}

// The structure lists a dialog variable holds: 235 builds one per call from
// the tables and fields the process is shown (filtered, sorted, by table,
// or in the substitute list's numbering), 517, 528 and 529 count and select
// its rows, 263 and 238 select and read a table or field back, 236 disposes
// of it; a number that names no live list is never taken for one.
TEST_F(FormDialogSelectorsTest, StructureListsAreBuiltSelectedReadBackAndDisposed) {
  using structtest::TableImage;
  TableStructureList& tables = OpenTableStructures();
  tables.Clear();
  // Clears the shared tables and hooks when the test leaves, also when an ASSERT ends it early.
  // The substitute list is static, but the hook must not outlast this test.
  struct ClearTables {
    ~ClearTables() {
      OpenTableStructures().Clear();
      DialogVariableServices() = DialogVariableHooks{};
    }
  } clearTables;
  tables.Append(
      std::make_unique<TableStructure>(TableImage({{"Name", kFieldAlpha},
                                                   {"Hidden", kFieldAlpha, 0, 0, kFieldInvisible},
                                                   {"Photo", kFieldPicture},
                                                   {"Age", kFieldLongint}},
                                                  1)),
      "People");
  tables.Append(std::make_unique<TableStructure>(
                    TableImage({{"Kind", kFieldAlpha}, {"Legs", kFieldLongint}}, 1)),
                "Animals");
  tables.Append(std::make_unique<TableStructure>(TableImage({{"Image", kFieldPicture}}, 1)),
                "Pictures");
  tables.Append(std::make_unique<TableStructure>(TableImage({{"Id", kFieldLongint}}, 1)), "Secret");
  // Table 4 is made invisible, so no tree may show "Secret", and selecting it later fails as a
  // table the list has not got.
  tables.Record(4)->invisible = 1;
  // The substitute list: "Persons" is People with its Age alone, "Beasts"
  // Animals with its own fields; Pictures is not registered.
  static const SubstituteField personFields[] = {
      {"\x05"
       "Years",
       4}};
  // The length byte is a literal of its own, as the letters after it could be read as part of the
  // hex escape: in "\x06Beasts" the B, e and a are hex digits. Each row gives a name, the table's
  // number, the count of fields and the fields; -1 takes the table's own fields.
  static const SubstituteTable substitutes[] = {{"\x07"
                                                 "Persons",
                                                 1, 1, personFields},
                                                {"\x06"
                                                 "Beasts",
                                                 2, -1, nullptr}};
  static const SubstituteTableList substituteList{2, substitutes};
  DialogVariableServices().substituteTables = [] { return &substituteList; };

  AddForm("Chooser", Buttons());
  FormDialogRecord* d = Open("Chooser", 0);
  ASSERT_NE(d, nullptr);
  // The excluded field types are passed as a zero-terminated string with one character per type.
  // The string object lives until the end of the test, so its c_str() stays valid in the calls.
  const std::string pictures(1, char(kFieldPicture));
  auto build = [&](SInt16 table, bool fields, const char* excluded, bool unsorted,
                   bool registered) {
    // How 235 takes its arguments: a table number or 0 for all, a non-zero field number to include
    // the fields, the excluded types, longs[2] for the structure's own order, and 911 in longs[3]
    // for the substitute list's numbering.
    return On(235, d, "vTables", [=](HostParamBlock* b) {
      b->tableNumber = table;
      b->fieldNumber = fields ? 1 : 0;
      b->longAddresses[1] = const_cast<char*>(excluded);
      b->longs[2] = unsorted ? 1 : 0;
      b->longs[3] = registered ? 911 : 0;
    });
  };
  auto itemText = [](HListItemHandle item) {
    Str255 text;
    GetHListItemText(item, text);
    return PString(text);
  };
  // The variable holds a number, not a pointer. It is looked up among the live lists, and a number
  // that names none gives null.
  auto listOf = [&] { return HListForReference(SInt32(On(207, d, "vTables").pointer)); };
  // The tree: each table, its fields in brackets.
  auto tree = [&itemText](HListRecord* list) {
    std::string text;
    // Writes the tables separated by blanks and their fields in brackets separated by commas. The
    // row check further down counts the blanks, so names must not contain any.
    for (HListItemHandle t = list->firstItem; t != nullptr; t = (**t).next) {
      text += (text.empty() ? "" : " ") + itemText(t);
      std::string fields;
      for (HListItemHandle f = GetHListItemChildren(t); f != nullptr; f = (**f).next)
        fields += (fields.empty() ? "" : ",") + itemText(f);
      if (!fields.empty()) text += "(" + fields + ")";
    }
    return text;
  };
  auto dispose = [&] {
    // The number is read before 236 runs, to show afterwards that it no longer leads to a list.
    const SInt32 reference = SInt32(On(207, d, "vTables").pointer);
    On(236, d, "vTables");
    EXPECT_EQ(HListForReference(reference), nullptr) << "236 disposes of the list";
  };

  struct Build {
    const char* what;
    SInt16 table;
    bool fields;
    const char* excluded;
    bool unsorted, registered;
    const char* tree;
  };
  // Where the picture type is excluded, People loses its Photo and Pictures disappears, as its one
  // field is gone. In the substitute numbering Pictures is missing because it has no entry, and
  // position 1 means "Persons" whatever the table's name.
  const Build builds[] = {
      {"the shown tables sorted by name", 0, false, nullptr, false, false,
       "Animals People Pictures"},
      {"in the structure's order", 0, false, nullptr, true, false, "People Animals Pictures"},
      {"with their visible fields", 0, true, nullptr, false, false,
       "Animals(Kind,Legs) People(Name,Photo,Age) Pictures(Image)"},
      {"a table no field of which is left goes", 0, true, pictures.c_str(), false, false,
       "Animals(Kind,Legs) People(Name,Age)"},
      {"one table", 2, true, nullptr, false, false, "Animals(Kind,Legs)"},
      {"the registered tables under their own names", 0, true, nullptr, false, true,
       "Beasts(Kind,Legs) Persons(Years)"},
      {"a registered table by its position", 1, true, nullptr, false, true, "Persons(Years)"},
  };
  for (const Build& c : builds) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(build(c.table, c.fields, c.excluded, c.unsorted, c.registered).error, 0);
    HListRecord* list = listOf();
    ASSERT_NE(list, nullptr) << "the variable holds the new list's reference";
    EXPECT_EQ(tree(list), c.tree);
    (void)UpdateHListIfDirty(list);
    EXPECT_EQ(On(517, d, "vTables").longs[1], list->rowCount);
    // "Animals(Kind,Legs) People(Name,Age)" has one blank, hence two rows. The fields add nothing
    // because a new list has its tables closed.
    EXPECT_EQ(list->rowCount, SInt32(std::count(c.tree, c.tree + std::strlen(c.tree), ' ') + 1))
        << "one row per table, collapsed";
    // The block goes in with 9 and comes back with 0, so an existing list with no selection
    // answers 0.
    EXPECT_EQ(On(528, d, "vTables", [](HostParamBlock* b) { b->longs[1] = 9; }).longs[1], 0);
    const HostParamBlock none = On(238, d, "vTables", [](HostParamBlock* b) {
      b->tableNumber = 5;
      b->fieldNumber = 6;
    });
    EXPECT_EQ(std::pair(none.tableNumber, none.fieldNumber), (std::pair<SInt16, SInt16>{0, 0}))
        << "nothing selected";
    dispose();
  }

  // Selecting a table or a field, and reading it back in either numbering.
  // The list: Animals, People (Name 1, Photo 3, Age 4), Pictures.
  build(0, true, nullptr, false, false);
  HListRecord* list = listOf();
  ASSERT_NE(list, nullptr);
  struct Select {
    const char* what;
    SInt16 table, field;
    bool registered;
    SInt16 error;
    SInt32 row, rows;                // 528 and 517 after it
    std::pair<SInt16, SInt16> read;  // 238 in the structure's numbering
    std::pair<SInt16, SInt16> readRegistered;
  };
  // With People open the rows are Animals 1, People 2, Name 3, Photo 4, Age 5 and Pictures 6.
  // Selecting field 4 thus gives row 5 of 6, and Pictures is row 6. The cases follow on from each
  // other: after an error the selection stays at row 6, where the fourth case put it.
  const Select selections[] = {
      {"a table", 1, 0, false, 0, 2, 3, {1, 0}, {1, 0}},
      {"a field: its table opens", 1, 4, false, 0, 5, 6, {1, 4}, {1, 1}},
      {"a field by its registered position", 1, 1, true, 0, 5, 6, {1, 4}, {1, 1}},
      {"an unregistered table reads as 0", 3, 0, false, 0, 6, 6, {3, 0}, {0, 0}},
      {"a field the list leaves out", 1, 2, false, 4003, 6, 6, {3, 0}, {0, 0}},
      {"a table the list has not", 4, 0, false, 4003, 6, 6, {3, 0}, {0, 0}},
      {"table 0", 0, 1, false, 4001, 6, 6, {3, 0}, {0, 0}},
      {"a position the substitute list has not", 3, 0, true, 4001, 6, 6, {3, 0}, {0, 0}},
  };
  for (const Select& c : selections) {
    SCOPED_TRACE(c.what);
    const HostParamBlock selected = On(263, d, "vTables", [&c](HostParamBlock* b) {
      b->tableNumber = c.table;
      b->fieldNumber = c.field;
      b->longs[3] = c.registered ? 911 : 0;
    });
    EXPECT_EQ(selected.error, c.error);
    // Read after the failed selections too, to show that an error leaves the row as it was.
    EXPECT_EQ(On(528, d, "vTables").longs[1], c.row);
    EXPECT_EQ(On(517, d, "vTables").longs[1], c.rows);
    // The same selection is read in both numberings. Age is field 4 of table 1 in the structure
    // and field 1 of position 1 in the substitute list; Pictures has no position there and reads
    // as 0, 0.
    for (const bool registered : {false, true}) {
      const HostParamBlock read = On(238, d, "vTables", [registered](HostParamBlock* b) {
        b->longs[3] = registered ? 911 : 0;
      });
      EXPECT_EQ(std::pair(read.tableNumber, read.fieldNumber),
                registered ? c.readRegistered : c.read)
          << (registered ? "registered" : "structure");
    }
  }

  // 529 selects a row as given; an item that is no table answers -1, its key
  // and its reference.
  HListItemHandle other = AppendHListItem(list, language::test::PStr("Other"), 7, 0, 0, nullptr,
                                          false, false, 0, &list->firstItem, &list->lastItem);
  ASSERT_NE(other, nullptr);
  (**other).reference = 0x10007;
  // The new item is the seventh row, behind Pictures. 529 takes the number as it is, without
  // looking at what the row holds.
  On(529, d, "vTables", [](HostParamBlock* b) { b->longs[1] = 7; });
  EXPECT_EQ(On(528, d, "vTables").longs[1], 7);
  EXPECT_EQ(itemText(GetHListSelectedItem(list)), "Other");
  const HostParamBlock otherRead = On(238, d, "vTables");
  // The -1 tells the caller that the item is not a table, so the second number is the item's key,
  // 7, and not a field.
  EXPECT_EQ(std::pair(otherRead.tableNumber, otherRead.fieldNumber),
            (std::pair<SInt16, SInt16>{-1, 7}));
  // The reference set by hand comes back in handleOrPtr, which gives the caller the rest of the
  // item's identity.
  EXPECT_EQ(intptr_t(otherRead.handleOrPtr), 0x10007);
  On(529, d, "vTables", [](HostParamBlock* b) { b->longs[1] = 3; });
  EXPECT_EQ(On(528, d, "vTables").longs[1], 3);
  const HostParamBlock fieldRead = On(238, d, "vTables");
  EXPECT_EQ(std::pair(fieldRead.tableNumber, fieldRead.fieldNumber),
            (std::pair<SInt16, SInt16>{1, 1}))
      << "row 3 is People's Name";

  // The list disposed of, its reference names nothing: every list selector
  // leaves the block as an absent list does, as it does for a number that
  // was never a list.
  dispose();
  // The first pass leaves in the variable what 236 left there; the second puts in a number that
  // never named a list. Both must behave alike.
  for (const SInt32 stale : {SInt32(0), SInt32(12345)}) {
    if (stale != 0) On(208, d, "vTables", [stale](HostParamBlock* b) { b->pointer = stale; });
    SCOPED_TRACE(SInt32(On(207, d, "vTables").pointer));
    EXPECT_EQ(On(517, d, "vTables", [](HostParamBlock* b) { b->longs[1] = 9; }).longs[1], 0);
    // 528 leaves the 9 in place when there is no list, while 517 above writes 0. A caller has to
    // preset its field for 528.
    EXPECT_EQ(On(528, d, "vTables", [](HostParamBlock* b) { b->longs[1] = 9; }).longs[1], 9);
    On(529, d, "vTables", [](HostParamBlock* b) { b->longs[1] = 1; });
    On(236, d, "vTables");
    const HostParamBlock read = On(238, d, "vTables", [](HostParamBlock* b) {
      b->tableNumber = 5;
      b->handleOrPtr = reinterpret_cast<void*>(intptr_t(0x77));
    });
    EXPECT_EQ(read.tableNumber, 0);
    EXPECT_EQ(intptr_t(read.handleOrPtr), 0x77);
    EXPECT_EQ(On(263, d, "vTables", [](HostParamBlock* b) { b->tableNumber = 1; }).error, 4003);
  }
  // 225's array of a table's field names leaves out the invisible fields
  // and the types listed as 235's are.
  const auto fieldNames = [&](const char* excluded) {
    // 225 takes the table and the excluded types in the same fields of the block as 235 does, and
    // fills the named variable with a text array.
    On(225, d, "aFields", [=](HostParamBlock* b) {
      b->tableNumber = 1;
      b->longAddresses[1] = const_cast<char*>(excluded);
    });
    std::vector<std::string> names;
    const SInt32 count = On(242, d, "aFields").longs[1];
    for (SInt32 i = 1; i <= count; ++i)
      names.push_back(TextOf(On(218, d, "aFields", [i](HostParamBlock* b) { b->longs[1] = i; })));
    return names;
  };
  // "Hidden" is left out because it is invisible; with pictures excluded "Photo" goes as well.
  EXPECT_EQ(fieldNames(nullptr), (std::vector<std::string>{"Name", "Photo", "Age"}));
  EXPECT_EQ(fieldNames(pictures.c_str()), (std::vector<std::string>{"Name", "Age"}));
  // A reference that names no dialog answers -1.
  EXPECT_EQ(On(235, reinterpret_cast<FormDialogRecord*>(uintptr_t(0x40)), "vTables").error, -1);
}

// The entry bounds a plug-in sets by kind, as the entry check then reads
// them; options, filters, formats, rectangles, the selection and the focus
// name of a dialog's objects by name, and the last drop's report.
TEST_F(FormDialogSelectorsTest, BoundsOptionsRectanglesAndTheFocusByName) {
  AddForm("Bounded", Buttons());
  struct Bound {
    const char* what;
    std::vector<std::pair<SInt32, std::function<void(HostParamBlock*)>>> calls;
    double number;  // checked against the bounds
    bool accepted;
  };
  // The kind of bound goes into longs[1] and the number into `real`. Kind 1 sets a number and kind
  // 5 clears what was set.
  auto real = [](SInt32 kind, double v) {
    return [kind, v](HostParamBlock* b) {
      b->longs[1] = kind;
      b->real.value = v;
    };
  };
  // A bound includes its own value: 100 passes a maximum of 100 and 101 does not. In the fourth
  // row the clearing lets 101 through again, and in the fifth the maximum of 100 still holds after
  // a call of kind 2 with 500. 0x7701 counts as kind 1, its low byte.
  const Bound bounds[] = {
      {"253 sets the maximum", {{253, real(1, 100)}}, 101, false},
      {"the maximum itself passes", {{253, real(1, 100)}}, 100, true},
      {"252 sets the minimum", {{252, real(1, 10)}}, 9, false},
      {"kind 5 clears the bound", {{253, real(1, 100)}, {253, real(5, 0)}}, 101, true},
      {"kind 2 changes nothing", {{253, real(1, 100)}, {253, real(2, 500)}}, 101, false},
      {"the kind is value2's low byte", {{253, real(0x7701, 100)}}, 101, false},
  };
  for (const Bound& c : bounds) {
    SCOPED_TRACE(c.what);
    // A new dialog per case, so a bound set by one case is not still there in the next.
    FormDialogRecord* d = Open("Bounded", 0);
    ASSERT_NE(d, nullptr);
    for (const auto& [selector, fill] : c.calls) EXPECT_EQ(On(selector, d, "vName", fill).error, 0);
    Handle name = FindVariableObjectByName(d->formContext->form, language::test::PStr("vName"));
    Handle extra = VariableObjectRecord::extraRecord::GetHandle(name);
    ASSERT_NE(extra, nullptr);
    // Uses the check that the entry itself goes through, so the test covers how the bound is
    // stored as well as that it was stored.
    EXPECT_EQ(CheckNumberLimits(c.number, extra, nullptr), c.accepted);
  }
  {
    FormDialogRecord* d = Open("Bounded", 0);
    ASSERT_NE(d, nullptr);
    // Kind 4 takes the date field of the block as the bound. The ninth is then refused and the
    // tenth, the minimum itself, is accepted.
    On(252, d, "vName", [](HostParamBlock* b) {
      b->longs[1] = 4;
      b->date = HostDate{10, 2, 2026};
    });
    Handle extra = VariableObjectRecord::extraRecord::GetHandle(
        FindVariableObjectByName(d->formContext->form, language::test::PStr("vName")));
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(CheckDateLimits(DateRecord{9, 2, 2026}, extra, nullptr)) << "before the minimum";
    EXPECT_TRUE(CheckDateLimits(DateRecord{10, 2, 2026}, extra, nullptr));
  }

  FormDialogRecord* d = Open("Bounded", 0);
  ASSERT_NE(d, nullptr);
  Handle form = d->formContext->form;
  Handle name = FindVariableObjectByName(form, language::test::PStr("vName"));
  auto text = [](const std::string& t) { return [t](HostParamBlock* b) { Text(b, t); }; };
  On(329, d, "vName", text("~A"));
  Str255 got;
  ObjectExtraRecord::filterText::Get(VariableObjectRecord::extraRecord::GetHandle(name), got);
  EXPECT_EQ(PString(got), "~A") << "329 stores the entry filter";
  On(330, d, "vName", text("###"));
  VariableObjectRecord::format::Get(name, got);
  EXPECT_EQ(PString(got), "###") << "330 stores the format";
  On(260, d, "vName", [](HostParamBlock* b) { b->byte8 = 2; });
  EXPECT_EQ(VariableObjectRecord::varOption123::Get(name), 2) << "260 sets the option";

  Rect to{120, 30, 150, 230};
  // The rectangle is passed by address in longAddresses[1]. Without one the call further down
  // answers -2.
  EXPECT_EQ(On(393, d, "bMark", [&to](HostParamBlock* b) { b->longAddresses[1] = &to; }).error, 0);
  const Rect moved =
      FormObjectRecord::GetRect(FindVariableObjectByName(form, language::test::PStr("bMark")));
  EXPECT_EQ((std::vector<SInt16>{moved.top, moved.left, moved.bottom, moved.right}),
            (std::vector<SInt16>{120, 30, 150, 230}));
  EXPECT_EQ(On(393, d, "bMark").error, -2) << "no rectangle";

  // 428 selects in the focused enterable object; 405 names the object that
  // had the focus when the event began.
  auto* control = dynamic_cast<VFormObject_Control*>(VFormObject::OfRecord(name));
  ASSERT_NE(control, nullptr);
  ASSERT_NE(control->GetTextFrame(), nullptr);
  control->GetTextFrame()->SetMacText(reinterpret_cast<const UInt8*>("abcdef"), 6, false);
  // The focus is set by hand, since no window event has given it to the field. 428 has no name to
  // go by and works on whatever has the focus.
  d->formContext->focusObject = name;
  On(428, d, "", [](HostParamBlock* b) {
    b->longs[1] = 1;
    b->longs[2] = 4;
  });
  SInt32 start = 0, end = 0;
  control->GetTextFrame()->GetSelection(&start, &end);
  EXPECT_EQ((std::pair{start, end}), (std::pair<SInt32, SInt32>{1, 4}));
  d->formContext->focusAtEventStart = name;
  EXPECT_EQ(TextOf(On(405, d, "")), "vName");
  d->formContext->focusAtEventStart = nullptr;
  // The text area goes in with "stale" in it, so the empty answer was written by the selector and
  // is not an untouched field.
  EXPECT_EQ(TextOf(On(405, d, "", text("stale"))), "") << "no focus: empty";

  // 237 reports the last drop the form context recorded.
  PendingKeystroke& report = d->formContext->pendingKeystroke;
  // `object` is the record the drag started from and `subform` the one it ended on. The first
  // element number belongs to the source and the second to the destination.
  report.object = name;
  report.subform = FindVariableObjectByName(form, language::test::PStr("bMark"));
  report.firstElement = 2;
  report.secondElement = 5;
  report.dropPoint = Point{12, 34};
  const HostParamBlock drop = On(237, d, "");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(drop.text2)), "vName");
  EXPECT_EQ(TextOf(drop), "bMark");
  // The drop point comes back in the halves of longs[1], vertical first, the source element in
  // longs[2] and the destination element in `pointer`.
  EXPECT_EQ((std::vector<SInt32>{drop.longHalves[1][0], drop.longHalves[1][1], drop.longs[2],
                                 SInt32(drop.pointer)}),
            (std::vector<SInt32>{12, 34, 2, 5}));
  report = PendingKeystroke{};

  // 397 sizes the window, 396 answers the form's sizes.
  On(397, d, "", [](HostParamBlock* b) {
    b->longs[1] = 330;
    b->longs[2] = 190;
  });
  Rect port;
  // The port's size is the content without the frame, which is what 397 sets: 330 wide and 190
  // high.
  GetWindowPortBounds(d->formContext->windowRef, &port);
  EXPECT_EQ((std::pair{port.right - port.left, port.bottom - port.top}), (std::pair{330, 190}));
  const HostParamBlock sizes = On(396, d, "");
  EXPECT_GT(sizes.longHalves[0][0], 0);
  EXPECT_EQ(sizes.longHalves[0][1], 1) << "the width may grow";
  FormRecord::fixedHeight::Set(form, 1);
  // The answer follows the form record at the time of the call, so setting the flag after the load
  // is enough to turn the 1 into a 0.
  EXPECT_EQ(On(396, d, "").longHalves[2][1], 0) << "a fixed height may not grow";
  HostParamBlock stranger;
  int other = 0;
  // An address that is not a dialog's. The selector has to recognise this by comparing it with the
  // dialogs it knows, and then clears the sizes.
  stranger.longAddresses[0] = &other;
  stranger.longs[0] = 5;
  Call(396, &stranger);
  EXPECT_EQ(stranger.longs[0], 0) << "without a dialog all 0";
}

// Values by address (205, 206), the formula rewrite (248) and the arrays
// sorted together (518 in the process's variables, 553 in a dialog's).
void SortLineFor(HostParamBlock* b, SInt16 scope, UInt8 key, const std::string& name,
                 Handle index = nullptr) {
  // Takes the next free line of the block and counts it, so the order of the calls is the order of
  // the sort lines.
  UInt8* line = b->lines[b->lineCount++].bytes;
  std::memset(line, 0, kHostLineSize);
  // Fixed at -1 for the lines of these tests. It is copied in byte by byte like the scope, as the
  // line is a plain byte array without alignment.
  const SInt16 element = -1;
  std::memcpy(line + 2, &scope, 2);
  std::memcpy(line + 4, &element, 2);
  line[6] = key;
  // An index line carries a handle where other lines have a name, both from byte 8 on, so one
  // excludes the other and the function returns here.
  if (index != nullptr) {
    std::memcpy(line + 8, &index, sizeof index);
    return;
  }
  line[8] = UInt8(name.size());
  std::memcpy(line + 9, name.data(), name.size());
}
TEST_F(FormDialogSelectorsTest, ValuesByAddressFormulasAndArraysSortedTogether) {
  AddForm("Sorted", Buttons());
  FormDialogRecord* d = Open("Sorted", 0);
  ASSERT_NE(d, nullptr);
  // Given by address: 206 reads this value into the table, and 205 below writes one out the same
  // way.
  LangValue in = language::test::MakeLongint(42);
  EXPECT_EQ(On(206, d, "vNum", [&in](HostParamBlock* b) { b->handleOrPtr = &in; }).error, 0);
  EXPECT_EQ(On(207, d, "vNum").pointer, 42);
  On(212, d, "vText", [](HostParamBlock* b) { Text(b, "shared"); });
  LangValue out;
  On(205, d, "vText", [&out](HostParamBlock* b) { b->handleOrPtr = &out; });
  EXPECT_EQ(language::test::TextOf(out), "shared");
  // 205 hands out the variable's own handle. The caller must not dispose of it, and it is good
  // only as long as the variable keeps that value.
  EXPECT_EQ(out.handle, StoredIn(d, "vText").handle) << "the table's own handle, not a copy";
  EXPECT_EQ(On(205, d, "vText").error, -2) << "no address";
  HostVariable record;
  HostParamBlock internal;
  internal.longAddresses[0] = d;
  std::strcpy(reinterpret_cast<char*>(internal.name), "vText");
  // With the internal mark set, the address means a record of another layout, HostVariable, which
  // would need a conversion. None is installed here, so the call answers -1 and does not treat the
  // record as a LangValue.
  internal.handleOrPtr = &record;
  internal.error = 0;
  internal.internalCall = 1;
  selectors_[205](&internal);
  EXPECT_EQ(internal.error, -1) << "no conversion installed for the program's record";

  // 248 never rewrites: the language's check of tokenized code passes none.
  Handle formula = language::test::NewTextHandle("[Table 1]Field 1 + 1");
  HostParamBlock rewrite;
  rewrite.handleOrPtr = formula;
  rewrite.tableNumber = 1;
  // Preset to 9, so the 0 that comes back shows that the selector reported no change; the text of
  // the formula is compared as well.
  rewrite.longs[0] = 9;
  Call(248, &rewrite);
  EXPECT_EQ(rewrite.longs[0], 0);
  EXPECT_EQ(language::test::HandleText(formula), "[Table 1]Field 1 + 1");
  DisposeHandle(formula);

  // 518: an index line and a key line give the key's permutation; a line
  // naming no array sorts nothing and answers 52.
  VQ7Variables* process = ProcessVariableTable();
  struct Sort {
    const char* what;
    std::vector<std::string> names;  // "#": the index line
    std::vector<UInt8> keys;
    SInt16 error;
    std::vector<SInt32> index;   // elements 0 to N
    std::vector<SInt32> values;  // aKey after the call
  };
  // Key 3 sorts upwards, 5 downwards, and 0 marks a line that just follows. From 30, 10, 20 the
  // upward order takes old elements 2, 3 and 1, so the index is 0, 2, 3, 1; downward it takes 1, 3
  // and 2. Element 0 stays 0.
  const Sort sorts[] = {
      {"ascending by the key", {"#", "aKey"}, {0, 3}, 0, {0, 2, 3, 1}, {10, 20, 30}},
      {"descending by the key", {"aKey", "#"}, {5, 0}, 0, {0, 1, 3, 2}, {30, 20, 10}},
      {"a line that names no array", {"aKey", "vNothing", "#"}, {3, 0, 0}, 52, {}, {30, 10, 20}},
      {"no key sorts nothing", {"aKey"}, {0}, 0, {}, {30, 10, 20}},
  };
  for (const Sort& c : sorts) {
    SCOPED_TRACE(c.what);
    // Stored anew for each case, because the sort works in place and the next case expects 30, 10,
    // 20 again.
    PutIn(process, "aKey", language::test::MakeLongintArray({30, 10, 20}));
    PutIn(process, "vNothing", language::test::MakeLongint(1));
    // Goes in empty and is resized by the sort. For three elements it ends up with four longs, 0
    // to 3, that is 16 bytes.
    Handle index = NewHandle(0);
    HostParamBlock b;
    for (size_t i = 0; i < c.names.size(); ++i)
      SortLineFor(&b, c.names[i] == "#" ? -1 : 1, c.keys[i], c.names[i],
                  c.names[i] == "#" ? index : nullptr);
    Call(518, &b);
    EXPECT_EQ(b.error, c.error);
    if (!c.index.empty()) {
      ASSERT_EQ(GetHandleSize(index), Size(4 * c.index.size()));
      std::vector<SInt32> got(c.index.size());
      std::memcpy(got.data(), *index, 4 * got.size());
      EXPECT_EQ(got, c.index) << "a permutation of 0 to N";
    }
    LangValue key;
    ASSERT_TRUE(process->GetValue(language::test::PStr("aKey"), &key, nullptr, nullptr, nullptr));
    EXPECT_EQ((std::vector<SInt32>{GetLongintArrayElement(&key, 1), GetLongintArrayElement(&key, 2),
                                   GetLongintArrayElement(&key, 3)}),
              c.values);
    DisposeHandle(index);
  }

  // 553 sorts the dialog's arrays, parallel ones alongside, and leaves the
  // process's arrays of the same names alone.
  On(331, d, "aNames");
  SInt32 next = 1;
  for (const char* t : {"Cid", "Ann", "Bea"})
    On(229, d, "aNames", [t, &next](HostParamBlock* b) {
      b->longs[1] = next++;
      Text(b, t);
    });
  On(239, d, "aAges");
  for (SInt32 v : {3, 1, 2})
    On(240, d, "aAges", [v](HostParamBlock* b) {
      b->longs[1] = 0;
      b->longs[2] = v;
    });
  // An array of the same name in the process's table. Its first element must still be "z" after
  // the dialog's array has been sorted.
  PutIn(process, "aNames", language::test::MakeTextArray({"z", "y"}));
  HostParamBlock dialogSort;
  dialogSort.longAddresses[0] = d;
  // The names are the key and the ages follow. Cid 3, Ann 1, Bea 2 become Ann 1, Bea 2, Cid 3, so
  // the first name is Ann and the third age is 3.
  SortLineFor(&dialogSort, 1, 3, "aNames");
  SortLineFor(&dialogSort, 1, 0, "aAges");
  Call(553, &dialogSort);
  EXPECT_EQ(dialogSort.error, 0);
  EXPECT_EQ(TextOf(On(218, d, "aNames", [](HostParamBlock* b) { b->longs[1] = 1; })), "Ann");
  EXPECT_EQ(On(219, d, "aAges", [](HostParamBlock* b) { b->longs[1] = 3; }).longs[2], 3);
  LangValue processNames;
  ASSERT_TRUE(
      process->GetValue(language::test::PStr("aNames"), &processNames, nullptr, nullptr, nullptr));
  Str255 first;
  GetTextArrayElement(&processNames, 1, first, 80);
  EXPECT_EQ(PString(first), "z") << "the process's array is not the dialog's";
  HostParamBlock stranger;
  int other = 0;
  stranger.longAddresses[0] = &other;
  SortLineFor(&stranger, 1, 3, "aNames");
  Call(553, &stranger);
  // With an address that names no dialog nothing is sorted, and the sort does not fall back on the
  // process's variables.
  EXPECT_EQ(stranger.error, -1);
}

// ---- the program's alerts on the application's forms (AlertForms.h)

// What the question's callback saw of the alert's form while it waited.
struct AlertSeen {
  std::string form;
  std::string message;
  std::string entry;
  // Counts the calls, so a test can tell a question that was not asked from one asked with empty
  // texts.
  size_t questions = 0;
};

// Runs the program's alerts through real forms. It installs RunAlertForm as the shell's hook and
// allows dialogs for the process; without either one the shell asks its question directly. The
// forms are looked up under the names the alerts use, and ExpectAlert looks into the running form
// while the question is open.
class AlertFormTest : public FormDialogToolkitTest {
 protected:
  void SetUp() override {
    FormDialogToolkitTest::SetUp();
    // Installed after the base fixture, so the resources and form reader that the alert's form
    // needs are ready first.
    shell::CurrentAlertFormHooks().runAlertForm = RunAlertForm;
    process_.dialogsAllowed = 1;
    // One font for all families keeps the drawn text the same wherever the tests run, which a
    // comparison of images needs.
    platform::sim::DrawEveryFamilyWithTestFont(true);
  }
  void TearDown() override {
    platform::sim::DrawEveryFamilyWithTestFont(false);
    shell::CurrentAlertFormHooks().runAlertForm = nullptr;
    FormDialogToolkitTest::TearDown();
  }

  // Expects one question from the form; the answer is given after the
  // callback read the dialog's variables and, with a golden name, matched
  // the dialog's window with it.
  void ExpectAlert(platform::QuestionKind kind, const std::string& form, platform::Answer answer,
                   AlertSeen* seen, const std::string& golden = "") {
    // The callback copies its arguments but `seen` is a pointer, so the structure must live until
    // the question has been asked.
    platform::sim::ExpectQuestionCall(kind, form, [=](const platform::Question& q) {
      ++seen->questions;
      seen->form = q.source;
      // The form can be reached only while it runs. The variables are therefore copied out here;
      // after the command has returned, the dialog and its table are gone.
      FormDialogRecord* d = RunningAlertForm();
      EXPECT_NE(d, nullptr);
      // The answer is given even without a form, so the command under test can finish and the
      // failure above is what gets reported.
      if (d == nullptr) return answer;
      Str255 text;
      GetFormDialogText(d, kAlertMessageVariable, text);
      seen->message = PString(text);
      GetFormDialogText(d, kAlertEntryVariable, text);
      seen->entry = PString(text);
      if (!golden.empty())
        platform::draw::test::ExpectPortMatchesGoldenTiles(
            GetWindowPort(d->formContext->windowRef), golden, "forms/entry/ui/testdata/golden");
      return answer;
    });
  }
};

TEST_F(AlertFormTest, TheRequestRunsOnItsFormWithItsProposedText) {
  struct Case {
    const char* line;
    platform::Answer answer;
    const char* result;
    SInt32 ok;
    const char* golden;
  };
  // Cancelling gives an empty answer and OK 0, and the proposed "Bob" is dropped. Item 1 accepts
  // the proposal unchanged and sets OK to 1. Item 2 refuses just as the cancel answer does.
  const Case cases[] = {
      {"vAnswer:=Request(\"Your name?\";\"Bob\")", platform::CancelAnswer(), "", 0, ""},
      {"vAnswer:=Request(\"Your name?\";\"Bob\")", platform::ItemAnswer(1), "Bob", 1, ""},
      {"vAnswer:=Request(\"Your name?\")", platform::ItemAnswer(2), "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    platform::test::ScriptedResponder script;
    AlertSeen seen;
    ExpectAlert(platform::QuestionKind::kAlert, "Ask2", c.answer, &seen, c.golden);
    // Set to a value no dialog leaves behind, so the 0 or 1 found afterwards was written by the
    // request.
    ProcessOKValue() = 7;
    ASSERT_EQ(Run(c.line), 0);
    script.Check();
    EXPECT_EQ(seen.questions, 1u);
    EXPECT_EQ(seen.form, "Ask2");
    EXPECT_EQ(seen.message, "Your name?") << "the message is in mess0";
    EXPECT_EQ(language::test::TextOf(Get("vAnswer")), c.result);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    // The pointer to the running form must be cleared at the end, or a later question would look
    // into a dialog that has been disposed of.
    EXPECT_EQ(RunningAlertForm(), nullptr) << "the form is gone";
    EXPECT_EQ(process_.useApplicationForms, 0);
  }
}

TEST_F(AlertFormTest, MessagesAreCutAsTheirFormsShowThem) {
  // A 300-character message shows its first 255 characters, a request's its
  // first 80; an alert leaves OK, a confirmation answered with its accept
  // button sets it.
  Put("vLong", language::test::MakeText(std::string(300, 'm')));
  const std::string quoted = "vLong";
  struct Case {
    std::string line;
    const char* form;
    platform::Answer answer;
    size_t shown;
    SInt32 ok;
  };
  // The message has 300 characters. Alert and confirmation show 255 of them, the request 80. ALERT
  // leaves OK at the 7 set before, while the others set it to 0 or 1 by the answer.
  const Case cases[] = {
      {"ALERT(" + quoted + ")", "runAlert", platform::ItemAnswer(1), 255, 7},
      {"CONFIRM(" + quoted + ")", "doconfirm", platform::ItemAnswer(1), 255, 1},
      {"CONFIRM(" + quoted + ")", "doconfirm", platform::CancelAnswer(), 255, 0},
      {"vAnswer:=Request(" + quoted + ")", "Ask2", platform::CancelAnswer(), 80, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    platform::test::ScriptedResponder script;
    AlertSeen seen;
    ExpectAlert(platform::QuestionKind::kAlert, c.form, c.answer, &seen);
    ProcessOKValue() = 7;
    ASSERT_EQ(Run(c.line), 0);
    script.Check();
    // The expected text is made from the count, so both the length and the content are compared.
    EXPECT_EQ(seen.message, std::string(c.shown, 'm'));
    EXPECT_EQ(ProcessOKValue(), c.ok);
  }
}

TEST_F(AlertFormTest, TheProgramsAlertsRunOnTheirFormsWithTheirQuestions) {
  struct Case {
    const char* form;
    std::function<bool()> run;
    platform::Answer answer;
    bool accepted;
  };
  // Calls the shell's functions directly and not through a method line. ShowAlert has no result,
  // so its row answers true by itself and tests just the form and the question.
  const Case cases[] = {
      {"attention",
       [] {
         shell::ShowAlert(language::test::PStr("Disk full"));
         return true;
       },
       platform::ItemAnswer(1), true},
      {"daccord",
       [] { return shell::ShowConfirmDialog(nullptr, language::test::PStr("Delete all?")); },
       platform::ItemAnswer(1), true},
      {"daccord",
       [] { return shell::ShowConfirmDialog(nullptr, language::test::PStr("Delete all?")); },
       platform::CancelAnswer(), false},
      {"areyousur", [] { return shell::AskAreYouSure(nullptr); }, platform::ItemAnswer(1), true},
      {"areyousur", [] { return shell::AskAreYouSure(nullptr); }, platform::CancelAnswer(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    platform::test::ScriptedResponder script;
    AlertSeen seen;
    ExpectAlert(platform::QuestionKind::kAlert, c.form, c.answer, &seen);
    EXPECT_EQ(c.run(), c.accepted);
    script.Check();
    EXPECT_EQ(seen.questions, 1u);
    // Checked after each alert, since the cases follow one another and each needs to start without
    // a running form.
    EXPECT_EQ(RunningAlertForm(), nullptr);
  }

  // A refusal's alert shows its message in mess0.
  platform::test::ScriptedResponder script;
  AlertSeen seen;
  ExpectAlert(platform::QuestionKind::kAlert, "attention", platform::ItemAnswer(1), &seen);
  shell::ShowAlert(language::test::PStr("The value must be at most 100."));
  script.Check();
  EXPECT_EQ(seen.message, "The value must be at most 100.");
}

TEST_F(AlertFormTest, WithoutFormDialogsTheQuestionIsAskedDirectly) {
  // A process that may not run form dialogs, and the hook left empty, ask
  // the landed question: no form opens.
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    process_.dialogsAllowed = allowed ? 1 : 0;
    // The two passes take away one condition each: first the process may not run dialogs although
    // the hook is set, then it may but the hook is empty. TearDown clears the hook in any case.
    if (allowed) shell::CurrentAlertFormHooks().runAlertForm = nullptr;
    platform::test::ScriptedResponder script;
    // Starts as true and is set by the callback, so false afterwards proves both that the question
    // was asked and that no form was running then.
    bool formOpen = true;
    platform::sim::ExpectQuestionCall(platform::QuestionKind::kAlert, "Ask2",
                                      [&](const platform::Question&) {
                                        formOpen = RunningAlertForm() != nullptr;
                                        // The typed text travels in the answer itself here, as
                                        // there is no form with an entry variable to read it from.
                                        return platform::Answer{noErr, 1, "Zed"};
                                      });
    ASSERT_EQ(Run("vAnswer:=Request(\"Your name?\")"), 0);
    script.Check();
    EXPECT_FALSE(formOpen);
    EXPECT_EQ(language::test::TextOf(Get("vAnswer")), "Zed");
    EXPECT_EQ(ProcessOKValue(), 1);
  }
}

}  // namespace
}  // namespace forms
