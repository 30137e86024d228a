// Test support for TLS against the real q7server: a copy of the fixture
// database with a throwaway key pair beside it (and, when asked, secure
// connections switched on in its structure), a free loopback port for the
// secure-client-server-port setting, and client sessions carried over TLS by
// a relay of the test (server/clients/SslTestRelay.h), so that the client
// library speaks through it unchanged.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Endian.h"
#include "platform/TestTempFolder.h"
#include "server/clients/SslTestCredentials.h"
#include "server/clients/SslTestRelay.h"

namespace apptest {

// A copy of the harness fixture, removed with the object.
class SecureFixtureFolder {
 public:
  // withKeyPair: key.pem and cert.pem beside the structure; secureConnections:
  // 'eSSL' -2 set in it, so that the one listener speaks TLS.
  SecureFixtureFolder(bool withKeyPair, bool secureConnections) {
    dir_ = platform::test::MakeTempFolder("q7secure.");
    if (dir_.empty() || HarnessFixtureFolder().empty() ||
        !CopyFolderFiles(HarnessFixtureFolder(), dir_)) {
      dir_.clear();
      return;
    }
    credentials_ = server::test::MakeTestCredentials();
    if (withKeyPair && !server::test::WriteTestCredentials(credentials_, dir_)) dir_.clear();
    if (!dir_.empty() && secureConnections && !SwitchSecureConnectionsOn()) dir_.clear();
  }
  ~SecureFixtureFolder() {
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
  }
  SecureFixtureFolder(const SecureFixtureFolder&) = delete;
  SecureFixtureFolder& operator=(const SecureFixtureFolder&) = delete;

  bool ok() const { return !dir_.empty(); }
  const std::string& folder() const { return dir_; }
  // The certificate a client trusts (the server's own, self-signed).
  std::string certificateFile() const { return dir_ + "/cert.pem"; }

 private:
  bool SwitchSecureConnectionsOn() {
    InitPseudoResources();
    const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(dir_ + "/Base.Q7B"), false);
    if (ref <= 0) return false;
    UsePseudoResFile(ref);
    const bool written = WritePrefLong('eSSL', -2, 1) == noErr;
    ClosePseudoResFile(ref, true);
    return written;
  }

  std::string dir_;
  server::test::TestCredentials credentials_;
};

// A loopback port nothing listens on (bound, then let go).
inline UInt16 FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof where;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) != 0)
    where.sin_port = 0;
  ::close(fd);
  return ntohs(where.sin_port);
}

// The log line of a TLS listener that opened.
inline constexpr const char* kTlsListeningLogText = "TLS clients are served on port ";

// A client session over TLS to the server's port: its own relay carries
// it (verifying the server against caFile), through a second relay that
// passes the TLS bytes one at a time when asked.
class TlsClient {
 public:
  ::testing::AssertionResult Connect(UInt16 port, const std::string& caFile,
                                     bool oneBytePerWrite = false) {
    UInt16 target = port;
    if (oneBytePerWrite) {
      if (!bytes_.Start(port, {false, "", true}))
        return ::testing::AssertionFailure() << "no byte relay";
      target = bytes_.port();
    }
    if (!tls_.Start(target, {true, caFile, false}))
      return ::testing::AssertionFailure() << "no TLS relay";
    q7client::SessionOptions options;
    options.timeoutMs = ServerHarness::kClientWaitMs;
    options.pumpWaitMs = 20;
    session_ = std::make_unique<q7client::ClientSession>(options);
    if (!session_->Connect("127.0.0.1", tls_.port()))
      return ::testing::AssertionFailure()
             << "no session: " << q7client::DescribeSessionError(session_->lastError());
    return ::testing::AssertionSuccess();
  }
  // Through the handshake (its answer in *answer) and logged in as the
  // fixture's Designer.
  ::testing::AssertionResult LogIn(q7client::HandshakeAnswer* answer) {
    SInt16 result = -1;
    if (!session_->Handshake(true, answer) || !session_->Login("Designer", "", &result))
      return ::testing::AssertionFailure()
             << "log-in: " << q7client::DescribeSessionError(session_->lastError());
    if (result != 0) return ::testing::AssertionFailure() << "log-in answered " << result;
    return ::testing::AssertionSuccess();
  }
  // Ends the session and its relays (a server quits at once only when no
  // client is left).
  void Close() {
    session_.reset();
    tls_.Stop();
    bytes_.Stop();
  }
  q7client::ClientSession& session() { return *session_; }
  int handshakesDone() const { return tls_.handshakesDone(); }
  UInt16 relayPort() const { return tls_.port(); }

 private:
  server::test::TestRelay bytes_;
  server::test::TestRelay tls_;
  std::unique_ptr<q7client::ClientSession> session_;
};

// The protocol check (34 with 7): answered with 0x83 0x00 by a server that
// serves the session.
inline ::testing::AssertionResult ProtocolCheckAnswered(q7client::ClientSession& session) {
  q7client::Bytes body(4);
  platform::WriteBE32(body.data(), 7);
  q7client::Reply reply;
  if (!session.Request(q7client::kProtocolCheckRequest, body, &reply))
    return ::testing::AssertionFailure()
           << "no reply: " << q7client::DescribeSessionError(session.lastError());
  if (reply.error != 0 || reply.data != q7client::Bytes{0x83, 0x00})
    return ::testing::AssertionFailure() << "protocol check answered " << reply.error;
  return ::testing::AssertionSuccess();
}

}  // namespace apptest
