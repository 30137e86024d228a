/*
 * Turns one server setting's text into the minutes held in the shared flush state, which stays
 * untouched when the setting is absent or refused.
 */
#include "app/CacheFlushSettings.h"

#include <cstdlib>
#include <string>

#include "engine/data/cache/CacheFlush.h"
#include "platform/Log.h"
#include "shell/ServerSettings.h"

namespace app {

void InstallCacheFlushSettings() {
  shell::RegisterServerSettingKey(
      kCacheFlushMinutesSetting,
      "minutes between the flush process's timed checkpoints of the cache (1)");
  std::string text;
  if (!shell::GetServerSetting(kCacheFlushMinutesSetting, &text)) return;
  char* end = nullptr;
  const long minutes = std::strtol(text.c_str(), &end, 10);
  // Empty text also leaves *end at 0, so it needs its own test; "5m" stops at the m, and a number
  // too large for long saturates and fails the range.
  if (text.empty() || *end != 0 || minutes < 1 || minutes > kLongestCacheFlushMinutes) {
    platform::Logf(platform::LogLevel::kError,
                   "%s: \"%s\" is no count of minutes (1 to %ld); the interval stays %u minute(s)",
                   kCacheFlushMinutesSetting, text.c_str(), kLongestCacheFlushMinutes,
                   unsigned(CacheFlushIntervalTicks() / 3600));
    return;
  }
  // The cast cannot overflow after the range check: even 596523 minutes make 2147482800 ticks at
  // 3600 a minute, just under 2^31.
  FlushState().timing.intervalMinutes = SInt32(minutes);
  platform::Logf(platform::LogLevel::kInfo, "the cache is flushed at least every %ld minute(s)",
                 minutes);
}

}  // namespace app
