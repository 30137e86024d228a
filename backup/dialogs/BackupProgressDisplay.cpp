/*
 * Carries a backup's progress to the server window, which belongs to another process, and shows a
 * restore's progress in the process that runs it. Both sides of a backup share gServerProgress:
 * ShowServerBackupProgress stores phase and counts there without an area, wakes the watching
 * process and yields. The window's pass then calls UpdateServerBackupProgress with its area, draws
 * from what was stored and records a clicked cancel, which the backup receives as the result of
 * its next report.
 */
#include "backup/dialogs/BackupProgressDisplay.h"

#include "backup/engine/BackupModule.h"
#include "platform/Clock.h"
#include "shell/ProcessControl.h"
#include "shell/Progress.h"

namespace {

// What the backup process left for the server window process.
struct ServerProgressState {
  SInt16 phase = -1;
  SInt64 current = 0;
  SInt64 total = 0;
  bool cancelRequested = false;
  UInt32 lastDrawing = 0;
  // False until a run's first drawing, which therefore does not wait for the tick interval.
  bool drawn = false;
};
ServerProgressState gServerProgress;

// The kind of progress indicator a restore opens.
constexpr UInt8 kRestoreProgressMode = 8;

}  // namespace

bool UpdateServerBackupProgress(ServerBackupProgressArea* area, SInt16 phase, SInt64 current,
                                SInt64 total) {
  ServerProgressState& s = gServerProgress;
  if (area == nullptr) {
    s.phase = phase;
    if (phase == 0) s.current = s.total = 0;  // nothing of the last run is drawn
    if (phase == 1) {
      s.current = current;
      s.total = total;
    }
    return s.cancelRequested;
  }
  if (phase == kBackupCancelClicked) s.cancelRequested = true;
  if (s.phase == 0) {
    s.cancelRequested = false;
    area->shown = true;
    area->thermometer = 0;
    s.drawn = false;
  } else if (s.phase == 2) {
    area->shown = false;
  }
  const UInt32 now = TickCount();
  // The unsigned difference stays right when the tick count wraps around to 0.
  if (s.phase != 2 && s.total > 0 && (!s.drawn || now - s.lastDrawing > kBackupThermometerTicks)) {
    area->thermometer = SInt32(s.current * 200 / s.total);
    s.lastDrawing = now;
    s.drawn = true;
  }
  // The start is handled once; left at phase 0, the next pass would forget a cancel clicked since.
  if (s.phase == 0) s.phase = 1;
  return s.cancelRequested;
}

void ResetServerBackupProgress() { gServerProgress = ServerProgressState{}; }

// A total of 3 * 2^40 is halved 11 times, to 3 * 2^29, and the current count is shifted by the
// same 11 bits.
void HalveBackupCounts(SInt64* current, SInt64* total) {
  while (*total >= (SInt64(1) << 31)) {
    *current >>= 1;
    *total >>= 1;
  }
}

bool ShowServerBackupProgress(SInt16 phase, SInt64 current, SInt64 total) {
  HalveBackupCounts(&current, &total);
  const bool cancel = UpdateServerBackupProgress(nullptr, phase, current, total);
  if (const SInt16 watcher = BackupModule().restoreProcess; watcher != 0)
    shell::DelayProcess(watcher, 0);
  if (phase == 0 || phase == 2)
    for (int i = 0; i < 3; ++i) shell::YieldProcess();
  shell::YieldProcess();
  return cancel;
}

void RestoreProgressCallback(SInt16 phase, UInt32 doneHigh, UInt32 doneLow, UInt32 totalHigh,
                             UInt32 totalLow, UInt8* cancel, void*) {
  const SInt64 done = SInt64((UInt64(doneHigh) << 32) | doneLow);
  const SInt64 total = SInt64((UInt64(totalHigh) << 32) | totalLow);
  switch (phase) {
    case 0: {
      // The leading byte 0x0d is the Pascal string's length, 13.
      static constexpr unsigned char kRecovering[] = "\x0dRecovering...";
      shell::BeginProgress(kRecovering, kRestoreProgressMode, 0, 255);
      break;
    }
    case 1: shell::UpdateProgress64(done, total, 0); break;
    default: shell::EndProgress(); break;
  }
  if (shell::InterruptFlag != 0 && cancel != nullptr) *cancel = 1;
  shell::YieldIfSliceExpired();
}
