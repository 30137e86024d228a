#include "shell/ResetForTests.h"

#include "framework/core/ResListeners.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/CacheMemory.h"
#include "shell/CodeFont.h"
#include "shell/EngineHooks.h"
#include "shell/ErrorReporting.h"
#include "shell/FormulaFilter.h"
#include "shell/InitApplication.h"
#include "shell/LanguageNameIndexes.h"
#include "shell/LanguageSymbols.h"
#include "shell/LowMemoryAlert.h"
#include "shell/NetworkHost.h"
#include "shell/OffscreenDrawing.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/Progress.h"
#include "shell/RecordMarking.h"
#include "shell/Scheduler.h"
#include "shell/SchedulerAccounting.h"
#include "shell/Semaphores.h"
#include "shell/ServerSettings.h"
#include "shell/ShellServices.h"
#include "shell/WindowServices.h"

namespace shell {

void ResetForTests() {
  // The services a test installed may be gone by now: they go first, and the
  // processes are freed with the stand-ins. A process's XML state is the XML
  // library's own object, not the test's: it goes back to its maker before.
  DisposeProcessXmlStates();
  SetWindowServices(nullptr);
  SetNetworkHost(nullptr);
  CurrentShellServices() = ShellServices{};
  EngineCalls() = EngineHooks{};
  TextMeasuring() = TextMeasureHooks{};
  DisposeProcessTable();
  ResetProcessContextTable();
  Contexts() = ProcessContextState{};
  Scheduler() = SchedulerState{};
  SetTimingStatsEnabled(false);
  ResetSchedulerAccounting();

  Creation() = ProcessCreationState{};
  ErrorReports() = ErrorReportingState{};
  ResetErrorReporting();
  FormulaSettings() = FormulaFilterSettings{};
  ResetMainProgress();
  ResetApplicationSteps();
  ResetApplicationGlobals();
  DisposeConstantsTable();
  ResetLanguageSymbols();
  ResetLanguageNameTables();
  ResetCodeFont();

  CurrentCachePoolHooks() = CachePoolHooks{};
  CurrentFormulaUserCheck() = FormulaUserCheck{};
  CurrentProgressServices() = ProgressServices{};
  CurrentRecordMarkingServices() = RecordMarkingServices{};
  // StartResourceListening tied the framework's listeners to the shell.
  framework::ResetResListenersForTests();
  // The folders and the settings file of the server.
  ResetAppFoldersForTests();
  ResetServerSettingsForTests();
  // The language's semaphores.
  ResetSemaphoresForTests();
  // Exclusive execution and the data file's change stamp.
  ExclusiveExecution() = ExclusiveExecutionState{};
  TableChangeStamp() = TableChangeStampState{};
  // The double-buffering state and its buffer; the interface bitmaps' cache.
  ResetOffscreenDrawing();
  EndCachedBitmaps();
}

}  // namespace shell
