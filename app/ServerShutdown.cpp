#include "app/ServerShutdown.h"

#include <string>
#include <vector>

#include "app/ServerSession.h"
#include "engine/index/jobs/IndexJobs.h"
#include "framework/system/PStrings.h"
#include "framework/system/StringLists.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Responder.h"
#include "server/clients/BackupSeam.h"
#include "server/clients/ClientServerState.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/QuitApplication.h"
#include "shell/Scheduler.h"
#include "shell/ServerSettings.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

// The first process number that can belong to a client: 1 to 3 are the
// server's own core processes.
constexpr SInt16 kFirstClientProcess = 4;
constexpr SInt32 kCoreProcessCount = 3;
// Turns the quit gives running methods to end before it suspends them.
constexpr int kShutdownStopRounds = 20;
// What the application's texts say of a refused quit, for a run without them.
constexpr const char* kQuitRefusedText =
    "The server cannot quit while a process holds it in an exclusive transaction.";

void NoticeEveryClientProcess(SInt32 seconds) {
  for (SInt16 slot = kFirstClientProcess; slot <= shell::GetContextCount(); ++slot) {
    if (shell::taskuser* ctx = shell::GetContextAt(slot)) {
      ctx->shutdownNoticePending = 1;
      ctx->shutdownNoticeSeconds = seconds;
    }
  }
}

UInt32 TicksBetween(UInt32 from, UInt32 to) { return to - from; }

// The minutes typed, read as the dialog's number fields are: digits
// accumulate, each '-' toggles the sign, anything else is skipped.
SInt16 MinutesTyped(const std::string& text) {
  Str255 typed;
  typed[0] = UInt8(text.size() > 255 ? 255 : text.size());
  for (size_t i = 0; i < typed[0]; ++i) typed[i + 1] = UInt8(text[i]);
  return SInt16(PStringToLong(typed));
}

// The text the quit dialog's minutes open with: the setting's, else "10".
std::string QuitMinutesOffered() {
  return shell::ServerSettingOr(kServerQuitMinutesSetting, kServerQuitMinutes);
}

// Asks how to treat the connected clients ("ServerQuit"): disconnect them
// after the minutes given, wait until they have left, or cancel the quit.
void AskHowToQuit(ServerShutdownState* state) {
  const std::string offered = QuitMinutesOffered();
  platform::Question q;
  q.kind = platform::QuestionKind::kModalDialog;
  q.source = "ServerQuit";
  q.texts = {"The server is asked to quit. How should it treat the connected clients?",
             "Disconnect them after the minutes given (" + offered + ")", "Cancel",
             "Wait until they have all left"};
  q.defaultItem = kServerQuitDisconnect;
  q.cancelItem = kServerQuitCancel;
  const platform::Answer a = platform::Ask(q);
  if (platform::IsCancelAnswer(q, a) ||
      (a.item != kServerQuitDisconnect && a.item != kServerQuitWait)) {
    state->confirmed = 0;
    return;
  }
  state->confirmed = 1;
  ServerShuttingDown = 1;
  state->timedDisconnect = a.item == kServerQuitDisconnect;
  state->minutes = MinutesTyped(a.text.empty() ? offered : a.text);
}

std::string QuitRefusedText() {
  Str255 text;
  GetIndStringText(text, kServerShutdownTexts, kQuitRefusedExclusiveItem);
  if (text[0] == 0) return kQuitRefusedText;
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Live processes but the three core ones, the background indexer and the
// holder of an exclusive transaction: what the client requests keep busy.
SInt32 CountWorkingProcesses() {
  SInt32 live = 0;
  for (SInt16 slot = 1; slot <= shell::GetContextCount(); ++slot)
    if (const shell::taskuser* ctx = shell::GetContextAt(slot); ctx && !ctx->ended) ++live;
  SInt32 working = live - kCoreProcessCount;
  if (BackgroundIndexProcessNumber() != 0) --working;
  if (CurrentServerShutdownHooks().exclusiveTransaction()) --working;
  return working;
}

// The countdown window's refresh: its figures, logged, and the question
// whether its button was clicked.
void ShowShutdownFigures(ServerShutdownState* state) {
  if (state->timedDisconnect)
    platform::Logf(platform::LogLevel::kInfo,
                   "shutting down in %d min %d s: %d client(s), %d process(es) at work",
                   int(state->secondsLeft / 60), int(state->secondsLeft % 60),
                   int(state->usersShown), int(state->processesShown));
  else
    platform::Logf(platform::LogLevel::kInfo,
                   "shutting down once the clients have left: %d client(s), %d process(es) at "
                   "work",
                   int(state->usersShown), int(state->processesShown));
  if (!state->window) return;
  platform::Question q;
  q.kind = platform::QuestionKind::kTracking;
  q.source = kShutdownWindowName;
  q.texts = {kShutdownCancelButton};
  const platform::Answer a = platform::Ask(q);
  if (a.result == noErr && a.item == kShutdownCancelItem)
    ShutdownDialogCallback(state, kShutdownCancelButton);
}

// Stops the background indexing process: both its abort marks raised and
// its running build stopped; it clears its number as it returns. A process
// that ended without clearing it is not waited for.
void StopBackgroundIndexing() {
  const SInt16 indexer = BackgroundIndexProcessNumber();
  if (shell::taskuser* ctx = shell::GetProcessContext(indexer)) {
    ctx->abortRequested = 1;
    ctx->requestState = shell::kRequestStateEnd;
  }
  ClearIndexJobs();
  while (BackgroundIndexProcessNumber() != 0) {
    if (!shell::IsProcessAlive(BackgroundIndexProcessNumber())) {
      BackgroundIndexProcessNumber() = 0;
      break;
    }
    shell::YieldProcess();
  }
}

}  // namespace

ServerShutdownHooks& CurrentServerShutdownHooks() {
  static ServerShutdownHooks hooks;
  return hooks;
}

namespace {

// Ticks until a confirmed shut-down's end; -1 when it waits for the
// clients without a limit.
SInt64 ShutdownTicksLeft(const ServerShutdownState& state, UInt32 now) {
  if (!state.timedDisconnect) return -1;
  const UInt32 elapsed = TicksBetween(state.start, now);
  return elapsed < state.limit ? SInt64(state.limit - elapsed) : 0;
}

void KeepTheEarlierEnd(ServerShutdownState* state, SInt16 mode) {
  const UInt32 now = TickCount();
  const SInt64 left = ShutdownTicksLeft(*state, now);
  const SInt64 asked = mode >= 0 ? SInt64(mode) * kShutdownTicksPerMinute : -1;
  if (asked >= 0 && (left < 0 || asked < left)) {
    state->timedDisconnect = 1;
    state->minutes = mode;
    state->start = now;
    state->limit = UInt32(asked);
    // The clients hear of the nearer end at once.
    state->noticed = asked == 0;
    state->lastNotice = now;
    state->displayed = false;
    platform::Logf(platform::LogLevel::kInfo,
                   "quit requested during the shut-down: it now ends in %d s", int(asked / 60));
    return;
  }
  if (left < 0)
    platform::Logf(platform::LogLevel::kInfo,
                   "quit requested during the shut-down: it still waits for the clients");
  else
    platform::Logf(platform::LogLevel::kInfo,
                   "quit requested during the shut-down: it keeps its end in %d s", int(left / 60));
}

}  // namespace

void QuitServer(ServerShutdownState* state) {
  const ServerShutdownHooks& hooks = CurrentServerShutdownHooks();
  if (!hooks.databaseOpen()) ServerQuitMode = 0;
  // A shut-down under way keeps its end: a later request (a second signal
  // above all) may bring it closer, never push it back, and asks nobody.
  if (state->confirmed) {
    KeepTheEarlierEnd(state, ServerQuitMode);
    ServerQuitRetried = 0;
    ServerQuitMode = -2;
    return;
  }
  state->window = 0;
  state->displayed = false;

  if (hooks.exclusiveTransaction()) {
    platform::Logf(platform::LogLevel::kWarning, "quit refused: %s", QuitRefusedText().c_str());
    // Nobody can ask again for a signal's quit: it waits, mode and all.
    if (ServerQuitRetried) {
      ServerQuitRequested = 1;
      return;
    }
    ServerQuitMode = -2;
    return;
  }
  ServerQuitRetried = 0;

  const SInt16 mode = ServerQuitMode;
  if (mode == -2) {
    AskHowToQuit(state);
  } else {
    state->confirmed = 1;
    ServerShuttingDown = 1;
    state->timedDisconnect = mode >= 0;
    state->minutes = mode >= 0 ? mode : 0;
  }

  if (state->confirmed) {
    hooks.notifyComponents(true);
    const UInt32 now = TickCount();
    state->start = now;
    state->window = hooks.countClientGroups() > 1;
    if (state->timedDisconnect) {
      if (state->minutes <= 0) {
        state->limit = 0;
        state->lastNotice = now;
        state->noticed = true;
      } else {
        state->limit = UInt32(state->minutes) * kShutdownTicksPerMinute;
        // The first display tells the clients at once.
        state->noticed = false;
      }
    }
    platform::Logf(platform::LogLevel::kInfo, "shutting down: %s",
                   state->timedDisconnect
                       ? (state->minutes > 0 ? "clients are disconnected when the time is up"
                                             : "clients are disconnected now")
                       : "waiting for the clients to leave");
  }
  ServerQuitMode = -2;
}

bool ServerShutdownPass(ServerShutdownState* state) {
  if (!state->confirmed) return false;
  const ServerShutdownHooks& hooks = CurrentServerShutdownHooks();
  const UInt32 now = TickCount();
  const UInt32 elapsed = TicksBetween(state->start, now);

  if (!state->displayed || TicksBetween(state->lastDisplay, now) > kShutdownDisplayTicks) {
    if (state->timedDisconnect) {
      state->secondsLeft = elapsed < state->limit ? SInt32((state->limit - elapsed) / 60) : 0;
      if (!state->noticed || TicksBetween(state->lastNotice, now) > kShutdownNoticeTicks) {
        state->lastNotice = now;
        state->noticed = true;
        NoticeEveryClientProcess(state->secondsLeft);
      }
    }
    state->usersShown = hooks.countClientGroups() - 1;
    state->processesShown = CountWorkingProcesses();
    state->lastDisplay = now;
    state->displayed = true;
    ShowShutdownFigures(state);
    // The operator cancelled from the window.
    if (!state->confirmed) return false;
  }

  if (state->timedDisconnect && elapsed > state->limit) return true;
  if (state->timedDisconnect && state->limit == 0) return true;
  return hooks.countClientGroups() == 1;
}

void CancelServerShutdown(ServerShutdownState* state) {
  ServerShuttingDown = 0;
  state->confirmed = 0;
  state->window = 0;
  state->displayed = false;
  NoticeEveryClientProcess(kShutdownCancelledNotice);
  CurrentServerShutdownHooks().notifyComponents(false);
  platform::Log(platform::LogLevel::kInfo, "shut-down cancelled: the server goes on");
}

void ShutdownDialogCallback(ServerShutdownState* state, const std::string& objectHit) {
  if (objectHit == kShutdownCancelButton) CancelServerShutdown(state);
}

void RunShutdownFinalSteps() {
  const SInt16 self = shell::GetCurrentProcessNumber();
  const SInt16 listener = server::ListenerProcessNumber;
  const SInt16 cache = shell::Scheduler().cacheProcessNumber;
  if (listener > 0 && listener != self) shell::SuspendProcess(listener);

  if (BackgroundIndexProcessNumber() != 0)
    StopBackgroundIndexing();
  else if (QueuedIndexJobCount() > 0)
    ClearIndexJobs();  // the next opening queues what is still missing

  shell::RunShutdownDatabaseMethod();

  // A method still running (the one that asked for this quit, for one) is
  // told to stop and given a few turns to end at its next line, so that
  // what it holds is released rather than left on a stack nobody resumes.
  // One that does not end in them is suspended with the others below.
  std::vector<SInt16> stopping;
  for (SInt16 slot = kFirstClientProcess; slot <= shell::GetContextCount(); ++slot)
    if (shell::taskuser* ctx = shell::GetContextAt(slot);
        ctx && !ctx->ended && ctx->processNumber != self && ctx->processNumber != cache &&
        ctx->processNumber != listener) {
      ctx->abortRequested = 1;
      stopping.push_back(ctx->processNumber);
    }
  for (int round = 0; round < kShutdownStopRounds && !stopping.empty(); ++round) {
    shell::YieldProcess();
    std::erase_if(stopping, [](SInt16 n) { return !shell::IsProcessAlive(n); });
  }

  // The cache flush process is told apart by its number, not its slot: a
  // background process started by the opening can take a slot before it.
  for (SInt16 slot = kFirstClientProcess; slot <= shell::GetContextCount(); ++slot)
    if (const shell::taskuser* ctx = shell::GetContextAt(slot);
        ctx && !ctx->ended && ctx->processNumber != self && ctx->processNumber != cache)
      shell::SuspendProcess(ctx->processNumber);

  if (server::BackupRunning()) {
    // The backup runs in the cache flush process, and flushes as it ends.
    while (server::BackupRunning()) shell::YieldProcess();
  } else if (auto flush = shell::CurrentShellServices().requestCacheFlush) {
    const bool pauseCache = cache > 0 && cache != self && shell::IsProcessAlive(cache);
    if (pauseCache) shell::SuspendProcess(cache);
    flush(1);
    if (pauseCache) shell::ResumeProcess(cache);
  }
  SessionStopRequested = 1;
}

void RequestImmediateShutdown() {
  ServerQuitMode = -1;
  ServerQuitRequested = 1;
  server::SignalServerActivity(0);
}

}  // namespace app
