// The creation of a database in the running server: the data file it makes
// is the one beside the structure and never a file that exists, and its
// first table takes the application's name for tables.
#pragma once

namespace app {

// Installs the creation's answers in the data file opening and the table
// creation; safe to call more than once.
void ConnectDatabaseCreation();

}  // namespace app
