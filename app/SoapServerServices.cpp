/*
 * Ties building and deleting the published methods to the program's opening and quit steps, and
 * has the calling process check for its listener before each dispatch.
 */
#include "app/SoapServerServices.h"

#include "app/OpeningSteps.h"
#include "framework/core/ResListeners.h"
#include "server/services/soap/ProcInfo.h"
#include "server/services/soap/SoapServer.h"
#include "shell/ApplicationSteps.h"

namespace app {

void DeliverPrototypeNotices() {
  VResListenerArray* registry = GetResListenerRegistry();
  bool registered = false;
  if (registry != nullptr) {
    // An entry counts only when type and callback both match; the same type with another callback
    // does not.
    for (SInt32 i = 0; i < registry->GetCount() && !registered; ++i) {
      const VResListenerArray::Entry& entry = registry->EntryAt(i);
      registered = entry.type == server::kPrototypeResourceType &&
                   entry.callback == server::PrToResourceListener;
    }
  }
  // A null registry also ends up here, so registration is attempted then too.
  if (!registered)
    RegisterResListener(server::kPrototypeResourceType, server::PrToResourceListener);
  DispatchResMessages();
}

void InstallSoapServerServices() {
  server::InstallSoapServer();
  SetOpeningStep(OpeningStep::kBuildPublishedMethods, [] {
    server::BuildPublishedMethods();
    // The opening step reports success whatever the build did.
    return OSErr(noErr);
  });
  shell::SetQuitStep(shell::QuitStep::kDeletePublishedMethods,
                     [](bool) { server::DeletePublishedMethods(); });
}

}  // namespace app
