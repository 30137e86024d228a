// The picture objects of a form: a picture held by the object (ImageObject,
// chunk PICT) and a picture of the structure's picture library, named by id
// and name (LibraryImageObject, chunk SPIC). A picture is kept as QuickDraw
// picture bytes in the file's own (big-endian) order; a little-endian
// stream swaps the picture's first five 16-bit words (its size word and
// frame) and nothing else of it.
#pragma once

#include "forms/layout/LayoutObject.h"

namespace forms {

class ImageObject : public LayoutObject {
 public:
  explicit ImageObject(Layout* layout = nullptr) : LayoutObject(layout) {}
  // Disposes the picture and the drawing cache.
  ~ImageObject() override;

  SInt16 GetObjectKind() const override { return 5; }
  // Rect, picture byte count n, the picture in n bytes rounded up to even.
  SInt32 ReadFromBlock(const UInt8* data, SInt32 size) override;
  // The picture handle moves into the record (the object keeps none).
  Handle MakeObjectRecord() override;
  UInt8 GetRecordKind() const override;
  // The black pattern and the inverse of drawMode.
  SInt32 GetFillPattern(UInt8 pattern[8], UInt8* filled) const override;
  void SetFillPattern(const UInt8 pattern[8], UInt8 filled) override;
  LayoutObject* Clone() const override;
  // Without scaleSize the top left corner is scaled and the size kept.
  void ScaleRect(SInt16 percent, bool scaleSize) override;

  // The object takes the picture over (disposing the one it had).
  virtual void SetPicture(Handle picture);
  // False for a plain picture.
  virtual bool GetLibraryPicture(SInt16* id, Str255 name) const;
  // Nothing for a plain picture.
  virtual void AcquireLibraryPicture();
  virtual void ReleaseLibraryPicture();

  virtual OSType ChunkId() const { return MakeOSType("PICT"); }
  SInt32 ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) override;
  SInt32 WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const override;

  Handle GetPicture() const { return picture_; }
  void SetDrawCache(Handle cache);
  Handle GetDrawCache() const { return drawCache_; }

  UInt8 drawMode = 0;
  UInt8 pictureOptionA = 0;
  UInt8 pictureOptionB = 0;

 protected:
  ImageObject(const ImageObject& other);
  // The record's common part for both kinds: rect, draw mode, name,
  // options and a fresh unique number.
  Handle NewPictureRecord() const;
  // The option bytes after drawMode, read while the chunk has bytes.
  void ReadTrailer(ChunkBodyReader& in, bool withRecordOption);
  void WriteTrailer(ChunkBodyWriter& out, bool withRecordOption) const;

 private:
  Handle picture_ = nullptr;
  Handle drawCache_ = nullptr;
};

class LibraryImageObject : public ImageObject {
 public:
  explicit LibraryImageObject(Layout* layout = nullptr) : ImageObject(layout) {}
  // Gives a held library picture back.
  ~LibraryImageObject() override;

  SInt16 GetObjectKind() const override { return 6; }
  // The picture record marked kind 21, with no picture handle.
  Handle MakeObjectRecord() override;
  LayoutObject* Clone() const override;
  // Does nothing: a library picture owns no picture.
  void SetPicture(Handle picture) override;
  bool GetLibraryPicture(SInt16* id, Str255 name) const override;
  // One use more; the first fetches the picture from the picture cache by
  // id and name.
  void AcquireLibraryPicture() override;
  // One use fewer; the last gives the picture back and forgets it.
  void ReleaseLibraryPicture() override;

  OSType ChunkId() const override { return MakeOSType("SPIC"); }
  SInt32 ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) override;
  SInt32 WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const override;

  // At most the first 31 characters.
  void SetLibraryPictureName(ConstStr255Param name);
  void SetLibraryPictureId(SInt16 id) { libraryId_ = id; }
  // The picture while acquired; never dispose it.
  Handle GetAcquiredPicture() const { return acquired_; }
  UInt16 GetUseCount() const { return useCount_; }

 protected:
  LibraryImageObject(const LibraryImageObject& other);

 private:
  SInt16 libraryId_ = 0;
  Str31 libraryName_ = {0};
  UInt16 useCount_ = 0;
  Handle acquired_ = nullptr;
};

}  // namespace forms
