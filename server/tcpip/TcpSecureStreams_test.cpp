// Secure web streams of the TCP/IP component over the SSL bundle, with real
// OpenSSL peers on 127.0.0.1: the secure web listener serving a TLS client
// over HTTP, and outgoing streams secured at their opening (call type 33) or
// afterwards (call type 34), which check the server's certificate.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/TestTempFolder.h"
#include "server/clients/ResetForTests.h"
#include "server/clients/SslBundle.h"
#include "server/clients/SslTestCredentials.h"
#include "server/clients/SslTestRelay.h"
#include "server/tcpip/TcpComponent.h"
#include "server/tcpip/TcpPeers.h"
#include "shell/ServerSettings.h"

namespace server {
namespace {

constexpr UInt32 kSecureStreamLoopback = 0x7F000001;

class TcpSecureStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetForTests();
    ASSERT_TRUE(LoadSslBundleFrom(Q7_SSL_BUNDLE_FOLDER));
    security_ = GetSslSecurity();
    folder_ = platform::test::MakeTempFolder("tcpsecurestreams");
    credentials_ = test::MakeTestCredentials();
    ASSERT_TRUE(test::WriteTestCredentials(credentials_, folder_));
    SetSslCertificatePaths(folder_, false);
    NetComponentCallBlock block = Block(kNetCallInitialise);
    block.marker = kNetInitMarker;
    block.optionValue = kNetHostVersion;
    block.stateSecurity = security_;
    TcpComponentEntry(&block, 0);
    ASSERT_EQ(block.result, 0);
    context_ = static_cast<TcpComponentContext*>(block.instance);
  }
  void TearDown() override {
    relays_.clear();
    for (int fd : fds_) ::close(fd);
    for (SecureSocket* s : serverSockets_) security_->ReleaseSecureSocket(s);
    if (context_ != nullptr) {
      NetComponentCallBlock stop = Block(kNetCallStopWebListeners);
      TcpComponentEntry(&stop, 0);
      NetComponentCallBlock block = Block(kNetCallDeinitialise);
      TcpComponentEntry(&block, 0);
    }
    ResetTcpComponentForTests();
    ResetTcpPeersForTests();
    ResetSocketLayerForTests();
    shell::ResetServerSettingsForTests();
    ResetForTests();
    platform::test::RemoveTempFolder(folder_);
  }

  NetComponentCallBlock Block(int32_t type, SInt32 connection = 0) {
    NetComponentCallBlock block{};
    block.callType = type;
    block.result = kNetErrNotHandled;
    block.instance = context_;
    block.connection = connection;
    return block;
  }
  void SetOption(SInt32 code, SInt32 value) {
    NetComponentCallBlock block = Block(kNetCallSetOption);
    block.optionCode = code;
    block.optionValue = value;
    TcpComponentEntry(&block, 0);
    ASSERT_EQ(block.result, 0);
  }
  // Polls the streams (and runs the extra step) until done() holds.
  bool StepUntil(const std::function<bool()>& done, const std::function<void()>& step = {}) {
    for (int pass = 0; pass < 1000; ++pass) {
      NetComponentCallBlock poll = Block(kNetCallPollStreams);
      poll.state = kNetIdleState;
      TcpComponentEntry(&poll, 0);
      if (step) step();
      if (done()) return true;
      ::poll(nullptr, 0, 5);
    }
    return false;
  }
  SInt32 StreamSecurity(SInt32 connection) {
    NetComponentCallBlock block = Block(kNetCallStreamSecurity, connection);
    TcpComponentEntry(&block, 0);
    return block.optionValue;
  }

  // A TLS listener of the test (the bundle's own, with the test's pair)
  // whose accepted socket the steps drive; bytes it received go to
  // received_.
  UInt16 ListenSecurely() {
    listener_ = security_->MakeSecureSocket();
    serverSockets_.push_back(listener_);
    EXPECT_EQ(listener_->ops->bind(listener_, kSecureStreamLoopback, 0), 0);
    EXPECT_EQ(listener_->ops->listen(listener_, credentials_.keyPem.c_str(),
                                     credentials_.certificatePem.c_str(), kSslListenBacklog),
              0);
    sockaddr_in where{};
    socklen_t length = sizeof where;
    getsockname(listener_->ops->descriptor(listener_), reinterpret_cast<sockaddr*>(&where),
                &length);
    return ntohs(where.sin_port);
  }
  void StepServer() {
    if (accepted_ == nullptr) {
      accepted_ = listener_->ops->accept(listener_);
      if (accepted_ != nullptr) serverSockets_.push_back(accepted_);
    }
    if (accepted_ == nullptr) return;
    char buffer[256];
    const long got = accepted_->ops->receive(accepted_, buffer, sizeof buffer);
    if (got > 0) received_.append(buffer, size_t(got));
  }

  Security* security_ = nullptr;
  std::string folder_;
  test::TestCredentials credentials_;
  TcpComponentContext* context_ = nullptr;
  std::vector<std::unique_ptr<test::TestRelay>> relays_;
  std::vector<int> fds_;
  SecureSocket* listener_ = nullptr;
  SecureSocket* accepted_ = nullptr;
  std::vector<SecureSocket*> serverSockets_;
  std::string received_;
};

// The secure web listener opens beside the plain one, with the web pair; a
// TLS client's request is read and answered through it, and its stream
// reports itself secure (call type 24), the plain listener's not.
TEST_F(TcpSecureStreamsTest, TheSecureWebListenerServesATlsClient) {
  SetSecureWebListenerSwitch(true);
  SetOption(kNetOptionWebPort, 0);
  SetOption(kNetOptionSecureWebPort, 0);
  SetOption(kNetOptionWebAddress, SInt32(kSecureStreamLoopback));
  NetComponentCallBlock start = Block(kNetCallStartWebListeners);
  start.stateSecurity = security_;
  TcpComponentEntry(&start, 0);
  ASSERT_EQ(start.result, 0);
  ASSERT_EQ(start.secondResult, 0);
  ASSERT_NE(context_->secureWebListener, nullptr);
  EXPECT_TRUE(EndpointIsSecure(context_->secureWebListener));
  EXPECT_FALSE(EndpointIsSecure(context_->webListener));

  auto& relay = relays_.emplace_back(std::make_unique<test::TestRelay>());
  ASSERT_TRUE(relay->Start(EndpointLocalPort(context_->secureWebListener),
                           {true, folder_ + "/cert.pem", false}));
  const int client = test::ConnectLoopbackWithTimeouts(relay->port());
  fds_.push_back(client);
  const std::string request = "GET / HTTP/1.0\r\n\r\n";
  ASSERT_EQ(::send(client, request.data(), request.size(), 0), ssize_t(request.size()));

  SInt32 stream = 0;
  for (int pass = 0; pass < 1000 && stream == 0; ++pass) {
    NetComponentCallBlock accept = Block(kNetCallAcceptStream);
    TcpComponentEntry(&accept, 0);
    stream = SInt32(accept.connection);
    if (stream == 0) ::poll(nullptr, 0, 5);
  }
  ASSERT_NE(stream, 0);
  EXPECT_EQ(StreamSecurity(stream), 1);

  std::vector<char> line(kEndpointBufferSize);
  NetComponentCallBlock read = Block(kNetCallReadStream, stream);
  read.data = line.data();
  read.length = 0;
  TcpComponentEntry(&read, 0);
  ASSERT_TRUE(StepUntil([&] { return read.result != kNetResultPending; }));
  ASSERT_EQ(read.result, 0);
  EXPECT_EQ(std::string(line.data(), size_t(read.length)), "GET / HTTP/1.0\r\n");

  const std::string answer = "HTTP/1.0 200 OK\r\n\r\nsecure";
  NetComponentCallBlock write = Block(kNetCallWriteStream, stream);
  write.data = const_cast<char*>(answer.data());
  write.length = SInt32(answer.size());
  TcpComponentEntry(&write, 0);
  ASSERT_TRUE(StepUntil([&] { return write.result != kNetResultPending; }));
  EXPECT_EQ(write.result, 0);
  std::string got(answer.size(), '\0');
  size_t at = 0;
  while (at < got.size()) {
    const ssize_t n = ::recv(client, got.data() + at, got.size() - at, 0);
    if (n <= 0) break;
    at += size_t(n);
  }
  EXPECT_EQ(got, answer);
}

// An outgoing stream secured at its opening (33) or afterwards (34) checks
// the server's certificate against the system's store and the tls-ca-file
// setting's file: trusted, its bytes go out inside TLS; not trusted, the
// stream ends with -10002 at its first write.
TEST_F(TcpSecureStreamsTest, SecureOutgoingStreamsVerifyTheServer) {
  test::TestCredentials other = test::MakeTestCredentials();
  const std::string otherCertificate = folder_ + "/other.pem";
  {
    std::ofstream out(otherCertificate);
    out << other.certificatePem;
  }
  struct Row {
    const char* name;
    bool secureAtOpening;  // 33 with the Security object, else 33 plain then 34
    std::string caFile;
    bool trusted;
  } rows[] = {
      {"33, the CA file names the certificate", true, folder_ + "/cert.pem", true},
      {"33, the system's store alone", true, "", false},
      {"33, a CA file of another certificate", true, otherCertificate, false},
      {"34, the CA file names the certificate", false, folder_ + "/cert.pem", true},
      {"34, the system's store alone", false, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    accepted_ = nullptr;
    received_.clear();
    TcpSettings().tlsCaFile = row.caFile;
    const UInt16 port = ListenSecurely();
    TcpAddress* address = NewTcpAddress(kSecureStreamLoopback, port);
    NetComponentCallBlock open = Block(kNetCallOpenStream);
    open.address = reinterpret_cast<intptr_t>(address);
    if (row.secureAtOpening) open.stateSecurity = security_;
    TcpComponentEntry(&open, 0);
    const SInt32 stream = SInt32(open.connection);
    ASSERT_NE(stream, 0);
    ASSERT_TRUE(StepUntil([&] { return open.result != kNetResultPending; }, [&] { StepServer(); }));
    ASSERT_EQ(open.result, 0);
    delete address;
    if (!row.secureAtOpening) {
      EXPECT_EQ(StreamSecurity(stream), 0);
      NetComponentCallBlock secure = Block(kNetCallMakeSecure, stream);
      secure.stateSecurity = security_;
      TcpComponentEntry(&secure, 0);
      ASSERT_EQ(secure.result, 0);
    }
    EXPECT_EQ(StreamSecurity(stream), 1);

    const std::string text = "ping";
    NetComponentCallBlock write = Block(kNetCallWriteStream, stream);
    write.data = const_cast<char*>(text.data());
    write.length = SInt32(text.size());
    TcpComponentEntry(&write, 0);
    ASSERT_TRUE(
        StepUntil([&] { return write.result != kNetResultPending; }, [&] { StepServer(); }));
    if (row.trusted) {
      EXPECT_EQ(write.result, 0);
      EXPECT_TRUE(StepUntil([&] { return received_ == text; }, [&] { StepServer(); }));
      NetComponentCallBlock close = Block(kNetCallCloseStream, stream);
      TcpComponentEntry(&close, 0);
    } else {
      EXPECT_EQ(write.result, kNetErrConnectionFailed);
      EXPECT_EQ(received_, "") << "nothing crossed in the clear";
      NetComponentCallBlock gone = Block(kNetCallStreamSecurity, stream);
      TcpComponentEntry(&gone, 0);
      EXPECT_EQ(gone.result, kNetResultPending) << "the stream has ended";
    }
  }
}

}  // namespace
}  // namespace server
