// The web settings that reading requests and sending replies consult, behind
// one accessor. The web server's settings (read from the database's
// preferences and the settings file when the server starts) fill this
// record; tests set its fields directly.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace server {

struct WebRequestSettings {
  // 'rmax': the largest request, in bytes.
  SInt32 maxRequest = 2147483647;
  // `web-max-body`: the largest body taken, whatever 'rmax' allows.
  SInt32 maxBody = 32 * 1024 * 1024;
  // 'keAl': keep-alive on.
  bool keepAlive = true;
  // 'keMR': most requests a web process serves with keep-alive (its
  // magnitude, at least 3, is used).
  SInt32 keepAliveMaxRequests = 100;
  // 'keTI': the receive time-out of a kept connection, seconds.
  SInt32 keepAliveTimeout = 15;
  // 'wePR': the web priority (its magnitude, at most 4, is used).
  SInt32 priority = 4;
  // 'tim!': the life of pages and sessions in ticks.
  SInt32 pageLifeTicks = 18000;
  // `web-credentials-over-tls`: Basic credentials on a plain connection
  // from another machine are refused.
  bool credentialsOverTls = false;
  // The realm of Basic authentication: the database's name.
  std::string realm;
};

WebRequestSettings& CurrentWebRequestSettings();

// The values as the request code uses them.
SInt32 KeepAliveRequestLimit();  // |keMR|, at least 3
SInt32 WebPriority();            // |wePR|, at most 4

}  // namespace server
