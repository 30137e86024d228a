// The network layer in the running q7server: the built-in TCP/IP component
// is registered at start-up and the server is published on it once its
// database is open, at the address and port of its settings, so that a
// client on 127.0.0.1 is greeted; the database's client address list
// decides who is, and the no-delay parameter reaches the client's socket.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/NewStructureForTests.h"
#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "client/ClientConnection.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ServerPublication.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestLoopbackPort.h"
#include "platform/TestTempFolder.h"

namespace {

using platform::test::FreeLoopbackPort;

// An IPv4 address of this machine other than 127.x, 0 when it has none.
UInt32 FirstNonLoopbackAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  UInt32 found = 0;
  for (ifaddrs* i = list; i != nullptr && found == 0; i = i->ifa_next)
    if (i->ifa_addr != nullptr && i->ifa_addr->sa_family == AF_INET) {
      const UInt32 a = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
      if ((a >> 24) != 127) found = a;
    }
  freeifaddrs(list);
  return found;
}

// Reads exactly n bytes; the poll limit only keeps a broken server from
// hanging the suite.
bool ReadExactly(int fd, UInt8* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) return false;
    const ssize_t r = read(fd, out + got, n - got);
    if (r <= 0) return false;
    got += size_t(r);
  }
  return true;
}

// A TCP connection to 127.0.0.1:port from the loopback address `from`
// (any address of 127/8 is the machine's own without any set-up); -1 when
// it cannot be made.
int ConnectFrom(const char* from, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from, &local.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(UInt16(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// TCP_NODELAY of the server's end of the one connection to its port that
// the process `pid` holds (its descriptors taken over a pidfd): 1 or 0, -1
// when not exactly one such socket is found.
int ServerSideNoDelay(pid_t pid, UInt16 port) {
  const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return -1;
  DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  int found = 0;
  int option = -1;
  while (dir != nullptr) {
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    if (entry->d_name[0] == '.') continue;
    const int fd = int(syscall(SYS_pidfd_getfd, pidfd, std::atoi(entry->d_name), 0));
    if (fd < 0) continue;
    sockaddr_in local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    int value = 0;
    socklen_t valueLength = sizeof value;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
        local.sin_family == AF_INET && ntohs(local.sin_port) == port &&
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
        getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &valueLength) == 0) {
      ++found;
      option = value != 0 ? 1 : 0;
    }
    close(fd);
  }
  if (dir != nullptr) closedir(dir);
  close(pidfd);
  return found == 1 ? option : -1;
}

class NetworkServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7network.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
    structure_ = dir_ + "/Base.Q7B";
    InitPseudoResources();
    ASSERT_TRUE(apptest::MakeNewStructure(platform::ColonPathFromPosix(structure_)));
  }
  void TearDown() override { ASSERT_TRUE(platform::test::RemoveTempFolder(dir_)); }
  // Stores 'ALDN' -1 in the structure: one 34-byte entry per (mark,
  // pattern), an empty pattern making an entry without one.
  void StoreAddressList(const std::vector<std::pair<char, std::string>>& entries) {
    const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure_), false);
    ASSERT_GT(ref, 0);
    UsePseudoResFile(ref);
    Handle list = NewHandleClear(Size(entries.size() * kAddressEntryBytes));
    UInt8* entry = reinterpret_cast<UInt8*>(*list);
    for (const auto& [mark, pattern] : entries) {
      entry[0] = UInt8(mark);
      entry[2] = UInt8(pattern.size());
      std::copy(pattern.begin(), pattern.end(), entry + 3);
      entry += kAddressEntryBytes;
    }
    AddPseudoResource(list, 'ALDN', -1);
    ASSERT_EQ(PseudoResError(), noErr);
    ClosePseudoResFile(ref, true);
  }
  std::string Settings(const std::string& text) {
    const std::string path = dir_ + "/q7server.conf";
    std::ofstream(path) << "create-data-file = yes\n" << text;
    chmod(path.c_str(), 0600);
    return path;
  }
  std::string dir_, structure_;
};

TEST_F(NetworkServerTest, TheBuiltInComponentGreetsAClientOnTheConfiguredPort) {
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  apptest::ServerChild server(
      {structure_},
      {{"Q7SERVER_CONF", Settings("client-server-port = " + std::to_string(port) + "\n")}});
  ASSERT_TRUE(server.WaitFor("network component 1 registered: Open Tpt TCP/IP v2004"))
      << server.output();
  ASSERT_TRUE(server.WaitFor("published as \"Base\"")) << server.output();

  // The greeting byte for byte, read by hand.
  {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(UInt16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    UInt8 greeting[72];
    ASSERT_TRUE(ReadExactly(fd, greeting, sizeof greeting)) << server.output();
    close(fd);
    EXPECT_EQ(platform::ReadBE32(greeting), 72u);
    EXPECT_EQ(platform::ReadBE32(greeting + 4), 2u);
    // A length byte, the name given at publish, zeros to the end.
    const size_t nameLength = greeting[8];
    ASSERT_LE(nameLength, 63u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(greeting + 9), nameLength), "Base");
    EXPECT_EQ(std::vector<UInt8>(greeting + 9 + nameLength, greeting + 72),
              std::vector<UInt8>(72 - 9 - nameLength, 0));
  }

  // A client that opens a channel reaches the server's listener through the
  // main loop's poll of component 1.
  q7client::ClientConnection client;
  ASSERT_TRUE(client.Connect("127.0.0.1", UInt16(port)));
  ASSERT_TRUE(
      client.PumpUntil([&] { return client.state() == q7client::ConnectionState::kReady; }, 30000));
  EXPECT_EQ(client.serverName(), "Base");
  const UInt16 channel = client.OpenChannel();
  ASSERT_NE(channel, 0);
  ASSERT_TRUE(client.PumpUntil([&] { return client.PendingOutput() == 0; }, 30000));
  client.Disconnect();

  EXPECT_EQ(server.Stop(), 0) << server.output();
}

// Port 0 takes a free port; the server says which in its log and in the
// port file, and a client reaches it there on 127.0.0.1, where connections
// past the client-process cap are refused.
TEST_F(NetworkServerTest, TheServerListensOnTheAddressOfItsSettingsAtThePortItReports) {
  const std::string portFile = dir_ + "/port";
  apptest::ServerChild server({structure_},
                              {{"Q7SERVER_CONF", Settings("client-server-address = 127.0.0.1\n"
                                                          "client-server-port = 0\n"
                                                          "client-process-cap = 1\n"
                                                          "client-server-port-file = " +
                                                          portFile + "\n")}});
  ASSERT_TRUE(server.WaitFor("listening on 127.0.0.1:")) << server.output();
  ASSERT_TRUE(server.WaitFor("\n")) << server.output();
  const std::string out = server.output();
  const size_t at =
      out.find("listening on 127.0.0.1:") + std::string("listening on 127.0.0.1:").size();
  const int port = std::atoi(out.c_str() + at);
  ASSERT_GT(port, 0) << out;
  std::string written;
  std::ifstream(portFile) >> written;
  EXPECT_EQ(written, std::to_string(port));
  EXPECT_TRUE(
      server.WaitFor("the database has no passwords: every client is let in as the "
                     "Designer, on 127.0.0.1"))
      << server.output();

  q7client::ClientConnection client;
  ASSERT_TRUE(client.Connect("127.0.0.1", UInt16(port)));
  ASSERT_TRUE(
      client.PumpUntil([&] { return client.state() == q7client::ConnectionState::kReady; }, 30000));
  EXPECT_EQ(client.serverName(), "Base");
  // Each channel is a connection of its own: the first gets a client
  // process, which answers with the status word 0; past the cap of one
  // process the next is told -108 and closed.
  const UInt16 first = client.OpenChannel();
  ASSERT_NE(first, 0);
  std::vector<UInt8> status;
  ASSERT_TRUE(client.PumpUntil([&] { return client.TakeMessage(first, &status); }, 30000))
      << server.output();
  EXPECT_EQ(status, (std::vector<UInt8>{0x00, 0x00}));
  const UInt16 second = client.OpenChannel();
  ASSERT_NE(second, 0);
  std::vector<UInt8> refusal;
  ASSERT_TRUE(client.PumpUntil([&] { return client.TakeMessage(second, &refusal); }, 30000))
      << server.output();
  EXPECT_EQ(refusal, (std::vector<UInt8>{0xFF, 0x94}));
  EXPECT_TRUE(client.PumpUntil([&] { return client.ChannelClosedByServer(second); }, 30000));
  client.Disconnect();

  // The listener is bound to that address alone.
  if (const UInt32 other = FirstNonLoopbackAddress(); other != 0) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(UInt16(port));
    a.sin_addr.s_addr = htonl(other);
    EXPECT_NE(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(fd);
  }
  EXPECT_EQ(server.Stop(), 0) << server.output();
}

// The database's address list admits 127.0.0.1 alone; an entry without
// pattern before it says nothing. The listener takes every address, so the
// list alone keeps out a client of 127.0.0.2: it gets the refusal's eight
// zero bytes instead of the greeting, and the log names it.
TEST_F(NetworkServerTest, TheDatabasesAddressListDecidesWhichClientsAreGreeted) {
  StoreAddressList({{'-', ""}, {'+', "127.0.0.1"}});
  apptest::ServerChild server({structure_},
                              {{"Q7SERVER_CONF", Settings("client-server-port = 0\n")}});
  std::string rest;
  ASSERT_TRUE(server.WaitForLine("listening on 0.0.0.0:", &rest)) << server.output();
  const int port = std::atoi(rest.c_str());
  ASSERT_GT(port, 0);
  EXPECT_TRUE(server.WaitFor("clients are admitted by the database's address list (1 entries)"))
      << server.output();

  struct Case {
    const char* from;
    bool greeted;
  };
  for (const Case& c : {Case{"127.0.0.2", false}, Case{"127.0.0.1", true}}) {
    SCOPED_TRACE(c.from);
    const int fd = ConnectFrom(c.from, port);
    ASSERT_GE(fd, 0);
    UInt8 first[8];
    ASSERT_TRUE(ReadExactly(fd, first, sizeof first)) << server.output();
    if (c.greeted) {
      EXPECT_EQ(platform::ReadBE32(first), 72u);
    } else {
      EXPECT_EQ(std::vector<UInt8>(first, first + 8), std::vector<UInt8>(8, 0));
      UInt8 more = 0;
      EXPECT_FALSE(ReadExactly(fd, &more, 1)) << "the refused connection is closed";
      EXPECT_TRUE(server.WaitFor("The address filter refuses the client 127.0.0.2"))
          << server.output();
    }
    close(fd);
  }
  EXPECT_EQ(server.output().find("refuses the client 127.0.0.1"), std::string::npos);
  EXPECT_EQ(server.Stop(), 0) << server.output();
}

// Database parameter 33 (request 172) reads the no-delay option of the
// client's own connection first, also when it sets it, and the option is
// the one of the server's socket.
TEST(NetworkServerNoDelayTest, TheNoDelayParameterIsTheOptionOfTheClientsSocket) {
  apptest::ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto session = harness.ConnectAsDesigner();
  ASSERT_EQ(ServerSideNoDelay(harness.server().pid(), harness.port()), 1)
      << "accepted connections start without delay";
  struct Step {
    bool set;
    SInt32 value;
    SInt32 answer;  // the option before the step
    int socketAfter;
  };
  for (const Step& step : {Step{false, 0, 1, 1}, Step{true, 0, 1, 0}, Step{false, 0, 0, 0},
                           Step{true, 7, 0, 1}, Step{true, 1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << "set " << step.set << " value " << step.value);
    q7client::Bytes body(12, 0);
    body[0] = step.set ? 1 : 0;
    platform::WriteBE32(&body[4], 33);
    platform::WriteBE32(&body[8], UInt32(step.value));
    q7client::Reply reply;
    ASSERT_TRUE(session->Request(172, body, &reply));
    ASSERT_EQ(reply.error, 0);
    ASSERT_EQ(reply.data.size(), 4u);
    EXPECT_EQ(SInt32(platform::ReadBE32(reply.data.data())), step.answer);
    EXPECT_EQ(ServerSideNoDelay(harness.server().pid(), harness.port()), step.socketAfter);
  }
  EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

}  // namespace
