// How fast q7server takes clients in, on loopback:
//   - the accept rate: N raw TCP clients (1,000 by default) connect at once
//     and wait for the 72-byte greeting; the figure is greetings per second
//     from the first connect to the last greeting, and how many never came
//     (below the log-in times, how many of those were refused, the 8 zero
//     bytes of a server at its cap, and how many got no answer);
//   - the log-in time: one client after another connects with the project's
//     own client library, reads the greeting and the status word, sends the
//     handshake and logs in as the Designer; the figures are the mean, p50,
//     p99 and maximum from connect to logged in, first with nothing else
//     connected, then with 100 idle clients logged in and left open;
//   - with --held=L, L clients log in one after another and stay logged in
//     (--open-only: they stop at the status word, which comes once their
//     client process is made, to reach many processes sooner); then M lone
//     clients (--lone=M, 20 by default) log in and out beside them. The
//     figures are the held log-ins that failed and the lone ones refused,
//     with their status words (-108: no process could be made for it).
// Last come the server's log lines about its caps and refusals.
//
//   connection_bench [--clients=N] [--logins=N] [--idle=N] [--rounds=N]
//                    [--held=N] [--lone=N] [--open-only]
//                    [--server=PATH] [--default-cap] [--peers=N]
//
// q7server comes from the build tree this driver was built in (--server names
// another build, an older one to compare with); it serves a
// copy of the bundled sample (Q7_SOURCE_DIR/samples). The open-files limit
// is raised to the hard limit here, and q7server raises its own. The
// settings file raises `tcp-max-peers` to the storm's clients, the idle and
// the held ones; --default-cap writes no cap, so the storm meets the
// server's own (the greeted count then says how many clients a default
// server takes), and --peers=N writes N.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/ServerLogBenchSupport.h"
#include "client/ClientSession.h"
#include "platform/SystemInfo.h"
#include "platform/TestLoopbackPort.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  int clients = 1000;
  int logins = 300;
  int idle = 100;
  int rounds = 3;
  int held = 0;           // the clients of the held case; 0: no such case
  int lone = 20;          // the lone log-ins beside them
  bool openOnly = false;  // the held clients stop at the status word
  std::string server = Q7SERVER_PATH;
  bool defaultCap = false;
  int peers = 0;  // an explicit tcp-max-peers; 0: the driver's own
};

struct StormFigures {
  double seconds = 0;  // from the first connect to the last greeting
  int greeted = 0;
  int refused = 0;     // answered with the 8 zero bytes, then closed
  int unanswered = 0;  // closed with anything else, not connected or not done in time
};

// N clients connect before any is read; each is read until its greeting is
// complete or it closes, for 10 s at most.
StormFigures ConnectionStorm(UInt16 port, int clients) {
  struct Client {
    int fd = -1;
    std::vector<unsigned char> bytes;
    bool done = false;
  };
  const std::vector<unsigned char> refusal(8, 0);
  StormFigures figures;
  std::vector<Client> all(static_cast<size_t>(clients));
  const Clock::time_point start = Clock::now();
  for (Client& c : all) c.fd = platform::test::StartLoopbackConnect(port);
  Clock::time_point last = start;
  const Clock::time_point limit = start + std::chrono::seconds(10);
  while (Clock::now() < limit) {
    std::vector<pollfd> polls;
    std::vector<Client*> polled;
    for (Client& c : all)
      if (!c.done && c.fd >= 0) {
        polls.push_back(pollfd{c.fd, POLLIN, 0});
        polled.push_back(&c);
      }
    if (polls.empty()) break;
    if (poll(polls.data(), polls.size(), 100) <= 0) continue;
    for (size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].revents == 0) continue;
      Client& c = *polled[i];
      unsigned char chunk[72];
      const ssize_t n = recv(c.fd, chunk, sizeof chunk - c.bytes.size(), 0);
      if (n > 0) c.bytes.insert(c.bytes.end(), chunk, chunk + n);
      if (c.bytes.size() == sizeof chunk) {
        ++figures.greeted;
        last = Clock::now();
        c.done = true;
      } else if (n <= 0) {
        ++(c.bytes == refusal ? figures.refused : figures.unanswered);
        c.done = true;
      }
    }
  }
  for (Client& c : all) {
    figures.unanswered += c.fd < 0 || !c.done;
    if (c.fd >= 0) close(c.fd);
  }
  figures.seconds = std::chrono::duration<double>(last - start).count();
  return figures;
}

// Connects, and unless `openOnly` shakes hands and logs in as the Designer;
// *status is the status word the server sent after its greeting.
std::unique_ptr<q7client::ClientSession> LogIn(UInt16 port, bool* ok, SInt16* status,
                                               bool openOnly = false) {
  q7client::SessionOptions options;
  options.timeoutMs = 10000;
  options.pumpWaitMs = 50;
  auto session = std::make_unique<q7client::ClientSession>(options);
  q7client::HandshakeAnswer answer;
  SInt16 result = 1;
  const bool connected = session->Connect("127.0.0.1", port);
  *status = session->status();
  *ok = connected && (openOnly || (session->Handshake(true, &answer) &&
                                   session->Login("Designer", "design", &result) && result == 0));
  return session;
}

struct LoginFigures {
  double meanMs = 0, p50Ms = 0, p99Ms = 0, maxMs = 0;
  int failed = 0;
};

LoginFigures LoginTimes(UInt16 port, int logins) {
  std::vector<double> ms;
  LoginFigures figures;
  for (int i = 0; i < logins; ++i) {
    const Clock::time_point start = Clock::now();
    bool ok = false;
    SInt16 status = 0;
    auto session = LogIn(port, &ok, &status);
    const Clock::time_point end = Clock::now();
    if (!ok) {
      ++figures.failed;
      continue;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    (void)session->Close();
  }
  if (ms.empty()) return figures;
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double m : ms) sum += m;
  figures.meanMs = sum / double(ms.size());
  figures.p50Ms = ms[ms.size() / 2];
  figures.p99Ms = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
  figures.maxMs = ms.back();
  return figures;
}

void PrintLogin(const char* label, const LoginFigures& f) {
  std::printf("| connect to logged in, %s | %.2f | %.2f | %.2f | %.2f | %d |\n", label, f.meanMs,
              f.p50Ms, f.p99Ms, f.maxMs, f.failed);
}

std::string Statuses(const std::map<int, int>& counts) {
  std::ostringstream out;
  for (const auto& [status, count] : counts) out << " " << count << " x " << status;
  return counts.empty() ? " none" : out.str();
}

// `held` clients log in (or only open, with `openOnly`) and stay; then
// `lone` clients log in and out beside them. Prints their table.
void HeldAndLone(UInt16 port, int held, int lone, bool openOnly) {
  std::vector<std::unique_ptr<q7client::ClientSession>> sessions;
  int heldFailed = 0;
  std::map<int, int> heldStatuses;
  for (int i = 0; i < held; ++i) {
    bool ok = false;
    SInt16 status = 0;
    sessions.push_back(LogIn(port, &ok, &status, openOnly));
    if (!ok) {
      ++heldFailed;
      ++heldStatuses[status];
    }
  }
  int loneFailed = 0;
  std::map<int, int> loneStatuses;
  for (int i = 0; i < lone; ++i) {
    bool ok = false;
    SInt16 status = 0;
    auto session = LogIn(port, &ok, &status);
    if (!ok) {
      ++loneFailed;
      ++loneStatuses[status];
    } else {
      (void)session->Close();
    }
  }
  std::printf("\n| case | log-ins | failed | status words of the failed |\n|---|---|---|---|\n");
  std::printf("| held clients, %s | %d | %d |%s |\n",
              openOnly ? "opened (a process each)" : "logged in", held, heldFailed,
              Statuses(heldStatuses).c_str());
  std::printf("| lone log-ins beside the held clients | %d | %d |%s |\n", lone, loneFailed,
              Statuses(loneStatuses).c_str());
  std::fflush(stdout);
  for (auto& session : sessions) (void)session->Close();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) { return std::atoi(arg.c_str() + std::strlen(name)); };
    if (arg.rfind("--clients=", 0) == 0)
      options.clients = value("--clients=");
    else if (arg.rfind("--logins=", 0) == 0)
      options.logins = value("--logins=");
    else if (arg.rfind("--idle=", 0) == 0)
      options.idle = value("--idle=");
    else if (arg.rfind("--rounds=", 0) == 0)
      options.rounds = value("--rounds=");
    else if (arg.rfind("--held=", 0) == 0)
      options.held = value("--held=");
    else if (arg.rfind("--lone=", 0) == 0)
      options.lone = value("--lone=");
    else if (arg == "--open-only")
      options.openOnly = true;
    else if (arg.rfind("--server=", 0) == 0)
      options.server = arg.substr(std::strlen("--server="));
    else if (arg == "--default-cap")
      options.defaultCap = true;
    else if (arg.rfind("--peers=", 0) == 0)
      options.peers = value("--peers=");
    else {
      std::fprintf(stderr,
                   "usage: connection_bench [--clients=N] [--logins=N] [--idle=N] "
                   "[--rounds=N] [--held=N] [--lone=N] [--open-only] [--server=PATH] "
                   "[--default-cap] [--peers=N]\n");
      return 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  platform::RaiseOpenFilesLimit();

  SampleServerFolder folder("/tmp", "q7connbench", std::string(Q7_SOURCE_DIR) + "/samples");
  if (!folder.error().empty()) {
    std::fprintf(stderr, "connection_bench: %s\n", folder.error().c_str());
    return 1;
  }
  const std::string& dir = folder.path();
  std::string settings =
      "create-data-file = yes\nclient-server-address = 127.0.0.1\nclient-server-port = 0\n"
      "web = off\n";
  const int peers = options.peers > 0    ? options.peers
                    : options.defaultCap ? 0
                                         : options.clients + options.idle + options.held + 16;
  if (peers > 0) settings += "tcp-max-peers = " + std::to_string(peers) + "\n";
  const std::string log = dir + "/q7server.log";
  const UInt16 port = folder.StartServer(options.server, settings, log, dir)
                          ? UInt16(WaitForListeningPort(log))
                          : 0;
  if (port == 0) {
    std::fprintf(stderr, "connection_bench: q7server did not listen:\n%s", ReadBytes(log).c_str());
    return 1;
  }

  std::printf("| case | clients | seconds | greetings per second | without greeting |\n");
  std::printf("|---|---|---|---|---|\n");
  std::vector<StormFigures> storms;
  for (int round = 0; round < options.rounds; ++round) {
    const StormFigures f = ConnectionStorm(port, options.clients);
    storms.push_back(f);
    std::printf("| connection storm, round %d | %d | %.3f | %.0f | %d |\n", round + 1,
                options.clients, f.seconds, f.seconds > 0 ? f.greeted / f.seconds : 0.0,
                options.clients - f.greeted);
    std::fflush(stdout);
    // The server lets the storm's connections go before the next round.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  std::printf(
      "\n| case | mean ms | p50 ms | p99 ms | max ms | failed |\n|---|---|---|---|---|---|\n");
  PrintLogin("nothing else connected", LoginTimes(port, options.logins));
  std::vector<std::unique_ptr<q7client::ClientSession>> idle;
  int idleFailed = 0;
  for (int i = 0; i < options.idle; ++i) {
    bool ok = false;
    SInt16 status = 0;
    idle.push_back(LogIn(port, &ok, &status));
    idleFailed += !ok;
  }
  const std::string label = std::to_string(options.idle) + " idle clients logged in" +
                            (idleFailed ? " (" + std::to_string(idleFailed) + " failed)" : "");
  PrintLogin(label.c_str(), LoginTimes(port, options.logins));
  for (auto& session : idle) (void)session->Close();

  const std::string caps =
      peers > 0 ? "tcp-max-peers " + std::to_string(peers) : std::string("default caps");
  std::printf("\n| case | clients | greeted | refused | no answer |\n|---|---|---|---|---|\n");
  for (size_t round = 0; round < storms.size(); ++round)
    std::printf("| storm round %zu, %s | %d | %d | %d | %d |\n", round + 1, caps.c_str(),
                options.clients, storms[round].greeted, storms[round].refused,
                storms[round].unanswered);
  std::fflush(stdout);

  if (options.held > 0) {
    // The server lets the idle clients go before the held ones come.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    HeldAndLone(port, options.held, options.lone, options.openOnly);
  }

  // What the server said about its caps and its refusals (the first few).
  std::istringstream lines(ReadBytes(log));
  std::string line;
  int shown = 0;
  std::printf("\n");
  while (std::getline(lines, line))
    if ((line.find("at most") != std::string::npos ||
         line.find("open files limit") != std::string::npos ||
         line.find("refused") != std::string::npos) &&
        shown++ < 8)
      std::printf("    %s\n", line.c_str());
  return 0;
}
