/*
 * Finds a 'cicn' resource by id or name and turns its bytes into handles the icon owns. Both
 * constructors end in LoadFrom, which locks the resource, passes its bytes to LoadColorIcon and
 * gives the resource back. LoadColorIcon calls Release before it parses, so a failure leaves the
 * icon empty.
 */
#include "framework/system/VIcon.h"

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VResourceFile.h"
#include "platform/Memory.h"
#include "platform/draw/ColorIcons.h"

namespace {
constexpr ResType kColorIconType = 'cicn';
}  // namespace

VIcon::VIcon(void* painter, VResourceFile* file, SInt16 id) : fResourceId(id) {
  (void)painter;
  LoadFrom(file, id);
}

VIcon::VIcon(void* painter, VResourceFile* file, const char* name) {
  (void)painter;
  // A file that is not open answers 0, a valid id elsewhere: it is skipped.
  auto lookUp = [name](VResourceFile* f) -> SInt16 {
    return f && f->IsOpen() ? f->GetIdByCName(kColorIconType, name) : SInt16(-1);
  };
  // The file that had the name is remembered with the id, because the same id in `file` may belong
  // to another icon.
  VResourceFile* from = file;
  SInt16 id = lookUp(file);
  VResourceFile* fallback = Framework().resFile;
  if (id == -1 && fallback != file) {
    from = fallback;
    id = lookUp(fallback);
  }
  fResourceId = id;
  if (id != -1) LoadFrom(from, id);
}

VIcon::~VIcon() { Release(); }

void VIcon::LoadFrom(VResourceFile* file, SInt16 id) {
  VResourceFile* from = file;
  Handle resource = file ? file->GetResource(kColorIconType, id, nullptr) : nullptr;
  VResourceFile* fallback = Framework().resFile;
  if (resource == nullptr && fallback && fallback != file) {
    from = fallback;
    resource = fallback->GetResource(kColorIconType, id, nullptr);
  }
  if (resource == nullptr) return;
  // Locking, measuring and releasing go through `from`, the file that supplied the resource, which
  // may be the default one.
  const auto* data = static_cast<const UInt8*>(from->LockResource(resource));
  if (data)
    IgnoreError(LoadColorIcon(nullptr, data, from->GetResourceSize(resource)),
                "an icon that cannot be loaded stays empty, which callers test");
  from->UnlockResource(resource);
  from->ReleaseResource(resource);
}

OSErr VIcon::LoadColorIcon(void* painter, const UInt8* data, SInt64 size) {
  (void)painter;
  Release();
  platform::draw::ColorIconParts parts;
  const OSErr err = platform::draw::LoadColorIconParts(data, size, &parts);
  if (err != noErr) return err;
  // The handles are taken over only after success, and from here Release must dispose them.
  fMask = parts.mask;
  fBitmapImage = parts.image;
  fPixelImage = parts.pixels;
  const Rect bounds = platform::draw::ColorIconPixMap(fPixelImage)->bounds;
  VShape::SetPosition(0, 0);
  VShape::SetSize(bounds.right - bounds.left, bounds.bottom - bounds.top);
  return noErr;
}

void VIcon::Release() {
  if (fPixelImage) {
    PixMap* map = platform::draw::ColorIconPixMap(fPixelImage);
    // The colour table is reached only through the pixel map's record, so it goes before the
    // handle that holds the record.
    if (map->pmTable) DisposeHandle(reinterpret_cast<Handle>(map->pmTable));
    map->pmTable = nullptr;
    DisposeHandle(fPixelImage);
  }
  if (fMask) DisposeHandle(fMask);
  if (fBitmapImage) DisposeHandle(fBitmapImage);
  fPixelImage = fMask = fBitmapImage = nullptr;
  VShape::SetPosition(0, 0);
  VShape::SetSize(0, 0);
}
