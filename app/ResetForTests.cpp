#include "app/ResetForTests.h"

#include "app/ServerSession.h"
#include "app/ServerShutdown.h"

namespace app {

void ResetForTests() {
  CurrentServerShutdownHooks() = ServerShutdownHooks{};
  CurrentServerSessionHooks() = ServerSessionHooks{};
  ServerQuitMode = -2;
  ServerQuitRequested = 0;
  ServerShuttingDown = 0;
  ServerQuitRetried = 0;
  SessionStopRequested = 0;
}

}  // namespace app
