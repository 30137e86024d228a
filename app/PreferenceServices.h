// Start-up of the settings the Database Properties dialog edits: the
// readers of the interface settings records, the font measures of the
// screen models, the sort order the index code asks for, and the
// application's own sort order, selected once the records are made.
#pragma once

namespace app {

// Called before the companion resource file opens and the shell starts.
void StartPreferenceServices();
// Disposes the records and empties the hooks (quit, tests).
void StopPreferenceServices();

}  // namespace app
