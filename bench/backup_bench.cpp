// The folder pack against tar in the same run, over one folder of three
// files of equal size (an image of data file pages, a text corpus and
// random bytes; Q7_BENCH_BACKUP_MB in all, 256 by default):
//   - writing with no filter against `tar -cf -` with its output discarded,
//     and with its output in a file beside the folder, as ours goes;
//     with the fast codec against `tar -cf - | gzip -1`; with the compact
//     codec against `tar -cf - | gzip -6`;
//   - setting 3 (every block stored under its digests), redundancy 8 and
//     interlacing 64 each alone, to show each filter's own cost;
//   - unpacking (no filter, and the fast codec) against `tar -x` and
//     `gzip -d | tar -x`;
//   - each codec called alone over the same bytes in 32 KB blocks, as the
//     compress stream calls it, so the stream's own cost shows.
//   - RunBackup of a database whose data file holds Q7_BENCH_BACKUP_DB_MB
//     (1024 by default, about the 890,000 records of a 1 GB database) of
//     data file pages, with a log in use, against `cp -r` of the same files
//     into the same folder: "cp_ms" is the copy, "hold_ms" the time the
//     freeze holds the clients (from the freeze to the thaw), "backup_ms"
//     the whole backup, "hold_over_cp" the one over the other. The files
//     are copied under the freeze and packed after it, so the hold follows
//     the copy; on a file system with reflinks (btrfs, XFS) the copy shares
//     blocks and the hold falls below cp's.
// Speeds count the folder's bytes (bytes_per_second) over wall time, since
// tar runs in processes of its own; "ratio" is the archive's size over the
// folder's. The archives and tar's output go to a
// scratch folder under TMPDIR (memory where the machine has it).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backup/archive/ArchiveTestSupport.h"
#include "backup/archive/VFileFolderStream.h"
#include "backup/archive/VFileFolderUnStream.h"
#include "backup/engine/BackupEngine.h"
#include "backup/engine/BackupModule.h"
#include "bench/CorpusBenchSupport.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/structure/DatabaseCreationTestSupport.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/VEngine.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "plugins/host/HostEntryPoint.h"

namespace {

using benchcorpus::Bytes;

struct BackupBenchFolder {
  std::string root;
  SInt64 bytes = 0;

  BackupBenchFolder() {
    root = platform::test::MakeTempFolder("q7backupbench.");
    if (root.empty()) std::abort();
    const char* mb = std::getenv("Q7_BENCH_BACKUP_MB");
    const size_t total = size_t(mb ? std::atol(mb) : 256) << 20;
    std::filesystem::create_directories(root + "/src/Base");
    Put("src/Base/Base.Q7D", benchcorpus::DataFilePages(total / 3));
    Put("src/Base/corpus.txt",
        benchcorpus::Repeated(benchcorpus::DocumentationText(Q7_SOURCE_DIR), total / 3));
    Put("src/Base/random.bin", benchcorpus::RandomData(total / 3));
  }
  ~BackupBenchFolder() { platform::test::RemoveTempFolder(root); }

  void Put(const std::string& relative, const Bytes& data) {
    std::ofstream out(root + "/" + relative, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    bytes += SInt64(data.size());
  }
  std::string Colon(const std::string& relative) const {
    return platform::ColonPathFromPosix(root + "/" + relative);
  }
  SInt64 SizeOf(const std::string& relative) const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(root + "/" + relative, ec);
    return ec ? 0 : SInt64(size);
  }
};

BackupBenchFolder& Folder() {
  static BackupBenchFolder folder;
  return folder;
}

archive::test::ServerCodecs& Codecs() {
  static archive::test::ServerCodecs codecs;
  return codecs;
}

struct PackBenchSettings {
  SInt32 compression;
  SInt32 n;
  SInt32 f;
};

SInt32 PackBenchWrite(const PackBenchSettings& s, const std::string& archive) {
  VFileFolderStream pack;
  pack.SetCompression(s.compression);
  pack.SetRedundancy(s.n);
  pack.SetInterlacing(s.f);
  if (SInt32 status = pack.SetArchiveFile(Folder().Colon(archive))) return status;
  if (SInt32 status = pack.AddFolder(Folder().Colon("src/Base"))) return status;
  return pack.Write();
}

void Shell(benchmark::State& state, const std::string& command) {
  if (std::system(("cd '" + Folder().root + "' && " + command).c_str()) != 0)
    state.SkipWithError(("failed: " + command).c_str());
}

void BM_Pack(benchmark::State& state, PackBenchSettings s) {
  Codecs();
  for (auto _ : state) {
    if (PackBenchWrite(s, "Set.QBK") != 0) state.SkipWithError("the archive was not written");
  }
  state.SetBytesProcessed(state.iterations() * Folder().bytes);
  state.counters["ratio"] = double(Folder().SizeOf("Set.QBK")) / double(Folder().bytes);
  std::filesystem::remove(Folder().root + "/Set.QBK");
}

void BM_Tar(benchmark::State& state, const std::string& filter) {
  for (auto _ : state) Shell(state, "tar -cf - -C src Base" + filter + " > out.tar");
  state.SetBytesProcessed(state.iterations() * Folder().bytes);
  state.counters["ratio"] = double(Folder().SizeOf("out.tar")) / double(Folder().bytes);
  std::filesystem::remove(Folder().root + "/out.tar");
}

void BM_TarDiscarded(benchmark::State& state) {
  // Through cat: GNU tar reads nothing when it sees its output is /dev/null.
  for (auto _ : state) Shell(state, "tar -cf - -C src Base | cat > /dev/null");
  state.SetBytesProcessed(state.iterations() * Folder().bytes);
}

void BM_Unpack(benchmark::State& state, PackBenchSettings s) {
  Codecs();
  if (PackBenchWrite(s, "Unpack.QBK") != 0) {
    state.SkipWithError("the archive was not written");
    return;
  }
  for (auto _ : state) {
    std::filesystem::remove_all(Folder().root + "/out");
    VFileFolderUnStream unpack;
    unpack.SetSourceFile(Folder().Colon("Unpack.QBK"));
    std::string destination = Folder().Colon("out");
    if (unpack.SetDestinationFolder(&destination) != 0 || unpack.Run() != 0)
      state.SkipWithError("the archive did not unpack");
  }
  state.SetBytesProcessed(state.iterations() * Folder().bytes);
  std::filesystem::remove_all(Folder().root + "/out");
  std::filesystem::remove(Folder().root + "/Unpack.QBK");
}

void BM_Untar(benchmark::State& state, const std::string& filter, const std::string& unfilter) {
  Shell(state, "tar -cf - -C src Base" + filter + " > in.tar");
  for (auto _ : state) {
    std::filesystem::remove_all(Folder().root + "/out");
    std::filesystem::create_directories(Folder().root + "/out");
    Shell(state, unfilter + "tar -xf " + (unfilter.empty() ? "in.tar" : "-") + " -C out");
  }
  state.SetBytesProcessed(state.iterations() * Folder().bytes);
  std::filesystem::remove_all(Folder().root + "/out");
  std::filesystem::remove(Folder().root + "/in.tar");
}

// A codec alone over the folder's bytes in blocks of 32 KB, through the same
// bridge the compress stream calls.
void BM_CodecAlone(benchmark::State& state, UInt8 method) {
  Codecs();
  std::vector<char> in(32768), out(2 * 32768 + 34);
  std::vector<std::string> files = {"src/Base/Base.Q7D", "src/Base/corpus.txt",
                                    "src/Base/random.bin"};
  VEngine engine;
  for (auto _ : state) {
    for (const std::string& name : files) {
      std::ifstream file(Folder().root + "/" + name, std::ios::binary);
      while (file.read(in.data(), std::streamsize(in.size())) || file.gcount() > 0) {
        benchmark::DoNotOptimize(
            engine.CompressData(in.data(), SInt32(file.gcount()), out.data(), method));
        if (file.eof()) break;
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * Folder().bytes);
}

BENCHMARK_CAPTURE(BM_Pack, none, PackBenchSettings{0, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TarDiscarded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Tar, file, std::string())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Pack, fast, PackBenchSettings{1, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Tar, gzip1, std::string(" | gzip -1"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Pack, compact, PackBenchSettings{2, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Tar, gzip6, std::string(" | gzip -6"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Pack, stored, PackBenchSettings{3, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Pack, redundancy8, PackBenchSettings{0, 8, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Pack, interlacing64, PackBenchSettings{0, 0, 64})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CodecAlone, fast, UInt8(1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CodecAlone, compact, UInt8(0))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Unpack, none, PackBenchSettings{0, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Untar, plain, std::string(), std::string())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Unpack, fast, PackBenchSettings{1, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Untar, gzip1, std::string(" | gzip -1"), std::string("gzip -dc in.tar | "))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A database made as the tests make one, its data file grown past its
// logical end with data file pages to the folder's size (the backup copies
// the files as they stand), and a log in use.
struct BackupBenchDatabase {
  std::string root, colon;
  platform::ManualClock clock;
  bool ready = false;
  SInt64 bytes = 0;

  // `cp -r` of the database's files (what the backup archives, the log
  // among them) into a folder beside them, in seconds.
  double CopyWithCp() const {
    std::string command = "cd '" + root + "' && mkdir -p ../" + CopyName() + " && cp -r";
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      const std::string name = entry.path().filename().string();
      if (name != "Backups" && name[0] != '.') command += " '" + name + "'";
    }
    command += " ../" + CopyName() + "/";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(root + "/../" + CopyName());
    return status == 0 ? seconds : -1;
  }
  std::string CopyName() const { return std::filesystem::path(root).filename().string() + "-cp"; }

  BackupBenchDatabase() {
    root = platform::test::MakeTempFolder("q7backupdb.");
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    if (root.empty() || resources == nullptr) return;
    colon = platform::ColonPathFromPosix(root) + ":";
    platform::SetClock(&clock);
    InitPseudoResources();
    shell::AppGlobals().applicationResFile = platform::OpenResFileAtPath(resources, fsRdPerm);
    std::string error;
    if (LoadByteSwapTemplates(FSRef{std::string(Q7_SOURCE_DIR) + "/resources/ByteSwap.txt"},
                              &error) != noErr ||
        SetCachePoolLimits(64 << 20) != noErr || InitFramework(nullptr, 0) != noErr)
      return;
    creationtest::ConnectCreationShellServices();
    OpeningHooks().chooseNewDataFile = ChooseProposedDataFile;
    StructureTableCreationServices().defaultNamePrefix = DefaultTableNamePrefix;
    CreationHooks().sizeCache = [] {};
    if (platform::CreateResFileAtPath(root + "/Prefs") != noErr) return;
    SetPreferencesFilePath(root + "/Prefs");
    CreateDatabase(FSRef{root + "/Base"});
    if (LastFileError() != noErr || SelectNewLogFile("Base.Q7L") != noErr) return;
    {
      const char* mb = std::getenv("Q7_BENCH_BACKUP_DB_MB");
      const size_t total = size_t(mb ? std::atol(mb) : 1024) << 20;
      const Bytes pages = benchcorpus::DataFilePages(std::min<size_t>(total, 64 << 20));
      std::ofstream out(root + "/Base.Q7D", std::ios::binary | std::ios::app);
      for (size_t written = 0; written < total; written += pages.size())
        out.write(reinterpret_cast<const char*>(pages.data()),
                  std::streamsize(std::min(pages.size(), total - written)));
      bytes = SInt64(total);
    }
    YieldHooks().processNumber = [] { return SInt16(2); };
    YieldHooks().delayTicks = [](UInt32) {};
    HostHooks().hostCallback = TimedHost;
    BackupSlots().showProgress = [](SInt16, SInt64, SInt64) { return false; };
    BackupModule().settings = std::make_unique<BackupSettings>();
    BackupModule().settings->DestinationFolder = colon + "Backups:";
    BackupModule().settings->SetNumberEnable = false;
    ready = true;
  }
  ~BackupBenchDatabase() { platform::test::RemoveTempFolder(root); }

  // The host, timing the freeze (443) to the thaw (444); the framework's
  // own calls come negated.
  static inline std::chrono::steady_clock::time_point frozenAt;
  static inline double holdSeconds = 0;
  static void TimedHost(int32_t selector, HostParamBlock* block) {
    if (selector == 443 || selector == -443) frozenAt = std::chrono::steady_clock::now();
    plugins::HostEntryPoint(selector, block);
    if (selector == 444 || selector == -444)
      holdSeconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - frozenAt).count();
  }
};

void BM_RunBackup(benchmark::State& state) {
  static BackupBenchDatabase database;
  if (!database.ready) {
    state.SkipWithError("the database was not made");
    return;
  }
  BackupBenchDatabase::holdSeconds = 0;
  // cp as many times as the backup runs, before it, over the same files.
  constexpr int kRuns = 3;
  double cpSeconds = 0, backupSeconds = 0;
  for (int i = 0; i < kRuns; ++i) {
    const double cp = database.CopyWithCp();
    if (cp < 0) {
      state.SkipWithError("cp failed");
      return;
    }
    cpSeconds += cp;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    RunBackup();
    backupSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (BackupModule().lastResult != 0) state.SkipWithError("the backup failed");
    state.PauseTiming();
    std::filesystem::remove_all(database.root + "/Backups");
    BackupModule().settings->CurrentBackupSet = 0;
    state.ResumeTiming();
  }
  const double runs = double(std::max<SInt64>(1, state.iterations()));
  state.SetBytesProcessed(state.iterations() * database.bytes);
  state.counters["cp_ms"] = 1000 * cpSeconds / kRuns;
  state.counters["hold_ms"] = 1000 * BackupBenchDatabase::holdSeconds / runs;
  state.counters["backup_ms"] = 1000 * backupSeconds / runs;
  state.counters["hold_over_cp"] =
      (BackupBenchDatabase::holdSeconds / runs) / std::max(cpSeconds / kRuns, 1e-9);
}

BENCHMARK(BM_RunBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
