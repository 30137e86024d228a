#include "app/FormDialogServices.h"

#include <functional>

#include "forms/entry/ui/FormDialogSelectors.h"
#include "plugins/host/HostEntryPoint.h"

namespace app {

void InstallFormDialogServices() {
  forms::RegisterFormDialogSelectors(
      [](SInt32 selector, std::function<void(HostParamBlock*)> serve) {
        plugins::SetHostSelector(selector, std::move(serve));
      });
}

void RemoveFormDialogServices() {
  forms::RegisterFormDialogSelectors(
      [](SInt32 selector, const std::function<void(HostParamBlock*)>&) {
        plugins::SetHostSelector(selector, nullptr);
      });
  forms::DisposeSelectorFormDialogs();
}

}  // namespace app
