// The compressed form of a BLOB: a 12-byte header ('Cmpx', the method's tag,
// the uncompressed length L), then the data in chunks of 32,000 bytes (the
// last one shorter), each behind a 16-byte chunk header {stored length S,
// checksum of the chunk's bytes, checksum of the S stored bytes, 1 compressed
// or 0 stored}. All numbers are big-endian. Both operations work inside the
// caller's handle, so no second copy of the whole data is made.
#pragma once

#include "platform/MacTypes.h"

namespace language::compression {

constexpr OSType kContainerMagic = MakeOSType("Cmpx");
constexpr OSType kLZSSMethodTag = MakeOSType("LZSS");
constexpr OSType kLZ3aMethodTag = MakeOSType("LZ3a");
// The BLOB commands' method numbers; any other number means LZSS.
constexpr SInt16 kLZSSMethod = 1;
constexpr SInt16 kLZ3aMethod = 2;

constexpr SInt32 kContainerChunkSize = 32000;
constexpr SInt32 kContainerHeaderSize = 12;
constexpr SInt32 kChunkHeaderSize = 16;

// The results besides lengths and memFullErr.
enum : SInt32 {
  kContainerTooShortToCompress = -5,  // fewer than 255 bytes
  kContainerAlreadyCompressed = -6,   // the data begins with the magic
  kContainerNotCompressed = -1,       // shorter than 28 bytes or no magic
  kContainerUnknownMethod = -2,
  kContainerDamaged = -3,          // a stored checksum fails or the layout does not add up
  kContainerChunkUnexpanded = -4,  // a chunk expands to the wrong length or checksum
};

// The room every container of length uncompressed bytes fits in.
SInt64 ContainerBound(SInt64 length);

// Rotate-left-by-one of the running value XOR each big-endian word, then of
// each byte left over.
UInt32 ChunkChecksum(const void* bytes, SInt32 length);

// Replaces the handle's bytes by their container and answers its length; 0
// for no handle, -5, -6, or memFullErr with the handle unchanged.
SInt32 CompressBlobHandle(SInt16 method, Handle handle);

// Replaces a container by the bytes it holds and answers their length, or an
// error: -1, -2, a damaged layout (-3) and memFullErr for the work area leave
// the handle as it was; once it has grown, a failure leaves it at the
// uncompressed length with undefined content.
SInt32 ExpandBlobHandle(Handle handle);

// Checks and expands one chunk (its header at chunk) of length bytes into
// destination, through a work area of a chunk's size; answers 0, -3, -4, or
// memFullErr when the expander has no memory.
using RawExpander = SInt32 (*)(const void* source, void* destination, SInt32 expected,
                               SInt32 sourceLength);
SInt32 ExpandChunk(const UInt8* chunk, SInt32 length, UInt8* destination, UInt8* work,
                   RawExpander expand);

}  // namespace language::compression
