// Choosing a table's input and output forms (54, 55), running a form as a
// dialog (40), printing a band of a form (5), taking a form's print
// settings (299) and checking that a form can be used (807 to 810).
//
// `Command5` serves 5, 40, 54, 55 and 299 by mode. The import and export
// commands 84 to 87, 167 and 168 keep their modes but have routine slots of
// their own, filled by the import/export library.
// Without a table (none given, no default table) every mode raises 5.
// What waits for other parts of the system:
// - 40 runs a table's form as a dialog through FormChoiceHooks'
//   runTableFormDialog, OK 1 when it was accepted, else 0; a process not
//   allowed dialogs gets 79 and OK 0; without the hook, 67 and OK 0;
//   inside a program dialog (a form dialog runs and its variables are the
//   current ones) the name is a project form's, run through
//   runProjectFormDialog with the same answers, and no table is needed;
// - 5 prints one band of a form on the current page and answers its
//   height, 299 makes a form's stored settings the print settings, both
//   through the printing hooks (PrintingHooks.h): without them 5 answers
//   0 with OK 0 and 299 changes nothing;
// - the asterisk of 54 and 55 presets the next window from the output form
//   once forms load; it is read and changes nothing meanwhile.
//
// `Command807` checks a form: no table or an empty name -9753, no form of
// that name -9753, the current user outside the form's access group -9751,
// a form whose 'FOQ7' cannot be read -9750, each through ReportFormError
// with OK 0; else OK 1. The form is read through FormChoiceHooks (its
// records only). The form list is read afresh from the structure,
// names compared as variable names. A form is never passed without its
// resource having been read.
#pragma once

#include "language/commands/FormChoiceHooks.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The modes of Command5.
enum : SInt32 {
  kSetInputFormMode = 0,
  kSetOutputFormMode = 1,
  kFormDialogMode = 8,
  kPrintFormMode = 10,
  kFormPrintSettingsMode = 11,
};

// Form check results.
enum : SInt16 {
  kErrFormNotReadable = -9750,
  kErrFormRefused = -9751,
  kErrNoSuchForm = -9753,
};

void Command5(CommandArgs* args, const CommandConstants& constants);
void Command807(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
