// Opening the database: the structure, its checks and upgrade, its tables,
// methods and menu bars, its data file (opened, chosen or created), the
// cache, the records and the log, the defaults the structure needs and the
// run-time settings read from it. The choice of the database
// (app/DatabaseChoice.h) calls it in the listener of the server session.
#pragma once

#include <string>

#include "platform/Files.h"

namespace app {

// Opens the structure `structure` with the data file named at start-up
// (DataFileChoiceServices().namedDataFile, forgotten afterwards), the one
// whose path the structure keeps, or its default one ("<name>.Q7D" beside
// it); when none opens, the data file question decides, and a data file it
// creates goes at the named path, else the default one. Success is the
// database-open flag (shell::AppGlobals().databaseOpen); LastFileError holds
// the result. A refusal was reported once and leaves nothing open.
void OpenDatabase(const FSRef& structure);
// Why the last opening failed, in words for the operator (empty after a
// success).
const std::string& OpeningRefusal();
// Records why the database's choice ended without an opening.
void NoteOpeningRefusal(const std::string& why);

// Installs what the opening answers to the layers below (the Designer's
// token of the opening process) and registers its settings. Safe to call
// more than once.
void ConnectDatabaseOpening();

}  // namespace app
