/*
 * Holds palettes as vectors of colours and keeps one application palette, made lazily, in
 * gAppPalette. PmForeColor and PmBackColor reach it through GetAppPalette, which builds it at
 * first use and then hands out the same pointer until DisposePalette or ResetPalettes clears it. A
 * pointer to it obtained earlier dangles after either call.
 */
#include "platform/draw/Palettes.h"

#include <new>
#include <vector>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/StandardColors.h"

struct OpaquePaletteRef {
  std::vector<RGBColor> colors;
};

namespace {

constexpr Size kHeaderBytes = 16;
constexpr Size kEntryBytes = 16;
PaletteHandle gAppPalette = nullptr;

// The sign test must precede the cast to size_t, which would turn -1 into a huge number. Null
// answers false, so a failed GetAppPalette leaves the port's colours alone.
bool InPalette(PaletteHandle palette, SInt16 entry) {
  return palette && entry >= 0 && size_t(entry) < palette->colors.size();
}

}  // namespace

PaletteHandle NewPalette(SInt16 entries) {
  if (entries < 0) return nullptr;
  auto* palette = new (std::nothrow) OpaquePaletteRef;
  if (palette) palette->colors.assign(size_t(entries), RGBColor{0, 0, 0});
  return palette;
}

PaletteHandle GetNewPalette(SInt16 paletteID) {
  Handle h = GetResource(kPaletteResourceType, paletteID);
  if (!h || !*h) return nullptr;
  const Size size = GetHandleSize(h);
  if (size < kHeaderBytes) return nullptr;
  const SInt16 count = SInt16(platform::ReadBE16(*h));
  // Dividing the room after the header gives the entries it can hold: 48 bytes leave 32, so a
  // count of 2 passes and 3 is refused.
  if (count < 0 || Size(count) > (size - kHeaderBytes) / kEntryBytes) return nullptr;
  PaletteHandle palette = NewPalette(count);
  if (!palette) return nullptr;
  for (SInt16 i = 0; i < count; ++i) {
    const char* entry = *h + kHeaderBytes + Size(i) * kEntryBytes;
    palette->colors[size_t(i)] = RGBColor{platform::ReadBE16(entry), platform::ReadBE16(entry + 2),
                                          platform::ReadBE16(entry + 4)};
  }
  return palette;
}

void DisposePalette(PaletteHandle palette) {
  if (palette == gAppPalette) gAppPalette = nullptr;
  delete palette;
}

SInt16 CountPaletteEntries(PaletteHandle palette) {
  return palette ? SInt16(palette->colors.size()) : 0;
}

void GetEntryColor(PaletteHandle palette, SInt16 entry, RGBColor* color) {
  if (color && InPalette(palette, entry)) *color = palette->colors[size_t(entry)];
}

void SetEntryColor(PaletteHandle palette, SInt16 entry, const RGBColor* color) {
  if (color && InPalette(palette, entry)) palette->colors[size_t(entry)] = *color;
}

PaletteHandle GetAppPalette() {
  if (gAppPalette) return gAppPalette;
  gAppPalette = GetNewPalette(0);
  // An empty 'pltt' 0 still counts as found, since GetNewPalette answers a non-null palette for a
  // count of 0; only null leads to the standard table.
  if (!gAppPalette) {
    gAppPalette = NewPalette(256);
    if (gAppPalette)
      for (UInt32 i = 0; i < 256; ++i) gAppPalette->colors[i] = platform::draw::StandardColor(8, i);
  }
  return gAppPalette;
}

void PmForeColor(SInt16 entry) {
  PaletteHandle palette = GetAppPalette();
  if (InPalette(palette, entry)) RGBForeColor(&palette->colors[size_t(entry)]);
}

void PmBackColor(SInt16 entry) {
  PaletteHandle palette = GetAppPalette();
  if (InPalette(palette, entry)) RGBBackColor(&palette->colors[size_t(entry)]);
}

namespace platform::sim {
void ResetPalettes() {
  delete gAppPalette;
  gAppPalette = nullptr;
}
}  // namespace platform::sim
