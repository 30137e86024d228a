#include "app/FormDialogServices.h"

#include <functional>

#include "app/FormVariableServices.h"
#include "forms/entry/ui/FormDialogSelectors.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/ValueImage.h"

namespace app {

void InstallFormDialogServices() {
  forms::RegisterFormDialogSelectors(
      [](SInt32 selector, std::function<void(HostParamBlock*)> serve) {
        plugins::SetHostSelector(selector, std::move(serve));
      });
  // Values handed by address (205, 206) cross as the plug-in host carries
  // them.
  forms::FormDialogValueCarrierHooks() = {plugins::ImageRealToDouble, plugins::ImageRealToExtended,
                                          plugins::ValueToHostVariable,
                                          plugins::HostVariableToValue};
  // The lower layers' small dialogs reach the same dialogs' variables.
  InstallFormVariableServices();
}

void RemoveFormDialogServices() {
  forms::RegisterFormDialogSelectors(
      [](SInt32 selector, const std::function<void(HostParamBlock*)>&) {
        plugins::SetHostSelector(selector, nullptr);
      });
  forms::DisposeSelectorFormDialogs();
  forms::FormDialogValueCarrierHooks() = {};
  RemoveFormVariableServices();
}

}  // namespace app
