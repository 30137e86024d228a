#include "app/ServerSession.h"

#include <cstdio>

#include "app/DatabaseChoice.h"
#include "app/DatabaseMethodServices.h"
#include "app/DatabaseOpening.h"
#include "app/DatabaseSummary.h"
#include "app/ServerShutdown.h"
#include "engine/data/cache/CacheFlush.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEnding.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/Q7Event.h"
#include "shell/QuitApplication.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"
#include "shell/ui/ShellWindowServices.h"

namespace app {
namespace {

constexpr SInt16 kCoreStackKind = 9;
constexpr SInt32 kIdleTicks = 30;
// How long the core processes get to see the stop and end themselves.
constexpr UInt32 kCoreEndTicks = 600;

// Processes from this number on belong to clients and methods.
constexpr SInt16 kFirstClientProcess = 4;

int gExitCode = 0;
SInt16 gListenerNumber = 0;

// The running process ends itself: its context, then its fiber.
[[noreturn]] void EndThisProcess() {
  if (shell::taskuser* self = shell::CurrentProcessRecord()) shell::EndProcess(self->slot);
  shell::ExitCurrentProcess();
  for (;;) {
  }
}

void IdleUntilStop() {
  while (!SessionStopRequested) {
    shell::DelayProcess(shell::GetCurrentProcessNumber(), kIdleTicks);
    shell::YieldProcess();
  }
}

// The session cannot go on: the quit runs no phases and the program ends.
void FailSession(const std::string& why) {
  platform::Logf(platform::LogLevel::kError, "%s", why.c_str());
  gExitCode = 1;
  shell::QuitApplication(0);
  SessionStopRequested = 1;
}

// The end of a confirmed shut-down: nothing new is accepted, the database's
// shutdown method runs while every client process is paused, and the cache
// is flushed before the session stops.
void FinishShutdown() {
  const SInt16 self = shell::GetCurrentProcessNumber();
  if (gListenerNumber > 0 && gListenerNumber != self) shell::SuspendProcess(gListenerNumber);
  shell::RunShutdownDatabaseMethod();
  // The cache manager must run on to its last flush and end: a background
  // process started by the opening (the indexer) can take a slot before it,
  // so it is not told apart by its slot.
  for (SInt16 slot = kFirstClientProcess; slot <= shell::GetContextCount(); ++slot)
    if (shell::taskuser* ctx = shell::GetContextAt(slot);
        ctx && ctx->processNumber != self &&
        ctx->processNumber != shell::Scheduler().cacheProcessNumber)
      shell::SuspendProcess(ctx->processNumber);
  if (auto& flush = shell::CurrentShellServices().requestCacheFlush) flush(0);
  SessionStopRequested = 1;
}

void ServerWindowProcess() {
  shell::ClearWaitForStart();
  ServerShutdownState shutdown;
  while (!SessionStopRequested) {
    EventRecord event;
    if (shell::GetNextProcessEvent(everyEvent, &event, kIdleTicks) == 0x101 &&
        event.what == shell::kQ7CommandEvent && event.message == 'QUIT') {
      // The value is the quit mode: minutes of notice before the clients
      // are cut, -1 to wait for them, -2 to ask the operator.
      platform::Logf(platform::LogLevel::kInfo, "quit requested (mode %d)",
                     int(SInt16(event.modifiers)));
      ServerQuitMode = SInt16(event.modifiers);
      ServerQuitRequested = 1;
    }
    if (ServerQuitRequested) {
      ServerQuitRequested = 0;
      QuitServer(&shutdown);
    }
    if (shutdown.confirmed && ServerShutdownPass(&shutdown)) FinishShutdown();
  }
  ServerShuttingDown = 0;
  EndThisProcess();
}

void ListenerProcess() {
  gListenerNumber = shell::GetCurrentProcessNumber();
  shell::ClearWaitForStart();
  shell::ErrorReports().errorDialogsOn = 1;
  const bool open = ChooseAndOpenDatabase();
  shell::ErrorReports().errorDialogsOn = 0;
  if (!open) {
    FailSession(OpeningRefusal());
  } else {
    shell::AppGlobals().serverStarted = 1;
    // Last step of the opening: files are open (and low ports bound) as the
    // user who started the server; from here on it runs as the one asked for
    // (a creation switched before it made its first file).
    std::string message;
    if (!SwitchToCommandLineUser(&message)) {
      std::fputs(message.c_str(), stderr);
      FailSession("the server does not go on with the privileges it was asked to drop");
    } else {
      platform::Logf(platform::LogLevel::kInfo, "serving %s", ServedStructurePath().c_str());
      LogDatabaseSummary();
      if (auto& opened = CurrentServerSessionHooks().databaseOpened) opened();
      RunServerStartupMethod();
    }
  }
  IdleUntilStop();
  EndThisProcess();
}

// The cache flush process: a pass when asked (a request wakes it) or every
// 600 ticks, until the session stops it (the stop flag, then a wake-up). Its
// sleep goes through the scheduler itself.
void RunCacheFlushProcess() {
  shell::ClearWaitForStart();
  FlushState().stop = 0;
  while (!FlushState().stop && !SessionStopRequested) {
    CacheFlushPass();
    if (FlushState().stop || SessionStopRequested) break;
    shell::DelayProcess(shell::GetCurrentProcessNumber(), SInt32(kCacheFlushSleepTicks));
    shell::YieldProcess();
  }
  EndThisProcess();
}

// One run of the server on its database: the core processes, the main loop
// until the session stops, then the end of every process. A run that is to
// be followed by another (restart) closes its database with a non-final quit.
int RunSession() {
  gExitCode = 0;
  gListenerNumber = 0;
  SessionStopRequested = 0;
  shell::ApplicationGlobals& app = shell::AppGlobals();
  app.restart = 0;
  shell::InitScheduler();
  shell::InstallShellWindowServices();
  const SInt32 stack = shell::GetProcessStackSize(kCoreStackKind);
  static const unsigned char kWindowName[] = "\011Q7 Server";
  static const unsigned char kListenerName[] = "\010Listener";
  static const unsigned char kCacheName[] = "\015Cache manager";
  const SInt16 window =
      shell::StartProcess(ServerWindowProcess, 1, stack, kWindowName, 0, shell::kServerWindowKind);
  const SInt16 listener =
      shell::StartProcess(ListenerProcess, 1, stack, kListenerName, 0, shell::kDefaultProcessKind);
  const SInt16 cache =
      shell::StartProcess(RunCacheFlushProcess, 1, stack, kCacheName, 0, shell::kCacheManagerKind);
  if (window == 0 || listener == 0 || cache == 0) {
    FailSession("the server's core processes cannot be started");
  }
  app.cacheFlushSlot = cache;
  shell::Scheduler().cacheProcessNumber = cache;

  while (!SessionStopRequested) shell::RunMainLoopPass(1);
  FlushState().stop = 1;
  if (cache != 0) shell::DelayProcess(cache, 0);

  // The shut-down paused the listener so it took nothing new; it must run
  // again to see the stop and end itself.
  if (gListenerNumber > 0) shell::ResumeProcess(gListenerNumber);
  const UInt32 start = TickCount();
  while (shell::GetLiveContextCount() > 0 && TickCount() - start < kCoreEndTicks) {
    bool coreLeft = false;
    // By process number: a context slot can belong to another process.
    for (SInt16 process : {window, listener, cache})
      if (process && shell::IsProcessAlive(process)) coreLeft = true;
    if (!coreLeft) break;
    shell::RunMainLoopPass(1);
  }
  app.cacheFlushSlot = 0;
  shell::Scheduler().cacheProcessNumber = 0;
  if (gExitCode == 0) {
    // Without a restart the program ends after this run: the quit is final.
    if (!app.restart) app.finalQuit = 1;
    shell::QuitApplication(1);
  }
  shell::DisposeProcessTable();
  shell::ResetProcessContextTable();
  return gExitCode;
}

}  // namespace

ServerSessionHooks& CurrentServerSessionHooks() {
  static ServerSessionHooks hooks;
  return hooks;
}

int RunServerSession(const ServerOptions& options) {
  // The database is chosen from the command line; a later session (after a
  // restart) takes the database to reopen, else the same answers.
  SetDatabaseChoiceCommandLine(options);
  for (;;) {
    const int exitCode = RunSession();
    const shell::ApplicationGlobals& app = shell::AppGlobals();
    if (exitCode != 0 || !app.restart || app.finalQuit) return exitCode;
    platform::Log(platform::LogLevel::kInfo, "the server runs again");
  }
}

}  // namespace app
