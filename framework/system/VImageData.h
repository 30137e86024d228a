// VImageData: the picture value (value kind 10), which holds one image in one
// of three storage forms, and its classes VPictData (a QuickDraw picture
// handle: 16-bit size, frame top, left, bottom, right, then the opcodes),
// VEmfData (EMF bytes kept opaque in a block of the framework memory
// manager) and VPixelData (a pixel map handle whose pixels lie in a pointer
// block of their own).
//
// An image data object is empty or holds data that it owns or borrows: every
// replacing operation first disposes owned data, destruction disposes it, and
// DetachHandle hands it to the caller. Operations a class does not support do
// nothing (the table of each override says which).
//
// Stream form, in the stream's byte order: with the tag 'VVAL' the value kind
// (10) and the image kind as 32-bit words, then always the byte count as a
// 32-bit word and that many bytes. Reading reads the count and the bytes only:
// a reader of the tagged form reads the two kind words itself to choose the
// class (NewImageDataOfKind). docs/formats/value-streams.md has the layout.
#pragma once

#include "framework/core/VValue.h"
#include "platform/MacTypes.h"

class VFile;

// Image kinds of image data and of the image parsers (VImageParser.h).
enum : SInt32 {
  kImageKindNone = 0,
  kImageKindPict = 1,
  kImageKindEmf = 2,
  kImageKindWmf = 3,
  kImageKindDxf = 4,
  kImageKindEpsf = 5,
  kImageKindBmp = 100,
  kImageKindGif = 101,
  kImageKindPcx = 102,
  kImageKindJpeg = 103,
  kImageKindTiff = 104,
  kImageKindQuickTime = 105,
  kImageKindPixels = 106,
};

// The image kind of a file type ('PICT' 1, 'EMF ' 2 ... 'QTIM' 105); 0 for
// any other type.
SInt32 ImageKindOfFileType(OSType fileType);

// ImportFromFile's report when no importer takes the file.
constexpr SInt32 kImageImportFailed = 600;

class VImageData : public VValueSingle {
 public:
  VImageData() = default;
  VImageData(const VImageData&) = delete;
  VImageData& operator=(const VImageData&) = delete;
  ~VImageData() override;

  // The stream form above. VPictData and VEmfData read and write it; the
  // read takes the count and the bytes only. Answers the stream's error.
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;
  bool IsSortable() const override { return false; }
  VValueKind GetValueKind() const override { return kValueKindPicture; }
  // -1000: pictures are not comparable.
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  // A picture source is copied through SetFromImageData; any other value
  // leaves this one empty.
  void FromValue(const VValue& source, SInt32 index = -1) override;
  // The destination takes this picture through its FromValue.
  void GetValue(VValue& dest, SInt32 index = -1) const override;
  // Disposes owned data and forgets the data.
  void Clear(SInt32 index = -1) override;

  // The operations of image data, in their table's order.
  virtual SInt32 GetImageKind() const = 0;
  virtual bool HasData() const;
  virtual SInt32 GetWidth() const = 0;
  virtual SInt32 GetHeight() const = 0;
  // 0 and 0 without data.
  virtual void GetSize(SInt32* width, SInt32* height) const;
  virtual Handle GetHandle() const;
  // Answers the data and forgets it; the caller owns it from now on.
  virtual Handle DetachHandle();
  // Disposes owned data, then holds the handle (owned when owns is set).
  virtual void SetHandle(Handle data, bool owns) = 0;
  // Disposes owned data, then owns a copy of the bytes.
  virtual void SetFromBytes(const void* bytes, SInt32 length) = 0;
  // Disposes owned data, then owns a copy of the other's data when it can
  // take its kind. Answers 0, -108 when the copy cannot be had, or the
  // other's kind when it is one this class cannot take.
  virtual SInt32 SetFromImageData(const VImageData& other) = 0;
  // Disposes owned data, then fills the object from the file: a picture
  // through the picture importer, else through the parser of the file
  // type's image kind. The importer's failure is reported (ReportError):
  // 100 when memory ran out, 600 for any other. Answers the last error.
  virtual SInt32 ImportFromFile(VFile* file);
  // Writes every byte as two upper-case hexadecimal digits.
  virtual SInt32 WriteHex(VStream* stream) const;
  // Disposes owned data, then reads hexadecimal text up to the terminator
  // into new owned data; carriage returns and line feeds are skipped. Stops
  // as well at the end of the stream and at a character that is not a
  // digit, keeping the bytes read. Answers the stream's error.
  virtual SInt32 ReadHex(VStream* stream, char terminator);
  virtual SInt32 GetDataSize() const;
  // The first non-zero code stays as the first error; every non-zero code
  // becomes the last error.
  virtual void ReportError(SInt32 code);

  SInt32 GetFirstError() const { return fFirstError; }
  SInt32 GetLastError() const { return fLastError; }
  bool OwnsData() const { return fOwnsData; }

 protected:
  // Disposes the data when owned, then forgets it.
  void DropData();
  virtual void DisposeData(Handle data) = 0;

  SInt32 fFirstError = 0;
  SInt32 fLastError = 0;
  Handle fData = nullptr;
  bool fOwnsData = false;
};

// The 'PICT' handle of a picture value (kind 10), for storing it where the
// language keeps pictures: with copy a copy the caller owns; without it the
// value gives its picture up (the caller owns it, the value is left empty;
// a borrowed picture is copied all the same). A picture of another kind is
// first made into a 'PICT' where it can be. Null for any other value, an
// empty picture, or when memory is short.
Handle PictureHandleFromValue(VValue& value, bool copy);

class VPictData : public VImageData {
 public:
  // No data.
  VPictData() = default;
  // The picture handle, owned when owns is set.
  VPictData(Handle picture, bool owns);
  // A copy of the bytes, owned.
  VPictData(const void* bytes, SInt32 length);
  // A copy of the other's picture, owned (no data from another kind).
  explicit VPictData(const VImageData& other);
  VPictData(const VPictData& other) : VPictData(static_cast<const VImageData&>(other)) {}
  ~VPictData() override;

  VValue* Clone() const override;
  // Reads the count; the object then owns its data: an owned handle is
  // resized to the count, a borrowed one forgotten and a new one made. 100
  // when the handle cannot have that size (the object then holds none).
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;

  SInt32 GetImageKind() const override { return kImageKindPict; }
  // The frame's right minus left and bottom minus top; 0 without a frame.
  SInt32 GetWidth() const override;
  SInt32 GetHeight() const override;
  void SetHandle(Handle data, bool owns) override;
  void SetFromBytes(const void* bytes, SInt32 length) override;
  SInt32 SetFromImageData(const VImageData& other) override;
  SInt32 GetDataSize() const override;

 protected:
  void DisposeData(Handle data) override;
};

class VEmfData : public VImageData {
 public:
  VEmfData() = default;
  ~VEmfData() override;

  VValue* Clone() const override;
  SInt32 GetImageKind() const override { return kImageKindEmf; }
  SInt32 GetWidth() const override { return 0; }
  SInt32 GetHeight() const override { return 0; }
  void GetSize(SInt32* width, SInt32* height) const override;
  void SetHandle(Handle data, bool owns) override;
  void SetFromBytes(const void* bytes, SInt32 length) override;
  SInt32 SetFromImageData(const VImageData& other) override;
  SInt32 WriteHex(VStream* stream) const override;
  SInt32 ReadHex(VStream* stream, char terminator) override;
  SInt32 GetDataSize() const override { return 0; }

 protected:
  void DisposeData(Handle data) override;
};

class VPixelData : public VImageData {
 public:
  VPixelData() = default;
  ~VPixelData() override;

  VValue* Clone() const override;
  // Pixel maps have no stream form: -2.
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;

  SInt32 GetImageKind() const override { return kImageKindPixels; }
  // The bounds' width and height.
  SInt32 GetWidth() const override;
  SInt32 GetHeight() const override;
  // The pixel map stays owned as it was.
  Handle DetachHandle() override;
  // data is a PixMapHandle whose baseAddr is a pointer block (or null).
  void SetHandle(Handle data, bool owns) override;
  void SetFromBytes(const void* bytes, SInt32 length) override;
  SInt32 SetFromImageData(const VImageData& other) override;
  SInt32 ImportFromFile(VFile* file) override;
  SInt32 WriteHex(VStream* stream) const override;
  SInt32 ReadHex(VStream* stream, char terminator) override;
  SInt32 GetDataSize() const override { return 0; }

 protected:
  void DisposeData(Handle data) override;
};

// A new empty image data object of the kind (1 and 105 VPictData, 2
// VEmfData, 106 VPixelData), or null for another kind. The caller owns it.
VImageData* NewImageDataOfKind(SInt32 imageKind);
