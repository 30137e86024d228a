// Method runs as the server starts them: the database methods the shell's
// sequences run by id (the shutdown method of the quit sequence), and the
// stack-overflow alert of the window layer for a method call refused for
// lack of stack.
#pragma once

#include "platform/MacTypes.h"

namespace app {

// The server shut-down method: entry 3 of 'DBPR' 0 (counting from 0; 4 and
// 6 are the connection-open and connection-close methods), the fourth of the
// chain.
inline constexpr SInt16 kShutdownDatabaseMethod = 4;
inline constexpr SInt16 kShutdownMethodEntry = 3;
// The server start-up method: entry 1 of 'DBPR' 0, the second of the chain.
inline constexpr SInt16 kStartupMethodEntry = 1;
inline constexpr SInt16 kStartupDatabaseMethod = 2;

// The server start-up method's marks: running while it runs, done once the
// opening process has passed it (whether or not the structure names one).
struct StartupMethodMarks {
  UInt8 running = 0;
  UInt8 done = 0;
};
StartupMethodMarks& StartupMethod();

// Runs the structure's server start-up method, once the database is open
// and the server serves it, in the opening process; then marks it done.
void RunServerStartupMethod();

// The method id of entry `entry` (from 0) of the open structure's database
// method table; -1 when it names none.
SInt16 DatabaseMethodId(SInt16 entry);

void InstallDatabaseMethodServices();
// Empties what InstallDatabaseMethodServices filled.
void RemoveDatabaseMethodServices();

}  // namespace app
