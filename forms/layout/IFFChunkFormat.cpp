/*
 * Writes and reads nested, size-prefixed chunks through an IFFByteStore while an IFFGroupContext
 * keeps the books. A writer pushes a chunk, writes its data and pops it; a reader asks for the
 * next chunk and then reads or skips within it. Groups are handled by filling a second context
 * from the parent's open chunk, working in that one, and handing its position back before the
 * parent goes on. The store and the context's position must advance together, since bounds are
 * judged from the context alone.
 */
#include "forms/layout/IFFChunkFormat.h"

#include <cstring>
#include <vector>

#include "platform/Endian.h"

namespace forms {

namespace {

// The choice rests on the swap flag alone. A nested context copies that flag from its parent, so
// one file keeps one order at every level.
platform::ByteOrder OrderOf(const IFFGroupContext* context) {
  return IFFSwapped(context) ? platform::kLittleEndianOrder : platform::kBigEndianOrder;
}

// The 8-byte header a writer puts out, in the context's order.
void EncodeChunkHeader(const IFFGroupContext* context, SInt32 id, SInt32 size, UInt8 out[8]) {
  platform::Write32(out, UInt32(id), OrderOf(context));
  platform::Write32(out + 4, UInt32(size), OrderOf(context));
}

// The header parser: id and size in the context's order. At the top a
// reversed group id says the whole file lies least significant byte first;
// any other top id is no chunk file (-4).
SInt32 ParseChunkHeader(const UInt8 bytes[8], IFFGroupContext* context) {
  SInt32 id = SInt32(platform::Read32(bytes, OrderOf(context)));
  SInt32 size = SInt32(platform::Read32(bytes + 4, OrderOf(context)));
  if (context->parent == nullptr) {
    // FORM stored in reverse reads here as 0x4D524F46 and turns back into 0x464F524D. Its size
    // must turn with it: bytes 10 00 00 00 mean 16, not 0x10000000. Once the flag is set, OrderOf
    // reads later headers the right way round, so this branch is not taken again.
    if (!IFFSwapped(context) && IFFIsTopGroupId(SInt32(platform::Swap32(UInt32(id))))) {
      context->swap = 1;
      id = SInt32(platform::Swap32(UInt32(id)));
      size = SInt32(platform::Swap32(UInt32(size)));
    }
    if (!IFFIsTopGroupId(id)) id = kIFFNotIFF;
  }
  context->chunkSize = size;
  return id;
}

// The size clipper: a chunk never reaches past its context. A size that is
// negative (the pending size included: a finished file never holds it) or
// passes what remains after the header is cut to what remains, and the
// chunk is reported damaged.
SInt32 ClipChunk(IFFGroupContext* context, SInt32 id, SInt64 remaining) {
  if (id == kIFFNotIFF) return id;
  // The 8 header bytes are already part of remaining. With 20 bytes remaining, room is 12: a size
  // of 12 passes, a size of 40 becomes 12.
  const SInt64 room = remaining - 8;
  // Ids and result codes share one return value, told apart by sign, so an id of zero or below
  // cannot be handed on as an id.
  if (id <= 0) id = kIFFDamaged;
  if (context->chunkSize < 0 || context->chunkSize > room) {
    context->chunkSize = SInt32(room);
    id = kIFFDamaged;
  }
  return id;
}

// Counts the context itself, so a top context has depth 1. The walk gives up one step past
// kIFFMaxGroupDepth, which is enough for the caller's comparison and bounds the cost on a long
// chain.
SInt32 GroupDepth(const IFFGroupContext* context) {
  SInt32 depth = 0;
  for (; context != nullptr && depth <= kIFFMaxGroupDepth; context = context->parent) ++depth;
  return depth;
}

}  // namespace

bool IFFIsTopGroupId(SInt32 id) { return id == kIFFFormId || id == kIFFListId || id == kIFFCatId; }

bool IFFIsGroupId(SInt32 id) { return IFFIsTopGroupId(id) || id == kIFFPropId; }

SInt32 IFFCorePushChunk(IFFByteStore& store, IFFGroupContext* context, SInt32 id, SInt32 size) {
  // A chunk still open must be popped first, for a context tracks just one at a time.
  if (context->chunkId != 0 || id <= 0) return kIFFMisuse;
  // One top chunk per file, and it is a group.
  if (context->parent == nullptr && (!IFFIsTopGroupId(id) || context->position != 0))
    return kIFFMisuse;
  if (size < 0 && size != kIFFPendingSize) return kIFFMisuse;
  if (context->bound != kIFFPendingSize) {
    // The pad byte is not counted here. It still fits, because nested contexts start and end on
    // even positions: an odd size that fits under an even bound leaves at least one byte over.
    const SInt64 need = SInt64(context->position) + 8 + (size == kIFFPendingSize ? 0 : size);
    if (need > context->bound) return kIFFMisuse;
  }
  context->chunkId = id;
  context->chunkSize = size;
  // Counts data only. The 8 header bytes go into position but not here, so this number can later
  // serve as the chunk's size.
  context->bytesSoFar = 0;
  UInt8 header[8];
  EncodeChunkHeader(context, id, size, header);
  if (store.Write(header, 8) != 0) return kIFFStreamFailure;
  context->position += 8;
  return kIFFOk;
}

SInt32 IFFCoreWriteBytes(IFFByteStore& store, IFFGroupContext* context, const void* data,
                         SInt32 count) {
  if (context->chunkId <= 0 || count < 0) return kIFFMisuse;
  if (context->bound != kIFFPendingSize && SInt64(context->position) + count > context->bound)
    return kIFFMisuse;
  // A declared size is a promise: more data than it allows is refused before any byte goes out.
  // The sums are made in 64 bits so that a large count cannot wrap past the test.
  if (context->chunkSize != kIFFPendingSize &&
      SInt64(context->bytesSoFar) + count > context->chunkSize)
    return kIFFMisuse;
  if (SInt64(context->position) + count > INT32_MAX - 8) return kIFFMisuse;
  if (count == 0) return kIFFOk;
  if (store.Write(data, count) != 0) return kIFFStreamFailure;
  context->position += count;
  context->bytesSoFar += count;
  return kIFFOk;
}

SInt32 IFFCoreWriteWords(IFFByteStore& store, IFFGroupContext* context, const void* data,
                         SInt32 byteCount, SInt32 wordSize) {
  // The negative and zero counts go straight on, so that IFFCoreWriteBytes judges them and no
  // vector is built from a reversed range.
  if (!IFFSwapped(context) || byteCount <= 0)
    return IFFCoreWriteBytes(store, context, data, byteCount);
  // The caller's data is const, so the words are turned in a copy. The count is in bytes: 12 bytes
  // with wordSize 4 are three words.
  std::vector<UInt8> swapped(static_cast<const UInt8*>(data),
                             static_cast<const UInt8*>(data) + byteCount);
  const std::size_t words = std::size_t(byteCount / wordSize);
  if (wordSize == 2)
    platform::Swap16InBuffer(swapped.data(), words);
  else
    platform::Swap32InBuffer(swapped.data(), words);
  return IFFCoreWriteBytes(store, context, swapped.data(), byteCount);
}

SInt32 IFFCorePopChunk(IFFByteStore& store, IFFGroupContext* context) {
  if (context->chunkId <= 0) return kIFFMisuse;
  if (context->chunkSize == kIFFPendingSize) {
    UInt8 size[4];
    platform::Write32(size, UInt32(context->bytesSoFar), OrderOf(context));
    // The size field lies just before the data. After 5 data bytes the store goes back 9, writes 4
    // and goes forward 5, ending where it began; position therefore stays as it is.
    if (store.Move(-(context->bytesSoFar + 4)) != 0 || store.Write(size, 4) != 0 ||
        store.Move(context->bytesSoFar) != 0)
      return kIFFStreamFailure;
  } else if (context->chunkSize != context->bytesSoFar) {
    return kIFFMisuse;
  }
  // The pad byte keeps the next header on an even position. It is written after the size is
  // settled and is not part of it: 5 data bytes store size 5 but take 6.
  if (context->bytesSoFar & 1) {
    const UInt8 pad = 0;
    if (store.Write(&pad, 1) != 0) return kIFFStreamFailure;
    context->position += 1;
  }
  context->chunkId = 0;
  context->chunkSize = 0;
  context->bytesSoFar = 0;
  return kIFFOk;
}

SInt32 IFFCoreOpenWriteGroup(IFFGroupContext* parent, IFFGroupContext* nested) {
  *nested = IFFGroupContext{};
  nested->parent = parent;
  nested->clientFrame = parent->clientFrame;
  nested->file = parent->file;
  nested->position = parent->position;
  nested->bound = parent->bound;
  nested->swap = parent->swap;
  if (parent->chunkSize != kIFFPendingSize) {
    // The end of the parent's chunk, from what is still unwritten. A FORM of size 20 at the start
    // of a file stands at position 12 after its type, with 4 bytes so far, so end is 12 + 20 - 4 =
    // 28. The tighter of this and the parent's own bound wins.
    const SInt64 end = SInt64(parent->position) + parent->chunkSize - parent->bytesSoFar;
    if (parent->bound == kIFFPendingSize || parent->bound > end) nested->bound = SInt32(end);
  }
  if (parent->chunkId <= 0 || (nested->position & 1) ||
      (nested->bound != kIFFPendingSize && (nested->bound & 1)))
    return kIFFMisuse;
  return kIFFOk;
}

void IFFCoreHandBack(IFFGroupContext* nested) {
  IFFGroupContext* parent = nested->parent;
  if (parent == nullptr) return;
  // The parent's position has stood still while nested worked, so the difference is what nested
  // passed, headers and pad bytes included. It must be taken before the parent's position is
  // overwritten.
  parent->bytesSoFar += nested->position - parent->position;
  parent->position = nested->position;
}

SInt32 IFFCoreOpenGroupReader(IFFGroupContext* parent, IFFGroupContext* nested) {
  *nested = IFFGroupContext{};
  nested->parent = parent;
  nested->clientFrame = parent->clientFrame;
  nested->file = parent->file;
  nested->position = parent->position;
  nested->swap = parent->swap;
  const SInt64 bound = SInt64(parent->position) + parent->chunkSize - parent->bytesSoFar;
  // An odd bound is refused along with one outside the parent. GroupDepth counts nested too, as
  // its parent link is already set.
  if (bound > parent->bound || bound < parent->position || (bound & 1) ||
      GroupDepth(nested) > kIFFMaxGroupDepth) {
    // An empty level: a caller that reads on regardless finds nothing.
    nested->bound = nested->position;
    return kIFFDamaged;
  }
  nested->bound = SInt32(bound);
  return kIFFOk;
}

SInt32 IFFCoreNextChunk(IFFByteStore& store, IFFGroupContext* context) {
  // The rest of the current chunk and its pad byte, never past the bound.
  SInt64 skip = IFFPaddedSize(context->chunkSize) - context->bytesSoFar;
  if (context->chunkId != 0 && skip < 0) return context->chunkId = kIFFMisuse;
  if (skip > SInt64(context->bound) - context->position)
    skip = SInt64(context->bound) - context->position;
  if (skip > 0) {
    if (store.Move(SInt32(skip)) != 0) return context->chunkId = kIFFDamaged;
    context->position += SInt32(skip);
  }
  // Set ahead of the checks below so that the context no longer names the chunk just left.
  context->chunkId = kIFFDamaged;
  context->subtype = 0;
  context->bytesSoFar = 0;
  const SInt64 remaining = SInt64(context->bound) - context->position;
  if (remaining <= 0) {
    context->chunkSize = 0;
    return context->chunkId = remaining == 0 ? kIFFEndOfContext : kIFFDamaged;
  }
  if (remaining < 8) {
    // The stray bytes become the damaged chunk's size. A caller that goes on after the failure
    // then skips them and reaches the bound, where the answer is kIFFEndOfContext.
    context->chunkSize = SInt32(remaining);
    return context->chunkId = kIFFDamaged;
  }
  UInt8 header[8];
  SInt32 got = 0;
  if (store.Read(header, 8, &got) != 0) {
    context->chunkSize = 0;
    return context->chunkId = kIFFStreamFailure;
  }
  if (got != 8) {
    context->chunkSize = 0;
    return context->chunkId = kIFFDamaged;
  }
  SInt32 id = ParseChunkHeader(header, context);
  context->position += 8;
  // Takes remaining as measured before the header was read, which is why ClipChunk subtracts the 8
  // bytes itself.
  id = ClipChunk(context, id, remaining);
  context->chunkId = id;
  // A clipped group comes back as kIFFDamaged and so does not get here. For a sound one the type
  // is read as chunk data, leaving 4 bytes so far, and a nested reader starts right behind it.
  if (IFFIsGroupId(id)) {
    UInt8 type[4];
    const SInt32 read = IFFCoreReadWords(store, context, type, 4, 4);
    if (read != kIFFOk) return context->chunkId = read;
    // IFFCoreReadWords has already turned a swapped file's type, so one big-endian read serves
    // both orders.
    context->subtype = SInt32(platform::ReadBE32(type));
  }
  return id;
}

SInt32 IFFCoreReadBytes(IFFByteStore& store, IFFGroupContext* context, void* buffer, SInt32 count) {
  if (count < 0) return kIFFMisuse;
  // Tested before the store is touched: a request that is too long reads nothing and leaves the
  // position as it was, so a smaller one can follow.
  if (count > IFFChunkBytesLeft(context)) return kIFFPastChunk;
  if (count == 0) return kIFFOk;
  SInt32 got = 0;
  if (store.Read(buffer, count, &got) != 0) return kIFFStreamFailure;
  if (got != count) return kIFFDamaged;
  context->position += count;
  context->bytesSoFar += count;
  return kIFFOk;
}

SInt32 IFFCoreReadWords(IFFByteStore& store, IFFGroupContext* context, void* buffer,
                        SInt32 byteCount, SInt32 wordSize) {
  const SInt32 result = IFFCoreReadBytes(store, context, buffer, byteCount);
  if (result != kIFFOk || !IFFSwapped(context)) return result;
  const std::size_t words = std::size_t(byteCount / wordSize);
  if (wordSize == 2)
    platform::Swap16InBuffer(buffer, words);
  else
    platform::Swap32InBuffer(buffer, words);
  return kIFFOk;
}

SInt32 IFFCoreSkipBytes(IFFByteStore& store, IFFGroupContext* context, SInt32 count) {
  // A negative count is ignored here, whereas IFFCoreReadBytes answers kIFFMisuse to one. The pad
  // byte lies outside the chunk's size and is left for IFFCoreNextChunk.
  if (count <= 0) return kIFFOk;
  if (count > IFFChunkBytesLeft(context)) return kIFFPastChunk;
  if (store.Move(count) != 0) return kIFFDamaged;
  context->position += count;
  context->bytesSoFar += count;
  return kIFFOk;
}

}  // namespace forms
