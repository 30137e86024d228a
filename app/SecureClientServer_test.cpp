// TLS between the client library and the running q7server: a TLS-only
// listener beside the plain one, the one listener made secure by the
// database's secure-connections switch, a server without a key pair, and a
// handshake whose bytes pass one at a time.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/SecureServerForTests.h"
#include "client/ClientSession.h"
#include "client/TlsClientStream.h"

namespace {

using apptest::ServerHarness;

// A TLS client and a plain client are served by one server at once: the TLS
// client's handshake answers mask 0 (its connection stays unmasked), the
// plain one's a mask that is not 0, and requests of both are answered in
// turn.
TEST(SecureClientServer, TlsAndPlainClientsAreServedAtOnce) {
  apptest::SecureListenerServer server(true);
  ASSERT_TRUE(server.Start());
  ServerHarness& harness = server.harness();
  const apptest::SecureFixtureFolder& fixture = server.fixture();
  const UInt16 securePort = server.securePort();

  std::unique_ptr<q7client::ClientSession> tls;
  q7client::HandshakeAnswer tlsAnswer;
  ASSERT_TRUE(apptest::OpenTlsSession(securePort, fixture.certificateFile(), "Designer", "", &tls,
                                      &tlsAnswer))
      << harness.server().output();
  auto plain = harness.Connect();
  ASSERT_TRUE(harness.lastConnectSucceeded());
  q7client::HandshakeAnswer plainAnswer;
  SInt16 result = -1;
  ASSERT_TRUE(plain->Handshake(true, &plainAnswer));
  ASSERT_TRUE(plain->Login("Designer", "", &result));
  EXPECT_EQ(result, 0);

  EXPECT_EQ(tlsAnswer.mask, 0u);
  EXPECT_EQ(tls->mask(), 0u);
  EXPECT_NE(plainAnswer.mask, 0u);
  EXPECT_TRUE(tls->connection()->secure());
  EXPECT_EQ(tls->connection()->tlsFingerprint(),
            q7client::FingerprintText(fixture.credentials().fingerprint, 32));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(apptest::ProtocolCheckAnswered(*tls));
    EXPECT_TRUE(apptest::ProtocolCheckAnswered(*plain));
  }
  plain.reset();
  tls.reset();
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
  std::unique_ptr<q7client::ClientSession> tls;
  q7client::HandshakeAnswer answer;
  ASSERT_TRUE(apptest::OpenTlsSession(harness.port(), fixture.certificateFile(), "Designer", "",
                                      &tls, &answer))
      << harness.server().output();
  const std::string& name = tls->connection()->serverName();
  ASSERT_FALSE(name.empty()) << harness.server().output();
  EXPECT_EQ(name[0], '^') << name;
  EXPECT_EQ(answer.mask, 0u);
  EXPECT_TRUE(apptest::ProtocolCheckAnswered(*tls));
  tls.reset();
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// Without a key pair the TLS listener stays closed, the log says why and
// shows no key material, and plain clients are served as before.
TEST(SecureClientServer, WithoutAKeyPairThePlainListenerServesAlone) {
  apptest::SecureListenerServer server(false);
  ASSERT_TRUE(server.Start());
  ServerHarness& harness = server.harness();
  const UInt16 securePort = server.securePort();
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
  apptest::SecureListenerServer server(true);
  ASSERT_TRUE(server.Start());
  ServerHarness& harness = server.harness();
  const UInt16 securePort = server.securePort();
  // The client's bytes reach the server through a relay that writes them
  // one at a time.
  server::test::TestRelay bytes;
  ASSERT_TRUE(bytes.Start(securePort, {false, "", true}));
  std::unique_ptr<q7client::ClientSession> tls;
  q7client::HandshakeAnswer answer;
  ASSERT_TRUE(apptest::OpenTlsSession(bytes.port(), server.fixture().certificateFile(), "Designer",
                                      "", &tls, &answer))
      << harness.server().output();
  EXPECT_EQ(answer.mask, 0u);
  EXPECT_TRUE(apptest::ProtocolCheckAnswered(*tls));
  tls.reset();
  bytes.Stop();
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

}  // namespace
