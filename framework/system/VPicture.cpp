/*
 * Manages the image data a picture owns and fits the box to it when the picture is made.
 */
#include "framework/system/VPicture.h"

#include "framework/system/VImageData.h"

VPicture::VPicture(VImageData* data) : fData(data) { SizeToData(); }

VPicture::VPicture(const void* bytes, SInt32 length, SInt32 imageKind)
    : fData(NewImageDataOfKind(imageKind)) {
  if (!fData) return;
  fData->SetFromBytes(bytes, length);
  SizeToData();
}

VPicture::~VPicture() { delete fData; }

void VPicture::ReplaceImageData(VImageData* data) {
  // Passing the data already held must not delete it.
  if (data == fData) return;
  delete fData;
  fData = data;
}

void VPicture::SizeToData() {
  if (fData && fData->HasData()) SetSize(fData->GetWidth(), fData->GetHeight());
}
