// A loopback port for tests that start a listener of their own. Header
// only: linked into the test programs alone.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/MacTypes.h"

namespace platform::test {

// A TCP port of 127.0.0.1 that nothing listens on right now (bound, then
// let go; 0 when none can be had). Another program can take it before the
// test binds it again, so a listener that cannot bind should try another.
inline UInt16 FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof where;
  UInt16 port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) == 0)
    port = ntohs(where.sin_port);
  ::close(fd);
  return port;
}

}  // namespace platform::test
