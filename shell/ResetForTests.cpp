#include "shell/ResetForTests.h"

#include "shell/Alerts.h"
#include "shell/AppToolBar.h"
#include "shell/AppWindows.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/CacheMemory.h"
#include "shell/DatabaseMenuBars.h"
#include "shell/ErrorReporting.h"
#include "shell/EventRouting.h"
#include "shell/ExternalWindows.h"
#include "shell/FormulaFilter.h"
#include "shell/GraphWindows.h"
#include "shell/Help.h"
#include "shell/LowMemoryAlert.h"
#include "shell/NetworkHost.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/Progress.h"
#include "shell/RecordMarking.h"
#include "shell/Scheduler.h"
#include "shell/SchedulerAccounting.h"
#include "shell/ShellServices.h"
#include "shell/ShortcutCapture.h"
#include "shell/WindowList.h"
#include "shell/WindowServices.h"
#include "shell/WindowUpdates.h"

namespace shell {

void ResetForTests() {
  // The services a test installed may be gone by now: they go first, and the
  // processes are freed with the stand-ins.
  SetWindowServices(nullptr);
  SetNetworkHost(nullptr);
  CurrentShellServices() = ShellServices{};
  DisposeProcessTable();
  ResetProcessContextTable();
  Scheduler() = SchedulerState{};
  ResetSchedulerAccounting();

  DisposeWindowList();
  WindowList() = WindowListState{};
  WindowUpdates() = WindowUpdateState{};
  ListHooks() = WindowListHooks{};
  ResetExternalWindows();
  AppToolBar() = AppToolBarState{};
  Routing() = EventRoutingState{};

  Creation() = ProcessCreationState{};
  ErrorReports() = ErrorReportingState{};
  ResetErrorReporting();
  FormulaSettings() = FormulaFilterSettings{};
  ResetMainProgress();
  ResetApplicationSteps();
  ResetApplicationGlobals();
  DisposeConstantsTable();

  CurrentAlertDebuggerHooks() = AlertDebuggerHooks{};
  CurrentWindowKindHandlers() = WindowKindHandlers{};
  CurrentCachePoolHooks() = CachePoolHooks{};
  CurrentDatabaseMenuHooks() = DatabaseMenuHooks{};
  CurrentEventRoutingHooks() = EventRoutingHooks{};
  CurrentExternalWindowHooks() = ExternalWindowHooks{};
  CurrentFormulaUserCheck() = FormulaUserCheck{};
  GraphHooks() = GraphWindowHooks{};
  CurrentHelpHooks() = HelpHooks{};
  CurrentProgressServices() = ProgressServices{};
  CurrentRecordMarkingServices() = RecordMarkingServices{};
  CurrentShortcutDialogServices() = ShortcutDialogServices{};
}

}  // namespace shell
