/*
 * Renders pictures into pixel maps that own their pixels, draws those to the current port, and
 * shares bitmaps by resource id. GetCachedBitmap asks the cache first and otherwise loads, renders
 * and perhaps registers a new bitmap. The cache and its bitmaps point at each other without
 * owning: a bitmap's destructor removes its entry, and the cache's destructor marks the remaining
 * bitmaps as uncached. Either side may therefore go first.
 */
#include "framework/system/CachedBitmaps.h"

#include <cstring>

#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Regions.h"

namespace {

VResBitmapCache* gResBitmapCache = nullptr;
DialogFlagsHook gDialogFlagsHook;

constexpr RGBColor kBlackRGB{0, 0, 0};
constexpr RGBColor kWhiteRGB{0xFFFF, 0xFFFF, 0xFFFF};

const BitMap* AsBits(PixMapHandle pm) { return reinterpret_cast<const BitMap*>(*pm); }

// The pixels live in a handle of their own that DisposePixMap does not release, so both are
// disposed. Nulling them makes a repeated call harmless.
void DisposeRendering(PixMapHandle* pm, Handle* data) {
  if (*data != nullptr) DisposeHandle(*data);
  *data = nullptr;
  if (*pm != nullptr) DisposePixMap(*pm);
  *pm = nullptr;
}

// Without an installed hook the answer is false, so bitmaps are then created but not registered.
bool DialogVariablesCurrent() {
  if (gDialogFlagsHook.runningProcessFlags == nullptr) return false;
  const ProcessDialogFlags flags = gDialogFlagsHook.runningProcessFlags();
  return flags.dialogVariablesOn != 0 && flags.dialogVariablesSuspended == 0;
}

}  // namespace

RGBSaver::RGBSaver() {
  GetPort(&port_);
  if (port_ == nullptr) return;
  GetForeColor(&fore_);
  GetBackColor(&back_);
}

RGBSaver::~RGBSaver() {
  // The port may have been disposed while the saver existed; its colours are then left alone.
  if (port_ == nullptr || !IsValidPort(port_)) return;
  GrafPtr current = nullptr;
  GetPort(&current);
  // RGBForeColor and RGBBackColor act on the current port, so the saved port is made current for
  // the restore and the caller's port is put back afterwards.
  SetPort(port_);
  RGBForeColor(&fore_);
  RGBBackColor(&back_);
  SetPort(current);
}

PixMapHandle RenderPicture(PicHandle picture, SInt32 w, SInt32 h, Handle* pixels) {
  *pixels = nullptr;
  if (picture == nullptr || *picture == nullptr) return nullptr;
  Rect frame{0, 0, 0, 0};
  if (platform::ReadPictFrame(reinterpret_cast<const UInt8*>(*picture),
                              GetHandleSize(reinterpret_cast<Handle>(picture)), &frame) != noErr)
    return nullptr;
  // Only the right and bottom edges move, so DrawPicture scales the picture to the new frame: with
  // left 10 and w 32, right becomes 42.
  if (w != 0) frame.right = SInt16(frame.left + w);
  if (h != 0) frame.bottom = SInt16(frame.top + h);
  if (EmptyRect(&frame)) return nullptr;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &frame, nullptr, nullptr, 0) != noErr || world == nullptr)
    return nullptr;
  SetGWorld(world, nullptr);
  DrawPicture(picture, &frame);
  SetGWorld(savedPort, savedDevice);

  PixMapHandle from = GetGWorldPixMap(world);
  const SInt32 rowBytes = GetPixRowBytes(from);
  const SInt32 height = frame.bottom - frame.top;
  PixMapHandle copy = NewPixMap();
  Handle data = copy != nullptr ? NewHandle(Size(SInt64(rowBytes) * height)) : nullptr;
  if (data == nullptr) {
    if (copy != nullptr) DisposePixMap(copy);
    DisposeGWorld(world);
    return nullptr;
  }
  // The copied record still points at the world's pixels, which go with the world. Its base
  // address is therefore redirected to the new handle, and its bounds are moved to start at 0, 0.
  CopyPixMap(from, copy);
  // The handle stays locked after this function returns, because the pixel map keeps its raw
  // address in baseAddr.
  HLock(data);
  LockPixels(from);
  std::memcpy(*data, GetPixBaseAddr(from), size_t(SInt64(rowBytes) * height));
  UnlockPixels(from);
  DisposeGWorld(world);
  (**copy).baseAddr = *data;
  (**copy).bounds = Rect{0, 0, SInt16(height), SInt16(frame.right - frame.left)};
  *pixels = data;
  return copy;
}

VCachedBitmap::VCachedBitmap(PicHandle picture, PicHandle mask, SInt32 width, SInt32 height) {
  Render(picture, mask, width, height);
}

VCachedBitmap::~VCachedBitmap() {
  DisposeRenderings();
  // The flag is cleared by a cache that is destroyed first, so Unregister runs only for a bitmap
  // still marked as registered.
  if (cached_ != 0 && gResBitmapCache != nullptr) gResBitmapCache->Unregister(this);
  cached_ = 0;
}

void VCachedBitmap::DisposeRenderings() {
  DisposeRendering(&pixels_, &pixelData_);
  DisposeRendering(&mask_, &maskData_);
  width_ = height_ = 0;
}

void VCachedBitmap::Render(PicHandle picture, PicHandle mask, SInt32 width, SInt32 height) {
  DisposeRenderings();
  pixels_ = RenderPicture(picture, width, height, &pixelData_);
  // A mask is rendered only when the picture succeeded. If the mask itself fails, mask_ stays null
  // and the bitmap draws as unmasked.
  if (pixels_ != nullptr && mask != nullptr) mask_ = RenderPicture(mask, width, height, &maskData_);
  if (pixels_ != nullptr) {
    Rect bounds;
    GetPixBounds(pixels_, &bounds);
    width_ = bounds.right - bounds.left;
    height_ = bounds.bottom - bounds.top;
  }
}

void VCachedBitmap::Draw(const Rect* rect, bool transparent, const RGBColor& colour) const {
  if (pixels_ == nullptr) return;
  GrafPtr port = nullptr;
  GetPort(&port);
  const BitMap* to = port != nullptr ? GetPortBitMapForCopyBits(port) : nullptr;
  if (to == nullptr) return;
  const Rect source{0, 0, SInt16(height_), SInt16(width_)};
  RGBSaver colours;
  if (mask_ != nullptr) {
    // CopyBits tints its result with the port's colours; black on white copies the pixels
    // unchanged.
    RGBForeColor(&kBlackRGB);
    RGBBackColor(&kWhiteRGB);
    CopyDeepMask(AsBits(pixels_), AsBits(mask_), to, &source, &source, rect, srcCopy, nullptr);
  } else if (transparent) {
    // The transparent mode skips source pixels equal to the background colour, so the colour to
    // leave out is set as the background.
    RGBBackColor(&colour);
    CopyBits(AsBits(pixels_), to, &source, rect, ::transparent, nullptr);
  } else {
    RGBForeColor(&kBlackRGB);
    RGBBackColor(&kWhiteRGB);
    CopyBits(AsBits(pixels_), to, &source, rect, srcCopy, nullptr);
  }
}

void VCachedBitmap::DrawTiled(const Rect* rect, bool transparent, const RGBColor& colour) const {
  // A bitmap that failed to render has size 0, and a step of 0 would never end the loops.
  if (width_ <= 0 || height_ <= 0) return;
  for (SInt32 y = rect->top; y < rect->bottom; y += height_)
    for (SInt32 x = rect->left; x < rect->right; x += width_) {
      const Rect at{SInt16(y), SInt16(x), SInt16(y + height_), SInt16(x + width_)};
      Draw(&at, transparent, colour);
    }
}

void VCachedBitmap::ConvertToGrey() {
  if (mask_ != nullptr || pixels_ == nullptr || pixelData_ == nullptr) return;
  const SInt32 rowBytes = GetPixRowBytes(pixels_);
  auto* base = reinterpret_cast<UInt8*>(*pixelData_);
  for (SInt32 y = 0; y < height_; ++y) {
    // Rows are rowBytes apart, which can be more than width * 4.
    UInt8* px = base + SInt64(y) * rowBytes;
    for (SInt32 x = 0; x < width_; ++x, px += 4) {
      // Exact in integers: the weights have three decimals.
      const UInt32 grey = (299u * px[1] + 587u * px[2] + 114u * px[3]) / 1000u;
      // The weights add up to 1000, so white stays 255 and pure red gives 299 * 255 / 1000 = 76. A
      // dark blue of 8 gives 912 / 1000 = 0 and is left as it is.
      if (grey == 0) continue;
      px[1] = px[2] = px[3] = UInt8(grey);
    }
  }
}

VResBitmapCache::~VResBitmapCache() {
  for (auto& [id, bitmap] : map_) bitmap->cached_ = 0;
  map_.clear();
}

VCachedBitmap* VResBitmapCache::Find(SInt16 id) const {
  const auto it = map_.find(id);
  return it != map_.end() ? it->second : nullptr;
}

// Registering an id again replaces the map entry without touching the earlier bitmap.
void VResBitmapCache::Register(SInt16 id, VCachedBitmap* bitmap) {
  bitmap->resourceId_ = id;
  bitmap->cached_ = 1;
  map_[id] = bitmap;
}

void VResBitmapCache::Unregister(const VCachedBitmap* bitmap) {
  const auto it = map_.find(bitmap->resourceId_);
  // The pointer is compared because a later bitmap may have taken over the id; its entry must
  // survive the removal of the older one.
  if (it != map_.end() && it->second == bitmap) map_.erase(it);
}

VResBitmapCache* ResBitmapCache() { return gResBitmapCache; }

void StartResBitmapCache() {
  if (gResBitmapCache == nullptr) gResBitmapCache = new VResBitmapCache;
}

void EndResBitmapCache() {
  delete gResBitmapCache;
  gResBitmapCache = nullptr;
}

VCachedBitmap* GetCachedBitmap(SInt16 id) {
  if (gResBitmapCache != nullptr) {
    // The lookup does not consult the dialog flags; they decide only whether a new bitmap is
    // registered. A hit is retained because the caller receives a reference to a shared bitmap, so
    // changes such as ConvertToGrey show for its other holders too.
    if (VCachedBitmap* known = gResBitmapCache->Find(id)) {
      known->Retain();
      return known;
    }
  }
  auto picture = reinterpret_cast<PicHandle>(GetResource('PICT', id));
  if (picture == nullptr) return nullptr;
  auto mask = reinterpret_cast<PicHandle>(GetResource('MASK', id));
  auto* bitmap = new VCachedBitmap(picture, mask, 0, 0);
  if (gResBitmapCache != nullptr && DialogVariablesCurrent()) gResBitmapCache->Register(id, bitmap);
  return bitmap;
}

DialogFlagsHook& CurrentDialogFlagsHook() { return gDialogFlagsHook; }
