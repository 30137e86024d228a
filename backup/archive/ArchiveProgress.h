// The progress callback of the folder pack (writing and unpacking), and the
// one place that splits the 64-bit byte counts into the words it is given.
//
// Phase 0 is sent when a write or an unpacking starts, 1 after every block
// of bytes moved, 2 at the end. A callback that sets *cancel to non-zero
// ends the operation with 218. The streams never yield on their own: a
// caller that must let other processes run yields inside its callback.
#pragma once

#include "platform/MacTypes.h"

enum : SInt16 { kArchiveProgressStart = 0, kArchiveProgressStep = 1, kArchiveProgressEnd = 2 };

// refCon is what the caller gave with the callback; the counts are the
// bytes done and the bytes in all, high and low 32-bit words each.
using ArchiveProgressCallback = void (*)(SInt16 phase, UInt32 doneHigh, UInt32 doneLow,
                                         UInt32 totalHigh, UInt32 totalLow, UInt8* cancel,
                                         void* refCon);

// A callback with its refCon and the counts it reports.
struct ArchiveProgress {
  ArchiveProgressCallback callback = nullptr;
  void* refCon = nullptr;
  SInt64 done = 0;
  SInt64 total = 0;

  // Sends phase; true when the callback asked to cancel.
  bool Send(SInt16 phase) const {
    if (callback == nullptr) return false;
    UInt8 cancel = 0;
    callback(phase, UInt32(UInt64(done) >> 32), UInt32(UInt64(done)), UInt32(UInt64(total) >> 32),
             UInt32(UInt64(total)), &cancel, refCon);
    return cancel != 0;
  }
};
