// The host's request dialog (selector 407): the program's own request form,
// asked through the Responder, for plug-ins. It lives here because it shows
// a dialog, which plugins/host may not reach.
#pragma once

namespace app {

void InstallHostRequestDialog();
void RemoveHostRequestDialog();

}  // namespace app
