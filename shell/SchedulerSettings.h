// The scheduler's settings as the database stores them: the preference
// 'schd' (ids 1 to 3; the live settings use id 2), 26 bytes of big-endian
// 16-bit words:
//   0  ticks between the starts of two event waits (0..60)
//   2  maximum event-wait timeout in whole ticks
//   4  base event-wait timeout in whole ticks
//   6  ten reserved words, written as 0
// In memory the timeouts are kept in 1/256 tick. Three presets exist
// (ticks, base, maximum): 0 = (0, 256, 4096), 1 = (0, 0, 2048), the one used
// when the preference is missing, and 2 = (5, 0, 256).
#pragma once

#include "platform/MacTypes.h"

namespace shell {

inline constexpr ResType kSchedulerPrefType = 'schd';
inline constexpr Size kSchedulerPrefBytes = 26;

// Reads preference `id` (-1 means 2): ticks clamped to 0..60, the timeouts
// x 256. When it is missing or too short, fills in preset 1 and returns the
// resource error (resNotFound when none was left).
OSErr ReadSchedulerSettings(SInt16 id, SInt32* ticks, SInt32* base, SInt32* maximum);
// Writes preference `id` (-1 means 2), keeping its reserved words, and saves
// the structure's preferences when no resource error is pending. Returns the
// resource error.
OSErr WriteSchedulerSettings(SInt16 id, SInt32 ticks, SInt32 base, SInt32 maximum);
// A preset's values; an unknown preset gives preset 1.
void GetSchedulerPreset(SInt16 preset, SInt32* ticks, SInt32* base, SInt32* maximum);
// The first preset (0, 1, 2) equal in all three values, else 3 (custom).
SInt16 FindSchedulerPreset(SInt32 ticks, SInt32 base, SInt32 maximum);
// The id whose changes also change the live settings.
inline SInt16 GetActiveSchedulerSettingsId() { return 2; }

// Makes the values the live settings (EventWaitGap, EventTimeoutBase,
// EventTimeoutMax), each kept within 16 bits.
void ApplySchedulerSettings(SInt32 ticks, SInt32 base, SInt32 maximum);
// What opening a database does: the live settings from id 2, or preset 1,
// written back, when the preference is missing. Returns the read's result.
OSErr LoadSchedulerSettings();

}  // namespace shell
