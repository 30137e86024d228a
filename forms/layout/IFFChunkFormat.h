// IFFChunkFormat: the one implementation of the chunk format behind both
// interfaces, IFFFile.h (a handle) and CIFF_File.h (a framework stream):
// the header parser, the size clipper, the padding rule, and the context
// rules of pushing, popping, nesting and reading. Each interface supplies
// its bytes through an IFFByteStore and keeps its own calling shape.
//
// Invariants the rules keep, so that no reader passes its bytes: a reader
// context's bound never passes its parent's (the top one's is the stream's
// end), a chunk's size is clipped to what its context has left before any
// data is read, and every skip stops at the context's bound.
#pragma once

#include "forms/layout/IFFFile.h"
#include "platform/MacTypes.h"

namespace forms {

// The bytes under a chain of contexts, from the position the contexts
// count; each call answers 0 or a non-zero failure.
class IFFByteStore {
 public:
  virtual ~IFFByteStore() = default;
  // Up to count bytes; *got says how many came.
  virtual SInt32 Read(void* buffer, SInt32 count, SInt32* got) = 0;
  virtual SInt32 Write(const void* data, SInt32 count) = 0;
  virtual SInt32 Move(SInt32 delta) = 0;
};

// Group readers refuse to nest deeper than this (-9): each level costs its
// reader's stack, and a hostile file of a few kilobytes could nest for ever.
constexpr SInt32 kIFFMaxGroupDepth = 512;

// FORM, LIST, CAT or PROP.
bool IFFIsGroupId(SInt32 id);
// FORM, LIST or CAT: what may stand at the top.
bool IFFIsTopGroupId(SInt32 id);
// The bytes a chunk's data takes with its pad byte.
constexpr SInt64 IFFPaddedSize(SInt64 size) { return size + (size & 1); }

// The order a context's numbers lie in.
inline bool IFFSwapped(const IFFGroupContext* context) { return context->swap != 0; }

// ---- Shared rules (the calls of IFFFile.h and CIFF_File.h answer these).
SInt32 IFFCorePushChunk(IFFByteStore& store, IFFGroupContext* context, SInt32 id, SInt32 size);
SInt32 IFFCoreWriteBytes(IFFByteStore& store, IFFGroupContext* context, const void* data,
                         SInt32 count);
// data holds words of wordSize bytes most significant byte first; they go
// out in the context's order.
SInt32 IFFCoreWriteWords(IFFByteStore& store, IFFGroupContext* context, const void* data,
                         SInt32 byteCount, SInt32 wordSize);
SInt32 IFFCorePopChunk(IFFByteStore& store, IFFGroupContext* context);
// Fills nested inside parent's open chunk (whatever the answer).
SInt32 IFFCoreOpenWriteGroup(IFFGroupContext* parent, IFFGroupContext* nested);
// Hands nested's position to its parent (the parent's bytes so far grow by
// what nested passed); nothing without a parent.
void IFFCoreHandBack(IFFGroupContext* nested);
SInt32 IFFCoreOpenGroupReader(IFFGroupContext* parent, IFFGroupContext* nested);
SInt32 IFFCoreNextChunk(IFFByteStore& store, IFFGroupContext* context);
SInt32 IFFCoreReadBytes(IFFByteStore& store, IFFGroupContext* context, void* buffer, SInt32 count);
// As IFFCoreReadBytes, then words of a swapped file turned most
// significant byte first.
SInt32 IFFCoreReadWords(IFFByteStore& store, IFFGroupContext* context, void* buffer,
                        SInt32 byteCount, SInt32 wordSize);
SInt32 IFFCoreSkipBytes(IFFByteStore& store, IFFGroupContext* context, SInt32 count);
// The bytes left in the open chunk.
inline SInt64 IFFChunkBytesLeft(const IFFGroupContext* context) {
  return SInt64(context->chunkSize) - context->bytesSoFar;
}

}  // namespace forms
