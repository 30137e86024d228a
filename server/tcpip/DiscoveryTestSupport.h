// Discovery datagrams written out by hand for tests: the 96-byte packet is
// three fields of 32 bytes (machine, service, server), each a string and
// zeros after it.
#pragma once

#include <string>

namespace server::test {

inline std::string DiscoveryBytes(const std::string& machine, const std::string& service,
                                  const std::string& server) {
  std::string packet(96, '\0');
  packet.replace(0, machine.size(), machine);
  packet.replace(32, service.size(), service);
  packet.replace(64, server.size(), server);
  return packet;
}

}  // namespace server::test
