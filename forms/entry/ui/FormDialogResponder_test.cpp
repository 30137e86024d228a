// What a form window that waits for a person asks the Responder, and how
// the answer comes back as input: forms built as records, their buttons
// controls of the real factory, the window a framework window on the
// simulated screen, the events read back from the platform queue.
#include "forms/entry/ui/FormDialogResponder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/ShortcutKeysAndFonts.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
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
#include "framework/ui/views/VKeySwitch.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/ui/RecordEntryCommands.h"
#include "language/commands/ui/UiCommands.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/MethodResources.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {
namespace {

using test::BuildForm;
using test::Obj;

// A button: its name, rectangle, display kind, standard action and title.
struct Button {
  const char* name;
  SInt16 top, left, bottom, right;
  UInt8 displayKind;
  UInt8 action;
  const char* title;
};

class FormDialogResponderTest : public test::FormWindowFixture {
 protected:
  void SetUp() override {
    FormWindowFixture::SetUp();
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
    language::commands::RecordEntryHooks().requestEntry = RequestEntryForRunningMethod;
    platform::sim::ResetEvents();
  }
  void TearDown() override {
    language::commands::RecordEntryHooks().requestEntry = nullptr;
    FormWindowFixture::TearDown();
  }

  // A shown window whose content is 300 x 150 at (50, 40), its form named
  // "Edit": a static text, then the buttons in Tab order, opened through
  // event 16 with `formMethod` (0: none) as its form method.
  saisierec* Open(const std::vector<Button>& buttons, SInt16 formMethod = 0) {
    auto* context = new saisierec(&table);
    contexts.push_back(context);
    std::vector<Obj> page = {{"label", 10, 10, 26, 80, kTextObject}};
    for (const Button& b : buttons)
      page.push_back({b.name, b.top, b.left, b.bottom, b.right, kVariableObject, b.displayKind});
    Handle form = BuildForm({{}, page});
    Handle r = FormRecord::PageFirst(form, 1);
    Handle text = NewHandle(5);
    std::memcpy(*text, "Name:", 5);
    TextObjectRecord::text::Set(r, text);
    for (const Button& b : buttons) {
      r = FormObjectRecord::next::GetHandle(r);
      VariableObjectRecord::standardAction::Set(r, b.action);
      Str255 title;
      title[0] = UInt8(std::strlen(b.title));
      std::memcpy(title + 1, b.title, title[0]);
      VariableObjectRecord::format::Set(r, title);
    }
    context->BuildFormObjects(form);
    context->form = form;
    context->formName[0] = 4;
    std::memcpy(context->formName + 1, "Edit", 4);
    context->SetCurrentPage(1);
    if (formMethod != 0) {
      context->formMethodId = formMethod;
      context->formMethod =
          language::LoadMethodResource(formMethod, &context->formMethodLines, nullptr);
    }
    ShowFormWindow(context, false, false, 300, 150);
    EventRecord open{kFormEventOpenForm, 0, 0, {0, 0}, 0};
    FormWindowEventHandler(context, &open);
    return context;
  }
  // The mouse-downs and keys posted to the platform queue, in order.
  static std::vector<EventRecord> Posted() {
    std::vector<EventRecord> events;
    EventRecord e;
    while (WaitNextEvent(everyEvent, &e, 0, nullptr))
      if (e.what == mouseDown || e.what == keyDown) events.push_back(e);
    return events;
  }
};

// The question names the form; its texts are the buttons' titles in Tab
// order, then the static texts; the default item is the default button
// (kind 28), else the first accept button; the cancel item the first cancel
// button.
TEST_F(FormDialogResponderTest, TheQuestionListsTheButtonsAndTheirRoles) {
  struct Case {
    const char* what;
    std::vector<Button> buttons;
    std::vector<std::string> texts;
    SInt32 defaultItem, cancelItem;
  };
  const std::vector<Case> cases = {
      {"a default button",
       {{"bMark", 90, 10, 110, 70, 2, 0, "Mark"},
        {"bCancel", 90, 80, 110, 150, 2, 1, "Cancel"},
        {"bOK", 90, 160, 110, 230, 28, 2, "OK"}},
       {"Mark", "Cancel", "OK", "Name:"},
       3,
       2},
      {"the first accept button, the first cancel button",
       {{"bStop", 90, 10, 110, 70, 2, 1, "Stop"},
        {"bSave", 90, 80, 110, 150, 2, 2, "Save"},
        {"bQuit", 90, 160, 110, 230, 2, 1, "Quit"},
        {"bKeep", 120, 160, 140, 230, 2, 2, "Keep"}},
       {"Stop", "Save", "Quit", "Keep", "Name:"},
       2,
       1},
      {"a value that is no button", {{"vCount", 90, 10, 110, 70, 1, 0, "###"}}, {"Name:"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec* context = Open(c.buttons);
    const platform::Question q = FormWindowQuestion(context, true);
    EXPECT_EQ(q.kind, platform::QuestionKind::kModalDialog);
    EXPECT_EQ(q.source, "Edit");
    EXPECT_EQ(q.texts, c.texts);
    EXPECT_EQ(q.defaultItem, c.defaultItem);
    EXPECT_EQ(q.cancelItem, c.cancelItem);
    EXPECT_TRUE(q.destroysData);
    EXPECT_TRUE(q.textsFromStructure);
  }
}

// An item becomes a press at the button's centre with a mouse path the
// tracking follows; a cancel answer, or an item naming no button, the
// cancel key.
TEST_F(FormDialogResponderTest, AnAnswerBecomesAClickOnItsButtonOrTheCancelKey) {
  saisierec* context = Open(
      {{"bCancel", 90, 80, 110, 150, 2, 1, "Cancel"}, {"bOK", 90, 160, 110, 230, 28, 2, "OK"}});
  const platform::Question q = FormWindowQuestion(context, false);
  ShortcutKeys keys;
  ASSERT_EQ(ReadShortcutKeys(&keys), noErr);
  const UInt32 cancelKey = UInt32(UInt16(keys.words[4]));
  struct Case {
    const char* what;
    platform::Answer answer;
    UInt16 what1;
    UInt32 message;
    Point where;
    size_t steps;
  };
  // bOK's centre: (100, 195) in the content at (50, 40).
  const Case cases[] = {
      {"the default button", platform::ItemAnswer(2), mouseDown, 0, {140, 245}, 2},
      {"the cancel button", platform::ItemAnswer(1), mouseDown, 0, {140, 165}, 2},
      {"cancelled", platform::CancelAnswer(), keyDown, cancelKey, {0, 0}, 0},
      {"no such button", platform::ItemAnswer(7), keyDown, cancelKey, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::sim::ResetInputState();
    PostFormWindowAnswer(context, q, c.answer);
    const std::vector<EventRecord> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].what, c.what1);
    EXPECT_EQ(posted[0].message & 0xFFFF, c.message);
    if (c.what1 == mouseDown) {
      EXPECT_EQ(posted[0].where.v, c.where.v);
      EXPECT_EQ(posted[0].where.h, c.where.h);
    }
    EXPECT_EQ(platform::sim::PendingMouseSteps(), c.steps);
  }
}

// A control that takes typed text, writing down the keys it gets.
class TypedInto : public VFormObject_Control {
 public:
  using VFormObject_Control::VFormObject_Control;
  bool IsEnterable() override { return true; }
  bool CanHaveFocus() override { return true; }
  bool AcceptsFocus(SInt32) override { return true; }
  bool HandleKey(const VKeySwitch& key) override {
    typed += char(key.character);
    return true;
  }
  static inline std::string typed;
};

// An answer's text is typed into the focused enterable object, key by key,
// before its button is clicked; without such an object it is not typed.
TEST_F(FormDialogResponderTest, AnAnswersTextIsTypedIntoTheFocusedObjectFirst) {
  FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = [](VFormContext* c, Handle r,
                                                                     SInt32 page) -> VFormObject* {
    return new TypedInto(c, r, page);
  };
  for (const bool focused : {true, false}) {
    SCOPED_TRACE(focused ? "a focused object" : "none focused");
    saisierec* context = Open({{"bOK", 90, 160, 110, 230, 28, 2, "OK"}});
    context->focusObject =
        focused ? FormObjectRecord::next::GetHandle(FormRecord::PageFirst(context->form, 1))
                : nullptr;
    TypedInto::typed.clear();
    PostFormWindowAnswer(context, FormWindowQuestion(context, false),
                         platform::Answer{noErr, 1, "Ann"});
    std::string order;
    for (EventRecord e : Posted()) {
      order += e.what == keyDown ? std::string(1, char(e.message & 0xFF)) : std::string("click");
      if (e.what == keyDown) FormWindowEventHandler(context, &e);
    }
    EXPECT_EQ(order, focused ? "Annclick" : "click");
    EXPECT_EQ(TypedInto::typed, focused ? "Ann" : "");
  }
}

// The press the answer posts reaches the button through the window's
// handler: the standard action runs as for a person's click.
TEST_F(FormDialogResponderTest, TheClickOfAnAnswerRunsTheButtonsAction) {
  saisierec* context = Open(
      {{"bCancel", 90, 80, 110, 150, 2, 1, "Cancel"}, {"bOK", 90, 160, 110, 230, 28, 2, "OK"}});
  PostFormWindowAnswer(context, FormWindowQuestion(context, false), platform::ItemAnswer(1));
  for (EventRecord e : Posted()) FormWindowEventHandler(context, &e);
  EXPECT_EQ(context->closeRequested, 1);
  EXPECT_EQ(context->cancelled, 1);
  EXPECT_EQ(context->closingAction, kClosingCancel);
  EXPECT_EQ(platform::sim::PendingMouseSteps(), 0u) << "the tracking took the path";
}

// The waiting step asks and counts; at the limit it asks no more and ends
// the window as cancelled: by the cancel key when the window takes it,
// else by setting the close itself (a form method that refuses the cancel
// key's event 4 too).
TEST_F(FormDialogResponderTest, AWindowStillOpenAfterThreeAnswersEndsCancelled) {
  const SInt16 refuses =
      language::test::StorePackMethod({"If (FORM EVENT=4)", "REQUEST ENTRY", "End if"});
  for (SInt16 formMethod : {SInt16(0), refuses}) {
    SCOPED_TRACE(formMethod == 0 ? "the cancel key" : "the cancel key refused");
    saisierec* context = Open({{"bOK", 90, 160, 110, 230, 28, 2, "OK"}}, formMethod);
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kModalDialog, "Edit", platform::ItemAnswer(1));
    SInt32 answers = 0;
    EXPECT_TRUE(AnswerWaitingFormWindow(context, &answers, false));
    EXPECT_EQ(answers, 1);
    script.Check();
    (void)Posted();
    answers = kFormWindowAnswerLimit;
    EXPECT_FALSE(AnswerWaitingFormWindow(context, &answers, false));
    EXPECT_EQ(platform::sim::TakeAskedQuestions().size(), 1u) << "none asked at the limit";
    EXPECT_EQ(context->closeRequested, 1);
    EXPECT_EQ(context->cancelled, 1);
    EXPECT_EQ(context->closingAction, kClosingCancel);
  }
}

}  // namespace
}  // namespace forms
