// The Palette Manager as a small model: palettes are lists of colours; a
// window's port draws its palette colours by entry. There are no colour
// lookup tables to animate here, so a palette entry is simply its colour.
//
// The application's palette, used by PmForeColor and PmBackColor, is the
// 'pltt' 0 resource of the resource chain when there is one (read at the
// first use), otherwise the standard 8-bit colour table.
//
// 'pltt' resources: entry count (16-bit) and 14 more header bytes, then 16
// bytes an entry whose first six bytes are red, green, blue (big-endian).
#pragma once

#include "platform/MacTypes.h"

struct OpaquePaletteRef;
using PaletteHandle = OpaquePaletteRef*;

inline constexpr ResType kPaletteResourceType = 0x706C7474;  // 'pltt'

// A palette of `entries` colours, all black. Null for a negative count.
PaletteHandle NewPalette(SInt16 entries);
// The palette of a 'pltt' resource; null when it is missing or its count
// overruns it.
PaletteHandle GetNewPalette(SInt16 paletteID);
void DisposePalette(PaletteHandle palette);
SInt16 CountPaletteEntries(PaletteHandle palette);
// An entry outside the palette leaves *color as it was.
void GetEntryColor(PaletteHandle palette, SInt16 entry, RGBColor* color);
void SetEntryColor(PaletteHandle palette, SInt16 entry, const RGBColor* color);

// The application's palette (see above); owned by the model.
PaletteHandle GetAppPalette();
// The current port's foreground or background colour becomes the entry of
// the application's palette; an entry outside it changes nothing.
void PmForeColor(SInt16 entry);
void PmBackColor(SInt16 entry);

namespace platform::sim {
// Forgets the application's palette, which is read again at the next use.
void ResetPalettes();
}  // namespace platform::sim
