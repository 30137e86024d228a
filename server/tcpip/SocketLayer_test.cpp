#include "server/tcpip/SocketLayer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "server/clients/SslSecurityTestSupport.h"

namespace server {
namespace {

constexpr UInt32 kSockLoopback = 0x7F000001;

// What the injected system calls record and answer.
struct SockShimLog {
  int recvCalls = 0;
  int closeCalls = 0;
  int closeErrno = 0;              // close fails with this (after closing), 0 succeeds
  std::vector<std::string> order;  // "shutdown", "recv", "close" on a release
  int connectErrno = 0;            // connect fails with this
  int acceptErrno = 0;             // accept fails with this
  size_t sendLimit = 0;            // at most this many bytes per send, 0 all
  int sendErrno = 0;               // send fails with this
  std::vector<int> sendFlags;
};
SockShimLog gSockShim;

ssize_t SockCountingRecv(int fd, void* buffer, size_t count, int flags) {
  ++gSockShim.recvCalls;
  gSockShim.order.push_back("recv");
  return ::recv(fd, buffer, count, flags);
}
int SockCountingShutdown(int fd, int how) {
  gSockShim.order.push_back("shutdown");
  return ::shutdown(fd, how);
}
int SockInterruptedClose(int fd) {
  ++gSockShim.closeCalls;
  gSockShim.order.push_back("close");
  ::close(fd);
  if (gSockShim.closeErrno == 0) return 0;
  errno = gSockShim.closeErrno;
  return -1;
}
int SockFailingConnect(int, const sockaddr*, socklen_t) {
  errno = gSockShim.connectErrno;
  return -1;
}
int gSockBacklog = 0;
int SockRecordingListen(int fd, int backlog) {
  gSockBacklog = backlog;
  return ::listen(fd, backlog);
}
int SockFailingAccept(int, sockaddr*, socklen_t*) {
  errno = gSockShim.acceptErrno;
  return -1;
}
ssize_t SockLimitedSend(int fd, const void* data, size_t count, int flags) {
  gSockShim.sendFlags.push_back(flags);
  if (gSockShim.sendErrno != 0) {
    errno = gSockShim.sendErrno;
    return -1;
  }
  if (gSockShim.sendLimit != 0 && count > gSockShim.sendLimit) count = gSockShim.sendLimit;
  return ::send(fd, data, count, flags);
}

int* gSockSocketCount = nullptr;
int SockCountingSocket(int domain, int type, int protocol) {
  if (gSockSocketCount != nullptr) ++*gSockSocketCount;
  return ::socket(domain, type, protocol);
}

// Waits (at most timeoutMs) until the descriptor is ready for events.
bool SockWaitFor(int fd, short events, int timeoutMs = 5000) {
  pollfd ready{fd, events, 0};
  return ::poll(&ready, 1, timeoutMs) == 1;
}

class SocketLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSockShim = SockShimLog{};
    SocketCalls().recv = SockCountingRecv;
    SocketCalls().shutdown = SockCountingShutdown;
    SocketCalls().close = SockInterruptedClose;
    platform::SetClock(&clock_);
  }
  void TearDown() override {
    for (TcpEndpoint* endpoint : endpoints_) DisposeTcpEndpoint(endpoint);
    for (int fd : clients_) ::close(fd);
    ResetSocketLayerForTests();
    platform::SetClock(nullptr);
  }

  TcpEndpoint* Keep(TcpEndpoint* endpoint) {
    endpoints_.push_back(endpoint);
    return endpoint;
  }

  // A listener on 127.0.0.1 at a port the system picks.
  TcpEndpoint* Listen() {
    TcpEndpoint* listener = Keep(NewTcpEndpoint());
    EXPECT_EQ(EndpointCreateSocket(listener, kTcpFamilyInet, kTcpSocketListen, kTcpProtocolPlain),
              0);
    EXPECT_EQ(EndpointBindAndListen(listener, 0, kSockLoopback), 0);
    return listener;
  }

  static UInt16 PortOf(TcpEndpoint* listener) {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(EndpointDescriptor(listener), reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
  }

  // A blocking client socket connected to the listener.
  int ConnectClient(TcpEndpoint* listener) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(PortOf(listener));
    to.sin_addr.s_addr = htonl(kSockLoopback);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    clients_.push_back(fd);
    return fd;
  }

  // A connected pair: the client's descriptor and the accepted endpoint.
  TcpEndpoint* Accepted(TcpEndpoint* listener, int* client) {
    *client = ConnectClient(listener);
    TcpEndpoint* accepted = nullptr;
    UInt32 address = 0;
    UInt16 port = 0;
    EXPECT_TRUE(SockWaitFor(EndpointDescriptor(listener), POLLIN));
    EXPECT_EQ(EndpointAccept(listener, &accepted, &address, &port, nullptr), 0);
    EXPECT_NE(accepted, nullptr);
    EXPECT_EQ(address, kSockLoopback);
    EXPECT_NE(port, 0);
    return Keep(accepted);
  }

  static void SendFromClient(int client, const std::string& bytes) {
    ASSERT_EQ(::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }

  // Receives exactly count bytes of what the client sent before: waits for
  // the first of it (or the end) to arrive, then calls again while pending
  // and more is waiting (one send arrives whole on loopback).
  static int ReceiveWhilePending(TcpEndpoint* endpoint, void* buffer, SInt32 count) {
    int answer = kSocketPending;
    for (int wait = 5000; answer == kSocketPending; wait = 0) {
      if (endpoint->buffered == 0 && !SockWaitFor(EndpointDescriptor(endpoint), POLLIN, wait))
        break;
      answer = EndpointReceiveExactly(endpoint, buffer, count);
    }
    return answer;
  }

  platform::ManualClock clock_;
  std::vector<TcpEndpoint*> endpoints_;
  std::vector<int> clients_;
};

TEST_F(SocketLayerTest, ExactReceivesAreServedFromTheBufferWithoutAnotherSystemCall) {
  TcpEndpoint* listener = Listen();
  int client = -1;
  TcpEndpoint* server = Accepted(listener, &client);
  SendFromClient(client, "abcdefghijklmnopqrst");  // 20 bytes

  char first[12];
  EXPECT_EQ(ReceiveWhilePending(server, first, 12), kSocketDone);
  EXPECT_EQ(std::string(first, 12), "abcdefghijkl");
  const int callsBefore = gSockShim.recvCalls;
  char rest[8];
  EXPECT_EQ(EndpointReceiveExactly(server, rest, 8), kSocketDone);
  EXPECT_EQ(std::string(rest, 8), "mnopqrst");
  EXPECT_EQ(gSockShim.recvCalls, callsBefore);

  // Nothing more has arrived: pending, one system call, nothing delivered.
  EXPECT_EQ(EndpointReceiveExactly(server, rest, 1), kSocketPending);
  EXPECT_EQ(gSockShim.recvCalls, callsBefore + 1);
}

TEST_F(SocketLayerTest, AReceiveGathersAMessageThatArrivesInPartsAndDropsIntoNoBuffer) {
  TcpEndpoint* listener = Listen();
  int client = -1;
  TcpEndpoint* server = Accepted(listener, &client);
  char got[10] = {};
  SendFromClient(client, "0123");
  EXPECT_EQ(ReceiveWhilePending(server, got, 10), kSocketPending);
  EXPECT_EQ(server->position, 4);
  SendFromClient(client, "456789XY");
  EXPECT_EQ(ReceiveWhilePending(server, got, 10), kSocketDone);
  EXPECT_EQ(std::string(got, 10), "0123456789");
  EXPECT_EQ(server->position, 0);
  // A receive without a buffer drops the bytes.
  EXPECT_EQ(EndpointReceiveExactly(server, nullptr, 1), kSocketDone);
  char last = 0;
  EXPECT_EQ(EndpointReceiveExactly(server, &last, 1), kSocketDone);
  EXPECT_EQ(last, 'Y');
}

TEST_F(SocketLayerTest, AReceiveAfterThePeerClosedFails) {
  TcpEndpoint* listener = Listen();
  int client = -1;
  TcpEndpoint* server = Accepted(listener, &client);
  SendFromClient(client, "ab");
  ::shutdown(client, SHUT_WR);
  char got[4];
  EXPECT_EQ(ReceiveWhilePending(server, got, 4), kSocketFailed);
  EXPECT_EQ(server->position, 0);
}

TEST_F(SocketLayerTest, LineAndAvailableReadsDeliverFromTheBuffer) {
  struct Case {
    const char* name;
    std::string sent;
    bool line;
    SInt32 capacity;
    std::string expected;
    SInt32 left;  // bytes still buffered after the read
  };
  const Case cases[] = {
      {"a line and more", "GET / HTTP/1.0\r\nHost: x\r\n", true, kEndpointBufferSize,
       "GET / HTTP/1.0\r\n", 9},
      {"no CR LF yet", "GET / HT", true, kEndpointBufferSize, "GET / HT", 0},
      {"a lone CR", "ab\rcd\r\nef", true, kEndpointBufferSize, "ab\rcd\r\n", 2},
      {"a line cut to capacity", "abcdef\r\n", true, 4, "abcd", 4},
      {"everything there", "GET / HTTP/1.0\r\nHost", false, kEndpointBufferSize,
       "GET / HTTP/1.0\r\nHost", 0},
      {"what is there, cut", "abcdef", false, 2, "ab", 4},
  };
  TcpEndpoint* listener = Listen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int client = -1;
    TcpEndpoint* server = Accepted(listener, &client);
    SendFromClient(client, c.sent);
    std::vector<char> into(kEndpointBufferSize);
    SInt32 count = -1;
    ASSERT_TRUE(SockWaitFor(EndpointDescriptor(server), POLLIN));
    const int answer = c.line ? EndpointReadLine(server, into.data(), c.capacity, &count)
                              : EndpointReadAvailable(server, into.data(), c.capacity, &count);
    EXPECT_EQ(answer, kSocketDone);
    EXPECT_EQ(std::string(into.data(), size_t(count)), c.expected);
    EXPECT_EQ(server->buffered, c.left);
  }
}

TEST_F(SocketLayerTest, LineAndAvailableReadsWithNothingThereOrAClosedPeer) {
  TcpEndpoint* listener = Listen();
  int client = -1;
  TcpEndpoint* server = Accepted(listener, &client);
  char into[16];
  SInt32 count = -1;
  EXPECT_EQ(EndpointReadLine(server, into, sizeof into, &count), kSocketPending);
  EXPECT_EQ(count, 0);
  count = -1;
  EXPECT_EQ(EndpointReadAvailable(server, into, sizeof into, &count), kSocketDone);
  EXPECT_EQ(count, 0);
  ::shutdown(client, SHUT_WR);
  ASSERT_TRUE(SockWaitFor(EndpointDescriptor(server), POLLIN));
  EXPECT_EQ(EndpointReadLine(server, into, sizeof into, &count), kSocketFailed);
  EXPECT_EQ(EndpointReadAvailable(server, into, sizeof into, &count), kSocketFailed);
}

// A connect that stays in progress gives up after 1,200 ticks and releases
// its socket; until then it answers pending. On the virtual clock, with the
// system's "in progress" injected: nothing leaves the machine.
TEST_F(SocketLayerTest, AConnectInProgressTimesOutAfter1200Ticks) {
  gSockShim.connectErrno = EINPROGRESS;
  SocketCalls().connect = SockFailingConnect;
  TcpEndpoint* endpoint = Keep(NewTcpEndpoint());
  ASSERT_EQ(EndpointCreateSocket(endpoint, kTcpFamilyInet, kTcpSocketStream, kTcpProtocolPlain), 0);
  clock_.AdvanceTicks(7);
  EXPECT_EQ(EndpointConnect(endpoint, 0x0A000002, 80), kSocketPending);
  EXPECT_TRUE(endpoint->wantWrite);
  clock_.AdvanceTicks(kConnectTimeoutTicks);
  EXPECT_EQ(EndpointConnect(endpoint, 0x0A000002, 80), kSocketPending);
  EXPECT_EQ(gSockShim.closeCalls, 0);
  clock_.AdvanceTicks(1);
  EXPECT_EQ(EndpointConnect(endpoint, 0x0A000002, 80), kSocketConnectTimedOut);
  EXPECT_EQ(EndpointDescriptor(endpoint), -1);
  EXPECT_EQ(gSockShim.closeCalls, 1);
  EXPECT_EQ(EndpointConnect(endpoint, 0x0A000002, 80), kSocketFailed);
}

TEST_F(SocketLayerTest, ConnectErrorsMapToPendingDoneOrFailed) {
  struct Case {
    int error;
    int answer;
  };
  const Case cases[] = {
      {EINVAL, kSocketPending},    {EAGAIN, kSocketPending},     {EINPROGRESS, kSocketPending},
      {EALREADY, kSocketPending},  {EISCONN, kSocketDone},       {ECONNREFUSED, kSocketFailed},
      {ECONNRESET, kSocketFailed}, {ENETUNREACH, kSocketFailed},
  };
  SocketCalls().connect = SockFailingConnect;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    gSockShim.connectErrno = c.error;
    TcpEndpoint* endpoint = Keep(NewTcpEndpoint());
    ASSERT_EQ(EndpointCreateSocket(endpoint, kTcpFamilyInet, kTcpSocketStream, kTcpProtocolPlain),
              0);
    EXPECT_EQ(EndpointConnect(endpoint, 0x0A000002, 80), c.answer);
    EXPECT_EQ(EndpointLastError(endpoint), c.error);
    EXPECT_EQ(EndpointLastError(endpoint), 0);  // read once, then cleared
  }
}

TEST_F(SocketLayerTest, AConnectToALoopbackListenerCompletes) {
  TcpEndpoint* listener = Listen();
  TcpEndpoint* endpoint = Keep(NewTcpEndpoint());
  ASSERT_EQ(EndpointCreateSocket(endpoint, kTcpFamilyInet, kTcpSocketStream, kTcpProtocolPlain), 0);
  int answer = EndpointConnect(endpoint, kSockLoopback, PortOf(listener));
  if (answer == kSocketPending) {
    EXPECT_TRUE(SockWaitFor(EndpointDescriptor(endpoint), POLLOUT));
    answer = EndpointConnect(endpoint, kSockLoopback, PortOf(listener));
  }
  EXPECT_EQ(answer, kSocketDone);
  EXPECT_FALSE(endpoint->wantWrite);
  TcpEndpoint* accepted = nullptr;
  EXPECT_TRUE(SockWaitFor(EndpointDescriptor(listener), POLLIN));
  EXPECT_EQ(EndpointAccept(listener, &accepted, nullptr, nullptr, nullptr), 0);
  ASSERT_NE(accepted, nullptr);
  Keep(accepted);
  EXPECT_EQ(accepted->ops->localAddress(accepted), kSockLoopback);
  // Programs the server starts inherit neither socket.
  for (TcpEndpoint* made : {listener, endpoint, accepted})
    EXPECT_TRUE(fcntl(EndpointDescriptor(made), F_GETFD) & FD_CLOEXEC);
}

TEST_F(SocketLayerTest, AListenerWithTheRefuseMarkClosesEachNewConnection) {
  TcpEndpoint* listener = Listen();
  listener->refuse = true;
  const int first = ConnectClient(listener);
  const int second = ConnectClient(listener);
  for (int client : {first, second}) {
    TcpEndpoint* accepted = reinterpret_cast<TcpEndpoint*>(1);
    EXPECT_TRUE(SockWaitFor(EndpointDescriptor(listener), POLLIN));
    EXPECT_EQ(EndpointAccept(listener, &accepted, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(accepted, nullptr);
    char byte;
    EXPECT_EQ(::recv(client, &byte, 1, 0), 0);  // closed by the server
  }
  EXPECT_EQ(gSockShim.closeCalls, 2);
  // Nothing waits any more.
  TcpEndpoint* accepted = nullptr;
  EXPECT_EQ(EndpointAccept(listener, &accepted, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(accepted, nullptr);
}

// Only an empty backlog (EAGAIN) counts as drained: a listener whose
// clients wait while descriptors or buffers are short stays readable, and
// re-arming its watch at once would wake the loop at every wait.
TEST_F(SocketLayerTest, AcceptFailuresThatAreNotTheListenersFaultFindNothing) {
  struct Case {
    int error;
    int answer;
    bool drained;
  };
  const Case cases[] = {{EAGAIN, 0, true},       {ENOBUFS, 0, false},      {ECONNABORTED, 0, false},
                        {EINTR, 0, false},       {EMFILE, 0, false},       {EBADF, -10001, false},
                        {EINVAL, -10001, false}, {ENOTSOCK, -10001, false}};
  TcpEndpoint* listener = Listen();
  SocketCalls().accept = SockFailingAccept;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    gSockShim.acceptErrno = c.error;
    listener->drained = false;
    TcpEndpoint* accepted = nullptr;
    EXPECT_EQ(EndpointAccept(listener, &accepted, nullptr, nullptr, nullptr), c.answer);
    EXPECT_EQ(accepted, nullptr);
    EXPECT_FALSE(listener->tookConnection);
    EXPECT_EQ(listener->drained, c.drained);
  }
}

// Clients connecting together wait in the kernel's backlog until a poll
// takes them: 128 places dropped most of a storm.
TEST_F(SocketLayerTest, AListenerAsksForTheSystemsLongestBacklog) {
  int systemMaximum = 0;
  std::ifstream("/proc/sys/net/core/somaxconn") >> systemMaximum;
  if (systemMaximum <= 0) GTEST_SKIP() << "net.core.somaxconn cannot be read";
  SocketCalls().listen = SockRecordingListen;
  Listen();
  EXPECT_EQ(gSockBacklog, systemMaximum);
}

// Each accept says whether it took a connection off the backlog (a poll
// takes the next one then) and the one that finds it empty says so.
TEST_F(SocketLayerTest, AcceptsTellWhetherTheyTookAClientAndWhenNoneIsLeft) {
  TcpEndpoint* listener = Listen();
  for (int i = 0; i < 3; ++i) ConnectClient(listener);
  for (int i = 0; i < 3; ++i) {
    TcpEndpoint* accepted = nullptr;
    EXPECT_EQ(EndpointAccept(listener, &accepted, nullptr, nullptr, nullptr), 0);
    ASSERT_NE(accepted, nullptr);
    Keep(accepted);
    EXPECT_TRUE(listener->tookConnection);
    EXPECT_FALSE(listener->drained);
  }
  TcpEndpoint* accepted = nullptr;
  EXPECT_EQ(EndpointAccept(listener, &accepted, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(accepted, nullptr);
  EXPECT_FALSE(listener->tookConnection);
  EXPECT_TRUE(listener->drained);
}

// A watch that fired is re-armed at most once a tick, unless its socket was
// read empty since: then it fires only for new input, and a second request
// within the tick still wakes the loop.
TEST_F(SocketLayerTest, ADrainedSocketIsWatchedAgainWithinTheTick) {
  TcpEndpoint* listener = Listen();
  const int client = ConnectClient(listener);
  TcpEndpoint* served = nullptr;
  ASSERT_TRUE(SockWaitFor(EndpointDescriptor(listener), POLLIN));
  ASSERT_EQ(EndpointAccept(listener, &served, nullptr, nullptr, nullptr), 0);
  ASSERT_NE(served, nullptr);
  Keep(served);
  for (int request = 0; request < 3; ++request) {
    SCOPED_TRACE(request);
    ASSERT_EQ(::send(client, "abcd", 4, 0), 4);
    ASSERT_TRUE(SockWaitFor(EndpointDescriptor(served), POLLIN));
    platform::ServeReadyDescriptors();
    EXPECT_TRUE(EndpointWatchFired(served));
    UInt8 bytes[4];
    EXPECT_EQ(EndpointReceiveExactly(served, bytes, 4), 0);
    RearmEndpointWatches();
    EXPECT_FALSE(EndpointWatchFired(served)) << "armed again in the same tick";
  }
  // Fired and not read: it waits for the next tick.
  ASSERT_EQ(::send(client, "abcd", 4, 0), 4);
  ASSERT_TRUE(SockWaitFor(EndpointDescriptor(served), POLLIN));
  platform::ServeReadyDescriptors();
  RearmEndpointWatches();
  EXPECT_TRUE(EndpointWatchFired(served));
  clock_.AdvanceTicks(1);
  RearmEndpointWatches();
  EXPECT_FALSE(EndpointWatchFired(served));
}

// Release shuts the sending side down, reads what has arrived and closes the
// descriptor once, even when close reports EINTR (the descriptor is gone on
// Linux: a retry could close another file's).
TEST_F(SocketLayerTest, ReleaseShutsDownDrainsAndClosesOnce) {
  TcpEndpoint* listener = Listen();
  int client = -1;
  TcpEndpoint* server = Accepted(listener, &client);
  SendFromClient(client, std::string(1500, 'x'));
  gSockShim.closeErrno = EINTR;
  gSockShim.order.clear();
  DisposeTcpEndpoint(server);
  endpoints_.erase(std::find(endpoints_.begin(), endpoints_.end(), server));
  ASSERT_GE(gSockShim.order.size(), 3u);
  EXPECT_EQ(gSockShim.order.front(), "shutdown");
  EXPECT_EQ(gSockShim.order.back(), "close");
  EXPECT_EQ(gSockShim.closeCalls, 1);
  EXPECT_GE(std::count(gSockShim.order.begin(), gSockShim.order.end(), "recv"), 1);
  // The client sees an orderly end, not a reset.
  char byte;
  EXPECT_EQ(::recv(client, &byte, 1, 0), 0);
}

TEST_F(SocketLayerTest, SendExactlyResumesAfterPartsAndAsksForWriteReadinessOnlyMeanwhile) {
  TcpEndpoint* listener = Listen();
  int client = -1;
  TcpEndpoint* server = Accepted(listener, &client);
  SocketCalls().send = SockLimitedSend;
  gSockShim.sendLimit = 4;
  const std::string message = "0123456789";
  EXPECT_EQ(EndpointSendExactly(server, message.data(), 10), kSocketPending);
  EXPECT_EQ(server->sendProgress, 4);
  EXPECT_TRUE(server->wantWrite);
  EXPECT_EQ(EndpointSendExactly(server, message.data(), 10), kSocketPending);
  EXPECT_EQ(EndpointSendExactly(server, message.data(), 10), kSocketDone);
  EXPECT_EQ(server->sendProgress, 0);
  EXPECT_FALSE(server->wantWrite);
  char got[10];
  ASSERT_EQ(::recv(client, got, 10, MSG_WAITALL), 10);
  EXPECT_EQ(std::string(got, 10), message);
  for (int flags : gSockShim.sendFlags) EXPECT_TRUE(flags & MSG_NOSIGNAL);

  gSockShim.sendErrno = EAGAIN;
  server->recordWouldBlock = true;
  EXPECT_EQ(EndpointSendExactly(server, message.data(), 10), kSocketPending);
  EXPECT_TRUE(server->wouldBlockSeen);
  EXPECT_TRUE(server->wantWrite);
  gSockShim.sendErrno = EPIPE;
  EXPECT_EQ(EndpointSendExactly(server, message.data(), 10), kSocketFailed);
  EXPECT_EQ(server->sendProgress, 0);
  EXPECT_FALSE(server->wantWrite);
}

TEST_F(SocketLayerTest, DatagramsGoAndComeOnLoopbackAndNotWhileRefusing) {
  TcpEndpoint* receiver = Keep(NewTcpEndpoint());
  ASSERT_EQ(
      EndpointCreateSocket(receiver, kTcpFamilyInet, kTcpSocketDatagram, kTcpProtocolDatagram), 0);
  ASSERT_EQ(EndpointBindDatagram(receiver, 0), 0);
  const UInt16 port = PortOf(receiver);
  TcpEndpoint* sender = Keep(NewTcpEndpoint());
  ASSERT_EQ(EndpointCreateSocket(sender, kTcpFamilyInet, kTcpSocketDatagram, kTcpProtocolDatagram),
            0);

  char got[96];
  UInt32 from = 0;
  UInt16 fromPort = 0;
  EXPECT_EQ(EndpointReceiveDatagram(receiver, got, sizeof got, &from, &fromPort), kSocketPending);
  sender->refuse = true;
  EXPECT_EQ(EndpointSendDatagram(sender, "nothing", 7, kSockLoopback, port), 0);
  sender->refuse = false;
  EXPECT_EQ(EndpointSendDatagram(sender, "query", 5, kSockLoopback, port), 5);
  ASSERT_TRUE(SockWaitFor(EndpointDescriptor(receiver), POLLIN));
  const int received = EndpointReceiveDatagram(receiver, got, sizeof got, &from, &fromPort);
  EXPECT_EQ(received, 5);
  EXPECT_EQ(std::string(got, 5), "query");
  EXPECT_EQ(from, kSockLoopback);
  EXPECT_EQ(fromPort, PortOf(sender));
}

TEST_F(SocketLayerTest, NoDelayIsSetAndReadBackPerSocket) {
  TcpEndpoint* listener = Listen();
  int client = -1;
  TcpEndpoint* server = Accepted(listener, &client);
  EXPECT_EQ(EndpointNoDelay(server), 0);
  EXPECT_EQ(server->ops->setOption(server, kEndpointOptionNoDelay, 1), 0);
  EXPECT_EQ(EndpointNoDelay(server), 1);
  EXPECT_EQ(EndpointSetNoDelay(server, false), 0);
  EXPECT_EQ(EndpointNoDelay(server), 0);
  // A new stream socket is made with it on.
  TcpEndpoint* made = Keep(NewTcpEndpoint());
  ASSERT_EQ(EndpointCreateSocket(made, kTcpFamilyInet, kTcpSocketStream, kTcpProtocolPlain), 0);
  EXPECT_EQ(EndpointNoDelay(made), 1);
  EXPECT_EQ(made->socket->record->protocol, kTcpProtocolPlain);
}

// A socket asked for TLS is never made as a plain one: without a Security
// object, or with one that makes no socket, its creation fails.
TEST_F(SocketLayerTest, SecureSocketsAreNeverMadePlain) {
  test::TestSecurity noSockets;
  struct Case {
    const char* name;
    SInt32 protocol;
    Security* security;
  } cases[] = {
      {"secure web, no bundle", kTcpProtocolSecureWeb, nullptr},
      {"secure client/server, no bundle", kTcpProtocolSecureClient, nullptr},
      {"secure client/server, no socket made", kTcpProtocolSecureClient, &noSockets},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int socketsMade = 0;
    gSockSocketCount = &socketsMade;
    SocketCalls().socket = SockCountingSocket;
    TcpEndpoint* made = Keep(NewTcpEndpoint());
    EXPECT_EQ(EndpointCreateSocket(made, kTcpFamilyInet, kTcpSocketListen, c.protocol, c.security),
              -10001);
    EXPECT_EQ(made->socket, nullptr);
    EXPECT_EQ(socketsMade, 0) << "no plain socket was asked of the system";
    gSockSocketCount = nullptr;
  }
}

bool gSockLookupCalled = false;
bool SockFakeLookup(const char* name, UInt32* address) {
  gSockLookupCalled = true;
  if (std::strcmp(name, "db.example") != 0) return false;
  *address = 0x0A000007;
  return true;
}

// The lookups that do not wait, through the C library's resolver threads:
// a numeric text and the machine's own name (from its hosts file, so no
// query leaves the machine) end with their address and signal the wake
// descriptor; a lookup given back while it runs is cancelled or left to
// finish on its own, never freed under the resolver.
TEST_F(SocketLayerTest, LookupsRunInTheBackgroundAndWakeTheEventWait) {
  const struct {
    const char* name;
    UInt32 address;
  } cases[] = {{"127.0.0.2", 0x7F000002}, {"localhost", 0x7F000001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    void* lookup = SocketCalls().beginLookup(c.name);
    ASSERT_NE(lookup, nullptr);
    UInt32 address = 0;
    int state = 1;
    for (int pass = 0; pass < 100 && state == 1; ++pass) {
      pollfd wake{LookupWakeDescriptor(), POLLIN, 0};
      (void)::poll(&wake, 1, 100);
      DrainLookupWake();
      state = SocketCalls().checkLookup(lookup, &address);
    }
    EXPECT_EQ(state, 0);
    EXPECT_EQ(address, c.address);
    SocketCalls().endLookup(lookup);
  }
  SocketCalls().endLookup(SocketCalls().beginLookup("localhost"));
}

TEST_F(SocketLayerTest, AddressTextsAndNamesGoThroughTheLookupSeamOnly) {
  SocketCalls().lookupHost = SockFakeLookup;
  struct Case {
    const char* name;
    UInt32 dotted;
    UInt32 looked;
    bool lookupCalled;
  };
  const Case cases[] = {
      {"10.0.0.2", 0x0A000002, kNoAddress, true},
      {"db.example", kNoAddress, 0x0A000007, true},
      {"unknown.example", kNoAddress, kNoAddress, true},
      {"db\texample", kNoAddress, kNoAddress, false},
      {"", kNoAddress, kNoAddress, false},
      {"1.2.3", 0x01020003, kNoAddress, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DottedAddress(c.name), c.dotted);
    gSockLookupCalled = false;
    EXPECT_EQ(LookupHostAddress(c.name), c.looked);
    EXPECT_EQ(gSockLookupCalled, c.lookupCalled);
  }
  char text[16];
  FormatAddressText(0xC0A80105, text);
  EXPECT_STREQ(text, "192.168.1.5");
  FormatAddressText(0xFFFFFFFF, text);
  EXPECT_STREQ(text, "255.255.255.255");
}

// Three interfaces: the loopback, one without multicast and an IPv6 one are
// left out; the capacity bounds the list.
ifaddrs* gSockFakeInterfaces = nullptr;
int SockFakeGetifaddrs(ifaddrs** list) {
  *list = gSockFakeInterfaces;
  return 0;
}
void SockFakeFreeifaddrs(ifaddrs*) {}

TEST_F(SocketLayerTest, InterfaceAddressesLeaveOutLoopbackAndNonMulticast) {
  struct Fake {
    sockaddr_in address;
    sockaddr_in6 address6;
    ifaddrs item;
  };
  const struct {
    UInt32 address;
    unsigned flags;
    bool inet6;
  } rows[] = {{kSockLoopback, IFF_UP | IFF_LOOPBACK | IFF_MULTICAST, false},
              {0xC0A80105, IFF_UP | IFF_MULTICAST, false},
              {0x0A000001, IFF_UP, false},
              {0, IFF_UP | IFF_MULTICAST, true},
              {0x0A000002, IFF_UP | IFF_MULTICAST, false}};
  std::vector<Fake> fakes(std::size(rows));
  for (size_t i = 0; i < fakes.size(); ++i) {
    Fake& f = fakes[i];
    f.address.sin_family = AF_INET;
    f.address.sin_addr.s_addr = htonl(rows[i].address);
    f.address6.sin6_family = AF_INET6;
    f.item.ifa_flags = rows[i].flags;
    f.item.ifa_addr = rows[i].inet6 ? reinterpret_cast<sockaddr*>(&f.address6)
                                    : reinterpret_cast<sockaddr*>(&f.address);
    f.item.ifa_next = i + 1 < fakes.size() ? &fakes[i + 1].item : nullptr;
  }
  gSockFakeInterfaces = &fakes[0].item;
  SocketCalls().getifaddrs = SockFakeGetifaddrs;
  SocketCalls().freeifaddrs = SockFakeFreeifaddrs;
  SInt32 addresses[4] = {};
  EXPECT_EQ(ListInterfaceAddresses(addresses, 4), 2);
  EXPECT_EQ(UInt32(addresses[0]), 0xC0A80105u);
  EXPECT_EQ(UInt32(addresses[1]), 0x0A000002u);
  EXPECT_EQ(ListInterfaceAddresses(addresses, 1), 1);
}

}  // namespace
}  // namespace server
