// What every engine benchmark driver needs before it measures: the byte-order
// templates loaded, a scratch folder that goes away whatever happens, its
// settings read from flags or the environment, a wall clock and the process's
// CPU clock, the line each compared case prints, and a way to stop on a
// failed step.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/base/ByteSwap.h"
#include "platform/Files.h"
#include "platform/VirtualMemory.h"

namespace bench {

// The name of row i of the import documents: 8 to 39 letters, the same in
// every run, so that both sides of a comparison read the same bytes.
inline std::string ImportDocumentName(long i) {
  UInt32 x = UInt32(i) * 2654435761u + 12345u;
  std::string name;
  const int length = 8 + int(x % 32);
  for (int k = 0; k < length; ++k) {
    name.push_back(char('a' + x % 26));
    x = x * 1103515245u + 12345u;
  }
  return name;
}

// Seconds since start on the monotonic clock.
inline double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds of CPU the whole process (every thread of it) has used.
inline double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The user and system CPU seconds another process (every thread of it) has
// used so far, from /proc/PID/stat; 0 when it cannot be read.
inline double CpuSecondsOf(pid_t pid) {
  FILE* in = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!in) return 0;
  char text[1024];
  const size_t n = std::fread(text, 1, sizeof text - 1, in);
  std::fclose(in);
  text[n] = 0;
  // The command name may hold spaces: the fields start after its ')'.
  const char* p = std::strrchr(text, ')');
  if (!p) return 0;
  unsigned long long user = 0, system = 0;
  // Fields 3 to 13 skipped, then utime (14) and stime (15).
  if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) !=
      2)
    return 0;
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// What a phase took: wall time and the process's CPU time, in seconds. The
// CPU time counts every thread's work for the phase (the journal's syncs
// included) and not the time spent waiting for the disk or for another
// program on a busy machine, so it moves less between runs than the wall
// time does.
struct Span {
  double wall = 0;
  double cpu = 0;
  Span& operator+=(const Span& other) {
    wall += other.wall;
    cpu += other.cpu;
    return *this;
  }
};

// Both clocks started together; Elapsed reads both.
class Stopwatch {
 public:
  Stopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(ProcessCpuSeconds()) {}
  Span Elapsed() const { return {Seconds(wall_), ProcessCpuSeconds() - cpu_}; }

 private:
  std::chrono::steady_clock::time_point wall_;
  double cpu_;
};

// SQLite's time over ours (above 1: ours is faster); 0 when ours took no
// measurable time.
inline double Ratio(double ours, double lite) { return ours > 0 ? lite / ours : 0; }

// The line of one compared case, the form every benchmark prints and
// bench/run-all reads:
//   <case>  ours <wall> s cpu <cpu> s | SQLite <wall> s cpu <cpu> s | ratio <wall> cpu <cpu>
inline void PrintCase(const std::string& what, const Span& ours, const Span& lite) {
  std::printf(
      "%-40s ours %9.4f s cpu %9.4f s | SQLite %9.4f s cpu %9.4f s | ratio %6.2f cpu %6.2f\n",
      what.c_str(), ours.wall, ours.cpu, lite.wall, lite.cpu, Ratio(ours.wall, lite.wall),
      Ratio(ours.cpu, lite.cpu));
}
// A case measured on our side only (no like-for-like SQLite work exists).
inline void PrintOurCase(const std::string& what, const Span& ours) {
  std::printf("%-40s ours %9.4f s cpu %9.4f s\n", what.c_str(), ours.wall, ours.cpu);
}

// A count with its thousands grouped ("100,000"), for case names.
inline std::string Grouped(long n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// A failed step. Thrown rather than exiting so the scratch folder's
// destructor still removes what the run wrote.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Stops the run when a step failed.
inline void Check(bool ok, const char* what) {
  if (!ok) throw Failure(what);
}
// The same for a call that returns an error code, which the message keeps
// (a benchmark that stops at a limit says which).
inline void CheckErr(OSErr err, const char* what) {
  if (err != noErr) throw Failure(std::string(what) + " (error " + std::to_string(err) + ")");
}

// Runs a benchmark's body: a failure prints its reason and makes the exit
// status 1, after the body's objects (its scratch folder first of all) were
// destroyed.
template <typename Body>
int Run(Body&& body) {
  try {
    return body();
  } catch (const Failure& f) {
    std::fprintf(stderr, "failed: %s\n", f.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
  }
  return 1;
}

// A fresh folder under /tmp for one run, removed with everything in it (data
// files, journals, logs, SQLite's WAL) when the object goes, on success and
// on failure alike, and when the run is interrupted (SIGINT, SIGTERM,
// SIGHUP): the handler can only use calls that are safe in a signal handler,
// so it runs rm in a child and waits for it.
class ScratchFolder {
 public:
  ScratchFolder() {
    char folder[] = "/tmp/q7bench.XXXXXX";
    Check(mkdtemp(folder) != nullptr, "temp folder");
    path_ = folder;
    std::snprintf(InterruptedPath(), kPathRoom, "%s", folder);
    struct sigaction action {};
    action.sa_handler = RemoveOnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  }
  ~ScratchFolder() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    InterruptedPath()[0] = '\0';
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }
  // What the run left in the folder (for the check that every side cleans
  // up after itself).
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // The size in bytes of each file now in the folder, by name (for the disk
  // use each side reports).
  std::map<std::string, std::uintmax_t> FileSizes() const {
    std::map<std::string, std::uintmax_t> sizes;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
      if (entry.is_regular_file(ignored))
        sizes[entry.path().filename().string()] = entry.file_size(ignored);
    return sizes;
  }

 private:
  static constexpr size_t kPathRoom = 64;
  static char* InterruptedPath() {
    static char path[kPathRoom];
    return path;
  }
  static void RemoveOnSignal(int signal) {
    const char* path = InterruptedPath();
    if (path[0] != '\0') {
      const pid_t child = fork();
      if (child == 0) {
        char* const args[] = {const_cast<char*>("rm"), const_cast<char*>("-rf"),
                              const_cast<char*>(path), nullptr};
        execv("/bin/rm", args);
        _exit(127);
      }
      if (child > 0) waitpid(child, nullptr, 0);
    }
    _exit(128 + signal);
  }

  std::string path_;
};

// Loads "ByteSwap.txt" from the source tree (Q7_SOURCE_DIR in the environment
// wins over the one compiled in).
inline void LoadBenchTemplates() {
  const char* src = std::getenv("Q7_SOURCE_DIR");
  const std::string templates = std::string(src ? src : Q7_SOURCE_DIR) + "/resources/ByteSwap.txt";
  FSRef tref;
  Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(templates), &tref) == noErr &&
            LoadByteSwapTemplates(tref) == noErr,
        "templates");
}

// Reports a side that left files behind in the scratch folder.
inline void CheckNothingLeft(const ScratchFolder& folder, const char* side) {
  const auto left = folder.Leftovers();
  if (left.empty()) return;
  std::string names;
  for (const auto& n : left) names += " " + n;
  throw Failure(std::string(side) + " left files behind:" + names);
}

// A benchmark's settings: each named one comes from "--name=value" on the
// command line, else from Q7_BENCH_NAME in the environment (upper case, '-'
// as '_'), else its default. A first argument without dashes is the size
// (the older form "bench 100000"); words given as "--word" are switches.
class Options {
 public:
  // `names`: the settings and switches this benchmark knows; others are
  // refused so a misspelt flag never runs the default silently.
  Options(int argc, char** argv, std::vector<std::string> names) : names_(std::move(names)) {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg.rfind("--", 0) != 0) {
        positional_.push_back(arg);
        continue;
      }
      const auto eq = arg.find('=');
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      if (std::find(names_.begin(), names_.end(), name) == names_.end())
        throw Failure("unknown option " + arg + Usage());
      given_[name] = eq == std::string::npos ? "1" : arg.substr(eq + 1);
    }
  }

  // The size: the first positional argument, else the setting `name`.
  long Size(const char* name, long fallback) const {
    if (!positional_.empty()) return Parse(name, positional_[0]);
    return Number(name, fallback);
  }
  long Number(const char* name, long fallback) const {
    const std::string* text = Find(name);
    return text ? Parse(name, *text) : fallback;
  }
  std::string Text(const char* name, const std::string& fallback) const {
    const std::string* text = Find(name);
    return text ? *text : fallback;
  }
  bool Switch(const char* name) const {
    const std::string* text = Find(name);
    return text && *text != "0";
  }
  // Positional words after the size (the older "record_bench N ours").
  bool HasWord(const char* word) const {
    return std::find(positional_.begin() + std::min<size_t>(1, positional_.size()),
                     positional_.end(), word) != positional_.end();
  }

 private:
  const std::string* Find(const char* name) const {
    auto it = given_.find(name);
    if (it != given_.end()) return &it->second;
    std::string env = "Q7_BENCH_";
    for (const char* c = name; *c; ++c)
      env += *c == '-' ? '_' : char(std::toupper(static_cast<unsigned char>(*c)));
    if (const char* value = std::getenv(env.c_str())) {
      envValues_[name] = value;
      return &envValues_[name];
    }
    return nullptr;
  }
  static long Parse(const char* name, const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0)
      throw Failure(std::string("bad value for ") + name + ": " + text);
    return value;
  }
  std::string Usage() const {
    std::string s = " (known:";
    for (const auto& n : names_) s += " --" + n;
    return s + ")";
  }

  std::vector<std::string> names_;
  std::vector<std::string> positional_;
  std::map<std::string, std::string> given_;
  mutable std::map<std::string, std::string> envValues_;
};

// Touches every page of a block so first-touch faults are paid before a
// measurement starts rather than during it.
inline void TouchEveryPage(void* base, size_t bytes) {
  platform::PrefaultVirtualBlock(base, bytes);
}

// The cache both sides get, in megabytes (--cache-mb, Q7_BENCH_CACHE_MB).
inline constexpr long kDefaultCacheMegabytes = 512;

// A benchmark run over N records, as RunOnRecords sets it up.
struct RecordsRun {
  long records = 0;
  long cacheMegabytes = 0;
  const ScratchFolder& folder;
};

// The start every records benchmark makes: its size (--records, the first
// argument or Q7_BENCH_RECORDS, default `defaultRecords`) and its cache
// (--cache-mb or Q7_BENCH_CACHE_MB, default kDefaultCacheMegabytes or
// `defaultCache` of the size), other options refused; the byte-order
// templates loaded and a fresh scratch folder made. Then body(run), inside
// Run, which answers the exit status.
template <typename Body>
int RunOnRecords(int argc, char** argv, long defaultRecords, Body&& body,
                 long (*defaultCache)(long records) = nullptr) {
  return Run([&] {
    const Options options(argc, argv, {"records", "cache-mb"});
    const long records = options.Size("records", defaultRecords);
    Check(records > 0, "records");
    const long cacheMegabytes =
        options.Number("cache-mb", defaultCache ? defaultCache(records) : kDefaultCacheMegabytes);
    LoadBenchTemplates();
    ScratchFolder folder;
    return body(RecordsRun{records, cacheMegabytes, folder});
  });
}

// Runs our side, then SQLite's, in `folder`, each checked for files it left
// there; answers the two sides' results.
template <typename Ours, typename Lite>
auto RunBothSides(const ScratchFolder& folder, Ours&& ours, Lite&& lite) {
  auto oursResult = ours();
  CheckNothingLeft(folder, "our side");
  auto liteResult = lite();
  CheckNothingLeft(folder, "SQLite's side");
  return std::pair{std::move(oursResult), std::move(liteResult)};
}

}  // namespace bench
