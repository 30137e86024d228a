// The language's ODBC commands: log-in and log-out, options, the last error,
// statement execution, parameters and the loading of rows. Each routine
// works on the running process's ODBCCommands, made by its first ODBC
// command; without the driver manager every one reports 9914 and does
// nothing else.
#pragma once

#include "language/core/CommandDispatcher.h"

namespace server::odbc {

void Command817(language::CommandArgs* args, const language::CommandConstants&);  // ODBC LOGIN
void Command818(language::CommandArgs* args, const language::CommandConstants&);  // ODBC SET OPTION
void Command819(language::CommandArgs* args, const language::CommandConstants&);  // ODBC GET OPTION
void Command820(language::CommandArgs* args,
                const language::CommandConstants&);  // ODBC EXECUTE STATEMENT
void Command821(language::CommandArgs* args,
                const language::CommandConstants&);  // ODBC END SELECTION
void Command822(language::CommandArgs* args,
                const language::CommandConstants&);  // ODBC LOAD RECORDS
void Command823(language::CommandArgs* args,
                const language::CommandConstants&);  // ODBC ADD PARAMETER
void Command824(language::CommandArgs* args,
                const language::CommandConstants&);  // ODBC CANCEL STATEMENT
void Command825(language::CommandArgs* args,
                const language::CommandConstants&);  // ODBC GET LAST ERROR
void Command872(language::CommandArgs* args, const language::CommandConstants&);  // ODBC LOGOUT

// Registers the ten routines with the dispatcher.
void RegisterOdbcCommands();

}  // namespace server::odbc
