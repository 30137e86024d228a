/*
 * Holds the one settings record of the process and bounds two of its values at each read.
 */
#include "server/web/protocol/WebRequestSettings.h"

#include <cstdlib>

namespace server {

WebRequestSettings& CurrentWebRequestSettings() {
  static WebRequestSettings settings;
  return settings;
}

SInt32 KeepAliveRequestLimit() {
  // Taken in 64 bits, because the magnitude of -2147483648 does not fit SInt32; it is cut to
  // 2147483647.
  const SInt64 magnitude = std::llabs(SInt64(CurrentWebRequestSettings().keepAliveMaxRequests));
  return magnitude < 3 ? 3 : SInt32(magnitude > 0x7FFFFFFF ? 0x7FFFFFFF : magnitude);
}

SInt32 WebPriority() {
  // -7 gives 4, while 0 stays 0.
  const SInt64 magnitude = std::llabs(SInt64(CurrentWebRequestSettings().priority));
  return magnitude > 4 ? 4 : SInt32(magnitude);
}

}  // namespace server
