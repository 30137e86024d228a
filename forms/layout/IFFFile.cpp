// The chunk calls over a handle. The stream object holds offsets only, never
// an address inside the handle: the block may move at any resize, so every
// copy goes through *handle at the moment of the copy. A read-only stream
// over bytes (IFFOpenBytes) keeps their address: its caller holds them still.
#include "forms/layout/IFFFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "forms/layout/IFFChunkFormat.h"
#include "framework/core/VString.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace forms {

namespace {

// Growth beyond the need, so that a writer of many small chunks resizes
// the handle now and then rather than at every chunk.
constexpr SInt32 kIFFGrowthSlack = 4000;

// Lets the shared rules run over an IFFFile. It keeps no position of its own; the file's mark is
// the one that moves. A null file makes each call fail with kIFFStreamFailure instead of being
// dereferenced.
class HandleByteStore final : public IFFByteStore {
 public:
  explicit HandleByteStore(IFFFile* file) : file_(file) {}
  // Running out of bytes is no failure here: the answer is 0 and *got is short, which the shared
  // rules report as damage.
  SInt32 Read(void* buffer, SInt32 count, SInt32* got) override {
    if (file_ == nullptr) return kIFFStreamFailure;
    *got = IFFStreamRead(file_, buffer, count);
    return 0;
  }
  SInt32 Write(const void* data, SInt32 count) override {
    return file_ == nullptr ? kIFFStreamFailure : IFFStreamWrite(file_, data, count);
  }
  SInt32 Move(SInt32 delta) override {
    return file_ == nullptr ? kIFFStreamFailure : IFFStreamSeek(file_, delta, kIFFSeekFromMark);
  }

 private:
  IFFFile* file_;
};

// The store holds nothing but the file pointer, so each call can make a new one without losing
// state.
HandleByteStore StoreOf(IFFGroupContext* context) { return HandleByteStore(context->file); }

// No handler counts as success. The group stays unread, and the next IFFNextChunk steps over it by
// its size.
SInt32 CallHandler(IFFGroupHandler handler, IFFGroupContext* context) {
  return handler != nullptr ? handler(context) : kIFFOk;
}

// The handler of the frame for a group id; null for plain chunks.
IFFGroupHandler HandlerFor(const IFFClientFrame* frame, SInt32 id) {
  if (frame == nullptr) return nullptr;
  if (id == kIFFFormId) return frame->formHandler;
  if (id == kIFFListId) return frame->listHandler;
  if (id == kIFFCatId) return frame->catHandler;
  if (id == kIFFPropId) return frame->propHandler;
  return nullptr;
}

}  // namespace

// ---- The byte stream.

IFFFile* IFFOpenFile(Handle handle, SInt32 base) {
  // The stream covers the handle from base on, leaving the bytes before it alone: a handle of 100
  // bytes with base 20 gives end 80. A base equal to the handle's size is allowed and gives an
  // empty stream.
  if (handle == nullptr || base < 0 || base > GetHandleSize(handle)) {
    platform::SetMemError(paramErr);
    return nullptr;
  }
  void* memory = NewPtrClear(sizeof(IFFFile));
  if (memory == nullptr) return nullptr;
  // Built in place in a pointer block, so IFFCloseFile must run the destructor and DisposePtr, not
  // delete.
  IFFFile* file = new (memory) IFFFile;
  file->handle = handle;
  file->base = base;
  file->end = SInt32(GetHandleSize(handle)) - base;
  file->capacity = file->end;
  return file;
}

// A null address is accepted only with length 0. The stream is given no handle, which is what
// makes IFFStreamWrite refuse it.
IFFFile* IFFOpenBytes(const UInt8* data, SInt32 length) {
  if (length < 0 || (data == nullptr && length > 0)) {
    platform::SetMemError(paramErr);
    return nullptr;
  }
  void* memory = NewPtrClear(sizeof(IFFFile));
  if (memory == nullptr) return nullptr;
  IFFFile* file = new (memory) IFFFile;
  file->bytes = data;
  file->end = length;
  file->capacity = length;
  return file;
}

SInt32 IFFCloseFile(IFFFile* file) {
  if (file == nullptr) return kIFFOk;
  // Cuts off the growth slack. With base 0, a first write of 12 bytes leaves a handle of 4012, and
  // closing brings it back to 12. The handle itself is not disposed of.
  const Size want = Size(file->base) + file->end;
  if (file->handle != nullptr && GetHandleSize(file->handle) != want)
    SetHandleSize(file->handle, want);
  file->~IFFFile();
  DisposePtr(reinterpret_cast<Ptr>(file));
  return kIFFOk;
}

SInt32 IFFStreamRead(IFFFile* file, void* buffer, SInt32 count) {
  const SInt64 left = SInt64(file->end) - file->position;
  // Asks for no more than is left and treats a negative count as 0. The inner max keeps the upper
  // limit from falling below the lower one, which std::clamp does not permit.
  const SInt32 n = SInt32(std::clamp<SInt64>(count, 0, std::max<SInt64>(left, 0)));
  if (n == 0) return 0;
  const UInt8* from =
      file->handle != nullptr ? reinterpret_cast<const UInt8*>(*file->handle) : file->bytes;
  std::memcpy(buffer, from + file->base + file->position, std::size_t(n));
  file->position += n;
  return n;
}

SInt32 IFFStreamWrite(IFFFile* file, const void* buffer, SInt32 count) {
  if (count <= 0) return noErr;
  if (file->handle == nullptr) return paramErr;
  const SInt64 need = SInt64(file->position) + count;
  if (need > file->capacity) {
    // The handle's size includes base; capacity does not. With base 20 and need 12 the handle
    // grows to 4032 and capacity becomes 4012.
    const SInt64 grown = SInt64(file->base) + need + kIFFGrowthSlack;
    if (grown > INT32_MAX) return memFullErr;
    SetHandleSize(file->handle, Size(grown));
    const OSErr err = MemError();
    // Returning here leaves position, end and capacity unchanged, so the stream still describes
    // the bytes it had.
    if (err != noErr) return err;
    file->capacity = SInt32(need + kIFFGrowthSlack);
  }
  std::memcpy(*file->handle + file->base + file->position, buffer, std::size_t(count));
  file->position = SInt32(need);
  // The end moves only when the mark passes it. Popping a chunk goes back to fill in its size, and
  // that write must not shorten the stream.
  file->end = std::max(file->end, file->position);
  return noErr;
}

// A target outside the stream puts the mark at the nearer edge and still answers an error, so the
// mark stays within 0 and end. With end 80, seeking to 90 leaves it at 80 with eofErr; seeking to
// 80 exactly is fine.
SInt32 IFFStreamSeek(IFFFile* file, SInt32 offset, SInt16 mode) {
  SInt64 from = 0;
  switch (mode) {
    case kIFFSeekFromStart: from = 0; break;
    case kIFFSeekFromEnd: from = file->end; break;
    case kIFFSeekFromMark: from = file->position; break;
    default: return paramErr;
  }
  const SInt64 target = from + offset;
  if (target > file->end) {
    file->position = file->end;
    return eofErr;
  }
  if (target < 0) {
    file->position = 0;
    return posErr;
  }
  file->position = SInt32(target);
  return noErr;
}

// ---- Writing.

void IFFOpenWriter(IFFFile* file, IFFGroupContext* context) {
  *context = IFFGroupContext{};
  context->file = file;
  // The pending size used as a bound means no limit: the top level of a file being written may
  // grow as it needs.
  context->bound = kIFFPendingSize;
}

SInt32 IFFPushChunk(IFFGroupContext* context, SInt32 id, SInt32 size) {
  HandleByteStore store = StoreOf(context);
  return IFFCorePushChunk(store, context, id, size);
}

SInt32 IFFWriteChunkBytes(IFFGroupContext* context, const void* data, SInt32 count) {
  HandleByteStore store = StoreOf(context);
  return IFFCoreWriteBytes(store, context, data, count);
}

// The words must already lie most significant byte first, whatever the machine's order, and
// byteCount is in bytes, not words.
SInt32 IFFWriteChunkShorts(IFFGroupContext* context, const void* data, SInt32 byteCount) {
  HandleByteStore store = StoreOf(context);
  return IFFCoreWriteWords(store, context, data, byteCount, 2);
}

SInt32 IFFWriteChunkLongs(IFFGroupContext* context, const void* data, SInt32 byteCount) {
  HandleByteStore store = StoreOf(context);
  return IFFCoreWriteWords(store, context, data, byteCount, 4);
}

SInt32 IFFPopChunk(IFFGroupContext* context) {
  HandleByteStore store = StoreOf(context);
  return IFFCorePopChunk(store, context);
}

SInt32 IFFWriteChunk(IFFGroupContext* context, SInt32 id, SInt32 size, const void* data) {
  // The data is handed over whole, so its size must be known. Other negative sizes are turned away
  // by IFFPushChunk.
  if (size == kIFFPendingSize) return kIFFMisuse;
  SInt32 result = IFFPushChunk(context, id, size);
  // A failure here or in the pop leaves the chunk open, so the context refuses further pushes.
  if (result == kIFFOk) result = IFFWriteChunkBytes(context, data, size);
  if (result == kIFFOk) result = IFFPopChunk(context);
  return result;
}

SInt32 IFFStartWriteGroup(IFFGroupContext* parent, SInt32 groupId, SInt32 size, SInt32 groupType,
                          IFFGroupContext* nested) {
  // The size includes the 4-byte type written below: a group of size 20 has 16 bytes for the
  // chunks inside it.
  SInt32 result = IFFPushChunk(parent, groupId, size);
  if (result != kIFFOk) return result;
  UInt8 type[4];
  platform::WriteBE32(type, UInt32(groupType));
  result = IFFWriteChunkLongs(parent, type, 4);
  if (result != kIFFOk) return result;
  // From here until IFFEndWriteGroup the work goes through nested; the parent's position stands
  // still and must not be written from.
  return IFFOpenWriteGroup(parent, nested);
}

SInt32 IFFOpenWriteGroup(IFFGroupContext* parent, IFFGroupContext* nested) {
  return IFFCoreOpenWriteGroup(parent, nested);
}

SInt32 IFFEndWriteGroup(IFFGroupContext* nested) {
  // An open chunk in nested would still lack its final size or pad byte, so it has to be popped
  // first.
  if (nested->chunkId != 0 || nested->parent == nullptr) return kIFFMisuse;
  // Comes before the pop, which takes the group's size from the parent's bytes so far. A pending
  // group holding one chunk of 6 bytes has 4 + 8 + 6 = 18; without this step it would be closed
  // with 4.
  IFFCoreHandBack(nested);
  return IFFPopChunk(nested->parent);
}

// Stores a 4-byte count, then the UTF-16 units and a terminating zero that the count leaves out.
// Three characters take 4 + 8 = 12 bytes; an empty string is the count alone.
SInt32 IFFWriteString(IFFGroupContext* context, const VString& string) {
  const SInt32 length = std::max<SInt32>(string.GetLength(), 0);
  if (4 + 2 * (SInt64(length) + 1) > INT32_MAX) return kIFFMisuse;
  // A byte string's characters become one UTF-16 unit each.
  std::vector<UniChar> units(std::size_t(length) + 1, 0);
  const SInt32 count = length > 0 ? string.ToUniBuffer(units.data(), 0, length) : 0;
  // Placed by the count ToUniBuffer answered, not by length, so the zero follows the last unit
  // even if fewer came.
  units[std::size_t(count)] = 0;
  UInt8 word[4];
  platform::WriteBE32(word, UInt32(count));
  SInt32 result = IFFWriteChunkLongs(context, word, 4);
  if (result != kIFFOk || count == 0) return result;
  std::vector<UInt8> bytes((std::size_t(count) + 1) * 2);
  // Runs through count itself so that the terminating zero goes out too. The units are laid down
  // big-endian because IFFWriteChunkShorts expects them so.
  for (std::size_t i = 0; i <= std::size_t(count); ++i)
    platform::WriteBE16(&bytes[i * 2], units[i]);
  return IFFWriteChunkShorts(context, bytes.data(), SInt32(bytes.size()));
}

// ---- Reading.

SInt32 IFFOpenReader(IFFFile* file, IFFGroupContext* context, IFFClientFrame* frame) {
  *context = IFFGroupContext{};
  context->clientFrame = frame;
  context->file = file;
  context->bound = file->end;
  // Fewer than 8 bytes cannot hold even one chunk header.
  if (file->end < 8) return kIFFNotIFF;
  // The context counts from 0, so the stream's mark has to start there as well.
  if (IFFStreamSeek(file, 0, kIFFSeekFromStart) != noErr) return kIFFStreamFailure;
  return kIFFOk;
}

// Reads just the first chunk of the file and leaves everything below it to the frame's handler. A
// top group without a handler is answered with kIFFOk.
SInt32 IFFParseFile(IFFFile* file, IFFClientFrame* frame) {
  IFFGroupContext context;
  SInt32 result = IFFOpenReader(file, &context, frame);
  if (result != kIFFOk) return result;
  result = IFFNextChunk(&context);
  if (IFFIsTopGroupId(result)) result = CallHandler(HandlerFor(frame, result), &context);
  IFFCloseGroupReader(&context);
  // Positive numbers are chunk ids, not result codes, so one coming back from a handler is not
  // passed on.
  return result > 0 ? kIFFNotIFF : result;
}

SInt32 IFFNextChunk(IFFGroupContext* context) {
  HandleByteStore store = StoreOf(context);
  return IFFCoreNextChunk(store, context);
}

// One step of a walk through a group: a plain chunk answers its id for the caller to read, a
// nested group answers what its handler returned. After kIFFOk the caller can simply call again.
SInt32 IFFParseGroup(IFFGroupContext* context) {
  SInt32 result = IFFNextChunk(context);
  // Shared properties are read by IFFReadList alone; met here, they are out of place.
  if (result == kIFFPropId)
    result = kIFFDamaged;
  else if (IFFIsTopGroupId(result))
    result = CallHandler(HandlerFor(context->clientFrame, result), context);
  // Overwrites the id even after a handled group. The next step still finds its way, since it goes
  // by the chunk's size and bytes so far.
  context->chunkId = result;
  return result;
}

SInt32 IFFOpenGroupReader(IFFGroupContext* parent, IFFGroupContext* nested) {
  return IFFCoreOpenGroupReader(parent, nested);
}

// Gives the parent the true position even if nested stopped early; the parent's next IFFNextChunk
// then skips whatever was left unread.
SInt32 IFFCloseGroupReader(IFFGroupContext* nested) {
  IFFCoreHandBack(nested);
  return kIFFOk;
}

SInt32 IFFReadList(IFFGroupContext* context, IFFClientFrame* frame) {
  IFFGroupContext list;
  SInt32 result = IFFOpenGroupReader(context, &list);
  // No hand-back is needed on this path: nested has not moved from the parent's position.
  if (result != kIFFOk) return result;
  // Shared properties come first, and only in a LIST.
  bool propertiesAllowed = context->chunkId != kIFFCatId;
  // Only a LIST takes the given frame, as the place where its PROP handlers can leave what is
  // shared. A CAT keeps the frame inherited from its parent.
  if (propertiesAllowed) list.clientFrame = frame;
  do {
    result = IFFNextChunk(&list);
    if (result == kIFFPropId) {
      result = propertiesAllowed ? CallHandler(HandlerFor(list.clientFrame, result), &list)
                                 : kIFFDamaged;
    } else {
      // The first chunk other than a PROP closes the properties for good, so a later PROP counts
      // as damage.
      propertiesAllowed = false;
      if (IFFIsTopGroupId(result))
        result = CallHandler(HandlerFor(list.clientFrame, result), &list);
      else if (result > 0)
        result = kIFFOk;
    }
  } while (result == kIFFOk);
  // Also done after a failure, so that the parent's count agrees with the stream before the answer
  // is judged.
  IFFCloseGroupReader(&list);
  if (result > 0) return kIFFDamaged;
  return result == kIFFEndOfContext ? kIFFOk : result;
}

// Nothing needs to be read: the enclosing context still knows the group's size and steps over it
// at the next chunk.
SInt32 IFFSkipGroup(IFFGroupContext*) { return kIFFOk; }

SInt32 IFFReadChunkBytes(IFFGroupContext* context, void* buffer, SInt32 count) {
  HandleByteStore store = StoreOf(context);
  return IFFCoreReadBytes(store, context, buffer, count);
}

SInt32 IFFReadChunkShorts(IFFGroupContext* context, void* buffer, SInt32 byteCount) {
  HandleByteStore store = StoreOf(context);
  return IFFCoreReadWords(store, context, buffer, byteCount, 2);
}

SInt32 IFFReadChunkLongs(IFFGroupContext* context, void* buffer, SInt32 byteCount) {
  HandleByteStore store = StoreOf(context);
  return IFFCoreReadWords(store, context, buffer, byteCount, 4);
}

// The buffer needs length + 1 bytes, up to 256. Its length byte is set last, so a failure leaves
// an empty string whatever characters have arrived.
SInt32 IFFReadPString(IFFGroupContext* context, unsigned char* buffer) {
  buffer[0] = 0;
  UInt8 length = 0;
  SInt32 result = IFFReadChunkBytes(context, &length, 1);
  if (result != kIFFOk) return result;
  // The length byte and the characters fill an even count of bytes.
  const SInt32 padded = (length & 1) ? length : length + 1;
  if (padded > IFFChunkBytesLeft(context)) return kIFFPastChunk;
  result = IFFReadChunkBytes(context, buffer + 1, length);
  if (result == kIFFOk && padded > length) {
    UInt8 pad = 0;
    result = IFFReadChunkBytes(context, &pad, 1);
  }
  if (result == kIFFOk) buffer[0] = length;
  return result;
}

// The counterpart of IFFWriteString. The string is emptied first and filled only at the very end,
// so any failure leaves it empty.
SInt32 IFFReadString(IFFGroupContext* context, VString& string) {
  string.Clear();
  UInt8 word[4];
  SInt32 result = IFFReadChunkLongs(context, word, 4);
  if (result != kIFFOk) return result;
  const SInt32 count = SInt32(platform::ReadBE32(word));
  if (count <= 0) return kIFFOk;
  // The count comes from the file: it must fit the chunk before anything is
  // allocated for it.
  const SInt64 bytes = 2 * (SInt64(count) + 1);
  if (bytes > IFFChunkBytesLeft(context)) return kIFFPastChunk;
  std::vector<UInt8> raw(static_cast<std::size_t>(bytes));
  result = IFFReadChunkShorts(context, raw.data(), SInt32(bytes));
  if (result != kIFFOk) return result;
  // Sized without the terminating zero, which is read from the chunk but not passed to the string.
  std::vector<UniChar> units(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = platform::ReadBE16(&raw[i * 2]);
  string.FromUniText(units.data(), 0, count, nullptr);
  return kIFFOk;
}

SInt32 IFFSkipBytes(IFFGroupContext* context, SInt32 count) {
  HandleByteStore store = StoreOf(context);
  return IFFCoreSkipBytes(store, context, count);
}

}  // namespace forms
