#include "shell/QuitSignals.h"

#include "platform/Events.h"
#include "shell/ProcessEvents.h"

namespace shell {

bool InstallQuitSignals() {
  return platform::InstallQuitSignals([](int) { PostCommandEvent(0, 'QUIT', 1); });
}

void RemoveQuitSignals() { platform::RemoveQuitSignals(); }

}  // namespace shell
