// TLS between real OpenSSL clients and the running q7server: a TLS-only
// listener beside the plain one, the one listener made secure by the
// database's secure-connections switch, a server without a key pair, and a
// handshake whose bytes pass one at a time.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "app/SecureServerForTests.h"

namespace {

using apptest::ServerHarness;

// The server name of the greeting read through a plain socket to port
// ("" when none came).
std::string SecureGreetingName(UInt16 port) {
  const int fd = server::test::ConnectLoopbackWithTimeouts(port);
  if (fd < 0) return "";
  UInt8 greeting[72];
  size_t got = 0;
  while (got < sizeof greeting) {
    const ssize_t n = ::recv(fd, greeting + got, sizeof greeting - got, 0);
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  if (got != sizeof greeting) return "";
  return std::string(reinterpret_cast<const char*>(greeting + 9), greeting[8]);
}

// The port of the TLS listener, from its log line (0 when it did not open).
UInt16 SecureListenerPort(ServerHarness& harness) {
  std::string rest;
  if (!harness.server().WaitForLine(apptest::kTlsListeningLogText, &rest)) return 0;
  return UInt16(std::strtol(rest.c_str(), nullptr, 10));
}

// A TLS client and a plain client are served by one server at once: the TLS
// client's handshake answers mask 0 (its connection stays unmasked), the
// plain one's a mask that is not 0, and requests of both are answered in
// turn.
TEST(SecureClientServer, TlsAndPlainClientsAreServedAtOnce) {
  apptest::SecureFixtureFolder fixture(true, false);
  ASSERT_TRUE(fixture.ok());
  const UInt16 securePort = apptest::FreeLoopbackPort();
  ServerHarness harness("secure-client-server-port = " + std::to_string(securePort) + "\n");
  harness.ServeFixtureFolder(fixture.folder());
  ASSERT_TRUE(harness.Start());
  ASSERT_EQ(SecureListenerPort(harness), securePort) << harness.server().output();

  apptest::TlsClient tls;
  ASSERT_TRUE(tls.Connect(securePort, fixture.certificateFile()));
  q7client::HandshakeAnswer tlsAnswer;
  ASSERT_TRUE(tls.LogIn(&tlsAnswer)) << harness.server().output();
  auto plain = harness.Connect();
  ASSERT_TRUE(harness.lastConnectSucceeded());
  q7client::HandshakeAnswer plainAnswer;
  SInt16 result = -1;
  ASSERT_TRUE(plain->Handshake(true, &plainAnswer));
  ASSERT_TRUE(plain->Login("Designer", "", &result));
  EXPECT_EQ(result, 0);

  EXPECT_EQ(tlsAnswer.mask, 0u);
  EXPECT_EQ(tls.session().mask(), 0u);
  EXPECT_NE(plainAnswer.mask, 0u);
  EXPECT_EQ(tls.handshakesDone(), 1);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(apptest::ProtocolCheckAnswered(tls.session()));
    EXPECT_TRUE(apptest::ProtocolCheckAnswered(*plain));
  }
  plain.reset();
  tls.Close();
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// With the database's secure-connections switch ('eSSL' -2) the one
// listener speaks TLS and the greeting's name begins with '^'.
TEST(SecureClientServer, SecureConnectionsMakeTheOneListenerTls) {
  apptest::SecureFixtureFolder fixture(true, true);
  ASSERT_TRUE(fixture.ok());
  ServerHarness harness;
  harness.ServeFixtureFolder(fixture.folder());
  ASSERT_TRUE(harness.Start());
  apptest::TlsClient tls;
  ASSERT_TRUE(tls.Connect(harness.port(), fixture.certificateFile()));
  const std::string name = SecureGreetingName(tls.relayPort());
  ASSERT_FALSE(name.empty()) << harness.server().output();
  EXPECT_EQ(name[0], '^') << name;
  q7client::HandshakeAnswer answer;
  ASSERT_TRUE(tls.LogIn(&answer)) << harness.server().output();
  EXPECT_EQ(answer.mask, 0u);
  EXPECT_TRUE(apptest::ProtocolCheckAnswered(tls.session()));
  tls.Close();
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// Without a key pair the TLS listener stays closed, the log says why and
// shows no key material, and plain clients are served as before.
TEST(SecureClientServer, WithoutAKeyPairThePlainListenerServesAlone) {
  apptest::SecureFixtureFolder fixture(false, false);
  ASSERT_TRUE(fixture.ok());
  const UInt16 securePort = apptest::FreeLoopbackPort();
  ServerHarness harness("secure-client-server-port = " + std::to_string(securePort) + "\n");
  harness.ServeFixtureFolder(fixture.folder());
  ASSERT_TRUE(harness.Start());
  EXPECT_TRUE(harness.server().WaitFor("no private key and certificate"))
      << harness.server().output();
  auto plain = harness.ConnectAsDesigner();
  ASSERT_TRUE(harness.lastConnectSucceeded());
  EXPECT_TRUE(apptest::ProtocolCheckAnswered(*plain));
  EXPECT_EQ(server::test::ConnectLoopbackWithTimeouts(securePort), -1) << "nothing listens";
  plain.reset();
  EXPECT_TRUE(harness.StopWithInterrupt());
  const std::string& log = harness.server().output();
  EXPECT_EQ(log.find(apptest::kTlsListeningLogText), std::string::npos) << log;
  EXPECT_EQ(log.find("PRIVATE KEY"), std::string::npos);
}

// The handshake completes when its bytes reach the server one at a time,
// and the session is served after it.
TEST(SecureClientServer, HandshakeCompletesOneByteAtATime) {
  apptest::SecureFixtureFolder fixture(true, false);
  ASSERT_TRUE(fixture.ok());
  const UInt16 securePort = apptest::FreeLoopbackPort();
  ServerHarness harness("secure-client-server-port = " + std::to_string(securePort) + "\n");
  harness.ServeFixtureFolder(fixture.folder());
  ASSERT_TRUE(harness.Start());
  ASSERT_EQ(SecureListenerPort(harness), securePort) << harness.server().output();
  apptest::TlsClient tls;
  ASSERT_TRUE(tls.Connect(securePort, fixture.certificateFile(), true));
  q7client::HandshakeAnswer answer;
  ASSERT_TRUE(tls.LogIn(&answer)) << harness.server().output();
  EXPECT_EQ(answer.mask, 0u);
  EXPECT_TRUE(apptest::ProtocolCheckAnswered(tls.session()));
  tls.Close();
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

}  // namespace
