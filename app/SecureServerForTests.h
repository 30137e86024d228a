// Test support for TLS against the real q7server: a copy of the fixture
// database or of the sample with a throwaway key pair beside it (and, when
// asked, secure connections switched on in its structure), a free loopback
// port for the secure-client-server-port setting, and client sessions over
// TLS (SessionOptions::tls) logged in through the server's TLS listener.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Endian.h"
#include "platform/TestLoopbackPort.h"
#include "platform/TestTempFolder.h"
#include "server/clients/SslTestCredentials.h"
#include "server/clients/SslTestRelay.h"

namespace apptest {

// A copy of the harness fixture, or of the sample, removed with the object.
class SecureFixtureFolder {
 public:
  // withKeyPair: key.pem and cert.pem beside the structure; secureConnections:
  // 'eSSL' -2 set in it, so that the one listener speaks TLS.
  SecureFixtureFolder(bool withKeyPair, bool secureConnections,
                      HarnessDatabase database = HarnessDatabase::kFixture)
      : structureName_(database == HarnessDatabase::kSample ? "Sample.Q7B" : "Base.Q7B") {
    const std::string source =
        database == HarnessDatabase::kSample ? HarnessSampleFolder() : HarnessFixtureFolder();
    dir_ = platform::test::MakeTempFolder("q7secure.");
    if (dir_.empty() || source.empty() || !CopyFolderFiles(source, dir_)) {
      if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
      dir_.clear();
      return;
    }
    credentials_ = server::test::MakeTestCredentials();
    if ((withKeyPair && !server::test::WriteTestCredentials(credentials_, dir_)) ||
        (secureConnections && !SwitchSecureConnectionsOn())) {
      platform::test::RemoveTempFolder(dir_);
      dir_.clear();
    }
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
  const server::test::TestCredentials& credentials() const { return credentials_; }

 private:
  bool SwitchSecureConnectionsOn() {
    InitPseudoResources();
    const SInt16 ref =
        OpenPseudoResFile(platform::ColonPathFromPosix(dir_ + "/" + structureName_), false);
    if (ref <= 0) return false;
    UsePseudoResFile(ref);
    const bool written = WritePrefLong('eSSL', -2, 1) == noErr;
    ClosePseudoResFile(ref, true);
    return written;
  }

  std::string structureName_;
  std::string dir_;
  server::test::TestCredentials credentials_;
};

using platform::test::FreeLoopbackPort;

// The log line of a TLS listener that opened.
inline constexpr const char* kTlsListeningLogText = "TLS clients are served on port ";

// The port of the TLS listener, from its log line (0 when it did not open).
inline UInt16 SecureListenerPort(ServerHarness& harness) {
  std::string rest;
  if (!harness.server().WaitForLine(kTlsListeningLogText, &rest)) return 0;
  return UInt16(std::strtol(rest.c_str(), nullptr, 10));
}

// A session of the test client over TLS to 127.0.0.1:port (the server's
// TLS listener, or a relay in front of it), the server's certificate
// verified against caFile and the name 127.0.0.1, through the handshake
// (its answer in *answer when asked) and logged in as `user`.
inline ::testing::AssertionResult OpenTlsSession(UInt16 port, const std::string& caFile,
                                                 const std::string& user,
                                                 const std::string& password,
                                                 std::unique_ptr<q7client::ClientSession>* session,
                                                 q7client::HandshakeAnswer* answer = nullptr) {
  q7client::SessionOptions options;
  options.timeoutMs = ServerHarness::kClientWaitMs;
  options.pumpWaitMs = 20;
  options.tls = q7client::TlsClientOptions{true, caFile, "127.0.0.1"};
  *session = std::make_unique<q7client::ClientSession>(options);
  q7client::ClientSession& opened = **session;
  if (!opened.Connect("127.0.0.1", port))
    return ::testing::AssertionFailure()
           << "no session: " << q7client::DescribeSessionError(opened.lastError()) << " "
           << (opened.connection() != nullptr ? opened.connection()->tlsError() : "");
  q7client::HandshakeAnswer handshake;
  SInt16 result = -1;
  if (!opened.Handshake(true, &handshake) || !opened.Login(user, password, &result))
    return ::testing::AssertionFailure()
           << "log-in: " << q7client::DescribeSessionError(opened.lastError());
  if (result != 0) return ::testing::AssertionFailure() << "log-in answered " << result;
  if (answer != nullptr) *answer = handshake;
  return ::testing::AssertionSuccess();
}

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

// A server on a copy of the fixture (or the sample), asked for a TLS
// listener on a free loopback port beside its plain one; with no key pair
// beside the structure that listener stays closed. `settings` holds extra
// lines of the settings file.
class SecureListenerServer {
 public:
  explicit SecureListenerServer(bool withKeyPair,
                                HarnessDatabase database = HarnessDatabase::kFixture,
                                const std::string& settings = "")
      : withKeyPair_(withKeyPair),
        fixture_(withKeyPair, false, database),
        securePort_(FreeLoopbackPort()),
        harness_("secure-client-server-port = " + std::to_string(securePort_) + "\n" + settings,
                 database) {
    harness_.ServeFixtureFolder(fixture_.folder());
  }

  // Starts the server: with a key pair, succeeds once the TLS listener
  // says it serves on the port asked for.
  ::testing::AssertionResult Start() {
    if (!fixture_.ok()) return ::testing::AssertionFailure() << "no copy of the database";
    if (auto started = harness_.Start(); !started) return started;
    if (withKeyPair_ && SecureListenerPort(harness_) != securePort_)
      return ::testing::AssertionFailure()
             << "no TLS listener on port " << securePort_ << ": " << harness_.server().output();
    return ::testing::AssertionSuccess();
  }

  SecureFixtureFolder& fixture() { return fixture_; }
  ServerHarness& harness() { return harness_; }
  UInt16 securePort() const { return securePort_; }

 private:
  bool withKeyPair_;
  SecureFixtureFolder fixture_;
  UInt16 securePort_;
  ServerHarness harness_;
};

}  // namespace apptest
