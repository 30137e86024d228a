// The password plug-in in the running server: the security layer asks it
// directly, the server's settings may name a trusted folder to load it from,
// and the password dialog beeps through the window layer.
#pragma once

namespace app {

// Registers the setting "trusted-plugin-folder" (the opening loads the
// plug-in when it installs the security provider, the quit closes it when it
// uninstalls it) and gives the password dialog its beep.
void ConnectPasswordPlugin();

}  // namespace app
