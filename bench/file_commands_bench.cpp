// The file commands against the standard library in the same run: COPY
// DOCUMENT (541) of a 100 MB document against std::filesystem::copy_file,
// bare and followed by the fsync of the file and its folder that our copy
// does before it answers, and GET DOCUMENT LIST (474) of a folder of 10,000
// documents against a std::filesystem::directory_iterator walk that keeps
// the documents' names and sorts them as ours does. The scratch folder lies
// under $TMPDIR (or /tmp) and is removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "language/commands/FileCopyCommands.h"
#include "language/commands/FolderCommands.h"
#include "language/core/CommandDispatcher.h"
#include "platform/Files.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kDocumentBytes = 100u << 20;
constexpr int kDocuments = 10000;

const std::string& Scratch() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/q7filebench.XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    fs::create_directory(pattern + "/Many");
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 131 + 7);
    std::ofstream big(pattern + "/big.dat", std::ios::binary);
    for (size_t written = 0; written < kDocumentBytes; written += block.size()) big << block;
    for (int i = 0; i < kDocuments; ++i)
      std::ofstream(pattern + "/Many/doc" + std::to_string(i) + ".txt") << i;
    for (int i = 0; i < 20; ++i) fs::create_directory(pattern + "/Many/sub" + std::to_string(i));
    // The copies never yield to other processes here.
    language::CommandDispatchSeams().yieldIfSliceExpired = [] {};
    return pattern;
  }();
  return folder;
}

void Fsync(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

void BM_CopyDocument(benchmark::State& state) {
  const std::string from = Scratch() + "/big.dat", to = Scratch() + "/copy.dat";
  for (auto _ : state) {
    bool same = false;
    if (language::commands::CopyDocument(from, to, false, &same) != noErr) {
      state.SkipWithError("the copy failed");
      break;
    }
  }
  state.SetBytesProcessed(SInt64(state.iterations()) * SInt64(kDocumentBytes));
}
BENCHMARK(BM_CopyDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StdCopyFile(benchmark::State& state) {
  const std::string from = Scratch() + "/big.dat", to = Scratch() + "/copy.dat";
  const bool durable = state.range(0) != 0;
  for (auto _ : state) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    if (durable) {
      Fsync(to);
      Fsync(Scratch());
    }
  }
  state.SetBytesProcessed(SInt64(state.iterations()) * SInt64(kDocumentBytes));
}
BENCHMARK(BM_StdCopyFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListDocuments(benchmark::State& state) {
  const FSRef folder{Scratch() + "/Many"};
  for (auto _ : state) {
    std::vector<std::string> names;
    if (language::commands::ListFolderNames(folder, false, &names) != noErr ||
        names.size() != size_t(kDocuments)) {
      state.SkipWithError("the listing failed");
      break;
    }
    benchmark::DoNotOptimize(names.data());
  }
}
BENCHMARK(BM_ListDocuments)->Unit(benchmark::kMillisecond);

void BM_StdDirectoryIterator(benchmark::State& state) {
  const std::string folder = Scratch() + "/Many";
  for (auto _ : state) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
      if (!e.is_directory()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    benchmark::DoNotOptimize(names.data());
  }
}
BENCHMARK(BM_StdDirectoryIterator)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Scratch());
  return 0;
}
