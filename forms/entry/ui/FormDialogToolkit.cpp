/*
 * Runs a form as a dialog: it finds the form, opens its window, steps it through events and closes
 * it. An event goes from RunFormDialog or PassEventToFormDialog through HandleFormDialogEvent to
 * the form's event handler; ReportFormEventToDialog leaves an object's name in the context, and
 * that name ends the step. While form code runs, the process's dialog flags, variable table, code
 * runner hook and current resource file are the dialog's, swapped in by PushFormDialogContext and
 * back by PopFormDialogContext with the same frame. A record is created, run for one or more
 * steps, closed, then disposed of, and a closed record ignores or refuses further steps.
 */
#include "forms/entry/ui/FormDialogToolkit.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/structure/PseudoResources.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/ApplicationFormsMode.h"
#include "forms/entry/ui/FormDialogRegistry.h"
#include "forms/entry/ui/FormDialogResponder.h"
#include "forms/entry/ui/FormDialogWebStep.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/ui/FormSizing.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/ui/WindowRects.h"
#include "language/commands/FormObjectRefs.h"
#include "language/core/LangValue.h"
#include "language/core/MethodResources.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {

namespace {

constexpr ResType kRememberedDialogRectType = 'x001';
constexpr ResType kFormMethodType = 'CCQ7';
// Four big-endian 16-bit values in the order top, left, bottom, right; a shorter resource is
// ignored on reading.
constexpr SInt32 kRememberedDialogRectBytes = 8;
// A rectangle whose right edge holds this is handed to the window as it is.
constexpr SInt16 kUncentredRight = -10000;

// The process's three dialog flags: a dialog runs, its variables are on,
// they are suspended.
void SaveFlags(const shell::taskuser* process, UInt8 out[3]) {
  out[0] = process != nullptr ? process->inFormDialog : 0;
  out[1] = process != nullptr ? process->dialogVariablesOn : 0;
  out[2] = process != nullptr ? process->dialogVariablesSuspended : 0;
}
// Does nothing without a process record, just as SaveFlags then reads zeros, so the save, set and
// restore sequences need no check of their own.
void SetFlags(shell::taskuser* process, UInt8 inDialog, UInt8 on, UInt8 suspended) {
  if (process == nullptr) return;
  process->inFormDialog = inDialog;
  process->dialogVariablesOn = on;
  process->dialogVariablesSuspended = suspended;
}
void RestoreFlags(shell::taskuser* process, const UInt8 saved[3]) {
  SetFlags(process, saved[0], saved[1], saved[2]);
}

// The length is cut to what a Str31 holds: a name of 40 bytes is copied as its first 31. A null
// name gives an empty one, so the output is set whenever there is one.
void CopyName(Str31 out, ConstStr255Param name) {
  if (out == nullptr) return;
  const UInt8 length = name != nullptr ? std::min<UInt8>(name[0], 31) : 0;
  out[0] = length;
  if (length != 0) std::memcpy(out + 1, name + 1, length);
}

// Text past 255 bytes is dropped, because a Pascal string keeps its length in one byte. Null gives
// the empty string.
void ToPascal(const char* text, Str255 out) {
  const size_t length = text != nullptr ? std::min<size_t>(std::strlen(text), 255) : 0;
  out[0] = UInt8(length);
  if (length != 0) std::memcpy(out + 1, text, length);
}

// Calls the form's handler directly instead of posting to the event queue, so the form has dealt
// with the event when this returns. Fields other than the code and the time are zero.
void SendWindowEvent(saisierec* context, UInt16 what) {
  EventRecord event{};
  event.what = what;
  event.when = TickCount();
  FormWindowEventHandler(context, &event);
}

// Sends an internal window event with the dialog's context pushed.
void SendInDialogContext(FormDialogRecord* record, UInt16 what) {
  FormDialogContextFrame frame;
  PushFormDialogContext(record, &frame);
  saisierec* context = record->formContext;
  SendWindowEvent(context, what);
  PopFormDialogContext(record, &frame);
}

// The dialog's menu bar while it runs: the edit menu only. With the
// application's dialog edit menu, or its edit menu, the process's bar stays
// and the menus it does not keep are disabled (remembered in
// savedMenuState); without either the process gets a new bar holding the
// edit menu, and its own is kept in savedMenuBar.
void InstallDialogMenuBar(FormDialogRecord* record, SInt16 process, shell::VQ7MenuBar* bar) {
  record->savedMenuState = NewHandle(0);
  record->savedMenuBar = nullptr;
  if (GetMenu(shell::kDialogEditMenuID) != nullptr) {
    if (bar != nullptr) shell::DisableMenusSaving(bar, record->savedMenuState);
  } else if (GetMenu(shell::kEditMenuID) != nullptr) {
    if (bar != nullptr) shell::DisableMenusSaving(bar, record->savedMenuState);
    if (bar != nullptr)
      if (MenuRef edit = bar->FindMenu(shell::kEditMenuID)) EnableMenuItem(edit, 0);
  } else {
    // The record takes a reference of its own before the process's bar is replaced.
    // RemoveDialogMenuBar gives it up after putting the bar back, or DisposeFormDialog does if the
    // bar is still held then.
    record->savedMenuBar = bar;
    (void)shell::RetainMenuBar(bar);
    auto* dialogBar = new shell::VQ7MenuBar();
    if (MenuRef edit = GetMenu(shell::kEditMenuID)) dialogBar->InsertSubmenu(edit, 0);
    shell::SetProcessMenuBar(process, dialogBar);
    (void)shell::ReleaseMenuBar(dialogBar);
  }
  shell::InvalAppMenuBar();
  record->menuBarInstalled = 1;
}

// Undoes InstallDialogMenuBar in reverse: the process's own bar goes back first, then the menus'
// enabled states. The menuBarInstalled flag makes a second call harmless, since both RunFormDialog
// and CloseFormDialog may get here.
void RemoveDialogMenuBar(FormDialogRecord* record, SInt16 process) {
  if (!record->menuBarInstalled) return;
  if (record->savedMenuBar != nullptr) {
    shell::SetProcessMenuBar(process, record->savedMenuBar);
    (void)shell::ReleaseMenuBar(record->savedMenuBar);
    // Cleared so that DisposeFormDialog does not release the same reference again.
    record->savedMenuBar = nullptr;
  }
  if (record->savedMenuState != nullptr) {
    shell::RestoreSavedMenus(record->savedMenuState);
    DisposeHandle(record->savedMenuState);
    record->savedMenuState = nullptr;
  }
  if (shell::VQ7MenuBar* bar = shell::GetProcessMenuBar(process)) bar->Install();
  record->menuBarInstalled = 0;
}

// An update of another window that arrives during a step is drawn there by
// its own procedure, or dropped when it has none: it never reaches the form.
void DrawOtherWindowUpdate(WindowRef window) {
  // With no procedure to draw the window, the empty begin and end pair marks the update as done;
  // on this platform an update left pending would be reported again and again.
  if (window == nullptr) return;
  shell::VQ7UpdateEvent update(window, TickCount());
  if (!update.HandleInProcess(shell::GetCurrentProcessNumber())) {
    shell::BeginWindowUpdate(window);
    (void)shell::EndWindowUpdate(window);
  }
}

// The rectangle remembered for a form, with the tool bar's height added
// back; false when there is none.
bool ReadRememberedDialogRect(ConstStr255Param formName, Rect* out) {
  if (!OpenAuxResFile(fsRdPerm)) return false;
  bool found = false;
  Handle stored = Get1NamedResource(kRememberedDialogRectType, formName);
  if (stored != nullptr && GetHandleSize(stored) >= kRememberedDialogRectBytes) {
    const UInt8* p = reinterpret_cast<const UInt8*>(*stored);
    // SaveFormDialogWindowRect stores top and bottom without the tool bar, so the bar's present
    // height is added here. A stored top of 60 with a bar of 40 gives 100, and the window keeps
    // its place below the bar when the bar's height differs between runs.
    const SInt16 toolBar = shell::GetToolBarHeight(shell::AppToolBar(), -1);
    out->top = SInt16(SInt16(platform::ReadBE16(p)) + toolBar);
    out->left = SInt16(platform::ReadBE16(p + 2));
    out->bottom = SInt16(SInt16(platform::ReadBE16(p + 4)) + toolBar);
    out->right = SInt16(platform::ReadBE16(p + 6));
    found = true;
  }
  (void)CloseAuxResFile();
  return found;
}

}  // namespace

// One state for all dialogs, built at the first call: the creation depth, the current form window,
// the last event of a step, and the code runner hook that was set outside any dialog.
FormDialogToolkitState& FormDialogGlobals() {
  static FormDialogToolkitState state;
  return state;
}
const Rect ZeroRect = {0, 0, 0, 0};

// Makes a record with no form yet. It is meant to be handed to CreateFormDialog as `existing`,
// which loads the form into it and keeps its variable table, so variables can be set before the
// form opens.
FormDialogRecord* NewFormDialog(bool ownVariables) {
  auto* record = new FormDialogRecord{};
  record->formContext = new saisierec(record);
  if (ownVariables) {
    record->variables = new VQ7Variables;
  } else {
    record->variables = ProcessVariableTable();
    // DisposeFormDialog releases the table whichever way it was obtained, so a shared one needs a
    // reference of its own here.
    if (record->variables != nullptr) record->variables->Retain();
  }
  record->wantsMenuBar = 1;
  // Stays closed until CreateFormDialog has loaded a form. Until then RunFormDialog reports a
  // cancel at once, and GotoFormDialogPage sets the first page instead of sending an event.
  record->closed = 1;
  record->formContext->firstPage = 1;
  record->formContext->previousUpdateProc = nullptr;
  record->formContext->previousUpdateData = nullptr;
  record->resourceFile = CurResFile();
  return record;
}

FormDialogRecord* OpenFormDialogByName(const char* formName, ConstStr255Param title,
                                       const Rect* rect, SInt16 kind, SInt16 windowType,
                                       UInt8 modalWindow, FormDialogRecord* existing,
                                       UInt8 keepHidden) {
  Str255 name;
  ToPascal(formName, name);
  if (name[0] == 0) return nullptr;
  // One walk finds the form: the structure's forms come first, as a file in
  // front of the application's, then the application's own resources. So a
  // plug-in or the framework's own dialog naming one of the program's forms
  // ("attention", "ToolbarsUser") gets it unless the structure holds a form
  // of that name, and the program's own dialogs (application-forms mode)
  // never see the structure's.
  SInt16 formId = 0;
  bool hasMethod = false;
  // Held in an optional declared at this level so that the mode, once entered, outlives the block
  // below and still covers the CreateFormDialog call.
  std::optional<ApplicationFormsMode> applicationForm;
  if (!shell::ProcessUsesApplicationForms()) {
    formId = GetNamedPseudoResource(kFormResourceType, name, true);
    if (formId != 0) hasMethod = GetPseudoResourceSize(kFormMethodType, formId) > 0;
  }
  if (formId == 0) {
    Handle form = GetNamedResource(kFormResourceType, name);
    if (form == nullptr) return nullptr;
    ResType type = 0;
    Str255 ignored;
    GetResInfo(form, &formId, &type, ignored);
    // The method shares the form's number and must come from the same file. Get1Resource looks in
    // the current file only, so the form's home file is made current for the lookup; a search
    // through all open files could find another file's method with that number.
    const SInt16 saved = CurResFile();
    UseResFile(HomeResFile(form));
    hasMethod = Get1Resource(kFormMethodType, formId) != nullptr;
    UseResFile(saved);
    // A form of the application's is read, with its method, from the
    // application's resources, whatever mode the caller runs in.
    applicationForm.emplace(shell::CurrentProcessRecord());
  }
  FormDialogRecord* record =
      CreateFormDialog(title, name, formId, hasMethod ? formId : SInt16(0), rect, kind, windowType,
                       modalWindow, existing, keepHidden);
  // Remembered because the mode above ends with this function. PushFormDialogContext reads the
  // flag and turns application forms on again for later events.
  if (record != nullptr) record->applicationForm = applicationForm.has_value() ? 1 : 0;
  return record;
}

// The form's name also serves as the title, which shows only when the form has no window title of
// its own.
FormDialogRecord* LoadFormDialog(const char* formName, const Rect* rect, SInt16 kind,
                                 SInt16 windowType, UInt8 modalWindow, FormDialogRecord* existing,
                                 UInt8 keepHidden) {
  Str255 title;
  ToPascal(formName, title);
  return OpenFormDialogByName(formName, title, rect, kind, windowType, modalWindow, existing,
                              keepHidden);
}

// Loads the form into a new or existing record, opens its window and sends the open event with the
// dialog's variables in force. A record comes back even when no form could be loaded; it then has
// no window from this call, so a non-null result alone does not mean that a dialog is open.
FormDialogRecord* CreateFormDialog(ConstStr255Param title, ConstStr255Param formName, SInt16 formId,
                                   SInt16 methodId, const Rect* rect, SInt16 kind,
                                   SInt16 windowType, UInt8 modalWindow, FormDialogRecord* existing,
                                   UInt8 keepHidden) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  FormDialogToolkitState& globals = FormDialogGlobals();
  UInt8 flags[3];
  SaveFlags(process, flags);
  SetFlags(process, 1, 1, 0);
  // The process's table and hook are put aside before anything of the dialog's is installed. The
  // hook stays null for the whole creation, the form's open event included.
  VQ7Variables* savedVariables = ProcessVariableTable();
  auto* const savedHook = LangHooks().codeRunner;
  ++globals.creationDepth;
  LangHooks().codeRunner = nullptr;

  FormDialogRecord* record = existing;
  if (record != nullptr) {
    SetProcessVariableTable(record->variables);
  } else {
    record = new FormDialogRecord{};
    // The new table is given to the process only; the record picks it up from there near the end
    // of this function.
    SetProcessVariableTable(new VQ7Variables);
    record->formContext = new saisierec(record);
    record->wantsMenuBar = 1;
    record->formContext->firstPage = 1;
    record->resourceFile = CurResFile();
  }
  saisierec* context = record->formContext;
  SInt16 home = 0;
  (void)context->LoadFormById(formId, methodId, &home);
  // A home file reported by the load replaces the one noted when the record was made.
  // PushFormDialogContext makes it current, so that the form's code finds the resources beside the
  // form.
  if (home != 0) record->resourceFile = home;
  if (context->HasForm()) {
    record->contextChain = nullptr;
    record->nestingLevel = 0;
    record->dialogKind = kind;
    record->closed = 0;
    record->formId = formId;
    // This link must be in place before the open event: ReportFormEventToDialog finds the record
    // through it and does nothing when it is null.
    context->formDialog = record;
    context->recordNumber = -1;
    context->entryAllowed = 1;
    context->subrecords = 0;
    context->withScrollBars = 0;
    context->noRecordChecks = 1;
    CopyName(record->formName, formName);
    CopyName(context->formName, formName);
    OpenFormDialogWindow(record, windowType, title, rect, modalWindow != 0 ? 1 : 0);
    WindowRef window = context->windowRef;
    if (window != nullptr) SetPortWindowPort(window);
    // Saved and put back because the open event may itself create another dialog, which sets the
    // current form window in turn.
    const WindowRef savedCurrent = globals.currentFormWindow;
    globals.currentFormWindow = window;
    SendWindowEvent(context, kFormEventOpenForm);
    // The form's code has just run and may have closed the window or ended the context, so both
    // are checked again before the window is shown or hidden.
    if (IsInputContextAlive(context) && context->windowRef != nullptr &&
        IsValidWindowPtr(context->windowRef)) {
      if (!keepHidden) {
        shell::ShowAppWindow(context->windowRef);
        shell::SelectWindowForProcess(context->windowRef);
      } else {
        // Made visible by its kind; the caller shows it when it is ready.
        shell::HideAppWindow(context->windowRef);
      }
    }
    globals.currentFormWindow = savedCurrent;
  }
  // Must come before the caller's table is put back on the next line, otherwise the record would
  // end up holding the caller's variables.
  record->variables = ProcessVariableTable();
  SetProcessVariableTable(savedVariables);
  LangHooks().codeRunner = savedHook;
  --globals.creationDepth;
  RestoreFlags(process, flags);
  return record;
}

// Chooses the window's rectangle in this order: the caller's, then for a dialog that is not modal
// the one remembered under the form's name, then a centred one. Title, window type and option are
// settled after that. If no window can be made, the context is left without a new one.
void OpenFormDialogWindow(FormDialogRecord* record, SInt16 windowType, ConstStr255Param title,
                          const Rect* rect, UInt8 modalWindow) {
  if (record == nullptr || record->formContext == nullptr) return;
  saisierec* context = record->formContext;
  Handle form = context->form;

  SInt16 width = 0, height = 0;
  if (form != nullptr) ComputeFormWindowSize(form, context->pageObjects, &width, &height);
  // A form that gives no usable size is measured by its objects: the lowest bottom edge and the
  // rightmost right edge.
  if (height <= 0) height = GetObjectsBottom(context->pageObjects);
  if (width <= 0) width = GetObjectsRight(context->pageObjects);
  Rect screen{0, 0, 0, 0};
  (void)GetMainScreenRect(&screen);

  Rect bounds = rect != nullptr ? *rect : ZeroRect;
  if (EmptyRect(&bounds) && record->dialogKind != kFormDialogModal) {
    Rect remembered;
    if (ReadRememberedDialogRect(record->formName, &remembered)) {
      // A form of fixed width or height keeps only the remembered position in that direction.
      // Remembered edges of 100 and 700 with a fixed width of 400 give 100 and 500.
      if (form != nullptr && FormRecord::fixedWidth::Get(form) != 0)
        remembered.right = SInt16(remembered.left + width);
      if (form != nullptr && FormRecord::fixedHeight::Get(form) != 0)
        remembered.bottom = SInt16(remembered.top + height);
      bounds = EnsureWindowRectVisible(remembered);
    }
  }
  // Centred across, and a third of the spare height down. On a screen of 1024 by 768 with no tool
  // bar, a form of 400 by 300 gets left (1024 - 400) / 2 = 312 and top (768 - 300 - 20) / 3 + 20 =
  // 169.
  if (EmptyRect(&bounds) && bounds.right != kUncentredRight) {
    const SInt32 screenWidth = SInt32(screen.right) - screen.left;
    const SInt32 screenHeight = SInt32(screen.bottom) - screen.top;
    const SInt32 left = (screenWidth - width) / 2;
    const SInt32 top =
        (screenHeight - height - 20) / 3 + 20 + shell::GetToolBarHeight(shell::AppToolBar(), -1);
    bounds = Rect{SInt16(top), SInt16(left), SInt16(top + height), SInt16(left + width)};
  }

  // The form's own window title, a ":list,item" text resolved, else the
  // caller's.
  Str255 shown = {0};
  if (form != nullptr) FormObjectRecord::name::Get(form, shown);
  if (shown[0] > 1 && shown[1] == ':') language::ResolveStringRef(shown);
  // Reached also when a reference resolved to nothing. The copy takes the length byte along, hence
  // the extra one.
  if (shown[0] == 0 && title != nullptr) std::memcpy(shown, title, size_t(title[0]) + 1);
  SInt32 type = windowType;
  // These two types are replaced by 2 for a hidden dialog and 1984 for the others; 720 also drops
  // the title. Other types pass through unchanged.
  if (windowType == 720 || windowType == 722) {
    type = record->dialogKind == kFormDialogHidden ? 2 : 1984;
    if (windowType == 720) shown[0] = 0;
  }

  SInt32 option = 0;
  switch (record->dialogKind) {
    case kFormDialogModal: option = windowType == 0 || windowType == 8 ? 4 : 0; break;
    case kFormDialogProgress: option = 3; break;
    case kFormDialogHidden: option = 2; break;
    default: break;
  }
  // The option is only ever raised. A modal dialog with window type 0 asks for 4, but if 5 is
  // already set for the next window, 5 stays.
  if (option > shell::GetNextWindowOption()) shell::SetNextWindowOption(option);
  const bool hidden = record->dialogKind == kFormDialogHidden;
  WindowRef window =
      shell::NewAppWindow(&bounds, hidden, shown, !hidden, type, shell::GetNextWindowOption(),
                          record->ownerWindow, WindowRef(-1), modalWindow != 0, 0);
  if (window == nullptr) return;
  context->windowRef = window;
  if (shell::GetRegisteredWindowLayer(window) == shell::kLayerHelp) shell::SetModalWindow(window);
  (void)shell::SetWindowEventProcs(window, 'DLQ7');
  context->SetFormWindow(new VFormWindow(nullptr, window));
}

// Runs one step: it loops until an object is named, the window moves, or the form is accepted or
// cancelled. True means the dialog is finished, false that the caller may look at objectName and
// call again. A missing or closed record answers true and cancelled, so a caller that loops on the
// result stops.
bool RunFormDialog(FormDialogRecord* record, Str31 objectName, UInt8* cancelled,
                   FormDialogCallback callback) {
  if (objectName != nullptr) objectName[0] = 0;
  if (record == nullptr || record->formContext == nullptr || record->closed) {
    if (cancelled != nullptr) *cancelled = 1;
    return true;
  }
  saisierec* context = record->formContext;
  const SInt16 process = shell::GetCurrentProcessNumber();
  // Held with a reference for the whole step, because InstallDialogMenuBar may replace it as the
  // process's bar meanwhile.
  shell::VQ7MenuBar* bar = shell::GetProcessMenuBar(process);
  (void)shell::RetainMenuBar(bar);
  if (!WindowTakesMenuBar(context->windowRef)) record->wantsMenuBar = 0;
  // A process that shows no menu bar (every process of the headless
  // server) has none to save or replace.
  if (record->wantsMenuBar && !record->menuBarInstalled && bar != nullptr)
    InstallDialogMenuBar(record, process, bar);
  // Both answers are cleared at the start, so that a request left from an earlier step does not
  // end this one.
  context->closeRequested = 0;
  context->cancelled = 0;

  EventRecord event{};
  UInt8 done = 0;
  Str31 name = {0};
  const bool onTheWeb = FormDialogStepsOnTheWeb();
  while (!done) {
    if (onTheWeb) {
      // The browser answers: the page goes out, the post comes back.
      done = StepFormDialogOnTheWeb(record) ? 1 : 0;
      if (!IsInputContextAlive(context)) break;
      continue;
    }
    // Taken afresh for each event and compared after it is handled, so that a move or resize made
    // by the event, or by code it runs, is noticed.
    Rect before{0, 0, 0, 0};
    if (context->windowRef != nullptr) GetWindowGlobalBounds(context->windowRef, &before);
    event = EventRecord{};
    const bool received =
        shell::GetNextProcessEvent(0xFFFF, &event, GetIdleWaitTicks(context)) != 0 &&
        event.what != nullEvent;
    // A wait that ran out becomes an idle event with the present time, so the form gets its
    // periodic work although nothing happened.
    if (!received) {
      event = EventRecord{};
      event.what = kFormEventIdle;
      event.when = TickCount();
    } else if (event.what == updateEvt &&
               MessageToWindow(UInt32(event.message)) != context->windowRef) {
      DrawOtherWindowUpdate(MessageToWindow(UInt32(event.message)));
      event = EventRecord{};
      event.what = kFormEventIdle;
      event.when = TickCount();
    }
    done = 0;
    // An event taken here is finished with: this record does not see it, and the loop goes on to
    // the next one.
    if (DispatchFormDialogEvent(&event, 0) != 0) continue;
    (void)HandleFormDialogEvent(record, &event, name, &done, callback);
    if (!IsInputContextAlive(context)) break;
    // An accept or cancel the form carried out after the event that asked
    // for it (an entry checked when its object was left) ends the step too.
    if (context->closeRequested) done = 1;
    if (context->windowRef != nullptr) {
      Rect after;
      GetWindowGlobalBounds(context->windowRef, &after);
      if (!EqualRect(&before, &after)) {
        done = 1;
        Str255 moved;
        ToPascal(kFormDialogMovedName, moved);
        // The reserved name replaces any object's name from the same event, so the caller learns
        // of the move in the way it learns of an object.
        CopyName(name, moved);
      }
    }
    // Headless, nothing happens in a modal step that waits for a person:
    // the Responder says what a person would do.
    // The question reads what the objects show, the dialog's variables; it
    // waits for the input of the last answer to come in first.
    if (!done && !received && !context->closeRequested &&
        !shell::EventAvailForProcess(everyEvent, nullptr)) {
      FormDialogContextFrame frame;
      PushFormDialogContext(record, &frame);
      const bool asked = AnswerWaitingFormWindow(context, &record->responderAnswers,
                                                 record->destroysData != 0, record->askedQuestion);
      if (IsInputContextAlive(context)) PopFormDialogContext(record, &frame);
      // After an answer the loop goes on, so that the input it produced is read as ordinary
      // events. Without one, the step ends only if the form was accepted or cancelled meanwhile.
      if (!asked) done = context->closeRequested != 0 || context->cancelled != 0;
    }
  }
  if (objectName != nullptr) CopyName(objectName, name);
  const bool closeRequested = context->closeRequested != 0;
  // The dialog's bar stays between steps and goes only with a close request. Taking it down at
  // each return would switch the menus back and forth while the caller handles an object.
  if (closeRequested && record->menuBarInstalled) RemoveDialogMenuBar(record, process);
  (void)shell::ReleaseMenuBar(bar);
  if (cancelled != nullptr) *cancelled = context->cancelled;
  FormDialogGlobals().lastEvent = event;
  return closeRequested;
}

// Gives one event to the form and works out whether it ends the step. False means the event was
// not for this dialog, such as an update of another window, and leaves `done` and objectName
// untouched.
bool HandleFormDialogEvent(FormDialogRecord* record, EventRecord* event, Str31 objectName,
                           UInt8* done, FormDialogCallback callback) {
  if (record == nullptr || record->formContext == nullptr || event == nullptr) return false;
  saisierec* context = record->formContext;
  if ((event->what == updateEvt || event->what == activateEvt) &&
      MessageToWindow(UInt32(event->message)) != context->windowRef)
    return false;
  // Kept because the event's own code may be rewritten below, and the test for a cancel needs the
  // code that arrived.
  const UInt16 what = event->what;
  FormDialogContextFrame frame;
  PushFormDialogContext(record, &frame);
  context->dialogCallback = callback;
  // Lends the caller's event to ReportFormEventToDialog, which passes it to the callback. It is
  // cleared afterwards because the event belongs to the caller and may not outlive this call.
  context->dialogEventRecord = event;
  {
    GrafPtr savedPort = nullptr;
    GetPort(&savedPort);
    if (context->windowRef != nullptr && IsValidWindowPtr(context->windowRef))
      SetPortWindowPort(context->windowRef);
    // Emptied first, so that a name found after the handler returns was put there by this event.
    // If the event leaves the name of a button, say "bOK", `done` becomes 1.
    context->dialogObjectName[0] = 0;
    if (event->what == nullEvent) event->what = kFormEventIdle;
    FormWindowEventHandler(context, event);
    SetPort(savedPort);
  }
  const bool alive = IsInputContextAlive(context);
  Str31 name = {0};
  if (alive) CopyName(name, context->dialogObjectName);
  if (objectName != nullptr) CopyName(objectName, name);
  // A context that is gone counts as a cancel. Updates and activations do not report a cancel that
  // is still set, because they only redraw or switch windows.
  const bool cancelledNow =
      !alive || (context->cancelled != 0 && what != updateEvt && what != activateEvt);
  // A close that named no object (a default button or key whose accept
  // raised no event of its own) ends the step as well: nothing else would,
  // and a modal step asks no more once a close is requested.
  const bool closing = alive && context->closeRequested != 0;
  if (done != nullptr) *done = name[0] != 0 || cancelledNow || closing ? 1 : 0;
  if (alive) context->dialogEventRecord = nullptr;
  PopFormDialogContext(record, &frame);
  return true;
}

// For callers that run their own event loop: the object's name and the end of the step are
// dropped, and only the close request is handed on. It reads 0 when the context is gone.
bool PassEventToFormDialog(FormDialogRecord* record, EventRecord* event,
                           FormDialogCallback callback, UInt8* closeRequested) {
  Str31 name;
  UInt8 done = 0;
  const bool handled = HandleFormDialogEvent(record, event, name, &done, callback);
  if (closeRequested != nullptr)
    *closeRequested = record != nullptr && record->formContext != nullptr &&
                              IsInputContextAlive(record->formContext)
                          ? record->formContext->closeRequested
                          : 0;
  return handled;
}

// Makes the dialog's surroundings current and saves the present ones in the caller's frame. The
// frame is linked into the record, so it must stay in place until PopFormDialogContext takes it
// off, and nested frames must come off in reverse order.
void PushFormDialogContext(FormDialogRecord* record, FormDialogContextFrame* frame) {
  if (record == nullptr || frame == nullptr) return;
  shell::taskuser* process = shell::CurrentProcessRecord();
  frame->next = record->contextChain;
  record->contextChain = frame;
  SaveFlags(process, frame->savedFlags);
  frame->savedApplicationForms = process != nullptr ? process->useApplicationForms : 0;
  if (record->applicationForm != 0 && process != nullptr) process->useApplicationForms = 1;
  frame->switched = 0;
  // The dialog is already current, as when its own event code calls back into the toolkit. Only
  // the flags and the forms mode were saved, and switched stays 0 so that the pop leaves table,
  // hook and file alone.
  if (record->variables == ProcessVariableTable() && shell::DialogVariablesCurrent(process)) return;
  frame->savedResourceFile = CurResFile();
  UseResFile(record->resourceFile);
  frame->savedVariables = ProcessVariableTable();
  frame->savedHook = LangHooks().codeRunner;
  // Only the first step from ordinary code into a dialog records the process's own table and hook.
  // A dialog entered from another dialog must not overwrite them, since SuspendFormDialogContext
  // needs them to get back outside.
  if (!shell::DialogVariablesCurrent(process)) {
    if (process != nullptr) process->ownVariables = ProcessVariableTable();
    FormDialogGlobals().savedCodeRunnerHook = LangHooks().codeRunner;
  }
  SetFlags(process, 1, 1, 0);
  SetProcessVariableTable(record->variables);
  LangHooks().codeRunner = nullptr;
  frame->switched = 1;
}

void PopFormDialogContext(FormDialogRecord* record, FormDialogContextFrame* frame) {
  if (record == nullptr || frame == nullptr) return;
  shell::taskuser* process = shell::CurrentProcessRecord();
  // A switched frame restores the file, table and hook as well; the flags and the forms mode
  // further down are restored in both cases. The test reads the top of the chain and the values
  // come from `frame`, so the two must be the same frame.
  if (record->contextChain != nullptr && record->contextChain->switched) {
    UseResFile(frame->savedResourceFile);
    RestoreFlags(process, frame->savedFlags);
    SetProcessVariableTable(frame->savedVariables);
    LangHooks().codeRunner = frame->savedHook;
  }
  record->contextChain = frame->next;
  RestoreFlags(process, frame->savedFlags);
  if (process != nullptr) process->useApplicationForms = frame->savedApplicationForms;
}

// The opposite of a push: steps out of the dialog's variables to the process's own, for an
// ordinary window's code while a dialog is open. Outside a dialog it only saves the present state,
// so ResumeFormDialogContext can follow in either case.
void SuspendFormDialogContext(FormDialogContextFrame* frame) {
  if (frame == nullptr) return;
  shell::taskuser* process = shell::CurrentProcessRecord();
  SaveFlags(process, frame->savedFlags);
  frame->savedVariables = ProcessVariableTable();
  frame->savedHook = LangHooks().codeRunner;
  if (shell::DialogVariablesCurrent(process)) {
    SetProcessVariableTable(static_cast<VQ7Variables*>(process->ownVariables));
    LangHooks().codeRunner = FormDialogGlobals().savedCodeRunnerHook;
    SetFlags(process, 0, 0, 0);
  }
}

void ResumeFormDialogContext(FormDialogContextFrame* frame) {
  if (frame == nullptr) return;
  shell::taskuser* process = shell::CurrentProcessRecord();
  // The process's table is noted again before the dialog's goes back, in case the code run
  // meanwhile replaced it.
  if (process != nullptr) process->ownVariables = ProcessVariableTable();
  RestoreFlags(process, frame->savedFlags);
  SetProcessVariableTable(frame->savedVariables);
  LangHooks().codeRunner = frame->savedHook;
}

// Entering a dialog's window pushes that dialog; going from a dialog's window to an ordinary one
// suspends the dialog. Between two ordinary windows the frame is not touched.
void EnterWindowDialogContext(VFormContext* left, VFormContext* entered,
                              FormDialogContextFrame* frame) {
  FormDialogRecord* enteredDialog = entered != nullptr ? entered->GetFormDialog() : nullptr;
  FormDialogRecord* leftDialog = left != nullptr ? left->GetFormDialog() : nullptr;
  if (enteredDialog != nullptr)
    PushFormDialogContext(enteredDialog, frame);
  else if (leftDialog != nullptr)
    SuspendFormDialogContext(frame);
}

// Must be given the same two contexts as EnterWindowDialogContext, because the choice between pop
// and resume is worked out again from them.
void LeaveWindowDialogContext(VFormContext* left, VFormContext* entered,
                              FormDialogContextFrame* frame) {
  FormDialogRecord* enteredDialog = entered != nullptr ? entered->GetFormDialog() : nullptr;
  FormDialogRecord* leftDialog = left != nullptr ? left->GetFormDialog() : nullptr;
  if (enteredDialog != nullptr)
    PopFormDialogContext(enteredDialog, frame);
  else if (leftDialog != nullptr)
    ResumeFormDialogContext(frame);
}

void EnterFormDialog(FormDialogRecord* record) {
  if (record != nullptr) ++record->nestingLevel;
}

void LeaveFormDialog(FormDialogRecord* record) {
  if (record == nullptr) return;
  --record->nestingLevel;
  if (!record->closed) SendInDialogContext(record, kFormEventLeaveDialog);
}

// Only the last user's leaving is told to the form. From level 2 the count just drops to 1; from
// level 1 LeaveFormDialog brings it to 0 and sends the event.
void LeaveFormDialogIfLast(FormDialogRecord* record) {
  if (record == nullptr) return;
  if (record->nestingLevel == 1)
    LeaveFormDialog(record);
  else
    --record->nestingLevel;
}

void SignalFormDialog(FormDialogRecord* record) {
  if (record == nullptr || record->closed) return;
  SendInDialogContext(record, kFormEventOutsideCall);
}

// Asks the form to accept the entry in progress and returns the name of the object the form
// reported, or an empty name. The result is true in all cases, so only objectName tells anything.
bool ValidateFormDialogEntry(FormDialogRecord* record, Str31 objectName) {
  if (objectName != nullptr) objectName[0] = 0;
  if (record == nullptr || record->closed) return true;
  record->formContext->dialogObjectName[0] = 0;
  SendInDialogContext(record, kFormEventAcceptEntry);
  if (IsInputContextAlive(record->formContext))
    CopyName(objectName, record->formContext->dialogObjectName);
  return true;
}

void FocusFormDialogObject(FormDialogRecord* record, const char* objectName) {
  if (record == nullptr || record->closed) return;
  Str255 name;
  ToPascal(objectName, name);
  FormDialogContextFrame frame;
  PushFormDialogContext(record, &frame);
  saisierec* context = record->formContext;
  language::commands::VFormObjectRef* reference =
      language::commands::VFormObjectRef::FromObjectName(name);
  SetPendingFocusObject(context, reference);
  if (reference != nullptr) reference->Release();
  // Inside one of the form's own events the focus change is left pending instead of being sent as
  // a nested event. FormDialogContextFrame is pushed first because the name is looked up among the
  // dialog's objects.
  if (context->eventNesting == 0) SendWindowEvent(context, kFormEventApplyPending);
  PopFormDialogContext(record, &frame);
}

// A closed dialog remembers the page as the one to open on. An open one gets it as a pending page,
// applied at once unless an event of the form is being handled.
void GotoFormDialogPage(FormDialogRecord* record, SInt16 page) {
  if (record == nullptr || record->formContext == nullptr) return;
  saisierec* context = record->formContext;
  if (record->closed) {
    context->firstPage = page;
    return;
  }
  context->pendingPage = page;
  if (context->eventNesting == 0) SendInDialogContext(record, kFormEventApplyPending);
}

SInt16 GetFormDialogPage(FormDialogRecord* record) {
  if (record == nullptr || record->formContext == nullptr) return 0;
  return SInt16(record->formContext->currentPage);
}

void ResizeFormDialog(FormDialogRecord* record) {
  if (record == nullptr || record->closed) return;
  SendInDialogContext(record, kFormEventSizeChanged);
}

// Sends the close event and takes the dialog off the open list, but leaves the window and the
// record in place. CloseFormDialogWindow or DisposeFormDialog does the rest. A second call does
// nothing.
void CloseFormDialog(FormDialogRecord* record) {
  if (record == nullptr || record->closed) return;
  RemoveDialogMenuBar(record, shell::GetCurrentProcessNumber());
  saisierec* context = record->formContext;
  const WindowRef window = context->windowRef;
  {
    FormDialogContextFrame frame;
    PushFormDialogContext(record, &frame);
    GrafPtr savedPort = nullptr;
    GetPort(&savedPort);
    if (window != nullptr && IsValidWindowPtr(window)) SetPortWindowPort(window);
    SendWindowEvent(context, kFormEventCloseForm);
    SetPort(savedPort);
    PopFormDialogContext(record, &frame);
  }
  if (IsOpenFormDialog(record)) UnregisterFormDialog(record);
  // Set last, so that code run by the close event still finds the dialog open.
  record->closed = 1;
}

void CloseFormDialogWindow(FormDialogRecord* record) {
  if (record == nullptr) return;
  CloseFormDialog(record);
  saisierec* context = record->formContext;
  if (context == nullptr) return;
  const WindowRef window = context->windowRef;
  // The form lets go of its window before the window is disposed of. This also runs for a record
  // closed earlier, whose window may still be there.
  context->SetFormWindow(nullptr);
  if (window != nullptr && IsValidWindowPtr(window)) {
    shell::DisposeAppWindow(window);
    // The shown menu bar followed the dialog's window to its process: it
    // goes back to the owner of the front window that is left.
    shell::RecomputeMenuOwner();
  }
  context->windowRef = nullptr;
}

// With keepWindow the form is only detached from the window, which stays open and is then the
// caller's to dispose of. The record and its context are deleted either way, so no frame may still
// be pushed on it.
void DisposeFormDialog(FormDialogRecord* record, bool keepWindow) {
  if (record == nullptr) return;
  if (keepWindow) {
    CloseFormDialog(record);
    if (record->formContext != nullptr) {
      record->formContext->SetFormWindow(nullptr);
      record->formContext->windowRef = nullptr;
    }
  } else {
    CloseFormDialogWindow(record);
  }
  // CloseFormDialog returns early for a closed record, so the list is checked here too; an entry
  // left behind would point at deleted memory.
  if (IsOpenFormDialog(record)) UnregisterFormDialog(record);
  if (record->savedMenuState != nullptr) DisposeHandle(record->savedMenuState);
  if (record->savedMenuBar != nullptr) (void)shell::ReleaseMenuBar(record->savedMenuBar);
  if (record->variables != nullptr) record->variables->Release();
  delete record->formContext;
  delete record;
}

// Stores the window's place under the form's name for OpenFormDialogWindow to find. Modal dialogs
// are skipped, and `out` is then left as it was; otherwise it gets the rectangle without the tool
// bar's height, even if the file could not be opened.
void SaveFormDialogWindowRect(FormDialogRecord* record, Rect* out) {
  if (record == nullptr || record->dialogKind == kFormDialogModal) return;
  const WindowRef window =
      record->formContext != nullptr ? record->formContext->windowRef : nullptr;
  if (window == nullptr || !IsValidWindowPtr(window)) return;
  Rect bounds;
  GetWindowGlobalBounds(window, &bounds);
  const SInt16 toolBar = shell::GetToolBarHeight(shell::AppToolBar(), -1);
  bounds.top = SInt16(bounds.top - toolBar);
  bounds.bottom = SInt16(bounds.bottom - toolBar);
  if (OpenAuxResFile(fsRdWrPerm)) {
    UInt8 bytes[kRememberedDialogRectBytes];
    // Negative coordinates survive the unsigned form: -20 is written as FFEC and read back through
    // SInt16 as -20.
    platform::WriteBE16(bytes, UInt16(bounds.top));
    platform::WriteBE16(bytes + 2, UInt16(bounds.left));
    platform::WriteBE16(bytes + 4, UInt16(bounds.bottom));
    platform::WriteBE16(bytes + 6, UInt16(bounds.right));
    Handle stored = Get1NamedResource(kRememberedDialogRectType, record->formName);
    // An existing resource is resized and rewritten in place, so a form keeps one rectangle; a new
    // one is added only when none bears the name.
    if (stored != nullptr) {
      SetHandleSize(stored, kRememberedDialogRectBytes);
      if (MemError() == noErr) {
        std::memcpy(*stored, bytes, sizeof bytes);
        ChangedResource(stored);
        WriteResource(stored);
      }
    } else if (Handle fresh = NewHandle(kRememberedDialogRectBytes)) {
      std::memcpy(*fresh, bytes, sizeof bytes);
      AddResource(fresh, kRememberedDialogRectType, Unique1ID(kRememberedDialogRectType),
                  record->formName);
    }
    UpdateResFile(AuxResFileRef());
    (void)CloseAuxResFile();
  }
  if (out != nullptr) *out = bounds;
}

// Called for a form's event: it notes which object the event concerns, tells the callback, then
// decides whether the name stays. Only variables and list boxes are named; for other objects the
// callback gets the name that was there before.
void ReportFormEventToDialog(saisierec* context, UInt8 event, VFormObject* object) {
  FormDialogRecord* record = context != nullptr ? context->formDialog : nullptr;
  if (record == nullptr) return;
  Str31 previous;
  CopyName(previous, context->dialogObjectName);
  SInt32 objectFlag = 0;
  if (object != nullptr && object->GetObjectRecord() != nullptr) {
    Handle objectRecord = object->GetObjectRecord();
    const UInt8 kind = FormObjectRecord::kind::Get(objectRecord);
    if (kind == kVariableObject || kind == kListBoxObject) {
      // A variable is known by its variable's name: a compact form's
      // variables carry no object name of their own.
      Str255 name;
      if (kind == kVariableObject)
        VariableObjectRecord::variableName::Get(objectRecord, name);
      else
        FormObjectRecord::name::Get(objectRecord, name);
      CopyName(context->dialogObjectName, name);
      if (kind == kVariableObject && VariableObjectRecord::displayKind::Get(objectRecord) != 0)
        objectFlag = 1;
    }
  }
  if (context->dialogCallback != nullptr) {
    GrafPtr savedPort = nullptr;
    GetPort(&savedPort);
    if (context->windowRef != nullptr && IsValidWindowPtr(context->windowRef))
      SetPortWindowPort(context->windowRef);
    FormDialogContextFrame* top = record->contextChain;
    // The callback is the caller's code, so it runs with the caller's variables, hook and resource
    // file. The same frame is pushed again afterwards.
    if (top != nullptr) PopFormDialogContext(record, top);
    // While this count is above zero, a page or focus change asked for by the callback stays
    // pending instead of starting an event inside this one.
    ++context->eventNesting;
    EventRecord lent{};
    Str31 name;
    // The callback gets a copy, so what it writes there does not change the name that ends the
    // step.
    CopyName(name, context->dialogObjectName);
    context->dialogCallback(
        record, context->dialogEventRecord != nullptr ? context->dialogEventRecord : &lent, name,
        event, objectFlag);
    // The callback may have closed the dialog and disposed of it, so nothing of the context or the
    // record is touched after that.
    if (!IsInputContextAlive(context)) return;
    --context->eventNesting;
    if (top != nullptr) PushFormDialogContext(record, top);
    SetPort(savedPort);
  }
  // For the events listed the object's name stays, and HandleFormDialogEvent ends the step with
  // it. Others put the earlier name back: the callback hears of them, but they do not end the step
  // by themselves.
  switch (event) {
    case 4:
    case 13:
    case 19:
    case 20:
    case 38:
    case 39: break;
    default: CopyName(context->dialogObjectName, previous); break;
  }
}

}  // namespace forms
