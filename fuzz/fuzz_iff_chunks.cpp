// Chunk files from a damaged or hostile form, list box or report document,
// walked to the end through both chunk interfaces of forms/layout: every
// chunk's data read through the word, byte and string calls, every group
// opened and closed. No read outside the input, no crash, no handle left
// behind, and every answer one of the format's codes. The first byte
// chooses the reader: bit 0 the stream (CIFF_File) rather than the handle
// calls, bit 1 (stream only) four bytes of the document's own before the
// IFF data; the bits above are left for the readers of the layout objects'
// chunks. The rest is the file.
//
// The seeds are the tests' sample file of every shape in both byte orders,
// through each reader; the checked-in corpus was made from them by running
// this target on an empty folder.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "forms/layout/IFFChunkFilesForTests.h"
#include "framework/core/FrameworkTestFixture.h"
#include "platform/Memory.h"

namespace {

std::vector<uint8_t> Tagged(uint8_t way, const std::vector<UInt8>& file) {
  std::vector<uint8_t> out{way};
  if (way & 2) out.insert(out.end(), {0x80, 0x1A, 0x00, 0x02});
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

fuzz::NamedSeeds Seeds() {
  using forms::test::SampleChunkFile;
  fuzz::NamedSeeds seeds;
  seeds.emplace_back("handle-big", Tagged(0, SampleChunkFile(false).b));
  seeds.emplace_back("handle-little", Tagged(0, SampleChunkFile(true).b));
  seeds.emplace_back("stream-big", Tagged(1, SampleChunkFile(false).b));
  seeds.emplace_back("stream-little-prefixed", Tagged(3, SampleChunkFile(true).b));
  return seeds;
}

// Strings and streams need the framework; started once, on the first input
// (the replay main calls no initializer).
void StartFramework() {
  static const bool started = [] {
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    return InitFramework(&FakeHost::Callback, 0) == noErr;
  }();
  if (!started) std::abort();
}

bool IsFormatCode(SInt32 result) {
  return result == forms::kIFFOk || result == forms::kIFFNotIFF || result == forms::kIFFDamaged ||
         result == forms::kIFFPastChunk || result == forms::kIFFStreamFailure;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::SeedCorpusWith(argc, argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  StartFramework();
  const uint8_t way = data[0];
  const std::vector<UInt8> file(data + 1, data + size);
  const SInt32 handles = platform::sim::LiveHandleCount();
  SInt32 result;
  if (way & 1)
    result = forms::test::WalkWithStream(file, (way & 2) ? 4 : 0).first;
  else
    result = forms::test::WalkWithHandle(file).first;
  if (!IsFormatCode(result)) std::abort();
  if (platform::sim::LiveHandleCount() != handles) std::abort();
  return 0;
}
