// Opening the database the server was started on, as far as the engine is
// built: the structure file (opened for writing, which also keeps a second
// server off it: the file layer's write lock is exclusive across processes)
// with its table structures and menu bars, its data file when there is one,
// then the cache sized for it. The full
// opening (pairing checks, conversions, plug-ins, the web server, the log)
// joins here as those subsystems arrive.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace app {

// Opens the structure at structurePosix and the data file (dataPosix, or the
// structure's name with ".Q7D" beside it when that exists). On failure
// *why says what happened, in words for the operator, and nothing stays open.
OSErr OpenDatabaseFiles(const std::string& structurePosix, const std::string& dataPosix,
                        std::string* why);
// Closes what OpenDatabaseFiles opened (the quit sequence calls it).
void CloseDatabaseFiles();
// Closes the data file alone (the quit's phase 3): the record layer lets go,
// a checkpoint writes the cache, the segments and the journal close.
// Nothing when no data file is open.
void CloseDataFile();

}  // namespace app
