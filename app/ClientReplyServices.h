// The reply sender in the running server: the request handlers it serves
// itself, its settings, and the seams of the lower layers that answer a
// client or tell the client groups about a change.
#pragma once

namespace app {

// Installs the handlers, the settings and the seams; safe to call more than
// once.
void InstallClientReplyServices();

}  // namespace app
