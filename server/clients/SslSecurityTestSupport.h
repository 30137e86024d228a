// A `Security` object for tests: an SSL bundle that is loaded but makes no
// secure socket, answering what the test sets for the three switches.
#pragma once

#include <string>

#include "server/clients/SslSecurity.h"

namespace server::test {

class TestSecurity : public Security {
 public:
  SecureSocket* MakeSecureSocket() override { return nullptr; }
  SecureSocket* WrapSocket(int) override { return nullptr; }
  void ReleaseSecureSocket(SecureSocket*) override {}
  bool WebListenerCredentials(std::string*, std::string*) override { return false; }
  bool ClientServerCredentials(std::string*, std::string*) override { return false; }
  bool ClientServerConnectionsSecure() override { return clientServerSecure; }
  bool OutgoingConnectionsSecure() override { return outgoingSecure; }
  bool SecureWebListenerEnabled() override { return secureListener; }

  bool clientServerSecure = false;
  bool outgoingSecure = false;
  bool secureListener = false;
};

}  // namespace server::test
