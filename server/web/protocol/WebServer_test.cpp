// The listener and the pool of web processes over the real TCP/IP component
// on loopback, under the real main loop on virtual time. The request server
// of the web processes is a small one of the test's: it answers each
// connection at once, or holds it busy until the test lets it go.
#include "server/web/protocol/WebServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "server/clients/NetComponentHost.h"
#include "server/tcpip/TcpComponent.h"
#include "server/tcpip/TcpPeers.h"
#include "server/web/protocol/WebProcess.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ApplicationSteps.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/Scheduler.h"
#include "shell/ServerSettings.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

// While set, every web process holds its connection without answering.
SInt16 gHoldRequests = 0;
int gServed = 0;

// Answers "ok" after the client's bytes, closing the connection; while the
// hold is on, waits first (a busy web process).
WebRequestOutcome AnswerOk() {
  WebTaskFields& web = *CurrentWebFields();
  while (gHoldRequests != 0) {
    shell::SetProcessWaitFlag(&gHoldRequests);
    shell::YieldProcess();
    shell::SetProcessWaitFlag(nullptr);
    if (shell::CurrentProcessRecord()->abortRequested) return {};
  }
  // The listener read the first bytes while it held the connection.
  if (web.carried.empty()) {
    char bytes[512];
    SInt32 length = -SInt32(sizeof bytes);
    (void)ReceiveStreamData(web.connection, bytes, &length, web.component);
  }
  web.carried.clear();
  static const char kReply[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
  (void)SendStreamData(web.connection, kReply, sizeof kReply - 1, web.component);
  ++gServed;
  return {};
}

class WebServerPoolTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    ASSERT_EQ(RegisterNetComponent(kNetComponentKind, TcpComponentEntry, nullptr, nullptr), 0);
    InstallNetworkHost();
    shell::ParseServerSettings("web-port = 0\nweb-listen-address = 127.0.0.1\n");
    WebProcessHooks().serveRequest = AnswerOk;
    gHoldRequests = 0;
    gServed = 0;
  }
  void TearDown() override {
    gHoldRequests = 0;
    if (WebServer().listenerProcess != 0) RunInProcess([] { StopWebServer(); });
    for (int fd : clients_) ::close(fd);
    ResetWebServerForTests();
    WebProcessHooks() = WebProcessHookSet{};
    ResetWebSettings();
    shell::ParseServerSettings("");
    UnloadNetComponents();
    RemoveNetworkHost();
    ResetNetComponentHostForTests();
    ResetTcpComponentForTests();
    ResetTcpPeersForTests();
    ResetSocketLayerForTests();
    SchedulerFixture::TearDown();
  }

  // One main-loop pass with its event phase; a pass that does not move the
  // clock moves it a millisecond, as the machine would.
  void Pass() {
    const UInt64 before = clock_.MonotonicMicroseconds();
    shell::RunMainLoopPass(1);
    if (clock_.MonotonicMicroseconds() == before) clock_.AdvanceMicroseconds(1000);
  }
  // Passes until done() holds; false after the limit.
  template <typename Done>
  bool PassUntil(Done done, int limit = 20000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Pass();
    }
    return done();
  }
  // Runs body in a process of its own to its end.
  bool RunInProcess(std::function<void()> body) {
    static bool finished;
    static std::function<void()>* pending;
    finished = false;
    pending = &body;
    static const unsigned char kName[] = "\4Test";
    if (shell::StartProcess(
            [] {
              (*pending)();
              finished = true;
            },
            -1, 256 * 1024, kName, 0, shell::kDefaultProcessKind) == 0)
      return false;
    return PassUntil([] { return finished; });
  }
  bool Start() {
    bool started = false;
    return RunInProcess([&started] { started = StartWebServer(false); }) && started;
  }

  int Connect() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    clients_.push_back(fd);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(UInt16(WebServer().port));
    to.sin_addr.s_addr = htonl(0x7F000001);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
  }
  // A connection with its request sent: a process is taken only then.
  int Request() {
    const int fd = Connect();
    EXPECT_EQ(::send(fd, "GET / HTTP/1.0\r\n\r\n", 18, 0), 18);
    return fd;
  }
  // What the server sent on fd until it closed it, running passes; false
  // when it did not close in time.
  bool ReplyUntilClosed(int fd, std::string* reply) {
    return PassUntil([&] {
      char buf[4096];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n > 0) reply->append(buf, size_t(n));
      return n == 0;
    });
  }

  std::vector<int> clients_;
};

TEST_F(WebServerPoolTest, ConnectionsAreServedAndTheIdleProcessIsReused) {
  ASSERT_TRUE(Start());
  ASSERT_GT(WebServer().listenerProcess, 0);
  ASSERT_NE(WebServer().port, 0);
  EXPECT_EQ(shell::Scheduler().webListener.process, WebServer().listenerProcess);
  // A second start starts nothing.
  const SInt16 listener = WebServer().listenerProcess;
  ASSERT_TRUE(Start());
  EXPECT_EQ(WebServer().listenerProcess, listener);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const int fd = Connect();
    ASSERT_EQ(::send(fd, "GET / HTTP/1.0\r\n\r\n", 18, 0), 18);
    std::string reply;
    ASSERT_TRUE(ReplyUntilClosed(fd, &reply));
    EXPECT_EQ(reply, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    ASSERT_TRUE(PassUntil([] { return CountIdleWebProcesses() == 1; }));
    // One process served every connection: the idle one was handed the next.
    EXPECT_EQ(CountWebProcesses(false), 1);
  }
  EXPECT_EQ(gServed, 3);
  EXPECT_EQ(WebServerProcessCount(), 2);
}

// What a request's stand-in saw of its process before it left its marks.
struct SeenByRequest {
  SInt16 slot = 0;
  SInt16 process = 0;
  UInt32 serial = 0;
  SInt16 defaultTable = -1;
  SInt32 recordsPerPage = -1;
  SInt32 methodRan = -1;
};
std::vector<SeenByRequest> gSeen;

// Answers as AnswerOk does after leaving what a method leaves in its process
// and its web fields: the process may not serve another client as it is.
WebRequestOutcome AnswerAfterAMethod() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  WebTaskFields& web = *CurrentWebFields();
  gSeen.push_back({self->slot, shell::GetCurrentProcessNumber(), self->creationSerial,
                   self->defaultTable, web.recordsPerPage, web.methodRan});
  self->defaultTable = 7;
  web.recordsPerPage = 20;
  web.methodRan = 1;
  (void)AnswerOk();
  WebRequestOutcome outcome;
  outcome.reusable = false;
  return outcome;
}

// A process that ran a method takes the next connection with a context and
// web fields of its own: the first client's end steps have run, and nothing
// it left is seen by the next.
TEST_F(WebServerPoolTest, AProcessThatRanAMethodServesTheNextClientWithAFreshContext) {
  // The serials of the contexts whose end steps ran.
  static std::vector<UInt32> ended;
  ended.clear();
  shell::SetProcessEndStep(
      shell::ProcessEndStep::kReleaseSemaphores,
      [](shell::taskuser* context, SInt16) { ended.push_back(context->creationSerial); });
  const auto endedOnce = [](UInt32 serial) {
    return std::count(ended.begin(), ended.end(), serial) == 1;
  };
  WebProcessHooks().serveRequest = AnswerAfterAMethod;
  gSeen.clear();
  ASSERT_TRUE(Start());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const int fd = Request();
    std::string reply;
    ASSERT_TRUE(ReplyUntilClosed(fd, &reply));
    EXPECT_EQ(reply, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    ASSERT_TRUE(PassUntil([] { return CountIdleWebProcesses() == 1; }));
    EXPECT_EQ(CountWebProcesses(false), 1);
    ASSERT_EQ(gSeen.size(), size_t(round + 1));
    EXPECT_TRUE(endedOnce(gSeen.back().serial)) << "the client's context did not end";
  }
  ASSERT_EQ(gSeen.size(), 3u);
  for (size_t i = 0; i < gSeen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gSeen[i].slot, gSeen[0].slot);
    EXPECT_EQ(gSeen[i].process, gSeen[0].process) << "another process served the client";
    if (i > 0) {
      EXPECT_GT(gSeen[i].serial, gSeen[i - 1].serial);
    }
    EXPECT_EQ(gSeen[i].defaultTable, 0);
    EXPECT_EQ(gSeen[i].recordsPerPage, 0);
    EXPECT_EQ(gSeen[i].methodRan, 0);
  }
  // The stop ends the renewed process and its context.
  RunInProcess([] { StopWebServer(); });
  EXPECT_EQ(CountWebProcesses(false), 0);
  EXPECT_EQ(shell::GetContextAt(gSeen[0].slot), nullptr);
  EXPECT_EQ(ended.size(), std::set<UInt32>(ended.begin(), ended.end()).size())
      << "a context ended twice";
}

// Answers as AnswerOk does, keeping the connection: it goes back to the
// listener between requests.
WebRequestOutcome AnswerKeepingTheConnection() {
  // The request context counts the connection's requests for the hold.
  (void)PrepareWebContext(*CurrentWebFields());
  (void)AnswerOk();
  WebRequestOutcome outcome;
  outcome.keepConnection = true;
  return outcome;
}

// A request that arrives on a connection the listener holds goes to an idle
// process from the main loop's network phase itself: it is served while the
// listener cannot run at all.
TEST_F(WebServerPoolTest, ARequestOnAHeldConnectionReachesAnIdleProcessWithoutTheListener) {
  WebProcessHooks().serveRequest = AnswerKeepingTheConnection;
  ASSERT_TRUE(Start());
  const int fd = Request();
  static const std::string kReply = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
  std::string reply;
  const auto readReply = [&] {
    return PassUntil([&] {
      char buf[4096];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n > 0) reply.append(buf, size_t(n));
      return reply.size() >= kReply.size();
    });
  };
  ASSERT_TRUE(readReply());
  EXPECT_EQ(reply, kReply);
  ASSERT_TRUE(
      PassUntil([] { return CountIdleWebProcesses() == 1 && HeldWebConnectionCount() == 1; }));

  const SInt16 listener = WebServer().listenerProcess;
  ASSERT_EQ(shell::SuspendProcess(listener), 1);
  // The stop needs the listener again, whatever fails below.
  struct Resume {
    SInt16 listener;
    ~Resume() { (void)shell::ResumeProcess(listener); }
  } resume{listener};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    reply.clear();
    ASSERT_EQ(::send(fd, "GET / HTTP/1.0\r\n\r\n", 18, 0), 18);
    ASSERT_TRUE(readReply()) << "the request waited for the listener";
    EXPECT_EQ(reply, kReply);
    ASSERT_TRUE(PassUntil([] { return HeldWebConnectionCount() == 1; }));
  }
  EXPECT_EQ(gServed, 3);
  EXPECT_EQ(CountWebProcesses(false), 1);
}

// Past the most web processes a connection waits in the listener for one;
// past the most connections held the next gets the 503 page and is closed,
// and refusals make one log line, not one each.
TEST_F(WebServerPoolTest, PastThePoolConnectionsQueueAndPastTheQueueTheyGetThe503Page) {
  std::vector<std::string> lines;
  platform::SetLogSink([&lines](platform::LogLevel, std::string_view line) {
    if (line.find("(503)") != std::string_view::npos) lines.emplace_back(line);
  });
  ASSERT_TRUE(Start());
  gHoldRequests = 1;
  // 10 is the fewest a database may allow (and its default 100 is lowered
  // here to keep the test short).
  CurrentWebSettings().WebMaxTasks = 10;
  WebServer().mostHeldConnections = 2;
  for (int i = 0; i < 10; ++i) {
    Request();
    ASSERT_TRUE(PassUntil([i] { return CountWebProcesses(true) == i + 1; }));
  }
  for (int i = 0; i < 2; ++i) {
    Request();
    ASSERT_TRUE(PassUntil([i] { return HeldWebConnectionCount() == i + 1; }));
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const int refused = Connect();
    std::string reply;
    ASSERT_TRUE(ReplyUntilClosed(refused, &reply));
    EXPECT_EQ(reply.rfind("HTTP/1.0 503 Service Unavailable\r\n", 0), 0u) << reply;
    EXPECT_NE(reply.find("\r\nContent-Type: text/html\r\n"), std::string::npos) << reply;
    const size_t body = reply.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_NE(reply.find("Content-Length: " + std::to_string(reply.size() - body - 4)),
              std::string::npos)
        << reply;
  }
  EXPECT_EQ(CountWebProcesses(false), 10);
  EXPECT_GE(WebServer().peak, 10);
  // The first refusal is logged at once, the second only counted.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("1 web connection refused (503)"), std::string::npos) << lines[0];

  // Let them go: every one answers, the two that waited too, then the
  // processes wait idle up to 'wprs' -2 (10).
  gHoldRequests = 0;
  ASSERT_TRUE(PassUntil([] { return gServed == 12; }));
  ASSERT_TRUE(PassUntil([] { return CountIdleWebProcesses() == 10; }));
  EXPECT_EQ(HeldWebConnectionCount(), 0);
  // The count of the minute is logged when the server stops.
  ASSERT_TRUE(RunInProcess([] { StopWebServer(); }));
  platform::SetLogSink(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("1 web connection refused (503)"), std::string::npos) << lines[1];
}

TEST_F(WebServerPoolTest, LowMemoryEndsTheIdleProcessesAndTheStopEndsEveryOne) {
  ASSERT_TRUE(Start());
  CurrentWebSettings().maxIdleProcesses = 5;
  gHoldRequests = 1;
  for (int i = 0; i < 3; ++i) Request();
  ASSERT_TRUE(PassUntil([] { return CountWebProcesses(true) == 3; }));
  gHoldRequests = 0;
  ASSERT_TRUE(PassUntil([] { return CountIdleWebProcesses() == 3; }));

  // The most idle processes: a fourth that finds 3 waiting still waits; a
  // pool of 5 keeps at most 5.
  EndIdleWebProcesses();
  ASSERT_TRUE(PassUntil([] { return CountWebProcesses(false) == 0; }));
  EXPECT_GT(WebServer().listenerProcess, 0) << "the listener stays";

  gHoldRequests = 1;
  Request();
  ASSERT_TRUE(PassUntil([] { return CountWebProcesses(true) == 1; }));
  ASSERT_TRUE(RunInProcess([] { StopWebServer(); }));
  EXPECT_EQ(WebServer().listenerProcess, 0);
  EXPECT_EQ(WebServerProcessCount(), 0);
  EXPECT_EQ(shell::Scheduler().webListener.process, 0);
  // Nobody listens any more.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  clients_.push_back(fd);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(UInt16(WebServer().port));
  to.sin_addr.s_addr = htonl(0x7F000001);
  EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
}

// An idle process past the fewest kept ends at its time-out; the pick takes
// the idle process with the smallest scheduler counter.
TEST_F(WebServerPoolTest, IdleProcessesBeyondTheFewestEndAtTheirTimeOut) {
  ASSERT_TRUE(Start());
  CurrentWebSettings().minIdleProcesses = 1;
  gHoldRequests = 1;
  for (int i = 0; i < 3; ++i) Request();
  ASSERT_TRUE(PassUntil([] { return CountWebProcesses(true) == 3; }));
  gHoldRequests = 0;
  ASSERT_TRUE(PassUntil([] { return CountIdleWebProcesses() == 3; }));
  const SInt16 picked = PickIdleWebProcess();
  ASSERT_NE(picked, 0);
  for (SInt16 n = 1; n <= shell::GetProcessCount(); ++n) {
    shell::taskuser* ctx = shell::GetProcessContext(n);
    if (n == picked || ctx == nullptr || ctx->webServer == nullptr || !ctx->webProcess) continue;
    EXPECT_GE(SInt32(UInt32(shell::GetProcessTableCounter(n)) -
                     UInt32(shell::GetProcessTableCounter(picked))),
              0);
  }
  // 300 ticks later two of them end, the last one stays.
  ASSERT_TRUE(PassUntil([] { return CountWebProcesses(false) == 1; }, 60000));
  EXPECT_EQ(CountIdleWebProcesses(), 1);
}

// The idle list is only a list of candidates: a number on it that is no
// idle web process (the listener, a process ended or gone) is neither
// counted nor picked, and a process that waits again and again is on it
// once.
TEST_F(WebServerPoolTest, OnlyLiveIdleProcessesOnTheIdleListAreCountedAndPicked) {
  ASSERT_TRUE(Start());
  gHoldRequests = 1;
  std::vector<int> held;
  for (int i = 0; i < 3; ++i) held.push_back(Request());
  ASSERT_TRUE(PassUntil([] { return CountWebProcesses(true) == 3; }));
  gHoldRequests = 0;
  ASSERT_TRUE(PassUntil([] { return CountIdleWebProcesses() == 3; }));
  std::vector<SInt16>& listed = WebServer().idleProcesses;
  const std::vector<SInt16> idle = listed;
  listed.push_back(WebServer().listenerProcess);
  listed.push_back(SInt16(shell::GetProcessCount() + 5));
  EXPECT_EQ(CountIdleWebProcesses(), 3);
  EXPECT_EQ(listed, idle) << "what no longer waits is dropped";
  listed.push_back(WebServer().listenerProcess);
  const SInt16 picked = PickIdleWebProcess();
  EXPECT_NE(std::find(idle.begin(), idle.end(), picked), idle.end()) << picked;

  // Requests served one after the other by the idle processes leave each
  // on the list once.
  for (int round = 0; round < 4; ++round) {
    std::string reply;
    ASSERT_TRUE(ReplyUntilClosed(Request(), &reply));
    ASSERT_TRUE(PassUntil([] { return CountIdleWebProcesses() == 3; }));
  }
  EXPECT_EQ(CountWebProcesses(false), 3);
  std::vector<SInt16> after = listed;
  std::sort(after.begin(), after.end());
  EXPECT_EQ(std::adjacent_find(after.begin(), after.end()), after.end());
  EXPECT_EQ(after.size(), 3u);
}

TEST_F(WebServerPoolTest, TheSettingsFileKeepsTheWebServerOff) {
  shell::ParseServerSettings("web = off\nweb-port = 0\n");
  bool started = true;
  ASSERT_TRUE(RunInProcess([&started] { started = StartWebServer(false); }));
  EXPECT_FALSE(started);
  EXPECT_EQ(WebServer().listenerProcess, 0);
}

// A port that another socket holds is the listen error: the start answers
// false and leaves nothing running.
TEST_F(WebServerPoolTest, ABindThatIsRefusedStopsTheServer) {
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  clients_.push_back(holder);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(0x7F000001);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  socklen_t length = sizeof at;
  getsockname(holder, reinterpret_cast<sockaddr*>(&at), &length);
  shell::ParseServerSettings("web-port = " + std::to_string(ntohs(at.sin_port)) +
                             "\nweb-listen-address = 127.0.0.1\n");
  bool started = true;
  ASSERT_TRUE(RunInProcess([&started] { started = StartWebServer(false); }));
  EXPECT_FALSE(started);
  EXPECT_EQ(WebServer().listenerProcess, 0);
  EXPECT_EQ(shell::Scheduler().webListener.process, 0);
}

}  // namespace
}  // namespace server
