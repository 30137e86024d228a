/*
 * Holds picture data of three kinds, namely pictures, metafiles and pixel maps, behind one value
 * class that can be copied, streamed, written as hexadecimal text or filled from a file. The
 * shared state is one handle and a flag telling whether the object owns it. Old data leaves
 * through DropData, which calls the class's own DisposeData, because metafile blocks belong to the
 * framework's memory manager while pictures and pixel maps come from the platform's. A handle must
 * therefore never be passed from one kind to the other.
 */
#include "framework/system/VImageData.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/ImageImportHooks.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileStream.h"
#include "framework/system/VImageParser.h"
#include "framework/system/VStream.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"

namespace {

struct KindOfType {
  OSType type;
  SInt32 kind;
};
// File types are four characters long, so shorter ones end in a space. A type that is not listed
// makes ImportFromFile return before it opens a stream.
constexpr KindOfType kImageFileTypes[] = {
    {'PICT', kImageKindPict}, {'EMF ', kImageKindEmf},       {'WMF ', kImageKindWmf},
    {'DXF ', kImageKindDxf},  {'EPSF', kImageKindEpsf},      {'BMP ', kImageKindBmp},
    {'GIF ', kImageKindGif},  {'PCX ', kImageKindPcx},       {'JPEG', kImageKindJpeg},
    {'TIFF', kImageKindTiff}, {'QTIM', kImageKindQuickTime},
};

// The picture frame's edges (top, left, bottom, right) of a picture handle;
// false when the handle is too short to hold them.
bool ReadPictFrame(Handle picture, SInt16 frame[4]) {
  if (!picture || !*picture || GetHandleSize(picture) < 10) return false;
  // The edges follow the picture's two-byte size field as big-endian words at offsets 2, 4, 6 and
  // 8, which is why ten bytes are needed.
  for (int i = 0; i < 4; ++i) frame[i] = SInt16(platform::ReadBE16(*picture + 2 + 2 * i));
  return true;
}

SInt32 HexDigitValue(UInt8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The pixel block's size of a pixel map: row bytes (low 15 bits) times the
// bounds' height, 0 when that is not positive.
SInt64 PixelBlockSize(PixMapHandle pm) {
  const SInt64 height = SInt64((**pm).bounds.bottom) - (**pm).bounds.top;
  // The high bit of rowBytes is a flag: 0x8008 means 8 bytes a row, so a height of 2 gives 16.
  return height > 0 ? SInt64((**pm).rowBytes & 0x7FFF) * height : 0;
}

}  // namespace

SInt32 ImageKindOfFileType(OSType fileType) {
  for (const KindOfType& entry : kImageFileTypes)
    if (entry.type == fileType) return entry.kind;
  return kImageKindNone;
}

ImageImportHooks& CurrentImageImportHooks() {
  // Made on the first call and shared by reference, so a hook set by one caller is seen by the
  // others.
  static ImageImportHooks hooks;
  return hooks;
}

// The caller owns the new object. Kinds that exist only as file formats, such as GIF, give null.
VImageData* NewImageDataOfKind(SInt32 imageKind) {
  switch (imageKind) {
    case kImageKindPict:
    case kImageKindQuickTime: return new VPictData;
    case kImageKindEmf: return new VEmfData;
    case kImageKindPixels: return new VPixelData;
    default: return nullptr;
  }
}

// ---------------------------------------------------------------- VImageData

VImageData::~VImageData() = default;

// Borrowed data is only forgotten. The ownership flag is left alone, so whoever stores new data
// must set it too.
void VImageData::DropData() {
  if (fData && fOwnsData) DisposeData(fData);
  fData = nullptr;
}

// Reads a length and then that many bytes into a temporary block, which SetFromBytes copies. A
// length of 0 or less, or a short read, leaves the present data as it was.
SInt32 VImageData::ReadFromStream(VStream* stream, OSType) {
  const SInt32 count = stream->GetLong();
  if (stream->GetError() != 0 || count <= 0) return stream->GetError();
  VMemoryMgr* memory = Framework().memoryMgr;
  Handle block = memory ? memory->NewHandle(count, 0) : nullptr;
  if (!block) {
    // What follows the bytes stays readable.
    stream->MovePos(count);
    return stream->GetError();
  }
  void* bytes = memory->LockHandle(block);
  SInt32 got = count;
  stream->GetData(bytes, &got);
  if (got == count) SetFromBytes(bytes, count);
  memory->DisposeHandle(block);
  return stream->GetError();
}

// Writes the size and then the bytes, with 0 standing for no data. Under the value tag two kind
// numbers come first; ReadFromStream starts at the size, so they must have been read before it is
// called.
SInt32 VImageData::WriteToStream(VStream* stream, OSType tag) const {
  if (tag == kValueStreamTag) {
    stream->PutLong(GetValueKind());
    stream->PutLong(GetImageKind());
  }
  const Handle data = HasData() ? GetHandle() : nullptr;
  const SInt32 size = data ? SInt32(GetHandleSize(data)) : 0;
  stream->PutLong(size);
  if (size > 0) stream->PutData(*data, size);
  return stream->GetError();
}

SInt32 VImageData::CompareTo(const VValue&, bool, SInt32) const { return kCompareNotComparable; }

// A source that is an array or not a picture empties this object. The null state is copied in
// either case.
void VImageData::FromValue(const VValue& source, SInt32) {
  if (&source == this) return;
  if (source.GetValueKind() == kValueKindPicture && !source.IsArray())
    SetFromImageData(static_cast<const VImageData&>(source));
  else
    DropData();
  fNull = source.IsNull();
}

void VImageData::GetValue(VValue& dest, SInt32) const { dest.FromValue(*this); }

void VImageData::Clear(SInt32) {
  DropData();
  // A cleared value is empty, which is not the same as null.
  fNull = false;
}

bool VImageData::HasData() const { return fData != nullptr; }

void VImageData::GetSize(SInt32* width, SInt32* height) const {
  *width = HasData() ? GetWidth() : 0;
  *height = HasData() ? GetHeight() : 0;
}

Handle VImageData::GetHandle() const { return fData; }

// The object gives up its claim, so disposing the handle is up to the caller if the object owned
// it.
Handle VImageData::DetachHandle() {
  Handle data = fData;
  fData = nullptr;
  fOwnsData = false;
  return data;
}

// The old data goes first, so a failed import leaves the object empty. A picture object tries the
// import hook before anything else; without a result from it, the file's type chooses a parser.
SInt32 VImageData::ImportFromFile(VFile* file) {
  DropData();
  fOwnsData = true;
  if (GetImageKind() == kImageKindPict) {
    Handle picture = nullptr;
    auto* import = CurrentImageImportHooks().importPictureFile;
    const SInt32 err = import ? import(file, &picture) : kImageImportFailed;
    // A memory error keeps its own code, and other failures are reported as kImageImportFailed.
    ReportError(err == noErr || err == kStreamMemoryErr ? err : kImageImportFailed);
    if (picture) {
      SetHandle(picture, true);
      return fLastError;
    }
  }
  const SInt32 kind = file ? ImageKindOfFileType(file->GetType()) : kImageKindNone;
  if (kind == kImageKindNone) return fLastError;
  // The parser works on this stream, so the stream is declared first and destroyed last.
  auto stream = std::make_unique<VFileStream>(file);
  std::unique_ptr<VImageParser> parser(NewImageParser(kind, stream.get(), true));
  if (!parser) return fLastError;
  std::unique_ptr<VImageData> read(GetImageKind() == kImageKindEmf ? parser->ReadEmfData()
                                                                   : parser->ReadPictData());
  // Detaching keeps the destructor of `read` from disposing the handle that now belongs to this
  // object.
  if (read) SetHandle(read->DetachHandle(), true);
  return fLastError;
}

SInt32 VImageData::WriteHex(VStream* stream) const {
  if (fData && *fData) stream->PutHex(*fData, SInt32(GetHandleSize(fData)));
  return stream->GetError();
}

// Two digits make a byte, high half first: "4A" gives 4 << 4 | 10, which is 0x4A. Line ends may
// fall anywhere, even inside a pair, and a single digit left at the end is dropped.
SInt32 VImageData::ReadHex(VStream* stream, char terminator) {
  DropData();
  std::vector<UInt8> bytes;
  SInt32 high = -1;
  // The text has no count: the terminator ends it, and so do the end of
  // the stream and anything that is not a hexadecimal digit, which keeps
  // a reader of damaged text from running on.
  for (;;) {
    const UInt8 c = stream->GetByte();
    if (stream->GetError() != 0 || c == UInt8(terminator)) break;
    if (c == '\r' || c == '\n') continue;
    const SInt32 digit = HexDigitValue(c);
    if (digit < 0) break;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(UInt8(high << 4 | digit));
      high = -1;
    }
  }
  // Text without digits still makes a handle of length 0, so HasData then answers true.
  Handle data = NewHandle(Size(bytes.size()));
  if (!data) {
    ReportError(memFullErr);
    return stream->GetError();
  }
  if (!bytes.empty()) std::memcpy(*data, bytes.data(), bytes.size());
  fData = data;
  fOwnsData = true;
  return stream->GetError();
}

SInt32 VImageData::GetDataSize() const { return 0; }

// Keeps the first and the latest failure; a code of 0 changes neither. Reports of 5, 0 and 7 leave
// 5 as the first and 7 as the last.
void VImageData::ReportError(SInt32 code) {
  if (fFirstError == 0) fFirstError = code;
  if (code != 0) fLastError = code;
}

// ---------------------------------------------------------------- VPictData

VPictData::VPictData(Handle picture, bool owns) {
  fData = picture;
  fOwnsData = owns;
}

VPictData::VPictData(const void* bytes, SInt32 length) { VPictData::SetFromBytes(bytes, length); }

VPictData::VPictData(const VImageData& other) { VPictData::SetFromImageData(other); }

// The data is dropped here because a virtual call from the base destructor would no longer reach
// this class's DisposeData.
VPictData::~VPictData() { DropData(); }

void VPictData::DisposeData(Handle data) { DisposeHandle(data); }

VValue* VPictData::Clone() const { return new VPictData(*this); }

// Unlike the base method, this resizes the handle already owned and reads straight into it. A
// length of 0 leaves an empty handle, and a negative one drops the data and returns an error.
SInt32 VPictData::ReadFromStream(VStream* stream, OSType) {
  const SInt32 count = stream->GetLong();
  if (stream->GetError() != 0) return stream->GetError();
  if (!fOwnsData) fData = nullptr;  // borrowed data is forgotten, never disposed
  fOwnsData = true;
  if (count < 0) {
    DropData();
    return kStreamMemoryErr;
  }
  if (fData) {
    SetHandleSize(fData, Size(count));
  } else {
    fData = NewHandle(Size(count));
  }
  if (!fData || GetHandleSize(fData) != count) {
    DropData();
    return kStreamMemoryErr;
  }
  if (count == 0) return stream->GetError();
  // The lock keeps *fData in place while the stream fills it. The earlier state is restored rather
  // than simply unlocked, in case the handle was locked before.
  const SInt8 state = HGetState(fData);
  HLock(fData);
  SInt32 got = count;
  stream->GetData(*fData, &got);
  HSetState(fData, state);
  return stream->GetError();
}

SInt32 VPictData::GetWidth() const {
  SInt16 frame[4];
  // Subtracting in 32 bits keeps wide frames right: edges of -20000 and 20000 give 40000, which
  // does not fit in 16 bits.
  return ReadPictFrame(fData, frame) ? SInt32(frame[3]) - frame[1] : 0;
}

SInt32 VPictData::GetHeight() const {
  SInt16 frame[4];
  return ReadPictFrame(fData, frame) ? SInt32(frame[2]) - frame[0] : 0;
}

void VPictData::SetHandle(Handle data, bool owns) {
  // Setting the handle already held changes only its ownership; dropping it first could dispose
  // the very handle to be kept.
  if (data == fData) {
    fOwnsData = owns;
    return;
  }
  DropData();
  fData = data;
  fOwnsData = owns;
}

// `bytes` must not point into data this object owns, which is disposed before the copy. A length
// of 0 makes an empty handle, and a bad argument leaves no data.
void VPictData::SetFromBytes(const void* bytes, SInt32 length) {
  DropData();
  if (length < 0 || (length > 0 && !bytes)) return;
  Handle data = NewHandle(Size(length));
  if (!data) return;
  if (length > 0) std::memcpy(*data, bytes, size_t(length));
  fData = data;
  fOwnsData = true;
}

// Only another picture is copied. An empty source or a metafile gives noErr with no data, and
// other kinds return their own kind number, so a caller must check both the result and HasData.
SInt32 VPictData::SetFromImageData(const VImageData& other) {
  if (&other == this) return noErr;
  DropData();
  fOwnsData = true;
  if (!other.HasData()) return noErr;
  switch (other.GetImageKind()) {
    case kImageKindPict: {
      Handle copy = other.GetHandle();
      // HandToHand replaces `copy` with a duplicate. It is stored only after success, since until
      // then it is still the other object's handle.
      if (HandToHand(&copy) != noErr) return memFullErr;
      fData = copy;
      return noErr;
    }
    case kImageKindEmf: return noErr;  // no picture can be made from a metafile
    default: return other.GetImageKind();
  }
}

SInt32 VPictData::GetDataSize() const { return fData ? SInt32(GetHandleSize(fData)) : 0; }

// ---------------------------------------------------------------- VEmfData

VEmfData::~VEmfData() { DropData(); }

void VEmfData::DisposeData(Handle data) {
  if (Framework().memoryMgr) Framework().memoryMgr->DisposeHandle(data);
}

VValue* VEmfData::Clone() const {
  auto* clone = new VEmfData;
  clone->SetFromImageData(*this);
  return clone;
}

// A metafile's size is not worked out, so it is given as 0 by 0 even when there is data.
void VEmfData::GetSize(SInt32* width, SInt32* height) const {
  *width = 0;
  *height = 0;
}

void VEmfData::SetHandle(Handle data, bool owns) {
  if (data != fData) DropData();
  fData = data;
  fOwnsData = owns;
}

void VEmfData::SetFromBytes(const void* bytes, SInt32 length) {
  DropData();
  VMemoryMgr* memory = Framework().memoryMgr;
  if (!memory || length < 0 || (length > 0 && !bytes)) return;
  fData = memory->NewHandleFromData(bytes, length);
  // Ownership follows the allocation, so a failed copy leaves the object empty and owning nothing.
  fOwnsData = fData != nullptr;
}

// Takes data only from another metafile; an empty source or one of another kind leaves this object
// empty and is not an error.
SInt32 VEmfData::SetFromImageData(const VImageData& other) {
  if (&other == this) return noErr;
  DropData();
  if (!other.HasData() || other.GetImageKind() != kImageKindEmf || !Framework().memoryMgr)
    return noErr;
  fData = Framework().memoryMgr->CopyHandle(other.GetHandle());
  fOwnsData = fData != nullptr;
  return fData ? noErr : memFullErr;
}

SInt32 VEmfData::WriteHex(VStream* stream) const { return stream->GetError(); }
SInt32 VEmfData::ReadHex(VStream* stream, char) { return stream->GetError(); }

// ---------------------------------------------------------------- VPixelData

VPixelData::~VPixelData() { DropData(); }

void VPixelData::DisposeData(Handle data) {
  auto pm = reinterpret_cast<PixMapHandle>(data);
  // The pixels are a separate block that DisposePixMap does not free, so they are disposed first.
  if ((**pm).baseAddr) DisposePtr((**pm).baseAddr);
  (**pm).baseAddr = nullptr;
  DisposePixMap(pm);
}

// Copies the record and the pixels, so that each object can dispose its own. If an allocation
// fails, the clone comes back empty rather than null.
VValue* VPixelData::Clone() const {
  auto* clone = new VPixelData;
  if (!fData) return clone;
  auto source = reinterpret_cast<PixMapHandle>(fData);
  PixMapHandle pm = NewPixMap();
  if (!pm) return clone;
  // This copies the pixels' address and not the pixels, so the address is cleared until the clone
  // has a block of its own.
  CopyPixMap(source, pm);
  (**pm).baseAddr = nullptr;
  const SInt64 size = PixelBlockSize(source);
  Ptr pixels = NewPtr(Size(size));
  if (!pixels) {
    DisposePixMap(pm);
    return clone;
  }
  if ((**source).baseAddr && size > 0) std::memcpy(pixels, (**source).baseAddr, size_t(size));
  (**pm).baseAddr = pixels;
  clone->SetHandle(reinterpret_cast<Handle>(pm), true);
  return clone;
}

SInt32 VPixelData::ReadFromStream(VStream*, OSType) { return kErrNotSupported; }
SInt32 VPixelData::WriteToStream(VStream*, OSType) const { return kErrNotSupported; }

SInt32 VPixelData::GetWidth() const {
  if (!fData) return 0;
  const Rect& b = (**reinterpret_cast<PixMapHandle>(fData)).bounds;
  return SInt32(b.right) - b.left;
}

SInt32 VPixelData::GetHeight() const {
  if (!fData) return 0;
  const Rect& b = (**reinterpret_cast<PixMapHandle>(fData)).bounds;
  return SInt32(b.bottom) - b.top;
}

// The ownership flag keeps its value, which has no effect on DropData without data; SetHandle sets
// it again.
Handle VPixelData::DetachHandle() {
  Handle data = fData;
  fData = nullptr;
  return data;
}

void VPixelData::SetHandle(Handle data, bool owns) {
  if (data != fData) DropData();
  fData = data;
  fOwnsData = owns;
}

// Bytes, other images, files and hexadecimal text leave a pixel map unchanged; its data arrives
// through SetHandle.
void VPixelData::SetFromBytes(const void*, SInt32) {}
SInt32 VPixelData::SetFromImageData(const VImageData&) { return noErr; }
SInt32 VPixelData::ImportFromFile(VFile*) { return fLastError; }
SInt32 VPixelData::WriteHex(VStream* stream) const { return stream->GetError(); }
SInt32 VPixelData::ReadHex(VStream* stream, char) { return stream->GetError(); }

// The handle returned belongs to the caller; null means that no picture could be had.
Handle PictureHandleFromValue(VValue& value, bool copy) {
  if (value.GetValueKind() != kValueKindPicture) return nullptr;
  auto& image = static_cast<VImageData&>(value);
  if (!image.HasData()) return nullptr;
  if (image.GetImageKind() != kImageKindPict) {
    VPictData converted;
    // Both checks are needed, because a metafile converts with noErr and yet yields no data.
    if (converted.SetFromImageData(image) != noErr || !converted.HasData()) return nullptr;
    return converted.DetachHandle();
  }
  // Without `copy` an owned picture is handed over and the value is left empty. A borrowed one is
  // duplicated all the same, since it is not the value's to give away.
  if (!copy && image.OwnsData()) return image.DetachHandle();
  Handle picture = image.GetHandle();
  if (HandToHand(&picture) != noErr) return nullptr;
  return picture;
}
