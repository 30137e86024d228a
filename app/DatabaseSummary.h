// The line the server logs once the database is open: what it holds, so
// that whoever started it sees at once which database it serves.
#pragma once

#include <string>

namespace app {

// "holds 3 tables ([Customers] 7 fields, ...), 4 users, 2 groups, 1 project
// method" for the open database.
std::string DatabaseSummary();
// Logs DatabaseSummary() prefixed by "the database ".
void LogDatabaseSummary();

}  // namespace app
