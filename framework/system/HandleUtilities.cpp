/*
 * Wraps the platform's handle and resource calls; allocation, resizing and disposal pass MemError
 * on through LastFileError. The duplicating functions share one path: measure the source, allocate
 * through a function given to CopyInto, then copy the bytes. They differ in who measures,
 * GetHandleSize or the cache pool's hook, and in who allocates: AllocHandle, its quiet form or the
 * pool.
 */
#include "framework/system/HandleUtilities.h"

#include <cstring>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/PictComponentSizes.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

// Runs one platform call with LowMemoryAlertFlag cleared, then sets it to 1
// (not to what it was: a quiet call inside the handler's own dialog must not
// leave the flag cleared).
template <typename F>
auto Quietly(F call) {
  LowMemoryAlertFlag = 0;
  auto result = call();
  LowMemoryAlertFlag = 1;
  return result;
}

Size CacheHandleSize(Handle h) {
  return HostHooks().getCacheHandleSize ? HostHooks().getCacheHandleSize(h) : GetHandleSize(h);
}

Handle NewCacheHandle(Size size, SInt16 purgeLevel) {
  // Without the hook purgeLevel goes unused, and NewHandle is called directly, so LastFileError
  // keeps its earlier value; a nil result is the sign of failure.
  if (HostHooks().newCacheHandle) return HostHooks().newCacheHandle(size, purgeLevel);
  return NewHandle(size);
}

// Copies `size` bytes of source into a new handle made by `allocate`.
template <typename Alloc>
Handle CopyInto(Handle source, Size size, Alloc allocate) {
  Handle copy = allocate(size);
  // The source is dereferenced only after the allocation, so no block address is held across it.
  // The size test also stops a negative size, which size_t would turn into a huge count.
  if (copy && size > 0) std::memcpy(*copy, *source, size_t(size));
  return copy;
}

}  // namespace

Handle AllocHandle(Size size) {
  if (size < 0) {
    LastFileError() = MemError();
    return nullptr;
  }
  Handle h = NewHandle(size);
  LastFileError() = MemError();
  return h;
}

Handle AllocHandleQuiet(Size size) {
  return Quietly([size] { return AllocHandle(size); });
}

OSErr ResizeHandle(Handle h, Size newSize) {
  SetHandleSize(h, newSize);
  return LastFileError() = MemError();
}

OSErr ResizeHandleQuiet(Handle h, Size newSize) {
  return Quietly([h, newSize] { return ResizeHandle(h, newSize); });
}

OSErr ResizeHandleFilled(Handle h, Size newSize, UInt8 fill) {
  const Size oldSize = GetHandleSize(h);
  if (oldSize == newSize) return LastFileError() = noErr;
  // The block's address is taken after the resize, which may move it. Growing from 10 to 14 fills
  // the 4 bytes at offsets 10 to 13; a failed resize fills nothing.
  if (ResizeHandle(h, newSize) == noErr && newSize > oldSize)
    std::memset(*h + oldSize, fill, size_t(newSize - oldSize));
  return LastFileError();
}

void FreeHandle(Handle h) {
  // Nil returns before LastFileError is written, so an earlier error stays readable.
  if (!h) return;
  DisposeHandle(h);
  LastFileError() = MemError();
}

void FreeHandleVar(Handle* variable) {
  Handle h = *variable;
  *variable = nullptr;
  FreeHandle(h);
}

void DuplicateHandle(Handle source, Handle* out) {
  const Size size = GetHandleSize(source);
  *out = CopyInto(source, size, AllocHandle);
}

void DuplicateHandleQuiet(Handle source, Handle* out) {
  const Size size = GetHandleSize(source);
  Handle copy = CopyInto(source, size, AllocHandleQuiet);
  // AllocHandle stores successes too, so an error left by an older call cannot discard a good copy
  // here.
  if (LastFileError() != noErr) {
    if (copy) DisposeHandle(copy);
    copy = nullptr;
  }
  *out = copy;
}

bool DuplicateHandleChecked(Handle source, Handle* out) {
  DuplicateHandleQuiet(source, out);
  // The pointer is tested rather than LastFileError, because a negative size yields nil even when
  // MemError is 0.
  return *out != nullptr;
}

void DuplicateHandleNilSafe(Handle source, Handle* out) {
  const Size size = CacheHandleSize(source);
  Handle copy = CopyInto(source, size, AllocHandleQuiet);
  if (LastFileError() != noErr) {
    if (copy) DisposeHandle(copy);
    copy = nullptr;
  }
  *out = copy;
}

void DuplicateHandleFlagged(Handle source, Handle* out, SInt16 purgeLevel) {
  const Size size = GetHandleSize(source);
  *out = CopyInto(source, size, [purgeLevel](Size n) { return NewCacheHandle(n, purgeLevel); });
}

void DuplicateHandleFlaggedNilSafe(Handle source, Handle* out, SInt16 purgeLevel) {
  const Size size = CacheHandleSize(source);
  *out = CopyInto(source, size, [purgeLevel](Size n) { return NewCacheHandle(n, purgeLevel); });
}

Handle LockHandleStub(Handle h) { return h; }
Handle UnlockHandleStub(Handle h) { return h; }
Handle PurgeHandleStub(Handle h) { return h; }
Handle NoPurgeHandleStub(Handle h) { return h; }

Handle GetResourceChecked(ResType type, SInt16 id) {
  Handle h = GetResource(type, id);
  LastFileError() = ResError();
  return h;
}

void DrawPictureQuiet(PicHandle picture, const Rect* dstRect) {
  const UInt8 alert = LowMemoryAlertFlag;
  LowMemoryAlertFlag = 0;
  // Runs before DrawPicture so that the drawing sees the limited component sizes.
  ClampPictComponentSize(reinterpret_cast<Handle>(picture));
  DrawPicture(picture, dstRect);
  LowMemoryAlertFlag = alert;
}
