#include "shell/QuitSignals.h"

#include "platform/Events.h"
#include "platform/Log.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/QuitApplication.h"
#include "shell/TaskUser.h"

namespace shell {

namespace {

// The server window process is the one that shuts the server down. The menu
// bar can stay with a process that never reads its events: a debugger window
// shown by the listener's start-up method makes the listener the menu owner,
// and hiding the window leaves it so. A quit posted there would be lost.
SInt16 QuitSignalProcess() {
  for (SInt16 n = 1; n <= GetProcessCount(); ++n)
    if (IsProcessAlive(n) && GetProcessKind(n) == kServerWindowKind) return n;
  return 0;
}

}  // namespace

bool InstallQuitSignals() {
  return platform::InstallQuitSignals([](int signalNumber) {
    if (!platform::IsQuitSignal(signalNumber)) {
      platform::Logf(platform::LogLevel::kInfo, "%s received: ignored",
                     platform::SignalName(signalNumber));
      return;
    }
    platform::Logf(platform::LogLevel::kInfo, "%s received: quitting",
                   platform::SignalName(signalNumber));
    // A quit already waits for the shut-down method: the server window
    // process reads no event until it returns, so the signal stops it.
    if (StopShutdownDatabaseMethod()) {
      platform::Log(platform::LogLevel::kWarning,
                    "the shut-down method was still running: it is stopped");
      return;
    }
    PostCommandEvent(QuitSignalProcess(), 'QUIT', 1);
  });
}

void RemoveQuitSignals() { platform::RemoveQuitSignals(); }

}  // namespace shell
