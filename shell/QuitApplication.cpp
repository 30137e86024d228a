#include "shell/QuitApplication.h"

#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/CacheMemory.h"
#include "shell/EngineHooks.h"
#include "shell/ErrorReporting.h"
#include "shell/ExtensionResFiles.h"
#include "shell/InitApplication.h"
#include "shell/OffscreenDrawing.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEnding.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"

namespace shell {
namespace {

constexpr SInt32 kUnloadPluginMessage = -2;
constexpr SInt16 kShutdownMethodStackKind = 3;

// The slot of the shut-down method's process while the quit waits for it.
SInt16& ShutdownMethodSlot() {
  static SInt16 slot = 0;
  return slot;
}

// The slot of the running process's context, 0 on the main fiber.
SInt16 RunningSlot() {
  if (GetCurrentProcessNumber() == 0) return 0;
  const taskuser* ctx = CurrentProcessRecord();
  return ctx ? ctx->slot : 0;
}

// One pass of phase 1 over the contexts: asks each live one to end (with the
// abort flag once `abort` holds) and says whether all have ended.
bool AskProcessesToEnd(bool abort) {
  const SInt16 running = RunningSlot();
  const SInt16 runningNumber = GetCurrentProcessNumber();
  const SInt16 cacheSlot = AppGlobals().cacheFlushSlot;
  bool allEnded = true;
  for (SInt16 slot = 1; slot <= GetContextCount(); ++slot) {
    if (slot == cacheSlot || slot == running) continue;
    if (taskuser* ctx = GetContextAt(slot)) {
      allEnded = false;
      if (ctx->requestState == kRequestStateNormal || ctx->requestState == kRequestStateEnd)
        ctx->requestState = kRequestStateEnd;
      if (abort) ctx->abortRequested = 1;
      // A paused or delayed process must run to see the request.
      if (ctx->processNumber > 0) ResumeProcess(ctx->processNumber);
    } else if (const TaskUserBasic* basic = GetContextSlot(slot)) {
      // Ended at the application level but its fiber is still winding down.
      if (basic->processNumber > 0 && basic->processNumber != runningNumber &&
          GetProcessState(basic->processNumber) >= 0)
        allEnded = false;
    }
  }
  return allEnded;
}

// Ends by force every live process but the running one and the cache flush
// process. Its client connection is closed first, so nothing the network
// still owes the process lands in its stack once that is gone. The fiber is
// unwound before the context goes, so what its stack owns is released while
// the context it may refer to still exists.
void EndRemainingProcesses() {
  const SInt16 running = RunningSlot();
  const SInt16 cacheSlot = AppGlobals().cacheFlushSlot;
  for (SInt16 slot = 1; slot <= GetContextCount(); ++slot) {
    if (slot == cacheSlot || slot == running) continue;
    taskuser* ctx = GetContextAt(slot);
    if (!ctx) continue;
    const SInt16 n = ctx->processNumber;
    if (n > 0 && n != GetCurrentProcessNumber()) {
      if (auto close = CurrentApplicationQueries().closeClientConnection) {
        close(ctx);
        // The close may wait, and the process may end itself meanwhile.
        if (GetContextAt(slot) != ctx) continue;
      }
      SuspendProcess(n);
      DestroyOtherProcessEntry(n);
    }
    EndProcess(slot);
  }
}

}  // namespace

void QuitApplication(UInt8 runPhases) {
  ApplicationGlobals& app = AppGlobals();
  if (app.quitting) {
    if (GetCurrentProcessNumber() == 0) return;
    taskuser* ctx = CurrentProcessRecord();
    if (ctx && !ctx->ended) {
      EndProcess(ctx->slot);
      ExitCurrentProcess();
    }
    while (app.quitting) YieldProcess();
    return;
  }
  app.quitting = 1;
  app.quitRequested = 1;

  if (runPhases == 0) {
    app.restart = 0;
    app.finalQuit = 1;
    app.quitting = 0;
    return;
  }

  RunQuitStep(QuitStep::kUnpublishServers, app.finalQuit);
  RunQuitStep(QuitStep::kCloseAllExternalWindows, app.finalQuit);
  RunQuitStep(QuitStep::kEmptyShellRequestQueue, app.finalQuit);
  if (auto& flush = CurrentShellServices().requestCacheFlush) flush(0);
  RunQuitStep(QuitStep::kRequestCacheFlush, app.finalQuit);

  void (*const phases[])(bool, UInt8*) = {QuitPhase1, QuitPhase2, QuitPhase3, QuitPhase4};
  UInt8 cont = 1;
  for (auto* phase : phases) {
    phase(app.finalQuit != 0, &cont);
    if (!cont) {
      // A phase that could not finish makes the quit final: what is left of
      // the session cannot be trusted for a restart.
      app.restart = 0;
      app.finalQuit = 1;
      break;
    }
  }
  // A session that runs again starts with its processes free to run: the
  // end-processes mark would make every new system process end itself.
  if (!app.finalQuit) Scheduler().quittingMark = 0;
  app.quitting = 0;
}

void QuitPhase1(bool finalQuit, UInt8* cont) {
  ApplicationGlobals& app = AppGlobals();
  const ApplicationQueries& queries = CurrentApplicationQueries();
  if (queries.webProcessCount && queries.webProcessCount() > 0) {
    RunQuitStep(QuitStep::kStopWebServer, finalQuit);
    while (queries.webProcessCount() > 0) YieldProcess();
  }
  Scheduler().quittingMark = 1;
  app.modalEntryCount = 0;

  if (*cont) {
    const UInt32 start = TickCount();
    bool allEnded = false;
    for (;;) {
      const UInt32 elapsed = TickCount() - start;
      allEnded = AskProcessesToEnd(elapsed > kAbortRequestTicks);
      if (!allEnded) YieldProcess();
      if (TickCount() - start > kForcedEndTicks) break;
      if (allEnded && app.modalEntryCount <= 0) break;
    }
    if (!allEnded) *cont = 0;
  }
  if (!*cont) {
    Scheduler().quittingMark = 0;
    EndRemainingProcesses();
  }
  if (auto clear = EngineCalls().clearDataFileBusyMarks) clear();
  if (!finalQuit) RunQuitStep(QuitStep::kPurgeCache, finalQuit);
  app.modalEntryCount = 0;

  const SInt16 n = GetCurrentProcessNumber();
  if (n != 0 && GetContextAt(n) && GetContextAt(n) == CurrentProcessRecord()) EndProcess(n);
  RunQuitStep(QuitStep::kHoldWindowUpdates, finalQuit);
  platform::gProcessGlobals.processContext = nullptr;
}

void QuitPhase2(bool finalQuit, UInt8* cont) {
  (void)cont;
  ApplicationGlobals& app = AppGlobals();
  if (auto clear = EngineCalls().clearDataFileBusyMarks) clear();
  if (finalQuit) {
    RunQuitStep(QuitStep::kCloseSpellChecker, finalQuit);
    RunQuitStep(QuitStep::kStopSerialSupport, finalQuit);
  }
  RunQuitStep(QuitStep::kDeleteDatabaseTips, finalQuit);
  if (app.databaseOpen) {
    RunQuitStep(QuitStep::kCloseDebugger, finalQuit);
    RunQuitStep(QuitStep::kDeleteMethodNames, finalQuit);
    RunQuitStep(QuitStep::kFreeRecordBufferLists, finalQuit);
    RunQuitStep(QuitStep::kCloseLanguageResFiles, finalQuit);
    UnloadPlugins();
    RunQuitStep(QuitStep::kDisposeSoundChannels, finalQuit);
    RunQuitStep(QuitStep::kUnloadCodeModule, finalQuit);
    RunQuitStep(QuitStep::kEndPrintJob, finalQuit);
    RunQuitStep(QuitStep::kReleaseInterprocessVariables, finalQuit);
    DisposeConstantsTable();
    if (finalQuit) {
      FreeHandleVar(&app.valueScratch);
      FreeHandleVar(&app.largeScratch);
      KillTrianglePolygons();
    } else {
      if (!app.valueScratch) app.valueScratch = NewHandleClear(kValueScratchBytes);
      if (!app.largeScratch) app.largeScratch = NewHandleClear(kLargeScratchBytes);
    }
  }
  RunQuitStep(QuitStep::kCloseSecurityProviders, finalQuit);
}

void QuitPhase3(bool finalQuit, UInt8* cont) {
  (void)cont;
  ApplicationGlobals& app = AppGlobals();
  RunQuitStep(QuitStep::kEmptySemaphoreList, finalQuit);
  RunQuitStep(QuitStep::kDisposeInterprocessSelections, finalQuit);
  RunQuitStep(QuitStep::kReleaseTables, finalQuit);
  RunQuitStep(QuitStep::kCloseLogFile, finalQuit);
  RunQuitStep(QuitStep::kCloseDataSegments, finalQuit);
  RunQuitStep(QuitStep::kCloseStructureFiles, finalQuit);
  app.interfaceLook = kDefaultInterfaceLook;
  ReleaseCacheMemory();
  app.databaseOpen = 0;
}

void QuitPhase4(bool finalQuit, UInt8* cont) {
  (void)cont;
  ApplicationGlobals& app = AppGlobals();
  if (finalQuit) {
    RunQuitStep(QuitStep::kUnloadNetComponents, finalQuit);
    RunQuitStep(QuitStep::kUnloadSslBundle, finalQuit);
    CloseCompanionResourceFile();
  }
  RunQuitStep(QuitStep::kFlushVolumes, finalQuit);
  if (finalQuit && AuxResFileNesting() > 0) CloseAuxResFile();
  app.cacheFlushAllowed = 1;
  RunQuitStep(QuitStep::kDeletePublishedMethods, finalQuit);
  if (finalQuit) {
    RunQuitStep(QuitStep::kTerminateXml, finalQuit);
    RunQuitStep(QuitStep::kDeleteAppearanceManager, finalQuit);
    RunQuitStep(QuitStep::kDeleteMainWindow, finalQuit);
    RunQuitStep(QuitStep::kDeleteDebugLogger, finalQuit);
    EndCachedBitmaps();
  }
}

void RunShutdownDatabaseMethod() {
  ApplicationGlobals& app = AppGlobals();
  if (app.shutdownMethodState != 0) return;
  if (!app.serverStarted && !app.clientOrProcessActive) return;
  if (!app.databaseOpen) return;
  const ApplicationQueries& queries = CurrentApplicationQueries();

  const UInt8 savedMark = Scheduler().quittingMark;
  Scheduler().quittingMark = 0;
  LanguageErrorCode() = 0;

  const SInt16 methodId = queries.shutdownMethodId ? queries.shutdownMethodId() : 0;
  if (methodId != 0 && methodId != -1) {
    app.shutdownMethodState = 1;
    static const unsigned char kName[] = "\003$xx";
    const SInt16 slot = StartProcess(
        [methodId] {
          if (auto& run = CurrentApplicationQueries().runDatabaseMethod) run(methodId);
          AppGlobals().shutdownMethodState = 2;
          if (taskuser* self = CurrentProcessRecord()) EndProcess(self->slot);
          ExitCurrentProcess();
        },
        -1, GetProcessStackSize(kShutdownMethodStackKind), kName, 0, kDefaultProcessKind);
    if (slot != 0) {
      SetProcessKind(slot, kDefaultProcessKind);
      // Cleared however the wait ends: the slot may be reused by then.
      struct Waiting {
        explicit Waiting(SInt16 s) { ShutdownMethodSlot() = s; }
        ~Waiting() { ShutdownMethodSlot() = 0; }
      } waiting(slot);
      while (app.shutdownMethodState != 2) YieldProcess();
    }
    app.shutdownMethodState = 0;
  }
  Scheduler().quittingMark = savedMark;
}

bool StopShutdownDatabaseMethod() {
  if (AppGlobals().shutdownMethodState != 1 || ShutdownMethodSlot() == 0) return false;
  taskuser* ctx = GetContextAt(ShutdownMethodSlot());
  if (ctx == nullptr || ctx->abortRequested) return false;
  ctx->abortRequested = 1;
  // A paused or delayed method must run to see it.
  if (ctx->processNumber > 0) {
    ResumeProcess(ctx->processNumber);
    DelayProcess(ctx->processNumber, 0);
  }
  return true;
}

void UnloadPlugins() {
  if (auto& send = CurrentShellServices().sendPluginMessage) send(kUnloadPluginMessage);
  RunQuitStep(QuitStep::kUnloadPlugins, AppGlobals().finalQuit != 0);
  AppGlobals().pluginCount = 0;
}

}  // namespace shell
