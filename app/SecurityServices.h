// The security layer in the running server: the hooks through which the
// structure layer asks about the current user, the handle buffer's byte-swap
// templates, the provider and the users and groups of the open database,
// and the providers closed at quit.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace app {

// Installs the hooks and the quit step; safe to call more than once.
void ConnectSecurityServices();

// At opening, once the structure is open: installs the provider, loads the
// users and groups and gives the opening process the Designer's token. A
// structure with neither 'PAQ7' 0 nor 1 opens with empty lists. On failure
// *why says what and the error is answered.
[[nodiscard]] OSErr OpenDatabaseSecurity(std::string* why);
// Once the structure's preferences are loaded in the current format: a
// database with passwords whose design access group is everybody (0) gets a
// warning in the log, since any user may then change its structure.
void WarnOfOpenDesignAccess();
// At closing: every cached token and the provider go, with the lists.
void CloseDatabaseSecurity();

}  // namespace app
