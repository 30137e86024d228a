// What start-up calls once so the database parameters reach the rest of the
// server: the running process's record and table contexts, the scheduler and
// its settings (stored in the open structure, so the shell's writes of them
// go to the structure's own pseudo-resources), the cache's size, and the host
// selectors served here (554, the client/server time-out; 552, the
// server-connection dialog, which a server with nobody at the console
// answers cancelled). Once the database is open, the scheduler takes the
// structure's settings and the built-in network component its client
// address list ('ALDN' -1) as its address filter. The no-delay parameter is
// the option of the running process's own client connection.
#pragma once

namespace app {

// Safe to call more than once.
void ConnectDatabaseParameters();
// Undoes it (the server's end, tests).
void DisconnectDatabaseParameters();

}  // namespace app
