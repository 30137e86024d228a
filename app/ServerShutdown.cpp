#include "app/ServerShutdown.h"

#include <string>

#include "framework/system/PStrings.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Responder.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

// The first process number that can belong to a client: 1 to 3 are the
// server's own core processes.
constexpr SInt16 kFirstClientProcess = 4;

void NoticeEveryClientProcess(SInt32 seconds) {
  for (SInt16 slot = kFirstClientProcess; slot <= shell::GetContextCount(); ++slot) {
    if (shell::taskuser* ctx = shell::GetContextAt(slot)) {
      ctx->shutdownNoticePending = 1;
      ctx->shutdownNoticeSeconds = seconds;
    }
  }
}

UInt32 TicksBetween(UInt32 from, UInt32 to) { return to - from; }

// The minutes the operator typed, read as the dialog's number fields are:
// digits accumulate, each '-' toggles the sign, anything else is skipped.
SInt16 MinutesTyped(const std::string& text) {
  Str255 typed;
  typed[0] = UInt8(text.size() > 255 ? 255 : text.size());
  for (size_t i = 0; i < typed[0]; ++i) typed[i + 1] = UInt8(text[i]);
  return SInt16(PStringToLong(typed));
}

// Asks how to treat the connected clients ("ServerQuit"): disconnect them
// after the minutes given, wait until they have left, or cancel the quit.
void AskHowToQuit(ServerShutdownState* state) {
  platform::Question q;
  q.kind = platform::QuestionKind::kModalDialog;
  q.source = "ServerQuit";
  q.texts = {"The server is asked to quit. How should it treat the connected clients?",
             "Disconnect them after the minutes given (" + std::string(kServerQuitMinutes) + ")",
             "Cancel", "Wait until they have all left"};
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
  state->minutes = MinutesTyped(a.text.empty() ? std::string(kServerQuitMinutes) : a.text);
}

}  // namespace

ServerShutdownHooks& CurrentServerShutdownHooks() {
  static ServerShutdownHooks hooks;
  return hooks;
}

void QuitServer(ServerShutdownState* state) {
  const ServerShutdownHooks& hooks = CurrentServerShutdownHooks();
  if (!hooks.databaseOpen()) ServerQuitMode = 0;
  state->displayed = false;

  if (hooks.exclusiveTransaction()) {
    platform::Log(platform::LogLevel::kWarning,
                  "quit refused: a process holds the server in an exclusive transaction");
    ServerQuitMode = -2;
    return;
  }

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
    state->lastDisplay = now;
    state->displayed = true;
  }

  if (state->timedDisconnect && elapsed > state->limit) return true;
  if (state->timedDisconnect && state->limit == 0) return true;
  return hooks.countClientGroups() == 1;
}

void CancelServerShutdown(ServerShutdownState* state) {
  ServerShuttingDown = 0;
  state->confirmed = 0;
  state->displayed = false;
  NoticeEveryClientProcess(kShutdownCancelledNotice);
  CurrentServerShutdownHooks().notifyComponents(false);
}

}  // namespace app
