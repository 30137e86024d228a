#include "shell/QuitSignals.h"

#include "platform/Events.h"
#include "platform/Log.h"
#include "shell/ProcessEvents.h"

namespace shell {

bool InstallQuitSignals() {
  return platform::InstallQuitSignals([](int signalNumber) {
    if (!platform::IsQuitSignal(signalNumber)) {
      platform::Logf(platform::LogLevel::kInfo, "%s received: ignored",
                     platform::SignalName(signalNumber));
      return;
    }
    platform::Logf(platform::LogLevel::kInfo, "%s received: quitting",
                   platform::SignalName(signalNumber));
    PostCommandEvent(0, 'QUIT', 1);
  });
}

void RemoveQuitSignals() { platform::RemoveQuitSignals(); }

}  // namespace shell
