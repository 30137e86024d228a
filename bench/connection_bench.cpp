// How fast q7server takes clients in, on loopback:
//   - the accept rate: N raw TCP clients (1,000 by default) connect at once
//     and wait for the 72-byte greeting; the figure is greetings per second
//     from the first connect to the last greeting, and how many never came;
//   - the log-in time: one client after another connects with the project's
//     own client library, reads the greeting and the status word, sends the
//     handshake and logs in as the Designer; the figures are the mean, p50,
//     p99 and maximum from connect to logged in, first with nothing else
//     connected, then with 100 idle clients logged in and left open.
//
//   connection_bench [--clients=N] [--logins=N] [--idle=N] [--rounds=N]
//                    [--server=PATH] [--default-cap]
//
// q7server comes from the build tree this driver was built in (--server names
// another build, an older one to compare with); it serves a
// copy of the bundled sample (Q7_SOURCE_DIR/samples). The open-files limit
// is raised to the hard limit here, and q7server raises its own. The
// settings file raises `tcp-max-peers` to the storm's clients and the idle
// ones; --default-cap writes no cap, so the storm meets the server's own
// (the greeted count then says how many clients a default server takes).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/ServerLogBenchSupport.h"
#include "client/ClientSession.h"
#include "platform/SystemInfo.h"
#include "platform/TestLoopbackPort.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  int clients = 1000;
  int logins = 300;
  int idle = 100;
  int rounds = 3;
  std::string server = Q7SERVER_PATH;
  bool defaultCap = false;
};

struct StormFigures {
  double seconds = 0;
  int greeted = 0;
  int missing = 0;
};

// N clients connect at once; each waits (at most 10 s) for its 72 bytes.
StormFigures ConnectionStorm(UInt16 port, int clients) {
  StormFigures figures;
  std::vector<int> fds;
  std::vector<int> got(size_t(clients), 0);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < clients; ++i) fds.push_back(platform::test::StartLoopbackConnect(port));
  int open = 0;
  for (int fd : fds) open += fd >= 0;
  Clock::time_point last = start;
  const Clock::time_point limit = start + std::chrono::seconds(10);
  while (figures.greeted < open && Clock::now() < limit) {
    std::vector<pollfd> polls;
    std::vector<size_t> index;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i] < 0 || got[i] >= 72) continue;
      polls.push_back(pollfd{fds[i], POLLIN, 0});
      index.push_back(i);
    }
    if (poll(polls.data(), polls.size(), 100) <= 0) continue;
    for (size_t k = 0; k < polls.size(); ++k) {
      if (polls[k].revents == 0) continue;
      const size_t i = index[k];
      char buffer[72];
      const ssize_t n = recv(fds[i], buffer, size_t(72 - got[i]), 0);
      if (n <= 0) {
        close(fds[i]);
        fds[i] = -1;
        continue;
      }
      got[i] += int(n);
      if (got[i] >= 72) {
        ++figures.greeted;
        last = Clock::now();
      }
    }
  }
  figures.seconds = std::chrono::duration<double>(last - start).count();
  figures.missing = clients - figures.greeted;
  for (int fd : fds)
    if (fd >= 0) close(fd);
  return figures;
}

std::unique_ptr<q7client::ClientSession> LogIn(UInt16 port, bool* ok) {
  q7client::SessionOptions options;
  options.timeoutMs = 10000;
  options.pumpWaitMs = 50;
  auto session = std::make_unique<q7client::ClientSession>(options);
  q7client::HandshakeAnswer answer;
  SInt16 result = 1;
  *ok = session->Connect("127.0.0.1", port) && session->Handshake(true, &answer) &&
        session->Login("Designer", "design", &result) && result == 0;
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
    auto session = LogIn(port, &ok);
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
    else if (arg.rfind("--server=", 0) == 0)
      options.server = arg.substr(std::strlen("--server="));
    else if (arg == "--default-cap")
      options.defaultCap = true;
    else {
      std::fprintf(stderr,
                   "usage: connection_bench [--clients=N] [--logins=N] [--idle=N] "
                   "[--rounds=N] [--server=PATH] [--default-cap]\n");
      return 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  platform::RaiseOpenFilesLimit();

  char pattern[] = "/tmp/q7connbench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  struct Cleanup {
    std::string dir;
    pid_t pid = -1;
    ~Cleanup() {
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } cleanup{dir};
  for (const char* name : {"Sample.Q7B", "Sample.RSR"})
    fs::copy_file(std::string(Q7_SOURCE_DIR) + "/samples/" + name, dir + "/" + name);
  std::string settings =
      "create-data-file = yes\nclient-server-address = 127.0.0.1\nclient-server-port = 0\n"
      "web = off\n";
  if (!options.defaultCap)
    settings += "tcp-max-peers = " + std::to_string(options.clients + options.idle + 16) + "\n";
  const std::string log = dir + "/q7server.log";
  cleanup.pid = StartServerChild(options.server, dir + "/Sample.Q7B", dir + "/q7server.conf",
                                 settings, log, dir);
  std::string rest;
  if (!WaitForLogText(log, "listening on 127.0.0.1:", &rest)) {
    std::fprintf(stderr, "connection_bench: q7server did not listen:\n%s", ReadBytes(log).c_str());
    return 1;
  }
  const UInt16 port = UInt16(std::atoi(rest.c_str()));

  std::printf("| case | clients | seconds | greetings per second | without greeting |\n");
  std::printf("|---|---|---|---|---|\n");
  for (int round = 0; round < options.rounds; ++round) {
    const StormFigures f = ConnectionStorm(port, options.clients);
    std::printf("| connection storm, round %d | %d | %.3f | %.0f | %d |\n", round + 1,
                options.clients, f.seconds, f.seconds > 0 ? f.greeted / f.seconds : 0.0, f.missing);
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
    idle.push_back(LogIn(port, &ok));
    idleFailed += !ok;
  }
  const std::string label = std::to_string(options.idle) + " idle clients logged in" +
                            (idleFailed ? " (" + std::to_string(idleFailed) + " failed)" : "");
  PrintLogin(label.c_str(), LoginTimes(port, options.logins));
  for (auto& session : idle) (void)session->Close();
  return 0;
}
