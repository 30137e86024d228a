#include "language/commands/compression/CompressedContainer.h"

#include <algorithm>
#include <limits>

#include "language/commands/compression/Codecs.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace language::compression {
namespace {

using RawCompressor = SInt32 (*)(const void* source, void* destination, SInt32 length);

// Compression writes a chunk's stream into an area of twice the chunk (both
// codecs may write past the input's length before they give up).
constexpr Size kCompressWorkSize = 2 * kContainerChunkSize;

inline UInt32 RotateLeftOne(UInt32 v) { return (v << 1) | (v >> 31); }

void WriteChunkHeader(UInt8* at, SInt32 stored, UInt32 sum, UInt32 storedSum, bool compressed) {
  platform::WriteBE32(at, UInt32(stored));
  platform::WriteBE32(at + 4, sum);
  platform::WriteBE32(at + 8, storedSum);
  platform::WriteBE32(at + 12, compressed ? 1 : 0);
}

SInt32 ChunkLength(SInt64 remaining) {
  return SInt32(std::min<SInt64>(remaining, kContainerChunkSize));
}

// Walks the chunk headers of a container of bytes length holding
// uncompressed bytes and answers the bytes the chunks take (header
// included), or -1 when they do not add up: a chunk past the data, a
// negative stored length, a stored chunk whose length is not the chunk's, or
// one that stores more than its chunk holds (which the expansion's in-place
// layout could not take).
SInt64 ContainerExtent(const UInt8* bytes, SInt64 length, SInt64 uncompressed) {
  SInt64 at = kContainerHeaderSize;
  for (SInt64 remaining = uncompressed; remaining > 0;) {
    const SInt32 n = ChunkLength(remaining);
    if (length - at < kChunkHeaderSize) return -1;
    const SInt32 stored = SInt32(platform::ReadBE32(bytes + at));
    const UInt32 flag = platform::ReadBE32(bytes + at + 12);
    if (stored < 0 || stored > n || flag > 1 || (flag == 0 && stored != n)) return -1;
    at += kChunkHeaderSize;
    if (length - at < stored) return -1;
    at += stored;
    remaining -= n;
  }
  return at;
}

}  // namespace

SInt64 ContainerBound(SInt64 length) {
  return length + kChunkHeaderSize * (length / kContainerChunkSize) + kContainerHeaderSize +
         kChunkHeaderSize;
}

UInt32 ChunkChecksum(const void* bytes, SInt32 length) {
  const auto* p = static_cast<const UInt8*>(bytes);
  UInt32 sum = 0;
  SInt32 i = 0;
  for (; length - i >= 4; i += 4) sum = RotateLeftOne(sum ^ platform::ReadBE32(p + i));
  for (; i < length; ++i) sum = RotateLeftOne(sum ^ p[i]);
  return sum;
}

SInt32 CompressBlobHandle(SInt16 method, Handle handle) {
  const bool lz3a = method == kLZ3aMethod;
  const RawCompressor compress = lz3a ? LZ3aCompress : LZSSCompress;
  if (!handle) return 0;
  const SInt64 length = GetHandleSize(handle);
  if (length < 255) return kContainerTooShortToCompress;
  if (platform::ReadBE32(*handle) == kContainerMagic) return kContainerAlreadyCompressed;

  Ptr work = NewPtr(kCompressWorkSize);
  if (!work) return memFullErr;
  const SInt64 bound = ContainerBound(length);
  if (bound > std::numeric_limits<Size>::max()) {
    DisposePtr(work);
    return memFullErr;
  }
  SetHandleSize(handle, Size(bound));
  if (MemError() != noErr) {
    DisposePtr(work);
    return memFullErr;
  }

  // The container is written over the data it is made from. The data first
  // moves up by the header and room for every chunk header, so the output,
  // which grows by 16 bytes at most for each chunk, never reaches the bytes
  // still to read, and no chunk needs the rest of the data moved again.
  auto* base = reinterpret_cast<UInt8*>(*handle);
  const SInt64 chunks = (length + kContainerChunkSize - 1) / kContainerChunkSize;
  SInt64 source = kContainerHeaderSize + kChunkHeaderSize * chunks;
  SInt64 destination = kContainerHeaderSize;
  BlockMove(base, base + source, Size(length));
  platform::WriteBE32(base, kContainerMagic);
  platform::WriteBE32(base + 4, lz3a ? kLZ3aMethodTag : kLZSSMethodTag);
  platform::WriteBE32(base + 8, UInt32(length));
  for (SInt64 remaining = length; remaining > 0; remaining -= kContainerChunkSize) {
    const SInt32 n = ChunkLength(remaining);
    const UInt32 sum = ChunkChecksum(base + source, n);
    const SInt32 packed = compress(base + source, work, n);
    base = reinterpret_cast<UInt8*>(*handle);
    if (packed >= 0 && packed + kChunkHeaderSize <= n) {
      BlockMoveData(work, base + destination + kChunkHeaderSize, packed);
      WriteChunkHeader(base + destination, packed, sum, ChunkChecksum(work, packed), true);
      destination += kChunkHeaderSize + packed;
    } else {
      BlockMove(base + source, base + destination + kChunkHeaderSize, n);
      WriteChunkHeader(base + destination, n, sum, sum, false);
      destination += kChunkHeaderSize + n;
    }
    source += n;
  }
  DisposePtr(work);
  SetHandleSize(handle, Size(destination));
  return SInt32(destination);
}

SInt32 ExpandChunk(const UInt8* chunk, SInt32 length, UInt8* destination, UInt8* work,
                   RawExpander expand) {
  const SInt32 stored = SInt32(platform::ReadBE32(chunk));
  const UInt32 sum = platform::ReadBE32(chunk + 4);
  const UInt32 storedSum = platform::ReadBE32(chunk + 8);
  const bool compressed = platform::ReadBE32(chunk + 12) != 0;
  const UInt8* bytes = chunk + kChunkHeaderSize;
  if (ChunkChecksum(bytes, stored) != (compressed ? storedSum : sum)) return kContainerDamaged;
  if (!compressed) {
    BlockMove(bytes, destination, stored);
    return noErr;
  }
  const SInt32 produced = expand(bytes, work, length, stored);
  if (produced == memFullErr) return memFullErr;
  if (produced != length || ChunkChecksum(work, length) != sum) return kContainerChunkUnexpanded;
  BlockMoveData(work, destination, length);
  return noErr;
}

SInt32 ExpandBlobHandle(Handle handle) {
  if (!handle) return kContainerNotCompressed;
  const SInt64 held = GetHandleSize(handle);
  const auto* header = reinterpret_cast<const UInt8*>(*handle);
  if (held < kContainerHeaderSize + kChunkHeaderSize ||
      platform::ReadBE32(header) != kContainerMagic)
    return kContainerNotCompressed;
  const OSType tag = platform::ReadBE32(header + 4);
  if (tag != kLZSSMethodTag && tag != kLZ3aMethodTag) return kContainerUnknownMethod;
  const RawExpander expand = tag == kLZ3aMethodTag ? LZ3aExpand : LZSSExpand;
  const SInt32 length = SInt32(platform::ReadBE32(header + 8));
  // A layout that does not add up is refused before anything changes; only
  // the checksums are left to find once the handle has grown.
  if (length < 0) return kContainerDamaged;
  const SInt64 extent = ContainerExtent(header, held, length);
  if (extent < 0) return kContainerDamaged;

  Ptr work = NewPtr(kContainerChunkSize);
  if (!work) return memFullErr;
  // The container moves to the end of a handle of the bound's size: the
  // bytes expanded from the front never reach the chunks still to read.
  const SInt64 bound = ContainerBound(length);
  SInt32 result = length;
  if (bound > std::numeric_limits<Size>::max()) {
    result = memFullErr;
  } else {
    SetHandleSize(handle, Size(bound));
    if (MemError() != noErr) result = memFullErr;
  }
  if (result == length) {
    auto* base = reinterpret_cast<UInt8*>(*handle);
    BlockMove(base, base + (bound - extent), Size(extent));
    SInt64 source = bound - extent + kContainerHeaderSize, destination = 0;
    for (SInt64 remaining = length; remaining > 0;) {
      const SInt32 n = ChunkLength(remaining);
      // Read before expanding: a stored chunk's bytes may land on its header.
      const SInt64 next = source + kChunkHeaderSize + SInt32(platform::ReadBE32(base + source));
      const SInt32 err =
          ExpandChunk(base + source, n, base + destination, reinterpret_cast<UInt8*>(work), expand);
      if (err != noErr) {
        result = err;
        break;
      }
      source = next;
      destination += n;
      remaining -= n;
    }
  }
  DisposePtr(work);
  SetHandleSize(handle, length);
  return result;
}

}  // namespace language::compression
