#include "app/ServerSession.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "app/AppearanceServices.h"
#include "app/BackupDialogServices.h"
#include "app/BackupRestoreServices.h"
#include "app/DatabaseChoice.h"
#include "app/DatabaseFiles.h"
#include "app/DatabaseMethodServices.h"
#include "app/DatabaseOpening.h"
#include "app/DatabaseSummary.h"
#include "app/NetworkServices.h"
#include "app/OpeningChecks.h"
#include "app/OpeningSteps.h"
#include "app/ServerShutdown.h"
#include "app/SoapServerServices.h"
#include "app/ViewKitServices.h"
#include "backup/engine/BackupRestore.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/DatabaseProperties.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/UsersSaving.h"
#include "framework/core/IRefCountable.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/StringLists.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/FixedMath.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientLogin.h"
#include "server/clients/ClientProcess.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/RequestLogger.h"
#include "server/clients/SslBundle.h"
#include "server/clients/SslSecurity.h"
#include "server/web/protocol/WebServer.h"
#include "shell/AppFolders.h"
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
constexpr SInt16 kClientStackKind = 5;
// How long the core processes get to see the stop and end themselves.
constexpr UInt32 kCoreEndTicks = 600;
// The housekeeping delivers the queued resource notices every this many
// passes.
constexpr SInt32 kResourceNoticePasses = 100;
// Client connections come from component 1.
constexpr SInt16 kClientComponent = 1;
// Items of the process name list.
constexpr SInt16 kWindowNameItem = 1;
constexpr SInt16 kListenerNameItem = 2;
constexpr SInt16 kCacheNameItem = 3;
constexpr SInt16 kIndexerNameItem = 4;

// One run's own state; RunSession starts it over.
struct SessionRunState {
  int exitCode = 0;
  UInt32 mainLoopStart = 0;
  SInt32 housekeepingPasses = 0;
  // The connection a client process is being made for: the process
  // creation copies it into the new context (0: none).
  SInt16 pendingComponent = 0;
  SInt32 pendingConnection = 0;
  SInt32 pendingNode = 0;
};

SessionRunState& Run() {
  static SessionRunState state;
  return state;
}

// The running process ends itself: its context, then its fiber.
[[noreturn]] void EndThisProcess() {
  if (shell::taskuser* self = shell::CurrentProcessRecord()) shell::EndProcess(self->slot);
  shell::ExitCurrentProcess();
  for (;;) {
  }
}

// The session cannot go on: the quit runs no phases and the program ends.
void FailSession(const std::string& why) {
  platform::Logf(platform::LogLevel::kError, "%s", why.c_str());
  Run().exitCode = 1;
  shell::QuitApplication(0);
  SessionStopRequested = 1;
}

// An archive given as the data file was restored instead of opened: the
// run ends, as a success when the restore succeeded.
void EndAfterRestore(const RestoreInsteadOfOpening& restore) {
  if (restore.status != 0) {
    FailSession("the archive " + restore.archive +
                " was not restored: " + RestoreFailureText(restore.status));
    return;
  }
  platform::Logf(
      platform::LogLevel::kInfo,
      "the archive %s was restored into %s; the server ends here, as after every restore",
      restore.archive.c_str(), restore.folder.c_str());
  shell::QuitApplication(0);
  SessionStopRequested = 1;
}

// A process name of the application's list, or `fallback` without it.
void ProcessName(SInt16 item, const char* fallback, unsigned char* name /* 256 */) {
  GetIndStringText(name, kServerProcessNameList, item);
  if (name[0] != 0) return;
  const std::string text(fallback);
  name[0] = UInt8(text.size());
  text.copy(reinterpret_cast<char*>(name + 1), text.size());
}

// ---- Client processes ----

void CopyPendingClientValues(shell::taskuser* context) {
  const SessionRunState& run = Run();
  if (run.pendingComponent == 0) return;
  context->clientNumber = run.pendingComponent;
  context->connectionRef = run.pendingConnection;
  context->connectionWord = run.pendingNode;
}

SInt32 CountClientProcesses() {
  SInt32 count = 0;
  for (SInt16 slot = 1; slot <= shell::GetContextCount(); ++slot)
    if (const shell::taskuser* ctx = shell::GetContextAt(slot);
        ctx && !ctx->ended && ctx->clientNumber > 0)
      ++count;
  return count;
}

// Turns one connection into a client process; a connection for which no
// process can be made (or one past the cap) is told why in two bytes and
// closed.
void StartClientProcess(SInt16 component, SInt32 connection, SInt32 node) {
  if (server::AcceptNetConnection(connection, node, component)) return;
  LastFileError() = noErr;
  SInt16 process = 0;
  bool capped = false;
  if (CountClientProcesses() < ClientProcessCap()) {
    SessionRunState& run = Run();
    run.pendingComponent = component;
    run.pendingConnection = connection;
    run.pendingNode = node;
    static const unsigned char kNoName[] = "";
    process = shell::StartProcess(
        [] {
          shell::ClearWaitForStart();
          server::ClientConnectionProcess();
        },
        1, shell::GetProcessStackSize(kClientStackKind), kNoName, 0, shell::kDefaultProcessKind);
    run.pendingComponent = 0;
    run.pendingConnection = 0;
    run.pendingNode = 0;
  } else {
    capped = true;
    platform::Logf(platform::LogLevel::kWarning,
                   "client connection %d refused: %d client processes exist already; raise "
                   "client-process-cap for more",
                   int(connection), int(ClientProcessCap()));
  }
  if (process != 0) return;
  if (LastFileError() == noErr) LastFileError() = memFullErr;
  const OSErr err = LastFileError();
  if (!capped)
    platform::Logf(
        platform::LogLevel::kWarning,
        "client connection %d refused (%d): no process can be made for it: %s", int(connection),
        int(err),
        shell::ProcessShortage().empty() ? "its start failed" : shell::ProcessShortage().c_str());
  const UInt8 answer[2] = {UInt8(UInt16(err) >> 8), UInt8(UInt16(err) & 0xFF)};
  server::LastNetworkError = server::SendClientData(connection, answer, 2, component);
  server::LastNetworkError = server::CloseClientConnection(connection, component);
  // A failed send marks the running process's connection lost; the refused
  // connection is not the listener's, whose later refusals must still wait
  // for their sends.
  if (shell::taskuser* self = shell::CurrentProcessRecord()) self->connectionLost = 0;
  LastFileError() = err;
}

// ---- The stop ----

// Ends process n from the main fiber: its connection closed first, then its
// fiber unwound (its destructors run) and its context ended. True when it
// is gone.
bool EndProcessByForce(SInt16 n) {
  shell::taskuser* ctx = shell::GetProcessContext(n);
  server::CloseConnectionOfProcess(ctx);
  if (shell::IsProcessAlive(n)) {
    shell::SuspendProcess(n);
    shell::DestroyOtherProcessEntry(n);
  }
  if (ctx == nullptr) return true;
  // The end may release the context: it is looked up again by its slot.
  const SInt16 slot = ctx->slot;
  shell::EndProcess(slot);
  const shell::taskuser* after = shell::GetContextAt(slot);
  return after == nullptr || after != ctx || after->ended;
}

bool IsCoreProcess(SInt16 n) {
  return n == server::ServerWindowProcessNumber || n == server::ListenerProcessNumber ||
         n == server::CacheFlushProcessNumber;
}

// One walk after the stop over the processes from number 4 on (the cache
// flush process left alone): one marked to end gets its chance while the
// grace time lasts; any other is ended by force. True when nothing was
// left.
bool WalkProcessesAtStop() {
  const bool grace = TickCount() - Run().mainLoopStart < kStopGraceTicks;
  bool finished = true;
  for (SInt16 n = 4; n <= shell::GetProcessCount(); ++n) {
    if (IsCoreProcess(n) || !shell::IsProcessAlive(n)) continue;
    shell::taskuser* ctx = shell::GetProcessContext(n);
    if (ctx == nullptr || ctx->ended) continue;
    if (grace && ctx->requestState == shell::kRequestStateEnd) {
      shell::ResumeProcess(n);
      shell::DelayProcess(n, 0);
      finished = false;
      continue;
    }
    if (!EndProcessByForce(n)) finished = false;
  }
  return finished;
}

// Runs passes until the processes have ended or their time is up.
void RunPassesUntilEnded(std::initializer_list<SInt16> processes) {
  const UInt32 start = TickCount();
  while (TickCount() - start < kCoreEndTicks) {
    bool left = false;
    for (SInt16 n : processes)
      if (n != 0 && shell::IsProcessAlive(n)) left = true;
    if (!left) return;
    shell::RunMainLoopPass(1);
  }
}

// ---- The server window process ----

// The listener's token becomes this process's own once the listener has one
// (it holds the user the opening logged in).
void AdoptListenerToken() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  const SInt16 source = server::SecurityTokenSourceProcess;
  if (self == nullptr || self->securityToken != nullptr || !shell::AppGlobals().databaseOpen ||
      source <= 0 || !shell::IsProcessAlive(source))
    return;
  const shell::taskuser* owner = shell::GetProcessContext(source);
  if (owner == nullptr || owner->securityToken == nullptr) return;
  owner->securityToken->Retain();
  self->securityToken = owner->securityToken;
}

// Users and groups changed by requests are saved under the editing lock of
// their resource; while another process holds it, the next pass tries again.
void SaveChangedUsersAndGroups() {
  if (!server::UsersAndGroupsChanged) return;
  const SInt16 structure = OpenFiles().structureRef;
  if (structure == 0) return;
  const SInt16 previous = CurPseudoResFile();
  UsePseudoResFile(structure);
  bool lockedByOther = false;
  Handle users = GetPseudoResourceForEditing('PAQ7', 0, &lockedByOther, true);
  if (!lockedByOther) {
    if (const OSErr err = SaveUsersAndGroups(); err != noErr)
      platform::Logf(platform::LogLevel::kError, "the users and groups cannot be saved (error %d)",
                     int(err));
    server::StructureNeedsWrite = 1;
    if (users != nullptr) ReleasePseudoResourceLock('PAQ7', 0);
    server::UsersAndGroupsChanged = 0;
  }
  UsePseudoResFile(previous);
}

void WriteChangedFiles() {
  if (server::StructureNeedsWrite) {
    server::StructureNeedsWrite = 0;
    if (const SInt16 structure = OpenFiles().structureRef; structure != 0)
      UpdatePseudoResFile(structure);
    IgnoreError(FlushVolumes(), "the next write flushes again");
  }
  if (server::DatabaseResFileChanged) {
    if (const SInt16 resFile = OpenFiles().structureResFile; resFile > 0) UpdateResFile(resFile);
    IgnoreError(FlushVolumes(), "the next write flushes again");
    server::DatabaseResFileChanged = 0;
  }
}

// The background indexer is started here only, when jobs wait and none
// runs; the job queue only wakes this process.
void StartIndexerWhenJobsWait() {
  SInt16& indexer = BackgroundIndexProcessNumber();
  if (indexer != 0 && !shell::IsProcessAlive(indexer)) indexer = 0;
  if (indexer != 0 || !shell::AppGlobals().databaseOpen || !server::CoreProcessesReady ||
      QueuedIndexJobCount() <= 0)
    return;
  server::SignalServerActivity(0);
  Str255 name;
  ProcessName(kIndexerNameItem, "Background indexer", name);
  // Its jobs done, or the quit asking it to end, the entry returns: that
  // ends the process, context and all, so the quit never waits for it.
  // The indexer stores its own number as it starts and clears it as it
  // ends; what the start call returns may name a process that has ended.
  if (shell::StartProcess(
          [] {
            shell::ClearWaitForStart();
            BackgroundIndexProcess();
          },
          1, kIndexerStackBytes, name, 0, shell::kBackgroundProcessKind) == 0)
    platform::Log(platform::LogLevel::kWarning,
                  "the background indexer cannot start; the next pass tries again");
}

void ServerWindowProcess() {
  shell::ClearWaitForStart();
  ServerShutdownState shutdown;
  SessionRunState& run = Run();
  while (!SessionStopRequested) {
    const SInt32 pass = ++run.housekeepingPasses;
    if (pass % kResourceNoticePasses == 0) DeliverPrototypeNotices();
    AdoptListenerToken();
    SaveChangedUsersAndGroups();
    WriteChangedFiles();
    StartIndexerWhenJobsWait();

    // Nobody sits at a console to send a first event: the first pass lets
    // the listener open the database.
    EventRecord event;
    const SInt32 wait = pass == 1 ? 0 : kHousekeepingWaitTicks;
    const bool command = shell::GetNextProcessEvent(everyEvent, &event, wait) == 0x101 &&
                         event.what == shell::kQ7CommandEvent;
    // The properties dialog has nobody to edit it here: it tells the
    // Responder and changes nothing, so its answer needs no reaction.
    if (command && event.message == 'PREF') (void)ShowDatabasePropertiesDialog(0, false);
    // The backup menu's items: a rollback chosen in the log viewer asks the
    // quit below (and the restart), so it is answered there.
    if (command && event.message == kBackupMenuCommand)
      (void)ServerWindowBackupMenu(SInt16(event.modifiers));
    if (command && event.message == 'QUIT') {
      // The value is the quit mode: minutes of notice before the clients
      // are cut, -1 to wait for them, -2 to ask the operator.
      platform::Logf(platform::LogLevel::kInfo, "quit requested (mode %d)",
                     int(SInt16(event.modifiers)));
      ServerQuitMode = SInt16(event.modifiers);
      ServerQuitRequested = 1;
      // It comes from a signal: nobody asks again if it is refused.
      ServerQuitRetried = 1;
    }
    server::ServerStartupFlag = 1;
    // A run stopped meanwhile has nothing left to shut down.
    if (SessionStopRequested) break;
    if (ServerQuitRequested) {
      ServerQuitRequested = 0;
      QuitServer(&shutdown);
    }
    if (shutdown.confirmed && ServerShutdownPass(&shutdown)) RunShutdownFinalSteps();
  }
  ServerShuttingDown = 0;
  server::ClearClientRegistry();
  UnpublishServerOnEveryComponent();
  SessionStopRequested = 1;
  server::ServerWindowProcessNumber = 0;
  EndThisProcess();
}

// ---- The listener ----

void AcceptConnections() {
  const SInt16 self = shell::GetCurrentProcessNumber();
  shell::ServerListenerHandOff& hand = shell::Scheduler().serverListener;
  // While it is the hand-off's listener the scheduler runs it only when a
  // connection was delivered, so it yields without a delay; the run's stop
  // (or the quit's unpublish) withdraws it, and it runs again to end.
  hand.process = self;
  while (!SessionStopRequested && hand.process == self) {
    shell::YieldProcess();
    if (hand.delivered == 0) continue;
    server::LastClientStartTick = TickCount();
    hand.busy = 1;
    StartClientProcess(kClientComponent, hand.deliveredConnection, hand.deliveredNode);
    hand.delivered = 0;
    hand.busy = 0;
  }
  if (hand.process == self) hand.process = 0;
}

void ListenerProcess() {
  const SInt16 self = shell::GetCurrentProcessNumber();
  shell::ClearWaitForStart();
  if (shell::taskuser* ctx = shell::CurrentProcessRecord()) {
    std::memcpy(ctx->clientName, ctx->name, sizeof ctx->clientName);
    // The client processes' count includes the listener; the listener's own
    // methods (the start-up method) leave only itself out of it.
    ctx->countedClientProcess = 1;
    ctx->clientCountFlag = 1;
  }
  shell::YieldProcess();
  // A first run waits for the server window's first pass; a restart goes on.
  while (!server::ServerStartupFlag && !SessionStopRequested) shell::YieldProcess();

  shell::ErrorReports().errorDialogsOn = 1;
  const bool open = !SessionStopRequested && ChooseAndOpenDatabase();
  shell::ErrorReports().errorDialogsOn = 0;
  if (!open) {
    if (const RestoreInsteadOfOpening& restore = RestoreGivenAsDataFile();
        restore.ran && !SessionStopRequested)
      EndAfterRestore(restore);
    if (!SessionStopRequested) FailSession(OpeningRefusal());
    SessionStopRequested = 1;
    EndThisProcess();
  }
  // A check ends once the opening, with its full check, passed: the run
  // closes the database as a quit does and serves nothing.
  if (CheckOnly()) {
    platform::Logf(platform::LogLevel::kInfo, "the check of %s found nothing wrong",
                   ServedStructurePath().c_str());
    SessionStopRequested = 1;
    EndThisProcess();
  }
  // Last step of the opening: files are open (and low ports bound) as the
  // user who started the server; from here on it runs as the one asked for
  // (a creation switched before it made its first file).
  std::string message;
  if (!SwitchToCommandLineUser(&message)) {
    std::fputs(message.c_str(), stderr);
    FailSession("the server does not go on with the privileges it was asked to drop");
    EndThisProcess();
  }
  platform::Logf(platform::LogLevel::kInfo, "serving %s", ServedStructurePath().c_str());
  LogDatabaseSummary();
  server::SignalServerActivity(1);

  // The looks follow the database's settings before anything draws.
  ReloadLookSettings();
  if (auto& opened = CurrentServerSessionHooks().databaseOpened) opened();
  (void)RunOpeningStep(OpeningStep::kTakeDatabaseSettings);
  (void)RunOpeningStep(OpeningStep::kTakeBackupModule);
  (void)RunOpeningStep(OpeningStep::kStartWebServer);

  server::LastNetworkError = 0;
  server::SecurityTokenSourceProcess = SInt16(-self);
  PublishServerOnEveryComponent(ServedStructurePath());
  server::CreateRequestLogger();
  RunServerStartupMethod();
  server::SecurityTokenSourceProcess = self;
  shell::AppGlobals().serverStarted = 1;

  AcceptConnections();
  server::DeleteRequestLogger();
  SessionStopRequested = 1;
  EndThisProcess();
}

// The cache flush process: a pass when asked (a request wakes it) or every
// 600 ticks, until the session stops it (the stop flag, then a wake-up). Its
// sleep goes through the scheduler itself.
void RunCacheFlushProcess() {
  shell::ClearWaitForStart();
  while (!FlushState().stop && !SessionStopRequested) {
    CacheFlushPass();
    if (FlushState().stop || SessionStopRequested) break;
    shell::DelayProcess(shell::GetCurrentProcessNumber(), SInt32(kCacheFlushSleepTicks));
    shell::YieldProcess();
  }
  server::CacheFlushProcessNumber = 0;
  EndThisProcess();
}

// One run of the server on its database: the core processes, the main loop
// until the session stops, then the end of every process. A run that is to
// be followed by another (restart) closes its database with a non-final quit.
int RunSession() {
  SessionRunState& run = Run();
  run = SessionRunState{};
  SessionStopRequested = 0;
  server::ResetClientServerState();
  server::ResetClientGroups();
  ServerQuitMode = -2;
  shell::ApplicationGlobals& app = shell::AppGlobals();
  if (server::CountNetComponents() <= 0) {
    app.restart = 0;
    platform::Log(platform::LogLevel::kError,
                  "no network component is registered: the server has nothing to serve");
    return 1;
  }
  IgnoreError(server::SetNetComponentsTimeout(ReadPrefLong('tim!', 0, 2) * 60),
              "a component without the option keeps its own time-out");
  {
    std::string structureFolder;
    const std::unique_ptr<VFolder> folder = shell::GetAppFolder(shell::kAppFolderStructure, false);
    if (!folder || !folder->GetPosixPath(&structureFolder)) structureFolder.clear();
    server::SetSslCertificatePaths(structureFolder, ReadPrefLong('eSSL', -2, 0) != 0);
  }

  server::CoreProcessesReady = 0;
  server::ServerStartupFlag = app.restart;
  app.restart = 0;
  server::CacheFlushProcessNumber = 0;
  FlushState().stop = 0;
  shell::InitScheduler();
  shell::InstallShellWindowServices();
  const SInt32 stack = shell::GetProcessStackSize(kCoreStackKind);
  Str255 name;
  ProcessName(kWindowNameItem, "Q7 Server", name);
  const SInt16 window =
      shell::StartProcess(ServerWindowProcess, 1, stack, name, 0, shell::kServerWindowKind);
  server::ServerWindowProcessNumber = window;
  ProcessName(kListenerNameItem, "Listener", name);
  const SInt16 listener =
      shell::StartProcess(ListenerProcess, 1, stack, name, 0, shell::kDefaultProcessKind);
  server::ListenerProcessNumber = listener;
  ProcessName(kCacheNameItem, "Cache manager", name);
  const SInt16 cache =
      shell::StartProcess(RunCacheFlushProcess, 1, stack, name, 0, shell::kCacheManagerKind);
  server::CacheFlushProcessNumber = cache;
  if (window == 0 || listener == 0 || cache == 0)
    FailSession("the server's core processes cannot be started");
  app.cacheFlushSlot = cache;
  shell::Scheduler().cacheProcessNumber = cache;
  server::CoreProcessesReady = 1;
  // The connection masks of the log-in handshake draw from this seed.
  UInt32 now = 0;
  GetDateTime(&now);
  randSeed = SInt32(now);

  run.mainLoopStart = TickCount();
  bool servicesStopped = false;
  for (;;) {
    shell::RunMainLoopPass(1);
    if (!SessionStopRequested) continue;
    if (!servicesStopped) {
      servicesStopped = true;
      // The web server's processes end in order before what is left is
      // ended by force.
      server::StopWebServer();
    }
    // The listener sleeps while it is the hand-off's listener: withdrawn, it
    // runs again to see the stop.
    shell::Scheduler().serverListener.process = 0;
    if (WalkProcessesAtStop()) break;
  }

  // The shut-down paused the listener so it took nothing new; it must run
  // again to see the stop and end itself.
  if (window != 0) shell::DelayProcess(window, 0);
  if (listener != 0 && shell::IsProcessAlive(listener)) {
    // A start-up method that has not returned (a loop, or one stopping in
    // the debugger on every round) holds the listener: it is stopped as the
    // quit stops any method, so the listener ends itself rather than being
    // ended by force when its time is up.
    if (shell::taskuser* ctx = shell::GetProcessContext(listener)) ctx->abortRequested = 1;
    shell::ResumeProcess(listener);
  }
  RunPassesUntilEnded({window, listener});
  FlushState().stop = 1;
  if (cache != 0 && shell::IsProcessAlive(cache)) shell::DelayProcess(cache, 0);
  RunPassesUntilEnded({cache});

  server::SecurityTokenSourceProcess = 0;
  for (const auto& [n, role] :
       {std::pair{window, "the server window process"}, std::pair{listener, "the listener"},
        std::pair{cache, "the cache manager"}}) {
    if (n == 0 || !shell::IsProcessAlive(n)) continue;
    // What it was doing was cut short: the operator hears of it.
    platform::Logf(platform::LogLevel::kWarning,
                   "%s did not end in time after the stop: ended by force", role);
    (void)EndProcessByForce(n);
  }
  server::ServerWindowProcessNumber = 0;
  server::ListenerProcessNumber = 0;
  server::CacheFlushProcessNumber = 0;
  UnpublishServerOnEveryComponent();

  app.cacheFlushSlot = 0;
  shell::Scheduler().cacheProcessNumber = 0;
  if (run.exitCode == 0) {
    // Without a restart the program ends after this run: the quit is final.
    if (!app.restart) app.finalQuit = 1;
    shell::QuitApplication(1);
  }
  // The shell's close-down after the quit: the busy cursors.
  CloseDownDebuggerViews();
  shell::DisposeProcessTable();
  shell::ResetProcessContextTable();
  return run.exitCode;
}

}  // namespace

ServerSessionHooks& CurrentServerSessionHooks() {
  static ServerSessionHooks hooks;
  return hooks;
}

SInt32 ServerHousekeepingPasses() { return Run().housekeepingPasses; }

int RunServerSession(const ServerOptions& options) {
  // The database is chosen from the command line; a later session (after a
  // restart) takes the database to reopen, else the same answers.
  SetDatabaseChoiceCommandLine(options);
  // During the session new connections become client processes, which take
  // their connection as they are made, and index jobs only wake the server
  // window process, which starts the indexer.
  shell::ShellServices& services = shell::CurrentShellServices();
  IndexJobServices& indexJobs = IndexJobHooks();
  const auto copyBefore = services.copyClientValues;
  const auto startIndexerBefore = indexJobs.startBackgroundProcess;
  services.copyClientValues = CopyPendingClientValues;
  indexJobs.startBackgroundProcess = [] { server::SignalServerActivity(0); };
  int exitCode = 0;
  for (;;) {
    exitCode = RunSession();
    const shell::ApplicationGlobals& app = shell::AppGlobals();
    if (exitCode != 0 || !app.restart || app.finalQuit) break;
    platform::Log(platform::LogLevel::kInfo, "the server runs again");
  }
  services.copyClientValues = copyBefore;
  indexJobs.startBackgroundProcess = startIndexerBefore;
  return exitCode;
}

}  // namespace app
