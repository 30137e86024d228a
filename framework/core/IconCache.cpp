/*
 * Draws colour icons out of a shared cache that counts their uses. An AIcon acquires its entry
 * when built and releases it when destroyed, and borrows the handle in between. Its drawing
 * methods run alike: no rectangle draws nothing, no handle tries the plain icon, and otherwise
 * Place gives the rectangle for the plotting. The icon handle belongs to the cache, so a change
 * made to it for one drawing must be undone at once.
 */
#include "framework/core/IconCache.h"

#include "framework/core/ResListeners.h"
#include "framework/system/ColorIconDrawing.h"
#include "framework/system/InterfaceColors.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TransferModes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

namespace {

// A black-and-white 'ICON': 32 rows of 4 bytes.
constexpr SInt16 kPlainIconSide = 32;
constexpr SInt16 kPlainIconRowBytes = 4;

AIconArray* ExistingIcons() {
  AIconList* list = ExistingIconList();
  return list ? &list->Icons() : nullptr;
}

// Colours with unequal parts and greys outside the bands pass unchanged: 0xBBBB in all three parts
// becomes 0xC000, 0x8888 stays.
void ThemedGrey(RGBColor* c) {
  if (c->red != c->green || c->red != c->blue) return;
  const UInt16 v = c->red;
  if (v == 0)
    *c = InterfaceColors().text;
  else if (v >= 0xB800 && v <= 0xC7FF)
    *c = RGBColor{0xC000, 0xC000, 0xC000};
  else if (v >= 0x3800 && v <= 0x47FF)
    *c = RGBColor{0x4000, 0x4000, 0x4000};
}

CGrafPtr CurrentPort() {
  GrafPtr port = nullptr;
  GetPort(&port);
  return port;
}

}  // namespace

// Emptied here because a virtual call made from the base destructor would no longer reach this
// class's ReleaseResource.
AIconArray::~AIconArray() { RemoveAll(); }

Handle AIconArray::LoadResource(SInt16 id, const void*) {
  return reinterpret_cast<Handle>(GetCIcon(id));
}

SInt32 AIconArray::ReleaseResource(Handle handle, SInt16) {
  // Read before the disposal, after which the handle has no size to ask for.
  const SInt32 size = SInt32(GetHandleSize(handle));
  DisposeCIcon(reinterpret_cast<CIconHandle>(handle));
  return size;
}

AIcon::AIcon(SInt16 id, bool plainIconFallback)
    : fId(id), fPlainIconFallback(plainIconFallback ? 1 : 0) {
  if (AIconArray* icons = ExistingIcons()) {
    const SInt32 index = icons->Acquire(id, nullptr);
    // A negative index leaves fIcon null, which sends the drawing methods to the plain icon.
    if (index >= 0) fIcon = reinterpret_cast<CIconHandle>(icons->EntryAt(index).handle);
  }
}

AIcon::~AIcon() {
  if (!fIcon) return;
  if (AIconArray* icons = ExistingIcons()) icons->Release(fId, reinterpret_cast<Handle>(fIcon));
}

// Centring a 32-wide icon in a 40-wide rectangle moves it 4 right; in a 20-wide one it moves by -6
// and overhangs both sides. Nothing is scaled or clipped here.
Rect AIcon::Place(const Rect* r, bool centred) const {
  SInt16 width = 0;
  SInt16 height = 0;
  GetSize(&width, &height);
  Rect at = {r->top, r->left, SInt16(r->top + height), SInt16(r->left + width)};
  if (centred)
    OffsetRect(&at, SInt16((r->right - r->left - width) / 2),
               SInt16((r->bottom - r->top - height) / 2));
  return at;
}

bool AIcon::DrawPlainIcon(const Rect* r) const {
  if (!fPlainIconFallback) return false;
  Handle plain = GetResource('ICON', fId);
  // A full icon is 32 * 4 = 128 bytes; CopyBits would read past the end of a shorter one.
  if (!plain || GetHandleSize(plain) < Size(kPlainIconSide) * kPlainIconRowBytes) return false;
  // The bitmap points straight into the block, which must not move while CopyBits reads it. The
  // image is stretched to fill the rectangle, so centring plays no part.
  HLock(plain);
  const BitMap bits{*plain, kPlainIconRowBytes, Rect{0, 0, kPlainIconSide, kPlainIconSide}};
  CopyBits(&bits, GetPortBitMapForCopyBits(CurrentPort()), &bits.bounds, r, srcCopy, nullptr);
  HUnlock(plain);
  return true;
}

void AIcon::Draw(const Rect* r, bool selected, bool centred) {
  if (!r) return;
  if (!fIcon) {
    (void)DrawPlainIcon(r);  // nothing to draw is not an error here
    return;
  }
  Rect at = Place(r, centred);
  if (!selected) {
    PlotCIcon(&at, fIcon);
    return;
  }
  RGBColor back;
  GetBackColor(&back);
  RGBColor highlight;
  LMGetHiliteRGB(&highlight);
  // EraseRect fills with the background colour, so the port's own is saved above and put back at
  // the end.
  RGBBackColor(&highlight);
  EraseRect(r);
  CTabHandle twoTone = CopyIconColorTable(fIcon, TwoToneColor);
  OffsetRect(&at, 1, 1);
  CopyColorIconImage(fIcon, twoTone, &at, srcBic);
  if (twoTone) DisposeHandle(reinterpret_cast<Handle>(twoTone));
  RGBBackColor(&back);
}

void AIcon::DrawTransformed(const Rect* r, bool centred, bool disabled) {
  if (!r) return;
  if (!fIcon) {
    (void)DrawPlainIcon(r);
    return;
  }
  Rect at = Place(r, centred);
  DrawColorIconDimmed(&at, fIcon, disabled);
}

void AIcon::DrawThemed(const Rect* r, bool centred) {
  if (!r) return;
  if (!fIcon) {
    (void)DrawPlainIcon(r);
    return;
  }
  Rect at = Place(r, centred);
  CTabHandle themed = CopyIconColorTable(fIcon, ThemedGrey);
  // Without a copy of the colour table the icon is still drawn, in its own colours.
  if (!themed) {
    PlotCIcon(&at, fIcon);
    return;
  }
  // The pixel map is shared with other users of the icon, so the themed table stays in it for this
  // one plot. The icon's own table must be back before the copy is disposed of, or the cached icon
  // would point at freed memory.
  CTabHandle own = (**fIcon).iconPMap.pmTable;
  (**fIcon).iconPMap.pmTable = themed;
  PlotCIcon(&at, fIcon);
  (**fIcon).iconPMap.pmTable = own;
  DisposeHandle(reinterpret_cast<Handle>(themed));
}

void AIcon::GetSize(SInt16* width, SInt16* height) const {
  const Rect bounds = fIcon && *fIcon ? (**fIcon).iconPMap.bounds : Rect{0, 0, 0, 0};
  if (width) *width = SInt16(bounds.right - bounds.left);
  if (height) *height = SInt16(bounds.bottom - bounds.top);
}

void DrawIconById(const Rect* r, SInt16 id, bool selected, bool centred) {
  // The temporary holds its use until the function returns, so the icon stays acquired throughout
  // the drawing.
  AIcon icon(id, true);
  icon.Draw(r, selected, centred);
}

void DrawIconByIdTransformed(const Rect* r, SInt16 id, bool centred, bool disabled) {
  AIcon icon(id, true);
  icon.DrawTransformed(r, centred, disabled);
}

SInt32 PlotCachedIcon(const Rect* r, SInt16 id) {
  AIconArray& icons = GetIconList()->Icons();
  const SInt32 index = icons.Acquire(id, nullptr);
  if (index < 0) return -1;
  auto icon = reinterpret_cast<CIconHandle>(icons.EntryAt(index).handle);
  // An entry without a handle, or a null rectangle, draws nothing, but the use taken above is
  // still released and the index answered.
  if (icon && r) {
    const Rect bounds = (**icon).iconPMap.bounds;
    const Rect at = {r->top, r->left, SInt16(r->top + bounds.bottom - bounds.top),
                     SInt16(r->left + bounds.right - bounds.left)};
    PlotCIcon(&at, icon);
  }
  icons.Release(id, reinterpret_cast<Handle>(icon));
  return index;
}

SInt32 PurgeIconCache() {
  AIconArray* icons = ExistingIcons();
  return icons ? icons->Purge(0) : 0;
}
