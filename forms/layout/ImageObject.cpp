/*
 * Loads the picture objects of a form from compact blocks and stream chunks, writes them back as
 * chunks and turns them into runtime records. ImageObject owns its picture handle, which comes in
 * through SetPicture and leaves through MakeObjectRecord or the destructor. LibraryImageObject
 * keeps an id and a name instead and borrows a handle from the picture cache between an acquire
 * and its matching release. Both kinds share NewPictureRecord and the trailer methods, so their
 * chunks differ in what stands before the object's name.
 */
#include "forms/layout/ImageObject.h"

#include <algorithm>
#include <cstring>

#include "forms/layout/LayoutObjectIFF.h"
#include "forms/runtime/FormRecords.h"
#include "framework/core/PictureCache.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "server/web/pages/WebPictureTags.h"

namespace forms {

namespace {

constexpr SInt32 kPictureBlockHeader = 12;
// The picture's size word and frame: the words a swapped stream swaps.
constexpr Size kPictureHeaderBytes = 10;

// Serves both directions, since swapping the five words a second time restores them. A picture of
// ten bytes or fewer is left as it is, on reading and on writing.
void SwapPictureHeader(UInt8* bytes, Size count, platform::ByteOrder order) {
  if (order == platform::kLittleEndianOrder && count > kPictureHeaderBytes)
    platform::Swap16InBuffer(bytes, kPictureHeaderBytes / 2);
}

}  // namespace

// The copy gets a picture handle of its own, because both destructors dispose theirs. The drawing
// cache is not copied and starts null.
ImageObject::ImageObject(const ImageObject& other)
    : LayoutObject(other),
      drawMode(other.drawMode),
      pictureOptionA(other.pictureOptionA),
      pictureOptionB(other.pictureOptionB),
      picture_(CopyOwnedHandle(other.picture_)) {}

ImageObject::~ImageObject() {
  if (picture_ != nullptr) DisposeHandle(picture_);
  if (drawCache_ != nullptr) DisposeHandle(drawCache_);
}

UInt8 ImageObject::GetRecordKind() const { return kPictureObject; }

// Passing the handle already held must not dispose it, hence the comparison.
void ImageObject::SetPicture(Handle picture) {
  if (picture_ != nullptr && picture_ != picture) DisposeHandle(picture_);
  picture_ = picture;
}

void ImageObject::SetDrawCache(Handle cache) {
  if (drawCache_ != nullptr && drawCache_ != cache) DisposeHandle(drawCache_);
  drawCache_ = cache;
}

bool ImageObject::GetLibraryPicture(SInt16*, Str255) const { return false; }
void ImageObject::AcquireLibraryPicture() {}
void ImageObject::ReleaseLibraryPicture() {}

SInt32 ImageObject::GetFillPattern(UInt8 pattern[8], UInt8* filled) const {
  std::memset(pattern, 0xFF, 8);
  *filled = drawMode == 0 ? 1 : 0;
  return 1;
}

// The pattern is ignored, and drawMode ends up as 0 or 1 even if it held another value.
void ImageObject::SetFillPattern(const UInt8[8], UInt8 filled) { drawMode = filled == 0 ? 1 : 0; }

LayoutObject* ImageObject::Clone() const { return new ImageObject(*this); }

// Lets the base class scale, then rebuilds the old size from the new corner: with top 10 and
// bottom 50, a top scaled to 20 gives bottom 60.
void ImageObject::ScaleRect(SInt16 percent, bool scaleSize) {
  const Rect before = Bounds();
  LayoutObject::ScaleRect(percent, scaleSize);
  if (scaleSize) return;
  Rect r = Bounds();
  // Added in 32 bits and clamped, as the sum can pass a 16-bit coordinate: top 32760 with height
  // 40 gives 32767, not 32800.
  r.bottom = SInt16(std::clamp<SInt32>(SInt32(r.top) + before.bottom - before.top, -32768, 32767));
  r.right = SInt16(std::clamp<SInt32>(SInt32(r.left) + before.right - before.left, -32768, 32767));
  SetRect(r);
}

// ---- Chunks.

void ImageObject::ReadTrailer(ChunkBodyReader& in, bool withRecordOption) {
  // The order has to match WriteTrailer. When the chunk ends early, the options not reached keep
  // their values.
  if (withRecordOption && !in.Byte(&recordOptionA)) return;
  if (!in.Byte(&pictureOptionA) || !ReadLook(in)) return;
  (void)in.BytesWhileLeft({&layer, &recordOptionB, &hidden, &designOptionC, &pictureOptionB});
}

void ImageObject::WriteTrailer(ChunkBodyWriter& out, bool withRecordOption) const {
  if (withRecordOption) out.Byte(recordOptionA);
  out.Byte(pictureOptionA);
  WriteLook(out);
  out.Bytes({layer, recordOptionB, hidden, designOptionC, pictureOptionB});
}

SInt32 ImageObject::ReadChunk(const LayoutReadState&, ChunkBodyReader& in) {
  Rect r;
  if (SInt32 err = ReadChunkRect(in, &r); err != kLayoutChunkOk) return err;
  SetRect(r);
  SInt32 count = 0;
  if (!in.Long(&count)) return kLayoutChunkDamaged;
  if (count == 0) return kLayoutChunkOk;
  // The count comes from the stream, so it is checked before memory is taken; the copy below then
  // cannot fall short.
  if (count < 0 || !in.HasLeft(Size(count))) return kLayoutChunkDamaged;
  Handle picture = NewHandle(Size(count));
  if (picture == nullptr) return MemError();
  (void)in.Bytes(*picture, Size(count));
  SwapPictureHeader(reinterpret_cast<UInt8*>(*picture), Size(count), in.Order());
  SetPicture(picture);
  bool more = false;
  if (SInt32 err = ReadChunkName(in, &more); err != kLayoutChunkOk || !more) return err;
  if (!in.Byte(&drawMode)) return kLayoutChunkOk;
  ReadTrailer(in, true);
  return kLayoutChunkOk;
}

SInt32 ImageObject::WriteChunks(LayoutWriteState&, LayoutChunkSink& sink) const {
  ChunkBodyWriter out(sink.Order());
  WriteChunkRect(out, Bounds());
  const Size count = picture_ != nullptr ? GetHandleSize(picture_) : 0;
  out.Long(SInt32(count));
  if (count != 0) {
    // Swaps a copy, because the held picture has to stay big-endian after the write.
    std::vector<UInt8> bytes(reinterpret_cast<const UInt8*>(*picture_),
                             reinterpret_cast<const UInt8*>(*picture_) + count);
    SwapPictureHeader(bytes.data(), count, sink.Order());
    out.Bytes(bytes.data(), count);
  }
  WriteChunkName(out);
  out.Byte(drawMode);
  WriteTrailer(out, true);
  return sink.PutChunk(ChunkId(), out.Data());
}

// ---- Compact block and record.

SInt32 ImageObject::ReadFromBlock(const UInt8* data, SInt32 size) {
  if (size < kPictureBlockHeader) return kPictureBlockHeader;
  ReadBlockRect(data);
  const SInt64 count = SInt32(platform::ReadBE32(data + 8));
  // The picture is padded to an even length: count 5 takes 6 bytes, so 12 + 6 = 18 is returned. In
  // 64 bits, count + 1 cannot overflow.
  const SInt64 rounded = (count + 1) / 2 * 2;
  if (count < 0 || kPictureBlockHeader + rounded > size) return -1;
  if (count == 0) return kPictureBlockHeader;
  Handle picture = NewHandle(Size(count));
  if (picture == nullptr) return -1;
  std::memcpy(*picture, data + kPictureBlockHeader, Size(count));
  SetPicture(picture);
  return SInt32(kPictureBlockHeader + rounded);
}

Handle ImageObject::NewPictureRecord() const {
  Handle record = NewPictureObjectRecord();
  if (record == nullptr) return nullptr;
  FillRecordHeader(record, false);
  PictureObjectRecord::transparent::Set(record, drawMode);
  PictureObjectRecord::pictByte102::Set(record, pictureOptionA);
  PictureObjectRecord::pictByte104::Set(record, pictureOptionB);
  PictureObjectRecord::uniqueNumber::Set(record, server::NextUniqueNumber());
  return record;
}

// Clearing picture_ keeps the destructor from disposing what the record now owns; a second call
// yields a record without a picture. If no record can be made, the object keeps its picture.
Handle ImageObject::MakeObjectRecord() {
  Handle record = NewPictureRecord();
  if (record == nullptr) return nullptr;
  if (picture_ != nullptr) {
    PictureObjectRecord::picture::Set(record, picture_);
    picture_ = nullptr;
  }
  return record;
}

// ---- Library pictures.

LibraryImageObject::LibraryImageObject(const LibraryImageObject& other)
    : ImageObject(other), libraryId_(other.libraryId_) {
  // The copy starts with a use count of 0 and no acquired picture, so it has to acquire for
  // itself.
  std::memcpy(libraryName_, other.libraryName_, sizeof libraryName_);
}

// Gives the picture back once even if several uses are outstanding, matching the single fetch.
LibraryImageObject::~LibraryImageObject() {
  if (acquired_ != nullptr) ReleaseCachedPicture(libraryId_, acquired_);
}

LayoutObject* LibraryImageObject::Clone() const { return new LibraryImageObject(*this); }

void LibraryImageObject::SetPicture(Handle) {}

bool LibraryImageObject::GetLibraryPicture(SInt16* id, Str255 name) const {
  *id = libraryId_;
  std::memcpy(name, libraryName_, size_t(libraryName_[0]) + 1);
  return true;
}

void LibraryImageObject::SetLibraryPictureName(ConstStr255Param name) {
  const UInt8 n = std::min(name[0], kLayoutNameLimit);
  libraryName_[0] = n;
  std::memcpy(libraryName_ + 1, name + 1, n);
}

void LibraryImageObject::AcquireLibraryPicture() {
  // Fetches on the step from 0 to 1. After a null result, further acquires do not try again until
  // the count has returned to 0.
  if (useCount_++ == 0) acquired_ = GetCachedPicture(libraryId_, libraryName_);
}

void LibraryImageObject::ReleaseLibraryPicture() {
  // An extra release is ignored; decrementing the unsigned count at 0 would wrap it to 65535.
  if (useCount_ == 0) return;
  if (--useCount_ == 0 && acquired_ != nullptr) {
    ReleaseCachedPicture(libraryId_, acquired_);
    acquired_ = nullptr;
  }
}

Handle LibraryImageObject::MakeObjectRecord() {
  Handle record = NewPictureRecord();
  if (record == nullptr) return nullptr;
  FormObjectRecord::kind::Set(record, kLibraryPictureObject);
  PictureObjectRecord::libraryId::Set(record, libraryId_);
  PictureObjectRecord::libraryName::Set(record, libraryName_);
  return record;
}

// Stricter than the plain picture's reader, which accepts a chunk ending before drawMode; here
// that is damage, and just the trailer may be missing.
SInt32 LibraryImageObject::ReadChunk(const LayoutReadState&, ChunkBodyReader& in) {
  Rect r;
  if (SInt32 err = ReadChunkRect(in, &r); err != kLayoutChunkOk) return err;
  SetRect(r);
  if (!in.Word(&libraryId_)) return kLayoutChunkDamaged;
  Str255 text;
  if (in.PString(text, kLayoutNameLimit) != kLayoutChunkOk) return kLayoutChunkDamaged;
  SetLibraryPictureName(text);
  bool named = false;
  if (ReadChunkName(in, &named) != kLayoutChunkOk || !named) return kLayoutChunkDamaged;
  if (!in.Byte(&drawMode)) return kLayoutChunkDamaged;
  ReadTrailer(in, true);
  return kLayoutChunkOk;
}

SInt32 LibraryImageObject::WriteChunks(LayoutWriteState&, LayoutChunkSink& sink) const {
  ChunkBodyWriter out(sink.Order());
  WriteChunkRect(out, Bounds());
  out.Word(libraryId_);
  out.PString(libraryName_, kLayoutNameLimit);
  WriteChunkName(out);
  out.Byte(drawMode);
  WriteTrailer(out, true);
  return sink.PutChunk(ChunkId(), out.Data());
}

}  // namespace forms
