// How many clients a server with its default caps takes, on loopback:
//   - a storm: N raw TCP clients (1,000 by default) connect at once and wait
//     (10 s at most) for the 72-byte greeting; the figures are how many were
//     greeted and how many refused (8 zero bytes) or left without an answer;
//   - a load: L clients (1,000 by default) log in with the project's own
//     client library, one after another, and stay logged in; then M lone
//     clients (20 by default) log in and out beside them. The figures are
//     the log-ins of the load that failed and the lone ones refused, with
//     their status words (-108: no process could be made for it).
// The server's settings name no cap unless --peers is given, so its
// defaults are what is measured;
// its log lines about caps and refusals are printed after the figures.
//
//   client_budget_bench [--clients=N] [--load=N] [--lone=N] [--peers=N]
//                       [--open-only] [--server=PATH]
// (--peers sets tcp-max-peers, for the case of a raised peer cap;
// --open-only stops the load's clients at the status word, which comes once
// their client process is made, to reach many processes sooner).
//
// q7server comes from the build tree this driver was built in (--server names
// another build, an older one to compare with); it serves a copy of the
// bundled sample (Q7_SOURCE_DIR/samples). The open-files limit is raised to
// the hard limit here, and q7server raises its own.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/ServerLogBenchSupport.h"
#include "client/ClientSession.h"
#include "platform/TestLoopbackPort.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  int clients = 1000;
  int load = 1000;
  int lone = 20;
  int peers = 0;          // an explicit tcp-max-peers; 0: the default
  bool openOnly = false;  // the load's clients stop at the status word
  std::string server = Q7SERVER_PATH;
};

struct StormFigures {
  int greeted = 0;
  int refused = 0;
  int unanswered = 0;
};

// N clients connect before any is read; each is read until its answer is
// complete or it closes, for 10 s at most.
StormFigures Storm(UInt16 port, int clients) {
  struct Client {
    int fd = -1;
    std::vector<unsigned char> bytes;
    bool done = false;
  };
  std::vector<Client> all(static_cast<size_t>(clients));
  for (Client& c : all) c.fd = platform::test::StartLoopbackConnect(port);
  StormFigures figures;
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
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
      if (c.bytes.size() == 72) {
        ++figures.greeted;
        c.done = true;
      } else if (n <= 0) {
        figures.refused += c.bytes == std::vector<unsigned char>(8, 0);
        figures.unanswered += c.bytes != std::vector<unsigned char>(8, 0);
        c.done = true;
      }
    }
  }
  for (Client& c : all) {
    figures.unanswered += c.fd < 0 || !c.done;
    if (c.fd >= 0) close(c.fd);
  }
  return figures;
}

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

std::string Statuses(const std::map<int, int>& counts) {
  std::ostringstream out;
  for (const auto& [status, count] : counts) out << " " << count << " x " << status;
  return counts.empty() ? " none" : out.str();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) { return std::atoi(arg.c_str() + std::strlen(name)); };
    if (arg.rfind("--clients=", 0) == 0)
      options.clients = value("--clients=");
    else if (arg.rfind("--load=", 0) == 0)
      options.load = value("--load=");
    else if (arg.rfind("--lone=", 0) == 0)
      options.lone = value("--lone=");
    else if (arg == "--open-only")
      options.openOnly = true;
    else if (arg.rfind("--peers=", 0) == 0)
      options.peers = value("--peers=");
    else if (arg.rfind("--server=", 0) == 0)
      options.server = arg.substr(std::strlen("--server="));
    else {
      std::fprintf(stderr,
                   "usage: client_budget_bench [--clients=N] [--load=N] [--lone=N] "
                   "[--peers=N] [--open-only] [--server=PATH]\n");
      return 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }

  char pattern[] = "/tmp/q7budgetbench.XXXXXX";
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
  const std::string conf = dir + "/q7server.conf";
  {
    std::ofstream out(conf);
    out << "create-data-file = yes\nclient-server-address = 127.0.0.1\nclient-server-port = 0\n"
        << "web = off\n";
    if (options.peers > 0) out << "tcp-max-peers = " << options.peers << "\n";
  }
  chmod(conf.c_str(), 0600);
  const std::string log = dir + "/q7server.log";
  cleanup.pid = fork();
  if (cleanup.pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    close(0);
    setenv("Q7SERVER_CONF", conf.c_str(), 1);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    execl(options.server.c_str(), options.server.c_str(), (dir + "/Sample.Q7B").c_str(), nullptr);
    _exit(127);
  }
  std::string rest;
  if (!WaitForLogText(log, "listening on 127.0.0.1:", &rest)) {
    std::fprintf(stderr, "client_budget_bench: q7server did not listen:\n%s",
                 ReadBytes(log).c_str());
    return 1;
  }
  const UInt16 port = UInt16(std::atoi(rest.c_str()));

  const StormFigures storm = Storm(port, options.clients);
  std::printf("| case | clients | greeted | refused | no answer |\n|---|---|---|---|---|\n");
  std::printf("| storm, %s | %d | %d | %d | %d |\n",
              options.peers > 0 ? ("tcp-max-peers " + std::to_string(options.peers)).c_str()
                                : "default caps",
              options.clients, storm.greeted, storm.refused, storm.unanswered);
  std::fflush(stdout);
  // The server lets the storm's connections go before the load comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  std::vector<std::unique_ptr<q7client::ClientSession>> load;
  int loadFailed = 0;
  std::map<int, int> loadStatuses;
  for (int i = 0; i < options.load; ++i) {
    bool ok = false;
    SInt16 status = 0;
    load.push_back(LogIn(port, &ok, &status, options.openOnly));
    if (!ok) {
      ++loadFailed;
      ++loadStatuses[status];
    }
  }
  int loneFailed = 0;
  std::map<int, int> loneStatuses;
  for (int i = 0; i < options.lone; ++i) {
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
  std::printf("| load, %s and held | %d | %d |%s |\n",
              options.openOnly ? "opened (a process each)" : "logged in", options.load, loadFailed,
              Statuses(loadStatuses).c_str());
  std::printf("| lone log-ins beside the load | %d | %d |%s |\n", options.lone, loneFailed,
              Statuses(loneStatuses).c_str());
  for (auto& session : load) (void)session->Close();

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
