// Connects the web server's pages layer (the web folder, the file lookup)
// to the running server: SET WEB FOLDER, and the files of the server that
// the lookup must never send.
#pragma once

namespace app {

// Installs SET WEB FOLDER's seam and the lookup's list of the server's own
// files; before the shell's start-up runs.
void InstallWebPagesServices();

}  // namespace app
