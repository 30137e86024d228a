/*
 * Checks how the kit's event handler turns platform events, idle passes and the modal loop into
 * calls on a window description. The fixture gives a real window a description that logs its
 * calls; tests hand events to Dispatch and compare the log, the window's size or the close state.
 * The run-loop tests start RunModal in a process of its own and script both the event queue and
 * what the person answers. Hook lambdas and process bodies capture nothing, so they reach a test's
 * objects through statics that the test assigns before use. The busy-cursor test stands apart and
 * needs only a resource file.
 */
#include "debugger/ui/AEventHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/ui/AKitHooks.h"
#include "debugger/ui/AView.h"
#include "debugger/ui/AWindowDesc.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/ui/Menus.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowTestSupport.h"

namespace debugger {
namespace {

// A description that writes down which of its operations the event handler
// called, with what.
class HandlerLogDesc : public AWindowDesc {
 public:
  // The log is borrowed: it belongs to the fixture, which deletes the description before the log
  // goes away.
  explicit HandlerLogDesc(std::vector<std::string>* log) : log_(log) {}

  bool DoMessage(SInt32 message, MsgWord = 0, MsgWord = 0) override {
    Note("DoMessage " + std::to_string(message));
    return true;
  }
  // Only the low byte of the message, the character code, is logged, so 'a' gives 97. The base
  // still gets the key because the run-loop test needs Escape to change closeState.
  void KeyDown(const EventRecord& e) override {
    Note("KeyDown " + std::to_string(e.message & 0xFF));
    AWindowDesc::KeyDown(e);
  }
  bool MenuChoice(SInt16 menu, SInt16 item) override {
    Note("MenuChoice " + std::to_string(menu) + "," + std::to_string(item));
    return true;
  }
  // Forwarding to the base is what moves closeState to kClosedByCloseBox. Without it the modal
  // loop tests would log the request but find the window still running.
  void CloseRequested(const EventRecord& e) override {
    Note("CloseRequested");
    AWindowDesc::CloseRequested(e);
  }
  void Resized(const EventRecord&) override { Note("Resized"); }
  void Zoomed(const EventRecord&, SInt16 part) override { Note("Zoomed " + std::to_string(part)); }
  void ContentClick(const EventRecord& e) override {
    // GlobalToLocal converts in place through the current port, so it works on a copy. With the
    // content's corner at (100, 100), a click at global {150, 160} is logged as 50,60.
    Point local = e.where;
    GlobalToLocal(&local);
    Note("ContentClick " + std::to_string(local.v) + "," + std::to_string(local.h));
  }
  // Takes the place of the base's handling but must still end the click. If capturedView stayed
  // set, the next idle pass that finds the button up would make up another mouse-up. The logged
  // point is global, unlike the one from ContentClick.
  void MouseUp(const EventRecord& e) override {
    Note("MouseUp " + std::to_string(e.where.v) + "," + std::to_string(e.where.h));
    capturedView = nullptr;
    tracking = false;
  }
  void Wheel(const EventRecord& e) override {
    // The wheel's distance travels in an unsigned field. The cast brings the sign back, so
    // UInt32(-3) is logged as -3.
    Note("Wheel " + std::to_string(SInt32(e.message)) + "/" + std::to_string(e.modifiers));
  }
  void Activate(bool active) override { Note(active ? "Activate on" : "Activate off"); }
  void NullEvent() override { Note("NullEvent"); }
  void AdjustMenus() override { Note("AdjustMenus"); }
  void MouseMoved(Point p) override {
    Note("MouseMoved " + std::to_string(p.v) + "," + std::to_string(p.h));
  }
  void Redraw() override { Note("Redraw"); }
  // This text identifies the window's question to the Responder; the ExpectQuestion calls in the
  // run-loop tests must name the same string.
  void GetModalTexts(std::vector<std::string>* texts) override { texts->push_back("Kit test"); }

 private:
  void Note(std::string s) { log_->push_back(std::move(s)); }
  std::vector<std::string>* log_;
};

// A handler that writes down the commands it gets.
class HandlerCommandTaker : public shell::VMsgHandler {
 public:
  bool DoCommand(void* sender, SInt32 command, MsgWord word1 = 0, MsgWord word2 = 0) override {
    calls.push_back({sender, command, word1, word2});
    return true;
  }
  // All four arguments are kept, so a test can show that the sender and both words come through
  // the queue unchanged.
  struct Call {
    void* sender;
    SInt32 command;
    MsgWord word1;
    MsgWord word2;
  };
  std::vector<Call> calls;
};

// A Pascal string: the length byte 8, then the eight characters of the name.
const unsigned char kHandlerLoopName[] =
    "\x08"
    "Kit loop";

// Rect runs top, left, bottom, right, so the content is 200 high and 300 wide. Points are written
// v first: {90, 110} lies in the title bar, 10 above the content.
constexpr Rect kHandlerTestContent = {100, 100, 300, 400};  // global
// The three attributes give the window the boxes that the tests click: close at {90, 110}, zoom at
// {90, 365} and the platform's grow box at {295, 395}.
constexpr WindowAttributes kHandlerTestBoxes =
    kWindowCloseBoxAttribute | kWindowFullZoomAttribute | kWindowResizableAttribute;

EventRecord HandlerEvent(UInt16 what, UInt32 message, Point where = {0, 0}, UInt16 modifiers = 0) {
  EventRecord e;
  e.what = what;
  e.message = message;
  e.where = where;
  e.modifiers = modifiers;
  return e;
}

class AEventHandlerTest : public shell::test::WindowFixture {
 protected:
  // The window has to exist before the description is pointed at it, and the description before
  // its handler, which is built from it. The port is set last, so that local coordinates in the
  // tests are this window's.
  void SetUp() override {
    WindowFixture::SetUp();
    window_ = Window(1, kDocumentWindowClass, kHandlerTestContent);
    ChangeWindowAttributes(window_, kHandlerTestBoxes, 0);
    desc_ = new HandlerLogDesc(&log_);
    desc_->window = window_;
    desc_->handler = new AEventHandler(desc_);
    SetPort(GetWindowPort(window_));
  }
  // The hooks are shared by the whole program and the tests put lambdas in them, so they are set
  // back to empty here. The script is ended too, including for tests that never began one. The
  // description goes before the base fixture takes the windows down.
  void TearDown() override {
    delete desc_;
    KitHooks() = AKitHookSet{};
    platform::sim::EndResponderScript();
    WindowFixture::TearDown();
  }
  AEventHandler& Handler() { return *desc_->handler; }

  std::vector<std::string> log_;
  WindowRef window_ = nullptr;
  HandlerLogDesc* desc_ = nullptr;
};

// Runs one table of events through one handler. With withDesc false, Dispatch gets null for the
// description, yet keys, the wheel and mouse-ups still reach desc_, which the handler was
// constructed with. Content clicks, updates and activations log nothing in that case.
TEST_F(AEventHandlerTest, EventsReachTheDescriptionByKindAndWindowPart) {
  struct Case {
    const char* name;
    EventRecord event;
    bool withDesc;
    std::vector<std::string> expected;
  };
  // No tracking answers are scripted here, so a click on the close or zoom box counts as released
  // outside and logs nothing. For the Command key no menu item answers, AdjustMenus still comes
  // first: the menus must be current before they are searched, and only then does the key fall
  // through to KeyDown.
  const std::vector<Case> cases = {
      {"content with a description",
       HandlerEvent(mouseDown, 0, {150, 160}),
       true,
       {"ContentClick 50,60"}},
      {"content without one selects the window only",
       HandlerEvent(mouseDown, 0, {150, 160}),
       false,
       {}},
      {"the kit's grow square without a grow box is content",
       HandlerEvent(mouseDown, 0, {284, 384}),
       true,
       {"ContentClick 184,284"}},
      {"drag region does nothing", HandlerEvent(mouseDown, 0, {90, 200}), true, {}},
      {"close box released outside", HandlerEvent(mouseDown, 0, {90, 110}), true, {}},
      {"close box without a description", HandlerEvent(mouseDown, 0, {90, 110}), false, {}},
      {"zoom released outside", HandlerEvent(mouseDown, 0, {90, 365}), true, {}},
      {"mouse up goes to the target",
       HandlerEvent(mouseUp, 0, {150, 160}),
       false,
       {"MouseUp 150,160"}},
      {"key without Command", HandlerEvent(keyDown, 'a'), true, {"KeyDown 97"}},
      {"auto-key", HandlerEvent(autoKey, 'b'), false, {"KeyDown 98"}},
      {"Command key with no menu item",
       HandlerEvent(keyDown, 'q', {0, 0}, cmdKey),
       true,
       {"AdjustMenus", "KeyDown 113"}},
      {"update with a description",
       HandlerEvent(updateEvt, WindowToMessage(window_)),
       true,
       {"Redraw"}},
      {"update without one", HandlerEvent(updateEvt, WindowToMessage(window_)), false, {}},
      {"activate",
       HandlerEvent(activateEvt, WindowToMessage(window_), {0, 0}, activeFlag),
       true,
       {"Activate on"}},
      {"deactivate", HandlerEvent(activateEvt, WindowToMessage(window_)), true, {"Activate off"}},
      {"activate without a description",
       HandlerEvent(activateEvt, WindowToMessage(window_)),
       false,
       {}},
      {"high-level event", HandlerEvent(kHighLevelEvent, 1), true, {}},
      {"vertical wheel",
       HandlerEvent(kMouseWheelEvent, UInt32(-3), {150, 160}),
       false,
       {"Wheel -3/0"}},
      {"horizontal wheel",
       HandlerEvent(kMouseWheelEvent, 2, {150, 160}, kHorizontalWheelModifier),
       true,
       {"Wheel 2/512"}},
  };
  for (const Case& c : cases) {
    // The cases share one log, so each starts with it empty.
    log_.clear();
    Handler().Dispatch(&c.event, c.withDesc ? desc_ : nullptr);
    EXPECT_EQ(log_, c.expected) << c.name;
    // The event is remembered even for the cases that log nothing, such as the drag region.
    EXPECT_EQ(Handler().lastEvent.what, c.event.what) << c.name;
  }
}

TEST_F(AEventHandlerTest, BoxesTrackedInsideCloseGrowAndZoom) {
  auto& answers = platform::sim::CurrentTrackingAnswers();
  // One scripted answer for tracking a box: true means the button was released inside it, so the
  // action goes ahead.
  answers.boxes = {true};
  EventRecord close = HandlerEvent(mouseDown, 0, {90, 110});
  Handler().Dispatch(&close, desc_);
  EXPECT_EQ(log_, (std::vector<std::string>{"CloseRequested"}));
  EXPECT_EQ(desc_->closeState, kClosedByCloseBox);

  // The platform's grow box, and the kit's grow square when the description
  // has one: the window takes the size the tracking answers (height high,
  // width low) and the whole port waits for its update.
  for (const Point where : {Point{295, 395}, Point{284, 384}}) {
    log_.clear();
    // Without this flag the point {284, 384} is plain content, as the table in the test above
    // shows.
    desc_->hasGrowBox = true;
    // The two halves unpack to a height of 250 and a width of 350, which the port's bottom and
    // right must then equal.
    answers.grows = {(250 << 16) | 350};
    EventRecord grow = HandlerEvent(mouseDown, 0, where);
    Handler().Dispatch(&grow, desc_);
    EXPECT_EQ(log_, (std::vector<std::string>{"Resized"}));
    Rect port;
    GetWindowPortBounds(window_, &port);
    EXPECT_EQ(port.right, 350);
    EXPECT_EQ(port.bottom, 250);
    EXPECT_TRUE(shell::WindowHasPendingUpdate(window_));
    // Back to 300 wide and 200 high, so that the second point and the zoom click below fall on the
    // same parts as in a fresh window.
    SizeWindow(window_, 300, 200, false);
  }

  log_.clear();
  answers.boxes = {true};
  EventRecord zoom = HandlerEvent(mouseDown, 0, {90, 365});
  Handler().Dispatch(&zoom, desc_);
  EXPECT_EQ(log_, (std::vector<std::string>{"Zoomed 8"}));
}

TEST_F(AEventHandlerTest, TheServerDialWindowsCloseBoxAndUpdatesGoToItsOwner) {
  // The hooks below are lambdas without captures, so their counters and the window live in
  // statics. They are reset by assignment because a static's initial value holds only for the
  // first run.
  static int closed, drawn;
  closed = drawn = 0;
  static WindowRef dial;
  dial = window_;
  // From here the test's own window counts as the server dial window, which Dispatch must
  // recognise before it turns to the description.
  KitHooks().isServerDialWindow = [](WindowRef w) { return w == dial; };
  KitHooks().closeServerDialWindow = [] { ++closed; };
  KitHooks().drawServerDialWindow = [] { ++drawn; };
  platform::sim::CurrentTrackingAnswers().boxes = {true};
  EventRecord close = HandlerEvent(mouseDown, 0, {90, 110});
  Handler().Dispatch(&close, desc_);
  EventRecord update = HandlerEvent(updateEvt, WindowToMessage(window_));
  Handler().Dispatch(&update, desc_);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(drawn, 1);
  // The message is built only if the check fails, so front() is never called on an empty log.
  EXPECT_TRUE(log_.empty()) << log_.front();
  // The box was released inside, yet the description stays running, since the click went to the
  // hook instead.
  EXPECT_EQ(desc_->closeState, kWindowRunning);
}

TEST_F(AEventHandlerTest, MenusAnswerThroughTheDescription) {
  // The menu bar: the description adjusts its menus, then gets the choice.
  platform::sim::MenuChoices() = {(130 << 16) | 4};
  // At v 5 the click is in the menu bar, above the window.
  EventRecord bar = HandlerEvent(mouseDown, 0, {5, 200});
  Handler().Dispatch(&bar, desc_);
  EXPECT_EQ(log_, (std::vector<std::string>{"AdjustMenus", "MenuChoice 130,4"}));
  // MenuSelect leaves the chosen title highlighted, so the handler has to clear it once the choice
  // is handled.
  EXPECT_EQ(platform::sim::HilitedMenu(), 0) << "the title's highlight is gone";

  // A Command key that a menu item answers goes to the menu, not to the
  // keys; with menuKeys clear the same key goes straight to the keys.
  MenuRef menu = NewMenu(131, reinterpret_cast<ConstStr255Param>("\x04"
                                                                 "Edit"));
  // The length byte is a separate literal because a hex escape takes every hex digit after it:
  // "\x04Copy" would read the C as part of the number. The same holds for the E of "Edit".
  AppendMenu(menu, reinterpret_cast<ConstStr255Param>("\x04"
                                                      "Copy"));
  // The item's key is a capital C while the event carries a lower-case c; the two must match
  // without regard to case.
  SetItemCmd(menu, 1, 'C');
  InsertMenu(menu, 0);
  ReleaseMenu(menu);  // the menu bar keeps its own reference
  log_.clear();
  EventRecord copy = HandlerEvent(keyDown, 'c', {0, 0}, cmdKey);
  Handler().Dispatch(&copy, desc_);
  EXPECT_EQ(log_, (std::vector<std::string>{"AdjustMenus", "MenuChoice 131,1"}));
  log_.clear();
  // With menu keys off not even AdjustMenus runs, which the single log entry shows.
  Handler().menuKeys = false;
  Handler().Dispatch(&copy, desc_);
  EXPECT_EQ(log_, (std::vector<std::string>{"KeyDown 99"}));
}

TEST_F(AEventHandlerTest, OtherKindsGoToTheApplicationsEvents) {
  static std::vector<UInt16> seen;
  seen.clear();
  // Receives the kinds the handler has no case for; 15 and 40 must arrive in the order they were
  // dispatched, with nothing logged by the description.
  KitHooks().applicationEvent = [](const EventRecord& e) { seen.push_back(e.what); };
  for (UInt16 what : {UInt16(15), UInt16(40)}) {
    EventRecord e = HandlerEvent(what, 0);
    Handler().Dispatch(&e, desc_);
  }
  EXPECT_EQ(seen, (std::vector<UInt16>{15, 40}));
  EXPECT_TRUE(log_.empty());
}

// A deferred command is a block named by an id plus a queued event that carries the id. The test
// posts one for a living handler and one for a handler deleted before its turn, then dispatches
// both, and the first once more.
TEST_F(AEventHandlerTest, ADeferredCommandRunsOnlyForALiveHandler) {
  auto* taker = new HandlerCommandTaker;
  int sender = 0;
  // The id must not be 0, which the check after it treats as failure.
  const UInt32 live = PostDeferredCommand(1, taker, &sender, 77, 5, -6);
  ASSERT_NE(live, 0u);
  auto* gone = new HandlerCommandTaker;
  const UInt32 stale = PostDeferredCommand(1, gone, nullptr, 78, 0, 0);
  // The block still holds the deleted handler's address, so Dispatch has to find out that it is
  // gone without calling through it.
  delete gone;  // its event is still queued
  EXPECT_EQ(PendingDeferredCommands(), 2);
  // Looked at before dispatching, because the block is freed when its command is handled.
  const DeferredCommandBlock* block = DeferredCommandBlockOf(live);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ((*block)[0], 77) << "w0 is the command";
  EXPECT_EQ((*block)[1], reinterpret_cast<MsgWord>(taker)) << "w1 names the handler";

  // The events were queued for process 1.
  const std::vector<EventRecord> queued = Queue(1);
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].what, kDeferredCommandEvent);
  EXPECT_EQ(queued[0].message, live);

  // The first id runs the command, the second frees its block without a call, and the third finds
  // no block. One recorded call and no pending blocks are what must remain.
  for (UInt32 id : {live, stale, live}) {  // the third names a freed block
    EventRecord e = HandlerEvent(kDeferredCommandEvent, id);
    Handler().Dispatch(&e, desc_);
  }
  ASSERT_EQ(taker->calls.size(), 1u);
  EXPECT_EQ(taker->calls[0].sender, &sender);
  EXPECT_EQ(taker->calls[0].command, 77);
  EXPECT_EQ(taker->calls[0].word1, 5);
  EXPECT_EQ(taker->calls[0].word2, -6);
  EXPECT_EQ(PendingDeferredCommands(), 0) << "every block was freed";
  EXPECT_TRUE(log_.empty());
  delete taker;
}

TEST_F(AEventHandlerTest, TheIdlePassMakesUpALostMouseUpAndFollowsTheMouse) {
  // The window is the front one: the idle pass follows the mouse.
  platform::sim::SetMouse({160, 170}, false);
  // A null event asks for an idle pass. The mouse at global {160, 170} is reported as local 60,70,
  // while lastEvent keeps the global point.
  Handler().Dispatch(nullptr, desc_);
  EXPECT_EQ(log_, (std::vector<std::string>{"MouseMoved 60,70", "NullEvent"}));
  EXPECT_EQ(Handler().lastEvent.what, nullEvent);
  EXPECT_EQ(Handler().lastEvent.where.v, 160);

  // A click is tracked and the button is found up: the mouse-up the system
  // lost is made up (global point), then the mouse is followed.
  log_.clear();
  AView view;
  // The view is on the stack and only marks that a click is being tracked. The logging MouseUp
  // clears the pointer again, which is why the next step has to set it anew.
  desc_->capturedView = &view;
  Handler().Dispatch(nullptr, desc_);
  EXPECT_EQ(log_, (std::vector<std::string>{"MouseUp 160,170", "MouseMoved 60,70", "NullEvent"}));

  // With the button still down nothing is made up.
  log_.clear();
  desc_->capturedView = &view;
  platform::sim::SetMouse({161, 171}, true);
  Handler().Dispatch(nullptr, desc_);
  EXPECT_EQ(log_, (std::vector<std::string>{"MouseMoved 61,71", "NullEvent"}));
  // Nothing cleared the pointer this time, since no mouse-up was made up. It is reset by hand so
  // that the last step starts without a click in progress.
  desc_->capturedView = nullptr;

  // Behind another window only the description's null event runs.
  log_.clear();
  // The new window opens in front of the fixture's, so the handler's window is no longer the one
  // that follows the mouse.
  Window(1, kDocumentWindowClass, Rect{400, 400, 500, 500});
  Handler().Dispatch(nullptr, desc_);
  EXPECT_EQ(log_, (std::vector<std::string>{"NullEvent"}));
}

// The modal loop in a process of its own: what was queued is handled; when
// nothing is, the Responder is asked what the person does.
class RunLoopTest : public AEventHandlerTest {
 protected:
  // Runs the loop in a new process with the events posted to it first.
  bool RunLoopWith(std::vector<EventRecord> events) {
    // The process body cannot capture, so the events and the description are passed to it in
    // statics. They are filled before the process starts.
    static std::vector<EventRecord> pending;
    static HandlerLogDesc* desc;
    pending = std::move(events);
    desc = desc_;
    return RunToEnd(kHandlerLoopName, [] {
      shell::YieldProcess();  // alive from here: events can be posted to it
      for (const EventRecord& e : pending)
        shell::PostProcessEvent(e, shell::GetCurrentProcessNumber());
      RunModal(desc);
    });
  }
  // Drops the entries that begin with the given text: "MouseMoved" also removes "MouseMoved
  // 60,70". The callers use it for idle entries, whose number depends on how many passes the loop
  // makes.
  static std::vector<std::string> Without(std::vector<std::string> log, const std::string& what) {
    std::erase_if(log, [&](const std::string& s) { return s.rfind(what, 0) == 0; });
    return log;
  }
};

TEST_F(RunLoopTest, QueuedKeysRunUntilTheCloseState) {
  // The script expects no question, so any question the loop asks is recorded as unexpected and
  // fails the last check.
  platform::sim::BeginResponderScript();
  // Escape closes; the key after it is never read.
  ASSERT_TRUE(RunLoopWith(
      {HandlerEvent(keyDown, 'x'), HandlerEvent(keyDown, 27), HandlerEvent(keyDown, 'y')}));
  // The 'y' posted third would show as KeyDown 121; its absence proves that the loop stopped at
  // Escape.
  EXPECT_EQ(Without(Without(log_, "NullEvent"), "MouseMoved"),
            (std::vector<std::string>{"KeyDown 120", "KeyDown 27"}));
  EXPECT_EQ(desc_->closeState, kClosedByCloseBox);
  EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty()) << "nobody was asked";
}

TEST_F(RunLoopTest, WithNothingQueuedTheResponderAnswersForThePerson) {
  struct Case {
    const char* name;
    platform::Answer answer;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"the close box", platform::ItemAnswer(kModalCloseBoxItem), {"CloseRequested"}},
      {"cancelled", platform::CancelAnswer(), {"CloseRequested"}},
      // A command that leaves the window open: with nothing more to do the
      // loop closes it rather than wait for nobody.
      {"a command", platform::ItemAnswer(5), {"DoMessage 5", "CloseRequested"}},
  };
  for (const Case& c : cases) {
    log_.clear();
    // The cases share one description, and the case before left it closed. The loop must start
    // from a running state, or it would have nothing to do.
    desc_->closeState = kWindowRunning;
    platform::sim::BeginResponderScript();
    platform::sim::ExpectQuestion(platform::QuestionKind::kModalDialog, "Kit test", c.answer);
    ASSERT_TRUE(RunLoopWith({})) << c.name;
    EXPECT_EQ(Without(Without(log_, "NullEvent"), "MouseMoved"), c.expected) << c.name;
    // Checks both sides of the script: the expected question was used up, and no other was asked,
    // not even after the command that leaves the window open.
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u) << c.name;
    EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty()) << c.name;
    EXPECT_EQ(desc_->closeState, kClosedByCloseBox) << c.name;
  }
  // The daemon's policy takes the description's default: the close box.
  log_.clear();
  desc_->closeState = kWindowRunning;
  platform::sim::EndResponderScript();
  ASSERT_TRUE(RunLoopWith({}));
  EXPECT_EQ(desc_->closeState, kClosedByCloseBox);
}

TEST_F(RunLoopTest, DuringADragTheLoopFollowsTheMouseWithoutWaitingOrAsking) {
  auto* source = new AView;
  // An empty Pascal title, just the length byte 0.
  const unsigned char noTitle[] = {0};
  ASSERT_EQ(source->Init(desc_, Rect{10, 10, 60, 60}, true, noTitle, nullptr, -1), 0);
  // The path is in global points: {130, 130} is local {30, 30}, inside the source view. Three
  // steps hold the button and the last releases it at the same place.
  platform::sim::QueueMousePath({{{130, 130}, true, 1},
                                 {{140, 150}, true, 1},
                                 {{150, 170}, true, 1},
                                 {{150, 170}, false, 1}});
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(platform::QuestionKind::kModalDialog, "Kit test",
                                platform::ItemAnswer(kModalCloseBoxItem));
  static HandlerLogDesc* desc;
  static AView* dragged;
  desc = desc_;
  dragged = source;
  ASSERT_TRUE(RunToEnd(kHandlerLoopName, [] {
    // The drag starts inside the process, so the loop's first pass already finds it running. The
    // point is local here, unlike those of the mouse path.
    desc->handler->BeginViewDrag({20, 20}, dragged);
    RunModal(desc);
  }));
  // Three passes with the button held and the pass that finds it released:
  // no mouse moves and no question while the drag ran; once it has ended,
  // nothing is queued and the Responder is asked once.
  EXPECT_EQ(Without(log_, "NullEvent"), (std::vector<std::string>{"CloseRequested"}));
  // BeginViewDrag raised nesting to 1; EndViewDrag must have brought it back and deleted the drag.
  EXPECT_EQ(desc_->handler->nesting, 0);
  EXPECT_EQ(desc_->handler->drag, nullptr);
  EXPECT_EQ(platform::sim::PendingMouseSteps(), 0u);
  EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
}

TEST_F(RunLoopTest, TheProcesssAbortFlagEndsTheLoop) {
  static HandlerLogDesc* desc;
  desc = desc_;
  ASSERT_TRUE(RunToEnd(kHandlerLoopName, [] {
    // Set before the loop starts, so RunModal must return without a single pass: not even a
    // NullEvent is logged. The close state stays running, because an abort is not a close.
    shell::CurrentProcessRecord()->abortRequested = 1;
    RunModal(desc);
  }));
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(desc_->closeState, kWindowRunning);
}

TEST(LoadBusyCursors, KeepsTheFramesOfTheBusyCursor) {
  const char* resources = std::getenv("Q7_RESOURCE_FILE");
  // Without the resource file the test fails here rather than passing with nothing checked.
  ASSERT_NE(resources, nullptr);
  const SInt16 file = platform::OpenResFileAtPath(resources, fsRdPerm);
  ASSERT_GT(file, 0);
  LoadBusyCursors();
  EXPECT_EQ(BusyCursorFrameCount(), 1);
  // A second load must replace the frames; if it added to them the count would be 2.
  LoadBusyCursors();  // the earlier frames are released first
  EXPECT_EQ(BusyCursorFrameCount(), 1);
  // The file has to be closed before the last load, or the cursor would still be found.
  CloseResFile(file);
  LoadBusyCursors();
  EXPECT_EQ(BusyCursorFrameCount(), 0) << "without the resource nothing is kept";
}

}  // namespace
}  // namespace debugger
