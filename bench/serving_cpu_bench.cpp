// The server's CPU time while it serves little: idle with one logged-in
// client connected, and while that client sends request 51 (the table
// count) once a second and five times a second, each for --seconds=N
// (default 5), on a copy of the sample. The CPU comes from /proc/PID/stat;
// with --strace each phase runs again under `strace -c -f` and the table
// gains the main loop's epoll_wait, recvfrom and accept4 calls (the CPU of
// those runs is not counted: tracing slows every call). --server=PATH runs
// another build of q7server; --web starts its web server too (on a free
// port of 127.0.0.1), whose listener and idle processes then wait beside.
// Prints a Markdown table.
//
//   serving_cpu_bench [--seconds=N] [--server=PATH] [--strace] [--web]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/ServerHarnessForTests.h"
#include "app/SyscallCountsForTests.h"
#include "bench/BenchSupport.h"
#include "client/ClientSession.h"

namespace {

struct Phase {
  const char* name;
  int perSecond;  // requests a second; 0 = idle
};

struct Figures {
  double cpuPercent = 0;
  long replies = 0;
  long epollWaits = 0, recvs = 0, recvsAgain = 0, accepts = 0;
};

// Sends request 51 at an even pace for `seconds`; the replies read.
long Serve(q7client::ClientSession* session, int perSecond, int seconds) {
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  long replies = 0;
  if (perSecond == 0) {
    std::this_thread::sleep_until(end);
    return 0;
  }
  for (long k = 0;; ++k) {
    const auto at = start + std::chrono::microseconds(k * 1000000 / perSecond);
    if (at >= end) break;
    std::this_thread::sleep_until(at);
    q7client::Reply reply;
    if (!session->Request(51, {}, &reply) || reply.error != 0) return -1;
    ++replies;
  }
  std::this_thread::sleep_until(end);
  return replies;
}

Figures Measure(apptest::ServerHarness* harness, q7client::ClientSession* session,
                const Phase& phase, int seconds, bool traced) {
  Figures f;
  const pid_t pid = harness->server().pid();
  apptest::SyscallCount count;
  if (traced && !count.Start(pid)) {
    std::fprintf(stderr, "serving_cpu_bench: strace cannot attach to the server\n");
    std::exit(1);
  }
  const double cpu = bench::CpuSecondsOf(pid);
  f.replies = Serve(session, phase.perSecond, seconds);
  f.cpuPercent = 100 * (bench::CpuSecondsOf(pid) - cpu) / seconds;
  if (traced) {
    if (!count.Stop()) {
      std::fprintf(stderr, "serving_cpu_bench: strace wrote no summary\n");
      std::exit(1);
    }
    f.epollWaits = count.Calls("epoll_wait") + count.Calls("epoll_pwait");
    f.recvs = count.Calls("recvfrom");
    f.recvsAgain = count.Errors("recvfrom");
    f.accepts = count.Calls("accept4") + count.Calls("accept");
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 5;
  bool strace = false;
  bool web = false;
  std::string server;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0)
      seconds = std::atoi(argv[i] + 10);
    else if (std::strncmp(argv[i], "--server=", 9) == 0)
      server = argv[i] + 9;
    else if (std::strcmp(argv[i], "--strace") == 0)
      strace = true;
    else if (std::strcmp(argv[i], "--web") == 0)
      web = true;
    else {
      std::fprintf(stderr,
                   "usage: serving_cpu_bench [--seconds=N] [--server=PATH] [--strace] [--web]\n");
      return 2;
    }
  }
  if (seconds < 1) seconds = 1;
  setenv("Q7_SOURCE_DIR", Q7_SOURCE_DIR, 0);
  apptest::ServerHarness harness(
      web ? "web = on\nweb-port = 0\nweb-listen-address = 127.0.0.1\n" : "",
      apptest::HarnessDatabase::kSample);
  if (!server.empty()) harness.UseProgram(server);
  if (!harness.Start()) {
    std::fprintf(stderr, "q7server did not start\n%s", harness.server().output().c_str());
    return 1;
  }
  auto session = harness.ConnectAsDesigner();
  // The log-in's own work is over before the idle phase begins.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Phase phases[] = {{"idle, one client logged in", 0},
                          {"request 51 once a second", 1},
                          {"request 51 five times a second", 5}};
  double load[1] = {0};
  getloadavg(load, 1);
  std::printf("server: %s%s; %d s a phase; load average %.2f\n\n",
              server.empty() ? Q7SERVER_PATH : server.c_str(), web ? ", web server on" : "",
              seconds, load[0]);
  if (strace)
    std::printf(
        "| phase | server CPU %% of a core | replies | epoll_wait | recvfrom (EAGAIN) | "
        "accept4 |\n| --- | ---: | ---: | ---: | ---: | ---: |\n");
  else
    std::printf("| phase | server CPU %% of a core | replies |\n| --- | ---: | ---: |\n");
  int status = 0;
  for (const Phase& phase : phases) {
    const Figures f = Measure(&harness, session.get(), phase, seconds, false);
    if (f.replies < 0) {
      std::fprintf(stderr, "serving_cpu_bench: request 51 failed\n");
      status = 1;
      break;
    }
    if (!strace) {
      std::printf("| %s | %.1f | %ld |\n", phase.name, f.cpuPercent, f.replies);
    } else {
      const Figures t = Measure(&harness, session.get(), phase, seconds, true);
      std::printf("| %s | %.1f | %ld | %ld | %ld (%ld) | %ld |\n", phase.name, f.cpuPercent,
                  f.replies, t.epollWaits, t.recvs, t.recvsAgain, t.accepts);
    }
    std::fflush(stdout);
  }
  (void)session->Close();
  return harness.StopWithInterrupt() && status == 0 ? 0 : 1;
}
