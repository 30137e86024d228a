// VIcon: a colour icon loaded from a 'cicn' resource, as a box (0, 0, icon
// width, icon height) that painters draw.
//
// The icon owns three handles and a colour table: the one-bit image and the
// mask (each a BitMap record followed by its bits) and the colour image (a
// PixMap record whose table field holds the icon's own colour table,
// followed by the pixels; a one-bit colour image is loaded as 8 bits a
// pixel). An icon that found nothing, or whose loading failed, holds no
// handle and the box (0, 0, 0, 0): callers test the box or the handles.
#pragma once

#include "framework/system/VShape.h"

class VResourceFile;

class VIcon : public VShape {
 public:
  // The 'cicn' of `id` from `file`, or from the framework's default
  // resource file when `file` is null or lacks it. The painter is not used.
  VIcon(void* painter, VResourceFile* file, SInt16 id);
  // The same by the resource's name (Mac Roman, zero-terminated), looked up
  // in `file` and then in the default file; the icon is loaded from the file
  // that has the name. The id stays -1 when no file has it.
  VIcon(void* painter, VResourceFile* file, const char* name);
  ~VIcon() override;
  VIcon(const VIcon&) = delete;
  VIcon& operator=(const VIcon&) = delete;

  // Loads the icon from `size` bytes of 'cicn' data, replacing what it held.
  // paramErr for damaged data, memFullErr when an allocation fails; either
  // way the icon is left empty, with nothing half-built. The data is not
  // changed.
  OSErr LoadColorIcon(void* painter, const UInt8* data, SInt64 size);

  Handle GetBitmapImage() const { return fBitmapImage; }
  Handle GetMask() const { return fMask; }
  Handle GetPixelImage() const { return fPixelImage; }
  SInt16 GetResourceId() const { return fResourceId; }

 private:
  void LoadFrom(VResourceFile* file, SInt16 id);
  void Release();

  Handle fBitmapImage = nullptr;
  Handle fMask = nullptr;
  Handle fPixelImage = nullptr;
  SInt16 fResourceId = -1;
};
