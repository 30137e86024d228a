#include "forms/entry/ui/FormDialogLoop.h"

#include <string>

#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormDialogToolkit.h"

namespace forms {

bool RunFormDialogLoop(ConstStr255Param formName) {
  if (formName == nullptr || formName[0] == 0) return false;
  const std::string name(reinterpret_cast<const char*>(formName + 1), formName[0]);
  FormDialogRecord* record = NewFormDialog(true);
  if (LoadFormDialog(name.c_str(), &ZeroRect, kFormDialogModal, 0, 0, record, 0) == nullptr ||
      record->closed) {
    DisposeFormDialog(record, false);
    return false;
  }
  const bool accepted = RunFormDialogToItsEnd(record);
  DisposeFormDialog(record, false);
  return accepted;
}

bool RunFormDialogToItsEnd(FormDialogRecord* record) {
  Str31 objectName;
  UInt8 cancelled = 0;
  // A step that ends on a named object or a moved window leaves the dialog
  // open: it runs on until it closes, or the process is asked to end.
  bool closed = false;
  while (!closed) {
    closed = RunFormDialog(record, objectName, &cancelled, nullptr);
    if (!closed && IsProcessEndingForForms()) {
      cancelled = 1;
      break;
    }
  }
  return cancelled == 0;
}

}  // namespace forms
