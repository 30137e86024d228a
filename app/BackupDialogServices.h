// The backup module's settings pages and log viewer in the running server:
// the database properties dialog's backup pages (set-up at opening, object
// events, accept followed by the backup question of a pending log file),
// the log viewer in the module's slot with the names and menus it needs,
// and the server window's backup menu.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace app {

// Safe to call more than once.
void InstallBackupDialogs();
// Undoes the hooks (the server's end, tests).
void RemoveBackupDialogs();

// The server window's backup menu: item 1 starts "BackupDialProcess"; item
// 2 suspends every other process (closing the log while it is open), runs
// the log viewer and resumes them; when the viewer started a rollback the
// run is asked to end, and the database is opened again. Item 2 answers
// whether a rollback was started.
bool ServerWindowBackupMenu(SInt16 item);
// The command event the server window's backup menu posts to the window's
// process (its value: the item); the process hands it to the call above.
inline constexpr UInt32 kBackupMenuCommand = 'BKMN';

// The column menu of the log viewer on the menu model: menu 992 with the
// items, the kinds' submenu 235 on its item 3, popped up, both disposed.
SInt32 PopUpLogColumnMenu(const std::vector<std::string>& items,
                          const std::vector<std::string>& kindItems);

}  // namespace app
