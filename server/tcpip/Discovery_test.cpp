// Server discovery over UDP on 127.0.0.1: the broadcast destination is
// pointed at the loopback address, so nothing leaves the machine.
#include "server/tcpip/Discovery.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "server/tcpip/DiscoveryTestSupport.h"

namespace server {
namespace {

// In host byte order, the order that the settings' broadcast address, bindAddress and
// TcpAddressHostOrder use here too. Code that fills a sockaddr_in must pass it through htonl
// first.
constexpr UInt32 kDiscoveryLoopback = 0x7F000001;

// Leaves the port at 0, so bind picks a free one and several of these sockets can exist side by
// side; DiscoveryPortOf tells which port it was. The caller closes the descriptor.
int DiscoverySocketOnLoopback() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(kDiscoveryLoopback);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  return fd;
}

// Works only on a socket that already has a port, from an explicit bind or from its first send,
// because it asks the system for the local address. The result is in host order.
UInt16 DiscoveryPortOf(int fd) {
  sockaddr_in address = {};
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// Returns nothing because ASSERT_EQ needs a void function. A failed send marks the test failed but
// leaves only this helper, so the calling test runs on.
void SendDatagramTo(int fd, const std::string& bytes, UInt16 port) {
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(kDiscoveryLoopback);
  ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
            ssize_t(bytes.size()));
}

// A datagram already waiting (loopback delivers within the send), with the
// port it came from; empty when none waits.
std::string TakeDiscoveryDatagram(int fd, UInt16* fromPort = nullptr) {
  // The timeout of 0 makes this a look, not a wait: a test that expects silence gets its empty
  // string at once instead of blocking in recvfrom.
  pollfd ready = {fd, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0) return {};
  // Larger than the 96 bytes of a packet, so an answer that is too long shows up with its extra
  // bytes instead of being cut to the expected size.
  char buffer[512];
  sockaddr_in from = {};
  socklen_t length = sizeof(from);
  const ssize_t got =
      recvfrom(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
  // Reached only when a datagram was waiting; otherwise the caller's port variable keeps its old
  // value.
  if (fromPort) *fromPort = ntohs(from.sin_port);
  return got > 0 ? std::string(buffer, size_t(got)) : std::string();
}

using test::DiscoveryBytes;

// Read when an answer is built, so a test that wants another name sets it before publishing. SetUp
// puts the default back for the next test.
const char* gMachineName = "lab-host";
// Returning true makes the hook's name stand in for the system's host name, so the expected
// packets do not depend on the machine that runs the tests.
bool ScriptedMachineName(std::string* out) {
  *out = gMachineName;
  return true;
}

// Runs the responder, the probe and the resolver in one thread against one context. Nothing
// answers by itself: a test sends a query, calls AnswerTcpDiscoveryQueries, and only then finds
// the answer waiting on its socket.
class DiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resets come before the settings below, since ResetDiscoveryForTests drops the hooks and
    // would remove the machine name if it ran later.
    ResetTcpComponentForTests();
    ResetSocketLayerForTests();
    ResetDiscoveryForTests();
    // This clock moves only when a test advances it, so the resolver's 120 ticks pass without real
    // waiting.
    platform::SetClock(&clock_);
    gMachineName = "lab-host";
    DiscoveryTestHooks().machineName = ScriptedMachineName;
    TcpSettings().broadcastAddress = kDiscoveryLoopback;
    std::strcpy(context_.serverName, "Main");
    asker_ = DiscoverySocketOnLoopback();
  }
  void TearDown() override {
    close(asker_);
    // Also runs after tests that opened no endpoint or have closed it already, so closing must
    // accept a context without one. It comes before the socket layer is reset, while the
    // endpoint's layer is still in place.
    CloseTcpDiscoveryEndpoint(&context_);
    ResetDiscoveryForTests();
    // The clock is a member of the fixture and dies with it, so the global pointer to it must be
    // cleared here.
    platform::SetClock(nullptr);
    ResetSocketLayerForTests();
    ResetTcpComponentForTests();
  }

  // Publishes the responder on a free port.
  UInt16 OpenResponder() {
    // Port 0 lets the system choose. The number it chose is read back from the socket and stored
    // in the context, because probes and resolution send their queries to the context's port.
    context_.port = 0;
    // Copies the names into the packet now. Tests must set the server, service and machine names
    // before calling this helper; later changes would not reach the answer.
    BuildTcpDiscoveryAnswer(&context_);
    EXPECT_EQ(OpenTcpDiscoveryEndpoint(&context_), 0);
    const UInt16 port = DiscoveryPortOf(EndpointDescriptor(context_.discovery));
    context_.port = port;
    return port;
  }

  platform::ManualClock clock_;
  // Made anew for each test. Its default published service name is the "Q7 Server" that the
  // expected packets carry.
  TcpComponentContext context_;
  int asker_ = -1;
};

TEST_F(DiscoveryTest, TheResponderAnswersQueriesForItsServiceAndServer) {
  struct QueryCase {
    const char* name;
    std::string query;
    bool answered;
  };
  // The machine field separates queries from answers: empty or a single tab is a query, while
  // "far-host" marks another server's answer. Without that test, responders sharing a network
  // could answer each other's answers.
  const QueryCase cases[] = {
      {"any server of the service", DiscoveryBytes("", "Q7 Server", ""), true},
      {"this server by name", DiscoveryBytes("", "Q7 Server", "Main"), true},
      {"a query of name resolution", DiscoveryBytes("\t", "Q7 Server", "Main"), true},
      {"another server", DiscoveryBytes("", "Q7 Server", "Backup"), false},
      {"another service", DiscoveryBytes("", "Other Service", ""), false},
      {"another server's answer", DiscoveryBytes("far-host", "Q7 Server", "Main"), false},
  };
  const UInt16 port = OpenResponder();
  const std::string answer = DiscoveryBytes("lab-host", "Q7 Server", "Main");
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    SendDatagramTo(asker_, c.query, port);
    AnswerTcpDiscoveryQueries(&context_);
    // Taking the answer here also empties the asker's socket, so a wrong answer in one case cannot
    // be mistaken for the next case's answer.
    EXPECT_EQ(TakeDiscoveryDatagram(asker_), c.answered ? answer : std::string());
    // The received packet stays in the context even when it gets no answer, and the last receive
    // of the poll, which finds nothing waiting, must leave it untouched.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(context_.discoveryPacket), 96), c.query);
  }
}

TEST_F(DiscoveryTest, OnlyWholePacketsAreReadAndAnythingElseEndsThePoll) {
  const UInt16 port = OpenResponder();
  const std::string query = DiscoveryBytes("", "Q7 Server", "");
  // One byte less and one byte more than a packet. The size alone decides, as the contents are
  // zeros in both.
  for (size_t size : {95u, 97u}) {
    SCOPED_TRACE(size);
    SendDatagramTo(asker_, std::string(size, '\0'), port);
    SendDatagramTo(asker_, query, port);
    AnswerTcpDiscoveryQueries(&context_);
    // The length is that of the datagram as sent: for the 97-byte one it must read 97, not 96, or
    // an oversized datagram would pass for a whole packet.
    EXPECT_EQ(context_.discoveryPacketLength, SInt32(size));
    // The valid query was sent second and is still queued, because the poll stopped at the
    // datagram before it.
    EXPECT_EQ(TakeDiscoveryDatagram(asker_), "");
    AnswerTcpDiscoveryQueries(&context_);  // the next poll takes the query
    EXPECT_EQ(TakeDiscoveryDatagram(asker_).size(), 96u);
  }
}

TEST_F(DiscoveryTest, TheAnswerCutsNamesToTheirFieldAndReplacesTabs) {
  // Forty characters with a tab at index 3. The answer keeps the first 31, up to "-mac", and turns
  // the tab into "_".
  gMachineName = "lab\thost-with-a-rather-long-machine-name";
  std::strcpy(context_.serverName, "A server name of exactly forty letters..");
  ASSERT_EQ(std::strlen(context_.serverName), 40u);
  std::strcpy(context_.publishedService, "Q7\tServer");
  const UInt16 port = OpenResponder();
  // The query carries the service name with its tab, as published, although the answer shows
  // "Q7_Server". Matching must therefore not compare the query with the raw bytes of the answer's
  // service field.
  SendDatagramTo(asker_, DiscoveryBytes("", "Q7\tServer", ""), port);
  AnswerTcpDiscoveryQueries(&context_);
  std::string expected(96, '\0');
  // 31 characters fill bytes 0 to 30, and byte 31 stays 0 as the terminator. The same holds for
  // the server name in bytes 64 to 94.
  expected.replace(0, 31, "lab_host-with-a-rather-long-mac");
  expected.replace(32, 9, "Q7_Server");
  expected.replace(64, 31, "A server name of exactly forty ");
  EXPECT_EQ(TakeDiscoveryDatagram(asker_), expected);

  // A query naming the server can hold only what fits the field.
  SendDatagramTo(asker_, DiscoveryBytes("", "Q7\tServer", "A server name of exactly forty "), port);
  // The query can name only 31 of the server's 40 characters, so the responder has to compare with
  // the name cut to the field; comparing with the full name would never match.
  AnswerTcpDiscoveryQueries(&context_);
  EXPECT_EQ(TakeDiscoveryDatagram(asker_), expected);
}

// The machine's interfaces as a test has them: the loopback holding
// 127.0.0.1, given a broadcast address as an Ethernet interface has one.
int LoopbackWithBroadcast(ifaddrs** list) {
  // These objects are static because the list handed out only points at them and is read after
  // this function has returned.
  static sockaddr_in address = {AF_INET, 0, {htonl(kDiscoveryLoopback)}, {}};
  static sockaddr_in broadcast = {AF_INET, 0, {htonl(0x7FFFFFFF)}, {}};
  static char name[] = "lo";
  // Zeroed, so ifa_next is null and the list ends after this one interface.
  static ifaddrs item = {};
  item.ifa_name = name;
  // IFF_BROADCAST is what declares ifa_broadaddr valid. A real loopback interface does not have
  // this flag, which is why the second case, using the system's own list, binds to the address
  // alone.
  item.ifa_flags = IFF_UP | IFF_BROADCAST;
  item.ifa_addr = reinterpret_cast<sockaddr*>(&address);
  item.ifa_broadaddr = reinterpret_cast<sockaddr*>(&broadcast);
  *list = &item;
  return 0;
}

// The responder follows the listener's address: every address for a
// listener on every address; the address alone on an interface without
// broadcast (the loopback); on one with broadcast, a socket tied to the
// interface that keeps the queries sent to the address or a broadcast. An
// answer always leaves from the listener's address, which the asker takes
// for the server's.
TEST_F(DiscoveryTest, TheResponderAnswersOnlyOnTheListenersAddress) {
  struct Case {
    const char* name;
    UInt32 listener;
    bool interfaceHasBroadcast;
    const char* boundTo;  // the responder socket's address, and its device
    const char* device;
    std::vector<std::pair<const char*, bool>> queries;  // destination, answered
  };
  const Case cases[] = {
      {"every address", 0, false, "0.0.0.0", "", {{"127.0.0.1", true}, {"127.0.0.2", true}}},
      {"the loopback address",
       kDiscoveryLoopback,
       false,
       "127.0.0.1",
       "",
       {{"127.0.0.1", true}, {"127.0.0.2", false}}},
      {"an address of an interface with broadcast",
       kDiscoveryLoopback,
       true,
       "0.0.0.0",
       "lo",
       {{"127.0.0.2", false}, {"127.0.0.1", true}, {"127.255.255.255", true}}},
  };
  const int one = 1;
  ASSERT_EQ(setsockopt(asker_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case without socket calls replaced by an earlier one, so only the broadcast case
    // sees the scripted interface list.
    ResetSocketLayerForTests();
    if (c.interfaceHasBroadcast) {
      SocketCalls().getifaddrs = LoopbackWithBroadcast;
      // The scripted list is static storage, so the real freeifaddrs must never receive it.
      SocketCalls().freeifaddrs = [](ifaddrs*) {};
    }
    context_.bindAddress = c.listener;
    const UInt16 port = OpenResponder();
    const int fd = EndpointDescriptor(context_.discovery);
    sockaddr_in bound = {};
    socklen_t length = sizeof bound;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    // Room for the longest dotted address, 15 characters, and its terminator.
    char text[16];
    EXPECT_STREQ(inet_ntop(AF_INET, &bound.sin_addr, text, sizeof text), c.boundTo);
    char device[32] = {};
    socklen_t deviceLength = sizeof device;
    // For a socket tied to no device the system reports a length of 0 and writes nothing, so the
    // zero-filled buffer reads as "".
    ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device, &deviceLength), 0);
    EXPECT_STREQ(device, c.device);

    for (const auto& [destination, answered] : c.queries) {
      SCOPED_TRACE(destination);
      sockaddr_in to = {};
      to.sin_family = AF_INET;
      to.sin_port = htons(port);
      inet_pton(AF_INET, destination, &to.sin_addr);
      const std::string query = DiscoveryBytes("", "Q7 Server", "");
      ASSERT_EQ(sendto(asker_, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to),
                96);
      AnswerTcpDiscoveryQueries(&context_);
      pollfd ready = {asker_, POLLIN, 0};
      // Checks both ways: a missing answer and an unexpected one each fail here, before the
      // blocking recvfrom below could hang.
      ASSERT_EQ(poll(&ready, 1, 0), answered ? 1 : 0);
      if (!answered) continue;
      char answer[128];
      sockaddr_in from = {};
      socklen_t fromLength = sizeof from;
      EXPECT_EQ(recvfrom(asker_, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from),
                         &fromLength),
                96);
      EXPECT_STREQ(inet_ntop(AF_INET, &from.sin_addr, text, sizeof text), "127.0.0.1");
    }
    // Opening keeps an endpoint that exists, so without this close the next case would test the
    // socket bound for this one.
    CloseTcpDiscoveryEndpoint(&context_);
  }
}

TEST_F(DiscoveryTest, TheRefuseMarkSilencesTheResponder) {
  const UInt16 port = OpenResponder();
  // The mark sits on the endpoint, not on the context, so it can be set only after the endpoint is
  // open.
  context_.discovery->refuse = true;
  SendDatagramTo(asker_, DiscoveryBytes("", "Q7 Server", ""), port);
  AnswerTcpDiscoveryQueries(&context_);
  EXPECT_EQ(TakeDiscoveryDatagram(asker_), "");
  context_.discovery->refuse = false;
  SendDatagramTo(asker_, DiscoveryBytes("", "Q7 Server", ""), port);
  AnswerTcpDiscoveryQueries(&context_);
  EXPECT_EQ(TakeDiscoveryDatagram(asker_).size(), 96u);
}

std::string DiscoveryListEntry(const std::string& server, const std::string& machine,
                               const std::string& address) {
  std::string entry;
  for (const std::string* text : {&server, &machine, &address}) {
    entry += char(text->size());
    entry += *text;
  }
  return entry;
}

TEST_F(DiscoveryTest, AProbeFindsThePublishedServerOnce) {
  const UInt16 port = OpenResponder();
  NetComponentCallBlock open = {};
  open.callType = kNetCallOpenProbe;
  ASSERT_EQ(OpenTcpDiscoveryProbe(&context_, &open), 0);
  ASSERT_NE(open.address, 0);
  // The id is all the host holds of a probe; every later call passes it back in the address field.
  const intptr_t probe = open.address;

  NetComponentCallBlock query = {};
  query.callType = kNetCallSendQuery;
  query.address = probe;
  EXPECT_EQ(SendTcpDiscoveryQuery(&context_, &query), 0);
  // The responder answers only when polled, so the poll must fall between the query and the
  // collect.
  AnswerTcpDiscoveryQueries(&context_);
  // Datagrams the list leaves out: a query, another service, a short one.
  const int noise = DiscoverySocketOnLoopback();
  const UInt16 probePort = [&] {
    DiscoveryProbe* record =
        static_cast<DiscoveryProbe*>(FindTcpObject(SInt32(probe), TcpObjectKind::kProbe));
    // The probe's port is known only to its socket, so the test looks up the record by id and asks
    // the descriptor.
    return DiscoveryPortOf(EndpointDescriptor(record->endpoint));
  }();
  SendDatagramTo(noise, DiscoveryBytes("", "Q7 Server", ""), probePort);
  SendDatagramTo(noise, DiscoveryBytes("x", "Other", "y"), probePort);
  SendDatagramTo(noise, "short", probePort);
  close(noise);

  NetComponentCallBlock collect = {};
  collect.callType = kNetCallCollectAnswers;
  collect.address = probe;
  EXPECT_EQ(CollectTcpDiscoveryAnswers(&context_, &collect), 0);
  // Four datagrams were waiting and one counts: the collect must pass over the others without
  // losing the real answer.
  ASSERT_EQ(collect.length, 1);
  const std::string entry = DiscoveryListEntry("Main", "lab-host", "127.0.0.1");
  // Entries carry no terminator, so the comparison takes exactly the expected number of bytes.
  EXPECT_EQ(std::string(static_cast<const char*>(collect.data), entry.size()), entry);

  NetComponentCallBlock again = collect;
  EXPECT_EQ(CollectTcpDiscoveryAnswers(&context_, &again), 0);
  // Each collect starts a new list from what has arrived since the last one; the answer already
  // taken is not reported again.
  EXPECT_EQ(again.length, 0);

  // From here on the name hides the close function in this test, so the noise socket has to be
  // closed above.
  NetComponentCallBlock close = {};
  close.callType = kNetCallCloseProbe;
  close.address = probe;
  EXPECT_EQ(CloseTcpDiscoveryProbe(&context_, &close), 0);
  EXPECT_EQ(FindTcpObject(SInt32(probe), TcpObjectKind::kProbe), nullptr);
  (void)port;
}

// Fails as the real call does when the process has no descriptors left: -1 with errno set.
int DiscoverySocketFails(int, int, int) {
  errno = EMFILE;
  return -1;
}

TEST_F(DiscoveryTest, AProbeWithoutASocketAnswersMinusOne) {
  SocketCalls().socket = DiscoverySocketFails;
  NetComponentCallBlock open = {};
  open.callType = kNetCallOpenProbe;
  EXPECT_EQ(OpenTcpDiscoveryProbe(&context_, &open), kNetErrFailed);
  // The address stays 0, so the host is left with no id of a half-opened probe.
  EXPECT_EQ(open.address, 0);
}

// Broadcast resolution waits without yielding, so the servers of these tests
// answer from inside its receive: each receive moves the clock by one tick
// and lets the script send what is due by then.
struct ResolveScript {
  int server = -1;  // the test socket the query goes to
  std::string query;
  // The port the query came from, learned at the first receive; scripted answers go there.
  UInt16 asker = 0;
  // Answers to send once the receive count reaches `at`.
  struct Answer {
    int at;
    int socket;
    std::string packet;
  };
  std::vector<Answer> answers;
  int receives = 0;
  platform::ManualClock* clock = nullptr;
};
// Global because the replaced recvfrom is a plain function with no argument to carry the script.
ResolveScript gResolve;

ssize_t ScriptedReceiveFrom(int fd, void* buffer, size_t count, int flags, sockaddr* from,
                            socklen_t* length) {
  // By the first receive the query has been sent, so it is already waiting on the server's socket.
  // Reading it here gives the asker's port before any answer is due.
  if (gResolve.receives++ == 0)
    gResolve.query = TakeDiscoveryDatagram(gResolve.server, &gResolve.asker);
  for (const ResolveScript::Answer& answer : gResolve.answers) {
    // The count was raised above, so it starts at 1: an answer with `at` 1 is sent just before the
    // first real receive and can be picked up by it.
    if (answer.at == gResolve.receives)
      SendDatagramTo(answer.socket, answer.packet, gResolve.asker);
  }
  // One tick for each receive is what ends the resolver's wait; if the clock stood still, a case
  // that nobody answers would loop forever.
  gResolve.clock->AdvanceTicks(1);
  return ::recvfrom(fd, buffer, count, flags, from, length);
}

TEST_F(DiscoveryTest, BroadcastResolutionPrefersTheNamedMachine) {
  struct ResolveCase {
    const char* name;
    std::string text;
    std::vector<std::pair<int, std::string>> answers;  // receive count, machine; "" none
    int expectedServer;                                // 0 first, 1 second, -1 none
    bool endsEarly;
  };
  // A query and a late answer are told apart by the machine field again: the tab in the fourth
  // case marks a query, so it must not be taken for a server even though its other fields match.
  const ResolveCase cases[] = {
      {"the named machine's answer replaces the first and ends the wait",
       "Main\twanted-host",
       {{1, "other-host"}, {3, "wanted-host"}},
       1,
       true},
      {"without a machine the first answer wins",
       "Main",
       {{1, "other-host"}, {3, "wanted-host"}},
       0,
       true},
      {"the first answer stands when the named machine is silent",
       "Main\twanted-host",
       {{2, "other-host"}},
       0,
       false},
      {"a query is no answer", "Main", {{1, "\t"}}, -1, false},
      {"nobody answers", "Main", {}, -1, false},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int server = DiscoverySocketOnLoopback();
    // Two sockets, so that the port in the resolved address tells which of the two answers was
    // kept.
    const int replies[2] = {DiscoverySocketOnLoopback(), DiscoverySocketOnLoopback()};
    gResolve = ResolveScript();
    gResolve.server = server;
    gResolve.clock = &clock_;
    for (size_t i = 0; i < c.answers.size(); ++i) {
      gResolve.answers.push_back({c.answers[i].first, replies[i],
                                  DiscoveryBytes(c.answers[i].second, "Q7 Server", "Main")});
    }
    SocketCalls().recvfrom = ScriptedReceiveFrom;
    // Queries go to the context's port, so this directs the resolver's query to the test's server
    // socket.
    context_.port = DiscoveryPortOf(server);
    const UInt32 start = TickCount();
    TcpAddress* address =
        ResolveTcpNameByBroadcast(&context_, c.text.data(), SInt32(c.text.size()));
    // The machine field is a tab even when the text names a machine. The wanted machine is never
    // sent; the resolver compares it with the answers instead.
    EXPECT_EQ(gResolve.query, DiscoveryBytes("\t", "Q7 Server", "Main"));
    if (c.expectedServer < 0) {
      EXPECT_EQ(address, nullptr);
    } else {
      ASSERT_NE(address, nullptr);
      EXPECT_EQ(TcpAddressHostOrder(*address), kDiscoveryLoopback);
      // Bytes 2 and 3 hold the port, high byte first: 0xC3 and 0x50 give 195 * 256 + 80 = 50000.
      const UInt16 answeredFrom =
          UInt16((address->socketAddress[2] << 8) | address->socketAddress[3]);
      EXPECT_EQ(answeredFrom, DiscoveryPortOf(replies[c.expectedServer]));
      EXPECT_EQ(address->socketAddress[1], 2);
      // Two different ports: this one is the context's option, while the one in the socket address
      // is where the answer came from.
      EXPECT_EQ(address->port, context_.port);
      EXPECT_EQ(address->protocol, 6);
      delete address;
    }
    const UInt32 waited = TickCount() - start;
    if (c.endsEarly) {
      // The latest deciding answer comes at the third receive, about 3 ticks in, so 10 leaves
      // slack yet is far below the full 120.
      EXPECT_LT(waited, 10u);
    } else {
      EXPECT_GE(waited, kDiscoveryResolveTicks);
    }
    for (int fd : {server, replies[0], replies[1]}) close(fd);
  }
}

}  // namespace
}  // namespace server

namespace server {
namespace {

// Publish, probe, refuse and unpublish as the host calls them.
TEST(DiscoveryEntryTest, APublishedServerIsFoundUntilItRefusesNewClients) {
  // This test does not use the fixture, so it does its own resets and runs on the real clock.
  ResetTcpComponentForTests();
  ResetSocketLayerForTests();
  ResetDiscoveryForTests();
  DiscoveryTestHooks().machineName = ScriptedMachineName;
  gMachineName = "lab-host";
  // Zeroes the whole block first, so fields that a call does not set never carry over from an
  // earlier call.
  auto call = [](void* instance, int32_t type) {
    NetComponentCallBlock block = {};
    block.callType = type;
    block.instance = instance;
    return block;
  };
  NetComponentCallBlock init = call(nullptr, kNetCallInitialise);
  init.optionValue = kNetHostVersion;
  // The call returns the instance in the block, and every later call has to pass it back.
  TcpComponentEntry(&init, 0);
  ASSERT_EQ(init.result, 0);
  void* instance = init.instance;
  TcpSettings().broadcastAddress = kDiscoveryLoopback;

  // A port free for both TCP and UDP: the responder shares the listener's
  // number. A free UDP port can still be taken for TCP by another program
  // running beside this one, so a refused listener tries another number.
  unsigned char name[] = "\x04Main";
  NetComponentCallBlock publish{};
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Binding and closing a socket finds a UDP port that was free a moment ago. It must be closed
    // before the publish, which binds the same number itself.
    const int finder = DiscoverySocketOnLoopback();
    NetComponentCallBlock port = call(instance, kNetCallSetOption);
    port.optionCode = kNetOptionPort;
    port.optionValue = DiscoveryPortOf(finder);
    close(finder);
    TcpComponentEntry(&port, 0);
    publish = call(instance, kNetCallPublish);
    publish.name = name;
    TcpComponentEntry(&publish, 0);
    if (publish.result == 0) break;
  }
  ASSERT_EQ(publish.result, 0);

  NetComponentCallBlock open = call(instance, kNetCallOpenProbe);
  TcpComponentEntry(&open, 0);
  ASSERT_EQ(open.result, 0);
  // One full round as the host drives it: send the query, poll so that the responder answers, then
  // collect. Returns how many servers were found.
  auto searchOnce = [&]() -> SInt32 {
    NetComponentCallBlock query = call(instance, kNetCallSendQuery);
    query.address = open.address;
    TcpComponentEntry(&query, 0);
    EXPECT_EQ(query.result, 0);
    NetComponentCallBlock poll = call(instance, kNetCallPoll);
    poll.state = kNetIdleState;
    TcpComponentEntry(&poll, 0);
    NetComponentCallBlock collect = call(instance, kNetCallCollectAnswers);
    collect.address = open.address;
    TcpComponentEntry(&collect, 0);
    EXPECT_EQ(collect.result, 0);
    if (collect.length == 1) {
      const std::string entry = DiscoveryListEntry("Main", "lab-host", "127.0.0.1");
      EXPECT_EQ(std::string(static_cast<const char*>(collect.data), entry.size()), entry);
    }
    return collect.length;
  };
  EXPECT_EQ(searchOnce(), 1);

  NetComponentCallBlock refuse = call(instance, kNetCallShutdown);
  // 1 sets the refuse mark and 0 clears it. The server stays published throughout, so clearing the
  // mark is enough to be found again.
  refuse.optionValue = 1;
  TcpComponentEntry(&refuse, 0);
  EXPECT_EQ(searchOnce(), 0);
  refuse.optionValue = 0;
  TcpComponentEntry(&refuse, 0);
  // Exactly one entry again: the query sent during the refusal must not bring a second one.
  EXPECT_EQ(searchOnce(), 1);

  NetComponentCallBlock unpublish = call(instance, kNetCallUnpublish);
  TcpComponentEntry(&unpublish, 0);
  // The probe has its own socket and outlives the publication; its calls still succeed and simply
  // find nothing.
  EXPECT_EQ(searchOnce(), 0);

  NetComponentCallBlock closeProbe = call(instance, kNetCallCloseProbe);
  closeProbe.address = open.address;
  TcpComponentEntry(&closeProbe, 0);
  EXPECT_EQ(closeProbe.result, 0);
  NetComponentCallBlock deinit = call(instance, kNetCallDeinitialise);
  TcpComponentEntry(&deinit, 0);
  ResetDiscoveryForTests();
  ResetSocketLayerForTests();
  ResetTcpComponentForTests();
}

}  // namespace
}  // namespace server
