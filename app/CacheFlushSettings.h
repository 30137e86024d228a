// The server setting that paces the flush process's timed checkpoints.
#pragma once

namespace app {

inline constexpr const char* kCacheFlushMinutesSetting = "cache-flush-minutes";
// The longest interval the flush process's tick arithmetic holds (2^31 ticks).
inline constexpr long kLongestCacheFlushMinutes = 596523;

// Registers the setting and, when the file sets it, makes it the flush
// interval; a value out of range is logged and the interval left as it was.
void InstallCacheFlushSettings();

}  // namespace app
