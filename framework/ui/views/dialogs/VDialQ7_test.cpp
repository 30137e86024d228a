// The form dialog class against the scripted form dialog toolkit: the order
// of its hooks in modal and modeless runs, batches, the window it asks for,
// the failure paths, callbacks for dialogs that are gone, and the handles
// and names it reads from the host.
#include "framework/ui/views/dialogs/VDialQ7.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/VDate.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/system/VEngine.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

namespace {

using hosttest::ScriptedFormToolkit;
using hosttest::ScriptedHost;
using Log = std::vector<std::string>;
using Step = ScriptedFormToolkit::Step;
using ObjectEvent = ScriptedFormToolkit::ObjectEvent;

// The text passes through a zero-filled 512-byte buffer, so what comes back ends at the first zero
// byte. The longest text the cases convert is a 255-character title, which fits with room to
// spare. Mac Roman is the same character set the cases use when they build texts from C strings.
std::string Std(const VString& s) {
  char buffer[512] = {};
  s.ToCString(buffer, sizeof buffer, kCharSetMacRoman);
  return buffer;
}

// A dialog that writes each hook it receives into a log, answers as told
// and runs an action where a case needs one.
class TestDialog : public VDialQ7 {
 public:
  TestDialog(VFrame* owner, const char* form, Log* log, bool privateVariables = true)
      : VDialQ7(owner, form, privateVariables), log_(log) {}

  // Each answer is true by default, so a case sets just the one it examines. The hooks read these
  // fields at the moment they return, so an action may still change an answer during the run.
  bool initAnswer = true, loadAnswer = true, validateAnswer = true, cancelAnswer = true;
  bool persistent = false;
  // A hook logs first, then runs its action, then reads its answer. An action in onLoad or onInit
  // can therefore act on the dialog before the run learns whether to go on.
  std::function<void(TestDialog&)> onInit, onLoad, onClose;
  std::function<void(TestDialog&, const std::string&)> onObjectEvent;

  void SaveWindowState() override { Add("SaveWindowState"); }
  void OnAccepted() override { Add("OnAccepted"); }
  bool OnCancel(const VString& name, SInt16 page) override {
    Add("OnCancel " + Std(name) + " " + std::to_string(page));
    return cancelAnswer;
  }
  bool OnValidate(const VString& name, SInt16 page) override {
    Add("OnValidate " + Std(name) + " " + std::to_string(page));
    return validateAnswer;
  }
  bool OnInit() override {
    // The state is logged before the action runs, so a setter called from onInit cannot alter the
    // number recorded here.
    Add("OnInit state " + std::to_string(GetState()));
    if (onInit) onInit(*this);
    return initAnswer;
  }
  bool OnLoad() override {
    // "hidden" also stands for a dialog without a window, because the null test comes before the
    // visibility test.
    Add(std::string("OnLoad ") +
        (GetWindow() && IsWindowVisible(GetWindow()) ? "shown" : "hidden"));
    if (onLoad) onLoad(*this);
    return loadAnswer;
  }
  void OnClose() override {
    Add("OnClose");
    if (onClose) onClose(*this);
  }
  void OnObjectEvent(const VString& name, SInt16 page) override {
    // Two routes end in this hook: an object reported by a step and event code 20 from the
    // object-event procedure. The "(value)" suffix, taken from IsInValueChanged, lets a log tell
    // them apart.
    Add("OnObjectEvent " + Std(name) + " " + std::to_string(page) +
        (IsInValueChanged() ? " (value)" : ""));
    // Nothing of the object is used after this call, because some cases delete the dialog from
    // inside the action. Code added below this line would run on a destroyed object in those
    // cases.
    if (onObjectEvent) onObjectEvent(*this, Std(name));
  }
  void OnTimer(SInt16 page) override { Add("OnTimer " + std::to_string(page)); }
  void OnResized(SInt16 page) override { Add("OnResized " + std::to_string(page)); }
  void OnNotice14(const VString& n, SInt16) override { Add("OnNotice14 " + Std(n)); }
  void OnNotice15(const VString& n, SInt16) override { Add("OnNotice15 " + Std(n)); }
  void DoUndo(SInt16 m) override { Add("DoUndo " + std::to_string(m)); }
  void DoCut(SInt16 m) override { Add("DoCut " + std::to_string(m)); }
  void DoCopy(SInt16 m) override { Add("DoCopy " + std::to_string(m)); }
  void DoPaste(SInt16 m) override { Add("DoPaste " + std::to_string(m)); }
  void DoClear(SInt16 m) override { Add("DoClear " + std::to_string(m)); }
  void DoSelectAll(SInt16 m) override { Add("DoSelectAll " + std::to_string(m)); }
  void OnMenuItem(SInt16 m, SInt16 i) override {
    Add("OnMenuItem " + std::to_string(m) + " " + std::to_string(i));
  }
  void OnKey17(const VString& n, SInt16, const VKeySwitch&) override { Add("OnKey17 " + Std(n)); }
  void OnKey28(const VString& n, SInt16, const VKeySwitch&) override { Add("OnKey28 " + Std(n)); }
  void OnClick(const VString& n, SInt16 p, SInt16 x, SInt16 y, bool ctl, bool cmd,
               bool opt) override {
    Add("OnClick " + Click(n, p, x, y, ctl, cmd, opt));
  }
  void OnPointer25(const VString& n, SInt16 p, SInt16 x, SInt16 y, bool ctl, bool cmd,
                   bool opt) override {
    Add("OnPointer25 " + Click(n, p, x, y, ctl, cmd, opt));
  }
  void OnDoubleClick(const VString& n, SInt16 p, SInt16 x, SInt16 y) override {
    Add("OnDoubleClick " + Std(n) + " " + std::to_string(p) + " " + std::to_string(x) + "," +
        std::to_string(y));
  }
  void OnOutsideCall() override { Add("OnOutsideCall"); }
  void OnActivate() override { Add("OnActivate"); }
  void OnDeactivate() override { Add("OnDeactivate"); }
  void OnDrag21(const VString& n, SInt16 p, SInt16 a, SInt16 b, SInt32 c, Handle source,
                SInt16 sourcePage, const VString& text, SInt32 d) override {
    Add("OnDrag21 " + Drag(n, p, a, b, c, source, sourcePage, text, d));
  }
  void OnDrag16(const VString& n, SInt16 p, SInt16 a, SInt16 b, SInt32 c, Handle source,
                SInt16 sourcePage, const VString& text, SInt32 d) override {
    Add("OnDrag16 " + Drag(n, p, a, b, c, source, sourcePage, text, d));
  }
  void OnSelectionChanged(const VString& n, SInt16) override {
    Add("OnSelectionChanged " + Std(n));
  }
  bool IsPersistent() override { return persistent; }

 private:
  // The log belongs to the test body and is reached by pointer. It has to be declared before the
  // dialog, and it can still be read after the dialog is deleted.
  void Add(const std::string& s) { log_->push_back(s); }
  static std::string Click(const VString& n, SInt16 p, SInt16 x, SInt16 y, bool ctl, bool cmd,
                           bool opt) {
    // A modifier adds a word only when it is set, so a plain click gives "Btn 2 15,7" and one with
    // the command key "Btn 2 15,7 cmd".
    return Std(n) + " " + std::to_string(p) + " " + std::to_string(x) + "," + std::to_string(y) +
           (ctl ? " ctl" : "") + (cmd ? " cmd" : "") + (opt ? " opt" : "");
  }
  static std::string Drag(const VString& n, SInt16 p, SInt16 a, SInt16 b, SInt32 c, Handle source,
                          SInt16 sourcePage, const VString& text, SInt32 d) {
    // The source handle is reduced to "from-dialog" or "no-dialog", since its address differs from
    // run to run and could not be compared with a fixed text.
    return Std(n) + " " + std::to_string(p) + " " + std::to_string(a) + " " + std::to_string(b) +
           " " + std::to_string(c) + (source ? " from-dialog " : " no-dialog ") +
           std::to_string(sourcePage) + " \"" + Std(text) + "\" " + std::to_string(d);
  }
  Log* log_;
};

// An owner that logs the messages it receives.
class OwnerFrame : public VFrame {
 public:
  explicit OwnerFrame(Log* log) : VFrame(nullptr, nullptr), log_(log) {}
  SInt32 HandleMessage(VFrame*, SInt32 message, intptr_t) override {
    // Owner and dialog write to the same log, which is what lets a case check where messages -998
    // and -997 fall between the dialog's own hooks.
    log_->push_back("owner " + std::to_string(message));
    return 0;
  }

 private:
  Log* log_;
};

class DialQ7Test : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    // The toolkit is built on the host, so the host comes first here and goes last in TearDown.
    // Form "Form" is registered for all cases; a case that wants a missing form names another one.
    host_ = std::make_unique<ScriptedHost>();
    toolkit_ = std::make_unique<ScriptedFormToolkit>(*host_);
    toolkit_->AddForm("Form");
  }
  void TearDown() override {
    // A step or modeless answer still waiting means a dialog stopped earlier than the script
    // expected, so leftovers fail the case even when its own checks pass.
    EXPECT_EQ(toolkit_->PendingSteps(), 0u);
    EXPECT_EQ(toolkit_->PendingModelessAnswers(), 0u);
    toolkit_.reset();
    host_.reset();
    ViewsTest::TearDown();
  }
  ScriptedHost& host() { return *host_; }
  ScriptedFormToolkit& toolkit() { return *toolkit_; }

  // Builds a step that asks the dialog to close, as accepted or cancelled. The events are
  // delivered to the object-event procedure while the step is being served, before the run looks
  // at the step's result.
  static Step Closing(const std::string& object, bool cancelled,
                      std::vector<ObjectEvent> events = {}) {
    Step s;
    s.object = object;
    s.closing = true;
    s.cancelled = cancelled;
    s.events = std::move(events);
    return s;
  }
  // Builds a step that reports an object and leaves the closing flag at its default, so the run
  // goes on to the next scripted step unless a hook ends it.
  static Step Event(const std::string& object) {
    Step s;
    s.object = object;
    return s;
  }

  std::unique_ptr<ScriptedHost> host_;
  std::unique_ptr<ScriptedFormToolkit> toolkit_;
};

// ---- Modal runs.

struct CloseCase {
  const char* name;
  Step step;
  // Holds just the middle of the log. The entries for opening and closing are the same in all rows
  // and are added in the loop.
  Log expected;
  bool accepted;
};

TEST_F(DialQ7Test, ModalRunAsksTheObjectEventThenValidateOrCancelWithTheSameNameAndPage) {
  const CloseCase cases[] = {
      {"accepting button",
       Closing("OK", false),
       {"OnObjectEvent OK 3", "OnValidate OK 3", "OnAccepted"},
       true},
      {"cancelling button",
       Closing("Cancel", true),
       {"OnObjectEvent Cancel 3", "OnCancel Cancel 3"},
       false},
      // The host's resize name reaches no hook, yet the closing still asks.
      {"resize name accepting", Closing("+++", false), {"OnValidate +++ 3", "OnAccepted"}, true},
      {"resize name cancelling", Closing("+++", true), {"OnCancel +++ 3"}, false},
      {"close box", Closing("", true), {"OnCancel  3"}, false},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    OwnerFrame owner(&log);
    {
      // The inner scope destroys the dialog before the log is compared, so entries from the
      // destructor would show up and the list of open dialogs can be checked for emptiness. The
      // owner is declared outside it and outlives the dialog.
      TestDialog dialog(&owner, "Form", &log);
      Step step = c.step;
      // Elsewhere the logs show page 1. Moving the record to page 3 during the step proves that
      // the hooks get the page as it stands after the step, and that the object event and the
      // question that follows agree on it.
      step.during = [](ScriptedFormToolkit::Record& r) { r.page = 3; };
      toolkit().AddStep(step);
      const bool accepted = dialog.Run();
      EXPECT_EQ(accepted, c.accepted);
      EXPECT_EQ(dialog.GetWindow(), nullptr);
    }
    // The owner hears -998 before OnInit and -997 after OnClose, so the two messages enclose the
    // whole run.
    Log expected = {"owner -998", "OnInit state 1", "OnLoad hidden"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expected.insert(expected.end(), {"OnClose", "owner -997"});
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(OpenDialogList()->IsEmpty());
  }
  // Every record was made, opened once, closed (363) and disposed (202).
  EXPECT_EQ(host().Count(kDialogSelClose), std::size(cases));
  // The toolkit keeps the records of destroyed dialogs, so the state of all five can be examined
  // after the loop.
  for (const auto& r : toolkit().Records()) {
    EXPECT_TRUE(r.disposed);
    EXPECT_EQ(r.opens, 1);
  }
}

TEST_F(DialQ7Test, ModalRunOpensTheNamedFormHiddenAndShowsItAfterOnLoad) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  dialog.SetWindowBounds(40, 60, 300, 200);
  bool visibleDuringStep = false;
  Step step = Closing("OK", false);
  step.during = [&](ScriptedFormToolkit::Record& r) {
    // Visibility has to be captured during the step, because the window is gone by the time Run
    // returns.
    visibleDuringStep = r.window && IsWindowVisible(r.window);
  };
  toolkit().AddStep(step);
  EXPECT_TRUE(dialog.Run());
  const auto& open = host().Last(kDialogSelOpen);
  EXPECT_TRUE(open.internal);
  EXPECT_EQ(open.CText(), "Form");
  EXPECT_EQ(open.in.longs[2], 5) << "an unset window type opens as 5";
  EXPECT_EQ(open.in.shortArgument, 1);
  EXPECT_EQ(open.in.byte8, 1) << "close box";
  EXPECT_EQ(open.in.byte9, 1) << "opened hidden";
  EXPECT_EQ(open.in.pointer, kDialogOpenMarker);
  const auto& r = toolkit().Records().front();
  // The bounds are given as left, top, width and height, while the host gets a rectangle: 60 + 200
  // gives the bottom 260 and 40 + 300 gives the right edge 340.
  EXPECT_EQ(r.openRect.top, 60);
  EXPECT_EQ(r.openRect.left, 40);
  EXPECT_EQ(r.openRect.bottom, 260);
  EXPECT_EQ(r.openRect.right, 340);
  EXPECT_TRUE(r.openedHidden);
  EXPECT_TRUE(visibleDuringStep);
  EXPECT_EQ(log[1], "OnLoad hidden");
  // The object stored in the record is the dialog itself.
  EXPECT_EQ(r.userValue, static_cast<void*>(&dialog));
  EXPECT_FALSE(r.sharesProcessVariables);
}

TEST_F(DialQ7Test, LevelsOutsideZeroToTwoOpenAtOneAndWindowKindsAreTakenAndGivenBack) {
  Log log;
  // The last argument turns off private variables, which is why the record must report shared
  // process variables at the end of the case.
  TestDialog dialog(nullptr, "Form", &log, false);
  toolkit().AddStep(Closing("OK", false));
  // The first argument is the window kind passed to the host, the second the level. Level 9 lies
  // outside 0 to 2 and is opened as 1.
  EXPECT_TRUE(dialog.Run(77, 9));
  EXPECT_EQ(host().Last(kDialogSelOpen).in.shortArgument, 1);
  const auto kinds = host().CallsOf(kDialogSelWindowKind);
  ASSERT_EQ(kinds.size(), 2u);
  // The same selector serves both directions, told apart by byte8: 0 in the first call, which
  // carries 77 and the dialog's own kind, and 1 in the second call at the end of the run.
  EXPECT_EQ(kinds[0]->in.longs[0], 77);
  EXPECT_EQ(kinds[0]->in.longs[1], SInt32(kDialogKindQ7));
  EXPECT_EQ(kinds[0]->in.byte8, 0);
  EXPECT_EQ(kinds[1]->in.byte8, 1);
  EXPECT_TRUE(toolkit().Records().front().sharesProcessVariables);
}

TEST_F(DialQ7Test, AcceptFromAHookEndsTheRunAfterTheStepWithoutValidating) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  dialog.onObjectEvent = [](TestDialog& d, const std::string& name) {
    // "Field" passes without effect and "Done" accepts. Neither step asks to close, so the end of
    // the run comes from Accept alone, and the log shows OnAccepted with no OnValidate before it.
    if (name == "Done") d.Accept();
  };
  toolkit().AddStep(Event("Field"));
  toolkit().AddStep(Event("Done"));
  EXPECT_TRUE(dialog.Run());
  EXPECT_EQ(log, (Log{"OnInit state 1", "OnLoad hidden", "OnObjectEvent Field 1",
                      "OnObjectEvent Done 1", "OnAccepted", "OnClose"}));
  const auto& end = host().Last(kDialogSelAcceptCancel);
  // The record lives until the dialog is destroyed, so its handle can still be compared after Run
  // has returned.
  EXPECT_EQ(end.in.handleOrPtr, dialog.GetHostDialog());
  EXPECT_EQ(end.in.longs[0], 1) << "value1 non-zero accepts";
}

TEST_F(DialQ7Test, CancelFromAHookEndsTheRunNotAccepted) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  // The step itself does not ask to close; the false result comes from Cancel. With no owner there
  // is no closing message, so OnClose is the last entry.
  dialog.onObjectEvent = [](TestDialog& d, const std::string&) { d.Cancel(); };
  toolkit().AddStep(Event("Stop"));
  EXPECT_FALSE(dialog.Run());
  EXPECT_EQ(host().Last(kDialogSelAcceptCancel).in.longs[0], 0) << "value1 0 cancels";
  EXPECT_EQ(log.back(), "OnClose");
}

TEST_F(DialQ7Test, ValidateOrCancelAnsweringFalseKeepsTheDialogRunning) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  int validations = 0;
  dialog.validateAnswer = false;
  dialog.onObjectEvent = [&](TestDialog& d, const std::string&) {
    // The object event comes before the validation of the same step. The first closing step counts
    // 1 and is refused; the second counts 2, turns the answer to true and is then accepted, which
    // makes two steps and two validations.
    if (++validations == 2) d.validateAnswer = true;
  };
  toolkit().AddStep(Closing("OK", false));
  toolkit().AddStep(Closing("OK", false));
  EXPECT_TRUE(dialog.Run());
  EXPECT_EQ(host().Count(kDialogSelStep), 2u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "OnValidate OK 1"), 2);
}

TEST_F(DialQ7Test, FailurePathsCloseWithoutLoadingOrShowing) {
  struct Case {
    const char* name;
    const char* form;
    bool initAnswer;
    bool loadAnswer;
    SInt16 openError;
    Log expected;
    // These count host calls. A missing form still costs one opening call but no closing call,
    // since no window came of it; a refusal in OnInit costs neither, and a refusal in OnLoad costs
    // both.
    size_t opens, closes;
  };
  const Case cases[] = {
      {"missing form",
       "Nowhere",
       true,
       true,
       0,
       {"owner -998", "OnInit state 1", "OnClose", "owner -997"},
       1,
       0},
      {"host error at opening",
       "Form",
       true,
       true,
       -108,
       {"owner -998", "OnInit state 1", "OnClose", "owner -997"},
       1,
       0},
      {"OnInit refuses",
       "Form",
       false,
       true,
       0,
       {"owner -998", "OnInit state 1", "OnClose", "owner -997"},
       0,
       0},
      {"OnLoad refuses",
       "Form",
       true,
       false,
       0,
       {"owner -998", "OnInit state 1", "OnLoad hidden", "OnClose", "owner -997"},
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Calls are counted per row, so the list must be emptied before the dialog is constructed;
    // otherwise the counts of earlier rows would add up.
    host().ClearCalls();
    toolkit().SetOpenError(c.openError);
    Log log;
    OwnerFrame owner(&log);
    bool everShown = false;
    {
      TestDialog dialog(&owner, c.form, &log);
      dialog.initAnswer = c.initAnswer;
      dialog.loadAnswer = c.loadAnswer;
      dialog.onClose = [&](TestDialog& d) {
        // Taken in OnClose, the last hook of the run. A row whose window was never made gives
        // false through the null test.
        everShown = d.GetWindow() && IsWindowVisible(d.GetWindow());
      };
      EXPECT_FALSE(dialog.Run());
      // The window pointer has to be null again on all the failure paths, so that later calls do
      // not take the dialog for an open one.
      EXPECT_EQ(dialog.GetWindow(), nullptr);
    }
    EXPECT_EQ(log, c.expected);
    EXPECT_FALSE(everShown);
    EXPECT_EQ(host().Count(kDialogSelOpen), c.opens);
    EXPECT_EQ(host().Count(kDialogSelStep), 0u);
    EXPECT_EQ(host().Count(kDialogSelClose), c.closes);
    // The destructor always disposes of the record.
    EXPECT_EQ(host().Count(kDialogSelDispose), 1u);
  }
  toolkit().SetOpenError(0);
}

TEST_F(DialQ7Test, AStepTheHostCannotServeEndsTheRunAsCancelled) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  // The toolkit no longer serves the step selector. The run must treat this as the end: a single
  // step call with no retry, and neither OnCancel nor OnAccepted, just OnClose.
  host().Unknown(kDialogSelStep);
  EXPECT_FALSE(dialog.Run());
  EXPECT_EQ(host().Count(kDialogSelStep), 1u);
  EXPECT_EQ(log, (Log{"OnInit state 1", "OnLoad hidden", "OnClose"}));
}

TEST_F(DialQ7Test, ASecondRunStartsAgainFromOnInit) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  toolkit().AddStep(Closing("OK", false));
  toolkit().AddStep(Closing("Cancel", true));
  EXPECT_TRUE(dialog.Run());
  EXPECT_FALSE(dialog.Run());
  EXPECT_EQ(std::count(log.begin(), log.end(), "OnInit state 1"), 2);
  // Both runs use the record made at construction, so it counts two openings. Run closes the
  // window but leaves the record alone; disposal is left to the destructor.
  EXPECT_EQ(toolkit().Records().front().opens, 2);
}

// ---- Batches.

TEST_F(DialQ7Test, SettersInsideOnInitGoStraightToTheHostAndInsideAStepMakeOneBatch) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  // OnInit runs before the form is opened, when there is no batch to join, so this value must
  // reach the host as a single call ahead of the opening.
  dialog.onInit = [](TestDialog& d) { d.SetLong("vCount", 7); };
  dialog.onObjectEvent = [](TestDialog& d, const std::string& name) {
    if (name != "Button") return;
    // The first setter in an open dialog starts the batch, and the following ones join it. That is
    // why the state is checked after the setters and not before them.
    d.SetLong("vCount", 8);
    d.SetLong("vOther", 9);
    d.SetText("vName", VStr<255>("abc"));
    EXPECT_EQ(d.GetState(), VDialQ7::kInBatch);
  };
  toolkit().AddStep(Event("Button"));
  toolkit().AddStep(Closing("OK", false));
  EXPECT_TRUE(dialog.Run());
  // The argument lists selectors to leave out. Page queries are dropped so that the remaining
  // sequence can be compared exactly.
  const std::vector<SInt32> seq = host().Selectors({kDialogSelCurrentPage});
  // Construction, then the OnInit setter with no batch, the opening, the
  // flush after OnLoad (nothing to flush), the step whose three setters
  // share one enter and one leave, the closing step.
  const std::vector<SInt32> expected = {
      kDialogSelNewPrivate, kDialogSelSetUserValue, kDialogSelSetLong,      kDialogSelOpen,
      kDialogSelWindow,     kDialogSelStep,         kDialogSelBeginChanges, kDialogSelSetLong,
      kDialogSelSetLong,    kDialogSelSetText,      kDialogSelFlushChanges, kDialogSelStep,
      kDialogSelClose};
  EXPECT_EQ(seq, expected);
  const auto& r = toolkit().Records().front();
  EXPECT_EQ(r.flushes, 1);
  // Depth 0 shows that the begin and flush calls balance at the end. The value 8 below is the one
  // from the step, which replaced the 7 set in OnInit.
  EXPECT_EQ(r.contextDepth, 0);
  EXPECT_EQ(r.longs.at("vCount"), 8);
  EXPECT_EQ(r.texts.at("vName"), "abc");
  EXPECT_EQ(dialog.GetState(), VDialQ7::kOpen) << "Run leaves the state at its last value";
}

TEST_F(DialQ7Test, ReadsOpenNoBatch) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  dialog.onObjectEvent = [](TestDialog& d, const std::string&) {
    // A variable nobody has set reads as 0. Reading must leave the state at kOpen, since a batch
    // started here would cost a needless begin and flush around each event that merely looks at
    // values.
    EXPECT_EQ(d.GetLong("vCount"), 0);
    VStr<255> text;
    d.GetText("vName", text);
    EXPECT_EQ(d.GetState(), VDialQ7::kOpen);
  };
  toolkit().AddStep(Closing("OK", false));
  dialog.Run();
  EXPECT_EQ(host().Count(kDialogSelBeginChanges), 0u);
}

// ---- Window type, title, bounds.

TEST_F(DialQ7Test, WindowTypesFollowTheKindAndTheSystemVersion) {
  struct Case {
    SInt16 kind;
    bool resizable, zoomable;
    SInt32 version;
    SInt16 expected;
  };
  // Kind 5 is decided by both flags: 8 with both, 12 with zoom alone, 0 with resize alone, 4 with
  // neither. Kinds 6 and 7 depend on the system version as well, and 0x74F against 0x750 tests
  // both sides of that boundary. Kinds 0 and 8 lie outside the range and give -1.
  const Case cases[] = {
      {1, false, false, 0x1000, 1},  {2, false, false, 0x1000, 5}, {3, false, false, 0x1000, 2},
      {4, false, false, 0x1000, 3},  {5, true, true, 0x1000, 8},   {5, false, true, 0x1000, 12},
      {5, true, false, 0x1000, 0},   {5, false, false, 0x1000, 4}, {6, true, true, 0x750, 1990},
      {7, false, true, 0x750, 1988}, {6, true, false, 0x74F, 724}, {7, true, true, 0x74F, 732},
      {0, true, true, 0x1000, -1},   {8, true, true, 0x1000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " version " << std::hex << c.version);
    // The version has to be in place before SetWindowType, which turns the kind into a window type
    // right there. The setting is shared by the whole test process, hence the reset after the
    // loop.
    platform::sim::SetGestalt('sysv', c.version);
    Log log;
    TestDialog dialog(nullptr, "Form", &log);
    dialog.SetWindowType(c.kind, c.resizable, c.zoomable, false);
    EXPECT_EQ(dialog.GetWindowType(), c.expected);
    EXPECT_FALSE(dialog.HasCloseBox()) << "the close box is stored whatever the kind";
  }
  platform::sim::ResetGestalt();
}

TEST_F(DialQ7Test, SetWindowTypeAfterTheWindowExistsChangesNothing) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  dialog.SetWindowType(1, false, false, true);
  // At this point the window exists, so the call must leave both the type and the close box as
  // they were set before the run: 1 and true, not 3 and false.
  dialog.onLoad = [](TestDialog& d) { d.SetWindowType(4, false, false, false); };
  toolkit().AddStep(Closing("OK", false));
  dialog.Run();
  EXPECT_EQ(dialog.GetWindowType(), 1);
  EXPECT_TRUE(dialog.HasCloseBox());
  EXPECT_EQ(host().Last(kDialogSelOpen).in.longs[2], 1);
}

TEST_F(DialQ7Test, TitlesOpenCutTo80AndAnOpenWindowTakes255) {
  std::string long100(100, 'a');
  // The marks sit on the last character that must survive: index 79 is the 80th and index 254 the
  // 255th. A cut one character too early would lose the mark and fail the comparison.
  long100[79] = 'Z';
  std::string long255(255, 'b');
  long255[254] = 'Y';
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  dialog.SetTitle(VStr<255>(long100.c_str()));
  std::string shownAtLoad, shownLater;
  dialog.onLoad = [&](TestDialog& d) {
    Str255 t;
    GetWTitle(d.GetWindow(), t);
    // GetWTitle answers a Pascal string, with the length in byte 0 and the text from byte 1.
    shownAtLoad.assign(reinterpret_cast<const char*>(t + 1), t[0]);
    d.SetTitle(VStr<255>(long255.c_str()));
    GetWTitle(d.GetWindow(), t);
    shownLater.assign(reinterpret_cast<const char*>(t + 1), t[0]);
  };
  toolkit().AddStep(Closing("OK", false));
  dialog.Run();
  EXPECT_EQ(host().Last(kDialogSelOpen).PName(), long100.substr(0, 80));
  EXPECT_EQ(shownAtLoad, long100.substr(0, 80));
  EXPECT_EQ(shownLater, long255);
  EXPECT_EQ(Std(dialog.GetTitle()), long255);
}

TEST_F(DialQ7Test, BoundsMoveAnOpenWindowAndAreReadBackFromIt) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  dialog.SetWindowBounds(10, 50, 200, 100);
  SInt32 l = 0, t = 0, w = 0, h = 0;
  dialog.onLoad = [&](TestDialog& d) {
    // The window is already open here, so the new bounds must move it at once. Reading them back
    // in the same hook asks the window itself.
    d.SetWindowBounds(30, 70, 250, 120);
    d.GetWindowBounds(l, t, w, h);
  };
  toolkit().AddStep(Closing("OK", false));
  dialog.Run();
  EXPECT_EQ((std::vector<SInt32>{l, t, w, h}), (std::vector<SInt32>{30, 70, 250, 120}));
  // The window is closed by now, so this second reading comes from the values the dialog stored
  // when it was last read.
  dialog.GetWindowBounds(l, t, w, h);
  EXPECT_EQ((std::vector<SInt32>{l, t, w, h}), (std::vector<SInt32>{30, 70, 250, 120}))
      << "the last bounds read stay in the fields";
}

// ---- The object-event procedure.

TEST_F(DialQ7Test, ObjectEventsReachTheirHooksByCode) {
  struct Case {
    SInt16 code;
    // For code 18 the high word is the menu and the low word the item, so (262u << 16) | 3 means
    // item 3 of menu 262. For codes 17 and 28 it carries the character typed.
    UInt32 message;
    UInt16 modifiers;
    const char* expected;  // null: no hook
  };
  // The rows share one step and are delivered in this order, so the log must match them in
  // sequence. Menu 262 has its own hooks for items 1 and 3 to 7, while item 2 reaches none;
  // another menu such as 130 goes to OnMenuItem. A zero message or an unknown code such as 99 has
  // no effect. Code 0x104 is 260, whose low 8 bits are 4, a click.
  const Case cases[] = {
      {4, 0, 0, "OnClick Btn 2 15,7"},
      {38, 0, controlKey | cmdKey | optionKey, "OnClick Btn 2 15,7 ctl cmd opt"},
      {25, 0, optionKey, "OnPointer25 Btn 2 15,7 opt"},
      {13, 0, 0, "OnDoubleClick Btn 2 15,7"},
      {0x104, 0, cmdKey, "OnClick Btn 2 15,7 cmd"},  // only the low 8 bits count
      {10, 0, 0, "OnOutsideCall"},
      {11, 0, 0, "OnActivate"},
      {12, 0, 0, "OnDeactivate"},
      {14, 0, 0, "OnNotice14 Btn"},
      {15, 0, 0, "OnNotice15 Btn"},
      {20, 0, 0, "OnObjectEvent Btn 2 (value)"},
      {31, 0, 0, "OnSelectionChanged Btn"},
      {27, 0, 0, "OnTimer 2"},
      {29, 0, 0, "OnResized 2"},
      {17, 'a', 0, "OnKey17 Btn"},
      {28, 'a', 0, "OnKey28 Btn"},
      {18, (262u << 16) | 1, 0, "DoUndo 262"},
      {18, (262u << 16) | 3, 0, "DoCut 262"},
      {18, (262u << 16) | 4, 0, "DoCopy 262"},
      {18, (262u << 16) | 5, 0, "DoPaste 262"},
      {18, (262u << 16) | 6, 0, "DoClear 262"},
      {18, (262u << 16) | 7, 0, "DoSelectAll 262"},
      {18, (262u << 16) | 2, 0, nullptr},
      {18, (130u << 16) | 4, 0, "OnMenuItem 130 4"},
      {18, 0, 0, nullptr},
      {99, 0, 0, nullptr},
  };
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  // The window opens at (40, 60) global; the object sits at (20, 10) local.
  dialog.SetWindowBounds(40, 60, 300, 200);
  toolkit().SetObjectRect("Btn", Rect{10, 20, 30, 80});
  Step step;
  step.during = [](ScriptedFormToolkit::Record& r) { r.page = 2; };
  for (const Case& c : cases) {
    ObjectEvent e;
    e.code = c.code;
    e.object = "Btn";
    // The key hooks take a key built from the event, so codes 17 and 28 get a key event; the
    // others get a mouse event.
    e.event.what = c.code == 17 || c.code == 28 ? keyDown : mouseDown;
    e.event.message = c.message;
    e.event.modifiers = c.modifiers;
    // A Point is vertical first. Taking off the window's origin (40, 60) leaves 35 across and 17
    // down, and taking off the object's corner (20, 10) leaves the 15,7 that the click hooks must
    // report.
    e.event.where = Point{SInt16(60 + 17), SInt16(40 + 35)};
    step.events.push_back(e);
  }
  step.closing = true;
  step.cancelled = true;
  toolkit().AddStep(step);
  dialog.Run();
  Log expected = {"OnInit state 1", "OnLoad hidden"};
  for (const Case& c : cases)
    if (c.expected) expected.push_back(c.expected);
  // The closing step names no object, which leaves two spaces in "OnCancel  2".
  expected.insert(expected.end(), {"OnCancel  2", "OnClose"});
  EXPECT_EQ(log, expected);
  // Code 20 was handled in the middle of the list, and the rows after it show no "(value)", so the
  // flag must hold just for the duration of that one event.
  EXPECT_FALSE(dialog.IsInValueChanged());
  // The rectangle was asked with the object's name.
  EXPECT_EQ(host().Last(kDialogSelObjectRect).Name(), "Btn");
}

TEST_F(DialQ7Test, ObjectRectangleNamesAreCutTo39Characters) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  // Sixty characters are well past the limit, and the event still has to be handled with the first
  // 39 of them.
  const std::string name(60, 'n');
  Step step = Closing("OK", false);
  ObjectEvent e;
  e.code = 4;
  e.object = name;
  step.events.push_back(e);
  toolkit().AddStep(step);
  dialog.Run();
  EXPECT_EQ(host().Last(kDialogSelObjectRect).Name(), name.substr(0, 39));
}

TEST_F(DialQ7Test, DragEventsReportTheSourceDialogsPageOrZero) {
  Log log;
  TestDialog source(nullptr, "Form", &log);
  TestDialog dialog(nullptr, "Form", &log);
  toolkit().AddForm("Form");
  // The source dialog is never run. Its record exists from construction, which is enough for the
  // receiving dialog to look up its page.
  ScriptedFormToolkit::Record* sourceRecord = toolkit().Find(source.GetHostDialog());
  ASSERT_NE(sourceRecord, nullptr);
  sourceRecord->page = 4;
  toolkit().drag = {"Target", 11, 22, 333, nullptr, "dragged text", 444};
  Step step = Closing("OK", false);
  ObjectEvent e16, e21;
  e16.code = 16;
  // The event's own object name must not reach the hook: for drags the target is asked from the
  // host, which answers "Target".
  e16.object = "ignored";
  e21.code = 21;
  e21.object = "ignored";
  step.events = {e16};
  step.during = [&](ScriptedFormToolkit::Record&) {};
  toolkit().AddStep(step);
  dialog.Run();
  // The second run differs in its event code and in having a source. The source is looked up to
  // find its page 4, whereas the first run, without a source, reports page 0.
  toolkit().drag.sourceDialog = source.GetHostDialog();
  Step second = Closing("OK", false);
  second.events = {e21};
  toolkit().AddStep(second);
  dialog.Run();
  // Both runs also log their opening and closing hooks, so the drag entries are picked out before
  // comparing.
  const Log drags = [&] {
    Log out;
    for (const auto& s : log)
      if (s.rfind("OnDrag", 0) == 0) out.push_back(s);
    return out;
  }();
  // The word at +278 comes first, then the one at +276.
  EXPECT_EQ(drags, (Log{"OnDrag16 Target 1 22 11 333 no-dialog 0 \"dragged text\" 444",
                        "OnDrag21 Target 1 22 11 333 from-dialog 4 \"dragged text\" 444"}));
}

// ---- Callbacks for dialogs that are gone, and dialogs deleted in a hook.

TEST_F(DialQ7Test, CallbacksForADialogNoLongerInTheListDoNothing) {
  Log log;
  auto* dialog = new TestDialog(nullptr, "Form", &log);
  void* record = dialog->GetHostDialog();
  EXPECT_EQ(VDialQ7::FromHostDialog(static_cast<Handle>(record)), dialog);
  delete dialog;
  // The record still names the destroyed object as its user value (kept
  // usable here, as a host that outlives its dialog); the callbacks must not
  // follow it.
  EXPECT_NE(toolkit().Find(record)->userValue, nullptr);
  // The toolkit marked the record as disposed when the dialog was deleted. Clearing the mark lets
  // the callbacks get as far as asking for the user value, which is the point where they must
  // stop.
  toolkit().Find(record)->disposed = false;
  host().ClearCalls();
  EXPECT_EQ(VDialQ7::FromHostDialog(static_cast<Handle>(record)), nullptr);
  EventRecord event{};
  // The procedure takes a Pascal string, so the name starts with its length, 3.
  const unsigned char name[] = "\3Btn";
  VDialQ7::ObjectEventProc(record, &event, name, 4);
  EXPECT_FALSE(VDialQ7::ModelessEventProc(record, &event));
  // One query comes from FromHostDialog, one from ObjectEventProc and one from ModelessEventProc.
  // Each reads the user value, does not find it among the open dialogs and makes no further host
  // call.
  EXPECT_EQ(host().Selectors(), (std::vector<SInt32>{kDialogSelGetUserValue, kDialogSelGetUserValue,
                                                     kDialogSelGetUserValue}));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(VDialQ7::FromHostDialog(nullptr), nullptr);
}

TEST_F(DialQ7Test, ADialogDeletedInsideItsOwnHookIsNotTouchedAgain) {
  struct Case {
    const char* name;
    bool inStepEvent;  // deleted from the object-event procedure, else after the step
  };
  for (const Case c : {Case{"after the step", false}, Case{"inside the step's event", true}}) {
    SCOPED_TRACE(c.name);
    Log log;
    auto* dialog = new TestDialog(nullptr, "Form", &log);
    // The deletion happens beneath Run, which must look the dialog up in the open list after each
    // hook and return without reading its own members.
    dialog->onObjectEvent = [](TestDialog& d, const std::string&) { delete &d; };
    Step step;
    if (c.inStepEvent) {
      ObjectEvent e;
      e.code = 20;
      e.object = "Field";
      step.events.push_back(e);
      // Without an object name the step has nothing to report after its event, so the log entry
      // can come only from the event, where the hook runs inside the host's step call.
      step.object = "";
    } else {
      step.object = "Field";
    }
    toolkit().AddStep(step);
    host().ClearCalls();
    // Run has no dialog left to ask, so it answers false. OnClose does not appear in the log
    // either: the last entry is the object event that deleted the dialog.
    EXPECT_FALSE(dialog->Run());
    EXPECT_TRUE(OpenDialogList()->IsEmpty());
    // After the deletion only the destructor's disposal reached the host.
    EXPECT_EQ(host().Count(kDialogSelDispose), 1u);
    EXPECT_EQ(host().Count(kDialogSelFlushChanges), 0u);
    EXPECT_EQ(host().Count(kDialogSelClose), 0u);
    EXPECT_EQ(log.back(),
              c.inStepEvent ? "OnObjectEvent Field 1 (value)" : "OnObjectEvent Field 1");
  }
}

// ---- Modeless dialogs.

TEST_F(DialQ7Test, ModelessDialogsOpenRegisterAndCloseByTheirButtons) {
  struct Case {
    const char* name;
    bool cancelled;
    bool answer;
    bool persistent;
    // A modeless closing asks the same question as a modal one, but it logs no OnAccepted and it
    // saves the window state after OnClose. A persistent dialog is still validated, yet then stays
    // open.
    Log expected;
    bool gone;
  };
  const Case cases[] = {
      {"accepting",
       false,
       true,
       false,
       {"OnObjectEvent OK 1", "OnValidate OK 1", "OnClose", "SaveWindowState"},
       true},
      {"cancelling",
       true,
       true,
       false,
       {"OnObjectEvent OK 1", "OnCancel OK 1", "OnClose", "SaveWindowState"},
       true},
      {"validation refused", false, false, false, {"OnObjectEvent OK 1", "OnValidate OK 1"}, false},
      {"persistent", false, true, true, {"OnObjectEvent OK 1", "OnValidate OK 1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    auto* dialog = new TestDialog(nullptr, "Form", &log);
    dialog->validateAnswer = c.answer;
    dialog->cancelAnswer = c.answer;
    // Must be set before OpenModeless, because the level is chosen at opening: 3 for a persistent
    // dialog and 0 for an ordinary one.
    dialog->persistent = c.persistent;
    ASSERT_TRUE(dialog->OpenModeless(55, false));
    ScriptedFormToolkit::Record* record = toolkit().Find(dialog->GetHostDialog());
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->registered);
    EXPECT_EQ(record->reference, 55);
    EXPECT_EQ(record->windowClass, SInt32(kDialogKindQ7));
    EXPECT_EQ(record->windowType, 0);
    EXPECT_EQ(record->level, c.persistent ? 3 : 0);
    EXPECT_TRUE(IsWindowVisible(record->window));
    // Drops the entries of the opening, so that the expected log covers only what the delivered
    // event causes.
    log.clear();
    ScriptedFormToolkit::ModelessAnswer answer;
    answer.objectEvent = true;
    answer.object = "OK";
    answer.closing = true;
    answer.cancelled = c.cancelled;
    toolkit().AddModelessAnswer(answer);
    EXPECT_TRUE(toolkit().DeliverModelessEvent(record));
    EXPECT_EQ(log, c.expected);
    // Find compares the pointer with the list entries and answers 0 when there is none, so asking
    // is allowed even after the object has been deleted.
    EXPECT_EQ(OpenDialogList()->Find(dialog) == 0, c.gone);
    if (c.gone) {
      EXPECT_FALSE(record->registered) << "359 closed it";
      EXPECT_TRUE(record->disposed);
    } else {
      // A dialog that closes deletes itself, so the test may delete only those that stayed open.
      // Deleting in both cases would free the object twice.
      delete dialog;
    }
  }
}

TEST_F(DialQ7Test, ModelessEventsNotUsedOrWithoutObjectReachNoHook) {
  Log log;
  auto* dialog = new TestDialog(nullptr, "Form", &log);
  ASSERT_TRUE(dialog->OpenModeless(0, true));
  ScriptedFormToolkit::Record* record = toolkit().Find(dialog->GetHostDialog());
  EXPECT_EQ(record->windowType, 722) << "a floating dialog without a type";
  EXPECT_EQ(record->level, 2);
  log.clear();
  // Three answers that must not reach a hook: an event the host did not use, even though it names
  // an object; a used event without an object event; and the host's resize name "+++". The first
  // is also reported back as unused, which is why the first delivery gives false.
  ScriptedFormToolkit::ModelessAnswer unused;
  unused.used = false;
  unused.objectEvent = true;
  unused.object = "OK";
  ScriptedFormToolkit::ModelessAnswer noObject;
  noObject.object = "OK";
  ScriptedFormToolkit::ModelessAnswer plus;
  plus.objectEvent = true;
  plus.object = "+++";
  toolkit().AddModelessAnswer(unused).AddModelessAnswer(noObject).AddModelessAnswer(plus);
  EXPECT_FALSE(toolkit().DeliverModelessEvent(record));
  EXPECT_TRUE(toolkit().DeliverModelessEvent(record));
  EXPECT_TRUE(toolkit().DeliverModelessEvent(record));
  EXPECT_TRUE(log.empty());
  delete dialog;
}

TEST_F(DialQ7Test, ModelessOpeningFailures) {
  struct Case {
    const char* name;
    const char* form;
    bool initAnswer, loadAnswer;
    size_t opens, closes;
  };
  const Case cases[] = {
      {"OnInit refuses", "Form", false, true, 0, 0},
      {"missing form", "Nowhere", true, true, 1, 0},
      {"OnLoad refuses", "Form", true, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host().ClearCalls();
    Log log;
    auto* dialog = new TestDialog(nullptr, c.form, &log);
    dialog->initAnswer = c.initAnswer;
    dialog->loadAnswer = c.loadAnswer;
    EXPECT_FALSE(dialog->OpenModeless(0, false));
    // Unlike a modal run, a failed modeless opening leaves the dialog to its caller, who must
    // delete it. It also skips OnClose, even when OnLoad had already run.
    EXPECT_TRUE(OpenDialogList()->Find(dialog) != 0) << "the object stays for its owner";
    EXPECT_EQ(host().Count(kDialogSelOpen), c.opens);
    // A window opened modeless is closed with its own selector. The call is due only in the last
    // row, where the form did open before OnLoad refused.
    EXPECT_EQ(host().Count(kDialogSelCloseModeless), c.closes);
    EXPECT_EQ(host().Count(kDialogSelRegisterModeless), 0u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "OnClose"), 0);
    delete dialog;
    EXPECT_EQ(host().Count(kDialogSelDispose), 1u);
  }
}

TEST_F(DialQ7Test, AModelessDialogDeletedInItsObjectEventIsNotTouchedAgain) {
  Log log;
  auto* dialog = new TestDialog(nullptr, "Form", &log);
  ASSERT_TRUE(dialog->OpenModeless(0, false));
  ScriptedFormToolkit::Record* record = toolkit().Find(dialog->GetHostDialog());
  dialog->onObjectEvent = [](TestDialog& d, const std::string&) {
    d.SetLong("v", 1);  // opens a batch the deletion leaves open
    // The answer also asks to close, so the procedure would go on to validate, flush and close.
    // After this deletion it must do none of these; the host gets no flush for the batch opened
    // one line earlier.
    delete &d;
  };
  ScriptedFormToolkit::ModelessAnswer answer;
  answer.objectEvent = true;
  answer.object = "OK";
  answer.closing = true;
  toolkit().AddModelessAnswer(answer);
  // Counting starts after the opening, so the zero counts below speak of the delivered event
  // alone.
  host().ClearCalls();
  EXPECT_TRUE(toolkit().DeliverModelessEvent(record));
  EXPECT_EQ(host().Count(kDialogSelFlushChanges), 0u);
  EXPECT_EQ(host().Count(kDialogSelCloseModeless), 0u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "OnValidate OK 1"), 0);
  EXPECT_TRUE(OpenDialogList()->IsEmpty());
}

// ---- Arrays, sorting, handles.

TEST_F(DialQ7Test, SortArraysTakesTheFirstTwentyNames) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  const char* n[21] = {"a01", "a02", "a03", "a04", "a05", "a06", "a07", "a08", "a09", "a10", "a11",
                       "a12", "a13", "a14", "a15", "a16", "a17", "a18", "a19", "a20", "a21"};
  // The names form a variable argument list that ends at a null pointer. The cast makes the end
  // marker a true pointer, since a plain 0 could be passed as an int of another size. The 21st
  // name is there to be left out.
  dialog.SortArrays(true, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11],
                    n[12], n[13], n[14], n[15], n[16], n[17], n[18], n[19], n[20],
                    static_cast<const char*>(nullptr));
  dialog.SortArrays(false, "only", static_cast<const char*>(nullptr));
  const auto sorts = host().CallsOf(kDialogSelSortArrays);
  ASSERT_EQ(sorts.size(), 2u);
  const HostParamBlock& block = sorts[0]->in;
  EXPECT_FALSE(sorts[0]->internal) << "553 goes positive";
  EXPECT_EQ(block.longAddresses[0], dialog.GetHostDialog());
  ASSERT_EQ(block.lineCount, 20);
  for (int i = 0; i < 20; ++i) {
    const UInt8* e = block.lines[i].bytes;
    // The two words are copied out because the entry is an array of bytes, which need not be
    // aligned for a direct SInt16 read.
    SInt16 two, four;
    std::memcpy(&two, e + 2, 2);
    std::memcpy(&four, e + 4, 2);
    EXPECT_EQ(e[0], 0);
    EXPECT_EQ(two, 1);
    EXPECT_EQ(four, -1);
    // Just the first entry carries a direction: 3 when the first argument is true, 5 when it is
    // false. The other entries hold 0 there.
    EXPECT_EQ(e[6], i == 0 ? 3 : 0);
    EXPECT_EQ(e[7], 0) << "byte 7 is not used";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 9), e[8]), n[i]) << "a Str31 at +8";
  }
  EXPECT_EQ(sorts[1]->in.lineCount, 1);
  EXPECT_EQ(sorts[1]->in.lines[0].bytes[6], 5);
}

TEST_F(DialQ7Test, ArrayAndObjectCallsCarryTheirArguments) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  dialog.SetArrayLong("aL", 3, -9);
  dialog.SetArrayText("aT", 2, VStr<255>("two"));
  dialog.SetArrayBoolean("aB", 5, true);
  dialog.DeleteArrayElements("aL", 2, 4);
  dialog.ShowObject("obj", true);
  dialog.SetObjectTitle("obj", true, VStr<255>(std::string(120, 't').c_str()));
  dialog.SetObjectHandler("area", nullptr, 17);
  // Array calls put the element index in longs[1] and the value in longs[2]; the deletion puts its
  // count, 4, in longs[2].
  EXPECT_EQ(host().Last(240).in.longs[1], 3);
  EXPECT_EQ(host().Last(240).in.longs[2], -9);
  EXPECT_EQ(host().Last(240).Name(), "aL");
  EXPECT_EQ(host().Last(229).PText(), "two");
  EXPECT_EQ(host().Last(590).in.byteArgument3, 1);
  EXPECT_EQ(host().Last(243).in.longs[2], 4);
  // The selectors listed are left out, along with those of the constructor. What remains must be
  // these two show calls, in this order.
  EXPECT_EQ(
      host().Selectors({kDialogSelSetArrayLong, kDialogSelSetArrayText, kDialogSelSetArrayBoolean,
                        kDialogSelDeleteArrayElements, kDialogSelNewPrivate, kDialogSelSetUserValue,
                        kDialogSelSetObjectTitle, kDialogSelSetObjectHandler}),
      (std::vector<SInt32>{kDialogSelShowObject, kDialogSelShowObjectByName}));
  // The title handed in has 120 characters, of which 80 are sent.
  EXPECT_EQ(host().Last(340).PText().size(), 80u);
  EXPECT_EQ(host().Last(340).in.byte8, 0);
  const auto& handler = host().Last(221);
  // The host is given the address of the static area procedure, marked as native code, and the
  // caller's 17 travels in the handle field as a plain number, not as a pointer.
  EXPECT_EQ(handler.in.pointer, reinterpret_cast<intptr_t>(&VDialQ7::AreaEventProc));
  EXPECT_EQ(handler.in.longs[1], kDialogHandlerUserTag);
  EXPECT_EQ(handler.in.longs[2], kDialogNativeCode);
  EXPECT_EQ(reinterpret_cast<intptr_t>(handler.in.handleOrPtr), 17);
}

TEST_F(DialQ7Test, NamesLongerThan255BytesAreCut) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  const std::string name(300, 'v');
  dialog.SetLong(name.c_str(), 1);
  EXPECT_EQ(host().Last(kDialogSelSetLong).Name(), name.substr(0, 255));
  // The name field is cut at 255 bytes so that index 255 can hold the terminator.
  EXPECT_EQ(host().Last(kDialogSelSetLong).in.name[255], 0);
}

TEST_F(DialQ7Test, AnsweredTextsAreReadOnlyUpToTheirLimits) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  // An array element answer claiming 200 characters is read as 80.
  host().On(kDialogSelGetArrayText, [](HostParamBlock* b) {
    // The length byte claims 200 and the bytes behind it are filled, so reading past the limit
    // would show up as a longer text.
    b->text[0] = 200;
    std::memset(b->text + 1, 'e', 255);
  });
  VStr<255> element;
  dialog.GetArrayText("aT", 1, element);
  EXPECT_EQ(element.GetLength(), 80);
  // A long text handle without a terminator is read up to its size.
  host().On(kDialogSelGetLongText, [](HostParamBlock* b) {
    // The handle is exactly as long as the text. Reading it as a C string would run past its end,
    // so the length must come from the handle size.
    Handle h = NewHandle(5);
    std::memcpy(*h, "hello", 5);
    b->handleOrPtr = h;
  });
  VText text;
  const SInt32 handlesBefore = platform::sim::LiveHandleCount();
  dialog.GetLongText("vLong", text);
  EXPECT_EQ(Std(text), "hello");
  EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore) << "the answered handle is freed";
  // Replaces the scripted answer. The variable still holds "hello" from the previous call, so a
  // length of 0 shows that the text is overwritten and not left as it was.
  host().On(kDialogSelGetLongText);
  dialog.GetLongText("vLong", text);
  EXPECT_EQ(text.GetLength(), 0);
}

TEST_F(DialQ7Test, LongTextHandlesAreCutAndKeptByTheHostOnlyWhenItTakesThem) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  // The dialect's manager is made (with its tables) on first use.
  DisposeHandle(VDialQ7::NewTextHandle(VStr<255>("warm"), 0));
  const std::string big(20000, 'x');
  VText bigText;
  bigText.FromCString(big.c_str(), kCharSetMacRoman);
  const std::string hugeText(40000, 'y');
  VText huge;
  huge.FromCString(hugeText.c_str(), kCharSetMacRoman);
  const SInt32 handlesBefore = platform::sim::LiveHandleCount();
  std::vector<std::string> taken;
  SInt16 answer = 0;
  host().On(kDialogSelSetLongText, [&](HostParamBlock* b) {
    Handle h = static_cast<Handle>(b->handleOrPtr);
    taken.emplace_back(*h, size_t(GetHandleSize(h)));
    // This follows the ownership rule under test. With error 0 the host has taken the handle and
    // frees it here; with an error the handle stays with the dialog, which has to free it.
    b->error = answer;
    if (answer == 0) DisposeHandle(h);
  });
  dialog.SetLongText("vLong", VStr<255>("short text"), 0);
  dialog.SetLongText("vLong", bigText, 0);
  // Refused by the host: the dialog frees the handle (the leak check sees it).
  answer = -1;
  dialog.SetLongText("vLong", VStr<255>("refused"), 0);
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0], "short text");
  EXPECT_EQ(taken[1].size(), 20000u);
  Handle h = VDialQ7::NewTextHandle(bigText, 0);
  ASSERT_NE(h, nullptr);
  // The handle holds exactly the 20,000 characters, without a terminator, while the 40,000
  // character text has to be cut to stay under the limit.
  EXPECT_EQ(GetHandleSize(h), 20000);
  DisposeHandle(h);
  h = VDialQ7::NewTextHandle(huge, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_LT(GetHandleSize(h), kDialogTextHandleLimit) << "capacity 32,000 with its terminator";
  DisposeHandle(h);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore);
  // Without memory for the handle nothing is sent.
  host().ClearCalls();
  // The failure is armed again before each call, so all three ways of making a text handle are
  // tested on their own. Each must give up before it calls the host.
  platform::sim::FailAllocationAfter(1);
  dialog.SetLongText("vLong", VStr<255>("no memory"), 0);
  platform::sim::FailAllocationAfter(1);
  dialog.SetArrayLongText("aLong", 1, VStr<255>("no memory"), 0);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(dialog.Evaluate(VStr<255>("1+1")), nullptr);
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(host().Calls().size(), 0u);
}

TEST_F(DialQ7Test, PicturesGoWithASixByteZeroTailAndOnlyFromPictData) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  const SInt32 handlesBefore = platform::sim::LiveHandleCount();
  std::vector<UInt8> sent;
  host().On(kDialogSelSetPicture, [&](HostParamBlock* b) {
    Handle h = static_cast<Handle>(b->handleOrPtr);
    if (!h) return;
    // The bytes are copied out before the handle is freed, because the scripted host owns it from
    // here on.
    sent.assign(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
    DisposeHandle(h);
  });
  const UInt8 picture[12] = {0, 12, 0, 0, 0, 0, 0, 4, 0, 4, 0xFF, 0xFF};
  VPictData pict(picture, sizeof picture);
  dialog.SetPicture("vPict", &pict);
  // The 12 bytes of picture data are sent as 18. The dialog must build a new handle for this,
  // since the image has to keep its own data unchanged.
  ASSERT_EQ(sent.size(), sizeof picture + 6);
  EXPECT_TRUE(std::equal(picture, picture + sizeof picture, sent.begin()));
  EXPECT_EQ(std::vector<UInt8>(sent.end() - 6, sent.end()), std::vector<UInt8>(6, 0));
  EXPECT_TRUE(pict.HasData()) << "the image keeps its data";
  // Without data, nothing is sent.
  VPictData empty;
  host().ClearCalls();
  dialog.SetPicture("vPict", &empty);
  dialog.SetPicture("vPict", nullptr);
  EXPECT_EQ(host().Count(kDialogSelSetPicture), 0u);
  // The picture handle: a copy, or the image's own given up.
  Handle copy = VDialQ7::GetPictureHandle(&pict, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, pict.GetHandle());
  EXPECT_EQ(GetHandleSize(copy), Size(sizeof picture));
  DisposeHandle(copy);
  // The image's own handle is noted first, because the call that follows takes it away and leaves
  // the image without data. The caller then has to free it.
  Handle own = pict.GetHandle();
  EXPECT_EQ(VDialQ7::GetPictureHandle(&pict, false), own);
  EXPECT_FALSE(pict.HasData());
  DisposeHandle(own);
  EXPECT_EQ(VDialQ7::GetPictureHandle(&empty, true), nullptr);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore);
}

TEST_F(DialQ7Test, GetPictureAnswersOnlyAPictureValueWithData) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  const SInt32 handlesBefore = platform::sim::LiveHandleCount();
  const UInt8 picture[12] = {0, 12, 0, 0, 0, 0, 0, 4, 0, 4, 0xFF, 0xFF};
  // The two scripted answers are used up in order: the first GetPicture gets a picture, the second
  // a number, which must give null instead of a picture.
  host().Once(kDialogSelGetPicture, [&](HostParamBlock* b) {
    auto* v = static_cast<HostVariable*>(b->handleOrPtr);
    v->type = kHostTypeHostPicture;
    v->handle = VEngine::NewHostPicture(picture, sizeof picture);
    v->length = sizeof picture;
  });
  host().Once(kDialogSelGetPicture, [](HostParamBlock* b) {
    auto* v = static_cast<HostVariable*>(b->handleOrPtr);
    v->type = kHostTypeLongint;
    v->number = 5;
  });
  std::unique_ptr<VPicture> got(dialog.GetPicture("vPict"));
  ASSERT_NE(got, nullptr);
  ASSERT_NE(got->GetImageData(), nullptr);
  EXPECT_EQ(got->GetImageData()->GetImageKind(), kImageKindPict);
  EXPECT_TRUE(got->GetImageData()->HasData());
  EXPECT_EQ(dialog.GetPicture("vNumber"), nullptr);
  // The picture owns its image data, so it has to go before the handles are counted.
  got.reset();
  EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore);
}

TEST_F(DialQ7Test, EvaluateReleasesTheValueAndAnswersNullOnAHostError) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  const SInt32 handlesBefore = platform::sim::LiveHandleCount();
  std::string expression;
  host().Once(kDialogSelEvaluate, [&](HostParamBlock* b) {
    Handle h = static_cast<Handle>(b->handleOrPtr);
    // The expression arrives as a handle without a terminator, so its length is taken from the
    // handle size.
    expression.assign(*h, size_t(GetHandleSize(h)));
    auto* v = static_cast<HostVariable*>(b->longAddresses[0]);
    v->type = kHostTypeLongint;
    v->number = 42;
  });
  host().Once(kDialogSelEvaluate, [](HostParamBlock* b) { b->error = 12; });
  std::unique_ptr<VValue> value(dialog.Evaluate(VStr<255>("6*7")));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetLong(), 42);
  EXPECT_EQ(expression, "6*7");
  EXPECT_EQ(host().Count(kDialogSelReleaseValue), 1u);
  EXPECT_FALSE(host().Last(kDialogSelReleaseValue).internal);
  EXPECT_EQ(dialog.Evaluate(VStr<255>("bad(")), nullptr);
  // The count stays at 1: the value of the first call was released, while the failed call has no
  // value to release.
  EXPECT_EQ(host().Count(kDialogSelReleaseValue), 1u);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore);
}

TEST_F(DialQ7Test, DatesAndWholeArraysGoElementByElementInOneBatch) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  VArrayString values(3);
  values.FromString(VStr<255>("one"), 1);
  values.FromString(VStr<255>("two"), 2);
  values.FromString(VStr<255>("three"), 3);
  // The calls are made in OnLoad, with the dialog open, so a date, three strings and three long
  // texts must all share one begin and one flush. Made before opening, they would go out without a
  // batch.
  dialog.onLoad = [&](TestDialog& d) {
    d.SetDate("vDate", VDate(DateRecord{24, 12, 2026}));
    d.SetStringArray("aS", values);
    d.SetLongTextArray("aT", values);
  };
  std::vector<std::string> longTexts;
  host().On(kDialogSelSetArrayLongText, [&](HostParamBlock* b) {
    Handle h = static_cast<Handle>(b->handleOrPtr);
    // The host counts array elements from 1, as the expected "1=one" shows, so no element is sent
    // for index 0.
    longTexts.push_back(std::to_string(b->longs[1]) + "=" +
                        std::string(*h, size_t(GetHandleSize(h))));
  });
  toolkit().AddStep(Closing("OK", false));
  dialog.Run();
  const auto& date = host().Last(kDialogSelSetDate);
  // The record is written day, month, year, and each part must land in the matching field of the
  // parameter block.
  EXPECT_EQ((std::vector<int>{date.in.date.day, date.in.date.month, date.in.date.year}),
            (std::vector<int>{24, 12, 2026}));
  const auto texts = host().CallsOf(kDialogSelSetArrayText);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2]->in.longs[1], 3);
  EXPECT_EQ(texts[2]->PText(), "three");
  EXPECT_EQ(host().Count(kDialogSelClearStringArray), 1u);
  EXPECT_EQ(host().Count(kDialogSelClearTextArray), 1u);
  EXPECT_EQ(longTexts, (std::vector<std::string>{"1=one", "2=two", "3=three"}));
  EXPECT_EQ(host().Count(kDialogSelBeginChanges), 1u);
  EXPECT_EQ(toolkit().Records().front().flushes, 1);
}

TEST_F(DialQ7Test, FramesArePlacedAtTheirObjectAndTheWindowIsShownOrBroughtToFront) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  toolkit().SetObjectRect("Area", Rect{12, 30, 62, 130});
  views::test::PlacedTestFrame frame(0, 0, 10, 10);
  bool hiddenAfterHide = false, visibleAfterShow = false;
  dialog.onLoad = [&](TestDialog& d) {
    // The object's rectangle is top 12, left 30, bottom 62, right 130, so the frame must end up at
    // left 30 and top 12 with width 130 - 30 = 100 and height 62 - 12 = 50.
    d.PlaceFrameAtObject("Area", &frame);
    d.ShowDialogWindow(true);
    visibleAfterShow = IsWindowVisible(d.GetWindow()) && !d.IsHidden();
    d.ShowDialogWindow(false);
    // The window and the dialog's own hidden flag are tested together, since the two have to
    // change in step.
    hiddenAfterHide = !IsWindowVisible(d.GetWindow()) && d.IsHidden();
    d.BringToFront();  // hidden: nothing
    d.ShowDialogWindow(true);
  };
  toolkit().AddStep(Closing("OK", false));
  dialog.Run();
  EXPECT_EQ(
      (std::vector<SInt32>{frame.GetLeft(), frame.GetTop(), frame.GetWidth(), frame.GetHeight()}),
      (std::vector<SInt32>{30, 12, 100, 50}));
  EXPECT_TRUE(visibleAfterShow);
  EXPECT_TRUE(hiddenAfterHide);
}

// ---- Plug-in areas.

class AreaDialog : public TestDialog {
 public:
  using TestDialog::TestDialog;
  // Stands in for a real area frame. The dialog owns the object returned and frees it when the
  // area ends or when the dialog itself is destroyed.
  VObject* NewAreaFrame(const VString& name, DialogAreaParams* params) override {
    areaNames.push_back(Std(name));
    lastPrivate = params->privateData;
    return new VObject;
  }
  std::vector<std::string> areaNames;
  void** lastPrivate = nullptr;
};

TEST_F(DialQ7Test, AreaProcedureMakesFeedsAndEndsAreaFrames) {
  Log log;
  AreaDialog dialog(nullptr, "Form", &log);
  // The hook below captures nothing, so it needs a static place to write to. Being static, the
  // list would keep entries from an earlier run of the case and is emptied first.
  static std::vector<std::pair<VObject*, SInt16>> fed;
  fed.clear();
  CurrentDialogAreaHooks().handleEventRecord = [](VObject* frame, DialogAreaParams* p) {
    fed.emplace_back(frame, SInt16(p->event->what));
  };
  void* privateData = nullptr;
  dialog.onLoad = [&](TestDialog& d) {
    // AreaEventProc is given no dialog among its arguments, so the current port is set to the
    // dialog's window before the calls.
    SetPortWindowPort(d.GetWindow());
    const unsigned char name[] = "\4Area";
    HostAreaEvent start{};
    start.what = kAreaEventStart;
    // The start event creates the frame, stores it in the private data word and then feeds it the
    // event. Later events find the frame through that same word.
    VDialQ7::AreaEventProc(&privateData, name, 0, &start);
    EXPECT_EQ(d.CountAreaFrames(), 1);
    HostAreaEvent update{};
    update.what = updateEvt;
    VDialQ7::AreaEventProc(&privateData, name, 0, &update);
    // A private data word naming no live area frame is not followed.
    VObject stray;
    // The stray object is alive but is not one of the dialog's frames. The word must be checked
    // against the known frames before use, and the event dropped, which is why three events are
    // fed and not four.
    void* strayData = &stray;
    VDialQ7::AreaEventProc(&strayData, name, 0, &update);
    HostAreaEvent end{};
    end.what = kAreaEventEnd;
    // The end event reaches the frame before the frame is removed, and then the private word is
    // cleared so that nothing can follow it to a freed object.
    VDialQ7::AreaEventProc(&privateData, name, 0, &end);
    EXPECT_EQ(d.CountAreaFrames(), 0);
    EXPECT_EQ(privateData, nullptr);
  };
  toolkit().AddStep(Closing("OK", false));
  dialog.Run();
  EXPECT_EQ(dialog.areaNames, (std::vector<std::string>{"Area"}));
  ASSERT_EQ(fed.size(), 3u);
  EXPECT_EQ(fed[0].second, kAreaEventStart);
  EXPECT_EQ(fed[1].second, updateEvt);
  EXPECT_EQ(fed[2].second, kAreaEventEnd);
  EXPECT_EQ(fed[0].first, fed[2].first);
  // The hooks are shared by the whole process, so the defaults must be put back before another
  // case opens an area.
  CurrentDialogAreaHooks() = DialogAreaHooks{};
}

TEST_F(DialQ7Test, AreaFramesLeftAtTheEndGoWithTheDialog) {
  Log log;
  auto* dialog = new AreaDialog(nullptr, "Form", &log);
  // Adding a frame hands it to the dialog, so the test must not delete it.
  dialog->AddAreaFrame(new VObject);
  dialog->AddAreaFrame(new VObject);
  EXPECT_EQ(dialog->CountAreaFrames(), 2);
  delete dialog;  // the leak check sees the frames freed
}

// ---- Other.

TEST_F(DialQ7Test, PagesTimerToolBarAndCommands) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  // No run is needed here: the host record exists from construction, so pages and timers can be
  // set on it before the form is opened.
  dialog.GotoPage(3);
  EXPECT_EQ(dialog.GetCurrentPage(), 3);
  dialog.SetTimer(30, 5);
  EXPECT_EQ(toolkit().Records().front().timerPeriod, 30);
  EXPECT_EQ(toolkit().Records().front().timerStart, 5);
  dialog.KillTimer();
  // Stopping the timer shows on the record as a period of 0.
  EXPECT_EQ(toolkit().Records().front().timerPeriod, 0);
  toolkit().toolBarShown = true;
  toolkit().toolBarHeight = 28;
  bool shown = false;
  SInt16 height = 0;
  dialog.GetToolBarInfo(shown, height);
  EXPECT_TRUE(shown);
  EXPECT_EQ(height, 28);
  // An unknown number gives null, both while the command list is empty and after command 2 has
  // been added.
  EXPECT_EQ(dialog.GetCommand(1), nullptr);
  ASSERT_NE(dialog.GetCommands().AddCommand(2, VStr<255>("Cut")), nullptr);
  EXPECT_NE(dialog.GetCommand(2), nullptr);
  EXPECT_EQ(dialog.GetCommand(3), nullptr);
}

class IdObject : public VObject {
 public:
  explicit IdObject(SInt32 id) : id_(id) {}
  SInt32 QueryLong(SInt32 selector, SInt32* result) override {
    // Other selectors go to the base class, so the object replies with its identifier to this one
    // query alone.
    if (selector != kDialogAttachedIdQuery) return VObject::QueryLong(selector, result);
    *result = id_;
    return 0;
  }

 private:
  SInt32 id_;
};

TEST_F(DialQ7Test, AttachedObjectsAreFoundByTheirIdentifier) {
  Log log;
  TestDialog dialog(nullptr, "Form", &log);
  auto* first = new IdObject(7);
  auto* second = new IdObject(9);
  // Attached objects pass to the dialog, which is why the test never deletes them.
  dialog.AttachObject(first);
  dialog.AttachObject(second);
  auto* plain = new VObject;  // answers every query with 0
  dialog.AttachObject(plain);
  EXPECT_EQ(dialog.FindAttachedObject(9), second);
  EXPECT_EQ(dialog.FindAttachedObject(7), first);
  // A plain object replies 0 and so counts as having the identifier 0. Searching for 0 therefore
  // finds the first object that does not know the query, while an identifier nobody gives, such as
  // 8, ends in null.
  EXPECT_EQ(dialog.FindAttachedObject(0), plain);
  EXPECT_EQ(dialog.FindAttachedObject(8), nullptr);
}

}  // namespace
