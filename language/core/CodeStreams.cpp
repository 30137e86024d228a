/*
 * Saves field pointers and code handles to a stream and restores them. Each record puts its count
 * or size ahead of its variable part, and the readers check that number before they use it to loop
 * or allocate. Writer and reader must therefore keep the same order of words and the same swap
 * template.
 */
#include "language/core/CodeStreams.h"

#include <algorithm>
#include <vector>

#include "engine/data/base/ByteSwap.h"
#include "framework/system/VStream.h"
#include "platform/Memory.h"

namespace language {

SInt32 WriteFieldPointer(VStream* stream, const CodeToken& pointer) {
  // The clamp keeps the loop within kCodeTokenSize bytes, with subfields starting at byte 8; a
  // depth of -1 is written as 0.
  const SInt16 depth =
      std::clamp<SInt16>(TokenWord(pointer.bytes, 6), 0, SInt16((kCodeTokenSize - 8) / 2));
  stream->PutWord(TokenWord(pointer.bytes, 4));
  stream->PutWord(TokenWord(pointer.bytes, 2));
  stream->PutWord(depth);
  for (SInt16 i = 0; i < depth; ++i) stream->PutWord(TokenWord(pointer.bytes, 8 + 2 * Size(i)));
  return stream->GetError();
}

SInt32 ReadFieldPointer(VStream* stream, CodeToken* outPointer, TableStructure** outStructure,
                        SInt16* outField) {
  *outStructure = nullptr;
  *outField = 0;
  // Sets an empty field token first, so every error return leaves the outputs defined.
  MakeFieldToken(outPointer, 0, 0, nullptr, 0);
  const SInt16 table = stream->GetWord();
  const SInt16 field = stream->GetWord();
  const SInt16 depth = stream->GetWord();
  if (stream->GetError() != 0) return stream->GetError();
  if (depth < 0 || depth > kFieldPointerMaxDepth) return -1;
  SInt16 path[kFieldPointerMaxDepth] = {};
  for (SInt16 i = 0; i < depth; ++i) path[i] = stream->GetWord();
  if (stream->GetError() != 0) return stream->GetError();
  MakeFieldToken(outPointer, table, field, path, depth);
  ResolveFieldPointer(*outPointer, outStructure, outField);
  return 0;
}

SInt32 WriteHandleToStream(VStream* stream, Handle handle) {
  const SInt32 size = handle != nullptr ? SInt32(GetHandleSize(handle)) : 0;
  stream->PutLong(size);
  if (size == 0) return stream->GetError();
  if (!stream->NeedsSwap()) {
    HLock(handle);
    stream->PutData(*handle, size);
    HUnlock(handle);
    return stream->GetError();
  }
  // Swapping happens in a copy, so the caller's handle stays in host order.
  std::vector<UInt8> bytes(reinterpret_cast<const UInt8*>(*handle),
                           reinterpret_cast<const UInt8*>(*handle) + size);
  const OSErr err =
      SwapToFileOrder(kStreamedHandleTemplate, bytes.data(), 1, nullptr, SInt32(bytes.size()));
  if (err != noErr) return err;
  stream->PutData(bytes.data(), size);
  return stream->GetError();
}

SInt32 ReadHandleFromStream(VStream* stream, Handle* outHandle) {
  *outHandle = nullptr;
  const SInt32 size = stream->GetLong();
  if (stream->GetError() != 0) return stream->GetError();
  const SInt32 position = stream->GetPos();
  // Measured after the size word is consumed: a size of 20 with 12 bytes left fails before
  // NewHandle.
  const SInt64 remaining = SInt64(stream->GetSize()) - SInt64(position);
  if (size < 0 || position < 0 || SInt64(size) > remaining) return kStreamEndOfDataErr;
  Handle handle = NewHandle(size);
  if (handle == nullptr) return memFullErr;
  // Size 0 skips the read and returns an empty handle, so a nil handle that was written comes back
  // non-nil.
  if (size > 0) {
    HLock(handle);
    SInt32 count = size;
    stream->GetData(*handle, &count);
    HUnlock(handle);
    // GetData updates count, so a short read is caught even when the stream reports no error.
    if (stream->GetError() != 0 || count != size) {
      DisposeHandle(handle);
      return stream->GetError() != 0 ? stream->GetError() : SInt32(kStreamEndOfDataErr);
    }
    if (stream->NeedsSwap()) {
      const OSErr err = SwapByTemplate(kStreamedHandleTemplate, *handle, 1, nullptr, size);
      if (err != noErr) {
        DisposeHandle(handle);
        return err;
      }
    }
  }
  *outHandle = handle;
  return 0;
}

}  // namespace language
