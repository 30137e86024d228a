// Acknowledged saves per second of the real q7server, what its writers cost
// the readers, and how both hold up past a hundred clients: clients on
// loopback, each with its own session logged in as the Designer of a copy
// of the sample, in one run:
//   - readers alone (each loads one [Customers] record in a loop), 10 of
//     them and then each count of --readers-alone,
//   - each count of --writers (each saves a new [Customers] record in a
//     loop, the next request sent when the last one is answered, so each
//     answered save is durable) with --readers readers beside them.
// Prints per case the saves per second with the saves' p50 and p99 round
// trip, the reads per second with the readers' p50 and p99, then each count
// past 100 against the 100-client case: its rate as a share of that one's,
// and how much its p99 grew against how much the clients did. Every save
// answered is durable before its reply, so these are the saves a client
// could count on after a crash.
//
//   save_bench [--seconds=N] [--folder=PATH] [--server=PATH]
//              [--writers=10,100] [--readers=10] [--readers-alone=10]
//
// q7server comes from the build tree this driver was built in (--server
// names another build, an older one to compare with); the sample
// (Q7_SOURCE_DIR/samples) is copied into the scratch folder under --folder
// (default TMPDIR or /tmp: give a folder on the disk to measure, since a
// memory-backed TMPDIR syncs for nothing). The clients run as threads of at
// most 50 client processes; the driver raises its open-files limit, and
// writes `tcp-max-peers` for the server only when the server's log names no
// cap large enough for the largest case.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/ServerLogBenchSupport.h"
#include "client/ClientSession.h"
#include "client/DataRequests.h"
#include "platform/Endian.h"
#include "platform/SystemInfo.h"

namespace {

namespace fs = std::filesystem;

constexpr SInt16 kCustomers = 1;
// Client processes at most; more clients run as more threads in each.
constexpr int kMaxProcesses = 50;
// Room for the driver's own sessions and a lone client beside the largest case.
constexpr int kSpareConnections = 16;

struct Options {
  int seconds = 5;
  std::string folder;
  std::string server = Q7SERVER_PATH;
  std::vector<int> writers{10, 100};
  int readers = 10;
  std::vector<int> readersAlone{10};
};

UInt64 NowMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return UInt64(t.tv_sec) * 1000000 + UInt64(t.tv_nsec) / 1000;
}

// The server started on the copy (its child kept by the folder), its output
// in a file; its port, or 0.
struct Server {
  UInt16 port = 0;
  std::string capNote;
};

Server StartOnce(const Options& o, SampleServerFolder* folder, int maxPeers) {
  std::string settings =
      "client-server-address = 127.0.0.1\nclient-server-port = 0\ncreate-data-file = yes\n"
      "web = off\n";
  if (maxPeers > 0) settings += "tcp-max-peers = " + std::to_string(maxPeers) + "\n";
  const std::string& dir = folder->path();
  fs::create_directories(dir + "/home");
  const std::string log = dir + "/server.log";
  // A restart must not read the port of the server it replaced.
  fs::remove(log);
  Server s;
  if (folder->StartServer(o.server, settings, log, dir + "/home"))
    s.port = UInt16(WaitForListeningPort(log));
  if (s.port == 0)
    std::fprintf(stderr, "save_bench: the server did not start:\n%s", ReadBytes(log).c_str());
  return s;
}

// Started with its default cap when its log names one large enough for
// `clients`, else again with `tcp-max-peers` written for them.
Server StartServer(const Options& o, SampleServerFolder* folder, int clients) {
  const int needed = clients + kSpareConnections;
  Server s = StartOnce(o, folder, 0);
  if (s.port == 0) return s;
  const long cap = LoggedPeerCap(ReadBytes(folder->path() + "/server.log"));
  if (cap >= needed) {
    s.capNote = "the server's default cap of " + std::to_string(cap) + " client machines";
    return s;
  }
  folder->StopServer(SIGINT);
  s = StartOnce(o, folder, needed);
  s.capNote = "tcp-max-peers = " + std::to_string(needed) + " written (" +
              (cap < 0 ? std::string("the server's log names no cap")
                       : "its default of " + std::to_string(cap) + " is too small") +
              ")";
  return s;
}

bool LogIn(q7client::ClientSession& session, UInt16 port) {
  q7client::HandshakeAnswer answer;
  SInt16 result = 1;
  return session.Connect("127.0.0.1", port) && session.Handshake(true, &answer) &&
         session.Login("Designer", "design", &result) && result == 0;
}

SInt32 SaveCustomer(q7client::ClientSession& session, SInt32 id) {
  q7client::Bytes body(2);
  platform::WriteBE16(body.data(), UInt16(-kCustomers));
  body.push_back(0);
  body.push_back(1);
  q7client::AppendFieldValueItem(&body, q7client::IntegerValue(q7client::kFieldLongint, id));
  body.push_back(0);
  body.push_back(2);
  q7client::AppendFieldValueItem(&body,
                                 q7client::AlphaValue("Saved by the bench " + std::to_string(id)));
  q7client::Reply reply;
  if (!session.Request(55, body, &reply) || reply.error != 0 || reply.data.size() != 4) return -1;
  return SInt32(platform::ReadBE32(reply.data.data()));
}

// What the clients of one process did: how many could not log in or failed
// a request, and the round trips of their saves and of their reads.
struct Tally {
  UInt32 loginFailed = 0;
  UInt32 requestFailed = 0;
  std::vector<UInt32> saves;
  std::vector<UInt32> reads;
};

// One client: logs in, says so on `ready` (1, or 0 when it could not), waits
// for `go` to close, then works until `until` (monotonic microseconds).
void Client(UInt16 port, bool writer, int index, int ready, int go, const UInt64* until, Tally* t) {
  q7client::SessionOptions options;
  options.timeoutMs = 20000;
  q7client::ClientSession session(options);
  const char in = LogIn(session, port) ? 1 : 0;
  if (write(ready, &in, 1) != 1 || !in) {
    t->loginFailed = 1;
    return;
  }
  char none;
  while (read(go, &none, 1) > 0) {
  }
  const UInt64 end = *until;
  SInt32 id = 1000000 * (index + 1);
  const q7client::Bytes load = q7client::LoadRecordBody(0, kCustomers);
  while (NowMicros() < end) {
    const UInt64 start = NowMicros();
    if (writer) {
      if (SaveCustomer(session, id++) < 0) {
        t->requestFailed = 1;
        break;
      }
      t->saves.push_back(UInt32(NowMicros() - start));
    } else {
      q7client::Reply reply;
      if (!session.Request(2, load, &reply) || reply.error != 0) {
        t->requestFailed = 1;
        break;
      }
      t->reads.push_back(UInt32(NowMicros() - start));
    }
  }
  // The tally is kept: a close that fails changes nothing measured.
  static_cast<void>(session.Close());
}

void WriteVector(std::ofstream& out, const std::vector<UInt32>& v) {
  const UInt64 n = v.size();
  out.write(reinterpret_cast<const char*>(&n), sizeof n);
  out.write(reinterpret_cast<const char*>(v.data()), std::streamsize(n * 4));
}

// A client process running clients [first, first + count) as threads; writes
// their tally to `result`. Never returns.
[[noreturn]] void ClientProcess(UInt16 port, int writers, int first, int count, int ready, int go,
                                const std::string& result, const UInt64* until) {
  std::vector<Tally> tallies(static_cast<size_t>(count));
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i)
    threads.emplace_back(Client, port, first + i < writers, first + i, ready, go, until,
                         &tallies[size_t(i)]);
  for (auto& thread : threads) thread.join();
  Tally all;
  for (const Tally& t : tallies) {
    all.loginFailed += t.loginFailed;
    all.requestFailed += t.requestFailed;
    all.saves.insert(all.saves.end(), t.saves.begin(), t.saves.end());
    all.reads.insert(all.reads.end(), t.reads.begin(), t.reads.end());
  }
  std::ofstream out(result, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&all.loginFailed), 4);
  out.write(reinterpret_cast<const char*>(&all.requestFailed), 4);
  WriteVector(out, all.saves);
  WriteVector(out, all.reads);
  _exit(out.flush() ? 0 : 6);
}

bool ReadTally(const std::string& path, Tally* t) {
  std::ifstream in(path, std::ios::binary);
  UInt32 login = 0, request = 0;
  if (!in.read(reinterpret_cast<char*>(&login), 4) ||
      !in.read(reinterpret_cast<char*>(&request), 4))
    return false;
  t->loginFailed += login;
  t->requestFailed += request;
  for (std::vector<UInt32>* v : {&t->saves, &t->reads}) {
    UInt64 n = 0;
    if (!in.read(reinterpret_cast<char*>(&n), sizeof n)) return false;
    const size_t at = v->size();
    v->resize(at + n);
    if (!in.read(reinterpret_cast<char*>(v->data() + at), std::streamsize(n * 4))) return false;
  }
  return true;
}

struct Latency {
  double perSecond = 0;
  double p50 = 0, p99 = 0;  // ms
};

Latency Summarize(std::vector<UInt32>* micros, int seconds) {
  Latency l;
  l.perSecond = double(micros->size()) / seconds;
  std::sort(micros->begin(), micros->end());
  if (!micros->empty()) {
    l.p50 = (*micros)[micros->size() / 2] / 1000.0;
    l.p99 = (*micros)[std::min(micros->size() - 1, micros->size() * 99 / 100)] / 1000.0;
  }
  return l;
}

struct Figures {
  Latency saves, reads;
  UInt32 loginFailed = 0, requestFailed = 0;
  bool ok = false;
};

Figures RunCase(UInt16 port, int writers, int readers, const Options& o, const std::string& dir) {
  const int clients = writers + readers;
  int ready[2], go[2];
  if (pipe(ready) != 0 || pipe(go) != 0) return {};
  // The end time lives in shared memory, set when everybody is ready.
  auto* until = static_cast<UInt64*>(
      mmap(nullptr, sizeof(UInt64), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  const int processes = std::min(clients, kMaxProcesses);
  std::vector<pid_t> pids;
  for (int p = 0, first = 0; p < processes; ++p) {
    const int count = clients / processes + (p < clients % processes ? 1 : 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(go[1]);
      ClientProcess(port, writers, first, count, ready[1], go[0],
                    dir + "/tally." + std::to_string(p), until);
    }
    pids.push_back(pid);
    first += count;
  }
  close(ready[1]);
  close(go[0]);
  int answered = 0;
  char one;
  while (answered < clients && read(ready[0], &one, 1) == 1) ++answered;
  *until = NowMicros() + UInt64(o.seconds) * 1000000;
  close(go[1]);
  Figures f;
  f.ok = answered == clients;
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) f.ok = false;
  }
  close(ready[0]);
  munmap(until, sizeof(UInt64));
  Tally all;
  for (int p = 0; p < processes; ++p)
    if (!ReadTally(dir + "/tally." + std::to_string(p), &all)) f.ok = false;
  f.loginFailed = all.loginFailed;
  f.requestFailed = all.requestFailed;
  if (f.loginFailed || f.requestFailed) f.ok = false;
  f.saves = Summarize(&all.saves, o.seconds);
  f.reads = Summarize(&all.reads, o.seconds);
  return f;
}

// A list of positive counts ("10,100"); an empty one runs no case of its kind.
bool ParseCounts(const std::string& text, std::vector<int>* counts) {
  counts->clear();
  if (text.empty()) return true;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const int n = std::atoi(text.substr(at, comma - at).c_str());
    if (n <= 0) return false;
    counts->push_back(n);
    at = comma + 1;
  }
  return !counts->empty();
}

// Each count past 100 against the 100-client case of the same kind, as
// table rows.
std::vector<std::string> ScalingRows(const char* kind, const std::map<int, Latency>& cases) {
  std::vector<std::string> rows;
  const auto base = cases.find(100);
  if (base == cases.end() || base->second.perSecond <= 0 || base->second.p99 <= 0) return rows;
  for (const auto& [clients, l] : cases) {
    if (clients <= 100) continue;
    char row[160];
    std::snprintf(row, sizeof row, "| %d %s | %.0f %% | %.2f | %.2f |\n", clients, kind,
                  100.0 * l.perSecond / base->second.perSecond, l.p99 / base->second.p99,
                  clients / 100.0);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    bool ok = true;
    if (a.rfind("--seconds=", 0) == 0)
      o.seconds = std::max(1, std::atoi(a.c_str() + 10));
    else if (a.rfind("--folder=", 0) == 0)
      o.folder = a.substr(9);
    else if (a.rfind("--server=", 0) == 0)
      o.server = a.substr(9);
    else if (a.rfind("--writers=", 0) == 0)
      ok = ParseCounts(a.substr(10), &o.writers);
    else if (a.rfind("--readers-alone=", 0) == 0)
      ok = ParseCounts(a.substr(16), &o.readersAlone);
    else if (a.rfind("--readers=", 0) == 0)
      o.readers = std::max(0, std::atoi(a.c_str() + 10));
    else
      ok = false;
    if (!ok) {
      std::fprintf(stderr,
                   "usage: save_bench [--seconds=N] [--folder=PATH] [--server=PATH] "
                   "[--writers=N,N,...] [--readers=N] [--readers-alone=N,N,...]\n");
      return 2;
    }
  }
  if (o.folder.empty()) o.folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  signal(SIGPIPE, SIG_IGN);
  platform::RaiseOpenFilesLimit();
  std::vector<std::pair<int, int>> cases;
  for (int readers : o.readersAlone) cases.emplace_back(0, readers);
  for (int writers : o.writers) cases.emplace_back(writers, o.readers);
  int largest = 0;
  for (const auto& [writers, readers] : cases) largest = std::max(largest, writers + readers);
  if (cases.empty()) {
    std::fprintf(stderr, "save_bench: no case to run\n");
    return 2;
  }

  SampleServerFolder folder(o.folder, "q7savebench", std::string(Q7_SOURCE_DIR) + "/samples");
  if (!folder.error().empty()) {
    std::fprintf(stderr, "save_bench: %s\n", folder.error().c_str());
    return 1;
  }
  const std::string& dir = folder.path();
  int failed = 0;
  Server server = StartServer(o, &folder, largest);
  if (server.port != 0) {
    {
      // One record for the readers to load.
      q7client::ClientSession session;
      if (!LogIn(session, server.port) || SaveCustomer(session, 1) < 0 || !session.Close())
        failed = 1;
    }
    std::printf("q7server %s, %d s a case, scratch folder %s, %s\n\n", o.server.c_str(), o.seconds,
                o.folder.c_str(), server.capNote.c_str());
    std::printf(
        "| writers | readers | acknowledged saves/s | saves p50 ms | saves p99 ms | reads/s | "
        "readers p50 ms | readers p99 ms |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    std::map<int, Latency> writing, reading;
    for (const auto& [writers, readers] : cases) {
      Figures f = RunCase(server.port, writers, readers, o, dir);
      if (!f.ok) failed = 1;
      std::string note;
      if (f.loginFailed) note += " (" + std::to_string(f.loginFailed) + " could not log in)";
      if (f.requestFailed) note += " (" + std::to_string(f.requestFailed) + " failed a request)";
      if (!f.ok && note.empty()) note = " (a client failed)";
      std::printf("| %d | %d | %.0f | %.3f | %.3f | %.0f | %.3f | %.3f |%s\n", writers, readers,
                  f.saves.perSecond, f.saves.p50, f.saves.p99, f.reads.perSecond, f.reads.p50,
                  f.reads.p99, note.c_str());
      std::fflush(stdout);
      if (writers == 0)
        reading[readers] = f.reads;
      else
        writing[writers] = f.saves;
    }
    std::vector<std::string> rows = ScalingRows("writers", writing);
    for (const std::string& row : ScalingRows("readers alone", reading)) rows.push_back(row);
    if (!rows.empty()) {
      std::printf(
          "\n| clients | rate against 100 clients | p99 against 100 clients | clients "
          "against 100 |\n|---|---|---|---|\n");
      for (const std::string& row : rows) std::printf("%s", row.c_str());
    }
  } else {
    failed = 1;
  }
  folder.StopServer(SIGINT);
  return failed;
}
