// Web streams over real sockets on 127.0.0.1, on the virtual clock.
#include "server/tcpip/TcpStreams.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Memory.h"
#include "server/clients/SslSecurity.h"
#include "server/clients/SslSecurityTestSupport.h"

namespace server {
namespace {

// Host byte order: the bytes 7F 00 00 01 are 127.0.0.1. The component takes and answers the
// address in this form; the socket helpers below pass it through htonl first.
constexpr UInt32 kStreamLoopback = 0x7F000001;

// The socket layer's send, scripted: while `stall` is set every send would
// block, except for `allowance` bytes more; otherwise at most `chunk` bytes
// go out per call (0: all).
struct StreamSendScript {
  // Has priority over `chunk`: with it set and `allowance` at 0 the send fails with EAGAIN before
  // any byte reaches the socket.
  bool stall = false;
  // Counts down as bytes are let through and has no effect while `stall` is false.
  size_t allowance = 0;
  size_t chunk = 0;
  // Counts calls, not bytes, and includes those answered with EAGAIN.
  int calls = 0;
};
// Global because the socket layer takes a plain function pointer, which has no room for a test's
// own state; SetUp puts the defaults back.
StreamSendScript gStreamSend;

// Works out how much may go, then hands that much to the real send. With `stall` set, `allowance`
// 10 and 100 bytes offered, the first call sends 10 and leaves an allowance of 0, so the next one
// answers -1 with EAGAIN, as a full non-blocking socket would.
ssize_t ScriptedStreamSend(int fd, const void* data, size_t count, int flags) {
  ++gStreamSend.calls;
  if (gStreamSend.stall) {
    if (gStreamSend.allowance == 0) {
      errno = EAGAIN;
      return -1;
    }
    count = std::min(count, gStreamSend.allowance);
    gStreamSend.allowance -= count;
  }
  if (gStreamSend.chunk != 0 && count > gStreamSend.chunk) count = gStreamSend.chunk;
  // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE,
  // which would end the test program.
  return ::send(fd, data, count, flags | MSG_NOSIGNAL);
}

// Lets the scripted connect tell its first call from later ones; it counts across sockets, so
// SetUp sets it back to 0.
int gStreamConnectCalls = 0;
// Plays a non-blocking connect that does not finish: the first call reports EINPROGRESS and later
// ones EALREADY, the pair a real socket gives when connect is repeated during an attempt.
int StreamConnectStaysInProgress(int, const sockaddr*, socklen_t) {
  ++gStreamConnectCalls;
  errno = gStreamConnectCalls == 1 ? EINPROGRESS : EALREADY;
  return -1;
}

// EBADF, unlike EAGAIN, does not mean that no connection is waiting, so the caller has to treat
// the listener itself as failed.
int StreamAcceptFailsHard(int, sockaddr*, socklen_t*) {
  errno = EBADF;
  return -1;
}

// Asks the kernel for the bound port, which is how a test learns the number after binding to port
// 0. If getsockname fails, the zeroed address makes the answer 0.
UInt16 StreamPortOf(int fd) {
  sockaddr_in address = {};
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// A blocking connect that succeeds as soon as the kernel queues the connection on the listening
// socket, so it can run before the component accepts on the same thread. Answers -1 when refused,
// with the descriptor already closed; otherwise the caller owns the descriptor.
int ConnectStreamClient(UInt16 port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(kStreamLoopback);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A listening socket of the test on 127.0.0.1 and a free port.
int ListenForOutgoingStreams() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(kStreamLoopback);
  // sin_port was left at 0, so the kernel picks a free port; StreamPortOf reads it back.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  // The backlog of 4 lets a connect complete before the test itself calls accept.
  listen(fd, 4);
  return fd;
}

// The ASSERT leaves this helper, not the test that called it; a short send is still recorded as a
// failure.
void SendToStream(int fd, const std::string& bytes) {
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
}

// Reads exactly n bytes, waiting (at most a few seconds) for them to come.
std::string ReceiveFromStream(int fd, size_t n) {
  // On a time-out, an early end or an error the loop stops and the bytes so far are returned, so
  // the caller's comparison fails instead of the test hanging.
  std::string bytes;
  while (bytes.size() < n) {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 5000) <= 0) break;
    char chunk[4096];
    // The cap at the missing count leaves any bytes after the first n in the socket for a later
    // call.
    const ssize_t got = recv(fd, chunk, std::min(sizeof(chunk), n - bytes.size()), 0);
    if (got <= 0) break;
    bytes.append(chunk, size_t(got));
  }
  return bytes;
}

// True once the peer has closed its side (recv answers 0), whatever it sent
// before.
bool StreamClientSeesEnd(int fd) {
  // Reads and drops data until recv answers 0 or less. Five seconds of silence and a recv error
  // such as a reset both give false, so true means an orderly end.
  for (;;) {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 5000) <= 0) return false;
    char bytes[256];
    const ssize_t got = recv(fd, bytes, sizeof(bytes), 0);
    if (got <= 0) return got == 0;
  }
}

// Calls the component's functions directly on a context of its own. The sockets are real, but the
// tick clock is a manual one that moves when a test advances it, so time-outs of many seconds are
// reached without waiting.
class TcpStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTcpComponentForTests();
    ResetSocketLayerForTests();
    // Read after the socket layer's reset, so that it holds the layer's own send and not a script;
    // the time-out test puts it back after each case.
    realSend_ = SocketCalls().send;
    gStreamSend = StreamSendScript();
    gStreamConnectCalls = 0;
    platform::SetClock(&clock_);
    // 600 ticks are 10 s of the tick clock. A stream's startSeconds uses 0 for no pending
    // operation, so the tests begin away from that value.
    clock_.AdvanceTicks(600);
    // This fixture makes no initialise call, so the host version, cut to its low 16 bits, is set
    // by hand.
    TcpGlobals().hostVersion = SInt16(kNetHostVersion & 0xFFFF);
    // Port 0 lets the kernel choose a free port, which keeps the tests clear of port 80 and of
    // each other; webPort_ takes the real number once the listener is up.
    context_.webPort = 0;
    context_.webBindAddress = kStreamLoopback;
    NetComponentCallBlock start = Block(kNetCallStartWebListeners);
    // A fatal failure in SetUp keeps the test body from running, so the tests may rely on a
    // listener being there.
    ASSERT_EQ(StartTcpWebListeners(&context_, &start), 0);
    ASSERT_NE(context_.webListener, nullptr);
    webPort_ = StreamPortOf(EndpointDescriptor(context_.webListener));
  }

  void TearDown() override {
    for (int fd : clients_) close(fd);
    // Streams need their own release, because stopping the listeners leaves open streams alone.
    ReleaseTcpStreams(&context_);
    NetComponentCallBlock stop = Block(kNetCallStopWebListeners);
    // Expects 0 after a test that lost its listener too: stopping when nothing listens is no
    // error.
    EXPECT_EQ(StopTcpWebListeners(&context_, &stop), 0);
    // The clock is a member of this fixture, so the global pointer to it must be cleared before
    // the fixture is destroyed.
    platform::SetClock(nullptr);
    ResetSocketLayerForTests();
    ResetTcpComponentForTests();
  }

  // A call on a connection; a transfer's buffer and length with it.
  static NetComponentCallBlock Block(int32_t type, SInt32 connection = 0, void* data = nullptr,
                                     SInt32 length = 0) {
    NetComponentCallBlock block = {};
    block.callType = type;
    block.connection = connection;
    block.data = data;
    block.length = length;
    return block;
  }

  // A client connected to the web listener, and the stream accepted for it.
  SInt32 AcceptClient(int* client) {
    *client = ConnectStreamClient(webPort_);
    // Handing the descriptor to clients_ makes TearDown close it, so a test must not close it as
    // well.
    clients_.push_back(*client);
    // Without this wait the single accept call below could run before the kernel reports the
    // connection, and would answer connection 0.
    AwaitReadable(EndpointDescriptor(context_.webListener));
    NetComponentCallBlock accept = Block(kNetCallAcceptStream);
    EXPECT_EQ(AcceptTcpStream(&context_, &accept), 0);
    EXPECT_NE(accept.connection, 0);
    EXPECT_EQ(accept.node, accept.connection);
    // Kept whole so that a test can look at the address and text fields, which the returned id
    // does not carry.
    lastAccept_ = accept;
    return SInt32(accept.connection);
  }

  // Waits until the descriptor has something to read (bytes, a connection
  // or the end of the stream), at most a few seconds.
  static void AwaitReadable(int fd) {
    // Takes nothing from the socket, and the outcome is ignored: after a time-out the caller's
    // next expectation fails.
    pollfd ready = {fd, POLLIN, 0};
    poll(&ready, 1, 5000);
  }
  // Waits on the component's end of the connection, because bytes the client has sent need not
  // have arrived there yet. An unknown id is recorded as a failure and ends just this helper.
  void AwaitStreamInput(SInt32 stream) {
    const TcpStream* record = FindTcpStream(&context_, stream);
    ASSERT_NE(record, nullptr);
    AwaitReadable(EndpointDescriptor(record->endpoint));
  }

  // Polls the streams until the call answers, letting each stream's socket
  // become ready in between (each poll moves every stream as far as its
  // socket allows).
  void PollUntilAnswered(const NetComponentCallBlock& call) {
    // The caller's block is watched by reference, since a poll writes the result into the very
    // block that started the operation; a copy would stay pending. The limit of 50 rounds makes a
    // stuck call show up as a failed expectation rather than an endless loop.
    for (int i = 0; i < 50 && call.result == kNetResultPending; ++i) {
      Poll();
      if (call.result != kNetResultPending) break;
      std::vector<pollfd> sockets;
      // The list of sockets is built anew in each round, because a poll may have ended a stream
      // and released its endpoint.
      for (bool secure : {false, true}) {
        for (TcpStream* s = secure ? context_.firstSecureStream : context_.firstStream; s;
             s = s->next) {
          const int fd = EndpointDescriptor(s->endpoint);
          // Leaves out an endpoint that has no socket, whose descriptor is negative.
          if (fd >= 0) sockets.push_back({fd, POLLIN | POLLOUT, 0});
        }
      }
      // Waits at most 10 ms of real time. The manual clock stands still meanwhile, so waiting here
      // cannot bring on a stream's time-out.
      poll(sockets.data(), sockets.size(), 10);
    }
  }
  SInt32 Poll() {
    NetComponentCallBlock poll = Block(kNetCallPollStreams);
    // The poll reports activity just when the state field comes in with this value; it then leaves
    // 1 after progress and 0 otherwise.
    poll.state = kNetIdleState;
    // Pending is the poll's normal answer, whatever became of the streams; results of reads and
    // writes arrive in their own blocks.
    EXPECT_EQ(PollTcpStreams(&context_, &poll), kNetResultPending);
    return poll.state;
  }

  platform::ManualClock clock_;
  TcpComponentContext context_;
  UInt16 webPort_ = 0;
  std::vector<int> clients_;
  NetComponentCallBlock lastAccept_ = {};
  // Declared from the socket layer's own field, so the saved pointer keeps the right type if that
  // signature changes.
  decltype(SocketSystemCalls::send) realSend_ = nullptr;
};

TEST_F(TcpStreamsTest, AcceptHandsOverANewStreamWithBothAddresses) {
  int client = -1;
  const SInt32 stream = AcceptClient(&client);
  EXPECT_EQ(lastAccept_.address, intptr_t(kStreamLoopback));
  ASSERT_NE(lastAccept_.text, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(lastAccept_.text + 1), lastAccept_.text[0]),
            "127.0.0.1");

  NetComponentCallBlock security = Block(kNetCallStreamSecurity, stream);
  // 7 is neither of the possible answers, so finding 0 afterwards proves that the call wrote the
  // field.
  security.optionValue = 7;
  EXPECT_EQ(GetTcpStreamSecurity(&context_, &security), 0);
  EXPECT_EQ(security.optionValue, 0);

  // Nothing else waits: the next accept answers 0 with no stream.
  NetComponentCallBlock again = Block(kNetCallAcceptStream);
  EXPECT_EQ(AcceptTcpStream(&context_, &again), 0);
  EXPECT_EQ(again.connection, 0);
}

// What each read answers, in order, for the bytes the client sent.
TEST_F(TcpStreamsTest, ReadsDeliverLinesExactCountsOrWhatIsThere) {
  struct ReadCase {
    const char* name;
    std::string sent;
    // The sign picks the kind of read: 0 is a line, a positive number an exact count, a negative
    // one whatever is there up to its absolute value.
    std::vector<SInt32> lengths;          // the length of each read in turn
    std::vector<std::string> deliveries;  // what each read delivers
  };
  const std::string line = "GET / HTTP/1.0";  // 14 characters
  // In the first case 23 bytes are sent: the first read takes 14 + 2 = 16, and the second finds no
  // CR LF and delivers the remaining 7. In the last case -4 takes four of the ten digits, and -100
  // then gets the six that are left without waiting for more.
  const std::vector<ReadCase> cases = {
      {"a line with its CR LF, the rest left for the next read",
       line + "\r\nHost: x",
       {0, 0},
       {line + "\r\n", "Host: x"}},
      {"no CR LF: everything so far", "no end of line", {0}, {"no end of line"}},
      {"exact counts", "abcdefghij", {4, 6}, {"abcd", "efghij"}},
      {"what is there, at most the count asked", "0123456789", {-4, -100}, {"0123", "456789"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    int client = -1;
    const SInt32 stream = AcceptClient(&client);
    SendToStream(client, c.sent);
    // A line read without CR LF delivers what has arrived so far, so the bytes must be there
    // before the first read starts.
    AwaitStreamInput(stream);
    for (size_t i = 0; i < c.lengths.size(); ++i) {
      // A line read is given no limit by its length of 0, so the buffer has to hold everything the
      // endpoint may have buffered.
      std::vector<char> buffer(kEndpointBufferSize);
      NetComponentCallBlock read = Block(kNetCallReadStream, stream, buffer.data(), c.lengths[i]);
      // The call answers pending even though the bytes are already waiting; the delivery comes
      // with a later poll.
      ASSERT_EQ(ReadTcpStream(&context_, &read), kNetResultPending);
      PollUntilAnswered(read);
      ASSERT_EQ(read.result, 0);
      // The component has replaced the requested length, 0 or negative in some cases, with the
      // number of bytes delivered.
      EXPECT_EQ(std::string(buffer.data(), size_t(read.length)), c.deliveries[i]);
    }
  }
}

TEST_F(TcpStreamsTest, AnExactReadWaitsForTheRestAndReportsActivity) {
  int client = -1;
  const SInt32 stream = AcceptClient(&client);
  char buffer[8] = {};
  NetComponentCallBlock read = Block(kNetCallReadStream, stream, buffer, 8);
  ASSERT_EQ(ReadTcpStream(&context_, &read), kNetResultPending);
  SendToStream(client, "abc");
  AwaitStreamInput(stream);
  // The three bytes count as progress although the read is not complete; they stay at the front of
  // the buffer while the call remains pending.
  EXPECT_EQ(Poll(), 1);  // three bytes moved
  EXPECT_EQ(read.result, kNetResultPending);
  EXPECT_EQ(Poll(), 0);  // nothing new
  SendToStream(client, "defgh");
  AwaitStreamInput(stream);
  // 3 + 5 makes the 8 bytes asked for, so this poll both reports activity and answers the read.
  EXPECT_EQ(Poll(), 1);
  EXPECT_EQ(read.result, 0);
  EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
}

// A web process asks for what has arrived as soon as it has the stream: the
// read waits for the first bytes instead of answering with none, which would
// read as a connection that ended.
TEST_F(TcpStreamsTest, AReadOfWhatIsThereWaitsForTheFirstBytes) {
  int client = -1;
  const SInt32 stream = AcceptClient(&client);
  char buffer[64] = {};
  NetComponentCallBlock read = Block(kNetCallReadStream, stream, buffer, -64);
  ASSERT_EQ(ReadTcpStream(&context_, &read), kNetResultPending);
  // Two polls with nothing sent: neither may answer the read with a length of 0.
  Poll();
  Poll();
  EXPECT_EQ(read.result, kNetResultPending);
  SendToStream(client, "GET /");
  AwaitStreamInput(stream);
  // Five bytes are enough, though up to 64 were asked for: a negative length is a limit, not a
  // count to wait for.
  Poll();
  EXPECT_EQ(read.result, 0);
  EXPECT_EQ(std::string(buffer, size_t(read.length)), "GET /");
}

TEST_F(TcpStreamsTest, AWriteGoesOutWholeEvenInPieces) {
  int client = -1;
  const SInt32 stream = AcceptClient(&client);
  // 5,000 bytes at 1,000 a call make the five sends expected below, with no extra call once the
  // last byte is out.
  gStreamSend.chunk = 1000;
  SocketCalls().send = ScriptedStreamSend;
  std::string payload(5000, 'x');
  // The pattern repeats after 26 bytes and 1,000 is not a multiple of 26, so a piece sent twice,
  // lost or out of order changes the received text.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = char('a' + i % 26);
  NetComponentCallBlock write =
      Block(kNetCallWriteStream, stream, payload.data(), SInt32(payload.size()));
  ASSERT_EQ(WriteTcpStream(&context_, &write), kNetResultPending);
  Poll();  // one poll keeps passing while the socket takes bytes
  EXPECT_EQ(write.result, 0);
  EXPECT_EQ(gStreamSend.calls, 5);
  EXPECT_EQ(ReceiveFromStream(client, payload.size()), payload);
}

// Only a stream with an operation to move is watched, for writing only while
// output is pending: an idle stream with unread input must not wake the wait.
TEST_F(TcpStreamsTest, AStreamIsWatchedOnlyWhileItHasWorkAndForWritingOnlyWithOutput) {
  int client = -1;
  const SInt32 stream = AcceptClient(&client);
  const TcpStream* record = FindTcpStream(&context_, stream);
  ASSERT_NE(record, nullptr);
  SendToStream(client, "unasked");
  // A watchId of -1 means the endpoint is not watched. Input is waiting here, but no read has
  // asked for it.
  EXPECT_EQ(record->endpoint->watchId, -1);

  char buffer[7];
  NetComponentCallBlock read = Block(kNetCallReadStream, stream, buffer, 7);
  ASSERT_EQ(ReadTcpStream(&context_, &read), kNetResultPending);
  // Starting the read is enough to have the stream watched; no poll has run yet.
  EXPECT_NE(record->endpoint->watchId, -1);
  EXPECT_EQ(record->endpoint->wantWrite, false);
  PollUntilAnswered(read);
  ASSERT_EQ(read.result, 0);
  // Finishing the read takes the watch away again, while the stream itself stays open.
  EXPECT_EQ(record->endpoint->watchId, -1);

  gStreamSend.stall = true;
  SocketCalls().send = ScriptedStreamSend;
  NetComponentCallBlock write = Block(kNetCallWriteStream, stream, buffer, 5);
  ASSERT_EQ(WriteTcpStream(&context_, &write), kNetResultPending);
  // This poll meets the scripted EAGAIN, so output is left over and the stream must now be watched
  // for writing.
  Poll();
  EXPECT_NE(record->endpoint->wantWrite, false);
  gStreamSend.stall = false;
  // The send goes through this time; with the write answered there is no work left and the watch
  // has to go.
  Poll();
  ASSERT_EQ(write.result, 0);
  EXPECT_EQ(record->endpoint->watchId, -1);
}

// A write that makes no progress ends after the stream's time-out, counted
// from its start or from its last progress; the ended stream is gone.
TEST_F(TcpStreamsTest, AStalledWriteEndsAfterTheStreamTimeout) {
  // `failsAfterSeconds` counts from the start of the write. In the last case 10 of the 100 bytes
  // go out at second 10, which restarts the default 15 s, so the end comes at 10 + 15 = 25.
  struct TimeoutCase {
    const char* name;
    SInt32 timeoutOption;         // 0: not set
    UInt32 progressAfterSeconds;  // 0: none
    UInt32 failsAfterSeconds;
  };
  const TimeoutCase cases[] = {
      {"default time-out", 0, 0, 15},
      {"'altT' 5", 5, 0, 5},
      {"progress after 10 s starts the time-out again", 0, 10, 25},
  };
  for (const TimeoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    int client = -1;
    const SInt32 stream = AcceptClient(&client);
    // The option is set before the write starts; the cases without it keep the default the stream
    // was created with.
    if (c.timeoutOption != 0) {
      NetComponentCallBlock option = Block(kNetCallSetOption, stream);
      option.optionCode = kNetOptionStreamTimeout;
      option.optionValue = c.timeoutOption;
      ASSERT_EQ(SetTcpStreamTimeout(&context_, &option), 0);
    }
    // Starts each case with a fresh script, so that nothing left of an earlier allowance lets
    // bytes through.
    gStreamSend = StreamSendScript();
    gStreamSend.stall = true;
    SocketCalls().send = ScriptedStreamSend;
    std::string payload(100, 'p');
    NetComponentCallBlock write = Block(kNetCallWriteStream, stream, payload.data(), 100);
    ASSERT_EQ(WriteTcpStream(&context_, &write), kNetResultPending);
    // Stops one second short: with 15 the loop covers seconds 1 to 14, where the write must still
    // be pending, and the step after the loop makes the fifteenth.
    for (UInt32 second = 1; second < c.failsAfterSeconds; ++second) {
      clock_.AdvanceTicks(60);
      // Set before the poll of the same second, so the ten bytes count as progress at exactly that
      // second; the other 90 stall again.
      if (second == c.progressAfterSeconds) gStreamSend.allowance = 10;
      Poll();
      ASSERT_EQ(write.result, kNetResultPending) << "after " << second << " s";
    }
    clock_.AdvanceTicks(60);
    Poll();
    EXPECT_EQ(write.result, kNetErrConnectionFailed);
    // The time-out ends the stream as well as the write, so its id is unknown from here on and the
    // close below answers like one for any unknown id.
    EXPECT_EQ(FindTcpStream(&context_, stream), nullptr);
    NetComponentCallBlock closeAfter = Block(kNetCallCloseStream, stream);
    EXPECT_EQ(CloseTcpStream(&context_, &closeAfter), kNetErrConnectionFailed);
    EXPECT_TRUE(StreamClientSeesEnd(client));
    // The next case accepts its client with the real send in place before it installs the script
    // again.
    SocketCalls().send = realSend_;
  }
}

TEST_F(TcpStreamsTest, ABusyStreamRefusesASecondOperation) {
  int client = -1;
  const SInt32 stream = AcceptClient(&client);
  char buffer[4];
  NetComponentCallBlock read = Block(kNetCallReadStream, stream, buffer, 4);
  ASSERT_EQ(ReadTcpStream(&context_, &read), kNetResultPending);
  NetComponentCallBlock second = Block(kNetCallReadStream, stream, buffer, 4);
  // The error names the operation that was refused, not the one in progress: a second read gets
  // the receive error, and a write on the same stream the write error.
  EXPECT_EQ(ReadTcpStream(&context_, &second), kNetErrReceiveBusy);
  NetComponentCallBlock write = Block(kNetCallWriteStream, stream, buffer, 4);
  EXPECT_EQ(WriteTcpStream(&context_, &write), kNetErrWriteBusy);
  // Being refused must not disturb the first call, which goes on waiting for its four bytes.
  EXPECT_EQ(read.result, kNetResultPending);
}

TEST_F(TcpStreamsTest, CallsOnAnUnknownStreamAnswerAsTheComponentDoes) {
  // No stream has been accepted in this test, so both lists are empty and any id is unknown.
  const SInt32 unknown = 4242;
  char buffer[4];
  NetComponentCallBlock close = Block(kNetCallCloseStream, unknown);
  EXPECT_EQ(CloseTcpStream(&context_, &close), kNetErrConnectionFailed);
  NetComponentCallBlock read = Block(kNetCallReadStream, unknown, buffer, 4);
  EXPECT_EQ(ReadTcpStream(&context_, &read), kNetErrConnectionFailed);
  NetComponentCallBlock write = Block(kNetCallWriteStream, unknown, buffer, 4);
  EXPECT_EQ(WriteTcpStream(&context_, &write), kNetErrConnectionFailed);
  NetComponentCallBlock security = Block(kNetCallStreamSecurity, unknown);
  security.optionValue = 9;
  // The security query is the exception: it answers 1 rather than the connection error, and also
  // clears the option value, here from 9 to 0.
  EXPECT_EQ(GetTcpStreamSecurity(&context_, &security), 1);
  EXPECT_EQ(security.optionValue, 0);
  NetComponentCallBlock timeout = Block(kNetCallSetOption, unknown);
  timeout.optionValue = 5;
  EXPECT_EQ(SetTcpStreamTimeout(&context_, &timeout), kNetErrConnectionFailed);
}

TEST_F(TcpStreamsTest, AClientThatClosesEndsAPendingRead) {
  int client = -1;
  const SInt32 stream = AcceptClient(&client);
  char buffer[4];
  NetComponentCallBlock read = Block(kNetCallReadStream, stream, buffer, 4);
  ASSERT_EQ(ReadTcpStream(&context_, &read), kNetResultPending);
  SendToStream(client, "ab");
  // Closes just the sending side, so the component sees two bytes and then the end of input, while
  // the descriptor stays open for TearDown.
  shutdown(client, SHUT_WR);
  PollUntilAnswered(read);
  // Two of the four bytes did arrive, but an exact read that can no longer be completed fails
  // instead of delivering a part.
  EXPECT_EQ(read.result, kNetErrConnectionFailed);
  EXPECT_EQ(FindTcpStream(&context_, stream), nullptr);
}

TEST_F(TcpStreamsTest, StoppingTheListenersLeavesOpenStreamsWorking) {
  int client = -1;
  const SInt32 stream = AcceptClient(&client);
  NetComponentCallBlock stop = Block(kNetCallStopWebListeners);
  ASSERT_EQ(StopTcpWebListeners(&context_, &stop), 0);
  EXPECT_EQ(context_.webListener, nullptr);
  // A refused connection shows that the listening socket itself is closed, not merely that the
  // context's pointer was cleared.
  EXPECT_EQ(ConnectStreamClient(webPort_), -1);

  SendToStream(client, "ping");
  char buffer[4];
  NetComponentCallBlock read = Block(kNetCallReadStream, stream, buffer, 4);
  ASSERT_EQ(ReadTcpStream(&context_, &read), kNetResultPending);
  PollUntilAnswered(read);
  ASSERT_EQ(read.result, 0);
  NetComponentCallBlock write = Block(kNetCallWriteStream, stream, const_cast<char*>("pong"), 4);
  ASSERT_EQ(WriteTcpStream(&context_, &write), kNetResultPending);
  PollUntilAnswered(write);
  EXPECT_EQ(write.result, 0);
  EXPECT_EQ(ReceiveFromStream(client, 4), "pong");

  // Starting them again binds a new listener; the stream is still there.
  NetComponentCallBlock start = Block(kNetCallStartWebListeners);
  // The configured port is still 0, so the new listener may get another number; webPort_ keeps the
  // old one.
  EXPECT_EQ(StartTcpWebListeners(&context_, &start), 0);
  EXPECT_NE(FindTcpStream(&context_, stream), nullptr);
}

TEST_F(TcpStreamsTest, ASecondStartKeepsTheListenerAndABusyPortFails) {
  TcpEndpoint* listener = context_.webListener;
  NetComponentCallBlock again = Block(kNetCallStartWebListeners);
  // A start with a listener already up answers 0 and keeps the same endpoint, so connections
  // waiting on it are not lost.
  EXPECT_EQ(StartTcpWebListeners(&context_, &again), 0);
  EXPECT_EQ(context_.webListener, listener);

  // A second context has no listener of its own, so its start really tries to bind the port the
  // first one holds, and fails.
  TcpComponentContext other;
  other.webPort = webPort_;
  other.webBindAddress = kStreamLoopback;
  NetComponentCallBlock clash = Block(kNetCallStartWebListeners);
  EXPECT_EQ(StartTcpWebListeners(&other, &clash), kNetErrConnectionFailed);
  EXPECT_EQ(other.webListener, nullptr);
}

TEST_F(TcpStreamsTest, AFailingListenerIsReleasedAndAnswersChannelClosed) {
  SocketCalls().accept = StreamAcceptFailsHard;
  NetComponentCallBlock accept = Block(kNetCallAcceptStream);
  EXPECT_EQ(AcceptTcpStream(&context_, &accept), kNetErrChannelClosed);
  // Releasing the failed listener clears the pointer as well, so a later start can make a new one.
  EXPECT_EQ(context_.webListener, nullptr);
  EXPECT_EQ(accept.connection, 0);
}

TEST_F(TcpStreamsTest, WithoutMemoryForAStreamTheConnectionIsClosed) {
  // Connects by hand, because AcceptClient expects the accept to succeed.
  const int client = ConnectStreamClient(webPort_);
  clients_.push_back(client);
  AwaitReadable(EndpointDescriptor(context_.webListener));
  platform::sim::FailAllocationAfter(1);
  NetComponentCallBlock accept = Block(kNetCallAcceptStream);
  const SInt32 result = AcceptTcpStream(&context_, &accept);
  // The hooks go back before the first expectation, so the simulated shortage covers the accept
  // call alone.
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(result, kNetErrChannelClosed);
  EXPECT_EQ(accept.connection, 0);
  EXPECT_EQ(context_.firstStream, nullptr);
  // The same error code as for a failed listener, but here the listener is sound and has to stay.
  EXPECT_NE(context_.webListener, nullptr);
  EXPECT_TRUE(StreamClientSeesEnd(client));

  TcpAddress* address = NewTcpAddress(kStreamLoopback, 9);
  // Armed after the address has been created, so that the shortage hits the open call and not the
  // test's own preparation.
  platform::sim::FailAllocationAfter(1);
  NetComponentCallBlock open = Block(kNetCallOpenStream);
  // This call reads the field as a pointer to a TcpAddress, while accept uses the same field for a
  // plain IPv4 number.
  open.address = reinterpret_cast<intptr_t>(address);
  const SInt32 opened = OpenTcpOutgoingStream(&context_, &open);
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(opened, kNetErrChannelClosed);
  EXPECT_EQ(context_.firstStream, nullptr);
  // The address remains the caller's to delete, whether or not the open succeeds.
  delete address;
}

TEST_F(TcpStreamsTest, AnOutgoingStreamConnectsAndIsNeverHandedOver) {
  const int listener = ListenForOutgoingStreams();
  clients_.push_back(listener);
  TcpAddress* address = NewTcpAddress(kStreamLoopback, StreamPortOf(listener));
  ASSERT_NE(address, nullptr);
  NetComponentCallBlock open = Block(kNetCallOpenStream);
  open.address = reinterpret_cast<intptr_t>(address);
  const SInt32 first = OpenTcpOutgoingStream(&context_, &open);
  // A connect on the loopback may finish within the call or need a poll, so both answers are
  // right.
  EXPECT_TRUE(first == kNetResultPending || first == 0) << first;
  // The id is filled in at once, even while the connect is pending, so the host can already refer
  // to the stream.
  const SInt32 stream = SInt32(open.connection);
  ASSERT_NE(stream, 0);
  EXPECT_EQ(open.node, open.connection);
  PollUntilAnswered(open);
  ASSERT_EQ(open.result, 0);

  NetComponentCallBlock accept = Block(kNetCallAcceptStream);
  // The stream is in the same plain list that accepted ones join, yet the accept call must answer
  // that none is waiting.
  EXPECT_EQ(AcceptTcpStream(&context_, &accept), 0);
  EXPECT_EQ(accept.connection, 0);

  // The kernel completed the connection through the backlog, so it is already queued here and
  // accept4 does not block.
  const int served = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(served, 0);
  clients_.push_back(served);
  NetComponentCallBlock write = Block(kNetCallWriteStream, stream, const_cast<char*>("GET"), 3);
  ASSERT_EQ(WriteTcpStream(&context_, &write), kNetResultPending);
  PollUntilAnswered(write);
  EXPECT_EQ(write.result, 0);
  EXPECT_EQ(ReceiveFromStream(served, 3), "GET");
  delete address;
}

TEST_F(TcpStreamsTest, AnOutgoingStreamThatCannotConnectEnds) {
  // A port nobody listens on: bound once, then closed.
  const int probe = ListenForOutgoingStreams();
  // The port is read before the socket is closed, since the kernel's choice cannot be asked for
  // afterwards.
  const UInt16 port = StreamPortOf(probe);
  close(probe);
  TcpAddress* address = NewTcpAddress(kStreamLoopback, port);
  NetComponentCallBlock open = Block(kNetCallOpenStream);
  open.address = reinterpret_cast<intptr_t>(address);
  // The call's own answer is dropped on purpose: the refusal may come at once or with a later
  // poll, and open.result holds the outcome either way.
  const SInt32 stream = [&] {
    OpenTcpOutgoingStream(&context_, &open);
    return SInt32(open.connection);
  }();
  PollUntilAnswered(open);
  EXPECT_EQ(open.result, kNetErrConnectionFailed);
  if (stream != 0) {
    EXPECT_EQ(FindTcpStream(&context_, stream), nullptr);
  }
  delete address;
}

// A connect in progress is bounded by the socket layer's 1,200 ticks, not by
// the stream's own time-out.
TEST_F(TcpStreamsTest, AConnectInProgressOutlivesTheStreamTimeoutButNotTheConnectLimit) {
  SocketCalls().connect = StreamConnectStaysInProgress;
  TcpAddress* address = NewTcpAddress(kStreamLoopback, 9);
  NetComponentCallBlock open = Block(kNetCallOpenStream);
  open.address = reinterpret_cast<intptr_t>(address);
  ASSERT_EQ(OpenTcpOutgoingStream(&context_, &open), kNetResultPending);
  const SInt32 stream = SInt32(open.connection);
  // 60 * 16 = 960 ticks are 16 s, past the stream's 15 s but within the connect limit of 1,200
  // ticks.
  clock_.AdvanceTicks(60 * 16);
  Poll();
  EXPECT_EQ(open.result, kNetResultPending);
  // 1,200 - 960 + 1 = 241 more ticks bring the total to 1,201, one past the limit.
  clock_.AdvanceTicks(kConnectTimeoutTicks - 60 * 16 + 1);
  Poll();
  EXPECT_EQ(open.result, kNetErrConnectionFailed);
  EXPECT_EQ(FindTcpStream(&context_, stream), nullptr);
  delete address;
}

TEST_F(TcpStreamsTest, MakingAStreamSecureNeedsASecurityObject) {
  int client = -1;
  const SInt32 stream = AcceptClient(&client);
  NetComponentCallBlock plain = Block(kNetCallMakeSecure, stream);
  // Without a Security object the request is merely refused: the stream stays known and usable,
  // unlike in the second half of the test.
  EXPECT_EQ(MakeTcpStreamSecure(&context_, &plain), kNetErrFailed);
  EXPECT_NE(FindTcpStream(&context_, stream), nullptr);

  // A Security object that makes no socket: a stream asked to become secure
  // ends rather than going on in the clear.
  server::test::TestSecurity security;
  NetComponentCallBlock secure = Block(kNetCallMakeSecure, stream);
  secure.stateSecurity = &security;
  secure.optionSecurity = &security;
  // Here securing was really attempted, so failure costs the stream: it leaves the list and its
  // socket is closed.
  EXPECT_EQ(MakeTcpStreamSecure(&context_, &secure), kNetErrConnectionFailed);
  EXPECT_EQ(FindTcpStream(&context_, stream), nullptr);
  EXPECT_TRUE(StreamClientSeesEnd(client));
}

// With a Security object that makes no socket, the secure listener and a
// secure outgoing stream fail instead of speaking in the clear; the
// listener's error goes where the host's marker says.
TEST_F(TcpStreamsTest, SecureListenersAndStreamsFailWithoutSecureSockets) {
  server::test::TestSecurity security;
  security.secureListener = true;
  for (bool marker : {false, true}) {
    SCOPED_TRACE(marker ? "with 'MMMM'" : "without 'MMMM'");
    TcpGlobals().hostMarker = marker;
    NetComponentCallBlock start = Block(kNetCallStartWebListeners);
    start.stateSecurity = &security;
    start.optionSecurity = &security;
    // The plain listener is already up from SetUp and adds no error, so whatever is reported comes
    // from the secure one.
    const SInt32 result = StartTcpWebListeners(&context_, &start);
    EXPECT_EQ(context_.secureWebListener, nullptr);
    EXPECT_NE(context_.webListener, nullptr);
    if (marker) {
      // With the marker the result speaks for the plain listener alone and the secure error moves
      // to the second result; without it the result carries the secure error and the second stays
      // 0.
      EXPECT_EQ(result, 0);
      EXPECT_EQ(start.secondResult, kNetErrChannelClosed);
    } else {
      EXPECT_EQ(result, kNetErrChannelClosed);
      EXPECT_EQ(start.secondResult, 0);
    }
  }
  TcpAddress* address = NewTcpAddress(kStreamLoopback, 9);
  NetComponentCallBlock open = Block(kNetCallOpenStream);
  open.address = reinterpret_cast<intptr_t>(address);
  open.stateSecurity = &security;
  open.optionSecurity = &security;
  // Fails within the call itself with the no-socket error, so no half-made stream may remain in
  // either list.
  EXPECT_EQ(OpenTcpOutgoingStream(&context_, &open), kNetErrChannelClosed);
  EXPECT_EQ(context_.firstStream, nullptr);
  EXPECT_EQ(context_.firstSecureStream, nullptr);
  delete address;
  // The Security object is local to this test, so the global pointer must not survive into
  // TearDown, whose stop call acts on one when it is known.
  TcpGlobals().security = nullptr;
}

// While the web listener is free the main loop makes only the accept call,
// so it moves the pending transfers too.
TEST_F(TcpStreamsTest, TheAcceptCallAloneMovesPendingReads) {
  int client = -1;
  const SInt32 stream = AcceptClient(&client);
  char buffer[5];
  NetComponentCallBlock read = Block(kNetCallReadStream, stream, buffer, 5);
  ASSERT_EQ(ReadTcpStream(&context_, &read), kNetResultPending);
  SendToStream(client, "hello");
  AwaitStreamInput(stream);
  NetComponentCallBlock accept = Block(kNetCallAcceptStream);
  // No poll is made in this test: the accept call itself has to step the streams, and still
  // answers connection 0 because nobody new is waiting.
  EXPECT_EQ(AcceptTcpStream(&context_, &accept), 0);
  EXPECT_EQ(accept.connection, 0);
  EXPECT_EQ(read.result, 0);
  EXPECT_EQ(std::string(buffer, 5), "hello");
}

TEST_F(TcpStreamsTest, ReleasingTheStreamsAnswersPendingCallsAndKeepsTheListener) {
  int client = -1;
  const SInt32 stream = AcceptClient(&client);
  char buffer[4];
  NetComponentCallBlock read = Block(kNetCallReadStream, stream, buffer, 4);
  ASSERT_EQ(ReadTcpStream(&context_, &read), kNetResultPending);
  ReleaseTcpStreams(&context_);
  // Releasing a stream answers its pending call through the block, so a host waiting on the read
  // is not left waiting.
  EXPECT_EQ(read.result, kNetErrConnectionFailed);
  EXPECT_EQ(context_.firstStream, nullptr);
  EXPECT_EQ(context_.lastStream, nullptr);
  EXPECT_NE(context_.webListener, nullptr);
  EXPECT_TRUE(StreamClientSeesEnd(client));
}

TEST_F(TcpStreamsTest, ClosingOneStreamKeepsTheOthersInOrder) {
  int a = -1, b = -1, c = -1;
  const SInt32 first = AcceptClient(&a);
  const SInt32 middle = AcceptClient(&b);
  const SInt32 last = AcceptClient(&c);
  NetComponentCallBlock close = Block(kNetCallCloseStream, middle);
  ASSERT_EQ(CloseTcpStream(&context_, &close), 0);
  EXPECT_TRUE(StreamClientSeesEnd(b));
  ASSERT_NE(context_.firstStream, nullptr);
  // Ids are compared rather than pointers, and the list is walked from both ends, so a link left
  // pointing at the removed middle stream shows in either direction.
  EXPECT_EQ(context_.firstStream->ref, first);
  EXPECT_EQ(context_.firstStream->next->ref, last);
  EXPECT_EQ(context_.lastStream->previous->ref, first);
  EXPECT_EQ(context_.lastStream->next, nullptr);
}

}  // namespace
}  // namespace server

namespace server {
namespace {

// The same calls as the host makes them, through the component's one entry.
class TcpStreamsEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTcpComponentForTests();
    ResetSocketLayerForTests();
    platform::SetClock(&clock_);
    // instance_ is still null at this point; the initialise call creates the context and hands it
    // back in the block.
    NetComponentCallBlock init = Call(kNetCallInitialise);
    init.marker = kNetInitMarker;
    init.optionValue = kNetHostVersion;
    TcpComponentEntry(&init, 0);
    ASSERT_EQ(init.result, 0);
    // Reached just when initialise succeeded, so a null instance_ tells TearDown that there is
    // nothing to stop.
    instance_ = init.instance;
  }
  void TearDown() override {
    if (instance_) {
      // Stopping has to be asked for separately and while the instance exists, since de-initialise
      // releases the streams but not the web listeners.
      NetComponentCallBlock stop = Call(kNetCallStopWebListeners);
      TcpComponentEntry(&stop, 0);
      NetComponentCallBlock deinit = Call(kNetCallDeinitialise);
      TcpComponentEntry(&deinit, 0);
    }
    platform::SetClock(nullptr);
    ResetSocketLayerForTests();
    ResetTcpComponentForTests();
  }
  NetComponentCallBlock Call(int32_t type, intptr_t connection = 0) {
    NetComponentCallBlock block = {};
    block.callType = type;
    // The entry finds its context through this field, so blocks must be built after SetUp has
    // stored the instance.
    block.instance = instance_;
    block.connection = connection;
    return block;
  }
  void PollUntilAnswered(const NetComponentCallBlock& call) {
    for (int i = 0; i < 50 && call.result == kNetResultPending; ++i) {
      NetComponentCallBlock poll = Call(kNetCallPollStreams);
      poll.state = kNetIdleState;
      TcpComponentEntry(&poll, 0);
      EXPECT_EQ(poll.result, kNetResultPending);
      if (call.result != kNetResultPending) break;
      // Looks at the first plain stream alone, which is enough for a test with a single
      // connection.
      const TcpStream* stream = context()->firstStream;
      // With no stream the descriptor is -1, which poll ignores, so the wait is then a plain 10 ms
      // pause. The local block named poll hides the system call, hence the :: on the next line.
      pollfd ready = {stream ? EndpointDescriptor(stream->endpoint) : -1, POLLIN | POLLOUT, 0};
      ::poll(&ready, 1, 10);
    }
  }
  // The instance handle is the context itself, which lets the test read the listener's port and
  // the stream's record.
  TcpComponentContext* context() { return static_cast<TcpComponentContext*>(instance_); }

  platform::ManualClock clock_;
  void* instance_ = nullptr;
};

TEST_F(TcpStreamsEntryTest, AWebExchangeFromListenerToClose) {
  // Both options must be set before the start call, because the listener is bound then; port 0
  // again asks for a free one.
  for (auto [code, value] : {std::pair{kNetOptionWebPort, 0},
                             std::pair{kNetOptionWebAddress, SInt32(kStreamLoopback)}}) {
    NetComponentCallBlock option = Call(kNetCallSetOption);
    option.optionCode = code;
    option.optionValue = value;
    TcpComponentEntry(&option, 0);
    ASSERT_EQ(option.result, 0);
  }
  NetComponentCallBlock start = Call(kNetCallStartWebListeners);
  TcpComponentEntry(&start, 0);
  ASSERT_EQ(start.result, 0);
  EXPECT_EQ(start.secondResult, 0);
  const int client = ConnectStreamClient(StreamPortOf(EndpointDescriptor(context()->webListener)));
  ASSERT_GE(client, 0);
  // Waits for the connection to reach the listener, so that one accept call is enough.
  pollfd waiting = {EndpointDescriptor(context()->webListener), POLLIN, 0};
  ::poll(&waiting, 1, 5000);

  NetComponentCallBlock accept = Call(kNetCallAcceptStream);
  TcpComponentEntry(&accept, 0);
  ASSERT_EQ(accept.result, 0);
  const intptr_t stream = accept.connection;
  ASSERT_NE(stream, 0);
  EXPECT_EQ(accept.node, stream);
  EXPECT_EQ(accept.address, intptr_t(kStreamLoopback));
  ASSERT_NE(accept.text, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(accept.text + 1), accept.text[0]),
            "127.0.0.1");

  NetComponentCallBlock timeout = Call(kNetCallSetOption, stream);
  timeout.optionCode = kNetOptionStreamTimeout;
  timeout.optionValue = 5;
  TcpComponentEntry(&timeout, 0);
  EXPECT_EQ(timeout.result, 0);
  // Reads the record itself, since the call's result alone would not show that the value reached
  // this stream.
  EXPECT_EQ(FindTcpStream(context(), SInt32(stream))->timeoutSeconds, 5);

  SendToStream(client, "GET / HTTP/1.0\r\n\r\n");
  std::vector<char> line(kEndpointBufferSize);
  NetComponentCallBlock read = Call(kNetCallReadStream, stream);
  read.data = line.data();
  // Asks for one line: of the 18 bytes sent, the first 16 are delivered and the blank line's CR LF
  // stays buffered.
  read.length = 0;
  TcpComponentEntry(&read, 0);
  ASSERT_EQ(read.result, kNetResultPending);
  PollUntilAnswered(read);
  ASSERT_EQ(read.result, 0);
  EXPECT_EQ(std::string(line.data(), size_t(read.length)), "GET / HTTP/1.0\r\n");

  NetComponentCallBlock write = Call(kNetCallWriteStream, stream);
  write.data = const_cast<char*>("HTTP/1.0 200 OK\r\n");
  // 15 characters plus CR LF; the literal's terminating zero is not sent.
  write.length = 17;
  TcpComponentEntry(&write, 0);
  ASSERT_EQ(write.result, kNetResultPending);
  PollUntilAnswered(write);
  EXPECT_EQ(write.result, 0);
  EXPECT_EQ(ReceiveFromStream(client, 17), "HTTP/1.0 200 OK\r\n");

  NetComponentCallBlock security = Call(kNetCallStreamSecurity, stream);
  TcpComponentEntry(&security, 0);
  EXPECT_EQ(security.result, 0);
  NetComponentCallBlock secure = Call(kNetCallMakeSecure, stream);
  TcpComponentEntry(&secure, 0);
  // The refusal for want of a Security object leaves the stream open, which the successful close
  // below depends on.
  EXPECT_EQ(secure.result, kNetErrFailed);

  NetComponentCallBlock close = Call(kNetCallCloseStream, stream);
  TcpComponentEntry(&close, 0);
  EXPECT_EQ(close.result, 0);
  EXPECT_TRUE(StreamClientSeesEnd(client));
  // The same block is used again: its connection now names a stream that is gone, so the second
  // close answers as for an unknown id.
  TcpComponentEntry(&close, 0);
  EXPECT_EQ(close.result, kNetErrConnectionFailed);
  NetComponentCallBlock unknown = Call(kNetCallStreamSecurity, stream);
  TcpComponentEntry(&unknown, 0);
  EXPECT_EQ(unknown.result, 1);
  ::close(client);
}

}  // namespace
}  // namespace server
