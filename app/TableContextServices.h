// The forms' table contexts in the running server: what they show a person
// goes through the shell's alerts (the daemon's Responder policy answers).
#pragma once

namespace app {

// Installs the table contexts' services; safe to call more than once.
void ConnectTableContextServices();

}  // namespace app
