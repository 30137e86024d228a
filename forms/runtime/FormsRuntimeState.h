// The program-wide state of the forms' run time: the slot registry, the
// last form loaded and the reader's options. One struct, one accessor, one
// reset.
#pragma once

#include <unordered_map>

#include "platform/MacTypes.h"

namespace forms {

struct FormSlotRegistryState {
  SInt32 nextId = 1;
  std::unordered_map<void*, SInt32> ids;
  std::unordered_map<SInt32, void*> objects;
};

struct FormsRuntimeState {
  FormSlotRegistryState slots;
  // `LastLoadedForm`: the form record of the last load, null when it failed.
  Handle lastLoadedForm = nullptr;
  // `KeepFormGroups`: group records keep their members instead of being
  // replaced by them.
  bool keepFormGroups = false;
};

FormsRuntimeState& FormsRuntime();
// Back to the defaults; the records still registered are not disposed.
void ResetFormsRuntime();

}  // namespace forms
