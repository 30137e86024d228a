// Pictures rendered once and copied many times: interface pictures (button
// faces, tool bar icons, tiled backgrounds) are drawn into a 32-bit pixel
// map on first use and then copied to the port with one CopyBits (or
// CopyDeepMask through their mask), never interpreted again.
//
// The program keeps one VResBitmapCache of the bitmaps of picture resources;
// it is filled only while a program dialog's variables are current in the
// running process, and each bitmap leaves it when its last reference goes.
// The dialog flags live in the process record, which framework code cannot
// read: the shell fills DialogFlagsHook.
#pragma once

#include <map>

#include "framework/core/IRefCountable.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

// Keeps the current port's fore and back colours and puts them back into
// that port when it goes.
class RGBSaver {
 public:
  RGBSaver();
  ~RGBSaver();
  RGBSaver(const RGBSaver&) = delete;
  RGBSaver& operator=(const RGBSaver&) = delete;

 private:
  GrafPtr port_ = nullptr;
  RGBColor fore_{0, 0, 0};
  RGBColor back_{0xFFFF, 0xFFFF, 0xFFFF};
};

class VCachedBitmap : public VObject, public IRefCountable {
 public:
  // Renders the picture (and the mask picture, when given) at once. A width
  // or height of 0 keeps the picture frame's.
  VCachedBitmap(PicHandle picture, PicHandle mask, SInt32 width, SInt32 height);
  ~VCachedBitmap() override;

  // Replaces the renderings.
  void Render(PicHandle picture, PicHandle mask, SInt32 width, SInt32 height);
  // Copies the whole bitmap onto rect of the current port: through the mask
  // when there is one; else, with `transparent`, leaving out the pixels of
  // `colour`; else a plain copy. The port's colours are kept.
  void Draw(const Rect* rect, bool transparent, const RGBColor& colour) const;
  // Draw repeated from rect's top-left, a bitmap's size apart, while the
  // position lies inside rect; the last row and column run past its edge
  // (the port's clip cuts them).
  void DrawTiled(const Rect* rect, bool transparent, const RGBColor& colour) const;
  // Makes an unmasked bitmap grey (BT.601 weights, truncated); a pixel whose
  // grey is 0 keeps its colour.
  void ConvertToGrey();

  PixMapHandle Pixels() const { return pixels_; }
  PixMapHandle Mask() const { return mask_; }
  SInt32 Width() const { return width_; }
  SInt32 Height() const { return height_; }
  bool IsCached() const { return cached_ != 0; }
  SInt16 ResourceId() const { return resourceId_; }

 private:
  friend class VResBitmapCache;
  friend VCachedBitmap* GetCachedBitmap(SInt16 id);
  void DisposeRenderings();

  PixMapHandle pixels_ = nullptr;
  Handle pixelData_ = nullptr;
  PixMapHandle mask_ = nullptr;
  Handle maskData_ = nullptr;
  SInt32 width_ = 0;
  SInt32 height_ = 0;
  UInt8 cached_ = 0;
  SInt16 resourceId_ = 0;
};

// The picture drawn into a 32-bit world of its frame (w, h replacing the
// frame's width and height when not 0), as a pixel map with a pixel handle
// of its own in *pixels (the caller's; null when the world cannot be made).
PixMapHandle RenderPicture(PicHandle picture, SInt32 w, SInt32 h, Handle* pixels);

// The program's cache of the bitmaps of picture resources, by id. It holds
// no reference: a bitmap leaves the map when it is destroyed.
class VResBitmapCache : public VObject {
 public:
  VResBitmapCache() = default;
  // The registered bitmaps stay alive with their owners, unregistered.
  ~VResBitmapCache() override;

  VCachedBitmap* Find(SInt16 id) const;
  void Register(SInt16 id, VCachedBitmap* bitmap);
  void Unregister(const VCachedBitmap* bitmap);
  size_t Count() const { return map_.size(); }

 private:
  std::map<SInt16, VCachedBitmap*> map_;
};

// The program's cache: made at start-up, deleted at quit; null outside.
VResBitmapCache* ResBitmapCache();
void StartResBitmapCache();
void EndResBitmapCache();

// The bitmap of 'PICT' id (and 'MASK' id when present) from the resource
// chain, with a reference for the caller; null without the picture. The
// same bitmap again while a program dialog's variables are current (it is
// registered then), a new one otherwise.
VCachedBitmap* GetCachedBitmap(SInt16 id);

// The running process's dialog flags, as the form dialog toolkit sets them.
struct ProcessDialogFlags {
  UInt8 inFormDialog = 0;
  UInt8 dialogVariablesOn = 0;
  UInt8 dialogVariablesSuspended = 0;
};
struct DialogFlagsHook {
  // Null, or no running process: all clear.
  ProcessDialogFlags (*runningProcessFlags)() = nullptr;
};
DialogFlagsHook& CurrentDialogFlagsHook();
