// Acknowledged saves per second of the real q7server, and what its writers
// cost the readers: client processes on loopback, each with its own session
// logged in as the Designer of a copy of the sample, in one run:
//   - 10 readers alone (each loads one [Customers] record in a loop),
//   - 10 writers (each saves a new [Customers] record in a loop, the next
//     request sent when the last one is answered, so each answered save is
//     durable) with the 10 readers,
//   - 100 writers with the 10 readers.
// Prints saves per second and the readers' p50 and p99 round trip in each.
// Every save answered is durable before its reply, so these are the saves a
// client could count on after a crash.
//
//   save_bench [--seconds=N] [--folder=PATH]
//
// q7server comes from the build tree this driver was built in; the sample
// (Q7_SOURCE_DIR/samples) is copied into the scratch folder under
// --folder (default TMPDIR or /tmp: give a folder on the disk to measure,
// since a memory-backed TMPDIR syncs for nothing).
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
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
#include <string>
#include <thread>
#include <vector>

#include "client/ClientSession.h"
#include "client/DataRequests.h"
#include "platform/Endian.h"

namespace {

namespace fs = std::filesystem;

constexpr SInt16 kCustomers = 1;
constexpr int kReaders = 10;

struct Options {
  int seconds = 5;
  std::string folder;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

UInt64 NowMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return UInt64(t.tv_sec) * 1000000 + UInt64(t.tv_nsec) / 1000;
}

// The server started on the copy, its output in a file; its port, or 0.
struct Server {
  pid_t pid = -1;
  UInt16 port = 0;
};
Server StartServer(const std::string& dir) {
  const std::string conf = dir + "/q7server.conf";
  {
    std::ofstream out(conf, std::ios::trunc);
    out << "client-server-address = 127.0.0.1\nclient-server-port = 0\ncreate-data-file = yes\n"
        << "web = off\n";
  }
  chmod(conf.c_str(), 0600);
  fs::create_directories(dir + "/home");
  const std::string log = dir + "/server.log";
  Server s;
  s.pid = fork();
  if (s.pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    close(0);
    setenv("Q7SERVER_CONF", conf.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/home").c_str(), 1);
    const std::string structure = dir + "/Sample.Q7B";
    execl(Q7SERVER_PATH, Q7SERVER_PATH, structure.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string text = "listening on 127.0.0.1:";
  for (int i = 0; i < 600 && s.port == 0; ++i) {
    const std::string out = ReadText(log);
    const size_t at = out.find(text);
    if (at != std::string::npos && out.find('\n', at) != std::string::npos)
      s.port = UInt16(std::atoi(out.c_str() + at + text.size()));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (s.port == 0)
    std::fprintf(stderr, "save_bench: the server did not start:\n%s", ReadText(log).c_str());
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

// What one client process did: its saves, or its reads' round trips.
struct Tally {
  long saves = 0;
  std::vector<UInt32> micros;
};

// A client process: logs in, says so on `ready`, waits for `go` to close,
// then works until `until` (monotonic microseconds) and writes its tally to
// `result`. Never returns.
[[noreturn]] void Client(UInt16 port, bool writer, int index, int ready, int go,
                         const std::string& result, UInt64* until) {
  q7client::SessionOptions options;
  options.timeoutMs = 60000;
  q7client::ClientSession session(options);
  if (!LogIn(session, port)) _exit(2);
  char one = 1;
  if (write(ready, &one, 1) != 1) _exit(3);
  char none;
  while (read(go, &none, 1) > 0) {
  }
  const UInt64 end = *until;
  Tally t;
  SInt32 id = 1000000 * (index + 1);
  const q7client::Bytes load = q7client::LoadRecordBody(0, kCustomers);
  while (NowMicros() < end) {
    if (writer) {
      if (SaveCustomer(session, id++) < 0) _exit(4);
      ++t.saves;
    } else {
      const UInt64 start = NowMicros();
      q7client::Reply reply;
      if (!session.Request(2, load, &reply) || reply.error != 0) _exit(5);
      t.micros.push_back(UInt32(NowMicros() - start));
    }
  }
  std::ofstream out(result, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&t.saves), sizeof t.saves);
  out.write(reinterpret_cast<const char*>(t.micros.data()), std::streamsize(t.micros.size() * 4));
  // The tally is written: a close that fails changes nothing measured.
  static_cast<void>(session.Close());
  _exit(out.flush() ? 0 : 6);
}

struct Figures {
  double savesPerSecond = 0;
  double p50 = 0, p99 = 0;  // readers, ms
  bool ok = false;
};

Figures RunCase(UInt16 port, int writers, int readers, const Options& o, const std::string& dir) {
  int ready[2], go[2];
  if (pipe(ready) != 0 || pipe(go) != 0) return {};
  // The end time lives in shared memory, set when everybody is ready.
  auto* until = static_cast<UInt64*>(
      mmap(nullptr, sizeof(UInt64), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  std::vector<pid_t> pids;
  for (int i = 0; i < writers + readers; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(go[1]);
      Client(port, i < writers, i, ready[1], go[0], dir + "/tally." + std::to_string(i), until);
    }
    pids.push_back(pid);
  }
  close(ready[1]);
  close(go[0]);
  int logged = 0;
  char one;
  while (logged < writers + readers && read(ready[0], &one, 1) == 1) ++logged;
  *until = NowMicros() + UInt64(o.seconds) * 1000000;
  close(go[1]);
  Figures f;
  f.ok = logged == writers + readers;
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) f.ok = false;
  }
  close(ready[0]);
  munmap(until, sizeof(UInt64));
  long saves = 0;
  std::vector<UInt32> micros;
  for (int i = 0; i < writers + readers; ++i) {
    const std::string bytes = ReadText(dir + "/tally." + std::to_string(i));
    if (bytes.size() < sizeof(long)) continue;
    long s = 0;
    std::memcpy(&s, bytes.data(), sizeof s);
    saves += s;
    const size_t n = (bytes.size() - sizeof(long)) / 4;
    const size_t at = micros.size();
    micros.resize(at + n);
    std::memcpy(micros.data() + at, bytes.data() + sizeof(long), n * 4);
  }
  f.savesPerSecond = double(saves) / o.seconds;
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    f.p50 = micros[micros.size() / 2] / 1000.0;
    f.p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)] / 1000.0;
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--seconds=", 0) == 0)
      o.seconds = std::max(1, std::atoi(a.c_str() + 10));
    else if (a.rfind("--folder=", 0) == 0)
      o.folder = a.substr(9);
    else {
      std::fprintf(stderr, "usage: save_bench [--seconds=N] [--folder=PATH]\n");
      return 2;
    }
  }
  if (o.folder.empty()) o.folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string pattern = o.folder + "/q7savebench.XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string dir = pattern;
  for (const auto& entry : fs::directory_iterator(std::string(Q7_SOURCE_DIR) + "/samples"))
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
  int failed = 0;
  const Server server = StartServer(dir);
  if (server.port != 0) {
    {
      // One record for the readers to load.
      q7client::ClientSession session;
      if (!LogIn(session, server.port) || SaveCustomer(session, 1) < 0 || !session.Close())
        failed = 1;
    }
    std::printf("q7server, %d s a case, scratch folder %s\n\n", o.seconds, o.folder.c_str());
    std::printf("| writers | readers | acknowledged saves/s | readers p50 ms | readers p99 ms |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const auto& [writers, readers] :
         std::vector<std::pair<int, int>>{{0, kReaders}, {10, kReaders}, {100, kReaders}}) {
      const Figures f = RunCase(server.port, writers, readers, o, dir);
      if (!f.ok) failed = 1;
      std::printf("| %d | %d | %.0f | %.3f | %.3f |%s\n", writers, readers, f.savesPerSecond, f.p50,
                  f.p99, f.ok ? "" : " (a client failed)");
      std::fflush(stdout);
    }
  } else {
    failed = 1;
  }
  if (server.pid > 0) {
    kill(server.pid, SIGINT);
    int status = 0;
    waitpid(server.pid, &status, 0);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return failed;
}
