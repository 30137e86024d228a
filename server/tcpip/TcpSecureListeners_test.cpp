// The TCP/IP component over the SSL bundle's sockets, with real OpenSSL
// peers on 127.0.0.1: a TLS-only listener beside the plain one, the one
// listener made secure, the handshake inside the first reads and writes, and
// hostile peers on the TLS port. The component is stepped in the test's
// thread; TLS clients come through a relay (SslTestRelay.h) that carries a
// plain socket of the test over TLS, so the test reads and writes the
// client/server protocol's bytes as they are.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/TestLoopbackPort.h"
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

std::vector<UInt8> SecureHeader(UInt8 kind, UInt16 channel, SInt32 value) {
  std::vector<UInt8> header(kTcpHeaderLength, 0);
  header[0] = kind;
  platform::WriteBE16(header.data() + 2, channel);
  platform::WriteBE32(header.data() + 4, UInt32(value));
  const UInt8 marker[4] = {1, 2, 3, 4};
  std::memcpy(header.data() + 8, marker, 4);
  return header;
}

class TcpSecureListenersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetForTests();
    ASSERT_TRUE(LoadSslBundleFrom(Q7_SSL_BUNDLE_FOLDER));
    folder_ = platform::test::MakeTempFolder("tcpsecure");
    credentials_ = test::MakeTestCredentials();
    ASSERT_FALSE(credentials_.keyPem.empty());
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view line) { log_.emplace_back(line); });
  }
  void TearDown() override {
    for (test::TestRelay* relay : relays_) delete relay;
    for (int fd : clients_) ::close(fd);
    if (context_ != nullptr) {
      Call(kNetCallUnpublish);
      NetComponentCallBlock block = Block(kNetCallDeinitialise);
      TcpComponentEntry(&block, 0);
    }
    platform::SetLogSink(nullptr);
    ResetTcpComponentForTests();
    ResetTcpPeersForTests();
    ResetSocketLayerForTests();
    shell::ResetServerSettingsForTests();
    ResetForTests();
    platform::test::RemoveTempFolder(folder_);
  }

  // The component, initialised with the bundle's Security object and the
  // settings given; the key pair written first when asked.
  void Initialise(const std::string& settings, bool writeCredentials, bool secureConnections) {
    if (writeCredentials) {
      ASSERT_TRUE(test::WriteTestCredentials(credentials_, folder_));
    }
    SetSslCertificatePaths(folder_, secureConnections);
    shell::ParseServerSettings(settings);
    NetComponentCallBlock block = Block(kNetCallInitialise);
    block.optionValue = kNetHostVersion;
    block.stateSecurity = GetSslSecurity();
    TcpComponentEntry(&block, 0);
    ASSERT_EQ(block.result, 0);
    context_ = static_cast<TcpComponentContext*>(block.instance);
  }
  void Publish(const std::string& name) {
    NetComponentCallBlock set = Block(kNetCallSetOption);
    set.optionCode = kNetOptionPort;
    set.optionValue = 0;
    TcpComponentEntry(&set, 0);
    set.optionCode = kNetOptionDiscovery;
    TcpComponentEntry(&set, 0);
    std::vector<unsigned char> pascal(name.size() + 1);
    pascal[0] = UInt8(name.size());
    std::memcpy(pascal.data() + 1, name.data(), name.size());
    NetComponentCallBlock block = Block(kNetCallPublish);
    block.name = pascal.data();
    block.stateSecurity = GetSslSecurity();
    TcpComponentEntry(&block, 0);
    ASSERT_EQ(block.result, 0);
  }

  NetComponentCallBlock Block(int32_t type) {
    NetComponentCallBlock block{};
    block.callType = type;
    block.result = kNetErrNotHandled;
    block.instance = context_;
    return block;
  }
  NetComponentCallBlock Call(int32_t type) {
    NetComponentCallBlock block = Block(type);
    block.state = kNetIdleState;
    TcpComponentEntry(&block, 0);
    return block;
  }

  static UInt16 PortOf(TcpEndpoint* listener) { return EndpointLocalPort(listener); }

  int Track(int fd) {
    if (fd >= 0) clients_.push_back(fd);
    return fd;
  }
  void Close(int fd) {
    std::erase(clients_, fd);
    ::close(fd);
  }
  // A plain socket of the test that the relay carries over TLS to port.
  int ConnectOverTls(UInt16 port, bool oneBytePerWrite = false) {
    UInt16 target = port;
    if (oneBytePerWrite) {
      // The TLS bytes themselves pass one at a time.
      auto* bytes = relays_.emplace_back(new test::TestRelay);
      if (!bytes->Start(port, {false, "", true})) return -1;
      target = bytes->port();
    }
    auto* relay = relays_.emplace_back(new test::TestRelay);
    if (!relay->Start(target, {true, folder_ + "/cert.pem", false})) return -1;
    return Track(test::ConnectLoopbackWithTimeouts(relay->port()));
  }

  // Polls and idles the component until done() holds; each pass waits on
  // the sockets given (or the component's own) for at most 20 ms.
  bool PollUntil(const std::function<bool()>& done, std::vector<int> watched = {},
                 bool step = true) {
    for (int pass = 0; pass < 1000; ++pass) {
      if (step) {
        Call(kNetCallPoll);
        Call(kNetCallIdle);
      }
      if (done()) return true;
      std::vector<pollfd> ready;
      for (int fd : watched) ready.push_back({fd, POLLIN, 0});
      ::poll(ready.data(), ready.size(), 20);
    }
    return false;
  }
  // Reads exactly count bytes of a test socket while stepping the
  // component; false at the end of the stream or the limit.
  bool ReadStepping(int fd, size_t count, std::vector<UInt8>* out) {
    out->clear();
    bool ended = false;
    PollUntil(
        [&] {
          UInt8 buffer[4096];
          while (!ended && out->size() < count) {
            const ssize_t got =
                ::recv(fd, buffer, std::min(sizeof buffer, count - out->size()), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN)) ended = true;
            if (got <= 0) break;
            out->insert(out->end(), buffer, buffer + got);
          }
          return ended || out->size() >= count;
        },
        {fd});
    return out->size() == count;
  }
  // True when the test socket sees the end of its stream (what comes before
  // is dropped).
  bool EndsStepping(int fd) {
    bool ended = false;
    return PollUntil(
        [&] {
          UInt8 buffer[4096];
          for (;;) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) continue;
            ended = got == 0 || errno != EAGAIN;
            return ended;
          }
        },
        {fd});
  }
  bool SendAll(int fd, const std::vector<UInt8>& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
  }
  // The server name of a 72-byte greeting.
  static std::string GreetingName(const std::vector<UInt8>& greeting) {
    return std::string(reinterpret_cast<const char*>(greeting.data() + 9), greeting[8]);
  }
  // Opens channel 5 on a greeted connection and answers the connection id
  // the component hands over (0 when none comes).
  SInt32 OpenChannel(int fd) {
    if (!SendAll(fd, SecureHeader(kTcpHeaderOpen, 5, 0))) return 0;
    SInt32 connection = 0;
    PollUntil(
        [&] {
          NetComponentCallBlock poll = Call(kNetCallPoll);
          if (poll.result == kNetResultDone && poll.connection != 0) connection = poll.connection;
          return connection != 0;
        },
        {fd}, false);
    return connection;
  }
  // 'cryp' of a connection: the result, with the value through *value.
  SInt32 Encrypts(SInt32 connection, SInt32* value) {
    NetComponentCallBlock block = Block(kNetCallGetOption);
    block.optionCode = kNetOptionEncrypts;
    block.connection = connection;
    TcpComponentEntry(&block, 0);
    *value = block.optionValue;
    return block.result;
  }
  int CountPeers() {
    int n = 0;
    for (TcpPeer* peer = context_->firstPeer; peer != nullptr; peer = peer->next) ++n;
    return n;
  }
  bool Logged(const std::string& part) {
    for (const std::string& line : log_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  bool LogHoldsKeyMaterial() {
    for (const std::string& line : log_)
      if (line.find("PRIVATE KEY") != std::string::npos ||
          line.find("BEGIN CERTIFICATE") != std::string::npos)
        return true;
    return false;
  }

  std::string folder_;
  test::TestCredentials credentials_;
  TcpComponentContext* context_ = nullptr;
  std::vector<test::TestRelay*> relays_;
  std::vector<int> clients_;
  std::vector<std::string> log_;
};

// A TLS client on the secure port and a plain client on the plain port are
// served at once: both greeted, the TLS peer's connection reports that the
// component secures it ('cryp' 1, so the handshake's mask is 0) and the plain
// one does not, and a message crosses each connection both ways.
TEST_F(TcpSecureListenersTest, TlsAndPlainPeersAreServedAtOnce) {
  Initialise(
      "secure-client-server-port = " + std::to_string(platform::test::FreeLoopbackPort()) + "\n",
      true, false);
  Publish("Both");
  ASSERT_NE(context_->listener, nullptr);
  ASSERT_NE(context_->secureListener, nullptr) << testing::PrintToString(log_);
  EXPECT_FALSE(EndpointIsSecure(context_->listener));
  EXPECT_TRUE(EndpointIsSecure(context_->secureListener));

  const int tls = ConnectOverTls(PortOf(context_->secureListener));
  const int plain = Track(test::ConnectLoopbackWithTimeouts(PortOf(context_->listener)));
  ASSERT_GE(tls, 0);
  ASSERT_GE(plain, 0);
  struct Row {
    const char* name;
    int fd;
    SInt32 encryptsResult;
  } rows[] = {{"TLS", tls, kNetResultDone}, {"plain", plain, kNetErrFailed}};
  std::vector<SInt32> connections;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<UInt8> greeting;
    ASSERT_TRUE(ReadStepping(row.fd, kTcpGreetingLength, &greeting));
    EXPECT_EQ(platform::ReadBE32(greeting.data()), UInt32(kTcpGreetingLength));
    EXPECT_EQ(GreetingName(greeting), "Both");
    const SInt32 connection = OpenChannel(row.fd);
    ASSERT_NE(connection, 0);
    connections.push_back(connection);
    SInt32 value = -1;
    EXPECT_EQ(Encrypts(connection, &value), row.encryptsResult);
    if (row.encryptsResult == kNetResultDone) {
      EXPECT_EQ(value, 1);
    }
  }
  EXPECT_EQ(CountPeers(), 2);

  // A message each way on both connections, interleaved.
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(rows[i].name);
    const std::string text = std::string("request of ") + rows[i].name;
    std::vector<UInt8> message = SecureHeader(kTcpHeaderData, 5, SInt32(text.size()));
    message.insert(message.end(), text.begin(), text.end());
    ASSERT_TRUE(SendAll(rows[i].fd, message));
    std::vector<char> got(text.size());
    NetComponentCallBlock receive = Block(kNetCallReceive);
    receive.connection = connections[i];
    receive.data = got.data();
    receive.length = SInt32(got.size());
    TcpComponentEntry(&receive, 0);
    ASSERT_TRUE(PollUntil([&] { return receive.result != kNetResultPending; }, {rows[i].fd}));
    EXPECT_EQ(receive.result, kNetResultDone);
    EXPECT_EQ(std::string(got.begin(), got.end()), text);

    const std::string answer = std::string("answer to ") + rows[i].name;
    NetComponentCallBlock send = Block(kNetCallSend);
    send.connection = connections[i];
    send.data = const_cast<char*>(answer.data());
    send.length = SInt32(answer.size());
    TcpComponentEntry(&send, 0);
    ASSERT_TRUE(PollUntil([&] { return send.result != kNetResultPending; }));
    EXPECT_EQ(send.result, kNetResultDone);
    std::vector<UInt8> reply;
    ASSERT_TRUE(ReadStepping(rows[i].fd, kTcpHeaderLength + answer.size(), &reply));
    EXPECT_EQ(reply[0], kTcpHeaderData);
    EXPECT_EQ(std::string(reply.begin() + kTcpHeaderLength, reply.end()), answer);
  }
}

// With secure connections asked for ('eSSL'), the one listener speaks TLS
// and the name the host publishes, '^' in front, is the greeting's.
TEST_F(TcpSecureListenersTest, TheOneListenerSpeaksTlsWhenSecureConnectionsAreOn) {
  Initialise("", true, true);
  Publish("^Secure Base");
  ASSERT_NE(context_->listener, nullptr);
  EXPECT_TRUE(EndpointIsSecure(context_->listener));
  EXPECT_EQ(context_->secureListener, nullptr);
  const int tls = ConnectOverTls(PortOf(context_->listener));
  std::vector<UInt8> greeting;
  ASSERT_TRUE(ReadStepping(tls, kTcpGreetingLength, &greeting));
  EXPECT_EQ(GreetingName(greeting), "^Secure Base");
  SInt32 value = 0;
  EXPECT_EQ(Encrypts(OpenChannel(tls), &value), kNetResultDone);
  EXPECT_EQ(value, 1);
}

// Without a usable key pair the TLS listener is not opened and the log says
// why, never showing key material; the plain listener serves alone. With
// 'eSSL' the one listener cannot be opened at all: it never falls back to
// speaking in the clear.
TEST_F(TcpSecureListenersTest, NoUsableKeyPairLeavesThePlainListenerServing) {
  struct Case {
    const char* name;
    bool writeKey;
    bool mismatched;
    const char* logged;
  } cases[] = {
      {"no key.pem nor cert.pem", false, false, "no private key and certificate"},
      {"a key of another certificate", true, true, "do not belong together"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mismatched) {
      test::TestCredentials other = test::MakeTestCredentials();
      credentials_.keyPem = other.keyPem;
    }
    Initialise(
        "secure-client-server-port = " + std::to_string(platform::test::FreeLoopbackPort()) + "\n",
        c.writeKey, false);
    Publish("Plain Only");
    EXPECT_EQ(context_->secureListener, nullptr);
    ASSERT_NE(context_->listener, nullptr);
    EXPECT_TRUE(Logged(c.logged)) << testing::PrintToString(log_);
    EXPECT_TRUE(Logged("TLS listener on port"));
    EXPECT_FALSE(LogHoldsKeyMaterial());
    const int plain = Track(test::ConnectLoopbackWithTimeouts(PortOf(context_->listener)));
    std::vector<UInt8> greeting;
    ASSERT_TRUE(ReadStepping(plain, kTcpGreetingLength, &greeting));
    EXPECT_EQ(GreetingName(greeting), "Plain Only");
    TearDown();
    SetUp();
  }

  Initialise("", false, true);
  NetComponentCallBlock set = Block(kNetCallSetOption);
  set.optionCode = kNetOptionDiscovery;
  TcpComponentEntry(&set, 0);
  unsigned char name[] = "\x04^Off";
  NetComponentCallBlock publish = Block(kNetCallPublish);
  publish.name = name;
  publish.stateSecurity = GetSslSecurity();
  TcpComponentEntry(&publish, 0);
  EXPECT_EQ(publish.result, -10002);
  EXPECT_EQ(context_->listener, nullptr);
  EXPECT_TRUE(Logged("no private key and certificate"));
}

// The handshake completes when the TLS bytes pass one at a time each way.
TEST_F(TcpSecureListenersTest, HandshakeCompletesOverAOneByteRelay) {
  Initialise("", true, true);
  Publish("^Slow");
  const int tls = ConnectOverTls(PortOf(context_->listener), true);
  std::vector<UInt8> greeting;
  ASSERT_TRUE(ReadStepping(tls, kTcpGreetingLength, &greeting));
  EXPECT_EQ(GreetingName(greeting), "^Slow");
  EXPECT_EQ(relays_.back()->handshakesDone(), 1);
}

// Hostile peers on the TLS port: each ends only its own connection; a TLS
// peer greeted before keeps being served, and the next TLS client is too.
TEST_F(TcpSecureListenersTest, BrokenHandshakesEndOnlyThatPeer) {
  Initialise(
      "secure-client-server-port = " + std::to_string(platform::test::FreeLoopbackPort()) + "\n",
      true, false);
  Publish("Hostile");
  ASSERT_NE(context_->secureListener, nullptr);
  const UInt16 port = PortOf(context_->secureListener);
  const std::vector<UInt8> hello = test::TestClientHello();
  ASSERT_GT(hello.size(), 40u);

  const int steady = ConnectOverTls(port);
  std::vector<UInt8> greeting;
  ASSERT_TRUE(ReadStepping(steady, kTcpGreetingLength, &greeting));
  const SInt32 steadyConnection = OpenChannel(steady);
  ASSERT_NE(steadyConnection, 0);

  struct Row {
    const char* name;
    std::vector<UInt8> bytes;
    bool closeAfter;  // the client closes after sending (else the server ends it)
  } rows[] = {
      {"a plain client/server peer", SecureHeader(kTcpHeaderOpen, 1, 0), false},
      {"an HTTP request",
       {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '0', '\r', '\n', '\r',
        '\n'},
       false},
      {"garbage instead of a hello", std::vector<UInt8>(300, 0xA5), false},
      {"a hello cut short, then closed",
       std::vector<UInt8>(hello.begin(), hello.begin() + hello.size() / 2), true},
      {"a whole hello, dropped mid-handshake", hello, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int peer = Track(test::ConnectLoopbackWithTimeouts(port));
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(PollUntil([&] { return CountPeers() == 2; }));
    ASSERT_TRUE(SendAll(peer, row.bytes));
    if (row.closeAfter) {
      // The server's first flight, when it answers, is read before the drop.
      PollUntil([&] {
        pollfd ready{peer, POLLIN, 0};
        return ::poll(&ready, 1, 0) == 1 || row.bytes.size() < hello.size();
      });
      Close(peer);
    } else {
      EXPECT_TRUE(EndsStepping(peer));
    }
    EXPECT_TRUE(PollUntil([&] { return CountPeers() == 1; })) << "only the hostile peer ends";

    // The steady TLS peer still sends and is answered.
    const std::string answer = "still here";
    NetComponentCallBlock send = Block(kNetCallSend);
    send.connection = steadyConnection;
    send.data = const_cast<char*>(answer.data());
    send.length = SInt32(answer.size());
    TcpComponentEntry(&send, 0);
    ASSERT_TRUE(PollUntil([&] { return send.result != kNetResultPending; }));
    EXPECT_EQ(send.result, kNetResultDone);
    std::vector<UInt8> reply;
    ASSERT_TRUE(ReadStepping(steady, kTcpHeaderLength + answer.size(), &reply));

    // And the next TLS client is greeted.
    const int next = ConnectOverTls(port);
    ASSERT_TRUE(ReadStepping(next, kTcpGreetingLength, &greeting));
    EXPECT_EQ(GreetingName(greeting), "Hostile");
    Close(next);
    EXPECT_TRUE(PollUntil([&] { return CountPeers() == 1; }));
  }
}

// Decrypted bytes waiting inside a TLS socket leave its descriptor quiet:
// the idle call reports activity while any wait, so that the event wait does
// not sleep on them, and reports none once they are taken.
TEST_F(TcpSecureListenersTest, PendingDecryptedBytesKeepTheServerAwake) {
  Initialise("", true, false);
  TcpEndpoint* listener = NewTcpEndpoint();
  ASSERT_EQ(EndpointCreateSocket(listener, kTcpFamilyInet, kTcpSocketListen,
                                 kTcpProtocolSecureClient, GetSslSecurity()),
            0);
  ASSERT_EQ(EndpointBindAndListen(listener, 0, 0x7F000001), 0);
  const int tls = ConnectOverTls(EndpointLocalPort(listener));
  TcpEndpoint* accepted = nullptr;
  for (int i = 0; i < 1000 && accepted == nullptr; ++i) {
    ASSERT_EQ(EndpointAccept(listener, &accepted, nullptr, nullptr, nullptr), 0);
    pollfd ready{EndpointDescriptor(listener), POLLIN, 0};
    if (accepted == nullptr) ::poll(&ready, 1, 20);
  }
  ASSERT_NE(accepted, nullptr);
  EXPECT_TRUE(accepted->socket->connected) << "an accepted socket has both marks";

  ASSERT_TRUE(SendAll(tls, std::vector<UInt8>(100, 'p')));
  SecureSocket* secure = accepted->socket->secureSocket;
  UInt8 first = 0;
  // The handshake runs inside these receives; one byte is taken of the
  // record, 99 stay inside the socket.
  for (int i = 0; i < 1000 && secure->ops->receive(secure, &first, 1) != 1; ++i) {
    pollfd ready{EndpointDescriptor(accepted), POLLIN, 0};
    ::poll(&ready, 1, 20);
  }
  EXPECT_EQ(first, 'p');
  EXPECT_EQ(EndpointSecurePending(accepted), 99);
  pollfd quiet{EndpointDescriptor(accepted), POLLIN, 0};
  EXPECT_EQ(::poll(&quiet, 1, 0), 0) << "the descriptor shows nothing";
  EXPECT_TRUE(AnyEndpointHasSecurePending());
  EXPECT_EQ(Call(kNetCallIdle).state, kNetActivityState);

  std::vector<UInt8> rest(99);
  EXPECT_EQ(EndpointReceiveExactly(accepted, rest.data(), 99), kSocketDone);
  EXPECT_EQ(rest, std::vector<UInt8>(99, 'p'));
  EXPECT_FALSE(AnyEndpointHasSecurePending());
  EXPECT_EQ(Call(kNetCallIdle).state, 0);
  DisposeTcpEndpoint(accepted);
  DisposeTcpEndpoint(listener);
}

}  // namespace
}  // namespace server
