// A client that announces a keepalive interval of one tick and answers
// every keepalive the server sends, against the running q7server: before
// log-in and after it, for --seconds=N (default 5) each. Prints the
// keepalives the server sent and the server's CPU time in that span (from
// /proc), beside an idle connection's for the same span, on a copy of the
// sample: the shortest
// interval the server allows (tcp-min-keepalive-seconds) bounds both.
//
//   keepalive_bench [--seconds=N]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/ServerHarnessForTests.h"
#include "bench/BenchSupport.h"
#include "client/ClientConnection.h"
#include "client/ClientSession.h"

namespace {

struct Figures {
  UInt64 keepalives = 0;
  double serverCpu = 0;
};

Figures Measure(apptest::ServerHarness* harness, bool loggedIn, bool everyTick, int seconds) {
  auto session = loggedIn ? harness->ConnectAsDesigner() : harness->Connect();
  q7client::ClientConnection* connection = session->connection();
  if (everyTick) connection->AnnounceKeepalive(1);
  const double cpu = bench::CpuSecondsOf(harness->server().pid());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) connection->Pump(10);
  Figures f{connection->keepalivesReceived(), bench::CpuSecondsOf(harness->server().pid()) - cpu};
  (void)session->Close();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 5;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atoi(argv[i] + 10);
  setenv("Q7_SOURCE_DIR", Q7_SOURCE_DIR, 0);
  apptest::ServerHarness harness("", apptest::HarnessDatabase::kSample);
  if (!harness.Start()) {
    std::fprintf(stderr, "q7server did not start\n%s", harness.server().output().c_str());
    return 1;
  }
  std::printf("%-14s %-12s %12s %16s %10s\n", "connection", "announces", "keepalives",
              "server CPU s", "CPU %");
  for (const bool loggedIn : {false, true})
    for (const bool everyTick : {false, true}) {
      const Figures f = Measure(&harness, loggedIn, everyTick, seconds);
      std::printf("%-14s %-12s %12llu %16.3f %10.1f\n", loggedIn ? "logged in" : "before log-in",
                  everyTick ? "1 tick" : "nothing", (unsigned long long)f.keepalives, f.serverCpu,
                  100 * f.serverCpu / seconds);
      std::fflush(stdout);
    }
  return harness.StopWithInterrupt() ? 0 : 1;
}
