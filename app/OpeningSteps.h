// What an open database gives the layers below it: table contexts for the
// processes (the opening's own included), the structure's resource file as
// the base one, its name for the help, a table added to the data file
// reaching the record layer; and what the opening does once the database
// is open: the settings it runs with and the folder it works in.
#pragma once

namespace app {

// Installs the answers above. Safe to call more than once.
void ConnectOpeningSteps();
// The end of a successful opening, in the opening process: its own table
// contexts, the run settings read and handed on, the default folder.
void FinishOpeningSteps();

}  // namespace app
