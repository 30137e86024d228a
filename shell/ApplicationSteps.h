// What start-up, the end of a process and the quit sequence ask of the
// subsystems built on top of the shell: the engine and its files, the
// structure, the language, the client/server and web layers, the plug-ins,
// printing, the debugger. Each step is a slot the owning subsystem fills when
// it starts; an empty slot does nothing, which is how the program behaves
// while that subsystem is not there (no web server to stop, no plug-ins to
// unload). The shell calls the slots at their fixed places in the sequences,
// so a subsystem never needs to know where in the order it runs.
#pragma once

#include <functional>
#include <vector>

#include "platform/MacTypes.h"

namespace shell {

class taskuser;

// Start-up work of other subsystems, in the order InitApplication runs it.
enum class StartupStep {
  kInitXml,              // XML library, XSLT, the XML manager
  kInitQDPatterns,       // standard patterns
  kBuildMenuBars,        // the two framework menu bars
  kStartWindowLayer,     // window layer, appearance manager, debug logger
  kStartSerialSupport,   // the serial port driver
  kCreateSemaphoreList,  // ASemaList
  kCreateInterprocessVariables,
  kMakeDefaultPrintRecord,
  kBuildLanguageTables,       // themes, name indexes, sort order
  kReadShortKeywords,         // 'STR#' 104 and 404
  kStartRemainingSubsystems,  // view kinds, code module host block, debugger chain,
                              // record-buffer lists, shell requests
  kReadProxySettings,
  kLoadMethodNameTable,  // 'TPQ7' 0
  kCount
};

// Work done for each process as it ends, in the order EndProcess runs it.
// Each receives the ending context.
enum class ProcessEndStep {
  // The print job the process holds (page, document, display, printer), so
  // no other process waits for it for ever.
  kEndPrintJob,
  kCloseExternalWindows,
  kReleaseDebuggerState,
  kRemoveTableRegistrations,  // per table, and printing into a picture
  kCancelTransaction,         // only called when the process is inside one
  kReleaseSemaphores,
  kDisposeNamedSelections,
  kReleaseConnectionPlugins,
  kDisposeNamedSets,
  kCloseOpenDocument,
  kDisposeProcessWindows,  // document commands, window list, web group objects
  // The process's offscreen quick report areas, and the numbers of the
  // form areas it showed (after its windows went, with their areas).
  kReleaseQuickReportAreas,
  kClearStructureEditMarks,
  kReleaseTableContexts,  // sort criteria, current records, selections, user sets
  kReleaseWebGroup,
  kReleaseXmlState,
  kCount
};

// Work of other subsystems inside the quit sequence, in order. Each receives
// the final flag.
enum class QuitStep {
  // Before the phases.
  kUnpublishServers,
  kCloseAllExternalWindows,
  kEmptyShellRequestQueue,
  kRequestCacheFlush,
  // Phase 1.
  kStopWebServer,
  kPurgeCache,
  kHoldWindowUpdates,
  // Phase 2.
  kCloseSpellChecker,
  kStopSerialSupport,
  kDeleteDatabaseTips,
  kCloseDebugger,
  kDeleteMethodNames,
  kFreeRecordBufferLists,
  kCloseLanguageResFiles,
  kUnloadPlugins,
  kDisposeSoundChannels,
  kUnloadCodeModule,
  kEndPrintJob,
  kReleaseInterprocessVariables,
  kCloseSecurityProviders,
  // Phase 3.
  kEmptySemaphoreList,
  kDisposeInterprocessSelections,
  kReleaseTables,
  kCloseLogFile,
  kCloseDataSegments,
  kCloseStructureFiles,
  // Phase 4.
  kUnloadNetComponents,
  kUnloadSslBundle,
  kFlushVolumes,
  kClosePreferencesFile,
  kDeletePublishedMethods,
  kTerminateXml,  // the XML manager, then Xalan-C and Xerces-C (final quit only)
  kDeleteAppearanceManager,
  kDeleteMainWindow,
  kDeleteDebugLogger,
  kCount
};

using StartupStepProc = std::function<void()>;
using ProcessEndStepProc = std::function<void(taskuser* context, SInt16 slot)>;
using QuitStepProc = std::function<void(bool finalQuit)>;

// Fills a slot; an empty function empties it.
void SetStartupStep(StartupStep step, StartupStepProc proc);
void SetProcessEndStep(ProcessEndStep step, ProcessEndStepProc proc);
void SetQuitStep(QuitStep step, QuitStepProc proc);

// Runs a slot (nothing when it is empty).
void RunStartupStep(StartupStep step);
void RunProcessEndStep(ProcessEndStep step, taskuser* context, SInt16 slot);
void RunQuitStep(QuitStep step, bool finalQuit);

// A sequence number a process drew for a new record of a table and never
// used: EndProcess gives it back when no later number was drawn.
struct DrawnSequenceNumber {
  SInt16 table = 0;
  SInt32 number = 0;
};

// What EndProcess and the quit sequence read of the engine and the language
// that is not a step: the ending context's unused sequence numbers and the
// web processes that are left. (No native code module runs on this platform,
// so nothing stops one for a process that ignores the end.)
// app/ShellEngineSeams.cpp, app/WebServerServices.cpp,
// app/DatabaseMethodServices.cpp and app/NetworkServices.cpp install them;
// an empty member answers none (no numbers, no pages, 0) or does nothing.
struct ApplicationQueries {
  std::vector<DrawnSequenceNumber> (*unusedSequenceNumbers)(taskuser* context) = nullptr;
  SInt32 (*webProcessCount)() = nullptr;
  // The shutdown method's id (position 4 of the database-method table).
  SInt16 (*shutdownMethodId)() = nullptr;
  // The process entry that runs a database method by id and sets the
  // shutdown-method state to 2 when it returns.
  void (*runDatabaseMethod)(SInt16 methodId) = nullptr;
  // Closes the connection of a process that serves a client (nothing for
  // any other process) before the quit ends it by force. A receive still
  // pending into the process's stack would otherwise complete after the
  // stack is freed; the shell cannot close a connection itself.
  void (*closeClientConnection)(taskuser* context) = nullptr;
};

ApplicationQueries& CurrentApplicationQueries();
// Empties every step and query (tests, a process that starts over).
void ResetApplicationSteps();

}  // namespace shell
