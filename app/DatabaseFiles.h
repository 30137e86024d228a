// The files of the open database: the structure file (opened for writing,
// which also keeps a second server off it: the file layer's write lock is
// exclusive across processes), its resource file and its data file. The
// opening (app/DatabaseOpening.h) opens them and records them here; the
// quit sequence and a refused opening close them.
#pragma once

#include "platform/MacTypes.h"

namespace app {

// What the opening has open.
struct DatabaseFilesState {
  // The structure's pseudo-resource file, 0 when none is open.
  SInt16 structureRef = 0;
  // The structure's resource file, -1 when none is open.
  SInt16 structureResFile = -1;
  bool dataFileOpen = false;
};
DatabaseFilesState& OpenFiles();

// Closes what the opening opened, the users and groups with it (the quit
// sequence calls it, and every refused opening).
void CloseDatabaseFiles();
// Closes the data file alone (the quit's phase 3): the record layer lets go,
// a checkpoint writes the cache, the segments and the journal close.
// Nothing when no data file is open.
void CloseDataFile();

}  // namespace app
