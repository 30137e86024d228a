// CIFF_File over a framework stream: the rules are IFFChunkFormat's; this
// file maps the stream's errors onto them and adds the string fields.
#include "forms/layout/CIFF_File.h"

#include <cstring>
#include <vector>

#include "forms/layout/IFFChunkFormat.h"
#include "framework/core/CUniString.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VStream.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace forms {

namespace {

// Strings up to this many bytes are read without any allocation.
constexpr SInt32 kCIFFStackStringBytes = 256;

// Gives the chunk format code its bytes from a VStream. CIFF_File's methods build one on the stack
// for a single call, so it keeps no state but the pointer; the position lives in the stream.
class StreamByteStore final : public IFFByteStore {
 public:
  explicit StreamByteStore(VStream* stream) : stream_(stream) {}
  SInt32 Read(void* buffer, SInt32 count, SInt32* got) override {
    *got = count;
    const SInt32 err = stream_->GetData(buffer, got);
    // Running out of bytes is a short read (the caller's -9), not a failure.
    if (err == kStreamEndOfDataErr) return 0;
    return err;
  }
  SInt32 Write(const void* data, SInt32 count) override { return stream_->PutData(data, count); }
  // Relative to where the stream stands, so the base offset plays no part here. A negative
  // position from the stream is a failure, not a place to count from.
  SInt32 Move(SInt32 delta) override {
    const SInt32 at = stream_->GetPos();
    if (at < 0) return kIFFStreamFailure;
    return stream_->SetPos(at + delta);
  }

 private:
  VStream* stream_;
};

// A temporary block for a long string, from the framework memory manager
// (the platform's before the framework is started).
void* NewStringBlock(SInt32 size) {
  // Both helpers choose the manager by the same test, so a block must be released while the
  // framework is in the state in which it was taken. StringBytes keeps to this by living inside
  // one ReadString call.
  return Framework().memoryMgr ? Framework().memoryMgr->NewPtr(size) : ::NewPtr(size);
}
void DisposeStringBlock(void* p) {
  if (Framework().memoryMgr)
    Framework().memoryMgr->DisposePtr(p);
  else
    ::DisposePtr(static_cast<Ptr>(p));
}

enum : SInt32 { kCharSetCodeMacRoman = 0, kCharSetCodeWindowsLatin = 1, kCharSetCodeUTF16 = 2 };

// The characters of a string field whose header was read, into a buffer
// that holds them: on the stack when short, else a temporary block.
class StringBytes {
 public:
  // The limit is inclusive: 256 bytes stay in stack_, 257 take a block. A refused block leaves
  // data_ null, which ReadStringChars tests before reading.
  explicit StringBytes(SInt32 size)
      : data_(size <= kCIFFStackStringBytes ? stack_ : NewStringBlock(size)) {}
  ~StringBytes() {
    if (data_ != nullptr && data_ != stack_) DisposeStringBlock(data_);
  }
  // data_ may point into the object's own stack_ or own a block, so a copy would point into
  // another object or release the block twice.
  StringBytes(const StringBytes&) = delete;
  StringBytes& operator=(const StringBytes&) = delete;
  UInt8* Data() const { return static_cast<UInt8*>(data_); }
  const UniChar* Units() const { return static_cast<const UniChar*>(data_); }

 private:
  // Units() reads these bytes as UniChar, for which a plain byte array need not be aligned.
  alignas(8) UInt8 stack_[kCIFFStackStringBytes];
  void* data_;
};

// UTF-16 units most significant byte first into host order, in place.
void UnitsToHost(UInt8* bytes, SInt32 count) {
  // count is in units, not bytes. The bytes 00 48 make the unit 0x0048, stored as 48 00 on a
  // little-endian host.
  for (SInt32 i = 0; i < count; ++i) {
    const UniChar unit = UniChar(platform::ReadBE16(bytes + 2 * i));
    std::memcpy(bytes + 2 * i, &unit, 2);
  }
}

std::vector<UInt8> UnitsToBigEndian(const UniChar* units, SInt32 count) {
  std::vector<UInt8> bytes(std::size_t(count) * 2);
  for (SInt32 i = 0; i < count; ++i) platform::WriteBE16(&bytes[std::size_t(i) * 2], units[i]);
  return bytes;
}

}  // namespace

CIFF_File::CIFF_File(VStream* stream) : stream_(stream) {}

CIFF_File::~CIFF_File() = default;

// ---- Writing.

SInt32 CIFF_File::OpenWriter(IFFGroupContext* fileContext, SInt32 limit) {
  *fileContext = IFFGroupContext{};
  fileContext->bound = limit;
  fileContext->swap = writeSwapped_ ? 1 : 0;
  if (baseOffset_ < 0 || stream_->SetPos(baseOffset_) != 0) return kIFFStreamFailure;
  // current_ is set last, so a refused limit such as 63 leaves it as it was, null in a new file,
  // where later writes then answer kIFFMisuse. The stream has already moved to the base offset by
  // then.
  if (limit != kIFFPendingSize && (limit < 0 || (limit & 1))) return kIFFMisuse;
  current_ = fileContext;
  return kIFFOk;
}

SInt32 CIFF_File::PushGroup(SInt32 groupId, SInt32 size, SInt32 subtype,
                            IFFGroupContext* groupContext) {
  // Three steps in the format's order: the chunk header, the type as the first four bytes of its
  // contents, then the nested level. The chunk is opened in the parent, and groupContext becomes
  // current only when all three succeed.
  SInt32 result = PushChunk(groupId, size);
  if (result != kIFFOk) return result;
  UInt8 type[4];
  platform::WriteBE32(type, UInt32(subtype));
  StreamByteStore store(stream_);
  result = IFFCoreWriteWords(store, current_, type, 4, 4);
  if (result != kIFFOk) return result;
  result = IFFCoreOpenWriteGroup(current_, groupContext);
  if (result == kIFFOk) current_ = groupContext;
  return result;
}

SInt32 CIFF_File::PopGroup() {
  IFFGroupContext* nested = current_;
  // The whole-file level is never popped.
  if (nested == nullptr || nested->parent == nullptr) return kIFFMisuse;
  // A chunk still open inside the group is misuse: then nothing is handed back and the group's own
  // chunk stays open in the parent.
  SInt32 result = nested->chunkId != 0 ? kIFFMisuse : kIFFOk;
  if (result == kIFFOk) IFFCoreHandBack(nested);
  // The move comes before PopChunk, which works on current_ and has to end the group's chunk in
  // the parent.
  current_ = nested->parent;
  if (result == kIFFOk) result = PopChunk();
  return result;
}

SInt32 CIFF_File::PushChunk(SInt32 id, SInt32 size) {
  if (current_ == nullptr) return kIFFMisuse;
  StreamByteStore store(stream_);
  return IFFCorePushChunk(store, current_, id, size);
}

SInt32 CIFF_File::PopChunk() {
  if (current_ == nullptr) return kIFFMisuse;
  StreamByteStore store(stream_);
  return IFFCorePopChunk(store, current_);
}

SInt32 CIFF_File::PutChunk(SInt32 id, SInt32 size, const void* data) {
  if (size == kIFFPendingSize) return kIFFMisuse;
  SInt32 result = PushChunk(id, size);
  if (result == kIFFOk) result = WriteBytes(data, size);
  if (result == kIFFOk) result = PopChunk();
  return result;
}

SInt32 CIFF_File::WriteBytes(const void* data, SInt32 count) {
  if (current_ == nullptr) return kIFFMisuse;
  StreamByteStore store(stream_);
  return IFFCoreWriteBytes(store, current_, data, count);
}

SInt32 CIFF_File::WriteByte(UInt8 value) { return WriteBytes(&value, 1); }

SInt32 CIFF_File::WriteShort(SInt16 value) {
  if (current_ == nullptr) return kIFFMisuse;
  UInt8 bytes[2];
  // The value is laid out big-endian first, 0x0203 as 02 03; the word writer then reverses it
  // where the level is swapped.
  platform::WriteBE16(bytes, UInt16(value));
  StreamByteStore store(stream_);
  return IFFCoreWriteWords(store, current_, bytes, 2, 2);
}

SInt32 CIFF_File::WriteLong(SInt32 value) {
  if (current_ == nullptr) return kIFFMisuse;
  UInt8 bytes[4];
  platform::WriteBE32(bytes, UInt32(value));
  StreamByteStore store(stream_);
  return IFFCoreWriteWords(store, current_, bytes, 4, 4);
}

SInt32 CIFF_File::WriteString(const VString& string) {
  if (current_ == nullptr) return kIFFMisuse;
  const bool utf16 = string.IsUniCode();
  const SInt32 charSet = utf16
                             ? kCharSetCodeUTF16
                             : (string.IsAnsi() ? kCharSetCodeWindowsLatin : kCharSetCodeMacRoman);
  // 64 bits, because 0x40000000 UTF-16 characters make 0x80000000 bytes, one more than SInt32
  // holds. The limit also leaves room for the 8 header bytes.
  const SInt64 byteLength = SInt64(string.GetLength()) * (utf16 ? 2 : 1);
  if (byteLength > INT32_MAX - 8) return kIFFMisuse;
  SInt32 result = WriteLong(SInt32(byteLength));
  if (result == kIFFOk) result = WriteLong(charSet);
  if (result != kIFFOk || byteLength == 0) return result;
  // No return may be put between this lock and UnlockBuffer below: a failed write also has to
  // reach it.
  const void* chars = string.LockBuffer();
  if (utf16) {
    const std::vector<UInt8> bytes =
        UnitsToBigEndian(static_cast<const UniChar*>(chars), SInt32(byteLength / 2));
    StreamByteStore store(stream_);
    result = IFFCoreWriteWords(store, current_, bytes.data(), SInt32(byteLength), 2);
  } else {
    result = WriteBytes(chars, SInt32(byteLength));
  }
  string.UnlockBuffer();
  return result;
}

SInt32 CIFF_File::WriteString(const CUniString& string) {
  if (current_ == nullptr) return kIFFMisuse;
  const SInt32 length = string.GetLength();
  // 0x3FFFFFFF characters double to 0x7FFFFFFE, which still fits; one more would overflow length *
  // 2.
  if (length < 0 || length >= 0x40000000) return kIFFMisuse;
  SInt32 result = WriteLong(length * 2);
  if (result == kIFFOk) result = WriteLong(kCharSetCodeUTF16);
  if (result != kIFFOk || length == 0) return result;
  const std::vector<UInt8> bytes = UnitsToBigEndian(string.GetChars(), length);
  StreamByteStore store(stream_);
  return IFFCoreWriteWords(store, current_, bytes.data(), length * 2, 2);
}

// ---- Reading.

SInt32 CIFF_File::ReadIFF() {
  SInt32 result = OpenReader(&readContext_);
  if (result != kIFFOk) return result;
  result = NextChunk();
  if (IFFIsTopGroupId(result)) result = Dispatch(result, &readContext_);
  // The whole-file level ends with the reading: nothing may go on from it.
  current_ = nullptr;
  // A value above zero here is an id that nobody handled, such as a PROP or a plain chunk. A
  // handler's own positive result would be turned into kIFFNotIFF as well.
  return result > 0 ? kIFFNotIFF : result;
}

SInt32 CIFF_File::OpenReader(IFFGroupContext* fileContext) {
  *fileContext = IFFGroupContext{};
  const SInt32 size = stream_->GetSize();
  if (size <= 0) return kIFFStreamFailure;
  if (baseOffset_ < 0) return kIFFMisuse;
  // The bound counts from the base offset: 11 bytes with base 4 leave 7, less than one chunk
  // header.
  fileContext->bound = size - baseOffset_;
  if (fileContext->bound < 8) return kIFFNotIFF;
  if (stream_->SetPos(baseOffset_) != 0) return kIFFStreamFailure;
  current_ = fileContext;
  return kIFFOk;
}

SInt32 CIFF_File::OpenGroupReader(IFFGroupContext* groupContext) {
  if (current_ == nullptr) return kIFFMisuse;
  const SInt32 result = IFFCoreOpenGroupReader(current_, groupContext);
  if (result == kIFFOk) current_ = groupContext;
  return result;
}

SInt32 CIFF_File::CloseGroupReader() {
  if (current_ != nullptr && current_->parent != nullptr) {
    // Handing back needs the nested level, so it comes before the parent becomes current. With
    // only the whole-file level open, or none, the call does nothing.
    IFFCoreHandBack(current_);
    current_ = current_->parent;
  }
  return kIFFOk;
}

SInt32 CIFF_File::NextChunk() {
  if (current_ == nullptr) return kIFFMisuse;
  StreamByteStore store(stream_);
  return IFFCoreNextChunk(store, current_);
}

SInt32 CIFF_File::NextChunkOrGroup() {
  // Kept before anything runs, since a handler that opens the group moves current_.
  IFFGroupContext* level = current_;
  SInt32 result = NextChunk();
  if (level == nullptr) return result;
  if (result == kIFFPropId)
    result = kIFFDamaged;
  else if (IFFIsTopGroupId(result))
    result = Dispatch(result, level);
  // Records the answer in the level the chunk belongs to: a plain id, a code, or a handler's
  // result in place of the group's id.
  level->chunkId = result;
  return result;
}

SInt32 CIFF_File::ReadBytes(void* out, SInt32 count) {
  if (current_ == nullptr) return kIFFMisuse;
  StreamByteStore store(stream_);
  return IFFCoreReadBytes(store, current_, out, count);
}

SInt32 CIFF_File::ReadShorts(void* out, SInt32 byteCount) {
  if (current_ == nullptr) return kIFFMisuse;
  StreamByteStore store(stream_);
  return IFFCoreReadWords(store, current_, out, byteCount, 2);
}

SInt32 CIFF_File::ReadLongs(void* out, SInt32 byteCount) {
  if (current_ == nullptr) return kIFFMisuse;
  StreamByteStore store(stream_);
  return IFFCoreReadWords(store, current_, out, byteCount, 4);
}

namespace {

// The header of a string field: its byte length and character set; a
// length from the file is checked against the chunk before anything is
// taken for it.
SInt32 ReadStringHeader(CIFF_File& file, SInt32* byteLength, SInt32* charSet) {
  UInt8 header[8];
  const SInt32 result = file.ReadLongs(header, 8);
  if (result != kIFFOk) return result;
  *byteLength = SInt32(platform::ReadBE32(header));
  *charSet = SInt32(platform::ReadBE32(header + 4));
  // Tested first, since a negative length would pass the comparison with the bytes left. Both
  // checks come before StringBytes is built, so a false length of 2,000,000,000 in a small chunk
  // does not ask for a block.
  if (*byteLength < 0) return kIFFDamaged;
  if (*byteLength > IFFChunkBytesLeft(file.GetCurrent())) return kIFFPastChunk;
  return kIFFOk;
}

// The characters; UTF-16 units come out in host order.
SInt32 ReadStringChars(CIFF_File& file, const StringBytes& bytes, SInt32 byteLength,
                       SInt32 charSet) {
  if (bytes.Data() == nullptr) return memFullErr;
  // A set other than UTF-16, even an unknown one, is taken as single bytes, so the field is still
  // consumed and the next one starts in the right place.
  if (charSet != kCharSetCodeUTF16) return file.ReadBytes(bytes.Data(), byteLength);
  const SInt32 result = file.ReadShorts(bytes.Data(), byteLength);
  if (result == kIFFOk) UnitsToHost(bytes.Data(), byteLength / 2);
  return result;
}

}  // namespace

SInt32 CIFF_File::ReadString(VString& string) {
  // Cleared before any step that can fail, so each error return leaves the target empty.
  string.Clear();
  SInt32 byteLength = 0;
  SInt32 charSet = 0;
  SInt32 result = ReadStringHeader(*this, &byteLength, &charSet);
  if (result != kIFFOk || byteLength == 0) return result;
  StringBytes bytes(byteLength);
  result = ReadStringChars(*this, bytes, byteLength, charSet);
  if (result != kIFFOk) return result;
  switch (charSet) {
    case kCharSetCodeUTF16: string.FromUniText(bytes.Units(), 0, byteLength / 2, nullptr); break;
    case kCharSetCodeMacRoman:
      string.FromBlock(bytes.Data(), 0, byteLength, kCharSetMacRoman, nullptr);
      break;
    case kCharSetCodeWindowsLatin:
      string.FromBlock(bytes.Data(), 0, byteLength, kCharSetWindowsLatin, nullptr);
      break;
    default: break;  // an unknown set: left empty
  }
  return kIFFOk;
}

SInt32 CIFF_File::ReadString(CUniString& string) {
  string.Clear();
  SInt32 byteLength = 0;
  SInt32 charSet = 0;
  SInt32 result = ReadStringHeader(*this, &byteLength, &charSet);
  if (result != kIFFOk || byteLength == 0) return result;
  StringBytes bytes(byteLength);
  result = ReadStringChars(*this, bytes, byteLength, charSet);
  if (result != kIFFOk) return result;
  if (charSet == kCharSetCodeUTF16)
    string.FromChars(bytes.Units(), byteLength / 2, charSet);
  else if (charSet == kCharSetCodeMacRoman || charSet == kCharSetCodeWindowsLatin)
    string.FromChars(bytes.Data(), byteLength, charSet);
  return kIFFOk;
}

// The base handlers succeed without opening the group, so a subclass overrides only the kinds it
// reads.
SInt32 CIFF_File::GetForm(IFFGroupContext*) { return kIFFOk; }

SInt32 CIFF_File::GetCat(IFFGroupContext*) { return kIFFOk; }

SInt32 CIFF_File::GetList(IFFGroupContext*) { return kIFFOk; }

SInt32 CIFF_File::Dispatch(SInt32 id, IFFGroupContext* context) {
  if (id == kIFFFormId) return GetForm(context);
  if (id == kIFFCatId) return GetCat(context);
  if (id == kIFFListId) return GetList(context);
  return id;
}

}  // namespace forms
