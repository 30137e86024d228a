/*
 * Gives each piece of global window state and each hook table a freshly constructed value.
 * Assigning whole structures also covers fields added to them later, but a new global needs a line
 * of its own here.
 */
#include "shell/ui/ResetUiForTests.h"

#include "shell/ui/Alerts.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/DatabaseMenuBars.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/ExternalWindows.h"
#include "shell/ui/GraphWindows.h"
#include "shell/ui/Help.h"
#include "shell/ui/ShortcutCapture.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace shell {

void ResetUiForTests() {
  // Disposal comes before the assignment below because it needs the state that the assignment
  // wipes.
  DisposeWindowList();
  WindowList() = WindowListState{};
  WindowUpdates() = WindowUpdateState{};
  ResetExternalWindows();
  AppToolBar() = AppToolBarState{};
  Routing() = EventRoutingState{};
  CurrentAlertDebuggerHooks() = AlertDebuggerHooks{};
  CurrentDatabaseMenuHooks() = DatabaseMenuHooks{};
  CurrentEventRoutingHooks() = EventRoutingHooks{};
  CurrentExternalWindowHooks() = ExternalWindowHooks{};
  GraphHooks() = GraphWindowHooks{};
  CurrentHelpHooks() = HelpHooks{};
  Help() = HelpState{};
  CurrentShortcutDialogServices() = ShortcutDialogServices{};
  CurrentWindowKindHandlers() = WindowKindHandlers{};
  AppWindows() = AppWindowState{};
}

}  // namespace shell
