// Wires the application folders (shell/AppFolders.h) to the open database
// and to the help layer, and reads the server's settings file at start.
#pragma once

#include "platform/MacTypes.h"

namespace app {

// The folders of kinds 2 and 3 follow the open data file and structure;
// the help layer finds its folders through GetAppFolder.
void InstallAppFolderServices();
void RemoveAppFolderServices();

// Reads the settings file (shell/ServerSettings.h) and logs which one was
// read. An error means the server must not start: a file that others may
// write, or a named file that is missing or unreadable.
[[nodiscard]] OSErr ReadServerSettingsAtStart();

}  // namespace app
