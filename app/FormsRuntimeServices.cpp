#include "app/FormsRuntimeServices.h"

#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "framework/ui/ToolboxHelpers.h"
#include "language/commands/ui/FormChoiceCommands.h"

namespace app {

namespace {

void PaletteColor(SInt16 foreground, SInt16 background, SInt32* foregroundOut,
                  SInt32* backgroundOut) {
  PackedColor fore{}, back{};
  GetPaletteColor(foreground, background, &fore, &back);
  *foregroundOut = SInt32(fore);
  *backgroundOut = SInt32(back);
}

// A form passes the commands' check only when it loads whole, inherited
// forms merged.
bool FormLoads(SInt16 formId) {
  (void)forms::LoadFormResource(formId, nullptr, true);
  Handle form = forms::LastLoadedForm();
  if (form == nullptr) return false;
  forms::DisposeObjectList(form);
  return true;
}

}  // namespace

void InstallFormsRuntimeServices() {
  forms::GetFormLoadingHooks().paletteColor = PaletteColor;
  language::commands::GetFormChoiceHooks().formLoads = FormLoads;
}

void RemoveFormsRuntimeServices() {
  forms::GetFormLoadingHooks().paletteColor = nullptr;
  language::commands::GetFormChoiceHooks().formLoads = nullptr;
}

}  // namespace app
