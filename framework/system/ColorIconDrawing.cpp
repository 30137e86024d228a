/*
 * Draws colour icons into the current port, plain or in changed colours, and embosses what a
 * rectangle of the port shows. The dimmed and look-coloured variants change a copy of the icon's
 * colour table, lend it to the icon for one DrawColorIcon call and then dispose of it.
 * DrawColorIcon chooses between printing, recording a picture and the screen. Engraving and
 * embossing share another method: a one-pixel-shifted copy is cut out first, then the image is
 * laid in place. The port to draw into must be current before the call.
 */
#include "framework/system/ColorIconDrawing.h"

#include <cstdlib>

#include "framework/system/InterfaceColors.h"
#include "framework/system/PrintPortAccess.h"
#include "platform/Memory.h"
#include "platform/TransferModes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/Theme.h"

namespace {

// Differences this small count as none when colours are compared.
constexpr SInt32 kColorTolerance = 512;
// The comparison is strictly greater, so a luminance of exactly 32775 still turns black.
constexpr SInt32 kTwoToneThreshold = 32775;

// Differences from -511 to 511 become 0; from 512 on, the difference is returned whole with its
// sign, which DimColor uses to see which side is larger.
SInt32 TolerantDifference(SInt32 a, SInt32 b) {
  const SInt32 d = a - b;
  return d > -kColorTolerance && d < kColorTolerance ? 0 : d;
}

CGrafPtr CurrentPort() {
  GrafPtr port = nullptr;
  GetPort(&port);
  return port;
}

// The port's fore and back colours, put back when it goes.
class PortColorsSaver {
 public:
  // Saving and restoring both act on the current port, so the port must not be switched while a
  // saver lives. Early returns restore the colours too.
  PortColorsSaver() {
    GetForeColor(&fore_);
    GetBackColor(&back_);
  }
  ~PortColorsSaver() {
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
  }
  PortColorsSaver(const PortColorsSaver&) = delete;
  PortColorsSaver& operator=(const PortColorsSaver&) = delete;

 private:
  RGBColor fore_;
  RGBColor back_;
};

// Returned by value, so the result stays good if the icon's block moves later.
Rect IconBounds(CIconHandle icon) { return (**icon).iconPMap.bounds; }

// A one-bit pixel map over the icon's mask or one-bit image bits, coloured
// white for 0 and black for 1 through `table` when given.
PixMap OneBitMap(CIconHandle icon, bool image, CTabHandle table) {
  const BitMap& mask = (**icon).iconMask;
  const BitMap& source = image ? (**icon).iconBMap : mask;
  // iconMaskData holds the mask's bits and, right behind them, the one-bit image. A mask of 32
  // rows with 4 bytes each puts the image at byte 128. The pointer leads into the icon's block, so
  // the icon must stay locked while the map is used.
  Ptr bits = reinterpret_cast<Ptr>((**icon).iconMaskData);
  if (image) bits += SInt32(mask.rowBytes) * (mask.bounds.bottom - mask.bounds.top);
  PixMap map{};
  map.baseAddr = bits;
  // The high bit of rowBytes tells CopyBits that this is a pixel map and not a plain BitMap.
  map.rowBytes = SInt16(0x8000 | source.rowBytes);
  map.bounds = source.bounds;
  map.hRes = map.vRes = 0x00480000;
  map.pixelSize = 1;
  map.cmpCount = 1;
  map.cmpSize = 1;
  map.pmTable = table;
  return map;
}

// The two-entry table of a one-bit map: 0 white, 1 black.
CTabHandle WhiteBlackTable() {
  // ColorTable already contains one entry, so one more ColorSpec makes room for two; ctSize holds
  // the count less one. The caller disposes of the table.
  Handle h = NewHandleClear(Size(sizeof(ColorTable) + sizeof(ColorSpec)));
  if (!h) return nullptr;
  auto table = reinterpret_cast<CTabHandle>(h);
  (**table).ctSize = 1;
  (**table).ctTable[0] = ColorSpec{0, {0xFFFF, 0xFFFF, 0xFFFF}};
  (**table).ctTable[1] = ColorSpec{1, {0, 0, 0}};
  return table;
}

void CopyOneBitMap(const PixMap& map, const Rect* dst, SInt16 mode) {
  CopyBits(reinterpret_cast<const BitMap*>(&map), GetPortBitMapForCopyBits(CurrentPort()),
           &map.bounds, dst, mode, nullptr);
}

// Into a picture being recorded: the mask whitens the icon's shape (or,
// then exclusive or of the same bits), and the colour image lies over it
// transparently, so the picture keeps the icon's outline.
void RecordMaskedIcon(const Rect* r, CIconHandle icon) {
  CTabHandle table = WhiteBlackTable();
  // Without memory for the table the outline is left out and just the colour image is recorded.
  if (table) {
    HLock(reinterpret_cast<Handle>(icon));
    const PixMap mask = OneBitMap(icon, false, table);
    // The first copy turns the shape black and the second, with the same bits, flips it to white,
    // so both are needed. White pixels inside the mask, left out by the transparent copy below,
    // then still show as white.
    CopyOneBitMap(mask, r, srcOr);
    CopyOneBitMap(mask, r, srcXor);
    HUnlock(reinterpret_cast<Handle>(icon));
    DisposeHandle(reinterpret_cast<Handle>(table));
  }
  CopyColorIconImage(icon, nullptr, r, transparent);
}

void LightenColor(RGBColor* c) {
  // The sum can reach 0x1FFFE, more than 16 bits hold. Black becomes 0x7FFF and white stays
  // 0xFFFF.
  c->red = UInt16((UInt32(c->red) + 0xFFFF) / 2);
  c->green = UInt16((UInt32(c->green) + 0xFFFF) / 2);
  c->blue = UInt16((UInt32(c->blue) + 0xFFFF) / 2);
}

void LookColor(RGBColor* c) {
  if (c->red != c->green || c->red != c->blue) return;
  const InterfaceColorSet& colors = InterfaceColors();
  const UInt16 v = c->red;
  // The face test takes greys from 0xB800 to 0xC7FF: 0xB800 + 2048 is 0xC000, while 0xB7FF gives
  // 0xBFFF and stays as it is. Greys matching no branch are left unchanged.
  if (v == 0)
    *c = colors.text;
  else if (v == 0xFFFF)
    *c = colors.light;
  else if (((UInt32(v) + 2048) & 0xF000) == 0xC000)
    *c = colors.face;
  else if (v == 0x4000)
    *c = colors.shadow;
}

}  // namespace

void DimColor(RGBColor* color) {
  SInt32 r = color->red / 2;
  SInt32 g = color->green / 2;
  SInt32 b = color->blue / 2;
  // The components are already halved here, so the tolerance of 512 stands for about 1024 in the
  // colour passed in.
  if (TolerantDifference(g, r) != 0 || TolerantDifference(b, r) != 0) {
    // 0 red, 1 green, 2 blue.
    int dominant = TolerantDifference(r, g) > 0 ? 0 : 1;
    const SInt32 chosen = dominant == 0 ? r : g;
    // Blue has to lead by 512 or more to win, and green wins a tie with red. Yellow, 0xFFFF 0xFFFF
    // 0, thus becomes 0x3FFF 0x7FFF 0.
    if (b - chosen >= kColorTolerance) dominant = 2;
    if (dominant != 0) r /= 2;
    if (dominant != 1) g /= 2;
    if (dominant != 2) b /= 2;
  }
  color->red = UInt16(r);
  color->green = UInt16(g);
  color->blue = UInt16(b);
}

void TwoToneColor(RGBColor* color) {
  // The weights add up to 100, so the sum is at most 6,553,500 and fits in 32 bits. Pure green
  // gives 38665 and turns white, pure red 19660 and black.
  const SInt32 luminance =
      (30 * SInt32(color->red) + 59 * SInt32(color->green) + 11 * SInt32(color->blue)) / 100;
  const UInt16 v = luminance > kTwoToneThreshold ? 0xFFFF : 0;
  *color = RGBColor{v, v, v};
}

CTabHandle CopyIconColorTable(CIconHandle icon, void (*change)(RGBColor* color)) {
  if (!icon || !*icon || !(**icon).iconPMap.pmTable) return nullptr;
  Handle copy = reinterpret_cast<Handle>((**icon).iconPMap.pmTable);
  // HandToHand replaces the handle in copy with a duplicate, so the icon's own table is not
  // touched. The caller owns the result.
  if (HandToHand(&copy) != noErr) return nullptr;
  auto table = reinterpret_cast<CTabHandle>(copy);
  // A new seed keeps the changed table from being taken for the original where tables are compared
  // by seed.
  ++(**table).ctSeed;
  const SInt32 entries = SInt32((**table).ctSize) + 1;
  // The entries the block really has room for; the loop stops there even if ctSize claims more.
  // Without a change function the copy is returned with its colours as they were.
  const SInt32 room =
      SInt32((GetHandleSize(copy) - Size(offsetof(ColorTable, ctTable))) / Size(sizeof(ColorSpec)));
  for (SInt32 i = 0; change && i < entries && i < room; ++i) change(&(**table).ctTable[i].rgb);
  return table;
}

void CopyColorIconImage(CIconHandle icon, CTabHandle table, const Rect* dst, SInt16 mode) {
  if (!icon || !*icon || !(**icon).iconData) return;
  Handle data = (**icon).iconData;
  // Locked before its address is taken, because CopyBits reads through that raw pointer. The map
  // is a local copy, so a given table does not reach the icon.
  HLock(data);
  PixMap source = (**icon).iconPMap;
  source.baseAddr = *data;
  if (table) source.pmTable = table;
  CopyBits(reinterpret_cast<const BitMap*>(&source), GetPortBitMapForCopyBits(CurrentPort()),
           &source.bounds, dst, mode, nullptr);
  HUnlock(data);
}

void DrawColorIcon(Rect* r, CIconHandle icon) {
  if (!r || !icon || !*icon) return;
  const Rect bounds = IconBounds(icon);
  r->bottom = SInt16(r->top + (bounds.bottom - bounds.top));
  r->right = SInt16(r->left + (bounds.right - bounds.left));
  PortColorsSaver saver;
  const CGrafPtr port = CurrentPort();
  // Asked before recording, so the printing port takes the whole image without the mask, in the
  // port's own colours. The test for null keeps a missing port from matching a missing printing
  // port.
  if (port && port == GetPrintingPort()) {
    if (IsPrintPortMonochrome()) {
      HLock(reinterpret_cast<Handle>(icon));
      CopyOneBitMap(OneBitMap(icon, true, nullptr), r, srcCopy);
      HUnlock(reinterpret_cast<Handle>(icon));
    } else {
      CopyColorIconImage(icon, nullptr, r, srcCopy);
    }
    return;
  }
  RGBForeColor(&InterfaceColors().foreground);
  RGBBackColor(&InterfaceColors().white);
  if (port && IsPortPictureBeingDefined(port))
    RecordMaskedIcon(r, icon);
  else
    PlotCIcon(r, icon);
}

void DrawColorIconWithTable(Rect* r, CIconHandle icon, CTabHandle table) {
  if (!icon || !*icon) return;
  // A table copy that failed ends up here, so the icon is drawn in its own colours rather than not
  // at all.
  if (!table) {
    DrawColorIcon(r, icon);
    return;
  }
  CTabHandle own = (**icon).iconPMap.pmTable;
  (**icon).iconPMap.pmTable = table;
  DrawColorIcon(r, icon);
  (**icon).iconPMap.pmTable = own;
}

OSErr DrawColorIconEngraved(const Rect* r, CIconHandle icon) {
  if (!r || !icon || !*icon) return paramErr;
  CTabHandle table = CopyIconColorTable(icon, TwoToneColor);
  if (!table) {
    // The copy is also null for an icon without a colour table; paramErr is returned when MemError
    // reports nothing.
    const OSErr err = MemError();
    return err != noErr ? err : OSErr(paramErr);
  }
  PortColorsSaver saver;
  const Rect bounds = IconBounds(icon);
  Rect at = {r->top, r->left, SInt16(r->top + (bounds.bottom - bounds.top)),
             SInt16(r->left + (bounds.right - bounds.left))};
  RGBBackColor(&InterfaceColors().face);
  EraseRect(r);
  Rect shifted = at;
  OffsetRect(&shifted, 1, 1);
  // The cut comes before the copy in place: in the other order it would take pixels out of the
  // finished image.
  CopyColorIconImage(icon, table, &shifted, srcBic);
  RGBForeColor(&InterfaceColors().shadow);
  CopyColorIconImage(icon, table, &at, srcOr);
  DisposeHandle(reinterpret_cast<Handle>(table));
  return noErr;
}

void DrawColorIconDimmed(Rect* r, CIconHandle icon, bool lighten) {
  CTabHandle table = CopyIconColorTable(icon, lighten ? LightenColor : DimColor);
  DrawColorIconWithTable(r, icon, table);
  if (table) DisposeHandle(reinterpret_cast<Handle>(table));
}

void DrawColorIconLookColors(Rect* r, CIconHandle icon) {
  CTabHandle table = CopyIconColorTable(icon, LookColor);
  DrawColorIconWithTable(r, icon, table);
  if (table) DisposeHandle(reinterpret_cast<Handle>(table));
}

void EmbossRectContents(const Rect* r) {
  const CGrafPtr port = CurrentPort();
  if (!r || !port || IsPortPictureBeingDefined(port) || GetPortGrafProcs(port) ||
      IsPrintingToPort())
    return;
  Rect portBounds;
  GetPortBounds(port, &portBounds);
  Rect q;
  if (!SectRect(r, &portBounds, &q)) return;
  RgnHandle savedClip = NewRgn();
  if (!savedClip) return;
  GetClip(savedClip);

  const SInt16 width = SInt16(q.right - q.left);
  // Rows are padded to whole 16-bit words: a width of 25 gives 4 bytes, a width of 16 gives 2.
  const SInt16 rowBytes = SInt16((width + 15) / 16 * 2);
  Handle bits = NewHandleClear(Size(rowBytes) * (q.bottom - q.top));
  if (bits) {
    RGBColor background = InterfaceColors().face;
    RGBColor foreground = InterfaceColors().shadow;
    if (auto colors = CurrentFormAppearanceAccess().currentFormColors) {
      RGBColor formBack, formFore;
      if (colors(&formBack, &formFore)) {
        background = formBack;
        foreground = formFore;
      }
    }
    IgnoreStatus(NormalizeThemeDrawingState(), "the port's own colours serve");
    // Read after the normalizing, so these are the colours the port is left with, not those it had
    // on entry.
    RGBColor normalBack, normalFore;
    GetBackColor(&normalBack);
    GetForeColor(&normalFore);

    HLock(bits);
    // The bitmap has q as its bounds, so port coordinates serve for both sides. The copy must be
    // taken before the erase below destroys what it shows.
    const BitMap image{*bits, rowBytes, q};
    CopyBits(GetPortBitMapForCopyBits(port), &image, &q, &q, srcCopy, nullptr);
    // The shifted copy reaches one pixel past q at the right and bottom; this clip cuts it off.
    RgnHandle clip = NewRgn();
    if (clip) {
      RectRgn(clip, &q);
      SectRgn(clip, savedClip, clip);
      if (EmptyRgn(clip)) RectRgn(clip, &q);
      SetClip(clip);
      DisposeRgn(clip);
    } else {
      ClipRect(&q);
    }
    RGBBackColor(&background);
    EraseRect(&q);
    // The cut paints in the port's background colour, so the normal one is put back first; with
    // the erase colour still set, the shifted edge would not stand out.
    RGBBackColor(&normalBack);
    Rect shifted = q;
    OffsetRect(&shifted, 1, 1);
    const BitMap* destination = GetPortBitMapForCopyBits(port);
    CopyBits(&image, destination, &q, &shifted, srcBic, nullptr);
    RGBForeColor(&foreground);
    CopyBits(&image, destination, &q, &q, srcOr, nullptr);
    RGBForeColor(&normalFore);
    DisposeHandle(bits);
  }
  // Reached without the bits too, so the caller's clip returns on each path from here.
  SetClip(savedClip);
  DisposeRgn(savedClip);
}
