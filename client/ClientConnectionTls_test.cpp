// The transport inside TLS: a ClientConnection over one end of a socket
// pair, OpenSSL's server side over the other, both stepped in turn by the
// test on a virtual clock. The certificates are throwaway ones made for each
// run; the CA files a case names are written into its temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ClientConnection.h"
#include "client/ClientSession.h"
#include "client/TlsClientStream.h"
#include "client/TlsTestPeers.h"
#include "platform/Clock.h"
#include "platform/TestTempFolder.h"

namespace q7client {
namespace {

using server::test::TestCredentials;

class ClientTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    local_ = new TestCredentials(server::test::MakeTestCredentials("127.0.0.1"));
    elsewhere_ = new TestCredentials(server::test::MakeTestCredentials("127.0.0.2"));
    named_ = new TestCredentials(server::test::MakeTestCredentials("db.example"));
  }
  static void TearDownTestSuite() {
    delete local_;
    delete elsewhere_;
    delete named_;
    local_ = elsewhere_ = named_ = nullptr;
  }
  void SetUp() override {
    for (const TestCredentials* made : {local_, elsewhere_, named_})
      ASSERT_FALSE(made->certificatePem.empty()) << "OpenSSL made no test certificate";
    folder_ = platform::test::MakeTempFolder("q7clienttls.");
    ASSERT_FALSE(folder_.empty());
    platform::SetClock(&clock_);
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    platform::test::RemoveTempFolder(folder_);
  }

  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }

  // A client with `options` on one end of a socket pair, the server side of
  // `served` on the other.
  void Pair(const TestCredentials& served, const TlsClientOptions& options) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    SSL_CTX* context = test::NewTlsTestServerContext(served);
    ASSERT_NE(context, nullptr);
    server_ = std::make_unique<test::TlsTestServerEnd>(context, ends[1]);
    SSL_CTX_free(context);  // the server end's session keeps it
    client_ = std::make_unique<ClientConnection>();
    client_->UseTls(options);
    client_->Adopt(ends[0]);
  }

  // Steps the client and the server end in turn, the server's greeting
  // queued once TLS holds, until `done`; false when it never comes.
  bool StepUntil(const std::function<bool()>& done, int steps = 400) {
    for (int i = 0; i < steps; ++i) {
      if (done()) return true;
      client_->Pump(0);
      (void)server_->Step();
      if (server_->secured() && !greeted_) {
        server_->Queue(test::TlsTestGreeting("Q7 TLS Base"));
        greeted_ = true;
      }
    }
    return done();
  }
  bool Settled() const {
    return client_->state() == ConnectionState::kReady ||
           client_->state() == ConnectionState::kClosed;
  }

  static TestCredentials* local_;
  static TestCredentials* elsewhere_;
  static TestCredentials* named_;
  std::string folder_;
  platform::ManualClock clock_;
  std::unique_ptr<test::TlsTestServerEnd> server_;
  std::unique_ptr<ClientConnection> client_;
  bool greeted_ = false;
};

TestCredentials* ClientTlsTest::local_ = nullptr;
TestCredentials* ClientTlsTest::elsewhere_ = nullptr;
TestCredentials* ClientTlsTest::named_ = nullptr;

// Verification: the chain must end at a trusted certificate and the
// certificate must name what the client meant; without verification any
// certificate passes. Either way its fingerprint is the certificate's own.
TEST_F(ClientTlsTest, TheCertificateIsCheckedForItsChainAndItsName) {
  const std::string localCa = WriteFile("local.pem", local_->certificatePem);
  const std::string elsewhereCa = WriteFile("elsewhere.pem", elsewhere_->certificatePem);
  const std::string namedCa = WriteFile("named.pem", named_->certificatePem);
  struct Case {
    const char* what;
    const TestCredentials* served;
    std::string caFile;
    bool verify;
    std::string serverName;
    CloseReason reason;  // kNone: the connection is ready
    const char* errorPart;
  };
  const Case kCases[] = {
      {"the server's own certificate trusted", local_, localCa, true, "127.0.0.1",
       CloseReason::kNone, ""},
      {"a host name the certificate bears", named_, namedCa, true, "db.example", CloseReason::kNone,
       ""},
      {"another CA's file", local_, elsewhereCa, true, "127.0.0.1", CloseReason::kTlsRefused,
       "not accepted"},
      {"the system's store alone, a self-signed certificate", local_, "", true, "127.0.0.1",
       CloseReason::kTlsRefused, "not accepted"},
      {"a certificate for another address", elsewhere_, elsewhereCa, true, "127.0.0.1",
       CloseReason::kTlsRefused, "mismatch"},
      {"a host name the certificate lacks", local_, localCa, true, "db.example",
       CloseReason::kTlsRefused, "mismatch"},
      {"no verification, a certificate for another address", elsewhere_, "", false, "127.0.0.1",
       CloseReason::kNone, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    greeted_ = false;
    Pair(*c.served, TlsClientOptions{c.verify, c.caFile, c.serverName});
    ASSERT_TRUE(StepUntil([&] { return Settled(); }));
    EXPECT_EQ(client_->closeReason(), c.reason) << client_->tlsError();
    if (c.reason == CloseReason::kNone) {
      EXPECT_EQ(client_->state(), ConnectionState::kReady);
      EXPECT_EQ(client_->serverName(), "Q7 TLS Base") << "the greeting came through TLS";
    } else {
      EXPECT_NE(client_->tlsError().find(c.errorPart), std::string::npos) << client_->tlsError();
      EXPECT_FALSE(server_->secured() && !server_->received().empty())
          << "nothing of ours went to a refused server";
    }
    EXPECT_EQ(client_->tlsFingerprint(), FingerprintText(c.served->fingerprint, 32));
  }
}

// A peer that does not speak TLS ends the connect with a TLS failure that
// says so, at once: its greeting is no TLS record, its close ends the
// handshake.
TEST_F(ClientTlsTest, APeerWithoutTlsIsAClearFailureWithNoWait) {
  struct Case {
    const char* what;
    std::vector<UInt8> sent;  // then the peer closes
    const char* errorPart;
  };
  const Case kCases[] = {
      {"a plain server's greeting", test::TlsTestGreeting("Q7 Plain Base"),
       "failed during the TLS handshake"},
      {"a peer that closes at once", {}, "closed the connection during the TLS handshake"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ClientConnection client;
    client.UseTls({true, "", "127.0.0.1"});
    client.Adopt(ends[0]);
    client.Pump(0);  // the client's hello goes out
    ASSERT_EQ(::send(ends[1], c.sent.data(), c.sent.size(), MSG_NOSIGNAL), ssize_t(c.sent.size()));
    ::close(ends[1]);
    for (int i = 0; i < 4 && client.state() != ConnectionState::kClosed; ++i) client.Pump(0);
    EXPECT_EQ(client.state(), ConnectionState::kClosed);
    EXPECT_EQ(client.closeReason(), CloseReason::kTlsFailed);
    EXPECT_NE(client.tlsError().find(c.errorPart), std::string::npos) << client.tlsError();
  }
}

// A peer that accepts the connection and never answers the hello: the
// connect time-out ends the handshake too.
TEST_F(ClientTlsTest, ASilentPeerEndsTheHandshakeAtTheConnectTimeOut) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  ConnectionLimits limits;
  limits.connectTimeoutTicks = 600;
  ClientConnection client(limits);
  client.UseTls({true, "", "127.0.0.1"});
  client.Adopt(ends[0]);
  client.Pump(0);
  clock_.AdvanceTicks(600);
  client.Pump(0);
  EXPECT_EQ(client.state(), ConnectionState::kSecuring) << "not before the time-out";
  clock_.AdvanceTicks(1);
  client.Pump(0);
  EXPECT_EQ(client.state(), ConnectionState::kClosed);
  EXPECT_EQ(client.closeReason(), CloseReason::kTlsFailed);
  EXPECT_NE(client.tlsError().find("did not finish in time"), std::string::npos);
  ::close(ends[1]);
}

// A CA file that holds no certificate is refused before anything is sent,
// by the transport, the session and the check a command line makes first.
TEST_F(ClientTlsTest, AnUnusableCaFileFailsBeforeConnecting) {
  const std::string missing = folder_ + "/missing.pem";
  const std::string garbage = WriteFile("garbage.pem", "not a certificate\n");
  const std::string empty = WriteFile("empty.pem", "");
  const std::string keyOnly = WriteFile("key.pem", local_->keyPem);
  for (const std::string& path : {missing, garbage, empty, keyOnly}) {
    SCOPED_TRACE(path);
    std::string why;
    EXPECT_FALSE(CheckCaFile(path, &why));
    EXPECT_NE(why.find(path), std::string::npos) << why;

    ClientConnection connection;
    connection.UseTls({true, path, ""});
    EXPECT_FALSE(connection.Connect("127.0.0.1", 9));
    EXPECT_EQ(connection.closeReason(), CloseReason::kTlsFailed);
    EXPECT_NE(connection.tlsError().find(path), std::string::npos) << connection.tlsError();

    SessionOptions options;
    options.tls = TlsClientOptions{true, path, ""};
    ClientSession session(options);
    EXPECT_FALSE(session.Connect("127.0.0.1", 9));
    EXPECT_EQ(session.lastError(), SessionError::kTlsFailed);
  }
  std::string why;
  EXPECT_TRUE(CheckCaFile(WriteFile("good.pem", local_->certificatePem), &why)) << why;
}

// Messages far larger than a TLS record and than the socket's buffers go
// both ways whole, while each side waits for the other to read.
TEST_F(ClientTlsTest, LargeMessagesCrossInBothDirections) {
  const std::string ca = WriteFile("local.pem", local_->certificatePem);
  Pair(*local_, {true, ca, "127.0.0.1"});
  ASSERT_TRUE(StepUntil([&] { return Settled(); }));
  ASSERT_EQ(client_->state(), ConnectionState::kReady) << client_->tlsError();
  server_->received().clear();

  std::vector<UInt8> up(1500000), down(1200000);
  for (size_t i = 0; i < up.size(); ++i) up[i] = UInt8(i * 7 + (i >> 13));
  for (size_t i = 0; i < down.size(); ++i) down[i] = UInt8(i * 5 + (i >> 11));
  const UInt16 channel = client_->OpenChannel();
  ASSERT_NE(channel, 0);
  ASSERT_TRUE(client_->Send(channel, up.data(), up.size()));
  std::vector<UInt8> block(kBlockHeaderLength, 0);
  block[0] = kDataKind;
  platform::WriteBE16(&block[2], channel);
  platform::WriteBE32(&block[4], UInt32(down.size()));
  block[8] = 1, block[9] = 2, block[10] = 3, block[11] = 4;
  block.insert(block.end(), down.begin(), down.end());
  server_->Queue(block);

  const size_t upTotal = 2 * kBlockHeaderLength + up.size();  // open, data header, payload
  ASSERT_TRUE(StepUntil([&] {
    return client_->QueuedMessages(channel) == 1 && server_->received().size() == upTotal;
  }));
  std::vector<UInt8> message;
  ASSERT_TRUE(client_->TakeMessage(channel, &message));
  EXPECT_TRUE(message == down);
  EXPECT_TRUE(
      std::equal(up.begin(), up.end(), server_->received().begin() + 2 * kBlockHeaderLength));
  EXPECT_EQ(client_->state(), ConnectionState::kReady);
}

// The server goes away while the client writes: the write fails with an
// error the connection reports, and no SIGPIPE ends the program (its default
// action is restored here, so one would end the test).
TEST_F(ClientTlsTest, APeerThatWentAwayIsAnErrorNeverASignal) {
  struct sigaction previous {};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &byDefault, &previous);
  const std::string ca = WriteFile("local.pem", local_->certificatePem);
  Pair(*local_, {true, ca, "127.0.0.1"});
  ASSERT_TRUE(StepUntil([&] { return Settled(); }));
  ASSERT_EQ(client_->state(), ConnectionState::kReady) << client_->tlsError();

  server_->CloseSocket();
  const std::vector<UInt8> payload(300000, 0x5A);
  const UInt16 channel = client_->OpenChannel();
  ASSERT_TRUE(client_->Send(channel, payload.data(), payload.size()));
  for (int i = 0; i < 10 && client_->state() != ConnectionState::kClosed; ++i) client_->Pump(0);
  EXPECT_EQ(client_->state(), ConnectionState::kClosed);
  EXPECT_TRUE(client_->closeReason() == CloseReason::kPeerClosed ||
              client_->closeReason() == CloseReason::kIoError)
      << int(client_->closeReason());
  sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
}  // namespace q7client
