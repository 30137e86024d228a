// The client end against the server's own: a ClientConnection on 127.0.0.1
// talks to the built-in TCP/IP component through the network host, on the
// scheduler's virtual clock. A listener process of the test takes the
// channels that the main loop's poll hands over and answers on them with the
// host's calls, sleeping on each call's result word until a later idle or
// poll call of the main loop ends it. The two ends share no code but the
// byte-order accessors, so each checks the other.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ClientConnection.h"
#include "client/ClientSession.h"
#include "platform/Log.h"
#include "platform/ProcessGlobals.h"
#include "platform/TestLoopbackPort.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/ResetForTests.h"
#include "server/tcpip/Discovery.h"
#include "server/tcpip/SocketLayer.h"
#include "server/tcpip/TcpComponent.h"
#include "server/tcpip/TcpPeers.h"
#include "shell/ProcessTable.h"
#include "shell/ServerSettings.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace q7client {
namespace {

using Bytes = std::vector<UInt8>;

const unsigned char kServerName[] = "\x0CQ7 Test Base";

using platform::test::FreeLoopbackPort;

Bytes Pattern(size_t length, UInt8 seed) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = UInt8(seed + i * 7);
  return bytes;
}

class TransportEndToEndTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    server::ResetForTests();
    platform::SetLogSink([this](platform::LogLevel, std::string_view m) {
      log_ += m;
      log_ += '\n';
    });
    port_ = FreeLoopbackPort();
    ASSERT_NE(port_, 0);
  }

  void TearDown() override {
    client_.reset();
    server::UnloadNetComponents();
    server::ResetForTests();
    server::ResetTcpPeersForTests();
    server::ResetTcpComponentForTests();
    server::ResetDiscoveryForTests();
    server::ResetSocketLayerForTests();
    shell::ResetServerSettingsForTests();
    platform::SetLogSink(nullptr);
    SchedulerFixture::TearDown();
  }

  // The server as start-up makes it: the built-in component registered
  // through the host, published on our port, the host in the main loop.
  // `keepaliveSeconds` is the 'time' option (0: no keepalive).
  void StartServer(SInt32 keepaliveSeconds = 0) {
    ASSERT_TRUE(server::LoadNetComponents(server::TcpComponentEntry));
    ASSERT_EQ(server::GetNetComponentKey(1), server::kTcpComponentKey);
    ASSERT_EQ(server::SetNetComponentsTimeout(keepaliveSeconds), noErr);
    // The free port was released before the listener binds it, so another
    // program may have taken it meanwhile: take another one then.
    OSErr listening = noErr;
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (attempt > 0) port_ = FreeLoopbackPort();
      listening = server::SetNetPort(port_);
      if (listening == noErr) listening = server::PublishServer(kServerName, 1);
      if (listening == noErr) break;
    }
    ASSERT_EQ(listening, noErr) << log_;
    server::InstallNetworkHost();
  }

  void ConnectClient() {
    client_ = std::make_unique<ClientConnection>();
    ASSERT_TRUE(client_->Connect("127.0.0.1", port_));
    ASSERT_TRUE(RunUntil([&] { return client_->state() == ConnectionState::kReady; })) << log_;
    EXPECT_EQ(client_->serverName(), "Q7 Test Base");
  }

  // The listener process: runs `body` with a client context of its own,
  // and takes the connections the main loop delivers to it.
  void StartListener(std::function<void()> body) {
    platform::gProcessGlobals.processContext = &context_;
    const SInt16 n = shell::NewProcessEntry(
        [this, body = std::move(body)] {
          context_.processNumber = shell::GetCurrentProcessNumber();
          body();
          listenerDone_ = true;
          for (;;) shell::YieldToMainFiber();
        },
        1, 0, 0);
    platform::gProcessGlobals.processContext = nullptr;
    shell::Scheduler().serverListener.process = n;
  }
  // Inside the listener: the next channel a client opened.
  static SInt32 TakeConnection() {
    shell::ServerListenerHandOff& listener = shell::Scheduler().serverListener;
    while (!listener.delivered) shell::YieldToMainFiber();
    listener.delivered = 0;
    return listener.deliveredConnection;
  }

  // Main-loop passes, a tick apart, with the client pumped between them,
  // until `done` holds; false when it never does.
  bool RunUntil(const std::function<bool()>& done, int passes = 2000, bool pumpClient = true) {
    for (int i = 0; i < passes; ++i) {
      if (done()) return true;
      clock_.AdvanceTicks(1);
      shell::RunMainLoopPass(1);
      if (pumpClient && client_) client_->Pump(0);
    }
    return done();
  }

  Bytes Take(UInt16 channel) {
    Bytes message;
    EXPECT_TRUE(client_->TakeMessage(channel, &message));
    return message;
  }

  UInt16 port_ = 0;
  std::unique_ptr<ClientConnection> client_;
  shell::taskuser context_;
  bool listenerDone_ = false;
  std::string log_;
};

TEST_F(TransportEndToEndTest, WholeMessagesBothWaysOnChannelsTheClientOpens) {
  StartServer();

  const Bytes body = Pattern(5000, 3);

  struct Seen {
    OSErr newerReceive = 1, olderHeader = 1, olderBody = 1, replies = 1, afterClose = 1, close = 1;
    Bytes newerBytes = Bytes(10), olderHeaderBytes = Bytes(6), olderBodyBytes = Bytes(5000);
  } seen;
  const Bytes bigReply = Pattern(7000, 11);
  StartListener([&] {
    const SInt32 first = TakeConnection();
    const SInt32 second = TakeConnection();
    seen.newerReceive = server::ReceiveClientData(first, seen.newerBytes.data(), 10, 1);
    // A short reply header leaves with the body that follows it.
    OSErr replies = server::SendClientDataContinued(first, "reply:", 6, 1);
    if (replies == noErr) replies = server::SendClientData(first, "twenty bytes of body", 20, 1);
    seen.olderHeader = server::ReceiveClientData(second, seen.olderHeaderBytes.data(), 6, 1);
    seen.olderBody = server::ReceiveClientData(second, seen.olderBodyBytes.data(), 5000, 1);
    if (replies == noErr) replies = server::SendClientData(second, bigReply.data(), 7000, 1);
    seen.replies = replies;
    // The client closes this channel while the receive waits.
    UInt8 more[4];
    seen.afterClose = server::ReceiveClientData(second, more, 4, 1);
    seen.close = server::CloseClientConnection(second, 1);
  });
  // The main loop accepts clients only while a listener waits for them.
  ConnectClient();
  // Two channels; the server takes the newer one first. The request on the
  // older one is a header and a body longer than one server write.
  const UInt16 older = client_->OpenChannel();
  const UInt16 newer = client_->OpenChannel();
  ASSERT_TRUE(client_->Send(older, "header", 6));
  ASSERT_TRUE(client_->Send(older, body.data(), body.size()));
  ASSERT_TRUE(client_->Send(newer, "0123456789", 10));
  ASSERT_TRUE(RunUntil([&] { return client_->QueuedMessages(older) == 1; })) << log_;
  EXPECT_EQ(seen.newerReceive, noErr);
  EXPECT_EQ(seen.newerBytes, Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
  EXPECT_EQ(seen.olderHeader, noErr);
  EXPECT_EQ(seen.olderHeaderBytes, Bytes({'h', 'e', 'a', 'd', 'e', 'r'}));
  EXPECT_EQ(seen.olderBody, noErr);
  EXPECT_EQ(seen.olderBodyBytes, body);
  EXPECT_EQ(seen.replies, noErr);
  ASSERT_EQ(client_->QueuedMessages(newer), 2u);
  EXPECT_EQ(Take(newer), Bytes({'r', 'e', 'p', 'l', 'y', ':'}));
  EXPECT_EQ(Take(newer).size(), 20u);
  EXPECT_EQ(Take(older), bigReply);

  ASSERT_TRUE(client_->CloseChannel(older));
  ASSERT_TRUE(RunUntil([&] { return listenerDone_; })) << log_;
  EXPECT_EQ(seen.afterClose, kNetErrChannelClosed);
  EXPECT_EQ(seen.close, noErr);
  EXPECT_EQ(context_.connectionLost, 1) << "a failed receive ends the request loop";
  EXPECT_TRUE(client_->ChannelOpen(newer));
  EXPECT_EQ(client_->state(), ConnectionState::kReady);
}

// The session's own connect over real sockets, against a listener of the
// test that speaks the server's half by hand: the status word, the
// handshake's answer, then a masked request and reply. The session waits
// through its waiter, which steps the server and pumps the client in turn.
TEST_F(TransportEndToEndTest, ASessionConnectsShakesHandsAndMasksOverTheNetwork) {
  StartServer();
  struct Seen {
    Bytes handshakeHeader = Bytes(6), handshakeBody = Bytes(129);
    Bytes requestHeader = Bytes(6), requestBody = Bytes(5);
    OSErr last = 1;
  } seen;
  StartListener([&] {
    const SInt32 connection = TakeConnection();
    const UInt8 accepted[2] = {0, 0};
    OSErr err = server::SendClientData(connection, accepted, 2, 1);
    if (err == noErr)
      err = server::ReceiveClientData(connection, seen.handshakeHeader.data(), 6, 1);
    if (err == noErr)
      err = server::ReceiveClientData(connection, seen.handshakeBody.data(), 129, 1);
    const UInt8 answer[6 + 16] = {0,    0,    0,    0,    0,    16,   0,    0,    0xF0, 0x01, 0x08,
                                  0x05, 0xF0, 0x01, 0x08, 0x05, 0x0F, 0x00, 0xFF, 0x01, 0,    0};
    if (err == noErr) err = server::SendClientDataContinued(connection, answer, 6, 1);
    if (err == noErr) err = server::SendClientData(connection, answer + 6, 16, 1);
    if (err == noErr) err = server::ReceiveClientData(connection, seen.requestHeader.data(), 6, 1);
    if (err == noErr) err = server::ReceiveClientData(connection, seen.requestBody.data(), 5, 1);
    // Data 01 02 03 04 05 masked with 0F 00 FF 01.
    const UInt8 reply[6 + 5] = {0, 0, 0, 0, 0, 5, 0x0E, 0x02, 0xFC, 0x05, 0x05};
    if (err == noErr) err = server::SendClientDataContinued(connection, reply, 6, 1);
    if (err == noErr) err = server::SendClientData(connection, reply + 6, 5, 1);
    seen.last = err;
  });

  SessionOptions options;
  options.timeoutMs = 20000;
  ClientSession session(options);
  session.SetWaiter([&] {
    clock_.AdvanceTicks(1);
    shell::RunMainLoopPass(1);
    if (session.connection()) session.connection()->Pump(0);
  });
  ASSERT_TRUE(session.Connect("127.0.0.1", port_))
      << DescribeSessionError(session.lastError()) << log_;
  EXPECT_EQ(session.status(), kStatusAccepted);
  HandshakeAnswer answer;
  ASSERT_TRUE(session.Handshake(false, &answer)) << DescribeSessionError(session.lastError());
  EXPECT_EQ(answer.mask, 0x0F00FF01u);
  EXPECT_EQ(seen.handshakeHeader, Bytes({0x00, 0x2C, 0x00, 0x00, 0x00, 0x81}));
  EXPECT_EQ(Bytes(seen.handshakeBody.begin() + 32, seen.handshakeBody.begin() + 36),
            Bytes({3, 'Q', '7', 'H'}));

  Reply reply;
  ASSERT_TRUE(session.Request(175, {0x10, 0x20, 0x30, 0x40, 0x50}, &reply));
  EXPECT_EQ(seen.last, noErr);
  EXPECT_EQ(seen.requestHeader, Bytes({0x00, 0xAF, 0x00, 0x00, 0x00, 0x05}));
  EXPECT_EQ(seen.requestBody, Bytes({0x1F, 0x20, 0xCF, 0x41, 0x50}));
  EXPECT_EQ(reply.data, Bytes({1, 2, 3, 4, 5}));
}

// Nothing listens on the port: the session's connect fails as a missing
// connection, not as a time-out; an address that does not parse fails at once.
TEST_F(TransportEndToEndTest, ASessionWithoutAServerReportsNoConnection) {
  for (const char* host : {"127.0.0.1", "not-an-address"}) {
    SCOPED_TRACE(host);
    SessionOptions options;
    options.timeoutMs = 20000;
    ClientSession session(options);
    EXPECT_FALSE(session.Connect(host, port_));
    EXPECT_EQ(session.lastError(), SessionError::kNoConnection);
  }
}

// With 'time' 60 the server keeps alive every 1,200 ticks and drops a peer
// silent for three intervals. A client that answers stays as long as it
// likes; one that stops answering is dropped, and the call waiting on its
// channel answers that the connection failed.
TEST_F(TransportEndToEndTest, KeepaliveHoldsAnAnsweringClientAndDropsASilentOne) {
  StartServer(60);
  OSErr waiting = 1;
  StartListener([&] {
    UInt8 buffer[4];
    waiting = server::ReceiveClientData(TakeConnection(), buffer, 4, 1);
  });
  ConnectClient();
  const UInt16 channel = client_->OpenChannel();

  const UInt32 start = TickCount();
  ASSERT_TRUE(RunUntil(
      [&] {
        return UInt32(TickCount() - start) > 6 * 1200 ||
               client_->state() != ConnectionState::kReady;
      },
      100000));
  EXPECT_EQ(client_->state(), ConnectionState::kReady) << log_;
  EXPECT_EQ(client_->keepaliveTicks(), 1200u) << "the server's interval became the client's";
  EXPECT_EQ(waiting, 1) << "the receive still waits";

  // Silent from here: the server gives up within three intervals and a bit.
  const UInt32 silent = TickCount();
  ASSERT_TRUE(RunUntil([&] { return waiting != 1; }, 100000, false)) << log_;
  EXPECT_EQ(waiting, kNetErrConnectionFailed);
  EXPECT_LE(UInt32(TickCount() - silent), 3u * 1200 + 120);
  EXPECT_GE(UInt32(TickCount() - silent), 2u * 1200);
  client_->Pump(0);
  EXPECT_EQ(client_->state(), ConnectionState::kClosed);
  EXPECT_EQ(client_->closeReason(), CloseReason::kPeerClosed);
  EXPECT_FALSE(client_->ChannelOpen(channel));
}

// The address filter over real sockets: a refused client gets the 8 zero
// bytes and sees the refusal; the filter that admits 127.0.0.* lets it in.
TEST_F(TransportEndToEndTest, TheAddressFilterRefusesBeforeTheGreeting) {
  StartServer();
  struct Case {
    std::vector<std::string> patterns;
    ConnectionState state;
    CloseReason reason;
  };
  const Case cases[] = {
      {{"-127.0.0.*", "+*"}, ConnectionState::kClosed, CloseReason::kRefused},
      {{"+127.0.0.?"}, ConnectionState::kReady, CloseReason::kNone},
      {{"127.0.0.1"}, ConnectionState::kClosed, CloseReason::kRefused},
  };
  int runs = 0;
  shell::Scheduler().serverListener.process = StartCounting(&runs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patterns.front());
    EXPECT_GE(server::SetAddressFilter(c.patterns), 0);
    client_ = std::make_unique<ClientConnection>();
    ASSERT_TRUE(client_->Connect("127.0.0.1", port_));
    RunUntil([&] {
      return client_->state() == ConnectionState::kReady ||
             client_->state() == ConnectionState::kClosed;
    });
    EXPECT_EQ(client_->state(), c.state);
    EXPECT_EQ(client_->closeReason(), c.reason);
  }
}

}  // namespace
}  // namespace q7client
