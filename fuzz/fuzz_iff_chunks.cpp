// Chunk files from a damaged or hostile form, list box or report document,
// walked to the end through both chunk interfaces of forms/layout: every
// chunk's data read through the word, byte and string calls, every group
// opened and closed. No read outside the input, no crash, no handle left
// behind, and every answer one of the format's codes. The first byte
// chooses the reader: bit 0 the stream (CIFF_File) rather than the handle
// calls, bit 1 (stream only) four bytes of the document's own before the
// IFF data; bit 2 (handle only) reads the file as layout objects instead,
// each object chunk by its own class or, when bits 3 to 6 give n > 0, by
// the class of generated kind n - 1, and every object read is copied and
// made into its record. The rest is the file.
//
// The seeds are the tests' sample file of every shape in both byte orders,
// through each reader, and a file of generated layout objects in both byte
// orders, read by chunk id and by one class; the checked-in corpus was made from them by running
// this target on an empty folder.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "forms/layout/IFFChunkFilesForTests.h"
#include "forms/layout/LayoutObjectFilesForTests.h"
#include "forms/runtime/FormRecords.h"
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
  for (bool swapped : {false, true}) {
    std::mt19937 rng(swapped ? 2 : 1);
    std::vector<std::unique_ptr<forms::LayoutObject>> objects;
    for (int kind = 0; kind < forms::test::kGeneratedKinds; ++kind)
      objects.push_back(forms::test::GeneratedLayoutObject(kind, rng));
    SInt32 err = 0;
    const std::vector<UInt8> file = forms::test::WriteLayoutObjectsFile(objects, swapped, &err);
    seeds.emplace_back(swapped ? "objects-little" : "objects-big", Tagged(4, file));
    seeds.emplace_back(swapped ? "objects-little-as-text" : "objects-big-as-subform",
                       Tagged(uint8_t(4 | ((swapped ? 8 : 11) << 3)), file));
  }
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
  if ((way & 5) == 4) {
    std::vector<std::unique_ptr<forms::LayoutObject>> objects;
    result = forms::test::ReadLayoutObjectsFile(file, &objects, (way >> 3) & 15);
    if (result == memFullErr) result = forms::kIFFOk;
    for (const auto& object : objects) {
      std::unique_ptr<forms::LayoutObject> copy(object->Clone());
      if (Handle record = object->MakeObjectRecord()) forms::DisposeObjectRecord(record);
      if (copy != nullptr)
        if (Handle record = copy->MakeObjectRecord()) forms::DisposeObjectRecord(record);
    }
  } else if (way & 1)
    result = forms::test::WalkWithStream(file, (way & 2) ? 4 : 0).first;
  else
    result = forms::test::WalkWithHandle(file).first;
  if (!IsFormatCode(result)) std::abort();
  if (platform::sim::LiveHandleCount() != handles) std::abort();
  return 0;
}
