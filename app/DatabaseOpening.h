// Opening the database: the structure, its checks and upgrade, its data
// file, the defaults it needs and the run-time settings read from it. The
// listener of the server session calls it once per run.
#pragma once

#include <string>

#include "platform/Files.h"

namespace app {

// Opens the structure `structure` with the data file named at start-up
// (DataFileChoiceServices().namedDataFile, forgotten afterwards) or its
// default one. Success is the database-open flag
// (shell::AppGlobals().databaseOpen); LastFileError holds the result. A
// refusal was reported once and leaves nothing open.
void OpenDatabase(const FSRef& structure);
// Why the last OpenDatabase failed, in words for the operator (empty after
// a success).
const std::string& OpeningRefusal();

// Installs what the opening answers to the layers below (the Designer's
// token of the opening process) and registers its settings. Safe to call
// more than once.
void ConnectDatabaseOpening();

}  // namespace app
