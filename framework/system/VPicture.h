// VPicture: the picture shape that painters draw. It carries one image data
// object (VImageData.h), which it owns, a box (its VShape part), a display
// mode and a transfer mode.
//
// Display mode 3 repeats the picture over the box; modes 1 and 2 clip it to
// the box when the box is smaller. Transfer mode 8 copies transparently.
#pragma once

#include "framework/system/VShape.h"

class VImageData;

enum : SInt16 { kPictureDisplayDefault = 1, kPictureDisplayRepeated = 3 };
enum : SInt16 { kPictureTransferCopy = 0, kPictureTransferTransparent = 8 };

class VPicture : public VShape {
 public:
  // Takes the data (null allowed); with data, the box takes its width and
  // height.
  explicit VPicture(VImageData* data);
  // Image data of the kind (1 and 105 a picture, 2 a metafile, 106 a pixel
  // map) filled with a copy of the bytes and sized as above; another kind
  // gives a picture without data, its box as made.
  VPicture(const void* bytes, SInt32 length, SInt32 imageKind);
  VPicture(const VPicture&) = delete;
  VPicture& operator=(const VPicture&) = delete;
  ~VPicture() override;

  VImageData* GetImageData() const { return fData; }
  // Deletes the data held and takes this one (null allowed); the box stays.
  void ReplaceImageData(VImageData* data);
  SInt16 GetDisplayMode() const { return fDisplayMode; }
  void SetDisplayMode(SInt16 mode) { fDisplayMode = mode; }
  SInt16 GetTransferMode() const { return fTransferMode; }
  void SetTransferMode(SInt16 mode) { fTransferMode = mode; }

 private:
  void SizeToData();

  VImageData* fData;
  SInt16 fDisplayMode = kPictureDisplayDefault;
  SInt16 fTransferMode = kPictureTransferCopy;
};
