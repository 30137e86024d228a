// The record of one form run as a dialog outside the data-entry machinery of
// tables (the program's alerts and dialogs, plug-in and framework dialogs):
// its input form context, its variable table, its place in the open
// form-dialog list and what the toolkit saved while it runs. Allocated
// cleared by the toolkit (NewFormDialog, CreateFormDialog) and freed by
// DisposeFormDialog; everything here belongs to the one process that made
// it.
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

class VQ7Variables;
struct CompiledHostInterface;
namespace platform {
struct Question;
}
namespace shell {
class VQ7MenuBar;
}

namespace forms {

class saisierec;
struct FormDialogRecord;
struct FormDialogContextFrame;

// The callback of a registered dialog: the record, the event and, for
// mouse-downs, the window; non-zero when it handled the event.
using FormDialogEventCallback = SInt32 (*)(FormDialogRecord* dialog, EventRecord* event,
                                           WindowRef window);

// dialogKind.
enum FormDialogKind : SInt16 {
  kFormDialogPlainWindow = 0,
  kFormDialogModal = 1,
  kFormDialogProgress = 2,
  kFormDialogHidden = 3,
};

struct FormDialogRecord {
  saisierec* formContext = nullptr;   // owned
  VQ7Variables* variables = nullptr;  // one reference owned
  FormDialogEventCallback eventCallback = nullptr;
  FormDialogRecord* nextDialog = nullptr;      // toward the oldest registered
  FormDialogRecord* previousDialog = nullptr;  // toward the head
  SInt16 dialogKind = 0;
  UInt8 closed = 0;
  UInt8 wantsMenuBar = 0;
  UInt8 menuBarInstalled = 0;
  shell::VQ7MenuBar* savedMenuBar = nullptr;  // one reference owned
  Handle savedMenuState = nullptr;            // owned
  SInt16 nestingLevel = 0;
  SInt32 lastEventValue = 0;
  SInt16 resourceFile = 0;
  SInt16 formId = 0;
  Str31 formName = {0};
  FormDialogContextFrame* contextChain = nullptr;
  WindowRef ownerWindow = nullptr;
  // Headless: the caller marks a dialog whose default answer would destroy
  // data (the Responder's policy then cancels it), and the answers its
  // modal steps were given, which end it as cancelled at the limit.
  UInt8 destroysData = 0;
  SInt32 responderAnswers = 0;

  // Alert forms: the question the modal steps ask instead of the window's
  // own, so that an alert run on its form asks what it asked without one
  // (its item n is the form's nth button); null: the window's question.
  // The caller keeps it alive while the dialog runs.
  const platform::Question* askedQuestion = nullptr;

  // Forms of the application's: the form was read from the application's
  // resources, so its context runs in application-forms mode and the
  // methods its objects load on their first event come from there too.
  UInt8 applicationForm = 0;
};

// One push of a dialog's context, on the caller's stack (or allocated for a
// plug-in that pushes and pops through two calls).
struct FormDialogContextFrame {
  VQ7Variables* savedVariables = nullptr;
  SInt16 savedResourceFile = 0;
  // inFormDialog, dialogVariablesOn, dialogVariablesSuspended.
  UInt8 savedFlags[3] = {};
  void (*savedHook)(CompiledHostInterface* host) = nullptr;
  UInt8 switched = 0;
  FormDialogContextFrame* next = nullptr;
  // The process's application-forms mode before the push.
  UInt8 savedApplicationForms = 0;
};

}  // namespace forms
