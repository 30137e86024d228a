// Fetching the items of a 'STR#' list in order, as menus and lists are
// filled: the cached GetIndStringText against the Resource Manager's own
// GetIndString, which walks the list from its start for every item.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/system/StringLists.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

constexpr SInt16 kListID = 500;

// A resource file with one list of n items, open as the current file.
class ListFile {
 public:
  explicit ListFile(int n) {
    char tmpl[] = "/tmp/q7bench-XXXXXX";
    close(mkstemp(tmpl));
    unlink(tmpl);
    path_ = tmpl;
    if (platform::CreateResFileAtPath(path_) != noErr) {
      std::fprintf(stderr, "string_list_bench: cannot create %s\n", path_.c_str());
      std::exit(1);
    }
    ref_ = platform::OpenResFileAtPath(path_, fsRdWrPerm);
    std::string data{char(n >> 8), char(n)};
    for (int i = 0; i < n; ++i) {
      std::string item = "Item number " + std::to_string(i + 1);
      data += char(item.size()) + item;
    }
    Handle h = nullptr;
    PtrToHand(data.data(), &h, Size(data.size()));
    AddResource(h, MakeOSType("STR#"), kListID, nullptr);
    UpdateResFile(ref_);
  }
  ~ListFile() {
    CloseResFile(ref_);
    unlink(path_.c_str());
  }

 private:
  std::string path_;
  SInt16 ref_;
};

void BM_CachedInOrder(benchmark::State& state) {
  const int n = int(state.range(0));
  ListFile file(n);
  Str255 s;
  for (auto _ : state) {
    for (int i = 1; i <= n; ++i) GetIndStringText(s, kListID, SInt16(i));
    benchmark::DoNotOptimize(s[0]);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CachedInOrder)->Arg(50)->Arg(500);

void BM_UncachedInOrder(benchmark::State& state) {
  const int n = int(state.range(0));
  ListFile file(n);
  Str255 s;
  for (auto _ : state) {
    for (int i = 1; i <= n; ++i) GetIndString(s, kListID, SInt16(i));
    benchmark::DoNotOptimize(s[0]);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UncachedInOrder)->Arg(50)->Arg(500);

}  // namespace
