// The creation of a database in the running server: the data file it makes
// is the one beside the structure and never a file that exists, and its
// first table takes the application's name for tables. With it the
// structure upgrade's setting and the service mode it reads.
#pragma once

namespace app {

// Installs the creation's answers in the data file opening and the table
// creation, registers "upgrade-structure" and
// records whether the server runs as a service ("-s"); safe to call more
// than once.
void ConnectDatabaseCreation(bool serviceMode);

}  // namespace app
