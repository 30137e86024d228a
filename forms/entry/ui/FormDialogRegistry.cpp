/*
 * Keeps the open form dialogs in one doubly linked list and hands events to their callbacks. An
 * event is first turned into a window (under the mouse, named in the message or taking the keys),
 * the window into a record by searching the list, and the record's callback decides the answer.
 * Idle time walks the list instead. The processes share the list and its change counter, so a walk
 * that calls back must compare the counter before it follows a saved link.
 */
#include "forms/entry/ui/FormDialogRegistry.h"

#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/InputFormContext.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/WindowList.h"

namespace forms {

namespace {

OpenFormDialogListState gList;

WindowRef DialogWindow(const FormDialogRecord* record) {
  return record->formContext != nullptr ? record->formContext->windowRef : nullptr;
}

// Passes on the callback's own result, so 0 means that no dialog owns the window, that its record
// has no callback, or that the callback declined. `third` is the window for mouse-downs and null
// for the other events.
SInt32 CallOwner(WindowRef window, EventRecord* event, WindowRef third) {
  FormDialogRecord* record = FindFormDialogByWindow(window);
  if (record == nullptr || record->eventCallback == nullptr) return 0;
  return record->eventCallback(record, event, third);
}

SInt32 RouteMouseDown(EventRecord* event) {
  WindowRef window = nullptr;
  SInt16 part = FindWindow(event->where, &window);
  WindowRef modal = shell::GetModalWindow();
  // With a modal window up, a press elsewhere is handed to it. The part is cleared too: a press in
  // the menu bar would otherwise enter the branch below and swap the modal window for the front
  // one.
  if (modal != nullptr && modal != window) {
    window = modal;
    part = 0;
  }
  if (part == inMenuBar) {
    window = shell::GetFrontNonFloatingWindow();
    if (!WindowTakesMenuBar(window)) return 0;
  } else if (part == inSysWindow) {
    return 0;
  }
  if (window == nullptr) return 0;
  if (FindFormDialogByWindow(window) != nullptr) return CallOwner(window, event, window);
  // The program's main window takes the clicks no dialog owns, in its own
  // process.
  if (window == shell::WindowList().mainWindow && shell::GetCurrentProcessNumber() == 1) {
    // The press is queued for the process that owns the main window, not handled here; 1 tells the
    // caller that it is taken.
    shell::PostProcessEvent(*event, shell::GetWindowProcess(window));
    return 1;
  }
  return 0;
}

}  // namespace

bool WindowTakesMenuBar(WindowRef window) {
  shell::WindowListEntry* entry = nullptr;
  if (window == nullptr || !shell::GetWindowListEntry(window, &entry, false) || entry == nullptr)
    return false;
  return entry->layer != shell::kLayerToolBar && entry->layer != shell::kLayerFloating &&
         entry->layer != shell::kLayerHelp;
}

OpenFormDialogListState& OpenFormDialogList() { return gList; }

// With A at the head, registering B gives B.next = A, A.previous = B and head = B. Moving a listed
// record raises the counter by 2, once for the removal and once for the insertion. The list
// doesn't own its records: one must be unregistered before it is freed, or later walks would read
// released memory.
FormDialogRecord* RegisterFormDialog(FormDialogRecord* record, FormDialogEventCallback callback) {
  if (record == nullptr) return nullptr;
  // Registered again, it would link to itself: it moves to the head.
  if (IsOpenFormDialog(record)) UnregisterFormDialog(record);
  record->previousDialog = nullptr;
  record->nextDialog = gList.head;
  if (gList.head != nullptr) gList.head->previousDialog = record;
  gList.head = record;
  record->eventCallback = callback;
  ++gList.changeCounter;
  return record;
}

void UnregisterFormDialog(FormDialogRecord* record) {
  if (record == nullptr) return;
  if (record->previousDialog != nullptr) record->previousDialog->nextDialog = record->nextDialog;
  if (record->nextDialog != nullptr) record->nextDialog->previousDialog = record->previousDialog;
  if (gList.head == record) gList.head = record->nextDialog;
  ++gList.changeCounter;
}

bool IsOpenFormDialog(const FormDialogRecord* record) {
  if (record == nullptr) return false;
  for (const FormDialogRecord* r = gList.head; r != nullptr; r = r->nextDialog)
    if (r == record) return true;
  return false;
}

// A record without a form context counts as having a null window; refusing null up front keeps
// such a record from matching.
FormDialogRecord* FindFormDialogByWindow(WindowRef window) {
  if (window == nullptr) return nullptr;
  for (FormDialogRecord* r = gList.head; r != nullptr; r = r->nextDialog)
    if (DialogWindow(r) == window) return r;
  return nullptr;
}

SInt32 IdleFormDialogs() {
  const SInt16 running = shell::GetCurrentProcessNumber();
  for (FormDialogRecord* r = gList.head; r != nullptr;) {
    // The walk keeps the next record before the callback; a changed counter
    // says the list may no longer hold it.
    FormDialogRecord* next = r->nextDialog;
    const UInt32 counter = gList.changeCounter;
    WindowRef window = DialogWindow(r);
    if (window != nullptr && r->eventCallback != nullptr && IsWindowVisible(window) &&
        shell::GetWindowProcess(window) == running) {
      EventRecord idle{};
      idle.what = kFormEventIdle;
      idle.when = TickCount();
      (void)r->eventCallback(r, &idle, nullptr);
    }
    // `r` may be gone after its callback, so it isn't read again. If A's callback removes B, the
    // saved `next` still points at B, but the counter has moved from, say, 5 to 6 and the walk
    // stops; the dialogs after A wait for the next idle turn.
    if (gList.changeCounter != counter) break;
    r = next;
  }
  return 0;
}

SInt32 DispatchFormDialogEvent(EventRecord* event, SInt32) {
  if (event == nullptr) return 0;
  switch (event->what) {
    case nullEvent:
    case kFormEventIdle: return IdleFormDialogs();
    case mouseDown: return RouteMouseDown(event);
    case keyDown:
    case autoKey:
    case kFormEventTextInput: return CallOwner(shell::GetKeyEventWindow(*event), event, nullptr);
    case updateEvt:
    case activateEvt:
    case kFormEventActivation: {
      WindowRef window = MessageToWindow(UInt32(event->message));
      // For updates and activations ownership alone settles the answer: 1 for a listed dialog's
      // window, even if its callback declines.
      if (FindFormDialogByWindow(window) == nullptr) return 0;
      (void)CallOwner(window, event, nullptr);
      return 1;
    }
    case kFormEventWheel: {
      WindowRef window = nullptr;
      (void)FindWindow(event->where, &window);
      return CallOwner(window, event, nullptr);
    }
    default: return 0;
  }
}

WindowRef FrontDialogWindow() { return shell::GetFrontNonFloatingWindow(); }

SInt32 FormDialogWindowKind(WindowRef window, SInt32, SInt32 message, ConstStr255Param,
                            EventRecord* event) {
  FormDialogRecord* record = FindFormDialogByWindow(window);
  if (record == nullptr || record->eventCallback == nullptr) return 0;
  EventRecord idle{};
  // An idle message replaces even an event that was passed in. The substitute lives on this stack
  // frame, so the callback may use it only during the call.
  if (event == nullptr || message == shell::kKindMessageIdle) {
    idle.what = kFormEventIdle;
    idle.when = TickCount();
    event = &idle;
  }
  return record->eventCallback(record, event, event->what == mouseDown ? window : nullptr);
}

// True says that a callback was there to be called; what it answered is dropped.
bool FormDialogWindowIdle(WindowRef window) {
  FormDialogRecord* record = FindFormDialogByWindow(window);
  if (record == nullptr || record->eventCallback == nullptr) return false;
  (void)FormDialogWindowKind(window, 0, shell::kKindMessageIdle, nullptr, nullptr);
  return true;
}

void ResetOpenFormDialogListForTests() { gList = OpenFormDialogListState{}; }

}  // namespace forms
