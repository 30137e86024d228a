// The expansion of compressed BLOBs on arbitrary bytes. The first byte
// chooses what is fed: bit 0 set rewrites the chunks' checksums of their
// stored bytes first, so damaged codec streams get past the checksums and
// reach the expanders; bit 1 set also runs both raw expanders over the bytes
// after the first four, into a destination of the size the next two bytes
// give. Nothing may be read or written outside the handle, the work areas or
// the destination (the sanitizers see it in a fuzz build; the guard after
// the raw destination in every build); every answer is a length or one of
// the container's errors, and a refused container is left as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "language/commands/compression/Codecs.h"
#include "language/commands/compression/CompressedContainer.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

using namespace language::compression;

// Sets each chunk's stored-bytes checksum to what its bytes give, as far as
// the chunk headers lie inside the data.
void RefreshChecksums(std::vector<uint8_t>& c) {
  if (c.size() < 12) return;
  int64_t remaining = int32_t(platform::ReadBE32(&c[8]));
  for (size_t at = 12; remaining > 0 && c.size() - at >= 16;) {
    const int64_t stored = int32_t(platform::ReadBE32(&c[at]));
    if (stored < 0 || int64_t(c.size() - at - 16) < stored) return;
    const UInt32 sum = ChunkChecksum(&c[at + 16], SInt32(stored));
    platform::WriteBE32(&c[at + (platform::ReadBE32(&c[at + 12]) ? 8 : 4)], sum);
    at += 16 + size_t(stored);
    remaining -= kContainerChunkSize;
  }
}

void ExpandContainer(const std::vector<uint8_t>& container) {
  Handle h = NewHandle(Size(container.size()));
  if (!h) return;
  if (!container.empty()) std::memcpy(*h, container.data(), container.size());
  const SInt32 result = ExpandBlobHandle(h);
  const Size held = GetHandleSize(h);
  if (result >= 0) {
    if (held != result) std::abort();
    // What expanded compresses again (where the container allows it) and
    // comes back the same.
    std::vector<uint8_t> plain(static_cast<size_t>(held));
    if (held) std::memcpy(plain.data(), *h, size_t(held));
    const SInt16 method =
        platform::ReadBE32(&container[4]) == kLZ3aMethodTag ? kLZ3aMethod : kLZSSMethod;
    if (CompressBlobHandle(method, h) > 0) {
      if (ExpandBlobHandle(h) != result || GetHandleSize(h) != held ||
          (held && std::memcmp(*h, plain.data(), size_t(held)) != 0))
        std::abort();
    }
  } else if (result == kContainerNotCompressed || result == kContainerUnknownMethod) {
    if (held != Size(container.size()) ||
        (held && std::memcmp(*h, container.data(), container.size()) != 0))
      std::abort();
  } else if (result != kContainerDamaged && result != kContainerChunkUnexpanded &&
             result != memFullErr) {
    std::abort();
  }
  DisposeHandle(h);
}

void ExpandRaw(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const SInt32 capacity = SInt32(platform::ReadBE16(data + 2));
  constexpr size_t kGuard = 64;
  for (auto expand : {LZ3aExpand, LZSSExpand}) {
    std::vector<uint8_t> out(size_t(capacity) + kGuard, 0xA5);
    const SInt32 n = expand(data + 4, out.data(), capacity, SInt32(size - 4));
    if (n > capacity) std::abort();
    for (size_t i = size_t(capacity); i < out.size(); ++i)
      if (out[i] != 0xA5) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // 255 bytes of 'a' in the fast method's container: one compressed chunk.
  std::vector<uint8_t> seed = {1,    'C',  'm',  'p',  'x',  'L', 'Z', '3',  'a',  0,
                               0,    0,    255,  0,    0,    0,   39,  0x0B, 0x0B, 0x09,
                               0x45, 0xD2, 0x26, 0x2E, 0x8A, 0,   0,   0,    1,    0,
                               0,    0,    0,    0xF8, 0xFF, 'a', 'a', 'a'};
  for (int i = 0; i < 13; ++i) seed.insert(seed.end(), {0x0F, 0x70});
  seed.insert(seed.end(), {0xFF, 0xFF, 0x0F, 0x70});
  fuzz::SeedCorpus(argc, argv, seed);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A container of a few kilobytes may claim a length of megabytes (a
  // chunk's stream can be tiny), which the expansion allocates before it can
  // find the damage: the inputs stay small so that stays small too.
  if (size == 0 || size > (1 << 14)) return 0;
  std::vector<uint8_t> container(data + 1, data + size);
  if (data[0] & 1) RefreshChecksums(container);
  ExpandContainer(container);
  if (data[0] & 2) ExpandRaw(data + 1, size - 1);
  return 0;
}
