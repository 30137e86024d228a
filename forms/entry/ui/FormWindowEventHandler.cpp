/*
 * Drives a form window from events: one entry point takes an event for a context, makes that
 * context the process's current one, picks a step by event type and then runs common follow-up
 * steps. Program code can run during most of these steps and may end the context, so the steps
 * test it again before touching it further. Work that can't be done in the middle of an event
 * (page change, focus, selection, error, button state) is left as fields of the context, and the
 * follow-up picks it up in a fixed order. The procs at the end adapt window callbacks to that
 * entry point.
 */
#include "forms/entry/ui/FormWindowEventHandler.h"

#include <algorithm>

#include "engine/structure/ShortcutKeysAndFonts.h"
#include "forms/drawing/KeyEquivalents.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/AExternalControlArray.h"
#include "forms/entry/ui/FormDialogRecord.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/FormWindowGeometry.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/ListRowRecords.h"
#include "forms/entry/ui/TextScrolling.h"
#include "forms/entry/ui/VFormListContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormObject.h"
#include "forms/runtime/ui/VPanesArray.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/core/MethodLookup.h"
#include "language/core/RuntimeErrors.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/QuitApplication.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/ClipboardWindow.h"
#include "shell/ui/ExternalWindows.h"
#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {

namespace {

// The list of a list window (null for any other form).
VFormListContext* OwnList(saisierec* context) {
  return dynamic_cast<VFormListContext*>(static_cast<VFormContext*>(context));
}

// Bits of the event's modifiers field, tested with a mask because several can be set together:
// Shift with Command gives 0x0300.
constexpr UInt16 kShiftKey = 0x0200;
constexpr UInt16 kCommandKey = 0x0100;

// The port made current for a handler step and restored after it; nothing
// is restored into a window that went away meanwhile.
class WindowPortScope {
 public:
  // The current port is saved before the switch. With a null or invalid window the port stays as
  // it was, so code in the scope then converts coordinates in the caller's port.
  explicit WindowPortScope(WindowRef window) {
    GetPort(&saved_);
    if (window != nullptr && IsValidWindowPtr(window)) SetPortWindowPort(window);
  }
  ~WindowPortScope() { SetPort(saved_); }
  WindowPortScope(const WindowPortScope&) = delete;
  WindowPortScope& operator=(const WindowPortScope&) = delete;

 private:
  GrafPtr saved_ = nullptr;
};

// The order of the two tests matters: the context may already be gone, and its live field can be
// read only once it is known to exist. Steps use this after running a method, where existence
// alone would not be enough to go on.
bool Usable(saisierec* context) { return IsInputContextAlive(context) && context->live != 0; }

bool DatabaseOpen() { return shell::AppGlobals().databaseOpen != 0; }

// Queues the full port rectangle as an update area instead of drawing at once; the drawing comes
// with a later update event.
void InvalidateWholeWindow(saisierec* context) {
  if (context->windowRef == nullptr || !IsValidWindowPtr(context->windowRef)) return;
  Rect port;
  GetWindowPortBounds(context->windowRef, &port);
  shell::AddWindowUpdateRect(context->windowRef, &port);
}

// The objects of the page on show: page 0's and the current page's.
template <typename Fn>
void ForEachPageObject(saisierec* context, Fn fn) {
  if (context->form == nullptr) return;
  for (VFormObjectIterator it(context); it.Current() != nullptr; it.Next()) {
    // Page 0 objects belong to whichever page is shown. With page 2 current, objects of pages 0
    // and 2 are visited and those of pages 1 and 3 are skipped.
    if (it.Page() != 0 && it.Page() != context->currentPage) continue;
    if (VFormObject* object = VFormObject::OfRecord(it.Current())) fn(object);
  }
}

VFormObject* FocusedObject(saisierec* context) {
  return context->focusObject != nullptr ? VFormObject::OfRecord(context->focusObject) : nullptr;
}

// The accept and cancel keys (the database's shortcuts, letter case aside
// as the case map in force folds it); the form method sees event 4 first and may
// withdraw the close with REQUEST ENTRY (rejected).
bool AcceptOrCancelKey(saisierec* context, const EventRecord& event) {
  ShortcutKeys keys;
  (void)ReadShortcutKeys(&keys);
  const bool accept = MatchesKeyEquivalent(event, keys.words[2], keys.words[3]);
  // Accept is tested first, so if both shortcuts are set to the same key it accepts.
  const bool cancel = !accept && MatchesKeyEquivalent(event, keys.words[4], keys.words[5]);
  if (!accept && !cancel) return false;
  if (accept) {
    const shell::taskuser* process = shell::CurrentProcessRecord();
    // The accept key is swallowed without effect while the process is marked as being in a form
    // dialog; cancel is not held back by this.
    if (process != nullptr && process->inFormDialog != 0) return true;
    // An accept needs the focused object to give up the focus. If it refuses, the key is used up
    // and no close is requested. Cancel skips this, so an unfinished entry can't block it.
    if (!ReleaseFocusForAction(context, true)) return true;
  }
  context->closeRequested = 1;
  context->cancelled = cancel ? 1 : 0;
  context->closingAction = cancel ? kClosingCancel : kClosingAccept;
  // In query mode there are neither form events nor record checks: the close request stands as set
  // above.
  if (!context->queryMode) {
    ClearModifiedMarks(nullptr, nullptr, context);
    // Cleared just before event 4 runs, so that a rejection left from earlier isn't taken for an
    // answer to this key.
    context->rejected = 0;
    (void)RunObjectAndFormEvent(context, 4, 0, nullptr, nullptr, false);
    if (!IsInputContextAlive(context)) return true;
    if (EntryWasRequested(context)) context->closeRequested = 0;
  }
  // The record check comes last, and only for an accept whose close the form method let stand. A
  // true result from CheckRecordBeforeSave means refusal and takes the close back.
  if (accept && context->closeRequested && !context->queryMode && !context->noRecordChecks &&
      !context->listMode && CheckRecordBeforeSave(context))
    context->closeRequested = 0;
  return true;
}

// Decides what a click in the close box does, in this order: a program dialog is cancelled, a
// window with a close method runs it, a form without event 22 is cancelled, and otherwise event 22
// leaves the decision to the form method.
void CloseBox(saisierec* context, const EventRecord& event, WindowRef window) {
  // Tracking follows the mouse until release; letting go outside the box returns false and nothing
  // happens.
  if (!TrackGoAway(window, event.where)) return;
  if (context->IsProgramDialog()) {
    if (ValidateCurrentObject(context)) {
      context->closeRequested = 1;
      context->cancelled = 1;
      context->closingAction = kClosingCancel;
    }
    return;
  }
  const SInt16 depth = language::ProcessWindowStackCount();
  if (depth == 0 || !ValidateCurrentObject(context)) return;
  language::WindowStackEntry top;
  (void)language::GetProcessWindowStackEntry(depth, &top);
  // closeMethod is a Pascal string whose first byte is its length, so 0 means no method was given
  // for the window.
  if (top.closeMethod[0] != 0) {
    const language::ProjectMethodListState& list = language::ProjectMethodList();
    const SInt16 index = language::FindMethodByName(list.table, list.count, top.closeMethod, false);
    SInt16 methodId = 0;
    Str31 name;
    // A name that matches no project method leaves the window open: there is no fall back to
    // cancelling.
    if (index <= 0 || !language::ProjectMethodAt(index, &methodId, name)) return;
    (void)RunObjectAndFormEvent(context, 22, methodId, nullptr, nullptr, false);
    return;
  }
  if (context->form == nullptr || !IsFormEventEnabled(context->form, 22)) {
    context->closeRequested = 1;
    context->cancelled = 1;
    context->closingAction = kClosingCancel;
    // The close is already requested at this point, so the result of the release is ignored and
    // can't stop it.
    if (VFormObject* focused = FocusedObject(context)) (void)focused->ReleaseFocus(false, true);
    return;
  }
  (void)RunObjectAndFormEvent(context, 22, 0, nullptr, nullptr, false);
}

// Step 11 of the common steps: the ending process closes the windows it
// did not open while ending.
void ApplyEndingRule(saisierec* context) {
  // A context created while the process was already ending is exempt; without that test its window
  // would be closed on its first event.
  if (IsProcessEndingForForms() && !context->endingAtCreation) {
    context->closeRequested = 1;
    context->cancelled = 1;
  }
}

// Steps 1 to 9 of the common steps: the deferred work, which waits while a
// form event of the context runs. False once the context is gone.
bool RunDeferredWork(saisierec* context, EventRecord* event) {
  const UInt16 type = event->what;
  // Opening is not in this list, because it still takes the pending page below. For the other
  // cases returning true lets CommonSteps go on to the resize report and the ending rule.
  if (type == kFormEventCloseForm || type == kFormEventLoadRecord ||
      type == kFormEventUnloadRecord || context->eventNesting != 0) {
    return IsInputContextAlive(context);
  }
  // 1. Pending page.
  if (context->pendingPage > 0 && context->focusNesting == 0) {
    const SInt32 page = context->pendingPage;
    const SInt32 pages = context->form != nullptr ? FormRecord::pageCount::Get(context->form) : 0;
    // Focus is released only for a page that exists and isn't already shown. On page 1 of 3, a
    // request for 5 is dropped without disturbing the focus, and so is a request for 2 if the
    // focused object refuses to let go.
    if (page <= pages && page != context->currentPage && ReleaseFocusForAction(context, true)) {
      if (!IsInputContextAlive(context)) return false;
      GotoFormPage(page, context);
    }
    if (!IsInputContextAlive(context)) return false;
    context->pendingPage = -1;
  }
  // An opening form gets no further than the page step; the rest waits for its next event.
  if (type == kFormEventOpenForm || !Usable(context)) return IsInputContextAlive(context);
  WindowPortScope port(context->windowRef);
  // 3. Invalidation.
  if (context->invalidateWindow) {
    // Reset before the work, as with the other flags here, so a request made while the work runs
    // is kept for the next event.
    context->invalidateWindow = 0;
    InvalidateWholeWindow(context);
  }
  // 4. Keystroke report.
  PendingKeystroke& key = context->pendingKeystroke;
  // An update is excluded, so the report never starts a method from within a redraw; the keystroke
  // stays pending until another event with a type below 30.
  if (key.pending && type < 30 && type != updateEvt) {
    key.pending = 0;
    key.running = 1;
    if (!context->queryMode && key.object != nullptr)
      (void)RunObjectAndFormEvent(context, 16, 0, VFormObject::OfRecord(key.object), nullptr,
                                  false);
    if (!IsInputContextAlive(context)) return false;
    // Reached through the context again, and only after the test that it still exists: the
    // reference taken above points into the context, which event 16 may have ended.
    context->pendingKeystroke.running = 0;
    if (!Usable(context)) return IsInputContextAlive(context);
  }
  // 5. Pending focus.
  if (type != updateEvt) {
    ApplyPendingFocus(context);
    if (!Usable(context)) return IsInputContextAlive(context);
  }
  // 6. Splitter moves registered during the event.
  if (context->slides != nullptr) {
    ASlidesArray* slides = context->slides;
    // Detached before it is applied, so a move registered meanwhile goes to a new array and not
    // into the one being walked and then deleted. From here on this function owns the array and
    // must delete it on each path.
    context->slides = nullptr;
    slides->ApplyAndClear([context](Handle record, SInt16 delta) {
      // Tested for each move, since an earlier one may have ended the context; the remaining moves
      // are then passed over.
      if (!IsInputContextAlive(context)) return;
      if (VFormObject* splitter = VFormObject::OfRecord(record))
        MoveSplitterBy(splitter, VariableObjectRecord::varOption121::Get(record) != 0, delta);
    });
    delete slides;
    if (!Usable(context)) return IsInputContextAlive(context);
  }
  // 7. Pending selection.
  if (context->pendingSelStart >= 0 && type != updateEvt) {
    if (context->pendingSelEnd >= context->pendingSelStart && FocusedObjectEditKind(context) != 0)
      if (VFormObject* focused = FocusedObject(context))
        focused->SetSelection(context->pendingSelStart, context->pendingSelEnd);
    context->pendingSelStart = -1;
    context->pendingSelEnd = -1;
  }
  // 8. Pending error: shown once the event is over, unless the runtime
  // error dialog asked about it where it was raised; then cleared, so that
  // it stops nothing more.
  shell::taskuser* process = shell::CurrentProcessRecord();
  const SInt16 pending = shell::LanguageErrorCode();
  // Without a process that may interact, the error code is left standing and not cleared.
  if (pending != 0 && type != updateEvt && process != nullptr && process->mayInteract) {
    process->lastShownFormError = pending;
    // A silent error, or one in a process asked to end, is not shown, yet it is recorded and
    // cleared just like one that was.
    if (!IsSilentPendingError(pending) && process->requestState != shell::kRequestStateEnd)
      (void)language::ShowPendingError();
    process->errorAskedAbout = 0;
    shell::LanguageErrorCode() = 0;
  }
  // 9. Buttons.
  if (context->buttonsDirty && context->rowData == nullptr && !context->rowOpenWithoutData) {
    context->buttonsDirty = 0;
    UpdateActionButtons(context);
  }
  return IsInputContextAlive(context);
}

// The window's size limits for grow and zoom, a maximum never below its
// minimum (a form may store one, or have no extent at all).
struct FormWindowLimits {
  // Raising the maximum keeps the range valid: a minimum of 200 with a stored maximum of 150
  // becomes 200 to 200, a fixed width. The std::clamp calls after a zoom depend on this, as their
  // result is undefined when the lower bound exceeds the upper.
  explicit FormWindowLimits(saisierec* context) {
    GetFormWindowSizeLimits(context, &minWidth, &maxWidth, &minHeight, &maxHeight);
    maxWidth = std::max(maxWidth, minWidth);
    maxHeight = std::max(maxHeight, minHeight);
  }
  SInt16 minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
};

// The common steps after the dispatch, in their fixed order.
void CommonSteps(saisierec* context, EventRecord* event) {
  if (!RunDeferredWork(context, event)) return;
  // 10. Resize report, whatever the type.
  if (context->live && context->resizePending) {
    context->resizePending = 0;
    (void)RunObjectAndFormEvent(context, 29, 0, nullptr, nullptr, false);
    if (!IsInputContextAlive(context)) return;
  }
  ApplyEndingRule(context);
}

}  // namespace

// Handles one event for a context. Calls can nest, since a method started here may lead to further
// events; the state changed on the process record is therefore saved in locals and put back at the
// end. Some event types return an answer in event->message.
void FormWindowEventHandler(saisierec* context, EventRecord* event) {
  if (context == nullptr || event == nullptr) return;
  if (!context->IsProgramDialog() && !DatabaseOpen()) return;
  const UInt16 type = event->what;
  // Until the page objects exist there is nothing to draw, type into or click, so only opening,
  // closing, commands and clicks outside the content area (dragging or closing the window, for
  // instance) get through.
  if (context->pageObjects == nullptr) {
    bool goesOn =
        type == kFormEventOpenForm || type == kFormEventCloseForm || type == kFormEventCommand;
    if (type == mouseDown) {
      WindowRef hit = nullptr;
      goesOn = FindWindow(event->where, &hit) != inContent;
    }
    if (!goesOn) return;
  }
  context->printingAtEntry = 0;
  shell::taskuser* process = shell::CurrentProcessRecord();
  void* savedContext = process != nullptr ? process->currentInputFormContext : nullptr;
  const UInt8 savedRunning = process != nullptr ? process->formHandlerRunning : 0;
  if (process != nullptr) {
    process->currentInputFormContext = context;
    process->formHandlerRunning = 1;
  }
  // These fields describe a single event. Clearing them here keeps a double click or menu choice
  // of the previous event from being read as part of this one.
  context->resizePending = 0;
  context->doubleClick = 0;
  context->inLosingFocusEvent = 0;
  context->lastMenu444Choice = 0;

  bool consumed = false;
  bool ownWindow = false;
  {
    WindowPortScope port(context->windowRef);
    // External windows of the process see the classic events first.
    if ((type < kFormEventOpenForm || type == kFormEventWheel) && !context->rowOpenWithoutData &&
        shell::ProcessHasExternalWindows())
      consumed = shell::DispatchExternalWindowEvent(*event);
    // The event is handled here when no list row's record is involved, or while rowBusy is set.
    // Opening, closing, loading and unloading are handled here in any state, as they set up or
    // take down what the other tests look at. A consumed event never is.
    ownWindow = !consumed &&
                (context->rowBusy ||
                 (context->rowData == nullptr && !context->rowOpenWithoutData && context->live) ||
                 type == kFormEventOpenForm || type == kFormEventCloseForm ||
                 type == kFormEventLoadRecord || type == kFormEventUnloadRecord);
    if (ownWindow) {
      // Menu state is refreshed before the dispatch, so a change made by one event shows at the
      // next one that isn't an update or an opening. Web processes skip it and keep the flag.
      if (context->menusDirty && type != updateEvt && type != kFormEventOpenForm &&
          (process == nullptr || !process->webProcess)) {
        context->menusDirty = 0;
        UInt8 list[kActionEnableListSize];
        BuildActionEnableList(context, list);
        // Entry 0 of the list is not passed on: the menu code receives the list from entry 1.
        shell::SetMenuItemsEnabled(list + 1);
      }
      switch (type) {
        case mouseDown: FormWindowMouseDown(context, event); break;
        case keyDown:
        case autoKey:
        case kFormEventTextInput: FormWindowKey(context, event); break;
        case updateEvt: FormWindowUpdate(context, event); break;
        case activateEvt:
        case kFormEventActivation:
          FormWindowActivate(context, event);
          // An activation also runs an idle step at once, so hover, timer and size are current
          // without waiting for the next idle event.
          if (Usable(context)) FormWindowIdle(context, event);
          break;
        case kFormEventOpenForm: OpenFormInWindow(context); break;
        case kFormEventCloseForm: CloseFormInWindow(context); break;
        case kFormEventIdle:
          FormWindowIdle(context, event);
          if (IsInputContextAlive(context) && shell::ProcessHasExternalWindows())
            (void)shell::DispatchExternalWindowEvent(*event);
          break;
        case kFormEventCheckRecord: {
          // The answer goes back in event->message: 1 for refused, 0 for passed. A focus that
          // can't be released counts as refused, and a cancelled entry skips the record check.
          bool refused = !ReleaseFocusForAction(context, true);
          if (!refused && IsInputContextAlive(context) && !context->cancelled)
            refused = CheckRecordBeforeSave(context);
          event->message = refused ? 1 : 0;
          break;
        }
        case kFormEventLoadRecord: BeginRecordEntry(context); break;
        case kFormEventUnloadRecord: EndRecordEntry(context); break;
        case kFormEventClearMarks:
          if (!context->IsProgramDialog() && DatabaseOpen())
            ClearModifiedMarks(nullptr, nullptr, context);
          break;
        case kFormEventLeaveDialog: RefreshFormValues(context); break;
        case kFormEventOutsideCall:
          // Cleared before the method runs, so that the idle step, which tests the same flag,
          // doesn't report this call a second time.
          if (process != nullptr) process->pendingOutsideCall = 0;
          (void)ValidateCurrentObject(context);
          if (Usable(context)) (void)RunObjectAndFormEvent(context, 10, 0, nullptr, nullptr, true);
          break;
        case kFormEventAcceptEntry:
          // The message is written only on success; after a failed validation it keeps the value
          // the sender put in, so the sender must not preset it to 1.
          if (ValidateCurrentObject(context)) event->message = 1;
          break;
        case kFormEventSizeChanged: CheckFormWindowSize(context, true, false); break;
        case kFormEventMenuChoice: FormWindowMenuChoice(context, SInt32(event->message)); break;
        // Needs no dispatch of its own: its purpose is met by the common steps that follow.
        case kFormEventApplyPending: break;
        case kFormEventWheel: FormWindowWheel(context, event); break;
        case kFormEventCommand:
          if (event->message == 'QUIT' && event->modifiers == 1)
            shell::AppGlobals().quitRequested = 1;
          break;
        default: break;
      }
    } else if (!consumed && context->live && context->rowContext != nullptr) {
      // A list row's record shows in the window: the event is its.
      ForwardEventToRowWindow(context, event);
    }
  }
  // An event another window took, or one that belongs to a list row's
  // record window, gets only the ending rule.
  if (IsInputContextAlive(context)) {
    if (ownWindow)
      CommonSteps(context, event);
    else
      ApplyEndingRule(context);
  }
  // Runs even if the context has ended, so that an outer handler call finds its own context
  // current again.
  if (process != nullptr) {
    process->formHandlerRunning = savedRunning;
    process->currentInputFormContext = savedContext;
  }
}

void FormWindowMouseDown(saisierec* context, EventRecord* event) {
  WindowRef window = nullptr;
  SInt16 part = FindWindow(event->where, &window);
  WindowRef modal = shell::GetModalWindow();
  // With a modal window up, a click outside this form's window is treated as a click on the
  // desktop, whatever part it hit. Other windows can then be neither dragged, resized nor closed
  // from here.
  if (modal != nullptr && window != context->windowRef) part = inDesk;
  switch (part) {
    case inDesk:
      if (modal != nullptr) (void)RunButtonAction(1, nullptr, context);
      break;
    case inContent:
      if (window == context->windowRef && context->pageObjects != nullptr) {
        VClic click(*event, window);
        FormContentClick(context, click);
      }
      break;
    case inDrag: {
      // The whole range of 16-bit coordinates, so the drag itself sets no limit on where the
      // window goes.
      const Rect bounds{-32767, -32767, 32767, 32767};
      DragWindow(window, event->where, &bounds);
      break;
    }
    case inGrow:
      if (window == context->windowRef) {
        FormWindowLimits limits(context);
        if (shell::GrowAppWindowBounded(*event, limits.minWidth, limits.maxWidth, limits.minHeight,
                                        limits.maxHeight))
          CheckFormWindowSize(context, true, false);
      }
      break;
    case inGoAway:
      if (window == context->windowRef) CloseBox(context, *event, window);
      break;
    case inZoomIn:
    case inZoomOut:
      if (window == context->windowRef && TrackBox(window, event->where, part)) {
        FormWindowLimits limits(context);
        shell::ZoomAppWindow(window, part, limits.maxHeight, limits.maxWidth);
        Rect port;
        GetWindowPortBounds(window, &port);
        // The zoomed size is measured and forced into the limits. A port 900 wide with limits of
        // 300 to 800 is set back to 800; if both dimensions already fit, the window isn't sized
        // again.
        const SInt16 width =
            std::clamp<SInt16>(SInt16(port.right - port.left), limits.minWidth, limits.maxWidth);
        const SInt16 height =
            std::clamp<SInt16>(SInt16(port.bottom - port.top), limits.minHeight, limits.maxHeight);
        if (width != port.right - port.left || height != port.bottom - port.top)
          SizeWindow(window, width, height, false);
        CheckFormWindowSize(context, true, false);
      }
      break;
    default: break;
  }
  if (IsInputContextAlive(context)) {
    // buttonsDirty is acted on by the common steps of this same event, menusDirty only before the
    // dispatch of a later one.
    context->menusDirty = 1;
    context->buttonsDirty = 1;
  }
}

// Offers a key in order of priority: button shortcuts when this is the front modal window, then
// the accept and cancel keys, then the focused object, then the list. Each of the first two may
// close the form, hence the tests between them.
void FormWindowKey(saisierec* context, EventRecord* event) {
  const UInt8 c = UInt8(event->message & 0xFF);
  // The buttons' shortcuts and the default button take the keys of the
  // active window first.
  if (context->windowRef != nullptr && shell::GetFrontModalWindow() == context->windowRef &&
      PressButtonForKey(context, *event)) {
    if (IsInputContextAlive(context)) context->menusDirty = context->buttonsDirty = 1;
    return;
  }
  if (!IsInputContextAlive(context)) return;
  if (AcceptOrCancelKey(context, *event)) return;
  if (!IsInputContextAlive(context)) return;
  if (context->entryAllowed || context->IsProgramDialog()) {
    VFormObject* focused = FocusedObject(context);
    // Tab, Return and Enter. With Command held they don't move the focus and go to the focused
    // object like other keys.
    const bool navigation = c == 9 || c == 13 || c == 3;
    if ((event->modifiers & kCommandKey) == 0 && navigation) {
      // The object that takes the key (a field of several lines takes
      // Return) has it once; else it moves the focus.
      if (focused == nullptr || !focused->OfferKey(VKeySwitch(*event, false)))
        MoveFocusToNextObject(context, (event->modifiers & kShiftKey) == 0);
    } else if (focused != nullptr) {
      (void)focused->DispatchKey(VKeySwitch(*event, false));
    } else if (VFormListContext* list = OwnList(context)) {
      list->HandleKey(VKeySwitch(*event, false));
    }
  } else if (VFormListContext* list = OwnList(context)) {
    // Without entry a list window still moves its selection by key.
    if (c < 32 && (event->modifiers & kCommandKey) == 0) list->HandleKey(VKeySwitch(*event, false));
  }
  if (IsInputContextAlive(context)) {
    context->menusDirty = 1;
    context->buttonsDirty = 1;
  }
}

void FormWindowUpdate(saisierec* context, EventRecord* event) {
  WindowRef window = MessageToWindow(event->message);
  if (window == nullptr || !IsValidWindowPtr(window)) return;
  // Begin and end stay paired for a valid window that isn't the context's own; it simply gets
  // nothing drawn.
  shell::BeginWindowUpdate(window);
  if (window == context->windowRef) {
    context->Draw(nullptr);
    // The native controls program code placed on the page shown.
    DrawExternalControls(context, SInt16(context->currentPage));
  }
  shell::EndWindowUpdate(window);
}

// Serves both the system's activate event and the form's own activation event. Both change the
// look of the controls and objects, but only the first runs form event 11 (activated) or 12
// (deactivated).
void FormWindowActivate(saisierec* context, EventRecord* event) {
  WindowRef window = MessageToWindow(event->message);
  if (window != context->windowRef || context->suspended) return;
  // Bit 0 of the modifiers tells activation from deactivation.
  const bool active = (event->modifiers & 1) != 0;
  const bool isActivateEvent = event->what == activateEvt;
  ControlRef root = nullptr;
  if (window != nullptr && GetRootControl(window, &root) == noErr && root != nullptr &&
      IsControlActive(root) != active) {
    if (active)
      (void)ActivateControl(root);
    else
      (void)DeactivateControl(root);
  }
  InvalidateWholeWindow(context);
  ForEachPageObject(context, [&](VFormObject* object) {
    if (!object->IsHidden()) object->DispatchFocusActive(active, isActivateEvent);
  });
  if (isActivateEvent && DatabaseOpen() && Usable(context))
    (void)RunObjectAndFormEvent(context, active ? 11 : 12, 0, nullptr, nullptr, false);
}

// The periodic step. Outside calls, the timer and mouse tracking are reserved for the current
// window; the size check, the list's deferred click and the objects' idle calls run for the others
// too. The order puts method calls first, each followed by a test that the context is still
// usable.
void FormWindowIdle(saisierec* context, EventRecord*) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  bool current = context->IsProgramDialog();
  if (!current) {
    const SInt16 depth = language::ProcessWindowStackCount();
    language::WindowStackEntry top;
    // Current means a program dialog, the top entry of the process's window stack, or an empty
    // stack.
    current = depth == 0 || (language::GetProcessWindowStackEntry(depth, &top) &&
                             top.window == context->windowRef);
  }
  if (!context->IsProgramDialog() && current && process != nullptr && process->pendingOutsideCall) {
    process->pendingOutsideCall = 0;
    (void)ValidateCurrentObject(context);
    if (Usable(context)) (void)RunObjectAndFormEvent(context, 10, 0, nullptr, nullptr, true);
    if (!Usable(context)) return;
  }
  if (current) {
    const UInt32 now = TickCount();
    if (IsFormTimerDue(context->timerPeriod, context->lastTimerTick, now)) {
      // Set before event 27 runs, so the period counts from the start of the method and not its
      // end. A timer due at tick 600 is next measured from 600 even if the method takes until 660.
      context->lastTimerTick = SInt32(now);
      (void)RunObjectAndFormEvent(context, 27, 0, nullptr, nullptr, true);
      if (!Usable(context)) return;
    }
  }
  if (!context->IsProgramDialog()) shell::ProcessWindowListIdle();
  if (!Usable(context)) return;
  CheckFormWindowSize(context, true, false);
  if (!Usable(context)) return;
  if (VFormListContext* list = OwnList(context)) {
    list->IdleDeferredClick();
    if (!Usable(context)) return;
  }
  if (current && context->windowRef != nullptr) {
    Point global;
    GetGlobalMouse(&global);
    WindowRef under = nullptr;
    VFormObject* hovered = nullptr;
    Point local = global;
    // Uses the current port, which the handler has set to this window for the length of the
    // dispatch; called outside it, the local point would be wrong.
    GlobalToLocal(&local);
    // The window under the mouse must be this one, so an object covered by another window doesn't
    // count as hovered.
    if (FindWindow(global, &under) == inContent && under == context->windowRef)
      hovered = context->FindObjectAtPoint(local, false);
    if (hovered != context->hoveredObject) {
      // The old object is told of the leave before the new one is told of the enter, and
      // hoveredObject changes in between. A method run by the leave may end the context, hence the
      // test before the field is written.
      if (context->hoveredObject != nullptr) context->hoveredObject->DispatchMouseLeave(local);
      if (!Usable(context)) return;
      context->hoveredObject = hovered;
      if (hovered != nullptr) hovered->DispatchMouseEnter(local, -1);
      if (!Usable(context)) return;
    }
    const SInt16 modifiers = SInt16(GetCurrentKeyModifiers());
    // A change of modifier keys counts as movement: pressing Shift over an object sends it a
    // mouse-moved call though the mouse stood still.
    if (local.v != context->lastMouseV || local.h != context->lastMouseH ||
        modifiers != context->lastModifiers) {
      context->lastMouseV = local.v;
      context->lastMouseH = local.h;
      context->lastModifiers = modifiers;
      if (context->hoveredObject != nullptr) context->hoveredObject->DispatchMouseMoved(local);
      if (!Usable(context)) return;
    }
  }
  ForEachPageObject(context, [](VFormObject* object) { object->DispatchIdle(); });
  // The framework's frames in the form (a plug-in's, a list view's in an
  // area) and selector 244 mark what they need redrawn in the window
  // itself, which the shell never hands out: at each idle it becomes the
  // window's pending update, drawn at the process's next event wait.
  if (IsInputContextAlive(context) && context->windowRef != nullptr &&
      IsWindowVisible(context->windowRef) && !IsWindowInUpdate(context->windowRef))
    shell::MovePlatformUpdateToPending(context->windowRef);
}

void FormWindowWheel(saisierec* context, EventRecord* event) {
  Point local = event->where;
  // The event carries a global point, converted through the port the handler made current. The
  // object under the mouse takes the wheel; over empty form area it moves the form's scroll bars.
  GlobalToLocal(&local);
  VFormObject* object = context->FindObjectAtPoint(local, false);
  if (object != nullptr)
    object->DispatchWheel(*event);
  else
    (void)context->WheelScrollBars(*event);
}

void FormWindowMenuChoice(saisierec* context, SInt32 choice) {
  // The menu number is in the high 16 bits and the item in the low 16. Menu 262, item 4 arrives as
  // 262 * 65536 + 4 = 17170436 and ends as a Copy in RunEditCommand. A value below 65536 has menu
  // number 0, meaning nothing was chosen.
  if ((choice >> 16) == 444) context->lastMenu444Choice = choice;
  if (choice < 65536) return;
  if ((choice >> 16) == 262) RunEditCommand(context, choice);
}

void RunEditCommand(saisierec* context, SInt32 choice) {
  // Show clipboard needs no object.
  if ((choice & 0xFFFF) == 9) {
    (void)shell::ShowClipboardWindow();
    return;
  }
  VFormObject* focused = FocusedObject(context);
  if (focused == nullptr) return;
  switch (choice & 0xFFFF) {
    case 1: focused->Undo(); break;
    case 3: focused->Cut(); break;
    case 4: focused->Copy(); break;
    case 5: focused->Paste(); break;
    case 6: focused->Clear(); break;
    case 7: focused->SelectAll(); break;
    default: break;
  }
  // What changed the text moves its scroll bar.
  switch (choice & 0xFFFF) {
    case 1:
    case 3:
    case 5:
    case 6:
      // Copy and Select All are left out as they don't alter the text. The focus is read again
      // because the edit may have moved it or ended the context.
      if (IsInputContextAlive(context) && context->focusObject != nullptr) ResyncAfterEdit(context);
      break;
    default: break;
  }
}

// Window callback for a redraw: it wraps the window in an update event and sends it through the
// normal handler, so drawing gets the same process setup as other steps.
void FormWindowUpdateProc(WindowRef window, void* data) {
  saisierec* context = static_cast<saisierec*>(data);
  if (!IsInputContextAlive(context)) return;
  EventRecord update;
  update.what = updateEvt;
  update.message = WindowToMessage(window);
  // A dialog's objects show the dialog's own variables (its tab control's
  // array, its areas): the update the process's event wait hands over
  // comes outside any step of the dialog (always so for a modeless one),
  // so the dialog's context is made current for the drawing, as a step
  // makes it.
  FormDialogRecord* dialog = context->GetFormDialog();
  FormDialogContextFrame frame;
  if (dialog != nullptr) PushFormDialogContext(dialog, &frame);
  FormWindowEventHandler(context, &update);
  // The frame is popped only while the context exists, since the dialog was obtained from it.
  if (dialog != nullptr && IsInputContextAlive(context)) PopFormDialogContext(dialog, &frame);
}

// Window callback for events. A null event stands for a call without one: it checks the window
// size and has the pending update drawn at once.
void FormWindowEventProc(EventRecord* event, void* data) {
  saisierec* context = static_cast<saisierec*>(data);
  if (!IsInputContextAlive(context)) return;
  if (event != nullptr) {
    FormWindowEventHandler(context, event);
    return;
  }
  CheckFormWindowSize(context, true, false);
  if (IsInputContextAlive(context)) context->UpdateOwnerWindowNow();
}

// Returns 1 when the event was handed to the handler, and 0 if the context is gone or there is no
// event. The 1 doesn't say that the event had an effect.
SInt32 FormContextActivate(void* formContext, EventRecord* event) {
  saisierec* context = static_cast<saisierec*>(formContext);
  if (!IsInputContextAlive(context) || event == nullptr) return 0;
  FormWindowEventHandler(context, event);
  return 1;
}

// A context that no longer exists answers false, so a stale pointer is not asked for its kind.
bool FormContextIsDialog(void* formContext) {
  saisierec* context = static_cast<saisierec*>(formContext);
  return IsInputContextAlive(context) && context->IsProgramDialog();
}

}  // namespace forms
