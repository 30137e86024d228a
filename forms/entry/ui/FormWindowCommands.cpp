/*
 * Finds the form context a language command acts on, then reads its state or writes a request into
 * it. The page, focus, drop, timer and size functions go through one lookup that demands a live
 * context with a real form record, and they answer false before touching their outputs when it
 * fails. The window functions start from a window or a context pointer instead and check that it
 * is alive. Page, timer and size requests only change fields, which the window's handler reads
 * later, while a resize calls the handler directly.
 */
#include "forms/entry/ui/FormWindowCommands.h"

#include <algorithm>

#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/FormWindowGeometry.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormObject.h"
#include "language/commands/ui/RecordEntryCommands.h"
#include "language/core/MethodFrame.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowList.h"

namespace forms {

namespace {

// The form events during which the form's window keeps its size: load,
// validation, the two record events of a list row, and a band being
// printed.
bool MethodForbidsResize() {
  const language::MethodFrame* frame = language::CurrentMethodFrame();
  // With no method running nothing holds the size, so the resize event may be sent.
  if (frame == nullptr) return false;
  switch (frame->formEvent) {
    case 1:
    case 3:
    case 8:
    case 9: return true;
    // This event alone does not decide: the size is held only while the process's printing field
    // is nonzero.
    case 23: {
      const shell::taskuser* process = shell::CurrentProcessRecord();
      return process != nullptr && process->printing != 0;
    }
    default: return false;
  }
}

// The input context shown in a window; null when the window shows none.
saisierec* WindowInputContext(WindowRef window) {
  // The attached object is untyped, so the cast proves nothing; the alive check has to pass before
  // a field is read through the pointer.
  if (window == nullptr) return nullptr;
  auto* context = static_cast<saisierec*>(shell::GetWindowAttachedObject(window));
  return IsInputContextAlive(context) ? context : nullptr;
}

// The target form context that shows a form; null otherwise.
saisierec* TargetWithForm() {
  saisierec* context = GetTargetFormContext(nullptr);
  // The kind test comes last because it reads the record, and it lets callers use the FormRecord
  // accessors without a check of their own.
  const bool shows = IsInputContextAlive(context) && context->form != nullptr &&
                     FormObjectRecord::kind::Get(context->form) == kFormObject;
  return shows ? context : nullptr;
}

}  // namespace

bool ReadTargetFormPages(language::commands::TargetFormPages* pages) {
  saisierec* context = TargetWithForm();
  if (context == nullptr) return false;
  pages->shown = SInt16(context->currentPage);
  // A pending page of 0 or less is reported as -1. With page 1 shown and 2 pending, a further step
  // forward can start from 2 and ask for 3.
  pages->pending = context->pendingPage > 0 ? context->pendingPage : SInt16(-1);
  pages->count = FormRecord::pageCount::Get(context->form);
  return true;
}

bool SetTargetFormPendingPage(SInt16 page) {
  saisierec* context = TargetWithForm();
  if (context == nullptr) return false;
  // Stored as given, with no check against the page count; a later request in the same event
  // replaces it.
  context->pendingPage = page;
  return true;
}

bool ReadEventStartFocusSource(PointerRecord* source) {
  saisierec* context = TargetWithForm();
  if (context == nullptr) return false;
  *source = PointerRecord{};
  // No object still answers true with the cleared record, which tells a form without focus from no
  // target form.
  if (VFormObject* object = VFormObject::OfRecord(context->focusAtEventStart))
    object->GetDataSource(*source);
  return true;
}

bool ReadPendingDrop(shell::DropRecord* drop, SInt16* formTable) {
  saisierec* context = TargetWithForm();
  if (context == nullptr || context->dropRecord.Byte(shell::DropRecord::kPending) == 0)
    return false;
  // The pending byte is left set, so several commands in one method can read the same drop.
  drop->CopyFrom(context->dropRecord);
  *formTable = SInt16(context->tableNumber);
  return true;
}

bool SetTargetFormTimer(SInt32 period) {
  saisierec* context = TargetWithForm();
  if (context == nullptr) return false;
  context->timerPeriod = period;
  // Restarting the count keeps time already elapsed from counting: period 30 set at tick 1000 is
  // not yet due at 1030, but is at 1031.
  context->lastTimerTick = SInt32(TickCount());
  return true;
}

bool SetTargetFormSizeRule(ConstStr255Param objectName, SInt16 width, SInt16 height) {
  saisierec* context = TargetWithForm();
  if (context == nullptr) return false;
  // The three values are replaced together and kept as passed, sign included: a negative width or
  // height is a margin, so -10 with an object name means 10 beyond it.
  FormRecord::sizeObjectName::Set(context->form, objectName);
  FormRecord::widthProperty::Set(context->form, width);
  FormRecord::heightProperty::Set(context->form, height);
  context->MarkSizeChanged();
  return true;
}

bool SetTargetFormResizing(bool vertical, bool resizable, const SInt16* minimum,
                           const SInt16* maximum) {
  saisierec* context = TargetWithForm();
  if (context == nullptr) return false;
  Handle form = context->form;
  if (vertical) {
    // The limits are set as a pair, so one not given is read back from the record: a minimum of 50
    // alone turns 10 to 1000 into 50 to 1000.
    SetFormHeightFixed(context, resizable);
    SetFormHeightLimits(context, minimum != nullptr ? *minimum : FormRecord::minHeight::Get(form),
                        maximum != nullptr ? *maximum : FormRecord::maxHeight::Get(form));
  } else {
    SetFormWidthFixed(context, resizable);
    SetFormWidthLimits(context, minimum != nullptr ? *minimum : FormRecord::minWidth::Get(form),
                       maximum != nullptr ? *maximum : FormRecord::maxWidth::Get(form));
  }
  context->MarkSizeChanged();
  return true;
}

WindowRef TargetFormWindow() {
  // Unlike the form commands, this needs only a live context, not a form record.
  saisierec* context = GetTargetFormContext(nullptr);
  return IsInputContextAlive(context) ? context->windowRef : nullptr;
}

void FormWindowResized(WindowRef window) {
  saisierec* context = WindowInputContext(window);
  if (context == nullptr) return;
  const shell::taskuser* process = shell::CurrentProcessRecord();
  const SInt16 running = process != nullptr ? process->processNumber : 0;
  if (shell::GetWindowProcess(window) == running && !MethodForbidsResize()) {
    EventRecord event{};
    event.what = kFormEventSizeChanged;
    event.when = TickCount();
    FormWindowEventHandler(context, &event);
    // Handling the event can run form code that ends the context, so it is checked again before
    // the size check uses it.
    if (!IsInputContextAlive(context)) return;
  }
  // Where the window could not follow now (another process's, or one
  // whose updates wait), the form takes the window's size all the same and
  // reports it after the event.
  CheckFormWindowSize(context, false, true);
}

void FormWindowMaximumSize(void* formContext, SInt16* width, SInt16* height) {
  auto* context = static_cast<saisierec*>(formContext);
  // A dead context leaves width and height as the caller set them.
  if (!IsInputContextAlive(context)) return;
  SInt16 minimumWidth = 0, minimumHeight = 0;
  GetFormWindowSizeLimits(context, &minimumWidth, width, &minimumHeight, height);
}

bool FormWindowSizeLimits(WindowRef window, SInt16* minimumWidth, SInt16* maximumWidth,
                          SInt16* minimumHeight, SInt16* maximumHeight) {
  saisierec* context = WindowInputContext(window);
  if (context == nullptr) return false;
  // Raising the maximum happens only here: limits of 150 and 100 come out as 150 and 150, while
  // FormWindowMaximumSize passes on the 100.
  GetFormWindowSizeLimits(context, minimumWidth, maximumWidth, minimumHeight, maximumHeight);
  // A maximum below the minimum is the minimum, as grow and zoom take it.
  *maximumWidth = std::max(*maximumWidth, *minimumWidth);
  *maximumHeight = std::max(*maximumHeight, *minimumHeight);
  return true;
}

}  // namespace forms
