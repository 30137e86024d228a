// Server discovery in the running q7server: once published on a port, the
// server answers discovery queries on the UDP port of the same number, on
// the addresses its client/server listener takes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "app/NewStructureForTests.h"
#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "server/tcpip/DiscoveryTestSupport.h"

namespace {

// A port of 127.0.0.1 that nobody uses right now, for TCP and UDP alike.
int FreeDiscoveryPort() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int tcp = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(tcp, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    const bool udpFree = bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(udp);
    close(tcp);
    if (port > 0 && udpFree) return port;
  }
  return 0;
}

std::string PacketText(const std::string& packet, size_t offset) {
  const std::string field = packet.substr(offset, 32);
  return field.substr(0, field.find('\0'));
}

class DiscoveryServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7discovery.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
    structure_ = dir_ + "/Base.Q7B";
    InitPseudoResources();
    ASSERT_TRUE(apptest::MakeNewStructure(platform::ColonPathFromPosix(structure_)));
    asker_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(asker_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  void TearDown() override {
    close(asker_);
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }
  std::string Settings(int port, const std::string& more = "") {
    const std::string path = dir_ + "/q7server.conf";
    std::ofstream(path) << "create-data-file = yes\nclient-server-port = " << port << "\n" << more;
    chmod(path.c_str(), 0600);
    return path;
  }
  // Sends the query from `from` to `to`:port.
  static bool Send(int from, const std::string& query, const char* to, int port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(UInt16(port));
    inet_pton(AF_INET, to, &where.sin_addr);
    return sendto(from, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&where),
                  sizeof where) == ssize_t(query.size());
  }
  // The answer waiting on `from`, waited for at most waitMs.
  static std::string Answer(int from, int waitMs) {
    pollfd ready{from, POLLIN, 0};
    if (poll(&ready, 1, waitMs) <= 0) return {};
    char answer[512];
    const ssize_t got = recv(from, answer, sizeof answer, 0);
    return got > 0 ? std::string(answer, size_t(got)) : std::string();
  }
  // Sends the query to 127.0.0.1 and waits (at most a few seconds) for an
  // answer.
  std::string Ask(const std::string& query, int port) {
    return Send(asker_, query, "127.0.0.1", port) ? Answer(asker_, 10000) : std::string();
  }
  std::string dir_, structure_;
  int asker_ = -1;
};

TEST_F(DiscoveryServerTest, ThePublishedServerAnswersQueriesForItsService) {
  const int port = FreeDiscoveryPort();
  ASSERT_GT(port, 0);
  apptest::ServerChild server({structure_}, {{"Q7SERVER_CONF", Settings(port)}});
  ASSERT_TRUE(server.WaitFor("published as \"Base\"")) << server.output();

  // A search for any server of the service, then one for this server by
  // name as name resolution asks.
  for (const std::string& query : {server::test::DiscoveryBytes("", "Q7 Server", ""),
                                   server::test::DiscoveryBytes("\t", "Q7 Server", "Base")}) {
    const std::string answer = Ask(query, port);
    ASSERT_EQ(answer.size(), 96u) << server.output();
    EXPECT_FALSE(PacketText(answer, 0).empty());
    EXPECT_EQ(PacketText(answer, 32), "Q7 Server");
    EXPECT_EQ(PacketText(answer, 64), "Base");
  }
  EXPECT_EQ(server.Stop(), 0) << server.output();
}

// A listener on 127.0.0.1 alone: discovery answers a query sent there and
// none sent to 127.0.0.2, an address of this machine where no listener
// waits. The query to 127.0.0.2 goes first: a responder that heard it would
// have answered it before the one to 127.0.0.1.
TEST_F(DiscoveryServerTest, TheResponderAnswersOnlyOnTheListenersAddress) {
  const int port = FreeDiscoveryPort();
  ASSERT_GT(port, 0);
  apptest::ServerChild server(
      {structure_}, {{"Q7SERVER_CONF", Settings(port, "client-server-address = 127.0.0.1\n")}});
  ASSERT_TRUE(server.WaitFor("published as \"Base\"")) << server.output();
  EXPECT_TRUE(server.WaitFor("discovery answers on 127.0.0.1 only")) << server.output();

  const int elsewhere = socket(AF_INET, SOCK_DGRAM, 0);
  const std::string query = server::test::DiscoveryBytes("", "Q7 Server", "");
  ASSERT_TRUE(Send(elsewhere, query, "127.0.0.2", port));
  ASSERT_TRUE(Send(asker_, query, "127.0.0.1", port));
  EXPECT_EQ(Answer(asker_, 10000).size(), 96u) << server.output();
  EXPECT_EQ(Answer(elsewhere, 0), "") << "answered on an address without listener";
  close(elsewhere);
  EXPECT_EQ(server.Stop(), 0) << server.output();
}

// The sample, served as run.sh serves it, is not published on the network
// (its publication option is off): it listens for clients on 127.0.0.1 and
// answers no discovery probe, where a published database (the test above)
// answers at once.
TEST_F(DiscoveryServerTest, TheSampleIsNotPublishedAndAnswersNoProbe) {
  apptest::ServerHarness harness("", apptest::HarnessDatabase::kSample);
  ASSERT_TRUE(harness.Start());
  EXPECT_TRUE(harness.server().WaitFor("the database's name is not announced on the network"))
      << harness.server().output();
  EXPECT_EQ(harness.server().output().find("discovery answers on"), std::string::npos)
      << harness.server().output();
  for (const std::string& query : {server::test::DiscoveryBytes("", "Q7 Server", ""),
                                   server::test::DiscoveryBytes("\t", "Q7 Server", "Sample")}) {
    ASSERT_TRUE(Send(asker_, query, "127.0.0.1", harness.port()));
    // As long as a client's search waits for its answers.
    EXPECT_EQ(Answer(asker_, 1000), "") << harness.server().output();
  }
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

}  // namespace
