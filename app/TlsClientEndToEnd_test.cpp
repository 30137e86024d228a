// The client library and q7cli over TLS against the real q7server serving
// the sample, through the server's own TLS listener (a throwaway key and
// self-signed certificate for 127.0.0.1 beside the sample) next to its plain
// one.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SecureServerForTests.h"
#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "client/DataRequests.h"
#include "client/TlsClientStream.h"
#include "platform/TestTempFolder.h"

namespace {

// Stores a customer, makes it current and reads its fields back: bodies
// and answers both ways, the notes as long as the caller likes.
void TlsClientStoreAndReadBack(q7client::ClientSession& session, SInt32 id, const std::string& name,
                               const std::string& notes) {
  const SInt32 record =
      apptest::StoreSampleRecord(session, apptest::kSampleCustomers,
                                 {{1, q7client::IntegerValue(q7client::kFieldLongint, id)},
                                  {2, q7client::AlphaValue(name)},
                                  {6, q7client::BytesValue(q7client::kFieldText, notes)}});
  ASSERT_GE(record, 0);
  q7client::Reply reply;
  ASSERT_TRUE(
      session.Request(3, q7client::LoadRecordBody(record, apptest::kSampleCustomers), &reply));
  ASSERT_EQ(reply.code(), 0);
  const SInt16 table = apptest::kSampleCustomers;
  ASSERT_TRUE(session.Request(
      64, q7client::RelatedFieldsBody(table, {{table, 1}, {table, 2}, {table, 6}}), &reply));
  ASSERT_EQ(reply.code(), 0);
  std::vector<q7client::FieldValue> values;
  ASSERT_TRUE(q7client::ParseItemsWithOffsets(reply.data, 3, &values));
  EXPECT_EQ(values[0], q7client::IntegerValue(q7client::kFieldLongint, id));
  EXPECT_EQ(values[1], q7client::AlphaValue(name));
  EXPECT_TRUE(values[2] == q7client::BytesValue(q7client::kFieldText, notes))
      << "the notes came back changed (" << values[2].text.size() << " bytes)";
}

class TlsClientEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ =
        std::make_unique<apptest::SecureListenerServer>(true, apptest::HarnessDatabase::kSample);
    ASSERT_TRUE(server_->fixture().ok()) << "no copy of the sample with a key pair";
    ASSERT_FALSE(server_->fixture().credentials().certificatePem.empty())
        << "OpenSSL made no test certificate";
    ASSERT_TRUE(server_->Start());
    harness_ = &server_->harness();
    securePort_ = server_->securePort();
    dir_ = platform::test::MakeTempFolder("q7tlsclient.");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    harness_ = nullptr;
    server_.reset();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
  }

  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    chmod(path.c_str(), 0600);
    return path;
  }

  // The server's certificate, which the client trusts.
  std::string caFile() const { return server_->fixture().certificateFile(); }
  const server::test::TestCredentials& credentials() const {
    return server_->fixture().credentials();
  }

  std::unique_ptr<apptest::SecureListenerServer> server_;
  apptest::ServerHarness* harness_ = nullptr;
  UInt16 securePort_ = 0;
  std::string dir_;
};

// A TLS session and a plain one, open together, each storing and reading
// back records in turn; the TLS one with notes that span several TLS
// records each way.
TEST_F(TlsClientEndToEndTest, ATlsSessionAndAPlainOneAreServedTogether) {
  std::unique_ptr<q7client::ClientSession> secure;
  q7client::HandshakeAnswer secureAnswer;
  ASSERT_TRUE(apptest::OpenTlsSession(securePort_, caFile(), "Designer",
                                      apptest::SampleUserPassword("Designer"), &secure,
                                      &secureAnswer))
      << harness_->server().output();
  auto plain = harness_->ConnectAs("Designer");
  ASSERT_TRUE(plain->loggedIn());
  ASSERT_TRUE(secure->connection()->secure());
  EXPECT_FALSE(plain->connection()->secure());
  EXPECT_EQ(secure->connection()->tlsFingerprint(),
            q7client::FingerprintText(credentials().fingerprint, 32));
  // The server's TLS listener answers mask 0: the secure session goes
  // unmasked, the plain one keeps its mask.
  EXPECT_EQ(secureAnswer.mask, 0u);
  EXPECT_EQ(secure->mask(), 0u);
  EXPECT_NE(plain->mask(), 0u);

  std::string notes(30000, ' ');
  for (size_t i = 0; i < notes.size(); ++i) notes[i] = char('a' + (i * 7 + i / 97) % 26);
  TlsClientStoreAndReadBack(*secure, 7001, "Over TLS", notes);
  TlsClientStoreAndReadBack(*plain, 7002, "In plain", "short notes");
  TlsClientStoreAndReadBack(*secure, 7003, "Over TLS again", notes.substr(0, 20000));
  TlsClientStoreAndReadBack(*plain, 7004, "In plain again", notes);

  EXPECT_TRUE(secure->Close());
  EXPECT_TRUE(plain->Close());
}

// q7cli --tls as a person runs it: verified against a CA file, unverified
// with the fingerprint shown, and refused with a message that says why
// (the certificate, the name, a port without TLS, a CA file without a
// certificate), each within the client's time limit.
TEST_F(TlsClientEndToEndTest, Q7cliOverTls) {
  const std::string password = WriteFile("clerk", "clerk\n");
  const std::string tlsPort = std::to_string(securePort_);
  const std::string plainPort = std::to_string(harness_->port());
  const std::string fingerprint = q7client::FingerprintText(credentials().fingerprint, 32);
  const std::string caFile = this->caFile();
  const std::string noCertificate = WriteFile("garbage.pem", "no certificate here\n");
  struct Case {
    const char* what;
    std::vector<std::string> options;
    int exit;
    std::vector<std::string> errParts;
  };
  const Case kCases[] = {
      {"a port without TLS",
       {"--port", plainPort, "--tls", "--ca", caFile},
       3,
       {"the TLS handshake failed (127.0.0.1 port " + plainPort + ")", "TLS port"}},
      {"verified by the CA file", {"--port", tlsPort, "--tls", "--ca", caFile}, 0, {}},
      {"not verified",
       {"--port", tlsPort, "--tls", "--insecure"},
       0,
       {"not verified (--insecure)", "fingerprint: " + fingerprint + "\n"}},
      {"the system's store alone",
       {"--port", tlsPort, "--tls"},
       3,
       {"certificate verification failed", "fingerprint: " + fingerprint + "\n", "--ca FILE"}},
      {"a host name the certificate lacks",
       {"--host", "localhost", "--port", tlsPort, "--tls", "--ca", caFile},
       3,
       {"certificate verification failed (localhost port", "mismatch"}},
      {"a CA file without a certificate",
       {"--port", tlsPort, "--tls", "--ca", noCertificate},
       2,
       {"the CA file " + noCertificate + " cannot be read"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.options;
    for (const char* more : {"--user", "Clerk", "--password-file", password.c_str(), "login"})
      args.push_back(more);
    const apptest::CliOutcome run = apptest::RunQ7cli(args);
    EXPECT_EQ(run.exit, c.exit) << run.err;
    for (const std::string& part : c.errParts)
      EXPECT_NE(run.err.find(part), std::string::npos) << part << " in\n" << run.err;
    if (c.exit == 0) {
      EXPECT_NE(run.out.find("user: Clerk\n"), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out, "");
    }
  }
  // The hello sent to the plain port disturbed nobody.
  auto plain = harness_->ConnectAs("Clerk");
  EXPECT_TRUE(plain->loggedIn());
}

// A client that starts no TLS handshake on the TLS port waits for a
// greeting that comes only after one: the server closes it once the
// handshake time-out passes (1 s here, 10 by default), and q7cli, told no
// greeting, says that the port may want --tls. A client whose handshake
// finished is not touched by the time-out.
TEST(TlsHandshakeTimeoutTest, AClientThatStartsNoHandshakeIsClosedAndQ7cliSaysWhy) {
  apptest::SecureListenerServer server(true, apptest::HarnessDatabase::kSample,
                                       "tls-handshake-timeout = 1\n");
  ASSERT_TRUE(server.fixture().ok());
  ASSERT_TRUE(server.Start());
  std::unique_ptr<q7client::ClientSession> secure;
  ASSERT_TRUE(apptest::OpenTlsSession(server.securePort(), server.fixture().certificateFile(),
                                      "Clerk", apptest::SampleUserPassword("Clerk"), &secure));

  // A socket that connects and says nothing: the server ends it, sending
  // nothing first. The wait's limit only keeps a broken server from
  // hanging the suite.
  const int silent = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.securePort());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  pollfd ready{silent, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 60000), 1) << "the server kept the silent connection open";
  char byte = 0;
  EXPECT_LE(recv(silent, &byte, 1, 0), 0) << "the server sent something to a silent client";
  close(silent);
  EXPECT_TRUE(server.harness().server().WaitFor("no TLS handshake within 1 s: connection closed"))
      << server.harness().server().output();

  const std::string password = server.harness().folder() + "/password-clerk";
  std::ofstream(password) << "clerk\n";
  chmod(password.c_str(), 0600);
  const apptest::CliOutcome plain =
      apptest::RunQ7cli({"--port", std::to_string(server.securePort()), "--user", "Clerk",
                         "--password-file", password, "login"});
  EXPECT_EQ(plain.exit, 3) << plain.err;
  EXPECT_EQ(plain.out, "");
  EXPECT_NE(plain.err.find("the server sent no greeting"), std::string::npos) << plain.err;
  EXPECT_NE(plain.err.find("needs --tls"), std::string::npos) << plain.err;

  // Past the time-out, the session that shook hands at once still works.
  EXPECT_TRUE(apptest::ProtocolCheckAnswered(*secure));
  EXPECT_TRUE(secure->Close());
  EXPECT_TRUE(server.harness().StopWithInterrupt());
}

}  // namespace
