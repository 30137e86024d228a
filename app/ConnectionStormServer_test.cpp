// Clients connecting to the running q7server all at once, and one after
// another: every client that connects gets its answer (the greeting, or the
// refusal past the peer cap), none is left waiting in a full backlog, and a
// log-in is not paced by the main loop's tick.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "app/SyscallCountsForTests.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/SystemInfo.h"
#include "platform/TestLoopbackPort.h"

namespace {

struct StormOutcome {
  int greeted = 0;  // the 72-byte greeting
  int refused = 0;  // 8 zero bytes, then the end of the connection
  int other = 0;    // anything else: closed early, a wrong answer
  int waiting = 0;  // nothing complete within the limit
};

// Every client connects before any is read; then each one's answer is read
// until it is complete (greeted clients stay open, as a client that goes on
// to log in would). The limit only keeps a broken server from hanging the
// suite: a server that answers clients as they come needs a small part of it.
StormOutcome Storm(UInt16 port, int clients, std::vector<int>* open) {
  struct Client {
    int fd = -1;
    std::vector<UInt8> bytes;
    bool done = false;
  };
  std::vector<Client> all(static_cast<size_t>(clients));
  for (Client& c : all) c.fd = platform::test::StartLoopbackConnect(port);
  StormOutcome outcome;
  const UInt32 start = TickCount();
  for (;;) {
    std::vector<pollfd> polls;
    std::vector<Client*> polled;
    for (Client& c : all) {
      if (c.done || c.fd < 0) continue;
      polls.push_back(pollfd{c.fd, POLLIN, 0});
      polled.push_back(&c);
    }
    if (polls.empty() || TickCount() - start > 60u * 60u) break;
    if (poll(polls.data(), polls.size(), 200) <= 0) continue;
    for (size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].revents == 0) continue;
      Client& c = *polled[i];
      UInt8 chunk[72];
      const ssize_t n = recv(c.fd, chunk, sizeof chunk - c.bytes.size(), 0);
      if (n > 0) c.bytes.insert(c.bytes.end(), chunk, chunk + n);
      const bool greeting = c.bytes.size() == 72 && platform::ReadBE32(c.bytes.data()) == 72;
      if (greeting) {
        ++outcome.greeted;
        c.done = true;
        open->push_back(c.fd);
      } else if (n <= 0) {
        const bool refusal = c.bytes == std::vector<UInt8>(8, 0);
        ++(refusal ? outcome.refused : outcome.other);
        c.done = true;
        close(c.fd);
      }
    }
  }
  for (Client& c : all) {
    if (c.fd < 0) {
      ++outcome.other;
    } else if (!c.done) {
      ++outcome.waiting;
      close(c.fd);
    }
  }
  return outcome;
}

class ConnectionStormServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test holds up to 1,000 sockets, q7server one per client (it
    // raises its own limit the same way).
    if (platform::RaiseOpenFilesLimit() < 1200)
      GTEST_SKIP() << "the open-files limit cannot be raised to 1,200";
  }
};

// One poll used to accept one client, a tick apart, behind a backlog of 128:
// a storm overflowed the backlog and the dropped clients waited for a
// greeting until their own time-out. Past the peer cap a client is refused
// with the address filter's answer instead of a silent close.
TEST_F(ConnectionStormServerTest, EveryClientOfAStormIsAnsweredAtOnce) {
  struct Case {
    int clients;
    int cap;
    StormOutcome expected;
  };
  const Case cases[] = {
      {1000, 1100, {1000, 0, 0, 0}},
      {300, 100, {100, 200, 0, 0}},
  };
  for (const Case& c : cases) {
    apptest::ServerHarness harness("tcp-max-peers = " + std::to_string(c.cap) + "\n");
    ASSERT_TRUE(harness.Start());
    std::vector<int> open;
    const StormOutcome got = Storm(harness.port(), c.clients, &open);
    EXPECT_EQ(got.greeted, c.expected.greeted) << c.clients << " clients, cap " << c.cap;
    EXPECT_EQ(got.refused, c.expected.refused) << c.clients << " clients, cap " << c.cap;
    EXPECT_EQ(got.other, 0) << c.clients << " clients, cap " << c.cap;
    EXPECT_EQ(got.waiting, 0) << c.clients << " clients, cap " << c.cap;
    for (int fd : open) close(fd);
    EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
  }
}

// A log-in takes several exchanges (greeting, status word, handshake,
// log-in), each once waiting for the next tick's network poll: at least two
// ticks a log-in. Served in the pass after the socket woke the loop, many
// log-ins one after another fit in fewer ticks than paced ones would take
// at the least. The bound is that least, not a speed, and only the quickest
// of several batches must keep it: a machine busy with other tests slows some
// batches, while a paced server can never bring any batch under it.
TEST_F(ConnectionStormServerTest, LogInsOneAfterAnotherAreNotPacedByTheTick) {
  apptest::ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  constexpr int kBatches = 6;
  constexpr int kLogins = 10;
  UInt32 quickest = UINT32_MAX;
  for (int batch = 0; batch < kBatches; ++batch) {
    const UInt32 start = TickCount();
    for (int i = 0; i < kLogins; ++i) {
      auto session = harness.ConnectAsDesigner();
      ASSERT_TRUE(session->loggedIn()) << "batch " << batch << ", log-in " << i;
      ASSERT_TRUE(session->Close());
    }
    quickest = std::min(quickest, TickCount() - start);
  }
  EXPECT_LT(quickest, UInt32(2 * kLogins));
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// Every main-loop pass used to receive from every open connection, most of
// them idle: a log-in beside 100 idle logged-in clients made forty times the
// receives of one alone. Only a connection whose socket showed input is read
// now, so the receives of a log-in do not grow with the idle clients.
TEST_F(ConnectionStormServerTest, ALogInBesideAHundredIdleClientsReadsNoMoreThanAlone) {
  apptest::ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  // The socket reads of one log-in, counted by strace from outside: the
  // server's own counts could not show the calls it should not make.
  auto countLogIn = [&]() -> long {
    apptest::SyscallCount count;
    if (!count.Start(harness.server().pid())) {
      ADD_FAILURE() << "strace cannot trace the server (scripts/install-deps installs it)";
      return -1;
    }
    auto session = harness.ConnectAsDesigner();
    EXPECT_TRUE(session->loggedIn());
    EXPECT_TRUE(session->Close());
    if (!count.Stop()) return -1;
    return count.Calls("recvfrom") + count.Calls("recvmsg");
  };
  const long alone = countLogIn();
  std::vector<std::unique_ptr<q7client::ClientSession>> idle;
  for (int i = 0; i < 100; ++i) {
    idle.push_back(harness.ConnectAsDesigner());
    ASSERT_TRUE(idle.back()->loggedIn()) << "idle client " << i;
  }
  const long beside = countLogIn();
  ASSERT_GT(alone, 0) << "strace counted no receive of a log-in";
  EXPECT_LT(beside, 3 * alone) << alone << " receives alone, " << beside
                               << " beside 100 idle clients";
  for (auto& session : idle) EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// A client logged in through the library: connected, status word 0, past
// the handshake and the log-in. `status` gets the status word (-108 when no
// process could be made for the connection).
std::unique_ptr<q7client::ClientSession> LogInAsDesigner(UInt16 port, bool* ok,
                                                         SInt16* status = nullptr) {
  q7client::SessionOptions options;
  options.timeoutMs = apptest::ServerHarness::kClientWaitMs;
  options.pumpWaitMs = 20;
  auto session = std::make_unique<q7client::ClientSession>(options);
  q7client::HandshakeAnswer answer;
  SInt16 result = 1;
  const bool connected = session->Connect("127.0.0.1", port);
  if (status != nullptr) *status = session->status();
  *ok = connected && session->Handshake(true, &answer) && session->Login("Designer", "", &result) &&
        result == 0;
  return session;
}

// Reads what the server wrote so far, so that its log never fills the pipe
// while the test holds many clients.
void DrainOutput(apptest::ServerHarness& harness) {
  harness.server().WaitForFrom(harness.server().output().size(), "\x01never", 1);
}

// A thousand clients logged in, each holding a client process, and a lone
// log-in beside them still gets one: a fixed budget of a thousand client
// processes refused the 1,001st with -108 although the peer cap let it in.
// The peer cap is the 1,100 (the default one has its own test).
TEST_F(ConnectionStormServerTest, LoneLogInsBesideAThousandLoggedInClientsAreServed) {
  apptest::ServerHarness harness("tcp-max-peers = 1100\n");
  ASSERT_TRUE(harness.Start());
  constexpr int kLoad = 1000;
  constexpr int kLone = 10;
  std::vector<std::unique_ptr<q7client::ClientSession>> load;
  int loadFailed = 0;
  for (int i = 0; i < kLoad; ++i) {
    bool ok = false;
    load.push_back(LogInAsDesigner(harness.port(), &ok));
    loadFailed += !ok;
    if (i % 50 == 0) DrainOutput(harness);
  }
  EXPECT_EQ(loadFailed, 0);
  for (int i = 0; i < kLone; ++i) {
    bool ok = false;
    SInt16 status = 0;
    auto lone = LogInAsDesigner(harness.port(), &ok, &status);
    EXPECT_TRUE(ok) << "lone log-in " << i << ": status " << status;
    if (ok) (void)lone->Close();
  }
  for (auto& session : load) (void)session->Close();
  load.clear();
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// The default peer cap is what the open-files limit leaves once the
// server's files, a backup and the web server have their room (half the
// limit when it is too small for that), and the log says which cap is in
// force; an explicit cap past what the descriptors allow is cut to it, and
// the log says so. Clients up to the cap are greeted, those past it refused.
TEST_F(ConnectionStormServerTest, ThePeerCapFollowsTheOpenFilesLimit) {
  struct Case {
    rlim_t openFiles;
    const char* settings;
    int cap;
    const char* logged;
  };
  const Case cases[] = {
      {1200, "", 600,
       "client connections at most: 600 (tcp-max-peers, from the open files limit 1200)"},
      {9600, "", 4864,
       "client connections at most: 4864 (tcp-max-peers, from the open files limit 9600)"},
      {1200, "tcp-max-peers = 5000\n", 816,
       "tcp-max-peers 5000 is more than the open files limit 1200 allows: 816 client "
       "connections are served"},
  };
  for (const Case& c : cases) {
    apptest::ServerHarness harness(c.settings);
    harness.LimitOpenFiles(c.openFiles);
    ASSERT_TRUE(harness.Start());
    EXPECT_TRUE(harness.server().WaitFor(c.logged)) << harness.server().output();
    std::vector<int> open;
    const StormOutcome got = Storm(harness.port(), c.cap + 3, &open);
    EXPECT_EQ(got.greeted, c.cap) << c.openFiles << " open files " << c.settings;
    EXPECT_EQ(got.refused, 3) << c.openFiles << " open files " << c.settings;
    EXPECT_EQ(got.other + got.waiting, 0) << c.openFiles << " open files " << c.settings;
    for (int fd : open) close(fd);
    EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
  }
}

// When the client-process budget is spent the next connection is still told
// -108, and the log names the budget and the setting that raises it.
TEST_F(ConnectionStormServerTest, AConnectionPastTheProcessBudgetIsToldWhatRanOut) {
  apptest::ServerHarness harness("client-process-cap = 2\n");
  ASSERT_TRUE(harness.Start());
  EXPECT_TRUE(harness.server().WaitFor("client processes at most: 2 (client-process-cap)"))
      << harness.server().output();
  bool ok[3] = {};
  SInt16 status[3] = {};
  auto first = LogInAsDesigner(harness.port(), &ok[0], &status[0]);
  auto second = LogInAsDesigner(harness.port(), &ok[1], &status[1]);
  auto third = LogInAsDesigner(harness.port(), &ok[2], &status[2]);
  EXPECT_TRUE(ok[0] && ok[1]);
  EXPECT_FALSE(ok[2]);
  EXPECT_EQ(status[2], -108);
  EXPECT_EQ(third->lastError(), q7client::SessionError::kNoProcess);
  EXPECT_TRUE(harness.server().WaitFor(
      "refused: 2 client processes exist already; raise client-process-cap for more"))
      << harness.server().output();
  (void)first->Close();
  (void)second->Close();
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

}  // namespace
