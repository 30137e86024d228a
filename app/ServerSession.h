// The server's session: the three core processes and the main loop that
// runs them until a quit request stops it.
//
//   1 the server window process (kind -8): the housekeeping between events
//     (the listener's token, users and structure written back, the
//     background indexer started); it owns the menu bar, so the quit command
//     of SIGINT/SIGTERM reaches it; it runs the shut-down and stops the
//     session.
//   2 the listener (kind -10): waits for the server window's first pass
//     (not after a restart), opens the database, switches to the user and
//     group asked for, publishes the server on every network component, runs
//     the start-up method, then turns each connection the main loop hands it
//     into a client process.
//   3 the cache flush process (kind -4).
//
// Without a registered network component there is nothing to serve: the run
// ends at once.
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

// Where the later parts of the opening join the listener: app/BackupModuleServices.cpp and
// app/DatabaseParameterServices.cpp chain their steps here. Empty: nothing more runs at that point.
struct ServerSessionHooks {
  // Called in the listener once the database is open and the privileges are
  // dropped, before the server is published and the start-up method runs.
  void (*databaseOpened)() = nullptr;
};
ServerSessionHooks& CurrentServerSessionHooks();

// Set when the session loop is to stop.
inline UInt8 SessionStopRequested = 0;

// The main loop's walk after a stop gives processes marked to end this long
// (from the start of the main loop) before it ends them by force.
inline constexpr UInt32 kStopGraceTicks = 600;
// The server window process waits at most this long between passes.
inline constexpr SInt32 kHousekeepingWaitTicks = 120;
// The stack of the background indexer.
inline constexpr SInt32 kIndexerStackBytes = 524288;
// The server's texts: names of its processes (1 server window, 2 listener,
// 3 cache flush, 4 background indexer).
inline constexpr SInt16 kServerProcessNameList = 204;

// Passes of the server window process in this run (tests).
SInt32 ServerHousekeepingPasses();

}  // namespace app
