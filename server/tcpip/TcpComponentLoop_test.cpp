// The built-in component under the real main loop on virtual time: the
// descriptors it watches end the scheduler's wait only when there is
// something to do, and at most once a tick for one that stays ready.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "server/clients/NetComponentHost.h"
#include "server/tcpip/TcpComponent.h"
#include "server/tcpip/TcpPeers.h"
#include "shell/ShellTestSupport.h"

namespace server {
namespace {

// The built-in entry, noting the context that initialise made.
TcpComponentContext* gLoopContext = nullptr;
void LoopTcpEntry(NetComponentCallBlock* block, int32_t depth) {
  TcpComponentEntry(block, depth);
  if (block->callType == kNetCallInitialise)
    gLoopContext = static_cast<TcpComponentContext*>(block->instance);
}

class TcpComponentLoopTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    ASSERT_EQ(RegisterNetComponent(kNetComponentKind, LoopTcpEntry, nullptr, nullptr), 0);
    InstallNetworkHost();
    ASSERT_EQ(SetNetPort(0), 0);
    ASSERT_EQ(SetDiscoveryEnabled(false), 0);
    const unsigned char name[] = "\x04Loop";
    ASSERT_EQ(PublishServer(name, 1), 0);
  }
  void TearDown() override {
    for (int fd : clients_) ::close(fd);
    UnloadNetComponents();
    RemoveNetworkHost();
    ResetNetComponentHostForTests();
    ResetTcpComponentForTests();
    ResetTcpPeersForTests();
    ResetSocketLayerForTests();
    SchedulerFixture::TearDown();
  }

  UInt16 ListenerPort() {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(EndpointDescriptor(gLoopContext->listener), reinterpret_cast<sockaddr*>(&bound),
                &length);
    return ntohs(bound.sin_port);
  }

  int Connect() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    clients_.push_back(fd);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(ListenerPort());
    to.sin_addr.s_addr = htonl(0x7F000001);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    pollfd waiting{EndpointDescriptor(gLoopContext->listener), POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 5000), 1);
    return fd;
  }

  // Runs main-loop passes until `ticks` virtual ticks have gone by. A pass
  // that does not wait (the scheduler skips the wait while busy) or whose
  // wait ends at once still takes a millisecond, as it would on the machine;
  // the number of passes is bounded so that a spinning wait fails the test.
  void RunTicks(UInt32 ticks) {
    const UInt32 end = TickCount() + ticks;
    for (int passes = 0; SInt32(TickCount() - end) < 0; ++passes) {
      ASSERT_LT(passes, 100000) << "the wait never lets the clock move";
      const UInt64 before = clock_.MonotonicMicroseconds();
      shell::RunMainLoopPass(1);
      if (clock_.MonotonicMicroseconds() == before) clock_.AdvanceMicroseconds(1000);
    }
  }

  std::vector<int> clients_;
};

TEST_F(TcpComponentLoopTest, AnIdleServerWithOneSilentClientIsNotWokenByItsSockets) {
  const int client = Connect();
  SInt32 connection = -1, node = -1;
  ASSERT_EQ(PollNetConnections(&connection, &node, 1), 1);  // accepted, no channel yet
  UInt8 greeting[72];
  ASSERT_EQ(::recv(client, greeting, sizeof greeting, MSG_WAITALL), 72);

  source_.ClearWaits();
  RunTicks(100);
  EXPECT_EQ(source_.ReadyWaits(), 0u);
  EXPECT_GT(source_.Waits().size(), 0u);
}

// Nobody takes a connection that waits on the listener while no listener
// process is ready: the descriptor stays readable. It may end a wait once a
// tick, never every wait.
TEST_F(TcpComponentLoopTest, ADescriptorThatStaysReadyWakesTheServerAtMostOnceATick) {
  Connect();
  source_.ClearWaits();
  RunTicks(100);
  EXPECT_GT(source_.ReadyWaits(), 0u);
  EXPECT_LE(source_.ReadyWaits(), 2u * 101u);
}

}  // namespace
}  // namespace server
