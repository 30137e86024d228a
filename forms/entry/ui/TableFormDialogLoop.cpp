#include "forms/entry/ui/TableFormDialogLoop.h"

#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormDialogRegistry.h"
#include "forms/entry/ui/FormDialogResponder.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/FormWindowGeometry.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/ui/FormSizing.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/ui/WindowRects.h"
#include "language/core/StructureLookups.h"
#include "platform/Events.h"
#include "platform/ui/Windows.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessEvents.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {

namespace {

// A window pushed this far off to the left was hidden by moving it; it
// comes back by the distance it went.
constexpr SInt16 kOffScreenLeft = -5000;
constexpr SInt16 kOffScreenShift = 10000;

// Where a form window of its own opens when the process has none: the
// loader sizes it to the form afterwards.
constexpr SInt16 kNewWindowLeft = 50;
constexpr SInt16 kNewWindowTop = 50;
constexpr SInt16 kNewWindowSize = 250;

WindowRef WindowOfNumber(SInt32 number) {
  if (number == 0) return nullptr;
  WindowRef window = MessageToWindow(UInt32(number));
  return window != nullptr && IsValidWindowPtr(window) ? window : nullptr;
}

void Send(saisierec* context, UInt16 type) {
  EventRecord event;
  event.what = type;
  event.message = 0;
  event.modifiers = 0;
  event.when = TickCount();
  event.where = {0, 0};
  FormWindowEventHandler(context, &event);
}

bool Done(saisierec* context) {
  return !IsInputContextAlive(context) || context->closeRequested != 0;
}

// The process can no longer run the form: nothing of its methods would run
// and nobody answers, so the dialog ends as cancelled.
bool ProcessStopped() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->abortRequested != 0;
}

// The window the context is shown in: the process's form window wrapped,
// else a document window of its own (`owned`), registered for the process.
VFormWindow* MakeFormWindow(bool* owned) {
  if (WindowRef window = GetProcessFormWindow()) {
    *owned = false;
    return new VFormWindow(nullptr, window);
  }
  *owned = true;
  auto* window = new VFormWindow(nullptr, VWindow::kDocument, false, false, true);
  window->MoveTo(kNewWindowLeft, kNewWindowTop, false);
  window->ResizeTo(kNewWindowSize, kNewWindowSize, false);
  (void)shell::RegisterAppWindow(window->GetWindowRef(), 0, shell::kLayerDocument, nullptr, 0);
  return window;
}

}  // namespace

WindowRef GetProcessFormWindow() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  WindowRef window = nullptr;
  if (process != nullptr) {
    window = WindowOfNumber(process->mainWindow);
    if (window == nullptr) window = WindowOfNumber(process->fallbackWindow);
    if (window == nullptr) window = WindowOfNumber(process->currentWindow);
  }
  if (window == nullptr) return nullptr;
  Rect bounds;
  GetWindowGlobalBounds(window, &bounds);
  if (bounds.left < kOffScreenLeft)
    MoveWindow(window, SInt16(bounds.left + kOffScreenShift), SInt16(bounds.top + kOffScreenShift),
               false);
  // The program's own windows are the listed ones.
  if (!IsWindowVisible(window) && shell::GetRegisteredWindowLayer(window) != 0)
    shell::ShowAppWindow(window);
  return window;
}

bool RunTableFormDialogLoop(TableStructure* table, ConstStr255Param formName) {
  if (table == nullptr) return false;
  const SInt16 position = language::FindFormByName(table, formName);
  if (position <= 0) return false;

  auto* context = new saisierec(table);
  context->formIndex = position;
  const TableState* state = GetTableState(SInt16(table->TableNumber()));
  context->recordNumber = state != nullptr && state->currentRecord >= 0 ? state->currentRecord : -1;
  context->entryAllowed = 1;
  context->dialogFlag = 1;
  bool owned = false;
  VFormWindow* formWindow = MakeFormWindow(&owned);
  context->SetFormWindow(formWindow);
  WindowRef window = formWindow->GetWindowRef();
  context->windowRef = window;

  Send(context, kFormEventOpenForm);
  if (owned && IsInputContextAlive(context) && context->form != nullptr &&
      IsValidWindowPtr(window)) {
    // A window of our own takes the form's size, as a person first sees it.
    SInt16 width = 0, height = 0;
    ComputeFormWindowSize(context->form, context->pageObjects, &width, &height);
    SizeWindow(window, width, height, true);
    CheckFormWindowSize(context, false, true);
  }
  if (IsInputContextAlive(context) && IsValidWindowPtr(window)) {
    if (!IsWindowVisible(window)) shell::ShowAppWindow(window);
    shell::SelectWindowForProcess(window);
  }

  SInt32 answers = 0;
  while (!Done(context)) {
    if (ProcessStopped()) {
      context->closeRequested = 1;
      context->cancelled = 1;
      break;
    }
    EventRecord event;
    if (shell::GetNextProcessEvent(everyEvent, &event, GetIdleWaitTicks(context)) != 0 &&
        event.what != nullEvent) {
      if (DispatchFormDialogEvent(&event, 0) != 0) continue;
      FormWindowEventHandler(context, &event);
      continue;
    }
    (void)IdleFormDialogs();
    if (Done(context)) break;
    Send(context, kFormEventIdle);
    if (Done(context)) break;
    // Nobody is at the window: the Responder says what a person would do.
    if (!shell::EventAvailForProcess(everyEvent, nullptr))
      (void)AnswerWaitingFormWindow(context, &answers, false);
  }

  bool accepted = false;
  if (IsInputContextAlive(context)) {
    accepted = context->cancelled == 0;
    Send(context, kFormEventFormClosing);
  }
  if (IsInputContextAlive(context)) {
    Send(context, kFormEventCloseForm);
    accepted = accepted && context->cancelled == 0;
  }
  // The wrapper goes with the context, and with it a window of our own;
  // the process's own window stays, its area to be drawn again.
  if (IsInputContextAlive(context)) delete context;
  if (!owned && IsValidWindowPtr(window)) {
    Rect port;
    GetWindowPortBounds(window, &port);
    shell::AddWindowUpdateRect(window, &port);
  }
  return accepted;
}

}  // namespace forms
