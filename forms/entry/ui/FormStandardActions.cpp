// The standard actions of buttons, action-bar buttons and keys: closing
// (cancel, accept, delete), pages, the edit commands on the focused object,
// a tab control's page and the program commands; and the buttons' keys.
// The actions on a subform's list wait for the list contexts: without one
// there is no list to act on and they do nothing.
#include <algorithm>

#include "engine/structure/DatabaseProperties.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/FormWindowGeometry.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/core/LangValue.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessEvents.h"
#include "shell/TaskUser.h"
#include "shell/ui/Alerts.h"
#include "shell/ui/ClipboardWindow.h"

namespace forms {

namespace {

// The server window's process: the main process of the program.
constexpr SInt16 kMainProcessNumber = 1;
constexpr UInt8 kReturnChar = 13;
constexpr UInt8 kEnterChar = 3;
// The Command, Shift, Option and Control bits of the event modifiers (0x0100 + 0x0200 + 0x0800 +
// 0x1000). Caps Lock, 0x0400, is left out, so it does not keep Return or Enter from the default
// button.
constexpr UInt16 kShortcutModifiers = 0x1B00;

bool ServesBrowser() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->webProcess != 0;
}

// Actions 2 to 6: the mandatory tests, then the close with the action as
// the closing action.
bool Accept(saisierec* context, SInt16 action) {
  // The test comes before the marks are set, so a refused accept leaves closeRequested, cancelled
  // and closingAction as they were.
  if (CheckRecordBeforeSave(context)) return false;
  context->closeRequested = 1;
  context->cancelled = 0;
  context->closingAction = UInt8(action);
  return true;
}

void RequestCancel(saisierec* context, UInt8 closingAction) {
  context->closeRequested = 1;
  context->cancelled = 1;
  context->closingAction = closingAction;
}

// Actions 8 to 11: the focused object must let the focus go (validating),
// unless the process serves a browser.
void GoToActionPage(saisierec* context, SInt16 action) {
  if (context->form == nullptr) return;
  // Releasing the focus may end the context, so it must be known to be alive before form and
  // currentPage are read below.
  if (!ServesBrowser() && (!ReleaseFocusForAction(context, true) || !IsInputContextAlive(context)))
    return;
  const SInt32 pages = FormRecord::pageCount::Get(context->form);
  const SInt32 current = context->currentPage;
  // Page 0 stands for no move. On page 3 of 3 the next page gives 0 and nothing happens; on page 1
  // the previous page does the same, so neither action wraps.
  SInt32 page = 0;
  switch (action) {
    case kActionNextPage: page = current < pages ? current + 1 : 0; break;
    case kActionPreviousPage: page = current >= 2 ? current - 1 : 0; break;
    case kActionFirstPage: page = 1; break;
    case kActionLastPage: page = pages; break;
    default: break;
  }
  // The upper bound also covers a form with a page count of 0, where the first-page action still
  // asks for page 1.
  if (page >= 1 && page <= pages) GotoFormPage(page, context);
}

// The edit commands 17 to 22 and 31 on the focused object; cut, paste and
// clear in a program dialog also raise form event 28 on it.
void RunEditAction(saisierec* context, SInt16 action) {
  VFormObject* focused = GetFocusedNonSubformObject(context);
  if (focused == nullptr) return;
  switch (action) {
    case kActionUndo: focused->Undo(); break;
    case kActionRedo: focused->Redo(); break;
    case kActionCut: focused->Cut(); break;
    case kActionCopy: focused->Copy(); break;
    case kActionPaste: focused->Paste(); break;
    case kActionClear: focused->Clear(); break;
    case kActionSelectAll: focused->SelectAll(); break;
    default: return;
  }
  const bool changesText = action == kActionCut || action == kActionPaste || action == kActionClear;
  // The command may have ended the context or moved the focus. The event is raised only if the
  // same object still has the focus; the old pointer is compared, not followed, until that is
  // known.
  if (changesText && context->IsProgramDialog() && IsInputContextAlive(context) &&
      GetFocusedNonSubformObject(context) == focused)
    (void)RunObjectAndFormEvent(context, 28, 0, focused, nullptr, true);
}

// The page is not turned here: it is left in pendingPage of the enclosing input context. A page of
// 0 or less, as from an array with no selected element, changes nothing. The limit keeps the cast
// to 16 bits from wrapping: 40000 becomes 32767, not a negative page.
void TakeTabControlPage(Handle objectRecord) {
  VFormObject* object = objectRecord != nullptr ? VFormObject::OfRecord(objectRecord) : nullptr;
  if (object == nullptr) return;
  const SInt32 page = TabControlPage(object);
  if (page <= 0) return;
  if (saisierec* owner = object->GetContext() != nullptr
                             ? object->GetContext()->GetEnclosingInputContext()
                             : nullptr)
    owner->pendingPage = SInt16(std::min<SInt32>(page, 32767));
}

// The modal-dialog close a refused form event withdraws: the form event 4
// with the marks cleared first; true when the close still stands.
bool RunFormClickEvent(saisierec* context) {
  if (context->queryMode) return true;
  ClearModifiedMarks(nullptr, nullptr, context);
  // Cleared before the event so that a mark left by an earlier event does not withdraw this close.
  context->rejected = 0;
  (void)RunObjectAndFormEvent(context, 4, 0, nullptr, nullptr, false);
  // False also covers a context that ended during the event, so callers must not touch the context
  // after a false result.
  if (!IsInputContextAlive(context)) return false;
  if (EntryWasRequested(context)) context->closeRequested = 0;
  return context->closeRequested != 0;
}

// Whether the focused text shows two lines or more: a Return there is the
// text's own, not the default button's.
bool FocusedTextTakesReturn(VFormObject* focused) {
  if (focused == nullptr || !focused->HasTextEditor()) return false;
  Handle r = focused->GetObjectRecord();
  const bool field = FormObjectRecord::kind::Get(r) == kFieldObject;
  GrafPtr port = nullptr;
  GetPort(&port);
  if (port == nullptr) return false;
  // GetFontInfo measures the current port's font, so the object's font and size are set for the
  // measurement and the port's own are put back afterwards; otherwise later drawing in the port
  // would use the object's.
  const SInt16 font = GetPortTextFont(port), size = GetPortTextSize(port);
  TextFont(field ? FieldObjectRecord::fontNumber::Get(r)
                 : VariableObjectRecord::fontNumber::Get(r));
  TextSize(field ? FieldObjectRecord::fontSize::Get(r) : VariableObjectRecord::fontSize::Get(r));
  FontInfo info;
  GetFontInfo(&info);
  TextFont(font);
  TextSize(size);
  const SInt32 lineHeight = info.ascent + info.descent + info.leading;
  const Rect bounds = FormObjectRecord::GetRect(r);
  // With ascent 9, descent 2 and leading 1 a line is 12 high, so the object needs a height of at
  // least 24. A line height of 0 never counts as several lines.
  return lineHeight > 0 && bounds.bottom - bounds.top >= 2 * lineHeight;
}

}  // namespace

bool EntryWasRequested(const saisierec* context) {
  return context->rejected != 0 || context->rejectedField != 0;
}

// TakeTabControlPage reads 0 as no page, so another kind of object, a failed value read or an
// unsupported type leaves the page alone.
SInt32 TabControlPage(VFormObject* object) {
  if (object == nullptr) return 0;
  Handle r = object->GetObjectRecord();
  if (FormObjectRecord::kind::Get(r) != kVariableObject ||
      VariableObjectRecord::standardAction::Get(r) != kActionTabControlPage)
    return 0;
  LangValue value;
  if (!object->GetValue(&value, nullptr, false)) return 0;
  if (value.type == kLongintType) return value.longint;
  if (value.type == kIntegerType) return value.integer;
  // The cast drops the fraction: 2.9 names page 2.
  if (value.type == kRealType) return SInt32(value.real);
  if (IsArrayType(value.type)) return value.array.current;
  return 0;
}

// The context may be a subform's: the action goes to the input context that encloses it. The page,
// edit and list actions count as done even when they changed nothing, for example when
// GoToActionPage could not release the focus.
bool RunButtonAction(SInt16 action, Handle objectRecord, VFormContext* formContext) {
  saisierec* context = formContext != nullptr ? formContext->GetEnclosingInputContext() : nullptr;
  if (context == nullptr) return false;
  switch (action) {
    case kActionCancel: RequestCancel(context, kClosingCancel); return true;
    case kActionAccept:
    case kActionAcceptNext:
    case kActionAcceptPrevious:
    case kActionAcceptFirst:
    case kActionAcceptLast: return Accept(context, action);
    case kActionDeleteRecord:
      if (!shell::ShowConfirmFromResource(nullptr, kDeleteConfirmList, kDeleteConfirmItem, {}))
        return false;
      // Deleting is requested as a cancelled close, told apart from a plain cancel by its closing
      // action; the record itself is not deleted here.
      RequestCancel(context, kClosingDelete);
      return true;
    case kActionNextPage:
    case kActionPreviousPage:
    case kActionFirstPage:
    case kActionLastPage: GoToActionPage(context, action); return true;
    case kActionTabControlPage: TakeTabControlPage(objectRecord); return true;
    case kActionSplitter: return false;
    case kActionUndo:
    case kActionRedo:
    case kActionCut:
    case kActionCopy:
    case kActionPaste:
    case kActionClear:
    case kActionSelectAll: RunEditAction(context, action); return true;
    case kActionShowClipboard: (void)shell::ShowClipboardWindow(); return true;
    case kActionServerWindow: shell::BringProcessToFront(kMainProcessNumber); return true;
    case kActionQuit:
      if (!shell::AskAreYouSure(nullptr)) return false;
      // After the confirmation the quit is posted as a command event to the main process, not
      // carried out in this one.
      shell::PostCommandEvent(kMainProcessNumber, 'QUIT', 1);
      return true;
    case kActionDatabaseProperties: (void)ShowDatabasePropertiesDialog(0, true); return true;
    case kActionEditSubrecord:
    case kActionDeleteSubrecords:
    case kActionAddSubrecord:
    case kActionAddSubrecordInWindow:
    case kActionEnterRow:
    case kActionDisplaySubrecord:
    case kActionAddRowInList: RunListAction(context, action); return true;
    // 24, 26 and unknown codes do nothing.
    default: return true;
  }
}

void RunActionBarAction(SInt16 action, saisierec* context) {
  switch (action) {
    case kActionCancel:
      // The close is requested first and the focus released without validation, so an unfinished
      // entry is not checked on the way out. The form event that follows can still withdraw the
      // request.
      RequestCancel(context, kClosingCancel);
      (void)ReleaseFocusForAction(context, false);
      if (IsInputContextAlive(context)) (void)RunFormClickEvent(context);
      return;
    case kActionAccept:
    case kActionAcceptNext:
    case kActionAcceptPrevious:
    case kActionAcceptFirst:
    case kActionAcceptLast: {
      // Here, unlike in RunButtonAction, the focused entry is validated first; if it is refused,
      // no close has been requested yet.
      if (!ReleaseFocusForAction(context, true) || !IsInputContextAlive(context)) return;
      context->closeRequested = 1;
      context->cancelled = 0;
      // The form event runs with the general accept code. The specific action, such as 3 for
      // accept and next, replaces it only once the event and the mandatory tests have let the
      // close stand.
      context->closingAction = kClosingAccept;
      if (!RunFormClickEvent(context)) return;
      // Tested after the form event, so values that the event's methods fill in are counted.
      if (!context->queryMode && CheckRecordBeforeSave(context)) context->closeRequested = 0;
      if (context->closeRequested) context->closingAction = UInt8(action);
      return;
    }
    case kActionDeleteRecord:
      if (!shell::ShowConfirmFromResource(nullptr, kDeleteConfirmList, kDeleteConfirmItem, {}))
        return;
      RequestCancel(context, kClosingDelete);
      (void)ReleaseFocusForAction(context, false);
      if (IsInputContextAlive(context)) (void)RunFormClickEvent(context);
      return;
    case kActionNextPage:
    case kActionPreviousPage:
    case kActionFirstPage:
    case kActionLastPage:
      // Only closingAction is noted, even if the focus then refuses to go; closeRequested is not
      // touched.
      context->closingAction = UInt8(action);
      GoToActionPage(context, action);
      return;
    default: return;
  }
}

bool PressButtonForKey(saisierec* context, const EventRecord& key) {
  if (key.what != keyDown && key.what != autoKey) return false;
  const UInt8 c = UInt8(key.message & charCodeMask);
  // Return and Enter can reach the default button only without the modifiers above. The tests
  // below can still take that away, but an object's own shortcut is looked for in any case.
  bool allowDefault =
      (c == kReturnChar || c == kEnterChar) && (key.modifiers & kShortcutModifiers) == 0;
  VFormObject* focused = GetFocusedNonSubformObject(context);
  VFormObject* button = nullptr;
  if (allowDefault && focused != nullptr &&
      FormObjectRecord::kind::Get(focused->GetObjectRecord()) == kVariableObject) {
    const UInt8 kind = VariableObjectRecord::displayKind::Get(focused->GetObjectRecord());
    if (kind == 11) allowDefault = false;
    // A focused object of this display kind takes Return or Enter itself, ahead of shortcuts and
    // the default button.
    if (kind == 28) button = focused;
  }
  // Only Return is given up to a text of several lines; Enter still presses the default button
  // from there.
  if (button == nullptr && c == kReturnChar && allowDefault && FocusedTextTakesReturn(focused))
    allowDefault = false;
  // The order sets the precedence: the focused object chosen above, then a matching shortcut, then
  // the default button.
  if (button == nullptr) button = context->FindShortcutObject(key, false);
  if (button == nullptr && allowDefault) button = context->FindShortcutObject(key, true);
  if (button == nullptr) return false;
  // Moving the focus first makes the current object validate its entry, so a button does not act
  // on a refused value. The key counts as taken even then, and also when the context ended during
  // the move.
  if (MoveFocusToObject(context, button, 1) && IsInputContextAlive(context))
    button->DispatchPress(VKeySwitch(key, false));
  return true;
}

}  // namespace forms
