/*
 * Drives the component as its host does: a test fills a call block, passes it to TcpComponentEntry
 * and checks the fields that come back, and often the context behind them. The fixture initialises
 * one context on a manual clock and takes it down afterwards, and its helpers wrap the option,
 * publish and poll calls. Connection tests use real loopback sockets, so they wait for readiness
 * before polling. Name lookups and one failing accept are replaced through the socket layer's call
 * table; the address filter is tested directly, without a context.
 */
#include "server/tcpip/TcpComponent.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "server/tcpip/TcpPeers.h"
#include "shell/ServerSettings.h"

namespace server {
namespace {

// Host order; it goes through htonl wherever a socket address is filled.
constexpr UInt32 kCompLoopback = 0x7F000001;

// A length-prefixed copy of text.
std::vector<unsigned char> CompPascal(const std::string& text) {
  // One byte holds the length, so the text may have at most 255 characters.
  std::vector<unsigned char> out(text.size() + 1);
  out[0] = static_cast<unsigned char>(text.size());
  std::memcpy(out.data() + 1, text.data(), text.size());
  return out;
}

std::string CompFromPascal(const unsigned char* pascal) {
  return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

// Waits (at most 5 s) until the descriptor is readable.
bool CompWaitReadable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 5000) == 1;
}

// Owns one context and the client sockets. context_ is null until the initialise call has
// answered, and a test that takes the context down itself sets it back to null.
class TcpComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before the initialise call, so the component runs on the fixture's clock from its
    // first call on.
    platform::SetClock(&clock_);
    NetComponentCallBlock block = Block(kNetCallInitialise);
    block.marker = kNetInitMarker;
    block.optionValue = kNetHostVersion;
    TcpComponentEntry(&block, 0);
    ASSERT_EQ(block.result, 0);
    context_ = static_cast<TcpComponentContext*>(block.instance);
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override {
    // De-initialise leaves listeners open, so unpublish and the web stop come first to close them.
    // Skipped when the test has already released the context, which must not be passed in again.
    if (context_ != nullptr) {
      Call(kNetCallUnpublish);
      Call(kNetCallStopWebListeners);
      NetComponentCallBlock block = Block(kNetCallDeinitialise);
      TcpComponentEntry(&block, 0);
    }
    for (int fd : clients_) ::close(fd);
    // Disposes of listeners kept open by a de-initialise, so it runs while the socket layer is
    // still in place. The clock is given back last, since it is a member that dies with the
    // fixture.
    ResetTcpComponentForTests();
    ResetTcpPeersForTests();
    ResetSocketLayerForTests();
    shell::ResetServerSettingsForTests();
    platform::SetClock(nullptr);
  }

  NetComponentCallBlock Block(int32_t type) {
    NetComponentCallBlock block{};
    block.callType = type;
    // Preset to "not handled", so a call the component ignores can be told from one it answered.
    block.result = kNetErrNotHandled;
    block.instance = context_;
    return block;
  }
  NetComponentCallBlock Call(int32_t type) {
    NetComponentCallBlock block = Block(type);
    TcpComponentEntry(&block, 0);
    return block;
  }
  SInt32 SetOption(SInt32 code, SInt32 value) {
    NetComponentCallBlock block = Block(kNetCallSetOption);
    block.optionCode = code;
    block.optionValue = value;
    TcpComponentEntry(&block, 0);
    return block.result;
  }
  SInt32 SetNameOption(SInt32 code, const std::string& name) {
    // A named local, because the block carries just a pointer and the bytes must live until the
    // call returns.
    std::vector<unsigned char> pascal = CompPascal(name);
    NetComponentCallBlock block = Block(kNetCallSetOption);
    block.optionCode = code;
    block.data = pascal.data();
    TcpComponentEntry(&block, 0);
    return block.result;
  }
  // The result and, through *value, the option value read back.
  SInt32 GetOption(SInt32 code, SInt32* value) {
    NetComponentCallBlock block = Block(kNetCallGetOption);
    block.optionCode = code;
    // A marker value: if it is still -7 afterwards, the component did not write the field.
    block.optionValue = -7;
    TcpComponentEntry(&block, 0);
    *value = block.optionValue;
    return block.result;
  }
  std::string GetNameOption(SInt32 code) {
    // 256 bytes hold the longest length-prefixed name, one length byte and 255 characters.
    unsigned char buffer[256] = {};
    NetComponentCallBlock block = Block(kNetCallGetOption);
    block.optionCode = code;
    block.data = buffer;
    TcpComponentEntry(&block, 0);
    EXPECT_EQ(block.result, 0);
    return CompFromPascal(buffer);
  }
  SInt32 SetFilter(std::vector<const char*> patterns) {
    NetComponentCallBlock block = Block(kNetCallSetOption);
    block.optionCode = kNetOptionAddressFilter;
    // An empty list is passed as null with length 0, which removes the filter.
    block.data = patterns.empty() ? nullptr : patterns.data();
    block.length = SInt32(patterns.size());
    TcpComponentEntry(&block, 0);
    return block.result;
  }

  // Publishes on a port the system picks, without discovery.
  void Publish() {
    // Port 0 lets the system choose, so runs side by side do not fight over the default port;
    // ListenerPort finds out which one it was.
    ASSERT_EQ(SetOption(kNetOptionPort, 0), 0);
    ASSERT_EQ(SetOption(kNetOptionDiscovery, 0), 0);
    std::vector<unsigned char> name = CompPascal("Test Server");
    NetComponentCallBlock block = Block(kNetCallPublish);
    block.name = name.data();
    TcpComponentEntry(&block, 0);
    ASSERT_EQ(block.result, 0);
    ASSERT_NE(context_->listener, nullptr);
  }
  UInt16 ListenerPort() {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(EndpointDescriptor(context_->listener), reinterpret_cast<sockaddr*>(&bound),
                &length);
    return ntohs(bound.sin_port);
  }
  // A client socket from the given loopback address, connected to port.
  int ConnectFrom(UInt32 from, UInt16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Noted at once, so TearDown closes the descriptor even when a later expectation fails.
    clients_.push_back(fd);
    // A server that never answers fails the test instead of holding it.
    const timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(kCompLoopback);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << strerror(errno);
    // connect can return before the listener is seen as readable; waiting here makes sure that the
    // next poll call finds the client. There is nothing to wait on once the context is gone or
    // unpublished.
    if (context_ != nullptr && context_->listener != nullptr) {
      EXPECT_TRUE(CompWaitReadable(EndpointDescriptor(context_->listener)));
    }
    return fd;
  }
  // Everything the server sends until it closes the connection.
  static std::string ReadToEnd(int fd) {
    std::string got;
    char buffer[256];
    for (;;) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      // Zero is the orderly end. An error or the five-second receive limit ends the loop too, so a
      // server that never closes yields what had come so far.
      if (n <= 0) break;
      got.append(buffer, size_t(n));
    }
    return got;
  }

  platform::ManualClock clock_;
  TcpComponentContext* context_ = nullptr;
  std::vector<int> clients_;
};

TEST_F(TcpComponentTest, InitialiseAnswersTheComponentsNameKeyAndContext) {
  NetComponentCallBlock block = Block(kNetCallInitialise);
  // Without an instance the call makes a second context beside the fixture's, which stays
  // untouched for the checks on defaults at the end.
  block.instance = nullptr;
  block.marker = kNetInitMarker;
  block.optionValue = kNetHostVersion;
  TcpComponentEntry(&block, 0);
  EXPECT_EQ(block.result, 0);
  EXPECT_NE(block.instance, nullptr);
  EXPECT_NE(block.instance, context_);
  EXPECT_EQ(block.optionCode, kNetNewContextCode);
  EXPECT_EQ(block.optionValue, 29);
  EXPECT_EQ(CompFromPascal(block.name), "Open Tpt TCP/IP v2004");
  EXPECT_EQ(TcpGlobals().hostVersion, 2053);
  EXPECT_TRUE(TcpGlobals().hostMarker);
  // The block is used again with the instance it was just given, so the new context is the one
  // released.
  block.callType = kNetCallDeinitialise;
  TcpComponentEntry(&block, 0);
  EXPECT_EQ(block.result, 0);
  EXPECT_EQ(block.instance, nullptr);

  // The defaults of a new context.
  EXPECT_EQ(context_->port, 19813);
  EXPECT_EQ(context_->webPort, 80);
  EXPECT_EQ(context_->secureWebPort, 443);
  EXPECT_STREQ(context_->publishedService, "Q7 Server");
  EXPECT_TRUE(context_->discoveryOn);
  EXPECT_EQ(context_->keepaliveThird, 0);
}

TEST_F(TcpComponentTest, CallTypesWithoutWorkAnswerTheirFixedResults) {
  struct Case {
    int32_t type;
    int32_t result;
  };
  const Case cases[] = {{6, -1}, {8, -1}, {19, -1}, {20, 0}, {26, 0}, {31, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(Call(c.type).result, c.result);
  }
  // No instance, or a type past the table: nothing happens at all.
  for (int32_t type : {int32_t(kNetCallIdle), int32_t(kNetCallPoll), int32_t(kNetCallSetOption)}) {
    // The preset result must survive, which shows that the entry returned without acting.
    NetComponentCallBlock block = Block(type);
    block.instance = nullptr;
    TcpComponentEntry(&block, 0);
    EXPECT_EQ(block.result, kNetErrNotHandled);
  }
  // These blocks do carry an instance, so the type alone makes the entry ignore them.
  EXPECT_EQ(Call(35).result, kNetErrNotHandled);
  EXPECT_EQ(Call(-1).result, kNetErrNotHandled);
}

TEST_F(TcpComponentTest, OptionsReadBackAsTheyWereStored) {
  struct Case {
    const char* name;
    SInt32 code;
    SInt32 set;  // the value set first
    SInt32 getResult;
    SInt32 readBack;  // when getResult is 0
  };
  // The time-out is stored divided by three and multiplied again when read: 10 is kept as 3 and
  // reads 9, 2 is kept as 0 and reads 0, 60 is kept as 20 and reads 60. Some options can be set
  // but not read, hence the rows with an error result.
  const Case cases[] = {
      {"time 10 is kept as a third", kNetOptionTimeout, 10, 0, 9},
      {"time 2 means no keepalive", kNetOptionTimeout, 2, 0, 0},
      {"time 60", kNetOptionTimeout, 60, 0, 60},
      {"port", kNetOptionPort, 4321, 0, 4321},
      {"web port", kNetOptionWebPort, 8080, 0, 8080},
      {"secure web port", kNetOptionSecureWebPort, 8443, 0, 8443},
      {"web bind address", kNetOptionWebAddress, 0x7F000001, kNetErrUnknownOption, 0},
      {"discovery", kNetOptionDiscovery, 0, kNetErrUnknownOption, 0},
      {"re-connect", kNetOptionReconnect, 1, kNetErrUnknownOption, 0},
      {"noMe", kNetOptionNoMe, 1, kNetErrUnknownOption, 0},
      {"encryption, no secured connection", kNetOptionEncrypts, 1, kNetErrFailed, 0},
      {"no-delay default off", kNetOptionNoDelay, 0, 0, 0},
      {"no-delay default on", kNetOptionNoDelay, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SetOption(c.code, c.set), 0);
    SInt32 value = 0;
    EXPECT_EQ(GetOption(c.code, &value), c.getResult);
    // After an error the value says nothing about the option, so it is compared only on success.
    if (c.getResult == 0) {
      EXPECT_EQ(value, c.readBack);
    }
  }
  // The rows ran in order on one context, so the last time-out, 60, is what remains: 60 / 3 = 20.
  EXPECT_EQ(context_->keepaliveThird, 20);
  EXPECT_EQ(context_->secureWebPort, 8443);
  EXPECT_EQ(context_->webBindAddress, 0x7F000001u);
  // The single web address option sets both the plain and the secure address.
  EXPECT_EQ(context_->secureWebBindAddress, 0x7F000001u);
  EXPECT_FALSE(context_->discoveryOn);

  SInt32 value = 0;
  EXPECT_EQ(GetOption(kNetOptionAddressFilter, &value), kNetErrUnknownOption);
  EXPECT_EQ(GetOption(kNetOptionStreamTimeout, &value), kNetErrUnknownOption);
  EXPECT_EQ(SetOption(kNetOptionClientAddress, 1), kNetErrUnknownOption);
  EXPECT_EQ(SetOption('zzzz', 1), kNetErrUnknownOption);
  EXPECT_EQ(GetOption('zzzz', &value), kNetErrUnknownOption);
  // The client address without a connection leaves the value as it is.
  EXPECT_EQ(GetOption(kNetOptionClientAddress, &value), 0);
  // Still the marker GetOption put in: success was answered without a write.
  EXPECT_EQ(value, -7);
}

TEST_F(TcpComponentTest, ServiceNamesKeep31CharactersAndLeaveTheirNeighboursAlone) {
  // 40 characters, nine more than a service name holds; the part kept ends with "01234".
  const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  // Stored before the long name, so that an overrun from the published name into the field behind
  // it would show.
  EXPECT_EQ(SetNameOption(kNetOptionSelected, "Chosen"), 0);
  EXPECT_EQ(SetNameOption(kNetOptionPublished, forty), 0);
  EXPECT_EQ(GetNameOption(kNetOptionPublished), forty.substr(0, 31));
  EXPECT_EQ(GetNameOption(kNetOptionSelected), "Chosen");
  EXPECT_EQ(GetNameOption(kNetOptionSearched), "Q7 Server");
  EXPECT_EQ(std::string(context_->serverName), "");
  EXPECT_EQ(SetNameOption(kNetOptionSearched, forty), 0);
  EXPECT_EQ(GetNameOption(kNetOptionSearched), forty.substr(0, 31));
  // The switch and the port lie behind the last name in the context, where an overlong searched
  // name would spill.
  EXPECT_TRUE(context_->discoveryOn);
  EXPECT_EQ(context_->port, 19813);
  // A length byte of 0 is a valid name and clears the old one; it does not bring back the default.
  EXPECT_EQ(SetNameOption(kNetOptionPublished, ""), 0);
  EXPECT_EQ(GetNameOption(kNetOptionPublished), "");
}

// The limits come from the server's settings file at initialise; a value
// that is not a positive count or an address keeps the default.
TEST_F(TcpComponentTest, InitialiseReadsTheLimitsFromTheSettingsFile) {
  shell::SetServerSettingForTests("tcp-max-message-bytes", "1048576");
  shell::SetServerSettingForTests("tcp-max-channels-per-peer", "8");
  // Two ways to fail the count check: a negative number, and digits followed by a letter. Both
  // limits must keep their defaults, 512 and 65536.
  shell::SetServerSettingForTests("tcp-max-peers", "-3");
  shell::SetServerSettingForTests("tcp-buffered-allowance", "12x");
  shell::SetServerSettingForTests("tcp-merge-reopened", "yes");
  shell::SetServerSettingForTests("tcp-broadcast-address", "127.0.0.1");
  // The fixture's own initialise ran before these settings existed, so a second one is needed to
  // read them. The result is component-wide, not tied to this block's context.
  NetComponentCallBlock block = Block(kNetCallInitialise);
  block.instance = nullptr;
  block.optionValue = kNetHostVersion;
  TcpComponentEntry(&block, 0);
  ASSERT_EQ(block.result, 0);
  const TcpComponentSettings& settings = TcpSettings();
  EXPECT_EQ(settings.maxMessageBytes, 1048576);
  EXPECT_EQ(settings.maxChannelsPerPeer, 8);
  EXPECT_EQ(settings.maxPeers, 512);
  EXPECT_EQ(settings.bufferedAllowance, 64 * 1024);
  EXPECT_TRUE(settings.mergeReopened);
  EXPECT_EQ(settings.broadcastAddress, 0x7F000001u);
  // The same initialise call must also register its keys, including those whose values it turned
  // down.
  for (const char* key : {"tcp-max-message-bytes", "tcp-max-channels-per-peer", "tcp-max-peers",
                          "tcp-buffered-allowance", "tcp-merge-reopened", "tcp-broadcast-address"})
    EXPECT_TRUE(shell::IsServerSettingKeyKnown(key)) << key;
  block.callType = kNetCallDeinitialise;
  TcpComponentEntry(&block, 0);
}

TEST(TcpAddressFilterTest, GlobPatternsAdmitOrRefuseInOrder) {
  struct Case {
    const char* name;
    std::vector<const char*> patterns;
    const char* address;
    bool admitted;
  };
  // The sign decides what a match means and the first match wins. Unsigned patterns count for
  // nothing, so the list "192.168.*", "*" refuses, while having no list admits.
  const Case cases[] = {
      {"one admitting pattern", {"+192.168.*"}, "192.168.1.5", true},
      {"one admitting pattern, other net", {"+192.168.*"}, "10.0.0.1", false},
      {"refuse then admit all", {"-10.*", "+*"}, "10.0.0.1", false},
      {"refuse then admit all, other net", {"-10.*", "+*"}, "192.168.1.5", true},
      {"patterns without a sign", {"192.168.*", "*"}, "192.168.1.5", false},
      {"no list", {}, "10.0.0.1", true},
      {"? is one character", {"+10.0.0.?"}, "10.0.0.7", true},
      {"? is not two", {"+10.0.0.?"}, "10.0.0.17", false},
      {"the whole text must match", {"+10.0.0.1"}, "10.0.0.12", false},
      {"star inside", {"+10.*.1"}, "10.20.30.1", true},
      {"star needs the rest", {"+10.*.1"}, "10.20.30.12", false},
      {"a later star backtracks", {"+1*2*3"}, "1x2y2z3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char*> patterns;
    // The filter takes pointers to non-const text but merely reads them, so casting the literals
    // is harmless.
    for (const char* p : c.patterns) patterns.push_back(const_cast<char*>(p));
    EXPECT_EQ(TcpFilterAdmits(patterns.data(), SInt32(patterns.size()), c.address), c.admitted);
  }
  // An empty text skips the matching loop: leftover stars are dropped, but a "?" still needs a
  // character.
  EXPECT_TRUE(TcpGlobMatches("*", ""));
  EXPECT_FALSE(TcpGlobMatches("?", ""));
  EXPECT_TRUE(TcpGlobMatches("**a", "a"));
}

// Lookups that run until the test lets them end, as a slow name server's
// would: "db.example" has an address, every other name none.
struct CompLookups {
  // The names passed in, in order; this shows which part of the text was looked up, and that
  // numeric text was not.
  std::vector<std::string> begun;
  // Counts the tokens given back; it should reach the number begun.
  int ended = 0;
  // While false, every lookup reports that it is still running.
  bool over = false;
};
// Global because the replacement calls are plain functions and have no other way to reach the
// test.
CompLookups gCompLookups;

void* CompBeginLookup(const char* name) {
  gCompLookups.begun.push_back(name);
  // The token is the name itself on the heap, so the check can tell the names apart. CompEndLookup
  // deletes it, so each token must be ended exactly once.
  return new std::string(name);
}
int CompCheckLookup(void* lookup, UInt32* address) {
  // Answers 1 while running, 0 with an address in host order, and -1 when the name has none.
  if (!gCompLookups.over) return 1;
  if (*static_cast<std::string*>(lookup) != "db.example") return -1;
  *address = 0x0A000007;
  return 0;
}
void CompEndLookup(void* lookup) {
  ++gCompLookups.ended;
  delete static_cast<std::string*>(lookup);
}

class TcpResolveTest : public TcpComponentTest {
 protected:
  void SetUp() override {
    TcpComponentTest::SetUp();
    // Clears what an earlier test left behind, above all the flag that lets lookups end.
    gCompLookups = {};
    SocketCalls().beginLookup = CompBeginLookup;
    SocketCalls().checkLookup = CompCheckLookup;
    SocketCalls().endLookup = CompEndLookup;
  }
};

// Numeric addresses answer at once; names stay pending, the server going on,
// until an idle call finds their lookup over.
TEST_F(TcpResolveTest, NamesResolveInTheIdleCallAndThePortFollowsACommaOrAColon) {
  // With discovery on, a name without an address would go on to a broadcast search instead of
  // failing in the idle call.
  ASSERT_EQ(SetOption(kNetOptionDiscovery, 0), 0);
  // Differs from the built-in default, so the row without a port shows that the context's port is
  // used.
  ASSERT_EQ(SetOption(kNetOptionPort, 19000), 0);
  struct Case {
    const char* text;
    bool looksUp;
    SInt32 result;
    UInt32 address;
    UInt16 port;
  };
  // The port is read up to the first character that is not a digit: "81x" and "81:82" both give
  // 81. A separator followed by no digit gives 0, not the context's port; that one applies only
  // when there is no separator.
  const Case cases[] = {
      {"10.0.0.2:8080", false, 0, 0x0A000002, 8080},
      {"10.0.0.2,81x", false, 0, 0x0A000002, 81},
      {"10.0.0.2,81:82", false, 0, 0x0A000002, 81},
      {"10.0.0.2:x", false, 0, 0x0A000002, 0},
      {"10.0.0.2", false, 0, 0x0A000002, 19000},
      {"db.example:99", true, 0, 0x0A000007, 99},
      {"nobody.example", true, kNetErrNoAddress, 0, 0},
      {"db\texample", false, kNetErrNoAddress, 0, 0},  // discovery's text: never looked up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    gCompLookups = {};
    std::vector<unsigned char> text = CompPascal(c.text);
    // The component keeps a pointer to this block while the lookup runs and writes the answer into
    // it later, so the block must not move or go away before then.
    NetComponentCallBlock block = Block(kNetCallResolve);
    block.text = text.data();
    TcpComponentEntry(&block, 0);
    if (c.looksUp) {
      // substr up to the colon is the name alone; without a colon find gives npos and the whole
      // text is expected.
      ASSERT_EQ(block.result, kNetResultPending);
      EXPECT_EQ(gCompLookups.begun, std::vector<std::string>{std::string(c.text).substr(
                                        0, std::string(c.text).find(':'))});
      // One idle call before the lookup may end, to show that idle leaves a running one pending.
      Call(kNetCallIdle);
      EXPECT_EQ(block.result, kNetResultPending) << "still running";
      gCompLookups.over = true;
      // This idle call finds the lookup over, writes the result into the waiting block and gives
      // the token back.
      Call(kNetCallIdle);
      EXPECT_EQ(gCompLookups.ended, 1);
    } else {
      EXPECT_TRUE(gCompLookups.begun.empty());
    }
    ASSERT_EQ(block.result, c.result);
    if (c.result != 0) {
      EXPECT_EQ(block.address, 0);
      continue;
    }
    // On success the address field carries the pointer to the new TcpAddress, which belongs to the
    // caller until released.
    auto* made = reinterpret_cast<TcpAddress*>(block.address);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(TcpAddressHostOrder(*made), c.address);
    EXPECT_EQ(made->port, c.port);
    EXPECT_EQ(made->protocol, 6);
    EXPECT_EQ(made->socketAddress[1], 2);
    // Network order puts the high byte first: for 8080 the bytes are 31 and 144, and 31 * 256 +
    // 144 = 8080.
    EXPECT_EQ(made->socketAddress[2] * 256 + made->socketAddress[3], c.port);
    // The same call type with the release code frees the address; the field is zeroed, so the
    // block keeps no stale pointer.
    block.optionCode = kNetOptionRelease;
    TcpComponentEntry(&block, 0);
    EXPECT_EQ(block.result, 0);
    EXPECT_EQ(block.address, 0);
  }
}

// Going down with lookups still running answers their calls with no address
// and gives the lookups back; two calls wait side by side meanwhile.
TEST_F(TcpResolveTest, DeinitialiseAnswersTheLookupsStillRunning) {
  std::vector<unsigned char> first = CompPascal("db.example");
  std::vector<unsigned char> second = CompPascal("other.example:80");
  // Two blocks wait at once, and both outlive the de-initialise call that answers them.
  NetComponentCallBlock a = Block(kNetCallResolve);
  a.text = first.data();
  NetComponentCallBlock b = Block(kNetCallResolve);
  b.text = second.data();
  TcpComponentEntry(&a, 0);
  TcpComponentEntry(&b, 0);
  EXPECT_EQ(a.result, kNetResultPending);
  EXPECT_EQ(b.result, kNetResultPending);
  EXPECT_EQ(gCompLookups.begun.size(), 2u);
  NetComponentCallBlock down = Block(kNetCallDeinitialise);
  TcpComponentEntry(&down, 0);
  // The context is gone; null keeps TearDown from using it again.
  context_ = nullptr;
  EXPECT_EQ(a.result, kNetErrNoAddress);
  EXPECT_EQ(b.result, kNetErrNoAddress);
  EXPECT_EQ(gCompLookups.ended, 2);
}

TEST_F(TcpComponentTest, ASecondPublishOpensNothingAndUnpublishClosesTheListener) {
  Publish();
  // Remembered so that the pointer shows whether the second publish replaced the listener; the
  // first server name must stand as well.
  TcpEndpoint* listener = context_->listener;
  const UInt16 port = ListenerPort();
  std::vector<unsigned char> name = CompPascal("Other Name");
  NetComponentCallBlock block = Block(kNetCallPublish);
  block.name = name.data();
  TcpComponentEntry(&block, 0);
  EXPECT_EQ(block.result, 0);
  EXPECT_EQ(context_->listener, listener);
  EXPECT_STREQ(context_->serverName, "Test Server");
  EXPECT_EQ(Call(kNetCallUnpublish).result, 0);
  EXPECT_EQ(context_->listener, nullptr);
  // Nobody listens on the port any more.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  clients_.push_back(fd);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(kCompLoopback);
  // The port was read while the listener was open; with it closed, the loopback connection is
  // refused.
  EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
}

TEST_F(TcpComponentTest, APublishOnATakenPortFailsAndKeepsNothing) {
  Publish();
  const UInt16 port = ListenerPort();
  // A second context in the same process, so that the port is held by another listener rather than
  // by the context that publishes.
  NetComponentCallBlock other = Block(kNetCallInitialise);
  other.instance = nullptr;
  other.optionValue = kNetHostVersion;
  TcpComponentEntry(&other, 0);
  ASSERT_EQ(other.result, 0);
  other.callType = kNetCallSetOption;
  other.optionCode = kNetOptionPort;
  other.optionValue = port;
  TcpComponentEntry(&other, 0);
  other.callType = kNetCallPublish;
  TcpComponentEntry(&other, 0);
  EXPECT_EQ(other.result, kNetErrConnectionFailed);
  EXPECT_EQ(static_cast<TcpComponentContext*>(other.instance)->listener, nullptr);
  // Discovery was left on in this context, so null here shows that the failed publish left no
  // responder behind.
  EXPECT_EQ(static_cast<TcpComponentContext*>(other.instance)->discovery, nullptr);
  other.callType = kNetCallDeinitialise;
  TcpComponentEntry(&other, 0);
}

// Clients connect from 127.0.0.1 and 127.0.0.2; the filter admits only
// the second. The refused one gets two zero words and an orderly end.
TEST_F(TcpComponentTest, ARefusedClientGetsEightZeroBytesAndTheConnectionCloses) {
  Publish();
  ASSERT_EQ(SetFilter({"+127.0.0.2"}), 0);
  ASSERT_EQ(context_->filterCount, 1);
  const int refused = ConnectFrom(kCompLoopback, ListenerPort());
  NetComponentCallBlock poll = Block(kNetCallPoll);
  poll.state = kNetIdleState;
  // A marker that an accepted client's address would overwrite.
  poll.address = 99;
  TcpComponentEntry(&poll, 0);
  EXPECT_EQ(poll.result, kNetResultPending);
  EXPECT_EQ(poll.connection, 0);
  EXPECT_EQ(poll.address, 99);  // no client was accepted
  // The filter is applied after the kernel has accepted the connection, so the refused client does
  // connect, and then reads eight zero bytes followed by the end.
  EXPECT_EQ(ReadToEnd(refused), std::string(8, '\0'));
  // Removing the list admits everybody again.
  EXPECT_EQ(SetFilter({}), 0);
  EXPECT_EQ(context_->filter, nullptr);
}

// Call type 32 refuses new clients: their connections close at once, with no
// byte; 0 lifts the mark.
TEST_F(TcpComponentTest, TheRefuseMarkClosesNewConnectionsUntilCleared) {
  Publish();
  NetComponentCallBlock shutdown = Block(kNetCallShutdown);
  shutdown.optionValue = 1;
  TcpComponentEntry(&shutdown, 0);
  EXPECT_EQ(shutdown.result, 0);
  EXPECT_TRUE(context_->listener->refuse);
  // Connecting still succeeds, since the kernel completes it in the backlog; the refusal comes
  // when the poll accepts the client.
  const int client = ConnectFrom(kCompLoopback, ListenerPort());
  NetComponentCallBlock poll = Block(kNetCallPoll);
  poll.state = kNetIdleState;
  TcpComponentEntry(&poll, 0);
  EXPECT_EQ(poll.connection, 0);
  // No bytes at all, unlike a client turned away by the filter, who gets eight.
  EXPECT_EQ(ReadToEnd(client), "");
  shutdown.optionValue = 0;
  TcpComponentEntry(&shutdown, 0);
  EXPECT_FALSE(context_->listener->refuse);
}

// An admitted client gets the greeting, the poll answers its address and
// port, and a channel it opens is handed over by a later poll, also after
// unpublish: the poll steps the peers whether published or not.
TEST_F(TcpComponentTest, AnAdmittedClientIsGreetedAndItsChannelHandedOverAfterUnpublish) {
  Publish();
  ASSERT_EQ(SetFilter({"-127.0.0.1", "+127.0.0.*"}), 0);
  const int client = ConnectFrom(0x7F000002, ListenerPort());
  sockaddr_in local{};
  socklen_t length = sizeof local;
  // The system picked the client's port, so it is asked for here to compare with the one the poll
  // reports.
  getsockname(client, reinterpret_cast<sockaddr*>(&local), &length);

  NetComponentCallBlock poll = Block(kNetCallPoll);
  poll.state = kNetIdleState;
  TcpComponentEntry(&poll, 0);
  EXPECT_EQ(poll.result, kNetResultPending);
  // No channel is open yet: the poll stays pending with connection 0 although it reports the new
  // client's address and port.
  EXPECT_EQ(poll.connection, 0);
  EXPECT_EQ(UInt32(poll.address), 0x7F000002u);
  EXPECT_EQ(poll.optionValue, ntohs(local.sin_port));
  ASSERT_NE(context_->firstPeer, nullptr);

  UInt8 greeting[72];
  ASSERT_EQ(::recv(client, greeting, sizeof greeting, MSG_WAITALL), 72);
  // Begins with the total length, 72, high byte first. Byte 8 is the length of the server name,
  // 11, and the name follows from byte 9.
  const UInt8 expectedStart[] = {0, 0, 0, 72, 0, 0, 0, 2, 11};
  EXPECT_EQ(std::memcmp(greeting, expectedStart, sizeof expectedStart), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(greeting) + 9, 11), "Test Server");

  EXPECT_EQ(Call(kNetCallUnpublish).result, 0);
  const UInt8 open[12] = {1, 0, 0, 5, 0, 0, 0, 0, 1, 2, 3, 4};
  ASSERT_EQ(::send(client, open, sizeof open, MSG_NOSIGNAL), 12);
  ASSERT_TRUE(CompWaitReadable(EndpointDescriptor(context_->firstPeer->endpoint)));
  SInt32 connection = 0;
  // Taking in the header and handing over the channel may need more than one poll; ten tries bound
  // the loop if the channel never comes.
  for (int tries = 0; tries < 10 && connection == 0; ++tries) {
    poll = Block(kNetCallPoll);
    poll.state = kNetIdleState;
    TcpComponentEntry(&poll, 0);
    connection = SInt32(poll.connection);
  }
  ASSERT_NE(connection, 0);
  EXPECT_EQ(poll.result, 0);
  EXPECT_NE(poll.node, 0);
  // Merging is off: a merge of the handed-over channel answers 0.
  NetComponentCallBlock merge = poll;
  merge.length = kNetMergeLength;
  TcpComponentEntry(&merge, 0);
  EXPECT_EQ(merge.result, 0);

  // Options of the connection: its client's address and its peer's socket.
  NetComponentCallBlock option = Block(kNetCallGetOption);
  option.connection = connection;
  option.optionCode = kNetOptionClientAddress;
  TcpComponentEntry(&option, 0);
  EXPECT_EQ(option.result, 0);
  EXPECT_EQ(UInt32(option.optionValue), 0x7F000002u);
  option.optionCode = kNetOptionNoDelay;
  TcpComponentEntry(&option, 0);
  EXPECT_EQ(option.optionValue, 1);  // on by default for accepted clients
  option.callType = kNetCallSetOption;
  option.optionValue = 0;
  TcpComponentEntry(&option, 0);
  EXPECT_EQ(option.result, 0);
  // Read from the peer's own socket, to show that the option reached it and was not merely stored.
  EXPECT_EQ(EndpointNoDelay(TcpChannelEndpoint(context_, connection)), 0);
  SInt32 value = 0;
  EXPECT_EQ(GetOption(kNetOptionNoDelay, &value), 0);
  EXPECT_EQ(value, 1);  // the default is untouched
}

// The error the replaced accept reports; global because that function has the system call's
// signature and no room for more.
SInt32 gCompAcceptErrno = 0;
int CompFailingAccept(int, sockaddr*, socklen_t*) {
  errno = gCompAcceptErrno;
  return -1;
}

TEST_F(TcpComponentTest, AFailedAcceptReleasesTheListener) {
  Publish();
  SocketCalls().accept = CompFailingAccept;
  // EAGAIN means that no client is waiting, an ordinary poll, so the listener must stay.
  gCompAcceptErrno = EAGAIN;
  EXPECT_EQ(Call(kNetCallPoll).result, kNetResultPending);
  EXPECT_NE(context_->listener, nullptr);
  // An error that waiting cannot cure: the poll reports it and gives up the listener, so that
  // later polls do not meet it again.
  gCompAcceptErrno = EBADF;
  EXPECT_EQ(Call(kNetCallPoll).result, kNetErrChannelClosed);
  EXPECT_EQ(context_->listener, nullptr);
}

// De-initialise releases the filter and the peers (their clients see the
// connection end) but leaves the listener open: a client can still connect
// to the port afterwards.
TEST_F(TcpComponentTest, DeinitialiseReleasesThePeersButLeavesTheListenersOpen) {
  Publish();
  const UInt16 port = ListenerPort();
  ASSERT_EQ(SetFilter({"+*", "-10.*"}), 0);
  const int client = ConnectFrom(kCompLoopback, port);
  // Accepts the client, which creates the peer and sends the greeting; without this poll there
  // would be no peer to release.
  NetComponentCallBlock poll = Block(kNetCallPoll);
  poll.state = kNetIdleState;
  TcpComponentEntry(&poll, 0);
  ASSERT_NE(context_->firstPeer, nullptr);
  NetComponentCallBlock block = Block(kNetCallDeinitialise);
  TcpComponentEntry(&block, 0);
  EXPECT_EQ(block.result, 0);
  EXPECT_EQ(block.instance, nullptr);
  context_ = nullptr;
  // Returning with exactly the greeting shows that the peer's socket was closed behind it.
  EXPECT_EQ(ReadToEnd(client).size(), 72u);  // the greeting, then the end
  // ConnectFrom itself expects the connection to succeed, which is the check here. The listener is
  // now among those kept open, and TearDown closes it through ResetTcpComponentForTests.
  ConnectFrom(kCompLoopback, port);
}

}  // namespace
}  // namespace server
