// BLOB compression against zlib in the same run: the fast method ('LZ3a')
// against deflate at level 1, the LZSS method against levels 6 and 9, each
// compressing and expanding 1 MB and 10 MB of three kinds of data. Ours run
// as the BLOB commands run them, through the container (chunks of 32,000
// bytes with their checksums, in place in a handle); zlib compresses the
// whole buffer in one call. Speeds count uncompressed bytes (bytes_per_second
// in MB/s); "ratio" is the compressed size over the original.
//
// The data: a text corpus (the repository's documentation, repeated), an
// image of data file pages (record images of a customer table laid out as
// the engine writes them: big-endian headers and numbers, short texts in
// UTF-16, free space zero) and random bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/CorpusBenchSupport.h"
#include "language/commands/compression/CompressedContainer.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

using benchcorpus::Bytes;
using benchcorpus::DataFilePages;
using benchcorpus::DocumentationText;
using benchcorpus::RandomData;
using benchcorpus::Repeated;
using language::compression::CompressBlobHandle;
using language::compression::ExpandBlobHandle;

enum Kind { kText, kDataFile, kRandom };
const char* const kKindNames[] = {"text", "datafile", "random"};

const Bytes& Input(Kind kind, size_t n) {
  static std::map<std::pair<int, size_t>, Bytes> made;
  Bytes& data = made[{kind, n}];
  if (data.empty()) {
    switch (kind) {
      case kText: data = Repeated(DocumentationText(Q7_SOURCE_DIR), n); break;
      case kDataFile: data = DataFilePages(n); break;
      case kRandom: data = RandomData(n); break;
    }
  }
  return data;
}

// Ours: the container in a handle, as COMPRESS BLOB and EXPAND BLOB run it.
Bytes ContainerOf(const Bytes& data, SInt16 method) {
  Handle h = nullptr;
  PtrToHand(data.data(), &h, Size(data.size()));
  if (CompressBlobHandle(method, h) <= 0) std::abort();
  Bytes out(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
  DisposeHandle(h);
  return out;
}

void OursCompress(benchmark::State& state, Kind kind, size_t n, SInt16 method) {
  const Bytes& data = Input(kind, n);
  Handle h = NewHandle(Size(data.size()));
  SInt32 packed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetHandleSize(h, Size(data.size()));
    std::memcpy(*h, data.data(), data.size());
    state.ResumeTiming();
    packed = CompressBlobHandle(method, h);
    if (packed <= 0) state.SkipWithError("compression failed");
  }
  DisposeHandle(h);
  state.SetBytesProcessed(SInt64(state.iterations()) * SInt64(n));
  state.counters["ratio"] = double(packed) / double(n);
}

void OursExpand(benchmark::State& state, Kind kind, size_t n, SInt16 method) {
  const Bytes container = ContainerOf(Input(kind, n), method);
  Handle h = NewHandle(Size(container.size()));
  for (auto _ : state) {
    state.PauseTiming();
    SetHandleSize(h, Size(container.size()));
    std::memcpy(*h, container.data(), container.size());
    state.ResumeTiming();
    if (ExpandBlobHandle(h) != SInt32(n)) state.SkipWithError("expansion failed");
  }
  DisposeHandle(h);
  state.SetBytesProcessed(SInt64(state.iterations()) * SInt64(n));
  state.counters["ratio"] = double(container.size()) / double(n);
}

void ZlibCompress(benchmark::State& state, Kind kind, size_t n, int level) {
  const Bytes& data = Input(kind, n);
  Bytes out(compressBound(uLong(n)));
  uLongf packed = 0;
  for (auto _ : state) {
    packed = uLongf(out.size());
    if (compress2(out.data(), &packed, data.data(), uLong(n), level) != Z_OK)
      state.SkipWithError("zlib failed");
  }
  state.SetBytesProcessed(SInt64(state.iterations()) * SInt64(n));
  state.counters["ratio"] = double(packed) / double(n);
}

void ZlibExpand(benchmark::State& state, Kind kind, size_t n, int level) {
  const Bytes& data = Input(kind, n);
  Bytes packed(compressBound(uLong(n))), out(n);
  uLongf packedLength = uLongf(packed.size());
  if (compress2(packed.data(), &packedLength, data.data(), uLong(n), level) != Z_OK) std::abort();
  for (auto _ : state) {
    uLongf length = uLongf(out.size());
    if (uncompress(out.data(), &length, packed.data(), packedLength) != Z_OK || length != n)
      state.SkipWithError("zlib failed");
  }
  state.SetBytesProcessed(SInt64(state.iterations()) * SInt64(n));
  state.counters["ratio"] = double(packedLength) / double(n);
}

// Each of ours beside the zlib levels it is compared with.
void RegisterAll() {
  using language::compression::kLZ3aMethod;
  using language::compression::kLZSSMethod;
  struct Side {
    const char* name;
    SInt16 method;
    std::vector<int> levels;
  };
  const Side sides[] = {{"LZ3a", kLZ3aMethod, {1}}, {"LZSS", kLZSSMethod, {6, 9}}};
  for (size_t n : {size_t(1) << 20, size_t(10) << 20}) {
    const std::string size = std::to_string(n >> 20) + "MB";
    for (Kind kind : {kText, kDataFile, kRandom}) {
      const std::string what = std::string(kKindNames[kind]) + "/" + size;
      for (const Side& side : sides) {
        benchmark::RegisterBenchmark((std::string("compress/") + side.name + "/" + what).c_str(),
                                     OursCompress, kind, n, side.method)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("expand/") + side.name + "/" + what).c_str(),
                                     OursExpand, kind, n, side.method)
            ->Unit(benchmark::kMillisecond);
        for (int level : side.levels) {
          const std::string zlib = "zlib-" + std::to_string(level) + "/" + what;
          benchmark::RegisterBenchmark(("compress/" + zlib).c_str(), ZlibCompress, kind, n, level)
              ->Unit(benchmark::kMillisecond);
          benchmark::RegisterBenchmark(("expand/" + zlib).c_str(), ZlibExpand, kind, n, level)
              ->Unit(benchmark::kMillisecond);
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
