// The built-in component under the real main loop on virtual time: the
// descriptors it watches end the scheduler's wait only when there is
// something to do, and at most once a tick for one that stays ready.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <vector>

#include "server/clients/NetComponentHost.h"
#include "server/tcpip/TcpComponent.h"
#include "server/tcpip/TcpPeers.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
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

  // A listener process as the server's: it takes each connection the main
  // loop hands it and notes it.
  void StartListener() {
    shell::Scheduler().serverListener.process = shell::NewProcessEntry(
        [this] {
          for (;;) {
            shell::ServerListenerHandOff& server = shell::Scheduler().serverListener;
            if (server.delivered) handed_.push_back(server.deliveredConnection);
            server.delivered = 0;
            shell::YieldToMainFiber();
          }
        },
        1, 0, 0);
  }

  // Runs passes until `done` holds, as RunTicks does, at most `limit` of
  // them; answers the virtual ticks they took.
  UInt32 TicksUntil(const std::function<bool()>& done, int limit = 5000) {
    const UInt32 start = TickCount();
    for (int passes = 0; !done(); ++passes) {
      if (passes >= limit) {
        ADD_FAILURE() << "not done after " << limit << " passes";
        break;
      }
      const UInt64 before = clock_.MonotonicMicroseconds();
      shell::RunMainLoopPass(1);
      if (clock_.MonotonicMicroseconds() == before) clock_.AdvanceMicroseconds(1000);
    }
    return TickCount() - start;
  }

  // Whether the whole greeting has come to the client; reads what is there.
  bool Greeted(int fd) {
    UInt8 bytes[72];
    const ssize_t n = ::recv(fd, bytes, sizeof bytes - size_t(greeting_[fd]), MSG_DONTWAIT);
    if (n > 0) greeting_[fd] += int(n);
    return greeting_[fd] == 72;
  }

  std::vector<int> clients_;
  std::vector<SInt32> handed_;
  std::map<int, int> greeting_;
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

// Clients that connect together wait in the kernel's backlog; one accept per
// poll and one poll per tick would greet them a tick apart.
TEST_F(TcpComponentLoopTest, ClientsConnectingTogetherAreGreetedInThePassThatSawThem) {
  StartListener();
  RunTicks(30);  // idle: the server sleeps in the event wait
  constexpr int kClients = 20;
  for (int i = 0; i < kClients; ++i) Connect();
  const UInt32 ticks = TicksUntil([&] {
    int greeted = 0;
    for (int fd : clients_) greeted += Greeted(fd);
    return greeted == kClients;
  });
  EXPECT_LE(ticks, 1u);
}

// Each step of a log-in (the greeting after connect, the channel handed to
// the listener after its open header) is served in the pass after the
// socket became ready, not at the next tick; the listener's and the
// client's watches fire again for new input within one tick. Each client
// takes its next step as soon as the server has answered, also while the
// server sleeps in its wait, as a client on the machine does.
TEST_F(TcpComponentLoopTest, ClientsOneAfterAnotherAreServedWithoutWaitingForTicks) {
  StartListener();
  RunTicks(30);
  constexpr int kClients = 10;
  int next = 0, phase = 0, fd = -1;
  auto step = [&] {
    while (next < kClients) {
      if (phase == 0) {
        fd = Connect();
        phase = 1;
      } else if (phase == 1) {
        if (!Greeted(fd)) return;
        const UInt8 open[12] = {kTcpHeaderOpen, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4};
        ASSERT_EQ(::send(fd, open, sizeof open, 0), ssize_t(sizeof open));
        phase = 2;
      } else {
        if (handed_.size() != size_t(next + 1)) return;
        ++next;
        phase = 0;
      }
    }
  };
  source_.SetScript([&](size_t) { step(); });
  const UInt32 start = TickCount();
  TicksUntil([&] {
    step();
    return next == kClients;
  });
  EXPECT_LT(TickCount() - start, UInt32(kClients)) << "log-ins paced by the tick";
}

}  // namespace
}  // namespace server
