// The form window's handler over real methods: each method, tokenized from
// text, appends its name and the event it saw to the interprocess variable
// vLog, so a case reads which form events an event raised, in order. The
// window is a framework window on the simulated screen; time is the manual
// clock and the mouse the simulated one.
#include "forms/entry/ui/FormWindowEventHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TableState.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/ShortcutKeysAndFonts.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormDialogRecord.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/FormSaveEvent.h"
#include "forms/entry/ui/FormWindowGeometry.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormLayoutServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/FrameworkTestFixture.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/ui/FormChoiceCommands.h"
#include "language/commands/ui/RecordEntryCommands.h"
#include "language/commands/ui/UiCommands.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodResources.h"
#include "language/core/TableFormRefs.h"
#include "language/core/VariableAccess.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {
namespace {

using test::BuildForm;
using test::Obj;

// Gives the mask bit of form event n, as in Bit(4) = 16 for the click event. n must stay below 32,
// because a 32-bit word cannot be shifted further. Events from 32 up live in a second mask word,
// which is why the hover test passes Bit(35 - 32) for event 35.
constexpr UInt32 Bit(int n) { return UInt32(1) << n; }

// What the probe objects were told, in order, by name.
std::string gCalls;

// A plain object that writes down the operations the handler reaches it
// through and otherwise behaves as the base does.
class Probe : public VFormObject {
 public:
  // Asks for idle calls, so a probe's "idle" entry shows that the handler reached its idle pass.
  // The activation cases depend on it: they expect "A:idle;" after every activation entry.
  Probe(VFormContext* context, Handle record, SInt32 page) : VFormObject(context, record, page) {
    wantsIdle = true;
  }
  // The "!" suffix marks a call that came from a real activate event, so "active!" and "active"
  // tell activateEvt apart from the internal activation type in one string comparison.
  void SetFocusActive(bool active, bool isActivateEvent) override {
    Note(std::string(active ? "active" : "inactive") + (isActivateEvent ? "!" : ""));
  }
  // Only records the call. The deferred-work test searches gCalls for "select" to prove that a
  // dropped selection never reaches an object.
  void SetSelection(SInt32 start, SInt32 end) override {
    Note("select" + std::to_string(start) + "-" + std::to_string(end));
  }
  void MouseWheel(const EventRecord&) override { Note("wheel"); }
  // A click raises the click event with the marks cleared, as a button's
  // does.
  void Click(const VClic&) override {
    // The entry is written before the event runs, because the object's method may close the
    // window. Note reads the name from the object's record, which must not be touched after such a
    // close. The result of the event is dropped, since the tests read the log instead.
    Note("click");
    (void)RunObjectEvent(4, 1);
  }
  void Idle() override { Note("idle"); }

 private:
  // Appends "name:what;", for example "A:click;". The record's name is a Pascal string: name[0]
  // holds the length and the text starts at name[1], so the std::string is built from pointer and
  // length and needs no terminating zero.
  void Note(const std::string& what) {
    Str255 name;
    FormObjectRecord::name::Get(GetObjectRecord(), name);
    gCalls += std::string(reinterpret_cast<const char*>(name + 1), name[0]) + ":" + what + ";";
  }
};

// Has the signature of a factory maker, so it can be stored in the makers table. The new object is
// handed over to the caller.
VFormObject* MakeProbe(VFormContext* context, Handle record, SInt32 page) {
  return new Probe(context, record, page);
}

class FormWindowTest : public test::FormWindowFixture {
 protected:
  // The fixture's own set-up runs first and the probe makers go in afterwards, so nothing in that
  // set-up can replace them. gCalls is a global that outlives each test, so it has to be emptied
  // here. A test that needs real controls puts another maker in after this.
  void SetUp() override {
    FormWindowFixture::SetUp();
    // Plain objects and controls alike are probes here.
    FormObjectFactory().makers[size_t(FormObjectClass::kPlain)] = MakeProbe;
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeProbe;
    gCalls.clear();
  }

  SInt16 StoreMethod(const std::vector<std::string>& text) {
    return language::test::StorePackMethod(text);
  }
  // A method that logs its name and event, then runs `extra`.
  SInt16 Logger(const std::string& name, const std::vector<std::string>& extra = {}) {
    // For the name "A" this builds the line <>vLog:=<>vLog+"A"+VALUE AS TEXT(FORM EVENT)+";",
    // which adds "A4;" when event 4 runs the method. The logging line comes first, so the entry is
    // there even when a later line fails, as 1+"a" does, or closes the window.
    std::vector<std::string> text = {"<>vLog:=<>vLog+\"" + name +
                                     "\"+VALUE AS TEXT(FORM EVENT)+\";\""};
    text.insert(text.end(), extra.begin(), extra.end());
    return StoreMethod(text);
  }
  // Empties both records of what happened: the interprocess variable the methods write and the
  // string the probes write. Tests call it after Open, since opening already leaves entries such
  // as "A1;F1;".
  void ClearLog() {
    ClearLogVariable();
    gCalls.clear();
  }

  // A shown window with its form loaded and opened through event 16. The
  // window's content is 200 x 100 at (50, 40) on the screen.
  saisierec* Open(const std::vector<std::vector<Obj>>& pages, UInt32 formMask, SInt16 formMethod,
                  bool withScrollBars = false) {
    // The order matters: the context gets its pages and event mask, then its form method, then its
    // window, and the open event comes last. A form method set after that event would miss the
    // load event. A method id of 0 leaves the form without a method. The fixture's contexts list
    // keeps the context, so a caller must not delete it.
    saisierec* context = NewFormContext(openTable, pages, withScrollBars, formMask);
    if (formMethod != 0) {
      context->formMethodId = formMethod;
      context->formMethod =
          language::LoadMethodResource(formMethod, &context->formMethodLines, nullptr);
    }
    AttachWindow(context, withScrollBars);
    Send(context, kFormEventOpenForm);
    return context;
  }
  // A shown, registered window for the context, its content 200 x 100.
  static void AttachWindow(saisierec* context, bool withScrollBars) {
    // Also used without Open by the refused form's test, which must set the form index and the
    // client number itself before it sends the open event.
    ShowFormWindow(context, withScrollBars, false);
    context->withScrollBars = withScrollBars ? 1 : 0;
  }
  static UInt32 WindowMessage(saisierec* context) { return WindowToMessage(context->windowRef); }
  // A point of the last opened window's content, in global coordinates.
  Point Global(SInt16 v, SInt16 h) {
    // Works from contexts.back(), so with several contexts the points belong to the newest one.
    // The arguments are in the order vertical, horizontal: Global(20, 50) lies 20 below the
    // content's top and 50 right of its left edge.
    const Rect content = Content(contexts.back());
    return Point{SInt16(content.top + v), SInt16(content.left + h)};
  }
  SInt32 TableNumberOf() { return table.TableNumber(); }
  // Walks the page's chain of records from its first one. The index counts from 0, so
  // Object(context, 1, 0) is the first object of page 1. Page 0 holds the shared objects. There is
  // no check for the chain's end, so the index must be within the page.
  VFormObject* Object(saisierec* context, SInt32 page, int index) {
    Handle r = FormRecord::PageFirst(context->form, page);
    for (int i = 0; i < index; ++i) r = FormObjectRecord::next::GetHandle(r);
    return VFormObject::OfRecord(r);
  }

  // The table Open shows its forms on.
  TableStructure* openTable = &table;
};

// The form events the handler's tests watch: load, outside call,
// activation, deactivation, unload, timer and resize.
constexpr UInt32 kWatched = Bit(1) | Bit(10) | Bit(11) | Bit(12) | Bit(24) | Bit(27) | Bit(29);

// Covers one life of a window's form. The logs also fix the order in which both methods see an
// event: the object's first, then the form's, so "A1;F1;" on loading and "A24;F24;" on closing.
// Event 29 shows up for the form alone because the object's mask does not take it.
TEST_F(FormWindowTest, OpeningLoadsTheFormInstallsTheProceduresAndRaisesTheLoadEvent) {
  const SInt16 a = Logger("A"), f = Logger("F");
  saisierec* context =
      Open({{}, {{"A", 10, 10, 30, 60, kVariableObject, 0, a, Bit(1) | Bit(24)}}}, kWatched, f);
  // The size check at the open fits the form's area (its content) to the
  // window and reports it after the event.
  EXPECT_EQ(Log(), "A1;F1;F29;");
  EXPECT_EQ(context->live, 1);
  EXPECT_EQ(context->closeRequested, 0);
  EXPECT_EQ(context->eventNesting, 0);
  shell::WindowListEntry* entry = nullptr;
  ASSERT_TRUE(shell::GetWindowListEntry(context->windowRef, &entry, false));
  // The window list entry is how code that knows only the window finds the form: it holds the
  // context as attached object and as the data for the window's procedures. Closing has to undo
  // each of these, or the window would keep pointing to a form that is gone.
  EXPECT_EQ(entry->attachedObject, context);
  EXPECT_EQ(entry->updateProc, &FormWindowUpdateProc);
  EXPECT_EQ(entry->eventData, context);
  EXPECT_TRUE(FormContextIsDialog(context) == false);

  ClearLog();
  Send(context, kFormEventCloseForm);
  EXPECT_EQ(Log(), "A24;F24;");
  ASSERT_TRUE(shell::GetWindowListEntry(context->windowRef, &entry, false));
  EXPECT_EQ(entry->attachedObject, nullptr) << "the previous attached object is back";
  EXPECT_EQ(entry->updateProc, nullptr);
  EXPECT_EQ(entry->eventProc, nullptr);
}

// One table over the internal types: what each raises and what it leaves.
TEST_F(FormWindowTest, EachInternalTypeActsAsItsTableSays) {
  // Both methods are stored once and shared by the cases, while each case opens a window of its
  // own, so a state left by one type cannot hide a mistake in the next.
  const SInt16 a = Logger("A"), f = Logger("F");
  struct Case {
    UInt16 type;
    UInt32 message;
    UInt16 modifiers;
    void (*before)(saisierec* c);
    std::string log;
    void (*after)(saisierec* c, const EventRecord& e);
  };
  // These two stand in where a case needs no preparation or no further check, so the loop can call
  // both functions without testing for null.
  auto nothing = [](saisierec*) {};
  auto noCheck = [](saisierec*, const EventRecord&) {};
  const std::vector<Case> cases = {
      {kFormEventCloseForm, 0, 0, nothing, "A24;F24;",
       [](saisierec* c, const EventRecord&) { EXPECT_EQ(c->timerPeriod, 0); }},
      {kFormEventIdle, 0, 0, [](saisierec* c) { c->timerPeriod = -1; }, "F27;", noCheck},
      {kFormEventIdle, 0, 0,
       [](saisierec*) { shell::CurrentProcessRecord()->pendingOutsideCall = 1; }, "F10;",
       [](saisierec*, const EventRecord&) {
         // The flag must be down when the event returns. If it stayed up, each later idle pass
         // would raise event 10 again for a single outside call.
         EXPECT_EQ(shell::CurrentProcessRecord()->pendingOutsideCall, 0) << "raised once";
       }},
      {kFormEventCheckRecord, 7, 0, nothing, "",
       [](saisierec*, const EventRecord& e) { EXPECT_EQ(e.message, 0u) << "may be saved"; }},
      {20, 0, 0, [](saisierec* c) { c->invalidateWindow = 1; }, "",
       [](saisierec* c, const EventRecord&) {
         // Type 20 has no work of its own here, so the case isolates the common steps. The request
         // flag is taken down and turned into a pending update of the window; the drawing itself
         // is left to the update event.
         EXPECT_EQ(c->invalidateWindow, 0) << "only the common steps";
         EXPECT_TRUE(shell::WindowHasPendingUpdate(c->windowRef));
       }},
      {20, 0, 0,
       [](saisierec* c) {
         c->pendingKeystroke.pending = 1;
         c->pendingKeystroke.object = FormRecord::PageFirst(c->form, 1);
       },
       "A16;",
       [](saisierec* c, const EventRecord&) {
         // The keystroke report raises event 16 for the recorded object. Only "A16;" is expected
         // because the object's mask has that bit and kWatched does not.
         EXPECT_EQ(c->pendingKeystroke.pending, 0) << "the keystroke report runs once";
         EXPECT_EQ(c->pendingKeystroke.running, 0);
       }},
      {kFormEventLoadRecord, 0, 0, [](saisierec* c) { c->closeRequested = 1; }, "A1;F1;",
       [](saisierec* c, const EventRecord&) { EXPECT_EQ(c->closeRequested, 0); }},
      {kFormEventUnloadRecord, 0, 0, nothing, "A24;F24;", noCheck},
      {kFormEventClearMarks, 0, 0, nothing, "", noCheck},
      {kFormEventLeaveDialog, 0, 0, nothing, "", noCheck},
      {kFormEventOutsideCall, 0, 0,
       [](saisierec*) { shell::CurrentProcessRecord()->pendingOutsideCall = 1; }, "F10;",
       [](saisierec*, const EventRecord&) {
         EXPECT_EQ(shell::CurrentProcessRecord()->pendingOutsideCall, 0);
       }},
      {kFormEventAcceptEntry, 0, 0, nothing, "",
       [](saisierec*, const EventRecord& e) { EXPECT_EQ(e.message, 1u); }},
      // The window grew; unlisted, it may follow at once (a listed one waits
      // for its owner to be a running, shown process).
      {kFormEventSizeChanged, 0, 0,
       [](saisierec* c) {
         shell::UnregisterAppWindow(c->windowRef);
         SizeWindow(c->windowRef, 240, 130, false);
       },
       "F29;", [](saisierec* c, const EventRecord&) { EXPECT_EQ(c->resizePending, 0); }},
      {kFormEventMenuChoice, 444 * 65536 + 3, 0, nothing, "",
       [](saisierec* c, const EventRecord&) { EXPECT_EQ(c->lastMenu444Choice, 444 * 65536 + 3); }},
      {kFormEventApplyPending, 0, 0, nothing, "",
       [](saisierec* c, const EventRecord&) {
         EXPECT_EQ(c->focusObject, FormRecord::PageFirst(c->form, 1))
             << "no pending focus: the focus stays on the first object";
         EXPECT_EQ(c->currentPage, 1);
       }},
      {kFormEventActivation, 0, 1, nothing, "", noCheck},
      {kFormEventWheel, 3, 0, nothing, "", noCheck},
      {kFormEventCommand, 'QUIT', 1, nothing, "",
       [](saisierec* c, const EventRecord&) {
         // The quit request is global, so it is taken back at the end of this check. Left at 1, it
         // would also reach the window of the case that follows.
         EXPECT_EQ(shell::AppGlobals().quitRequested, 1);
         EXPECT_EQ(c->closeRequested, 1) << "the window opened before the quit closes";
         EXPECT_EQ(c->cancelled, 1);
         shell::AppGlobals().quitRequested = 0;
       }},
      {kFormEventFormClosing, 0, 0, nothing, "", noCheck},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    saisierec* context =
        Open({{}, {{"A", 10, 10, 30, 60, kVariableObject, 0, a, Bit(1) | Bit(16) | Bit(24)}}},
             kWatched, f);
    c.before(context);
    ClearLog();
    EventRecord e = Event(c.type, c.message, c.modifiers);
    // The message of an activation names the window, which does not exist yet when the table of
    // cases is built, so it is filled in here.
    if (c.type == kFormEventActivation) e.message = WindowMessage(context);
    FormWindowEventHandler(context, &e);
    EXPECT_EQ(Log(), c.log);
    // Holds for every type: once the outermost handler call returns, no form event counts as
    // running and the process's current input context is null again, as it was before the call.
    EXPECT_EQ(context->eventNesting, 0);
    EXPECT_EQ(shell::CurrentProcessRecord()->currentInputFormContext, nullptr);
    c.after(context, e);
  }
}

// The form takes event 1 only and is asked for event 27. The call has to answer 0 before it sets
// anything up. With the current port set to null and a narrow clip left in the window's port, an
// early port or clip change would show up in the comparison at the end.
TEST_F(FormWindowTest, AFormEventNoMaskTakesRunsNothingAndTouchesNeitherClipNorNesting) {
  const SInt16 a = Logger("A"), f = Logger("F");
  saisierec* context =
      Open({{}, {{"A", 10, 10, 30, 60, kVariableObject, 0, a, Bit(1)}}}, Bit(1), f);
  ClearLog();
  SetPortWindowPort(context->windowRef);
  const Rect narrow{1, 2, 3, 4};
  ClipRect(&narrow);
  GrafPtr port = nullptr;
  GetPort(&port);
  // The port is put aside above and set again after the call, because GetClip reads the clip of
  // the current port.
  SetPort(nullptr);
  EXPECT_EQ(RunObjectAndFormEvent(context, 27, 0, Object(context, 1, 0), nullptr, true), 0);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(context->eventNesting, 0);
  SetPort(port);
  RgnHandle clip = NewRgn();
  GetClip(clip);
  Rect box;
  GetRegionBounds(clip, &box);
  DisposeRgn(clip);
  EXPECT_TRUE(EqualRect(&box, &narrow));
}

// One window is already on the process's stack when the form loads, so the depth at load is 1. The
// method pushes two more, which makes 3, and the handler then takes the stack back to 2. The mask
// holds only event 10, so the method does not run while the form opens.
TEST_F(FormWindowTest, AMethodThatPushesWindowsFindsTheStackUnwoundToOneAboveItsDepthAtLoad) {
  const SInt16 f =
      Logger("F", {"$w:=OPEN WINDOW(10;10;100;100)", "$w:=OPEN WINDOW(20;20;120;120)"});
  const Rect bounds{0, 0, 50, 50};
  const unsigned char title[1] = {0};
  WindowRef below = NewCWindow(nullptr, &bounds, title, true, 0, nullptr, false, 0);
  ASSERT_EQ(language::PushProcessWindow(below, 0, true), noErr);
  saisierec* context = Open({{}, {{"A", 10, 10, 30, 60}}}, Bit(10), f);
  EXPECT_EQ(context->windowStackDepth, 1);
  ClearLog();
  Send(context, kFormEventOutsideCall);
  EXPECT_EQ(Log(), "F10;");
  EXPECT_EQ(language::ProcessWindowStackCount(), 2) << "depth at load + 1";
}

TEST_F(FormWindowTest, AMouseDownInAFormThatDidNotLoadIsDroppedButItsTitleBarStillDrags) {
  // The context is built by hand and never gets the open event, so its form counts as not loaded
  // although the window is on the screen. It is put into contexts at once so that the fixture's
  // clean-up covers it and Global can find its content.
  auto* context = new saisierec(&table);
  contexts.push_back(context);
  auto* window = new VFormWindow(nullptr, VWindow::kDocument, false, false, true);
  window->MoveTo(50, 40, false);
  window->ResizeTo(200, 100, false);
  window->SetVisible(true);
  context->SetFormWindow(window);
  context->windowRef = window->GetWindowRef();
  Rect before;
  GetWindowBounds(context->windowRef, kWindowContentRgn, &before);
  // The simulated drag answers with a movement of 7 down and 9 to the right. It is used by the
  // second press, 5 above the content's top, and the window's bounds must then differ by exactly
  // these amounts.
  platform::sim::CurrentTrackingAnswers().drags.push_back(Point{7, 9});
  Send(context, mouseDown, 0, 0, Global(20, 20));
  EXPECT_EQ(context->menusDirty, 1) << "dropped before the dispatch: nothing was marked";
  EXPECT_EQ(context->buttonsDirty, 0);
  Send(context, mouseDown, 0, 0, Point{SInt16(before.top - 5), SInt16(before.left + 40)});
  Rect after;
  GetWindowBounds(context->windowRef, kWindowContentRgn, &after);
  EXPECT_EQ(after.top - before.top, 7);
  EXPECT_EQ(after.left - before.left, 9);
}

TEST_F(FormWindowTest, TheCloseBoxWithoutEvent22OrACloseMethodCancels) {
  // The mask takes event 1 only and there is no form method, so nothing in the form can answer the
  // close box itself. The press must then end as a cancel: a close request with the cancelled flag
  // and the cancel action.
  saisierec* context = Open({{}, {{"A", 10, 10, 30, 60}}}, Bit(1), 0);
  ASSERT_EQ(language::PushProcessWindow(context->windowRef, 0, true), noErr);
  Rect content;
  GetWindowBounds(context->windowRef, kWindowContentRgn, &content);
  WindowRef hit = nullptr;
  Point box{SInt16(content.top - 8), SInt16(content.left + 8)};
  ASSERT_EQ(FindWindow(box, &hit), inGoAway) << "the close box's place on this screen";
  // Answers the tracking of the close box with true, meaning that the button was let go inside it.
  // Without that answer the press would not count as a close.
  platform::sim::CurrentTrackingAnswers().boxes.push_back(true);
  Send(context, mouseDown, 0, 0, box);
  EXPECT_EQ(context->closeRequested, 1);
  EXPECT_EQ(context->cancelled, 1);
  EXPECT_EQ(context->closingAction, kClosingCancel);
}

// A window remembers in endingAtCreation whether the process was already asked to end when it
// opened. The ending rule closes windows that were there before the request and spares later ones,
// so a form opened during the ending can still be used.
TEST_F(FormWindowTest, OnlyAWindowOpenedBeforeTheProcessWasAskedToEndClosesAfterItsNextEvent) {
  saisierec* before = Open({{}, {{"A", 10, 10, 30, 60}}}, 0, 0);
  shell::CurrentProcessRecord()->requestState = -5;
  saisierec* after = Open({{}, {{"A", 10, 10, 30, 60}}}, 0, 0);
  EXPECT_EQ(after->endingAtCreation, 1);
  EXPECT_EQ(after->closeRequested, 0) << "not closed at once";
  Send(before, kFormEventIdle);
  Send(after, kFormEventIdle);
  // The process gets its normal state back before the checks, so the request does not reach the
  // fixture's clean-up or a later test.
  shell::CurrentProcessRecord()->requestState = -3;
  EXPECT_EQ(before->closeRequested, 1);
  EXPECT_EQ(before->cancelled, 1);
  EXPECT_EQ(after->closeRequested, 0);
}

// Sends the same event three times and changes one obstacle each time: first a running form event,
// then a focus move, then neither. Deferred values must survive unchanged until the last pass. A
// value of -1 means that nothing is pending.
TEST_F(FormWindowTest, DeferredWorkWaitsUntilNoFormEventOfTheContextRuns) {
  saisierec* context = Open({{}, {{"A", 10, 10, 30, 60}}, {{"B", 10, 10, 30, 60}}}, 0, 0);
  ClearLog();
  context->pendingPage = 2;
  context->pendingSelStart = 5;
  context->pendingSelEnd = 2;
  // Raising the counter by hand makes the handler believe that it was called from inside a form
  // event, without needing a method that sends events.
  context->eventNesting = 1;
  Send(context, kFormEventApplyPending);
  EXPECT_EQ(context->currentPage, 1) << "inside a form event nothing deferred runs";
  EXPECT_EQ(context->pendingPage, 2);
  EXPECT_EQ(context->pendingSelStart, 5);
  context->eventNesting = 0;
  context->focusNesting = 1;
  Send(context, kFormEventApplyPending);
  EXPECT_EQ(context->currentPage, 1) << "a focus move under way keeps the page";
  EXPECT_EQ(context->pendingPage, 2);
  context->focusNesting = 0;
  Send(context, kFormEventApplyPending);
  EXPECT_EQ(context->currentPage, 2);
  EXPECT_EQ(context->pendingPage, -1);
  EXPECT_EQ(context->pendingSelStart, -1) << "a selection ending before its start is dropped";
  EXPECT_EQ(context->pendingSelEnd, -1);
  EXPECT_EQ(gCalls.find("select"), std::string::npos) << gCalls;
  // The form has pages 1 and 2, so page 9 cannot be shown. The request is still used up: the
  // current page stays 2 and the pending page goes back to -1, or the handler would try it again
  // after each event.
  context->pendingPage = 9;
  Send(context, kFormEventApplyPending);
  EXPECT_EQ(context->currentPage, 2) << "a page past the count";
  EXPECT_EQ(context->pendingPage, -1);
}

// The period must be exceeded, not just reached. With a period of 10, the passes after 0 and then
// 10 more ticks stay silent, and one more tick makes 11 and fires. Firing starts the count again,
// so the next pass is silent and 11 further ticks fire once more.
TEST_F(FormWindowTest, TheTimerFiresOnceItsPeriodHasPassedOnTheClock) {
  const SInt16 f = Logger("F");
  saisierec* context = Open({{}, {{"A", 10, 10, 30, 60}}}, Bit(27), f);
  context->timerPeriod = 10;
  // The count starts at the current tick, so the first pass of the loop measures 0 elapsed ticks
  // whatever the clock showed before.
  context->lastTimerTick = SInt32(TickCount());
  ClearLog();
  std::string seen;
  for (int step : {0, 10, 1, 0, 11}) {
    clock.AdvanceTicks(UInt32(step));
    Send(context, kFormEventIdle);
    seen += std::to_string(step) + ":" + Log() + " ";
    ClearLog();
  }
  EXPECT_EQ(seen, "0: 10: 1:F27; 0: 11:F27; ");
  context->timerPeriod = -1;
  Send(context, kFormEventIdle);
  Send(context, kFormEventIdle);
  EXPECT_EQ(Log(), "F27;F27;") << "-1 fires at every pass";
  // The wait before the next idle pass follows the timer: a period of -1 allows no wait at all, 0
  // means no timer and gives 5 ticks, and a period of 3 shortens the wait to 3.
  EXPECT_EQ(GetIdleWaitTicks(context), 0);
  context->timerPeriod = 0;
  EXPECT_EQ(GetIdleWaitTicks(context), 5);
  context->timerPeriod = 3;
  EXPECT_EQ(GetIdleWaitTicks(context), 3);
}

// The mouse goes from A at (20, 20) to B at (60, 20) and then to (90, 150), which lies in neither.
// Leaving comes before entering, so the second move logs "A36;B35;". The last move logs "B36;" and
// must clear hoveredObject, or a later pass would still take B for the object under the mouse.
TEST_F(FormWindowTest, IdleMouseMovesRaiseEnterAndLeaveOnTheObjectsAndTheObjectsGetTheirIdle) {
  const SInt16 a = Logger("A"), b = Logger("B");
  saisierec* context =
      Open({{},
            {{"A", 10, 10, 30, 60, kVariableObject, 0, a, 0, Bit(35 - 32) | Bit(36 - 32)},
             {"B", 50, 10, 70, 60, kVariableObject, 0, b, 0, Bit(35 - 32) | Bit(36 - 32)}}},
           0, 0);
  ClearLog();
  platform::sim::SetMouse(Global(20, 20), false);
  Send(context, kFormEventIdle);
  EXPECT_EQ(context->hoveredObject, Object(context, 1, 0));
  platform::sim::SetMouse(Global(60, 20), false);
  Send(context, kFormEventIdle);
  platform::sim::SetMouse(Global(90, 150), false);
  Send(context, kFormEventIdle);
  EXPECT_EQ(Log(), "A35;A36;B35;B36;");
  EXPECT_EQ(context->hoveredObject, nullptr);
}

TEST_F(FormWindowTest, ActivationTellsTheObjectsAndTheRootControlAndOnlyAnActivateEventRaises11) {
  const SInt16 f = Logger("F");
  saisierec* context = Open({{}, {{"A", 10, 10, 30, 60}}}, kWatched, f);
  // The root control is made inactive before the first case, so that its active state afterwards
  // is the work of the handler and not the state it was created in.
  ControlRef root = nullptr;
  ASSERT_EQ(CreateRootControl(context->windowRef, &root), noErr);
  (void)DeactivateControl(root);
  struct Case {
    UInt16 what;
    UInt16 modifiers;
    std::string log, calls;
    bool rootActive;
  };
  const std::vector<Case> cases = {
      {kFormEventActivation, 1, "", "A:active;A:idle;", true},
      {kFormEventActivation, 0, "", "A:inactive;A:idle;", false},
      {activateEvt, 1, "F11;", "A:active!;A:idle;", true},
      {activateEvt, 0, "F12;", "A:inactive!;A:idle;", false},
  };
  // The cases share one window and alternate between active and inactive, so each has to change
  // the state the previous one left.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.what) + "/" + std::to_string(c.modifiers));
    ClearLog();
    Send(context, c.what, WindowMessage(context), c.modifiers);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(gCalls, c.calls);
    EXPECT_EQ(IsControlActive(root), c.rootActive);
  }
}

// The page reaches down to 320 because of the object "Far", while the visible area is set to 80,
// so there is room to scroll. A wheel over A goes to A alone and leaves the scroll position at 0.
// A wheel at (50, 100), where no object lies, scrolls the form.
TEST_F(FormWindowTest, TheWheelGoesToTheObjectUnderTheMouseElseToTheScrollBars) {
  saisierec* context = Open({{}, {{"A", 10, 10, 30, 60}, {"Far", 300, 10, 320, 60}}}, 0, 0, true);
  ASSERT_NE(context->scroller, nullptr);
  // The window's size check fits the area to the window.
  context->SetAreaHeight(80);
  // The limits depend on the area's height, so they have to be worked out again after it is
  // changed and before the wheel event uses them.
  context->UpdateFormScrollLimits(true);
  ClearLog();
  Send(context, kFormEventWheel, UInt32(-1), 0, Global(20, 20));
  EXPECT_EQ(gCalls, "A:wheel;");
  EXPECT_EQ(context->scrollV, 0);
  ClearLog();
  Send(context, kFormEventWheel, UInt32(-1), 0, Global(50, 100));
  EXPECT_EQ(gCalls, "");
  EXPECT_GT(context->scrollV, 0) << "the form scrolled down";
}

// A page without any extent: nothing to scroll, nothing divides by it.
TEST_F(FormWindowTest, TheWheelOnAZeroSizedPageScrollsNothing) {
  saisierec* context = Open({{}, {{"Dot", 0, 0, 0, 0}}}, 0, 0, true);
  ASSERT_EQ(context->live, 1) << "a page with an object of no size is loaded";
  EXPECT_EQ(context->scrollHeight, 0);
  // Tries both directions and no movement at all, each once plain and once with a modifier bit
  // set. Both scroll positions are checked after each event.
  for (SInt32 delta : {3, -3, 0}) {
    Send(context, kFormEventWheel, UInt32(delta), 0, Global(20, 20));
    Send(context, kFormEventWheel, UInt32(delta), 0x0200, Global(20, 20));
    EXPECT_EQ(context->scrollV, 0);
    EXPECT_EQ(context->scrollH, 0);
  }
}

// The click method closes the form's own window: every later step of the
// handler, and the close, leave the closed form alone.
TEST_F(FormWindowTest, AClickMethodThatClosesItsOwnWindowLeavesTheHandlerTouchingNothing) {
  // The form takes events 4, 24 and 29 as well, so any step that still ran after the close would
  // add an entry. The expected log is "A4;" alone: not even the unload event follows, because
  // CLOSE WINDOW has already taken the form away.
  const SInt16 a = Logger("A", {"CLOSE WINDOW"});
  const SInt16 f = Logger("F");
  saisierec* context = Open({{}, {{"A", 10, 10, 30, 60, kVariableObject, 0, a, Bit(4) | Bit(24)}}},
                            Bit(4) | Bit(24) | Bit(29), f);
  // CLOSE WINDOW works on the process's window stack, so the form's window has to be on it for the
  // method to close this very window.
  ASSERT_EQ(language::PushProcessWindow(context->windowRef, 0, true), noErr);
  // Kept in a local variable because the window is gone by the time it is checked.
  WindowRef window = context->windowRef;
  context->resizePending = 0;
  // Gives the common steps something to do after the click. If the handler went on with the closed
  // form, this request would lead it to the window that no longer exists.
  context->invalidateWindow = 1;
  ClearLog();
  WindowRef hit = nullptr;
  ASSERT_EQ(FindWindow(Global(20, 20), &hit), inContent);
  ASSERT_EQ(hit, window);
  ASSERT_EQ(context->FindObjectAtPoint(Point{20, 20}, false), Object(context, 1, 0));
  // The press and the release lie on the same point of A, so tracking ends inside the object and
  // its click method runs.
  platform::sim::QueueMousePath({{Global(20, 20), true, 1}, {Global(20, 20), false, 1}});
  Send(context, mouseDown, 0, 0, Global(20, 20));
  EXPECT_EQ(Log(), "A4;") << "the form's own click step does not run in a closed window";
  EXPECT_EQ(gCalls, "A:click;");
  EXPECT_FALSE(IsValidWindowPtr(window));
  EXPECT_EQ(context->live, 0);
  EXPECT_EQ(context->closeRequested, 1);
  EXPECT_EQ(context->cancelled, 1);
  ClearLog();
  // A close event may still arrive for a context whose window a method has closed. With live at 0
  // it must raise nothing.
  Send(context, kFormEventCloseForm);
  EXPECT_EQ(Log(), "") << "closing a form that went away runs nothing";
}

TEST_F(FormWindowTest, OfTwoWindowsOnOneTableOnlyTheFirstClearsTheTablesBitWhenItCloses) {
  const UInt8* bits = shell::CurrentProcessRecord()->inputTableBits;
  const SInt32 table = TableNumberOf();
  // The bits run backwards through 32 bytes: table 1 is bit 1 of byte 31, and table 9 is bit 1 of
  // byte 30. Reading from the front of the array would test another table.
  auto bitSet = [&] { return (bits[31 - table / 8] >> (table % 8) & 1) != 0; };
  saisierec* first = Open({{}, {{"A", 10, 10, 30, 60}}}, 0, 0);
  EXPECT_EQ(first->tableWasOpen, 0);
  EXPECT_TRUE(bitSet());
  // The second window finds the bit already set and notes that in tableWasOpen. Its close
  // therefore leaves the bit alone, and only the first window, which set it, clears it.
  saisierec* second = Open({{}, {{"A", 10, 10, 30, 60}}}, 0, 0);
  EXPECT_EQ(second->tableWasOpen, 1);
  Send(second, kFormEventCloseForm);
  EXPECT_TRUE(bitSet()) << "the first window still shows the table";
  Send(first, kFormEventCloseForm);
  EXPECT_FALSE(bitSet());
}

// The test drawer standing for the layout objects' rectangles.
void PaintObjectRect(Handle record) {
  // Fills the object's outer rectangle with plain red, so the golden picture depends on where the
  // objects lie and not on how a real rectangle object looks.
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  const Rect r = VFormObject::OfRecord(record)->GetOuterBounds(false);
  PaintRect(&r);
}

// Page 0 is shared by the pages, so its object belongs to the picture together with those of page
// 1. The object on page 2 is there to show that a page that is not current stays undrawn.
TEST_F(FormWindowTest, AnUpdateDrawsTheFormInsideTheWindowsUpdateAndOtherWindowsOnlyEndTheirs) {
  FormLayoutServices().drawRectObject = PaintObjectRect;
  saisierec* context =
      Open({{{"Shared", 2, 2, 8, 190, kRectObject}},
            {{"A", 20, 10, 40, 60, kRectObject}, {"B", 50, 80, 90, 150, kRectObject}},
            {{"Other page", 20, 100, 40, 190, kRectObject}}},
           0, 0);
  const Rect other{0, 0, 30, 30};
  const unsigned char title[1] = {0};
  WindowRef elsewhere = NewCWindow(nullptr, &other, title, true, 0, nullptr, false, 0);
  ASSERT_TRUE(shell::RegisterAppWindow(elsewhere, 0, shell::kLayerDocument, nullptr, 0));
  // Both windows get a pending update first. The event for the other window, sent through this
  // context, must end that one and leave the form's own update waiting for its event.
  for (WindowRef w : {context->windowRef, elsewhere}) {
    Rect port;
    GetWindowPortBounds(w, &port);
    shell::AddWindowUpdateRect(w, &port);
  }
  Send(context, updateEvt, WindowToMessage(elsewhere));
  EXPECT_FALSE(shell::WindowHasPendingUpdate(elsewhere));
  EXPECT_TRUE(shell::WindowHasPendingUpdate(context->windowRef));
  Send(context, updateEvt, WindowMessage(context));
  EXPECT_FALSE(shell::WindowHasPendingUpdate(context->windowRef));
  platform::draw::test::ExpectPortMatchesGolden(
      GetWindowPort(context->windowRef), "form-window-update", "forms/entry/ui/testdata/golden");
  FormLayoutServices() = FormLayoutServicesTable{};
}

TEST_F(FormWindowTest, SplitterMovesRegisteredDuringAnEventAreTakenAfterItAndNoneDuringADrag) {
  saisierec* context = Open({{}, {{"A", 10, 10, 30, 60}}}, 0, 0);
  Handle record = FormRecord::PageFirst(context->form, 1);
  // While a drag is under way its moves must not be recorded, or they would be applied a second
  // time by the step after the event. With the flag down again the same call is recorded.
  context->splitterTracking = 1;
  RegisterSplitterMove(context, record, 3 << 16);
  EXPECT_EQ(context->slides, nullptr) << "a drag's own moves are not recorded";
  context->splitterTracking = 0;
  RegisterSplitterMove(context, record, 3 << 16);
  RegisterSplitterMove(context, record, 4 << 16);
  ASSERT_NE(context->slides, nullptr);
  // Moves are kept one per record, so two calls for the same object, first 3 and then 4 in the
  // high word, leave a single entry with the later value.
  EXPECT_EQ(context->slides->Count(), 1) << "the later move of a record replaces the earlier";
  context->eventNesting = 1;
  Send(context, kFormEventApplyPending);
  EXPECT_NE(context->slides, nullptr) << "kept while a form event runs";
  context->eventNesting = 0;
  Send(context, kFormEventApplyPending);
  EXPECT_EQ(context->slides, nullptr) << "applied and deleted after the event";
}

// The refused form must leave the context in the same state as a cancelled close: not live,
// without a form, close requested and cancelled. A second window on the same table shows that the
// refusal and the later close do not disturb what belongs to others.
TEST_F(FormWindowTest, AFormOutsideTheUsersGroupEndsAsACancelledCloseThatLaterTouchesNothing) {
  // One form in the table's list, open to a group the user is not in.
  table.formList.assign(size_t(kFormListHeadSize + kFormListEntrySize), 0);
  // Writes a form list by hand: the count 1 in the head, then one entry with a name of length 6,
  // the form id 11 and the access group 15001. Numbers in the list are big-endian, hence WriteBE16
  // instead of a plain store.
  platform::WriteBE16(table.formList.data(), 1);
  UInt8* entry = table.formList.data() + kFormListHeadSize;
  entry[0] = 6;
  std::memcpy(entry + 1, "Secret", 6);
  platform::WriteBE16(entry + kFormListEntryId, 11);
  platform::WriteBE16(entry + kFormListEntryAccessGroup, 15001);
  const UInt8* bits = shell::CurrentProcessRecord()->inputTableBits;
  const SInt32 number = TableNumberOf();
  auto bitSet = [&] { return (bits[31 - number / 8] >> (number % 8) & 1) != 0; };
  saisierec* other = Open({{}, {{"A", 10, 10, 30, 60}}}, 0, 0);
  ASSERT_TRUE(bitSet());

  auto* context = new saisierec(&table);
  contexts.push_back(context);
  context->formIndex = 1;
  AttachWindow(context, false);
  // The client number is changed for the open event only. The other window is already open at this
  // point, and the events that follow run with the normal number again.
  process_.clientNumber = 1;  // a client's process: its user is in no group
  Send(context, kFormEventOpenForm);
  process_.clientNumber = 0;
  EXPECT_EQ(context->live, 0);
  EXPECT_EQ(context->closeRequested, 1);
  EXPECT_EQ(context->cancelled, 1);
  EXPECT_FALSE(context->HasForm());
  EXPECT_EQ(shell::LanguageErrorCode(), language::commands::kErrFormRefused);
  shell::LanguageErrorCode() = 0;

  // The value stands for a menu bar that a loaded form would own. It must still be there after the
  // close event, which shows that the clean-up of a loaded form was skipped.
  context->menuBar = 77;  // would be released by the close of a loaded form
  Send(context, mouseDown, 0, 0, Global(20, 20));
  Send(context, kFormEventCloseForm);
  EXPECT_EQ(context->menuBar, 77) << "no menu bar of a form that never loaded";
  EXPECT_TRUE(bitSet()) << "the table bit belongs to the other window";
  shell::WindowListEntry* listed = nullptr;
  ASSERT_TRUE(shell::GetWindowListEntry(context->windowRef, &listed, false));
  EXPECT_EQ(listed->attachedObject, nullptr);
  EXPECT_EQ(listed->eventProc, nullptr) << "the window's own procedures are back";
  // The bit was set by this window, so it must survive the refused form's close and go away only
  // here.
  Send(other, kFormEventCloseForm);
  EXPECT_FALSE(bitSet());
}

// The accept key (Enter) and the cancel key (Escape) request the close; the
// form method sees event 4 first and REQUEST ENTRY there withdraws it.
TEST_F(FormWindowTest, TheAcceptAndCancelKeysCloseUnlessTheFormMethodRequestsEntry) {
  // REQUEST ENTRY reaches the form through this hook, which is global and is therefore set back to
  // null at the end of the test.
  language::commands::RecordEntryHooks().requestEntry = RequestEntryForRunningMethod;
  const SInt16 accepting = Logger("F");
  const SInt16 refusing = Logger("F", {"REQUEST ENTRY"});
  struct Case {
    const char* what;
    UInt32 key;
    SInt16 method;
    UInt8 closeRequested, cancelled, closingAction;
  };
  // The keys are event messages: the low byte is the character and the byte above it the key code,
  // so 0x351B is character 0x1B on key 0x35. In the refused cases only closeRequested goes back to
  // 0. The cancelled flag and the closing action keep what the key set, so code that runs later
  // must look at closeRequested first.
  const std::vector<Case> cases = {
      {"accept", 0x4C03, accepting, 1, 0, kClosingAccept},
      {"accept refused by the form method", 0x4C03, refusing, 0, 0, kClosingAccept},
      {"cancel", 0x351B, accepting, 1, 1, kClosingCancel},
      {"cancel refused by the form method", 0x351B, refusing, 0, 1, kClosingCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec* context = Open({{}, {{"A", 10, 10, 30, 60}}}, Bit(4), c.method);
    ClearLog();
    Send(context, keyDown, c.key);
    EXPECT_EQ(Log(), "F4;");
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
    EXPECT_EQ(context->closeRequested, c.closeRequested);
    EXPECT_EQ(context->cancelled, c.cancelled);
    EXPECT_EQ(context->closingAction, c.closingAction);
  }
  ClearLog();
  EXPECT_EQ(Run("REQUEST ENTRY"), 1004) << "outside a form event it still refuses";
  language::commands::RecordEntryHooks().requestEntry = nullptr;
}

// The database's own shortcuts ('KEYS' -1): command-S accepts and
// command-period cancels in either case and under caps lock; another
// modifier, or the built-in Enter and Escape, leave the window open.
TEST_F(FormWindowTest, TheDatabasesShortcutsAcceptAndCancelWhateverTheLettersCase) {
  // The words come in pairs of a character and its modifiers. Words 2 and 3 form the accept
  // shortcut and words 4 and 5 the cancel shortcut. Saving the page replaces the built-in keys, as
  // the last two cases show.
  KeysPage page;
  page.keys.words[2] = 'S';
  page.keys.words[3] = SInt16(cmdKey);
  page.keys.words[4] = '.';
  page.keys.words[5] = SInt16(cmdKey);
  ASSERT_EQ(SaveKeysPage(page), noErr);
  struct Case {
    const char* what;
    UInt32 key;
    UInt16 modifiers;
    UInt8 closeRequested, cancelled;
  };
  const Case cases[] = {
      {"command-s", 's', cmdKey, 1, 0},
      {"command-S", 'S', cmdKey, 1, 0},
      {"command-S under caps lock", 'S', cmdKey | alphaLock, 1, 0},
      {"command-period", '.', cmdKey, 1, 1},
      {"command-option-s", 's', cmdKey | optionKey, 0, 0},
      {"s alone", 's', 0, 0, 0},
      {"Enter is no longer the accept key", 0x4C03, 0, 0, 0},
      {"Escape is no longer the cancel key", 0x351B, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec* context = Open({{}, {{"A", 10, 10, 30, 60}}}, Bit(4), Logger("F"));
    ClearLog();
    Send(context, keyDown, c.key, c.modifiers);
    // Event 4 and the close request go together: a key that is not a shortcut must leave both the
    // log and the request empty.
    EXPECT_EQ(Log(), c.closeRequested ? "F4;" : "");
    EXPECT_EQ(context->closeRequested, c.closeRequested);
    EXPECT_EQ(context->cancelled, c.cancelled);
  }
  // The shortcuts belong to the database's structure and not to one window, so the default set is
  // saved again before the test ends.
  page.keys = ShortcutKeys{};
  ASSERT_EQ(SaveKeysPage(page), noErr);
}

// While the process runs one of the program's form dialogs (its context
// pushed by the toolkit), the accept key of a form window does nothing: the
// dialog's own loop owns the accept, and event 4 never reaches the form.
TEST_F(FormWindowTest, TheAcceptKeyDoesNothingWhileTheProcessRunsAFormDialog) {
  saisierec* context = Open({{}, {{"A", 10, 10, 30, 60}}}, Bit(4), Logger("F"));
  FormDialogRecord dialog;
  dialog.variables = ProcessVariableTable();
  dialog.resourceFile = CurResFile();
  FormDialogContextFrame frame;
  // Push and pop have to be paired on the same frame. Between them inFormDialog is 1, which is
  // what makes the form window ignore the key. The same key is sent again after the pop to show
  // that nothing else was in the way.
  PushFormDialogContext(&dialog, &frame);
  ASSERT_EQ(process_.inFormDialog, 1);
  ClearLog();
  Send(context, keyDown, 0x4C03);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(context->closeRequested, 0);
  PopFormDialogContext(&dialog, &frame);
  EXPECT_EQ(process_.inFormDialog, 0);
  Send(context, keyDown, 0x4C03);
  EXPECT_EQ(Log(), "F4;") << "outside the dialog the key accepts again";
  EXPECT_EQ(context->closeRequested, 1);
}

// A form without any extent whose stored maximum lies below its minimum:
// growing and zooming its window keep within the limits, the maximum raised
// to the minimum, and nothing divides by the empty page.
TEST_F(FormWindowTest, GrowAndZoomOnAZeroSizedPageWithAMaximumBelowItsMinimumStayInTheLimits) {
  saisierec* context = Open({{}, {{"Dot", 0, 0, 0, 0}}}, 0, 0, true);
  ASSERT_EQ(context->live, 1);
  // Stores limits that contradict each other, a width from 150 to 90 and a height from 80 to 40.
  // The limits read back must have each maximum at least as large as its minimum, since a size
  // clamped between crossed limits would depend on which test came last.
  FormRecord::minWidth::Set(context->form, 150);
  FormRecord::maxWidth::Set(context->form, 90);
  FormRecord::minHeight::Set(context->form, 80);
  FormRecord::maxHeight::Set(context->form, 40);
  SInt16 minW = 0, maxW = 0, minH = 0, maxH = 0;
  GetFormWindowSizeLimits(context, &minW, &maxW, &minH, &maxH);
  ASSERT_GE(maxW, minW);
  ASSERT_GE(maxH, minH);
  Rect content;
  GetWindowBounds(context->windowRef, kWindowContentRgn, &content);
  WindowRef hit = nullptr;
  const Point grow{SInt16(content.bottom - 2), SInt16(content.right - 2)};
  ASSERT_EQ(FindWindow(grow, &hit), inGrow) << "the grow box's place on this screen";
  // A grow answer packs the new height into the high word and the new width into the low word.
  // 1000 by 1000 lies far above the stored maximum, so the handler has to bring the size back
  // within the limits.
  platform::sim::CurrentTrackingAnswers().grows.push_back((SInt32(1000) << 16) | 1000);
  Send(context, mouseDown, 0, 0, grow);
  Rect port;
  GetWindowPortBounds(context->windowRef, &port);
  EXPECT_GE(port.right - port.left, minW);
  EXPECT_LE(port.right - port.left, maxW);
  EXPECT_GE(port.bottom - port.top, minH);
  EXPECT_LE(port.bottom - port.top, maxH);
  EXPECT_EQ(context->scrollV, 0);
  EXPECT_EQ(context->scrollH, 0);
  // After the resize a wheel event must still find nothing to scroll on the empty page.
  Send(context, kFormEventWheel, UInt32(-3), 0, Global(5, 5));
  EXPECT_EQ(context->scrollV, 0);
}

// ---- Control objects pressed through the window's handler.

// Buttons, check boxes and radio buttons made by the control class, pressed
// with the simulated mouse through the handler's mouse-down: the click
// methods run for a release on the control only, a momentary button is
// back to 0 afterwards, and the radio group follows the first letters.
TEST_F(FormWindowTest, ControlsPressedThroughTheHandlerRunTheirClickMethods) {
  // Replaces the probe maker set in SetUp by the real control class, before Open creates the
  // objects. A change after that would come too late for them.
  FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
  // The objects' variables through their context, as the application has
  // it, for this case only.
  struct ProviderTables {
    // Sets the hook for the time of this scope. The destructor clears it even when a failed
    // assertion leaves the test early, so later tests do not inherit it.
    ProviderTables() {
      VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
        // The provider handed in is the form context itself under another pointer type, so it is
        // cast back to ask the context for its variable table.
        return reinterpret_cast<VFormContext*>(provider)->GetVariableTable(scope);
      };
    }
    ~ProviderTables() { VariableAccessHooks().providerTable = nullptr; }
  } providerTables;
  const SInt16 b = Logger("B"), c = Logger("C"), r = Logger("R");
  saisierec* context = Open({{},
                             {{"bMark", 10, 10, 30, 60, kVariableObject, 2, b, Bit(4)},
                              {"cFlag", 10, 80, 30, 130, kVariableObject, 4, c, Bit(4)},
                              {"rOne", 40, 10, 60, 60, kVariableObject, 3, r, Bit(4)},
                              {"Rtwo", 40, 80, 60, 130, kVariableObject, 3, r, Bit(4)}}},
                            kWatched, 0);
  // Gives each object a variable named after itself, with the value 0. Without the name a control
  // would have no variable to show or change, and the checks below read their results through
  // these names.
  for (VFormObjectIterator it(context->form); it.Current() != nullptr; it.Next()) {
    Str255 name;
    FormObjectRecord::name::Get(it.Current(), name);
    VariableObjectRecord::variableName::Set(it.Current(), name);
    Put(std::string(reinterpret_cast<const char*>(name + 1), name[0]),
        language::test::MakeLongint(0));
  }
  // The second radio button starts as the chosen one, so that pressing the first has something to
  // clear. Their names begin with "r" and "R", which must count as one group.
  Put("Rtwo", language::test::MakeLongint(1));
  auto number = [&](const char* name) { return Get(name).longint; };
  struct Case {
    const char* what;
    Point press;              // window points
    std::vector<Point> path;  // held; released at the last
    std::string log;
    SInt32 mark, flag, one, two;
  };
  const Case cases[] = {
      {"a button released on it", {20, 20}, {{22, 40}}, "B4;", 0, 0, 0, 1},
      {"a button released off it", {20, 20}, {{90, 190}}, "", 0, 0, 0, 1},
      {"a check box", {20, 100}, {}, "C4;", 0, 1, 0, 1},
      {"the check box again", {20, 100}, {}, "C4;", 0, 0, 0, 1},
      {"a radio button clears its group", {50, 20}, {}, "R4;", 0, 0, 1, 0},
  };
  // The cases run in order on one window and build on each other: the check box goes from 0 to 1
  // and back to 0, and Rtwo keeps its 1 until the last case presses rOne.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ClearLog();
    // Builds the press, the path with the button held, and a release at the last point. For the
    // first case that is down at (20, 20), held at (22, 40) and up at (22, 40). With an empty path
    // the release happens where the press was.
    std::vector<platform::sim::MouseStep> steps{{Global(k.press.v, k.press.h), true, 1}};
    for (Point p : k.path) steps.push_back({Global(p.v, p.h), true, 1});
    steps.push_back({steps.back().where, false, 1});
    platform::sim::QueueMousePath(steps);
    Send(context, mouseDown, 0, 0, Global(k.press.v, k.press.h));
    EXPECT_EQ(Log(), k.log);
    EXPECT_EQ(number("bMark"), k.mark);
    EXPECT_EQ(number("cFlag"), k.flag);
    EXPECT_EQ(number("rOne"), k.one);
    EXPECT_EQ(number("Rtwo"), k.two);
  }
}

// The error a method left is shown once the event is over: the runtime
// error dialog, with the stack reserve raised to 4,000 bytes for a stack
// overflow and 0 again after; never for the codes that stop a method on
// request, in a process asked to end, or for an error the dialog already
// asked about where it was raised. Afterwards nothing is pending.
TEST_F(FormWindowTest, APendingErrorIsShownAfterTheEventWithTheStackReserveForAnOverflow) {
  // One window serves the whole table, so each case sets the process's state completely before its
  // event and clears afterwards what the event may have left.
  saisierec* context = Open({{}, {{"A", 10, 10, 30, 60}}}, 0, 0);
  struct Case {
    const char* what;
    SInt16 code;
    UInt16 event;
    SInt32 requestState;
    SInt16 askedWhereRaised;
    bool shown;
    SInt32 reserveWhileShown;
    bool leftPending;
  } cases[] = {
      {"a stack overflow", language::kStackOverflowCode, kFormEventApplyPending, -3, 0, true, 4000,
       false},
      {"a stack overflow as the interpreter keeps it", 10996, kFormEventIdle, -3, 0, true, 4000,
       false},
      {"a language error", 15, kFormEventApplyPending, -3, 0, true, 0, false},
      {"asked about where it was raised", 15, kFormEventApplyPending, -3, 15, false, 0, false},
      {"another error than the one asked about", 15, kFormEventApplyPending, -3, 12, true, 0,
       false},
      {"a quiet stop", 10001, kFormEventApplyPending, -3, 0, false, 0, false},
      {"a stop after Edit", 2001, kFormEventApplyPending, -3, 0, false, 0, false},
      {"a stop by a command", 2000, kFormEventApplyPending, -3, 0, false, 0, false},
      {"a process asked to end", 15, kFormEventApplyPending, -5, 0, false, 0, false},
      {"an update waits", 15, updateEvt, -3, 0, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::taskuser* process = shell::CurrentProcessRecord();
    // The process must be allowed to interact, so that a case without a dialog is silent because
    // of its error code or state and not because dialogs are off altogether.
    process->mayInteract = 1;
    process->requestState = c.requestState;
    process->errorAskedAbout = c.askedWhereRaised;
    shell::LanguageErrorCode() = c.code;
    // Starts at a value no case expects, so a dialog that never came up cannot be mistaken for one
    // shown with a reserve of 0.
    SInt32 reserve = -1;
    {
      platform::test::ScriptedResponder script;
      // An answer is prepared only for the cases that should show the dialog. The reserve is read
      // inside the answer because it is raised just while the dialog is up and is already 0 when
      // the event returns.
      if (c.shown)
        platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, "s_mess",
                                          [&](const platform::Question&) {
                                            reserve = language::StackReserve();
                                            return platform::CancelAnswer();
                                          });
      Send(context, c.event, c.event == updateEvt ? WindowMessage(context) : 0);
    }
    // The case with a process asked to end also leaves a close request on this window, which was
    // opened before the request. State and flags are put back so that the next case starts with an
    // open window.
    process->requestState = -3;
    context->closeRequested = 0;
    context->cancelled = 0;
    if (c.shown) {
      EXPECT_EQ(reserve, c.reserveWhileShown);
    }
    EXPECT_EQ(language::StackReserve(), 0) << "the reserve is back to 0";
    EXPECT_EQ(shell::LanguageErrorCode(), c.leftPending ? c.code : 0);
    // An error that was dealt with is remembered in lastShownFormError, even for the quiet codes
    // that brought up no dialog. An update event leaves the error pending for a later event, so
    // there is nothing to compare then.
    if (!c.leftPending) {
      EXPECT_EQ(process->lastShownFormError, c.code);
    }
    shell::LanguageErrorCode() = 0;
  }
}

// A method's error in a form event is asked about where it is raised, and
// only there: the step after the event does not ask a second time.
TEST_F(FormWindowTest, AMethodsErrorIsAskedAboutOnceNotAgainAfterTheEvent) {
  // Adding a text to a number makes the method fail after its log entry is written, so "F10;" is
  // still expected. One answer is scripted, for the dialog raised inside the method.
  const SInt16 f = Logger("F", {"$0:=1+\"a\""});
  saisierec* context = Open({{}, {{"A", 10, 10, 30, 60}}}, Bit(10), f);
  shell::CurrentProcessRecord()->mayInteract = 1;
  {
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kModalDialog, "s_mess", platform::CancelAnswer());
    Send(context, kFormEventOutsideCall);
  }
  EXPECT_EQ(Log(), "F10;");
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
}

// Table [Every] of a data file, whose subtable Lines shows in its form
// "Rows"; Rows's form method G logs. The window's form holds a subform of
// Lines on page 1.
class EveryTableWindowTest : public FormWindowTest {
 protected:
  // Borrows the set-up of another fixture as a plain member. SetUp and TearDown are not reachable
  // from outside, so Start and Stop pass them on, and the empty TestBody is needed because the
  // test base class is abstract without it.
  class EngineTables : public SelectionTest {
   public:
    void TestBody() override {}
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
  };
  static constexpr SInt16 kRowsFormId = 5001;

  // The engine must run before the window fixture and the new table are built on it. openTable is
  // then turned to the new table, so that Open shows its forms there.
  void SetUp() override {
    engine_.Start();
    FormWindowTest::SetUp();
    // A failed ASSERT in the base set-up only returns from that function, so the rest has to be
    // stopped here by hand.
    if (HasFatalFailure()) return;
    every_ = AppendTestTable(recordtest::EveryTypeTable(0), "Every");
    openTable = OpenTableStructures().Structure(every_);
    // Saves one empty record, so the table has a record 0 that the outside call test can make
    // current.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, every_), noErr);
    ASSERT_EQ(SaveNewRecord(every_), noErr);
    const test::Bytes rows =
        test::FormHead(1).Append(test::VariableItem("vRow", 0, 12, 0, "", 0, 20, 3, 0)).Step(0);
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(rows.b.data(), &h, Size(rows.b.size())), noErr);
    AddPseudoResource(h, kFormResourceType, kRowsFormId);
    std::vector<UInt8>& list = openTable->Subtable(recordtest::kLines)->formList;
    list.assign(language::kFormListHeaderSize + language::kFormListEntrySize, 0);
    platform::WriteBE16(list.data(), 1);
    UInt8* entry = list.data() + language::kFormListHeaderSize;
    // The entry holds the name with its length byte first, the form id at offset 32 and the id of
    // the form method at offset 40. The subform finds method G through this entry, so a wrong
    // offset would leave its events without a method.
    entry[0] = 4;
    std::memcpy(entry + 1, "Rows", 4);
    platform::WriteBE16(entry + 32, UInt16(kRowsFormId));
    platform::WriteBE16(entry + 40, UInt16(Logger("G")));
  }
  // Takes things down in the reverse order of SetUp. The contexts go first, while the table they
  // show still exists, then the current record, the window fixture and the engine. The list is
  // emptied after the deletes so that no dangling pointer is left in it.
  void TearDown() override {
    RecordLayerHooks().formSave = nullptr;
    for (saisierec* c : contexts) delete c;
    contexts.clear();
    UnloadCurrentRecord(every_);
    FormWindowTest::TearDown();
    engine_.Stop();
  }
  // The window's form: variable A on page 0, the subform of Lines showing
  // "Rows" on page 1.
  saisierec* OpenWithSubform(SInt16 formMethod) {
    // The subform's source and list form are filled in after the open event, so the form loads
    // with a subform that shows nothing yet. The rows' form comes into play with the event the
    // test sends next.
    saisierec* context =
        Open({{{"A", 0, 0, 10, 10, kVariableObject}}, {{"Sub", 20, 0, 80, 150, kSubformObject}}},
             Bit(10) | Bit(27), formMethod);
    Handle subform = FormRecord::PageFirst(context->form, 1);
    SubformObjectRecord::source::Set(subform, recordtest::kLines);
    const Str255 rows = {4, 'R', 'o', 'w', 's'};
    SubformObjectRecord::listFormName::Set(subform, rows);
    return context;
  }

  EngineTables engine_;
  SInt16 every_ = 0;
};

TEST_F(EveryTableWindowTest, AnOutsideCallReachesTheSubformsFormMethodsBeforeTheForms) {
  struct Case {
    const char* what;
    UInt16 event;
    SInt32 timerPeriod;
    std::string expected;
  } cases[] = {
      {"an outside call: the subform's form method, then the form's", kFormEventOutsideCall, 0,
       "G10;F10;"},
      // Only the outside call goes to the subforms' form methods.
      {"the timer: the form's alone", kFormEventIdle, -1, "F27;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lines is a subtable, so its rows belong to a record of the parent table, and that record has
    // to be current before the subform is used.
    ASSERT_EQ(GotoRecord(0, every_), noErr);
    saisierec* context = OpenWithSubform(Logger("F"));
    context->timerPeriod = c.timerPeriod;
    ClearLog();
    // For the outside call the expected order is from the inside out, "G10;F10;". The timer period
    // of -1 makes the idle pass fire at once, and there G must stay silent.
    Send(context, c.event);
    EXPECT_EQ(Log(), c.expected);
    EXPECT_EQ(context->eventNesting, 0);
  }
}

// A save through a form window's context runs the form's save event
// first: what its method stores goes into the saved record, and a method
// that fails refuses the save with its error. The engine asks for the event
// through its record hook, given the context as its VObject.
TEST_F(EveryTableWindowTest, SavingTheRecordOfAFormWindowRunsItsSaveEventFirst) {
  // The engine passes the context as an untyped pointer to its VObject part. It has to be cast
  // back to VObject first and only then to VFormContext, because a direct cast from void* would be
  // wrong if the two parts lie at different addresses.
  RecordLayerHooks().formSave = [](SInt16, void* formContext) {
    return RunFormSaveEvent(dynamic_cast<VFormContext*>(static_cast<VObject*>(formContext)));
  };
  struct Case {
    const char* what;
    UInt32 formMask;
    std::vector<std::string> onSave;
    bool saved;
    SInt32 count;  // the saved record's [Every]Count
    std::string log;
  } cases[] = {
      {"the method's change is saved",
       Bit(kFormEventSaveRecord),
       {"If (FORM EVENT=3)", "[Every]Count:=42", "End if"},
       true,
       42,
       "F3;"},
      {"a form that does not take the event", 0, {"[Every]Count:=42"}, true, 7, ""},
      {"a method that fails refuses the save",
       Bit(kFormEventSaveRecord),
       {"[Every]Count:=42", "$0:=1+\"a\""},
       false,
       0,
       "F3;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts on a fresh record with the field set to 7. The three outcomes can then be
    // told apart: 42 when the method's change is saved, 7 when the form does not take the event,
    // and no record at all when the method fails.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, every_), noErr);
    FieldValue seven;
    seven.longValue = 7;
    ASSERT_EQ(SetRecordFieldValue(*openTable, *GetTableState(every_)->record, recordtest::kLongint,
                                  seven),
              noErr);
    saisierec* context =
        Open({{}, {{"A", 0, 0, 10, 10, kVariableObject}}}, c.formMask, Logger("F", c.onSave));
    ClearLog();
    // The cast to VObject* has to match the one in the hook above, since the type is lost on the
    // way through the engine.
    const OSErr err = SaveCurrentRecord(every_, static_cast<VObject*>(context));
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(context->eventNesting, 0);
    const TableState* state = GetTableState(every_);
    if (!c.saved) {
      EXPECT_NE(err, noErr);
      // The record still has the number of a new one, so the refusal came before anything was
      // stored, although the method had already put 42 into the field.
      EXPECT_EQ(state->currentRecord, kNewCurrentRecord) << "nothing was written";
      shell::LanguageErrorCode() = 0;
      continue;
    }
    ASSERT_EQ(err, noErr);
    const SInt32 number = state->currentRecord;
    ASSERT_GE(number, 0);
    // Unloads the record and fetches it again by the number it got when saved. Without this the
    // check would read the copy still in memory and would pass even if the file held another
    // value.
    UnloadCurrentRecord(every_);
    ASSERT_EQ(GotoRecord(number, every_), noErr);
    FieldValue stored;
    ASSERT_EQ(GetRecordFieldValue(*openTable, *GetTableState(every_)->record, recordtest::kLongint,
                                  &stored),
              noErr);
    EXPECT_EQ(stored.longValue, c.count) << "read back from the data file";
  }
}

}  // namespace
}  // namespace forms
