#include "app/LayoutObjectServices.h"

#include "forms/layout/LayoutObject.h"
#include "forms/looks/ui/VI_Manager.h"

namespace app {

namespace {

// The look's handler; the manager answers the default look's for 0 and -1.
// None before the manager is made.
void* LookHandler(SInt16 look) {
  forms::VI_Manager* manager = forms::GetAppearanceManager();
  return manager != nullptr ? static_cast<void*>(manager->GetHandler(look)) : nullptr;
}

}  // namespace

void InstallLayoutObjectServices() { forms::GetLayoutObjectHooks().lookHandler = LookHandler; }

void RemoveLayoutObjectServices() { forms::GetLayoutObjectHooks() = {}; }

}  // namespace app
