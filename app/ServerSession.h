// The server's session: the three core processes and the main loop that
// runs them until a quit request stops it.
//
//   1 the server window process (kind -8): owns the menu bar, so the quit
//     command of SIGINT/SIGTERM reaches it; it runs the database's shutdown
//     method and stops the session.
//   2 the listener (kind -10): opens the database, then switches to the
//     user and group asked for, and waits for connections.
//   3 the cache flush process (kind -4).
//
// This is the headless session of a server with no client or web layer yet:
// those layers take over the listener's waiting when they are built.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace app {

struct ServerOptions {
  std::string structurePath;  // absolute POSIX paths
  std::string dataPath;
  std::string userName;
  std::string groupName;
  bool service = false;
};

// Runs the server: one session, and another each time a session ends with
// the restart flag set (the application state kept, the database closed and
// opened again). Answers the exit code: 0 after a quit request, 1 when the
// database could not be opened or the user/group switch failed (then the
// quit ran without its phases, QuitApplication(0)).
int RunServerSession(const ServerOptions& options);

// Where the later parts of the opening join the listener.
struct ServerSessionHooks {
  // Called in the listener once the database is open and the privileges are
  // dropped (publishing and the start-up method belong here).
  void (*databaseOpened)() = nullptr;
};
ServerSessionHooks& CurrentServerSessionHooks();

// Set when the session loop is to stop.
inline UInt8 SessionStopRequested = 0;

}  // namespace app
