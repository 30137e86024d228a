// The rows of import_bench that go through the release q7server, against the
// sqlite3 shell with the same index, in the same run:
//
// - server-import/ours/N: IMPORT DATA("customers.txt";vNone) run by a
//   project method of a copy of the sample (q7sample --methods), started
//   with q7cli `run` and timed from the request to the method's end: without
//   saved settings the document's columns go to the fields in order, so
//   [Customers]'s first five fields (ID indexed, Name, Since, Credit,
//   Active) take the N records of a comma-separated document (IMPORT TEXT
//   binds the columns to the input form's fields, and a server has no
//   forms: it would make empty records);
// - server-import/sqlite3/N: the sqlite3 shell's ".mode csv" and ".import"
//   of the same document into a table of the same five columns with an
//   index on id, on a new database (WAL, synchronous=FULL, the cache and
//   checkpoint budget of SqliteBenchSupport.h); the time is the shell's
//   whole run;
// - server-export/ours/N: ALL RECORDS and EXPORT DATA("exported.txt";vNone)
//   of the imported table by another method: every field but the picture,
//   the empty Notes last;
// - server-export/sqlite3/N: the shell's ".mode csv" output of the same rows
//   of the imported database into a file, with an empty sixth column as
//   ours has.
//
// Our rows also count the CPU seconds the server used for the case, every
// thread of it (server-cpu-s): steadier than the wall time on a busy machine.
//
// Both sides write to a folder under /tmp (Q7_BENCH_FOLDER for another: a
// memory-backed folder syncs for nothing); Q7_BENCH_SERVER names another
// q7server to measure (an older build, to compare with). After the cases
// the program prints each pair's ratio (the sqlite3 time over ours; the
// target is 1.0 or more).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/ServerLogBenchSupport.h"
#include "bench/SqliteBenchSupport.h"

namespace server_rows {

namespace fs = std::filesystem;

constexpr long kCacheMegabytes = bench::kDefaultCacheMegabytes;

// The wall time of each case, by its name, for the ratios printed at the end.
std::map<std::string, double>& CaseSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

// Runs `args` as a child with its output in `output`; true when it exited 0.
bool RunChild(const std::vector<std::string>& args, const std::string& output,
              const std::string& input = "/dev/null") {
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen(input.c_str(), "r", stdin) == nullptr) _exit(126);
    if (std::freopen(output.c_str(), "w", stdout) == nullptr) _exit(126);
    dup2(1, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The N records of [Customers]'s first five fields, in field order: an
// ID, a name of 8 to 39 letters, a date, a real and a boolean.
void WriteCustomersDocument(const std::string& path, long n) {
  std::ofstream out(path, std::ios::binary);
  char line[160];
  for (long i = 0; i < n; ++i) {
    const std::string name = bench::ImportDocumentName(i);
    const int n1 = std::snprintf(line, sizeof line, "%ld,%s,%02ld/%02ld/%04ld,%ld.%02ld,%s\r\n",
                                 i + 1, name.c_str(), 1 + i % 12, 1 + i % 28, 2000 + i % 25,
                                 (i * 37) % 1000, i % 100, i % 3 == 0 ? "True" : "False");
    out.write(line, n1);
  }
  bench::Check(bool(out.flush()), "the document");
}

// The server measured: Q7_BENCH_SERVER (an older build, to compare with),
// else the one of this build tree.
std::string ServerProgram() {
  const char* server = std::getenv("Q7_BENCH_SERVER");
  return server != nullptr && *server != 0 ? server : Q7SERVER_PATH;
}

// The scratch folder's parent: Q7_BENCH_FOLDER, else /tmp.
std::string BenchParent() {
  const char* folder = std::getenv("Q7_BENCH_FOLDER");
  return folder != nullptr && *folder != 0 ? folder : "/tmp";
}

// The methods the server runs: the import and the export of the document
// named in the database's folder, each leaving OK and the table's count in
// interprocess variables.
void WriteMethods(const std::string& folder) {
  fs::create_directories(folder);
  std::ofstream(folder + "/ImportBench.txt")
      << "FLDdelimit:=44\nRECdelimit:=13\nSET DEFAULT TABLE([Customers])\nvNone:=0\n"
      << "<>vBefore:=RECORDS IN TABLE([Customers])\n"
      << "IMPORT DATA(\"customers.txt\";vNone)\n"
      << "<>vImportOK:=OK\n<>vCustomers:=RECORDS IN TABLE([Customers])\n";
  std::ofstream(folder + "/ExportBench.txt")
      << "FLDdelimit:=44\nRECdelimit:=13\nSET DEFAULT TABLE([Customers])\nvNone:=0\n"
      << "ALL RECORDS([Customers])\n"
      << "EXPORT DATA(\"exported.txt\";vNone)\n<>vExportOK:=OK\n";
}

// One copy of the sample with the bench's methods, served by the release
// q7server for every case of one size.
class ServedCopy {
 public:
  explicit ServedCopy(long n) : n_(n) {
    std::string pattern = BenchParent() + "/q7importbench.XXXXXX";
    bench::Check(mkdtemp(pattern.data()) != nullptr, "the scratch folder");
    dir_ = pattern;
    WriteMethods(dir_ + "/methods");
    bench::Check(
        RunChild({Q7SAMPLE_PATH, "--methods", dir_ + "/methods", dir_}, dir_ + "/q7sample.out"),
        "q7sample --methods");
    WriteCustomersDocument(dir_ + "/customers.txt", n);
    std::ofstream(dir_ + "/password") << "design\n";
    chmod((dir_ + "/password").c_str(), 0600);
    fs::create_directories(dir_ + "/home");
    const std::string log = dir_ + "/q7server.log";
    server_ = StartServerChild(ServerProgram(), dir_ + "/Sample.Q7B", dir_ + "/q7server.conf",
                               "client-server-address = 127.0.0.1\nclient-server-port = 0\n"
                               "create-data-file = yes\nweb = off\n",
                               log, dir_ + "/home");
    port_ = server_ > 0 ? WaitForListeningPort(log) : 0;
    if (port_ == 0) std::fprintf(stderr, "the server did not start:\n%s", ReadBytes(log).c_str());
    bench::Check(port_ != 0, "q7server started on the sample's copy");
  }
  ~ServedCopy() {
    if (server_ > 0) {
      kill(server_, SIGINT);
      waitpid(server_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  ServedCopy(const ServedCopy&) = delete;
  ServedCopy& operator=(const ServedCopy&) = delete;

  const std::string& dir() const { return dir_; }
  pid_t server() const { return server_; }
  long records() const { return n_; }

  // q7cli with `args` on the server as the Designer; its output, or a
  // failed step.
  std::string Cli(const std::vector<std::string>& args) {
    std::vector<std::string> all = {Q7CLI_PATH, "--port",          std::to_string(port_), "--user",
                                    "Designer", "--password-file", dir_ + "/password"};
    all.insert(all.end(), args.begin(), args.end());
    const std::string out = dir_ + "/q7cli.out";
    const bool ok = RunChild(all, out);
    const std::string text = ReadBytes(out);
    if (!ok) std::fprintf(stderr, "q7cli %s failed:\n%s", args[0].c_str(), text.c_str());
    bench::Check(ok, "q7cli");
    return text;
  }
  // A method run to its end; fails the step when it ends with an error.
  void RunMethod(const std::string& name) {
    const std::string out = Cli({"run", name, "--wait", "3600"});
    if (out.find("ended: yes") == std::string::npos || out.find("error: 0") == std::string::npos)
      std::fprintf(stderr, "%s:\n%s", name.c_str(), out.c_str());
    bench::Check(
        out.find("ended: yes") != std::string::npos && out.find("error: 0") != std::string::npos,
        "the method ended without an error");
  }
  // An interprocess variable's value as q7cli prints it.
  long Variable(const std::string& name) {
    const std::string out = Cli({"getvar", "1", name});
    const size_t at = out.find("value: ");
    return at == std::string::npos ? -1 : long(std::strtod(out.c_str() + at + 7, nullptr));
  }

 private:
  long n_;
  std::string dir_;
  pid_t server_ = -1;
  int port_ = 0;
};

ServedCopy* Served(long n) {
  static std::map<long, std::unique_ptr<ServedCopy>> copies;
  auto& copy = copies[n];
  if (!copy) copy = std::make_unique<ServedCopy>(n);
  return copy.get();
}

// The sqlite3 shell run on `database` with `script` as its input.
void RunSqlite(const std::string& database, const std::string& script, const std::string& body) {
  {
    std::ofstream out(script);
    const long pageBytes = 4096;
    out << "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\n"
        << "PRAGMA cache_size=-" << kCacheMegabytes * 1024 << ";\n"
        << "PRAGMA wal_autocheckpoint="
        << std::max(1L, bench::CheckpointBudgetBytes(kCacheMegabytes) / pageBytes) << ";\n"
        << body;
  }
  bench::Check(RunChild({"sqlite3", "-batch", database}, "/dev/null", script),
               "the sqlite3 shell (package sqlite3)");
  std::remove(script.c_str());
}

void Record(benchmark::State& state, const std::string& name, double seconds) {
  state.SetIterationTime(seconds);
  CaseSeconds()[name + " of " + bench::Grouped(state.range(0)) + " rows"] = seconds;
  state.counters["records/s"] =
      benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsRate);
}

void ServerImport(benchmark::State& state) {
  ServedCopy* copy = Served(long(state.range(0)));
  for (auto _ : state) {
    const double cpu = bench::CpuSecondsOf(copy->server());
    const auto start = std::chrono::steady_clock::now();
    copy->RunMethod("ImportBench");
    Record(state, "import", bench::Seconds(start));
    state.counters["server-cpu-s"] = bench::CpuSecondsOf(copy->server()) - cpu;
  }
  const long imported = copy->Variable("<>vCustomers") - copy->Variable("<>vBefore");
  if (copy->Variable("<>vImportOK") != 1 || imported != copy->records()) {
    std::fprintf(stderr, "imported %ld of %ld records\n", imported, copy->records());
    state.SkipWithError("not every record was imported");
  }
}

void ServerExport(benchmark::State& state) {
  ServedCopy* copy = Served(long(state.range(0)));
  for (auto _ : state) {
    const double cpu = bench::CpuSecondsOf(copy->server());
    const auto start = std::chrono::steady_clock::now();
    copy->RunMethod("ExportBench");
    Record(state, "export", bench::Seconds(start));
    state.counters["server-cpu-s"] = bench::CpuSecondsOf(copy->server()) - cpu;
  }
  if (copy->Variable("<>vExportOK") != 1) state.SkipWithError("the export failed");
}

constexpr const char* kSqliteTable =
    "CREATE TABLE customers(id INTEGER, name TEXT, since TEXT, credit REAL, active TEXT);\n"
    "CREATE INDEX customers_id ON customers(id);\n";

void SqliteImport(benchmark::State& state) {
  ServedCopy* copy = Served(long(state.range(0)));
  const std::string database = copy->dir() + "/import.sqlite";
  for (auto _ : state) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((database + suffix).c_str());
    const auto start = std::chrono::steady_clock::now();
    RunSqlite(database, copy->dir() + "/import.sql",
              std::string(kSqliteTable) + ".mode csv\n.import " + copy->dir() +
                  "/customers.txt customers\n");
    Record(state, "sqlite3 import", bench::Seconds(start));
  }
}

// Writes the rows the import left, as the shell's CSV.
void SqliteExport(benchmark::State& state) {
  ServedCopy* copy = Served(long(state.range(0)));
  const std::string database = copy->dir() + "/import.sqlite";
  bench::Check(fs::exists(database), "the sqlite3 import ran before its export");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    RunSqlite(database, copy->dir() + "/export.sql",
              ".mode csv\n.output " + copy->dir() + "/exported.csv\nSELECT * FROM customers;\n");
    Record(state, "sqlite3 export", bench::Seconds(start));
  }
}

}  // namespace server_rows

void RegisterServerBenchmarks() {
  using namespace server_rows;
  for (const long n : {100000L, 1000000L}) {
    const auto once = [n](benchmark::internal::Benchmark* b) {
      b->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
    };
    once(benchmark::RegisterBenchmark("server-import/sqlite3", SqliteImport));
    once(benchmark::RegisterBenchmark("server-import/ours", ServerImport));
    once(benchmark::RegisterBenchmark("server-export/sqlite3", SqliteExport));
    once(benchmark::RegisterBenchmark("server-export/ours", ServerExport));
  }
}

void PrintServerRatios() {
  using namespace server_rows;
  for (const auto& [key, ours] : CaseSeconds()) {
    if (key.starts_with("sqlite3 ")) continue;
    const auto lite = CaseSeconds().find("sqlite3 " + key);
    if (lite == CaseSeconds().end()) continue;
    std::printf("%s through q7server: ours %.2f s, sqlite3 %.2f s, ratio %.2f (target >= 1.0)\n",
                key.c_str(), ours, lite->second, bench::Ratio(ours, lite->second));
  }
}
