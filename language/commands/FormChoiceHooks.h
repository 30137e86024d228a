// How the commands that ask about a table's form (CHECK FORM, 807 to 810,
// and the form query, 969) have the form loaded, and how 40 runs one as a
// dialog: the forms live above the language.
#pragma once

#include "platform/MacTypes.h"

namespace language::commands {

// The forms' loader. app/FormsRuntimeServices.cpp installs it. Empty: 807
// passes a form resource that is there and not empty, and 969 answers as for
// a form that did not load.
struct FormChoiceHooks {
  // Whether the form of that id loads whole (inherited forms merged); it is
  // disposed of afterwards. With usesRightToLeft null only its records are
  // read. Given, the form is loaded into a form context of the table (list
  // mode off), as the form query asks, and *usesRightToLeft receives that
  // context's answer (false when the form did not load).
  bool (*formLoads)(SInt16 table, SInt16 formId, bool* usesRightToLeft) = nullptr;

  // Running a table's form as a dialog (40): the form of that name over the
  // table's current record, in the process's form window; true when it was
  // accepted, false when cancelled or when the table has no such form.
  // Empty, 40 raises 67 in a process allowed dialogs.
  bool (*runTableFormDialog)(SInt16 table, ConstStr255Param formName) = nullptr;

  // Running a project form (a form of no table) as a dialog (40 inside a
  // program dialog): true when it was accepted, false when cancelled or when
  // no form has that name. Empty, 40 raises 67 there.
  bool (*runProjectFormDialog)(ConstStr255Param formName) = nullptr;
};
FormChoiceHooks& GetFormChoiceHooks();

}  // namespace language::commands
