// The network layer in the running q7server: the built-in TCP/IP component
// is registered at start-up and the server is published on it once its
// database is open, at the address and port of its settings, so that a
// client on 127.0.0.1 is greeted.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/NewStructureForTests.h"
#include "app/ServerFixturesForTests.h"
#include "client/ClientConnection.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Endian.h"
#include "platform/Files.h"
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

}  // namespace
