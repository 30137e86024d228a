// Where the progress of a backup or a restore is shown while the server
// runs without its dialogs: the server window's backup progress area (a
// model of its three objects, which the server window process passes in on
// each pass) and the restoring process's own progress indicator.
#pragma once

#include "platform/MacTypes.h"

// The server window's backup progress area: the thermometer
// "vThermoBackup" (0 to 200), and whether it, its label "Lbl_BkProgression"
// and the button "bCancelBackup" are shown.
struct ServerBackupProgressArea {
  SInt32 thermometer = 0;
  bool shown = false;
};

// The phase the server window passes when "bCancelBackup" was clicked.
inline constexpr SInt16 kBackupCancelClicked = 3;
// The least time between two drawings of the thermometer.
inline constexpr UInt32 kBackupThermometerTicks = 15;

// Without an area (from the backup process): keeps the phase and, in phase
// 1, the counts. With the server window's area (from its process): phase 3
// asks for the cancel; then by the kept phase, 0 shows the three objects
// (and forgets an earlier cancel), 2 hides them, and the thermometer follows
// the counts (current x 200 / total) at most every 15 ticks. Answers true
// while a cancel is asked.
bool UpdateServerBackupProgress(ServerBackupProgressArea* area, SInt16 phase, SInt64 current,
                                SInt64 total);
// Forgets the kept phase, counts and cancel (a new run, tests).
void ResetServerBackupProgress();

// Halves both counts together until the total fits below 2^31.
void HalveBackupCounts(SInt64* current, SInt64* total);

// The backup module's progress slot: the counts halved together until the
// total fits below 2^31, given to the server window's area, the process
// the module keeps as restore process woken, then a yield (three more at
// the start and the end). True when the backup is to stop.
bool ShowServerBackupProgress(SInt16 phase, SInt64 current, SInt64 total);

// The progress of a restore's unpacking: "Recovering..." in the running
// process's progress indicator (phase 0 opens it, 1 updates it, 2 closes
// it), then a yield when the process's slice has run out.
void RestoreProgressCallback(SInt16 phase, UInt32 doneHigh, UInt32 doneLow, UInt32 totalHigh,
                             UInt32 totalLow, UInt8* cancel, void* refCon);
