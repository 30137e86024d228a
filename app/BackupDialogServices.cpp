/*
 * Connects the backup settings pages and the log viewer to the server through hook tables, which
 * installing fills and removing resets. Accepting the pages writes the settings and then asks
 * about a backup for a pending log. The viewer runs between a suspension and a resume of the other
 * processes, and a rollback it reports becomes a request to end the server's run. While open, it
 * calls back here for table names and its column menu.
 */
#include "app/BackupDialogServices.h"

#include <algorithm>
#include <cstring>

#include "app/ServerShutdown.h"
#include "backup/dialogs/BackupLogReader.h"
#include "backup/dialogs/BackupSettingsPages.h"
#include "backup/engine/BackupModule.h"
#include "engine/data/log/LogFile.h"
#include "engine/structure/DatabaseProperties.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "platform/Log.h"
#include "platform/ui/Menus.h"
#include "server/clients/ClientServerState.h"

namespace app {

namespace {

// Without a framework engine one static VEngine stands in, so callers get a valid reference either
// way.
VEngine& Host() {
  static VEngine fallback;
  return Framework().engine != nullptr ? *Framework().engine : fallback;
}

std::string TableNameOf(SInt16 table) {
  Str255 name{};
  Host().GetTableName(name, table, false);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

void AppendItems(MenuRef menu, const std::vector<std::string>& items) {
  for (const std::string& text : items) {
    Str255 p{};
    // A Str255 keeps its length in one byte, so a 300-byte text is cut to its first 255 bytes.
    const size_t n = std::min<size_t>(text.size(), 255);
    p[0] = UInt8(n);
    std::memcpy(p + 1, text.data(), n);
    IgnoreError(OSErr(InsertMenuItemText(menu, p, MenuItemIndex(CountMenuItems(menu)))),
                "an item the menu cannot take is left out");
  }
}

void AcceptBackupPagesAndAsk(void* dialog) {
  if (SInt32 err = AcceptBackupPages(dialog); err != 0)
    platform::Logf(platform::LogLevel::kWarning, "the backup settings could not be written (%d)",
                   int(err));
  // Without a backup now the pending log waits for the next one.
  ConfirmBackupForPendingLog();
}

bool RunLogViewerSuspended() {
  const auto run = BackupSlots().runLogViewer;
  if (run == nullptr) return false;
  VEngine& host = Host();
  // Read before suspending, because the suspension closes an open log: asking again at the resume
  // would pick the wrong call of the pair.
  const bool logInUse = LogFileIsOpen();
  const SInt16 frozen =
      logInUse ? host.SuspendAllProcessesTagged(0, 1, 1) : host.SuspendAllProcesses(0, 1, 1);
  if (frozen != 0) {
    platform::Logf(platform::LogLevel::kWarning,
                   "the log viewer did not open: the processes could not be suspended (%d)",
                   int(frozen));
    return false;
  }
  const bool rollback = run();
  IgnoreError(OSErr(logInUse ? host.ResumeAllProcessesTagged() : host.ResumeAllProcesses()),
              "the resume reports its own failure");
  if (rollback) {
    // The rollback's files wait beside the live ones: the run ends and the
    // next opening puts them in place.
    ServerQuitMode = 0;
    ServerQuitRequested = 1;
    server::SignalServerActivity(0);
  }
  return rollback;
}

}  // namespace

SInt32 PopUpLogColumnMenu(const std::vector<std::string>& items,
                          const std::vector<std::string>& kindItems) {
  MenuRef menu = NewMenu(kLogColumnMenu, reinterpret_cast<ConstStr255Param>("\0"));
  MenuRef kinds = NewMenu(kLogColumnKindMenu, reinterpret_cast<ConstStr255Param>("\0"));
  AppendItems(menu, items);
  AppendItems(kinds, kindItems);
  // Position -1 enters the kinds as a submenu, not as a title in the menu bar.
  InsertMenu(kinds, -1);
  IgnoreError(OSErr(SetMenuItemHierarchicalMenu(menu, 3, kinds)),
              "without the submenu item 3 chooses nothing");
  // The high word is the menu's ID and the low word the item: the fourth kind gives (235 << 16) |
  // 4, and 0 means nothing was chosen.
  const SInt32 choice = PopUpMenuSelect(menu, 0, 0, 1);
  // Taken out of the menu list before it is disposed, so the list keeps no dead menu.
  DeleteMenu(kLogColumnKindMenu);
  DisposeMenu(kinds);
  DisposeMenu(menu);
  return choice;
}

bool ServerWindowBackupMenu(SInt16 item) {
  if (item == 1) {
    StartBackupDialogProcess();
    // The result reports a rollback, not whether the process started.
    return false;
  }
  if (item == 2) return RunLogViewerSuspended();
  return false;
}

void InstallBackupDialogs() {
  BackupPagesHooks& pages = PropertiesBackupPages();
  pages.setUp = SetUpBackupPages;
  pages.objectEvent = BackupPagesObjectEvent;
  pages.accept = AcceptBackupPagesAndAsk;
  BackupSlots().runLogViewer = RunBackupLogReader;
  LogReaderHooks& viewer = LogViewerHooks();
  viewer.tableName = TableNameOf;
  viewer.userNames = nullptr;  // host selector 112
  viewer.popUpColumnMenu = PopUpLogColumnMenu;
}

void RemoveBackupDialogs() {
  PropertiesBackupPages() = BackupPagesHooks{};
  BackupSlots().runLogViewer = nullptr;
  LogViewerHooks() = LogReaderHooks{};
}

}  // namespace app
